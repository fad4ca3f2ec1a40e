// The stream-aquifer exchange over a long-term run of several storms: the
// reach of examples/channel_tracer's storms.prj over an aquifer, its upper
// half losing to a table 5 m down and its lower half fed by a table 0.5 m
// below the ground. Each storm's balance holds the exchange of its own time.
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

// Between storms a gaining reach wakes the sleeping channel each time the
// table rises over its bed, not only the first time. Long before the storms
// the table of cell 5 stands 0.3 m over the bed and wakes the routing, then
// falls away and the channel sleeps again; a head held at 99.5 m at the
// outlet cell then lifts the table of cell 24 over its bed at about 09:00.
// Before, the first wake was never cleared and that reach gained 0.24 m3 (the
// mound's) in place of the 115 m3 the run without the mound gains.
TEST(StreamAquiferStorms, ARisingTableWakesTheChannelAgainAfterItSlept)
{
    auto gained = [](bool mound) {
        const auto table = [mound](int c) {
            if (c == 24)
                return 99.5;
            return mound && c == 4 ? 100.0 - 0.04 * c + 0.3 : ground(c) - 5.0;
        };
        file_edits edits = {
            {"wt.map", whole(reach_grid(table))},
            {"bot.map", whole(reach_grid([](int) { return 70.0; }))},
            {"bnd.map", whole(reach_grid([](int c) { return c == 24 ? 2 : 4; }, "%d"))},
            {"storms.prj", [](std::string t) {
                 for (const char* card :
                      {"OV_CON_TRANS", "CHAN_CON_TRANS", "CHAN_DECAY_COEF", "CHAN_POINT_INPUT"})
                     t = drop_card(card)(t);
                 return appended("STREAM_LOSS\nK_RIVER 3.6\nM_RIVER 1.0\nWATER_TABLE wt.map\nGW_SIMULATION\n"
                                 "AQUIFER_BOTTOM bot.map\nGW_BOUNDFILE bnd.map\nGW_UNIF_HYCOND 3600.0\n"
                                 "GW_UNIF_POROSITY 0.3\nGW_TIMESTEP 60\n")(
                     replaced("START_TIME        12 00", "START_TIME        06 00")(t));
             }}};
        const example_result r = run_example_variant("channel_tracer", "storms.prj", edits, {"storms.sum"});
        EXPECT_EQ(r.status, 0) << r.output;
        const std::string& sum = r.files.at("storms.sum");
        EXPECT_LT(std::fabs(number_after(sum, "Overall mass balance error =")), 1e-3) << sum;
        return number_after(sum, "Total flux from gw to river=");
    };
    const double without = gained(false);
    EXPECT_GT(without, 100.0);
    EXPECT_NEAR(gained(true), without, 0.15 * without);
}

// A gaining reach takes no more from the aquifer between two of its steps
// than the table holds above the water in the channel: its heads stay until
// the next step, so over a long step the exchange at the starting head ran
// on while the table fell. From 06:00 with GW_TIMESTEP 3600 the lower reach
// gained 1,664.00 m3 where 60 s steps give it 629.13 m3, and drew the table
// of cells 20 and 24 to 98.48 and 98.43 m, 0.76 and 0.65 m below their beds
// (99.24 and 99.08 m), exit 0. The hourly steps now gain 611.95 m3 (60 s
// steps 628.85) and leave the tables 2 cm under the beds, as 60 s steps do:
// the water the falling table leaves in the soil reaches the aquifer a step
// late.
TEST(StreamAquiferStorms, AGainingReachTakesOnlyTheWaterAboveItsSurface)
{
    struct run {
        double gained = 0.0;
        std::vector<double> heads;
    };
    auto with_step = [](const char* step) {
        file_edits edits = reach_over_aquifer();
        edits.push_back({"storms.prj", [step](std::string t) {
                             for (const char* card :
                                  {"OV_CON_TRANS", "CHAN_CON_TRANS", "CHAN_DECAY_COEF", "CHAN_POINT_INPUT"})
                                 t = drop_card(card)(t);
                             t = set_card("GW_TIMESTEP", step)(t);
                             return appended("GW_WELL_LEVEL st.wel\nOUT_WELL_LOCATION wl.loc\n")(
                                 replaced("START_TIME        12 00", "START_TIME        06 00")(t));
                         }});
        edits.push_back({"wl.loc", whole("2\n1 20\n1 24\n")});
        const example_result r =
            run_example_variant("channel_tracer", "storms.prj", edits, {"storms.sum", "st.wel"});
        EXPECT_EQ(r.status, 0) << r.output;
        const std::string& sum = r.files.at("storms.sum");
        EXPECT_LT(std::fabs(number_after(sum, "Overall mass balance error =")), 1e-4) << sum;
        run out;
        out.gained = number_after(sum, "Total flux from gw to river=");
        const std::string& wel = r.files.at("st.wel");
        const std::size_t last = wel.rfind('\n', wel.size() - 2);
        std::istringstream row(wel.substr(last == std::string::npos ? 0 : last + 1));
        double v = 0.0;
        row >> v; // the time
        while (row >> v)
            out.heads.push_back(v);
        return out;
    };
    const run fine = with_step("60");
    const run hourly = with_step("3600");
    EXPECT_GT(fine.gained, 300.0);
    EXPECT_NEAR(hourly.gained, fine.gained, 0.15 * fine.gained);
    ASSERT_EQ(hourly.heads.size(), 2u);
    const double beds[] = {100.0 - 0.04 * 19, 100.0 - 0.04 * 23}; // nodes 20 and 24
    for (int k = 0; k < 2; ++k)
        EXPECT_GT(hourly.heads[static_cast<std::size_t>(k)], beds[k] - 0.05) << k;
}
