// Each place's neighbours, read from the grid once for a new set (their
// cells too: the solve's faces read them at every sub-step, where the
// grid's lists lie far apart).
#include <algorithm>

#include "overland/stiff/ade_split_parts.h"

void ade_split_neighbours(const ade_grid& g, ade_stiff_set& set)
{
    const int m = static_cast<int>(set.cells.size());
    const int* cells = set.cells.data();
    const int* place = set.place.data();
    set.nbr.resize(4 * static_cast<size_t>(m));
    set.nbr_cell.resize(4 * static_cast<size_t>(m));
    int* nb = set.nbr.data();
    int* nbr_cell = set.nbr_cell.data();
    // The reads are scattered over the grid: a large set's run in parallel.
    parallel_for(0, m, amg_parallel(m), [&](int j) {
        const int c = cells[j];
        const int by[4] = {g.left[c], g.right[c], g.above[c], g.below[c]};
        std::copy_n(by, 4, nbr_cell + 4 * j);
        for (int e = 0; e < 4; ++e)
            nb[4 * j + e] = by[e] == 0                      ? -2
                            : place[by[e]] == ade_held_cell ? ade_held_cell
                                                            : std::max(place[by[e]], -1);
    });
}
