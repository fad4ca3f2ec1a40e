// Depth update of one ADE sweep from face discharges already found.
#include "overland/ade/ade_kernels.h"
#include "overland/ade/ade_sweep_sums.h"

ade_sweep_result ade_sweep_update(const ade_grid& g, ade_direction dir, double dt, const double* q,
                                  double* depth, double* change, double* sweep_depth, double* qsum,
                                  double courant)
{
    const int n = g.n;
    const int* up = dir == ade_x ? g.left : g.above;
    const double area = g.dx * g.dx;
    const double scale = dt / area;
    const double limit = 0.5 * courant;
    const int outlet = g.chan_routing ? 0 : g.outlet;

    // A region's loop shares the cells among its threads; outside any
    // region it takes every cell.
    return ade_run_sweep(n, [&](int& s, ade_update_sums& sums) {
#pragma omp for schedule(static)
        for (int i = 1; i <= n; ++i) {
            if (s == 2 || g.lake_cell(i))
                continue;
            if (qsum)
                qsum[i] += dt * q[i];
            const double h = ade_update_cell(g, i, (q[up[i]] - q[i]) * scale, depth[i], sweep_depth[i], area,
                                             dt, limit, outlet, s, change[i], sums);
            depth[i] = h;
            sweep_depth[i] = h;
        }
    });
}
