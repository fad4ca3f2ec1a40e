// Bad XY output points files of examples/nested's parent run, given with
// XYBDYOUTPUT_PTS in place of the inset mask: each stops the run with exit
// status 1 naming the file, the line and the cause, before the run writes a
// boundary file that the inset would read without some of its points. A
// point off the grid is no fault of the file: it takes the nearest active
// cell, with a warning.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/example_variant.h"

using namespace torva_test;

namespace
{

example_variant points(const char* label, const std::string& text, const std::string& message, int status = 1)
{
    return {label,
            "nested",
            "parent.prj",
            {{"parent.prj", set_card("XYBDYOUTPUT_MASK", "")},
             {"parent.prj", replaced("XYBDYOUTPUT_MASK\n", "XYBDYOUTPUT_PTS pts.txt\n")},
             {"pts.txt", whole(text)}},
            {message},
            status};
}

} // namespace

TEST(BadXyPointsFiles, StopTheRunNamingTheFileAndTheLine)
{
    expect_variants({
        points("fewer points than announced", "3\n205 15 1\n215 15 2\n",
               "Warning!!! The number of points specified in the xy output file is more than the actual points "
               "in the file.\nError: the xy output file pts.txt holds 2 points; line 1 announces 3.\n"),
        points("a value after a point", "2\n205 15 1 9\n215 15 2\n",
               "Error: line 2 of the xy output file pts.txt: \"9\" follows the point's x, y and cell id.\n"),
        points("a line after the last point", "2\n205 15 1\n215 15 2\n300 15 3\n",
               "Error: line 4 of the xy output file pts.txt: \"300\" follows the last of the 2 points that line "
               "1 announces.\n"),
        points("a word after the count", "2 points\n205 15 1\n215 15 2\n",
               "Error: line 1 of the xy output file pts.txt: \"points\" follows the point count.\n"),
        points("a cell id below 1", "2\n205 15 1\n215 15 0\n",
               "Error: line 3 of the xy output file pts.txt: the cell id 0 is not a cell number of the inset "
               "(they count from 1).\n"),
        points("one inset cell named twice", "3\n205 15 1\n215 15 2\n225 15 1\n",
               "Error: lines 2 and 4 of the xy output file pts.txt both name inset cell 1.\n"),
        points("two points and blank lines", "2\n205 15 1\n215 15 2\n\n  \n", "Running....", 0),
    });
}

// Points off the parent's grid (x 0 to 400, y 0 to 30, cells of 10 m) to
// the east and to the north-west: each is warned about and writes, at every
// output time, the depth of the nearest active cell, as the point on that
// cell's centre does.
TEST(BadXyPointsFiles, APointOffTheGridTakesTheNearestActiveCell)
{
    const example_result r = run_example_variant(
        "nested", "parent.prj",
        {{"parent.prj", set_card("XYBDYOUTPUT_MASK", "")},
         {"parent.prj", replaced("XYBDYOUTPUT_MASK\n", "XYBDYOUTPUT_PTS pts.txt\n")},
         {"pts.txt", whole("4\n395 15 1\n915 15 2\n5 25 3\n-50 35 4\n")}},
        {"parent_ov.xy"});
    ASSERT_EQ(r.status, 0) << r.output;
    for (const char* point : {"(x=  915.00, y=   15.00)", "(x=  -50.00, y=   35.00)"})
        EXPECT_NE(r.output.find(std::string("Warning... an XY output point ") + point +
                                " is not located in an active cell. \n    The result will be the value of the "
                                "single nearest neighbor.\n"),
                  std::string::npos)
            << point << "\n" << r.output.substr(0, 3000);
    ASSERT_EQ(r.files.count("parent_ov.xy"), 1u);
    std::istringstream in(r.files.at("parent_ov.xy"));
    std::string line;
    int rows = 0;
    bool outlet_wet = false, apart = false;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        if (w.size() != 9 || w[0].size() != 4 || w[0][0] != '2')
            continue; // the header lines and END_TS
        ++rows;
        EXPECT_EQ(w[6], w[5]) << line;
        EXPECT_EQ(w[8], w[7]) << line;
        outlet_wet = outlet_wet || w[5] != "0.000";
        apart = apart || w[5] != w[7];
    }
    EXPECT_EQ(rows, 151); // every minute from 12:00 to 14:30
    EXPECT_TRUE(outlet_wet && apart) << r.files.at("parent_ov.xy");
}

// An outer run whose XY output cannot be opened (its folder is not there)
// stops at start-up, status 1, naming the card and the file: it went on
// without writing it and ended with status 0, leaving the inset without
// its boundary or with an older run's file.
TEST(BadXyPointsFiles, AnXyOutputThatCannotBeOpenedStopsTheRun)
{
    const auto unopened = [](const char* card, const char* name) {
        return std::string("Error: Unable to open the XY ") + name + " output (" + card +
               ") file.\n  (File: nodir/out.xy)";
    };
    const std::string outputs = "XYBDYOUTPUT_MASK inset.msk\n";
    expect_variants({
        {"overland depths",
         "nested",
         "parent.prj",
         {{"parent.prj", set_card("XYBDYOUTPUT_OVDEP", "nodir/out.xy")}},
         {"Error: XY Overland Flow output file name is not valid\n",
          unopened("XYBDYOUTPUT_OVDEP", "overland depth")}},
        {"stream discharges",
         "channel",
         "channel.prj",
         {{"inset.msk", whole("north: 30\nsouth: 0\neast: 50\nwest: 0\nrows: 3\ncols: 5\n"
                              "0 0 1 1 1\n0 0 1 1 1\n0 0 1 1 1\n")},
          {"channel.prj", appended(outputs + "XYBDYOUTPUT_STFLOW nodir/out.xy\n")}},
         {unopened("XYBDYOUTPUT_STFLOW", "stream hydrograph")}},
        {"groundwater heads",
         "groundwater",
         "gw.prj",
         {{"gw.prj", appended("XYBDYOUTPUT_MASK gw.msk\nXYBDYOUTPUT_GWHEAD nodir/out.xy\n")}},
         {"Error: XY Groundwater output file name is not valid\n",
          unopened("XYBDYOUTPUT_GWHEAD", "groundwater head")}},
    });
}
