// docs/files.md gives a channel input file and its grid-stream file whole,
// as ```text file=NAME blocks: they are the files of examples/network, and
// the example runs with the text of the docs, so that the docs cannot drift
// from the readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "support/example_variant.h"
#include "support/test_support.h"

using namespace torva_test;


TEST(NetworkExample, TheChannelFilesOfTheDocsAreTheExampleAndRun)
{
    const std::string doc = read_file(std::string(TORVA_SOURCE_DIR) + "/docs/files.md");
    std::vector<std::pair<std::string, std::string>> blocks;
    for (const auto& block : markdown_file_blocks(doc))
        if (block.first.rfind("network.", 0) == 0)
            blocks.push_back(block);
    ASSERT_EQ(blocks.size(), 2u) << "docs/files.md should give network.chn and network.gst";

    file_edits edits;
    for (const auto& [name, text] : blocks) {
        EXPECT_EQ(text, read_file(std::string(TORVA_EXAMPLES) + "/network/" + name))
            << "examples/network/" << name << " differs from its block in docs/files.md";
        edits.push_back({name, whole(text)});
    }
    const example_result r =
        run_example_variant("network", "network.prj", edits, {"network.sum", "bad_thalweg.out"});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("  number of trapezoidal links:           3\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("  number of breakpoint links:            1\n"), std::string::npos);
    EXPECT_NE(r.output.find("    max number of xsec in any bp link:     2\n"), std::string::npos);
    EXPECT_EQ(r.output.find("WARNING"), std::string::npos) << r.output;

    // The network carries the rain to the outlet: what is left at the end
    // lies on the cells and in the channel, and the balance closes.
    const std::string& sum = r.files.at("network.sum");
    const double rain = number_after(sum, "Total amount of precip=");
    const double out = number_after(sum, "Total amount of discharge=");
    EXPECT_DOUBLE_EQ(rain, 336.0); // 20 mm/h for an hour on 42 cells of 400 m2
    EXPECT_GT(out, 0.95 * rain) << sum;
    EXPECT_LT(std::fabs(number_after(sum, "Overall mass balance error =")), 1e-3) << sum;

    // Every node's bed lies below the ground of its cell: the diagnostic
    // holds its two heading lines only.
    const std::string& thalweg = r.files.at("bad_thalweg.out");
    EXPECT_EQ(std::count(thalweg.begin(), thalweg.end(), '\n'), 2) << thalweg;
}
