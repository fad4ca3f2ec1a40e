// Bad Sacramento and conceptual groundwater parameter files and link maps
// on the channel example, run through the program: each stops before the
// time loop with status 1 and names the file and the cause, after the
// reader's own lines where it has them.
#include <gtest/gtest.h>

#include <string>

#include "support/example_variant.h"

using namespace torva_test;

namespace
{

const std::string sacramento =
    "TORVA_SACRAMENTO\nuztwm 20\nuzfwm 20\nuzk 0.3\nzperc 40\nrexp 1.5\nlztwm 100\nlzfsm 50\nlzfpm 100\n"
    "lzsk 0.1\nlzpk 0.01\npfree 0.3\nsaved 0\nuztwc 1.0\nuzfwc 0.5\nlztwc 0.5\nlzfsc 0.2\nlzfpc 0.4\n";
const std::string conceptual = "TORVA_CONCEPTUAL_GW\nslow_max 10\nfast_max 5\nslow_rate 0.01\nfast_rate 0.1\n"
                               "slow_content 0.5\nfast_content 0.2\nunderflow_percent 0.1\n";
const std::string map_head = "north: 30.00\nsouth: 0.00\neast: 50.00\nwest: 0.00\nrows: 3\ncols: 5\n";

file_edits sac(const std::string& text)
{
    return {{"channel.prj", appended("SACRAMENTO sac.par\n")}, {"sac.par", whole(text)}};
}

file_edits cgw(const std::string& text, const std::string& links = "0 0 0 0 0\n0 0 0 0 0\n1 1 1 1 1\n")
{
    return {{"channel.prj", appended("CONCEPTUAL_GW c.cgw\nLINKS links.map\n")},
            {"c.cgw", whole(text)},
            {"links.map", whole(map_head + links)}};
}

std::string edited(std::string text, const std::string& from, const std::string& to)
{
    return text.replace(text.find(from), from.size(), to);
}

} // namespace

