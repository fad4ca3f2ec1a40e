// The dissolved routing step: node sources from the accumulated loads (a
// loss never takes more than the node holds, pro rata parts of loads
// gathered over longer intervals, the nutrient interval in days), the
// booking of each term, dry and negative masses booked, the clock and
// qp_vol, the stop on a collapsing sub-step and on NaN masses, and results
// that do not depend on the thread count.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "core/error_state.h"
#include "core/platform.h"
#include "input/quality_inputs.h"
#include "quality/chan_route_sources.h"
#include "quality/chan_wq_fixture.h"
#include "quality/quality_steps.h"

using namespace chan_wq_fixture;

namespace
{

constexpr double dt = 60.0;
constexpr double now = 2451545.0;

// A network with nc contaminants at rest, its routing step due now after a
// step of dt.
std::unique_ptr<model_state> make_route_state(const std::vector<int>& down, const std::vector<int>& kinds,
                                              double qv, int nc = 1)
{
    auto s = make_wq_network(down, kinds, qv);
    s->num_cells = 1;
    grow_constituent_arrays(*s, nc, 1, 0);
    s->chan_con_trans = 1;
    s->chan_con_output_name.clear(); // no "con_output" file
    s->contam_table_read = 1;
    alloc_channel_constituents(*s);
    s->time_tol = 1.1574074074074074e-7;
    s->current_time = now;
    s->chan_con_next = now;
    s->chan_con_last = now - dt / 86400.0;
    s->chan_next = now + dt / 86400.0;
    return s;
}

int node(const model_state& s, int l, int n)
{
    return s.node_dim * l + n;
}

} // namespace

TEST(ChanConSources, LoadsAreTakenWithinWhatTheNodeHolds)
{
    struct source_case {
        const char* what;
        double mass, point, decay, decay_len, lateral, qbn, qbn_len_days;
        int kind;
        double rate, decay_left, lateral_left, qbn_left;
    };
    const source_case cases[] = {
        {"decay beyond the mass empties the node", 10, 0, 50, dt, 0, 0, 0, 1, -10 / dt, 0, 0, 0},
        {"the point input is there to decay", 0, 5, 4, dt, 0, 0, 0, 1, 1 / dt, 0, 0, 0},
        {"decay of two steps: half now", 10, 0, 8, 2 * dt, 0, 0, 0, 1, -4 / dt, 4, 0, 0},
        {"a lateral loss keeps what it could not take", 3, 0, 0, dt, -5, 0, 0, 1, -3 / dt, 0, -2, 0},
        {"nutrient interval in days, compared in seconds", 10, 0, 0, dt, 0, 6, 2 * dt / 86400.0, 2, 3 / dt, 0,
         0, 3},
    };
    for (const source_case& c : cases) {
        auto s = make_route_state({0}, {4}, 0.0);
        s->chan_point_on = 1;
        s->constituent_type[1] = c.kind;
        const int j = node(*s, 1, 2);
        s->chan_node_mass[1][j] = c.mass;
        s->chan_point_mass_flux[1][j] = c.point;
        s->chan_mass[1][j] = c.decay;
        s->chan_kin_dt = c.decay_len;
        s->chan_qlat_mass[1][j] = c.lateral;
        s->ov_chan_exch_dt = dt;
        s->chan_qbn_source[1][j] = c.qbn;
        s->chan_qbn_dt = c.qbn_len_days;
        chan_source_terms taken;
        chan_node_losses lost;
        EXPECT_NEAR(chan_con_sources(*s, 1, j, dt, false, taken, lost), c.rate, 1e-12) << c.what;
        EXPECT_NEAR(s->chan_mass[1][j], c.decay_left, 1e-12) << c.what;
        EXPECT_NEAR(s->chan_qlat_mass[1][j], c.lateral_left, 1e-12) << c.what;
        EXPECT_NEAR(s->chan_qbn_source[1][j], c.qbn_left, 1e-12) << c.what;
        EXPECT_EQ(s->chan_point_mass_flux[1][j], 0.0) << c.what;
        // What was taken is in the step accumulators.
        EXPECT_NEAR(taken.point - taken.decay + taken.ov + taken.qbn_gain - taken.qbn_loss, c.rate * dt,
                    1e-12)
            << c.what;
    }
}

