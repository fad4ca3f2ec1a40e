// Reads one radar grid of the event into the radar values, in mm/h. The
// file holds exactly its header and rows x columns rates, one row a line:
// a row short or long, a value that is not a finite number and text after
// the last row are refused naming the file, the row and column or the line.
// The grid's own no-data value (grids of one event may mark their gaps
// differently) and a rate at or below 0 (radar files may mark their gaps
// with -1) read as no rain.
#include <cmath>
#include <cstdio>
#include <string>

#include "core/file_rec.h"
#include "core/text_parse.h"
#include "hydromet/rain_services.h"
#include "hydromet/rainfall_state.h"
#include "input/grid_text.h"

namespace
{

constexpr double mm_per_inch = 25.4;
constexpr double largest_rate = 100.0; // mm/h
constexpr double nodata_tolerance = 0.01;

int refuse(const std::string& name, int row, int col, const std::string& what)
{
    std::printf("Error in reading radar precip file %s\n", name.c_str());
    std::printf("Error: row %d, column %d of radar grid %s %s.\n", row, col, name.c_str(), what.c_str());
    return -1;
}

} // namespace

int read_radar_grid(const std::string& name, radar_grid& r, int millimetres)
{
    file_rec rec;
    if (!file_rec_open(rec, name, "r")) {
        std::printf("Error: unable to open radar precip file %s\n", name.c_str());
        return -1;
    }
    if (print_unreadable_text(rec.fp, "radar grid", name))
        return -1;
    int cols = 0, rows = 0;
    double llx = 0.0, lly = 0.0, cell = 0.0, nodata = 0.0;
    if (const std::string fault = read_radar_header_lines(rec, cols, rows, llx, lly, cell, nodata);
        !fault.empty()) {
        std::printf("Error in reading radar precip file %s\n", name.c_str());
        std::printf("Error: radar grid %s, %s.\n", name.c_str(), fault.c_str());
        return -1;
    }
    if (cols != r.cols || rows != r.rows ||
        r.precip_data.size() != static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols)) {
        std::printf("Error: radar precip file %s has %d columns and %d rows, the first grid of the event "
                    "has %d and %d\n",
                    name.c_str(), cols, rows, r.cols, r.rows);
        return -1;
    }
    // The cells were mapped onto the first grid: a grid of its size that lies
    // elsewhere or has cells of another size would rain on the wrong cells.
    const double near = 1e-6 * r.cell;
    if (std::fabs(llx - r.west) > near || std::fabs(lly + rows * cell - r.north) > near ||
        std::fabs(cell - r.cell) > near) {
        std::printf("Error: radar precip file %s has its lower-left corner at x %.10g, y %.10g and cells of "
                    "%.10g, the first grid of the event at x %.10g, y %.10g and cells of %.10g: the cells "
                    "of the watershed were mapped onto the first grid\n",
                    name.c_str(), llx, lly, cell, r.west, r.north - r.rows * r.cell, r.cell);
        return -1;
    }

    std::string line;
    double peak = 0.0;
    for (int i = 0; i < rows; ++i) {
        const line_read got = read_any_line(rec.fp, line);
        if (got == line_read::too_long) {
            refuse_long_line(name, line_before_position(rec.fp));
            return -1;
        }
        if (got == line_read::end)
            return refuse(name, i + 1, 1, "is missing: the file ends before it");
        const char* p = line.c_str();
        const char* end = p + line.size();
        for (int j = 0; j < cols; ++j) {
            while (p < end && is_row_separator(*p))
                ++p;
            if (p == end)
                return refuse(name, i + 1, j + 1, "is missing: the row is short");
            const char* w = p;
            while (p < end && !is_row_separator(*p))
                ++p;
            double v = 0.0;
            const num_status st = word_real_strict(w, p, v);
            if (st != num_status::ok)
                return refuse(name, i + 1, j + 1,
                              "holds \"" + printable(std::string(w, p).substr(0, 40), true) + "\", which " +
                                  num_status_text(st));
            if (std::fabs(v - nodata) < nodata_tolerance || v <= 0.0) {
                v = 0.0;
            } else if (!millimetres) {
                v *= mm_per_inch;
            }
            if (v > largest_rate) {
                std::printf("Warning: really big precip value (%lf) in cell (%d,%d) from radar rainfall.\n "
                            "resetting value to 100.0\n",
                            v, i, j);
                v = largest_rate;
            }
            if (v > peak)
                peak = v;
            r.precip_data[static_cast<std::size_t>(i) * static_cast<std::size_t>(cols) +
                          static_cast<std::size_t>(j)] = v;
        }
        const std::string_view rest(p, static_cast<std::size_t>(end - p));
        const bool beyond = i + 1 < rows ? !separators_only(rest) &&
                                               text_beyond_grid(rest, name, line_before_position(rec.fp), rows, cols)
                                         : !grid_ends_after_values(rec.fp, name, rest, rows, cols);
        if (beyond)
            return -1;
    }
    std::printf("Peak rainfall rate read: %lf mm/hr\n", peak);
    return 0;
}
