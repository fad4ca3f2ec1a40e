// The computational nodes of each link from its node points: a routed
// link's nodes lie between its node points, with the mean of their bed
// elevations, dry and still at the start.
#include "channel/chan_reader.h"

void chan_node_values(model_state& s)
{
    for (int l = 1; l <= s.num_links; ++l) {
        // Kind 16 (no card of the file gives it) is routed like the
        // trapezoid and break-point links.
        s.nx[l] = (s.ltype[l] & (link_trapezoid | link_breakpoint | 16)) ? s.nx1[l] - 1 : s.nx1[l];
        s.og_nx1[l] = s.nx[l];
    }
    for (int l = 1; l <= s.num_links; ++l) {
        for (int k = 1; k <= s.nx[l] && k + 1 <= s.node_dim; ++k) {
            s.bel[k][l] = (s.bel[k][l] + s.bel[k + 1][l]) / 2.0;
            s.yp[k][l] = s.bel[k][l];
            s.qp[k][l] = 0.0;
        }
    }
}
