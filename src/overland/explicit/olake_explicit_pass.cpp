// The explicit overland routing next to overland lakes: one pass over the
// whole step, right faces first and then lower faces, each direction
// applied before the next; a step whose faces would draw a cell below zero
// is passed in three, nine, ... parts instead. A face between a cell and a lake moves water
// between the cell's depth and the lake's step inflow, on the slope from
// the cell's water surface to the lake's stage; faces inside a lake carry
// nothing and lake cells keep their depth.
//
// Each face's discharge is computed on its own, on threads, as are the
// overdraw test and the cells' outflow limits. The faces between a lake and
// the land are listed in cell order once a call, and the lake volumes are
// summed along that list on one thread, so the result does not depend on
// the thread count.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/model_state.h"
#include "core/parallel.h"
#include "overland/explicit/ov_explicit.h"
#include "overland/surface_state.h"

namespace
{

constexpr double slope_bias = 1e-20;

double clamp_slope(double S)
{
    return std::fabs(S) < 1e-20 ? 1e-20 : S;
}

// Discharge between cell c and lake cell l on slope S (positive from c to
// the lake). Into the lake it is carried by c's own water; out of the lake
// by the lake's water over the higher ground of the two cells, so that a
// lake spills onto a dry cell (over its rim, onto lower land).
double lake_face_q(const ov_explicit_grid& g, const double* z, int c, int l, double L, double S, const double* h)
{
    const int wc = g.wetland ? g.wetland[c] : 0;
    if (wc >= 1) {
        const wetland_rec& w = g.wetlands[wc];
        if (h[c] - w.layer_depth > 0.0)
            return wetland_blend(w, S, h[c] - w.layer_depth);
        return w.layer_conductivity * S * h[c];
    }
    const double d = S >= 0.0 ? h[c] - (g.retent ? g.retent[c] : 0.0) : L - std::max(z[c], z[l]);
    if (d <= 0.0)
        return 0.0;
    const double q = ov_manning(std::fabs(S), ov_explicit_roughness(g, c, h), d);
    return S >= 0.0 ? q : -q;
}


// Face discharges (m2/s) of one direction.
void lake_sweep(const ov_explicit_grid& g, const double* z, const int* lake, const std::vector<ov_lake>& lakes,
                bool right_face, const double* h, double* q)
{
    const int n = g.n;
    const int* down = right_face ? g.right : g.below;
    const int dike_bit = right_face ? 2 : 4;
    q[0] = 0.0;
    parallel_for(1, n + 1, n >= parallel_min_cells, [&](int i) {
        const int j = down[i];
        q[i] = 0.0;
        if (j == 0 || (g.dike && (g.dike[i] & dike_bit)))
            return;
        const int ki = lake[i];
        const int kj = lake[j];
        if (ki > 0 && kj > 0)
            return;
        if (ki == 0 && kj == 0) {
            q[i] = ov_explicit_cell_q(g, i, j, right_face, h);
        } else if (kj > 0) {
            const double L = lakes[static_cast<size_t>(kj)].stage;
            q[i] = lake_face_q(g, z, i, j, L, clamp_slope((z[i] + h[i] - L) / g.dx + slope_bias), h);
        } else {
            const double L = lakes[static_cast<size_t>(ki)].stage;
            q[i] = -lake_face_q(g, z, j, i, L, clamp_slope((z[j] + h[j] - L) / g.dx - slope_bias), h);
        }
    });
}

// Lists the faces of one direction between a lake and a cell in none (by
// the cell i of the face's upper or left side), in cell order: on threads
// the cells are taken in blocks and the list comes out the same.
void list_lake_faces(const ov_explicit_grid& g, const int* lake, bool right_face, std::vector<int>& list,
                     std::vector<int>& blocks)
{
    const int* down = right_face ? g.right : g.below;
    const int n = g.n;
    if (list.capacity() < static_cast<size_t>(n) + 1)
        list.reserve(static_cast<size_t>(n) + 1); // sized once: a list never holds more faces than cells
    parallel_list(n + 1, parallel_by_blocks(n), list, blocks, [&](int i) {
        const int j = i > 0 ? down[i] : 0;
        if (j == 0)
            return false;
        const int ki = lake[i];
        const int kj = lake[j];
        return (ki == 0 && kj > 0) || (ki > 0 && kj == 0);
    });
}

// The lakes' share of one direction's faces over dt.
void book_lake_faces(const ov_explicit_grid& g, const int* lake, bool right_face, const std::vector<int>& faces,
                     const double* q, double dt, std::vector<ov_lake>& lakes)
{
    const int* down = right_face ? g.right : g.below;
    const double v = dt * g.dx;
    for (const int i : faces) {
        if (q[i] == 0.0)
            continue;
        const int kj = lake[down[i]];
        if (kj > 0)
            lakes[static_cast<size_t>(kj)].volume_in += q[i] * v;
        else
            lakes[static_cast<size_t>(lake[i])].volume_in -= q[i] * v;
    }
}

// Limits the faces between the lakes and the land over dt. The stage holds
// for the whole step, so a held cell (type 2 or 3), whose water never runs
// out, would go on pouring into a lake past its own surface: it gives no
// more than lifts the lake to that surface. And a lake standing above the
// land beyond its rim would pour out more than it holds, its volume falling
// below what its held stage stands for: the faces out of each lake are cut
// in proportion where they would take more than its water above its initial
// stage (the step's inflow so far included) and what this direction's faces
// bring it. `lake_faces` lists this direction's faces between a lake and
// the land; `work` holds two entries a lake.
void limit_lake_faces(const ov_explicit_grid& g, const double* z, const double* h, const int* lake,
                      bool right_face, const std::vector<int>& lake_faces, double* q, double dt,
                      const std::vector<ov_lake>& lakes, std::vector<double>& work)
{
    const int* down = right_face ? g.right : g.below;
    const size_t count = lakes.size();
    work.assign(2 * count, 0.0); // sized once: no allocation after the first step
    double* give = work.data();
    double* take = give + count;
    const double v = dt * g.dx;
    // Each face between a lake and a cell in none: the lake, the cell, and
    // whether the face carries water out of the lake.
    const auto faces = [&](const auto& visit) {
        for (const int i : lake_faces) {
            if (q[i] == 0.0)
                continue;
            const int j = down[i];
            const int kj = lake[j];
            if (kj > 0)
                visit(static_cast<size_t>(kj), i, q[i] < 0.0, q[i]);
            else
                visit(static_cast<size_t>(lake[i]), j, q[i] > 0.0, q[i]);
        }
    };
    faces([&](size_t k, int c, bool out, double& f) {
        if (out) {
            give[k] += std::fabs(f) * v;
            return;
        }
        const ov_lake& L = lakes[k];
        if (g.fixed_head(c) && L.num_cells > 0) {
            const double open = L.num_cells * g.dx * g.dx;
            const double level = L.stage + (L.volume_in + L.step_rain + take[k]) / open;
            const double room = std::max(0.0, (z[c] + h[c] - level) * open);
            if (std::fabs(f) * v > room)
                f *= room / (std::fabs(f) * v);
        }
        take[k] += std::fabs(f) * v;
    });
    bool over = false;
    for (size_t k = 1; k < count; ++k) {
        const double holds = olake_spare_water(lakes[k]) + take[k];
        // The share of each outflow the lake can give (1: all of it), a hair
        // short of what it holds so that rounding keeps it at its stage.
        give[k] = give[k] > holds ? (1.0 - 1e-12) * holds / give[k] : 1.0;
        over = over || give[k] < 1.0;
    }
    if (over)
        faces([&](size_t k, int, bool out, double& f) {
            if (out)
                f *= give[k];
        });
}

} // namespace

