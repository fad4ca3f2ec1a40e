// Outlet hydrograph rows of the time-series output step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/file_rec.h"
#include "core/model_state.h"
#include "output/output_steps.h"
#include "support/example_variant.h"
#include "support/test_support.h"

namespace
{

struct hydro_case {
    const char* name;
    int long_term, strict, cfs;
    const char* row;     // OUTLET_HYDRO
    const char* sig_row; // SIG_OUTLET_HYDRO
};

} // namespace

TEST(TimeseriesOutput, OutletHydrographRows)
{
    // 2.5 m3/s at 90 minutes into a run on 2000-01-01 12:00 (Julian 2451545.0625
    // at 13:30); 2000 - 1900 is divisible by 4, so the year has 527,040 minutes.
    // The six-decimal twin writes the time as OUTLET_HYDRO does: with two
    // decimals a decimal year gave every row of 3.65 days "2000.00", and a
    // Julian date every row of 14.4 minutes one time.
    const hydro_case cases[] = {
        {"event", 0, 0, 0, "   90.00     2.500\n", "   90.00     2.500000\n"},
        {"event, Julian", 0, 1, 0, "2451545.06250000     2.500\n", "2451545.06250000     2.500000\n"},
        {"long-term", 1, 0, 0, "   2000.00153689      2.5000\n", "   2000.00153689     2.500000\n"},
        {"long-term, Julian", 1, 1, 0, "2451545.06250000      2.5000\n", "2451545.06250000     2.500000\n"},
        {"event, cubic feet", 0, 0, 1, "   90.00     88.287\n", "   90.00    88.286667\n"},
        {"event, Julian, cubic feet", 0, 1, 1, "2451545.06250000     88.287\n", "2451545.06250000    88.286667\n"},
        {"long-term, cubic feet", 1, 0, 1, "   2000.00153689     88.2867\n", "   2000.00153689    88.286667\n"},
    };
    for (const hydro_case& c : cases) {
        torva_test::scratch_dir dir("hydro");
        auto s = std::make_unique<model_state>();
        ASSERT_TRUE(file_rec_open(s->hydrograph_file, dir.file("q.otl"), "w"));
        ASSERT_TRUE(file_rec_open(s->sig_outlet_hydro_file, dir.file("q6.otl"), "w"));
        s->sig_outlet_hydro = 1;
        s->long_term = c.long_term;
        s->strict_julian_date = c.strict;
        s->qout_cfs = c.cfs;
        s->hyd_freq_steps = 3;
        s->qout = 2.5;
        s->cur_year = 2000;
        s->cur_yday = 1;
        s->cur_hour = 13;
        s->cur_minute = 30;
        s->current_time = 2451545.0625;
        // Rows at steps 0, 3, 6, ...: step 2 writes nothing, step 9 one row.
        s->step_count = 2;
        s->elapsed_min = 60.0;
        timeseries_output_step(*s);
        s->step_count = 9;
        s->elapsed_min = 90.0;
        timeseries_output_step(*s);
        EXPECT_EQ(s->hyd_rows_written, 1) << c.name;
        // Rows are on disk before the files close: they are flushed.
        EXPECT_EQ(torva_test::read_file(dir.file("q.otl")), c.row) << c.name;
        EXPECT_EQ(torva_test::read_file(dir.file("q6.otl")), c.sig_row) << c.name;
    }
}

TEST(TimeseriesOutput, DecimalYearAtTheStartOfAYear)
{
    torva_test::scratch_dir dir("hydro");
    auto s = std::make_unique<model_state>();
    ASSERT_TRUE(file_rec_open(s->hydrograph_file, dir.file("q.otl"), "w"));
    s->long_term = 1;
    s->hyd_freq_steps = 1;
    s->cur_year = 2001;
    s->cur_yday = 1;
    timeseries_output_step(*s);
    EXPECT_EQ(s->output_time, 2001.0);
    s->cur_hour = 12;
    timeseries_output_step(*s);
    EXPECT_DOUBLE_EQ(s->output_time, 2001.0 + 720.0 / 525600.0);
}

