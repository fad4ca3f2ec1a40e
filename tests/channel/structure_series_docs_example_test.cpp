// docs/files.md gives the channel point inputs of examples/structure and an
// elevation-series rating curve for its structure as ```text file=NAME
// blocks. The point inputs bring the volume worked out by hand; the rating
// curve holds the pond where it passes the inflow.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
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

// The last value of the first link's line in the last step of a link/node
// file: the value at the link's last node at the end of the run.
double last_node_of_link1(const std::string& file)
{
    const std::size_t ts = file.rfind("\nTS ");
    if (ts == std::string::npos)
        return std::nan("");
    std::istringstream in(file.substr(ts + 1));
    std::string line;
    std::getline(in, line); // TS
    std::getline(in, line); // link 1: node count, then flag and value per node
    std::istringstream words(line);
    double v = std::nan(""), last = std::nan("");
    words >> v;
    while (words >> v)
        last = v;
    return last;
}

} // namespace

TEST(StructureSeriesDocsExample, PointInputsAndRatingCurveOfTheDocs)
{
    std::map<std::string, std::string> blocks;
    for (const auto& [name, text] : markdown_file_blocks(read_file(std::string(TORVA_SOURCE_DIR) + "/docs/files.md")))
        if (name == "structure.pts" || name == "pond.es") {
            EXPECT_TRUE(blocks.emplace(name, text).second) << name << " is given twice";
        }
    ASSERT_EQ(blocks.size(), 2u) << "docs/files.md should give structure.pts and pond.es";
    EXPECT_EQ(blocks.at("structure.pts"), read_file(std::string(TORVA_EXAMPLES) + "/structure/structure.pts"))
        << "examples/structure/structure.pts differs from its block in docs/files.md";

    const std::string weir = "STRUCTTYPE WEIR\nCREST_LENGTH 2.0\nCREST_LOW_ELEV 98.40\nDISCHARGE_COEFF_FORWARD 0.6\n"
                             "DISCHARGE_COEFF_REVERSE 0.6\n";
    const example_result r = run_example_variant(
        "structure", "structure.prj",
        {{"structure.pts", whole(blocks.at("structure.pts"))},
         {"pond.es", whole(blocks.at("pond.es"))},
         {"structure.chn", replaced(weir, "STRUCTTYPE RATING_CURVE pond_outlet\n")},
         {"structure.prj", replaced("CHANNEL_INPUT", "ELEV_SERIES_FILE pond.es\nCHANNEL_INPUT")}},
        {"structure.sum", "structure.cst", "structure.cdq"});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("1 elevation series read from file pond.es\n"), std::string::npos) << r.output;
    const std::string& sum = r.files.at("structure.sum");
    // 0.5 m3/s for 600 s, then 1 m3/s for 6,600 s.
    EXPECT_NEAR(sum_value(sum, "volume of stream point sources:"), 0.5 * 600.0 + 1.0 * 6600.0, 0.05) << sum;
    EXPECT_LT(std::fabs(sum_value(sum, "mass conservation error:")), 1e-4) << sum;
    // 1 m3/s through the curve 0 at 98.0 m, 2 m3/s at 99.0 m: 98.5 m.
    EXPECT_NEAR(last_node_of_link1(r.files.at("structure.cst")), 98.5, 1e-4);
    EXPECT_NEAR(last_node_of_link1(r.files.at("structure.cdq")), 1.0, 1e-4);
    EXPECT_EQ(r.output.find("above the last row"), std::string::npos) << r.output;
}

// A curve that ends below the level the inflow raises: the structure passes
// its last row's discharge, the rest of the 1 m3/s piles up behind it, and
// the run says once, on the screen and in the summary, that the water stood
// above the curve's last row (it used to say nothing while the pond rose
// 3.7 m above it).
TEST(StructureSeriesDocsExample, AStructureAboveItsCurvesLastRowSaysSo)
{
    const std::string weir =
        "STRUCTTYPE WEIR\nCREST_LENGTH 2.0\nCREST_LOW_ELEV 98.40\nDISCHARGE_COEFF_FORWARD 0.6\n"
        "DISCHARGE_COEFF_REVERSE 0.6\n";
    for (const char* kind : {"RATING_CURVE", "RULE_CURVE"}) {
        const example_result r = run_example_variant(
            "structure", "structure.prj",
            {{"pond.es", whole("TORVA_ES\npond_outlet\n98.0 0.0\n98.3 0.4\nEND_ES\n")},
             {"structure.chn", replaced(weir, std::string("STRUCTTYPE ") + kind + " pond_outlet\n")},
             {"structure.prj", replaced("CHANNEL_INPUT", "ELEV_SERIES_FILE pond.es\nCHANNEL_INPUT")}},
            {"structure.sum"});
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string said = std::string("above the last row of its ") +
                                 (kind[1] == 'A' ? "rating" : "rule") +
                                 " curve pond_outlet (98.300 m): the structure passes that row's 0.4000 m3/s "
                                 "while the water stands higher.\n";
        const std::size_t at = r.output.find(said);
        ASSERT_NE(at, std::string::npos) << r.output;
        EXPECT_EQ(r.output.find(said, at + 1), std::string::npos) << kind << ": said more than once";
        EXPECT_EQ(r.output.rfind("Warning: at 2000-01-01 12:0", at), r.output.rfind("\n", at) + 1)
            << r.output;
        EXPECT_NE(r.output.find("the water above the structure of link 2 stands at 98.3"), std::string::npos);
        const std::string& sum = r.files.at("structure.sum");
        EXPECT_NE(sum.find(said), std::string::npos) << kind;
        EXPECT_LT(std::fabs(sum_value(sum, "Overall mass balance error =")), 1e-4) << sum;
    }
}
