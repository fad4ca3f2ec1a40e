// Bad radar grids of a rain event over examples/tiny, run through the
// program: a grid holds its six labelled header lines and exactly rows x
// columns rates, one row a line; each fault stops the run with exit status 1
// naming the file and the place.
#include <gtest/gtest.h>

#include <string>

#include "support/example_variant.h"

using namespace torva_test;

namespace
{

const std::string header =
    "ncols 2\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 100\nNODATA_value -9999\n";
const std::string good_grid = header + "1 2\n3 4\n";

// The tiny plane under a radar event of two periods: first.asc gives the
// grid's size and the first period's rain, second.asc the second's.
example_variant radar(const char* label, const std::string& first, const std::string& second,
                      const std::string& message, int status = 1)
{
    return {label,
            "tiny",
            "tiny.prj",
            {{"tiny.prj", replaced("PRECIP_UNIF\nRAIN_INTENSITY  50.0\nRAIN_DURATION   10\n",
                                   "PRECIP_FILE radar.pre\n")},
             {"radar.pre", whole("EVENT radar\nNRGAG FILES\nNRPDS 3\nRADAR 2000 1 1 12 0 first.asc\n"
                                 "RADAR 2000 1 1 12 5 first.asc\nRADAR 2000 1 1 12 10 second.asc\n")},
             {"first.asc", whole(first)},
             {"second.asc", whole(second)}},
            {message},
            status};
}

} // namespace

TEST(BadRadarGrids, StopTheRunNamingTheFileAndThePlace)
{
    // A refused grid of the second period stops the run after its first
    // steps: the check is on the message and the status.
    const refusal_checks late = {{}, {}, {}};
    expect_variants(
        {
            radar("a row beyond the header", good_grid, header + "1 2\n3 4\n5 6\n",
                  "Error: map second.asc, line 9: \"5\" lies beyond the 2 rows of 2 values that its header "
                  "gives.\n"),
            radar("a value beyond the row", good_grid, header + "1 2 7\n3 4\n",
                  "Error: map second.asc, line 7: \"7\" lies beyond the 2 rows of 2 values that its header "
                  "gives.\n"),
            radar("a short row", good_grid, header + "1\n3 4\n",
                  "Error in reading radar precip file second.asc\nError: row 1, column 2 of radar grid "
                  "second.asc is missing: the row is short.\n"),
            radar("nan", good_grid, header + "1 nan\n3 4\n",
                  "Error: row 1, column 2 of radar grid second.asc holds \"nan\", which is not finite.\n"),
            radar("a misspelt label", good_grid,
                  "ncols 2\nnrows 2\nxllcorner 0\nylcorner 0\ncellsize 100\nNODATA_value -9999\n1 2\n3 4\n",
                  "Error: radar grid second.asc, line 4: the label \"ylcorner\" stands where yllcorner "
                  "belongs.\n"),
            radar("a misspelt label in the first grid",
                  "ncols 2\nnrows 2\nxllcorner 0\nyllcorner 0\ncelsize 100\nNODATA_value -9999\n1 2\n3 4\n",
                  good_grid,
                  "Error: radar grid first.asc, line 5: the label \"celsize\" stands where cellsize "
                  "belongs.\nError: unable to read radar header in file first.asc\n"),
            radar("a header value left over", good_grid,
                  "ncols 2 3\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 100\nNODATA_value -9999\n1 2\n3 4\n",
                  "Error: radar grid second.asc, line 1: \"3\" follows the ncols value.\n"),
            // The no-data value and a rate at or below 0 read as no rain.
            radar("no data, a negative rate and zero", good_grid, header + "-2 -9999\n3 0\n",
                  "Peak rainfall rate read: 76.200000 mm/hr\n", 0),
        },
        late);
}
