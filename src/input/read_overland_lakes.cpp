// Overland lakes: the lake number of every cell, each lake's initial stage
// from the lake file, and its cell count and volume below that stage.
#include <algorithm>
#include <cstdio>

#include "core/error_state.h"
#include "core/model_state.h"
#include "input/grid_map.h"
#include "input/reader_echo.h"
#include "input/spatial_inputs.h"
#include "overland/lakes/lake_files.h"

namespace
{

// A lake never falls below its initial stage, so a cell beside it whose
// ground lies below that stage, in no lake and not walled off by an
// embankment, would draw water from it without end. False (the run
// stopped) at the first such cell.
bool spills_at_initial_stage(model_state& s)
{
    const int n = s.num_cells;
    const bool dikes = s.dike_map_given && s.dike_mask.size() >= n;
    for (int i = 1; i <= n && i <= s.oland_lake_mask.size(); ++i) {
        const int e = s.oland_lake_mask[i];
        if (e == 0)
            continue;
        const ov_lake& lake = s.oland_lakes[static_cast<size_t>(e)];
        const int r = s.cell_row[i];
        const int c = s.cell_col[i];
        const int side_row[4] = {r - 1, r, r + 1, r};
        const int side_col[4] = {c, c + 1, c, c - 1};
        const int code[4] = {1, 2, 4, 8};
        for (int k = 0; k < 4; ++k) {
            const int nr = side_row[k];
            const int nc = side_col[k];
            if (nr < 1 || nr > s.num_rows || nc < 1 || nc > s.num_cols)
                continue;
            const int j = s.mask[nr][nc];
            if (j < 1 || j > n || s.oland_lake_mask[j] != 0 || (dikes && (s.dike_mask[i] & code[k])))
                continue;
            if (!(s.ground_elev[j] < lake.stage))
                continue;
            std::printf("Error in the overland lake file %s, line %d: the stage %.10g of lake %d lies above the "
                        "ground %.10g of the cell at row %d, column %d (cell %d), beside its cell at row %d, "
                        "column %d (cell %d) and in no lake: the lake never falls below its initial stage and "
                        "would spill there without end.\n",
                        s.overland_lake_file_name.c_str(), lake.card_line, lake.stage, e, s.ground_elev[j], nr,
                        nc, j, r, c, i);
            error_set(err_stop);
            report_error(error_state);
            return false;
        }
    }
    return true;
}

// Cell number at a grid position, 0 outside the grid or the watershed.
int cell_at(const model_state& s, int row, int col)
{
    if (row < 1 || col < 1 || row > s.num_rows || col > s.num_cols || row > s.mask.rows() || col > s.mask.cols())
        return 0;
    const int c = s.mask[row][col];
    return c >= 1 && c <= s.num_cells ? c : 0;
}

// A low spot is a gap in an embankment: one whose crest lies below the
// initial stage of a lake on one side, with the other side's water allowed
// lower (in no lake, or in a lake that starts lower), would drain that lake
// below its initial stage, where it never falls. False (the run stopped) at
// the first such low spot.
bool low_spot_below_stage(model_state& s)
{
    for (int k = 1; k <= s.lowspot_count && k < static_cast<int>(s.lowspots.size()); ++k) {
        const lowspot_rec& spot = s.lowspots[static_cast<size_t>(k)];
        int row = 0;
        int col = 0;
        if (!lowspot_across(spot, row, col))
            continue;
        const int cells[2] = {cell_at(s, spot.row, spot.col), cell_at(s, row, col)};
        // A low spot off the grid or below the ground is refused by the
        // low-spot checks at start-up.
        if (cells[0] == 0 || cells[1] == 0 || spot.elevation < s.ground_elev[cells[0]] ||
            spot.elevation < s.ground_elev[cells[1]])
            continue;
        for (int side = 0; side < 2; ++side) {
            const int c = cells[side];
            const int a = cells[1 - side];
            const int e = s.oland_lake_mask[c];
            const int f = s.oland_lake_mask[a];
            if (e == 0 || e == f)
                continue;
            const ov_lake& lake = s.oland_lakes[static_cast<size_t>(e)];
            const bool lower_across = f == 0 || s.oland_lakes[static_cast<size_t>(f)].stage < lake.stage;
            if (!(spot.elevation < lake.stage) || !lower_across)
                continue;
            std::printf("Error in the low-spot file %s, line %d: the crest %.10g of SPOT card %d lies below the "
                        "stage %.10g of lake %d (overland lake file %s, line %d) on its cell at row %d, column %d "
                        "(cell %d): the lake never falls below its initial stage and would spill there without "
                        "end.\n",
                        s.lowspot_file_name.c_str(), spot.line, spot.elevation, k, lake.stage, e,
                        s.overland_lake_file_name.c_str(), lake.card_line, s.cell_row[c], s.cell_col[c], c);
            error_set(err_stop);
            report_error(error_state);
            return false;
        }
    }
    return true;
}

} // namespace

