// Refuses XY boundary heads below the aquifer bottom of their cells: the
// aquifer holds porosity x (head - bottom) a unit area, so such a head would
// hold less than no water, and the volume the boundary books for it could
// never close a balance.
#include <cstdio>

#include "core/error_state.h"
#include "coupling/coupling_services.h"

namespace
{

// A by-cell file's rows start on line 4, an XY_GW_HEAD_INTERP file's on
// line 5 (one row a line).
constexpr int first_row_line_by_cell = 4;
constexpr int first_row_line_by_xy = 5;

void stop_on_bad_head()
{
    error_set(err_stop);
    report_error(error_state);
}

// The file and point index of an interpolation source series.
const xy_cell_block* source_block(const xy_input& in, const time_series* s, int& point)
{
    for (const xy_cell_block& b : in.src_blocks)
        for (int j = b.first; j < b.first + b.count; ++j)
            if (in.gw_interp_src[j].series == s) {
                point = j - b.first + 1;
                return &b;
            }
    return nullptr;
}

} // namespace

bool check_xy_heads_above_bottom(const xy_input& in, const dvec& bottom, const checked_array<int>& cell_row,
                                 const checked_array<int>& cell_col, const std::string& bottom_name)
{
    for (const xy_cell_block& b : in.cell_blocks) {
        if (!b.groundwater)
            continue;
        for (int k = b.first; k < b.first + b.count; ++k) {
            const xy_point& p = in.gwpts[k];
            if (!p.series || p.cell < 1 || p.cell > bottom.size())
                continue;
            const double z = bottom[p.cell];
            const std::vector<double>& v = p.series->values;
            for (std::size_t r = 0; r < v.size(); ++r) {
                if (v[r] >= z)
                    continue;
                std::printf("Error: file %s, line %d: value %d, the head %g of cell %d (row %d, column %d), lies "
                            "below the aquifer bottom %g of the cell (the map %s): the aquifer would hold less "
                            "than no water.\n",
                            b.path.c_str(), first_row_line_by_cell + static_cast<int>(r), k - b.first + 1, v[r],
                            p.cell, cell_row[p.cell], cell_col[p.cell], z, bottom_name.c_str());
                stop_on_bad_head();
                return false;
            }
        }
    }
    // An interpolated head is a weighted mean of its sources, linear between
    // their rows: it is lowest at one of their rows.
    for (int k = 0; k < in.num_gw_interp_points; ++k) {
        const xy_interp_cell& c = in.gwInterpPts[k];
        if (c.cell < 1 || c.cell > bottom.size())
            continue;
        const double z = bottom[c.cell];
        for (int m = 0; m < c.count; ++m) {
            time_series* rows = c.series[m];
            if (!rows)
                continue;
            for (std::size_t r = 0; r < rows->times.size(); ++r) {
                const double t = rows->times[r];
                double sum = 0.0, wsum = 0.0;
                for (int q = 0; q < c.count; ++q) {
                    if (!c.series[q])
                        continue;
                    sum += c.weights[q] * ts_value_at(t, c.series[q]);
                    wsum += c.weights[q];
                }
                if (wsum <= 0.0 || sum / wsum >= z)
                    continue;
                int point = 0;
                const xy_cell_block* b = source_block(in, rows, point);
                std::printf("Error: file %s, line %d: the heads of its row give cell %d (row %d, column %d), "
                            "whose head follows the XY head points, the head %g, below the aquifer bottom %g "
                            "of the cell (the map %s): the aquifer would hold less than no water.\n",
                            b ? b->path.c_str() : "?", first_row_line_by_xy + static_cast<int>(r), c.cell,
                            cell_row[c.cell], cell_col[c.cell], sum / wsum, z, bottom_name.c_str());
                stop_on_bad_head();
                return false;
            }
        }
    }
    return true;
}
