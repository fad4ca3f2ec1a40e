// Line-by-line reading of the channel input and grid-stream files: values
// taken strictly against their ranges, and the refusals that name the file,
// line, card, link and node.
#include "channel/chan_file.h"

#include <cfloat>
#include <climits>
#include <cstdio>

#include "core/error_state.h"
#include "core/file_rec.h"
#include "core/text_parse.h"
#include "input/reader_echo.h"

namespace
{

// A value's allowed range. whole means the value is parsed as an int; above means lo itself is
// refused.
struct range {
    double lo;
    double hi;
    bool whole;
    bool above = false; // lo itself is not allowed
    const char* bound = nullptr; // the card that sets hi, named with it
};

range limit_range(const chan_file& f, value_limit lim)
{
    // The link and node ranges take their upper bound from the chan_file's links and max_nodes,
    // and the row and column ranges from rows and cols. Example: links 12 gives link 1 to 12, and
    // link0 gives 0 to 12. real falls through to the open range after the switch.
    switch (lim) {
    case value_limit::nonneg:
        return {0.0, DBL_MAX, false};
    case value_limit::width:
        return {0.0, max_channel_width, false};
    case value_limit::eros:
        return {0.0, max_erodible_depth, false};
    case value_limit::spacing:
        return {0.0, max_node_spacing, false};
    case value_limit::above0:
        return {0.0, DBL_MAX, false, true};
    case value_limit::fraction:
        return {0.0, 1.0, false};
    case value_limit::count:
        return {0.0, INT_MAX, true};
    case value_limit::positive:
        return {1.0, INT_MAX, true};
    case value_limit::integer:
        return {INT_MIN, INT_MAX, true};
    case value_limit::link:
        return {1.0, static_cast<double>(f.links), true, false, "LINKS"};
    case value_limit::link0:
        return {0.0, static_cast<double>(f.links), true, false, "LINKS"};
    case value_limit::node:
        return {1.0, static_cast<double>(f.max_nodes), true, false, "MAXNODES"};
    case value_limit::row:
        return {1.0, static_cast<double>(f.rows), true};
    case value_limit::col:
        return {1.0, static_cast<double>(f.cols), true};
    case value_limit::real:
        break;
    }
    return {-DBL_MAX, DBL_MAX, false};
}

bool within(const range& r, double v)
{
    // Example: above0 refuses 0 and accepts 1e-300, while nonneg accepts 0.
    return (r.above ? v > r.lo : v >= r.lo) && v <= r.hi;
}

// "above 0", "at least 1", "0 to 1".
std::string range_text(const range& r)
{
    // An open upper bound (DBL_MAX, or INT_MAX for whole values) is printed as "at least lo" or
    // "above lo". Example: count prints "at least 0".
    if (r.hi >= DBL_MAX || (r.whole && r.hi >= INT_MAX))
        return text_format(r.above ? "above %.15g" : "at least %.15g", r.lo);
    if (r.bound) // a count of the channel input file: say which card to raise
        return text_format("%.15g to %.15g, the %s of the channel input file", r.lo, r.hi, r.bound);
    return text_format("%.15g to %.15g", r.lo, r.hi);
}

void refuse(const chan_file& f, const chan_card_def& d, int index, const std::string& token, const char* what,
            const range* r)
{
    // An open progress line is ended first so the message starts on its own line.
    if (f.line_open)
        std::printf("\n");
    std::printf("Error in the %s file %s, line %d, card %s%s: value %d \"%s\" %s", f.title, f.path.c_str(),
                f.line_no, chan_card_name(d).c_str(), chan_place(f).c_str(), index, token.c_str(), what);
    // The range is printed only for out-of-range values; a missing or unparsable token gets just
    // its status text.
    if (r)
        std::printf(" (allowed %s)", range_text(*r).c_str());
    std::printf(".\n");
    chan_stop();
}

} // namespace

std::string chan_place(const chan_file& f)
{
    // The node is left out until a NODE card sets it to 1 or more.
    if (f.link < 1)
        return "";
    if (f.node < 1)
        return text_format(" (link %d)", f.link);
    return text_format(" (link %d, node %d)", f.link, f.node);
}

