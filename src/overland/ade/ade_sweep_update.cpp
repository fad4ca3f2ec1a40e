// Depth update of one ADE sweep from face discharges already found.
#include <omp.h>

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

    int status = 0;
    ade_update_sums per_thread[ade_max_sum_threads];
    int used = 1;
    const int threads = ade_sweep_threads(n);
    // The loop runs in a region on more than one thread (or inside another
    // region, whose team would otherwise share it), else on the calling thread
    // outside any region: its loop then takes every cell. The status is the
    // lambda's parameter, so that in the region it is the thread's own.
    const auto region = [&](int& status) {
        int s = 0;
        ade_update_sums sums;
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
        status = s;
        per_thread[omp_get_thread_num()] = sums;
        used = omp_get_num_threads();
    };
    if (threads > 1 || omp_in_parallel()) {
#pragma omp parallel num_threads(threads) reduction(max : status)
        region(status);
    } else {
        region(status);
    }
    const ade_update_sums total = ade_add_in_order(per_thread, used);
    return ade_sweep_result_of(status, total);
}
