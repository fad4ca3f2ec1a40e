// The groundwater example end to end: an aquifer between fixed heads with a
// pumping well under a losing stream. The summary's groundwater balance
// closes, the well draws its cell down, the stream's seepage reaches the
// aquifer and the flux rows, and one and four threads write the same files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "output/map_readers.h"
#include "support/example_variant.h"
#include "support/test_support.h"

using namespace torva_test;

namespace
{

const char* const example_files[] = {"gw.prj",       "gw.ele",     "gw.msk",     "gw.chn",     "gw.gst",
                                     "gw_k.map",     "gw_hc.map",  "gw_por.map", "gw_m0.map",  "gw_pi.map",
                                     "gw_rs.map",    "gw_wt.map",  "gw_bot.map", "gw_bnd.map", "gw_wells.tab",
                                     "gw_wells.loc", "gw_flux.loc"};

void run_example(const std::string& folder, int threads)
{
    for (const char* name : example_files)
        write_file(folder + "/" + name, read_file(std::string(TORVA_EXAMPLES) + "/groundwater/" + name));
    std::string out;
    ASSERT_EQ(run_command("cd '" + folder + "' && OMP_NUM_THREADS=" + std::to_string(threads) + " '" +
                              torva_exe() + "' gw.prj 2>&1",
                          out),
              0)
        << out;
}

// The number printed after the label (NaN when the label is missing).
double summary_value(const std::string& text, const std::string& label)
{
    const std::size_t at = text.find(label);
    double v = NAN;
    if (at != std::string::npos)
        std::sscanf(text.c_str() + at + label.size(), "%lf", &v);
    return v;
}

// The rows of a whitespace-separated numeric file.
std::vector<std::vector<double>> rows_of(const std::string& text)
{
    std::vector<std::vector<double>> rows;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::vector<double> row;
        double v = 0.0;
        while (fields >> v)
            row.push_back(v);
        rows.push_back(row);
    }
    return rows;
}

// The run's water balance from its printed terms (two decimals each),
// solved for the water that left through the wells and the aquifer's
// bottom: the starting volumes and the gains, less the final volumes, the
// discharge, the evaporation and the drainage that did not reach the
// aquifer.
double left_by_aquifer(const std::string& sum)
{
    auto value = [&](const char* label) { return summary_value(sum, label); };
    const double initial = value("Initial volume on surface=") + value("Initial volume in channels=") +
                           value("Initial volume in soils=") + value("Initial volume in groundwater=");
    const double final = value("Final volume on surface=") + value("Final volume in channels=") +
                         value("Final volume in soils=") + value("Final volume in groundwater=") +
                         value("Final volume of snow=");
    const double gains = value("Total amount of precip=") + value("Total flux of gw across bounds=") +
                         value("Total overland point sources=") + value("Total channel point sources=");
    const double other_losses = value("Total amount of discharge=") + value("Total amount of evaporation=") +
                                value("Total downward flux from unsaturated zone=") -
                                value("Total recharge inputs to groundwater=");
    return initial + gains - final - other_losses;
}

// The grids of a water table 5 cm down in the west column of a 10 x 10
// grid, 2 cm deeper in each column east, over an aquifer bottom at 90 m,
// with a fixed head on the west: the table in cm below the ground of each
// column, then the three grids.
const char* const shallow_table_header =
    "north: 100.00\nsouth: 0.00\neast: 100.00\nwest: 0.00\nrows: 10\ncols: 10\n";

struct shallow_table {
    double depth[10]; // cm, per column
    std::string wt, bottom, bounds;
};

shallow_table shallow_table_grids()
{
    shallow_table t;
    t.wt = t.bottom = t.bounds = shallow_table_header;
    for (int c = 0; c < 10; ++c)
        t.depth[c] = 5.0 + 2.0 * c;
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 10; ++c) {
            char h[32];
            std::snprintf(h, sizeof h, "%.3f%s", 100.0 - t.depth[c] / 100.0, c < 9 ? " " : "\n");
            t.wt += h;
            t.bottom += std::string("90") + (c < 9 ? " " : "\n");
            t.bounds += std::string(c == 0 ? "2" : "0") + (c < 9 ? " " : "\n");
        }
    return t;
}

} // namespace

TEST(GroundwaterExample, BalanceClosesAndThreadsAgree)
{
    scratch_dir one("gw_example1");
    scratch_dir four("gw_example4");
    run_example(one.path(), 1);
    run_example(four.path(), 4);
    const std::string sum = read_file(one.file("gw.sum"));

    // Initial storage + net inputs + head-boundary flux = final storage.
    const double start = summary_value(sum, "GW volume start =");
    const double end = summary_value(sum, "GW volume end =");
    const double inputs = summary_value(sum, "Total inputs to groundwater=");
    const double boundary = summary_value(sum, "Flux across head boundaries=");
    ASSERT_GT(start, 0.0) << sum;
    EXPECT_NEAR(start + inputs + boundary, end, 1e-6 * start) << sum;
    EXPECT_NE(boundary, 0.0);
    // The well and the stream's seepage appear in the totals; the well got
    // all it asked.
    EXPECT_GT(summary_value(sum, "Pumping"), 0.0) << sum;
    EXPECT_EQ(sum.find("Warning: the well"), std::string::npos) << sum;
    EXPECT_GT(summary_value(sum, "vol from chan to gw  this event (cu. m):"), 0.0) << sum;

    // The run's water balance from its printed terms (2 decimals each): the
    // stream's 1.01 m3 of seepage is in the aquifer's final volume, not an
    // output. The printed error is as small as its six decimals show.
    auto value = [&](const char* label) { return summary_value(sum, label); };
    EXPECT_GT(value("Total flux from river to gw="), 1.0) << sum;
    EXPECT_NEAR(left_by_aquifer(sum),
                value("Leakage to deep aquifer+") + value("Total pumping from groundwater="), 0.05)
        << sum;
    EXPECT_LT(std::fabs(value("Overall mass balance error =")), 1e-4) << sum;

    // Well levels: the pumped cell (row 1) is drawn down below its start and
    // below the cell next to it.
    const auto wells = rows_of(read_file(one.file("gw.wel")));
    ASSERT_GE(wells.size(), 3u);
    ASSERT_EQ(wells.front().size(), 3u);
    EXPECT_EQ(wells.front()[1], 97.8);
    EXPECT_LT(wells.back()[1], 97.8);
    EXPECT_LT(wells.back()[1], wells.back()[2]);
    // The losing stream shows as negative flux rows at both nodes.
    const auto flux = rows_of(read_file(one.file("gw.gfl")));
    ASSERT_EQ(flux.size(), wells.size());
    double least = 0.0;
    for (const auto& r : flux) {
        ASSERT_EQ(r.size(), 3u);
        least = std::fmin(least, std::fmin(r[1], r[2]));
    }
    EXPECT_LT(least, 0.0);

    for (const char* name : {"gw.sum", "gw.wel", "gw.gfl", "gw.otl"})
        EXPECT_EQ(read_file(one.file(name)), read_file(four.file(name))) << name;
}

// The losing stream over the aquifer gives it its seepage once: the routed
// channel takes it in its sub-steps, and the groundwater step no longer
// drains the nodes again as if the channel were idle. With every node in the
// flux list and a row a minute, the rows summed over their minutes give the
// summary's total; the aquifer, barely moved, takes what a static table at
// the same depth takes. Drained twice, the channel lost 1.76 m3 where its
// flux rows added up to 0.88 and the static table took 1.01, exit 0.
TEST(GroundwaterExample, TheStreamSeepsIntoTheAquiferOnce)
{
    const file_edits flux_rows = {{"every_node.loc", whole("5\n1 1\n1 2\n1 3\n1 4\n1 5\n")},
                                  {"gw.prj", set_card("HYD_FREQ", "1")},
                                  {"gw.prj", set_card("IN_GWFLUX_LOCATION", "every_node.loc")}};
    const example_result aquifer =
        run_example_variant("groundwater", "gw.prj", flux_rows, {"gw.sum", "gw.gfl"});
    ASSERT_EQ(aquifer.status, 0) << aquifer.output;
    const std::string& sum = aquifer.files.at("gw.sum");
    const double seeped = summary_value(sum, "Total flux from river to gw=");
    EXPECT_LT(std::fabs(summary_value(sum, "Overall mass balance error =")), 1e-4) << sum;

    double rows_total = 0.0; // m3/s a row x 60 s, positive into the channel
    const auto rows = rows_of(aquifer.files.at("gw.gfl"));
    ASSERT_GT(rows.size(), 60u);
    for (const auto& r : rows) {
        ASSERT_EQ(r.size(), 6u);
        for (std::size_t k = 1; k < r.size(); ++k)
            rows_total += 60.0 * r[k];
    }
    EXPECT_NEAR(-rows_total, seeped, 0.02) << sum;

    file_edits static_table;
    for (const char* card : {"GW_SIMULATION", "AQUIFER_BOTTOM", "GW_BOUNDFILE", "GW_FLUXBOUNDTABLE",
                             "GW_UNIF_HYCOND", "GW_UNIF_POROSITY", "GW_TIMESTEP", "GW_WELL_LEVEL",
                             "OUT_WELL_LOCATION", "IN_GWFLUX_LOCATION", "OUT_GWFLUX_LOCATION"})
        static_table.push_back({"gw.prj", drop_card(card)});
    const example_result table = run_example_variant("groundwater", "gw.prj", static_table, {"gw.sum"});
    ASSERT_EQ(table.status, 0) << table.output;
    const double static_seeped = summary_value(table.files.at("gw.sum"), "Total flux from river to gw=");
    EXPECT_GT(static_seeped, 0.5) << table.files.at("gw.sum");
    EXPECT_NEAR(seeped, static_seeped, 0.05) << sum;
}

