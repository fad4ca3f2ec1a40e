// An event run ends once its rain has run off (no wet cell, the channel all
// but empty), but not before its overland boundaries have brought their
// water. examples/channel over a soil that takes its ten minutes of rain,
// with its corner cell fed 0.1 m3/s (type 5) or held 5 cm above its ground
// (type 3) from 12:31 to 12:50, ended at 12:10 saying "Runoff is complete"
// and took none of it (exit 0).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "support/example_variant.h"
#include "support/test_support.h"

using namespace torva_test;

namespace
{

std::string plot_grid(const std::string& first, const std::string& rest)
{
    std::string g = "north: 30.00\nsouth: 0.00\neast: 50.00\nwest: 0.00\nrows: 3\ncols: 5\n";
    g += first + " " + rest + " " + rest + " " + rest + " " + rest + "\n";
    for (int r = 0; r < 2; ++r)
        g += rest + " " + rest + " " + rest + " " + rest + " " + rest + "\n";
    return g;
}

// `before` until 12:30 and from 12:51, `during` from 12:31 to 12:50.
std::string late_series(const std::string& before, const std::string& during)
{
    return "TORVA_TS\nbc\nRELATIVE\n0 0 0 0 0 " + before + "\n0 0 0 0 30 " + before + "\n0 0 0 0 31 " + during +
           "\n0 0 0 0 50 " + during + "\n0 0 0 0 51 " + before + "\n0 0 0 1 0 " + before + "\nEND_TS\n";
}

} // namespace

TEST(LateBoundaryWater, AnEventRunTakesTheWaterOfBoundariesThatStartAfterItsRunoff)
{
    const struct {
        const char* label;
        const char* type;
        std::string series;
        const char* booked;
        double low, high; // m3
    } cases[] = {
        // 0.1 m3/s over 19 minutes and two one-minute ramps: 120 m3.
        {"inflow", "5 1", late_series("0.0", "0.1"), "Volume gained from specified discharge boundary:", 119.5,
         120.5},
        // The corner cell of 100 m2 (ground 100.20 m) filled to 5 cm at least
        // once: 5 m3.
        {"surface", "3 1", late_series("100.00", "100.25"), "Volume gained from specified head boundary:", 5.0,
         1e9},
    };
    for (const auto& c : cases) {
        char rows[256];
        std::snprintf(rows, sizeof rows, "%-6d%-80s%s\n%-6d%-80s%s\n", 1, "none", "0 0", 2, "boundary", c.type);
        const std::string cmt = std::string("TORVA_INDEX_MAP_TABLES\nINDEX_MAP  bc.idx  \"Boundaries\"\n\n"
                                            "TIME_SERIES_INDEX\nNUM_IDS 1\nID    NAME\n1     bc\n\n"
                                            "OVERLAND_BOUNDARY \"Boundaries\"\nNUM_IDS 2\nID    DESCRIPTION\n") +
                                rows;
        const example_result r = run_example_variant(
            "channel", "channel.prj",
            {{"bc.idx", whole(plot_grid("2", "1"))},
             {"bc.cmt", whole(cmt)},
             {"bc.ts", whole(c.series)},
             {"k.map", whole(plot_grid("10", "10"))},
             {"hc.map", whole(plot_grid("5", "5"))},
             {"por.map", whole(plot_grid("0.4", "0.4"))},
             {"m0.map", whole(plot_grid("0.1", "0.1"))},
             {"channel.prj", replaced("RAIN_DURATION     30", "RAIN_DURATION     10")},
             {"channel.prj", appended("GREEN_AMPT\nCONDUCTIVITY k.map\nCAPILLARY hc.map\nPOROSITY por.map\n"
                                      "MOISTURE m0.map\nTIME_SERIES_FILE bc.ts\nMAPPING_TABLE bc.cmt\n"
                                      "OV_BOUNDARY\n")}},
            {"channel.sum"});
        ASSERT_EQ(r.status, 0) << c.label << "\n" << r.output;
        const std::string& sum = r.files.at("channel.sum");
        EXPECT_EQ(r.output.find("Rainfall for this event has ended."), std::string::npos) << c.label;
        const double in = number_after(sum, c.booked);
        EXPECT_GE(in, c.low) << c.label << "\n" << sum;
        EXPECT_LE(in, c.high) << c.label;
        EXPECT_LT(std::fabs(number_after(sum, "Overall mass balance error =")), 1e-4) << c.label;
    }
}
