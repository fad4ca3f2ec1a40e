// The channel clock of a long-term run between storms: once the network
// holds less than 1 % of the event's rain, a lake above its lowest stage
// keeps the channel on a step of at most a minute, a gaining stream on the
// groundwater step, and otherwise a drained network (below 1e-6 m3/s through
// its outlet and at every routed node, either way) sleeps on the overland
// clock until a surface, pipe or groundwater step, water on a surface that
// has woken, a point input, a structure's scheduled release or a held
// outlet's moving depth series wakes it.
#include <algorithm>
#include <cmath>

#include "channel/chan_point_input.h"
#include "channel/channel_steps.h"
#include "channel/routed_nodes.h"
#include "core/model_state.h"
#include "coupling/coupling_services.h"
#include "input/time_series.h"

namespace
{

// The step halved until it is at most a minute.
double at_most_a_minute(double dt)
{
    while (dt > 60.0)
        dt *= 0.5;
    return dt;
}

bool lake_above_min(const model_state& s)
{
    if (!s.chan_lakes)
        return false;
    for (int k = 1; k <= s.num_lakes && k <= s.lake_elev.size() && k <= s.minwse.size(); ++k)
        if (s.lake_elev[k] > s.minwse[k])
            return true;
    return false;
}

// True while a point input (the point-input file, a POINTSOURCE series or a
// nested model's stream point) puts water into a routed node or takes it
// out, or FIRST_ORDER_CHAN_Q feeds the headwater links.
bool point_inputs_flow(const model_state& s)
{
    const chan_point_rates r = chan_point_inflow_rates(s);
    return r.in > 0.0 || r.out > 0.0 || first_order_inflow_flows(s);
}

// True while a held outlet's BOUND_TS series gives the outlet node, at time
// t, another depth than it holds: water then comes in or goes out through
// the outlet, which only the routing passes.
bool held_outlet_moves(const model_state& s, double t)
{
    const int L = s.num_links;
    if (!s.head_bound || !s.bound_series || L < 1 || !routed_link(s, L) || s.nx[L] < 1)
        return false;
    return std::fabs(ts_value_at(t, s.bound_series) - s.chan_depth[s.nx[L]][L]) > 1e-9;
}

// True while a structure's scheduled release gives a discharge at time t and
// the water above it (the last node of the link above, or the lake above)
// has some to pass: only the routing passes it.
bool releases_flow(const model_state& s, double t)
{
    const int links = std::min({s.num_links, s.ltype.size(), s.nx.size(),
                                static_cast<int>(s.chan_struct_table.size()) - 1});
    for (int i = 1; i <= links; ++i) {
        if (!(s.ltype[i] & 64) || (s.ltype[i] & 32) || i > s.uslinks.rows())
            continue;
        const link_struct_range& range = s.chan_struct_table[static_cast<std::size_t>(i)];
        bool scheduled = false;
        for (int j = range.first; j <= range.last && j < static_cast<int>(s.chan_structures.size()); ++j) {
            const chan_struct_rec& e = s.chan_structures[static_cast<std::size_t>(j)];
            if (e.type == 7 && e.schedule && ts_value_at(t, e.schedule) > 0.0)
                scheduled = true;
        }
        if (!scheduled)
            continue;
        const int h = s.uslinks[i][1];
        if (h < 1 || h > s.num_links)
            continue;
        if (s.ltype[h] & 32) {
            const int lake = h <= s.lake2link.size() ? s.lake2link[h] : 0;
            if (lake >= 1 && lake <= s.lake_volume.size() && s.lake_volume[lake] > 0.0)
                return true;
        } else if (s.nx[h] >= 1 && s.nx[h] <= s.area.rows() && h <= s.area.cols() &&
                   s.area[s.nx[h]][h] > 1e-16) {
            return true;
        }
    }
    return false;
}

// True while water moves at some routed node: a flood wave still on its way
// to the outlet, which asleep the network would hold where it stands.
bool network_flows(const model_state& s)
{
    const int links = std::min({s.num_links, s.nx.size(), s.qp.cols()});
    for (int l = 1; l <= links; ++l) {
        if (!routed_link(s, l))
            continue;
        const int nodes = std::min(s.nx[l], s.qp.rows());
        for (int n = 1; n <= nodes; ++n)
            if (std::fabs(s.qp[n][l]) >= 1e-6)
                return true;
    }
    return false;
}

} // namespace

void longterm_channel_wake(model_state& s)
{
    if (!s.long_term || !s.chan_explicit || s.chan_routing_active)
        return;
    // A nested model's stream points take their discharges when the channel
    // is routed: asleep, they still hold those of its last step, which a
    // parent's flood that comes between storms would never lift.
    if (!s.xy_stream_q.empty())
        apply_st_xy_bdy(s.cards.xy_in, s.xy_stream_q, s.current_time);
    // So does water on a surface that has woken between storms (snowmelt, a
    // boundary's inflow, ground water, a spilling lake or pipe network): what
    // reaches the stream cells waited there for the next storm.
    const bool land_wet = s.surface_active && s.ov_wet;
    if (!land_wet && !point_inputs_flow(s) && !held_outlet_moves(s, s.current_time) &&
        !releases_flow(s, s.current_time))
        return;
    // The inputs flow (or the held outlet moves) since the last base step at
    // the latest: the channel time that starts now routes what they brought
    // over that step.
    const double now = s.current_time;
    s.chan_routing_active = 1;
    s.dry_chan_steps = 0;
    s.chan_dt_days = s.chan_dt / 86400.0;
    s.chan_last = now - s.dt_days;
    s.chan_next = now;
    if (s.chan_con_trans)
        align_channel_constituent_clocks(s);
}

void longterm_channel_clock(model_state& s)
{
    if (!s.long_term)
        return;
    if (s.raining > 0)
        s.dry_chan_steps = 0;
    if (s.surface_active || s.ov_flowing || s.raining || s.superlink_chan_flag)
        return;
    const bool lakes_up = lake_above_min(s);
    if (s.dry_chan_steps != 0 && (lakes_up || s.stream_gw_status != 0))
        return;
    s.chan_vol = channel_water_volume(s, s.chan_lakes != 0);
    if (!(0.01 * s.rain_vol > s.chan_vol || s.rain_vol == 0.0))
        return;
    ++s.dry_chan_steps;
    const double now = s.current_time;
    if (lakes_up) {
        s.chan_dt = at_most_a_minute(s.gw_simulation ? s.gw_dt : 60.0);
        if (s.chan_con_trans && s.chan_dt > s.timestep)
            s.chan_dt = s.timestep;
        s.chan_dt_days = s.chan_dt / 86400.0;
        s.chan_next = now + s.chan_dt_days;
    } else if (s.stream_gw_status == 1) {
        // The routing sub-steps at most a minute, but the clock keeps the
        // groundwater step.
        s.chan_dt = at_most_a_minute(s.gw_dt);
        s.chan_dt_days = s.gw_dt / 86400.0;
        s.chan_next = now + s.chan_dt_days;
    } else if (std::fabs(s.qout) < 1e-6 && !network_flows(s) && !point_inputs_flow(s) &&
               !held_outlet_moves(s, now + s.dt_days) && !releases_flow(s, now)) {
        s.chan_dt_days = s.ov_dt_days;
        s.chan_next = s.ov_next;
        s.chan_routing_active = 0;
        // Asleep, the channel takes its exchange with a simulated aquifer in
        // the groundwater steps again, and a gaining reach can wake it.
        // Between storms no event close clears the wake for such a run.
        if (s.gw_simulation)
            s.gw_step_count = 0;
    }
}
