// The per-node vectors of a multigrid level.
#include "overland/stiff/amg_setup_steps.h"

void amg_size_nodes(amg_level& lv, int m)
{
    lv.m = m;
    const size_t n = static_cast<size_t>(m) + 1;
    lv.ptr.resize(n);
    lv.diag.resize(n);
    lv.inv.resize(n);
    lv.x.resize(n);
    lv.b.resize(n);
    lv.r.resize(n);
    lv.agg.resize(n);
    // Entry m stands for "no node", which rows may name as a column; its zero x, b and r make such
    // entries add nothing.
    lv.diag[static_cast<size_t>(m)] = 1.0;
    lv.x[static_cast<size_t>(m)] = 0.0;
    lv.b[static_cast<size_t>(m)] = 0.0;
    lv.r[static_cast<size_t>(m)] = 0.0;
}
