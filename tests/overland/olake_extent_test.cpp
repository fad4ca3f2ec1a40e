// Overland lakes: the extent update over small grids built by hand, the
// explicit pass next to a lake, and the bowl example end to end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include "core/error_state.h"
#include "core/model_state.h"
#include "core/platform.h"
#include "core/run_simulation.h"
#include "overland/lakes/olake_extent.h"
#include "overland/explicit/ov_explicit.h"
#include "overland/overland_fixture.h"
#include "overland/overland_steps.h"
#include "support/example_variant.h"
#include "support/test_support.h"

using namespace overland_test;

namespace
{

// A grid of rows x cols cells of 10 m with the given ground and depths,
// the lake maps and the neighbour lists.
struct lake_grid {
    int rows = 0;
    int cols = 0;
    std::vector<double> z, h;
    std::vector<int> initial, current, dike;
    std::vector<int> right, left, above, below;
    std::vector<double> block; // blocked fractions (empty: none)
    std::vector<ov_lake> lakes;
    double inflow = 0.0;
    double outflow = 0.0;

    lake_grid(int r, int c, const std::vector<double>& ground)
        : rows(r), cols(c), z(1, 0.0), h(r * c + 1, 0.0), initial(r * c + 1, 0), current(r * c + 1, 0),
          dike(r * c + 1, 0), right(r * c + 1, 0), left(r * c + 1, 0), above(r * c + 1, 0), below(r * c + 1, 0)
    {
        z.insert(z.end(), ground.begin(), ground.end());
        for (int i = 1; i <= r * c; ++i) {
            const int col = (i - 1) % c + 1;
            right[i] = col < c ? i + 1 : 0;
            left[i] = col > 1 ? i - 1 : 0;
            above[i] = i > c ? i - c : 0;
            below[i] = i + c <= r * c ? i + c : 0;
        }
    }

    // Lake k over the listed cells at stage s (also its initial stage).
    void lake(int k, const std::vector<int>& cells, double s)
    {
        if (lakes.size() < static_cast<size_t>(k) + 1)
            lakes.resize(static_cast<size_t>(k) + 1);
        ov_lake& L = lakes[static_cast<size_t>(k)];
        L.stage = L.stage_init = s;
        for (int c : cells) {
            initial[c] = current[c] = k;
            ++L.num_cells;
            L.volume += (s - z[c]) * 100.0;
        }
    }

    bool update(bool dikes = false)
    {
        olake_grid g;
        g.n = rows * cols;
        g.dx = 10.0;
        g.z = z.data();
        g.h = h.data();
        g.above = above.data();
        g.right = right.data();
        g.below = below.data();
        g.left = left.data();
        g.initial = initial.data();
        g.current = current.data();
        g.dike = dikes ? dike.data() : nullptr;
        g.block = block.empty() ? nullptr : block.data();
        olake_work w;
        error_state_clear();
        olake_extent(g, lakes, inflow, outflow, w);
        return error_state.raised == 0;
    }

    double water() const
    {
        double v = 0.0;
        for (size_t k = 1; k < lakes.size(); ++k)
            v += lakes[k].volume;
        for (size_t i = 1; i < h.size(); ++i)
            v += h[i] * 100.0;
        return v;
    }
};

// A 3 x 3 bowl: the lake in the middle (ground 10) at stage 11, the four
// side cells at 12, 12.5, 13, 13.00005, the corners at 20.
lake_grid bowl()
{
    lake_grid b(3, 3, {20, 12, 20, 12.5, 10, 13, 20, 13.00005, 20});
    b.lake(1, {5}, 11.0);
    return b;
}

} // namespace

TEST(OlakeExtent, StageAndCellsOfOneStep)
{
    struct row {
        const char* name;
        double volume_in;
        double rain;
        double stage;
        int cells;
        double inflow; // added to the inflow total (the rain is already there)
        double outflow;
    };
    const double A = 100.0;
    const row rows[] = {
        // |a| below 1e-10 m: no cell moves; the stage takes the water.
        {"tiny inflow", 5e-9, 0.0, 11.0 + 5e-11, 1, 5e-9, 0.0},
        // Below the initial stage: held there, the loss stays booked.
        {"below initial stage", -30.0, 0.0, 11.0, 1, 0.0, 30.0},
        // Up to 11.9, under every neighbour: no cell joins.
        {"rise without candidates", 90.0, 0.0, 11.9, 1, 90.0, 0.0},
        // D = 12.4: one candidate at 12 -> (12 + 1 x 12.4) / 2.
        {"one candidate", 100.0, 40.0, 12.2, 2, 100.0, 0.0},
        // Groups 12 | 12.5 | 13 and 13.00005 (one group): B = 300 m3 passes
        // V1 = 100 and V2 = 200 but not V3 = 350: 12.5 + 100 / 300, and only
        // the cells whose ground lies below that join.
        {"level groups", 250.0, 50.0, 12.5 + 100.0 / (3 * A), 3, 250.0, 0.0},
        // Past the last group every candidate is taken, each filled from
        // its own level: (1000 / 100 + 11 + 12 + 12.5 + 13 + 13.00005) / 5.
        {"past the last group", 1000.0, 0.0, 14.30001, 5, 1000.0, 0.0},
    };
    for (const row& r : rows) {
        lake_grid b = bowl();
        b.lakes[1].volume_in = r.volume_in;
        b.lakes[1].step_rain = r.rain;
        const double before = b.water() + r.volume_in + r.rain;
        ASSERT_TRUE(b.update()) << r.name;
        EXPECT_NEAR(b.lakes[1].stage, r.stage, 1e-9) << r.name;
        EXPECT_EQ(b.lakes[1].num_cells, r.cells) << r.name;
        EXPECT_NEAR(b.inflow, r.inflow, 1e-12) << r.name;
        EXPECT_NEAR(b.outflow, r.outflow, 1e-12) << r.name;
        EXPECT_NEAR(b.water(), before, 1e-9) << r.name;
        int mapped = 0;
        for (size_t i = 1; i < b.current.size(); ++i)
            mapped += b.current[i] == 1;
        EXPECT_EQ(mapped, r.cells) << r.name;
    }
}

