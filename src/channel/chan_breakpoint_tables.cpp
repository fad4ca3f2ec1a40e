// The break-point pass over the channel input file: each break-point link's
// cross-sections (NPAIRS, NUM_INTERP and the X1 stations and elevations)
// read section by section, and the link's depth tables built as soon as its
// last section is complete.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "channel/chan_reader.h"
#include "channel/channel_input.h"
#include "input/reader_echo.h"

namespace
{

struct section_set {
    dmat x, y;                                      // [pair][section]
    std::vector<int> pairs, levels, node_of, lines; // per section, 1-based (lines: of the NPAIRS card)
    int current = 0;                                // section being read
    int points = 0;                                 // points read of it
    int link = 0;                                   // link the sections belong to
    std::vector<char> built;                        // per link: tables built
};

bool incomplete(chan_reader& r, const section_set& w)
{
    if (w.current == 0 || w.points == w.pairs[static_cast<size_t>(w.current)])
        return false;
    fail_at(r, w.lines[static_cast<size_t>(w.current)], w.link,
            text_format("cross-section %d of link %d has %d X1 cards; its NPAIRS card says %d", w.current,
                        w.link, w.points, w.pairs[static_cast<size_t>(w.current)]));
    return true;
}

// NPAIRS: a new cross-section of the link, at the current node point.
bool section_start_card(chan_reader& r, const chan_card_def& d, std::string_view& rest, section_set& w)
{
    chan_file& f = r.f;
    const int l = f.link;
    const size_t j = static_cast<size_t>(w.current);
    if (incomplete(r, w))
        return false;
    if (w.current > 0 && w.link != l) {
        std::printf("Error in the channel input file %s, line %d: the cross-sections of break-point link %d\n"
                    "must follow one another; link %d starts a section before they are complete.\n",
                    f.path.c_str(), f.line_no, w.link, l);
        chan_stop();
        return false;
    }
    if (w.current + 1 >= static_cast<int>(w.pairs.size()))
        return layout_error(r, "NPAIRS");
    w.link = l;
    ++w.current;
    w.points = 0;
    w.node_of[j + 1] = f.node;
    w.lines[j + 1] = f.line_no;
    w.levels[j + 1] = 0;
    if (!chan_take_int(f, d, rest, 1, w.pairs[j + 1]))
        return false;
    return w.pairs[j + 1] <= w.x.rows() || layout_error(r, "NPAIRS");
}

// The link's sections are all read: its depth tables are built.
bool build_link_tables(chan_reader& r, section_set& w, int& counter)
{
    model_state& s = r.s;
    const int l = r.f.link;
    bp_link_sections in;
    in.link = l;
    in.nodes = s.nx1[l];
    in.type = s.ltype[l];
    in.count = w.current;
    in.x = &w.x;
    in.y = &w.y;
    in.node_of = w.node_of.data();
    in.pairs = w.pairs.data();
    in.levels = w.levels.data();
    in.mannings_n = r.n_link[static_cast<size_t>(l)];
    in.path = r.f.path.c_str();
    in.lines = w.lines.data();
    if (!build_breakpoint_tables(s, in, counter))
        return false;
    w.built[static_cast<size_t>(l)] = 1;
    reader_echo(s, echo_rule::with_trials, ".");
    w.current = w.points = 0;
    return true;
}

// X1: the next station and elevation of the current section.
bool section_point_card(chan_reader& r, const chan_card_def& d, std::string_view& rest, section_set& w,
                        int& counter)
{
    chan_file& f = r.f;
    const int l = f.link;
    const size_t j = static_cast<size_t>(w.current);
    if (++w.points > w.pairs[j]) {
        std::printf("\n\nError: There are more X1 cards than the NPAIRS card specifies \nfor table %d in "
                    "link %d.\n",
                    w.current, l);
        f.line_open = false;
        return chan_fail(f, &d,
                         w.current == 0
                             ? std::string("the cross-sections of the link are complete; an X1 card belongs "
                                           "to the section of the NPAIRS card above it")
                             : text_format("cross-section %d already has the %d X1 cards of its NPAIRS card "
                                           "(line %d)",
                                           w.current, w.pairs[j], w.lines[j]));
    }
    if (!chan_take_real(f, d, rest, 1, w.x[w.points][w.current]) ||
        !chan_take_real(f, d, rest, 2, w.y[w.points][w.current]))
        return false;
    // Stations run across the section; an equal station makes a
    // vertical wall, a smaller one would fold the section back on
    // itself and give it negative areas.
    if (w.points > 1 && w.x[w.points][w.current] < w.x[w.points - 1][w.current]) {
        return chan_fail(f, &d,
                         text_format("the station %g is below the station %g of the X1 card before it; the "
                                     "stations of a section never decrease",
                                     w.x[w.points][w.current], w.x[w.points - 1][w.current]));
    }
    // A section whose stations all stand at one place has no width: its
    // table would hold no area at any depth.
    if (w.points == w.pairs[j] && !(w.x[w.points][w.current] > w.x[1][w.current]))
        return chan_fail(f, &d,
                         text_format("the X1 stations of cross-section %d all lie at %g m; a section needs its "
                                     "banks apart",
                                     w.current, w.x[1][w.current]));
    // As a trapezoid's bottom width: an erodible node's sand store grows
    // with the width until it swallows the sand a step moves.
    if (w.points == w.pairs[j] && w.x[w.points][w.current] - w.x[1][w.current] > max_channel_width)
        return chan_fail(f, &d,
                         text_format("the X1 stations of cross-section %d span %g m, from %g to %g m; a "
                                     "section is at most %g m wide",
                                     w.current, w.x[w.points][w.current] - w.x[1][w.current],
                                     w.x[1][w.current], w.x[w.points][w.current], max_channel_width));
    if (w.points < w.pairs[j] || w.current != r.xsec_count[static_cast<size_t>(l)])
        return true;
    return build_link_tables(r, w, counter);
}

bool table_card(chan_reader& r, const chan_card_def& d, std::string_view& rest, section_set& w, int& counter)
{
    model_state& s = r.s;
    chan_file& f = r.f;
    switch (d.card) {
    case chan_card::link:
        return chan_take_int(f, d, rest, 1, f.link);
    case chan_card::node:
        return chan_take_int(f, d, rest, 1, f.node);
    default:
        break;
    }
    const int l = f.link;
    if (l < 1 || !kind_has(s.ltype[l], link_breakpoint))
        return true;
    const size_t j = static_cast<size_t>(w.current);
    switch (d.card) {
    case chan_card::npairs:
        return section_start_card(r, d, rest, w);
    case chan_card::num_interp:
        // A section's own count below 1 is refused even where another
        // section of the link has one: the link would take that one unseen.
        if (!chan_take_int(f, d, rest, 1, w.levels[j]))
            return false;
        if (w.levels[j] < 1)
            return chan_fail(
                f, &d,
                text_format("NUM_INTERP %d: the number of levels of a section's depth table is 1 to %d",
                            w.levels[j], max_table_levels));
        return true;
    case chan_card::x1:
        return section_point_card(r, d, rest, w, counter);
    default:
        return true;
    }
}

} // namespace

