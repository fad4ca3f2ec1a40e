// The overland constituent mass step: for every constituent that lives in
// the water, the process accumulators become a net source per cell, the
// dissolved mass moves by advection and dispersion, dry cells hand their
// mass to a lake, the soil or the land surface, and the step's masses are
// booked into the run, event and global totals (kg).
#include "quality/quality_steps.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/error_state.h"
#include "core/model_state.h"
#include "core/parallel.h"
#include "quality/ov_contam.h"
#include "quality/qbn_services.h"

namespace
{

constexpr double seconds_per_day = 86400.0;
constexpr int nutrient_soil_kind = 3;
constexpr int nutrient_kind = 2;
constexpr int contaminant_kind = 1;

double* row_or_null(row_array<double>& r, int i, int n)
{
    return r.width >= n ? row_array_get(r, i) : nullptr;
}

int block_count(int n)
{
    return (n + ov_sum_block - 1) / ov_sum_block;
}

// Sums the blocks' bookings in block order.
ov_source_booking sum_blocks(const std::vector<ov_source_booking>& blocks, int count)
{
    ov_source_booking t;
    for (int b = 0; b < count; ++b) {
        const ov_source_booking& p = blocks[static_cast<std::size_t>(b)];
        t.precip += p.precip;
        t.exfil += p.exfil;
        t.uptake += p.uptake;
        t.decay += p.decay;
        t.sed_source += p.sed_source;
        t.infil += p.infil;
        t.qbn_in += p.qbn_in;
        t.qbn_out += p.qbn_out;
        t.qlat += p.qlat;
        t.out += p.out;
        t.negative += p.negative;
    }
    return t;
}

// The soil row that takes what constituent i's water hands down, by
// infiltration or from a dry cell: a nutrient species' soil pool, else the
// constituent's own row. A nutrient species without a pool has no soil
// row (null): the soil holds only the pools, so what soaks in leaves with
// the soil water.
double* soil_row_for(model_state& s, int i, int kind)
{
    const int n = s.num_cells;
    if (kind == nutrient_kind && s.nutrients && s.first_qbn_constituent > 0) {
        const int pool = qbn_con_remap(1, i - s.first_qbn_constituent);
        return pool >= 0 ? row_or_null(s.soil_con_inflow, s.first_qbn_constituent + pool, n) : nullptr;
    }
    return row_or_null(s.soil_con_inflow, i, n);
}

ov_source_terms source_terms(model_state& s, int i, int kind, double dt, double now)
{
    const int n = s.num_cells;
    ov_source_terms t;
    t.dt = dt;
    t.precip_interval = s.precip_con_dt;
    t.exfil_interval = (now - (s.soil_con_trans ? s.soil_con_last : s.contam_last)) * seconds_per_day;
    t.soil_exch_interval = s.soil_exch_dt;
    t.decay_interval = s.ov_loss_dt;
    t.sed_interval = (now - s.contam_last) * seconds_per_day;
    t.infil_interval = s.precip_load_dt;
    t.qbn_interval = s.qbn_ov_dt * seconds_per_day;
    t.qbn_soil_interval = s.qbn_ov2_dt * seconds_per_day;
    t.qlat_interval = s.ov_chan_exch_dt;
    t.outlet_interval = s.outlet_con_dt;
    t.outlet_cell = s.outlet_cell;
    t.exfil = s.water_table && s.yes_exfil.size() >= n;
    t.yes_exfil = t.exfil ? s.yes_exfil.data() : nullptr;
    t.exchange = kind == contaminant_kind && s.contam_table_read;
    t.decay = t.exchange;
    t.sed_source = s.sediment_contam != 0;
    t.qbn = kind == nutrient_kind && s.nutrients;
    t.qbn_soil = t.qbn && s.soil_con_trans;
    t.to_soil = s.soil_con_trans != 0;
    t.lateral = s.chan_explicit != 0;
    t.precip = row_or_null(s.precip_cell_mass, i, n);
    t.exfil_mass = row_or_null(s.soil_con_work, i, n);
    t.soil_exch = row_or_null(s.soil_exch_cell_mass, i, n);
    t.decay_mass = row_or_null(s.decay_cell_mass, i, n);
    t.sed = row_or_null(s.sed_source_cell_mass, i, n);
    t.infil = row_or_null(s.infil_cell_mass, i, n);
    t.qbn_mass = row_or_null(s.qbn_cell_mass, i, n);
    t.qlat = row_or_null(s.qlat_cell_mass, i, n);
    if (t.lateral && s.ov_qlat_short.size() >= n)
        t.qlat_short = s.ov_qlat_short.data();
    t.exit_mass = i <= s.ov_exit_mass.cap ? &s.ov_exit_mass[i] : nullptr;
    t.soil_exch_out = row_or_null(s.ov_soil_exch_mass, i, n);
    t.soil_inflow = soil_row_for(s, i, kind);
    t.land = row_or_null(s.land_mass, i, n);
    if (t.sed_source)
        t.sorbed = row_or_null(s.sed_con_mass, i, n);
    return t;
}

void stop_on_nan(const char* what, int constituent, int cell)
{
    std::printf("%s, contam %d cell %d NAN\n", what, constituent, cell);
    error_set(err_stop);
}

// Adds value / 1,000 to each target present and clears the step
// accumulator.
void book(checked_array<double>& step, int i, std::initializer_list<checked_array<double>*> targets)
{
    const double kg = step[i] / 1000.0;
    for (checked_array<double>* a : targets)
        if (a && i <= a->cap)
            (*a)[i] += kg;
    step[i] = 0.0;
}

// The channels were sent, from each stream cell, its concentration times
// the water it gave them; where the mass step found the cell holding less
// (its other losses came first), the nodes give back what it could not
// give, shared by the cell's grid-stream fractions: from the load they have
// not taken yet, and what their steps already took, from their mass at
// their next steps (the load turns negative).
void take_back_from_channels(model_state& s, int i, double* qlat_short)
{
    const int n = s.num_cells;
    double* to_chan = s.chan_con_trans ? row_array_get(s.chan_qlat_mass, i) : nullptr;
    auto each_entry = [&](auto&& f) {
        for (int m = 1; m <= s.gst_ncells && m <= s.gst_ncellsingrid.size(); ++m)
            for (int e = 1; e <= s.gst_ncellsingrid[m]; ++e) {
                const int c = s.gst_gnum[m][e];
                const int k = s.gst_link[m][e] * s.node_dim + s.gst_node[m][e];
                if (c >= 1 && c <= n && qlat_short[c] > 0.0 && s.gst_pct[m][e] > 0.0 && k >= 0 &&
                    k <= s.chan_qlat_mass.width)
                    f(c, k, s.gst_pct[m][e]);
            }
    };
    if (to_chan) {
        // The fractions of each short cell (in a scratch the sweeps fill
        // afresh).
        double* share = s.ov_mass_pred.data();
        each_entry([&](int c, int, double) { share[c] = 0.0; });
        each_entry([&](int c, int, double f) { share[c] += f; });
        each_entry([&](int c, int k, double f) { to_chan[k] -= qlat_short[c] * f / share[c]; });
    }
    // Only stream cells send the channels anything.
    for (int m = 1; m <= s.gst_ncells && m <= s.gst_ncellsingrid.size(); ++m)
        for (int e = 1; e <= s.gst_ncellsingrid[m]; ++e)
            if (const int c = s.gst_gnum[m][e]; c >= 1 && c <= n)
                qlat_short[c] = 0.0;
}

// The water that crossed an embankment at its low spots since the last
// mass step takes the dissolved mass of the side it left: a cell gives the
// share of its mass that the water passed is of that water and the water it
// still holds (all of it when it is left dry), a channel lake gives at its
// concentration, no more than it holds; a lake on the other side takes the
// mass into its inflow from the land.
void carry_over_low_spots(model_state& s, int i, double* mass, double* conc)
{
    const int n = s.num_cells;
    const double area = s.gridsize * s.gridsize;
    double* lake_in = s.chan_lakes ? row_array_get(s.lake_ov_inflow_mass, i) : nullptr;
    const double* lake_conc = s.chan_lakes ? row_array_get(s.lake_conc, i) : nullptr;
    const double* lake_mass = s.chan_lakes && s.chan_con_trans ? row_array_get(s.lake_mass, i) : nullptr;
    const int lakes = std::min({s.num_lakes, s.lake_ov_inflow_mass.width, s.lake_conc.width});
    const auto cell_at = [&](int row, int col) {
        if (row < 1 || col < 1 || row > s.mask.rows() || col > s.mask.cols())
            return 0;
        const int c = s.mask[row][col];
        return c >= 1 && c <= n ? c : 0;
    };
    const auto lake_of = [&](int c) {
        const int k = s.chan_lakes && s.lake_mask.size() >= c ? s.lake_mask[c] : 0;
        return k > 0 && k <= lakes && lake_in && lake_conc ? k : 0;
    };
    const int count = std::min(s.lowspot_count, static_cast<int>(s.lowspots.size()) - 1);
    for (int k = 1; k <= count; ++k) {
        const lowspot_rec& spot = s.lowspots[static_cast<std::size_t>(k)];
        int row = 0, col = 0;
        if (spot.passed == 0.0 || !lowspot_across(spot, row, col))
            continue;
        const int c = cell_at(spot.row, spot.col);
        const int a = cell_at(row, col);
        if (c == 0 || a == 0)
            continue;
        const int src = spot.passed > 0.0 ? c : a;
        const int dst = spot.passed > 0.0 ? a : c;
        const double V = std::fabs(spot.passed);
        double m = 0.0;
        if (const int lk = lake_of(src)) {
            m = std::max(lake_conc[lk], 0.0) * V;
            if (lake_mass)
                m = std::min(m, std::max(lake_mass[lk] + lake_in[lk], 0.0));
            lake_in[lk] -= m;
        } else if (mass[src] > 0.0) {
            const double open = area * cell_open_fraction(s, src);
            const double held = std::max(s.ov_depth[src], 0.0) * open;
            m = mass[src] * V / (held + V);
            mass[src] -= m;
            conc[src] = s.ov_depth[src] >= ov_zero ? mass[src] / held : 0.0;
        }
        if (const int lk = lake_of(dst)) {
            lake_in[lk] += m;
        } else {
            mass[dst] += m;
            const double h = s.ov_depth[dst];
            conc[dst] = h >= ov_zero ? mass[dst] / (h * area * cell_open_fraction(s, dst)) : 0.0;
        }
    }
}

// Moves constituent i through one mass step; false when the run stops.
bool move_constituent(model_state& s, int i, int kind, double dt, double now)
{
    const int n = s.num_cells;
    double* ov_mass = row_or_null(s.ov_mass, i, n);
    double* ov_conc = row_or_null(s.ov_conc, i, n);
    if (!ov_mass || !ov_conc)
        return true;
    const double* disp = row_or_null(s.ov_con_table_1, i, n);
    double* mass = s.con_mass_work.data();
    double* conc = s.con_conc_work.data();
    double* dwork = s.con_disp_work.data();
    double* source = s.con_source_work.data();
    const int* lake_of = s.chan_lakes ? s.ov_lake_of.data() : nullptr;
    const bool par = n >= parallel_min_cells;
    const int blocks = block_count(n);
    std::vector<ov_source_booking>& sums = s.ov_block_sums;

    // 1-2. Work copies and the net source of every cell outside the lakes.
    const ov_source_terms terms = source_terms(s, i, kind, dt, now);
    double largest_disp = 0.0;
    // The largest is a parameter, so that in the parallel loop it is the
    // thread's own copy.
    const auto block = [&](int b, double& largest) {
        const int lo = b * ov_sum_block + 1;
        const int hi = std::min(n, lo + ov_sum_block - 1);
        ov_source_booking part;
        for (int j = lo; j <= hi; ++j) {
            mass[j] = ov_mass[j];
            conc[j] = ov_conc[j];
            dwork[j] = disp ? disp[j] : 0.0;
            largest = std::max(largest, dwork[j]);
            source[j] = lake_of && lake_of[j] != 0 ? 0.0 : ov_con_sources(terms, j, mass[j], part);
        }
        sums[static_cast<std::size_t>(b)] = part;
    };
    if (par) {
#pragma omp parallel for schedule(static) reduction(max : largest_disp)
        for (int b = 0; b < blocks; ++b)
            block(b, largest_disp);
    } else {
        for (int b = 0; b < blocks; ++b)
            block(b, largest_disp);
    }
    const ov_source_booking booked = sum_blocks(sums, blocks);
    if (terms.qlat_short)
        take_back_from_channels(s, i, terms.qlat_short);

    // 3. Advection and dispersion.
    ov_advect_view v;
    v.n = n;
    v.dx = s.gridsize;
    v.rightcon = s.rightcon.data();
    v.belowcon = s.belowcon.data();
    v.leftcon = s.leftcon.data();
    v.abovecon = s.abovecon.data();
    v.depth = s.ov_depth.data();
    if (s.ovr_flow_block && s.ov_block_frac.size() >= n)
        v.block = s.ov_block_frac.data();
    v.qx = s.ov_qx.data();
    v.qy = s.ov_qy.data();
    if (lake_of) {
        v.lake_of = lake_of;
        v.lake_conc = row_array_get(s.lake_conc, i);
        v.lake_inflow = row_array_get(s.lake_ov_inflow_mass, i);
        if (!v.lake_conc || !v.lake_inflow)
            v.lake_of = nullptr;
        // Lakes that carry constituents give the land no more than they hold.
        const int lakes = s.num_lakes;
        if (s.chan_con_trans && lakes > 0 && s.lake_mass.width >= lakes && s.lake_conc.width >= lakes &&
            s.lake_ov_inflow_mass.width >= lakes && s.lake_volume.size() >= lakes &&
            s.ov_lake_give.size() >= lakes) {
            v.lakes = lakes;
            v.lake_mass = row_array_get(s.lake_mass, i);
            v.lake_volume = s.lake_volume.data();
            v.lake_give = s.ov_lake_give.data();
        }
    }
    v.mass = mass;
    v.conc = conc;
    v.disp = dwork;
    v.largest_disp = largest_disp;
    v.source = source;
    v.face = s.ov_face_flux.data();
    v.mass_pred = s.ov_mass_pred.data();
    v.conc_pred = s.ov_conc_pred.data();
    v.blocks = sums.data();
    const double swept_negative = ov_con_advect(dt, v, s.ov_con_sweep);
    if (s.lowspot_file_given && s.lowspot_count > 0)
        carry_over_low_spots(s, i, mass, conc);

    // 4-5. Back into the state; dry cells hand their mass on; the sediment
    // total takes the dissolved mass back.
    const bool to_soil = s.soil_con_trans != 0;
    double* soil = to_soil ? soil_row_for(s, i, kind) : nullptr;
    double* land = row_or_null(s.land_mass, i, n);
    double* sed_total = s.sediment_contam ? row_or_null(s.sed_con_mass, i, n) : nullptr;
    const double* depth = s.ov_depth.data();
    const bool lake_handover = s.chan_lakes && s.lake_mask.size() >= n;
    // The outlet drain can take all the water of the outlet cell within the
    // step, which the mass brought in by the faces followed: that mass left
    // with the water, and does not stay on the land or soak in.
    const int drained_outlet = !s.chan_explicit && s.ov_outlet_drained ? s.outlet_cell : 0;
    parallel_for(0, blocks, par, [&](int b) {
        const int lo = b * ov_sum_block + 1;
        const int hi = std::min(n, lo + ov_sum_block - 1);
        ov_source_booking part;
        int first_nan = 0;
        for (int j = lo; j <= hi; ++j) {
            double m = mass[j];
            double c = conc[j];
            if (std::isnan(m)) {
                if (!first_nan)
                    first_nan = j;
                continue;
            }
            if (m < 0.0) {
                part.negative -= m;
                m = c = 0.0;
            }
            if (depth[j] < ov_zero && m >= ov_zero && !(lake_handover && s.lake_mask[j] > 0)) {
                if (j == drained_outlet) {
                    part.out += m;
                } else if (to_soil) {
                    part.infil += m;
                    if (soil)
                        soil[j] += m;
                } else if (land) {
                    // Onto the land surface: booked as exchange toward it.
                    part.uptake -= m;
                    land[j] += m;
                }
                m = c = 0.0;
            }
            ov_mass[j] = m;
            ov_conc[j] = c;
            if (sed_total) {
                double t = sed_total[j] + m;
                if (std::isnan(t)) {
                    if (!first_nan)
                        first_nan = -j;
                    continue;
                }
                if (t < 0.0) {
                    part.negative -= t;
                    t = 0.0;
                }
                sed_total[j] = t;
            }
        }
        part.nan_cell = first_nan;
        sums[static_cast<std::size_t>(b)] = part;
    });
    for (int b = 0; b < blocks; ++b)
        if (const int j = sums[static_cast<std::size_t>(b)].nan_cell) {
            stop_on_nan(j > 0 ? "Dissolved cell mass" : "Total cell mass", i, j > 0 ? j : -j);
            return false;
        }
    const ov_source_booking handed = sum_blocks(sums, blocks);
    if (lake_handover) {
        double* lake_in = row_array_get(s.lake_ov_inflow_mass, i);
        for (int j = 1; j <= n; ++j) {
            const int lake = s.lake_mask[j];
            if (lake <= 0 || depth[j] >= ov_zero || ov_mass[j] < ov_zero)
                continue;
            if (lake_in && lake <= s.lake_ov_inflow_mass.width)
                lake_in[lake] += ov_mass[j];
            if (sed_total)
                sed_total[j] = std::max(0.0, sed_total[j] - ov_mass[j]);
            ov_mass[j] = 0.0;
            ov_conc[j] = 0.0;
        }
    }

    // Lakes without constituents of their own hold nothing: what the land
    // handed them (here or when a lake took a cell) is the overland
    // plane's flux to lakes as soon as it arrives.
    if (s.chan_lakes && !s.chan_con_trans) {
        if (double* lake_in = row_array_get(s.lake_ov_inflow_mass, i)) {
            double to_lakes = 0.0;
            for (int k = 1; k <= s.lake_ov_inflow_mass.width; ++k) {
                to_lakes += lake_in[k];
                lake_in[k] = 0.0;
            }
            if (i <= s.lake_ov_mass_event.size() && i <= s.lake_ov_mass_total.size()) {
                s.lake_ov_mass_event[i] += to_lakes / 1000.0;
                s.lake_ov_mass_total[i] += to_lakes / 1000.0;
            }
        }
    }

    // 6. The step's masses.
    s.ov_precip_dmt[i] += booked.precip;
    s.ov_exfil_dmt[i] += booked.exfil;
    s.ov_uptake_dmt[i] += booked.uptake + handed.uptake;
    s.ov_decay_dmt[i] += booked.decay;
    s.ov_sed_source_dmt[i] += booked.sed_source;
    s.ov_infil_dmt[i] += booked.infil + handed.infil;
    s.ov_qbn_dmt_in[i] += booked.qbn_in;
    s.ov_qbn_dmt_out[i] += booked.qbn_out;
    s.ov_qlat_dmt[i] += booked.qlat;
    s.ov_out_dmt[i] += booked.out + handed.out;
    s.event_ov_neg_mass[i] += (swept_negative + handed.negative) / 1000.0;
    s.ov_neg_mass_run[i] += (swept_negative + handed.negative) / 1000.0;

    if (s.chan_explicit)
        book(s.ov_qlat_dmt, i, {&s.OV_QLAT_MASS, &s.event_ov_qlat_mass});
    else
        book(s.ov_out_dmt, i, {&s.OV_MASS_OUT, &s.event_ov_mass_out, &s.GLOBAL_MASS_OUT});
    book(s.ov_point_dmt, i, {&s.OV_POINT_MASS, &s.event_ov_point_mass, &s.GLOBAL_POINT_SOURCE});
    book(s.ov_decay_dmt, i, {&s.OV_MASS_DECAY, &s.event_ov_decay_mass, &s.GLOBAL_MASS_DECAY});
    book(s.ov_infil_dmt, i, {&s.OV_INFIL_MASS, &s.event_ov_infil_mass});
    book(s.ov_uptake_dmt, i, {&s.OV_UPTAKE_MASS, &s.event_ov_uptake_mass});
    book(s.ov_precip_dmt, i, {&s.OV_PRECIP_MASS, &s.event_ov_precip_mass, &s.global_precip_mass});
    book(s.ov_exfil_dmt, i, {&s.OV_EXFIL_MASS, &s.event_ov_exfil_mass});
    if (s.sediment_contam)
        book(s.ov_sed_source_dmt, i, {&s.ov_sed_source_mass, &s.event_ov_sed_source_mass});
    book(s.ov_qbn_dmt_out, i, {&s.ov_qbn_loss_mass, &s.event_ov_qbn_loss_mass, &s.global_qbn_loss_mass});
    book(s.ov_qbn_dmt_in, i, {&s.ov_qbn_gain_mass, &s.event_ov_qbn_gain_mass, &s.global_qbn_gain_mass});
    return true;
}

// Per cell: the lake of a lake cell, -1 for a cell excluded from the lakes,
// 0 elsewhere.
void mark_lake_cells(model_state& s)
{
    const int n = s.num_cells;
    for (int j = 1; j <= n; ++j)
        s.ov_lake_of[j] =
            !ov_lake_cell(s, j) ? 0 : (s.lake_mask.size() >= j && s.lake_mask[j] > 0 ? s.lake_mask[j] : -1);
}

bool grid_ready(const model_state& s)
{
    const int n = s.num_cells;
    for (const dvec* v : {&s.ov_depth, &s.ov_qx, &s.ov_qy})
        if (v->size() < n)
            return false;
    for (const ivec* v : {&s.rightcon, &s.belowcon, &s.leftcon, &s.abovecon})
        if (v->size() < n)
            return false;
    return true;
}

} // namespace

