// Gives every model cell the position of the radar value whose radar cell
// holds the cell's centre.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "core/error_state.h"
#include "hydromet/rain_services.h"
#include "hydromet/rainfall_state.h"

int map_cells_to_radar(const std::string& name, radar_grid& r, const imat& mask)
{
    if (read_radar_header(r, name) != 0) {
        std::printf("Error: unable to read radar header in file %s\n", name.c_str());
        return -1;
    }
    if (r.precip_data.empty()) {
        std::printf("Error: precip data not allocated\n");
        return -1;
    }
    if (r.torva_to_precip.size() != r.num_cells)
        r.torva_to_precip.assign(r.num_cells, 0);

    const double dx = r.model_cell;
    const int rows = std::min(r.model_rows, mask.rows());
    const int cols = std::min(r.model_cols, mask.cols());
    int k = 0;
    for (int i = 1; i <= rows; ++i) {
        for (int j = 1; j <= cols; ++j) {
            if (mask[i][j] == 0)
                continue;
            if (++k > r.num_cells)
                return 0;
            const double x = r.model_west + dx / 2.0 + (j - 1) * dx;
            const double y = r.model_north - dx / 2.0 - (i - 1) * dx;
            double row = std::floor((r.north - y) / r.cell);
            double col = std::floor((x - r.west) / r.cell);
            // A centre on the north or west edge, within rounding, lies in
            // the first row or column, one on the south or east edge in the
            // last; one beyond them is not covered.
            if (row < 0.0 && y - r.north <= 1e-9 * r.cell)
                row = 0.0;
            if (col < 0.0 && r.west - x <= 1e-9 * r.cell)
                col = 0.0;
            if (row > r.rows - 1 && (r.north - y) - r.rows * r.cell <= 1e-9 * r.cell)
                row = r.rows - 1;
            if (col > r.cols - 1 && (x - r.west) - r.cols * r.cell <= 1e-9 * r.cell)
                col = r.cols - 1;
            if (!(row >= 0.0 && col >= 0.0 && row <= r.rows - 1 && col <= r.cols - 1)) {
                const auto as_int = [](double v) {
                    return static_cast<int>(std::max(std::min(v, double(INT_MAX)), double(INT_MIN)));
                };
                std::printf("Error!! p_I=%d, p_J=%d\n", as_int(row), as_int(col));
                // The radar grid must cover the watershed on every side.
                std::printf("Error: radar grid %s does not cover model cell %d (row %d, column %d; centre x %.10g, "
                            "y %.10g): the grid spans x %.10g to %.10g and y %.10g to %.10g (%d columns and %d rows "
                            "of cell size %.10g), so the cell falls in its row %.0f, column %.0f (the last are %d "
                            "and %d).\n",
                            name.c_str(), k, i, j, x, y, r.west, r.west + r.cols * r.cell, r.north - r.rows * r.cell,
                            r.north, r.cols, r.rows, r.cell, row, col, r.rows - 1, r.cols - 1);
                error_set(err_radar_mapping);
                error_state.raised = 1;
                return -1;
            }
            r.torva_to_precip[k] = static_cast<int>(row) * r.cols + static_cast<int>(col);
        }
    }
    return 0;
}