// The year's length follows the calendar of the day count: 2100 and 1900
// have no 29 February, so noon of their day 365 lies half a day before the
// year's end. 2100 was taken as 366 days long: 2100.99590164 there.
TEST(TimeseriesOutput, DecimalYearOfCenturyYears)
{
    torva_test::scratch_dir dir("hydro");
    for (const int year : {1900, 2000, 2100}) {
        auto s = std::make_unique<model_state>();
        ASSERT_TRUE(file_rec_open(s->hydrograph_file, dir.file("q.otl"), "w"));
        s->long_term = 1;
        s->hyd_freq_steps = 1;
        s->cur_year = year;
        s->cur_yday = 365;
        s->cur_hour = 12;
        timeseries_output_step(*s);
        const double days = year == 2000 ? 366.0 : 365.0;
        EXPECT_DOUBLE_EQ(s->output_time, year + 364.5 / days) << year;
        file_rec_close(s->hydrograph_file);
    }
}

// A long-term run of 30 s steps with a row every half minute: each row's
// decimal year counts its seconds, 1998 (not a leap year) plus the seconds
// since 1 January over the 525,600 minutes of the year, from 1 July 00:00
// (day 182). The year counted whole minutes only, so each time was written
// twice (1998.49589041 at 00:00:00 and 00:00:30), exit 0.
TEST(TimeseriesOutput, LongTermRowsLessThanAMinuteApartKeepTheirOwnTimes)
{
    using namespace torva_test;
    const example_result r = run_example_variant("longterm", "longterm.prj",
                                                 {{"longterm.prj", set_card("TIMESTEP", "30")},
                                                  {"longterm.prj", set_card("HYD_FREQ", "0.5")},
                                                  {"longterm.prj", set_card("END_TIME", "1998 07 01 00 10")}},
                                                 {"longterm.otl"});
    ASSERT_EQ(r.status, 0) << r.output;
    std::istringstream rows(r.files.at("longterm.otl"));
    std::string line;
    int k = 0;
    for (; std::getline(rows, line); ++k) {
        char expected[40];
        std::snprintf(expected, sizeof expected, "%16.8lf",
                      1998.0 + (181.0 * 86400.0 + 30.0 * k) / (525600.0 * 60.0));
        EXPECT_EQ(line.substr(0, 16), expected) << "row " << k;
    }
    EXPECT_EQ(k, 21); // 00:00 to 00:10
}

TEST(TimeseriesOutput, WellLevelRowsGiveTheHeadsOfTheListedCells)
{
    // A 2 x 2 grid whose cell [2,1] lies outside; wells at [1,2] and [2,1].
    torva_test::scratch_dir dir("wells");
    auto s = std::make_unique<model_state>();
    ASSERT_TRUE(file_rec_open(s->gw_well_level_file, dir.file("wells.out"), "w"));
    s->gw_well_level = 1;
    s->hyd_freq_steps = 1;
    s->elapsed_min = 30.0;
    s->mask.assign(3, 3, 0);
    s->mask[1][1] = 1;
    s->mask[1][2] = 2;
    s->mask[2][2] = 3;
    s->elevgw.assign(3, 0.0);
    s->elevgw[2] = 12.3456789;
    s->num_wells = 2;
    s->well_row.assign(2, 0);
    s->well_column.assign(2, 0);
    s->well_row[1] = 1;
    s->well_column[1] = 2;
    s->well_row[2] = 2;
    s->well_column[2] = 1;
    timeseries_output_step(*s);
    file_rec_close(s->gw_well_level_file);
    EXPECT_EQ(torva_test::read_file(dir.file("wells.out")), "   30.00000000    12.345679     0.000000 \n");
}

// The soil-water series of a long-term accounting column gives its top and
// lower layer contents; a column no deeper than its top layer (10 cm here)
// has one layer, written with 999.99 for the lower one. A column exactly as
// deep as its top layer (SOIL_MOIST_DEPTH equal to TOP_LAYER_DEPTH, or a
// layered soil of no second layer) wrote "-nan" there, its lower water over
// no thickness.
TEST(TimeseriesOutput, SoilWaterRowsGiveOneLayerToAColumnNoDeeperThanItsTopLayer)
{
    torva_test::scratch_dir dir("theta");
    auto s = std::make_unique<model_state>();
    ASSERT_TRUE(file_rec_open(s->out_theta_location_file, dir.file("theta.out"), "w"));
    s->in_theta_location_given = 1;
    s->long_term = 1;
    s->soil_water_acct = 1;
    s->output_time = 1998.5;
    s->top_layer_depth = 10.0;
    s->num_cells = 4;
    const double depth[] = {30.0, 10.0, 5.0, 0.0}, top[] = {2.0, 3.0, 1.0, 0.0}, low[] = {4.0, 0.0, 0.0, 0.0};
    for (dvec* v : {&s->soil_depth, &s->soil_water_top, &s->soil_water_low})
        v->assign(4, 0.0);
    s->num_theta_cells = 4;
    s->cell_loc.assign(4, 0);
    for (int i = 1; i <= 4; ++i) {
        s->soil_depth[i] = depth[i - 1];
        s->soil_water_top[i] = top[i - 1];
        s->soil_water_low[i] = low[i - 1];
        s->cell_loc[i] = i;
    }
    write_soil_moisture_rows(*s);
    file_rec_close(s->out_theta_location_file);
    char expected[256];
    std::snprintf(expected, sizeof expected,
                  "%16.8lf %12.6lf %12.6lf %12.6lf %12.6lf %12.6lf %12.6lf %12.6lf %12.6lf \n", 1998.5, 0.2,
                  0.2, 0.3, 999.99, 0.2, 999.99, 0.0, 999.99);
    EXPECT_EQ(torva_test::read_file(dir.file("theta.out")), expected);
}

