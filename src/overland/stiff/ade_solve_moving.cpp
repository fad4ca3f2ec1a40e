// The cells that moved in a step whose quiet cells were solved whole,
// solved at the later sub-steps as a set of their own.
#include <memory>
#include <utility>

#include "overland/ade/ade_kernels.h"
#include "overland/stiff/ade_stiff_set.h"
#include "overland/stiff/ade_stiff_solve.h"

bool ade_solve_moving(const ade_grid& g, double dt, const double* depth, double* qx, double* qy,
                      ade_stiff_set& set)
{
    if (!set.moving)
        set.moving = std::make_unique<ade_stiff_set>();
    ade_stiff_set& mv = *set.moving;
    const int m = static_cast<int>(set.cells.size());
    const bool threads = amg_parallel(m);
    if (!set.places_lent) {
        const unsigned char* quiet = set.place_whole.data();
        const int* cells = set.cells.data();
        int* place = set.place.data();
        parallel_for(0, m, threads, [&](int j) { place[cells[j]] = ade_held_cell; });
        parallel_list(m, parallel_by_blocks(m), set.moving_places, set.block_counts, [&](int j) { return !quiet[j]; });
        const int k = static_cast<int>(set.moving_places.size());
        const int* at = set.moving_places.data();
        mv.marked.resize(static_cast<size_t>(k));
        int* marked = mv.marked.data();
        parallel_for(0, k, threads, [&](int f) { marked[f] = cells[at[f]]; });
        std::swap(set.place, mv.place);
        set.places_lent = true;
        ade_take_stiff_marked(mv);
        mv.direct_band = set.direct_band;
        mv.iteration_cap = set.iteration_cap;
        mv.quiet_change = 0.0;
        mv.retry = false;
        const int drain = set.drain_cell;
        mv.drain_cell = drain > 0 && mv.place[static_cast<size_t>(drain)] >= 0 ? drain : 0;
    }
    mv.sub_step = set.sub_step;
    mv.step = set.step;
    // The moving cells' parts are eliminated in this set's bands (they are
    // pieces of its parts, seldom needing more), not in bands of their own.
    std::swap(set.band_work, mv.band_work);
    const bool solved = ade_solve_stiff(g, dt, depth, qx, qy, mv);
    std::swap(set.band_work, mv.band_work);
    if (!solved)
        return false;
    set.solved = mv.solved;
    const int slot = mv.last_slot;
    const int* at = set.moving_places.data();
    const int k = static_cast<int>(set.moving_places.size());
    float* to = set.last_delta.data();
    const float* from = mv.last_delta.data();
    parallel_for(0, k, threads, [&](int f) {
        to[ade_warm_starts * static_cast<size_t>(at[f]) + slot] = from[ade_warm_starts * static_cast<size_t>(f) + slot];
    });
    set.slot_dt[slot] = mv.slot_dt[slot];
    set.last_slot = slot;
    if (mv.drain_cell > 0) {
        set.drained = mv.drained;
        set.drain_whole = false;
    }
    return true;
}
