// The generic table reader: one table of the mapping-table file and its
// index map into per-cell values.
#include <cstdio>
#include <string>
#include <vector>

#include "core/error_state.h"
#include "core/model_state.h"
#include "core/text_parse.h"
#include "input/grid_map.h"
#include "input/mapping_table.h"

// values is row-major with k values per table row, and column counts from 1. For example, with k =
// 2 and column 2, row 3 reads values[7]. by_id is rebuilt with indices 0..largest_id, all zero.
// IDs outside 1..largest_id are skipped, and a repeated ID keeps the value of its later row.
void scatter_table_column(const std::vector<double>& values, int n, int k, int column,
                          const std::vector<int>& ids, int largest_id, std::vector<double>& by_id)
{
    by_id.assign(static_cast<size_t>(largest_id) + 1, 0.0);
    for (int row = 0; row < n; ++row) {
        const int id = ids[static_cast<size_t>(row)];
        if (id < 1 || id > largest_id)
            continue;
        by_id[static_cast<size_t>(id)] =
            values[static_cast<size_t>(row) * static_cast<size_t>(k) + static_cast<size_t>(column - 1)];
    }
}

// id_grid is indexed from 0 while cell_numbers is indexed from 1, which is why the row and column
// offsets differ. dest is indexed by cell number. A cell whose ID lies beyond by_id, or whose
// number lies outside 1..dest.size(), keeps its previous value.
void ids_to_cells(dvec& dest, const std::vector<double>& by_id, const imat& id_grid, const imat& cell_numbers,
                  int rows, int cols)
{
    const int largest = static_cast<int>(by_id.size()) - 1;
    for (int r = 1; r <= rows; ++r) {
        const int* ids = id_grid[r - 1];
        const int* cells = cell_numbers[r];
        for (int c = 1; c <= cols; ++c) {
            const int id = ids[c - 1];
            const int cell = cells[c];
            if (id < 1 || id > largest || cell < 1 || cell > dest.size())
                continue;
            dest[cell] = by_id[static_cast<size_t>(id)];
        }
    }
}

// Only the area both grids share is scanned. Cells numbered 0 and IDs below 1 are skipped. For
// example, with ids {1, 3} has_row is [0,1,0,1], so a cell with ID 2 fails, and so does one with
// ID 5, which exceeds largest. The first failing cell stops the run and returns false.
bool cell_ids_have_rows(const imat& id_grid, const imat& cell_numbers, const std::vector<int>& ids,
                        const std::string& map_name, const std::string& table)
{
    int largest = 0;
    for (const int id : ids)
        largest = id > largest ? id : largest;
    std::vector<char> has_row(static_cast<std::size_t>(largest) + 1, 0);
    for (const int id : ids)
        if (id >= 1)
            has_row[static_cast<std::size_t>(id)] = 1;
    for (int r = 1; r <= id_grid.rows() && r < cell_numbers.rows(); ++r)
        for (int c = 1; c <= id_grid.cols() && c < cell_numbers.cols(); ++c) {
            const int cell = cell_numbers[r][c];
            const int id = id_grid[r - 1][c - 1];
            if (cell == 0 || id < 1 || (id <= largest && has_row[static_cast<std::size_t>(id)]))
                continue;
            std::printf("Error: cell %d (row %d, column %d) of index map %s has the ID %d, for which %s has no "
                        "row.\n",
                        cell, r, c, map_name.c_str(), id, table.c_str());
            error_set(err_stop);
            report_error(error_state);
            return false;
        }
    return true;
}

