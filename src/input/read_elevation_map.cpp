// Ground elevation of every cell and the outlet cell.
#include <cstdio>
#include <string>

#include "core/error_state.h"
#include "core/model_state.h"
#include "input/grid_map.h"
#include "input/reader_echo.h"
#include "input/spatial_inputs.h"

void read_elevation_map(model_state& s)
{
    // After a failed mask read the cells are not numbered: nothing to read into.
    if (run_stopped())
        return;
    reader_echo(s, echo_rule::normal,
                text_format("reading elevation map from file: %s\n", s.elevation_name.c_str()));
    read_cell_reals(s, s.elevation_file, s.elevation_name, s.ground_elev);
    file_rec_close(s.elevation_file);
    if (run_stopped())
        return;

    // -9999 on an active cell is a hole in the elevation data, not a ground
    // level: all the water around would drain into a pit 10 km deep.
    if (!cell_levels_hold_data(s, s.ground_elev, s.elevation_name, "elevation"))
        return;

    s.outlet_cell = 0;
    if (s.outrow >= 1 && s.outrow <= s.grid_rows && s.outcol >= 1 && s.outcol <= s.grid_cols)
        s.outlet_cell = s.mask[s.outrow][s.outcol];
    if (s.outlet_cell == 0 && !s.chan_explicit) {
        std::printf("\nThe outlet row and column you specified in the project file are not\n");
        std::printf("inside the watershed mask.  Check the outlet row and column again, and\n");
        std::printf("make sure they are correctly specified in the project file using the\n");
        std::printf("OUTROW and OUTCOL project file cards.  TORVA terminating.\n\n");
        const std::string project =
            s.run_project_path.empty() ? std::string() : "project file " + s.run_project_path + ": ";
        std::printf("Error: %sthe outlet at OUTROW %d, OUTCOL %d is no cell of the watershed mask %s (%d rows, %d "
                    "columns)%s.\n",
                    project.c_str(), s.outrow, s.outcol, s.watershed_mask_name.c_str(), s.grid_rows, s.grid_cols,
                    s.outrow == 0 || s.outcol == 0 ? "; a card not given leaves 0" : "");
        error_set(err_stop);
        report_error(error_state);
        return;
    }
    reader_echo(s, echo_rule::normal, text_format("outlet is in grid cell: %d\n", s.outlet_cell));
}
