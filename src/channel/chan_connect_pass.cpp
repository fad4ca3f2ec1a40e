// The CONNECT pass over the channel input file: each link's downstream link
// and upstream links, then the checks that they make one network draining
// to the outlet at the last link.
#include <string>
#include <vector>

#include "channel/chan_reader.h"
#include "input/reader_echo.h"

namespace
{

// ---- CONNECT pass and main pass ---------------------------------------------

// The CONNECT cards must agree with one another: a link's upstream links
// flow into it, each once, only the last link is the outlet (downstream
// link 0), and following the downstream links from any link ends there.
bool check_connections(chan_reader& r)
{
    const model_state& s = r.s;
    const int L = s.num_links;
    for (int l = 1; l <= L; ++l) {
        const int line = r.connect_line[static_cast<size_t>(l)];
        const int down = s.dslink[l];
        if (down == l)
            return fail_at(r, line, l, "the link flows into itself");
        // The outlet is the last node of the last link: the water of any
        // other link without a downstream link would leave the network
        // uncounted.
        if (down == 0 && l != L)
            return fail_at(r, line, l,
                           text_format("link %d has downstream link 0, but the outlet is the last link (%d): "
                                       "number the links so that the outlet link is link %d",
                                       l, L, L));
        if (down > 0) {
            int listed = 0;
            for (int k = 1; k <= s.ndep[down]; ++k)
                listed += s.uslinks[down][k] == l;
            if (listed != 1)
                return fail_at(
                    r, line, l,
                    text_format("link %d flows into link %d, whose CONNECT card (line %d) lists it %d "
                                "times among its upstream links; it must list it once",
                                l, down, r.connect_line[static_cast<size_t>(down)], listed));
        }
        for (int k = 1; k <= s.ndep[l]; ++k) {
            const int up = s.uslinks[l][k];
            if (s.dslink[up] != l)
                return fail_at(
                    r, line, l,
                    text_format("upstream link %d flows into link %d by its own CONNECT card (line %d), "
                                "not into link %d",
                                up, s.dslink[up], r.connect_line[static_cast<size_t>(up)], l));
        }
    }
    // 0 not visited, 1 on the walk from the current link, 2 reaches an outlet.
    std::vector<char> state(static_cast<size_t>(L) + 1, 0);
    for (int l = 1; l <= L; ++l) {
        int k = l;
        while (k > 0 && state[static_cast<size_t>(k)] == 0) {
            state[static_cast<size_t>(k)] = 1;
            k = s.dslink[k];
        }
        if (k > 0 && state[static_cast<size_t>(k)] == 1)
            return fail_at(r, r.connect_line[static_cast<size_t>(k)], k,
                           "following the downstream links from this link leads back to it; the network "
                           "needs an outlet (downstream link 0)");
        for (k = l; k > 0 && state[static_cast<size_t>(k)] == 1; k = s.dslink[k])
            state[static_cast<size_t>(k)] = 2;
    }
    return true;
}

} // namespace

bool chan_connect_pass(chan_reader& r)
{
    model_state& s = r.s;
    chan_rewind(r.f);
    r.f.link = r.f.node = 0;
    int read = 0;
    std::string_view rest;
    while (read < s.num_links) {
        const chan_card_def* d = chan_next_card(r.f, rest);
        if (!d) {
            std::printf("Premature end-of-file in the channel input file.\n");
            std::printf("While searching for %d CONNECT cards\n", s.num_links);
            std::printf("Program terminated in read_chan_input.\n");
            chan_stop();
            return false;
        }
        if (d->card != chan_card::connect)
            continue;
        int l = 0, n = 0;
        if (!chan_take_int(r.f, *d, rest, 1, l) || !chan_take_int(r.f, *d, rest, 2, s.dslink[l]) ||
            !chan_take_int(r.f, *d, rest, 3, n))
            return false;
        if (n > s.uslinks.cols())
            return layout_error(r, "CONNECT");
        s.ndep[l] = n;
        r.f.link = l;
        for (int k = 1; k <= n; ++k)
            if (!chan_take_int(r.f, *d, rest, 3 + k, value_limit::link, s.uslinks[l][k]))
                return false;
        ++read;
    }
    return check_connections(r);
}
