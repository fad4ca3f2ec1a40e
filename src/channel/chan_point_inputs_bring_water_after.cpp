// Whether the channel point inputs still have water to bring: an event run
// whose rain has run off must not end before an inflow that starts later.
#include <algorithm>
#include <cstddef>

#include "channel/chan_point_input.h"
#include "core/model_state.h"
#include "input/time_series.h"

namespace
{

bool positive_from(time_series* s, double t)
{
    return s->count > 0 && !s->times.empty() && !s->values.empty() &&
           (ts_value_at(t, s) > 0.0 || ts_above_after(*s, t, 0.0));
}

} // namespace

bool chan_point_inputs_bring_water_after(const model_state& s, double t)
{
    if (s.chan_point_on && !s.chan_point_q.empty()) {
        // A record with an inflow is still to be read.
        if (s.chan_point_next_time > 0.0 && s.chan_point_last_inflow >= s.chan_point_next_time)
            return true;
        for (int k = 1; k <= s.chan_point_count && k <= s.chan_point_address.size(); ++k)
            if (s.chan_point_q[s.chan_point_address[k]] > 0.0)
                return true;
    }
    if (s.stream_pointsource.empty())
        return false;
    for (int l = 1; l <= s.num_links; ++l) {
        const int nodes = s.chan_lakes && l <= s.og_nx1.size() ? std::max(s.nx[l], s.og_nx1[l]) : s.nx[l];
        for (int n = 1; n <= nodes; ++n)
            if (s.stream_pointsource[n][l] && positive_from(s.stream_pointsource[n][l], t))
                return true;
    }
    return false;
}
