// The water table and the two-layer soil-water accounting column share the
// soil profile: before the solve each cell gets the storage coefficient of
// the soil its table moves in; after it the column reaches down to the new
// table (or its greatest depth), the water involved moves between column
// and aquifer, and the column's content is kept within its limits.
#include <cmath>
#include <cstdio>

#include "core/error_state.h"
#include "core/model_state.h"
#include "input/mapping_table_checks.h"
#include "subsurface/groundwater.h"

namespace
{

// Saturated, residual and retained contents of the column's two layers.
struct column_layers {
    double sat_top, sat_low, res_top, res_low, keep_top, keep_low;
    double d1, d2;
};

column_layers layers_of(model_state& s, int i)
{
    column_layers c{};
    if (s.inf_layered_soil) {
        const soil_layer_rec& r = s.soil_layers[static_cast<std::size_t>(s.soiltype[i])];
        s.soil_moist_depth = r.depth[0] + r.depth[1];
        s.top_layer_depth = r.depth[0];
        c.sat_top = r.porosity[0];
        c.sat_low = r.porosity[1];
        c.res_top = r.residual_sat[0];
        c.res_low = r.residual_sat[1];
        c.keep_top = r.field_capacity[0];
        c.keep_low = r.field_capacity[1];
        c.d1 = r.depth[0];
        c.d2 = r.depth[1];
    } else {
        c.sat_top = c.sat_low = s.dist_porosity[i];
        c.res_top = c.res_low = s.dist_resid_sat[i];
        c.keep_top = c.keep_low = s.dist_inf_col6[i];
        c.d1 = s.top_layer_depth;
        c.d2 = s.soil_moist_depth - s.top_layer_depth;
    }
    return c;
}

// Fills the column from depth `from` to `to` (cm) with the retained
// contents; returns the water added.
double fill_column(model_state& s, int i, const column_layers& c, double from, double to)
{
    const double split = s.top_layer_depth;
    double top = 0.0, low = 0.0;
    if (from < split)
        top = (std::fmin(to, split) - from) * c.keep_top;
    if (to > split)
        low = (to - std::fmax(from, split)) * c.keep_low;
    s.soil_water_top[i] += top;
    s.soil_water_low[i] += low;
    s.soil_water[i] += top + low;
    return top + low;
}

void to_recharge(model_state& s, int i, double w)
{
    s.soil_recharge_gw[i] += w;
}

// Sets the column of depth d to the given contents of its two layers.
void set_column(model_state& s, int i, double d, double top_content, double low_content)
{
    if (d > s.top_layer_depth) {
        s.soil_water_top[i] = top_content * s.top_layer_depth;
        s.soil_water_low[i] = low_content * (d - s.top_layer_depth);
    } else {
        s.soil_water_top[i] = top_content * d;
        s.soil_water_low[i] = 0.0;
    }
    s.soil_water[i] = s.soil_water_top[i] + s.soil_water_low[i];
}

// Upper or lower limit of the column's mean content at depth d.
double mean_limit(const model_state& s, const column_layers& c, double d, double top, double low)
{
    if (!s.inf_layered_soil)
        return top;
    if (d >= s.soil_moist_depth)
        return (c.d1 * top + c.d2 * low) / (c.d1 + c.d2);
    if (s.top_layer_depth >= d)
        return top;
    return ((d - c.d1) * low + c.d1 * top) / d;
}

// Where the aquifer's porosity came from, as the reader takes it: a card
// and the file it names.
void aquifer_porosity_source(const model_state& s, const char*& card, const char*& file)
{
    file = "";
    if (s.gw_porosity_map) {
        card = "GW_POROSITY_MAP ";
        file = s.gw_porosity_map_name.c_str();
    } else if (s.mapping_table_given && s.mapping_table_flags[mt_groundwater]) {
        card = "the GROUNDWATER table of ";
        file = s.mapping_table_name.c_str();
    } else if (s.gw_unif_porosity) {
        card = "GW_UNIF_POROSITY";
    } else {
        card = "the soil table";
    }
}

// Names the first cell whose storage is not above 0, once per run (every
// cell at every step repeated the line thousands of times): the soil's
// porosity where the table lies within the column, else the aquifer's.
void storage_warning(model_state& s, int i, double soil, bool in_soil)
{
    if (s.gw_storage_warned || s.calib_mode == 1)
        return;
    s.gw_storage_warned = 1;
    const double p = s.gw_porosity[i];
    if (in_soil && p > 0.0) {
        const char *card = "SOIL_LAYER_INPUT_FILE ", *file = s.soil_layer_input_name.c_str();
        if (!s.inf_layered_soil) {
            const bool map = s.porosity_given == 1 && !s.porosity_name.empty();
            card = map ? "POROSITY " : "the GREEN_AMPT_INFILTRATION table of ";
            file = map ? s.porosity_name.c_str() : s.mapping_table_name.c_str();
        }
        std::printf(
            "there is a problem with groundwater storage term: the soil porosity of cell %d (%s%s) is %g; "
            "where the water table lies within the soil-water column of such a cell the aquifer porosity "
            "%g is taken instead.\n",
            i, card, file, soil, p);
    } else {
        const char *card = nullptr, *file = nullptr;
        aquifer_porosity_source(s, card, file);
        std::printf(
            "there is a problem with groundwater storage term: the aquifer porosity of cell %d (%s%s) is "
            "%g, so the water table moves there without storage; give the aquifer a porosity above 0.\n",
            i, card, file, p);
    }
}

} // namespace

