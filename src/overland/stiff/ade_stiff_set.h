// The stiff cells' implicit update: its tuning, the stiff set (the cells,
// their parts and the linear system of their update) and the routines that
// build, split and solve it. ade_kernels.h holds the grid the routines read
// and the sweeps that carry the discharges they write.
#pragma once

#include "overland/stiff/ade_split_work.h"
#include "overland/stiff/amg.h"

#include <cmath>
#include <memory>
#include <vector>

struct ade_grid;

// A cell whose faces answer a change of its depth so fast that an explicit
// update would need a sub-step shorter than this (s; or than the overland
// step when that is shorter) is updated implicitly; the others keep the
// explicit sweeps and set the sub-step alone. Chosen by measurement on the
// corner-outlet planes: 2 to 3 s keep the hydrograph on the fine-step
// solution with the fewest sub-steps; from 5 s the kinematic term draws
// most of the wet plane into the solve.
constexpr double ade_implicit_limit = 3.0;

// The implicit solve stops when no cell's equation is off by more than this
// depth (m) over the sub-step: a tenth of a millimetre, a tenth of what a
// level pool may stand apart. Each face still gives one cell what it takes
// from the other, so mass closes whatever the residual; what is left moves
// a cell's depth by at most this once, and the next sub-step's solve starts
// from the depths as they are. Measured on the flat floodplain: the depths
// of solves run to 1e-4, 1e-5 and 1e-7 m differ by at most 0.7 mm and by a
// few micrometres on average, less than 2 s steps differ from 10 s ones,
// and 1e-5 m costs a third more iterations. A solve that has not reached it after
// ade_stiff_iterations is given up and the step starts again with half the
// sub-step.
constexpr double ade_stiff_tolerance = 1e-4;
constexpr int ade_stiff_iterations = 30;

// A new set that only loses cells (the pre-check found no cell stiff that
// was not in the last set) keeps the last set whole, for up to this many
// steps in a row: a cell that may leave can as well stay implicit, and a
// new set costs its split and coarse levels. On the depression field a
// third of the new sets only lost cells. A cell that went dry, or became
// a lake's or a fixed head's, is let go at once.
constexpr int ade_keep_leavers = 8;

// A stiff cell that changed little over the last step (at the fastest rate
// of its last solves) is quiet: it is solved once for the whole step at the
// step's first sub-step, backward Euler over the step, and the sweeps of
// every sub-step carry its faces' discharges. A direct part is quiet when
// each of its cells changed by less than this (m); elsewhere a cell is
// quiet when it changed by less than ade_still_share of it and is not new
// to the set (it has a history). The other cells move: they are solved
// with the quiet ones at the first sub-step, over that sub-step, and alone
// at the later ones (see ade_moving_share). Ponds that stand still, and the sheet of flow between
// them behind its front, were solved at every sub-step for changes of
// micrometres. A set of quiet cells alone takes the whole step as its
// sub-step; a step tried again after a failure solves at every sub-step.
// Measured against solving every sub-step: the depression field's depths at
// 48 h within 0.05 mm, the bowls' within 0.6 mm (their outflow within
// 0.02 %) with quiet parts alone; a wide part's cells quiet by the stricter
// share keep the turned planes' outlets within their bound (at the quiet
// change itself, a cell near it fell on either side as the turn numbered
// it, and the outlets parted by 7e-4 of their discharge).
constexpr double ade_quiet_change = 1e-3;
constexpr double ade_still_share = 0.1;

// A quiet cell joined to a moving one by a face whose response over the
// sub-step (its larger coefficient times the sub-step over the cell's open
// area) reaches this moves too, and so on along such faces: the faces the
// moving cells share with the quiet ones, held at their discharges of the
// first sub-step for the step, are then faces an explicit update could
// take. Split across stiff faces instead, the turned planes' outlets parted
// beyond their bound, and nearly dry moving cells drawn on by a quiet
// neighbour's whole-step change failed their solves.
constexpr double ade_held_face_response = 1.0;

