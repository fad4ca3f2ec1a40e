// The simulation start and the clock of every process. Every process runs
// when its next time lies within time_tol of the current time; the step
// clock starts at time_origin.
#include <climits>
#include <cmath>
#include <cstdio>

#include "channel/channel_steps.h"
#include "core/error_state.h"
#include "core/julian.h"
#include "core/model_state.h"
#include "core/run_steps.h"

namespace {

constexpr double seconds_per_day = 86400.0;

// Start time of rain event k (events 1..num_events; 0 outside the table).
double event_start(const model_state& s, int k)
{
    return event_start_time(s, k);
}

// A long-term run given its start takes each hour's weather from the record
// that closes the hour: the first hour's record must be in the file, dated
// at most an hour after the start and at most at the last record. False,
// with the message, when it is not (the weather would be hours or days off,
// or missing).
bool start_within_weather(const model_state& s, double start)
{
    const int* f = s.hmet_data_start;
    const int* l = s.hmet_last_date;
    const double first = julian_date(f[0], f[1], f[2], f[3], 0, 0.0);
    const double last = julian_date(l[0], l[1], l[2], l[3], 0, 0.0);
    const double hour = 1.0 / 24.0;
    const bool early = start + hour < first - process_time_tol;
    if (!early && start + hour <= last + process_time_tol)
        return true;
    std::printf("Error: the run starts on %04d-%02d-%02d at %02d:%02d (START_DATE and START_TIME), ", s.run.start_year,
                s.run.start_month, s.run.start_day, s.run.start_hour, s.run.start_minute);
    const int* d = early ? f : l;
    std::printf(early ? "more than an hour before the first record of the weather file %s (%04d-%02d-%02d at "
                        "%02d:00): its first hours would have no weather.\n"
                      : "but the weather file %s ends with the record of %04d-%02d-%02d at %02d:00: the run's "
                        "first hour would have no weather.\n",
                s.hmet_file.name.c_str(), d[0], d[1], d[2], d[3]);
    error_set(err_stop);
    return false;
}

// An END_TIME at or before the first step would end the run there, with
// nothing simulated and a success status: a mistyped date. Refused, naming
// both times.
bool end_time_after_start(const model_state& s, double start)
{
    if (!s.end_time_on || s.end_time_julian > start + s.time_tol)
        return true;
    const run_params& r = s.run;
    int y, mo, d, h, mi;
    double sec;
    calendar_from_julian(start + 0.5 / seconds_per_day, y, mo, d, h, mi, sec);
    char text[320];
    std::snprintf(text, sizeof text,
                  "Error: END_TIME %04d-%02d-%02d %02d:%02d lies at or before the start of the run, "
                  "%04d-%02d-%02d %02d:%02d: nothing would be simulated. Give an END_TIME after the start, or "
                  "year 0 for no end time.\n",
                  r.end_year, r.end_month, r.end_day, r.end_hour, r.end_minute, y, mo, d, h, mi);
    std::fputs(text, stdout);
    if (s.summary_file.fp) std::fputs(text, s.summary_file.fp);
    error_set(err_stop);
    return false;
}

// The step counter is an int: a run to END_TIME of more base steps than it
// holds would wrap it negative partway through. An event run ends at its
// TOT_TIME at the latest, which the run controls have counted already.
bool end_time_countable(const model_state& s, double start)
{
    if (!s.end_time_on || (!s.long_term && !s.qnt_mode))
        return true;
    const double steps = (s.end_time_julian - start) * seconds_per_day / s.timestep_base;
    if (steps < static_cast<double>(INT_MAX))
        return true;
    const run_params& r = s.run;
    std::printf("Error: the run to END_TIME %04d-%02d-%02d %02d:%02d takes %.0f time steps of %g seconds "
                "(%s), more than the step counter holds (%d).\n",
                r.end_year, r.end_month, r.end_day, r.end_hour, r.end_minute, std::ceil(steps), s.timestep_base,
                r.st_time_step < r.timestep ? "ST_TIME_STEP" : "TIMESTEP", INT_MAX - 1);
    error_set(err_stop);
    return false;
}

void copy_clock(double& next, double& last, double from_next, double from_last)
{
    next = from_next;
    last = from_last;
}

} // namespace

