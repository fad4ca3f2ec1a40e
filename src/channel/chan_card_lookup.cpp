// The cards of the channel input and grid-stream files: each keyword with
// the kind and range of its values, and the lookup of a line's first word.
#include "channel/chan_card_lookup.h"

#include <cctype>
#include <string_view>
#include <unordered_map>

namespace
{

using vl = value_limit;
// Builds a card whose first value is held to limit a while any second and third values accept any
// finite number; arg carries the card's own number, such as the kind word (4..11) or the
// struct_field it fills, and is 0 otherwise.
constexpr chan_card_def r1(const char* w, chan_card c, value_limit a = vl::real, int arg = 0)
{
    return {w, c, arg, {a, vl::real, vl::real}};
}

// Several words lead to one card, e.g. "k_river" and "gw_bed_conductivity" both give
// gw_bed_conductivity with the same nonneg limit. Words are written in lower case because
// chan_card_lookup lower-cases the word before it searches.
const chan_card_def card_defs[] = {
    r1("alpha", chan_card::alpha),
    r1("beta", chan_card::beta),
    r1("theta", chan_card::theta),
    r1("links", chan_card::links, vl::count),
    r1("maxnodes", chan_card::maxnodes, vl::count),
    r1("dx", chan_card::dx, vl::spacing),
    {"connect", chan_card::connect, 0, {vl::link, vl::link0, vl::count}},
    r1("link", chan_card::link, vl::link),
    r1("nodes", chan_card::nodes, vl::node),
    r1("node", chan_card::node, vl::node),
    {"x_y", chan_card::x_y, 0, {vl::real, vl::real, vl::real}},
    r1("elev", chan_card::elev),
    r1("trapezoid", chan_card::kind, vl::real, 4),
    r1("subsurface_trapezoid", chan_card::kind, vl::real, 5),
    r1("trapezoid_subsurface", chan_card::kind, vl::real, 5),
    r1("trap_erode", chan_card::kind, vl::real, 6),
    r1("trapezoid_erode", chan_card::kind, vl::real, 6),
    r1("trapezoid_subsurface_erode", chan_card::kind, vl::real, 7),
    r1("trapezoid_erode_subsurface", chan_card::kind, vl::real, 7),
    r1("subsurface_trap_erode", chan_card::kind, vl::real, 7),
    r1("breakpoint", chan_card::kind, vl::real, 8),
    r1("subsurface_breakpoint", chan_card::kind, vl::real, 9),
    r1("breakpoint_subsurface", chan_card::kind, vl::real, 9),
    r1("break_erode", chan_card::kind, vl::real, 10),
    r1("breakpoint_erode", chan_card::kind, vl::real, 10),
    r1("breakpoint_subsurface_erode", chan_card::kind, vl::real, 11),
    r1("breakpoint_erode_subsurface", chan_card::kind, vl::real, 11),
    r1("erodible", chan_card::erodible),
    r1("erode", chan_card::erodible),
    r1("subsurface", chan_card::subsurface),
    r1("overbank", chan_card::overbank),
    r1("backwater", chan_card::backwater),
    r1("lake", chan_card::lake),
    r1("structure", chan_card::structure),
    r1("xsec", chan_card::xsec),
    r1("bottom_width", chan_card::bottom_width, vl::width),
    r1("bankfull_depth", chan_card::bankfull_depth, vl::nonneg),
    r1("side_slope", chan_card::side_slope, vl::nonneg),
    r1("mannings_n", chan_card::mannings_n),
    r1("max_erosion", chan_card::max_erosion, vl::eros),
    r1("gw_bed_conductivity", chan_card::gw_bed_conductivity, vl::nonneg),
    r1("k_river", chan_card::gw_bed_conductivity, vl::nonneg),
    r1("gw_bed_thickness", chan_card::gw_bed_thickness, vl::above0),
    r1("m_river", chan_card::gw_bed_thickness, vl::above0),
    r1("npairs", chan_card::npairs, vl::positive),
    {"x1", chan_card::x1, 0, {vl::real, vl::real, vl::real}},
    r1("num_interp", chan_card::num_interp, vl::integer),
    r1("dispersion_coeff", chan_card::ignored),
    r1("decay_coeff", chan_card::ignored),
    r1("num_outlets", chan_card::ignored),
    r1("numstructs", chan_card::numstructs, vl::count),
    r1("structtype", chan_card::structtype),
    r1("upinvert", chan_card::struct_value, vl::real, sf_up_elev),
    r1("crest_low_elev", chan_card::struct_value, vl::real, sf_up_elev),
    r1("downinvert", chan_card::struct_value, vl::real, sf_down_invert),
    // Discharge coefficients of weirs and culverts are the share of the
    // frictionless flow of the head that passes: 0 (no flow that way, a flap
    // gate) to 1. A coefficient of the English-unit weir formula (3.33) would
    // pass three times the water.
    r1("inlet_disch_coeff", chan_card::struct_value, vl::fraction, sf_coeff_forward),
    r1("discharge_coeff_forward", chan_card::struct_value, vl::fraction, sf_coeff_forward),
    r1("rev_flow_disch_coeff", chan_card::struct_value, vl::fraction, sf_coeff_reverse),
    r1("discharge_coeff_reverse", chan_card::struct_value, vl::fraction, sf_coeff_reverse),
    r1("slope", chan_card::struct_value, vl::real, sf_slope),
    r1("length", chan_card::struct_value, vl::above0, sf_length),
    r1("crest_length", chan_card::struct_value, vl::above0, sf_length),
    r1("width", chan_card::struct_value, vl::above0, sf_size1),
    r1("diameter", chan_card::struct_value, vl::above0, sf_size1),
    r1("a_value", chan_card::struct_value, vl::real, sf_size1),
    r1("steep_slope", chan_card::struct_value, vl::real, sf_size1),
    r1("height", chan_card::struct_value, vl::above0, sf_size2),
    r1("b_value", chan_card::struct_value, vl::real, sf_size2),
    r1("shallow_slope", chan_card::struct_value, vl::real, sf_size2),
    r1("crest_low_loc", chan_card::struct_value, vl::real, sf_crest_low_loc),
    r1("rough_coeff", chan_card::struct_value, vl::above0, sf_rough_coeff),
    // A lake bed of no thickness passes nothing (its exchange divides by the
    // thickness), while the run says it simulates the lake's losses.
    r1("mlake", chan_card::mlake, vl::above0),
    r1("static", chan_card::static_lake),
    r1("numrate", chan_card::numrate, vl::count),
    r1("minwse", chan_card::minwse),
    r1("initwse", chan_card::initwse),
    r1("maxwse", chan_card::maxwse),
    r1("numpts", chan_card::numpts, vl::count),
    r1("pointsource", chan_card::pointsource),
    {"pumpto", chan_card::pumpto, 0, {vl::link, vl::node, vl::real}},
    r1("streamcells", chan_card::streamcells, vl::integer),
    {"cellij", chan_card::cellij, 0, {vl::row, vl::col, vl::real}},
    r1("numnodes", chan_card::numnodes, vl::count),
    {"linknode", chan_card::linknode, 0, {vl::link, vl::node, vl::fraction}},
};

// Maps each keyword to its entry in card_defs. The keys are string_views of the table's literals,
// which last for the whole program, so they stay valid as long as the map does.
const std::unordered_map<std::string_view, const chan_card_def*>& card_index()
{
    // A function-local static is built once, on the first call, and the language makes that first
    // build safe even when several threads call at once.
    static const auto index = [] {
        std::unordered_map<std::string_view, const chan_card_def*> m;
        // emplace leaves an existing key in place, so if a word appeared twice the earlier entry
        // would win.
        for (const chan_card_def& d : card_defs)
            m.emplace(d.word, &d);
        return m;
    }();
    return index;
}

// Only blank, tab and newline end a word; any other character, punctuation included, stays part of
// it.
bool white(char c)
{
    return c == ' ' || c == '\t' || c == '\n';
}

} // namespace

// Skips leading white space, takes the word up to the next white character, and looks up a
// lower-cased copy. For example, "  NPAIRS 5" gives b = 2, e = 8 and the word "npairs", and the
// line becomes " 5" for the value readers.
const chan_card_def* chan_card_lookup(std::string& line)
{
    std::size_t b = 0;
    while (b < line.size() && white(line[b]))
        ++b;
    std::size_t e = b;
    while (e < line.size() && !white(line[e]))
        ++e;
    std::string word = line.substr(b, e - b);
    // The cast to unsigned char keeps tolower defined for bytes above 127, which are negative in a
    // signed char.
    for (char& c : word)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The line loses the word whether or not it is a keyword, so the caller gets the same rest of
    // the line either way.
    line.erase(0, e);
    const auto& index = card_index();
    // The map is keyed by string_view, so the std::string word is viewed, not copied, for the
    // search.
    const auto it = index.find(word);
    return it == index.end() ? nullptr : it->second;
}

// Upper-cases a copy of the keyword for messages, e.g. "num_interp" becomes "NUM_INTERP"; the
// table entry itself is not changed.
std::string chan_card_name(const chan_card_def& def)
{
    std::string name = def.word;
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}
