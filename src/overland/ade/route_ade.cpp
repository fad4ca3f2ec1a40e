// ADE routing of one overland step with adaptive sub-steps: the pre-check
// plans the first sub-step, then attempts cover the step in equal
// sub-steps (the stiff cells solved, both directions swept, the lakes
// limited and booked, the outlet drained); an attempt that fails restarts
// the step from its saved depths with half the sub-step. The attempt that
// completes the step is booked.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/model_state.h"
#include "overland/ade/ade_kernels.h"
#include "overland/ade/ade_route.h"
#include "overland/stiff/ade_stiff_set.h"

namespace
{

// The sub-step grows while the pre-check's largest change ratio (the depth
// change over the sub-step against a quarter of the depth, which may reach
// 1) stays below this, and no further than to bring it here. Growing only
// below 0.5, by 1.4, left a sub-step that a shrink had cut to the ratio's
// bound there for good while the ratio stood between 0.5 and 1: on a rough
// surface with pits it held most of the hour at 2.7 s, four sub-steps of
// a 10 s step where 3.3 s (ratio 0.9) takes three. Equal sub-steps lengthen
// it by at most a tenth, so the ratio stays within its bound.
constexpr double ade_grow_ratio = 0.9;

// What the steps of one route share: the step, its arrays and sweep order.
struct ade_route {
    model_state& s;
    ade_state& st;
    const ade_grid& g;
    double step;
    double* depth;
    double* change;
    // The sweeps' own discharges: the overland step replaces the state's
    // with their means over the step, in which a cell that swings back and
    // forth would look still to the next pre-check.
    double* qx;
    double* qy;
    double* qx_sum; // face volumes of the attempt, m3
    double* qy_sum;
    double* saved; // depths at the start of the step
    const ade_direction* dirs;
    bool lakes;
    bool drains;
    double outlet_open; // the outlet's unblocked share, where its water stands
};

// The sub-step a route starts with, and what the pre-check found.
struct sub_step_plan {
    double dt = 0.0;
    double planned = 0.0; // the sub-step the explicit cells allow, before it divides the step evenly
    int worst_cell = 0;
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

// First sub-step: the one that ended the previous step, checked against
// the discharges that step left. Cells that could not take a sub-step of
// implicit_below on their own are updated implicitly and left out of the
// check; the rest set the sub-step. The first step of the process starts
// from the whole step and is checked too, against the depths alone: a run
// that starts with water standing (initial depths, a hotstart) swung a
// level pool by millimetres in an unchecked sweep.
sub_step_plan plan_sub_step(const ade_route& r)
{
    ade_state& st = r.st;
    const ade_grid& g = r.g;
    const double step = r.step;
    sub_step_plan plan;
    double dt = step;
    const double implicit_below = std::min(step, ade_implicit_limit);
    unsigned char* flags = st.cell_flags.data();
    ade_stiff_set& stiff_set = st.stiff;
    ade_clear_stiff_set(g, flags, stiff_set);
    if (st.calls_made > 1 && st.last_dt > 0.0)
        dt = step - st.last_dt > 0.001 ? st.last_dt : step;
    const ade_precheck check =
        ade_stability_ratio(g, r.qx, r.qy, dt, r.depth, st.courant, implicit_below, flags, &stiff_set, step);
    const ade_stability& rx = check.x;
    const ade_stability& ry = check.y;
    if (rx.implicit > 0 || ry.implicit > 0)
        ade_build_stiff_set(g, r.depth, flags, stiff_set);
    stiff_set.drain_cell = r.drains && stiff_set.place[static_cast<size_t>(g.outlet)] >= 0 ? g.outlet : 0;
    const double worst = rx.ratio > ry.ratio ? rx.ratio : ry.ratio;
    const double stiff = rx.stiff > ry.stiff ? rx.stiff : ry.stiff;
    plan.worst_cell = rx.cell != 0 ? rx.cell : ry.cell;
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
    plan.planned = dt;
    const double parts = std::ceil(step / dt / 1.1 - 1e-9);
    if (parts > 1.0)
        dt = step / parts;
    plan.dt = dt;
    return plan;
}

// Takes the next sub-step off the time that remains: shortened first when
// the last sweeps asked for it, and the last one stretched to cover a
// remainder shorter than half of it. True for the last sub-step.
bool next_sub_step(ade_state& st, double& dt, double& remaining)
{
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
    return remaining <= 0.0;
}

// Both directions' sweeps of one sub-step, each followed by the channel
// lakes' outflow limits and the lake books. False when a sweep failed: the
// step starts again with half the sub-step and half the Courant factor.
bool sweep_sub_step(const ade_route& r, double& dt, bool last, step_sums& sums)
{
    ade_state& st = r.st;
    const ade_grid& g = r.g;
    model_state& s = r.s;
    const bool solved = !st.stiff.cells.empty();
    for (int k = 0; k < 2; ++k) {
        follow_falling_olakes(s, st, g);
        const ade_direction d = r.dirs[k];
        double* q = d == ade_x ? r.qx : r.qy;
        double* qsum = d == ade_x ? r.qx_sum : r.qy_sum;
        double* change = last ? r.change : nullptr;
        ++st.sweeps;
        ade_sweep_result res =
            ade_sweep(g, d, dt, r.depth, q, change, qsum, st.courant, st.cell_flags.data(), solved, k == 0);
        if (res.status == 2) {
            ++st.restarts;
            ++st.halvings;
            dt *= 0.5;
            st.courant *= 0.5;
            st.stable_count = 0;
            return false;
        }
        limit_lake_outflow(g, st.lake_cells, d, dt, q, r.depth, change, qsum, s.lake_volume.data(),
                           st.lake_dv.data(), st.lake_give.data(), st.lake_take.data(), res, s.num_lakes);
        limit_olake_outflow(g, st.lake_cells, d, dt, q, r.depth, change, qsum, st.olake_dv.data(),
                            st.olake_give.data(), st.olake_take.data(), res, s.num_oland_lakes, false);
        sums.add(res);
        if (res.status > st.shrink)
            st.shrink = res.status;
        if (r.lakes)
            lake_accounting(g, st.lake_cells, d, dt, q, st.lake_dv.data(), s.lake_in_dv.data(),
                            s.lake_out_dv.data(), st.olake_dv.data());
    }
    return true;
}

// The outlet drains over the sub-step: by the stiff solve's volume when it
// is one of the stiff cells (that solve's share of the sub-step when it
// covered the whole step), else by the backward-Euler drain.
void drain_outlet(const ade_route& r, double dt, step_sums& sums)
{
    const ade_stiff_set& stiff_set = r.st.stiff;
    const int o = r.g.outlet;
    const double area = r.g.dx * r.g.dx;
    const double h = r.depth[o];
    const double drained = stiff_set.drain_whole ? stiff_set.drained * (dt / r.step) : stiff_set.drained;
    const double removal = stiff_set.drain_cell == o ? drained / (area * r.outlet_open)
                                                     : drain_removal(r.g, h, dt, area * r.outlet_open);
    r.change[o] = removal;
    if (removal > h) {
        sums.outlet += area * r.outlet_open * h;
        r.depth[o] = 0.0;
    } else {
        r.depth[o] = h - removal;
        sums.outlet += removal * area * r.outlet_open;
    }
}

// One attempt at the whole step, sub-step by sub-step. False when the
// stiff solve or a sweep failed; dt is then the sub-step to start again
// with.
bool attempt_step(const ade_route& r, double& dt, step_sums& sums)
{
    ade_state& st = r.st;
    ade_stiff_set& stiff_set = st.stiff;
    double remaining = r.step;
    int sub_step = 0;
    while (remaining > 1e-16) {
        const bool last = next_sub_step(st, dt, remaining);
        stiff_set.sub_step = sub_step++;
        stiff_set.step = r.step;
        if (!stiff_set.cells.empty()) {
            if (!ade_solve_stiff(r.g, dt, r.depth, r.qx, r.qy, stiff_set)) {
                // The step starts again with half the sub-step, which the
                // solve finds easier. The explicit cells did not fail:
                // their Courant factor stays.
                ++st.restarts;
                dt *= 0.5;
                return false;
            }
            st.implicit_updates += stiff_set.solved;
        }
        if (!sweep_sub_step(r, dt, last, sums))
            return false;
        if (r.drains)
            drain_outlet(r, dt, sums);
    }
    return true;
}

// Books the step that completed: the stiff solves end, the lakes take their
// changes and the sweeps' discharges become the model's.
void book_step(const ade_route& r, double planned)
{
    ade_state& st = r.st;
    model_state& s = r.s;
    ade_end_stiff_step(st.stiff);
    apply_lake_changes(s, r.g, st);
    // Copied on all threads on a large grid: two whole grids at every step.
    double* const out_x = s.ov_qx.data();
    double* const out_y = s.ov_qy.data();
    const double* const qx = r.qx;
    const double* const qy = r.qy;
    parallel_for(0, r.g.n + 1, r.g.n >= ade_parallel_cells, [&](int i) {
        out_x[i] = qx[i];
        out_y[i] = qy[i];
    });
    // The next step starts from the sub-step the pre-check allowed: one
    // shortened because a sweep found a cell changing too fast lasts for
    // this step only (the next pre-check weighs it against the discharges
    // this step left). After a restart, from the halved one.
    if (planned > 0.0)
        st.last_dt = planned;
}

} // namespace

bool route_ade(model_state& s, ade_state& st, const ade_grid& g, double step, step_sums& sums)
{
    static const ade_direction order[2][2] = {{ade_x, ade_y}, {ade_y, ade_x}};
    const bool drains = outlet_drains(g);
    const ade_route r{s,
                      st,
                      g,
                      step,
                      s.ov_depth.data(),
                      s.ov_depth_change.data(),
                      st.sweep_qx.data(),
                      st.sweep_qy.data(),
                      s.ov_qx_sum.data(),
                      s.ov_qy_sum.data(),
                      st.saved_depth.data(),
                      s.sweep_order == 1 ? order[0] : order[1],
                      has_lakes(g),
                      drains,
                      drains ? 1.0 - outlet_blocked_fraction(g) : 1.0};

    sub_step_plan plan = plan_sub_step(r);
    double dt = plan.dt;
    begin_attempt(g, r.depth, r.saved, r.qx_sum, r.qy_sum);
    for (int attempt = 0;; ++attempt) {
        st.shrink = 0;
        clear_lake_changes(s, g, st);
        if (dt < st.min_dt) {
            std::printf("The ADE overland routing time step is getting really small\n");
            std::printf("Your time step is %lf seconds \n", dt);
            std::printf("Minimum time step allowed for your problem is %lf seconds \n", st.min_dt);
            report_worst_cell(g, r.depth, plan.worst_cell);
            ade_stop_run();
            return false;
        }
        // A restart begins again from the saved depths, and solves the stiff
        // cells at every sub-step: a step that failed is not quiet.
        if (attempt > 0) {
            begin_attempt(g, r.saved, r.depth, r.qx_sum, r.qy_sum);
            plan.planned = 0.0;
        }
        st.stiff.retry = attempt > 0;
        sums = step_sums();
        if (attempt_step(r, dt, sums))
            break;
    }
    book_step(r, plan.planned);
    return true;
}
