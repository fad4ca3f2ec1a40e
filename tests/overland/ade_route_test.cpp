// The ADE and ADE-PC schemes over whole overland steps: sub-step control,
// restarts, fatal stops, the outlet, conservation and the process-wide
// work state across runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "core/error_state.h"
#include "overland/ade/ade_kernels.h"
#include "overland/overland_fixture.h"
#include "overland/overland_steps.h"
#include "overland/stiff/ade_stiff_set.h"

using overland_test::make_plane;
using overland_test::plane_desc;
using overland_test::surface_volume;

namespace
{

struct AdeRoute : testing::Test {
    ade_state st;
    void SetUp() override { error_state_clear(); }
    void TearDown() override { error_state_clear(); }
};

// Routes `steps` overland steps; returns the outlet volume (or -1).
double route(model_state& s, ade_state& st, double step, int steps)
{
    double out = 0.0;
    for (int k = 0; k < steps; ++k) {
        const double v = ade_overland_route(s, st, step);
        if (v < 0.0)
            return v;
        out += v;
        s.sweep_order = s.sweep_order == 1 ? 2 : 1;
    }
    return out;
}

// Water on the open parts of the cells, m3.
double open_volume(const model_state& s, double dx)
{
    double v = 0.0;
    for (int i = 1; i <= s.num_cells; ++i)
        v += s.ov_depth[i] * (1.0 - s.ov_block_frac[i]);
    return v * dx * dx;
}

bool has_negative(const model_state& s)
{
    for (int i = 1; i <= s.num_cells; ++i)
        if (!(s.ov_depth[i] >= 0.0))
            return true;
    return false;
}

} // namespace

TEST_F(AdeRoute, SubStepStartsWithTheWholeStepAndGrowsToIt)
{
    plane_desc desc;
    desc.depth = 0.002; // slow, stable flow
    auto s = make_plane(desc);
    ASSERT_GE(ade_overland_route(*s, st, 60.0), 0.0);
    EXPECT_EQ(st.calls_made, 1);
    EXPECT_DOUBLE_EQ(st.last_dt, 60.0); // first call: the whole step, which the depths allow
    EXPECT_EQ(st.stable_count, 1);

    // A later call starts from the sub-step that ended the previous step and
    // grows it by 1.4 while the pre-check finds the flow stable.
    st.last_dt = 10.0;
    ASSERT_GE(ade_overland_route(*s, st, 60.0), 0.0);
    EXPECT_DOUBLE_EQ(st.last_dt, 14.0);
    EXPECT_EQ(st.stable_count, 2);
    for (int k = 0; k < 10; ++k) {
        ASSERT_GE(ade_overland_route(*s, st, 60.0), 0.0);
        EXPECT_LE(st.last_dt, 60.0);
    }
    // 14, 19.6, 27.4, 38.4, 53.8, then the whole step: a sub-step that 1.4
    // would carry past the step grows to it (it used to stay at 53.8 s,
    // and the step in two sub-steps).
    EXPECT_DOUBLE_EQ(st.last_dt, 60.0);
    const long long sweeps = st.sweeps;
    ASSERT_GE(ade_overland_route(*s, st, 60.0), 0.0);
    EXPECT_EQ(st.sweeps - sweeps, 2) << "one sub-step";
}

// The sub-step grows while the pre-check finds the depth changes below 0.9
// of their bound (a quarter of the depth), by 1.4 at most and no further
// than to 0.9. The last step left one face of a 2 cm plane carrying q, all
// others nothing: the cells beside it change by q dt / dx2, 20 q over
// 10 s against a quarter of 2 cm. The sub-step used to grow only below a
// half (by 1.4), and stayed at 10 s from 0.5 to 1.
TEST_F(AdeRoute, SubStepGrowsTowardNineTenthsOfTheChangeBound)
{
    const struct {
        double q;       // m3/s
        double next_dt; // s
    } cases[] = {
        {0.010, 14.0}, // 0.2 of the bound: by 1.4
        {0.030, 14.0}, // 0.6: by 1.4, which stays below 0.9
        {0.0375, 12.0}, // 0.75: to 0.9 of the bound
        {0.0475, 10.0}, // 0.95: stays
    };
    for (const auto& c : cases) {
        ade_state state;
        plane_desc desc;
        desc.depth = 0.02;
        auto s = make_plane(desc);
        ASSERT_GE(ade_overland_route(*s, state, 60.0), 0.0);
        for (int i = 1; i <= s->num_cells; ++i) {
            s->ov_depth[i] = 0.02;
            state.sweep_qx[static_cast<size_t>(i)] = i == 5 ? c.q : 0.0;
            state.sweep_qy[static_cast<size_t>(i)] = 0.0;
        }
        state.last_dt = 10.0;
        ASSERT_GE(ade_overland_route(*s, state, 60.0), 0.0);
        EXPECT_DOUBLE_EQ(state.last_dt, c.next_dt) << "q " << c.q;
        EXPECT_EQ(state.shrinks + state.restarts, 0) << "q " << c.q;
    }
}

