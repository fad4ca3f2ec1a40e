// Depth update of one ADE sweep and the stability pre-check of a sub-step.
#include <cmath>
#include <cstdio>
#include <cstring>

#include <omp.h>

#include "overland/ade_face_discharge.h"
#include "overland/ade_kernels.h"

namespace
{

// Running sums of one thread's cells in a depth update.
struct update_sums {
    double bc_in = 0.0;
    double bc_out = 0.0;
    double outlet = 0.0;
    double cleanup = 0.0;
};

// Depth update of non-lake cell i by net = (q[up] - q[i]) dt / dx2 from
// depth h; `before` is its depth at the start of the sweep. Returns the new
// depth and raises the thread's status s; c is the cell's depth change.
// With `may_dip` the cell may stand below zero until the other direction's
// sweep completes its change.
inline double update_cell(const ade_grid& g, int i, double net, double h, double before, double area,
                          double dt, double limit, int outlet, int& s, double& c, update_sums& sums,
                          bool may_dip = false)
{
    c = net;
    if (g.block_frac && g.block_frac[i] < 1.0)
        c /= 1.0 - g.block_frac[i];
    if (g.fixed_head(i)) {
        // The cell keeps its depth; what flowed in or out is exchanged with
        // the boundary.
        const double vol = net * area;
        if (i == outlet)
            sums.outlet += vol;
        else if (vol > 0.0)
            sums.bc_out += vol;
        else
            sums.bc_in -= vol;
        return h;
    }
    double out = h + c;
    if (std::isnan(out)) {
        s = 2;
        return out;
    }
    if (out < 0.0 && !may_dip) {
        if (out < -ade_dry_below)
            s = 2;
        else if (out < -1e-8 && s < 1)
            s = 1;
        sums.cleanup -= out * area;
        out = 0.0;
    }
    if (s == 0 && std::fabs(c) > before * limit && before > 0.01 && dt > 0.1)
        s = 1;
    return out;
}

// Most threads whose sums are kept apart, so that they are added in thread
// order and a run gives the same volumes every time on the same threads.
constexpr int max_sum_threads = 256;

update_sums add_in_order(const update_sums* per_thread, int threads)
{
    update_sums t;
    for (int k = 0; k < threads; ++k) {
        t.bc_in += per_thread[k].bc_in;
        t.bc_out += per_thread[k].bc_out;
        t.outlet += per_thread[k].outlet;
        t.cleanup += per_thread[k].cleanup;
    }
    return t;
}

int sweep_threads(int n)
{
    if (n < ade_parallel_cells)
        return 1;
    const int t = omp_get_max_threads();
    return t < max_sum_threads ? t : max_sum_threads;
}

ade_sweep_result sweep_result(int status, const update_sums& sums)
{
    ade_sweep_result r;
    r.status = status;
    if (status == 2)
        return r;
    r.bc_in = sums.bc_in;
    r.bc_out = sums.bc_out;
    r.outlet = sums.outlet;
    r.cleanup = sums.cleanup;
    return r;
}

} // namespace

ade_sweep_result ade_sweep_update(const ade_grid& g, ade_direction dir, double dt, const double* q,
                                  double* depth, double* change, double* sweep_depth, double* qsum,
                                  double courant)
{
    const int n = g.n;
    const int* up = dir == ade_x ? g.left : g.above;
    const double area = g.dx * g.dx;
    const double scale = dt / area;
    const double limit = 0.5 * courant;
    const int outlet = g.chan_routing ? 0 : g.outlet;

    int status = 0;
    update_sums per_thread[max_sum_threads];
    int used = 1;
    const int threads = sweep_threads(n);
    // The loop runs in a region on more than one thread (or inside another
    // region, whose team would otherwise share it), else on the calling thread
    // outside any region: its loop then takes every cell. The status is the
    // lambda's parameter, so that in the region it is the thread's own.
    const auto region = [&](int& status) {
        int s = 0;
        update_sums sums;
#pragma omp for schedule(static)
        for (int i = 1; i <= n; ++i) {
            if (s == 2 || g.lake_cell(i))
                continue;
            if (qsum)
                qsum[i] += dt * q[i];
            const double h = update_cell(g, i, (q[up[i]] - q[i]) * scale, depth[i], sweep_depth[i], area, dt,
                                         limit, outlet, s, change[i], sums);
            depth[i] = h;
            sweep_depth[i] = h;
        }
        status = s;
        per_thread[omp_get_thread_num()] = sums;
        used = omp_get_num_threads();
    };
    if (threads > 1 || omp_in_parallel()) {
#pragma omp parallel num_threads(threads) reduction(max : status)
        region(status);
    } else {
        region(status);
    }
    const update_sums total = add_in_order(per_thread, used);
    return sweep_result(status, total);
}

