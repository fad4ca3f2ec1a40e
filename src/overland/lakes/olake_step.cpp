// The overland-lake step of the time loop: once the lakes have had inflow
// (rain on them, or an overland step), bring every lake's stage and extent
// in line with it, then start the next step's inflow from zero.
#include "core/model_state.h"
#include "overland/lakes/olake_extent.h"
#include "overland/overland_steps.h"

// The single work object shared by every lake-extent update of the process; its lists keep their
// capacity between calls, so once they have grown large enough the time loop stops allocating.
olake_work& olake_process_work()
{
    static olake_work work;
    return work;
}

double oland_lakes_volume(const model_state& s)
{
    // Lake slot 0 holds no lake and is skipped; with no lakes, or only slot 0, the total is 0.
    double v = 0.0;
    for (size_t k = 1; k < s.oland_lakes.size(); ++k)
        v += s.oland_lakes[k].volume;
    return v;
}

void olake_link_cells(model_state& s)
{
    const int n = s.num_cells;
    const int lakes = static_cast<int>(s.oland_lakes.size()) - 1;
    // With no lakes, or a lake map shorter than the grid, the lists are left as they are.
    if (lakes < 1 || s.oland_lake_new.size() < n)
        return;
    s.oland_lake_first.assign(lakes, 0);
    s.oland_lake_next.assign(n, 0);
    olake_link_cells(n, s.oland_lake_new.data(), lakes, s.oland_lake_first.data(), s.oland_lake_next.data());
}

void olake_step(model_state& s)
{
    // Runs only when overland lakes are on and they have taken inflow since the last update.
    if (!s.overland_lake_on || !s.oland_lake_changed)
        return;
    const int n = s.num_cells;
    if (s.oland_lake_new.size() < n || s.oland_lake_mask.size() < n || s.ground_elev.size() < n ||
        s.ov_depth.size() < n || s.rightcon.size() < n)
        return;
    olake_grid g;
    g.n = n;
    g.dx = s.gridsize;
    g.z = s.ground_elev.data();
    g.h = s.ov_depth.data();
    g.above = s.abovecon.data();
    g.right = s.rightcon.data();
    g.below = s.belowcon.data();
    g.left = s.leftcon.data();
    g.initial = s.oland_lake_mask.data();
    g.current = s.oland_lake_new.data();
    if (s.dike_map_given && s.dike_mask.size() >= n)
        g.dike = s.dike_mask.data();
    // With explicit channels the outlet stays 0, so the update has no outlet cell to keep out.
    if (!s.chan_explicit)
        g.outlet = s.outlet_cell;
    if (s.ovr_flow_block && s.ov_block_frac.size() >= n)
        g.block = s.ov_block_frac.data();
    // The kept cell lists are used only when their sizes match the grid and the lake count;
    // otherwise first and next stay null and the update builds its lists from the lake map.
    if (s.oland_lake_next.size() == n && s.oland_lake_first.size() == static_cast<int>(s.oland_lakes.size()) - 1) {
        g.first = s.oland_lake_first.data();
        g.next = s.oland_lake_next.data();
    }
    olake_extent(g, s.oland_lakes, s.oland_lake_inflow_volume, s.oland_lake_outflow_volume,
                 olake_process_work());
    // The update has already moved the exchanged water into the inflow and outflow totals, so
    // clearing every lake's step inflow, slot 0 included, loses nothing and starts the next step
    // from zero.
    for (ov_lake& lake : s.oland_lakes) {
        lake.volume_in = 0.0;
        lake.step_rain = 0.0;
    }
    s.oland_lake_changed = 0;
}
