// The tuning values of the stiff cells' implicit update, each with what it
// decides and the measurement that chose it.
#pragma once

// A cell whose faces would need an explicit sub-step shorter than this (s;
// or than the overland step when that is shorter) is updated implicitly;
// the others keep the sweeps and set the sub-step alone. On the
// corner-outlet planes 2 to 3 s keep the hydrograph on the fine-step
// solution with the fewest sub-steps; from 5 s the kinematic term draws
// most of the wet plane into the solve.
constexpr double ade_implicit_limit = 3.0;

// A solve stops when no cell's equation is off by more than this depth (m)
// over the sub-step; one that has not after ade_stiff_iterations fails and
// the step starts again with half the sub-step. Each face gives one cell
// what it takes from the other, so mass closes whatever the residual. On
// the flat floodplain the depths of solves run to 1e-4, 1e-5 and 1e-7 m
// differ by at most 0.7 mm and by a few micrometres on average (less than
// 2 s steps differ from 10 s ones), and 1e-5 m costs a third more
// iterations.
constexpr double ade_stiff_tolerance = 1e-4;
constexpr int ade_stiff_iterations = 30;

// A new set that only loses cells (no cell stiff that was not in the last
// set) keeps the last set whole, for up to this many steps in a row: a new
// set costs its split and coarse levels, and on the depression field a
// third of the new sets only lost cells. A cell that went dry, or became a
// lake's or a fixed head's, leaves at once.
constexpr int ade_keep_leavers = 8;

// A stiff cell that changed little over the last step (at the fastest rate
// of its last solves) is quiet: solved once for the whole step at its first
// sub-step, the sweeps of every sub-step carrying its faces' discharges.
// The others move: solved with the quiet ones at the first sub-step, alone
// at the later ones (see ade_moving_share). A direct part is quiet when
// each of its cells changed by less than ade_quiet_change (m); elsewhere a
// cell is when it changed by less than ade_still_share of that and is not
// new to the set. A set of quiet cells alone takes the whole step as its
// sub-step; a step tried again solves at every sub-step. Against solving
// every sub-step: the depression field's depths at 48 h within 0.05 mm,
// the bowls' within 0.6 mm (outflow within 0.02 %); the stricter share
// keeps the turned planes' outlets within their bound (at the quiet change
// itself they parted by 7e-4 of their discharge as the turn numbered the
// cells).
constexpr double ade_quiet_change = 1e-3;
constexpr double ade_still_share = 0.1;

// A quiet cell joined to a moving one by a face whose response over the
// sub-step (its larger coefficient times the sub-step over the cell's open
// area) reaches this moves too, and so on along such faces, so that the
// faces held between the two are ones an explicit update could take. Split
// across stiff faces instead, the turned planes' outlets parted beyond
// their bound and nearly dry moving cells failed their solves.
constexpr double ade_held_face_response = 1.0;

// A quiet cell whose face would take more than this share of a neighbour
// outside the set's water over the step moves too: held for the step, the
// face would drain that cell below zero (a cell a surge has just filled
// beside a quiet pit).
constexpr double ade_held_face_draw = 0.5;

// The moving cells make a set of their own only while they are at most
// this share of the set; more, and the quiet direct parts alone are solved
// whole: a second set's buffers and coarse levels at every step cost more
// than the few quiet cells save (on the 1,000 plane they took the largest
// resident set 11 MiB past its bound).
constexpr double ade_moving_share = 0.5;

// Below four times this drop (m) between two surfaces, a face of the solve
// carries the drop times Manning's tangent at this drop (a line through the
// origin that meets the root law at four times it) instead of the drop
// times its chord, which grows without bound as the drop vanishes: in a
// level pool, faces of micrometre drops joined cells 10^3 to 10^5 times
// their own term. A line through the origin drains a drop monotonically,
// so a still pool stays still. On the flat
// floodplain: 7 % less time, depths within 0.4 mm of the unbounded chord's;
// 1e-6 m left the 200 x 200 test pool 1.06 mm uneven after four steps
// where the chord leaves 0.91 mm.
constexpr double ade_level_drop = 1e-7;

// Each solve starts from the change of the same sub-step in the last step
// (the first, the second, and the third and later sharing a slot), for its
// length: within a step the inflow and the pools' motion differ from
// sub-step to sub-step more than from step to step.
constexpr int ade_warm_starts = 3;

// A part whose every cell lies within this many places of its neighbours,
// in the part's own order, is solved by banded elimination (about w * w
// operations a cell); wider ones go to the multigrid. Pits, bowls, strips
// and ponds up to about 40 cells across are such parts. On the depression
// field (ponds 20 to 60 cells across) in cell order 16 and 64 cost a fifth
// and two fifths more time than 32; in the orders of ade_order_parts, 24,
// 40 and 48 the same as 32.
constexpr int ade_direct_band = 32;
// A part wider than this in cell order takes the order of its columns or
// of a diagonal where that holds its cells in less work.
constexpr int ade_reorder_band = 4;
// Two or more direct parts are eliminated on threads, a part each, when
// their work (rows times band squared, about 0.15 ns each) comes to this:
// about a sixth of a millisecond, against a few microseconds for a parallel
// region. Their sets are often far below the size from which a per-cell
// loop runs on threads.
constexpr long long ade_direct_threads_work = 1 << 20;

// A new set keeps the last one's coarse levels (its cells given their old
// aggregates, a cell new to the multigrid that of a neighbour where the
// coarse level allows) while at most this share of its multigrid cells are
// new and of the last set's have left, for up to ade_keep_levels_sets sets
// in a row: a pool that grows or shrinks by its rim builds them once in so
// many steps. A solve that the kept levels no longer serve fails to
// converge and builds them anew. On the floodplain and the depression
// field, 4 and 16 sets in a row cost the same as 8.
constexpr double ade_keep_levels_share = 0.1;
constexpr int ade_keep_levels_sets = 8;
