// Channel lakes in the routing: nodes captured and released by a lake with
// the water moved booked, and the pond example end to end with its lake
// series and balance.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "channel/chan_routing.h"
#include "channel/channel_fixture.h"
#include "channel/channel_services.h"
#include "channel/channel_steps.h"
#include "core/error_state.h"
#include "core/model_state.h"
#include "core/run_simulation.h"
#include "support/example_variant.h"
#include "support/test_support.h"

using namespace torva_test;


TEST_F(ChannelProject, LakeCapturesFloodedNodesAndReleasesThemWithTheirWater)
{
    ASSERT_TRUE(load_network(lake_network, lake_gst)) << out << err;
    model_state& m = *s;
    init_channel_state(m);
    ASSERT_EQ(error_state.raised, 0) << out;
    ASSERT_EQ(m.lake_mask[12], 1);
    for (int n = 1; n <= 3; ++n) {
        m.yp[n][1] = m.bel[n][1] + 0.2;
        m.chan_depth[n][1] = 0.2;
    }
    ex_section(m, 2);
    const double node_volume = m.area[3][1] * m.link_dx[1];
    ASSERT_GT(node_volume, 0.0);
    const double lake0 = m.lake_volume[1];

    testing::internal::CaptureStdout();
    // The lake floods cells 10 and 11: nodes 3 and 2 join it, the lowest
    // first, with their water and the lateral inflow their cells gave them
    // for the routing call of 10 s (node 3's 0.001 m2/s was lost: the
    // routing passes over taken nodes).
    m.lake_mask[10] = m.lake_mask[11] = 1;
    m.lake_elev[1] = 99.9;
    m.qlat[3][1] = 0.001;
    const double lateral = 0.001 * m.link_dx[1] * 10.0;
    ASSERT_EQ(capture_lake_nodes(m, 10.0), 0);
    EXPECT_EQ(m.nx[1], 1);
    EXPECT_EQ(m.route_work.status_node[2][1], 1);
    EXPECT_EQ(m.route_work.status_node[3][1], 1);
    EXPECT_NEAR(m.lake_volume[1], lake0 + 2.0 * node_volume + lateral, 1e-12);
    EXPECT_NEAR(m.lake_in_dv[1], 2.0 * node_volume + lateral, 1e-12);
    EXPECT_EQ(m.area[3][1], 0.0);
    EXPECT_EQ(m.qlat[3][1], 0.0);

    // Cell 10 dries: node 2 comes back at the lake's level; node 3 stays
    // while its cell is flooded.
    m.lake_mask[10] = 0;
    ASSERT_EQ(capture_lake_nodes(m, 10.0), 0);
    EXPECT_EQ(m.nx[1], 2);
    EXPECT_EQ(m.route_work.status_node[2][1], 0);
    EXPECT_NEAR(m.yp[2][1], 99.9, 1e-12);
    const double back = m.area[2][1] * m.link_dx[1];
    EXPECT_NEAR(m.lake_out_dv[1], back, 1e-12);
    EXPECT_NEAR(m.lake_volume[1], lake0 + 2.0 * node_volume + lateral - back, 1e-12);
    m.lake_mask[11] = 0;
    ASSERT_EQ(capture_lake_nodes(m, 10.0), 0);
    const std::string screen = testing::internal::GetCapturedStdout();
    EXPECT_EQ(m.nx[1], 3);
    EXPECT_NE(screen.find("node taken: [3][1] lake_elev:   99.90, dslink:2 nx: 2\n"), std::string::npos) << screen;
    EXPECT_NE(screen.find("node released:[2][1], elev:99.3, depth:0.550, lakeelev:99.9, dslink:2,nx: 2, nx1_og: 3\n"),
              std::string::npos)
        << screen;

    // A node flooded to 0.998 stays in the channel.
    m.lake_mask[11] = 1;
    m.gst_pct[3][1] = 0.998;
    ASSERT_EQ(capture_lake_nodes(m, 10.0), 0);
    EXPECT_EQ(m.nx[1], 3);
}

namespace
{

struct chlake_run {
    std::string lakes;
    std::string summary;
};

// The pond example, with extra cards appended to its project file.
chlake_run run_chlake(const std::string& extra)
{
    scratch_dir dir("chlake_example");
    const std::string from = std::string(TORVA_EXAMPLES) + "/chlake/";
    for (const char* f : {"chlake.msk", "chlake.ele", "chlake.chn", "chlake.gst"})
        write_file(dir.file(f), read_file(from + f));
    std::string prj = read_file(from + "chlake.prj") + extra;
    write_file(dir.file("chlake.prj"), prj.replace(prj.find('\n') + 1, 0, "PROJECT_PATH " + dir.path() + "\n"));
    reset_file_name_globals();
    error_state_clear();
    testing::internal::CaptureStdout();
    const int rc = run_simulation(dir.file("chlake.prj"), nullptr, "");
    const std::string out = testing::internal::GetCapturedStdout();
    reset_file_name_globals();
    error_state_clear();
    EXPECT_EQ(rc, 0) << out.substr(0, 3000);
    return {read_file(dir.file("chlake_lakes.out")), read_file(dir.file("chlake.sum"))};
}

void expect_lake_balance(const std::string& sum)
{
    const double in = number_after(sum, "Volume of flow into lakes=");
    const double final_volume = number_after(sum, "Final volume in perennial lakes");
    EXPECT_NEAR(60.0 + in - final_volume, 0.0, 0.02) << sum;
    EXPECT_LT(std::fabs(number_after(sum, "Perennial lake mass bal error m^3=")), 1e-6 * (60.0 + in)) << sum;
    EXPECT_LT(std::fabs(number_after(sum, "Overall mass balance error =")), 1e-4) << sum;
}

} // namespace

