// ADE-PC routing of one overland step: per direction, a predictor with the
// discharges of the current depths and a corrector with the mean of those
// and the discharges of the predicted depths, over the whole step; the
// outlet drains half its discharge after each. The lakes' faces are limited
// and booked after each corrector as the ADE sweeps' are: a lake gives no
// more than it holds above its initial stage, a held cell lifts it no higher
// than its surface, a cell beside it keeps no more than brings the two to one
// level (the whole step in one pass overshot that level, and the water came
// back over the next steps), a cell above a lake gives it no more than brings
// the two to one level, and the next direction sees its stage fall with what
// the first took. A step too long for the flow, which drains a cell
// past its water in the one pass, stops the run naming the cell and the time.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/julian.h"
#include "core/model_state.h"
#include "core/parallel.h"
#include "overland/ade/ade_face_discharge.h"
#include "overland/ade/ade_route.h"

namespace
{

// A depth below this (m) after the pass stops the run, as at the start of
// a step; a smaller negative one is cleared there.
constexpr double depth_floor = -1e-5;

// The cell the step drained furthest below its floor (one not a number
// first), its depth, and what the user can change; false when none.
bool stop_on_overdrawn_cell(const model_state& s, const ade_grid& g, const double* depth, double step)
{
    if (!parallel_any(1, g.n + 1, g.n >= ade_parallel_cells,
                      [&](int i) { return !g.lake_cell(i) && !(depth[i] >= depth_floor); }))
        return false;
    int worst = 0;
    for (int i = 1; i <= g.n; ++i) {
        if (g.lake_cell(i))
            continue;
        if (std::isnan(depth[i])) {
            worst = i;
            break;
        }
        if (depth[i] < depth_floor && (worst == 0 || depth[i] < depth[worst]))
            worst = i;
    }
    int y = 0, mo = 0, d = 0, h = 0, mi = 0;
    double sec = 0.0;
    calendar_from_julian(s.current_time, y, mo, d, h, mi, sec);
    std::printf("The ADE-PC overland routing time step is too long for the flow\n");
    std::printf("Your time step is %.4g seconds \n", step);
    std::printf("The biggest instability problem was encountered at cell %d", worst);
    if (s.cell_row.cap >= worst + s.cell_row.one_based && s.cell_col.cap >= worst + s.cell_col.one_based)
        std::printf(" (row %d, column %d)", s.cell_row[worst], s.cell_col[worst]);
    std::printf(" at %04d-%02d-%02d %02d:%02d:%02d, where the step left a depth of %.6g m\n", y, mo, d, h, mi,
                static_cast<int>(sec), depth[worst]);
    std::printf("Reduce the model time step by a factor of 2 and try again, or route with OVERTYPE ade, "
                "which shortens its sub-steps as the flow needs.\n");
    ade_stop_run();
    return true;
}

// The faces between a lake and a cell whose surface stands above it at the
// start of a direction: the cell gives the lake no more than brings the two
// to one level, and never takes the lake's water. Taking the step whole, the
// predictor drains such a cell far past the lake's level, so the discharge
// of the predicted depths runs back from the lake and the mean of the two
// can point the wrong way; the lake's limits then cut it to nothing, and the
// cell stood above the lake for the rest of the run (a ring cell of a pond
// held 0.40 m of water 0.5 m over the pond from the step its level passed).
// Such a face takes the discharge of the current depths, cut to the level.
void level_lake_inflow(const ade_grid& g, const std::vector<int>& lake_cells, ade_direction dir, double dt,
                       const double* depth, const double* q_first, double* q)
{
    const int* up = dir == ade_x ? g.left : g.above;
    const int* down = dir == ade_x ? g.right : g.below;
    const double area = g.dx * g.dx;
    // toward: the sign of a discharge that runs from the lake onto cell c.
    const auto face = [&](double level, double lake_area, int f, int c, double toward) {
        if (c == 0 || g.lake_cell(c) || g.fixed_head(c) || (g.dike && (g.dike[f] & (dir == ade_x ? 2 : 4))))
            return;
        const double open = area * (g.block_frac && g.block_frac[c] < 1.0 ? 1.0 - g.block_frac[c] : 1.0);
        const double above = g.z[c] + depth[c] - level;
        if (!(above > 0.0) || !(depth[c] > 0.0))
            return;
        double most = lake_area > 0.0 ? above * open * lake_area / (open + lake_area) : above * open;
        most = std::min(most, depth[c] * open);
        const double out = -toward * q[f] * dt;
        if (out >= 0.0 && out <= most)
            return;
        const double first = -toward * q_first[f] * dt;
        const double take = out < 0.0 ? std::min(std::max(first, 0.0), most) : most;
        q[f] = -toward * take / dt;
    };
    for (const int i : lake_cells) {
        double level = 0.0;
        double lake_area = 0.0;
        const int* of = nullptr;
        if (g.olake && g.olake[i] > 0) {
            const int k = g.olake[i];
            of = g.olake;
            level = g.olake_stage(k);
            lake_area = g.olakes[k].num_cells * area;
        } else if (g.clake && g.clake[i] > 0) {
            const int k = g.clake[i];
            of = g.clake;
            level = g.lake_elev[k];
            lake_area = g.lake_area && g.lake_area[k] > 0.0 ? g.lake_area[k] : 0.0;
        } else {
            continue;
        }
        const int u = up[i];
        const int w = down[i];
        if (u && of[u] <= 0)
            face(level, lake_area, u, u, -1.0);
        if (w && of[w] <= 0)
            face(level, lake_area, i, w, 1.0);
    }
}

} // namespace

