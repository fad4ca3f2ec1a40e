// The main pass over the channel input file, from the link blocks to the
// end: node point values (ELEV, X_Y, the trapezoid's section values),
// structure elements with their series, point sources and pumps. A value
// card at a node point that already has one is refused, and every node point
// of a routed link must end with its bed elevation.
#include <algorithm>
#include <cstdio>
#include <list>
#include <string>

#include "channel/chan_reader.h"
#include "channel/hydraulic_structures.h"
#include "core/error_state.h"
#include "core/text_parse.h"
#include "input/elev_series.h"
#include "input/reader_echo.h"
#include "input/time_series.h"

namespace
{

bool struct_type_card(chan_reader& r, const chan_card_def& d, std::string_view& rest, int& element)
{
    model_state& s = r.s;
    std::string word;
    pop_token(rest, word);
    const int type = struct_type_of(word);
    if (type == 0)
        return true;
    const int j = ++element;
    if (j > s.num_struct_elements)
        return layout_error(r, "STRUCTTYPE");
    link_struct_range& range = s.chan_struct_table[static_cast<size_t>(r.f.link)];
    range.first = std::min(range.first, j);
    range.last = std::max(range.last, j);
    chan_struct_rec& e = s.chan_structures[static_cast<size_t>(j)];
    e.type = type;
    r.element_line[static_cast<size_t>(j)] = r.f.line_no;
    if (type < 6)
        return true;
    std::string name;
    pop_token(rest, name);
    const int usage = type == 6   ? err_rating_curve_usage
                      : type == 7 ? err_scheduled_release_usage
                                  : err_rule_curve_usage;
    const char* kind = type == 7 ? "time" : "elevation";
    if (name.empty()) {
        error_set(usage);
        report_error(error_state);
        chan_say(r.f, &d, text_format("the %s series name is missing", kind));
        return false;
    }
    if (type == 7)
        e.schedule = ts_find(name);
    else
        e.rating = elev_series_find(name);
    if (!e.schedule && !e.rating) {
        error_set(usage + 1, nullptr, name.c_str());
        report_error(error_state);
        std::printf("\n"); // the code's message ends without one
        chan_say(r.f, &d, text_format("no %s series is named \"%s\"", kind, name.c_str()));
        return false;
    }
    // The element's discharge flows from the water above the structure to
    // the water below it. A negative value would draw the water below back
    // up through it, which no release or stage-discharge curve does.
    if (const time_series* ts = e.schedule)
        for (std::size_t k = 0; k < ts->values.size() && k < static_cast<std::size_t>(ts->count); ++k)
            if (ts->values[k] < 0.0)
                return chan_fail(
                    r.f, &d,
                    text_format("the release \"%s\" gives %g m3/s (file %s, line %d): a scheduled release "
                                "passes 0 m3/s or more down through the structure",
                                ts->name.c_str(), ts->values[k], ts->path.c_str(),
                                k < ts->lines.size() ? ts->lines[k] : 0));
    if (const elev_series* c = e.rating)
        for (std::size_t k = 0; k < c->y.size() && k < c->x.size() && k < static_cast<std::size_t>(c->count);
             ++k)
            if (c->y[k] < 0.0)
                return chan_fail(r.f, &d,
                                 text_format("the %s curve \"%s\" gives %g m3/s at %g m (its point %d): a "
                                             "structure's curve passes 0 m3/s or more down through it",
                                             type == 6 ? "rating" : "rule", c->name.c_str(), c->y[k], c->x[k],
                                             static_cast<int>(k) + 1));
    return true;
}

void missing_series(const chan_reader& r, const char* card, const char* kind, const std::string& name)
{
    std::printf("Error: The %s series \"%s\" of the %s card at link %d, node %d of the channel input file\n"
                "%s is not found. Make sure that the series file is in the project file before the channel\n"
                "input file and that the series is defined.\n",
                kind, name.c_str(), card, r.f.link, r.f.node, r.f.path.c_str());
    chan_stop();
}

bool pump_card(chan_reader& r, const chan_card_def& d, std::string_view& rest)
{
    model_state& s = r.s;
    const int link = r.f.link;
    s.chan_pump_list.emplace_front();
    pump_rec& p = s.chan_pump_list.front();
    if (!chan_take_int(r.f, d, rest, 1, p.dest_link) || !chan_take_int(r.f, d, rest, 2, p.dest_node))
        return false;
    if (s.ltype[link] == link_trapezoid)
        p.dest_node = 1;
    std::string word, name;
    pop_token(rest, word);
    pop_token(rest, name);
    if (word.compare(0, 4, "ELEV") == 0) {
        p.flow_type = 0;
        p.es = elev_series_find(name);
    } else if (word.compare(0, 2, "TS") == 0) {
        p.flow_type = 1;
        p.ts = ts_find(name);
    } else {
        std::printf(
            "\n\nError in the channel input file: Flow type for pump is incorrectly\ndefined for link %d. "
            "Must be ELEV or TS.\n",
            link);
        chan_fail(r.f, &d, "the flow type \"" + word + "\" is neither ELEV nor TS");
        return true; // reading goes on; the node keeps no pump
    }
    if (name.empty() || (!p.es && !p.ts)) {
        missing_series(r, "PUMPTO", p.flow_type ? "time" : "elevation", name);
        return false;
    }
    s.stream_pumps[r.f.node][link] = &p;
    // The pump is kept with the network, but no channel step moves water
    // through it: said, so that a run is not taken to pump.
    std::printf(
        "Warning: the PUMPTO card on line %d of the channel input file %s (link %d, node %d) is read, "
        "but pumping between links is not available yet: this pump moves no water.\n",
        r.f.line_no, r.f.path.c_str(), link, r.f.node);
    return true;
}

// Cards that apply to the node named by the last NODE card of the block.
bool node_card(chan_card c)
{
    switch (c) {
    case chan_card::elev:
    case chan_card::x_y:
    case chan_card::xsec:
    case chan_card::bottom_width:
    case chan_card::bankfull_depth:
    case chan_card::side_slope:
    case chan_card::max_erosion:
    case chan_card::pointsource:
    case chan_card::pumpto:
        return true;
    default:
        return false;
    }
}

// A value card (ELEV, X_Y, a section value) at a node point that already
// has one of its kind is refused, naming the first: the second would
// replace it without a word (a NODE card given twice, a block pasted twice).
bool first_at_point(chan_reader& r, const chan_card_def& d)
{
    const auto key = std::make_tuple(static_cast<int>(d.card), r.f.node, r.f.link);
    const auto [at, fresh] = r.value_line.emplace(key, r.f.line_no);
    if (fresh)
        return true;
    return chan_fail(r.f, &d, text_format("the node point has this card already, on line %d", at->second));
}

// A value of the structure element last started by a STRUCTTYPE card.
bool struct_value_card(chan_reader& r, const chan_card_def& d, std::string_view& rest, int element)
{
    model_state& s = r.s;
    double v = 0.0;
    if (!chan_take_real(r.f, d, rest, 1, v))
        return false;
    const auto [at, fresh] = r.element_value_line.emplace(std::make_pair(element, d.arg), r.f.line_no);
    if (!fresh)
        return chan_fail(r.f, &d,
                         text_format("structure element %d has this value already, on line %d (synonyms such as "
                                     "LENGTH and CREST_LENGTH give one value)",
                                     element, at->second));
    chan_struct_rec& e = s.chan_structures[static_cast<size_t>(element)];
    double* fields[] = {&e.length,        &e.up_elev, &e.down_invert, &e.slope,         &e.coeff_forward,
                        &e.coeff_reverse, &e.size1,   &e.size2,       &e.crest_low_loc, &e.rough_coeff};
    *fields[d.arg] = v;
    if (d.arg == sf_down_invert)
        e.down_invert_given = true;
    if (d.arg == sf_size2 && e.type == culvert_round) {
        // A round barrel's rise is its DIAMETER: a second size is not used.
        std::string card = d.word;
        for (char& ch : card)
            ch = static_cast<char>(ch - ('a' <= ch && ch <= 'z' ? 'a' - 'A' : 0));
        std::printf("Warning: channel input file %s, line %d: structure element %d of link %d is a round culvert, "
                    "whose rise is its DIAMETER: its %s is not used.\n",
                    r.f.path.c_str(), r.f.line_no, element, r.f.link, card.c_str());
    }
    r.element_given[static_cast<size_t>(element)] |= 1u << d.arg;
    return true;
}

// POINTSOURCE: the time series of inflow into the current node.
bool point_source_card(chan_reader& r, const chan_card_def& d, std::string_view& rest)
{
    model_state& s = r.s;
    chan_file& f = r.f;
    const int l = f.link;
    if (s.stream_pointsource.empty())
        return layout_error(r, "POINTSOURCE");
    // The lake routing keeps no point-source totals: the series' water would
    // be dropped from the lake and the balances.
    if (kind_has(s.ltype[l], link_lake))
        return chan_fail(
            f, &d,
            text_format("link %d is a lake link: point sources on channel lakes are not available "
                        "yet; give the card at a node of a trapezoidal or break-point link",
                        l));
    // The routing adds point sources to the nodes of trapezoidal and
    // break-point links (1 to NODES - 1); elsewhere the inflow would be
    // dropped.
    if (kind_has(s.ltype[l], link_structure))
        return chan_fail(f, &d,
                         text_format("link %d is a structure link, which takes no point source; give the "
                                     "card at a node of a trapezoidal or break-point link",
                                     l));
    if (kind_has(s.ltype[l], link_trapezoid | link_breakpoint) && f.node >= s.nx1[l])
        return chan_fail(f, &d,
                         text_format("node point %d ends link %d, and a point source flows into a node: "
                                     "give the card after NODE 1 to %d",
                                     f.node, l, s.nx1[l] - 1));
    std::string name;
    pop_token(rest, name);
    time_series* ts = name.empty() ? nullptr : ts_find(name);
    if (!ts) {
        missing_series(r, "POINTSOURCE", "time", name);
        return false;
    }
    s.stream_pointsource[f.node][l] = ts;
    return true;
}

bool main_card(chan_reader& r, const chan_card_def& d, std::string_view& rest, int& element)
{
    model_state& s = r.s;
    chan_file& f = r.f;
    const int l = f.link, n = f.node;
    if (node_card(d.card) && n < 1 && !(d.card == chan_card::pointsource && kind_has(s.ltype[l], link_lake)))
        return chan_fail(f, &d, "it comes before the first NODE card of its link");
    switch (d.card) {
    case chan_card::elev:
    case chan_card::x_y:
    case chan_card::bottom_width:
    case chan_card::bankfull_depth:
    case chan_card::side_slope:
    case chan_card::max_erosion:
        if (!first_at_point(r, d))
            return false;
        break;
    default:
        break;
    }
    switch (d.card) {
    case chan_card::link:
        f.node = 0;
        return chan_take_int(f, d, rest, 1, f.link);
    case chan_card::node:
        if (!chan_take_int(f, d, rest, 1, f.node))
            return false;
        if (kind_has(s.ltype[l], link_trapezoid | link_breakpoint) && f.node > s.nx1[l])
            return chan_fail(f, &d,
                             text_format("link %d has %d node points (its NODES card, line %d)", l, s.nx1[l],
                                         r.nodes_line[static_cast<size_t>(l)]));
        return true;
    case chan_card::elev:
        r.elev_line[n][l] = f.line_no;
        return chan_take_real(f, d, rest, 1, s.bel[n][l]);
    case chan_card::x_y:
        s.lxy_given[n][l] = 1;
        return chan_take_real(f, d, rest, 1, s.lnx[n][l]) && chan_take_real(f, d, rest, 2, s.lny[n][l]);
    case chan_card::bottom_width:
        return chan_take_real(f, d, rest, 1, s.bottom[n][l]);
    case chan_card::bankfull_depth:
        return chan_take_real(f, d, rest, 1, s.bankfull_dep[n][l]);
    case chan_card::side_slope:
        return chan_take_real(f, d, rest, 1, s.sslope[n][l]);
    case chan_card::max_erosion:
        return chan_take_real(f, d, rest, 1, s.max_eros[n][l]);
    case chan_card::xsec:
        r.got_xsec[n][l] = s.ltype[l];
        return true;
    case chan_card::numstructs:
        return chan_take_int(f, d, rest, 1, s.chan_struct_table[static_cast<size_t>(l)].count);
    case chan_card::structtype:
        return struct_type_card(r, d, rest, element);
    case chan_card::struct_value:
        return struct_value_card(r, d, rest, element);
    case chan_card::pointsource:
        return point_source_card(r, d, rest);
    case chan_card::pumpto:
        if (s.stream_pumps.empty())
            return layout_error(r, "PUMPTO");
        return pump_card(r, d, rest);
    default:
        return true;
    }
}

} // namespace

// From the line after the L-th CONNECT card to the end of the file.
bool chan_main_pass(chan_reader& r)
{
    model_state& s = r.s;
    r.f.link = r.f.node = 0;
    int element = 0;
    std::string_view rest;
    while (const chan_card_def* d = chan_next_card(r.f, rest))
        if (!main_card(r, *d, rest, element))
            return false;
    // Every node point of a routed link has its bed elevation; a file cut
    // short inside a link block lacks some.
    for (int l = 1; l <= s.num_links; ++l) {
        if (!kind_has(s.ltype[l], link_trapezoid | link_breakpoint))
            continue;
        for (int k = 1; k <= s.nx1[l]; ++k)
            if (!r.elev_line[k][l])
                return fail_at(
                    r, 0, l,
                    text_format("node point %d of link %d has no ELEV card (its NODES card, line %d, "
                                "gives it %d node points; is the file cut short?)",
                                k, l, r.nodes_line[static_cast<size_t>(l)], s.nx1[l]));
    }
    return true;
}
