// A long-term inset whose surface sleeps between storms wakes when its
// outer run's XY depths would raise a boundary cell: examples/longterm
// (3 x 3 cells of 30 m, dry until the drizzle of 3 July) with its corner
// cell held at 0.05 m from 06:01 to 08:00 on 1 July took nothing in (0.00 m3
// gained from the boundary, no outflow that morning, balance 0, exit 0).
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "support/example_variant.h"
#include "support/test_support.h"

using namespace torva_test;

TEST(XyDepthsLongTerm, ASleepingSurfaceWakesForTheOuterRunsWaterAndTheBalanceCloses)
{
    const example_result r = run_example_variant(
        "longterm", "longterm.prj",
        {{"edge.xy", whole("XY_OV_DEPTH\n1\nDATE TIME 1\n"
                           "1998 07 01 00 00  0.0\n1998 07 01 06 00  0.0\n1998 07 01 06 01  0.05\n"
                           "1998 07 01 08 00  0.05\n1998 07 01 08 01  0.0\n1998 07 03 12 00  0.0\nEND_TS\n")},
         {"longterm.prj", appended("XYBDYINPUT_OVDEP edge.xy\n")}},
        {"longterm.sum", "longterm.otl"});
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string& sum = r.files.at("longterm.sum");
    // The cell's first fill alone is 0.05 m over 900 m2; the water then
    // flows on to the outlet while the boundary holds.
    EXPECT_GE(number_after(sum, "Volume gained from specified head boundary:"), 45.0);
    EXPECT_GT(number_after(sum, "Total amount of discharge="), 0.0);
    EXPECT_LT(std::fabs(number_after(sum, "Overall mass balance error =")), 1e-4);

    // Hourly rows from 1 July 00:00: dry until the boundary rises at 06:01,
    // flowing at 07:00 and 08:00.
    std::istringstream otl(r.files.at("longterm.otl"));
    std::vector<double> q;
    double t = 0.0, v = 0.0;
    while (otl >> t >> v)
        q.push_back(v);
    ASSERT_GT(q.size(), 9u);
    EXPECT_EQ(q[6], 0.0);
    EXPECT_GT(q[7], 0.01);
    EXPECT_GT(q[8], 0.01);
}

// An overland boundary's inflow reaches a long-term run's surface asleep
// between storms, as the outer run's water does: 0.001 m3/s on a corner
// cell of examples/longterm (dry until the drizzle on 3 July) through all
// of its 60 hours brings 216 m3.
TEST(XyDepthsLongTerm, ABoundaryInflowWakesASleepingSurface)
{
    char rows[256];
    std::snprintf(rows, sizeof rows, "%-6d%-80s%s\n%-6d%-80s%s\n", 1, "none", "0 0", 2, "inflow", "5 1");
    const std::string cmt = std::string("TORVA_INDEX_MAP_TABLES\nINDEX_MAP  bc.idx  \"Boundaries\"\n\n"
                                        "TIME_SERIES_INDEX\nNUM_IDS 1\nID    NAME\n1     inflow\n\n"
                                        "OVERLAND_BOUNDARY \"Boundaries\"\nNUM_IDS 2\nID    DESCRIPTION\n") +
                            rows;
    const example_result r = run_example_variant(
        "longterm", "longterm.prj",
        {{"bc.idx", whole("north: 90.00\nsouth: 0.00\neast: 90.00\nwest: 0.00\nrows: 3\ncols: 3\n"
                          "2 1 1\n1 1 1\n1 1 1\n")},
         {"bc.cmt", whole(cmt)},
         {"bc.ts", whole("TORVA_TS\ninflow\nRELATIVE\n0 0 0 0 0 0.001\nEND_TS\n")},
         {"longterm.prj", appended("TIME_SERIES_FILE bc.ts\nMAPPING_TABLE bc.cmt\nOV_BOUNDARY\n")}},
        {"longterm.sum"});
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string& sum = r.files.at("longterm.sum");
    // The run's total (the drizzle's event books its own part).
    EXPECT_NEAR(number_after(sum, "Volume gained from specified discharge boundary:"), 216.0, 0.1) << sum;
    EXPECT_LT(std::fabs(number_after(sum, "Overall mass balance error =")), 1e-4);
}

