// Wetland water at a run's start and between its events: the run's first
// event puts each wetland's initial depth on its cells (unless an overland
// hotstart gives the water the last run left there), and later events of a
// long-term run start from what the last one left, as every other cell does.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/example_variant.h"
#include "support/golden_compare.h"
#include "support/test_support.h"

using namespace torva_test;

namespace wetland_start
{

// A mapping-table row: the ID, 80 characters of description, the values.
std::string table_row(int id, const std::string& values)
{
    std::string row = std::to_string(id);
    row.insert(0, 6 - row.size(), ' ');
    return row + std::string(80, ' ') + values + "\n";
}

// One wetland type: 100 mm deep at the start, no elevation offset.
std::string wetland_table(const std::string& index_map)
{
    return "TORVA_INDEX_MAP_TABLES\nINDEX_MAP " + index_map +
           " Wet\nWETLAND_PROPERTIES Wet\nNUM_IDS 1\nID\n" + table_row(1, "100 200 1 300 1 0.2 0");
}

double overall_error(const std::string& sum)
{
    return number_after(sum, "Overall mass balance error =");
}

// examples/layered (10 x 10 cells of 100 m2) run long-term under the June
// weather of examples/soilwater and two storms of 20 mm a day apart, with a
// wetland map of the 3 x 3 cells in its middle (wet.idx); the edits given
// add the mapping table and its cards.
file_edits long_term_layered(const file_edits& more)
{
    std::string head = "north: 100.00\nsouth: 0.00\neast: 100.00\nwest: 0.00\nrows: 10\ncols: 10\n";
    std::string albedo = head, index = head;
    for (int r = 1; r <= 10; ++r) {
        for (int c = 1; c <= 10; ++c) {
            albedo += "0.2 ";
            index += (r >= 4 && r <= 6 && c >= 4 && c <= 6) ? "1 " : "0 ";
        }
        albedo += "\n";
        index += "\n";
    }
    file_edits edits = {
        {"alb.map", whole(albedo)},
        {"wet.idx", whole(index)},
        {"lt.hmet", whole(read_file(std::string(TORVA_EXAMPLES) + "/soilwater/soilwater.hmet"))},
        {"lt.pre", whole("EVENT first\nNRGAG 1\nNRPDS 2\nCOORD 50.0 50.0 \"plot\"\n"
                         "RATES 1998 6 1 6 0 20.0\nRATES 1998 6 1 7 0 0.0\n"
                         "EVENT second\nNRGAG 1\nNRPDS 2\nCOORD 50.0 50.0 \"plot\"\n"
                         "RATES 1998 6 2 12 0 20.0\nRATES 1998 6 2 13 0 0.0\n")},
        {"layered.prj", drop_card("TOT_TIME")},
        {"layered.prj", drop_card("PRECIP_UNIF")},
        {"layered.prj", drop_card("RAIN_INTENSITY")},
        {"layered.prj", drop_card("RAIN_DURATION")},
        {"layered.prj", set_card("START_DATE", "1998 06 01")},
        {"layered.prj", set_card("START_TIME", "00 00")},
        {"layered.prj", appended("LONG_TERM\nEND_TIME 1998 06 02 18 00\nLATITUDE 40.0\nLONGITUDE -105.0\n"
                                 "GMT -7\nHMET_KTR lt.hmet\nPRECIP_FILE lt.pre\nET_CALC_DEARDORFF\n"
                                 "ALBEDO alb.map\nHYD_FREQ 60\nQUIET\n")},
    };
    edits.insert(edits.end(), more.begin(), more.end());
    return edits;
}

} // namespace wetland_start

using namespace wetland_start;

