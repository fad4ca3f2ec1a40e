// One sub-step of the implicit update of the stiff cells, worked by hand on
// grids of two to four cells: the face discharges from Manning's law, each
// linearised about the start (the drop through its chord, the upstream
// depth through the tangent of d^(5/3)), the cells' backward-Euler balances
// solved by elimination, and the faces and depths that follow. Flow toward
// higher and toward lower cell numbers in x and in y, faces from cells left
// explicit, a blocked fraction of a cell and the draining outlet.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cstdio>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/platform.h"
#include "overland/ade/ade_kernels.h"
#include "overland/overland_fixture.h"
#include "overland/stiff/ade_stiff_set.h"

using overland_test::make_plane;
using overland_test::plane_desc;

namespace
{

constexpr double cell_size = 10.0;
constexpr double manning_n = 0.03;
constexpr double outlet_slope = 0.001;

struct stiff_case {
    const char* name;
    int rows;
    int cols;
    std::vector<double> z;     // ground per cell 1..n (index 0 unused)
    std::vector<double> h;     // depth at the start of the sub-step
    std::vector<int> stiff;    // the cells the solve updates, in cell order
    std::vector<double> block; // blocked fraction per cell (empty: none)
    int drain;                 // the draining outlet among the stiff cells, or 0
    double dt;
};

// A face between neighbours p (left or above) and t, its discharge q0 from
// p to t (negative toward p) and the response of the discharge to the two
// depths, dq = a dh_p + b dh_t.
struct hand_face {
    int p;
    int t;
    bool x;
    double q0;
    double a;
    double b;
};

// Manning's face: the upstream water's depth d, the surface slope between
// the two cells, discharge d^(5/3) root(slope) / n times the cell width.
hand_face face_by_hand(const stiff_case& c, int p, int t, bool x)
{
    const double wp = c.z[p] + c.h[p];
    const double wt = c.z[t] + c.h[t];
    const double drop = wp - wt;
    const int up = drop > 0.0 ? p : t;
    const double d = c.h[up];
    const double q = std::pow(d, 5.0 / 3.0) * std::sqrt(std::fabs(drop) / cell_size) / manning_n * cell_size;
    hand_face f{p, t, x, drop > 0.0 ? q : -q, 0.0, 0.0};
    // The discharge goes as the root of the drop: taken through the chord
    // from no drop, q0 / drop per metre that the drop changes; and as
    // d^(5/3) of the upstream depth: 5/3 q0 / d per metre of that depth.
    const double chord = f.q0 / drop;
    const double depth_term = 5.0 / 3.0 * f.q0 / d;
    f.a = chord + (up == p ? depth_term : 0.0);
    f.b = -chord + (up == t ? depth_term : 0.0);
    return f;
}

// The outlet's Manning discharge with the outlet slope, and its tangent.
double drain_q(double h)
{
    return std::pow(h, 5.0 / 3.0) / manning_n * std::sqrt(outlet_slope) * cell_size;
}

// Solves the dense system m x = r in place by Gaussian elimination with
// partial pivoting.
std::vector<double> eliminate(std::vector<std::vector<double>> m, std::vector<double> r)
{
    const size_t k = r.size();
    for (size_t col = 0; col < k; ++col) {
        size_t piv = col;
        for (size_t i = col + 1; i < k; ++i)
            if (std::fabs(m[i][col]) > std::fabs(m[piv][col]))
                piv = i;
        std::swap(m[col], m[piv]);
        std::swap(r[col], r[piv]);
        for (size_t i = col + 1; i < k; ++i) {
            const double f = m[i][col] / m[col][col];
            for (size_t j = col; j < k; ++j)
                m[i][j] -= f * m[col][j];
            r[i] -= f * r[col];
        }
    }
    std::vector<double> x(k);
    for (size_t i = k; i-- > 0;) {
        double s = r[i];
        for (size_t j = i + 1; j < k; ++j)
            s -= m[i][j] * x[j];
        x[i] = s / m[i][i];
    }
    return x;
}

// A grid of rows x cols cells of 10 m with the given ground and depths
// (per cell 1..n, index 0 unused).
std::unique_ptr<model_state> small_grid(int rows, int cols, const std::vector<double>& z,
                                        const std::vector<double>& h)
{
    plane_desc desc;
    desc.rows = rows;
    desc.cols = cols;
    desc.dx = cell_size;
    desc.n = manning_n;
    auto s = make_plane(desc);
    for (int i = 1; i <= rows * cols; ++i) {
        s->ground_elev[i] = z[static_cast<size_t>(i)];
        s->ov_depth[i] = h[static_cast<size_t>(i)];
    }
    return s;
}

// The same grid with the ground and depth of each cell given by its row r
// and column c (both from 0).
template <class Ground, class Depth>
std::unique_ptr<model_state> grid_of(int rows, int cols, Ground ground, Depth depth)
{
    const size_t n = static_cast<size_t>(rows) * static_cast<size_t>(cols);
    std::vector<double> z(n + 1, 0.0);
    std::vector<double> h(n + 1, 0.0);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const size_t i = static_cast<size_t>(r) * static_cast<size_t>(cols) + static_cast<size_t>(c) + 1;
            z[i] = ground(r, c);
            h[i] = depth(r, c);
        }
    return small_grid(rows, cols, z, h);
}

// A square of side cells falling gently to the east and south, its depths
// 5 to 6 cm, uneven from cell to cell.
std::unique_ptr<model_state> uneven_sheet(int side)
{
    return grid_of(
        side, side, [](int r, int c) { return 100.0 - 0.002 * c - 0.001 * r; },
        [](int r, int c) { return 0.05 + 0.001 * ((r * 7 + c * 3) % 11); });
}

// Runs run(k) on one thread (k 0), then on four (k 1), and gives the
// thread count back.
void on_one_then_four_threads(const std::function<void(int)>& run)
{
    const int saved = thread_count();
    for (int k = 0; k < 2; ++k) {
        set_thread_count(k == 0 ? 1 : 4);
        run(k);
    }
    set_thread_count(saved);
}

// Three cells of 10 m in a row, 0.1 m deep, their ground at 100, 99.9 and
// 99.8 m.
std::unique_ptr<model_state> three_cell_plane()
{
    plane_desc desc;
    desc.cols = 3;
    desc.dx = cell_size;
    desc.n = manning_n;
    desc.depth = 0.1;
    return make_plane(desc);
}

// Takes the given cells (in cell order) as the stiff set, marked as the
// pre-check marks them, in place of the set's last cells. Without depths a
// set that only loses cells is taken as it is given, not kept whole.
void take_stiff(const ade_grid& g, const std::vector<int>& cells, std::vector<unsigned char>& flags,
                ade_stiff_set& set, const double* depth = nullptr)
{
    if (!depth)
        set.keep_leavers = 0;
    ade_stiff_reserve(set, g.n, 1);
    ade_clear_stiff_set(g, flags.data(), set);
    set.marked = cells;
    for (const int i : cells)
        flags[static_cast<size_t>(i)] |= ade_implicit_bit[ade_x] | ade_implicit_bit[ade_y];
    ade_build_stiff_set(g, depth, flags.data(), set);
}

// A row of eight cells 0.1 m deep on ground falling 1 cm a cell.
std::unique_ptr<model_state> a_row_of_eight()
{
    std::vector<double> z(9, 0.0), h(9, 0.1);
    for (int i = 1; i <= 8; ++i)
        z[static_cast<size_t>(i)] = 100.0 - 0.01 * i;
    return small_grid(1, 8, z, h);
}

// Solves the given cells as a new stiff set over 10 s, parts within `band`
// places solved directly, and gives their depth changes in that order.
ade_stiff_set solve_stiff_cells(const ade_grid& g, const double* depth, const std::vector<int>& stiff, int band,
                                std::vector<float>& changes)
{
    ade_stiff_set set;
    set.direct_band = band;
    std::vector<unsigned char> flags(static_cast<size_t>(g.n) + 1, 0);
    take_stiff(g, stiff, flags, set);
    std::vector<double> qx(static_cast<size_t>(g.n) + 1, 0.0), qy(qx);
    EXPECT_TRUE(ade_solve_stiff(g, 10.0, depth, qx.data(), qy.data(), set));
    changes.clear();
    for (const int i : stiff)
        changes.push_back(ade_stiff_change(set, i));
    return set;
}

// A pool of 16 x 40 cells, not quite level, on ground falling 1 mm a
// column, and the cells of its first last_col columns in cell order: a
// stiff set that grows by its rim.
constexpr int rim_pool_rows = 16;
constexpr int rim_pool_cols = 40;

std::unique_ptr<model_state> rim_pool()
{
    return grid_of(
        rim_pool_rows, rim_pool_cols, [](int, int c) { return 100.0 - 0.001 * c; },
        [](int r, int c) { return 0.3 + 0.002 * c + 0.001 * ((r * 7 + c * 3) % 5); });
}

std::vector<int> rim_pool_columns(int last_col)
{
    std::vector<int> cells;
    for (int r = 0; r < rim_pool_rows; ++r)
        for (int c = 0; c < last_col; ++c)
            cells.push_back(r * rim_pool_cols + c + 1);
    return cells;
}

} // namespace

