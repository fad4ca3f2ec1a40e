// The nutrient channel example end to end through the executable: rain that
// carries a tracer and the nutrient module's water constituents runs off a
// hillside into a ditch. The overland, channel and global balances close
// with mass still on the land and in the ditch at the end, one and four
// threads print the same files, and the channel totals are the sums of the
// stream series they are made of.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "quality/summary_text.h"
#include "support/example_variant.h"
#include "support/golden_compare.h"
#include "support/test_support.h"

using namespace torva_test;
using summary_text::section;
using summary_text::value;

namespace
{

const char* const example_files[] = {"channel.prj", "chan.msk", "chan.ele", "chan.chn",   "chan.gst",
                                     "chan.idx",    "chan.cmt", "chan.env", "chan_st.idx"};

const char* const outputs[] = {"channel.sum", "channel.otl", "channel.tn",  "channel.tkn", "channel.tp",
                               "no2_st.mass", "no2_st.conc", "no3_st.mass", "no3_st.conc", "op_st.mass",
                               "op_st.conc",  "dp_st.mass",  "dp_st.conc"};

void run_example(const std::string& folder, int threads)
{
    for (const char* name : example_files)
        write_file(folder + "/" + name, read_file(std::string(TORVA_EXAMPLES) + "/nutrients/" + name));
    std::string out;
    ASSERT_EQ(run_command("cd '" + folder + "' && OMP_NUM_THREADS=" + std::to_string(threads) + " '" +
                              torva_exe() + "' channel.prj 2>&1",
                          out),
              0)
        << out;
    ASSERT_EQ(out.find("not available yet"), std::string::npos) << out;
}

// The values of a link/node file of one link, one vector per output time.
std::vector<std::vector<double>> linknode_steps(const std::string& text)
{
    std::vector<std::vector<double>> steps;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, 2, "TS") != 0)
            continue;
        std::getline(in, line);
        std::istringstream row(line);
        int entries = 0, code = 0;
        row >> entries;
        std::vector<double> v;
        double x = 0.0;
        for (int k = 0; k < entries && row >> code >> x; ++k)
            v.push_back(x);
        steps.push_back(v);
    }
    return steps;
}

} // namespace

TEST(NutrientChannelExample, BalancesCloseWithMassInTransitOnEveryThreadCount)
{
    scratch_dir one("nutr_chan1");
    scratch_dir four("nutr_chan4");
    run_example(one.path(), 1);
    run_example(four.path(), 4);
    const std::string sum = read_file(one.file("channel.sum"));

    // Every run balance of every constituent: overland, channel, global.
    const std::string run = sum.substr(sum.find("Overland Transport Summaries"));
    int found = 0;
    for (const char* label : {"Contam mass balance error", "Dissolved mass balance error"})
        for (std::size_t at = 0; (at = run.find(label, at)) != std::string::npos; ++at, ++found)
            EXPECT_LT(std::fabs(value(run.substr(at), label)), 0.1) << run.substr(at, 80);
    EXPECT_EQ(found, 30) << "ten constituents, three balances each";

    // The rain's nitrate, 60 mm/h for 20 min on 1,500 m2 at 50 mg/L, is
    // partly still in the ditch and on the land when the run ends.
    const std::string global = section(sum, "Contaminant Transport Global Summary for Nitrate (NO3-)");
    EXPECT_NEAR(value(global, "Precipitation inputs"), 30.0 * 50.0 / 1000.0, 0.0051) << global;
    EXPECT_GT(value(global, "Total final Mass"), 0.005) << global;
    const std::string channel =
        section(sum.substr(sum.find("Channel Transport Summaries")), "Transport Summary for Nitrate (NO3-)");
    EXPECT_GT(value(channel, "Final Mass in Channels"), 0.005) << channel;
    EXPECT_GT(value(channel, "Mass gain from overland"), 1.0) << channel;
    EXPECT_GT(value(channel, "Outlet mass flux"), 1.0) << channel;

    for (const char* name : outputs)
        EXPECT_EQ(read_file(one.file(name)), read_file(four.file(name))) << name;
}

