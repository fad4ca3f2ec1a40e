// One step of the two-dimensional unconfined aquifer: every source and sink
// of a cell becomes one net sink rate, the step is cut into sub-steps, and
// each sub-step solves the implicit five-point finite-volume equations by
// Picard passes, each pass by the line solver. A sub-step starts from the
// storage of the soil the table moves in (with the Richards scheme, of the
// nodes it would cross), and each pass takes the storage the aquifer's
// volume gives over the head's move; the Richards columns are re-fitted to
// the new table after each sub-step.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "core/error_state.h"
#include "core/model_state.h"
#include "core/parallel.h"
#include "subsurface/groundwater.h"
#include "subsurface/soil_tables.h"

namespace
{

constexpr double min_thickness = 0.001;    // m, floor of the saturated thickness
constexpr double well_thickness = 0.01;    // m, below it no leakage or pumping
constexpr double picard_tolerance = 0.001; // m
// Water depth a pass's storages may miss before another pass is made.
constexpr double storage_tolerance = 1e-7; // m
constexpr int picard_warning_pass = 49;
constexpr int picard_pass_limit = 1000;
// Grids up to this many cells are assembled on the calling thread: the
// threads' start and join would cost more than the loop.
constexpr int parallel_cells = 4096;

bool fixed_or_inactive(int type)
{
    return type == 2 || type == 5;
}

} // namespace

bool groundwater_solver_alloc(model_state& s, int n)
{
    try {
        for (dvec* v : {&s.gw_trans_x,       &s.gw_trans_y,       &s.gw_sat_thickness, &s.gw_coef_above,
                        &s.gw_coef_below,    &s.gw_coef_left,     &s.gw_coef_right,    &s.gw_coef_diag,
                        &s.gw_rhs,           &s.gw_sink,          &s.gw_pumping,       &s.gw_leakage,
                        &s.gw_pumping_given, &s.gw_leakage_given, &s.gw_unsat_gain,    &s.gw_chan_exchange,
                        &s.gw_pumping_asked,
                        &s.lake_source,      &s.gw_head_old,      &s.gw_head_substep,  &s.gw_head_iter,
                        &s.gw_flux,          &s.gw_spec_yield,    &s.soil_recharge_gw, &s.exfil_cell_depth,
                        &s.gw_chan_booked,   &s.lake_source_booked})
            if (v->size() != n)
                v->assign(n, 0.0);
    } catch (const std::bad_alloc&) {
        std::printf("Error: not enough memory for the groundwater solver (%d cells).\n", n);
        error_set(err_stop);
        return false;
    }
    return gw_line_work_alloc(s.gw_line, s.num_rows, s.num_cols);
}

