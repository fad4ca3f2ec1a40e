// The channel step of the time loop, at each channel time: the cells and
// the nodes exchange water (overland_channel_exchange, into qlat), the
// lumped models add their discharge, the channel lakes take their gains and
// losses (lake_extent_fork), the network is routed (ex_flow_route) and the
// step books the pipe outlets' inflow, the point inputs, the seepage and the
// channel sediment passes. In long-term runs it ends by setting the channel
// clock between storms (longterm_channel_clock).
#include <algorithm>
#include <cmath>

#include "channel/chan_point_input.h"
#include "channel/chan_routing.h"
#include "channel/channel_services.h"
#include "channel/channel_steps.h"
#include "channel/routed_nodes.h"
#include "core/error_state.h"
#include "core/model_state.h"
#include "core/parallel.h"
#include "input/time_series.h"
#include "overland/lakes/lake_files.h"
#include "overland/overland_steps.h"
#include "quality/chan_sediment.h"

namespace
{

// Seepage and lake-bed volumes of the channel time into the exchange totals
// when no aquifer is simulated to take them.
void book_seepage(model_state& s)
{
    const int n = s.num_cells;
    if (s.gw_chan_exchange.size() >= n)
        for (int i = 1; i <= n; ++i) {
            double& v = s.gw_chan_exchange[i];
            if (v < 0.0) {
                s.chan_to_gw_event -= v;
                s.river_to_gw_total -= v;
            } else {
                s.gw_to_chan_event += v;
                s.gw_to_river_total += v;
            }
            v = 0.0;
        }
    if (!s.chan_lakes || !s.lake_gw_exchange || s.lake_source.size() < n || s.lake_mask.size() < n)
        return;
    for (int i = 1; i <= n; ++i) {
        if (s.lake_mask[i] <= 0)
            continue;
        double& v = s.lake_source[i];
        if (v < 0.0) {
            s.lake_to_gw_event -= v;
            s.lake_to_gw_total -= v;
        } else {
            s.gw_to_lake_event += v;
            s.gw_to_lake_total += v;
        }
        v = 0.0;
    }
}

// The constituent mass the point inputs brought to their routed nodes over
// the channel time (discharge x concentration x time); the water a
// withdrawal takes from a routed node is gathered for the constituent
// routing, which takes its mass at the node's concentration as the node's
// water changes within the step. POINTSOURCE series bring clean water. The
// inputs of a node a lake has taken bring their loads to the lake; the
// lake's routing takes a withdrawal's mass there, at the lake's
// concentration as its water changes within the step.
void chan_point_mass(model_state& s, double dt)
{
    const int nc = std::min({s.num_constituents, s.chan_point_mass_flux.count, s.chan_conc.count});
    const int nl = s.chan_lakes ? std::min(nc, s.lake_point_mass.count) : 0;
    // Adds the load of q (m3/s) at the concentration conc(c) of what it
    // brings to the node i of link l or to the lake that has taken it.
    auto load = [&](int l, int n, double q, auto&& conc) {
        const int i = l * s.node_dim + n;
        if (routed_link(s, l) && n <= s.nx[l]) {
            if (q < 0.0) {
                if (nc > 0 && i <= s.chan_point_withdrawn.size())
                    s.chan_point_withdrawn[i] -= q * dt;
                return;
            }
            for (int c = 1; c <= nc; ++c)
                s.chan_point_mass_flux[c][i] += q * conc(c) * dt;
        } else if (const int lake = nl > 0 && q >= 0.0 ? taken_node_lake(s, l, n) : 0;
                   lake >= 1 && lake <= s.lake_point_mass.width) {
            for (int c = 1; c <= nl; ++c)
                s.lake_point_mass[c][lake] += q * conc(c) * dt;
        }
    };
    if (s.chan_point_on && !s.chan_point_q.empty() && !s.chan_point_conc.empty()) {
        const int nf = s.chan_point_conc.rows();
        for (int k = 1; k <= s.chan_point_count; ++k) {
            const int i = s.chan_point_address[k];
            const int l = i / s.node_dim, n = i % s.node_dim;
            if (n < 1)
                continue;
            load(l, n, s.chan_point_q[i], [&](int c) { return c <= nf ? s.chan_point_conc[c][i] : 0.0; });
        }
    }
    if (s.stream_pointsource.empty())
        return;
    for (int l = 1; l <= s.num_links; ++l) {
        const int nodes = s.chan_lakes && l <= s.og_nx1.size() ? std::max(s.nx[l], s.og_nx1[l]) : s.nx[l];
        for (int n = 1; n <= nodes; ++n) {
            time_series* ts = s.stream_pointsource[n][l];
            const double q = ts ? ts_value_at(s.current_time, ts) : 0.0;
            if (q < 0.0)
                load(l, n, q, [](int) { return 0.0; });
        }
    }
}

// A BOUND_TS series sets the held outlet's depth at every channel time.
// The water the node gains or loses by it comes in or goes out through
// the outlet: the change of its volume (m3) is returned for the outlet
// volume.
double follow_bound_series(model_state& s)
{
    const int L = s.num_links;
    if (!s.head_bound || !s.bound_series || L < 1 || !routed_link(s, L) || s.nx[L] < 1)
        return 0.0;
    const int n = s.nx[L];
    const double before = s.area[n][L];
    stream_head_boundary(s);
    if (!ex_section_node(state_xsec_arrays(s), 2, L, n))
        return 0.0;
    return (s.area[n][L] - before) * s.link_dx[L];
}

// The wash load at the sediment locations a calibration scores
// (OPTIMIZE_SED): each location's volume and peak of the step's discharge
// summed over the fine classes, as the outlet's.
void sediment_location_washload(model_state& s, double dt)
{
    const int n = std::min({s.num_sed_hyd_locations, s.opt_peak_q.size(), s.opt_volume.size()});
    for (int m = 1; m <= n; ++m) {
        const int j = s.node_dim * s.slink[m] + s.snode[m];
        if (j < 0 || j > s.qsmax.rows())
            continue;
        const double q = s.qsmax[j][0];
        s.opt_volume[m] += dt * q;
        s.opt_peak_q[m] = std::max(s.opt_peak_q[m], q);
    }
}

} // namespace

