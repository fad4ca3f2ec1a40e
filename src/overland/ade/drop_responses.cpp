// The pre-check's drop responses: how fast the discharge of every face
// answers a change of the drop across it, from the last sweep's discharge
// and, on nearly level water, from the present depths.
#include <algorithm>
#include <cmath>

#include "overland/ade/ade_face_discharge.h"
#include "overland/ade/ade_kernels.h"
#include "overland/ade/ade_precheck.h"

namespace
{

// Steps ahead over which the pre-check foresees a face turning around: a
// pool whose surface gains on a shallower neighbour's at the rate of the
// last step and would reach it within this many steps is taken as already
// spilling over it (see drop_response).
constexpr double foresee_steps = 2.0;

// Smallest water-surface difference taken across a face by the stiffness
// bound, m: it only keeps the bound finite (and its square, under the root
// of Manning's tangent).
constexpr double stiff_min_drop = 1e-9;
constexpr double min_drop_squared = stiff_min_drop * stiff_min_drop;

// Response of the discharge of the face between cells i and t to the drop
// between them, m2/s: the tangent |q| / (2 drop) of a discharge that goes
// as the root of the drop. q is the discharge of the last sweep, found from
// the depths at its start. On a nearly level pool (a drop below the flow
// depth) the drop may have grown many times since, and a face that carried
// nothing may be level: there the tangent at the present depths,
// c / (2 root(drop)) with Manning's c = d^(5/3) / n root(dx), is taken when
// it is larger (with `fresh`).
//
// A pool whose surface stands a little below a shallow neighbour's and
// gains on it (`gain`: the depth by which t's surface gains on i's over the
// pre-check's foresight, from the last step's net inflows) will soon spill
// over it, and the face then takes the pool's whole depth as its flow
// depth: the stiffest face of all, while it still carries the neighbour's
// film into the pool. Where the gain reaches the drop, the face answers at
// the tangent of the pool's depth too, so that the pool and the cell it
// will flood are solved implicitly before the turn (an explicit cell of a
// centimetre would take the spill in one sweep).
inline double drop_response(const ade_grid& g, const double* depth, double q, int i, int t, bool fresh,
                            double gain = 0.0)
{
    const double wi = depth[i] + g.z[i];
    const double wt = depth[t] + g.z[t];
    const double drop = std::fabs(wi - wt);
    const double tangent = 0.5 * std::fabs(q) / (drop > stiff_min_drop ? drop : stiff_min_drop);
    if (!fresh || g.lake_cell(i) || g.lake_cell(t))
        return tangent;
    const double floor = min_drop_squared;
    const auto manning = [&](int f) {
        const double d = depth[f] - (g.retent ? g.retent[f] : 0.0);
        if (!(d > drop))
            return 0.0;
        const double c = d * ade_cbrt(d * d) / g.rough[f] * std::sqrt(g.dx);
        return 0.5 * c / std::sqrt(drop > floor ? drop : floor);
    };
    const bool from_i = wi >= wt;
    const double now = manning(from_i ? i : t);
    double r = now > tangent ? now : tangent;
    if ((from_i ? gain : -gain) >= drop) {
        const double turned = manning(from_i ? t : i);
        r = turned > r ? turned : r;
    }
    return r;
}

// Drop responses of the faces of cells [a, b) (at most ade_sweep_chunk of
// them) toward their downstream neighbours on a plain grid, as
// drop_response with the present depths computes them: the last sweep's
// tangent 0.5 |q| / drop, or where the drop is below the flow depth of
// either cell that may lead the face (see drop_response) the larger of it
// and Manning's tangents at the present depths; 0 where there is no
// neighbour or no water. The loop takes the cheap tangent of every face and
// marks the few faces of level water (1: the upper cell's flow depth
// exceeds the drop, 4: the lower cell's does, so the face may turn), which
// level_tangents then gives Manning's tangents and weighs for a turn: the
// roots and the net inflows are paid only where they count.
ADE_VECTOR_COPIES
void plain_tangents(int a, int b, const int* __restrict down, const double* __restrict depth,
                    const double* __restrict z, const double* __restrict retent, const double* __restrict q,
                    float* __restrict resp, unsigned char* __restrict level)
{
    for (int i = a; i < b; ++i) {
        const int t = down[i];
        const double wi = depth[i] + z[i];
        const double wt = depth[t] + z[t];
        const double drop = std::fabs(wi - wt);
        const double tangent = 0.5 * std::fabs(q[i]) / (drop > stiff_min_drop ? drop : stiff_min_drop);
        const bool from_i = wi >= wt;
        const double di = depth[i] - retent[i];
        const double dt = depth[t] - retent[t];
        const double d = from_i ? di : dt;
        const double d_low = from_i ? dt : di;
        const bool wet = (t != 0) & (depth[i] + depth[t] > 0.0);
        resp[i] = wet ? static_cast<float>(tangent) : 0.0f;
        level[i - a] = static_cast<unsigned char>((wet & (d > drop) ? 1 : 0) | (wet & (d_low > drop) ? 4 : 0));
    }
}

// Manning's tangent of a face whose flow depth is d (above retention) over
// a surface drop with root root_drop: 0 depth takes 1 in its place.
inline double manning_tangent(double d, double n, double root_dx, double root_drop)
{
    const double dd = d > 1e-16 ? d : 1.0;
    return 0.5 * dd * ade_cbrt(dd * dd) / n * root_dx / root_drop;
}

// Manning's tangents of the level faces out of the cells at[0 .. n) (see
// plain_responses), bit for bit as drop_response takes them before a turn
// is weighed, into out[0 .. n), in a vector loop over the gathered cells:
// they cost a cube root, a square root and divisions each, and a pool's
// surface is level. kinds[k]: 1 the upper cell's tangent counts, 4 the face
// may turn; turns[k] is set where it does: the lower surface gains on the
// upper by the drop or more over the foresight (`ahead`, s/m2, turns the
// cells' net inflows into the depth gained).
ADE_VECTOR_COPIES
void level_tangents(int n, const int* __restrict at, const unsigned char* __restrict kinds,
                    const int* __restrict down, const double* __restrict depth, const double* __restrict z,
                    const double* __restrict rough, const double* __restrict retent, double root_dx,
                    const double* __restrict q, const double* __restrict qx, const double* __restrict qy,
                    const int* __restrict left, const int* __restrict above, double ahead,
                    double* __restrict out, unsigned char* __restrict turns)
{
    for (int k = 0; k < n; ++k) {
        const int i = at[k];
        const int t = down[i];
        const double hi = depth[i];
        const double ht = depth[t];
        const double wi = hi + z[i];
        const double wt = ht + z[t];
        const double drop = std::fabs(wi - wt);
        const double tangent = 0.5 * std::fabs(q[i]) / (drop > stiff_min_drop ? drop : stiff_min_drop);
        const bool from_i = wi >= wt;
        const double ri = retent[i];
        const double rt = retent[t];
        const double root_drop = std::sqrt(drop > min_drop_squared ? drop : min_drop_squared);
        const double d = from_i ? hi - ri : ht - rt;
        const double nf = rough[ade_upstream_index(from_i, i, t)];
        const double up = manning_tangent(d, nf, root_dx, root_drop);
        const double now = (kinds[k] & 1) ? up : 0.0;
        out[k] = now > tangent ? now : tangent;
        const double gain = (net_inflow(t, qx, qy, left, above) - net_inflow(i, qx, qy, left, above)) * ahead;
        turns[k] = static_cast<unsigned char>((kinds[k] & 4) && (from_i ? gain : -gain) >= drop);
    }
}

// The lower cell's tangent of the level faces that turn (see
// drop_response), the faces' places turn[0 .. n) in at, taken into their
// tangents where it is larger. About one level face in a thousand turns
// on the depression field: the roots of the lower cells are taken for
// those alone.
void turned_tangents(int n, const int* __restrict turn, const int* __restrict at, const int* __restrict down,
                     const double* __restrict depth, const double* __restrict z, const double* __restrict rough,
                     const double* __restrict retent, double root_dx, double* __restrict tangent)
{
    for (int m = 0; m < n; ++m) {
        const int k = turn[m];
        const int i = at[k];
        const int t = down[i];
        const double hi = depth[i];
        const double ht = depth[t];
        const double wi = hi + z[i];
        const double wt = ht + z[t];
        const double drop = std::fabs(wi - wt);
        const bool from_i = wi >= wt;
        const double root_drop = std::sqrt(drop > min_drop_squared ? drop : min_drop_squared);
        const double e = from_i ? ht - retent[t] : hi - retent[i];
        const double ne = rough[ade_upstream_index(!from_i, i, t)];
        const double low = manning_tangent(e, ne, root_dx, root_drop);
        tangent[k] = low > tangent[k] ? low : tangent[k];
    }
}

void plain_responses(int a, int b, const int* __restrict down, const double* __restrict depth,
                     const double* __restrict z, const double* __restrict rough,
                     const double* __restrict retent, double root_dx, const double* __restrict q,
                     const double* __restrict qx, const double* __restrict qy, const int* __restrict left,
                     const int* __restrict above, double ahead, float* __restrict resp)
{
    unsigned char level[ade_sweep_chunk];
    plain_tangents(a, b, down, depth, z, retent, q, resp, level);
    int at[ade_sweep_chunk];
    unsigned char kinds[ade_sweep_chunk];
    int n = 0;
    for (int i = a; i < b; ++i) {
        at[n] = i;
        kinds[n] = level[i - a];
        n += level[i - a] != 0 ? 1 : 0;
    }
    if (n == 0)
        return;
    double now[ade_sweep_chunk];
    unsigned char turning[ade_sweep_chunk];
    level_tangents(n, at, kinds, down, depth, z, rough, retent, root_dx, q, qx, qy, left, above, ahead, now,
                   turning);
    int turn[ade_sweep_chunk];
    int turns = 0;
    for (int k = 0; k < n; ++k) {
        turn[turns] = k;
        turns += turning[k];
    }
    if (turns > 0)
        turned_tangents(turns, turn, at, down, depth, z, rough, retent, root_dx, now);
    for (int k = 0; k < n; ++k)
        resp[at[k]] = static_cast<float>(now[k]);
}

} // namespace

