// What a parent run writes for its inset: the points of one card when both
// XYBDYOUTPUT_PTS and XYBDYOUTPUT_MASK are given, and heads averaged over
// the active aquifer cells alone.
#include <gtest/gtest.h>

#include <string>

#include "support/example_variant.h"
#include "support/test_support.h"

using namespace torva_test;

// A later XYBDYOUTPUT_MASK replaces an earlier XYBDYOUTPUT_PTS without a
// word; now a warning names both cards, and the file is the mask's.
TEST(XyParentOutputs, ALaterPointsCardReplacesTheEarlierWithAWarning)
{
    const example_result plain = run_example_variant("nested", "parent.prj", {}, {"parent_ov.xy"});
    ASSERT_EQ(plain.status, 0) << plain.output;
    const example_result both = run_example_variant(
        "nested", "parent.prj",
        {{"pts.txt", whole("1\n5 25 1\n")},
         {"parent.prj",
          replaced("XYBDYOUTPUT_MASK  inset.msk\n", "XYBDYOUTPUT_PTS pts.txt\nXYBDYOUTPUT_MASK  inset.msk\n")}},
        {"parent_ov.xy"});
    ASSERT_EQ(both.status, 0) << both.output;
    EXPECT_NE(both.output.find("Warning: project file parent.prj, line 30: card XYBDYOUTPUT_MASK inset.msk replaces "
                               "card XYBDYOUTPUT_PTS pts.txt of line 29: the XY outputs are written at the boundary "
                               "cells of the inset mask of inset.msk alone.\n"),
              std::string::npos)
        << both.output;
    EXPECT_EQ(both.files.at("parent_ov.xy"), plain.files.at("parent_ov.xy"));
}

// A point between an inactive aquifer cell (type 5, its head held at the
// 90 m of its water table) and active ones: its head is the mean of the
// active cells. examples/groundwater with cell 7 inactive and cells 8, 12
// and 13 fixed heads (97.80, 97.90 and 97.80 m); the point (20, 15) lies
// 5 m from the centres of cells 7 and 8 and 11.18 m from those of 12 and
// 13, so (5 x 97.80 + 97.90 + 97.80) / 7 = 97.814 m; with cell 7 counted
// it read (5 x 90 + 5 x 97.80 + 97.90 + 97.80) / 12 = 94.558 m.
TEST(XyParentOutputs, HeadsLeaveOutTheInactiveAquiferCells)
{
    const example_result run = run_example_variant(
        "groundwater", "gw.prj",
        {{"gw_bnd.map", replaced("2 1 1 1 2\n4 4 4 4 4", "2 5 2 1 2\n4 2 2 4 4")},
         {"gw_wt.map",
          replaced("97.60\n98.00 97.90 97.80 97.70 97.60\n", "97.60\n98.00 90.00 97.80 97.70 97.60\n")},
         {"pts.txt", whole("1\n20 15 1\n")},
         {"gw.prj", appended("XYBDYOUTPUT_PTS pts.txt\nXYBDYOUTPUT_GWHEAD gwh.xy\n")}},
        {"gwh.xy"});
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string& heads = run.files.at("gwh.xy");
    EXPECT_EQ(heads.substr(0, heads.find("2000")), "XY_GW_HEAD\n1\nDATE       TIME \t         1\n") << heads;
    int rows = 0;
    for (std::size_t at = heads.find("\n2000 "); at != std::string::npos; at = heads.find("\n2000 ", at + 1)) {
        const std::string row = heads.substr(at + 1, heads.find('\n', at + 1) - at - 1);
        EXPECT_EQ(row.substr(row.find('\t')), "\t    97.814") << row;
        ++rows;
    }
    EXPECT_GT(rows, 10) << heads;
}