TEST(ChannelLakeExample, PondKeepsItsBalanceAndWritesItsSeries)
{
    const chlake_run run = run_chlake("");
    // One row a minute: time, stage and volume; the pond rises from the
    // curve's point (99.5 m, 60 m3) and the stage follows the curve.
    std::istringstream rows(run.lakes);
    std::string line;
    int count = 0;
    double last_stage = 0.0, last_volume = 0.0;
    while (std::getline(rows, line)) {
        double t = 0.0, stage = 0.0, volume = 0.0;
        ASSERT_EQ(std::sscanf(line.c_str(), "%lf %lf %lf", &t, &stage, &volume), 3) << line;
        char again[96];
        std::snprintf(again, sizeof again, "%14.8lf %9.3lf  %9.3lf \n", t, stage, volume);
        EXPECT_EQ(again, line + "\n");
        if (count == 0) {
            EXPECT_EQ(stage, 99.5);
            EXPECT_EQ(volume, 60.0);
        }
        if (volume <= 150.0) {
            EXPECT_NEAR(stage, 99.5 + (volume - 60.0) / 90.0 * 0.5, 0.0011) << line;
        }
        last_stage = stage;
        last_volume = volume;
        ++count;
    }
    EXPECT_EQ(count, 91);
    EXPECT_GT(last_volume, 80.0);
    EXPECT_GT(last_stage, 99.6);

    expect_lake_balance(run.summary);
}

TEST(ChannelLakeExample, ExplicitOverlandSchemeKeepsThePondsBalance)
{
    expect_lake_balance(run_chlake("OVERTYPE          explicit\n").summary);
}

// A POINTSOURCE series on a lake link is refused as the file is read,
// naming the file, line and link: its water would otherwise be dropped from
// the lake and the balances. The refusal at set-up named no file.
TEST_F(ChannelProject, PointSourceOnALakeLinkIsRefused)
{
    file("ts.txt", "TORVA_TS\ninflow\nABSOLUTE\n2000 1 1 0 0 0.3\n2000 1 2 0 0 0.3\nEND_TS\n");
    std::string net = lake_network;
    const std::string at = "INITWSE 99.5\n";
    net.insert(net.find(at) + at.size(), "POINTSOURCE inflow\n");
    EXPECT_FALSE(load_network(net, lake_gst));
    EXPECT_NE(error_state.raised, 0);
    EXPECT_TRUE(printed("Error in the channel input file c.chn, line 31, card POINTSOURCE (link 2): link 2 is a "
                        "lake link: point sources on channel lakes are not available yet; give the card at a "
                        "node of a trapezoidal or break-point link.\n"))
        << out;
}

// A pond whose weir crest lies 1 m below the bottom of its rating (no
// inflow but a trace of rain) empties through the weir and stops there: the
// weir passes no more than the pond holds. It passed 3,700 m3 from a 60 m3
// pond and left it at -3,640 m3.
TEST(ChannelLakeExample, PondEmptiedThroughItsWeirStopsAtNoWater)
{
    auto lowered = [](std::string t) {
        const size_t at = t.find("LINK 4");
        for (const char* bed : {"99.30", "99.25", "99.20"})
            t.replace(t.find(std::string("ELEV ") + bed, at), 10, std::string("ELEV 97") + (bed + 2));
        return replaced("CREST_LOW_ELEV 99.40", "CREST_LOW_ELEV 98.00")(t);
    };
    const example_result r = run_example_variant("channel_lake_tracer", "lake_tracer.prj",
                                                 {{"lake_tracer.chn", lowered},
                                                  {"lake_tracer.ele", replaced("99.85 99.80", "97.85 97.80")},
                                                  {"lake_tracer.prj", set_card("RAIN_INTENSITY", "0.001")},
                                                  {"lake_tracer.prj", drop_card("CHAN_POINT_INPUT")}},
                                                 {"lake_tracer.sum", "lake_tracer_lakes.out"});
    ASSERT_EQ(r.status, 0) << r.output.substr(0, 3000);
    std::istringstream rows(r.files.at("lake_tracer_lakes.out"));
    std::string line;
    double stage = 0.0, volume = 0.0;
    while (std::getline(rows, line)) {
        double t = 0.0;
        ASSERT_EQ(std::sscanf(line.c_str(), "%lf %lf %lf", &t, &stage, &volume), 3) << line;
        EXPECT_GE(volume, 0.0) << line;
    }
    // Empty: the stage of the rating's first row (0 m3 at 99.0 m).
    EXPECT_EQ(volume, 0.0);
    EXPECT_EQ(stage, 99.0);
    const std::string& sum = r.files.at("lake_tracer.sum");
    const double in = number_after(sum, "Volume of flow into lakes=");
    const double out = number_after(sum, "Volume of flow from lakes=");
    EXPECT_NEAR(out, 60.0 + in, 0.01) << sum;
    EXPECT_LT(std::fabs(number_after(sum, "Perennial lake mass bal error m^3=")), 1e-6) << sum;
}

// The pond's cells listed high cells first: the depth maps showed the two
// dry cells above the pond at -0.60 m (stage less their ground) and the
// pond's own cells at 0. The maps of a lake follow the cells it holds,
// wherever they stand in its list, as with the list in rising order.
TEST(ChannelLakeExample, DepthMapsShowTheLakeWhateverTheOrderOfItsCells)
{
    const file_edits maps = {
        {"chlake.prj", set_card("MAP_FREQ", "30")},
        {"chlake.prj", appended("DEPTH d\nMAP_TYPE 0\n")},
    };
    file_edits reversed = maps;
    reversed.push_back({"chlake.chn", replaced("3 4 3 5 2 4 2 5", "2 4 2 5 3 4 3 5")});
    const std::vector<std::string> kept = {"d/depth.0001.asc", "d/depth.0002.asc", "d/depth.0003.asc",
                                           "chlake_lakes.out"};
    const example_result rising = run_example_variant("chlake", "chlake.prj", maps, kept);
    const example_result falling = run_example_variant("chlake", "chlake.prj", reversed, kept);
    ASSERT_EQ(rising.status, 0) << rising.output.substr(0, 3000);
    ASSERT_EQ(falling.status, 0) << falling.output.substr(0, 3000);
    for (const std::string& name : kept)
        EXPECT_EQ(falling.files.at(name), rising.files.at(name)) << name;

    // At minute 30 (the second map) the pond's cells at row 3, columns 4
    // and 5 (ground 99.00 and 99.20 m) show the stage of the lake series
    // less their ground.
    std::istringstream rows(falling.files.at("chlake_lakes.out"));
    std::string line;
    double stage_30 = 0.0;
    while (std::getline(rows, line)) {
        double t = 0.0, stage = 0.0, volume = 0.0;
        if (std::sscanf(line.c_str(), "%lf %lf %lf", &t, &stage, &volume) == 3 && t == 30.0)
            stage_30 = stage;
    }
    const std::string& map_30 = falling.files.at("d/depth.0002.asc");
    std::istringstream map(map_30);
    for (int k = 0; k < 6 + 2; ++k)
        std::getline(map, line); // header and rows 1, 2
    double row3[7] = {};
    map >> row3[0] >> row3[1] >> row3[2] >> row3[3] >> row3[4] >> row3[5] >> row3[6];
    EXPECT_GT(stage_30, 99.6);
    EXPECT_NEAR(row3[3], stage_30 - 99.0, 0.0011) << map_30;
    EXPECT_NEAR(row3[4], stage_30 - 99.2, 0.0011) << map_30;
}

