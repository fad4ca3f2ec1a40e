// The grid, the cell numbering and the run's own bookkeeping.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/arrays.h"
#include "core/platform.h"

struct calib_sink; // the calibration's result sink

struct grid_state {
    int num_rows = 0;
    int num_cols = 0;
    int num_cells = 0;
    double sac_area = 0.0; // watershed area, m2
    imat mask; // cell number of each row and column, 0 outside
    imat data; // target of integer index-map reads
    std::string run_project_path;
    int outputs_refused = 0; // an output would have overwritten what the run keeps: it writes nothing
    // Outputs named once the run is set up (the contaminants' files, the
    // analyzers' files), each as what writes it and its name.
    std::vector<std::pair<std::string, std::string>> late_outputs;
    // Files that the inputs name and the run reads only later (the radar
    // grids of the rain file, the index maps the mapping tables declare,
    // the maps of the aquatic environment file), read ahead once by the
    // output check: what each is in messages, its name and where it leads;
    // and the time stamps of the hourly weather grids with their lines.
    struct named_input_place {
        std::string whose;
        std::string name;
        file_place place;
    };
    std::vector<named_input_place> inputs_named_in_files;
    std::map<std::string, int> hmet_grid_stamps;
    int end_time_on = 0;
    double end_time_julian = 0.0;
    int super_quiet = 0;
    int calib_mode = 0; // toolbox trial: screen lines silenced
    calib_sink* calib_capture = nullptr;
    std::shared_ptr<calib_sink> own_calib_sink; // a sink the run made for itself
    int flush_line_count = 0;
    int flush_buffer_lines = 0;
};
