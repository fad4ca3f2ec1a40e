// The lumped soil models feeding the channel example, run through the
// program: every drop in the channel came in as lateral inflow, so the
// event summary's lateral inflow equals the discharge plus the water left in
// the channels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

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

// The channel example as a long-term run to `end` with the storms of the
// precipitation file `rain`, on dry hourly weather from 1998-07-01 00:00
// for `days` days and a soil that takes all rain in: the lumped store of the
// project lines `store` (the conceptual groundwater store unless given) is
// fed by what infiltrates.
file_edits long_term_channel(const std::string& rain, const std::string& end, int days,
                             const std::string& store = "CONCEPTUAL_GW c.cgw\nLINKS links.map\n")
{
    const auto grid = [](const char* value) {
        std::string g = "north: 30.00\nsouth: 0.00\neast: 50.00\nwest: 0.00\nrows: 3\ncols: 5\n";
        for (int r = 0; r < 3; ++r)
            g += std::string(value) + " " + value + " " + value + " " + value + " " + value + "\n";
        return g;
    };
    std::string weather;
    for (int day = 1; day <= days; ++day)
        for (int hour = 0; hour < 24; ++hour)
            weather +=
                "1998 7 " + std::to_string(day) + " " + std::to_string(hour) + " 29.92 20 2 10 86 0.0 0.0\n";
    const std::string long_term =
        "LONG_TERM\nEND_TIME " + end +
        "\nLATITUDE 40.0\nLONGITUDE -105.0\nGMT -7\nHMET_KTR w.hmet\n"
        "PRECIP_FILE w.pre\nET_CALC_PENMAN\nALBEDO alb.map\nVHEIGHT vh.map\nTCOEFF tc.map\nCANOPY cr.map\n"
        "WILTING_POINT wp.map\nINF_REDIST\nCONDUCTIVITY k.map\nCAPILLARY hc.map\nPOROSITY por.map\n"
        "MOISTURE m0.map\nPORE_INDEX pi.map\nRESIDUAL_SAT rs.map\n" + store;
    return {{"channel.prj", replaced("PRECIP_UNIF\nRAIN_INTENSITY    50.0\nRAIN_DURATION     30\n", "")},
            {"channel.prj", replaced("TOT_TIME          60\n", "")},
            {"channel.prj", appended(long_term)},
            {"w.pre", whole(rain)},
            {"w.hmet", whole(weather)},
            {"alb.map", whole(grid("0.2"))},
            {"vh.map", whole(grid("0.5"))},
            {"tc.map", whole(grid("1.0"))},
            {"cr.map", whole(grid("0.5"))},
            {"wp.map", whole(grid("0.05"))},
            {"k.map", whole(grid("1.0"))},
            {"hc.map", whole(grid("10"))},
            {"por.map", whole(grid("0.45"))},
            {"m0.map", whole(grid("0.2"))},
            {"pi.map", whole(grid("0.3"))},
            {"rs.map", whole(grid("0.03"))},
            {"c.cgw", whole(conceptual)},
            {"sac.par", whole(sacramento)},
            {"links.map", whole(links)}};
}

// One hour of 20 mm/h rain from noon of the given day.
std::string rain_event(const char* name, int day)
{
    const std::string d = std::to_string(day);
    return std::string("EVENT ") + name + "\nNRGAG 1\nNRPDS 2\nCOORD 25.0 15.0 \"g\"\nGAGES 1998 7 " + d +
           " 12 0 0.0\nGAGES 1998 7 " + d + " 13 0 20.0\n";
}

