// Explicit overland routing of one overland step: every cell exchanges
// water with its right and its lower neighbour by Manning's law on the
// water-surface slope (a layered law in wetland cells), in sub-steps that
// are cut by three when a face moves too much water; then the flow over
// embankment low spots and the outlet drain.
//
// Each sweep computes the discharge of every face into ov_qx or ov_qy; the
// depth change of a cell is then gathered from its own faces, so no thread
// writes another thread's cells and the result does not depend on the
// thread count.
#include <cmath>
#include <cstdio>

#include "channel/chan_routing.h"
#include "core/model_state.h"
#include "core/parallel.h"
#include "overland/explicit/ov_explicit.h"
#include "overland/overland_steps.h"
#include "overland/surface_state.h"

namespace
{

constexpr double split_depth = 0.06;        // m moved by one face in one sub-step
constexpr double split_negative = -0.0001;  // m
constexpr double smallest_split_dt = 0.005; // s
constexpr int max_divisions = 5;
constexpr int remembered_calls = 4;
constexpr double outlet_power = 1.666667;
// Share of the depth that levels a face's two cells that the face may move
// in one sub-step. Manning's law on a face of deep water whose surfaces
// nearly meet (a full pit spilling) moves, in any sub-step the split test
// allows, many times the water that levels the two cells, so the surfaces
// cross and swing back each sub-step; moving more than levels them is never
// the law's flow. Half: a cell whose four faces all move their most then
// swings no further past its neighbours' level than it stood from it (the
// bound of an explicit step of two-dimensional diffusion).
constexpr double level_share = 0.5;

// The face law of ov_explicit_face_q, with the face's ground slope sg.
// Inlined into the sweep: called out of line, it made the sweep reload its
// data after every face and keep the surfaces on the stack.
inline __attribute__((always_inline)) double
face_law(const ov_explicit_grid& g, int i, int j, bool right_face, double sg, const double* h, bool& tested)
{
    double S = sg - (h[j] - h[i]) / g.dx + 1e-30;
    if (std::fabs(S) < 1e-20)
        S = 1e-20; // a flat face counts as falling towards j
    const bool down = S >= 0.0;
    const double ri = g.retent ? g.retent[i] : 0.0;
    const int wi = g.wetland ? g.wetland[i] : 0;
    tested = true;

    if (wi < 1) {
        // Water leaves a cell only above its own retention depth, in either
        // direction: a cell under its retention depth still takes water
        // from a higher neighbour.
        if (down && h[i] < ri) {
            tested = false;
            return 0.0;
        }
        const int wj = g.wetland ? g.wetland[j] : 0;
        if (!down && wj >= 1) {
            // Water leaving wetland j keeps to j's layered law as it does
            // towards j's right and lower neighbours: through its porous
            // layer, and by Manning only above it.
            const wetland_rec& w = g.wetlands[wj];
            const double above = h[j] - w.layer_depth;
            if (above <= 0.0)
                return w.layer_conductivity * S * h[j];
            return -ov_manning(std::fabs(S), ov_explicit_roughness(g, i, h), above);
        }
        const double d = down ? h[i] - ri : h[j] - (g.retent ? g.retent[j] : 0.0);
        if (d <= 0.0)
            return 0.0;
        const double q = ov_manning(std::fabs(S), ov_explicit_roughness(g, i, h), d);
        return down ? q : -q;
    }

    const wetland_rec& w = g.wetlands[wi];
    const bool j_wet = g.wetland[j] >= 1;
    const double T = w.layer_depth;
    const double K1 = w.layer_conductivity;
    double d;
    if (down)
        d = h[i] - T;
    else
        d = j_wet ? h[j] - T : h[j] - (g.retent ? g.retent[j] : 0.0);
    if (d <= 0.0) {
        // Water within the porous layer.
        if (down)
            return K1 * S * h[i];
        return j_wet ? K1 * S * h[j] : 0.0;
    }
    if (j_wet)
        return wetland_blend(w, S, down ? h[i] - T : h[j] - T);
    if (down)
        return ov_manning(S, ov_explicit_roughness(g, j, h), d);
    return -ov_manning(std::fabs(S),
                       right_face ? ov_explicit_roughness(g, i, h) : ov_explicit_roughness(g, j, h), d);
}

struct sweep_result {
    int requests = 0;
    int too_small = 0;
};

// Face discharges of one direction from the depths h; faces without a
// neighbour or behind an embankment carry nothing. Block: the cells have
// blocked parts (a loop of its own, the test out of the loop).
template <bool Block>
sweep_result sweep_faces_of(const ov_explicit_grid& g, bool right_face, double dt, const double* h, double* q)
{
    const int n = g.n;
    const int* down = right_face ? g.right : g.below;
    const double* slope = right_face ? g.slope_x : g.slope_y;
    const int* dike = g.dike;
    const int dike_bit = right_face ? 2 : 4;
    const char* split_line = right_face ? "need to split...(x-dir) curr_du=%lf, dhh=%lf, h[j]+dhh=%lf\n"
                                        : "need to split...(y-dir) curr_du=%lf, dhh=%lf, h[j]+dhh=%lf\n";
    const double dx = g.dx;
    const double scale = dt / dx;
    int requests = 0;
    int too_small = 0;
    q[0] = 0.0;
    // The count and the flag are parameters, so that in the parallel region
    // they are the threads' own. The face takes its data by value: each
    // thread's copy keeps them in registers across the law's library calls.
    const auto face = [=](int i, int& count, int& small) {
        const int j = down[i];
        if (j == 0 || (dike && (dike[i] & dike_bit))) {
            q[i] = 0.0;
            return;
        }
        const double sg = slope[i];
        bool tested = false;
        const double qi = face_law(g, i, j, right_face, sg, h, tested);
        if (!tested) {
            q[i] = qi;
            return;
        }
        const double dh = qi * scale;
        // The sub-step moves no more than the face's share of the depth that
        // brings the two water surfaces level (each cell's water on its open
        // part); the split test below judges the sub-step on the law itself.
        const double rise = sg * dx + h[i] - h[j];
        double most = level_share * std::fabs(rise); // depth over the cell
        if (Block) {
            const double oi = g.open(i), oj = g.open(j);
            most *= oi * oj / (oi + oj);
        } else {
            most *= 0.5;
        }
        q[i] = std::fabs(dh) > most ? std::copysign(most / scale, qi) : qi;
        if (std::fabs(dh) >= split_depth || h[i] + dh < split_negative) {
            if (!small)
                std::printf(split_line, std::fabs(dh), dh, h[i] + dh);
            if (dt > smallest_split_dt)
                ++count;
            else
                small = 1;
        }
    };
    if (n >= parallel_min_cells) {
#pragma omp parallel reduction(+ : requests) reduction(max : too_small)
        {
            const auto own = face;
            int small = 0;
#pragma omp for schedule(static)
            for (int i = 1; i <= n; ++i)
                own(i, requests, small);
            too_small = small;
        }
    } else {
        int small = 0;
        for (int i = 1; i <= n; ++i)
            face(i, requests, small);
        too_small = small;
    }
    sweep_result r;
    r.requests = requests;
    r.too_small = too_small;
    return r;
}

sweep_result sweep_faces(const ov_explicit_grid& g, bool right_face, double dt, const double* h, double* q)
{
    return g.block ? sweep_faces_of<true>(g, right_face, dt, h, q)
                   : sweep_faces_of<false>(g, right_face, dt, h, q);
}

// The depth that the faces of cell i (of both directions) take out of it
// over a sub-step; `scale` is the sub-step over the cell size.
inline double outflow_depth(const ov_explicit_grid& g, int i, const double* qx, const double* qy, double scale)
{
    const double right = qx[i];
    const double left = -qx[g.left[i]];
    const double down = qy[i];
    const double up = -qy[g.above[i]];
    return ((right > 0.0 ? right : 0.0) + (left > 0.0 ? left : 0.0) + (down > 0.0 ? down : 0.0) +
            (up > 0.0 ? up : 0.0)) *
           scale / g.open(i);
}

// Each cell takes the change of its faces over dt (faces of a null
// direction carry nothing; cells of a lake keep their depth). Fixed-head
// cells keep their depth and exchange the difference with the boundary. The
// faces give no cell more than it holds (limit_outflows); a depth left
// below zero by rounding is set to zero and the water this adds is booked
// as clean-up. With Watch, each cell's depth before the update goes to
// keep and the cells whose faces take more than they hold are counted in
// *overdrawn (the caller then restores the depths and limits the faces).
template <bool X, bool Y, bool Lakes, bool Watch = false>
ov_explicit_sums apply_faces(const ov_explicit_grid& g, double dt, const double* qx, const double* qy,
                             const int* lake, double* h, double* keep = nullptr, int* overdrawn = nullptr)
{
    const int n = g.n;
    const double scale = dt / g.dx;
    const double area = g.dx * g.dx;
    double bc_in = 0.0;
    double bc_out = 0.0;
    double outlet = 0.0;
    double cleanup = 0.0;
    int over = 0;
    // The sums are parameters, so that in the parallel loop they are the
    // threads' own copies.
    const auto cell = [&](int i, double& in, double& out, double& at_outlet, double& clean, int& count) {
        if (Watch)
            keep[i] = h[i];
        if (Lakes && lake[i] > 0)
            return;
        double c = 0.0;
        if (X)
            c += (qx[g.left[i]] - qx[i]) * scale;
        if (Y)
            c += (qy[g.above[i]] - qy[i]) * scale;
        if (g.fixed_head(i)) {
            // The boundary takes or gives what the faces carried; what a
            // held outlet takes is the outlet's discharge.
            const double vol = c * area;
            if (i == g.held_outlet)
                at_outlet += vol;
            else if (vol > 0.0)
                out += vol;
            else
                in -= vol;
            return;
        }
        // The water stands on the cell's open part.
        const double open = g.open(i);
        c /= open;
        if (Watch && outflow_depth(g, i, qx, qy, scale) > (h[i] > 0.0 ? h[i] : 0.0))
            ++count;
        const double d = h[i] + c;
        if (d < 0.0) {
            clean -= d * area * open;
            h[i] = 0.0;
        } else {
            h[i] = d;
        }
    };
    if (n >= parallel_min_cells) {
#pragma omp parallel for schedule(static) reduction(+ : bc_in, bc_out, outlet, cleanup, over)
        for (int i = 1; i <= n; ++i)
            cell(i, bc_in, bc_out, outlet, cleanup, over);
    } else {
        for (int i = 1; i <= n; ++i)
            cell(i, bc_in, bc_out, outlet, cleanup, over);
    }
    if (Watch)
        *overdrawn = over;
    ov_explicit_sums r;
    r.bc_in = bc_in;
    r.bc_out = bc_out;
    r.outlet = outlet;
    r.cleanup = cleanup;
    return r;
}

// Scales the faces of one sub-step so that no cell gives more water than
// it holds at the start of the sub-step: where a cell's outflows over dt
// exceed its depth, each of its out-faces carries the share depth /
// outflow of its discharge. This matters where faces stay unstable at the
// smallest sub-step (a cliff) and where several faces each pass the test
// but together overdraw their cell; elsewhere no face changes. Lake and
// fixed-head cells give what their faces carry (their water is the lake's
// or the boundary's). The shares are gathered per cell, then each face
// takes the share of the cell its water leaves, so every thread writes
// only its own cells and faces. Returns the number of cells overdrawn.
int limit_outflows(const ov_explicit_grid& g, double dt, const double* h, double* qx, double* qy, const int* lake,
                   double* share)
{
    const int n = g.n;
    const double scale = dt / g.dx;
    const bool threads = n >= parallel_min_cells;
    int overdrawn = 0;
    const auto gather = [&](int i, int& count) {
        share[i] = 1.0;
        if ((lake && lake[i] > 0) || g.fixed_head(i))
            return;
        const double out = outflow_depth(g, i, qx, qy, scale);
        const double held = h[i] > 0.0 ? h[i] : 0.0;
        if (out > held) {
            share[i] = held / out;
            ++count;
        }
    };
    if (threads) {
#pragma omp parallel for schedule(static) reduction(+ : overdrawn)
        for (int i = 1; i <= n; ++i)
            gather(i, overdrawn);
    } else {
        for (int i = 1; i <= n; ++i)
            gather(i, overdrawn);
    }
    if (overdrawn == 0)
        return 0;
    share[0] = 1.0;
    parallel_for(1, n + 1, threads, [&](int i) {
        // A face of cell i leads to its right (x) or lower (y) neighbour.
        const double x = qx[i];
        if (x != 0.0)
            qx[i] = x * share[x > 0.0 ? i : g.right[i]];
        const double y = qy[i];
        if (y != 0.0)
            qy[i] = y * share[y > 0.0 ? i : g.below[i]];
    });
    return overdrawn;
}

void copy_depths(int n, const double* from, double* to)
{
    parallel_for(1, n + 1, n >= parallel_min_cells, [&](int i) { to[i] = from[i]; });
}

// The sub-step loop over the whole step; false after a division asked for
// a restart from the saved depths.
bool attempt(model_state& s, ov_explicit_state& st, const ov_explicit_grid& g, double step, double& dt,
             int& divisions, int& too_small, ov_explicit_sums& sums, const clake_view* lakes)
{
    double* h = s.ov_depth.data();
    double* qx = s.ov_qx.data();
    double* qy = s.ov_qy.data();
    const bool lower_first = st.toggle == 1;
    copy_depths(g.n, st.saved_depth.data(), h);
    if (lakes) {
        // The lakes start the attempt as they entered the call.
        for (int k = 1; k <= lakes->count; ++k) {
            lakes->volume[k] = st.saved_lake_volume[static_cast<size_t>(k)];
            lakes->in[k] = lakes->out[k] = 0.0;
        }
    }
    sums = ov_explicit_sums();
    double covered = 0.0;
    while (!(std::fabs(covered - step) < 0.0001 || covered > step)) {
        // The last sub-step is cut to what remains of the step.
        const double sub = dt < step - covered ? dt : step - covered;
        // The lakes' stages follow the water the sub-steps before moved.
        if (lakes)
            lake_stages_at_volume(s);
        for (int k = 0; k < 2; ++k) {
            const bool right_face = (k == 0) != lower_first;
            sweep_result r;
            r.too_small = too_small;
            if (lakes)
                r.requests = clake_sweep(g, *lakes, right_face, sub, h, right_face ? qx : qy, s.quiet, r.too_small);
            else
                r = sweep_faces(g, right_face, sub, h, right_face ? qx : qy);
            ++st.sweeps;
            if (r.too_small)
                too_small = 1;
            if (too_small || r.requests == 0)
                continue;
            if (divisions < max_divisions) {
                dt /= 3.0;
                ++divisions;
                if (!s.quiet)
                    std::printf(" *Changing overland time step to %4.2lf seconds...\n", dt);
                st.remembered_dt = dt;
                st.calls_left = remembered_calls;
                return false;
            }
            too_small = 1;
            if (!s.quiet)
                std::printf(" *Time step to small to divide, continuing with current time step\n");
        }
        // No cell gives more than it holds (limit_outflows). Next to lakes
        // the faces are limited before the lakes book them; elsewhere the
        // update watches for a cell overdrawn and, only where there is one,
        // starts again from the depths it kept with the faces limited.
        ov_explicit_sums d;
        double* keep = st.outflow_share.data();
        if (lakes) {
            limit_outflows(g, sub, h, qx, qy, lakes->lake, keep);
            clake_limit(g, *lakes, sub, h, qx, qy);
            clake_book(g, *lakes, sub, h, qx, qy);
            d = apply_faces<true, true, true>(g, sub, qx, qy, lakes->lake, h);
        } else {
            int overdrawn = 0;
            d = apply_faces<true, true, false, true>(g, sub, qx, qy, nullptr, h, keep, &overdrawn);
            if (overdrawn > 0) {
                copy_depths(g.n, keep, h);
                limit_outflows(g, sub, h, qx, qy, nullptr, keep);
                d = apply_faces<true, true, false>(g, sub, qx, qy, nullptr, h);
            }
        }
        sums.bc_in += d.bc_in;
        sums.bc_out += d.bc_out;
        sums.outlet += d.outlet;
        sums.cleanup += d.cleanup;
        covered += sub;
    }
    return true;
}

bool outlet_drains(const model_state& s, const ov_explicit_grid& g)
{
    const int o = s.outlet_cell;
    return !s.chan_explicit && o > 0 && o <= g.n && !g.fixed_head(o);
}

} // namespace

