// Each lake's starting state from its INITWSE: with a rating table its
// volume and area from the table, else the volume of the listed cells under
// the surface; the cells under water are marked as the lake's (one lake a
// cell).
#include <algorithm>
#include <cstdio>
#include <string>
#include <tuple>

#include "channel/chan_reader.h"
#include "channel/channel_input.h"
#include "input/reader_echo.h"

namespace
{

// A cell lies under a lake when its ground is more than this below the
// lake's surface: a cell level with the surface holds no water.
constexpr double lake_wet_margin = 1e-7;

// Marks a cell of lake j (cell 0, outside the watershed, is not a cell),
// listed at entry k of its search list. A cell under two lakes at the start
// is refused: each would count its water, and its rain would reach one.
bool mark_lake_cell(chan_reader& r, int j, int k, int cell)
{
    model_state& s = r.s;
    if (cell < 1 || cell > s.lake_mask.size())
        return true;
    if (s.lake_mask[cell] != 0 && s.lake_mask[cell] != j) {
        const int other = s.lake_mask[cell];
        const int row = s.lake_search[j][1][k];
        const int col = s.lake_search[j][2][k];
        const auto line = [&](int lake) {
            const auto at = r.lake_cell_line.find(std::make_tuple(lake, row, col));
            return at == r.lake_cell_line.end() ? 0 : at->second;
        };
        return fail_at(
            r, line(j), lake_link_of(s, j),
            text_format("the cell at row %d, column %d lies below the INITWSE of lake %d and of lake %d "
                        "(listed on line %d): a cell starts in one lake only",
                        row, col, j, other, line(other)));
    }
    s.lake_mask[cell] = j;
    ++s.lake_cells[j];
    if (r.mlake && s.calc_loss[j] && s.gw_simulation && cell <= s.gwbound.size())
        s.gwbound[cell] = 7;
    return true;
}

} // namespace

bool chan_lake_initial_state(chan_reader& r)
{
    model_state& s = r.s;
    const double cell_area = s.gridsize * s.gridsize;
    for (int j = 1; j <= s.num_lakes; ++j) {
        s.lake_volume[j] = 0.0;
        s.lake_cells[j] = 0;
        s.lake_in_dv[j] = 0.0;
        s.lake_out_dv[j] = 0.0;
        auto cell_of = [&](int k) { return s.mask[s.lake_search[j][1][k]][s.lake_search[j][2][k]]; };
        auto ground = [&](int cell) {
            return cell >= 1 && cell <= s.ground_elev.size() ? s.ground_elev[cell] : 0.0;
        };
        if (s.yes_defined_curve_lake[j]) {
            const int n = s.numrate[j];
            const double* elev = s.lake_rate_elev[j];
            if (n < 1 || s.initwse[j] < std::min(elev[1], elev[n]) ||
                s.initwse[j] > std::max(elev[1], elev[n])) {
                std::printf("Error in the channel input file %s, line %d: the initial water surface (INITWSE "
                            "%.2lf) of "
                            "lake %d lies outside its rating curve (NUMRATE table, %.2lf to %.2lf m).\n",
                            r.f.path.c_str(), r.initwse_line[static_cast<size_t>(j)], s.initwse[j], j,
                            n < 1 ? 0.0 : std::min(elev[1], elev[n]),
                            n < 1 ? 0.0 : std::max(elev[1], elev[n]));
                chan_stop();
                return false;
            }
            s.lake_elev[j] = s.initwse[j];
            s.lake_volume[j] =
                lake_rating_interp(j, s.initwse[j], n, elev, s.lake_rate_volume[j], &s.lake_rating_warned[j]);
            s.lake_area[j] = lake_rating_interp(j, s.lake_volume[j], n, s.lake_rate_volume[j],
                                                s.lake_rate_area[j], &s.lake_rating_warned[j]);
            s.prevlake_volume[j] = s.lake_volume[j];
            for (int k = 1; k <= s.numpts[j]; ++k) {
                const int cell = cell_of(k);
                if ((s.yes_static_lake[j] || ground(cell) + lake_wet_margin < s.initwse[j]) &&
                    !mark_lake_cell(r, j, k, cell))
                    return false;
            }
            continue;
        }
        // Without a rating the lake floods its cells one after another in
        // list order, and the cells under water at the start must be the
        // first of the list: a lower cell after a higher one would lower
        // the stage as the lake rises (and was taken for another lake's).
        for (int k = 2; k <= s.numpts[j]; ++k) {
            const int before = cell_of(k - 1);
            const int cell = cell_of(k);
            if (ground(cell) >= ground(before))
                continue;
            const int row = s.lake_search[j][1][k];
            const int col = s.lake_search[j][2][k];
            const auto at = r.lake_cell_line.find(std::make_tuple(j, row, col));
            const int link = lake_link_of(s, j);
            const std::string why =
                text_format("the cell at row %d, column %d (ground %g m) follows the cell at row %d, "
                            "column %d (ground %g m) in the NUMPTS list of lake %d: a lake without a NUMRATE "
                            "rating floods its cells in list order; list them by rising ground",
                            row, col, ground(cell), s.lake_search[j][1][k - 1], s.lake_search[j][2][k - 1],
                            ground(before), j);
            return fail_at(r, at == r.lake_cell_line.end() ? 0 : at->second, link, why);
        }
        for (int k = 1; k <= s.numpts[j]; ++k) {
            const int cell = cell_of(k);
            if (cell < 1 || ground(cell) + lake_wet_margin >= s.initwse[j])
                continue;
            if (!mark_lake_cell(r, j, k, cell))
                return false;
            s.lake_volume[j] += (s.initwse[j] - ground(cell)) * cell_area;
        }
        s.lake_elev[j] = s.initwse[j];
        s.prevlake_volume[j] = s.lake_volume_last_chan[j] = s.lake_volume[j];
        s.lake_area[j] = s.lake_cells[j] * cell_area;
    }
    return true;
}