// Each case: the solve's face discharges, its depth changes and drained
// volume, and the depths after the two sweeps that carry those discharges
// (and the drain the routing then takes), against the hand values.
//
// The solve stops once no cell's balance is off by more than
// ade_stiff_tolerance. Every
// face takes from one cell what it gives the other, so each column of the
// balances (each times its cell's open area over dt) sums to at least that
// cell's open area over dt: a residual r_j in cell j then moves the depths
// by at most sum_j |r_j| times the largest over the smallest open area,
// which is the tolerance of the depths here; a face's discharge follows
// through a + |b|.
TEST(StiffSolve, OneSubStepWorkedByHand)
{
    const std::vector<stiff_case> cases = {
        {"x, toward higher numbers", 1, 2, {0, 100.0, 99.995}, {0, 0.1, 0.1}, {1, 2}, {}, 0, 10.0},
        {"x, toward lower numbers", 1, 2, {0, 99.995, 100.0}, {0, 0.1, 0.1}, {1, 2}, {}, 0, 10.0},
        {"y, toward higher numbers", 2, 1, {0, 100.0, 99.995}, {0, 0.1, 0.1}, {1, 2}, {}, 0, 10.0},
        {"y, toward lower numbers", 2, 1, {0, 99.995, 100.0}, {0, 0.1, 0.1}, {1, 2}, {}, 0, 10.0},
        {"x, from an explicit cell through a half-blocked cell to the draining outlet", 1, 3,
         {0, 100.02, 100.01, 100.0}, {0, 0.1, 0.1, 0.1}, {2, 3}, {0, 0.0, 0.5, 0.0}, 3, 10.0},
        {"x, toward lower numbers into an explicit cell, out of a blocked draining outlet", 1, 3,
         {0, 100.0, 100.01, 100.02}, {0, 0.05, 0.1, 0.12}, {2, 3}, {0, 0.0, 0.0, 0.4}, 3, 10.0},
        {"y, from an explicit cell above through a blocked cell", 3, 1, {0, 100.02, 100.01, 100.0},
         {0, 0.1, 0.1, 0.1}, {2, 3}, {0, 0.0, 0.3, 0.0}, 0, 10.0},
        {"y, toward lower numbers into an explicit cell above", 3, 1, {0, 100.0, 100.01, 100.02},
         {0, 0.05, 0.1, 0.1}, {2, 3}, {}, 0, 10.0},
        {"both directions to the draining bottom-right corner", 2, 2, {0, 100.02, 100.01, 100.01, 100.0},
         {0, 0.1, 0.1, 0.1, 0.1}, {1, 2, 3, 4}, {}, 4, 10.0},
        {"both directions to the draining top-left corner, one cell blocked", 2, 2,
         {0, 100.0, 100.01, 100.01, 100.02}, {0, 0.1, 0.1, 0.1, 0.1}, {1, 2, 3, 4}, {0, 0.0, 0.0, 0.25, 0.0},
         1, 10.0},
    };
    for (const stiff_case& c : cases) {
        SCOPED_TRACE(c.name);
        const int n = c.rows * c.cols;
        const int m = static_cast<int>(c.stiff.size());
        auto s = small_grid(c.rows, c.cols, c.z, c.h);
        s->outlet_cell = c.drain > 0 ? c.drain : n;
        s->outslope = outlet_slope;
        if (!c.block.empty()) {
            s->ovr_flow_block = 1;
            s->ov_block_frac.assign(n, 0.0);
            for (int i = 1; i <= n; ++i)
                s->ov_block_frac[i] = c.block[static_cast<size_t>(i)];
        }
        const auto open = [&](int i) {
            return cell_size * cell_size * (1.0 - (c.block.empty() ? 0.0 : c.block[static_cast<size_t>(i)]));
        };

        // By hand: every face of the grid (each touches a stiff cell here),
        // and the balances of the stiff cells at the end of the sub-step,
        // open_c dh_c = dt (faces in - faces out - drain), each linearised.
        std::vector<int> unknown(static_cast<size_t>(n) + 1, -1);
        for (int j = 0; j < m; ++j)
            unknown[static_cast<size_t>(c.stiff[static_cast<size_t>(j)])] = j;
        std::vector<hand_face> faces;
        for (int r = 1; r <= c.rows; ++r)
            for (int col = 1; col <= c.cols; ++col) {
                const int p = (r - 1) * c.cols + col;
                if (col < c.cols)
                    faces.push_back(face_by_hand(c, p, p + 1, true));
                if (r < c.rows)
                    faces.push_back(face_by_hand(c, p, p + c.cols, false));
            }
        std::vector<std::vector<double>> mat(static_cast<size_t>(m), std::vector<double>(static_cast<size_t>(m)));
        std::vector<double> rhs(static_cast<size_t>(m), 0.0);
        for (int j = 0; j < m; ++j)
            mat[static_cast<size_t>(j)][static_cast<size_t>(j)] = open(c.stiff[static_cast<size_t>(j)]) / c.dt;
        for (const hand_face& f : faces) {
            ASSERT_TRUE(unknown[static_cast<size_t>(f.p)] >= 0 || unknown[static_cast<size_t>(f.t)] >= 0);
            // The face leaves p (-) and enters t (+).
            for (const auto& [cell, sign] : {std::pair<int, double>{f.p, -1.0}, {f.t, 1.0}}) {
                const int row = unknown[static_cast<size_t>(cell)];
                if (row < 0)
                    continue;
                rhs[static_cast<size_t>(row)] += sign * f.q0;
                if (unknown[static_cast<size_t>(f.p)] >= 0)
                    mat[static_cast<size_t>(row)][static_cast<size_t>(unknown[static_cast<size_t>(f.p)])] -= sign * f.a;
                if (unknown[static_cast<size_t>(f.t)] >= 0)
                    mat[static_cast<size_t>(row)][static_cast<size_t>(unknown[static_cast<size_t>(f.t)])] -= sign * f.b;
            }
        }
        double q_out = 0.0;
        double dq_out = 0.0;
        if (c.drain > 0) {
            const double h = c.h[static_cast<size_t>(c.drain)];
            q_out = drain_q(h);
            dq_out = 5.0 / 3.0 * q_out / h;
            const size_t row = static_cast<size_t>(unknown[static_cast<size_t>(c.drain)]);
            rhs[row] -= q_out;
            mat[row][row] += dq_out;
        }
        const std::vector<double> dh_stiff = eliminate(mat, rhs);
        std::vector<double> dh(static_cast<size_t>(n) + 1, 0.0);
        for (int j = 0; j < m; ++j)
            dh[static_cast<size_t>(c.stiff[static_cast<size_t>(j)])] = dh_stiff[static_cast<size_t>(j)];

        double largest_open = 0.0;
        double smallest_open = HUGE_VAL;
        for (const int i : c.stiff) {
            largest_open = std::max(largest_open, open(i));
            smallest_open = std::min(smallest_open, open(i));
        }
        const double depth_tol = m * ade_stiff_tolerance * largest_open / smallest_open;

        // The solve: by banded elimination (parts this narrow are solved
        // directly) and by the multigrid.
        for (const int band : {ade_direct_band, -1}) {
            SCOPED_TRACE(band < 0 ? "multigrid" : "direct");
            const ade_grid g = ade_grid_from_state(*s);
            ade_stiff_set set;
            set.direct_band = band;
            std::vector<unsigned char> flags(static_cast<size_t>(n) + 1, 0);
            take_stiff(g, c.stiff, flags, set);
            set.drain_cell = c.drain;
            std::vector<double> qx(static_cast<size_t>(n) + 1, 0.0);
            std::vector<double> qy(static_cast<size_t>(n) + 1, 0.0);
            ASSERT_TRUE(ade_solve_stiff(g, c.dt, s->ov_depth.data(), qx.data(), qy.data(), set));

            for (const int i : c.stiff)
                EXPECT_NEAR(ade_stiff_change(set, i), dh[static_cast<size_t>(i)], depth_tol)
                    << "depth change of cell " << i;
            for (const hand_face& f : faces) {
                const double q = f.q0 + f.a * dh[static_cast<size_t>(f.p)] + f.b * dh[static_cast<size_t>(f.t)];
                EXPECT_NEAR((f.x ? qx : qy)[static_cast<size_t>(f.p)], q, (f.a - f.b) * depth_tol)
                    << (f.x ? "x" : "y") << " face " << f.p << " -> " << f.t;
            }
            const double drained =
                c.drain > 0 ? c.dt * (q_out + dq_out * dh[static_cast<size_t>(c.drain)]) : 0.0;
            EXPECT_NEAR(set.drained, drained, c.dt * dq_out * depth_tol) << "volume drained";

            // The sweeps carry the solved faces and the routing takes the drain
            // (as a depth over the outlet's open area): every cell ends where
            // its balance of the solved faces puts it.
            std::vector<double> depth(s->ov_depth.data(), s->ov_depth.data() + n + 1);
            std::vector<double> qsum(static_cast<size_t>(n) + 1, 0.0);
            for (const ade_direction dir : {ade_x, ade_y}) {
                const ade_sweep_result r = ade_sweep(g, dir, c.dt, depth.data(), dir == ade_x ? qx.data() : qy.data(),
                                                     nullptr, qsum.data(), 1.0, flags.data(), true);
                ASSERT_LT(r.status, 2);
            }
            if (c.drain > 0)
                depth[static_cast<size_t>(c.drain)] -= set.drained / open(c.drain);
            for (int i = 1; i <= n; ++i) {
                double net = 0.0;
                double net_tol = 0.0;
                for (const hand_face& f : faces) {
                    if (f.p != i && f.t != i)
                        continue;
                    const double q = f.q0 + f.a * dh[static_cast<size_t>(f.p)] + f.b * dh[static_cast<size_t>(f.t)];
                    net += f.t == i ? q : -q;
                    net_tol += (f.a - f.b) * depth_tol;
                }
                double expected = c.h[static_cast<size_t>(i)] + c.dt * net / open(i);
                if (i == c.drain)
                    expected -= drained / open(i);
                EXPECT_NEAR(depth[static_cast<size_t>(i)], expected, c.dt * (net_tol + dq_out * depth_tol) / open(i))
                    << "depth of cell " << i;
                // A stiff cell's balance of the solved faces is its solved
                // change, within the residual the solve stopped at.
                if (unknown[static_cast<size_t>(i)] >= 0) {
                    EXPECT_NEAR(depth[static_cast<size_t>(i)], c.h[static_cast<size_t>(i)] + dh[static_cast<size_t>(i)],
                                depth_tol + ade_stiff_tolerance)
                        << "stiff cell " << i << " at its solved depth";
                }
            }
            EXPECT_EQ(set.amg_rows, band < 0 ? m : 0);
        }
    }
}

namespace
{
// A 3 x 3 plane of 10 m cells, `depth` deep, falling `drop` from cell to
// cell in x and in y: the pre-check tests below load its middle cell.
plane_desc middle_cell_plane(double drop, double depth)
{
    plane_desc desc;
    desc.rows = 3;
    desc.cols = 3;
    desc.dx = 10.0;
    desc.slope_x = drop / desc.dx;
    desc.slope_y = drop / desc.dx;
    desc.depth = depth;
    return desc;
}
} // namespace

// The pre-check takes a cell into the implicit update when its four faces
// together answer a change of its depth too fast for an explicit update
// with a sub-step of the implicit limit: dt k > A / 2, k summed over both
// directions. Here the middle cell of a 3 x 3 plane, 5 cm deep, its ground
// 0.1 m above the cells after it in x and in y (the drop is above the depth,
// so each face answers through the tangent of its root law, |q| / (2 drop)),
// carries q on the faces from the cells before it and to the cells after
// it; on the faces it feeds its depth adds 5/3 q / d. In each direction
// k = 2 q / (2 drop) + 5/3 q / d = 43.3 q (m2/s).
TEST(StiffSet, PreCheckWeighsTheFacesOfBothDirectionsTogether)
{
    const double limit = 3.0;       // implicit limit of the check, s
    const double area = 100.0;      // 10 m cells
    const double drop = 0.1;
    const double d = 0.05;
    const double per_q = 2.0 * 0.5 / drop + 5.0 / 3.0 / d;
    const double bound = 0.5 * area / limit; // k above this: implicit
    const double q = 0.75 * bound / per_q;   // one direction 3/4 of the bound, both 3/2
    struct precheck_case {
        const char* name;
        double qx;
        double qy;
        bool implicit;
    };
    const precheck_case cases[] = {
        {"x alone", q, 0.0, false},
        {"y alone", 0.0, q, false},
        {"x and y together", q, q, true},
    };
    for (const precheck_case& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = make_plane(middle_cell_plane(drop, d));
        const ade_grid g = ade_grid_from_state(*s);
        std::vector<double> qx(10, 0.0), qy(10, 0.0);
        qx[4] = qx[5] = c.qx; // faces 4 -> 5 -> 6
        qy[2] = qy[5] = c.qy; // faces 2 -> 5 -> 8
        std::vector<unsigned char> flags(10, 0);
        ade_stiff_set set;
        ade_stiff_reserve(set, 9, 1);
        ade_stability_ratio(g, qx.data(), qy.data(), 1.0, s->ov_depth.data(), 1.0, limit, flags.data(), &set);
        const bool marked = std::find(set.marked.begin(), set.marked.end(), 5) != set.marked.end();
        EXPECT_EQ(marked, c.implicit);
        EXPECT_EQ((flags[5] & ade_implicit_bit[ade_x]) != 0, c.implicit);
    }
}

