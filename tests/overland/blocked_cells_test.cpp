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

// A mapping table that blocks half of the cells of index 1 and a quarter of
// those of index 2 (no side blocked), and the cards that read it.
file_edits blocked(const std::string& project, const std::string& header, const std::string& rows,
                   const std::string& more_cards, const std::string& more_tables = "")
{
    std::string idx = header;
    idx += rows;
    // A row: the id in six columns, 80 of description, then the values.
    const std::string gap(80, ' ');
    const std::string table = "TORVA_INDEX_MAP_TABLES\nINDEX_MAP b.idx \"All\"\nOVR_FLOW_BLOCK \"All\"\nNUM_IDS 2\nID\n"
                              "     1" + gap + "0.5 0 0 0 0\n     2" + gap + "0.25 0 0 0 0\n" + more_tables;
    return {{"b.idx", whole(idx)},
            {"b.cmt", whole(table)},
            {project, appended("MAPPING_TABLE b.cmt\nOVR_FLOW_BLOCK\n" + more_cards)}};
}

const std::string tiny_header = "north: 30.00\nsouth: 0.00\neast: 40.00\nwest: 0.00\nrows: 3\ncols: 4\n";
const std::string tiny_rows = "1 1 2 2\n1 1 2 2\n1 1 2 2\n";

// The number of a dotted summary line ("Outlet flux ....... 79.05").
double dotted(const std::string& sum, const std::string& label)
{
    const std::size_t at = sum.find(label);
    if (at == std::string::npos)
        return std::nan("");
    const std::size_t from = sum.find_first_not_of(". ", at + label.size());
    return from == std::string::npos ? std::nan("") : std::strtod(sum.c_str() + from, nullptr);
}

std::string infil_rows()
{
    std::string rows;
    for (int r = 0; r < 10; ++r)
        rows += "1 1 1 1 1 2 2 2 2 2\n";
    return rows;
}

} // namespace

// The balance closes on blocked cells under both schemes, with and without
// infiltration, and all the rain is booked.
TEST(BlockedCells, TheBalanceClosesWithAllTheRain)
{
    struct run_case {
        const char* example;
        const char* project;
        const char* summary;
        std::string header;
        std::string rows;
        double rain; // m3
    };
    const std::string infil_header = "north: 100.00\nsouth: 0.00\neast: 100.00\nwest: 0.00\nrows: 10\ncols: 10\n";
    const run_case cases[] = {
        {"tiny", "tiny.prj", "tiny.sum", tiny_header, tiny_rows, 0.05 / 6.0 * 1200.0},
        {"infil", "infil.prj", "infil.sum", infil_header, infil_rows(), 0.05 * 1.5 * 10000.0},
    };
    for (const run_case& c : cases)
        for (const char* scheme : {"ade", "explicit"}) {
            const std::string label = std::string(c.example) + " " + scheme;
            const example_result r = run_example_variant(
                c.example, c.project, blocked(c.project, c.header, c.rows, std::string("OVERTYPE ") + scheme + "\n"),
                {c.summary});
            ASSERT_EQ(r.status, 0) << label << "\n" << r.output;
            const std::string& sum = r.files.at(c.summary);
            EXPECT_NEAR(number_after(sum, "Total amount of precip="), c.rain, 0.005) << label;
            EXPECT_LT(std::fabs(number_after(sum, "Overall mass balance error =")), 1e-4) << label << "\n" << sum;
            EXPECT_LT(std::fabs(number_after(sum, "mass conservation error:")), 1e-4) << label << "\n" << sum;
        }
}

