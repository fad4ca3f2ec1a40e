// Manning roughness per cell (a grid, the ROUGHNESS table or one uniform
// value) and the exponent of the depth-dependent roughness.
#include <cstdio>

#include "core/error_state.h"
#include "core/model_state.h"
#include "input/grid_map.h"
#include "input/mapping_table.h"
#include "input/mapping_table_checks.h"
#include "input/reader_echo.h"
#include "input/spatial_inputs.h"

namespace
{

// Sets the stop code and reports it; each caller returns right after.
void stop_run()
{
    error_set(err_stop);
    report_error(error_state);
}

} // namespace

// Fills dist_rough for cells 1 to n, with n taken from its own size. The sources are the ROUGHNESS
// grid, the ROUGHNESS table, or the uniform Manning n. roughness_exp comes from the mapping
// table's exponent table only on the table path and is zero in every other case.
void read_roughness(model_state& s)
{
    const int n = s.dist_rough.size();
    if (s.roughness_given) {
        if (s.roughness_file.fp) {
            reader_echo(s, echo_rule::normal,
                        text_format("reading roughness map from file: %s\n", s.roughness_name.c_str()));
            read_cell_reals(s, s.roughness_file, s.roughness_name, s.dist_rough);
            file_rec_close(s.roughness_file);
            if (!run_stopped())
                grid_values_within(s, "ROUGHNESS", s.dist_rough, s.roughness_name);
        } else {
            reader_echo(s, echo_rule::normal, "reading roughness table and map from master table file\n");
            const bool tables = s.mapping_table_given;
            if (tables && s.mapping_table_flags[mt_roughness]) {
                table_destinations dest{&s.dist_rough};
                read_state_mapping_table(s, tc_roughness, dest);
            }
            // When the exponent table is absent, or the roughness table stopped the run, the
            // exponents are zeroed instead of read.
            if (!run_stopped() && tables && s.mapping_table_flags[mt_rough_exp]) {
                reader_echo(s, echo_rule::normal,
                            "reading roughness_exp table and map from master table file\n");
                table_destinations dest{&s.roughness_exp};
                read_state_mapping_table(s, tc_rough_exp, dest);
            } else {
                for (int i = 1; i <= s.roughness_exp.size(); ++i)
                    s.roughness_exp[i] = 0.0;
            }
        }
        if (run_stopped())
            return;
        // Every cell must have n above zero. The first cell at zero or below stops the run, and
        // its number is printed.
        for (int i = 1; i <= n; ++i) {
            if (s.dist_rough[i] > 0.0)
                continue;
            std::printf("Overland Manning n=0 at grid cell %d.  Program terminating.\n", i);
            stop_run();
            return;
        }
        return;
    }
    // A uniform n at or below 1e-6 counts as none. The first message appears only when MANNING_N
    // was never given, so a project giving MANNING_N 0 sees just the invalid value.
    if (s.manning_n_value <= 1e-6) {
        if (!s.manning_n_given)
            std::printf("Error: the overland flow has no Manning n: give MANNING_N, the ROUGHNESS card or a "
                        "ROUGHNESS table in the mapping table.\n");
        std::printf("\nInvalid spatially uniform overland flow Manning n value=%lf\n", s.manning_n_value);
        std::printf("TORVA exiting.\n");
        stop_run();
        return;
    }
    for (int i = 1; i <= n; ++i)
        s.dist_rough[i] = s.manning_n_value;
    // A uniform run has no depth-dependent roughness, so every exponent is zero.
    for (int i = 1; i <= s.roughness_exp.size(); ++i)
        s.roughness_exp[i] = 0.0;
}