// The change of a lake's dissolved share that the attached phase queued
// is taken whole into its source, a loss never more than the lake holds.
TEST(LakeConSources, TheAttachedPhaseSourceJoinsTheLake)
{
    const struct {
        double queued, rate;
    } cases[] = {{4.0, 4.0 / dt}, {-20.0, -10.0 / dt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.queued);
        auto s = make_wq_network({2, 0}, {4, 32}, 0.0);
        s->num_cells = 1;
        s->sediment_contam = 1;
        s->sed.num_sed = 1;
        grow_constituent_arrays(*s, 1, 1, 0);
        s->chan_con_trans = 1;
        s->chan_con_output_name.clear();
        alloc_channel_constituents(*s);
        ASSERT_GE(s->lake_sed_contam_source.count, 1);
        s->lake_mass[1][1] = 10.0;
        s->lake_sed_contam_source[1][1] = c.queued;
        lake_source_losses lost;
        EXPECT_NEAR(lake_con_sources(*s, 1, 1, dt, lost), c.rate, 1e-12);
        EXPECT_NEAR(s->lake_sed_contam_dmt[1], c.rate * dt, 1e-12);
        EXPECT_EQ(s->lake_sed_contam_source[1][1], 0.0);
    }
}

// An uptake onto the wash load that comes after decay has taken all a node
// or lake holds is cut; the partition put the whole of it onto the wash
// load, which gives back the part the water did not give (it kept it: 5 g
// made). A lake pays what it owes the land and a node it released before
// its decay: that mass left with the water the decay no longer sees. What
// it cannot pay stays owed: the land and the node already hold that mass.
// (Decay first took all 10 g and left both debts owed.)
TEST(ChanConSources, ACutUptakeLeavesTheAttachedPhaseAndALakePaysItsDebtsBeforeItsDecay)
{
    auto s = make_wq_network({2, 0}, {4, 32}, 0.0);
    s->num_cells = 1;
    s->sediment_contam = 1;
    s->sed.num_sed = 1;
    grow_constituent_arrays(*s, 1, 1, 0);
    s->chan_con_trans = 1;
    s->chan_con_output_name.clear();
    s->contam_table_read = 1;
    alloc_channel_constituents(*s);
    const int j = node(*s, 1, 2);
    s->chan_node_mass[1][j] = 10.0;
    s->chan_mass[1][j] = 50.0;
    s->chan_kin_dt = dt;
    s->chan_node_sed_source_mass[1][j] = -5.0;
    s->chan_tot_node_mass[1][j] = 20.0;
    s->chan_sed_contam_node_conc.table[1][j][1] = 4.0;
    chan_source_terms taken;
    chan_node_losses lost;
    EXPECT_NEAR(chan_con_sources(*s, 1, j, dt, false, taken, lost), -10.0 / dt, 1e-12);
    EXPECT_EQ(taken.sed, 0.0);
    EXPECT_NEAR(s->chan_tot_node_mass[1][j], 15.0, 1e-12);
    EXPECT_NEAR(s->chan_sed_contam_node_conc.table[1][j][1], 3.0, 1e-12);

    struct lake_case {
        double land, node;           // g owed (negative)
        double land_left, node_left; // g still owed after the step
        double decay;                // g the decay takes
    };
    for (const lake_case& c : {lake_case{-3.0, -4.0, 0.0, 0.0, 3.0}, lake_case{-3.0, -9.0, 0.0, -2.0, 0.0}}) {
        SCOPED_TRACE(c.node);
        s->lake_mass[1][1] = 10.0;
        s->lake_decay_mass[1][1] = 50.0;
        s->lake_ov_inflow_mass[1][1] = c.land;
        s->lake_chan_exchange_mass[1][1] = c.node;
        s->lake_sed_contam_source[1][1] = -5.0;
        s->lake_tot_mass[1][1] = 20.0;
        s->lake_sed_contam_conc.table[1][1][1] = 4.0;
        s->lake_ov_dmt[1] = s->lake_chan_exchange_dmt[1] = s->lake_decay_dmt[1] = 0.0;
        lake_source_losses lake_lost;
        EXPECT_NEAR(lake_con_sources(*s, 1, 1, dt, lake_lost), -10.0 / dt, 1e-12);
        EXPECT_EQ(s->lake_ov_inflow_mass[1][1], c.land_left);
        EXPECT_EQ(s->lake_chan_exchange_mass[1][1], c.node_left);
        EXPECT_EQ(s->lake_ov_dmt[1], c.land - c.land_left);
        EXPECT_EQ(s->lake_chan_exchange_dmt[1], c.node - c.node_left);
        EXPECT_EQ(s->lake_decay_dmt[1], c.decay);
        EXPECT_EQ(s->lake_sed_contam_dmt[1], 0.0);
        EXPECT_NEAR(s->lake_tot_mass[1][1], 15.0, 1e-12);
        EXPECT_NEAR(s->lake_sed_contam_conc.table[1][1][1], 3.0, 1e-12);
    }
}

