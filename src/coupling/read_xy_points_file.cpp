// Reads the XY output points of the points file: a count, then one line of
// x, y and the inset cell number per point, and nothing more. A file short
// of its points, a line holding more than its values and lines after the
// last point stop the run. A point off this model's grid is warned about
// when the weights are made and takes the nearest active cell.
#include <cstdio>
#include <string_view>
#include <unordered_map>

#include "core/check_count.h"
#include "core/error_state.h"
#include "core/text_parse.h"
#include "coupling/coupling_services.h"

namespace
{

// The points are appended as their lines are read, so the count sizes
// nothing; it must not be negative.
const count_field point_count{"point count", 0, 10000000, 0};

void stop_run()
{
    error_set(err_stop);
    report_error(error_state);
}

} // namespace

// A parent run asked for boundary outputs that it cannot place would end
// with a summary and no boundary file: both failures stop it.
void read_xy_points_file(xy_output& out)
{
    if (out.points_file.empty()) {
        std::printf("Error: filename for XY Output File not specified.\n");
        stop_run();
        return;
    }
    file_rec rec;
    if (!file_rec_open(rec, out.points_file, "r")) {
        std::printf("Error: unable to open the xy output file %s.\n", out.points_file.c_str());
        stop_run();
        return;
    }
    // A byte-order mark would hide the first word; CR line ends alone would
    // make the file one line.
    if (refuse_unreadable_text(rec.fp, "xy output", out.points_file))
        return;
    std::string line, extra;
    // The line that named each inset cell first: the inset takes one value
    // a cell, and refuses a file that names one twice.
    std::unordered_map<int, int> named_on;
    int n = 0;
    std::string_view view;
    if (read_line_rec(line, rec))
        view = line;
    if (const num_status st = pop_int_strict(view, n); st != num_status::ok) {
        std::printf("Error: the point count on line 1 of the xy output file %s %s.\n",
                    out.points_file.c_str(), num_status_text(st));
        stop_run();
        return;
    }
    if (pop_token(view, extra)) {
        std::printf("Error: line 1 of the xy output file %s: \"%s\" follows the point count.\n",
                    out.points_file.c_str(), printable(extra.substr(0, 40)).c_str());
        stop_run();
        return;
    }
    if (!check_count(n, point_count, out.points_file, 1))
        return;
    for (int k = 1; k <= n; ++k) {
        if (!read_line_rec(line, rec)) {
            std::printf(
                "Warning!!! The number of points specified in the xy output file is more than the actual "
                "points in the file.\n");
            std::printf("Error: the xy output file %s holds %d points; line 1 announces %d.\n",
                        out.points_file.c_str(), k - 1, n);
            out.points.clear();
            stop_run();
            return;
        }
        xy_out_point p;
        std::string_view v = line;
        num_status st = pop_double_strict(v, p.x);
        if (st == num_status::ok)
            st = pop_double_strict(v, p.y);
        if (st == num_status::ok)
            st = pop_int_strict(v, p.id);
        const bool more = st == num_status::ok && pop_token(v, extra);
        if (st != num_status::ok || more) {
            if (more)
                std::printf("Error: line %d of the xy output file %s: \"%s\" follows the point's x, y and cell "
                            "id.\n",
                            k + 1, out.points_file.c_str(), printable(extra.substr(0, 40)).c_str());
            else
                std::printf("Error: line %d of the xy output file %s: a value %s (x, y and the cell id are "
                            "expected).\n",
                            k + 1, out.points_file.c_str(), num_status_text(st));
            stop_run();
            out.points.clear();
            return;
        }
        // The id is the inset cell the point's values go to: the inset
        // numbers its cells from 1 and refuses any other.
        if (p.id < 1) {
            std::printf("Error: line %d of the xy output file %s: the cell id %d is not a cell number of the inset "
                        "(they count from 1).\n",
                        k + 1, out.points_file.c_str(), p.id);
            stop_run();
            out.points.clear();
            return;
        }
        const auto [first, fresh] = named_on.emplace(p.id, k + 1);
        if (!fresh) {
            std::printf("Error: lines %d and %d of the xy output file %s both name inset cell %d.\n",
                        first->second, k + 1, out.points_file.c_str(), p.id);
            stop_run();
            out.points.clear();
            return;
        }
        out.points.push_back(p);
    }
    while (read_line_rec(line, rec)) {
        std::string_view v = line;
        if (!pop_token(v, extra))
            continue;
        std::printf("Error: line %d of the xy output file %s: \"%s\" follows the last of the %d points that "
                    "line 1 announces.\n",
                    rec.line_no, out.points_file.c_str(), printable(extra.substr(0, 40)).c_str(), n);
        stop_run();
        out.points.clear();
        return;
    }
}