TEST_F(AdeRoute, CourantFactorRecoversAfterManyStablePrechecks)
{
    plane_desc desc;
    desc.depth = 0.002;
    auto s = make_plane(desc);
    ASSERT_GE(ade_overland_route(*s, st, 60.0), 0.0);
    st.courant = 0.5;
    st.stable_count = 100;
    ASSERT_GE(ade_overland_route(*s, st, 60.0), 0.0);
    EXPECT_EQ(st.courant, 1.0);
    EXPECT_EQ(st.stable_count, 0);
    ASSERT_GE(ade_overland_route(*s, st, 60.0), 0.0);
    EXPECT_EQ(st.courant, 1.0); // never beyond 1.0
}

// After failed sweeps halved it, the Courant factor comes back while the
// flow's rate of change, not room to grow, sets the sub-step: here a front
// running down a plane from ten deep cells. Counting only the pre-checks
// with room to grow kept a halved factor for good (the factor itself sets
// the sub-step that the change then just fills), and a run took sixteen
// times as many sub-steps for hours after one failed sweep.
TEST_F(AdeRoute, CourantFactorRecoversWhileTheFlowSetsTheSubStep)
{
    plane_desc desc;
    desc.cols = 50;
    desc.slope_x = 1e-3;
    desc.depth = 0.02;
    auto s = make_plane(desc);
    for (int i = 1; i <= 10; ++i)
        s->ov_depth[i] = 0.2;
    ASSERT_GE(ade_overland_route(*s, st, 10.0), 0.0);
    st.courant = 1.0 / 16.0;
    st.stable_count = 0;
    ASSERT_GE(route(*s, st, 10.0, 110), 0.0);
    EXPECT_EQ(st.courant, 1.0 / 8.0);
}

TEST_F(AdeRoute, FailedSweepsRestartAndConserveWater)
{
    // Steep, smooth and shallow: a 60 s sweep would empty cells many times
    // over, so the step restarts with shorter sub-steps.
    plane_desc desc;
    desc.cols = 8;
    desc.dx = 1.0;
    desc.slope_x = 0.5;
    desc.n = 0.01;
    desc.depth = 0.02;
    auto s = make_plane(desc);
    const double before = surface_volume(*s);
    const double out = route(*s, st, 60.0, 3);
    ASSERT_GE(out, 0.0);
    EXPECT_LT(st.courant, 1.0);
    EXPECT_LT(st.last_dt, 60.0);
    EXPECT_FALSE(has_negative(*s));
    EXPECT_NEAR(surface_volume(*s) + out - s->ov_cleanup_volume, before, 1e-12 * before);
    EXPECT_LT(s->ov_cleanup_volume, 1e-6 * before);
}

TEST_F(AdeRoute, SubStepBelowTheMinimumStopsTheRun)
{
    plane_desc desc;
    desc.cols = 3;
    desc.depth = 0.1;
    auto s = make_plane(desc);
    s->dist_rough[1] = 0.0; // an infinite discharge fails every sweep
    testing::internal::CaptureStdout();
    const double out = ade_overland_route(*s, st, 60.0);
    const std::string text = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, -1.0);
    EXPECT_EQ(error_state.raised, 1);
    EXPECT_NE(text.find("The ADE overland routing time step is getting really small\n"
                        "Your time step is "),
              std::string::npos)
        << text;
    // No sub-step was checked before the failure: no cell is named, never
    // the cell 0 that does not exist.
    EXPECT_NE(text.find(" seconds \nMinimum time step allowed for your problem is 0.000100 seconds \n"
                        "Reduce the model time step by a factor of 2 and try again.\n"
                        "Program stopped.\n"),
              std::string::npos)
        << text;
}

