// The faces of the stiff cells as their solve linearises them: the face
// law (a discharge and its response to the two depths) for any grid, and
// the same law on a plain grid written for vector loops, both from one
// kernel.
#pragma once

#include <cmath>

#include "overland/ade/ade_face_discharge.h"
#include "overland/ade/ade_kernels.h"
#include "overland/stiff/ade_stiff_tuning.h"

// Discharge of a face at the start of a sub-step and its response to the
// depths of the cell it leaves (a) and the cell it enters (b).
struct ade_face_line {
    double q0 = 0.0;
    double a = 0.0;
    double b = 0.0;
};

// The share of a face's discharge the implicit solve carries at `drop`
// (either sign): 1 from four times ade_level_drop up, the line through the
// origin below.
inline double ade_level_share(double drop)
{
    const double r = 0.5 * std::sqrt(std::fabs(drop) * (1.0 / ade_level_drop));
    return r < 1.0 ? r : 1.0;
}

// Water surface of a cell as the face discharge sees it: a lake cell's is
// its lake's stage.
inline double ade_stiff_surface(const ade_grid& g, const double* depth, int i)
{
    if (g.olake && g.olake[i] > 0)
        return g.olake_stage(g.olake[i]);
    if (g.clake && g.clake[i] > 0)
        return g.lake_elev[g.clake[i]];
    return depth[i] + g.z[i];
}

// Flow depths below this carry no kinematic response: the tangent 5/3 q0 / d
// would grow without bound as a cell dries.
constexpr double ade_stiff_least_flow_depth = 1e-16;

// The face law's response to the two depths, shared by ade_stiff_face and
// ade_plain_stiff_face so that both give the same bits: from the discharge
// q0 (already cut by ade_level_share), the drop between the surfaces and
// the flow depth du of the upstream cell (the cell the face leaves where q0
// is above 0, else the one it enters), a = dq/dh_p and b = dq/dh_t. No
// kinematic part where `still` (the upstream cell is a lake's, whose stage
// does not follow its own depth). Written as selects, so that a loop of
// faces runs in vector instructions.
inline __attribute__((always_inline)) void ade_stiff_face_response(double q0, double drop, double du, bool still,
                                                                   double& a, double& b)
{
    const bool rising = q0 * drop > 0.0;
    const double chord = rising ? q0 / (rising ? drop : 1.0) : 0.0;
    const bool from_p = q0 > 0.0;
    const bool deep = du > ade_stiff_least_flow_depth && !still;
    const double kin = deep ? 5.0 / 3.0 * q0 / (deep ? du : 1.0) : 0.0;
    a = chord + (from_p ? kin : 0.0);
    b = -chord + (from_p ? 0.0 : kin);
}

// Discharge q0 of the face from p to t and how it answers changes of the
// two depths: dq = a dh_p + b dh_t, a >= 0 >= b. The drop between the
// surfaces enters through the chord q0 / drop (the discharge goes as the
// root of the drop, so the chord is twice the tangent: it damps where the
// tangent would overshoot a nearly level pool; on drops of a fraction of a
// micrometre, q0 is cut to the line through the origin of ade_level_share),
// the flow depth of the upstream cell through the tangent 5/3 q0 / d of
// Manning's d^(5/3).
inline ade_face_line ade_stiff_face(const ade_grid& g, const double* depth, ade_direction dir, int p, int t)
{
    ade_face_line f;
    if (p == 0 || t == 0)
        return f;
    f.q0 = ade_face_discharge(g, depth, p, t, ade_face_sides_of(dir));
    if (f.q0 == 0.0)
        return f;
    const double drop = ade_stiff_surface(g, depth, p) - ade_stiff_surface(g, depth, t);
    f.q0 *= ade_level_share(drop);
    const int up = f.q0 > 0.0 ? p : t;
    const double d = depth[up] - (g.retent ? g.retent[up] : 0.0);
    ade_stiff_face_response(f.q0, drop, d, g.lake_cell(up), f.a, f.b);
    return f;
}

// Discharge of a face from a stiff cell to a cell outside the set, q0 at
// the start of the sub-step and q as linearised about it (positive toward
// the outside cell). The line knows only the stiff cell's change: where it
// turns a flow into the outside cell around, water would come out of that
// cell whatever it holds (a dry cell beside a falling pool), so the face
// then carries nothing.
inline double ade_not_drawn_from(double q0, double q)
{
    return q0 > 0.0 && q < 0.0 ? 0.0 : q;
}

// The face of place j out of cell p toward cell t on a plain grid (no
// lakes, embankments, blocked sides, wetlands, snow or depth exponent;
// retention given), as ade_stiff_face gives it bit for bit, written as selects
// so that a loop of them runs in vector instructions: discharge q0 and
// responses a and b, side by side at lines[3 j] (a face's three values on
// one cache line, or two, for the rows and the booking that read them
// together).
template <bool Gathered>
inline __attribute__((always_inline)) void ade_plain_stiff_face(int j, int p, int t, const double* __restrict depth,
                                                            const double* __restrict z,
                                                            const double* __restrict rough,
                                                            const double* __restrict retent, double dx,
                                                            double* __restrict lines)
{
    const double drop = (depth[p] + z[p]) - (depth[t] + z[t]);
    const double q0 = ade_plain_face_selects<Gathered>(depth, z, rough, retent, dx, p, t) * ade_level_share(drop);
    const bool from_p = q0 > 0.0;
    const double du = (from_p ? depth[p] : depth[t]) - (from_p ? retent[p] : retent[t]);
    double a;
    double b;
    ade_stiff_face_response(q0, drop, du, false, a, b);
    lines[3 * static_cast<size_t>(j)] = q0;
    lines[3 * static_cast<size_t>(j) + 1] = a;
    lines[3 * static_cast<size_t>(j) + 2] = b;
}

// The faces out of places [lo, hi) of the stiff set toward the cells
// down[4 j] (see ade_stiff_set's nbr_cell) on a plain grid, as discharge,
// response a and b at lines[3 j] for place j; places marked in `skip` (when
// given) are passed over.
void ade_plain_stiff_faces(int lo, int hi, const int* cells, const int* down, const double* depth, const double* z,
                           const double* rough, const double* retent, double dx, double* lines,
                           const unsigned char* skip);

// The faces into the places listed at [lo, hi) of `places` from the cells
// up[4 j], all outside the set (discharge toward the place's cell), stored
// at their places in the list.
void ade_plain_stiff_in(int lo, int hi, const int* places, const int* cells, const int* up, const double* depth,
                        const double* z, const double* rough, const double* retent, double dx, double* lines);
