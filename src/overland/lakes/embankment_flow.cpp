// Flow over the low spots of embankments: a broad-crested weir between a
// cell and its neighbour across one side. Also the depth-dependent Manning
// roughness shared by the overland schemes.
#include <algorithm>
#include <cmath>

#include "channel/chan_routing.h"
#include "core/model_state.h"
#include "overland/overland_steps.h"

namespace
{

constexpr double weir_coefficient = 1.48; // m^0.5/s

// Cell number at a grid position, 0 outside the grid or the watershed.
int cell_at(const model_state& s, int row, int col)
{
    if (row < 1 || col < 1 || row > s.num_rows || col > s.num_cols)
        return 0;
    if (row > s.mask.rows() || col > s.mask.cols())
        return 0;
    return s.mask[row][col];
}

int olake_of(const model_state& s, int cell)
{
    if (!s.overland_lake_on || s.oland_lake_new.size() < cell)
        return 0;
    const int k = s.oland_lake_new[cell];
    return k > 0 && k < static_cast<int>(s.oland_lakes.size()) ? k : 0;
}

int clake_of(const model_state& s, int cell)
{
    if (!s.chan_lakes || s.lake_mask.size() < cell)
        return 0;
    const int k = s.lake_mask[cell];
    return k > 0 && k <= s.num_lakes && k <= s.lake_elev.size() && k <= s.lake_volume.size() &&
                   k <= s.lake_in_dv.size() && k <= s.lake_out_dv.size()
               ? k
               : 0;
}

bool fixed_head_cell(const model_state& s, int cell)
{
    if (!s.ov_boundary || s.boundary_type.size() < cell)
        return false;
    const int t = s.boundary_type[cell];
    return t == 2 || t == 3 || t == 9;
}

double water_surface(const model_state& s, int cell)
{
    if (const int k = olake_of(s, cell))
        return s.oland_lakes[static_cast<size_t>(k)].stage;
    if (const int k = clake_of(s, cell))
        return s.lake_elev[k];
    return s.ground_elev[cell] + s.ov_depth[cell];
}

// The area over which a volume given or taken moves the cell's surface
// within the step: its open part, or 0 for a lake or a held surface, whose
// stage does not follow the cell's water here.
double surface_area(const model_state& s, int cell, double area)
{
    if (olake_of(s, cell) || clake_of(s, cell) || fixed_head_cell(s, cell))
        return 0.0;
    return area * cell_open_fraction(s, cell);
}

// The open-water area of the lake over `cell` (0: none). A lake's stage
// holds within the step but follows its water from one step to the next.
double lake_area_of(const model_state& s, int cell, double area)
{
    if (const int k = olake_of(s, cell))
        return s.oland_lakes[static_cast<size_t>(k)].num_cells * area;
    if (const int k = clake_of(s, cell))
        return k <= s.lake_area.size() ? s.lake_area[k] : 0.0;
    return 0.0;
}

// The most a step may pass from the surface `high` to the surface `low`:
// what brings them level. A weir flow far longer than that would carry the
// higher side's water past the level and back again at the next step. Two
// held surfaces are not limited.
double level_volume(double high, double low, double src_area, double dst_area)
{
    if (src_area <= 0.0 && dst_area <= 0.0)
        return HUGE_VAL;
    if (src_area <= 0.0)
        return (high - low) * dst_area;
    if (dst_area <= 0.0)
        return (high - low) * src_area;
    return (high - low) * src_area * dst_area / (src_area + dst_area);
}

// The water overland lake k holds above the crest: over each of its cells,
// its stage above the higher of the cell's ground and the crest, and what
// came in or fell on it within the step. A lake gives a low spot no more,
// as a cell gives no more than its water above the crest.
double olake_above_crest(const model_state& s, int k, double crest, double area)
{
    const ov_lake& lake = s.oland_lakes[static_cast<size_t>(k)];
    double above = lake.volume_in + lake.step_rain;
    const int n = std::min({s.num_cells, s.oland_lake_new.size(), s.ground_elev.size()});
    if (s.oland_lake_next.size() == n && s.oland_lake_first.size() >= k) {
        // Its cells in cell order, from its list.
        for (int i = s.oland_lake_first[k]; i != 0; i = s.oland_lake_next[i])
            above += std::max(0.0, lake.stage - std::max(s.ground_elev[i], crest)) * area;
    } else {
        for (int i = 1; i <= n; ++i)
            if (s.oland_lake_new[i] == k)
                above += std::max(0.0, lake.stage - std::max(s.ground_elev[i], crest)) * area;
    }
    return std::max(0.0, above);
}

} // namespace

