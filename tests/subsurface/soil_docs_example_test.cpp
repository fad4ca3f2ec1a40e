// docs/files.md gives the layered soil table and the Richards soil table
// whole, as ```text file=NAME blocks: they are the tables of
// examples/layered and examples/richards, and each example runs with the
// text of the docs and closes its balance.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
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

// The same soils as sections of the mapping table: each example run with the
// section of the docs in place of its soil cards gives the standalone run's
// summary figures, and its soil water starts at the hand-worked volume.
TEST(SoilDocsExample, TheMappingTableSectionsOfTheDocsRunAsTheTables)
{
    const std::string doc = read_file(std::string(TORVA_SOURCE_DIR) + "/docs/files.md");
    std::map<std::string, std::string> blocks;
    for (const auto& block : markdown_file_blocks(doc))
        if (block.first == "layered.cmt" || block.first == "richards.cmt")
            blocks[block.first] = block.second;
    ASSERT_EQ(blocks.size(), 2u) << "docs/files.md should give layered.cmt and richards.cmt";

    const struct {
        const char* example;
        const char* cards; // the soil cards of the example's project
        const char* soil_label;
        const char* final_label;
        double initial;    // m3 of soil water at the start, by hand
        const char* bad_message; // without the second count line
    } cases[] = {
        // 10 cm at 0.15 and 20 cm at 0.30 over 100 cells of 100 m2.
        {"layered", "SOIL_TYPE_MAP   layered_soil.map\nSOIL_LAYER_INPUT_FILE layered.tab\n",
         "Initial volume in soil over simple soil depth", "Final volume in soil over simple soil depth", 750.0,
         "Error: table MULTI_LAYER_SOIL of the mapping table file layered.cmt, line 6: the line after NUM_IDS is a "
         "second count line, a word and a whole number (NUM_SATURATED_DEPTH 0); it holds \"ID    "
         "DESCRIPTION...\".\n"},
        // 70 nodes of 1 cm at 0.10 over 9 cells of 100 m2.
        {"richards", "SOIL_TYPE_MAP   richards_soil.map\nSOIL_LAYER_INPUT_FILE richards.tab\n",
         "Initial volume in soils=", "Final volume in soils=", 63.0,
         "Error: table RICHARDS_EQN_INFILTRAIION_HAVERCAMP of the mapping table file richards.cmt, line 6: the "
         "line after NUM_IDS is a second count line"},
    };
    const char* figures[] = {"volume of infiltrated water:", "volume of discharge:"};
    for (const auto& c : cases) {
        const std::string ex = c.example;
        const std::string cmt = ex + ".cmt";
        const example_result table = run_example_variant(ex, ex + ".prj", {}, {ex + ".sum"});
        const example_result section = run_example_variant(
            ex, ex + ".prj", {{cmt, whole(blocks[cmt])}, {ex + ".prj", replaced(c.cards, "MAPPING_TABLE " + cmt + "\n")}},
            {ex + ".sum"});
        ASSERT_EQ(table.status, 0) << table.output;
        ASSERT_EQ(section.status, 0) << section.output;
        EXPECT_EQ(section.output.find("arning"), std::string::npos) << section.output;
        const std::string& a = table.files.at(ex + ".sum");
        const std::string& b = section.files.at(ex + ".sum");
        EXPECT_NEAR(soil_sum_value(b, c.soil_label), c.initial, 0.005) << b;
        for (const char* f : figures)
            EXPECT_EQ(soil_sum_value(a, f), soil_sum_value(b, f)) << ex << ": " << f;
        EXPECT_EQ(soil_sum_value(a, c.final_label), soil_sum_value(b, c.final_label)) << ex;
        EXPECT_LT(std::fabs(soil_sum_value(b, "Overall mass balance error =")), 1e-4) << b;

        // The section laid out as the other tables: the header after NUM_IDS.
        std::string bad = blocks[cmt];
        bad.erase(bad.find("NUM_SATURATED_DEPTH 0\n"), 22);
        const example_result refused = run_example_variant(
            ex, ex + ".prj", {{cmt, whole(bad)}, {ex + ".prj", replaced(c.cards, "MAPPING_TABLE " + cmt + "\n")}});
        EXPECT_EQ(refused.status, 1) << refused.output;
        EXPECT_NE(refused.output.find(c.bad_message), std::string::npos) << refused.output;
    }

    // A soil type of the section's index map that the section does not give
    // is named with that map (the SOIL_TYPE_MAP card is not given).
    const example_result missing = run_example_variant(
        "layered", "layered.prj",
        {{"layered.cmt", whole(blocks["layered.cmt"])},
         {"layered.prj", replaced(cases[0].cards, "MAPPING_TABLE layered.cmt\n")},
         {"layered_soil.map", replaced("1 1 1 1 1 1 1 1 1 1\n", "2 1 1 1 1 1 1 1 1 1\n")}});
    EXPECT_EQ(missing.status, 1) << missing.output;
    EXPECT_NE(missing.output.find("Error: the MULTI_LAYER_SOIL table of layered.cmt has no soil id 2, the soil type "
                                  "of cell 1 (row 1, column 1) of the soil type map layered_soil.map.\n"),
              std::string::npos)
        << missing.output;
}
