// Splash erosion under rain from a precipitation file takes the rain that
// fell over the interval the rain step applied. The period step loads the
// next period's rate before that, so splash took the new rate: the interval
// that ended the storm splashed nothing, and examples/erosion at 30 s steps
// with its 60 mm/h for 30 minutes from a file eroded 0.02137520 m3 of its
// first sediment where the same uniform rain eroded 0.02164098 m3.
#include <gtest/gtest.h>

#include <string>

#include "support/example_variant.h"
#include "support/test_support.h"

using namespace torva_test;

TEST(SplashFileRain, TheSameStormFromAFileErodesAsMuchAsUniformRain)
{
    std::string eroded[2];
    for (int from_file = 0; from_file < 2; ++from_file) {
        file_edits edits = {{"erosion.prj", set_card("TIMESTEP", "30")}};
        if (from_file) {
            edits.push_back({"erosion.prj", [](std::string prj) {
                                 prj = drop_card("RAIN_INTENSITY")(drop_card("RAIN_DURATION")(prj));
                                 return replaced("PRECIP_UNIF", "PRECIP_FILE     storm.pre")(prj);
                             }});
            edits.push_back({"storm.pre", whole("EVENT storm\nNRGAG 1\nNRPDS 2\nCOORD 40.0 25.0 \"Gauge\"\n"
                                                "RATES 2000 6 1 12 0 60.0\nRATES 2000 6 1 12 30 0.0\n")});
        }
        const example_result r = run_example_variant("erosion", "erosion.prj", edits, {"erosion.sum"});
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string& sum = r.files.at("erosion.sum");
        EXPECT_NEAR(number_after(sum, "Total amount of precip="), 120.0, 0.005) << sum;
        for (const char* k : {"1", "2", "3"}) {
            const std::string label = std::string("Total sediment ") + k + " eroded from surface:";
            const std::size_t at = sum.find(label);
            ASSERT_NE(at, std::string::npos) << sum;
            eroded[from_file] += sum.substr(at, sum.find('\n', at) - at) + "\n";
        }
    }
    EXPECT_EQ(eroded[1], eroded[0]);
}
