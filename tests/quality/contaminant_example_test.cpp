// The contaminant example end to end through the executable: contaminated
// rain on a sloping plane soaks into a two-layer soil column, exchanges with
// the surface water and decays; the soil and overland balances of both
// constituents close, every flow shows in the summary, and one and four
// threads write the same files. A contaminant load map sets the first
// constituent's mass on the land cell by cell.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "quality/summary_text.h"
#include "quality/contaminant_example_files.h"
#include "support/example_variant.h"
#include "support/test_support.h"

using namespace torva_test;
using summary_text::section;
using summary_text::value;

namespace
{

const auto& example_files = contaminant_example::files;

// Copies the example into the folder (the project through `edit`) and runs
// it; the run leaves its output in out.txt.
void run_example(const std::string& folder, int threads, std::string (*edit)(std::string) = nullptr)
{
    for (const char* name : example_files) {
        std::string text = read_file(std::string(TORVA_EXAMPLES) + "/contaminant/" + name);
        if (edit && std::string(name) == "contam.prj")
            text = edit(text);
        write_file(folder + "/" + name, text);
    }
    std::string out;
    ASSERT_EQ(run_command("cd '" + folder + "' && OMP_NUM_THREADS=" + std::to_string(threads) + " '" +
                              torva_exe() + "' contam.prj 2>&1",
                          out),
              0)
        << out;
    write_file(folder + "/out.txt", out);
    ASSERT_EQ(out.find("not available yet"), std::string::npos) << out;
}

const double rounding = 0.015; // the summary prints kilograms to two decimals

// Both balances of both constituents close, and the soil books what the
// land hands over. Clearing a cell's negative mass adds that mass to the
// water: the overland terms count it as a gain.
void expect_balances_close(const std::string& sum)
{
    struct constituent {
        const char* name;
        bool decays;
    };
    for (const constituent c : {constituent{"Decaying", true}, constituent{"Conservative", false}}) {
        SCOPED_TRACE(c.name);
        const std::string soil =
            section(sum, std::string("Soil Contaminant Transport Summary for ") + c.name);
        const std::string ov =
            section(sum, std::string("Overland Contaminant Transport Summary for ") + c.name);
        ASSERT_FALSE(soil.empty()) << sum;
        ASSERT_FALSE(ov.empty()) << sum;
        EXPECT_LT(std::fabs(value(soil, "Soil mass balance error")), 0.01) << soil;
        EXPECT_LT(std::fabs(value(ov, "Dissolved mass balance error")), 0.01) << ov;

        // Initial + inputs - outputs - decay = final, from the printed terms.
        const double infiltrated = value(soil, "Mass added by infiltration");
        const double decayed = value(soil, "Soil decay mass");
        const double from_soil = value(soil, "Surface water exchange from soil");
        const double to_soil = value(soil, "Surface water exchange to soil");
        EXPECT_NEAR(value(soil, "Initial Mass in Soil Column") + infiltrated + to_soil - from_soil -
                        value(soil, "Mass seepage to water table") - decayed,
                    value(soil, "Final Mass in Soil Column"), 3 * rounding)
            << soil;
        EXPECT_NEAR(value(ov, "Initial Dissolved Mass on Overland") + value(ov, "Precipitation gain") +
                        value(ov, "Uptake from soil") + value(ov, "Negative mass") -
                        value(ov, "Infiltration") - value(ov, "Outlet flux") - value(ov, "Decay loss"),
                    value(ov, "Final Dissolved Mass on Overland"), 3 * rounding)
            << ov;
        // The land and soil sides book the same hand-overs.
        EXPECT_NEAR(value(ov, "Infiltration"), infiltrated, rounding) << sum;
        EXPECT_NEAR(value(ov, "Uptake from soil"), from_soil - to_soil, rounding) << sum;
        EXPECT_GT(infiltrated, 0.05) << soil;
        if (c.decays)
            EXPECT_GT(decayed, 0.01) << soil; // 2 per day on the dissolved part
        else
            EXPECT_EQ(decayed, 0.0) << soil;
    }
}

// The run's soil and overland balances at the end of the summary close
// within the limit (percent) for both constituents.
void expect_run_balances_close(const std::string& sum, double limit)
{
    const char* const names[] = {"Decaying", "Conservative"};
    for (int k = 1; k <= 2; ++k) {
        SCOPED_TRACE(names[k - 1]);
        const std::string soil =
            section(sum, std::string("Soil Constituent Transport Summary for ") + names[k - 1] + " \n");
        const std::string ov = section(sum, "Overland Constituent Transport Summary for Constituent     " +
                                                std::to_string(k) + " (" + names[k - 1] + ")\n");
        ASSERT_FALSE(soil.empty()) << sum;
        ASSERT_FALSE(ov.empty()) << sum;
        EXPECT_LT(std::fabs(value(soil, "Soil mass balance error")), limit) << soil;
        EXPECT_LT(std::fabs(value(ov, "Contam mass balance error")), limit) << ov;
        EXPECT_GT(value(soil, "Mass added by infiltration"), 0.05) << soil;
    }
}

} // namespace

