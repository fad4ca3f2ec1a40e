// Whether the XY boundary of a nested model still has water to bring: a
// stream point's discharge or an overland point's depth above 0 now or at a
// later row. An inset's own rain may have run off before its outer run's
// water reaches it.
#include <algorithm>

#include "coupling/coupling_services.h"

namespace
{

bool positive_from(time_series* s, double t)
{
    return s && s->count > 0 && !s->times.empty() && !s->values.empty() &&
           (ts_value_at(t, s) > 0.0 || ts_above_after(*s, t, 0.0));
}

} // namespace

bool xy_inputs_bring_water_after(xy_input& in, double t)
{
    for (int k = 0; k < in.num_st_points; ++k)
        if (positive_from(in.stpts[k].series, t))
            return true;
    for (int k = 0; k < in.num_ov_points; ++k)
        if (positive_from(in.ovpts[k].series, t))
            return true;
    return false;
}