// A lake fed less than 1e-10 m of spread a step: the stage stood still
// while the volume grew, so 20,000 steps of 5e-9 m3 into the bowl's pond
// left 1e-4 m3 under a stage that stands for none of it. A year of one
// second steps so hides 3 mm of a lake's level.
TEST(OlakeExtent, TinyInflowsStillRaiseTheStage)
{
    lake_grid b = bowl();
    for (int k = 0; k < 20000; ++k) {
        b.lakes[1].volume_in = 5e-9;
        ASSERT_TRUE(b.update());
    }
    EXPECT_NEAR(b.lakes[1].volume, 100.0001, 1e-9);
    EXPECT_NEAR(b.lakes[1].stage, 11.000001, 1e-10); // the sums' rounding
}

TEST(OlakeExtent, JoiningCellBringsItsWater)
{
    lake_grid b = bowl();
    b.h[2] = 0.1; // surface 12.1
    b.lakes[1].volume_in = 140.0; // D = 12.4
    ASSERT_TRUE(b.update());
    EXPECT_NEAR(b.lakes[1].stage, (12.1 + 12.4) / 2.0, 1e-12);
    EXPECT_EQ(b.h[2], 0.0);
    EXPECT_NEAR(b.inflow, 150.0, 1e-12);
    EXPECT_NEAR(b.lakes[1].volume, 100.0 + 150.0, 1e-12);
}

// A rising lake takes the cells whose water surface its stage rises over,
// not a cell whose ground lies below the stage while its water stands above
// it. The lake at 11 rises by 165 m3 over the dry cell at 12.5 to
// 12.5 + 15 / 200 = 12.575; the cell at 12 holding 0.6 m (surface 12.6) was
// taken too, its 60 m3 booked to the lake while the stage, worked out
// without it, stood for 2.5 m3 less than the lake's 325 m3.
TEST(OlakeExtent, ACellWhoseWaterStandsAboveTheNewStageStaysLand)
{
    lake_grid b = bowl();
    b.h[2] = 0.6;
    b.lakes[1].volume_in = 165.0;
    ASSERT_TRUE(b.update());
    EXPECT_NEAR(b.lakes[1].stage, 12.575, 1e-12);
    EXPECT_EQ(b.lakes[1].num_cells, 2);
    EXPECT_EQ(b.current[2], 0);
    EXPECT_EQ(b.h[2], 0.6);
    double under_stage = 0.0;
    for (size_t i = 1; i < b.current.size(); ++i)
        if (b.current[i] == 1)
            under_stage += (b.lakes[1].stage - b.z[i]) * 100.0;
    EXPECT_NEAR(b.lakes[1].volume, under_stage, 1e-9);
}

// A half-blocked cell's 0.1 m stands on its open 50 m2: 5 m3 join the lake.
TEST(OlakeExtent, JoiningBlockedCellBringsTheWaterOfItsOpenPart)
{
    lake_grid b = bowl();
    b.block.assign(b.h.size(), 0.0);
    b.block[2] = 0.5;
    b.h[2] = 0.1;
    b.lakes[1].volume_in = 140.0;
    ASSERT_TRUE(b.update());
    EXPECT_EQ(b.h[2], 0.0);
    EXPECT_EQ(b.current[2], 1);
    EXPECT_NEAR(b.inflow, 145.0, 1e-12);
    EXPECT_NEAR(b.lakes[1].volume, 100.0 + 145.0, 1e-12);
}

TEST(OlakeExtent, WaterBelowTheStageBesideATakenCellIsSpiltOntoNotTaken)
{
    // A row: the pond (ground 97.0, initial stage 97.5), a sill at 97.9 the
    // risen pond has taken (stage 97.92), dry ground at 97.8 beyond it. A
    // step bringing 1 m3 took the cell beyond as a candidate below the
    // stage: the stage fell to 97.8 + 25 / 300 = 97.883, under the sill
    // the pond still held, and the next fall stopped the run ("Not enough
    // volume in lake 1 to satisfy drainage demand"). The pond rises over
    // its two cells and spills onto the lower cell over the land instead.
    lake_grid b(1, 4, {97.0, 97.9, 97.8, 99.0});
    b.lake(1, {1}, 97.5);
    b.current[2] = 1;
    b.lakes[1].num_cells = 2;
    b.lakes[1].stage = 97.92;
    b.lakes[1].volume = 92.0 + 2.0;
    b.lakes[1].volume_in = 1.0;
    ASSERT_TRUE(b.update());
    EXPECT_NEAR(b.lakes[1].stage, 97.925, 1e-9);
    EXPECT_EQ(b.current[3], 0);
    EXPECT_EQ(b.lakes[1].num_cells, 2);

    // Losing 10 m3 it falls below the sill and gives the sill back:
    // 97.9 - (10 - 5) / 100.
    b.lakes[1].volume_in = -10.0;
    ASSERT_TRUE(b.update());
    EXPECT_NEAR(b.lakes[1].stage, 97.85, 1e-9);
    EXPECT_EQ(b.current[2], 0);
    EXPECT_EQ(b.lakes[1].num_cells, 1);
}

