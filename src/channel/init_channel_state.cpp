// The channel's initial state: the head boundary at the outlet
// (stream_head_boundary, held_outlet_at_run_start), every node's area and
// section from its stage, and each routed node's dissolved mass (volume
// times concentration), which the run's initial channel mass counts.
#include <algorithm>
#include <cstdio>

#include "channel/chan_file.h"
#include "channel/chan_point_input.h"
#include "channel/chan_routing.h"
#include "channel/channel_services.h"
#include "channel/channel_steps.h"
#include "channel/hydraulic_structures.h"
#include "channel/routed_nodes.h"
#include "core/error_state.h"
#include "core/model_state.h"
#include "input/time_series.h"

int stream_head_boundary(model_state& s)
{
    if (s.bound_ts_given && s.bound_series)
        s.bound_depth = ts_value_at(s.current_time, s.bound_series);
    const int L = s.num_links;
    if (L < 1 || s.nx[L] < 1 || s.yp.empty())
        return 0;
    const int n = s.nx[L];
    s.yp[n][L] = s.bel[n][L] + s.bound_depth;
    s.chan_depth[n][L] = s.bound_depth;
    return 0;
}

namespace
{

// Each routed node's dissolved mass is its water volume times its
// concentration (a dry node holds neither); the masses join the run's
// initial channel mass.
void initial_channel_masses(model_state& s)
{
    const int c = std::min({s.num_constituents, s.chan_conc.count, s.chan_node_mass.count});
    for_each_routed_node(s, false, [&](int l, int n, double volume) {
        const int node = s.node_dim * l + n;
        if (node > s.chan_conc.width || node > s.chan_node_mass.width)
            return;
        const bool wet = s.area[n][l] > 1e-16;
        for (int m = 1; m <= c; ++m) {
            double mass = 0.0;
            if (wet)
                mass = volume * s.chan_conc[m][node];
            else
                s.chan_conc[m][node] = 0.0;
            s.chan_node_mass[m][node] = mass;
            // With attached constituents the node's total starts dissolved.
            if (m <= s.chan_tot_node_mass.count && node <= s.chan_tot_node_mass.width)
                s.chan_tot_node_mass[m][node] = mass;
            s.chan_initial_mass_total[m] += mass / 1000.0;
            s.GLOBAL_MASS_INIT[m] += mass / 1000.0;
        }
    });
}

} // namespace

void init_channel_state(model_state& s)
{
    if (s.chan_explicit && !structure_links_setup(s))
        return;
    s.chan_routing_active = 0;
    s.dry_chan_steps = 0;
    s.chan_events_started = 0;
    if (s.head_bound) {
        if (s.bound_ts_given) {
            s.bound_series = ts_find(s.bound_ts_name);
            if (!s.bound_series) {
                error_set(err_head_series_missing, s.bound_ts_name.c_str());
                return;
            }
            // The outlet's depth, in the range of BOUND_DEPTH: a negative one,
            // or one far deeper than any channel, would stop the routing later
            // with a message that names no series.
            const time_series& ts = *s.bound_series;
            for (std::size_t k = 0; k < ts.values.size(); ++k) {
                const double v = ts.values[k];
                if (v >= 0.0 && v <= held_outlet_depth_max)
                    continue;
                if (k < ts.lines.size())
                    std::printf(
                        "Error: file %s, line %d: the BOUND_TS series \"%s\" gives the outlet node the "
                        "depth %g m; a held outlet's depth is 0 to %g m.\n",
                        ts.path.c_str(), ts.lines[k], ts.name.c_str(), v, held_outlet_depth_max);
                else
                    std::printf(
                        "Error: the BOUND_TS series \"%s\" gives the outlet node the depth %g m at its "
                        "value %zu; a held outlet's depth is 0 to %g m.\n",
                        ts.name.c_str(), v, k + 1, held_outlet_depth_max);
                chan_stop();
                return;
            }
        }
        stream_head_boundary(s);
        s.chan_routing_active = 1;
    }
    if (!s.chan_explicit)
        return;
    chan_route_work_reset(s);
    ex_section(s, 2);
    // The highest stage of each node (FLOOD_STREAM) starts from its stage at
    // the run's start, at least its bed: from 0 m, every node of a network
    // below sea level read 0 m, above any water it held.
    // Each erodible break-point node's highest stage, the depth over which
    // its bed changes spread, starts at its bed likewise: from 0 m, a network
    // below sea level spread them as if every node had run full to 0 m.
    if (!s.max_yp.empty())
        for (int l = 1; l <= s.num_links; ++l) {
            const int row = s.bplink[l];
            if (!((s.ltype[l] & 8) && (s.ltype[l] & 2)) || row < 1 || row > s.max_yp.rows())
                continue;
            for (int n = 1; n <= s.nx[l] && n <= s.max_yp.cols(); ++n)
                s.max_yp[row][n] = s.bel[n][l];
        }
    if (s.flood_stream && !s.yp_max_flood.empty()) {
        const int nodes = std::min(s.yp.rows(), s.yp_max_flood.rows());
        const int links = std::min(s.yp.cols(), s.yp_max_flood.cols());
        for (int l = 0; l <= links; ++l)
            for (int n = 0; n <= nodes; ++n)
                s.yp_max_flood[n][l] = s.yp[n][l];
    }
    s.chan_initial_volume = channel_water_volume(s, false);
    s.lake_run_initial_volume = 0.0;
    if (s.chan_lakes)
        for (int k = 1; k <= s.num_lakes; ++k)
            s.lake_run_initial_volume += s.lake_volume[k];
    if (s.chan_con_trans)
        initial_channel_masses(s);
    if (!s.chan_point_input_name.empty())
        chan_point_input_setup(s);
    // Stream boundary points keep feeding the network from the start.
    if (!s.xy_stream_q.empty())
        s.chan_routing_active = 1;
    // Cells of the grid-stream entries are channel cells for the erosion:
    // they never lose parent soil.
    if (s.grid_stream && s.sed.soil_erosion && s.gst_ncells >= 1) {
        s.channel_cells.assign(s.num_cells, 0);
        for (int m = 1; m <= s.gst_ncells; ++m)
            for (int e = 1; e <= s.gst_ncellsingrid[m]; ++e) {
                const int c = s.gst_gnum[m][e];
                if (c >= 1 && c <= s.num_cells)
                    s.channel_cells[c] = 1;
            }
    }
}

void held_outlet_at_run_start(model_state& s)
{
    // Before the clock is set a series of times relative to the start reads
    // its values at offsets from no start at all (its last value, as a rule).
    const int L = s.num_links;
    if (!s.chan_explicit || !s.head_bound || !s.bound_series || L < 1 || !routed_link(s, L) || s.nx[L] < 1)
        return;
    stream_head_boundary(s);
    if (!ex_section_node(state_xsec_arrays(s), 2, L, s.nx[L]))
        return;
    s.chan_initial_volume = channel_water_volume(s, false);
}
