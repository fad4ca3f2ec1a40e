// A specified-head cell that is half blocked (OVR_FLOW_BLOCK) feeds its soil
// from the boundary: what the soil takes in through the cell's open part is
// a depth over that part, and the boundary gives that depth's volume over
// that part. Every soil scheme booked it as over the whole cell:
// examples/infil with every cell half blocked and a 40 cm head on one cell
// ended 0.063 % open (2.1 m3 made at the boundary), exit 0.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/example_variant.h"
#include "support/test_support.h"

using namespace torva_test;

TEST(BlockedHeadCell, EachSoilSchemeTakesTheBoundaryWaterOverTheOpenPart)
{
    struct scheme {
        const char* example;
        const char* project;
        const char* summary;
        int rows;     // of the square plot, 10 m cells at 100 m
        bool columns; // Richards columns, whose own residual the run keeps
    };
    const scheme schemes[] = {
        {"infil", "infil.prj", "infil.sum", 10, false},
        {"redist", "redist.prj", "redist.sum", 10, false},
        {"layered", "layered.prj", "layered.sum", 10, false},
        {"richards", "richards.prj", "richards.sum", 3, true},
    };
    const std::string gap(80, ' ');
    for (const scheme& c : schemes) {
        SCOPED_TRACE(c.example);
        const std::string side = std::to_string(c.rows * 10) + ".00";
        std::string all = "north: " + side + "\nsouth: 0.00\neast: " + side + "\nwest: 0.00\nrows: " +
                          std::to_string(c.rows) + "\ncols: " + std::to_string(c.rows) + "\n";
        std::string bc = all;
        for (int r = 0; r < c.rows; ++r) {
            for (int k = 0; k < c.rows; ++k) {
                all += k ? " 1" : "1";
                bc += k ? " " : "";
                bc += r == c.rows / 2 && k == c.rows / 2 ? "2" : "1";
            }
            all += "\n";
            bc += "\n";
        }
        const std::string table = "TORVA_INDEX_MAP_TABLES\nINDEX_MAP b.idx \"All\"\nINDEX_MAP c.idx \"Bc\"\n"
                                  "OVR_FLOW_BLOCK \"All\"\nNUM_IDS 1\nID\n     1" +
                                  gap + "0.5 0 0 0 0\nTIME_SERIES_INDEX\nNUM_IDS 1\nID  NAME\n     1 s\n"
                                  "OVERLAND_BOUNDARY \"Bc\"\nNUM_IDS 2\nID\n     1" +
                                  gap + "0 0\n     2" + gap + "3 1\n";
        const file_edits edits = {
            {"b.idx", whole(all)},
            {"c.idx", whole(bc)},
            {"b.cmt", whole(table)},
            {"c.ts", whole("TORVA_TS\ns\nABSOLUTE\n2000 1 1 0 0 100.4\n2000 1 2 0 0 100.4\nEND_TS\n")},
            {c.project, appended("MAPPING_TABLE b.cmt\nOVR_FLOW_BLOCK\nOV_BOUNDARY\nTIME_SERIES_FILE c.ts\n")}};
        const example_result r = run_example_variant(c.example, c.project, edits, {c.summary});
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string& sum = r.files.at(c.summary);
        // The head cell's soil took water from the boundary beyond its fill.
        EXPECT_GT(number_after(sum, "Volume gained from specified head boundary:"), 0.5 * 0.4 * 100.0) << sum;
        // The run's balance closes but for the columns' own residual (m3,
        // printed to 0.00005 percent of their initial water) as a share of
        // what the run had and took in.
        double residual = 0.0;
        if (c.columns) {
            const double in = number_after(sum, "Initial volume in soils=") + number_after(sum, "Total amount of precip=") +
                              number_after(sum, "Volume gained from specified head boundary:");
            residual = -number_after(sum, "Richard equation mass balance error") / 100.0 *
                       number_after(sum, "Initial volume in soils (cu. m.):") / in * 100.0;
        }
        EXPECT_LT(std::fabs(number_after(sum, "Overall mass balance error =") - residual), 1e-4) << sum;
    }
}

// The aquifer of examples/groundwater with its table 10 cm above the ground
// and every cell half blocked: the water it lets out stands on the open
// half, and the aquifer gives that water, no more. Under the redistribution
// scheme it gave the depth over the whole cell: the run ended 0.001778 %
// open (0.8 m3 lost of the 1.6 m3 the aquifer gave, 0.81 m3 on the land),
// and with a head-boundary cell among them, which booked its exfiltration
// over the whole cell too, 0.001577 % open and its surface -0.000273 %,
// exit 0.
TEST(BlockedHeadCell, AquiferWaterComesOutOverTheOpenPart)
{
    const std::string head = "north: 30.00\nsouth: 0.00\neast: 50.00\nwest: 0.00\nrows: 3\ncols: 5\n";
    const std::string gap(80, ' ');
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "with a head-boundary cell" : "without one");
        const std::string table = "TORVA_INDEX_MAP_TABLES\nINDEX_MAP b.idx \"All\"\nINDEX_MAP c.idx \"Bc\"\n"
                                  "OVR_FLOW_BLOCK \"All\"\nNUM_IDS 1\nID\n     1" +
                                  gap + "0.5 0 0 0 0\nTIME_SERIES_INDEX\nNUM_IDS 1\nID  NAME\n     1 s\n"
                                  "OVERLAND_BOUNDARY \"Bc\"\nNUM_IDS 2\nID\n     1" +
                                  gap + "0 0\n     2" + gap + "3 1\n";
        const std::string bc_cell = held ? "2" : "1";
        const file_edits edits = {
            {"gw_wt.map", whole(head + "100.30 100.25 100.20 100.15 100.10\n100.20 100.15 100.10 100.05 100.00\n"
                                       "100.10 100.05 100.00 99.95 99.90\n")},
            {"b.idx", whole(head + "1 1 1 1 1\n1 1 1 1 1\n1 1 1 1 1\n")},
            {"c.idx", whole(head + "1 1 1 1 1\n1 " + bc_cell + " 1 1 1\n1 1 1 1 1\n")},
            {"b.cmt", whole(table)},
            {"c.ts", whole("TORVA_TS\ns\nABSOLUTE\n2000 1 1 0 0 100.10\n2000 1 2 0 0 100.10\nEND_TS\n")},
            {"gw.prj", appended("MAPPING_TABLE b.cmt\nOVR_FLOW_BLOCK\nOV_BOUNDARY\nTIME_SERIES_FILE c.ts\n")}};
        const example_result r = run_example_variant("groundwater", "gw.prj", edits, {"gw.sum"});
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string& sum = r.files.at("gw.sum");
        EXPECT_GT(number_after(sum, "Total amount of exfiltration="), 0.5) << sum;
        if (held) {
            EXPECT_GT(number_after(sum, "Volume lost to specified head boundary:"), 1.0) << sum;
        }
        EXPECT_LT(std::fabs(number_after(sum, "Overall mass balance error =")), 1e-5) << sum;
        EXPECT_LT(std::fabs(number_after(sum, "Mass balance error of surface components =")), 1e-5) << sum;
        EXPECT_LT(std::fabs(number_after(sum, "Mass Balance error =")), 0.005) << sum;
    }
}
