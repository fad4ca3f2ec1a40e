// The channel-lake tracer example end to end through the executable: a
// point input carries a decaying tracer down a ditch into a pond, the pond
// spills over a weir into the outlet ditch, and rain with the tracer falls
// on the hillside and the pond. The channel, lake and global balances of
// the event and of the run close, each term shows on both sides of the
// channel-lake exchange, and one and four threads write the same files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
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

const char* const example_files[] = {"lake_tracer.prj", "lake_tracer.msk", "lake_tracer.ele",
                                     "lake_tracer.idx", "lake_tracer.chn", "lake_tracer.gst",
                                     "lake_tracer.cmt", "lake_tracer.pts"};

const double rounding = 0.015; // kilograms are printed to two decimals

// Copies the example into the folder and runs it; returns the summary.
std::string run_example(const scratch_dir& dir, int threads)
{
    for (const char* name : example_files)
        write_file(dir.file(name), read_file(std::string(TORVA_EXAMPLES) + "/channel_lake_tracer/" + name));
    std::string out;
    EXPECT_EQ(run_command("cd '" + dir.path() + "' && OMP_NUM_THREADS=" + std::to_string(threads) + " '" +
                              torva_exe() + "' lake_tracer.prj 2>&1",
                          out),
              0)
        << out.substr(out.size() > 3000 ? out.size() - 3000 : 0);
    return read_file(dir.file("lake_tracer.sum"));
}

// Runs the example with the edits in one thread; returns the summary.
std::string run_variant(const file_edits& edits)
{
    const example_result r =
        run_example_variant("channel_lake_tracer", "lake_tracer.prj", edits, {"lake_tracer.sum"});
    EXPECT_EQ(r.status, 0) << r.output.substr(r.output.size() > 3000 ? r.output.size() - 3000 : 0);
    return r.files.count("lake_tracer.sum") ? r.files.at("lake_tracer.sum") : "";
}

struct balances {
    std::string ov, run_ov, chan, lake, run_chan, run_lake, global;
};

balances sections_of(const std::string& sum)
{
    balances b;
    b.ov = section(sum, "Overland Contaminant Transport Summary for Tracer");
    b.run_ov = section(sum, "Overland Constituent Transport Summary for Constituent");
    b.chan = section(sum, "Channel Contaminant Transport Summary for Tracer");
    b.lake = section(sum, "Lake Contaminant Transport Summary for Tracer");
    b.run_chan = section(sum, "Channel Contaminant Transport Summary for Contaminant");
    b.run_lake = section(sum, "Lake Contaminant Transport Summary for Constituent");
    b.global = section(sum, "Contaminant Transport Global Summary for Contaminant");
    return b;
}

// Every balance of the event and of the run closes, and the run's lake
// totals are the event's (one event).
void expect_balances_close(const balances& b)
{
    for (const std::string* text : {&b.ov, &b.run_ov, &b.chan, &b.lake, &b.run_chan, &b.run_lake, &b.global})
        ASSERT_FALSE(text->empty());
    EXPECT_LT(std::fabs(value(b.ov, "Dissolved mass balance error")), 0.1) << b.ov;
    EXPECT_LT(std::fabs(value(b.run_ov, "Contam mass balance error")), 0.1) << b.run_ov;
    EXPECT_LT(std::fabs(value(b.chan, "Contam mass balance error")), 0.1) << b.chan;
    EXPECT_LT(std::fabs(value(b.lake, "Dissolved mass balance error")), 0.1) << b.lake;
    EXPECT_LT(std::fabs(value(b.run_chan, "Dissolved mass balance error")), 0.1) << b.run_chan;
    EXPECT_LT(std::fabs(value(b.run_lake, "Contam mass balance error")), 0.1) << b.run_lake;
    EXPECT_LT(std::fabs(value(b.global, "Contam mass balance error")), 0.1) << b.global;
    // What the land sends the ditches is what they gain from it, a node the
    // pond takes with what its cells sent it included.
    EXPECT_NEAR(value(b.chan, "Mass gain from overland"), value(b.ov, "Lateral flow to streams"), rounding)
        << b.chan << b.ov;
    // The pond's and the whole run's balances close to their printed digits.
    EXPECT_LT(std::fabs(value(b.lake, "Dissolved mass balance error")), 0.001) << b.lake;
    EXPECT_LT(std::fabs(value(b.global, "Contam mass balance error")), 0.001) << b.global;
    EXPECT_DOUBLE_EQ(value(b.run_lake, "Final Mass in Lakes"), value(b.lake, "Final Dissolved in Lakes"))
        << b.run_lake;
    EXPECT_DOUBLE_EQ(value(b.run_lake, "Initial Mass in Lakes"), value(b.lake, "Initial Dissolved in Lakes"))
        << b.run_lake;
}

} // namespace