// A pit filled nearly to its rim spills with its whole depth as the flow
// depth of its face out: the face answers at Manning's tangent of the pit's
// depth, c / (2 root(drop)) with c = d^(5/3) root(dx) / n, the stiffest of
// all. Until it turns, it carries the rim's film into the pit and answers
// gently. Here a row of three 10 m cells: a feeder (2 cm on ground 0.5 m
// above), a pit 0.599 m deep whose surface stands 5 mm below that of the
// rim beside it (1.4 cm deep). The rim's film runs into the pit at 0.006
// m3/s; the feeder gives q1. The pit gains on the rim by (q1 + 0.012) m3/s
// over 100 m2, and within two steps of 10 s by (q1 + 0.012) / 5 m: from q1
// = 0.013 m3/s it reaches the rim. Then the face answers at 317 m2/s, far
// above the bound of a 3 s limit (50 / 3 m2/s), and the pit and the rim
// are both implicit; below that, the film's faces answer at about 2 m2/s
// and both stay explicit. On a plain grid and cell by cell alike.
TEST(StiffSet, PreCheckForeseesAPitSpillingOverItsRim)
{
    const double drop = 0.005;
    const std::vector<double> z = {0.0, 100.5, 99.4, 99.99};
    const std::vector<double> h = {0.0, 0.02, 0.599, 0.014};
    auto s = small_grid(1, 3, z, h);
    const double d_rim = 0.014;
    const double film = std::pow(d_rim, 5.0 / 3.0) * std::sqrt(drop / cell_size) / manning_n * cell_size;
    ASSERT_NEAR(film, 0.006, 2e-4);
    const double spill = std::pow(0.599, 5.0 / 3.0) * std::sqrt(cell_size) / manning_n / (2.0 * std::sqrt(drop));
    ASSERT_NEAR(spill, 317.0, 1.0);
    const ade_grid plain = ade_grid_from_state(*s);
    ASSERT_TRUE(plain.plain());
    std::vector<int> no_embankment(4, 0);
    ade_grid general = plain;
    general.dike = no_embankment.data();
    struct feed_case {
        const char* name;
        double q1;
        bool implicit;
    };
    const feed_case cases[] = {
        {"the pit still", 0.0, false},
        {"gains 4 mm in two steps", 0.008, false},
        {"gains 6 mm in two steps", 0.018, true},
        {"ten times faster", 0.18, true},
    };
    for (const ade_grid* g : std::vector<const ade_grid*>{&plain, &general})
        for (const feed_case& c : cases) {
            SCOPED_TRACE(std::string(g == &plain ? "plain grid, " : "cell by cell, ") + c.name);
            std::vector<double> qx = {0.0, c.q1, -film, 0.0}, qy(4, 0.0);
            std::vector<unsigned char> flags(4, 0);
            ade_stiff_set set;
            ade_stiff_reserve(set, 3, 1);
            ade_stability_ratio(*g, qx.data(), qy.data(), 10.0, s->ov_depth.data(), 1.0, 3.0, flags.data(), &set);
            EXPECT_EQ(set.marked, c.implicit ? std::vector<int>({2, 3}) : std::vector<int>());
        }
}

// A cell solved implicitly reads a gentler response than the same cell left
// explicit, so a cell near the bound can leave the set at one pre-check
// (below 0.8 of the bound while it was stiff) and come back at the next
// (above it while explicit), every step. A cell that comes back within 8
// pre-checks of leaving is held stiff for 64 pre-checks after its rate last
// made it so, while its faces answer at 0.3 of the bound; a cell that comes
// back later is not held. Here the middle cell of the 3 x 3 plane above,
// its rate set by its discharge, the set's marks carried from check to
// check as the routing leaves them; on a plain grid (vector loops) and on
// one that is not (cell by cell) alike.
TEST(StiffSet, ACellThatComesStraightBackIsHeldStiff)
{
    const double limit = 3.0;
    const double area = 100.0;
    const double drop = 0.1;
    const double d = 0.05;
    const double per_q = 2.0 * 0.5 / drop + 5.0 / 3.0 / d;
    const double bound = 0.5 * area / limit;
    auto s = make_plane(middle_cell_plane(drop, d));
    const ade_grid plain = ade_grid_from_state(*s);
    ASSERT_TRUE(plain.plain());
    std::vector<int> no_embankment(10, 0);
    ade_grid general = plain;
    general.dike = no_embankment.data();
    ASSERT_FALSE(general.plain());
    for (const ade_grid* g : std::vector<const ade_grid*>{&plain, &general}) {
        SCOPED_TRACE(g == &plain ? "plain grid" : "cell by cell");
        std::vector<unsigned char> flags(10, 0);
        ade_stiff_set set;
        ade_stiff_reserve(set, 9, 1);
        // One pre-check with the middle cell's faces at `rate` of the bound:
        // whether it is marked; its marks then become those of a cell of
        // the set (or not) for the next check.
        const auto check = [&](double rate) {
            std::vector<double> qx(10, 0.0), qy(10, 0.0);
            qx[4] = qx[5] = rate * bound / per_q;
            ade_stability_ratio(*g, qx.data(), qy.data(), 1.0, s->ov_depth.data(), 1.0, limit, flags.data(),
                                &set);
            const bool marked = std::find(set.marked.begin(), set.marked.end(), 5) != set.marked.end();
            EXPECT_EQ((flags[5] & ade_implicit_bit[ade_x]) != 0, marked);
            flags.assign(10, 0);
            if (marked)
                flags[5] = ade_was_stiff_bit;
            return marked;
        };
        // Enters, leaves below 0.8, and a cell that stays out for more
        // than 8 checks comes back as a new one: not held.
        EXPECT_TRUE(check(1.05));
        EXPECT_FALSE(check(0.72));
        for (int k = 0; k < 9; ++k)
            EXPECT_FALSE(check(0.5)) << k;
        EXPECT_TRUE(check(1.05));
        EXPECT_FALSE(check(0.72)) << "a cell that came back late leaves below 0.8";
        // Comes straight back: held at 0.72 for 64 checks after the rate
        // that made it stiff, not once more, and below 0.3 not at all.
        EXPECT_TRUE(check(1.05));
        for (int k = 0; k < 64; ++k)
            EXPECT_TRUE(check(0.72)) << k;
        EXPECT_FALSE(check(0.72)) << "the hold ran out";
        EXPECT_TRUE(check(1.05)) << "back at once: held again";
        EXPECT_TRUE(check(0.35));
        EXPECT_FALSE(check(0.25));
    }
}

// On a plain grid the pre-check takes its cells in chunks, in vector
// loops; it gives the bits of the cell-by-cell pre-check of a grid that is
// not plain (an embankment map that stops no face): the same marks, the
// same cells marked in the same order, the same ratios and the same first
// cell to reach them, with the choice of the step's parts made and taken.
// The terrain has dry, shallow and deep cells, retention, roughness varying
// from cell to cell (a face takes its upstream cell's), flow both ways,
// fixed-head, inflow and free-outflow cells, cells stiff in the last step,
// and a discharge that is not a number (which the pre-check reports).
TEST(StiffSolve, APlainGridsPreCheckGivesTheBitsOfTheCellByCellOne)
{
    const int rows = 60;
    const int cols = 70;
    const int n = rows * cols;
    auto s = grid_of(
        rows, cols, [](int r, int c) { return 100.0 - 0.01 * c - 0.005 * r + 0.02 * std::sin(0.7 * c * r); },
        [](int r, int c) {
            const int k = (r * 31 + c * 17) % 23;
            return k < 3 ? 0.0 : k < 6 ? 0.005 : 0.01 + 0.003 * k;
        });
    s->ov_boundary = 1;
    s->boundary_type.assign(n, 0);
    std::vector<double> qx(static_cast<size_t>(n) + 1, 0.0), qy(qx);
    std::vector<unsigned char> flags(static_cast<size_t>(n) + 1, 0);
    for (int i = 1; i <= n; ++i) {
        s->retent_dep[i] = i % 11 == 0 ? 0.01 : 0.0;
        s->dist_rough[i] = 0.03 + 0.01 * ((i * 7) % 5);
        s->boundary_type[i] = i % 97 == 0 ? 3 : i % 89 == 0 ? 5 : i % 83 == 0 ? 1 : 0;
        if (i % 13 == 0)
            flags[static_cast<size_t>(i)] = ade_was_stiff_bit;
        // Flow both ways, none out of the grid.
        if (s->rightcon[i])
            qx[static_cast<size_t>(i)] = 0.4 * std::sin(0.37 * i);
        if (s->belowcon[i])
            qy[static_cast<size_t>(i)] = 0.3 * std::cos(0.23 * i);
    }
    qx[2345] = std::nan("");
    const ade_grid plain = ade_grid_from_state(*s);
    ASSERT_TRUE(plain.plain());
    std::vector<int> no_embankment(static_cast<size_t>(n) + 1, 0);
    ade_grid general = plain;
    general.dike = no_embankment.data();
    ASSERT_FALSE(general.plain());

    struct found {
        std::vector<ade_precheck> r;
        std::vector<unsigned char> flags;
        std::vector<std::vector<int>> marked;
    };
    std::vector<found> runs;
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    for (const ade_grid* g : std::vector<const ade_grid*>{&plain, &general}) {
        found f;
        f.flags = flags;
        ade_stiff_set set;
        ade_stiff_reserve(set, n, 1);
        // From no count of stiff cells (the parts are chosen), then with
        // the count of the first (they may not be).
        for (int k = 0; k < 2; ++k) {
            f.r.push_back(ade_stability_ratio(*g, qx.data(), qy.data(), 2.0, s->ov_depth.data(), 1.0, 3.0,
                                              f.flags.data(), &set, 10.0));
            f.marked.push_back(set.marked);
        }
        runs.push_back(f);
    }
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "greengreengreengreen");
    const found& a = runs[0];
    const found& b = runs[1];
    EXPECT_TRUE(a.flags == b.flags);
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE("pre-check " + std::to_string(k + 1));
        EXPECT_EQ(a.marked[k], b.marked[k]);
        EXPECT_GT(a.marked[k].size(), 0u);
        EXPECT_EQ(a.r[k].implicit_below, b.r[k].implicit_below);
        for (const auto& [x, y] : {std::make_pair(a.r[k].x, b.r[k].x), std::make_pair(a.r[k].y, b.r[k].y)}) {
            EXPECT_EQ(x.unstable, y.unstable);
            EXPECT_EQ(x.ratio, y.ratio);
            EXPECT_EQ(x.stiff, y.stiff);
            EXPECT_EQ(x.cell, y.cell);
            EXPECT_EQ(x.implicit, y.implicit);
            EXPECT_GT(x.ratio, 0.0);
            EXPECT_NE(x.cell, 0);
        }
    }
}

// The choice of the step's parts counts the cells that would need more
// than the fewest parts: on tilted planes of even depths, from shallow to
// deep, the chunked pre-check chooses as the cell-by-cell one does, and at
// some depth both take more parts than the fewest (the cells that need one
// part more are the ones that decide).
TEST(StiffSolve, ThePlainPreCheckChoosesTheStepsPartsAsTheCellByCellOne)
{
    const int rows = 20;
    const int cols = 30;
    const int n = rows * cols;
    const double step = 10.0;
    const double below = 3.0; // the fewest parts: 3
    int more = 0;
    for (double h = 0.005; h < 2.0; h *= 1.15) {
        SCOPED_TRACE("depth " + std::to_string(h));
        auto s = grid_of(
            rows, cols, [](int r, int c) { return 100.0 - 0.002 * c - 0.001 * r; },
            [h](int, int) { return h; });
        std::vector<double> qx(static_cast<size_t>(n) + 1, 0.0), qy(qx);
        const ade_grid plain = ade_grid_from_state(*s);
        ASSERT_TRUE(plain.plain());
        std::vector<int> no_embankment(static_cast<size_t>(n) + 1, 0);
        ade_grid general = plain;
        general.dike = no_embankment.data();
        double chosen[2] = {};
        int k = 0;
        for (const ade_grid* g : {&plain, static_cast<const ade_grid*>(&general)}) {
            std::vector<unsigned char> flags(static_cast<size_t>(n) + 1, 0);
            ade_stiff_set set;
            ade_stiff_reserve(set, n, 1);
            chosen[k++] = ade_stability_ratio(*g, qx.data(), qy.data(), 2.0, s->ov_depth.data(), 1.0, below,
                                              flags.data(), &set, step)
                              .implicit_below;
        }
        EXPECT_EQ(chosen[0], chosen[1]);
        if (chosen[1] < step / 3.0)
            ++more;
    }
    EXPECT_GT(more, 0) << "no depth took more parts than the fewest";
}

