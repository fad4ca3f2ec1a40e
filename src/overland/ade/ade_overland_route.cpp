// Alternating-direction overland routing of one overland step: ADE with
// adaptive sub-steps (OVERTYPE 2) or one predictor-corrector pass per
// direction (OVERTYPE 3), the outlet drain, the lake volumes, the water
// exchanged with fixed-head cells and the flow over embankment low spots.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/model_state.h"
#include "overland/ade/ade_kernels.h"
#include "overland/ade/ade_route.h"
#include "overland/overland_steps.h"

namespace
{

bool work_arrays_sized(const model_state& s)
{
    const int n = s.num_cells;
    if (s.ov_qx.size() != n || s.ov_qy.size() != n || s.ov_qx_sum.size() != n || s.ov_qy_sum.size() != n ||
        s.ov_depth_change.size() != n)
        return false;
    if (s.overtype == 3 && (s.ov_depth_pred.size() != n || s.ov_q_first.size() != n))
        return false;
    const int lakes = s.chan_lakes ? s.num_lakes : 0;
    return lakes <= 0 || (s.lake_in_dv.size() == lakes && s.lake_out_dv.size() == lakes);
}

struct step_sums {
    double bc_in = 0.0;
    double bc_out = 0.0;
    double outlet = 0.0;
    double cleanup = 0.0;