void channel_step(model_state& s)
{
    longterm_channel_wake(s);
    if (!(process_due(s, s.chan_next) && (s.chan_explicit || s.chan_mesh)))
        return;
    const double since = s.current_time - s.chan_last;
    const double dt = since > 1e-6 ? since * 86400.0 : s.chan_dt;
    const int L = s.num_links;

    for (int l = 1; l <= L; ++l)
        for (int n = 1; n <= s.nx[l]; ++n)
            s.area_old[n][l] = s.area[n][l];

    if (s.ov_wet || s.overbank_flow) {
        double bc_in = 0.0, bc_out = 0.0;
        s.lateral_in_event += overland_channel_exchange(s, dt, bc_in, bc_out);
        s.head_bc_in_total += bc_in;
        s.head_bc_out_total += bc_out;
        s.chan_routing_active = 1;
    } else {
        // No exchange at this channel time: no entry gave or took water.
        for (int m = 1; m <= s.gst_ncells && m <= s.gst_qlat.rows(); ++m)
            for (int e = 1; e <= s.gst_ncellsingrid[m] && e <= s.gst_qlat.cols(); ++e)
                s.gst_qlat[m][e] = 0.0;
    }
    // A point input or the FIRST_ORDER_CHAN_Q inflow that flows into a dry
    // network sets its routing going (a long-term run's sleeping channel
    // wakes above).
    if (!s.chan_routing_active && s.chan_explicit &&
        (chan_point_inflow_rates(s).in > 0.0 || first_order_inflow_flows(s)))
        s.chan_routing_active = 1;
    // The lumped soil models feed the channel at every channel time. The
    // explicit routing counts their inflow with the rest of the lateral
    // inflow of its nodes; without it the volume is counted here.
    if (s.sacramento || s.conceptual_gw) {
        double cgw = 0.0;
        const double lumped = lumped_channel_inflow(s, dt, &cgw);
        s.cgw_to_chan_event += cgw;
        s.cgw_to_chan_total += cgw;
        // The Sacramento stores stand in for the soil and the aquifer: what
        // the channel takes from them is the groundwater's gain to the
        // river of the run's surface balance.
        if (s.sacramento)
            s.gw_to_river_total += lumped - cgw;
        if (!s.chan_explicit)
            s.lateral_in_event += lumped;
        if (lumped > 0.0)
            s.chan_routing_active = 1;
    }
    if (s.chan_lakes) {
        s.chan_routing_active = 1;
        book_lake_exchange(s);
        lake_extent_fork(s);
        if (run_stopped())
            return;
        if (s.lake_flood_init) {
            for (int c = 1; c <= s.num_cells && c <= s.lake_mask.size(); ++c)
                if (s.lake_mask[c] > 0)
                    s.new_flooded_grid[c] = 1;
            s.lake_flood_init = 0;
        }
        book_lake_exchange(s);
    }

    if (s.chan_explicit && s.chan_routing_active) {
        ++s.chan_route_calls;
        const double held = follow_bound_series(s);
        route_volumes v;
        s.superlink_chan_dt = dt; // the pipe outlets spread their volume over it
        s.stream_gw_status = ex_flow_route(s, dt, v);
        s.chan_outflow_vol = v.outlet - held;
        s.lateral_in_event += v.lateral_in;
        s.lateral_out_event += v.lateral_out;
        s.lateral_inflow_total = s.lateral_in_event + s.lateral_out_event;
        s.head_bc_in_total += v.bc_in;
        s.head_bc_out_total += v.bc_out;
        s.chan_point_total += v.point_in;
        s.stream_point_sink_total += v.point_sink;
        if (L >= 1 && s.nx[L] >= 1)
            s.qout = s.qp[s.nx[L]][L];
        if (s.storm_sewer)
            superlink_chan_totals(s);
        // The FIRST_ORDER_CHAN_Q inflow at the head of every headwater link
        // enters the balance with the stream point sources.
        for (int l = 1; l <= L; ++l)
            if (s.ndep[l] == 0 && routed_link(s, l))
                s.chan_point_total += s.first_order_chan_q * dt;
    } else {
        s.chan_outflow_vol = 0.0;
    }

    for (int l = 1; l <= L; ++l) {
        if ((s.ltype[l] & 8) && (s.ltype[l] & 2) && s.bplink[l] >= 1 && !s.max_yp.empty()) {
            const int row = s.bplink[l];
            parallel_for(1, s.nx[l] + 1, s.nx[l] >= 4096,
                         [&](int n) { s.max_yp[row][n] = std::max(s.max_yp[row][n], s.yp[n][l]); });
        }
    }
    book_lake_exchange(s);
    // Point-input volumes are booked with the routing above, sub-step by
    // sub-step, as the node continuity adds them.
    if (s.chan_con_trans && s.chan_explicit && s.chan_routing_active)
        chan_point_mass(s, dt);
    if ((s.water_table || s.stream_loss || s.lake_gw_exchange == 1) && !s.gw_simulation)
        book_seepage(s);

    if (s.flood_stream && !s.yp_max_flood.empty())
        for (int l = 1; l <= L; ++l)
            for (int n = 1; n <= s.nx1[l]; ++n)
                s.yp_max_flood[n][l] = std::max(s.yp_max_flood[n][l], s.yp[n][l]);

    if (s.chan_explicit) {
        s.outflow_vol += s.chan_outflow_vol;
        s.discharge_total += s.chan_outflow_vol;
    } else {
        s.outflow_vol += dt * s.qout;
        s.discharge_total += dt * s.qout;
    }
    // The channel cells' sediment enters the nodes, then sand moves along
    // the erodible links on this step's depths and discharges.
    if (s.chan_sed_on) {
        chan_lateral_sediment(s, dt);
        if (run_stopped())
            return;
        // The run totals grow with what the step adds to the event's.
        const double from_ov = s.chan_sand_from_ov_event;
        const double sand_out = s.chan_sand_out_event;
        chan_sed_transport(s, dt);
        if (run_stopped())
            return;
        s.chan_sand_from_ov_total += s.chan_sand_from_ov_event - from_ov;
        s.chan_sand_out_total += s.chan_sand_out_event - sand_out;
        chan_constituent_transport(s, dt);
        const double wash_out = s.chan_wash_outlet.empty() ? 0.0 : s.chan_wash_outlet[0];
        s.chan_washload_out_total += dt * wash_out;
        s.chan_washload_out_event += dt * wash_out;
        s.chan_washload_peak_event = std::max(s.chan_washload_peak_event, wash_out);
        if (s.optimize && s.optimize_sed && s.sed_hyd_locations_on)
            sediment_location_washload(s, dt);
        for (int l = 1; l <= L && !s.qp_vol_sed.empty(); ++l)
            for (int n = 1; n <= s.nx[l]; ++n)
                s.qp_vol_sed[n][l] = 0.0;
    }

    for (int l = 1; l <= L; ++l)
        for (int n = 1; n <= s.nx[l]; ++n)
            s.qlat[n][l] = 0.0;

    s.chan_last = s.current_time;
    s.chan_next = next_on_phase(s, s.chan_next, s.chan_dt_days);
    // Counted by both the clock and the channel, so it can pass what an int holds on the
    // longest runs: it wraps instead (nothing reads it for a figure).
    s.step_tally = static_cast<int>(static_cast<unsigned>(s.step_tally) + 1u);
    longterm_channel_clock(s);
}