// An inflow starting between storms comes in from its first step, and an
// inflow into an overland lake at every step: 0.2 m3/s from 06:01 to 08:00
// on 1 July (the series' ramps of a minute at each end included) brings
// 1,440 m3 to the corner cell of examples/longterm or to a pond on its
// middle cell (lowered to 999.0 m, stage 999.5 m). The corner cell took
// 1,428 m3, its first step's 12 m3 dropped as the surface woke a step late;
// the pond, which leaves no cell wet to keep the surface awake, took 720 m3,
// the surface falling asleep after every step it woke for. Balance 0 and
// exit 0 both times.
TEST(XyDepthsLongTerm, ABoundaryInflowComesInWholeFromItsFirstStepAndIntoALake)
{
    const std::string grid = "north: 90.00\nsouth: 0.00\neast: 90.00\nwest: 0.00\nrows: 3\ncols: 3\n";
    char rows[256];
    std::snprintf(rows, sizeof rows, "%-6d%-80s%s\n%-6d%-80s%s\n", 1, "none", "0 0", 2, "inflow", "5 1");
    const std::string cmt = std::string("TORVA_INDEX_MAP_TABLES\nINDEX_MAP  bc.idx  \"Boundaries\"\n\n"
                                        "TIME_SERIES_INDEX\nNUM_IDS 1\nID    NAME\n1     inflow\n\n"
                                        "OVERLAND_BOUNDARY \"Boundaries\"\nNUM_IDS 2\nID    DESCRIPTION\n") +
                            rows;
    const std::string series = "TORVA_TS\ninflow\nABSOLUTE\n1998 7 1 6 0 0\n1998 7 1 6 1 0.2\n"
                               "1998 7 1 8 0 0.2\n1998 7 1 8 1 0\nEND_TS\n";
    for (const bool lake : {false, true}) {
        const std::string cards = "TIME_SERIES_FILE bc.ts\nMAPPING_TABLE bc.cmt\nOV_BOUNDARY\n" +
                                  std::string(lake ? "OVERLAND_LAKE_MAP l.lkm\nOVERLAND_LAKE_FILE l.lak\n" : "");
        const example_result r = run_example_variant(
            "longterm", "longterm.prj",
            {{"bc.idx", whole(grid + (lake ? "1 1 1\n1 2 1\n1 1 1\n" : "2 1 1\n1 1 1\n1 1 1\n"))},
             {"bc.cmt", whole(cmt)},
             {"bc.ts", whole(series)},
             {"l.lkm", whole(grid + "0 0 0\n0 1 0\n0 0 0\n")},
             {"l.lak", whole("TORVA_OVERLAND_LAKE_FILE\nLAKE 1 999.5 450\n")},
             {"longterm.ele", whole(grid + (lake ? "1000.2 1000.1 1000.0\n1000.1 999.0 999.9\n"
                                                 : "1000.2 1000.1 1000.0\n1000.1 1000.0 999.9\n") +
                                    "1000.0 999.9 999.8\n")},
             {"longterm.prj", appended(cards)}},
            {"longterm.sum"});
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string& sum = r.files.at("longterm.sum");
        EXPECT_NEAR(number_after(sum, "Volume gained from specified discharge boundary:"), 1440.0, 0.01)
            << (lake ? "lake" : "cell") << sum;
        EXPECT_LT(std::fabs(number_after(sum, "Overall mass balance error =")), 1e-4) << sum;
    }
}

// A nested model's stream point whose outer run's flood comes between
// storms wakes a sleeping channel: examples/channel_tracer's storms of 12:00
// and 14:00 (their constituents and point inputs left out), fed 0.1 m3/s at
// link 1 node 3 from 13:01 to 13:30 with ramps of a minute, 180 m3. The
// point held the discharge of the channel's last step before it slept, 0,
// and brought nothing (balance 0, exit 0).
TEST(XyDepthsLongTerm, AStreamPointWakesASleepingChannel)
{
    const example_result r = run_example_variant(
        "channel_tracer", "storms.prj",
        {{"feed.ts", whole("TORVA_TS\nfeed\nABSOLUTE\n2000 1 1 12 0 0\n2000 1 1 13 0 0\n2000 1 1 13 1 0.1\n"
                           "2000 1 1 13 30 0.1\n2000 1 1 13 31 0\n2000 1 1 16 0 0\nEND_TS\n")},
         {"feed.st", whole("TORVA_XY_ST_BDY_TS\nTORVA_TS\nLINKNODE 1 3\nTIMESERIES feed\nEND_TS\n")},
         {"storms.prj", drop_card("OV_CON_TRANS")},
         {"storms.prj", drop_card("CHAN_CON_TRANS")},
         {"storms.prj", drop_card("CHAN_POINT_INPUT")},
         {"storms.prj", drop_card("CHAN_DECAY_COEF")},
         {"storms.prj", appended("TIME_SERIES_FILE feed.ts\nXYBDYINPUT_STTIMESERIES feed.st\n")}},
        {"storms.sum"});
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string& sum = r.files.at("storms.sum");
    EXPECT_NEAR(number_after(sum, "Total channel point sources="), 180.0, 0.01) << sum;
    EXPECT_GT(number_after(sum, "Total amount of discharge="), 0.0);
    EXPECT_LT(std::fabs(number_after(sum, "Overall mass balance error =")), 1e-4);
}

