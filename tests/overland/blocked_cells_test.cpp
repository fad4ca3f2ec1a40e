// Cells partly blocked by the OVR_FLOW_BLOCK table hold their water on their
// open part: all the rain of a cell gathers there, and the cell's volume is
// its depth times the open part of its area. The rain step put only the
// open part of the rain on a cell, as a depth over the whole cell, while
// the totals booked all of it: examples/tiny with every cell half blocked
// lost 70 % of its rain (10 m3 of rain, 2.05 m3 discharged) and exited 0.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "support/example_variant.h"
#include "support/test_support.h"

using namespace torva_test;

namespace
{

// A mapping-table row: the id in six columns, 80 of description, then the
// values.
std::string blocked_row(int id, const std::string& values)
{
    std::string row = std::to_string(id);
    row.insert(0, 6 - row.size(), ' ');
    return row + std::string(80, ' ') + values + "\n";
}

// The header of a map of rows x cols cells of `cell` m.
std::string blocked_header(int rows, int cols, int cell = 10)
{
    return "north: " + std::to_string(rows * cell) +
           ".00\nsouth: 0.00\neast: " + std::to_string(cols * cell) +
           ".00\nwest: 0.00\nrows: " + std::to_string(rows) + "\ncols: " + std::to_string(cols) + "\n";
}

// A map of rows x cols cells of `cell` m, each holding v.
std::string blocked_uniform(int rows, int cols, const std::string& v, int cell = 10)
{
    std::string map = blocked_header(rows, cols, cell);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            map += v + (c + 1 < cols ? " " : "\n");
    return map;
}

// A mapping table that blocks half of the cells of index 1 and a quarter of
// those of index 2 (no side blocked) on the index map `idx`, and the cards
// that read it.
file_edits blocked(const std::string& project, const std::string& idx, const std::string& more_cards,
                   const std::string& more_tables = "")
{
    const std::string table =
        "TORVA_INDEX_MAP_TABLES\nINDEX_MAP b.idx \"All\"\nOVR_FLOW_BLOCK \"All\"\nNUM_IDS 2\nID\n" +
        blocked_row(1, "0.5 0 0 0 0") + blocked_row(2, "0.25 0 0 0 0") + more_tables;
    return {{"b.idx", whole(idx)},
            {"b.cmt", whole(table)},
            {project, appended("MAPPING_TABLE b.cmt\nOVR_FLOW_BLOCK\n" + more_cards)}};
}

// The table that blocks half of every cell of id 1 of the index map `map`.
std::string half_blocked(const std::string& map)
{
    return "OVR_FLOW_BLOCK \"" + map + "\"\nNUM_IDS 1\nID\n" + blocked_row(1, "0.5 0 0 0 0");
}

// The index map of examples/tiny: id 1 on its two left columns, 2 on its
// two right ones.
const std::string tiny_map = blocked_header(3, 4) + "1 1 2 2\n1 1 2 2\n1 1 2 2\n";

// The number of a dotted summary line ("Outlet flux ....... 79.05").
double dotted(const std::string& sum, const std::string& label)
{
    const std::size_t at = sum.find(label);
    if (at == std::string::npos)
        return std::nan("");
    const std::size_t from = sum.find_first_not_of(". ", at + label.size());
    return from == std::string::npos ? std::nan("") : std::strtod(sum.c_str() + from, nullptr);
}

// Runs examples/<example> with its project <name>.prj and the edits; the
// run's summary <name>.sum is left in `sum`. A failed run stops the test,
// `label` naming the case.
class BlockedCells : public testing::Test
{
  protected:
    void run(const char* example, const std::string& name, const file_edits& edits,
             const std::string& label = "")
    {
        const example_result r = run_example_variant(example, name + ".prj", edits, {name + ".sum"});
        ASSERT_EQ(r.status, 0) << label << "\n" << r.output;
        sum = r.files.at(name + ".sum");
    }

    std::string sum;
};

} // namespace

