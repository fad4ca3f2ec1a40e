// The time-loop step of the saturated aquifer: at each groundwater time it
// books the channel and lake exchange of the last interval, solves the
// heads with the storage the soil scheme implies, couples the new water
// table to the unsaturated zone, keeps the totals, starts the pipe network
// when groundwater reaches it, and sets its clock.
#include <cmath>
#include <cstdio>

#include "channel/channel_steps.h"
#include "core/error_state.h"
#include "core/julian.h"
#include "core/model_state.h"
#include "coupling/coupling_services.h"
#include "quality/quality_steps.h"
#include "subsurface/groundwater.h"
#include "subsurface/infiltration.h"
#include "subsurface/soil_properties.h"
#include "subsurface/soil_tables.h"
#include "subsurface/subsurface_steps.h"

namespace
{

// The water of the wetted zone between the soil-water column's foot and a
// water table at head (m3), which the run's soil volume counts.
double wetted_zone(const model_state& s, int i, double head)
{
    if (!s.soil_water_acct || s.inf_richards || !s.water_table || s.gw_inf_redist_theta.size() < s.num_cells)
        return 0.0;
    double column = s.soil_moist_depth; // cm
    if (s.inf_layered_soil) {
        const int t = s.soiltype.size() >= s.num_cells ? s.soiltype[i] : -1;
        if (t >= 0 && t < soil_type_count) {
            const soil_layer_rec& soil = s.soil_layers[static_cast<std::size_t>(t)];
            column = soil.depth[0] + soil.depth[1];
        }
    }
    const double below = s.ground_elev[i] - head - column / 100.0;
    return below > 0.0 ? below * s.gw_inf_redist_theta[i] * s.gridsize * s.gridsize : 0.0;
}

// The heads a nested model's outer run gives at its boundary cells. The
// aquifer's water is valued with the storage its solve uses (the soil's
// porosity where the table lies within the soil column). A table rising
// through the wetted zone under the soil-water column takes that zone's
// water, which passes from the unsaturated zone to the aquifer, and the
// boundary gives only the rest of the pore space; a falling table leaves
// its water there.
void apply_nested_heads(model_state& s)
{
    xy_input& in = s.cards.xy_in;
    if (in.num_gw_points <= 0 && in.num_gw_interp_points <= 0)
        return;
    const int n = s.num_cells;
    // The sub-step heads are not in use between solves: they keep the heads
    // before the boundary's.
    for (int i = 1; i <= n; ++i)
        s.gw_head_substep[i] = s.elevgw[i];
    double gain = 0.0, loss = 0.0;
    apply_gw_xy_bdy(in, s.elevgw, s.gw_porosity, s.gridsize, gain, loss, s.current_time);
    gain = loss = 0.0;
    double from_soil = 0.0;
    for (int i = 1; i <= n; ++i) {
        const double before = s.gw_head_substep[i], after = s.elevgw[i];
        if (after == before)
            continue;
        const double soil = wetted_zone(s, i, before) - wetted_zone(s, i, after);
        const double given = aquifer_cell_volume(s, i, after) - aquifer_cell_volume(s, i, before) - soil;
        from_soil += soil;
        if (given < 0.0)
            loss -= given;
        else
            gain += given;
    }
    s.gw_inputs_total += from_soil;
    s.sat_unsat_volume += from_soil;
    s.gw_to_unsat_event -= from_soil;
    s.xy_gw_gain_total += gain;
    s.xy_gw_gain_event += gain;
    s.xy_gw_loss_total += loss;
    s.xy_gw_loss_event += loss;
}

void flip_sweep_order(model_state& s)
{
    s.gw_sweep_order = s.gw_sweep_order == 1 ? 2 : 1;
}

void clear_exchange(model_state& s, int n)
{
    if (s.gw_chan_exchange.size() >= n)
        for (int i = 1; i <= n; ++i)
            s.gw_chan_exchange[i] = s.gw_chan_booked[i] = 0.0;
    if (s.chan_lakes && s.lake_gw_exchange == 1 && s.lake_source.size() >= n && s.lake_mask.size() >= n)
        for (int i = 1; i <= n; ++i)
            if (s.lake_mask[i] != 0)
                s.lake_source[i] = s.lake_source_booked[i] = 0.0;
}

// After a solve under Richards columns: the columns' sub-step is capped,
// their soil functions refreshed, and the recharge they handed over booked.
void richards_after_solve(model_state& s, int n, double area)
{
    // The recharge maps show what the aquifer took from each column, as the
    // summary's recharge total books it.
    const bool recharge_maps = s.cell_recharge_cum.size() >= n;
    for (int i = 1; i <= n; ++i) {
        if (s.dtr[i] > 1.0 / 360.0)
            s.dtr[i] = 1.0 / 360.0;
        if (s.richards_c_option == 1)
            brooks_corey_props(s, i);
        else
            havercamp_props(s, i);
        const double r = s.soil_recharge_gw[i];
        s.richards_volume_event += r;
        s.unsat_down_flux_total += r / 100.0 * area;
        if (s.gwbound[i] != 2 && s.gwbound[i] != 5) {
            s.gw_recharge_total += r / 100.0 * area;
            if (recharge_maps)
                s.cell_recharge_cum[i] += r;
        }
        s.soil_recharge_gw[i] = 0.0;
    }
    // What the columns handed over before the event's start volume was
    // measured is not the event's.
    s.richards_volume_event -= s.recharge_before_event;
    s.recharge_before_event = 0.0;
    const double g = s.gw_refit_exchange;
    if (g != 0.0) {
        s.gw_to_unsat_event -= g / 100.0 * area;
        s.sat_unsat_volume += g / 100.0 * area;
    }
}

// The first well the aquifer could not give all it asked is named once a
// run, on the screen and in the summary; the pumping total books what the
// wells got, and the summary says at the end what they asked.
void name_short_well(model_state& s, int i, double dt, double area)
{
    if (s.gw_well_short_named || s.calib_mode == 1)
        return;
    s.gw_well_short_named = 1;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    double seconds = 0.0;
    calendar_from_julian(s.current_time, year, month, day, hour, minute, seconds);
    const int row = s.cell_row[i];
    const int col = s.cell_col[i];
    char text[400];
    std::snprintf(text, sizeof text,
                  "Warning: the well of cell %d (row %d, column %d) asked for %.2f m3 over the groundwater step "
                  "ending %04d-%02d-%02d %02d:%02d and the aquifer gave %.2f m3: the saturated thickness there "
                  "fell to its floor. The pumping total books what the wells got.\n",
                  i, row, col, dt * s.gw_pumping_asked[i] * area, year, month, day, hour, minute,
                  dt * s.gw_pumping_given[i] * area);
    std::fputs(text, stdout);
    if (s.summary_file.fp)
        std::fputs(text, s.summary_file.fp);
}

void totals(model_state& s, int n, double dt, double area)
{
    for (int i = 1; i <= n; ++i) {
        s.gw_leakage_total += dt * s.gw_leakage_given[i] * area;
        s.gw_pumping_total += dt * s.gw_pumping_given[i] * area;
        const double asked = s.gw_pumping_asked[i];
        s.gw_pumping_asked_total += dt * asked * area;
        if (s.gw_pumping_given[i] > 0.0)
            s.gw_withdrawal_given_total += dt * s.gw_pumping_given[i] * area;
        if (asked > 0.0 && asked - s.gw_pumping_given[i] > 1e-6 * asked)
            name_short_well(s, i, dt, area);
        s.gw_boundary_flux_total += s.gw_flux[i];
        s.gw_flux[i] = 0.0;
        if (s.yes_exfil.size() >= i && s.yes_exfil[i] == 1)
            s.gw_exfil_any = 1;
    }
}

// Groundwater at the surface of a sleeping surface, between events or after
// the rain of an event still open, starts the surface processes and, with
// them, the overland constituent clocks and the soil accounting.
void start_surface(model_state& s)
{
    if (s.gw_exfil_any != 1 || s.surface_active != 0)
        return;
    const double now = s.current_time;
    s.surface_active = 1;
    s.ov_dt = s.inf_dt = s.timestep_base;
    s.ov_dt_days = s.inf_dt_days = s.timestep_base / 86400.0;
    s.ov_next = s.inf_next = now + s.inf_dt_days;
    s.ov_last = s.inf_last = now;
    if (s.ov_con_trans) {
        // The decay and exchange owed up to the mass step's time are taken
        // before their clocks start again.
        ov_kinetics_close(s);
        s.contam_next = s.precip_load_next = s.inf_next;
        s.contam_last = s.precip_load_last = now;
        s.contam_dt = s.timestep_base;
        s.contam_dt_days = s.timestep_base / 86400.0;
        if (s.chan_explicit) {
            s.ov_chan_exch_next = s.inf_next;
            s.ov_chan_exch_last = now;
        } else {
            s.outlet_con_next = s.inf_next;
            s.outlet_con_last = now;
        }
        if (s.contam_table_read) {
            s.ov_loss_last = s.soil_exch_last = s.ov_last;
            s.ov_loss_next = s.soil_exch_next = s.ov_next;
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
}

// Groundwater at the surface starts the pipe network when it has a surface
// inlet, at a superjunction or a node.
void start_pipe_network(model_state& s)
{
    if (!s.storm_sewer || s.gw_surface_flag != 0 || !pipe_network_has_inlets(s))
        return;
    s.gw_surface_flag = 1;
    s.superlink_next_time = s.current_time + s.ov_dt_days;
    s.superlink_last_time = s.current_time;
}

} // namespace

void groundwater_step(model_state& s)
{
    if (s.gw_simulation != 1 || !process_due(s, s.gw_next))
        return;
    const int n = s.num_cells;
    const double dt = process_step_seconds(s, s.gw_next, s.gw_last);
    const double area = s.gridsize * s.gridsize;
    if (!groundwater_solver_alloc(s, n))
        return;
    s.gw_exfil_any = 0;
    apply_nested_heads(s);
    book_aquifer_exchange(s);
    if (s.inf_richards) {
        s.gw_inputs_total += groundwater_solve(s, n, dt);
        s.gw_inputs_total += s.gw_floor_input;
        flip_sweep_order(s);
        if (run_stopped())
            return;
        richards_after_solve(s, n, area);
    } else if (s.soil_water_acct) {
        gw_storage_from_column(s);
        s.gw_inputs_total += groundwater_solve(s, n, dt);
        s.gw_inputs_total += s.gw_floor_input;
        flip_sweep_order(s);
        if (run_stopped())
            return;
        s.gw_exfil_any = 0;
        if (!gw_column_update(s))
            return;
    } else {
        // No soil column feeds the aquifer, so no solve takes up the
        // exchange just booked: it is spent, not booked again next step.
        clear_exchange(s, n);
    }
    totals(s, n, dt, area);
    start_surface(s);
    start_pipe_network(s);
    // Only while the channels are idle: routed channels take their seepage
    // and lake-bed exchange in their own sub-steps, and a second drain here
    // would take it twice.
    if (s.chan_explicit && (s.stream_loss || s.lake_gw_exchange) && s.gw_step_count == 0 &&
        !s.chan_routing_active) {
        gw_idle_channel_exchange(s, dt);
        if (run_stopped())
            return;
    }
    // The exchange over the step (m3 per metre of link), so that a row of
    // the flux series is the interval's exchange over its length whatever
    // the groundwater step.
    if (s.stream_loss && s.av_qriv)
        for (int l = 1; l <= s.num_links; ++l)
            for (int k = 1; k <= s.og_nx1[l]; ++k)
                s.av_qriv[k][l] += s.qriv[k][l] * dt;
    s.gw_last = s.current_time;
    s.gw_next = next_on_phase(s, s.gw_next, s.gw_dt_days);
}
