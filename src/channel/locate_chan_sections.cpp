// Where the break-point cross-sections of the channel input file lie (the
// node point of each NPAIRS card), checked against their links, and how
// many depth tables they make.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "channel/chan_reader.h"
#include "input/reader_echo.h"

// Rewinds the channel file and reads its cards in order, keeping the number of the latest LINK and
// NODE card, so each NPAIRS card under a break-point link files the node it follows in that link's
// section list. Each break-point link then gets its section count, raising max_xsec, and must hold
// at least one section at strictly increasing nodes within 1..nx1. An erodible link needs a depth
// table at every node; any other spans its first to last section, so sections at nodes 2, 5 and 9
// give 8 tables and a single section gives 1. The sum goes to num_bp_tables.
bool locate_chan_sections(chan_reader& r)
{
    model_state& s = r.s;
    chan_rewind(r.f);
    r.f.link = r.f.node = 0;
    std::string_view rest;
    while (const chan_card_def* d = chan_next_card(r.f, rest)) {
        if (d->card == chan_card::link && !chan_take_int(r.f, *d, rest, 1, r.f.link))
            return false;
        if (d->card == chan_card::node && !chan_take_int(r.f, *d, rest, 1, r.f.node))
            return false;
        if (d->card == chan_card::npairs && r.f.link >= 1 && kind_has(s.ltype[r.f.link], link_breakpoint))
            r.xsec_nodes[static_cast<size_t>(r.f.link)].push_back(r.f.node);
    }
    int tables = 0;
    for (int l = 1; l <= s.num_links; ++l) {
        if (!kind_has(s.ltype[l], link_breakpoint))
            continue;
        const std::vector<int>& q = r.xsec_nodes[static_cast<size_t>(l)];
        r.xsec_count[static_cast<size_t>(l)] = static_cast<int>(q.size());
        r.max_xsec = std::max(r.max_xsec, r.xsec_count[static_cast<size_t>(l)]);
        if (q.empty())
            return fail_at(
                r, r.link_line[static_cast<size_t>(l)], l,
                text_format("break-point link %d has no cross-section; give NPAIRS n, NUM_INTERP and n "
                            "X1 cards after one of its NODE cards",
                            l));
        bool ordered = true;
        for (size_t j = 0; j < q.size(); ++j)
            if (q[j] < 1 || q[j] > s.nx1[l] || (j > 0 && q[j] <= q[j - 1]))
                ordered = false;
        if (!ordered) {
            std::printf(
                "Error in the channel input file %s: the cross-sections (NPAIRS cards) of break-point\n"
                "link %d must lie at increasing nodes 1..%d, one per node; it has %d.\n",
                r.f.path.c_str(), l, s.nx1[l], static_cast<int>(q.size()));
            chan_stop();
            return false;
        }
        if (kind_has(s.ltype[l], link_erodible))
            tables += s.nx1[l];
        else
            tables += q.size() > 1 ? q.back() - q.front() + 1 : 1;
    }
    s.num_bp_tables = tables;
    return true;
}
