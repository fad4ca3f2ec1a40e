// Every channel lake's stage at its present volume, for the overland faces
// beside the lakes and the outputs.
#include "channel/chan_routing.h"
#include "core/model_state.h"

const double* lake_stages_at_volume(model_state& s)
{
    if (!s.chan_lakes || s.num_lakes < 1 || s.lake_elev.size() < s.num_lakes)
        return nullptr;
    if (s.lake_stage_out.size() != s.num_lakes)
        s.lake_stage_out.assign(s.num_lakes, 0.0);
    for (int k = 1; k <= s.num_lakes; ++k)
        s.lake_stage_out[k] = lake_stage_at_volume(s, k);
    return s.lake_stage_out.data();
}
