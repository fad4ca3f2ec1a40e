// Solve of an M-matrix system: GCR (each step takes the new direction that
// most reduces the residual, made orthogonal in the image to the kept ones)
// preconditioned with one aggregation multigrid K-cycle.
#include <algorithm>
#include <array>
#include <cmath>
#include <type_traits>

#include <omp.h>

#include "overland/stiff/amg.h"

namespace
{

// The threads of one GCR iteration. On a machine of several threads the
// iteration runs in a single parallel region: every thread runs the same
// code, the loops over a level of amg_parallel's size are shared out
// statically among them (each ending at the barrier a parallel loop of its
// own would end at), and the work of smaller levels is done by one thread
// while the others wait. A barrier costs the threads less than a region of
// their own for each of an iteration's dozen loops: on 4 threads the
// floodplain's solves take about a fifth less time.
// With `on` false (one thread, or one thread's share of the work) every
// loop runs on the calling thread.
struct team {
    bool on = false;
    int sums = 0; // block sums taken so far in the region (see block_sums)
};

// A team shares out the loops of the levels that a parallel loop of their
// own would (smaller levels lose more at the barriers than the threads
// gain: sharing those from 4,096 or 8,192 nodes on, the floodplain's solves
// took 16 to 40 % longer on 4 threads).
inline bool team_shares(int m)
{
    return amg_parallel(m);
}

// body(i) for i in [first, last): shared out among the team, or on the
// calling thread. Every thread of the team leaves it once all are done,
// unless `wait` is false.
template <bool wait = true, class F> inline void team_for(const team& t, int first, int last, F&& body)
{
    if (!t.on) {
        for (int i = first; i < last; ++i)
            body(i);
        return;
    }
    if (wait) {
#pragma omp for schedule(static)
        for (int i = first; i < last; ++i)
            body(i);
    } else {
#pragma omp for schedule(static) nowait
        for (int i = first; i < last; ++i)
            body(i);
    }
}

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

// The off-diagonal products of row i, sum of val * v(col) over its
// entries: rows of W entries each (W > 0; four, the faces of level 0, taken
// in pairs, which shortens the chain of dependent additions) or of their
// own lengths (W = 0).
template <int W, class V> inline double products_of(const amg_level& lv, V&& v, int i)
{
    const int* col = lv.col.data();
    const double* val = lv.val.data();
    if constexpr (W == 4) {
        const int* c = col + 4 * i;
        const double* a = val + 4 * i;
        return (a[0] * v(c[0]) + a[1] * v(c[1])) + (a[2] * v(c[2]) + a[3] * v(c[3]));
    } else if constexpr (W > 0) {
        const int* c = col + W * i;
        const double* a = val + W * i;
        double s = 0.0;
        for (int e = 0; e < W; ++e)
            s += a[e] * v(c[e]);
        return s;
    } else {
        const int* ptr = lv.ptr.data();
        double s = 0.0;
        for (int e = ptr[i]; e < ptr[i + 1]; ++e)
            s += val[e] * v(col[e]);
        return s;
    }
}

template <int W> inline double products(const amg_level& lv, const double* v, int i)
{
    return products_of<W>(lv, [v](int j) { return v[j]; }, i);
}

// Calls f with the row width of the level as a constant (0: rows of their
// own lengths), so that each width has loops of its own.
template <class F> inline void with_width(const amg_level& lv, F&& f)
{
    switch (lv.per_row) {
    case 4: return f(std::integral_constant<int, 4>());
    case 5: return f(std::integral_constant<int, 5>());
    case 6: return f(std::integral_constant<int, 6>());
    case 7: return f(std::integral_constant<int, 7>());
    case 8: return f(std::integral_constant<int, 8>());
    case 9: return f(std::integral_constant<int, 9>());
    case 10: return f(std::integral_constant<int, 10>());
    case 11: return f(std::integral_constant<int, 11>());
    case 12: return f(std::integral_constant<int, 12>());
    default: return f(std::integral_constant<int, 0>());
    }
}

// One Gauss-Seidel sweep, colour by colour: forward takes the colours in
// order, backward in reverse. The nodes of a colour depend only on nodes
// of other colours. `from_zero`: x is 0 at the start (the first sweep of a
// cycle). `after_sweep`: the sweep follows one in the other direction with
// nothing between, so its first colour, the last one updated, would come
// out the same and is passed over (on a checkerboard, a quarter of the two
// sweeps). `correction`: a backward sweep of two colours right after the
// coarse correction, whose x is still without it (see cycle); the first
// colour reads its neighbours with it added, and the second, reading only
// the first, needs it nowhere.
void sweep(const team& t, amg_level& lv, bool forward, bool from_zero, bool after_sweep = false,
           const double* correction = nullptr)
{
    const int m = lv.m;
    double* x = lv.x.data();
    const double* inv = lv.inv.data();
    const double* b = lv.b.data();
    const int* nodes = lv.by_colour.data();
    const int colours = static_cast<int>(lv.colour_ptr.size()) - 1;
    // From zero, the first colour reads no node, and with two colours the
    // second reads only the first: x need not be cleared first.
    if (from_zero && colours > 2)
        team_for(t, 0, m, [&](int i) { x[i] = 0.0; });
    with_width(lv, [&](auto w) {
        constexpr int W = decltype(w)::value;
        for (int k = after_sweep ? 1 : 0; k < colours; ++k) {
            const int c = forward ? k : colours - 1 - k;
            const int lo = lv.colour_ptr[static_cast<size_t>(c)];
            const int hi = lv.colour_ptr[static_cast<size_t>(c) + 1];
            if (from_zero && k == 0) {
                // Every neighbour is still 0.
                team_for(t, lo, hi, [&](int q) {
                    const int i = nodes[q];
                    x[i] = b[i] * inv[i];
                });
                continue;
            }
            if (correction && k == 0) {
                const int* agg = lv.agg.data();
                const auto corrected = [&](int j) {
                    return j != m && agg[j] >= 0 ? x[j] + correction[agg[j]] : x[j];
                };
                team_for(t, lo, hi, [&](int q) {
                    const int i = nodes[q];
                    x[i] = (b[i] - products_of<W>(lv, corrected, i)) * inv[i];
                });
                continue;
            }
            team_for(t, lo, hi, [&](int q) {
                const int i = nodes[q];
                x[i] = (b[i] - products<W>(lv, x, i)) * inv[i];
            });
        }
    });
}

// The residual of node i.
template <int W> inline double residual_at(const amg_level& lv, int i)
{
    return lv.b[static_cast<size_t>(i)] - lv.diag[static_cast<size_t>(i)] * lv.x[static_cast<size_t>(i)] -
           products<W>(lv, lv.x.data(), i);
}

void residual(const team& t, amg_level& lv)
{
    double* r = lv.r.data();
    with_width(lv, [&](auto w) {
        constexpr int W = decltype(w)::value;
        team_for(t, 0, lv.m, [&](int i) { r[i] = residual_at<W>(lv, i); });
    });
}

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
    with_width(lv, [&](auto w) {
        constexpr int W = decltype(w)::value;
        worst = parallel_max(0, m, amg_parallel(m), [&](int i) {
            r[i] = residual_at<W>(lv, i);
            return std::fabs(r[i]);
        });
    });
    return worst;
}

