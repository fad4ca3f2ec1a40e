// A soil's water content cannot exceed its porosity, nor, in an event run
// under Green-Ampt with redistribution, fall below its residual water
// content: the infiltration schemes would find no room for the water (or a
// profile drier than dry) and stop at run time naming only the cell. (A
// long-term run raises such a content at each event start, with a warning.)
// Checked where the contents are read, naming both files.
#include <cstdio>
#include <string>

#include "core/error_state.h"
#include "core/model_state.h"
#include "input/mapping_table_checks.h"
#include "input/subsurface_inputs.h"

namespace
{

bool table_present(const model_state& s, int flag)
{
    return s.mapping_table_given && s.mapping_table_flags[flag];
}

// The porosity of cell i in the scheme that is on, and where it was given.
bool cell_porosity(const model_state& s, int i, double& porosity, std::string& source)
{
    if ((s.green_ampt || s.inf_redist) && i <= s.dist_porosity.size()) {
        porosity = s.dist_porosity[i];
        source = s.porosity_given == 1 && !s.porosity_name.empty()
                     ? "the porosity map " + s.porosity_name
                     : "the GREEN_AMPT_INFILTRATION table of " + s.mapping_table_name;
        return true;
    }
    if ((s.inf_layered_soil || s.inf_richards) && i <= s.soiltype.size()) {
        const int type = s.soiltype[i];
        if (type < 0 || type >= soil_type_count)
            return false;
        const soil_layer_rec& r = s.soil_layers[static_cast<std::size_t>(type)];
        porosity = r.porosity[0];
        // A layered soil's content is that of its accounting column, its
        // layers 1 and 2 together; a Richards column's that of its three
        // layers.
        const int layers = s.inf_layered_soil ? 2 : 3;
        double column = 0.0, pores = 0.0;
        for (int k = 0; k < layers; ++k) {
            column += r.depth[k];
            pores += r.porosity[k] * r.depth[k];
        }
        if (column > 1e-16)
            porosity = pores / column;
        // Layered soils take the MULTI_LAYER_SOIL table before the soil
        // table; Richards columns the soil table before the mapping table.
        const bool from_table = s.inf_layered_soil ? table_present(s, mt_multi_layer_soil)
                                                   : s.soil_layer_input_name.empty();
        source = (s.inf_layered_soil ? "layers 1 and 2 of soil type " : "layers 1 to 3 of soil type ") +
                 std::to_string(type) + " in " +
                 (from_table ? "the mapping table file " + s.mapping_table_name
                             : "the soil table " + s.soil_layer_input_name);
        return true;
    }
    return false;
}

// Where the residual water content of the redistribution scheme came from.
std::string residual_source(const model_state& s)
{
    return s.residual_sat_given == 1 && !s.residual_sat_name.empty()
               ? "the residual saturation map " + s.residual_sat_name
               : "the GREEN_AMPT_INFILTRATION table of " + s.mapping_table_name;
}

} // namespace

bool moisture_within_porosity(const model_state& s, const dvec& theta, const std::string& theta_source)
{
    for (int i = 1; i <= s.num_cells && i <= theta.size(); ++i) {
        double porosity = 0.0;
        std::string source;
        if (s.inf_redist && !s.long_term && i <= s.dist_resid_sat.size() && theta[i] < s.dist_resid_sat[i]) {
            std::printf("Error: %s, row %d, column %d (cell %d): the soil water content %g lies below the residual "
                        "water content %g of the cell (%s).\n",
                        theta_source.c_str(), s.cell_row[i], s.cell_col[i], i, theta[i], s.dist_resid_sat[i],
                        residual_source(s).c_str());
            error_set(err_stop);
            report_error(error_state);
            return false;
        }
        // A column's content, a mean over its layers, may lie above their
        // mean porosity by the rounding of a hotstart's six decimals.
        const bool column = !(s.green_ampt || s.inf_redist) && (s.inf_layered_soil || s.inf_richards);
        const double slack = column ? 5e-7 : 0.0;
        if (!cell_porosity(s, i, porosity, source) || theta[i] <= porosity + slack)
            continue;
        std::printf("Error: %s, row %d, column %d (cell %d): the soil water content %g lies above the porosity "
                    "%g of the cell (%s).\n",
                    theta_source.c_str(), s.cell_row[i], s.cell_col[i], i, theta[i], porosity, source.c_str());
        error_set(err_stop);
        report_error(error_state);
        return false;
    }
    return true;
}
