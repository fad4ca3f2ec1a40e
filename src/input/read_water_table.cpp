// The water table and the aquifer bottom: the AQUIFER_BOTTOM grid with
// saturated groundwater, else (Richards columns) 0.1 m below the water
// table; a bottom at or above the ground is lowered to the ground, and a
// table below the bottom, or a table grid cut inside its last row, is
// refused.
#include <cstdio>

#include "core/error_state.h"
#include "core/model_state.h"
#include "input/grid_map.h"
#include "input/reader_echo.h"
#include "input/subsurface_inputs.h"

void read_water_table(model_state& s)
{
    if (!s.water_table)
        return;
    // Runs without groundwater or soil columns have not opened it yet.
    if (!s.water_table_file.fp && !file_rec_open(s.water_table_file, s.water_table_name, "r")) {
        error_set(err_open_file, "water table", s.water_table_name.c_str());
        error_state.raised = 1;
        return;
    }
    reader_echo(s, echo_rule::normal, text_format("reading water table map from file: %s\n", s.water_table_name.c_str()));
    read_cell_reals(s, s.water_table_file, s.water_table_name, s.elevgw);
    // The grid may be the groundwater hotstart of an earlier run, whose rows
    // all end with a line end: one cut inside its last row reads a cut value
    // ("97.60" as "9") as a head.
    const bool whole = run_stopped() || hotstart_grid_whole(s.water_table_file, "water table", s.water_table_name);
    file_rec_close(s.water_table_file);
    if (!whole || run_stopped() || !cell_levels_hold_data(s, s.elevgw, s.water_table_name, "water table"))
        return;
    if (s.gw_simulation) {
        reader_echo(s, echo_rule::normal,
                    text_format("reading aquifer bottom map from file: %s\n", s.aquifer_bottom_name.c_str()));
        read_cell_reals(s, s.aquifer_bottom_file, s.aquifer_bottom_name, s.bottom_elev);
        file_rec_close(s.aquifer_bottom_file);
        if (run_stopped() || !cell_levels_hold_data(s, s.bottom_elev, s.aquifer_bottom_name, "aquifer bottom"))
            return;
    } else if (s.inf_richards) {
        // The Richards columns end on a thin aquifer just below the table.
        s.aquifer_delta_z = 0.1;
        for (int i = 1; i <= s.bottom_elev.size() && i <= s.elevgw.size(); ++i)
            s.bottom_elev[i] = s.elevgw[i] - 0.1;
    }
    for (int i = 1; i <= s.bottom_elev.size() && i <= s.ground_elev.size(); ++i) {
        if (s.bottom_elev[i] < s.ground_elev[i])
            continue;
        std::printf("Aquifer bottom elevation %lf for cell %d is at or above ground surface elevation %lf \n",
                    s.bottom_elev[i], i, s.ground_elev[i]);
        std::printf("Aquifer bottom elevation set to ground elevation \n");
        s.bottom_elev[i] = s.ground_elev[i];
    }
    // The aquifer holds porosity x (head - bottom) per unit area: a head
    // below the bottom would be negative water, which no balance can close.
    if (!s.gw_simulation)
        return;
    for (int i = 1; i <= s.bottom_elev.size() && i <= s.elevgw.size() && i <= s.num_cells; ++i) {
        if (s.elevgw[i] >= s.bottom_elev[i])
            continue;
        std::printf("Error: the water table map %s, row %d, column %d (cell %d): the water table %g lies below the "
                    "aquifer bottom %g (the map %s): the aquifer would hold less than no water.\n",
                    s.water_table_name.c_str(), s.cell_row[i], s.cell_col[i], i, s.elevgw[i], s.bottom_elev[i],
                    s.aquifer_bottom_name.c_str());
        error_set(err_stop);
        report_error(error_state);
        return;
    }
}
