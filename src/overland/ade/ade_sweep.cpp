// One whole ADE sweep of a direction: the face discharges from the depths
// at the start of the sweep and the depth update, in one pass over the
// cells chunk by chunk (vector loops on a plain grid).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include <omp.h>

#include "overland/ade/ade_face_discharge.h"
#include "overland/ade/ade_kernels.h"
#include "overland/ade/ade_sweep_sums.h"

namespace
{

// Cells of a sweep whose faces are found, then updated, together: small
// enough that their discharges and depths stay in the first-level cache.
constexpr int sweep_chunk = ade_sweep_chunk;

// Face discharges q[a..b) of the direction from the depths; a face marked
// stiff keeps the discharge of the implicit solve.
template <class Face>
inline void sweep_faces(const Face& face, const int* down, double* q, int a, int b,
                        const unsigned char* flags, unsigned char stiff_face)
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
                 double dx, double* __restrict q, const unsigned char* __restrict flags,
                 unsigned char stiff_face)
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
// change trips the instability test (a stiff cell's never does), bit 2
// when a new depth is below 0 or not a number (the caller then puts the
// cells back and updates them one by one) and bit 4 when a change is not
// 0. With `Dips` a stiff cell may go below 0 (not to a non-number).
template <bool Dips>
inline __attribute__((always_inline)) int
plain_update_loop(int a, int b, const int* __restrict up, const double* __restrict q, double* __restrict qsum,
                  double* __restrict depth, double* __restrict change, const unsigned char* __restrict flags,
                  unsigned char stiff_cell, double scale, double dt, double limit, bool tests,
                  double* __restrict before)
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
        found |= (unstable ? 1 : 0) | (bad ? 2 : 0) | (c != 0.0 ? 4 : 0);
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

// Bits of +0.0: a face or cell found still is one whose values are these
// bits exactly, so that leaving it out gives the very bits that finding it
// would.
inline std::uint64_t bits_of(double v)
{
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}
constexpr std::uint64_t sign_bit = std::uint64_t{1} << 63;

// Whether no face of [a, b) is marked stiff (the implicit solve writes
// those).
inline bool no_stiff_face(const unsigned char* __restrict flags, unsigned char stiff_face, int a, int b)
{
    if (!flags)
        return true;
    unsigned char marked = 0;
    for (int i = a; i < b; ++i)
        marked |= flags[i];
    return (marked & stiff_face) == 0;
}

// Whether the faces q[a..b) are all +0 and none of them is marked stiff.
inline bool faces_still(const double* __restrict q, const unsigned char* __restrict flags, unsigned char stiff_face,
                        int a, int b)
{
    std::uint64_t any = 0;
    for (int i = a; i < b; ++i)
        any |= bits_of(q[i]);
    return any == 0 && no_stiff_face(flags, stiff_face, a, b);
}

// Whether the cells [a, b), whose own faces are +0, take no change: their
// upstream faces are +0 too (each change is then +0) and no depth is -0
// (which a change of +0 would turn into +0).
inline bool cells_still(const int* __restrict up, const double* __restrict q, const double* __restrict depth, int a,
                        int b)
{
    std::uint64_t any = 0;
    bool negative_zero = false;
    for (int i = a; i < b; ++i) {
        any |= bits_of(q[up[i]]);
        negative_zero |= bits_of(depth[i]) == sign_bit;
    }
    return any == 0 && !negative_zero;
}

} // namespace

