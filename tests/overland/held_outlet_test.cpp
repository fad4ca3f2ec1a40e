// An outlet cell held at a surface above its ground (OVERLAND_BOUNDARY type
// 3) feeds the cell upstream until that cell stands as high: its outlet
// volume is below 0 for those steps. The ADE schemes' outlet volume below 0
// was taken for their error return, and the overland step stopped there
// without an error: its clock never ran again, so the rain stopped after
// the first step and the run went on to its end with exit status 0.
#include <gtest/gtest.h>

#include <string>

#include "support/example_variant.h"
#include "support/test_support.h"

using namespace torva_test;

TEST(HeldOutlet, AnOutletHeldAboveItsGroundFeedsTheLandAndTheRunGoesOn)
{
    // examples/strip (60 cells of 10 m falling 0.1 m a cell, the outlet's
    // ground at 94.1 m) with the outlet held at 94.5 m.
    std::string idx = "north: 10.00\nsouth: 0.00\neast: 600.00\nwest: 0.00\nrows: 1\ncols: 60\n";
    for (int c = 1; c <= 60; ++c)
        idx += c == 60 ? "2\n" : "1 ";
    const std::string pad(70, ' ');
    const file_edits edits = {
        {"strip_bc.idx", whole(idx)},
        {"strip_bc.ts", whole("TORVA_TS\nlevel\nABSOLUTE\n2000 1 1 0 0 94.5\nEND_TS\n")},
        {"strip_bc.cmt", whole("TORVA_INDEX_MAP_TABLES\nINDEX_MAP  strip_bc.idx  \"B\"\n\n"
                               "TIME_SERIES_INDEX\nNUM_IDS 1\nID    NAME\n1     level\n\n"
                               "OVERLAND_BOUNDARY \"B\"\nNUM_IDS 2\nID    DESCRIPTION\n"
                               "1     none      " + pad + "0     0\n"
                               "2     held      " + pad + "3     1\n")}};
    for (const char* scheme : {"ade", "ade-pc"}) {
        SCOPED_TRACE(scheme);
        file_edits e = edits;
        e.push_back({"strip_bc.prj", appended(std::string("OVERTYPE ") + scheme + "\n")});
        if (std::string(scheme) == "ade-pc")
            e.push_back({"strip_bc.prj", set_card("TIMESTEP", "1")}); // stable for its one pass
        const example_result r = run_example_variant("strip", "strip_bc.prj", e, {"strip_bc.sum"});
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string& sum = r.files.at("strip_bc.sum");
        // 50 mm/h for 90 minutes on 6,000 m2; the fill of 0.4 m over the
        // outlet's 100 m2; the rain on the held cell (7.5 m3) leaves through it.
        EXPECT_NEAR(number_after(sum, "Total amount of precip="), 450.0, 0.005) << sum;
        EXPECT_NEAR(number_after(sum, "Volume gained from specified head boundary:"), 40.0, 0.005) << sum;
        EXPECT_NEAR(number_after(sum, "Volume lost to specified head boundary:"), 7.5, 0.005) << sum;
        EXPECT_NEAR(number_after(sum, "Overall mass balance error ="), 0.0, 1e-4) << sum;
    }
}
