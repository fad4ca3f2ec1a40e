// Bad overland lake, low-spot and retention inputs made from examples/lake
// (a pond in a bowl behind an embankment with one low spot), run through
// the program: each stops before the time loop with status 1 and names the
// file and the cause, after the format's own lines where it has them.
#include <gtest/gtest.h>

#include <string>

#include "support/example_variant.h"

using namespace torva_test;

TEST(BadOverlandFiles, StopBeforeTheRunNamingTheFileAndTheCause)
{
    const auto one = [](const char* file, std::function<std::string(std::string)> edit) {
        return file_edits{{file, std::move(edit)}};
    };
    const std::string retention =
        "north: 50.00\nsouth: 0.00\neast: 70.00\nwest: 0.00\nrows: 5\ncols: 7\n"
        "1 1 1 1 1 1 1\n1 1 1 1 1 1 1\n1 1 -2 1 1 1 1\n1 1 1 1 1 1 1\n1 1 1 1 1 1 1\n";
    const struct {
        const char* label;
        file_edits edits;
        std::string message;
    } cases[] = {
        // The lake file.
        {"lake file empty", one("lake.lak", whole("")),
         "Error in the overland lake file lake.lak: it holds 0 LAKE cards for the 1 lakes of the lake map; "
         "lake 1 "
         "has none.\n"},
        {"lake file of random bytes", one("lake.lak", whole(std::string("\x05\xff\x80junk\n\x01", 10))),
         "The overland lake input data file doesn't start with\n TORVA_OVERLAND_LAKE_FILE card.\nThe file "
         "format is "
         "invalid.  Program terminated.\n"},
        {"word for a stage", one("lake.lak", replaced("98.0", "high")),
         "Error in the overland lake file lake.lak, line 6: the elevation \"high\" is not a number.\n"},
        {"nan stage", one("lake.lak", replaced("98.0", "nan")),
         "Error in the overland lake file lake.lak, line 6: the elevation \"nan\" is not finite.\n"},
        {"lake card cut short", one("lake.lak", replaced(" 100.0", "")),
         "Error in the overland lake file lake.lak, line 6: the line holds 2 of its 3 numbers (lake number, "
         "elevation and volume).\n"},
        {"lake the map does not have", one("lake.lak", replaced("LAKE 1", "LAKE 2")),
         "line 6: the lake number 2 is not one of the lakes 1 to 1 of the lake map.\n"},
        {"negative volume", one("lake.lak", replaced(" 100.0", " -0.5")),
         "Error in the overland lake file lake.lak, line 6: the volume is negative.\n"},
        {"lake given twice", one("lake.lak", [](std::string t) { return t + "LAKE 1 98.5 0\n"; }),
         "line 7: lake 1 has a second LAKE card (the first is at line 6).\n"},
        {"lake file without its header line", one("lake.lak", whole("\nLAKE 1 98.0 100.0\n")),
         "Error in the overland lake file lake.lak, line 1: it is blank, not the header "
         "TORVA_OVERLAND_LAKE_FILE.\n"},
        {"stage below the ground of a lake cell", one("lake.lak", replaced("98.0", "96.5")),
         "Error in the overland lake file lake.lak, line 6: the stage 96.5 of lake 1 lies below the ground "
         "97 of its cell at row 3, column 3 (cell 17).\n"},
        // Without channels the outlet drains its cell's depth, which a lake's
        // cell does not hold: the pond's 275 m3 never left (0 m3 of
        // discharge, status 0).
        {"outlet in the pond", one("lake.prj", set_card("OUTCOL", "3")),
         "Error: the outlet cell (OUTROW 3, OUTCOL 3; cell 17) lies in overland lake 1 of the lake map "
         "lake.lkm. A lake's water is not in the depth of its cells, so the outlet would pass nothing: place "
         "the outlet on a cell outside the lakes.\n"},
        // The low-spot file.
        {"low-spot file empty", one("lake.spt", whole("")),
         "Premature end-of-file in the lowspot input file.\nNo SPOT cards encountered before end of "
         "file.\nProgram "
         "terminated.\n"},
        {"low-spot word", one("lake.spt", replaced("0.05", "wide")),
         "Error in the low-spot file lake.spt, line 6: the fraction \"wide\" is not a number.\n"},
        {"low-spot value left over", one("lake.spt", replaced("98.1", "98.1 99")),
         "Error in the low-spot file lake.spt, line 6: \"99\" follows the elevation at the end of the "
         "line.\n"},
        {"low spot given twice", one("lake.spt", [](std::string t) { return t + "SPOT 3 3 2 0.1 98.2\n"; }),
         "line 7: the low spot on side 2 of row 3, column 3 is given a second time (first at line 6).\n"},
        {"low spot on no side", one("lake.spt", replaced("SPOT 3 3 2", "SPOT 3 3 3")),
         "Error in the low-spot file lake.spt, line 6: SPOT card 1 cannot be used (see above).\n"},
        {"low spot wider than the rule", one("lake.spt", replaced("0.05", "1.6")),
         "Error in the low-spot file lake.spt, line 6: SPOT card 1 cannot be used (see above).\n"},
        {"low spot below its ground", one("lake.spt", replaced("98.1", "96")),
         "Error in the low-spot file lake.spt, line 6: SPOT card 1 cannot be used (see above).\n"},
        {"low spot off the grid", one("lake.spt", replaced("SPOT 3 3", "SPOT 6 3")),
         "Error in the low-spot file lake.spt, line 6: row 6, column 3 lies outside the grid of 5 rows and 7 "
         "columns.\n"},
        {"low spot given again from the cell across",
         one("lake.spt", [](std::string t) { return t + "SPOT 3 4 8 0.05 98.1\n"; }),
         "Error in the low-spot file lake.spt, line 7: the low spot on side 8 of row 3, column 4 is the one "
         "on side 2 of row 3, column 3 given a second time (first at line 6).\n"},
        {"low-spot file without its header line", one("lake.spt", whole("\nSPOT 3 3 2 0.05 98.1\n")),
         "Error in the low-spot file lake.spt, line 1: it is blank, not the header LOWSPOT.\n"},
        // The embankment file: every embankment is given on both cells it
        // parts, for the routing reads a side's wall from one of them.
        {"embankment of the ditch's south wall on one side only",
         one("lake.dik", replaced("0 0 0 1 1 1 1", "0 0 0 1 1 1 0")),
         "Error: file lake.dik, row 3, column 7 (cell 21): the embankment on the bottom side has no match on "
         "the top side of row 4, column 7 (cell 28).\n"},
        {"embankment of the low spot's face on the far cell only",
         one("lake.dik", replaced("0 0 2 13", "0 0 4 13")),
         "Error: file lake.dik, row 3, column 3 (cell 17): the embankment on the bottom side has no match on "
         "the top side of row 4, column 3 (cell 24).\n"},
        // A retention grid below zero.
        {"negative retention",
         {{"lake.prj", appended("RETEN_DEPTH ret.map\n")}, {"ret.map", whole(retention)}},
         "Error: file ret.map, row 3, column 3 (cell 17): the retention depth (mm) -2 lies below 0.\n"},
    };
    for (const auto& c : cases)
        expect_variant({c.label, "lake", "lake.prj", c.edits, {c.message}});
    EXPECT_EQ(run_example_variant("lake", "lake.prj", {}).status, 0);
}