// A weir between the ditch and the pond, the pond at 99.9 m over a crest at
// 99.6 m and the ditch dry. The structure used to read the level below it
// from the lake link's empty node (0 m): the pond never flowed back and the
// ditch stayed dry to the end (stage 99.375 m, its bed). The pond now stands
// at its own stage below the weir: it flows back at first at
// 0.6 x 2/3 x 1 m x sqrt(19.62 x 0.3^3 / 3) = 0.168 m3/s and fills the
// ditch to its own level.
TEST(ChannelLakeExample, APondAboveTheCrestOfTheWeirFeedingItFlowsBackThroughIt)
{
    auto with_weir = [](std::string t) {
        t = replaced("LINKS    3", "LINKS    4")(t);
        t = replaced("CONNECT  3 0 1 2", "CONNECT  3 4 1 2\nCONNECT  4 0 1 3")(t);
        t = replaced("LINK 3\nTRAPEZOID", "LINK 4\nTRAPEZOID")(t);
        t = replaced("LINK 2\nLAKE", "LINK 2\nSTRUCTURE\nNUMSTRUCTS 1\nSTRUCTTYPE WEIR\nCREST_LENGTH 1.0\n"
                                     "CREST_LOW_ELEV 99.6\nDISCHARGE_COEFF_FORWARD 0.6\n"
                                     "DISCHARGE_COEFF_REVERSE 0.6\nLINK 3\nLAKE")(t);
        return replaced("INITWSE 99.5", "INITWSE 99.9")(t);
    };
    const example_result r = run_example_variant(
        "chlake", "chlake.prj",
        {{"chlake.chn", with_weir},
         {"chlake.gst", [](std::string t) {
              for (const char* n : {"LINKNODE 3 1", "LINKNODE 3 2"})
                  t = replaced(n, std::string("LINKNODE 4 ") + (n + 11))(t);
              return t;
          }},
         {"chlake.prj", set_card("RAIN_INTENSITY", "0.001")},
         {"chlake.prj", appended("CHAN_DISCHARGE w.cdq\nCHAN_STAGE w.cst\n")}},
        {"chlake.sum", "chlake_lakes.out", "w.cdq", "w.cst"});
    ASSERT_EQ(r.status, 0) << r.output.substr(0, 3000);

    // The weir's discharge at the first minute: back into the ditch, at
    // most the first rate (the pond falls and the ditch rises meanwhile).
    const std::string& q = r.files.at("w.cdq");
    const size_t ts1 = q.find("TS    1\n");
    ASSERT_NE(ts1, std::string::npos) << q;
    const size_t weir = q.find("\n-2 ", ts1);
    ASSERT_NE(weir, std::string::npos) << q;
    const double q1 = std::stod(q.substr(weir + 4));
    EXPECT_LT(q1, -0.01) << q.substr(ts1, 200);
    EXPECT_GT(q1, -0.1681) << q.substr(ts1, 200);

    // At the end the ditch's last node stands at the pond's level.
    std::istringstream rows(r.files.at("chlake_lakes.out"));
    std::string line;
    double pond = 0.0;
    while (std::getline(rows, line)) {
        double t = 0.0, stage = 0.0, volume = 0.0;
        if (std::sscanf(line.c_str(), "%lf %lf %lf", &t, &stage, &volume) == 3)
            pond = stage;
    }
    const std::string& st = r.files.at("w.cst");
    const size_t last = st.rfind("TS ");
    double s1 = 0.0, s2 = 0.0, s3 = 0.0;
    int nodes = 0, one = 0, two = 0, three = 0;
    ASSERT_EQ(std::sscanf(st.c_str() + st.find('\n', last) + 1, "%d %d %lf %d %lf %d %lf", &nodes, &one, &s1, &two,
                          &s2, &three, &s3),
              7)
        << st.substr(last);
    EXPECT_GT(pond, 99.6);
    EXPECT_NEAR(s3, pond, 0.03) << st.substr(last);

    const std::string& sum = r.files.at("chlake.sum");
    EXPECT_LT(std::fabs(number_after(sum, "Perennial lake mass bal error m^3=")), 1e-6) << sum;
    EXPECT_LT(std::fabs(number_after(sum, "Overall mass balance error =")), 1e-4) << sum;
    EXPECT_GT(number_after(sum, "Final volume in channels="), 5.0) << sum;
}

