// docs/files.md shows a lake link and a structure link in whole channel
// input files: they are the files of examples/chlake and examples/structure,
// and each example runs with the text of the docs and keeps its water.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "support/example_variant.h"
#include "support/test_support.h"

using namespace torva_test;

namespace
{

std::map<std::string, std::string> doc_blocks()
{
    std::map<std::string, std::string> blocks;
    for (const auto& [name, text] : markdown_file_blocks(read_file(std::string(TORVA_SOURCE_DIR) + "/docs/files.md")))
        if (name == "chlake.chn" || name == "structure.chn")
            blocks[name] = text;
    return blocks;
}

example_result run_doc_file(const std::string& example, const std::string& name, const std::string& text)
{
    EXPECT_EQ(text, read_file(std::string(TORVA_EXAMPLES) + "/" + example + "/" + name))
        << "examples/" << example << "/" << name << " differs from its block in docs/files.md";
    return run_example_variant(example, example + ".prj", {{name, whole(text)}}, {example + ".sum"});
}

} // namespace

TEST(LinkKindsDocsExample, ThePondOfTheDocsHoldsItsVolumeAndTheRain)
{
    const auto blocks = doc_blocks();
    ASSERT_EQ(blocks.count("chlake.chn"), 1u) << "docs/files.md should give chlake.chn";
    const example_result r = run_doc_file("chlake", "chlake.chn", blocks.at("chlake.chn"));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("  number of lake links:                  1\n"), std::string::npos) << r.output;
    const std::string& sum = r.files.at("chlake.sum");
    // 60 m3 in the pond at INITWSE 99.5 (the rating's second row), and
    // 60 mm/h for 30 minutes on 21 cells of 100 m2: 63 m3.
    EXPECT_NEAR(number_after(sum, "initial volume in lakes"), 60.0, 0.05) << sum;
    EXPECT_NEAR(number_after(sum, "Mass input + original mass:"), 123.0, 1e-6) << sum;
    EXPECT_NEAR(number_after(sum, "Mass output + final mass:"), 123.0, 1e-6) << sum;
}

TEST(LinkKindsDocsExample, TheWeirOfTheDocsPassesThePointInputs)
{
    const auto blocks = doc_blocks();
    ASSERT_EQ(blocks.count("structure.chn"), 1u) << "docs/files.md should give structure.chn";
    const example_result r = run_doc_file("structure", "structure.chn", blocks.at("structure.chn"));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("  number of hydraulic structure links:   1\n"), std::string::npos) << r.output;
    const std::string& sum = r.files.at("structure.sum");
    // 0.5 m3/s for 600 s, then 1 m3/s for 6,600 s.
    EXPECT_NEAR(number_after(sum, "volume of stream point sources:"), 6900.0, 0.05) << sum;
    EXPECT_LT(std::fabs(number_after(sum, "mass conservation error:")), 1e-4) << sum;
}