namespace
{

// Takes what it can of `short_rate` from a withdrawal rate: a positive rate
// falls by it, down to 0, and the short falls by what was taken.
inline void take_short(double& rate, double& short_rate)
{
    if (!(rate > 0.0) || !(short_rate > 0.0))
        return;
    if (short_rate >= rate) {
        short_rate -= rate;
        rate = 0.0;
    } else {
        rate -= short_rate;
        short_rate = 0.0;
    }
}

// Net sink of every ordinary cell; returns the volume that entered the
// aquifer over the step by them. Where the thickness floor cuts a sink, the
// cut is withdrawal, then leakage, that the aquifer did not give; the rest
// of it was already handed to the channel, the lakes, the drains, the land
// or the soil, so it comes in through the floor as through a fixed head
// (into the cell's boundary flux; `floor_in` books it out of the inputs).
double assemble_sinks(model_state& s, int n, double dt, double& floor_in)
{
    const int* type = s.gwbound.data();
    const double* head = s.elevgw.data();
    const double* bottom = s.bottom_elev.data();
    const double* cdx = s.gw_cell_dx.data();
    const double* cdy = s.gw_cell_dy.data();
    double* sink = s.gw_sink.data();
    double* pump = s.gw_pumping.data();
    double* leak = s.gw_leakage.data();
    double* pump_given = s.gw_pumping_given.data();
    double* asked_pump = s.gw_pumping_asked.data();
    double* leak_given = s.gw_leakage_given.data();
    double* recharge = s.soil_recharge_gw.data();
    double* unsat = s.gw_unsat_gain.data();
    double* exfil = s.exfil_cell_depth.data();
    double* chan = s.gw_chan_exchange.data();
    double* lake = s.lake_source.data();
    double* chan_booked = s.gw_chan_booked.data();
    double* lake_booked = s.lake_source_booked.data();
    const bool tiles = s.storm_sewer && s.tile_drains && s.vol_tile_grid.size() >= n;
    double* tile = tiles ? s.vol_tile_grid.data() : nullptr;
    const bool lakes = s.chan_lakes && s.lake_gw_exchange == 1;
    const bool channels = s.chan_explicit != 0;
    const bool table_wells = s.gw_boundary_count != 0;
    const double* static_flux = s.well_flux.size() >= n ? s.well_flux.data() : nullptr;
    const double leak_rate = s.gw_leakage_rate / 100.0 / 3600.0;
    double* flux = s.gw_flux.data();
    double v = 0.0, through_floor = 0.0;
    // The sums are parameters, so that in the parallel loop they are the
    // thread's own copies.
    const auto cell = [&](int i, double& v, double& through_floor) {
        if (tile && type[i] == 2) {
            // A drain under a fixed head draws its water through the boundary.
            flux[i] += tile[i];
            v -= tile[i];
            tile[i] = 0.0;
        }
        if (fixed_or_inactive(type[i])) {
            // What the held head of a fixed-head or inactive cell let out
            // onto the land came through the boundary: the head stays, so no
            // store of the aquifer gave it.
            const double out = exfil[i] * cdx[i] * cdy[i];
            exfil[i] = 0.0;
            flux[i] += out;
            v -= out;
            return;
        }
        const double area = cdx[i] * cdy[i];
        const double sat = head[i] - bottom[i];
        const double r = recharge[i] / 100.0 / dt;
        double t = 0.0;
        if (tile) {
            t = tile[i] / dt / area;
            tile[i] = 0.0;
        }
        double l = 0.0;
        if (lakes) {
            l = lake[i] / dt / area;
            if (l != 0.0)
                lake[i] = 0.0;
            lake_booked[i] = 0.0;
        }
        double c = 0.0;
        if (channels) {
            c = chan[i] / dt / area;
            chan[i] = 0.0;
            chan_booked[i] = 0.0;
        }
        const double e = exfil[i] / dt;
        exfil[i] = 0.0;
        // The water a moving table handed over enters once.
        const double u = unsat[i] / 100.0 / dt;
        unsat[i] = 0.0;
        double lk = leak_rate;
        if (sat < well_thickness)
            lk = 0.0;
        else if (sat < lk * dt)
            lk = sat / dt;
        leak[i] = lk;
        if (!table_wells)
            pump[i] = static_flux ? static_flux[i] : 0.0;
        asked_pump[i] = std::max(pump[i], 0.0);
        if (sat < well_thickness && pump[i] > 0.0)
            pump[i] = 0.0;
        const double asked = pump[i] - r + lk - u + e + c + l + t;
        double q = asked;
        if (sat < min_thickness && q > 0.0)
            q = 0.0;
        if (sat - dt * q < min_thickness && q > 0.0)
            q = (sat - min_thickness) / dt;
        sink[i] = q;
        double p = pump[i], g = lk;
        double short_rate = asked - q;
        take_short(p, short_rate);
        take_short(g, short_rate);
        pump_given[i] = p;
        leak_given[i] = g;
        if (short_rate > 0.0) {
            flux[i] += short_rate * dt * area;
            through_floor += short_rate * dt * area;
        }
        v += -dt * q * area;
    };
    // Below parallel_cells on the calling thread, without entering a
    // parallel region.
    if (n > parallel_cells) {
#pragma omp parallel for schedule(static) reduction(+ : v, through_floor)
        for (int i = 1; i <= n; ++i)
            cell(i, v, through_floor);
    } else {
        for (int i = 1; i <= n; ++i)
            cell(i, v, through_floor);
    }
    floor_in -= through_floor;
    return v;
}

// Scans the heads at the start of a sub-step; with the Richards scheme sets
// each ordinary cell's storage from the nodes the table would cross in h
// and returns the largest count of crossed nodes. -1 when a head is not a
// number (reported).
int scan_substep(model_state& s, int n, double& h)
{
    const bool richards = s.inf_richards != 0;
    int most = 0;
    for (int c = 1; c <= n; ++c) {
        const double head = s.elevgw[c];
        s.gw_head_substep[c] = head;
        if (std::isnan(head)) {
            std::printf("elevgw NaN in main()- point 7, grid cell %d\n", c);
            error_set(err_stop);
            report_error(error_state);
            return -1;
        }
        if (!richards || fixed_or_inactive(s.gwbound[c]))
            continue;
        const int k = s.numcells[c];
        const double q = s.gw_sink[c];
        const auto ths = [&](int j) { return node_storage(s, c, j); };
        const double* dz = s.DZ[c];
        double& storage = s.gw_spec_yield[c];
        int crossed = 0;
        if (head >= s.ground_elev[c] || k < 2) {
            storage = ths(1);
        } else if (k < 3) {
            storage = ths(k - 1);
            // The pore space node k - 1 has left to fill.
            const double d = s.THETAS[c][k - 1] - s.THETA[c][k - 1];
            if (q != 0.0 && d > 0.0 && -100.0 * q * h / d > dz[k - 1])
                h = std::max(-d * dz[k - 1] / (100.0 * q), 1.0);
        } else if (q <= 0.0) {
            const double surface_dz = s.soil_layers[static_cast<std::size_t>(s.soiltype[c])].node_spacing[0];
            double w = -100.0 * q * h;
            double depth = 0.0, stored = 0.0;
            int j = k - 1;
            while (w > 0.0 && j >= 1) {
                const double t = dz[j];
                const double th = ths(j);
                w -= t * th;
                const double used = w < 0.0 ? (th * t + w) / th : t;
                depth += used;
                stored += used * th;
                ++crossed;
                --j;
            }
            // Above the ground the water stands as itself, in steps of the
            // top node's spacing: taken at once, as a sink of any size may
            // ask for more of them than an int counts.
            if (w > 0.0) {
                depth += w;
                stored += w;
                const double steps = std::ceil(w / surface_dz);
                crossed += steps < 1e6 ? static_cast<int>(steps) : 1000000; // only "more than two" matters
                j = 0;
            }
            const double next_dz = j >= 1 ? dz[j] : surface_dz;
            storage = crossed > 0 && (j < 1 || depth > next_dz) ? stored / depth : ths(k - 1);
        } else {
            storage = ths(k - 1);
            const double nodes = (100.0 * q * h / storage) / dz[k];
            crossed = nodes < 1e6 ? static_cast<int>(nodes) : 1000000; // only "more than two" matters
        }
        most = std::max(most, crossed);
    }
    return most;
}

// Transmissivities of the heads of the latest pass; the heads go back to
// the sub-step start for the solve.
void update_transmissivity(model_state& s, int n)
{
    double* head = s.elevgw.data();
    const double* bottom = s.bottom_elev.data();
    const double* start = s.gw_head_substep.data();
    const double* kx = s.gw_ksat_x.data();
    const double* ky = s.gw_ksat_y.data();
    double* iter = s.gw_head_iter.data();
    double* sat = s.gw_sat_thickness.data();
    double* tx = s.gw_trans_x.data();
    double* ty = s.gw_trans_y.data();
    parallel_for(1, n + 1, n > parallel_cells, [&](int i) {
        iter[i] = head[i];
        sat[i] = head[i] - bottom[i];
        const double b = sat[i] < min_thickness ? min_thickness : sat[i];
        tx[i] = b * kx[i];
        ty[i] = b * ky[i];
        head[i] = start[i];
    });
}

// Conductance between cell i and neighbour j across a face: the harmonic
// mean of the two transmissivities over the distance, per unit of i's size.
inline double conductance(double ti, double tj, double di, double dj)
{
    const double den = di * tj + dj * ti;
    return den > 0.0 ? 2.0 * ti * tj / den / di : 0.0;
}

void assemble_equations(model_state& s, int n, double h)
{
    const int* type = s.gwbound.data();
    const int* up = s.abovecon.data();
    const int* down = s.belowcon.data();
    const int* left = s.leftcon.data();
    const int* right = s.rightcon.data();
    const double* tx = s.gw_trans_x.data();
    const double* ty = s.gw_trans_y.data();
    const double* dx = s.gw_cell_dx.data();
    const double* dy = s.gw_cell_dy.data();
    const double* sy = s.gw_spec_yield.data();
    const double* sink = s.gw_sink.data();
    const double* start = s.gw_head_substep.data();
    double* ca = s.gw_coef_above.data();
    double* cb = s.gw_coef_below.data();
    double* cl = s.gw_coef_left.data();
    double* cr = s.gw_coef_right.data();
    double* cd = s.gw_coef_diag.data();
    double* rhs = s.gw_rhs.data();
    parallel_for(1, n + 1, n > parallel_cells, [&](int i) {
        if (fixed_or_inactive(type[i])) {
            ca[i] = cb[i] = cl[i] = cr[i] = 0.0;
            cd[i] = 1.0;
            rhs[i] = start[i];
            return;
        }
        // An inactive neighbour lies outside the aquifer: no water crosses
        // its side (its head stays, so a conductance would make it a fixed
        // head whose flow nothing books).
        const int a = up[i], b = down[i], l = left[i], r = right[i];
        ca[i] = a > 0 && type[a] != 5 ? conductance(ty[i], ty[a], dy[i], dy[a]) : 0.0;
        cb[i] = b > 0 && type[b] != 5 ? conductance(ty[i], ty[b], dy[i], dy[b]) : 0.0;
        cl[i] = l > 0 && type[l] != 5 ? conductance(tx[i], tx[l], dx[i], dx[l]) : 0.0;
        cr[i] = r > 0 && type[r] != 5 ? conductance(tx[i], tx[r], dx[i], dx[r]) : 0.0;
        const double store = sy[i] / h;
        cd[i] = -(ca[i] + cb[i] + cl[i] + cr[i] + store);
        rhs[i] = sink[i] - store * start[i];
    });
}

// Largest change of the heads since the last pass, and its cell; the heads
// become the pass's heads.
double largest_change(model_state& s, int n, int& cell)
{
    double* head = s.elevgw.data();
    double* iter = s.gw_head_iter.data();
    double c = 0.0;
    for (int i = 1; i <= n; ++i) {
        const double d = std::fabs(head[i] - iter[i]);
        if (d > c) {
            c = d;
            cell = i;
        }
        iter[i] = head[i];
    }
    return c;
}

// Where the passes did not settle: the cell whose head moved most in the
// last pass, by its place on the grid, with its head against its ground.
void name_unsettled_cell(const model_state& s, int cell, double change)
{
    if (cell < 1 || cell > s.num_cells)
        return;
    int row = 0, col = 0;
    for (int r = 1; r <= s.num_rows && row == 0; ++r)
        for (int c = 1; c <= s.num_cols; ++c)
            if (s.mask[r][c] == cell) {
                row = r;
                col = c;
                break;
            }
    std::printf("  The passes did not settle at cell %d (row %d, column %d): its head moved %.6f m in the last "
                "pass, to %.6f m (its ground at %.6f m), with a storage of %.4f.\n",
                cell, row, col, change, s.elevgw[cell], s.ground_elev.size() >= cell ? s.ground_elev[cell] : 0.0,
                s.gw_spec_yield.size() >= cell ? s.gw_spec_yield[cell] : 0.0);
}

// Under the soil-water accounting column or the Richards columns the
// storage changes where the table crosses into the column, from one soil
// layer to the next or above the ground: each cell takes the storage of
// the water its head moved through since the sub-step began
// (the change of its volume over the change of its head), so that the
// solve moves the water its volume gains or loses. Returns the largest
// water depth (m) the storages of the pass missed. With `damped` a cell
// takes the mean of its storage and the new one: a table that ends a step
// at a change of storage (the ground, a layer's foot) otherwise swings
// across it from pass to pass, each storage sending the head to the other
// side.
double storage_from_volume(model_state& s, int n, bool damped)
{
    const double area = s.gridsize * s.gridsize;
    // A head that is not a number misses nothing here: the next scan
    // catches it.
    return parallel_max(1, n + 1, n > parallel_cells, [&](int i) {
        if (fixed_or_inactive(s.gwbound[i]))
            return 0.0;
        const double rise = s.elevgw[i] - s.gw_head_substep[i];
        if (!(std::fabs(rise) > 1e-9))
            return 0.0;
        const double storage =
            (aquifer_cell_volume(s, i, s.elevgw[i]) - aquifer_cell_volume(s, i, s.gw_head_substep[i])) / area /
            rise;
        const double missed = std::fabs((storage - s.gw_spec_yield[i]) * rise);
        s.gw_spec_yield[i] = damped ? 0.5 * (storage + s.gw_spec_yield[i]) : storage;
        return std::isfinite(missed) ? missed : 0.0;
    });
}

// Picard passes of one sub-step of length h; false when the run stops.
bool picard_passes(model_state& s, int n, double h)
{
    const bool richards = s.inf_richards != 0;
    const gw_equations eq{s.gw_coef_above.data(), s.gw_coef_below.data(), s.gw_coef_left.data(),
                          s.gw_coef_right.data(), s.gw_coef_diag.data(),  s.gw_rhs.data()};
    int cell = 0;
    double change = 0.0;
    for (int pass = 1;; ++pass) {
        if (pass >= picard_warning_pass)
            std::printf("GW IS NOT CONVERGING \n");
        if (pass >= picard_pass_limit) {
            std::printf("Error: Non-convergence in the groundwater after 1000 tries.\n");
            name_unsettled_cell(s, cell, change);
            error_set(err_stop);
            report_error(error_state);
            return false;
        }
        update_transmissivity(s, n);
        assemble_equations(s, n, h);
        const int sweeps = gw_line_sor(s.elevgw.data(), s.gw_relax_coeff, s.num_rows, s.num_cols, eq,
                                       s.gw_lsor_con, s.gw_line, s.gw_sweep_order, s.gw_lsor_dir, s.mask);
        if (sweeps < 0) {
            report_error(error_state);
            return false;
        }
        ++s.gw_pass_count;
        s.gw_sweep_count += sweeps;
        const double c = largest_change(s, n, cell);
        change = c;
        // The storage of the next pass is that of the volume the head moved
        // through: under Richards columns the nodes' storage took the layer
        // above a table just below a layer's top, and moved more water than
        // the aquifer's volume gave.
        const bool column = (richards || s.soil_water_acct) && s.gw_porosity.size() >= n;
        // The passes of an ordinary step never reach the warning; from there
        // the storages are damped.
        const double missed = column ? storage_from_volume(s, n, pass >= picard_warning_pass) : 0.0;
        if (!(c > picard_tolerance) && !(missed > storage_tolerance))
            return true; // a head that is not a number is caught by the next scan
    }
}

// Raises every head below the floor to it and stops the cell's sink for
// the rest of the step. The water the raise adds and the sink no longer
// drawn are withdrawal, then leakage, that the aquifer did not give over
// the step of length dt; what they cannot hold came in through the floor
// as through a fixed head. Returns the volume taken off the withdrawal and
// the leakage. The raise adds what the cell's volume at the floor holds
// beyond the sub-step's start less what the solve moved with its storage:
// below the bottom the volume grows with the aquifer's porosity, above it
// with the storage of the soil there, and the solve's storage may be
// neither.
double head_floor(model_state& s, int n, double dt, double remaining)
{
    double* head = s.elevgw.data();
    const double* bottom = s.bottom_elev.data();
    const double* start = s.gw_head_substep.data();
    const double* storage = s.gw_spec_yield.data();
    const double* cdx = s.gw_cell_dx.data();
    const double* cdy = s.gw_cell_dy.data();
    double* sink = s.gw_sink.data();
    double* pump_given = s.gw_pumping_given.data();
    double* leak_given = s.gw_leakage_given.data();
    double* flux = s.gw_flux.data();
    // Without the porosities (a bare solve) the storage values it alone.
    const bool valued = s.gw_porosity.size() >= n;
    return parallel_accumulate(1, n + 1, n > parallel_cells, 0.0, [&](int i, double& v) {
        if (head[i] < bottom[i] + min_thickness) {
            const double floor = bottom[i] + min_thickness;
            const double area = cdx[i] * cdy[i];
            double added = (floor - head[i]) * storage[i];
            if (valued)
                added = (aquifer_cell_volume(s, i, floor) - aquifer_cell_volume(s, i, start[i])) / area -
                        storage[i] * (head[i] - start[i]);
            head[i] = floor;
            if (sink[i] > 0.0) {
                added += sink[i] * remaining;
                sink[i] = 0.0;
            }
            const double short_rate = added / dt;
            double left = short_rate;
            take_short(pump_given[i], left);
            take_short(leak_given[i], left);
            v += (short_rate - left) * dt * area;
            flux[i] += left * dt * area;
        }
    });
}

// The columns follow the new water table; with time left in the step the
// water they handed over is spread over the rest of it. Returns the volume
// that entered the aquifer that way. That water is booked as the re-fit's
// exchange (gw_refit_exchange), not as recharge: booked as both, the
// Richards balance counted it twice.
double refit_columns(model_state& s, int n, double remaining)
{
    double v = 0.0;
    for (int c = 1; c <= n; ++c) {
        const double g = refit_richards_column(s, c, s.elevgw[c]);
        s.gw_unsat_gain[c] = g;
        s.gw_refit_exchange += g;
    }
    if (remaining <= 0.0)
        return v; // the last sub-step's water enters at the next step
    for (int c = 1; c <= n; ++c) {
        if (!fixed_or_inactive(s.gwbound[c])) {
            const double u = s.gw_unsat_gain[c] / -100.0 / remaining;
            s.gw_sink[c] += u;
            v -= u * remaining * s.gw_cell_dx[c] * s.gw_cell_dy[c];
        }
        s.gw_unsat_gain[c] = 0.0;
    }
    return v;
}

// Volume that left each fixed-head cell into its ordinary neighbours over
// the sub-step, with the conductances and heads of the solve's last pass:
// what the neighbours' equations took in, so the balance closes.
void fixed_head_flux(model_state& s, int n, double h)
{
    const int* type = s.gwbound.data();
    const int* up = s.abovecon.data();
    const int* down = s.belowcon.data();
    const int* left = s.leftcon.data();
    const int* right = s.rightcon.data();
    const double* head = s.elevgw.data();
    const double* dx = s.gw_cell_dx.data();
    const double* dy = s.gw_cell_dy.data();
    const double* tx = s.gw_trans_x.data();
    const double* ty = s.gw_trans_y.data();
    double* flux = s.gw_flux.data();
    parallel_for(1, n + 1, n > parallel_cells, [&](int i) {
        if (type[i] != 2)
            return;
        auto toward = [&](int j, const double* t, const double* d) {
            if (j > 0 && !fixed_or_inactive(type[j]))
                flux[i] += conductance(t[j], t[i], d[j], d[i]) * (head[i] - head[j]) * dx[j] * dy[j] * h;
        };
        toward(up[i], ty, dy);
        toward(down[i], ty, dy);
        toward(left[i], tx, dx);
        toward(right[i], tx, dx);
    });
}

} // namespace

