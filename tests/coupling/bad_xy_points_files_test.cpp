// Bad XY output points files of examples/nested's parent run, given with
// XYBDYOUTPUT_PTS in place of the inset mask: each stops the run with exit
// status 1 naming the file, the line and the cause, before the run writes a
// boundary file that the inset would read without some of its points.
#include <gtest/gtest.h>

#include <string>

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
        points("a point off the grid", "2\n205 15 1\n915 15 2\n",
               "Error: point 2 of the xy output file pts.txt (line 3), x 915 and y 15, lies off the grid of this "
               "model (x 0 to 400, y 0 to 30).\n"),
        points("a word after the count", "2 points\n205 15 1\n215 15 2\n",
               "Error: line 1 of the xy output file pts.txt: \"points\" follows the point count.\n"),
        points("one inset cell named twice", "3\n205 15 1\n215 15 2\n225 15 1\n",
               "Error: lines 2 and 4 of the xy output file pts.txt both name inset cell 1.\n"),
        points("two points and blank lines", "2\n205 15 1\n215 15 2\n\n  \n", "Running....", 0),
    });
}