// With channel sediment the outlet row carries the wash load of each fine
// class and the sand entries, the TSS row the outlet node's concentration,
// and the location series the node discharges by class and the node's
// concentration.
TEST(TimeseriesOutput, ChannelSedimentRows)
{
    torva_test::scratch_dir dir("sed");
    auto s = std::make_unique<model_state>();
    model_state& m = *s;
    file_rec* recs[4] = {&m.sed.outlet_sed_file, &m.sed.outlet_tss_file, &m.sed.sed_hyd_loc_file,
                         &m.sed.tss_loc_file};
    for (int k = 0; k < 4; ++k)
        ASSERT_TRUE(file_rec_open(*recs[k], dir.file("f" + std::to_string(k)), "w"));
    m.sed.soil_erosion = 1;
    m.chan_sed_on = 1;
    m.hyd_freq_steps = 1;
    m.elapsed_min = 90.0;
    m.num_links = 1;
    m.node_dim = 3;
    m.nx.assign(1, 2);
    m.num_fine_classes = 1;
    m.num_sand_classes = 1;
    m.chan_wash_outlet.assign(1, 0.0);
    m.chan_wash_outlet[1] = 0.25;
    m.chan_sand_outflow.assign(3, 0.0);
    m.chan_sand_outflow[1] = 0.125;
    m.chan_sand_outflow[2] = 0.5;
    m.qsmax.assign(6, 3, 0.0);
    m.qsmax[4][1] = 1.5; // link 1, node 1
    m.qsmax[4][2] = 2.5;
    m.qsmax[4][3] = 3.5;
    m.chan_sed_conc.assign(6, 2, 0.0);
    m.chan_sed_conc[4][0] = 12.5;
    m.chan_sed_conc[5][0] = 40.0; // the outlet node
    m.num_sed_hyd_locations = 1;
    m.slink.assign(1, 1);
    m.snode.assign(1, 1);
    timeseries_output_step(m);
    std::string files[4];
    for (int k = 0; k < 4; ++k) {
        file_rec_close(*recs[k]);
        files[k] = torva_test::read_file(dir.file("f" + std::to_string(k)));
    }
    EXPECT_EQ(files[0], "   90.0000000000     0.2500000000     0.1250000000     0.5000000000\n");
    EXPECT_EQ(files[1], "         90.0000          40.0000 \n");
    EXPECT_EQ(files[2], "   90.00000000     1.5000000000     2.5000000000     3.5000000000 \n");
    EXPECT_EQ(files[3], "   90.00000000          12.5000\n");

    // A concentration as wide as its field keeps a blank before it: two
    // nodes read "150000000000.0000250000000000.0000", one figure.
    ASSERT_TRUE(file_rec_open(m.sed.tss_loc_file, dir.file("wide"), "w"));
    m.chan_sed_conc[4][0] = 1.5e11;
    m.chan_sed_conc[5][0] = 2.5e11;
    m.num_sed_hyd_locations = 2;
    m.slink.assign(2, 1);
    m.snode.assign(2, 1);
    m.snode[2] = 2;
    timeseries_output_step(m);
    file_rec_close(m.sed.tss_loc_file);
    EXPECT_EQ(torva_test::read_file(dir.file("wide")), "   90.00000000  150000000000.0000 250000000000.0000\n");
}

