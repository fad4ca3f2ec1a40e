// The explicit channel routing of one channel time: a predictor-corrector
// over Courant-limited sub-steps, built on the link discharges
// (chan_link_flows) and the node continuity (chan_node_continuity). Each
// call captures or releases the nodes the lakes take (capture_lake_nodes)
// and fills the nested model's stream inflows; each sub-step refreshes the
// seepage to the aquifer and through the lake beds (stream_gw_exchange), and
// each accepted one moves the lakes' volumes (lake_substep_volumes). The
// work arrays live in the state (chan_route_work), sized once per run.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "channel/chan_file.h"
#include "channel/chan_point_input.h"
#include "channel/chan_routing.h"
#include "channel/channel_services.h"
#include "channel/channel_steps.h"
#include "channel/routed_nodes.h"
#include "core/error_state.h"
#include "core/model_state.h"
#include "coupling/coupling_services.h"
#include "input/time_series.h"

void chan_route_work_reset(model_state& s)
{
    chan_route_work& w = s.route_work;
    w = chan_route_work();
    w.links = s.link_dim;
    w.nodes = s.node_dim;
    w.cells = s.num_cells;
    if (s.node_dim < 1 || s.link_dim < 1)
        return;
    w.area_old.assign(s.node_dim, s.link_dim, 0.0);
    w.area_iter.assign(s.node_dim, s.link_dim, 0.0);
    w.qp_old.assign(s.node_dim, s.link_dim, 0.0);
    w.qp_last.assign(s.node_dim, s.link_dim, 0.0);
    w.qp_iter.assign(s.node_dim, s.link_dim, 0.0);
    w.qlat_old.assign(s.node_dim + 1, s.link_dim + 1, 0.0);
    if (s.stream_loss)
        w.qriv_old.assign(s.node_dim, s.link_dim, 0.0);
    if (s.chan_lakes) {
        w.status_node.assign(s.node_dim, s.link_dim, 0);
        w.lake_draw.assign(s.num_lakes, 0.0);
    }
    if (s.num_cells > 0)
        w.ov_depth_saved.assign(s.num_cells, 0.0);
}