// A run that ends while the rain still runs off into the ditch, on 45 s
// channel steps under 60 s overland steps: the nodes take each overland
// step's load over their own steps, so at the end part of what the land
// sent is on its way. The global final mass counts it once: 0.08 kg of
// nitrate (the land sent 0.99 kg, the ditch took 0.91) was missing from
// it, a global balance of 6.86 percent for every constituent, exit 0.
TEST(NutrientChannelExample, MassOnItsWayToTheDitchAtTheEndIsCounted)
{
    const example_result r = run_example_variant(
        "nutrients", "channel.prj",
        {{"channel.prj", replaced("TOT_TIME          25", "TOT_TIME          15")},
         {"channel.prj", replaced("TIMESTEP          5", "TIMESTEP          60")},
         {"channel.prj", appended("ST_TIME_STEP      45\n")}},
        {"channel.sum"});
    ASSERT_EQ(r.status, 0) << r.output.substr(r.output.size() > 3000 ? r.output.size() - 3000 : 0);
    const std::string& sum = r.files.at("channel.sum");
    const std::string ov = section(sum.substr(sum.find("Overland Transport Summaries")),
                                   "Transport Summary for Nitrate (NO3-)");
    const std::string chan = section(sum.substr(sum.find("Channel Transport Summaries")),
                                     "Transport Summary for Nitrate (NO3-)");
    const std::string global = section(sum, "Contaminant Transport Global Summary for Nitrate (NO3-)");
    const double on_its_way = value(ov, "Mass loss to stream") - value(chan, "Mass gain from overland");
    ASSERT_GT(on_its_way, 0.05) << ov << chan;
    EXPECT_NEAR(value(global, "Total final Mass"),
                value(ov, "Final Dissolved mass on ov") + value(chan, "Final Mass in Channels") + on_its_way, 0.02)
        << global;
    int found = 0;
    for (std::size_t at = 0; (at = sum.find("Contam mass balance error", at)) != std::string::npos; ++at, ++found)
        EXPECT_LT(std::fabs(value(sum.substr(at), "Contam mass balance error")), 5e-5) << sum.substr(at, 80);
    EXPECT_GE(found, 20) << "the channel and global blocks of ten constituents";
}

// The channel totals (mg) against the stream masses (kg) they sum, node by
// node at every output time: total phosphorus is organic plus dissolved P,
// and total nitrogen less Kjeldahl nitrogen is nitrite plus nitrate.
TEST(NutrientChannelExample, ChannelTotalsAreTheSumsOfTheirSpecies)
{
    scratch_dir dir("nutr_chan_totals");
    run_example(dir.path(), 1);
    const golden_tolerance tol{1e-6, 1e-5};
    for (const char* name : {"channel.tn", "channel.tkn", "channel.tp"})
        EXPECT_TRUE(matches_golden(std::string("nutrient_") + name, read_file(dir.file(name)), tol)) << name;

    // Written at the map times, every 5 min of the 25 min run (the outlet
    // hydrograph is written every minute): the header says so.
    for (const char* name : {"channel.tn", "no3_st.conc"}) {
        const std::string text = read_file(dir.file(name));
        EXPECT_NE(text.find("\nTIME_STEP     5\nNUM_TS        5\n"), std::string::npos) << name << "\n"
                                                                                        << text;
    }

    auto steps = [&](const char* name) { return linknode_steps(read_file(dir.file(name))); };
    const auto tn = steps("channel.tn"), tkn = steps("channel.tkn"), tp = steps("channel.tp");
    const auto no2 = steps("no2_st.mass"), no3 = steps("no3_st.mass"), op = steps("op_st.mass"),
               dp = steps("dp_st.mass");
    ASSERT_EQ(tn.size(), 5u) << "map times 0, 5, 10, 15 and 20 min";
    for (const auto* s : {&tkn, &tp, &no2, &no3, &op, &dp})
        ASSERT_EQ(s->size(), tn.size());
    double largest = 0.0;
    for (std::size_t t = 0; t < tn.size(); ++t) {
        ASSERT_EQ(tn[t].size(), 5u) << "five nodes";
        for (std::size_t n = 0; n < 5; ++n) {
            SCOPED_TRACE("output time " + std::to_string(t) + ", node " + std::to_string(n + 1));
            // The species print five decimals of a kilogram: 0.01 g.
            EXPECT_NEAR(tp[t][n], (op[t][n] + dp[t][n]) * 1e6, 10.0 + 1e-4 * tp[t][n]);
            EXPECT_NEAR(tn[t][n] - tkn[t][n], (no2[t][n] + no3[t][n]) * 1e6, 10.0 + 1e-4 * tn[t][n]);
            EXPECT_GE(tn[t][n], tkn[t][n]);
            largest = std::max(largest, tn[t][n]);
        }
    }
    EXPECT_GT(largest, 1000.0) << "the ditch carries grams of nitrogen";
}

