// The routed channel links and their nodes: the links that hold flowing
// water (neither a structure nor a lake link, nor a section link a lake has
// captured), and a walk over their nodes with each node's water volume.
#pragma once

#include <algorithm>

#include "core/model_state.h"

// True for a routed channel link.
inline bool routed_link(const model_state& s, int link)
{
    const int type = link >= 1 && link <= s.ltype.size() ? s.ltype[link] : 0;
    if (type & (32 | 64)) return false;
    return !((type & 128) && (type & (4 | 8 | 16)));
}

// True for a link of the channel hotstart pair: a routed link as the
// channel file gives it. A channel lake that takes all of its nodes during
// the run does not remove it from the pair, whose lines the next run reads
// by the network as read.
inline bool hotstart_link(const model_state& s, int link)
{
    const int type = link >= 1 && link <= s.ltype.size() ? s.ltype[link] : 0;
    return !(type & (32 | 64));
}

// Calls f(link, node, volume) for nodes 1..nx of every routed link, the
// volume being node flow area times node spacing (0 where the area is not
// held). With lake_nodes_out, nodes above the link's node count as read
// (taken by a lake) are left out.
template <class F>
void for_each_routed_node(const model_state& s, bool lake_nodes_out, F&& f)
{
    const int links = std::min({s.num_links, s.nx.size(), s.link_dx.size()});
    for (int l = 1; l <= links; ++l) {
        if (!routed_link(s, l)) continue;
        int nodes = s.nx[l];
        if (lake_nodes_out) nodes = std::min(nodes, l <= s.og_nx1.size() ? s.og_nx1[l] : 0);
        for (int n = 1; n <= nodes; ++n) {
            const bool held = n <= s.area.rows() && l <= s.area.cols() && !s.area.empty();
            f(l, n, held ? s.area[n][l] * s.link_dx[l] : 0.0);
        }
    }
}

// The lake that has taken node n of channel link l (the node, or its whole
// link), or 0 while the node is routed.
inline int taken_node_lake(const model_state& s, int l, int n)
{
    if (!s.chan_lakes || l < 1 || l > s.num_links || l > s.ltype.size() || l > s.nx.size() ||
        l > s.og_nx1.size() || n < 1 || n > s.og_nx1[l])
        return 0;
    const int type = s.ltype[l];
    if (type & (32 | 64))
        return 0;
    int lake = 0;
    if (!routed_link(s, l)) {
        lake = l <= s.lake2link.size() ? s.lake2link[l] : 0;
    } else if (n > s.nx[l]) {
        const int ds = l <= s.dslink.size() ? s.dslink[l] : 0;
        lake = ds >= 1 && ds <= s.num_links && ds <= s.lake2link.size() ? s.lake2link[ds] : 0;
    }
    return lake >= 1 && lake <= s.num_lakes ? lake : 0;
}

// Water in the routed channel links.
inline double channel_water_volume(const model_state& s, bool lake_nodes_out)
{
    double vol = 0.0;
    for_each_routed_node(s, lake_nodes_out, [&vol](int, int, double v) { vol += v; });
    return vol;
}