// Most sums a block_sums takes.
constexpr int most_sums = 3;

// Runs part(lo, hi) over the fixed blocks of m nodes, each returning S
// sums over its nodes, and adds the blocks' sums in order: the same bits on
// any number of threads. The passes that change vectors also take the sums
// that follow them, so that a vector is read once where it would be read
// twice. In a team every thread adds the blocks' sums up itself, and the
// blocks' sums alternate between the two halves of amg.partial: a thread
// writes into a half only after the barrier of the sums before, which no
// thread reaches before it has read that half the time before.
template <int S, class Part> std::array<double, S> block_sums(team& t, amg_system& amg, int m, Part&& part)
{
    static_assert(S <= most_sums, "amg.partial holds most_sums a block");
    const int blocks = amg_blocks(m);
    std::array<double, S> total{};
    if (!t.on) {
        for (int k = 0; k < blocks; ++k) {
            const std::array<double, S> s = part(k * amg_block, std::min(m, (k + 1) * amg_block));
            for (int q = 0; q < S; ++q)
                total[static_cast<size_t>(q)] += s[static_cast<size_t>(q)];
        }
        return total;
    }
    double* sums = amg.partial.data() + (t.sums++ % 2) * (amg.partial.size() / 2);
    team_for(t, 0, blocks, [&](int k) {
        const std::array<double, S> s = part(k * amg_block, std::min(m, (k + 1) * amg_block));
        std::copy_n(s.data(), S, sums + static_cast<size_t>(S) * k);
    });
    for (int k = 0; k < blocks; ++k)
        for (int q = 0; q < S; ++q)
            total[static_cast<size_t>(q)] += sums[static_cast<size_t>(S) * k + q];
    return total;
}

// out = A v over nodes [lo, hi) (v[m] must be 0), and the sum of out . with
// over them for each of the S vectors `with`.
template <int S> std::array<double, S> apply_dots(const amg_level& lv, const double* v, double* out,
                                                  const std::array<const double*, S>& with, int lo, int hi)
{
    const double* diag = lv.diag.data();
    std::array<double, S> s{};
    with_width(lv, [&](auto w) {
        constexpr int W = decltype(w)::value;
        for (int i = lo; i < hi; ++i) {
            out[i] = diag[i] * v[i] + products<W>(lv, v, i);
            for (int q = 0; q < S; ++q)
                s[static_cast<size_t>(q)] += out[i] * with[static_cast<size_t>(q)][i];
        }
    });
    return s;
}