// A channel total whose file cannot be opened stops the run at start-up
// with its own object in the open-file message, and says where it looked.
TEST(NutrientChannelExample, ChannelTotalThatCannotBeOpenedIsNamed)
{
    const std::pair<const char*, const char*> totals[] = {
        {"TOTAL_CHAN_N      channel.tn", "output total channel nitrogen"},
        {"TOTAL_CHAN_KN     channel.tkn", "output total channel Kjeldahl nitrogen"},
        {"TOTAL_CHAN_P      channel.tp", "output total channel phosphorus"},
    };
    for (const auto& t : totals) {
        const std::string card = t.first;
        const std::string name = card.substr(card.rfind(' ') + 1);
        expect_variant({card,
                        "nutrients",
                        "channel.prj",
                        {{"channel.prj", replaced(card, card.substr(0, card.find(' ')) + " gone/" + name)}},
                        {std::string("Error: Unable to open ") + t.second + " file.\n  (File: gone/" + name +
                         ")\n  Looked for: "}});
    }
}

// A stream map of initial concentrations (one per link) is taken when no
// value lies below 0; a negative one stops the run naming file, link and
// card, as its grid and table neighbours do.
TEST(NutrientChannelExample, StreamMapOfInitialConcentrations)
{
    auto with_map = [](const char* value) {
        return file_edits{{"sno3.map", whole(std::string("STREAM_MAP\nLINKS 1\n") + value + "\n")},
                          {"channel.prj", appended("ST_INIT_NO3 sno3.map\n")}};
    };
    expect_variant({"map of 2 mg/L", "nutrients", "channel.prj", with_map("2"),
                    {"Assigning parameters from a continuous map for the stream constituent Nitrate (NO3-)\n"},
                    0});
    expect_variant({"map of -2 mg/L", "nutrients", "channel.prj", with_map("-2"),
                    {"Error: file sno3.map, link 1: the initial channel concentration of Nitrate (NO3-) "
                     "(ST_INIT_NO3) -2 mg/L lies below 0.\n"}});
    // A map the reader refuses is named by its card: it was called a stream
    // index map, as the maps of IDs are.
    expect_variant({"map of 2 links", "nutrients", "channel.prj",
                    {{"sno3.map", whole("STREAM_MAP\nLINKS 2\n2 2\n")},
                     {"channel.prj", appended("ST_INIT_NO3 sno3.map\n")}},
                    {"Error: ST_INIT_NO3 map sno3.map, line 2: the map gives 2 links; the channel input file has "
                     "1.\nError: the stream map sno3.map of the Nitrate (NO3-) constituent cannot be read.\n"}});
    // The stream id map of the aquatic environment file says why it is refused.
    expect_variant({"stream id map of 2 links", "nutrients", "channel.prj",
                    {{"chan_st.idx", whole("STREAM_MAP\nLINKS 2\n1 1\n")}},
                    {"Error: stream index map chan_st.idx, line 2: the map gives 2 links; the channel input file "
                     "has 1.\nError: the stream id map chan_st.idx of the aquatic environment file cannot be "
                     "read.\n"}});
}