void read_overland_lakes(model_state& s)
{
    if (s.overland_lake_on != 1)
        return;
    reader_echo(s, echo_rule::with_trials,
                text_format("reading overland lake map from file: %s\n", s.overland_lake_map_name.c_str()));
    read_cell_ints(s, s.overland_lake_map_file, s.overland_lake_map_name, s.oland_lake_mask);
    file_rec_close(s.overland_lake_map_file);
    if (run_stopped())
        return;

    const int n = s.num_cells;
    // Without channels the outlet drains its cell's depth, which a lake's
    // cell does not hold: an outlet in a lake would pass nothing.
    const int o = s.outlet_cell;
    if (!s.chan_explicit && o >= 1 && o <= n && o <= s.oland_lake_mask.size() && s.oland_lake_mask[o] != 0) {
        std::printf("Error: the outlet cell (OUTROW %d, OUTCOL %d; cell %d) lies in overland lake %d of the lake "
                    "map %s. A lake's water is not in the depth of its cells, so the outlet would pass nothing: "
                    "place the outlet on a cell outside the lakes.\n",
                    s.outrow, s.outcol, o, s.oland_lake_mask[o], s.overland_lake_map_name.c_str());
        error_set(err_stop);
        report_error(error_state);
        return;
    }
    s.oland_lake_new = s.oland_lake_mask;
    int lakes = 0;
    for (int i = 1; i <= s.oland_lake_mask.size(); ++i)
        lakes = std::max(lakes, s.oland_lake_mask[i]);
    s.num_oland_lakes = lakes;
    s.oland_lakes.assign(static_cast<size_t>(lakes) + 1, ov_lake{});

    read_lake_file(s.overland_lake_param_file, 1, lakes, s.oland_lakes);
    file_rec_close(s.overland_lake_param_file);
    if (run_stopped())
        return;

    for (ov_lake& lake : s.oland_lakes) {
        lake.num_cells = 0;
        lake.volume = 0.0;
    }
    const double area = s.gridsize * s.gridsize;
    for (int i = 1; i <= n && i <= s.oland_lake_mask.size(); ++i) {
        const int e = s.oland_lake_mask[i];
        if (e == 0)
            continue;
        ov_lake& lake = s.oland_lakes[static_cast<size_t>(e)];
        ++lake.num_cells;
        if (s.ground_elev[i] > lake.stage) {
            std::printf("There is a lake cell in lake %d that is above the initial lake water surface\n", e);
            std::printf("elevation in that lake, which is specified as %f.  This situation is not\n",
                        lake.stage);
            std::printf("physically realistic.  Check your lake map.  Program terminated.\n");
            std::printf(
                "Error in the overland lake file %s, line %d: the stage %.10g of lake %d lies below the "
                "ground %.10g of its cell at row %d, column %d (cell %d).\n",
                s.overland_lake_file_name.c_str(), lake.card_line, lake.stage, e, s.ground_elev[i],
                s.cell_row[i], s.cell_col[i], i);
            error_set(err_stop);
            report_error(error_state);
            return;
        }
        lake.volume += (lake.stage - s.ground_elev[i]) * area;
    }
    if (!spills_at_initial_stage(s) || !low_spot_below_stage(s))
        return;
    s.oland_lake_initial_volume = 0.0;
    for (size_t k = 1; k < s.oland_lakes.size(); ++k) {
        s.oland_lakes[k].volume_init = s.oland_lakes[k].volume;
        s.oland_lake_initial_volume += s.oland_lakes[k].volume;
    }
}