// The step's parts are chosen by their cost, j sub-steps of the n cells'
// sweeps and of 20 cell updates for each cell that needs more than j parts
// of the step: ties go to fewer sub-steps, and a cell that needs exactly j
// parts is not stiff at j. A strip of n cells 5 cm deep on ground falling
// 0.1 m a cell, one face carrying q = 0.652 m2/s out of cell 5: with the
// drop above the depth the face answers through its tangent, q / (2 drop),
// at both cells, and cell 5 also through 5/3 q / d, so that over a step of
// 3 s it needs 3 (5 q + 33.3 q) / 50 = 1.5 parts and cell 6 0.2. Costs of
// one part and two: n + 20 and 2 n; a tie at n = 20.
TEST(StiffSet, TheStepsPartsAreThoseThatCostLeast)
{
    const double step = 3.0; // with the implicit limit of 3 s: one part at the fewest
    struct parts_case {
        int cells;
        int parts;
    };
    for (const parts_case c : {parts_case{10, 2}, parts_case{20, 1}, parts_case{40, 1}}) {
        plane_desc desc;
        desc.cols = c.cells;
        desc.dx = 10.0;
        desc.slope_x = 0.01;
        desc.depth = 0.05;
        auto s = make_plane(desc);
        std::vector<double> qx(static_cast<size_t>(c.cells) + 1, 0.0), qy(qx);
        qx[5] = 0.652;
        const ade_grid plain = ade_grid_from_state(*s);
        ASSERT_TRUE(plain.plain());
        std::vector<int> no_embankment(static_cast<size_t>(c.cells) + 1, 0);
        ade_grid general = plain;
        general.dike = no_embankment.data();
        for (const ade_grid* g : {&plain, static_cast<const ade_grid*>(&general)}) {
            SCOPED_TRACE(std::to_string(c.cells) + " cells, " + (g == &plain ? "plain grid" : "cell by cell"));
            std::vector<unsigned char> flags(static_cast<size_t>(c.cells) + 1, 0);
            ade_stiff_set set;
            ade_stiff_reserve(set, c.cells, 1);
            const ade_precheck r = ade_stability_ratio(*g, qx.data(), qy.data(), 1.0, s->ov_depth.data(), 1.0, 3.0,
                                                       flags.data(), &set, step);
            EXPECT_EQ(r.implicit_below, step / c.parts);
            EXPECT_EQ(set.marked, c.parts == 1 ? std::vector<int>{5} : std::vector<int>{});
        }
    }
}

// Each solve starts from the depth changes of the last one, scaled by the
// ratio of the sub-steps: on a sub-step short enough that the changes go
// nearly as its length (here dt times the faces' response is 2 % of a
// cell's area), a solve repeated from the same depths starts at its answer
// and a solve over half the sub-step at half of it, within the tolerance,
// so neither needs an iteration; the first, from nothing, does. A cell that
// stays in a set that changes keeps its change; one that leaves forgets it,
// so that it comes back from nothing.
TEST(StiffSolve, EachSolveStartsFromTheLastChangeScaledToItsSubStep)
{
    auto s = three_cell_plane();
    const ade_grid g = ade_grid_from_state(*s);
    ade_stiff_set set;
    set.direct_band = -1; // the multigrid's start (a part this narrow is solved directly)
    ade_stiff_reserve(set, 3, 1);
    std::vector<unsigned char> flags(4, 0);
    const auto take = [&](std::vector<int> cells) {
        take_stiff(g, cells, flags, set);
    };
    std::vector<double> qx(4, 0.0), qy(4, 0.0);
    const double dt = 0.1;
    take({1, 2});
    ASSERT_TRUE(ade_solve_stiff(g, dt, s->ov_depth.data(), qx.data(), qy.data(), set));
    EXPECT_GT(set.amg.iterations, 0);
    const float change1 = ade_stiff_change(set, 1);
    EXPECT_LT(change1, -2e-4); // far beyond the tolerance
    ASSERT_TRUE(ade_solve_stiff(g, dt, s->ov_depth.data(), qx.data(), qy.data(), set));
    EXPECT_EQ(set.amg.iterations, 0) << "the same sub-step again";
    ASSERT_TRUE(ade_solve_stiff(g, 0.5 * dt, s->ov_depth.data(), qx.data(), qy.data(), set));
    EXPECT_EQ(set.amg.iterations, 0) << "half the sub-step";
    EXPECT_NEAR(ade_stiff_change(set, 1), 0.5 * change1, 1e-5);

    const float change2 = ade_stiff_change(set, 2);
    EXPECT_NE(change2, 0.0f);
    take({2});
    EXPECT_EQ(ade_stiff_change(set, 1), 0.0f) << "cell 1 left the set";
    EXPECT_EQ(ade_stiff_change(set, 2), change2) << "cell 2 stayed, at its new place";
    take({1, 2});
    EXPECT_EQ(ade_stiff_change(set, 1), 0.0f) << "cell 1 comes back from nothing";
    EXPECT_EQ(ade_stiff_change(set, 2), change2) << "cell 2 stayed, back at its first place";
}

// A set that only loses cells stays whole, for ade_keep_leavers steps in a
// row: the cells the pre-check let go stay stiff (their faces solved, their
// changes kept) and the set is not new. A set that gains a cell is taken as
// marked, and so is one that only loses cells once the steps run out, or
// one that loses a cell gone dry.
TEST(StiffSolve, ASetThatOnlyLosesCellsStaysWhole)
{
    auto s = a_row_of_eight();
    const ade_grid g = ade_grid_from_state(*s);
    ade_stiff_set set;
    std::vector<unsigned char> flags(9, 0);
    std::vector<double> qx(9, 0.0), qy(9, 0.0);
    // The pre-check's marks of `cells`, then the set; each set is solved.
    const auto take = [&](const std::vector<int>& cells) {
        take_stiff(g, cells, flags, set, s->ov_depth.data());
        set.sub_step = 0;
        EXPECT_TRUE(ade_solve_stiff(g, 1.0, s->ov_depth.data(), qx.data(), qy.data(), set));
        return set.cells;
    };
    const std::vector<int> all = {2, 3, 4, 5, 6};
    take(all);
    const float change6 = ade_stiff_change(set, 6);
    ASSERT_NE(change6, 0.0f);
    for (int k = 0; k < ade_keep_leavers; ++k) {
        EXPECT_EQ(take({3, 4, 5}), all) << "step " << k;
        for (const int i : all) {
            EXPECT_EQ(flags[static_cast<size_t>(i)] & (ade_implicit_bit[ade_x] | ade_implicit_bit[ade_y]),
                      ade_implicit_bit[ade_x] | ade_implicit_bit[ade_y])
                << "cell " << i;
            EXPECT_TRUE(flags[static_cast<size_t>(i)] & ade_stiff_face_bit[ade_x]) << "cell " << i;
        }
        EXPECT_TRUE(flags[1] & ade_stiff_face_bit[ade_x]) << "the face into cell 2";
        EXPECT_NE(ade_stiff_change(set, 6), 0.0f);
    }
    EXPECT_EQ(take({3, 4, 5}), (std::vector<int>{3, 4, 5})) << "the steps ran out";
    EXPECT_FALSE(flags[6] & (ade_implicit_bit[ade_x] | ade_stiff_face_bit[ade_x]));
    EXPECT_EQ(take({3, 4}), (std::vector<int>{3, 4, 5})) << "kept again";
    s->ov_depth[5] = 0.0;
    EXPECT_EQ(take({3}), (std::vector<int>{3})) << "cell 5 went dry";
    EXPECT_EQ(take({4, 7}), (std::vector<int>{4, 7})) << "a cell new to the set";
}

// A kept cell that has become a fixed-head cell or a lake's is let go at
// once: the set that loses it is taken as the pre-check marked it, not
// kept whole, though it only loses cells and the steps have not run out.
TEST(StiffSolve, AKeptCellThatBecomesAFixedHeadOrALakeCellLeavesAtOnce)
{
    for (const char* kind : {"fixed head", "channel lake"}) {
        SCOPED_TRACE(kind);
        auto s = a_row_of_eight();
        ade_grid g = ade_grid_from_state(*s);
        std::vector<int> boundary(9, 0);
        std::vector<int> lake(9, 0);
        std::vector<double> stage(2, 100.0);
        g.bc_type = boundary.data();
        g.clake = lake.data();
        g.lake_elev = stage.data();
        ade_stiff_set set;
        std::vector<unsigned char> flags(9, 0);
        std::vector<double> qx(9, 0.0), qy(9, 0.0);
        const auto take = [&](const std::vector<int>& cells) {
            take_stiff(g, cells, flags, set, s->ov_depth.data());
            set.sub_step = 0;
            EXPECT_TRUE(ade_solve_stiff(g, 1.0, s->ov_depth.data(), qx.data(), qy.data(), set));
            return set.cells;
        };
        const std::vector<int> all = {2, 3, 4, 5, 6};
        take(all);
        EXPECT_EQ(take({2, 3, 4, 5}), all) << "kept whole";
        if (std::string(kind) == "fixed head")
            boundary[6] = 2;
        else
            lake[6] = 1;
        EXPECT_EQ(take({2, 3, 4, 5}), (std::vector<int>{2, 3, 4, 5}));
        EXPECT_FALSE(flags[6] & (ade_implicit_bit[ade_x] | ade_implicit_bit[ade_y]));
    }
}

