// The overland decay and land-surface exchange brought up to the time the
// overland mass step has reached and applied to the water at once. With
// KINETICS_TIMESTEP_FACTOR above 1 both are reckoned at the end of their
// interval and the mass steps take them over the steps that follow; at an
// event's or the run's close, or where their clocks start again, the
// interval under way would never be reckoned, and what the mass steps had
// yet to take would stay in the accumulators (the exchange's part having
// already left the land).
#include <algorithm>

#include "core/model_state.h"
#include "core/parallel.h"
#include "quality/ov_contam.h"
#include "quality/quality_steps.h"

namespace
{

constexpr double seconds_in_a_day = 86400.0;
constexpr int contaminant_kind = 1;

double* row_or_null(row_array<double>& r, int i, int n)
{
    return r.width >= n ? row_array_get(r, i) : nullptr;
}

void add_kg(checked_array<double>& a, int i, double g)
{
    if (i <= a.cap)
        a[i] += g / 1000.0;
}

// Applies the exchange and then the decay that constituent i's cells still
// owe, in the order of the mass step: each loss no more than the cell
// holds. Books them into the run, event and global totals.
void apply_owed(model_state& s, int i)
{
    const int n = s.num_cells;
    double* mass = row_or_null(s.ov_mass, i, n);
    double* conc = row_or_null(s.ov_conc, i, n);
    double* exch = row_or_null(s.soil_exch_cell_mass, i, n);
    double* decay = row_or_null(s.decay_cell_mass, i, n);
    if (!mass || !conc || !exch || !decay || s.ov_depth.size() < n)
        return;
    double* land = row_or_null(s.land_mass, i, n);
    double* to_soil = s.soil_con_trans ? row_or_null(s.ov_soil_exch_mass, i, n) : nullptr;
    double* total = s.sediment_contam ? row_or_null(s.sed_con_mass, i, n) : nullptr;
    const double area = s.gridsize * s.gridsize;
    const int blocks = (n + ov_sum_block - 1) / ov_sum_block;
    parallel_for(0, blocks, n >= parallel_min_cells, [&](int b) {
        const int lo = b * ov_sum_block + 1;
        const int hi = std::min(n, lo + ov_sum_block - 1);
        ov_source_booking part;
        for (int j = lo; j <= hi; ++j) {
            // The mass step leaves a lake cell's loads alone.
            if (ov_lake_cell(s, j))
                continue;
            const double m0 = mass[j];
            double m = m0;
            // A signed exchange: the water gives the land no more than it
            // holds, and the land takes back what the water did not give.
            const double e = exch[j];
            exch[j] = 0.0;
            const double took = std::max(e, -m);
            m += took;
            if (land && took != e)
                land[j] += e - took;
            if (to_soil)
                to_soil[j] += took;
            part.uptake += took;
            const double d = std::min(std::max(decay[j], 0.0), m);
            decay[j] = 0.0;
            m -= d;
            part.decay += d;
            if (m == m0)
                continue;
            const double water = s.ov_depth[j] * area * cell_open_fraction(s, j);
            if (water >= ov_zero)
                conc[j] = m / water;
            else
                conc[j] = m0 > 0.0 ? conc[j] * (m / m0) : 0.0;
            if (total)
                total[j] = std::max(total[j] + (m - m0), 0.0);
            mass[j] = m;
        }
        s.ov_block_sums[static_cast<std::size_t>(b)] = part;
    });
    double uptake = 0.0, decayed = 0.0;
    for (int b = 0; b < blocks; ++b) {
        uptake += s.ov_block_sums[static_cast<std::size_t>(b)].uptake;
        decayed += s.ov_block_sums[static_cast<std::size_t>(b)].decay;
    }
    add_kg(s.OV_UPTAKE_MASS, i, uptake);
    add_kg(s.event_ov_uptake_mass, i, uptake);
    add_kg(s.OV_MASS_DECAY, i, decayed);
    add_kg(s.event_ov_decay_mass, i, decayed);
    add_kg(s.GLOBAL_MASS_DECAY, i, decayed);
}

} // namespace

void ov_kinetics_close(model_state& s)
{
    if (!s.ov_con_trans || !s.contam_table_read)
        return;
    const int n = s.num_cells;
    const int nc = std::min(s.num_constituents, s.constituent_type.cap);
    if (n < 1 || nc < 1 || s.ov_mass.width < n ||
        s.ov_block_sums.size() < static_cast<std::size_t>((n + ov_sum_block - 1) / ov_sum_block))
        return;
    // The processes since their last kinetics step, up to the mass step's
    // time.
    const double upto = s.contam_last;
    if (upto - s.soil_exch_last > s.time_tol) {
        const double dt = (upto - s.soil_exch_last) * seconds_in_a_day;
        for (int i = 1; i <= nc; ++i)
            if (s.constituent_type[i] == contaminant_kind)
                ov_con_soil_exchange(s, i, dt);
        s.soil_exch_last = upto;
    }
    if (upto - s.ov_loss_last > s.time_tol) {
        const double dt = (upto - s.ov_loss_last) * seconds_in_a_day;
        for (int i = 1; i <= nc; ++i)
            if (s.constituent_type[i] == contaminant_kind)
                ov_con_decay(s, i, dt);
        s.ov_loss_last = upto;
    }
    for (int i = 1; i <= nc; ++i)
        if (s.constituent_type[i] == contaminant_kind)
            apply_owed(s, i);
}
