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
    for (const auto& [name, text] : markdown_file_blocks(read_file(std::string(TORVA_SOURCE_DIR) + "/docs/files.md")))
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
    const auto variant = [&](const char* label, const text_edit& edit, const std::string& message, int status) {
        return example_variant{label, "nutrients", "still.prj",
                               {{"nutr.env", whole(block)}, {"nutr.env", edit}}, {message}, status};
    };
    // The seven values of a block's first line, one short, after id 1.
    const std::string seven = "1\n1 2 3 4 5 6 7\n1 2 3 4 5 6 7\n1 2 3 4\n1 2 3 4\n1 2 3 4\n1 2 3 4\n"
                              "1 2 3 4 5 6 7\n1 2 3 4 5 6 7\n1 2 3 4\n1 2 3 4\n";
    expect_variants({
        variant("the block", appended(""), "Reading the aquatic environment file nutr.env.\n", 0),
        variant("ten value lines in place of DEFAULT", replaced("1\nDEFAULT\n", seven),
                "Reading the aquatic environment file nutr.env.\n", 0),
        variant("id above NUM_IDS", replaced("2\nDEFAULT", "3\nDEFAULT"),
                "Error: line 9 of the aquatic environment file nutr.env: the id 3 lies outside 1 to 2 (NUM_IDS).\n",
                1),
        variant("value line short", replaced("1\nDEFAULT\n", "1\n1 2 3 4 5 6\n"),
                "Error: line 7 of the aquatic environment file nutr.env: value line 1 of the block holds 6 of its "
                "7 values.\n",
                1),
        variant("another header", replaced("AQUATIC_ENV_QBN10", "AQUATIC_ENV_QBN1 "),
                " The header should be : AQUATIC_ENV_QBN10", 1),
    });
}
