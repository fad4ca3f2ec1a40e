// The aggregation multigrid solver and the banded elimination against a
// dense elimination of the same systems, and the multigrid's iteration
// count on a large nearly level pool.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/platform.h"
#include "overland/stiff/amg.h"
#include "overland/stiff/band_lu_solve.h"

namespace
{

// Small deterministic generator (xorshift), uniform in [0, 1).
struct rng {
    std::uint64_t s;
    double next()
    {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return static_cast<double>(s >> 11) / 9007199254740992.0;
    }
};

// A grid of rows x cols places, some of them nodes, with a face between
// neighbouring nodes that carries a conductance g (symmetric, log-uniform in
// [g_lo, g_hi]) and an upwind term u from the node the flow leaves, as the
// stiff overland faces do; each node has `shift` on its diagonal. Fills
// level 0 of mg and a dense copy.
struct test_system {
    int m = 0;
    std::vector<double> dense; // m x m
    std::vector<double> rhs;
};

// With `mask`, the nodes are the places where it is set (fill unused).
test_system make_system(amg_system& mg, int rows, int cols, double fill, double g_lo, double g_hi, double shift,
                        double upwind, std::uint64_t seed, const std::vector<char>* mask = nullptr)
{
    rng r{seed};
    std::vector<int> node(static_cast<size_t>(rows * cols), -1);
    test_system t;
    for (int p = 0; p < rows * cols; ++p)
        if (mask ? (*mask)[static_cast<size_t>(p)] != 0 : r.next() < fill)
            node[static_cast<size_t>(p)] = t.m++;
    amg_level0(mg, t.m, 4);
    amg_level& lv = mg.level[0];
    const bool dense = t.m <= 1000;
    if (dense)
        t.dense.assign(static_cast<size_t>(t.m) * t.m, 0.0);
    t.rhs.assign(static_cast<size_t>(t.m), 0.0);
    double none = 0.0;
    auto at = [&](int i, int j) -> double& { return dense ? t.dense[static_cast<size_t>(i) * t.m + j] : none; };
    for (int p = 0; p < rows * cols; ++p) {
        const int j = node[static_cast<size_t>(p)];
        if (j < 0)
            continue;
        const int rr = p / cols;
        const int cc = p % cols;
        const int nbp[4] = {cc > 0 ? p - 1 : -1, cc + 1 < cols ? p + 1 : -1, rr > 0 ? p - cols : -1,
                            rr + 1 < rows ? p + cols : -1};
        for (int e = 0; e < 4; ++e) {
            const int t_node = nbp[e] >= 0 ? node[static_cast<size_t>(nbp[e])] : -1;
            lv.col[static_cast<size_t>(4 * j + e)] = t_node >= 0 ? t_node : t.m;
        }
        lv.diag[static_cast<size_t>(j)] = shift;
        at(j, j) = shift;
        lv.b[static_cast<size_t>(j)] = t.rhs[static_cast<size_t>(j)] = 2.0 * r.next() - 1.0;
        lv.x[static_cast<size_t>(j)] = 0.0;
        for (int e = 0; e < 4; ++e)
            lv.val[static_cast<size_t>(4 * j + e)] = 0.0;
    }
    // Faces east and south of each node.
    for (int p = 0; p < rows * cols; ++p) {
        const int j = node[static_cast<size_t>(p)];
        if (j < 0)
            continue;
        for (const int e : {1, 3}) {
            const int k = lv.col[static_cast<size_t>(4 * j + e)];
            if (k == t.m)
                continue;
            const double g = g_lo * std::pow(g_hi / g_lo, r.next());
            // Water flows east and south, as down a plane, its depth term
            // up to `upwind` times the face's conductance. (On a nearly
            // level pool that term is 10/3 drop / depth times the drop's:
            // a small share.)
            const double u = upwind * g * r.next();
            const bool from_j = true;
            // Flow j -> k: q = g (x_j - x_k) + u x_up, from the node it leaves.
            const double dj = g + (from_j ? u : 0.0);
            const double dk = -g + (from_j ? 0.0 : -u);
            // Row j loses q, row k gains it.
            const int back = e == 1 ? 0 : 2; // east -> west, south -> north
            lv.diag[static_cast<size_t>(j)] += dj;
            lv.val[static_cast<size_t>(4 * j + e)] += dk;
            lv.diag[static_cast<size_t>(k)] -= dk;
            lv.val[static_cast<size_t>(4 * k + back)] -= dj;
            at(j, j) += dj;
            at(j, k) += dk;
            at(k, k) -= dk;
            at(k, j) -= dj;
        }
    }
    return t;
}

std::vector<double> dense_solve(test_system t)
{
    const int m = t.m;
    std::vector<double>& a = t.dense;
    std::vector<double> x = t.rhs;
    for (int p = 0; p < m; ++p) {
        int best = p;
        for (int i = p + 1; i < m; ++i)
            if (std::fabs(a[static_cast<size_t>(i) * m + p]) > std::fabs(a[static_cast<size_t>(best) * m + p]))
                best = i;
        for (int j = 0; j < m; ++j)
            std::swap(a[static_cast<size_t>(p) * m + j], a[static_cast<size_t>(best) * m + j]);
        std::swap(x[static_cast<size_t>(p)], x[static_cast<size_t>(best)]);
        for (int i = p + 1; i < m; ++i) {
            const double l = a[static_cast<size_t>(i) * m + p] / a[static_cast<size_t>(p) * m + p];
            for (int j = p; j < m; ++j)
                a[static_cast<size_t>(i) * m + j] -= l * a[static_cast<size_t>(p) * m + j];
            x[static_cast<size_t>(i)] -= l * x[static_cast<size_t>(p)];
        }
    }
    for (int i = m - 1; i >= 0; --i) {
        double s = x[static_cast<size_t>(i)];
        for (int j = i + 1; j < m; ++j)
            s -= a[static_cast<size_t>(i) * m + j] * x[static_cast<size_t>(j)];
        x[static_cast<size_t>(i)] = s / a[static_cast<size_t>(i) * m + i];
    }
    return x;
}

} // namespace

