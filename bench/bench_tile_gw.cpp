// Timed driver of the ground water taken into leaky pipes (tile_gw_exchange),
// called as the pipe network's step calls it at each pipe time: 4,000
// superlinks of 8 drains of 30 m (0.1 m across, 20 m apart, 5 cm/h),
// 1.2 m under the ground and 5 cm full, laid along every tenth row of an
// aquifer of 1,000 x 1,000 cells of 10 m (porosity 0.3, bottom 20 m down),
// so that each drain lies under three cells. The tables stand from 0.1 m
// below to 0.9 m above the water in the drains. The equivalent depth is
// that of SUPERLINK_DRAINMOD 1, or with "series" the series expression.
// Every 50th drained cell holds a table a millimetre over the water in its
// drain and has given its drains all but 0.1 millilitre of what it holds
// above them since the aquifer's last solve, so the cap on what a cell's
// drains take until the next solve binds there within the first calls.
// After each call the pipe time's inflow is booked into the cells' drained
// volumes, as the step books it. Prints how many cells their drains take
// water from at the end, the time per call, the time per grid-pipe entry
// and a digest of the cells' and nodes' inflows of the last call. The
// exchange runs on one thread.
//
//   torva_bench_tile_gw [links] [drains] [calls] [series]
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "bench_aquifer.h"
#include "bench_digest.h"
#include "channel/channel_steps.h"
#include "core/error_state.h"
#include "core/model_state.h"

namespace
{

constexpr int grid_side = 1000, cells_per_drain = 3;
constexpr double cell = 10.0, pipe_time = 60.0;

std::unique_ptr<model_state> make_drains(int links, int drains, int moody, int& entries)
{
    const int link_cells = drains * cells_per_drain;
    const int per_row = grid_side / (link_cells + 1);
    if (per_row < 1 || 10 * ((links + per_row - 1) / per_row) > grid_side) {
        std::printf("%d superlinks of %d drains do not fit the %d x %d aquifer\n", links, drains, grid_side,
                    grid_side);
        return nullptr;
    }
    auto state = std::make_unique<model_state>();
    model_state& s = *state;
    make_bench_aquifer(s, grid_side, cell, 80.0);
    for (dvec* v : {&s.Q_tile_grid, &s.vol_tile_grid})
        v->assign(s.num_cells, 0.0);
    s.storm_sewer = 1;
    s.tile_drains = 1;
    s.superlink_drainmod = moody;
    s.num_slink = links;
    for (dmat* m : {&s.slink_node_Zinv, &s.slink_node_depth, &s.diameter, &s.dx, &s.drain_spacing,
                    &s.superlink_pipe_conductivity, &s.superlink_tile_flow})
        m->assign(links, drains + 1, 0.0);
    s.superlink_node_gnum.assign(links, drains + 1, 0);
    s.gpi_ncells = links * link_cells;
    s.gpi_ncellsingrid.assign(s.gpi_ncells, 1);
    for (imat* m : {&s.gpi_link, &s.gpi_node, &s.gpi_gnum})
        m->assign(s.gpi_ncells, 1, 0);
    s.gpi_pct.assign(s.gpi_ncells, 1, 0.0);
    int gc = 0;
    for (int l = 1; l <= links; ++l) {
        const int row = 10 * ((l - 1) / per_row) + 5, col0 = ((l - 1) % per_row) * (link_cells + 1) + 1;
        const int first = (row - 1) * grid_side + col0;
        for (int k = 1; k <= drains + 1; ++k) {
            // Node k at the head of drain k; the last one past the last drain.
            s.superlink_node_gnum[l][k] = first + std::min((k - 1) * cells_per_drain, link_cells - 1);
            s.slink_node_Zinv[l][k] = 98.8;
            s.slink_node_depth[l][k] = 0.05;
        }
        for (int p = 1; p <= drains; ++p) {
            s.diameter[l][p] = 0.1;
            s.dx[l][p] = cells_per_drain * cell;
            s.drain_spacing[l][p] = 20.0;
            s.superlink_pipe_conductivity[l][p] = 5.0;
            for (int c = 0; c < cells_per_drain; ++c) {
                ++gc;
                const int cell_no = first + (p - 1) * cells_per_drain + c;
                s.gpi_link[gc][1] = l;
                s.gpi_node[gc][1] = p;
                s.gpi_gnum[gc][1] = cell_no;
                s.gpi_pct[gc][1] = 1.0 / cells_per_drain;
                // Water in the drains at 98.85 m.
                if (gc % 50 == 0) {
                    s.elevgw[cell_no] = 98.851;
                    s.vol_tile_grid[cell_no] = 0.001 * cell * cell * 0.3 - 1e-7;
                } else {
                    s.elevgw[cell_no] = 98.75 + 0.1 * ((gc * 7) % 11);
                }
            }
        }
    }
    entries = gc;
    return state;
}

// What the pipe network's step books after the exchange: each cell's inflow
// of the pipe time into its drained volume.
void book_inflow(model_state& s, double dt)
{
    for (int c = 1; c <= s.num_cells; ++c) {
        s.vol_tile_grid[c] += dt * s.Q_tile_grid[c];
        s.Q_tile_grid[c] = 0.0;
    }
}

std::uint64_t inflow_digest(const model_state& s)
{
    std::uint64_t h = digest_of(s.Q_tile_grid.data(), s.num_cells);
    for (int l = 1; l <= s.num_slink; ++l)
        h = digest_add(h, s.superlink_tile_flow[l], s.superlink_tile_flow.cols());
    return h;
}

} // namespace

