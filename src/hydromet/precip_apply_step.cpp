// The rain step: at each overland step during rain, move the rain of the
// elapsed interval through the canopy onto the land, into channel and
// overland lakes, into the snowpack or out through head boundaries, keeping
// the rain volumes; in long-term runs the snow then melts over the interval.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/error_state.h"
#include "core/model_state.h"
#include "core/parallel.h"
#include "hydromet/hmet_services.h"
#include "hydromet/hydromet_steps.h"
#include "hydromet/rain_services.h"
#include "hydromet/snow_services.h"

namespace
{

constexpr double mm_h_seconds = 3.6e6; // mm/h times seconds to metres

// Length of the overland interval now ending, in seconds.
double interval_seconds(const model_state& s)
{
    return seconds_between(s.ov_last, s.current_time);
}

// The bits of cells lo .. hi of each array given, OR-ed together: 0 when
// every value is +0. Integer operations, so that the loop runs in vector
// instructions.
std::uint64_t or_bits(const double* a, int lo, int hi)
{
    std::uint64_t bits = 0;
    for (int i = lo; i <= hi; ++i) {
        std::uint64_t u;
        std::memcpy(&u, a + i, sizeof u);
        bits |= u;
    }
    return bits;
}

std::uint64_t or_bits(const double* a, const double* b, int lo, int hi)
{
    std::uint64_t bits = 0;
    for (int i = lo; i <= hi; ++i) {
        std::uint64_t u, v;
        std::memcpy(&u, a + i, sizeof u);
        std::memcpy(&v, b + i, sizeof v);
        bits |= u | v;
    }
    return bits;
}

// The mean rate of the interval now ending for rain from a precipitation
// file: the banked rain of the periods that ended within the interval plus
// the current rate since the last boundary. Clears the bank. `dry` is set
// when every mean rate is +0.
const dvec& file_rain_rates(model_state& s, double t, int n, bool& dry)
{
    const double tail = seconds_between(s.rain_mark, s.current_time);
    double* pending = s.rain_pending.data();
    double* step_rate = s.rain_step_rate.data();
    const double* rate = s.rain_rate.data();
    // Nothing banked and no rate (every value +0; with nothing banked since
    // the last rain step the bank holds +0 throughout): every mean rate is
    // +0, as the loops below would leave it, and the bank is clear already.
    // Otherwise the conditions are hoisted out of the cells, so that the
    // loops run in vector instructions: the same values as depth / t.
    const bool clear = (s.rain_pending_on ? or_bits(pending, rate, 1, n) : or_bits(rate, 1, n)) == 0;
    dry = clear || !(t > 0.0);
    if (dry) {
        if (!s.rain_step_rate_clear)
            std::fill(step_rate + 1, step_rate + n + 1, 0.0);
    } else if (tail > 0.0) {
        for (int i = 1; i <= n; ++i)
            step_rate[i] = (pending[i] + rate[i] * tail) / t;
    } else {
        for (int i = 1; i <= n; ++i)
            step_rate[i] = (pending[i] + 0.0) / t;
    }
    if (!clear)
        std::fill(pending + 1, pending + n + 1, 0.0);
    s.rain_step_rate_clear = dry && n == s.rain_step_rate.size();
    s.rain_mark = s.current_time;
    s.rain_pending_on = 0;
    return s.rain_step_rate;
}

// Air temperature of a cell for snow: per cell with orographic variation or
// hourly grids, else the station's. A grid cell without a temperature this
// hour (-9999) takes the watershed's, the mean of the cells that have one:
// its rain is not made snow by the no-data value.
double air_temp(const model_state& s, int i, bool cell_temps)
{
    if (!cell_temps || s.hmet_cell_temp.size() < i || hmet_no_data(s.hmet_cell_temp[i]))
        return s.hmet_air_temp;
    return s.hmet_cell_temp[i];
}

// A sum of many small volumes: the step's rain over every cell, added with
// the error of each addition carried to the next (compensated summation).
// Added cell by cell into a run's total, the same small volume rounds the
// same way millions of times: 0.6 m3 of 2e7 lost on a 2,000 x 2,000 grid in
// an hour, three times the mass balance's printed precision.
struct volume_sum {
    double sum = 0.0;
    double carry = 0.0;

