// Retention depth per cell: a grid or the RETENTION table (mm), or one
// uniform value (mm); stored in metres.
#include <cstdio>

#include "core/error_state.h"
#include "core/model_state.h"
#include "input/grid_map.h"
#include "input/mapping_table.h"
#include "input/mapping_table_checks.h"
#include "input/reader_echo.h"
#include "input/spatial_inputs.h"

// Fills retent_dep in metres for cells 1 to n, where n is taken from the size of retent_dep
// itself. RETEN_DEPTH comes first: its grid when that file is open, otherwise the mapping table's
// RETENTION table. Without RETEN_DEPTH, the uniform RETENTION depth is used, and with neither card
// every cell gets zero.
void read_retention_params(model_state& s)
{
    const int n = s.retent_dep.size();
    // The table serves RETEN_DEPTH only: without the card it would be read
    // and left unused without a word.
    if (s.reten_depth_given != 1 && s.mapping_table_given && s.mapping_table_flags[mt_retention])
        std::printf(
            "Warning: table RETENTION of the mapping table file %s is used only with RETEN_DEPTH: the "
            "run takes %s.\n",
            s.mapping_table_name.c_str(),
            s.retention_given == 1 ? "the uniform RETENTION depth" : "no retention");
    if (s.reten_depth_given == 1) {
        if (s.reten_depth_file.fp) {
            reader_echo(
                s, echo_rule::normal,
                text_format("reading retention storage map from file: %s\n", s.reten_depth_name.c_str()));
            read_cell_reals(s, s.reten_depth_file, s.reten_depth_name, s.retent_dep);
            file_rec_close(s.reten_depth_file);
            if (!run_stopped())
                grid_values_within(s, "RETEN_DEPTH", s.retent_dep, s.reten_depth_name);
        } else {
            reader_echo(s, echo_rule::normal,
                        "reading retention storage table and map from master table file\n");
            // Without a mapping table or its RETENTION flag nothing is read here, so retent_dep
            // keeps the values it already held, and those are then scaled below.
            if (s.mapping_table_given && s.mapping_table_flags[mt_retention]) {
                table_destinations dest{&s.retent_dep};
                read_state_mapping_table(s, tc_retention, dest);
            }
        }
        // Returning before the scaling means that a grid or table that failed partway is never
        // divided.
        if (run_stopped())
            return;
        // Grid and table both give millimetres, and this loop turns them into metres: 25 mm
        // becomes 0.025 m.
        for (int i = 1; i <= n; ++i)
            s.retent_dep[i] /= 1000.0;
    } else if (s.retention_given == 1) {
        // The uniform RETENTION value is also in millimetres and is scaled the same way.
        for (int i = 1; i <= n; ++i)
            s.retent_dep[i] = s.uniform_retention / 1000.0;
    } else {
        for (int i = 1; i <= n; ++i)
            s.retent_dep[i] = 0.0;
    }
}
