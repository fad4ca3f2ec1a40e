// The routines the stiff set's files share among themselves (the overland
// step's own are in ade_stiff_set.h).
#pragma once

#include "overland/ade/ade_kernels.h"
#include "overland/stiff/ade_stiff_set.h"

// The flags of the set's cells: own(c) for each cell of the set, west(c) for the
// cell west of each (where there is one), north(c) for the cell north of
// each. A large set's on all threads (two or more), in three passes: each
// pass writes each cell once (a cell is west of one cell at most), so no
// two threads write one flag at once. The passes' changes must not depend
// on their order.
template <class Own, class West, class North>
void ade_stiff_set_flags(const ade_grid& g, const ade_stiff_set& set, Own&& own, West&& west, North&& north)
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

// Takes set.marked as the set's cells (see ade_build_stiff_set): a set of
// other cells than the last carries each cell's warm starts, and the
// coarse node of its multigrid row, to its new place.
void ade_take_stiff_marked(ade_stiff_set& set);

// Solves the direct parts: each part's rows into a band of its own, then
// banded elimination; the solution replaces the right-hand side. With
// `skip_whole`, the parts solved for the whole step are passed over. False
// when a part's elimination failed.
bool ade_solve_direct_parts(ade_stiff_set& set, bool threads, bool skip_whole);

// At a later sub-step of a step whose quiet cells were solved whole, the
// cells that moved are solved as a set of their own, the faces they share
// with the quiet cells held at the discharges of the first sub-step (a
// quiet cell's faces all keep theirs over the step; linearised again in a
// moving neighbour alone, they would leave the quiet cell explicit in
// them). The set is made at the first such sub-step, with this set's
// `place` lent to it for the step, and keeps its warm starts and coarse
// levels from step to step while it holds the same cells. Each solve's
// changes go back to this set's places, for the next step's quiet test and
// warm starts.
bool ade_solve_moving(const ade_grid& g, double dt, const double* depth, double* qx, double* qy,
                      ade_stiff_set& set);
