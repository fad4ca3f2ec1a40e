// The stiff set's parts: its places joined by their faces east and south
// (a union of sets whose root is the first place of each), numbered in the
// order of their first places, with each place's rank in its part and each
// part's half-bandwidth in cell order.
#include <algorithm>
#include <cstdlib>

#include "overland/stiff/ade_split_parts.h"

namespace
{

// The root of place j, halving the path.
inline int root_of(const ade_work_span<int>& parent, int j)
{
    while (parent[j] != j) {
        parent[j] = parent[parent[j]];
        j = parent[j];
    }
    return j;
}

// Joins the parts of places a and b under the first of their roots.
inline void join(const ade_work_span<int>& parent, int a, int b)
{
    a = root_of(parent, a);
    b = root_of(parent, b);
    if (a < b)
        parent[b] = a;
    else if (b < a)
        parent[a] = b;
}

// Every place's root into parent, on the calling thread.
void join_serial(const int* nb, int m, const ade_work_span<int>& parent)
{
    for (int j = 0; j < m; ++j)
        parent[j] = j;
    for (int j = 0; j < m; ++j)
        for (const int t : {nb[4 * j + 1], nb[4 * j + 3]})
            if (t >= 0)
                join(parent, j, t);
    for (int j = 0; j < m; ++j)
        parent[j] = root_of(parent, j);
}

// The same on all threads: each block of places joins the faces within it,
// keeping those that leave it (at most two a place, from twice its first
// place); these are joined on one thread, and the places find their roots
// on all threads.
void join_by_blocks(const int* nb, int m, ade_stiff_set& set, const ade_work_span<int>& parent)
{
    ade_split_work& work = set.split;
    const size_t places = static_cast<size_t>(m);
    const int blocks = amg_blocks(m);
    const auto block_end = [&](int b) { return std::min(m, (b + 1) * amg_block); };
    const ade_work_span<int> leaving = ade_work_of(set.amg, work.leaving, 2 * places);
    set.block_counts.resize(static_cast<size_t>(blocks));
    int* count = set.block_counts.data();
    parallel_for(0, blocks, true, [&](int b) {
        const int lo = b * amg_block;
        const int hi = block_end(b);
        int k = 0;
        for (int j = lo; j < hi; ++j)
            parent[j] = j;
        for (int j = lo; j < hi; ++j)
            for (int f = 0; f < 2; ++f) {
                const int t = nb[4 * j + 1 + 2 * f];
                if (t >= hi || (t >= 0 && t < lo))
                    leaving[2 * lo + k++] = 2 * j + f;
                else if (t >= 0)
                    join(parent, j, t);
            }
        count[b] = k;
    });
    for (int b = 0; b < blocks; ++b) {
        const int lo = b * amg_block;
        for (int k = 0; k < count[b]; ++k) {
            const int face = leaving[2 * lo + k];
            const int j = face >> 1;
            join(parent, j, nb[4 * j + 1 + 2 * (face & 1)]);
        }
    }
    const ade_work_span<int> found = ade_work_of(set.amg, work.found, places);
    parallel_for(0, m, true, [&](int j) {
        int r = j;
        while (parent[r] != r)
            r = parent[r];
        found[j] = r;
    });
    parallel_for(0, m, true, [&](int j) { parent[j] = found[j]; });
}

} // namespace

void ade_join_parts(ade_stiff_set& set)
{
    const int m = static_cast<int>(set.cells.size());
    const int* nb = set.nbr.data();
    ade_split_work& work = set.split;
    const size_t places = static_cast<size_t>(m);
    const bool on_threads = amg_parallel(m);
    const ade_work_span<int> parent = ade_work_of(set.amg, work.parent, places);
    if (parallel_by_blocks(m))
        join_by_blocks(nb, m, set, parent);
    else
        join_serial(nb, m, parent);

    // The parts in the order of their roots (a root comes before the other
    // places of its part), and each place's rank in its part.
    const ade_work_span<int> part = ade_work_of(set.amg, work.part, places);
    int parts = 0;
    for (int j = 0; j < m; ++j)
        part[j] = parent[j] == j ? parts++ : part[parent[j]];
    work.parts = parts;
    const size_t n_parts = static_cast<size_t>(parts);
    const ade_work_span<int> first = ade_work_of(set.amg, work.first, n_parts);
    const ade_work_span<int> size = ade_work_of(set.amg, work.size, n_parts);
    const ade_work_span<int> band = ade_work_of(set.amg, work.band, n_parts);
    const ade_work_span<int> local = ade_work_of(set.amg, work.local, places);
    std::fill_n(size.data(), parts, 0);
    for (int j = 0; j < m; ++j) {
        const int k = part[j];
        if (size[k] == 0)
            first[k] = j;
        local[j] = size[k]++;
    }
    // The widest of each place's faces east and south, on all threads for
    // a large set, taken into its part's on one.
    const ade_work_span<int> wide = ade_work_of(set.amg, work.wide, places);
    parallel_for(0, m, on_threads, [&](int j) {
        int w = 0;
        for (const int t : {nb[4 * j + 1], nb[4 * j + 3]})
            if (t >= 0)
                w = std::max(w, std::abs(local[t] - local[j]));
        wide[j] = w;
    });
    std::fill_n(band.data(), parts, 0);
    for (int j = 0; j < m; ++j)
        band[part[j]] = std::max(band[part[j]], wide[j]);
}
