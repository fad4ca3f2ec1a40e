// Constituents in long-term runs. examples/snowmelt (its snow melts, then a
// half-hour shower from a precipitation file soaks into the soil) with a
// tracer of 10,000 mg/L in the rain: the file's last interval reaches the
// land in the step that ends the rain, the same step in which the dry
// surface goes to sleep until the next storm and the constituent clocks go
// with it; the load of that interval must still go into the soil with its
// water and be booked. examples/longterm with a tracer decaying in its soil
// through two dry days and a drizzle. The hillside and ditch of
// examples/nutrients through two storms with dry hours between them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "quality/summary_text.h"
#include "support/example_variant.h"
#include "support/test_support.h"

using namespace torva_test;
using summary_text::section;
using summary_text::value;

namespace
{

const char* const tracer_table =
    "TORVA_INDEX_MAP_TABLES\n"
    "INDEX_MAP tracer.idx \"Hill\"\n"
    "CONTAMINANT_TRANSPORT\n"
    "NUM_CONTAM 1\n"
    "\"Tracer\" \"Hill\" \"tracer\"\n"
    "PRECIP_CONC 10000\n"
    "PARTITION 1\n"
    "NUM_IDS 1\n"
    "ID\n"
    "     1                                                                      "
    "          1 0 0 0 0 1 0 0\n";

const char* const tracer_index = "north: 90.00\nsouth: 0.00\neast: 90.00\nwest: 0.00\nrows: 3\ncols: 3\n"
                                 "1 1 1\n1 1 1\n1 1 1\n";

} // namespace

// The shower's 4.05 m3 at 10 kg/m3 bring 40.50 kg, and all of it soaks in
// with the water (none runs off). The last 30 s interval's 0.675 kg stayed
// dissolved on the dry land unbooked: 39.83 kg of rain booked, 0.67 kg left
// on the land, every constituent balance -1.69 percent, exit 0.
TEST(LongTermConstituents, TheLastIntervalOfAFilesRainSoaksInWithItsLoad)
{
    const example_result r =
        run_example_variant("snowmelt", "snowmelt.prj",
                            {{"snowmelt.prj", appended("MAPPING_TABLE tracer.cmt\nOV_CON_TRANS\n")},
                             {"tracer.cmt", whole(tracer_table)},
                             {"tracer.idx", whole(tracer_index)}},
                            {"snowmelt.sum"});
    ASSERT_EQ(r.status, 0) << r.output.substr(r.output.size() > 3000 ? r.output.size() - 3000 : 0);
    const std::string& sum = r.files.at("snowmelt.sum");
    const double rain = value(sum, "Total amount of precip=");
    ASSERT_NEAR(rain, 4.05, 0.005) << sum;
    ASSERT_LT(value(sum, "Total amount of discharge="), 0.005) << sum;

    const std::string event = section(sum, "Overland Contaminant Transport Summary for Tracer");
    const std::string run = section(sum, "Overland Constituent Transport Summary for Constituent");
    const std::string global = section(sum, "Contaminant Transport Global Summary for Contaminant");
    EXPECT_NEAR(value(event, "Precipitation gain"), 40.50, 0.005) << event;
    EXPECT_NEAR(value(event, "Infiltration"), 40.50, 0.005) << event;
    EXPECT_NEAR(value(event, "Final Dissolved Mass on Overland"), 0.0, 0.005) << event;
    EXPECT_NEAR(value(event, "Dissolved mass balance error"), 0.0, 1e-4) << event;
    EXPECT_NEAR(value(run, "Mass loss to infiltration"), 40.50, 0.005) << run;
    EXPECT_NEAR(value(run, "Contam mass balance error"), 0.0, 1e-4) << run;
    EXPECT_NEAR(value(global, "Precipitation inputs"), 40.50, 0.005) << global;
    EXPECT_NEAR(value(global, "Contam mass balance error"), 0.0, 1e-4) << global;
}