TEST(ChannelLakeTracerExample, LakeTermsBookedAndBalancesCloseOnEveryThreadCount)
{
    scratch_dir one("lake_tracer1");
    scratch_dir four("lake_tracer4");
    const std::string sum = run_example(one, 1);
    run_example(four, 4);
    const balances b = sections_of(sum);
    expect_balances_close(b);

    // 0.05 m3/s at 20 mg/L over the 90 minutes.
    EXPECT_NEAR(value(b.chan, "Point source mass gain"), 0.05 * 20.0 * 5400.0 / 1000.0, rounding) << b.chan;
    // What the ditch delivers is the pond's inflow, what the weir passes is
    // the outlet ditch's gain.
    const double inflow = value(b.lake, "Inflow");
    const double outflow = value(b.lake, "Outflow");
    EXPECT_GT(inflow, 1.0) << b.lake;
    EXPECT_GT(outflow, 1.0) << b.lake;
    EXPECT_DOUBLE_EQ(value(b.chan, "Flows to lake"), inflow) << b.chan;
    EXPECT_DOUBLE_EQ(value(b.chan, "Flow from lake to channel"), outflow) << b.chan;
    EXPECT_GT(value(b.lake, "Dissolved decay loss"), 0.1) << b.lake;
    EXPECT_GT(value(b.chan, "Mass decay loss"), 0.0) << b.chan;
    // The rain on the pond carries 50 mg/L.
    const double rain_volume = value(sum, "volume precip to lake:");
    ASSERT_GT(rain_volume, 1.0) << sum;
    EXPECT_NEAR(value(b.lake, "Precip"), rain_volume * 50.0 / 1000.0, 0.006) << b.lake;

    for (const char* name : {"lake_tracer.sum", "lake_tracer.otl", "lake_tracer_lakes.out"})
        EXPECT_EQ(read_file(one.file(name)), read_file(four.file(name))) << name;
}

// From a channel hotstart (stages only) at INIT_CHAN_CONC: the ditches
// start with concentration x their water volume and the pond with
// concentration x its volume, both counted in the event's, the run's and
// the global initial masses, and every balance still closes.
TEST(ChannelLakeTracerExample, InitialConcentrationFillsDitchesAndPond)
{
    // Stages 0.1 m above the node beds of both ditches.
    const std::string sum =
        run_variant({{"start.dht", whole("1 1 99.575\n2 1 99.525\n3 1 99.475\n1 4 99.375\n2 4 99.325\n")},
                     {"start.qht", whole("")},
                     {"lake_tracer.prj", appended("INIT_CHAN_CONC 100\nREAD_CHAN_HOTSTART start\n")}});
    const balances b = sections_of(sum);
    expect_balances_close(b);
    const double channel_volume = value(sum, "Initial volume in channels=");
    const double lake_volume = value(sum, "Initial volume in perennial lakes");
    ASSERT_GT(channel_volume, 1.0) << sum;
    ASSERT_GT(lake_volume, 10.0) << sum;
    const double in_channels = 100.0 * channel_volume / 1000.0;
    const double in_lake = 100.0 * lake_volume / 1000.0;
    EXPECT_NEAR(value(b.chan, "Initial Dissolved Mass in Channels"), in_channels, 0.006) << b.chan;
    EXPECT_NEAR(value(b.run_chan, "Initial Mass in Channels"), in_channels, 0.006) << b.run_chan;
    EXPECT_NEAR(value(b.lake, "Initial Dissolved in Lakes"), in_lake, 0.006) << b.lake;
    EXPECT_NEAR(value(b.global, "Total initial mass"), in_channels + in_lake, 0.011) << b.global;
}