namespace
{

template <class F> void each_routed(const model_state& s, F&& f)
{
    for (int l = 1; l <= s.num_links; ++l) {
        if (!routed_link(s, l))
            continue;
        for (int n = 1; n <= s.nx[l]; ++n)
            f(l, n);
    }
}

bool boundary_cell(const model_state& s, int c)
{
    if (!s.ov_boundary || c > s.boundary_type.size())
        return false;
    const int b = s.boundary_type[c];
    return b == 2 || b == 3 || b == 9;
}

// Withdraws the overbank water that the exchange delivered in advance for
// the rest of the channel time when the channel no longer stands above the
// bank and the cell's surface. The constituents go with the water only as
// far as it went.
void overbank_reevaluate(model_state& s, double remaining, route_volumes& out)
{
    for (int l = 1; l <= s.num_links; ++l)
        for (int n = 1; n <= s.nx[l]; ++n)
            s.qlat[n][l] = 0.0;
    const double cell_area = s.gridsize * s.gridsize;
    for (int m = s.gst_ncells; m >= 1; --m) {
        for (int e = s.gst_ncellsingrid[m]; e >= 1; --e) {
            const int l = s.gst_link[m][e], n = s.gst_node[m][e], c = s.gst_gnum[m][e];
            if (l < 1 || l > s.num_links || !routed_link(s, l))
                continue;
            if (n > s.nx[l]) {
                if (n <= s.qlat.rows())
                    s.qlat[n][l] = 0.0;
                continue;
            }
            double& gq = s.gst_qlat[m][e];
            const double ws = s.ov_depth[c] + s.ground_elev[c];
            // The cell's water stands on its open part (OVR_FLOW_BLOCK).
            const double wet_area = cell_area * cell_open_fraction(s, c);
            if (gq < -1e-16 && (s.yp[n][l] < s.bel[n][l] + s.bankfull_dep[n][l] || s.yp[n][l] < ws)) {
                if (boundary_cell(s, c)) {
                    // The exchange booked the whole channel time's spill
                    // to the held surface; the rest stays in the channel.
                    out.bc_out += gq * remaining;
                } else {
                    s.ov_depth[c] += gq * remaining / wet_area;
                }
                if (s.con_any) {
                    if (c <= s.con_chan_work.size())
                        s.con_chan_work[c] -= gq * remaining;
                    if (m <= s.gst_Vlat.rows() && e <= s.gst_Vlat.cols())
                        s.gst_Vlat[m][e] -= gq * remaining;
                }
                gq = 0.0;
                if (s.ov_depth[c] < -1e-16) {
                    // Booked as overland clean-up so the balance shows it.
                    s.ov_cleanup_volume += -s.ov_depth[c] * wet_area;
                    s.ov_depth[c] = 0.0;
                }
            }
            s.qlat[n][l] += gq / s.link_dx[l];
        }
    }
}

// A channel that ends in a lake passes it no more in a sub-step than leaves
// its last node at the lake's stage. The face only drains into the lake, and
// the corrector's average of a first discharge and one from an overshooting
// prediction can take more than the node holds above the lake: the node,
// left below the lake, could not take the water back, and land beside the
// lake refilled it from the lake step after step. The lake takes the less.
void hold_lake_faces_at_the_stage(model_state& s, double dt_sub)
{
    const int L = s.num_links;
    for (int i = 1; i < L; ++i) {
        const int n = s.nx[i];
        if (!routed_link(s, i) || n < 1 || !(s.ltype[i] & (4 | 8)))
            continue;
        const int ds = s.dslink[i];
        const int dtype = ds >= 1 && ds <= L ? s.ltype[ds] : 0;
        if (!((dtype & 32) || ((dtype & 128) && (dtype & (4 | 8 | 16)))))
            continue;
        const int lake = s.lake2link[ds];
        double& q = s.qp[n][i];
        if (lake < 1 || lake > s.num_lakes || q <= 0.0)
            continue;
        const double dx = s.link_dx[i];
        const double short_of_lake = (node_area_at_stage(s, i, n, s.lake_elev[lake]) - s.area[n][i]) * dx;
        if (short_of_lake <= 0.0)
            continue;
        const double back = std::min(short_of_lake, q * dt_sub);
        q -= back / dt_sub;
        s.area[n][i] += back / dx;
    }
}

// The seepage of every routed node back to its value at the sub-step start:
// each continuity pass limits a losing node again from there.
void restore_seepage(model_state& s)
{
    const chan_route_work& w = s.route_work;
    each_routed(s, [&](int l, int n) { s.qriv[n][l] = w.qriv_old[n][l]; });
}

// The seepage the accepted sub-step moved, per grid-stream entry in the
// proportion its node's seepage was limited, into the cells' exchange
// volumes (positive from the aquifer into the channel).
void seepage_volumes(model_state& s, double dt_sub)
{
    const chan_route_work& w = s.route_work;
    for (int m = s.gst_ncells; m >= 1; --m) {
        for (int e = s.gst_ncellsingrid[m]; e >= 1; --e) {
            const int l = s.gst_link[m][e], n = s.gst_node[m][e], c = s.gst_gnum[m][e];
            if (l < 1 || l > s.num_links || !routed_link(s, l))
                continue;
            double& gq = s.gst_qriv[m][e];
            if (n > s.nx[l]) {
                gq = 0.0;
                continue;
            }
            const double old = w.qriv_old[n][l];
            gq = std::fabs(old) < 1e-16 ? 0.0 : gq * s.qriv[n][l] / old;
            const double v = s.link_dx[l] * gq * dt_sub * s.gst_pct[m][e];
            s.gw_chan_exchange[c] += v;
            if (s.chan_con_trans)
                s.gst_qriv_vol[m][e] += v;
        }
    }
}

// The top width of a node at its water surface; the node's other hydraulic
// values are left as they were (the area update does not keep the width).
double surface_width(model_state& s, int node, int link)
{
    const double keep[4] = {s.area[node][link], s.conv[node][link], s.dconv[node][link], s.yp[node][link]};
    const int flag = s.xsec_range_flag;
    s.yp[node][link] = s.bel[node][link] + s.chan_depth[node][link];
    const double w = ex_section_node(state_xsec_arrays(s), 2, link, node) ? s.topw[node][link] : 0.0;
    s.area[node][link] = keep[0];
    s.conv[node][link] = keep[1];
    s.dconv[node][link] = keep[2];
    s.yp[node][link] = keep[3];
    s.xsec_range_flag = flag;
    return w;
}

// Where the water surface is nearly flat, as in the backwater of a held
// outlet, the slope law is stiff: a node's discharges change by |Q| / (2 dH)
// per metre its surface moves. A sub-step longer than the node's surface
// area over the sum of those rates carries the node past its neighbours'
// level and the next sub-step back, so the discharges alternate from one
// sub-step to the next. The faces between links count as the faces within
// them: the first and last nodes of a link have neighbours there too.
// Returns the longest sub-step (s) that keeps every node of the trapezoid
// and break-point links within half that bound; 0 when no node has a rate.
double ponded_substep(model_state& s, dnode_mat& rate)
{
    const int L = s.num_links;
    const auto ponds = [&s, L](int l) { return l >= 1 && l <= L && routed_link(s, l) && (s.ltype[l] & (4 | 8)); };
    // The slope law's discharge over the face between node m of link l and
    // node k of link d, with the conveyance of the node it takes.
    const auto face = [&s, &rate](int m, int l, int k, int d, double length) {
        const double drop = s.chan_depth[m][l] + s.bel[m][l] - s.chan_depth[k][d] - s.bel[k][d];
        const double dh = std::max(std::fabs(drop), 1e-12);
        const double q = std::sqrt(dh / length) * (drop < 0.0 ? s.conv[k][d] : s.conv[m][l]);
        if (q <= 0.0)
            return;
        const double r = q / (2.0 * dh);
        rate[m][l] += r;
        rate[k][d] += r;
    };
    for (int l = 1; l <= L; ++l)
        if (ponds(l))
            for (int m = 1; m <= s.nx[l]; ++m)
                rate[m][l] = 0.0;
    for (int l = 1; l <= L; ++l) {
        if (!ponds(l) || s.nx[l] < 1)
            continue;
        const int n = s.nx[l];
        for (int m = 1; m < n; ++m)
            face(m, l, m + 1, l, s.link_dx[l]);
        const int ds = s.dslink[l];
        if (l != L && ponds(ds) && s.nx[ds] >= 1)
            face(n, l, 1, ds, 0.5 * (s.link_dx[l] + s.link_dx[ds]));
    }
    double longest = 0.0;
    for (int l = 1; l <= L; ++l) {
        if (!ponds(l))
            continue;
        const int n = s.nx[l];
        const bool held = l == L && s.head_bound;
        for (int m = 1; m <= n; ++m) {
            if ((held && m == n) || rate[m][l] <= 0.0)
                continue;
            const double store = surface_width(s, m, l) * s.link_dx[l];
            if (store <= 0.0)
                continue;
            // Half of that time: at the whole of it a sawtooth of the
            // nodes' stages (each node moving against its neighbours)
            // neither grows nor decays in the predictor-corrector, and
            // stands for ever on the backwater.
            const double t = 0.5 * store / rate[m][l];
            if (longest <= 0.0 || t < longest)
                longest = t;
        }
    }
    return longest;
}

} // namespace

