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

} // namespace

double lumped_channel_inflow(model_state& s, double dt, double* cgw_volume)
{
    if (cgw_volume)
        *cgw_volume = 0.0;
    const double sac = s.sacramento ? s.sac_to_chan : 0.0;
    // The conceptual store's water due now: all that its earlier steps
    // released and the channel has not taken, and its latest release at its
    // rate, so that every release reaches the channel at the next channel
    // step at the latest.
    double cgw_due = 0.0, from_latest = 0.0;
    if (s.conceptual_gw) {
        from_latest = std::min(s.cgw_release_left, s.cgw_to_chan * dt);
        cgw_due = s.cgw_release_carry + from_latest;
    }
    if (sac == 0.0 && cgw_due <= 0.0)
        return 0.0;
    double volume = 0.0;
    if (s.grid_stream && s.gst_ncells > 0) {
        const bool sac_w = s.sacramento && s.gst_sac_weight.rows() >= s.gst_ncells;
        const bool cgw_w = s.conceptual_gw && cgw_due > 0.0 && s.gst_cgw_weight.rows() >= s.gst_ncells;
        // The open entries share the whole release: a closed entry's
        // weight (a lake node, a structure) goes to them in proportion.
        double open_weight = 0.0;
        if (cgw_w)
            for (int m = 1; m <= s.gst_ncells; ++m)
                for (int e = 1; e <= s.gst_ncellsingrid[m]; ++e)
                    if (open_entry(s, m, e))
                        open_weight += s.gst_cgw_weight[m][e];
        const double cgw = open_weight > 0.0 ? cgw_due / dt / open_weight : 0.0;
        for (int m = 1; m <= s.gst_ncells; ++m)
            for (int e = 1; e <= s.gst_ncellsingrid[m]; ++e) {
                if (!open_entry(s, m, e))
                    continue;
                const int l = s.gst_link[m][e], n = s.gst_node[m][e];
                double q = 0.0;
                if (sac_w)
                    q += sac * s.gst_sac_weight[m][e];
                if (open_weight > 0.0)
                    q += cgw * s.gst_cgw_weight[m][e];
                s.qlat[n][l] += q / s.link_dx[l];
                volume += q * dt;
            }
        if (open_weight > 0.0) {
            s.cgw_release_carry = 0.0;
            s.cgw_release_left -= from_latest;
            if (cgw_volume)
                *cgw_volume = cgw_due;
        }
        return volume;
    }
    const int cells = s.sac_cell_weight.size();
    for (int c = 1; c <= cells && c <= s.con_link.size(); ++c) {
        const int l = s.con_link[c];
        if (l < 1 || s.sac_cell_weight[c] <= 0.0)
            continue;
        const double q = sac * s.sac_cell_weight[c];
        s.qlat[s.con_node[c]][l] += q / s.link_dx[l];
        volume += q * dt;
    }
    return volume;
}