// The balance closes on blocked cells under both schemes, with and without
// infiltration, and all the rain is booked.
TEST_F(BlockedCells, TheBalanceClosesWithAllTheRain)
{
    struct run_case {
        const char* example;
        const char* name;
        std::string map;
        double rain; // m3
    };
    std::string infil_map = blocked_header(10, 10);
    for (int r = 0; r < 10; ++r)
        infil_map += "1 1 1 1 1 2 2 2 2 2\n";
    const run_case cases[] = {
        {"tiny", "tiny", tiny_map, 0.05 / 6.0 * 1200.0},
        {"infil", "infil", infil_map, 0.05 * 1.5 * 10000.0},
    };
    for (const run_case& c : cases)
        for (const char* scheme : {"ade", "explicit"}) {
            const std::string label = std::string(c.example) + " " + scheme;
            ASSERT_NO_FATAL_FAILURE(
                run(c.example, c.name,
                    blocked(c.name + std::string(".prj"), c.map, std::string("OVERTYPE ") + scheme + "\n"),
                    label));
            EXPECT_NEAR(number_after(sum, "Total amount of precip="), c.rain, 0.005) << label;
            EXPECT_LT(std::fabs(number_after(sum, "Overall mass balance error =")), 1e-4) << label << "\n"
                                                                                          << sum;
            EXPECT_LT(std::fabs(number_after(sum, "mass conservation error:")), 1e-4) << label << "\n" << sum;
        }
}

// Water standing 0.1 m deep at the start on the 12 cells of 100 m2, six of
// them half blocked and six a quarter blocked, is 6 x 5 + 6 x 7.5 = 75 m3.
TEST_F(BlockedCells, AStartingDepthStandsOnTheOpenPart)
{
    file_edits edits = blocked("tiny.prj", tiny_map, "OV_INIT_DEPTH h.map\n");
    edits.push_back({"h.map", whole(blocked_uniform(3, 4, "0.1"))});
    ASSERT_NO_FATAL_FAILURE(run("tiny", "tiny", edits));
    EXPECT_NEAR(number_after(sum, "initial volume of overland flow:"), 75.0, 0.05) << sum;
    EXPECT_LT(std::fabs(number_after(sum, "mass conservation error:")), 1e-4) << sum;
}

// A constituent that only the rain brings (10,000 g/m3) leaves the plane at
// the rain's concentration: the discharge of m3 carries ten times as many
// kg. The constituent took a cell's water as its depth over the whole cell,
// so the blocked cells held it at a fraction of its concentration (79.05 kg
// left with 9.0 m3).
TEST_F(BlockedCells, TheRainsLoadLeavesAtTheRainsConcentration)
{
    const std::string tracer =
        "CONTAMINANT_TRANSPORT\nNUM_CONTAM 1\n\"Tracer\" \"All\" \"trc\"\nPRECIP_CONC 10000\n"
        "PARTITION 0\nNUM_IDS 2\nID\n" +
        blocked_row(1, "1 0 0.5 2 0 0 0 0") + blocked_row(2, "1 0 0.5 2 0 0 0 0");
    ASSERT_NO_FATAL_FAILURE(run("tiny", "tiny", blocked("tiny.prj", tiny_map, "OV_CON_TRANS\n", tracer)));
    EXPECT_NEAR(dotted(sum, "Precipitation gain"), 100.0, 0.005) << sum;
    const double discharge = number_after(sum, "Total amount of discharge=");
    EXPECT_NEAR(dotted(sum, "Outlet flux"), 10.0 * discharge, 0.06) << sum;
}

// Water standing 0.1 m deep at the start at 1,000 mg/L in the open parts of
// the 12 cells (75 m3, as above) holds 75 kg. The initial mass took the
// depth over the whole cell, 120 kg, so a half-blocked cell's water started
// at twice the concentration given (exit 0).
TEST_F(BlockedCells, AStartingConcentrationHoldsTheMassOfTheOpenPartsWater)
{
    const std::string tracer =
        "CONTAMINANT_TRANSPORT\nNUM_CONTAM 1\n\"Tracer\" \"All\" \"trc\"\nPRECIP_CONC 0\n"
        "PARTITION 0\nNUM_IDS 2\nID\n" +
        blocked_row(1, "1 0 0 0 0 1000 0 0") + blocked_row(2, "1 0 0 0 0 1000 0 0");
    file_edits edits = blocked("tiny.prj", tiny_map, "OV_INIT_DEPTH h.map\nOV_CON_TRANS\n", tracer);
    edits.push_back({"h.map", whole(blocked_uniform(3, 4, "0.1"))});
    ASSERT_NO_FATAL_FAILURE(run("tiny", "tiny", edits));
    EXPECT_NEAR(number_after(sum, "Initial Dissolved mass on ov"), 75.0, 0.005) << sum;
}

