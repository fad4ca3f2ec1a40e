// Radar rainfall grids: cells take the radar cell under their centre, rates
// in inches per hour are converted and capped, and a grid that cannot be
// used stops the run.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/julian.h"
#include "core/run_steps.h"
#include "hydromet/hydromet_steps.h"
#include "hydromet/rain_fixture.h"
#include "hydromet/rain_services.h"
#include "support/test_support.h"

using namespace rain_test;

namespace
{

// Two by two radar cells of 1000 m from (0, 0); the northern row first.
const char* const radar_2x2 =
    "ncols 2\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 1000\nNODATA_value -9999\n"
    "0.5 -9999\n5 0.1\n";

struct Radar : testing::Test {
    torva_test::scratch_dir dir{"radar"};
    // Four 30 m cells straddling the centre of the radar grid: their
    // centres lie at x = 985, 1015 and y = 1015, 985.
    std::unique_ptr<model_state> s = grid(2, 2, 30.0);
    std::string out;

    void SetUp() override
    {
        reset_file_name_globals();
        error_state_clear();
        s->grid_west = 970.0;
        s->grid_north = 1030.0;
        torva_test::write_file(dir.file("r.asc"), radar_2x2);
    }
    void TearDown() override
    {
        reset_file_name_globals();
        error_state_clear();
    }

    void fit_radar_to_grid()
    {
        radar_grid& r = s->radar;
        r.model_rows = s->num_rows;
        r.model_cols = s->num_cols;
        r.model_west = s->grid_west;
        r.model_north = s->grid_north;
        r.model_cell = s->gridsize;
        r.num_cells = s->num_cells;
    }
};

} // namespace

TEST_F(Radar, InchesPerHourAreConvertedCappedAndGatheredByCellCentre)
{
    fit_radar_to_grid();
    testing::internal::CaptureStdout();
    ASSERT_EQ(map_cells_to_radar(dir.file("r.asc"), s->radar, s->mask), 0);
    ASSERT_EQ(read_radar_grid(dir.file("r.asc"), s->radar, 0), 0);
    ASSERT_EQ(apply_radar_grid(s->radar, s->rain_rate), 0);
    out = testing::internal::GetCapturedStdout();
    const double inches[] = {0.0, 12.7, 0.0, 100.0, 2.54};
    for (int i = 1; i <= 4; ++i)
        EXPECT_NEAR(s->rain_rate[i], inches[i], 1e-12) << "cell " << i;
    EXPECT_EQ(out, "Warning: really big precip value (127.000000) in cell (1,0) from radar rainfall.\n"
                   " resetting value to 100.0\n"
                   "Peak rainfall rate read: 100.000000 mm/hr\n"
                   "Peak rainfall applied to watershed: 100.000000 mm/hr\n");

    testing::internal::CaptureStdout();
    ASSERT_EQ(read_radar_grid(dir.file("r.asc"), s->radar, 1), 0);
    ASSERT_EQ(apply_radar_grid(s->radar, s->rain_rate), 0);
    testing::internal::GetCapturedStdout();
    const double millimetres[] = {0.0, 0.5, 0.0, 5.0, 0.1};
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(s->rain_rate[i], millimetres[i]) << "cell " << i;
}

