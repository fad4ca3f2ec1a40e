// The rain the rain step put down over the step that ends now, for the
// steps after it that stop evapotranspiration over a step on which it rained.
#include "core/model_state.h"
#include "hydromet/hydromet_steps.h"

const double* step_rain_rates(const model_state& s)
{
    if (s.rain_applied_at != s.current_time)
        return nullptr;
    const int n = s.num_cells;
    if (s.precip_file_on && s.rain_pending.size() >= n && s.rain_step_rate.size() >= n)
        return s.rain_step_rate.data();
    return s.rain_rate.size() >= n ? s.rain_rate.data() : nullptr;
}
