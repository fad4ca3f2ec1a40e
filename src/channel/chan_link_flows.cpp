// The discharges between the nodes of the network over one sub-step of the
// explicit routing (diffusive wave), with the flows of structure links and
// captured links.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "channel/chan_file.h"
#include "channel/chan_routing.h"
#include "channel/channel_steps.h"
#include "channel/hydraulic_structures.h"
#include "core/model_state.h"
#include "input/time_series.h"

namespace
{

bool channel_shaped(int type) { return (type & (4 | 8 | 16)) != 0; }
bool captured(int type) { return channel_shaped(type) && (type & 128); }

double stage(const model_state& s, int node, int link) { return s.bel[node][link] + s.chan_depth[node][link]; }

// Diffusive-wave discharge between two nodes: upstream conveyance for a
// downhill surface, downstream conveyance (negative) for an uphill one.
double wave_q(double slope, double conv_up, double conv_down)
{
    return slope < 0.0 ? -std::sqrt(-slope) * conv_down : std::sqrt(slope) * conv_up;
}

// The lake a structure's discharge q draws from: the lake above it for a
// forward flow, the lake (or the link a lake has taken) below it for a
// reverse one; 0 when it draws from a channel node.
int drawn_lake(const model_state& s, int i, double q)
{
    if (q > 1e-16) {
        const int h = s.uslinks[i][1];
        return (s.ltype[h] & 32) ? s.lake2link[h] : 0;
    }
    if (q < -1e-16) {
        const int ds = s.dslink[i];
        const int dtype = ds >= 1 && ds <= s.num_links ? s.ltype[ds] : 0;
        return ((dtype & 32) || captured(dtype)) ? s.lake2link[ds] : 0;
    }
    return 0;
}

// Each structure passes no more than the lake it draws from holds, but a
// lake with structures on both sides (its outlet, and one on an inflow
// channel its water flows back through) or several below it is drawn by
// each at once: over a long sub-step they took the lake below empty
// together. The structures that draw one lake share what it holds in
// proportion to their discharges.
void share_lake_draws(model_state& s, dnode_mat& q, double dt_sub)
{
    dvec& draw = s.route_work.lake_draw;
    const int lakes = std::min(s.num_lakes, draw.size());
    if (lakes < 1 || dt_sub <= 0.0)
        return;
    for (int k = 1; k <= lakes; ++k)
        draw[k] = 0.0;
    const int L = s.num_links;
    const auto structure = [&s](int i) { return (s.ltype[i] & 64) && !(s.ltype[i] & 32) && !captured(s.ltype[i]); };
    bool shared = false;
    for (int i = 1; i <= L; ++i) {
        if (!structure(i))
            continue;
        const int k = drawn_lake(s, i, q[1][i]);
        if (k >= 1 && k <= lakes) {
            shared = shared || draw[k] > 0.0;
            draw[k] += std::fabs(q[1][i]) * dt_sub;
        }
    }
    if (!shared)
        return;
    for (int i = 1; i <= L; ++i) {
        if (!structure(i))
            continue;
        const int k = drawn_lake(s, i, q[1][i]);
        if (k < 1 || k > lakes)
            continue;
        const double held = std::max(s.lake_volume[k], 0.0);
        if (draw[k] > held)
            q[1][i] = q[2][i] = q[1][i] * (held / draw[k]);
    }
}

} // namespace

int chan_link_flows(model_state& s, dnode_mat& q, double dt_sub)
{
    const int L = s.num_links;
    // Structures first: a channel link ending at a structure passes on the
    // structure's discharge of this call, whatever the two links' numbers.
    for (int i = L; i >= 1; --i)
        if ((s.ltype[i] & 64) && !(s.ltype[i] & 32) && !captured(s.ltype[i]))
            q[1][i] = q[2][i] = structure_link_flow(s, i, dt_sub);
    if (s.chan_lakes)
        share_lake_draws(s, q, dt_sub);
    for (int i = L; i >= 1; --i) {
        const int type = s.ltype[i];
        if ((type & 32) || (type & 64) || captured(type))
            continue;
        const int n = s.nx[i];
        if (n < 1)
            continue;
        const double dx = s.link_dx[i];
        if (i != L) {
            const int ds = s.dslink[i];
            const int dtype = ds >= 1 && ds <= L ? s.ltype[ds] : 0;
            if ((dtype & 32) || captured(dtype)) {
                const int lake = s.lake2link[ds];
                const double S = (stage(s, n, i) - lake_stage_at_volume(s, lake)) / (2.0 * dx);
                q[n][i] = S > 0.0 ? std::sqrt(S) * s.conv[n][i] : 0.0;
            } else if (dtype & 64) {
                q[n][i] = q[1][ds];
            } else if (channel_shaped(dtype)) {
                const double S = (stage(s, n, i) - stage(s, 1, ds)) / ((s.link_dx[ds] + dx) / 2.0);
                q[n][i] = wave_q(S, s.conv[n][i], s.conv[1][ds]);
            }
        }
        for (int m = n - 1; m >= 1; --m) {
            const double S = (stage(s, m, i) - stage(s, m + 1, i)) / dx;
            q[m][i] = wave_q(S, s.conv[m][i], s.conv[m + 1][i]);
        }
        if (i == L && n >= 2) {
            if (s.head_bound) {
                q[n][i] = s.qlat[n][i] * dx + q[n - 1][i];
                if (s.chan_point_on)
                    q[n][i] += s.chan_point_q[i * s.node_dim + n];
                if (!s.xy_stream_q.empty())
                    q[n][i] += s.xy_stream_q[n][i];
                if (s.stream_loss)
                    q[n][i] += s.qriv[n][i] * dx;
                // POINTSOURCE series and pipe outlets there pass on as well:
                // the held node stores nothing.
                if (!s.stream_pointsource.empty() && s.stream_pointsource[n][i])
                    q[n][i] += ts_value_at(s.current_time, s.stream_pointsource[n][i]);
                if (s.storm_sewer)
                    q[n][i] += superlink_chan_inflow(s, i, n);
            } else {
                const double S0 = (s.bel[n - 1][i] - s.bel[n][i]) / dx;
                if (S0 < 0.0) {
                    std::printf("The outlet slope is negative.  Make sure that the bed\n");
                    std::printf("elevation of the most downstream node is lower than\n");
                    std::printf("the bed elevation of the node just upstream from it.\n");
                    std::printf("Program stopped.\n");
                    std::printf("  Channel input file %s, link %d: node %d has its bed at %.4f m, above node %d "
                                "at %.4f m.\n",
                                s.channel_input_name.c_str(), i, n, s.bel[n][i], n - 1, s.bel[n - 1][i]);
                    chan_stop();
                    return -1;
                }
                q[n][i] = std::sqrt(S0) * s.conv[n][i];
            }
        }
    }
    return 0;
}