void solve_coarsest(const team& t, amg_system& amg, amg_level& lv)
{
    const int m = lv.m;
    if (!amg.coarsest_direct) {
        sweep(t, lv, true, true);
        sweep(t, lv, false, false, true);
        for (int s = 1; s < coarsest_sweeps; ++s) {
            sweep(t, lv, true, false, true);
            sweep(t, lv, false, false, true);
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

void cycle(team& t, amg_system& amg, int l);

// The coarse correction of a cycle on level l: level l + 1's x from level
// l's residual.
void coarse_correction(team& t, amg_system& amg, int l)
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
        team_for(t, 0, mc, [&](int k) {
            double s = 0.0;
            for (int q = mptr[k]; q < mptr[k + 1]; ++q)
                s += r[mem[q]];
            rc[k] = s;
        });
    }
    cycle(t, amg, l + 1);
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
        team_for(t, 0, mc + 1, [&](int k) { v1[k] = x[k]; });
        // w1 = A v1 with w1 . w1 and w1 . rc, and rc . rc.
        const std::array<double, 3> first = block_sums<3>(t, amg, mc, [&](int lo, int hi) {
            const std::array<double, 2> d = apply_dots<2>(c, v1, w1, {w1, rc}, lo, hi);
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
                team_for(t, 0, mc, [&](int k) { b[k] = rc[k] - alpha1 * w1[k]; });
                cycle(t, amg, l + 1);
                // The second direction is the cycle's x itself.
                if (!t.on)
                    c.w2.resize(nc);
                double* v2 = x;
                double* w2 = c.w2.data();
                const double beta = block_sums<1>(t, amg, mc, [&](int lo, int hi) {
                                        return apply_dots<1>(c, v2, w2, {w1}, lo, hi);
                                    })[0] /
                                    rho1;
                // v2, w2 made orthogonal to v1, w1, with w2 . w2 and w2 . b.
                const std::array<double, 2> second = block_sums<2>(t, amg, mc, [&](int lo, int hi) {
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
                team_for(t, 0, mc, [&](int k) { x[k] = alpha1 * v1[k] + alpha2 * v2[k]; });
            } else {
                team_for(t, 0, mc, [&](int k) { x[k] = alpha1 * v1[k]; });
            }
        }
    }
}

// One cycle on level l: x of the level from its b. A team's thread runs it
// only on a level it shares out.
void cycle(team& t, amg_system& amg, int l)
{
    amg_level& lv = amg.level[static_cast<size_t>(l)];
    if (l + 1 >= amg.levels) {
        solve_coarsest(t, amg, lv);
        return;
    }
    sweep(t, lv, true, true);
    for (int k = 1; k < (l == 0 ? finest_pre_sweeps : 1); ++k)
        sweep(t, lv, k % 2 == 0, false, true);
    residual(t, lv);
    amg_level& c = amg.level[static_cast<size_t>(l) + 1];
    if (t.on && !team_shares(c.m)) {
        // The coarser levels are all too small to share out: one thread
        // takes the whole correction from them.
#pragma omp single
        {
            team one;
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
        team_for(t, 0, lv.m, [&](int i) {
            if (agg[i] >= 0)
                x[i] += xc[agg[i]];
        });
    }
    sweep(t, lv, false, false, false, two_colours ? c.x.data() : nullptr);
    for (int k = 1; k < (l == 0 ? finest_post_sweeps : 1); ++k)
        sweep(t, lv, k % 2 == 1, false, true);
}

// What a team's region must find sized, as no thread of it can size it:
// the blocks' sums of level 0 (the largest) in two halves, and the
// K-cycle's vectors of the levels large enough for the team.
void size_for_team(amg_system& amg)
{
    amg.partial.resize(2 * static_cast<size_t>(most_sums) * static_cast<size_t>(amg_blocks(amg.level[0].m)));
    for (int l = 1; l + 1 < amg.levels; ++l) {
        amg_level& c = amg.level[static_cast<size_t>(l)];
        if (!team_shares(c.m))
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
        const auto iterate = [&](team& t) {
            cycle(t, amg, 0);
            std::array<double, 2> sums{};
            if (count == 0) {
                sums = block_sums<2>(t, amg, m,
                                     [&](int lo, int hi) { return apply_dots<2>(lv, z, w, {w, res}, lo, hi); });
            } else {
                double beta = block_sums<1>(t, amg, m, [&](int lo, int hi) {
                    return apply_dots<1>(lv, z, w, {image(0)}, lo, hi);
                })[0];
                for (int k = 0; k < count; ++k) {
                    const double* zi = amg.pool[2 * static_cast<size_t>(order[k])].data();
                    const double* wi = image(k);
                    const bool last = k + 1 == count;
                    const double* wn = last ? w : image(k + 1);
                    sums = block_sums<2>(t, amg, m, [&](int lo, int hi) {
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
            team_for<false>(t, 0, m, [&](int j) {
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
                team t;
                t.on = true;
                iterate(t);
            }
        } else {
            team t;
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