// Water a cell holds in its depressions after the storm evaporates in the
// afternoon sun, and the nitrate it held stays on the land, booked as
// uptake (negative). The event summary's overland balance of a nutrient
// left that exchange out without soil transport, so every nutrient showed
// the same error where the run's balance closed. The hillside on 2-minute
// steps, its rain followed by seven dry hours in the same event: the upper
// row holds 0.5 mm and dries, the middle row 6 mm and keeps some water, and
// the tight soil takes nothing in.
TEST(NutrientChannelExample, EventOverlandBalanceCountsWhatDryingCellsLeaveOnTheLand)
{
    auto grid = [](const std::string& rows) {
        return whole("north: 30.00\nsouth: 0.00\neast: 50.00\nwest: 0.00\nrows: 3\ncols: 5\n" + rows);
    };
    auto uniform = [&](const char* x) {
        const std::string row = std::string(x) + " " + x + " " + x + " " + x + " " + x + "\n";
        return grid(row + row + row);
    };
    std::string weather;
    for (int hour = 0; hour < 24; ++hour)
        weather += "1998 7 1 " + std::to_string(hour) + " 29.92 20 2 10 86 0.0 0.0\n";
    const std::string rain = "EVENT a storm and an afternoon of sun\nNRGAG 1\nNRPDS 3\nCOORD 25.0 15.0 \"Hill\"\n"
                             "RATES 1998 7 1 12 0  60.0\nRATES 1998 7 1 12 20 0.0\nRATES 1998 7 1 18 0 0.0\n";
    const example_result r = run_example_variant(
        "nutrients", "channel.prj",
        {{"channel.prj", drop_card("TOT_TIME")},
         {"channel.prj", drop_card("PRECIP_UNIF")},
         {"channel.prj", drop_card("RAIN_INTENSITY")},
         {"channel.prj", drop_card("RAIN_DURATION")},
         {"channel.prj", set_card("TIMESTEP", "120")},
         {"channel.prj", set_card("HYD_FREQ", "60")},
         {"channel.prj", set_card("MAP_FREQ", "60")},
         {"channel.prj", set_card("START_DATE", "1998 07 01")},
         {"channel.prj", appended("LONG_TERM\nEND_TIME 1998 07 01 20 00\nLATITUDE 40.0\nLONGITUDE -105.0\n"
                                  "GMT -7\nHMET_KTR sun.hmet\nPRECIP_FILE sun.pre\nET_CALC_PENMAN\n"
                                  "ALBEDO alb.map\nVHEIGHT vh.map\nTCOEFF tc.map\nCANOPY cr.map\n"
                                  "WILTING_POINT wp.map\nINF_REDIST\nCONDUCTIVITY k.map\nCAPILLARY hc.map\n"
                                  "POROSITY por.map\nMOISTURE m0.map\nPORE_INDEX pi.map\nRESIDUAL_SAT rs.map\n"
                                  "RETEN_DEPTH ret.map\n")},
         {"sun.hmet", whole(weather)},
         {"sun.pre", whole(rain)},
         {"alb.map", uniform("0.2")},
         {"vh.map", uniform("0.3")},
         {"tc.map", uniform("0.5")},
         {"cr.map", uniform("100")},
         {"wp.map", uniform("0.1")},
         {"k.map", uniform("0")},
         {"hc.map", uniform("15")},
         {"por.map", uniform("0.45")},
         {"m0.map", uniform("0.25")},
         {"pi.map", uniform("0.25")},
         {"rs.map", uniform("0.03")},
         {"ret.map", grid("0.5 0.5 0.5 0.5 0.5\n6 6 6 6 6\n0 0 0 0 0\n")}},
        {"channel.sum"});
    ASSERT_EQ(r.status, 0) << r.output.substr(r.output.size() > 3000 ? r.output.size() - 3000 : 0);
    const std::string& sum = r.files.at("channel.sum");
    const std::string no3 = section(sum, "Overland Contaminant Transport Summary for Nitrate (NO3-)");
    const double uptake = value(no3, "Uptake from soil");
    ASSERT_LT(uptake, -0.005) << no3;
    // Rain in, less what stayed on the land, is what stayed in the water and
    // what ran into the ditch.
    EXPECT_NEAR(value(no3, "Precipitation gain") + uptake,
                value(no3, "Final Dissolved Mass on Overland") + value(no3, "Lateral flow to streams"), 0.015)
        << no3;
    const std::string event = sum.substr(0, sum.find("Overland Transport Summaries"));
    int found = 0;
    for (std::size_t at = 0; (at = event.find("Dissolved mass balance error", at)) != std::string::npos;
         ++at, ++found)
        EXPECT_LT(std::fabs(value(event.substr(at), "Dissolved mass balance error")), 5e-5)
            << event.substr(at, 80);
    EXPECT_GE(found, 10) << "the overland blocks of the tracer and nine nutrients";
}

// CHAN_DECAY_COEF decays the contaminants alone: at 5,000 per day the
// tracer loses most of what the ditch holds, while the nitrate leaves the
// ditch as it does without decay (1.50 kg of rain: 1.39 kg out of the
// outlet and 0.11 kg left on the land and in the ditch).
TEST(NutrientChannelExample, ChannelDecayLeavesTheNutrientsAlone)
{
    const example_result r = run_example_variant(
        "nutrients", "channel.prj", {{"channel.prj", appended("CHAN_DECAY_COEF 5000\n")}}, {"channel.sum"});
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string& sum = r.files.at("channel.sum");
    const std::string tracer = section(sum, "Contaminant Transport Global Summary for Contaminant     1");
    EXPECT_NEAR(value(tracer, "Mass decay loss"), 0.12, 0.005) << tracer;
    const std::string nitrate = section(sum, "Contaminant Transport Global Summary for Nitrate (NO3-)");
    EXPECT_NEAR(value(nitrate, "Total final Mass"), 0.11, 0.005) << nitrate;
    EXPECT_NEAR(value(nitrate, "Total mass out of system"), 1.39, 0.005) << nitrate;
    EXPECT_NEAR(value(nitrate, "Removed in channels and lakes"), 0.0, 0.005) << nitrate;
    EXPECT_NEAR(value(nitrate, "Contam mass balance error"), 0.0, 1e-4) << nitrate;
}