TEST(ContaminantExample, SoilAndOverlandBalancesCloseOnEveryThreadCount)
{
    scratch_dir one("contam1");
    scratch_dir four("contam4");
    run_example(one.path(), 1);
    run_example(four.path(), 4);
    const std::string sum = read_file(one.file("contam.sum"));
    expect_balances_close(sum);
    expect_run_balances_close(sum, 0.01);
    for (const char* name : {"Decaying", "Conservative"}) {
        SCOPED_TRACE(name);
        const std::string soil = section(sum, std::string("Soil Contaminant Transport Summary for ") + name);
        const std::string ov =
            section(sum, std::string("Overland Contaminant Transport Summary for ") + name);

        // Every flow of the example runs: 50 mm/h for 30 min at 5 mg/L on 2,400 m2.
        EXPECT_NEAR(value(ov, "Precipitation gain"), 0.30, rounding) << ov;
        EXPECT_GT(value(ov, "Outlet flux"), 0.05) << ov;
        EXPECT_GT(std::fabs(value(soil, "Surface water exchange from soil") -
                            value(soil, "Surface water exchange to soil")),
                  0.0)
            << soil;
    }
    for (const char* name : {"contam.sum", "contam.otl"})
        EXPECT_EQ(read_file(one.file(name)), read_file(four.file(name))) << name;
}

// Plain Green-Ampt keeps no soil-water accounting column: the soil
// constituents then move on the infiltration clock, so what soaks in reaches
// the single soil layer and decays there.
TEST(ContaminantExample, PlainGreenAmptSoilTakesWhatSoaksIn)
{
    scratch_dir dir("contam_ga");
    run_example(dir.path(), 1, [](std::string prj) {
        prj.replace(prj.find("INF_REDIST"), 10, "GREEN_AMPT");
        for (const char* card : {"PORE_INDEX", "RESIDUAL_SAT", "TOP_LAYER_DEPTH"}) {
            const std::size_t at = prj.find(std::string("\n") + card);
            prj.erase(at + 1, prj.find('\n', at + 1) - at);
        }
        return prj;
    });
    expect_balances_close(read_file(dir.file("contam.sum")));
}

// A run that stops while ponded water still trades constituent with the soil
// counts the exchange the soil step has not yet taken, so the event's
// overland balance and the run's soil balance close at any stop time.
TEST(ContaminantExample, BalancesCloseWhenTheRunStopsMidExchange)
{
    std::string (*const stops[])(std::string) = {
        [](std::string prj) { return prj.replace(prj.find("TOT_TIME        60"), 18, "TOT_TIME        20"); },
        [](std::string prj) { return prj.replace(prj.find("TOT_TIME        60"), 18, "TOT_TIME        33"); },
    };
    for (auto edit : stops) {
        scratch_dir dir("contam_stop");
        run_example(dir.path(), 1, edit);
        const std::string sum = read_file(dir.file("contam.sum"));
        for (const char* name : {"Decaying", "Conservative"}) {
            const std::string ov =
                section(sum, std::string("Overland Contaminant Transport Summary for ") + name);
            const std::string soil =
                section(sum, std::string("Soil Contaminant Transport Summary for ") + name);
            EXPECT_LT(std::fabs(value(ov, "Dissolved mass balance error")), 0.001) << ov;
            EXPECT_LT(std::fabs(value(soil, "Soil mass balance error")), 0.001) << soil;
        }
        expect_run_balances_close(sum, 0.001);
    }
}