// The flux rows of a long-term run are the exchange of each ten minutes
// over its length, whatever the groundwater step and across the start of an
// event. The example made long-term with its table raised above the bed, so
// that the aquifer feeds the stream from the start (storms at 02:00 and
// 08:00, a row every 10 minutes, every node listed): the rows times their
// 600 s give the summary's total. Before its first storm the run steps the
// aquifer every GW_TIMESTEP and the rows summed the steps' rates over the
// interval's 120 base steps, so at 60 s they showed a twelfth of the flow
// (237.35 m3 of 314.49 in all), and the start of each storm cleared the sum
// within its interval, leaving that row 1/120 of its neighbours (306.41 of
// 314.58 at 5 s).
TEST(GroundwaterExample, LongTermFluxRowsAddUpToTheExchange)
{
    std::string table = "north: 30.00\nsouth: 0.00\neast: 50.00\nwest: 0.00\nrows: 3\ncols: 5\n";
    for (int r = 0; r < 3; ++r)
        table += "99.30 99.25 99.20 99.15 99.10\n";
    const std::string storm = "NRGAG 1\nNRPDS 2\nCOORD 20.0 20.0 \"plot\"\n";
    const std::string rain = "EVENT first\n" + storm + "RATES 1998 7 1 2 0 30.0\nRATES 1998 7 1 3 0 0.0\n" +
                             "EVENT second\n" + storm + "RATES 1998 7 1 8 0 30.0\nRATES 1998 7 1 9 0 0.0\n";
    std::string albedo = "north: 30.00\nsouth: 0.00\neast: 50.00\nwest: 0.00\nrows: 3\ncols: 5\n";
    for (int r = 0; r < 3; ++r)
        albedo += "0.2 0.2 0.2 0.2 0.2\n";
    for (const char* gw_step : {"60", "5"}) {
        SCOPED_TRACE(std::string("GW_TIMESTEP ") + gw_step);
        file_edits edits = {{"gw_wt.map", whole(table)},
                            {"every_node.loc", whole("5\n1 1\n1 2\n1 3\n1 4\n1 5\n")},
                            {"lt.hmet", whole(read_file(std::string(TORVA_EXAMPLES) + "/longterm/longterm.hmet"))},
                            {"lt.pre", whole(rain)},
                            {"alb.map", whole(albedo)},
                            {"gw.prj", set_card("IN_GWFLUX_LOCATION", "every_node.loc")},
                            {"gw.prj", set_card("GW_TIMESTEP", gw_step)},
                            {"gw.prj", set_card("START_DATE", "1998 07 01")},
                            {"gw.prj", set_card("START_TIME", "00 00")}};
        for (const char* card : {"TOT_TIME", "PRECIP_UNIF", "RAIN_INTENSITY", "RAIN_DURATION"})
            edits.push_back({"gw.prj", drop_card(card)});
        edits.push_back({"gw.prj", appended("LONG_TERM\nLATITUDE 40.0\nLONGITUDE -105.0\nGMT -7\n"
                                            "END_TIME 1998 07 01 12 00\nHMET_KTR lt.hmet\nPRECIP_FILE lt.pre\n"
                                            "ET_CALC_DEARDORFF\nALBEDO alb.map\nEVENT_MIN_Q 0.0001\n")});
        const example_result r = run_example_variant("groundwater", "gw.prj", edits, {"gw.sum", "gw.gfl"});
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string& sum = r.files.at("gw.sum");
        const double gained = summary_value(sum, "Total flux from gw to river=");
        ASSERT_GT(gained, 100.0) << sum;

        const auto rows = rows_of(r.files.at("gw.gfl"));
        ASSERT_EQ(rows.size(), 73u); // 00:00 to 12:00
        std::vector<double> flux; // m3/s over the five nodes, a row
        for (const auto& row : rows) {
            ASSERT_EQ(row.size(), 6u);
            flux.push_back(row[1] + row[2] + row[3] + row[4] + row[5]);
        }
        double total = 0.0;
        for (double q : flux)
            total += 600.0 * q;
        EXPECT_NEAR(total, gained, 0.01 * gained) << sum;
        // The rows at the storms' starts (02:00 and 08:00) are as full as
        // the rows beside them.
        for (int at : {12, 48})
            EXPECT_NEAR(flux[at], flux[at + 1], 0.1 * flux[at + 1]) << "row " << at;
    }
}

// GW_SIMULATION with plain Green-Ampt, or with no infiltration scheme: no
// soil column hands water to the aquifer, so its heads are never solved and
// the water table stays where it was. The stream's seepage of each
// groundwater step is booked once (it was booked again at every later step,
// 697 m3 from a channel that took in 5.6), and the water that soaks in or
// seeps out leaves the run as it does over a static table: both balances
// close. The channel's own balance, from its printed lines, gives the
// seepage independently.
TEST(GroundwaterExample, AquiferWithoutASoilColumnBooksItsSeepageOnce)
{
    const char* variants[][2] = {{"INF_REDIST", "GREEN_AMPT"}, {"INF_REDIST", ""}};
    for (const auto& v : variants) {
        SCOPED_TRACE(std::string("INF_REDIST -> ") + (v[1][0] ? v[1] : "none"));
        scratch_dir dir("gw_no_column");
        run_example(dir.path(), 1);
        std::string prj = read_file(dir.file("gw.prj"));
        const std::size_t at = prj.find("\nINF_REDIST\n");
        ASSERT_NE(at, std::string::npos);
        prj.replace(at + 1, 11, v[1][0] ? std::string(v[1]) + "\n" : std::string());
        write_file(dir.file("gw.prj"), prj);
        std::string out;
        ASSERT_EQ(run_command("cd '" + dir.path() + "' && '" + torva_exe() + "' gw.prj 2>&1", out), 0) << out;
        // The aquifer that never moves is announced, not left to be found.
        EXPECT_NE(out.find(v[1][0]
                               ? "Warning: GW_SIMULATION solves the aquifer only under the soil column of "
                                 "INF_REDIST, INF_LAYERED_SOIL or INF_RICHARDS: with GREEN_AMPT its heads, "
                                 "fixed heads and wells stay as WATER_TABLE gives them, as a static water "
                                 "table.\n"
                               : "without an infiltration method the water table is not read and every "
                                 "head stays 0 m.\n"),
                  std::string::npos)
            << out;
        const std::string sum = read_file(dir.file("gw.sum"));
        auto value = [&](const char* label) { return summary_value(sum, label); };

        // Into the channel from the land, out at the outlet, left in it, and
        // the rest through its bed (one decimal each).
        const double seepage = value("lateral flow into channel") - value("volume of discharge:") -
                               value("final volume in channels (cu. m):");
        EXPECT_GT(seepage, 0.5) << sum;
        EXPECT_NEAR(value("volume of water from chan to gw:"), seepage, 0.15) << sum;
        EXPECT_NEAR(value("Total flux from river to gw="), seepage, 0.15) << sum;

        // The run: rain = infiltration + discharge + seepage + what is left
        // on the land and in the channel (two decimals each).
        const double rain = value("Total amount of precip=");
        const double left = value("Total amount of infiltration=") + value("Total amount of discharge=") +
                            value("Total flux from river to gw=") + value("Final volume on surface=") +
                            value("Final volume in channels=");
        EXPECT_NEAR(rain, left, 0.03) << sum;
        EXPECT_LT(std::fabs(value("mass conservation error:")), 1e-4) << sum;
        EXPECT_LT(std::fabs(value("Overall mass balance error =")), 1e-4) << sum;
        EXPECT_EQ(value("GW volume start ="), value("GW volume end =")) << sum;
    }
}

namespace
{

// A uniform grid of rows x cols cells of 10 m from (0, 0).
std::string uniform_grid(int rows, int cols, const std::string& value)
{
    std::string g =
        "north: " + std::to_string(10 * rows) + ".00\nsouth: 0.00\neast: " + std::to_string(10 * cols) +
        ".00\nwest: 0.00\nrows: " + std::to_string(rows) + "\ncols: " + std::to_string(cols) + "\n";
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            g += value + (c + 1 < cols ? " " : "\n");
    return g;
}

// The redistribution scheme and an aquifer with its table 3 m below the
// ground, as uniform maps in the folder; returns the cards that use them.
std::string write_aquifer(const std::string& folder, int rows, int cols)
{
    const char* maps[][2] = {{"k", "1.0"},   {"hc", "11.0"}, {"por", "0.45"}, {"m0", "0.15"}, {"pi", "0.25"},
                             {"rs", "0.05"}, {"wt", "97.0"}, {"bot", "50.0"}, {"bnd", "1"}};
    for (const auto& m : maps)
        write_file(folder + "/p_" + m[0] + ".map", uniform_grid(rows, cols, m[1]));
    return "INF_REDIST\nCONDUCTIVITY p_k.map\nCAPILLARY p_hc.map\nPOROSITY p_por.map\nMOISTURE p_m0.map\n"
           "PORE_INDEX p_pi.map\nRESIDUAL_SAT p_rs.map\nSOIL_MOIST_DEPTH 1.0\nTOP_LAYER_DEPTH 0.2\n"
           "WATER_TABLE p_wt.map\nGW_SIMULATION\nAQUIFER_BOTTOM p_bot.map\nGW_BOUNDFILE p_bnd.map\n"
           "GW_UNIF_HYCOND 36.0\nGW_UNIF_POROSITY 0.3\nGW_TIMESTEP 60\n";
}

// The pond of the channel-lake example in the folder, its lake with a 1 m
// bed (MLAKE) when `bed`; returns the example's project text.
std::string write_pond(const scratch_dir& dir, bool bed)
{
    const std::string from = std::string(TORVA_EXAMPLES) + "/chlake/";
    for (const char* f : {"chlake.msk", "chlake.ele", "chlake.gst"})
        write_file(dir.file(f), read_file(from + f));
    std::string chn = read_file(from + "chlake.chn");
    if (bed)
        chn.replace(chn.find("\nLAKE\n"), 6, "\nLAKE\nMLAKE 1.0\n");
    write_file(dir.file("chlake.chn"), chn);
    return read_file(from + "chlake.prj");
}

} // namespace

