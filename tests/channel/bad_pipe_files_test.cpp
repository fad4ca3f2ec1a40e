// Bad variants of the pipe example: the pipe-network file empty, random or
// cut short, with unknown cards, words, non-finite and out-of-range values,
// counts beyond the file, repeated and misplaced lines; and the grid-pipe
// file of its pipes made leaky. Each stops before the time loop with status
// 1 and names the file and the cause; the example itself still runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/example_variant.h"

using namespace torva_test;

namespace
{

example_variant pip(const char* label, text_edit edit, std::string message)
{
    return {label, "pipes", "pipes.prj", {{"pipes.pip", std::move(edit)}}, {std::move(message)}};
}

// The three pipes made leaky (wall conductivity 50, drains 5 m apart) with
// the grid-pipe file given.
text_edit leaky()
{
    return [](std::string pip) {
        for (size_t at = pip.find(" 0.013 "); at != std::string::npos; at = pip.find(" 0.013 ", at + 1)) {
            const size_t end = pip.find('\n', at);
            pip.replace(end - 4, 4, " 50 5");
        }
        return pip;
    };
}

const char* const good_gpi = "GRIDPIPEFILE\nPIPECELLS 3\nCELLIJ 1 3\nNUMPIPES 1\nSPIPE 1 1 1.0\n"
                             "CELLIJ 2 4\nNUMPIPES 1\nSPIPE 1 2 1.0\nCELLIJ 3 5\nNUMPIPES 1\nSPIPE 1 3 1.0\n";

example_variant gpi(const char* label, text_edit edit, std::string message)
{
    return {label,
            "pipes",
            "pipes.prj",
            {{"pipes.pip", leaky()},
             {"pipes.prj", appended("GRID_PIPE pipes.gpi\n")},
             {"pipes.gpi", made_from(good_gpi, edit)}},
            {std::move(message)}};
}

} // namespace