int main(int argc, char** argv)
{
    const int links = argc > 1 ? std::atoi(argv[1]) : 4000;
    const int drains = argc > 2 ? std::atoi(argv[2]) : 8;
    const int calls = argc > 3 ? std::atoi(argv[3]) : 100;
    const bool series = argc > 4 && std::strcmp(argv[4], "series") == 0;
    if (links < 1 || drains < 1 || calls < 1) {
        std::printf("usage: torva_bench_tile_gw [links] [drains] [calls] [series]\n");
        return 1;
    }
    int entries = 0;
    auto state = make_drains(links, drains, series ? 0 : 1, entries);
    if (!state)
        return 1;
    model_state& s = *state;
    std::printf("Tile-drain exchange (%s), %d superlinks x %d drains, %d entries, %d x %d aquifer, %d calls of "
                "%.0f s\n",
                series ? "series expression" : "SUPERLINK_DRAINMOD 1", links, drains, entries, grid_side, grid_side, calls, pipe_time);
    error_state_clear();
    tile_gw_exchange(s, pipe_time); // warms the caches
    book_inflow(s, pipe_time);
    double secs = 0.0;
    for (int k = 0; k < calls; ++k) {
        for (int l = 1; l <= links; ++l)
            for (int j = 1; j <= drains + 1; ++j)
                s.superlink_tile_flow[l][j] = 0.0;
        const auto t0 = std::chrono::steady_clock::now();
        const int status = tile_gw_exchange(s, pipe_time);
        secs += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (status != 1 || error_state.raised) {
            std::printf("the exchange stopped at call %d\n", k + 1);
            return 1;
        }
        if (k + 1 < calls)
            book_inflow(s, pipe_time);
    }
    int drained = 0;
    for (int c = 1; c <= s.num_cells; ++c)
        drained += s.Q_tile_grid[c] > 0.0;
    std::printf("cells drained %d of %d under the drains\n", drained, entries);
    std::printf("s/call     ns/entry  inflow digest\n");
    std::printf("%.6f  %8.2f  %016llx\n", secs / calls, secs / calls / entries * 1e9,
                static_cast<unsigned long long>(inflow_digest(s)));
    return 0;
}