TEST_F(AdeRoute, NonFiniteRoughnessNeverBlamesCellZero)
{
    plane_desc desc;
    desc.cols = 3;
    desc.depth = 0.1;
    auto s = make_plane(desc);
    s->dist_rough[2] = std::numeric_limits<double>::quiet_NaN();
    testing::internal::CaptureStdout();
    const double out = ade_overland_route(*s, st, 60.0);
    const std::string text = testing::internal::GetCapturedStdout();
    ASSERT_EQ(out, -1.0) << text;
    EXPECT_EQ(text.find("cell 0"), std::string::npos) << text;
    EXPECT_NE(text.find("The overland depth of cell "), std::string::npos) << text;
}

TEST_F(AdeRoute, BlockedOutletCellKeepsTheBalanceInBothSchemes)
{
    // The outlet cell is half blocked: its water stands on half its area,
    // so a depth there holds half the volume of an open cell's depth. What
    // leaves through the outlet must be what the cells lose.
    for (int overtype : {2, 3}) {
        SCOPED_TRACE("OVERTYPE " + std::to_string(overtype));
        st = ade_state();
        error_state_clear();
        plane_desc desc;
        desc.depth = 0.05;
        desc.overtype = overtype;
        auto s = make_plane(desc);
        const int n = s->num_cells;
        s->ovr_flow_block = 1;
        s->ov_block_frac.assign(n, 0.0);
        s->ov_block_frac[n] = 0.5;
        s->ovr_flow_block_frac.assign(n, 4, 0.0);
        const auto stored = [&] { return open_volume(*s, desc.dx); };
        const double before = stored();
        const double out = route(*s, st, 10.0, 60);
        ASSERT_GT(out, 0.1 * before);
        EXPECT_FALSE(has_negative(*s));
        EXPECT_NEAR(stored() + out - s->ov_cleanup_volume, before, 1e-9 * before);
    }
}

// A level pool whose every other cell is mostly blocked: the water of such
// a cell stands on its open part, so the same faces move its depth several
// times as fast. Weighed against the whole cell, those cells stayed
// explicit at a sub-step near 0.1 s, below which the change test is off,
// and the pool kept a sawtooth of up to 0.25 m; it now levels.
TEST_F(AdeRoute, APoolOfPartlyBlockedCellsLevels)
{
    plane_desc desc;
    desc.cols = 20;
    desc.slope_x = 0.0; // level ground; the outlet slope is 0, so the pool is closed
    desc.depth = 0.5;
    auto s = make_plane(desc);
    const int n = s->num_cells;
    s->ovr_flow_block = 1;
    s->ov_block_frac.assign(n, 0.0);
    s->ovr_flow_block_frac.assign(n, 4, 0.0);
    for (int i = 1; i <= n; ++i) {
        s->ov_depth[i] += i % 2 ? 0.01 : -0.01;
        if (i % 2 == 0)
            s->ov_block_frac[i] = 0.85 + 0.004 * i;
    }
    const auto stored = [&] { return open_volume(*s, desc.dx); };
    const double before = stored();
    ASSERT_GE(route(*s, st, 1.0, 600), 0.0);
    double low = s->ov_depth[1];
    double high = low;
    for (int i = 2; i <= n; ++i) {
        low = std::min(low, s->ov_depth[i]);
        high = std::max(high, s->ov_depth[i]);
    }
    EXPECT_LT(high - low, 1e-3);
    EXPECT_NEAR(stored(), before, 1e-9 * before);
}

// A stiff solve that fails starts the step again with half the sub-step,
// on which it comes within reach (here no iteration is allowed, on a level
// pool given a sawtooth: only a short sub-step starts close enough to its
// answer). The explicit cells did not fail: their Courant factor stays.
// Halving it too kept every later step at shorter sub-steps for a hundred
// steps after one slow solve.
TEST_F(AdeRoute, AFailedSolveShortensTheSubStepAndLeavesTheCourantFactor)
{
    plane_desc desc;
    desc.cols = 20;
    desc.slope_x = 0.0;
    desc.depth = 0.5;
    auto s = make_plane(desc);
    st.stiff.direct_band = -1; // the multigrid's solve (a part this narrow is solved directly)
    const auto saw = [&] {
        for (int i = 1; i <= s->num_cells; ++i)
            s->ov_depth[i] += i % 2 ? 0.01 : -0.01;
    };
    saw();
    ASSERT_GE(route(*s, st, 10.0, 3), 0.0);
    const double courant = st.courant;
    const long long restarts = st.restarts;
    saw();
    const double before = surface_volume(*s);
    st.stiff.iteration_cap = 0;
    const double out = ade_overland_route(*s, st, 10.0);
    ASSERT_GE(out, 0.0);
    EXPECT_GT(st.restarts, restarts);
    EXPECT_EQ(st.courant, courant);
    EXPECT_NEAR(surface_volume(*s) + out, before, 1e-12 * before);
}