// examples/tiny (3 x 4 cells of 100 m2) with a wetland on the cells at row 2,
// columns 2 and 3: the run starts with 0.1 m on them, 20 m3. The run's
// balance left it out (its initial surface read 0.00 and the balance
// -200 percent). Stopped at 5 minutes and restarted from its overland
// hotstart, the run took the wetlands' 0.1 m again in place of what the
// hotstart held, and its balance did not close; it now ends as the run
// made whole. The explicit scheme is taken: the
// alternating-direction scheme starts each step from the sub-step and the
// discharges of the step before, which a restart begins afresh, and the
// slow flow out of the wetlands moves by some 3e-5 m with them.
TEST(WetlandStart, ARunSplitByItsOverlandHotstartKeepsTheWetlandsWater)
{
    const file_edits wetland = {
        {"wet.cmt", whole(wetland_table("wet.idx"))},
        {"wet.idx", whole("north: 30.00\nsouth: 0.00\neast: 40.00\nwest: 0.00\nrows: 3\ncols: 4\n"
                          "0 0 0 0\n0 1 1 0\n0 0 0 0\n")},
        {"tiny.prj", appended("MAPPING_TABLE wet.cmt\nOVERTYPE explicit\n")},
    };
    file_edits whole_edits = wetland;
    whole_edits.push_back({"tiny.prj", appended("WRITE_OV_HOTSTART end.ovh\n")});
    const example_result w = run_example_variant("tiny", "tiny.prj", whole_edits, {"tiny.sum", "end.ovh"});
    ASSERT_EQ(w.status, 0) << w.output;
    const std::string& ws = w.files.at("tiny.sum");
    EXPECT_NEAR(number_after(ws, "Initial volume on surface="), 20.0, 0.005);
    EXPECT_LT(std::fabs(overall_error(ws)), 1e-4) << "percent";

    file_edits first_edits = wetland;
    first_edits.push_back({"tiny.prj", set_card("TOT_TIME", "5")});
    first_edits.push_back({"tiny.prj", appended("WRITE_OV_HOTSTART end.ovh\n")});
    const example_result a = run_example_variant("tiny", "tiny.prj", first_edits, {"tiny.sum", "end.ovh"});
    ASSERT_EQ(a.status, 0) << a.output;

    file_edits second_edits = wetland;
    second_edits.push_back({"tiny.prj", set_card("TOT_TIME", "25")});
    second_edits.push_back({"tiny.prj", set_card("START_TIME", "12 05")});
    second_edits.push_back({"tiny.prj", set_card("RAIN_DURATION", "5")});
    second_edits.push_back({"start.ovh", whole(a.files.at("end.ovh"))});
    second_edits.push_back({"tiny.prj", appended("READ_OV_HOTSTART start.ovh\nWRITE_OV_HOTSTART end.ovh\n")});
    const example_result b = run_example_variant("tiny", "tiny.prj", second_edits, {"tiny.sum", "end.ovh"});
    ASSERT_EQ(b.status, 0) << b.output;

    const std::string& as = a.files.at("tiny.sum");
    const std::string& bs = b.files.at("tiny.sum");
    for (const std::string* sum : {&as, &bs})
        EXPECT_LT(std::fabs(overall_error(*sum)), 1e-4) << "percent";
    EXPECT_NEAR(number_after(bs, "Initial volume on surface="), number_after(as, "Final volume on surface="),
                0.006);
    EXPECT_NEAR(number_after(as, "Total amount of discharge=") +
                    number_after(bs, "Total amount of discharge="),
                number_after(ws, "Total amount of discharge="), 0.011);
    // Depths of six decimals, rounded at the split and again at the end.
    EXPECT_EQ(golden_difference(w.files.at("end.ovh"), b.files.at("end.ovh"), golden_tolerance{0.0, 1.5e-6, false}),
              "");
}

// A long-term run on examples/layered (10 x 10 cells of 100 m2) with a
// wetland of 3 x 3 cells, 0.1 m deep at the start (90 m3), under two storms
// of 20 mm a day apart. The second event put the wetlands back at 0.1 m, and
// dropped what the other cells held: the run's balance read -7.3 percent.
TEST(WetlandStart, LaterEventsOfALongTermRunStartFromTheWaterTheLastOneLeft)
{
    const example_result r =
        run_example_variant("layered", "layered.prj",
                            long_term_layered({{"wet.cmt", whole(wetland_table("wet.idx"))},
                                               {"layered.prj", appended("MAPPING_TABLE wet.cmt\n")}}),
                            {"layered.sum"});
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string& sum = r.files.at("layered.sum");
    EXPECT_NEAR(number_after(sum, "Initial volume on surface="), 90.0, 0.005);
    EXPECT_NEAR(number_after(sum, "Total amount of precip="), 400.0, 0.005);
    EXPECT_LT(std::fabs(number_after(sum, "Mass balance error of surface components =")), 1e-4) << "percent";
    EXPECT_LT(std::fabs(overall_error(sum)), 1e-4) << "percent";
}

