// One K-cycle of the aggregation multigrid: smoothing, the coarse
// correction improved by minimal-residual steps on the coarser level, and
// the coarsest level solved directly or by sweeps.
#include <algorithm>
#include <array>
#include <cmath>

#include "overland/stiff/amg_cycle.h"

namespace
{

// Symmetric Gauss-Seidel sweeps of the coarsest level when it is too large
// to be factored (its nodes are then mostly dominant ones).
constexpr int coarsest_sweeps = 8;

// The second minimal-residual step of a K-cycle is skipped when the first
// left less than this share of the coarse residual.
constexpr double kcycle_enough = 0.25;

// Gauss-Seidel sweeps of the finest level before and after its coarse
// correction (the coarser levels take one each). In nearly level pools the
// finest level's couplings differ tenfold from face to face, which one
// sweep after the correction smooths poorly: a second one (forward, after
// the backward one) cuts the iterations on the depression field by a
// sixth, and the time of the whole run by about 8 %. Two before it as well
// save no more time.
constexpr int finest_pre_sweeps = 1;
constexpr int finest_post_sweeps = 2;

void residual(const amg_team& t, amg_level& lv)
{
    double* r = lv.r.data();
    amg_with_width(lv, [&](auto w) {
        constexpr int W = decltype(w)::value;
        amg_team_for(t, 0, lv.m, [&](int i) { r[i] = amg_residual_at<W>(lv, i); });
    });
}

void solve_coarsest(const amg_team& t, amg_system& amg, amg_level& lv)
{
    const int m = lv.m;
    if (!amg.coarsest_direct) {
        amg_sweep(t, lv, true, true);
        amg_sweep(t, lv, false, false, true);
        for (int s = 1; s < coarsest_sweeps; ++s) {
            amg_sweep(t, lv, true, false, true);
            amg_sweep(t, lv, false, false, true);
        }
        return;
    }
    // A level solved directly is too small for a team (see cycle).
    const double* a = amg.lu.data();
    double* x = lv.x.data();
    std::copy_n(lv.b.data(), m, x);
    for (int i = 0; i < m; ++i) {
        double s = x[i];
        for (int j = 0; j < i; ++j)
            s -= a[static_cast<size_t>(i) * m + j] * x[j];
        x[i] = s;
    }
    for (int i = m - 1; i >= 0; --i) {
        double s = x[i];
        for (int j = i + 1; j < m; ++j)
            s -= a[static_cast<size_t>(i) * m + j] * x[j];
        x[i] = s / a[static_cast<size_t>(i) * m + i];
    }
}

// The coarse correction of a cycle on level l: level l + 1's x from level
// l's residual.
void coarse_correction(amg_team& t, amg_system& amg, int l)
{
    const amg_level& lv = amg.level[static_cast<size_t>(l)];
    amg_level& c = amg.level[static_cast<size_t>(l) + 1];
    const int mc = c.m;
    const size_t nc = static_cast<size_t>(mc) + 1;
    {
        // The coarse right-hand side, the sums of the residual over the
        // aggregates; the coarse cycle leaves it as it is.
        const int* mptr = lv.mptr.data();
        const int* mem = lv.members.data();
        const double* r = lv.r.data();
        double* rc = c.b.data();
        amg_team_for(t, 0, mc, [&](int k) {
            double s = 0.0;
            for (int q = mptr[k]; q < mptr[k + 1]; ++q)
                s += r[mem[q]];
            rc[k] = s;
        });
    }
    amg_cycle(t, amg, l + 1);
    if (l + 2 < amg.levels) {
        // K-cycle (on every level, which keeps its cost linear in the
        // nodes while each level quarters them): the coarse correction is
        // improved by minimal-residual steps with the coarse cycle as their
        // preconditioner.
        if (!t.on) { // a team's are sized before its region
            c.v1.resize(nc);
            c.w1.resize(nc);
        }
        double* v1 = c.v1.data();
        double* w1 = c.w1.data();
        double* x = c.x.data();
        double* b = c.b.data(); // the restricted residual, until the second step
        const double* rc = b;
        amg_team_for(t, 0, mc + 1, [&](int k) { v1[k] = x[k]; });
        // w1 = A v1 with w1 . w1 and w1 . rc, and rc . rc.
        const std::array<double, 3> first = amg_block_sums<3>(t, amg, mc, [&](int lo, int hi) {
            const std::array<double, 2> d = amg_apply_dots<2>(c, v1, w1, {w1, rc}, lo, hi);
            double r2 = 0.0;
            for (int k = lo; k < hi; ++k)
                r2 += rc[k] * rc[k];
            return std::array<double, 3>{d[0], d[1], r2};
        });
        const double rho1 = first[0];
        const double rr = first[2];
        if (rho1 > 0.0 && std::isfinite(rho1)) {
            const double alpha1 = first[1] / rho1;
            // The residual left: rr - alpha1^2 rho1.
            const double left = rr - alpha1 * alpha1 * rho1;
            if (left > kcycle_enough * kcycle_enough * rr) {
                amg_team_for(t, 0, mc, [&](int k) { b[k] = rc[k] - alpha1 * w1[k]; });
                amg_cycle(t, amg, l + 1);
                // The second direction is the cycle's x itself.
                if (!t.on)
                    c.w2.resize(nc);
                double* v2 = x;
                double* w2 = c.w2.data();
                const double beta = amg_block_sums<1>(t, amg, mc,
                                                      [&](int lo, int hi) {
                                                          return amg_apply_dots<1>(c, v2, w2, {w1}, lo, hi);
                                                      })[0] /
                                    rho1;
                // v2, w2 made orthogonal to v1, w1, with w2 . w2 and w2 . b.
                const std::array<double, 2> second = amg_block_sums<2>(t, amg, mc, [&](int lo, int hi) {
                    std::array<double, 2> d{};
                    for (int k = lo; k < hi; ++k) {
                        v2[k] -= beta * v1[k];
                        w2[k] -= beta * w1[k];
                        d[0] += w2[k] * w2[k];
                        d[1] += w2[k] * b[k];
                    }
                    return d;
                });
                const double rho2 = second[0];
                const double alpha2 = rho2 > 0.0 ? second[1] / rho2 : 0.0;
                amg_team_for(t, 0, mc, [&](int k) { x[k] = alpha1 * v1[k] + alpha2 * v2[k]; });
            } else {
                amg_team_for(t, 0, mc, [&](int k) { x[k] = alpha1 * v1[k]; });
            }
        }
    }
}

} // namespace

