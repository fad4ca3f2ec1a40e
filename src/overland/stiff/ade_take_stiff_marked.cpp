// The cells the pre-check marked taken as the stiff set: a set of other
// cells than the last carries each cell's warm starts, and the coarse node
// of its multigrid row, to its new place.
#include <algorithm>
#include <utility>

#include "overland/ade/ade_kernels.h"
#include "overland/stiff/ade_stiff_set.h"
#include "overland/stiff/ade_stiff_solve.h"

namespace
{

// Places [first, second) of block b of a set of m places.
std::pair<int, int> block_of(int b, int m)
{
    return {b * amg_block, std::min(m, (b + 1) * amg_block)};
}

// The m marked cells into `to`, a large set's by blocks on all threads.
void copy_marked(const int* marked, int m, bool threads, std::vector<int>& to)
{
    to.resize(static_cast<size_t>(m));
    int* t = to.data();
    parallel_for(0, amg_blocks(m), threads, [&](int b) {
        const auto [lo, hi] = block_of(b, m);
        std::copy(marked + lo, marked + hi, t + lo);
    });
}

// For a set of other cells than the last: each new place's warm starts,
// and the coarse node its cell's multigrid row had in the last set, from
// the cell's last place (none for a cell new to the set).
void carry_to_new_places(ade_stiff_set& set, bool threads)
{
    const int m = static_cast<int>(set.marked.size());
    const int last_m = static_cast<int>(set.last_cells.size());
    const int* marked = set.marked.data();
    const int* last = set.last_cells.data();
    // The last place of each new place (or -1): both lists are in cell
    // order, so each block of new places finds where it starts in the last
    // list by bisection and walks on from there.
    constexpr size_t w = ade_warm_starts;
    int* from = ade_work_of(set.amg, set.split.from_last, static_cast<size_t>(m)).data();
    parallel_for(0, amg_blocks(m), threads, [&](int b) {
        const auto [lo, hi] = block_of(b, m);
        int k = static_cast<int>(std::lower_bound(last, last + last_m, marked[lo]) - last);
        for (int j = lo; j < hi; ++j) {
            while (k < last_m && last[k] < marked[j])
                ++k;
            from[j] = k < last_m && last[k] == marked[j] ? k : -1;
        }
    });
    // Each place's changes, and the coarse node its cell's multigrid row
    // had in the last set, from its last place (the changes into work of
    // the split, then back in their own store).
    const float* old = set.last_delta.data();
    float* v = ade_work_of(set.amg, set.split.moved_delta, w * static_cast<size_t>(m)).data();
    set.place_new.resize(static_cast<size_t>(m));
    unsigned char* is_new = set.place_new.data();
    set.place_agg.resize(static_cast<size_t>(m));
    int* agg_of = set.place_agg.data();
    const bool rows = set.rows_current && set.amg.levels >= 2;
    const int* old_row = set.row.data();
    const int* agg = rows ? set.amg.level[0].agg.data() : nullptr;
    parallel_for(0, m, threads, [&](int j) {
        const int f = from[j];
        if (f >= 0)
            std::copy_n(old + w * static_cast<size_t>(f), w, v + w * static_cast<size_t>(j));
        else
            std::fill_n(v + w * static_cast<size_t>(j), w, 0.0f);
        is_new[j] = f < 0;
        agg_of[j] = rows && f >= 0 && old_row[f] >= 0 ? agg[old_row[f]] : -2;
    });
    set.last_delta.resize(w * static_cast<size_t>(m));
    float* kept = set.last_delta.data();
    parallel_for(0, m, threads,
                 [&](int j) { std::copy_n(v + w * static_cast<size_t>(j), w, kept + w * static_cast<size_t>(j)); });
    set.rows_current = false;
}

} // namespace

void ade_take_stiff_marked(ade_stiff_set& set)
{
    set.clear();
    const int m = static_cast<int>(set.marked.size());
    const int last_m = static_cast<int>(set.last_cells.size());
    const bool threads = amg_parallel(m);
    const int* marked = set.marked.data();
    const int* last = set.last_cells.data();
    // The same cells as the last set keep its coarse levels. A cell that
    // stays keeps its last depth change, at its new place; a cell new to
    // the set starts from nothing.
    set.fresh = m != last_m || parallel_any(0, m, threads, [&](int j) { return marked[j] != last[j]; });
    if (set.fresh) {
        carry_to_new_places(set, threads);
        copy_marked(marked, m, threads, set.last_cells);
    } else {
        unsigned char* is_new = set.place_new.data();
        parallel_for(0, m, threads, [&](int j) { is_new[j] = 0; });
    }
    copy_marked(marked, m, threads, set.cells);
    const int* cells = set.cells.data();
    int* place = set.place.data();
    parallel_for(0, m, threads, [&](int j) { place[cells[j]] = j; });
}