// The long-term run above with 0.1 m3/s coming in at its north-west cell
// (type 5) from 05:01 to 05:59, 354 m3 before its first storm at 06:00. The
// first event kept the wetlands' water and dropped what the inflow had left
// on the other cells: it started with 90.0 m3 on the surface and the run's
// initial volume on the surface read -94.16 m3, the balance closed on it
// (exit 0); without the wetlands the first event starts with 167.1 m3.
TEST(WetlandStart, WaterBroughtBeforeALongTermRunsFirstStormStays)
{
    const std::string cmt =
        "TORVA_INDEX_MAP_TABLES\nINDEX_MAP wet.idx Wet\nINDEX_MAP bc.idx Bnd\nWETLAND_PROPERTIES Wet\n"
        "NUM_IDS 1\nID\n" +
        table_row(1, "100 200 1 300 1 0.2 0") +
        "TIME_SERIES_INDEX\nNUM_IDS 1\nID    NAME\n1     inflow\nOVERLAND_BOUNDARY Bnd\nNUM_IDS 2\nID\n" +
        table_row(1, "0 0") + table_row(2, "5 1");
    std::string bc = "north: 100.00\nsouth: 0.00\neast: 100.00\nwest: 0.00\nrows: 10\ncols: 10\n2";
    for (int k = 2; k <= 100; ++k)
        bc += k % 10 == 1 ? "\n1" : " 1";
    const example_result r = run_example_variant(
        "layered", "layered.prj",
        long_term_layered({{"wet.cmt", whole(cmt)},
                           {"bc.idx", whole(bc + "\n")},
                           {"bc.ts", whole("TORVA_TS\ninflow\nABSOLUTE\n1998 6 1 5 0 0.0\n1998 6 1 5 1 0.1\n"
                                           "1998 6 1 5 59 0.1\n1998 6 1 6 0 0.0\nEND_TS\n")},
                           {"layered.prj", appended("MAPPING_TABLE wet.cmt\nTIME_SERIES_FILE bc.ts\n"
                                                    "OV_BOUNDARY\n")}}),
        {"layered.sum"});
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string& sum = r.files.at("layered.sum");
    EXPECT_NEAR(number_after(sum, "Initial volume on surface="), 90.0, 0.005);
    EXPECT_NEAR(number_after(sum, "Volume gained from specified discharge boundary:"), 354.0, 0.005);
    // The first event starts with the wetlands' 90 m3 and what the inflow
    // left on the land.
    EXPECT_GT(number_after(sum, "initial volume of overland flow:"), 200.0);
    EXPECT_LT(std::fabs(number_after(sum, "Mass balance error of surface components =")), 1e-4) << "percent";
    EXPECT_LT(std::fabs(overall_error(sum)), 1e-4) << "percent";
}

// A wetland on a cell that a lake covers at the start holds the lake's
// water, not its own initial depth on top of it: that depth was booked in
// the run's initial surface water and then stood uncounted under the lake.
// examples/chlake (a rating-curve channel lake at 99.5 m flooding the cells
// at row 3, columns 4 and 5) with a 0.1 m wetland on those two cells and on
// row 2, column 2 lost 20 m3 (overall balance 13.07 percent, exit 0);
// examples/lake (an overland lake 1 m deep on row 3, column 3) with the
// wetland on that cell and on row 2, column 2 lost 10 m3 (3.39 percent).
// The free wetland cell keeps its 10 m3 in both.
TEST(WetlandStart, AWetlandUnderALakeAddsNoWaterOfItsOwn)
{
    struct lake_case {
        const char* example;
        const char* project;
        const char* summary;
        const char* index;
        double initial_surface; // m3: the free wetland cell, and an overland lake's water
    };
    const lake_case cases[] = {
        {"chlake", "chlake.prj", "chlake.sum",
         "north: 30.00\nsouth: 0.00\neast: 70.00\nwest: 0.00\nrows: 3\ncols: 7\n"
         "0 0 0 0 0 0 0\n0 1 0 0 0 0 0\n0 0 0 1 1 0 0\n",
         10.0},
        {"lake", "lake.prj", "lake.sum",
         "north: 50.00\nsouth: 0.00\neast: 70.00\nwest: 0.00\nrows: 5\ncols: 7\n"
         "0 0 0 0 0 0 0\n0 1 0 0 0 0 0\n0 0 1 0 0 0 0\n0 0 0 0 0 0 0\n0 0 0 0 0 0 0\n",
         110.0},
    };
    for (const lake_case& c : cases) {
        SCOPED_TRACE(c.example);
        const example_result r = run_example_variant(c.example, c.project,
                                                     {{"wet.cmt", whole(wetland_table("wet.idx"))},
                                                      {"wet.idx", whole(c.index)},
                                                      {c.project, appended("MAPPING_TABLE wet.cmt\n")}},
                                                     {c.summary});
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string& sum = r.files.at(c.summary);
        EXPECT_NEAR(number_after(sum, "Initial volume on surface="), c.initial_surface, 0.005);
        EXPECT_LT(std::fabs(number_after(sum, "mass conservation error:")), 1e-4) << "percent";
        EXPECT_LT(std::fabs(overall_error(sum)), 1e-4) << "percent";
    }
}

