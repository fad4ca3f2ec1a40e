// The channel network's [node][link] arrays (bed, geometry, flows, sources
// and pumps, the erodible sections' points) sized from the counting pass.
#include <algorithm>

#include "channel/chan_reader.h"

// Returns false only when table_fits refuses the erodible-section point table. That check runs
// after every other array has been sized.
bool alloc_chan_network(chan_reader& r)
{
    model_state& s = r.s;
    const int nd = s.node_dim, ld = s.link_dim;
    // The width is at least 1, so a network with no upstream links (max_up 0) still gets one
    // column.
    s.uslinks.assign(ld, std::max(r.max_up, 1), 0);
    r.got_xsec.assign(nd, ld, 0);
    r.elev_line.assign(nd, ld, 0);
    s.lxy_given.assign(nd, ld, 0);
    for (dnode_mat* m : {&s.bel, &s.lnx, &s.lny, &s.bottom, &s.bankfull_dep, &s.sslope, &s.sslope2,
                         &s.max_eros, &s.yp, &s.qp, &s.Fr, &s.qp_vol, &s.qp_vol_sed})
        m->assign(nd, ld, 0.0);
    // Bed conductance arrays are sized only for groundwater links or stream loss; otherwise they
    // keep their earlier size.
    if (r.gw_links > 0 || s.stream_loss) {
        s.Krb.assign(nd, ld, 0.0);
        s.Mrb.assign(nd, ld, 0.0);
    }
    if (r.pointsources > 0)
        s.stream_pointsource.assign(nd + 1, ld, nullptr);
    if (r.pumps > 0)
        s.stream_pumps.assign(nd, ld, nullptr);
    s.num_erodible_bp_links = r.bp_ero;
    // Row and column counts are passed as doubles, so the size check cannot overflow an int. For
    // example, bp_ero 2 and nd 10 ask for 30 rows of max_npairs+1.
    if (!table_fits(r, "erodible section point", (r.bp_ero + 1.0) * nd, s.max_npairs + 1.0))
        return false;
    // Erodible link indices start at 1, hence bp_ero+1 rows.
    if (r.bp_ero > 0) {
        s.xbp_lnn.assign(r.bp_ero + 1, nd, s.max_npairs + 1, 0.0);
        s.ybp_lnn.assign(r.bp_ero + 1, nd, s.max_npairs + 1, 0.0);
        s.max_yp.assign(r.bp_ero + 1, nd, 0.0);
        s.ch_sand_vol0.assign(r.bp_ero + 1, nd, 0.0);
    }
    return true;
}