void amg_cycle(amg_team& t, amg_system& amg, int l)
{
    amg_level& lv = amg.level[static_cast<size_t>(l)];
    if (l + 1 >= amg.levels) {
        solve_coarsest(t, amg, lv);
        return;
    }
    amg_sweep(t, lv, true, true);
    for (int k = 1; k < (l == 0 ? finest_pre_sweeps : 1); ++k)
        amg_sweep(t, lv, k % 2 == 0, false, true);
    residual(t, lv);
    amg_level& c = amg.level[static_cast<size_t>(l) + 1];
    if (t.on && !amg_team_shares(c.m)) {
        // The coarser levels are all too small to share out: one thread
        // takes the whole correction from them.
#pragma omp single
        {
            amg_team one;
            coarse_correction(one, amg, l);
        }
    } else {
        coarse_correction(t, amg, l);
    }
    // The coarse correction, x += xc of each node's aggregate. On a level
    // of two colours (level 0 of a grid) the backward sweep's first colour
    // overwrites its own nodes without reading them and takes the others
    // corrected as it reads them, and its second colour overwrites theirs:
    // the sweep adds the correction itself, with the same bits.
    const bool two_colours = lv.colour_ptr.size() == 3;
    if (!two_colours) {
        const int* agg = lv.agg.data();
        const double* xc = c.x.data();
        double* x = lv.x.data();
        amg_team_for(t, 0, lv.m, [&](int i) {
            if (agg[i] >= 0)
                x[i] += xc[agg[i]];
        });
    }
    amg_sweep(t, lv, false, false, false, two_colours ? c.x.data() : nullptr);
    for (int k = 1; k < (l == 0 ? finest_post_sweeps : 1); ++k)
        amg_sweep(t, lv, k % 2 == 1, false, true);
}
