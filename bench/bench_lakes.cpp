// Timed driver of the overland-lake steps on a large grid: N x N cells of
// 10 m (default 1,000) on a gentle plane, with a few bowls (default 4) 3 m
// deep and 25 cells in radius, each holding an overland lake at 1 m above
// its floor. Each lake has a low spot with an embankment on the side of one
// of the cells it takes as it rises, crest 5 cm above that cell's ground.
// Every step of 60 s each lake receives a sinusoidal inflow (period 1,000
// steps) so that it rises over its bowl, spills through its low spot and
// falls back to its initial stage; the low-spot flow (embankment_flow) and
// the lake extent update (olake_step) run as in the time loop. It prints
// the wall time, the peak memory and a digest of the depths, the lake
// stages, volumes and cell counts, for each thread count.
//
// With `explicit` it times instead the explicit overland routing beside the
// lakes (default 500 x 500 cells): steps of 10 s that draw no cell below
// zero, then steps of 600 s with the bowls' land under 1 m of water, which
// the pass cuts into 3, 9, ... 243 parts and then limits. Each case prints
// per thread count (1, 2, 4 and all) the wall of the routing calls, the
// sweeps and the sweeps whose cells' outflows were limited, and a digest
// of the depths, the lakes and the water drained.
//
//   torva_bench_lakes [cells per side] [lakes] [steps] [threads...]
//   torva_bench_lakes explicit [cells per side] [lakes] [steps] [overdrawn steps]
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <omp.h>

#include "bench_digest.h"
#include "core/model_state.h"
#include "overland/explicit/ov_explicit.h"
#include "overland/lakes/olake_extent.h"
#include "overland/overland_steps.h"

namespace
{

constexpr double dx = 10.0;
constexpr double dt = 60.0;
constexpr int radius = 25;       // cells
constexpr double bowl_depth = 3.0; // m
constexpr double amplitude = 400.0; // m3 a step at the peak
constexpr int period = 1000;      // steps

struct bowl {
    int row, col;
};

std::unique_ptr<model_state> make_grid(int N, int K)
{
    auto state = std::make_unique<model_state>();
    model_state& s = *state;
    const int n = N * N;
    s.num_rows = s.num_cols = N;
    s.num_cells = n;
    s.gridsize = dx;
    s.mask.assign(N, N, 0);
    for (ivec* v : {&s.abovecon, &s.rightcon, &s.belowcon, &s.leftcon, &s.oland_lake_mask, &s.dike_mask,
                    &s.low_spot_flow_cell})
        v->assign(n, 0);
    s.ground_elev.assign(n, 0.0);
    s.ov_depth.assign(n, 0.01);
    std::vector<bowl> bowls;
    for (int k = 1; k <= K; ++k)
        bowls.push_back({k * N / (K + 1), (k * N / (K + 1) + N / 3) % (N - 2 * radius) + radius});
    for (int r = 1; r <= N; ++r) {
        for (int c = 1; c <= N; ++c) {
            const int i = (r - 1) * N + c;
            s.mask[r][c] = i;
            s.abovecon[i] = r > 1 ? i - N : 0;
            s.belowcon[i] = r < N ? i + N : 0;
            s.leftcon[i] = c > 1 ? i - 1 : 0;
            s.rightcon[i] = c < N ? i + 1 : 0;
            double z = 100.0 - 0.0005 * (r + c) * dx + bowl_depth;
            for (const bowl& b : bowls) {
                const double d2 = double(r - b.row) * (r - b.row) + double(c - b.col) * (c - b.col);
                if (d2 < double(radius) * radius)
                    z -= bowl_depth * (1.0 - d2 / (double(radius) * radius));
            }
            s.ground_elev[i] = z;
        }
    }
    s.overland_lake_on = 1;
    s.num_oland_lakes = K;
    s.oland_lakes.assign(static_cast<size_t>(K) + 1, ov_lake{});
    s.lowspots.assign(static_cast<size_t>(K) + 1, lowspot_rec{});
    s.lowspot_count = K;
    s.dike_map_given = 1;
    for (int k = 1; k <= K; ++k) {
        const bowl& b = bowls[static_cast<size_t>(k - 1)];
        ov_lake& L = s.oland_lakes[static_cast<size_t>(k)];
        const int centre = s.mask[b.row][b.col];
        L.stage = L.stage_init = s.ground_elev[centre] + 1.0;
        for (int r = b.row - radius; r <= b.row + radius; ++r) {
            for (int c = b.col - radius; c <= b.col + radius; ++c) {
                const int i = s.mask[r][c];
                if (s.ground_elev[i] < L.stage) {
                    s.oland_lake_mask[i] = k;
                    ++L.num_cells;
                    L.volume += (L.stage - s.ground_elev[i]) * dx * dx;
                    s.ov_depth[i] = 0.0;
                }
            }
        }
        L.volume_init = L.volume;
        // The low spot: right side of the cell 1.4 m above the floor.
        const int sc = b.col + static_cast<int>(radius * std::sqrt(1.4 / bowl_depth));
        const int spot = s.mask[b.row][sc];
        lowspot_rec& p = s.lowspots[static_cast<size_t>(k)];
        p.row = b.row;
        p.col = sc;
        p.side = 2;
        p.fraction = 0.5;
        p.elevation = s.ground_elev[spot] + 0.05;
        s.dike_mask[spot] |= 2;
        s.dike_mask[spot + 1] |= 8;
    }
    s.oland_lake_new = s.oland_lake_mask;
    olake_link_cells(s);
    return state;
}

// The explicit overland routing beside the lakes: the lake grid with
// Manning n 0.03 on the land, the outlet draining at the last corner, and
// the water on the land (1 cm at the start) reset before each case.
void add_explicit_routing(model_state& s)
{
    const int n = s.num_cells;
    s.overtype = 1;
    s.quiet = s.super_quiet = 1;
    s.dist_rough.assign(n, 0.03);
    s.slope_x.assign(n, 0.0);
    s.slope_y.assign(n, 0.0);
    compute_cell_slopes(s);
    s.outlet_cell = n;
    s.outslope = 0.01;
    alloc_overland_routing(s);
}

double peak_mib()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;
}

