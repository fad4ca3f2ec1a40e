// docs/files.md gives an overland-boundary mapping table, its index map and
// its series as ```text file=NAME blocks, run on the plane of examples/tiny:
// an inflow of 0.01 m3/s (type 5) and two free-outflow cells (type 1). The
// inflow brings what the docs work out by hand, and the balance closes.
// Also on that plane: rating-curve cells without a receiving cell beside
// them, and receivers without one, are named at start-up.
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
    for (const auto& [name, text] :
         markdown_file_blocks(read_file(std::string(TORVA_SOURCE_DIR) + "/docs/files.md")))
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

// examples/tiny with a type 7 cell at row 1, column 1 whose neighbours are
// plain cells, a receiving cell (type 99) at row 3, column 4 with no type 6
// or 7 cell beside it, and a type 6 cell at row 2, column 1 beside its
// receiver at row 2, column 2. The lone two moved and received nothing
// without a word (exit 0); they are now named on the screen and in the
// summary, and the run goes on, its balance closed.
TEST(BoundaryDocsExample, LoneRatingCurveCellsAreNamedAtStartUp)
{
    const std::string row = std::string(80, ' ');
    const std::string cmt =
        "TORVA_INDEX_MAP_TABLES\nINDEX_MAP bc.idx Bnd\nRATINGCURVES\nNUM_IDS 1\nID    NAME\n"
        "1     weir\nOVERLAND_BOUNDARY Bnd\nNUM_IDS 4\nID\n     1" +
        row + "0 0\n     2" + row + "6 1\n     3" + row + "7 1\n     4" + row + "99 0\n";
    const example_result r = run_example_variant(
        "tiny", "tiny.prj",
        {{"bc.cmt", whole(cmt)},
         {"bc.idx", whole("north: 30.00\nsouth: 0.00\neast: 40.00\nwest: 0.00\nrows: 3\ncols: 4\n"
                          "3 1 1 1\n2 4 1 1\n1 1 1 4\n")},
         {"bc.es", whole("TORVA_ES\nweir\n0.0 0.0\n1.0 1.0\nEND_ES\n")},
         {"tiny.prj", appended("ELEV_SERIES_FILE bc.es\nMAPPING_TABLE bc.cmt\nOV_BOUNDARY\n")}},
        {"tiny.sum"});
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string lone =
        "Warning: cell 1 (row 1, column 1), of overland boundary type 7 in table "
        "OVERLAND_BOUNDARY, has no receiving cell (type 99) beside it: it moves no water.\n";
    const std::string receiver =
        "Warning: cell 12 (row 3, column 4), a receiving cell (type 99) in table "
        "OVERLAND_BOUNDARY, has no cell of type 6 or 7 beside it: it receives no water.\n";
    const std::string& sum = r.files.at("tiny.sum");
    for (const std::string* text : {&r.output, &sum}) {
        EXPECT_NE(text->find(lone), std::string::npos) << *text;
        EXPECT_NE(text->find(receiver), std::string::npos) << *text;
        EXPECT_EQ(text->find("row 2, column 1"), std::string::npos) << *text;
        EXPECT_EQ(text->find("row 2, column 2"), std::string::npos) << *text;
    }
    EXPECT_LT(std::fabs(number_after(sum, "mass conservation error:")), 1e-4) << sum;
}