// The overland-lake example runs over an aquifer with its balances closed;
// lake beds without a conductivity to value their exchange are refused by
// name with exit status 1.
TEST(GroundwaterExample, OverlandLakesRunOverTheAquiferAndBedsNeedAConductivity)
{
    scratch_dir dir("gw_lakes");
    const std::string lake = std::string(TORVA_EXAMPLES) + "/lake/";
    for (const char* f : {"lake.msk", "lake.ele", "lake.lkm", "lake.lak", "lake.dik", "lake.spt"})
        write_file(dir.file(f), read_file(lake + f));
    write_file(dir.file("lake.prj"), read_file(lake + "lake.prj") + write_aquifer(dir.path(), 5, 7));
    std::string out;
    EXPECT_EQ(run_command("cd '" + dir.path() + "' && '" + torva_exe() + "' lake.prj 2>&1", out), 0) << out;
    const std::string sum = read_file(dir.file("lake.sum"));
    EXPECT_LT(std::fabs(summary_value(sum, "Overall mass balance error =")), 1e-4) << sum;
    EXPECT_LT(std::fabs(summary_value(sum, "Overland lake mass bal error m^3:")), 0.01) << sum;
    EXPECT_GT(summary_value(sum, "GW volume start ="), 0.0) << sum;

    write_file(dir.file("chlake.prj"), write_pond(dir, true) + "STREAM_LOSS\n");
    EXPECT_EQ(run_command("cd '" + dir.path() + "' && '" + torva_exe() + "' chlake.prj 2>&1", out), 1);
    EXPECT_NE(
        out.find("Error: lake beds (MLAKE) exchange with the groundwater through the saturated conductivity "
                 "of their cells: the project needs a CONDUCTIVITY map.\n"),
        std::string::npos)
        << out;
}

// The pond example over an aquifer whose table lies below the pond's bed:
// the pond loses through its 1 m bed (MLAKE, metres) into the aquifer. The
// volume the lake loses is the volume the aquifer books, the lake, the
// groundwater and the overall balances close, and a pond without MLAKE
// exchanges nothing.
TEST(GroundwaterExample, PondLosesThroughItsBedIntoTheAquifer)
{
    struct outcome {
        double lake_to_gw = NAN, gw_balance = NAN, lake_error = NAN, start = NAN;
        std::string sum;
    };
    auto run = [](bool bed) {
        scratch_dir dir("gw_pond");
        const std::string prj = write_pond(dir, bed);
        write_file(dir.file("chlake.prj"), prj + write_aquifer(dir.path(), 3, 7));
        std::string out;
        EXPECT_EQ(run_command("cd '" + dir.path() + "' && '" + torva_exe() + "' chlake.prj 2>&1", out), 0)
            << out.substr(out.size() > 3000 ? out.size() - 3000 : 0);
        outcome o;
        o.sum = read_file(dir.file("chlake.sum"));
        o.lake_to_gw = summary_value(o.sum, "vol from lakes to gw this event (cu. m):");
        o.start = summary_value(o.sum, "GW volume start =");
        o.gw_balance = summary_value(o.sum, "GW volume end =") - o.start -
                       summary_value(o.sum, "Total inputs to groundwater=") -
                       summary_value(o.sum, "Flux across head boundaries=");
        o.lake_error = summary_value(o.sum, "Perennial lake mass bal error m^3=");
        return o;
    };
    const outcome with_bed = run(true);
    // A bed read as 1 cm instead of 1 m would pass a hundred times more,
    // more than the pond ever holds.
    EXPECT_GT(with_bed.lake_to_gw, 1.0) << with_bed.sum;
    EXPECT_LT(with_bed.lake_to_gw, 3.0) << with_bed.sum;
    EXPECT_NEAR(with_bed.gw_balance, 0.0, 1e-6 * with_bed.start) << with_bed.sum;
    EXPECT_NEAR(with_bed.lake_error, 0.0, 0.011) << with_bed.sum;
    // The water stays in the run: the overall balance counts it in the
    // aquifer's storage, not as a loss.
    EXPECT_LT(std::fabs(summary_value(with_bed.sum, "Overall mass balance error =")), 1e-4) << with_bed.sum;
    const outcome without = run(false);
    EXPECT_EQ(without.lake_to_gw, 0.0) << without.sum;
    EXPECT_NEAR(without.lake_error, 0.0, 0.011) << without.sum;
}

// An outer run's XY_GW_HEAD output at the pumped cell's centre carries that
// cell's heads, the ones the well-level file prints, at the same times.
TEST(GroundwaterExample, XyHeadOutputFollowsTheCellAtItsCentre)
{
    scratch_dir dir("gw_xy_out");
    run_example(dir.path(), 1);
    write_file(dir.file("pts.xy"), "1\n25.0 25.0 1\n");
    write_file(dir.file("gw.prj"),
               read_file(dir.file("gw.prj")) + "XYBDYOUTPUT_PTS    pts.xy\nXYBDYOUTPUT_GWHEAD gwhead.xy\n");
    std::string out;
    ASSERT_EQ(run_command("cd '" + dir.path() + "' && '" + torva_exe() + "' gw.prj 2>&1", out), 0) << out;
    const auto wells = rows_of(read_file(dir.file("gw.wel")));
    const std::string xy = read_file(dir.file("gwhead.xy"));
    ASSERT_EQ(xy.rfind("XY_GW_HEAD\n1\n", 0), 0u) << xy;
    std::istringstream in(xy);
    std::string line;
    std::size_t row = 0;
    while (std::getline(in, line)) {
        int y = 0, mo = 0, d = 0, h = 0, mi = 0;
        double head = 0.0;
        if (std::sscanf(line.c_str(), "%d %d %d %d %d %lf", &y, &mo, &d, &h, &mi, &head) != 6)
            continue;
        ASSERT_LT(row, wells.size());
        EXPECT_EQ((h - 12) * 60 + mi, static_cast<int>(wells[row][0])) << line;
        EXPECT_NEAR(head, wells[row][1], 0.0005) << line;
        ++row;
    }
    EXPECT_EQ(row, wells.size());
}

// The pond of the channel-lake example over a static water table (no
// simulated aquifer, no stream loss): its bed (MLAKE) loses into the table
// at every routing sub-step, as it does when stream loss also refreshes the
// rates there (with a stream bed that passes nothing). Before, such a pond
// never lost a drop.
TEST(GroundwaterExample, PondBedExchangesWithoutStreamLoss)
{
    auto run = [](const std::string& extra) {
        scratch_dir dir("pond_table");
        const std::string prj = write_pond(dir, true);
        std::string soil = write_aquifer(dir.path(), 3, 7);
        soil.erase(soil.find("GW_SIMULATION")); // the table stays, the aquifer is not simulated
        write_file(dir.file("chlake.prj"), prj + soil + extra);
        std::string out;
        EXPECT_EQ(run_command("cd '" + dir.path() + "' && '" + torva_exe() + "' chlake.prj 2>&1", out), 0)
            << out.substr(out.size() > 3000 ? out.size() - 3000 : 0);
        return read_file(dir.file("chlake.sum"));
    };
    const std::string alone = run("");
    const std::string refreshed = run("STREAM_LOSS\nK_RIVER 0.0\n");
    for (const char* label : {"Total flux from lakes to gw=", "Final volume in perennial lakes"})
        EXPECT_EQ(summary_value(alone, label), summary_value(refreshed, label)) << label << "\n" << alone;
    // About half a metre of water over the pond's cells through a 1 m bed of
    // 1 cm/h: a few cubic metres in the hour and a half.
    EXPECT_GT(summary_value(alone, "Total flux from lakes to gw="), 0.5) << alone;
    EXPECT_LT(summary_value(alone, "Total flux from lakes to gw="), 5.0) << alone;
    EXPECT_NEAR(summary_value(alone, "Perennial lake mass bal error m^3="), 0.0, 0.011) << alone;
    EXPECT_LT(std::fabs(summary_value(alone, "Overall mass balance error =")), 1e-4) << alone;
}

// The example under a 300 s step with GW_TIMESTEP left at its 1 s default:
// the groundwater step falls due between two base steps and runs at the
// next one, so the aquifer moves exactly as with GW_TIMESTEP 300. Before, it
// never fell due and the aquifer stayed frozen for the whole run.
TEST(GroundwaterExample, DefaultGroundwaterStepRunsUnderALongerBaseStep)
{
    auto run = [](const std::string& gw_timestep) {
        scratch_dir dir("gw_default_step");
        run_example(dir.path(), 1);
        std::string prj = read_file(dir.file("gw.prj"));
        prj.replace(prj.find("TIMESTEP           5\n"), 21, "TIMESTEP           300\n");
        const std::size_t at = prj.find("GW_TIMESTEP        60\n");
        prj.replace(at, 22, gw_timestep.empty() ? "" : "GW_TIMESTEP " + gw_timestep + "\n");
        write_file(dir.file("gw.prj"), prj);
        std::string out;
        EXPECT_EQ(run_command("cd '" + dir.path() + "' && '" + torva_exe() + "' gw.prj 2>&1", out), 0) << out;
        return read_file(dir.file("gw.sum"));
    };
    const std::string by_default = run("");
    const std::string aligned = run("300");
    const double start = summary_value(by_default, "GW volume start =");
    const double end = summary_value(by_default, "GW volume end =");
    // The well takes 86.4 m3 a day: 10.8 m3 in the three hours.
    EXPECT_GT(std::fabs(summary_value(by_default, "Pumping")), 1.0) << by_default;
    EXPECT_GT(std::fabs(end - start), 0.1) << by_default;
    EXPECT_NEAR(start + summary_value(by_default, "Total inputs to groundwater=") +
                    summary_value(by_default, "Flux across head boundaries="),
                end, 1e-6 * start)
        << by_default;
    for (const char* label : {"GW volume end =", "Total inputs to groundwater=", "Pumping"})
        EXPECT_EQ(summary_value(by_default, label), summary_value(aligned, label)) << label;
}

