// The rain step: rain volume onto the cells, through the canopy, into lakes
// and out through head boundaries; interception by its worked numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "hydromet/hydromet_steps.h"
#include "hydromet/rain_fixture.h"
#include "hydromet/rain_services.h"
#include "support/example_variant.h"
#include "support/test_support.h"

using namespace rain_test;

namespace
{

// One overland step of 30 s, due now, on 30 m cells.
std::unique_ptr<model_state> raining_grid(int cells)
{
    auto s = grid(1, cells, 30.0);
    s->rain_state = 1;
    s->current_time = 2451545.0;
    s->ov_next = s->current_time;
    s->ov_last = s->current_time - 30.0 / 86400.0;
    s->rain_block_sums.assign(static_cast<size_t>(rain_blocks(cells)) * rain_block_values, 0.0);
    return s;
}

} // namespace

TEST(RainApply, RainGoesToDepthsBoundariesAndLakes)
{
    error_state_clear();
    auto s = raining_grid(4);
    for (int i = 1; i <= 4; ++i)
        s->rain_rate[i] = 12.0;
    s->ov_boundary = 1;
    s->boundary_type.assign(4, 0);
    s->boundary_type[2] = 3; // specified head: the rain leaves the watershed
    s->ovr_flow_block = 1;
    s->ov_block_frac.assign(4, 0.0);
    s->ov_block_frac[3] = 0.25;
    s->chan_lakes = 1;
    s->lake_mask.assign(4, 0);
    s->lake_mask[4] = 1;
    s->lake_volume.assign(1, 0.0);
    s->chan_con_trans = 1; // the lake's rain volume is kept for its constituents
    s->lake_precip_conc.assign(1, 0.0);
    s->awaiting_rain = 1;
    s->elapsed_min = 7.5;

    precip_apply_step(*s);
    ASSERT_EQ(error_state.code, 0);
    const double depth = 12.0 * 30.0 / 3.6e6; // 0.1 mm
    const double volume = depth * 900.0;      // 0.09 m3
    EXPECT_DOUBLE_EQ(s->ov_depth[1], depth);
    EXPECT_EQ(s->ov_depth[2], 0.0);
    EXPECT_DOUBLE_EQ(s->head_bc_out_total, volume);
    // The blocked cell's rain gathers on its open three quarters.
    EXPECT_DOUBLE_EQ(s->ov_depth[3], depth / 0.75);
    EXPECT_EQ(s->ov_depth[4], 0.0);
    EXPECT_DOUBLE_EQ(s->lake_volume[1], volume);
    EXPECT_DOUBLE_EQ(s->lake_rain_vol, volume);
    EXPECT_DOUBLE_EQ(s->lake_precip_conc[1], volume);
    // The blocked cell still counts its rain whole; the lake's rain is not
    // event rain on the land.
    EXPECT_DOUBLE_EQ(s->rain_vol, 3.0 * volume);
    EXPECT_DOUBLE_EQ(s->precip_total, 4.0 * volume);
    EXPECT_EQ(s->rain_steps, 1);
    EXPECT_EQ(s->awaiting_rain, 0);
    EXPECT_EQ(s->rain_start_min, 7.5);

    // Not due, or no rain: nothing happens.
    s->current_time += 10.0 / 86400.0;
    precip_apply_step(*s);
    EXPECT_DOUBLE_EQ(s->ov_depth[1], depth);
}

