// The channel input file, read in passes: the global cards, a counting pass
// that sizes the network, the CONNECT pass, the main pass over the link
// blocks, the break-point sections and, at the end, the lakes. Where a pass
// starts decides the layout rules of the file (global cards first, then all
// CONNECT cards, then the link blocks). Each pass lives in a file named after
// it; chan_reader.h holds the record they share.
#include <algorithm>
#include <cstdio>
#include <new>

#include "channel/chan_reader.h"
#include "channel/channel_input.h"

namespace
{

int read_all(chan_reader& r)
{
    model_state& s = r.s;
    if (!read_chan_header(r) || !read_chan_globals(r))
        return 0;
    alloc_link_arrays(r);
    if (!chan_counting_pass(r))
        return r.mlake;
    for (int l = 1; l <= s.num_links; ++l)
        r.max_xsec = std::max(r.max_xsec, r.xsec_count[static_cast<size_t>(l)]);
    print_chan_counts(r);
    if (!check_chan_counts(r) || !locate_chan_sections(r))
        return r.mlake;
    if (!alloc_chan_network(r) || !chan_connect_pass(r) || !chan_main_pass(r) ||
        !check_structure_elements(s, r.f.path, r.element_line))
        return r.mlake;
    warn_structure_defaults(r);
    chan_river_bed(r);
    if (!chan_link_sections(r) || !chan_breakpoint_tables(r))
        return r.mlake;
    chan_node_values(s);
    if (s.grid_stream && !read_grid_stream_file(s))
        return r.mlake;
    if (s.chan_lakes && !read_chan_lakes(r))
        return r.mlake;
    return r.mlake;
}

} // namespace

int read_chan_input(model_state& s)
{
    s.chan_sed_on = 0;
    chan_reader r(s);
    try {
        return read_all(r);
    } catch (const std::bad_alloc&) {
        std::printf("Error allocating memory for variable %s\n", "channel network");
        chan_stop();
        return r.mlake;
    }
}