// The example's well asks 60 million m3 a day, far beyond the 44,010 m3 the
// aquifer holds. The summary books the water the aquifer gave, not the
// rate asked (it booked 41,666.75 m3 in the first minute alone), and both
// balances close. A well cell that no water reaches (conductivity 0) gives
// what it held above the 1 mm floor: 0.3 x (97.8 - 0.001) m x 100 m2 =
// 2,933.97 m3; with the aquifer's conductivity its neighbours feed it more.
// Leakage asked far beyond the aquifer is booked at what it gave too: the
// isolated cells drain to their floors, the water their tables leave in
// the soil above staying there.
TEST(GroundwaterExample, AWellAskingMoreThanTheAquiferHoldsBooksWhatItGave)
{
    struct greedy_case {
        const char* label;
        const char* conductivity; // GW_UNIF_HYCOND, cm/h
        const char* leakage;      // GW_LEAKAGE_RATE, cm/h ("" none)
    };
    const greedy_case cases[] = {{"isolated well cell", "0.0", ""},
                                 {"fed by its neighbours", "36.0", ""},
                                 {"with leakage asked far beyond the aquifer", "0.0", "100000"}};
    const double isolated_cell = 0.3 * (97.8 - 0.001) * 100.0;
    for (const greedy_case& c : cases) {
        SCOPED_TRACE(c.label);
        file_edits edits = {{"gw_wells.tab", replaced("1 3 86.4", "1 3 60000000")},
                            {"gw.prj", set_card("GW_UNIF_HYCOND", c.conductivity)}};
        if (c.leakage[0])
            edits.push_back({"gw.prj", appended(std::string("GW_LEAKAGE_RATE ") + c.leakage + "\n")});
        const example_result r = run_example_variant("groundwater", "gw.prj", edits, {"gw.sum"});
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string& sum = r.files.at("gw.sum");
        auto value = [&](const char* label) { return summary_value(sum, label); };

        const double start = value("GW volume start =");
        const double end = value("GW volume end =");
        const double pumped = value("Total pumping from groundwater=");
        const double leaked = value("Leakage to deep aquifer+");
        EXPECT_EQ(pumped, value("Pumping")) << sum;
        EXPECT_NEAR(start + value("Total inputs to groundwater=") + value("Flux across head boundaries="),
                    end, 1e-6 * start)
            << sum;
        // The run's balance from its printed terms (two decimals each), solved
        // for the water that left through the well and the aquifer's bottom.
        EXPECT_NEAR(pumped + leaked, left_by_aquifer(sum), 0.05) << sum;
        EXPECT_LT(std::fabs(value("Overall mass balance error =")), 1e-4) << sum;
        EXPECT_LT(pumped + leaked, start) << sum;
        // The well asked 60,000,000 m3 a day over the 4,565 s the event ran:
        // the screen and the summary name it, and the summary says what it
        // asked against what it got.
        EXPECT_NE(r.output.find("Warning: the well of cell 3 (row 1, column 3) asked for "), std::string::npos)
            << r.output;
        EXPECT_NE(sum.find("Warning: the well of cell 3 (row 1, column 3) asked for "), std::string::npos) << sum;
        const std::string asked = "Warning: the wells asked for ";
        // 60,000,000 m3 a day x 4,565 s: the groundwater steps of the event
        // add up to its length (an hour's added up to 3600.009 s, 2,500,006.53
        // m3 where 2,500,000.00 were asked).
        EXPECT_NE(sum.find(asked + "3170138.89 m3"), std::string::npos) << sum;
        char gave[80];
        std::snprintf(gave, sizeof gave, " m3 and the aquifer gave %.2f m3.\n", pumped);
        EXPECT_NE(sum.find(gave, sum.find(asked)), std::string::npos) << gave << sum;
        if (!c.leakage[0]) {
            EXPECT_EQ(leaked, 0.0) << sum;
            if (c.conductivity == std::string("0.0")) {
                EXPECT_NEAR(pumped, isolated_cell, 0.005) << sum;
            } else {
                EXPECT_GT(pumped, isolated_cell + 1.0) << sum;
            }
        } else {
            EXPECT_GT(leaked, 1000.0) << sum;
        }
    }
}

// An aquifer 0.7 to 0.9 m deep that lies within the 1 m soil column
// (bottom 99.3 m, porosity 0.1 below the soil's 0.45), its well asking
// 60,000 m3 a day: the head falls below the floor, and the water that
// raises it there is the volume the cell holds at the floor less what the
// solve moved with the soil's storage. Valued with the aquifer's porosity,
// 0.06 m3 were made (the run's balance -0.010 %, exit 0).
TEST(GroundwaterExample, AWellDrawingAnAquiferWithinTheSoilColumnBooksWhatItGave)
{
    const std::string head = "north: 30.00\nsouth: 0.00\neast: 50.00\nwest: 0.00\nrows: 3\ncols: 5\n";
    const example_result r = run_example_variant(
        "groundwater", "gw.prj",
        {{"gw_bot.map",
          whole(head + "99.3 99.3 99.3 99.3 99.3\n99.3 99.3 99.3 99.3 99.3\n99.3 99.3 99.3 99.3 99.3\n")},
         {"gw_wt.map",
          whole(head + "99.7 99.7 99.7 99.7 99.6\n99.7 99.7 99.7 99.7 99.6\n99.6 99.6 99.6 99.6 99.5\n")},
         {"gw_wells.tab", whole("1\n1 3 60000\n")},
         {"gw.prj", set_card("GW_UNIF_POROSITY", "0.1")}},
        {"gw.sum"});
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string& sum = r.files.at("gw.sum");
    auto value = [&](const char* label) { return summary_value(sum, label); };
    EXPECT_NE(sum.find("Warning: the wells asked for "), std::string::npos) << sum;
    // Three terms of two decimals each.
    EXPECT_NEAR(value("GW volume start =") + value("Total inputs to groundwater=") +
                    value("Flux across head boundaries="),
                value("GW volume end ="), 0.015)
        << sum;
    EXPECT_LT(std::fabs(value("Overall mass balance error =")), 1e-4) << sum;
}

// A well on a cell whose aquifer is dry (its bottom at the table, 97.8 m)
// draws nothing of the 86.4 m3 a day it asks over the 4,565 s the event
// runs, 4.56 m3: it is named and the summary says so.
TEST(GroundwaterExample, AWellOnADryCellIsNamed)
{
    const example_result r = run_example_variant(
        "groundwater", "gw.prj",
        {{"gw_bot.map", replaced("0.0 0.0 0.0 0.0 0.0", "0.0 0.0 97.8 0.0 0.0")}}, {"gw.sum"});
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string& sum = r.files.at("gw.sum");
    EXPECT_EQ(summary_value(sum, "Pumping"), 0.0) << sum;
    EXPECT_NE(r.output.find("Warning: the well of cell 3 (row 1, column 3) asked for 0.01 m3 over the groundwater "
                            "step ending 2000-01-01 12:00 and the aquifer gave 0.00 m3"),
              std::string::npos)
        << r.output;
    EXPECT_NE(sum.find("Warning: the wells asked for 4.56 m3 and the aquifer gave 0.00 m3.\n"),
              std::string::npos)
        << sum;
    EXPECT_LT(std::fabs(summary_value(sum, "Overall mass balance error =")), 1e-4) << sum;
}

// The summary's shortfall line weighs what withdrawing wells asked against
// what they got: an injecting well asks nothing of the aquifer. A well
// injecting 86.4 m3 a day (4.56 m3 over the event) made the summary say
// "the wells asked for 0.00 m3 and the aquifer gave -4.56 m3" though no
// well went short; beside the dry cell's well (4.56 m3 asked, none given)
// it read "gave -4.56 m3".
TEST(GroundwaterExample, InjectingWellsAreNoShortfall)
{
    const struct {
        const char* label;
        const char* wells;   // gw_wells.tab
        const char* bottom;  // row 1 of gw_bot.map
        const char* warning; // "" none
    } cases[] = {
        {"injection alone", "1\n2 2 -86.4\n", "0.0 0.0 0.0 0.0 0.0", ""},
        {"injection beside a dry well", "2\n1 3 86.4\n2 2 -86.4\n", "0.0 0.0 97.8 0.0 0.0",
         "Warning: the wells asked for 4.56 m3 and the aquifer gave 0.00 m3.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const example_result r = run_example_variant(
            "groundwater", "gw.prj",
            {{"gw_wells.tab", whole(c.wells)}, {"gw_bot.map", replaced("0.0 0.0 0.0 0.0 0.0", c.bottom)}},
            {"gw.sum"});
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string& sum = r.files.at("gw.sum");
        EXPECT_NEAR(summary_value(sum, "Pumping"), -4.56, 0.005) << sum;
        const std::size_t at = sum.find("Warning: the wells asked for ");
        if (c.warning[0]) {
            EXPECT_NE(sum.find(c.warning), std::string::npos) << sum;
            EXPECT_EQ(at, sum.rfind("Warning: the wells asked for ")) << sum;
        } else {
            EXPECT_EQ(at, std::string::npos) << sum;
        }
        EXPECT_LT(std::fabs(summary_value(sum, "Overall mass balance error =")), 1e-4) << sum;
    }
}

// A nested model's boundary head moves the table of its cell (here the
// fixed head in the north-west corner, ground 100.20 m, table 98.00 m) within
// an hour from 98.00 m. The aquifer's porosity is 0.3; the wetted zone
// under the 1 m soil column holds 0.3 x 0.75 = 0.225, which a rising table
// takes from the soil; the column's soil has a porosity of 0.45. Rising to
// 99.00 m the boundary gives (0.3 - 0.225) x 1 m x 100 m2 = 7.5 m3; to
// 99.80 m, 0.6 m into the column, also 0.45 x 0.6 x 100 = 27 m3 more: 36 m3;
// falling to 97.00 m it takes 7.5 m3. Valued with the aquifer's porosity
// alone (30, 54 and 30 m3) and left out of the run's balance, the boundary
// left the run's balance open by 0.017 %, 0.081 % and 0.017 % and the
// aquifer's by 9 m3 in the second case, exit 0.
TEST(GroundwaterExample, NestedBoundaryHeadsBookTheWaterTheyGive)
{
    const struct {
        const char* head;
        double gain, loss;
    } cases[] = {{"99.0", 7.5, 0.0}, {"99.8", 36.0, 0.0}, {"97.0", 0.0, 7.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.head);
        const std::string h = c.head;
        const example_result r = run_example_variant(
            "groundwater", "gw.prj",
            {{"head.xy", whole("XY_GW_HEAD\n1\nDATE TIME 1\n2000 01 01 12 00 98.0\n2000 01 01 13 00 " + h +
                               "\n2000 01 01 15 00 " + h + "\nEND_TS\n")},
             {"gw.prj", appended("XYBDYINPUT_GWHEAD head.xy\n")}},
            {"gw.sum"});
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string& sum = r.files.at("gw.sum");
        auto value = [&](const char* label) { return summary_value(sum, label); };
        EXPECT_NEAR(value("Gain from XY boundaries"), c.gain, 0.005) << sum;
        EXPECT_NEAR(value("Loss to XY boundaries"), c.loss, 0.005) << sum;
        EXPECT_NEAR(value("GW volume start =") + value("Total inputs to groundwater=") +
                        value("Flux across head boundaries=") + value("Gain from XY boundaries") -
                        value("Loss to XY boundaries"),
                    value("GW volume end ="), 0.02)
            << sum;
        EXPECT_LT(std::fabs(value("Overall mass balance error =")), 1e-4) << sum;
    }
}

