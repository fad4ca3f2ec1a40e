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

} // namespace

void amg_setup(amg_system& amg)
{
    amg.levels = 1;
    amg.coarsest_direct = false;
    amg_invert_diagonal(amg.level[0]);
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
    amg_factor_coarsest(amg);
}
