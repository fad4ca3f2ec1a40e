// The header of a radar grid file: the radar grid's size and position.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "core/file_rec.h"
#include "core/text_parse.h"
#include "hydromet/precip_words.h"
#include "hydromet/rain_services.h"
#include "hydromet/rainfall_state.h"

namespace
{

constexpr int header_line_size = 256;
constexpr double largest_radar_grid = 2.0e8; // values

// The labels of the six header lines, in order.
const char* const header_labels[6] = {"ncols", "nrows", "xllcorner", "yllcorner", "cellsize", "NODATA_value"};

bool same_label(const std::string& word, const char* label)
{
    if (word.size() != std::strlen(label))
        return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(word[i])) != std::tolower(static_cast<unsigned char>(label[i])))
            return false;
    return true;
}

// Header line k (0..5): its label and its value's word; "" or the fault.
std::string header_value(file_rec& rec, int k, std::string& value)
{
    std::string line, label, extra;
    const std::string where = "line " + std::to_string(k + 1) + ": ";
    if (!read_line_rec(line, rec, header_line_size))
        return where + "the file ends before the " + header_labels[k] + " line of its header";
    std::string_view rest(line);
    pop_token(rest, label);
    if (!same_label(label, header_labels[k]))
        return where + "the label \"" + printable(label.substr(0, 40), true) + "\" stands where " +
               header_labels[k] + " belongs";
    if (!pop_token(rest, value))
        return where + "the " + header_labels[k] + " value is missing";
    if (pop_token(rest, extra))
        return where + "\"" + printable(extra.substr(0, 40), true) + "\" follows the " + header_labels[k] +
               " value";
    return {};
}

// The most values the rest of the file can hold: one character and one
// separator each (the last needs no separator).
double value_room(file_rec& rec)
{
    const long here = std::ftell(rec.fp);
    if (here < 0 || std::fseek(rec.fp, 0, SEEK_END) != 0)
        return largest_radar_grid;
    const long end = std::ftell(rec.fp);
    std::fseek(rec.fp, here, SEEK_SET);
    return end < here ? 0.0 : (static_cast<double>(end - here) + 1.0) / 2.0;
}

} // namespace

std::string read_radar_header_lines(file_rec& rec, int& cols, int& rows, double& llx, double& lly,
                                    double& cell, double& nodata)
{
    int* const ints[2] = {&cols, &rows};
    double* const reals[4] = {&llx, &lly, &cell, &nodata};
    for (int k = 0; k < 6; ++k) {
        std::string v;
        if (std::string fault = header_value(rec, k, v); !fault.empty())
            return fault;
        const num_status st = k < 2 ? parse_int_strict(v, *ints[k]) : parse_double_strict(v, *reals[k - 2]);
        if (st != num_status::ok)
            return "line " + std::to_string(k + 1) + ": the " + header_labels[k] + " \"" +
                   printable(v.substr(0, 40), true) + "\" " + num_status_text(st);
    }
    return {};
}

int read_radar_header(radar_grid& r, const std::string& name)
{
    const int old_rows = r.rows;
    const int old_cols = r.cols;
    file_rec rec;
    if (!file_rec_open(rec, name, "r"))
        return -1;
    // Read a line at a time: CR line ends alone make one line of the header.
    if (print_unreadable_text(rec.fp, "radar grid", name)) {
        file_rec_close(rec);
        return -1;
    }
    int cols = 0, rows = 0;
    double llx = 0.0, lly = 0.0, cell = 0.0, nodata = 0.0;
    const std::string fault = read_radar_header_lines(rec, cols, rows, llx, lly, cell, nodata);
    const double values_left = fault.empty() ? value_room(rec) : 0.0;
    file_rec_close(rec);
    if (!fault.empty()) {
        std::printf("Error: radar grid %s, %s.\n", name.c_str(), fault.c_str());
        return -1;
    }
    const double values = static_cast<double>(cols) * static_cast<double>(rows);
    if (cols < 1 || rows < 1 || !(cell > 0.0) || values > largest_radar_grid) {
        std::printf("Error: the header of radar grid %s gives %d columns, %d rows and cell size %g: each "
                    "must be above 0, and the grid at most %.0f values.\n",
                    name.c_str(), cols, rows, cell, largest_radar_grid);
        return -1;
    }
    if (values > values_left) {
        // Refused before the grid is allocated: a header that promises more
        // values than the file can hold would otherwise claim gigabytes.
        std::printf("Error: the header of radar grid %s gives %d columns and %d rows, more values than the "
                    "file holds.\n",
                    name.c_str(), cols, rows);
        return -1;
    }

    r.cols = cols;
    r.rows = rows;
    r.llx = llx;
    r.lly = lly;
    r.cell = cell;
    r.nodata = nodata;
    r.west = llx;
    r.north = lly + rows * cell;
    if (rows != old_rows || cols != old_cols || r.precip_data.empty())
        r.precip_data.assign(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols), 0.0);
    return 0;
}