// The stream-aquifer flux rows: the seepage of the interval's groundwater
// steps (m3 per metre of link) over the interval's length, scaled by the
// node spacing; a node listed twice shows its flux twice, and every sum
// starts again after the row.
TEST(TimeseriesOutput, GroundwaterFluxRowsAverageTheIntervalAndClearTheSums)
{
    torva_test::scratch_dir dir("gwflux");
    auto s = std::make_unique<model_state>();
    ASSERT_TRUE(file_rec_open(s->out_gwflux_location_file, dir.file("gwflux.out"), "w"));
    s->in_gwflux_location_given = 1;
    s->hyd_freq_steps = 2;
    s->timestep = 5.0;
    s->step_count = 4;
    s->elapsed_min = 30.0;
    s->link_dx.assign(1, 10.0);
    s->av_qriv.assign(3, 1, 0.0);
    // 0.001 and -0.0005 m3/s a metre over the interval's 10 s.
    s->av_qriv[2][1] = 0.01;
    s->av_qriv[3][1] = -0.005;
    s->num_gwflux_locations = 3;
    s->gwflink.assign(3, 1);
    s->gwfnode.assign(3, 0);
    s->gwfnode[1] = 2;
    s->gwfnode[2] = 3;
    s->gwfnode[3] = 2;
    timeseries_output_step(*s);
    s->step_count = 6;
    timeseries_output_step(*s);
    file_rec_close(s->out_gwflux_location_file);
    EXPECT_EQ(torva_test::read_file(dir.file("gwflux.out")),
              "   30.00000000     0.010000    -0.005000     0.010000 \n"
              "   30.00000000     0.000000     0.000000     0.000000 \n");
}

// The lake series gives on each row the stage of the volume it prints. The
// stage was the one the lake had before the channel routing of the step;
// with 1 m3/s pouring down examples/chlake's ditch into the pond it lagged
// the row's volume by up to 25 mm (99.677 m beside 96.501 m3, whose stage on
// the curve is 99.703 m).
TEST(TimeseriesOutput, LakeRowsGiveTheStageOfTheirVolume)
{
    using namespace torva_test;
    // The pond's rating curve (60 m3 at 99.5 m, 150 m3 at 100 m); without it
    // the pond fills its search list: two cells of 100 m2 from 80 m3 at
    // 99.5 m to the next cells' ground at 100.10 m (200 m3), then four.
    const auto curve = [](double v) { return 99.5 + (v - 60.0) / 180.0; };
    const auto cells = [](double v) {
        return v <= 200.0 ? 99.5 + (v - 80.0) / 200.0 : 100.1 + (v - 200.0) / 400.0;
    };
    struct lake_case {
        const char* label;
        double inflow; // m3/s into the head of the ditch
        bool rated;
        double (*stage)(double);
    };
    const lake_case cases[] = {{"rating curve", 1.0, true, +curve}, {"search list", 3.0, false, +cells}};
    for (const lake_case& c : cases) {
        file_edits edits = {
            {"chlake.prj", appended("CHAN_POINT_INPUT p.pts\nTOT_TIME 5\nCHAN_DEPTH chlake.cdp\n")},
            {"p.pts", whole("NUMPT 1\nPOINT 1 1 " + std::to_string(c.inflow) + "\n")}};
        if (!c.rated)
            edits.push_back({"chlake.chn", replaced("NUMRATE 4\n99.0    0.0   100.0\n99.5   60.0   150.0\n"
                                                    "100.0 150.0   200.0\n101.0 500.0   500.0\n",
                                                    "")});
        const example_result r =
            run_example_variant("chlake", "chlake.prj", edits, {"chlake_lakes.out", "chlake.cdp"});
        ASSERT_EQ(r.status, 0) << c.label << "\n" << r.output;
        // The channel depth file gives the lake link's stage ("-1 stage").
        std::istringstream depths(r.files.at("chlake.cdp"));
        std::vector<double> link_stages;
        std::string line;
        while (std::getline(depths, line))
            if (line.rfind("-1 ", 0) == 0)
                link_stages.push_back(std::stod(line.substr(3)));
        std::istringstream rows(r.files.at("chlake_lakes.out"));
        int count = 0;
        double top = 0.0;
        while (std::getline(rows, line)) {
            double t = 0.0, stage = 0.0, volume = 0.0;
            ASSERT_EQ(std::sscanf(line.c_str(), "%lf %lf %lf", &t, &stage, &volume), 3) << line;
            EXPECT_NEAR(stage, c.stage(volume), 0.0006) << c.label << ": " << line;
            if (count < static_cast<int>(link_stages.size())) {
                EXPECT_NEAR(link_stages[count], c.stage(volume), 2e-5)
                    << c.label << " channel depth file, row " << count;
            }
            top = std::max(top, volume);
            ++count;
        }
        EXPECT_EQ(count, 6) << c.label;
        EXPECT_EQ(link_stages.size(), 6u) << c.label;
        EXPECT_GT(top, c.rated ? 140.0 : 200.0) << c.label; // the second pond rises over its next cells
    }
}

