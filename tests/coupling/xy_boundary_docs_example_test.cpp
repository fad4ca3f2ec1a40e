// docs/files.md gives an XY_OV_DEPTH file as a ```text file=hand.xy block:
// the western cells of rows 2 and 3 of the inset of examples/nested, their
// depths rising from 0 to 0.2 m and 0.1 m over ten minutes. Run in place of
// the parent's file, the cells take the depths of the block, interpolated
// in time, and the inset's balance closes with what they take in and give
// back; the faults the docs quote stop the run with their messages.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "support/example_variant.h"
#include "support/test_support.h"

using namespace torva_test;

namespace
{

std::string docs_block()
{
    std::string found;
    for (const auto& [name, text] : markdown_file_blocks(read_file(std::string(TORVA_SOURCE_DIR) + "/docs/files.md")))
        if (name == "hand.xy") {
            EXPECT_TRUE(found.empty()) << "hand.xy is given twice";
            found = text;
        }
    EXPECT_FALSE(found.empty()) << "docs/files.md should give hand.xy";
    return found;
}

file_edits with_block(const std::string& block)
{
    // Depths at the two flooded cells: rows 2 and 3 of column 1.
    return {{"hand.xy", whole(block)},
            {"edge.loc", whole("2\n2 1\n3 1\n")},
            {"inset.prj", set_card("XYBDYINPUT_OVDEP", "hand.xy")},
            {"inset.prj", set_card("OVERLAND_DEPTH_LOCATION", "edge.loc")}};
}

} // namespace

TEST(XyBoundaryDocsExample, TheCellsTakeTheDepthsOfTheFileAndTheBalanceCloses)
{
    const example_result run =
        run_example_variant("nested", "inset.prj", with_block(docs_block()), {"inset.dep", "inset.sum"});
    ASSERT_EQ(run.status, 0) << run.output;
    // The last row is held on purpose here; the run says so once it lies
    // past it by more than the rows' interval and a minute.
    const std::string said = "Warning: the run at 2000-01-01 12:21:05 lies past the last row of the xy "
                             "boundary input file hand.xy (2000-01-01 12:10): its points hold that row's "
                             "overland depths from here on.\n";
    EXPECT_NE(run.output.find(said), std::string::npos) << run.output;
    const std::string& dep = run.files.at("inset.dep");
    // Halfway between the rows of 12:00 and 12:10, then the last row held.
    const struct {
        double minutes, cell21, cell41;
    } cases[] = {{5.0, 0.1, 0.05}, {10.0, 0.2, 0.1}, {100.0, 0.2, 0.1}, {150.0, 0.2, 0.1}};
    for (const auto& c : cases) {
        const std::vector<double> h = series_row_at(dep, c.minutes);
        ASSERT_EQ(h.size(), 2u);
        EXPECT_NEAR(h[0], c.cell21, 1e-6) << c.minutes << " min";
        EXPECT_NEAR(h[1], c.cell41, 1e-6) << c.minutes << " min";
    }

    // 50 mm/h for 90 minutes on 60 cells of 100 m2 brings 450 m3; the rest
    // of what stays on the surface came in over the flooded cells.
    const std::string& sum = run.files.at("inset.sum");
    const double rain = number_after(sum, "volume of rainfall to overland:");
    EXPECT_NEAR(rain, 0.05 * 1.5 * 6000.0, 0.05);
    const double in = number_after(sum, "Volume from specified head (in):");
    const double out = number_after(sum, "Volume to specified head (out):");
    const double discharge = number_after(sum, "volume of discharge:");
    const double left = number_after(sum, "volume remaining on surface:");
    EXPECT_GT(in, 1000.0);
    EXPECT_NEAR(rain + in - out - discharge, left, 0.2);
}

TEST(XyBoundaryDocsExample, TheFaultsTheDocsQuoteStopTheRun)
{
    const std::string block = docs_block();
    const auto variant = [&](const char* label, const std::string& from, const std::string& to,
                             const std::string& message) {
        file_edits edits = with_block(block);
        edits.push_back({"hand.xy", replaced(from, to)});
        return example_variant{label, "nested", "inset.prj", edits, {message}};
    };
    expect_variants({
        variant("negative depth", "0.2  0.1", "0.2  -0.1",
                "Error: file hand.xy, line 5: value 2, the overland depth -0.1, lies outside 0 to 10000.\n"),
        variant("cell outside the inset", "21 41", "21 61",
                "Error: point 2 of the xy boundary input file hand.xy names cell 61; the watershed's cells are 1 "
                "to 60.\n"),
        variant("cell named twice", "21 41", "21 21",
                "Error: points 1 and 2 of the xy boundary input file hand.xy both name cell 21.\n"),
        variant("another header", "XY_OV_DEPTH", "XY_GW_HEAD",
                "Error: file used for overland xy boundary input file is not of appropriate type. File header does "
                "not match XY_OV_DEPTH.\n"),
        {"no points",
         "nested",
         "inset.prj",
         {{"hand.xy", whole("XY_OV_DEPTH\n0\n")}, {"inset.prj", set_card("XYBDYINPUT_OVDEP", "hand.xy")}},
         {"Warning: No points in overland xy boundary input file.\n"},
         0},
    });
}