namespace
{

struct shape {
    int rows, cols;
    double fill, g_lo, g_hi, shift, upwind;
};

const shape masked_grids[] = {
    {1, 1, 1.0, 1.0, 1.0, 1.0, 0.0},       // one node
    {1, 40, 1.0, 1e-2, 1e4, 1.0, 0.5},     // a one-wide strip
    {17, 13, 1.0, 1.0, 1.0, 1e-2, 0.0},    // a full block, odd sizes, little shift
    {20, 20, 0.6, 1e-2, 1e5, 1.0, 0.0},    // scattered parts and lone nodes, wild conductances
    {23, 19, 0.85, 1e3, 1e6, 1.0, 0.003},  // a nearly level pool with holes, water passing
    {30, 30, 1.0, 1e-1, 1e1, 1.0, 3.0},    // flow that the depth term rules
};

} // namespace

// Both solvers on the same systems against the dense elimination with
// pivoting: the multigrid, and banded elimination without pivoting (the
// matrices are M-matrices with no column sum below 0), its band as wide as
// the grid's rows.
TEST(Amg, SolvesMaskedGridsAsADenseEliminationDoes)
{
    for (const shape& c : masked_grids) {
        for (std::uint64_t seed : {1u, 2u, 3u}) {
            SCOPED_TRACE(std::to_string(c.rows) + " x " + std::to_string(c.cols) + " seed " +
                         std::to_string(seed));
            amg_system mg;
            const test_system t =
                make_system(mg, c.rows, c.cols, c.fill, c.g_lo, c.g_hi, c.shift, c.upwind, seed);
            const std::vector<double> want = dense_solve(t);
            const int m = t.m;
            double scale = 0.0;
            for (const double v : want)
                scale = std::max(scale, std::fabs(v));

            amg_setup(mg);
            ASSERT_TRUE(amg_solve(mg, 1e-9, 200)) << mg.residual;
            for (int j = 0; j < m; ++j)
                ASSERT_NEAR(mg.level[0].x[static_cast<size_t>(j)], want[static_cast<size_t>(j)], 1e-8 * scale)
                    << j;

            int w = 0;
            for (int i = 0; i < m; ++i)
                for (int j = 0; j < m; ++j)
                    if (t.dense[static_cast<size_t>(i) * m + j] != 0.0)
                        w = std::max(w, std::abs(i - j));
            EXPECT_LE(w, c.cols);
            const int width = 2 * w + 1;
            std::vector<double> band(static_cast<size_t>(m) * width, 0.0);
            for (int i = 0; i < m; ++i)
                for (int j = std::max(0, i - w); j <= std::min(m - 1, i + w); ++j)
                    band[static_cast<size_t>(i) * width + w + j - i] = t.dense[static_cast<size_t>(i) * m + j];
            std::vector<double> x = t.rhs;
            std::vector<double> factors = band;
            ASSERT_TRUE(band_lu_solve(factors.data(), x.data(), m, w));
            for (int j = 0; j < m; ++j)
                ASSERT_NEAR(x[static_cast<size_t>(j)], want[static_cast<size_t>(j)], 1e-10 * scale) << j;

            // Kept inside the envelope (the last row each column reaches,
            // from each row's first entry in it or in its column), the
            // elimination gives the same bits.
            const auto entry = [&](int i, int j) { return t.dense[static_cast<size_t>(i) * m + j] != 0.0; };
            std::vector<int> reach(static_cast<size_t>(m));
            for (int k = 0; k < m; ++k)
                reach[static_cast<size_t>(k)] = k;
            for (int i = 0; i < m; ++i) {
                int first = i;
                for (int j = i - 1; j >= 0; --j)
                    if (entry(i, j) || entry(j, i))
                        first = j;
                reach[static_cast<size_t>(first)] = std::max(reach[static_cast<size_t>(first)], i);
            }
            for (int k = 1; k < m; ++k)
                reach[static_cast<size_t>(k)] = std::max(reach[static_cast<size_t>(k)], reach[static_cast<size_t>(k - 1)]);
            std::vector<double> xr = t.rhs;
            factors = band;
            ASSERT_TRUE(band_lu_solve(factors.data(), xr.data(), m, w, reach.data()));
            for (int j = 0; j < m; ++j)
                ASSERT_EQ(xr[static_cast<size_t>(j)], x[static_cast<size_t>(j)]) << j;

            // Given by its rows (numbered from 7 here, as a part of a larger
            // set is) and held only where the elimination works, the same
            // bits again in about half the band's storage.
            const amg_level& lv = mg.level[0];
            constexpr int first = 7;
            std::vector<int> cols(lv.col.begin(), lv.col.begin() + 4 * static_cast<long>(m));
            for (int& c : cols)
                c = c == m ? -1 : c + first;
            std::vector<double> xs = t.rhs;
            std::vector<double> work(band_rows_work(m, w));
            if (m > 2 * w + 4) {
                EXPECT_LT(work.size(), band.size() * 3 / 4);
            }
            ASSERT_TRUE(band_rows_solve(cols.data(), lv.val.data(), lv.diag.data(), xs.data(), first, m, w,
                                        reach.data(), work.data()));
            for (int j = 0; j < m; ++j)
                ASSERT_EQ(xs[static_cast<size_t>(j)], x[static_cast<size_t>(j)]) << j;
        }
    }
    // A pivot that is not positive (not an M-matrix) is refused.
    double singular[3] = {0.0, 0.0, 0.0}; // one row, w = 1: no coefficient on the diagonal
    double y[1] = {1.0};
    EXPECT_FALSE(band_lu_solve(singular, y, 1, 1));
    const int none[4] = {-1, -1, -1, -1};
    const int reach_one[1] = {0};
    std::vector<double> work(band_rows_work(1, 1));
    EXPECT_FALSE(band_rows_solve(none, singular, singular, y, 0, 1, 1, reach_one, work.data()));
}

