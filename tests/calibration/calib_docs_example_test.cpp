// docs/calibration.md gives the SCE-UA control file, the observation file
// and the Monte Carlo control file of examples/calib as ```text file=NAME
// blocks. Each is the example's own file, and run as given the search
// finds the Manning n the observations were made with; a trial's cost, as
// its log shows it, is the weighted relative error the docs write out,
// worked here from the docs' observations.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "support/example_variant.h"
#include "support/test_support.h"

using namespace torva_test;

TEST(CalibDocsExample, BlocksAreTheExampleAndFindTheKnownRoughness)
{
    // The toolbox's blocks are held by SlmDocsExample.
    std::map<std::string, std::string> blocks;
    for (const auto& [name, text] :
         markdown_file_blocks(read_file(std::string(TORVA_SOURCE_DIR) + "/docs/calibration.md")))
        if (name == "sce.in" || name == "calib.obs" || name == "mc.in") {
            EXPECT_TRUE(blocks.emplace(name, text).second) << name << " is given twice";
        }
    ASSERT_EQ(blocks.size(), 3u) << "docs/calibration.md should give sce.in, calib.obs and mc.in";
    for (const auto& [name, text] : blocks)
        EXPECT_EQ(text, read_file(std::string(TORVA_SOURCE_DIR) + "/examples/calib/" + name)) << name;

    const example_result r =
        run_example_variant("calib", "-c sce.in",
                            {{"sce.in", whole(blocks.at("sce.in"))}, {"calib.obs", whole(blocks.at("calib.obs"))}},
                            {"0000_0_cost.out", "0000_sce_best.out", "0000_calib.sum"});
    ASSERT_EQ(r.status, 0) << r.output;

    // The observations were made with n = 0.05.
    double best = 0.0;
    ASSERT_EQ(std::sscanf(r.files.at("0000_sce_best.out").c_str(), "The best results of the SCE calibration %*d "
                                                                     "runs:\n%le",
                          &best),
              1)
        << r.files.at("0000_sce_best.out");
    EXPECT_NEAR(best, 0.05, 0.05 * 0.02);

    // The first trial: cost = |P - p| / p + |V - v| / v with the docs' p and v.
    double p = 0.0, wp = 0.0, v = 0.0, wv = 0.0;
    int n = 0;
    ASSERT_EQ(std::sscanf(blocks.at("calib.obs").c_str(), "%d %lf %lf %lf %lf", &n, &p, &wp, &v, &wv), 5);
    double sim_p = 0.0, dp = 0.0, sim_v = 0.0, dv = 0.0, cost = 0.0;
    int points = 0;
    ASSERT_EQ(std::sscanf(r.files.at("0000_0_cost.out").c_str(),
                          "p:%lf, %lf v:%lf, %lf Total Points: %d cost: %lf", &sim_p, &dp, &sim_v, &dv, &points,
                          &cost),
              6)
        << r.files.at("0000_0_cost.out");
    EXPECT_EQ(points, 2);
    EXPECT_NEAR(dp, sim_p - p, 1e-6);
    EXPECT_NEAR(dv, sim_v - v, 1e-6);
    // P and V are printed to six decimals: the cost agrees to that rounding.
    EXPECT_NEAR(cost, wp * std::fabs(sim_p - p) / p + wv * std::fabs(sim_v - v) / v, 1e-6 / p + 1e-6 / v);
    EXPECT_GT(cost, 0.01); // the first trial is not the answer

    // The last trial's run conserves the water.
    const std::string& sum = r.files.at("0000_calib.sum");
    const std::size_t at = sum.find("mass conservation error:");
    ASSERT_NE(at, std::string::npos) << sum;
    EXPECT_LT(std::fabs(std::stod(sum.substr(at + 24))), 1e-4) << sum;
}
