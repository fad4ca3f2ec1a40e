// The rain-event step: when the next event is due, read it from the
// precipitation file, check its date against the hourly data and turn its
// values into one rain rate per gauge and period.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/error_state.h"
#include "core/julian.h"
#include "core/model_state.h"
#include "hydromet/hydromet_steps.h"
#include "hydromet/rain_services.h"
#include "output/analyzer.h"
#include "output/output_steps.h"

namespace
{

constexpr double seconds_per_day = 86400.0;

double line_julian(const rain_period_date& d)
{
    return julian_date(d.year, d.month, d.day, d.hour, d.minute, 0.0);
}

// Whole minutes between two data lines, from their Julian dates, so that
// periods across month and year ends come out right.
double period_seconds(const rain_period_date& a, const rain_period_date& b)
{
    return std::round((line_julian(b) - line_julian(a)) * 1440.0) * 60.0;
}

// GAGES depths, ACCUM totals and RADAR end-of-interval rates become the rate
// of each period (column i for the period from line i to line i + 1). A
// period of zero length adds no rain.
bool convert_to_rates(model_state& s)
{
    const int m = s.num_rain_periods;
    const int n = s.num_gages;
    for (int i = 1; i < m; ++i) {
        const double length = period_seconds(s.rain_period_dates[i], s.rain_period_dates[i + 1]);
        const double hours = length / 3600.0;
        for (int g = 1; g <= n; ++g) {
            if (length > seconds_per_day)
                std::printf("WARNING: you have a long delta t in your precip file\n");
            double* v = s.rain_rows[g];
            if (s.precip_radar)
                v[i] = v[i + 1];
            else if (s.precip_accum)
                v[i] = hours > 0.0 ? (v[i + 1] - v[i]) / hours : 0.0;
            else
                v[i] = hours > 0.0 ? v[i + 1] / hours : 0.0;
            if (v[i] < -1e-16) {
                std::printf("You have a negative precip value for gage %d, rain period %d\n", g, i);
                std::printf("Check your rainfall inputs for event %d \n", s.event_num);
                error_set(err_stop);
                return false;
            }
        }
    }
    return true;
}

void start_read_event(model_state& s)
{
    const rain_period_date& d = s.rain_period_dates[1];
    s.event_year = d.year;
    s.event_month = d.month;
    s.event_day = d.day;
    s.event_hour = d.hour;
    s.event_minute = d.minute;
    s.event_start_julian = s.current_time;
    s.next_event_time = s.rain_period_next = line_julian(d);
    // An event read after its start begins now; its rain is banked from its
    // first line on by the period step.
    if (!process_due(s, s.next_event_time))
        s.next_event_time = s.current_time;
    s.event_num = s.qnt_event_num ? s.qnt_event_num_value : s.event_num + 1;
    s.rain_state = 1;
}

} // namespace