// A point input into a channel node that a lake has taken pours into the
// lake and is booked. examples/chlake's pond, listing the ditch's cells
// (3, 3) and (3, 2) among its own and fed 1 m3/s at the ditch's head, takes
// the ditch's last node, which the point-input file gives 0.2 m3/s. The
// routing passes over taken nodes: of the node's 1,080 m3 over the 90
// minutes only the 27 m3 before it was taken were booked and routed, the
// rest neither, and the run said nothing (exit 0).
TEST(ChannelLakeExample, APointInputIntoANodeTheLakeHasTakenPoursIntoIt)
{
    const example_result r = run_example_variant(
        "chlake", "chlake.prj",
        {{"p.pts", whole("NUMPT 2\nPOINT 1 1 1.0\nPOINT 3 1 0.2\nNRPDS 0\n")},
         {"chlake.prj", appended("CHAN_POINT_INPUT p.pts\n")},
         {"chlake.chn", replaced("NUMPTS 4\n3 4 3 5 2 4 2 5", "NUMPTS 6\n3 4 3 5 2 4 2 5 3 3 3 2")}},
        {"chlake.sum"});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("node taken: [3][1]"), std::string::npos) << r.output;
    const std::string& sum = r.files.at("chlake.sum");
    EXPECT_NEAR(number_after(sum, "Total channel point sources="), 1.2 * 5400.0, 0.01) << sum;
    EXPECT_LT(std::fabs(number_after(sum, "Perennial lake mass bal error m^3=")), 0.005) << sum;
    EXPECT_LT(std::fabs(number_after(sum, "Overall mass balance error =")), 1e-4) << sum;
}

// The pond started at 100.2 m stands over the three ditch cells beside it
// (ground 99.90 to 100.00 m; the east ditch's cells raised to 100.2 m): it
// spills onto them, they drain into the ditch and the ditch into the pond.
// Water passes that way once, so the ditch takes no more from the land than
// the rain and the pond's first volume hold, under each exchange rule. The
// cells gave the ditch their weir flow whatever its stage, which stood above
// them, and the ditch's last node gave the pond more than it held above the
// pond's stage, the land refilling it from the pond: 19,694 m3 entered the
// ditch in the 90 minutes (3,515 m3 with OVERLAND_BACKWATER, 4,235 with
// OVERBANK_FLOW) from 63 m3 of rain and a pond of 220 m3, exit 0.
TEST(ChannelLakeExample, APondOverItsDitchCellsDoesNotCirculateThroughTheDitch)
{
    for (const char* rule : {"", "OVERLAND_BACKWATER\n", "OVERBANK_FLOW\n"}) {
        SCOPED_TRACE(rule);
        const example_result r =
            run_example_variant("chlake", "chlake.prj",
                                {{"chlake.ele", replaced("99.85 99.80", "100.20 100.20")},
                                 {"chlake.chn", replaced("INITWSE 99.5", "INITWSE 100.2")},
                                 {"chlake.prj", appended(rule)}},
                                {"chlake.sum"});
        ASSERT_EQ(r.status, 0) << r.output.substr(0, 3000);
        const std::string& sum = r.files.at("chlake.sum");
        const double pond = number_after(sum, "Initial volume in perennial lakes");
        const double rain = number_after(sum, "Total amount of precip=");
        ASSERT_NEAR(pond, 220.0, 0.01) << sum;
        EXPECT_LT(number_after(sum, "lateral flow into channel"), rain + pond) << sum;
        EXPECT_LT(number_after(sum, "volume overland from lake:"), pond) << sum;
        EXPECT_LT(std::fabs(number_after(sum, "Overall mass balance error =")), 1e-4) << sum;
        EXPECT_LT(std::fabs(number_after(sum, "Perennial lake mass bal error m^3=")), 1e-6) << sum;
    }
}

// The pond example's beds losing through STREAM_LOSS without a water table:
// a bed only takes water, so the ditches take nothing from below and let out
// no more than without it. A node whose faces took more than it held in a
// sub-step had its seepage turned into the inflow that made up for them:
// 432.7 m3 came up through the beds (the event's "gw to chan") from 57 m3 of
// rain and a pond of 60 m3, and the outlet let out 395.6 m3 where the
// example lets out 16.5, every balance closed, exit 0.
TEST(ChannelLakeExample, LosingBedsGiveTheDitchesNothing)
{
    const example_result plain = run_example_variant("chlake", "chlake.prj", {}, {"chlake.sum"});
    const example_result losing = run_example_variant(
        "chlake", "chlake.prj", {{"chlake.prj", appended("STREAM_LOSS\nK_RIVER 0.36\n")}}, {"chlake.sum"});
    ASSERT_EQ(plain.status, 0) << plain.output.substr(0, 3000);
    ASSERT_EQ(losing.status, 0) << losing.output.substr(0, 3000);
    const std::string& sum = losing.files.at("chlake.sum");
    EXPECT_EQ(number_after(sum, "volume of gw to chan:"), 0.0) << sum;
    EXPECT_GT(number_after(sum, "volume of water from chan to gw:"), 1.0) << sum;
    EXPECT_LE(number_after(sum, "volume of discharge:"),
              number_after(plain.files.at("chlake.sum"), "volume of discharge:"))
        << sum;
    EXPECT_LT(std::fabs(number_after(sum, "Overall mass balance error =")), 1e-4) << sum;
}

// A pond without a rating, listed over its one cell, overflows its extent
// under 500 mm/h: every run of a batch warns of it in its own summary, as
// a run alone does.
TEST(ChannelLakeExample, EveryRunOfABatchWarnsOfItsPondAtFullExtent)
{
    const file_edits one_cell = {
        {"chlake.prj", set_card("RAIN_INTENSITY", "500.0")},
        {"chlake.chn", replaced("NUMRATE 4\n99.0    0.0   100.0\n99.5   60.0   150.0\n100.0 150.0   200.0\n"
                                "101.0 500.0   500.0\nNUMPTS 4\n3 4 3 5 2 4 2 5\n",
                                "NUMPTS 1\n3 4\n")}};
    const std::string warning = "Warning: Lake #1 has reached your specified maximum areal extent\n";
    const example_result batch =
        run_example_variant("chlake", "-b2 chlake.prj", one_cell, {"0000_chlake.sum", "0001_chlake.sum"});
    ASSERT_EQ(batch.status, 0) << batch.output;
    for (const char* sum : {"0000_chlake.sum", "0001_chlake.sum"}) {
        ASSERT_TRUE(batch.files.count(sum)) << sum;
        EXPECT_NE(batch.files.at(sum).find(warning), std::string::npos) << sum;
    }
}