// The recharge maps show what the aquifer took from each soil column (cm),
// as the summary's recharge total books it: with a shallow, fast-draining
// soil under 90 minutes of rain the columns hand over half a cubic metre,
// and the cumulative map at the run's last minute holds it, the increments
// add up to it, and the fixed-head cells hold none. (No step filled the maps:
// they read 0 in every run.)
TEST(GroundwaterExample, RechargeMapsHoldTheRechargeTheSummaryBooks)
{
    scratch_dir dir("gw_recharge_maps");
    run_example(dir.path(), 1);
    std::string prj = read_file(dir.file("gw.prj"));
    for (const auto& [card, value] : {std::pair<std::string, std::string>{"SOIL_MOIST_DEPTH", "0.3"},
                                      {"TOT_TIME", "600"},
                                      {"RAIN_DURATION", "90"}}) {
        const std::size_t at = prj.find("\n" + card + " ") + 1;
        prj.replace(at, prj.find('\n', at) - at, card + " " + value);
    }
    write_file(dir.file("gw.prj"),
               prj + "GW_RECHARGE_CUM rc.dat\nGW_RECHARGE_INC ri.dat\nMAP_TYPE 1\nMAP_FREQ 1\n");
    std::string k = read_file(dir.file("gw_k.map"));
    for (std::size_t at = k.find("1.0"); at != std::string::npos; at = k.find("1.0", at + 4))
        k.replace(at, 3, "20.0");
    write_file(dir.file("gw_k.map"), k);
    std::string out;
    ASSERT_EQ(
        run_command("cd '" + dir.path() + "' && OMP_NUM_THREADS=1 '" + torva_exe() + "' gw.prj 2>&1", out), 0)
        << out;
    const double booked = summary_value(read_file(dir.file("gw.sum")), "Recharge to groundwater =");
    EXPECT_GT(booked, 0.4);

    const map_readers::dataset cum = map_readers::read_ascii_dataset(read_file(dir.file("rc.dat")));
    const map_readers::dataset inc = map_readers::read_ascii_dataset(read_file(dir.file("ri.dat")));
    ASSERT_EQ(cum.error, "");
    ASSERT_EQ(inc.error, "");
    ASSERT_FALSE(cum.steps.empty());
    ASSERT_EQ(cum.steps.size(), inc.steps.size());
    const std::vector<double>& last = cum.steps.back().values;
    // Cells of 10 x 10 m: a centimetre over one is 1 m3.
    double total = 0.0;
    for (double v : last)
        total += v * 100.0 / 100.0;
    EXPECT_NEAR(total, booked, 0.005);
    std::vector<double> sum(last.size(), 0.0);
    for (const map_readers::dataset_step& st : inc.steps)
        for (std::size_t c = 0; c < sum.size(); ++c)
            sum[c] += st.values[c];
    for (std::size_t c = 0; c < sum.size(); ++c)
        EXPECT_NEAR(sum[c], last[c], 1e-4) << c; // each increment printed to 1e-6
    // Cells 1, 5, 6 and 10 (the ends of the first two rows) hold fixed heads.
    for (std::size_t c : {0u, 4u, 5u, 9u})
        EXPECT_EQ(last[c], 0.0) << c;
}

// The mapping table's GROUNDWATER_BOUNDARY table stands in for GW_BOUNDFILE:
// the example's types given by a table over an index map of the same IDs
// run as the grid does (its hydrograph and well levels the same). Before,
// the run stopped at start-up asking for the grid. Without either, the
// message names the card to give.
TEST(GroundwaterExample, TheBoundaryTableStandsInForTheBoundaryGrid)
{
    const example_result grid = run_example_variant("groundwater", "gw.prj", {}, {"gw.otl", "gw.wel"});
    ASSERT_EQ(grid.status, 0) << grid.output;
    std::string rows; // ID in columns 1-6, the type from column 87
    for (const int type : {1, 2, 4, 6})
        rows += std::to_string(type) + std::string(85, ' ') + std::to_string(type) + "\n";
    const file_edits table = {
        {"gw.prj", drop_card("GW_BOUNDFILE")},
        {"gw.prj", appended("MAPPING_TABLE gw.cmt\n")},
        {"gw.cmt",
         whole("TORVA_INDEX_MAP_TABLES\nINDEX_MAP gw_bnd.map \"Types\"\n\nGROUNDWATER_BOUNDARY \"Types\"\n"
               "NUM_IDS 4\nID\n" +
               rows)}};
    const example_result by_table = run_example_variant("groundwater", "gw.prj", table, {"gw.otl", "gw.wel"});
    ASSERT_EQ(by_table.status, 0) << by_table.output;
    EXPECT_NE(by_table.output.find("reading the groundwater boundary file from the mapping table"),
              std::string::npos);
    for (const char* name : {"gw.otl", "gw.wel"})
        EXPECT_EQ(by_table.files.at(name), grid.files.at(name)) << name;

    const example_result neither =
        run_example_variant("groundwater", "gw.prj", {{"gw.prj", drop_card("GW_BOUNDFILE")}}, {});
    EXPECT_EQ(neither.status, 1);
    EXPECT_NE(neither.output.find(
                  "Error: Unable to open groundwater boundary file.\n  (File: )\n  No file name was "
                  "given.\n  (the run needs it: give its name with the card GW_BOUNDFILE, or a "
                  "GROUNDWATER_BOUNDARY table in the mapping table)\n"),
              std::string::npos)
        << neither.output;
}

// A water table within the soil-water column moves with the storage of the
// soil there (its porosity), and one above the ground with storage 1; the
// aquifer's volumes are valued with that storage, and a head that crosses
// from one to the other within a step moves with the storage of the water
// it moved through, so the aquifer's balance and the run's close. Valued
// with the aquifer's porosity alone, a table half a metre down in the
// example left the aquifer's balance 0.08 % open and the run's -0.083 %, a
// table above the ground 0.07 %, and the layered scheme over a table 5 to
// 23 cm down -0.21 % (62 m3).
TEST(GroundwaterExample, ShallowTableBalancesClose)
{
    // The example's ground (gw.ele), its 1 m column of porosity 0.45 over an
    // aquifer of porosity 0.3 whose bottom lies at 0 m.
    const double ground[3][5] = {{100.20, 100.15, 100.10, 100.05, 100.00},
                                 {100.10, 100.05, 100.00, 99.95, 99.90},
                                 {100.00, 99.95, 99.90, 99.85, 99.80}};
    const std::string header = "north: 30.00\nsouth: 0.00\neast: 50.00\nwest: 0.00\nrows: 3\ncols: 5\n";
    auto table = [&](double below, double raised) {
        std::string t = header;
        double volume = 0.0;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 5; ++c) {
                const double g = ground[r][c];
                const double head = r == 0 && c == 1 ? g + raised : g - below;
                char v[32];
                std::snprintf(v, sizeof v, "%.2f%s", head, c < 4 ? " " : "\n");
                t += v;
                // Aquifer below the column, the column's soil, above the ground.
                volume += 0.3 * std::fmin(head, g - 1.0) +
                          0.45 * std::fmax(0.0, std::fmin(head, g) - (g - 1.0)) + std::fmax(0.0, head - g);
            }
        return std::make_pair(t, volume * 100.0);
    };
    struct variant {
        const char* label;
        double below, raised;
    };
    const variant variants[] = {{"table 0.5 m down", 0.5, -0.5},
                                {"one table 0.25 m above the ground", 2.0, 0.25}};
    for (const variant& v : variants) {
        SCOPED_TRACE(v.label);
        const auto [wt, volume] = table(v.below, v.raised);
        const example_result r =
            run_example_variant("groundwater", "gw.prj", {{"gw_wt.map", whole(wt)}}, {"gw.sum"});
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string& sum = r.files.at("gw.sum");
        auto value = [&](const char* label) { return summary_value(sum, label); };
        const double start = value("GW volume start =");
        EXPECT_NEAR(start, volume, 0.005) << sum;
        EXPECT_NEAR(start + value("Total inputs to groundwater=") + value("Flux across head boundaries="),
                    value("GW volume end ="), 0.02)
            << sum;
        EXPECT_LT(std::fabs(value("Overall mass balance error =")), 1e-3) << sum;
    }

    // The layered scheme's column is its soil type's two layers (10 cm of
    // porosity 0.45 over 20 cm of 0.46), the table 5 to 23 cm down between
    // a fixed head on the west and no-flow sides.
    const shallow_table t = shallow_table_grids();
    double volume = 0.0;
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 10; ++c) {
            const double depth = t.depth[c] / 100.0;
            volume += 0.3 * (9.7) + 0.46 * std::fmin(0.2, 0.3 - depth) + 0.45 * std::fmax(0.0, 0.1 - depth);
        }
    const example_result r = run_example_variant(
        "layered", "layered.prj",
        {{"wt.map", whole(t.wt)},
         {"bot.map", whole(t.bottom)},
         {"bnd.map", whole(t.bounds)},
         {"layered.prj",
          [](std::string p) {
              return p + "WATER_TABLE wt.map\nGW_SIMULATION\nAQUIFER_BOTTOM bot.map\nGW_BOUNDFILE bnd.map\n"
                         "GW_UNIF_HYCOND 36.0\nGW_UNIF_POROSITY 0.3\nGW_TIMESTEP 60\n";
          }}},
        {"layered.sum"});
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string& sum = r.files.at("layered.sum");
    auto value = [&](const char* label) { return summary_value(sum, label); };
    const double start = value("GW volume start =");
    EXPECT_NEAR(start, volume * 100.0, 0.005) << sum;
    EXPECT_NEAR(start + value("Total inputs to groundwater=") + value("Flux across head boundaries="),
                value("GW volume end ="), 0.02)
        << sum;
}