// A quiet cell whose face draws on a cell outside the set at a rate that
// would take more than this share of that cell's water over the step
// moves too: held for the step, the face would drain the neighbour dry and
// on below zero (a cell a surge has just filled beside a quiet pit).
constexpr double ade_held_face_draw = 0.5;

// The moving cells make a set of their own only when they are at most this
// share of the set: more, and the quiet direct parts alone are solved whole
// (the second set's buffers and new coarse levels at every step cost more
// than the few quiet cells save, and on the 1,000 plane, where the moving
// cells are most of the set, its buffers took the largest resident set 11
// MiB past its bound).
constexpr double ade_moving_share = 0.5;

// Below a drop of four times this (m) between two surfaces, a face of the
// implicit solve carries the drop times Manning's tangent at this drop (a
// line through the origin) instead of the drop times its chord: the chord
// of a root law grows without bound as the drop vanishes, so that in a level
// pool faces of micrometre drops joined cells 10^3 to 10^5 times their own
// term, and a depth a micrometre off was a misfit of a tenth of a metre. The
// two agree at four times this drop; a line through the origin drains a
// drop monotonically, so a still pool stays still (a bounded slope added to
// the face's own discharge would swing it back and forth by this drop).
// Measured on the flat floodplain: 7 % less time, its depths within 0.4 mm
// of the unbounded chord's; 1e-6 m left the 200 x 200 test pool 1.06 mm
// uneven after four steps where the chord leaves 0.91 mm.
constexpr double ade_level_drop = 1e-7;

// The share of a face's discharge the implicit solve carries at `drop`
// (either sign): 1 from four times ade_level_drop up, the line through the
// origin below.
inline double ade_level_share(double drop)
{
    const double r = 0.5 * std::sqrt(std::fabs(drop) * (1.0 / ade_level_drop));
    return r < 1.0 ? r : 1.0;
}

// Each solve starts from the change of the same sub-step in the last step
// (the first, the second, the third and later ones sharing the last slot),
// for its length: within a step the inflow and the pools' motion differ
// from sub-step to sub-step more than from step to step.
constexpr int ade_warm_starts = 3;

// A part of the stiff set (cells joined by faces) whose every cell lies
// within this many places of its neighbours, in the part's own order, is
// solved directly by banded elimination: about w * w operations a cell,
// against the multigrid's set-up and iterations. Pits, bowls, strips and
// ponds up to about 40 cells across are such parts; wider pools go to the
// multigrid. Measured on the depression field (ponds 20 to 60 cells
// across) with parts in cell order: 16 and 64 cost a fifth and two fifths
// more time than 32; in the orders below, 24, 40 and 48 the same as 32.
constexpr int ade_direct_band = 32;
// A part wider than this in cell order takes the order of its columns or
// of a diagonal where that holds its cells in less work.
constexpr int ade_reorder_band = 4;
// Direct parts are eliminated on threads, a part each, where there are two
// or more and their work (rows times band squared, about 0.15 ns each)
// comes to this: about a sixth of a millisecond, against a few
// microseconds for a parallel region. Their sets are often far below the
// cells from which a per-cell loop runs on threads.
constexpr long long ade_direct_threads_work = 1 << 20;

// A new set of stiff cells keeps the multigrid's coarse levels of the last
// one (its cells given their old aggregates, a cell new to the multigrid
// that of a neighbour where the coarse level allows) while at most this
// share of its multigrid cells are new and of the last set's have left,
// for up to ade_keep_levels_sets sets in a row: a pool that grows or
// shrinks by its rim each step then builds them once in so many steps. A
// solve that the kept levels no longer serve does not converge within its
// iterations and builds them anew.
// Measured on the floodplain and the depression field: 4 and 16 sets in a
// row cost the same as 8.
constexpr double ade_keep_levels_share = 0.1;
constexpr int ade_keep_levels_sets = 8;

// Discharge of a face at the start of a sub-step and its response to the
// depths of the cell it leaves (a) and the cell it enters (b).
struct ade_face_line {
    double q0 = 0.0;
    double a = 0.0;
    double b = 0.0;
};

// The place of a cell whose faces keep the discharges they have (a quiet
// cell beside the set of the cells that moved: see ade_quiet_change).
constexpr int ade_held_cell = -3;

