// The lumped subsurface models' discharge enters the channel at every
// channel time, wet cells or not: spread over the grid-stream entries by
// their weights (or over the channel cells without a grid-stream file) as
// lateral inflow per metre of channel.
#include <algorithm>

#include "channel/chan_routing.h"
#include "core/model_state.h"

namespace
{

bool open_entry(const model_state& s, int m, int e)
{
    const int l = s.gst_link[m][e], n = s.gst_node[m][e], c = s.gst_gnum[m][e];
    const int type = s.ltype[l];
    if ((type & (32 | 64)) || ((type & 128) && (type & (4 | 8 | 16))))
        return false;
    return !(s.chan_lakes && ((c <= s.lake_mask.size() && s.lake_mask[c] >= 1) || n > s.nx[l]));
}

// The water of a store due at a channel step of dt seconds: all that its
// earlier steps released and the channel has not taken, and of its latest
// release what its rate gives over dt, no more than is left of it. So
// every release reaches the channel at the next channel step at the latest.
double release_due(const lumped_release& r, double rate, double dt, double& from_latest)
{
    from_latest = std::min(r.left, rate * dt);
    return r.carry + from_latest;
}

// Spreads `due` (m3) over the open grid-stream entries by their weights as
// lateral inflow over dt: a closed entry's weight (a lake node, a
// structure) goes to the open ones in proportion. False when no entry is
// open; the water then stays with the store.
bool spread_over_entries(model_state& s, const dmat& weight, double due, double dt)
{
    double open_weight = 0.0;
    for (int m = 1; m <= s.gst_ncells; ++m)
        for (int e = 1; e <= s.gst_ncellsingrid[m]; ++e)
            if (open_entry(s, m, e))
                open_weight += weight[m][e];
    if (!(open_weight > 0.0))
        return false;
    const double q = due / dt / open_weight; // m3/s per unit of weight
    for (int m = 1; m <= s.gst_ncells; ++m)
        for (int e = 1; e <= s.gst_ncellsingrid[m]; ++e)
            if (open_entry(s, m, e)) {
                const int l = s.gst_link[m][e], n = s.gst_node[m][e];
                s.qlat[n][l] += q * weight[m][e] / s.link_dx[l];
            }
    return true;
}

// The same over the channel cells by their weights, for a channel without
// a grid-stream file.
bool spread_over_cells(model_state& s, const dvec& weight, double due, double dt)
{
    double total = 0.0;
    for (int c = 1; c <= weight.size() && c <= s.con_link.size(); ++c)
        if (s.con_link[c] >= 1 && weight[c] > 0.0)
            total += weight[c];
    if (!(total > 0.0))
        return false;
    const double q = due / dt / total;
    for (int c = 1; c <= weight.size() && c <= s.con_link.size(); ++c) {
        const int l = s.con_link[c];
        if (l >= 1 && weight[c] > 0.0)
            s.qlat[s.con_node[c]][l] += q * weight[c] / s.link_dx[l];
    }
    return true;
}

// Gives the channel what one store has due now; returns that volume (m3).
double give_release(model_state& s, lumped_release& r, double rate, const dmat* entry_weight,
                    const dvec* cell_weight, double dt)
{
    double from_latest = 0.0;
    const double due = release_due(r, rate, dt, from_latest);
    if (!(due > 0.0))
        return 0.0;
    const bool given = s.grid_stream && s.gst_ncells > 0
                           ? entry_weight && entry_weight->rows() >= s.gst_ncells &&
                                 spread_over_entries(s, *entry_weight, due, dt)
                           : cell_weight && spread_over_cells(s, *cell_weight, due, dt);
    if (!given)
        return 0.0;
    r.carry = 0.0;
    r.left -= from_latest;
    return due;
}

} // namespace

double lumped_channel_inflow(model_state& s, double dt, double* cgw_volume)
{
    double cgw = 0.0, volume = 0.0;
    if (s.sacramento)
        volume += give_release(s, s.sac_release, s.sac_to_chan, &s.gst_sac_weight, &s.sac_cell_weight, dt);
    if (s.conceptual_gw) {
        cgw = give_release(s, s.cgw_release, s.cgw_to_chan, &s.gst_cgw_weight, nullptr, dt);
        volume += cgw;
    }
    if (cgw_volume)
        *cgw_volume = cgw;
    return volume;
}