// A released node takes its water out of the lake, no more than the lake
// holds. Above the lake's surface (99.0 m) it takes the level of the water
// above it (half node 1's 0.3 m over node 2's bed), below it (99.5 m) the
// lake's level: 0.15 m over node 2's bed (99.35 m) either way, 1.725 m3. A
// lake holding 0.5 m3 (at 99.5 m, 5 cm over a 10 m cell whose ground is at
// 99.45 m) ended at -1.225 m3 in both cases.
TEST_F(ChannelProject, AReleasedNodeTakesNoMoreThanItsLakeHolds)
{
    for (const auto& [stage, held] :
         std::vector<std::pair<double, double>>{{99.0, 100.0}, {99.0, 0.5}, {99.5, 100.0}, {99.5, 0.5}}) {
        SCOPED_TRACE(testing::Message() << "lake at " << stage << " m holding " << held << " m3");
        ASSERT_TRUE(load_network(lake_network, lake_gst)) << out << err;
        model_state& m = *s;
        init_channel_state(m);
        for (int n = 1; n <= 3; ++n) {
            m.yp[n][1] = m.bel[n][1] + 0.2;
            m.chan_depth[n][1] = 0.2;
        }
        ex_section(m, 2);
        m.lake_mask[10] = m.lake_mask[11] = 1;
        m.lake_elev[1] = 99.9;
        testing::internal::CaptureStdout();
        ASSERT_EQ(capture_lake_nodes(m, 10.0), 0);
        // The lake falls and cell 10 dries.
        m.lake_elev[1] = stage;
        m.lake_volume[1] = held;
        const double out0 = m.lake_out_dv[1];
        m.lake_mask[10] = 0;
        ASSERT_EQ(capture_lake_nodes(m, 10.0), 0);
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(m.nx[1], 2);
        const double v = m.area[2][1] * m.link_dx[1];
        // Trapezoid 1 m wide, sides 1:1, 10 m spacing: A = y + y^2.
        const double y = held > 10.0 ? 0.15 : (-1.0 + std::sqrt(1.0 + 4.0 * 0.05)) / 2.0;
        EXPECT_NEAR(m.chan_depth[2][1], y, 1e-9) << held;
        EXPECT_NEAR(m.yp[2][1], m.bel[2][1] + y, 1e-9) << held;
        EXPECT_NEAR(v, 10.0 * (y + y * y), 1e-9) << held;
        EXPECT_NEAR(m.lake_out_dv[1] - out0, v, 1e-12) << held;
        EXPECT_NEAR(m.lake_volume[1], held - v, 1e-12) << held;
        EXPECT_GE(m.lake_volume[1], 0.0) << held;
    }
}

// examples/chlake's pond (rating curve: 99.0 m empty, 99.5 m 60 m3) held to
// its two row cells, with an embankment along the top of cell (3, 5) and a
// low spot across it, 15 m of crest at 99.3 m, into a pit (2, 5) lowered to
// 99.0 m. On 60 s steps the weir would pass 119 m3 at once and the pit
// level with the pond takes 50 m3, where the pond holds 60 - 36 = 24 m3
// above the crest: the pond gave 50 m3 and fell to 99.083 m, far below the
// crest it spills over (and below its cell (3, 5)), and the pit gave 20 m3
// back, the pond ending at 99.25 m with 30 m3. It gives its 24 m3 and stays
// at the crest: 36 m3 at 99.3 m by the curve.
TEST(ChannelLakeExample, APondSpillsOverALowSpotDownToItsCrestAndNoFurther)
{
    const std::string header = "north: 30.00\nsouth: 0.00\neast: 70.00\nwest: 0.00\nrows: 3\ncols: 7\n";
    const example_result r =
        run_example_variant("chlake", "chlake.prj",
                            {{"chlake.chn", replaced("NUMPTS 4\n3 4 3 5 2 4 2 5", "NUMPTS 2\n3 4 3 5")},
                             {"chlake.ele", replaced("100.10 100.10 100.15", "100.10 99.00 100.15")},
                             {"pit.dik", whole(header + "0 0 0 0 0 0 0\n0 0 0 0 4 0 0\n0 0 0 0 1 0 0\n")},
                             {"pit.spt", whole("LOWSPOT\nSPOT 3 5 1 1.5 99.3\n")},
                             {"chlake.prj", set_card("TIMESTEP", "60")},
                             {"chlake.prj", set_card("RAIN_INTENSITY", "0.001")},
                             {"chlake.prj", appended("DIKE_MAP pit.dik\nLOWSPOT_FILE pit.spt\n")}},
                            {"chlake.sum", "chlake_lakes.out"});
    ASSERT_EQ(r.status, 0) << r.output.substr(0, 3000);
    std::istringstream rows(r.files.at("chlake_lakes.out"));
    std::string line;
    double lowest = 1e9, stage = 0.0, volume = 0.0;
    while (std::getline(rows, line)) {
        double t = 0.0;
        ASSERT_EQ(std::sscanf(line.c_str(), "%lf %lf %lf", &t, &stage, &volume), 3) << line;
        lowest = std::min(lowest, stage);
    }
    EXPECT_NEAR(lowest, 99.3, 0.0011) << r.files.at("chlake_lakes.out");
    EXPECT_NEAR(stage, 99.3, 0.0011);
    EXPECT_NEAR(volume, 36.0, 0.0011);
    const std::string& sum = r.files.at("chlake.sum");
    EXPECT_LT(std::fabs(number_after(sum, "Perennial lake mass bal error m^3=")), 1e-6) << sum;
    EXPECT_LT(std::fabs(number_after(sum, "Overall mass balance error =")), 1e-4) << sum;
}

