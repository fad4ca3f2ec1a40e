// Terrain where water lies level: a pond behind a fixed-level boundary must
// stand level whatever the base step, a pool larger than any one part of the
// old banded solve is updated implicitly as one and keeps its water, and a
// run whose sub-step would fall below its floor stops cleanly.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/model_state.h"
#include "overland/ade/ade_kernels.h"
#include "overland/overland_fixture.h"
#include "overland/stiff/ade_stiff_set.h"
#include "support/test_support.h"

using namespace torva_test;
using namespace overland_test;

namespace
{

// A strip of 40 cells of 10 m: from the west it rises from 9.5 m to a crest
// of 10.1 m at column 12, falls to a floor of 9.0 m from column 20, and ends
// in a wall of 11 m. The west cell holds a water level of 10.35 m, above the
// crest, so the water fills the floor and the whole strip becomes one level
// pond.
std::vector<double> strip_ground()
{
    std::vector<double> z;
    for (int c = 1; c <= 40; ++c) {
        double v;
        if (c <= 12)
            v = 9.5 + 0.05 * (c - 1) * 0.6 / 0.55;
        else if (c < 20)
            v = 10.1 - (c - 12) * (1.1 / 8.0);
        else
            v = 9.0;
        z.push_back(c == 40 ? 11.0 : v);
    }
    return z;
}

void write_strip(const scratch_dir& dir, int step)
{
    const std::string header = "north: 10\nsouth: 0\neast: 400\nwest: 0\nrows: 1\ncols: 40\n";
    std::ostringstream mask, elev, index;
    mask << header;
    elev << header;
    index << header;
    const std::vector<double> z = strip_ground();
    for (int c = 1; c <= 40; ++c) {
        mask << "1 ";
        char v[32];
        std::snprintf(v, sizeof v, "%.4f ", z[static_cast<size_t>(c - 1)]);
        elev << v;
        index << (c == 1 ? "2 " : "1 ");
    }
    write_file(dir.file("strip.msk"), mask.str() + "\n");
    write_file(dir.file("strip.ele"), elev.str() + "\n");
    write_file(dir.file("strip.idx"), index.str() + "\n");
    write_file(dir.file("strip.ts"), "TORVA_TS\nwest_level\nABSOLUTE\n2000 1 1 12 0 10.35\n2000 1 2 12 0 10.35\n"
                                     "END_TS\n");
    // The table's description column is 80 characters wide.
    char rows[3][160];
    std::snprintf(rows[0], sizeof rows[0], "%-6s%-80s%s\n", "ID", "    DESCRIPTION", "TYPE  VALUE");
    std::snprintf(rows[1], sizeof rows[1], "%6d%-80s%s\n", 1, "  no boundary", "0 0");
    std::snprintf(rows[2], sizeof rows[2], "%6d%-80s%s\n", 2, "  fixed level, series 1", "3 1");
    write_file(dir.file("strip.cmt"), std::string("TORVA_INDEX_MAP_TABLES\nINDEX_MAP  strip.idx  \"Boundary cells\"\n"
                                                  "TIME_SERIES_INDEX\nNUM_IDS 1\nID  NAME\n     1 west_level\n"
                                                  "OVERLAND_BOUNDARY  \"Boundary cells\"\nNUM_IDS 2\n") +
                                          rows[0] + rows[1] + rows[2]);
    write_file(dir.file("strip.prj"),
               "TORVAPROJECT\nWATERSHED_MASK strip.msk\nELEVATION strip.ele\nGRIDSIZE 10\nROWS 1\nCOLS 40\n"
               "TOT_TIME 180\nTIMESTEP " +
                   std::to_string(step) +
                   "\nOUTROW 1\nOUTCOL 40\nOUTSLOPE 0.01\nMANNING_N 0.03\nPRECIP_UNIF\nRAIN_INTENSITY 0.001\n"
                   "RAIN_DURATION 1\nSTART_DATE 2000 1 1\nSTART_TIME 12 0\nHYD_FREQ 10\nMAP_FREQ 179\n"
                   "TIME_SERIES_FILE strip.ts\nMAPPING_TABLE strip.cmt\nOV_BOUNDARY\nSUMMARY strip.sum\n"
                   "OUTLET_HYDRO strip.otl\nDEPTH pond\nNUM_THREADS 1\nSUPER_QUIET\n");
}

// The depths of the last depth map (an ESRI grid of one row).
std::vector<double> last_depths(const scratch_dir& dir)
{
    std::istringstream in(read_file(dir.file("pond/depth.0002.asc")));
    std::string line;
    for (int k = 0; k < 6; ++k)
        std::getline(in, line);
    std::vector<double> d;
    double v = 0.0;
    while (in >> v)
        d.push_back(v);
    return d;
}

double value_after(const std::string& text, const std::string& label)
{
    const size_t at = text.find(label);
    return at == std::string::npos ? NAN : std::atof(text.c_str() + at + label.size());
}

// A closed level pool of side x side cells of 10 m, 0.5 m deep (10 s
// steps, no outlet drain), its depths uneven by +/- `ripple` m.
std::unique_ptr<model_state> closed_pool(int side, double ripple)
{
    plane_desc desc;
    desc.rows = side;
    desc.cols = side;
    desc.slope_x = 0.0;
    desc.depth = 0.5;
    desc.step = 10.0;
    auto s = make_plane(desc);
    s->chan_explicit = 1; // no outlet drain: the pool is closed
    for (int i = 1; i <= s->num_cells; ++i)
        s->ov_depth[i] += ripple * ((i * 7919) % 3 - 1);
    return s;
}

// Highest depth less lowest over the grid.
double depth_range(const model_state& s)
{
    double low = 1e9, high = -1e9;
    for (int i = 1; i <= s.num_cells; ++i) {
        low = std::min(low, s.ov_depth[i]);
        high = std::max(high, s.ov_depth[i]);
    }
    return high - low;
}

} // namespace

