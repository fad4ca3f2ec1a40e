// An overland lake standing above where it spills, beside land whose soil
// takes every drop: the lake is routed though no land cell is wet, and
// falls to its spill level. The routing ran only while some land cell was
// wet, so such a lake stood above its low spot's crest or its rim for the
// whole run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/example_variant.h"
#include "support/test_support.h"

using namespace torva_test;

namespace
{

// A grid of the given rows over `cols` columns of 10 m cells, every cell
// the same value.
std::string uniform_grid(int rows, int cols, const char* value)
{
    std::string text = "north: " + std::to_string(rows * 10) + ".00\nsouth: 0.00\neast: " +
                       std::to_string(cols * 10) + ".00\nwest: 0.00\nrows: " + std::to_string(rows) +
                       "\ncols: " + std::to_string(cols) + "\n";
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c)
            text += std::string(c ? " " : "") + value;
        text += "\n";
    }
    return text;
}

// Green-Ampt soil that takes 50 cm/h, and a trickle of rain for a minute.
file_edits soaking_soil(const std::string& project, int rows, int cols)
{
    return {{"k.map", whole(uniform_grid(rows, cols, "50.0"))},
            {"hc.map", whole(uniform_grid(rows, cols, "5.0"))},
            {"por.map", whole(uniform_grid(rows, cols, "0.45"))},
            {"m0.map", whole(uniform_grid(rows, cols, "0.1"))},
            {project, set_card("RAIN_INTENSITY", "0.001")},
            {project, set_card("RAIN_DURATION", "1")},
            {project, appended("GREEN_AMPT\nCONDUCTIVITY k.map\nCAPILLARY hc.map\nPOROSITY por.map\n"
                               "MOISTURE m0.map\nREAD_OV_HOTSTART h.ovh\n")}};
}

} // namespace

TEST(LakeSpillDryLand, ALakeAboveItsSpillLevelFallsToItThoughTheLandIsDry)
{
    struct spill_case {
        const char* label;
        const char* example;
        const char* project;
        const char* summary;
        file_edits edits;
        double start;  // the lake's water at the start, m3
        double spills; // its water at its spill level, m3
        double cells;  // the cells it stands on there
    };
    // examples/lake: the pond (ground 97.0 m) at 98.15 m from the hotstart,
    // 5 cm over its low spot's crest (98.1 m) into the dry ditch.
    file_edits low_spot = soaking_soil("lake.prj", 5, 7);
    low_spot.push_back({"h.ovh", whole("north: 50.00\nsouth: 0.00\neast: 70.00\nwest: 0.00\nrows: 5\ncols: 7\n"
                                       "0 0 0 0 0 0 0\n0 0 0 0 0 0 0\n0 0 1.15 0 0 0 0\n0 0 0 0 0 0 0\n"
                                       "0 0 0 0 0 0 0\n")});
    // A row: a bank at 98.5 m, the pond (97.0 m, its card at 98.0 m), a rim
    // at 98.2 m, a low cell and the outlet. The hotstart puts the pond and
    // the rim it has taken at 98.4 m; over the rim it pours onto the low
    // cell and falls back to the rim, giving the rim cell back.
    const std::string row_head = "north: 10.00\nsouth: 0.00\neast: 50.00\nwest: 0.00\nrows: 1\ncols: 5\n";
    file_edits rim = soaking_soil("lake.prj", 1, 5);
    rim.push_back({"lake.msk", whole(row_head + "1 1 1 1 1\n")});
    rim.push_back({"lake.ele", whole(row_head + "98.5 97.0 98.2 97.5 97.4\n")});
    rim.push_back({"lake.lkm", whole(row_head + "0 1 0 0 0\n")});
    rim.push_back({"h.ovh", whole(row_head + "0 1.4 0.2 0 0\n")});
    rim.push_back({"lake.prj", set_card("ROWS", "1")});
    rim.push_back({"lake.prj", set_card("COLS", "5")});
    rim.push_back({"lake.prj", set_card("OUTROW", "1")});
    rim.push_back({"lake.prj", set_card("OUTCOL", "5")});
    rim.push_back({"lake.prj", set_card("TOT_TIME", "120")});
    rim.push_back({"lake.prj", drop_card("DIKE_MAP")});
    rim.push_back({"lake.prj", drop_card("LOWSPOT_FILE")});
    const spill_case cases[] = {
        {"low spot", "lake", "lake.prj", "lake.sum", low_spot, 115.0, 110.0, 1},
        {"rim", "lake", "lake.prj", "lake.sum", rim, 160.0, 120.0, 2},
    };
    for (const spill_case& c : cases) {
        for (const char* overtype : {"explicit", "ade"}) {
            SCOPED_TRACE(std::string(c.label) + ", " + overtype);
            file_edits edits = c.edits;
            edits.push_back({c.project, set_card("OVERTYPE", overtype)});
            const example_result r = run_example_variant(c.example, c.project, edits, {c.summary});
            ASSERT_EQ(r.status, 0) << r.output;
            const std::string& sum = r.files.at(c.summary);
            EXPECT_NEAR(number_after(sum, "Initial volume on surface="), c.start, 0.005) << sum;
            // At its spill level, to the millimetre over its cells (100 m2
            // each).
            const double lake = number_after(sum, "Final volume in overland lakes=");
            EXPECT_GE(lake, c.spills - 0.005) << sum;
            EXPECT_LE(lake, c.spills + 0.001 * 100.0 * c.cells + 0.005) << sum;
            // What it gave the land soaked in or left through the outlet.
            EXPECT_NEAR(number_after(sum, "Volume of flow from overland lakes:"), c.start - lake, 0.02) << sum;
            EXPECT_NEAR(number_after(sum, "Overall mass balance error ="), 0.0, 1e-4) << sum;
        }
    }
}