namespace
{

// Cells of a sweep whose faces are found, then updated, together: small
// enough that their discharges and depths stay in the first-level cache.
constexpr int sweep_chunk = ade_sweep_chunk;

// Face discharges q[a..b) of the direction from the depths; a face marked
// stiff keeps the discharge of the implicit solve.
template <class Face>
inline void sweep_faces(const Face& face, const int* down, double* q, int a, int b, const unsigned char* flags,
                        unsigned char stiff_face)
{
    if (!flags) {
        for (int i = a; i < b; ++i)
            q[i] = face(i, down[i]);
        return;
    }
    for (int i = a; i < b; ++i) {
        const double f = face(i, down[i]);
        q[i] = (flags[i] & stiff_face) ? q[i] : f;
    }
}

// Plain face discharges q[a..b) (ade_plain_face bit for bit), written as
// selects over values loaded up front so that the loop runs in vector
// instructions; a face marked stiff keeps the discharge of the implicit
// solve.
ADE_VECTOR_COPIES
void plain_faces(int a, int b, const int* __restrict down, const double* __restrict depth,
                 const double* __restrict z, const double* __restrict rough, const double* __restrict retent,
                 double dx, double* __restrict q, const unsigned char* __restrict flags, unsigned char stiff_face)
{
    for (int i = a; i < b; ++i) {
        const double found = ade_plain_face_selects(depth, z, rough, retent, dx, i, down[i]);
        const double kept = q[i];
        q[i] = (flags[i] & stiff_face) ? kept : found;
    }
}

// Depth update of cells [a, b) on a grid without lakes, fixed-head or
// blocked cells, as a vector loop: every depth takes its change as it is,
// qsum gains dt q and, when asked, the change is kept; the depths and face
// volumes before are kept in `before` (2 per cell). Returns bit 1 when a
// change trips the instability test (a stiff cell's never does) and bit 2
// when a new depth is below 0 or not a number: the caller then puts the
// cells back and updates them one by one. With `Dips` a stiff cell may go
// below 0 (not to a non-number).
template <bool Dips>
inline __attribute__((always_inline)) int plain_update_loop(int a, int b, const int* __restrict up,
                                                            const double* __restrict q, double* __restrict qsum,
                                                            double* __restrict depth, double* __restrict change,
                                                            const unsigned char* __restrict flags,
                                                            unsigned char stiff_cell, double scale, double dt,
                                                            double limit, bool tests, double* __restrict before)
{
    int found = 0;
    // Inlined, the loop loses its pointers' restrict, and the compiler then
    // fears that the gathered upstream discharges alias the stores.
#pragma GCC ivdep
    for (int i = a; i < b; ++i) {
        const double qi = q[i];
        const double c = (q[up[i]] - qi) * scale;
        const double h = depth[i];
        const double sum = qsum[i];
        before[2 * (i - a)] = h;
        before[2 * (i - a) + 1] = sum;
        const double out = h + c;
        depth[i] = out;
        qsum[i] = sum + dt * qi;
        if (change)
            change[i] = c;
        const bool stiff = (flags[i] & stiff_cell) != 0;
        const double lim = stiff ? HUGE_VAL : limit;
        const bool unstable = tests & (std::fabs(c) > h * lim) & (h > 0.01);
        const bool bad = Dips ? !((out >= 0.0) | (stiff & (out == out))) : !(out >= 0.0);
        found |= (unstable ? 1 : 0) | (bad ? 2 : 0);
    }
    return found;
}

ADE_VECTOR_COPIES
int plain_update(int a, int b, const int* __restrict up, const double* __restrict q, double* __restrict qsum,
                 double* __restrict depth, double* __restrict change, const unsigned char* __restrict flags,
                 unsigned char stiff_cell, bool dips, double scale, double dt, double limit, bool tests,
                 double* __restrict before)
{
    if (dips)
        return plain_update_loop<true>(a, b, up, q, qsum, depth, change, flags, stiff_cell, scale, dt, limit,
                                       tests, before);
    return plain_update_loop<false>(a, b, up, q, qsum, depth, change, flags, stiff_cell, scale, dt, limit,
                                    tests, before);
}

// Whether any of cells [a, b) keeps a fixed head (types 2, 3 and 9).
inline bool any_fixed_head(const int* __restrict bc_type, int a, int b)
{
    int found = 0;
    for (int i = a; i < b; ++i) {
        const int t = bc_type[i];
        found |= (t == 2) | (t == 3) | (t == 9);
    }
    return found != 0;
}

// Steps ahead over which the pre-check foresees a face turning around: a
// pool whose surface gains on a shallower neighbour's at the rate of the
// last step and would reach it within this many steps is taken as already
// spilling over it (see drop_response).
constexpr double foresee_steps = 2.0;

// Net inflow of cell c through its four faces, m3/s, from the last sweeps'
// discharges (a missing neighbour gives nothing).
inline double net_inflow(int c, const double* qx, const double* qy, const int* left, const int* above)
{
    const int l = left[c];
    const int u = above[c];
    const double ql = qx[l];
    const double qu = qy[u];
    return ((l != 0 ? ql : 0.0) - qx[c]) + ((u != 0 ? qu : 0.0) - qy[c]);
}

// Drop responses of the faces of cells [a, b) (at most sweep_chunk of
// them) toward their downstream neighbours on a plain grid, as
// drop_response with the present depths computes them: the last sweep's
// tangent 0.5 |q| / drop, or where the drop is below the flow depth of
// either cell that may lead the face (see drop_response) the larger of it
// and Manning's tangents at the present depths; 0 where there is no
// neighbour or no water. The tangents run in vector instructions (selects
// only); the few faces of level water then take Manning's tangents one by
// one, which costs the roots only where they count. `ahead` is the
// foresight over the areas (s/m2): it turns the cells' net inflows into
// the depth the lower surface gains on the upper.
ADE_VECTOR_COPIES
void plain_tangents(int a, int b, const int* __restrict down, const double* __restrict depth,
                    const double* __restrict z, const double* __restrict retent, const double* __restrict q,
                    const double* __restrict qx, const double* __restrict qy, const int* __restrict left,
                    const int* __restrict above, double ahead, float* __restrict resp, unsigned char* __restrict level)
{
    for (int i = a; i < b; ++i) {
        const int t = down[i];
        const double wi = depth[i] + z[i];
        const double wt = depth[t] + z[t];
        const double drop = std::fabs(wi - wt);
        const double tangent = 0.5 * std::fabs(q[i]) / (drop > 1e-9 ? drop : 1e-9);
        const bool from_i = wi >= wt;
        const double di = depth[i] - retent[i];
        const double dt = depth[t] - retent[t];
        const double d = from_i ? di : dt;
        const double d_low = from_i ? dt : di;
        const double gain = (net_inflow(t, qx, qy, left, above) - net_inflow(i, qx, qy, left, above)) * ahead;
        const bool turns = (d_low > drop) & ((from_i ? gain : -gain) >= drop);
        const bool wet = (t != 0) & (depth[i] + depth[t] > 0.0);
        resp[i] = wet ? static_cast<float>(tangent) : 0.0f;
        level[i - a] = static_cast<unsigned char>((wet & (d > drop) ? 1 : 0) | (wet & turns ? 2 : 0));
    }
}

// Manning's tangents of the level faces out of the cells at[0 .. n) (see
// plain_responses), bit for bit as drop_response takes them, into
// out[0 .. n), in a vector loop over the gathered cells: they cost a cube
// root, a square root and divisions each, and a pool's surface is level.
// kinds[k]: 1 the upper cell's tangent counts, 2 the lower's.
ADE_VECTOR_COPIES
void level_tangents(int n, const int* __restrict at, const unsigned char* __restrict kinds,
                    const int* __restrict down, const double* __restrict depth, const double* __restrict z,
                    const double* __restrict rough, const double* __restrict retent, double root_dx,
                    const double* __restrict q, float* __restrict out)
{
    for (int k = 0; k < n; ++k) {
        const int i = at[k];
        const int t = down[i];
        const double hi = depth[i];
        const double ht = depth[t];
        const double wi = hi + z[i];
        const double wt = ht + z[t];
        const double drop = std::fabs(wi - wt);
        const double tangent = 0.5 * std::fabs(q[i]) / (drop > 1e-9 ? drop : 1e-9);
        const bool from_i = wi >= wt;
        const double ri = retent[i];
        const double rt = retent[t];
        const double root_drop = std::sqrt(drop > 1e-18 ? drop : 1e-18);
        const double d = from_i ? hi - ri : ht - rt;
        const double nf = rough[ade_upstream_index(from_i, i, t)];
        const double dd = d > 1e-16 ? d : 1.0;
        const double up = 0.5 * dd * ade_cbrt(dd * dd) / nf * root_dx / root_drop;
        const double e = from_i ? ht - rt : hi - ri;
        const double ne = rough[ade_upstream_index(!from_i, i, t)];
        const double ee = e > 1e-16 ? e : 1.0;
        const double low = 0.5 * ee * ade_cbrt(ee * ee) / ne * root_dx / root_drop;
        const double now = (kinds[k] & 1) ? up : 0.0;
        const double before = now > tangent ? now : tangent;
        const double turned = (kinds[k] & 2) ? low : 0.0;
        out[k] = static_cast<float>(turned > before ? turned : before);
    }
}

void plain_responses(int a, int b, const int* __restrict down, const double* __restrict depth,
                     const double* __restrict z, const double* __restrict rough, const double* __restrict retent,
                     double root_dx, const double* __restrict q, const double* __restrict qx,
                     const double* __restrict qy, const int* __restrict left, const int* __restrict above,
                     double ahead, float* __restrict resp)
{
    unsigned char level[sweep_chunk];
    plain_tangents(a, b, down, depth, z, retent, q, qx, qy, left, above, ahead, resp, level);
    int at[sweep_chunk];
    unsigned char kinds[sweep_chunk];
    int n = 0;
    for (int i = a; i < b; ++i) {
        at[n] = i;
        kinds[n] = level[i - a];
        n += level[i - a] != 0 ? 1 : 0;
    }
    if (n == 0)
        return;
    float now[sweep_chunk];
    level_tangents(n, at, kinds, down, depth, z, rough, retent, root_dx, q, now);
    for (int k = 0; k < n; ++k)
        resp[at[k]] = now[k];
}

} // namespace