TEST(BadPipeFiles, StopWithStatusOneNamingFileAndCause)
{
    const std::vector<example_variant> variants = {
        {"pipe example", "pipes", "pipes.prj", {}, {"finished event"}, 0},

        // Empty, random, unknown cards.
        pip("empty", whole(""),
            "Error in the pipe-network file pipes.pip: it holds no superlink (no CONNECT line); a network "
            "needs CONNECT, SJUNC and SLINK lines.\n"),
        pip("comments only", cut_after("onto the plane in cell (3, 5).\n"),
            "Error in the pipe-network file pipes.pip: it holds no superlink"),
        pip("random bytes", whole(noise_bytes(3000, 2463534242u)),
            "Error in the pipe-network file pipes.pip, line 1: \""),
        pip("misspelt card", replaced("SLINK 1 3", "SLNK 1 3"),
            "Error in the pipe-network file pipes.pip, line 17: \"SLNK\" is no card of this file (CONNECT, "
            "SJUNC, SLINK, NODE or PIPE, in capitals; a comment line begins with #).\n"),
        pip("card in lower case", replaced("CONNECT 1 1 2", "connect 1 1 2"),
            "Error in the pipe-network file pipes.pip, line 13: \"connect\" is no card of this file"),

        // Cut short, counts beyond the file.
        pip("cut in the node lines", cut_after("NODE 2 100.20 98.67 0 0 1 3 0 0\n"),
            "Error in the pipe-network file pipes.pip, line 17: the block of superlink 1 holds 2 of its 4 "
            "NODE lines and 0 of its 3 PIPE lines.\n"),
        pip("pipe count beyond the file", replaced("SLINK 1 3", "SLINK 1 30"),
            "Error: file pipes.pip, line 17: the number of pipes 30 is more than the"),
        pip("cut after the first pipe", cut_after("PIPE 1 1 0.3 0 0.008 0.013 10 0 0\n"),
            "Error in the pipe-network file pipes.pip, line 17: the block of superlink 1 holds 4 of its 4 "
            "NODE lines and 1 of its 3 PIPE lines.\n"),
        pip("pipe count too large", replaced("SLINK 1 3", "SLINK 1 200000000"),
            "Error: file pipes.pip, line 17: the number of pipes 200000000 lies outside 1 to 1000000.\n"),
        pip("a superjunction missing", replaced("SJUNC 2 100.05 98.50 0.0 888 3 5 0 0\n", ""),
            "Error in the pipe-network file pipes.pip, line 12: downstream superjunction \"2\" is out of "
            "range (allowed 1 to 1).\n"),

        // Words, non-finite and out-of-range values; the file's own checks.
        pip("word for a length", replaced("0.013 12 0 0", "0.013 twelve 0 0"),
            "Error in the pipe-network file pipes.pip, line 29: length \"twelve\" is not a number.\n"),
        pip("nan roughness", replaced("0.008 0.013 12", "0.008 nan 12"),
            "Error in the pipe-network file pipes.pip, line 29: roughness \"nan\" is not finite.\n"),
        pip("negative length", replaced("0.013 10 0 0", "0.013 -10 0 0"),
            "Error: pipe length is zero or negative: node 1 link 1.\nError in the pipe-network file "
            "pipes.pip, line 28: pipe 1 of superlink 1: the length -10 is below 1e-8.\n"),
        pip("section type 4", replaced("PIPE 2 1 0.3", "PIPE 2 4 0.3"),
            "Error: pipe cross-section type not valid: node 2 link 1.\nError in the pipe-network file "
            "pipes.pip, line 29: pipe 2 of superlink 1: section type 4 is not 1 (circular), 2 (arch) or 3 "
            "(box).\n"),
        // An arch's fitted shape has a negative area in a pipe at rest; the
        // run stopped at its first pipe time, naming no file.
        pip("an arch", replaced("PIPE 2 1 0.3 0", "PIPE 2 2 0.3 0.4"),
            "Error in the pipe-network file pipes.pip, line 29: pipe 2 of superlink 1: section 2 (arch) is "
            "not supported: the pipe solver cannot carry water in an arch; give the pipe a circular (1) or "
            "box (3) section.\n"),
        pip("a negative width", replaced("PIPE 2 1 0.3 0", "PIPE 2 3 0.3 -0.4"),
            "Error in the pipe-network file pipes.pip, line 29: width \"-0.4\" is out of range (allowed 0 to "
            "1000).\n"),
        pip("a pipe too long to cut", replaced("0.013 12 0 0", "0.013 1e300 0 0"),
            "Error in the pipe-network file pipes.pip, line 29: length \"1e300\" is out of range (allowed at "
            "most 1000000).\n"),
        // A slope of 1e20 drowned the flows each node's continuity
        // differences: the pipes gave back 35.65 m3 of the 1.17 they took
        // and ended at -37.39 m3 (overall balance 6.45 percent, exit 0).
        pip("a slope beyond any pipe", replaced("0.008 0.013 12", "1e20 0.013 12"),
            "Error in the pipe-network file pipes.pip, line 29: slope \"1e20\" is out of range (allowed "
            "-1000 to "
            "1000).\n"),
        // A diameter of 1e10 drowned the flows each node's continuity
        // differences: 4.11 m3 ended in drains that took 1.17 (overall
        // balance -6.74 percent, exit 0); at 1e20 the solver stopped the run
        // naming no file.
        pip("a diameter beyond any pipe", replaced("PIPE 2 1 0.3 0", "PIPE 2 1 1e10 0"),
            "Error in the pipe-network file pipes.pip, line 29: diameter \"1e10\" is out of range (allowed "
            "1e-12 to 1000).\n"),
        // Sizes of 1e20 drowned the flows each node's continuity
        // differences (exit 0): a manhole's plan area lost 2.59 percent of
        // the water (the 1.17 m3 taken went missing from the drains), a
        // node's gave back 5.92 m3 (-10.60 percent), a box's width 198.64 m3
        // (-12.17 percent).
        pip("a manhole's plan area beyond any structure",
            replaced("SJUNC 1 100.25 98.75 1.0", "SJUNC 1 100.25 98.75 1e20"),
            "Error in the pipe-network file pipes.pip, line 8: plan area \"1e20\" is out of range (allowed 0 "
            "to 1000000).\n"),
        pip("a node's plan area beyond any structure",
            replaced("NODE 2 100.20 98.67 0", "NODE 2 100.20 98.67 1e20"),
            "Error in the pipe-network file pipes.pip, line 22: plan area \"1e20\" is out of range (allowed 0 "
            "to 1000000).\n"),
        pip("a box wider than any culvert", replaced("PIPE 2 1 0.3 0", "PIPE 2 3 0.3 1e20"),
            "Error in the pipe-network file pipes.pip, line 29: width \"1e20\" is out of range (allowed 0 to "
            "1000).\n"),
        {"sizes at their bounds",
         "pipes",
         "pipes.prj",
         {{"pipes.pip", [](std::string pip) {
               return replaced("PIPE 2 1 0.3 0", "PIPE 2 3 1000 1000")(replaced(
                   "NODE 2 100.20 98.67 0", "NODE 2 100.20 98.67 1e6")(replaced(
                   "SJUNC 1 100.25 98.75 1.0", "SJUNC 1 100.25 98.75 1e6")(std::move(pip))));
           }}},
         {"finished event"},
         0},
        // A number past a line's last value: a drain's conductivity and
        // spacing one place late ran with the pipes closed (exit 0).
        pip("drain columns one place late", replaced("0.013 10 0 0", "0.013 10 0 50 5"),
            "Error in the pipe-network file pipes.pip, line 28: the PIPE line holds more than its 9 values "
            "(\"5\" "
            "follows them).\n"),
        // Drains of 0.3 m laid 0.5 m apart, closer than their circumference:
        // the drain equations' equivalent depth came out negative, and under
        // a table 1.2 m down the pipes gave the aquifer 0.12 m3 they never
        // had, ending with -0.02 m3 in the drains (exit 0). Just beyond the
        // bound they run.
        pip("leaky drains closer than their circumference", replaced("0.013 10 0 0", "0.013 10 50 0.5"),
            "Error in the pipe-network file pipes.pip, line 28: pipe 1 of superlink 1: the drain spacing 0.5 m "
            "of a leaky pipe is not above 3.14 times its diameter 0.3 m (0.942 m): drains that close have no "
            "equivalent depth in the drain equations.\n"),
        {"leaky drains just beyond their circumference",
         "pipes",
         "pipes.prj",
         {{"pipes.pip", replaced("0.013 10 0 0", "0.013 10 50 0.95")},
          {"pipes.prj", appended("GRID_PIPE pipes.gpi\n")},
          {"pipes.gpi", whole("GRIDPIPEFILE\nPIPECELLS 1\nCELLIJ 1 3\nNUMPIPES 1\nSPIPE 1 1 1.0\n")}},
         {"finished event"},
         0},
        pip("a manhole of no plan area", replaced("SJUNC 1 100.25 98.75 1.0", "SJUNC 1 100.25 98.75 0.0"),
            "Error in the pipe-network file pipes.pip, line 8: superjunction 1 has a plan area of 0; a "
            "superjunction that is no outlet (inlet type 0 to 10) holds water and needs one above 0.\n"),
        // An inlet on no cell of the watershed takes nothing, and said
        // nothing: the manhole's grates on a cell the mask leaves out left
        // the pipes dry (0.00 m3 taken where they take 1.17, exit 0). Such
        // an inlet is named and the run goes on.
        {"a manhole's grates on a cell outside the watershed",
         "pipes",
         "pipes.prj",
         {{"pipes.msk", replaced("1 1 1 1 1 1\n", "1 0 1 1 1 1\n")}},
         {"Warning: pipe-network file pipes.pip, line 8: superjunction 1 has an inlet (inlet type 2) at row "
          "1, column 2, on no cell of the watershed: it takes no water.\n"},
         0},
        {"a node's grates on no cell",
         "pipes",
         "pipes.prj",
         {{"pipes.pip",
           replaced("NODE 2 100.20 98.67 0 0 1 3 0 0", "NODE 2 100.20 98.67 0.5 3 0 0 0.6 0.4")}},
         {"Warning: pipe-network file pipes.pip, line 22: node 2 of superlink 1 has an inlet (inlet type 3) "
          "at row 0, column 0, on no cell of the watershed: it takes no water.\n"},
         0},
        // A grate of no side and no opening takes nothing, one of no side
        // nothing below 30.5 cm, one of no opening nothing above 12.2 cm:
        // the manhole's grates given "0 0" or "0 0.4" took 0.00 m3 where
        // they take 1.17 (exit 0), without a word.
        {"a manhole's grates of no size",
         "pipes",
         "pipes.prj",
         {{"pipes.pip", replaced("1.0 2 1 2 0.6 0.4", "1.0 2 1 2 0 0")}},
         {"Warning: pipe-network file pipes.pip, line 8: the grates of superjunction 1 (inlet type 2) have a "
          "side and an opening diameter of 0: they take no water.\n"},
         0},
        {"a manhole's grates of no side",
         "pipes",
         "pipes.prj",
         {{"pipes.pip", replaced("1.0 2 1 2 0.6 0.4", "1.0 2 1 2 0 0.4")}},
         {"Warning: pipe-network file pipes.pip, line 8: the grates of superjunction 1 (inlet type 2) have a "
          "side of 0: they take no water until it stands 30.5 cm deep on their cell.\n"},
         0},
        {"a node's grates of no opening",
         "pipes",
         "pipes.prj",
         {{"pipes.pip", replaced("NODE 2 100.20 98.67 0 0 1 3 0 0", "NODE 2 100.20 98.67 0.5 3 1 3 0.6 0")}},
         {"Warning: pipe-network file pipes.pip, line 22: the grates of node 2 of superlink 1 (inlet type 3) "
          "have an opening diameter of 0: they take no water once it stands over 12.2 cm deep on their "
          "cell.\n"},
         0},
        // An end node's inlet is not used, the superjunction's serving
        // there: grates given to node 1 took nothing, without a word.
        {"grates at a superlink's end node",
         "pipes",
         "pipes.prj",
         {{"pipes.pip", replaced("NODE 1 100.25 98.75 0 0 1 2 0 0", "NODE 1 100.25 98.75 0 2 1 2 0.6 0.4")}},
         {"Warning: pipe-network file pipes.pip, line 21: node 1 of superlink 1 lies at its upstream "
          "superjunction, whose SJUNC line gives the inlet there: its inlet type 2 is not used.\n"},
         0},
        pip("an inlet type of no kind", replaced("0.0 888 3 5", "0.0 777 3 5"),
            "Error in the pipe-network file pipes.pip, line 10: inlet type \"777\" is not an inlet type (0 "
            "to "
            "10, 888 or 999).\n"),

        // Repeated and misplaced lines.
        pip("a CONNECT line twice", replaced("CONNECT 1 1 2\n", "CONNECT 1 1 2\nCONNECT 1 2 1\n"),
            "Error in the pipe-network file pipes.pip, line 14: a second CONNECT line for superlink 1; the "
            "first is line 13.\n"),
        pip("a node twice", replaced("NODE 3 100.10", "NODE 2 100.10"),
            "Error in the pipe-network file pipes.pip, line 23: node 2 of superlink 1 is given twice.\n"),
        pip("nodes without their SLINK line", replaced("SLINK 1 3\n", ""),
            "Error in the pipe-network file pipes.pip, line 20: NODE line outside a superlink block (NODE "
            "and "
            "PIPE lines follow the SLINK line of their superlink).\n"),

        // An outlet into the weir link of the structure example: the
        // routing passes over a structure's node, and the 3.54 m3 the pipes
        // brought it were lost (overall error 0.051 percent, exit 0).
        {"an outlet into a hydraulic structure",
         "structure",
         "structure.prj",
         {{"structure.prj", appended("STORM_SEWER s.pip\n")},
          {"s.pip", whole("SJUNC 1 100.15 99.50 1.0 10 1 2 0 0\nSJUNC 2 98.90 99.20 0.0 999 2 1 0 0\n"
                          "CONNECT 1 1 2\nSLINK 1 1\nNODE 1 100.15 99.50 0 0 1 2 0 0\n"
                          "NODE 2 98.90 99.20 0 0 3 3 0 0\nPIPE 1 1 0.3 0 0.015 0.013 20 0 0\n")}},
         {"Error in the pipe-network file s.pip: superjunction 2 discharges to channel link 2, a hydraulic "
          "structure, which holds no water; let it discharge to a node of a channel link.\n"}},

        // A location list whose count its file cannot hold.
        {"junction locations beyond the file",
         "pipes",
         "pipes.prj",
         {{"pipes.prj", appended("SUPERLINK_JUNC_LOCATION pipes.jlc\n")},
          {"pipes.jlc", whole("2000000000\n1\n")}},
         {"Error: file pipes.jlc, line 1: the count of locations 2000000000 is more than the"}},

        // The grid-pipe file of leaky pipes.
        {"leaky pipes without a grid-pipe file",
         "pipes",
         "pipes.prj",
         {{"pipes.pip", leaky()}},
         {"Since you have leaky pipes you must include the GRID_PIPE card and grid pipe input file in your "
          "project file"}},
        gpi("grid-pipe header missing", replaced("GRIDPIPEFILE\n", ""),
            "The gridpipe file format is invalid\nError in the grid-pipe file pipes.gpi: its first line must "
            "begin with GRIDPIPEFILE.\n"),
        gpi("an empty grid-pipe file", whole(""),
            "Error in the grid-pipe file pipes.gpi: its first line must begin with GRIDPIPEFILE.\n"),
        gpi("cut after a NUMPIPES line", whole("GRIDPIPEFILE\nPIPECELLS 3\nCELLIJ 1 3\nNUMPIPES 1\n"),
            "Error: file pipes.gpi, line 2: the PIPECELLS 3 is more than the 22 characters left in the file "
            "can hold.\n"),
        gpi("no pipe cells", replaced("PIPECELLS 3", "PIPECELLS 0"),
            "The number of PIPECELLS in the gridpipe (.gpi) file\nmust be greater than 0.  File format "
            "error, program terminating\nError: file pipes.gpi, line 2: the PIPECELLS 0 lies outside 1 to "
            "18.\n"),
        gpi("fewer cells than announced", replaced("PIPECELLS 3", "PIPECELLS 4"),
            "Error in the grid-pipe file pipes.gpi: it has 3 of the 4 cells (CELLIJ lines) its PIPECELLS "
            "line announces (is the file cut short?).\n"),
        gpi("a cell given twice", replaced("CELLIJ 2 4", "CELLIJ 1 3"),
            "Error in the grid-pipe file pipes.gpi, line 6: the cell at row 1, column 3 is given twice; its "
            "first CELLIJ line is line 3.\n"),
        gpi("NUMPIPES too large", replaced("NUMPIPES 1", "NUMPIPES 200000000"),
            "Error: file pipes.gpi, line 4: the NUMPIPES 200000000 lies outside 0 to 4.\n"),
        gpi("an entry missing", replaced("NUMPIPES 1", "NUMPIPES 2"),
            "Error in the grid-pipe file pipes.gpi, line 3: cell 1 has 1 of the 2 SPIPE lines its NUMPIPES "
            "line announces.\n"),
        gpi("a negative factor", replaced("SPIPE 1 2 1.0", "SPIPE 1 2 -1.0"),
            "Error in the grid-pipe file pipes.gpi, line 8: factor is out of range (allowed 0 to 1).\n"),
        gpi("a factor above 1", replaced("SPIPE 1 2 1.0", "SPIPE 1 2 1.5"),
            "Error in the grid-pipe file pipes.gpi, line 8: factor is out of range (allowed 0 to 1).\n"),
        gpi("a factor of no number", replaced("SPIPE 1 2 1.0", "SPIPE 1 2 all"),
            "Error in the grid-pipe file pipes.gpi, line 8: factor is not a number.\n"),
        gpi("a pipe beyond its superlink", replaced("SPIPE 1 3 1.0", "SPIPE 1 4 1.0"),
            "Error in the grid-pipe file pipes.gpi, line 11: pipe is out of range (allowed 1 to 3).\n"),
        gpi("a superlink the network lacks", replaced("SPIPE 1 3 1.0", "SPIPE 2 3 1.0"),
            "Error in the grid-pipe file pipes.gpi, line 11: superlink is out of range (allowed 1 to 1).\n"),
        // A leaky pipe drains over the shares of its length under its
        // cells: half a pipe, or one and a half, drained as a whole one.
        gpi("a leaky pipe's shares adding up to less than 1", replaced("SPIPE 1 2 1.0", "SPIPE 1 2 0.5"),
            "Error in the grid-pipe file pipes.gpi, line 8: the shares of leaky pipe 2 of superlink 1 add up "
            "to "
            "0.5, not 1: a pipe is listed under every cell it crosses, with the share of its length under "
            "that "
            "cell.\n"),
        gpi("a leaky pipe's shares adding up to more than 1",
            replaced("NUMPIPES 1\nSPIPE 1 2 1.0", "NUMPIPES 2\nSPIPE 1 2 1.0\nSPIPE 1 1 0.5"),
            "Error in the grid-pipe file pipes.gpi, line 9: the shares of leaky pipe 1 of superlink 1 add up "
            "to "
            "1.5, not 1 (first listed on line 5): a pipe is listed under every cell it crosses, with the "
            "share "
            "of its length under that cell.\n"),
        // Values after the last of a line were not read.
        gpi("a value after the PIPECELLS count", replaced("PIPECELLS 3", "PIPECELLS 3 4"),
            "Error in the grid-pipe file pipes.gpi, line 2: \"4\" follows the last value of the PIPECELLS "
            "line.\n"),
        gpi("a value after a cell's column", replaced("CELLIJ 2 4", "CELLIJ 2 4 5"),
            "Error in the grid-pipe file pipes.gpi, line 6: \"5\" follows the last value of the CELLIJ "
            "line.\n"),
        gpi("a value after a NUMPIPES count", replaced("NUMPIPES 1", "NUMPIPES 1 1"),
            "Error in the grid-pipe file pipes.gpi, line 4: \"1\" follows the last value of the NUMPIPES "
            "line.\n"),
        gpi("a value after a share", replaced("SPIPE 1 2 1.0", "SPIPE 1 2 0.5 0.5"),
            "Error in the grid-pipe file pipes.gpi, line 8: \"0.5\" follows the last value of the SPIPE "
            "line.\n"),
        {"a cell outside the watershed",
         "pipes",
         "pipes.prj",
         {{"pipes.pip", leaky()},
          {"pipes.prj", appended("GRID_PIPE pipes.gpi\n")},
          {"pipes.gpi", whole(good_gpi)},
          {"pipes.msk", replaced("1 1 1 1 1 1\n", "1 1 0 1 1 1\n")}},
         {"Error in the grid-pipe file pipes.gpi, line 3: the cell at row 1, column 3 lies outside the "
          "watershed mask.\n"}},
        // A drain's depth comes from the ground of its nodes' cells: with
        // node 2 on no cell, pipes 1 and 2 lay 48 m above the table and
        // took 2.9 m3 of the 7.1 m3 the drains take with it on its cell.
        {"a leaky pipe's node on no cell",
         "pipes",
         "pipes.prj",
         {{"pipes.pip", leaky()},
          {"pipes.pip", replaced("NODE 2 100.20 98.67 0 0 1 3 0 0", "NODE 2 100.20 98.67 0 0 0 0 0 0")},
          {"pipes.prj", appended("GRID_PIPE pipes.gpi\n")},
          {"pipes.gpi", whole(good_gpi)}},
         {"Error in the grid-pipe file pipes.gpi, line 5: pipe 1 of superlink 1 has its node 2 at row 0, "
          "column 0, on no cell of the watershed: a drain's depth is taken from the ground of the cells of "
          "its "
          "two nodes.\n"}},
    };
    expect_variants(variants);
}

// A diameter for which no critical depth is found (1 mm: the iteration
// starts 1 mm below the centre, outside so small a pipe) stops the run at its
// first pipe time, status 1, naming the superlink and the file (the message
// named no pipe).
TEST(BadPipeFiles, APipeWithoutACriticalDepthIsNamed)
{
    const example_result r = run_example_variant(
        "pipes", "pipes.prj", {{"pipes.pip", replaced("PIPE 1 1 0.3 0", "PIPE 1 1 0.001 0")}}, {});
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(
        r.output.find("no convergence in culvert critical depth routine\nprogram terminated.\nError: the "
                      "critical depth of a pipe of superlink 1 (diameter 0.001 m) was not found for a flow "
                      "of "),
        std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("m3/s; check its PIPE line in the pipe-network file pipes.pip.\n"),
              std::string::npos)
        << r.output;
}