TEST_F(AdeRoute, DepthCheckAtTheStartOfTheStep)
{
    struct start_case {
        double depth;
        const char* message;
        bool stops;
    };
    const start_case cases[] = {
        {std::numeric_limits<double>::quiet_NaN(),
         "Overland depth is NaN at beginning of overland routing time step in cell 2 \nProgram stopped.\n",
         true},
        {-2e-5,
         "Negative depth encountered at the beginning of the overland routing time step in cell 2 \n"
         "Program stopped.\n",
         true},
        {-2e-6, "Negative depth encountered at the beginning of the overland routing time step in cell 2 \n",
         false},
    };
    for (const start_case& c : cases) {
        error_state_clear();
        plane_desc desc;
        desc.cols = 3;
        desc.depth = 0.01;
        auto s = make_plane(desc);
        s->ov_depth[2] = c.depth;
        testing::internal::CaptureStdout();
        const double out = ade_overland_route(*s, st, 10.0);
        const std::string text = testing::internal::GetCapturedStdout();
        EXPECT_EQ(text.rfind(c.message, 0), 0u) << text;
        EXPECT_EQ(out < 0.0, c.stops) << c.message;
        EXPECT_EQ(error_state.raised, c.stops ? 1 : 0) << c.message;
        if (!c.stops) {
            // The water the clipping adds is booked, never lost from the balance.
            EXPECT_NEAR(s->ov_cleanup_volume, 2e-6 * 100.0, 1e-15);
            EXPECT_FALSE(has_negative(*s));
        }
    }
}

// A drain far stiffer than the sub-step drains by backward Euler: the
// outlet keeps the depth h whose discharge over the step takes it there,
// h + dt Q(h) / A = h0 (found here by bisection), and books exactly the
// depth it lost; an explicit drain would empty the cell and ring.
TEST_F(AdeRoute, StiffOutletDrainsByBackwardEulerAndBooksWhatItLost)
{
    plane_desc desc;
    desc.cols = 1;
    desc.depth = 0.001;
    auto s = make_plane(desc);
    s->outslope = 100.0;
    const double h0 = 0.001;
    const double area = desc.dx * desc.dx;
    auto q = [&](double h) { return std::pow(h, 5.0 / 3.0) / desc.n * std::sqrt(100.0) * desc.dx; };
    double lo = 0.0, hi = h0;
    for (int k = 0; k < 200; ++k) {
        const double mid = 0.5 * (lo + hi);
        (mid + 60.0 * q(mid) / area > h0 ? hi : lo) = mid;
    }
    const double out = ade_overland_route(*s, st, 60.0);
    EXPECT_NEAR(s->ov_depth[1], lo, 1e-12);
    EXPECT_GT(s->ov_depth[1], 0.0);
    EXPECT_NEAR(out, (h0 - s->ov_depth[1]) * area, 1e-12);
}

TEST_F(AdeRoute, OtherSchemeNumbersMoveNoWater)
{
    plane_desc desc;
    desc.depth = 0.05;
    desc.overtype = 7;
    auto s = make_plane(desc);
    EXPECT_EQ(ade_overland_route(*s, st, 60.0), 0.0);
    for (int i = 1; i <= s->num_cells; ++i)
        EXPECT_EQ(s->ov_depth[i], 0.05);
}

TEST_F(AdeRoute, BothSchemesConserveWaterOnATwoDimensionalPlane)
{
    for (int overtype : {2, 3}) {
        plane_desc desc;
        desc.rows = 6;
        desc.cols = 9;
        desc.slope_y = 0.004;
        desc.depth = 0.02;
        desc.overtype = overtype;
        auto s = make_plane(desc);
        s->ov_depth[20] = 0.3; // a mound that spreads both ways
        const double before = surface_volume(*s);
        const double out = route(*s, st, 2.0, 300); // within ADE-PC's stable range
        ASSERT_GE(out, 0.0) << overtype;
        EXPECT_GT(out, 0.0) << overtype;
        EXPECT_NEAR(surface_volume(*s) + out - s->ov_cleanup_volume, before, 1e-12 * before) << overtype;
    }
}

