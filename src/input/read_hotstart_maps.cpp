// The initial surface state: snow water equivalent, the overland depth
// hotstart and a water level over the ground.
#include <algorithm>
#include <cstdio>
#include <string>

#include "core/error_state.h"
#include "core/model_state.h"
#include "input/grid_map.h"
#include "input/reader_echo.h"
#include "input/spatial_inputs.h"

void initial_depths_on_lakes(model_state& s, const int* lake_mask, const char* kind, bool clear)
{
    const bool hotstart = !s.ov_init_depth_name.empty() && s.cards.ov_init_depth_given;
    if (!lake_mask || (!hotstart && !s.cards.init_elev_head_given))
        return;
    const int n = std::min(s.num_cells, s.ov_depth.size());
    int cells = 0, first = 0;
    double volume = 0.0;
    for (int i = 1; i <= n; ++i)
        if (lake_mask[i] > 0 && s.ov_depth[i] > 0.0) {
            if (++cells == 1)
                first = i;
            volume += s.ov_depth[i] * s.gridsize * s.gridsize;
        }
    if (cells == 0)
        return;
    std::string source = hotstart ? "the overland hotstart " + s.ov_init_depth_name : std::string();
    if (s.cards.init_elev_head_given)
        source += hotstart ? " and INIT_ELEV_HEAD" : "INIT_ELEV_HEAD";
    reader_echo(
        s, echo_rule::always,
        text_format("Warning: %s gives %d %s lake cell%s a depth (the first at row %d, column %d: %g m), %.3lf m3 "
                    "in all; a lake cell holds the lake's water at its stage, so these depths are not taken.\n",
                    source.c_str(), cells, kind, cells == 1 ? "" : "s", s.cell_row[first], s.cell_col[first],
                    s.ov_depth[first], volume));
    if (!clear)
        return;
    for (int i = 1; i <= n; ++i)
        if (lake_mask[i] > 0) {
            s.ov_depth[i] = 0.0;
            if (i <= s.ov_depth_old.size())
                s.ov_depth_old[i] = 0.0;
        }
}

void read_hotstart_maps(model_state& s)
{
    const int n = s.num_cells;
    const int swe_kind = s.cards.init_swe_depth_kind;
    if (swe_kind > 0) {
        // Snow is held only in long-term runs.
        if (!s.long_term || (n > 0 && s.snow_swe.size() < n)) {
            std::printf(
                "Error: INIT_SWE_DEPTH gives an initial snow water equivalent, but snow is simulated only "
                "in long-term runs (LONG_TERM card).\n");
            error_set(err_stop);
            report_error(error_state);
            return;
        }
        if (swe_kind == 1) {
            reader_echo(s, echo_rule::with_trials,
                        text_format("reading initial snow swe map from file: %s\n",
                                    s.cards.init_swe_depth_map.c_str()));
            read_cell_reals(s, s.swe_hotstart_file, s.cards.init_swe_depth_map, s.snow_swe);
            file_rec_close(s.swe_hotstart_file);
            if (run_stopped() ||
                !grid_values_within(s, "INIT_SWE_DEPTH", s.snow_swe, s.cards.init_swe_depth_map))
                return;
        } else {
            for (int i = 1; i <= n; ++i)
                s.snow_swe[i] = s.cards.init_swe_depth;
        }
        for (int i = 1; i <= n && i <= s.snow_depth_in.size(); ++i)
            s.snow_depth_in[i] = 10.0 * s.snow_swe[i];
        // The run's water balance starts from this snow.
        s.snow_initial_volume_run = 0.0;
        for (int i = 1; i <= n && i <= s.snow_swe.size(); ++i)
            s.snow_initial_volume_run += s.snow_swe[i] * s.gridsize * s.gridsize;
        s.snow_present = 1;
    }

    if (s.ov_hotstart_in_file.fp) {
        reader_echo(
            s, echo_rule::with_trials,
            text_format("reading overland hotstart map from file: %s\n", s.ov_init_depth_name.c_str()));
        read_cell_reals(s, s.ov_hotstart_in_file, s.ov_init_depth_name, s.ov_depth);
        if (run_stopped() ||
            !hotstart_grid_whole(s.ov_hotstart_in_file, "overland hotstart", s.ov_init_depth_name) ||
            !grid_values_within(s, "OV_INIT_DEPTH", s.ov_depth, s.ov_init_depth_name))
            return;
        for (int i = 1; i <= n; ++i)
            s.ov_depth_old[i] = s.ov_depth[i];
        // The grid holds no lake stage: each lake starts at its LAKE card.
        for (int k = 1;
             s.overland_lake_on && k <= s.num_oland_lakes && k < static_cast<int>(s.oland_lakes.size()); ++k)
            reader_echo(
                s, echo_rule::always,
                text_format("Warning: the overland hotstart %s holds no lake stages: lake %d starts at "
                            "the stage of its LAKE card in the overland lake file, %.6lf m.\n",
                            s.ov_init_depth_name.c_str(), k,
                            s.oland_lakes[static_cast<std::size_t>(k)].stage));
    }

    if (s.cards.init_elev_head_given) {
        const double level = s.cards.init_elev_head;
        for (int i = 1; i <= n; ++i)
            if (s.ground_elev[i] < level)
                s.ov_depth[i] = level - s.ground_elev[i];
        for (int i = 1; i <= n; ++i)
            s.ov_depth_old[i] = s.ov_depth[i];
    }
    // The overland lakes are read; the channel lakes mark their cells with
    // the channel network, which checks its own.
    if (s.overland_lake_on && s.oland_lake_mask.size() >= n)
        initial_depths_on_lakes(s, s.oland_lake_mask.data(), "overland", false);

    if (s.long_term == 1) {
        for (int i = 1; i <= n; ++i)
            if (s.ov_depth[i] > 1e-16)
                s.surface_active = 1;
        for (int i = 1; i <= n && i <= s.snow_swe.size(); ++i)
            if (s.snow_swe[i] > 1e-16)
                s.snow_present = 1;
    }
}