void embankment_flow(model_state& s, double dt, double& out_vol, double& in_vol)
{
    const double dx = s.gridsize;
    const double area = dx * dx;
    const int n = s.num_cells;
    if (s.ov_depth.size() < n || s.ground_elev.size() < n)
        return;
    const bool mark = s.low_spot_flow_cell.size() >= n;
    const int count = std::min(s.lowspot_count, static_cast<int>(s.lowspots.size()) - 1);
    for (int k = 1; k <= count; ++k) {
        lowspot_rec& spot = s.lowspots[static_cast<size_t>(k)];
        spot.step_passed = 0.0;
        const int c = cell_at(s, spot.row, spot.col);
        int row = 0;
        int col = 0;
        if (!lowspot_across(spot, row, col))
            continue;
        const int a = cell_at(s, row, col);
        if (c <= 0 || a <= 0 || c > n || a > n)
            continue;

        const double l = water_surface(s, c);
        const double g = water_surface(s, a);
        const double crest = spot.elevation;
        if (!(std::fabs(l - g) > 0.001 && (l > crest || g > crest)))
            continue;
        if (mark)
            s.low_spot_flow_cell[c] = s.low_spot_flow_cell[a] = 1;

        const double q = weir_coefficient * (spot.fraction * dx) * std::pow(std::max(l, g) - crest, 1.5);
        spot.discharge = q;
        const int src = l > g ? c : a;
        const int dst = l > g ? a : c;
        const double src_surface = std::max(l, g);
        double src_area = surface_area(s, src, area);
        double dst_area = surface_area(s, dst, area);
        if (src_area <= 0.0 && dst_area <= 0.0) {
            // Neither surface moves within the step: a lake beside a held
            // surface (or another lake) takes or gives no more than brings
            // it level with it, which it would overshoot and pour back at
            // the next step.
            src_area = lake_area_of(s, src, area);
            dst_area = lake_area_of(s, dst, area);
        }
        double vol = std::min(q * dt, level_volume(src_surface, std::min(l, g), src_area, dst_area));

        // The source gives what it can.
        if (const int lk = olake_of(s, src)) {
            // A lake gives at most its water above its initial stage and
            // above the crest.
            ov_lake& lake = s.oland_lakes[static_cast<size_t>(lk)];
            vol = std::min({vol, olake_spare_water(lake), olake_above_crest(s, lk, crest, area)});
            lake.volume_in -= vol;
        } else if (const int lk = clake_of(s, src)) {
            // A channel lake gives at most its water above the crest.
            vol = std::min(vol, lake_water_above(s, lk, crest));
            s.lake_out_dv[lk] += vol;
            s.lake_volume[lk] -= vol;
        } else if (fixed_head_cell(s, src)) {
            in_vol += vol;
        } else {
            // A cell's water stands on its open part (OVR_FLOW_BLOCK).
            const double wet = area * cell_open_fraction(s, src);
            double d = vol / wet;
            d = std::min(d, src_surface - crest);
            d = std::min(d, s.ov_depth[src]);
            d = std::max(d, 0.0);
            s.ov_depth[src] -= d;
            vol = d * wet;
        }

        // The receiver takes exactly that.
        if (const int lk = olake_of(s, dst)) {
            s.oland_lakes[static_cast<size_t>(lk)].volume_in += vol;
        } else if (const int lk = clake_of(s, dst)) {
            s.lake_in_dv[lk] += vol;
            s.lake_volume[lk] += vol;
        } else if (fixed_head_cell(s, dst)) {
            out_vol += vol;
        } else {
            s.ov_depth[dst] += vol / (area * cell_open_fraction(s, dst));
        }
        if (s.ov_con_trans)
            spot.passed += src == c ? vol : -vol;
        spot.step_passed += src == c ? vol : -vol;

        for (const int cell : {c, a}) {
            if (s.ov_depth[cell] < 0.0) {
                s.ov_cleanup_volume -= s.ov_depth[cell] * area * cell_open_fraction(s, cell);
                s.ov_depth[cell] = 0.0;
            }
        }
    }
}

void effective_roughness(int n, const double* nb, const double* b, const double* h, double* out)
{
    for (int i = 1; i <= n; ++i)
        out[i] = effective_roughness(nb[i], b[i], h[i]);
}