// The stiff cells of a step and the linear system of their implicit update.
// Per-place vectors are indexed by a cell's place in `cells`.
struct ade_stiff_set {
    std::vector<int> cells;           // the stiff cells, in cell order
    std::vector<int> place;           // per cell 0..n: its place in cells, or -1
    std::vector<double> scale;        // per place and one more (0, outside the set): the solve's depth changes, m (scratch before them)
    std::vector<double> face_work;    // the faces out in x and y (3 per place: discharges, a, b), and in from outside in x and y (3 per place of from_outside)
    std::vector<int> marked;          // the cells the pre-check marked, in cell order
    std::vector<std::vector<int>> found; // the same per thread of the pre-check
    std::vector<float> responses;     // the pre-check's drop response per face: x faces, then y
    std::vector<unsigned char> held;  // per cell 0..n: its hold (see ade_stability_ratio)
    // Per chunk of the pre-check: 1 it holds or watches a cell, 2 it had
    // stiff cells at the last pre-check.
    std::vector<unsigned char> held_chunks;
    amg_system amg;                   // the system of the depth changes
    std::vector<int> last_cells;      // the cells of the last set
    bool fresh = true;                // a new set: to be split, its coarse levels built or kept
    int leavers_kept = 0;             // steps in a row whose set kept cells the pre-check let go (see ade_keep_leavers)
    int keep_leavers = ade_keep_leavers; // (tests change it; 0: never)
    // A set that changed little keeps the coarse levels of the last one:
    // per place of the new set, the coarse node of its cell's multigrid row
    // in the last set's system (-1: none), or -2 for a cell that had no
    // such row; found while `rows_current` (row and amg are the last set's).
    std::vector<int> place_agg;
    bool rows_current = false;
    bool keep_levels = false;         // the split found the new set fit to keep them
    int kept_sets = 0;                // sets that kept them since they were built
    // Per place of last_cells, ade_warm_starts values: its depth change in
    // the last solve of each sub-step of the step (the first, the second,
    // the third and later), m.
    std::vector<float> last_delta;
    int sub_step = 0;                 // the sub-step of the step the next solve is for (from 0)
    double step = 0.0;                // the whole step its sub-steps cover, s
    bool whole_step = false;          // this step's solve was for the whole step, every part (see ade_quiet_change)
    bool retry = false;               // the step is being tried again after a failed attempt
    double quiet_change = ade_quiet_change; // (tests change it; 0: every sub-step solved)
    long long whole_steps = 0;        // steps whose set was solved once for the whole step
    int last_slot = 0;                // the slot of the last solve
    double slot_dt[ade_warm_starts] = {}; // the sub-step of each slot's last solve
    int iteration_cap = ade_stiff_iterations; // most iterations of a solve
    long long solves = 0;             // solves made
    long long setups = 0;             // of them, with the coarse levels built anew
    long long kept_levels = 0;        // of them, a new set with the last set's coarse levels
    long long iterations = 0;         // their iterations
    int worst_iterations = 0;         // of the longest solve
    int drain_cell = 0;               // the draining outlet, when it is one of the cells
    double drained = 0.0;             // the volume it drained in the last solve, m3 (over the whole step: see whole_step)
    long long stiff_at_fewest = -1;   // cells the last pre-check found stiff at the fewest parts' limit (-1: none yet)
    // The set in parts (see ade_split_stiff_set), made for each new set.
    int direct_band = ade_direct_band; // widest band solved directly (tests change it)
    int amg_rows = 0;                 // rows of the multigrid system
    std::vector<int> row;             // per place: its multigrid row (>= 0), or -1 - its direct row
    std::vector<int> part_ptr;        // direct rows of part k: part_ptr[k] .. part_ptr[k + 1] - 1
    std::vector<int> part_band;       // per direct part: its half-bandwidth
    std::vector<int> dreach;          // per direct row: the last row of its part its row and column reach (from 0)
    std::vector<int> drow_part;       // per direct row: its part
    std::vector<unsigned char> part_whole; // per direct part: every cell of it quiet (a count)
    // Per place: this step's solve of its cell covers the whole step (see
    // ade_quiet_change), so the later sub-steps do not solve it.
    std::vector<unsigned char> place_whole;
    std::vector<unsigned char> place_new; // per place: its cell is new to the set
    bool any_whole = false;           // some places, not all, are solved for the whole step
    // The places that are not (`moving_places`), as a set of their own,
    // solved at the later sub-steps. While it is, this set's `place` is
    // lent to it (`places_lent`).
    std::unique_ptr<ade_stiff_set> moving;
    std::vector<int> moving_places;
    bool split_moving = false; // this step's later sub-steps solve `moving`; else they pass over the quiet parts
    bool places_lent = false;
    bool drain_whole = false;         // `drained` is that of the whole step
    int solved = 0;                   // places the last call solved
    long long whole_parts = 0;        // direct parts solved once for the whole step, every cell of them
    long long direct_work = 0;        // the direct parts' rows times their band + 1 squared
    ade_split_work split;             // work of the split and of the move to new places
    std::vector<int> nbr;             // 4 per place: the places of its west, east, north and south neighbours, -1 a cell outside the set, -2 none, or ade_held_cell
    std::vector<int> block_counts;    // per block of places: the places of a list it holds (see parallel_list)
    std::vector<int> from_outside[2]; // per direction: the places whose left (x) or above (y) neighbour is a cell outside the set
    std::vector<int> outside_at;      // 2 per place: its position in from_outside of x and of y (where it is in them)
    std::vector<int> nbr_cell;        // 4 per place, as nbr: the cells west, east, north and south of it (0 none)
    std::vector<int> dcol;            // 4 per direct row: the direct row of each neighbour in the set, or -1
    std::vector<double> dval;         // 4 per direct row: its coefficients
    std::vector<double> ddiag;        // per direct row
    std::vector<double> drhs;         // per direct row: right-hand side, then solution
    std::vector<std::vector<double>> band_work; // per thread: a part's band and right-hand side
    std::vector<long long> part_work;  // per direct part: its elimination's work, the squares of its rows' reach
    std::vector<long long> part_work_before; // per direct part: the work of the parts before it that are solved

