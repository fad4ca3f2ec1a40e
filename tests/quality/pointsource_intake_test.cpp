// A POINTSOURCE series that withdraws water from a channel node (an intake
// half-way down examples/channel_tracer's reach): the run's surface balance
// books what it takes, and the water it takes carries the node's tracer.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "quality/summary_text.h"
#include "support/example_variant.h"
#include "support/test_support.h"

using namespace torva_test;
using summary_text::section;
using summary_text::value;

namespace
{

// From the 31st minute node 12 takes 0.5 of the reach's steady 1 m3/s
// (nothing before the 30th, a ramp between).
std::string run_with_intake()
{
    const example_result r = run_example_variant(
        "channel_tracer", "tracer.prj",
        {{"intake.ts", whole("TORVA_TS\nintake\nRELATIVE\n0 0 0 0 0 0.0\n0 0 0 0 30 0.0\n0 0 0 0 31 -0.5\n"
                             "0 0 1 0 0 -0.5\nEND_TS\n")},
         {"tracer.prj", replaced("CHANNEL_INPUT", "TIME_SERIES_FILE intake.ts\nCHANNEL_INPUT")},
         {"tracer.chn", replaced("NODE 12\n", "NODE 12\nPOINTSOURCE intake\n")}},
        {"tracer.sum"});
    EXPECT_EQ(r.status, 0) << r.output.substr(r.output.size() > 3000 ? r.output.size() - 3000 : 0);
    return r.files.count("tracer.sum") ? r.files.at("tracer.sum") : "";
}

} // namespace

// 0.25 m3/s for a minute and 0.5 m3/s for the 79 minutes after: 2,385 m3.
// The surface balance left the intake's water out (30.54 % with the overall
// balance at 0 %).
TEST(PointSourceIntake, TheSurfaceBalanceBooksTheWaterTaken)
{
    const std::string sum = run_with_intake();
    EXPECT_NEAR(value(sum, "volume of stream point sinks:"), 0.25 * 60.0 + 0.5 * 79.0 * 60.0, 3.0) << sum;
    EXPECT_LT(std::fabs(value(sum, "Mass balance error of surface components =")), 1e-5) << sum;
    EXPECT_LT(std::fabs(value(sum, "Overall mass balance error =")), 1e-5) << sum;
}

// The 12 kg pulse of the 41st and 42nd minutes passes node 12 when it takes
// half the flow: half the tracer leaves there and half at the outlet (to 2 %,
// as the routing takes the node's concentration of the step before). The
// intake took clean water and the outlet passed all 12 kg at twice the
// concentration of the water it got.
TEST(PointSourceIntake, TheWaterTakenCarriesTheNodesTracer)
{
    const std::string sum = run_with_intake();
    const std::string chan = section(sum, "Channel Contaminant Transport Summary for Tracer");
    const std::string global = section(sum, "Contaminant Transport Global Summary for Contaminant");
    ASSERT_FALSE(chan.empty()) << sum;
    ASSERT_FALSE(global.empty()) << sum;
    EXPECT_NEAR(value(chan, "Outlet mass flux"), 6.0, 0.1) << chan;
    // The pulse's 12 kg in, the intake's 6 kg out.
    EXPECT_NEAR(value(chan, "Point source mass gain"), 6.0, 0.1) << chan;
    EXPECT_LT(std::fabs(value(chan, "Contam mass balance error")), 1e-3) << chan;
    EXPECT_LT(std::fabs(value(global, "Contam mass balance error")), 1e-3) << global;
}
