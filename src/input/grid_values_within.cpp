// Ranges of the parameter grids. A grid takes the range of the mapping-table
// column of the same parameter, so that a value refused in a table is
// refused in a grid too; the rest have the range their equations need.
// The grids the co-run model (ZEBO) writes before the first event stand for
// parameter grids, and take their ranges. Grids of elevations (ELEVATION,
// WATER_TABLE, AQUIFER_BOTTOM) take any finite number.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/error_state.h"
#include "input/grid_map.h"
#include "input/mapping_table.h"

namespace
{

struct grid_range {
    const char* card;
    const char* what; // the parameter as the message names it
    int table;        // the table holding the same parameter, 0 for none
    int column;       // its value column, from 1
    value_bound own;  // the range where no table has the parameter
    double top = no_upper_bound; // the largest value of a grid of no table's parameter
};

const grid_range grid_ranges[] = {
    {"ROUGHNESS", "Manning n", tc_roughness, 1, value_bound::none},
    {"STORAGE_CAPACITY", "interception storage capacity", tc_interception, 1, value_bound::none},
    {"INTERCEPTION_COEFF", "interception coefficient", tc_interception, 2, value_bound::none},
    {"RETEN_DEPTH", "retention depth (mm)", tc_retention, 1, value_bound::none},
    {"AREA_REDUCTION", "blocked fraction of the cell", tc_area_reduction, 1, value_bound::none},
    {"CONDUCTIVITY", "saturated conductivity (cm/h)", tc_green_ampt_infiltration, 1, value_bound::none},
    {"CAPILLARY", "capillary head (cm)", tc_green_ampt_infiltration, 2, value_bound::none},
    {"POROSITY", "porosity", tc_green_ampt_infiltration, 3, value_bound::none},
    {"PORE_INDEX", "pore-size index", tc_green_ampt_infiltration, 4, value_bound::none},
    {"RESIDUAL_SAT", "residual saturation", tc_green_ampt_infiltration, 5, value_bound::none},
    {"WILTING_POINT", "wilting point", tc_green_ampt_infiltration, 7, value_bound::none},
    {"MOISTURE", "initial soil moisture", tc_green_ampt_initial_soil_moisture, 1, value_bound::none},
    {"ALBEDO", "albedo", tc_evapotranspiration, 1, value_bound::none},
    {"VHEIGHT", "vegetation height (m)", tc_evapotranspiration, 2, value_bound::none},
    {"TCOEFF", "transmission coefficient", tc_evapotranspiration, 3, value_bound::none},
    {"CANOPY", "canopy resistance (s/m)", tc_evapotranspiration, 4, value_bound::none},
    {"GW_HYCOND_MAP", "aquifer conductivity (cm/h)", tc_groundwater, 1, value_bound::none},
    {"GW_POROSITY_MAP", "aquifer porosity", tc_groundwater, 2, value_bound::none},
    {"OV_INIT_NO2", "initial overland nitrite (mg/L)", tc_qbn_n, 1, value_bound::none},
    {"OV_INIT_NO3", "initial overland nitrate (mg/L)", tc_qbn_n, 2, value_bound::none},
    {"OV_INIT_NH4", "initial overland ammonium (mg/L)", tc_qbn_n, 3, value_bound::none},
    {"OV_INIT_ON", "initial overland organic nitrogen (mg/L)", tc_qbn_n, 4, value_bound::none},
    {"OV_INIT_OP", "initial overland organic phosphorus (mg/L)", tc_qbn_p, 1, value_bound::none},
    {"OV_INIT_DP", "initial overland dissolved phosphorus (mg/L)", tc_qbn_p, 2, value_bound::none},
    {"OV_INIT_ALG", "initial overland algae (mg/L)", tc_qbn_oth, 1, value_bound::none},
    {"OV_INIT_CBOD", "initial overland carbonaceous BOD (mg/L)", tc_qbn_oth, 2, value_bound::none},
    {"OV_INIT_DO", "initial overland dissolved oxygen (mg/L)", tc_qbn_oth, 3, value_bound::none},
    {"OV_DOC_INIT", "initial overland dissolved organic carbon (mg/L)", tc_qbn_c, 1, value_bound::none},
    {"OV_DOC_FOC", "fraction of organic carbon", tc_qbn_c, 2, value_bound::none},
    {"OV_DISPERSION", "overland dispersion", tc_dispersion, 1, value_bound::none},
    // Exchange grids read at the start of a run in the host environment.
    {"MOIST_FROM_ZEBO", "initial soil moisture", tc_green_ampt_initial_soil_moisture, 1, value_bound::none},
    {"ROUGH_FROM_ZEBO", "Manning n", tc_roughness, 1, value_bound::none},
    {"KSAT_FROM_ZEBO", "saturated conductivity (cm/h)", tc_green_ampt_infiltration, 1, value_bound::none},
    // Hotstarts: states, in no table.
    {"OV_INIT_DEPTH", "overland depth", 0, 0, value_bound::not_negative},
    // m, as the card's number: past a kilometre the pack's volume drowns its
    // melt in the rounding, and near the largest double it overflows.
    {"INIT_SWE_DEPTH", "snow water equivalent", 0, 0, value_bound::not_negative, 1000.0},
    {"READ_SM_HOTSTART", "soil water content", 0, 0, value_bound::fraction},
};

} // namespace

bool grid_values_within(const model_state& s, const char* card, const dvec& values, const std::string& file)
{
    for (const grid_range& g : grid_ranges) {
        if (std::strcmp(g.card, card) != 0)
            continue;
        switch (g.table != 0 ? table_column_bound(g.table, g.column) : g.own) {
        case value_bound::none:
            return true;
        case value_bound::above_zero:
            return cell_values_within(s, values, file, g.what, 0.0, no_upper_bound, true);
        case value_bound::not_negative:
            return cell_values_within(s, values, file, g.what, 0.0, g.top);
        case value_bound::fraction:
            return cell_values_within(s, values, file, g.what, 0.0, 1.0);
        case value_bound::part_of_cell:
            return cell_values_within(s, values, file, g.what, 0.0, std::nextafter(1.0, 0.0));
        }
        return true;
    }
    std::printf("Error: no range is kept for the grid of card %s (file %s).\n", card, file.c_str());
    error_set(err_stop);
    report_error(error_state);
    return false;
}
