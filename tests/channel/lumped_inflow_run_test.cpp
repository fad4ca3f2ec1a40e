// The lumped soil models feeding the channel example, run through the
// program: every drop in the channel came in as lateral inflow, so the
// event summary's lateral inflow equals the discharge plus the water left in
// the channels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/example_variant.h"

using namespace torva_test;

namespace
{

const std::string sacramento =
    "TORVA_SACRAMENTO\nuztwm 20\nuzfwm 20\nuzk 0.3\nzperc 40\nrexp 1.5\nlztwm 100\nlzfsm 50\nlzfpm 100\n"
    "lzsk 0.1\nlzpk 0.01\npfree 0.3\nsaved 0\nuztwc 1.0\nuzfwc 0.9\nlztwc 0.5\nlzfsc 0.9\nlzfpc 0.9\n";
const std::string conceptual = "TORVA_CONCEPTUAL_GW\nslow_max 10\nfast_max 5\nslow_rate 0.1\nfast_rate 0.3\n"
                               "slow_content 0.9\nfast_content 0.9\nunderflow_percent 0.1\n";
const std::string links = "north: 30.00\nsouth: 0.00\neast: 50.00\nwest: 0.00\nrows: 3\ncols: 5\n"
                          "0 0 0 0 0\n0 0 0 0 0\n1 1 1 1 1\n";

// The number printed after the label on its line of the summary.
double printed_volume(const std::string& summary, const std::string& label)
{
    const size_t at = summary.find(label);
    if (at == std::string::npos) {
        ADD_FAILURE() << "no line " << label << " in\n" << summary;
        return 0.0;
    }
    return std::strtod(summary.c_str() + at + label.size(), nullptr);
}

} // namespace

// The routing counts the lumped inflow with its nodes' lateral inflow; it was
// counted a second time when the channel step delivered it (70.1 m3 printed
// for 53.8 m3 that reached the channel under three hours of Sacramento
// outflow).
TEST(LumpedChannelInflow, LateralInflowIsWhatTheChannelTookIn)
{
    const struct {
        const char* label;
        file_edits edits;
    } cases[] = {
        {"Sacramento",
         {{"channel.prj", appended("SACRAMENTO sac.par\n")},
          {"channel.prj", replaced("TOT_TIME          60", "TOT_TIME          180")},
          {"sac.par", whole(sacramento)}}},
        {"conceptual groundwater",
         {{"channel.prj", appended("CONCEPTUAL_GW c.cgw\nLINKS links.map\n")},
          {"channel.prj", replaced("TOT_TIME          60", "TOT_TIME          180")},
          {"c.cgw", whole(conceptual)},
          {"links.map", whole(links)}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const example_result r = run_example_variant("channel", "channel.prj", c.edits, {"channel.sum"});
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string& sum = r.files.at("channel.sum");
        const double in = printed_volume(sum, "lateral flow into channel");
        const double out = printed_volume(sum, "volume of discharge:") +
                           printed_volume(sum, "final volume in channels (cu. m):") -
                           printed_volume(sum, "initial volume in channels:");
        // The example's rain alone brings 37.5 m3; the lumped model adds to it.
        EXPECT_GT(in, 37.5 + 1.0);
        EXPECT_NEAR(in, out, 0.15) << sum;
    }
}

// The conceptual groundwater store drains into the channel water that the
// balance had already let go with the infiltration (here it starts full and
// takes none): its discharge is an input of the event and run balances,
// which read -21.575718 percent before, and the summaries name it.
TEST(LumpedChannelInflow, ConceptualGroundwaterDischargeIsAnInputOfTheBalances)
{
    const example_result r =
        run_example_variant("channel", "channel.prj",
                            {{"channel.prj", appended("CONCEPTUAL_GW c.cgw\nLINKS links.map\n")},
                             {"channel.prj", replaced("TOT_TIME          60", "TOT_TIME          180")},
                             {"c.cgw", whole(conceptual)},
                             {"links.map", whole(links)}},
                            {"channel.sum"});
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string& sum = r.files.at("channel.sum");
    // The rain alone gives the channel 37.5 m3 (50 mm/h for 30 minutes on
    // 1500 m2, none of it left on the land); the rest came from the store.
    const double store = printed_volume(sum, "volume of conceptual groundwater to channels:");
    EXPECT_NEAR(store, printed_volume(sum, "lateral flow into channel") - 37.5, 0.15) << sum;
    EXPECT_GT(store, 1.0);
    EXPECT_NEAR(printed_volume(sum, "Total conceptual groundwater to channels="), store, 0.051);
    EXPECT_NEAR(printed_volume(sum, "mass conservation error:"), 0.0, 1e-4) << sum;
    EXPECT_NEAR(printed_volume(sum, "Overall mass balance error ="), 0.0, 1e-4) << sum;
    EXPECT_NEAR(printed_volume(sum, "Mass balance error of surface components ="), 0.0, 1e-4) << sum;
}
