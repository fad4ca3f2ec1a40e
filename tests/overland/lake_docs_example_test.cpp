// docs/files.md gives the lake map, the lake file, the embankment file and
// the low-spot file whole, as ```text file=NAME blocks: they are the files
// of examples/lake, and the example runs with the text of the docs, spills
// over its low spot and closes its balances.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "support/example_variant.h"
#include "support/test_support.h"

using namespace torva_test;

namespace
{

// The number after `label` in the text (NaN when the label is missing).
double lake_sum_value(const std::string& text, const std::string& label)
{
    const std::size_t at = text.find(label);
    return at == std::string::npos ? std::nan("") : std::stod(text.substr(at + label.size()));
}

} // namespace

TEST(LakeDocsExample, TheLakeFilesOfTheDocsAreTheExampleAndRun)
{
    const std::string doc = read_file(std::string(TORVA_SOURCE_DIR) + "/docs/files.md");
    std::vector<std::pair<std::string, std::string>> blocks;
    for (const auto& block : markdown_file_blocks(doc))
        if (block.first.rfind("lake.", 0) == 0)
            blocks.push_back(block);
    const std::vector<std::string> names = {"lake.lkm", "lake.lak", "lake.dik", "lake.spt"};
    ASSERT_EQ(blocks.size(), names.size()) << "docs/files.md should give the four files of examples/lake";
    file_edits from_docs;
    for (size_t k = 0; k < names.size(); ++k) {
        const auto& [name, text] = blocks[k];
        EXPECT_EQ(name, names[k]);
        EXPECT_EQ(text, read_file(std::string(TORVA_EXAMPLES) + "/lake/" + name))
            << "examples/lake/" << name << " differs from its block in docs/files.md";
        from_docs.push_back({name, whole(text)});
    }

    // The example as the docs give it: the lake starts with the volume below
    // its stage, the docs' echo lines appear, water crosses the low spot
    // between cells 17 and 18, and the balances close.
    const example_result r = run_example_variant("lake", "lake.prj", from_docs, {"lake.sum"});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.find("arning"), std::string::npos) << r.output;
    for (const char* line :
         {"reading overland flow dike map from file: lake.dik\n", "In map lake.lkm category 1 has 1 values\n",
          "1   Elev: 98.00   Volume: 100.00\n"})
        EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;
    const std::string& sum = r.files.at("lake.sum");
    EXPECT_DOUBLE_EQ(lake_sum_value(sum, "initial volume of overland flow:"), 100.0) << sum;
    EXPECT_NE(sum.find("Dike Overtopped in cell:  17 \nDike Overtopped in cell:  18 \n"), std::string::npos)
        << sum;
    EXPECT_GT(lake_sum_value(sum, "Volume of flow from overland lakes:"), 10.0) << sum;
    EXPECT_LT(std::fabs(lake_sum_value(sum, "mass conservation error:")), 1e-4) << sum;
    EXPECT_LT(std::fabs(lake_sum_value(sum, "Overland lake mass bal error m^3:")), 0.005) << sum;
}
