// The explicit overland scheme routes beside channel lakes by sub-steps and
// beside overland lakes by one pass of its own; it has no route that does
// both, and would move water onto the overland lakes' cells as if they were
// land, where the lakes never see it. A run with both kinds of lake under
// that scheme is refused at start-up, naming the lake map and the channel
// lake, and pointing to the schemes that route both.
#include <cstdio>

#include "core/error_state.h"
#include "core/model_state.h"
#include "input/spatial_inputs.h"

void check_explicit_lake_kinds(model_state& s)
{
    if (s.overtype != 1 || s.overland_lake_on != 1 || !s.chan_explicit || !s.chan_lakes)
        return;
    int link = 0;
    for (int k = 1; k <= s.num_links && k <= s.ltype.size() && link == 0; ++k)
        if (s.ltype[k] & 32)
            link = k;
    std::printf("Error: the explicit overland scheme (OVERTYPE explicit) does not route the overland lakes of "
                "the lake map %s in a run whose channel network has lakes (link %d of the channel input file "
                "%s): it would route the overland lakes' cells as land, and the water that flows onto them "
                "would be lost. Route with OVERTYPE ade or ade-pc, which route both kinds of lake.\n",
                s.overland_lake_map_name.c_str(), link, s.channel_input_name.c_str());
    error_set(err_stop);
    report_error(error_state);
}