// The step's volumes summed by blocks in parallel are those of one thread,
// bit for bit, and within rounding of an exact sum: the same few volumes
// over and over, which a plain sum rounds the same way each time (it is
// 3e-15 of the total off here).
TEST(RainApply, TheVolumesOfBlocksInParallelAreThoseOfOneThread)
{
    const int cells = 50001;
    std::unique_ptr<model_state> runs[2] = {raining_grid(cells), raining_grid(cells)};
    runs[1]->rain_block_sums.clear(); // no room: the blocks one after another
    long double exact = 0.0L;
    for (auto& s : runs) {
        error_state_clear();
        exact = 0.0L;
        for (int i = 1; i <= cells; ++i) {
            s->rain_rate[i] = i % 3 == 0 ? 13.7 : 0.1 * 13.7;
            exact += static_cast<long double>(s->rain_rate[i] * 30.0 * 900.0 / 3.6e6);
        }
        precip_apply_step(*s);
        ASSERT_EQ(error_state.code, 0);
    }
    EXPECT_EQ(runs[0]->precip_total, runs[1]->precip_total);
    EXPECT_EQ(runs[0]->rain_vol, runs[1]->rain_vol);
    EXPECT_EQ(runs[0]->event_rain_sum, runs[1]->event_rain_sum);
    EXPECT_NEAR(runs[0]->precip_total, static_cast<double>(exact), 2e-15 * static_cast<double>(exact));
    EXPECT_EQ(runs[0]->precip_total, runs[0]->rain_vol);
}

// A bad depth stops the run and names the first bad cell in cell order,
// whether the cells run one after another (with lakes) or in parallel.
TEST(RainApply, TheFirstBadCellStopsTheRun)
{
    const std::string negative = "A negative depth has been detected for overland cell %d after applying "
                                 "rainfall, check your rainfall input for negative values\n";
    const std::string not_real =
        "A non-real number for water depth has been detected for overland cell %d after applying rainfall\n";
    struct bad_case {
        int cells;
        bool lakes;
        std::vector<std::pair<int, double>> rates; // cell, rate (mm/h); the others 12
        const std::string* message;
        int named;
    };
    const double nan = std::nan("");
    const std::vector<bad_case> cases = {
        {2, false, {{2, -5.0}}, &negative, 2},
        {3, true, {{2, nan}, {3, -5.0}}, &not_real, 2},
        {40000, false, {{30000, -5.0}, {20000, -7.0}}, &negative, 20000},
        {40000, false, {{30000, -5.0}, {20001, nan}}, &not_real, 20001},
    };
    for (const bad_case& c : cases) {
        error_state_clear();
        auto s = raining_grid(c.cells);
        for (int i = 1; i <= c.cells; ++i)
            s->rain_rate[i] = 12.0;
        if (c.lakes) {
            s->chan_lakes = 1;
            s->lake_mask.assign(c.cells, 0);
            s->lake_volume.assign(1, 0.0);
        }
        double sum = 0.0;
        for (const auto& [cell, rate] : c.rates) {
            s->rain_rate[cell] = rate;
            sum += rate;
        }
        testing::internal::CaptureStdout();
        precip_apply_step(*s);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(error_state.code, err_stop) << c.cells;
        char expected[256];
        std::snprintf(expected, sizeof expected, c.message->c_str(), c.named);
        EXPECT_EQ(out, expected) << c.cells;
        // In parallel every cell has taken its rain, and the booked volume
        // is theirs: the balance of the stopped run still closes.
        if (c.cells > 1000 && std::isfinite(sum)) {
            const int good = c.cells - static_cast<int>(c.rates.size());
            const double volume = (12.0 * good + sum) * 30.0 / 3.6e6 * 900.0;
            EXPECT_NEAR(s->precip_total, volume, 1e-9 * volume);
            EXPECT_DOUBLE_EQ(s->ov_depth[c.cells], 12.0 * 30.0 / 3.6e6);
        }
        error_state_clear();
    }
}