double groundwater_solve(model_state& s, int n, double dt)
{
    if (n <= 0)
        return 0.0;
    if (!groundwater_solver_alloc(s, n))
        return 0.0;
    ++s.gw_solve_count;
    if (s.gw_boundary_count)
        wells_apply_rates(s.gw_pumping, n, s.current_time, s.gridsize);
    s.gw_refit_exchange = 0.0;
    s.gw_floor_input = 0.0;
    // No time passed: the step's sources wait for the next one.
    if (!(dt > 0.0))
        return 0.0;
    double v = assemble_sinks(s, n, dt, s.gw_floor_input);

    const bool richards = s.inf_richards != 0;
    double h = dt;
    double remaining = dt;
    while (remaining > 0.0) {
        for (;;) {
            const int crossed = scan_substep(s, n, h);
            if (crossed < 0)
                return 0.0;
            if (crossed <= 2)
                break;
            h /= 2.0;
            if (!(h > 1.0))
                break;
        }
        if (remaining - h < 0.0)
            h = remaining;
        remaining -= h;
        if (!picard_passes(s, n, h))
            return 0.0;
        s.gw_floor_input += head_floor(s, n, dt, remaining);
        if (richards)
            v += refit_columns(s, n, remaining);
        fixed_head_flux(s, n, h);
    }
    return v;
}
