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

#include "overland/ade_kernels.h"
#include "overland/ade_stiff_faces.h"
#include "overland/ade_stiff_solve.h"

namespace
{

// A step is taken in several sub-steps when it is longer than the sub-step
// by more than this factor: a sub-step that is the step itself, but for
// the rounding of step / count, is the step.
constexpr double ade_several_sub_steps = 1.01;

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
        return ade_solve_moving(g, dt, depth, qx, qy, set);
    const int* row = set.row.data();
    if (set.sub_step == 0) {
        set.whole_step = false;
        set.any_whole = false;
        set.split_moving = false;
        set.drain_whole = false;
    }
    if (set.sub_step == 0 && !set.retry && set.step > ade_several_sub_steps * dt && set.slot_dt[1] > 0.0) {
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
                ade_plain_stiff_faces(lo, hi, cells, nbr_cell + (dir == ade_x ? 1 : 3), depth, g.z, g.rough, g.retent,
                                  g.dx, out, out + m, out + 2 * m, skip);
            }
            // The faces in from outside, in the same share of their lists.
            const auto share = [&](int n, int b) { return static_cast<int>(static_cast<long long>(n) * b / blocks); };
            double* ix = kind_at(2);
            double* iy = kind_at(3);
            ade_plain_stiff_in(share(nx, k), share(nx, k + 1), in_x.data(), cells, nbr_cell, depth, g.z, g.rough,
                           g.retent, g.dx, ix, ix + nx, ix + 2 * nx);
            ade_plain_stiff_in(share(ny, k), share(ny, k + 1), in_y.data(), cells, nbr_cell + 2, depth, g.z, g.rough,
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
            put(0, ade_stiff_face(g, depth, ade_x, c, g.right[c]));
            put(1, ade_stiff_face(g, depth, ade_y, c, g.below[c]));
            if (nbr[4 * j] == -1)
                put(2, ade_stiff_face(g, depth, ade_x, nbr_cell[4 * j], c));
            if (nbr[4 * j + 2] == -1)
                put(3, ade_stiff_face(g, depth, ade_y, nbr_cell[4 * j + 2], c));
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
    if (!set.part_band.empty() && !ade_solve_direct_parts(set, direct_threads, skip != nullptr))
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
            q[c] = t == m ? ade_not_drawn_from(out.q0, qo) : qo;
            if (nbr[4 * j + (dir == ade_x ? 0 : 2)] == -1) {
                const int up = nbr_cell[4 * j + (dir == ade_x ? 0 : 2)];
                const ade_face_line in = line(2 + dir, j);
                q[up] = -ade_not_drawn_from(-in.q0, -(in.q0 + in.b * dj));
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
