// The coarsest level of a multigrid, when small enough to be solved
// directly: its dense factors.
#include "overland/stiff/amg_setup_steps.h"

// Stores the coarsest level's dense LU factors in amg.lu row by row when it has at most
// amg_direct_nodes nodes: L's multipliers below the diagonal (its unit diagonal implied), U on and
// above it, for solve_coarsest's forward and back substitution; larger levels are swept instead.
void amg_factor_coarsest(amg_system& amg)
{
    const amg_level& lv = amg.level[static_cast<size_t>(amg.levels) - 1];
    amg.coarsest_direct = lv.m <= amg_direct_nodes;
    if (!amg.coarsest_direct)
        return;
    const int m = lv.m;
    amg.lu.assign(static_cast<size_t>(m) * static_cast<size_t>(m), 0.0);
    double* a = amg.lu.data();
    for (int i = 0; i < m; ++i) {
        a[static_cast<size_t>(i) * m + i] = lv.diag[static_cast<size_t>(i)];
        for (int e = lv.ptr[static_cast<size_t>(i)]; e < lv.ptr[static_cast<size_t>(i) + 1]; ++e) {
            const int j = lv.col[static_cast<size_t>(e)];
            // Entries naming node m carry no coupling, and += sums repeated columns.
            if (j != m)
                a[static_cast<size_t>(i) * m + j] += lv.val[static_cast<size_t>(e)];
        }
    }
    // Elimination runs without row exchanges; a zero multiplier leaves its row unchanged.
    for (int p = 0; p < m; ++p) {
        const double pivot = a[static_cast<size_t>(p) * m + p];
        for (int i = p + 1; i < m; ++i) {
            double& l = a[static_cast<size_t>(i) * m + p];
            if (l == 0.0)
                continue;
            l /= pivot;
            for (int j = p + 1; j < m; ++j)
                a[static_cast<size_t>(i) * m + j] -= l * a[static_cast<size_t>(p) * m + j];
        }
    }
}
