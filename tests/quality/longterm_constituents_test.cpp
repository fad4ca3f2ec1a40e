// Constituents in long-term runs. examples/snowmelt (its snow melts, then a
// half-hour shower from a precipitation file soaks into the soil) with a
// tracer of 10,000 mg/L in the rain: the file's last interval reaches the
// land in the step that ends the rain, the same step in which the dry
// surface goes to sleep until the next storm and the constituent clocks go
// with it; the load of that interval must still go into the soil with its
// water and be booked. examples/longterm with a tracer decaying in its soil
// through two dry days and a drizzle.
#include <gtest/gtest.h>

#include <string>

#include "quality/summary_text.h"
#include "support/example_variant.h"
#include "support/test_support.h"

using namespace torva_test;
using summary_text::section;
using summary_text::value;

namespace
{

const char* const tracer_table = "TORVA_INDEX_MAP_TABLES\n"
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
    const example_result r = run_example_variant(
        "snowmelt", "snowmelt.prj",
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