void gw_storage_from_column(model_state& s)
{
    for (int i = 1; i <= s.num_cells; ++i) {
        const column_layers c = layers_of(s, i);
        const double d = s.ground_elev[i] - s.elevgw[i];
        double& sy = s.gw_spec_yield[i];
        const bool in_soil = d > 0.0 && d <= s.soil_moist_depth / 100.0;
        if (d <= 0.0)
            sy = 1.0;
        else if (in_soil)
            sy = !s.inf_layered_soil                   ? c.sat_top
                 : s.top_layer_depth > s.soil_depth[i] ? c.sat_top
                                                       : c.sat_low;
        else
            sy = s.gw_porosity[i];
        if (!(sy > 0.0)) {
            const double soil = sy;
            sy = s.gw_porosity[i];
            storage_warning(s, i, soil, in_soil);
        }
        s.gw_head_old[i] = s.elevgw[i];
    }
}

bool gw_column_update(model_state& s)
{
    const double area = s.gridsize * s.gridsize;
    // The recharge maps show what the aquifer took from each column, as the
    // summary's recharge total books it.
    const bool recharge_maps = s.cell_recharge_cum.size() >= s.num_cells;
    for (int i = 1; i <= s.num_cells; ++i) {
        const int type = s.gwbound[i];
        s.yes_exfil[i] = 0;
        s.gw_unsat_gain[i] = 0.0;
        const double recharge = s.soil_recharge_gw[i];
        if (s.event_step != 1 && type != 2)
            s.richards_volume_event += recharge;
        if (type != 2 && type != 5) {
            s.gw_recharge_total += recharge / 100.0 * area;
            if (recharge_maps)
                s.cell_recharge_cum[i] += recharge;
        }
        s.unsat_down_flux_total += recharge / 100.0 * area;
        s.soil_recharge_gw[i] = 0.0;

        const double head = s.elevgw[i];
        if (std::isnan(head)) {
            std::printf(
                "A non-real value for the groudwater head was detected for in cell %d after running the "
                "groundwater flow routine.\n",
                i);
            error_set(err_stop);
            report_error(error_state);
            return false;
        }
        const column_layers c = layers_of(s, i);
        const double table = (s.ground_elev[i] - head) * 100.0;
        const double depth = s.soil_depth[i];
        // The soil's part of the table's move: a table that stood above the
        // ground fell through no soil until it reached it.
        double rise = head - std::fmin(s.gw_head_old[i], s.ground_elev[i]);
        // A table that rose from below the column into it (or to the
        // ground) passed through the wetted zone under the column: the
        // water that zone held joins the aquifer, as it does for a rise
        // that stays below the column (below).
        const double old_table = (s.ground_elev[i] - s.gw_head_old[i]) * 100.0;
        if (table <= s.soil_moist_depth && old_table > s.soil_moist_depth)
            s.gw_unsat_gain[i] += (old_table - s.soil_moist_depth) * s.gw_inf_redist_theta[i];
        if (table <= 1e-16) {
            // Only a cell outside every active kind of lake lets the water out.
            const bool in_chan_lake = s.chan_lakes && s.lake_mask.size() >= i && s.lake_mask[i] != 0;
            const bool in_oland_lake =
                s.overland_lake_on && s.oland_lake_mask.size() >= i && s.oland_lake_mask[i] != 0;
            if (!in_chan_lake && !in_oland_lake) {
                s.yes_exfil[i] = 1;
                s.gw_exfil_any = 1;
            }
            to_recharge(s, i, s.soil_water[i]);
            s.soil_depth[i] = s.soil_water[i] = s.soil_water_top[i] = s.soil_water_low[i] = 0.0;
        } else if (table < depth) {
            s.soil_depth[i] = table;
        } else if (table > depth) {
            s.soil_depth[i] = table;
            if (table <= s.soil_moist_depth) {
                if (rise < 1e-16)
                    to_recharge(s, i, -fill_column(s, i, c, depth, table));
            } else {
                s.soil_depth[i] = s.soil_moist_depth;
                if (s.soil_moist_depth > depth) {
                    to_recharge(s, i, -fill_column(s, i, c, depth, s.soil_moist_depth));
                    rise += (s.soil_moist_depth - depth) / 100.0;
                }
                s.gw_unsat_gain[i] += rise * s.gw_inf_redist_theta[i] * 100.0;
            }
        }
        const double d = s.soil_depth[i];
        if (d > 1e-16) {
            const double mean = s.soil_water[i] / d;
            const double upper = mean_limit(s, c, d, c.sat_top, c.sat_low);
            const double lower = mean_limit(s, c, d, c.res_top, c.res_low);
            if (mean > upper) {
                set_column(s, i, d, c.sat_top, c.sat_low);
                to_recharge(s, i, (mean - upper) * d);
            } else if (mean < lower) {
                set_column(s, i, d, c.res_top, c.res_low);
                to_recharge(s, i, (mean - lower) * d);
            }
        }
        s.gw_to_unsat_event -= s.gw_unsat_gain[i] / 100.0 * area;
        s.sat_unsat_volume += s.gw_unsat_gain[i] / 100.0 * area;
        if (type == 2 || type == 5) {
            // A held head takes in nothing (the solve skips its sinks): the
            // wetted zone's water its table rose through (the floor raising
            // a head at the aquifer's bottom) passes through the aquifer and
            // out across the boundary, as the floor's water came in.
            const double passed = s.gw_unsat_gain[i] / 100.0 * area;
            s.gw_inputs_total += passed;
            s.gw_flux[i] -= passed;
            s.gw_unsat_gain[i] = 0.0;
        }
    }
    return true;
}