// A new set keeps the last changes of the cells that stay, wherever their
// places move (to lower places, to higher ones, both at once), and starts
// the cells new to it from nothing; on a small grid and on one whose sets
// are large enough to be taken in blocks on threads.
TEST(StiffSolve, ANewSetKeepsTheChangesOfTheCellsThatStay)
{
    auto s = a_row_of_eight();
    const ade_grid g = ade_grid_from_state(*s);
    ade_stiff_set set;
    ade_stiff_reserve(set, 8, 1);
    std::vector<unsigned char> flags(9, 0);
    const auto take = [&](const std::vector<int>& cells) {
        take_stiff(g, cells, flags, set);
    };
    take({1, 2, 3, 4, 5, 6, 7, 8});
    std::vector<double> qx(9, 0.0), qy(9, 0.0);
    ASSERT_TRUE(ade_solve_stiff(g, 1.0, s->ov_depth.data(), qx.data(), qy.data(), set));
    std::vector<float> held(9, 0.0f);
    for (int i = 1; i <= 8; ++i) {
        held[static_cast<size_t>(i)] = ade_stiff_change(set, i);
        ASSERT_NE(held[static_cast<size_t>(i)], 0.0f) << "cell " << i;
    }
    const std::vector<std::vector<int>> sets = {
        {3, 4, 5, 6},       // to lower places
        {1, 2, 4, 5, 7, 8}, // to higher places, two cells new
        {2, 4, 5, 6, 7},    // both
        {4, 5},
        {1, 4, 5, 8},
    };
    for (const std::vector<int>& cells : sets) {
        take(cells);
        for (const int i : cells) {
            const float want = held[static_cast<size_t>(i)];
            EXPECT_EQ(ade_stiff_change(set, i), want) << "cell " << i;
        }
        std::vector<float> now(9, 0.0f);
        for (const int i : cells)
            now[static_cast<size_t>(i)] = held[static_cast<size_t>(i)];
        held = now; // a cell that left the set comes back from nothing
    }

    // The same with sets large enough to be taken in blocks on threads.
    const int side = 180;
    const int n = side * side;
    auto sheet = uneven_sheet(side);
    const ade_grid gs = ade_grid_from_state(*sheet);
    const int saved = thread_count();
    set_thread_count(4);
    ade_stiff_set large;
    std::vector<unsigned char> large_flags(static_cast<size_t>(n) + 1, 0);
    std::vector<int> all;
    for (int i = 1; i <= n; ++i)
        all.push_back(i);
    take_stiff(gs, all, large_flags, large);
    std::vector<double> lqx(static_cast<size_t>(n) + 1, 0.0), lqy(lqx);
    ASSERT_TRUE(ade_solve_stiff(gs, 1.0, sheet->ov_depth.data(), lqx.data(), lqy.data(), large));
    std::vector<float> kept(static_cast<size_t>(n) + 1, 0.0f);
    for (int i = 1; i <= n; ++i)
        kept[static_cast<size_t>(i)] = ade_stiff_change(large, i);
    const std::vector<std::function<bool(int)>> keeps = {
        [](int i) { return i % 3 != 0; },         // to lower places
        [](int i) { return i % 3 != 0 || i % 2 == 0; }, // to higher places, a sixth new
        [&](int i) { return i > n / 3 && i % 7 != 1; },  // both
    };
    for (size_t k = 0; k < keeps.size(); ++k) {
        std::vector<int> cells;
        for (int i = 1; i <= n; ++i)
            if (keeps[k](i))
                cells.push_back(i);
        ASSERT_GE(static_cast<int>(cells.size()), parallel_min_cells);
        take_stiff(gs, cells, large_flags, large);
        int wrong = 0;
        for (const int i : cells)
            wrong += ade_stiff_change(large, i) != kept[static_cast<size_t>(i)];
        EXPECT_EQ(wrong, 0) << "set " << k;
        std::vector<float> now(static_cast<size_t>(n) + 1, 0.0f);
        for (const int i : cells)
            now[static_cast<size_t>(i)] = kept[static_cast<size_t>(i)];
        kept = now;
    }
    set_thread_count(saved);
}

// A solve starts from the change of the same sub-step in the last step, or
// from that of the last solve, whichever fits its equations better: here
// the first and second sub-steps see different depths (cell 1 a
// centimetre higher in the second), and each solve whose start is the
// exact answer of an earlier one takes no iteration.
TEST(StiffSolve, EachSubStepStartsFromTheSameSubStepOrTheLastSolve)
{
    auto s = three_cell_plane();
    const ade_grid g = ade_grid_from_state(*s);
    ade_stiff_set set;
    set.direct_band = -1; // the multigrid's start (a part this narrow is solved directly)
    std::vector<unsigned char> flags(4, 0);
    take_stiff(g, {1, 2}, flags, set);
    std::vector<double> qx(4, 0.0), qy(4, 0.0);
    const std::vector<double> first(s->ov_depth.data(), s->ov_depth.data() + 4);
    std::vector<double> second = first;
    second[1] += 0.01;
    const auto solve = [&](int sub_step, const std::vector<double>& depth) {
        set.sub_step = sub_step;
        EXPECT_TRUE(ade_solve_stiff(g, 0.1, depth.data(), qx.data(), qy.data(), set));
        return set.amg.iterations;
    };
    EXPECT_GT(solve(0, first), 0);
    EXPECT_GT(solve(1, second), 0);
    EXPECT_EQ(solve(0, first), 0) << "the first sub-step's change, not the last solve's";
    EXPECT_EQ(solve(1, first), 0) << "the last solve's change, not the second sub-step's";
    EXPECT_GT(solve(1, second), 0) << "the second sub-step's change was the first's";
}

// The set in parts: on an 8 x 40 grid of a gentle plane, a 2 x 2 block, a
// lone cell and a block three rows deep and 36 cells wide. In cell order the
// 2 x 2 block's cells lie 2 places from the cells below them, the lone cell
// 0 and the wide block 36; along the wide block's diagonals (lines of at
// most three cells) 4. Where a part within 2 places is solved directly, the
// wide block goes to the multigrid; within 32, it is solved directly along
// its diagonals. The changes agree, the narrow parts'
// to the bit, the wide one's within the multigrid's tolerance.
TEST(StiffSolve, NarrowPartsAreSolvedDirectlyAndWidePartsByTheMultigrid)
{
    const int rows = 8;
    const int cols = 40;
    auto s = grid_of(
        rows, cols, [](int r, int c) { return 100.0 - 0.002 * c - 0.001 * r; }, [](int, int) { return 0.1; });
    const ade_grid g = ade_grid_from_state(*s);
    const auto cell = [&](int r, int c) { return (r - 1) * cols + c; };
    std::vector<int> stiff = {cell(1, 1), cell(1, 2), cell(2, 1), cell(2, 2), cell(3, 10)};
    for (int r = 5; r <= 7; ++r)
        for (int c = 3; c <= 38; ++c)
            stiff.push_back(cell(r, c));

    const auto solve = [&](int band, std::vector<float>& changes) {
        return solve_stiff_cells(g, s->ov_depth.data(), stiff, band, changes);
    };
    std::vector<float> split;
    std::vector<float> direct;
    const ade_stiff_set narrow = solve(2, split);
    EXPECT_EQ(narrow.amg_rows, 108);
    EXPECT_EQ(narrow.part_band, (std::vector<int>{2, 0}));
    EXPECT_EQ(narrow.part_ptr, (std::vector<int>{0, 4, 5}));
    const ade_stiff_set wide = solve(ade_direct_band, direct);
    EXPECT_EQ(wide.amg_rows, 0);
    EXPECT_EQ(wide.part_band, (std::vector<int>{2, 0, 4}));
    EXPECT_EQ(wide.part_ptr, (std::vector<int>{0, 4, 5, 113}));
    for (size_t k = 0; k < stiff.size(); ++k) {
        if (k < 5)
            EXPECT_EQ(split[k], direct[k]) << "cell " << stiff[k];
        else
            EXPECT_NEAR(split[k], direct[k], 1e-5) << "cell " << stiff[k];
        EXPECT_NE(direct[k], 0.0f) << "cell " << stiff[k];
    }
}

// The direct band is a bound: a square of stiff cells 32 cells across lies
// within 32 places of its neighbours in cell order and is solved directly,
// one of 33 or 64 cells across lies further apart in every order (rows,
// columns, diagonals) and goes to the multigrid.
TEST(StiffSolve, APartWiderThanTheDirectBandGoesToTheMultigrid)
{
    const int side = 66;
    auto s = uneven_sheet(side);
    const ade_grid g = ade_grid_from_state(*s);
    struct square_case {
        int across;
        bool direct;
    };
    for (const square_case c : {square_case{32, true}, square_case{33, false}, square_case{64, false}}) {
        SCOPED_TRACE(std::to_string(c.across) + " cells across");
        std::vector<int> stiff;
        for (int r = 2; r < 2 + c.across; ++r)
            for (int col = 2; col < 2 + c.across; ++col)
                stiff.push_back((r - 1) * side + col);
        std::vector<float> changes;
        const ade_stiff_set set = solve_stiff_cells(g, s->ov_depth.data(), stiff, ade_direct_band, changes);
        EXPECT_EQ(set.amg_rows, c.direct ? 0 : static_cast<int>(stiff.size()));
        EXPECT_EQ(set.part_band.size(), c.direct ? 1u : 0u);
        if (c.direct && !set.part_band.empty()) {
            EXPECT_LE(set.part_band[0], ade_direct_band);
        }
    }
}

// Parts eliminated along a diagonal, on an 11 x 11 tilted plane. A diamond
// of 41 cells (rows of 1, 3, 5, 7, 9, 7, 5, 3, 1): in cell order the cells
// of its widest rows lie 8 places from those below them; along the
// diagonals it is a square of lines of 5 and 4 cells, each cell's
// neighbours on the next line 4 or 5 places on, and its elimination costs
// 0.58 of the work by rows (the sum of the squares of how far each pivot
// reaches: 894 against 1,549). A strip of 48 cells five wide along the
// other diagonal (row + column from 11 to 15): 6 places in cell order, 3
// along it, where its first cell is no longer the first in cell order.
// Each is solved directly in that order, its changes the multigrid's
// within its tolerance.
TEST(StiffSolve, PartsAreEliminatedAlongADiagonalWhereThatCostsLess)
{
    const int side = 11;
    auto s = grid_of(
        side, side, [](int r, int c) { return 100.0 - 0.002 * c - 0.001 * r; }, [](int, int) { return 0.1; });
    const ade_grid g = ade_grid_from_state(*s);
    struct shape {
        const char* name;
        std::function<bool(int, int)> in;
        size_t cells;
        int band;
    };
    const shape shapes[] = {
        {"diamond", [](int r, int c) { return std::abs(r - 6) + std::abs(c - 6) <= 4; }, 41, 5},
        {"strip", [](int r, int c) { return r + c >= 11 && r + c <= 15; }, 48, 3},
    };
    for (const shape& sh : shapes) {
        SCOPED_TRACE(sh.name);
        std::vector<int> stiff;
        for (int r = 1; r <= side; ++r)
            for (int c = 1; c <= side; ++c)
                if (sh.in(r, c))
                    stiff.push_back((r - 1) * side + c);
        ASSERT_EQ(stiff.size(), sh.cells);
        const auto solve = [&](int band, std::vector<float>& changes) {
            return solve_stiff_cells(g, s->ov_depth.data(), stiff, band, changes);
        };
        std::vector<float> by_diagonals;
        std::vector<float> by_multigrid;
        const ade_stiff_set direct = solve(ade_direct_band, by_diagonals);
        EXPECT_EQ(direct.amg_rows, 0);
        EXPECT_EQ(direct.part_band, (std::vector<int>{sh.band}));
        EXPECT_EQ(direct.part_ptr, (std::vector<int>{0, static_cast<int>(sh.cells)}));
        EXPECT_EQ(solve(-1, by_multigrid).amg_rows, static_cast<int>(sh.cells));
        for (size_t k = 0; k < stiff.size(); ++k) {
            EXPECT_NEAR(by_diagonals[k], by_multigrid[k], 1e-5) << "cell " << stiff[k];
            EXPECT_NE(by_diagonals[k], 0.0f) << "cell " << stiff[k];
        }
    }
}

