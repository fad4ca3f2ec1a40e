// Overland routing of one step by the alternating-direction schemes: the
// depths checked, the lake cells listed, the step routed by ADE with
// adaptive sub-steps (OVERTYPE 2, route_ade.cpp) or one predictor-corrector
// pass per direction (OVERTYPE 3, route_ade_pc.cpp), the flow over
// embankment low spots added, and the volumes exchanged with fixed-head
// cells and cleaned up booked.
#include "core/model_state.h"
#include "overland/ade/ade_kernels.h"
#include "overland/ade/ade_route.h"
#include "overland/overland_steps.h"

namespace
{

bool work_arrays_sized(const model_state& s)
{
    const int n = s.num_cells;
    if (s.ov_qx.size() != n || s.ov_qy.size() != n || s.ov_qx_sum.size() != n || s.ov_qy_sum.size() != n ||
        s.ov_depth_change.size() != n)
        return false;
    if (s.overtype == 3 && (s.ov_depth_pred.size() != n || s.ov_q_first.size() != n))
        return false;
    const int lakes = s.chan_lakes ? s.num_lakes : 0;
    return lakes <= 0 || (s.lake_in_dv.size() == lakes && s.lake_out_dv.size() == lakes);
}

} // namespace

double ade_overland_route(model_state& s, ade_state& st, double step)
{
    const int n = s.num_cells;
    if (!overland_routing_ready(s))
        return 0.0;
    if (!work_arrays_sized(s))
        alloc_overland_routing(s); // done at start-up by a run
    ade_state_reserve(st, n, s.num_lakes, s.num_oland_lakes);
    ade_grid g = ade_grid_from_state(s);
    if (g.olake) {
        // The overland lakes' faces start the step at their stages.
        for (int k = 1; k <= s.num_oland_lakes; ++k)
            st.olake_level[static_cast<size_t>(k)] = s.oland_lakes[static_cast<size_t>(k)].stage;
        g.olake_level = st.olake_level.data();
    }

    // The cell area, the step over it and the smallest sub-step follow the
    // grid and step of the current run.
    const double area = g.dx * g.dx;
    st.cell_area = area;
    st.step_over_area = step / area;
    st.min_dt = g.dx * 0.001 / 100.0;
    ++st.calls_made;

    double start_cleanup = 0.0;
    if (!check_start_depths(g, s.ov_depth.data(), start_cleanup))
        return -1.0;
    s.ov_cleanup_volume += start_cleanup;

    // The lake cells of this step, for the lake accounting of every sweep.
    st.lake_cells.clear();
    if (has_lakes(g))
        for (int i = 1; i <= n; ++i)
            if (g.lake_cell(i))
                st.lake_cells.push_back(i);

    step_sums sums;
    if (s.overtype == 2) {
        if (!route_ade(s, st, g, step, sums))
            return -1.0;
    } else if (s.overtype == 3) {
        if (!route_ade_pc(s, st, g, step, sums))
            return -1.0;
    }

    if (s.lowspot_file_given && s.lowspot_count > 0) {
        double out = 0.0;
        double in = 0.0;
        embankment_flow(s, step, out, in);
        sums.bc_out += out;
        sums.bc_in += in;
    }
    s.head_bc_out_total += sums.bc_out;
    s.head_bc_in_total += sums.bc_in;
    s.ov_cleanup_volume += sums.cleanup;
    return sums.outlet;
}
