// The quiet places that would draw a neighbour outside the set dry over
// the step: they move.
#include "overland/stiff/ade_solve_stiff_steps.h"

// The discharge at the start of the sub-step is held over the whole step. East and south lines' q0
// flows out of j, so -q0 is what draws on the outside cell; west and north lines' q0 flows into j,
// so q0 is what draws on it.
void ade_move_drawing_quiet(ade_stiff_sub_step& s, double sub_dt)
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
    // A step planned as one whole solve falls back to sub-steps of sub_dt, and its count is taken
    // back.
    if (moved > 0 && set.whole_step) {
        set.whole_step = false;
        --set.whole_steps;
        set.any_whole = true;
        s.some_whole = true;
        s.dt = sub_dt;
    }
}
