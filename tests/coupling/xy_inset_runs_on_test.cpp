// An event run ends once its rain has run off (no wet cell, the channel all
// but empty), but an inset whose outer run's water has yet to reach it runs
// on. examples/channel over a soil that takes its ten minutes of rain, fed
// from 12:31 to 12:50 through its XY boundary, ended at 12:10 saying
// "Runoff is complete": none of the 0.3 m3/s at the channel's head (360 m3)
// and none of the 0.05 m depth on its corner cell came in (exit 0).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/example_variant.h"
#include "support/test_support.h"

using namespace torva_test;

namespace
{

const char* const plot_header = "north: 30.00\nsouth: 0.00\neast: 50.00\nwest: 0.00\nrows: 3\ncols: 5\n";

std::string uniform_plot_grid(const std::string& value)
{
    std::string g = plot_header;
    for (int r = 0; r < 3; ++r)
        g += value + " " + value + " " + value + " " + value + " " + value + "\n";
    return g;
}

// Rows of a value 0 until 12:30, `v` from 12:31 to 12:50, 0 again from 12:51.
std::string late_boundary_rows(const std::string& v)
{
    return "2000 01 01 12 00  0\n2000 01 01 12 30  0\n2000 01 01 12 31  " + v + "\n2000 01 01 12 50  " + v +
           "\n2000 01 01 12 51  0\n2000 01 01 13 00  0\nEND_TS\n";
}

} // namespace

TEST(XyInsetRunsOn, TheOuterRunsWaterComesInAfterTheInsetsOwnRunoff)
{
    const struct {
        const char* label;
        const char* card;
        std::string file;
        const char* booked;
        double low, high; // the volume booked in, m3
    } cases[] = {
        // The channel's head (node 1, x 5 to 15): 0.3 m3/s over 19 minutes and
        // two one-minute ramps, 360 m3.
        {"stream", "XYBDYINPUT_STFLOW b.xy",
         "XY_STREAM_HYDROGRAPHS\n1\nX 7.0\nY 5.0\n" + late_boundary_rows("0.3"),
         "volume of stream point sources:", 359.0, 361.0},
        // The corner cell of 100 m2 filled to 0.05 m at least once: 5 m3.
        {"overland", "XYBDYINPUT_OVDEP b.xy", "XY_OV_DEPTH\n1\nDATE TIME 1\n" + late_boundary_rows("0.05"),
         "Volume from specified head (in):", 5.0, 1e9},
    };
    for (const auto& c : cases) {
        const text_edit positions = [](std::string chn) {
            for (int k = 6; k >= 1; --k) {
                const std::string node = "NODE " + std::to_string(k) + "\n";
                chn.insert(chn.find(node) + node.size(), "X_Y " + std::to_string(5 + 10 * (k - 1)) + " 5\n");
            }
            return chn;
        };
        const example_result r = run_example_variant(
            "channel", "channel.prj",
            {{"b.xy", whole(c.file)},
             {"k.map", whole(uniform_plot_grid("10"))},
             {"hc.map", whole(uniform_plot_grid("5"))},
             {"por.map", whole(uniform_plot_grid("0.4"))},
             {"m0.map", whole(uniform_plot_grid("0.1"))},
             {"channel.chn", positions},
             {"channel.prj", replaced("RAIN_DURATION     30", "RAIN_DURATION     10")},
             {"channel.prj",
              appended(std::string(c.card) + "\nGREEN_AMPT\nCONDUCTIVITY k.map\nCAPILLARY hc.map\n"
                                             "POROSITY por.map\nMOISTURE m0.map\n")}},
            {"channel.sum"});
        ASSERT_EQ(r.status, 0) << c.label << "\n" << r.output;
        const std::string& sum = r.files.at("channel.sum");
        EXPECT_EQ(r.output.find("Rainfall for this event has ended."), std::string::npos) << c.label;
        const double in = number_after(sum, c.booked);
        EXPECT_GE(in, c.low) << c.label << "\n" << sum;
        EXPECT_LE(in, c.high) << c.label;
        EXPECT_GT(number_after(sum, "volume of discharge:"), 0.0) << c.label;
        EXPECT_LT(std::fabs(number_after(sum, "Overall mass balance error =")), 1e-4) << c.label;
    }
}