// The lake's volume is what its stage stands for over its cells, when it
// takes candidates whose levels differ by less than the 0.0001 m of one
// level group and when it gives them back. The bowl's sides at 12,
// 12.00009, 12.5 and 12.50006: 250 m3 lift the pond (100 m3 at 11) over
// all four, to (2.5 + 11 + 12 + 12.00009 + 12.5 + 12.50006) / 5 =
// 12.50003. The groups' first levels put it at 12.5, 0.015 m3 short of the
// 350 m3, under the cell at 12.50006 it held, and the next fall, of
// 0.01 m3, stopped the run ("Not enough volume in lake 1 to satisfy
// drainage demand"). Now that fall gives back the two cells standing above
// the lowered stage and leaves 349.99 m3 over the other three; 100 and
// 99.99 m3 more out leave the pond alone at 11.5 (150 m3).
TEST(OlakeExtent, StageStandsForTheVolumeOverCellsWithinOneLevelGroup)
{
    lake_grid b(3, 3, {20, 12, 20, 12.00009, 10, 12.5, 20, 12.50006, 20});
    b.lake(1, {5}, 11.0);
    struct row {
        double volume_in;
        double stage;
        int cells;
    };
    const double three = 10.0 + 12.0 + 12.00009; // the grounds of the three cells kept
    const row rows[] = {{250.0, 12.50003, 5},
                        {-0.01, (349.99 / 100.0 + three) / 3.0, 3},
                        {-100.0, (249.99 / 100.0 + three) / 3.0, 3},
                        {-99.99, 11.5, 1}};
    for (const row& r : rows) {
        b.lakes[1].volume_in = r.volume_in;
        ASSERT_TRUE(b.update()) << r.volume_in;
        EXPECT_NEAR(b.lakes[1].stage, r.stage, 1e-9) << r.volume_in;
        EXPECT_EQ(b.lakes[1].num_cells, r.cells) << r.volume_in;
        double under_stage = 0.0;
        for (size_t i = 1; i < b.current.size(); ++i)
            if (b.current[i] == 1)
                under_stage += (b.lakes[1].stage - b.z[i]) * 100.0;
        EXPECT_NEAR(b.lakes[1].volume, under_stage, 1e-9) << r.volume_in;
    }
    EXPECT_NEAR(b.lakes[1].volume, 150.0, 1e-9);
}

TEST(OlakeExtent, EmbankmentsAndOtherLakesAreNeverTaken)
{
    lake_grid b = bowl();
    b.dike[5] = 1 | 8; // top and left sides of the lake cell
    b.lake(2, {6}, 13.5);
    b.lakes[1].volume_in = 1000.0;
    ASSERT_TRUE(b.update(true));
    EXPECT_EQ(b.current[2], 0);
    EXPECT_EQ(b.current[4], 0);
    EXPECT_EQ(b.current[6], 2);
    EXPECT_EQ(b.current[8], 1);
    EXPECT_EQ(b.lakes[1].num_cells, 2);
    EXPECT_NEAR(b.lakes[1].stage, (13.00005 + 21.0) / 2.0, 1e-9); // the one candidate left
}

TEST(OlakeExtent, FallingLakeGivesBackOnlyItsAddedCells)
{
    lake_grid b = bowl();
    b.lakes[1].volume_in = 250.0; // takes cells 2 and 4 (stage 12.5 + 1/3)
    b.lakes[1].step_rain = 50.0;
    ASSERT_TRUE(b.update());
    ASSERT_EQ(b.lakes[1].num_cells, 3);
    // Down to 12.3: cell 4 (ground 12.5) comes back, cell 2 (12) stays.
    const double loss = (b.lakes[1].stage - 12.5) * 300.0 + (12.5 - 12.3) * 200.0;
    b.lakes[1].volume_in = -loss;
    b.lakes[1].step_rain = 0.0;
    ASSERT_TRUE(b.update());
    EXPECT_NEAR(b.lakes[1].stage, 12.3, 1e-9);
    EXPECT_EQ(b.lakes[1].num_cells, 2);
    EXPECT_EQ(b.current[2], 1);
    EXPECT_EQ(b.current[4], 0);
    EXPECT_NEAR(b.outflow, loss, 1e-9);
    // A loss beyond the initial stage: held there, with cell 2 given back
    // and the initial cell kept; the loss stays booked.
    const double before = b.water();
    b.lakes[1].volume_in = -1e4;
    ASSERT_TRUE(b.update());
    EXPECT_EQ(b.lakes[1].stage, 11.0);
    EXPECT_EQ(b.lakes[1].num_cells, 1);
    EXPECT_EQ(b.current[5], 1);
    EXPECT_EQ(b.current[2], 0);
    EXPECT_NEAR(b.water(), before - 1e4, 1e-9);
    EXPECT_NEAR(b.outflow, loss + 1e4, 1e-9);
}

