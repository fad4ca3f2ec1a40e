// Overland boundary conditions: each cell's boundary type and values from
// the OVERLAND_BOUNDARY table, and the rating curves of types 6 and 7.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/error_state.h"
#include "core/model_state.h"
#include "coupling/xy_boundary.h"
#include "input/mapping_table.h"
#include "input/mapping_table_checks.h"
#include "input/reader_echo.h"
#include "input/spatial_inputs.h"
#include "input/time_series.h"

namespace
{

// The types a cell of the table may take: 0 none, 1 to 7, and 99 for the
// receiving cells of types 6 and 7 (type 9 is the XY input's own).
bool table_boundary_type(double v)
{
    return v == std::floor(v) && ((v >= 0.0 && v <= 7.0) || v == 99.0);
}

// A table value in the fewest digits that read back as the same number, so
// that a near-integer such as 2.0000000001 is not shown as the integer.
struct boundary_value_text {
    char text[32];
};

boundary_value_text boundary_value(double v)
{
    boundary_value_text t{};
    for (int digits = 6; digits <= 17; ++digits) {
        std::snprintf(t.text, sizeof t.text, "%.*g", digits, v);
        if (std::strtod(t.text, nullptr) == v)
            break;
    }
    return t;
}

bool refuse_boundary(const char* text)
{
    std::fputs(text, stdout);
    error_set(err_stop);
    report_error(error_state);
    return false;
}

// Types 3 to 5 take their value from the time series of the cell's second
// value, an ID of the TIME_SERIES_INDEX table.
bool series_ids_usable(const model_state& s)
{
    for (int i = 1; i <= s.num_cells; ++i) {
        const int type = s.boundary_type[i];
        if (type < 3 || type > 5)
            continue;
        const double id = s.ov_bc_values_b[i];
        char user[200];
        std::snprintf(user, sizeof user,
                      "cell %d (row %d, column %d), of overland boundary type %d in table OVERLAND_BOUNDARY,", i,
                      s.cell_row[i], s.cell_col[i], type);
        if (id != std::floor(id) || id < 1.0 || id > max_table_id) {
            char text[400]; // the cell text, the value and the rest
            std::snprintf(text, sizeof text,
                          "Error: %s gives the time series ID %s, which is not an ID from 1 to %d.\n", user,
                          boundary_value(id).text, max_table_id);
            return refuse_boundary(text);
        }
        if (!ts_index_id_usable(static_cast<int>(id), user))
            return false;
    }
    return true;
}

// Whether a cell of the given types lies beside cell i (its four sides).
bool beside(const model_state& s, int i, int type_a, int type_b)
{
    const int row = s.cell_row[i];
    const int col = s.cell_col[i];
    const int steps[4][2] = {{-1, 0}, {0, 1}, {1, 0}, {0, -1}};
    for (const auto& d : steps) {
        const int r = row + d[0];
        const int c = col + d[1];
        if (r < 1 || c < 1 || r > s.mask.rows() || c > s.mask.cols())
            continue;
        const int j = s.mask[r][c];
        if (j >= 1 && j <= s.num_cells && (s.boundary_type[j] == type_a || s.boundary_type[j] == type_b))
            return true;
    }
    return false;
}

// A rating-curve cell (types 6 and 7) exchanges with the receiving cells
// (type 99) beside it alone: one without a receiver moves no water, and a
// receiver without one receives none. Both are named, as the run goes on
// without them.
void name_lone_rating_cells(const model_state& s)
{
    for (int i = 1; i <= s.num_cells; ++i) {
        const int type = s.boundary_type[i];
        if ((type == 6 || type == 7) && !beside(s, i, 99, 99))
            reader_echo(
                s, echo_rule::always,
                text_format("Warning: cell %d (row %d, column %d), of overland boundary type %d in table "
                            "OVERLAND_BOUNDARY, has no receiving cell (type 99) beside it: it moves no "
                            "water.\n",
                            i, s.cell_row[i], s.cell_col[i], type));
        else if (type == 99 && !beside(s, i, 6, 7))
            reader_echo(
                s, echo_rule::always,
                text_format("Warning: cell %d (row %d, column %d), a receiving cell (type 99) in table "
                            "OVERLAND_BOUNDARY, has no cell of type 6 or 7 beside it: it receives no "
                            "water.\n",
                            i, s.cell_row[i], s.cell_col[i]));
    }
}

} // namespace

