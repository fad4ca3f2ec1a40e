// docs/files.md gives location lists as ```text file=NAME blocks: three cells
// of examples/strip, the channel list of examples/channel and a soil-water
// list of examples/richards. Each drives its point series, whose values at a
// known time are worked out by hand in the docs; points the lists cannot
// hold are refused naming the file and the entry.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/example_variant.h"
#include "support/test_support.h"

using namespace torva_test;

namespace
{

std::map<std::string, std::string> docs_blocks()
{
    std::map<std::string, std::string> blocks;
    for (const auto& [name, text] : markdown_file_blocks(read_file(std::string(TORVA_SOURCE_DIR) + "/docs/files.md")))
        if (name == "depth.loc" || name == "channel.hyd" || name == "theta.loc") {
            EXPECT_TRUE(blocks.emplace(name, text).second) << name << " is given twice";
        }
    return blocks;
}

// Depth (m) at which Manning's formula carries q (m2/s) on a slope.
double manning_depth(double q, double n, double slope)
{
    return std::pow(n * q / std::sqrt(slope), 0.6);
}

} // namespace

TEST(LocationDocsExample, TheListsOfTheDocsGiveTheirPointsSeries)
{
    const std::map<std::string, std::string> blocks = docs_blocks();
    ASSERT_EQ(blocks.size(), 3u) << "docs/files.md should give depth.loc, channel.hyd and theta.loc";
    EXPECT_EQ(blocks.at("channel.hyd"), read_file(std::string(TORVA_EXAMPLES) + "/channel/channel.hyd"))
        << "examples/channel/channel.hyd differs from its block in docs/files.md";

    // Cells 10, 30 and 60 of the strip.
    const example_result strip = run_example_variant(
        "strip", "strip.prj",
        {{"depth.loc", whole(blocks.at("depth.loc"))},
         {"strip.prj", replaced("SUMMARY", "OVERLAND_DEPTHS strip.dep\nOVERLAND_DEPTH_LOCATION depth.loc\n"
                                           "OVERLAND_WSE strip.wse\nOVERLAND_WSE_LOCATION depth.loc\nSUMMARY")}},
        {"strip.dep", "strip.wse"});
    ASSERT_EQ(strip.status, 0) << strip.output;
    const double rain = 0.05 / 3600.0; // m/s
    const std::vector<double> first = series_row_at(strip.files.at("strip.dep"), 1.0);
    ASSERT_EQ(first.size(), 3u);
    for (double h : first)
        EXPECT_NEAR(h, rain * 60.0, 1e-6);
    const std::vector<double> steady = series_row_at(strip.files.at("strip.dep"), 80.0);
    const std::vector<double> wse = series_row_at(strip.files.at("strip.wse"), 80.0);
    ASSERT_EQ(steady.size(), 3u);
    ASSERT_EQ(wse.size(), 3u);
    const int cells[] = {10, 30, 60};
    for (int k = 0; k < 3; ++k) {
        const double h = manning_depth(rain * 10.0 * cells[k], 0.05, 0.01);
        EXPECT_NEAR(steady[k], h, 0.005 * h) << "cell " << cells[k];
        EXPECT_NEAR(wse[k], 100.1 - 0.1 * cells[k] + steady[k], 2e-6) << "cell " << cells[k];
    }

    // The channel's last node carries the rain on all 15 cells.
    const example_result channel = run_example_variant("channel", "channel.prj", {}, {"channel.hlo"});
    ASSERT_EQ(channel.status, 0) << channel.output;
    const std::vector<double> q = series_row_at(channel.files.at("channel.hlo"), 30.0);
    ASSERT_EQ(q.size(), 2u);
    EXPECT_NEAR(q[1], rain * 1500.0, 2e-6);
    EXPECT_GT(q[0], 0.0);
    EXPECT_LT(q[0], q[1]);

    // Four water contents, each the initial 0.10 at time 0; the two cells,
    // under the same rain on the same soil, alike at the foot of the column.
    const example_result theta = run_example_variant(
        "richards", "richards.prj",
        {{"theta.loc", whole(blocks.at("theta.loc"))},
         {"richards.prj", set_card("IN_THETA_LOCATION", "theta.loc")}},
        {"richards.th"});
    ASSERT_EQ(theta.status, 0) << theta.output;
    const std::vector<double> start = series_row_at(theta.files.at("richards.th"), 0.0);
    ASSERT_EQ(start.size(), 4u);
    for (double v : start)
        EXPECT_NEAR(v, 0.10, 1e-6);
    const std::vector<double> end = series_row_at(theta.files.at("richards.th"), 48.0);
    ASSERT_EQ(end.size(), 4u);
    EXPECT_GT(end[0], 0.2); // the top node has wetted
    EXPECT_EQ(end[2], end[3]);
}

TEST(LocationDocsExample, PointsOutsideTheWatershedOrTheGridAreRefused)
{
    // examples/maps: 4 x 5 cells; (1, 1) and (4, 5) lie outside the watershed.
    const auto cell_list = [](const char* label, const std::string& card, const std::string& series,
                              const std::string& list, const std::string& message) {
        return example_variant{label,
                               "maps",
                               "maps.prj",
                               {{"cells.loc", whole(list)},
                                {"maps.prj", replaced("SUMMARY", card + " cells.loc\n" + series + "\nSUMMARY")}},
                               {message}};
    };
    expect_variants({
        cell_list("depth cell outside the watershed", "OVERLAND_DEPTH_LOCATION", "OVERLAND_DEPTHS maps.dep",
                  "2\n2 2\n1 1\n",
                  "Error: entry 2 of the cell list cells.loc, row 1 column 1, lies outside the watershed.\n"),
        cell_list("wse cell outside the watershed", "OVERLAND_WSE_LOCATION", "OVERLAND_WSE maps.wse", "1\n4 5\n",
                  "Error: entry 1 of the cell list cells.loc, row 4 column 5, lies outside the watershed.\n"),
        cell_list("depth-discharge cell outside the watershed", "IN_CELLDEPDIS_LOCATION",
                  "OUT_CELLDEPDIS_LOCATION maps.cdd", "1\n1 1\n",
                  "Error: entry 1 of the cell list cells.loc, row 1 column 1, lies outside the watershed.\n"),
        cell_list("depth-discharge cell outside the grid", "IN_CELLDEPDIS_LOCATION",
                  "OUT_CELLDEPDIS_LOCATION maps.cdd", "2\n2 2\n9 9\n",
                  "Error: entry 2 of the cell list cells.loc, row 9 column 9, lies outside the grid of 4 rows and 5 "
                  "columns.\n"),
        {"well outside the watershed",
         "groundwater",
         "gw.prj",
         {{"gw.msk", replaced("1 1 1 1 1\n", "0 1 1 1 1\n")}, {"gw_wells.loc", whole("2\n2 3\n1 1\n")}},
         {"Error: file gw_wells.loc, line 3, entry 2: row 1 column 1 lies outside the watershed.\n"}},
        // Entries may spread over lines: the line is that of the column.
        {"well outside the grid",
         "groundwater",
         "gw.prj",
         {{"gw_wells.loc", whole("2\n2 3\n\n4\n3\n")}},
         {"Error: file gw_wells.loc, line 5, entry 2: row 4 column 3 lies outside the grid of 3 rows and 5 "
          "columns.\n"}},
    });
}