struct explicit_case {
    const char* name;
    double dt;   // s
    int steps;
    double bank; // m of water on the bowls' land at the start (0: the plane's 1 cm)
};

// Puts depth d on every cell of a bowl outside its lake.
void flood_banks(model_state& s, double d)
{
    const int N = s.num_rows;
    for (int r = 1; r <= N; ++r)
        for (int c = 1; c <= N; ++c) {
            const int i = s.mask[r][c];
            const double plane = 100.0 - 0.0005 * (r + c) * dx + bowl_depth;
            if (s.oland_lake_new[i] == 0 && s.ground_elev[i] < plane)
                s.ov_depth[i] = d;
        }
}

// Runs each case of the explicit pass beside the lakes at each thread
// count from a fresh grid; only the routing calls are timed.
int run_explicit(int argc, char** argv)
{
    const int N = argc > 1 ? std::atoi(argv[1]) : 500;
    const int K = argc > 2 ? std::atoi(argv[2]) : 4;
    const int steps = argc > 3 ? std::atoi(argv[3]) : 100;
    const int overdrawn_steps = argc > 4 ? std::atoi(argv[4]) : 1;
    if (N < 2 * radius + 4 || K < 1 || K > N / (2 * radius) || steps < 1 || overdrawn_steps < 1) {
        std::fprintf(stderr,
                     "usage: torva_bench_lakes explicit [cells per side >= %d] [lakes 1..side/%d] [steps]"
                     " [overdrawn steps]\n",
                     2 * radius + 4, 2 * radius);
        return 1;
    }
    std::vector<int> threads = {1, 2, 4};
    const int cores = omp_get_num_procs();
    if (cores != 1 && cores != 2 && cores != 4)
        threads.push_back(cores);
    // Steps of 10 s draw no cell below zero. Steps of 600 s with the banks
    // under 1 m of water draw them past what they hold even in 243 parts,
    // so the pass cuts the step five times and then limits the cells.
    const explicit_case cases[] = {{"ordinary", 10.0, steps, 0.0}, {"overdrawn", 600.0, overdrawn_steps, 1.0}};
    for (const explicit_case& c : cases) {
        std::printf("explicit pass beside the lakes, %s: %d x %d cells, %d lakes, %d steps of %.0f s\n", c.name,
                    N, N, K, c.steps, c.dt);
        std::printf("threads  seconds   sweeps  limited  cell-updates/s  drained m3  digest\n");
        for (const int t : threads) {
            omp_set_num_threads(t);
            auto state = make_grid(N, K);
            model_state& s = *state;
            add_explicit_routing(s);
            if (c.bank > 0.0)
                flood_banks(s, c.bank);
            ov_explicit_state st;
            ov_explicit_reserve(st, s.num_cells);
            double wall = 0.0;
            double drained = 0.0;
            for (int step = 0; step < c.steps; ++step) {
                const auto t0 = std::chrono::steady_clock::now();
                drained += ov_explicit_route(s, st, c.dt);
                wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
                s.oland_lake_changed = 1;
                olake_step(s);
            }
            std::uint64_t h = depth_digest_of(s);
            for (int k = 1; k <= K; ++k) {
                const ov_lake& L = s.oland_lakes[static_cast<size_t>(k)];
                const double v[4] = {0.0, L.stage, L.volume, double(L.num_cells)};
                h = digest_add(h, v, 3);
            }
            const double totals[3] = {0.0, s.oland_lake_inflow_volume, drained};
            h = digest_add(h, totals, 2);
            std::printf("%7d  %7.3f  %7lld  %7lld  %14.3e  %10.1f  %016llx\n", t, wall, st.sweeps,
                        st.limited_sweeps, double(st.sweeps) * s.num_cells / wall, drained,
                        static_cast<unsigned long long>(h));
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "explicit") == 0)
        return run_explicit(argc - 1, argv + 1);
    const int N = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int K = argc > 2 ? std::atoi(argv[2]) : 4;
    const int steps = argc > 3 ? std::atoi(argv[3]) : 2000;
    if (N < 2 * radius + 4 || K < 1 || K > N / (2 * radius) || steps < 1) {
        std::fprintf(stderr, "usage: torva_bench_lakes [cells per side >= %d] [lakes 1..side/%d] [steps]"
                             " [threads...]\n",
                     2 * radius + 4, 2 * radius);
        return 1;
    }
    std::vector<int> threads;
    for (int a = 4; a < argc; ++a)
        threads.push_back(std::atoi(argv[a]));
    if (threads.empty())
        threads = {1, omp_get_num_procs()};

    std::printf("lakes: %d x %d cells, %d lakes, %d steps of %.0f s\n", N, N, K, steps, dt);
    std::printf("threads  wall s  peak MiB  cells/lake  lake out m3  spot flows  digest\n");
    for (const int t : threads) {
        omp_set_num_threads(t);
        auto state = make_grid(N, K);
        model_state& s = *state;
        double out = 0.0;
        double in = 0.0;
        long flows = 0; // steps a low spot passed water, summed over the spots
        const auto t0 = std::chrono::steady_clock::now();
        for (int step = 0; step < steps; ++step) {
            const double q = amplitude * std::sin(2.0 * M_PI * (step + 0.5) / period);
            for (int k = 1; k <= K; ++k)
                s.oland_lakes[static_cast<size_t>(k)].volume_in += q * (1.0 + 0.1 * k);
            for (int k = 1; k <= K; ++k)
                s.lowspots[static_cast<size_t>(k)].discharge = 0.0;
            embankment_flow(s, dt, out, in);
            for (int k = 1; k <= K; ++k)
                flows += s.lowspots[static_cast<size_t>(k)].discharge > 0.0;
            s.oland_lake_changed = 1;
            olake_step(s);
        }
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::uint64_t h = depth_digest_of(s);
        double cells = 0.0;
        for (int k = 1; k <= K; ++k) {
            const ov_lake& L = s.oland_lakes[static_cast<size_t>(k)];
            const double v[4] = {0.0, L.stage, L.volume, double(L.num_cells)};
            h = digest_add(h, v, 3);
            cells += L.num_cells;
        }
        const double totals[4] = {0.0, s.oland_lake_inflow_volume, s.oland_lake_outflow_volume, out + in};
        h = digest_add(h, totals, 3);
        std::printf("%7d  %6.3f  %8.1f  %10.1f  %10.1f  %10ld  %016llx\n", t, wall, peak_mib(), cells / K,
                    s.oland_lake_outflow_volume, flows, static_cast<unsigned long long>(h));
    }
    return 0;
}