// Water standing 0.1 m deep at the start on the 12 cells of 100 m2, six of
// them half blocked and six a quarter blocked, is 6 x 5 + 6 x 7.5 = 75 m3.
TEST(BlockedCells, AStartingDepthStandsOnTheOpenPart)
{
    file_edits edits = blocked("tiny.prj", tiny_header, tiny_rows, "OV_INIT_DEPTH h.map\n");
    edits.push_back({"h.map", whole(tiny_header + "0.1 0.1 0.1 0.1\n0.1 0.1 0.1 0.1\n0.1 0.1 0.1 0.1\n")});
    const example_result r = run_example_variant("tiny", "tiny.prj", edits, {"tiny.sum"});
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string& sum = r.files.at("tiny.sum");
    EXPECT_NEAR(number_after(sum, "initial volume of overland flow:"), 75.0, 0.05) << sum;
    EXPECT_LT(std::fabs(number_after(sum, "mass conservation error:")), 1e-4) << sum;
}

// A constituent that only the rain brings (10,000 g/m3) leaves the plane at
// the rain's concentration: the discharge of m3 carries ten times as many
// kg. The constituent took a cell's water as its depth over the whole cell,
// so the blocked cells held it at a fraction of its concentration (79.05 kg
// left with 9.0 m3).
TEST(BlockedCells, TheRainsLoadLeavesAtTheRainsConcentration)
{
    const std::string gap(80, ' ');
    const std::string tracer = "CONTAMINANT_TRANSPORT\nNUM_CONTAM 1\n\"Tracer\" \"All\" \"trc\"\nPRECIP_CONC 10000\n"
                               "PARTITION 0\nNUM_IDS 2\nID\n     1" + gap + "1 0 0.5 2 0 0 0 0\n     2" + gap +
                               "1 0 0.5 2 0 0 0 0\n";
    const example_result r = run_example_variant(
        "tiny", "tiny.prj", blocked("tiny.prj", tiny_header, tiny_rows, "OV_CON_TRANS\n", tracer), {"tiny.sum"});
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string& sum = r.files.at("tiny.sum");
    EXPECT_NEAR(dotted(sum, "Precipitation gain"), 100.0, 0.005) << sum;
    const double discharge = number_after(sum, "Total amount of discharge=");
    EXPECT_NEAR(dotted(sum, "Outlet flux"), 10.0 * discharge, 0.06)
        << sum;
}

// Water that soaks in through the open half of a cell reaches the soil
// column beneath the whole cell as half its depth: the column took the whole
// depth, and examples/contaminant with its cells half blocked gained 9.0 %
// (the soil holding more than went in).
TEST(BlockedCells, TheSoilColumnTakesWhatSoakedInThroughTheOpenPart)
{
    const std::string gap(80, ' ');
    const file_edits edits = {
        {"contam.cmt", appended("OVR_FLOW_BLOCK \"Plane\"\nNUM_IDS 1\nID\n     1" + gap + "0.5 0 0 0 0\n")},
        {"contam.prj", appended("OVR_FLOW_BLOCK\n")}};
    const example_result r = run_example_variant("contaminant", "contam.prj", edits, {"contam.sum"});
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string& sum = r.files.at("contam.sum");
    EXPECT_NEAR(number_after(sum, "Total amount of precip="), 60.0, 0.005) << sum;
    EXPECT_LT(std::fabs(number_after(sum, "Overall mass balance error =")), 1e-4) << sum;
}

