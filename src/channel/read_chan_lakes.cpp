// The lake pass over the channel input file: each lake link's cards (MLAKE,
// STATIC_LAKE, MINWSE, INITWSE, MAXWSE), its rating table (NUMRATE rows of
// elevation, volume and area) and its cells (NUMPTS row and column pairs,
// ten to a line), then each lake's starting state.
#include <algorithm>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "channel/chan_reader.h"
#include "core/text_parse.h"
#include "input/reader_echo.h"
#include "overland/lakes/lake_files.h"

namespace
{

// Row and column pairs on one line of a NUMPTS list (the last line holds
// the rest).
constexpr int lake_cells_per_line = 10;

// ---- lakes ------------------------------------------------------------------

// A lake cell lies in the watershed and is listed once by its lake: a cell
// outside the mask would be dropped without a word, and a cell listed twice
// would count twice in the lake's area and volume.
bool lake_cell_fits(chan_reader& r, const chan_card_def& d, int lake, int row, int col)
{
    if (r.s.mask[row][col] < 1)
        return chan_fail(
            r.f, &d,
            text_format("the cell at row %d, column %d of lake %d lies outside the watershed mask; "
                        "list only cells of the watershed",
                        row, col, lake));
    const auto [at, fresh] = r.lake_cell_line.emplace(std::make_tuple(lake, row, col), r.f.line_no);
    if (fresh)
        return true;
    return chan_fail(
        r.f, &d,
        text_format("the cell at row %d, column %d is listed twice by lake %d (first on line %d)", row, col,
                    lake, at->second));
}

// NUMRATE and its rows of elevation, volume and area.
bool read_rating_table(chan_reader& r, const chan_card_def* d, std::string_view& rest, int lake)
{
    model_state& s = r.s;
    chan_file& f = r.f;
    bool ok = chan_take_int(f, *d, rest, 1, s.numrate[lake]);
    if (ok && s.numrate[lake] > s.lake_rate_elev.cols())
        return layout_error(r, "NUMRATE");
    s.yes_defined_curve_lake[lake] = 1;
    for (int k = 1; ok && k <= s.numrate[lake]; ++k) {
        std::string_view row;
        if (!chan_next_line(f)) {
            std::printf("Error in the channel input file %s: end of file in the NUMRATE table of lake %d "
                        "(%d of %d lines read).\n",
                        f.path.c_str(), lake, k - 1, s.numrate[lake]);
            chan_stop();
            return false;
        }
        row = f.line;
        ok = chan_take_real(f, *d, row, 1, value_limit::real, s.lake_rate_elev[lake][k]) &&
             chan_take_real(f, *d, row, 2, value_limit::nonneg, s.lake_rate_volume[lake][k]) &&
             chan_take_real(f, *d, row, 3, value_limit::nonneg, s.lake_rate_area[lake][k]);
        if (std::string extra; ok && pop_token(row, extra))
            return chan_fail(f, d,
                             text_format("rating row %d of lake %d holds \"%s\" after its elevation, "
                                         "volume and area",
                                         k, lake, extra.c_str()));
        // The curve is read both ways (elevation to volume, volume to
        // area): elevations rise and volumes do not fall.
        if (ok && k > 1 && s.lake_rate_elev[lake][k] <= s.lake_rate_elev[lake][k - 1])
            return chan_fail(f, d,
                             text_format("the elevation %g of rating row %d of lake %d is not above the "
                                         "row before it (%g)",
                                         s.lake_rate_elev[lake][k], k, lake, s.lake_rate_elev[lake][k - 1]));
        if (ok && k > 1 && s.lake_rate_volume[lake][k] < s.lake_rate_volume[lake][k - 1])
            return chan_fail(f, d,
                             text_format("the volume %g of rating row %d of lake %d is below the row "
                                         "before it (%g)",
                                         s.lake_rate_volume[lake][k], k, lake,
                                         s.lake_rate_volume[lake][k - 1]));
        // Once the rating holds water, each higher row holds more: over a
        // stretch of one volume the stage that volume gives is not one
        // level, and a lake started inside it jumped to an end of it with
        // no water moved. Empty bottom rows (0 m3 at several elevations)
        // stay: a lake at 0 m3 stands at the lowest of them.
        if (ok && k > 1 && s.lake_rate_volume[lake][k] > 0.0 &&
            s.lake_rate_volume[lake][k] == s.lake_rate_volume[lake][k - 1])
            return chan_fail(f, d,
                             text_format("rating rows %d and %d of lake %d hold the same volume %g at %g and "
                                         "%g m: above its empty bottom rows a rating holds more water at "
                                         "each higher row",
                                         k - 1, k, lake, s.lake_rate_volume[lake][k],
                                         s.lake_rate_elev[lake][k - 1], s.lake_rate_elev[lake][k]));
    }
    return ok;
}

// NUMPTS and its cells, ten row and column pairs to a line.
bool read_lake_cells(chan_reader& r, const chan_card_def* d, std::string_view& rest, int lake)
{
    model_state& s = r.s;
    chan_file& f = r.f;
    bool ok = chan_take_int(f, *d, rest, 1, s.numpts[lake]);
    if (ok && s.numpts[lake] > s.lake_search.dim3())
        return layout_error(r, "NUMPTS");
    std::string_view row;
    // A line of cells holds up to ten row and column pairs, the last
    // line the rest: nothing may follow them.
    const auto line_done = [&] {
        std::string extra;
        if (!pop_token(row, extra))
            return true;
        return chan_fail(f, d,
                         text_format("\"%s\" follows the cells of this line (lake %d, %d cells: ten "
                                     "row and column pairs a line)",
                                     extra.c_str(), lake, s.numpts[lake]));
    };
    for (int k = 1; ok && k <= s.numpts[lake]; ++k) {
        if ((k - 1) % lake_cells_per_line == 0) {
            if (k > 1 && !line_done())
                return false;
            if (!chan_next_line(f)) {
                std::printf("Error in the channel input file %s: end of file in the NUMPTS cells of lake %d "
                            "(%d of %d cells read).\n",
                            f.path.c_str(), lake, k - 1, s.numpts[lake]);
                chan_stop();
                return false;
            }
            row = f.line;
        }
        // A line that ends before its ten pairs (or the last line
        // before the rest) is a list written a pair a line.
        std::string_view peek = row;
        std::string next_word;
        if (!pop_token(peek, next_word))
            return chan_fail(f, d,
                             text_format("the line ends after %d of the %d cells of lake %d: NUMPTS "
                                         "cells stand ten row and column pairs to a line (the last "
                                         "line the rest), not one pair a line",
                                         k - 1, s.numpts[lake], lake));
        const int i = 2 * ((k - 1) % lake_cells_per_line) + 1;
        ok = chan_take_int(f, *d, row, i, value_limit::row, s.lake_search[lake][1][k]) &&
             chan_take_int(f, *d, row, i + 1, value_limit::col, s.lake_search[lake][2][k]);
        if (ok && !lake_cell_fits(r, *d, lake, s.lake_search[lake][1][k], s.lake_search[lake][2][k]))
            return false;
    }
    if (ok && s.numpts[lake] > 0 && !line_done())
        return false;
    return ok;
}

// The lines of each lake's STATIC, MINWSE and MAXWSE cards (0: none).
struct lake_card_lines {
    int static_card = 0, minwse = 0, maxwse = 0;
};

bool lake_tables_pass(chan_reader& r, std::vector<lake_card_lines>& lines)
{
    model_state& s = r.s;
    chan_file& f = r.f;
    chan_rewind(f);
    f.link = f.node = 0;
    int lake = 0;
    std::string_view rest;
    while (chan_next_line(f)) {
        const std::string whole = f.line;
        const chan_card_def* d = chan_card_lookup(f.line);
        rest = f.line;
        if (!d) {
            // The rows of the NUMRATE and NUMPTS tables are taken with their
            // card; a row of numbers left over means a count too small.
            std::string_view line = whole;
            std::string first;
            double v = 0.0;
            if (pop_token(line, first) && parse_double_strict(first, v) == num_status::ok)
                return chan_fail(f, nullptr,
                                 "a row of numbers that no NUMRATE or NUMPTS card takes (does a count fall "
                                 "short of its rows?)");
            continue;
        }
        bool ok = true;
        switch (d->card) {
        case chan_card::link:
            ok = chan_take_int(f, *d, rest, 1, f.link);
            break;
        case chan_card::lake:
            lake = std::min(lake + 1, s.num_lakes);
            s.lake2link[f.link] = lake;
            break;
        case chan_card::mlake:
            ok = chan_take_real(f, *d, rest, 1, s.Mlake[lake]);
            s.calc_loss[lake] = 1;
            break;
        case chan_card::static_lake:
            s.yes_static_lake[lake] = 1;
            lines[static_cast<size_t>(lake)].static_card = f.line_no;
            break;
        case chan_card::minwse:
            lines[static_cast<size_t>(lake)].minwse = f.line_no;
            ok = chan_take_real(f, *d, rest, 1, s.minwse[lake]);
            break;
        case chan_card::initwse:
            r.initwse_line[static_cast<size_t>(lake)] = f.line_no;
            ok = chan_take_real(f, *d, rest, 1, s.initwse[lake]);
            break;
        case chan_card::maxwse:
            lines[static_cast<size_t>(lake)].maxwse = f.line_no;
            ok = chan_take_real(f, *d, rest, 1, s.maxwse[lake]);
            break;
        case chan_card::numrate:
            ok = read_rating_table(r, d, rest, lake);
            break;
        case chan_card::numpts:
            ok = read_lake_cells(r, d, rest, lake);
            break;
        default:
            break;
        }
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

bool read_chan_lakes(chan_reader& r)
{
    model_state& s = r.s;
    const int n = s.num_lakes;
    for (ivec* v : {&s.numpts, &s.lake_cells, &s.numrate, &s.yes_static_lake, &s.yes_defined_curve_lake,
                    &s.lake_rating_warned, &s.calc_loss})
        v->assign(n, 0);
    for (dvec* v :
         {&s.minwse, &s.initwse, &s.maxwse, &s.lake_volume, &s.cumulative_lake_evap, &s.prevlake_volume,
          &s.lake_volume_last_chan, &s.lake_area, &s.lake_elev, &s.lake_in_dv, &s.lake_out_dv, &s.Mlake})
        v->assign(n, 0.0);
    // Each run warns once of a lake at its full extent, in its own summary:
    // the later runs of a batch would otherwise say nothing.
    lake_extent_warning_given() = 0;
    s.lake2link.assign(s.num_links, 0);
    s.lake_mask.assign(s.num_cells, 0);
    s.new_flooded_grid.assign(s.num_cells, 0);
    s.pct_flooded.assign(s.node_dim, s.link_dim, 0.0);
    if (!table_fits(r, "lake cell", n + 1.0, 2.0 * (r.max_numpts + 1)) ||
        !table_fits(r, "lake rating", n + 1.0, r.max_numrate + 1.0))
        return false;
    s.lake_search.assign(n, 2, std::max(r.max_numpts, 1), 0);
    if (r.max_numrate > 0)
        for (dmat* m : {&s.lake_rate_elev, &s.lake_rate_volume, &s.lake_rate_area})
            m->assign(n, r.max_numrate, 0.0);
    r.initwse_line.assign(static_cast<size_t>(n) + 1, 0);
    std::vector<lake_card_lines> lines(static_cast<size_t>(n) + 1);
    if (!lake_tables_pass(r, lines))
        return false;
    for (int j = 1; j <= n; ++j) {
        const int link = lake_link_of(s, j);
        if (!r.initwse_line[static_cast<size_t>(j)])
            return fail_at(r, r.link_line[static_cast<size_t>(link)], link,
                           text_format("lake %d (link %d) has no INITWSE card", j, link));
        // A lake's stage follows its volume through its rating or over the
        // cells of its list; with neither it stayed at INITWSE whatever the
        // lake held.
        // STATIC fixes the cells of a rating-curve lake; a lake without a
        // rating floods its cells by its volume, and took no notice of it.
        if (s.yes_static_lake[j] && !s.yes_defined_curve_lake[j])
            return fail_at(
                r, lines[static_cast<size_t>(j)].static_card, link,
                text_format("lake %d (link %d) is STATIC without a NUMRATE rating: only a lake with a "
                            "rating keeps all its cells; give it a NUMRATE rating or leave out STATIC",
                            j, link));
        // The lowest stage above the highest is a swapped pair: a long-term
        // run keeps routing while a lake stands above its MINWSE.
        const lake_card_lines& at = lines[static_cast<size_t>(j)];
        if (at.minwse && at.maxwse && s.minwse[j] > s.maxwse[j])
            return fail_at(
                r, at.minwse, link,
                text_format("MINWSE %g of lake %d (link %d) lies above its MAXWSE %g (line %d): the "
                            "lowest water surface cannot stand above the highest",
                            s.minwse[j], j, link, s.maxwse[j], at.maxwse));
        if (!s.yes_defined_curve_lake[j] && s.numpts[j] < 1)
            return fail_at(r, r.link_line[static_cast<size_t>(link)], link,
                           text_format("lake %d (link %d) has neither a NUMRATE rating nor a NUMPTS list of "
                                       "cells, from which its stage follows its volume: give one",
                                       j, link));
    }
    for (int j = 1; j <= n; ++j) {
        std::string t = text_format("Minimum Water Surface Elevation Lake #%d: %.2lf\n", j, s.minwse[j]);
        t += text_format("Initial Water Surface Elevation Lake #%d: %.2lf\n", j, s.initwse[j]);
        t += text_format("Maximum Water Surface Elevation Lake #%d: %.2lf\n", j, s.maxwse[j]);
        t += text_format("number of coords for lake #%d's search order: %d\n", j, s.numpts[j]);
        if (r.mlake && s.calc_loss[j])
            t += text_format("Simulating Lake Losses for Lake #%d, Bed Thickness: %.1lf m\n", j, s.Mlake[j]);
        reader_echo(s, echo_rule::always, t);
    }
    if (!chan_lake_initial_state(r))
        return false;
    s.og_num_links = s.num_links;
    s.og_ndep = s.ndep;
    s.og_dslink = s.dslink;
    s.og_lytpe = s.ltype;
    s.og_uslinks = s.uslinks;
    return true;
}
