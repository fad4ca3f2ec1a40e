// The steps due when a storm begins in a long-term run: a channel network or
// a land surface still routed at that moment takes the base step that ends
// there, as it would without the storm, so that what flows in over that step
// comes in and the outputs of the step show it routed.
#include <gtest/gtest.h>

#include <string>

#include "support/example_variant.h"
#include "support/test_support.h"

using namespace torva_test;

// examples/channel_tracer's storms.prj with its point input held at 1 m3/s
// from 12:00 to 16:00: up to 15:30 the reach takes 3.5 h x 3,600 s =
// 12,600 m3, up to 14:10 2.17 h = 7,800 m3. The second storm restarted the
// channel clock at its start, and the base step that ended there was never
// routed: 12,540 m3 on one-minute steps (exit 0, balance 0 percent). With a
// storm at 14:05 read at 14:10, the step that reaches an END_TIME of 14:10,
// the channel was not routed at all at that step: 7,200 m3, and the outlet
// hydrograph's last row read the land's 0.0000 m3/s where the run cut at
// 15:30 reads 1.0000 m3/s at 14:10. A run cut at END_TIME now writes the
// rows of the longer run up to that time.
TEST(StormStart, AChannelRoutedWhenAStormBeginsRoutesTheBaseStepEndingThere)
{
    const std::string steady = "NUMPT 1\nPOINT 1 1 1.0 0.0\nNRPDS 2\nINPUT 2000 01 01 12 00\n1.0 10.0\n"
                               "INPUT 2000 01 01 16 00\n1.0 10.0\n";
    const auto run = [&](const char* step, const char* hyd_freq, const char* storm, const char* end) {
        file_edits edits = {{"storms.pts", whole(steady)},
                            {"storms.prj", set_card("TIMESTEP", step)},
                            {"storms.prj", set_card("HYD_FREQ", hyd_freq)},
                            {"storms.prj", set_card("END_TIME", end)}};
        if (storm)
            edits.push_back({"storms.pre", replaced("RATES 2000 1 1 14 0 0.1\nRATES 2000 1 1 14 10 0.0",
                                                    std::string("RATES 2000 1 1 14 ") + storm +
                                                        " 0.1\nRATES 2000 1 1 14 15 0.0")});
        return run_example_variant("channel_tracer", "storms.prj", edits, {"storms.sum", "storms.otl"});
    };
    const struct {
        const char* step;
        const char* hyd_freq;
        const char* storm; // the second storm's minute past 14:00; null: 14:00
        const char* end;
        double point_volume;
    } cases[] = {
        {"60", "1", nullptr, "2000 01 01 15 30", 12600.0},
        {"600", "10", "5", "2000 01 01 15 30", 12600.0},
        {"600", "10", "5", "2000 01 01 14 10", 7800.0},
    };
    std::string longer_otl;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.step) + " s to " + c.end);
        const example_result r = run(c.step, c.hyd_freq, c.storm, c.end);
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string& sum = r.files.at("storms.sum");
        EXPECT_NEAR(number_after(sum, "Total channel point sources="), c.point_volume, 0.005) << sum;
        EXPECT_NEAR(number_after(sum, "Overall mass balance error ="), 0.0, 1e-6) << sum;
        const std::string& otl = r.files.at("storms.otl");
        if (c.storm && longer_otl.empty()) {
            longer_otl = otl;
        } else if (c.storm) {
            ASSERT_FALSE(otl.empty());
            EXPECT_EQ(longer_otl.substr(0, otl.size()), otl);
            EXPECT_NE(otl.find("2000.00161278      1.0000\n"), std::string::npos) << otl; // 14:10
        }
    }
}

// examples/soilwater under 200 mm/h from 06:00 to 07:00 and 100 mm/h from
// 07:10 to 07:40, with 0.1 m3/s flowing in at a corner cell through a
// specified-discharge boundary the whole day; END_TIME 08:00. The inflow
// keeps the surface routed before the first storm and the first storm's
// event open when the second begins: over the eight hours it brings
// 0.1 x 28,800 s = 2,880 m3. On 10-minute steps each storm's start
// restarted the overland clock and its step due then was dropped, with its
// 60 m3 of inflow, and the surface woken at the run's first step took in
// the step before the run: 2,820 m3 (exit 0, balance 0 percent).
TEST(StormStart, ASurfaceRoutedWhenAStormBeginsTakesTheInflowOfTheBaseStepEndingThere)
{
    const std::string grid_head = "north: 90.00\nsouth: 0.00\neast: 90.00\nwest: 0.00\nrows: 3\ncols: 3\n";
    const std::string storms = "EVENT first\nNRGAG 1\nNRPDS 2\nCOORD 45.0 45.0 \"Gauge A\"\n"
                               "RATES 1998 6 1 6 0 200.0\nRATES 1998 6 1 7 0 0.0\n"
                               "EVENT second, while the first drains\nNRGAG 1\nNRPDS 2\nCOORD 45.0 45.0 \"Gauge A\"\n"
                               "RATES 1998 6 1 7 10 100.0\nRATES 1998 6 1 7 40 0.0\n";
    const std::string boundary_table =
        "\nTIME_SERIES_INDEX\nNUM_IDS 1\nID  NAME\n     1 inflow\n"
        "OVERLAND_BOUNDARY  \"Boundary cells\"\nNUM_IDS 2\n"
        "ID    DESCRIPTION                                                                     TYPE  VALUE\n"
        "     1  no boundary                                                                   0 0\n"
        "     2  inflow                                                                        5 1\n";
    for (const char* step : {"60", "600"}) {
        SCOPED_TRACE(std::string(step) + " s steps");
        const example_result r = run_example_variant(
            "soilwater", "soilwater.prj",
            {{"soilwater.pre", whole(storms)},
             {"bc.idx", whole(grid_head + "2 1 1\n1 1 1\n1 1 1\n")},
             {"bc.ts", whole("TORVA_TS\ninflow\nABSOLUTE\n1998 5 1 0 0 0.1\n1998 7 1 0 0 0.1\nEND_TS\n")},
             {"soilwater.cmt", replaced("Soils\n", "Soils\nINDEX_MAP  bc.idx  \"Boundary cells\"\n")},
             {"soilwater.cmt", appended(boundary_table)},
             {"soilwater.prj", set_card("TIMESTEP", step)},
             {"soilwater.prj", appended("TIME_SERIES_FILE bc.ts\nOV_BOUNDARY\nEND_TIME 1998 06 01 08 00\n")}},
            {"soilwater.sum"});
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string& sum = r.files.at("soilwater.sum");
        EXPECT_NE(sum.find("SIMULATION SUMMARY- EVENT 2\n"), std::string::npos) << sum;
        EXPECT_NEAR(number_after(sum, "Volume gained from specified discharge boundary:"), 2880.0, 0.005) << sum;
        EXPECT_NEAR(number_after(sum, "Overall mass balance error ="), 0.0, 1e-6) << sum;
    }
}