TEST_F(Radar, EachGridReadsItsOwnNoDataValue)
{
    // The grids of one event may mark their gaps differently: a value is no
    // rain only where it is its own grid's no-data value. Read with the
    // first grid's, a gap marked 99 rained 99 mm/h.
    const struct {
        const char* first_nodata;
        const char* second_nodata;
        double rates[4]; // cells 1..4 from the second grid "99 -9999 / 3 99", mm/h
    } cases[] = {
        {"-9999", "99", {0.0, 0.0, 3.0, 0.0}},
        {"99", "-9999", {99.0, 0.0, 3.0, 99.0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second_nodata);
        const std::string head =
            "ncols 2\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 1000\nNODATA_value ";
        torva_test::write_file(dir.file("first.asc"), head + c.first_nodata + "\n1 1\n1 1\n");
        torva_test::write_file(dir.file("second.asc"), head + c.second_nodata + "\n99 -9999\n3 99\n");
        s = grid(2, 2, 30.0);
        SetUp();
        fit_radar_to_grid();
        testing::internal::CaptureStdout();
        ASSERT_EQ(map_cells_to_radar(dir.file("first.asc"), s->radar, s->mask), 0);
        ASSERT_EQ(read_radar_grid(dir.file("second.asc"), s->radar, 1), 0);
        ASSERT_EQ(apply_radar_grid(s->radar, s->rain_rate), 0);
        testing::internal::GetCapturedStdout();
        for (int i = 1; i <= 4; ++i)
            EXPECT_EQ(s->rain_rate[i], c.rates[i - 1]) << "cell " << i;
    }
}

TEST_F(Radar, CellSouthOfTheRadarGridStopsWithTheMappingCode)
{
    s->grid_north = 0.0; // centres at y = -15 and -45
    fit_radar_to_grid();
    testing::internal::CaptureStdout();
    EXPECT_EQ(map_cells_to_radar(dir.file("r.asc"), s->radar, s->mask), -1);
    out = testing::internal::GetCapturedStdout();
    // The message of the mapping, then the file, the cell and the grid's extent.
    EXPECT_EQ(out, "Error!! p_I=2, p_J=0\nError: radar grid " + dir.file("r.asc") +
                       " does not cover model cell 1 (row 1, column 1; centre x 985, y -15): the grid spans x 0 to "
                       "2000 and y 0 to 2000 (2 columns and 2 rows of cell size 1000), so the cell falls in its row "
                       "2, column 0 (the last are 1 and 1).\n");
    EXPECT_EQ(error_state.code, err_radar_mapping);
    EXPECT_EQ(error_state.raised, 1);
}

TEST_F(Radar, CellsNorthOrWestOfTheRadarGridAreRefusedAndACentreOnItsEdgeIsTaken)
{
    // The radar grid spans x and y 0 to 2000. A centre beyond its west or
    // north edge had been given the first column or row without a word; a
    // centre on its east or south edge was refused as lying beyond it.
    struct {
        double west, north;
        int result;
        std::string first_line;
        int position; // of every cell's radar value
    } cases[] = {
        {-30.0, 1030.0, -1, "Error!! p_I=0, p_J=-1\n", 0},  // centres at x = -15 and 15
        {970.0, 2030.0, -1, "Error!! p_I=-1, p_J=0\n", 0},  // centres at y = 2015 and 1985
        {-15.0, 2015.0, 0, "", 0},                          // the first centre on both edges
        {1955.0, 45.0, 0, "", 3},                           // the last centre on both edges
        {2015.0, 1030.0, -1, "Error!! p_I=0, p_J=2\n", 0},  // centres at x = 2030 and 2060
    };
    for (const auto& c : cases) {
        SetUp();
        s->grid_west = c.west;
        s->grid_north = c.north;
        fit_radar_to_grid();
        testing::internal::CaptureStdout();
        EXPECT_EQ(map_cells_to_radar(dir.file("r.asc"), s->radar, s->mask), c.result) << c.west;
        out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.substr(0, c.first_line.size()), c.first_line) << c.west;
        if (c.result == 0) {
            EXPECT_EQ(out, "");
            EXPECT_FALSE(error_state.raised);
            // Centres at x = 0 and 30, y = 2000 and 1970: every cell lies
            // in the radar grid's first row and column; at x = 1970 and
            // 2000, y = 30 and 0 in its last (position 1 x 2 + 1).
            for (int i = 1; i <= 4; ++i)
                EXPECT_EQ(s->radar.torva_to_precip[i], c.position) << "cell " << i;
        } else {
            EXPECT_NE(out.find(" does not cover model cell 1 (row 1, column 1;"), std::string::npos) << out;
            EXPECT_EQ(error_state.code, err_radar_mapping);
        }
    }
}