// A pivot of the banded elimination (of a band in place or of a system
// given by rows) that is zero or not a number is refused where it is met,
// before any row below it is touched: the rows of a five-row tridiagonal
// system (diagonal 2, neighbours -0.5) after the bad pivot keep their
// right-hand side. Given zero or not a number on the
// diagonal, or made so by the elimination (rows 0 and 1 the same, or a
// neighbour that is not a number).
TEST(Amg, ABandedEliminationRefusesAZeroOrNotANumberPivotAtOnce)
{
    const double nan = std::nan("");
    struct pivot_case {
        const char* name;
        int row; // the band entry set: row and column
        int col;
        double value;
        int bad; // the row whose pivot is refused
    };
    const pivot_case cases[] = {
        {"zero on the first diagonal", 0, 0, 0.0, 0},
        {"not a number on the first diagonal", 0, 0, nan, 0},
        {"zero on the second diagonal", 1, 1, 0.0, 1},
        {"zero made by the elimination", 0, 0, 0.125, 1},
        {"not a number made by the elimination", 1, 0, nan, 1},
        {"not a number on the third diagonal", 2, 2, nan, 2},
    };
    const int m = 5;
    const int w = 1;
    const int width = 2 * w + 1;
    for (const pivot_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> band(static_cast<size_t>(m) * width, 0.0);
        const auto at = [&](int i, int j) -> double& { return band[static_cast<size_t>(i) * width + w + j - i]; };
        for (int i = 0; i < m; ++i) {
            at(i, i) = 2.0;
            if (i > 0)
                at(i, i - 1) = -0.5;
            if (i + 1 < m)
                at(i, i + 1) = -0.5;
        }
        // 0.125 on the first diagonal: the second pivot is 2 - 0.25 / 0.125 = 0.
        at(c.row, c.col) = c.value;
        const std::vector<double> rhs = {1.0, 2.0, 3.0, 4.0, 5.0};
        std::vector<double> y = rhs;
        EXPECT_FALSE(band_lu_solve(band.data(), y.data(), m, w));
        for (int i = c.bad + 1; i < m; ++i)
            EXPECT_EQ(y[static_cast<size_t>(i)], rhs[static_cast<size_t>(i)]) << "row " << i;

        // The same system given by its rows (west and east neighbours).
        std::vector<int> cols(4 * static_cast<size_t>(m), -1);
        std::vector<double> vals(4 * static_cast<size_t>(m), 0.0);
        std::vector<double> diag(static_cast<size_t>(m));
        std::vector<int> reach(static_cast<size_t>(m));
        for (int i = 0; i < m; ++i) {
            diag[static_cast<size_t>(i)] = at(i, i);
            reach[static_cast<size_t>(i)] = std::min(i + 1, m - 1);
            for (const int e : {0, 1}) {
                const int j = e == 0 ? i - 1 : i + 1;
                if (j >= 0 && j < m) {
                    cols[4 * static_cast<size_t>(i) + e] = j;
                    vals[4 * static_cast<size_t>(i) + e] = at(i, j);
                }
            }
        }
        // Bands of 1 and of 4 (wider than the system needs), eliminated by
        // rows and by columns.
        for (const int rows_w : {1, 4}) {
            std::vector<double> work(band_rows_work(m, rows_w));
            y = rhs;
            EXPECT_FALSE(band_rows_solve(cols.data(), vals.data(), diag.data(), y.data(), 0, m, rows_w,
                                         reach.data(), work.data()));
            for (int i = c.bad + 1; i < m; ++i)
                EXPECT_EQ(y[static_cast<size_t>(i)], rhs[static_cast<size_t>(i)])
                    << "rows form, band " << rows_w << ", row " << i;
        }
    }
}

