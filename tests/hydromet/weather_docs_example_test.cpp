// docs/files.md gives the first lines of the hourly weather file of
// examples/longterm as a ```text file=longterm.hmet block: they are the
// file's first lines, and the example runs with them, reads every record
// and closes its balances.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/example_variant.h"
#include "support/test_support.h"

using namespace torva_test;


TEST(WeatherDocsExample, TheRecordsOfTheDocsBeginTheExampleAndRun)
{
    const std::string doc = read_file(std::string(TORVA_SOURCE_DIR) + "/docs/files.md");
    std::vector<std::string> blocks;
    for (const auto& [name, text] : markdown_file_blocks(doc))
        if (name == "longterm.hmet")
            blocks.push_back(text);
    ASSERT_EQ(blocks.size(), 1u) << "docs/files.md should give the first lines of longterm.hmet once";
    const std::string& lines = blocks[0];
    ASSERT_FALSE(lines.empty());
    const std::string file = read_file(std::string(TORVA_EXAMPLES) + "/longterm/longterm.hmet");
    EXPECT_EQ(file.substr(0, lines.size()), lines) << "examples/longterm/longterm.hmet does not begin with the "
                                                      "lines of docs/files.md";

    // The example runs from the docs' lines on: every record is read, each
    // hour is logged, and the balances close.
    const example_result r = run_example_variant(
        "longterm", "longterm.prj",
        {{"longterm.hmet", [&lines](std::string text) { return lines + text.substr(lines.size()); }}},
        {"longterm.sum", "evap_out"});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("End of hmet_KTR file encountered after 72 lines\n"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("rror"), std::string::npos) << r.output;
    const std::string& sum = r.files.at("longterm.sum");
    EXPECT_NE(sum.find("The following number of hydromet. data points were repaired:0"), std::string::npos) << sum;
    EXPECT_LT(std::fabs(number_after(sum, "mass conservation error:")), 1e-4) << sum;
    EXPECT_LT(std::fabs(number_after(sum, "Overall mass balance error =")), 1e-4) << sum;
    // A heading, then one row per hour from 1 July 00:00 to the END_TIME,
    // noon of 3 July.
    const std::string& log = r.files.at("evap_out");
    int rows = 0;
    for (char c : log)
        rows += c == '\n';
    EXPECT_EQ(rows, 1 + 61) << log;
}
