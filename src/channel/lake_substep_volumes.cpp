// The lake volumes of one accepted channel sub-step: the discharge of the
// channels that end in a lake (or in a link the lake has taken) joins the
// lake, what its outlet structure passes leaves it, the pipe outlets and
// point inputs into nodes the lake has taken pour into it (their withdrawals
// draw on it, up to what it holds), and the water its bed exchanges with the
// aquifer joins or leaves it.
#include <algorithm>
#include <cstdio>

#include "channel/chan_point_input.h"
#include "channel/chan_routing.h"
#include "channel/channel_steps.h"
#include "channel/routed_nodes.h"
#include "core/error_state.h"
#include "core/julian.h"
#include "core/model_state.h"

namespace
{

bool captured_channel(int type)
{
    return (type & 128) && (type & (4 | 8 | 16));
}

void book(model_state& s, int lake, double v)
{
    s.lake_volume[lake] += v;
    if (v < 0.0)
        s.lake_out_dv[lake] -= v;
    else
        s.lake_in_dv[lake] += v;
}

// A pipe outlet or a point input (the point-input file, a POINTSOURCE
// series, a nested model's stream point) into a channel node that a lake
// has taken (the node, or its whole link) pours into that lake: the
// routing, which passes over taken nodes, would leave its water nowhere.
void inflows_into_taken_nodes(model_state& s, double dt_sub)
{
    if (s.storm_sewer && s.superlink_chan_dt > 0.0 && s.superlink_chan_con_link.size() >= s.num_sjunc &&
        s.superlink_chan_con_node.size() >= s.num_sjunc && s.sjunc_to_chan_vol.size() >= s.num_sjunc) {
        for (int j = 1; j <= s.num_sjunc; ++j) {
            const int lake = taken_node_lake(s, s.superlink_chan_con_link[j], s.superlink_chan_con_node[j]);
            if (lake)
                book(s, lake, dt_sub * s.sjunc_to_chan_vol[j] / s.superlink_chan_dt);
        }
    }
    for (int l = 1; l <= s.num_links; ++l)
        for (int n = 1; n <= s.og_nx1[l]; ++n)
            if (const int lake = taken_node_lake(s, l, n)) {
                const double q = chan_point_node_rate(s, l, n);
                if (q > 0.0)
                    book(s, lake, dt_sub * q);
            }
}

// Said once a run, on the screen and in the run summary.
void say_lake_sink_short(model_state& s, int l, int n, int lake, double q)
{
    if (s.lake_sink_short_said)
        return;
    s.lake_sink_short_said = 1;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0;
    double sec = 0.0;
    calendar_from_julian(s.current_time, y, mo, d, h, mi, sec);
    char text[400];
    std::snprintf(text, sizeof text,
                  "Warning: at %04d-%02d-%02d %02d:%02d:%02d link %d, node %d, which lake %d has taken, withdraws "
                  "%g m3/s through its channel point inputs, more than the lake holds: it takes what the lake "
                  "holds, and the stream point sinks count only that.\n",
                  y, mo, d, h, mi, static_cast<int>(sec), l, n, lake, -q);
    print_msg_both(summary_log, text);
}

// A withdrawal from a node that a lake has taken draws on the lake, after
// what flowed in and out of it in the sub-step, and takes no more than the
// lake then holds: over a long step it took the lake far below empty.
// Returns the volume it could not take (m3).
double withdrawals_from_taken_nodes(model_state& s, double dt_sub)
{
    double short_of = 0.0;
    for (int l = 1; l <= s.num_links; ++l)
        for (int n = 1; n <= s.og_nx1[l]; ++n)
            if (const int lake = taken_node_lake(s, l, n)) {
                const double q = chan_point_node_rate(s, l, n);
                if (q >= 0.0)
                    continue;
                const double held = std::max(s.lake_volume[lake], 0.0);
                double v = dt_sub * q;
                if (-v > held) {
                    short_of += -v - held;
                    v = -held;
                    say_lake_sink_short(s, l, n, lake, q);
                }
                book(s, lake, v);
                if (lake <= s.lake_point_withdrawn.size())
                    s.lake_point_withdrawn[lake] -= v;
            }
    return short_of;
}

} // namespace

double lake_substep_volumes(model_state& s, double dt_sub)
{
    inflows_into_taken_nodes(s, dt_sub);
    for (int l = 1; l <= s.num_links; ++l) {
        const int type = s.ltype[l];
        const bool lake_link = (type & 32) != 0;
        if (!lake_link && !captured_channel(type))
            continue;
        const int lake = s.lake2link[l];
        if (lake < 1 || lake > s.num_lakes)
            continue;
        if (lake_link) {
            // Only a structure draws water out of a lake; the first node of a
            // channel below a lake receives nothing from it.
            const int ds = s.dslink[l];
            if (ds >= 1 && ds <= s.num_links && (s.ltype[ds] & 64))
                book(s, lake, -dt_sub * s.qp[1][ds]);
        }
        for (int k = 1; k <= s.ndep[l]; ++k) {
            const int up = s.uslinks[l][k];
            const int utype = s.ltype[up];
            if (captured_channel(utype) || (!lake_link && (utype & 32)) || s.nx[up] < 1)
                continue;
            book(s, lake, dt_sub * s.qp[s.nx[up]][up]);
        }
    }
    const double short_of = withdrawals_from_taken_nodes(s, dt_sub);
    lake_bed_volumes(s, dt_sub);
    return short_of;
}

void lake_bed_volumes(model_state& s, double dt)
{
    if (!s.chan_lakes || s.lake_gw_exchange != 1 || s.lake_gw_rate.size() < s.num_cells ||
        s.lake_source.size() < s.num_cells)
        return;
    const double dx = s.gridsize;
    for (int lake = 1; lake <= s.num_lakes; ++lake) {
        if (lake > s.calc_loss.size() || !s.calc_loss[lake])
            continue;
        // The cells of the search list that the lake holds, wherever they
        // stand in the list.
        const auto lake_cell = [&](int k) {
            const int row = s.lake_search[lake][1][k];
            const int col = s.lake_search[lake][2][k];
            if (row < 1 || col < 1 || row > s.mask.rows() || col > s.mask.cols())
                return 0;
            const int cell = s.mask[row][col];
            if (cell < 1 || cell > s.num_cells || cell > s.lake_mask.size() || s.lake_mask[cell] != lake)
                return 0;
            return cell;
        };
        // A bed loses no more than the lake holds: over a step longer than
        // its bed thickness over its conductivity the rate would take the
        // lake below empty, water the aquifer got from nothing.
        double gained = 0.0, lost = 0.0;
        for (int k = 1; k <= s.numpts[lake]; ++k)
            if (const int cell = lake_cell(k)) {
                const double v = dt * s.lake_gw_rate[cell] * dx;
                (v < 0.0 ? lost : gained) += v;
            }
        const double held = std::max(s.lake_volume[lake], 0.0) + gained;
        const double share = lost < 0.0 && -lost > held ? held / -lost : 1.0;
        for (int k = 1; k <= s.numpts[lake]; ++k)
            if (const int cell = lake_cell(k)) {
                double v = dt * s.lake_gw_rate[cell] * dx;
                if (v < 0.0)
                    v *= share;
                book(s, lake, v);
                s.lake_source[cell] += v;
                // The constituents' bed loads take this water at the lake's
                // or the aquifer's concentration.
                if (s.lake_gw_cell_vol.size() >= s.num_cells)
                    s.lake_gw_cell_vol[cell] += v;
            }
    }
}
