// Per-cell rain rate of one period from each cell's nearest gauge.
#include <algorithm>

#include "hydromet/rain_services.h"
#include "core/parallel.h"

// Each cell takes the rate of the gauge that nearest[i] names, read from column period of the
// gauge rows of the rate table; gauges and cells are counted from 1.
void spread_rain_nearest_gage(int period, int num_gages, const ivec& nearest, const row_array<double>& rates,
                              dvec& rain_rate, int num_cells)
{
    const int gauges = std::min(num_gages, rates.count);
    // With no gauge or a period outside 0..width, rain_rate is left as it was.
    if (gauges < 1 || period < 0 || period > rates.width)
        return;
    const int cells = std::min(num_cells, rain_rate.size());
    double* const* rate_rows = rates.row_table;
    // A single gauge needs no nearest table: every cell takes its rate.
    if (gauges == 1) {
        const double v = rate_rows[1][period];
        parallel_for(1, cells + 1, cells >= parallel_min_cells, [&](int i) { rain_rate[i] = v; });
        return;
    }
    const int known = std::min(cells, nearest.size());
    parallel_for(1, known + 1, known >= parallel_min_cells, [&](int i) {
        const int g = nearest[i];
        // A cell whose gauge index lies outside 1..gauges gets 0; cells past the end of nearest
        // keep their old rate.
        rain_rate[i] = g >= 1 && g <= gauges ? rate_rows[g][period] : 0.0;
    });
}
