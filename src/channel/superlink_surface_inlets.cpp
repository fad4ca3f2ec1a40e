// Water taken from the overland cells by the inlets of superjunctions and
// pipe nodes, and water a surcharged inlet releases onto its cell; on a
// cell that a channel or overland lake holds, from and into the lake.
#include <algorithm>
#include <cmath>

#include "channel/superlink_solver.h"
#include "core/model_state.h"

namespace
{

// Grate inflow of one inlet at water depth h (m), m3/s: weir flow over three
// sides of the grate when shallow, orifice flow when deep, the smaller of
// the two between (the formulas work in feet).
double grate_inflow(double h, double side, double dia)
{
    const double hf = 3.28 * h;
    const double weir_len = 3.0 * 3.28 * side;
    const double opening = 0.785 * 10.764 * dia * dia;
    const double qw = 3.0 * weir_len * std::pow(hf, 1.5);
    const double qo = 0.67 * opening * std::sqrt(64.4 * hf);
    double q = std::min(qw, qo);
    if (hf <= 0.4)
        q = qw;
    else if (hf >= 1.0)
        q = qo;
    return q * 0.02832;
}

// The lake that holds cell `cell` at this time: a channel lake (clake) or
// an overland lake (olake), 0 for none.
struct cell_lake {
    int clake = 0;
    int olake = 0;
};

cell_lake lake_of_cell(const model_state& s, int cell)
{
    cell_lake L;
    if (s.chan_lakes && s.lake_mask.size() >= cell && s.lake_volume.size() >= s.num_lakes &&
        s.lake_elev.size() >= s.num_lakes && s.lake_in_dv.size() >= s.num_lakes &&
        s.lake_out_dv.size() >= s.num_lakes) {
        const int k = s.lake_mask[cell];
        if (k > 0 && k <= s.num_lakes) {
            L.clake = k;
            return L;
        }
    }
    if (s.overland_lake_on && s.oland_lake_new.size() >= cell) {
        const int k = s.oland_lake_new[cell];
        if (k > 0 && k < static_cast<int>(s.oland_lakes.size()))
            L.olake = k;
    }
    return L;
}

// An inlet under a lake takes the lake's water: its head is the lake's
// stage over the cell's ground, and it takes no more than the lake can give
// (a channel lake all it holds, an overland lake what stands above its
// initial stage). Returns the rate.
double take_from_lake(model_state& s, const cell_lake& L, int cell, int type, double side, double dia,
                      double dt, double min_depth, superlink_call_totals& tot)
{
    const double area = s.gridsize * s.gridsize;
    ov_lake* olake = L.olake ? &s.oland_lakes[static_cast<std::size_t>(L.olake)] : nullptr;
    const double stage = olake ? olake->stage : s.lake_elev[L.clake];
    const double h = stage - s.ground_elev[cell];
    if (h <= min_depth)
        return 0.0;
    const double spare = olake ? olake_spare_water(*olake) : std::max(0.0, s.lake_volume[L.clake]);
    double v = type == 10 ? h * area : grate_inflow(h, side, dia) * type * dt;
    v = std::min(v, spare);
    if (!(v > 0.0))
        return 0.0;
    if (olake) {
        olake->volume_in -= v;
        s.oland_lake_changed = 1;
    } else {
        s.lake_volume[L.clake] -= v;
        s.lake_out_dv[L.clake] += v;
    }
    tot.captured += v;
    return v / dt;
}

// Water into one inlet of `count` grates or, for type 10, all the water
// standing on the cell; the rate is kept within the water on the cell.
double take_from_cell(model_state& s, int cell, int type, double side, double dia, double dt,
                      double min_depth, superlink_call_totals& tot)
{
    const cell_lake L = lake_of_cell(s, cell);
    if (L.clake || L.olake)
        return take_from_lake(s, L, cell, type, side, dia, dt, min_depth, tot);
    // The cell's water stands on its open part (OVR_FLOW_BLOCK).
    const double area = s.gridsize * s.gridsize * cell_open_fraction(s, cell);
    const double h = s.ov_depth[cell];
    if (h <= min_depth)
        return 0.0;
    double rate;
    double v;
    if (type == 10) {
        v = h * area;
        rate = v / dt;
        s.ov_depth[cell] = 0.0;
    } else {
        rate = grate_inflow(h, side, dia) * type;
        if (rate * dt > h * area)
            rate = h * area / dt;
        v = rate * dt;
        s.ov_depth[cell] -= v / area;
    }
    tot.captured += v;
    s.cell_superlink_vol[cell] += v;
    return rate;
}

// Release of a surcharged inlet onto its cell; the rate (negative). The
// water standing above the ground leaves over the step, once, however many
// grates the inlet has: releasing it once per grate drew the head below the
// ground and, with a strong inflow, set it swinging ever wider. A node
// without an inlet (count 0) releases nothing.
double release_to_cell(model_state& s, int cell, double excess, double plan_area, int count, double dt,
                       superlink_call_totals& tot)
{
    const double q = count > 0 ? -excess * plan_area / dt : 0.0;
    const double v = -q * dt;
    superlink_give_to_cell(s, cell, v);
    s.cell_superlink_vol[cell] -= v;
    tot.vout += v;
    if (std::fabs(q) > 1e-8)
        s.superlink_surcharge_flag = 1;
    return q;
}

} // namespace

