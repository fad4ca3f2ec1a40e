// Evapotranspiration parameters of long-term runs and the initial soil
// moisture: grids, or the EVAPOTRANSPIRATION and
// GREEN_AMPT_INITIAL_SOIL_MOISTURE tables of the mapping table.
#include <string>

#include "core/error_state.h"
#include "core/model_state.h"
#include "input/grid_map.h"
#include "input/mapping_table.h"
#include "input/mapping_table_checks.h"
#include "input/reader_echo.h"
#include "input/subsurface_inputs.h"

namespace
{

// Describes one optional evapotranspiration grid through member pointers to its given flag, file
// record, file name and destination vector. They are resolved against the model state, so a single
// loop reads all five grids.
struct et_map {
    const char* card;
    int model_state::*given;
    file_rec run_file_records::*file;
    std::string input_names_state::*name;
    dvec soil_surface_state::*dest;
    bool needs_penman;
    const char* grid_line;
    const char* table_line;
};

// In the order they are read; albedo alone needs no Penman evapotranspiration.
const et_map et_maps[] = {
    {"ALBEDO", &model_state::albedo_given, &run_file_records::albedo_file, &input_names_state::albedo_name,
     &soil_surface_state::dist_albedo, false, "reading albedo map from file: %s\n",
     "reading albedo table and map from the master table file\n"},
    {"VHEIGHT", &model_state::vheight_given, &run_file_records::vheight_file, &input_names_state::vheight_name,
     &soil_surface_state::dist_veg_height, true, "reading vegetation-height map from file: %s\n",
     "reading vegetation-height table and map from the master table file\n"},
    {"TCOEFF", &model_state::tcoeff_given, &run_file_records::tcoeff_file, &input_names_state::tcoeff_name,
     &soil_surface_state::dist_trans_coeff, true, "reading transmission-coefficient map from file: %s\n",
     "reading transmission-coefficient table and map from the master table file\n"},
    {"CANOPY", &model_state::canopy_given, &run_file_records::canopy_file, &input_names_state::canopy_name,
     &soil_surface_state::dist_canopy_resist, true, "reading canopy resistance map from file: %s\n",
     "reading canopy resistance table and map from the master table file\n"},
    {"WILTING_POINT", &model_state::wilting_point_given, &run_file_records::wilting_point_file,
     &input_names_state::wilting_point_name, &soil_surface_state::dist_wilting_point, true,
     "reading wilting point map from file: %s\n", "reading wilting point table and map from the master table file\n"},
};

} // namespace

void read_et_and_moisture_maps(model_state& s)
{
    // The table is read before the grids, so a grid read below overwrites the table's values for
    // its property; the table fills no wilting point.
    if (s.mapping_table_given && s.mapping_table_flags[mt_evapotranspiration]) {
        table_destinations dest{&s.dist_albedo, &s.dist_veg_height, &s.dist_trans_coeff, &s.dist_canopy_resist};
        // A table error returns before any grid, leaving the long-term grids and the initial
        // moisture unread.
        read_state_mapping_table(s, tc_evapotranspiration, dest);
        if (run_stopped())
            return;
    }
    // The grids are read only in long-term runs; the table above is read in any run.
    if (s.long_term) {
        for (const et_map& m : et_maps) {
            if (m.needs_penman && !s.et_calc_penman)
                continue;
            // Only the redistribution scheme has a wilting point of each
            // cell; the other soils take theirs from their soil table.
            if (m.dest == &soil_surface_state::dist_wilting_point && !s.inf_redist)
                continue;
            file_rec& file = s.*m.file;
            const std::string& name = s.*m.name;
            // A grid is read only when its card is 1 and its file is open. Otherwise only the
            // table line is echoed, and the destination keeps whatever the table gave it.
            if (s.*m.given == 1 && file.fp) {
                reader_echo(s, echo_rule::normal, text_format(m.grid_line, name.c_str()));
                read_cell_reals(s, file, name, s.*m.dest);
                file_rec_close(file);
                // A value out of its card's range stops the run; returning here also skips the
                // remaining grids and the initial moisture.
                if (run_stopped() || !grid_values_within(s, m.card, s.*m.dest, name))
                    return;
            } else {
                reader_echo(s, echo_rule::normal, m.table_line);
            }
        }
    }
    if (s.moisture_given != 1)
        return;
    // An open moisture file takes precedence over the table; with neither, only the echo line is
    // written.
    if (s.moisture_file.fp) {
        reader_echo(s, echo_rule::normal, text_format("reading soil moisture map from file: %s\n", s.moisture_name.c_str()));
        read_cell_reals(s, s.moisture_file, s.moisture_name, s.dist_init_moisture);
        file_rec_close(s.moisture_file);
        // The range check stops the run by itself; nothing follows it here.
        if (!run_stopped())
            grid_values_within(s, "MOISTURE", s.dist_init_moisture, s.moisture_name);
    } else {
        reader_echo(s, echo_rule::normal, "reading soil moisture table and map from the master table file\n");
        if (s.mapping_table_given && s.mapping_table_flags[mt_green_ampt_soil_moisture]) {
            table_destinations dest{&s.dist_init_moisture};
            read_state_mapping_table(s, tc_green_ampt_initial_soil_moisture, dest);
        }
    }
}
