// The stiff cells of an ADE sub-step: the cells whose faces answer a change
// of depth too fast for an explicit update (level pools and ponds, pits,
// flat floodplains, the nearly level corner round an outlet, where much
// water crosses small drops). They are updated together by one linearised
// backward-Euler solve over both directions' faces, however many they are
// (an aggregation multigrid keeps its cost close to linear in their
// number); the sweeps then carry the discharges of those faces, so every
// face is booked once and the two sweeps do not trade water through a pool.
#include <algorithm>
#include <cmath>
#include <utility>

#include <omp.h>

#include "overland/ade_face_discharge.h"
#include "overland/ade_kernels.h"

namespace
{

// Water surface of a cell as the face discharge sees it: a lake cell's is
// its lake's stage.
inline double stiff_surface(const ade_grid& g, const double* depth, int i)
{
    if (g.olake && g.olake[i] > 0)
        return g.olakes[g.olake[i]].stage;
    if (g.clake && g.clake[i] > 0)
        return g.lake_elev[g.clake[i]];
    return depth[i] + g.z[i];
}

// Discharge q0 of the face from p to t and how it answers changes of the
// two depths: dq = a dh_p + b dh_t, a >= 0 >= b. The drop between the
// surfaces enters through the chord q0 / drop (the discharge goes as the
// root of the drop, so the chord is twice the tangent: it damps where the
// tangent would overshoot a nearly level pool; on drops of a fraction of a
// micrometre, q0 is cut to the line through the origin of ade_level_share),
// the flow depth of the upstream cell through the tangent 5/3 q0 / d of
// Manning's d^(5/3).
inline ade_face_line stiff_face(const ade_grid& g, const double* depth, ade_direction dir, int p, int t)
{
    ade_face_line f;
    if (p == 0 || t == 0)
        return f;
    f.q0 = ade_face_discharge(g, depth, p, t, ade_face_sides_of(dir));
    if (f.q0 == 0.0)
        return f;
    const double drop = stiff_surface(g, depth, p) - stiff_surface(g, depth, t);
    f.q0 *= ade_level_share(drop);
    const double chord = f.q0 * drop > 0.0 ? f.q0 / drop : 0.0;
    const int up = f.q0 > 0.0 ? p : t;
    const double d = depth[up] - (g.retent ? g.retent[up] : 0.0);
    const double kin = d > 1e-16 && !g.lake_cell(up) ? 5.0 / 3.0 * f.q0 / d : 0.0;
    f.a = chord + (up == p ? kin : 0.0);
    f.b = -chord + (up == t ? kin : 0.0);
    return f;
}

// Discharge of a face from a stiff cell to a cell outside the set, q0 at
// the start of the sub-step and q as linearised about it (positive toward
// the outside cell). The line knows only the stiff cell's change: where it
// turns a flow into the outside cell around, water would come out of that
// cell whatever it holds (a dry cell beside a falling pool), so the face
// then carries nothing.
inline double not_drawn_from(double q0, double q)
{
    return q0 > 0.0 && q < 0.0 ? 0.0 : q;
}

// The face of place j out of cell p toward cell t on a plain grid (no
// lakes, embankments, blocked sides, wetlands, snow or depth exponent;
// retention given), as stiff_face gives it bit for bit, written as selects
// so that a loop of them runs in vector instructions: discharge q0 and
// responses a and b.
template <bool Gathered>
inline __attribute__((always_inline)) void plain_stiff_face(int j, int p, int t, const double* __restrict depth,
                                                            const double* __restrict z,
                                                            const double* __restrict rough,
                                                            const double* __restrict retent, double dx,
                                                            double* __restrict q0s, double* __restrict as,
                                                            double* __restrict bs)
{
    const double drop = (depth[p] + z[p]) - (depth[t] + z[t]);
    const double q0 = ade_plain_face_selects<Gathered>(depth, z, rough, retent, dx, p, t) * ade_level_share(drop);
    const bool rising = q0 * drop > 0.0;
    const double chord = rising ? q0 / (rising ? drop : 1.0) : 0.0;
    const bool from_p = q0 > 0.0;
    const double du = (from_p ? depth[p] : depth[t]) - (from_p ? retent[p] : retent[t]);
    const bool deep = du > 1e-16;
    const double kin = deep ? 5.0 / 3.0 * q0 / (deep ? du : 1.0) : 0.0;
    q0s[j] = q0;
    as[j] = chord + (from_p ? kin : 0.0);
    bs[j] = -chord + (from_p ? 0.0 : kin);
}

// Places [lo, hi) whose cells follow one another from cells[lo], as do
// their neighbours toward `down` (none missing, `apart` cells on): the
// loads are of consecutive cells.
ADE_VECTOR_COPIES
void plain_stiff_run(int lo, int hi, int first_cell, int apart, const double* __restrict depth,
                     const double* __restrict z, const double* __restrict rough, const double* __restrict retent,
                     double dx, double* __restrict q0s, double* __restrict as, double* __restrict bs)
{
    const int shift = first_cell - lo;
    for (int j = lo; j < hi; ++j)
        plain_stiff_face<false>(j, j + shift, j + shift + apart, depth, z, rough, retent, dx, q0s, as, bs);
}

// Places [lo, hi) of any cells, toward the cells down[4 j] (see
// ade_stiff_set's nbr_cell).
ADE_VECTOR_COPIES
void plain_stiff_any(int lo, int hi, const int* __restrict cells, const int* __restrict down,
                     const double* __restrict depth, const double* __restrict z, const double* __restrict rough,
                     const double* __restrict retent, double dx, double* __restrict q0s, double* __restrict as,
                     double* __restrict bs)
{
    for (int j = lo; j < hi; ++j)
        plain_stiff_face<true>(j, cells[j], down[4 * j], depth, z, rough, retent, dx, q0s, as, bs);
}

// The faces into the places listed at [lo, hi) of `places` from the cells
// up[4 j] (see ade_stiff_set's nbr_cell), all outside the set (discharge
// toward the place's cell), stored at their places in the list.
ADE_VECTOR_COPIES
void plain_stiff_in(int lo, int hi, const int* __restrict places, const int* __restrict cells,
                    const int* __restrict up, const double* __restrict depth, const double* __restrict z,
                    const double* __restrict rough, const double* __restrict retent, double dx,
                    double* __restrict q0s, double* __restrict as, double* __restrict bs)
{
    for (int k = lo; k < hi; ++k) {
        const int j = places[k];
        plain_stiff_face<true>(k, up[4 * j], cells[j], depth, z, rough, retent, dx, q0s, as, bs);
    }
}

// Shortest run of consecutive cells taken by plain_stiff_run.
constexpr int plain_stiff_min_run = 8;

// The faces out of places [lo, hi) toward the cells down[4 j] on a plain
// grid: the runs of consecutive cells (the rows of a pool) with
// consecutive neighbours by plain_stiff_run, the rest by plain_stiff_any;
// places marked in `skip` (when given) are passed over.
void plain_stiff_faces(int lo, int hi, const int* cells, const int* down, const double* depth, const double* z,
                       const double* rough, const double* retent, double dx, double* q0s, double* as, double* bs,
                       const unsigned char* skip)
{
    int any = lo; // the first place not yet done
    for (int j = lo; j < hi;) {
        if (skip && skip[j]) {
            if (any < j)
                plain_stiff_any(any, j, cells, down, depth, z, rough, retent, dx, q0s, as, bs);
            any = ++j;
            continue;
        }
        const int c = cells[j];
        const int apart = down[4 * j] - c;
        int e = j + 1;
        if (down[4 * j] != 0)
            while (e < hi && cells[e] == c + (e - j) && down[4 * e] == cells[e] + apart && !(skip && skip[e]))
                ++e;
        if (down[4 * j] != 0 && e - j >= plain_stiff_min_run) {
            if (any < j)
                plain_stiff_any(any, j, cells, down, depth, z, rough, retent, dx, q0s, as, bs);
            plain_stiff_run(j, e, c, apart, depth, z, rough, retent, dx, q0s, as, bs);
            any = e;
        }
        j = e;
    }
    if (any < hi)
        plain_stiff_any(any, hi, cells, down, depth, z, rough, retent, dx, q0s, as, bs);
}

} // namespace

