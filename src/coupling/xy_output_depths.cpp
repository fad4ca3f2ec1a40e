// The overland depths an outer run hands its inset when lakes are on: the
// depth of every cell, and over a cell a lake holds the lake's water there,
// its stage over the cell's ground. A lake's water is not in its cells'
// depth, so the inset would otherwise take a pond on its boundary as dry.
#include <algorithm>

#include "core/model_state.h"
#include "coupling/coupling_steps.h"
#include "overland/overland_steps.h"

void xy_output_depths(model_state& s)
{
    const int n = s.num_cells;
    if (s.xy_out_depth.size() < n || s.ov_depth.size() < n)
        return;
    double* out = s.xy_out_depth.data();
    lake_depth_fork(s, s.ov_depth.data(), out, n);
    if (!s.overland_lake_on || s.oland_lake_new.size() < n || s.ground_elev.size() < n)
        return;
    const int lakes = static_cast<int>(s.oland_lakes.size());
    for (int i = 1; i <= n; ++i) {
        const int k = s.oland_lake_new[i];
        if (k > 0 && k < lakes)
            out[i] = std::max(s.oland_lakes[static_cast<std::size_t>(k)].stage - s.ground_elev[i], 0.0);
    }
}
