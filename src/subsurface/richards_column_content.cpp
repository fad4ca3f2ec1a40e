// The soil-moisture hotstart of the Richards columns holds each column's
// mean water content: the water of the nodes above the bottom node (those
// the soil volume counts) over their depth. A restart fills the same nodes
// with that water, so the column starts with the water the last run left in
// it; the profile's shape is not kept.
#include <algorithm>

#include "core/model_state.h"
#include "subsurface/infiltration.h"
#include "subsurface/soil_properties.h"

namespace
{

// The nodes of cell c the soil volume counts (1..last).
int last_counted_node(const model_state& s, int c)
{
    if (c < 1 || c > s.numcells.size() || c > s.THETA.rows() || c > s.DZ.rows())
        return 0;
    return std::min({s.numcells[c] - 1, s.THETA.cols(), s.DZ.cols()});
}

} // namespace

bool richards_column_content(const model_state& s, int c, double& theta)
{
    const int last = last_counted_node(s, c);
    double water = 0.0, depth = 0.0;
    for (int k = 1; k <= last; ++k) {
        water += s.THETA[c][k] * s.DZ[c][k];
        depth += s.DZ[c][k];
    }
    if (depth <= 1e-16)
        return false;
    theta = water / depth;
    return true;
}

void fill_richards_column(model_state& s, int c, double theta)
{
    const int last = last_counted_node(s, c);
    if (last < 1)
        return;
    // Every node takes the content within its own residual..saturated range;
    // what a node cannot hold (or lacks) goes to the nodes below it that can.
    double rest = 0.0;
    for (int k = 1; k <= last; ++k) {
        const double th = std::min(std::max(theta, s.THETAR[c][k]), s.THETAS[c][k]);
        rest += (theta - th) * s.DZ[c][k];
        s.THETA[c][k] = th;
    }
    for (int k = 1; k <= last && (rest > 1e-12 || rest < -1e-12); ++k) {
        const double dz = s.DZ[c][k];
        if (dz <= 1e-16)
            continue;
        const double room = rest > 0.0 ? (s.THETAS[c][k] - s.THETA[c][k]) * dz : (s.THETAR[c][k] - s.THETA[c][k]) * dz;
        const double moved = rest > 0.0 ? std::min(rest, room) : std::max(rest, room);
        s.THETA[c][k] += moved / dz;
        rest -= moved;
    }
    const int model = s.richards_c_option;
    for (int k = 1; k <= last; ++k)
        head_from_moisture(s, c, k, model);
    if (model == 1)
        brooks_corey_props(s, c);
    else
        havercamp_props(s, c);
}