// Every level's colours split its nodes so that no entry couples two nodes
// of one colour (the smoother updates a colour's nodes independently); the
// rows padded to a common length pad with entries that name no node.
TEST(Amg, EveryLevelIsColouredSoThatNoEntryJoinsOneColour)
{
    std::vector<shape> cases(std::begin(masked_grids), std::end(masked_grids));
    cases.push_back({120, 90, 0.9, 1e3, 1e6, 1.0, 0.003});
    for (const shape& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + " x " + std::to_string(c.cols));
        amg_system mg;
        make_system(mg, c.rows, c.cols, c.fill, c.g_lo, c.g_hi, c.shift, c.upwind, 5);
        amg_setup(mg);
        for (int l = 0; l < mg.levels; ++l) {
            SCOPED_TRACE("level " + std::to_string(l));
            const amg_level& lv = mg.level[static_cast<size_t>(l)];
            const int m = lv.m;
            std::vector<int> colour(static_cast<size_t>(m), -1);
            const int colours = static_cast<int>(lv.colour_ptr.size()) - 1;
            ASSERT_EQ(lv.colour_ptr.back(), m);
            for (int k = 0; k < colours; ++k) {
                for (int q = lv.colour_ptr[static_cast<size_t>(k)]; q < lv.colour_ptr[static_cast<size_t>(k) + 1]; ++q) {
                    const int i = lv.by_colour[static_cast<size_t>(q)];
                    ASSERT_EQ(colour[static_cast<size_t>(i)], -1) << "node " << i << " listed twice";
                    colour[static_cast<size_t>(i)] = k;
                    if (q > lv.colour_ptr[static_cast<size_t>(k)]) {
                        EXPECT_LT(lv.by_colour[static_cast<size_t>(q) - 1], i);
                    }
                }
            }
            for (int i = 0; i < m; ++i) {
                ASSERT_GE(colour[static_cast<size_t>(i)], 0) << "node " << i << " has no colour";
                for (int e = lv.ptr[static_cast<size_t>(i)]; e < lv.ptr[static_cast<size_t>(i) + 1]; ++e) {
                    const int j = lv.col[static_cast<size_t>(e)];
                    if (j == m) {
                        EXPECT_EQ(lv.val[static_cast<size_t>(e)], 0.0);
                        continue;
                    }
                    EXPECT_NE(colour[static_cast<size_t>(j)], colour[static_cast<size_t>(i)]) << i << " - " << j;
                }
            }
        }
    }
}