// A long-term event that ends once its outlet has receded puts the surface to
// sleep till the next storm, whatever the soil, so that a boundary's inflow
// between storms wakes it: examples/soilwater (3 x 3 cells of 30 m) under
// 60 mm/h from 06:00 to 07:00 on 1 June, which runs off and ponds, fed
// 0.005 m3/s on a corner cell from 12:01 to 13:00 (with ramps of a minute,
// 18 m3). On its redistribution soil the plot took the 18 m3; on a layered
// soil (examples/layered's table) the event's end at 07:00 had moved the
// surface clocks to the next storm with the surface still marked awake, so
// nothing woke it and the inflow was never applied: 0.00 m3 gained, balance
// 0, exit 0.
TEST(XyDepthsLongTerm, ABoundaryInflowBetweenStormsWakesTheSurfaceOverEitherSoil)
{
    const std::string grid = "north: 90.00\nsouth: 0.00\neast: 90.00\nwest: 0.00\nrows: 3\ncols: 3\n";
    char rows[256];
    std::snprintf(rows, sizeof rows, "%-6d%-80s%s\n%-6d%-80s%s\n", 1, "none", "0 0", 2, "inflow", "5 1");
    const std::string tables =
        std::string("\nTIME_SERIES_INDEX\nNUM_IDS 1\nID    NAME\n1     inflow\n\n"
                    "OVERLAND_BOUNDARY \"Boundaries\"\nNUM_IDS 2\nID    DESCRIPTION\n") +
        rows;
    const std::string cards = "TIME_SERIES_FILE bc.ts\nOV_BOUNDARY\nEND_TIME 1998 06 01 20 00\n";
    const file_edits common = {
        {"bc.idx", whole(grid + "2 1 1\n1 1 1\n1 1 1\n")},
        {"bc.ts", whole("TORVA_TS\ninflow\nABSOLUTE\n1998 6 1 12 0 0\n1998 6 1 12 1 0.005\n"
                        "1998 6 1 13 0 0.005\n1998 6 1 13 1 0\nEND_TS\n")},
        {"soilwater.cmt", replaced("Soils\n", "Soils\nINDEX_MAP  bc.idx  \"Boundaries\"\n")},
        {"soilwater.cmt", appended(tables)},
        {"soilwater.pre", replaced("RATES 1998 6 1 6 0 20.0", "RATES 1998 6 1 6 0 60.0")},
        {"soilwater.prj", appended(cards)}};
    file_edits layered = common;
    layered.push_back({"s.map", whole(grid + "1 1 1\n1 1 1\n1 1 1\n")});
    layered.push_back({"s.tab", whole(read_file(std::string(TORVA_EXAMPLES) + "/layered/layered.tab"))});
    layered.push_back({"soilwater.prj", replaced("INF_REDIST", "INF_LAYERED_SOIL\nSOIL_TYPE_MAP s.map\n"
                                                               "SOIL_LAYER_INPUT_FILE s.tab")});
    layered.push_back({"soilwater.prj", drop_card("SOIL_MOIST_DEPTH")});
    layered.push_back({"soilwater.prj", drop_card("TOP_LAYER_DEPTH")});
    for (const file_edits* edits : std::vector<const file_edits*>{&common, &layered}) {
        SCOPED_TRACE(edits == &layered ? "layered" : "redistribution");
        const example_result r = run_example_variant("soilwater", "soilwater.prj", *edits, {"soilwater.sum"});
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string& sum = r.files.at("soilwater.sum");
        EXPECT_NEAR(number_after(sum, "Volume gained from specified discharge boundary:"), 18.0, 0.01) << sum;
        EXPECT_LT(std::fabs(number_after(sum, "Overall mass balance error =")), 1e-4) << sum;
    }
}
