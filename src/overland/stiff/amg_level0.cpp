// Level 0 of a multigrid: the system itself, sized for the caller to fill.
#include "overland/stiff/amg_setup_steps.h"

void amg_level0(amg_system& amg, int m, int per_row)
{
    if (amg.level.size() < static_cast<size_t>(amg_max_levels))
        amg.level.resize(amg_max_levels);
    amg_level& lv = amg.level[0];
    amg_size_nodes(lv, m);
    const size_t entries = static_cast<size_t>(m) * static_cast<size_t>(per_row);
    lv.col.resize(entries);
    lv.val.resize(entries);
    for (int j = 0; j <= m; ++j)
        lv.ptr[static_cast<size_t>(j)] = j * per_row;
    lv.per_row = per_row;
    lv.faces = per_row == 4;
}