// Overland steps of 10 s on base steps of 7 s (ST_TIME_STEP) fall due at
// uneven times, 7 or 14 s apart. The constituents move with the water of the
// whole overland step: they moved with a clock of their own, 10 s a step
// and out of phase, and a run stopped at the end of its rain gained 0.8 g of
// each constituent (every global balance -0.0763 percent, exit 0).
TEST(ContaminantExample, BalancesCloseWhenOverlandStepsFallBetweenBaseSteps)
{
    scratch_dir dir("contam_st");
    run_example(dir.path(), 1, [](std::string prj) {
        prj.replace(prj.find("TOT_TIME        60"), 18, "TOT_TIME        30");
        return prj + "ST_TIME_STEP    7\n";
    });
    const std::string sum = read_file(dir.file("contam.sum"));
    expect_run_balances_close(sum, 0.00005);
    for (const char* k : {"1", "2"}) {
        const std::string global =
            section(sum, std::string("Contaminant Transport Global Summary for Contaminant     ") + k + " \n");
        ASSERT_FALSE(global.empty()) << sum;
        EXPECT_LT(std::fabs(value(global, "Contam mass balance error")), 0.00005) << global;
    }
}

// At 80 s steps a cell's outflow over a step is a good part of what it
// holds, and its infiltration and exchange with the soil take most of the
// rest. The sweeps gave over the faces what the flow carried on top of the
// sinks, and the cells went below zero by 0.21 kg of the decaying and 0.36
// kg of the conservative constituent in all: clearing them made that mass,
// on 0.30 kg of rain, and the outlet and the soil took more than a run of
// 10 s steps gives them (0.18 and 0.33 kg out of the outlet where 10 s
// steps give 0.13 and 0.23). A cell now gives no more than it holds: nothing
// is cleared, the run's overland and global blocks print 0.00 beside the
// rain and close on their own lines.
TEST(ContaminantExample, RunBlocksCloseWithNothingClearedOnLongSteps)
{
    scratch_dir dir("contam_neg");
    run_example(dir.path(), 1, [](std::string prj) {
        prj.replace(prj.find("TIMESTEP        10"), 18, "TIMESTEP        80");
        return prj;
    });
    const std::string sum = read_file(dir.file("contam.sum"));
    expect_balances_close(sum);
    const char* const names[] = {"Decaying", "Conservative"};
    for (int k = 1; k <= 2; ++k) {
        SCOPED_TRACE(names[k - 1]);
        const std::string event =
            section(sum, std::string("Overland Contaminant Transport Summary for ") + names[k - 1]);
        const std::string ov = section(sum, "Overland Constituent Transport Summary for Constituent     " +
                                                std::to_string(k) + " (" + names[k - 1] + ")\n");
        const std::string global = section(sum, "Contaminant Transport Global Summary for Contaminant     " +
                                                    std::to_string(k) + " \n");
        ASSERT_FALSE(ov.empty() || global.empty()) << sum;
        EXPECT_EQ(value(event, "Negative mass"), 0.0) << event;
        EXPECT_EQ(value(ov, "Negative mass cleared"), 0.0) << ov;
        EXPECT_EQ(value(global, "Negative mass cleared"), 0.0) << global;
        EXPECT_GT(value(event, "Outlet flux"), 0.05) << event;
        EXPECT_NEAR(value(ov, "Initial Dissolved mass on ov") + value(ov, "Precipitation mass gain") +
                        value(ov, "Uptake from soil") - value(ov, "Mass loss to infiltration") -
                        value(ov, "Outlet mass flux") - value(ov, "Mass decay loss on overland"),
                    value(ov, "Final Dissolved mass on ov"), 4 * rounding)
            << ov;
        EXPECT_NEAR(value(global, "Total initial mass") + value(global, "Precipitation inputs") -
                        value(global, "Total mass out of system") - value(global, "Mass decay loss"),
                    value(global, "Total final Mass"), 4 * rounding)
            << global;
    }
}

