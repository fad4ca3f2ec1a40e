// The routines the stiff-cell solve shares among its files (see
// ade_solve_stiff in ade_stiff_set.h).
#pragma once

#include "overland/ade/ade_kernels.h"
#include "overland/stiff/ade_stiff_set.h"

// Takes set.marked as the set's cells (see ade_build_stiff_set): a set of
// other cells than the last carries each cell's warm starts, and the
// coarse node of its multigrid row, to its new place.
void ade_take_stiff_marked(ade_stiff_set& set);

// Solves the direct parts: each part's rows into a band of its own, then
// banded elimination; the solution replaces the right-hand side. With
// `skip_whole`, the parts solved for the whole step are passed over. False
// when a part's elimination failed.
bool ade_solve_direct_parts(ade_stiff_set& set, bool threads, bool skip_whole);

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