void superlink_give_to_cell(model_state& s, int cell, double v)
{
    const cell_lake L = lake_of_cell(s, cell);
    if (L.clake) {
        s.lake_volume[L.clake] += v;
        s.lake_in_dv[L.clake] += v;
    } else if (L.olake) {
        s.oland_lakes[static_cast<std::size_t>(L.olake)].volume_in += v;
        s.oland_lake_changed = 1;
    } else {
        s.ov_depth[cell] += v / (s.gridsize * s.gridsize * cell_open_fraction(s, cell));
    }
}

void superlink_outlet_pass(model_state& s, int j, double v, superlink_call_totals& tot)
{
    if (s.sjunc_inlet_type[j] == 999) {
        s.sjunc_to_chan_vol[j] += v;
    } else if (s.sjunc_inlet_type[j] == 888) {
        const int c = s.superlink_junc_gnum[j];
        superlink_give_to_cell(s, c, v);
        s.superlink_sjunc_outflow[j] += v;
        s.cell_superlink_vol[c] -= v;
    } else {
        return;
    }
    s.sjunc_flow[j] -= v;
    tot.vout += v;
}

void superlink_surface_inlets(model_state& s, double dt, superlink_call_totals& tot)
{
    const bool hhr = s.high_head_release != 0;
    for (int j = 1; j <= s.num_sjunc; ++j) {
        s.sjunc_flow[j] = 0.0;
        const int c = s.superlink_junc_gnum[j];
        const int t = s.sjunc_inlet_type[j];
        if (c < 1 || t < 1 || t > 10)
            continue; // no cell, no inlet, or an outlet
        // What stands above the ground, and no more than the manhole holds
        // (a ground below the manhole's floor would release water it never
        // had at every step).
        const double held = s.sjunc_area[j] > 0.0 ? s.sjunc_head[j] - s.superlink_work.sjunc_floor[j] -
                                                        s.superlink_work.sjunc_debt[j] / s.sjunc_area[j]
                                                  : 0.0;
        const double excess = std::min(s.sjunc_head[j] - s.sjunc_ground_elev[j], held);
        if (t <= 9 && hhr && s.sjunc_head[j] > s.sjunc_ground_elev[j]) {
            if (!(excess > 0.0))
                continue; // surcharged above a ground below its floor, holding nothing to release
            const double q = release_to_cell(s, c, excess, s.sjunc_area[j], t, dt, tot);
            s.sjunc_flow[j] = q;
            s.superlink_sjunc_outflow[j] += -q * dt;
        } else {
            s.sjunc_flow[j] = take_from_cell(s, c, t, s.sjunc_grate_sidelength[j], s.sjunc_grate_dia[j], dt,
                                             t == 10 ? 1e-16 : 1e-8, tot);
        }
    }
    if (s.tile_exchange_status == 1) {
        for (int l = 1; l <= s.num_slink; ++l) {
            // The exchange gave nothing to a superlink whose manhole was
            // surcharged with HIGH_HEAD_RELEASE; what it gave enters here,
            // at the superlink's upstream superjunction. An outlet there
            // (a superlink laid from its outlet) passes it on at once: its
            // head is held, and the water added to it was lost.
            const int j = s.us_sjunc[l];
            double q = 0.0;
            for (int k = 1; k <= s.nnodes[l]; ++k)
                q += s.superlink_tile_flow[l][k];
            if (s.sjunc_inlet_type[j] < 888) {
                s.sjunc_flow[j] += q;
            } else {
                tot.vin += q * dt;
                superlink_outlet_pass(s, j, q * dt, tot);
                if (std::fabs(q) > 1e-8) {
                    if (s.sjunc_inlet_type[j] == 888)
                        s.superlink_surcharge_flag = 1;
                    else
                        s.superlink_chan_flag = 1;
                }
            }
        }
    }
    for (int j = 1; j <= s.num_sjunc; ++j)
        if (s.sjunc_inlet_type[j] < 888)
            tot.vin += std::max(s.sjunc_flow[j], 0.0) * dt;

    for (int l = 1; l <= s.num_slink; ++l) {
        const int N = s.superlink_cnodes[l];
        double* qn = s.Q_node[l];
        qn[1] = 0.0;
        for (int k = 2; k <= N; ++k) {
            qn[k] = 0.0;
            const int c = s.superlink_node_gnum[l][k];
            const int t = s.inlet_type[l][k];
            if (c < 1)
                continue;
            const double head = s.slink_node_Zinv[l][k] + s.slink_node_depth[l][k];
            if (t <= 9 && hhr && head > s.node_ground_elev[l][k]) {
                // No more than the node holds above its film.
                const double excess = std::min(head - s.node_ground_elev[l][k],
                                               s.slink_node_depth[l][k] - superlink_min_depth);
                if (!(excess > 0.0))
                    continue;
                qn[k] = release_to_cell(s, c, excess, s.As[l][k], t, dt, tot);
                s.superlink_sjunc_outflow[s.ds_sjunc[l]] += -qn[k] * dt;
            } else {
                const double before = tot.captured;
                qn[k] = take_from_cell(s, c, t, s.grate_sidelength_node[l][k], s.grate_dia_node[l][k], dt,
                                       1e-16, tot);
                tot.vin += tot.captured - before;
            }
        }
    }
}
