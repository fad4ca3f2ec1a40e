// The places of the stiff set whose faces in from the west or the north
// come from a cell outside the set: only those faces are the set's own to
// linearise. Each such place's position in its list (read only for those
// places).
#include "overland/stiff/ade_split_parts.h"

void ade_list_outside_faces(ade_stiff_set& set)
{
    const int m = static_cast<int>(set.cells.size());
    const int* nb = set.nbr.data();
    set.outside_at.resize(2 * static_cast<size_t>(m));
    int* outside_at = set.outside_at.data();
    for (const ade_direction dir : {ade_x, ade_y}) {
        const int e = dir == ade_x ? 0 : 2;
        parallel_list(m, parallel_by_blocks(m), set.from_outside[dir], set.block_counts,
                      [&](int j) { return nb[4 * j + e] == -1; });
        const int* list = set.from_outside[dir].data();
        parallel_for(0, static_cast<int>(set.from_outside[dir].size()), amg_parallel(m),
                     [&](int k) { outside_at[2 * list[k] + dir] = k; });
    }
}