void ov_contam_mass_step(model_state& s)
{
    const bool due = s.ov_con_trans && process_due(s, s.contam_next);
    if (!due && !ov_con_rain_after_sleep(s))
        return;
    const double now = s.current_time;
    // The interval ends now: a step that falls due after its time (base
    // steps of ST_TIME_STEP that do not divide TIMESTEP) moves the mass of
    // the overland water of the whole interval, as the overland step did.
    const bool on_time = due && std::fabs(s.contam_next - now) < s.time_tol;
    const double dt = ((on_time ? s.contam_next : now) - s.contam_last) * seconds_per_day;
    const int n = s.num_cells;
    if (!ov_contam_alloc(s))
        return;
    // Erosion without a contaminant table brings no constituent: nothing
    // moves, and the work lists were not sized.
    if (n > 0 && s.num_constituents > 0 && grid_ready(s)) {
        if (s.chan_lakes)
            mark_lake_cells(s);
        const int typed = std::min(s.num_constituents, s.constituent_type.cap);
        for (int i = 1; i <= typed; ++i) {
            const int kind = s.constituent_type[i];
            if (kind == nutrient_soil_kind)
                continue;
            if (!move_constituent(s, i, kind, dt, now))
                return;
        }
    }
    s.contam_last = now;
    if (due) // on the phase of the overland clock, which the same rule keeps
        s.contam_next = next_on_phase(s, s.contam_next, s.contam_dt_days);
    s.ov_con_sweep = s.ov_con_sweep == 1 ? 2 : 1;
    s.ov_outlet_drained = 0;
    for (lowspot_rec& spot : s.lowspots)
        spot.passed = 0.0;
    if (s.ov_depth_old.size() >= n && s.ov_depth.size() >= n) {
        double* old = s.ov_depth_old.data();
        const double* depth = s.ov_depth.data();
        parallel_for(1, n + 1, n >= parallel_min_cells, [&](int j) { old[j] = depth[j]; });
    }
}
