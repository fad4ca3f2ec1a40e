// An overland lake under the ADE predictor-corrector scheme, which covers
// each step in one pass per direction: examples/lake's pond, risen over its
// ring cells, must not pour onto them past the level they and the falling
// pond meet at, to take the water back the next steps. Its books and its
// outlet must then follow the ADE scheme's at the same step.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>

#include "support/example_variant.h"
#include "support/test_support.h"

using namespace torva_test;

namespace
{

example_result lake_run(const std::string& overtype, const std::string& step = "5")
{
    return run_example_variant(
        "lake", "lake.prj",
        {{"lake.prj", replaced("OVERTYPE           explicit", "OVERTYPE           " + overtype)},
         {"lake.prj", replaced("HYD_FREQ           5", "HYD_FREQ           1")},
         {"lake.prj", replaced("TIMESTEP           5", "TIMESTEP           " + step)}},
        {"lake.sum", "lake.otl"});
}

// The outlet discharge by minute.
std::map<int, double> hydrograph(const std::string& rows)
{
    std::map<int, double> q;
    std::istringstream in(rows);
    std::string line;
    while (std::getline(in, line)) {
        double t = 0.0, v = 0.0;
        if (std::sscanf(line.c_str(), "%lf %lf", &t, &v) == 2)
            q[static_cast<int>(std::lround(t))] = v;
    }
    return q;
}

} // namespace

TEST(AdePcLake, ThePondTradesNoWaterBackAndForthWithItsRing)
{
    // On 5 s steps the pond poured 8 m3 a step onto each of its north and
    // south ring cells and took it back over the next three: 401.96 m3 in
    // and 391.88 out against ADE's 66.67 and 56.59, and its outlet stayed
    // at 0.065 m3/s through minutes 23 to 27 where ADE's rose to 0.080.
    const example_result ade = lake_run("ade");
    const example_result pc = lake_run("ade-pc");
    ASSERT_EQ(ade.status, 0) << ade.output;
    ASSERT_EQ(pc.status, 0) << pc.output;
    const std::string& sum = pc.files.at("lake.sum");
    const std::string& ref = ade.files.at("lake.sum");
    EXPECT_LT(std::fabs(number_after(sum, "Overall mass balance error =")), 1e-4) << sum;
    EXPECT_LT(std::fabs(number_after(sum, "Overland lake mass bal error m^3:")), 0.005) << sum;
    const double in = number_after(sum, "Volume of flow into overland lakes:");
    const double out = number_after(sum, "Volume of flow from overland lakes:");
    const double ref_in = number_after(ref, "Volume of flow into overland lakes:");
    const double ref_out = number_after(ref, "Volume of flow from overland lakes:");
    // The pond ends 10.08 m3 above its 100 m3 under either scheme.
    EXPECT_NEAR(in - out, ref_in - ref_out, 0.02) << sum;
    EXPECT_LT(in, 1.25 * ref_in) << sum;
    EXPECT_LT(out, 1.25 * ref_out) << sum;

    const std::map<int, double> q = hydrograph(pc.files.at("lake.otl"));
    const std::map<int, double> q_ref = hydrograph(ade.files.at("lake.otl"));
    for (int minute = 15; minute <= 40; ++minute) {
        ASSERT_TRUE(q.count(minute) && q_ref.count(minute)) << minute;
        EXPECT_NEAR(q.at(minute), q_ref.at(minute), 0.07 * q_ref.at(minute)) << "minute " << minute;
    }
}

TEST(AdePcLake, RingCellsAboveTheFallingPondDrainIntoIt)
{
    // From 15 s steps on, the predictor drained a ring cell standing above
    // the pond far past the pond's level, the mean discharge ran back from
    // the pond and was cut to nothing: the north and south ring cells kept
    // 0.40 m (30 s: 0.47 m) over the pond to the end of the run, and the
    // outlet let out 83.98 m3 at 15 s and 71.18 at 30 s against 164.74 under
    // ADE (balances 0, status 0).
    for (const char* step : {"15", "30"}) {
        SCOPED_TRACE(step);
        const example_result ade = lake_run("ade", step);
        const example_result pc = lake_run("ade-pc", step);
        ASSERT_EQ(ade.status, 0) << ade.output;
        ASSERT_EQ(pc.status, 0) << pc.output;
        const std::string& sum = pc.files.at("lake.sum");
        const std::string& ref = ade.files.at("lake.sum");
        EXPECT_LT(std::fabs(number_after(sum, "Overall mass balance error =")), 1e-4) << sum;
        EXPECT_NEAR(number_after(sum, "Total amount of discharge="),
                    number_after(ref, "Total amount of discharge="), 0.05)
            << sum;
        EXPECT_NEAR(number_after(sum, "Final volume on surface="), number_after(ref, "Final volume on surface="),
                    0.05)
            << sum;
    }
}
