// The stream-aquifer exchange of the groundwater step while the channel
// routing is idle: a losing node drains by its seepage or, when it holds
// less, empties into the cell below; a gaining reach starts the routing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "channel/channel_fixture.h"
#include "channel/channel_services.h"
#include "channel/channel_steps.h"
#include "core/error_state.h"
#include "core/model_state.h"
#include "input/quality_inputs.h"
#include "quality/quality_steps.h"
#include "subsurface/groundwater.h"

using namespace torva_test;

namespace
{

// One trapezoid link (bottom 1 m, side slope 1) of three nodes 10 m apart,
// bed at 100 m; node 1 lies in a river cell (ground 102 m), the bed passes
// 0.001 per second through 1 m.
const char* reach =
    "TORVA_CHAN\nALPHA 1\nBETA 1\nTHETA 0.5\nLINKS 1\nMAXNODES 4\nCONNECT 1 0 0\nLINK 1\n"
    "TRAPEZOID\nMANNINGS_N 0.03\nDX 10\nNODES 4\nNODE 1\nELEV 100\nXSEC\nBOTTOM_WIDTH 1\n"
    "SIDE_SLOPE 1\nBANKFULL_DEPTH 5\nNODE 2\nELEV 99.99\nNODE 3\nELEV 99.98\nNODE 4\nELEV 99.97\n";
const char* one_cell = "GRIDSTREAMFILE\nSTREAMCELLS 1\nCELLIJ 2 2\nNUMNODES 1\nLINKNODE 1 1 1.0\n";

} // namespace

