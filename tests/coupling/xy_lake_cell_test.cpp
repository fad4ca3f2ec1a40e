// An XY overland depth on a cell that a lake holds sets nothing, as a fixed
// head does there: the lake keeps its own stage, and the cell's depth is not
// its water. It used to set the cell's depth and book what that added, which
// no store held: 0.5 m on a cell of examples/chlake's channel lake lost the
// 50 m3 booked in (28.9 % balance error), on examples/lake's pond 13.8 %,
// both exit 0.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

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

// The other side: an outer run hands over, at a point on a lake's cell, the
// lake's water there (its stage over the ground), not the cell's overland
// depth, which holds none of it. The XY output used to write 0.000 over
// examples/lake's pond, a metre deep, and over examples/chlake's lake, so
// that an inset without the lake took its cell as dry.
TEST(XyDepthOnALakeCell, AnOuterRunWritesTheLakesDepthOverTheCell)
{
    const struct {
        const char* example;
        const char* point; // the centre of a lake cell, and a dry cell's
        const char* lake_line;
        double ground; // of the lake cell
        double first;  // the lake's depth there at the start
    } cases[] = {
        // The pond at row 3, column 3: stage 98.0 over ground 97.0, one cell.
        {"lake", "2\n25.0 25.0 1\n5.0 45.0 2\n", "Final volume in overland lakes=", 97.0, 1.0},
        // The channel lake's deepest cell, row 3, column 4: INITWSE 99.5 over
        // ground 99.0.
        {"chlake", "2\n35.0 5.0 1\n5.0 25.0 2\n", "", 99.0, 0.5},
    };
    for (const auto& c : cases) {
        const std::string prj = std::string(c.example) + ".prj";
        const std::string sum = std::string(c.example) + ".sum";
        const example_result run =
            run_example_variant(c.example, prj,
                                {{"pts.xy", whole(c.point)},
                                 {prj, appended("XYBDYOUTPUT_PTS pts.xy\nXYBDYOUTPUT_OVDEP out.xy\n")}},
                                {"out.xy", sum});
        ASSERT_EQ(run.status, 0) << run.output;
        std::istringstream rows(run.files.at("out.xy"));
        std::string line;
        std::vector<std::vector<double>> values;
        while (std::getline(rows, line)) {
            if (line.rfind("2000 ", 0) != 0)
                continue;
            std::istringstream words(line.substr(line.find('\t') + 1));
            values.emplace_back();
            double v;
            while (words >> v)
                values.back().push_back(v);
        }
        ASSERT_GT(values.size(), 2u) << c.example;
        EXPECT_NEAR(values.front()[0], c.first, 0.0005) << c.example;
        EXPECT_EQ(values.front()[1], 0.0) << c.example;
        if (*c.lake_line) {
            // The pond's one cell of 100 m2 holds its final volume.
            const double final_volume = number_after(run.files.at(sum), c.lake_line);
            EXPECT_NEAR(values.back()[0], final_volume / 100.0, 0.0006) << c.example;
        }
    }
}