    void clear()
    {
        cells.clear();
    }
};

// Reserves the set's per-cell storage for a grid of n cells and a
// pre-check on up to `threads` threads (never shrinks).
void ade_stiff_reserve(ade_stiff_set& set, int n, int threads);

// Takes the cells the pre-check marked implicit (set.marked) as the stiff
// set and marks their faces; a set that only loses cells, each of them
// still one the pre-check could mark (wet, no lake or fixed head at
// `depth`), stays whole instead (see ade_keep_leavers).
void ade_build_stiff_set(const ade_grid& g, const double* depth, unsigned char* flags, ade_stiff_set& set);

// Splits the set into parts, the cells joined by faces: each part narrow
// enough for set.direct_band takes consecutive direct rows (its cells in
// cell order), the others the rows of the multigrid system (in cell order).
void ade_split_stiff_set(const ade_grid& g, ade_stiff_set& set);

// The depth change of a cell of the current set in the last solve (0 for
// a cell outside the set, or new to it).
float ade_stiff_change(const ade_stiff_set& set, int cell);

// Clears the stiff marks of the set's cells and faces.
void ade_clear_stiff_set(const ade_grid& g, unsigned char* flags, ade_stiff_set& set);

// Ends the step's solves: the set takes back its `place` if it lent it.
void ade_end_stiff_step(ade_stiff_set& set);

// Linearised backward-Euler update of the stiff cells over dt from the
// depths at the start of the sub-step, over both directions' faces (so the
// two sweeps do not trade water through them). Writes the discharges of the
// stiff faces into qx and qy, for the sweeps to carry, and the volume that
// the outlet drains (set.drain_cell, when it is one of the cells) into
// set.drained. False when the solve did not converge (nothing is written
// then), or when the faces it writes would leave a cell of the set below
// zero after the sweeps (they are written again when the step starts
// again).
bool ade_solve_stiff(const ade_grid& g, double dt, const double* depth, double* qx, double* qy,
                     ade_stiff_set& set);
