// What the ADE sweeps and the pre-check share: the threads of their
// regions, the boundary and clean-up volumes each thread sums, added in
// thread order, and the depth update of one cell.
#pragma once

#include <cmath>

#include <omp.h>

#include "overland/ade/ade_kernels.h"

// Most threads whose sums are kept apart, so that they are added in thread
// order and a run gives the same volumes every time on the same threads.
constexpr int ade_max_sum_threads = 256;

// Running sums of one thread's cells in a depth update.
struct ade_update_sums {
    double bc_in = 0.0;
    double bc_out = 0.0;
    double outlet = 0.0;
    double cleanup = 0.0;
};

// Threads of a sweep or pre-check over n cells.
inline int ade_sweep_threads(int n)
{
    if (n < ade_parallel_cells)
        return 1;
    const int t = omp_get_max_threads();
    return t < ade_max_sum_threads ? t : ade_max_sum_threads;
}

inline ade_update_sums ade_add_in_order(const ade_update_sums* per_thread, int threads)
{
    ade_update_sums t;
    for (int k = 0; k < threads; ++k) {
        t.bc_in += per_thread[k].bc_in;
        t.bc_out += per_thread[k].bc_out;
        t.outlet += per_thread[k].outlet;
        t.cleanup += per_thread[k].cleanup;
    }
    return t;
}

// The result of a sweep from its status and sums (none after a failure).
inline ade_sweep_result ade_sweep_result_of(int status, const ade_update_sums& sums)
{
    ade_sweep_result r;
    r.status = status;
    if (status == 2)
        return r;
    r.bc_in = sums.bc_in;
    r.bc_out = sums.bc_out;
    r.outlet = sums.outlet;
    r.cleanup = sums.cleanup;
    return r;
}

// Runs `block`(s, sums) on the threads of a sweep over n cells and joins
// their results: in a region when there is more than one thread (or inside
// another region, whose team would otherwise share its work), else on the
// calling thread outside any region, as thread 0 of 1. Each thread's status
// s starts at 0 and its sums empty; the sweep's status is the largest, its
// sums are added in thread order.
template <class Block> ade_sweep_result ade_run_sweep(int n, Block&& block)
{
    int status = 0;
    ade_update_sums per_thread[ade_max_sum_threads];
    int used = 1;
    const int threads = ade_sweep_threads(n);
    // The status is the lambda's parameter, so that in the region it is the
    // thread's own.
    const auto region = [&](int& status) {
        int s = 0;
        ade_update_sums sums;
        block(s, sums);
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
    return ade_sweep_result_of(status, ade_add_in_order(per_thread, used));
}

// Depth update of non-lake cell i by net = (q[up] - q[i]) dt / dx2 from
// depth h; `before` is its depth at the start of the sweep. Returns the new
// depth and raises the thread's status s; c is the cell's depth change.
// With `may_dip` the cell may stand below zero until the other direction's
// sweep completes its change.
inline double ade_update_cell(const ade_grid& g, int i, double net, double h, double before, double area,
                              double dt, double limit, int outlet, int& s, double& c, ade_update_sums& sums,
                              bool may_dip = false)
{
    c = net;
    if (g.block_frac && g.block_frac[i] < 1.0)
        c /= 1.0 - g.block_frac[i];
    if (g.fixed_head(i)) {
        // The cell keeps its depth; what flowed in or out is exchanged with
        // the boundary.
        const double vol = net * area;
        if (i == outlet)
            sums.outlet += vol;
        else if (vol > 0.0)
            sums.bc_out += vol;
        else
            sums.bc_in -= vol;
        return h;
    }
    double out = h + c;
    if (std::isnan(out)) {
        s = 2;
        return out;
    }
    if (out < 0.0 && !may_dip) {
        if (out < -ade_dry_below)
            s = 2;
        else if (out < -1e-8 && s < 1)
            s = 1;
        sums.cleanup -= out * area;
        out = 0.0;
    }
    if (s == 0 && std::fabs(c) > before * limit && before > 0.01 && dt > 0.1)
        s = 1;
    return out;
}
