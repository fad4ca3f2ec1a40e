// The initial surface state: snow water equivalent, the overland depth
// hotstart and a water level over the ground.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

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

namespace
{

// Levels of the overland hotstart within this of one another are one water
// surface: the grid rounds each depth to 1e-6 m.
constexpr double level_match = 1e-5; // m

// An overland lake that stood above its initial stage leaves its water in
// the overland hotstart as depths over its cells, those it had taken
// beyond its map included: the lake starts at that level again, takes
// those cells and their water, and keeps its LAKE card's stage as the
// lowest it falls to. A lake whose cells give no level above that stage
// starts at its card, as before. False when the lake starts at its card.
bool lake_level_from_hotstart(model_state& s, int k, std::vector<int>& cells)
{
    const int n = s.num_cells;
    ov_lake& lake = s.oland_lakes[static_cast<std::size_t>(k)];
    double level = lake.stage_init;
    for (int i = 1; i <= n; ++i)
        if (s.oland_lake_mask[i] == k && s.ov_depth[i] > 0.0)
            level = std::max(level, s.ground_elev[i] + s.ov_depth[i]);
    if (level <= lake.stage_init + level_match / 2.0)
        return false;
    // Every cell of the lake's map and the free cells beside them, as the
    // rising lake takes them (not across an embankment, not the outlet
    // without channels, not below the initial stage), whose water stands
    // at that level.
    cells.clear();
    for (int i = 1; i <= n; ++i)
        if (s.oland_lake_mask[i] == k)
            cells.push_back(i);
    const int outlet = s.chan_explicit ? 0 : s.outlet_cell;
    const bool dikes = s.dike_map_given && s.dike_mask.size() >= n;
    for (std::size_t m = 0; m < cells.size(); ++m) {
        const int i = cells[m];
        const int r = s.cell_row[i], c = s.cell_col[i];
        const int side_row[4] = {r - 1, r, r + 1, r};
        const int side_col[4] = {c, c + 1, c, c - 1};
        const int side[4] = {1, 2, 4, 8};
        for (int d = 0; d < 4; ++d) {
            if (side_row[d] < 1 || side_row[d] > s.num_rows || side_col[d] < 1 || side_col[d] > s.num_cols)
                continue;
            const int j = s.mask[side_row[d]][side_col[d]];
            if (j < 1 || j > n || j == outlet || s.oland_lake_new[j] != 0 ||
                (dikes && (s.dike_mask[i] & side[d])) || s.ground_elev[j] < lake.stage_init ||
                s.ground_elev[j] >= level || s.ov_depth[j] <= 0.0 ||
                std::fabs(s.ground_elev[j] + s.ov_depth[j] - level) > level_match)
                continue;
            s.oland_lake_new[j] = k;
            cells.push_back(j);
        }
    }
    // The lake holds the water of its cells (on a cell of its map at least
    // what its card gives it there), at the level that water stands at.
    const double area = s.gridsize * s.gridsize;
    double water = 0.0, ground = 0.0;
    for (const int i : cells) {
        if (s.oland_lake_mask[i] == k)
            water += std::max(s.ov_depth[i], lake.stage_init - s.ground_elev[i]) * area;
        else
            water += s.ov_depth[i] * area * cell_open_fraction(s, i);
        ground += s.ground_elev[i];
        s.ov_depth[i] = 0.0;
        s.ov_depth_old[i] = 0.0;
    }
    lake.num_cells = static_cast<int>(cells.size());
    lake.volume = water;
    lake.stage = std::max((water / area + ground) / lake.num_cells, lake.stage_init);
    return true;
}

// Each overland lake's start from the overland hotstart, and the water all
// the lakes start with.
void lake_levels_from_hotstart(model_state& s)
{
    const int n = s.num_cells;
    if (!s.overland_lake_on || s.oland_lake_mask.size() < n || s.oland_lake_new.size() < n ||
        s.ground_elev.size() < n)
        return;
    std::vector<int> cells;
    s.oland_lake_initial_volume = 0.0;
    for (int k = 1; k <= s.num_oland_lakes && k < static_cast<int>(s.oland_lakes.size()); ++k) {
        const ov_lake& lake = s.oland_lakes[static_cast<std::size_t>(k)];
        if (lake_level_from_hotstart(s, k, cells))
            reader_echo(s, echo_rule::always,
                        text_format("The overland hotstart %s gives lake %d the stage %.6lf m over %d cell%s "
                                    "(%.2lf m3): it starts there and falls no lower than the stage of its "
                                    "LAKE card, %.6lf m.\n",
                                    s.ov_init_depth_name.c_str(), k, lake.stage, lake.num_cells,
                                    lake.num_cells == 1 ? "" : "s", lake.volume, lake.stage_init));
        else
            reader_echo(
                s, echo_rule::always,
                text_format("Warning: the overland hotstart %s gives lake %d no water above its initial "
                            "stage: it starts at the stage of its LAKE card in the overland lake file, "
                            "%.6lf m.\n",
                            s.ov_init_depth_name.c_str(), k, lake.stage));
        s.oland_lake_initial_volume += lake.volume;
    }
}

} // namespace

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
        lake_levels_from_hotstart(s);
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
