// The booking of a solve of the stiff set: the drained volume, the changes
// kept for the next warm starts and quiet tests, and the discharges of the
// set's faces for the sweeps to carry.
#include <omp.h>

#include "overland/stiff/ade_solve_stiff_steps.h"
#include "overland/stiff/ade_stiff_faces.h"

bool ade_book_stiff_solution(const ade_stiff_sub_step& s, double* qx, double* qy, int slot,
                             const ade_stiff_drain& drain)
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