TEST(OlakeExtent, FallPastTheLastGroupReleasesEveryAddedCell)
{
    lake_grid b = bowl();
    b.lakes[1].volume_in = 300.0; // takes cells 2 and 4: 400 m3 in all
    ASSERT_TRUE(b.update());
    ASSERT_EQ(b.lakes[1].num_cells, 3);
    // 250 m3 out is more than lowering to the last group (12, 200 m3)
    // releases: both cells go, and the initial cell holds 150 m3 at 11.5.
    b.lakes[1].volume_in = -250.0;
    ASSERT_TRUE(b.update());
    EXPECT_NEAR(b.lakes[1].stage, 11.5, 1e-9);
    EXPECT_EQ(b.lakes[1].num_cells, 1);
    EXPECT_EQ(b.current[2], 0);
    EXPECT_EQ(b.current[4], 0);
    EXPECT_NEAR(b.lakes[1].volume, 150.0, 1e-9);
}

TEST(OlakeExtent, LakeOnASmallFlatGridGrowsWithoutStopping)
{
    // 2 x 4 cells, all at the same level: every step takes the next ring.
    lake_grid b(2, 4, {10, 11, 11, 11, 11, 11, 11, 11});
    b.lake(1, {1}, 11.0);
    for (int k = 0; k < 4; ++k) {
        b.lakes[1].volume_in = 100.0;
        ASSERT_TRUE(b.update());
        EXPECT_EQ(error_state.raised, 0);
    }
    EXPECT_EQ(b.lakes[1].num_cells, 8);
    EXPECT_NEAR(b.lakes[1].volume, 500.0, 1e-9);
    EXPECT_NEAR(b.lakes[1].stage, 11.5, 1e-9);
}

// Two lakes in bowls of uneven ground rise over their rims, meet, fall
// below their initial stages and rise again. The cell lists kept from call
// to call must stay those of the map, and give the same bits as lists
// built from the map at each call.
TEST(OlakeExtent, KeptCellListsFollowTheMapThroughRiseAndFall)
{
    const int rows = 7, cols = 9;
    std::vector<double> ground;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const double d1 = (r - 3) * (r - 3) + (c - 2) * (c - 2);
            const double d2 = (r - 3) * (r - 3) + (c - 6) * (c - 6);
            ground.push_back(10.0 + 0.25 * std::min(d1, d2 + 0.5) + 0.013 * ((r * 7 + c * 3) % 5));
        }
    lake_grid kept(rows, cols, ground);
    std::vector<int> cells[2];
    for (int i = 1; i <= rows * cols; ++i) {
        const int c = (i - 1) % cols;
        if (kept.z[i] < (c < 4 ? 10.5 : 10.6))
            cells[c < 4 ? 0 : 1].push_back(i);
    }
    kept.lake(1, cells[0], 10.5);
    kept.lake(2, cells[1], 10.6);
    for (size_t i = 1; i < kept.h.size(); ++i)
        kept.h[i] = kept.current[i] ? 0.0 : 0.002 * (i % 7);
    lake_grid fresh = kept;
    const int n = rows * cols;
    std::vector<int> first(3), next(n + 1), want_first(3), want_next(n + 1);
    olake_link_cells(n, kept.current.data(), 2, first.data(), next.data());
    int most = 0, releases = 0, last = 2;
    const double inflow[] = {900, 1500, 2500, 3000, -800, -2500, -4000, -9000, 40, 6000, -300, 1e-9, 5000, -12000};
    for (const double q : inflow) {
        for (lake_grid* b : {&kept, &fresh}) {
            b->lakes[1].volume_in = q;
            b->lakes[2].volume_in = 0.7 * q;
        }
        olake_grid g;
        g.n = n;
        g.dx = 10.0;
        g.z = kept.z.data();
        g.h = kept.h.data();
        g.above = kept.above.data();
        g.right = kept.right.data();
        g.below = kept.below.data();
        g.left = kept.left.data();
        g.initial = kept.initial.data();
        g.current = kept.current.data();
        g.first = first.data();
        g.next = next.data();
        olake_work w;
        olake_extent(g, kept.lakes, kept.inflow, kept.outflow, w);
        ASSERT_TRUE(fresh.update());
        olake_link_cells(n, kept.current.data(), 2, want_first.data(), want_next.data());
        SCOPED_TRACE(q);
        EXPECT_EQ(first, want_first);
        EXPECT_EQ(next, want_next);
        EXPECT_EQ(kept.current, fresh.current);
        EXPECT_EQ(kept.h, fresh.h);
        for (int k = 1; k <= 2; ++k) {
            EXPECT_EQ(kept.lakes[k].stage, fresh.lakes[k].stage);
            EXPECT_EQ(kept.lakes[k].volume, fresh.lakes[k].volume);
            EXPECT_EQ(kept.lakes[k].num_cells, fresh.lakes[k].num_cells);
        }
        EXPECT_EQ(kept.inflow, fresh.inflow);
        EXPECT_EQ(kept.outflow, fresh.outflow);
        const int cells = kept.lakes[1].num_cells + kept.lakes[2].num_cells;
        most = std::max(most, cells);
        releases += cells < last;
        last = cells;
    }
    // The lakes spread over their bowls and gave cells back more than once.
    EXPECT_GT(most, 20);
    EXPECT_GE(releases, 2);
}

