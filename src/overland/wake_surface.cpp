// Wakes the surface of a long-term run that sleeps between storms: its
// clocks restart at the base step, with the clocks that follow them, the
// infiltration state from the accounting column and the pipe network's
// surface exchange. Snowmelt, the overland depths a nested model's outer
// run hands in, the overland boundaries' inflows and held surfaces and an
// overland or channel lake above where it spills wake it.
#include <cstddef>

#include "channel/channel_steps.h"
#include "core/model_state.h"
#include "input/time_series.h"
#include "overland/overland_steps.h"
#include "quality/quality_steps.h"
#include "subsurface/infiltration.h"

namespace
{

// A pipe network with any surface inlet, at a superjunction or a node,
// starts exchanging with the surface at the overland step from now.
void restart_pipe_exchange(model_state& s)
{
    if (!pipe_network_has_inlets(s))
        return;
    s.gw_surface_flag = 1;
    s.superlink_last_time = s.current_time;
    s.superlink_next_time = s.current_time + s.ov_dt_days;
}

// True when an XY boundary point would raise its cell's depth now. A cell a
// lake holds takes nothing from its point.
bool xy_depths_bring_water(const model_state& s)
{
    const xy_input& in = s.cards.xy_in;
    if (!s.xybdyinput_ovdep || in.num_ov_points <= 0)
        return false;
    const int n = s.num_cells;
    if (s.ov_depth.size() < n)
        return false;
    const bool lakes = s.chan_lakes && s.lake_mask.size() >= n;
    const bool olakes = s.overland_lake_on && s.oland_lake_new.size() >= n;
    for (int k = 0; k < in.num_ov_points; ++k) {
        const xy_point& p = in.ovpts[k];
        if (!p.series || p.cell < 1 || p.cell > n)
            continue;
        if ((lakes && s.lake_mask[p.cell] > 0) || (olakes && s.oland_lake_new[p.cell] > 0))
            continue;
        if (ts_value_at(s.current_time, p.series) > s.ov_depth[p.cell] + 1e-16)
            return true;
    }
    return false;
}

// True when an overland lake can spill onto the sleeping surface. A lake's
// stage and extent change only while the surface is routed, or by rain,
// which wakes it: lakes found unable to spill are not looked at again at
// every base step until they change.
bool olakes_wake(model_state& s)
{
    if (!s.overland_lake_on)
        return false;
    double key = 0.0;
    for (std::size_t k = 1; k < s.oland_lakes.size(); ++k) {
        const ov_lake& lake = s.oland_lakes[k];
        key += static_cast<double>(k) * (lake.stage + lake.volume + lake.volume_in + lake.step_rain) +
               static_cast<double>(lake.num_cells);
    }
    if (key == s.oland_lake_quiet_key)
        return false;
    if (olakes_can_spill(s))
        return true;
    s.oland_lake_quiet_key = key;
    return false;
}

} // namespace

void wake_surface(model_state& s)
{
    const double now = s.current_time;
    s.surface_active = 1;
    s.ov_dt = s.inf_dt = s.timestep_base;
    s.ov_dt_days = s.inf_dt_days = s.dt_days;
    s.ov_last = s.inf_last = now;
    s.ov_next = s.inf_next = now + s.dt_days;
    if (s.ov_con_trans) {
        // The decay and exchange owed up to the mass step's time are taken
        // before their clocks start again.
        ov_kinetics_close(s);
        s.contam_dt = s.ov_dt;
        s.contam_dt_days = s.ov_dt_days;
        s.contam_next = s.ov_next;
        s.contam_last = s.ov_last;
        s.precip_load_next = s.inf_next;
        s.precip_load_last = s.inf_last;
        if (s.chan_explicit) {
            s.ov_chan_exch_next = s.ov_next;
            s.ov_chan_exch_last = s.ov_last;
        } else {
            s.outlet_con_next = s.ov_next;
            s.outlet_con_last = s.ov_last;
        }
        if (s.contam_table_read) {
            s.ov_loss_next = s.soil_exch_next = s.ov_next;
            s.ov_loss_last = s.soil_exch_last = s.ov_last;
        }
    }
    if (s.soil_water_acct) {
        s.et_next = s.inf_next;
        s.et_dt = s.inf_dt;
        s.et_dt_days = s.inf_dt_days;
        if (s.soil_con_trans)
            s.soil_con_next = s.inf_next;
        restart_infiltration_from_column(s);
    }
    if (s.storm_sewer && !s.gw_surface_flag)
        restart_pipe_exchange(s);
}

void boundaries_wake_surface(model_state& s)
{
    // So does a lake standing above where it spills (one a hotstart left
    // there before the first storm, or a channel lake its channel filled).
    if (!(s.long_term && s.surface_active == 0 &&
          (xy_depths_bring_water(s) || ov_boundaries_bring_water(s) || olakes_wake(s) || clakes_can_spill(s))))
        return;
    wake_surface(s);
    // The boundary's water of the base step just ended comes in at once: the
    // overland step falls due now and covers that step. Left to the next
    // step, the first step's water was dropped, and an inflow into a lake,
    // which leaves no cell wet to keep the surface awake, came in every
    // other step only. The constituent clocks follow the overland clock's
    // phase, so a run that carries constituents keeps the later start. At
    // the run's first step no step has ended: the step before it is not the
    // run's.
    if (!s.ov_con_trans && s.clock_passes > 1) {
        s.ov_last = s.current_time - s.ov_dt_days;
        s.ov_next = s.current_time;
    }
}