TEST_F(AdeRoute, FixedHeadCellsKeepTheirDepthAndBookTheExchange)
{
    for (int overtype : {2, 3}) {
        plane_desc desc;
        desc.cols = 6;
        desc.depth = 0.05;
        desc.overtype = overtype;
        auto s = make_plane(desc);
        s->ov_boundary = 1;
        s->boundary_type.assign(6, 0);
        s->boundary_type[3] = 3;
        s->ov_depth[3] = 0.2;
        const double before = surface_volume(*s);
        const double out = route(*s, st, 2.0, 150);
        ASSERT_GE(out, 0.0);
        EXPECT_EQ(s->ov_depth[3], 0.2) << overtype;
        EXPECT_GT(s->head_bc_in_total, 0.0) << overtype;
        EXPECT_NEAR(surface_volume(*s) + out,
                    before + s->head_bc_in_total - s->head_bc_out_total + s->ov_cleanup_volume,
                    1e-12 * before)
            << overtype;
    }
}

TEST_F(AdeRoute, LaterRunsWithMoreCellsAndAnotherGridSize)
{
    // The work state outlives a run; a later, larger run of the same process
    // gets work arrays of its own size and its own cell area.
    plane_desc small;
    small.cols = 4;
    small.depth = 0.01;
    auto a = make_plane(small);
    ASSERT_GE(route(*a, st, 10.0, 3), 0.0);

    for (int overtype : {2, 3}) {
        plane_desc big;
        big.rows = 5;
        big.cols = 30;
        big.dx = 4.0;
        big.depth = 0.01;
        big.overtype = overtype;
        auto b = make_plane(big);
        const double before = surface_volume(*b);
        const double out = route(*b, st, 7.0, 10);
        ASSERT_GE(out, 0.0);
        EXPECT_GE(st.saved_depth.size(), 151u);
        EXPECT_DOUBLE_EQ(st.cell_area, 16.0);
        EXPECT_DOUBLE_EQ(st.step_over_area, 7.0 / 16.0);
        EXPECT_DOUBLE_EQ(st.min_dt, 4e-5);
        EXPECT_NEAR(surface_volume(*b) + out - b->ov_cleanup_volume, before, 1e-12 * before);
    }
}

TEST_F(AdeRoute, ChannelLakeCellsKeepTheirDepthAndTakeTheInflow)
{
    plane_desc desc;
    desc.cols = 5;
    desc.depth = 0.05;
    auto s = make_plane(desc);
    s->chan_lakes = 1;
    s->num_lakes = 1;
    s->lake_mask.assign(5, 0);
    s->lake_mask[4] = 1;
    s->lake_elev.assign(1, s->ground_elev[4]);
    s->lake_volume.assign(1, 0.0);
    s->prevlake_volume.assign(1, 0.0);
    // A lake without a curve or a search list: its stage stays.
    for (ivec* v : {&s->numpts, &s->lake_cells, &s->yes_defined_curve_lake})
        v->assign(1, 0);
    s->lake_area.assign(1, 0.0);
    alloc_overland_routing(*s);
    const double before = surface_volume(*s);
    double out = 0.0;
    double gained = 0.0;
    for (int k = 0; k < 20; ++k) {
        const double v = ade_overland_route(*s, st, 10.0);
        ASSERT_GE(v, 0.0);
        out += v;
        gained += s->lake_in_dv[1] - s->lake_out_dv[1];
    }
    EXPECT_EQ(s->ov_depth[4], 0.05);
    EXPECT_GT(s->lake_volume[1], 0.0);
    EXPECT_NEAR(s->lake_volume[1], gained, 1e-12);
    // Lake cell water is the lake's, not the surface's.
    EXPECT_NEAR(surface_volume(*s) + out + s->lake_volume[1], before, 1e-12 * before);
}