// Water that soaks in through the open half of a cell reaches the soil
// column beneath the whole cell as half its depth: the column took the whole
// depth, and examples/contaminant with its cells half blocked gained 9.0 %
// (the soil holding more than went in).
TEST_F(BlockedCells, TheSoilColumnTakesWhatSoakedInThroughTheOpenPart)
{
    const file_edits edits = {{"contam.cmt", appended(half_blocked("Plane"))},
                              {"contam.prj", appended("OVR_FLOW_BLOCK\n")}};
    ASSERT_NO_FATAL_FAILURE(run("contaminant", "contam", edits));
    EXPECT_NEAR(number_after(sum, "Total amount of precip="), 60.0, 0.005) << sum;
    EXPECT_LT(std::fabs(number_after(sum, "Overall mass balance error =")), 1e-4) << sum;
}

// A boundary on a half-blocked cell moves the water of its open part: a
// depth there is a volume over half the cell. Cell (2, 1) of examples/tiny,
// every cell half blocked, takes 0.01 m3/s (type 5: 18 m3 booked in), or is
// held 0.1 m deep (type 3), or drains over the edge (type 1). Each moved a
// depth as over the whole cell while booking that volume: the inflow's
// 18 m3 brought 9 (a 32 % balance error, exit 0).
TEST_F(BlockedCells, ABoundaryOnABlockedCellBooksTheWaterItMoves)
{
    struct bc_case {
        const char* type;
        const char* value;  // a series id, or the slope
        const char* series; // the value of series 1
        const char* label;  // of the summary line of its volume
        double booked;      // m3, when known
    };
    const bc_case cases[] = {
        {"5", "1", "0.01", "Volume gained from specified discharge boundary:", 18.0},
        {"3", "1", "100.4", "Volume gained from specified head boundary:", -1.0},
        {"1", "0.05", "0", "Volume lost to specified slope boundary:", -1.0},
    };
    for (const bc_case& c : cases) {
        const std::string table =
            "TORVA_INDEX_MAP_TABLES\nINDEX_MAP b.idx \"All\"\nINDEX_MAP c.idx \"Bc\"\n" +
            half_blocked("All") +
            "TIME_SERIES_INDEX\nNUM_IDS 1\nID  NAME\n     1 s\n"
            "OVERLAND_BOUNDARY \"Bc\"\nNUM_IDS 2\nID\n" +
            blocked_row(1, "0 0") + blocked_row(2, std::string(c.type) + " " + c.value);
        file_edits edits = {
            {"b.idx", whole(blocked_uniform(3, 4, "1"))},
            {"c.idx", whole(blocked_header(3, 4) + "1 1 1 1\n2 1 1 1\n1 1 1 1\n")},
            {"b.cmt", whole(table)},
            {"tiny.prj",
             appended("MAPPING_TABLE b.cmt\nOVR_FLOW_BLOCK\nOV_BOUNDARY\nTIME_SERIES_FILE c.ts\n")}};
        edits.push_back({"c.ts", whole(std::string("TORVA_TS\ns\nABSOLUTE\n2000 1 1 0 0 ") + c.series +
                                       "\n2000 1 2 0 0 " + c.series + "\nEND_TS\n")});
        ASSERT_NO_FATAL_FAILURE(run("tiny", "tiny", edits, c.type));
        const double booked = number_after(sum, c.label);
        if (c.booked >= 0.0)
            EXPECT_NEAR(booked, c.booked, 0.005) << c.type;
        else
            EXPECT_GT(booked, 0.1) << c.type << "\n" << sum;
        EXPECT_LT(std::fabs(number_after(sum, "Overall mass balance error =")), 1e-4) << c.type << "\n"
                                                                                      << sum;
    }
}