// The layered scheme's soil-water column over a table 5 to 23 cm down: the
// rain brings the table to the ground in the shallower cells, whose
// infiltrated water then passes straight down to the aquifer, and the run
// ends between two groundwater steps with the columns' last drainage not
// yet taken in by the aquifer. The soil's balance and the run's close. The
// infiltration on cells with the table at the ground was held back until
// the table fell and belonged to neither store (with groundwater steps of
// 60 s: 28.0 m3 of 375.1 infiltrated, the soil balance 4.31 % and the run's
// 0.093 % open), and the last drainage was counted by neither.
TEST(GroundwaterExample, LayeredSoilOverAShallowTableBalancesClose)
{
    const shallow_table t = shallow_table_grids();
    double soil = 0.0; // m3: 10 cm of loam at 0.15 over clay loam at 0.30, down to the table
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 10; ++c) {
            const double depth = t.depth[c]; // cm
            soil += (0.15 * std::fmin(depth, 10.0) + 0.30 * std::fmax(0.0, depth - 10.0)) / 100.0 * 100.0;
        }
    struct variant {
        const char* label;
        const char* step; // s
    };
    for (const variant& v :
         {variant{"groundwater every minute", "60"}, variant{"every 25 minutes", "1500"}}) {
        SCOPED_TRACE(v.label);
        const example_result r = run_example_variant(
            "layered", "layered.prj",
            {{"wt.map", whole(t.wt)},
             {"bot.map", whole(t.bottom)},
             {"bnd.map", whole(t.bounds)},
             {"layered.prj",
              [&](std::string p) {
                  return p +
                         "WATER_TABLE wt.map\nGW_SIMULATION\nAQUIFER_BOTTOM bot.map\nGW_BOUNDFILE bnd.map\n"
                         "GW_UNIF_HYCOND 36.0\nGW_UNIF_POROSITY 0.3\nGW_TIMESTEP " +
                         v.step + "\n";
              }}},
            {"layered.sum"});
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string& sum = r.files.at("layered.sum");
        auto value = [&](const char* label) { return summary_value(sum, label); };
        EXPECT_NEAR(value("Initial volume in soils="), soil, 0.005) << sum;
        // Some of the rain reached cells with the table at the ground.
        EXPECT_GT(value("Total amount of infiltration="), 300.0) << sum;
        EXPECT_NEAR(value("Initial volume in soils=") + value("Total amount of infiltration=") -
                        value("Total downward flux from unsaturated zone="),
                    value("Final volume in soils="), 0.02)
            << sum;
        EXPECT_LT(std::fabs(value("Simple soil moisture mass balance =")), 1e-4) << sum;
        EXPECT_LT(std::fabs(value("Overall mass balance error =")), 1e-4) << sum;
        EXPECT_LT(std::fabs(value("Mass Balance error =")), 0.005) << sum;
    }

    // A static table at the ground of the three western columns of cells:
    // their infiltration drains to the table (13.2 m3 held back before, the
    // soil balance 2.22 % and the run's 1.73 % open).
    std::string at_ground = shallow_table_header;
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 10; ++c)
            at_ground += std::string(c < 3 ? "100.0" : "99.8") + (c < 9 ? " " : "\n");
    const example_result r =
        run_example_variant("layered", "layered.prj",
                            {{"wt.map", whole(at_ground)},
                             {"layered.prj", [](std::string p) { return p + "WATER_TABLE wt.map\n"; }}},
                            {"layered.sum"});
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string& sum = r.files.at("layered.sum");
    auto value = [&](const char* label) { return summary_value(sum, label); };
    EXPECT_GT(value("Total downward flux from unsaturated zone="), 10.0) << sum;
    EXPECT_LT(std::fabs(value("Simple soil moisture mass balance =")), 1e-4) << sum;
    EXPECT_LT(std::fabs(value("Overall mass balance error =")), 1e-4) << sum;
}

// Heads held 0.3 m above the ground for ten hours, in the example's
// fixed-head cells (the ends of the two upper rows) or in an inactive cell
// (the stream's first cell made one): what they let out onto the land came
// through the boundary. That water was taken from no store: with the fixed
// heads the run's balance from its printed terms gained 11.7 m3 against
// 37.5 of rain while the printed error read -0.025 %, the aquifer's
// 45,000 m3 in its denominator; with the inactive cell 3.0 m3 and -0.0067 %.
// (With the fixed heads the stream gains 0.17 m3 in the channel times after
// the last groundwater step; the aquifer gives it only at a next step, so
// the printed terms leave it open while the printed error counts it.)
TEST(GroundwaterExample, HeadsHeldAboveTheGroundFeedTheLandThroughTheBoundary)
{
    const std::string header = "north: 30.00\nsouth: 0.00\neast: 50.00\nwest: 0.00\nrows: 3\ncols: 5\n";
    struct variant {
        const char* label;
        const char* wt;
        const char* bounds;
    };
    const variant variants[] = {{"fixed heads",
                                 "100.50 97.90 97.80 97.70 100.30\n"
                                 "100.40 97.90 97.80 97.70 100.20\n"
                                 "98.00 97.90 97.80 97.70 97.60\n",
                                 "2 1 6 1 2\n2 1 1 1 2\n4 4 4 4 4\n"},
                                {"an inactive cell",
                                 "98.00 97.90 97.80 97.70 97.60\n"
                                 "98.00 97.90 97.80 97.70 97.60\n"
                                 "100.30 97.90 97.80 97.70 97.60\n",
                                 "2 1 6 1 2\n2 1 1 1 2\n5 4 4 4 4\n"}};
    for (const variant& v : variants) {
        SCOPED_TRACE(v.label);
        const example_result r = run_example_variant("groundwater", "gw.prj",
                                                     {{"gw_wt.map", whole(header + v.wt)},
                                                      {"gw_bnd.map", whole(header + v.bounds)},
                                                      {"gw.prj", set_card("TOT_TIME", "600")}},
                                                     {"gw.sum"});
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string& sum = r.files.at("gw.sum");
        auto value = [&](const char* label) { return summary_value(sum, label); };
        EXPECT_GT(value("Total amount of exfiltration="), 2.5) << sum;
        EXPECT_NEAR(value("GW volume start =") + value("Total inputs to groundwater=") +
                        value("Flux across head boundaries="),
                    value("GW volume end ="), 0.02)
            << sum;
        // The run's balance from its printed terms, solved for what left
        // through the well.
        EXPECT_NEAR(left_by_aquifer(sum), value("Total pumping from groundwater="), 0.2) << sum;
        EXPECT_LT(std::fabs(value("Overall mass balance error =")), 1e-5) << sum;
    }
}

// The example's table raised above the stream's bed, 0.4 to 0.6 m below the
// ground: the stream gains from the aquifer from the start. The seepage of
// the channel times after the last groundwater step is in the channel at
// the close but reaches the totals only at the aquifer's next step, which
// never comes: before, that 0.07 m3 was in neither the channel's totals nor
// the aquifer's losses, and the event's, the surface's and the run's
// balances gained it (-0.027 %, -0.027 %, -0.00016 %).
TEST(GroundwaterExample, GainingStreamBooksItsLastSeepage)
{
    const std::string header = "north: 30.00\nsouth: 0.00\neast: 50.00\nwest: 0.00\nrows: 3\ncols: 5\n";
    std::string wt = header;
    for (int r = 0; r < 3; ++r)
        wt += "99.60 99.55 99.50 99.45 99.40\n";
    const example_result r =
        run_example_variant("groundwater", "gw.prj", {{"gw_wt.map", whole(wt)}}, {"gw.sum"});
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string& sum = r.files.at("gw.sum");
    auto value = [&](const char* label) { return summary_value(sum, label); };
    ASSERT_GT(value("Total flux from gw to river="), 100.0) << sum;

    // The channel from its printed run totals (two decimals each): what
    // came from the aquifer and the land left at the outlet or is in it.
    EXPECT_NEAR(value("Total flux from gw to river=") - value("Total flux from river to gw=") +
                    value("Total lateral inflow into channels="),
                value("Total amount of discharge=") + value("Final volume in channels="), 0.02)
        << sum;
    // The event's water (six decimals), the surface's and the run's.
    EXPECT_NEAR(value("Mass input + original mass:"), value("Mass output + final mass:"), 1e-4) << sum;
    EXPECT_LT(std::fabs(value("Mass balance error of surface components =")), 1e-5) << sum;
    EXPECT_LT(std::fabs(value("Overall mass balance error =")), 2e-6) << sum;
    // The aquifer gives the last seepage only at a next step: its own
    // balance holds what it gave.
    EXPECT_NEAR(value("GW volume start =") + value("Total inputs to groundwater=") +
                    value("Flux across head boundaries="),
                value("GW volume end ="), 0.02)
        << sum;
}

namespace
{

// examples/layered over an aquifer 10 m thick whose west column holds its
// head at `held`; the table starts at `table` everywhere else.
example_result layered_beside_a_held_head(const char* held, const char* table)
{
    std::string wt = shallow_table_header, bottom = shallow_table_header, bounds = shallow_table_header;
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 10; ++c) {
            const char* end = c < 9 ? " " : "\n";
            wt += std::string(c == 0 ? held : table) + end;
            bottom += std::string("90") + end;
            bounds += std::string(c == 0 ? "2" : "0") + end;
        }
    return run_example_variant("layered", "layered.prj",
                               {{"wt.map", whole(wt)},
                                {"bot.map", whole(bottom)},
                                {"bnd.map", whole(bounds)},
                                {"layered.prj", appended("WATER_TABLE wt.map\nGW_SIMULATION\nAQUIFER_BOTTOM bot.map\n"
                                                         "GW_BOUNDFILE bnd.map\nGW_UNIF_HYCOND 36.0\n"
                                                         "GW_UNIF_POROSITY 0.3\nGW_TIMESTEP 60\n")}},
                               {"layered.sum"});
}

} // namespace

// The layered scheme's 30 cm columns over a table 40 cm down, raised by a
// head held 30 cm above the ground on the west: the table rises from below
// the columns into them. The 10 cm of wetted zone between a column's foot
// and the table was soil water; when the table passes the foot that water
// joins the aquifer, as it does for a rise that stays below the column.
// Before, it left the soil and never reached the aquifer: 0.14 m3 lost with
// the soil's and the aquifer's balances reading 0 (the run's 0.00045 %; in
// the groundwater example with its heads held above the ground, 0.41 m3).
TEST(GroundwaterExample, TableRisingIntoLayeredColumnsKeepsTheirWettedZone)
{
    const example_result r = layered_beside_a_held_head("100.30", "99.60");
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string& sum = r.files.at("layered.sum");
    auto value = [&](const char* label) { return summary_value(sum, label); };
    // The table reached the ground in cells next to the held head.
    EXPECT_GT(value("Total amount of exfiltration="), 10.0) << sum;
    EXPECT_NEAR(value("GW volume start =") + value("Total inputs to groundwater=") +
                    value("Flux across head boundaries="),
                value("GW volume end ="), 0.02)
        << sum;
    EXPECT_LT(std::fabs(value("Simple soil moisture mass balance =")), 1e-5) << sum;
    // About 0.005 m3 of the run's 30,650.
    EXPECT_LT(std::fabs(value("Overall mass balance error =")), 2e-5) << sum;
}

