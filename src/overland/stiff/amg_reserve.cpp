// The storage of a multigrid's level 0 and work, reserved once for the
// largest system.
#include "overland/stiff/amg_setup_steps.h"

void amg_reserve(amg_system& amg, int nodes, int per_row)
{
    // Negative sizes count as zero, and one node more is kept for the "no node" entry, so later
    // resizes up to this size find the capacity already there.
    const size_t n = static_cast<size_t>(nodes < 0 ? 0 : nodes) + 1;
    const size_t entries = n * static_cast<size_t>(per_row < 0 ? 0 : per_row);
    if (amg.level.size() < static_cast<size_t>(amg_max_levels))
        amg.level.resize(amg_max_levels);
    amg_level& lv = amg.level[0];
    for (std::vector<double>* v : {&lv.diag, &lv.inv, &lv.x, &lv.b, &lv.r, &amg.res, &amg.rhs})
        v->reserve(n);
    lv.ptr.reserve(n);
    lv.agg.reserve(n);
    lv.col.reserve(entries);
    lv.val.reserve(entries);
    if (amg.pool.size() < static_cast<size_t>(amg_pool_slots))
        amg.pool.resize(amg_pool_slots);
    // Each pool slot reserves one node vector's length, since amg_solve resizes pool vectors to
    // the node count plus one as its directions and their images.
    for (std::vector<double>& v : amg.pool)
        v.reserve(n);
}