// A lake's water is not in the depth of its cells, and the channel draws on
// that depth: a lake on the stream cells of the channel example kept what
// reached it and gave the channel nothing (16.9 m3 held, 19.6 m3 out of 37.5
// m3 of rain, status 0). The first stream cell in the lake is named, with
// its node, link and lake.
TEST(BadOverlandFiles, ALakeOnAStreamCellStopsBeforeTheRun)
{
    const std::string lake_map = "north: 30.00\nsouth: 0.00\neast: 50.00\nwest: 0.00\nrows: 3\ncols: 5\n"
                                 "0 0 0 0 0\n0 0 0 0 0\n0 0 0 2 2\n";
    expect_variant(
        {"lake over the last two stream cells",
         "channel",
         "channel.prj",
         {{"channel.prj", appended("OVERLAND_LAKE_MAP l.lkm\nOVERLAND_LAKE_FILE l.lak\n")},
          {"l.lkm", whole(lake_map)},
          {"l.lak", whole("TORVA_OVERLAND_LAKE_FILE\nLAKE 1 99.0 0.0\nLAKE 2 99.85 0.0\n")}},
         {"Error: the stream cell at row 3, column 4 (cell 14) of the grid-stream file channel.gst, "
          "node 4 of link 1, lies in overland lake 2 of the lake map l.lkm. A lake's water is not in "
          "the depth of its cells, so the channel would take nothing there: keep the lakes off the "
          "stream cells.\n"}});
}

// examples/chlake (a channel lake) with an overland lake in a pit of its top
// row. The explicit scheme routes beside one kind of lake or the other, not
// both: it routed the overland lake's cell as land and the 4.16 m3 that ran
// into the pit were lost (overall balance 3.66 %, status 0). It is refused;
// the alternating-direction schemes route both and book that inflow.
TEST(BadOverlandFiles, OverlandAndChannelLakesUnderTheExplicitSchemeStopBeforeTheRun)
{
    const std::string lake_map = "north: 30.00\nsouth: 0.00\neast: 70.00\nwest: 0.00\nrows: 3\ncols: 7\n"
                                 "0 0 1 0 0 0 0\n0 0 0 0 0 0 0\n0 0 0 0 0 0 0\n";
    const auto edits = [&](const char* scheme) {
        return file_edits{
            {"chlake.ele", replaced("100.60 100.55 100.50", "100.60 100.55 99.90")},
            {"chlake.prj", appended(std::string("OVERLAND_LAKE_MAP p.lkm\nOVERLAND_LAKE_FILE p.lak\nOVERTYPE ") +
                                    scheme + "\n")},
            {"p.lkm", whole(lake_map)},
            {"p.lak", whole("TORVA_OVERLAND_LAKE_FILE\nLAKE 1 100.2 30.0\n")}};
    };
    expect_variant({"pit lake beside a channel lake, explicit",
                    "chlake",
                    "chlake.prj",
                    edits("explicit"),
                    {"Error: the explicit overland scheme (OVERTYPE explicit) does not route the overland lakes "
                     "of the lake map p.lkm in a run whose channel network has lakes (link 2 of the channel input "
                     "file chlake.chn): it would route the overland lakes' cells as land, and the water that "
                     "flows onto them would be lost. Route with OVERTYPE ade or ade-pc, which route both kinds "
                     "of lake.\n"}});
    for (const char* scheme : {"ade", "ade-pc"}) {
        SCOPED_TRACE(scheme);
        const example_result r = run_example_variant("chlake", "chlake.prj", edits(scheme), {"chlake.sum"});
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string& sum = r.files.at("chlake.sum");
        const size_t balance = sum.find("Overall mass balance error =");
        ASSERT_NE(balance, std::string::npos);
        EXPECT_NEAR(std::stod(sum.substr(balance + 28)), 0.0, 1e-4);
        // 3.00 m3 of rain on the pit and what ran into it from its slopes.
        const size_t at = sum.find("Volume of flow into overland lakes:");
        ASSERT_NE(at, std::string::npos);
        EXPECT_GT(std::stod(sum.substr(at + 35)), 7.0);
    }
}