// Water richer than the soil gives it at most what brings the water to the
// soil's concentration. In the first steps of the rain a cell holds the
// rain of the whole step while its standing water is a film of microns (the
// rest soaks in): rain of 5,000 mg/L under an exchange of 500 m/day gave
// the soil the whole of it, and the cells' outflow and infiltration then
// drove them below zero; clearing that made 4.46 kg of the decaying and
// 24.30 kg of the conservative constituent's 300 kg, exit 0.
TEST(ContaminantExample, FastSoilExchangeTakesNoMoreThanTheWaterHolds)
{
    const text_edit rich_rain_fast_exchange = [](std::string cmt) {
        const text_edit richer = replaced("PRECIP_CONC 5\n", "PRECIP_CONC 5000\n");
        cmt = richer(richer(cmt));
        cmt = replaced(" 1 2 0.5 2 ", " 1 2 500 2 ")(cmt);
        return replaced(" 1 0 0.5 2 ", " 1 0 500 2 ")(cmt);
    };
    const example_result r = run_example_variant("contaminant", "contam.prj",
                                                 {{"contam.cmt", rich_rain_fast_exchange}}, {"contam.sum"});
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string& sum = r.files.at("contam.sum");
    expect_balances_close(sum);
    expect_run_balances_close(sum, 0.01);
    const char* const names[] = {"Decaying", "Conservative"};
    for (int k = 1; k <= 2; ++k) {
        SCOPED_TRACE(names[k - 1]);
        const std::string event =
            section(sum, std::string("Overland Contaminant Transport Summary for ") + names[k - 1]);
        const std::string global = section(sum, "Contaminant Transport Global Summary for Contaminant     " +
                                                    std::to_string(k) + " \n");
        // 50 mm/h for 30 min at 5 kg/m3 on 2,400 m2.
        EXPECT_NEAR(value(event, "Precipitation gain"), 300.0, rounding) << event;
        EXPECT_EQ(value(event, "Negative mass"), 0.0) << event;
        EXPECT_EQ(value(global, "Negative mass cleared"), 0.0) << global;
        EXPECT_LT(std::fabs(value(global, "Contam mass balance error")), 0.01) << global;
    }
}

namespace
{

// A load map over the example's 4 x 6 plane: cell k (row by row) holds 10 k,
// 3,000 in all.
std::string load_map(int rows)
{
    std::string map =
        "north: 40.00\nsouth: 0.00\neast: 60.00\nwest: 0.00\nrows: " + std::to_string(rows) + "\ncols: 6\n";
    for (int r = 0; r < rows; ++r) {
        for (int c = 1; c <= 6; ++c)
            map += std::to_string(10 * (6 * r + c)) + " ";
        map += "\n";
    }
    return map;
}

std::string with_load_map_no_soil(std::string prj)
{
    prj.erase(prj.find("SOIL_CON_TRANS\n"), 15);
    return prj + "CONTAM_MAP      contam_load.map\n";
}

std::string with_load_map(std::string prj)
{
    return prj + "CONTAM_MAP      contam_load.map\n";
}

} // namespace