// Six times the inflow behind a weir 0.3 m higher: the pond rises over the
// cells of both ditches next to it (listed in its search order) and takes
// their nodes and the water on those cells. What it takes from the ditches
// and the land is booked on both sides, and every balance of the event and
// of the run still closes.
TEST(ChannelLakeTracerExample, PondTakingDitchNodesKeepsEveryBalance)
{
    const std::string sum = run_variant(
        {{"lake_tracer.chn", replaced("NUMPTS 4\n3 4 3 5 2 4 2 5\n", "NUMPTS 6\n3 4 3 5 2 4 2 5 3 3 3 6\n")},
         {"lake_tracer.chn", replaced("CREST_LOW_ELEV 99.40", "CREST_LOW_ELEV 99.70")},
         {"lake_tracer.pts", replaced("0.05 20.0", "0.3 20.0")}});
    const balances b = sections_of(sum);
    expect_balances_close(b);
    EXPECT_GT(value(b.lake, "Lake/chan exchange"), 0.05) << b.lake;
    EXPECT_DOUBLE_EQ(value(b.chan, "Exchange with lakes (-)"), value(b.lake, "Lake/chan exchange")) << b.chan;
    EXPECT_LT(value(b.lake, "Overland flux"), -1.0) << "the pond spills onto the ditch cells: " << b.lake;
}

// The same pond under base steps of 20 and 25 s, where the run ends after an
// overland step that handed the pond mass and before a channel step that
// takes it. The land had given it up and the pond not yet taken it, so
// neither counted it: at 20 s 53.04 g went missing, an overland balance of
// 5.8359 percent and a global one of 0.1586 percent (exit 0). The land's
// final mass now keeps it until the pond takes it.
TEST(ChannelLakeTracerExample, MassTheLandHandedThePondAtTheRunsEndIsCountedOnce)
{
    for (const char* step : {"20", "25"}) {
        SCOPED_TRACE(std::string("TIMESTEP ") + step);
        const std::string sum = run_variant(
            {{"lake_tracer.chn",
              replaced("NUMPTS 4\n3 4 3 5 2 4 2 5\n", "NUMPTS 6\n3 4 3 5 2 4 2 5 3 3 3 6\n")},
             {"lake_tracer.chn", replaced("CREST_LOW_ELEV 99.40", "CREST_LOW_ELEV 99.70")},
             {"lake_tracer.pts", replaced("0.05 20.0", "0.3 20.0")},
             {"lake_tracer.prj", replaced("TIMESTEP          5", std::string("TIMESTEP          ") + step)},
             {"lake_tracer.prj", replaced("HYD_FREQ          1", "HYD_FREQ          5")}});
        const balances b = sections_of(sum);
        expect_balances_close(b);
        EXPECT_LT(std::fabs(value(b.ov, "Dissolved mass balance error")), 0.001) << b.ov;
    }
}