// ADE-PC drains the outlet in its predictor too, so the corrector's face into
// the outlet sees the lowered surface. Over one short step the scheme is
// second order: against a reference of many tiny steps, the depths of one
// step agree far more closely than a drain of the wrong sign allows.
TEST_F(AdeRoute, PredictorCorrectorDrainsTheOutletInBothHalves)
{
    plane_desc desc;
    desc.cols = 2;
    desc.depth = 0.1;
    desc.overtype = 3;
    const auto run = [&](double step, int steps) {
        st = ade_state();
        auto s = make_plane(desc);
        const double out = route(*s, st, step, steps);
        EXPECT_GE(out, 0.0);
        return s->ov_depth[1];
    };
    const double ref = run(0.001, 2000);
    const double one = run(2.0, 1);
    // 1.1e-4 m off with the drain as it is; 3.1e-4 m with the predictor's
    // drain of the wrong sign.
    EXPECT_NEAR(one, ref, 2e-4);
}

// A square plane falling 1 % along the rows and 0.5 % along the columns to a
// draining corner, with a roughness that varies from cell to cell, drains
// from a uniform depth. Turned to drain to each of the four corners, and
// transposed (which swaps the two sweeps, so it starts with the other
// sweep), it must pass the same water through the outlet and leave the same
// depths on the same cells: the faces in every direction follow the same
// law, whichever cell the flow leaves.
TEST_F(AdeRoute, PlaneTurnedToEachCornerDrainsAlike)
{
    const int size = 20;
    const double dx = 10.0;
    struct turned {
        const char* name;
        bool bottom;
        bool right;
        bool transposed;
    };
    const turned turns[] = {
        {"bottom right", true, true, false}, {"bottom left", true, false, false},
        {"top right", false, true, false},   {"top left", false, false, false},
        {"bottom right, transposed", true, true, true}, {"bottom left, transposed", true, false, true},
        {"top right, transposed", false, true, true},   {"top left, transposed", false, false, true},
    };
    // Row and column of the unturned plane at row r, column c of a turned one.
    const auto unturned = [&](const turned& t, int r, int c) {
        if (t.transposed)
            std::swap(r, c);
        return std::pair<int, int>{t.bottom ? r : size + 1 - r, t.right ? c : size + 1 - c};
    };
    struct result {
        std::vector<double> outflow;                  // per step, m3
        std::vector<std::vector<double>> depth;       // by unturned row and column
        long long implicit = 0;
    };
    std::vector<result> results;
    for (const turned& t : turns) {
        SCOPED_TRACE(t.name);
        st = ade_state();
        plane_desc desc;
        desc.rows = size;
        desc.cols = size;
        desc.dx = dx;
        desc.depth = 0.1;
        auto s = make_plane(desc);
        for (int r = 1; r <= size; ++r)
            for (int c = 1; c <= size; ++c) {
                const auto [ur, uc] = unturned(t, r, c);
                const int i = overland_test::cell_of(desc, r, c);
                s->ground_elev[i] = 100.0 - 0.01 * dx * (uc - 1) - 0.005 * dx * (ur - 1);
                s->dist_rough[i] = 0.03 + 0.005 * ((3 * ur + 7 * uc) % 5);
                if (ur == size && uc == size)
                    s->outlet_cell = i;
            }
        s->outslope = 0.01;
        s->sweep_order = t.transposed ? 2 : 1;
        result res;
        for (int k = 0; k < 60; ++k) {
            const double v = route(*s, st, 10.0, 1);
            ASSERT_GE(v, 0.0);
            res.outflow.push_back(v);
        }
        res.depth.assign(size + 1, std::vector<double>(size + 1, 0.0));
        for (int r = 1; r <= size; ++r)
            for (int c = 1; c <= size; ++c) {
                const auto [ur, uc] = unturned(t, r, c);
                res.depth[ur][uc] = s->ov_depth[overland_test::cell_of(desc, r, c)];
            }
        res.implicit = st.implicit_updates;
        results.push_back(res);
    }
    // The implicit solve stops at a residual of ade_stiff_tolerance (m) per
    // cell, and the turned planes number their stiff cells in other orders,
    // so the solves stop at other points within it: the depths may differ
    // by a few times that, and a step's outflow by the outlet's area times
    // it. (With the solve run to 1e-10 m they agree to 1e-10 m.)
    const result& ref = results[0];
    EXPECT_GT(ref.implicit, 0); // the corner took the implicit update
    const double depth_tol = 3.0 * ade_stiff_tolerance;
    const double volume_tol = 2.0 * dx * dx * ade_stiff_tolerance;
    for (size_t k = 1; k < results.size(); ++k) {
        SCOPED_TRACE(turns[k].name);
        const result& got = results[k];
        for (size_t j = 0; j < ref.outflow.size(); ++j)
            EXPECT_NEAR(got.outflow[j], ref.outflow[j], volume_tol) << "step " << j + 1;
        for (int r = 1; r <= size; ++r)
            for (int c = 1; c <= size; ++c)
                EXPECT_NEAR(got.depth[r][c], ref.depth[r][c], depth_tol) << "row " << r << ", column " << c;
    }
}