void precip_event_step(model_state& s)
{
    if (s.rain_state != 0 || s.event_num >= s.num_events)
        return;
    // An event is taken at the first step that reaches its start, or at a
    // later one when it was not taken then: the event before it still rained
    // at that step (its start and that event's last line fell inside one base
    // step), or a run without START_DATE began after it (the date check below
    // refuses it). Left behind, its rain and every later event's never fell.
    const bool listed = static_cast<std::size_t>(s.event_num) + 1 < s.event_start_times.size();
    if (!s.qnt_event_num && !(listed && event_start_time(s, s.event_num + 1) <= s.current_time + s.time_tol))
        return;
    // A storm that begins at END_TIME belongs to a run continued from there,
    // not to this one as an event without rain. One begun before it is read
    // at the step that ends the run: its overland step is that one (the
    // event's clock restart keeps it due), so its rain up to the end falls.
    const bool ends_now = s.end_time_on && s.current_time >= s.end_time_julian - s.time_tol;
    if (ends_now && !(listed && event_start_time(s, s.event_num + 1) < s.current_time - s.time_tol))
        return;
    // The rain of the last event's last period waits in the bank for the
    // next overland step: the event is closed with it, and the next one read
    // after that step; but not at the step that ends the run, which could
    // not start it.
    const bool ends_next = s.end_time_on && s.current_time + s.dt_days >= s.end_time_julian - s.time_tol;
    if (s.rain_pending_on && !ends_next)
        return;

    notify_analyzers(s, analyzer_rain_start);
    // The previous event is still open: close it first. With a START_DATE
    // the events before the first one run count in event_num but were never
    // open, so the open event is the one still active.
    const bool open = s.explicit_start ? s.event_active != 0 : s.events_done < s.event_num;
    if (s.long_term && open) {
        notify_analyzers(s, analyzer_event_end);
        s.event_done = 1;
        event_summary_step(s);
        if (run_stopped())
            return;
    }
    s.raining = 1;
    s.event_active = 1;
    if (!s.precip_file_on)
        return;

    const char* file = s.precip_file_name.c_str();
    if (!s.qnt_event_num) {
        if (!s.long_term) {
            rain_echo(s, "reading precip data from file: %s\n", file);
        } else {
            if (!s.super_quiet && !s.calib_mode)
                std::printf("reading precip. data for event %3d from file: %s\n", s.event_num + 1, file);
            if (s.summary_file.fp)
                std::fprintf(s.summary_file.fp, "---reading precip. data for event %3d from file: %s\n",
                             s.event_num + 1, file);
        }
        if (s.summary_file.fp) {
            std::fprintf(s.summary_file.fp, "\n\n");
            std::fflush(s.summary_file.fp);
        }
    } else {
        std::printf("Searching through precip input file for QNT event %d\n", s.qnt_event_num_value);
        s.event_num = s.qnt_event_num_value;
    }

    // Events before the one to run are passed over.
    int reads = 1;
    if (s.qnt_event_num)
        reads = s.qnt_event_num_value;
    else if (s.explicit_start && s.rain_events_read == 0)
        reads = s.event_num + 1;
    reads = std::max(reads, 1);
    int result = 0;
    for (int k = 0; k < reads; ++k) {
        result = read_rain_event(s.precip_event_file, s);
        if (result != 1)
            break;
        ++s.rain_events_read;
    }
    s.rain_period_index = 1;

    if (result == 1) {
        start_read_event(s);
        if (s.precip_radar == 2) {
            if (s.radar_filenames.empty() ||
                map_cells_to_radar(s.radar_filenames.front(), s.radar, s.mask) != 0) {
                if (!run_stopped())
                    error_set(err_stop);
                return;
            }
        }
        s.event_read_ok = 1;
    } else if (result == -1) {
        std::printf("Unexpected end of file in rain gauge data file.\n");
        std::printf("Check the format of the data file.\nProgram terminated.");
        error_set(err_stop);
        return;
    } else {
        if (run_stopped())
            return; // the reader refused the event
        s.rain_state = 2;
        s.event_year = 1000;
        if (s.event_num == 0) {
            std::printf("\n**********************************\n");
            std::printf("Data was not correctly read from the rainfall input file.\n");
            std::printf("Verify the file format.\n");
            std::printf("***********************************\n");
        }
        if (s.long_term && !s.quiet) {
            std::printf("Precip data for event %d was not found in file: %s\n", s.event_num + 1, file);
            std::printf("TORVA assumes this means all events have been simulated.\n");
            std::printf("Program terminating normally.\n");
        }
        s.event_read_ok = 0;
        return;
    }

    if (s.long_term) {
        // Against the hours the file covers: from the hour its first record
        // closes (hmet_first_date is the record last read by now, an hour
        // or more past an event read at its start).
        const int* d = s.hmet_data_start;
        int f[4];
        int minute;
        double second;
        calendar_from_julian(julian_date(d[0], d[1], d[2], d[3], 0, 0.0) - 1.0 / 24.0, f[0], f[1], f[2], f[3],
                             minute, second);
        const int* l = s.hmet_last_date;
        if (!check_rain_hmet_dates(f[0], f[1], f[2], f[3], l[0], l[1], l[2], l[3], s.event_year,
                                   s.event_month, s.event_day, s.event_hour)) {
            std::printf("Error: TORVA failed on date check for precip event %d\n", s.event_num);
            error_set(err_stop);
            return;
        }
    }

    if (s.event_read_ok && (s.precip_gages || s.precip_accum || s.precip_radar == 1) && !convert_to_rates(s))
        return;

    if (s.num_gages > 1 && s.rain_thiessen) {
        if (s.nearest.size() != s.num_cells && !ivector_alloc_zero(s.nearest, s.num_cells, "nearest")) {
            error_set(err_stop);
            return;
        }
        if (!find_neighbor(s.num_gages, s.mask, s.gage_x, s.gage_y, s.grid_north, s.grid_west, s.nearest,
                           s.gridsize, s.num_rows, s.num_cols)) {
            std::printf("Error: precipitation file %s, event %d: a cell of the watershed lies more than 900 km "
                        "from every rain gage; check the COORD lines.\n",
                        s.precip_file_name.c_str(), s.event_num);
            return;
        }
    } else if (s.num_gages > 1 && !gauges_within_reach(s.num_gages, s.mask, s.gage_x, s.gage_y, s.grid_north,
                                                       s.grid_west, s.gridsize, s.num_rows, s.num_cols)) {
        // Inverse distance weighs every gauge by its distance: gauges as far
        // off as the nearest-gauge search refuses give the watershed rain
        // from elsewhere, most likely coordinates of another system.
        std::printf("Error: precipitation file %s, event %d: a cell of the watershed lies more than 900 km "
                    "from every rain gage; check the COORD lines.\n",
                    s.precip_file_name.c_str(), s.event_num);
        error_set(err_stop);
        return;
    }
    s.event_read_ok = 0;
}
