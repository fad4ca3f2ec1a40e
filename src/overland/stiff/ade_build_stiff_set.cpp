// The stiff set's life cycle: its storage, the set taken from the cells
// the pre-check marked (its warm starts carried to the new places), the
// marks on its faces, and their clearing.
#include <algorithm>
#include <utility>

#include "overland/ade/ade_kernels.h"
#include "overland/stiff/ade_stiff_set.h"
#include "overland/stiff/ade_stiff_solve.h"

void ade_stiff_reserve(ade_stiff_set& set, int n, int threads)
{
    const size_t cells = static_cast<size_t>(n < 0 ? 0 : n) + 1;
    if (set.place.size() < cells)
        set.place.assign(cells, -1);
    if (set.held.size() < cells)
        set.held.assign(cells, 0);
    const size_t chunks = (cells - 1 + ade_sweep_chunk - 1) / ade_sweep_chunk;
    if (set.held_chunks.size() < chunks)
        set.held_chunks.assign(chunks, 0);
    if (set.marked.capacity() < cells)
        set.marked.reserve(cells);
    // The multigrid's level 0 and work, for a set of every cell.
    amg_reserve(set.amg, static_cast<int>(cells - 1), 4);
    if (set.found.size() < static_cast<size_t>(threads))
        set.found.resize(static_cast<size_t>(threads));
    const size_t share = cells / static_cast<size_t>(threads < 1 ? 1 : threads) + 2;
    for (std::vector<int>& list : set.found)
        if (list.capacity() < share)
            list.reserve(share);
}

