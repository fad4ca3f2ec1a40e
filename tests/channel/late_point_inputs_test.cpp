// An event run ends once its rain has run off (no wet cell, the channel all
// but empty), but not before its channel point inputs have brought their
// water. examples/channel over a soil that takes its ten minutes of rain,
// fed 0.3 m3/s at node 1 from 12:31 by a POINTSOURCE series or the
// point-input file, ended at 12:10 (the file at 12:31) saying "Runoff is
// complete": none of the 360 m3 came in (exit 0).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/example_variant.h"
#include "support/test_support.h"

using namespace torva_test;

namespace
{

std::string uniform_plot_grid(const std::string& value)
{
    std::string g = "north: 30.00\nsouth: 0.00\neast: 50.00\nwest: 0.00\nrows: 3\ncols: 5\n";
    for (int r = 0; r < 3; ++r)
        g += value + " " + value + " " + value + " " + value + " " + value + "\n";
    return g;
}

} // namespace

TEST(LatePointInputs, AnEventRunTakesTheWaterOfInputsThatStartAfterItsRunoff)
{
    const struct {
        const char* label;
        file_edits inputs;
    } cases[] = {
        // 0 until 12:30, 0.3 m3/s from 12:31 to 12:50, 0 from 12:51: 360 m3.
        {"series",
         {{"late.ts", whole("TORVA_TS\nlate\nRELATIVE\n0 0 0 0 0 0.0\n0 0 0 0 30 0.0\n0 0 0 0 31 0.3\n"
                            "0 0 0 0 50 0.3\n0 0 0 0 51 0.0\n0 0 0 1 0 0.0\nEND_TS\n")},
          {"channel.prj", replaced("CHANNEL_INPUT", "TIME_SERIES_FILE late.ts\nCHANNEL_INPUT")},
          {"channel.chn", replaced("NODE 1\n", "NODE 1\nPOINTSOURCE late\n")}}},
        // 0.3 m3/s from 12:31 to 12:51: 360 m3.
        {"file",
         {{"late.pts", whole("NUMPT 1\nPOINT 1 1 0.0\nNRPDS 2\nINPUT 2000 1 1 12 31\n0.3\n"
                             "INPUT 2000 1 1 12 51\n0.0\n")},
          {"channel.prj", appended("CHAN_POINT_INPUT late.pts\n")}}},
    };
    for (const auto& c : cases) {
        file_edits edits = {{"k.map", whole(uniform_plot_grid("10"))},
                            {"hc.map", whole(uniform_plot_grid("5"))},
                            {"por.map", whole(uniform_plot_grid("0.4"))},
                            {"m0.map", whole(uniform_plot_grid("0.1"))},
                            {"channel.prj", replaced("RAIN_DURATION     30", "RAIN_DURATION     10")},
                            {"channel.prj", appended("GREEN_AMPT\nCONDUCTIVITY k.map\nCAPILLARY hc.map\n"
                                                     "POROSITY por.map\nMOISTURE m0.map\n")}};
        edits.insert(edits.end(), c.inputs.begin(), c.inputs.end());
        const example_result r = run_example_variant("channel", "channel.prj", edits, {"channel.sum"});
        ASSERT_EQ(r.status, 0) << c.label << "\n" << r.output;
        const std::string& sum = r.files.at("channel.sum");
        EXPECT_EQ(r.output.find("Rainfall for this event has ended."), std::string::npos) << c.label;
        EXPECT_NEAR(number_after(sum, "volume of stream point sources:"), 360.0, 0.5) << c.label << "\n" << sum;
        EXPECT_GT(number_after(sum, "volume of discharge:"), 355.0) << c.label;
        EXPECT_LT(std::fabs(number_after(sum, "Overall mass balance error =")), 1e-4) << c.label;
    }
}
