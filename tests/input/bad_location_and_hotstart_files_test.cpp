// Bad location lists and hotstarts made from the examples, run through the
// program: the overland depth locations of examples/nested, the soil-water
// locations of examples/richards, the channel and overland hotstarts that
// examples/hotstart's storm leaves for its restart, and a soil-moisture
// hotstart on examples/infil. Each stops before the time loop with status 1
// and names the file and the cause.
#include <gtest/gtest.h>

#include <string>

#include "support/example_variant.h"

using namespace torva_test;

// The storm's hotstarts are made first and every case below edits them. After the refusals, three
// restarts must run with status 0: the unedited hotstarts, the hotstarts with an area after each
// stage, and one with a release line no store of the run takes.
TEST(BadLocationAndHotstartFiles, StopBeforeTheRunNamingTheFileAndTheCause)
{
    // The hotstarts of a storm, for the restart to read.
    const example_result storm =
        run_example_variant("hotstart", "storm.prj", {}, {"storm.dht", "storm.qht", "storm.ovh"});
    // Every later case is built from the storm's files, so a failed storm must stop the test here
    // rather than give misleading failures further down.
    ASSERT_EQ(storm.status, 0) << storm.output;
    // files.at throws std::out_of_range for a name that was not collected; only the three
    // hotstarts listed in the call above are asked for, so storm.qht is also read from this map in
    // the lambda below.
    const std::string dht = storm.files.at("storm.dht"), ovh = storm.files.at("storm.ovh");
    // The cuts below assume at least one line: on an empty string, find('\n') gives npos and npos
    // + 1 wraps to 0, so first_line would be empty and every case built from it would test
    // nothing.
    ASSERT_FALSE(dht.empty());
    // Builds the edits of a restart: all three hotstarts are given whole, with storm.qht always as
    // the storm wrote it, so a case varies only the channel depth lines and the overland depth
    // map. For example, dht.substr(0, dht.rfind('\n', dht.size() - 2) + 1) starts its search
    // before the final line end and so drops the last line, leaving 4 lines for 5 nodes, while
    // dht.size() - 6 cuts inside the last line.
    const auto restart = [&](const std::string& depth_lines, const std::string& depth_map) {
        return file_edits{{"storm.dht", whole(depth_lines)},
                          {"storm.qht", whole(storm.files.at("storm.qht"))},
                          {"storm.ovh", whole(depth_map)}};
    };
    // The overland hotstart with the depth of its first cell below zero.
    std::string dry_ovh = ovh;
    // at ends at the first character of the seventh line, the first data row, after the six header
    // lines the map format carries (north to cols, as in map_head).
    std::size_t at = 0;
    // Each find returns the position of the next line end, and + 1 moves past it to the start of
    // the following line.
    for (int line = 0; line < 6; ++line)
        at = dry_ovh.find('\n', at) + 1;
    // Replaces only the characters from the row's start up to its first space, the value of row 1,
    // column 1, so the other cells and the row's length elsewhere stay as the storm wrote them.
    dry_ovh.replace(at, dry_ovh.find(' ', at) - at, "-0.500000");
    const std::string first_line = dht.substr(0, dht.find('\n') + 1);
    // A 10 by 10 grid for examples/infil; cells count row by row from 1, so row 5, column 3 is
    // cell (5 - 1) * 10 + 3 = 43, as the saturation message expects.
    const std::string map_head = "north: 100.00\nsouth: 0.00\neast: 100.00\nwest: 0.00\nrows: 10\ncols: 10\n";
    std::string moisture_rows, wet_rows;
    // r == 4 is the fifth row, and 1.5 sits in its third column, the one value above 1.
    for (int r = 0; r < 10; ++r)
        moisture_rows += r == 4 ? "0.2 0.2 1.5 0.2 0.2 0.2 0.2 0.2 0.2 0.2\n"
                                : "0.2 0.2 0.2 0.2 0.2 0.2 0.2 0.2 0.2 0.2\n";
    // Every value is a valid 0.2; the case that uses these rows drops the last two characters,
    // "2\n", so the last row ends in "0." with no line end.
    for (int r = 0; r < 10; ++r)
        wet_rows += "0.2 0.2 0.2 0.2 0.2 0.2 0.2 0.2 0.2 0.2\n";

    // One refusal per row: the example and project to run, the edits to its files, and the text
    // the run's output must hold; several messages give only their tail, since the head names a
    // file or count that the check does not need.
    const struct {
        const char* label;
        const char* example;
        const char* project;
        // Either a list of file edits written inline or the result of restart, which builds the
        // three hotstarts of examples/hotstart.
        file_edits edits;
        std::string message;
    } cases[] = {
        // Overland depth locations.
        {"depth locations beyond the file",
         "nested",
         "parent.prj",
         {{"parent.loc", replaced("3\n", "3000000\n")}},
         "Error: file parent.loc, line 1: the count of locations 3000000 is more than the"},
        {"depth locations beyond the count",
         "nested",
         "parent.prj",
         {{"parent.loc", replaced("3\n", "2\n")}},
         "Error: the location list parent.loc holds \"2\" after the last of the 2 entries its count "
         "announces.\n"},
        {"depth locations of a negative count",
         "nested",
         "parent.prj",
         {{"parent.loc", replaced("3\n", "-3\n")}},
         "Error: the location list parent.loc gives a negative count (-3).\n"},
        {"depth location word",
         "nested",
         "parent.prj",
         {{"parent.loc", replaced("2 22", "2 twenty")}},
         "Error: the location list parent.loc holds \"twenty\" at entry 1, which is not an integer.\n"},
        // Soil-water locations with Richards columns.
        {"soil-water locations beyond the file",
         "richards",
         "richards.prj",
         {{"richards_theta.loc", replaced("1 70", "900000 70")}},
         "End of file reached in file richards_theta.loc, exiting\nError: file richards_theta.loc, line 1: "
         "the number "
         "of cells 900000 is more than the"},
        {"soil-water node count beyond the columns",
         "richards",
         "richards.prj",
         {{"richards_theta.loc", replaced("1 70", "1 90000")}},
         "Error: file richards_theta.loc, line 1: the largest node count 90000 lies outside 0 to"},
        {"soil-water entry beyond the count",
         "richards",
         "richards.prj",
         {{"richards_theta.loc", [](std::string t) { return t + "2 3 1 1\n"; }}},
         "Error: file richards_theta.loc, line 3: \"2\" follows the last of the 1 entries the file "
         "announces.\n"},
        // A refusal of any length is printed whole (once cut at 255 characters).
        {"soil-water node beyond the column, with a long file name",
         "richards",
         "richards.prj",
         {{"richards.prj", set_card("IN_THETA_LOCATION", std::string(226, 'l') + ".loc")},
          {std::string(226, 'l') + ".loc", whole("1 70\n2 2 3 1 2 500\n")}},
         "Error: entry 1 of " + std::string(226, 'l') + ".loc, row 2 column 2, lists node 500; the soil column "
         "of cell 5 has 71 nodes.\n"},
        // The channel hotstart.
        {"channel hotstart longer than the network", "hotstart", "restart.prj",
         restart(dht + first_line, ovh),
         "holds more lines than the 5 routed nodes of the network (line 6).\n"},
        {"channel hotstart shorter than the network", "hotstart", "restart.prj",
         restart(dht.substr(0, dht.rfind('\n', dht.size() - 2) + 1), ovh),
         "holds 4 lines; the network has 5 routed nodes.\n"},
        {"channel hotstart word", "hotstart", "restart.prj",
         restart("1 1 high\n" + dht.substr(first_line.size()), ovh),
         "Error: line 1 of the channel hotstart file storm.dht (link 1 node 1): the stage \"high\" is not a "
         "number.\n"},
        {"channel hotstart with a value left over", "hotstart", "restart.prj",
         restart("1 1 100.0 0.5 7\n" + dht.substr(first_line.size()), ovh),
         "(link 1 node 1): \"7\" follows the area at the end of the line.\n"},
        {"channel hotstart cut inside its last line", "hotstart", "restart.prj",
         restart(dht.substr(0, dht.size() - 6), ovh),
         "Error: line 5 of the channel hotstart file storm.dht (link 1 node 5): the file ends inside this line, "
         "without its line end: it was cut short (every line of a hotstart ends with a line end).\n"},
        // A hotstart of as many nodes written for two links (2 and 3 nodes):
        // read by order its third line would fill node 3 of the one link.
        {"channel hotstart of another network", "hotstart", "restart.prj",
         restart("1 1 99.2\n2 1 99.1\n1 2 99.0\n2 2 98.95\n3 2 98.9\n", ovh),
         "Error: line 3 of the channel hotstart file storm.dht (link 1 node 3): the line is for node 1 of link 2, "
         "where the network's node 3 of link 1 belongs (the lines follow the routed links of the channel file, "
         "node by node): the hotstart was written for another network.\n"},
        {"channel hotstart nan", "hotstart", "restart.prj", restart("1 1 nan\n" + dht.substr(first_line.size()), ovh),
         "Error: line 1 of the channel hotstart file storm.dht (link 1 node 1): the stage \"nan\" is not "
         "finite.\n"},
        // Its last line, the lumped stores' release on its way to the channel.
        {"channel hotstart with a negative release", "hotstart", "restart.prj",
         restart(dht + "LUMPED_RELEASE -1.0 0.0\n", ovh),
         "Error: line 6 of the channel hotstart file storm.dht (LUMPED_RELEASE): a release is negative.\n"},
        {"channel hotstart release nan", "hotstart", "restart.prj",
         restart(dht + "LUMPED_RELEASE nan 0.0\n", ovh),
         "Error: line 6 of the channel hotstart file storm.dht (LUMPED_RELEASE): the Sacramento release "
         "\"nan\" is not finite.\n"},
        {"channel hotstart with a store's next step past its hour", "hotstart", "restart.prj",
         restart(dht + "LUMPED_RELEASE 1.0 0.0 4000 0\n", ovh),
         "Error: line 6 of the channel hotstart file storm.dht (LUMPED_RELEASE): the seconds to a store's next "
         "step lie outside 0 to 3600, its hour.\n"},
        {"channel hotstart cut inside its release line", "hotstart", "restart.prj",
         restart(dht + "LUMPED_RELEASE 1.0 0.0", ovh),
         "Error: line 6 of the channel hotstart file storm.dht (LUMPED_RELEASE): the file ends inside this "
         "line, without its line end: it was cut short (every line of a hotstart ends with a line end).\n"},
        {"channel hotstart with a line after its release", "hotstart", "restart.prj",
         restart(dht + "LUMPED_RELEASE 1.0 0.0\nLUMPED_RELEASE 1.0 0.0\n", ovh),
         "holds more lines than the 5 routed nodes of the network (line 7).\n"},
        {"channel hotstart stage below the bed", "hotstart", "restart.prj",
         restart("1 1 90.0\n" + dht.substr(first_line.size()), ovh),
         "Error: line 1 of the channel hotstart file storm.dht (link 1 node 1): the stage 90.000000 lies below "
         "the node's bed 98.975000.\n"},
        // The overland and soil-moisture hotstarts.
        {"overland hotstart cut short", "hotstart", "restart.prj",
         restart(dht, ovh.substr(0, ovh.rfind('\n', ovh.size() - 2) + 1)),
         "Error: row 3, column 1 of map storm.ovh is missing: the file ends before it.\n"},
        {"overland hotstart cut inside its last value", "hotstart", "restart.prj",
         restart(dht, ovh.substr(0, ovh.size() - 5)),
         "Error: the overland hotstart storm.ovh ends inside its last row, without its line end: it was cut "
         "short (every row of a hotstart ends with a line end).\n"},
        {"soil-moisture hotstart cut inside its last value",
         "infil",
         "infil.prj",
         {{"infil.prj", appended("READ_SM_HOTSTART sm.map\n")},
          {"sm.map", whole(map_head + wet_rows.substr(0, wet_rows.size() - 2))}},
         "Error: the soil-moisture hotstart sm.map ends inside its last row, without its line end: it was cut "
         "short (every row of a hotstart ends with a line end).\n"},
        {"overland hotstart nan", "hotstart", "restart.prj",
         restart(dht, std::string(dry_ovh).replace(dry_ovh.find("-0.500000"), 9, "nan")),
         "Error: row 1, column 1 of map storm.ovh holds \"nan\", which is not finite.\n"},
        {"negative overland depth", "hotstart", "restart.prj", restart(dht, dry_ovh),
         "Error: file storm.ovh, row 1, column 1 (cell 1): the overland depth -0.5 lies below 0.\n"},
        {"negative snow water equivalent",
         "snowmelt",
         "snowmelt.prj",
         {{"snowmelt.prj", set_card("INIT_SWE_DEPTH", "swe.map")},
          {"swe.map", whole("north: 90.00\nsouth: 0.00\neast: 90.00\nwest: 0.00\nrows: 3\ncols: 3\n"
                            "0.01 0.01 0.01\n0.01 0.01 -0.02\n0.01 0.01 0.01\n")}},
         "Error: file swe.map, row 2, column 3 (cell 6): the snow water equivalent -0.02 lies outside 0 to "
         "1000.\n"},
        // A pack of 1.7e308 m made the balances of examples/snowmelt NaN, exit 0.
        {"snow water equivalent near the largest double",
         "snowmelt",
         "snowmelt.prj",
         {{"snowmelt.prj", set_card("INIT_SWE_DEPTH", "swe.map")},
          {"swe.map", whole("north: 90.00\nsouth: 0.00\neast: 90.00\nwest: 0.00\nrows: 3\ncols: 3\n"
                            "0.01 0.01 0.01\n0.01 1.7e308 0.01\n0.01 0.01 0.01\n")}},
         "Error: file swe.map, row 2, column 2 (cell 5): the snow water equivalent 1.7e+308 lies outside 0 "
         "to 1000.\n"},
        {"soil water above saturation",
         "infil",
         "infil.prj",
         {{"infil.prj", appended("READ_SM_HOTSTART sm.map\n")},
          {"sm.map", whole(map_head + moisture_rows)}},
         "Error: file sm.map, row 5, column 3 (cell 43): the soil water content 1.5 lies outside 0 to 1.\n"},
    };
    // The single expected message is wrapped in braces because expect_variant takes a list of
    // expected texts.
    for (const auto& c : cases)
        expect_variant({c.label, c.example, c.project, c.edits, {c.message}});
    // The unedited hotstarts must restart cleanly; this shows the refusals above come from the
    // edits, not from restart.prj, and its restart.otl is the reference for the area case.
    const example_result good = run_example_variant("hotstart", "restart.prj", restart(dht, ovh), {"restart.otl"});
    EXPECT_EQ(good.status, 0) << good.output;
    // A flow area after each stage is read and not used: every node's area
    // follows from its stage, and the restart runs as without it.
    std::string with_areas;
    // from starts each line and end is its line end; the loop stops when no line end is left. For
    // example, "1 1 99.2\n" becomes "1 1 99.2 1000.0\n". Text after the last line end would be
    // dropped, but the file ends with one, as every hotstart line does.
    for (std::size_t from = 0, end; (end = dht.find('\n', from)) != std::string::npos; from = end + 1)
        with_areas += dht.substr(from, end - from) + " 1000.0\n";
    // The same restart as good, with only the channel depth lines changed, so any difference in
    // output comes from the added areas.
    const example_result areas =
        run_example_variant("hotstart", "restart.prj", restart(with_areas, ovh), {"restart.otl"});
    EXPECT_EQ(areas.status, 0) << areas.output;
    // Equal restart.otl contents show that an area of 1000.0 on every node changed nothing.
    EXPECT_EQ(areas.files.at("restart.otl"), good.files.at("restart.otl"));
    // A release for a store this run does not have is said, and the run goes on.
    const example_result release =
        run_example_variant("hotstart", "restart.prj", restart(dht + "LUMPED_RELEASE 2.5 0.0\n", ovh));
    // Unlike the negative release refused above, a valid release meant for a store this run lacks
    // does not stop the run; status 0 is required.
    EXPECT_EQ(release.status, 0) << release.output;
    // The warning prints the release with six decimals, so 2.5 appears as 2.500000; the whole
    // sentence, with its line end, must occur.
    EXPECT_NE(release.output.find("Warning: the channel hotstart storm.dht holds 2.500000 m3 the Sacramento store "
                                  "had released for the channel; this run has no SACRAMENTO card, so that water "
                                  "does not enter it.\n"),
              std::string::npos)
        << release.output;
}