void ade_stiff_reserve(ade_stiff_set& set, int n, int threads)
{
    const size_t cells = static_cast<size_t>(n < 0 ? 0 : n) + 1;
    if (set.place.size() < cells)
        set.place.assign(cells, -1);
    if (set.held.size() < cells)
        set.held.assign(cells, 0);
    const size_t chunks = (cells - 1 + ade_sweep_chunk - 1) / ade_sweep_chunk;
    if (set.held_chunks.size() < chunks)
        set.held_chunks.assign(chunks, 0);
    if (set.marked.capacity() < cells)
        set.marked.reserve(cells);
    if (set.found.size() < static_cast<size_t>(threads))
        set.found.resize(static_cast<size_t>(threads));
    const size_t share = cells / static_cast<size_t>(threads < 1 ? 1 : threads) + 2;
    for (std::vector<int>& list : set.found)
        if (list.capacity() < share)
            list.reserve(share);
}

namespace
{

// The set's cells' flags: own(c) for each cell of the set, west(c) for the
// cell west of each (where there is one), north(c) for the cell north of
// each. A large set's on all threads (two or more), in three passes: each
// pass writes each cell once (a cell is west of one cell at most), so no
// two threads write one flag at once. The passes' changes must not depend
// on their order.
template <class Own, class West, class North>
void set_set_flags(const ade_grid& g, const ade_stiff_set& set, Own&& own, West&& west, North&& north)
{
    const int m = static_cast<int>(set.cells.size());
    const int* cells = set.cells.data();
    if (!parallel_by_blocks(m)) {
        for (int j = 0; j < m; ++j) {
            const int c = cells[j];
            own(c);
            if (g.left[c])
                west(g.left[c]);
            if (g.above[c])
                north(g.above[c]);
        }
        return;
    }
    parallel_for(0, m, true, [&](int j) { own(cells[j]); });
    parallel_for(0, m, true, [&](int j) {
        if (const int w = g.left[cells[j]])
            west(w);
    });
    parallel_for(0, m, true, [&](int j) {
        if (const int n = g.above[cells[j]])
            north(n);
    });
}

// Takes set.marked as the set's cells (see ade_build_stiff_set).
void take_marked(ade_stiff_set& set)
{
    set.clear();
    const int m = static_cast<int>(set.marked.size());
    const int last_m = static_cast<int>(set.last_cells.size());
    const bool threads = amg_parallel(m);
    const int* marked = set.marked.data();
    const int* last = set.last_cells.data();
    const int blocks = amg_blocks(m);
    const auto block_of = [&](int b) { return std::pair<int, int>{b * amg_block, std::min(m, (b + 1) * amg_block)}; };
    // The marked cells into `to`, a large set's by blocks on all threads.
    const auto take_cells = [&](std::vector<int>& to) {
        to.resize(static_cast<size_t>(m));
        int* t = to.data();
        parallel_for(0, blocks, threads, [&](int b) {
            const auto [lo, hi] = block_of(b);
            std::copy(marked + lo, marked + hi, t + lo);
        });
    };
    // The same cells as the last set keep its coarse levels. A cell that
    // stays keeps its last depth change, at its new place; a cell new to
    // the set starts from nothing.
    set.fresh = m != last_m || parallel_any(0, m, threads, [&](int j) { return marked[j] != last[j]; });
    if (set.fresh) {
        // The last place of each new place (or -1): both lists are in cell
        // order, so each block of new places finds where it starts in the
        // last list by bisection and walks on from there.
        constexpr size_t w = ade_warm_starts;
        set.split_work.resize(std::max(set.split_work.size(), static_cast<size_t>(m)));
        int* from = set.split_work.data();
        parallel_for(0, blocks, threads, [&](int b) {
            const auto [lo, hi] = block_of(b);
            int k = static_cast<int>(std::lower_bound(last, last + last_m, marked[lo]) - last);
            for (int j = lo; j < hi; ++j) {
                while (k < last_m && last[k] < marked[j])
                    ++k;
                from[j] = k < last_m && last[k] == marked[j] ? k : -1;
            }
        });
        // Each place's changes, and the coarse node its cell's multigrid
        // row had in the last set, from its last place (the changes into a
        // second store, which then takes the first's place).
        set.delta_work.resize(w * static_cast<size_t>(m));
        const float* old = set.last_delta.data();
        float* v = set.delta_work.data();
        set.place_new.resize(static_cast<size_t>(m));
        unsigned char* is_new = set.place_new.data();
        set.place_agg.resize(static_cast<size_t>(m));
        int* agg_of = set.place_agg.data();
        const bool rows = set.rows_current && set.amg.levels >= 2;
        const int* old_row = set.row.data();
        const int* agg = rows ? set.amg.level[0].agg.data() : nullptr;
        parallel_for(0, m, threads, [&](int j) {
            const int f = from[j];
            if (f >= 0)
                std::copy_n(old + w * static_cast<size_t>(f), w, v + w * static_cast<size_t>(j));
            else
                std::fill_n(v + w * static_cast<size_t>(j), w, 0.0f);
            is_new[j] = f < 0;
            agg_of[j] = rows && f >= 0 && old_row[f] >= 0 ? agg[old_row[f]] : -2;
        });
        std::swap(set.last_delta, set.delta_work);
        set.rows_current = false;
        take_cells(set.last_cells);
    } else {
        unsigned char* is_new = set.place_new.data();
        parallel_for(0, m, threads, [&](int j) { is_new[j] = 0; });
    }
    take_cells(set.cells);
    const int* cells = set.cells.data();
    int* place = set.place.data();
    parallel_for(0, m, threads, [&](int j) { place[cells[j]] = j; });
}

} // namespace