TEST(BadLumpedFiles, StopBeforeTheRunNamingTheFileAndTheCause)
{
    const struct {
        const char* label;
        file_edits edits;
        std::string message;
    } cases[] = {
        {"Sacramento file empty", sac(""),
         "Error in the Sacramento parameter file sac.par, line 1: its first word is \"\", not "
         "TORVA_SACRAMENTO.\n"},
        {"Sacramento card misspelt", sac(edited(sacramento, "lzfsm 50", "lzfms 50")),
         "Premature end-of-file in the Sacramento parameter input file.\nThe file should contain 21 "
         "parameters.  "
         "Only 16 parameters read.\nProgram terminated in read_sacramento_input.\nError in the Sacramento "
         "parameter "
         "file sac.par: it ends without the card lzfsm.\n"},
        {"Sacramento card twice", sac(edited(sacramento, "lzfsm 50", "uzk 0.2")),
         "Error in the Sacramento parameter file sac.par: the card uzk is given 2 times (line 8 is the "
         "last).\n"},
        {"Sacramento word", sac(edited(sacramento, "rexp 1.5", "rexp high")),
         "Error: the value \"high\" of rexp on line 6 of the Sacramento parameter file sac.par is not a "
         "number\n"},
        {"Sacramento value with more", sac(edited(sacramento, "rexp 1.5", "rexp 1.5 2.5")),
         "Error: the value \"1.5\" of rexp on line 6 of the Sacramento parameter file sac.par is followed by "
         "\"2.5\"; a card holds one value\n"},
        // The store's 5 mm increments overflowed an int: it released nothing
        // in three hours (20.4 m3 with 20 mm), exit 0.
        {"Sacramento free store of 1e12 mm", sac(edited(sacramento, "uzfwm 20", "uzfwm 1e12")),
         "Error: the value \"1e12\" of uzfwm on line 3 of the Sacramento parameter file sac.par is above "
         "100000\n"},
        // TOPO_INDEX without an infiltration scheme was passed over: the
        // index was never computed and the discharge spread evenly, exit 0.
        // Cell 1 drains 100 m2 down falls of 200, 400 and 600 m to its
        // right, lower and diagonal neighbours: ln(100 / (100 + 200 + 150)).
        {"TOPO_INDEX on steep ground",
         {{"channel.prj", appended("SACRAMENTO sac.par\nTOPO_INDEX\n")},
          {"sac.par", whole(sacramento)},
          {"channel.ele", whole(map_head + "1800 1600 1400 1200 1000\n1400 1200 1000 800 600\n"
                                           "1000 800 600 400 200\n")}},
         "Error: TOPO_INDEX: the topographic index of cell 1 (row 1, column 1) of the elevation map channel.ele "
         "is -1.50408, below 0: the slopes around it are too steep for the area draining through it.\n"},
        {"conceptual file of another kind", cgw(sacramento),
         "Error in the conceptual groundwater parameter file c.cgw, line 1: its first word is "
         "\"TORVA_SACRAMENTO\", not TORVA_CONCEPTUAL_GW.\n"},
        {"conceptual card twice", cgw(edited(conceptual, "fast_rate 0.1", "slow_rate 0.02")),
         "Error in the conceptual groundwater parameter file c.cgw: the card slow_rate is given 2 times "
         "(line 5 is the last).\n"},
        {"conceptual value with more", cgw(edited(conceptual, "slow_max 10", "slow_max 10 20")),
         "Error: the value \"10\" of slow_max on line 2 of the conceptual groundwater parameter file c.cgw "
         "is followed by \"20\"; a card holds one value\n"},
        {"conceptual card missing", cgw(edited(conceptual, "fast_rate 0.1\n", "")),
         "Error in the conceptual groundwater parameter file c.cgw: it ends without the card fast_rate.\n"},
        {"conceptual nan", cgw(edited(conceptual, "slow_max 10", "slow_max nan")),
         "Error: the value \"nan\" of slow_max on line 2 of the conceptual groundwater parameter file c.cgw "
         "is not "
         "finite\n"},
        // A store of 1e300 mm sent the ditch an infinite discharge and the
        // run stopped on "cross-sectional area is not a number", naming no
        // card; a starting share of 1e300 did the same.
        {"conceptual store of 1e300 mm", cgw(edited(conceptual, "slow_max 10", "slow_max 1e300")),
         "Error: the value \"1e300\" of slow_max on line 2 of the conceptual groundwater parameter file "
         "c.cgw is above 100000\n"},
        {"conceptual fast store of 1e6 mm", cgw(edited(conceptual, "fast_max 5", "fast_max 1e6")),
         "Error: the value \"1e6\" of fast_max on line 3 of the conceptual groundwater parameter file "
         "c.cgw is above 100000\n"},
        {"conceptual start of 1e300 shares",
         cgw(edited(conceptual, "fast_content 0.2", "fast_content 1e300")),
         "Error: fast_content 1e+300 on line 7 of the conceptual groundwater parameter file c.cgw starts its "
         "store at 5e+300 mm (1e+300 times its capacity of 5 mm), above 100000 mm\n"},
        {"link beyond the network", cgw(conceptual, "0 0 0 0 0\n0 0 0 0 0\n1 1 1 1 7\n"),
         "Error: file links.map, row 3, column 5 (cell 15): the link 7 is not a link of the channel network "
         "(0 for "
         "none, 1 to 1).\n"},
        {"link map cut short", cgw(conceptual, "0 0 0 0 0\n0 0 0 0 0\n"), "links.map"},
        // Every weight was 0: the store's discharge stayed with it and none
        // reached the ditch, every balance 0, exit 0.
        {"link map without a channel cell", cgw(conceptual, "0 0 0 0 0\n0 0 0 0 0\n0 0 0 0 0\n"),
         "Error: the link map links.map gives no cell a channel link (all its values are 0): the conceptual "
         "groundwater store's discharge would reach no channel.\n"},
    };
    for (const auto& c : cases)
        expect_variant({c.label, "channel", "channel.prj", c.edits, {c.message}});
    EXPECT_EQ(run_example_variant("channel", "channel.prj", sac(sacramento)).status, 0);
    EXPECT_EQ(run_example_variant("channel", "channel.prj", cgw(conceptual)).status, 0);
}
