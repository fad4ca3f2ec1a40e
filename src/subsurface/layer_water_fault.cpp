// The water-content checks that both soil tables make of a layer.
#include <cstdio>

#include "subsurface/soil_tables.h"

std::string layer_water_fault(const std::string& file, int line, int id, const soil_layer_rec& rec, int layer)
{
    const double porosity = rec.porosity[layer];
    const double field = rec.field_capacity[layer];
    const double wilting = rec.wilting_point[layer];
    const double residual = rec.residual_sat[layer];
    const double initial = rec.init_moisture[layer];
    // The stress of the evapotranspiration runs from the wilting point up
    // to the field capacity, and columns that start drier than the soil can
    // be would make the missing water out of nothing.
    const struct {
        const char* what;
        double water;
        bool below; // the fault: below the bound (else above it)
        const char* bound;
        double limit;
    } checks[] = {{"initial water content", initial, false, "porosity", porosity},
                  {"residual water content", residual, false, "porosity", porosity},
                  {"field capacity", field, false, "porosity", porosity},
                  {"wilting point", wilting, false, "field capacity", field},
                  {"initial water content", initial, true, "residual water content", residual}};
    for (const auto& c : checks) {
        if (c.below ? c.water >= c.limit : c.water <= c.limit)
            continue;
        char msg[512];
        std::snprintf(msg, sizeof msg, "Error: %s, soil id %d, layer %d: the %s %g lies %s the %s %g.\n",
                      soil_table_at(file, line).c_str(), id, layer + 1, c.what, c.water, c.below ? "below" : "above",
                      c.bound, c.limit);
        return msg;
    }
    return std::string();
}
