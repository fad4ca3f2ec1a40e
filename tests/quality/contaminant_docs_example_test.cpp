// docs/files.md writes a whole contaminant project as ```text file=NAME
// blocks: a still pond on the cells of examples/tiny whose water holds a
// tracer and a solute that decays at 24 per day. Run as written, the tracer
// keeps its mass and the solute loses 1/60 of itself at each 60 s step,
// the values the docs work out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "support/example_variant.h"
#include "support/test_support.h"

using namespace torva_test;

namespace
{

std::string two_decimals(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}

// The value of the summary line that begins with `label`, in the section
// of the constituent named `name`.
std::string summary_value(const std::string& summary, const std::string& name, const std::string& label)
{
    const std::size_t section = summary.find("Overland Contaminant Transport Summary for " + name + " \n");
    if (section == std::string::npos)
        return "(no section for " + name + ")";
    const std::size_t line = summary.find(label, section);
    if (line == std::string::npos)
        return "(no line " + label + ")";
    const std::string text = summary.substr(line, summary.find('\n', line) - line);
    return text.substr(text.find_last_of(' ') + 1);
}

} // namespace

TEST(ContaminantDocsExample, TheTracerKeepsItsMassAndTheSoluteDecaysStepByStep)
{
    std::map<std::string, std::string> blocks;
    for (const auto& [name, text] : markdown_file_blocks(read_file(std::string(TORVA_SOURCE_DIR) + "/docs/files.md")))
        blocks[name] = text;
    file_edits edits;
    for (const char* name : {"pond.prj", "pond.cmt", "pond.ele", "pond.dep", "land.idx"}) {
        ASSERT_EQ(blocks.count(name), 1u) << "docs/files.md should give " << name;
        edits.push_back({name, whole(blocks[name])});
    }
    const example_result r =
        run_example_variant("tiny", "pond.prj", edits, {"pond.sum", "decaying/conc_02.conc.0002.asc"});
    ASSERT_EQ(r.status, 0) << r.output;

    // Eleven wet cells of 10 m x 10 m under 0.1 m at 100 mg/L: 11 kg each.
    const double initial = 11 * 100.0 * 0.1 * 100.0 / 1000.0;
    const double kept = std::pow(1.0 - 24.0 * 60.0 / 86400.0, 60); // 60 steps of 60 s
    const std::string& summary = r.files.at("pond.sum");
    EXPECT_EQ(summary_value(summary, "a tracer", "Final Dissolved Mass on Overland"), two_decimals(initial));
    EXPECT_EQ(summary_value(summary, "a tracer", "Decay loss"), "0.00");
    EXPECT_EQ(summary_value(summary, "a decaying solute", "Initial Dissolved Mass on Overland"),
              two_decimals(initial));
    EXPECT_EQ(summary_value(summary, "a decaying solute", "Final Dissolved Mass on Overland"),
              two_decimals(initial * kept));
    EXPECT_EQ(summary_value(summary, "a decaying solute", "Decay loss"), two_decimals(initial * (1.0 - kept)));
    EXPECT_EQ(two_decimals(initial * kept), "4.01") << "as the docs say";

    // The second map, after step 31: 100 (59/60)^31 mg/L in every wet cell,
    // nothing on the dry mound (row 2, column 4).
    char wet[16];
    std::snprintf(wet, sizeof wet, "%.4f", 100.0 * std::pow(59.0 / 60.0, 31));
    EXPECT_STREQ(wet, "59.3914") << "as the docs say";
    const std::string map = r.files.at("decaying/conc_02.conc.0002.asc");
    const std::string w(wet);
    EXPECT_NE(map.find(w + " " + w + " " + w + " " + w + " \n" + w + " " + w + " " + w + " 0.0000 \n" + w + " " + w +
                       " " + w + " " + w + " \n"),
              std::string::npos)
        << map;
}