// A long-term run's surface sleeps until its first storm; a lake above
// where it spills wakes it. examples/longterm with a pit in its middle cell
// (ground 999.0 m, its card at 999.0 m) that a hotstart fills to 999.95 m
// over it and the two cells at 999.9 m beside it: before the storm of the
// third day it pours over them to the outlet at 999.8 m and falls back to
// them, 999.9 m over its own cell. It stood at 999.95 m (945 m3).
TEST(LakeSpillDryLand, ALakeAboveWhereItSpillsWakesALongTermRunsSleepingSurface)
{
    const std::string head = "north: 90.00\nsouth: 0.00\neast: 90.00\nwest: 0.00\nrows: 3\ncols: 3\n";
    const example_result r = run_example_variant(
        "longterm", "longterm.prj",
        {{"longterm.ele", whole(head + "1000.2 1000.1 1000.0\n1000.1 999.0 999.9\n1000.0 999.9 999.8\n")},
         {"l.lkm", whole(head + "0 0 0\n0 1 0\n0 0 0\n")},
         {"l.lak", whole("TORVA_OVERLAND_LAKE_FILE\nLAKE 1 999.0 0\n")},
         {"h.ovh", whole(head + "0 0 0\n0 0.95 0.05\n0 0.05 0\n")},
         {"longterm.prj", set_card("END_TIME", "1998 07 02 00 00")},
         {"longterm.prj", appended("OVERLAND_LAKE_MAP l.lkm\nOVERLAND_LAKE_FILE l.lak\nREAD_OV_HOTSTART h.ovh\n")}},
        {"longterm.sum"});
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string& sum = r.files.at("longterm.sum");
    EXPECT_NEAR(number_after(sum, "Initial volume on surface="), 945.0, 0.005) << sum;
    // Within a centimetre of 999.9 m over its own 900 m2 cell.
    const double lake = number_after(sum, "Final volume in overland lakes=");
    EXPECT_GE(lake, 810.0 - 0.005) << sum;
    EXPECT_LE(lake, 819.0) << sum;
    EXPECT_GT(number_after(sum, "Total amount of discharge="), 10.0) << sum;
    EXPECT_NEAR(number_after(sum, "Overall mass balance error ="), 0.0, 1e-4) << sum;
}

// A channel lake over the grid standing above the land beside it spills
// onto that land though no land cell is wet. examples/chlake with its pond
// (link 2, a rating of 60 m3 at 99.5 m and 150 m3 at 100.0 m) started at
// 100.0 m, a minute of trickling rain and the soil of the tests above: the
// pond spills over the ditch cell east of it, whose ground is 99.85 m, and
// falls to that level, 123 m3 (within two millimetres over its two cells,
// the land beside it holding a film of water). The
// run ended at 12:01:05 as "Runoff is complete" with the pond at 100.0 m
// and nothing spilled (exit 0).
TEST(LakeSpillDryLand, AChannelLakeAboveTheLandBesideItSpillsThoughTheLandIsDry)
{
    file_edits edits = soaking_soil("chlake.prj", 3, 7);
    edits.push_back({"h.ovh", whole(uniform_grid(3, 7, "0"))});
    edits.push_back({"chlake.chn", replaced("INITWSE 99.5", "INITWSE 100.0")});
    for (const char* overtype : {"explicit", "ade"}) {
        SCOPED_TRACE(overtype);
        file_edits run = edits;
        run.push_back({"chlake.prj", appended(std::string("OVERTYPE ") + overtype + "\n")});
        const example_result r = run_example_variant("chlake", "chlake.prj", run, {"chlake.sum"});
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string& sum = r.files.at("chlake.sum");
        EXPECT_NEAR(number_after(sum, "Initial volume in perennial lakes"), 150.0, 0.005) << sum;
        const double lake = number_after(sum, "Final volume in perennial lakes");
        EXPECT_GE(lake, 123.0 - 0.005) << sum;
        EXPECT_LE(lake, 123.0 + 0.002 * 200.0) << sum;
        EXPECT_GT(number_after(sum, "Volume of flow from lakes="), 26.0) << sum;
        EXPECT_NEAR(number_after(sum, "Overall mass balance error ="), 0.0, 1e-4) << sum;
    }
}

