// The water the aquifer holds, valued with the storage its solve uses: the
// aquifer's porosity below the soil-water accounting column, the soil's
// porosity where the water table lies within the column, and 1 above the
// ground. Under Richards columns the solve stores water with the saturated
// content of the soil layer the table lies in (the lowest layer's below the
// column, the top layer's above the ground). Valued with the aquifer's
// porosity alone, a table moving within the column or above the ground left
// the balances open.
#include <algorithm>
#include <cmath>

#include "core/model_state.h"
#include "core/parallel.h"
#include "subsurface/groundwater.h"

namespace
{

// Length of [lo, hi] within [a, b].
double overlap(double lo, double hi, double a, double b)
{
    return std::max(0.0, std::min(hi, b) - std::max(lo, a));
}

// A storage that is not positive is replaced by the aquifer's porosity, as
// the solve replaces it.
double usable(double storage, double porosity)
{
    return storage > 0.0 ? storage : porosity;
}

// Under a Richards column: each layer's porosity over the part of the
// saturated thickness within it.
double richards_cell_volume(const model_state& s, int i, double head, double p)
{
    const double bottom = s.bottom_elev[i];
    const int t = s.soiltype.size() >= s.num_cells ? s.soiltype[i] : -1;
    if (t < 0 || t >= soil_type_count || s.ground_elev.size() < s.num_cells)
        return (head - bottom) * p;
    const soil_layer_rec& r = s.soil_layers[static_cast<std::size_t>(t)];
    const double g = s.ground_elev[i];
    const double split1 = g - r.depth[0] / 100.0;
    const double split2 = split1 - r.depth[1] / 100.0;
    const double low = std::min(bottom, head) - 1.0; // below all: the lowest layer
    const double high = std::max(g, head) + 1.0;     // above all: the top layer
    return usable(r.porosity[2], p) * overlap(bottom, head, low, split2) +
           usable(r.porosity[1], p) * overlap(bottom, head, split2, split1) +
           usable(r.porosity[0], p) * overlap(bottom, head, split1, high);
}

// The water (m3) of the wetted zone between the accounting column's foot
// and a water table at head: the soil's water, which a rising table takes
// into the aquifer.
double wetted_zone_volume(const model_state& s, int i, double head)
{
    if (!s.water_table || s.gw_inf_redist_theta.size() < s.num_cells || s.ground_elev.size() < s.num_cells)
        return 0.0;
    double column = s.soil_moist_depth; // cm
    if (s.inf_layered_soil) {
        const int t = s.soiltype.size() >= s.num_cells ? s.soiltype[i] : -1;
        if (t < 0 || t >= soil_type_count)
            return 0.0;
        const soil_layer_rec& r = s.soil_layers[static_cast<std::size_t>(t)];
        column = r.depth[0] + r.depth[1];
    }
    const double below = s.ground_elev[i] - head - column / 100.0;
    return below > 0.0 ? below * s.gw_inf_redist_theta[i] * s.gridsize * s.gridsize : 0.0;
}

// The water (m3) that cell i's column, wetted zone, drains, channel, lake
// and land have handed to the aquifer (negative: taken from it, as what came
// out onto the land) since its last solve, which the aquifer takes in at
// its next.
double queued_volume(const model_state& s, int i)
{
    const int n = s.num_cells;
    const double area = s.gridsize * s.gridsize;
    double v = 0.0;
    if (s.soil_recharge_gw.size() >= n)
        v += s.soil_recharge_gw[i] / 100.0 * area;
    if (s.gw_unsat_gain.size() >= n)
        v += s.gw_unsat_gain[i] / 100.0 * area;
    if (s.storm_sewer && s.tile_drains && s.vol_tile_grid.size() >= n)
        v -= s.vol_tile_grid[i];
    if (s.chan_explicit && s.gw_chan_exchange.size() >= n)
        v -= s.gw_chan_exchange[i];
    if (s.chan_lakes && s.lake_gw_exchange == 1 && s.lake_source.size() >= n)
        v -= s.lake_source[i];
    if (s.exfil_cell_depth.size() >= n)
        v -= s.exfil_cell_depth[i] * area;
    return v;
}

} // namespace

