// The sweeps over the wet ground's spans only: a run with them gives the
// same bits as the same run over every cell, while a wet front crosses many
// cells in one step, stiff bowls fill, water appears on dry ground between
// steps and a step of the predictor-corrector scheme comes between.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "core/error_state.h"
#include "core/model_state.h"
#include "overland/ade/ade_kernels.h"
#include "overland/overland_fixture.h"
#include "overland/overland_steps.h"

using overland_test::plane_desc;

namespace
{

// A valley of rows x cols cells of 10 m falling 1 % east and 0.5 % south (n
// 0.03), with a bowl 1 m deep a third of the way along it and, with
// `hole`, a block of inactive cells in its middle (the numbering skips
// them, so rows differ in length). Dry at the start.
std::unique_ptr<model_state> valley(int rows, int cols, bool hole)
{
    auto state = std::make_unique<model_state>();
    model_state& s = *state;
    const auto in_hole = [&](int r, int c) {
        return hole && r > rows / 3 && r <= rows / 3 + 3 && c > cols / 2 && c <= cols / 2 + 5;
    };
    s.num_rows = rows;
    s.num_cols = cols;
    s.mask.assign(rows + 1, cols + 1, 0);
    int n = 0;
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c)
            if (!in_hole(r, c))
                s.mask[r][c] = ++n;
    s.num_cells = n;
    s.gridsize = 10.0;
    s.overtype = 2;
    s.ground_elev.assign(n, 0.0);
    s.ov_depth.assign(n, 0.0);
    s.dist_rough.assign(n, 0.03);
    s.retent_dep.assign(n, 0.0);
    s.roughness_exp.assign(n, 0.0);
    const double bowl_c = cols / 3 + 0.5;
    const double bowl_r = rows / 2 + 0.5;
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            const int i = s.mask[r][c];
            if (!i)
                continue;
            const double d2 = ((r - bowl_r) * (r - bowl_r) + (c - bowl_c) * (c - bowl_c)) / 16.0;
            s.ground_elev[i] = 100.0 - 0.1 * (c - 1) - 0.05 * (r - 1) - (d2 < 1.0 ? 1.0 - d2 : 0.0);
        }
    s.super_quiet = 1;
    build_cell_connectivity(s);
    s.outlet_cell = n;
    s.outslope = 0.01;
    s.time_tol = process_time_tol;
    s.ov_dt = 60.0;
    s.ov_dt_days = s.ov_dt / 86400.0;
    s.current_time = 2451545.0;
    s.ov_next = s.current_time;
    s.ov_last = s.current_time - s.ov_dt_days;
    return state;
}

bool same_bits(const dvec& a, const dvec& b, int n, int& cell)
{
    for (int i = 1; i <= n; ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(double)) != 0) {
            cell = i;
            return false;
        }
    return true;
}

// Cells inside the spans of the last step.
int cells_in_spans(const ade_wet_bound& w)
{
    int k = 0;
    for (size_t j = 0; j + 1 < w.spans.size(); j += 2)
        k += w.spans[j + 1] - w.spans[j];
    return k;
}

struct case_desc {
    const char* name;
    int rows;
    int cols;
    bool hole;
    int steps;
    bool to_corner; // the front reaches the bowl and the bottom-right corner
};

} // namespace