    void add(const ade_sweep_result& r)
    {
        bc_in += r.bc_in;
        bc_out += r.bc_out;
        outlet += r.outlet;
        cleanup += r.cleanup;
    }
};

// The start of an attempt at the step over every non-lake cell: the depths
// copied (saved at the first attempt, restored at a restart) and the face
// volumes cleared, so that only the attempt that completes the step counts.
void begin_attempt(const ade_grid& g, const double* from, double* to, double* qx_sum, double* qy_sum)
{
    parallel_for(1, g.n + 1, g.n >= ade_parallel_cells, [&](int i) {
        if (g.lake_cell(i))
            return;
        to[i] = from[i];
        qx_sum[i] = 0.0;
        qy_sum[i] = 0.0;
    });
}

// Names the first cell whose depth, ground or roughness is not finite (a
// value that is not a number sets every ratio it reaches, so the cell of
// the worst ratio may be any of its neighbours), else the cell of the worst
// instability, with the advice to halve the step.
void report_worst_cell(const ade_grid& g, const double* depth, int worst_cell)
{
    for (int i = 1; i <= g.n; ++i)
        if (!std::isfinite(depth[i]) || !std::isfinite(g.z[i]) || (g.rough && !std::isfinite(g.rough[i]))) {
            std::printf(
                "The overland depth of cell %d is not a finite number: check the inputs of that cell.\n", i);
            return;
        }
    if (worst_cell >= 1 && worst_cell <= g.n)
        std::printf("The biggest instability problem was encountered at cell %ld \n",
                    static_cast<long>(worst_cell));
    std::printf("Reduce the model time step by a factor of 2 and try again.\n");
}

// The sub-step grows while the pre-check's largest change ratio (the depth
// change over the sub-step against a quarter of the depth, which may reach
// 1) stays below this, and no further than to bring it here. Growing only
// below 0.5, by 1.4, left a sub-step that a shrink had cut to the ratio's
// bound there for good while the ratio stood between 0.5 and 1: on a rough
// surface with pits it held most of the hour at 2.7 s, four sub-steps of
// a 10 s step where 3.3 s (ratio 0.9) takes three. Equal sub-steps lengthen
// it by at most a tenth, so the ratio stays within its bound.
constexpr double ade_grow_ratio = 0.9;

// ADE: sub-steps of both sweeps until the step is covered; a failed sweep
// restarts the step from its saved depths with half the sub-step.
bool route_ade(model_state& s, ade_state& st, const ade_grid& g, double step, step_sums& sums)
{
    double* depth = s.ov_depth.data();
    double* change = s.ov_depth_change.data();
    // The sweeps' own discharges: the overland step replaces the state's
    // with their means over the step, in which a cell that swings back and
    // forth would look still to the next pre-check.
    double* qx = st.sweep_qx.data();
    double* qy = st.sweep_qy.data();
    double* qx_sum = s.ov_qx_sum.data();
    double* qy_sum = s.ov_qy_sum.data();
    double* saved = st.saved_depth.data();
    const double area = g.dx * g.dx;

    const bool drains = outlet_drains(g);
    const double open_o = drains ? 1.0 - outlet_blocked_fraction(g) : 1.0; // water stands on this part

    // First sub-step: the one that ended the previous step, checked against
    // the discharges that step left. Cells that could not take a sub-step
    // of implicit_below on their own are updated implicitly and left out
    // of the check; the rest set the sub-step. The first step of the
    // process starts from the whole step and is checked too, against the
    // depths alone: a run that starts with water standing (initial depths,
    // a hotstart) swung a level pool by millimetres in an unchecked sweep.
    double dt = step;
    double planned = 0.0; // the sub-step the explicit cells allow, before it divides the step evenly
    int worst_cell = 0;
    const double implicit_below = std::min(step, ade_implicit_limit);
    unsigned char* flags = st.cell_flags.data();
    ade_stiff_set& stiff_set = st.stiff;
    ade_clear_stiff_set(g, flags, stiff_set);
    if (st.calls_made > 1 && st.last_dt > 0.0)
        dt = step - st.last_dt > 0.001 ? st.last_dt : step;
    const ade_precheck check = ade_stability_ratio(g, qx, qy, dt, depth, st.courant, implicit_below, flags,
                                                   &stiff_set, step);
    const ade_stability& rx = check.x;
    const ade_stability& ry = check.y;
    if (rx.implicit > 0 || ry.implicit > 0)
        ade_build_stiff_set(g, depth, flags, stiff_set);
    stiff_set.drain_cell = drains && stiff_set.place[static_cast<size_t>(g.outlet)] >= 0 ? g.outlet : 0;
    const double worst = rx.ratio > ry.ratio ? rx.ratio : ry.ratio;
    const double stiff = rx.stiff > ry.stiff ? rx.stiff : ry.stiff;
    worst_cell = rx.cell != 0 ? rx.cell : ry.cell;
    if (rx.unstable || ry.unstable || stiff > 1.0) {
        dt = dt / (worst > stiff ? worst : stiff);
        if (dt < st.min_dt)
            dt = st.min_dt / 10.0 + st.min_dt;
    } else {
        if (worst < ade_grow_ratio) {
            // Grow by 1.4, no further than the change ratio reaching
            // ade_grow_ratio and the explicit cells' stiffness allow, up to
            // the whole step: a sub-step within a factor 1.4 of the step
            // that could only grow past it stayed short for good, and with
            // it the step in two sub-steps where one would do.
            double grown = 1.4 * dt;
            if (worst > 0.0 && grown > dt * (ade_grow_ratio / worst))
                grown = dt * (ade_grow_ratio / worst);
            if (stiff > 0.0 && grown > dt / stiff)
                grown = dt / stiff;
            dt = grown < step ? grown : step;
        }
        // Every sub-step within its bounds counts toward the Courant factor's
        // recovery. Counting only those with room to grow kept a halved
        // factor for good: the factor itself sets the sub-step that the
        // flow's rate of change then just fills.
        ++st.stable_count;
    }
    if (st.courant < 1.0 && st.stable_count > 100) {
        st.courant = st.courant * 2.0 > 1.0 ? 1.0 : st.courant * 2.0;
        st.stable_count = 0;
    }
    // Equal sub-steps: a remainder joined to the last one would make it up
    // to half again as long as the explicit cells allow. The next step
    // starts again from the sub-step the cells allow.
    planned = dt;
    const double parts = std::ceil(step / dt / 1.1 - 1e-9);
    if (parts > 1.0)
        dt = step / parts;

    begin_attempt(g, depth, saved, qx_sum, qy_sum);
    bool restart = false;

    const ade_direction order[2][2] = {{ade_x, ade_y}, {ade_y, ade_x}};
    const ade_direction* dirs = s.sweep_order == 1 ? order[0] : order[1];
    const bool lakes = has_lakes(g);

    for (;;) { // one attempt at the whole step
        st.shrink = 0;
        clear_lake_changes(s, g, st);
        if (dt < st.min_dt) {
            std::printf("The ADE overland routing time step is getting really small\n");
            std::printf("Your time step is %lf seconds \n", dt);
            std::printf("Minimum time step allowed for your problem is %lf seconds \n", st.min_dt);
            report_worst_cell(g, depth, worst_cell);
            ade_stop_run();
            return false;
        }
        // A restart begins again from the saved depths, and solves the stiff
        // cells at every sub-step: a step that failed is not quiet.
        if (restart) {
            begin_attempt(g, saved, depth, qx_sum, qy_sum);
            planned = 0.0;
        }
        stiff_set.retry = restart;
        restart = true;
        sums = step_sums();

        bool failed = false;
        double remaining = step;
        int sub_step = 0;
        while (remaining > 1e-16) {
            if (st.shrink) {
                ++st.shrinks;
                dt *= 0.6;
                if (dt < st.min_dt)
                    dt = st.min_dt / 10.0 + st.min_dt;
            }
            st.last_dt = dt;
            remaining -= dt;
            if (0.5 * dt > remaining) {
                dt += remaining;
                remaining = 0.0;
            }
            st.shrink = 0;

            const bool last = remaining <= 0.0;
            stiff_set.sub_step = sub_step++;
            stiff_set.step = step;
            if (!stiff_set.cells.empty()) {
                if (!ade_solve_stiff(g, dt, depth, qx, qy, stiff_set)) {
                    // The step starts again with half the sub-step, which the
                    // solve finds easier. The explicit cells did not fail:
                    // their Courant factor stays.
                    ++st.restarts;
                    dt *= 0.5;
                    failed = true;
                    break;
                }
                st.implicit_updates += stiff_set.solved;
            }
            for (int k = 0; k < 2 && !failed; ++k) {
                const ade_direction d = dirs[k];
                double* q = d == ade_x ? qx : qy;
                ++st.sweeps;
                ade_sweep_result r =
                    ade_sweep(g, d, dt, depth, q, last ? change : nullptr, d == ade_x ? qx_sum : qy_sum,
                              st.courant, flags, !stiff_set.cells.empty(), k == 0);
                if (r.status == 2) {
                    ++st.restarts;
                    ++st.halvings;
                    dt *= 0.5;
                    st.courant *= 0.5;
                    st.stable_count = 0;
                    failed = true;
                    break;
                }
                if (g.clake)
                    limit_lake_outflow(g, st.lake_cells, d, dt, q, depth, last ? change : nullptr,
                                       d == ade_x ? qx_sum : qy_sum, s.lake_volume.data(), st.lake_dv.data(),
                                       st.lake_give.data(), st.lake_take.data(), r, s.num_lakes);
                sums.add(r);
                if (r.status > st.shrink)
                    st.shrink = r.status;
                if (lakes)
                    lake_accounting(g, st.lake_cells, d, dt, q, st.lake_dv.data(), s.lake_in_dv.data(),
                                    s.lake_out_dv.data(), st.olake_dv.data());
            }
            if (failed)
                break;

            if (drains) {
                const int o = g.outlet;
                const double h = depth[o];
                const double drained = stiff_set.drain_whole ? stiff_set.drained * (dt / step) : stiff_set.drained;
                const double removal = stiff_set.drain_cell == o ? drained / (area * open_o)
                                                                 : drain_removal(g, h, dt, area * open_o);
                change[o] = removal;
                if (removal > h) {
                    sums.outlet += area * open_o * h;
                    depth[o] = 0.0;
                } else {
                    depth[o] = h - removal;
                    sums.outlet += removal * area * open_o;
                }
            }
        }
        if (!failed)
            break;
    }
    ade_end_stiff_step(stiff_set);
    apply_lake_changes(s, g, st);
    // The step's discharges become the model's (a large grid's on all
    // threads: two whole grids at every step).
    double* const out_x = s.ov_qx.data();
    double* const out_y = s.ov_qy.data();
    parallel_for(0, g.n + 1, g.n >= ade_parallel_cells, [&](int i) {
        out_x[i] = qx[i];
        out_y[i] = qy[i];
    });
    // The next step starts from the sub-step the pre-check allowed: one
    // shortened because a sweep found a cell changing too fast lasts for
    // this step only (the next pre-check weighs it against the discharges
    // this step left). After a restart, from the halved one.
    if (planned > 0.0)
        st.last_dt = planned;
    return true;
}

// ADE-PC: one predictor-corrector pass per direction over the whole step.
void route_ade_pc(model_state& s, ade_state& st, const ade_grid& g, double step, step_sums& sums)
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
    for (const ade_direction d : dirs) {
        double* q = d == ade_x ? qx : qy;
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
        sums.add(ade_pc_corrector(g, d, tau, q, depth, change));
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

    if (has_lakes(g)) {
        clear_lake_changes(s, g, st);
        for (const ade_direction d : dirs)
            lake_accounting(g, st.lake_cells, d, step, d == ade_x ? qx : qy, st.lake_dv.data(),
                            s.lake_in_dv.data(), s.lake_out_dv.data(), st.olake_dv.data());
        apply_lake_changes(s, g, st);
    }
}

} // namespace