// At TIMESTEP 5 s the floor kept a frozen two-cell sawtooth of +/-0.1 m: a
// cell that swung from sub-step to sub-step looked still in the step's mean
// discharges, so it stayed explicit. At every base step the pond now stands
// at the boundary's level, within the maps' 1 mm.
TEST(StiffTerrain, APondStandsLevelAtAnyBaseStep)
{
    const std::vector<double> z = strip_ground();
    for (const int step : {1, 5, 10}) {
        SCOPED_TRACE("TIMESTEP " + std::to_string(step));
        scratch_dir dir("level_pond");
        write_strip(dir, step);
        std::string out;
        ASSERT_EQ(run_command("cd '" + dir.path() + "' && '" + torva_exe() + "' strip.prj 2>&1", out), 0) << out;
        const std::vector<double> d = last_depths(dir);
        ASSERT_EQ(d.size(), 40u);
        int wet = 0;
        for (size_t c = 0; c < 39; ++c) // the wall holds no water
            if (d[c] > 0.001) {
                ++wet;
                EXPECT_NEAR(d[c] + z[c], 10.35, 0.0015) << "column " << c + 1;
            }
        EXPECT_EQ(wet, 39);
        const std::string summary = read_file(dir.file("strip.sum"));
        EXPECT_LT(std::fabs(value_after(summary, "mass conservation error:")), 1e-6);
    }
}

// A level pool of 200 x 200 cells, every one stiff: more cells than the old
// solve took (32,768), in one part. A few steps keep every drop of water
// and leave the pool level.
TEST(StiffTerrain, APoolOfFortyThousandStiffCellsIsSolvedAsOne)
{
    auto s = closed_pool(200, 0.005); // a ripple of +/- 5 mm
    const double before = surface_volume(*s);
    ade_state st;
    for (int k = 0; k < 4; ++k)
        ASSERT_GE(ade_overland_route(*s, st, 10.0), 0.0) << k;
    EXPECT_GT(st.stiff.cells.size(), 32768u);
    EXPECT_NEAR(surface_volume(*s), before, 1e-9 * before);
    EXPECT_LT(depth_range(*s), 0.001);
}

// A run that starts with water standing level (initial depths, a hotstart):
// its first step used to go unchecked, one explicit sweep of the whole step,
// and a pool uneven by nanometres came out of it 1.7 mm uneven. Checked
// against the depths alone, the pool is solved implicitly from the first
// step and stays level within what the solve leaves (its tolerance either
// way) at every step.
TEST(StiffTerrain, APoolLevelAtTheStartStaysLevelFromItsFirstStep)
{
    auto s = closed_pool(60, 3e-8);
    ade_state st;
    for (int k = 0; k < 6; ++k) {
        ASSERT_GE(ade_overland_route(*s, st, 10.0), 0.0) << k;
        EXPECT_EQ(st.stiff.cells.size(), 3600u) << "step " << k;
        EXPECT_LE(depth_range(*s), 2.0 * ade_stiff_tolerance) << "step " << k;
    }
}