// A step in which no rain falls (every rate 0) changes no total and no
// depth but one of -0, which takes the +0 of a cell's zero rain as 0 + (-0)
// would (a head boundary takes no rain; a rate of -0 adds -0); a bad depth
// the routing left still stops the run at the first bad cell in cell order,
// on one thread and in parallel, from a gauge and from a precipitation file.
TEST(RainApply, AStepWithoutRainKeepsTheDepthsTotalsAndStops)
{
    // The routing left the negative depth, not the rain (it was blamed on
    // the rainfall input).
    const std::string negative = "Error: the overland routing left a negative depth, -0.001 m, in overland cell "
                                 "%d; the rain the cell took is not below zero.\n";
    const std::string not_real =
        "A non-real number for water depth has been detected for overland cell %d after applying rainfall\n";
    struct dry_case {
        int cells;
        bool file;
        std::vector<std::pair<int, double>> depths; // cell, depth before the step
        const std::string* message;                 // none: the step goes on
        int named;
    };
    const double nan = std::nan("");
    const std::vector<dry_case> cases = {
        {6, false, {}, nullptr, 0},
        {40000, false, {}, nullptr, 0},
        {40000, true, {}, nullptr, 0},
        {6, false, {{4, -1e-3}, {2, nan}}, &not_real, 2},
        {40000, false, {{39000, nan}, {20001, -1e-3}}, &negative, 20001},
        {40000, true, {{30000, -1e-3}, {5000, nan}}, &not_real, 5000},
    };
    for (const dry_case& c : cases) {
        error_state_clear();
        auto s = raining_grid(c.cells);
        if (c.file) {
            s->precip_file_on = 1;
            s->rain_pending.assign(c.cells, 0.0);
            s->rain_step_rate.assign(c.cells, 3.0); // the last step's rates
            s->rain_mark = s->ov_last;
        }
        s->ov_boundary = 1;
        s->boundary_type.assign(c.cells, 0);
        s->boundary_type[3] = 9; // a head boundary keeps its -0
        s->rain_rate[5] = -0.0;  // and so does a cell with a rate of -0
        for (int i = 1; i <= 5; ++i)
            s->ov_depth[i] = -0.0;
        s->ov_depth[c.cells] = -0.0;
        s->ov_depth[1] = 0.25;
        for (const auto& [cell, depth] : c.depths)
            s->ov_depth[cell] = depth;
        s->precip_total = 7.0;
        s->rain_vol = 6.0;
        s->head_bc_out_total = 1.0;
        s->event_rain_sum = 0.0; // no rain yet in this event
        testing::internal::CaptureStdout();
        precip_apply_step(*s);
        const std::string out = testing::internal::GetCapturedStdout();
        if (c.message) {
            char expected[256];
            std::snprintf(expected, sizeof expected, c.message->c_str(), c.named);
            EXPECT_EQ(out, expected) << c.cells;
            EXPECT_EQ(error_state.code, err_stop) << c.cells;
        } else {
            EXPECT_EQ(out, "") << c.cells;
            EXPECT_EQ(error_state.code, 0) << c.cells;
            EXPECT_EQ(s->ov_depth[1], 0.25);
            EXPECT_FALSE(std::signbit(s->ov_depth[2])) << c.cells;
            EXPECT_TRUE(std::signbit(s->ov_depth[3])) << c.cells;
            EXPECT_FALSE(std::signbit(s->ov_depth[c.cells])) << c.cells;
            // A file's mean rate of the cell is +0 whatever its rate.
            EXPECT_EQ(std::signbit(s->ov_depth[5]), !c.file) << c.cells;
            EXPECT_EQ(s->rain_steps, 0);
        }
        EXPECT_EQ(s->precip_total, 7.0);
        EXPECT_EQ(s->rain_vol, 6.0);
        EXPECT_EQ(s->head_bc_out_total, 1.0);
        EXPECT_EQ(s->event_rain_sum, 0.0);
        if (c.file) {
            // The step's mean rates are 0 again, for the constituents.
            EXPECT_EQ(s->rain_step_rate[1], 0.0);
            EXPECT_EQ(s->rain_step_rate[c.cells], 0.0);
        }
        error_state_clear();
    }
}