// The layered columns over a table 10 cm down, at the foot of their top
// layer, beside a head held at or above the ground: next to the held head
// the table ends a step just at the ground, where the storage changes from
// the soil's porosity to 1. Each pass's storage sent the head to the other
// side, and the run stopped on "Non-convergence in the groundwater after
// 1000 tries." naming nothing; from the passes that warn on, the storages
// are damped and the run goes on with its balances closed.
TEST(GroundwaterExample, TableEndingAStepAtTheGroundSettles)
{
    for (const char* held : {"100.00", "100.30"}) {
        SCOPED_TRACE(held);
        const example_result r = layered_beside_a_held_head(held, "99.90");
        ASSERT_EQ(r.status, 0) << r.output.substr(r.output.size() > 2000 ? r.output.size() - 2000 : 0);
        const std::string& sum = r.files.at("layered.sum");
        auto value = [&](const char* label) { return summary_value(sum, label); };
        EXPECT_NEAR(value("GW volume start =") + value("Total inputs to groundwater=") +
                        value("Flux across head boundaries="),
                    value("GW volume end ="), 0.02)
            << sum;
        EXPECT_LT(std::fabs(value("Simple soil moisture mass balance =")), 1e-5) << sum;
        EXPECT_LT(std::fabs(value("Overall mass balance error =")), 2e-5) << sum;
    }
}

// The pond example run long-term from 06:00 over an aquifer whose table
// (99.9 m) stands above the ground of the two east cells of its lower row:
// they let ground water out onto the land at every soil step, and the
// aquifer gives it at its next hourly step. A run ending between two of
// them counts what came out since the last as the aquifer's still to give,
// as the drains' and the channels' water. Ended at 06:30, the land held the
// 1.49 m3 that came out while the aquifer kept it (overall balance -0.0047
// percent, exit 0); ended at 07:00 it closed.
TEST(GroundwaterExample, ExfiltrationBetweenAquiferStepsCountsAtTheRunsEnd)
{
    const std::string header = "north: 30.00\nsouth: 0.00\neast: 70.00\nwest: 0.00\nrows: 3\ncols: 7\n";
    const auto uniform = [&](const char* v) {
        std::string g = header;
        for (int r = 0; r < 3; ++r)
            g += std::string(v) + " " + v + " " + v + " " + v + " " + v + " " + v + " " + v + "\n";
        return g;
    };
    const std::string from = std::string(TORVA_EXAMPLES) + "/channel_tracer/";
    std::string prj = read_file(std::string(TORVA_EXAMPLES) + "/chlake/chlake.prj");
    for (const char* card :
         {"TOT_TIME", "PRECIP_UNIF", "RAIN_INTENSITY", "RAIN_DURATION", "START_TIME", "HYD_FREQ", "MAP_FREQ"})
        prj = drop_card(card)(prj);
    for (const char* end : {"06 30", "07 00"}) {
        SCOPED_TRACE(end);
        file_edits edits = {
            {"chlake.prj",
             whole(prj + "START_TIME 06 00\nEND_TIME 2000 01 01 " + end +
                   "\nLONG_TERM\nHYD_FREQ 10\nMAP_FREQ 600\nLATITUDE 40.0\nLONGITUDE -105.0\nGMT -7\n"
                   "PRECIP_FILE storms.pre\nHMET_KTR storms.hmet\nET_CALC_DEARDORFF\nALBEDO alb.map\n"
                   "INF_REDIST\nCONDUCTIVITY k.map\nCAPILLARY hc.map\nPOROSITY por.map\nMOISTURE m0.map\n"
                   "PORE_INDEX pi.map\nRESIDUAL_SAT rs.map\nSOIL_MOIST_DEPTH 1.0\nTOP_LAYER_DEPTH 0.2\n"
                   "WATER_TABLE wt.map\nGW_SIMULATION\nAQUIFER_BOTTOM bot.map\nGW_BOUNDFILE bnd.map\n"
                   "GW_UNIF_HYCOND 36.0\nGW_UNIF_POROSITY 0.3\nGW_TIMESTEP 3600\n")},
            {"storms.hmet", whole(read_file(from + "storms.hmet"))},
            {"storms.pre", whole(replaced("COORD 20.0 500.0", "COORD 35.0 15.0")(read_file(from + "storms.pre")))},
        };
        const char* const maps[][2] = {{"alb.map", "0.2"}, {"k.map", "20.0"}, {"hc.map", "11.0"},
                                       {"por.map", "0.45"}, {"m0.map", "0.15"}, {"pi.map", "0.25"},
                                       {"rs.map", "0.05"}, {"wt.map", "99.9"}, {"bot.map", "50.0"},
                                       {"bnd.map", "1"}};
        for (const auto& m : maps)
            edits.push_back({m[0], whole(uniform(m[1]))});
        const example_result r = run_example_variant("chlake", "chlake.prj", edits, {"chlake.sum"});
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string& sum = r.files.at("chlake.sum");
        EXPECT_GT(summary_value(sum, "Total amount of exfiltration="), 1.0) << sum;
        EXPECT_LT(std::fabs(summary_value(sum, "Overall mass balance error =")), 1e-5) << sum;
    }
}

// Held cells (fixed heads, inactive cells) over an aquifer of no thickness,
// their heads at the bottom: the first solve's floor raises every head
// 1 mm (1500 m2 x 1 mm x 0.3 = 0.45 m3 in through the floor), and the
// columns above hand the aquifer the wetted zone's water the raised tables
// rose through (porosity 0.3 x 0.75 = 0.225 of it). A held head takes
// nothing in, so that water passes out across the boundary: the four fixed
// heads' 400 m2 x 1 mm x 0.225 = 0.09 m3 leave the 0.45 at 0.36. It left
// the soil and reached no store: the run's balance read 0.013474 percent
// with every bottom at its table, 0.000116 with only two inactive cells'
// there (0.045 m3), exit 0.
TEST(GroundwaterExample, HeldHeadsRaisedByTheFloorPassTheirWettedZoneOn)
{
    const std::string head = "north: 30.00\nsouth: 0.00\neast: 50.00\nwest: 0.00\nrows: 3\ncols: 5\n";
    const std::string table = "98.00 97.90 97.80 97.70 97.60\n";
    struct held_case {
        const char* label;
        file_edits edits;
        double boundary; // flux across head boundaries, m3 (NaN: not checked)
    };
    const held_case cases[] = {
        {"every bottom at its table", {{"gw_bot.map", whole(head + table + table + table)}}, 0.36},
        {"two inactive cells at their bottoms",
         {{"gw_bnd.map", replaced("2 1 6 1 2\n2 1 1 1 2", "5 1 6 1 2\n5 1 1 1 2")},
          {"gw_bot.map", replaced("0.0 0.0 0.0 0.0 0.0\n0.0 0.0 0.0 0.0 0.0\n",
                                  "98.0 0.0 0.0 0.0 0.0\n98.0 0.0 0.0 0.0 0.0\n")}},
         NAN},
    };
    for (const held_case& c : cases) {
        SCOPED_TRACE(c.label);
        const example_result r = run_example_variant("groundwater", "gw.prj", c.edits, {"gw.sum"});
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string& sum = r.files.at("gw.sum");
        auto value = [&](const char* label) { return summary_value(sum, label); };
        if (!std::isnan(c.boundary)) {
            EXPECT_NEAR(value("Flux across head boundaries="), c.boundary, 0.005) << sum;
        }
        EXPECT_NEAR(value("GW volume start =") + value("Total inputs to groundwater=") +
                        value("Flux across head boundaries="),
                    value("GW volume end ="), 0.015)
            << sum;
        EXPECT_LT(std::fabs(value("Overall mass balance error =")), 5e-6) << sum;
    }
}

// A long-term run from midnight with the middle row's table above the
// ground of three cells (by 0.15, 0.10 and 0.05 m) and an hourly aquifer
// step: by 01:00 their tables fell through the 1 m soil column to below its
// foot. The wetted zone the fall leaves below the column takes its water
// (0.3 x 0.75 = 0.225) from the aquifer over the soil the table fell
// through, not over the height it stood above the ground: that took
// (0.15 + 0.10 + 0.05) x 0.225 x 100 m2 = 6.75 m3 more than the zone
// holds, and the run's balance read 0.015106 percent (Sat/unsat. 39.54
// m3), exit 0; now 46.29 m3.
TEST(GroundwaterExample, TableFallingFromAboveTheGroundFillsTheWettedZoneBelowTheColumn)
{
    const std::string head = "north: 30.00\nsouth: 0.00\neast: 50.00\nwest: 0.00\nrows: 3\ncols: 5\n";
    const std::string storm = "NRGAG 1\nNRPDS 2\nCOORD 20.0 20.0 \"plot\"\n";
    file_edits edits = {
        {"gw_wt.map", replaced("98.00 97.90 97.80 97.70 97.60\n98.00 97.90 97.80 97.70 97.60",
                               "98.00 97.90 97.80 97.70 97.60\n98.00 100.20 100.10 100.00 97.60")},
        {"lt.hmet", whole(read_file(std::string(TORVA_EXAMPLES) + "/longterm/longterm.hmet"))},
        {"lt.pre", whole("EVENT first\n" + storm + "RATES 1998 7 1 2 0 30.0\nRATES 1998 7 1 3 0 0.0\n")},
        {"alb.map", whole(head + "0.2 0.2 0.2 0.2 0.2\n0.2 0.2 0.2 0.2 0.2\n0.2 0.2 0.2 0.2 0.2\n")},
        {"gw.prj", set_card("GW_TIMESTEP", "3600")},
        {"gw.prj", set_card("START_DATE", "1998 07 01")},
        {"gw.prj", set_card("START_TIME", "00 00")}};
    for (const char* card : {"TOT_TIME", "PRECIP_UNIF", "RAIN_INTENSITY", "RAIN_DURATION"})
        edits.push_back({"gw.prj", drop_card(card)});
    edits.push_back({"gw.prj", appended("LONG_TERM\nLATITUDE 40.0\nLONGITUDE -105.0\nGMT -7\n"
                                        "END_TIME 1998 07 01 01 00\nHMET_KTR lt.hmet\nPRECIP_FILE lt.pre\n"
                                        "ET_CALC_DEARDORFF\nALBEDO alb.map\n")});
    const example_result r = run_example_variant("groundwater", "gw.prj", edits, {"gw.sum"});
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string& sum = r.files.at("gw.sum");
    auto value = [&](const char* label) { return summary_value(sum, label); };
    EXPECT_GT(value("Total amount of exfiltration="), 0.0) << sum;
    EXPECT_NEAR(value("Sat/unsat. volume (into gw) ="), 46.29, 0.005) << sum;
    EXPECT_NEAR(value("GW volume start =") + value("Total inputs to groundwater=") +
                    value("Flux across head boundaries="),
                value("GW volume end ="), 0.015)
        << sum;
    EXPECT_LT(std::fabs(value("Overall mass balance error =")), 1e-5) << sum;
}