TEST(OlakeExplicitPass, SameResultOnOneAndFourThreadsAndWaterKept)
{
    // 70 x 70 cells sloping toward a lake of four cells in the middle.
    plane_desc desc; // the bowl plane's layout, for cell_of
    desc.rows = 70;
    desc.cols = 70;
    std::vector<std::vector<double>> depths;
    std::vector<double> inflows;
    for (const int threads : {1, 4}) {
        set_thread_count(threads);
        auto s = make_bowl_plane();
        const int n = s->num_cells;
        s->overland_lake_on = 1;
        s->oland_lake_new.assign(n, 0);
        s->oland_lakes.resize(2);
        s->oland_lakes[1].stage = 100.02;
        for (int c : {cell_of(desc, 35, 35), cell_of(desc, 35, 36), cell_of(desc, 36, 35), cell_of(desc, 36, 36)}) {
            s->oland_lake_new[c] = 1;
            s->ov_depth[c] = 0.0;
        }
        s->quiet = 1;
        const double start = surface_volume(*s);
        ov_explicit_state st;
        double out_vol = 0.0;
        for (int k = 0; k < 3; ++k)
            out_vol += ov_explicit_route(*s, st, 2.0);
        EXPECT_GT(s->oland_lakes[1].volume_in, 0.0);
        EXPECT_NEAR(surface_volume(*s) + out_vol - s->ov_cleanup_volume + s->oland_lakes[1].volume_in, start,
                    1e-10 * start);
        depths.emplace_back(s->ov_depth.data() + 1, s->ov_depth.data() + n + 1);
        inflows.push_back(s->oland_lakes[1].volume_in);
    }
    set_thread_count(processor_count());
    EXPECT_TRUE(depths[0] == depths[1]);
    EXPECT_EQ(inflows[0], inflows[1]);
}

namespace
{

struct lake_watch {
    int most_cells = 0;
    int last_cells = 0;
    double initial = 0.0, inflow = 0.0, outflow = 0.0, volume = 0.0;
};
lake_watch watched;

void watch_lake(const model_state& s)
{
    const ov_lake& L = s.oland_lakes[1];
    watched.most_cells = std::max(watched.most_cells, L.num_cells);
    watched.last_cells = L.num_cells;
    watched.initial = s.oland_lake_initial_volume;
    watched.inflow = s.oland_lake_inflow_volume;
    watched.outflow = s.oland_lake_outflow_volume;
    watched.volume = L.volume;
}

} // namespace

TEST(OverlandLakeExample, PondFillsTakesTheRingAndGivesItBack)
{
    using namespace torva_test;
    scratch_dir dir("lake_example");
    const std::string from = std::string(TORVA_EXAMPLES) + "/lake/";
    for (const char* f : {"lake.msk", "lake.ele", "lake.lkm", "lake.lak", "lake.dik", "lake.spt"})
        write_file(dir.file(f), read_file(from + f));
    std::string prj = read_file(from + "lake.prj");
    write_file(dir.file("lake.prj"), prj.replace(prj.find('\n') + 1, 0, "PROJECT_PATH " + dir.path() + "\n"));

    reset_file_name_globals();
    error_state_clear();
    watched = lake_watch();
    run_step_observer = watch_lake;
    testing::internal::CaptureStdout();
    const int rc = run_simulation(dir.file("lake.prj"), nullptr, "");
    const std::string out = testing::internal::GetCapturedStdout();
    run_step_observer = nullptr;
    reset_file_name_globals();
    error_state_clear();
    ASSERT_EQ(rc, 0) << out.substr(0, 3000);

    // The pond takes its three ring cells and gives them back.
    EXPECT_EQ(watched.most_cells, 4);
    EXPECT_EQ(watched.last_cells, 1);
    EXPECT_NEAR(watched.initial, 100.0, 1e-9);
    const double handled = watched.initial + watched.inflow + watched.outflow;
    EXPECT_LT(std::fabs(watched.initial + watched.inflow - watched.outflow - watched.volume), 1e-6 * handled);

    const std::string sum = read_file(dir.file("lake.sum"));
    EXPECT_LT(std::fabs(number_after(sum, "Overland lake mass bal error m^3:")), 0.005) << sum;
    EXPECT_LT(std::fabs(number_after(sum, "Overall mass balance error =")), 1e-4) << sum;
    EXPECT_GT(number_after(sum, "Total amount of discharge="), 150.0) << sum;
}