ade_sweep_result ade_sweep(const ade_grid& g, ade_direction dir, double dt, double* depth, double* q,
                           double* change, double* qsum, double courant, const unsigned char* flags,
                           bool solved, bool more)
{
    const int n = g.n;
    const int* up = dir == ade_x ? g.left : g.above;
    const int* down = dir == ade_x ? g.right : g.below;
    const ade_face_sides sides = ade_face_sides_of(dir);
    const double area = g.dx * g.dx;
    const double scale = dt / area;
    const double limit = 0.5 * courant;
    const int outlet = g.chan_routing ? 0 : g.outlet;
    const bool plain = g.plain();
    const unsigned char stiff_face = ade_stiff_face_bit[dir];
    const unsigned char stiff_cell = solved ? ade_implicit_bit[ade_x] | ade_implicit_bit[ade_y] : 0;
    // A stiff cell takes its change from faces solved together in both
    // directions: part of it may come out in this sweep and the rest back
    // in the next (a nearly dry cell at a pool's edge), and its depth is
    // not read by any face in between.
    const unsigned char dip_cell = solved && more ? stiff_cell : 0;

    int status = 0;
    update_sums per_thread[max_sum_threads];
    int used = 1;
    q[0] = 0.0;
    const int threads = sweep_threads(n);
    // The thread's block runs in a region on more than one thread (or inside
    // another region), else on the calling thread outside any region, as
    // thread 0 of 1. The status is the lambda's parameter, so that in the
    // region it is the thread's own.
    const auto region = [&](int& status) {
        // The thread's own block of cells, as a static schedule would give.
        const int nth = omp_get_num_threads();
        const int tid = omp_get_thread_num();
        const int base = n / nth;
        const int extra = n % nth;
        const int first = 1 + tid * base + (tid < extra ? tid : extra);
        const int last = first + base + (tid < extra ? 1 : 0) - 1;

        // The depths are updated in place, in cell order: a cell's upstream
        // neighbour comes before it and its downstream neighbour after it
        // in the numbering, so each face is found from the depths at the
        // start of the sweep before either of its cells changes. The faces
        // that leave the block (the cells at its end whose downstream
        // neighbour lies in the next block; the downstream neighbours grow
        // with the cell number) are found before any thread starts updating.
        int tail = last + 1;
        while (tail > first && (down[tail - 1] == 0 || down[tail - 1] > last))
            --tail;
        auto faces = [&](int a, int b) {
            if (plain && flags && g.retent)
                plain_faces(a, b, down, depth, g.z, g.rough, g.retent, g.dx, q, flags, stiff_face);
            else if (plain)
                sweep_faces([&](int i, int t) { return ade_plain_face(g, depth, i, t); }, down, q, a, b, flags,
                            stiff_face);
            else
                sweep_faces(
                    [&](int i, int t) { return ade_face_discharge(g, depth, i, t, sides); },
                    down, q, a, b, flags, stiff_face);
        };
        if (tail <= last)
            faces(tail, last + 1);
#pragma omp barrier

        int s = 0;
        update_sums sums;
        double c = 0.0;
        // Without lakes or blocked cells, a chunk without fixed-head cells
        // has every cell take its change, which the vector loop does.
        const bool fast = plain && flags && qsum && !g.block_frac;
        double chunk_before[2 * sweep_chunk];
        for (int a = first; a <= last; a += sweep_chunk) {
            const int b = a + sweep_chunk < last + 1 ? a + sweep_chunk : last + 1;
            if (a < tail)
                faces(a, b < tail ? b : tail);
            if (s == 2)
                continue; // the step starts again
            if (fast && !(g.bc_type && any_fixed_head(g.bc_type, a, b))) {
                const int found = plain_update(a, b, up, q, qsum, depth, change, flags, stiff_cell, dip_cell != 0,
                                               scale, dt, limit, dt > 0.1, chunk_before);
                if (!(found & 2)) {
                    if ((found & 1) && s < 1)
                        s = 1;
                    continue;
                }
                for (int i = a; i < b; ++i) {
                    depth[i] = chunk_before[2 * (i - a)];
                    qsum[i] = chunk_before[2 * (i - a) + 1];
                }
            }
            // Cell by cell (a depth below 0 or not a number included).
            for (int i = a; i < b; ++i) {
                if (s == 2 || g.lake_cell(i))
                    continue;
                const double qi = q[i];
                if (qsum)
                    qsum[i] += dt * qi;
                // A stiff cell's change comes from the implicit solve, stable
                // at any sub-step: it does not shorten the next one.
                const double lim = flags && (flags[i] & stiff_cell) ? HUGE_VAL : limit;
                const double h = depth[i];
                depth[i] = update_cell(g, i, (q[up[i]] - qi) * scale, h, h, area, dt, lim, outlet, s, c, sums,
                                       flags && (flags[i] & dip_cell));
                if (change)
                    change[i] = c;
            }
        }
        status = s;
        per_thread[omp_get_thread_num()] = sums;
        used = omp_get_num_threads();
    };
    if (threads > 1 || omp_in_parallel()) {
#pragma omp parallel num_threads(threads) reduction(max : status)
        region(status);
    } else {
        region(status);
    }
    const update_sums total = add_in_order(per_thread, used);
    q[0] = 0.0;
    return sweep_result(status, total);
}

