// The quiet places joined to a moving one by a face that answers within
// the sub-step: they move with it, and so on along such faces.
#include <algorithm>
#include <vector>

#include "overland/stiff/ade_solve_stiff_steps.h"

void ade_move_joined_quiet(ade_stiff_sub_step& s)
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
    // threads for a large set, move first; the walk goes on from them
    // (set.moving_places serves as its stack).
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
