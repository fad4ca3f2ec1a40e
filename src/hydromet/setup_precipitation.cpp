// Precipitation set-up: counts the events of the precipitation file and
// records their start times, opens the optimisation output and serves the
// host environment's requests for an event summary or a single event.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/clock_state.h"
#include "core/error_state.h"
#include "core/julian.h"
#include "core/model_state.h"
#include "core/text_parse.h"
#include "hydromet/hmet_services.h"
#include "hydromet/hydromet_steps.h"
#include "hydromet/rain_services.h"

namespace
{

constexpr int opt_location_minimum = 100;

void stop_run()
{
    error_set(err_stop);
    report_error(error_state);
}

bool screen_on(const model_state& s)
{
    return !s.super_quiet && !s.calib_mode;
}

// The per-cell arrays the rain steps write; the input hub normally makes
// them, this makes sure they fit the cells.
void fit_rain_arrays(model_state& s)
{
    const int n = s.num_cells;
    if (s.rain_rate.size() != n)
        dvector_alloc_zero(s.rain_rate, n, "rain_rate");
    s.rain_block_sums.assign(static_cast<size_t>(rain_blocks(n)) * rain_block_values, 0.0);
    if (s.precip_file_on) {
        if (s.rain_pending.size() != n)
            dvector_alloc_zero(s.rain_pending, n, "rain_pending");
        if (s.rain_step_rate.size() != n)
            dvector_alloc_zero(s.rain_step_rate, n, "rain_step_rate");
    }
    if (!s.interception)
        return;
    if (s.ri_eff.size() != n)
        dvector_alloc_zero(s.ri_eff, n, "ri_eff");
    if (s.icep_dep.size() != n)
        dvector_alloc_zero(s.icep_dep, n, "icep_dep");
}

bool open_optimize_output(model_state& s)
{
    if (s.optimize_name.empty())
        s.optimize_name = optimize_default_name;
    if (!file_rec_open(s.optimize_file, s.optimize_name, "w")) {
        std::fprintf(stderr, "Problem opening optimization output file named:%s for writing\n",
                     s.optimize_name.c_str());
        stop_run();
        return false;
    }
    // One entry per hydrograph or sediment location, at least the customary 100.
    const int n = std::max({opt_location_minimum, s.num_hyd_locations, s.num_sed_hyd_locations});
    s.opt_peak_q.assign(n, 0.0);
    s.opt_volume.assign(n, 0.0);
    if (screen_on(s))
        std::fprintf(stderr, "writing output for optimization to file %s\n", s.optimize_name.c_str());
    if (s.summary_file.fp)
        std::fprintf(s.summary_file.fp, "writing output for optimization to file %s\n",
                     s.optimize_name.c_str());
    return true;
}

} // namespace

namespace
{

// The host environment drives the run event by event: LONG_TERM is switched
// off, and a project that gave it is told what that leaves out.
void host_runs_events(model_state& s)
{
    if (s.long_term)
        std::printf("Warning: under QNT the host environment runs the events one by one and LONG_TERM is "
                    "switched off: the hourly weather is not used, so no evapotranspiration or snow is "
                    "computed, and the run starts at its first event.\n");
    s.long_term = 0;
}

// A long-term run ends when its weather ends: an event that starts after
// the last record (and before END_TIME) is never read, and its rain does
// not fall. A warning names the first such event and how many there are.
void warn_events_after_weather(const model_state& s, const std::vector<rain_period_date>& starts)
{
    const int* l = s.hmet_last_date;
    const double last = julian_date(l[0], l[1], l[2], l[3], 0, 0.0);
    int first = 0, count = 0;
    for (std::size_t k = 0; k < starts.size(); ++k) {
        const rain_period_date& d = starts[k];
        if (s.end_time_on &&
            julian_date(d.year, d.month, d.day, d.hour, d.minute, 0.0) >= s.end_time_julian - s.time_tol)
            continue; // the run ends before it
        if (julian_date(d.year, d.month, d.day, d.hour, 0, 0.0) <= last + process_time_tol)
            continue;
        if (count++ == 0)
            first = static_cast<int>(k);
    }
    if (count == 0)
        return;
    const rain_period_date& d = starts[static_cast<std::size_t>(first)];
    std::printf("Warning: file %s: rain event %d starts at %04d-%02d-%02d %02d:%02d, after the last record of the "
                "weather file %s (%04d-%02d-%02d hour %d): the run ends with its weather, and the rain of %d "
                "event%s from it on does not fall.\n",
                s.precip_file_name.c_str(), first + 1, d.year, d.month, d.day, d.hour, d.minute,
                s.hmet_file.name.c_str(), l[0], l[1], l[2], l[3], count, count == 1 ? "" : "s");
}

} // namespace

