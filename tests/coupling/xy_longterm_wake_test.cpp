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
