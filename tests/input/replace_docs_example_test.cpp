// docs/files.md gives the replacement files as ```text file=NAME blocks: a
// list of two parameters of examples/strip (the inflow of its series file
// and the rain's minutes) and a values file of two lines. Each line drives
// the strip and brings the inflow and rain worked out by hand in the docs.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "support/example_variant.h"
#include "support/test_support.h"

using namespace torva_test;

namespace
{

double sum_value(const std::string& text, const std::string& label)
{
    const std::size_t at = text.find(label);
    return at == std::string::npos ? std::nan("") : std::stod(text.substr(at + label.size()));
}

} // namespace

TEST(ReplaceDocsExample, EachLineOfTheValuesFileDrivesTheStrip)
{
    std::map<std::string, std::string> blocks;
    for (const auto& [name, text] : markdown_file_blocks(read_file(std::string(TORVA_SOURCE_DIR) + "/docs/files.md")))
        if (name == "strip_bc.rpl" || name == "strip_bc.rvl") {
            EXPECT_TRUE(blocks.emplace(name, text).second) << name << " is given twice";
        }
    ASSERT_EQ(blocks.size(), 2u) << "docs/files.md should give strip_bc.rpl and strip_bc.rvl";

    // Line: inflow (m3/s), rain minutes, the summary's report of the values.
    const struct {
        int line;
        double q;
        double minutes;
        const char* report;
    } lines[] = {{1, 0.05, 90.0, "  [q]            = 0.0500\n  [minutes]      = 90\n"},
                 {2, 0.02, 60.0, "  [q]            = 0.0200\n  [minutes]      = 60\n"}};
    for (const auto& l : lines) {
        const std::string cards = "REPLACE_PARAMS    strip_bc.rpl\nREPLACE_LINE      " + std::to_string(l.line) +
                                  "\nREPLACE_VALS      strip_bc.rvl\n";
        const example_result r = run_example_variant(
            "strip", "strip_bc.prj",
            {{"strip_bc.rpl", whole(blocks.at("strip_bc.rpl"))},
             {"strip_bc.rvl", whole(blocks.at("strip_bc.rvl"))},
             {"strip_bc.ts", replaced("0 0 0.05\n2000 1 2 0 0 0.05", "0 0 [q]\n2000 1 2 0 0 [q]")},
             {"strip_bc.prj", replaced("WATERSHED_MASK", cards + "WATERSHED_MASK")},
             {"strip_bc.prj", set_card("RAIN_DURATION", "[minutes]")}},
            {"strip_bc.sum"});
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(r.output.find("rror"), std::string::npos) << r.output;
        const std::string& sum = r.files.at("strip_bc.sum");
        EXPECT_NE(sum.find(std::string("Using replacement values:\n") + l.report), std::string::npos) << sum;
        EXPECT_NE(sum.find("Was replacement value used?:\n  [q]            = Yes\n  [minutes]      = Yes\n"),
                  std::string::npos)
            << sum;
        // The inflow over the run's 9,000 s; 50 mm/h on 6,000 m2.
        EXPECT_NEAR(sum_value(sum, "Volume from specified discharge (in):"), l.q * 9000.0, 0.05) << sum;
        EXPECT_NEAR(sum_value(sum, "volume of rainfall to overland:"), 0.05 * 6000.0 * l.minutes / 60.0, 0.05)
            << sum;
        EXPECT_LT(std::fabs(sum_value(sum, "mass conservation error:")), 1e-4) << sum;
    }
}

// A parameter of the list that no input holds (its placeholder never
// written into the series file, here) is answered "No" in the usage report
// and warned about by name on the screen and in the summary; the run goes
// on with the value unused. The parameters that were used are not named.
TEST(ReplaceDocsExample, AParameterNoInputHoldsIsWarnedAbout)
{
    const std::string warning =
        "Warning: the replacement parameter [q] of the list file strip_bc.rpl replaced nothing in this run: no "
        "input line holds [q], so its value was not used. Write [q] in the input where its value belongs, or "
        "take it out of the list.\n";
    const example_result r = run_example_variant(
        "strip", "strip_bc.prj",
        {{"strip_bc.rpl", whole("2\n[q] \"%6.4f\"\n[minutes] \"%d\"\n")},
         {"strip_bc.rvl", whole("0.02 60\n")},
         {"strip_bc.prj", replaced("WATERSHED_MASK", "REPLACE_PARAMS strip_bc.rpl\nREPLACE_VALS strip_bc.rvl\n"
                                                     "WATERSHED_MASK")},
         {"strip_bc.prj", set_card("RAIN_DURATION", "[minutes]")}},
        {"strip_bc.sum"});
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string& sum = r.files.at("strip_bc.sum");
    EXPECT_NE(sum.find("Was replacement value used?:\n  [q]            = No\n  [minutes]      = Yes\n"),
              std::string::npos)
        << sum;
    EXPECT_NE(r.output.find(warning), std::string::npos) << r.output;
    EXPECT_NE(sum.find(warning), std::string::npos) << sum;
    EXPECT_EQ(r.output.find("[minutes] of the list file"), std::string::npos) << r.output;
    // The series file's own 0.05 m3/s over 9,000 s, not 0.02; 60 minutes
    // of 50 mm/h on 6,000 m2.
    EXPECT_NEAR(sum_value(sum, "Volume from specified discharge (in):"), 450.0, 0.05) << sum;
    EXPECT_NEAR(sum_value(sum, "volume of rainfall to overland:"), 300.0, 0.05) << sum;
}