// The rain on the pond's cells is the pond's, and brings its load once: the
// pond's rain volume at 10,000 mg/L to the lake, the rest to the land, so the
// rain brings the concentration times all the rain. A cell the pond has just
// taken (all its cells at the first channel step, each cell it floods later)
// took the rain's load twice, into the lake with the lake's rain and onto
// the cell, which handed it to the lake too (the example booked 210.06 kg
// with its 21 m3 of rain).
TEST(ChannelLakeTracerExample, RainOnThePondBringsItsLoadOnce)
{
    const file_edits richer = {{"lake_tracer.cmt", replaced("PRECIP_CONC 50", "PRECIP_CONC 10000")}};
    file_edits taking = richer;
    taking.insert(
        taking.end(),
        {{"lake_tracer.chn", replaced("NUMPTS 4\n3 4 3 5 2 4 2 5\n", "NUMPTS 6\n3 4 3 5 2 4 2 5 3 3 3 6\n")},
         {"lake_tracer.chn", replaced("CREST_LOW_ELEV 99.40", "CREST_LOW_ELEV 99.70")},
         {"lake_tracer.pts", replaced("0.05 20.0", "0.3 20.0")}});
    for (const file_edits* edits : {&richer, static_cast<const file_edits*>(&taking)}) {
        const std::string sum = run_variant(*edits);
        const balances b = sections_of(sum);
        expect_balances_close(b);
        const double rain = value(sum, "Total amount of precip=");
        ASSERT_GT(rain, 10.0) << sum;
        EXPECT_NEAR(value(b.global, "Precipitation inputs"), 10.0 * rain, 0.005) << b.global;
        EXPECT_NEAR(value(b.lake, "Precip"), 10.0 * value(sum, "Volume precip to lakes="), 0.051) << b.lake;
    }
}

// The outlet held 0.7 m deep (HEAD_BOUND) stands above the pond's early
// stages: the outlet ditch, fed tracer at its head, flows back over the weir
// into it, carrying the ditch's tracer. The pond took that load at the
// concentration of the routing's first estimate while the ditch gave it at
// the settled one: the ditch's balance read 0.0909 % and the run's global
// one 0.1142 % (exit 0).
TEST(ChannelLakeTracerExample, FlowBackOverTheWeirIntoThePondKeepsEveryBalance)
{
    const std::string sum = run_variant(
        {{"lake_tracer.prj", replaced("CHANNEL_INPUT", "HEAD_BOUND\nBOUND_DEPTH 0.7\nCHANNEL_INPUT")},
         {"lake_tracer.pts", whole("NUMPT 2\nPOINT 1 1 0.05 20.0\nPOINT 1 4 0.05 1000.0\nNRPDS 0\n")}});
    const balances b = sections_of(sum);
    expect_balances_close(b);
    EXPECT_LT(std::fabs(value(b.chan, "Contam mass balance error")), 0.001) << b.chan;
    EXPECT_LT(std::fabs(value(b.run_chan, "Dissolved mass balance error")), 0.001) << b.run_chan;
    // On balance the weir passes tracer back into the pond.
    EXPECT_LT(value(b.lake, "Outflow"), -1.0) << b.lake;
    EXPECT_DOUBLE_EQ(value(b.chan, "Flow from lake to channel"), value(b.lake, "Outflow")) << b.chan;
}

// A point input into the ditch's last node, which the rising pond takes in
// its fifth minute: its water pours into the pond from then on, and so does
// its load. The load was dropped: of the 0.3 m3/s at 20 mg/L and 0.1 m3/s
// at 1,000 mg/L over the 90 minutes (32.4 + 540 kg) the run booked 57.90 kg,
// every balance closed and the pond's point-source line read 0 (exit 0).
TEST(ChannelLakeTracerExample, PointInputIntoANodeThePondTookBringsItsLoadToThePond)
{
    const std::string sum = run_variant(
        {{"lake_tracer.chn", replaced("NUMPTS 4\n3 4 3 5 2 4 2 5\n", "NUMPTS 6\n3 4 3 5 2 4 2 5 3 3 3 6\n")},
         {"lake_tracer.chn", replaced("CREST_LOW_ELEV 99.40", "CREST_LOW_ELEV 99.70")},
         {"lake_tracer.pts", whole("NUMPT 2\nPOINT 1 1 0.3 20.0\nPOINT 3 1 0.1 1000.0\nNRPDS 0\n")}});
    const balances b = sections_of(sum);
    expect_balances_close(b);
    EXPECT_NEAR(value(b.global, "Point source inputs"), (0.3 * 20.0 + 0.1 * 1000.0) * 5400.0 / 1000.0, 0.006)
        << b.global;
    EXPECT_GT(value(b.lake, "Point source"), 100.0) << b.lake;
    EXPECT_NEAR(value(b.lake, "Point source") + value(b.chan, "Point source mass gain"),
                value(b.global, "Point source inputs"), 0.011)
        << b.chan << b.lake;
}

