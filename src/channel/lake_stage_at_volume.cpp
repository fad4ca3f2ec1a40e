// The stage a channel lake's present volume gives. The lake's stage is set
// from its volume before the channel routing, which then moves water in and
// out of it sub-step by sub-step; the routing's faces into and out of the
// lake and the outputs take the stage of the volume it holds. A
// rating-curve lake reads its curve; a lake without one rises over (falls
// off) the cells of its search list as its extent does, the water of the
// cells it would take not counted. Also the water a lake holds above a
// level, which is all it can pour over a crest there.
#include <algorithm>

#include "channel/chan_routing.h"
#include "channel/channel_input.h"
#include "core/model_state.h"

namespace
{

// The ground of entry e of lake k's search list; the stage itself for an
// entry off the grid, which the lake passes over.
double search_ground(const model_state& s, int k, int e, double stage)
{
    const int row = s.lake_search[k][1][e];
    const int col = s.lake_search[k][2][e];
    if (row < 1 || col < 1 || row > s.mask.rows() || col > s.mask.cols())
        return stage;
    const int cell = s.mask[row][col];
    return cell >= 1 && cell <= s.num_cells ? s.ground_elev[cell] : stage;
}

} // namespace

double lake_stage_at_volume(const model_state& s, int k)
{
    double W = s.lake_volume[k] - s.prevlake_volume[k];
    double P = s.lake_elev[k];
    if (W == 0.0)
        return P;
    if (s.yes_defined_curve_lake[k]) {
        int warned = 1; // the routing has warned of a volume beyond the curve
        return lake_rating_interp(k, s.lake_volume[k], s.numrate[k], s.lake_rate_volume[k],
                                  s.lake_rate_elev[k], &warned);
    }
    const double cell_area = s.gridsize * s.gridsize;
    const int np = s.numpts[k];
    int C = s.lake_cells[k];
    double A = s.lake_area[k];
    // A lake without cells takes the first of its list at once.
    while (W > 0.0 && np >= 1) {
        if (C + 1 > np)
            return A > 0.0 ? P + W / A : P; // past the full search list
        const double Q = search_ground(s, k, C + 1, P) - P;
        if (A > 0.0 && W / A < Q)
            return P + W / A;
        ++C;
        P += Q;
        W -= Q * A;
        A = C * cell_area;
    }
    while (W < 0.0 && C >= 1 && A > 0.0) {
        const double d = P - (C <= np ? search_ground(s, k, C, P) : P);
        if (-W / A < d)
            return P + W / A;
        --C;
        W += d * A;
        P -= d;
        A = C * cell_area;
    }
    return P;
}

double lake_water_above(const model_state& s, int k, double level)
{
    const double volume = s.lake_volume[k];
    double above = 0.0;
    if (s.yes_defined_curve_lake[k]) {
        // The curve's volume at the level (its nearest end outside it).
        int warned = 1;
        above = volume - lake_rating_interp(k, level, s.numrate[k], s.lake_rate_elev[k],
                                            s.lake_rate_volume[k], &warned);
    } else {
        // Over each cell it holds, its stage above the higher of the cell's
        // ground and the level, and what it gained or lost since the stage
        // was set.
        const double P = s.lake_elev[k];
        const double cell_area = s.gridsize * s.gridsize;
        above = volume - s.prevlake_volume[k];
        const int C = std::min(s.lake_cells[k], s.numpts[k]);
        for (int e = 1; e <= C; ++e)
            above += std::max(0.0, P - std::max(search_ground(s, k, e, P), level)) * cell_area;
    }
    return std::clamp(above, 0.0, std::max(volume, 0.0));
}
