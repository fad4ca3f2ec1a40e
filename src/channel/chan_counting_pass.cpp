// The counting pass over the channel input file: every card read once to
// count what the network holds (links by kind, structure elements,
// break-point sections, lakes, point sources, pumps) and to check where each
// card stands, so that the later passes find their arrays sized. At its end
// each link's block is checked for the cards its kind needs.
#include <algorithm>
#include <cstdio>
#include <string>

#include "channel/chan_reader.h"
#include "core/check_count.h"
#include "core/text_parse.h"
#include "input/reader_echo.h"

namespace
{

// The counts with their ranges and the fewest characters each item takes in
// the file after the count: a NODE card per node point, an X1 card per
// pair, a "STRUCTTYPE WEIR" card per element, a row of three numbers per
// rating point.
const count_field nodes_count{"NODES", 1, 1000000, 7};
const count_field npairs_count{"NPAIRS", 1, 1000000, 7};
const count_field numstructs_count{"NUMSTRUCTS", 0, 1000000, 15};
// A rating needs at least two points, so check_count refuses NUMRATE below 2. NUMSTRUCTS is the
// only count here that may be 0.
const count_field numrate_count{"NUMRATE", 2, 1000000, 6};

// Sets the link's kind and its ldex (the link number itself), then adds to the per-kind totals.
// Kinds up to 7 count as trapezoidal links, with 5 and 7 also subsurface and 6 and 7 also
// erodible. Higher kinds count as break-point links, with 9 and 11 also subsurface and 10 and 11
// also erodible.
void count_kind(chan_reader& r, int link, int kind)
{
    model_state& s = r.s;
    s.ltype[link] = kind;
    s.ldex[link] = link;
    if (kind <= 7) {
        ++r.trap;
        if (kind == 5 || kind == 7)
            ++r.trap_sub;
        if (kind == 6 || kind == 7)
            ++r.trap_ero;
    } else {
        ++r.bp;
        if (kind == 9 || kind == 11)
            ++r.bp_sub;
        if (kind == 10 || kind == 11)
            s.bplink[link] = ++r.bp_ero;
    }
}

// A structure link has two node points, both given its discharge, and the
// link below takes the discharge of its last one: a NODES card giving more
// would leave that point dry and the water through the structure lost.
bool structure_nodes_fit(chan_reader& r, int link)
{
    // This check passes for a link that is not a structure link yet. So a NODES card above the
    // STRUCTURE card passes here when it is read, and is checked again from count_kind_card.
    // Example: NODES 5 and then STRUCTURE fails, naming the NODES line.
    const size_t li = static_cast<size_t>(link);
    if (!kind_has(r.s.ltype[link], link_structure) || !r.nodes_line[li] || r.s.nx1[link] <= 2)
        return true;
    return fail_at(r, r.nodes_line[li], link,
                   text_format("NODES %d: structure link %d has 2 node points, which carry its discharge to the "
                               "link below; the discharge would not reach node point %d, and the water through "
                               "the structure would be lost: leave out the NODES card of a structure link",
                               r.s.nx1[link], link, r.s.nx1[link]));
}

// Cards of a link block: they need the LINK card of their block before them.
bool block_card(chan_card c)
{
    // Only the listed header and file-level cards may stand anywhere. Every other card, including
    // any card not listed, is a block card and needs a LINK card above it.
    switch (c) {
    case chan_card::alpha:
    case chan_card::beta:
    case chan_card::theta:
    case chan_card::links:
    case chan_card::maxnodes:
    case chan_card::connect:
    case chan_card::link:
    case chan_card::ignored:
    case chan_card::streamcells:
    case chan_card::cellij:
    case chan_card::numnodes:
    case chan_card::linknode:
        return false;
    default:
        return true;
    }
}

// Lake cards: card_in_place refuses them outside a lake link's block.
bool lake_card(chan_card c)
{
    return c == chan_card::mlake || c == chan_card::static_lake || c == chan_card::numrate ||
           c == chan_card::minwse || c == chan_card::initwse || c == chan_card::maxwse ||
           c == chan_card::numpts;
}

// Structure cards, including the element values: refused outside a structure link's block.
bool structure_card(chan_card c)
{
    return c == chan_card::numstructs || c == chan_card::structtype || c == chan_card::struct_value;
}

// Where a card may stand: block cards after a LINK card, lake cards in a
// lake link's block, structure cards in a structure link's block and the
// element values after a STRUCTTYPE card.
bool card_in_place(chan_reader& r, const chan_card_def& d)
{
    const model_state& s = r.s;
    const int link = r.f.link;
    // Non-block cards skip every placement check.
    if (!block_card(d.card))
        return true;
    // link is below 1 before any LINK card, and also after a refused LINK card, because
    // count_link_card clears it before reading.
    if (link < 1)
        return chan_fail(r.f, &d, "it stands before the first LINK card; it belongs to a link block");
    if (lake_card(d.card) && !kind_has(s.ltype[link], link_lake))
        return chan_fail(r.f, &d,
                         text_format("link %d is not a lake link; the lake cards follow the LAKE card of "
                                     "their block",
                                     link));
    if (structure_card(d.card) && !kind_has(s.ltype[link], link_structure))
        return chan_fail(r.f, &d,
                         text_format("link %d is not a structure link; the structure cards follow the "
                                     "STRUCTURE card of their block",
                                     link));
    // elements is counted up by each STRUCTTYPE card, so a value card is refused until its link
    // has had at least one.
    if (d.card == chan_card::struct_value && r.elements[static_cast<size_t>(link)] == 0)
        return chan_fail(r.f, &d, "it comes before the first STRUCTTYPE card of its link");
    return true;
}

// LINK: the cards below it belong to the link's block, one block a link.
bool count_link_card(chan_reader& r, const chan_card_def& d, std::string_view& rest)
{
    chan_file& f = r.f;
    int& link = f.link;
    // A refused link number names no link of the block before.
    link = f.node = 0;
    int read = 0;
    if (!chan_take_int(f, d, rest, 1, read))
        return false;
    link = read;
    const size_t l = static_cast<size_t>(link);
    // Line numbers start at 1, so a link_line of 0 means this link has no block yet.
    if (r.link_line[l])
        return chan_fail(f, &d,
                         text_format("link %d has a second block; its first LINK card is at line %d", link,
                                     r.link_line[l]));
    r.link_line[l] = f.line_no;
    // The first block's line marks where CONNECT cards must end; count_connect_card compares
    // against it.
    if (!r.first_link_line)
        r.first_link_line = f.line_no;
    return true;
}

// CONNECT: one a link, all before the first link block.
bool count_connect_card(chan_reader& r, const chan_card_def& d, std::string_view& rest)
{
    chan_file& f = r.f;
    int v = 0;
    int l = 0, down = 0;
    // The values are read in order: the link, the second value and the third value. The first
    // refusal stops the card.
    if (!chan_take_int(f, d, rest, 1, l) || !chan_take_int(f, d, rest, 2, down) ||
        !chan_take_int(f, d, rest, 3, v))
        return false;
    int& seen = r.connect_line[static_cast<size_t>(l)];
    if (seen)
        return chan_fail(f, &d,
                         text_format("a second CONNECT card for link %d; the first is at line %d", l, seen));
    seen = f.line_no;
    // Only the first late CONNECT line is kept. chan_counting_pass reports it only after the pass,
    // and only when the CONNECT count matches num_links.
    if (r.first_link_line && !r.late_connect_line)
        r.late_connect_line = f.line_no;
    ++r.connects;
    // The largest third value over all CONNECT cards is kept, with its line.
    if (v > r.max_up) {
        r.max_up = v;
        r.max_up_line = f.line_no;
    }
    return true;
}

// The kind card of a block (a TRAPEZOID or BREAKPOINT variant, LAKE or
// STRUCTURE): one a link.
bool count_kind_card(chan_reader& r, const chan_card_def& d)
{
    model_state& s = r.s;
    chan_file& f = r.f;
    const int link = f.link;
    const size_t li = static_cast<size_t>(link);
    // kind_line holds the line of the link's kind card, or 0 before one. It refuses a second kind
    // card whatever its type.
    int& seen = r.kind_line[li];
    if (seen)
        return chan_fail(f, &d,
                         text_format("link %d has a second kind card; its first is at line %d", link, seen));
    seen = f.line_no;
    if (d.card == chan_card::kind) {
        // A kind card carries its kind number in d.arg, and count_kind sorts that number into the
        // totals.
        count_kind(r, link, d.arg);
    } else if (d.card == chan_card::structure) {
        ++r.struct_links;
        s.ltype[link] = link_structure;
        s.ldex[link] = link;
        // A NODES card above the kind card is checked; the link keeps 2.
        if (!structure_nodes_fit(r, link))
            return false;
        s.nx1[link] = 2;
    } else {
        s.ltype[link] = link_lake;
        // A lake link's ldex is its lake number (1, 2, … in file order), not its link number.
        s.ldex[link] = ++r.lakes;
        s.chan_lakes = 1;
    }
    return true;
}

// ERODIBLE, SUBSURFACE, OVERBANK and BACKWATER add to the link's kind.
void count_attribute(chan_reader& r, chan_card c)
{
    model_state& s = r.s;
    const int link = r.f.link;
    switch (c) {
    case chan_card::erodible:
        // The guard stops the count and the added value from being applied twice. This holds when
        // ERODIBLE repeats, or when the kind (6, 7, 10 or 11) already has it. Without the guard,
        // += would add link_erodible a second time.
        if (!kind_has(s.ltype[link], link_erodible)) {
            s.ltype[link] += link_erodible;
            if (kind_has(s.ltype[link], link_trapezoid))
                ++r.trap_ero;
            if (kind_has(s.ltype[link], link_breakpoint))
                s.bplink[link] = ++r.bp_ero;
        }
        break;
    case chan_card::subsurface:
        // Same guard as ERODIBLE: a repeated card or a subsurface kind adds nothing.
        if (!kind_has(s.ltype[link], link_subsurface)) {
            s.ltype[link] += link_subsurface;
            if (kind_has(s.ltype[link], link_trapezoid))
                ++r.trap_sub;
            if (kind_has(s.ltype[link], link_breakpoint))
                ++r.bp_sub;
        }
        break;
    case chan_card::overbank:
        // OVERBANK and BACKWATER use |=, so repeating them changes nothing and no total is
        // counted.
        s.ltype[link] |= link_overbank;
        s.chan_overbank = 1;
        break;
    case chan_card::backwater:
        s.ltype[link] |= link_backwater;
        break;
    default:
        break;
    }
}

// NPAIRS and NUM_INTERP of a break-point cross-section.
bool count_section_card(chan_reader& r, const chan_card_def& d, std::string_view& rest)
{
    model_state& s = r.s;
    chan_file& f = r.f;
    const int link = f.link;
    const size_t li = static_cast<size_t>(link);
    int v = 0;
    if (d.card == chan_card::npairs) {
        // NPAIRS is checked against npairs_count (1 to 1000000). max_npairs takes every link's
        // value, but only break-point links add to xsec_count and the first-NPAIRS record.
        if (!chan_take_int(f, d, rest, 1, v) || !check_count(v, npairs_count, f.path, f.line_no, f.rec.fp))
            return false;
        s.max_npairs = std::max(s.max_npairs, v);
        if (kind_has(s.ltype[link], link_breakpoint)) {
            ++r.xsec_count[li];
            if (!r.first_bp_npairs_line) {
                r.first_bp_npairs_line = f.line_no;
                r.first_bp_link = link;
            }
        }
        return true;
    }
    if (!chan_take_int(f, d, rest, 1, v))
        return false;
    // A NUM_INTERP below 1 is not refused here. Only the first such card's line, link and value
    // are kept.
    if (v < 1 && !r.low_interp_line) {
        r.low_interp_line = f.line_no;
        r.low_interp_link = link;
        r.low_interp = v;
    }
    s.max_interp_points = std::max(s.max_interp_points, v);
    return true;
}

// NUMSTRUCTS and STRUCTTYPE of a structure link.
bool count_structure_card(chan_reader& r, const chan_card_def& d, std::string_view& rest)
{
    chan_file& f = r.f;
    const int link = f.link;
    const size_t li = static_cast<size_t>(link);
    if (d.card == chan_card::numstructs) {
        int v = 0;
        // A second NUMSTRUCTS is refused before its value is read.
        if (r.numstructs_line[li])
            return chan_fail(f, &d,
                             text_format("link %d has a second NUMSTRUCTS card; its first is at line %d",
                                         link, r.numstructs_line[li]));
        if (!chan_take_int(f, d, rest, 1, v) ||
            !check_count(v, numstructs_count, f.path, f.line_no, f.rec.fp))
            return false;
        r.numstructs_line[li] = f.line_no;
        r.numstructs[li] = v;
        // Together with struct_elements, this total is compared in chan_counting_pass once every
        // card has been read.
        r.numstructs_sum += v;
        return true;
    }
    std::string word;
    pop_token(rest, word);
    // The word must be one of the known structure types. Each accepted STRUCTTYPE adds one element
    // to its link and to the file's total.
    if (!struct_type_of(word))
        return chan_fail(f, &d,
                         "\"" + word +
                             "\" is not a structure type (WEIR, SAG_WEIR, ROUND_CULVERT, OVAL_CULVERT, "
                             "RECT_CULVERT, RATING_CURVE, SCHEDULED_RELEASE or RULE_CURVE)");
    ++r.struct_elements;
    ++r.elements[li];
    return true;
}

// MLAKE, and the NUMRATE and NUMPTS counts that size the lake tables.
bool count_lake_card(chan_reader& r, const chan_card_def& d, std::string_view& rest)
{
    model_state& s = r.s;
    chan_file& f = r.f;
    int v = 0;
    switch (d.card) {
    case chan_card::mlake:
        // MLAKE is read as a flag alone; its values are not read here.
        r.mlake = 1;
        return true;
    case chan_card::numrate:
        if (!chan_take_int(f, d, rest, 1, v) || !check_count(v, numrate_count, f.path, f.line_no, f.rec.fp))
            return false;
        r.max_numrate = std::max(r.max_numrate, v);
        return true;
    case chan_card::numpts: {
        // NUMPTS may be 0 up to the grid's cell count. The product is taken in long long so a
        // large grid cannot overflow int. Example: 100 rows by 200 columns allows 0 to 20000.
        const count_field cells{"NUMPTS", 0, static_cast<long long>(s.rows) * s.cols, 4};
        if (!chan_take_int(f, d, rest, 1, v) || !check_count(v, cells, f.path, f.line_no, f.rec.fp))
            return false;
        r.max_numpts = std::max(r.max_numpts, v);
        return true;
    }
    default:
        return true;
    }
}

bool counting_card(chan_reader& r, const chan_card_def& d, std::string_view& rest)
{
    model_state& s = r.s;
    chan_file& f = r.f;
    const int link = f.link;
    // li turns a link of 0 or below into index 0. The block cards that index by link directly (DX,
    // NODES) have passed card_in_place, so their link is at least 1.
    const size_t li = static_cast<size_t>(std::max(link, 0));
    double x = 0.0;
    // A misplaced card is refused before any of its values is read.
    if (!card_in_place(r, d))
        return false;
    switch (d.card) {
    case chan_card::dx:
        r.dx_line[li] = f.line_no;
        return chan_take_real(f, d, rest, 1, s.link_dx[link]);
    case chan_card::link:
        return count_link_card(r, d, rest);
    case chan_card::nodes:
        r.nodes_line[li] = f.line_no;
        // The NODES line is recorded first, so structure_nodes_fit and check_link_blocks can name
        // it.
        return chan_take_int(f, d, rest, 1, s.nx1[link]) && structure_nodes_fit(r, link);
    case chan_card::node:
        // node is cleared first so a refused NODE value is not reported with the previous node
        // number.
        f.node = 0;
        return chan_take_int(f, d, rest, 1, f.node);
    case chan_card::connect:
        return count_connect_card(r, d, rest);
    case chan_card::kind:
    case chan_card::structure:
    case chan_card::lake:
        return count_kind_card(r, d);
    case chan_card::erodible:
    case chan_card::subsurface:
    case chan_card::overbank:
    case chan_card::backwater:
        count_attribute(r, d.card);
        return true;
    case chan_card::mannings_n:
        if (!chan_take_real(f, d, rest, 1, x))
            return false;
        r.n_link[li] = x;
        r.n_line[li] = f.line_no;
        // Example: a roughness of 0 prints the two lines, then is refused with the range message.
        if (x < 1e-8) {
            std::printf("Error encountered when reading the channel input file, link %d:\n", link);
            std::printf("    Manning's Roughness is 0.000\n");
            return chan_fail(f, &d, text_format("the roughness %g must be at least 1e-8", x));
        }
        return true;
    case chan_card::gw_bed_conductivity:
        // gw_links counts GW_BED_CONDUCTIVITY cards, so a second such card in one block counts
        // again.
        ++r.gw_links;
        r.krb_line[li] = f.line_no;
        return chan_take_real(f, d, rest, 1, r.krb_link[li]);
    case chan_card::gw_bed_thickness:
        r.mrb_line[li] = f.line_no;
        return chan_take_real(f, d, rest, 1, r.mrb_link[li]);
    case chan_card::npairs:
    case chan_card::num_interp:
        return count_section_card(r, d, rest);
    case chan_card::numstructs:
    case chan_card::structtype:
        return count_structure_card(r, d, rest);
    case chan_card::mlake:
    case chan_card::numrate:
    case chan_card::numpts:
        return count_lake_card(r, d, rest);
    case chan_card::pointsource:
        // Point sources and pumps are only counted here, to size their arrays.
        ++r.pointsources;
        return true;
    case chan_card::pumpto:
        ++r.pumps;
        return true;
    default:
        return true;
    }
}

// What each link's block must give: a kind, and for a routed link its node
// points, spacing and roughness; a structure link its elements.
bool check_link_blocks(chan_reader& r)
{
    model_state& s = r.s;
    // Blocks are checked in link order, and the first failure ends the check.
    for (int l = 1; l <= s.num_links; ++l) {
        const size_t li = static_cast<size_t>(l);
        const int line = r.link_line[li];
        if (!line)
            return fail_at(
                r, 0, l,
                text_format("link %d has no block (no LINK %d card after the CONNECT cards; is the "
                            "file cut short?)",
                            l, l));
        const int type = s.ltype[l];
        // The link needs at least one of the four base kinds; attribute cards alone do not give it
        // one.
        if (!kind_has(type, link_trapezoid | link_breakpoint | link_lake | link_structure))
            return fail_at(r, line, l,
                           "the link has no kind card (TRAPEZOID, BREAKPOINT, LAKE, STRUCTURE or one of "
                           "their variants)");
        if (s.nx1[l] > s.max_nodes)
            return fail_at(
                r, r.nodes_line[li], l,
                text_format("the link has %d node points, more than MAXNODES (%d)", s.nx1[l], s.max_nodes));
        if (kind_has(type, link_trapezoid | link_breakpoint)) {
            if (!r.nodes_line[li])
                return fail_at(r, line, l, "the link has no NODES card");
            if (s.nx1[l] < 2)
                return fail_at(r, r.nodes_line[li], l,
                               text_format("NODES %d: a trapezoidal or break-point link needs at least 2 "
                                           "node points",
                                           s.nx1[l]));
            // The outlet's discharge follows the bed slope between the last
            // link's last two nodes: it needs three node points.
            if (l == s.num_links && s.nx1[l] < 3) {
                std::printf(
                    "Error: the outlet link %d has %d node(s); the outlet needs at least two nodes.\n", l,
                    s.nx1[l] - 1);
                return fail_at(
                    r, r.nodes_line[li], l,
                    text_format("NODES %d: the outlet link (the last) needs at least 3 node points, "
                                "2 nodes, whose beds give the outlet's slope",
                                s.nx1[l]));
            }
            // A spacing below 1e-4 is refused. The message names the LINK line when there is no DX
            // card, and the DX line otherwise.
            if (s.link_dx[l] < 1e-4) {
                std::printf("\nYour channel node spacing is %f in link %d\n", s.link_dx[l], l);
                std::printf("You must specify a realistic value.  Program terminated.\n");
                if (!r.dx_line[li])
                    return fail_at(r, line, l, "the link has no DX card");
                return fail_at(r, r.dx_line[li], l,
                               text_format("the node spacing DX %g is below 1e-4 m", s.link_dx[l]));
            }
        }
        if (kind_has(type, link_structure) && r.elements[li] == 0)
            return fail_at(r, line, l, "the structure link has no STRUCTTYPE card");
        // The per-link counts can differ even when the totals match. Example: link 3 has
        // NUMSTRUCTS 2 with one STRUCTTYPE, and link 4 has NUMSTRUCTS 1 with two. A link without
        // NUMSTRUCTS is named at its LINK line.
        if (kind_has(type, link_structure) && r.elements[li] != r.numstructs[li] &&
            r.struct_elements == r.numstructs_sum)
            return fail_at(r, r.numstructs_line[li] ? r.numstructs_line[li] : line, l,
                           text_format("NUMSTRUCTS gives %d elements, the link's STRUCTTYPE cards %d",
                                       r.numstructs[li], r.elements[li]));
    }
    // Each link's node points take a NODE card of the file at least.
    chan_rewind(r.f);
    for (int l = 1; l <= s.num_links; ++l) {
        const size_t li = static_cast<size_t>(l);
        // Only links with a NODES card are checked; nodes_count allows 1 to 1000000.
        if (r.nodes_line[li] && !check_count(s.nx1[l], nodes_count, r.f.path, r.nodes_line[li], r.f.rec.fp))
            return false;
    }
    return true;
}

} // namespace