namespace
{

// A steep strip of `rows` rows whose film of water runs to the outlet fast
// enough to divide each 30 s step into sub-steps, with a pond 0.3 m deep in
// a pit 1 m deep at columns 3 to 8 of each row of `pit_rows`; 40 steps with
// the set's quiet change and widest direct band given. Every step keeps the
// water to rounding.
std::unique_ptr<model_state> pits_on_a_strip(int rows, const std::vector<int>& pit_rows, double quiet_change,
                                             int direct_band, ade_state& st)
{
    plane_desc desc;
    desc.rows = rows;
    desc.cols = 40;
    desc.slope_x = 0.05;
    desc.n = 0.03;
    desc.depth = 0.02;
    desc.step = 30.0;
    auto s = make_plane(desc);
    for (const int r : pit_rows)
        for (int c = 3; c <= 8; ++c) {
            const int i = cell_of(desc, r, c);
            s->ground_elev[i] = 100.0 - 0.05 * 10.0 * 8 - 1.0;
            s->ov_depth[i] = 0.3;
        }
    st.stiff.quiet_change = quiet_change;
    st.stiff.direct_band = direct_band;
    const double before = surface_volume(*s);
    double out = 0.0;
    for (int k = 0; k < 40; ++k) {
        const double v = ade_overland_route(*s, st, desc.step);
        EXPECT_GE(v, 0.0) << k;
        out += v;
    }
    EXPECT_NEAR(surface_volume(*s) + out, before, 1e-12 * before);
    return s;
}

double largest_difference(const model_state& a, const model_state& b)
{
    double worst = 0.0;
    for (int i = 1; i <= a.num_cells; ++i)
        worst = std::max(worst, std::fabs(a.ov_depth[i] - b.ov_depth[i]));
    return worst;
}

} // namespace

// A still pond in a pit near the top of a steep strip whose film of water
// runs to the outlet fast enough to divide each step into sub-steps. Once
// the pond stands still it is solved once for the whole step and the sweeps
// carry its faces: the water is kept to rounding, and the depths agree with
// those of the same run solved at every sub-step.
TEST(StiffTerrain, AStillPondIsSolvedOnceForTheWholeStep)
{
    ade_state once;
    ade_state every;
    const auto a = pits_on_a_strip(1, {1}, ade_quiet_change, ade_direct_band, once);
    const auto b = pits_on_a_strip(1, {1}, 0.0, ade_direct_band, every);
    EXPECT_GT(once.stiff.whole_steps, 20);
    EXPECT_EQ(every.stiff.whole_steps, 0);
    EXPECT_GT(every.sweeps, 2 * 5 * 40); // more than five sub-steps a step
    EXPECT_LT(once.stiff.solves * 3, every.stiff.solves);
    EXPECT_LT(largest_difference(*a, *b), 2e-5);
}

// The same still pond beside one solved by the multigrid (two rows of pit,
// wider than the direct band of 1 the test gives): the multigrid's rows are
// solved at every sub-step, so the set is never solved whole, yet the still
// pond's part is; the water is kept, the pond stands as it does solved at
// every sub-step, and a ripple on it is levelled over the whole step.
TEST(StiffTerrain, AStillPondBesideAPartSolvedEverySubStepIsSolvedOnce)
{
    ade_state once;
    ade_state every;
    const auto a = pits_on_a_strip(5, {1, 4, 5}, ade_quiet_change, 1, once);
    const auto b = pits_on_a_strip(5, {1, 4, 5}, 0.0, 1, every);
    EXPECT_EQ(once.stiff.whole_steps, 0);
    EXPECT_GT(once.stiff.whole_parts, 20);
    EXPECT_EQ(every.stiff.whole_parts, 0);
    EXPECT_GT(once.stiff.iterations, 0); // the multigrid took part
    EXPECT_LT(once.implicit_updates, every.implicit_updates);
    for (int c = 3; c <= 8; ++c)
        EXPECT_NEAR(a->ov_depth[c], b->ov_depth[c], 5e-5) << "pond column " << c;
    // The water against the east wall is also a quiet part, fed by the
    // film: solved whole, its cells and the film's stay within a fraction
    // of the change that let them be.
    EXPECT_LT(largest_difference(*a, *b), 0.5 * ade_quiet_change);

    // A ripple of +/- 0.2 mm on the still pond (as a hotstart could leave):
    // still quiet by its last changes, the pond is solved whole and its
    // faces level it over the step, the whole step and no more.
    for (int c = 3; c <= 8; ++c)
        a->ov_depth[c] += c % 2 == 0 ? 2e-4 : -2e-4;
    const long long whole = once.stiff.whole_parts;
    ASSERT_GE(ade_overland_route(*a, once, 30.0), 0.0);
    EXPECT_GT(once.stiff.whole_parts, whole);
    double lo = 1e9, hi = -1e9;
    for (int c = 3; c <= 8; ++c) {
        lo = std::min(lo, a->ov_depth[c]);
        hi = std::max(hi, a->ov_depth[c]);
    }
    EXPECT_LT(hi - lo, 2e-5);
}

