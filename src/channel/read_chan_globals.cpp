// The opening of the channel input file: its TORVA_CHAN header and the five
// global cards (ALPHA, BETA, THETA, LINKS, MAXNODES) that must stand before
// every other card, then the per-link arrays sized from LINKS.
#include <cctype>
#include <cstdio>
#include <string>

#include "channel/chan_reader.h"
#include "core/check_count.h"
#include "core/text_parse.h"
#include "input/reader_echo.h"

namespace
{

// The counts with their ranges and the fewest characters each item takes in
// the file after the count: a CONNECT card per link ("CONNECT 1 0 0"), a
// NODE card per node point.
const count_field links_count{"LINKS", 1, 1000000, 14};
const count_field maxnodes_count{"MAXNODES", 1, 1000000, 7};

// The file ends before its five global cards (given: which of ALPHA, BETA,
// THETA, LINKS and MAXNODES were read): names the ones missing.
bool globals_cut_short(chan_reader& r, const bool (&given)[5])
{
    const char* const names[] = {"ALPHA", "BETA", "THETA", "LINKS", "MAXNODES"};
    std::printf("Premature end-of-file in the channel input file.\n");
    std::printf("The channel input file does not contain all the required parameter cards.\n");
    std::printf("These include: ALPHA, BETA, THETA, DX, LINKS, and MAXNODES.\n");
    std::printf("Repair your channel input file and try again.  These cards must appear at\n");
    std::printf("The beginning of the file before and COORD or LINK cards.\n");
    std::printf("Program terminated in read_chan_input.\n");
    // A repeated card counts toward the five but is one card given.
    std::string missing;
    int distinct = 0;
    for (int k = 0; k < 5; ++k) {
        distinct += given[k];
        if (!given[k])
            missing += std::string(missing.empty() ? "" : ", ") + names[k];
    }
    const bool unused_missing = !given[0] || !given[1] || !given[2];
    r.f.line_no = 0;
    return chan_fail(r.f, nullptr,
                     text_format("it ends with %d of the five global cards given; %s %s missing%s", distinct,
                                 missing.c_str(), missing.find(',') == std::string::npos ? "is" : "are",
                                 unused_missing ? " (ALPHA, BETA and THETA may hold any value)" : ""));
}

} // namespace

bool read_chan_header(chan_reader& r)
{
    // A byte-order mark would hide the header word; CR line ends alone
    // would make the file one line.
    if (refuse_unreadable_text(r.f.rec.fp, r.f.title, r.f.path))
        return false;
    std::string token;
    std::string_view rest;
    if (chan_next_line(r.f)) {
        rest = r.f.line;
        pop_token(rest, token);
    }
    for (char& c : token)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (token.compare(0, 10, "torva_chan") == 0)
        return chan_header_ends(r.f, rest);
    std::printf("Error: the channel input file %s does not begin with TORVA_CHAN.\n", r.f.path.c_str());
    chan_stop();
    return false;
}

bool read_chan_globals(chan_reader& r)
{
    model_state& s = r.s;
    bool given[5] = {};
    int found = 0;
    int stray_line = 0; // the first card of another kind above the fifth global card
    const chan_card_def* stray = nullptr;
    std::string_view rest;
    while (found < 5) {
        const chan_card_def* d = chan_next_card(r.f, rest);
        if (!d)
            return globals_cut_short(r, given);
        bool ok = true;
        if (d->card == chan_card::alpha || d->card == chan_card::beta || d->card == chan_card::theta ||
            d->card == chan_card::links || d->card == chan_card::maxnodes) {
            const std::string_view values = rest;
            if (!values_end(r.f, *d, values))
                return false;
        }
        switch (d->card) {
        case chan_card::alpha:
            ok = chan_take_real(r.f, *d, rest, 1, s.alpha);
            given[0] = true;
            break;
        case chan_card::beta:
            ok = chan_take_real(r.f, *d, rest, 1, s.beta);
            given[1] = true;
            break;
        case chan_card::theta:
            ok = chan_take_real(r.f, *d, rest, 1, s.theta);
            given[2] = true;
            break;
        case chan_card::links:
            ok = chan_take_int(r.f, *d, rest, 1, s.num_links);
            given[3] = true;
            break;
        case chan_card::maxnodes:
            ok = chan_take_int(r.f, *d, rest, 1, s.max_nodes);
            given[4] = true;
            break;
        default:
            if (d->card != chan_card::ignored && !stray) {
                stray = d;
                stray_line = r.f.line_no;
            }
            continue;
        }
        if (!ok)
            return false;
        if (d->card == chan_card::links &&
            !check_count(s.num_links, links_count, r.f.path, r.f.line_no, r.f.rec.fp))
            return false;
        if (d->card == chan_card::maxnodes &&
            !check_count(s.max_nodes, maxnodes_count, r.f.path, r.f.line_no, r.f.rec.fp))
            return false;
        ++found;
    }
    if (stray) {
        // No pass that sizes the network sees a card above the global cards.
        r.f.line_no = stray_line;
        return chan_fail(
            r.f, stray,
            "the global cards ALPHA, BETA, THETA, LINKS and MAXNODES must come before every other "
            "card");
    }
    if (!given[3] || !given[4])
        return chan_fail(r.f, nullptr,
                         text_format("the five global cards above this line give no %s card",
                                     given[3] ? "MAXNODES" : "LINKS"));
    if (!table_fits(r, "node", s.max_nodes + 2.0, s.num_links + 1.0))
        return false;
    r.f.links = s.num_links;
    r.f.max_nodes = s.max_nodes;
    r.f.rows = s.rows;
    r.f.cols = s.cols;
    return true;
}

void alloc_link_arrays(chan_reader& r)
{
    model_state& s = r.s;
    const int L = s.num_links;
    s.node_dim = s.max_nodes + 1;
    s.link_dim = L + 1;
    s.link_node_cells = s.link_dim * s.node_dim;
    for (ivec* v : {&s.ltype, &s.ldex, &s.ndep, &s.dslink, &s.nx, &s.nx1, &s.og_nx1, &s.bplink})
        v->assign(L, 0);
    s.link_dx.assign(L, 0.0);
    s.inv_mannings_n.assign(L, 0.0);
    r.n_link.assign(L + 1, 0.0);
    r.krb_link.assign(L + 1, 0.0);
    r.mrb_link.assign(L + 1, 0.0);
    r.xsec_count.assign(L + 1, 0);
    r.xsec_nodes.assign(L + 1, {});
    for (std::vector<int>* v :
         {&r.link_line, &r.connect_line, &r.kind_line, &r.nodes_line, &r.dx_line, &r.n_line,
          &r.numstructs_line, &r.numstructs, &r.elements, &r.krb_line, &r.mrb_line})
        v->assign(static_cast<size_t>(L) + 1, 0);
    s.table_num.assign(s.node_dim, s.link_dim, 0);
}
