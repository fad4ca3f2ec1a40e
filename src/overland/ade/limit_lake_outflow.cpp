// The limits on a lake's outflow faces after each ADE sweep: no cell lifted
// above a channel lake's stage, no more given than a lake holds.
#include <algorithm>
#include <cmath>
#include <vector>

#include "overland/ade/ade_face_discharge.h"
#include "overland/ade/ade_route.h"
#include "overland/surface_state.h"

namespace
{

// The part of cell c, m2, that its water stands on (OVR_FLOW_BLOCK).
double cell_open_area(const ade_grid& g, int c)
{
    return g.dx * g.dx * (g.block_frac && g.block_frac[c] < 1.0 ? 1.0 - g.block_frac[c] : 1.0);
}

// Takes x m3 back from the face `f` (discharge q[f]) that carried a channel
// lake's water onto cell c in a sweep of dt seconds: the face, the cell's
// depth, its change and face volume, or the boundary's booking when c is a
// fixed head, lose it together.
void cut_lake_face(const ade_grid& g, int f, int c, double x, double dt, double* q, double* depth,
                   double* change, double* qsum, ade_sweep_result& r)
{
    if (!(x > 0.0))
        return;
    const double sign = q[f] > 0.0 ? 1.0 : -1.0;
    q[f] -= sign * x / dt;
    if (qsum && !g.lake_cell(f))
        qsum[f] -= sign * x;
    if (g.lake_cell(c))
        return; // an overland lake's share is booked from the face
    if (g.fixed_head(c)) {
        if (!g.chan_routing && c == g.outlet) {
            r.outlet -= x;
        } else {
            r.bc_out -= x;
            if (r.bc_out < 0.0) {
                r.bc_in -= r.bc_out;
                r.bc_out = 0.0;
            }
        }
        return;
    }
    const double open = cell_open_area(g, c);
    double h = depth[c] - x / open;
    if (change)
        change[c] -= x / open;
    if (h < 0.0) {
        r.cleanup -= h * open;
        h = 0.0;
    }
    depth[c] = h;
}

// Takes x m3 back from the face `f` that carried the water of held cell c
// into an overland lake: the boundary (or a held outlet) gave that much
// less.
void cut_held_inflow(const ade_grid& g, int f, int c, double x, double dt, double* q, double* qsum,
                     ade_sweep_result& r)
{
    const double sign = q[f] > 0.0 ? 1.0 : -1.0;
    q[f] -= sign * x / dt;
    if (qsum && !g.lake_cell(f))
        qsum[f] -= sign * x;
    if (!g.chan_routing && c == g.outlet) {
        r.outlet += x;
        return;
    }
    r.bc_in -= x;
    if (r.bc_in < 0.0) {
        r.bc_out -= r.bc_in;
        r.bc_in = 0.0;
    }
}

// Calls fn(lake, face, cell beyond, sign toward it) for each face of a lake
// cell (lake_of[i] > 0) to a cell of no lake of that kind: the face's index
// is its upstream cell.
template <class Fn>
void each_lake_face(const int* lake_of, const std::vector<int>& lake_cells, const int* up, const int* down,
                    Fn&& fn)
{
    for (const int i : lake_cells) {
        const int k = lake_of[i];
        if (k <= 0)
            continue;
        const int u = up[i];
        const int w = down[i];
        if (u && lake_of[u] <= 0)
            fn(k, u, u, -1.0);
        if (w && lake_of[w] <= 0)
            fn(k, i, w, 1.0);
    }
}

// Turns each lake's outflow give[k] into the share of it to take back where
// it exceeds what the lake holds, holds(k), and into 0 elsewhere: a hair more
// than the excess, so that rounding leaves the lake at its floor or above.
// True when some lake's outflow is cut.
template <class Holds>
bool outflow_shares(double* give, int lakes, Holds&& holds)
{
    bool over = false;
    for (int k = 1; k <= lakes; ++k) {
        const double h = holds(k);
        if (give[k] > h) {
            give[k] = 1.0 - (1.0 - 1e-12) * h / give[k];
            over = true;
        } else {
            give[k] = 0.0;
        }
    }
    return over;
}

} // namespace

