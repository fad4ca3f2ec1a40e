// Bad variants of the groundwater inputs of examples/groundwater run through
// the program: the boundary map, the static flux table and the well-level
// location list. Each stops with exit status 1 and a message naming the
// file and the cause.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/example_variant.h"

using namespace torva_test;

namespace
{

// The example with one of its input files given whole.
example_variant inputs(const char* label, const char* file, const std::string& text,
                       std::vector<std::string> messages)
{
    return {label, "groundwater", "gw.prj", {{file, whole(text)}}, std::move(messages)};
}

} // namespace

TEST(BadGroundwaterInputs, StopWithStatusOneNamingTheFileAndTheCause)
{
    const std::string map_head = "north: 30.00\nsouth: 0.00\neast: 50.00\nwest: 0.00\nrows: 3\ncols: 5\n";
    expect_variants({
        // Boundary types outside 0 to 8.
        inputs("boundary type 9", "gw_bnd.map", map_head + "2 1 6 1 2\n2 1 9 1 2\n4 4 4 4 4\n",
               {"Error: file gw_bnd.map, row 2, column 3 (cell 8): the groundwater boundary type 9 is not "
                "one of 0 to 8."}),
        inputs(
            "negative boundary type", "gw_bnd.map", map_head + "2 1 6 1 2\n2 1 1 1 2\n4 4 4 4 -1\n",
            {"Error: the value -1 at row 3, column 5 of map gw_bnd.map is not a category from 0 to 9999."}),
        inputs("boundary map cut short", "gw_bnd.map", map_head + "2 1 6 1 2\n2 1 1 1 2\n", {"gw_bnd.map"}),
        // Levels of no data on cells of the mask: holes, not heads or bottoms.
        {"water table of no data", "groundwater", "gw.prj",
         {{"gw_wt.map", replaced("97.70 97.60\n98.00", "97.70 -9999\n98.00")}},
         {"Error: file gw_wt.map, row 1, column 5 (cell 5): the water table -9999 is the usual no-data value, "
          "on a cell of the watershed mask: give the cell its water table or take it out of the mask."}},
        // A table grid (the last run's hotstart_file, as a rule) cut inside
        // its last row read the cut value as a head: 9 m for 97.60.
        inputs("water table cut inside its last row", "gw_wt.map",
               map_head + "98.00 97.90 97.80 97.70 97.60\n98.00 97.90 97.80 97.70 97.60\n98.00 97.90 97.80 97.70 9",
               {"Error: the water table gw_wt.map ends inside its last row, without its line end: it was cut short "
                "(every row of a hotstart ends with a line end)."}),
        {"aquifer bottom of no data", "groundwater", "gw.prj",
         {{"gw_bot.map", replaced("0.0 0.0 0.0 0.0 0.0\n", "0.0 -9999 0.0 0.0 0.0\n")}},
         {"Error: file gw_bot.map, row 1, column 2 (cell 2): the aquifer bottom -9999 is the usual no-data "
          "value, on a cell of the watershed mask: give the cell its aquifer bottom or take it out of the "
          "mask."}},
        // The static flux table.
        inputs("flux count beyond the file", "gw_wells.tab", "3\n1 3 86.4\n",
               {"Error: file gw_wells.tab, line 1: the number of entries 3 is more than the 9 characters "
                "left in the file can hold."}),
        inputs("flux entry cut short", "gw_wells.tab", "2\n1 3 86.4\n1 2   \n",
               {"Error: file gw_wells.tab ends after line 3, before the flux of entry 2."}),
        inputs("flux cell given twice", "gw_wells.tab", "2\n1 3 86.4\n1 3 10\n",
               {"Error: file gw_wells.tab, line 3: entry 2 gives row 1, column 3 a flux again (entry 1 gave "
                "it first)."}),
        inputs("flux entries beyond the count", "gw_wells.tab", "1\n1 3 86.4\n1 2 10\n",
               {"Error: file gw_wells.tab, line 3: \"1\" follows the last of the 1 entries the file "
                "announces."}),
        inputs("flux word", "gw_wells.tab", "1\n1 3 lots\n",
               {"Error: file gw_wells.tab, line 2, entry 1: the flux \"lots\" is not a number."}),
        inputs("empty flux table", "gw_wells.tab", "", {"gw_wells.tab"}),
        // A well on a cell whose head the solve keeps moved no water and
        // said nothing (the summary booked no pumping, exit 0).
        inputs("well on a fixed head", "gw_bnd.map", map_head + "2 1 2 1 2\n2 1 1 1 2\n4 4 4 4 4\n",
               {"Error: file gw_wells.tab, line 2: entry 1 puts a well of 86.4 m3 a day on row 1, column 3 "
                "(cell 3), which the groundwater boundary grid gw_bnd.map makes a fixed head (type 2): the "
                "aquifer's solve keeps that cell's head, so the well would move no water."}),
        inputs("well on an inactive cell", "gw_bnd.map", map_head + "2 1 5 1 2\n2 1 1 1 2\n4 4 4 4 4\n",
               {"makes an inactive cell (type 5)"}),
        // The well-level location list.
        inputs("well count beyond the file", "gw_wells.loc", "4000000\n1 3\n",
               {"Error: file gw_wells.loc, line 1: the number of wells 4000000 is more than the 4 characters "
                "left in the file can hold."}),
        inputs("well beyond the count", "gw_wells.loc", "1\n1 3\n2 3\n",
               {"Error: file gw_wells.loc, line 3: \"2\" follows the last of the 1 entries the file "
                "announces."}),
    });
}

// Wells come from the mapping table's WELL_TABLE: without MAPPING_TABLE the
// table's own message is followed by a line naming the cards (it came
// twice, naming neither), and the run stops before the time loop.
TEST(BadGroundwaterInputs, WellsWithoutAMappingTableNameTheCards)
{
    const example_result r =
        run_example_variant("groundwater", "gw.prj", {{"gw.prj", appended("USE_WELLS\n")}});
    EXPECT_EQ(r.status, 1) << r.output;
    const std::string table = "Unable to open Mapping Table file: \n  No file name was given.\n";
    const std::size_t at = r.output.find(table);
    ASSERT_NE(at, std::string::npos) << r.output;
    EXPECT_EQ(at, r.output.rfind(table)) << r.output;
    const std::string cards =
        "Error: USE_WELLS takes its wells from the WELL_TABLE table of the mapping-table "
        "file, but no MAPPING_TABLE is given.\n";
    EXPECT_EQ(r.output.compare(at + table.size(), cards.size(), cards), 0) << r.output;
    EXPECT_EQ(r.output.find("Running...."), std::string::npos) << r.output;
}