// Four stiff squares of 32 x 32 cells on a 70 x 70 tilted plane: four
// direct parts whose elimination (about 4.4 million operations) runs on
// threads, a part each, though the set is below the cells from which a
// per-cell loop does. One and four threads give the same bits.
TEST(StiffSolve, DirectPartsOnThreadsGiveTheBitsOfOneThread)
{
    const int side = 70;
    const int n = side * side;
    auto s = uneven_sheet(side);
    const ade_grid g = ade_grid_from_state(*s);
    std::vector<int> stiff;
    for (int r = 1; r <= side; ++r)
        for (int c = 1; c <= side; ++c)
            if ((r - 1) % 35 >= 2 && (r - 1) % 35 < 34 && (c - 1) % 35 >= 2 && (c - 1) % 35 < 34)
                stiff.push_back((r - 1) * side + c);
    ASSERT_EQ(stiff.size(), 4u * 32u * 32u);
    std::vector<float> changes[2];
    on_one_then_four_threads([&](int k) {
        ade_stiff_set set;
        std::vector<unsigned char> flags(static_cast<size_t>(n) + 1, 0);
        take_stiff(g, stiff, flags, set);
        std::vector<double> qx(static_cast<size_t>(n) + 1, 0.0), qy(qx);
        // Solved three times, as in the sub-steps of a step: the threads'
        // team then stands from the first, and the parts overlap in time.
        for (int again = 0; again < 3; ++again) {
            EXPECT_TRUE(ade_solve_stiff(g, 10.0, s->ov_depth.data(), qx.data(), qy.data(), set));
            changes[k].clear();
            for (const int i : stiff)
                changes[k].push_back(ade_stiff_change(set, i));
            if (k == 1) {
                EXPECT_EQ(changes[0], changes[1]) << "solve " << again;
            }
        }
        EXPECT_EQ(set.amg_rows, 0);
        EXPECT_EQ(set.part_band.size(), 4u);
        EXPECT_GE(set.direct_work, ade_direct_threads_work);
    });
}

// A set large enough to be split and flagged on threads: 289 parts of 9 x 9
// cells, a square or a diamond, on a grid of 170 x 170 (the squares run by
// rows, the diamonds along a diagonal). On four threads the split, the
// flags set with the set and those left when it is cleared are those of one
// thread, and the solve gives the same changes; the flags and the lists of
// faces in from outside are those the set itself gives.
TEST(StiffSolve, ALargeSetIsSplitAndFlaggedOnThreadsAsOnOne)
{
    const int side = 170;
    const int n = side * side;
    auto s = uneven_sheet(side);
    const ade_grid g = ade_grid_from_state(*s);
    std::vector<int> stiff;
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c) {
            const int br = r / 10, bc = c / 10, dr = r % 10 - 4, dc = c % 10 - 4;
            const bool in_block = r % 10 < 9 && c % 10 < 9;
            const bool diamond = (br + bc) % 2 == 1;
            if (in_block && (!diamond || std::abs(dr) + std::abs(dc) <= 4))
                stiff.push_back(r * side + c + 1);
        }
    ASSERT_GE(static_cast<int>(stiff.size()), parallel_min_cells);
    struct result {
        std::vector<int> row, part_ptr, part_band, dreach, in_x, in_y;
        std::vector<unsigned char> built, cleared;
        std::vector<float> changes;
    } got[2];
    on_one_then_four_threads([&](int k) {
        ade_stiff_set set;
        std::vector<unsigned char> flags(static_cast<size_t>(n) + 1, 0);
        take_stiff(g, stiff, flags, set);
        std::vector<double> qx(static_cast<size_t>(n) + 1, 0.0), qy(qx);
        EXPECT_TRUE(ade_solve_stiff(g, 10.0, s->ov_depth.data(), qx.data(), qy.data(), set));
        result& r = got[k];
        r = {set.row, set.part_ptr, set.part_band, set.dreach, set.from_outside[ade_x], set.from_outside[ade_y],
             flags, {}, {}};
        for (const int i : stiff)
            r.changes.push_back(ade_stiff_change(set, i));
        // Each set cell's faces out and each face in to it are the solve's.
        std::vector<unsigned char> in_set(static_cast<size_t>(n) + 1, 0);
        for (const int i : stiff)
            in_set[static_cast<size_t>(i)] = 1;
        const unsigned char x_bit = ade_stiff_face_bit[ade_x], y_bit = ade_stiff_face_bit[ade_y];
        int wrong = 0;
        for (int i = 1; i <= n; ++i) {
            const unsigned char want = static_cast<unsigned char>(
                (in_set[static_cast<size_t>(i)] ? x_bit | y_bit : 0) |
                (g.right[i] && in_set[static_cast<size_t>(g.right[i])] ? x_bit : 0) |
                (g.below[i] && in_set[static_cast<size_t>(g.below[i])] ? y_bit : 0));
            wrong += (flags[static_cast<size_t>(i)] & (x_bit | y_bit)) != want;
        }
        EXPECT_EQ(wrong, 0) << "threads " << (k == 0 ? 1 : 4);
        // The places whose west or north neighbour is a cell outside the set.
        std::vector<int> want_x, want_y;
        for (int j = 0; j < static_cast<int>(stiff.size()); ++j) {
            const int c = stiff[static_cast<size_t>(j)];
            if (g.left[c] && !in_set[static_cast<size_t>(g.left[c])])
                want_x.push_back(j);
            if (g.above[c] && !in_set[static_cast<size_t>(g.above[c])])
                want_y.push_back(j);
        }
        EXPECT_EQ(r.in_x, want_x) << "threads " << (k == 0 ? 1 : 4);
        EXPECT_EQ(r.in_y, want_y) << "threads " << (k == 0 ? 1 : 4);
        ade_clear_stiff_set(g, flags.data(), set);
        r.cleared = flags;
        wrong = 0;
        for (int i = 1; i <= n; ++i)
            wrong += (flags[static_cast<size_t>(i)] & (x_bit | y_bit)) != 0 ||
                     ((flags[static_cast<size_t>(i)] & ade_was_stiff_bit) != 0) != (in_set[static_cast<size_t>(i)] != 0);
        EXPECT_EQ(wrong, 0) << "threads " << (k == 0 ? 1 : 4);
        EXPECT_EQ(set.part_band.size(), 289u);
        EXPECT_EQ(set.amg_rows, 0);
    });
    EXPECT_EQ(got[0].row, got[1].row);
    EXPECT_EQ(got[0].part_ptr, got[1].part_ptr);
    EXPECT_EQ(got[0].part_band, got[1].part_band);
    EXPECT_EQ(got[0].dreach, got[1].dreach);
    EXPECT_EQ(got[0].in_x, got[1].in_x);
    EXPECT_EQ(got[0].in_y, got[1].in_y);
    EXPECT_EQ(got[0].built, got[1].built);
    EXPECT_EQ(got[0].cleared, got[1].cleared);
    EXPECT_EQ(got[0].changes, got[1].changes);
    // The diamonds took a diagonal order, 5 places across (the squares' rows
    // are 9).
    EXPECT_EQ(*std::min_element(got[0].part_band.begin(), got[0].part_band.end()), 5);
    EXPECT_EQ(*std::max_element(got[0].part_band.begin(), got[0].part_band.end()), 9);
}

namespace
{

// A pool 0.3 m deep over the columns `pool` gives (its cells 1 mm above and
// below it in turn) beside a film of about 1 cm falling east and south over
// the rest, side x side cells.
template <class Pool>
std::unique_ptr<model_state> pool_beside_film(int side, Pool pool)
{
    return grid_of(
        side, side, [&](int r, int c) { return pool(c) ? 100.0 : 100.0 - 0.01 * (c - 59) - 0.005 * r; },
        [&](int r, int c) { return pool(c) ? 0.3 + ((r + c) % 2 ? 1e-3 : -1e-3) : 0.01 + 2e-4 * ((r * 7 + c * 3) % 11); });
}

} // namespace

// A set of 28,900 stiff cells, every one of a 170 x 170 grid: a pool 30 cm
// deep over its first 60 columns, level but for a checkerboard of +/- 1 mm,
// a film 1 cm deep falling east and south over the rest. After a step of three sub-steps the last changes are
// set by hand: a band of the film (columns 100 to 109) and one pool row
// moved, every other cell was still. At the next step's first sub-step the
// still cells are quiet but those that the moving ones draw on strongly:
// the whole pool (its faces of level drops are strong) moves with its row,
// the film's weak faces keep the film quiet away from the pool's edge and
// the band. The moving cells
// are then solved as a set of their own. On four threads the quiet cells,
// the moving set and every change are those of one thread; the moving
// places are those the quiet flags give, each reached from a cell that
// moved.
TEST(StiffSolve, ALargeSetsQuietAndMovingCellsAreFoundOnThreadsAsOnOne)
{
    const int side = 170;
    const int n = side * side;
    const auto pool = [](int c) { return c < 60; };
    auto s = pool_beside_film(side, pool);
    const ade_grid g = ade_grid_from_state(*s);
    std::vector<int> stiff;
    for (int i = 1; i <= n; ++i)
        stiff.push_back(i);
    const auto moved = [&](int j) { return (j % side >= 100 && j % side < 110) || (j / side == 85 && pool(j % side)); };
    struct result {
        std::vector<unsigned char> quiet;
        std::vector<int> moving;
        std::vector<float> changes;
    } got[2];
    on_one_then_four_threads([&](int k) {
        ade_stiff_set set;
        std::vector<unsigned char> flags(static_cast<size_t>(n) + 1, 0);
        std::vector<double> qx(static_cast<size_t>(n) + 1, 0.0), qy(qx);
        set.step = 30.0;
        for (int step = 0; step < 2; ++step) {
            // The same cells again: none is new to the set at the second step.
            take_stiff(g, stiff, flags, set);
            if (step == 1)
                for (int j = 0; j < n; ++j)
                    for (int w = 0; w < ade_warm_starts; ++w)
                        set.last_delta[ade_warm_starts * static_cast<size_t>(j) + w] = moved(j) ? 0.01f : 0.0f;
            for (int sub = 0; sub < 3; ++sub) {
                set.sub_step = sub;
                ASSERT_TRUE(ade_solve_stiff(g, 10.0, s->ov_depth.data(), qx.data(), qy.data(), set));
                if (step == 1 && sub == 0)
                    got[k].quiet = set.place_whole;
            }
        }
        result& r = got[k];
        ASSERT_TRUE(set.moving);
        r.moving = set.moving_places;
        for (const int i : stiff)
            r.changes.push_back(ade_stiff_change(set, i));
        EXPECT_TRUE(set.split_moving);
        // The moving places, in order, are those the quiet flags leave, and
        // the moving set's cells are theirs.
        std::vector<int> want;
        for (int j = 0; j < n; ++j)
            if (!r.quiet[static_cast<size_t>(j)])
                want.push_back(j);
        EXPECT_EQ(r.moving, want);
        std::vector<int> cells;
        for (const int j : want)
            cells.push_back(stiff[static_cast<size_t>(j)]);
        EXPECT_EQ(set.moving->cells, cells);
        ade_end_stiff_step(set);
    });
    // Each cell that moved is moving; the pool moves whole, the film but
    // its band stays quiet; every moving cell is reached from one that moved
    // through moving cells.
    const std::vector<unsigned char>& quiet = got[0].quiet;
    std::vector<unsigned char> reached(static_cast<size_t>(n), 0);
    std::vector<int> stack;
    int wrong = 0;
    for (int j = 0; j < n; ++j) {
        const int c = j % side;
        if (moved(j) || pool(c))
            wrong += quiet[static_cast<size_t>(j)] != 0;
        else if (c >= 62 && (c < 95 || c >= 115))
            wrong += quiet[static_cast<size_t>(j)] == 0;
        if (moved(j)) {
            reached[static_cast<size_t>(j)] = 1;
            stack.push_back(j);
        }
    }
    EXPECT_EQ(wrong, 0);
    while (!stack.empty()) {
        const int j = stack.back();
        stack.pop_back();
        for (const int p : {j % side ? j - 1 : -1, j % side < side - 1 ? j + 1 : -1, j - side, j + side})
            if (p >= 0 && p < n && !quiet[static_cast<size_t>(p)] && !reached[static_cast<size_t>(p)]) {
                reached[static_cast<size_t>(p)] = 1;
                stack.push_back(p);
            }
    }
    for (int j = 0; j < n; ++j)
        wrong += !quiet[static_cast<size_t>(j)] && !reached[static_cast<size_t>(j)];
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(got[0].quiet, got[1].quiet);
    EXPECT_EQ(got[0].moving, got[1].moving);
    EXPECT_EQ(got[0].changes, got[1].changes);
}