ov_explicit_sums ov_explicit_apply(const ov_explicit_grid& g, double dt, const double* qx, const double* qy,
                                   const int* lake, double* h)
{
    if (qx && qy)
        return lake ? apply_faces<true, true, true>(g, dt, qx, qy, lake, h)
                    : apply_faces<true, true, false>(g, dt, qx, qy, lake, h);
    if (qx)
        return lake ? apply_faces<true, false, true>(g, dt, qx, qy, lake, h)
                    : apply_faces<true, false, false>(g, dt, qx, qy, lake, h);
    return lake ? apply_faces<false, true, true>(g, dt, qx, qy, lake, h)
                : apply_faces<false, true, false>(g, dt, qx, qy, lake, h);
}

ov_explicit_grid ov_explicit_grid_from_state(model_state& s)
{
    ov_explicit_grid g;
    const int n = s.num_cells;
    g.n = n;
    g.dx = s.gridsize;
    g.right = s.rightcon.data();
    g.left = s.leftcon.data();
    g.above = s.abovecon.data();
    g.below = s.belowcon.data();
    g.slope_x = s.slope_x.data();
    g.slope_y = s.slope_y.data();
    g.rough = s.dist_rough.data();
    if (s.retent_dep.size() >= n)
        g.retent = s.retent_dep.data();
    if (s.roughness_exp.size() >= n) {
        for (int i = 1; i <= n && !g.rough_exp; ++i)
            if (s.roughness_exp[i] != 0.0)
                g.rough_exp = s.roughness_exp.data();
    }
    if (s.dike_map_given && s.dike_mask.size() >= n)
        g.dike = s.dike_mask.data();
    if ((s.ov_boundary || s.xybdyinput_ovdep) && s.boundary_type.size() >= n) {
        g.bc_type = s.boundary_type.data();
        if (!s.chan_explicit && s.outlet_cell > 0 && s.outlet_cell <= n && g.fixed_head(s.outlet_cell))
            g.held_outlet = s.outlet_cell;
    }
    if (s.wetlands_on && s.wetland_mask.size() >= n && !s.wetland_props.empty()) {
        g.wetland = s.wetland_mask.data();
        g.wetlands = s.wetland_props.data();
    }
    if (s.ovr_flow_block && s.ov_block_frac.size() >= n)
        g.block = s.ov_block_frac.data();
    return g;
}