// Water between a half-blocked cell and its channel is the water of the
// cell's open part. The exchange took the depth's volume over the whole
// cell: examples/channel with its cells half blocked put 74.86 m3 into its
// channel from 37.5 m3 of rain (a 99.8 % balance error, exit 0). Over the
// banks of examples/channel_tracer's flood the channel spills onto the cells
// and takes the water back.
TEST_F(BlockedCells, WaterBetweenABlockedCellAndItsChannelKeepsItsVolume)
{
    const file_edits channel = blocked("channel.prj", blocked_uniform(3, 5, "1"), "");
    const file_edits flood = {{"tracer.cmt", appended(half_blocked("Reach"))},
                              {"flood.prj", appended("OVR_FLOW_BLOCK\n")}};
    struct run_case {
        const char* example;
        const char* name;
        file_edits edits;
    };
    const run_case cases[] = {{"channel", "channel", channel}, {"channel_tracer", "flood", flood}};
    for (const run_case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(run(c.example, c.name, c.edits, c.example));
        EXPECT_LT(std::fabs(number_after(sum, "Overall mass balance error =")), 1e-4) << c.example << "\n"
                                                                                      << sum;
        EXPECT_LT(std::fabs(number_after(sum, "mass conservation error:")), 1e-4) << c.example << "\n" << sum;
        if (std::string(c.example) == "channel") {
            // The rain, 50 mm/h for 30 minutes on 1,500 m2, is 37.5 m3: the
            // channel takes most of it and never more.
            const double lateral = number_after(sum, "Total lateral inflow into channels=");
            EXPECT_GT(lateral, 30.0) << sum;
            EXPECT_LE(lateral, 37.5) << sum;
        }
    }
}

// Snow water is a depth over the whole cell; melting, it gathers on a
// half-blocked cell's open part. examples/snowmelt's 28.35 m3 of snow put
// half its melt on its cells (2.08 % balance error, 350 % on the surface
// components, exit 0). Each way the melt reaches the ground: the packets,
// the energy balance without them, the melt-wave packets.
TEST_F(BlockedCells, SnowMeltsOntoTheOpenPart)
{
    for (const char* card : {"", "EB_SNOW\n", "SNAP_RETENTION\n"}) {
        ASSERT_NO_FATAL_FAILURE(
            run("snowmelt", "snowmelt", blocked("snowmelt.prj", blocked_uniform(3, 3, "1", 30), card), card));
        EXPECT_NEAR(number_after(sum, "Initial volume of snow="), 28.35, 0.005) << card;
        EXPECT_LT(number_after(sum, "Final volume of snow="), 0.005) << card;
        EXPECT_LT(std::fabs(number_after(sum, "Overall mass balance error =")), 1e-4) << card << "\n" << sum;
        EXPECT_LT(std::fabs(number_after(sum, "Mass balance error of surface components =")), 1e-4)
            << card << "\n"
            << sum;
    }
}

// examples/lake with its cells half blocked: the pond spills over its low
// spot onto the ditch and takes the ring cells with the water of their
// open part. The spill moved depths as over whole cells and the pond took
// the ring's water over whole cells: 24.9 % of the water lost under the
// explicit scheme, 25.0 % under the ADE, exit 0.
TEST_F(BlockedCells, AnOverlandLakeSpillsOntoAndTakesBlockedCells)
{
    for (const char* scheme : {"explicit", "ade"}) {
        file_edits edits = blocked("lake.prj", blocked_uniform(5, 7, "1"), "");
        edits.push_back(
            {"lake.prj", replaced("OVERTYPE           explicit", std::string("OVERTYPE ") + scheme)});
        ASSERT_NO_FATAL_FAILURE(run("lake", "lake", edits, scheme));
        EXPECT_NE(sum.find("Dike Overtopped in cell"), std::string::npos) << scheme;
        EXPECT_GT(number_after(sum, "Volume of flow into overland lakes:"), 1.0) << scheme;
        EXPECT_LT(std::fabs(number_after(sum, "Overall mass balance error =")), 1e-4) << scheme << "\n"
                                                                                      << sum;
    }
}

