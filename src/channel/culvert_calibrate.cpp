// The working coefficient of a culvert, set once a run from two evaluations
// at fixed heads: a headwater of 1.5 rises, where the barrel runs as an
// orifice, and one just below it, under inlet control, so that the inlet's
// flow meets the orifice's there. The rise of a round barrel is its
// diameter, of a box its HEIGHT.
#include <cmath>
#include <cstdio>

#include "channel/chan_file.h"
#include "channel/channel_state.h"
#include "channel/hydraulic_structures.h"

bool culvert_calibrate(std::vector<chan_struct_rec>& structures, int k, int link)
{
    chan_struct_rec& c = structures[static_cast<std::size_t>(k)];
    const double R = c.type == culvert_round ? c.size1 : c.size2;
    c.work_coeff = 1.07;
    // The coefficient is taken with a free outfall: a tailwater of 0 m, or
    // 1 m below an outlet that lies at or below 0 m (0 m would drown it).
    const double zo = culvert_outlet_invert(c);
    const double tailwater = zo > 0.0 ? 0.0 : zo - 1.0;
    const culvert_result full = culv_flow(structures, k, 1.5 * R + c.up_elev, tailwater);
    if (full.q == culvert_failed) {
        std::printf("Error in link number: %d ", link);
        chan_stop();
        return false;
    }
    const culvert_result part = culv_flow(structures, k, 1.49 * R + c.up_elev, tailwater);
    if (part.q == culvert_failed) {
        std::printf("Error in link number %d: ", link);
        chan_stop();
        return false;
    }
    const double coeff = full.q / (std::sqrt((1.49 * R - part.depth) * 19.62) * part.area);
    c.work_coeff = coeff > 1.0 || !std::isfinite(coeff) ? 0.99 : coeff;
    return true;
}
