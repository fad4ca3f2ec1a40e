// The members of each aggregate of a multigrid level, in node order.
#include "overland/stiff/amg_setup_steps.h"

// Builds the member lists by a counting sort: count per aggregate, turn the counts into starts,
// then place the nodes.
void amg_list_members(amg_level& fine, int mc, int* cursor)
{
    const int m = fine.m;
    fine.mptr.assign(static_cast<size_t>(mc) + 1, 0);
    // Counts each aggregate's members one slot ahead, in mptr[k+1]; nodes with a negative
    // aggregate belong to none and are skipped.
    for (int i = 0; i < m; ++i)
        if (fine.agg[static_cast<size_t>(i)] >= 0)
            ++fine.mptr[static_cast<size_t>(fine.agg[static_cast<size_t>(i)]) + 1];
    for (int k = 0; k < mc; ++k)
        fine.mptr[static_cast<size_t>(k) + 1] += fine.mptr[static_cast<size_t>(k)];
    fine.members.resize(static_cast<size_t>(fine.mptr[static_cast<size_t>(mc)]));
    for (int k = 0; k < mc; ++k)
        cursor[k] = fine.mptr[static_cast<size_t>(k)];
    // Placing nodes in increasing order keeps each aggregate's members ascending: agg {0,1,0,-1}
    // gives mptr {0,2,3} and members {0,2,1}.
    for (int i = 0; i < m; ++i) {
        const int k = fine.agg[static_cast<size_t>(i)];
        if (k >= 0)
            fine.members[static_cast<size_t>(cursor[k]++)] = i;
    }
}
