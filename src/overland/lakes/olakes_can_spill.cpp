// Whether an overland lake, or a channel lake over the grid, has water to
// give the land. An overland lake: a lake holding water
// above its initial stage whose stage stands above the water surface of a
// cell beside it that its face lets it reach, or above the crest of a low
// spot at one of its cells and the water across it. Such a lake spills in
// the routing, which runs only while the surface is wet: the land around it
// may have soaked its water up, and the lake would then stand above its
// spill level until the next rain.
#include <algorithm>

#include "core/model_state.h"
#include "overland/overland_steps.h"

namespace
{

// A lake standing this little above where it spills is taken as level with
// it, as the low spots take two surfaces within a millimetre: the flow there
// falls off with the head and would keep the surface awake for hours.
constexpr double spill_head = 0.001; // m
// A lake holding this little above its initial stage has nothing to give.
constexpr double least_spare = 1e-9; // m3

int olake_at(const model_state& s, int cell)
{
    if (!s.overland_lake_on || cell > s.oland_lake_new.size())
        return 0;
    const int k = s.oland_lake_new[cell];
    return k > 0 && k < static_cast<int>(s.oland_lakes.size()) ? k : 0;
}

bool clake_at(const model_state& s, int cell)
{
    return s.chan_lakes && cell <= s.lake_mask.size() && s.lake_mask[cell] > 0;
}

// The water surface of a cell outside the overland lakes.
double land_surface(const model_state& s, int cell)
{
    return s.ground_elev[cell] + s.ov_depth[cell];
}

bool has_water(const model_state& s, int k)
{
    return olake_spare_water(s.oland_lakes[static_cast<size_t>(k)]) > least_spare;
}

// Lake cell l at stage L spills onto its neighbour c across the face whose
// upper or left cell is `upper` (whose embankment bit `bit` closes it).
bool face_spills(const model_state& s, int l, int c, int upper, int bit, int side_l, int side_c, double L)
{
    if (c == 0 || olake_at(s, c) || clake_at(s, c))
        return false;
    if (s.dike_map_given && upper <= s.dike_mask.size() && (s.dike_mask[upper] & bit))
        return false;
    const bool explicit_scheme = s.overtype == 1;
    if (explicit_scheme) {
        // The explicit pass gives a wetland cell the lake's water on its own
        // water only.
        if (s.wetlands_on && c <= s.wetland_mask.size() && s.wetland_mask[c] >= 1)
            return false;
    } else if (s.ovr_flow_block && s.ovr_flow_block_frac.rows() >= std::max(l, c) &&
               s.ovr_flow_block_frac.cols() >= 4 &&
               std::max(s.ovr_flow_block_frac[l][side_l], s.ovr_flow_block_frac[c][side_c]) >= 1.0) {
        return false; // the ADE faces are narrowed by the blocked sides
    }
    // Out of the lake the ADE face carries the lake's water over its cell's
    // ground and retention.
    double floor = land_surface(s, c);
    if (!explicit_scheme && s.retent_dep.size() >= l)
        floor = std::max(floor, s.ground_elev[l] + s.retent_dep[l]);
    return L > floor + spill_head;
}

bool low_spot_spills(const model_state& s, const lowspot_rec& spot)
{
    const int rows = std::min(s.num_rows, s.mask.rows());
    const int cols = std::min(s.num_cols, s.mask.cols());
    int row = 0, col = 0;
    if (!lowspot_across(spot, row, col) || spot.row < 1 || spot.col < 1 || spot.row > rows || spot.col > cols ||
        row < 1 || col < 1 || row > rows || col > cols)
        return false;
    const int c = s.mask[spot.row][spot.col];
    const int a = s.mask[row][col];
    if (c < 1 || a < 1 || c > s.num_cells || a > s.num_cells)
        return false;
    for (const int side : {c, a}) {
        const int k = olake_at(s, side);
        const int other = side == c ? a : c;
        if (!k || !has_water(s, k) || olake_at(s, other) == k)
            continue;
        const double L = s.oland_lakes[static_cast<size_t>(k)].stage;
        double g = land_surface(s, other);
        if (const int j = olake_at(s, other))
            g = s.oland_lakes[static_cast<size_t>(j)].stage;
        else if (clake_at(s, other) && s.lake_mask[other] <= s.lake_elev.size())
            g = s.lake_elev[s.lake_mask[other]];
        if (L > std::max(g, spot.elevation) + spill_head)
            return true;
    }
    return false;
}

} // namespace