namespace
{

// Whether set.marked holds only cells of the last set, and each cell of the
// last set it leaves out could still be marked (wet, no lake or fixed
// head). Both lists are in cell order.
bool only_leavers(const ade_grid& g, const double* depth, const ade_stiff_set& set)
{
    const std::vector<int>& marked = set.marked;
    const std::vector<int>& last = set.last_cells;
    if (marked.size() >= last.size())
        return false;
    size_t k = 0;
    for (const int c : last) {
        if (k < marked.size() && marked[k] == c) {
            ++k;
            continue;
        }
        if (k < marked.size() && marked[k] < c)
            return false; // a cell new to the set
        if (!(depth[c] > 0.0) || g.lake_cell(c) || g.fixed_head(c))
            return false;
    }
    return k == marked.size();
}

} // namespace

void ade_build_stiff_set(const ade_grid& g, const double* depth, unsigned char* flags, ade_stiff_set& set)
{
    ade_end_stiff_step(set);
    // A set that only loses cells stays whole (see ade_keep_leavers): the
    // cells that could leave are marked again.
    const bool keep = set.leavers_kept < set.keep_leavers && only_leavers(g, depth, set);
    set.leavers_kept = keep ? set.leavers_kept + 1 : 0;
    if (keep)
        set.marked = set.last_cells;
    take_marked(set);
    // Every face of a stiff cell takes its discharge from the solve.
    const unsigned char own_bits = ade_stiff_face_bit[ade_x] | ade_stiff_face_bit[ade_y] |
                                   (keep ? ade_implicit_bit[ade_x] | ade_implicit_bit[ade_y] : 0);
    const unsigned char x_bit = ade_stiff_face_bit[ade_x];
    const unsigned char y_bit = ade_stiff_face_bit[ade_y];
    set_set_flags(
        g, set, [&](int c) { flags[c] |= own_bits; }, [&](int c) { flags[c] |= x_bit; },
        [&](int c) { flags[c] |= y_bit; });
}

float ade_stiff_change(const ade_stiff_set& set, int cell)
{
    const int j = cell >= 0 && static_cast<size_t>(cell) < set.place.size() ? set.place[static_cast<size_t>(cell)] : -1;
    const size_t at = static_cast<size_t>(ade_warm_starts) * static_cast<size_t>(j) + static_cast<size_t>(set.last_slot);
    return j >= 0 && at < set.last_delta.size() ? set.last_delta[at] : 0.0f;
}

void ade_end_stiff_step(ade_stiff_set& set)
{
    if (!set.places_lent)
        return;
    std::swap(set.place, set.moving->place);
    const int m = static_cast<int>(set.cells.size());
    const int* cells = set.cells.data();
    int* place = set.place.data();
    parallel_for(0, m, amg_parallel(m), [&](int j) { place[cells[j]] = j; });
    set.places_lent = false;
}

void ade_clear_stiff_set(const ade_grid& g, unsigned char* flags, ade_stiff_set& set)
{
    ade_end_stiff_step(set);
    const unsigned char clear = static_cast<unsigned char>(
        ~(ade_stiff_face_bit[ade_x] | ade_stiff_face_bit[ade_y] | ade_implicit_bit[ade_x] | ade_implicit_bit[ade_y]));
    int* place = set.place.data();
    set_set_flags(
        g, set,
        [&](int c) {
            flags[c] = static_cast<unsigned char>((flags[c] & clear) | ade_was_stiff_bit);
            place[c] = -1;
        },
        [&](int c) { flags[c] &= clear; }, [&](int c) { flags[c] &= clear; });
    set.clear();
    set.drain_cell = 0;
    set.whole_step = false;
    set.any_whole = false;
    set.drain_whole = false;
}