// Ninety minutes of rain on the channel example's loam under the Sacramento
// store, the run ending with it at 13:30: the store takes what infiltrated
// at its hourly steps, so the half hour's infiltration since its 13:00 step
// is on its way into it when the run ends. The balances left that water
// out: 55.80 m3 infiltrated, the store took 42.6, and the event's balance
// read 2.961037 % lost and the run's -2.961037 %, exit 0. No hotstart holds
// that water: the warning on the stores' end contents names it.
TEST(LumpedChannelInflow, SacramentoBalancesCountWhatInfiltratedSinceTheStoresLastStep)
{
    const auto grid = [](const char* value) {
        std::string g = "north: 30.00\nsouth: 0.00\neast: 50.00\nwest: 0.00\nrows: 3\ncols: 5\n";
        for (int r = 0; r < 3; ++r)
            g += std::string(value) + " " + value + " " + value + " " + value + " " + value + "\n";
        return g;
    };
    const example_result r = run_example_variant(
        "channel", "channel.prj",
        {{"channel.prj", appended("SACRAMENTO sac.par\nGREEN_AMPT\nCONDUCTIVITY k.map\nCAPILLARY hc.map\n"
                                  "POROSITY por.map\nMOISTURE m0.map\nWRITE_CHAN_HOTSTART part\n")},
         {"channel.prj", replaced("TOT_TIME          60", "TOT_TIME          90")},
         {"channel.prj", replaced("RAIN_DURATION     30", "RAIN_DURATION     90")},
         {"sac.par", whole(sacramento)},
         {"k.map", whole(grid("1.0"))},
         {"hc.map", whole(grid("10"))},
         {"por.map", whole(grid("0.45"))},
         {"m0.map", whole(grid("0.2"))}},
        {"channel.sum"});
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string& sum = r.files.at("channel.sum");
    // What the grid let in beyond what the store's steps took.
    const double waiting =
        printed_volume(sum, "Total amount of infiltration=") - printed_volume(sum, "Volume of precip=");
    EXPECT_GT(waiting, 10.0) << sum;
    EXPECT_NEAR(printed_volume(r.output, "Nor do they hold the "), waiting, 0.06) << r.output;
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
    const file_edits common = long_term_channel(rain_event("one", 1), "1998 07 02 12 00", 2);
    file_edits given = common;
    given.push_back({"channel.prj", replaced("START_DATE        2000 01 01\nSTART_TIME        12 00\n",
                                             "START_DATE        1998 07 01\nSTART_TIME        06 00\n")});
    file_edits by_weather = common;
    by_weather.push_back(
        {"channel.prj", replaced("START_DATE        2000 01 01\nSTART_TIME        12 00\n", "")});
    by_weather.push_back({"w.hmet", [](std::string w) { return w.substr(w.find("1998 7 1 6 ")); }});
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

// Between the events of a long-term run the channel sleeps, and the store's
// hourly release went to nothing: of 49.05 m3 released over two storms the
// channel took 32.57 (the 12 dry hours before the first storm lost), and the
// balance read 0. The store, replayed here from the infiltration the run
// prints, gives the channel all it releases; only the release of the run's
// last hour, meant for the hour after the end, is still on its way.
TEST(LumpedChannelInflow, ConceptualGroundwaterReleaseReachesTheChannelWhole)
{
    file_edits edits = long_term_channel(rain_event("one", 1) + rain_event("two", 2), "1998 07 03 00 00", 3);
    edits.push_back({"channel.prj", replaced("START_DATE        2000 01 01\nSTART_TIME        12 00\n", "")});
    const example_result r = run_example_variant("channel", "channel.prj", edits, {"channel.sum"});
    ASSERT_EQ(r.status, 0) << r.output;

    // The reservoir of the store's file: 10 mm slow and 5 mm fast stores,
    // drained by 0.1 and 0.3 of their contents each hour, both 90 % full.
    const double slow_max = 10.0, fast_max = 5.0, area = 1500.0, cells = 15.0;
    double slow = 9.0, fast = 4.5, mark = 0.0, released = 0.0, last = 0.0;
    int steps = 0;
    const std::string& out = r.output;
    for (size_t at = out.find("congw_input "); at != std::string::npos;
         at = out.find("congw_input ", at + 1)) {
        const double acc = std::strtod(out.c_str() + at + 12, nullptr); // m summed over cells
        const double input = (acc - mark) / cells * 1000.0;             // mm
        mark = acc;
        const double out_mm = slow * 0.1 + fast * 0.3;
        slow *= 0.9;
        fast *= 0.7;
        if (input > 0.0) {
            const double phi = fast_max / (slow_max + fast_max) * 2.0 * (1.0 - fast / fast_max) /
                               ((1.0 - slow / slow_max) + (1.0 - fast / fast_max));
            const double to_slow = std::min((1.0 - phi) * input, slow_max - slow);
            slow += to_slow;
            fast += input - to_slow;
        }
        // The run's rate for the hour agrees with the replay.
        const size_t q = out.find("congw_qlat  ", at);
        ASSERT_NE(q, std::string::npos);
        EXPECT_NEAR(std::strtod(out.c_str() + q + 12, nullptr), out_mm * area / 3600000.0, 1e-6)
            << "step " << steps + 1;
        last = out_mm * area / 1000.0;
        released += last;
        ++steps;
    }
    // Both storms soaked in (2 x 20 mm on 1500 m2), and the run went from
    // midnight to the end of the second storm.
    EXPECT_NEAR(mark * 1000.0 / cells * area / 1000.0, 60.0, 1e-6);
    EXPECT_EQ(steps, 38);
    const std::string& sum = r.files.at("channel.sum");
    const double taken = printed_volume(sum, "Total conceptual groundwater to channels=");
    EXPECT_GE(taken, released - last - 0.01) << sum;
    EXPECT_LE(taken, released + 0.01) << sum;
    EXPECT_NEAR(printed_volume(sum, "Overall mass balance error ="), 0.0, 1e-4) << sum;
}

// The Sacramento store in the same two-storm run: it released 87.6 m3
// while the channel took 41.81, the outflow of the hours the channel slept
// lost, and the balance read -11.6 %. The channel now takes all that the
// store printed as released, but for the release of the run's last hour,
// meant for the hour after the end (under 1.5 m3 here, 1 mm on the basin).
// What the store released before an event and the channel takes in it is
// counted with the store's water at the event's start, so each event's
// balance closes too.
TEST(LumpedChannelInflow, SacramentoReleaseReachesTheChannelWhole)
{
    file_edits edits = long_term_channel(rain_event("one", 1) + rain_event("two", 2), "1998 07 03 00 00", 3,
                                         "SACRAMENTO sac.par\n");
    edits.push_back({"channel.prj", replaced("START_DATE        2000 01 01\nSTART_TIME        12 00\n", "")});
    const example_result r = run_example_variant("channel", "channel.prj", edits, {"channel.sum"});
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string& sum = r.files.at("channel.sum");
    // The soil took all rain in: all the channel holds or gave the outlet
    // came from the store.
    EXPECT_NEAR(printed_volume(sum, "Total amount of infiltration="), 60.0, 0.01) << sum;
    const double released = printed_volume(sum, "Volume of outflow=");
    const double taken = printed_volume(sum, "Total amount of discharge=") +
                         printed_volume(sum, "Final volume in channels=") -
                         printed_volume(sum, "Initial volume in channels=");
    EXPECT_GT(released, 80.0) << sum;
    EXPECT_LE(taken, released + 0.06) << sum;
    EXPECT_GE(taken, released - 1.5) << sum;
    EXPECT_NEAR(printed_volume(sum, "Total lateral inflow into channels="), taken, 0.02) << sum;
    EXPECT_NEAR(printed_volume(sum, "Overall mass balance error ="), 0.0, 0.5) << sum;
    int events = 0;
    for (size_t at = sum.find("mass conservation error:"); at != std::string::npos;
         at = sum.find("mass conservation error:", at + 1), ++events)
        EXPECT_NEAR(std::strtod(sum.c_str() + at + 24, nullptr), 0.0, 0.5) << "event " << events + 1 << "\n" << sum;
    EXPECT_EQ(events, 2);
}

// Two morning storms on a soil too slow to take them leave ponds that the
// afternoon sun evaporates. Under the Sacramento store the balances counted
// only the store's ET: the ponds' 4.11 m3 left the surface unbooked, and the
// overall balance read -1.04 % (the event balances open by what evaporated
// before their close). The run's evaporation is the store's and the ponds'.
TEST(LumpedChannelInflow, SacramentoBalancesCountWhatEvaporatesFromPonds)
{
    std::string rain = rain_event("one", 1) + rain_event("two", 2);
    for (const auto& [from, to] :
         {std::pair<std::string, std::string>{" 12 0 0.0", " 8 0 0.0"}, {" 13 0 20.0", " 9 0 20.0"}})
        for (size_t at = rain.find(from); at != std::string::npos; at = rain.find(from, at + 1))
            rain.replace(at, from.size(), to);
    file_edits edits = long_term_channel(rain, "1998 07 03 00 00", 3, "SACRAMENTO sac.par\n");
    edits.push_back({"channel.prj", replaced("START_DATE        2000 01 01\nSTART_TIME        12 00\n", "")});
    edits.push_back({"channel.prj", set_card("MANNING_N", "5.0")});
    edits.push_back({"k.map", [](std::string g) {
                         for (size_t at = g.find("1.0"); at != std::string::npos; at = g.find("1.0", at + 1))
                             g.replace(at, 3, "0.05");
                         return g;
                     }});
    const example_result r = run_example_variant("channel", "channel.prj", edits, {"channel.sum"});
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string& sum = r.files.at("channel.sum");
    const double ponds = printed_volume(sum, "Total direct evaporation=");
    EXPECT_GT(ponds, 2.0) << sum;
    EXPECT_NEAR(printed_volume(sum, "Total amount of evaporation="),
                printed_volume(sum, "Volume of ET=") + ponds, 0.06)
        << sum;
    EXPECT_NEAR(printed_volume(sum, "Overall mass balance error ="), 0.0, 1e-4) << sum;
    EXPECT_NEAR(printed_volume(sum, "Mass balance error of surface components ="), 0.0, 1e-4) << sum;
    int events = 0;
    for (size_t at = sum.find("mass conservation error:"); at != std::string::npos;
         at = sum.find("mass conservation error:", at + 1), ++events)
        EXPECT_NEAR(std::strtod(sum.c_str() + at + 24, nullptr), 0.0, 1e-4) << "event " << events + 1;
    EXPECT_EQ(events, 2);
}

// The Sacramento store under the channel example for three hours: what the
// channel takes from it is the groundwater's gain to the river of the
// surface balance, which missed it and read -43.56 %. The real error is the
// channel's own balance from its printed lines (what came in laterally left
// at the outlet or is in it), over the rain.
TEST(LumpedChannelInflow, SacramentoSurfaceBalanceCountsTheStoresWater)
{
    const example_result r = run_example_variant(
        "channel", "channel.prj",
        {{"channel.prj", appended("SACRAMENTO sac.par\n")},
         {"channel.prj", replaced("TOT_TIME          60", "TOT_TIME          180")},
         {"sac.par", whole(sacramento)}},
        {"channel.sum"});
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string& sum = r.files.at("channel.sum");
    const double rain = printed_volume(sum, "Total amount of precip=");
    const double lateral = printed_volume(sum, "Total lateral inflow into channels=");
    // The store gave the channel more than 10 m3 besides the rain's runoff.
    EXPECT_GT(lateral, rain + 10.0) << sum;
    const double open = lateral - printed_volume(sum, "Total amount of discharge=") -
                        printed_volume(sum, "Final volume in channels=");
    EXPECT_NEAR(open, 0.0, 0.015) << sum;
    EXPECT_NEAR(printed_volume(sum, "Mass balance error of surface components ="), open / rain * 100.0, 0.05)
        << sum;
    EXPECT_NEAR(printed_volume(sum, "Mass balance error of surface components ="), 0.0, 1e-4) << sum;
}

// The channel point inputs and sinks pass the run's edge under the
// Sacramento store as without it. Its balances left them out: a source of
// 2 l/s into the channel example's ditch for three hours (21.6 m3) read
// -5.81 % for the event, -57.6 % for the surface and 5.81 % overall, exit 0.
TEST(LumpedChannelInflow, SacramentoBalancesCountTheChannelPointInputs)
{
    // The sink draws 0.5 l/s from the ditch once the rain has filled it.
    const struct {
        const char* points;
        double sink;
    } cases[] = {
        {"NUMPT 1\nPOINT 2 1 0.002\n", 0.0},
        {"NUMPT 2\nPOINT 2 1 0.002\nPOINT 4 1 0\nNRPDS 1\nINPUT 2000 1 1 12 30 0.002 -0.0005\n", 4.5}};
    for (const auto& [points, sink] : cases) {
        SCOPED_TRACE(points);
        const example_result r =
            run_example_variant("channel", "channel.prj",
                                {{"channel.prj", appended("SACRAMENTO sac.par\nCHAN_POINT_INPUT p.pts\n")},
                                 {"channel.prj", replaced("TOT_TIME          60", "TOT_TIME          180")},
                                 {"sac.par", whole(sacramento)},
                                 {"p.pts", whole(points)}},
                                {"channel.sum"});
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string& sum = r.files.at("channel.sum");
        EXPECT_NEAR(printed_volume(sum, "volume of stream point sources:"), 21.6, 0.05) << sum;
        EXPECT_NEAR(printed_volume(sum, "volume of stream point sinks:"), sink, 0.05) << sum;
        EXPECT_NEAR(printed_volume(sum, "mass conservation error:"), 0.0, 1e-4) << sum;
        EXPECT_NEAR(printed_volume(sum, "Overall mass balance error ="), 0.0, 1e-4) << sum;
        EXPECT_NEAR(printed_volume(sum, "Mass balance error of surface components ="), 0.0, 1e-4) << sum;
    }
}

// The overland boundaries pass the run's edge under the Sacramento store
// too: the strip example's 450 m3 let in through its discharge boundary
// read -100 % for the surface and 25.17 % overall, exit 0. (Without a
// channel the store keeps what it releases, which the balance counts.)
TEST(LumpedChannelInflow, SacramentoBalancesCountTheOverlandBoundaries)
{
    const example_result r = run_example_variant(
        "strip", "strip_bc.prj",
        {{"strip_bc.prj", appended("SACRAMENTO sac.par\n")}, {"sac.par", whole(sacramento)}},
        {"strip_bc.sum"});
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string& sum = r.files.at("strip_bc.sum");
    EXPECT_NEAR(printed_volume(sum, "Volume gained from specified discharge boundary:"), 450.0, 0.01) << sum;
    EXPECT_NEAR(printed_volume(sum, "Overall mass balance error ="), 0.0, 1e-4) << sum;
    EXPECT_NEAR(printed_volume(sum, "Mass balance error of surface components ="), 0.0, 1e-4) << sum;
}

// A Sacramento run of an hour and a half split from the next by the channel
// hotstart: the store's release of its last hour is partly on its way when
// the first run ends. The depth hotstart carries it on its last line, the
// next run's channel takes it at its first step, and both runs count it as
// the store's water (the first at its end, the next at its start), so both
// balances close. Before, the hotstart dropped it and the first run's
// balance lost it (-0.63 %). The next run from the same hotstart with no
// release on that line takes exactly that much less into its channel. An
// older file's line, the two volumes without the seconds to the stores'
// next step, still reads, and its balances close too.
TEST(LumpedChannelInflow, SacramentoReleaseOnItsWayCarriesOverAHotstart)
{
    const file_edits sac = {{"channel.prj", appended("SACRAMENTO sac.par\n")}, {"sac.par", whole(sacramento)}};
    file_edits first = sac;
    first.push_back({"channel.prj", replaced("TOT_TIME          60", "TOT_TIME          90")});
    first.push_back({"channel.prj", appended("WRITE_CHAN_HOTSTART part\n")});
    const example_result a =
        run_example_variant("channel", "channel.prj", first, {"channel.sum", "part.dht", "part.qht"});
    ASSERT_EQ(a.status, 0) << a.output;
    const std::string& dht = a.files.at("part.dht");
    const size_t at = dht.rfind("LUMPED_RELEASE ");
    ASSERT_NE(at, std::string::npos) << dht;
    char* end = nullptr;
    const double release = std::strtod(dht.c_str() + at + 15, &end);
    char* after = nullptr;
    EXPECT_EQ(std::strtod(end, &after), 0.0) << dht; // no conceptual groundwater store
    // The first run took the 13:00 step: the next is half an hour on.
    EXPECT_NEAR(std::strtod(after, nullptr), 1800.0, 1e-3) << dht;
    EXPECT_GT(release, 1.0) << dht;
    EXPECT_NEAR(printed_volume(a.files.at("channel.sum"), "Overall mass balance error ="), 0.0, 1e-4)
        << a.files.at("channel.sum");

    auto next = [&](const std::string& depths) {
        file_edits e = sac;
        e.push_back({"channel.prj", set_card("START_TIME", "13 30")});
        e.push_back({"channel.prj", appended("READ_CHAN_HOTSTART part\n")});
        e.push_back({"part.dht", whole(depths)});
        e.push_back({"part.qht", whole(a.files.at("part.qht"))});
        const example_result r = run_example_variant("channel", "channel.prj", e, {"channel.sum"});
        EXPECT_EQ(r.status, 0) << r.output;
        return r.files.count("channel.sum") ? r.files.at("channel.sum") : std::string();
    };
    const std::string with = next(dht), without = next(dht.substr(0, at) + "LUMPED_RELEASE 0 0" + after),
                      older = next(dht.substr(0, at) + std::string(dht, at, after - dht.c_str() - at) + "\n");
    for (const std::string* sum : {&with, &without, &older}) {
        EXPECT_NEAR(printed_volume(*sum, "mass conservation error:"), 0.0, 1e-4) << *sum;
        EXPECT_NEAR(printed_volume(*sum, "Overall mass balance error ="), 0.0, 1e-4) << *sum;
        EXPECT_NEAR(printed_volume(*sum, "Mass balance error of surface components ="), 0.0, 1e-4) << *sum;
    }
    EXPECT_NEAR(printed_volume(with, "Total lateral inflow into channels=") -
                    printed_volume(without, "Total lateral inflow into channels="),
                release, 0.01)
        << with;
    EXPECT_NEAR(printed_volume(with, "Initial volume in groundwater=") -
                    printed_volume(without, "Initial volume in groundwater="),
                release, 0.01)
        << with;
}

// No hotstart holds the Sacramento stores: a run started from them fills the
// stores again from the parameter file, and nothing said so. The channel
// example under these stores, stopped at 90 minutes and restarted from its
// channel hotstart for 90 more, began its second part with the 334.5 m3 the
// first began with instead of the 322.6 m3 it ended with, and the two parts
// let out 23.8 m3 where the run made whole let out 20.4 (each balance 0).
// The run that writes the hotstart names the stores' end contents as the
// parameter file gives them, and a file that holds them goes on from there.
TEST(LumpedChannelInflow, SacramentoStoresThatNoHotstartHoldsAreNamedForTheParameterFile)
{
    const std::string from_file =
        "TORVA_SACRAMENTO\nuztwm 20\nuzfwm 20\nuzk 0.3\nzperc 40\nrexp 1.5\nlztwm 100\n"
        "lzfsm 50\nlzfpm 100\nlzsk 0.1\nlzpk 0.01\npfree 0.3\nsaved 0\n";
    const file_edits first = {{"channel.prj", appended("SACRAMENTO sac.par\nWRITE_CHAN_HOTSTART part\n")},
                              {"channel.prj", replaced("TOT_TIME          60", "TOT_TIME          90")},
                              {"sac.par", whole(sacramento)}};
    const example_result a =
        run_example_variant("channel", "channel.prj", first, {"channel.sum", "part.dht", "part.qht"});
    ASSERT_EQ(a.status, 0) << a.output;
    const std::string named =
        "Warning: the hotstarts of this run (part.dht) hold no Sacramento stores: a run "
        "started from them fills them again from the parameter file sac.par. This run ended "
        "them at uztwc ";
    const size_t at = a.output.find(named);
    ASSERT_NE(at, std::string::npos) << a.output;
    double c[5] = {};
    ASSERT_EQ(std::sscanf(a.output.c_str() + at + named.size(),
                          "%lf, uzfwc %lf, lztwc %lf, lzfsc %lf and lzfpc %lf", &c[0], &c[1], &c[2], &c[3],
                          &c[4]),
              5)
        << a.output;
    const char* keys[] = {"uztwc", "uzfwc", "lztwc", "lzfsc", "lzfpc"};
    std::string ended = from_file;
    for (int k = 0; k < 5; ++k)
        ended += std::string(keys[k]) + " " + std::to_string(c[k]) + "\n";
    const example_result b =
        run_example_variant("channel", "channel.prj",
                            {{"channel.prj", appended("SACRAMENTO sac.par\nREAD_CHAN_HOTSTART part\n")},
                             {"channel.prj", set_card("START_TIME", "13 30")},
                             {"channel.prj", replaced("TOT_TIME          60", "TOT_TIME          90")},
                             {"part.dht", whole(a.files.at("part.dht"))},
                             {"part.qht", whole(a.files.at("part.qht"))},
                             {"sac.par", whole(ended)}},
                            {"channel.sum"});
    ASSERT_EQ(b.status, 0) << b.output;
    const example_result w =
        run_example_variant("channel", "channel.prj",
                            {{"channel.prj", appended("SACRAMENTO sac.par\n")},
                             {"channel.prj", replaced("TOT_TIME          60", "TOT_TIME          180")},
                             {"sac.par", whole(sacramento)}},
                            {"channel.sum"});
    ASSERT_EQ(w.status, 0) << w.output;
    const std::string &first_sum = a.files.at("channel.sum"), &next_sum = b.files.at("channel.sum"),
                      &whole_sum = w.files.at("channel.sum");
    EXPECT_NEAR(printed_volume(next_sum, "Initial volume="), printed_volume(first_sum, "Final volume="),
                0.05);
    EXPECT_NEAR(printed_volume(next_sum, "Final volume="), printed_volume(whole_sum, "Final volume="), 0.05);
    EXPECT_NEAR(printed_volume(first_sum, "Volume of outflow=") +
                    printed_volume(next_sum, "Volume of outflow="),
                printed_volume(whole_sum, "Volume of outflow="), 0.15);
}

// The stores step on the hour from the run's start, and a run steps them at
// its start: a run continued from a hotstart written on the stores' hour
// took that step again. The channel example under uniform rain, split at
// 13:00 into 60 and 120 minutes: under the Sacramento stores the parts let
// out 11.9 + 12.3 = 24.2 m3 against the whole run's 20.4 and ended the
// stores at 310.3 m3 against 314.1; under the conceptual groundwater store
// the channel got 3.38 + 6.40 = 9.78 m3 against 8.10. The channel hotstart
// now carries the seconds to each store's next step, and the parts add up
// to the whole.
TEST(LumpedChannelInflow, StoresSplitOnTheirHourByAHotstartStepAsTheWholeRun)
{
    const struct {
        const char* card;
        std::string parameters;
        std::string ended; // how the warning of a hotstart run names the end contents
        std::vector<std::string> keys;
        std::vector<std::string> adding; // summary lines the parts add up
        std::string cards;
    } stores[] = {
        {"SACRAMENTO", sacramento, "hold no Sacramento stores", {"uztwc", "uzfwc", "lztwc", "lzfsc", "lzfpc"},
         {"Volume of outflow=", "Total amount of discharge="}, ""},
        {"CONCEPTUAL_GW", conceptual, "hold no conceptual groundwater store", {"slow_content", "fast_content"},
         {"Total conceptual groundwater to channels=", "Total amount of discharge="}, "LINKS links.map\n"},
    };
    for (const auto& store : stores) {
        SCOPED_TRACE(store.card);
        // Each part under rain for all its length, and each writes its
        // hotstarts, so each names its stores' end contents.
        const auto part = [&](const char* start, int minutes, const std::string& parameters) {
            file_edits e = {{"channel.prj", appended(std::string(store.card) + " lumped.par\nWRITE_OV_HOTSTART "
                                                     "end.ovh\nWRITE_CHAN_HOTSTART end\n")},
                            {"channel.prj", set_card("START_TIME", start)},
                            {"channel.prj", set_card("TOT_TIME", std::to_string(minutes))},
                            {"channel.prj", set_card("RAIN_DURATION", std::to_string(minutes))},
                            {"channel.prj", appended(store.cards)},
                            {"lumped.par", whole(parameters)},
                            {"links.map", whole(links)}};
            return e;
        };
        const example_result w = run_example_variant("channel", "channel.prj",
                                                     part("12 00", 180, store.parameters), {"channel.sum"});
        ASSERT_EQ(w.status, 0) << w.output;
        const example_result a = run_example_variant("channel", "channel.prj",
                                                     part("12 00", 60, store.parameters),
                                                     {"channel.sum", "end.ovh", "end.dht", "end.qht"});
        ASSERT_EQ(a.status, 0) << a.output;

        // The second part's parameter file holds the contents the first
        // named.
        const auto named = [&](const std::string& out) {
            std::vector<double> v;
            const size_t at = out.find(store.ended);
            EXPECT_NE(at, std::string::npos) << out;
            for (const std::string& key : store.keys) {
                const size_t k = at == std::string::npos ? at : out.find(" " + key + " ", at);
                EXPECT_NE(k, std::string::npos) << key << "\n" << out;
                v.push_back(k == std::string::npos ? 0.0 : std::strtod(out.c_str() + k + key.size() + 2, nullptr));
            }
            return v;
        };
        std::string parameters = store.parameters;
        const std::vector<double> first_end = named(a.output);
        for (size_t k = 0; k < store.keys.size(); ++k) {
            const size_t at = parameters.find("\n" + store.keys[k] + " ");
            ASSERT_NE(at, std::string::npos);
            const size_t end = parameters.find('\n', at + 1);
            parameters.replace(at + 1, end - at - 1, store.keys[k] + " " + std::to_string(first_end[k]));
        }
        file_edits e = part("13 00", 120, parameters);
        e.push_back({"channel.prj", appended("READ_OV_HOTSTART part.ovh\nREAD_CHAN_HOTSTART part\n")});
        e.push_back({"part.ovh", whole(a.files.at("end.ovh"))});
        e.push_back({"part.dht", whole(a.files.at("end.dht"))});
        e.push_back({"part.qht", whole(a.files.at("end.qht"))});
        const example_result b = run_example_variant("channel", "channel.prj", e, {"channel.sum"});
        ASSERT_EQ(b.status, 0) << b.output;

        const std::vector<double> whole_end = named(w.output), second_end = named(b.output);
        for (size_t k = 0; k < store.keys.size(); ++k)
            EXPECT_NEAR(second_end[k], whole_end[k], 2e-6) << store.keys[k];
        const std::string &ws = w.files.at("channel.sum"), &as = a.files.at("channel.sum"),
                          &bs = b.files.at("channel.sum");
        for (const std::string& line : store.adding)
            EXPECT_NEAR(printed_volume(as, line) + printed_volume(bs, line), printed_volume(ws, line), 0.011)
                << line << "\n" << as << bs << ws;
        for (const std::string* sum : {&ws, &as, &bs})
            EXPECT_NEAR(printed_volume(*sum, "Overall mass balance error ="), 0.0, 1e-4) << *sum;
    }
}

// Grid-stream entries that take none of the Sacramento discharge (a share of
// 0, a node of a structure link) leave it to the others. They stopped the
// run at start-up with "Problem, gst_sac_weight <=0.0", naming no file.
TEST(LumpedChannelInflow, SacramentoPassesOverEntriesThatTakeNone)
{
    const struct {
        const char* label;
        const char* example;
        const char* gst;
        text_edit extra_entry;
    } cases[] = {
        {"a share of 0", "channel", "channel.gst",
         replaced("NUMNODES 1\nLINKNODE 1 1 1.0\n", "NUMNODES 2\nLINKNODE 1 1 1.0\nLINKNODE 1 2 0.0\n")},
        {"a structure link's node", "structure", "structure.gst",
         [](std::string t) {
             return replaced("STREAMCELLS 4", "STREAMCELLS 5")(std::move(t)) +
                    "CELLIJ 3 3\nNUMNODES 1\nLINKNODE 2 1 1.0\n";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string prj = std::string(c.example) + ".prj", sum_name = std::string(c.example) + ".sum";
        file_edits edits = {{prj, appended("SACRAMENTO sac.par\n")}, {"sac.par", whole(sacramento)}};
        const example_result plain = run_example_variant(c.example, prj, edits, {sum_name});
        ASSERT_EQ(plain.status, 0) << plain.output;
        edits.push_back({c.gst, c.extra_entry});
        const example_result r = run_example_variant(c.example, prj, edits, {sum_name});
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string& a = plain.files.at(sum_name);
        const std::string& b = r.files.at(sum_name);
        EXPECT_GT(printed_volume(b, "volume of base flow from Sacramento:"), 1.0) << b;
        for (const char* label : {"volume of base flow from Sacramento:", "lateral flow into channel",
                                  "volume of discharge:", "final volume in channels (cu. m):"})
            EXPECT_EQ(printed_volume(a, label), printed_volume(b, label)) << label;
    }
    // With no entry to take it the run stops, naming the file.
    const example_result none = run_example_variant(
        "channel", "channel.prj",
        {{"channel.prj", appended("SACRAMENTO sac.par\n")},
         {"sac.par", whole(sacramento)},
         {"channel.gst", [](std::string t) {
              for (std::size_t at; (at = t.find(" 1.0\n")) != std::string::npos;)
                  t.replace(at, 5, " 0.0\n");
              return t;
          }}});
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.output.find("Error: no entry of the grid-stream file channel.gst takes the Sacramento "
                               "discharge"),
              std::string::npos)
        << none.output;
}
