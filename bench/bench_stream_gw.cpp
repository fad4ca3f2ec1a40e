// Timed driver of the seepage between the channels and a simulated aquifer
// (stream_gw_exchange), called as the explicit routing calls it at each
// sub-step: 4,000 trapezoidal links (bottom 3 m, side slopes 1; every fourth
// a compound section) of 8 nodes 25 m apart, laid along every tenth row of
// an aquifer of 1,000 x 1,000 cells of 10 m (porosity 0.3, 54 m deep under
// the beds), so that a node reaches into three cells and every other stream
// cell holds two nodes. The heads run from 0.5 m below to 0.7 m above the
// beds and a tenth of the nodes are dry, so the nodes gain, lose and stand
// dry. Every 50th stream cell holds a table a millimetre over the water and
// has given all but 0.1 litre of what it holds above it since the aquifer's
// last solve, so the cap on what a gaining cell gives until the next solve
// binds there within the first calls. After
// each call the seepage of the sub-step is booked into the cells' exchange
// volumes, as the routing books it. Prints how many entries gain and lose
// at the end, the time per call, the time per stream-cell entry, the
// exchange state and a digest of the node and entry seepage. The exchange
// runs on one thread.
//
//   torva_bench_stream_gw [links] [nodes] [calls]
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "bench_aquifer.h"
#include "bench_digest.h"
#include "channel/channel_steps.h"
#include "core/model_state.h"

namespace
{

constexpr int grid_side = 1000;
constexpr double cell = 10.0, spacing = 25.0, substep = 10.0;

std::unique_ptr<model_state> make_network(int links, int nodes, int& entries)
{
    auto state = std::make_unique<model_state>();
    model_state& s = *state;
    make_bench_aquifer(s, grid_side, cell, 45.0);
    s.gw_chan_exchange.assign(s.num_cells, 0.0);
    s.num_links = links;
    s.stream_loss = 1;
    s.chan_explicit = 1;
    for (ivec* v : {&s.ltype, &s.nx, &s.og_nx1})
        v->assign(links, 0);
    s.link_dx.assign(links, spacing);
    for (dnode_mat* m : {&s.bel, &s.chan_depth, &s.bottom, &s.sslope, &s.sslope2, &s.bankfull_dep, &s.Krb,
                         &s.Mrb, &s.qriv})
        m->assign(nodes, links, 0.0);

    // Cells along a link: node k covers [25 (k - 1), 25 k) m of its row.
    const int link_cells = static_cast<int>((nodes * spacing + cell - 1.0) / cell);
    const int per_row = grid_side / (link_cells + 1);
    const int rows_used = (links + per_row - 1) / per_row;
    if (per_row < 1 || rows_used * 10 > grid_side) {
        std::printf("%d links of %d nodes do not fit the %d x %d aquifer\n", links, nodes, grid_side, grid_side);
        return nullptr;
    }
    s.gst_ncells = links * link_cells;
    s.gst_ncellsingrid.assign(s.gst_ncells, 0);
    for (imat* m : {&s.gst_link, &s.gst_node, &s.gst_gnum})
        m->assign(s.gst_ncells, 2, 0);
    s.gst_pct.assign(s.gst_ncells, 2, 0.0);
    s.gst_qriv.assign(s.gst_ncells, 2, 0.0);
    entries = 0;
    int gc = 0;
    for (int l = 1; l <= links; ++l) {
        s.ltype[l] = l % 4 == 0 ? 16 : 4;
        s.nx[l] = s.og_nx1[l] = nodes;
        const int row = 10 * ((l - 1) / per_row) + 5, col0 = ((l - 1) % per_row) * (link_cells + 1) + 1;
        for (int k = 1; k <= nodes; ++k) {
            s.bel[k][l] = 99.0 - 0.001 * spacing * k;
            // A tenth of the nodes dry, the others 0.2 to 0.6 m deep.
            s.chan_depth[k][l] = (l + k) % 10 == 0 ? 0.0 : 0.2 + 0.05 * ((l * 7 + k) % 9);
            s.bottom[k][l] = 3.0;
            s.sslope[k][l] = 1.0;
            s.sslope2[k][l] = 20.0;
            s.bankfull_dep[k][l] = 0.5;
            s.Krb[k][l] = 0.36;
            s.Mrb[k][l] = 1.0;
        }
        for (int c = 0; c < link_cells; ++c) {
            const int cell_no = (row - 1) * grid_side + col0 + c;
            ++gc;
            const double lo = c * cell, hi = lo + cell;
            for (int k = 1; k <= nodes; ++k) {
                const double share = std::fmin(hi, k * spacing) - std::fmax(lo, (k - 1) * spacing);
                if (share <= 0.0)
                    continue;
                const int e = ++s.gst_ncellsingrid[gc];
                s.gst_link[gc][e] = l;
                s.gst_node[gc][e] = k;
                s.gst_gnum[gc][e] = cell_no;
                s.gst_pct[gc][e] = share / spacing;
                ++entries;
            }
            // The table from 0.8 m below to 0.4 m above the bed of the
            // cell's first node; every 50th cell a millimetre over its water.
            const int k = s.gst_node[gc][1];
            s.gwbound[cell_no] = 4;
            if (gc % 50 == 0) {
                s.elevgw[cell_no] = s.bel[k][l] + s.chan_depth[k][l] + 0.001;
                s.gw_chan_exchange[cell_no] = 0.001 * cell * cell * 0.3 - 1e-4;
            } else {
                s.elevgw[cell_no] = s.bel[k][l] - 0.5 + 0.1 * ((gc * 5) % 13);
            }
        }
    }
    return state;
}

// What the routing books after an accepted sub-step: each entry's seepage
// into its cell's exchange volume.
void book_seepage(model_state& s, double dt)
{
    for (int gc = 1; gc <= s.gst_ncells; ++gc)
        for (int e = 1; e <= s.gst_ncellsingrid[gc]; ++e) {
            const int l = s.gst_link[gc][e];
            s.gw_chan_exchange[s.gst_gnum[gc][e]] += s.link_dx[l] * s.gst_qriv[gc][e] * dt * s.gst_pct[gc][e];
        }
}

std::uint64_t seepage_digest(const model_state& s)
{
    std::uint64_t h = digest_seed;
    for (int l = 1; l <= s.num_links; ++l)
        h = digest_add(h, s.qriv.link_nodes(l), s.nx[l]);
    for (int gc = 1; gc <= s.gst_ncells; ++gc)
        h = digest_add(h, s.gst_qriv[gc], s.gst_ncellsingrid[gc]);
    return h;
}

} // namespace

