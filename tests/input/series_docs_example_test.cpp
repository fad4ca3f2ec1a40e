// docs/files.md gives time-series files as ```text file=NAME blocks: the
// inflow series of examples/strip and a relative ramp of the same inflow.
// Each drives the strip's upstream boundary and brings the volume worked out
// by hand in the docs.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "support/example_variant.h"
#include "support/test_support.h"

using namespace torva_test;

namespace
{

// The inflow volume (m3) through the strip's boundary with the series file.
double inflow(const std::string& name, const std::string& text)
{
    const example_result r = run_example_variant(
        "strip", "strip_bc.prj",
        {{name, whole(text)}, {"strip_bc.prj", replaced("TIME_SERIES_FILE  strip_bc.ts", "TIME_SERIES_FILE " + name)}},
        {"strip_bc.sum"});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("Read time series upstream_inflow\n1 time series read from file " + name + "\n"),
              std::string::npos)
        << r.output;
    if (r.status != 0)
        return std::nan("");
    const std::string& sum = r.files.at("strip_bc.sum");
    EXPECT_LT(std::fabs(number_after(sum, "mass conservation error:")), 1e-4) << sum;
    return number_after(sum, "Volume from specified discharge (in):");
}

} // namespace

TEST(SeriesDocsExample, TheSeriesOfTheDocsDriveTheStripsInflow)
{
    std::map<std::string, std::string> blocks;
    for (const auto& [name, text] : markdown_file_blocks(read_file(std::string(TORVA_SOURCE_DIR) + "/docs/files.md")))
        if (name == "strip_bc.ts" || name == "ramp.ts") {
            EXPECT_TRUE(blocks.emplace(name, text).second) << name << " is given twice";
        }
    ASSERT_EQ(blocks.size(), 2u) << "docs/files.md should give strip_bc.ts and ramp.ts";
    EXPECT_EQ(blocks.at("strip_bc.ts"), read_file(std::string(TORVA_EXAMPLES) + "/strip/strip_bc.ts"))
        << "examples/strip/strip_bc.ts differs from its block in docs/files.md";

    // 0.05 m3/s for the run's 150 minutes.
    EXPECT_NEAR(inflow("strip_bc.ts", blocks.at("strip_bc.ts")), 0.05 * 9000.0, 0.05);
    // 0 to 0.1 m3/s over the first hour, then 0.1 m3/s: 180 + 540 m3. Each
    // 5 s step takes the value at its end, half a step of the ramp's top
    // (0.25 m3) more than the exact integral.
    EXPECT_NEAR(inflow("ramp.ts", blocks.at("ramp.ts")), 0.05 * 3600.0 + 0.1 * 5400.0, 0.3);
}

// The index table names upstream_inflow; a series read before it whose name
// begins with that name (upstream_inflow_old, ten times the flow) is not it.
TEST(SeriesDocsExample, TheIndexTableTakesTheSeriesOfItsExactName)
{
    const std::string old_first = "TORVA_TS\nupstream_inflow_old\nABSOLUTE\n2000 1 1 0 0 0.5\n2000 1 2 0 0 0.5\n"
                                  "END_TS\n";
    const example_result r = run_example_variant("strip", "strip_bc.prj",
                                                 {{"strip_bc.ts", [&](std::string text) { return old_first + text; }}},
                                                 {"strip_bc.sum"});
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string& sum = r.files.at("strip_bc.sum");
    // 0.05 m3/s for the run's 150 minutes.
    EXPECT_NEAR(number_after(sum, "Volume from specified discharge (in):"), 0.05 * 9000.0, 0.05) << sum;
    EXPECT_LT(std::fabs(number_after(sum, "mass conservation error:")), 1e-4) << sum;
}
