// The outlet's drain in the ADE step: Manning's discharge with the outlet
// slope, taken implicitly over each sub-step.
#include <cmath>

#include "overland/ade/ade_route.h"

namespace
{

// Most Newton steps of the outlet drain.
constexpr int max_drain_iterations = 60;

} // namespace

bool outlet_drains(const ade_grid& g)
{
    return !g.chan_routing && g.outlet > 0 && g.outlet <= g.n && !g.fixed_head(g.outlet) &&
           !g.lake_cell(g.outlet);
}

double outlet_blocked_fraction(const ade_grid& g)
{
    const int o = g.outlet;
    return g.block_frac && g.block_frac[o] < 1.0 ? g.block_frac[o] : 0.0;
}

// Depth the outlet drains over dt from depth h, the water standing on
// `open` m2: backward Euler, h' = h - dt Q(h') / open, solved by Newton's
// method (from h, which lies above the root, each step stays above it).
// The drain is then stable at any sub-step, and it leaves the outlet as
// the implicit update of the stiff cells does (at the depth whose discharge
// it drains), so that the outlet joining or leaving those cells does not
// move its water.
double drain_removal(const ade_grid& g, double h, double dt, double open)
{
    if (!(h > 0.0))
        return 0.0;
    double x = h;
    for (int k = 0; k < max_drain_iterations; ++k) {
        const double q = ade_outlet_discharge(g, x);
        const double f = x + dt * q / open - h;
        const double df = 1.0 + dt * 5.0 / 3.0 * q / (x * open);
        const double next = x - f / df;
        const bool done = std::fabs(next - x) <= 1e-13 * h;
        x = next > 0.0 ? next : 0.5 * x;
        if (done)
            break;
    }
    return h - x;
}
