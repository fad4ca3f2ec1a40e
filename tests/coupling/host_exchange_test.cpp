// Exchange with the host environment and the co-run model: the grids and
// control file written at an event end, the grids read back with their
// bounds, the clock jump to the next event and the file failures.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/error_state.h"
#include "core/julian.h"
#include "core/model_state.h"
#include "coupling/coupling_steps.h"
#include "coupling/host_exchange.h"
#include "support/test_support.h"

namespace
{

using torva_test::read_file;
using torva_test::scratch_dir;
using torva_test::write_file;

// Header of a one-row, two-column grid whose bounds match those set in two_cell_state; the values
// row is appended per test.
const char* grid_head = "north: 100.00\nsouth: 90.00\neast: 20.00\nwest: 0.00\nrows: 1\ncols: 2\n";
// The same header as the grid writer lays it out.
const char* written_head =
    "north:    100.00\nsouth:     90.00\neast:     20.00\nwest:      0.00\nrows:     1\ncols:     2\n";

// A one-row, two-cell watershed inside QNT and ZEBO, ending event 1 of 2
// at 00:30 on 1 January 2021; the next event starts at 12:00.
std::unique_ptr<model_state> two_cell_state(const scratch_dir& dir)
{
    // The cell arrays and the mask are indexed from 1, so mask[1][2] is row 1, column 2, and the
    // event_start_times entry at index 0 is a placeholder.
    auto s = std::make_unique<model_state>();
    model_state_construct(*s);
    // The error state is global; it is cleared here so a state from an earlier case starts with
    // nothing raised.
    error_state_clear();
    s->rows = s->grid_rows = 1;
    s->cols = s->grid_cols = 2;
    s->grid_north = 100.0;
    s->grid_south = 90.0;
    s->grid_east = 20.0;
    s->grid_west = 0.0;
    s->mask.assign(1, 2, 0);
    s->mask[1][1] = 1;
    s->mask[1][2] = 2;
    s->num_cells = 2;
    checked_array_grow(s->cell_row, 2);
    checked_array_grow(s->cell_col, 2);
    for (int i = 1; i <= 2; ++i) {
        s->cell_row[i] = 1;
        s->cell_col[i] = i;
    }
    s->inf_depth.assign(2, 0.25);
    s->dist_rough.assign(2, 0.05);
    s->dist_ksat.assign(2, 1.0e-6);
    s->dist_porosity.assign(2, 0.4);
    s->dist_resid_sat.assign(2, 0.05);
    s->dist_init_moisture.assign(2, 0.2);
    s->qnt_mode = 1;
    s->zebo_exchange = 1;
    s->zebo_path = dir.file("zebo.ctl");
    s->moist_to_zebo = s->ksat_to_zebo = 1;
    s->moist_to_zebo_name = dir.file("moist_out.asc");
    s->ksat_to_zebo_name = dir.file("ksat_out.asc");
    s->event_num = 1;
    s->num_events = 2;
    // A 30 s time step expressed in days, the unit of current_time.
    s->dt_days = 30.0 / 86400.0;
    s->current_time = julian_date(2021, 1, 1, 0, 30, 0.0);
    // Event 1 began at 23:00 on 31 December 2020 and event 2 begins at 12:00, so ending event 1
    // must move the clock to event 2's start.
    s->event_start_times = {0.0, julian_date(2020, 12, 31, 23, 0, 0.0), julian_date(2021, 1, 1, 12, 0, 0.0)};
    s->keep_running = 1;
    s->run_ended = 1;
    return s;
}

// 00:30 on 1 January gives day 0 and noon gives day 1, so the count turns over between them; 1
// February at noon is 31 days after that noon, giving 32.
TEST(HostExchange, DayNumbersCountFromOneOClockOnTheLastDayOfThePreviousYear)
{
    EXPECT_EQ(zebo_day_number(julian_date(2021, 1, 1, 0, 30, 0.0), 2021), 0);
    EXPECT_EQ(zebo_day_number(julian_date(2021, 1, 1, 12, 0, 0.0), 2021), 1);
    EXPECT_EQ(zebo_day_number(julian_date(2021, 2, 1, 12, 0, 0.0), 2021), 32);
}

TEST(HostExchange, EventEndWritesGridsAndControlFileReadsBackAndJumpsToTheNextEvent)
{
    scratch_dir dir("host_exchange");
    // The same event end runs twice: once with the long-term moisture limits (residual to
    // porosity) and once with the plain ones (fixed floor, porosity cap).
    for (const int long_term : {0, 1}) {
        auto s = two_cell_state(dir);
        s->long_term = long_term;
        if (!long_term)
            s->dist_resid_sat = dvec(); // plain Green-Ampt keeps no residual map
        s->moist_from_zebo = s->rough_from_zebo = s->ksat_from_zebo = 1;
        s->moist_from_zebo_name = dir.file("moist_in.asc");
        s->rough_from_zebo_name = dir.file("rough_in.asc");
        s->ksat_from_zebo_name = dir.file("ksat_in.asc");
        write_file(s->moist_from_zebo_name, std::string(grid_head) + "0.5 0.03\n");
        write_file(s->rough_from_zebo_name, std::string(grid_head) + "0.0 0.08\n");
        // The Ksat grid is read in cm/h: 0.36 cm/h / 360000 = 1.0e-6 m/s and 3.6 cm/h gives 1.0e-5
        // m/s.
        write_file(s->ksat_from_zebo_name, std::string(grid_head) + "0.36 3.6\n");

        event_end_step(*s);
        ASSERT_EQ(error_state.raised, 0);
        // Grids are written with the padded header and six-decimal values, each followed by a
        // space; the stored Ksat of 1.0e-6 m/s is written back as 0.36 cm/h.
        EXPECT_EQ(read_file(s->moist_to_zebo_name), std::string(written_head) + "0.250000 0.250000 \n");
        EXPECT_EQ(read_file(s->ksat_to_zebo_name), std::string(written_head) + "0.360000 0.360000 \n");
        // The two numbers match the day numbers of the run's end (00:30, day 0) and of the next
        // event's start (12:00, day 1) from the test above.
        EXPECT_EQ(read_file(s->zebo_path), "  0   1\n");

        if (long_term) {
            // Long-term limits keep moisture between residual + 1 % and residual + 99 % of the
            // pore range 0.4 - 0.05 = 0.35: 0.5 is capped at 0.3965 and 0.03 is raised to 0.0535.
            EXPECT_DOUBLE_EQ(s->dist_init_moisture[1], 0.05 + 0.99 * 0.35);
            EXPECT_DOUBLE_EQ(s->dist_init_moisture[2], 0.05 + 0.01 * 0.35);
        } else {
            // Plain limits cap at 99 % of porosity, 0.5 → 0.396, and raise 0.03 to the floor 0.1.
            EXPECT_DOUBLE_EQ(s->dist_init_moisture[1], 0.99 * 0.4);
            EXPECT_DOUBLE_EQ(s->dist_init_moisture[2], 0.1);
        }
        // A read roughness of 0.0 becomes 0.04, replacing the earlier 0.05, while 0.08 is taken as
        // read.
        EXPECT_DOUBLE_EQ(s->dist_rough[1], 0.04);
        EXPECT_DOUBLE_EQ(s->dist_rough[2], 0.08);
        EXPECT_DOUBLE_EQ(s->dist_ksat[1], 1.0e-6);
        EXPECT_DOUBLE_EQ(s->dist_ksat[2], 1.0e-5);

        const double next = julian_date(2021, 1, 1, 12, 0, 0.0);
        EXPECT_EQ(s->keep_running, 1);
        // The clock is set one step before 12:00 so the next step lands on the event's start; the
        // infiltration and overland next times sit at 12:00 itself.
        EXPECT_DOUBLE_EQ(s->current_time, next - s->dt_days);
        EXPECT_DOUBLE_EQ(s->ov_last, next - s->dt_days);
        EXPECT_DOUBLE_EQ(s->inf_next, next);
        EXPECT_DOUBLE_EQ(s->ov_next, next);
        // run_ended is reset so the next event runs, and event_done records that this event end
        // completed.
        EXPECT_EQ(s->run_ended, 0);
        EXPECT_EQ(s->event_done, 1);
    }
}

// The floor of a read-back moisture in an event run stays under its cap of
// 99 % of the porosity: a soil of porosity 0.08 was set to 0.1, its pores
// filled past saturation.
TEST(HostExchange, ReadBackMoistureStaysBelowAPorosityUnderTheFloor)
{
    scratch_dir dir("host_exchange_floor");
    auto s = two_cell_state(dir);
    s->dist_resid_sat = dvec();
    // Porosity 0.08 puts the cap 0.99 * 0.08 = 0.0792 below the floor 0.1; the cap wins for cell
    // 1, while cell 2 (porosity 0.4) gets the floor 0.1.
    s->dist_porosity[1] = 0.08;
    s->moist_from_zebo = 1;
    s->moist_from_zebo_name = dir.file("moist_in.asc");
    write_file(s->moist_from_zebo_name, std::string(grid_head) + "0.03 0.03\n");
    event_end_step(*s);
    ASSERT_EQ(error_state.raised, 0);
    EXPECT_DOUBLE_EQ(s->dist_init_moisture[1], 0.0792);
    EXPECT_DOUBLE_EQ(s->dist_init_moisture[2], 0.1);
}

// Ending the last event (event_num equals num_events) writes 999 999 to the control file and skips
// the read-back, so the absent moisture grid raises no error.
TEST(HostExchange, LastEventWritesTheEndMarkAndReadsNothingBack)
{
    scratch_dir dir("host_exchange_last");
    auto s = two_cell_state(dir);
    s->event_num = 2;
    s->moist_from_zebo = 1;
    s->moist_from_zebo_name = dir.file("absent.asc"); // never opened
    event_end_step(*s);
    EXPECT_EQ(error_state.raised, 0);
    EXPECT_EQ(read_file(s->zebo_path), "999 999\n");
    EXPECT_DOUBLE_EQ(s->dist_init_moisture[1], 0.2);
    // keep_running drops to 0 because no event follows.
    EXPECT_EQ(s->keep_running, 0);
    // No next event: the clock keeps the run's end time.
    EXPECT_DOUBLE_EQ(s->current_time, julian_date(2021, 1, 1, 0, 30, 0.0));
}

TEST(HostExchange, OneEventPerRunEndsTheRunWithoutReadingBack)
{
    scratch_dir dir("host_exchange_qnt_event");
    auto s = two_cell_state(dir);
    // With qnt_event_num set, each run covers one event: the end is announced and the run stops
    // without reading back grids or moving the clock.
    s->qnt_event_num = 1;
    s->moist_from_zebo = 1;
    s->moist_from_zebo_name = dir.file("absent.asc");
    testing::internal::CaptureStdout();
    event_end_step(*s);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(error_state.raised, 0);
    EXPECT_NE(out.find("End of QNT event 1\n"), std::string::npos);
    EXPECT_EQ(s->keep_running, 0);
    EXPECT_DOUBLE_EQ(s->current_time, julian_date(2021, 1, 1, 0, 30, 0.0));
    EXPECT_EQ(s->event_done, 1);
}

TEST(HostExchange, FileFailuresStopWithTheirMessages)
{
    scratch_dir dir("host_exchange_fail");
    // A path inside a folder that does not exist, so opening it for writing fails.
    const std::string bad = dir.file("no_folder/x.asc");
    // setup takes the state, the unopenable path and a missing file path; at_start picks
    // read_exchange_maps instead of event_end_step; message is a part of the expected output.
    struct fail_case {
        const char* label;
        void (*setup)(model_state&, const std::string&, const std::string&);
        bool at_start;
        std::string message;
    };
    // The lambdas capture nothing, so each converts to the plain function pointer in fail_case.
    const fail_case cases[] = {
        {"moisture write",
         [](model_state& s, const std::string& b, const std::string&) { s.moist_to_zebo_name = b; }, false,
         "Can't open soil moisture exchange file " + bad + " for writing\n"},
        {"porosity write",
         [](model_state& s, const std::string& b, const std::string&) {
             s.poros_to_zebo = 1;
             s.poros_to_zebo_name = b;
         },
         false, "Can't open porosity exchange file " + bad + " for writing\n"},
        {"Ksat map never filled",
         [](model_state& s, const std::string&, const std::string&) { s.dist_ksat = dvec(); }, false,
         "The run holds no Ksat map for exchange file "},
        {"control file", [](model_state& s, const std::string& b, const std::string&) { s.zebo_path = b; },
         false, "unable to open zebo exchange file for writing\n"},
        {"roughness read back",
         [](model_state& s, const std::string&, const std::string& m) {
             s.rough_from_zebo = 1;
             s.rough_from_zebo_name = m;
         },
         false, "2 Can't open roughness exchange file "},
        {"ksat at start",
         [](model_state& s, const std::string&, const std::string& m) {
             s.zebo_first = 1;
             s.ksat_from_zebo = 1;
             s.ksat_from_zebo_name = m;
         },
         true, "1 Can't open Ksat exchange file "},
    };
    for (const auto& c : cases) {
        auto s = two_cell_state(dir);
        const std::string missing = dir.file("missing.asc");
        c.setup(*s, bad, missing);
        testing::internal::CaptureStdout();
        if (c.at_start)
            read_exchange_maps(*s);
        else
            event_end_step(*s);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(c.message), std::string::npos) << c.label << ": " << out;
        // Every failure sets err_stop and leaves event_done at 0, since the event end did not
        // complete.
        EXPECT_EQ(error_state.code, err_stop) << c.label;
        EXPECT_EQ(error_state.raised, 1) << c.label;
        EXPECT_EQ(s->event_done, 0) << c.label;
        // Clears the global error state before the next case builds its state, and after the last
        // case before the next test.
        error_state_clear();
    }
}