// examples/lake with one ditch cell, (3, 6), all but 1 % blocked: its faces
// may draw more than its open part holds in a step, so the explicit
// scheme cuts the step beside the pond until they do not. The cut tested the
// cell's depth as if the faces drew from the whole cell, so it never came:
// at 5 s steps the run stopped on a non-real depth (exit 1), at 1 s the
// clean-up made 214 m3 of water (-78.0 %, 379.2 m3 let out), exit 0. The ADE
// closes and lets out 164.8 m3 of the 275 m3 of rain and pond.
TEST_F(BlockedCells, AMostlyBlockedCellBesideAnOverlandLakeMakesNoWater)
{
    const std::string map =
        blocked_header(5, 7) + "1 1 1 1 1 1 1\n1 1 1 1 1 1 1\n1 1 1 1 1 2 1\n1 1 1 1 1 1 1\n1 1 1 1 1 1 1\n";
    const std::string table =
        "TORVA_INDEX_MAP_TABLES\nINDEX_MAP b.idx \"All\"\nOVR_FLOW_BLOCK \"All\"\nNUM_IDS 2\nID\n" +
        blocked_row(1, "0 0 0 0 0") + blocked_row(2, "0.99 0 0 0 0");
    for (const char* step : {"5", "1"}) {
        const file_edits edits = {
            {"b.idx", whole(map)},
            {"b.cmt", whole(table)},
            {"lake.prj", replaced("TIMESTEP           5", std::string("TIMESTEP ") + step)},
            {"lake.prj", appended("MAPPING_TABLE b.cmt\nOVR_FLOW_BLOCK\n")}};
        ASSERT_NO_FATAL_FAILURE(run("lake", "lake", edits, step));
        EXPECT_LT(std::fabs(number_after(sum, "Overall mass balance error =")), 1e-3) << step << "\n" << sum;
        EXPECT_LT(number_after(sum, "mass cleanup error from overland:"), 0.01) << step;
        EXPECT_NEAR(number_after(sum, "volume of discharge:"), 164.8, 0.2) << step;
    }
}

// A cell blocked whole has no open part for its water to stand on, and it
// was taken as open: examples/tiny with its cell (2, 2) blocked 1.0 wrote
// the hydrograph of the open plane (7.9 m3 let out under the ADE, where 0.99
// lets out 8.1), exit 0. The table's value is refused, naming its line.
TEST_F(BlockedCells, ACellBlockedWholeIsRefused)
{
    const std::string map = blocked_header(3, 4) + "1 1 1 1\n1 2 1 1\n1 1 1 1\n";
    const std::string table =
        "TORVA_INDEX_MAP_TABLES\nINDEX_MAP b.idx \"All\"\nOVR_FLOW_BLOCK \"All\"\nNUM_IDS 2\nID\n" +
        blocked_row(1, "0 0 0 0 0") + blocked_row(2, "1 0 0 0 0");
    const file_edits edits = {{"b.idx", whole(map)},
                              {"b.cmt", whole(table)},
                              {"tiny.prj", appended("MAPPING_TABLE b.cmt\nOVR_FLOW_BLOCK\n")}};
    const example_result r = run_example_variant("tiny", "tiny.prj", edits, {});
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(
        r.output.find("Error: in table OVR_FLOW_BLOCK of the mapping table file b.cmt, line 7, column 1 of "
                      "ID 2 is 1; it must be from 0 to below 1 (a cell blocked whole has no open part for "
                      "its water to stand on; leave it out of the watershed mask).\n"),
        std::string::npos)
        << r.output;
}

// The pipes' inlets take and their releases give the water of a
// half-blocked cell's open part. examples/pipes half blocked took the
// volume of a depth over the whole cell and released onto it as if open
// (overall error -0.00064 %, where the open example closes to 0.000000).
TEST_F(BlockedCells, PipeInletsTakeTheWaterOfTheOpenPart)
{
    ASSERT_NO_FATAL_FAILURE(run("pipes", "pipes", blocked("pipes.prj", blocked_uniform(3, 6, "1"), "")));
    EXPECT_GT(number_after(sum, "overland inputs to superlink:"), 0.5) << sum;
    EXPECT_LT(std::fabs(number_after(sum, "Overall mass balance error =")), 1e-4) << sum;
}