// Runs whose surface water carries over between events (redistribution,
// Richards columns, an aquifer) start with the wetland's water too: one
// wetland cell of 100 m2, 0.1 m deep, is 10 m3 on the surface at the start.
// They started it dry, the wetland's depth read and dropped: examples/redist
// with the wetland on ten cells read 0.00 m3 on its surface where
// GREEN_AMPT in its place reads 100 m3.
TEST(WetlandStart, RunsThatCarryTheirSurfaceWaterStartWithTheWetlandsWater)
{
    struct process_case {
        const char* example;
        const char* project;
        const char* mask_head; // the example's grid header
        const char* cells;     // the wetland map's rows
    };
    const process_case cases[] = {
        {"redist", "redist.prj", "north: 100.00\nsouth: 0.00\neast: 100.00\nwest: 0.00\nrows: 10\ncols: 10\n",
         "1 0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0 0\n"
         "0 0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0 0\n"
         "0 0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0 0\n"},
        {"richards", "richards.prj", "north: 30.00\nsouth: 0.00\neast: 30.00\nwest: 0.00\nrows: 3\ncols: 3\n",
         "1 0 0\n0 0 0\n0 0 0\n"},
        {"groundwater", "gw.prj", "north: 30.00\nsouth: 0.00\neast: 50.00\nwest: 0.00\nrows: 3\ncols: 5\n",
         "1 0 0 0 0\n0 0 0 0 0\n0 0 0 0 0\n"},
    };
    for (const process_case& c : cases) {
        const std::string sum_name =
            std::string(c.project).substr(0, std::string(c.project).size() - 4) + ".sum";
        const example_result r = run_example_variant(c.example, c.project,
                                                     {{"wet.cmt", whole(wetland_table("wet.idx"))},
                                                      {"wet.idx", whole(std::string(c.mask_head) + c.cells)},
                                                      {c.project, appended("MAPPING_TABLE wet.cmt\n")}},
                                                     {sum_name});
        ASSERT_EQ(r.status, 0) << c.example << r.output;
        const std::string& sum = r.files.at(sum_name);
        EXPECT_NEAR(number_after(sum, "Initial volume on surface="), 10.0, 0.005) << c.example;
        EXPECT_LT(std::fabs(number_after(sum, "Mass balance error of surface components =")), 1e-4)
            << c.example << " percent";
        // The aquifer's solve leaves some 1e-3 m3 in its 44,000 m3 under a
        // ponded cell, as it does with the same water from a hotstart.
        EXPECT_LT(std::fabs(overall_error(sum)), 1e-5) << c.example << " percent";
    }
}

// A wetland sunk 0.2 m by its elevation offset into a level examples/tiny
// (ground 100.0 m), 0.1 m deep: its surface lies 0.1 m below the dry ground
// around it, so its water stays. Under OVERTYPE explicit its faces fell by
// the ground slopes of start-up, taken before the offset: the wetland
// drained as if it stood on the plane, to 0.020 m in 30 minutes, and
// 2.3 m3 left at the outlet, where the alternating-direction schemes keep
// the 10 m3.
TEST(WetlandStart, AWetlandSunkByItsOffsetKeepsItsWaterUnderEveryScheme)
{
    const std::string head = "north: 30.00\nsouth: 0.00\neast: 40.00\nwest: 0.00\nrows: 3\ncols: 4\n";
    for (const char* scheme : {"explicit", "ade", "ade-pc"}) {
        const example_result r = run_example_variant(
            "tiny", "tiny.prj",
            {{"flat.ele",
              whole(head + "100.0 100.0 100.0 100.0\n100.0 100.0 100.0 100.0\n100.0 100.0 100.0 100.0\n")},
             {"wet.idx", whole(head + "0 0 0 0\n0 1 0 0\n0 0 0 0\n")},
             {"wet.cmt",
              whole("TORVA_INDEX_MAP_TABLES\nINDEX_MAP wet.idx Wet\nWETLAND_PROPERTIES Wet\nNUM_IDS 1\nID\n" +
                    table_row(1, "100 20 8.64 20 8.64 0.2 200"))},
             {"tiny.prj", set_card("ELEVATION", "flat.ele")},
             {"tiny.prj", set_card("RAIN_INTENSITY", "0.001")},
             {"tiny.prj", appended(std::string("MAPPING_TABLE wet.cmt\nOVERTYPE ") + scheme + "\n")}},
            {"tiny.sum"});
        ASSERT_EQ(r.status, 0) << scheme << r.output;
        const std::string& sum = r.files.at("tiny.sum");
        EXPECT_NEAR(number_after(sum, "Final volume on surface="), 10.0, 0.005) << scheme;
        EXPECT_NEAR(number_after(sum, "Total amount of discharge="), 0.0, 0.005) << scheme;
        EXPECT_LT(std::fabs(overall_error(sum)), 1e-4) << scheme << " percent";
    }
}