// A tracer in the soil of examples/longterm decaying at 0.5 per day: its
// one constituent layer (the 0.4 m accounting column) starts with 10 mg/kg x
// 2,650 kg/m3 x 0.57 x 0.4 m x 8,100 m2 = 48.94 kg, and its dissolved part
// (all of it: no partition) loses k x dt of itself at every soil step, hour
// by hour through the dry days to 06:00 on 3 July (54 steps) and at the
// drizzle's 60 s steps to noon (360): 48.94 x (1 - 0.5 / 24)^54 x
// (1 - 0.5 / 1440)^360 = 13.86 kg, against 14.02 for exp(-1.25).
TEST(LongTermConstituents, TheSoilDecaysAtEverySoilStepThroughTheDryDays)
{
    const std::string table = "TORVA_INDEX_MAP_TABLES\n"
                              "INDEX_MAP tracer.idx \"Hill\"\n"
                              "CONTAMINANT_TRANSPORT\n"
                              "NUM_CONTAM 1\n"
                              "\"Tracer\" \"Hill\" \"tracer\"\n"
                              "PRECIP_CONC 0\n"
                              "PARTITION 0\n"
                              "NUM_IDS 1\n"
                              "ID\n"
                              "     1                                                                      "
                              "          1 0.5 0 10 0 0 0 0\n";
    const example_result r = run_example_variant(
        "longterm", "longterm.prj",
        {{"longterm.prj", appended("MAPPING_TABLE tracer.cmt\nOV_CON_TRANS\nSOIL_CON_TRANS\n")},
         {"tracer.cmt", whole(table)},
         {"tracer.idx", whole(tracer_index)}},
        {"longterm.sum"});
    ASSERT_EQ(r.status, 0) << r.output.substr(r.output.size() > 3000 ? r.output.size() - 3000 : 0);
    const std::string& sum = r.files.at("longterm.sum");
    const std::string soil = section(sum, "Soil Constituent Transport Summary for Tracer");
    const std::string global = section(sum, "Contaminant Transport Global Summary for Contaminant");
    EXPECT_NEAR(value(soil, "Initial Mass in Soil Column"), 48.94, 0.005) << soil;
    EXPECT_NEAR(value(soil, "Final Mass in Soil Column"), 13.86, 0.005) << soil;
    EXPECT_NEAR(value(soil, "Soil decay mass"), 35.08, 0.005) << soil;
    EXPECT_NEAR(value(soil, "Mass seepage down to GW"), 0.0, 0.005) << soil;
    EXPECT_NEAR(value(global, "Contam mass balance error"), 0.0, 1e-4) << global;
}

namespace
{

// The hillside of examples/nutrients/channel.prj (a tracer and the nutrients
// in the rain, a ditch) in a long-term run from 11:00: two 20-minute storms
// of 40 mm/h at 12:00 and 18:00 over a loam and a clay that soak part of the
// rain in, channel steps of 7 s under overland steps of 10 s. `more` edits
// the files further.
example_result two_storms_on_the_hillside(file_edits more = {})
{
    const std::string soils =
        "INDEX_MAP chan.idx \"Zones\"\n"
        "GREEN_AMPT_INFILTRATION \"Zones\"\n"
        "NUM_IDS 2\n"
        "ID DESCRIPTION HYD_COND CAP_HEAD POROSITY PORE_INDEX RESID_SAT FIELD_CAP WILT_PT\n"
        "     1Loam                                                                              "
        "0.5 10.0 0.45 0.20 0.09 0.30 0.20\n"
        "     2Clay                                                                              "
        "0.05 30.0 0.45 0.20 0.09 0.30 0.20\n"
        "GREEN_AMPT_INITIAL_SOIL_MOISTURE \"Zones\"\n"
        "NUM_IDS 2\n"
        "ID DESCRIPTION MOISTURE\n"
        "     1Loam                                                                              0.25\n"
        "     2Clay                                                                              0.30\n";
    std::string storms, weather;
    for (const char* hour : {"12", "18"})
        storms += std::string("EVENT storm\nNRGAG 1\nNRPDS 2\nCOORD 20.0 20.0 \"Gauge\"\nRATES 2000 6 1 ") +
                  hour + " 0 40.0\nRATES 2000 6 1 " + hour + " 20 0.0\n";
    for (int hour = 0; hour < 24; ++hour)
        weather += "2000 6 1 " + std::to_string(hour) + " 29.92 50 2 5 68 0.0 0.0\n";
    file_edits edits = {
        {"channel.prj", replaced("TOT_TIME          25\n", "")},
        {"channel.prj", replaced("TIMESTEP          5\n", "TIMESTEP          10\n")},
        {"channel.prj", replaced("PRECIP_UNIF\nRAIN_INTENSITY    60.0\nRAIN_DURATION     20\n", "")},
        {"channel.prj", replaced("START_TIME        12 00", "START_TIME        11 00")},
        {"channel.prj", appended("LONG_TERM\nEND_TIME 2000 06 01 23 00\nLATITUDE 40.0\nLONGITUDE -105.0\n"
                                 "GMT -7\nPRECIP_FILE storms.pre\nHMET_KTR storms.hmet\nET_CALC_DEARDORFF\n"
                                 "ALBEDO alb.map\nINF_REDIST\nSOIL_MOIST_DEPTH 0.5\nTOP_LAYER_DEPTH 0.1\n"
                                 "ST_TIME_STEP 7\n")},
        {"chan.cmt", replaced("INDEX_MAP chan.idx \"Zones\"\n", soils)},
        {"storms.pre", whole(storms)},
        {"storms.hmet", whole(weather)},
        {"alb.map", whole("north: 30.00\nsouth: 0.00\neast: 50.00\nwest: 0.00\nrows: 3\ncols: 5\n"
                          "0.2 0.2 0.2 0.2 0.2\n0.2 0.2 0.2 0.2 0.2\n0.2 0.2 0.2 0.2 0.2\n")}};
    edits.insert(edits.end(), more.begin(), more.end());
    return run_example_variant("nutrients", "channel.prj", edits, {"channel.sum"});
}

} // namespace

