// What a parent run writes for its inset: the points of one card when both
// XYBDYOUTPUT_PTS and XYBDYOUTPUT_MASK are given.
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