namespace
{

// Solves the direct parts: each part's rows into a band of its own, then
// banded elimination; the solution replaces the right-hand side. With
// `skip_whole`, the parts solved for the whole step are passed over. False
// when a part's elimination failed.
bool solve_direct_parts(ade_stiff_set& set, bool threads, bool skip_whole)
{
    const int parts = static_cast<int>(set.part_band.size());
    const int max_threads = omp_get_max_threads();
    if (set.band_work.size() < static_cast<size_t>(max_threads))
        set.band_work.resize(static_cast<size_t>(max_threads));
    const int* ptr = set.part_ptr.data();
    const int* band_of = set.part_band.data();
    const int* reach = set.dreach.data();
    const int* dcol = set.dcol.data();
    const double* dval = set.dval.data();
    const double* ddiag = set.ddiag.data();
    double* drhs = set.drhs.data();
    const unsigned char* whole = set.part_whole.data();
    // On threads, each takes a run of parts of about the same work: in cell
    // order the parts' sizes run unevenly, and an equal count of parts left
    // one thread twice the work of another.
    const int slices = threads ? max_threads : 1;
    set.part_work_before.resize(static_cast<size_t>(parts) + 1);
    long long* before = set.part_work_before.data();
    before[0] = 0;
    if (slices > 1)
        for (int k = 0; k < parts; ++k)
            before[k + 1] = before[k] + (skip_whole && whole[k] ? 0 : set.part_work[static_cast<size_t>(k)]);
    const long long total = slices > 1 ? before[parts] : 0;
    const auto slice_start = [&](int t) {
        if (t == 0)
            return 0;
        if (t >= slices)
            return parts;
        const long long from = total / slices * t + total % slices * t / slices;
        return static_cast<int>(std::lower_bound(before, before + parts, from) - before);
    };
    const auto solve_part = [&](int k) {
        if (skip_whole && whole[k])
            return false;
        const int first = ptr[k];
        const int s = ptr[k + 1] - first;
        const int w = band_of[k];
        // Each thread's band grows to the largest part it takes (the
        // largest part of the set on one thread only).
        std::vector<double>& work = set.band_work[static_cast<size_t>(omp_get_thread_num())];
        const size_t need = band_rows_work(s, w);
        if (work.size() < need)
            work.resize(need);
        if (!band_rows_solve(dcol + 4 * first, dval + 4 * first, ddiag + first, drhs + first, first, s, w,
                             reach + first, work.data()))
            return true;
        return false;
    };
    const bool failed = parallel_any(0, slices, threads, [&](int t) {
        bool any = false;
        for (int k = slice_start(t); k < slice_start(t + 1); ++k)
            any = solve_part(k) || any;
        return any;
    });
    return !failed;
}

// A later sub-step of a step whose quiet cells were solved whole: the
// cells that moved are solved as a set of their own, the faces they share
// with the quiet cells held at the discharges of the first sub-step (a
// quiet cell's faces all keep theirs over the step; linearised again in a
// moving neighbour alone, they would leave the quiet cell explicit in
// them). The set is made at the first such sub-step, with this set's
// `place` lent to it for the step, and keeps its warm starts and coarse
// levels from step to step while it holds the same cells. Each solve's
// changes go back to this set's places, for the next step's quiet test and
// warm starts.
bool solve_moving(const ade_grid& g, double dt, const double* depth, double* qx, double* qy,
                  ade_stiff_set& set)
{
    if (!set.moving)
        set.moving = std::make_unique<ade_stiff_set>();
    ade_stiff_set& mv = *set.moving;
    const int m = static_cast<int>(set.cells.size());
    const bool threads = amg_parallel(m);
    if (!set.places_lent) {
        const unsigned char* quiet = set.place_whole.data();
        const int* cells = set.cells.data();
        int* place = set.place.data();
        parallel_for(0, m, threads, [&](int j) { place[cells[j]] = ade_held_cell; });
        parallel_list(m, parallel_by_blocks(m), set.moving_places, set.block_counts, [&](int j) { return !quiet[j]; });
        const int k = static_cast<int>(set.moving_places.size());
        const int* at = set.moving_places.data();
        mv.marked.resize(static_cast<size_t>(k));
        int* marked = mv.marked.data();
        parallel_for(0, k, threads, [&](int f) { marked[f] = cells[at[f]]; });
        std::swap(set.place, mv.place);
        set.places_lent = true;
        take_marked(mv);
        mv.direct_band = set.direct_band;
        mv.iteration_cap = set.iteration_cap;
        mv.quiet_change = 0.0;
        mv.retry = false;
        const int drain = set.drain_cell;
        mv.drain_cell = drain > 0 && mv.place[static_cast<size_t>(drain)] >= 0 ? drain : 0;
    }
    mv.sub_step = set.sub_step;
    mv.step = set.step;
    // The moving cells' parts are eliminated in this set's bands (they are
    // pieces of its parts, seldom needing more), not in bands of their own.
    std::swap(set.band_work, mv.band_work);
    const bool solved = ade_solve_stiff(g, dt, depth, qx, qy, mv);
    std::swap(set.band_work, mv.band_work);
    if (!solved)
        return false;
    set.solved = mv.solved;
    const int slot = mv.last_slot;
    const int* at = set.moving_places.data();
    const int k = static_cast<int>(set.moving_places.size());
    float* to = set.last_delta.data();
    const float* from = mv.last_delta.data();
    parallel_for(0, k, threads, [&](int f) {
        to[ade_warm_starts * static_cast<size_t>(at[f]) + slot] = from[ade_warm_starts * static_cast<size_t>(f) + slot];
    });
    set.slot_dt[slot] = mv.slot_dt[slot];
    set.last_slot = slot;
    if (mv.drain_cell > 0) {
        set.drained = mv.drained;
        set.drain_whole = false;
    }
    return true;
}

} // namespace