// A precipitation file's steps: rain banked before a step falls although
// the rate is 0 by then, and a step without rain after a wet one leaves
// every mean rate 0.
TEST(RainApply, AFilesBankedRainFallsAndDryStepsClearTheRates)
{
    error_state_clear();
    const int cells = 20000;
    auto s = raining_grid(cells);
    s->precip_file_on = 1;
    s->rain_pending.assign(cells, 0.0);
    s->rain_step_rate.assign(cells, 0.0);
    s->rain_mark = s->ov_last;
    const double step = 30.0 / 86400.0;
    const auto next = [&] {
        s->ov_last = s->current_time;
        s->current_time += step;
        s->ov_next = s->current_time;
    };
    precip_apply_step(*s); // dry
    next();
    s->rain_pending[7] = 36.0 * 30.0; // 36 mm/h banked over the whole step
    s->rain_pending_on = 1;
    precip_apply_step(*s);
    ASSERT_EQ(error_state.code, 0);
    EXPECT_DOUBLE_EQ(s->ov_depth[7], 36.0 * 30.0 / 3.6e6);
    EXPECT_EQ(s->rain_step_rate[7], 36.0);
    EXPECT_EQ(s->ov_depth[8], 0.0);
    next();
    precip_apply_step(*s); // dry: nothing banked, rate 0
    EXPECT_EQ(s->rain_step_rate[7], 0.0);
    EXPECT_DOUBLE_EQ(s->ov_depth[7], 36.0 * 30.0 / 3.6e6);
    next();
    s->rain_rate[9] = 72.0;
    precip_apply_step(*s);
    EXPECT_EQ(s->rain_step_rate[9], 72.0);
    EXPECT_DOUBLE_EQ(s->ov_depth[9], 72.0 * 30.0 / 3.6e6);
    EXPECT_DOUBLE_EQ(s->precip_total, (36.0 + 72.0) * 30.0 / 3.6e6 * 900.0);
}

TEST(Interception, StorageFillsFirstThenAFractionIsHeld)
{
    // Capacity 2 mm, coefficient 0.1, over a 360 s step on 10 m cells.
    // Cell 1 holds nothing and gets 10 mm/h (1 mm): all of it is held.
    // Cell 2 holds 1.5 mm and gets 3 mm: 0.5 mm fills the store, 0.25 mm
    // more is held and 2.25 mm passes.
    // Cell 3 is a channel-lake cell: its rain passes whole.
    const int n = 3;
    dvec cap, coeff, gross, net, held;
    cap.assign(n, 2.0);
    coeff.assign(n, 0.1);
    gross.assign(n, 10.0);
    gross[2] = 30.0;
    net.assign(n, -1.0);
    held.assign(n, 0.0);
    held[2] = 1.5;
    ivec lakes;
    lakes.assign(n, 0);
    lakes[3] = 2;
    double total = 0.0;
    intercept_rain(n, 360.0, cap, coeff, gross, net, held, total, 10.0, interception_season{}, 1, lakes);

    EXPECT_EQ(net[1], 0.0);
    EXPECT_DOUBLE_EQ(held[1], 1.0);
    EXPECT_DOUBLE_EQ(net[2] * 360.0 / 3600.0, 0.9 * 2.5);
    EXPECT_DOUBLE_EQ(held[2], 1.5 + 0.5 + 0.25);
    EXPECT_DOUBLE_EQ(net[2] * 0.1 + (held[2] - 1.5), 3.0); // nothing lost
    EXPECT_EQ(net[3], 10.0);
    EXPECT_EQ(held[3], 0.0);
    EXPECT_DOUBLE_EQ(total, (1.0 + 0.75) * 100.0 / 1000.0);

    // A full store passes (1 - c) of the rain and holds the rest.
    held[1] = 2.0;
    intercept_rain(1, 360.0, cap, coeff, gross, net, held, total, 10.0, interception_season{}, 0, lakes);
    EXPECT_DOUBLE_EQ(net[1], 9.0);
    EXPECT_DOUBLE_EQ(held[1], 2.1);
}

