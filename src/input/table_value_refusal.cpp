// Allowed ranges of the value columns of the mapping tables. A column not
// listed takes any finite number (the row reader refuses the rest).
#include <cmath>

#include "input/mapping_table.h"

namespace
{

struct column_range {
    int code;
    int column;
    value_bound kind;
    bool and_after = false; // the rule holds for the later columns too
};

const column_range ranges[] = {
    {tc_roughness, 1, value_bound::above_zero},                      // Manning n
    {tc_interception, 1, value_bound::not_negative},                 // storage capacity
    {tc_interception, 2, value_bound::fraction},                     // coefficient: the share of the rain past the storage held
    {tc_retention, 1, value_bound::not_negative},                    // depth, mm
    {tc_green_ampt_infiltration, 1, value_bound::not_negative},      // saturated conductivity
    {tc_green_ampt_infiltration, 2, value_bound::not_negative},      // capillary head: a suction
    {tc_green_ampt_infiltration, 3, value_bound::fraction},          // porosity
    {tc_green_ampt_infiltration, 4, value_bound::not_negative},      // pore-size index
    {tc_green_ampt_infiltration, 5, value_bound::fraction},          // residual saturation
    {tc_green_ampt_infiltration, 6, value_bound::fraction},          // field capacity: a water content
    {tc_green_ampt_infiltration, 7, value_bound::fraction},          // wilting point
    {tc_green_ampt_initial_soil_moisture, 1, value_bound::fraction}, // moisture content
    {tc_evapotranspiration, 1, value_bound::fraction},               // albedo
    {tc_evapotranspiration, 2, value_bound::not_negative},           // vegetation height
    {tc_evapotranspiration, 3, value_bound::fraction},               // transmission coefficient
    {tc_evapotranspiration, 4, value_bound::not_negative},           // canopy resistance
    {tc_groundwater, 1, value_bound::not_negative},                  // hydraulic conductivity
    {tc_groundwater, 2, value_bound::fraction},                      // porosity
    {tc_area_reduction, 1, value_bound::fraction},                   // area fraction
    {tc_ovr_flow_block, 1, value_bound::part_of_cell},               // blocked fraction of the cell
    {tc_ovr_flow_block, 2, value_bound::fraction, true},             // blocked fractions of its sides
    // Wetlands: initial and layer depths (mm) and the layer's conductivity
    // (mm/day); the transition depth divides the blend of the two laws and
    // the roughness Manning's law; then the surface conductivity; the
    // elevation offset (column 7) may take any sign.
    {tc_wetland_properties, 1, value_bound::not_negative, true},
    {tc_wetland_properties, 4, value_bound::above_zero},
    {tc_wetland_properties, 6, value_bound::above_zero},
    {tc_wetland_properties, 7, value_bound::none},
    // Contaminants: dispersion, decay and uptake rates, land mass,
    // groundwater, overland and soil concentrations (column 7 is unused).
    {tc_contaminant_transport, 1, value_bound::not_negative, true},
    {tc_contaminant_transport, 7, value_bound::none},
    // Erosion: splash, detachment and capacity coefficients (0 takes the
    // default), then one size fraction per sediment class.
    {tc_soil_erosion_props, 1, value_bound::not_negative},
    {tc_soil_erosion_props, 2, value_bound::not_negative},
    {tc_soil_erosion_props, 3, value_bound::not_negative},
    {tc_soil_erosion_props, 4, value_bound::not_negative},
    {tc_soil_erosion_props, 5, value_bound::not_negative},
    {tc_soil_erosion_props, 6, value_bound::fraction, true},
    // Nutrient concentrations, masses and sorption coefficients.
    {tc_qbn_n, 1, value_bound::not_negative, true},
    {tc_qbn_p, 1, value_bound::not_negative, true},
    {tc_qbn_c, 1, value_bound::not_negative},
    {tc_qbn_c, 2, value_bound::fraction}, // the fraction of organic carbon (OV_DOC_FOC)
    {tc_qbn_oth, 1, value_bound::not_negative, true},
    {tc_dispersion, 1, value_bound::not_negative, true},
    {tc_qbn_soil_c, 1, value_bound::not_negative, true},
    {tc_qbn_soil_n, 1, value_bound::not_negative, true},
    {tc_qbn_soil_p, 1, value_bound::not_negative, true},
    {tc_qbn_gw_n, 1, value_bound::not_negative, true},
    {tc_qbn_gw_p, 1, value_bound::not_negative, true},
    {tc_qbn_gw_oth, 1, value_bound::not_negative, true},
    {tc_qbn_soil_km, 1, value_bound::not_negative, true},
    {tc_qbn_soil_koc, 1, value_bound::not_negative, true},
};

} // namespace

value_bound table_column_bound(int code, int column)
{
    // The rule of the column itself comes first, then one that holds from an
    // earlier column on.
    const column_range* rule = nullptr;
    for (const column_range& r : ranges) {
        if (r.code != code)
            continue;
        if (r.column == column) {
            rule = &r;
            break;
        }
        if (r.and_after && r.column < column && (!rule || r.column > rule->column))
            rule = &r;
    }
    return rule ? rule->kind : value_bound::none;
}

const char* table_value_refusal(int code, int column, double value)
{
    if (!std::isfinite(value))
        return "a finite number";
    switch (table_column_bound(code, column)) {
    case value_bound::none:
        return nullptr;
    case value_bound::above_zero:
        return value > 0.0 ? nullptr : "above 0";
    case value_bound::not_negative:
        return value >= 0.0 ? nullptr : "0 or more";
    case value_bound::fraction:
        return value >= 0.0 && value <= 1.0 ? nullptr : "from 0 to 1";
    case value_bound::part_of_cell:
        return value >= 0.0 && value < 1.0
                   ? nullptr
                   : "from 0 to below 1 (a cell blocked whole has no open part for its water to stand on; "
                     "leave it out of the watershed mask)";
    }
    return nullptr;
}