bool olakes_can_spill(const model_state& s)
{
    const int n = s.num_cells;
    if (!s.overland_lake_on || n < 1 || s.oland_lake_new.size() < n || s.ground_elev.size() < n ||
        s.ov_depth.size() < n || s.rightcon.size() < n || s.belowcon.size() < n || s.leftcon.size() < n ||
        s.abovecon.size() < n)
        return false;
    bool any = false;
    for (size_t k = 1; k < s.oland_lakes.size() && !any; ++k)
        any = has_water(s, static_cast<int>(k));
    if (!any)
        return false;
    // Sides 1 top, 2 right, 3 bottom, 4 left; a face's embankment is that
    // of its upper or left cell.
    const auto cell_spills = [&s](int i, double L) {
        return face_spills(s, i, s.rightcon[i], i, 2, 2, 4, L) || face_spills(s, i, s.belowcon[i], i, 4, 3, 1, L) ||
               face_spills(s, i, s.leftcon[i], s.leftcon[i], 2, 4, 2, L) ||
               face_spills(s, i, s.abovecon[i], s.abovecon[i], 4, 1, 3, L);
    };
    const int lakes = static_cast<int>(s.oland_lakes.size()) - 1;
    if (s.oland_lake_next.size() == n && s.oland_lake_first.size() >= lakes) {
        // Each lake's own cells, from its list.
        for (int k = 1; k <= lakes; ++k) {
            if (!has_water(s, k))
                continue;
            const double L = s.oland_lakes[static_cast<size_t>(k)].stage;
            for (int i = s.oland_lake_first[k]; i != 0; i = s.oland_lake_next[i])
                if (olake_at(s, i) == k && cell_spills(i, L))
                    return true;
        }
    } else {
        for (int i = 1; i <= n; ++i) {
            const int k = olake_at(s, i);
            if (k && has_water(s, k) && cell_spills(i, s.oland_lakes[static_cast<size_t>(k)].stage))
                return true;
        }
    }
    if (s.dike_map_given && s.lowspot_file_given) {
        const int count = std::min(s.lowspot_count, static_cast<int>(s.lowspots.size()) - 1);
        for (int k = 1; k <= count; ++k)
            if (low_spot_spills(s, s.lowspots[static_cast<size_t>(k)]))
                return true;
    }
    return false;
}

bool clakes_can_spill(const model_state& s)
{
    const int n = s.num_cells;
    if (!s.chan_lakes || n < 1 || s.lake_mask.size() < n || s.ground_elev.size() < n || s.ov_depth.size() < n ||
        s.rightcon.size() < n || s.belowcon.size() < n || s.leftcon.size() < n || s.abovecon.size() < n)
        return false;
    const auto cell_spills = [&s](int i, double L) {
        return face_spills(s, i, s.rightcon[i], i, 2, 2, 4, L) || face_spills(s, i, s.belowcon[i], i, 4, 3, 1, L) ||
               face_spills(s, i, s.leftcon[i], s.leftcon[i], 2, 4, 2, L) ||
               face_spills(s, i, s.abovecon[i], s.abovecon[i], 4, 1, 3, L);
    };
    const int lakes = std::min({s.num_lakes, s.lake_elev.size(), s.minwse.size()});
    const auto above_min = [&s, lakes](int k) { return k >= 1 && k <= lakes && s.lake_elev[k] > s.minwse[k]; };
    // A lake holds only cells of its search list: those are looked at, not
    // the whole grid (the sleeping surface of a long-term run asks at every
    // base step).
    if (!s.lake_search.empty() && s.lake_search.dim1() >= lakes && s.lake_search.dim2() >= 2 &&
        s.numpts.size() >= lakes) {
        for (int k = 1; k <= lakes; ++k) {
            if (!above_min(k))
                continue;
            const int points = std::min(s.numpts[k], s.lake_search.dim3());
            for (int p = 1; p <= points; ++p) {
                const int row = s.lake_search[k][1][p];
                const int col = s.lake_search[k][2][p];
                if (row < 1 || col < 1 || row > s.mask.rows() || col > s.mask.cols())
                    continue;
                const int i = s.mask[row][col];
                if (i >= 1 && i <= n && s.lake_mask[i] == k && cell_spills(i, s.lake_elev[k]))
                    return true;
            }
        }
        return false;
    }
    for (int i = 1; i <= n; ++i) {
        const int k = s.lake_mask[i];
        if (above_min(k) && cell_spills(i, s.lake_elev[k]))
            return true;
    }
    return false;
}