namespace
{

// Takes the next token and converts it; false after a refusal.
bool take(chan_file& f, const chan_card_def& d, std::string_view& rest, int index, value_limit lim,
          double& out)
{
    const range r = limit_range(f, lim);
    std::string token;
    // An empty remainder is refused as an empty value, with an empty token in the message.
    if (!pop_token(rest, token)) {
        refuse(f, d, index, token, num_status_text(num_status::empty), nullptr);
        return false;
    }
    num_status st;
    // Whole values are parsed strictly as int and widened to double, so the range check is the
    // same for both.
    if (r.whole) {
        int v = 0;
        st = parse_int_strict(token, v);
        out = v;
    } else {
        st = parse_double_strict(token, out);
    }
    if (st != num_status::ok) {
        refuse(f, d, index, token, num_status_text(st), nullptr);
        return false;
    }
    if (!within(r, out)) {
        refuse(f, d, index, token, num_status_text(num_status::out_of_range), &r);
        return false;
    }
    return true;
}

} // namespace

void chan_say(const chan_file& f, const chan_card_def* d, const std::string& cause)
{
    if (f.line_open)
        std::printf("\n");
    std::printf("Error in the %s file %s", f.title, f.path.c_str());
    if (f.line_no > 0)
        std::printf(", line %d", f.line_no);
    if (d)
        std::printf(", card %s%s", chan_card_name(*d).c_str(), chan_place(f).c_str());
    std::printf(": %s.\n", cause.c_str());
}

bool chan_fail(const chan_file& f, const chan_card_def* d, const std::string& cause)
{
    chan_say(f, d, cause);
    chan_stop();
    return false;
}

bool chan_line_ends(chan_file& f, const chan_card_def& d, std::string_view values_text, int values,
                    const std::string& note)
{
    std::string token;
    // The first `values` tokens are skipped, and the first token after them is refused. The note
    // is added only when the card takes values. Example: with values 2, the line "3 4 5" refuses
    // value 3 "5" as more than "2 values".
    for (int k = 1; pop_token(values_text, token); ++k) {
        if (k <= values)
            continue;
        const std::string takes = values == 0 ? std::string("no value")
                                              : text_format("%d value%s", values, values == 1 ? "" : "s") + note;
        // The tables of a lake start on the next line, not on their card's.
        const char* hint = d.card == chan_card::numrate ? "the rating's rows follow on the lines after it"
                           : d.card == chan_card::numpts
                               ? "the lake's cells follow on the lines after it, ten row and column pairs a line"
                               : "a comment stands on a line of its own";
        return chan_fail(f, &d,
                         text_format("value %d \"%s\" is more than the card takes (%s); %s", k, token.c_str(),
                                     takes.c_str(), hint));
    }
    return true;
}

bool chan_header_ends(chan_file& f, std::string_view rest)
{
    std::string token;
    if (!pop_token(rest, token))
        return true;
    return chan_fail(f, nullptr,
                     text_format("value 1 \"%s\" is more than the header line takes (no value); a comment stands "
                                 "on a line of its own",
                                 token.c_str()));
}

void chan_stop()
{
    // Sets the stop error and reports it; chan_fail and refuse both end with this call.
    error_set(err_stop);
    report_error(error_state);
}

bool chan_next_line(chan_file& f)
{
    if (!f.rec.fp || !read_line_rec(f.line, f.rec))
        return false;
    ++f.line_no;
    return true;
}

const chan_card_def* chan_next_card(chan_file& f, std::string_view& rest)
{
    // Lines with no card keyword are skipped, though they still count in line_no.
    while (chan_next_line(f)) {
        if (const chan_card_def* d = chan_card_lookup(f.line)) {
            rest = f.line;
            return d;
        }
    }
    return nullptr;
}

void chan_rewind(chan_file& f)
{
    // line_no goes back to 0 so the next line read is numbered 1.
    if (f.rec.fp)
        std::rewind(f.rec.fp);
    f.line_no = 0;
}

bool chan_take_int(chan_file& f, const chan_card_def& d, std::string_view& rest, int index, value_limit lim,
                   int& out)
{
    double v = 0.0;
    if (!take(f, d, rest, index, lim, v))
        return false;
    // The cast is exact for whole ranges, since take parsed the token as int.
    out = static_cast<int>(v);
    return true;
}

bool chan_take_real(chan_file& f, const chan_card_def& d, std::string_view& rest, int index, value_limit lim,
                    double& out)
{
    return take(f, d, rest, index, lim, out);
}

bool chan_take_int(chan_file& f, const chan_card_def& d, std::string_view& rest, int index, int& out)
{
    // Values 1 to 3 use the card's limits 0 to 2, and any later value reuses the third limit.
    return chan_take_int(f, d, rest, index, d.limits[index <= 3 ? index - 1 : 2], out);
}

bool chan_take_real(chan_file& f, const chan_card_def& d, std::string_view& rest, int index, double& out)
{
    return chan_take_real(f, d, rest, index, d.limits[index <= 3 ? index - 1 : 2], out);
}