// A section link a lake has taken whole (bit 128) belongs to that lake,
// whose own link decays it: the lake decays once, by its concentration and
// the smaller of its volumes at the start and end of the channel step,
// however many links it has taken. (A lake that grew from 800 to 2,000 m3
// decayed the start's concentration over the 2,000 m3.)
TEST(ChanConDecay, ALakeDecaysOnceWithTheLinksItHasTakenOnItsSmallerVolume)
{
    // Links 1 and 2 taken by the lake of link 3, which drains through link 4.
    auto s = make_wq_network({3, 3, 4, 0}, {4 | 128, 4 | 128, 32, 4}, 0.0);
    s->nx[1] = s->nx[2] = 0;
    s->lake2link[1] = s->lake2link[2] = 1;
    s->num_cells = 1;
    grow_constituent_arrays(*s, 1, 1, 0);
    s->chan_con_trans = 1;
    s->chan_con_output_name.clear();
    s->contam_table_read = 1;
    alloc_channel_constituents(*s);
    s->lake_conc[1][1] = 3.0;
    s->lake_decay_coef[1][1] = 1e-4;
    for (const auto& [start, end] : std::vector<std::pair<double, double>>{{800.0, 800.0}, {800.0, 2000.0},
                                                                           {2000.0, 800.0}}) {
        SCOPED_TRACE(testing::Message() << start << " to " << end << " m3");
        s->lake_volume_last_chan[1] = start;
        s->lake_volume[1] = end;
        s->lake_decay_mass[1][1] = 0.0;
        ASSERT_TRUE(chan_con_decay(*s, 1, dt));
        EXPECT_NEAR(s->lake_decay_mass[1][1], 3.0 * 800.0 * 1e-4 * dt, 1e-12);
    }
}

TEST(ChanContamRouteStep, BooksTheOutletAndKeepsTheChannelBalance)
{
    // 250 m3 leave the outlet node of 500 m3 in the step: the node passes on
    // its water at the concentration it has during the step, converged to
    // the implicit value 300 g / (1 + 250 / 500) = 200 g kept, 100 g out,
    // give or take the fraction of a gram the pulse upstream brings.
    // The start-of-step estimate in the outlet accumulator is not taken.
    auto s = make_route_state({2, 0}, {4, 4}, 250.0);
    const int j = node(*s, 1, 2), outlet = node(*s, 2, nodes);
    s->chan_node_mass[1][j] = 1000.0;
    s->chan_conc[1][j] = 1000.0 / (area * dx);
    s->chan_node_mass[1][outlet] = 300.0;
    s->chan_conc[1][outlet] = 300.0 / (area * dx);
    s->chan_outlet_acc[1] = 120.0;
    s->chan_outlet_dt = dt;
    chan_contam_route_step(*s);
    ASSERT_EQ(error_state.code, 0);
    double held = 0.0;
    for (int l = 1; l <= 2; ++l)
        for (int n = 1; n <= nodes; ++n)
            held += s->chan_node_mass[1][node(*s, l, n)];
    EXPECT_NEAR(s->chan_node_mass[1][outlet], 200.0, 0.2);
    EXPECT_NEAR(s->chan_outlet_flux_event[1], 0.1, 1e-4);
    EXPECT_NEAR(held + 1000.0 * s->chan_outlet_flux_event[1], 1300.0, 1e-9);
    EXPECT_DOUBLE_EQ(s->chan_outlet_flux_total[1], s->chan_outlet_flux_event[1]);
    EXPECT_DOUBLE_EQ(s->GLOBAL_MASS_OUT[1], s->chan_outlet_flux_event[1]);
    // The step length comes from Julian days: exact to about 1e-7 s.
    EXPECT_NEAR(s->dissolved_chan_flux[1][outlet], 1000.0 * s->chan_outlet_flux_event[1] / dt, 1e-6);
    EXPECT_EQ(s->chan_outlet_acc[1], 0.0);
    EXPECT_EQ(s->chan_outlet_dmt[1], 0.0);
    // The clock moved and the water volumes were taken.
    EXPECT_EQ(s->chan_con_last, now);
    EXPECT_EQ(s->chan_con_next, s->chan_next);
    EXPECT_EQ(s->qp_vol[2][1], 0.0);
}

