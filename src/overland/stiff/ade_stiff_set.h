// The stiff set (the cells of the implicit update, their parts and the
// linear system of their update) and the routines the overland step calls
// on it: build, solve and clear. ade_stiff_tuning.h holds its tuning
// values; ade_kernels.h the grid the routines read and the sweeps that
// carry the discharges they write.
#pragma once

#include "overland/stiff/ade_split_work.h"
#include "overland/stiff/ade_stiff_tuning.h"
#include "overland/stiff/amg.h"

#include <memory>
#include <vector>

struct ade_grid;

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
    std::vector<unsigned char> held;  // per cell 0..n: its hold (see hold_checks)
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
