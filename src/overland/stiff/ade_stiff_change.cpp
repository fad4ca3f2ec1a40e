// A cell's depth change in the last solve of the stiff set.
#include "overland/stiff/ade_stiff_set.h"

float ade_stiff_change(const ade_stiff_set& set, int cell)
{
    const int j = cell >= 0 && static_cast<size_t>(cell) < set.place.size() ? set.place[static_cast<size_t>(cell)] : -1;
    const size_t at = static_cast<size_t>(ade_warm_starts) * static_cast<size_t>(j) + static_cast<size_t>(set.last_slot);
    return j >= 0 && at < set.last_delta.size() ? set.last_delta[at] : 0.0f;
}
