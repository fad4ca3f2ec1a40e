// An XY overland depth on a cell that a lake holds sets nothing, as a fixed
// head does there: the lake keeps its own stage, and the cell's depth is not
// its water. It used to set the cell's depth and book what that added, which
// no store held: 0.5 m on a cell of examples/chlake's channel lake lost the
// 50 m3 booked in (28.9 % balance error), on examples/lake's pond 13.8 %,
// both exit 0.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/example_variant.h"
#include "support/test_support.h"

using namespace torva_test;

TEST(XyDepthOnALakeCell, TheLakeKeepsItsStageAndTheBalanceCloses)
{
    const struct {
        const char* example;
        int cell; // a cell of its lake
        const char* lake_line;
    } cases[] = {
        {"chlake", 18, "Final volume in channels="},     // the channel lake's deepest cell, row 3, column 4
        {"lake", 17, "Final volume in overland lakes="}, // the pond, row 3, column 3
    };
    for (const auto& c : cases) {
        const std::string prj = std::string(c.example) + ".prj";
        const std::string sum = std::string(c.example) + ".sum";
        const example_result plain = run_example_variant(c.example, prj, {}, {sum});
        ASSERT_EQ(plain.status, 0) << plain.output;
        const example_result xy = run_example_variant(
            c.example, prj,
            {{"edge.xy", whole("XY_OV_DEPTH\n1\nDATE TIME " + std::to_string(c.cell) +
                               "\n2000 01 01 12 00  0.5\n2000 01 02 12 00  0.5\nEND_TS\n")},
             {prj, appended("XYBDYINPUT_OVDEP edge.xy\n")}},
            {sum});
        ASSERT_EQ(xy.status, 0) << xy.output;
        const std::string& s = xy.files.at(sum);
        EXPECT_EQ(number_after(s, "Volume from specified head (in):"), 0.0) << c.example;
        EXPECT_EQ(number_after(s, "Volume to specified head (out):"), 0.0) << c.example;
        EXPECT_LT(std::fabs(number_after(s, "Overall mass balance error =")), 1e-4) << c.example;
        EXPECT_EQ(number_after(s, c.lake_line), number_after(plain.files.at(sum), c.lake_line)) << c.example;
    }
}
