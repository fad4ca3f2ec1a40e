// docs/files.md gives a mapping-table file and its index map as ```text
// file=NAME blocks: an interception table over examples/tiny, whose
// canopies hold the depth worked out by hand in the docs.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "support/example_variant.h"
#include "support/test_support.h"

using namespace torva_test;


TEST(MappingDocsExample, TheInterceptionTableOfTheDocsHoldsItsDepths)
{
    std::map<std::string, std::string> blocks;
    for (const auto& [name, text] : markdown_file_blocks(read_file(std::string(TORVA_SOURCE_DIR) + "/docs/files.md")))
        if (name == "tiny.cmt" || name == "land.idx") {
            EXPECT_TRUE(blocks.emplace(name, text).second) << name << " is given twice";
        }
    ASSERT_EQ(blocks.size(), 2u) << "docs/files.md should give tiny.cmt and land.idx";

    const example_result r = run_example_variant(
        "tiny", "tiny.prj",
        {{"tiny.cmt", whole(blocks.at("tiny.cmt"))},
         {"land.idx", whole(blocks.at("land.idx"))},
         {"tiny.prj", appended("MAPPING_TABLE tiny.cmt\nINTERCEPTION\n")}},
        {"tiny.sum"});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.find("rror"), std::string::npos) << r.output;
    for (const char* line : {"  Interception.......................Y\n", "In map land.idx category 1 has 6 values\n",
                             "In map land.idx category 2 has 6 values\n"})
        EXPECT_NE(r.output.find(line), std::string::npos) << line << r.output;
    const std::string& sum = r.files.at("tiny.sum");
    // Six cells hold 1 mm and six 3 mm, on 100 m2 each; 50 mm/h for ten
    // minutes fall on 1,200 m2.
    EXPECT_NEAR(number_after(sum, "volume of interception:"), (6 * 1.0 + 6 * 3.0) * 0.1, 0.005) << sum;
    EXPECT_NEAR(number_after(sum, "volume of rainfall to overland:"), 50.0 / 6.0 * 1.2, 0.05) << sum;
    EXPECT_LT(std::fabs(number_after(sum, "mass conservation error:")), 1e-4) << sum;
}