// The ponds the first storm leaves dry off into the soil in the afternoon,
// and the last of them leaves a dry cell in a step whose mass step is not yet
// due, just before the surface sleeps. That mass was booked at the next mass
// step, in the second storm, whose overland blocks then counted as
// infiltration 10.5 g per 100 kg of rain that had left the land before the
// storm began (every block -0.0105 percent, exit 0).
TEST(LongTermConstituents, AnEventBooksOnlyTheInfiltrationOfItsOwnSteps)
{
    const example_result r = two_storms_on_the_hillside();
    ASSERT_EQ(r.status, 0) << r.output.substr(r.output.size() > 3000 ? r.output.size() - 3000 : 0);
    const std::string& sum = r.files.at("channel.sum");
    ASSERT_NE(sum.find("SIMULATION SUMMARY- EVENT 2"), std::string::npos) << sum;
    // Both events' overland blocks of the tracer and the nine nutrients.
    const std::string label = "Dissolved mass balance error .....";
    int blocks = 0;
    for (std::size_t at = sum.find(label); at != std::string::npos; at = sum.find(label, at + 1), ++blocks)
        EXPECT_LT(std::fabs(value(sum.substr(at), label)), 5e-5) << sum.substr(at > 900 ? at - 900 : 0, 1000);
    EXPECT_EQ(blocks, 20);
    std::size_t at = 0;
    for (int k = 0; k < 10; ++k, ++at) {
        at = sum.find("Contaminant Transport Global Summary for", at);
        ASSERT_NE(at, std::string::npos);
        EXPECT_LT(std::fabs(value(sum.substr(at), "Contam mass balance error")), 5e-5) << sum.substr(at, 900);
    }
}

// Each storm brings 40 mm/h x 20 min over 1,500 m2, 20 m3, at 5,000 mg/L of
// the tracer, 100 kg. The first event starts at the first 7 s step past its
// rain's start (12:00:05), so its overland steps end at 12:19:55, and its
// rain ends between two of them: the last 5 s of it wait for the step at
// 12:20:05. The rain over, the low hydrograph closed the event at once, at
// 12:20:02, and its summary held 19.92 m3 and 99.58 kg, the rest going to
// the run's totals alone. Each event holds its own storm, and the events add
// up to the run.
TEST(LongTermConstituents, AnEventHoldsTheRainOfItsLastStepBeforeItCloses)
{
    const example_result r =
        two_storms_on_the_hillside({{"chan.cmt", replaced("PRECIP_CONC 5\n", "PRECIP_CONC 5000\n")}});
    ASSERT_EQ(r.status, 0) << r.output.substr(r.output.size() > 3000 ? r.output.size() - 3000 : 0);
    const std::string& sum = r.files.at("channel.sum");
    for (const char* event : {"SIMULATION SUMMARY- EVENT 1", "SIMULATION SUMMARY- EVENT 2"}) {
        const std::size_t at = sum.find(event);
        ASSERT_NE(at, std::string::npos) << sum;
        const std::string block = sum.substr(at);
        // Printed to 0.1 m3: 19.9 in the first event before.
        EXPECT_NEAR(value(block, "volume of rainfall to overland:"), 20.0, 0.04) << event;
        EXPECT_NEAR(
            value(section(block, "Overland Contaminant Transport Summary for Tracer"), "Precipitation gain"),
            100.0, 0.005)
            << event;
    }
    EXPECT_NEAR(value(sum, "Total amount of precip="), 40.0, 0.005);
    EXPECT_NEAR(value(section(sum, "Constituent     1 (Tracer)"), "Precipitation mass gain"), 200.0, 0.005);
}