// The grids the co-run model wrote before the first event replace parameter
// grids, and are held to their ranges: a value out of range stopped the run
// at its first infiltration or overland step, or ran on, naming no file.
TEST(HostExchange, FirstReadHoldsTheGridsToTheRangesOfTheParameterGrids)
{
    scratch_dir dir("host_exchange_first");
    struct first_case {
        const char* label;
        const char* moisture;
        const char* roughness;
        const char* ksat;
        std::string message; // after "Error: file <grid>, "; empty when taken
        const char* grid;
    };
    // Only negative conductivity fails: the in-range case holds Ksat 0 and keeps it as 0.0, while
    // a roughness of 0 is rejected as at or below 0.
    const first_case cases[] = {
        {"in range", "0.3 0.35", "0.03 0.2", "0.36 0", "", ""},
        {"moisture above 1", "0.3 1.2", "0.03 0.2", "0.36 3.6",
         "row 1, column 2 (cell 2): the initial soil moisture 1.2 lies outside 0 to 1.\n", "moist_in.asc"},
        {"negative moisture", "-0.1 0.3", "0.03 0.2", "0.36 3.6",
         "row 1, column 1 (cell 1): the initial soil moisture -0.1 lies outside 0 to 1.\n", "moist_in.asc"},
        {"moisture above the porosity", "0.3 0.45", "0.03 0.2", "0.36 3.6",
         "row 1, column 2 (cell 2): the soil water content 0.45 lies above the porosity 0.4 of the cell (the "
         "porosity map por.map).\n",
         "moist_in.asc"},
        {"roughness 0", "0.3 0.35", "0.03 0", "0.36 3.6",
         "row 1, column 2 (cell 2): the Manning n 0 lies at or below 0.\n", "rough_in.asc"},
        {"negative roughness", "0.3 0.35", "-0.03 0.2", "0.36 3.6",
         "row 1, column 1 (cell 1): the Manning n -0.03 lies at or below 0.\n", "rough_in.asc"},
        {"negative conductivity", "0.3 0.35", "0.03 0.2", "0.36 -3.6",
         "row 1, column 2 (cell 2): the saturated conductivity (cm/h) -3.6 lies below 0.\n", "ksat_in.asc"},
    };
    for (const auto& c : cases) {
        auto s = two_cell_state(dir);
        // porosity_name is the map the above-porosity message cites; 0.45 exceeds that cell's
        // porosity 0.4.
        s->green_ampt = 1;
        s->porosity_given = 1;
        s->porosity_name = "por.map";
        s->zebo_first = 1;
        s->moist_from_zebo = s->rough_from_zebo = s->ksat_from_zebo = 1;
        s->moist_from_zebo_name = dir.file("moist_in.asc");
        s->rough_from_zebo_name = dir.file("rough_in.asc");
        s->ksat_from_zebo_name = dir.file("ksat_in.asc");
        write_file(s->moist_from_zebo_name, std::string(grid_head) + c.moisture + "\n");
        write_file(s->rough_from_zebo_name, std::string(grid_head) + c.roughness + "\n");
        write_file(s->ksat_from_zebo_name, std::string(grid_head) + c.ksat + "\n");
        testing::internal::CaptureStdout();
        read_exchange_maps(*s);
        const std::string out = testing::internal::GetCapturedStdout();
        if (c.message.empty()) {
            EXPECT_EQ(error_state.raised, 0) << c.label << ": " << out;
            EXPECT_DOUBLE_EQ(s->dist_init_moisture[2], 0.35);
            EXPECT_DOUBLE_EQ(s->dist_rough[1], 0.03);
            EXPECT_DOUBLE_EQ(s->dist_ksat[1], 1.0e-6);
            EXPECT_DOUBLE_EQ(s->dist_ksat[2], 0.0);
        } else {
            // Each range message is prefixed with the path of the grid that held the value.
            const std::string message = "Error: file " + dir.file(c.grid) + ", " + c.message;
            EXPECT_NE(out.find(message), std::string::npos) << c.label << ": " << out;
            EXPECT_EQ(error_state.raised, 1) << c.label;
        }
        error_state_clear();
    }
}

// With one event per run, starting sets the overland clock to now, the infiltration clock one step
// later, and the last overland time one step earlier.
TEST(HostExchange, OneEventPerRunStartsTheProcessClocksAtTheEvent)
{
    scratch_dir dir("host_exchange_start");
    auto s = two_cell_state(dir);
    s->qnt_event_num = 1;
    read_exchange_maps(*s);
    EXPECT_DOUBLE_EQ(s->ov_next, s->current_time);
    EXPECT_DOUBLE_EQ(s->inf_next, s->current_time + s->dt_days);
    EXPECT_DOUBLE_EQ(s->ov_last, s->current_time - s->dt_days);
}

} // namespace