double ade_overland_route(model_state& s, ade_state& st, double step)
{
    const int n = s.num_cells;
    if (!overland_routing_ready(s))
        return 0.0;
    if (!work_arrays_sized(s))
        alloc_overland_routing(s); // done at start-up by a run
    ade_state_reserve(st, n, s.num_lakes, s.num_oland_lakes);
    const ade_grid g = ade_grid_from_state(s);

    // The cell area, the step over it and the smallest sub-step follow the
    // grid and step of the current run.
    const double area = g.dx * g.dx;
    st.exponent = 5.0 / 3.0;
    st.cell_area = area;
    st.step_over_area = step / area;
    st.min_dt = g.dx * 0.001 / 100.0;
    ++st.calls_made;

    double start_cleanup = 0.0;
    if (!check_start_depths(g, s.ov_depth.data(), start_cleanup))
        return -1.0;
    s.ov_cleanup_volume += start_cleanup;

    // The lake cells of this step, for the lake accounting of every sweep.
    st.lake_cells.clear();
    if (has_lakes(g))
        for (int i = 1; i <= n; ++i)
            if (g.lake_cell(i))
                st.lake_cells.push_back(i);

    step_sums sums;
    if (s.overtype == 2) {
        if (!route_ade(s, st, g, step, sums))
            return -1.0;
    } else if (s.overtype == 3) {
        route_ade_pc(s, st, g, step, sums);
    }

    if (s.lowspot_file_given && s.lowspot_count > 0) {
        double out = 0.0;
        double in = 0.0;
        embankment_flow(s, step, out, in);
        sums.bc_out += out;
        sums.bc_in += in;
    }
    s.head_bc_out_total += sums.bc_out;
    s.head_bc_in_total += sums.bc_in;
    s.ov_cleanup_volume += sums.cleanup;
    return sums.outlet;
}