namespace
{

// Most parts of a step the pre-check weighs.
constexpr int max_parts = 64;

// A stiff cell's implicit update costs about this many cell updates of a
// sweep per sub-step (the solve's faces, set-up and iterations).
constexpr double stiff_cell_cost = 20.0;

// The count j of sub-steps, from `fewest` up to max_parts, whose cost is
// least: j sub-steps of the n cells' sweeps and of the stiff cells, those
// that would need more than j parts of the step on their own (counts[k]:
// cells that need k parts; counts[max_parts + 1]: more). More sub-steps are
// taken only when they leave far fewer stiff cells: a sheet of flow that
// nears its explicit limit all at once stays explicit, while a pool whose
// cells need a hundredth of a step stays implicit.
int choose_parts(const long long* counts, int fewest, int n)
{
    long long stiff = 0;
    for (int k = fewest + 1; k <= max_parts + 1; ++k)
        stiff += counts[k];
    int best = fewest;
    double best_cost = fewest * (n + stiff_cell_cost * static_cast<double>(stiff));
    for (int j = fewest + 1; j <= max_parts; ++j) {
        stiff -= counts[j];
        const double cost = j * (n + stiff_cell_cost * static_cast<double>(stiff));
        if (cost < best_cost) {
            best = j;
            best_cost = cost;
        }
    }
    return best;
}

// Face responses of a pre-check made without a stiff set (the tests').
std::vector<float>& local_responses()
{
    static std::vector<float> responses;
    return responses;
}

// A stiff cell stays so until its faces answer at this share of the rate
// that made it stiff.
constexpr double stay_stiff = 0.8;
// A cell solved implicitly reads a gentler response than the same cell
// left explicit (its discharges then fit the drops they leave): a film
// running along a wall read 0.72 of the rate while stiff and 1.05 while
// explicit, and changed sides at every step, so that a third of the
// sub-steps split a new set of 8,000 cells for a change of five. A cell
// that comes back within hold_recent pre-checks of leaving is held stiff
// for hold_checks pre-checks after its rate last made it so, while its
// faces answer at hold_stiff of that rate. Per cell, `held` is 0, the
// pre-checks left to watch a cell that left (1 .. hold_base), or
// hold_base plus the pre-checks left to hold it.
constexpr int hold_recent = 8;
constexpr int hold_base = 128;
constexpr int hold_checks = 64;
constexpr double hold_stiff = 0.3;

// The next `held` of a cell (see hold_checks) from its pre-check's state
// bits (2 stiff, 32 stiff by its rate, 64 stiff at the last pre-check): a
// cell stiff by its rate is held if it was held or watched, a cell that
// has just left (or a hold that no longer keeps it) is watched, and any
// other count runs down.
inline unsigned char next_hold(unsigned char hold, unsigned char state)
{
    const bool by_rate = (state & 32) != 0;
    const bool left = (state & 2) == 0 && ((state & 64) != 0 || hold > hold_base);
    const unsigned char down = static_cast<unsigned char>(hold - (hold != 0 ? 1 : 0));
    return by_rate ? static_cast<unsigned char>(hold != 0 ? hold_base + hold_checks : 0)
                   : left ? static_cast<unsigned char>(hold_recent) : down;
}

// Smallest water-surface difference taken across a face by the stiffness
// bound, m: it only keeps the bound finite.
constexpr double stiff_min_drop = 1e-9;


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
    const double floor = stiff_min_drop * stiff_min_drop;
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

// How fast the faces of cell i in one direction answer a change of its
// depth, m2/s: over its upstream and downstream faces, the drop response
// (resp[t] of the face from cell t to its downstream neighbour) and, on a
// face the cell feeds, the depth term 5/3 |q| / d of Manning's d^(5/3). An
// explicit update of the cell is stable while dt times this stays below the
// cell area, and settles without ringing within half of it.
inline double face_stiffness(const ade_grid& g, const double* q, const int* up, const int* down,
                             const double* depth, const float* resp, int i)
{
    const double d = depth[i] - (g.retent ? g.retent[i] : 0.0);
    const double feed = d > 1e-16 ? 5.0 / 3.0 / d : 0.0;
    double k = 0.0;
    const int u = up[i];
    if (u) {
        const double qu = q[u];
        k += resp[u];
        if (qu < 0.0)
            k -= qu * feed;
    }
    if (down[i]) {
        const double qi = q[i];
        k += resp[i];
        if (qi > 0.0)
            k += qi * feed;
    }
    // The water of a partly blocked cell stands on its open part only, so
    // the same discharges move its depth faster (as the update and the
    // implicit solve take them); a wholly blocked cell's depth does not move.
    if (g.block_frac)
        k = g.block_frac[i] < 1.0 ? k / (1.0 - g.block_frac[i]) : 0.0;
    return k;
}

// Face stiffness of cells [a, b) (at most sweep_chunk) of a plain grid
// without blocked cells in x and y, face_stiffness bit for bit, in vector
// instructions. A face with no neighbour adds nothing (each term is taken
// by a select on the neighbour). The west neighbour of a cell is the cell
// before it or none; where every north neighbour in the chunk lies the
// same number of cells before its cell, its values are loaded in order
// too, else gathered.
struct chunk_stiffness {
    double x[sweep_chunk];
    double y[sweep_chunk];
};

template <bool Rows>
inline __attribute__((always_inline)) void stiffness_loop(int a, int b, int apart, const double* __restrict depth,
                                                          const double* __restrict retent,
                                                          const double* __restrict qx, const double* __restrict qy,
                                                          const int* __restrict left, const int* __restrict right,
                                                          const int* __restrict above, const int* __restrict below,
                                                          const float* __restrict resp_x,
                                                          const float* __restrict resp_y, chunk_stiffness& k)
{
    for (int i = a; i < b; ++i) {
        const double d = depth[i] - retent[i];
        const double feed = d > 1e-16 ? 5.0 / 3.0 / d : 0.0;
        const bool hl = left[i] != 0;
        const bool hr = right[i] != 0;
        const bool hu = above[i] != 0;
        const bool hb = below[i] != 0;
        const int u = Rows ? i - apart : above[i];
        // Every value is loaded (cell 0 and the cell before the first of a
        // chunk exist), then selected: a load under a condition keeps the
        // loop from running in vector instructions.
        const double rl0 = resp_x[i - 1];
        const double ql0 = qx[i - 1];
        const double ri0 = resp_x[i];
        const double qi0 = qx[i];
        const double ru0 = resp_y[u];
        const double qu0 = qy[u];
        const double rj0 = resp_y[i];
        const double qj0 = qy[i];
        const double rl = hl ? rl0 : 0.0;
        const double ql = hl ? ql0 : 0.0;
        const double ri = hr ? ri0 : 0.0;
        const double qi = hr ? qi0 : 0.0;
        const double ru = hu ? ru0 : 0.0;
        const double qu = hu ? qu0 : 0.0;
        const double rj = hb ? rj0 : 0.0;
        const double qj = hb ? qj0 : 0.0;
        k.x[i - a] = ((rl + (ql < 0.0 ? -(ql * feed) : 0.0)) + ri) + (qi > 0.0 ? qi * feed : 0.0);
        k.y[i - a] = ((ru + (qu < 0.0 ? -(qu * feed) : 0.0)) + rj) + (qj > 0.0 ? qj * feed : 0.0);
    }
}

ADE_VECTOR_COPIES
void find_stiffness(int a, int b, const double* __restrict depth, const double* __restrict retent,
                    const double* __restrict qx, const double* __restrict qy, const int* __restrict left,
                    const int* __restrict right, const int* __restrict above, const int* __restrict below,
                    const float* __restrict resp_x, const float* __restrict resp_y, chunk_stiffness& k)
{
    int apart = 0;
    for (int i = a; i < b && apart == 0; ++i)
        if (above[i] != 0)
            apart = i - above[i];
    bool rows = apart > 0 && a - apart >= 0;
    if (rows) {
        int off = 0;
        for (int i = a; i < b; ++i)
            off |= (above[i] != 0) & (above[i] != i - apart);
        rows = off == 0;
    }
    if (rows)
        stiffness_loop<true>(a, b, apart, depth, retent, qx, qy, left, right, above, below, resp_x, resp_y, k);
    else
        stiffness_loop<false>(a, b, 0, depth, retent, qx, qy, left, right, above, below, resp_x, resp_y, k);
}

// Marks in `over` the cells of [a, b) that would need more than `fewest`
// parts of the step on their own (need = step (kx + ky) / (area / 2), or
// not a number), among those that count (wet, no fixed head), in vector
// instructions; returns how many. Only they reach the bins that the choice
// of parts weighs.
ADE_VECTOR_COPIES
int over_fewest(int a, int b, const chunk_stiffness& k, const double* __restrict depth,
                const int* __restrict bc_type, double step, double half_area, int fewest,
                unsigned char* __restrict over)
{
    int count = 0;
    for (int i = a; i < b; ++i) {
        const int q = i - a;
        const int t = bc_type ? bc_type[i] : 0;
        const bool fixed = (t == 2) | (t == 3) | (t == 9);
        const double need = step * (k.x[q] + k.y[q]) / half_area;
        const bool mark = (depth[i] > 0.0) & !fixed & !(need <= fewest);
        over[q] = static_cast<unsigned char>(mark);
        count += mark ? 1 : 0;
    }
    return count;
}

// The pre-check's values of cells [a, b) from their stiffness, as the
// cell-by-cell loop finds them, in vector instructions: for a cell left
// explicit its change ratio and stiffness ratio per direction (0 for the
// others, and for a ratio that is not a number, which sets its bit in
// `state`). state: 1 the cell counts (wet, no fixed head), 2 stiff, 4 stiff
// at the fewest parts' limit, 8 and 16 a ratio in x, y that is not a
// number; with the holds, 32 stiff by its rate (not only held) and 64
// stiff at the last pre-check.
struct precheck_chunk {
    double ratio[2][sweep_chunk];
    double stiff[2][sweep_chunk];
    unsigned char state[sweep_chunk];
};

template <bool Holds, bool Types>
inline __attribute__((always_inline)) void
precheck_values_loop(int a, int b, const chunk_stiffness& k, const double* __restrict depth,
                     const int* __restrict bc_type, const double* __restrict qx, const double* __restrict qy,
                     const int* __restrict left, const int* __restrict above, const unsigned char* __restrict flags,
                     double implicit_stiffness, double fewest_stiffness, double scale, double limit,
                     const unsigned char* __restrict held, precheck_chunk& out)
{
    // Inlined, the loop loses its pointers' restrict (see plain_update_loop).
#pragma GCC ivdep
    for (int i = a; i < b; ++i) {
        const int q = i - a;
        const double h = depth[i];
        const double kx = k.x[q];
        const double ky = k.y[q];
        const int t = Types ? bc_type[i] : 0;
        const bool fixed = (t == 2) | (t == 3) | (t == 9);
        const bool inflow = (t == 4) | (t == 5);
        const bool counts = !fixed & (h > 0.0);
        const bool was = (flags[i] & ade_was_stiff_bit) != 0;
        const double bound = (was ? stay_stiff : 1.0) * implicit_stiffness;
        const double sum = kx + ky;
        const bool by_rate = counts & (sum > bound);
        const bool kept = Holds && (counts & (held[q] > hold_base) & (sum > hold_stiff * implicit_stiffness));
        const bool stiff = by_rate | kept;
        const bool now = counts & (sum > fewest_stiffness);
        const bool open = counts & !stiff;
        const bool moves = (h > 0.01) & !inflow;
        const double qxl0 = qx[i - 1];
        const double qxl = left[i] != 0 ? qxl0 : 0.0;
        const double qyu = qy[above[i]];
        const double cx = (qxl - qx[i]) * scale;
        const double cy = (qyu - qy[i]) * scale;
        // The ratios are found for every cell and then selected: tested
        // after a select, a ratio's not-a-number bit would be a select of
        // masks, which keeps the loop from running in vector instructions.
        const double ux = std::fabs(cx) / (limit * h);
        const double uy = std::fabs(cy) / (limit * h);
        const bool nan_x = moves & (ux != ux);
        const bool nan_y = moves & (uy != uy);
        const double rx = moves ? ux : 0.0;
        const double ry = moves ? uy : 0.0;
        out.ratio[0][q] = open & !nan_x ? rx : 0.0;
        out.ratio[1][q] = open & !nan_y ? ry : 0.0;
        out.stiff[0][q] = open & !nan_x ? 2.0 * kx * scale : 0.0;
        out.stiff[1][q] = open & !nan_y ? 2.0 * ky * scale : 0.0;
        out.state[q] = static_cast<unsigned char>((counts ? 1 : 0) | (stiff ? 2 : 0) | (now ? 4 : 0) |
                                                  (open & nan_x ? 8 : 0) | (open & nan_y ? 16 : 0) |
                                                  (Holds & by_rate ? 32 : 0) | (Holds & was ? 64 : 0));
    }
}

// `held`: the chunk's holds, or null where it holds no cell.
ADE_VECTOR_COPIES
void precheck_values(int a, int b, const chunk_stiffness& k, const double* __restrict depth,
                     const int* __restrict bc_type, const double* __restrict qx, const double* __restrict qy,
                     const int* __restrict left, const int* __restrict above, const unsigned char* __restrict flags,
                     double implicit_stiffness, double fewest_stiffness, double scale, double limit,
                     const unsigned char* __restrict held, precheck_chunk& out)
{
    if (held && bc_type)
        precheck_values_loop<true, true>(a, b, k, depth, bc_type, qx, qy, left, above, flags, implicit_stiffness,
                                         fewest_stiffness, scale, limit, held, out);
    else if (held)
        precheck_values_loop<true, false>(a, b, k, depth, bc_type, qx, qy, left, above, flags, implicit_stiffness,
                                          fewest_stiffness, scale, limit, held, out);
    else if (bc_type)
        precheck_values_loop<false, true>(a, b, k, depth, bc_type, qx, qy, left, above, flags, implicit_stiffness,
                                          fewest_stiffness, scale, limit, held, out);
    else
        precheck_values_loop<false, false>(a, b, k, depth, bc_type, qx, qy, left, above, flags,
                                           implicit_stiffness, fewest_stiffness, scale, limit, held, out);
}

// The next holds of n cells from their pre-check's states (precheck_values
// given the holds); whether any cell is still held or watched.
ADE_VECTOR_COPIES
bool update_holds(int n, const unsigned char* __restrict state, unsigned char* __restrict held)
{
    unsigned char any = 0;
    for (int q = 0; q < n; ++q) {
        const unsigned char h = next_hold(held[q], state[q]);
        held[q] = h;
        any |= h;
    }
    return any != 0;
}

// The holds of cells [a, b) of a chunk that held and watched none, from
// their pre-check's states: a cell stiff now is stiff by its rate and not
// held, and a cell that has just left is watched. Reads the marks of the
// last pre-check, so it comes before precheck_marks. Whether any cell is
// now watched.
ADE_VECTOR_COPIES
bool watch_leavers(int a, int b, const unsigned char* __restrict state, const unsigned char* __restrict flags,
                   unsigned char* __restrict held)
{
    unsigned char any = 0;
    for (int i = a; i < b; ++i) {
        const bool left = (state[i - a] & 2) == 0 && (flags[i] & ade_was_stiff_bit) != 0;
        const unsigned char h = left ? static_cast<unsigned char>(hold_recent) : 0;
        held[i - a] = h;
        any |= h;
    }
    return any != 0;
}

// The marks of cells [a, b) from their values: the implicit bits of the
// stiff cells set and every other mark of this step cleared (the mark of
// the last step's stiff cells too); per direction the largest ratios
// (`both`: the larger of a cell's two) and whether one reached the bound;
// the cells stiff at either limit. The values hold no number that is not
// one, and none below 0, so the largest is the same taken in any order.
struct precheck_sums {
    double ratio[2] = {0.0, 0.0};
    double stiff[2] = {0.0, 0.0};
    double both[2] = {0.0, 0.0};
    int unstable[2] = {0, 0};
    int green[2] = {0, 0};
    int marked = 0;
    int now = 0;
};

typedef double v4d __attribute__((vector_size(32)));

inline double largest4(const double* v)
{
    const double a = v[0] > v[1] ? v[0] : v[1];
    const double b = v[2] > v[3] ? v[2] : v[3];
    return a > b ? a : b;
}

ADE_VECTOR_COPIES
precheck_sums precheck_marks(int a, int b, const precheck_chunk& v, unsigned char* __restrict flags, bool long_step)
{
    precheck_sums r;
    const int n = b - a;
    const v4d zero = {0.0, 0.0, 0.0, 0.0};
    const v4d one = {1.0, 1.0, 1.0, 1.0};
    for (int d = 0; d < 2; ++d) {
        v4d ratio = zero;
        v4d stiff = zero;
        v4d both = zero;
        v4d over = zero; // 1 where a ratio reached the bound
        int q = 0;
        for (; q + 4 <= n; q += 4) {
            v4d rq;
            v4d sq;
            std::memcpy(&rq, v.ratio[d] + q, sizeof rq);
            std::memcpy(&sq, v.stiff[d] + q, sizeof sq);
            ratio = rq > ratio ? rq : ratio;
            stiff = sq > stiff ? sq : stiff;
            const v4d bq = rq > sq ? rq : sq;
            both = bq > both ? bq : both;
            const v4d hit = (long_step ? (rq > one ? one : zero) : zero) + (sq > one ? one : zero);
            over = over + hit;
        }
        double lanes[4][4];
        std::memcpy(lanes[0], &ratio, sizeof ratio);
        std::memcpy(lanes[1], &stiff, sizeof stiff);
        std::memcpy(lanes[2], &both, sizeof both);
        std::memcpy(lanes[3], &over, sizeof over);
        double rs = largest4(lanes[0]);
        double ss = largest4(lanes[1]);
        double bs = largest4(lanes[2]);
        int unstable = (lanes[3][0] + lanes[3][1] + lanes[3][2] + lanes[3][3]) > 0.0;
        for (; q < n; ++q) {
            const double rq = v.ratio[d][q];
            const double sq = v.stiff[d][q];
            rs = rq > rs ? rq : rs;
            ss = sq > ss ? sq : ss;
            const double bq = rq > sq ? rq : sq;
            bs = bq > bs ? bq : bs;
            unstable |= (long_step & (rq > 1.0)) | (sq > 1.0);
        }
        r.ratio[d] = rs;
        r.stiff[d] = ss;
        r.both[d] = bs;
        r.unstable[d] = unstable;
    }
    const unsigned char keep = static_cast<unsigned char>(
        ~(ade_implicit_bit[ade_x] | ade_implicit_bit[ade_y] | ade_was_stiff_bit));
    const unsigned char marks = ade_implicit_bit[ade_x] | ade_implicit_bit[ade_y];
    int marked = 0;
    int now = 0;
    int green = 0;
    for (int i = a; i < b; ++i) {
        const unsigned char st = v.state[i - a];
        const bool stiff = (st & 2) != 0;
        flags[i] = static_cast<unsigned char>((flags[i] & keep) | (stiff ? marks : 0));
        marked += stiff ? 1 : 0;
        now += (st & 4) ? 1 : 0;
        green |= st;
    }
    r.marked = marked;
    r.now = now;
    r.green[0] = (green & 8) != 0;
    r.green[1] = (green & 16) != 0;
    return r;
}

} // namespace

