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
#include <vector>

#include <omp.h>

#include "overland/ade/ade_kernels.h"
#include "overland/stiff/ade_stiff_faces.h"
#include "overland/stiff/ade_stiff_set.h"
#include "overland/stiff/ade_stiff_solve.h"

namespace
{

// A step is taken in several sub-steps when it is longer than the sub-step
// by more than this factor: a sub-step that is the step itself, but for
// the rounding of step / count, is the step.
constexpr double ade_several_sub_steps = 1.01;

// The faces of the set's places as one sub-step linearises them: the faces
// out of every stiff cell in x and y (kinds 0 and 1), then the faces into
// it from cells outside the set in x and y (kinds 2 and 3; a face in from a
// stiff cell is that cell's face out), each face as its discharge, a and b
// side by side (the rows and the booking read the three together). The
// faces out take 3 m values each direction; the faces in from outside, 3
// for each place of their list (at the place's position in it,
// set.outside_at).
struct stiff_face_store {
    double* fw;
    int m;
    int nx;
    int ny;
    const int* outside_at;

    // Where the faces of `kind` are kept.
    double* kind_at(int kind) const
    {
        return kind < 2 ? fw + 3 * static_cast<size_t>(kind) * m
                        : fw + 6 * static_cast<size_t>(m) + (kind == 3 ? 3 * static_cast<size_t>(nx) : 0);
    }
    int index_of(int kind, int j) const { return kind < 2 ? j : outside_at[2 * j + (kind - 2)]; }
    // Face `kind` of place j: its discharge, a and b.
    double* at(int kind, int j) const { return kind_at(kind) + 3 * static_cast<size_t>(index_of(kind, j)); }
    ade_face_line line(int kind, int j) const
    {
        const double* f = at(kind, j);
        return ade_face_line{f[0], f[1], f[2]};
    }
};

// What the parts of one solve share: the set, its places and their faces.
struct stiff_solve {
    const ade_grid& g;
    const double* depth;
    ade_stiff_set& set;
    int m;
    const int* cells;
    const int* nbr;      // see ade_stiff_set
    const int* nbr_cell; // see ade_stiff_set
    const int* row;
    bool threads;
    double area;
    double dt;            // the sub-step, or the step for a set of quiet cells alone
    bool some_whole;      // some places, not all, are solved over the step
    const unsigned char* place_whole; // see ade_stiff_set
    const unsigned char* skip; // the places a later sub-step passes over (or none)
    stiff_face_store faces;

