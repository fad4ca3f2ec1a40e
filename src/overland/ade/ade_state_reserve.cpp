// The process-wide ADE work state and its storage, grown to the grid and
// lake counts of the run so that the time loop allocates nothing.
#include <omp.h>

#include "overland/ade/ade_kernels.h"
#include "overland/stiff/ade_stiff_set.h"

ade_state& ade_process_state()
{
    static ade_state state;
    return state;
}

void ade_state_reserve(ade_state& st, int n, int num_lakes, int num_oland_lakes)
{
    auto grow = [](std::vector<double>& v, int count) {
        const size_t need = static_cast<size_t>(count < 0 ? 0 : count) + 1;
        if (v.size() < need)
            v.resize(need, 0.0);
    };
    grow(st.saved_depth, n);
    grow(st.sweep_qx, n);
    grow(st.sweep_qy, n);
    if (st.cell_flags.size() < static_cast<size_t>(n) + 1)
        st.cell_flags.resize(static_cast<size_t>(n) + 1, 0);
    grow(st.lake_dv, num_lakes);
    grow(st.lake_give, num_lakes);
    grow(st.lake_take, num_lakes);
    grow(st.olake_dv, num_oland_lakes);
    grow(st.olake_give, num_oland_lakes);
    grow(st.olake_take, num_oland_lakes);
    grow(st.olake_level, num_oland_lakes);
    if ((num_lakes > 0 || num_oland_lakes > 0) && st.lake_cells.capacity() < static_cast<size_t>(n))
        st.lake_cells.reserve(static_cast<size_t>(n));
    ade_stiff_reserve(st.stiff, n, omp_get_max_threads());
}
