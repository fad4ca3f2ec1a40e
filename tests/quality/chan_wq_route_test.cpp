// The dissolved channel routing scheme: Courant-limited sub-steps (one when
// the Courant number is at most 0.5, never below 0.1 s by the Courant rule),
// the iteration limit that shortens later sub-steps, a failed sub-step that
// restarts from the state at the start of the step, the collapse below
// 0.01 s, dry nodes and lakes of no volume; mass is conserved throughout,
// what the outlet node passes on counted as having left.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numeric>
#include <vector>

#include "core/model_state.h"
#include "quality/chan_wq_fixture.h"
#include "quality/chan_wq_route.h"

namespace
{

using namespace chan_wq_fixture;

// Sizes the scheme for one thread, fills the network view and puts mass g
// at node n of link l (concentration mass / volume).
chan_wq_work& prepare(model_state& s, int l, int n, double mass)
{
    EXPECT_TRUE(chan_wq_setup(s, 1));
    chan_wq_net_fill(s, s.wq_net);
    chan_wq_work& w = s.wq_work[0];
    const int j = s.node_dim * l + n;
    w.M[j] = mass;
    w.C[j] = mass / (area * dx);
    return w;
}

double held(const model_state& s, const chan_wq_work& w)
{
    double m = 0.0;
    for (int l = 1; l <= s.num_links; ++l)
        if (!(s.ltype[l] & (32 | 64)))
            for (int k = 1; k <= nodes; ++k) {
                const double v = w.M[static_cast<std::size_t>(s.node_dim * l + k)];
                EXPECT_GE(v, 0.0);
                m += v;
            }
    return m;
}

} // namespace

TEST(ChanWqRoute, CourantNumberSetsTheSubStepsAndMassIsKept)
{
    struct courant_case {
        double qv, dt;
        int substeps;
    };
    // Courant number over the whole step qv / (dx x area) = qv / 500.
    const courant_case cases[] = {
        {250.0, 60.0, 1},  // 0.5: one sub-step
        {100.0, 60.0, 1},  // 0.2
        {1000.0, 60.0, 4}, // 2.0: h = dt x 0.5 / 2, then ends on the step
        {5000.0, 1.0, 10}, // 10 over one second: 0.05 s raised to 0.1 s
    };
    for (const courant_case& c : cases) {
        auto s = make_wq_network({2, 0}, {4, 4}, c.qv);
        chan_wq_work& w = prepare(*s, 1, 2, 1000.0);
        ASSERT_EQ(chan_wq_route(s->wq_net, *s, w, c.dt), 0);
        EXPECT_EQ(w.substeps, c.substeps) << c.qv;
        EXPECT_GE(w.last_h, 0.1 - 1e-12) << c.qv;
        EXPECT_NEAR(held(*s, w) + w.outlet, 1000.0, 1e-9) << c.qv;
        EXPECT_EQ(w.removed, 0.0);
    }
}

TEST(ChanWqRoute, AFailedSubStepRestartsFromTheStartOfTheStep)
{
    // Strong dispersion over a whole step drives the neighbours of a pulse
    // negative; the routing restarts with halved sub-steps from the state
    // at the start of the step. Applying the accepted sub-steps twice would
    // create mass.
    auto s = make_wq_network({0}, {4}, 0.0);
    chan_wq_work& w = prepare(*s, 1, 3, 1000.0);
    for (int n = 1; n <= nodes; ++n)
        w.K[static_cast<std::size_t>(s->node_dim + n)] = 1e4;
    ASSERT_EQ(chan_wq_route(s->wq_net, *s, w, 60.0), 0);
    EXPECT_LT(w.last_h, 60.0);
    EXPECT_GT(w.substeps, 1);
    EXPECT_NEAR(held(*s, w) + w.removed, 1000.0, 1e-9);
    EXPECT_NEAR(held(*s, w), 1000.0, 1e-3);
}

