// The explicit pass beside an overland lake on a grid large enough for its
// loops to go on threads: the depths and the lake's inflow come out to the
// bit on one thread and on four, on a step long enough that the pass cuts
// it and limits the overdrawn cells' outflows.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include <omp.h>

#include "core/model_state.h"
#include "core/parallel.h"
#include "overland/explicit/ov_explicit.h"
#include "overland/lakes/olake_extent.h"
#include "overland/overland_steps.h"

namespace
{

constexpr int side = 130; // 16,900 cells
constexpr int radius = 20;

// A plane falling to the last corner with a bowl 3 m deep in its middle,
// the lake at 1 m over the bowl's floor and its land under 1 m of water.
std::unique_ptr<model_state> bowl_grid()
{
    auto state = std::make_unique<model_state>();
    model_state& s = *state;
    const int N = side;
    const int n = N * N;
    s.num_rows = s.num_cols = N;
    s.num_cells = n;
    s.gridsize = 10.0;
    s.mask.assign(N, N, 0);
    for (ivec* v : {&s.abovecon, &s.rightcon, &s.belowcon, &s.leftcon, &s.oland_lake_mask})
        v->assign(n, 0);
    s.ground_elev.assign(n, 0.0);
    s.ov_depth.assign(n, 0.01);
    const int mid = N / 2;
    for (int r = 1; r <= N; ++r)
        for (int c = 1; c <= N; ++c) {
            const int i = (r - 1) * N + c;
            s.mask[r][c] = i;
            s.abovecon[i] = r > 1 ? i - N : 0;
            s.belowcon[i] = r < N ? i + N : 0;
            s.leftcon[i] = c > 1 ? i - 1 : 0;
            s.rightcon[i] = c < N ? i + 1 : 0;
            const double d2 = double(r - mid) * (r - mid) + double(c - mid) * (c - mid);
            const double bowl = d2 < radius * radius ? 3.0 * (1.0 - d2 / (radius * radius)) : 0.0;
            s.ground_elev[i] = 103.0 - 0.005 * (r + c) - bowl;
            if (bowl > 0.0)
                s.ov_depth[i] = 1.0;
        }
    s.overland_lake_on = 1;
    s.num_oland_lakes = 1;
    s.oland_lakes.assign(2, ov_lake{});
    ov_lake& L = s.oland_lakes[1];
    L.stage = L.stage_init = s.ground_elev[s.mask[mid][mid]] + 1.0;
    for (int i = 1; i <= n; ++i)
        if (s.ground_elev[i] < L.stage) {
            s.oland_lake_mask[i] = 1;
            ++L.num_cells;
            L.volume += (L.stage - s.ground_elev[i]) * 100.0;
            s.ov_depth[i] = 0.0;
        }
    L.volume_init = L.volume;
    s.oland_lake_new = s.oland_lake_mask;
    olake_link_cells(s);
    s.overtype = 1;
    s.quiet = s.super_quiet = 1;
    s.dist_rough.assign(n, 0.03);
    s.slope_x.assign(n, 0.0);
    s.slope_y.assign(n, 0.0);
    compute_cell_slopes(s);
    s.outlet_cell = n;
    s.outslope = 0.01;
    alloc_overland_routing(s);
    return state;
}

} // namespace

TEST(OlakeExplicitThreads, CutAndLimitedStepGivesTheSameBitsOnOneAndFourThreads)
{
    ASSERT_GE(side * side, parallel_min_cells);
    const int before = omp_get_max_threads();
    std::unique_ptr<model_state> runs[2];
    long long limited[2] = {0, 0};
    const int threads[2] = {1, 4};
    for (int t = 0; t < 2; ++t) {
        omp_set_num_threads(threads[t]);
        runs[t] = bowl_grid();
        ov_explicit_state st;
        ov_explicit_reserve(st, runs[t]->num_cells);
        for (int step = 0; step < 2; ++step)
            ov_explicit_route(*runs[t], st, 600.0);
        limited[t] = st.limited_sweeps;
    }
    omp_set_num_threads(before);
    EXPECT_GT(limited[0], 0);
    EXPECT_EQ(limited[0], limited[1]);
    const model_state& a = *runs[0];
    const model_state& b = *runs[1];
    const size_t bytes = sizeof(double) * (static_cast<size_t>(a.num_cells) + 1);
    EXPECT_EQ(std::memcmp(a.ov_depth.data(), b.ov_depth.data(), bytes), 0);
    EXPECT_EQ(std::memcmp(a.ov_qx.data(), b.ov_qx.data(), bytes), 0);
    EXPECT_EQ(std::memcmp(&a.oland_lakes[1].volume_in, &b.oland_lakes[1].volume_in, sizeof(double)), 0);
    EXPECT_GT(a.oland_lakes[1].volume_in, 0.0);
}
