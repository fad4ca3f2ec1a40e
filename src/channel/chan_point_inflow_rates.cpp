// The point inputs' discharges into and out of the routed nodes and the
// nodes a lake has taken (the point-input file, POINTSOURCE series and the
// nested model's stream points), which the routing books with the volumes
// it adds; and whether FIRST_ORDER_CHAN_Q feeds a headwater link.
#include <algorithm>

#include "channel/chan_point_input.h"
#include "channel/routed_nodes.h"
#include "core/model_state.h"
#include "input/time_series.h"

chan_point_rates chan_point_inflow_rates(const model_state& s)
{
    chan_point_rates r;
    const bool file = s.chan_point_on && !s.chan_point_q.empty();
    const bool series = !s.stream_pointsource.empty();
    const bool nested = !s.xy_stream_q.empty();
    if (!file && !series && !nested)
        return r;
    // TODO: POINTSOURCE series on lake links, booked in the lake point-source
    // totals with the lake routing (channel lakes).
    for (int l = 1; l <= s.num_links; ++l) {
        const bool routed = routed_link(s, l);
        // Nodes a lake has taken pour their inputs into it.
        const int nodes = s.chan_lakes && l <= s.og_nx1.size() ? std::max(s.nx[l], s.og_nx1[l]) : s.nx[l];
        for (int n = 1; n <= nodes; ++n) {
            if (!(routed && n <= s.nx[l]) && !taken_node_lake(s, l, n))
                continue;
            if (file) {
                // A negative rate is a sink, booked as such.
                const double q = s.chan_point_q[l * s.node_dim + n];
                (q > 0.0 ? r.in : r.out) += q > 0.0 ? q : -q;
            }
            if (nested)
                r.in += s.xy_stream_q[n][l];
            if (series && s.stream_pointsource[n][l]) {
                const double v = ts_value_at(s.current_time, s.stream_pointsource[n][l]);
                (v > 0.0 ? r.in : r.out) += v > 0.0 ? v : -v;
            }
        }
    }
    return r;
}

double chan_point_node_rate(const model_state& s, int l, int n)
{
    double q = 0.0;
    if (s.chan_point_on && !s.chan_point_q.empty())
        q += s.chan_point_q[l * s.node_dim + n];
    if (!s.xy_stream_q.empty())
        q += s.xy_stream_q[n][l];
    if (!s.stream_pointsource.empty() && s.stream_pointsource[n][l])
        q += ts_value_at(s.current_time, s.stream_pointsource[n][l]);
    return q;
}

double chan_point_node_withdrawal(const model_state& s, int l, int n)
{
    double out = 0.0;
    if (s.chan_point_on && !s.chan_point_q.empty() && s.chan_point_q[l * s.node_dim + n] < 0.0)
        out -= s.chan_point_q[l * s.node_dim + n];
    if (!s.stream_pointsource.empty() && s.stream_pointsource[n][l]) {
        const double v = ts_value_at(s.current_time, s.stream_pointsource[n][l]);
        if (v < 0.0)
            out -= v;
    }
    return out;
}

bool first_order_inflow_flows(const model_state& s)
{
    if (!(s.first_order_chan_q > 0.0))
        return false;
    for (int l = 1; l <= s.num_links; ++l)
        if (s.ndep[l] == 0 && routed_link(s, l))
            return true;
    return false;
}