void setup_precipitation(model_state& s)
{
    if (s.long_term) {
        setup_hmet(s);
        if (run_stopped())
            return;
    }
    s.event_num = 0;
    s.events_done = 0;
    fit_rain_arrays(s);
    if (run_stopped())
        return;
    if (s.optimize && !open_optimize_output(s))
        return;

    const bool host_summary = s.qnt_mode && s.qnt_event_num && s.qnt_event_num_value == 0;
    if (!s.quiet && s.precip_file_on) {
        rain_echo(s, "using precipitation data from file: %s\n", s.precip_file_name.c_str());
        if (host_summary)
            std::printf("\n\nReading precip file to write QNT summary in file: QNT_PRECIP.SUM\n");
    }
    if (!s.precip_file_on) {
        if (s.qnt_mode)
            host_runs_events(s);
        return;
    }

    // The event list is this run's only product, and the run ends before its
    // first step: it is written whole and put in place at once, not held
    // back with the outputs of a run that stops while it is set up.
    file_rec summary;
    if (host_summary && !file_rec_open_whole(summary, std::string("exchange/QNT_PRECIP.SUM"), "w")) {
        std::printf("Unable to open file QNT_PRECIP.SUM for writing. Program terminated\n");
        stop_run();
        return;
    }

    // An editor's byte-order mark would hide the first EVENT word, and CR
    // line ends alone make the file one line.
    if (refuse_unreadable_text(s.precip_event_file.fp, "precipitation", s.precip_file_name))
        return;
    // Counting pass: every event's first date is its start.
    s.event_start_times.assign(1, 0.0);
    std::vector<rain_period_date> starts;
    bool radar_files = false;
    int result = 0;
    rain_period_date prev_end;
    double prev_end_time = 0.0;
    while ((result = read_rain_event(s.precip_event_file, s, true)) == 1) {
        const rain_period_date& d = s.rain_period_dates[1];
        const double start = julian_date(d.year, d.month, d.day, d.hour, d.minute, 0.0);
        // The next event is read only once the rain of the one before has
        // ended, so an event starting before then would never fall.
        if (!starts.empty() && s.long_term && !s.qnt_mode && start <= prev_end_time + process_time_tol) {
            std::printf("Error: file %s: rain event %d starts at %04d-%02d-%02d %02d:%02d, not after the last line "
                        "of event %d (%04d-%02d-%02d %02d:%02d); its rain would never fall. Start each event after "
                        "the event before it has ended.\n",
                        s.precip_file_name.c_str(), static_cast<int>(starts.size()) + 1, d.year, d.month, d.day,
                        d.hour, d.minute, static_cast<int>(starts.size()), prev_end.year, prev_end.month,
                        prev_end.day, prev_end.hour, prev_end.minute);
            stop_run();
            return;
        }
        prev_end = s.rain_period_dates[s.num_rain_periods];
        prev_end_time = julian_date(prev_end.year, prev_end.month, prev_end.day, prev_end.hour, prev_end.minute, 0.0);
        s.event_year = d.year;
        s.event_month = d.month;
        s.event_day = d.day;
        s.event_hour = d.hour;
        s.event_minute = d.minute;
        starts.push_back(d);
        s.event_start_times.push_back(start);
        if (s.precip_radar == 2)
            radar_files = true;
    }
    const int count = static_cast<int>(starts.size());
    if (result == -1) {
        std::printf("Unexpected end of file in rain gage data file.\n");
        std::printf("Check the format of the data file.\nProgram terminated.");
        std::printf("Check rain event %d, event after %d %d %d \n", count + 1, s.event_year, s.event_month,
                    s.event_day);
        stop_run();
        return;
    }
    if (run_stopped())
        return; // the reader refused an event
    if (count == 0) {
        std::printf("\n**********************************\n");
        std::printf("Data was not correctly read from the rainfall input file.\n");
        std::printf("Verify the file format.\n");
        std::printf("***********************************\n");
        std::printf("Error: precipitation file %s holds no rain event (no EVENT card).\n",
                    s.precip_file_name.c_str());
        stop_run();
        return;
    }
    if (!s.quiet && screen_on(s)) {
        std::printf("End of precipitation input file reached.\n");
        if (s.qnt_mode) {
            std::printf("Precip. file contains %d events.\n", count);
        } else if (s.long_term) {
            std::printf("Precip. file contains %d events\n", count);
        } else {
            std::printf("Precip. file contains %d events, simulating first event only\n", count);
            std::printf("because LONG_TERM project file card not set in project file.\n");
        }
    }
    s.num_events = s.long_term || s.qnt_mode ? count : 1;
    if (s.long_term && !s.qnt_mode)
        warn_events_after_weather(s, starts);

    if (radar_files) {
        radar_grid& r = s.radar;
        r.model_cols = s.num_cols;
        r.model_rows = s.num_rows;
        r.model_west = s.grid_west;
        r.model_north = s.grid_north;
        r.model_cell = s.gridsize;
        r.num_cells = s.num_cells;
        if (!ivector_alloc_zero(r.torva_to_precip, s.num_cells, "torva_to_precip")) {
            stop_run();
            return;
        }
    }
    std::rewind(s.precip_event_file.fp);

    if (host_summary) {
        std::fprintf(summary.fp, "%d\n", count);
        for (const rain_period_date& d : starts)
            std::fprintf(summary.fp, "%4d %2d %2d %2d %2d\n", d.year, d.month, d.day, d.hour, d.minute);
        if (!file_rec_commit(summary))
            return; // reported; the earlier list is left as it was
        std::printf("TORVA wrote precipitation data event summary to file: exchange/QNT_PRECIP.SUM\n");
        std::printf("No simulations performed.  TORVA terminated.\n\n");
        stop_run();
        return;
    }
    if (s.qnt_mode && s.qnt_event_num && s.qnt_event_num_value > s.num_events) {
        std::printf("\n\nQNT has requested that TORVA run event %d.\n", s.qnt_event_num_value);
        std::printf("The precip file specified in the project file: %s\n", s.precip_file_name.c_str());
        std::printf("contains only %d events.  PROGRAM TERMINATED.\n\n", s.num_events);
        stop_run();
        return;
    }
    if (s.qnt_mode)
        host_runs_events(s);
}
