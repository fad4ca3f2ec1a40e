// Open-water evaporation of the channel lakes over an hour, or the part of
// one the run covers, by a mass-transfer formula in wind speed and
// vapour-pressure deficit, then the lakes' extent after the loss.
#include <algorithm>
#include <cmath>

#include "core/model_state.h"
#include "overland/lakes/lake_files.h"

void lake_evaporation(model_state& s, double wind, double air_temp, double rel_hum, double hours)
{
    const double w = wind * 0.001 * 86400.0; // km/day
    const double T = air_temp;
    // Saturation vapour pressure over water, hPa (Magnus form).
    const double e_sat = 6.11 * std::exp(17.3 * T / (T + 237.3));
    double total = 0.0;
    for (int k = 1; k <= s.num_lakes; ++k) {
        const double A = s.lake_area[k];
        const double E = std::pow(std::max(A / 1e6, 1e-6), -0.05) * 0.000169 * w * (1.0 - rel_hum / 100.0) *
                         e_sat / 24.0 * A / 100.0 * hours;
        // Between nothing and what the lake holds: air above saturation
        // gives no water, and a lake drawn below empty (by its bed losses)
        // is not filled back to empty by evaporating.
        const double taken = std::clamp(E, 0.0, std::max(s.lake_volume[k], 0.0));
        s.lake_volume[k] -= taken;
        s.cumulative_lake_evap[k] += taken;
        total += taken;
    }
    s.lake_evap_total += total;
    lake_extent_fork(s);
}
