// docs/files.md gives a Sacramento parameter file as a ```text file=sac.par
// block. Under the channel example it fills the stores the file gives and
// lets them out into the ditch, the store's balance closing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/example_variant.h"
#include "support/test_support.h"

using namespace torva_test;

namespace
{

std::string sacramento_block()
{
    std::string found;
    for (const auto& [name, text] :
         markdown_file_blocks(read_file(std::string(TORVA_SOURCE_DIR) + "/docs/files.md")))
        if (name == "sac.par") {
            EXPECT_TRUE(found.empty()) << "sac.par is given twice";
            found = text;
        }
    EXPECT_FALSE(found.empty()) << "docs/files.md should give sac.par";
    return found;
}

// The number after the label on its line of the summary.
double summary_number(const std::string& summary, const std::string& label)
{
    const std::size_t at = summary.find(label);
    if (at == std::string::npos) {
        ADD_FAILURE() << "no line " << label << " in\n" << summary;
        return 0.0;
    }
    return std::strtod(summary.c_str() + at + label.size(), nullptr);
}

} // namespace

TEST(LumpedDocsExample, TheSacramentoFileFillsItsStoresAndLetsThemOut)
{
    const file_edits edits = {{"sac.par", whole(sacramento_block())},
                              {"channel.prj", replaced("TOT_TIME          60", "TOT_TIME          180")},
                              {"channel.prj", appended("SACRAMENTO sac.par\n")}};
    const example_result r = run_example_variant("channel", "channel.prj", edits, {"channel.sum"});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.find("WARNING:"), std::string::npos) << "no value of the file needs correcting\n"
                                                            << r.output;
    ASSERT_TRUE(r.files.count("channel.sum"));
    const std::string& sum = r.files.at("channel.sum");
    // 20 x 1.0 + 20 x 0.9 + 100 x 0.5 + 50 x 0.9 + 100 x 0.9 = 223 mm of the
    // capacities over the 15 cells of 100 m2.
    EXPECT_NEAR(summary_number(sum, "Initial volume="), 223.0e-3 * 1500.0, 0.05);
    const double out = summary_number(sum, "Volume of outflow=");
    EXPECT_GT(out, 1.0);
    EXPECT_NEAR(summary_number(sum, "Final volume="), 334.5 - out, 0.1);
    EXPECT_NEAR(summary_number(sum, "volume of base flow from Sacramento:"), out, 0.1);
}
