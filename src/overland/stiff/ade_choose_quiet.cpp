// The quiet places of a step: those whose cells changed so little in the
// last step's solves that one solve over the whole step serves them.
#include <algorithm>
#include <cmath>

#include "overland/stiff/ade_solve_stiff_steps.h"

void ade_choose_quiet(ade_stiff_set& set, const int* row, double& dt)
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
                fastest = std::max(fastest, std::fabs(delta[ade_warm_starts * static_cast<size_t>(j) + k]) /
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
