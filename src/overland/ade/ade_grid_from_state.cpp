// The raw view of the per-cell data that the ADE loops read in one overland
// step: an optional input's pointer is null when its switch is off or its
// array does not hold every cell, so the loops test one pointer.
#include "channel/chan_routing.h"
#include "core/model_state.h"
#include "overland/ade/ade_kernels.h"

namespace
{

// True when the array's size is at least n; every optional pointer below is taken only after this
// check.
template <class T> bool fits(const vec1<T>& v, int n)
{
    return v.size() >= n;
}

bool any_nonzero(const dvec& v, int n)
{
    if (!fits(v, n))
        return false;
    const double* p = v.data();
    // Scans cells 1..n, in parallel from ade_parallel_cells cells on, so that a grid whose
    // exponents are all zero leaves rough_exp null, as if the input were absent.
    return parallel_any(1, n + 1, n >= ade_parallel_cells, [&](int i) { return p[i] != 0.0; });
}

} // namespace

ade_grid ade_grid_from_state(model_state& s)
{
    ade_grid g;
    const int n = s.num_cells;
    g.n = n;
    g.dx = s.gridsize;
    g.right = s.rightcon.data();
    g.left = s.leftcon.data();
    g.above = s.abovecon.data();
    g.below = s.belowcon.data();
    g.z = s.ground_elev.data();
    g.rough = s.dist_rough.data();
    if (fits(s.retent_dep, n))
        g.retent = s.retent_dep.data();
    if (any_nonzero(s.roughness_exp, n))
        g.rough_exp = s.roughness_exp.data();
    if (s.dike_map_given && fits(s.dike_mask, n))
        g.dike = s.dike_mask.data();
    if (s.ov_boundary && fits(s.boundary_type, n))
        g.bc_type = s.boundary_type.data();
    if (s.ovr_flow_block && fits(s.ov_block_frac, n))
        g.block_frac = s.ov_block_frac.data();
    if (s.ovr_flow_block && s.ovr_flow_block_frac.rows() >= n && s.ovr_flow_block_frac.cols() >= 4) {
        g.side_block = s.ovr_flow_block_frac.data();
        // Rows are indexed as cell * stride + side with sides 1..4, hence at least 4 columns; with
        // 4 columns the stride is 5 and side 4 of cell 2 sits at index 14.
        g.side_stride = s.ovr_flow_block_frac.cols() + 1;
    }
    if (s.chan_lakes && s.num_lakes > 0 && fits(s.lake_mask, n) && fits(s.lake_elev, s.num_lakes) &&
        fits(s.lake_volume, s.num_lakes)) {
        g.clake = s.lake_mask.data();
        // The stages come from lake_stages_at_volume, not from s.lake_elev, whose size check only
        // guards that call.
        g.lake_elev = lake_stages_at_volume(s);
        if (fits(s.lake_area, s.num_lakes))
            g.lake_area = s.lake_area.data();
    }
    // The lake records are indexed by lake number up to num_oland_lakes, so their count must
    // exceed it.
    if (s.overland_lake_on && s.num_oland_lakes > 0 && fits(s.oland_lake_new, n) &&
        static_cast<int>(s.oland_lakes.size()) > s.num_oland_lakes) {
        g.olake = s.oland_lake_new.data();
        g.olakes = s.oland_lakes.data();
    }
    if (s.wetlands_on && fits(s.wetland_mask, n) && !s.wetland_props.empty()) {
        g.wetland = s.wetland_mask.data();
        g.wetlands = s.wetland_props.data();
    }
    // The face discharge reads snowpack columns 10 and 20, hence at least 20 columns.
    if (s.route_lat_snow && fits(s.snow_swe, n) && s.sn_stat.rows() >= n && s.sn_stat.cols() >= 20) {
        g.snow_swe = s.snow_swe.data();
        g.snow_stat = s.sn_stat.data();
        g.snow_stride = s.sn_stat.cols() + 1;
    }
    // At 1e-16 or above, this one value replaces each cell's snowpack column 20 in the snowpack
    // flow.
    g.snow_darcy_f = s.snow_darcy_f;
    g.outlet = s.outlet_cell;
    g.outslope = s.outslope;
    g.chan_routing = s.chan_explicit;
    return g;
}