// A boundary on a half-blocked cell moves the water of its open part: a
// depth there is a volume over half the cell. Cell (2, 1) of examples/tiny,
// every cell half blocked, takes 0.01 m3/s (type 5: 18 m3 booked in), or is
// held 0.1 m deep (type 3), or drains over the edge (type 1). Each moved a
// depth as over the whole cell while booking that volume: the inflow's
// 18 m3 brought 9 (a 32 % balance error, exit 0).
TEST(BlockedCells, ABoundaryOnABlockedCellBooksTheWaterItMoves)
{
    struct bc_case {
        const char* type;
        const char* value; // a series id, or the slope
        const char* series; // the value of series 1
        const char* label;  // of the summary line of its volume
        double booked;      // m3, when known
    };
    const bc_case cases[] = {
        {"5", "1", "0.01", "Volume gained from specified discharge boundary:", 18.0},
        {"3", "1", "100.4", "Volume gained from specified head boundary:", -1.0},
        {"1", "0.05", "0", "Volume lost to specified slope boundary:", -1.0},
    };
    const std::string gap(80, ' ');
    for (const bc_case& c : cases) {
        const std::string table = "TORVA_INDEX_MAP_TABLES\nINDEX_MAP b.idx \"All\"\nINDEX_MAP c.idx \"Bc\"\n"
                                  "OVR_FLOW_BLOCK \"All\"\nNUM_IDS 1\nID\n     1" +
                                  gap + "0.5 0 0 0 0\nTIME_SERIES_INDEX\nNUM_IDS 1\nID  NAME\n     1 s\n"
                                  "OVERLAND_BOUNDARY \"Bc\"\nNUM_IDS 2\nID\n     1" +
                                  gap + "0 0\n     2" + gap + c.type + " " + c.value + "\n";
        file_edits edits = {
            {"b.idx", whole(tiny_header + "1 1 1 1\n1 1 1 1\n1 1 1 1\n")},
            {"c.idx", whole(tiny_header + "1 1 1 1\n2 1 1 1\n1 1 1 1\n")},
            {"b.cmt", whole(table)},
            {"tiny.prj", appended("MAPPING_TABLE b.cmt\nOVR_FLOW_BLOCK\nOV_BOUNDARY\nTIME_SERIES_FILE c.ts\n")}};
        edits.push_back({"c.ts", whole(std::string("TORVA_TS\ns\nABSOLUTE\n2000 1 1 0 0 ") + c.series +
                                       "\n2000 1 2 0 0 " + c.series + "\nEND_TS\n")});
        const example_result r = run_example_variant("tiny", "tiny.prj", edits, {"tiny.sum"});
        ASSERT_EQ(r.status, 0) << c.type << "\n" << r.output;
        const std::string& sum = r.files.at("tiny.sum");
        const double booked = number_after(sum, c.label);
        if (c.booked >= 0.0)
            EXPECT_NEAR(booked, c.booked, 0.005) << c.type;
        else
            EXPECT_GT(booked, 0.1) << c.type << "\n" << sum;
        EXPECT_LT(std::fabs(number_after(sum, "Overall mass balance error =")), 1e-4) << c.type << "\n" << sum;
    }
}