void read_overland_boundary(model_state& s)
{
    if (!s.ov_boundary && !s.xybdyinput_ovdep)
        return;
    const int n = s.num_cells;
    dvector_alloc_zero(s.ov_bc_values_a, n, "ov_bc_values_a");
    dvector_alloc_zero(s.ov_bc_values_b, n, "ov_bc_values_b");
    ivector_alloc_zero(s.boundary_type, n, "boundary_type");
    const bool table = s.mapping_table_given && s.mapping_table_flags[mt_overland_boundary];
    if (!table && !s.xybdyinput_ovdep) {
        error_set(err_ov_boundary_table);
        report_error(error_state);
        name_missing_table(s.mapping_table_given, s.mapping_table_name, "OVERLAND_BOUNDARY");
        return;
    }
    if (table) {
        table_destinations dest{&s.ov_bc_values_a, &s.ov_bc_values_b};
        if (!read_state_mapping_table(s, tc_overland_boundary, dest) || run_stopped())
            return;
        int rating_cells = 0;
        for (int i = 1; i <= n; ++i) {
            const double v = s.ov_bc_values_a[i];
            if (!table_boundary_type(v)) {
                char text[300];
                std::snprintf(text, sizeof text,
                              "Error: cell %d (row %d, column %d) has the overland boundary type %s in table "
                              "OVERLAND_BOUNDARY; the types are 0 to 7 and 99.\n",
                              i, s.cell_row[i], s.cell_col[i], boundary_value(v).text);
                refuse_boundary(text);
                return;
            }
            s.boundary_type[i] = static_cast<int>(v);
            // A free outflow drains by Manning's formula on the cell's slope:
            // at 0 or below it would pass nothing.
            if (s.boundary_type[i] == 1 && !(s.ov_bc_values_b[i] > 0.0)) {
                char text[300];
                std::snprintf(text, sizeof text,
                              "Error: cell %d (row %d, column %d), of overland boundary type 1 in table "
                              "OVERLAND_BOUNDARY, gives the slope %g; a free-outflow slope must be above 0.\n",
                              i, s.cell_row[i], s.cell_col[i], s.ov_bc_values_b[i]);
                refuse_boundary(text);
                return;
            }
            if (s.boundary_type[i] > 5 && s.boundary_type[i] != 99)
                ++rating_cells;
        }
        if (!series_ids_usable(s))
            return;
        if (rating_cells > 0) {
            ivector_alloc_zero(s.face_dir, 4, "face_dir");
            dvector_alloc_zero(s.face_head, 4, "face_head");
            read_ov_rating_curves(s.mapping_table_name, s.ov_rating_curves, s.boundary_type, s.ov_bc_values_b,
                                  n);
            if (run_stopped())
                return;
        }
    }
    // The cells of the XY overland boundary input are head boundaries whose
    // depth the XY points set (their numbers were checked against n). A cell
    // the table gives a boundary of its own would lose it without a word.
    const xy_input& xy = s.cards.xy_in;
    for (const xy_cell_block& b : xy.cell_blocks) {
        if (b.groundwater)
            continue;
        for (int k = b.first; k < b.first + b.count; ++k) {
            const int cell = xy.ovpts[k].cell;
            if (cell < 1 || cell > n)
                continue;
            if (s.boundary_type[cell] != 0) {
                char text[1400];
                std::snprintf(text, sizeof text,
                              "Error: cell %d (row %d, column %d) has the overland boundary type %d in table "
                              "OVERLAND_BOUNDARY and takes its depth from point %d of the xy boundary input "
                              "file %s (XYBDYINPUT_OVDEP): a cell has one overland boundary.\n",
                              cell, s.cell_row[cell], s.cell_col[cell], s.boundary_type[cell], k - b.first + 1,
                              b.path.c_str());
                refuse_boundary(text);
                return;
            }
            s.boundary_type[cell] = 9;
        }
    }
    if (table)
        name_lone_rating_cells(s);
}
