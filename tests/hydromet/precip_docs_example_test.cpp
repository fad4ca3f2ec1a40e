// docs/files.md gives precipitation files as ```text file=NAME blocks: the
// gauge file of examples/redist, a file of two gauges and a radar event with
// its grid. Each runs on the plot of examples/redist (100 cells of 10 m, x
// and y 0 to 100 m) and brings the rain worked out by hand in the docs.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "support/example_variant.h"
#include "support/test_support.h"

using namespace torva_test;

namespace
{

// The rain (m3) the redist plot gets from the file `pre` with the extra
// cards, and the run's output.
double plot_rain(const std::map<std::string, std::string>& blocks, const std::string& pre, file_edits files,
                 const std::string& cards, std::string& output)
{
    files.push_back({pre, whole(blocks.at(pre))});
    files.push_back({"redist.prj", replaced("PRECIP_FILE     redist.pre\n", "PRECIP_FILE " + pre + "\n" + cards)});
    const example_result r = run_example_variant("redist", "redist.prj", files, {"redist.sum"});
    output = r.output;
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.find("rror"), std::string::npos) << r.output;
    if (r.status != 0)
        return std::nan("");
    const std::string& sum = r.files.at("redist.sum");
    EXPECT_LT(std::fabs(number_after(sum, "mass conservation error:")), 1e-4) << sum;
    return number_after(sum, "volume of rainfall to overland:");
}

} // namespace

TEST(PrecipDocsExample, TheRainOfEachFileOfTheDocsFallsOnThePlot)
{
    std::map<std::string, std::string> blocks;
    for (const auto& [name, text] : markdown_file_blocks(read_file(std::string(TORVA_SOURCE_DIR) + "/docs/files.md")))
        if (name == "redist.pre" || name == "two_gauges.pre" || name == "radar.pre" || name == "radar.asc") {
            EXPECT_TRUE(blocks.emplace(name, text).second) << name << " is given twice";
        }
    ASSERT_EQ(blocks.size(), 4u) << "docs/files.md should give redist.pre, two_gauges.pre, radar.pre, radar.asc";
    EXPECT_EQ(blocks.at("redist.pre"), read_file(std::string(TORVA_EXAMPLES) + "/redist/redist.pre"))
        << "examples/redist/redist.pre differs from its block in docs/files.md";

    std::string out;
    // One gauge: 25 mm twice over 10,000 m2.
    EXPECT_NEAR(plot_rain(blocks, "redist.pre", {}, "", out), 500.0, 0.05) << out;

    // Two gauges, 10 and 30 mm/h for an hour. Nearest gauge: six columns
    // (the tie at x = 55 m to gauge 1) take 10 mm, four take 30 mm.
    EXPECT_NEAR(plot_rain(blocks, "two_gauges.pre", {}, "RAIN_THIESSEN\n", out), (60 * 10.0 + 40 * 30.0) * 0.1,
                0.05)
        << out;
    // Inverse distance squared, worked out cell by cell: a gauge nearer than
    // one cell size gives its own rate.
    double mm_cells = 0.0;
    for (int row = 1; row <= 10; ++row)
        for (int col = 1; col <= 10; ++col) {
            const double x = 10.0 * col - 5.0, y = 105.0 - 10.0 * row;
            const double d1 = std::pow(x - 25.0, 2) + std::pow(y - 50.0, 2);
            const double d2 = std::pow(x - 85.0, 2) + std::pow(y - 50.0, 2);
            mm_cells += d1 < 100.0 ? 10.0 : d2 < 100.0 ? 30.0 : (10.0 / d1 + 30.0 / d2) / (1.0 / d1 + 1.0 / d2);
        }
    EXPECT_NEAR(plot_rain(blocks, "two_gauges.pre", {}, "", out), mm_cells * 0.1, 0.05) << out;

    // Radar: four 50 m cells of 10, 20, no data and 30 mm/h for an hour.
    EXPECT_NEAR(plot_rain(blocks, "radar.pre", {{"radar.asc", whole(blocks.at("radar.asc"))}}, "RADAR_MM\n", out),
                (10.0 + 20.0 + 0.0 + 30.0) / 4.0 * 10.0, 0.05)
        << out;
    EXPECT_NE(out.find("Peak rainfall applied to watershed: 30.000000 mm/hr\n"), std::string::npos) << out;
    // A rate at or below 0 is no rain, as the no-data value is: radar files
    // that mark their gaps with -1 were refused. The 20 mm/h cell marked -1
    // and the no-data cell at -0.5: (10 + 0 + 0 + 30) / 4 mm over the plot.
    std::string gaps = blocks.at("radar.asc");
    gaps.replace(gaps.find("10.0 20.0\n-9999 30.0"), 20, "10.0 -1\n-0.5 30.0");
    EXPECT_NEAR(plot_rain(blocks, "radar.pre", {{"radar.asc", whole(gaps)}}, "RADAR_MM\n", out),
                (10.0 + 0.0 + 0.0 + 30.0) / 4.0 * 10.0, 0.05)
        << out;
    // The same grid read in in/h: 254 to 762 mm/h, each cut to 100 mm/h.
    EXPECT_NEAR(plot_rain(blocks, "radar.pre", {{"radar.asc", whole(blocks.at("radar.asc"))}}, "", out),
                (100.0 + 100.0 + 0.0 + 100.0) / 4.0 * 10.0, 0.05)
        << out;
    EXPECT_NE(out.find("Warning: really big precip value (762.000000) in cell (1,1) from radar rainfall.\n"
                       " resetting value to 100.0\n"),
              std::string::npos)
        << out;
}