// Water between a half-blocked cell and its channel is the water of the
// cell's open part. The exchange took the depth's volume over the whole
// cell: examples/channel with its cells half blocked put 74.86 m3 into its
// channel from 37.5 m3 of rain (a 99.8 % balance error, exit 0). Over the
// banks of examples/channel_tracer's flood the channel spills onto the cells
// and takes the water back.
TEST(BlockedCells, WaterBetweenABlockedCellAndItsChannelKeepsItsVolume)
{
    const std::string gap(80, ' ');
    const std::string header = "north: 30.00\nsouth: 0.00\neast: 50.00\nwest: 0.00\nrows: 3\ncols: 5\n";
    const file_edits channel = blocked("channel.prj", header, "1 1 1 1 1\n1 1 1 1 1\n1 1 1 1 1\n", "");
    const file_edits flood = {
        {"tracer.cmt", appended("OVR_FLOW_BLOCK \"Reach\"\nNUM_IDS 1\nID\n     1" + gap + "0.5 0 0 0 0\n")},
        {"flood.prj", appended("OVR_FLOW_BLOCK\n")}};
    struct run_case {
        const char* example;
        const char* project;
        const char* summary;
        file_edits edits;
    };
    const run_case cases[] = {{"channel", "channel.prj", "channel.sum", channel},
                              {"channel_tracer", "flood.prj", "flood.sum", flood}};
    for (const run_case& c : cases) {
        const example_result r = run_example_variant(c.example, c.project, c.edits, {c.summary});
        ASSERT_EQ(r.status, 0) << c.example << "\n" << r.output;
        const std::string& sum = r.files.at(c.summary);
        EXPECT_LT(std::fabs(number_after(sum, "Overall mass balance error =")), 1e-4) << c.example << "\n" << sum;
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
TEST(BlockedCells, SnowMeltsOntoTheOpenPart)
{
    const std::string header = "north: 90.00\nsouth: 0.00\neast: 90.00\nwest: 0.00\nrows: 3\ncols: 3\n";
    for (const char* card : {"", "EB_SNOW\n", "SNAP_RETENTION\n"}) {
        const example_result r = run_example_variant(
            "snowmelt", "snowmelt.prj", blocked("snowmelt.prj", header, "1 1 1\n1 1 1\n1 1 1\n", card),
            {"snowmelt.sum"});
        ASSERT_EQ(r.status, 0) << card << "\n" << r.output;
        const std::string& sum = r.files.at("snowmelt.sum");
        EXPECT_NEAR(number_after(sum, "Initial volume of snow="), 28.35, 0.005) << card;
        EXPECT_LT(number_after(sum, "Final volume of snow="), 0.005) << card;
        EXPECT_LT(std::fabs(number_after(sum, "Overall mass balance error =")), 1e-4) << card << "\n" << sum;
        EXPECT_LT(std::fabs(number_after(sum, "Mass balance error of surface components =")), 1e-4)
            << card << "\n" << sum;
    }
}

// examples/lake with its cells half blocked: the pond spills over its low
// spot onto the ditch and takes the ring cells with the water of their
// open part. The spill moved depths as over whole cells and the pond took
// the ring's water over whole cells: 24.9 % of the water lost under the
// explicit scheme, 25.0 % under the ADE, exit 0.
TEST(BlockedCells, AnOverlandLakeSpillsOntoAndTakesBlockedCells)
{
    const std::string header = "north: 50.00\nsouth: 0.00\neast: 70.00\nwest: 0.00\nrows: 5\ncols: 7\n";
    std::string rows;
    for (int r = 0; r < 5; ++r)
        rows += "1 1 1 1 1 1 1\n";
    for (const char* scheme : {"explicit", "ade"}) {
        file_edits edits = blocked("lake.prj", header, rows, "");
        edits.push_back({"lake.prj", replaced("OVERTYPE           explicit", std::string("OVERTYPE ") + scheme)});
        const example_result r = run_example_variant("lake", "lake.prj", edits, {"lake.sum"});
        ASSERT_EQ(r.status, 0) << scheme << "\n" << r.output;
        const std::string& sum = r.files.at("lake.sum");
        EXPECT_NE(sum.find("Dike Overtopped in cell"), std::string::npos) << scheme;
        EXPECT_GT(number_after(sum, "Volume of flow into overland lakes:"), 1.0) << scheme;
        EXPECT_LT(std::fabs(number_after(sum, "Overall mass balance error =")), 1e-4) << scheme << "\n" << sum;
    }
}

// The pipes' inlets take and their releases give the water of a
// half-blocked cell's open part. examples/pipes half blocked took the
// volume of a depth over the whole cell and released onto it as if open
// (overall error -0.00064 %, where the open example closes to 0.000000).
TEST(BlockedCells, PipeInletsTakeTheWaterOfTheOpenPart)
{
    const std::string header = "north: 30.00\nsouth: 0.00\neast: 60.00\nwest: 0.00\nrows: 3\ncols: 6\n";
    const example_result r = run_example_variant(
        "pipes", "pipes.prj", blocked("pipes.prj", header, "1 1 1 1 1 1\n1 1 1 1 1 1\n1 1 1 1 1 1\n", ""),
        {"pipes.sum"});
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string& sum = r.files.at("pipes.sum");
    EXPECT_GT(number_after(sum, "overland inputs to superlink:"), 0.5) << sum;
    EXPECT_LT(std::fabs(number_after(sum, "Overall mass balance error =")), 1e-4) << sum;
}
