// Advection and dispersion of one dissolved constituent over the overland
// cells: two directional predictor-corrector sweeps. Each face flux is
// computed once, by the cell below or to the right of it, into the face
// array; every cell then gathers its own two faces, so no loop writes into a
// neighbour. A cell gives over its faces no more than it holds: where a
// sweep's outflow would take more, its outflow faces carry only the share it
// can give. The negative mass still clipped (a sink larger than the cell, a
// rounding residue) is summed per block of cells and the blocks are added in
// order, so the total does not depend on the threads.
#include <algorithm>

#include "core/parallel.h"
#include "quality/ov_contam.h"

namespace
{

struct sweep_dir {
    const int* up;   // upstream neighbour: above (y) or left (x)
    const int* down; // downstream neighbour: below (y) or right (x)
    const double* q; // discharge of the upstream cell through this face
};

// Flux (g/s, positive into j) through the upstream face of cell j, from the
// concentrations c. With Limit the dispersive exchange over the step is
// held to what evens out the two cells' concentrations (area_dt is the cell
// area over the step length): past that the explicit scheme overshoots and,
// with a large coefficient, runs away to numbers that are not finite.
template <bool Limit>
inline double face_flux(const ov_advect_view& v, const sweep_dir& d, const double* c, int j, double area_dt)
{
    const int u = d.up[j];
    if (u <= 0)
        return 0.0;
    const double q = d.q[u];
    if (v.lake_of) {
        const int lj = v.lake_of[j];
        const int lu = v.lake_of[u];
        if (lj != 0 || lu != 0) {
            // Lake faces carry advection only, with the lake's concentration
            // on its side; between two lakes, or next to a cell excluded
            // from the lakes, nothing moves.
            if ((lj != 0 && lu != 0) || lj < 0 || lu < 0)
                return 0.0;
            const double cu = lu > 0 ? v.lake_conc[lu] : c[u];
            const double cj = lj > 0 ? v.lake_conc[lj] : c[j];
            return q >= 0.0 ? q * cu : q * cj;
        }
    }
    const double hj = v.depth[j];
    const double hu = v.depth[u];
    double fd = 0.0;
    if (hj > ov_zero && hu > ov_zero) {
        double k = std::min(v.disp[j] * hj, v.disp[u] * hu);
        if (Limit)
            k = std::min(k, area_dt * hj * hu / (hj + hu));
        fd = k * (c[u] - c[j]);
    }
    const double fa = q >= 0.0 ? q * c[u] : q * c[j];
    return fd + fa;
}

// Whether the face between cell u and its downstream neighbour j joins a
// lake cell to a land cell, with the lakes of both (0 for land): the faces
// whose water a lake takes or gives. Land to land, lake to lake and a cell
// left out of the lakes are not.
inline bool lake_land_face(const ov_advect_view& v, int u, int j, int& lu, int& lj)
{
    lj = v.lake_of[j];
    lu = v.lake_of[u];
    return (lj > 0) != (lu > 0) && lj >= 0 && lu >= 0;
}

inline bool updated(const ov_advect_view& v, int j)
{
    return !v.lake_of || v.lake_of[j] == 0;
}

// The water of cell j stands on this part of it (OVR_FLOW_BLOCK).
inline double open_part(const ov_advect_view& v, int j)
{
    return v.block && v.block[j] > 0.0 && v.block[j] < 1.0 ? 1.0 - v.block[j] : 1.0;
}

// Outflow (g/s) of cell j over the faces of a sweep: its downstream face
// when the flux runs on, its upstream face when it runs back.
inline double outflow(const sweep_dir& d, const double* face, int j)
{
    const int dn = d.down[j];
    const double down = dn > 0 ? face[dn] : 0.0;
    return std::max(down, 0.0) + std::max(-face[j], 0.0);
}

// What the first sweep leaves a cell for the loss the second still applies
// (g, 0 or below): each sweep applies half of the source, and a loss the
// cell holds at the start of the step must not have left by a face first.
inline double loss_to_come(const ov_advect_view& v, int j, double dt, bool first)
{
    return first ? 0.5 * dt * std::min(v.source[j], 0.0) : 0.0;
}

// Passes of the shares' settling: each pass runs against the order of the
// one before, so a chain of short cells settles in a pass or two whichever
// way the flow runs; a rounding residue left past the last pass is clipped
// as before.
constexpr int max_share_passes = 64;

// The rare path of a sweep in which some cell would give more than it
// holds (the short cells, marked with a concentration of -1 and their mass
// left as it was). Each cell gets the share of its outflow it can give:
// what it held, what comes in at the shares of the cells that give it, and
// its part of the source, less the loss still to come. Shares only fall, so
// the passes settle. Every face then carries its giver's share, and the
// cells beside a face that changed take their new mass; the rest keep the
// bits of the update. A residue still below zero is clipped into the
// blocks' negative sums.
void limit_outflow(double dt, const ov_advect_view& v, const sweep_dir& d, bool first)
{
    const int n = v.n;
    const double area = v.dx * v.dx;
    double* face = v.face;
    double* held = v.mass_pred; // the predictor's scratch, free after the corrector
    double* share = v.conc_pred;
    const bool par = n >= parallel_min_cells;

    // What each cell held before the sweep: a short cell still holds it; an
    // updated one's is its new mass less the sweep's change.
    share[0] = 1.0;
    parallel_for(1, n + 1, par, [&](int j) {
        share[j] = 1.0;
        held[j] = v.mass[j];
        if (updated(v, j) && v.conc[j] >= 0.0) {
            const int dn = d.down[j];
            const double out = dn > 0 ? face[dn] : 0.0;
            held[j] = v.mass[j] - dt * (face[j] - out + 0.5 * v.source[j]);
        }
    });

    for (int pass = 0; pass < max_share_passes; ++pass) {
        bool changed = false;
        for (int k = 0; k < n; ++k) {
            const int j = pass % 2 == 0 ? k + 1 : n - k;
            if (!updated(v, j))
                continue;
            const double out = outflow(d, face, j) * dt;
            if (out <= 0.0)
                continue;
            const int up = d.up[j], dn = d.down[j];
            const double down = dn > 0 ? face[dn] : 0.0;
            const double in = std::max(face[j], 0.0) * share[up > 0 ? up : 0] +
                              std::max(-down, 0.0) * share[dn > 0 ? dn : 0];
            const double avail =
                std::max(held[j] + dt * (in + 0.5 * v.source[j]) + loss_to_come(v, j, dt, first), 0.0);
            if (out * share[j] - avail > 1e-12 * out) {
                share[j] = avail / out;
                changed = true;
            }
        }
        if (!changed)
            break;
    }

    // Each face carries its giver's share: the upstream cell when the flux
    // runs into j, else j.
    parallel_for(1, n + 1, par, [&](int j) {
        const int up = d.up[j];
        if (up > 0)
            face[j] *= share[face[j] > 0.0 ? up : j];
    });

    const int blocks = (n + ov_sum_block - 1) / ov_sum_block;
    parallel_for(0, blocks, par, [&](int b) {
        const int lo = b * ov_sum_block + 1;
        const int hi = std::min(n, lo + ov_sum_block - 1);
        double negative = 0.0;
        for (int j = lo; j <= hi; ++j) {
            if (!updated(v, j))
                continue;
            const int up = d.up[j], dn = d.down[j];
            if (v.conc[j] >= 0.0 && share[j] == 1.0 && (up <= 0 || share[up] == 1.0) &&
                (dn <= 0 || share[dn] == 1.0))
                continue;
            const double out = dn > 0 ? face[dn] : 0.0;
            const double m = held[j] + dt * (face[j] - out + 0.5 * v.source[j]);
            const double h = v.depth[j];
            if (m < 0.0) {
                negative -= m;
                v.mass[j] = 0.0;
                v.conc[j] = 0.0;
            } else {
                v.mass[j] = m;
                v.conc[j] = h >= ov_zero ? m / (h * area * open_part(v, j)) : 0.0;
            }
        }
        v.blocks[b].negative += negative;
    });
}

template <bool Limit, bool First>
double sweep(double dt, const ov_advect_view& v, const sweep_dir& d)
{
    const int n = v.n;
    const double area = v.dx * v.dx;
    double* face = v.face;
    double* mp = v.mass_pred;
    double* cp = v.conc_pred;
    const bool par = n >= parallel_min_cells;
    const double area_dt = area / dt;

    // Predictor.
    parallel_for(1, n + 1, par, [&](int j) { face[j] = face_flux<Limit>(v, d, v.conc, j, area_dt); });
    parallel_for(1, n + 1, par, [&](int j) {
        if (!updated(v, j)) {
            mp[j] = v.mass[j];
            cp[j] = v.conc[j];
            return;
        }
        const int dn = d.down[j];
        const double out = dn > 0 ? face[dn] : 0.0;
        const double m = v.mass[j] + dt * (face[j] - out + 0.5 * v.source[j]);
        mp[j] = m;
        const double h = v.depth[j];
        // A cell the step leaves dry gave its water over its faces at the
        // concentration it held: its corrector faces carry that too.
        cp[j] = h < ov_zero ? v.conc[j] : m >= 0.0 ? m / (h * area * open_part(v, j)) : 0.0;
    });
    // Corrector: each face flux becomes the mean of both estimates.
    parallel_for(1, n + 1, par,
                 [&](int j) { face[j] = 0.5 * (face[j] + face_flux<Limit>(v, d, cp, j, area_dt)); });

    // Update. A cell that would fall below zero, or below the loss still to
    // come while it gives over a face, is short: it keeps its mass for the
    // limit below. The count of short cells is a sum of integers, the same
    // on any number of threads.
    const int blocks = (n + ov_sum_block - 1) / ov_sum_block;
    const auto update = [&](int b) {
        const int lo = b * ov_sum_block + 1;
        const int hi = std::min(n, lo + ov_sum_block - 1);
        int short_cells = 0;
        for (int j = lo; j <= hi; ++j) {
            if (!updated(v, j))
                continue;
            const int dn = d.down[j];
            const double out = dn > 0 ? face[dn] : 0.0;
            const double m = v.mass[j] + dt * (face[j] - out + 0.5 * v.source[j]);
            const double h = v.depth[j];
            const double keep = First ? -loss_to_come(v, j, dt, true) : 0.0;
            if (m < keep && (m < 0.0 || outflow(d, face, j) > 0.0)) {
                ++short_cells;
                v.conc[j] = -1.0;
            } else {
                // A dry cell keeps its balance (handed on by the mass
                // step) with no concentration; between the sweeps it keeps
                // the concentration its water leaves at.
                v.mass[j] = m;
                if (h >= ov_zero)
                    v.conc[j] = m / (h * area * open_part(v, j));
                else if (!First)
                    v.conc[j] = 0.0;
            }
        }
        v.blocks[b].negative = 0.0;
        return short_cells;
    };
    int short_cells = 0;
    if (par) {
#pragma omp parallel for schedule(static) reduction(+ : short_cells)
        for (int b = 0; b < blocks; ++b)
            short_cells += update(b);
    } else {
        for (int b = 0; b < blocks; ++b)
            short_cells += update(b);
    }
    if (short_cells > 0)
        limit_outflow(dt, v, d, First);
    double negative = 0.0;
    for (int b = 0; b < blocks; ++b)
        negative += v.blocks[b].negative;

    // What crossed a lake face goes into (or comes out of) the lake.
    if (v.lake_of && v.lake_inflow)
        for (int j = 1; j <= n; ++j) {
            const int u = d.up[j];
            if (u <= 0)
                continue;
            int lj = 0;
            int lu = 0;
            if (!lake_land_face(v, u, j, lu, lj))
                continue;
            if (lj > 0)
                v.lake_inflow[lj] += face[j] * dt;
            else
                v.lake_inflow[lu] -= face[j] * dt;
        }
    return negative;
}

// The sweeps in the order asked.
template <bool Limit>
double both_sweeps(double dt, const ov_advect_view& v, int sweep_order)
{
    const sweep_dir y{v.abovecon, v.belowcon, v.qy};
    const sweep_dir x{v.leftcon, v.rightcon, v.qx};
    double negative = 0.0;
    if (sweep_order == 1) {
        negative += sweep<Limit, true>(dt, v, y);
        negative += sweep<Limit, false>(dt, v, x);
    } else {
        negative += sweep<Limit, true>(dt, v, x);
        negative += sweep<Limit, false>(dt, v, y);
    }
    return negative;
}

// The concentration each lake gives the land at over the step, into
// v.lake_give: its own, unless the water the land draws from it over both
// sweeps would take more than it holds with what the land owes it (or is
// owed) since its last routing. Then the land draws at the concentration of
// that mass in the water the lake keeps and the water it gives: its
// concentration dates from its last routing, and the land may since have
// brought it water and drawn more than it held. A lake the land empties
// hands the land all it holds.
void lake_give_concentrations(double dt, const ov_advect_view& v)
{
    double* drawn = v.lake_give; // m3 first
    for (int k = 1; k <= v.lakes; ++k)
        drawn[k] = 0.0;
    for (const sweep_dir& d :
         {sweep_dir{v.abovecon, v.belowcon, v.qy}, sweep_dir{v.leftcon, v.rightcon, v.qx}})
        for (int j = 1; j <= v.n; ++j) {
            const int u = d.up[j];
            if (u <= 0)
                continue;
            int lj = 0;
            int lu = 0;
            if (!lake_land_face(v, u, j, lu, lj))
                continue;
            const double q = d.q[u];
            if (lu > 0 && q > 0.0 && lu <= v.lakes)
                drawn[lu] += q * dt;
            else if (lj > 0 && q < 0.0 && lj <= v.lakes)
                drawn[lj] -= q * dt;
        }
    for (int k = 1; k <= v.lakes; ++k) {
        const double c = v.lake_conc[k];
        const double held = std::max(v.lake_mass[k] + (v.lake_inflow ? v.lake_inflow[k] : 0.0), 0.0);
        drawn[k] = c * drawn[k] > held ? held / (std::max(v.lake_volume[k], 0.0) + drawn[k]) : c;
    }
}

} // namespace

double ov_con_advect(double dt, const ov_advect_view& v, int sweep_order)
{
    // The limit can act only where a coefficient reaches half the cell area
    // over the step (the explicit scheme's stability bound); below that the
    // sweeps run without it.
    double largest = v.largest_disp;
    if (largest < 0.0)
        for (int j = 1; j <= v.n; ++j)
            largest = std::max(largest, v.disp[j]);
    const bool limit = largest * dt > 0.5 * v.dx * v.dx;
    if (v.lake_of && v.lake_give && v.lake_mass && v.lake_volume && v.lakes > 0) {
        lake_give_concentrations(dt, v);
        ov_advect_view w = v;
        w.lake_conc = v.lake_give;
        return limit ? both_sweeps<true>(dt, w, sweep_order) : both_sweeps<false>(dt, w, sweep_order);
    }
    return limit ? both_sweeps<true>(dt, v, sweep_order) : both_sweeps<false>(dt, v, sweep_order);
}
