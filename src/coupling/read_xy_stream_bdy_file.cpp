// Reads an XY_STREAM_HYDROGRAPHS file: the crossings' X and Y positions and
// one discharge series per point.
#include <cstdio>
#include <string_view>

#include "core/error_state.h"
#include "core/text_parse.h"
#include "coupling/coupling_services.h"
#include "coupling/xy_file_lines.h"

namespace
{

// A discharge may run either way through a crossing.
const num_field discharge_field{"discharge", -1e7, 1e7};

} // namespace

void read_xy_stream_bdy_file(xy_input& in, const std::string& path)
{
    static const xy_file_kind file_kind{
        "XY_STREAM_HYDROGRAPHS", true, "Error: unable to open stream xy boundary input file.\n",
        "Error: file used for stream xy boundary input file is not of appropriate type. File header does not "
        "match XY_STREAM_HYDROGRAPHS.\n",
        "Warning: No points in the stream xy boundary input file.\n"};
    file_rec rec;
    const int n = xy_open_points(rec, path, file_kind);
    // xy_open_points returns -1 after it has reported a failure and 0 after the no-points warning;
    // in either case nothing is appended.
    if (n <= 0)
        return;
    std::string line;
    std::vector<double> xs, ys;
    if (!xy_next_line(rec, line, path, "X positions") || !xy_label_reals(line, 1, n, xs, path, 3) ||
        !xy_next_line(rec, line, path, "Y positions") || !xy_label_reals(line, 1, n, ys, path, 4))
        return;
    const std::vector<time_series*> series = xy_series_block(rec, n, file_kind.header, path, discharge_field);
    // A list shorter than n means xy_series_block refused the block or ran out of series, so no
    // point is added.
    if (series.size() != static_cast<std::size_t>(n))
        return;
    // New points take slots base..base+n-1: with 3 points already held and n = 2, they fill slots
    // 3 and 4.
    const int base = in.num_st_points;
    xy_stream_point_array_grow(in.stpts, n);
    for (int k = 0; k < n; ++k) {
        xy_stream_point& p = in.stpts[base + k];
        const std::size_t u = static_cast<std::size_t>(k);
        p.link = p.node = 0;
        p.x = xs[u];
        p.y = ys[u];
        p.series = series[u];
        p.explicit_point = 0;
        in.st_origins.push_back("point " + std::to_string(k + 1) + " of the stream xy boundary file " + path);
    }
    in.num_st_points += n;
    // Only the first series sets st_series and dates the file's span; the 2 given to xy_span_of is
    // the stream-discharge kind.
    in.st_series = series.front();
    in.spans.push_back(xy_span_of(path, 2, *series.front()));
}