bool ade_solve_stiff(const ade_grid& g, double dt, const double* depth, double* qx, double* qy,
                     ade_stiff_set& set)
{
    // A step tried again starts from its first sub-step: the set takes
    // back its places.
    if (set.sub_step == 0)
        ade_end_stiff_step(set);
    const double sub_dt = dt;
    const double area = g.dx * g.dx;
    const int m = static_cast<int>(set.cells.size());
    const int* cells = set.cells.data();
    const int* place = set.place.data();
    if (set.fresh)
        ade_split_stiff_set(g, set);
    // A quiet cell is solved once, for the whole step; the sweeps of the
    // later sub-steps carry the discharges of that solve, and the cells
    // that moved are solved there as a set of their own. A set of quiet
    // cells alone takes the whole step as its sub-step.
    set.solved = 0;
    if (set.sub_step > 0 && set.whole_step)
        return true;
    if (set.sub_step > 0 && set.any_whole && set.split_moving)
        return solve_moving(g, dt, depth, qx, qy, set);
    const int* row = set.row.data();
    if (set.sub_step == 0) {
        set.whole_step = false;
        set.any_whole = false;
        set.split_moving = false;
        set.drain_whole = false;
    }
    if (set.sub_step == 0 && !set.retry && set.step > 1.01 * dt && set.slot_dt[1] > 0.0) {
        // Each cell's fastest change in the last step's solves, over the
        // step. A direct part all of whose cells changed by less than the
        // quiet change is quiet (a cell new to the set, with no history,
        // does not keep it from being so); elsewhere a cell is quiet when it
        // changed by less than the still change, and has a history.
        set.place_whole.resize(static_cast<size_t>(m));
        unsigned char* quiet = set.place_whole.data();
        set.scale.resize(static_cast<size_t>(m));
        double* change = set.scale.data(); // the rows' scales are set below
        const unsigned char* is_new = set.place_new.data();
        const float* delta = set.last_delta.data();
        const bool threads = amg_parallel(m);
        // Each direct row's change, in its right-hand side until the rows
        // are made below.
        double* row_change = set.drhs.data();
        parallel_for(0, m, threads, [&](int j) {
            double fastest = 0.0;
            for (int k = 0; k < ade_warm_starts; ++k)
                if (set.slot_dt[k] > 0.0)
                    fastest =
                        std::max(fastest, std::fabs(delta[ade_warm_starts * static_cast<size_t>(j) + k]) /
                                              set.slot_dt[k]);
            change[j] = fastest * set.step;
            if (row[j] < 0)
                row_change[-1 - row[j]] = change[j];
        });
        const int* part_ptr = set.part_ptr.data();
        unsigned char* part_whole = set.part_whole.data();
        parallel_for(0, static_cast<int>(set.part_whole.size()), threads, [&](int k) {
            unsigned char whole = 1;
            for (int q = part_ptr[k]; q < part_ptr[k + 1]; ++q)
                if (row_change[q] >= set.quiet_change)
                    whole = 0;
            part_whole[k] = whole;
        });
        const int* drow_part = set.drow_part.data();
        int moving = parallel_count(0, m, threads, [&](int j) {
            quiet[j] = (row[j] < 0 && part_whole[drow_part[-1 - row[j]]]) ||
                       (!is_new[j] && change[j] < ade_still_share * set.quiet_change);
            return !quiet[j];
        });
        for (const unsigned char w : set.part_whole)
            set.whole_parts += w;
        if (moving == 0) {
            set.whole_step = true;
            ++set.whole_steps;
            dt = set.step;
        } else {
            set.any_whole = moving < m;
        }
    }
    // A quiet place: solved at sub-step 0 over the step.
    bool some_whole = set.any_whole && !set.whole_step;
    const unsigned char* place_whole = set.place_whole.data();
    const auto whole_place = [&](int j) { return some_whole && place_whole[j]; };
    const unsigned char* skip = some_whole && set.sub_step > 0 ? place_whole : nullptr;
    const int* nbr = set.nbr.data();
    const int* nbr_cell = set.nbr_cell.data();
    set.scale.resize(static_cast<size_t>(m));
    double* scale = set.scale.data();
    // The multigrid's rows: every place's own while no part is solved
    // directly, else those of the wide parts.
    const int mi = set.amg_rows;
    const bool all_amg = mi == m;
    amg_system& amg = set.amg;
    amg_level0(amg, mi, 4);
    amg_level& sys = amg.level[0];
    int* col = sys.col.data();
    double* val = sys.val.data();
    double* diag = sys.diag.data();
    double* rhs = sys.b.data();
    double* x = sys.x.data();
    int* dcol = set.dcol.data();
    double* dval = set.dval.data();
    double* ddiag = set.ddiag.data();
    double* drhs = set.drhs.data();
    const int slot = std::min(std::max(set.sub_step, 0), ade_warm_starts - 1);
    const double grow = set.slot_dt[slot] > 0.0 ? dt / set.slot_dt[slot] : 1.0;
    const float* last_delta = set.last_delta.data() + slot;
    const bool threads = amg_parallel(m);

    // The faces out of every stiff cell in x and y, then the faces into it
    // from cells outside the set in x and y (a face in from a stiff cell is
    // that cell's face out), each kind as discharges, a and b of every place
    // in turn (a face in is there only where the neighbour is outside the
    // set). On a plain grid they run in vector loops.
    const bool plain = g.plain() && g.retent;
    const std::vector<int>& in_x = set.from_outside[ade_x];
    const std::vector<int>& in_y = set.from_outside[ade_y];
    const int nx = static_cast<int>(in_x.size());
    const int ny = static_cast<int>(in_y.size());
    // The faces out take 3 m values each direction; the faces in from
    // outside, 3 for each place of their list (at the place's position in
    // it, set.outside_at).
    set.face_work.resize(6 * static_cast<size_t>(m) + 3 * static_cast<size_t>(nx + ny));
    double* fw = set.face_work.data();
    const int* outside_at = set.outside_at.data();
    // Where face `kind` of a place is kept, and how far apart its
    // discharge, a and b lie.
    const auto kind_at = [&](int kind) {
        return kind < 2 ? fw + 3 * static_cast<size_t>(kind) * m
                        : fw + 6 * static_cast<size_t>(m) + (kind == 3 ? 3 * static_cast<size_t>(nx) : 0);
    };
    const auto stride_of = [&](int kind) { return kind < 2 ? m : kind == 2 ? nx : ny; };
    const auto index_of = [&](int kind, int j) { return kind < 2 ? j : outside_at[2 * j + (kind - 2)]; };
    if (plain) {
        const int blocks = amg_blocks(m);
        parallel_for(0, blocks, threads, [&](int k) {
            const int lo = k * amg_block;
            const int hi = std::min(m, lo + amg_block);
            for (const ade_direction dir : {ade_x, ade_y}) {
                double* out = kind_at(dir);
                plain_stiff_faces(lo, hi, cells, nbr_cell + (dir == ade_x ? 1 : 3), depth, g.z, g.rough, g.retent,
                                  g.dx, out, out + m, out + 2 * m, skip);
            }
            // The faces in from outside, in the same share of their lists.
            const auto share = [&](int n, int b) { return static_cast<int>(static_cast<long long>(n) * b / blocks); };
            double* ix = kind_at(2);
            double* iy = kind_at(3);
            plain_stiff_in(share(nx, k), share(nx, k + 1), in_x.data(), cells, nbr_cell, depth, g.z, g.rough,
                           g.retent, g.dx, ix, ix + nx, ix + 2 * nx);
            plain_stiff_in(share(ny, k), share(ny, k + 1), in_y.data(), cells, nbr_cell + 2, depth, g.z, g.rough,
                           g.retent, g.dx, iy, iy + ny, iy + 2 * ny);
        });
    } else {
        parallel_for(0, m, threads, [&](int j) {
            if (skip && skip[j])
                return;
            const int c = cells[j];
            const auto put = [&](int kind, const ade_face_line& f) {
                double* at = kind_at(kind) + index_of(kind, j);
                const int apart = stride_of(kind);
                at[0] = f.q0;
                at[apart] = f.a;
                at[2 * apart] = f.b;
            };
            put(0, stiff_face(g, depth, ade_x, c, g.right[c]));
            put(1, stiff_face(g, depth, ade_y, c, g.below[c]));
            if (nbr[4 * j] == -1)
                put(2, stiff_face(g, depth, ade_x, nbr_cell[4 * j], c));
            if (nbr[4 * j + 2] == -1)
                put(3, stiff_face(g, depth, ade_y, nbr_cell[4 * j + 2], c));
        });
    }
    // Face `kind` of place j.
    const auto line = [&](int kind, int j) {
        const double* at = kind_at(kind) + index_of(kind, j);
        const int apart = stride_of(kind);
        return ade_face_line{at[0], at[apart], at[2 * apart]};
    };

    // The area of cell c that holds water (a blocked share holds none).
    const auto open_area = [&](int c) {
        return g.block_frac && g.block_frac[c] < 1.0 ? area * (1.0 - g.block_frac[c]) : area;
    };

    // A quiet cell whose face draws on a cell outside the set faster than
    // that cell could give over the step moves (see ade_held_face_draw);
    // a set of quiet cells alone then takes its sub-step again.
    if (set.sub_step == 0 && (some_whole || set.whole_step)) {
        unsigned char* quiet = set.place_whole.data();
        const auto drains = [&](int u, double q) {
            return q * set.step > ade_held_face_draw * depth[u] * open_area(u);
        };
        const int moved = parallel_count(0, m, threads, [&](int j) {
            if (!quiet[j])
                return false;
            const int* nb = nbr + 4 * j;
            const int* nc = nbr_cell + 4 * j;
            const bool draws = (nb[1] == -1 && drains(nc[1], -line(ade_x, j).q0)) ||
                               (nb[3] == -1 && drains(nc[3], -line(ade_y, j).q0)) ||
                               (nb[0] == -1 && drains(nc[0], line(2 + ade_x, j).q0)) ||
                               (nb[2] == -1 && drains(nc[2], line(2 + ade_y, j).q0));
            if (draws)
                quiet[j] = 0;
            return draws;
        });
        if (moved > 0 && set.whole_step) {
            set.whole_step = false;
            --set.whole_steps;
            set.any_whole = true;
            some_whole = true;
            dt = sub_dt;
        }
    }

    // A quiet cell joined to a moving one by a stiff face moves with it
    // (see ade_held_face_response); moving_places serves as the stack.
    if (some_whole) {
        unsigned char* quiet = set.place_whole.data();
        // Face e of place j joins it to place p strongly.
        const auto strong = [&](int j, int e, int p) {
            const ade_direction dir = e < 2 ? ade_x : ade_y;
            const ade_face_line f = (e & 1) ? line(dir, j) : line(dir, p);
            const double most = std::max(f.a, -f.b) * dt;
            return most / open_area(cells[j]) >= ade_held_face_response ||
                   most / open_area(cells[p]) >= ade_held_face_response;
        };
        // The quiet places joined strongly to a moving one, found on all
        // threads for a large set, move first; the walk goes on from them.
        std::vector<int>& stack = set.moving_places;
        stack.resize(static_cast<size_t>(m));
        int* first = stack.data();
        parallel_for(0, m, threads, [&](int j) {
            int joined = 0;
            if (quiet[j])
                for (int e = 0; e < 4; ++e) {
                    const int p = nbr[4 * j + e];
                    if (p >= 0 && !quiet[p] && strong(j, e, p))
                        joined = 1;
                }
            first[j] = joined;
        });
        int n = 0;
        for (int j = 0; j < m; ++j)
            if (first[j])
                first[n++] = j;
        stack.resize(static_cast<size_t>(n));
        for (const int j : stack)
            quiet[j] = 0;
        while (!stack.empty()) {
            const int j = stack.back();
            stack.pop_back();
            const int* nb = nbr + 4 * j;
            for (int e = 0; e < 4; ++e) {
                const int p = nb[e];
                if (p >= 0 && quiet[p] && strong(j, e, p)) {
                    quiet[p] = 0;
                    stack.push_back(p);
                }
            }
        }
        int moving = parallel_count(0, m, threads, [&](int j) { return !quiet[j]; });
        set.split_moving = moving <= ade_moving_share * m;
        if (!set.split_moving) {
            // Too many to gain from a set of their own: the quiet direct
            // parts alone are solved whole, the others at every sub-step.
            const unsigned char* part_whole = set.part_whole.data();
            const int* drow_part = set.drow_part.data();
            moving = parallel_count(0, m, threads, [&](int j) {
                quiet[j] = row[j] < 0 && part_whole[drow_part[-1 - row[j]]];
                return !quiet[j];
            });
        }
        if (moving == m) {
            set.any_whole = false;
            some_whole = false;
        }
    }

    // Row of cell c, each term times dt over the cell's open area (so that
    // the row is in metres): dh_c = dt / A (the discharges in minus out at
    // the end of the sub-step), each linearised about the start; cells
    // outside the set keep their depths. Entries: west, east, north, south.
    // The draining outlet, when it is one of the cells, drains Q(h) at the
    // end of the sub-step, linearised as Q + 5/3 Q / h dh.
    const int drain = set.drain_cell;
    const double drain_q = drain > 0 ? ade_outlet_discharge(g, depth[drain]) : 0.0;
    const double drain_dq = drain > 0 && depth[drain] > 0.0 ? 5.0 / 3.0 * drain_q / depth[drain] : 0.0;
    parallel_for(0, m, threads, [&](int j) {
        if (skip && skip[j])
            return;
        const bool whole = whole_place(j);
        const int c = cells[j];
        const double s = (whole ? set.step : dt) / open_area(c);
        scale[j] = s;
        double d = 0.0;
        double r = 0.0;
        const int* nb = nbr + 4 * j; // places of the neighbours in the set, or below 0
        double v[4];
        for (const ade_direction dir : {ade_x, ade_y}) {
            // A face to or from a held cell keeps its discharge.
            const double* q = dir == ade_x ? qx : qy;
            const int e = dir == ade_x ? 1 : 3;
            const ade_face_line out = nb[e] == ade_held_cell ? ade_face_line{q[c], 0.0, 0.0} : line(dir, j);
            d += out.a;
            r -= out.q0;
            v[e] = s * out.b;
            const int w = dir == ade_x ? 0 : 2;
            const int p = nb[w];
            const ade_face_line in = p >= 0               ? line(dir, p)
                                     : p == -1            ? line(2 + dir, j)
                                     : p == ade_held_cell ? ade_face_line{q[nbr_cell[4 * j + w]], 0.0, 0.0}
                                                          : ade_face_line();
            d -= in.b;
            r += in.q0;
            v[w] = -s * in.a;
        }
        if (c == drain) {
            d += drain_dq;
            r -= drain_q;
        }
        const int k = all_amg ? j : row[j];
        if (k >= 0) {
            for (int e = 0; e < 4; ++e) {
                col[4 * k + e] = nb[e] < 0 ? mi : all_amg ? nb[e] : row[nb[e]];
                val[4 * k + e] = nb[e] < 0 ? 0.0 : v[e];
            }
            diag[k] = 1.0 + s * d;
            rhs[k] = s * r;
            // Start from the change of the same sub-step in the last step,
            // for its length.
            x[k] = grow * last_delta[ade_warm_starts * j];
        } else {
            const int q = -1 - k;
            for (int e = 0; e < 4; ++e) {
                dcol[4 * q + e] = nb[e] < 0 ? -1 : -1 - row[nb[e]];
                dval[4 * q + e] = nb[e] < 0 ? 0.0 : v[e];
            }
            ddiag[q] = 1.0 + s * d;
            drhs[q] = s * r;
        }
    });

    set.solved = m;
    if (skip)
        for (size_t k = 0; k < set.part_whole.size(); ++k)
            if (set.part_whole[k])
                set.solved -= set.part_ptr[k + 1] - set.part_ptr[k];
    const bool direct_threads = threads || (set.part_band.size() > 1 && omp_get_max_threads() > 1 &&
                                            set.direct_work >= ade_direct_threads_work);
    if (!set.part_band.empty() && !solve_direct_parts(set, direct_threads, skip != nullptr))
        return false;

    // The start: the change of the same sub-step in the last step, or that
    // of the last solve, whichever leaves the smaller largest residual (an
    // inflow that comes at the start of each step favours the first, flow
    // that changes smoothly the second).
    bool residual_current = false; // level 0's r is that of x
    if (mi > 0 && slot != set.last_slot && set.slot_dt[set.last_slot] > 0.0) {
        const double same = amg_misfit(amg);
        const double g_last = dt / set.slot_dt[set.last_slot];
        const float* last = set.last_delta.data() + set.last_slot;
        const auto start_from = [&](const float* from, double scale) {
            parallel_for(0, m, threads, [&](int j) {
                const int k = all_amg ? j : row[j];
                if (k >= 0)
                    x[k] = scale * from[ade_warm_starts * j];
            });
        };
        start_from(last, g_last);
        residual_current = true;
        if (amg_misfit(amg) > same) {
            start_from(last_delta, grow);
            residual_current = false;
        }
    }

    // The coarse levels of the last set serve a set of the same cells, or
    // one that changed little; if its values have moved so far that the
    // solve does not converge within its iterations, they are built anew
    // from these values and the solve goes on from where it stopped.
    const bool reused = !set.fresh;
    const bool keep = set.fresh && set.keep_levels;
    set.fresh = false;
    ++set.solves;
    int iterations = 0;
    if (mi > 0) {
        // A new set that changed little keeps the last set's coarse levels,
        // each multigrid cell in its old aggregate (a cell new to the
        // multigrid in that of a neighbour, where it fits).
        const auto old_aggregates = [&] {
            int* agg = amg.level[0].agg.data();
            for (int j = 0; j < m; ++j)
                if (row[j] >= 0)
                    agg[row[j]] = set.place_agg[static_cast<size_t>(j)];
            return amg_reaggregate(amg);
        };
        bool built = false;
        if (reused) {
            amg_refresh(amg);
        } else if (keep && old_aggregates()) {
            amg_refresh(amg);
            ++set.kept_sets;
            ++set.kept_levels;
        } else {
            amg_setup(amg);
            ++set.setups;
            set.kept_sets = 0;
            built = true;
        }
        set.rows_current = true;
        bool done = amg_solve(amg, ade_stiff_tolerance, set.iteration_cap, residual_current);
        iterations = amg.iterations;
        if (!done && !built) {
            amg_setup(amg);
            ++set.setups;
            set.kept_sets = 0;
            done = amg_solve(amg, ade_stiff_tolerance, set.iteration_cap);
            iterations += amg.iterations;
        }
        x = sys.x.data(); // the solve may have given x other storage
        set.iterations += iterations;
        set.worst_iterations = std::max(set.worst_iterations, iterations);
        if (!done)
            return false;
    }

    // The depth change of place j (place m, outside the set, changes by 0).
    const auto dh = [&](int j) {
        if (all_amg)
            return x[j]; // x[m] is 0
        return j == m ? 0.0 : row[j] >= 0 ? x[row[j]] : drhs[-1 - row[j]];
    };
    // A cell the solve takes below zero (a pool falling so fast that the
    // line of its face to a nearly dry neighbour turns around and draws on
    // it) would fail the sweeps: the solve fails instead, so that the step
    // starts again with half the sub-step and the explicit cells keep their
    // Courant factor.
    if (parallel_any(0, m, threads,
                     [&](int j) { return !(skip && skip[j]) && depth[cells[j]] + dh(j) < -ade_dry_below; }))
        return false;
    set.slot_dt[slot] = dt;
    set.last_slot = slot;
    if (drain > 0 && !(skip && skip[place[drain]])) {
        const bool whole = set.whole_step || whole_place(place[drain]);
        set.drained = (whole ? set.step : dt) * (drain_q + drain_dq * dh(place[drain]));
        set.drain_whole = whole;
    } else if (drain == 0) {
        set.drained = 0.0;
    }

    // Discharges of the set's faces at the end of the sub-step: each face is
    // written once, by the cell it leaves (or, from a cell outside the set,
    // by the cell it enters).
    float* kept = set.last_delta.data() + slot;
    const double* slot_dt = set.slot_dt;
    parallel_for(0, m, threads, [&](int j) {
        if (skip && skip[j])
            return;
        const int c = cells[j];
        const double dj = dh(j);
        if (whole_place(j)) {
            // Its change over the step, kept for each slot at the slot's
            // length: the rate the next step's quiet test reads.
            float* v = set.last_delta.data() + ade_warm_starts * static_cast<size_t>(j);
            for (int k = 0; k < ade_warm_starts; ++k)
                v[k] = static_cast<float>(dj * (slot_dt[k] / set.step));
        } else {
            kept[ade_warm_starts * j] = static_cast<float>(dj);
        }
        for (const ade_direction dir : {ade_x, ade_y}) {
            double* q = dir == ade_x ? qx : qy;
            const ade_face_line out = line(dir, j);
            const int down = nbr[4 * j + (dir == ade_x ? 1 : 3)];
            if (down == ade_held_cell)
                continue;
            const int t = down >= 0 ? down : m;
            const double qo = out.q0 + out.a * dj + out.b * dh(t);
            q[c] = t == m ? not_drawn_from(out.q0, qo) : qo;
            if (nbr[4 * j + (dir == ade_x ? 0 : 2)] == -1) {
                const int up = nbr_cell[4 * j + (dir == ade_x ? 0 : 2)];
                const ade_face_line in = line(2 + dir, j);
                q[up] = -not_drawn_from(-in.q0, -(in.q0 + in.b * dj));
            }
        }
    });
    // A face toward a cell outside the set that its line turned around
    // carries nothing: the cell takes less (or gives more) than its solve
    // found. Where that would leave it below zero after the sweeps (a film
    // beside a pool, dipped by one sweep and not given back by the other),
    // the solve fails, as above, rather than the sweeps: the step starts
    // again with half the sub-step and the explicit cells keep their
    // Courant factor.
    const bool overdrawn = parallel_any(0, m, threads, [&](int j) {
        if (skip && skip[j])
            return false;
        const int c = cells[j];
        const int w = g.left[c];
        const int n = g.above[c];
        const double net = ((w != 0 ? qx[w] : 0.0) - qx[c]) + ((n != 0 ? qy[n] : 0.0) - qy[c]);
        const double held = whole_place(j) ? set.step : dt;
        return depth[c] + net * held / open_area(c) < -ade_dry_below;
    });
    return !overdrawn;
}