TEST_F(ChannelProject, IdleChannelLosesWhatItHoldsOrStartsTheRoutingWhenGaining)
{
    struct row {
        const char* name;
        double head, dt;
        int state;
        bool in_lake_cells = false;
    } rows[] = {
        {"losing part of its water", 0.0, 60.0, 2},
        {"losing more than it holds", 0.0, 3600.0, 2},
        {"gaining", 101.0, 60.0, 1},
        // A ditch through the cells a channel lake without a bed lists: the
        // cell stays a river cell and takes what the node loses.
        {"losing within a lake's cells", 0.0, 60.0, 2, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(load_network(reach, one_cell, "STREAM_LOSS\nK_RIVER 3.6\nM_RIVER 1\n")) << out;
        model_state& m = *s;
        init_channel_state(m);
        ASSERT_EQ(error_state.raised, 0);
        const int c = m.gst_gnum[1][1];
        m.gwbound[c] = 4;
        if (r.in_lake_cells) {
            m.chan_lakes = 1;
            m.lake_mask.assign(m.num_cells, 0);
            m.lake_mask[c] = 1;
        }
        if (r.head > 0.0) {
            m.water_table = m.gw_simulation = 1;
            m.elevgw.assign(m.num_cells, r.head);
            m.bottom_elev.assign(m.num_cells, 0.0);
        }
        m.gw_dt = 10800.0;
        m.gw_dt_days = m.gw_dt / 86400.0;
        m.current_time = 2451545.0;
        m.area[1][1] = 1.0; // depth (sqrt 5 - 1) / 2
        ex_section(m, 1);
        const double y = m.chan_depth[1][1];
        ASSERT_NEAR(y, (std::sqrt(5.0) - 1.0) / 2.0, 1e-9);
        const double q = y * 0.001 * (1.0 + 2.0 * y); // m2/s
        EXPECT_EQ(gw_idle_channel_exchange(m, r.dt), r.state);
        ASSERT_EQ(error_state.raised, 0);
        if (r.state == 2) {
            const double held = 10.0, lost = std::fmin(q * 10.0 * r.dt, held);
            EXPECT_NEAR(m.gw_chan_exchange[c], -lost, 1e-9);
            EXPECT_NEAR(m.area[1][1] * 10.0, held - lost, 1e-9);
            EXPECT_EQ(m.gw_step_count, 0);
        } else {
            EXPECT_EQ(m.gw_chan_exchange[c], 0.0);
            EXPECT_EQ(m.gw_step_count, 1);
            EXPECT_EQ(m.chan_routing_active, 1);
            EXPECT_EQ(m.chan_dt, 2700.0); // 10800 s halved to at most an hour
            EXPECT_EQ(m.chan_next, m.current_time);
            EXPECT_NEAR(m.chan_last, m.current_time - m.gw_dt_days, 1e-12);
            EXPECT_NEAR(m.area[1][1], 1.0, 1e-12);
        }
    }
}

// A tracer of 4 g/m3 in the losing node's 10 m3 leaves with its seepage,
// booked as the channel's (and the run's) loss to the aquifer: the node
// keeps its concentration, or gives all it holds as it empties.
TEST_F(ChannelProject, IdleChannelSeepageTakesTheNodeConstituentWithIt)
{
    for (const double dt : {60.0, 3600.0}) {
        SCOPED_TRACE(dt);
        ASSERT_TRUE(load_network(reach, one_cell, "STREAM_LOSS\nK_RIVER 3.6\nM_RIVER 1\n")) << out;
        model_state& m = *s;
        init_channel_state(m);
        ASSERT_EQ(error_state.raised, 0);
        m.gwbound[m.gst_gnum[1][1]] = 4;
        m.num_cells = std::max(m.num_cells, 1);
        grow_constituent_arrays(m, 1, m.num_cells, 0);
        m.chan_con_trans = 1;
        m.chan_con_output_name.clear();
        alloc_channel_constituents(m);
        ASSERT_EQ(error_state.raised, 0);
        m.gw_dt = 10800.0;
        m.gw_dt_days = m.gw_dt / 86400.0;
        m.current_time = 2451545.0;
        m.area[1][1] = 1.0;
        ex_section(m, 1);
        const int j = m.node_dim * 1 + 1;
        m.chan_node_mass[1][j] = 40.0;
        m.chan_conc[1][j] = 4.0;
        const double y = m.chan_depth[1][1];
        const double lost = std::fmin(y * 0.001 * (1.0 + 2.0 * y) * 10.0 * dt, 10.0);
        ASSERT_EQ(gw_idle_channel_exchange(m, dt), 2);
        ASSERT_EQ(error_state.raised, 0);
        const double left = m.area[1][1] * 10.0;
        ASSERT_NEAR(left, 10.0 - lost, 1e-9);
        EXPECT_NEAR(m.chan_node_mass[1][j], 4.0 * left, 1e-9);
        EXPECT_NEAR(m.chan_gw_mass_total[1], -4.0 * lost / 1000.0, 1e-12);
        EXPECT_NEAR(m.chan_gw_mass_event[1], -4.0 * lost / 1000.0, 1e-12);
        EXPECT_NEAR(m.GLOBAL_GW_MASS[1], -4.0 * lost / 1000.0, 1e-12);
    }
}

// The stream and lake-bed volumes pending for the aquifer's next solve are
// booked on every cell the solve takes them from: a river cell a channel
// lake took (type 7) and a lake cell the lake gave up (its lake mask 0) as
// well as a river cell and a lake cell. A held cell's solve takes none.
// Before, only river cells booked stream seepage and only lake cells their
// bed's, so the water of the other two entered the aquifer unbooked.
TEST(BookAquiferExchange, BooksEveryCellTheSolveTakesFrom)
{
    auto s = std::make_unique<model_state>();
    model_state& m = *s;
    m.num_cells = 5;
    m.stream_loss = m.chan_lakes = m.lake_gw_exchange = 1;
    m.gwbound.assign(5, 1);
    m.lake_mask.assign(5, 0);
    m.gw_chan_exchange.assign(5, 0.0);
    m.lake_source.assign(5, 0.0);
    const struct {
        int type, lake;
        double chan, bed;
    } cells[] = {
        {4, 0, -1.0, 0.0},   // river cell
        {7, 1, -2.0, -4.0},  // river cell the lake took, with its bed's loss since
        {7, 1, 0.0, 0.5},    // lake cell, the table above the bed
        {1, 0, 0.0, -8.0},   // lake cell the lake gave up
        {2, 0, -16.0, -32.0} // held head: left for the solve that never takes it
    };
    for (int i = 1; i <= 5; ++i) {
        m.gwbound[i] = cells[i - 1].type;
        m.lake_mask[i] = cells[i - 1].lake;
        m.gw_chan_exchange[i] = cells[i - 1].chan;
        m.lake_source[i] = cells[i - 1].bed;
    }
    for (int pass = 1; pass <= 2; ++pass) {
        SCOPED_TRACE(pass); // nothing new the second time: nothing booked twice
        book_aquifer_exchange(m);
        EXPECT_EQ(m.river_to_gw_total, 3.0);
        EXPECT_EQ(m.gw_to_river_total, 0.0);
        EXPECT_EQ(m.lake_to_gw_total, 12.0);
        EXPECT_EQ(m.gw_to_lake_total, 0.5);
        EXPECT_EQ(m.chan_to_gw_event, 3.0);
        EXPECT_EQ(m.lake_to_gw_event, 12.0);
    }
}
