// Bad KZ segment files on the channel example (one link of five nodes on
// three rows of five cells), run through the program: each stops before the
// time loop with status 1 and names the file and the cause, error 97 with
// its own message first.
#include <gtest/gtest.h>

#include <string>

#include "support/example_variant.h"

using namespace torva_test;

// Each bad table or missing file must stop the channel run with its message. A good table must
// write fluxes.out, and the same table after blank lines must write the same file.
TEST(BadKzFiles, StopBeforeTheRunNamingTheFileAndTheCause)
{
    // The cards switch on KZ fluxes and name the segment map, the link/node table and the output
    // file. The cases append them to the channel project.
    const std::string cards =
        "KZ_FLUXES\nKZ_SEGMENT_MAP seg.map\nKZ_NODES_TO_SEGS segs.txt\nKZ_SEGMENT_FLUXES fluxes.out";
    // 3 rows by 5 cells. In the first two rows, columns 1 to 3 are segment 1 and columns 4 to 5
    // are segment 2. The third row is 0. So only segments 1 and 2 exist, and a table row naming
    // segment 3 is refused.
    const std::string seg_map = "north: 30.00\nsouth: 0.00\neast: 50.00\nwest: 0.00\nrows: 3\ncols: 5\n1 1 1 "
                                "2 2\n1 1 1 2 2\n0 0 0 0 0\n";
    // The table's first line is its row count, and each row after it holds a link, a node and a
    // segment. For example, "2\n1 1 1\n1 5 2\n" maps link 1 node 1 to segment 1 and node 5 to
    // segment 2.
    const auto kz = [&](const std::string& table) {
        return file_edits{{"channel.prj", appended(cards + "\n")},
                          {"seg.map", whole(seg_map)},
                          {"segs.txt", whole(table)}};
    };
    // The first two cases leave out segs.txt or seg.map, so the open fails. The fluxes case drops
    // the KZ_SEGMENT_FLUXES card.
    const struct {
        const char* label;
        file_edits edits;
        std::string message;
    } cases[] = {
        {"table that cannot be opened",
         {{"channel.prj", appended(cards + "\n")}, {"seg.map", whole(seg_map)}},
         "Error: the KZ link/node to segment file (KZ_NODES_TO_SEGS) segs.txt cannot be opened.\n"},
        {"map that cannot be opened",
         {{"channel.prj", appended(cards + "\n")}, {"segs.txt", whole("0\n")}},
         "Error: the KZ segment map (KZ_SEGMENT_MAP) seg.map cannot be opened.\n"},
        {"row count that is a word", kz("two\n1 1 1\n1 5 2\n"),
         "Error: the KZ link/node to segment file segs.txt, line 1: the row count \"two\" is not a "
         "number.\n"},
        {"a word after the row count", kz("2 rows\n1 1 1\n1 5 2\n"),
         "Error: the KZ link/node to segment file segs.txt, line 1: \"rows\" follows the row count.\n"},
        {"row count beyond the file", kz("2000000000\n1 1 1\n"),
         "Error: file segs.txt, line 1: the row count 2000000000 lies outside 0 to 10000000.\n"},
        {"rows short of the count", kz("3\n1 1 1\n1 5 2\n"),
         "Error: file segs.txt, line 1: the row count 3 is more than the"},
        {"the file ends before the last row", kz("2\n1 1 1                 \n"),
         "Error: the KZ link/node to segment file segs.txt, line 2: the file ends before row 2 of the 2 its "
         "first line announces.\n"},
        {"a row cut short", kz("2\n1 1 1\n1 5\n1 5 2\n"),
         "Error: the KZ link/node to segment file segs.txt, line 3: row 2: the line holds 2 of its 3 numbers "
         "(link, "
         "node and segment).\n"},
        {"a row too long", kz("2\n1 1 1 4\n1 5 2\n"),
         "line 2: row 1: \"4\" follows the segment at the end of the line.\n"},
        {"a node listed twice", kz("2\n1 1 1\n1 1 2\n"),
         "line 3: row 2 lists link 1, node 1 a second time (row 1).\n"},
        {"rows beyond the count", kz("1\n1 1 1\n1 5 2\n"),
         "line 3: a line follows the last of the 1 rows its first line announces.\n"},
        {"no file for the fluxes",
         {{"channel.prj", appended("KZ_FLUXES\nKZ_SEGMENT_MAP seg.map\nKZ_NODES_TO_SEGS segs.txt\n")},
          {"seg.map", whole(seg_map)},
          {"segs.txt", whole("2\n1 1 1\n1 5 2\n")}},
         "Error: KZ_FLUXES is given without KZ_SEGMENT_FLUXES, the file the segment fluxes are written to.\n"},
        {"a segment the map does not hold", kz("1\n1 1 3\n"),
         "Error: In the KZ internal stream flux to segment file, some link/node pairs \nrefer to a segment "
         "of 0 or "
         "a segment that is not in the segment map file.\nError: the KZ link/node to segment file segs.txt, "
         "line 2: "
         "row 1 gives the segment 3, which is not a segment of the segment map.\n"},
    };
    // Every case runs the channel example with the project channel.prj and its own edits.
    for (const auto& c : cases)
        expect_variant({c.label, "channel", "channel.prj", c.edits, {c.message}});
    // The good table covers both segments of the map, and fluxes.out is brought back for the
    // checks below.
    const example_result good =
        run_example_variant("channel", "channel.prj", kz("2\n1 1 1\n1 5 2\n"), {"fluxes.out"});
    EXPECT_EQ(good.status, 0) << good.output;
    // rfind with position 0 only matches at the start, so this checks that the file's header line
    // lists segments 1 and 2 in order.
    EXPECT_EQ(good.files.at("fluxes.out").rfind("   jday   1         2         \n", 0), 0u)
        << good.files.at("fluxes.out");
    // Blank lines above the row count are passed over: such a table was
    // taken for one of no rows, and segment 2 went without the discharge
    // of node 5 (0.00 for 0.01 from the third row on), exit 0.
    const example_result blank_first =
        run_example_variant("channel", "channel.prj", kz("\n \t\n2\n1 1 1\n1 5 2\n"), {"fluxes.out"});
    // Blank and tab-only lines before the count must leave the run and its output unchanged.
    EXPECT_EQ(blank_first.status, 0) << blank_first.output;
    // The whole file must match the good run, so every flux row, not just the header, must be the
    // same as when the table starts with its count.
    EXPECT_EQ(blank_first.files.at("fluxes.out"), good.files.at("fluxes.out"));
}