namespace
{

// The lake link's value at every step of a link/node file ("-1" and the
// value); a step whose lake entry is anything else gives NaN.
std::vector<double> lake_entries(const std::string& text)
{
    std::vector<double> v;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, 2, "-1") == 0)
            v.push_back(std::stod(line.substr(2)));
        else if (line.compare(0, 12, "0  -999.999 ") == 0)
            v.push_back(NAN);
    }
    return v;
}

} // namespace

// The nutrient module on the pond: the point input brings nitrogen and
// phosphorus down the ditch into it. The nutrient link/node files give the
// lake link the pond's own values in their units (totals in mg, stream
// masses in kg), where they wrote "0  -999.999" over the pond's 0.42 kg of
// nitrate; and the module's lake totals are made of the routed lake masses
// (they were 0): total phosphorus is organic plus dissolved P, total minus
// Kjeldahl nitrogen is nitrite plus nitrate, and each mass is its
// concentration times a volume the pond had.
TEST(ChannelLakeTracerExample, NutrientFilesGiveThePondsMasses)
{
    const std::vector<std::string> species = {"no2", "no3", "nh4", "on", "op", "dp"};
    std::string cards = "NUTRIENTS\nAQ_ENV lake.env\nWATER_TEMP 20\nTOTAL_CHAN_N lake.tn\n"
                        "TOTAL_CHAN_KN lake.tkn\nTOTAL_CHAN_P lake.tp\n";
    std::vector<std::string> keep = {"lake.tn", "lake.tkn", "lake.tp"};
    for (const std::string& k : species) {
        std::string card = k;
        std::transform(card.begin(), card.end(), card.begin(), ::toupper);
        cards += "OUT_ST_" + card + " " + k + "_st\n";
        keep.push_back(k + "_st.mass");
        keep.push_back(k + "_st.conc");
    }
    const std::vector<std::string> linknode_files = keep;
    keep.push_back("lake_tracer_lakes.out");
    const std::string env = "AQUATIC_ENV_QBN10 the pond\nOV_MAP lake_tracer.idx\nST_MAP lake_st.idx\n"
                            "NUM_IDS 1\nID values\n1\nDEFAULT\n";
    const std::string id = "     1" + std::string(80, ' ');
    const std::string tables = "QBN_N \"Hill\"\nNUM_IDS 1\nPRECIP_CONC 1 50 3 4\nID\n" + id + "0.05 2 1 0.8\n" +
                               "QBN_P \"Hill\"\nNUM_IDS 1\nPRECIP_CONC 2 3 0\nID\n" + id + "0.1 0.2 0\n" +
                               "QBN_OTH \"Hill\"\nNUM_IDS 1\nPRECIP_CONC 0.5 1 8\nID\n" + id + "10 3 8\n";
    const example_result r = run_example_variant(
        "channel_lake_tracer", "lake_tracer.prj",
        {{"lake_tracer.prj", appended(cards)},
         {"lake_tracer.prj", replaced("MAP_FREQ          90", "MAP_FREQ          30")},
         {"lake_tracer.cmt", appended(tables)},
         {"lake_tracer.pts", replaced("0.05 20.0", "0.05 20.0 0.1 5.0 1.0 1.0 0.2 0.3 0 0 0")},
         {"lake.env", whole(env)},
         {"lake_st.idx", whole("STREAM_MAP\nLINKS 4\n1 1 1 1\n")}},
        keep);
    ASSERT_EQ(r.status, 0) << r.output.substr(r.output.size() > 3000 ? r.output.size() - 3000 : 0);
    std::map<std::string, std::vector<double>> lake;
    for (const std::string& f : linknode_files) {
        ASSERT_TRUE(r.files.count(f)) << f;
        lake[f] = lake_entries(r.files.at(f));
    }
    const std::vector<double>& no3 = lake.at("no3_st.mass");
    ASSERT_EQ(no3.size(), 3u);
    EXPECT_GT(no3.back(), 0.3) << "the pond's nitrate, kg";

    // Lake volumes of the run (LAKE_OUTPUT: time, stage, volume).
    double vmin = 1e30, vmax = 0.0;
    std::istringstream vol(r.files.at("lake_tracer_lakes.out"));
    for (double t, stage, v; vol >> t >> stage >> v;) {
        vmin = std::min(vmin, v);
        vmax = std::max(vmax, v);
    }
    ASSERT_GT(vmin, 10.0);

    const double mg_per_kg = 1e6;
    const double printed = 3e-5 * mg_per_kg; // three species masses rounded to 1e-5 kg
    for (std::size_t t = 0; t < no3.size(); ++t) {
        SCOPED_TRACE("step " + std::to_string(t));
        for (const auto& [f, v] : lake) {
            ASSERT_EQ(v.size(), no3.size()) << f;
            EXPECT_FALSE(std::isnan(v[t])) << f << " writes no value for the lake";
        }
        const auto m = [&](const char* k) { return lake.at(std::string(k) + "_st.mass")[t]; };
        EXPECT_NEAR(lake.at("lake.tp")[t], (m("op") + m("dp")) * mg_per_kg, printed);
        EXPECT_NEAR(lake.at("lake.tn")[t] - lake.at("lake.tkn")[t], (m("no2") + m("no3")) * mg_per_kg, printed);
        EXPECT_GE(lake.at("lake.tkn")[t], (m("nh4") + m("on")) * mg_per_kg - printed);
        EXPECT_LT(lake.at("lake.tkn")[t], lake.at("lake.tn")[t]);
        for (const std::string& k : species) {
            const double mass = lake.at(k + "_st.mass")[t], conc = lake.at(k + "_st.conc")[t];
            if (conc < 0.1)
                continue;
            EXPECT_GE(mass, conc * vmin / 1000.0 - 1e-5) << k;
            EXPECT_LE(mass, conc * vmax / 1000.0 + 1e-5) << k;
        }
    }
}

