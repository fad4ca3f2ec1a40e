// A POINTSOURCE series that withdraws water from a channel node (an intake
// half-way down examples/channel_tracer's reach): the run's surface balance
// books what it takes, and the water it takes carries the node's tracer.
// An intake at the outlet node of examples/erosion_channel takes its share
// of the wash load.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "quality/summary_text.h"
#include "support/example_variant.h"
#include "support/test_support.h"

using namespace torva_test;
using summary_text::section;
using summary_text::value;

namespace
{

// From the 31st minute node 12 takes `rate` of the reach's steady 1 m3/s
// (nothing before the 30th, a ramp between), at steps of `step` seconds.
std::string run_with_intake(const std::string& rate = "0.5", const std::string& step = "10")
{
    const example_result r = run_example_variant(
        "channel_tracer", "tracer.prj",
        {{"intake.ts", whole("TORVA_TS\nintake\nRELATIVE\n0 0 0 0 0 0.0\n0 0 0 0 30 0.0\n0 0 0 0 31 -" +
                             rate + "\n0 0 1 0 0 -" + rate + "\nEND_TS\n")},
         {"tracer.prj", replaced("CHANNEL_INPUT", "TIME_SERIES_FILE intake.ts\nCHANNEL_INPUT")},
         {"tracer.prj", replaced("TIMESTEP          10", "TIMESTEP          " + step)},
         {"tracer.chn", replaced("NODE 12\n", "NODE 12\nPOINTSOURCE intake\n")}},
        {"tracer.sum"});
    EXPECT_EQ(r.status, 0) << r.output.substr(r.output.size() > 3000 ? r.output.size() - 3000 : 0);
    return r.files.count("tracer.sum") ? r.files.at("tracer.sum") : "";
}

// examples/erosion_channel under 60 minutes of rain (steady 0.025 m3/s at
// the outlet from about the tenth minute), with or without an intake taking
// 0.01 m3/s at the outlet node from the 20th minute; the summary and the
// outlet's sediment series (one row a minute: minute, then the clay, silt
// and sand discharges in m3/s).
example_result run_eroding(bool intake)
{
    file_edits edits = {{"erosion_channel.prj", replaced("RAIN_DURATION     30", "RAIN_DURATION     60")},
                        {"erosion_channel.prj", replaced("HYD_FREQ          6", "HYD_FREQ          1")}};
    if (intake) {
        edits.push_back({"intake.ts", whole("TORVA_TS\nintake\nRELATIVE\n0 0 0 0 0 0.0\n0 0 0 0 20 0.0\n"
                                            "0 0 0 0 20 -0.01\n0 0 1 0 0 -0.01\nEND_TS\n")});
        edits.push_back(
            {"erosion_channel.prj", replaced("CHANNEL_INPUT", "TIME_SERIES_FILE intake.ts\nCHANNEL_INPUT")});
        edits.push_back({"erosion_channel.chn", replaced("NODE 5\n", "NODE 5\nPOINTSOURCE intake\n")});
    }
    example_result r = run_example_variant("erosion_channel", "erosion_channel.prj", edits,
                                           {"erosion_channel.sum", "erosion_channel.sed"});
    EXPECT_EQ(r.status, 0) << r.output.substr(r.output.size() > 3000 ? r.output.size() - 3000 : 0);
    return r;
}

// The wash load (clay and silt, m3/s) of each minute's row of the outlet's
// sediment series, by minute.
std::vector<double> outlet_wash_load(const example_result& r)
{
    std::vector<double> rates(61, NAN);
    std::istringstream in(r.files.count("erosion_channel.sed") ? r.files.at("erosion_channel.sed") : "");
    double minute = 0.0, clay = 0.0, silt = 0.0, sand = 0.0, bed = 0.0;
    while (in >> minute >> clay >> silt >> sand >> bed)
        if (minute >= 0.0 && minute <= 60.0)
            rates[static_cast<int>(minute + 0.5)] = clay + silt;
    return rates;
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
// half the flow: half the tracer leaves there and half at the outlet (to
// 2 %, the spread of the routing across the node's faces). The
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

// An intake of 0.9 m3/s draws more water out of its 40 m node in a
// minute's step than the node holds: it takes 0.9 of the pulse's 12 kg, and the
// outlet passes 1.2 kg (to 2 % of the pulse) at any step. The withdrawal's
// mass was the node's concentration at the step's start times the step's
// water, cut at what the node held; the rest stayed owed to later steps and
// the pulse passed on: at 60 s steps the intake took 8.44 kg and the outlet
// passed 3.54 kg (2.08 at 30 s, 1.40 at 10 s), every balance 0.
TEST(PointSourceIntake, AnIntakeThatEmptiesItsNodeWithinAStepTakesItsShare)
{
    for (const char* step : {"10", "60"}) {
        SCOPED_TRACE(std::string("TIMESTEP ") + step);
        const std::string sum = run_with_intake("0.9", step);
        const std::string chan = section(sum, "Channel Contaminant Transport Summary for Tracer");
        ASSERT_FALSE(chan.empty()) << sum;
        EXPECT_NEAR(value(chan, "Outlet mass flux"), 1.2, 0.24) << chan;
        EXPECT_NEAR(value(chan, "Point source mass gain"), 1.2, 0.24) << chan;
        EXPECT_LT(std::fabs(value(chan, "Contam mass balance error")), 1e-3) << chan;
    }
}

// Once the flow is steady the outlet node gets the wash load the plane
// sends, and the intake's 0.01 of the 0.025 m3/s take 0.4 of it: the
// run without the intake passes 2.01e-5 m3/s at the outlet, so the intake
// takes 0.4 of what that run passed from the 20th minute on (0.0193 m3,
// 51 kg at 2,650 kg/m3), the outlet passes 0.6 of it, and the channel's
// wash-load balance closes with the withdrawal booked. The wash load
// stayed in the water the outlet passed, at 1/0.6 of its concentration.
TEST(PointSourceIntake, TheWaterTakenCarriesTheNodesWashLoad)
{
    const example_result base = run_eroding(false);
    const example_result taken = run_eroding(true);
    const std::vector<double> before = outlet_wash_load(base);
    const std::vector<double> after = outlet_wash_load(taken);
    double passed = 0.0;
    for (int m = 20; m < 60; ++m)
        passed += before[m] * 60.0;
    ASSERT_GT(passed, 0.0);
    const std::string sum =
        taken.files.count("erosion_channel.sum") ? taken.files.at("erosion_channel.sum") : "";
    EXPECT_NEAR(value(sum, "Event wash-load withdrawn by point inputs:"), 0.4 * passed, 0.005 * passed)
        << sum;
    EXPECT_NEAR(value(sum, "Total wash-load withdrawn by point inputs:"), 0.4 * passed, 0.005 * passed)
        << sum;
    for (int m : {30, 45, 59})
        EXPECT_NEAR(after[m], 0.6 * before[m], 0.002 * before[m]) << "minute " << m;
    EXPECT_LT(std::fabs(value(sum, "Mass conservation error for wash load:")), 1e-4) << sum;
    const std::string totals = sum.substr(std::min(sum.size(), sum.find("SIMULATION TOTALS")));
    EXPECT_LT(std::fabs(value(totals, "Mass conservation error for wash load:")), 1e-4) << totals;
}