int ex_flow_route(model_state& s, double dt, route_volumes& out)
{
    out = route_volumes();
    chan_route_work& w = s.route_work;
    if (w.links != s.link_dim || w.nodes != s.node_dim || w.cells != s.num_cells ||
        (s.chan_lakes && w.lake_draw.size() != s.num_lakes))
        chan_route_work_reset(s);
    if (s.overbank_flow)
        w.overbank_mode = 1;
    const int passes = (s.chan_lakes || s.chan_con_trans || s.chan_sed_on || w.overbank_mode) ? 2 : 1;
    if (s.chan_lakes && capture_lake_nodes(s, dt) < 0)
        return -1;
    if (dt <= 1e-16)
        return 0;

    const xsec_arrays state_x = state_xsec_arrays(s);
    xsec_arrays iter_x = state_x;
    iter_x.area = &w.area_iter;
    const int L = s.num_links;
    const double max_c = s.max_courant_number;

    // The stream boundary points' discharges hold for the whole routing call.
    if (!s.xy_stream_q.empty())
        apply_st_xy_bdy(s.cards.xy_in, s.xy_stream_q, s.current_time);
    const chan_point_rates points = chan_point_inflow_rates(s);
    const bool seepage = s.stream_loss != 0;
    // The lake beds refresh their rates at every sub-step too, with or
    // without stream loss.
    const bool exchange = seepage || (s.chan_lakes && s.lake_gw_exchange == 1);
    int status = 0;
    double remaining = dt;
    double dt_sub = dt;
    // The node that last cut the sub-step, and why: named when the
    // sub-step has become too small.
    int cut_link = 0, cut_node = 0;
    const char* cut_why = "";
    bool cut_dry = false; // the last cut was for a node whose area fell below zero
    while (remaining > 1e-16) {
        double C = 0.0;
        int c_link = 0, c_node = 0;
        for (int l = 1; l <= L; ++l) {
            if (!routed_link(s, l))
                continue;
            for (int n = 1; n <= s.nx[l]; ++n) {
                const double a = s.area[n][l];
                if (std::isnan(a)) {
                    std::printf(
                        "In ex_flow_route 1:  cross-sectional area is not a number at link %d node %d\n", l,
                        n);
                    s.area[n][l] = 0.0;
                    s.yp[n][l] = s.bel[n][l];
                    chan_stop();
                    return -1;
                }
                if (s.yp[n][l] < s.bel[n][l]) {
                    std::printf("in ex_flow_route 2, negative depth at link %d node %d\n", l, n);
                    std::printf("program stopped.\n");
                    chan_stop();
                    return -1;
                }
                if (a <= 1e-16)
                    continue;
                const double courant = dt_sub / s.link_dx[l] * s.qp[n][l] / a;
                if (courant > C) {
                    C = courant;
                    c_link = l;
                    c_node = n;
                }
            }
        }
        if (C >= max_c) {
            // The count of parts in floating point: a tiny MAX_COURANT_NUMBER
            // makes the ratio larger than any int.
            dt_sub /= std::floor(C / max_c) + 1.0;
            if (dt_sub < 0.001)
                dt_sub = 0.0015;
            cut_link = c_link;
            cut_node = c_node;
            cut_why = "its Courant number";
            cut_dry = false;
        }
        if (s.head_bound) {
            // Not below the shortest sub-step the Courant cut sets (0.0015
            // s): a still pond against the held stage would otherwise ask
            // for ever shorter ones.
            const double t = ponded_substep(s, w.area_iter);
            if (t > 0.0 && dt_sub > t)
                dt_sub = std::max(t, 0.0015);
        }
        // Seepage of the sub-step (and the lake-bed rates) from the stages
        // at its start.
        if (exchange) {
            status = stream_gw_exchange(s, dt_sub);
            if (run_stopped())
                return -1;
        }
        each_routed(s, [&](int l, int n) {
            w.area_old[n][l] = s.area[n][l];
            w.qp_old[n][l] = s.qp[n][l];
            if (seepage)
                w.qriv_old[n][l] = s.qriv[n][l];
            if (w.substeps == 0) {
                w.qp_last[n][l] = s.qp[n][l];
                w.qp_iter[n][l] = s.qp[n][l];
            }
            if (w.overbank_mode)
                w.qlat_old[n][l] = s.qlat[n][l];
        });
        if (w.overbank_mode)
            for (int c = 1; c <= s.num_cells; ++c)
                w.ov_depth_saved[c] = s.ov_depth[c];

        double lat_in = 0.0, lat_out = 0.0;
        for (;;) {
            if (dt_sub < 0.001) {
                std::printf("The channel routing time step is getting really small\n");
                std::printf("less than 1/1000 of a second\n");
                std::printf("Reduce the model time step and/or MAX_COURANT_NUMBER (default=0.04) \n");
                std::printf("Program stopped.\n");
                if (cut_link > 0) {
                    std::printf("  (the sub-step was last cut at link %d, node %d: %s)\n", cut_link, cut_node,
                                cut_why);
                    // A shorter step cannot help a node that gives more than
                    // it holds through a point withdrawal: name that cause.
                    const double sink = chan_point_node_withdrawal(s, cut_link, cut_node);
                    if (sink > 0.0 && cut_dry)
                        std::printf(
                            "  Link %d, node %d withdraws %g m3/s through its channel point inputs, more "
                            "than the node holds: lower the withdrawal or move it to a node that "
                            "carries the water.\n",
                            cut_link, cut_node, sink);
                }
                chan_stop();
                return -1;
            }
            remaining -= dt_sub;
            if (remaining <= 0.001) {
                dt_sub += remaining;
                remaining = 0.0;
            }
            double E = 1.0;
            bool reject = false;
            for (int p = 0; E > 0.01 && p < passes; ++p) {
                if (p > 0)
                    ex_section(state_x, 1);
                if (chan_link_flows(s, w.qp_last, dt_sub) < 0)
                    return -1;
                each_routed(s, [&](int l, int n) { s.area[n][l] = w.area_iter[n][l] = w.area_old[n][l]; });
                if (seepage)
                    restore_seepage(s);
                ex_section(iter_x, 1);
                double scratch = 0.0;
                chan_node_continuity(s, w.qp_last, w.area_iter, dt_sub, scratch);
                each_routed(s, [&](int l, int n) {
                    if (w.area_iter[n][l] < 0.0)
                        w.area_iter[n][l] = 0.0;
                });
                ex_section(iter_x, 1);
                if (chan_link_flows(s, w.qp_iter, dt_sub) < 0)
                    return -1;
                for (int l = 1; l <= L; ++l) {
                    const int type = s.ltype[l];
                    if ((type & 32) || ((type & 128) && (type & (4 | 8 | 16))))
                        continue;
                    for (int n = 1; n <= s.nx[l]; ++n)
                        s.qp[n][l] = (w.qp_last[n][l] + w.qp_iter[n][l]) / 2.0;
                }
                if (seepage)
                    restore_seepage(s);
                lat_out = 0.0;
                lat_in = chan_node_continuity(s, s.qp, s.area, dt_sub, lat_out);
                E = 0.0;
                each_routed(s, [&](int l, int n) {
                    E = std::max(E, std::fabs(s.area[n][l] - w.area_iter[n][l]));
                    if (s.area[n][l] < -1e-8 && !reject) {
                        reject = true;
                        cut_link = l;
                        cut_node = n;
                        cut_why = "its cross-sectional area fell below zero";
                        cut_dry = true;
                    }
                });
                if (reject)
                    break;
            }
            if (run_stopped())
                return -1;
            if (!reject)
                break;
            remaining += dt_sub;
            each_routed(s, [&](int l, int n) {
                s.area[n][l] = w.area_old[n][l];
                s.qp[n][l] = w.qp_last[n][l] = w.qp_iter[n][l] = w.qp_old[n][l];
                if (w.overbank_mode)
                    s.qlat[n][l] = w.qlat_old[n][l];
            });
            if (seepage)
                restore_seepage(s);
            dt_sub /= 2.0;
            ex_section(state_x, 1);
            if (w.overbank_mode)
                for (int c = 1; c <= s.num_cells; ++c)
                    s.ov_depth[c] = w.ov_depth_saved[c];
        }
        ++w.substeps;
        if (s.chan_lakes)
            hold_lake_faces_at_the_stage(s, dt_sub);
        out.point_in += dt_sub * points.in;
        out.point_sink += dt_sub * points.out;
        out.lateral_in += lat_in;
        out.lateral_out += lat_out;
        each_routed(s, [&](int l, int n) {
            if (s.area[n][l] < 0.0)
                s.area[n][l] = 0.0;
        });
        ex_section(state_x, 1);
        if (s.chan_lakes)
            out.point_sink -= lake_substep_volumes(s, dt_sub);
        if (seepage)
            seepage_volumes(s, dt_sub);
        if (w.overbank_mode && remaining > 1e-16)
            overbank_reevaluate(s, remaining, out);
        // The water that left each node downstream, for the dissolved
        // routing (structure and lake links too: their faces carry it).
        if (s.chan_con_trans && !s.qp_vol.empty())
            for (int l = 1; l <= L; ++l)
                for (int n = 1; n <= s.nx[l]; ++n)
                    s.qp_vol[n][l] += dt_sub * s.qp[n][l];
        if (s.chan_sed_on && !s.qp_vol_sed.empty()) {
            each_routed(s, [&](int l, int n) { s.qp_vol_sed[n][l] += dt_sub * s.qp[n][l]; });
            // Structures pass wash load too, with the discharge of their
            // two nodes.
            for (int l = 1; l <= L; ++l)
                if (s.ltype[l] & 64)
                    for (int n = 1; n <= s.nx[l]; ++n)
                        s.qp_vol_sed[n][l] += dt_sub * s.qp[n][l];
        }
        if (L >= 1 && s.nx[L] >= 1)
            out.outlet += dt_sub * s.qp[s.nx[L]][L];
        if (s.optimize && !s.optimize_sed) {
            for (int k = 1; k <= s.num_hyd_locations && k <= s.opt_volume.size(); ++k)
                s.opt_volume[k] += dt_sub * s.qp[s.hnode[k]][s.hlink[k]];
        }
    }
    return status;
}
