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

// A long-term run given a START_DATE after its first weather record parked
// the store's clock at that record: the store never ran, and gave the
// channel 0.00 m3. Started at 06:00 from weather that begins at midnight,
// the run now gives what the same run started by weather that begins at
// 06:00 gives, to the byte of its totals.
TEST(LumpedChannelInflow, ConceptualGroundwaterRunsFromAStartAfterTheFirstWeatherRecord)
{
    const auto grid = [](const char* value) {
        std::string g = "north: 30.00\nsouth: 0.00\neast: 50.00\nwest: 0.00\nrows: 3\ncols: 5\n";
        for (int r = 0; r < 3; ++r)
            g += std::string(value) + " " + value + " " + value + " " + value + " " + value + "\n";
        return g;
    };
    std::string weather, from_six;
    for (int day = 1; day <= 2; ++day)
        for (int hour = 0; hour < 24; ++hour) {
            const std::string line =
                "1998 7 " + std::to_string(day) + " " + std::to_string(hour) + " 29.92 20 2 10 86 0.0 0.0\n";
            weather += line;
            if (day > 1 || hour >= 6)
                from_six += line;
        }
    const std::string long_term =
        "LONG_TERM\nEND_TIME 1998 07 02 12 00\nLATITUDE 40.0\nLONGITUDE -105.0\nGMT -7\nHMET_KTR w.hmet\n"
        "PRECIP_FILE w.pre\nET_CALC_PENMAN\nALBEDO alb.map\nVHEIGHT vh.map\nTCOEFF tc.map\nCANOPY cr.map\n"
        "WILTING_POINT wp.map\nINF_REDIST\nCONDUCTIVITY k.map\nCAPILLARY hc.map\nPOROSITY por.map\n"
        "MOISTURE m0.map\nPORE_INDEX pi.map\nRESIDUAL_SAT rs.map\nCONCEPTUAL_GW c.cgw\nLINKS links.map\n";
    const file_edits common = {
        {"channel.prj", replaced("PRECIP_UNIF\nRAIN_INTENSITY    50.0\nRAIN_DURATION     30\n", "")},
        {"channel.prj", replaced("TOT_TIME          60\n", "")},
        {"channel.prj", appended(long_term)},
        {"w.pre", whole("EVENT one\nNRGAG 1\nNRPDS 2\nCOORD 25.0 15.0 \"g\"\nGAGES 1998 7 1 12 0 0.0\n"
                        "GAGES 1998 7 1 13 0 20.0\n")},
        {"alb.map", whole(grid("0.2"))}, {"vh.map", whole(grid("0.5"))},   {"tc.map", whole(grid("1.0"))},
        {"cr.map", whole(grid("0.5"))},  {"wp.map", whole(grid("0.05"))},  {"k.map", whole(grid("1.0"))},
        {"hc.map", whole(grid("10"))},   {"por.map", whole(grid("0.45"))}, {"m0.map", whole(grid("0.2"))},
        {"pi.map", whole(grid("0.3"))},  {"rs.map", whole(grid("0.03"))},  {"c.cgw", whole(conceptual)},
        {"links.map", whole(links)}};
    file_edits given = common;
    given.push_back({"channel.prj", replaced("START_DATE        2000 01 01\nSTART_TIME        12 00\n",
                                             "START_DATE        1998 07 01\nSTART_TIME        06 00\n")});
    given.push_back({"w.hmet", whole(weather)});
    file_edits by_weather = common;
    by_weather.push_back({"channel.prj", replaced("START_DATE        2000 01 01\nSTART_TIME        12 00\n", "")});
    by_weather.push_back({"w.hmet", whole(from_six)});
    const example_result a = run_example_variant("channel", "channel.prj", given, {"channel.sum"});
    const example_result b = run_example_variant("channel", "channel.prj", by_weather, {"channel.sum"});
    ASSERT_EQ(a.status, 0) << a.output;
    ASSERT_EQ(b.status, 0) << b.output;
    const std::string& sa = a.files.at("channel.sum");
    const std::string& sb = b.files.at("channel.sum");
    const char* store = "Total conceptual groundwater to channels=";
    EXPECT_GT(printed_volume(sa, store), 0.5) << sa;
    EXPECT_EQ(sa.substr(sa.find("SIMULATION TOTALS")), sb.substr(sb.find("SIMULATION TOTALS")));
    EXPECT_NEAR(printed_volume(sa, "Overall mass balance error ="), 0.0, 1e-4) << sa;
}
