// The soil-moisture hotstart of the Richards columns holds each column's
// mean water content: the water of the nodes above the bottom node (those
// the soil volume counts) over their depth. A restart fills the same nodes
// with that water, so the column starts with the water the last run left in
// it; the profile's shape is the one the column was set up with.
#include <algorithm>
#include <cmath>

#include "core/model_state.h"
#include "subsurface/infiltration.h"
#include "subsurface/soil_properties.h"

namespace
{

// Half the last decimal of a hotstart's water content (six decimals).
constexpr double hotstart_content_rounding = 5e-7;

// The nodes of cell c the soil volume counts (1..last).
int last_counted_node(const model_state& s, int c)
{
    if (c < 1 || c > s.numcells.size() || c > s.THETA.rows() || c > s.DZ.rows())
        return 0;
    return std::min({s.numcells[c] - 1, s.THETA.cols(), s.DZ.cols()});
}

// Heads of nodes 1..last from their contents; conductivities and
// capacities follow.
void set_heads_from_contents(model_state& s, int c, int last)
{
    const int model = s.richards_c_option;
    for (int k = 1; k <= last; ++k)
        head_from_moisture(s, c, k, model);
    if (model == 1)
        brooks_corey_props(s, c);
    else
        havercamp_props(s, c);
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

bool richards_column_residual(const model_state& s, int c, double& theta)
{
    const int last = std::min(last_counted_node(s, c), s.THETAR.cols());
    double water = 0.0, depth = 0.0;
    for (int k = 1; k <= last; ++k) {
        water += s.THETAR[c][k] * s.DZ[c][k];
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
    // The column keeps the shape of the profile it was set up with (over a
    // water table, the profile of the table's capillary rise) and every node
    // takes the difference between the hotstart's content and the profile's
    // mean: a column that starts uniform (no table) takes the content
    // itself, and one over a table stays in balance with it. A difference
    // within the hotstart's rounding leaves the profile as it is.
    double start = 0.0;
    if (!richards_column_content(s, c, start))
        return;
    const double shift = theta - start;
    if (std::fabs(shift) <= hotstart_content_rounding)
        return;
    // A node at its residual content has no head on its curve: where the
    // shift would take a node there, every node keeps instead the same share
    // of its water above its residual content, which the column's water
    // above its residual gives (the hotstart's content lies above the
    // column's mean residual content).
    double residual = 0.0;
    bool drained = false;
    for (int k = 1; k <= last; ++k)
        drained = drained || s.THETA[c][k] + shift <= s.THETAR[c][k];
    if (drained && richards_column_residual(s, c, residual) && start > residual && theta > residual) {
        const double share = (theta - residual) / (start - residual);
        for (int k = 1; k <= last; ++k)
            s.THETA[c][k] = s.THETAR[c][k] + share * (s.THETA[c][k] - s.THETAR[c][k]);
        set_heads_from_contents(s, c, last);
        return;
    }
    // Every node takes its content within its own residual..saturated range;
    // what a node cannot hold (or lacks) goes to the nodes below it that can.
    double rest = 0.0;
    for (int k = 1; k <= last; ++k) {
        const double want = s.THETA[c][k] + shift;
        const double th = std::min(std::max(want, s.THETAR[c][k]), s.THETAS[c][k]);
        rest += (want - th) * s.DZ[c][k];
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
    set_heads_from_contents(s, c, last);
}