// The pond over an aquifer whose table lies 3 m down, its 1 m bed (MLAKE)
// over a soil of 1,000 cm/h: the water it loses through its bed takes the
// tracer at the pond's concentration, which the point input (20 mg/L) and
// the rain (50 mg/L) keep at or below 50 g/m3. The bed's loads were never
// filled: 259.6 m3 left the pond with no tracer (its groundwater flux 0.00
// kg), so the pond kept the mass of water it no longer held.
TEST(ChannelLakeTracerExample, WaterThePondLosesThroughItsBedTakesItsTracer)
{
    const std::string head = "north: 30.00\nsouth: 0.00\neast: 70.00\nwest: 0.00\nrows: 3\ncols: 7\n";
    const auto uniform = [&](const char* v) {
        std::string g = head;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 7; ++c)
                g += std::string(v) + (c < 6 ? " " : "\n");
        return g;
    };
    file_edits edits = {{"lake_tracer.chn", replaced("\nLAKE\n", "\nLAKE\nMLAKE 1.0\n")},
                        {"lake_tracer.prj",
                         appended("INF_REDIST\nCONDUCTIVITY p_k.map\nCAPILLARY p_hc.map\nPOROSITY p_por.map\n"
                                  "MOISTURE p_m0.map\nPORE_INDEX p_pi.map\nRESIDUAL_SAT p_rs.map\n"
                                  "SOIL_MOIST_DEPTH 1.0\nTOP_LAYER_DEPTH 0.2\nWATER_TABLE p_wt.map\nGW_SIMULATION\n"
                                  "AQUIFER_BOTTOM p_bot.map\nGW_BOUNDFILE p_bnd.map\nGW_UNIF_HYCOND 36.0\n"
                                  "GW_UNIF_POROSITY 0.3\nGW_TIMESTEP 60\n")}};
    const char* maps[][2] = {{"k", "1000"}, {"hc", "11.0"}, {"por", "0.45"}, {"m0", "0.15"}, {"pi", "0.25"},
                             {"rs", "0.05"}, {"wt", "97.0"},  {"bot", "50.0"}, {"bnd", "1"}};
    for (const auto& m : maps)
        edits.push_back({std::string("p_") + m[0] + ".map", whole(uniform(m[1]))});
    const std::string sum = run_variant(edits);
    const balances b = sections_of(sum);
    expect_balances_close(b);
    const double water = value(sum, "vol from lakes to gw this event (cu. m):");
    const double mass = -value(b.lake, "Groundwater flux");
    ASSERT_GT(water, 100.0) << sum;
    EXPECT_GT(mass, 1.0) << b.lake;
    EXPECT_LE(mass * 1000.0 / water, 50.0) << b.lake;
    EXPECT_DOUBLE_EQ(value(b.run_lake, "Groundwater mass gain/loss"), -mass) << b.run_lake;
    EXPECT_DOUBLE_EQ(value(b.global, "Flux from GW to streams"), -mass) << b.global;
}

