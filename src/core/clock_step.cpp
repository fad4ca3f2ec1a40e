// Advances the step clock and the calendar. The current time is always the
// step counter times the base step plus the origin, never accumulated. The
// step that reaches the run's end brings the land up to it.
#include "core/clock_step.h"

#include <initializer_list>

#include "core/julian.h"
#include "core/model_state.h"

int month_days[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

namespace
{

// True at the step that reaches the run's end, END_TIME or an event run's
// TOT_TIME, as the end decision finds it.
bool run_end_reached(const model_state& s)
{
    if (s.end_time_on && s.current_time >= s.end_time_julian - s.time_tol)
        return true;
    return !s.long_term && !s.qnt_mode && s.current_time >= s.event_end_time;
}

// The run's last step brings the land up to the run's end. With a base step
// (ST_TIME_STEP) shorter than TIMESTEP the end may fall between two overland
// steps: the rain, the infiltration, the overland flow and the masses it
// carries over the time since the last one would be left out of the run,
// and out of the hotstarts that the next run goes on from. These steps
// integrate the time since their last run, so each that would fall due by
// the overland's next step takes that part of its interval now.
void land_to_run_end(model_state& s)
{
    if (s.clock_passes < 2 || !s.surface_active || !run_end_reached(s))
        return;
    const double now = s.current_time;
    const double due = s.ov_next;
    if (!(due > now + s.time_tol && s.ov_last < now - s.time_tol))
        return;
    for (double* next : {&s.inf_next, &s.contam_next, &s.precip_con_next, &s.precip_load_next,
                         &s.outlet_con_next, &s.ov_chan_exch_next, &s.soil_exch_next, &s.ov_loss_next,
                         &s.qbn_ov_next, &s.qbn_ov2_next, &s.et_next, &s.soil_con_next, &s.ov_next})
        if (*next > now + s.time_tol && *next <= due + s.time_tol)
            *next = now;
}

} // namespace

void clock_step(model_state& s)
{
    if (s.clock_passes != 0) {
        ++s.step_count;
        ++s.event_step;
        // Counted by both the clock and the channel, so it can pass what an int holds on the
        // longest runs: it wraps instead (nothing reads it for a figure).
        s.step_tally = static_cast<int>(static_cast<unsigned>(s.step_tally) + 1u);
        s.current_time = s.step_count * s.dt_days + s.time_origin;
        s.elapsed_min = s.step_count * s.timestep / 60.0;
    }
    ++s.clock_passes;

    calendar_from_julian(s.current_time, s.cur_year, s.cur_month, s.cur_day, s.cur_hour,
                         s.cur_minute, s.cur_seconds);
    s.cur_second = static_cast<int>(s.cur_seconds);

    month_days[2] = gregorian_leap_year(s.cur_year) ? 29 : 28;
    int yday = s.cur_day;
    for (int m = 1; m < s.cur_month && m <= 12; ++m) yday += month_days[m];
    s.cur_yday = yday;
    land_to_run_end(s);
}