namespace
{

// The set's cells' flags: own(c) for each cell of the set, west(c) for the
// cell west of each (where there is one), north(c) for the cell north of
// each. A large set's on all threads (two or more), in three passes: each
// pass writes each cell once (a cell is west of one cell at most), so no
// two threads write one flag at once. The passes' changes must not depend
// on their order.
template <class Own, class West, class North>
void set_set_flags(const ade_grid& g, const ade_stiff_set& set, Own&& own, West&& west, North&& north)
{
    const int m = static_cast<int>(set.cells.size());
    const int* cells = set.cells.data();
    if (!parallel_by_blocks(m)) {
        for (int j = 0; j < m; ++j) {
            const int c = cells[j];
            own(c);
            if (g.left[c])
                west(g.left[c]);
            if (g.above[c])
                north(g.above[c]);
        }
        return;
    }
    parallel_for(0, m, true, [&](int j) { own(cells[j]); });
    parallel_for(0, m, true, [&](int j) {
        if (const int w = g.left[cells[j]])
            west(w);
    });
    parallel_for(0, m, true, [&](int j) {
        if (const int n = g.above[cells[j]])
            north(n);
    });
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
    const int blocks = amg_blocks(m);
    const auto block_of = [&](int b) { return std::pair<int, int>{b * amg_block, std::min(m, (b + 1) * amg_block)}; };
    // The marked cells into `to`, a large set's by blocks on all threads.
    const auto take_cells = [&](std::vector<int>& to) {
        to.resize(static_cast<size_t>(m));
        int* t = to.data();
        parallel_for(0, blocks, threads, [&](int b) {
            const auto [lo, hi] = block_of(b);
            std::copy(marked + lo, marked + hi, t + lo);
        });
    };
    // The same cells as the last set keep its coarse levels. A cell that
    // stays keeps its last depth change, at its new place; a cell new to
    // the set starts from nothing.
    set.fresh = m != last_m || parallel_any(0, m, threads, [&](int j) { return marked[j] != last[j]; });
    if (set.fresh) {
        // The last place of each new place (or -1): both lists are in cell
        // order, so each block of new places finds where it starts in the
        // last list by bisection and walks on from there.
        constexpr size_t w = ade_warm_starts;
        int* from = ade_work_of(set.amg, set.split.from_last, static_cast<size_t>(m)).data();
        parallel_for(0, blocks, threads, [&](int b) {
            const auto [lo, hi] = block_of(b);
            int k = static_cast<int>(std::lower_bound(last, last + last_m, marked[lo]) - last);
            for (int j = lo; j < hi; ++j) {
                while (k < last_m && last[k] < marked[j])
                    ++k;
                from[j] = k < last_m && last[k] == marked[j] ? k : -1;
            }
        });
        // Each place's changes, and the coarse node its cell's multigrid
        // row had in the last set, from its last place (the changes into
        // work of the split, then back in their own store).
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
        take_cells(set.last_cells);
    } else {
        unsigned char* is_new = set.place_new.data();
        parallel_for(0, m, threads, [&](int j) { is_new[j] = 0; });
    }
    take_cells(set.cells);
    const int* cells = set.cells.data();
    int* place = set.place.data();
    parallel_for(0, m, threads, [&](int j) { place[cells[j]] = j; });
}

namespace
{

// Whether set.marked holds only cells of the last set, and each cell of the
// last set it leaves out could still be marked (wet, no lake or fixed
// head). Both lists are in cell order.
bool only_leavers(const ade_grid& g, const double* depth, const ade_stiff_set& set)
{
    const std::vector<int>& marked = set.marked;
    const std::vector<int>& last = set.last_cells;
    if (marked.size() >= last.size())
        return false;
    size_t k = 0;
    for (const int c : last) {
        if (k < marked.size() && marked[k] == c) {
            ++k;
            continue;
        }
        if (k < marked.size() && marked[k] < c)
            return false; // a cell new to the set
        if (!(depth[c] > 0.0) || g.lake_cell(c) || g.fixed_head(c))
            return false;
    }
    return k == marked.size();
}

} // namespace

void ade_build_stiff_set(const ade_grid& g, const double* depth, unsigned char* flags, ade_stiff_set& set)
{
    ade_end_stiff_step(set);
    // A set that only loses cells stays whole (see ade_keep_leavers): the
    // cells that could leave are marked again.
    const bool keep = set.leavers_kept < set.keep_leavers && only_leavers(g, depth, set);
    set.leavers_kept = keep ? set.leavers_kept + 1 : 0;
    if (keep)
        set.marked = set.last_cells;
    ade_take_stiff_marked(set);
    // Every face of a stiff cell takes its discharge from the solve.
    const unsigned char own_bits = ade_stiff_face_bit[ade_x] | ade_stiff_face_bit[ade_y] |
                                   (keep ? ade_implicit_bit[ade_x] | ade_implicit_bit[ade_y] : 0);
    const unsigned char x_bit = ade_stiff_face_bit[ade_x];
    const unsigned char y_bit = ade_stiff_face_bit[ade_y];
    set_set_flags(
        g, set, [&](int c) { flags[c] |= own_bits; }, [&](int c) { flags[c] |= x_bit; },
        [&](int c) { flags[c] |= y_bit; });
}

float ade_stiff_change(const ade_stiff_set& set, int cell)
{
    const int j = cell >= 0 && static_cast<size_t>(cell) < set.place.size() ? set.place[static_cast<size_t>(cell)] : -1;
    const size_t at = static_cast<size_t>(ade_warm_starts) * static_cast<size_t>(j) + static_cast<size_t>(set.last_slot);
    return j >= 0 && at < set.last_delta.size() ? set.last_delta[at] : 0.0f;
}

void ade_end_stiff_step(ade_stiff_set& set)
{
    if (!set.places_lent)
        return;
    std::swap(set.place, set.moving->place);
    const int m = static_cast<int>(set.cells.size());
    const int* cells = set.cells.data();
    int* place = set.place.data();
    parallel_for(0, m, amg_parallel(m), [&](int j) { place[cells[j]] = j; });
    set.places_lent = false;
}

void ade_clear_stiff_set(const ade_grid& g, unsigned char* flags, ade_stiff_set& set)
{
    ade_end_stiff_step(set);
    const unsigned char clear = static_cast<unsigned char>(
        ~(ade_stiff_face_bit[ade_x] | ade_stiff_face_bit[ade_y] | ade_implicit_bit[ade_x] | ade_implicit_bit[ade_y]));
    int* place = set.place.data();
    set_set_flags(
        g, set,
        [&](int c) {
            flags[c] = static_cast<unsigned char>((flags[c] & clear) | ade_was_stiff_bit);
            place[c] = -1;
        },
        [&](int c) { flags[c] &= clear; }, [&](int c) { flags[c] &= clear; });
    set.clear();
    set.drain_cell = 0;
    set.whole_step = false;
    set.any_whole = false;
    set.drain_whole = false;
}
