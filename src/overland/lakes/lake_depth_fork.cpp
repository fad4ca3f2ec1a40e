// The depth map: the overland depth of every cell, and over the flooded
// cells of each channel lake the lake's depth (stage minus ground).
#include <algorithm>

#include "core/model_state.h"
#include "core/parallel.h"
#include "overland/overland_steps.h"

namespace
{

// Calls f(cell, depth) for each cell of a channel lake's search list that
// the lake holds, wherever it stands in the list, with the lake's depth
// there (stage minus ground; stages as for lake_depth_fork).
template <class Fn> void each_lake_cell(const model_state& s, int n, const double* stages, Fn&& f)
{
    if (!s.chan_lakes || s.lake_mask.size() < n || s.ground_elev.size() < n)
        return;
    if (!stages)
        stages = s.lake_elev.data();
    for (int k = 1; k <= s.num_lakes; ++k) {
        for (int e = 1; e <= s.numpts[k]; ++e) {
            const int row = s.lake_search[k][1][e];
            const int col = s.lake_search[k][2][e];
            if (row < 1 || col < 1 || row > s.mask.rows() || col > s.mask.cols())
                continue;
            const int cell = s.mask[row][col];
            if (cell >= 1 && cell <= n && s.lake_mask[cell] == k)
                f(cell, stages[k] - s.ground_elev[cell]);
        }
    }
}

} // namespace

void lake_depth_fork(const model_state& s, const double* depth, double* out, int n, const double* stages)
{
    parallel_for(1, n + 1, n >= parallel_min_cells, [&](int i) { out[i] = depth[i]; });
    each_lake_cell(s, n, stages, [&](int cell, double d) { out[cell] = d; });
}

void raise_to_lake_depths(const model_state& s, double* max, int n, const double* stages)
{
    each_lake_cell(s, n, stages, [&](int cell, double d) { max[cell] = std::max(max[cell], d); });
}
