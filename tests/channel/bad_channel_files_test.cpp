// Bad variants of the channel, structure and channel-lake examples: the
// channel input file and the grid-stream file cut short, empty or random,
// with words, non-finite and out-of-range values, counts beyond what the
// file holds, repeated or misplaced cards and networks that do not hold
// together. Each stops before the time loop with status 1 and names the
// file and the cause; the examples themselves still run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/example_variant.h"

using namespace torva_test;

namespace
{

example_variant chn(const char* label, text_edit edit, std::string message)
{
    return {label, "channel", "channel.prj", {{"channel.chn", std::move(edit)}}, {std::move(message)}};
}

example_variant gst(const char* label, text_edit edit, std::string message)
{
    return {label, "channel", "channel.prj", {{"channel.gst", std::move(edit)}}, {std::move(message)}};
}

example_variant structure(const char* label, text_edit edit, std::string message)
{
    return {label, "structure", "structure.prj", {{"structure.chn", std::move(edit)}}, {std::move(message)}};
}

example_variant net(const char* label, text_edit edit, std::string message)
{
    return {label, "network", "network.prj", {{"network.chn", std::move(edit)}}, {std::move(message)}};
}

example_variant lake(const char* label, text_edit edit, std::string message)
{
    return {label, "chlake", "chlake.prj", {{"chlake.chn", std::move(edit)}}, {std::move(message)}};
}

} // namespace

