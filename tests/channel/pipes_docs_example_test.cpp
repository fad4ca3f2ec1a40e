// docs/files.md gives the pipe-network file and the grid-pipe file whole,
// as ```text file=NAME blocks: they are the files of examples/pipes, the
// example runs with the text of the docs and closes its balances, and its
// pipes made leaky as the docs say read the grid-pipe file whole.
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
double pipes_sum_value(const std::string& text, const std::string& label)
{
    const std::size_t at = text.find(label);
    return at == std::string::npos ? std::nan("") : std::stod(text.substr(at + label.size()));
}

// The PIPE lines of the text with the wall conductivity and drain spacing
// the docs give leaky pipes (their last two values, "0 0", made "50 5").
std::string made_leaky(std::string pip)
{
    int pipes = 0;
    for (size_t at = pip.find("\nPIPE "); at != std::string::npos; at = pip.find("\nPIPE ", at + 1)) {
        const size_t end = pip.find('\n', at + 1);
        EXPECT_EQ(pip.substr(end - 4, 4), " 0 0");
        pip.replace(end - 4, 4, " 50 5");
        ++pipes;
    }
    EXPECT_EQ(pipes, 3);
    return pip;
}

} // namespace

TEST(PipesDocsExample, ThePipeFilesOfTheDocsAreTheExampleAndRun)
{
    const std::string doc = read_file(std::string(TORVA_SOURCE_DIR) + "/docs/files.md");
    std::vector<std::pair<std::string, std::string>> blocks;
    for (const auto& block : markdown_file_blocks(doc))
        if (block.first.rfind("pipes.", 0) == 0)
            blocks.push_back(block);
    ASSERT_EQ(blocks.size(), 2u) << "docs/files.md should give pipes.pip and pipes.gpi";
    EXPECT_EQ(blocks[0].first, "pipes.pip");
    EXPECT_EQ(blocks[1].first, "pipes.gpi");
    for (const auto& [name, text] : blocks)
        EXPECT_EQ(text, read_file(std::string(TORVA_EXAMPLES) + "/pipes/" + name))
            << "examples/pipes/" << name << " differs from its block in docs/files.md";
    const std::string& pip = blocks[0].second;
    const std::string& gpi = blocks[1].second;

    // The example as the docs give it: the manhole takes water that the
    // outlet releases, and the balances close.
    const example_result r = run_example_variant("pipes", "pipes.prj", {{"pipes.pip", whole(pip)}}, {"pipes.sum"});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("read superlink pipe file, 2 junctions, 1 links\n"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("arning"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("gridpipe"), std::string::npos) << r.output; // no pipe leaks
    const std::string& sum = r.files.at("pipes.sum");
    const double captured = pipes_sum_value(sum, "Volume of overland to subsurface drains");
    EXPECT_GT(captured, 1.0) << sum;
    EXPECT_GT(pipes_sum_value(sum, "Volume of subsurface drains to overland"), 0.9 * captured) << sum;
    EXPECT_LE(std::fabs(pipes_sum_value(sum, "Subsurface drain mass bal error m^3=")), 0.005) << sum;
    EXPECT_LT(std::fabs(pipes_sum_value(sum, "Overall mass balance error =")), 0.01) << sum;

    // Its pipes made leaky with the docs' grid-pipe file beside them: the
    // file is read whole (the drains need a water table to take water:
    // tile_drain_example_test runs them over one).
    const example_result leak =
        run_example_variant("pipes", "pipes.prj",
                            {{"pipes.pip", whole(made_leaky(pip))},
                             {"pipes.gpi", whole(gpi)},
                             {"pipes.prj", appended("GRID_PIPE pipes.gpi\n")}});
    ASSERT_EQ(leak.status, 0) << leak.output;
    EXPECT_NE(leak.output.find("Finished reading gridpipe file.\n"), std::string::npos) << leak.output;
}