// The smoother's colours and the blocked sums make a solve the same bits
// on one thread and on four.
TEST(Amg, ASolveGivesTheSameBitsOnAnyThreadCount)
{
    std::vector<double> first;
    for (const int threads : {1, 4}) {
        set_thread_count(threads);
        amg_system mg;
        make_system(mg, 200, 150, 0.95, 1e3, 1e6, 1.0, 0.003, 11);
        ASSERT_TRUE(amg_parallel(mg.level[0].m));
        amg_setup(mg);
        const bool converged = amg_solve(mg, 1e-10, 100);
        set_thread_count(1);
        ASSERT_TRUE(converged);
        const std::vector<double> x(mg.level[0].x.begin(), mg.level[0].x.begin() + mg.level[0].m);
        if (first.empty())
            first = x;
        else
            EXPECT_TRUE(x == first);
    }
}

// A system solved after a larger one gives the bits of the same system
// solved on its own, and its x for "no node" stays 0 (the stiff solve reads
// it as the change of a cell outside the set): nothing of the larger one's
// vectors (their entries past the smaller one's nodes) enters the solve.
TEST(Amg, ASystemAfterALargerOneGivesTheBitsOfItsOwnSolve)
{
    const auto solve_small = [](amg_system& mg) {
        make_system(mg, 20, 20, 0.95, 1e3, 1e6, 1.0, 0.003, 6);
        amg_setup(mg);
        EXPECT_TRUE(amg_solve(mg, 1e-12, 100)) << mg.residual;
        EXPECT_GE(mg.iterations, 3);
        const amg_level& lv = mg.level[0];
        EXPECT_EQ(lv.x[static_cast<size_t>(lv.m)], 0.0);
        return std::vector<double>(lv.x.begin(), lv.x.begin() + lv.m);
    };
    amg_system reused;
    make_system(reused, 60, 60, 0.95, 1e3, 1e6, 1.0, 0.003, 5);
    amg_setup(reused);
    ASSERT_TRUE(amg_solve(reused, 1e-12, 100)) << reused.residual;
    const std::vector<double> after = solve_small(reused);
    amg_system own;
    EXPECT_TRUE(after == solve_small(own));
}

// A solve that stops short of its tolerance and is continued from where it
// stopped, after its coarse levels are built anew (as the stiff solve does
// when kept levels no longer serve), solves the same system: the cycles
// leave the right-hand side as it was given. Each first solve here is cut
// at two iterations.
TEST(Amg, ASolveContinuedAfterNewLevelsSolvesTheSameSystem)
{
    for (const shape& c : {masked_grids[3], masked_grids[4], masked_grids[5]}) {
        amg_system mg;
        const test_system t = make_system(mg, c.rows, c.cols, c.fill, c.g_lo, c.g_hi, c.shift, c.upwind, 8);
        const std::vector<double> b(mg.level[0].b.begin(), mg.level[0].b.begin() + t.m);
        amg_setup(mg);
        ASSERT_FALSE(amg_solve(mg, 1e-10, 2)) << "the first solve stops short";
        EXPECT_TRUE(std::equal(b.begin(), b.end(), mg.level[0].b.begin()));
        amg_setup(mg);
        ASSERT_TRUE(amg_solve(mg, 1e-10, 100)) << mg.residual;
        const std::vector<double> want = dense_solve(t);
        double scale = 0.0;
        for (const double v : want)
            scale = std::max(scale, std::fabs(v));
        for (int j = 0; j < t.m; ++j)
            ASSERT_NEAR(mg.level[0].x[static_cast<size_t>(j)], want[static_cast<size_t>(j)], 1e-9 * scale) << j;
    }
}