// A quiet cell's faces are held for the whole step; one that draws on a
// cell outside the set takes at that rate for the whole step, and a cell a
// surge has just filled would run dry within it and on below zero. Here a
// still pool of three stiff cells 0.8 m deep (surface 100 m) below an
// explicit cell whose surface stands 5 cm above it, a dry wall past it.
// With a step of 30 s the pool is quiet while the face takes less than half
// of the outside cell's water over the step: a film of 1 cm gives 0.011
// m3/s (0.33 of its 1 m3); a surge of 13.5 cm gives 0.84 m3/s (25 of its
// 13.5 m3), and the pool's first cell then moves (the other two are still,
// their faces weak) and the set is no longer solved whole.
TEST(StiffSolve, AQuietCellThatWouldDrainItsNeighbourMoves)
{
    struct draw_case {
        const char* name;
        double h1;
        bool moves;
    };
    const draw_case cases[] = {{"a film", 0.01, false}, {"a surge", 0.135, true}};
    for (const draw_case& c : cases) {
        SCOPED_TRACE(c.name);
        const double q0 = std::pow(c.h1, 5.0 / 3.0) * std::sqrt(0.05 / cell_size) / manning_n * cell_size;
        EXPECT_EQ(q0 * 30.0 > 0.5 * c.h1 * 100.0, c.moves);
        const std::vector<double> z = {0.0, 100.05 - c.h1, 99.2, 99.2, 99.2, 101.0};
        const std::vector<double> h = {0.0, c.h1, 0.8, 0.8, 0.8, 0.0};
        auto s = small_grid(1, 5, z, h);
        const ade_grid g = ade_grid_from_state(*s);
        const std::vector<int> pool = {2, 3, 4};
        ade_stiff_set set;
        std::vector<unsigned char> flags(6, 0);
        std::vector<double> qx(6, 0.0), qy(6, 0.0);
        set.step = 30.0;
        // A step of three sub-steps, then the next step's first, the pool
        // still in the last: its cells are quiet by their own change.
        for (int step = 0; step < 2; ++step) {
            take_stiff(g, pool, flags, set);
            if (step == 1)
                std::fill(set.last_delta.begin(), set.last_delta.end(), 0.0f);
            for (int sub = 0; sub < (step == 0 ? 3 : 1); ++sub) {
                set.sub_step = sub;
                ASSERT_TRUE(ade_solve_stiff(g, 10.0, s->ov_depth.data(), qx.data(), qy.data(), set));
            }
        }
        EXPECT_EQ(set.whole_step, !c.moves);
        ASSERT_EQ(set.place_whole.size(), 3u);
        EXPECT_EQ(set.place_whole[0] == 0, c.moves);
        EXPECT_EQ(set.place_whole[1], 1);
        EXPECT_EQ(set.place_whole[2], 1);
        ade_end_stiff_step(set);
    }
}

// A pool (cell 2, a metre deep) spills 11 m down into the dry cell 1 and
// 1 cm across into the nearly dry cell 3, both of it stiff. Over 30 s the
// pool falls a long way, and the line of the face to cell 3 (which follows
// the pool's surface through the chord of the 1 cm drop) turns around and
// draws cell 3 far below its ground. The solve fails (and the step starts
// again with a shorter sub-step), as the sweeps would; over a millisecond
// the pool falls 3.5 mm, and the solve is taken.
TEST(StiffSolve, ASolveThatTakesACellBelowZeroFails)
{
    auto s = small_grid(1, 3, {0, 90.0, 100.0, 100.99}, {0, 0.0, 1.0, 1e-6});
    const ade_grid g = ade_grid_from_state(*s);
    for (const int band : {ade_direct_band, -1})
        for (const auto& [dt, taken] : {std::pair<double, bool>{30.0, false}, {0.001, true}}) {
            SCOPED_TRACE((band < 0 ? "multigrid, dt " : "direct, dt ") + std::to_string(dt));
            ade_stiff_set set;
            set.direct_band = band;
            std::vector<unsigned char> flags(4, 0);
            take_stiff(g, {2, 3}, flags, set);
            std::vector<double> qx(4, 0.0), qy(4, 0.0);
            EXPECT_EQ(ade_solve_stiff(g, dt, s->ov_depth.data(), qx.data(), qy.data(), set), taken);
            EXPECT_EQ(qx[2] != 0.0, taken) << "nothing is written by a failed solve";
        }
}

// The faces the solve sets at the edge of the set and between its cells,
// carried by the two sweeps of the sub-step, leave no cell below zero and
// keep every cubic metre (no outlet drains here).
//
// "a dry cell beside a falling pool": cell 2 (1 cm over cell 1's ground)
// spills a little into the dry cell 1 outside the set and much more down to
// cell 3. Its line toward cell 1 knows only its own change: it falls so far
// in 30 s that the line turns the face around and would draw 2 mm from the
// dry cell. A face the line turns around out of a cell outside the set
// carries nothing.
//
// "a nearly dry stiff cell passing water on": the dry cell 2 fills from the
// pool in cell 1 (x) and, rising with cell 4 just under it (y, 10 um apart,
// so tightly coupled), passes about half on. Its y face turns around within
// the solve; the y sweep, taken first, takes the water out before the x
// sweep brings it. The stiff cell may stand below zero between the sweeps.
TEST(StiffSolve, SolvedFacesLeaveNoCellBelowZero)
{
    struct edge_case {
        const char* name;
        int rows;
        int cols;
        std::vector<double> z;
        std::vector<double> h;
        std::vector<int> stiff;
        double dt;
        int dry;    // the dry cell to watch
        bool fills; // it takes water in (else its face with the set carries nothing)
    };
    const std::vector<edge_case> cases = {
        {"a dry cell beside a falling pool", 1, 3, {0, 100.0, 99.99, 99.0}, {0, 0.0, 0.02, 0.5}, {2, 3}, 30.0, 1, false},
        {"a nearly dry stiff cell passing water on", 2, 2, {0, 99.9, 100.0, 101.0, 99.9},
         {0, 0.2, 0.0, 0.0, 0.10001}, {1, 2, 4}, 10.0, 2, true},
    };
    for (const edge_case& c : cases) {
        SCOPED_TRACE(c.name);
        const int n = c.rows * c.cols;
        auto s = small_grid(c.rows, c.cols, c.z, c.h);
        double before = 0.0;
        for (int i = 1; i <= n; ++i)
            before += c.h[static_cast<size_t>(i)];
        const ade_grid g = ade_grid_from_state(*s);
        ade_stiff_set set;
        std::vector<unsigned char> flags(static_cast<size_t>(n) + 1, 0);
        take_stiff(g, c.stiff, flags, set);
        std::vector<double> qx(static_cast<size_t>(n) + 1, 0.0);
        std::vector<double> qy(static_cast<size_t>(n) + 1, 0.0);
        ASSERT_TRUE(ade_solve_stiff(g, c.dt, s->ov_depth.data(), qx.data(), qy.data(), set));
        std::vector<double> depth(s->ov_depth.data(), s->ov_depth.data() + n + 1);
        std::vector<double> qsum(static_cast<size_t>(n) + 1, 0.0);
        // y first, as every other step takes them.
        for (const ade_direction dir : {ade_y, ade_x}) {
            const ade_sweep_result r = ade_sweep(g, dir, c.dt, depth.data(), dir == ade_x ? qx.data() : qy.data(),
                                                 nullptr, qsum.data(), 1.0, flags.data(), true, dir == ade_y);
            ASSERT_LT(r.status, 2) << (dir == ade_x ? "x" : "y") << " sweep";
            EXPECT_EQ(r.cleanup, 0.0);
        }
        double after = 0.0;
        for (int i = 1; i <= n; ++i) {
            EXPECT_GE(depth[static_cast<size_t>(i)], 0.0) << "cell " << i;
            after += depth[static_cast<size_t>(i)];
        }
        EXPECT_NEAR(after, before, 1e-12);
        if (c.fills)
            EXPECT_GT(depth[static_cast<size_t>(c.dry)], 0.0) << "the dry cell took water in";
        else
            EXPECT_EQ(qx[static_cast<size_t>(c.dry)], 0.0) << "the face out of the dry cell";
    }
}

// The pool's cell 2 of "a dry cell beside a falling pool" above, 2 cm
// deep, over longer sub-steps: its line toward the dry cell 1 turns around
// and the solve counts on water drawn from it, which the face, carrying
// nothing, does not give. Over 100 s cell 2 still ends above zero. Over
// 150 s the face to cell 3 takes 2.6 cm out of its 2 cm: the sweeps
// carrying the faces would end below zero (and the step would restart with
// the Courant factor halved), so the solve fails instead.
TEST(StiffSolve, ASolveWhoseFacesWouldLeaveACellBelowZeroFails)
{
    for (const double dt : {100.0, 150.0}) {
        SCOPED_TRACE(dt);
        auto s = small_grid(1, 3, {0, 100.0, 99.99, 99.0}, {0, 0.0, 0.02, 0.5});
        const ade_grid g = ade_grid_from_state(*s);
        ade_stiff_set set;
        std::vector<unsigned char> flags(4, 0);
        take_stiff(g, {2, 3}, flags, set);
        std::vector<double> qx(4, 0.0), qy(4, 0.0);
        const bool taken = ade_solve_stiff(g, dt, s->ov_depth.data(), qx.data(), qy.data(), set);
        EXPECT_EQ(taken, dt < 120.0);
        EXPECT_EQ(qx[1], 0.0) << "the face out of the dry cell";
        std::vector<double> depth(s->ov_depth.data(), s->ov_depth.data() + 4);
        std::vector<double> qsum(4, 0.0);
        int status = 0;
        for (const ade_direction dir : {ade_y, ade_x})
            status = std::max(status, ade_sweep(g, dir, dt, depth.data(), dir == ade_x ? qx.data() : qy.data(),
                                                nullptr, qsum.data(), 1.0, flags.data(), true, dir == ade_y)
                                          .status);
        EXPECT_EQ(status == 2, !taken);
        if (taken) {
            EXPECT_GE(depth[2], 0.0);
        }
    }
}

// A solve that stops short of the tolerance (here at an iteration cap of
// none) is given up, and writes no discharge; one that starts within it is
// taken. The same sub-step from depths a little apart from those of the
// last solve starts that close to its answer: on this plane the balance is
// off by about a seventh of the depth moved.
TEST(StiffSolve, ASolveShortOfTheToleranceIsGivenUp)
{
    auto s = three_cell_plane();
    const ade_grid g = ade_grid_from_state(*s);
    std::vector<unsigned char> flags(4, 0);
    for (const auto& [moved, taken] : {std::pair<double, bool>{3e-4, true}, {1e-3, false}}) {
        SCOPED_TRACE("depth moved by " + std::to_string(moved));
        std::vector<double> qx(4, 0.0), qy(4, 0.0);
        ade_stiff_set set;
        set.direct_band = -1; // the multigrid's (a part this narrow is solved directly)
        take_stiff(g, {1, 2}, flags, set);
        ASSERT_TRUE(ade_solve_stiff(g, 1.0, s->ov_depth.data(), qx.data(), qy.data(), set));
        std::vector<double> depth(s->ov_depth.data(), s->ov_depth.data() + 4);
        depth[1] += moved;
        set.iteration_cap = 0;
        const std::vector<double> written = qx;
        EXPECT_EQ(ade_solve_stiff(g, 1.0, depth.data(), qx.data(), qy.data(), set), taken);
        EXPECT_EQ(set.amg.residual <= ade_stiff_tolerance, taken) << set.amg.residual;
        EXPECT_GT(set.amg.residual, 0.1 * ade_stiff_tolerance) << "the depth moved far enough to tell";
        if (!taken) {
            EXPECT_EQ(qx, written);
        }
    }
}

