// Map output series: named, bound to their cell arrays, opened and written
// each map time.
#include "output/map_series.h"

#include <cstdio>

#include "core/error_state.h"
#include "core/model_state.h"
#include "output/grid_writers.h"

// The grids flag is checked before the binary flag, so a run with both set writes grid files; a
// run with neither set writes an ASCII dataset.
int map_format_code(const model_state& s)
{
    if (s.map_type_grids)
        return map_format_grids;
    if (s.map_binary)
        return map_format_binary_dataset;
    return map_format_ascii_dataset;
}

std::string map_file_name(const std::string& prefix, const std::string& tail)
{
    if (prefix.empty())
        return tail;
    // Only the prefix's last character is checked: with the prefix "maps" and the tail "d.asc" the
    // result is "maps", then the folder separator, then "d.asc".
    const char last = prefix.back();
    if (last == folder_separator || last == '\\')
        return prefix + tail;
    return prefix + folder_separator + tail;
}

std::string numbered_map_name(const std::string& folder, const std::string& head, int n,
                              const std::string& tail)
{
    char number[16];
    // The "%04d" format pads to four digits, so 7 gives "0007" and 12345 gives "12345". Sixteen
    // bytes hold any int with its terminator.
    std::snprintf(number, sizeof number, "%04d", n);
    return map_file_name(folder, head + number + tail);
}

bool map_folder_ready(const std::string& folder, const std::string& maps)
{
    if (make_write_folder(folder))
        return true;
    // This test only chooses the message; both branches stop the run.
    if (write_folder_is_file(folder))
        std::printf("Error: %s, the folder of the %s maps, is a file: give the maps a folder of their own.\n",
                    folder.c_str(), maps.c_str());
    else
        std::printf("Error: the folder %s of the %s maps does not exist and cannot be created: its parent "
                    "folder must exist.\n",
                    folder.c_str(), maps.c_str());
    // The stop code is recorded and the raised flag is set before returning false.
    error_set(err_stop);
    error_state.raised = 1;
    return false;
}

// Only pointers to the values and to s.mask are kept, so both must stay alive while the writer
// writes. The grid geometry is copied. The format and the names are left untouched, so binding may
// come before or after map_series_open.
void map_series_bind(map_series& w, const model_state& s, const double* values, double scale, int decimals)
{
    w.values = values;
    w.mask = &s.mask;
    w.north = s.grid_north;
    w.south = s.grid_south;
    w.east = s.grid_east;
    w.west = s.grid_west;
    w.rows = s.num_rows;
    w.cols = s.num_cols;
    w.cellsize = s.gridsize;
    w.nodata = -999.99;
    w.scale = scale;
    w.decimals = decimals;
}

// A writer with format none that is later destroyed only has its file record released.
map_series& map_series_construct(map_series& w)
{
    file_rec_init(w.out);
    w.folder.clear();
    w.values = nullptr;
    w.mask = nullptr;
    w.north = w.south = w.east = w.west = 0.0;
    w.rows = w.cols = 0;
    w.nodata = -999.99;
    w.format = map_format_none;
    w.scale = 1.0;
    w.seq = 1;
    w.decimals = 0;
    w.cellsize = 0.0;
    w.base.clear();
    w.ext.clear();
    w.kind_name.clear();
    return w;
}

void map_series_destroy(map_series& w)
{
    // The binary flag passed on is taken from the stored format. Grid and unopened writers hold no
    // dataset to end.
    if (w.format == map_format_ascii_dataset || w.format == map_format_binary_dataset)
        close_dataset_as_written(w.out, w.format == map_format_binary_dataset);
    else
        file_rec_release(w.out);
}

map_series::~map_series()
{
    map_series_destroy(*this);
}

void map_series_open(map_series& w, int format, const std::string& prefix, const std::string& base,
                     const std::string& ext, int object_id, const std::string& name, const model_state& s)
{
    // These fields are stored before any file is touched, so a failed open still leaves the names
    // set.
    w.format = format;
    w.base = base;
    w.ext = ext;
    w.folder = prefix;
    w.kind_name = name;
    const std::string path = prefix + base;
    // No file is opened for grids, only the folder is checked. Its false result is not used here,
    // because the failure is already in the error state.
    if (format == map_format_grids)
        map_folder_ready(prefix, name); // found missing at the first map time otherwise
    else if (format == map_format_binary_dataset)
        write_binary_dataset_header(path, w.out, object_id, name, s.grid_rows, s.grid_cols);
    else if (format == map_format_ascii_dataset)
        write_ascii_dataset_header(path, w.out, object_id, name, s.grid_rows, s.grid_cols);
}

void map_series_write(map_series& w, double time)
{
    if (!w.mask || !w.values)
        return; // not bound to a quantity yet
    if (w.format == map_format_grids) {
        // With kind_name "X", an empty base, seq 3 and ext ".asc", the name is the folder, the
        // separator, then "X.0003.asc".
        const std::string name = numbered_map_name(w.folder, w.kind_name + w.base + ".", w.seq, w.ext);
        std::printf("opening file %s\n", name.c_str());
        // On failure seq is not advanced, so the same number is tried again.
        if (!file_rec_open(w.out, name, "w")) {
            std::printf("Can't open map for writing: %s\n", name.c_str());
            error_set(err_stop);
            report_error(error_state);
            return;
        }
        write_esri_ascii_grid(w.out.fp, *w.mask, w.north, w.south, w.east, w.west, w.rows, w.cols, w.values,
                              w.cellsize);
        // Each grid is closed right after it is written, so out holds no open file between calls.
        file_rec_close(w.out);
        ++w.seq;
    } else if (w.format == map_format_ascii_dataset || w.format == map_format_binary_dataset) {
        // The step is appended to the file kept open since map_series_open. A writer with format
        // none writes nothing.
        write_dataset_step(w.out.fp, time, w.rows, w.cols, *w.mask, w.values,
                           w.format == map_format_binary_dataset);
    }
}

void map_series_end(map_series& w)
{
    if (w.format == map_format_ascii_dataset || w.format == map_format_binary_dataset)
        write_dataset_end(w.out, w.format == map_format_binary_dataset);
}

void map_series_row_array_add_rows(row_array<map_series>& a, int n)
{
    // The width is 2, so each row has writers 0..2. The nutrient outputs use [k+1][1] for mass and
    // [k+1][2] for concentration.
    row_array_detail::add_rows(a, n, 2, [](int width) {
        map_series* row = new map_series[static_cast<std::size_t>(width) + 1];
        for (int j = 0; j <= width; ++j)
            map_series_construct(row[j]);
        return row;
    });
}

void map_series_row_array_destroy(row_array<map_series>& a)
{
    if (!row_array_verify(a))
        return;
    // Rows are numbered 1..count, and every writer 0..width of an owned row is closed before the
    // tables go.
    for (int i = 1; i <= a.count; ++i) {
        if (!a.owned[i])
            continue;
        for (int j = 0; j <= a.width; ++j)
            map_series_destroy(a.row_table[i][j]);
    }
    row_array_destroy(a);
}
