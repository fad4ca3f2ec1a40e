// The stream-aquifer exchange over a long-term run of several storms: the
// reach of examples/channel_tracer's storms.prj over an aquifer, its upper
// half losing to a table 5 m down and its lower half fed by a table 0.5 m
// below the ground. Each storm's balance holds the exchange of its own time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "support/example_variant.h"
#include "support/test_support.h"

using namespace torva_test;

namespace
{

const char* const reach_header = "north: 40.00\nsouth: 0.00\neast: 1000.00\nwest: 0.00\nrows: 1\ncols: 25\n";

// A grid of the reach's 25 cells from the value of each, written in the
// format given.
template <class F> std::string reach_grid(F value, const char* format = "%.3f")
{
    std::string g = reach_header;
    for (int c = 0; c < 25; ++c) {
        char v[32];
        std::snprintf(v, sizeof v, format, value(c));
        g += v;
        g += c < 24 ? " " : "\n";
    }
    return g;
}

// The ground of the example's cells: 100.98 m falling 4 cm a cell.
double ground(int c)
{
    return 100.98 - 0.04 * c;
}

file_edits reach_over_aquifer()
{
    return {
        {"wt.map", whole(reach_grid([](int c) { return ground(c) - (c < 14 ? 5.0 : 0.5); }))},
        {"bot.map", whole(reach_grid([](int) { return 70.0; }))},
        {"bnd.map", whole(reach_grid([](int) { return 4; }, "%d"))},
        {"storms.prj", appended("STREAM_LOSS\nK_RIVER 3.6\nM_RIVER 1.0\nWATER_TABLE wt.map\nGW_SIMULATION\n"
                                "AQUIFER_BOTTOM bot.map\nGW_BOUNDFILE bnd.map\nGW_UNIF_HYCOND 36.0\n"
                                "GW_UNIF_POROSITY 0.3\nGW_TIMESTEP 60\n")}};
}

// The numbers after each occurrence of the label, in order.
std::vector<double> all_after(const std::string& text, const std::string& label)
{
    std::vector<double> v;
    for (std::size_t at = text.find(label); at != std::string::npos; at = text.find(label, at + 1))
        v.push_back(number_after(text.substr(at), label));
    return v;
}

} // namespace

// Between the storms the reach keeps exchanging with the aquifer. What it
// exchanged after the aquifer's last step before a storm began is in the
// channel's starting volume, so it is the run's and not the storm's. Before,
// the storm's first groundwater step booked it as the storm's: the second
// storm lost 0.26 m3 (0.0137 %) while the run's balance closed.
TEST(StreamAquiferStorms, EachStormBooksTheExchangeOfItsOwnTime)
{
    const example_result r =
        run_example_variant("channel_tracer", "storms.prj", reach_over_aquifer(), {"storms.sum"});
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string& sum = r.files.at("storms.sum");
    const std::vector<double> in = all_after(sum, "Mass input + original mass:");
    const std::vector<double> out = all_after(sum, "Mass output + final mass:");
    const std::vector<double> gained = all_after(sum, "vol from gw to chan  this event (cu. m):");
    const std::vector<double> lost = all_after(sum, "vol from chan to gw  this event (cu. m):");
    ASSERT_EQ(in.size(), 2u) << sum;
    ASSERT_EQ(out.size(), 2u) << sum;
    ASSERT_EQ(gained.size(), 2u) << sum;
    ASSERT_EQ(lost.size(), 2u) << sum;
    for (std::size_t e = 0; e < in.size(); ++e) {
        SCOPED_TRACE(e + 1);
        EXPECT_GT(gained[e], 10.0); // the reach gains and loses in each storm
        EXPECT_GT(lost[e], 100.0);
        EXPECT_NEAR(in[e], out[e], 1e-4);
    }
    EXPECT_LT(std::fabs(number_after(sum, "Overall mass balance error =")), 1e-6) << sum;
}