TEST(ChanContamRouteStep, NothingHappensWhenNotDueOrSwitchedOff)
{
    for (int off = 0; off <= 1; ++off) {
        auto s = make_route_state({0}, {4}, 250.0);
        const int j = node(*s, 1, 2);
        s->chan_node_mass[1][j] = 1000.0;
        if (off)
            s->chan_con_trans = 0;
        else
            s->chan_con_next = now + 1.0 / 86400.0;
        chan_contam_route_step(*s);
        EXPECT_EQ(s->chan_node_mass[1][j], 1000.0);
        EXPECT_EQ(s->qp_vol[2][1], 250.0);
    }
}

TEST(ChanContamRouteStep, ADryNodeLosesItsMassIntoTheBalance)
{
    auto s = make_route_state({0}, {4}, 0.0);
    const int j = node(*s, 1, 3);
    s->area[3][1] = 0.0; // dried during the channel step
    s->chan_node_mass[1][j] = 40.0;
    s->chan_conc[1][j] = 40.0 / (area * dx);
    chan_contam_route_step(*s);
    EXPECT_EQ(s->chan_node_mass[1][j], 0.0);
    EXPECT_EQ(s->chan_conc[1][j], 0.0);
    EXPECT_DOUBLE_EQ(s->chan_clip_mass_event[1], 0.04);
    EXPECT_DOUBLE_EQ(s->chan_clip_mass_total[1], 0.04);
}

// Decay that would take the whole of node 2 while the flow also carries it
// away takes what the node still holds: the routing goes on, the node does
// not go below zero, and the balance closes with the decay booked as taken.
// The decay at its rate over the step drove the node negative at every
// sub-step and stopped the run.
TEST(ChanContamRouteStep, DecayTakesNoMoreThanTheFlowLeavesANode)
{
    auto s = make_route_state({0}, {4}, 250.0);
    const int j = node(*s, 1, 2);
    s->chan_node_mass[1][j] = 1000.0;
    s->chan_conc[1][j] = 2.0;
    s->chan_mass[1][j] = 1e9;
    s->chan_kin_dt = dt;
    error_state_clear();
    testing::internal::CaptureStdout();
    chan_contam_route_step(*s);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(error_state.code, 0);
    double left = 0.0;
    for (int n = 1; n <= nodes; ++n) {
        EXPECT_GE(s->chan_node_mass[1][node(*s, 1, n)], 0.0) << n;
        left += s->chan_node_mass[1][node(*s, 1, n)];
    }
    const double decayed = s->chan_decay_mass_event[1] * 1000.0;
    EXPECT_GT(left, 0.0); // the flow carried some of it below
    EXPECT_LT(decayed, 1000.0);
    EXPECT_NEAR(left + decayed + s->chan_outlet_flux_event[1] * 1000.0 + s->chan_clip_mass_event[1] * 1000.0,
                1000.0, 1e-9);
    EXPECT_DOUBLE_EQ(s->chan_decay_mass_total[1], s->chan_decay_mass_event[1]);
}