int main(int argc, char** argv)
{
    const int links = argc > 1 ? std::atoi(argv[1]) : 4000;
    const int nodes = argc > 2 ? std::atoi(argv[2]) : 8;
    const int calls = argc > 3 ? std::atoi(argv[3]) : 200;
    if (links < 1 || nodes < 2 || calls < 1) {
        std::printf("usage: torva_bench_stream_gw [links] [nodes] [calls]\n");
        return 1;
    }
    int entries = 0;
    auto state = make_network(links, nodes, entries);
    if (!state)
        return 1;
    model_state& s = *state;
    std::printf("Stream-aquifer exchange, %d links x %d nodes, %d stream cells, %d entries, %d x %d aquifer, "
                "%d calls of %.0f s\n",
                links, nodes, s.gst_ncells, entries, grid_side, grid_side, calls, substep);
    int result = stream_gw_exchange(s, substep); // warms the caches
    book_seepage(s, substep);
    double secs = 0.0;
    for (int k = 0; k < calls; ++k) {
        const auto t0 = std::chrono::steady_clock::now();
        result = stream_gw_exchange(s, substep);
        secs += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        book_seepage(s, substep);
    }
    int gaining = 0, losing = 0;
    for (int gc = 1; gc <= s.gst_ncells; ++gc)
        for (int e = 1; e <= s.gst_ncellsingrid[gc]; ++e) {
            gaining += s.gst_qriv[gc][e] > 0.0;
            losing += s.gst_qriv[gc][e] < 0.0;
        }
    std::printf("entries gaining %d, losing %d, neither %d\n", gaining, losing, entries - gaining - losing);
    std::printf("s/call     ns/entry  state  seepage digest\n");
    std::printf("%.6f  %8.2f  %5d  %016llx\n", secs / calls, secs / calls / entries * 1e9, result,
                static_cast<unsigned long long>(seepage_digest(s)));
    return 0;
}
