// The overland rows of the time-series output: cell depth and discharge at
// the IN_CELLDEPDIS_LOCATION cells, overland depths and water surfaces at
// listed grid positions, one row per output time. Over the cells a channel
// lake holds they give the lake's water, as the depth maps do.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "core/model_state.h"
#include "output/output_steps.h"
#include "support/example_variant.h"
#include "support/test_support.h"

using namespace torva_test;

namespace
{

struct OverlandSeries : testing::Test {
    scratch_dir dir{"ovseries"};
    model_state s;

    void SetUp() override
    {
        // 2 x 2 cells of 10 m; the grid position (1, 2) is outside.
        s.num_rows = 2;
        s.num_cols = 2;
        s.num_cells = 3;
        s.mask.assign(2, 2, 0);
        s.mask[1][1] = 1;
        s.mask[2][1] = 2;
        s.mask[2][2] = 3;
        s.ov_depth.assign(3, 0.0);
        s.ground_elev.assign(3, 0.0);
        s.ov_qx.assign(3, 0.0);
        s.ov_qy.assign(3, 0.0);
        for (int i = 1; i <= 3; ++i) {
            s.ov_depth[i] = 0.01 * i;
            s.ground_elev[i] = 100.0 + i;
        }
        s.ov_qx[2] = 0.3;
        s.ov_qy[2] = 0.4;
        s.hyd_freq_steps = 2;
        s.qout_cfs_factor = 35.314667;

        s.in_celldepdis_location_given = 1;
        s.num_cell_locations = 2;
        s.gnumlocater.assign(2, 0);
        s.gnumlocater[1] = 2;
        s.gnumlocater[2] = 3;
        s.overland_depths = 1;
        s.num_overland_depth_cells = 2;
        s.overland_depth_row.assign(2, 0);
        s.overland_depth_col.assign(2, 0);
        s.overland_depth_row[1] = 2;
        s.overland_depth_col[1] = 2;
        s.overland_depth_row[2] = 1;
        s.overland_depth_col[2] = 2;
        s.overland_wse = 1;
        s.num_overland_wse_cells = 1;
        s.overland_wse_row.assign(1, 1);
        s.overland_wse_col.assign(1, 1);
        ASSERT_TRUE(file_rec_open(s.out_celldepdis_location_file, dir.file("cell.out"), "w"));
        ASSERT_TRUE(file_rec_open(s.overland_depths_file, dir.file("depth.out"), "w"));
        ASSERT_TRUE(file_rec_open(s.overland_wse_file, dir.file("wse.out"), "w"));
    }

    // Calls the step at steps 0..3 (elapsed minutes 0, 1, 2, 3).
    void run_steps()
    {
        for (int n = 0; n < 4; ++n) {
            s.step_count = n;
            s.elapsed_min = n;
            timeseries_output_step(s);
        }
        for (file_rec* f : {&s.out_celldepdis_location_file, &s.overland_depths_file, &s.overland_wse_file})
            file_rec_close(*f);
    }
};

} // namespace

TEST_F(OverlandSeries, OneRowPerOutputTime)
{
    run_steps();
    EXPECT_EQ(read_file(dir.file("cell.out")),
              // time, five blanks, depths, eight blanks, discharges
              "    0.00000000"
              "     "
              "    0.020000      0.030000  "
              "        "
              "    0.500000      0.000000  \n"
              "    2.00000000"
              "     "
              "    0.020000      0.030000  "
              "        "
              "    0.500000      0.000000  \n");
    EXPECT_EQ(read_file(dir.file("depth.out")), "    0.00000000     0.030000     0.000000 \n"
                                                "    2.00000000     0.030000     0.000000 \n");
    EXPECT_EQ(read_file(dir.file("wse.out")), "    0.00000000   101.010000 \n    2.00000000   101.010000 \n");
}