// Between steps the overland step replaces the state's face discharges with
// their means over the step (for the outputs and the sediment). The routing
// steers its next step by the discharges of its own last sub-step instead
// (a cell that swings back and forth within a step looks still in the
// means). So what the state's discharges hold between steps moves nothing:
// two twin planes, one whose state discharges are replaced with the means
// after every step, drain alike to the last bit.
TEST_F(AdeRoute, NextStepIsSteeredByTheLastSubStepNotByTheStepMeans)
{
    plane_desc desc;
    desc.rows = 20;
    desc.cols = 20;
    desc.slope_y = 0.005;
    desc.depth = 0.1;
    std::unique_ptr<model_state> twins[2] = {make_plane(desc), make_plane(desc)};
    ade_state states[2];
    for (auto& s : twins)
        for (int i = 1; i <= s->num_cells; ++i)
            s->dist_rough[i] = 0.03 + 0.005 * ((i * 7) % 5);
    const double step = 10.0;
    long long sweeps = 0;
    for (int k = 0; k < 30; ++k) {
        double out[2];
        for (int t = 0; t < 2; ++t) {
            model_state& s = *twins[t];
            out[t] = ade_overland_route(s, states[t], step);
            ASSERT_GE(out[t], 0.0);
            if (t == 1)
                for (int i = 1; i <= s.num_cells; ++i) {
                    s.ov_qx[i] = s.ov_qx_sum[i] / step;
                    s.ov_qy[i] = s.ov_qy_sum[i] / step;
                }
            s.sweep_order = s.sweep_order == 1 ? 2 : 1;
        }
        EXPECT_EQ(out[0], out[1]) << "step " << k + 1;
        for (int i = 1; i <= twins[0]->num_cells; ++i)
            ASSERT_EQ(twins[0]->ov_depth[i], twins[1]->ov_depth[i]) << "step " << k + 1 << ", cell " << i;
        sweeps = states[0].sweeps;
    }
    EXPECT_GT(sweeps, 2 * 2 * 30); // steps of several sub-steps, whose means differ from the last
}

// A cell that the sweep finds changing faster than the change test allows
// (more than a quarter of its depth) shortens the rest of its step to 0.6
// of the sub-step. The next step starts again from the sub-step that the
// pre-check allowed (and checks it against the discharges this step
// left): starting from the shortened one, which grows back by 1.4 a step,
// one cell reached by a front cost three steps of extra sub-steps, and on
// a rough surface with pits the steps took 4.3 sub-steps instead of 3.5.
TEST_F(AdeRoute, AShortenedSubStepLastsOnlyForItsStep)
{
    plane_desc desc;
    desc.cols = 20;
    desc.depth = 0.002; // slow, stable flow: the sub-step grows to the step
    auto s = make_plane(desc);
    ASSERT_GE(route(*s, st, 10.0, 3), 0.0);
    ASSERT_DOUBLE_EQ(st.last_dt, 10.0);
    // A slug upstream of a cell just over 1 cm deep: its inflow, which the
    // last discharges do not show, fills it by far more than a quarter.
    s->ov_depth[5] = 0.05;
    s->ov_depth[6] = 0.011;
    st.last_dt = 5.0; // grows to 7 s: the step in two sub-steps of 5 s
    const double before = surface_volume(*s);
    const long long sweeps = st.sweeps;
    const double out = ade_overland_route(*s, st, 10.0);
    ASSERT_GE(out, 0.0);
    EXPECT_GT(st.sweeps - sweeps, 4) << "the step went on in shorter sub-steps";
    EXPECT_EQ(st.restarts, 0);
    EXPECT_DOUBLE_EQ(st.last_dt, 7.0);
    EXPECT_NEAR(surface_volume(*s) + out, before, 1e-12 * before);
}
