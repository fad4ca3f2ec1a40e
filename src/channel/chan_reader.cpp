// Helpers shared by the passes of the channel input reader: the structure
// type of a STRUCTTYPE word, the number of values each card carries, and
// the refusals that name a table too large, a card out of place or another
// line of the file.
#include <cctype>
#include <cstdio>
#include <string>

#include "channel/chan_reader.h"
#include "core/text_parse.h"
#include "input/reader_echo.h"

namespace
{

const char* const struct_type_names[] = {"weir",         "sag_weir",     "round_culvert",     "oval_culvert",
                                         "rect_culvert", "rating_curve", "scheduled_release", "rule_curve"};

// The number of values a card of the channel input file carries, read from
// its values where the count depends on them (the upstream links of a
// CONNECT card, the series name of a curve or release); -1 for the cards
// whose values are not read.
int card_value_count(const chan_card_def& d, std::string_view values)
{
    std::string token;
    switch (d.card) {
    case chan_card::ignored:
    case chan_card::streamcells:
    case chan_card::cellij:
    case chan_card::numnodes:
    case chan_card::linknode:
        return -1;
    case chan_card::kind:
    case chan_card::erodible:
    case chan_card::subsurface:
    case chan_card::overbank:
    case chan_card::backwater:
    case chan_card::lake:
    case chan_card::structure:
    case chan_card::xsec:
    case chan_card::static_lake:
        return 0;
    case chan_card::x_y:
    case chan_card::x1:
        return 2;
    case chan_card::pumpto:
        return 4;
    case chan_card::connect: {
        int n = 0;
        for (int k = 0; k < 3; ++k)
            pop_token(values, token);
        return parse_int_strict(token, n) == num_status::ok && n >= 0 ? 3 + n : -1;
    }
    case chan_card::structtype:
        pop_token(values, token);
        return struct_type_of(token) >= 6 ? 2 : 1;
    default:
        return 1;
    }
}

} // namespace

// Type 1..8 of a STRUCTTYPE word (the first name the lower-cased word begins
// with), 0 for none.
int struct_type_of(std::string word)
{
    for (char& c : word)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (int i = 0; i < 8; ++i) {
        const std::string name = struct_type_names[i];
        if (word.compare(0, name.size(), name) == 0)
            return i + 1;
    }
    return 0;
}

// Nothing follows the values of a card that the reader took whole.
bool values_end(chan_file& f, const chan_card_def& d, std::string_view values)
{
    const int n = card_value_count(d, values);
    const std::string note = d.card == chan_card::connect
                                 ? text_format(": its third value, %d, counts the upstream links", n - 3)
                                 : "";
    return n < 0 || chan_line_ends(f, d, values, n, note);
}

// A card the counting pass did not see (it stands above the global cards)
// would not fit the arrays sized by that pass.
bool layout_error(const chan_reader& r, const char* card)
{
    std::printf(
        "Error in the channel input file %s, line %d: this %s card does not fit the network counted\n"
        "below the global cards (ALPHA, BETA, THETA, LINKS, MAXNODES); every link block must follow them.\n",
        r.f.path.c_str(), r.f.line_no, card);
    chan_stop();
    return false;
}

// A table of rows x cols entries sized from the file's counts must stay
// within the stated limit.
bool table_fits(const chan_reader& r, const char* table, double rows, double cols)
{
    if (rows * cols <= max_chan_table_entries)
        return true;
    std::printf("Error in the channel input file %s: the %s table of %.0f by %.0f entries is more than\n"
                "the %.0f entries a table of the channel network may hold.\n",
                r.f.path.c_str(), table, rows, cols, max_chan_table_entries);
    chan_stop();
    return false;
}

// The refusal of chan_fail at another line of the file (0: no line).
bool fail_at(chan_reader& r, int line, int link, const std::string& cause)
{
    const int here = r.f.line_no, here_link = r.f.link, here_node = r.f.node;
    r.f.line_no = line;
    r.f.link = link;
    r.f.node = 0;
    chan_fail(r.f, nullptr, cause);
    r.f.line_no = here;
    r.f.link = here_link;
    r.f.node = here_node;
    return false;
}

int lake_link_of(const model_state& s, int lake)
{
    int link = 0;
    for (int l = 1; l <= s.num_links; ++l)
        if (s.lake2link[l] == lake)
            link = l;
    return link;
}