    // A quiet place: solved at sub-step 0 over the step.
    bool whole_place(int j) const { return some_whole && place_whole[j]; }
    // The area of cell c that holds water (a blocked share holds none).
    double open_area(int c) const
    {
        return g.block_frac && g.block_frac[c] < 1.0 ? area * (1.0 - g.block_frac[c]) : area;
    }
    bool skipped(int j) const { return skip && skip[j]; }
};

// At the first sub-step of a step, the places quiet enough to be solved
// once for the whole step (set.place_whole); a set of quiet places alone
// takes the whole step as its sub-step (dt becomes the step).
void choose_quiet(ade_stiff_set& set, const int* row, double& dt)
{
    const int m = static_cast<int>(set.cells.size());
    // Each cell's fastest change in the last step's solves, over the
    // step. A direct part all of whose cells changed by less than the
    // quiet change is quiet (a cell new to the set, with no history,
    // does not keep it from being so); elsewhere a cell is quiet when it
    // changed by less than the still change, and has a history.
    set.place_whole.resize(static_cast<size_t>(m));
    unsigned char* quiet = set.place_whole.data();
    set.scale.resize(static_cast<size_t>(m));
    double* change = set.scale.data(); // scratch until the solve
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
                fastest = std::max(fastest,
                                   std::fabs(delta[ade_warm_starts * static_cast<size_t>(j) + k]) / set.slot_dt[k]);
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

// The faces of the sub-step into s.faces (places s.skip passes over are
// left out). On a plain grid they run in vector loops.
void linearise_faces(const stiff_solve& s, const std::vector<int>& in_x, const std::vector<int>& in_y)
{
    const ade_grid& g = s.g;
    const int m = s.m;
    const int nx = s.faces.nx;
    const int ny = s.faces.ny;
    const int* cells = s.cells;
    const int* nbr = s.nbr;
    const int* nbr_cell = s.nbr_cell;
    const double* depth = s.depth;
    const unsigned char* skip = s.skip;
    const stiff_face_store& faces = s.faces;
    if (g.plain() && g.retent) {
        const int blocks = amg_blocks(m);
        parallel_for(0, blocks, s.threads, [&](int k) {
            const int lo = k * amg_block;
            const int hi = std::min(m, lo + amg_block);
            for (const ade_direction dir : {ade_x, ade_y}) {
                ade_plain_stiff_faces(lo, hi, cells, nbr_cell + (dir == ade_x ? 1 : 3), depth, g.z, g.rough,
                                      g.retent, g.dx, faces.kind_at(dir), skip);
            }
            // The faces in from outside, in the same share of their lists.
            const auto share = [&](int n, int b) { return static_cast<int>(static_cast<long long>(n) * b / blocks); };
            ade_plain_stiff_in(share(nx, k), share(nx, k + 1), in_x.data(), cells, nbr_cell, depth, g.z, g.rough,
                               g.retent, g.dx, faces.kind_at(2));
            ade_plain_stiff_in(share(ny, k), share(ny, k + 1), in_y.data(), cells, nbr_cell + 2, depth, g.z,
                               g.rough, g.retent, g.dx, faces.kind_at(3));
        });
        return;
    }
    parallel_for(0, m, s.threads, [&](int j) {
        if (skip && skip[j])
            return;
        const int c = cells[j];
        const auto put = [&](int kind, const ade_face_line& f) {
            double* at = faces.at(kind, j);
            at[0] = f.q0;
            at[1] = f.a;
            at[2] = f.b;
        };
        put(0, ade_stiff_face(g, depth, ade_x, c, g.right[c]));
        put(1, ade_stiff_face(g, depth, ade_y, c, g.below[c]));
        if (nbr[4 * j] == -1)
            put(2, ade_stiff_face(g, depth, ade_x, nbr_cell[4 * j], c));
        if (nbr[4 * j + 2] == -1)
            put(3, ade_stiff_face(g, depth, ade_y, nbr_cell[4 * j + 2], c));
    });
}

// A quiet cell whose face draws on a cell outside the set faster than
// that cell could give over the step moves (see ade_held_face_draw);
// a set of quiet cells alone then takes its sub-step again (s.dt becomes
// sub_dt).
void move_drawing_quiet(stiff_solve& s, double sub_dt)
{
    ade_stiff_set& set = s.set;
    unsigned char* quiet = set.place_whole.data();
    const double* depth = s.depth;
    const auto drains = [&](int u, double q) {
        return q * set.step > ade_held_face_draw * depth[u] * s.open_area(u);
    };
    const int moved = parallel_count(0, s.m, s.threads, [&](int j) {
        if (!quiet[j])
            return false;
        const int* nb = s.nbr + 4 * j;
        const int* nc = s.nbr_cell + 4 * j;
        const bool draws = (nb[1] == -1 && drains(nc[1], -s.faces.line(ade_x, j).q0)) ||
                           (nb[3] == -1 && drains(nc[3], -s.faces.line(ade_y, j).q0)) ||
                           (nb[0] == -1 && drains(nc[0], s.faces.line(2 + ade_x, j).q0)) ||
                           (nb[2] == -1 && drains(nc[2], s.faces.line(2 + ade_y, j).q0));
        if (draws)
            quiet[j] = 0;
        return draws;
    });
    if (moved > 0 && set.whole_step) {
        set.whole_step = false;
        --set.whole_steps;
        set.any_whole = true;
        s.some_whole = true;
        s.dt = sub_dt;
    }
}

// A quiet cell joined to a moving one by a stiff face moves with it
// (see ade_held_face_response); moving_places serves as the stack. Then
// whether the moving cells are solved as a set of their own at the later
// sub-steps (set.split_moving).
void move_joined_quiet(stiff_solve& s)
{
    ade_stiff_set& set = s.set;
    const int m = s.m;
    const int* nbr = s.nbr;
    const int* row = s.row;
    const bool threads = s.threads;
    unsigned char* quiet = set.place_whole.data();
    // Face e of place j joins it to place p strongly.
    const auto strong = [&](int j, int e, int p) {
        const ade_direction dir = e < 2 ? ade_x : ade_y;
        const ade_face_line f = (e & 1) ? s.faces.line(dir, j) : s.faces.line(dir, p);
        const double most = std::max(f.a, -f.b) * s.dt;
        return most / s.open_area(s.cells[j]) >= ade_held_face_response ||
               most / s.open_area(s.cells[p]) >= ade_held_face_response;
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
        s.some_whole = false;
    }
}

// The draining outlet's discharge at the start of the sub-step and its
// response to the outlet cell's depth (Q + 5/3 Q / h dh).
struct stiff_drain {
    int cell;
    double q;
    double dq;
};

// Row of cell c, each term times dt over the cell's open area (so that
// the row is in metres): dh_c = dt / A (the discharges in minus out at
// the end of the sub-step), each linearised about the start; cells
// outside the set keep their depths. Entries: west, east, north, south.
// The draining outlet, when it is one of the cells, drains Q(h) at the
// end of the sub-step, linearised as Q + 5/3 Q / h dh. The multigrid's
// rows start from the change of the same sub-step in the last step
// (last_delta, the slot's), for its length (times grow).
void build_rows(const stiff_solve& s, const double* qx, const double* qy, const stiff_drain& drain, double grow,
                const float* last_delta)
{
    ade_stiff_set& set = s.set;
    const int* nbr = s.nbr;
    const int* row = s.row;
    const int mi = set.amg_rows;
    const bool all_amg = mi == s.m;
    amg_level& sys = set.amg.level[0];
    int* col = sys.col.data();
    double* val = sys.val.data();
    double* diag = sys.diag.data();
    double* rhs = sys.b.data();
    double* x = sys.x.data();
    int* dcol = set.dcol.data();
    double* dval = set.dval.data();
    double* ddiag = set.ddiag.data();
    double* drhs = set.drhs.data();
    parallel_for(0, s.m, s.threads, [&](int j) {
        if (s.skipped(j))
            return;
        const bool whole = s.whole_place(j);
        const int c = s.cells[j];
        const double sc = (whole ? set.step : s.dt) / s.open_area(c);
        double d = 0.0;
        double r = 0.0;
        const int* nb = nbr + 4 * j; // places of the neighbours in the set, or below 0
        double v[4];
        for (const ade_direction dir : {ade_x, ade_y}) {
            // A face to or from a held cell keeps its discharge.
            const double* q = dir == ade_x ? qx : qy;
            const int e = dir == ade_x ? 1 : 3;
            const ade_face_line out = nb[e] == ade_held_cell ? ade_face_line{q[c], 0.0, 0.0} : s.faces.line(dir, j);
            d += out.a;
            r -= out.q0;
            v[e] = sc * out.b;
            const int w = dir == ade_x ? 0 : 2;
            const int p = nb[w];
            const ade_face_line in = p >= 0               ? s.faces.line(dir, p)
                                     : p == -1            ? s.faces.line(2 + dir, j)
                                     : p == ade_held_cell ? ade_face_line{q[s.nbr_cell[4 * j + w]], 0.0, 0.0}
                                                          : ade_face_line();
            d -= in.b;
            r += in.q0;
            v[w] = -sc * in.a;
        }
        if (c == drain.cell) {
            d += drain.dq;
            r -= drain.q;
        }
        const int k = all_amg ? j : row[j];
        if (k >= 0) {
            for (int e = 0; e < 4; ++e) {
                col[4 * k + e] = nb[e] < 0 ? mi : all_amg ? nb[e] : row[nb[e]];
                val[4 * k + e] = nb[e] < 0 ? 0.0 : v[e];
            }
            diag[k] = 1.0 + sc * d;
            rhs[k] = sc * r;
            x[k] = grow * last_delta[ade_warm_starts * j];
        } else {
            const int q = -1 - k;
            for (int e = 0; e < 4; ++e) {
                dcol[4 * q + e] = nb[e] < 0 ? -1 : -1 - row[nb[e]];
                dval[4 * q + e] = nb[e] < 0 ? 0.0 : v[e];
            }
            ddiag[q] = 1.0 + sc * d;
            drhs[q] = sc * r;
        }
    });
}

// Solves the rows: the direct parts, then the multigrid's rows from the
// better of two starts. False when either fails.
bool solve_rows(const stiff_solve& s, int slot, double grow, const float* last_delta)
{
    ade_stiff_set& set = s.set;
    const int m = s.m;
    const int* row = s.row;
    const bool threads = s.threads;
    const int mi = set.amg_rows;
    const bool all_amg = mi == m;
    amg_system& amg = set.amg;
    amg_level& sys = amg.level[0];
    double* x = sys.x.data();

    set.solved = m;
    if (s.skip)
        for (size_t k = 0; k < set.part_whole.size(); ++k)
            if (set.part_whole[k])
                set.solved -= set.part_ptr[k + 1] - set.part_ptr[k];
    const bool direct_threads = threads || (set.part_band.size() > 1 && omp_get_max_threads() > 1 &&
                                            set.direct_work >= ade_direct_threads_work);
    if (!set.part_band.empty() && !ade_solve_direct_parts(set, direct_threads, s.skip != nullptr))
        return false;

    // The start: the change of the same sub-step in the last step, or that
    // of the last solve, whichever leaves the smaller largest residual (an
    // inflow that comes at the start of each step favours the first, flow
    // that changes smoothly the second).
    bool residual_current = false; // the multigrid's residual is that of x
    if (mi > 0 && slot != set.last_slot && set.slot_dt[set.last_slot] > 0.0) {
        const double same = amg_misfit(amg);
        const double g_last = s.dt / set.slot_dt[set.last_slot];
        const float* last = set.last_delta.data() + set.last_slot;
        const auto start_from = [&](const float* from, double scale) {
            parallel_for(0, m, threads, [&](int j) {
                const int k = all_amg ? j : row[j];
                if (k >= 0)
                    x[k] = scale * from[ade_warm_starts * j];
            });
        };
        // The first start's residual is kept aside (in the vector that
        // holds the right-hand side during a solve, free until then), so
        // that taking that start back needs no third residual.
        std::swap(amg.res, amg.rhs);
        start_from(last, g_last);
        residual_current = true;
        if (amg_misfit(amg) > same) {
            start_from(last_delta, grow);
            std::swap(amg.res, amg.rhs);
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
    if (mi == 0)
        return true;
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
    int iterations = amg.iterations;
    if (!done && !built) {
        amg_setup(amg);
        ++set.setups;
        set.kept_sets = 0;
        done = amg_solve(amg, ade_stiff_tolerance, set.iteration_cap);
        iterations += amg.iterations;
    }
    set.iterations += iterations;
    set.worst_iterations = std::max(set.worst_iterations, iterations);
    return done;
}

// Books the solution: the drained volume, each place's change for the next
// warm starts and quiet test, and the discharges of the set's faces at the
// end of the sub-step into qx and qy. False (the step starts again) when a
// cell would fall below zero.
bool book_solution(const stiff_solve& s, double* qx, double* qy, int slot, const stiff_drain& drain)
{
    ade_stiff_set& set = s.set;
    const double* depth = s.depth;
    const int m = s.m;
    const int* cells = s.cells;
    const int* nbr = s.nbr;
    const int* row = s.row;
    const int* place = set.place.data();
    const bool threads = s.threads;
    const bool all_amg = set.amg_rows == m;
    const double* x = set.amg.level[0].x.data();
    const double* drhs = set.drhs.data();
    // The depth change of every place, gathered from its row into one
    // array (place m, outside the set, changes by 0): the passes below read
    // each place's and its neighbours' without going through their rows.
    double* dh = set.scale.data();
    dh[m] = 0.0;
    // A cell the solve takes below zero (a pool falling so fast that the
    // line of its face to a nearly dry neighbour turns around and draws on
    // it) would fail the sweeps: the solve fails instead, so that the step
    // starts again with half the sub-step and the explicit cells keep their
    // Courant factor.
    if (parallel_any(0, m, threads, [&](int j) {
            const int k = all_amg ? j : row[j];
            const double d = k >= 0 ? x[k] : drhs[-1 - k];
            dh[j] = d;
            return !s.skipped(j) && depth[cells[j]] + d < -ade_dry_below;
        }))
        return false;
    set.slot_dt[slot] = s.dt;
    set.last_slot = slot;
    if (drain.cell > 0 && !s.skipped(place[drain.cell])) {
        const bool whole = set.whole_step || s.whole_place(place[drain.cell]);
        set.drained = (whole ? set.step : s.dt) * (drain.q + drain.dq * dh[place[drain.cell]]);
        set.drain_whole = whole;
    } else if (drain.cell == 0) {
        set.drained = 0.0;
    }

    // Discharges of the set's faces at the end of the sub-step: each face is
    // written once, by the cell it leaves (or, from a cell outside the set,
    // by the cell it enters).
    float* kept = set.last_delta.data() + slot;
    const double* slot_dt = set.slot_dt;
    // A face toward a cell outside the set that its line turned around
    // carries nothing: the cell takes less (or gives more) than its solve
    // found. Where that would leave it below zero after the sweeps (a film
    // beside a pool, dipped by one sweep and not given back by the other),
    // the solve fails, as above, rather than the sweeps: the step starts
    // again with half the sub-step and the explicit cells keep their
    // Courant factor.
    const auto overdrawn_at = [&](int j) {
        const int c = cells[j];
        const int w = s.nbr_cell[4 * j];     // g.left[c], kept beside the place
        const int n = s.nbr_cell[4 * j + 2]; // g.above[c]
        const double net = ((w != 0 ? qx[w] : 0.0) - qx[c]) + ((n != 0 ? qy[n] : 0.0) - qy[c]);
        const double held = s.whole_place(j) ? set.step : s.dt;
        return depth[c] + net * held / s.open_area(c) < -ade_dry_below;
    };
    // On one thread a place's test follows its own faces: the four
    // discharges it reads are then final (its faces out and in from
    // outside are its own to write, and the places west and north of it
    // came before it).
    const bool serial = !threads || omp_get_max_threads() == 1;
    bool overdrawn = false;
    parallel_for(0, m, threads && !serial, [&](int j) {
        if (s.skipped(j))
            return;
        const int c = cells[j];
        const double dj = dh[j];
        if (s.whole_place(j)) {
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
            const ade_face_line out = s.faces.line(dir, j);
            const int down = nbr[4 * j + (dir == ade_x ? 1 : 3)];
            if (down != ade_held_cell) {
                const int t = down >= 0 ? down : m;
                const double qo = out.q0 + out.a * dj + out.b * dh[t];
                q[c] = t == m ? ade_not_drawn_from(out.q0, qo) : qo;
            }
            if (nbr[4 * j + (dir == ade_x ? 0 : 2)] == -1) {
                const int up = s.nbr_cell[4 * j + (dir == ade_x ? 0 : 2)];
                const ade_face_line in = s.faces.line(2 + dir, j);
                q[up] = -ade_not_drawn_from(-in.q0, -(in.q0 + in.b * dj));
            }
        }
        if (serial && overdrawn_at(j))
            overdrawn = true;
    });
    if (!serial)
        overdrawn = parallel_any(0, m, threads, [&](int j) { return !s.skipped(j) && overdrawn_at(j); });
    return !overdrawn;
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
    const int m = static_cast<int>(set.cells.size());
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
        return ade_solve_moving(g, dt, depth, qx, qy, set);
    const int* row = set.row.data();
    if (set.sub_step == 0) {
        set.whole_step = false;
        set.any_whole = false;
        set.split_moving = false;
        set.drain_whole = false;
    }
    if (set.sub_step == 0 && !set.retry && set.step > ade_several_sub_steps * dt && set.slot_dt[1] > 0.0)
        choose_quiet(set, row, dt);
    const bool some_whole = set.any_whole && !set.whole_step;
    set.scale.resize(static_cast<size_t>(m) + 1);
    // The multigrid's rows: every place's own while no part is solved
    // directly, else those of the wide parts.
    amg_level0(set.amg, set.amg_rows, 4);
    const int slot = std::min(std::max(set.sub_step, 0), ade_warm_starts - 1);
    const double grow = set.slot_dt[slot] > 0.0 ? dt / set.slot_dt[slot] : 1.0;
    const float* last_delta = set.last_delta.data() + slot;

    const std::vector<int>& in_x = set.from_outside[ade_x];
    const std::vector<int>& in_y = set.from_outside[ade_y];
    const int nx = static_cast<int>(in_x.size());
    const int ny = static_cast<int>(in_y.size());
    set.face_work.resize(6 * static_cast<size_t>(m) + 3 * static_cast<size_t>(nx + ny));
    stiff_solve s{g,
                  depth,
                  set,
                  m,
                  set.cells.data(),
                  set.nbr.data(),
                  set.nbr_cell.data(),
                  row,
                  amg_parallel(m),
                  g.dx * g.dx,
                  dt,
                  some_whole,
                  set.place_whole.data(),
                  some_whole && set.sub_step > 0 ? set.place_whole.data() : nullptr,
                  stiff_face_store{set.face_work.data(), m, nx, ny, set.outside_at.data()}};
    linearise_faces(s, in_x, in_y);
    if (set.sub_step == 0 && (s.some_whole || set.whole_step))
        move_drawing_quiet(s, sub_dt);
    if (s.some_whole)
        move_joined_quiet(s);

    const int drain_cell = set.drain_cell;
    const double drain_q = drain_cell > 0 ? ade_outlet_discharge(g, depth[drain_cell]) : 0.0;
    const stiff_drain drain{drain_cell, drain_q,
                            drain_cell > 0 && depth[drain_cell] > 0.0 ? 5.0 / 3.0 * drain_q / depth[drain_cell]
                                                                      : 0.0};
    build_rows(s, qx, qy, drain, grow, last_delta);
    if (!solve_rows(s, slot, grow, last_delta))
        return false;
    return book_solution(s, qx, qy, slot, drain);
}