TEST_F(OverlandSeries, CubicFeetLeaveOnlyTheDischarges)
{
    s.qout_cfs = 1;
    s.long_term = 1;
    s.strict_julian_date = 1;
    s.current_time = 2451545.25;
    run_steps();
    EXPECT_EQ(read_file(dir.file("cell.out")), "2451545.25000000"
                                               "     "
                                               "        "
                                               "   17.657334      0.000000  \n"
                                               "2451545.25000000"
                                               "     "
                                               "        "
                                               "   17.657334      0.000000  \n");
    // Depths and water surfaces are never converted.
    EXPECT_EQ(read_file(dir.file("wse.out")),
              "2451545.25000000   101.010000 \n2451545.25000000   101.010000 \n");
}

namespace
{

// The numbers of each line of a series file.
std::vector<std::vector<double>> series_rows(const std::string& text)
{
    std::vector<std::vector<double>> rows;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::vector<double> row;
        double v = 0.0;
        while (fields >> v)
            row.push_back(v);
        rows.push_back(row);
    }
    return rows;
}

} // namespace

// examples/chlake: the pond (lake 1) holds the cells of row 3, columns 4 and
// 5 (ground 99.0 and 99.2 m) from its start at 99.5 m, and rises under the
// rain. At every output time the depth series there read the pond's stage
// less the ground, and the water surface its stage, as the lake series
// gives it; a cell beside it (row 3, column 3) keeps its overland depth.
TEST(OverlandSeriesExample, CellsOfAChannelLakeShowTheLakesWater)
{
    const example_result r = run_example_variant(
        "chlake", "chlake.prj",
        {{"cells.loc", whole("3\n3 4\n3 5\n3 3\n")},
         {"chlake.prj", appended("OVERLAND_DEPTH_LOCATION cells.loc\nOVERLAND_DEPTHS cells.dep\n"
                                 "OVERLAND_WSE_LOCATION cells.loc\nOVERLAND_WSE cells.wse\n"
                                 "IN_CELLDEPDIS_LOCATION cells.loc\nOUT_CELLDEPDIS_LOCATION cells.cdd\n")}},
        {"chlake_lakes.out", "cells.dep", "cells.wse", "cells.cdd"});
    ASSERT_EQ(r.status, 0) << r.output.substr(r.output.size() > 3000 ? r.output.size() - 3000 : 0);
    const auto lakes = series_rows(r.files.at("chlake_lakes.out"));
    const auto depths = series_rows(r.files.at("cells.dep"));
    const auto surfaces = series_rows(r.files.at("cells.wse"));
    const auto cells = series_rows(r.files.at("cells.cdd"));
    ASSERT_EQ(lakes.size(), 91u);
    ASSERT_EQ(depths.size(), lakes.size());
    ASSERT_EQ(surfaces.size(), lakes.size());
    ASSERT_EQ(cells.size(), lakes.size());
    EXPECT_NEAR(lakes.front()[1], 99.5, 0.0005);
    EXPECT_GT(lakes.back()[1], 99.6);
    for (std::size_t i = 0; i < lakes.size(); ++i) {
        ASSERT_EQ(lakes[i].size(), 3u);
        ASSERT_EQ(depths[i].size(), 4u);
        ASSERT_EQ(surfaces[i].size(), 4u);
        ASSERT_EQ(cells[i].size(), 7u); // time, three depths, three discharges
        const double stage = lakes[i][1]; // three decimals
        EXPECT_NEAR(surfaces[i][1], stage, 0.0005) << "row " << i;
        EXPECT_NEAR(surfaces[i][2], stage, 0.0005) << "row " << i;
        EXPECT_NEAR(depths[i][1], stage - 99.0, 0.0005) << "row " << i;
        EXPECT_NEAR(depths[i][2], stage - 99.2, 0.0005) << "row " << i;
        EXPECT_EQ(cells[i][1], depths[i][1]) << "row " << i;
        EXPECT_EQ(cells[i][2], depths[i][2]) << "row " << i;
        // Beside the pond: its own overland depth, its surface on its ground.
        EXPECT_LT(depths[i][3], 0.01) << "row " << i;
        EXPECT_EQ(cells[i][3], depths[i][3]) << "row " << i;
        EXPECT_NEAR(surfaces[i][3] - depths[i][3], surfaces[0][3] - depths[0][3], 1e-6) << "row " << i;
    }
}