// A channel lake's faces carry its water out at its stage, which holds for
// the whole step. After a sweep, what a face brought onto a cell beyond the
// level the cell and the falling lake meet at is taken back, and a lake
// gives no more than it holds: when its outflow faces took more than its
// volume and what the attempt brought it, they are cut in proportion.
// Without the limits a 30 s step drained a pond through a 4 cm sill at 7
// m3/s and left it at -45 m3.
void limit_lake_outflow(const ade_grid& g, const std::vector<int>& lake_cells, ade_direction dir, double dt,
                        double* q, double* depth, double* change, double* qsum, const double* volume,
                        const double* lake_dv, double* give, double* take, ade_sweep_result& r, int lakes)
{
    if (!g.clake)
        return;
    const int* up = dir == ade_x ? g.left : g.above;
    const int* down = dir == ade_x ? g.right : g.below;
    // The faces of each lake cell to a cell outside its lake.
    const auto each_outflow = [&](auto&& fn) { each_lake_face(g.clake, lake_cells, up, down, fn); };
    for (int k = 1; k <= lakes; ++k) {
        give[k] = 0.0;
        take[k] = 0.0;
    }
    each_outflow([&](int k, int f, int c, double toward) {
        const double a = toward * q[f] * dt;
        if (a <= 0.0) {
            take[k] -= a;
            return;
        }
        if (!g.fixed_head(c) && !g.lake_cell(c)) {
            const double open = cell_open_area(g, c);
            // The lake falls as it gives: the cell keeps no more than
            // brings it and the lake to one level.
            const double lake = g.lake_area && g.lake_area[k] > 0.0 ? g.lake_area[k] : 0.0;
            const double share = lake > 0.0 ? open / lake : 0.0;
            const double above =
                ((g.z[c] + depth[c] - g.lake_elev[k]) * open + a * share) / (1.0 + share);
            const double x = std::min({a, above, depth[c] * open});
            cut_lake_face(g, f, c, x, dt, q, depth, change, qsum, r);
        }
        give[k] += toward * q[f] * dt;
    });
    if (!outflow_shares(give, lakes, [&](int k) { return std::max(volume[k] + lake_dv[k] + take[k], 0.0); }))
        return;
    each_outflow([&](int k, int f, int c, double toward) {
        const double a = toward * q[f] * dt;
        if (a > 0.0 && give[k] > 0.0)
            cut_lake_face(g, f, c, give[k] * a, dt, q, depth, change, qsum, r);
    });
}


// An overland lake's faces carry water at its stage, which holds for the
// whole step, as a channel lake's do. A held cell (type 2 or 3) beside it
// gives it no more than lifts it to the held surface: the held cell's water
// never runs out, and the lake, its stage held, took it at the full rate
// past that level. And the lake never falls below its initial stage: when
// its outflow faces took more than its water above that stage and what the
// attempt brought it, they are cut in proportion. Without the cut a 30 s
// step poured a lake standing over a low cell beyond its rim far past its
// water, ending it at -5,254 m3 under a held stage.
void limit_olake_outflow(const ade_grid& g, const std::vector<int>& lake_cells, ade_direction dir, double dt,
                         double* q, double* depth, double* change, double* qsum, const double* olake_dv,
                         double* give, double* take, ade_sweep_result& r, int lakes, bool meet_level)
{
    if (!g.olake || !g.olakes)
        return;
    const int* up = dir == ade_x ? g.left : g.above;
    const int* down = dir == ade_x ? g.right : g.below;
    const double area = g.dx * g.dx;
    // The faces of each lake cell to a cell in no overland lake, as the
    // books take them.
    const auto each_face = [&](auto&& fn) { each_lake_face(g.olake, lake_cells, up, down, fn); };
    for (int k = 1; k <= lakes; ++k) {
        give[k] = 0.0;
        take[k] = 0.0;
    }
    each_face([&](int k, int f, int c, double toward) {
        double a = toward * q[f] * dt;
        const ov_lake& lake = g.olakes[k];
        if (a > 0.0) {
            if (meet_level && !g.fixed_head(c) && !g.lake_cell(c) && lake.num_cells > 0) {
                // The lake falls as it gives: the cell keeps no more than
                // brings it and the lake to one level.
                const double open = cell_open_area(g, c);
                const double share = open / (lake.num_cells * area);
                const double above =
                    ((g.z[c] + depth[c] - g.olake_stage(k)) * open + a * share) / (1.0 + share);
                const double x = std::min({a, above, depth[c] * open});
                cut_lake_face(g, f, c, x, dt, q, depth, change, qsum, r);
                a = toward * q[f] * dt;
            }
            give[k] += a;
            return;
        }
        double in = -a;
        if (in > 0.0 && g.fixed_head(c) && !g.lake_cell(c) && lake.num_cells > 0) {
            const double open = lake.num_cells * area;
            const double level =
                lake.stage + (lake.volume_in + lake.step_rain + olake_dv[k] + take[k]) / open;
            const double room = std::max(0.0, (g.z[c] + depth[c] - level) * open);
            if (in > room) {
                cut_held_inflow(g, f, c, in - room, dt, q, qsum, r);
                in = room;
            }
        }
        take[k] += in;
    });
    // Its floor is its initial stage.
    const auto holds = [&](int k) {
        const ov_lake& lake = g.olakes[k];
        return std::max(lake.volume + lake.volume_in + lake.step_rain - lake.volume_init + olake_dv[k] + take[k],
                        0.0);
    };
    if (!outflow_shares(give, lakes, holds))
        return;
    each_face([&](int k, int f, int c, double toward) {
        const double a = toward * q[f] * dt;
        if (a > 0.0 && give[k] > 0.0)
            cut_lake_face(g, f, c, give[k] * a, dt, q, depth, change, qsum, r);
    });
}
