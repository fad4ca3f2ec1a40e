// The stiff cells of an ADE sub-step: the cells whose faces answer a change
// of depth too fast for an explicit update (level pools and ponds, pits,
// flat floodplains, the nearly level corner round an outlet, where much
// water crosses small drops). They are updated together by one linearised
// backward-Euler solve over both directions' faces, however many they are
// (an aggregation multigrid keeps its cost close to linear in their
// number); the sweeps then carry the discharges of those faces, so every
// face is booked once and the two sweeps do not trade water through a pool.
#include <algorithm>
#include <vector>

#include "overland/ade/ade_kernels.h"
#include "overland/stiff/ade_solve_stiff_steps.h"
#include "overland/stiff/ade_stiff_set.h"
#include "overland/stiff/ade_stiff_solve.h"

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
        ade_choose_quiet(set, row, dt);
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
    ade_stiff_sub_step s{g,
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
                         ade_stiff_face_store{set.face_work.data(), m, nx, ny, set.outside_at.data()}};
    ade_linearise_stiff_faces(s, in_x, in_y);
    if (set.sub_step == 0 && (s.some_whole || set.whole_step))
        ade_move_drawing_quiet(s, sub_dt);
    if (s.some_whole)
        ade_move_joined_quiet(s);

    const int drain_cell = set.drain_cell;
    const double drain_q = drain_cell > 0 ? ade_outlet_discharge(g, depth[drain_cell]) : 0.0;
    const ade_stiff_drain drain{
        drain_cell, drain_q,
        drain_cell > 0 && depth[drain_cell] > 0.0 ? 5.0 / 3.0 * drain_q / depth[drain_cell] : 0.0};
    ade_build_stiff_rows(s, qx, qy, drain, grow, last_delta);
    if (!ade_solve_stiff_rows(s, slot, grow, last_delta))
        return false;
    return ade_book_stiff_solution(s, qx, qy, slot, drain);
}
