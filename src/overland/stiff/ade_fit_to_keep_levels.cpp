// Whether the last set's coarse levels serve this set: it changed little,
// few of its multigrid cells are new to the multigrid and few of the last
// set's have left.
#include "overland/stiff/ade_split_parts.h"

void ade_fit_to_keep_levels(ade_stiff_set& set)
{
    const int m = static_cast<int>(set.cells.size());
    const int amg = set.amg_rows;
    const int* row = set.row.data();
    set.keep_levels = false;
    if (amg > 0 && set.kept_sets < ade_keep_levels_sets && set.amg.levels >= 2 &&
        set.place_agg.size() == static_cast<size_t>(m)) {
        int fresh = 0;
        int stayed = 0;
        for (int j = 0; j < m; ++j)
            if (row[j] >= 0)
                ++(set.place_agg[static_cast<size_t>(j)] == -2 ? fresh : stayed);
        const int left = set.amg.level[0].m - stayed;
        set.keep_levels = stayed > 0 && fresh <= ade_keep_levels_share * amg &&
                          left <= ade_keep_levels_share * set.amg.level[0].m;
    }
}
