// The small kernels of the multigrid's cycle and its solve: the threads of
// one GCR iteration (amg_team), the products of a row, the residual of a
// node and the blocked sums that give the same bits on any number of
// threads.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <type_traits>

#include "overland/stiff/amg.h"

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
struct amg_team {
    bool on = false;
    int sums = 0; // block sums taken so far in the region (see amg_block_sums)
};

// A team shares out the loops of the levels that a parallel loop of their
// own would (smaller levels lose more at the barriers than the threads
// gain: sharing those from 4,096 or 8,192 nodes on, the floodplain's solves
// took 16 to 40 % longer on 4 threads).
inline bool amg_team_shares(int m)
{
    return amg_parallel(m);
}

// body(i) for i in [first, last): shared out among the team, or on the
// calling thread. Every thread of the team leaves it once all are done,
// unless `wait` is false.
template <bool wait = true, class F>
inline void amg_team_for(const amg_team& t, int first, int last, F&& body)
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

// The off-diagonal products of row i, sum of val * v(col) over its
// entries: rows of W entries each (W > 0; four, the faces of level 0, taken
// in pairs, which shortens the chain of dependent additions) or of their
// own lengths (W = 0).
template <int W, class V> inline double amg_products_of(const amg_level& lv, V&& v, int i)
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

template <int W> inline double amg_products(const amg_level& lv, const double* v, int i)
{
    return amg_products_of<W>(
        lv, [v](int j) { return v[j]; }, i);
}

// Calls f with the row width of the level as a constant (0: rows of their
// own lengths), so that each width has loops of its own.
template <class F> inline void amg_with_width(const amg_level& lv, F&& f)
{
    switch (lv.per_row) {
    case 4:
        return f(std::integral_constant<int, 4>());
    case 5:
        return f(std::integral_constant<int, 5>());
    case 6:
        return f(std::integral_constant<int, 6>());
    case 7:
        return f(std::integral_constant<int, 7>());
    case 8:
        return f(std::integral_constant<int, 8>());
    case 9:
        return f(std::integral_constant<int, 9>());
    case 10:
        return f(std::integral_constant<int, 10>());
    case 11:
        return f(std::integral_constant<int, 11>());
    case 12:
        return f(std::integral_constant<int, 12>());
    default:
        return f(std::integral_constant<int, 0>());
    }
}

// The residual of node i.
template <int W> inline double amg_residual_at(const amg_level& lv, int i)
{
    return lv.b[static_cast<size_t>(i)] - lv.diag[static_cast<size_t>(i)] * lv.x[static_cast<size_t>(i)] -
           amg_products<W>(lv, lv.x.data(), i);
}

// Most sums a block_sums takes.
constexpr int amg_most_sums = 3;

// Runs part(lo, hi) over the fixed blocks of m nodes, each returning S
// sums over its nodes, and adds the blocks' sums in order: the same bits on
// any number of threads. The passes that change vectors also take the sums
// that follow them, so that a vector is read once where it would be read
// twice. In a team every thread adds the blocks' sums up itself, and the
// blocks' sums alternate between the two halves of amg.partial: a thread
// writes into a half only after the barrier of the sums before, which no
// thread reaches before it has read that half the time before.
template <int S, class Part>
std::array<double, S> amg_block_sums(amg_team& t, amg_system& amg, int m, Part&& part)
{
    static_assert(S <= amg_most_sums, "amg.partial holds amg_most_sums a block");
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
    amg_team_for(t, 0, blocks, [&](int k) {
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
template <int S>
std::array<double, S> amg_apply_dots(const amg_level& lv, const double* v, double* out,
                                     const std::array<const double*, S>& with, int lo, int hi)
{
    const double* diag = lv.diag.data();
    std::array<double, S> s{};
    amg_with_width(lv, [&](auto w) {
        constexpr int W = decltype(w)::value;
        for (int i = lo; i < hi; ++i) {
            out[i] = diag[i] * v[i] + amg_products<W>(lv, v, i);
            for (int q = 0; q < S; ++q)
                s[static_cast<size_t>(q)] += out[i] * with[static_cast<size_t>(q)][i];
        }
    });
    return s;
}
