// Sets the river-bed conductivity and thickness of every node point: a
// subsurface link's own (GW_BED_CONDUCTIVITY, GW_BED_THICKNESS), else the
// project's K_RIVER and M_RIVER.
#include "channel/chan_reader.h"

void chan_river_bed(chan_reader& r)
{
    model_state& s = r.s;
    if (s.Krb.empty())
        return;
    for (int l = 1; l <= s.num_links; ++l) {
        const bool own = kind_has(s.ltype[l], link_subsurface) &&
                         (kind_has(s.ltype[l], link_trapezoid) || kind_has(s.ltype[l], link_breakpoint));
        for (int k = 1; k <= s.nx1[l]; ++k) {
            s.Krb[k][l] = own ? r.krb_link[static_cast<size_t>(l)] : s.k_river;
            s.Mrb[k][l] = own ? r.mrb_link[static_cast<size_t>(l)] : s.m_river;
        }
    }
}