// Reads every card once through counting_card, then checks the cross-card totals. It places the
// late-CONNECT and per-block checks only when the CONNECT count matches num_links. Finally it
// sizes the structure tables from the counts. Any failure returns false after the message.
bool chan_counting_pass(chan_reader& r)
{
    model_state& s = r.s;
    r.f.link = r.f.node = 0;
    std::string_view rest;
    while (const chan_card_def* d = chan_next_card(r.f, rest)) {
        // The values text is saved before counting_card consumes rest, so values_end counts the
        // card's values from the first one.
        const std::string_view values = rest;
        if (!counting_card(r, *d, rest) || !values_end(r.f, *d, values))
            return false;
    }

    if (r.struct_elements != r.numstructs_sum) {
        std::printf("\nThe sum of NUMSTRUCTS arguments is %lld, while the total number\n", r.numstructs_sum);
        std::printf("of hydraulic structure element cards (e.g. WEIR, ROUND_CULVERT,\n");
        std::printf("etc.) is %d.  This inconstency is intolerable.  Check your channel\n",
                    r.struct_elements);
        std::printf("input file.  Program terminated.\n");
        for (int l = 1; l <= s.num_links; ++l) {
            const size_t li = static_cast<size_t>(l);
            // The first link whose counts differ is named, at its NUMSTRUCTS line or otherwise its
            // LINK line. If no link from 1 to num_links differs, chan_stop alone ends the run.
            if (r.elements[li] != r.numstructs[li])
                return fail_at(r, r.numstructs_line[li] ? r.numstructs_line[li] : r.link_line[li], l,
                               text_format("NUMSTRUCTS gives %d elements, the link's STRUCTTYPE cards %d",
                                           r.numstructs[li], r.elements[li]));
        }
        chan_stop();
        return false;
    }
    if (r.late_connect_line && r.connects == s.num_links)
        return fail_at(r, r.late_connect_line, 0,
                       text_format("this CONNECT card stands after the first link block (line %d); every "
                                   "CONNECT card must come before it",
                                   r.first_link_line));
    if (r.connects == s.num_links && !check_link_blocks(r))
        return false;
    // Each table gets one slot more than its count, so entries run from 1 to n. Example: 3
    // elements gives 4 slots.
    s.chan_struct_table.assign(static_cast<size_t>(s.link_dim) + 1, link_struct_range{});
    s.chan_structures.assign(static_cast<size_t>(r.struct_elements) + 1, chan_struct_rec{});
    r.element_line.assign(static_cast<size_t>(r.struct_elements) + 1, 0);
    r.element_given.assign(static_cast<size_t>(r.struct_elements) + 1, 0u);
    // The totals are copied into the model state for the passes that use these tables.
    s.num_struct_elements = r.struct_elements;
    s.num_lakes = r.lakes;
    return true;
}