double ov_explicit_cell_q(const ov_explicit_grid& g, int i, int j, bool right_face, const double* h)
{
    if (g.wetland && (g.wetland[i] >= 1 || g.wetland[j] >= 1)) {
        bool tested = false;
        return ov_explicit_face_q(g, i, j, right_face, h, tested);
    }
    const double sg = right_face ? g.slope_x[i] : g.slope_y[i];
    const double S = clamp_slope(sg - (h[j] - h[i]) / g.dx + slope_bias);
    const int from = S >= 0.0 ? i : j;
    const double d = h[from] - (g.retent ? g.retent[from] : 0.0);
    if (d <= 0.0)
        return 0.0;
    const double q = ov_manning(std::fabs(S), ov_explicit_roughness(g, i, h), d);
    return S >= 0.0 ? q : -q;
}

namespace
{

constexpr double split_negative = -0.0001; // m
constexpr int max_divisions = 5;

// What the faces of one direction would leave in the ordinary cells over
// dt (the water stands on a cell's open part).
// The worst finding over the cells is the answer, in any order.
enum class draw {
    kept = 0,  // every cell keeps water
    below = 1, // a cell falls below zero, by no more than split_negative
    cut = 2    // a cell falls further, or a discharge is not a number
};

draw overdraws(const ov_explicit_grid& g, const int* lake, bool right_face, const double* q, double dt,
               const double* h)
{
    const int* up = right_face ? g.left : g.above;
    const double scale = dt / g.dx;
    const int n = g.n;
    const auto cell = [&](int i) {
        if (!std::isfinite(q[i]))
            return draw::cut;
        if (lake[i] > 0 || g.fixed_head(i))
            return draw::kept;
        const double d = h[i] + (q[up[i]] - q[i]) * scale / g.open(i);
        if (d < 0.0)
            return d < split_negative ? draw::cut : draw::below;
        return draw::kept;
    };
    int found = 0;
    if (n >= parallel_min_cells) {
#pragma omp parallel for schedule(static) reduction(max : found)
        for (int i = 1; i <= n; ++i) {
            const int c = static_cast<int>(cell(i));
            found = c > found ? c : found;
        }
    } else {
        // One thread stops at the first cut.
        for (int i = 1; i <= n && found < static_cast<int>(draw::cut); ++i) {
            const int c = static_cast<int>(cell(i));
            found = c > found ? c : found;
        }
    }
    return static_cast<draw>(found);
}

// Scales the faces of one direction so that no ordinary cell gives more
// than it holds: where a cell's outflows over dt exceed its depth, each of
// its out-faces carries the share depth / outflow. Lake and held cells give
// what their faces carry (limit_lake_faces bounds a lake). `share` holds
// one value a cell.
void limit_cell_outflows(const ov_explicit_grid& g, const int* lake, bool right_face, double* q, double dt,
                         const double* h, double* share)
{
    const int* down = right_face ? g.right : g.below;
    const int* up = right_face ? g.left : g.above;
    const double scale = dt / g.dx;
    const int n = g.n;
    const bool threads = n >= parallel_min_cells;
    share[0] = 1.0;
    parallel_for(1, n + 1, threads, [&](int i) {
        share[i] = 1.0;
        if (lake[i] > 0 || g.fixed_head(i))
            return;
        const double out = (std::max(q[i], 0.0) + std::max(-q[up[i]], 0.0)) * scale / g.open(i);
        const double held = h[i] > 0.0 ? h[i] : 0.0;
        if (out > held)
            share[i] = held / out;
    });
    // Every share is set before any face takes one.
    parallel_for(1, n + 1, threads, [&](int i) {
        if (down[i] != 0 && q[i] != 0.0)
            q[i] *= share[q[i] > 0.0 ? i : down[i]];
    });
}

} // namespace

