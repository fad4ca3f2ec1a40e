// The stability pre-check of an ADE sub-step (ade_stability_ratio) in its
// steps, and what they share.
//
// An explicit update of a cell is stable while the sub-step times the
// stiffness of its faces (how fast their discharges answer a change of its
// depth) stays below the cell's area, and settles without ringing within
// half of it. The pre-check reads the last sweeps' discharges and the
// present depths, and in one parallel region:
//  1. finds every face's drop response once, from the cell it leaves
//     (drop_responses);
//  2. with the step given, counts the cells each number of sub-steps would
//     leave too stiff and chooses the number that costs least, sweeps and
//     implicit updates together (count_parts, choose_parts);
//  3. marks the cells too stiff for the chosen sub-step for the implicit
//     update, holding cells near the bound on their side (update_holds),
//     and for the others finds the largest depth-change and stiffness
//     ratios that bound the sub-step: chunk by chunk in vector loops on a
//     plain grid (precheck_chunks), else cell by cell (precheck_cells),
//     with the same results.
// Each thread keeps its own largest ratios and marked cells; the blocks are
// taken in order, so the result is the same on any number of threads.
#pragma once

#include <vector>

#include "overland/ade/ade_kernels.h"

// Most parts of a step the pre-check weighs.
constexpr int max_parts = 64;

// A stiff cell's implicit update costs about this many cell updates of a
// sweep per sub-step (the solve's faces, set-up and iterations).
constexpr double stiff_cell_cost = 20.0;

// More parts than the fewest only pay when the cells stiff at the fewest
// parts' limit cost more than the sweeps of one more part. While the last
// pre-check found at most 1 / count_parts_margin of that many, the count of
// every part (a pass over the grid) is not taken and the fewest parts
// serve: the stiff cells would have to grow fourfold since the last
// pre-check before more parts could pay.
constexpr double count_parts_margin = 4.0;

// A stiff cell stays so until its faces answer at this share of the rate
// that made it stiff.
constexpr double stay_stiff = 0.8;

// A cell solved implicitly reads a gentler response than the same cell
// left explicit (its discharges then fit the drops they leave): a film
// running along a wall read 0.72 of the rate while stiff and 1.05 while
// explicit, and changed sides at every step, so that a third of the
// sub-steps split a new set of 8,000 cells for a change of five. A cell
// that comes back within hold_recent pre-checks of leaving is held stiff
// for hold_checks pre-checks after its rate last made it so, while its
// faces answer at hold_stiff of that rate. Per cell, `held` is 0, the
// pre-checks left to watch a cell that left (1 .. hold_base), or
// hold_base plus the pre-checks left to hold it.
constexpr int hold_recent = 8;
constexpr int hold_base = 128;
constexpr int hold_checks = 64;
constexpr double hold_stiff = 0.3;

// A cell's state in the pre-check, one byte whose bits join over a chunk:
// whether the chunk met a ratio that is not a number, and the holds' input.
// The cell counts (wet, no fixed head).
constexpr unsigned char precheck_counts_bit = 1;
// The cell is marked stiff (by its rate, or held).
constexpr unsigned char precheck_stiff_bit = 2;
// It would be stiff at the fewest parts' limit.
constexpr unsigned char precheck_at_fewest_bit = 4;
// Left explicit, its ratio in x, y is not a number.
constexpr unsigned char precheck_nan_bit[2] = {8, 16};
// With the holds: stiff by its rate, not only held.
constexpr unsigned char precheck_by_rate_bit = 32;
// With the holds: stiff at the last pre-check.
constexpr unsigned char precheck_was_stiff_bit = 64;

// Per chunk of the pre-check (ade_stiff_set::held_chunks): it holds or
// watches a cell, so its cells read their holds; it had stiff cells at the
// last pre-check, so one of them may have just left.
constexpr unsigned char chunk_holds_bit = 1;
constexpr unsigned char chunk_had_stiff_bit = 2;