// examples/channel_lake_tracer's pond held at 99.05 m (6 m3 by its rating)
// between two weirs, crests at 98.0 m below the rating's bottom (99.0 m):
// its outlet weir, and a weir on its inflow ditch, whose beds stand 1 m
// lower than the example's, so that the pond flows back up it. On one-hour
// steps each weir passed at most what the pond held, 6 m3 each in the first
// sub-step: the pond gave 7.74 m3 and ended at -1.74 m3, exit 0. The two
// weirs see the same heads (1.05 m over the crest, free flow both ways) and
// share the pond's 6 m3 evenly: 3 m3 to the outlet, 3 m3 back up the ditch.
TEST(ChannelLakeExample, APondDrainedOverBothItsWeirsInOneLongStepStopsAtNoWater)
{
    auto two_weirs = [](std::string t) {
        t = replaced("LINKS    4", "LINKS    5")(t);
        t = replaced("CONNECT  3 4 1 2\nCONNECT  4 0 1 3", "CONNECT  3 4 1 2\nCONNECT  4 5 1 3\nCONNECT  5 0 1 4")(t);
        t = replaced("LINK 4\nTRAPEZOID", "LINK 5\nTRAPEZOID")(t);
        t = replaced("LINK 3\nSTRUCTURE", "LINK 4\nSTRUCTURE")(t);
        t = replaced("LINK 2\nLAKE", "LINK 2\nSTRUCTURE\nNUMSTRUCTS 1\nSTRUCTTYPE WEIR\nCREST_LENGTH 1.0\n"
                                     "CREST_LOW_ELEV 98.0\nDISCHARGE_COEFF_FORWARD 0.6\n"
                                     "DISCHARGE_COEFF_REVERSE 0.6\nLINK 3\nLAKE")(t);
        t = replaced("CREST_LOW_ELEV 99.40", "CREST_LOW_ELEV 98.00")(t);
        t = replaced("INITWSE 99.5", "INITWSE 99.05")(t);
        return lowered("ELEV", 1.0)(t);
    };
    auto outlet_ditch = [](std::string t) {
        for (const char* n : {"LINKNODE 4 1", "LINKNODE 4 2"})
            t = replaced(n, std::string("LINKNODE 5 ") + (n + 11))(t);
        return t;
    };
    const example_result r = run_example_variant("channel_lake_tracer", "lake_tracer.prj",
                                                 {{"lake_tracer.chn", two_weirs},
                                                  {"lake_tracer.gst", outlet_ditch},
                                                  {"lake_tracer.prj", set_card("TIMESTEP", "3600")},
                                                  {"lake_tracer.prj", set_card("TOT_TIME", "240")},
                                                  {"lake_tracer.prj", set_card("HYD_FREQ", "60")},
                                                  {"lake_tracer.prj", set_card("RAIN_INTENSITY", "0.001")},
                                                  {"lake_tracer.prj", drop_card("CHAN_POINT_INPUT")}},
                                                 {"lake_tracer.sum", "lake_tracer_lakes.out"});
    ASSERT_EQ(r.status, 0) << r.output.substr(0, 3000);
    std::istringstream rows(r.files.at("lake_tracer_lakes.out"));
    std::string line;
    double volume = 0.0;
    int count = 0;
    while (std::getline(rows, line)) {
        double t = 0.0, stage = 0.0;
        ASSERT_EQ(std::sscanf(line.c_str(), "%lf %lf %lf", &t, &stage, &volume), 3) << line;
        EXPECT_GE(volume, 0.0) << line;
        ++count;
    }
    EXPECT_EQ(count, 5);
    EXPECT_EQ(volume, 0.0);
    const std::string& sum = r.files.at("lake_tracer.sum");
    EXPECT_NEAR(number_after(sum, "Initial volume in perennial lakes"), 6.0, 0.005) << sum;
    EXPECT_NEAR(number_after(sum, "Volume of flow from lakes="), 6.0, 0.005) << sum;
    EXPECT_NEAR(number_after(sum, "Total amount of discharge="), 3.0, 0.005) << sum;
    EXPECT_NEAR(number_after(sum, "Final volume in channels="), 3.0, 0.005) << sum;
    EXPECT_LT(std::fabs(number_after(sum, "Perennial lake mass bal error m^3=")), 1e-6) << sum;
}

