// The steps of one solve of the stiff set (ade_solve_stiff), in the order
// it takes them, and the records they share: the faces of the set's places
// and the sub-step's view of the set.
#pragma once

#include <cstddef>
#include <vector>

#include "overland/ade/ade_kernels.h"
#include "overland/stiff/ade_stiff_faces.h"
#include "overland/stiff/ade_stiff_set.h"

// The faces of the set's places as one sub-step linearises them: the faces
// out of every stiff cell in x and y (kinds 0 and 1), then the faces into
// it from cells outside the set in x and y (kinds 2 and 3; a face in from a
// stiff cell is that cell's face out), each face as its discharge, a and b
// side by side (the rows and the booking read the three together). The
// faces out take 3 m values each direction; the faces in from outside, 3
// for each place of their list (at the place's position in it,
// set.outside_at).
struct ade_stiff_face_store {
    double* fw;
    int m;
    int nx;
    int ny;
    const int* outside_at;

    // Where the faces of `kind` are kept.
    double* kind_at(int kind) const
    {
        return kind < 2 ? fw + 3 * static_cast<size_t>(kind) * m
                        : fw + 6 * static_cast<size_t>(m) + (kind == 3 ? 3 * static_cast<size_t>(nx) : 0);
    }
    int index_of(int kind, int j) const { return kind < 2 ? j : outside_at[2 * j + (kind - 2)]; }
    // Face `kind` of place j: its discharge, a and b.
    double* at(int kind, int j) const { return kind_at(kind) + 3 * static_cast<size_t>(index_of(kind, j)); }
    ade_face_line line(int kind, int j) const
    {
        const double* f = at(kind, j);
        return ade_face_line{f[0], f[1], f[2]};
    }
};

// What the parts of one solve share: the set, its places and their faces.
struct ade_stiff_sub_step {
    const ade_grid& g;
    const double* depth;
    ade_stiff_set& set;
    int m;
    const int* cells;
    const int* nbr;      // see ade_stiff_set
    const int* nbr_cell; // see ade_stiff_set
    const int* row;
    bool threads;
    double area;
    double dt;                        // the sub-step, or the step for a set of quiet cells alone
    bool some_whole;                  // some places, not all, are solved over the step
    const unsigned char* place_whole; // see ade_stiff_set
    const unsigned char* skip;        // the places a later sub-step passes over (or none)
    ade_stiff_face_store faces;

    // A quiet place: solved at sub-step 0 over the step.
    bool whole_place(int j) const { return some_whole && place_whole[j]; }
    // The area of cell c that holds water (a blocked share holds none).
    double open_area(int c) const
    {
        return g.block_frac && g.block_frac[c] < 1.0 ? area * (1.0 - g.block_frac[c]) : area;
    }
    bool skipped(int j) const { return skip && skip[j]; }
};

// The draining outlet's discharge at the start of the sub-step and its
// response to the outlet cell's depth (Q + 5/3 Q / h dh).
struct ade_stiff_drain {
    int cell;
    double q;
    double dq;
};

// At the first sub-step of a step, the places quiet enough to be solved
// once for the whole step (set.place_whole); a set of quiet places alone
// takes the whole step as its sub-step (dt becomes the step).
void ade_choose_quiet(ade_stiff_set& set, const int* row, double& dt);

// The faces of the sub-step into s.faces (places s.skip passes over are
// left out). On a plain grid they run in vector loops.
void ade_linearise_stiff_faces(const ade_stiff_sub_step& s, const std::vector<int>& in_x,
                               const std::vector<int>& in_y);

// A quiet cell whose face draws on a cell outside the set faster than
// that cell could give over the step moves (see ade_held_face_draw);
// a set of quiet cells alone then takes its sub-step again (s.dt becomes
// sub_dt).
void ade_move_drawing_quiet(ade_stiff_sub_step& s, double sub_dt);

// A quiet cell joined to a moving one by a stiff face moves with it
// (see ade_held_face_response). Then whether the moving cells are solved
// as a set of their own at the later sub-steps (set.split_moving).
void ade_move_joined_quiet(ade_stiff_sub_step& s);

// The rows of the places, each term times dt over the cell's open area
// (so that a row is in metres), into the multigrid's level 0 or the direct
// rows; the multigrid's rows start from the change of the same sub-step in
// the last step (last_delta, the slot's), for its length (times grow).
void ade_build_stiff_rows(const ade_stiff_sub_step& s, const double* qx, const double* qy,
                          const ade_stiff_drain& drain, double grow, const float* last_delta);

// Solves the rows: the direct parts, then the multigrid's rows from the
// better of two starts. False when either fails.
bool ade_solve_stiff_rows(const ade_stiff_sub_step& s, int slot, double grow, const float* last_delta);

// Books the solution: the drained volume, each place's change for the next
// warm starts and quiet test, and the discharges of the set's faces at the
// end of the sub-step into qx and qy. False (the step starts again) when a
// cell would fall below zero.
bool ade_book_stiff_solution(const ade_stiff_sub_step& s, double* qx, double* qy, int slot,
                             const ade_stiff_drain& drain);