double ov_explicit_face_q(const ov_explicit_grid& g, int i, int j, bool right_face, const double* h,
                          bool& tested)
{
    return face_law(g, i, j, right_face, right_face ? g.slope_x[i] : g.slope_y[i], h, tested);
}

double wetland_blend(const wetland_rec& w, double S, double e)
{
    const double T = w.layer_depth;
    const double K1 = w.layer_conductivity;
    const double M = (S >= 0.0 ? 1.0 : -1.0) * ov_manning(std::fabs(S), w.wetland_roughness, e);
    const double D = w.transition_depth;
    if (e > D)
        return K1 * S * T + M;
    return K1 * S * T + (1.0 - e / D) * w.surface_conductivity * S * e + M * e / D;
}

ov_explicit_state& ov_explicit_process_state()
{
    static ov_explicit_state state;
    return state;
}

void ov_explicit_reserve(ov_explicit_state& st, int n)
{
    const size_t need = static_cast<size_t>(n < 0 ? 0 : n) + 1;
    if (st.saved_depth.size() != need)
        st.saved_depth.assign(need, 0.0);
    if (st.outflow_share.size() != need)
        st.outflow_share.assign(need, 1.0);
}

double ov_explicit_route(model_state& s, ov_explicit_state& st, double step)
{
    const int n = s.num_cells;
    if (!overland_routing_ready(s) || !(step > 0.0))
        return 0.0;
    // Both are done at start-up by a run.
    if (s.ov_qx.size() != n || s.ov_qy.size() != n)
        alloc_overland_routing(s);
    if (s.slope_x.size() < n || s.slope_y.size() < n) {
        s.slope_x.assign(n, 0.0);
        s.slope_y.assign(n, 0.0);
        compute_cell_slopes(s);
    }
    ov_explicit_reserve(st, n); // a no-op unless the run's cell count changed
    const ov_explicit_grid g = ov_explicit_grid_from_state(s);

    // Entry: the sweep order of this call and its starting sub-step.
    st.toggle = st.toggle == 0 ? 1 : 0;
    double dt = step;
    if (st.calls_left <= 0) {
        if (st.reset_notice) {
            if (!s.quiet)
                std::printf("Resetting time step to %4.2lf for overland flow...\n", step);
            st.reset_notice = 0;
        }
    } else {
        dt = st.remembered_dt < step ? st.remembered_dt : step;
        --st.calls_left;
        st.reset_notice = 1;
    }
    copy_depths(n, s.ov_depth.data(), st.saved_depth.data());

    int divisions = 0;
    int too_small = 0;
    ov_explicit_sums sums;
    const bool clakes = s.chan_lakes && s.num_lakes > 0 && s.lake_mask.size() >= n &&
                        s.lake_volume.size() >= s.num_lakes && s.lake_in_dv.size() >= s.num_lakes &&
                        s.lake_out_dv.size() >= s.num_lakes && s.lake_elev.size() >= s.num_lakes;
    if (clakes) {
        clake_view v;
        v.lake = s.lake_mask.data();
        v.z = s.ground_elev.data();
        // The stage of the water each lake holds now: the channel routing
        // moved water in and out of it since its stage was set.
        v.stage = lake_stages_at_volume(s);
        if (s.lake_area.size() >= s.num_lakes)
            v.area = s.lake_area.data();
        v.volume = s.lake_volume.data();
        v.in = s.lake_in_dv.data();
        v.out = s.lake_out_dv.data();
        v.count = s.num_lakes;
        st.saved_lake_volume.assign(v.volume, v.volume + v.count + 1);
        st.lake_work.resize(2 * (static_cast<size_t>(v.count) + 1));
        v.work = st.lake_work.data();
        while (!attempt(s, st, g, step, dt, divisions, too_small, sums, &v)) {
        }
    } else if (s.overland_lake_on && s.oland_lake_new.size() >= n) {
        sums = olake_explicit_pass(s, st, g, step);
    } else {
        while (!attempt(s, st, g, step, dt, divisions, too_small, sums, nullptr)) {
        }
    }

    double result = sums.outlet;
    if (s.lowspot_file_given && s.lowspot_count > 0) {
        double out = 0.0;
        double in = 0.0;
        embankment_flow(s, step, out, in);
        sums.bc_out += out;
        sums.bc_in += in;
    }
    if (outlet_drains(s, g)) {
        // The outlet drains over the domain edge, at most the water it holds.
        const int o = s.outlet_cell;
        const double h = s.ov_depth[o];
        const double area = g.dx * g.dx * g.open(o); // the water stands on the open part
        if (h > 0.0) {
            const double q =
                std::pow(h, outlet_power) * std::sqrt(s.outslope) * g.dx / ov_explicit_roughness(g, o, s.ov_depth.data());
            const double removal = q * step / area;
            if (removal > h) {
                result = h * area;
                s.ov_depth[o] = 0.0;
            } else {
                s.ov_depth[o] = h - removal;
                result = q * step;
            }
        }
    }
    s.head_bc_out_total += sums.bc_out;
    s.head_bc_in_total += sums.bc_in;
    s.ov_cleanup_volume += sums.cleanup;

    double* qx = s.ov_qx.data();
    double* qy = s.ov_qy.data();
    const double dx = g.dx;
    parallel_for(1, n + 1, n >= parallel_min_cells, [&](int i) {
        qx[i] *= dx;
        qy[i] *= dx;
    });
    return result;
}