// A withdrawal from a ditch node that the pond has taken draws on the pond,
// no more than it holds. examples/chlake's pond at 100.0 m (150 m3) listing
// the ditch's cells (3, 3) and (3, 2), their ground lowered below its stage,
// takes the ditch's last two nodes; a point input withdraws 0.2 m3/s from
// node 3 for the first hour, 720 m3 on one-hour steps. The pond fell to
// -604.97 m3 in that hour, ended at -596.19 m3, and the summary counted
// 720 m3 of stream point sinks, exit 0. It now empties and the sinks count
// what it gave, once said.
TEST(ChannelLakeExample, AWithdrawalFromANodeThePondHasTakenTakesNoMoreThanThePondHolds)
{
    const example_result r = run_example_variant(
        "chlake", "chlake.prj",
        {{"p.pts", whole("NUMPT 1\nPOINT 3 1 -0.2\nNRPDS 1\nINPUT 2000 1 1 13 0\n0.0\n")},
         {"chlake.prj", appended("CHAN_POINT_INPUT p.pts\n")},
         {"chlake.prj", set_card("TIMESTEP", "3600")},
         {"chlake.prj", set_card("TOT_TIME", "120")},
         {"chlake.prj", set_card("HYD_FREQ", "60")},
         {"chlake.prj", set_card("RAIN_INTENSITY", "0.001")},
         {"chlake.ele", replaced("100.00 99.95 99.90 99.00", "100.00 99.65 99.60 99.00")},
         {"chlake.chn", replaced("INITWSE 99.5", "INITWSE 100.0")},
         {"chlake.chn", replaced("NUMPTS 4\n3 4 3 5 2 4 2 5", "NUMPTS 6\n3 4 3 5 2 4 2 5 3 3 3 2")}},
        {"chlake.sum", "chlake_lakes.out"});
    ASSERT_EQ(r.status, 0) << r.output.substr(0, 3000);
    EXPECT_NE(r.output.find("node taken: [3][1]"), std::string::npos) << r.output;
    const std::string warning = "Warning: at 2000-01-01 13:00:00 link 1, node 3, which lake 1 has taken, withdraws "
                                "0.2 m3/s through its channel point inputs, more than the lake holds: it takes "
                                "what the lake holds, and the stream point sinks count only that.\n";
    const std::string& sum = r.files.at("chlake.sum");
    EXPECT_NE(r.output.find(warning), std::string::npos) << r.output;
    EXPECT_NE(sum.find(warning), std::string::npos) << sum;
    std::istringstream rows(r.files.at("chlake_lakes.out"));
    std::string line;
    std::vector<double> volumes;
    while (std::getline(rows, line)) {
        double t = 0.0, stage = 0.0, volume = 0.0;
        ASSERT_EQ(std::sscanf(line.c_str(), "%lf %lf %lf", &t, &stage, &volume), 3) << line;
        EXPECT_GE(volume, 0.0) << line;
        volumes.push_back(volume);
    }
    ASSERT_EQ(volumes.size(), 3u);
    EXPECT_EQ(volumes[0], 150.0);
    EXPECT_EQ(volumes[1], 0.0);
    // The sinks took no more than the pond held and was given in the hour.
    const double taken = number_after(sum, "volume of stream point sinks:");
    EXPECT_GT(taken, 100.0) << sum;
    EXPECT_LE(taken, 150.0 + number_after(sum, "Volume of flow into lakes=")) << sum;
    EXPECT_LT(std::fabs(number_after(sum, "Perennial lake mass bal error m^3=")), 1e-6) << sum;
    EXPECT_LT(std::fabs(number_after(sum, "Overall mass balance error =")), 1e-4) << sum;
}

// A withdrawal from a ditch node that the pond has taken takes the pond's
// tracer with its water. examples/channel_lake_tracer's pond at 100.0 m
// (150 m3) listing the ditch's cells (3, 3) and (3, 2), their ground
// lowered below its stage, weir crest raised to 100.50 m, one-hour steps;
// node 3 withdraws for the first hour. The mass was booked at the pond's
// concentration at the start of the step: 0.00 kg at 0.02 m3/s, 72 m3
// gone clean; at 0.2 m3/s the pond emptied but kept its 3.93 kg, which its
// decay then took at a concentration of 1.3e15 mg/L while the ditch nodes
// released from it were never paid: channel balance -15.15 %, exit 0.
TEST(ChannelLakeExample, AWithdrawalFromANodeThePondHasTakenTakesItsTracer)
{
    struct sink_case {
        const char* rate;
        double water; // m3 the sink takes over the hour
    };
    for (const sink_case& c : {sink_case{"-0.02", 72.0}, sink_case{"-0.2", 307.5}}) {
        SCOPED_TRACE(c.rate);
        const example_result r = run_example_variant(
            "channel_lake_tracer", "lake_tracer.prj",
            {{"lake_tracer.pts", whole(std::string("NUMPT 2\nPOINT 1 1 0.05 20.0\nPOINT 3 1 ") + c.rate +
                                       " 0.0\nNRPDS 1\nINPUT 2000 1 1 13 0\n0.05 20.0\n0.0 0.0\n")},
             {"lake_tracer.prj", set_card("TIMESTEP", "3600")},
             {"lake_tracer.prj", set_card("TOT_TIME", "180")},
             {"lake_tracer.prj", set_card("HYD_FREQ", "60")},
             {"lake_tracer.prj", set_card("MAP_FREQ", "180")},
             {"lake_tracer.ele", replaced("100.00 99.95 99.90 99.00", "100.00 99.65 99.60 99.00")},
             {"lake_tracer.chn", replaced("INITWSE 99.5", "INITWSE 100.0")},
             {"lake_tracer.chn", replaced("CREST_LOW_ELEV 99.40", "CREST_LOW_ELEV 100.50")},
             {"lake_tracer.chn", replaced("NUMPTS 4\n3 4 3 5 2 4 2 5", "NUMPTS 6\n3 4 3 5 2 4 2 5 3 3 3 2")}},
            {"lake_tracer.sum"});
        ASSERT_EQ(r.status, 0) << r.output.substr(0, 3000);
        const std::string& sum = r.files.at("lake_tracer.sum");
        EXPECT_NEAR(number_after(sum, "volume of stream point sinks:"), c.water, 0.05) << sum;
        // The run's totals: the channels', then the pond's, then the whole.
        const std::size_t chan = sum.find("Channel Contaminant Transport Summary for Contaminant");
        const std::size_t lake = sum.find("Lake Contaminant Transport Summary for Constituent");
        ASSERT_NE(chan, std::string::npos) << sum;
        ASSERT_NE(lake, std::string::npos) << sum;
        EXPECT_LT(std::fabs(number_after(sum.substr(chan), "Dissolved mass balance error")), 1e-3) << sum;
        const std::string pond = sum.substr(lake);
        EXPECT_LT(std::fabs(number_after(pond, "Contam mass balance error")), 1e-3) << sum;
        // The sink took tracer from the pond, no more than it held; the
        // event's balance of the pond counts it too.
        const double taken = -number_after(pond, "Point source mass gain");
        EXPECT_GT(taken, 0.1) << sum;
        EXPECT_LT(taken, number_after(pond, "Mass channel trib inflow") + number_after(pond, "Precip mass flux") +
                             number_after(pond, "Mass gain from overland"))
            << sum;
        const std::size_t event = sum.find("Lake Contaminant Transport Summary for Tracer");
        ASSERT_NE(event, std::string::npos) << sum;
        const std::size_t label = sum.find("Dissolved mass balance error", event);
        ASSERT_NE(label, std::string::npos) << sum;
        const std::size_t value = sum.find_first_not_of(". ", sum.find(' ', label + 28));
        EXPECT_LT(std::fabs(std::strtod(sum.c_str() + value, nullptr)), 1e-3) << sum;
    }
}

