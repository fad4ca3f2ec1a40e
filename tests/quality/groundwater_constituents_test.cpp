// Constituents where the aquifer meets the soil and the streams:
// examples/groundwater (a stream over an aquifer) with a
// tracer of 5,000 mg/L in the rain and 100 mg/L in the ground water, carried
// over the land, in the channel and in the soil column.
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

const char* const tracer_table = "TORVA_INDEX_MAP_TABLES\n"
                                 "INDEX_MAP tracer.idx \"Plane\"\n"
                                 "CONTAMINANT_TRANSPORT\n"
                                 "NUM_CONTAM 1\n"
                                 "\"Tracer\" \"Plane\" \"tracer\"\n"
                                 "PRECIP_CONC 5000\n"
                                 "PARTITION 0\n"
                                 "NUM_IDS 1\n"
                                 "ID\n"
                                 "     1                                                                      "
                                 "          1 0 0.5 2 100 0 0 0\n";

const char* const tracer_index = "north: 30.00\nsouth: 0.00\neast: 50.00\nwest: 0.00\nrows: 3\ncols: 5\n"
                                 "1 1 1 1 1\n1 1 1 1 1\n1 1 1 1 1\n";

// The water table 2 cm below the ground of every cell (gw.ele less 0.02 m).
const char* const shallow_table = "north: 30.00\nsouth: 0.00\neast: 50.00\nwest: 0.00\nrows: 3\ncols: 5\n"
                                  "100.18 100.13 100.08 100.03 99.98\n"
                                  "100.08 100.03 99.98 99.93 99.88\n"
                                  "99.98 99.93 99.88 99.83 99.78\n";

// The water table 10 cm above the ground of cell (1, 1), elsewhere 2 cm
// below it.
const char* const above_table = "north: 30.00\nsouth: 0.00\neast: 50.00\nwest: 0.00\nrows: 3\ncols: 5\n"
                                "100.30 100.13 100.08 100.03 99.98\n"
                                "100.08 100.03 99.98 99.93 99.88\n"
                                "99.98 99.93 99.88 99.83 99.78\n";

} // namespace

