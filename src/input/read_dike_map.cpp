// Embankments: the dike map of embankment sides per cell and the low spots
// where water can cross them.
#include <cstdio>

#include "core/error_state.h"
#include "core/model_state.h"
#include "input/grid_map.h"
#include "input/reader_echo.h"
#include "input/spatial_inputs.h"
#include "overland/lakes/lake_files.h"

namespace
{

void stop_run()
{
    error_set(err_stop);
    report_error(error_state);
}

// A cell's embankment code is the sum of the sides that carry one: 1 top,
// 2 right, 4 bottom, 8 left.
constexpr int dike_code_low = 0;
constexpr int dike_code_high = 15;

bool dike_codes_valid(const model_state& s)
{
    for (int i = 1; i <= s.num_cells && i <= s.dike_mask.size(); ++i) {
        const int code = s.dike_mask[i];
        if (code >= dike_code_low && code <= dike_code_high)
            continue;
        std::printf("Error: file %s, row %d, column %d (cell %d): the embankment code %d is not a sum of the "
                    "sides 1 top, 2 right, 4 bottom and 8 left (%d to %d).\n",
                    s.dike_map_name.c_str(), s.cell_row[i], s.cell_col[i], i, code, dike_code_low,
                    dike_code_high);
        stop_run();
        return false;
    }
    return true;
}

const char* side_name(int side)
{
    return side == 1 ? "top" : side == 2 ? "right" : side == 4 ? "bottom" : "left";
}

// An embankment parts two cells and is given on both: the side of one
// cell and the facing side of the cell across (the routing reads a face's
// wall from the cell north or west of it, a lake's growth from its own
// cell). A side on the grid's edge or next to a cell outside the watershed
// parts nothing and needs no match.
bool dike_sides_matched(const model_state& s)
{
    if (s.mask.rows() < s.num_rows || s.mask.cols() < s.num_cols)
        return true;
    static const int sides[4] = {1, 2, 4, 8};
    static const int facing[4] = {4, 8, 1, 2};
    static const int row_step[4] = {-1, 0, 1, 0};
    static const int col_step[4] = {0, 1, 0, -1};
    for (int i = 1; i <= s.num_cells && i <= s.dike_mask.size(); ++i) {
        const int row = s.cell_row[i];
        const int col = s.cell_col[i];
        for (int k = 0; k < 4; ++k) {
            if ((s.dike_mask[i] & sides[k]) == 0)
                continue;
            const int r = row + row_step[k];
            const int c = col + col_step[k];
            if (r < 1 || c < 1 || r > s.num_rows || c > s.num_cols)
                continue;
            const int across = s.mask[r][c];
            if (across <= 0 || across > s.dike_mask.size() || (s.dike_mask[across] & facing[k]) != 0)
                continue;
            std::printf(
                "Error: file %s, row %d, column %d (cell %d): the embankment on the %s side has no match "
                "on the %s side of row %d, column %d (cell %d).\n",
                s.dike_map_name.c_str(), row, col, i, side_name(sides[k]), side_name(facing[k]), r, c,
                across);
            stop_run();
            return false;
        }
    }
    return true;
}

} // namespace

void read_dike_map(model_state& s)
{
    if (!s.dike_map_given)
        return;
    if (!file_rec_open(s.dike_map_file, s.dike_map_name, "r")) {
        std::printf("Can't open input dike mask file named: %s\n", s.dike_map_name.c_str());
        stop_run();
        return;
    }
    ivector_alloc_zero(s.dike_mask, s.num_cells, "dike_mask");
    reader_echo(s, echo_rule::with_trials,
                text_format("reading overland flow dike map from file: %s\n", s.dike_map_name.c_str()));
    read_cell_ints(s, s.dike_map_file, s.dike_map_name, s.dike_mask);
    file_rec_close(s.dike_map_file);
    if (run_stopped() || !dike_codes_valid(s) || !dike_sides_matched(s) || !s.lowspot_file_given)
        return;

    if (!file_rec_open(s.lowspot_list_file, s.lowspot_file_name, "r")) {
        std::printf("Can't open input low spot file named: %s\n", s.lowspot_file_name.c_str());
        stop_run();
        return;
    }
    read_lowspot_file(s.lowspot_list_file, s.lowspot_file_name, s.lowspot_count, s.lowspots);
    file_rec_close(s.lowspot_list_file);
    if (run_stopped())
        return;
    for (int i = 1; i <= s.lowspot_count && i < static_cast<int>(s.lowspots.size()); ++i) {
        const lowspot_rec& spot = s.lowspots[static_cast<size_t>(i)];
        if (spot.row >= 1 && spot.row <= s.rows && spot.col >= 1 && spot.col <= s.cols)
            continue;
        std::printf(
            "Error in the low-spot file %s, line %d: row %d, column %d lies outside the grid of %d rows "
            "and %d columns.\n",
            s.lowspot_file_name.c_str(), spot.line, spot.row, spot.col, s.rows, s.cols);
        stop_run();
        return;
    }
}