// Ditch nodes a pond releases take its tracer at its concentration, which
// the pond owes them, and the pond's decay is reckoned on the water it keeps.
// examples/channel_lake_tracer's pond at 100.0 m and 100 mg/L over the
// ditch's cells (3, 3) and (3, 2), their ground lowered below its stage,
// takes nodes 3 and 2 and releases them an hour later as it drains over
// its weir; one-hour steps, the head of the ditch fed 0.05 m3/s at
// 2,000 mg/L, decay 48 per day (twice the pond's mass an hour). The decay
// took the pond's whole mass before its debt to the nodes, and decayed
// again whatever came in later first: the 6.48 kg the nodes took was never
// paid, channel dissolved balance -0.2108 %, whole -0.3566 %, exit 0.
TEST(ChannelLakeExample, APondPaysTheNodesItReleasesBeforeItsDecay)
{
    const example_result r = run_example_variant(
        "channel_lake_tracer", "lake_tracer.prj",
        {{"lake_tracer.pts", replaced("POINT 1 1 0.05 20.0", "POINT 1 1 0.05 2000.0")},
         {"lake_tracer.prj", set_card("TIMESTEP", "3600")},
         {"lake_tracer.prj", set_card("TOT_TIME", "300")},
         {"lake_tracer.prj", set_card("HYD_FREQ", "60")},
         {"lake_tracer.prj", set_card("MAP_FREQ", "300")},
         {"lake_tracer.prj", set_card("CHAN_DECAY_COEF", "48.0")},
         {"lake_tracer.prj", appended("INIT_CHAN_CONC 100\n")},
         {"lake_tracer.ele", replaced("100.00 99.95 99.90 99.00", "100.00 99.65 99.60 99.00")},
         {"lake_tracer.chn", replaced("INITWSE 99.5", "INITWSE 100.0")},
         {"lake_tracer.chn", replaced("NUMPTS 4\n3 4 3 5 2 4 2 5", "NUMPTS 6\n3 4 3 5 2 4 2 5 3 3 3 2")}},
        {"lake_tracer.sum"});
    ASSERT_EQ(r.status, 0) << r.output.substr(0, 3000);
    EXPECT_NE(r.output.find("node released:[2][1]"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("node released:[3][1]"), std::string::npos) << r.output;
    const std::string& sum = r.files.at("lake_tracer.sum");
    const std::size_t chan = sum.find("Channel Contaminant Transport Summary for Contaminant");
    const std::size_t lake = sum.find("Lake Contaminant Transport Summary for Constituent");
    const std::size_t whole_run = sum.find("Contaminant Transport Global Summary for Contaminant");
    ASSERT_NE(chan, std::string::npos) << sum;
    ASSERT_NE(lake, std::string::npos) << sum;
    ASSERT_NE(whole_run, std::string::npos) << sum;
    // The pond paid the nodes what they took (the channels' and the pond's
    // books agree), and every balance closes.
    const double paid = number_after(sum.substr(lake), "Lake chan exchange mass");
    EXPECT_LT(paid, -6.0) << sum;
    EXPECT_EQ(number_after(sum.substr(chan), "Exchange with lake"), paid) << sum;
    EXPECT_LT(std::fabs(number_after(sum.substr(chan), "Dissolved mass balance error")), 1e-3) << sum;
    EXPECT_LT(std::fabs(number_after(sum.substr(lake), "Contam mass balance error")), 1e-3) << sum;
    EXPECT_LT(std::fabs(number_after(sum.substr(whole_run), "Contam mass balance error")), 1e-3) << sum;
}

// A pond that grows within a step decays the mass it held, not its start
// concentration over its new water. examples/channel_lake_tracer's pond at
// 99.5 m (60 m3) and INIT_CHAN_CONC 100 (6.00 kg), weir crest raised to
// 100.50 m, decay 2.4 per day, one step of an hour in which the ditch and
// the storm fill it to 217 m3: first-order decay takes 6.00 kg x 0.1 =
// 0.60 kg of what it held (the water that comes in starts decaying the next
// step, as at the nodes). It took 1.70 kg, exit 0.
TEST(ChannelLakeExample, AGrowingPondDecaysTheMassItHeld)
{
    const example_result r =
        run_example_variant("channel_lake_tracer", "lake_tracer.prj",
                            {{"lake_tracer.prj", set_card("TIMESTEP", "3600")},
                             {"lake_tracer.prj", set_card("TOT_TIME", "60")},
                             {"lake_tracer.prj", set_card("HYD_FREQ", "60")},
                             {"lake_tracer.prj", set_card("MAP_FREQ", "60")},
                             {"lake_tracer.prj", set_card("CHAN_DECAY_COEF", "2.4")},
                             {"lake_tracer.prj", appended("INIT_CHAN_CONC 100\n")},
                             {"lake_tracer.chn", replaced("CREST_LOW_ELEV 99.40", "CREST_LOW_ELEV 100.50")}},
                            {"lake_tracer.sum", "lake_tracer_lakes.out"});
    ASSERT_EQ(r.status, 0) << r.output.substr(0, 3000);
    // Stage and volume after the hour: the pond grew past three times its start.
    const std::vector<double> end = series_row_at(r.files.at("lake_tracer_lakes.out"), 60.0);
    ASSERT_EQ(end.size(), 2u);
    EXPECT_GT(end[1], 180.0);
    const std::string& sum = r.files.at("lake_tracer.sum");
    const std::size_t lake = sum.find("Lake Contaminant Transport Summary for Constituent");
    ASSERT_NE(lake, std::string::npos) << sum;
    const std::string pond = sum.substr(lake);
    EXPECT_NEAR(number_after(pond, "Initial Mass in Lakes"), 6.0, 0.005) << sum;
    EXPECT_NEAR(number_after(pond, "Mass decay loss"), 0.60, 0.005) << sum;
    EXPECT_LT(std::fabs(number_after(pond, "Contam mass balance error")), 1e-3) << sum;
}
