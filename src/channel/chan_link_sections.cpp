// Checks each routed link's roughness and spreads a trapezoidal link's
// section (the node point with the XSEC card) to all its node points.
#include <cstdio>
#include <string>

#include "channel/chan_reader.h"
#include "input/reader_echo.h"

// Stores each link's inverse roughness and checks the routed links' sections. A trapezoid or
// break-point link with a roughness of 0 or below is refused. For a trapezoid link, the section is
// taken from the last node point whose XSEC card recorded the link's current kind. That section
// needs a bottom width or a side slope above 0. Its values, and for erodible links the maximum
// erosion, are then copied to every node point. The first failure returns through fail_at;
// otherwise the function returns true.
bool chan_link_sections(chan_reader& r)
{
    model_state& s = r.s;
    for (int l = 1; l <= s.num_links; ++l) {
        const double n = r.n_link[static_cast<size_t>(l)];
        // A roughness of 0 or below leaves an inverse of 0 rather than dividing by it.
        s.inv_mannings_n[l] = n > 0.0 ? 1.0 / n : 0.0;
        if ((kind_has(s.ltype[l], link_trapezoid) || kind_has(s.ltype[l], link_breakpoint)) && n <= 0.0) {
            std::printf("Error encountered when reading the channel input file, link %d:\n", l);
            std::printf("    Manning's Roughness is 0.000\n");
            return fail_at(r, r.link_line[static_cast<size_t>(l)], l,
                           text_format("link %d has no MANNINGS_N card", l));
        }
        if (!kind_has(s.ltype[l], link_trapezoid))
            continue;
        int sec = 0;
        for (int k = 1; k <= s.nx1[l]; ++k)
            if (r.got_xsec[k][l] == s.ltype[l])
                sec = k;
        if (sec == 0) {
            std::printf("Error: Cross section parameters not found for link %d.\n", l);
            return fail_at(r, r.link_line[static_cast<size_t>(l)], l,
                           text_format("trapezoidal link %d has no XSEC card; give XSEC with BOTTOM_WIDTH, "
                                       "SIDE_SLOPE and BANKFULL_DEPTH after one of its NODE cards",
                                       l));
        }
        if (s.bottom[sec][l] <= 0.0 && s.sslope[sec][l] <= 0.0) {
            // Named at its BOTTOM_WIDTH card, else its SIDE_SLOPE card, else
            // its LINK card.
            int line = r.link_line[static_cast<size_t>(l)];
            // Each later find overwrites the line, so the BOTTOM_WIDTH lookup runs last and takes
            // precedence.
            for (const chan_card c : {chan_card::side_slope, chan_card::bottom_width}) {
                const auto at = r.value_line.find(std::make_tuple(static_cast<int>(c), sec, l));
                if (at != r.value_line.end())
                    line = at->second;
            }
            return fail_at(r, line, l,
                           text_format("the trapezoidal section of link %d (node point %d) has neither a "
                                       "BOTTOM_WIDTH nor a SIDE_SLOPE above 0",
                                       l, sec));
        }
        // The node point sec is among those overwritten, so every point ends up equal. For
        // example, with nx1 = 4 and XSEC at point 2, points 1 to 4 all take point 2's values.
        for (int k = 1; k <= s.nx1[l]; ++k) {
            s.sslope[k][l] = s.sslope[sec][l];
            s.bottom[k][l] = s.bottom[sec][l];
            s.bankfull_dep[k][l] = s.bankfull_dep[sec][l];
            if (kind_has(s.ltype[l], link_erodible))
                s.max_eros[k][l] = s.max_eros[sec][l];
        }
    }
    return true;
}
