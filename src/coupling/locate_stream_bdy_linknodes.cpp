// Places the stream boundary points on the channel network. A point given
// by link and node must name a node of a routed link; a point given by X
// and Y takes the routed node whose reach (node point n to n + 1 of the
// channel input file's X_Y lines) passes nearest to it, the node a parent
// model's crossing at that reach reports; node points without an X_Y line
// take no part. A point farther than a cell from
// every channel cell is named on the screen with its distance.
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/error_state.h"
#include "coupling/coupling_services.h"

namespace
{

// Lake and structure links route no node discharge.
bool routed_kind(int type)
{
    return (type & (32 | 64)) == 0;
}

double distance_to_reach(double px, double py, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax, dy = by - ay;
    const double len2 = dx * dx + dy * dy;
    double u = len2 > 0.0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0.0;
    u = u < 0.0 ? 0.0 : (u > 1.0 ? 1.0 : u);
    return std::hypot(px - (ax + u * dx), py - (ay + u * dy));
}

// True when the channel file gives node point k of link l a position. A
// node point without one holds (0, 0), which is no place on the channel.
bool positioned(const stream_network_view& net, int k, int l)
{
    if (net.xy_given)
        return (*net.xy_given)[k][l] != 0;
    return (*net.lnx)[k][l] != 0.0 || (*net.lny)[k][l] != 0.0;
}

// The number of node points of the link given a position.
int positions(const stream_network_view& net, int l)
{
    int given = 0;
    for (int k = 1; k <= (*net.node_points)[l]; ++k)
        given += positioned(net, k, l) ? 1 : 0;
    return given;
}

// True when the cell holding (x, y), or one of the eight around it, is a
// channel cell. Without the grid every point passes.
bool at_channel(const stream_network_view& net, double x, double y)
{
    if (!net.mask || !net.channel_cell || !(net.cell_size > 0.0))
        return true;
    const imat& mask = *net.mask;
    const double fr = std::floor((net.north - y) / net.cell_size) + 1.0;
    const double fc = std::floor((x - net.west) / net.cell_size) + 1.0;
    // Far off the grid (or not finite) touches no cell of it.
    if (!(fr >= 0.0 && fr <= mask.rows() + 1.0 && fc >= 0.0 && fc <= mask.cols() + 1.0))
        return false;
    const int r = static_cast<int>(fr), c = static_cast<int>(fc);
    const std::vector<char>& channel = *net.channel_cell;
    for (int i = r - 1; i <= r + 1; ++i)
        for (int j = c - 1; j <= c + 1; ++j) {
            if (i < 1 || i > mask.rows() || j < 1 || j > mask.cols())
                continue;
            const int g = mask[i][j];
            if (g >= 1 && static_cast<std::size_t>(g) < channel.size() &&
                channel[static_cast<std::size_t>(g)])
                return true;
        }
    return false;
}

// Names the file and line of point k after the message of its refusal.
bool stop(const xy_input& in, int k)
{
    if (static_cast<std::size_t>(k) < in.st_origins.size())
        std::printf("Error: the point is given by %s.\n", in.st_origins[static_cast<std::size_t>(k)].c_str());
    error_set(err_stop);
    return false;
}

} // namespace

bool locate_stream_bdy_linknodes(xy_input& in, const stream_network_view& net)
{
    const ivec& nodes = *net.nodes;
    const ivec& points = *net.node_points;
    const ivec& type = *net.link_type;
    bool by_position = false;
    for (int k = 0; k < in.num_st_points; ++k)
        by_position = by_position || !in.stpts[k].explicit_point;
    // A link placed only in part is placed by those node points alone:
    // say so, as a point may then fall on a neighbouring reach or link.
    for (int l = 1; by_position && l <= net.num_links; ++l) {
        const int given = routed_kind(type[l]) ? positions(net, l) : 0;
        if (given > 0 && given < points[l])
            std::printf("Warning: link %d has X_Y positions on %d of its %d node points in the channel input "
                        "file; the stream xy boundary points given by position are placed by those alone.\n",
                        l, given, points[l]);
    }
    for (int k = 0; k < in.num_st_points; ++k) {
        xy_stream_point& p = in.stpts[k];
        if (p.explicit_point) {
            if (p.link < 1 || p.link > net.num_links || !routed_kind(type[p.link]) || p.node < 1 ||
                p.node > nodes[p.link]) {
                std::printf("Error: stream xy boundary point %d: link %d node %d is not a node of a routed "
                            "channel link.\n",
                            k + 1, p.link, p.node);
                return stop(in, k);
            }
            continue;
        }
        double best = std::numeric_limits<double>::infinity();
        for (int l = 1; l <= net.num_links; ++l) {
            if (!routed_kind(type[l]))
                continue;
            for (int n = 1; n <= nodes[l]; ++n) {
                // A reach with one end placed is taken as that end alone.
                int a = n, b = n + 1 <= points[l] ? n + 1 : n;
                if (!positioned(net, a, l))
                    a = b;
                if (!positioned(net, b, l))
                    b = a;
                if (!positioned(net, a, l))
                    continue;
                const double d = distance_to_reach(p.x, p.y, (*net.lnx)[a][l], (*net.lny)[a][l],
                                                   (*net.lnx)[b][l], (*net.lny)[b][l]);
                if (d < best) {
                    best = d;
                    p.link = l;
                    p.node = n;
                }
            }
        }
        if (best == std::numeric_limits<double>::infinity()) {
            std::printf("Error: stream xy boundary point %d at (%.3f, %.3f) cannot be placed on the channel "
                        "network: no routed link has X_Y node points in the channel input file.\n",
                        k + 1, p.x, p.y);
            return stop(in, k);
        }
        if (!at_channel(net, p.x, p.y)) {
            // A parent much coarser than the inset writes its crossing at the
            // midpoint of its own reach, which can lie several inset cells
            // from the inset's channel, so such a point is taken, and named.
            std::printf(
                "Warning: stream xy boundary point %d at (%.3f, %.3f) lies %.1f m from the nearest routed "
                "reach (link %d, node %d), in no channel cell of the grid-stream file and in no cell "
                "next to one (cells of %g m); its discharge enters that node.\n",
                k + 1, p.x, p.y, best, p.link, p.node, net.cell_size);
            if (static_cast<std::size_t>(k) < in.st_origins.size())
                std::printf("Warning: the point is given by %s.\n",
                            in.st_origins[static_cast<std::size_t>(k)].c_str());
        }
    }
    std::printf("TORVA placed %d stream xy boundary points on link/nodes.\n", in.num_st_points);
    for (int k = 0; k < in.num_st_points; ++k)
        std::printf("%d,%d\t", in.stpts[k].link, in.stpts[k].node);
    std::printf("\n");
    return true;
}

void apply_st_xy_bdy(xy_input& in, dnode_mat& inflow, double t)
{
    xy_bdy_outside_rows(in, 2, t);
    for (int k = 0; k < in.num_st_points; ++k)
        inflow[in.stpts[k].node][in.stpts[k].link] = 0.0;
    for (int k = 0; k < in.num_st_points; ++k) {
        const xy_stream_point& p = in.stpts[k];
        if (!p.series)
            continue; // reported when its series was not found
        const double q = ts_value_at(t, p.series);
        // The points are inflow boundaries: a discharge back toward the outer
        // model (negative) brings no water in.
        if (q > 0.0)
            inflow[p.node][p.link] += q;
    }
}