namespace
{

// The grid header of a row of `cols` cells of 10 m.
std::string one_row_head(int cols)
{
    return "north: 10.00\nsouth: 0.00\neast: " + std::to_string(10 * cols) +
           ".00\nwest: 0.00\nrows: 1\ncols: " + std::to_string(cols) + "\n";
}

// The files of a one-row variant of examples/lake: `cols` cells of 10 m, the
// last the outlet, grounds `ele` and lake map `lkm` (a row each), pond 1 at
// 96.0 m holding 100 m3, 5 s steps for `minutes`, the rain cards `rain`,
// then the cards `more` and the scheme's.
torva_test::file_edits one_row_pond(int cols, int minutes, const std::string& rain, const std::string& ele,
                                    const std::string& lkm, const std::string& more, const char* scheme)
{
    using namespace torva_test;
    const std::string n = std::to_string(cols);
    const std::string head = one_row_head(cols);
    std::string mask;
    for (int c = 0; c < cols; ++c)
        mask += c == 0 ? "1" : " 1";
    std::string prj = "TORVAPROJECT\nWATERSHED_MASK lake.msk\nELEVATION lake.ele\nGRIDSIZE 10.0\nROWS 1\n";
    prj += "COLS " + n + "\nTOT_TIME " + std::to_string(minutes) + "\nTIMESTEP 5\nOUTROW 1\nOUTCOL " + n + "\n";
    prj += "OUTSLOPE 0.01\nMANNING_N 0.05\nPRECIP_UNIF\n" + rain;
    prj += "START_DATE 2000 01 01\nSTART_TIME 12 00\nHYD_FREQ 10\nSUMMARY lake.sum\nOUTLET_HYDRO lake.otl\n";
    prj += "OVERLAND_LAKE_MAP lake.lkm\nOVERLAND_LAKE_FILE lake.lak\n" + more;
    return {
        {"lake.prj", whole(prj + scheme)},
        {"lake.msk", whole(head + mask + "\n")},
        {"lake.ele", whole(head + ele + "\n")},
        {"lake.lkm", whole(head + lkm + "\n")},
        {"lake.lak", whole("TORVA_OVERLAND_LAKE_FILE\nLAKE 1 96.0 100.0\n")},
    };
}

} // namespace

TEST(OverlandLakeExample, LakeRisenOverItsRimDrainsBackToIt)
{
    // A row of five 10 m cells: the pond (ground 95, stage 96, 100 m3)
    // behind a rim at 96.2, then ground at 95 and the outlet at 94.9. An
    // hour of 300 mm/h (150 m3) lifts it over the rim; afterwards it drains
    // back to the rim: 1.2 m over its 100 m2 keeps 120 m3, and the other
    // 130 m3 leave at the outlet. Taking the cell beyond the rim, the pond
    // was held at its initial stage there and fed it without end (ADE:
    // 193,332 m3 discharged).
    using namespace torva_test;
    for (const char* scheme : {"", "OVERTYPE explicit\n"}) {
        const file_edits edits = one_row_pond(5, 180, "RAIN_INTENSITY 300.0\nRAIN_DURATION 60\n",
                                              "99.0 95.0 96.2 95.0 94.9", "0 1 0 0 0", "", scheme);
        const example_result r = run_example_variant("lake", "lake.prj", edits, {"lake.sum"});
        ASSERT_EQ(r.status, 0) << scheme << r.output;
        const std::string& sum = r.files.at("lake.sum");
        EXPECT_NEAR(number_after(sum, "Final volume in overland lakes="), 120.0, 0.1) << scheme << sum;
        EXPECT_NEAR(number_after(sum, "Total amount of discharge="), 130.0, 0.1) << scheme << sum;
        EXPECT_LT(std::fabs(number_after(sum, "Overland lake mass bal error m^3:")), 0.005) << scheme << sum;
        EXPECT_LT(std::fabs(number_after(sum, "Overall mass balance error =")), 1e-4) << scheme << sum;
    }
}

TEST(OverlandLakeExample, ExplicitSchemeInLongStepsKeepsThePond)
{
    // The example's pond with the explicit scheme in steps of 60 s: the
    // pass next to the lake moved every face over the whole step whatever
    // the cells held, and the clean-up of the depths it drew below zero
    // grew without bound (an outlet discharge of 1e200 m3/s, then a stop
    // at minute 28 on a depth that was not a number). Cut where a cell
    // would be overdrawn, the pond ends as in steps of 5 s: back on its
    // one cell at 98.10 m with 110.08 m3.
    using namespace torva_test;
    const example_result r =
        run_example_variant("lake", "lake.prj", {{"lake.prj", set_card("TIMESTEP", "60")}}, {"lake.sum"});
    ASSERT_EQ(r.status, 0) << r.output.substr(0, 3000);
    const std::string& sum = r.files.at("lake.sum");
    EXPECT_NEAR(number_after(sum, "Final volume in overland lakes="), 110.08, 0.05) << sum;
    EXPECT_LT(std::fabs(number_after(sum, "Overland lake mass bal error m^3:")), 0.005) << sum;
    EXPECT_LT(std::fabs(number_after(sum, "Overall mass balance error =")), 0.01) << sum;
}

