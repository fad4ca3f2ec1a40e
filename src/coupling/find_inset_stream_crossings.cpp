// Finds where the channels of the channel input file enter the inset mask
// across its outline, keeps one crossing per link (the one with the largest
// node) and opens the stream hydrograph output with their positions. A
// channel leaving the inset carries the inset's own water out: reporting
// it would feed the inset its outflow a second time.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <vector>

#include "channel/chan_card_lookup.h"
#include "core/error_state.h"
#include "core/text_parse.h"
#include "coupling/coupling_services.h"

namespace
{

struct outline_segment {
    double x0, y0, x1, y1;
};

// The sides of every boundary cell of the inset that face outside the grid
// or a zero cell: top, right, bottom, left, each running clockwise round
// the inset, so the inset lies to the right of it.
std::vector<outline_segment> inset_outline(const xy_output& out)
{
    std::vector<outline_segment> segs;
    if (!out.inset_grid)
        return segs;
    const imat& g = out.inset_grid;
    const double h = out.in_cell_size;
    for (int r = 1; r <= out.in_rows; ++r)
        for (int c = 1; c <= out.in_cols; ++c) {
            if (!inset_boundary_cell(g, out.in_rows, out.in_cols, r, c))
                continue;
            const double x0 = out.in_west + (c - 1) * h;
            const double y0 = out.in_north - (r - 1) * h;
            if (r == 1 || g[r - 1][c] == 0)
                segs.push_back({x0, y0, x0 + h, y0});
            if (c == out.in_cols || g[r][c + 1] == 0)
                segs.push_back({x0 + h, y0, x0 + h, y0 - h});
            if (r == out.in_rows || g[r + 1][c] == 0)
                segs.push_back({x0 + h, y0 - h, x0, y0 - h});
            if (c == 1 || g[r][c - 1] == 0)
                segs.push_back({x0, y0 - h, x0, y0});
        }
    return segs;
}

// True when (x, y) lies in a non-zero cell of the inset mask.
bool inside_inset(const xy_output& out, double x, double y)
{
    const double h = out.in_cell_size;
    const double fr = std::floor((out.in_north - y) / h) + 1.0;
    const double fc = std::floor((x - out.in_west) / h) + 1.0;
    if (!(fr >= 1.0 && fc >= 1.0 && fr <= out.in_rows && fc <= out.in_cols))
        return false;
    return out.inset_grid[static_cast<int>(fr)][static_cast<int>(fc)] != 0;
}

// Parameters of a meeting found within rounding: an outline segment's end
// (an outline corner) met by a channel computes to a hair outside [0, 1].
constexpr double rounding = 1e-9;

// Where channel segment P0-P1 meets outline segment Q0-Q1, as the part u of
// the channel segment up to the meeting: false when they do not meet
// (parallel, or outside either segment; a channel segment starting on the
// outline does not meet it, one ending on it does).
bool channel_meets_outline(double p0x, double p0y, double p1x, double p1y, const outline_segment& q,
                           double& u)
{
    const double l = (p1x - p0x) * (q.y1 - q.y0) - (p1y - p0y) * (q.x1 - q.x0);
    if (l == 0.0)
        return false;
    const double t = ((q.x0 - p0x) * (p1y - p0y) - (q.y0 - p0y) * (p1x - p0x)) / l;
    u = ((q.y0 - p0y) * (q.x1 - q.x0) - (q.x0 - p0x) * (q.y1 - q.y0)) / (-l);
    return t >= -rounding && t <= 1.0 + rounding && u > rounding && u <= 1.0 + rounding;
}

// True when channel segment P0-P1, meeting the outline at part u of its
// length, goes there from outside the inset into it: just before the
// meeting it lies outside the mask's cells and just after inside. At an
// outline corner this tells a channel that enters through the corner from
// one that only touches it from outside, or that passes an inner corner
// from inside to inside.
bool enters_inset(const xy_output& out, double p0x, double p0y, double p1x, double p1y, double u)
{
    const double dx = p1x - p0x, dy = p1y - p0y;
    const double length = std::hypot(dx, dy);
    if (!(length > 0.0))
        return false;
    const double x = p0x + u * dx, y = p0y + u * dy;
    const double step = 1e-6 * out.in_cell_size / length;
    return !inside_inset(out, x - step * dx, y - step * dy) && inside_inset(out, x + step * dx, y + step * dy);
}

} // namespace