    void add(double v)
    {
        const double y = v - carry;
        const double t = sum + y;
        carry = (t - sum) - y;
        sum = t;
    }
};

// Adds four lanes of compensated sums (each sum less its carry) to total.
void add_lanes(volume_sum& total, const volume_sum (&lane)[4])
{
    for (const volume_sum& l : lane) {
        total.add(l.sum);
        total.add(-l.carry);
    }
}

// A depth the rain left that stops the run: not a number, or below zero.
bool bad_depth(double h)
{
    return std::isnan(h) || h < -1e-16;
}

// `rate` is the rain the cell took in the step (mm/h). Rain of no less than
// zero cannot make a depth negative: the depth was below zero before it,
// left so by the overland routing, and the message says so.
void stop_on_bad_depth(const model_state& s, int cell, double h, double rate)
{
    if (std::isnan(h)) {
        std::printf("A non-real number for water depth has been detected for overland cell %d after applying "
                    "rainfall\n",
                    cell);
    } else if (rate < 0.0) {
        std::printf(
            "A negative depth has been detected for overland cell %d after applying rainfall, check your "
            "rainfall input for negative values\n",
            cell);
    } else {
        static const char* const scheme[] = {"", " (OVERTYPE explicit)", " (OVERTYPE ade)", " (OVERTYPE ade-pc)"};
        std::printf("Error: the overland routing%s left a negative depth, %.6g m, in overland cell %d",
                    s.overtype >= 1 && s.overtype <= 3 ? scheme[s.overtype] : "", h, cell);
        if (s.cell_row.cap >= cell + s.cell_row.one_based && s.cell_col.cap >= cell + s.cell_col.one_based)
            std::printf(" (row %d, column %d)", s.cell_row[cell], s.cell_col[cell]);
        std::printf("; the rain the cell took is not below zero.\n");
    }
    error_set(err_stop);
}

// True when every rate of cells 1 .. n is 0 (of either sign): the step
// then adds nothing. Stops at the first span holding another value; the
// bits without the sign, so that the loop runs in vector instructions.
bool no_rain(const double* rate, int n)
{
    constexpr int span = 512;
    for (int lo = 1; lo <= n; lo += span) {
        const int hi = std::min(n, lo + span - 1);
        std::uint64_t bits = 0;
        for (int i = lo; i <= hi; ++i) {
            std::uint64_t u;
            std::memcpy(&u, rate + i, sizeof u);
            bits |= u << 1;
        }
        if (bits != 0)
            return false;
    }
    return true;
}

bool head_boundary(int type)
{
    return type == 2 || type == 3 || type == 9;
}

// What depths lo .. hi hold: 1 when one is bad (not a number, or below
// zero as bad_depth), 2 when one is -0 (both bits may be set). A loop in
// vector instructions.
int scan_depths(const double* depth, int lo, int hi)
{
    // Flags in doubles: values of one width throughout the loop.
    double bad = 0.0, signed_zero = 0.0;
    for (int i = lo; i <= hi; ++i) {
        const double h = depth[i];
        signed_zero = h == 0.0 && std::copysign(1.0, h) < 0.0 ? 1.0 : signed_zero;
        bad = h >= -1e-16 ? bad : 1.0;
    }
    return (bad != 0.0 ? 1 : 0) | (signed_zero != 0.0 ? 2 : 0);
}

// The rain step of cells 1 .. n when no rate adds anything (no_rain), and
// neither lakes nor snow take rain: each depth outside head boundaries takes
// its zero all the same, t * rate (0 of the rate's sign; the conversion to
// metres and the open fraction's division leave a zero as it is), which
// changes a depth only where it is -0 and the zero is +0. So the depths are
// read, and written only in a block that holds a -0. Returns the first bad
// depth in cell order (0 for none). The volumes of the step are all +0; the
// caller books them.
int dry_step(model_state& s, const double* rate, double t, int n, bool boundary)
{
    double* depth = s.ov_depth.data();
    const int* type = boundary ? s.boundary_type.data() : nullptr;
    // Cells lo .. hi; true when one is bad (not a number, or below zero as
    // bad_depth). The zeros leave a bad depth bad and a good one good.
    const auto cells = [&](int lo, int hi) {
        const int found = scan_depths(depth, lo, hi);
        if (found & 2)
            for (int i = lo; i <= hi; ++i)
                if (!type || !head_boundary(type[i]))
                    depth[i] += t * rate[i];
        return (found & 1) != 0;
    };
    const int blocks = rain_blocks(n);
    const bool bad = parallel_any(0, blocks, n >= parallel_min_cells, [&](int k) {
        return cells(1 + k * rain_block, std::min(n, (k + 1) * rain_block));
    });
    if (s.ov_cell_work.size() >= n)
        std::fill(s.ov_cell_work.data() + 1, s.ov_cell_work.data() + n + 1, 0.0);
    if (bad)
        for (int i = 1; i <= n; ++i)
            if (bad_depth(depth[i]))
                return i;
    return 0;
}

bool interception_ready(const model_state& s, int n)
{
    return s.ri_eff.size() >= n && s.icep_dep.size() >= n && s.dist_icep_cap.size() >= n &&
           s.dist_icep_coeff.size() >= n;
}

} // namespace