// The next `held` of a cell (see hold_checks) from its pre-check's state: a
// cell stiff by its rate is held if it was held or watched, a cell that has
// just left (or a hold that no longer keeps it) is watched, and any other
// count runs down.
inline unsigned char next_hold(unsigned char hold, unsigned char state)
{
    const bool by_rate = (state & precheck_by_rate_bit) != 0;
    const bool left =
        (state & precheck_stiff_bit) == 0 && ((state & precheck_was_stiff_bit) != 0 || hold > hold_base);
    const unsigned char down = static_cast<unsigned char>(hold - (hold != 0 ? 1 : 0));
    return by_rate ? static_cast<unsigned char>(hold != 0 ? hold_base + hold_checks : 0)
           : left  ? static_cast<unsigned char>(hold_recent)
                   : down;
}

// Net inflow of cell c through its four faces, m3/s, from the last sweeps'
// discharges (a missing neighbour gives nothing).
inline double net_inflow(int c, const double* qx, const double* qy, const int* left, const int* above)
{
    const int l = left[c];
    const int u = above[c];
    const double ql = qx[l];
    const double qu = qy[u];
    return ((l != 0 ? ql : 0.0) - qx[c]) + ((u != 0 ? qu : 0.0) - qy[c]);
}

// How fast the faces of cell i in one direction answer a change of its
// depth, m2/s: over its upstream and downstream faces, the drop response
// (resp[t] of the face from cell t to its downstream neighbour) and, on a
// face the cell feeds, the depth term 5/3 |q| / d of Manning's d^(5/3). An
// explicit update of the cell is stable while dt times this stays below the
// cell area, and settles without ringing within half of it.
inline double face_stiffness(const ade_grid& g, const double* q, const int* up, const int* down,
                             const double* depth, const float* resp, int i)
{
    const double d = depth[i] - (g.retent ? g.retent[i] : 0.0);
    const double feed = d > 1e-16 ? 5.0 / 3.0 / d : 0.0;
    double k = 0.0;
    const int u = up[i];
    if (u) {
        const double qu = q[u];
        k += resp[u];
        if (qu < 0.0)
            k -= qu * feed;
    }
    if (down[i]) {
        const double qi = q[i];
        k += resp[i];
        if (qi > 0.0)
            k += qi * feed;
    }
    // The water of a partly blocked cell stands on its open part only, so
    // the same discharges move its depth faster (as the update and the
    // implicit solve take them); a wholly blocked cell's depth does not move.
    if (g.block_frac)
        k = g.block_frac[i] < 1.0 ? k / (1.0 - g.block_frac[i]) : 0.0;
    return k;
}

// What the passes of one pre-check read, and the bounds they test.
struct precheck_pass {
    const ade_grid* g = nullptr;
    const double* qx = nullptr; // the last sweeps' discharges
    const double* qy = nullptr;
    const double* depth = nullptr;
    const float* resp_x = nullptr; // per cell: the drop response of its face out in x, y
    const float* resp_y = nullptr;
    unsigned char* flags = nullptr;       // the cell flags (null: no cell is marked)
    unsigned char* held = nullptr;        // per cell its hold (null without a stiff set)
    unsigned char* held_chunks = nullptr; // per chunk: chunk_holds_bit, chunk_had_stiff_bit
    int chunks = 0;                       // of ade_sweep_chunk cells
    double area = 0.0;                    // of a cell, m2
    double scale = 0.0;                   // the sub-step over the area, s/m2
    double limit = 0.0;                   // the depth-change ratio's bound
    bool long_step = false;               // the sub-step is long enough for the change ratio to count
    double step = 0.0;                    // the whole step when the parts are chosen, s
    int fewest = 1;                       // the fewest parts of the step
    // Faces' stiffness (m2/s) above which a cell is marked stiff (set by
    // the choice of parts before the marking passes), and above which it
    // would be at the fewest parts' limit.
    double implicit_stiffness = 0.0;
    double fewest_stiffness = 0.0;
};

// Per thread and direction: the largest ratios of its cells left explicit,
// the first cell that reached the larger of them, whether one reached the
// bound, and the cells marked.
struct precheck_worst {
    double ratio = 0.0;
    double stiff = 0.0;
    double both = 0.0;
    int cell = 0;
    int unstable = 0;
    int implicit = 0;
};

// Face stiffness in x and y of the cells of a chunk.
struct chunk_stiffness {
    double x[ade_sweep_chunk];
    double y[ade_sweep_chunk];
};