// Returns 1 on success and 0 after reporting a failure. The steps are: find the table, read its
// count, read the precipitation line or skip the headers, read the rows, then read the index map.
// On success, out holds n, k, ids, values, largest and id_grid.
int load_table_with_index_map(const std::string& table_file, int code, int k, const table_grid& grid,
                              table_load& out, bool zero_ids_allowed, int p, dvec* precip_target)
{
    file_rec table;
    if (!file_rec_open(table, table_file, "r")) {
        error_set(err_mapping_table_open, nullptr, table_file.c_str());
        report_error(error_state);
        return 0;
    }
    std::string& index_map = out.index_map;
    out.n = 0;
    std::string map_name;
    const table_search found = search_mapping_table(table, code, index_map, map_name);
    // Any other search result than found leaves out.n at 0, so it reaches the empty-table error
    // below.
    if (found == table_search::no_header || found == table_search::map_undeclared) {
        report_table_search(found, code, table_file, map_name);
        return 0;
    }
    std::string after_table; // the line after the table line when it is no NUM_IDS line
    if (found == table_search::found) {
        // The position and line number are kept so that a count of 0 can step back and show the
        // line that follows the table line.
        const long it = std::ftell(table.fp);
        const int line_no = table.line_no;
        const long long n = read_table_count(table, table_file, code, tc_num_ids, table_num_ids);
        if (n < 0)
            return 0;
        out.n = static_cast<int>(n);
        std::string line;
        // This happens only for a count of 0. If the line after the table line is not a NUM_IDS
        // line, its first 40 characters, or the word blank, go into the message below.
        if (n == 0 && it >= 0 && std::fseek(table.fp, it, SEEK_SET) == 0) {
            table.line_no = line_no;
            if (read_line_rec(line, table) && table_code_from_name(line) != tc_num_ids)
                after_table = line.find_first_not_of(" \t\r") == std::string::npos
                                  ? std::string("is blank")
                                  : "holds \"" + printable(line.substr(0, 40)) + "\"";
        }
    }
    if (out.n <= 0) {
        error_set(err_table_empty, table_name_from_code(code).c_str());
        report_error(error_state);
        // A misspelt or missing count line reads as a count of 0: say so.
        if (!after_table.empty())
            std::printf("Error: table %s of the mapping table file %s, line %d: the NUM_IDS line belongs right "
                        "after the table line; the line %s.\n",
                        table_name_from_code(code).c_str(), table_file.c_str(), table.line_no, after_table.c_str());
        return 0;
    }
    // With p above 0 and a target, the precipitation-concentration line is read into the target in
    // place of the header skip.
    if (p > 0 && precip_target) {
        if (!read_precip_conc_line(table, table_file, code, p, *precip_target))
            return 0;
    } else if (!skip_table_headers(table, table_file, table_name_from_code(code)))
        return 0;

    out.k = k;
    // A negative result means the rows failed to read.
    out.largest = read_table_rows(table, table_file, code, out.n, k, out.ids, out.values, &out.lines);
    if (out.largest < 0)
        return 0;

    file_rec map;
    if (!file_rec_open(map, index_map, "r")) {
        error_set(err_index_map_open, nullptr, index_map.c_str());
        report_error(error_state);
        return 0;
    }
    // read_index_map reports its own errors, so the run-stopped test below is what catches them.
    read_index_map(map, index_map, grid.north, grid.south, grid.east, grid.west, grid.rows, grid.cols, grid.mask,
                   out.id_grid, out.largest, grid.expected_rows, grid.expected_cols, grid.log, grid.quiet,
                   zero_ids_allowed);
    file_rec_close(map);
    // Tables whose IDs may be 0 (wells, wetlands) check their IDs themselves.
    if (!run_stopped() && !zero_ids_allowed &&
        !cell_ids_have_rows(out.id_grid, grid.mask, out.ids, index_map,
                            "table " + table_name_from_code(code) + " of the mapping table file " + table_file)) {
        // The grid is cleared so that the failed load leaves no index map behind.
        out.id_grid.reset();
        return 0;
    }
    return 1;
}

int read_mapping_table(int quiet, const std::string& table_file, int code, const table_destinations& dest,
                       double& north, double& south, double& east, double& west, int& rows, int& cols,
                       const imat& mask, int expected_rows, int expected_cols, const file_rec* log, int p,
                       dvec* precip_target)
{
    // The TIME_SERIES_INDEX table is read here only when it has not been read yet.
    if (!ts_index_read)
        read_ts_index_table(table_file);

    const table_grid grid{north, south, east, west, rows, cols, mask, expected_rows, expected_cols, log, quiet};
    table_load t;
    // Zero IDs are refused, so every watershed cell's ID must have a table row.
    if (!load_table_with_index_map(table_file, code, table_values_per_row(code), grid, t, false, p,
                                   precip_target))
        return 0;
    // A successful load that built no index grid leaves every destination unchanged.
    if (!t.id_grid)
        return 1;

    std::vector<double> by_id;
    // Column i goes into dest[i-1], and only min(k, dest.size()) columns are used. For
    // interception, with k = 2, column 1 goes to capacity and column 2 to coefficient. Null
    // destinations are skipped.
    const int columns = t.k < static_cast<int>(dest.size()) ? t.k : static_cast<int>(dest.size());
    for (int i = 1; i <= columns; ++i) {
        dvec* target = dest[static_cast<size_t>(i - 1)];
        if (!target)
            continue;
        scatter_table_column(t.values, t.n, t.k, i, t.ids, t.largest, by_id);
        ids_to_cells(*target, by_id, t.id_grid, mask, t.id_grid.rows(), t.id_grid.cols());
    }
    return 1;
}

int read_state_mapping_table(model_state& s, int code, const table_destinations& dest)
{
    // calib_mode serves as the quiet flag and the summary file as the log. grid_rows and grid_cols
    // are passed by reference, so the read may set them, while s.rows and s.cols are the expected
    // dimensions.
    return read_mapping_table(s.calib_mode, s.mapping_table_name, code, dest, s.grid_north, s.grid_south,
                              s.grid_east, s.grid_west, s.grid_rows, s.grid_cols, s.mask, s.rows, s.cols,
                              &s.summary_file);
}

table_grid state_table_grid(model_state& s)
{
    // The fields go in the same order read_mapping_table uses to build its own table_grid.
    return table_grid{s.grid_north, s.grid_south, s.grid_east, s.grid_west, s.grid_rows, s.grid_cols,
                      s.mask,       s.rows,       s.cols,      &s.summary_file, s.calib_mode};
}