TEST(ChanWqRoute, DispersionPastWhatHalvingResolvesStopsTheRunAndNeverLeavesMassThatIsNotFinite)
{
    // The averaged-flux iteration of a sub-step far past the dispersion's
    // stable bound runs the masses past any finite number, where no mass
    // reads below zero: such a sub-step fails as a negative one does. At
    // 1e5 m2/s (bound 0.05 s) halving resolves it and the mass is kept; at
    // 1e7 m2/s (bound 0.0005 s) the sub-step collapses and the run stops.
    struct dispersion_case {
        double K;
        int result;
    };
    const dispersion_case cases[] = {{1e5, 0}, {1e7, -1}};
    for (const dispersion_case& c : cases) {
        auto s = make_wq_network({0}, {4}, 0.0);
        chan_wq_work& w = prepare(*s, 1, 3, 1000.0);
        for (int n = 1; n <= nodes; ++n)
            w.K[static_cast<std::size_t>(s->node_dim + n)] = c.K;
        ASSERT_EQ(chan_wq_route(s->wq_net, *s, w, 60.0), c.result) << c.K;
        if (c.result != 0)
            continue;
        EXPECT_TRUE(std::isfinite(w.removed)) << c.K;
        EXPECT_NEAR(held(*s, w) + w.removed, 1000.0, 1e-9) << c.K;
    }
}

TEST(ChanWqRoute, HundredIterationsShortenTheLaterSubSteps)
{
    // A concentration of 1e9 g/m3 converges to 1e-6 only slowly: once the
    // step has spent 100 iterations every later sub-step runs one iteration
    // and is at most 0.1 s.
    auto s = make_wq_network({2, 0}, {4, 4}, 1000.0);
    chan_wq_work& w = prepare(*s, 1, 1, 5e11);
    ASSERT_EQ(chan_wq_route(s->wq_net, *s, w, 600.0), 0);
    EXPECT_GT(w.iterations, 100);
    EXPECT_LE(w.last_h, 0.1);
    EXPECT_GT(w.last_h, 0.0);
    EXPECT_NEAR((held(*s, w) + w.outlet) / 5e11, 1.0, 1e-12);
}

TEST(ChanWqRoute, ACollapsingSubStepIsReported)
{
    // A loss the node cannot give at any sub-step.
    auto s = make_wq_network({0}, {4}, 0.0);
    chan_wq_work& w = prepare(*s, 1, 3, 1.0);
    w.S[static_cast<std::size_t>(s->node_dim + 3)] = -1000.0;
    EXPECT_EQ(chan_wq_route(s->wq_net, *s, w, 1.0), -1);
}

TEST(ChanWqRoute, ANodeWithoutWaterHoldsNoMassAndItsMassIsBooked)
{
    auto s = make_wq_network({2, 0}, {4, 4}, 100.0);
    s->area[4][1] = s->area_old[4][1] = 0.0;
    chan_wq_work& w = prepare(*s, 1, 3, 1000.0);
    ASSERT_EQ(chan_wq_route(s->wq_net, *s, w, 60.0), 0);
    const std::size_t j = static_cast<std::size_t>(s->node_dim + 4);
    EXPECT_EQ(w.M[j], 0.0);
    EXPECT_EQ(w.C[j], 0.0);
    EXPECT_GT(w.removed, 0.0);
    EXPECT_NEAR(held(*s, w) + w.removed, 1000.0, 1e-9);
}

TEST(ChanWqRoute, LakeTakesWhatItsUpstreamLinkDeliversAndAnEmptyLakeHasNoConcentration)
{
    // Link 1 into lake link 2, lake link 2 into link 3.
    for (double volume : {0.0, 2000.0}) {
        auto s = make_wq_network({2, 3, 0}, {4, 32, 4}, 250.0);
        s->lake_volume[1] = s->lake_volume_last_chan[1] = volume;
        chan_wq_work& w = prepare(*s, 1, nodes, 1000.0);
        ASSERT_EQ(chan_wq_route(s->wq_net, *s, w, 60.0), 0);
        EXPECT_GT(w.lake_M[1], 0.0);
        EXPECT_TRUE(std::isfinite(w.lake_C[1]));
        if (volume == 0.0)
            EXPECT_EQ(w.lake_C[1], 0.0);
        else
            EXPECT_DOUBLE_EQ(w.lake_C[1], w.lake_M[1] / volume);
        // What left the lake reached link 3, and nothing was lost.
        EXPECT_NEAR(w.lake_in[1], w.to_lake, 1e-12);
        EXPECT_NEAR(held(*s, w) + w.lake_M[1], 1000.0, 1e-9) << volume;
    }
}

