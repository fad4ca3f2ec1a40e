// docs/files.md gives the layered soil table and the Richards soil table
// whole, as ```text file=NAME blocks: they are the tables of
// examples/layered and examples/richards, and each example runs with the
// text of the docs and closes its balance.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/example_variant.h"
#include "support/test_support.h"

using namespace torva_test;

namespace
{

// The number after `label` in the text (NaN when the label is missing).
double soil_sum_value(const std::string& text, const std::string& label)
{
    const std::size_t at = text.find(label);
    return at == std::string::npos ? std::nan("") : std::stod(text.substr(at + label.size()));
}

} // namespace

TEST(SoilDocsExample, TheSoilTablesOfTheDocsAreTheExamplesAndRun)
{
    const std::string doc = read_file(std::string(TORVA_SOURCE_DIR) + "/docs/files.md");
    std::vector<std::pair<std::string, std::string>> blocks;
    for (const auto& block : markdown_file_blocks(doc))
        if (block.first == "layered.tab" || block.first == "richards.tab")
            blocks.push_back(block);
    ASSERT_EQ(blocks.size(), 2u) << "docs/files.md should give layered.tab and richards.tab";
    EXPECT_EQ(blocks[0].first, "layered.tab");
    EXPECT_EQ(blocks[1].first, "richards.tab");

    for (const auto& [name, text] : blocks) {
        const std::string example = name.substr(0, name.find('.'));
        EXPECT_EQ(text, read_file(std::string(TORVA_EXAMPLES) + "/" + example + "/" + name))
            << "examples/" << example << "/" << name << " differs from its block in docs/files.md";

        // The example as the docs give it: it reads the soil map, runs
        // without a warning, soaks in the rain and closes its balance.
        const example_result r =
            run_example_variant(example, example + ".prj", {{name, whole(text)}}, {example + ".sum"});
        ASSERT_EQ(r.status, 0) << name << "\n" << r.output;
        EXPECT_NE(r.output.find("reading soil map from file: " + example + "_soil.map\n"), std::string::npos)
            << r.output;
        EXPECT_EQ(r.output.find("arning"), std::string::npos) << r.output;
        const std::string& sum = r.files.at(example + ".sum");
        EXPECT_LT(std::fabs(soil_sum_value(sum, "mass conservation error:")), 1e-4) << sum;
        EXPECT_LT(std::fabs(soil_sum_value(sum, "Overall mass balance error =")), 1e-4) << sum;
        // The loam takes the rain (4.5 cm over 1 ha: 450 m3) until the front
        // meets the clay loam and water ponds; the sand takes all of it.
        const double infiltrated = soil_sum_value(sum, "volume of infiltrated water:");
        if (example == "layered") {
            EXPECT_GT(infiltrated, 100.0) << sum;
            EXPECT_LT(infiltrated, 440.0) << sum;
        } else {
            EXPECT_NEAR(infiltrated, soil_sum_value(sum, "Mass input + original mass:"), 0.1) << sum;
            EXPECT_LT(std::fabs(soil_sum_value(sum, "Richard equation mass balance error")), 1e-3) << sum;
        }
    }
}
