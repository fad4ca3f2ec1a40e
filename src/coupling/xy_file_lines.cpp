// The lines of the XY boundary files: header, points, labelled values and
// series blocks.
#include "coupling/xy_file_lines.h"

#include <algorithm>
#include <cstdio>

#include "core/check_count.h"
#include "core/error_state.h"
#include "core/text_parse.h"

namespace
{

// Points of a file: each takes at least a value and its separator on the
// header lines and on every row.
const count_field point_count{"point count", 0, 10000000, 2};

// Every refusal in this file prints its message first and then calls this to stop the run.
void stop_run()
{
    error_set(err_stop);
    report_error(error_state);
}

// Pops labels words off the caller's view so that the values follow. A line with fewer words than
// labels is refused.
bool skip_labels(std::string_view& line, int labels, const std::string& path, int line_no)
{
    std::string word;
    for (int k = 0; k < labels; ++k) {
        if (!pop_token(line, word)) {
            std::printf("Error: line %d of the xy boundary file %s lacks its label word.\n", line_no,
                        path.c_str());
            stop_run();
            return false;
        }
    }
    return true;
}

// Reads exactly n numbers after the label words into out, which is resized to n. With labels 1 and
// n 3, "X 1 2 3" gives {1, 2, 3}; "X 1 2" fails at value 3, and "X 1 2 3 4" fails on "4".
template <class T>
bool label_values(std::string_view line, int labels, int n, std::vector<T>& out, const std::string& path,
                  int line_no)
{
    if (!skip_labels(line, labels, path, line_no))
        return false;
    out.assign(static_cast<std::size_t>(n), T());
    for (int k = 0; k < n; ++k) {
        const num_status st = xy_pop_strict(line, out[static_cast<std::size_t>(k)]);
        if (st != num_status::ok) {
            std::printf("Error: value %d of line %d of the xy boundary file %s %s; the line needs %d values after "
                        "its label words.\n",
                        k + 1, line_no, path.c_str(), num_status_text(st), n);
            stop_run();
            return false;
        }
    }
    std::string extra;
    if (pop_token(line, extra)) {
        std::printf("Error: line %d of the xy boundary file %s holds more than its %d values (\"%s\" follows "
                    "them).\n",
                    line_no, path.c_str(), n, printable(extra).c_str());
        stop_run();
        return false;
    }
    return true;
}

} // namespace

bool xy_open_header(file_rec& rec, const std::string& path, const xy_file_kind& kind)
{
    if (!file_rec_open(rec, path, "r")) {
        std::fputs(kind.open_error.c_str(), stdout);
        std::printf("Error: the xy boundary input file %s cannot be opened; the run cannot go on without the "
                    "boundary it gives.\n",
                    path.c_str());
        stop_run();
        return false;
    }
    // A byte-order mark would hide the first word; CR line ends alone would
    // make the file one line.
    if (refuse_unreadable_text(rec.fp, "xy boundary input", path))
        return false;
    std::string line;
    const bool have = read_line_rec(line, rec) != 0;
    std::string_view first = line;
    std::string word;
    const bool have_word = have && pop_token(first, word);
    const bool match = have_word && (kind.any_case ? same_first_word(word, kind.header) != 0 : word == kind.header);
    if (!match) {
        std::fputs(kind.header_error.c_str(), stdout);
        // After the kind's own header message, a second message tells an empty file, a blank first
        // line and a wrong word apart; the wrong word is cut to 40 characters.
        if (!have)
            std::printf("Error: the xy boundary input file %s is empty; its first line must begin with %s.\n",
                        path.c_str(), kind.header.c_str());
        else if (!have_word)
            std::printf("Error: line 1 of the xy boundary input file %s is blank where %s is expected.\n",
                        path.c_str(), kind.header.c_str());
        else
            std::printf("Error: line 1 of the xy boundary input file %s begins with \"%s\" where %s is "
                        "expected.\n",
                        path.c_str(), printable(word.substr(0, 40), true).c_str(), kind.header.c_str());
        stop_run();
        return false;
    }
    return true;
}

int xy_open_points(file_rec& rec, const std::string& path, const xy_file_kind& kind)
{
    if (!xy_open_header(rec, path, kind))
        return -1;
    std::string line;
    if (!xy_next_line(rec, line, path, "the point count"))
        return -1;
    std::string count_word;
    long long n = 0;
    // A line with no word gives num_status::empty, which is reported like any other parse failure.
    const num_status st = pop_token(line, count_word) ? parse_long_strict(count_word, n) : num_status::empty;
    if (st != num_status::ok) {
        std::printf("Error: the point count on line 2 of the xy boundary file %s %s.\n", path.c_str(),
                    num_status_text(st));
        stop_run();
        return -1;
    }
    if (!check_count(n, point_count, path, 2, rec.fp))
        return -1;
    // No points is only a warning; callers read 0 as nothing to do and go on.
    if (n == 0) {
        std::fputs(kind.no_points.c_str(), stdout);
        return 0;
    }
    return static_cast<int>(n);
}

bool xy_label_reals(std::string_view line, int labels, int n, std::vector<double>& out,
                    const std::string& path, int line_no)
{
    return label_values(line, labels, n, out, path, line_no);
}

bool xy_label_ints(std::string_view line, int labels, int n, std::vector<int>& out, const std::string& path,
                   int line_no)
{
    return label_values(line, labels, n, out, path, line_no);
}

// holds names what the missing line should carry, for the end-of-file message.
bool xy_next_line(file_rec& rec, std::string& line, const std::string& path, const char* holds)
{
    // A line cut at a bound would be refused as short of values it holds.
    if (read_whole_line_rec(line, rec))
        return true;
    // When the read failed because the run was already stopped, the failure has been reported, so
    // no second message is printed.
    if (run_stopped())
        return false; // a line past any bound, refused
    std::printf("Error: the xy boundary file %s ends at line %d, before the line of %s.\n", path.c_str(),
                rec.line_no, holds);
    stop_run();
    return false;
}

// ts_read_columns reads n series columns and returns the first. The next n-1 entries of
// time_series_list are taken as the rest, in column order. The list comes back shorter than n if
// time_series_list ends first, and callers compare its size with n.
std::vector<time_series*> xy_series_block(file_rec& rec, int n, const std::string& prefix,
                                          const std::string& path, const num_field& field)
{
    std::vector<time_series*> series;
    time_series* first = ts_read_columns(rec, n, prefix, path, field);
    if (!first)
        return series;
    // The first series is found by address with a linear walk, so that the walk can go on from it.
    auto it = std::find_if(time_series_list.begin(), time_series_list.end(),
                           [first](const time_series& t) { return &t == first; });
    for (int k = 0; k < n && it != time_series_list.end(); ++k, ++it)
        series.push_back(&*it);
    // Only the first series' row count is checked. When it has no dated rows, the empty list makes
    // the caller add no points.
    if (first->count == 0) {
        std::printf("Error: the xy boundary file %s holds no dated rows before END_TS.\n", path.c_str());
        stop_run();
        series.clear();
    }
    return series;
}
