// docs/files.md gives a stream index map and a stream mapping-table file for
// the ditch of examples/nutrients as ```text file=NAME blocks. The channel
// run started from a wet ditch takes the table's nitrogen at every node, and
// the faults the docs name stop the run with their messages.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/example_variant.h"
#include "support/test_support.h"

using namespace torva_test;

namespace
{

std::map<std::string, std::string> ditch_docs_blocks()
{
    std::map<std::string, std::string> found;
    for (const auto& [name, text] :
         markdown_file_blocks(read_file(std::string(TORVA_SOURCE_DIR) + "/docs/files.md")))
        if (name == "ditch.smp" || name == "ditch.cmt") {
            EXPECT_EQ(found.count(name), 0u) << name << " is given twice";
            found[name] = text;
        }
    EXPECT_EQ(found.size(), 2u) << "docs/files.md should give ditch.smp and ditch.cmt";
    return found;
}

// The node values of step TS 0 of a link/node file of one link.
std::vector<double> ditch_first_step(const std::string& file)
{
    std::istringstream in(file);
    std::string line;
    while (std::getline(in, line) && line.rfind("TS", 0) != 0) {
    }
    std::getline(in, line);
    std::istringstream row(line);
    int nodes = 0;
    row >> nodes;
    std::vector<double> values;
    for (int j = 0; j < nodes; ++j) {
        int flag = 0;
        double v = 0.0;
        row >> flag >> v;
        values.push_back(v);
    }
    return values;
}

} // namespace

TEST(StreamMappingDocsExample, TheTableFillsEveryNodeAndItsFaultsStopTheRun)
{
    std::map<std::string, std::string> blocks = ditch_docs_blocks();
    ASSERT_EQ(blocks.size(), 2u);
    const std::string cards =
        "ST_MAPPING_TABLE ditch.cmt\nST_INIT_NO2\nST_INIT_NO3\nST_INIT_NH4\nST_INIT_ON\n";

    // The example's ditch starts dry, where a concentration holds no mass:
    // the run starts from the stages (m) its five nodes reach at the
    // example's end, as its channel hotstart writes them.
    const std::string hotstart =
        "1 1 98.982502\n2 1 98.938694\n3 1 98.894691\n4 1 98.850581\n5 1 98.806876\n";
    const file_edits wet = {{"ditch.smp", whole(blocks["ditch.smp"])},
                            {"ditch.cmt", whole(blocks["ditch.cmt"])},
                            {"wet.dht", whole(hotstart)},
                            {"wet.qht", whole("1 1 0\n2 1 0\n3 1 0\n4 1 0\n5 1 0\n")},
                            {"channel.prj", appended(cards + "READ_CHAN_HOTSTART wet\n")}};
    const example_result r =
        run_example_variant("nutrients", "channel.prj", wet, {"no2_st.conc", "no3_st.conc"});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("Checking stream mapping table file...\n"
                            "  Roughness..........................N\n"
                            "  QBN Nitrogen.......................Y\n"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("Assigning parameters for the stream constituent Nitrate (NO3-) from the mapping "
                            "table.\n"),
              std::string::npos)
        << r.output;

    // Every node of the ditch holds the table's 0.1 mg/L of nitrite and
    // 3.0 of nitrate after the first 5 s step, which the hillside's runoff
    // has not reached yet: the rain on the ditch moves them by less than 1 %.
    for (const auto& [file, conc] :
         {std::pair<const char*, double>{"no2_st.conc", 0.1}, {"no3_st.conc", 3.0}}) {
        ASSERT_TRUE(r.files.count(file)) << file;
        const std::vector<double> values = ditch_first_step(r.files.at(file));
        ASSERT_EQ(values.size(), 5u) << r.files.at(file);
        for (std::size_t k = 0; k < values.size(); ++k)
            EXPECT_NEAR(values[k], conc, 0.01 * conc) << file << ", node " << k + 1;
    }

    const auto variant = [&](const char* label, file_edits edits, const std::string& message) {
        file_edits all = {{"ditch.smp", whole(blocks["ditch.smp"])},
                          {"ditch.cmt", whole(blocks["ditch.cmt"])}};
        all.insert(all.end(), edits.begin(), edits.end());
        return example_variant{label, "nutrients", "channel.prj", all, {message}, 1};
    };
    expect_variants({
        variant("an ID past the table's",
                {{"ditch.smp", whole("STREAM_MAP\nLINKS 1\n3\n")}, {"channel.prj", appended(cards)}},
                "Error: stream index map ditch.smp gives link 1 the ID 3; the IDs of table QBN_N run from 1 "
                "to 1.\n"),
        variant(
            "a value without its table", {{"channel.prj", appended("ST_INIT_NO3\n")}},
            "Error: Nutrient constituent to use mapping table for input value but no mapping table exists "
            "(Stream): Nitrate (NO3-)"),
        variant("a map of two links",
                {{"ditch.smp", whole("STREAM_MAP\nLINKS 2\n1 1\n")}, {"channel.prj", appended(cards)}},
                "Error: stream index map ditch.smp, line 2: the map gives 2 links; the channel input file "
                "has 1.\n"),
    });
}

// A table of the stream mapping-table file sets its species' initial
// concentrations whether or not their ST_INIT_* cards are given: a card
// with a number (or a map) takes precedence, and INIT_CHAN_CONC holds for
// the species that no table fills. The wet ditch starts from INIT_CHAN_CONC
// 1000 and the docs' QBN_N table, without a card, and with ST_INIT_NO3 5.
TEST(StreamMappingDocsExample, ATableSetsItsSpeciesWithoutTheirCards)
{
    std::map<std::string, std::string> blocks = ditch_docs_blocks();
    ASSERT_EQ(blocks.size(), 2u);
    const std::string hotstart =
        "1 1 98.982502\n2 1 98.938694\n3 1 98.894691\n4 1 98.850581\n5 1 98.806876\n";
    const auto run = [&](const std::string& cards) {
        return run_example_variant(
            "nutrients", "channel.prj",
            {{"ditch.smp", whole(blocks["ditch.smp"])},
             {"ditch.cmt", whole(blocks["ditch.cmt"])},
             {"wet.dht", whole(hotstart)},
             {"wet.qht", whole("1 1 0\n2 1 0\n3 1 0\n4 1 0\n5 1 0\n")},
             {"channel.prj",
              appended("ST_MAPPING_TABLE ditch.cmt\nINIT_CHAN_CONC 1000\nREAD_CHAN_HOTSTART wet\n" + cards)}},
            {"no2_st.conc", "no3_st.conc", "op_st.conc"});
    };
    // Node concentrations (mg/L) after the first step, which the rain on
    // the ditch moves by less than 1 %.
    for (const auto& [cards, no3] : {std::pair<std::string, double>{"", 3.0}, {"ST_INIT_NO3 5\n", 5.0}}) {
        const example_result r = run(cards);
        ASSERT_EQ(r.status, 0) << r.output;
        for (const auto& [file, conc] : {std::pair<const char*, double>{"no2_st.conc", 0.1},
                                         {"no3_st.conc", no3},
                                         {"op_st.conc", 1000.0}}) {
            ASSERT_TRUE(r.files.count(file)) << file;
            const std::vector<double> values = ditch_first_step(r.files.at(file));
            ASSERT_EQ(values.size(), 5u) << r.files.at(file);
            for (std::size_t k = 0; k < values.size(); ++k)
                EXPECT_NEAR(values[k], conc, 0.01 * conc) << cards << file << ", node " << k + 1;
        }
    }
}
