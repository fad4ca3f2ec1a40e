// docs/files.md gives the aquatic-environment file of examples/nutrients
// as a ```text file=nutr.env block. The still-water run reads it, and the
// faults the docs list stop the run naming the file and the line.
#include <gtest/gtest.h>

#include <string>

#include "support/example_variant.h"
#include "support/test_support.h"

using namespace torva_test;

namespace
{

std::string docs_block()
{
    std::string found;
    for (const auto& [name, text] :
         markdown_file_blocks(read_file(std::string(TORVA_SOURCE_DIR) + "/docs/files.md")))
        if (name == "nutr.env") {
            EXPECT_TRUE(found.empty()) << "nutr.env is given twice";
            found = text;
        }
    EXPECT_FALSE(found.empty()) << "docs/files.md should give nutr.env";
    return found;
}

} // namespace

TEST(AquaticEnvDocsExample, TheBlockIsReadAndItsFaultsStopTheRun)
{
    const std::string block = docs_block();
    const auto variant = [&](const char* label, const text_edit& edit, const std::string& message,
                             int status) {
        return example_variant{label,       "nutrients",
                               "still.prj", {{"nutr.env", whole(block)}, {"nutr.env", edit}},
                               {message},   status};
    };
    // The seven values of a block's first line, one short, after id 1.
    const std::string seven = "1\n1 2 3 4 5 6 7\n1 2 3 4 5 6 7\n1 2 3 4\n1 2 3 4\n1 2 3 4\n1 2 3 4\n"
                              "1 2 3 4 5 6 7\n1 2 3 4 5 6 7\n1 2 3 4\n1 2 3 4\n";
    expect_variants({
        variant("the block", appended(""), "Reading the aquatic environment file nutr.env.\n", 0),
        variant("ten value lines in place of DEFAULT", replaced("1\nDEFAULT\n", seven),
                "Reading the aquatic environment file nutr.env.\n", 0),
        variant("id above NUM_IDS", replaced("2\nDEFAULT", "3\nDEFAULT"),
                "Error: line 9 of the aquatic environment file nutr.env: the id 3 lies outside 1 to 2 "
                "(NUM_IDS).\n",
                1),
        variant("value line short", replaced("1\nDEFAULT\n", "1\n1 2 3 4 5 6\n"),
                "Error: line 7 of the aquatic environment file nutr.env: value line 1 of the block holds 6 "
                "of its "
                "7 values.\n",
                1),
        variant("another header", replaced("AQUATIC_ENV_QBN10", "AQUATIC_ENV_QBN1 "),
                " The header should be : AQUATIC_ENV_QBN10", 1),
    });
}

// Every cell of the overland id grid and every link of the stream id map
// must take an id the file gives a block for; the first that does not stops
// the run naming the grid, the place and the id.
TEST(AquaticEnvDocsExample, AnIdOfTheGridsWithoutARecordStopsTheRun)
{
    const std::string block = docs_block();
    // nutr.idx with the cell of row 2, column 3 (the 6th of the mask) given id 3.
    const file_edit grid{"env.idx", [](std::string) {
                             return read_file(std::string(TORVA_SOURCE_DIR) + "/examples/nutrients/nutr.idx");
                         }};
    const file_edit cell_3{"env.idx", replaced("\n1 1 2 2 2\n", "\n1 1 3 2 2\n")};
    const file_edit own_grid{"nutr.env", replaced("OV_MAP nutr.idx", "OV_MAP env.idx")};
    const file_edit docs{"nutr.env", whole(block)};
    expect_variants({
        {"overland id above NUM_IDS",
         "nutrients",
         "still.prj",
         {docs, own_grid, grid, cell_3},
         {"Error: file env.idx, row 2, column 3 (cell 6): the aquatic environment id 3 lies outside 1 to 2 "
          "(NUM_IDS of nutr.env).\n"},
         1},
        {"overland id without a block",
         "nutrients",
         "still.prj",
         {docs, own_grid, {"nutr.env", replaced("NUM_IDS 2", "NUM_IDS 3")}, grid, cell_3},
         {"Error: file env.idx, row 2, column 3 (cell 6): the aquatic environment id 3 has no block in "
          "nutr.env.\n"},
         1},
        {"stream id above NUM_IDS",
         "nutrients",
         "channel.prj",
         {{"chan_st.idx", replaced("LINKS 1\n1", "LINKS 1\n3")}},
         {"Error: file chan_st.idx, link 1: the aquatic environment id 3 lies outside 1 to 2 (NUM_IDS of "
          "chan.env).\n"},
         1},
        {"stream id without a block",
         "nutrients",
         "channel.prj",
         {{"chan_st.idx", replaced("LINKS 1\n1", "LINKS 1\n3")},
          {"chan.env", replaced("NUM_IDS 2", "NUM_IDS 3")}},
         {"Error: file chan_st.idx, link 1: the aquatic environment id 3 has no block in chan.env.\n"},
         1},
    });
}

// A file that cannot be opened is named once where the run looks for it.
TEST(AquaticEnvDocsExample, AMissingFileIsReportedOnce)
{
    const example_result r =
        run_example_variant("nutrients", "still.prj", {{"still.prj", replaced("nutr.env", "nope.env")}});
    EXPECT_EQ(r.status, 1);
    const std::string lost = "Error getting new filename from nope.env\n";
    const std::size_t first = r.output.find(lost);
    ASSERT_NE(first, std::string::npos) << r.output;
    EXPECT_EQ(r.output.find(lost, first + 1), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Error: unable to open the aquatic environment file nope.env"), std::string::npos)
        << r.output;
}