// The pond over a soil of 100,000 cm/h: its 1 m bed would pass 0.28 m of
// water a second, more than the pond holds within one channel sub-step.
// The bed gives the aquifer no more than the lake holds: it had taken the
// lake to -31.32 m3 and booked 279.85 m3 to the aquifer from a pond of
// 60 m3 with 3.02 m3 of rain (every balance closed, exit 0); now the pond
// ends empty, its 63.02 m3 in the aquifer.
TEST(GroundwaterExample, PondBedGivesTheAquiferNoMoreThanThePondHolds)
{
    scratch_dir dir("gw_pond_fast_bed");
    const std::string prj = write_pond(dir, true);
    write_file(dir.file("chlake.prj"), prj + write_aquifer(dir.path(), 3, 7));
    write_file(dir.file("p_k.map"), uniform_grid(3, 7, "100000"));
    std::string out;
    ASSERT_EQ(run_command("cd '" + dir.path() + "' && '" + torva_exe() + "' chlake.prj 2>&1", out), 0)
        << out.substr(out.size() > 3000 ? out.size() - 3000 : 0);
    const std::string sum = read_file(dir.file("chlake.sum"));
    auto value = [&](const char* label) { return summary_value(sum, label); };
    const double start = value("Initial volume in perennial lakes");
    const double in = value("Volume of flow into lakes=");
    EXPECT_EQ(start, 60.0) << sum;
    EXPECT_GE(value("Final volume in perennial lakes"), 0.0) << sum;
    EXPECT_NEAR(value("Total flux from lakes to gw="), start + in, 0.015) << sum;
    EXPECT_NEAR(value("Perennial lake mass bal error m^3="), 0.0, 0.011) << sum;
    EXPECT_LT(std::fabs(value("Overall mass balance error =")), 1e-4) << sum;
}

// The same long-term hour over a soil of 1,000 cm/h: the head the land
// sees stays until the aquifer's next solve, an hour on, and at that head
// the three cells let out 257.98 m3 where their tables held (0.15 + 0.10 +
// 0.05) m x 100 m2 = 30 m3 above the ground (7.46 m3 came out under steps
// of 60 s, their neighbours taking the rest). Between two solves a cell
// now lets out no more than its table holds above the water on it.
TEST(GroundwaterExample, ExfiltrationBetweenAquiferStepsTakesNoMoreThanTheTableHoldsAboveTheGround)
{
    const std::string head = "north: 30.00\nsouth: 0.00\neast: 50.00\nwest: 0.00\nrows: 3\ncols: 5\n";
    const std::string storm = "NRGAG 1\nNRPDS 2\nCOORD 20.0 20.0 \"plot\"\n";
    const std::string row = "1000 1000 1000 1000 1000\n";
    file_edits edits = {
        {"gw_wt.map", replaced("98.00 97.90 97.80 97.70 97.60\n98.00 97.90 97.80 97.70 97.60",
                               "98.00 97.90 97.80 97.70 97.60\n98.00 100.20 100.10 100.00 97.60")},
        {"gw_k.map", whole(head + row + row + row)},
        {"lt.hmet", whole(read_file(std::string(TORVA_EXAMPLES) + "/longterm/longterm.hmet"))},
        {"lt.pre", whole("EVENT first\n" + storm + "RATES 1998 7 1 2 0 30.0\nRATES 1998 7 1 3 0 0.0\n")},
        {"alb.map", whole(head + "0.2 0.2 0.2 0.2 0.2\n0.2 0.2 0.2 0.2 0.2\n0.2 0.2 0.2 0.2 0.2\n")},
        {"gw.prj", set_card("GW_TIMESTEP", "3600")},
        {"gw.prj", set_card("START_DATE", "1998 07 01")},
        {"gw.prj", set_card("START_TIME", "00 00")}};
    for (const char* card : {"TOT_TIME", "PRECIP_UNIF", "RAIN_INTENSITY", "RAIN_DURATION"})
        edits.push_back({"gw.prj", drop_card(card)});
    edits.push_back({"gw.prj", appended("LONG_TERM\nLATITUDE 40.0\nLONGITUDE -105.0\nGMT -7\n"
                                        "END_TIME 1998 07 01 01 00\nHMET_KTR lt.hmet\nPRECIP_FILE lt.pre\n"
                                        "ET_CALC_DEARDORFF\nALBEDO alb.map\n")});
    const example_result r = run_example_variant("groundwater", "gw.prj", edits, {"gw.sum"});
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string& sum = r.files.at("gw.sum");
    auto value = [&](const char* label) { return summary_value(sum, label); };
    const double out = value("Total amount of exfiltration=");
    EXPECT_GT(out, 25.0) << sum;
    EXPECT_LE(out, 30.0) << sum;
    EXPECT_NEAR(value("GW volume start =") + value("Total inputs to groundwater=") +
                    value("Flux across head boundaries="),
                value("GW volume end ="), 0.015)
        << sum;
    EXPECT_LT(std::fabs(value("Overall mass balance error =")), 1e-5) << sum;
}

// Ground water that reaches the surface wakes a surface asleep within an
// event still open, as it does between events. The example run long-term
// from 05:00 to 18:00 under a ten-minute storm at 05:10, its outlet kept
// running by a steady point input of 0.05 m3/s and its event kept open by
// EVENT_MIN_Q 0.00001, with a well putting 5,000 m3 a day into cell (1, 3)
// until the table there stands over the ground. The same run whose event
// closes with the storm (the default EVENT_MIN_Q, a dry event at 17:50
// keeping the run going) is the reference: the two agree. Before, the water
// that left the aquifer stood on the sleeping surface, none of it soaking
// back: 11.08 m3 at the end where 0.10 m3, 12.50 m3 infiltrated where 24.25.
TEST(GroundwaterExample, ExfiltrationWakesASurfaceAsleepWithinAnOpenEvent)
{
    const std::string grid_header = "north: 30.00\nsouth: 0.00\neast: 50.00\nwest: 0.00\nrows: 3\ncols: 5\n";
    const std::string storm = "EVENT storm\nNRGAG 1\nNRPDS 2\nCOORD 45.0 45.0 \"Gauge A\"\n"
                              "RATES 1998 6 1 5 10 50.0\nRATES 1998 6 1 5 20 0.0\n";
    const std::string dry = "EVENT nothing\nNRGAG 1\nNRPDS 2\nCOORD 45.0 45.0 \"Gauge A\"\n"
                            "RATES 1998 6 1 17 50 0.0\nRATES 1998 6 1 18 00 0.0\n";
    const auto run = [&](bool open_event) {
        std::string cards = "LONG_TERM\nSTART_DATE 1998 06 01\nSTART_TIME 05 00\nEND_TIME 1998 06 01 18 00\n"
                            "LATITUDE 40.0\nLONGITUDE -105.0\nGMT -7\nHMET_KTR weather.hmet\n"
                            "PRECIP_FILE storm.pre\nET_CALC_DEARDORFF\nALBEDO alb.map\n"
                            "CHAN_POINT_INPUT steady.pts\n";
        if (open_event)
            cards += "EVENT_MIN_Q 0.00001\n";
        const file_edits edits = {
            {"gw.prj",
             [&](std::string t) {
                 for (const char* card : {"TOT_TIME", "PRECIP_UNIF", "RAIN_INTENSITY", "RAIN_DURATION",
                                          "START_DATE", "START_TIME"})
                     t = drop_card(card)(t);
                 return t + cards;
             }},
            {"gw_wells.tab", whole("1\n1 3 -5000\n")},
            {"weather.hmet", whole(read_file(std::string(TORVA_EXAMPLES) + "/soilwater/soilwater.hmet"))},
            {"alb.map", whole(grid_header + "0.2 0.2 0.2 0.2 0.2\n0.2 0.2 0.2 0.2 0.2\n0.2 0.2 0.2 0.2 0.2\n")},
            {"storm.pre", whole(open_event ? storm : storm + dry)},
            {"steady.pts", whole("NUMPT 1\nPOINT 1 1 0.0\nNRPDS 2\nINPUT 1998 06 01 00 00\n0.05\n"
                                 "INPUT 1998 06 02 00 00\n0.05\n")}};
        const example_result r = run_example_variant("groundwater", "gw.prj", edits, {"gw.sum"});
        EXPECT_EQ(r.status, 0) << r.output;
        return r.files.count("gw.sum") ? r.files.at("gw.sum") : std::string();
    };
    const std::string open = run(true);
    const std::string closed = run(false);
    EXPECT_GT(summary_value(closed, "Total amount of exfiltration="), 10.0) << closed;
    for (const char* label :
         {"Final volume on surface=", "Total amount of infiltration=", "Total amount of exfiltration="}) {
        SCOPED_TRACE(label);
        EXPECT_NEAR(summary_value(open, label), summary_value(closed, label), 0.011);
    }
    EXPECT_LT(std::fabs(summary_value(open, "Overall mass balance error =")), 1e-4) << open;
}