// The pre-check's values of the cells of a chunk: for a cell left explicit
// its change ratio and stiffness ratio per direction (0 for the others, and
// for a ratio that is not a number), and each cell's state bits.
struct precheck_chunk {
    double ratio[2][ade_sweep_chunk];
    double stiff[2][ade_sweep_chunk];
    unsigned char state[ade_sweep_chunk];
};

// What precheck_marks finds over a chunk: per direction the largest ratios
// (`both`: the larger of a cell's two), whether one reached the bound, and
// whether a ratio was not a number (`green`); the cells marked stiff, and
// those stiff at the fewest parts' limit.
struct precheck_sums {
    double ratio[2] = {0.0, 0.0};
    double stiff[2] = {0.0, 0.0};
    double both[2] = {0.0, 0.0};
    int unstable[2] = {0, 0};
    int green[2] = {0, 0};
    int marked = 0;
    int now = 0;
};

// The drop response of every face, from the cell it leaves, into resp_x
// and resp_y; `span` is the step the pre-check foresees from (s).
void drop_responses(const ade_grid& g, const double* depth, const double* qx, const double* qy, double span,
                    float* resp_x, float* resp_y);

// Face stiffness of cells [a, b) (at most ade_sweep_chunk) of a plain grid
// without blocked cells in x and y, face_stiffness bit for bit, in vector
// instructions.
void find_stiffness(int a, int b, const double* __restrict depth, const double* __restrict retent,
                    const double* __restrict qx, const double* __restrict qy, const int* __restrict left,
                    const int* __restrict right, const int* __restrict above, const int* __restrict below,
                    const float* __restrict resp_x, const float* __restrict resp_y, chunk_stiffness& k);

// Adds to counts[k] the cells that need k parts of the step for their
// explicit limit (counts[max_parts + 1]: more); the bins up to the fewest
// parts, which the choice does not weigh, may be left empty. Every
// thread's counts are in when it returns. Plain grids without blocked
// cells (`in_chunks`) are taken in vector loops.
void count_parts(const precheck_pass& p, bool in_chunks, long long* counts);

// The number of sub-steps of the step, from `fewest` up to max_parts, whose
// sweeps and stiff cells cost least (see count_parts for counts).
int choose_parts(const long long* counts, int fewest, int n);

// The pre-check's values of cells [a, b) from their stiffness (see
// precheck_chunk); `held`: the chunk's holds, or null where it holds no
// cell.
void precheck_values(int a, int b, const chunk_stiffness& k, const double* __restrict depth,
                     const int* __restrict bc_type, const double* __restrict qx, const double* __restrict qy,
                     const int* __restrict left, const int* __restrict above,
                     const unsigned char* __restrict flags, double implicit_stiffness,
                     double fewest_stiffness, double scale, double limit,
                     const unsigned char* __restrict held, precheck_chunk& out);

// The next holds of n cells from their pre-check's states (precheck_values
// given the holds); whether any cell is still held or watched.
bool update_holds(int n, const unsigned char* __restrict state, unsigned char* __restrict held);

// The holds of cells [a, b) of a chunk that held and watched none, from
// their pre-check's states: a cell stiff now is stiff by its rate and not
// held, and a cell that has just left is watched. Reads the marks of the
// last pre-check, so it comes before precheck_marks. Whether any cell is
// now watched.
bool watch_leavers(int a, int b, const unsigned char* __restrict state, const unsigned char* __restrict flags,
                   unsigned char* __restrict held);

// The marks of cells [a, b) from their values: the implicit bits of the
// stiff cells set and every other mark of this step cleared (the mark of
// the last step's stiff cells too), and the chunk's sums.
precheck_sums precheck_marks(int a, int b, const precheck_chunk& v, unsigned char* __restrict flags,
                             bool long_step);

// The marking pass over the chunks of a plain grid without blocked cells,
// and over the cells one by one otherwise: the thread's largest ratios and
// marked cells into w, and into `mine` (when given) its marked cells in
// cell order; a ratio that is not a number sets green_x or green_y, and
// stiff_now gains the cells stiff at the fewest parts' limit.
void precheck_chunks(const precheck_pass& p, precheck_worst* w, std::vector<int>* mine, int& green_x,
                     int& green_y, long long& stiff_now);
void precheck_cells(const precheck_pass& p, precheck_worst* w, std::vector<int>* mine, int& green_x,
                    int& green_y, long long& stiff_now);
