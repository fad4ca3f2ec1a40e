// One whole ADE sweep of a direction: the face discharges from the depths
// at the start of the sweep and the depth update, in one pass over the
// cells chunk by chunk (vector loops on a plain grid).
#include <cmath>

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

// Cells whose faces are tested together for dryness before the plain
// faces are found.
constexpr int dry_block = 16;

// Whether cell i holds no water above its retention as the plain face
// finds the flow depth (a depth that is not a number counts: the face
// carries none).
inline bool dry_cell(const double* depth, const double* z, const double* retent, int i)
{
    return !(((depth[i] + z[i]) - z[i]) - retent[i] >= 1e-16);
}

// Whether any of cells [c, e) or their downstream neighbours holds water
// (see dry_cell): a loop without jumps, four cells a vector in its AVX2
// copy, which gathers the downstream cells.
ADE_VECTOR_COPIES
bool wet_block(int c, int e, const int* __restrict down, const double* __restrict depth,
               const double* __restrict z, const double* __restrict retent)
{
    int wet = 0;
    for (int i = c; i < e; ++i) {
        const bool here = !dry_cell(depth, z, retent, i);
        const bool below = (down[i] != 0) & !dry_cell(depth, z, retent, down[i]);
        wet |= here | below;
    }
    return wet != 0;
}

// Plain faces of cells [a, b) that skip blocks in which every cell and its
// downstream neighbour are dry: a face carries water only from the cell
// above it, so there the face law gives exactly 0 (a stiff face keeps the
// implicit solve's discharge, as in plain_faces). A block whose first
// cell is wet costs the test one cell.
void plain_faces_skipping_dry(int a, int b, const int* down, const double* depth, const double* z,
                              const double* rough, const double* retent, double dx, double* q,
                              const unsigned char* flags, unsigned char stiff_face)
{
    // A block whose first cell stands above its retention is taken as wet.
    // That plain test, four blocks at a time, is all the test costs on
    // ground wet all over (a first cell above its retention by less than the
    // face's own rounding leaves its block to the plain faces, which give it
    // 0 as well); the rest of a block whose first cell may be dry are tested
    // without a jump, so that the test runs in vector instructions.
    const auto wet_first = [&](int c) { return depth[c] > retent[c]; };
    const auto next_dry_first = [&](int c) {
        while (c + 3 * dry_block < b && (wet_first(c) & wet_first(c + dry_block) & wet_first(c + 2 * dry_block) &
                                         wet_first(c + 3 * dry_block)))
            c += 4 * dry_block;
        while (c < b && wet_first(c))
            c += dry_block;
        return c;
    };
    int run = a; // the first cell of the wet blocks not yet found
    for (int c = next_dry_first(a); c < b; c = next_dry_first(c + dry_block)) {
        const int e = c + dry_block < b ? c + dry_block : b;
        if (wet_block(c, e, down, depth, z, retent))
            continue;
        if (run < c)
            plain_faces(run, c, down, depth, z, rough, retent, dx, q, flags, stiff_face);
        for (int i = c; i < e; ++i)
            q[i] = (flags[i] & stiff_face) ? q[i] : 0.0;
        run = e;
    }
    if (run < b)
        plain_faces(run, b, down, depth, z, rough, retent, dx, q, flags, stiff_face);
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
        auto faces = [&](int a, int b) {
            if (plain && flags && g.retent)
                plain_faces_skipping_dry(a, b, down, depth, g.z, g.rough, g.retent, g.dx, q, flags,
                                         stiff_face);
            else if (plain)
                sweep_faces([&](int i, int t) { return ade_plain_face(g, depth, i, t); }, down, q, a, b,
                            flags, stiff_face);
            else
                sweep_faces([&](int i, int t) { return ade_face_discharge(g, depth, i, t, sides); }, down, q,
                            a, b, flags, stiff_face);
        };
        if (tail <= last)
            faces(tail, last + 1);
#pragma omp barrier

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
                const int found = plain_update(a, b, up, q, qsum, depth, change, flags, stiff_cell,
                                               dip_cell != 0, scale, dt, limit, dt > 0.1, chunk_before);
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
                depth[i] = ade_update_cell(g, i, (q[up[i]] - qi) * scale, h, h, area, dt, lim, outlet, s, c,
                                           sums, flags && (flags[i] & dip_cell));
                if (change)
                    change[i] = c;
            }
        }
    });
    q[0] = 0.0;
    return result;
}