TEST_F(Radar, EventGridThatCannotBeUsedStopsTheRun)
{
    // The third grid of the event has another size, lies elsewhere, has
    // cells of another size (each of these two read into the first grid's
    // cells had put its rain on other cells), or is missing: the cells must
    // not keep the second grid's rain.
    const struct {
        const char* what;
        const char* grid;
        const char* message;
    } cases[] = {
        {"other size",
         "ncols 3\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 1000\nNODATA_value -9999\n1 1 1\n",
         " has 3 columns and 1 rows, the first grid of the event has 2 and 2\n"},
        {"moved",
         "ncols 2\nnrows 2\nxllcorner 1000\nyllcorner 0\ncellsize 1000\nNODATA_value -9999\n1 1\n1 1\n",
         " has its lower-left corner at x 1000, y 0 and cells of 1000, the first grid of the event at x 0, "
         "y 0 and cells of 1000: the cells of the watershed were mapped onto the first grid\n"},
        {"other cells",
         "ncols 2\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 500\nNODATA_value -9999\n1 1\n1 1\n",
         " has its lower-left corner at x 0, y 0 and cells of 500, the first grid of the event at x 0, y 0 "
         "and cells of 1000: the cells of the watershed were mapped onto the first grid\n"},
        {"missing", nullptr, "Error: unable to open radar precip file "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        error_state_clear();
        auto st = grid(2, 2, 30.0);
        st->grid_west = 970.0;
        st->grid_north = 1030.0;
        std::remove(dir.file("r2.asc").c_str());
        if (c.grid)
            torva_test::write_file(dir.file("r2.asc"), c.grid);
        const std::string file = dir.file("radar.pre");
        torva_test::write_file(file, "EVENT radar grids\nNRGAG RadarFiles\nNRPDS 3\n"
                                     "RADAR 2000 6 1 10 0 " +
                                         dir.file("r.asc") +
                                         "\n"
                                         "RADAR 2000 6 1 10 15 " +
                                         dir.file("r.asc") +
                                         "\n"
                                         "RADAR 2000 6 1 10 30 " +
                                         dir.file("r2.asc") + "\n");
        use_precip_file(*st, file);
        testing::internal::CaptureStdout();
        setup_precipitation(*st);
        st->current_time = julian_date(2000, 6, 1, 10, 0, 0.0);
        precip_event_step(*st);
        event_start_step(*st);
        precip_period_step(*st);
        out = testing::internal::GetCapturedStdout();
        ASSERT_EQ(error_state.code, 0) << out;
        EXPECT_EQ(st->num_gages, 1);
        EXPECT_EQ(st->precip_radar, 2);
        EXPECT_NEAR(st->rain_rate[1], 12.7, 1e-12);

        testing::internal::CaptureStdout();
        st->current_time = julian_date(2000, 6, 1, 10, 15, 0.0);
        precip_period_step(*st);
        out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("Reading radar precip file " + dir.file("r2.asc") + ".\n"), std::string::npos)
            << out;
        const std::string message = c.grid ? dir.file("r2.asc") + c.message : c.message;
        EXPECT_NE(out.find(message), std::string::npos) << out;
        EXPECT_EQ(error_state.code, err_stop) << out;
    }
}

TEST_F(Radar, HeaderThatPromisesMoreValuesThanTheFileHoldsIsRefusedBeforeAllocating)
{
    // 4 x 8,000,010 values would claim 256 MB; the file holds four.
    torva_test::write_file(dir.file("big.asc"),
                           "ncols 4\nnrows 8000010\nxllcorner 0\nyllcorner 0\ncellsize 1000\nNODATA_value -9999\n"
                           "1 2 3 4\n");
    radar_grid r;
    testing::internal::CaptureStdout();
    EXPECT_EQ(read_radar_header(r, dir.file("big.asc")), -1);
    out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Error: the header of radar grid " + dir.file("big.asc") +
                       " gives 4 columns and 8000010 rows, more values than the file holds.\n");
    EXPECT_TRUE(r.precip_data.empty());

    // The exact grid fits: 2 x 2 values in the smallest file.
    torva_test::write_file(dir.file("small.asc"),
                           "ncols 2\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 1000\nNODATA_value -9999\n1 2\n3 4");
    EXPECT_EQ(read_radar_header(r, dir.file("small.asc")), 0);
    EXPECT_EQ(r.precip_data.size(), 4u);
}