bool channel_segment_crosses(double p0x, double p0y, double p1x, double p1y, double q0x, double q0y,
                             double q1x, double q1y)
{
    const double l = (p1x - p0x) * (q1y - q0y) - (p1y - p0y) * (q1x - q0x);
    if (l == 0.0)
        return false; // parallel
    const double t = ((q0x - p0x) * (p1y - p0y) - (q0y - p0y) * (p1x - p0x)) / l;
    const double u = ((q0y - p0y) * (q1x - q0x) - (q0x - p0x) * (q1y - q0y)) / (-l);
    return t >= 0.0 && t <= 1.0 && u > 0.0 && u <= 1.0;
}

void find_inset_stream_crossings(xy_output& out, const std::string& chan_file, const dnode_mat* qp)
{
    out.stream_on = 0;
    out.crossings.clear();
    if (!qp || chan_file.empty() || out.stream_flow_name.empty())
        return;
    out.stream_on = 1;
    out.qp = qp;
    file_rec rec;
    if (!file_rec_open(rec, chan_file, "r")) {
        std::printf(
            "Error: unable to open the .cif file for reading for the stream boundary XY hydrograph ouput "
            "file\n");
        out.stream_on = 0;
        return;
    }
    const std::vector<outline_segment> outline = inset_outline(out);
    std::string line;
    int link = 0, node = 0;
    bool first_point = true;
    int points = 0; // X_Y node points read
    double px = 0.0, py = 0.0;
    while (read_line_rec(line, rec)) {
        // The card words as the channel reader takes them: in any letter
        // case, after blanks or tabs, ending at a blank or tab.
        const chan_card_def* card = chan_card_lookup(line);
        if (!card)
            continue;
        std::string_view v = line;
        if (card->card == chan_card::link) {
            pop_int(v, link);
            first_point = true;
        } else if (card->card == chan_card::node) {
            pop_int(v, node);
        } else if (card->card == chan_card::x_y) {
            double x = 0.0, y = 0.0;
            pop_double(v, x);
            pop_double(v, y);
            ++points;
            if (!first_point) {
                for (const outline_segment& q : outline) {
                    if ((px < std::min(q.x0, q.x1) && x < std::min(q.x0, q.x1)) ||
                        (px > std::max(q.x0, q.x1) && x > std::max(q.x0, q.x1)) ||
                        (py < std::min(q.y0, q.y1) && y < std::min(q.y0, q.y1)) ||
                        (py > std::max(q.y0, q.y1) && y > std::max(q.y0, q.y1)))
                        continue;
                    double u = 0.0;
                    if (!channel_meets_outline(px, py, x, y, q, u) || !enters_inset(out, px, py, x, y, u))
                        continue;
                    const xy_crossing c{0.5 * (px + x), 0.5 * (py + y), link, node - 1};
                    auto it = std::find_if(out.crossings.begin(), out.crossings.end(),
                                           [link](const xy_crossing& k) { return k.link == link; });
                    if (it == out.crossings.end())
                        out.crossings.push_back(c);
                    else if (c.node > it->node)
                        *it = c;
                    break;
                }
            }
            first_point = false;
            px = x;
            py = y;
        }
    }
    file_rec_close(rec);
    // The channels are placed by their X_Y node points alone: without them
    // no crossing is found, and the file would hold no point without a word.
    if (points == 0 && !outline.empty())
        std::printf("Warning: the channel input file %s gives its links no X_Y node points, from which the "
                    "crossings of the inset mask's outline are found: the XY stream hydrograph output "
                    "(XYBDYOUTPUT_STFLOW) holds no point (an inset reading it takes no channel inflow).\n",
                    chan_file.c_str());

    std::printf("TORVA identified %d stream link/nodes as crossing the inset mask boundary.\n",
                static_cast<int>(out.crossings.size()));
    for (const xy_crossing& c : out.crossings)
        std::printf("%d,%d\t", c.link, c.node);
    std::printf("\n");

    if (!file_rec_open(out.stream_flow_file, out.stream_flow_name, "w")) {
        std::printf("Error: unable to open the stream boundary XY hydrograph ouput file\n");
        out.stream_on = 0;
        // The inset reads it: the run stops rather than end without it.
        error_set(err_open_file, "the XY stream hydrograph output (XYBDYOUTPUT_STFLOW)",
                  out.stream_flow_name.c_str());
        return;
    }
    std::FILE* fp = out.stream_flow_file.fp;
    std::fprintf(fp, "XY_STREAM_HYDROGRAPHS\n");
    std::fprintf(fp, "%d\n", static_cast<int>(out.crossings.size()));
    std::fprintf(fp, "X                 \t");
    for (const xy_crossing& c : out.crossings)
        std::fprintf(fp, "   %12.3lf", c.x);
    std::fprintf(fp, "\n");
    std::fprintf(fp, "Y                 \t");
    for (const xy_crossing& c : out.crossings)
        std::fprintf(fp, "   %12.3lf", c.y);
    std::fprintf(fp, "\n");
    std::fflush(fp);
}
