// The stiff set's per-cell storage, sized once for the grid so that the
// time loop allocates nothing for it.
#include "overland/ade/ade_kernels.h"
#include "overland/stiff/ade_stiff_set.h"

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