// Every other loss of a node that would take its whole mass while the flow
// carries it away is taken as the decay is: each term books the mass the
// decay of the same size books, and the rest goes back to its term: a point
// withdrawal and a loss to the land stay owed in their accumulators, an
// uptake onto the wash load leaves the attached phase. Each drove node 2
// below zero at every sub-step and stopped the run.
TEST(ChanContamRouteStep, EveryLossTakesNoMoreThanTheFlowLeavesANode)
{
    enum loss_term { decay, point, lateral, aquifer, kinetics, uptake };
    const struct {
        const char* what;
        loss_term term;
    } cases[] = {{"decay", decay},       {"point withdrawal", point},   {"loss to the land", lateral},
                 {"seepage", aquifer},   {"kinetics sink", kinetics},   {"sediment uptake", uptake}};
    constexpr double start = 1000.0, huge = 1e9, attached = 2e9;
    double decayed = 0.0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto s = make_wq_network({0}, {4}, 250.0);
        s->num_cells = 1;
        if (c.term == uptake) {
            s->sediment_contam = 1;
            s->sed.num_sed = 1;
        }
        grow_constituent_arrays(*s, 1, 1, 0);
        s->chan_con_trans = 1;
        s->chan_con_output_name.clear();
        s->contam_table_read = 1;
        alloc_channel_constituents(*s);
        s->current_time = s->chan_con_next = now;
        s->time_tol = 1.1574074074074074e-7;
        s->chan_con_last = now - dt / 86400.0;
        s->chan_next = now + dt / 86400.0;
        const int j = node(*s, 1, 2);
        s->chan_node_mass[1][j] = start;
        s->chan_conc[1][j] = 2.0;
        double* acc = nullptr;
        switch (c.term) {
        case decay:
            s->chan_mass[1][j] = huge;
            s->chan_kin_dt = dt;
            break;
        case point:
            s->chan_point_on = 1;
            acc = &s->chan_point_mass_flux[1][j];
            break;
        case lateral:
            s->ov_chan_exch_dt = dt;
            acc = &s->chan_qlat_mass[1][j];
            break;
        case aquifer:
            s->stream_loss = 1;
            s->chan_load_dt = dt;
            s->chan_gw_mass[1][j] = -huge;
            break;
        case kinetics:
            s->constituent_type[1] = 2;
            s->chan_qbn_dt = dt / 86400.0;
            s->chan_qbn_source[1][j] = -huge;
            break;
        case uptake:
            // The partition put the whole uptake onto the wash load.
            s->chan_node_sed_source_mass[1][j] = -huge;
            s->chan_tot_node_mass[1][j] = attached;
            s->chan_sed_contam_node_conc.table[1][j][1] = attached / 4.0;
            break;
        }
        if (acc)
            *acc = -huge;
        error_state_clear();
        testing::internal::CaptureStdout();
        chan_contam_route_step(*s);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(error_state.code, 0);
        double left = 0.0;
        for (int n = 1; n <= nodes; ++n) {
            EXPECT_GE(s->chan_node_mass[1][node(*s, 1, n)], 0.0) << n;
            left += s->chan_node_mass[1][node(*s, 1, n)];
        }
        double booked = 1000.0 * (s->chan_decay_mass_event[1] - s->chan_point_mass_event[1] -
                                  s->chan_ov_mass_event[1] - s->chan_gw_mass_event[1] +
                                  s->chan_qbn_lost_event[1]);
        if (c.term == uptake)
            booked -= 1000.0 * s->chan_sed_exchange_event[1];
        EXPECT_GT(left, 0.0); // the flow carried some of it below
        EXPECT_GT(booked, 0.0);
        EXPECT_LT(booked, start);
        EXPECT_EQ(s->chan_clip_mass_event[1], 0.0);
        EXPECT_NEAR(left + booked + s->chan_outlet_flux_event[1] * 1000.0, start, 1e-9);
        if (c.term == decay) {
            decayed = booked;
        } else {
            EXPECT_NEAR(booked, decayed, 1e-9);
        }
        if (acc) {
            EXPECT_NEAR(*acc, -huge + booked, 1e-3);
        }
        if (c.term == uptake) {
            // The attached phase kept what the water gave it, and now holds
            // the node's routed mass beside it; its concentration alike.
            const double kept = attached - huge + booked;
            EXPECT_NEAR(s->chan_tot_node_mass[1][j], kept + s->chan_node_mass[1][j], 1e-3);
            EXPECT_NEAR(s->chan_sed_contam_node_conc.table[1][j][1], kept / 4.0, 1e-3);
        }
    }
    error_state_clear();
}

