// A channel standing above its bank (OVERBANK_FLOW) beside a cell that an
// overland lake has taken: the lake keeps its water as its own volume, not
// in the depth of its cells, so the channel spills nothing onto such a cell
// and takes nothing from it. The spill went onto the cell's depth, which no
// store counts while the lake holds the cell.
#include <gtest/gtest.h>

#include <string>

#include "support/example_variant.h"
#include "support/test_support.h"

using namespace torva_test;

// examples/channel with a pit at row 2, column 3 (ground 99.0 m) holding a
// lake at 99.3 m, the stream row lowered to 99.42 to 99.50 m (the banks top
// out at 99.25 to 99.50 m), 200 mm/h of rain and 2 m3/s entering the
// channel's head: the lake rises over the stream cells beside it while the
// channel runs above its banks.
TEST(OverbankLake, AChannelSpillsNothingOntoACellALakeHolds)
{
    const std::string grid_head = "north: 30.00\nsouth: 0.00\neast: 50.00\nwest: 0.00\nrows: 3\ncols: 5\n";
    const example_result r = run_example_variant(
        "channel", "channel.prj",
        {{"channel.ele", whole(grid_head + "100.20 100.15 100.10 100.05 100.00\n"
                                           "100.10 100.05 99.00 99.95 99.90\n"
                                           "99.50 99.48 99.46 99.44 99.42\n")},
         {"pit.lkm", whole(grid_head + "0 0 0 0 0\n0 0 1 0 0\n0 0 0 0 0\n")},
         {"pit.lak", whole("TORVA_OVERLAND_LAKE_FILE\nLAKE 1 99.3 0\n")},
         {"channel.prj", set_card("RAIN_INTENSITY", "200.0")},
         {"channel.prj", appended("OVERLAND_LAKE_MAP pit.lkm\nOVERLAND_LAKE_FILE pit.lak\nOVERBANK_FLOW\n"
                                  "FIRST_ORDER_CHAN_Q 2.0\n")}},
        {"channel.sum"});
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string& sum = r.files.at("channel.sum");
    // The channel gave the land more than it took: it spilled.
    EXPECT_LT(number_after(sum, "Total lateral inflow into channels="), -1.0) << sum;
    // The lake holds its 30 m3 and the rain of the plane that reached it.
    EXPECT_GT(number_after(sum, "Final volume in overland lakes="), 150.0) << sum;
    EXPECT_NEAR(number_after(sum, "Overland lake mass bal error m^3:"), 0.0, 0.005) << sum;
    EXPECT_NEAR(number_after(sum, "Mass input + original mass:"), number_after(sum, "Mass output + final mass:"),
                1e-4)
        << sum;
    EXPECT_NEAR(number_after(sum, "Overall mass balance error ="), 0.0, 1e-4) << sum;
}