TEST(Interception, SeasonalCanopyFactorsByMonth)
{
    interception_season season;
    season.seasonal_rs = 1;
    season.spring = 3;
    season.summer_start = 6;
    season.summer_end = 8;
    season.fall = 11;
    const double by_month[] = {4, 4, 4, 3, 2, 1, 1, 1, 2, 3, 4, 4};
    for (int m = 1; m <= 12; ++m) {
        season.month = m;
        EXPECT_DOUBLE_EQ(seasonal_canopy_factor(season), by_month[m - 1]) << "month " << m;
    }

    // Without the spring month: the table by latitude.
    season.spring = 0;
    struct row {
        int month;
        double south, north; // below 37 degrees, 37 and above
    };
    for (const row& r :
         {row{1, 4, 4}, row{4, 2.5, 4}, row{5, 1, 3}, row{6, 1, 2}, row{8, 1, 1}, row{10, 2.5, 2.5}}) {
        season.month = r.month;
        season.latitude = 36.9;
        EXPECT_EQ(seasonal_canopy_factor(season), r.south) << "month " << r.month;
        season.latitude = 37.0;
        EXPECT_EQ(seasonal_canopy_factor(season), r.north) << "month " << r.month;
    }
    season.seasonal_rs = 0;
    EXPECT_EQ(seasonal_canopy_factor(season), 1.0);
}

// The run's rain volume is the rain the cells took, to the last few bits,
// however many cells and steps: 100,000 cells of 30 m under 47 mm/h for
// 200 steps of 30 s take 0.3525 m3 each, every step. Added cell by cell
// into the run's total, the same volume rounded the same way every time
// (about 3e-9 of the total here; 0.6 m3 of 2e7, printed as a mass balance
// error of -0.000003 %, on a 2,000 x 2,000 grid in an hour).
TEST(RainApply, TheRunsRainVolumeIsTheRainTheCellsTook)
{
    error_state_clear();
    const int cells = 100000;
    const int steps = 200;
    auto s = raining_grid(cells);
    for (int i = 1; i <= cells; ++i)
        s->rain_rate[i] = 47.0;
    for (int k = 0; k < steps; ++k)
        precip_apply_step(*s);
    const double each = 30.0 * 47.0 * 900.0 / 3.6e6;
    const double want = each * cells * steps;
    EXPECT_NEAR(s->precip_total, want, 1e-12 * want);
    EXPECT_NEAR(s->rain_vol, want, 1e-12 * want);
    double depths = 0.0;
    for (int i = 1; i <= cells; ++i)
        depths += s->ov_depth[i] * 900.0;
    EXPECT_NEAR(depths, want, 1e-12 * want);
}

TEST(RainApply, AnOverlandLakeUnderACanopyTakesTheRainPastIt)
{
    // examples/lake (35 cells of 10 m, 50 mm of rain, a pond over the
    // middle) under a canopy that holds 5 mm and a fifth of the rest: each
    // cell holds 5 + 0.2 x 45 = 14 mm, 35 x 1.4 = 49 m3, and 175 - 49 = 126
    // m3 reach the ground and the pond. The pond took the rain whole, the
    // canopy's share with it, and the run gained 1.2 m3 (-0.96 %).
    using namespace torva_test;
    const std::string head = "north: 50.00\nsouth: 0.00\neast: 70.00\nwest: 0.00\nrows: 5\ncols: 7\n";
    std::string cap, coeff;
    for (int r = 0; r < 5; ++r) {
        cap += "5.0 5.0 5.0 5.0 5.0 5.0 5.0\n";
        coeff += "0.2 0.2 0.2 0.2 0.2 0.2 0.2\n";
    }
    const file_edits edits = {
        {"cap.map", whole(head + cap)},
        {"coeff.map", whole(head + coeff)},
        {"lake.prj", appended("STORAGE_CAPACITY cap.map\nINTERCEPTION_COEFF coeff.map\n")},
    };
    const example_result r = run_example_variant("lake", "lake.prj", edits, {"lake.sum"});
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string& sum = r.files.at("lake.sum");
    EXPECT_NEAR(number_after(sum, "Total amount of interception="), 49.0, 0.005) << sum;
    EXPECT_NEAR(number_after(sum, "Total amount of precip="), 126.0, 0.005) << sum;
    EXPECT_LT(std::fabs(number_after(sum, "Overland lake mass bal error m^3:")), 0.005) << sum;
    EXPECT_LT(std::fabs(number_after(sum, "Overall mass balance error =")), 1e-4) << sum;
    EXPECT_LT(std::fabs(number_after(sum, "mass conservation error:")), 1e-4) << sum;
}