ov_explicit_sums olake_explicit_pass(model_state& s, ov_explicit_state& st, const ov_explicit_grid& g,
                                     double step)
{
    const int* lake = s.oland_lake_new.data();
    const double* z = s.ground_elev.data();
    double* h = s.ov_depth.data();
    double* qx = s.ov_qx.data();
    double* qy = s.ov_qy.data();
    std::vector<ov_lake>& lakes = s.oland_lakes;
    // The depths were saved at the call's entry; the lakes' inflow is saved
    // here, so that a step cut into parts starts again from both.
    st.saved_lake_inflow.resize(lakes.size());
    for (size_t k = 0; k < lakes.size(); ++k)
        st.saved_lake_inflow[k] = lakes[k].volume_in;
    // The lake map holds over the call: its faces with the land are listed
    // once.
    for (int k = 0; k < 2; ++k)
        list_lake_faces(g, lake, k == 0, st.olake_faces[k], st.olake_face_blocks);
    ov_explicit_sums sums;
    // A step whose faces would draw more than a cell holds is cut into
    // three, nine, ... parts (at most five times), each part a pass of
    // both directions; a cell that would still fall below zero gives no
    // more than it holds.
    int parts = 1;
    for (int divisions = 0;; ++divisions) {
        const bool last = divisions == max_divisions;
        const double dt = step / parts;
        bool cut = false;
        sums = ov_explicit_sums();
        for (int p = 0; p < parts && !cut; ++p) {
            for (int k = 0; k < 2 && !cut; ++k) {
                const bool right_face = k == 0;
                double* q = right_face ? qx : qy;
                lake_sweep(g, z, lake, lakes, right_face, h, q);
                ++st.sweeps;
                const std::vector<int>& lake_faces = st.olake_faces[k];
                limit_lake_faces(g, z, h, lake, right_face, lake_faces, q, dt, lakes, st.olake_work);
                const draw drawn = overdraws(g, lake, right_face, q, dt, h);
                if (!last && drawn == draw::cut) {
                    cut = true;
                    break;
                }
                if (drawn != draw::kept) {
                    // A cell would fall below zero, and its clean-up make
                    // water: its out-faces give what it holds, and the
                    // lakes, brought less, are limited again.
                    limit_cell_outflows(g, lake, right_face, q, dt, h, st.outflow_share.data());
                    ++st.limited_sweeps;
                    limit_lake_faces(g, z, h, lake, right_face, lake_faces, q, dt, lakes, st.olake_work);
                }
                book_lake_faces(g, lake, right_face, lake_faces, q, dt, lakes);
                const ov_explicit_sums d =
                    ov_explicit_apply(g, dt, right_face ? qx : nullptr, right_face ? nullptr : qy, lake, h);
                sums.bc_in += d.bc_in;
                sums.bc_out += d.bc_out;
                sums.outlet += d.outlet;
                sums.cleanup += d.cleanup;
            }
        }
        if (!cut)
            break;
        const double* saved = st.saved_depth.data();
        parallel_for(1, g.n + 1, g.n >= parallel_min_cells, [&](int i) { h[i] = saved[i]; });
        for (size_t k = 0; k < lakes.size(); ++k)
            lakes[k].volume_in = st.saved_lake_inflow[k];
        parts *= 3;
    }
    return sums;
}
