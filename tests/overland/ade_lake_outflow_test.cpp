// A channel lake's water running out over the land: under the ADE scheme
// the lake lifts no cell above its stage, and under either scheme it gives
// no more than it holds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "support/example_variant.h"
#include "support/test_support.h"

using namespace torva_test;

namespace
{

// examples/chlake's pond fed 0.5 m3/s at the ditch's head for 4 minutes of
// 30 s steps; `more` adds cards to the project.
example_result fed_pond(const std::string& more, const file_edits& extra = {})
{
    file_edits edits = {{"p.pts", whole("NUMPT 1\nPOINT 1 1 0.5\nNRPDS 0\n")},
                        {"chlake.prj", replaced("TOT_TIME          90", "TOT_TIME          4")},
                        {"chlake.prj", replaced("TIMESTEP          5", "TIMESTEP          30")},
                        {"chlake.prj", appended("CHAN_POINT_INPUT p.pts\n" + more)}};
    edits.insert(edits.end(), extra.begin(), extra.end());
    return run_example_variant("chlake", "chlake.prj", edits, {"chlake.sum", "chlake_lakes.out"});
}

// The lake volumes of the lake output, one row a minute.
std::vector<double> lake_volumes(const std::string& rows)
{
    std::vector<double> volumes;
    std::istringstream in(rows);
    std::string line;
    while (std::getline(in, line)) {
        double t = 0.0, stage = 0.0, volume = 0.0;
        if (std::sscanf(line.c_str(), "%lf %lf %lf", &t, &stage, &volume) == 3)
            volumes.push_back(volume);
    }
    return volumes;
}

void expect_kept_and_balanced(const example_result& r, int rows)
{
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.find("outside its table"), std::string::npos) << r.output;
    const std::vector<double> volumes = lake_volumes(r.files.at("chlake_lakes.out"));
    ASSERT_EQ(static_cast<int>(volumes.size()), rows) << r.files.at("chlake_lakes.out");
    for (const double v : volumes)
        EXPECT_GE(v, 0.0) << r.files.at("chlake_lakes.out");
    const std::string& sum = r.files.at("chlake.sum");
    EXPECT_GE(number_after(sum, "volume remaining in lakes"), 0.0) << sum;
    EXPECT_LT(std::fabs(number_after(sum, "Perennial lake mass bal error m^3=")), 0.005) << sum;
    EXPECT_LT(std::fabs(number_after(sum, "Overall mass balance error =")), 1e-4) << sum;
}

} // namespace

// The fed pond rises 4.5 cm above the ground of the ditch cell (3, 6)
// beside it in the last step. The face from the pond's deepest cell poured
// 7 m3/s through that sill for the whole 30 s step: 215 m3 from a pond of
// 144, which ended at -45 m3 with every balance at 0 % (exit 0). The
// explicit scheme at the same step keeps 154 m3, the ADE scheme at 1 s
// 132 m3.
TEST(AdeLakeOutflow, AFedPondSpillsOverItsSillNoFasterThanItRises)
{
    const example_result ade = fed_pond("");
    expect_kept_and_balanced(ade, 5);
    const example_result expl = fed_pond("OVERTYPE          explicit\n");
    ASSERT_EQ(expl.status, 0) << expl.output;
    const double kept = number_after(ade.files.at("chlake.sum"), "volume remaining in lakes");
    const double kept_explicit = number_after(expl.files.at("chlake.sum"), "volume remaining in lakes");
    EXPECT_NEAR(kept, kept_explicit, 0.03 * kept_explicit);
    EXPECT_LT(number_after(ade.files.at("chlake.sum"), "volume overland from lake:"), 20.0);
}

// A pond of 2.15 m3 (the curve gives 2 m3 at 100 m) standing 15 and 20 cm
// above the ditch cells on either side of it: the faces would give those
// cells far more than the pond holds before they rise to its stage, so its
// outflow is cut to what it holds and what reaches it. Both schemes drained
// it below zero (-53 m3 after a minute under ADE, -35 m3 under the explicit
// scheme), warning only that the volume lay outside its curve (exit 0).
TEST(AdeLakeOutflow, APondGivesTheLandNoMoreThanItHolds)
{
    for (const char* scheme : {"", "OVERTYPE          explicit\n"}) {
        SCOPED_TRACE(scheme);
        const example_result r = run_example_variant(
            "chlake", "chlake.prj",
            {{"chlake.chn", replaced("INITWSE 99.5", "INITWSE 100.05")},
             {"chlake.chn",
              replaced("NUMRATE 4\n99.0    0.0   100.0\n99.5   60.0   150.0\n100.0 150.0   200.0\n"
                       "101.0 500.0   500.0",
                       "NUMRATE 3\n99.0 0.0 100.0\n100.0 2.0 200.0\n101.0 5.0 500.0")},
             {"chlake.prj", replaced("TOT_TIME          90", "TOT_TIME          10")},
             {"chlake.prj", replaced("TIMESTEP          5", "TIMESTEP          30")},
             {"chlake.prj", appended(scheme)}},
            {"chlake.sum", "chlake_lakes.out"});
        expect_kept_and_balanced(r, 11);
        const std::string& sum = r.files.at("chlake.sum");
        EXPECT_NEAR(number_after(sum, "initial volume in lakes"), 2.15, 0.051) << sum;
        EXPECT_GT(number_after(sum, "volume overland from lake:"), 2.15) << sum;
    }
}