void drop_responses(const ade_grid& g, const double* depth, const double* qx, const double* qy, double span,
                    float* resp_x, float* resp_y)
{
    const int n = g.n;
    const double area = g.dx * g.dx;
    const double ahead = foresee_steps * span / area;
    if (g.plain() && g.retent) {
        const double root_dx = std::sqrt(g.dx);
        const int chunks = (n + ade_sweep_chunk - 1) / ade_sweep_chunk;
#pragma omp for schedule(static)
        for (int k = 0; k < chunks; ++k) {
            const int lo = 1 + k * ade_sweep_chunk;
            const int hi = std::min(n + 1, lo + ade_sweep_chunk);
            plain_responses(lo, hi, g.right, depth, g.z, g.rough, g.retent, root_dx, qx, qx, qy, g.left,
                            g.above, ahead, resp_x);
            plain_responses(lo, hi, g.below, depth, g.z, g.rough, g.retent, root_dx, qy, qx, qy, g.left,
                            g.above, ahead, resp_y);
        }
        return;
    }
#pragma omp for schedule(static)
    for (int i = 1; i <= n; ++i) {
        const double net = net_inflow(i, qx, qy, g.left, g.above);
        const int r = g.right[i];
        const int b = g.below[i];
        resp_x[i] =
            r && depth[i] + depth[r] > 0.0
                ? static_cast<float>(drop_response(g, depth, qx[i], i, r, true,
                                                   (net_inflow(r, qx, qy, g.left, g.above) - net) * ahead))
                : 0.0f;
        resp_y[i] =
            b && depth[i] + depth[b] > 0.0
                ? static_cast<float>(drop_response(g, depth, qy[i], i, b, true,
                                                   (net_inflow(b, qx, qy, g.left, g.above) - net) * ahead))
                : 0.0f;
    }
}
