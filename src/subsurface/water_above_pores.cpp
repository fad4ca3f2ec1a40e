// The water-within-the-pores check that both soil tables make of a layer.
#include <cstdio>

#include "subsurface/soil_tables.h"

// The first of the layer's initial and residual water contents above its porosity, as a message
// naming layer + 1; empty when both are at or below it, so a content equal to the porosity passes.
std::string water_above_pores(const std::string& file, int line, int id, const soil_layer_rec& rec, int layer)
{
    const struct {
        const char* what;
        double water;
    } contents[] = {{"initial", rec.init_moisture[layer]}, {"residual", rec.residual_sat[layer]}};
    // Initial is checked before residual, so with both above the porosity only the initial one is
    // named.
    for (const auto& c : contents)
        if (c.water > rec.porosity[layer]) {
            char msg[512];
            std::snprintf(
                msg, sizeof msg,
                "Error: %s, soil id %d, layer %d: the %s water content %g lies above the porosity %g.\n",
                soil_table_at(file, line).c_str(), id, layer + 1, c.what, c.water, rec.porosity[layer]);
            return msg;
        }
    return std::string();
}
