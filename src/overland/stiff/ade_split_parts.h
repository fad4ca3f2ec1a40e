// The steps of the stiff set's split into parts (ade_split_stiff_set), in
// the order it takes them; each reads what the ones before left in the set
// and in its work arrays (set.split).
#pragma once

#include "overland/ade/ade_kernels.h"
#include "overland/stiff/ade_stiff_set.h"

// Each place's neighbours, as places (set.nbr) and as cells (set.nbr_cell).
void ade_split_neighbours(const ade_grid& g, ade_stiff_set& set);

// The parts, places joined by their faces east and south, numbered in the
// order of their first places (split.part, first, size); each place's rank
// in its part in cell order (split.local) and each part's half-bandwidth in
// that order (split.band).
void ade_join_parts(ade_stiff_set& set);

// The parts too wide in cell order take the order of their columns or of a
// diagonal where it holds their cells in less work (split.local and band
// follow it).
void ade_order_parts(ade_stiff_set& set);

// The rows: the parts narrow enough for set.direct_band take consecutive
// direct rows, in the order of their places ranked first, each in its own
// order; the other places the multigrid's rows in cell order (set.row,
// part_ptr, part_band, drow_part, amg_rows).
void ade_number_rows(ade_stiff_set& set);

// Each direct part's envelope (set.dreach) and elimination work
// (set.part_work).
void ade_direct_envelopes(ade_stiff_set& set);

// The places whose faces in from the west or the north come from a cell
// outside the set (set.from_outside), and each one's position in its list
// (set.outside_at).
void ade_list_outside_faces(ade_stiff_set& set);

// Whether the last set's coarse levels may serve this one (set.keep_levels).
void ade_fit_to_keep_levels(ade_stiff_set& set);