// The misfit of a start is the largest |b - A x| (here against the dense
// matrix), and a solve told that the residual of that start is already at
// hand (as the stiff solve does after choosing its start) gives the bits
// of one that finds it itself.
TEST(Amg, AStartsMisfitServesTheSolveThatFollows)
{
    const auto start = [](amg_system& mg) {
        const test_system t = make_system(mg, 23, 19, 0.85, 1e3, 1e6, 1.0, 0.003, 9);
        amg_level& lv = mg.level[0];
        for (int j = 0; j < t.m; ++j)
            lv.x[static_cast<size_t>(j)] = 0.01 * std::sin(j);
        amg_setup(mg);
        return t;
    };
    amg_system mg;
    const test_system t = start(mg);
    double want = 0.0;
    for (int i = 0; i < t.m; ++i) {
        double r = t.rhs[static_cast<size_t>(i)];
        for (int j = 0; j < t.m; ++j)
            r -= t.dense[static_cast<size_t>(i) * t.m + j] * 0.01 * std::sin(j);
        want = std::max(want, std::fabs(r));
    }
    EXPECT_NEAR(amg_misfit(mg), want, 1e-9 * want);
    ASSERT_TRUE(amg_solve(mg, 1e-12, 100, true)) << mg.residual;
    amg_system own;
    start(own);
    ASSERT_TRUE(amg_solve(own, 1e-12, 100)) << own.residual;
    const amg_level& a = mg.level[0];
    const amg_level& b = own.level[0];
    EXPECT_EQ(mg.iterations, own.iterations);
    EXPECT_TRUE(std::equal(a.x.begin(), a.x.begin() + a.m, b.x.begin()));
    EXPECT_TRUE(std::equal(a.b.begin(), a.b.begin() + a.m, t.rhs.begin())) << "the right-hand side is given back";
}

// Work that the caller keeps in the pool between solves (the stiff set's
// split) enters no solve: filled with not-a-number, it leaves the bits of
// the same system solved on its own. A solve and a setup leave each of the
// pool's vectors, and level 0's x, in its own storage: the vectors that
// trade places during a solve go back, so that work sized between solves
// is not moved into the directions (where the next work would find a
// smaller vector and allocate again).
TEST(Amg, WorkKeptInThePoolBetweenSolvesLeavesTheBitsAndTheStorage)
{
    const auto solve = [](amg_system& mg) {
        amg_setup(mg);
        EXPECT_TRUE(amg_solve(mg, 1e-12, 100)) << mg.residual;
        EXPECT_GE(mg.iterations, 3);
        const amg_level& lv = mg.level[0];
        return std::vector<double>(lv.x.begin(), lv.x.begin() + lv.m);
    };
    amg_system own;
    make_system(own, 20, 20, 0.95, 1e3, 1e6, 1.0, 0.003, 6);
    const std::vector<double> want = solve(own);

    amg_system mg;
    make_system(mg, 20, 20, 0.95, 1e3, 1e6, 1.0, 0.003, 6);
    const size_t n = want.size() + 1;
    std::vector<const double*> storage;
    for (int slot = 0; slot < amg_pool_slots; ++slot) {
        // More than a direction (and than the setup's work) takes.
        const size_t entries = 4 * n;
        double* w = amg_work<double>(mg, slot, entries);
        std::fill_n(w, entries, std::nan(""));
        storage.push_back(w);
    }
    const double* x_storage = mg.level[0].x.data();
    EXPECT_TRUE(solve(mg) == want);
    EXPECT_EQ(mg.level[0].x.data(), x_storage);
    for (int slot = 0; slot < amg_pool_slots; ++slot)
        EXPECT_EQ(mg.pool[static_cast<size_t>(slot)].data(), storage[static_cast<size_t>(slot)]) << slot;
}

TEST(Amg, ALargeNearlyLevelPoolTakesAFewIterations)
{
    // Faces a million times stronger than the cells' own term: without the
    // coarse levels this takes thousands of iterations. The levels quarter
    // the 90,000 nodes down to a few that are solved directly.
    amg_system mg;
    const test_system t = make_system(mg, 300, 300, 1.0, 1e5, 1e6, 1.0, 0.0, 7);
    amg_setup(mg);
    EXPECT_GE(mg.levels, 7);
    EXPECT_TRUE(mg.coarsest_direct);
    EXPECT_LE(mg.level[1].m, 0.3 * mg.level[0].m);
    ASSERT_TRUE(amg_solve(mg, 1e-9, 100)) << mg.residual;
    EXPECT_LE(mg.iterations, 25);
}