namespace
{

// A valley of 12 x 80 cells of 10 m falling 0.1 % toward the last row and
// column (n 0.03, the outlet at the bottom-right corner) with two bowls 1 m
// deep along it, filled by 2 m3/s poured on its top-left cell: a sheet of
// flow runs down the valley and through the bowls, steady behind its front,
// the stiff cells of the bowls and of the sheet one wide part. `steps`
// steps of `step` s with the set's quiet change given; every step keeps the
// water to rounding.
std::unique_ptr<model_state> a_valley_filled_from_its_top(int steps, double quiet_change, ade_state& st,
                                                        double step = 10.0)
{
    plane_desc desc;
    desc.rows = 12;
    desc.cols = 80;
    desc.slope_x = 0.001;
    desc.slope_y = 0.001;
    desc.n = 0.03;
    desc.step = step;
    auto s = make_plane(desc);
    for (int r = 1; r <= desc.rows; ++r)
        for (int c = 1; c <= desc.cols; ++c)
            for (const double bc : {20.5, 50.5}) {
                const double d2 = ((r - 6.5) * (r - 6.5) + (c - bc) * (c - bc)) / 25.0;
                    if (d2 < 1.0)
                        s->ground_elev[cell_of(desc, r, c)] -= 1.0 - d2;
                }
    st.stiff.quiet_change = quiet_change;
    st.stiff.direct_band = 4; // the sheet and the bowls together go to the multigrid
    const double poured = 2.0 * desc.step;
    double before = surface_volume(*s);
    for (int k = 0; k < steps; ++k) {
        s->ov_depth[1] += poured / (desc.dx * desc.dx);
        before += poured;
        const double v = ade_overland_route(*s, st, desc.step);
        EXPECT_GE(v, 0.0) << k;
        before -= v;
    }
    EXPECT_NEAR(surface_volume(*s), before, 1e-10 * before);
    return s;
}

} // namespace

// Mean |difference| of the depths of two runs, m.
double mean_difference(const model_state& a, const model_state& b)
{
    double sum = 0.0;
    for (int i = 1; i <= a.num_cells; ++i)
        sum += std::fabs(a.ov_depth[i] - b.ov_depth[i]);
    return sum / a.num_cells;
}

// The valley filled for two hours: behind its front the sheet barely
// changes, and its quiet cells are solved once for the step, the cells that
// move alone at the later sub-steps, with the faces they share with the
// quiet ones held at the discharges of the first. The run takes no more
// sub-steps than the one solved at every sub-step (split across stiff
// faces with those faces linearised again in the moving cell alone, the
// quiet cells swung and the sub-steps ran into the tens a step), and its
// depths are about as near those of a run of 1 s steps. (What the quiet
// cells save follows the sub-steps a step: at 3.0 they saved a quarter of
// the implicit updates, at 2.6 a seventh.)
TEST(StiffTerrain, TheQuietCellsOfAPartAreSolvedOnceAndItsMovingCellsAlone)
{
    ade_state split;
    ade_state every;
    ade_state fine;
    const auto a = a_valley_filled_from_its_top(720, ade_quiet_change, split);
    const auto b = a_valley_filled_from_its_top(720, 0.0, every);
    const auto f = a_valley_filled_from_its_top(7200, 0.0, fine, 1.0);
    ASSERT_TRUE(split.stiff.moving);
    EXPECT_GT(split.stiff.moving->solves, 250); // about 300 of the later sub-steps
    EXPECT_LT(split.implicit_updates, 0.9 * every.implicit_updates);
    EXPECT_LT(split.sweeps, 1.05 * every.sweeps);
    EXPECT_LT(mean_difference(*a, *f), 1.2 * mean_difference(*b, *f));
}