TEST(BadChannelFiles, StopWithStatusOneNamingFileAndCause)
{
    const std::vector<example_variant> variants = {
        // The examples as they are.
        {"channel example", "channel", "channel.prj", {}, {"finished event"}, 0},
        {"structure example", "structure", "structure.prj", {}, {"finished event"}, 0},
        {"channel lake example", "chlake", "chlake.prj", {}, {"finished event"}, 0},
        // Empty bottom rows (0 m3 at several elevations) are a dry bed.
        {"channel lake rating with empty bottom rows",
         "chlake",
         "chlake.prj",
         {{"chlake.chn",
           replaced("NUMRATE 4\n99.0 ", "NUMRATE 6\n98.0    0.0     0.0\n98.5    0.0    50.0\n99.0 ")}},
         {"finished event"},
         0},
        // Without channel routing the channel files are not read: the run
        // goes on and says so.
        {"channel files without channel routing",
         "channel",
         "channel.prj",
         {{"channel.prj", drop_card("CHAN_EXPLIC")}},
         {"Warning: CHANNEL_INPUT is given without channel routing (CHAN_EXPLIC or DIFFUSIVE_WAVE): the file is "
          "not read and no channel is routed.\n",
          "finished event"},
         0},

        // Files cut short, empty or random.
        chn("cut after node 2 of 6", cut_after("ELEV 98.95\n"),
            "Error in the channel input file channel.chn: node point 3 of link 1 has no ELEV card (its NODES "
            "card, line 14, gives it 6 node points; is the file cut short?).\n"),
        structure("cut before the last link", cut_after("DISCHARGE_COEFF_REVERSE 0.6\n"),
                  "Error in the channel input file structure.chn: link 3 has no block (no LINK 3 card after "
                  "the CONNECT cards; is the file cut short?).\n"),
        chn("cut in the global cards", cut_after("THETA    0.5\n"),
            "Error in the channel input file channel.chn: it ends with 3 of the five global cards given; LINKS, "
            "MAXNODES are missing.\n"),
        // ALPHA, BETA and THETA left out: the scan takes every later line
        // and finds two of the five; a repeated card is still one card.
        chn("no ALPHA, BETA, THETA", replaced("ALPHA    1.0\nBETA     1.0\nTHETA    0.5\n", ""),
            "Error in the channel input file channel.chn: it ends with 2 of the five global cards given; ALPHA, "
            "BETA, THETA are missing (ALPHA, BETA and THETA may hold any value).\n"),
        chn("LINKS twice, no ALPHA, BETA, THETA",
            replaced("ALPHA    1.0\nBETA     1.0\nTHETA    0.5\n", "LINKS    1\n"),
            "Error in the channel input file channel.chn: it ends with 2 of the five global cards given; ALPHA, "
            "BETA, THETA are missing (ALPHA, BETA and THETA may hold any value).\n"),
        chn("no THETA", replaced("THETA    0.5\n", ""),
            "Error in the channel input file channel.chn: it ends with 4 of the five global cards given; THETA "
            "is missing (ALPHA, BETA and THETA may hold any value).\n"),
        chn("empty", whole(""),
            "Error: the channel input file channel.chn does not begin with TORVA_CHAN.\n"),
        chn("random bytes", whole(noise_bytes(4000, 2463534242u)),
            "Error: the channel input file channel.chn does not begin with TORVA_CHAN.\n"),

        // Words, non-finite and out-of-range values.
        chn("word for an elevation", replaced("ELEV 98.90", "ELEV nine"),
            "Error in the channel input file channel.chn, line 24, card ELEV (link 1, node 3): value 1 "
            "\"nine\" is not a number.\n"),
        chn("nan roughness", replaced("MANNINGS_N 0.035", "MANNINGS_N nan"),
            "Error in the channel input file channel.chn, line 12, card MANNINGS_N (link 1): value 1 \"nan\" "
            "is not finite.\n"),
        chn("negative roughness", replaced("MANNINGS_N 0.035", "MANNINGS_N -0.035"),
            "Error encountered when reading the channel input file, link 1:\n    Manning's Roughness is "
            "0.000\nError in the channel input file channel.chn, line 12, card MANNINGS_N (link 1): the "
            "roughness -0.035 must be at least 1e-8.\n"),
        chn("node spacing 0", replaced("DX 10", "DX 0"),
            "\nYour channel node spacing is 0.000000 in link 1\nYou must specify a realistic value.  Program "
            "terminated.\nError in the channel input file channel.chn, line 13: the node spacing DX 0 is "
            "below 1e-4 m.\n"),
        chn("node spacing of 1e12 m", replaced("DX 10", "DX 1e12"),
            "Error in the channel input file channel.chn, line 13, card DX (link 1): value 1 \"1e12\" is out "
            "of range (allowed 0 to 100000).\n"),
        chn("negative bottom", replaced("BOTTOM_WIDTH 1.0", "BOTTOM_WIDTH -1.0"),
            "Error in the channel input file channel.chn, line 18, card BOTTOM_WIDTH (link 1, node 1): value "
            "1 \"-1.0\" is out of range (allowed 0 to 100000).\n"),
        structure("unknown structure type", replaced("STRUCTTYPE WEIR", "STRUCTTYPE GATE"),
                  "Error in the channel input file structure.chn, line 38, card STRUCTTYPE (link 2): "
                  "\"GATE\" is not a structure type (WEIR, SAG_WEIR, ROUND_CULVERT, OVAL_CULVERT, "
                  "RECT_CULVERT, RATING_CURVE, SCHEDULED_RELEASE or RULE_CURVE).\n"),
        // A river bed of no thickness would divide the stream seepage by zero.
        {"river bed of no thickness",
         "groundwater",
         "gw.prj",
         {{"gw.chn", replaced("M_RIVER 1.0", "M_RIVER 0")}},
         {"Error in the channel input file gw.chn, line 16, card M_RIVER (link 1): value 1 \"0\" is out of "
          "range (allowed above 0).\n"}},
        // A structure's curve or release below 0 drew the water below it
        // back up: the weir's place in examples/structure taken by a rating
        // curve of -1 m3/s at 98 m held 148.4 m3 in the channels where 0
        // m3/s holds 124.7, balances closed, exit 0.
        {"rating curve below 0",
         "structure",
         "structure.prj",
         {{"structure.chn",
           replaced("STRUCTTYPE WEIR\n", "STRUCTTYPE RATING_CURVE pond_outlet\nSTRUCTTYPE WEIR\n")},
          {"structure.chn", replaced("NUMSTRUCTS 1", "NUMSTRUCTS 2")},
          {"structure.prj", replaced("CHANNEL_INPUT", "ELEV_SERIES_FILE pond.es\nCHANNEL_INPUT")},
          {"pond.es", whole("TORVA_ES\npond_outlet\n98.0 0.0\n98.5 -1.0\n99.0 2.0\nEND_ES\n")}},
         {"Error in the channel input file structure.chn, line 38, card STRUCTTYPE (link 2): the rating "
          "curve \"pond_outlet\" gives -1 m3/s at 98.5 m (its point 2): a structure's curve passes 0 m3/s or "
          "more down through it.\n"}},
        {"scheduled release below 0",
         "structure",
         "structure.prj",
         {{"structure.chn",
           replaced("STRUCTTYPE WEIR\n", "STRUCTTYPE SCHEDULED_RELEASE rel\nSTRUCTTYPE WEIR\n")},
          {"structure.chn", replaced("NUMSTRUCTS 1", "NUMSTRUCTS 2")},
          {"structure.prj", replaced("CHANNEL_INPUT", "TIME_SERIES_FILE rel.ts\nCHANNEL_INPUT")},
          {"rel.ts", whole("TORVA_TS\nrel\nRELATIVE\n0 0 0 0 0 0.5\n0 0 0 1 0 -0.5\nEND_TS\n")}},
         {"Error in the channel input file structure.chn, line 38, card STRUCTTYPE (link 2): the release "
          "\"rel\" gives -0.5 m3/s (file rel.ts, line 5): a scheduled release passes 0 m3/s or more down "
          "through the structure.\n"}},
        // MINWSE decides whether a long-term run routes its channels between
        // storms; a pair swapped was taken without a word.
        lake("MINWSE above MAXWSE", replaced("MINWSE 99.0", "MINWSE 101.5"),
             "Error in the channel input file chlake.chn, line 32: MINWSE 101.5 of lake 1 (link 2) lies "
             "above its MAXWSE 101 (line 34): the lowest water surface cannot stand above the highest.\n"),
        // The link below takes the discharge of the structure's last node
        // point, and only its first two get it: a structure link of NODES 3
        // passed nothing, 6,740 of the 6,900 m3 brought in were lost and the
        // balance was 97.68 percent out, exit 0. Above the kind card the
        // NODES card was dropped without a word.
        structure("a structure link of three node points",
                  replaced("NUMSTRUCTS 1", "NODES 3\nNUMSTRUCTS 1"),
                  "Error in the channel input file structure.chn, line 37: NODES 3: structure link 2 has 2 node "
                  "points, which carry its discharge to the link below; the discharge would not reach node point 3, "
                  "and the water through the structure would be lost: leave out the NODES card of a structure "
                  "link.\n"),
        structure("NODES 3 above a STRUCTURE card", replaced("STRUCTURE\n", "NODES 3\nSTRUCTURE\n"),
                  "Error in the channel input file structure.chn, line 36: NODES 3: structure link 2"),
        {"a structure link of NODES 2", "structure", "structure.prj",
         {{"structure.chn", replaced("NUMSTRUCTS 1", "NODES 2\nNUMSTRUCTS 1")}}, {"finished event"}, 0},
        structure("negative crest length", replaced("CREST_LENGTH 2.0", "CREST_LENGTH -2.0"),
                  "Error in the channel input file structure.chn, line 39, card CREST_LENGTH (link 2): value "
                  "1 \"-2.0\" is out of range (allowed above 0).\n"),
        // The English-unit weir coefficient passed three times the water.
        structure("an English-unit weir coefficient",
                  replaced("DISCHARGE_COEFF_FORWARD 0.6", "DISCHARGE_COEFF_FORWARD 3.33"),
                  "Error in the channel input file structure.chn, line 41, card DISCHARGE_COEFF_FORWARD (link 2): "
                  "value 1 \"3.33\" is out of range (allowed 0 to 1).\n"),
        // A second value for a field replaced the first without a word: the
        // weir's crest at 98.50 m, not 98.40, held the pond 10 cm higher.
        structure("a crest given twice",
                  replaced("DISCHARGE_COEFF_REVERSE 0.6\n", "DISCHARGE_COEFF_REVERSE 0.6\nCREST_LOW_ELEV 98.50\n"),
                  "Error in the channel input file structure.chn, line 43, card CREST_LOW_ELEV (link 2): structure "
                  "element 1 has this value already, on line 40 (synonyms such as LENGTH and CREST_LENGTH give one "
                  "value).\n"),
        structure("a crest length under its synonym", replaced("CREST_LENGTH 2.0\n", "CREST_LENGTH 2.0\nLENGTH 3\n"),
                  "Error in the channel input file structure.chn, line 40, card LENGTH (link 2): structure element 1 "
                  "has this value already, on line 39"),
        structure("weir without crest length", replaced("CREST_LENGTH 2.0\n", ""),
                  "Error in the channel input file structure.chn, line 38: structure element 1 of link 2 is a weir "
                  "without a CREST_LENGTH above 0.\n"),
        structure("rating curve without its series",
                  replaced("STRUCTTYPE WEIR", "STRUCTTYPE RATING_CURVE nothing"),
                  "Error: The elevation series for a RATING_CURVE card is not found. Make sure that the "
                  "elevation series\n file is in the project file before the channel input file and that the "
                  "elevation series is defined.\nError in the channel input file structure.chn, line 38, "
                  "card STRUCTTYPE (link 2): no elevation series is named \"nothing\".\n"),
        // A bed of no thickness passed nothing while the run said it
        // simulated the lake's losses.
        lake("a lake bed of no thickness", replaced("\nLAKE\n", "\nLAKE\nMLAKE 0\n"),
             "Error in the channel input file chlake.chn, line 32, card MLAKE (link 2): value 1 \"0\" is out of "
             "range (allowed above 0).\n"),
        lake("rating row that does not rise", replaced("100.0 150.0", "99.5 150.0"),
             "Error in the channel input file chlake.chn, line 38, card NUMRATE (link 2): the elevation 99.5 "
             "of rating row 3 of lake 1 is not above the row before it (99.5).\n"),

        // Counts beyond the file or their range, before anything is sized.
        chn("LINKS too large", replaced("LINKS    1", "LINKS    200000000"),
            "Error: file channel.chn, line 5: the LINKS 200000000 lies outside 1 to 1000000.\n"),
        chn("MAXNODES beyond the file", replaced("MAXNODES 6", "MAXNODES 900000"),
            "Error: file channel.chn, line 6: the MAXNODES 900000 is more than the"),
        lake("NUMRATE too large", replaced("NUMRATE 4", "NUMRATE 2000000000"),
             "Error: file chlake.chn, line 35: the NUMRATE 2000000000 lies outside 2 to 1000000.\n"),
        lake("NUMPTS beyond the grid", replaced("NUMPTS 4", "NUMPTS 400000000"),
             "Error: file chlake.chn, line 40: the NUMPTS 400000000 lies outside 0 to 21.\n"),
        lake("NUMRATE short of its rows", replaced("NUMRATE 4", "NUMRATE 3"),
             "Error in the channel input file chlake.chn, line 39: a row of numbers that no NUMRATE or "
             "NUMPTS card takes (does a count fall short of its rows?).\n"),
        // A stretch of one volume above the empty bottom rows: a lake
        // started at 99.5 m inside 60 m3 at 99.0 and 99.6 m jumped to
        // 99.0 m (99.6 m under a trace of rain) with no water moved.
        lake("rating rows of one volume",
             replaced("99.0    0.0   100.0\n99.5   60.0   150.0\n100.0 150.0",
                      "98.5    0.0   100.0\n99.0   60.0   150.0\n99.6  60.0"),
             "Error in the channel input file chlake.chn, line 38, card NUMRATE (link 2): rating rows 2 and 3 "
             "of lake 1 hold the same volume 60 at 99 and 99.6 m: above its empty bottom rows a rating holds "
             "more water at each higher row.\n"),
        // Values left over on a lake's rows were dropped: the lake lost a cell.
        lake("a rating row with a fourth value", replaced("101.0 500.0   500.0", "101.0 500.0   500.0 7"),
             "Error in the channel input file chlake.chn, line 39, card NUMRATE (link 2): rating row 4 of lake 1 "
             "holds \"7\" after its elevation, volume and area.\n"),
        lake("a cell after the NUMPTS count", replaced("NUMPTS 4", "NUMPTS 3"),
             "Error in the channel input file chlake.chn, line 41, card NUMPTS (link 2): \"2\" follows the cells "
             "of this line (lake 1, 3 cells: ten row and column pairs a line).\n"),
        // One pair a line, as the rating's rows stand, read "value 3 is
        // missing" and did not say how the cells are laid out.
        lake("cells one pair a line", replaced("3 4 3 5 2 4 2 5", "3 4\n3 5\n2 4\n2 5"),
             "Error in the channel input file chlake.chn, line 41, card NUMPTS (link 2): the line ends after 1 "
             "of the 4 cells of lake 1: NUMPTS cells stand ten row and column pairs to a line (the last line "
             "the rest), not one pair a line.\n"),
        // A table begun on its card's line was met with "a comment stands
        // on a line of its own".
        lake("cells on the NUMPTS line", replaced("NUMPTS 4\n3 4", "NUMPTS 4 3 4"),
             "Error in the channel input file chlake.chn, line 40, card NUMPTS (link 2): value 2 \"3\" is more "
             "than the card takes (1 value); the lake's cells follow on the lines after it, ten row and column "
             "pairs a line.\n"),
        lake("a rating row on the NUMRATE line", replaced("NUMRATE 4\n99.0", "NUMRATE 4 99.0"),
             "Error in the channel input file chlake.chn, line 35, card NUMRATE (link 2): value 2 \"99.0\" is "
             "more than the card takes (1 value); the rating's rows follow on the lines after it.\n"),
        lake("INITWSE below the rating", replaced("INITWSE 99.5", "INITWSE 98.0"),
             "Error in the channel input file chlake.chn, line 33: the initial water surface (INITWSE 98.00) of "
             "lake 1 lies outside its rating curve (NUMRATE table, 99.00 to 101.00 m).\n"),
        lake("NUMRATE beyond its rows", replaced("NUMRATE 4", "NUMRATE 5"),
             "Error in the channel input file chlake.chn, line 40, card NUMRATE (link 2): value 1 \"NUMPTS\" "
             "is not a number.\n"),
        structure("NUMSTRUCTS beyond the elements", replaced("NUMSTRUCTS 1", "NUMSTRUCTS 2"),
                  "\nThe sum of NUMSTRUCTS arguments is 2, while the total number\nof hydraulic structure "
                  "element cards (e.g. WEIR, ROUND_CULVERT,\netc.) is 1.  This inconstency is intolerable.  "
                  "Check your channel\ninput file.  Program terminated.\nError in the channel input file "
                  "structure.chn, line 37: NUMSTRUCTS gives 2 elements, the link's STRUCTTYPE cards 1.\n"),
        structure("more than 20 upstream links", replaced("CONNECT  3 0 1 2", "CONNECT  3 0 21 2"),
                  "reediculous number.  Fifteen yard penalty from the spot of the foul.\nError in the "
                  "channel input file structure.chn, line 9: this CONNECT card lists 21 upstream links; at "
                  "most 20 are accepted.\n"),

        // Repeated, misplaced and contradicting cards.
        structure("a link block twice", replaced("LINK 3\n", "LINK 2\n"),
                  "Error in the channel input file structure.chn, line 43, card LINK (link 2): link 2 has a "
                  "second block; its first LINK card is at line 35.\n"),
        structure("a CONNECT card missing", replaced("CONNECT  3 0 1 2\n", ""),
                  "Your channel input file contains 3 links, and 2 CONNECT cards\n"),
        structure("CONNECT cards that disagree", replaced("CONNECT  2 3 1 1", "CONNECT  2 3 1 3"),
                  "Error in the channel input file structure.chn, line 7: link 1 flows into link 2, whose "
                  "CONNECT card (line 8) lists it 0 times among its upstream links; it must list it once.\n"),
        // A consistent chain whose outlet is link 1: the outlet hydrograph
        // and the balance count the last link's outflow, so the water of
        // link 1 would leave uncounted.
        structure("the outlet not the last link",
                  replaced("CONNECT  1 2 0\nCONNECT  2 3 1 1\nCONNECT  3 0 1 2",
                           "CONNECT  1 0 1 2\nCONNECT  2 1 1 3\nCONNECT  3 2 0"),
                  "Error in the channel input file structure.chn, line 7: link 1 has downstream link 0, but the "
                  "outlet is the last link (3): number the links so that the outlet link is link 3.\n"),
        chn("an ELEV before its NODE", replaced("NODE 1\nELEV 99.00", "ELEV 99.00\nNODE 1"),
            "Error in the channel input file channel.chn, line 15, card ELEV (link 1): it comes before the "
            "first NODE card of its link.\n"),
        chn("a node beyond the link's NODES", replaced("\nNODES 6", "\nNODES 5"),
            "Error in the channel input file channel.chn, line 29, card NODE (link 1, node 6): link 1 has 5 "
            "node points (its NODES card, line 14).\n"),
        lake("a lake card in a channel link", replaced("LINK 3\nTRAPEZOID", "LINK 3\nTRAPEZOID\nMINWSE 3"),
             "Error in the channel input file chlake.chn, line 44, card MINWSE (link 3): link 3 is not a "
             "lake link; the lake cards follow the LAKE card of their block.\n"),
        // Refused at set-up before, naming no file.
        {"a point source on a lake",
         "chlake",
         "chlake.prj",
         {{"in.ts", whole("TORVA_TS\ninflow\nABSOLUTE\n2000 1 1 0 0 0.3\n2000 1 2 0 0 0.3\nEND_TS\n")},
          {"chlake.prj", replaced("CHAN_EXPLIC\n", "TIME_SERIES_FILE in.ts\nCHAN_EXPLIC\n")},
          {"chlake.chn", replaced("INITWSE 99.5\n", "INITWSE 99.5\nPOINTSOURCE inflow\n")}},
         {"Error in the channel input file chlake.chn, line 34, card POINTSOURCE (link 2): link 2 is a lake link: "
          "point sources on channel lakes are not available yet; give the card at a node of a trapezoidal or "
          "break-point link.\n"}},
        // STATIC on a lake without a rating was taken without a word, and
        // the lake flooded its cells by its volume.
        lake("a static lake without a rating",
             [](std::string t) {
                 const size_t from = t.find("NUMRATE 4");
                 return t.replace(from, t.find("NUMPTS 4") - from, "STATIC\n");
             },
             "Error in the channel input file chlake.chn, line 35: lake 1 (link 2) is STATIC without a NUMRATE "
             "rating: only a lake with a rating keeps all its cells; give it a NUMRATE rating or leave out "
             "STATIC.\n"),
        lake("a lake without INITWSE", replaced("INITWSE 99.5\n", ""),
             "Error in the channel input file chlake.chn, line 30: lake 1 (link 2) has no INITWSE card.\n"),
        // Its stage stayed at INITWSE whatever it held: examples/chlake's pond
        // so took 16.8 m3 in 90 minutes at 99.50 m.
        lake("a lake without a rating or cells",
             replaced("NUMRATE 4\n99.0    0.0   100.0\n99.5   60.0   150.0\n100.0 150.0   200.0\n101.0 500.0   "
                      "500.0\nNUMPTS 4\n3 4 3 5 2 4 2 5\n",
                      ""),
             "Error in the channel input file chlake.chn, line 30: lake 1 (link 2) has neither a NUMRATE rating "
             "nor a NUMPTS list of cells, from which its stage follows its volume: give one.\n"),

        // A location list whose count its file cannot hold.
        {"hydrograph locations beyond the file",
         "channel",
         "channel.prj",
         {{"channel.hyd", replaced("2\n", "2000000000\n")}},
         {"Error: file channel.hyd, line 1: the count of locations 2000000000 is more than the"}},

        // The grid-stream file.
        gst("grid-stream empty", whole(""),
            "Error: the grid-stream file channel.gst does not begin with GRIDSTREAMFILE.\n"),
        gst("fewer stream cells than announced", replaced("STREAMCELLS 5", "STREAMCELLS 6"),
            "Error in the grid-stream file channel.gst: it has 5 of the 6 stream cells (CELLIJ cards) its "
            "STREAMCELLS card announces (is the file cut short?).\n"),
        gst("grid-stream cut short", cut_after("LINKNODE 1 2 1.0\n"),
            "Error: file channel.gst, line 2: the STREAMCELLS 5 is more than the"),
        gst("no stream cells", replaced("STREAMCELLS 5", "STREAMCELLS 0"),
            "The number of STREAMCELLS in the grid-stream (.gst) file\nmust be greater than 0.  File format "
            "error, program terminating\nError: file channel.gst, line 2: the STREAMCELLS 0 lies outside 1 "
            "to 15.\n"),
        gst("a cell given twice", replaced("CELLIJ 3 2", "CELLIJ 3 1"),
            "Error in the grid-stream file channel.gst, line 6, card CELLIJ: the cell at row 3, column 1 is "
            "given twice; its first CELLIJ card is at line 3.\n"),
        gst("NUMNODES too large", replaced("NUMNODES 1", "NUMNODES 200000000"),
            "Error: file channel.gst, line 4: the NUMNODES 200000000 lies outside 0 to 6.\n"),
        gst("an entry missing", replaced("NUMNODES 1", "NUMNODES 2"),
            "Error in the grid-stream file channel.gst, line 3: stream cell 1 has 1 of the 2 LINKNODE cards "
            "its NUMNODES card announces.\n"),
        gst("a share above 1", replaced("LINKNODE 1 1 1.0", "LINKNODE 1 1 1.5"),
            "Error in the grid-stream file channel.gst, line 5, card LINKNODE (link 1): value 3 \"1.5\" is "
            "out of range (allowed 0 to 1).\n"),
        gst("a node beyond the link", replaced("LINKNODE 1 5 1.0", "LINKNODE 1 6 1.0"),
            "Error in the grid-stream file channel.gst, line 17, card LINKNODE (link 1): LINKNODE 1 6 names "
            "node 6 of link 1, which has 5 nodes.\n"),
        // The shares of a node are the parts of its length in its cells:
        // beyond 1 it traded water along channel that is not there, and a
        // lake flooding its cells never took it.
        gst("a node listed twice in its cell",
            replaced("NUMNODES 1\nLINKNODE 1 2 1.0", "NUMNODES 2\nLINKNODE 1 2 1.0\nLINKNODE 1 2 1.0"),
            "Error in the grid-stream file channel.gst, line 9: the shares of node 2 of link 1 add up to 2, "
            "more than 1 (first listed on line 8): a node is listed under every cell it crosses, with the "
            "share of its length in that cell.\n"),
        gst("a node's shares in two cells above 1",
            [](std::string t) {
                t = replaced("LINKNODE 1 3 1.0", "LINKNODE 1 3 0.6011")(std::move(t));
                return replaced("LINKNODE 1 4 1.0", "LINKNODE 1 3 0.4")(std::move(t));
            },
            "Error in the grid-stream file channel.gst, line 14: the shares of node 3 of link 1 add up to "
            "1.0011, more than 1 (first listed on line 11)"),
        // A cell outside the mask would trade water with a cell that no
        // balance counts.
        {"a stream cell outside the watershed",
         "channel",
         "channel.prj",
         {{"channel.msk", on_line(9, [](std::string) { return std::string("0 1 1 1 1"); })}},
         {"Error in the grid-stream file channel.gst, line 3, card CELLIJ: the cell at row 3, column 1 lies "
          "outside the watershed mask; list only cells of the watershed.\n"}},

        // A value after a card's values is a miscounted line, not a comment:
        // it would be dropped without a word.
        chn("a word after an elevation", replaced("ELEV 98.90", "ELEV 98.90 m"),
            "Error in the channel input file channel.chn, line 24, card ELEV (link 1, node 3): value 2 \"m\" is "
            "more than the card takes (1 value); a comment stands on a line of its own.\n"),
        chn("a word after LINKS", replaced("LINKS    1", "LINKS    1 link"),
            "Error in the channel input file channel.chn, line 5, card LINKS: value 2 \"link\" is more than the "
            "card takes (1 value); a comment stands on a line of its own.\n"),
        net("an upstream link more than the count", replaced("CONNECT  3  4  2  1  2", "CONNECT  3  4  2  1  2  4"),
            "Error in the channel input file network.chn, line 14, card CONNECT: value 6 \"4\" is more than the "
            "card takes (5 values: its third value, 2, counts the upstream links); a comment stands on a line "
            "of its own.\n"),
        net("a value after a kind card", replaced("TRAPEZOID", "TRAPEZOID 1"),
            "Error in the channel input file network.chn, line 21, card TRAPEZOID (link 1): value 1 \"1\" is "
            "more than the card takes (no value); a comment stands on a line of its own.\n"),
        net("a third value on an X1 card", replaced("X1 2.0 100.25", "X1 2.0 100.25 0.03"),
            "Error in the channel input file network.chn, line 90, card X1 (link 4, node 1): value 3 \"0.03\" "
            "is more than the card takes (2 values); a comment stands on a line of its own.\n"),
        chn("a value after the header word", replaced("TORVA_CHAN\n", "TORVA_CHAN 7\n"),
            "Error in the channel input file channel.chn, line 1: value 1 \"7\" is more than the header line "
            "takes (no value); a comment stands on a line of its own.\n"),
        gst("a value after the header word", replaced("GRIDSTREAMFILE\n", "GRIDSTREAMFILE 7\n"),
            "Error in the grid-stream file channel.gst, line 1: value 1 \"7\" is more than the header line "
            "takes (no value); a comment stands on a line of its own.\n"),
        gst("a value after a share", replaced("LINKNODE 1 1 1.0", "LINKNODE 1 1 1.0 2"),
            "Error in the grid-stream file channel.gst, line 5, card LINKNODE: value 4 \"2\" is more than the "
            "card takes (3 values); a comment stands on a line of its own.\n"),
        // A refused value names its own line, on a line of its own below
        // the progress line of the sections.
        net("an X1 card without its elevation", replaced("X1 0.0 101.25", "X1 0.0"),
            "Reading and interpolating break-point cross-sections \nError in the channel input file "
            "network.chn, line 88, card X1 (link 4, node 1): value 2 \"\" is missing.\n"),
        {"NUM_INTERP 0 on both sections",
         "network",
         "network.prj",
         {{"network.chn", replaced("NUM_INTERP 20", "NUM_INTERP 0")},
          {"network.chn", replaced("NUM_INTERP 20", "NUM_INTERP 0")}},
         {"Error in the channel input file network.chn, line 87: NUM_INTERP 0: the number of levels of a "
          "section's depth table is 1 to 30000.\n"}},
        // The other section's 20 would be taken for it unseen.
        net("NUM_INTERP 0 on one section of two",
            replaced("NPAIRS 5\nNUM_INTERP 20\nX1 0.0 99.75", "NPAIRS 5\nNUM_INTERP 0\nX1 0.0 99.75"),
            "Error in the channel input file network.chn, line 100, card NUM_INTERP (link 4, node 4): "
            "NUM_INTERP 0: the number of levels of a section's depth table is 1 to 30000.\n"),
        // A lake cell outside the watershed would be dropped without a word;
        // one listed twice would count twice in the lake's volume.
        {"a lake cell outside the watershed",
         "chlake",
         "chlake.prj",
         {{"chlake.msk", on_line(8, [](std::string) { return std::string("1 1 1 0 1 1 1"); })}},
         {"Error in the channel input file chlake.chn, line 41, card NUMPTS (link 2): the cell at row 2, column "
          "4 of lake 1 lies outside the watershed mask; list only cells of the watershed.\n"}},
        lake("a lake cell listed twice", replaced("3 4 3 5 2 4 2 5", "3 4 3 5 2 4 3 4"),
             "Error in the channel input file chlake.chn, line 41, card NUMPTS (link 2): the cell at row 3, "
             "column 4 is listed twice by lake 1 (first on line 41).\n"),
        // A cell under two lakes at the start was counted in both volumes
        // (110 m3 for the pond's 60 m3 and 50 m3 over one cell).
        {"a cell under two lakes at the start",
         "chlake",
         "chlake.prj",
         {{"chlake.chn", replaced("LINKS    3", "LINKS    4")},
          {"chlake.chn", replaced("CONNECT  1 2 0\nCONNECT  2 3 1 1\nCONNECT  3 0 1 2",
                                  "CONNECT  1 2 0\nCONNECT  2 4 1 1\nCONNECT  3 4 0\nCONNECT  4 0 2 2 3")},
          {"chlake.chn",
           replaced("LINK 3\nTRAPEZOID", "LINK 3\nLAKE\nINITWSE 99.5\nNUMPTS 2\n3 4 2 4\nLINK 4\nTRAPEZOID")},
          {"chlake.gst",
           [](std::string t) {
               for (size_t at; (at = t.find("LINKNODE 3 ")) != std::string::npos;)
                   t.replace(at, 11, "LINKNODE 4 ");
               return t;
           }}},
         {"Error in the channel input file chlake.chn, line 47: the cell at row 3, column 4 lies below the "
          "INITWSE of lake 2 and of lake 1 (listed on line 42): a cell starts in one lake only.\n"}},
        // A lake without a rating whose cells are not listed by rising
        // ground stopped at its first step on a merge with another lake
        // (its own cell).
        lake("a lake without a rating listing a high cell first",
             [](std::string t) {
                 const size_t from = t.find("NUMRATE 4");
                 t.erase(from, t.find("NUMPTS 4") - from);
                 return replaced("3 4 3 5 2 4 2 5", "2 4 2 5 3 4 3 5")(t);
             },
             "Error in the channel input file chlake.chn, line 36: the cell at row 3, column 4 (ground 99 m) "
             "follows the cell at row 2, column 5 (ground 100.1 m) in the NUMPTS list of lake 1: a lake "
             "without a NUMRATE rating floods its cells in list order; list them by rising ground.\n"),
    };
    expect_variants(variants);
}