// The depth maps give a channel lake's cells the depth of the stage its
// volume gives, as the lake series does at the same time. They took the
// stage the lake had before the step's channel routing: with 0.2 m3/s down
// examples/chlake's ditch and one-minute steps the map at 3 minutes put the
// pond at 99.593 m where the series, from 88.276 m3, gave 99.657 m.
TEST(TimeseriesOutput, DepthMapsOfALakeAgreeWithItsSeries)
{
    using namespace torva_test;
    const file_edits edits = {
        {"chlake.prj", appended("CHAN_POINT_INPUT p.pts\nTOT_TIME 4\nTIMESTEP 60\nMAP_FREQ 1\nMAP_TYPE 0\n"
                                "DEPTH grids\n")},
        {"p.pts", whole("NUMPT 1\nPOINT 1 1 0.2\n")}};
    std::vector<std::string> keep = {"chlake_lakes.out"};
    // One map a step from the start (maps 1 to 5 at minutes 0 to 4).
    for (int n = 1; n <= 5; ++n)
        keep.push_back("grids/depth.000" + std::to_string(n) + ".asc");
    const example_result r = run_example_variant("chlake", "chlake.prj", edits, keep);
    ASSERT_EQ(r.status, 0) << r.output;
    std::istringstream rows(r.files.at("chlake_lakes.out"));
    std::string line;
    for (int n = 1; n <= 5 && std::getline(rows, line); ++n) {
        double t = 0.0, stage = 0.0, volume = 0.0;
        ASSERT_EQ(std::sscanf(line.c_str(), "%lf %lf %lf", &t, &stage, &volume), 3) << line;
        const std::string& grid = r.files.at(keep[static_cast<std::size_t>(n)]);
        // Row 3, columns 4 and 5 (grounds 99.00 and 99.20 m) are the pond's.
        std::istringstream cells(grid);
        std::string row;
        for (int k = 0; k < 9; ++k)
            std::getline(cells, row);
        double v[7] = {};
        ASSERT_EQ(std::sscanf(row.c_str(), "%lf %lf %lf %lf %lf %lf %lf", &v[0], &v[1], &v[2], &v[3], &v[4],
                              &v[5], &v[6]),
                  7)
            << grid;
        EXPECT_NEAR(99.00 + v[3], stage, 0.0006) << "map " << n << " beside " << line;
        EXPECT_NEAR(99.20 + v[4], stage, 0.0006) << "map " << n << " beside " << line;
    }
}

// An event run of 0.3 s steps with a row every step: 0.005 minutes apart.
// At two decimals rows 1 to 3 all read 0.01 (and both hydrographs gave
// every time two or three rows, exit 0); each row's minutes are 0.005 k.
TEST(TimeseriesOutput, EventRowsLessThanAHundredthOfAMinuteApartKeepTheirOwnTimes)
{
    using namespace torva_test;
    const example_result r = run_example_variant("tiny", "tiny.prj",
                                                 {{"tiny.prj", set_card("TIMESTEP", "0.3")},
                                                  {"tiny.prj", set_card("HYD_FREQ", "0.005")},
                                                  {"tiny.prj", set_card("TOT_TIME", "1")},
                                                  {"tiny.prj", appended("SIG_OUTLET_HYDRO tiny6.otl\n")}},
                                                 {"tiny.otl", "tiny6.otl"});
    ASSERT_EQ(r.status, 0) << r.output;
    for (const char* file : {"tiny.otl", "tiny6.otl"}) {
        std::istringstream rows(r.files.at(file));
        std::string line;
        int k = 0;
        for (; std::getline(rows, line); ++k) {
            char expected[40];
            std::snprintf(expected, sizeof expected, "%14.8lf ", 0.005 * k);
            EXPECT_EQ(line.substr(0, 15), expected) << file << " row " << k;
        }
        EXPECT_EQ(k, 201) << file; // 0 to 1 minute
    }
}