// A lake of 1 m3 at 100 g/m3 that 250 m3 of clean water leave within one
// sub-step, down a link, over a structure or back up its inflow: at its
// concentration of the start of the sub-step the water took 25,000 g of the
// lake's 100 and left it at -24,900. A well-mixed lake over a sub-step it
// cannot settle keeps M / (V + Q) of it, 100 / 251 g, and gives the rest.
TEST(ChanWqRoute, ALakeGivesNoMoreThanItHoldsThroughAnyFaceOut)
{
    const struct {
        const char* way;
        std::vector<int> down, kinds;
        int lake_link, receiving; // the lake's link; the link that takes what it gives
        bool back;                // the water flows back up the inflow link
    } cases[] = {{"down a link", {2, 3, 0}, {4, 32, 4}, 2, 3, false},
                 {"over a structure", {2, 3, 4, 0}, {4, 32, 64, 4}, 2, 4, false},
                 {"back up its inflow", {2, 3, 0}, {4, 32, 4}, 2, 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        auto s = make_wq_network(c.down, c.kinds, 250.0);
        if (c.back)
            for (int k = 1; k <= nodes; ++k) {
                s->qp_vol[k][1] = -250.0;
                s->qp_vol[k][2] = s->qp_vol[k][3] = 0.0;
            }
        s->lake_volume[1] = s->lake_volume_last_chan[1] = 1.0;
        chan_wq_work& w = prepare(*s, 1, 1, 0.0);
        w.lake_M[1] = 100.0;
        w.lake_C[1] = 100.0;
        ASSERT_EQ(chan_wq_route(s->wq_net, *s, w, 60.0), 0);
        EXPECT_EQ(w.substeps, 1);
        EXPECT_NEAR(w.lake_M[1], 100.0 / 251.0, 1e-9);
        double given = 0.0;
        for (int k = 1; k <= nodes; ++k)
            given += w.M[static_cast<std::size_t>(s->node_dim * c.receiving + k)];
        EXPECT_NEAR(given + w.outlet, 100.0 * 250.0 / 251.0, 1e-9);
        EXPECT_NEAR(held(*s, w) + w.outlet + w.lake_M[1], 100.0, 1e-9);
        EXPECT_EQ(w.removed, 0.0);
    }
}

TEST(ChanWqRoute, StructurePassesTheMassOfTheNodeAbove)
{
    auto s = make_wq_network({2, 3, 0}, {4, 64, 4}, 250.0);
    chan_wq_work& w = prepare(*s, 1, nodes, 1000.0);
    double out = 0.0;
    for (int step = 0; step < 3; ++step) {
        ASSERT_EQ(chan_wq_route(s->wq_net, *s, w, 60.0), 0);
        out += w.outlet;
    }
    double below = 0.0;
    for (int k = 1; k <= nodes; ++k)
        below += w.M[static_cast<std::size_t>(s->node_dim * 3 + k)];
    EXPECT_GT(below + out, 0.0);
    EXPECT_NEAR(held(*s, w) + out, 1000.0, 1e-9);
}

TEST(ChanWqRoute, ANodeThatFillsFromDryWithinTheStepPassesOnWhatItGathers)
{
    // A ditch of 10 m nodes, dry at the start of a 30 s step, fed by ground
    // water of 300 g/m3: node n ends holding held[n] m3 and passes out[n] m3
    // downstream, so the aquifer brings it held[n] + out[n] - out[n-1] m3.
    // The third node passes 15 times the water it holds, whatever the
    // sub-step. Water and mass both come in at the same rate all step, so
    // every node ends at 300 g/m3 and the outlet takes 300 x out[5] g. The
    // flux iteration could not settle at the third node: it left the nodes
    // off that concentration, and in a run halved the sub-step down to the
    // collapse.
    const double c_gw = 300.0, dt = 30.0, node_dx = 10.0;
    const double held_end[] = {0.245, 1.452, 0.0659, 0.909, 0.906};
    const double out[] = {0.6635, 0.1209, 0.9645, 0.9650, 0.9691};
    auto s = make_wq_network({0}, {0}, 0.0);
    s->link_dx[1] = node_dx;
    double brought = 0.0;
    for (int n = 1; n <= nodes; ++n) {
        s->area_old[n][1] = 0.0;
        s->area[n][1] = held_end[n - 1] / node_dx;
        s->qp_vol[n][1] = out[n - 1];
    }
    chan_wq_work& w = prepare(*s, 1, 1, 0.0);
    for (int n = 1; n <= nodes; ++n) {
        const double gw = held_end[n - 1] + out[n - 1] - (n > 1 ? out[n - 2] : 0.0);
        w.S[static_cast<std::size_t>(s->node_dim + n)] = c_gw * gw / dt;
        brought += c_gw * gw;
    }
    ASSERT_EQ(chan_wq_route(s->wq_net, *s, w, dt), 0);
    for (int n = 1; n <= nodes; ++n) {
        const std::size_t j = static_cast<std::size_t>(s->node_dim + n);
        EXPECT_NEAR(w.C[j], c_gw, 1e-6) << n;
        EXPECT_NEAR(w.M[j], c_gw * held_end[n - 1], 1e-6) << n;
    }
    EXPECT_NEAR(w.outlet, c_gw * out[nodes - 1], 1e-6);
    EXPECT_NEAR(held(*s, w) + w.outlet, brought, 1e-9);
    EXPECT_EQ(w.removed, 0.0);
}

TEST(ChanWqRoute, OnlyLinksWithANodePassingThreeTimesItsWaterAreMarked)
{
    // Link 1 (five nodes of 5 m2 x 100 m, 500 m3 each) flows into link 2;
    // one node of link 1 passes q = qv h / dt over the sub-step, the others
    // nothing. It is marked from q = 3 x 500 m3 on, q rounded as the
    // update rounds it.
    struct mark_case {
        const char* name;
        int below_kind; // ltype of link 2
        int node;
        double qv, h, dt, node_area;
        char marked;
    };
    const mark_case cases[] = {
        {"just below three times its water", 0, 3, 1499.999, 60.0, 60.0, area, 0},
        {"three times its water", 0, 3, 1500.0, 60.0, 60.0, area, 1},
        // qv h / dt is 1500 m3, where qv x (h / dt) rounds below it.
        {"three times its water over 23.7 s of 30", 0, 3, 1898.73417721519, 23.7, 30.0, area, 1},
        {"one unit in the last place less", 0, 3, 1898.7341772151897, 23.7, 30.0, area, 0},
        {"a node without water", 0, 3, 1500.0, 60.0, 60.0, 0.0, 0},
        {"the last node, into a channel", 0, nodes, 1500.0, 60.0, 60.0, area, 1},
        {"the last node, above a structure", 64, nodes, 1e6, 60.0, 60.0, area, 0},
    };
    for (const mark_case& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = make_wq_network({2, 0}, {0, c.below_kind}, 0.0);
        s->qp_vol[c.node][1] = c.qv;
        chan_wq_work& w = prepare(*s, 1, 1, 0.0);
        w.area_adt.assign(w.area_adt.size(), area);
        w.area_adt[static_cast<std::size_t>(s->node_dim + c.node)] = c.node_area;
        w.unsettled.assign(w.unsettled.size(), 1);
        chan_wq_mark_unsettled(s->wq_net, *s, w.area_adt, c.h, c.dt, w.unsettled);
        EXPECT_EQ(w.unsettled[1], c.marked);
        EXPECT_EQ(w.unsettled[2], 0);
    }
}