// A lake loss at a fixed rate over the step, on top of what its downstream
// link takes, drove the lake below zero: its mass was cleared and booked as
// removed, and its negative concentration sent a negative mass downstream.
// Each loss now takes what the lake holds after its outflow; the land and
// a released node, which hold what the lake owes them, keep it owed. The
// land drew its water before the step's start volume: it is paid first, and
// the outflow takes what is left (nothing here).
TEST(ChanContamRouteStep, LakeLossesTakeNoMoreThanTheFlowLeavesTheLake)
{
    enum loss_term { decay, aquifer, land, exchange, uptake };
    const struct {
        const char* what;
        loss_term term;
    } cases[] = {{"decay", decay}, {"seepage", aquifer}, {"loss to the land", land},
                 {"released nodes", exchange}, {"sediment uptake", uptake}};
    constexpr double start = 1000.0, huge = 1e9;
    double decayed = 0.0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Link 1 into the lake of link 2, which drains through link 3.
        auto s = make_wq_network({2, 3, 0}, {4, 32, 4}, 250.0);
        s->lake_volume[1] = s->lake_volume_last_chan[1] = 500.0;
        s->num_cells = 1;
        if (c.term == uptake) {
            s->sediment_contam = 1;
            s->sed.num_sed = 1;
        }
        grow_constituent_arrays(*s, 1, 1, 0);
        s->chan_con_trans = 1;
        s->chan_con_output_name.clear();
        s->contam_table_read = 1;
        alloc_channel_constituents(*s);
        s->current_time = s->chan_con_next = now;
        s->time_tol = 1.1574074074074074e-7;
        s->chan_con_last = now - dt / 86400.0;
        s->chan_next = now + dt / 86400.0;
        s->lake_mass[1][1] = start;
        s->lake_conc[1][1] = start / 500.0;
        double* acc = nullptr;
        switch (c.term) {
        case decay:
            s->lake_decay_mass[1][1] = huge;
            break;
        case aquifer:
            s->lake_gw_exchange = 1;
            s->lake_gw_mass[1][1] = -huge;
            break;
        case land:
            acc = &s->lake_ov_inflow_mass[1][1];
            break;
        case exchange:
            acc = &s->lake_chan_exchange_mass[1][1];
            break;
        case uptake:
            s->lake_sed_contam_source[1][1] = -huge;
            s->lake_tot_mass[1][1] = 2e9;
            break;
        }
        if (acc)
            *acc = -huge;
        error_state_clear();
        chan_contam_route_step(*s);
        EXPECT_EQ(error_state.code, 0);
        double left = s->lake_mass[1][1];
        EXPECT_GT(left, -1e-12);
        for (int l : {1, 3})
            for (int n = 1; n <= nodes; ++n) {
                EXPECT_GE(s->chan_node_mass[1][node(*s, l, n)], 0.0) << l << " " << n;
                left += s->chan_node_mass[1][node(*s, l, n)];
            }
        double booked = 1000.0 * (s->lake_decay_mass_event[1] - s->lake_gw_mass_event[1] -
                                  s->lake_ov_mass_event[1] - s->lake_chan_exchange_event[1]);
        if (c.term == uptake)
            booked -= 1000.0 * s->event_lake_sed_contam_source_mass[1];
        EXPECT_EQ(s->lake_clip_mass_event[1], 0.0);
        EXPECT_EQ(s->chan_clip_mass_event[1], 0.0);
        EXPECT_NEAR(left + booked + s->chan_outlet_flux_event[1] * 1000.0, start, 1e-9);
        if (c.term == land) {
            EXPECT_EQ(booked, start);
            EXPECT_EQ(left, 0.0);
        } else {
            EXPECT_GT(left, 0.0); // the flow carried some of it below
            EXPECT_GT(booked, 0.0);
            EXPECT_LT(booked, start);
        }
        if (c.term == decay) {
            decayed = booked;
        } else if (c.term != land) {
            EXPECT_NEAR(booked, decayed, 1e-9);
        }
        if (acc) {
            EXPECT_NEAR(*acc, -huge + booked, 1e-3);
        }
        if (c.term == uptake) {
            EXPECT_NEAR(s->lake_tot_mass[1][1], 2e9 - huge + booked + s->lake_mass[1][1], 1e-3);
        }
    }
    error_state_clear();
}

