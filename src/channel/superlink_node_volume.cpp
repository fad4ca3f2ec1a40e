// The water an interior node of a superlink holds at a depth, and the depth
// at which it holds a volume: the solver's continuity fills each interior
// node over half of each pipe beside it, and its new depth is the one that
// holds the water the continuity moved.
#include <algorithm>
#include <cmath>

#include "channel/superlink_geometry.h"
#include "channel/superlink_solver.h"
#include "core/model_state.h"

namespace
{

// Volume and width (d volume / d depth) of the node at depth y.
void node_store(const model_state& s, int l, int k, double y, double& v, double& b)
{
    v = s.As[l][k] * y;
    b = s.As[l][k];
    for (int i = k - 1; i <= k; ++i) {
        const double D = s.diameter[l][i], half = s.dxc[l][i] / 2.0;
        section_geom g;
        if (y < D) {
            superlink_section_geom(D, y, s.width[l][i], s.sec_type[l][i], g);
            v += g.area * half;
            b += g.top_width * half;
        } else {
            superlink_section_geom(D, D, s.width[l][i], s.sec_type[l][i], g);
            v += (g.area + 0.01 * D * (y - D)) * half;
            b += 0.01 * D * half;
        }
    }
}

} // namespace

double superlink_node_volume(const model_state& s, int l, int k, double y)
{
    double v, b;
    node_store(s, l, k, y, v, b);
    return v;
}

double superlink_node_depth(const model_state& s, int l, int k, double v, double y0)
{
    // Newton's method kept inside a bracket that halves when a step leaves
    // it; the volume grows with the depth, above the crown along the slot.
    double lo = superlink_min_depth, hi = std::max(2.0 * lo, y0);
    double fv, b;
    node_store(s, l, k, lo, fv, b);
    if (fv >= v)
        return lo;
    for (int n = 0; n < 200; ++n) {
        node_store(s, l, k, hi, fv, b);
        if (fv >= v)
            break;
        lo = hi;
        hi *= 2.0;
    }
    double y = y0 > lo && y0 < hi ? y0 : 0.5 * (lo + hi);
    for (int n = 0; n < 100; ++n) {
        node_store(s, l, k, y, fv, b);
        const double f = fv - v;
        if (f == 0.0)
            return y;
        (f < 0.0 ? lo : hi) = y;
        double next = b > 0.0 ? y - f / b : lo;
        if (!(next > lo && next < hi))
            next = 0.5 * (lo + hi);
        if (std::fabs(next - y) <= 1e-12 * (1.0 + y))
            return next;
        y = next;
    }
    return y;
}
