// An overland lake's faces see its stage fall with the water the sweeps
// before took from it within the step, down to its initial stage, so that a
// lake its outflow has drained stops giving; a rising lake keeps its stage
// until the lake step spreads it.
#include <algorithm>

#include "core/model_state.h"
#include "overland/ade/ade_kernels.h"
#include "overland/ade/ade_route.h"

void follow_falling_olakes(const model_state& s, ade_state& st, const ade_grid& g)
{
    if (!g.olake || !g.olake_level)
        return;
    double* level = st.olake_level.data();
    const double area = g.dx * g.dx;
    for (int k = 1; k <= s.num_oland_lakes; ++k) {
        const ov_lake& lake = g.olakes[k];
        if (lake.num_cells <= 0)
            continue;
        const double gained = lake.volume_in + lake.step_rain + st.olake_dv[static_cast<size_t>(k)];
        const double at = lake.stage + gained / (lake.num_cells * area);
        level[k] = std::min(lake.stage, std::max(lake.stage_init, at));
    }
}