TEST(OverlandLakeExample, PondOverARingOfNearlyEvenGroundDrainsToItsCrest)
{
    // The example's pond with two of its ring cells 0.03 and 0.06 mm above
    // the third (98.20003 and 98.20006 m) and 68 mm/h of rain, which lifts
    // it just over the ring. Its stages, worked out from the first level of
    // each 0.1 mm group, stood for less than its volume: drained back to
    // the 98.1 m crest it ended with 110.11 m3 where the even ring's run
    // ends with 110.08 (the crest's 110 m3 and the weir's last trickle), the
    // 0.03 m3 hidden under a stage the low spot saw. Now 110.08 on both.
    using namespace torva_test;
    for (const char* scheme : {"OVERTYPE           explicit\n", ""}) {
        const file_edits edits = {
            {"lake.prj", replaced("OVERTYPE           explicit\n", scheme)},
            {"lake.prj", set_card("RAIN_INTENSITY", "68.0")},
            {"lake.ele", replaced("99.50 99.00 98.20 99.00 99.10 99.20 99.30\n99.40",
                                  "99.50 99.00 98.20003 99.00 99.10 99.20 99.30\n99.40")},
            {"lake.ele", replaced("97.60\n99.50 99.00 98.20 99.00", "97.60\n99.50 99.00 98.20006 99.00")},
        };
        const example_result r = run_example_variant("lake", "lake.prj", edits, {"lake.sum"});
        ASSERT_EQ(r.status, 0) << scheme << r.output.substr(0, 3000);
        const std::string& sum = r.files.at("lake.sum");
        EXPECT_NEAR(number_after(sum, "Final volume in overland lakes="), 110.08, 0.005) << scheme << sum;
        EXPECT_LT(std::fabs(number_after(sum, "Overall mass balance error =")), 1e-4) << scheme << sum;
    }
}

TEST(OverlandLakeExample, ALowSpotTakesFromThePondOnlyTheWaterAboveItsInitialStage)
{
    // The example's pond (98.0 m over its one 100 m2 cell: 100 m3) with its
    // gap 15 m wide and its crest at the pond's initial stage, in steps of
    // 60 s. The weir took whatever its formula gave: the pond was held at
    // 98.0 m while its volume fell to 55.63 m3. It now gives only its water
    // above 98.0 m and ends with its 100 m3; the rest of the 175 m3 of rain
    // leaves at the outlet.
    using namespace torva_test;
    const example_result r =
        run_example_variant("lake", "lake.prj",
                            {{"lake.prj", set_card("TIMESTEP", "60")},
                             {"lake.spt", replaced("SPOT 3 3 2 0.05 98.1", "SPOT 3 3 2 1.5 98.0")}},
                            {"lake.sum"});
    ASSERT_EQ(r.status, 0) << r.output.substr(0, 3000);
    const std::string& sum = r.files.at("lake.sum");
    EXPECT_NEAR(number_after(sum, "Final volume in overland lakes="), 100.0, 0.02) << sum;
    EXPECT_NEAR(number_after(sum, "Total amount of discharge="), 175.0, 0.2) << sum;
    EXPECT_LT(std::fabs(number_after(sum, "Overland lake mass bal error m^3:")), 0.005) << sum;
    EXPECT_LT(std::fabs(number_after(sum, "Overall mass balance error =")), 1e-4) << sum;

    // A crest below the pond's initial stage would drain it below that
    // stage, where it never falls: 1,201 m3 left at the outlet, the pond at
    // -940.57 m3, with status 0. Refused at start-up.
    const example_result low = run_example_variant(
        "lake", "lake.prj", {{"lake.spt", replaced("SPOT 3 3 2 0.05 98.1", "SPOT 3 3 2 0.05 97.95")}});
    EXPECT_EQ(low.status, 1) << low.output;
    EXPECT_NE(low.output.find("Error in the low-spot file lake.spt, line 6: the crest 97.95 of SPOT card 1 lies "
                              "below the stage 98 of lake 1 (overland lake file lake.lak, line 6) on its cell at "
                              "row 3, column 3 (cell 17): the lake never falls below its initial stage and would "
                              "spill there without end.\n"),
              std::string::npos)
        << low.output;
    EXPECT_EQ(low.output.find("Running"), std::string::npos) << low.output;
}