ade_sweep_result ade_sweep(const ade_grid& g, ade_direction dir, double dt, double* depth, double* q,
                           double* change, double* qsum, double courant, const unsigned char* flags,
                           bool solved, bool more, ade_sweep_activity* activity)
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

    ade_sweep_activity* const act = activity;
    const long long now = act ? ++act->sweep : 0;

    q[0] = 0.0;
    // The status and sums are the thread's own.
    const ade_sweep_result result = ade_run_sweep(n, [&](int& s, ade_update_sums& sums) {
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

        // The cells are taken chunk by chunk (chunk k: cells 1 + k * unit
        // on, cut at the block's ends); with the activity, in the smaller
        // chunks it follows. A chunk wholly within one block (`whole`) is
        // followed (see ade_sweep_activity).
        const int unit = act ? ade_still_chunk : sweep_chunk;
        const auto chunk_end = [&](int k) { return std::min(1 + (k + 1) * unit, n + 1); };
        const auto block_last = [&](int c) { // the last cell of the block that holds cell c
            const int t = c - 1 < extra * (base + 1) ? (c - 1) / (base + 1)
                                                     : extra + (c - 1 - extra * (base + 1)) / base;
            return 1 + t * base + (t < extra ? t : extra) + base + (t < extra ? 1 : 0) - 1;
        };
        const auto whole = [&](int k) { return base > 0 && chunk_end(k) - 1 <= block_last(1 + k * unit); };
        // Whether the faces of whole chunk k [a, b), all 0 when last found,
        // are 0 still: no depth they read (of the chunk and of the
        // downstream neighbours' chunks) changed since, and the implicit
        // solve writes none of them.
        const auto faces_kept = [&](int k, int a, int b) {
            const long long found = act->zero[dir][static_cast<size_t>(k)];
            if (found < act->trusted)
                return false;
            int lo = n + 1;
            int hi = 0;
            for (int i = a; i < b; ++i) {
                const int t = down[i];
                lo = t != 0 && t < lo ? t : lo;
                hi = t > hi ? t : hi;
            }
            const int k_lo = hi > 0 ? std::min(k, (lo - 1) / unit) : k;
            const int k_hi = hi > 0 ? std::max(k, (hi - 1) / unit) : k;
            for (int j = k_lo; j <= k_hi; ++j)
                if (!whole(j) || act->moved[static_cast<size_t>(j)] >= found)
                    return false;
            return no_stiff_face(flags, stiff_face, a, b);
        };
        if (act)
            for (int k = (first - 1) / unit; 1 + k * unit <= last; ++k)
                if (1 + k * unit >= first && chunk_end(k) <= last + 1)
                    act->skip[static_cast<size_t>(k)] =
                        faces_kept(k, 1 + k * unit, chunk_end(k)) ? 1 : 0;
        // Chunk k lies wholly within this block and keeps its faces.
        const auto kept = [&](int k) {
            return act && 1 + k * unit >= first && chunk_end(k) <= last + 1 &&
                   act->skip[static_cast<size_t>(k)];
        };

        auto faces = [&](int a, int b) {
            if (plain && flags && g.retent)
                plain_faces(a, b, down, depth, g.z, g.rough, g.retent, g.dx, q, flags, stiff_face);
            else if (plain)
                sweep_faces([&](int i, int t) { return ade_plain_face(g, depth, i, t); }, down, q, a, b,
                            flags, stiff_face);
            else
                sweep_faces([&](int i, int t) { return ade_face_discharge(g, depth, i, t, sides); }, down, q,
                            a, b, flags, stiff_face);
        };
        for (int a = tail, b = tail; a <= last; a = b) {
            const int k = (a - 1) / unit;
            b = std::min(chunk_end(k), last + 1);
            if (!kept(k))
                faces(a, b);
        }
#pragma omp barrier

        double c = 0.0;
        // Without lakes or blocked cells, a chunk without fixed-head cells
        // has every cell take its change, which the vector loop does.
        const bool fast = plain && flags && qsum && !g.block_frac;
        double chunk_before[2 * sweep_chunk];
        for (int a = first, b = first; a <= last; a = b) {
            const int k = (a - 1) / unit;
            b = std::min(chunk_end(k), last + 1);
            const bool followed = act && a == 1 + k * unit && b == chunk_end(k);
            const bool still = kept(k);
            if (!still && a < tail)
                faces(a, b < tail ? b : tail);
            // Whether the faces just found are all 0, once the update is
            // known: a chunk that moved in this sweep is not trusted with
            // them anyway, so moving water is not scanned.
            const auto found_faces = [&](bool moved) {
                if (followed && !still)
                    act->zero[dir][static_cast<size_t>(k)] =
                        !moved && faces_still(q, flags, stiff_face, a, b) ? now : 0;
                if (followed && moved)
                    act->moved[static_cast<size_t>(k)] = now;
            };
            if (s == 2) {
                found_faces(true); // the step starts again
                continue;
            }
            if (still && cells_still(up, q, depth, a, b)) {
                // Every change is +0: the depths and face volumes stay.
                if (change)
                    for (int i = a; i < b; ++i)
                        if (!g.lake_cell(i))
                            change[i] = 0.0;
                continue;
            }
            if (fast && !(g.bc_type && any_fixed_head(g.bc_type, a, b))) {
                const int found = plain_update(a, b, up, q, qsum, depth, change, flags, stiff_cell,
                                               dip_cell != 0, scale, dt, limit, dt > 0.1, chunk_before);
                if (!(found & 2)) {
                    if ((found & 1) && s < 1)
                        s = 1;
                    found_faces((found & 4) != 0);
                    continue;
                }
                for (int i = a; i < b; ++i) {
                    depth[i] = chunk_before[2 * (i - a)];
                    qsum[i] = chunk_before[2 * (i - a) + 1];
                }
            }
            // Cell by cell (a depth below 0 or not a number included).
            bool moved = false;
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
                depth[i] = ade_update_cell(g, i, (q[up[i]] - qi) * scale, h, h, area, dt, lim, outlet, s, c,
                                           sums, flags && (flags[i] & dip_cell));
                moved |= c != 0.0;
                if (change)
                    change[i] = c;
            }
            found_faces(moved);
        }
    });
    q[0] = 0.0;
    return result;
}