// Rain of 100 m an hour on a plane of Manning n 2e-6 runs faster than the
// smallest sub-step allowed (dx 1e-5 s, 0.0001 s on 10 m cells) follows:
// the routing stops at its first step. The run goes through its clean-up:
// the hydrograph keeps its first row and the summary its start-up lines, and
// the program exits with status 1, not on a signal.
TEST(StiffTerrain, ARunStoppedOnATooSmallSubStepClosesItsFilesAndExitsOne)
{
    scratch_dir dir("too_small");
    const std::string header = "north: 30\nsouth: 0\neast: 40\nwest: 0\nrows: 3\ncols: 4\n";
    write_file(dir.file("g.msk"), header + "1 1 1 1\n1 1 1 1\n1 1 1 1\n");
    write_file(dir.file("g.ele"), header + "10 9 8 7\n10 9 8 6\n10 9 8 7\n");
    write_file(dir.file("g.prj"), "TORVAPROJECT\nWATERSHED_MASK g.msk\nELEVATION g.ele\nGRIDSIZE 10\nROWS 3\n"
                                  "COLS 4\nTOT_TIME 30\nTIMESTEP 10\nOUTROW 2\nOUTCOL 4\nOUTSLOPE 0.01\n"
                                  "MANNING_N 2e-6\nPRECIP_UNIF\nRAIN_INTENSITY 1e5\nRAIN_DURATION 10\n"
                                  "START_DATE 2000 1 1\nSTART_TIME 12 0\nHYD_FREQ 1\nMAP_FREQ 10\nSUMMARY g.sum\n"
                                  "OUTLET_HYDRO g.otl\n");
    std::string out;
    const int status = run_command("cd '" + dir.path() + "' && '" + torva_exe() + "' g.prj 2>&1", out);
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find("The ADE overland routing time step is getting really small\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Minimum time step allowed for your problem is 0.000100 seconds \n"), std::string::npos)
        << out;
    EXPECT_NE(out.find("Program stopped.\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Run time:"), std::string::npos) << out;
    EXPECT_EQ(read_file(dir.file("g.otl")), "    0.00     0.000\n");
    EXPECT_NE(read_file(dir.file("g.sum")).find("Running...."), std::string::npos);
}

namespace
{

// A plane of 12 x 16 cells of 10 m falling 1 % east and 0.5 % south (n
// 0.03, the outlet at the bottom-right corner) with a pit of 2 x 2 cells
// whose floor lies 0.5 m below its lowest neighbour, the cell east of its
// south-east cell: the rim it spills over, down the slope. 0.45 m deep at
// the start and fed 0.3 m3/s into its north-west cell, it is full within
// minutes and then overflows steadily. After `minutes` of steps of `step`
// s, the pit's surface above the rim's (m); the water is kept.
double pit_above_its_rim(double step, int minutes, int direct_band)
{
    plane_desc desc;
    desc.rows = 12;
    desc.cols = 16;
    desc.slope_x = 0.01;
    desc.slope_y = 0.005;
    desc.n = 0.03;
    desc.step = step;
    auto s = make_plane(desc);
    const int pit = cell_of(desc, 5, 5);
    const int rim = pit + 1;
    for (const int i : {pit - desc.cols - 1, pit - desc.cols, pit - 1, pit}) {
        s->ground_elev[i] = s->ground_elev[rim] - 0.5;
        s->ov_depth[i] = 0.45;
    }
    ade_state st;
    st.stiff.direct_band = direct_band;
    const double poured = 0.3 * step;
    double water = surface_volume(*s);
    const int steps = static_cast<int>(minutes * 60 / step + 0.5);
    for (int k = 0; k < steps; ++k) {
        s->ov_depth[pit - desc.cols - 1] += poured / (desc.dx * desc.dx);
        water += poured;
        const double out = ade_overland_route(*s, st, step);
        EXPECT_GE(out, 0.0) << k;
        water -= out;
    }
    EXPECT_NEAR(surface_volume(*s), water, 1e-10 * water);
    EXPECT_GT(st.stiff.solves, 0);
    EXPECT_GT(s->ov_depth[rim], 0.02) << "the pit overflows";
    EXPECT_LT(s->ov_depth[rim], 0.05) << "over this rim alone";
    return s->ov_depth[pit] + s->ground_elev[pit] - (s->ov_depth[rim] + s->ground_elev[rim]);
}

} // namespace

// A full pit overflowing its rim steadily: its face out takes the pit's
// whole depth as its flow depth, so a drop of a fraction of a millimetre
// carries the inflow, and the implicit solve finds that level at any step
// length. At 10 s steps the pit stands where 1 s steps put it, within a
// tenth of a millimetre of its rim's surface; solved directly and by the
// multigrid alike.
TEST(StiffTerrain, AnOverflowingPitStandsAtItsRimAtAnyStep)
{
    for (const int band : {ade_direct_band, -1}) {
        SCOPED_TRACE(band < 0 ? "multigrid" : "banded elimination");
        const double fine = pit_above_its_rim(1.0, 30, band);
        const double coarse = pit_above_its_rim(10.0, 30, band);
        EXPECT_GT(fine, 0.0);
        EXPECT_LT(fine, 1e-4);
        EXPECT_NEAR(coarse, fine, 1e-4);
    }
}