TEST(OverlandLakeExample, ALakeFedInADrySpellSpillsOverItsRimOntoDryLand)
{
    // The row of five cells of the test above (pond at 96.0 m on ground 95,
    // rim 96.2, dry ground at 95 beyond, outlet 94.9), with no rain to
    // speak of and 0.01 m3/s poured into the pond for three hours (108.3
    // m3). Over its rim the pond drains back to it: (96.2 - 95) x 100 m2 =
    // 120 m3 kept, 88.3 m3 out. The explicit scheme's lake faces carried
    // only the water the dry cell held: the pond stood at 96.64 m over the
    // dry land and passed nothing (208.28 m3 kept).
    using namespace torva_test;
    const std::string head = one_row_head(5);
    const std::string pad(70, ' ');
    for (const char* scheme : {"", "OVERTYPE explicit\n"}) {
        file_edits edits =
            one_row_pond(5, 300, "RAIN_INTENSITY 0.0001\nRAIN_DURATION 1\n", "99.0 95.0 96.2 95.0 94.9",
                         "0 1 0 0 0", "TIME_SERIES_FILE bc.ts\nMAPPING_TABLE bc.cmt\nOV_BOUNDARY\n", scheme);
        edits.push_back({"bc.idx", whole(head + "1 2 1 1 1\n")});
        edits.push_back(
            {"bc.ts", whole("TORVA_TS\nseries\nRELATIVE\n0 0 0 0 0 0.01\n0 0 0 3 0 0.01\n0 0 0 3 1 0\n"
                            "0 0 0 9 0 0\nEND_TS\n")});
        edits.push_back(
            {"bc.cmt",
             whole("TORVA_INDEX_MAP_TABLES\nINDEX_MAP  bc.idx  \"Boundaries\"\n\nTIME_SERIES_INDEX\n"
                   "NUM_IDS 1\nID    NAME\n1     series\n\nOVERLAND_BOUNDARY \"Boundaries\"\n"
                   "NUM_IDS 2\nID    DESCRIPTION\n1     none      " +
                   pad + "0     0\n2     lake cell " + pad + "5     1\n")});
        const example_result r = run_example_variant("lake", "lake.prj", edits, {"lake.sum"});
        ASSERT_EQ(r.status, 0) << scheme << r.output.substr(0, 3000);
        const std::string& sum = r.files.at("lake.sum");
        const double in = number_after(sum, "Volume from specified discharge (in):");
        EXPECT_NEAR(in, 108.3, 0.05) << scheme << sum;
        EXPECT_NEAR(number_after(sum, "Final volume in overland lakes="), 120.0, 0.05) << scheme << sum;
        EXPECT_NEAR(number_after(sum, "Total amount of discharge="), in + 100.0 - 120.0, 0.1) << scheme << sum;
        EXPECT_LT(std::fabs(number_after(sum, "Overland lake mass bal error m^3:")), 0.005) << scheme << sum;
        EXPECT_LT(std::fabs(number_after(sum, "Overall mass balance error =")), 1e-4) << scheme << sum;
    }
}

TEST(OverlandLakeExample, ALakeRisenOverTheOutletDrainsThroughIt)
{
    // A pond (ground 95, stage 96, 100 m3) beside the outlet cell at 96.1 m
    // on the grid's edge; an hour of 300 mm/h on the three cells brings 90
    // m3. The pond rose over the outlet and took it, and the outlet, which
    // drains its cell's depth, passed nothing from then on: 2.4 m3 out and
    // 187.6 m3 kept. The pond now spills onto the outlet and drains back to
    // its ground: (96.1 - 95) x 100 m2 = 110 m3 kept, about 80 m3 out.
    using namespace torva_test;
    for (const char* scheme : {"", "OVERTYPE explicit\n"}) {
        const file_edits edits = one_row_pond(3, 240, "RAIN_INTENSITY 300.0\nRAIN_DURATION 60\n",
                                              "99.0 95.0 96.1", "0 1 0", "", scheme);
        const example_result r = run_example_variant("lake", "lake.prj", edits, {"lake.sum"});
        ASSERT_EQ(r.status, 0) << scheme << r.output.substr(0, 3000);
        const std::string& sum = r.files.at("lake.sum");
        const double kept = number_after(sum, "Final volume in overland lakes=");
        EXPECT_NEAR(kept, 110.0, 1.5) << scheme << sum;
        EXPECT_NEAR(number_after(sum, "Total amount of discharge="), 190.0 - 110.0, 1.5) << scheme << sum;
        EXPECT_LT(std::fabs(number_after(sum, "Overland lake mass bal error m^3:")), 0.005) << scheme << sum;
        EXPECT_LT(std::fabs(number_after(sum, "Overall mass balance error =")), 1e-4) << scheme << sum;
    }
}

TEST(OverlandLakeExample, APondRisenOverASillSpillsOntoTheLandBeyondIt)
{
    // The example's bowl without its embankment and low spot, the pond at
    // 97.5 m (50 m3): rising, it takes the ditch cell east of it (ground
    // 97.9 m) and reaches the lower ditch beyond. The run stopped at minute
    // 15 ("Not enough volume in lake 1 to satisfy drainage demand",
    // status 1). It now ends with the pond drained back to the sill:
    // (97.9 - 97.0) x 100 m2 = 90 m3 kept of the 225 m3 (50 m3 and 175 m3
    // of rain); the rest leaves at the outlet.
    using namespace torva_test;
    for (const char* scheme : {"OVERTYPE           explicit\n", ""}) {
        const file_edits edits = {
            {"lake.prj", replaced("OVERTYPE           explicit\n", scheme)},
            {"lake.prj", replaced("DIKE_MAP           lake.dik\n", "")},
            {"lake.prj", replaced("LOWSPOT_FILE       lake.spt\n", "")},
            {"lake.lak", replaced("LAKE 1 98.0 100.0", "LAKE 1 97.5 50.0")},
        };
        const example_result r = run_example_variant("lake", "lake.prj", edits, {"lake.sum"});
        ASSERT_EQ(r.status, 0) << scheme << r.output.substr(r.output.size() > 3000 ? r.output.size() - 3000 : 0);
        const std::string& sum = r.files.at("lake.sum");
        EXPECT_NEAR(number_after(sum, "Final volume in overland lakes="), 90.0, 0.1) << scheme << sum;
        EXPECT_NEAR(number_after(sum, "Total amount of discharge="), 135.0, 0.2) << scheme << sum;
        EXPECT_LT(std::fabs(number_after(sum, "Overland lake mass bal error m^3:")), 0.005) << scheme << sum;
        EXPECT_LT(std::fabs(number_after(sum, "Overall mass balance error =")), 1e-4) << scheme << sum;
    }
}
