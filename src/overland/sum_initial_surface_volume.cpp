// Water standing on the surface at the start of the run, for the volume
// balance; lake cells are left out.
#include "core/model_state.h"
#include "core/parallel.h"
#include "overland/overland_steps.h"

void sum_initial_surface_volume(model_state& s)
{
    const int n = s.num_cells;
    const double area = s.gridsize * s.gridsize;
    double volume = 0.0;
    if (n > 0 && s.ov_depth) {
        const double* depth = s.ov_depth.data();
        const int* olake = s.overland_lake_on && s.oland_lake_mask ? s.oland_lake_mask.data() : nullptr;
        const int* clake = !olake && s.chan_lakes && s.lake_mask ? s.lake_mask.data() : nullptr;
        volume = parallel_sum(1, n + 1, n >= parallel_min_cells, volume, [&](int i) {
            if ((olake && olake[i] != 0) || (clake && clake[i] != 0))
                return 0.0;
            return depth[i] * area * cell_open_fraction(s, i);
        });
    }
    s.surface_initial_volume = volume;
}
