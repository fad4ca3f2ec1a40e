// Water leaves a wetland through its porous layer on every side and under
// every overland scheme: a face carries K1 x S x h per unit width out of a
// wetland whose water h stands within its layer, whichever of the two cells
// of the face the wetland is.
#include <gtest/gtest.h>

#include <string>

#include "support/example_variant.h"
#include "support/golden_compare.h"

using namespace torva_test;

namespace
{

const std::string tiny_header = "north: 30.00\nsouth: 0.00\neast: 40.00\nwest: 0.00\nrows: 3\ncols: 4\n";

} // namespace

// examples/tiny made level (3 x 4 cells of 10 m), with a wetland on the
// cell at row 2, column 2: 0.1 m of water within a 0.2 m layer of
// conductivity K1 = 8.64 m/day = 1e-4 m/s, the other cells dry, a
// negligible rain (0.001 mm/h for 10 minutes). Each of the wetland's four
// faces carries K1 x (h / dx) x h per metre, so dh/dt = -4 K1 h^2 / dx^2 and
// after 30 minutes h = 0.1 / (1 + 4 K1 0.1 1800 / 100) = 0.099928 m; each
// neighbour took 1e-4 x 0.01 x 0.1 x 10 x 1800 / 100 = 1.8e-5 m. The
// explicit scheme let the water out through the wetland's upper and left
// faces by Manning on its whole depth: it left 0.007 m of the 0.1 m after
// 30 minutes, where the other scheme kept 0.099928.
TEST(WetlandOutflow, AWetlandDrainsThroughItsLayerOnEverySideUnderEveryScheme)
{
    const std::string expected = "north:     30.00\nsouth:      0.00\neast:     40.00\nwest:      0.00\n"
                                 "rows:     3\ncols:     4\n"
                                 "0.000000 0.000018 0.000000 0.000000 \n"
                                 "0.000018 0.099928 0.000018 0.000000 \n"
                                 "0.000000 0.000018 0.000000 0.000000 \n";
    for (const char* overtype : {"ADE", "ADE-PC", "explicit"}) {
        const example_result r = run_example_variant(
            "tiny", "tiny.prj",
            {{"tiny.ele", whole(tiny_header + "100.0 100.0 100.0 100.0\n100.0 100.0 100.0 100.0\n"
                                              "100.0 100.0 100.0 100.0\n")},
             {"wet.idx", whole(tiny_header + "0 0 0 0\n0 1 0 0\n0 0 0 0\n")},
             {"wet.cmt", whole("TORVA_INDEX_MAP_TABLES\nINDEX_MAP wet.idx Wet\nWETLAND_PROPERTIES Wet\n"
                               "NUM_IDS 1\nID\n     1" +
                               std::string(80, ' ') + "100 200 8.64 300 1 0.2 0\n")},
             {"tiny.prj", set_card("RAIN_INTENSITY", "0.001")},
             {"tiny.prj", appended("MAPPING_TABLE wet.cmt\nWRITE_OV_HOTSTART end.ovh\nOVERTYPE " +
                                   std::string(overtype) + "\n")}},
            {"end.ovh"});
        ASSERT_EQ(r.status, 0) << overtype << "\n" << r.output;
        EXPECT_EQ(golden_difference(expected, r.files.at("end.ovh"), golden_tolerance{0.0, 1.5e-6, false}), "")
            << overtype;
    }
}