void precip_apply_step(model_state& s)
{
    const bool file_rain =
        s.precip_file_on && s.rain_pending.size() >= s.num_cells && s.rain_step_rate.size() >= s.num_cells;
    // The last interval of a file's rain is still applied after its rain ended.
    if (!(s.rain_state == 1 || (file_rain && s.rain_pending_on)) || !process_due(s, s.ov_next))
        return;
    const double t = interval_seconds(s);
    s.rain_applied_at = s.current_time;
    if (s.precip_unif)
        ++s.rain_period_index;

    const int n = std::min({s.num_cells, s.rain_rate.size(), s.ov_depth.size()});
    bool file_dry = false;
    const dvec& rates = file_rain ? file_rain_rates(s, t, n, file_dry) : s.rain_rate;
    const double area = s.gridsize * s.gridsize;
    const bool icep = s.interception != 0;
    if (icep) {
        if (!interception_ready(s, n)) {
            std::printf(
                "Error: interception is on but the interception parameters of the cells are missing\n");
            error_set(err_stop);
            return;
        }
        interception_season season;
        season.month = s.cur_month;
        season.seasonal_rs = s.seasonal_rs;
        season.latitude = s.latitude;
        season.spring = s.seasonal_rs_spring;
        season.fall = s.seasonal_rs_fall;
        season.summer_start = s.seasonal_rs_summer_start;
        season.summer_end = s.seasonal_rs_summer_end;
        intercept_rain(n, t, s.dist_icep_cap, s.dist_icep_coeff, rates, s.ri_eff, s.icep_dep,
                       s.interception_total, s.gridsize, season, s.chan_lakes, s.lake_mask);
    }
    if (s.overland_lake_on)
        for (ov_lake& lake : s.oland_lakes)
            lake.step_rain = 0.0;

    const bool chan_lake = s.chan_lakes && s.lake_mask.size() >= n;
    const bool ov_lake_on = s.overland_lake_on && s.oland_lake_new.size() >= n;
    const bool boundary = s.ov_boundary && s.boundary_type.size() >= n;
    const bool work = s.ov_cell_work.size() >= n;
    const int lakes = s.lake_volume.size();
    // The channel constituent step carries each lake's rain volume.
    const bool lake_rain = s.chan_con_trans && s.lake_precip_conc.size() >= lakes;
    const int ov_lakes = static_cast<int>(s.oland_lakes.size()) - 1;
    const bool snow = s.long_term && s.snow_swe.size() >= n && s.snow_scf.size() >= n;
    const bool cell_temps = s.hmet_ascii || orog_hmet_on(s);
    const bool snowfall = snow && s.snowfall_cell.size() >= n;

    // Snow the correction factor adds to the gauges' catch (m3): it falls
    // on the snowpack, so it is precipitation too.
    double snow_correction = 0.0;
    // The step's volumes of cells 1 .. last, added to the run's totals once
    // the cells are done (or the step stops on a bad depth at cell last).
    const auto book = [&](int last) {
        // Cells [lo, hi] in four interleaved compensated sums each: precip
        // sum and carry, rain, head boundary, and the rates' plain sum.
        const auto block = [&](int lo, int hi, double* v) {
            volume_sum precip[4], rain[4], head_out[4];
            double rate_sum[4] = {0.0, 0.0, 0.0, 0.0};
            const auto cell = [&](int i, volume_sum& p, volume_sum& r, volume_sum& h, double& rs) {
                const double gross = t * rates[i] * area / mm_h_seconds;
                if (chan_lake) {
                    const int k = s.lake_mask[i];
                    if (k > 0 && k <= lakes) {
                        p.add(gross);
                        return;
                    }
                }
                const double rate = icep ? s.ri_eff[i] : rates[i];
                const double volume = icep ? area * rate * t / mm_h_seconds : gross;
                p.add(volume);
                r.add(volume);
                rs += rate;
                const int type = boundary ? s.boundary_type[i] : 0;
                // An overland lake takes the rain on its cells, a head
                // boundary's among them.
                const bool on_lake = ov_lake_on && s.oland_lake_new[i] > 0 && s.oland_lake_new[i] <= ov_lakes;
                if ((type == 2 || type == 3 || type == 9) && !on_lake)
                    h.add(area * (t * rate / mm_h_seconds));
            };
            int i = lo;
            for (; i + 3 <= hi; i += 4) {
                cell(i, precip[0], rain[0], head_out[0], rate_sum[0]);
                cell(i + 1, precip[1], rain[1], head_out[1], rate_sum[1]);
                cell(i + 2, precip[2], rain[2], head_out[2], rate_sum[2]);
                cell(i + 3, precip[3], rain[3], head_out[3], rate_sum[3]);
            }
            for (int l = 0; i <= hi; ++i, ++l)
                cell(i, precip[l], rain[l], head_out[l], rate_sum[l]);
            volume_sum total[3];
            add_lanes(total[0], precip);
            add_lanes(total[1], rain);
            add_lanes(total[2], head_out);
            for (int q = 0; q < 3; ++q) {
                v[2 * q] = total[q].sum;
                v[2 * q + 1] = total[q].carry;
            }
            v[6] = (rate_sum[0] + rate_sum[1]) + (rate_sum[2] + rate_sum[3]);
        };
        // The blocks in parallel where their sums have room, then in block
        // order: the same bits on any number of threads.
        const int blocks = rain_blocks(last);
        const size_t room = static_cast<size_t>(blocks) * rain_block_values;
        volume_sum totals[3];
        double rate_sum = 0.0;
        const auto take = [&](const double* v) {
            for (int q = 0; q < 3; ++q) {
                totals[q].add(v[2 * q]);
                totals[q].add(-v[2 * q + 1]);
            }
            rate_sum += v[6];
        };
        const auto bounds = [&](int k, int& lo, int& hi) {
            lo = 1 + k * rain_block;
            hi = std::min(last, (k + 1) * rain_block);
        };
        if (last >= parallel_min_cells && s.rain_block_sums.size() >= room) {
            double* sums = s.rain_block_sums.data();
            parallel_for(0, blocks, true, [&](int k) {
                int lo, hi;
                bounds(k, lo, hi);
                block(lo, hi, sums + static_cast<size_t>(k) * rain_block_values);
            });
            for (int k = 0; k < blocks; ++k)
                take(sums + static_cast<size_t>(k) * rain_block_values);
        } else {
            for (int k = 0; k < blocks; ++k) {
                double v[rain_block_values];
                int lo, hi;
                bounds(k, lo, hi);
                block(lo, hi, v);
                take(v);
            }
        }
        s.precip_total += totals[0].sum + snow_correction;
        s.rain_vol += totals[1].sum + snow_correction;
        s.head_bc_out_total += totals[2].sum;
        s.event_rain_sum += rate_sum;
    };
    // Without lakes and snow each cell takes its own rain: the cells run
    // in parallel, and the first cell (in cell order) left with a bad depth
    // stops the step after all are done, its message as below. With no rain
    // to add (every rate 0 over an interval of finite length), only depths
    // of -0, a bad depth and the totals need the step's attention.
    const double* cell_rates = (icep ? s.ri_eff : rates).data();
    const bool plain = !chan_lake && !ov_lake_on && !snow;
    if (plain && std::isfinite(t) && ((file_dry && !icep) || no_rain(cell_rates, n))) {
        const int bad = dry_step(s, cell_rates, t, n, boundary);
        // Each of the step's volumes is +0.
        s.precip_total += 0.0;
        s.rain_vol += 0.0;
        s.head_bc_out_total += 0.0;
        s.event_rain_sum += 0.0;
        if (bad > 0) {
            stop_on_bad_depth(s, bad, s.ov_depth[bad], cell_rates[bad]);
            return;
        }
    } else if (plain) {
        double* depth = s.ov_depth.data();
        const double worst = parallel_max(1, n + 1, n >= parallel_min_cells, [&](int i) {
            const double rate = icep ? s.ri_eff[i] : rates[i];
            const double d = t * rate / mm_h_seconds;
            const int type = boundary ? s.boundary_type[i] : 0;
            // The rain of the whole cell gathers on its open part.
            if (type != 2 && type != 3 && type != 9)
                depth[i] += d / cell_open_fraction(s, i);
            if (work)
                s.ov_cell_work[i] = 0.0;
            // Larger for an earlier bad cell.
            return bad_depth(depth[i]) ? static_cast<double>(n + 1 - i) : 0.0;
        });
        book(n);
        if (worst > 0.0) {
            const int i = n + 1 - static_cast<int>(worst);
            stop_on_bad_depth(s, i, depth[i], cell_rates[i]);
            return;
        }
    } else {
        for (int i = 1; i <= n; ++i) {
            const double gross = t * rates[i] * area / mm_h_seconds;
            if (chan_lake) {
                const int k = s.lake_mask[i];
                if (k > 0 && k <= lakes) {
                    s.lake_volume[k] += gross;
                    s.lake_inflow_volume += gross;
                    s.lake_rain_vol += gross;
                    s.event_lake_rain_vol += gross;
                    if (lake_rain)
                        s.lake_precip_conc[k] += gross;
                    continue;
                }
            }
            const double rate = icep ? s.ri_eff[i] : rates[i];
            double d = t * rate / mm_h_seconds;
            bool on_lake = false; // the lake takes the rain, the cell's depth none of it
            if (ov_lake_on) {
                const int k = s.oland_lake_new[i];
                if (k > 0 && k <= ov_lakes) {
                    // The rain past the canopy, as the totals book it: what
                    // the canopy held is the interception's.
                    const double net = icep ? area * rate * t / mm_h_seconds : gross;
                    s.oland_lakes[static_cast<std::size_t>(k)].step_rain += net;
                    s.oland_lake_changed = 1;
                    s.oland_lake_inflow_volume += net;
                    on_lake = true;
                }
            }
            const int type = boundary ? s.boundary_type[i] : 0;
            if (snowfall)
                s.snowfall_cell[i] = 0;
            if (type == 2 || type == 3 || type == 9) {
                // The head boundary takes the rain (booked below).
            } else if (on_lake) {
                // The overland lake took this cell's rain above.
            } else if (snow && air_temp(s, i, cell_temps) <= s.snow_temp_threshold + 1e-16) {
                s.snow_present = 1;
                if (snowfall)
                    s.snowfall_cell[i] = 1;
                s.snow_swe[i] += s.snow_scf[i] * d;
                snow_correction += (s.snow_scf[i] - 1.0) * d * area;
            } else {
                // The rain of the whole cell gathers on its open part.
                s.ov_depth[i] += d / cell_open_fraction(s, i);
            }
            if (bad_depth(s.ov_depth[i])) {
                stop_on_bad_depth(s, i, s.ov_depth[i], rate);
                book(i);
                return;
            }
            if (work)
                s.ov_cell_work[i] = 0.0;
        }
        book(n);
    }

    if (s.event_rain_sum > 0.0) {
        ++s.rain_steps;
        if (s.awaiting_rain) {
            s.awaiting_rain = 0;
            s.rain_start_min = s.elapsed_min;
        }
    }
    // Snow accumulation and melt of long-term runs, over the time since the
    // snow was last stepped: at an event's first rain step that takes in the
    // part of the hour before the rain, which the hourly step left to it and
    // which melts as the hourly step melts it, without rain. At a weather
    // hour the hourly step steps the temperature-index and combined models'
    // snow, by the record it reads.
    if (snow && !hourly_step_takes_snow(s)) {
        const double t_snow = take_snow_interval(s, t);
        if (s.snow_present) {
            int melt_out = 0;
            static const dvec no_rain;
            if (t_snow - t > 1e-3)
                s.snow_present = snow_melt_step(s, t_snow - t, 1, no_rain, melt_out);
            if (s.snow_present)
                s.snow_present = snow_melt_step(s, std::min(t, t_snow), 0, icep ? s.ri_eff : rates, melt_out);
        }
    }
}

bool precip_end_depth_check(model_state& s)
{
    const bool file_rain =
        s.precip_file_on && s.rain_pending.size() >= s.num_cells && s.rain_step_rate.size() >= s.num_cells;
    if (!(s.rain_state == 1 || (file_rain && s.rain_pending_on)))
        return false;
    const int n = std::min(s.num_cells, s.ov_depth.size());
    const bool chan_lake = s.chan_lakes && s.lake_mask.size() >= n;
    const int lakes = s.lake_volume.size();
    for (int i = 1; i <= n; ++i) {
        // A channel lake's cells take no rain and are not checked.
        if (chan_lake && s.lake_mask[i] > 0 && s.lake_mask[i] <= lakes)
            continue;
        if (bad_depth(s.ov_depth[i])) {
            // The step's rain was found good when it was added.
            stop_on_bad_depth(s, i, s.ov_depth[i], 0.0);
            break;
        }
    }
    return true;
}