// A pool whose stiff set grows by its rim keeps the multigrid's coarse
// levels of the last set (its cells in their old aggregates, the new ones
// in their neighbours'): the solve agrees with one whose levels were built
// for it. A
// set that changed much builds them anew, as does the set after
// ade_keep_levels_sets in a row that kept them.
TEST(StiffSolve, ASetThatChangedLittleKeepsTheCoarseLevelsOfTheLast)
{
    const int rows = rim_pool_rows;
    const int n = rows * rim_pool_cols;
    auto s = rim_pool();
    const ade_grid g = ade_grid_from_state(*s);
    const auto block = rim_pool_columns;
    std::vector<double> qx(static_cast<size_t>(n) + 1, 0.0), qy(qx);
    const auto solve = [&](ade_stiff_set& set, std::vector<unsigned char>& flags, const std::vector<int>& cells) {
        take_stiff(g, cells, flags, set);
        EXPECT_TRUE(ade_solve_stiff(g, 5.0, s->ov_depth.data(), qx.data(), qy.data(), set));
    };
    ade_stiff_set set;
    set.direct_band = -1;
    ade_stiff_reserve(set, n, 1);
    std::vector<unsigned char> flags(static_cast<size_t>(n) + 1, 0);
    const auto counts = [&] { return std::pair<long long, long long>{set.setups, set.kept_levels}; };

    solve(set, flags, block(30));
    EXPECT_EQ(counts(), (std::pair<long long, long long>{1, 0}));
    const std::vector<int> grown = block(32); // 32 cells more: 6.7 % new
    solve(set, flags, grown);
    EXPECT_EQ(counts(), (std::pair<long long, long long>{1, 1}));
    {
        ade_stiff_set own;
        own.direct_band = -1;
        ade_stiff_reserve(own, n, 1);
        std::vector<unsigned char> own_flags(static_cast<size_t>(n) + 1, 0);
        solve(own, own_flags, grown);
        EXPECT_EQ(own.setups, 1);
        for (const int i : grown)
            EXPECT_NEAR(ade_stiff_change(set, i), ade_stiff_change(own, i), 2 * ade_stiff_tolerance) << "cell " << i;
        EXPECT_NE(ade_stiff_change(set, grown.back()), 0.0f);
    }
    solve(set, flags, block(40)); // 25 % new
    EXPECT_EQ(counts(), (std::pair<long long, long long>{2, 1}));
    for (int k = 0; k < ade_keep_levels_sets; ++k)
        solve(set, flags, block(k % 2 == 0 ? 39 : 40)); // 2.5 % new or gone
    EXPECT_EQ(counts(), (std::pair<long long, long long>{2, 1 + ade_keep_levels_sets}));
    solve(set, flags, block(39));
    EXPECT_EQ(counts(), (std::pair<long long, long long>{3, 1 + ade_keep_levels_sets}));
}


// A solve whose kept coarse levels do not bring it to the tolerance within
// its iterations goes on from where it stopped with levels built anew: it
// takes the same sub-step as a solve whose levels were built for it. (The
// cycles used to leave their last residual in place of the right-hand
// side, and the solve went on against that: it failed, or came out with a
// pool's changes near 0 and its faces written from them; on the rugged
// terrain a full pit then stood 2 cm above the rim it spills over.) Here
// the pool of the test above, grown by its rim, its kept levels allowed
// two iterations.
TEST(StiffSolve, ASolveGoneOnWithNewLevelsTakesTheSameSubStep)
{
    const int n = rim_pool_rows * rim_pool_cols;
    auto s = rim_pool();
    const ade_grid g = ade_grid_from_state(*s);
    const auto block = rim_pool_columns;
    const std::vector<int> grown = block(32);
    const auto solve = [&](ade_stiff_set& set, const std::vector<int>& cells, std::vector<double>& qx,
                           std::vector<double>& qy, std::vector<unsigned char>& flags) {
        take_stiff(g, cells, flags, set);
        return ade_solve_stiff(g, 5.0, s->ov_depth.data(), qx.data(), qy.data(), set);
    };
    std::vector<double> qx(static_cast<size_t>(n) + 1, 0.0), qy(qx), own_qx(qx), own_qy(qx);
    std::vector<unsigned char> flags(static_cast<size_t>(n) + 1, 0), own_flags(flags);

    ade_stiff_set set;
    set.direct_band = -1;
    ASSERT_TRUE(solve(set, block(30), qx, qy, flags));
    set.iteration_cap = 2;
    ASSERT_TRUE(solve(set, grown, qx, qy, flags));
    EXPECT_EQ(set.kept_levels, 1);
    EXPECT_EQ(set.setups, 2) << "the kept levels fell short; built anew, the solve went on";

    ade_stiff_set own;
    own.direct_band = -1;
    ASSERT_TRUE(solve(own, grown, own_qx, own_qy, own_flags));
    EXPECT_EQ(own.setups, 1);
    EXPECT_GT(own.iterations, 4) << "more than the two the kept levels were allowed";
    double largest = 0.0;
    for (const int i : grown) {
        EXPECT_NEAR(ade_stiff_change(set, i), ade_stiff_change(own, i), 2 * ade_stiff_tolerance) << "cell " << i;
        largest = std::max(largest, static_cast<double>(std::fabs(ade_stiff_change(own, i))));
    }
    EXPECT_GT(largest, 20 * ade_stiff_tolerance) << "the pool moves by more than the tolerance";
    // The faces within what the tolerance leaves: a balance off by it over
    // the sub-step is tolerance x area / 5 s = 2e-3 m3/s (the largest face
    // carries about 0.9 m3/s).
    const double q_off = ade_stiff_tolerance * cell_size * cell_size / 5.0;
    for (int i = 1; i <= n; ++i) {
        EXPECT_NEAR(qx[static_cast<size_t>(i)], own_qx[static_cast<size_t>(i)], q_off) << "cell " << i;
        EXPECT_NEAR(qy[static_cast<size_t>(i)], own_qy[static_cast<size_t>(i)], q_off) << "cell " << i;
    }
}

// On a plain grid the faces out of the stiff cells run in a loop of their
// own; they give the bits of the general face. Here the same terrain (flow
// both ways along each direction, dry cells, retention, roughness varying
// from cell to cell, stiff cells on the grid's edge, whole rows of them
// and short runs) is solved once as a plain grid and once with an
// embankment map that stops no face.
TEST(StiffSolve, APlainGridsFacesGiveTheBitsOfTheGeneralFace)
{
    const int rows = 6;
    const int cols = 20;
    const int n = rows * cols;
    auto s = grid_of(
        rows, cols, [](int r, int c) { return 100.0 + 0.01 * std::sin(1.7 * c) + 0.008 * std::cos(2.3 * r); },
        [cols](int r, int c) {
            const int i = r * cols + c + 1;
            return (i % 7 == 0) ? 0.0 : 0.02 + 0.003 * ((i * 5) % 11);
        });
    for (int i = 1; i <= n; ++i) {
        s->retent_dep[i] = (i % 5 == 0) ? 0.004 : 0.0;
        s->dist_rough[i] = 0.03 + 0.01 * ((i * 3) % 4);
    }
    std::vector<int> stiff;
    for (int i = 1; i <= n; ++i)
        if (i % 3 != 0 || (i > cols && i <= 3 * cols) || i > 5 * cols)
            stiff.push_back(i);
    const ade_grid plain = ade_grid_from_state(*s);
    ASSERT_TRUE(plain.plain());
    ASSERT_NE(plain.retent, nullptr);
    std::vector<int> no_embankment(static_cast<size_t>(n) + 1, 0);
    ade_grid general = plain;
    general.dike = no_embankment.data();
    ASSERT_FALSE(general.plain());

    std::vector<std::vector<double>> found;
    for (const ade_grid* g : std::vector<const ade_grid*>{&plain, &general}) {
        ade_stiff_set set;
        std::vector<unsigned char> flags(static_cast<size_t>(n) + 1, 0);
        take_stiff(*g, stiff, flags, set);
        std::vector<double> qx(static_cast<size_t>(n) + 1, 0.0), qy(qx);
        ASSERT_TRUE(ade_solve_stiff(*g, 5.0, s->ov_depth.data(), qx.data(), qy.data(), set));
        qx.insert(qx.end(), qy.begin(), qy.end());
        found.push_back(qx);
    }
    EXPECT_TRUE(found[0] == found[1]);
    long long flowing = 0;
    for (const double q : found[0])
        flowing += q != 0.0;
    EXPECT_GT(flowing, 40);
}

// The grid of the test above with column 100 left to the explicit sweeps
// and column 101 moved: in the moving set's solve each cell of column 101
// takes from an explicit cell west of it and gives to a quiet (held) cell
// east of it. The discharges booked on every moving cell's faces bring the
// change its solve found.
TEST(StiffSolve, AMovingCellBesideAHeldOneBooksTheFaceItTakesFromOutside)
{
    const int side = 170;
    const int n = side * side;
    const auto pool = [](int c) { return c < 60; };
    auto s = pool_beside_film(side, pool);
    const ade_grid g = ade_grid_from_state(*s);
    std::vector<int> stiff;
    for (int i = 1; i <= n; ++i)
        if ((i - 1) % side != 100)
            stiff.push_back(i);
    ade_stiff_set set;
    std::vector<unsigned char> flags(static_cast<size_t>(n) + 1, 0);
    std::vector<double> qx(static_cast<size_t>(n) + 1, 0.0), qy(qx);
    set.step = 30.0;
    for (int step = 0; step < 2; ++step) {
        take_stiff(g, stiff, flags, set);
        if (step == 1)
            for (size_t j = 0; j < stiff.size(); ++j)
                for (int w = 0; w < ade_warm_starts; ++w)
                    set.last_delta[ade_warm_starts * j + w] = (stiff[j] - 1) % side == 101 ? 0.01f : 0.0f;
        for (int sub = 0; sub < (step == 0 ? 3 : 2); ++sub) {
            set.sub_step = sub;
            ASSERT_TRUE(ade_solve_stiff(g, 10.0, s->ov_depth.data(), qx.data(), qy.data(), set));
        }
    }
    ASSERT_TRUE(set.moving);
    int checked = 0;
    int beside_held = 0;
    double worst = 0.0;
    for (const int c : set.moving->cells) {
        const int w = g.left[c], north = g.above[c];
        const double net = ((w ? qx[w] : 0.0) - qx[c]) + ((north ? qy[north] : 0.0) - qy[c]);
        const double booked = net * 10.0 / (cell_size * cell_size);
        const double solved = ade_stiff_change(*set.moving, c);
        worst = std::max(worst, std::fabs(booked - solved) / (std::fabs(solved) + 1e-9));
        ++checked;
        beside_held += (c - 1) % side == 101;
    }
    EXPECT_EQ(checked, beside_held);
    EXPECT_EQ(checked, side);
    EXPECT_LT(worst, 1e-6); // the changes are kept as floats
    ade_end_stiff_step(set);
}