// Water poured on the top-left cell runs down the valley in 30 s steps of
// many sub-steps; at step 5 a shower wets a dry patch by the bottom-left
// corner (a writer before the routing), at step 12 one step goes by the
// predictor-corrector scheme (of 0.5 s, without inflow), the front reaches
// the dry bottom-right corner (the outlet), and four steps before the end
// the ground takes the water of all but the top-left cells (the faces of
// the cells that dried must read 0 again). Depths, discharges, face volumes, changes and
// outlet volumes keep the bits of the run over every cell at every step;
// the spans leave out most of the grid at the start. The large valley runs
// its sweeps on threads where there is more than one.
TEST(AdeWetBound, SweepsOverTheWetSpansGiveTheBitsOfSweepsOverEveryCell)
{
    const case_desc cases[] = {
        {"small valley", 12, 40, false, 40, true},
        {"valley with a hole", 12, 40, true, 40, true},
        {"large valley", 64, 260, false, 6, false},
    };
    for (const case_desc& c : cases) {
        SCOPED_TRACE(c.name);
        error_state_clear();
        auto on = valley(c.rows, c.cols, c.hole);
        auto off = valley(c.rows, c.cols, c.hole);
        const int n = on->num_cells;
        ade_state st_on;
        ade_state st_off;
        st_off.wet.allowed = false;
        const int dry_at = c.steps - 4;
        bool corner_wet = false;
        int most_advance = 0;
        int reach_before = 0;
        for (int k = 0; k < c.steps; ++k) {
            for (model_state* s : {on.get(), off.get()}) {
                if (k != 12)
                    s->ov_depth[1] += 1.0 * 30.0 / 100.0; // 1 m3/s
                if (k == 5)
                    for (int r = c.rows - 2; r <= c.rows; ++r)
                        for (int col = 1; col <= 3; ++col)
                            s->ov_depth[s->mask[r][col]] += 0.02;
                if (k == dry_at) // the ground takes the water of all but the top-left cells
                    for (int r = 1; r <= c.rows; ++r)
                        for (int col = 1; col <= c.cols; ++col)
                            if (s->mask[r][col] && (r > 3 || col > 3))
                                s->ov_depth[s->mask[r][col]] = 0.0;
                s->overtype = k == 12 ? 3 : 2;
            }
            const double step = k == 12 ? 0.5 : 30.0; // the other scheme has no stability control
            const double v_on = ade_overland_route(*on, st_on, step);
            const double v_off = ade_overland_route(*off, st_off, step);
            ASSERT_GE(v_off, 0.0) << "step " << k;
            if (v_on > 0.0 || on->ov_depth[n] > 0.0)
                corner_wet = true;
            ASSERT_EQ(std::memcmp(&v_on, &v_off, sizeof v_on), 0) << "outlet volume, step " << k;
            int cell = 0;
            ASSERT_TRUE(same_bits(on->ov_depth, off->ov_depth, n, cell)) << "depth, step " << k << " cell " << cell;
            ASSERT_TRUE(same_bits(on->ov_qx, off->ov_qx, n, cell)) << "qx, step " << k << " cell " << cell;
            ASSERT_TRUE(same_bits(on->ov_qy, off->ov_qy, n, cell)) << "qy, step " << k << " cell " << cell;
            ASSERT_TRUE(same_bits(on->ov_depth_change, off->ov_depth_change, n, cell))
                << "change, step " << k << " cell " << cell;
            if (k != 12) {
                ASSERT_TRUE(same_bits(on->ov_qx_sum, off->ov_qx_sum, n, cell)) << "x volumes, step " << k;
                ASSERT_TRUE(same_bits(on->ov_qy_sum, off->ov_qy_sum, n, cell)) << "y volumes, step " << k;
            }
            if (k == 0) {
                EXPECT_LT(cells_in_spans(st_on.wet), n / 4) << "the spans hold the wet corner only";
            }
            // The front's reach: the farthest wet cell, counted in faces
            // from the top-left cell.
            int reach = 0;
            for (int r = 1; r <= c.rows; ++r)
                for (int col = 1; col <= c.cols; ++col) {
                    const int i = on->mask[r][col];
                    if (i && on->ov_depth[i] > 0.0 && r + col - 2 > reach && !(r > c.rows - 3 && col <= 3))
                        reach = r + col - 2;
                }
            if (k != dry_at && reach - reach_before > most_advance)
                most_advance = reach - reach_before;
            reach_before = reach;
        }
        EXPECT_GT(st_on.sweeps, 2 * 3 * c.steps) << "more than three sub-steps a step";
        EXPECT_GE(most_advance, 6) << "the front crosses many cells in a step";
        if (c.to_corner) {
            EXPECT_GT(st_on.stiff.solves, 0) << "the bowl is solved implicitly";
            EXPECT_TRUE(corner_wet) << "the front reached the outlet corner";
        }
    }
}