// A system of nodes that a little differ from those of the last one keeps
// its coarse levels: each node that was there takes its old aggregate (one
// aggregate losing all its members), the new nodes those of neighbours,
// and the solve still agrees with the dense elimination. Two coupled nodes whose
// aggregates the coarse level does not join leave the levels unfit.
TEST(Amg, ANewSystemKeepsTheCoarseLevelsOfTheLast)
{
    const int rows = 24;
    const int cols = 30;
    std::vector<char> before(static_cast<size_t>(rows * cols), 1);
    for (int r = 10; r < 14; ++r)
        for (int c = 12; c < 16; ++c)
            before[static_cast<size_t>(r * cols + c)] = 0; // a hole the new system fills
    amg_system mg;
    const test_system first = make_system(mg, rows, cols, 1.0, 1e3, 1e5, 1.0, 0.003, 4, &before);
    amg_setup(mg);
    ASSERT_GE(mg.levels, 3);
    std::vector<int> node_of(static_cast<size_t>(rows * cols), -1); // the first system's nodes
    for (int p = 0, j = 0; p < rows * cols; ++p)
        if (before[static_cast<size_t>(p)])
            node_of[static_cast<size_t>(p)] = j++;
    const std::vector<int> old_agg(mg.level[0].agg.begin(), mg.level[0].agg.begin() + first.m);
    // All the members of the aggregate of the node at row 2, column 5 leave.
    std::vector<char> after = before;
    const int gone = old_agg[static_cast<size_t>(node_of[static_cast<size_t>(2 * cols + 5)])];
    ASSERT_GE(gone, 0);
    for (int p = 0; p < rows * cols; ++p)
        if (node_of[static_cast<size_t>(p)] >= 0 && old_agg[static_cast<size_t>(node_of[static_cast<size_t>(p)])] == gone)
            after[static_cast<size_t>(p)] = 0;
    for (int r = 11; r < 13; ++r)
        for (int c = 12; c < 16; ++c)
            after[static_cast<size_t>(r * cols + c)] = 1;
    const int levels = mg.levels;
    const test_system t = make_system(mg, rows, cols, 1.0, 1e3, 1e5, 1.0, 0.003, 9, &after);
    for (int p = 0, j = 0; p < rows * cols; ++p)
        if (after[static_cast<size_t>(p)]) {
            const int old = node_of[static_cast<size_t>(p)];
            mg.level[0].agg[static_cast<size_t>(j++)] = old >= 0 ? old_agg[static_cast<size_t>(old)] : -2;
        }
    ASSERT_TRUE(amg_reaggregate(mg));
    for (int j = 0; j < t.m; ++j)
        EXPECT_GE(mg.level[0].agg[static_cast<size_t>(j)], -1);
    int filled = 0; // the new system's node at row 11, column 12, in the hole
    for (int p = 0; p < 11 * cols + 12; ++p)
        filled += after[static_cast<size_t>(p)];
    EXPECT_GE(mg.level[0].agg[static_cast<size_t>(filled)], 0) << "a node of the filled hole";
    amg_refresh(mg);
    EXPECT_EQ(mg.levels, levels);
    const std::vector<double> want = dense_solve(t);
    ASSERT_TRUE(amg_solve(mg, 1e-9, 100)) << mg.residual;
    for (int j = 0; j < t.m; ++j)
        ASSERT_NEAR(mg.level[0].x[static_cast<size_t>(j)], want[static_cast<size_t>(j)], 1e-7) << j;

    // Node 0 and its east neighbour (node 1) in aggregates the coarse
    // level does not join.
    amg_level& c = mg.level[1];
    const int k0 = mg.level[0].agg[0];
    ASSERT_GE(k0, 0);
    int far = -1;
    for (int k = 0; k < c.m && far < 0; ++k) {
        bool joined = k == k0;
        for (int e = c.ptr[static_cast<size_t>(k0)]; e < c.ptr[static_cast<size_t>(k0) + 1]; ++e)
            joined = joined || c.col[static_cast<size_t>(e)] == k;
        if (!joined)
            far = k;
    }
    ASSERT_GE(far, 0);
    mg.level[0].agg[1] = far;
    EXPECT_FALSE(amg_reaggregate(mg));
}