// The load map replaces the first contaminant's table value cell by cell;
// the second keeps its table value of 2 per cell. Without the soil column
// the value is the undissolved mass on the land in kg; with it, the top
// layer's concentration in mg/kg, so the layer (10 cm of soil of specific
// gravity 2.65 and porosity 0.45 under 100 m2) holds 0.014575 kg per unit.
TEST(ContaminantExample, LoadMapGivesTheFirstContaminantsLandMass)
{
    const struct {
        std::string (*edit)(std::string);
        const char* first;
        const char* second;
        const char* label;
        double per_unit; // kg in the summary per unit of the map
    } cases[] = {
        {with_load_map_no_soil, "Constituent     1 (Decaying)\n", "Constituent     2 (Conservative)\n",
         "Initial undissolved mass", 1.0},
        {with_load_map, "Soil Constituent Transport Summary for Decaying \n",
         "Soil Constituent Transport Summary for Conservative \n", "Initial Mass in Soil Column",
         0.1 * 100.0 * 2650.0 * 0.55 / 1e6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        scratch_dir dir("contam_load");
        write_file(dir.file("contam_load.map"), load_map(4));
        run_example(dir.path(), 1, c.edit);
        const std::string out = read_file(dir.file("out.txt"));
        EXPECT_NE(out.find("reading contamimant load map from file: contam_load.map\n"), std::string::npos)
            << out;
        const std::string sum = read_file(dir.file("contam.sum"));
        EXPECT_NE(sum.find("reading contaminant load map from file: contam_load.map\n"), std::string::npos);
        const std::string first = section(sum, c.first);
        const std::string second = section(sum, c.second);
        EXPECT_NEAR(value(first, c.label), 3000.0 * c.per_unit, 0.006) << first;
        EXPECT_NEAR(value(second, c.label), 48.0 * c.per_unit, 0.006) << second;
    }
}

// Rain from a precipitation file brings PRECIP_CONC times the rain that fell.
// The period step loads a period's rate before the rain step applies the
// interval that ends then, so the water takes the interval's mean; the
// constituent took the new rate, and nothing for the last interval, which
// falls after the rain has ended (5 of the 100 kg of the second case lost,
// with every balance reading 0). Under a canopy the rain that passes it
// brings the load (the summary's precipitation is what passed).
TEST(ContaminantExample, RainFromAFileBringsItsConcentrationTimesItsVolume)
{
    const struct {
        const char* label;
        const char* timestep;
        const char* rates; // the gauge's RATES lines
        double volume;     // m3 on the 24 cells of 100 m2, 0 under the canopy
    } cases[] = {
        {"two periods", "10",
         "RATES 2000 6 1 12 0 50.0\nRATES 2000 6 1 12 15 100.0\nRATES 2000 6 1 12 30 0.0\n",
         2400.0 * (0.050 + 0.100) / 4.0},
        {"one period, 30 s steps", "30", "RATES 2000 6 1 12 0 50.0\nRATES 2000 6 1 12 10 0.0\n",
         2400.0 * 0.050 / 6.0},
        {"one period, 30 s steps, under a canopy", "30",
         "RATES 2000 6 1 12 0 50.0\nRATES 2000 6 1 12 10 0.0\n", 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string rates = c.rates;
        const int periods = static_cast<int>(std::count(rates.begin(), rates.end(), '\n'));
        const bool canopy = c.volume == 0.0;
        const example_result r = run_example_variant(
            "contaminant", "contam.prj",
            {{"contam.prj",
              [&](std::string prj) {
                  prj = set_card("TIMESTEP", c.timestep)(prj);
                  prj = drop_card("RAIN_INTENSITY")(drop_card("RAIN_DURATION")(prj));
                  if (canopy)
                      prj += "INTERCEPTION\n";
                  return replaced("PRECIP_UNIF", "PRECIP_FILE     storm.pre")(prj);
              }},
             {"storm.pre", whole("EVENT storm\nNRGAG 1\nNRPDS " + std::to_string(periods) +
                                 "\nCOORD 30.0 20.0 \"Gauge\"\n" + rates)},
             // 5,000 mg/L: 5 kg a cubic metre, for the summary's two decimals.
             {"contam.cmt",
              [&](std::string cmt) {
                  const text_edit richer = replaced("PRECIP_CONC 5\n", "PRECIP_CONC 5000\n");
                  cmt = richer(richer(cmt));
                  if (canopy)
                      cmt += "INTERCEPTION \"Plane\"\nNUM_IDS 1\nID\n     1" + std::string(80, ' ') +
                             "1.0 0.2\n";
                  return cmt;
              }}},
            {"contam.sum"});
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string& sum = r.files.at("contam.sum");
        const double rain = value(sum, "Total amount of precip=");
        if (canopy)
            EXPECT_GT(value(sum, "Total amount of interception="), 1.0) << sum;
        else
            EXPECT_NEAR(rain, c.volume, 0.005) << sum;
        for (const char* k : {"1", "2"}) {
            const std::string global =
                section(sum, std::string("Contaminant Transport Global Summary for Contaminant     ") + k);
            // The rain is printed to two decimals.
            EXPECT_NEAR(value(global, "Precipitation inputs"), 5.0 * rain, 0.03) << global;
            EXPECT_NEAR(value(global, "Contam mass balance error"), 0.0, 1e-4) << global;
        }
    }
}

// Each way a load map stops the run ends it with status 1 (the reader's other
// messages are tested with the inputs).
TEST(ContaminantExample, ALoadMapThatDoesNotFitOrIsNegativeStopsTheRun)
{
    const auto with_map = [](const file_edits& map) {
        file_edits edits = {{"contam.prj", with_load_map_no_soil}};
        edits.insert(edits.end(), map.begin(), map.end());
        return edits;
    };
    expect_variants(
        {
            {"no file", "contaminant", "contam.prj", with_map({}),
             {"Error: Unable to open contam file.\n  (File: contam_load.map)\n"}},
            {"a row short", "contaminant", "contam.prj", with_map({{"contam_load.map", whole(load_map(3))}}),
             {"Incorrect number of rows in map: contam_load.map\n"}},
            {"a negative load", "contaminant", "contam.prj",
             with_map({{"contam_load.map", made_from(load_map(4), replaced(" 100 ", " -100 "))}}),
             {"Error: row 2, column 4 of the contaminant load map contam_load.map holds -100; a load "
              "cannot be negative.\n"}},
        },
        refusal_checks{{"not available yet"}});
}
namespace
{

// The still terraces of examples/nutrients/still.prj (level water from an
// overland hotstart, nothing moves) with the two contaminants of its table
// alone, the second at 100 times its concentrations: 1,000 mg/L over 3.75 m
// of water in its first zone and 400 mg/L over 2.75 m in its second, 100 m2
// a cell, 485 kg in all, decaying at `decay` per day.
example_result run_still_terraces(const std::string& factor, const std::string& decay)
{
    return run_example_variant(
        "nutrients", "still.prj",
        {{"still.prj",
          [&](std::string prj) {
              prj = cut_after("MAPPING_TABLE   nutr.cmt\n")(prj);
              prj = set_card("TOT_TIME", "31")(prj);
              return prj + "OV_CON_TRANS\nKINETICS_TIMESTEP_FACTOR " + factor + "\n";
          }},
         {"nutr.cmt",
          [&](std::string cmt) {
              cmt = cut_after("0 0 0 0.5 0 4 0 0\n")(cmt);
              cmt = replaced(" 0 0 0 0.25 0 10 0 0", " 0 " + decay + " 0 0.25 0 1000 0 0")(cmt);
              return replaced(" 0 0 0 0.5 0 4 0 0", " 0 " + decay + " 0 0.5 0 400 0 0")(cmt);
          }}},
        {"still.sum"});
}

} // namespace

// Decay reckoned every KINETICS_TIMESTEP_FACTOR overland steps covers the
// whole run, the interval its end cuts short and what the mass steps had
// yet to take included. Still water at 8.64 per day (1e-4 per second) for
// 1,860 s decays 485 (1 - e^-0.186) = 82.32 kg. With ten steps to an
// interval 77.67 kg was booked and the rest stayed in the water, the
// balance closing on it; the steps' lag behind the decay now books 83.07.
TEST(ContaminantExample, OverlandDecayOfAnIntervalCutShortByTheRunsEndIsBooked)
{
    const double M0 = 485.0, decayed = M0 * (1.0 - std::exp(-1e-4 * 1860.0));
    for (const char* factor : {"1", "10"}) {
        SCOPED_TRACE(factor);
        const example_result r = run_still_terraces(factor, "8.64");
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string& sum = r.files.at("still.sum");
        const std::string event = section(sum, "Overland Contaminant Transport Summary for Salt");
        const std::string run =
            section(sum, "Overland Constituent Transport Summary for Constituent     2 (Salt)");
        ASSERT_FALSE(event.empty() || run.empty()) << sum;
        EXPECT_NEAR(value(run, "Initial Dissolved mass on ov"), M0, rounding) << run;
        EXPECT_NEAR(value(run, "Mass decay loss on overland"), decayed, 0.015 * decayed) << run;
        EXPECT_NEAR(value(event, "Decay loss"), value(run, "Mass decay loss on overland"), rounding) << event;
        EXPECT_NEAR(value(run, "Final Dissolved mass on ov") + value(run, "Mass decay loss on overland"), M0,
                    2 * rounding)
            << run;
        EXPECT_LT(std::fabs(value(run, "Contam mass balance error")), 0.01) << run;
    }
}

// The land's mass dissolves into the water (no soil column) on the same
// interval: what the land gives up the water receives, at whatever time
// the run ends. With ten steps to an interval the land gave up 1.75 kg
// more than the water was booked, and the global balance read 3.62 %.
TEST(ContaminantExample, LandExchangeOfAnIntervalCutShortByTheRunsEndReachesTheWater)
{
    // The plane of the example itself, its soil column off: the rain's
    // runoff is still on the land at 25 minutes.
    const example_result r =
        run_example_variant("contaminant", "contam.prj",
                            {{"contam.prj",
                              [](std::string prj) {
                                  prj = set_card("TOT_TIME", "25")(drop_card("SOIL_CON_TRANS")(prj));
                                  return prj + "KINETICS_TIMESTEP_FACTOR 10\n";
                              }},
                             {"contam.cmt", replaced(" 1 2 0.5 2 0 0 0 0", " 1 100 5 2 0 0 0 1000")}},
                            {"contam.sum"});
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string& sum = r.files.at("contam.sum");
    const std::string ov =
        section(sum, "Overland Constituent Transport Summary for Constituent     1 (Decaying)\n");
    const std::string global = section(sum, "Contaminant Transport Global Summary for Contaminant     1 \n");
    ASSERT_FALSE(ov.empty() || global.empty()) << sum;
    const double given = value(ov, "Initial undissolved mass") - value(ov, "Final undissolved mass");
    EXPECT_GT(given, 10.0) << ov;
    EXPECT_NEAR(value(ov, "Uptake from soil"), given, 2 * rounding) << ov;
    EXPECT_GT(value(ov, "Mass decay loss on overland"), 1.0) << ov;
    EXPECT_LT(std::fabs(value(ov, "Contam mass balance error")), 0.01) << ov;
    EXPECT_LT(std::fabs(value(global, "Contam mass balance error")), 0.01) << global;
}

// A conservative tracer that comes only with the rain (5,000 mg/L, 5 kg a
// cubic metre) and neither decays nor meets the soil leaves the outlet at
// the rain's concentration, whatever the scheme and step. Under the
// explicit scheme at 120 s steps the outlet drain emptied its cell within
// each step, and the mass the faces brought in stayed on the dry cell: 2.58
// kg left with 29.42 m3 and 142.97 kg was put on the land.
TEST(ContaminantExample, TheOutletLetsOutTheRainsConcentrationUnderEveryScheme)
{
    const std::string table = "TORVA_INDEX_MAP_TABLES\nINDEX_MAP contam.idx \"Plane\"\nCONTAMINANT_TRANSPORT\n"
                              "NUM_CONTAM 1\n\"Tracer\" \"Plane\" \"tracer\"\nPRECIP_CONC 5000\nPARTITION 0\n"
                              "NUM_IDS 1\nID\n     1" +
                              std::string(80, ' ') + "0 0 0 0 0 0 0 0\n";
    const struct {
        const char* scheme;
        const char* timestep;
    } cases[] = {{"explicit", "10"}, {"explicit", "120"}, {"ade", "120"}, {"ade-pc", "60"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.scheme) + " at " + c.timestep + " s");
        const example_result r = run_example_variant(
            "contaminant", "contam.prj",
            {{"contam.prj",
              [&](std::string prj) {
                  prj = set_card("TIMESTEP", c.timestep)(drop_card("SOIL_CON_TRANS")(prj));
                  return prj + "OVERTYPE " + c.scheme + "\n";
              }},
             {"contam.cmt", whole(table)}},
            {"contam.sum"});
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string& sum = r.files.at("contam.sum");
        const std::string run = section(sum, "Overland Constituent Transport Summary for Constituent     1 (Tracer)");
        ASSERT_FALSE(run.empty()) << sum;
        const double discharge = value(sum, "Total amount of discharge=");
        EXPECT_GT(discharge, 25.0) << sum;
        EXPECT_NEAR(value(run, "Outlet mass flux"), 5.0 * discharge, 0.03 * 5.0 * discharge) << run;
        EXPECT_NEAR(value(run, "Final undissolved mass"), 0.0, rounding) << run;
        EXPECT_NEAR(value(run, "Contam mass balance error"), 0.0, 1e-4) << run;
    }
}

// The water that crosses an embankment at a low spot takes its dissolved
// mass along. The bowl of examples/lake without its overland lake, under
// rain at 5,000 mg/L: 64.74 m3 left through the ditch, most of it over the
// low spot from the bowl, and only the ditch's own rain (100.00 kg) left
// with it while 775.00 kg stayed in the bowl's 110 m3 (near 7,000 mg/L).
TEST(ContaminantExample, WaterOverALowSpotTakesItsTracer)
{
    std::string rows;
    for (int k = 0; k < 5; ++k)
        rows += "1 1 1 1 1 1 1\n";
    const example_result r = run_example_variant(
        "lake", "lake.prj",
        {{"lake.prj",
          [](std::string prj) {
              prj = drop_card("OVERLAND_LAKE_FILE")(drop_card("OVERLAND_LAKE_MAP")(prj));
              return prj + "MAPPING_TABLE t.cmt\nOV_CON_TRANS\n";
          }},
         {"t.idx", whole("north: 50.00\nsouth: 0.00\neast: 70.00\nwest: 0.00\nrows: 5\ncols: 7\n" + rows)},
         {"t.cmt", whole("TORVA_INDEX_MAP_TABLES\nINDEX_MAP t.idx \"Plane\"\nCONTAMINANT_TRANSPORT\nNUM_CONTAM 1\n"
                         "\"Tracer\" \"Plane\" \"tracer\"\nPRECIP_CONC 5000\nPARTITION 0\nNUM_IDS 1\nID\n     1" +
                         std::string(80, ' ') + "0 0 0 0 0 0 0 0\n")}},
        {"lake.sum"});
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string& sum = r.files.at("lake.sum");
    EXPECT_NE(sum.find("Dike Overtopped in cell:  17"), std::string::npos) << sum;
    const std::string run = section(sum, "Overland Constituent Transport Summary for Constituent     1 (Tracer)");
    ASSERT_FALSE(run.empty()) << sum;
    const double rain = value(sum, "Total amount of precip=");
    const double discharge = value(sum, "Total amount of discharge=");
    EXPECT_GT(discharge, 40.0) << sum;
    EXPECT_NEAR(value(run, "Outlet mass flux"), 5.0 * discharge, 0.005 * 5.0 * discharge) << run;
    EXPECT_NEAR(value(run, "Final Dissolved mass on ov"), 5.0 * (rain - discharge), 0.005 * 5.0 * rain) << run;
    EXPECT_NEAR(value(run, "Contam mass balance error"), 0.0, 1e-4) << run;
}

// A cell the flow empties within a step gives its tracer with its water.
// examples/channel under rain at 5,000 mg/L, the explicit scheme at 180 s
// steps: the upslope corner is emptied over its faces each step, and half
// of its mass or more stayed behind and was put on the land (9.38 kg, and
// 177.94 kg went to the stream with 37.3 m3).
TEST(ContaminantExample, ACellEmptiedOverItsFacesGivesItsTracerWithItsWater)
{
    const std::string idx = "north: 30.00\nsouth: 0.00\neast: 50.00\nwest: 0.00\nrows: 3\ncols: 5\n"
                            "1 1 1 1 1\n1 1 1 1 1\n1 1 1 1 1\n";
    const std::string table = "TORVA_INDEX_MAP_TABLES\nINDEX_MAP t.idx \"Plane\"\nCONTAMINANT_TRANSPORT\n"
                              "NUM_CONTAM 1\n\"Tracer\" \"Plane\" \"tracer\"\nPRECIP_CONC 5000\nPARTITION 0\n"
                              "NUM_IDS 1\nID\n     1" +
                              std::string(80, ' ') + "0 0 0 0 0 0 0 0\n";
    for (const char* timestep : {"180", "300"}) {
        SCOPED_TRACE(std::string("explicit at ") + timestep + " s");
        const example_result r = run_example_variant(
            "channel", "channel.prj",
            {{"channel.prj",
              [&](std::string prj) {
                  prj = set_card("MAP_FREQ", "300")(set_card("HYD_FREQ", "5")(set_card("TIMESTEP", timestep)(prj)));
                  return prj + "MAPPING_TABLE t.cmt\nOV_CON_TRANS\nOVERTYPE explicit\n";
              }},
             {"t.idx", whole(idx)},
             {"t.cmt", whole(table)}},
            {"channel.sum"});
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string& sum = r.files.at("channel.sum");
        const std::string run = section(sum, "Overland Constituent Transport Summary for Constituent     1 (Tracer)");
        ASSERT_FALSE(run.empty()) << sum;
        const double lateral = value(sum, "net volume of lateral inflow:");
        EXPECT_GT(lateral, 35.0) << sum;
        EXPECT_NEAR(value(run, "Mass loss to stream"), 5.0 * lateral, 0.01 * 5.0 * lateral) << run;
        EXPECT_NEAR(value(run, "Final undissolved mass"), 0.0, rounding) << run;
        EXPECT_NEAR(value(run, "Contam mass balance error"), 0.0, 1e-4) << run;
    }
}