// The soil column takes the tracer in from the land and, over a shallow
// table, up from the ground water, while the stream gains it from the
// aquifer or loses it there. Each gain is counted once and the global
// balance closes to its printed digits:
// - the soil's gain from the table was booked also as the streams'
//   groundwater flux, so the global balance counted it twice (1.16 kg, a
//   0.50 percent error, exit 0);
// - a stream cell sent its channel its concentration times the water it
//   gave, and where it held less by the time its infiltration had been
//   taken, the channel still gained all of it (1.1 g made over the
//   example's own table, -0.0006 percent).
// The global block's printed lines add up to its final mass: the losing
// stream's seepage is its negative flux from the ground water and not also
// part of the mass out of the system (over the example's table 0.87 +
// 187.50 - 4.07 - 22.52 fell 4.07 kg short of the final 165.86).
TEST(GroundwaterConstituents, WhatTheSoilAndTheStreamsGainIsCountedOnce)
{
    const struct {
        const char* label;
        const char* table; // the WATER_TABLE map, "" for the example's own
        bool from_table;   // the soil takes the tracer up from the table
    } cases[] = {{"the example's table", "", false}, {"a table 2 cm down", shallow_table, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        file_edits edits = {
            {"gw.prj", appended("MAPPING_TABLE tracer.cmt\nOV_CON_TRANS\nCHAN_CON_TRANS\nSOIL_CON_TRANS\n")},
            {"tracer.cmt", whole(tracer_table)},
            {"tracer.idx", whole(tracer_index)}};
        if (*c.table) {
            edits.push_back({"gw.prj", replaced("WATER_TABLE        gw_wt.map", "WATER_TABLE        shallow.map")});
            edits.push_back({"shallow.map", whole(c.table)});
        }
        const example_result r = run_example_variant("groundwater", "gw.prj", edits, {"gw.sum"});
        ASSERT_EQ(r.status, 0) << r.output.substr(r.output.size() > 3000 ? r.output.size() - 3000 : 0);
        const std::string& sum = r.files.at("gw.sum");
        const std::string soil = section(sum, "Soil Contaminant Transport Summary for Tracer");
        const std::string ov = section(sum, "Overland Contaminant Transport Summary for Tracer");
        const std::string chan = section(sum, "Channel Contaminant Transport Summary for Tracer");
        const std::string global = section(sum, "Contaminant Transport Global Summary for Contaminant");
        const double from_table = value(soil, "Mass seepage from water table");
        const double aquifer = value(chan, "Groundwater net mass gain(+)/loss(-)");
        if (c.from_table) {
            ASSERT_GT(from_table, 0.5) << soil;
        }
        ASSERT_GT(std::fabs(aquifer), 1.0) << chan;
        EXPECT_DOUBLE_EQ(value(global, "Flux from GW to streams"), aquifer) << global;
        EXPECT_DOUBLE_EQ(value(global, "Soil mass in from groundwater"), from_table) << global;
        EXPECT_DOUBLE_EQ(value(chan, "Mass gain from overland"), value(ov, "Lateral flow to streams")) << chan;
        EXPECT_LT(std::fabs(value(global, "Contam mass balance error")), 1e-4) << global;
        if (!c.from_table) {
            ASSERT_LT(aquifer, -1.0) << chan;
        }
        // What leaves: the channel's outlet, the land's outlet, the soil's
        // seepage to the table.
        const double out =
            value(section(sum, "Channel Contaminant Transport Summary for Contaminant"), "Outlet mass flux") +
            value(section(sum, "Overland Constituent Transport Summary for Constituent"),
                  "Outlet mass flux") +
            value(soil, "Mass seepage to water table");
        EXPECT_NEAR(value(global, "Total mass out of system"), out, 0.015) << global;
        const double added = value(global, "Total initial mass") + value(global, "Point source inputs") +
                             value(global, "Precipitation inputs") + value(global, "Negative mass cleared") +
                             value(global, "Flux from GW to streams") +
                             value(global, "Soil mass in from groundwater") -
                             value(global, "Total mass out of system") - value(global, "Mass decay loss") -
                             value(global, "Removed in channels and lakes");
        EXPECT_NEAR(added, value(global, "Total final Mass"), 0.03) << global;
    }
}

// Without the soil column the ground water that exfiltrates brings the
// table's concentration onto the land. The global block counted that mass
// among its inputs without printing it, so its lines did not add up: the
// table 10 cm above the ground of cell (1, 1) at 10,000 mg/L let out
// 0.30 m3 and its 3.0 kg (the overland block's "Exfiltration mass gain").
TEST(GroundwaterConstituents, TheExfiltratedMassIsAPrintedInputWithoutTheSoilColumn)
{
    std::string table = tracer_table;
    table.replace(table.find(" 100 0 0 0"), 10, " 10000 0 0 0");
    const example_result r = run_example_variant(
        "groundwater", "gw.prj",
        {{"gw.prj", appended("MAPPING_TABLE tracer.cmt\nOV_CON_TRANS\nCHAN_CON_TRANS\n")},
         {"gw.prj", replaced("WATER_TABLE        gw_wt.map", "WATER_TABLE        above.map")},
         {"above.map", whole(above_table)},
         {"tracer.cmt", whole(table.c_str())},
         {"tracer.idx", whole(tracer_index)}},
        {"gw.sum"});
    ASSERT_EQ(r.status, 0) << r.output.substr(r.output.size() > 3000 ? r.output.size() - 3000 : 0);
    const std::string& sum = r.files.at("gw.sum");
    const std::string ov = section(sum, "Overland Constituent Transport Summary for Constituent");
    const std::string global = section(sum, "Contaminant Transport Global Summary for Contaminant");
    const double exfiltrated = value(sum, "Total amount of exfiltration=");
    ASSERT_GT(exfiltrated, 0.1) << sum;
    // 10,000 mg/L is 10 kg in each cubic metre.
    EXPECT_NEAR(value(ov, "Exfiltration mass gain"), 10.0 * exfiltrated, 0.06) << ov;
    EXPECT_DOUBLE_EQ(value(global, "Exfiltration mass gain"), value(ov, "Exfiltration mass gain")) << global;
    const double added = value(global, "Total initial mass") + value(global, "Precipitation inputs") +
                         value(global, "Negative mass cleared") + value(global, "Flux from GW to streams") +
                         value(global, "Exfiltration mass gain") - value(global, "Total mass out of system");
    EXPECT_NEAR(added, value(global, "Total final Mass"), 0.03) << global;
}

// A stream over a table 2 cm down gains ground water from the first step;
// at 30 s steps its nodes, dry at the start of the step, fill within it and
// pass on up to 15 times the water they hold. The channel takes the aquifer's
// tracer at its concentration times the water the aquifer gave the streams,
// and every balance closes. The channel routing stopped in its second step
// with "The channel water quality routing time step is getting really
// small", exit 1, at 300 and at 10,000 mg/L.
TEST(GroundwaterConstituents, AStreamFillingFromTheAquiferWithinAStepCarriesItsTracer)
{
    for (const char* conc : {"300", "10000"}) {
        SCOPED_TRACE(conc);
        const std::string table = std::string("TORVA_INDEX_MAP_TABLES\n"
                                              "INDEX_MAP tracer.idx \"Plane\"\n"
                                              "CONTAMINANT_TRANSPORT\n"
                                              "NUM_CONTAM 1\n"
                                              "\"Tracer\" \"Plane\" \"tracer\"\n"
                                              "PRECIP_CONC 0\n"
                                              "PARTITION 0\n"
                                              "NUM_IDS 1\n"
                                              "ID\n"
                                              "     1                                                     "
                                              "                           0 0 0 0 ") +
                                  conc + " 0 0 0\n";
        const file_edits edits = {
            {"gw.prj", replaced("TIMESTEP           5", "TIMESTEP           30")},
            {"gw.prj", replaced("WATER_TABLE        gw_wt.map", "WATER_TABLE        shallow.map")},
            {"gw.prj", appended("MAPPING_TABLE tracer.cmt\nOV_CON_TRANS\nCHAN_CON_TRANS\n")},
            {"shallow.map", whole(shallow_table)},
            {"tracer.cmt", whole(table)},
            {"tracer.idx", whole(tracer_index)}};
        const example_result r = run_example_variant("groundwater", "gw.prj", edits, {"gw.sum"});
        ASSERT_EQ(r.status, 0) << r.output.substr(r.output.size() > 3000 ? r.output.size() - 3000 : 0);
        const std::string& sum = r.files.at("gw.sum");
        const std::string chan = section(sum, "Channel Contaminant Transport Summary for Contaminant");
        const std::string global = section(sum, "Contaminant Transport Global Summary for Contaminant");
        const double water = value(sum, "Total flux from gw to river=");
        ASSERT_GT(water, 100.0) << sum;
        const double c = std::stod(conc) / 1000.0; // kg/m3
        const double gained = value(chan, "Groundwater mass gain/loss");
        EXPECT_NEAR(gained, water * c, 0.005 + 0.005 * c + 1e-9) << chan;
        EXPECT_DOUBLE_EQ(value(global, "Flux from GW to streams"), gained) << global;
        EXPECT_EQ(value(chan, "Removed at dry or neg. nodes"), 0.0) << chan;
        EXPECT_LT(std::fabs(value(chan, "Dissolved mass balance error")), 1e-4) << chan;
        EXPECT_LT(std::fabs(value(global, "Contam mass balance error")), 1e-4) << global;
    }
}

// A stream whose bed lets down nearly all its water (K_RIVER 1,000 cm/h, the
// example's 3.6 times 278) loses its tracer with that water, on top of what
// flows on: the seepage takes what a node holds after its outflow, and the
// shares of the tracer lost and passed on follow those of the water. At a
// fixed rate over the step the seepage drove the nodes below zero: the run
// stopped at 34.6 minutes with "The channel water quality routing time step
// is getting really small", exit 1.
TEST(GroundwaterConstituents, AStreamLosingAlmostAllItsWaterLosesItsTracerWithIt)
{
    const example_result r = run_example_variant(
        "groundwater", "gw.prj",
        {{"gw.prj", appended("MAPPING_TABLE tracer.cmt\nOV_CON_TRANS\nCHAN_CON_TRANS\nSOIL_CON_TRANS\n")},
         {"gw.chn", replaced("K_RIVER 3.6", "K_RIVER 1000")},
         {"tracer.cmt", whole(tracer_table)},
         {"tracer.idx", whole(tracer_index)}},
        {"gw.sum"});
    ASSERT_EQ(r.status, 0) << r.output.substr(r.output.size() > 3000 ? r.output.size() - 3000 : 0);
    EXPECT_EQ(r.output.find("really small"), std::string::npos);
    const std::string& sum = r.files.at("gw.sum");
    const std::string chan = section(sum, "Channel Contaminant Transport Summary for Tracer");
    const std::string global = section(sum, "Contaminant Transport Global Summary for Contaminant");
    const double water_in = value(sum, "Total lateral inflow into channels=");
    const double water_lost = value(sum, "Total flux from river to gw=");
    ASSERT_GT(water_lost, 0.99 * water_in) << sum;
    const double in = value(chan, "Mass gain from overland");
    const double lost = -value(chan, "Groundwater net mass gain(+)/loss(-)");
    ASSERT_GT(in, 10.0) << chan;
    EXPECT_NEAR(lost / in, water_lost / water_in, 0.005) << chan;
    EXPECT_EQ(value(chan, "Removed at dry or negative nodes"), 0.0) << chan;
    EXPECT_LT(std::fabs(value(chan, "Contam mass balance error")), 1e-4) << chan;
    EXPECT_LT(std::fabs(value(global, "Contam mass balance error")), 1e-4) << global;
}