TEST(ChanContamRouteStep, StopsOnACollapsingSubStepAndOnNotANumber)
{
    {
        // A dispersion far past the bound of even a 0.01 s sub-step.
        auto s = make_route_state({0}, {4}, 250.0);
        const int j = node(*s, 1, 2);
        s->chan_node_mass[1][j] = 1000.0;
        s->chan_conc[1][j] = 2.0;
        for (int n = 1; n <= nodes; ++n)
            s->chan_node_disp[1][node(*s, 1, n)] = 1e7;
        error_state_clear();
        testing::internal::CaptureStdout();
        chan_contam_route_step(*s);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out, "The channel water quality routing time step is getting really small\n"
                       "less than 1/1000 of a second\nProgram stopped.\n");
        EXPECT_EQ(error_state.code, err_stop);
    }
    {
        error_state_clear();
        auto s = make_route_state({0}, {4}, 250.0);
        s->chan_node_mass[1][node(*s, 1, 4)] = std::numeric_limits<double>::quiet_NaN();
        testing::internal::CaptureStdout();
        chan_contam_route_step(*s);
        const std::string out = testing::internal::GetCapturedStdout();
        // The NaN spreads through the faces; the first node in network
        // order that holds one is named.
        EXPECT_EQ(out.rfind("Total node mass, contam 1 chaddr ", 0), 0u) << out;
        EXPECT_NE(out.find(" NAN \n"), std::string::npos) << out;
        EXPECT_EQ(error_state.code, err_stop);
    }
    error_state_clear();
}

TEST(ChanContamRouteStep, OneAndFourThreadsRouteAlike)
{
    // A main stem with a tributary joining each of its links: 100 links of
    // five nodes and eight constituents, enough for the routing to take a
    // team of four.
    constexpr int L = 100, nc = 8;
    std::vector<int> down(L), kinds(L, 4);
    for (int l = 1; l <= L; ++l) {
        const int d = l % 2 ? l + 1 : l + 2;
        down[static_cast<std::size_t>(l - 1)] = d <= L ? d : 0;
    }
    const int saved = thread_count();
    set_thread_count(4);
    auto one = make_route_state(down, kinds, 300.0, nc);
    auto four = make_route_state(down, kinds, 300.0, nc);
    ASSERT_TRUE(chan_wq_setup(*one, 1));
    ASSERT_TRUE(chan_wq_setup(*four, 4));
    for (model_state* s : {one.get(), four.get()})
        for (int i = 1; i <= nc; ++i) {
            for (int l = i; l <= L; l += 7) {
                s->chan_node_mass[i][node(*s, l, 1 + (l + i) % nodes)] = 100.0 * i;
                s->chan_node_disp[i][node(*s, l, 2)] = 0.5;
            }
            s->chan_node_mass[i][node(*s, L, nodes)] = 10.0 * i;
        }
    chan_contam_route_step(*one);
    chan_contam_route_step(*four);
    set_thread_count(saved);
    for (int i = 1; i <= nc; ++i) {
        EXPECT_GT(one->chan_outlet_flux_total[i], 0.0) << i;
        EXPECT_EQ(one->chan_outlet_flux_total[i], four->chan_outlet_flux_total[i]) << i;
        for (int l = 1; l <= L; ++l)
            for (int n = 1; n <= nodes; ++n)
                ASSERT_EQ(one->chan_node_mass[i][node(*one, l, n)],
                          four->chan_node_mass[i][node(*four, l, n)]);
    }
}