bool chan_breakpoint_tables(chan_reader& r)
{
    model_state& s = r.s;
    if (r.bp == 0)
        return true;
    chan_rewind(r.f);
    if (s.max_interp_points < 1) {
        std::printf(
            "Error: the number of interpolation points has not been specified for any table. Each "
            "break-point cross-section table should have a NUM_INTERP ### card below the NPAIRS card\n");
        if (r.low_interp_line)
            return fail_at(
                r, r.low_interp_line, r.low_interp_link,
                text_format("NUM_INTERP %d: the number of levels of a section's depth table is 1 to %d",
                            r.low_interp, max_table_levels));
        return fail_at(
            r, r.first_bp_npairs_line, r.first_bp_link,
            text_format("no NUM_INTERP card above 0; give each break-point cross-section NUM_INTERP "
                        "(1 to %d) right after its NPAIRS card",
                        max_table_levels));
    }
    // Sections asking for more levels than a table may hold are refused by
    // the builder before it writes.
    const int levels = std::min(s.max_interp_points, max_table_levels);
    if (!table_fits(r, "break-point depth", levels + 1.0, s.num_bp_tables + 1.0) ||
        !table_fits(r, "cross-section point", s.max_npairs + 1.0, std::max(r.max_xsec, 1) + 1.0))
        return false;
    for (dmat* m : {&s.xarea, &s.xtw, &s.xk, &s.xp})
        m->assign(levels, s.num_bp_tables, 0.0);
    if (s.chan_mesh) {
        s.xi1.assign(levels, s.num_bp_tables, 0.0);
        s.xdkda.assign(levels, s.num_bp_tables, 0.0);
    }
    s.numpairs.assign(s.num_bp_tables, 0);
    s.numhts.assign(s.num_bp_tables, 0);
    s.ht_spc.assign(s.num_bp_tables, 0.0);
    s.max_interp_points = levels;
    reader_echo(s, echo_rule::with_trials, "Reading and interpolating break-point cross-sections ");
    r.f.line_open = !s.super_quiet;

    section_set w;
    const int sections = std::max(r.max_xsec, 1);
    w.x.assign(s.max_npairs, sections, 0.0);
    w.y.assign(s.max_npairs, sections, 0.0);
    w.pairs.assign(static_cast<size_t>(sections) + 1, 0);
    w.levels.assign(static_cast<size_t>(sections) + 1, 0);
    w.node_of.assign(static_cast<size_t>(sections) + 1, 0);
    w.lines.assign(static_cast<size_t>(sections) + 1, 0);
    w.built.assign(static_cast<size_t>(s.num_links) + 1, 0);
    int counter = 0;
    r.f.link = r.f.node = 0;
    std::string_view rest;
    while (const chan_card_def* d = chan_next_card(r.f, rest))
        if (!table_card(r, *d, rest, w, counter))
            return false;
    if (incomplete(r, w))
        return false;
    for (int l = 1; l <= s.num_links; ++l) {
        if (kind_has(s.ltype[l], link_breakpoint) && !w.built[static_cast<size_t>(l)])
            return fail_at(r, r.link_line[static_cast<size_t>(l)], l,
                           text_format("the cross-sections of break-point link %d were not all read (NPAIRS, "
                                       "NUM_INTERP and X1 cards below its LINK card)",
                                       l));
    }
    r.f.line_open = false;
    reader_echo(s, echo_rule::with_trials, "\n");
    return true;
}