// Between the storms of a long-term run the surface sleeps; a channel lake
// above the land beside it wakes it. The pond of the test above in a
// long-term run from 12:00, its only storm at 14:00, on a sand that takes
// 50 cm/h: it falls to the ditch cell's 99.85 m within the first half hour.
// It stood at 100.0 m until the storm (exit 0).
TEST(LakeSpillDryLand, AChannelLakeAboveTheLandBesideItWakesALongTermRunsSleepingSurface)
{
    // Each row's description fills 80 columns after its ID.
    const std::string sand = "     1Sand" + std::string(76, ' ');
    const std::string table = "TORVA_INDEX_MAP_TABLES\nINDEX_MAP soil.idx \"Plot\"\n"
                              "GREEN_AMPT_INFILTRATION \"Plot\"\nNUM_IDS 1\n"
                              "ID    DESCRIPTION HYD_COND CAP_HEAD POROSITY PORE_INDEX RESID_SAT FIELD_CAP WILT_PT\n" +
                              sand + "50.0 5.0 0.45 0.20 0.09 0.30 0.20\n"
                              "GREEN_AMPT_INITIAL_SOIL_MOISTURE \"Plot\"\nNUM_IDS 1\nID    DESCRIPTION MOISTURE\n" +
                              sand + "0.10\n";
    const char* storm = "EVENT storm\nNRGAG 1\nNRPDS 2\nCOORD 20.0 20.0 \"Gauge A\"\n"
                        "RATES 2000 1 1 14 0 0.1\nRATES 2000 1 1 14 10 0.0\n";
    const example_result r = run_example_variant(
        "chlake", "chlake.prj",
        {{"soil.idx", whole(uniform_grid(3, 7, "1"))},
         {"alb.map", whole(uniform_grid(3, 7, "0.2"))},
         {"soil.cmt", whole(table)},
         {"storm.pre", whole(storm)},
         {"storms.hmet", whole(read_file(std::string(TORVA_EXAMPLES) + "/channel_tracer/storms.hmet"))},
         {"chlake.chn", replaced("INITWSE 99.5", "INITWSE 100.0")},
         {"chlake.prj", drop_card("TOT_TIME")},
         {"chlake.prj", drop_card("PRECIP_UNIF")},
         {"chlake.prj", drop_card("RAIN_INTENSITY")},
         {"chlake.prj", drop_card("RAIN_DURATION")},
         {"chlake.prj", appended("LONG_TERM\nEND_TIME 2000 01 01 15 00\nLATITUDE 40.0\nLONGITUDE -105.0\nGMT -7\n"
                                 "PRECIP_FILE storm.pre\nHMET_KTR storms.hmet\nET_CALC_DEARDORFF\nALBEDO alb.map\n"
                                 "INF_REDIST\nMAPPING_TABLE soil.cmt\nSOIL_MOIST_DEPTH 0.5\nTOP_LAYER_DEPTH 0.1\n")}},
        {"chlake.sum", "chlake_lakes.out"});
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string& lakes = r.files.at("chlake_lakes.out");
    for (const char* time : {"2000  1  1 12 30", "2000  1  1 13 59"}) {
        const std::size_t at = lakes.find(time);
        ASSERT_NE(at, std::string::npos) << lakes;
        const double stage = std::strtod(lakes.c_str() + at + std::string(time).size(), nullptr);
        EXPECT_NEAR(stage, 99.85, 0.002) << time << "\n" << lakes;
    }
    EXPECT_NEAR(number_after(r.files.at("chlake.sum"), "Overall mass balance error ="), 0.0, 1e-4);
}