// The pond at 100 mg/L (60 m3, 6.00 kg) beside two hillside cells lowered
// below its stage, which drain it in the first overland steps, and the
// outlet ditch lowered 2 m under a weir at 98.0 m; the ditch input brings
// 0.05 m3/s at 20 mg/L (5.40 kg) and the rain next to nothing. The routing
// reckoned the pond's concentration on the water the land had left it with
// the mass the land had taken still in it (7e-10 m3 holding 6,000 g after
// a 10 s step): steps of 10 and 60 s stopped with a collapsing sub-step, and
// a 5 s step poured out 30.94 kg, booked -18.41 kg as removed when negative
// and left the land at -1.85 kg. Whatever the step, the outlet now exports
// no more than came in and was there, nothing is made, the land holds no
// negative mass, and every balance closes.
TEST(ChannelLakeTracerExample, APondTheLandDrainsPoursOutNoMassItDoesNotHold)
{
    const double in_and_there = 60.0 * 100.0 / 1000.0 + 0.05 * 20.0 * 5400.0 / 1000.0;
    for (const char* step : {"5", "10", "60"}) {
        SCOPED_TRACE(step);
        const std::string sum = run_variant(
            {{"lake_tracer.chn", replaced("ELEV 99.30", "ELEV 97.30")},
             {"lake_tracer.chn", replaced("ELEV 99.25", "ELEV 97.25")},
             {"lake_tracer.chn", replaced("ELEV 99.20", "ELEV 97.20")},
             {"lake_tracer.chn", replaced("CREST_LOW_ELEV 99.40", "CREST_LOW_ELEV 98.0")},
             {"lake_tracer.ele", replaced("99.00 99.20 99.85 99.80", "99.00 99.20 97.85 97.80")},
             {"lake_tracer.prj", set_card("RAIN_INTENSITY", "0.001")},
             {"lake_tracer.prj", set_card("TIMESTEP", step)},
             {"lake_tracer.prj", appended("INIT_CHAN_CONC 100\n")}});
        const balances b = sections_of(sum);
        expect_balances_close(b);
        EXPECT_NEAR(value(b.lake, "Initial Dissolved in Lakes"), 6.0, rounding) << b.lake;
        EXPECT_EQ(value(b.lake, "Removed when negative"), 0.0) << b.lake;
        EXPECT_GE(value(b.ov, "Final Dissolved Mass on Overland"), 0.0) << b.ov;
        // The land took no more than the pond held.
        EXPECT_GE(value(b.lake, "Overland flux"), -6.0 - rounding) << b.lake;
        const double out = value(b.chan, "Outlet mass flux");
        EXPECT_GT(out, 10.0) << b.chan;
        EXPECT_LE(out, in_and_there + rounding) << b.chan;
    }
}
