// The headers of the link/node output files.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/julian.h"
#include "core/model_state.h"
#include "output/linknode_writers.h"
#include "output/output_steps.h"

namespace
{

// Minutes the run can last, known at start-up: TOT_TIME (an event run's
// length, a long-term run's horizon), cut at END_TIME when START_DATE and
// START_TIME give the run's start.
// 0 when there is no horizon: a long-term run without TOT_TIME ends with its
// last event, which no header can know.
int run_minutes(const model_state& s)
{
    int minutes = s.tot_time;
    if (!s.end_time_on || minutes <= 0)
        return minutes;
    // The start is known by now only from START_DATE and START_TIME; a run
    // without them starts at its first rain event, read later.
    if (s.run.start_year == 0)
        return minutes;
    const double start = julian_date(s.run.start_year, s.run.start_month, s.run.start_day, s.run.start_hour,
                                     s.run.start_minute, 0.0);
    // Whole minutes on both sides; the rounding takes the Julian days' error.
    const double to_end = std::floor((s.end_time_julian - start) * 1440.0 + 1e-3);
    return to_end < minutes ? static_cast<int>(std::max(to_end, 0.0)) : minutes;
}

} // namespace

linknode_header_times linknode_run_times(const model_state& s)
{
    linknode_header_times t;
    t.time_step = static_cast<int>(s.hyd_freq_steps * s.timestep / 60.0);
    t.minutes = run_minutes(s);
    // A hydrograph interval under a minute gives TIME_STEP 0: no count of
    // steps follows from it.
    t.num_steps = t.time_step > 0 ? t.minutes / t.time_step : 0;
    t.day = s.run.start_day;
    t.month = s.run.start_month;
    t.year = s.run.start_year;
    t.hour = s.run.start_hour;
    t.minute = s.run.start_minute;
    return t;
}

void write_linknode_headers(model_state& s)
{
    const linknode_header_times t = linknode_run_times(s);
    std::string series; // the cards of the files written at every hydrograph interval
    const auto header = [&](file_rec& f, int kind, int links, const char* card) {
        if (!f.fp)
            return;
        write_linknode_header(f.fp, kind, links, t.time_step, t.num_steps, t.day, t.month, t.year, t.hour,
                              t.minute);
        if (kind != 4)
            series += std::string(series.empty() ? "" : ", ") + card;
    };
    if (s.chan_explicit) {
        if (s.chan_depth_given)
            header(s.chan_depth_file, 0, s.num_links, "CHAN_DEPTH");
        if (s.chan_sed_flux_given && s.chan_sed_on)
            header(s.chan_sed_flux_file, 31, s.num_links, "CHAN_SED_FLUX");
        if (s.chan_discharge_given)
            header(s.chan_discharge_file, 1, s.num_links, "CHAN_DISCHARGE");
        if (s.chan_stage_given)
            header(s.chan_stage_file, 2, s.num_links, "CHAN_STAGE");
        if (s.chan_velocity_given)
            header(s.chan_velocity_file, 3, s.num_links, "CHAN_VELOCITY");
    }
    if (s.flood_stream)
        header(s.linknode_out_file, 4, s.num_links, "FLOOD_STREAM");
    if (s.storm_sewer) {
        if (s.pipe_flow_given)
            header(s.pipe_flow_file, 5, s.num_slink, "PIPE_FLOW");
        if (s.pipe_head_given)
            header(s.pipe_head_file, 6, s.num_slink, "PIPE_HEAD");
        if (s.pipe_tile_given)
            header(s.pipe_tile_file, 7, s.num_slink, "PIPE_TILE");
    }
    if (s.all_contam_output && s.chan_con_trans)
        series += std::string(series.empty() ? "" : ", ") + "the channel files of ALL_CONTAM_OUTPUT";

    warn_linknode_interval(s, series, "HYD_FREQ", s.run.hyd_freq, s.hyd_freq_steps * s.timestep, t);
}

// TIME_STEP holds whole minutes: an interval of other length is written cut
// to its minutes, and a reader would place every step wrongly.
void warn_linknode_interval(const model_state& s, const std::string& files, const char* card, double value,
                            double seconds, const linknode_header_times& t)
{
    if (files.empty() || std::fabs(seconds - 60.0 * std::round(seconds / 60.0)) < 1e-6)
        return;
    std::printf(
        "Warning: the link/node files (%s) give their interval as whole minutes, and %s %g with "
        "TIMESTEP %g writes a step every %g s: their header reads TIME_STEP %d and NUM_TS %d, while "
        "their steps lie %g s apart. A %s that makes whole minutes of whole time steps gives a header "
        "that holds them.\n",
        files.c_str(), card, value, s.timestep, seconds, t.time_step, t.num_steps, seconds, card);
}