ade_precheck ade_stability_ratio(const ade_grid& g, const double* qx, const double* qy, double dt,
                                 const double* depth, double courant, double implicit_below, unsigned char* flags,
                                 ade_stiff_set* found, double step)
{
    const int n = g.n;
    const double area = g.dx * g.dx;
    const double scale = dt / area;
    const double limit = 0.25 * courant;
    // An explicit update is stable while dt times the faces' stiffness
    // stays below the cell area, and settles without ringing within half of
    // that. A cell whose four faces would need a sub-step below
    // implicit_below for this is marked implicit (only with flags); the
    // stiffness of the others bounds the sub-step, with the same half.
    double implicit_stiffness = implicit_below > 0.0 && flags ? 0.5 * area / implicit_below : HUGE_VAL;
    // With the step: the limit is step / j, j at least step / implicit_below
    // (rounded), chosen where the sub-steps and the stiff cells they leave
    // cost least (see choose_parts).
    const bool choosing = flags && step > 0.0 && implicit_below > 0.0;
    const int fewest = std::max(1, static_cast<int>(std::lround(step / (implicit_below > 0.0 ? implicit_below : 1.0))));
    // More parts than the fewest only pay when the cells stiff at the
    // fewest parts' limit cost more than the sweeps of one more part:
    // while the last pre-check found a quarter of that many or fewer, the
    // count of every part is not taken (a pass over the grid) and the
    // fewest parts serve.
    const bool few_stiff = found && found->stiff_at_fewest >= 0 &&
                           4.0 * stiff_cell_cost * fewest * static_cast<double>(found->stiff_at_fewest) <= n;
    const bool choose = choosing && !few_stiff;
    const double fewest_stiffness = 0.5 * area * fewest / (step > 0.0 ? step : 1.0);
    long long counts[max_parts + 2] = {};
    double chosen_below = implicit_below;
    if (choosing && few_stiff) {
        chosen_below = step / fewest;
        implicit_stiffness = 0.5 * area / chosen_below;
    }
    long long stiff_now = 0; // cells stiff at the fewest parts' limit
    const unsigned char clear =
        static_cast<unsigned char>(~(ade_implicit_bit[ade_x] | ade_implicit_bit[ade_y]));
    const double* qs[2] = {qx, qy};
    const int* ups[2] = {g.left, g.above};
    std::vector<float>& responses = found ? found->responses : local_responses();
    if (responses.size() < 2 * (static_cast<size_t>(n) + 1))
        responses.resize(2 * (static_cast<size_t>(n) + 1));
    float* resp_x = responses.data();
    float* resp_y = resp_x + n + 1;
    resp_x[0] = resp_y[0] = 0.0f;
    const double root_dx = std::sqrt(g.dx);
    const double ahead = foresee_steps * (step > 0.0 ? step : dt) / area;
    const int response_blocks = (n + sweep_chunk - 1) / sweep_chunk;

    // Each thread keeps, per direction, the largest ratios of its block and
    // the first cell that reached the larger of them, and lists the cells
    // it marks; the blocks are taken in order, so the cell is the first of
    // the grid and the list is in cell order whatever the thread count.
    struct worst_cell {
        double ratio = 0.0;
        double stiff = 0.0;
        double both = 0.0;
        int cell = 0;
        int unstable = 0;
        int implicit = 0;
    };
    const int threads = sweep_threads(n);
    worst_cell per_thread[max_sum_threads][2];
    // On a plain grid without blocked cells each chunk of cells is taken in
    // vector loops (the chunks in order, as the cells one by one would be).
    const bool in_chunks = flags && g.plain() && g.retent && !g.block_frac;
    const bool reserved = found && static_cast<int>(found->found.size()) >= threads &&
                          found->held.size() >= static_cast<size_t>(n) + 1;
    if (found && !reserved)
        ade_stiff_reserve(*found, n, threads);
    unsigned char* held = found ? found->held.data() : nullptr;
    unsigned char* held_chunks = found ? found->held_chunks.data() : nullptr;
    // The cell-by-cell pre-check keeps no chunk's marks: every chunk then
    // reads its holds.
    if (held_chunks && !in_chunks)
        std::fill_n(held_chunks, response_blocks, 3);
    int used = 1;
    int green_x = 0;
    int green_y = 0;
    // The block runs in a region on more than one thread (or inside another
    // region), else on the calling thread outside any region: its loops then
    // take every cell, and the barriers and the single block pass at once. The reduction variables are the
    // lambda's parameters, so that in the region they are the threads' own.
    const auto region = [&](int& green_x, int& green_y, long long& stiff_now) {
        worst_cell w[2];
        std::vector<int>* mine = found ? &found->found[static_cast<size_t>(omp_get_thread_num())] : nullptr;
        if (mine)
            mine->clear();
        // The drop response of every face once, from the cell it leaves.
        if (g.plain() && g.retent) {
#pragma omp for schedule(static)
            for (int k = 0; k < response_blocks; ++k) {
                const int lo = 1 + k * sweep_chunk;
                const int hi = std::min(n + 1, lo + sweep_chunk);
                plain_responses(lo, hi, g.right, depth, g.z, g.rough, g.retent, root_dx, qx, qx, qy, g.left,
                                g.above, ahead, resp_x);
                plain_responses(lo, hi, g.below, depth, g.z, g.rough, g.retent, root_dx, qy, qx, qy, g.left,
                                g.above, ahead, resp_y);
            }
        } else {
#pragma omp for schedule(static)
            for (int i = 1; i <= n; ++i) {
                const double net = net_inflow(i, qx, qy, g.left, g.above);
                const int r = g.right[i];
                const int b = g.below[i];
                resp_x[i] = r && depth[i] + depth[r] > 0.0
                                ? static_cast<float>(drop_response(g, depth, qx[i], i, r, true,
                                                                   (net_inflow(r, qx, qy, g.left, g.above) - net) *
                                                                       ahead))
                                : 0.0f;
                resp_y[i] = b && depth[i] + depth[b] > 0.0
                                ? static_cast<float>(drop_response(g, depth, qy[i], i, b, true,
                                                                   (net_inflow(b, qx, qy, g.left, g.above) - net) *
                                                                       ahead))
                                : 0.0f;
            }
        }
        if (choose) {
            // How many cells each count of sub-steps would leave stiff: a
            // cell needs j parts of the step for its explicit limit.
            long long mine_counts[max_parts + 2] = {};
            if (in_chunks) {
                chunk_stiffness k;
#pragma omp for schedule(static)
                for (int c = 0; c < response_blocks; ++c) {
                    const int a = 1 + c * sweep_chunk;
                    const int b = std::min(n + 1, a + sweep_chunk);
                    find_stiffness(a, b, depth, g.retent, qx, qy, g.left, g.right, g.above, g.below, resp_x, resp_y,
                                   k);
                    // Cells within the fewest parts land in bins the choice
                    // does not weigh: only the others are counted.
                    unsigned char over[sweep_chunk];
                    if (over_fewest(a, b, k, depth, g.bc_type, step, 0.5 * area, fewest, over) == 0)
                        continue;
                    for (int i = a; i < b; ++i) {
                        if (!over[i - a])
                            continue;
                        const double parts = std::ceil(step * (k.x[i - a] + k.y[i - a]) / (0.5 * area));
                        ++mine_counts[!(parts <= max_parts) ? max_parts + 1 : parts < 1.0 ? 1 : static_cast<int>(parts)];
                    }
                }
            }
#pragma omp for schedule(static)
            for (int i = 1; i <= (in_chunks ? 0 : n); ++i) {
                if (g.lake_cell(i) || !(depth[i] > 0.0))
                    continue;
                if (g.bc_type) {
                    const int t = g.bc_type[i];
                    if (t == 2 || t == 3 || t == 9)
                        continue;
                }
                const double k = face_stiffness(g, qx, g.left, g.right, depth, resp_x, i) +
                                 face_stiffness(g, qy, g.above, g.below, depth, resp_y, i);
                const double parts = std::ceil(step * k / (0.5 * area));
                ++mine_counts[!(parts <= max_parts) ? max_parts + 1 : parts < 1.0 ? 1 : static_cast<int>(parts)];
            }
            for (int j = 0; j < max_parts + 2; ++j)
                if (mine_counts[j] != 0) {
#pragma omp atomic
                    counts[j] += mine_counts[j];
                }
#pragma omp barrier
#pragma omp single
            {
                const int parts = choose_parts(counts, fewest, n);
                chosen_below = step / parts;
                implicit_stiffness = 0.5 * area / chosen_below;
            }
        }
        if (in_chunks) {
            precheck_chunk values;
            chunk_stiffness k;
#pragma omp for schedule(static)
            for (int c = 0; c < response_blocks; ++c) {
                const int a = 1 + c * sweep_chunk;
                const int b = std::min(n + 1, a + sweep_chunk);
                find_stiffness(a, b, depth, g.retent, qx, qy, g.left, g.right, g.above, g.below, resp_x, resp_y, k);
                // Only a chunk that holds or watches a cell (held_chunks bit
                // 1) reads the holds (without a set, none).
                const bool holds = held && (held_chunks[c] & 1);
                // Only a chunk with cells stiff at the last pre-check can
                // have one that has just left.
                const bool leavers = held && !holds && (held_chunks[c] & 2);
                precheck_values(a, b, k, depth, g.bc_type, qx, qy, g.left, g.above, flags, implicit_stiffness,
                                fewest_stiffness, scale, limit, holds ? held + a : nullptr, values);
                const bool still = holds   ? update_holds(b - a, values.state, held + a)
                                   : leavers ? watch_leavers(a, b, values.state, flags, held + a)
                                             : false;
                const precheck_sums r = precheck_marks(a, b, values, flags, dt > 0.1);
                if (held)
                    held_chunks[c] = static_cast<unsigned char>((still ? 1 : 0) | (r.marked > 0 ? 2 : 0));
                stiff_now += r.now;
                if (r.marked > 0) {
                    w[0].implicit += r.marked;
                    w[1].implicit += r.marked;
                    if (mine)
                        for (int i = a; i < b; ++i)
                            if (values.state[i - a] & 2)
                                mine->push_back(i);
                }
                // (The reduction's copies start at the least int: set, not or.)
                if (r.green[0])
                    green_x = 1;
                if (r.green[1])
                    green_y = 1;
                for (int d = 0; d < 2; ++d) {
                    w[d].ratio = std::max(w[d].ratio, r.ratio[d]);
                    w[d].stiff = std::max(w[d].stiff, r.stiff[d]);
                    w[d].unstable |= r.unstable[d];
                    if (r.both[d] > w[d].both) {
                        // The first cell of the chunk that reached it.
                        w[d].both = r.both[d];
                        for (int q = 0; q < b - a; ++q) {
                            const double rq = values.ratio[d][q];
                            const double sq = values.stiff[d][q];
                            if ((rq > sq ? rq : sq) == r.both[d]) {
                                w[d].cell = a + q;
                                break;
                            }
                        }
                    }
                }
            }
        }
#pragma omp for schedule(static)
        for (int i = 1; i <= (in_chunks ? 0 : n); ++i) {
            bool was_stiff = false;
            if (flags) {
                was_stiff = (flags[i] & ade_was_stiff_bit) != 0;
                flags[i] &= static_cast<unsigned char>(clear & ~ade_was_stiff_bit);
            }
            const int hold = held ? held[i] : 0;
            if (held)
                held[i] = next_hold(static_cast<unsigned char>(hold), was_stiff ? 64 : 0);
            if (g.lake_cell(i))
                continue;
            // Fixed-head cells keep their depth; inflow cells (types 4 and
            // 5) are routed, so their faces count, but not their change.
            bool inflow = false;
            if (g.bc_type) {
                const int t = g.bc_type[i];
                if (t == 2 || t == 3 || t == 9)
                    continue;
                inflow = t == 4 || t == 5;
            }
            const double h = depth[i];
            if (!(h > 0.0))
                continue;
            // The faces of both directions: the implicit solve couples them.
            const double bound = (was_stiff ? stay_stiff : 1.0) * implicit_stiffness;
            const double k_face[2] = {face_stiffness(g, qx, g.left, g.right, depth, resp_x, i),
                                      face_stiffness(g, qy, g.above, g.below, depth, resp_y, i)};
            if (k_face[0] + k_face[1] > fewest_stiffness)
                ++stiff_now;
            const bool by_rate = k_face[0] + k_face[1] > bound;
            const bool kept = hold > hold_base && k_face[0] + k_face[1] > hold_stiff * implicit_stiffness;
            if (by_rate || kept) {
                if (held) {
                    const int state = 2 | (by_rate ? 32 : 0) | (was_stiff ? 64 : 0);
                    held[i] = next_hold(static_cast<unsigned char>(hold), static_cast<unsigned char>(state));
                }
                flags[i] |= ade_implicit_bit[ade_x] | ade_implicit_bit[ade_y];
                ++w[0].implicit;
                ++w[1].implicit;
                if (mine)
                    mine->push_back(i);
                continue;
            }
            for (int d = 0; d < 2; ++d) {
                // Every wet cell left explicit bounds the sub-step by its
                // stiffness; a cell deeper than 1 cm also by its change.
                const double stiff = 2.0 * k_face[d] * scale;
                double ratio = 0.0;
                if (h > 0.01 && !inflow) {
                    double c = (qs[d][ups[d][i]] - qs[d][i]) * scale;
                    if (g.block_frac)
                        c = g.block_frac[i] < 1.0 ? c / (1.0 - g.block_frac[i]) : 0.0;
                    ratio = std::fabs(c) / (limit * h);
                    if (std::isnan(ratio)) {
                        (d == 0 ? green_x : green_y) = 1;
                        continue;
                    }
                }
                if (ratio > w[d].ratio)
                    w[d].ratio = ratio;
                if (stiff > w[d].stiff)
                    w[d].stiff = stiff;
                const double both = ratio > stiff ? ratio : stiff;
                if (both > w[d].both) {
                    w[d].both = both;
                    w[d].cell = i;
                }
                if ((dt > 0.1 && ratio > 1.0) || stiff > 1.0)
                    w[d].unstable = 1;
            }
        }
        per_thread[omp_get_thread_num()][0] = w[0];
        per_thread[omp_get_thread_num()][1] = w[1];
        used = omp_get_num_threads();
    };
    if (threads > 1 || omp_in_parallel()) {
#pragma omp parallel num_threads(threads) reduction(max : green_x, green_y) reduction(+ : stiff_now)
        region(green_x, green_y, stiff_now);
    } else {
        region(green_x, green_y, stiff_now);
    }
    if (green_y)
        std::printf("green");
    if (green_x)
        std::printf("green");

    ade_precheck r;
    r.implicit_below = chosen_below;
    for (int d = 0; d < 2; ++d) {
        ade_stability& out = d == 0 ? r.x : r.y;
        double both = 0.0;
        for (int k = 0; k < used; ++k) {
            const worst_cell& w = per_thread[k][d];
            out.unstable |= w.unstable;
            out.implicit += w.implicit;
            if (w.ratio > out.ratio)
                out.ratio = w.ratio;
            if (w.stiff > out.stiff)
                out.stiff = w.stiff;
            if (w.both > both) {
                both = w.both;
                out.cell = w.cell;
            }
        }
    }
    if (found && choosing)
        found->stiff_at_fewest = stiff_now;
    // The marked cells of every thread, joined in thread order.
    if (found) {
        found->marked.clear();
        for (int k = 0; k < used; ++k)
            found->marked.insert(found->marked.end(), found->found[static_cast<size_t>(k)].begin(),
                                 found->found[static_cast<size_t>(k)].end());
    }
    return r;
}
