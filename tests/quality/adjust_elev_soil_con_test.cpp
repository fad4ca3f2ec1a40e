// ADJUST_ELEV moves the ground by the net of each step's erosion and
// deposition, with SOIL_CON_TRANS as without it. With it the step's eroded
// and deposited volumes were kept for a sediment-bound constituent step that
// never ran without SEDIMENT_CONTAM: they grew over the run and every step
// booked their running sums again. The contaminant example's plane made to
// erode lowered its ground by 1.327 m3 where 0.0048 m3 of sediment left it
// (and its NET_SED_VOLUME maps read -1.63 mm on a cell that lost 0.01 mm).
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "quality/contaminant_example_files.h"
#include "support/example_variant.h"
#include "support/test_support.h"

using namespace torva_test;

namespace
{

const auto* const erosion_tables = contaminant_example::erosion_tables;

// The sum of a grid's values after its six header lines.
double grid_sum(const std::string& grid)
{
    std::istringstream in(grid);
    std::string line;
    for (int i = 0; i < 6; ++i)
        std::getline(in, line);
    double sum = 0.0;
    double v = 0.0;
    while (in >> v)
        sum += v;
    return sum;
}

} // namespace

TEST(AdjustElevSoilConstituents, TheGroundMovesByTheSedimentThatLeftIt)
{
    const std::string ground = read_file(std::string(TORVA_EXAMPLES) + "/contaminant/contam.ele");
    std::string adjusted[2];
    for (int soil = 0; soil < 2; ++soil) {
        SCOPED_TRACE(soil ? "with SOIL_CON_TRANS" : "without SOIL_CON_TRANS");
        file_edits edits = {
            {"contam.cmt", replaced("INDEX_MAP contam.idx \"Plane\"\n",
                                    "INDEX_MAP contam.idx \"Plane\"\nINDEX_MAP contam.idx Soils\n")},
            {"contam.cmt", appended(erosion_tables)},
            {"contam.prj",
             appended("SOIL_EROSION 3\nSAND_SIZE 0.0625\nWATER_TEMP 20\nSED_POROSITY 0.4\n"
                      "OUTLET_SED_FLUX contam.sed\nMIXING_LAYER_DEPTH 1.0\nADJUST_ELEV adj.ele\n")},
        };
        if (!soil)
            edits.push_back({"contam.prj", drop_card("SOIL_CON_TRANS")});
        const example_result r =
            run_example_variant("contaminant", "contam.prj", edits, {"contam.sum", "adj.ele"});
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string& sum = r.files.at("contam.sum");
        const std::string run = sum.substr(sum.rfind("Overland Sediment Summary"));
        // What left the ground: still suspended or gone through the outlet.
        double left = 0.0;
        for (const char* k : {"1", "2", "3"}) {
            left += number_after(run, std::string("Total sediment ") + k + " remaining in suspension:");
            left += number_after(run, std::string("Total sediment ") + k + " routed through outlet");
        }
        EXPECT_GT(left, 0.004) << run;
        adjusted[soil] = r.files.at("adj.ele");
        // 24 cells of 100 m2, each elevation rounded to 1e-6 m.
        EXPECT_NEAR((grid_sum(adjusted[soil]) - grid_sum(ground)) * 100.0, -left, 24 * 0.5e-6 * 100.0)
            << adjusted[soil];
    }
    EXPECT_EQ(adjusted[1], adjusted[0]);
}
