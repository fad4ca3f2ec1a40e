// The coarser levels of an aggregation multigrid: nodes joined in pairs
// along their strongest couplings, the pairs joined in pairs again, and
// the coarse equations as sums of the fine ones (the Galerkin product with
// a piecewise-constant prolongation).
#include "overland/stiff/amg_setup_steps.h"

namespace
{

// A coupling is strong when it is at least this share of the row's
// strongest.
constexpr double strong_share = 0.25;

// A level whose coarsening keeps more than this share of its nodes is the
// coarsest: further levels would cost more than they bring.
constexpr double poor_coarsening = 0.8;

// Gauss-Seidel multiplies by the inverse diagonals.
void inverses(amg_level& lv)
{
    const double* d = lv.diag.data();
    double* inv = lv.inv.data();
    parallel_for(0, lv.m, amg_parallel(lv.m), [&](int i) { inv[i] = 1.0 / d[i]; });
}

void factor_if_small(amg_system& amg)
{
    const amg_level& coarsest = amg.level[static_cast<size_t>(amg.levels) - 1];
    amg.coarsest_direct = coarsest.m <= amg_direct_nodes;
    if (amg.coarsest_direct)
        amg_factor_coarsest(amg, coarsest);
}

} // namespace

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
    lv.diag[static_cast<size_t>(m)] = 1.0;
    lv.x[static_cast<size_t>(m)] = 0.0;
    lv.b[static_cast<size_t>(m)] = 0.0;
    lv.r[static_cast<size_t>(m)] = 0.0;
}

void amg_reserve(amg_system& amg, int nodes, int per_row)
{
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
    for (std::vector<double>& v : amg.pool)
        v.reserve(n);
}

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

void amg_setup(amg_system& amg)
{
    amg.levels = 1;
    amg.coarsest_direct = false;
    inverses(amg.level[0]);
    for (int l = 0; l + 1 < amg_max_levels; ++l) {
        amg_level& fine = amg.level[static_cast<size_t>(l)];
        if (fine.m <= amg_direct_nodes)
            break;
        int mc = amg_pair_nodes(amg, fine, strong_share);
        if (mc > poor_coarsening * fine.m)
            mc = amg_pair_nodes(amg, fine, 0.0); // couplings too uneven: any strong enough neighbour will do
        if (mc == 0 || mc > poor_coarsening * fine.m)
            break;
        amg_level& coarse = amg.level[static_cast<size_t>(l) + 1];
        amg_galerkin_pattern(amg, fine, mc, coarse);
        amg_galerkin_values(fine, coarse);
        if (mc > amg_direct_nodes) {
            // The pairs are paired again on their own equations; each node
            // then joins the pair of its pair, and the coarse level is
            // built from the fine one directly: a level of a quarter of the
            // nodes costs the cycle half as much as two levels of halves,
            // for a few more iterations.
            int mq = amg_pair_nodes(amg, coarse, strong_share);
            if (mq > poor_coarsening * mc)
                mq = amg_pair_nodes(amg, coarse, 0.0);
            // A pair that the second pairing leaves to the smoother stays a
            // node of its own: its members, coupled strongly to each other,
            // need the coarse correction that moves them together.
            int* pair = coarse.agg.data();
            for (int k = 0; k < mc; ++k)
                if (pair[k] < 0)
                    pair[k] = mq++;
            if (mq <= poor_coarsening * mc) {
                int* agg = fine.agg.data();
                for (int i = 0; i < fine.m; ++i)
                    if (agg[i] >= 0)
                        agg[i] = pair[agg[i]];
                amg_galerkin_pattern(amg, fine, mq, coarse);
                amg_galerkin_values(fine, coarse);
            }
        }
        amg.levels = l + 2;
    }
    for (int l = 0; l < amg.levels; ++l)
        amg_colour_nodes(amg, amg.level[static_cast<size_t>(l)]);
    factor_if_small(amg);
}

void amg_refresh(amg_system& amg)
{
    inverses(amg.level[0]);
    for (int l = 1; l < amg.levels; ++l)
        amg_galerkin_values(amg.level[static_cast<size_t>(l) - 1], amg.level[static_cast<size_t>(l)]);
    factor_if_small(amg);
}
