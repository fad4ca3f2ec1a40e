// The Richards soil columns over one model step: each column runs adaptive
// sub-steps of the head-form Richards equation, implicit in the heads. Ponded
// water enters at the top through a flux boundary, or through a head
// boundary once the soil cannot take the supply; long-term runs evaporate
// and take up water by roots; water drains at the bottom freely or against
// the water table. Hours and centimetres inside; ponded depths and the
// returned evaporation in metres.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/error_state.h"
#include "core/model_state.h"
#include "hydromet/hydromet_steps.h"
#include "subsurface/richards_layer.h"
#include "subsurface/soil_properties.h"
#include "subsurface/soil_tables.h"

void tridiag_solve(int first, int m, double* a, double* b, double* c, double* d)
{
    for (int i = first + 1; i <= m; ++i) {
        const double f = c[i] / b[i - 1];
        b[i] -= f * a[i - 1];
        d[i] -= f * d[i - 1];
    }
    d[m] /= b[m];
    for (int i = m - 1; i >= first; --i)
        d[i] = (d[i] - a[i] * d[i + 1]) / b[i];
}

double richards_first_substep(double dtr, double step, double h1, bool ponded)
{
    const double s = std::min(dtr, step);
    return s > 0.001 && (h1 >= 1e-16 || ponded) ? 0.001388888888888889 : s; // 5 s, in hours
}

namespace
{

constexpr double capped_substep = 0.02; // h
// Without a table a saturated node, of no capacity on its curve, still
// gives water in the solve: a saturated block draining freely under a
// nearly dry layer would otherwise draw all its drainage from the node above
// it. Contents follow the fluxes, so the floor moves no water.
constexpr double least_capacity = 1e-4; // 1/cm

bool held_cell(const model_state& s, int k)
{
    if (!s.ov_boundary || s.boundary_type.size() < k)
        return false;
    const int t = s.boundary_type[k];
    return t == 2 || t == 3 || t == 9;
}

// Share of the root uptake a node gives at content theta: none at the
// wilting point (or at the residual content, where that lies above it), all
// from field capacity.
double stress_factor(double theta, double wp, double fc)
{
    if (theta >= fc)
        return 1.0;
    if (theta <= wp)
        return 0.0;
    return (theta - wp) / (fc - wp);
}

// The column of one cell in hand: its rows of the node matrices.
struct column {
    int n;
    double *h, *th, *kr, *cap, *q, *src, *ks, *dz, *ths, *thr, *wp, *fc;
};

column column_of(model_state& s, int k)
{
    return {s.numcells[k], s.PHEAD[k],  s.THETA[k], s.KHEAD[k],  s.WATCAP[k], s.WATFLUX[k],
            s.SOURCE[k],   s.KS[k],     s.DZ[k],    s.THETAS[k], s.THETAR[k], s.THETAWP[k],
            s.THETAFC[k]};
}

// What one cell's sub-steps need from the run.
struct run_settings {
    int model, k_option, upper, iter_max;
    double weight, dtheta_max;
    bool table, long_term;
};

// Interface conductivities K(l - 1/2), l = 1..n.
void interface_conductivities(const column& c, const run_settings& rs, bool ponded, double* kif)
{
    int from = 1;
    if (ponded) {
        if (rs.upper == 2) {
            kif[1] = 1.0;
            from = 2;
        } else {
            c.kr[0] = rs.upper == 3 ? 1.0 : c.kr[1];
        }
    }
    for (int l = from; l <= c.n; ++l) {
        if (rs.k_option == 1)
            kif[l] = c.ks[l] * ((1.0 - rs.weight) * c.kr[l] + rs.weight * c.kr[l - 1]);
        else
            kif[l] = c.ks[l] * std::sqrt(c.kr[l - 1] * c.kr[l]);
    }
}

// Builds and solves the implicit system of nodes 1..n-1 over a sub-step of
// s hours from the heads hs at its start; the new heads go to the column.
// False when the solution failed (a NaN, or a wet node with an absurd head).
bool solve_heads(const column& c, const run_settings& rs, const double* kif, const double* hs, double s, double h0,
                 double* a, double* b, double* cc, double* d)
{
    const int m = c.n - 1;
    for (int l = 1; l <= m; ++l) {
        const double cap = !rs.table ? std::max(c.cap[l], least_capacity) : c.cap[l];
        const double dl = c.dz[l];
        const double dp = (c.dz[l] + c.dz[l + 1]) / 2.0;
        const double dm = (c.dz[l] + c.dz[l - 1]) / 2.0;
        a[l] = -kif[l + 1] / (dl * dp);
        cc[l] = -kif[l] / (dl * dm);
        b[l] = kif[l + 1] / (dl * dp) + cap / s + kif[l] / (dl * dm);
        d[l] = cap * hs[l] / s - kif[l + 1] / dl + kif[l] / dl + c.src[l];
    }
    d[1] -= cc[1] * h0;
    if (rs.table) {
        d[m] -= a[m] * c.h[c.n];
    } else {
        b[m] += a[m];
        a[m] = 0.0;
    }
    tridiag_solve(1, m, a, b, cc, d);
    bool ok = true;
    for (int l = 1; l <= m; ++l) {
        if (std::isnan(d[l])) {
            ok = false;
            continue;
        }
        c.h[l] = d[l];
        if (c.h[l] < -1e7 && c.th[l] > 0.95 * c.ths[l])
            ok = false;
    }
    if (!rs.table)
        c.h[c.n] = c.h[m];
    return ok;
}

// Fluxes q_l across the interfaces, downward positive; the lowest node
// whose flux is not a number, or 0.
int interface_fluxes(const column& c, const double* kif)
{
    int bad = 0;
    for (int l = 1; l <= c.n; ++l) {
        c.q[l] = kif[l] * (1.0 - (c.h[l] - c.h[l - 1]) / ((c.dz[l - 1] + c.dz[l]) / 2.0));
        if (std::isnan(c.q[l]) && bad == 0)
            bad = l;
    }
    return bad;
}

void refresh_properties(model_state& s, int k, int model)
{
    if (model == 1)
        brooks_corey_props(s, k);
    else if (model == 2)
        havercamp_props(s, k);
}

// A flux that is not a number prints the marker "three", a water content
// "two"; then the run stops naming the column and the node.
void stop_on_nan(int cell, int node, const char* what)
{
    std::printf("%s\n", std::strcmp(what, "flux") == 0 ? "three" : "two");
    std::printf("Error: the Richards column of cell %d has a %s that is not a number at node %d.\n", cell, what,
                node);
    error_set(err_stop);
}

} // namespace

