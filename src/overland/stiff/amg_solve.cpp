// Solve of an M-matrix system: GCR (each step takes the new direction that
// most reduces the residual, made orthogonal in the image to the kept ones)
// preconditioned with one aggregation multigrid K-cycle.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include <omp.h>

#include "overland/stiff/amg_cycle.h"
#include "overland/stiff/amg_kernels.h"

namespace
{

// The residual of level 0 into amg.res (m + 1 entries, the last 0), and
// its largest magnitude.
double residual0(amg_system& amg)
{
    const amg_level& lv = amg.level[0];
    const int m = lv.m;
    amg.res.resize(static_cast<size_t>(m) + 1);
    double* r = amg.res.data();
    r[m] = 0.0;
    double worst = 0.0;
    amg_with_width(lv, [&](auto w) {
        constexpr int W = decltype(w)::value;
        worst = parallel_max(0, m, amg_parallel(m), [&](int i) {
            r[i] = amg_residual_at<W>(lv, i);
            return std::fabs(r[i]);
        });
    });
    return worst;
}

// What a team's region must find sized, as no thread of it can size it:
// the blocks' sums of level 0 (the largest) in two halves, and the
// K-cycle's vectors of the levels large enough for the team.
void size_for_team(amg_system& amg)
{
    amg.partial.resize(2 * static_cast<size_t>(amg_most_sums) *
                       static_cast<size_t>(amg_blocks(amg.level[0].m)));
    for (int l = 1; l + 1 < amg.levels; ++l) {
        amg_level& c = amg.level[static_cast<size_t>(l)];
        if (!amg_team_shares(c.m))
            break;
        const size_t nc = static_cast<size_t>(c.m) + 1;
        c.v1.resize(nc);
        c.w1.resize(nc);
        c.w2.resize(nc);
    }
}

} // namespace

double amg_misfit(amg_system& amg)
{
    return residual0(amg);
}

bool amg_solve(amg_system& amg, double tol, int max_iterations, bool residual_current)
{
    amg_level& lv = amg.level[0];
    const int m = lv.m;
    const size_t n = static_cast<size_t>(m) + 1;
    const bool threads = amg_parallel(m);
    amg.iterations = 0;
    amg.residual = 0.0;
    if (m == 0)
        return true;
    if (residual_current) {
        const double* r = amg.res.data();
        amg.residual = parallel_max(0, m, threads, [&](int j) { return std::fabs(r[j]); });
    } else {
        amg.residual = residual0(amg);
    }
    double* res = amg.res.data();
    // The solution gathers in level 0's x; the cycles write theirs in the
    // vectors of the directions.
    double* sol = lv.x.data();
    if (amg.residual <= tol)
        return true;

    // The cycles take level 0's b as the residual they correct: the
    // residual's own vector serves as level 0's b meanwhile (each step
    // updates it there), and the system's own right-hand side is kept aside
    // and given back at the end, so that a solve continued from this one
    // (after its coarse levels are built anew) solves the same system.
    std::swap(lv.b, amg.rhs);
    std::swap(lv.b, amg.res);

    if (amg.pool.size() < static_cast<size_t>(amg_pool_slots))
        amg.pool.resize(amg_pool_slots);
    // A team on several threads for a system large enough for them (not
    // when the caller already runs on a team's threads).
    const bool team_up = threads && omp_get_max_threads() > 1 && !omp_in_parallel();
    if (team_up)
        size_for_team(amg);
    int kept = 0; // directions kept
    int next = 0; // the slot of the new one: the oldest when all are kept
    bool converged = false;
    for (int it = 1; it <= max_iterations && std::isfinite(amg.residual); ++it) {
        amg.iterations = it;
        std::vector<double>& zk = amg.pool[2 * static_cast<size_t>(next)];
        std::vector<double>& wk = amg.pool[2 * static_cast<size_t>(next) + 1];
        zk.resize(n);
        wk.resize(n);
        // The cycle writes its result, the new direction, as level 0's x:
        // it is given the direction's vector for it (the one it replaces),
        // its entry for "no node" 0 (the vector may hold values of a larger
        // system or other work), and the solution's back after the
        // iteration.
        zk[static_cast<size_t>(m)] = 0.0;
        std::swap(lv.x, zk);
        double* z = lv.x.data();
        double* w = wk.data();
        // w = A z made orthogonal to the kept directions' images, one after
        // the other; each pass takes the product with the next image (or,
        // after the last, w . w and res . w) from the w it leaves.
        int order[amg_directions];
        int count = 0;
        for (int i = 0; i < kept; ++i)
            if (i != next)
                order[count++] = i;
        const auto image = [&](int t) { return amg.pool[2 * static_cast<size_t>(order[t]) + 1].data(); };
        bool stepped = false;
        double worst = 0.0;
        const auto iterate = [&](amg_team& t) {
            amg_cycle(t, amg, 0);
            std::array<double, 2> sums{};
            if (count == 0) {
                sums = amg_block_sums<2>(t, amg, m, [&](int lo, int hi) {
                    return amg_apply_dots<2>(lv, z, w, {w, res}, lo, hi);
                });
            } else {
                double beta = amg_block_sums<1>(t, amg, m, [&](int lo, int hi) {
                    return amg_apply_dots<1>(lv, z, w, {image(0)}, lo, hi);
                })[0];
                for (int k = 0; k < count; ++k) {
                    const double* zi = amg.pool[2 * static_cast<size_t>(order[k])].data();
                    const double* wi = image(k);
                    const bool last = k + 1 == count;
                    const double* wn = last ? w : image(k + 1);
                    sums = amg_block_sums<2>(t, amg, m, [&](int lo, int hi) {
                        std::array<double, 2> d{};
                        for (int j = lo; j < hi; ++j) {
                            z[j] -= beta * zi[j];
                            w[j] -= beta * wi[j];
                            d[0] += w[j] * wn[j];
                            if (last)
                                d[1] += w[j] * res[j];
                        }
                        return d;
                    });
                    beta = sums[0];
                }
            }
            const double norm2 = sums[0];
            if (!(norm2 > 0.0) || !std::isfinite(norm2))
                return;
            const double alpha = sums[1] / norm2;
            const double inv = 1.0 / std::sqrt(norm2);
            // The step along the direction, which is then kept normalised
            // in the image; the largest |residual| left, a value that is not
            // a number counted as infinite.
            double mine = 0.0;
            amg_team_for<false>(t, 0, m, [&](int j) {
                sol[j] += alpha * z[j];
                res[j] -= alpha * w[j];
                z[j] *= inv;
                w[j] *= inv;
                const double v = std::fabs(res[j]);
                mine = v <= mine ? mine : (v == v ? v : HUGE_VAL);
            });
#pragma omp critical(amg_solve_worst)
            {
                worst = mine <= worst ? worst : mine;
                stepped = true;
            }
        };
        if (team_up) {
#pragma omp parallel
            {
                amg_team t;
                t.on = true;
                iterate(t);
            }
        } else {
            amg_team t;
            iterate(t);
        }
        std::swap(lv.x, zk);
        if (!stepped)
            break;
        amg.residual = worst;
        if (amg.residual <= tol) {
            converged = true;
            break;
        }
        kept = std::min(kept + 1, amg_directions);
        next = (next + 1) % amg_directions;
    }
    std::swap(lv.b, amg.res);
    std::swap(lv.b, amg.rhs);
    return converged;
}
