// The storage a Richards node gives the aquifer's water table passing it:
// the saturated content of its soil layer, as the aquifer's volume is
// valued.
#include "core/model_state.h"
#include "subsurface/groundwater.h"

double node_storage(const model_state& s, int c, int j)
{
    const int t = s.soiltype[c];
    const soil_layer_rec& r = s.soil_layers[static_cast<std::size_t>(t)];
    const int layer = j <= s.num1[t] ? 0 : j <= s.num2[t] ? 1 : 2;
    return r.porosity[layer] > 0.0 ? r.porosity[layer] : s.gw_porosity[c];
}