double richards_solve(model_state& s, double dt_seconds)
{
    const double step = dt_seconds / 3600.0;
    // A step of no length solves nothing and keeps every column's sub-step.
    if (!(step > 0.0))
        return 0.0;
    const run_settings rs{s.richards_c_option,   s.richards_k_option,          s.richards_upper_option,
                          s.richards_iter_max,   s.richards_weight,            s.richards_dtheta_max,
                          s.water_table != 0,    s.long_term != 0};
    const int cells = s.num_cells;
    const double area = s.gridsize * s.gridsize;
    const bool lakes = s.chan_lakes && s.lake_mask.size() >= cells;
    const bool frozen = s.long_term && s.cfgi.size() >= cells;
    const bool recharge_out = s.unsat_down_flux.size() >= cells;
    const bool recharge_gw = s.soil_recharge_gw.size() >= cells;
    const bool pond_evap = s.direct_evap.size() >= cells;
    // The soil constituent step moves its top layer's constituents with the
    // water that left that layer.
    const bool layer_flux =
        s.soil_con_trans && s.soil_flux_bottom.size() >= cells && s.mixing_layer_depth > 0.0;
    double* a = s.A.data();
    double* b = s.B.data();
    double* cc = s.C.data();
    double* d = s.D.data();
    double* hs = s.PHEADOLD.data();
    double* ths_start = s.theta_start.data();
    double* kif = s.k_interface.data();
    double* hp = s.phead_iter.data();
    // No evapotranspiration over a step on which it rained, the step that
    // ends a storm included (its rate is 0 at the step's end).
    const double* rain_now = s.rain_rate.size() >= cells ? s.rain_rate.data() : nullptr;
    const double* rain_put_down = step_rain_rates(s);

    double evap = 0.0;      // m summed over cells
    double exfil_evap = 0.0; // ponded evaporation of exfiltrating cells, m
    for (int k = 1; k <= cells; ++k) {
        if ((frozen && s.cfgi[k] > 83.0) || (lakes && s.lake_mask[k] > 0))
            continue;
        const double root = s.long_term && s.root_depth.size() >= k ? 100.0 * s.root_depth[k] : 0.0;
        const double demand = s.long_term && s.pet_rate.size() >= k && !rained_over_step(rain_put_down, rain_now, k)
                                  ? 3600.0 * s.pet_rate[k]
                                  : 0.0; // cm/h
        const bool held = held_cell(s, k);
        double& depth = s.ov_depth[k];
        // A partly blocked cell (OVR_FLOW_BLOCK) ponds on its open part and
        // its column takes water only there: the column, under the whole
        // cell, gains the open part of what enters it, and the pond loses
        // that over the open part. Fluxes below are over the whole cell.
        const double open = cell_open_fraction(s, k);
        if (s.yes_exfil[k] == 1) {
            if (s.long_term) {
                // cm over the open part, booked over the whole cell
                const double gone = std::min(demand * step, 100.0 * depth);
                if (pond_evap)
                    s.direct_evap[k] += gone * open;
                exfil_evap += gone / 100.0 * open;
                if (held)
                    s.head_bc_in_total += gone / 100.0 * area * open;
                else
                    depth -= gone / 100.0;
            }
            continue;
        }
        column c = column_of(s, k);
        if (c.n < 2)
            continue;
        const richards_cut cut =
            layer_flux ? richards_layer_cut(c.dz, c.n, s.mixing_layer_depth) : richards_cut{};
        double sub = richards_first_substep(s.dtr[k], step, c.h[1], depth > 0.0);
        double next = sub;
        double left = step;
        int& state = s.bound_type[k];
        while (left > 1e-16) {
            for (int l = 0; l <= c.n; ++l) {
                hs[l] = c.h[l];
                ths_start[l] = c.th[l];
                c.src[l] = 0.0;
            }
            c.h[0] = 0.0;
            c.th[0] = c.th[1];

            double supply = 100.0 * depth - demand * sub; // cm over the open part
            if (s.long_term) {
                if (supply < 0.0) {
                    const double pond = 100.0 * depth;
                    if (pond_evap)
                        s.direct_evap[k] += pond * open;
                    evap += pond / 100.0 * open;
                    const double et = s.et_rate.size() >= k ? s.et_rate[k] : 0.0;
                    supply = -(sub - pond / demand) * 3600.0 * et;
                } else {
                    // The pond evaporates over the open part.
                    if (pond_evap)
                        s.direct_evap[k] += demand * sub * open;
                    evap += demand * sub / 100.0 * open;
                }
            }

            // The supply as a depth over the whole cell; a demand on the soil
            // is over the whole cell already.
            const double col_supply = supply > 0.0 ? supply * open : supply;

            // Upper boundary of the sub-step.
            bool flux = false;
            double h0 = 0.0;
            if (state == 2) {
                if (supply > 1e-16) {
                    h0 = supply - c.dz[0] / 2.0;
                } else if (c.h[1] < 0.0) {
                    flux = true;
                } else {
                    h0 = -c.dz[0] / 2.0;
                }
            } else if (state == 3) {
                h0 = -c.dz[0] / 2.0;
            } else {
                flux = true;
            }
            double uptake = 0.0;
            if (flux) {
                if (supply < 0.0) {
                    if (root > 1e-16) {
                        double covered = 0.0;
                        for (int l = 1; l <= c.n - 1 && covered < root; ++l) {
                            c.src[l] = supply / (sub * root) *
                                       stress_factor(c.th[l], std::max(c.wp[l], c.thr[l]), c.fc[l]);
                            uptake += c.src[l] * c.dz[l];
                            covered += c.dz[l];
                        }
                    }
                } else {
                    c.src[1] = col_supply / (left * c.dz[1]);
                    state = 1;
                }
            }
            c.h[0] = h0;

            const int passes = state == 2 || state == 3 ? 5 : rs.iter_max;
            double measure = 0.0;
            // Water the contents of the saturated nodes over the table took
            // from their heads beyond what the fluxes brought (cm).
            double fringe = 0.0;
            // Top node of the wet zone up from the table (n: no table).
            int zone_top = c.n;
            bool capped = false;
            double largest = 1e-4;
            for (int l = 0; l <= c.n; ++l)
                hp[l] = c.h[l];
            // The top node's source under a flux boundary (the supply, or
            // its roots' uptake), which each pass turns into the top flux.
            const double top_source = c.src[1];
            for (int pass = 1; pass <= passes && (pass == 1 || measure > 0.1); ++pass) {
                if (flux)
                    c.src[1] = top_source;
                interface_conductivities(c, rs, state == 2, kif);
                kif[1] *= open;
                const double ktop = kif[1];
                if (flux)
                    kif[1] = 0.0;
                bool ok = solve_heads(c, rs, kif, hs, sub, h0, a, b, cc, d);
                kif[1] = ktop;
                int bad = interface_fluxes(c, kif);
                if (flux) {
                    if (c.dz[1] * c.src[1] > c.q[1] || !ok) {
                        // The soil cannot take the supply: ponded head.
                        flux = false;
                        state = 2;
                        h0 = supply - c.dz[0] / 2.0;
                        c.h[0] = h0;
                        c.src[1] = 0.0;
                        for (int l = 1; l <= c.n; ++l)
                            c.h[l] = hs[l];
                        solve_heads(c, rs, kif, hs, sub, h0, a, b, cc, d);
                        bad = interface_fluxes(c, kif);
                    } else {
                        c.q[1] = c.dz[1] * c.src[1];
                        c.src[1] = 0.0;
                    }
                }
                if (bad) {
                    stop_on_nan(k, bad, "flux");
                    return evap;
                }
                if (c.q[1] > 0.0 && col_supply < c.q[1] * sub) {
                    c.q[1] = std::max(col_supply / sub, 0.0);
                    capped = true;
                }
                largest = 1e-4;
                for (int l = 1; l <= c.n - 1; ++l) {
                    const double dth = ((c.q[l] - c.q[l + 1]) / c.dz[l] + c.src[l]) * sub;
                    c.th[l] += dth;
                    if (std::isnan(c.th[l])) {
                        stop_on_nan(k, l, "water content");
                        return evap;
                    }
                    if (c.th[l] < c.thr[l] && c.q[l + 1] > 0.0) {
                        // A node cannot drain below its residual content:
                        // its downward outflow is cut to what it held.
                        const double cut = std::min(c.q[l + 1], (c.thr[l] - c.th[l]) * c.dz[l] / sub);
                        c.q[l + 1] -= cut;
                        c.th[l] += cut * sub / c.dz[l];
                    }
                    largest = std::max(largest, std::fabs(dth));
                }
                // Nor up into the node above: that outflow is cut to what it
                // held and the node above gains that much less, from the
                // foot up so that the node above is seen after. (The top
                // face carries the surface's own flux and stays.)
                for (int l = c.n - 1; l >= 2; --l) {
                    if (c.th[l] < c.thr[l] && c.q[l] < 0.0) {
                        const double cut = std::min(-c.q[l], (c.thr[l] - c.th[l]) * c.dz[l] / sub);
                        c.q[l] += cut;
                        c.th[l] += cut * sub / c.dz[l];
                        c.th[l - 1] -= cut * sub / c.dz[l - 1];
                    }
                }
                for (int l = 1; l <= c.n - 1; ++l)
                    c.th[l] = std::max(c.th[l], c.thr[l]);
                c.th[0] = c.th[1];
                if (!rs.table)
                    c.th[c.n] = c.th[c.n - 1];
                next = sub * rs.dtheta_max / largest;
                if (capped)
                    next = std::min(next, capped_substep);

                // Heads and contents agree: over a water table contents
                // follow heads at and beside saturation, heads follow
                // contents elsewhere. The nodes up from the table that
                // follow their heads are one saturated zone with the
                // aquifer: what their contents gain or lose that way is
                // water exchanged with it, summed in `fringe`. Wet nodes
                // above a drier node between them and the table are no
                // part of that zone and are treated as without a table.
                fringe = 0.0;
                zone_top = c.n;
                if (rs.table)
                    while (zone_top > 1 && (c.th[zone_top - 1] >= c.ths[zone_top - 1] ||
                                            c.th[zone_top - 2] >= c.ths[zone_top - 2] ||
                                            c.th[zone_top] >= c.ths[zone_top]))
                        --zone_top;
                for (int l = 1; l <= c.n - 1; ++l) {
                    const bool wet = c.th[l] >= c.ths[l] || c.th[l - 1] >= c.ths[l - 1] || c.th[l + 1] >= c.ths[l + 1];
                    if (l == 1 && capped && c.th[1] < 0.999999 * c.ths[1] && c.h[1] >= 0.0) {
                        head_from_moisture(s, k, 1, rs.model);
                        fringe = 0.0;
                    } else if (wet && l < zone_top) {
                        // Without a table nothing would book what a node
                        // gains or loses by taking its content from its
                        // head (a saturated block, of no capacity in the
                        // solve, is put under tension with no storage
                        // change in its fluxes): it keeps the content its
                        // fluxes give. Below saturation its head follows;
                        // saturated, it keeps its head for the next pass
                        // and what the fluxes brought beyond saturation
                        // passes on down.
                        if (c.th[l] >= c.ths[l]) {
                            const double over = (c.th[l] - c.ths[l]) * c.dz[l];
                            c.th[l] = c.ths[l];
                            c.q[l + 1] += over / sub;
                            c.th[l + 1] += over / c.dz[l + 1];
                        } else {
                            head_from_moisture(s, k, l, rs.model);
                        }
                        fringe = 0.0;
                    } else if (l >= zone_top) {
                        // The whole zone, though a node above it that took
                        // its content from its head left saturation.
                        const double flux_content = c.th[l];
                        moisture_from_head(s, k, l, rs.model);
                        fringe += (c.th[l] - flux_content) * c.dz[l];
                    } else {
                        head_from_moisture(s, k, l, rs.model);
                        fringe = 0.0;
                    }
                }
                if (!rs.table) {
                    c.h[c.n] = c.h[c.n - 1];
                    c.th[c.n] = c.th[c.n - 1];
                }
                refresh_properties(s, k, rs.model);

                // Largest relative head change of the pass, in percent.
                measure = 0.0;
                for (int l = 1; l <= c.n - 1; ++l) {
                    if (c.h[l] != 0.0)
                        measure = std::max(measure, std::fabs((c.h[l] - hp[l]) / c.h[l]) * 100.0);
                    hp[l] = c.h[l];
                }
                if (pass < passes && measure > 0.1) {
                    for (int l = 0; l <= c.n; ++l) {
                        c.h[l] = hs[l];
                        c.th[l] = ths_start[l];
                    }
                    c.h[0] = h0;
                }
            }

            {
                // A saturated node left under tension by its last pass
                // starts the next sub-step saturated.
                bool moved = false;
                for (int l = 1; l <= c.n - 1 && (!rs.table || l < zone_top); ++l) {
                    if (c.th[l] >= c.ths[l] && c.h[l] < 0.0) {
                        c.h[l] = 0.0;
                        moved = true;
                    }
                }
                if (moved) {
                    if (!rs.table)
                        c.h[c.n] = c.h[c.n - 1];
                    refresh_properties(s, k, rs.model);
                }
            }

            double r = c.q[1]; // cm/h over the whole cell
            if (supply <= 0.0) {
                if (held)
                    s.head_bc_in_total += depth * area * open;
                else
                    depth = 0.0;
                state = 1;
                // Without supply the surface flux is held at 0 or rises: the
                // roots' uptake is then the column's evaporation.
                if (r <= 0.0)
                    r = uptake;
            } else {
                const double taken = r / open + demand; // cm/h over the open part
                const double rest = depth - taken * sub / 100.0;
                if (rest > 1e-16) {
                    if (held)
                        s.head_bc_in_total += (depth - rest) * area * open;
                    else
                        depth = rest;
                    if (taken > 0.0)
                        next = std::min(next, 100.0 * rest / taken);
                } else if (held) {
                    s.head_bc_in_total += depth * area * open;
                } else {
                    if (c.th[1] == c.ths[1] && state == 2) {
                        state = 3;
                        next = std::min(next, capped_substep);
                    } else {
                        state = 1;
                    }
                    depth = 0.0;
                }
            }
            s.inf_rate[k] = r;
            if (r >= 0.0)
                s.event_inf_depth[k] += r / open * sub / 100.0; // over the open part
            else
                evap -= r * sub / 100.0;
            s.inf_rich[k] += r * sub / 100.0;
            // What crossed the column's foot, and over a table what the
            // saturated zone above it took from the aquifer or gave it.
            const double out = c.q[c.n] * sub - (rs.table ? fringe : 0.0);
            if (recharge_out)
                s.unsat_down_flux[k] += out;
            if (recharge_gw)
                s.soil_recharge_gw[k] += out;
            if (layer_flux)
                s.soil_flux_bottom[k] += richards_cut_flux(c.q, c.dz, c.n, cut) * sub;

            ++s.richards_substeps;
            left -= sub;
            if (left > 1e-16) {
                const double cap = std::min(step, next);
                sub = left < cap || left - cap < 1e-8 ? left : cap;
            }
        }
        s.dtr[k] = next;
    }
    return evap + exfil_evap;
}
