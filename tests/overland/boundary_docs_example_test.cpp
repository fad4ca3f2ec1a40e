// docs/files.md gives an overland-boundary mapping table, its index map and
// its series as ```text file=NAME blocks, run on the plane of examples/tiny:
// an inflow of 0.01 m3/s (type 5) and two free-outflow cells (type 1). The
// inflow brings what the docs work out by hand, and the balance closes.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "support/example_variant.h"
#include "support/test_support.h"

using namespace torva_test;

TEST(BoundaryDocsExample, TheTableOfTheDocsFeedsAndDrainsThePlane)
{
    std::map<std::string, std::string> blocks;
    for (const auto& [name, text] : markdown_file_blocks(read_file(std::string(TORVA_SOURCE_DIR) + "/docs/files.md")))
        if (name == "bc.cmt" || name == "bc.idx" || name == "bc.ts") {
            EXPECT_TRUE(blocks.emplace(name, text).second) << name << " is given twice";
        }
    ASSERT_EQ(blocks.size(), 3u) << "docs/files.md should give bc.cmt, bc.idx and bc.ts";

    file_edits edits;
    for (const auto& [name, text] : blocks)
        edits.push_back({name, whole(text)});
    edits.push_back({"tiny.prj", appended("TIME_SERIES_FILE bc.ts\nMAPPING_TABLE bc.cmt\nOV_BOUNDARY\n")});
    const example_result r = run_example_variant("tiny", "tiny.prj", edits, {"tiny.sum"});
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string& sum = r.files.at("tiny.sum");

    // 0.01 m3/s for the run's 30 minutes, and 50 mm/h for 10 minutes on
    // 1,200 m2.
    const double inflow = number_after(sum, "Volume from specified discharge (in):");
    const double rain = number_after(sum, "volume of rainfall to overland:");
    EXPECT_NEAR(inflow, 0.01 * 1800.0, 0.05) << sum;
    EXPECT_NEAR(rain, 0.05 / 6.0 * 1200.0, 0.05) << sum;
    // The east edge's two cells drain, beside the outlet.
    const double edge = number_after(sum, "Volume to specified slope (out):");
    const double outlet = number_after(sum, "volume of discharge:");
    const double left = number_after(sum, "volume remaining on surface:");
    EXPECT_GT(edge, 10.0) << sum;
    EXPECT_NEAR(edge + outlet + left, inflow + rain, 0.15) << sum;
    EXPECT_LT(std::fabs(number_after(sum, "mass conservation error:")), 1e-4) << sum;
}
