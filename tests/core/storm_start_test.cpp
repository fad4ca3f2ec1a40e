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