void init_sim_clock(model_state& s)
{
    const bool lt = s.long_term != 0;
    int k_star = 1;

    // 1. Simulation start.
    if (lt) {
        const int* d = s.hmet_first_date;
        s.sim_start_jd = julian_date(d[0], d[1], d[2], d[3], 0, 0.0);
        s.start_hhmm = d[3] * 100;
        s.start_yyyymmdd = d[0] * 10000 + d[1] * 100 + d[2];
        if (s.run.start_year != 0) {
            s.explicit_start = 1;
            s.cur_year = s.run.start_year;
            s.cur_month = s.run.start_month;
            s.cur_day = s.run.start_day;
            s.cur_hour = s.run.start_hour;
            s.cur_minute = s.run.start_minute;
            s.cur_seconds = 0.0;
            s.cur_second = 0;
            s.start_hhmm = s.cur_hour * 100 + s.cur_minute;
            s.start_yyyymmdd = s.cur_year * 10000 + s.cur_month * 100 + s.cur_day;
            s.current_time = julian_date(s.cur_year, s.cur_month, s.cur_day, s.cur_hour, s.cur_minute, 0.0);
            if (!start_within_weather(s, s.current_time))
                return;
            int before = 0;
            for (int k = 1; k <= s.num_events; ++k) {
                const double begins = event_start(s, k);
                if (begins >= s.current_time) continue;
                ++before;
                // Passed over whole, the rain after the start included: said
                // where the user looks.
                int y, mo, d, h, mi;
                double sec;
                calendar_from_julian(begins, y, mo, d, h, mi, sec);
                char text[256];
                std::snprintf(text, sizeof text,
                              "Warning: rain event %d begins on %04d-%02d-%02d at %02d:%02d, before the run's start "
                              "(START_DATE and START_TIME): it is passed over, with all its rain.\n",
                              k, y, mo, d, h, mi);
                std::fputs(text, stdout);
                if (s.summary_file.fp) std::fputs(text, s.summary_file.fp);
            }
            k_star = 1 + before;
        }
    } else if (!s.precip_unif) {
        s.sim_start_jd = event_start(s, 1);
    }

    // 2. Base step in days, cleared event state.
    s.dt_days = s.timestep_base / seconds_per_day;
    s.exfil_vol_event_start = s.exfil_vol_event = s.exfil_vol_total = s.inf_exfil_vol = 0.0;
    s.qout = 0.0;
    s.run_ended = 0;
    s.event_active = 0;
    s.time_tol = process_time_tol;

    // 3. Current time.
    if (!s.explicit_start) s.current_time = s.sim_start_jd;
    if (s.qnt_mode) s.current_time = event_start(s, s.qnt_event_num ? s.qnt_event_num_value : 1);
    const double now = s.current_time;
    if (!end_time_after_start(s, now) || !end_time_countable(s, now))
        return;
    const bool dry = s.gw_exfil_any != 1 && s.surface_active != 1;
    const double e1 = event_start(s, 1);
    const double ek = event_start(s, k_star);

    // 4. Process clocks. Overland.
    s.ov_dt = s.run.timestep;
    s.ov_dt_days = s.ov_dt / seconds_per_day;
    if (lt && dry) {
        s.ov_next = e1;
        s.ov_last = s.ov_next - s.ov_dt_days;
    } else {
        s.ov_next = now;
        s.ov_last = now - s.ov_dt_days;
    }
    // A START_DATE parks the overland clock on the first event after it only
    // when the run starts dry: water it starts with (an overland hotstart,
    // exfiltration) is routed from its first step, and the melt packets the
    // overland step draws reach the ground, as without the card.
    if (lt && s.explicit_start && dry) {
        s.ov_last = ek;
        s.ov_next = ek + s.ov_dt_days;
    }
    if (s.qbn_object) {
        // The nutrient clock: next and last time, interval in s and days.
        double* clock = s.qbn_object->clock;
        clock[1] = s.ov_next;
        clock[2] = s.ov_last;
        clock[3] = s.ov_dt;
        clock[4] = s.ov_dt_days;
    }
    if (s.qnt_event_num) {
        s.ov_next = now;
        s.ov_last = now - s.ov_dt_days;
    }

    // Hydrometeorology.
    if (lt) {
        s.hmet_dt = 3600.0;
        s.hmet_dt_days = 1.0 / 24.0;
        s.hmet_next = now;
        // The energy balance melts the snow over the time since the last
        // hour, which at the run's first hour is none: a run continued from
        // another's END_TIME melts each hour once. The other models melt a
        // whole hour at each hour into the melt packets, which release it
        // over the hour that follows.
        s.hmet_last = s.eb_snow ? now : now - 1.0 / 24.0;
        s.snow_mark = s.hmet_last;
        // From a start between whole hours those models count the hours
        // from the whole hour before it, so that they end on whole hours.
        double hour_end = 0.0;
        s.snow_start_phase =
            !s.eb_snow && hour_end_after(now, s.time_tol, hour_end) ? 1.0 - (hour_end - now) * 24.0 : 0.0;
        s.snow_phase_end = hour_end;
    }

    // Saturated groundwater.
    if (s.gw_simulation == 1) {
        s.gw_dt_days = s.gw_dt / seconds_per_day;
        s.gw_last = now;
        s.gw_next = now + s.gw_dt_days;
    }

    // Lumped models.
    if (s.sacramento) {
        s.sac_dt_days = 1.0 / 24.0;
        s.sac_next = now;
        // Continued from a channel hotstart whose run took the step due at
        // its end: the next step is an hour after that one, and its release
        // reaches the channel at its rate until then.
        if (s.sac_hotstart_next > 0.0) {
            s.sac_next = now + s.sac_hotstart_next / seconds_per_day;
            s.sac_to_chan = s.sac_release.left / s.sac_hotstart_next;
            const sac_model& m = s.sac;
            s.sac_initial_storage = m.uzfwc + m.uztwc + m.lztwc + m.lzfsc + m.lzfpc;
        }
    }
    if (s.conceptual_gw) {
        s.cgw_dt_days = 1.0 / 24.0;
        // From the run's first step: a start given after the first weather
        // record (or a host's later event) is past sim_start_jd, and a clock
        // parked there never falls due.
        s.cgw_next = now;
        if (s.cgw_hotstart_next > 0.0) {
            s.cgw_next = now + s.cgw_hotstart_next / seconds_per_day;
            s.cgw_to_chan = s.cgw_release.left / s.cgw_hotstart_next;
        }
    }

    // Infiltration.
    if (s.green_ampt || s.inf_redist || s.inf_layered_soil || s.inf_richards) {
        if (s.inf_richards && lt && dry) {
            s.inf_dt = 3600.0;
            if (s.gw_simulation && s.gw_dt < s.inf_dt) s.inf_dt = s.gw_dt;
        } else {
            s.inf_dt = s.ov_dt;
        }
        s.inf_dt_days = s.inf_dt / seconds_per_day;
        if (lt && dry && !s.inf_richards) {
            const double e = s.explicit_start ? ek : e1;
            s.inf_last = e;
            s.inf_next = e + s.inf_dt_days;
        } else {
            s.inf_last = now;
            s.inf_next = now + s.inf_dt_days;
            if (s.inf_redist) s.redist_active = 1;
        }
        if (s.qnt_event_num) {
            s.inf_last = now;
            s.inf_next = now + s.dt_days;
        }
        if (s.gw_simulation && s.gw_dt > s.inf_dt && s.soil_water_acct == 0) {
            s.gw_dt = s.inf_dt;
            s.gw_dt_days = s.inf_dt_days;
            s.gw_last = now;
            s.gw_next = now + s.gw_dt_days;
        }
    }

    // Soil evapotranspiration.
    if (s.soil_water_acct) {
        if (lt && dry) {
            s.et_dt = s.hmet_dt;
            s.et_dt_days = s.hmet_dt_days;
            s.et_last = s.hmet_next;
            s.et_next = s.et_last + 1.0 / 24.0;
        } else {
            s.et_dt = s.inf_dt;
            s.et_dt_days = s.inf_dt_days;
            s.et_last = s.inf_last;
            s.et_next = s.inf_next;
        }
        // From a given start the first interval begins at the start: no
        // evapotranspiration is booked for the step before it (a run
        // continued from its hotstarts would book that step twice).
        if (s.explicit_start) {
            s.et_last = now;
            s.et_next = now + s.et_dt_days;
            // Between events the column's hours are the weather's: from a
            // start between whole hours the first ends at the next one.
            double hour_end = 0.0;
            if (lt && dry && hour_end_after(now, s.time_tol, hour_end))
                s.et_next = hour_end;
        }
    }

    // Channel routing.
    if (s.chan_explicit) {
        s.chan_dt = s.timestep;
        s.chan_dt_days = s.chan_dt / seconds_per_day;
        if (lt && s.gw_step_count != 1) {
            s.chan_last = e1;
            s.chan_next = e1 + s.chan_dt_days;
        } else {
            s.chan_last = s.sim_start_jd;
            s.chan_next = s.sim_start_jd + s.chan_dt_days;
        }
        if (s.explicit_start) {
            s.chan_last = ek;
            s.chan_next = ek + s.chan_dt_days;
        }
        // A run that starts with water in its channels (a channel hotstart)
        // routes them from its start, between storms too, as the run it
        // goes on from did; so does a run whose network something feeds from
        // the start (a held outlet filling it or following its depth series,
        // the point-input file, a nested model's stream points), which
        // sleeps at once when nothing flows and wakes when it does.
        if ((s.chan_hotstart_read && s.chan_initial_volume > 0.0) || s.chan_routing_active) {
            s.chan_routing_active = 1;
            s.chan_last = now;
            s.chan_next = now + s.chan_dt_days;
        }
        s.lake_at_max = 0;
        for (int l = 1; l <= s.num_lakes && l <= s.initwse.size() && l <= s.minwse.size(); ++l) {
            if (s.initwse[l] <= s.minwse[l]) continue;
            s.chan_dt = s.timestep > 60.0 ? s.timestep : 60.0;
            s.chan_dt_days = s.chan_dt / seconds_per_day;
            s.chan_last = now;
            s.chan_next = now + s.chan_dt_days;
            s.gw_step_count = 1;
            s.lake_at_max = 1;
        }
        if (s.qnt_event_num) {
            s.chan_last = now;
            s.chan_next = now + s.dt_days;
            s.gw_step_count = 1;
        }
        if (s.chan_con_trans) {
            copy_clock(s.chan_con_next, s.chan_con_last, s.chan_next, s.chan_last);
            copy_clock(s.chan_outlet_next, s.chan_outlet_last, s.chan_next, s.chan_last);
            if (s.contam_table_read) copy_clock(s.chan_kin_next, s.chan_kin_last, s.chan_next, s.chan_last);
            if (s.nutrients) {
                copy_clock(s.chan_qbn_next, s.chan_qbn_last, s.chan_next, s.chan_last);
                copy_clock(s.soil_layer_next, s.soil_layer_last, s.et_next, s.et_last);
            }
            // The groundwater loads run with any bed exchange.
            if (s.gw_simulation || s.stream_loss || s.lake_gw_exchange)
                copy_clock(s.chan_load_next, s.chan_load_last, s.chan_next, s.chan_last);
        }
    }

    // Pipe network.
    if (s.storm_sewer) {
        const double interval = s.ov_dt_days;
        if (lt) {
            if (s.gw_exfil_any == 1) {
                s.superlink_last_time = now;
                s.superlink_next_time = now + interval;
            } else if ((s.tile_drains && (s.gw_simulation || s.water_table)) ||
                       (s.surface_active == 1 && pipe_network_has_inlets(s))) {
                // Drains under an aquifer or a fixed water table, or inlets
                // under the water an overland hotstart puts on the surface,
                // work from the start.
                s.superlink_last_time = now;
                s.superlink_next_time = now + interval;
                s.gw_surface_flag = 1;
            } else {
                const double e = s.explicit_start ? ek : e1;
                s.superlink_last_time = e;
                s.superlink_next_time = e + interval;
            }
        } else {
            s.superlink_last_time = now;
            s.superlink_next_time = now + interval;
            s.gw_surface_flag = 1;
        }
        s.superlink_interval = s.ov_dt / seconds_per_day;
    }

    // Overland constituents.
    if (s.ov_con_trans) {
        s.contam_dt = s.ov_dt;
        s.contam_dt_days = s.ov_dt_days;
        copy_clock(s.contam_next, s.contam_last, s.ov_next, s.ov_last);
        copy_clock(s.precip_con_next, s.precip_con_last, s.ov_next, s.ov_last);
        copy_clock(s.precip_load_next, s.precip_load_last, s.inf_next, s.inf_last);
        if (s.contam_table_read) {
            copy_clock(s.soil_exch_next, s.soil_exch_last, s.ov_next, s.ov_last);
            copy_clock(s.ov_loss_next, s.ov_loss_last, s.ov_next, s.ov_last);
        }
        if (s.nutrients) {
            copy_clock(s.qbn_ov_next, s.qbn_ov_last, s.ov_next, s.ov_last);
            if (s.soil_con_trans) copy_clock(s.qbn_ov2_next, s.qbn_ov2_last, s.ov_next, s.ov_last);
        }
        if (s.ov_point_source) {
            s.contam_last = now;
            s.contam_next = now + s.ov_dt_days;
            s.ov_last = now;
            s.inf_last = now;
        }
        if (s.chan_explicit)
            copy_clock(s.ov_chan_exch_next, s.ov_chan_exch_last, s.ov_next, s.ov_last);
        else
            copy_clock(s.outlet_con_next, s.outlet_con_last, s.ov_next, s.ov_last);
        // The soil constituents move with the soil water: on the
        // accounting column's clock when it runs, else on infiltration's.
        if (s.soil_con_trans && s.soil_water_acct)
            copy_clock(s.soil_con_next, s.soil_con_last, s.et_next, s.et_last);
        else
            copy_clock(s.soil_con_next, s.soil_con_last, s.inf_next, s.inf_last);
    }

    // 5. Rain.
    if (s.precip_unif) {
        s.rain_period_index = 1;
        s.event_num = 1;
        s.rain_state = 1;
        s.event_active = 1;
        // The overland steps of TIMESTEP the rain touches, the last one
        // possibly in part (the rain-period step times the rain by its end).
        s.num_rain_periods = static_cast<int>(std::ceil(s.rain_duration * 60.0 / s.ov_dt - 1e-9));
        s.rain_period_next = now;
    } else {
        if (s.qnt_event_num)
            s.rain_period_next = event_start(s, s.qnt_event_num_value);
        else if (s.explicit_start) {
            s.rain_period_next = ek;
            s.event_num = k_star - 1;
        } else {
            s.rain_period_next = e1;
        }
        s.rain_state = 0;
    }
    s.event_done = 0;

    // 6. Uniform rain needs its start date.
    if (s.precip_unif && s.cur_year == 0) {
        std::printf("You did not specify the starting date and time in the\n");
        std::printf("project file.  You must do this for simulations with\n");
        std::printf("uniform precipitation using the START_DATE and START_TIME\n");
        std::printf("cards.  Edit the project file.   Program terminated.\n");
        error_set(err_stop);
        report_error(error_state);
        return;
    }

    // 7. The step clock.
    s.event_step = 0;
    s.inf_step_count = 0;
    s.step_tally = 0;
    s.step_count = 0;
    s.clock_passes = 0;
    s.event_read_ok = 0;
    s.keep_running = 1;
    s.time_origin = s.current_time;
}
