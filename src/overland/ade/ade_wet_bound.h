// A bound of the wet ground for the ADE sweeps: spans of cell numbers
// outside which every cell is dry and every face carries nothing, so that
// the sweeps pass over the spans only and give the same bits as over every
// cell.
//
// Why it holds. On a plain grid a face between two dry cells (depth exactly
// 0) carries nothing: the upstream cell's flow depth is (0 + z) - z less its
// retention, never above 0 (the readers refuse a negative retention). A
// sweep finds every face from the depths at the start of the sweep, so
// water crosses at most one face of the sweep's direction in it: before
// each sweep the spans take in the cells one face up and one face down of
// theirs that hold water (or whose faces the implicit solve writes), and
// the sweep may then leave out every other cell (its faces are 0 and its
// depth keeps). The spans only grow within a step; each step
// starts them again from the depths as every writer before the routing
// (rain, sources, boundaries, melt, pumping) left them, and the cells the
// last step's spans held but the new ones do not get the zero face
// discharges and depth change a sweep over them would write.
#pragma once

#include <vector>

#include "overland/ade/ade_kernels.h"

// Sizes the bound's storage for n cells (never shrinks).
void ade_wet_bound_reserve(ade_wet_bound& b, int n);

// Finds this step's spans from the depths: the wet cells (depth above 0)
// and the given cells (the stiff set, in cell order), apart where a dry
// gap is long enough to be worth leaving out.
void ade_find_wet_spans(const ade_grid& g, const double* depth, const std::vector<int>& cells,
                        ade_wet_bound& b);

// Clears, on the cells the last step's spans held (every cell when they
// are not known) and this step's do not, the face discharges of both
// directions and the depth change, as a sweep over those dry cells writes
// them. Comes after the pre-check, which reads the last step's discharges.
void ade_clear_left_cells(const ade_grid& g, ade_wet_bound& b, double* qx, double* qy, double* change);

// Before a sweep of the direction, from the depths at its start and the
// cell flags: each span takes in the cells one face upstream and one face
// downstream of its cells that may pass water in the sweep (a cell that
// holds water, or one whose faces the implicit solve writes). False when
// the numbering is not row by row (the spans are then not kept).
bool ade_grow_spans(const ade_grid& g, ade_direction dir, const double* depth, const unsigned char* flags,
                    ade_wet_bound& b);

// At the end of a step routed with the bound: its spans bound the nonzero
// discharges and changes for the next step's clearing.
void ade_keep_spans(ade_wet_bound& b);