double aquifer_cell_volume(const model_state& s, int i, double head)
{
    const double area = s.gridsize * s.gridsize;
    const double p = s.gw_porosity[i];
    const double bottom = s.bottom_elev[i];
    if (s.inf_richards && head > bottom)
        return richards_cell_volume(s, i, head, p) * area;
    double v = (head - bottom) * p;
    const bool column = s.soil_water_acct && !s.inf_richards && s.ground_elev.size() >= s.num_cells;
    if (!column || head <= bottom)
        return v * area;
    const double g = s.ground_elev[i];
    double top_depth = s.top_layer_depth, depth = s.soil_moist_depth; // cm
    double top_sat = 0.0, low_sat = 0.0;
    if (s.inf_layered_soil) {
        const int t = s.soiltype.size() >= s.num_cells ? s.soiltype[i] : -1;
        if (t < 0 || t >= soil_type_count)
            return v * area;
        const soil_layer_rec& r = s.soil_layers[static_cast<std::size_t>(t)];
        top_depth = r.depth[0];
        depth = r.depth[0] + r.depth[1];
        top_sat = usable(r.porosity[0], p);
        low_sat = usable(r.porosity[1], p);
    } else {
        if (s.dist_porosity.size() < s.num_cells)
            return v * area;
        top_sat = low_sat = usable(s.dist_porosity[i], p);
    }
    const double split = g - std::min(top_depth, depth) / 100.0;
    const double foot = g - depth / 100.0;
    v += (low_sat - p) * overlap(bottom, head, foot, split);
    v += (top_sat - p) * overlap(bottom, head, split, g);
    v += (1.0 - p) * overlap(bottom, head, g, head);
    return v * area;
}

double aquifer_volume(const model_state& s)
{
    const int n = s.num_cells;
    if (!s.gw_simulation || s.elevgw.size() < n || s.bottom_elev.size() < n || s.gw_porosity.size() < n)
        return 0.0;
    return parallel_sum(1, n + 1, n >= parallel_min_cells, 0.0,
                        [&](int i) { return aquifer_cell_volume(s, i, s.elevgw[i]); });
}

double aquifer_room_above(const model_state& s, int i, double level)
{
    const double head = s.elevgw[i];
    const bool column = s.soil_water_acct && !s.inf_richards;
    const auto held = [&](double h) {
        return aquifer_cell_volume(s, i, h) + (column ? wetted_zone_volume(s, i, h) : 0.0);
    };
    return std::max(held(head) + queued_volume(s, i) - held(std::min(level, head)), 0.0);
}

double aquifer_settled_head(const model_state& s, int i)
{
    const int n = s.num_cells;
    const double head = s.elevgw[i];
    if (!s.soil_water_acct || s.inf_richards || s.gwbound.size() < n || s.gwbound[i] == 2 ||
        s.gwbound[i] == 5)
        return head;
    const double v = queued_volume(s, i);
    if (!(std::fabs(v) > 0.0))
        return head;
    // The aquifer's water and the wetted zone's together grow with the head
    // by the pore space the zone leaves (or the soil's within the column):
    // the head that holds v more is found by halving.
    const auto held = [&](double h) { return aquifer_cell_volume(s, i, h) + wetted_zone_volume(s, i, h); };
    const double target = held(head) + v;
    const double bottom = s.bottom_elev[i];
    double lo = head, hi = head, step = 0.01;
    for (int k = 0; k < 60 && held(hi) < target; ++k, step *= 2.0)
        hi = head + step;
    step = 0.01;
    for (int k = 0; k < 60 && held(lo) > target && lo > bottom; ++k, step *= 2.0)
        lo = std::max(bottom, head - step);
    // No head within the aquifer holds it: the head stays.
    if (held(hi) < target || held(lo) > target)
        return head;
    for (int k = 0; k < 100 && hi - lo > 1e-12; ++k) {
        const double mid = 0.5 * (lo + hi);
        (held(mid) < target ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}
