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
    if (!s)
        return false;
    const std::size_t n =
        std::min({static_cast<std::size_t>(std::max(s->count, 0)), s->times.size(), s->values.size()});
    if (n == 0)
        return false;
    if (ts_value_at(t, s) > 0.0)
        return true;
    for (std::size_t k = 0; k < n; ++k)
        if (s->times[k] > t && s->values[k] > 0.0)
            return true;
    return false;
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
