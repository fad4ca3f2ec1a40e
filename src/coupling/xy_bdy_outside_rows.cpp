// Says when the run lies outside the dated rows of an XY boundary file.
// Outside them the points hold the first or last row's values: what a
// file written by hand may mean, but for a file an outer run wrote, the
// boundary of another time (an outer run that stopped early leaves the
// inset pouring in the depths or discharges of its last row). The rows
// are dated to the minute, and an outer run writes its last row up to one
// output interval before it ends, so a run a minute before the first row
// or an interval and a minute after the last is still within them. The
// message goes to the screen and the run summary, once a file and side.
#include <algorithm>
#include <cstdio>

#include "core/error_state.h"
#include "core/julian.h"
#include "coupling/coupling_services.h"

namespace
{

constexpr double minute = 1.0 / 1440.0;
constexpr double time_tol = 0.01 / 86400.0; // a process's clock tolerance, 0.01 s

const char* const kind_text[] = {"overland depths", "groundwater heads", "stream discharges"};

struct date_text {
    char text[40];
    date_text(double t, bool seconds)
    {
        int y = 0, mo = 0, d = 0, h = 0, mi = 0;
        double sec = 0.0;
        calendar_from_julian(t, y, mo, d, h, mi, sec);
        if (seconds)
            std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", y, mo, d, h, mi,
                          static_cast<int>(sec));
        else
            std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", y, mo, d, h, mi);
    }
};

} // namespace

void xy_bdy_outside_rows(xy_input& in, int kind, double t)
{
    for (xy_file_span& f : in.spans) {
        if (f.kind != kind)
            continue;
        const bool before = !f.said_before && t < f.first - minute - time_tol;
        const bool after =
            !f.said_after && t > f.last + std::max(f.last_interval, minute) + minute + time_tol;
        if (!before && !after)
            continue;
        (before ? f.said_before : f.said_after) = 1;
        char text[1400];
        std::snprintf(text, sizeof text,
                      "Warning: the run at %s lies %s the %s row of the xy boundary input file %s (%s): its "
                      "points hold that row's %s %s.\n",
                      date_text(t, true).text, before ? "before" : "past", before ? "first" : "last",
                      f.path.c_str(), date_text(before ? f.first : f.last, false).text, kind_text[f.kind],
                      before ? "until then" : "from here on");
        print_msg_both(summary_log, text);
    }
}

xy_file_span xy_span_of(const std::string& path, int kind, const time_series& s)
{
    xy_file_span f;
    f.path = path;
    f.kind = kind;
    const std::size_t n = std::min(static_cast<std::size_t>(std::max(s.count, 0)), s.times.size());
    if (n == 0)
        return f;
    f.first = s.times.front();
    f.last = s.times[n - 1];
    f.last_interval = n > 1 ? s.times[n - 1] - s.times[n - 2] : 0.0;
    return f;
}