bool route_ade_pc(model_state& s, ade_state& st, const ade_grid& g, double step, step_sums& sums)
{
    double* depth = s.ov_depth.data();
    double* pred = s.ov_depth_pred.data();
    double* change = s.ov_depth_change.data();
    double* q_first = s.ov_q_first.data();
    double* qx = s.ov_qx.data();
    double* qy = s.ov_qy.data();
    const double area = g.dx * g.dx;
    const double tau = st.step_over_area;

    parallel_for(1, g.n + 1, g.n >= ade_parallel_cells, [&](int i) {
        pred[i] = depth[i];
        if (g.lake_cell(i))
            return;
        change[i] = 0.0;
        qx[i] = 0.0;
        qy[i] = 0.0;
    });

    const bool drains = outlet_drains(g);
    const int o = g.outlet;
    const double f_o = drains ? outlet_blocked_fraction(g) : 0.0;
    const ade_direction dirs[2] = {s.sweep_order == 1 ? ade_x : ade_y, s.sweep_order == 1 ? ade_y : ade_x};
    const bool lakes = has_lakes(g);
    if (lakes)
        clear_lake_changes(s, g, st);
    for (const ade_direction d : dirs) {
        double* q = d == ade_x ? qx : qy;
        follow_falling_olakes(s, st, g);
        ade_face_fluxes(g, depth, d, q);
        ++st.sweeps;
        ade_pc_predictor(g, d, tau, q, depth, change, pred);
        if (drains) {
            const double removal = 0.5 * ade_outlet_discharge(g, pred[o]) * tau / (1.0 - f_o);
            change[o] = removal;
            pred[o] -= removal;
        }
        ade_pc_save(g, d, q, q_first);
        ade_face_fluxes(g, pred, d, q);
        ade_pc_average(g, d, q, q_first);
        if (lakes)
            level_lake_inflow(g, st.lake_cells, d, step, depth, q_first, q);
        ade_sweep_result res = ade_pc_corrector(g, d, tau, q, depth, change);
        limit_lake_outflow(g, st.lake_cells, d, step, q, depth, change, nullptr, s.lake_volume.data(),
                           st.lake_dv.data(), st.lake_give.data(), st.lake_take.data(), res, s.num_lakes);
        limit_olake_outflow(g, st.lake_cells, d, step, q, depth, change, nullptr, st.olake_dv.data(),
                            st.olake_give.data(), st.olake_take.data(), res, s.num_oland_lakes, true);
        sums.add(res);
        if (lakes)
            lake_accounting(g, st.lake_cells, d, step, q, st.lake_dv.data(), s.lake_in_dv.data(),
                            s.lake_out_dv.data(), st.olake_dv.data());
        if (drains) {
            const double h = depth[o];
            const double half_q = 0.5 * ade_outlet_discharge(g, h);
            const double removal = half_q * tau / (1.0 - f_o);
            change[o] = removal;
            if (removal > h) {
                // The cell's water stands on its unblocked part.
                sums.outlet += area * h * (1.0 - f_o);
                depth[o] = 0.0;
            } else {
                depth[o] = h - removal;
                sums.outlet += half_q * step;
            }
        }
    }

    if (lakes)
        apply_lake_changes(s, g, st);
    return !stop_on_overdrawn_cell(s, g, depth, step);
}
