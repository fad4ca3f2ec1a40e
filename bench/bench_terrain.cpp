// Whole runs of the program on terrains where many cells are stiff for the
// overland routing: level ponds, pits, closed bowls, flat floodplains and
// fixed-level boundaries. Each case writes its grids, its boundary tables
// and series and one project per thread count into a work folder (nothing is
// kept in the repository), runs the project in-process and prints one line:
// the wall time, the ADE sub-steps per overland step, the sub-steps
// shortened within a step after a sweep found a cell changing too fast,
// the attempts at a step that failed and started again with half the
// sub-step and, of them, those that halved the Courant factor (a sweep
// left a depth below zero), the share of
// cell updates made by the implicit solve of the stiff cells, the
// iterations per solve, the share of solves that built the multigrid's
// coarse levels anew (a new set of stiff cells), the run's peak memory, the
// run's own overall mass balance error and a digest of the depths at the
// last step (two builds whose digests agree gave the same bits). Before it,
// the run's water balance as the summary file reports it.
//
// Peak memory is the largest resident set of the run itself: before each
// run the driver frees what the last one left and sets the process's peak
// back (where the system lets it; else the figure is the process's peak so
// far, and only a single thread count measures one run). B/cell is
// (peak - the peak of the tiny case, run first) / cells: the memory a cell
// costs. The whole-process figure of a run, which the driver's follows
// closely, comes from the folder of -w: /usr/bin/time -v torva <project>,
// less the same for the tiny case's project.
//
// A run that passes its wall-clock bound is ended after the step in which
// the bound passed, as if that were its last step, so the program still
// writes its summary and balance; the line then says where it stopped. A
// run that stops on an error says so too, and the driver then exits 1.
//
//   torva_bench_terrain <case> [-t threads ...] [-m minutes] [-s step]
//                       [-b bound] [-d folder] [-c step] [-w]
//
//   -t  thread counts (default: 1 and 4 for the 1,000 and 2,000 planes, the
//       rough and rugged terrains and the bowls; 1 for the others)
//   -m  simulated minutes (default: the case's own)
//   -s  base step TIMESTEP in seconds (default: the case's own)
//   -b  wall-clock bound per run in seconds (default 300)
//   -d  work folder (default /tmp/torva_bench_terrain)
//   -c  after the runs, run again at this TIMESTEP (s) on the first thread
//       count and compare the depths in the cut pits at the end (rugged,
//       rugged600): per pit the mean depth of its cells; over the pits
//       that hold 1 cm or more in that run, the median and largest relative
//       difference and the pits beyond 1 %
//   -w  only write the folder and print the commands that run it
//
// Cases: plane1000, plane2000, rough, rugged, rugged600, bowls, bowls600, strip,
// strip1, depressions, depressions_plane, floodplain, floodplain_plane, tiny.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <malloc.h>
#include <sys/resource.h>

#include "bench_digest.h"
#include "bench_files.h"
#include "core/model_state.h"
#include "core/platform.h"
#include "core/run_simulation.h"
#include "overland/ade/ade_kernels.h"
#include "overland/explicit/ov_explicit.h"

namespace
{

// ---------------------------------------------------------------------------
// Deterministic numbers: splitmix64, so every build and platform makes the
// same terrain.

std::uint64_t splitmix64(std::uint64_t& state)
{
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// Uniform in [0, 1) from the next number of the sequence.
double next_unit(std::uint64_t& state)
{
    return static_cast<double>(splitmix64(state) >> 11) * (1.0 / 9007199254740992.0);
}

// Uniform in [-1, 1) at an integer lattice point of an octave.
double lattice_value(std::uint64_t seed, int octave, int i, int j)
{
    std::uint64_t state = seed ^ (static_cast<std::uint64_t>(octave) << 56) ^
                          (static_cast<std::uint64_t>(static_cast<std::uint32_t>(i)) << 28) ^
                          static_cast<std::uint64_t>(static_cast<std::uint32_t>(j));
    splitmix64(state);
    return 2.0 * next_unit(state) - 1.0;
}

// ---------------------------------------------------------------------------
// A terrain and its project: the grid, the boundary cells with their table
// rows and time series, and the run's cards.

// A series of (minutes from the start of the run, value) samples.
struct time_series {
    std::string name;
    std::vector<std::pair<double, double>> samples;
};

// One row of the OVERLAND_BOUNDARY table: its type and value (a slope, or
// the number of a series for the types that follow one).
struct boundary_row {
    int type = 0;
    double value = 0.0;
    std::string text;
};

struct terrain {
    std::string name;
    int rows = 0;
    int cols = 0;
    double dx = 10.0;
    std::vector<double> z; // ground elevation, row by row from the north
    // Per cell the boundary row it takes (1-based into rows_bc), 0 none;
    // empty without boundaries.
    std::vector<int> bc;
    std::vector<boundary_row> rows_bc;
    std::vector<time_series> series;
    int out_row = 0;
    int out_col = 0;
    double outslope = 0.01;
    double manning = 0.03;
    double rain_mm_h = 0.0; // 0 none
    int rain_minutes = 0;   // its duration, 0 the whole run
    int minutes = 60;
    int step = 10;                  // TIMESTEP, s
    std::vector<int> threads = {1}; // default thread counts
    bool level_check = false;       // print the range of the water surface at the end
    // The cells of the cut pits (cell number, counted row by row from 1, and
    // the pit's number from 1), for the comparison of -c; empty without.
    std::vector<std::pair<int, int>> pit_cells;
    std::vector<double> pit_spill; // per pit (from 1) its spill level, m
    int pits = 0;

    double& at(int r, int c) { return z[static_cast<size_t>(r - 1) * cols + (c - 1)]; }
    int& bc_at(int r, int c) { return bc[static_cast<size_t>(r - 1) * cols + (c - 1)]; }
    void resize(int r, int c)
    {
        rows = r;
        cols = c;
        z.assign(static_cast<size_t>(r) * c, 0.0);
    }
    // Adds a boundary row and returns its number.
    int add_boundary(int type, double value, const std::string& text)
    {
        if (bc.empty())
            bc.assign(z.size(), 0);
        rows_bc.push_back({type, value, text});
        return static_cast<int>(rows_bc.size());
    }
};

// The outlet and the run's cards of a case.
void set_run(terrain& t, int out_row, int out_col, double outslope, double manning, int minutes, int step)
{
    t.out_row = out_row;
    t.out_col = out_col;
    t.outslope = outslope;
    t.manning = manning;
    t.minutes = minutes;
    t.step = step;
}

// The tilted plane of the overland benchmarks: 10 m cells falling 1 % toward
// the last column and 0.5 % toward the last row, n 0.03, the outlet at the
// bottom-right corner with OUTSLOPE 0.01, 50 mm/h of rain, 10 s steps.
terrain tilted_plane(const std::string& name, int side)
{
    terrain t;
    t.name = name;
    t.resize(side, side);
    for (int r = 1; r <= side; ++r)
        for (int c = 1; c <= side; ++c)
            t.at(r, c) = 10000.0 - 0.1 * (c - 1) - 0.05 * (r - 1);
    set_run(t, side, side, 0.01, 0.03, 60, 10);
    t.rain_mm_h = 50.0;
    t.threads = {1, 4};
    return t;
}

// Lowers the ground of a round depression of radius `radius` cells centred
// at (cr, cc) to a bowl whose floor lies `depth` below its rim's lowest
// point (its spill level): the ground inside is that level minus depth *
// (1 - (d / radius)^2), never above the ground it replaces. On a sloping
// plane the bowl is cut into the slope, so it is closed and holds `depth`
// of water however steep the slope is.
void cut_bowl(terrain& t, double cr, double cc, double radius, double depth)
{
    const int r0 = std::max(1, static_cast<int>(std::floor(cr - radius - 1)));
    const int r1 = std::min(t.rows, static_cast<int>(std::ceil(cr + radius + 1)));
    const int c0 = std::max(1, static_cast<int>(std::floor(cc - radius - 1)));
    const int c1 = std::min(t.cols, static_cast<int>(std::ceil(cc + radius + 1)));
    // The spill level: the lowest ground of the cells outside the bowl that
    // share a side with a cell inside it.
    auto inside = [&](int r, int c) { return std::hypot(r - cr, c - cc) <= radius; };
    double spill = 1e300;
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c)
            if (!inside(r, c) && (inside(r - 1, c) || inside(r + 1, c) || inside(r, c - 1) || inside(r, c + 1)))
                spill = std::min(spill, t.at(r, c));
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c)
            if (inside(r, c)) {
                const double u = std::hypot(r - cr, c - cc) / radius;
                t.at(r, c) = std::min(t.at(r, c), spill - depth * (1.0 - u * u));
            }
}

// ---------------------------------------------------------------------------
// The cases, one function each.

terrain plane_case(int side)
{
    return tilted_plane("plane" + std::to_string(side), side);
}

// The 1,000 plane under fractal value noise (seven octaves of 128 to 2
// cells, amplitudes 0.2 m halving with each, so within +/-0.4 m) and 2,000
// closed pits at seeded places, apart from each other: bowls of radius 2 to
// 4 cells, 0.2 to 0.5 m deep below their spill level.
terrain rough_case()
{
    terrain t = tilted_plane("rough", 1000);
    const std::uint64_t seed = 0x5eed2000ULL;
    double amplitude = 0.2;
    for (int o = 0, w = 128; w >= 2; ++o, w /= 2, amplitude *= 0.5) {
        for (int r = 1; r <= t.rows; ++r) {
            const int i = (r - 1) / w;
            const double fr = static_cast<double>((r - 1) % w) / w;
            const double sr = fr * fr * (3.0 - 2.0 * fr);
            for (int c = 1; c <= t.cols; ++c) {
                const int j = (c - 1) / w;
                const double fc = static_cast<double>((c - 1) % w) / w;
                const double sc = fc * fc * (3.0 - 2.0 * fc);
                const double top = lattice_value(seed, o, i, j) * (1.0 - sc) + lattice_value(seed, o, i, j + 1) * sc;
                const double bottom =
                    lattice_value(seed, o, i + 1, j) * (1.0 - sc) + lattice_value(seed, o, i + 1, j + 1) * sc;
                t.at(r, c) += amplitude * (top * (1.0 - sr) + bottom * sr);
            }
        }
    }
    // Pits do not overlap: a place within 9 cells of an earlier pit is
    // drawn again.
    std::vector<char> taken(t.z.size(), 0);
    std::uint64_t state = seed;
    for (int k = 0; k < 2000;) {
        const int r = 6 + static_cast<int>(next_unit(state) * (t.rows - 11));
        const int c = 6 + static_cast<int>(next_unit(state) * (t.cols - 11));
        const double radius = 2.0 + 2.0 * next_unit(state);
        const double depth = 0.2 + 0.3 * next_unit(state);
        if (taken[static_cast<size_t>(r - 1) * t.cols + (c - 1)])
            continue;
        for (int rr = std::max(1, r - 9); rr <= std::min(t.rows, r + 9); ++rr)
            for (int cc = std::max(1, c - 9); cc <= std::min(t.cols, c + 9); ++cc)
                taken[static_cast<size_t>(rr - 1) * t.cols + (cc - 1)] = 1;
        cut_bowl(t, r, c, radius, depth);
        ++k;
    }
    return t;
}

// Diamond-square relief on a (2^k + 1)-square lattice covering rows x cols
// cells: the corners at 0, each level's midpoints displaced by a uniform
// draw within +/- its amplitude, the first `first` m, falling by 2^-0.6 from
// level to level. Returns the relief of the rows x cols cells (row by row).
std::vector<double> diamond_square(int rows, int cols, std::uint64_t seed, double first)
{
    int side = 1;
    while (side + 1 < std::max(rows, cols))
        side *= 2;
    const int n = side + 1;
    std::vector<double> h(static_cast<size_t>(n) * n, 0.0);
    auto at = [&](int r, int c) -> double& { return h[static_cast<size_t>(r) * n + c]; };
    std::uint64_t state = seed;
    auto draw = [&](double amplitude) { return amplitude * (2.0 * next_unit(state) - 1.0); };
    double amplitude = first;
    const double fall = std::pow(2.0, -0.6);
    for (int w = side; w >= 2; w /= 2, amplitude *= fall) {
        const int half = w / 2;
        // Diamond: the centre of each square from its four corners.
        for (int r = half; r < n; r += w)
            for (int c = half; c < n; c += w)
                at(r, c) = 0.25 * (at(r - half, c - half) + at(r - half, c + half) + at(r + half, c - half) +
                                   at(r + half, c + half)) +
                           draw(amplitude);
        // Square: the middle of each edge from the points beside it.
        for (int r = 0; r < n; r += half)
            for (int c = (r / half) % 2 == 0 ? half : 0; c < n; c += w) {
                double sum = 0.0;
                int count = 0;
                if (r >= half) {
                    sum += at(r - half, c);
                    ++count;
                }
                if (r + half < n) {
                    sum += at(r + half, c);
                    ++count;
                }
                if (c >= half) {
                    sum += at(r, c - half);
                    ++count;
                }
                if (c + half < n) {
                    sum += at(r, c + half);
                    ++count;
                }
                at(r, c) = sum / count + draw(amplitude);
            }
    }
    std::vector<double> out(static_cast<size_t>(rows) * cols);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            out[static_cast<size_t>(r) * cols + c] = at(r, c);
    return out;
}

// The 1,000 plane under diamond-square relief (first displacement 4 m,
// about -4.7 to +3.0 m) and 2,000 pits at seeded places, apart from each
// other (3 cells at least between two): blocks of 1 to 3 by 1 to 3 cells (1 to 9 cells) whose flat floor
// lies 0.2 to 1 m below their spill level (the lowest cell beside them).
// `side` below 1,000 cuts the north-west side x side cells out of it.
terrain rugged_case(const std::string& name, int side)
{
    terrain full = tilted_plane(name, 1000);
    const std::uint64_t seed = 0x7a9b2e61ULL;
    const std::vector<double> relief = diamond_square(1000, 1000, seed, 4.0);
    for (size_t k = 0; k < full.z.size(); ++k)
        full.z[k] += relief[k];
    std::vector<char> taken(full.z.size(), 0);
    struct pit_cell {
        int row, col, pit, cells;
        double spill;
    };
    std::vector<pit_cell> pits;
    std::uint64_t state = seed ^ 0x9177ULL;
    const int count = 2000;
    for (int k = 0; k < count;) {
        const int r = 6 + static_cast<int>(next_unit(state) * (full.rows - 11));
        const int c = 6 + static_cast<int>(next_unit(state) * (full.cols - 11));
        const int h = 1 + static_cast<int>(next_unit(state) * 3.0);
        const int w = 1 + static_cast<int>(next_unit(state) * 3.0);
        const double depth = 0.2 + 0.8 * next_unit(state);
        bool free = true;
        for (int rr = r; rr < r + h; ++rr)
            for (int cc = c; cc < c + w; ++cc)
                free = free && !taken[static_cast<size_t>(rr - 1) * full.cols + (cc - 1)];
        if (!free)
            continue;
        for (int rr = r - 4; rr <= r + h + 3; ++rr)
            for (int cc = c - 4; cc <= c + w + 3; ++cc)
                taken[static_cast<size_t>(rr - 1) * full.cols + (cc - 1)] = 1;
        double spill = 1e300;
        for (int rr = r - 1; rr <= r + h; ++rr)
            for (int cc = c - 1; cc <= c + w; ++cc) {
                const bool inside = rr >= r && rr < r + h && cc >= c && cc < c + w;
                const bool beside = (rr >= r && rr < r + h) || (cc >= c && cc < c + w);
                if (!inside && beside)
                    spill = std::min(spill, full.at(rr, cc));
            }
        ++k;
        for (int rr = r; rr < r + h; ++rr)
            for (int cc = c; cc < c + w; ++cc) {
                full.at(rr, cc) = std::min(full.at(rr, cc), spill - depth);
                if (rr <= side && cc <= side)
                    pits.push_back({rr, cc, k, h * w, spill});
            }
    }
    terrain t = side >= 1000 ? full : tilted_plane(name, side);
    if (side < 1000)
        for (int r = 1; r <= side; ++r)
            for (int c = 1; c <= side; ++c)
                t.at(r, c) = full.at(r, c);
    // The pits that lie wholly within the cut, numbered anew in order.
    t.pit_spill.assign(1, 0.0);
    std::vector<int> inside(count + 1, 0);
    std::vector<int> number(count + 1, 0);
    for (const pit_cell& p : pits)
        ++inside[static_cast<size_t>(p.pit)];
    for (const pit_cell& p : pits) {
        if (inside[static_cast<size_t>(p.pit)] < p.cells)
            continue;
        int& n = number[static_cast<size_t>(p.pit)];
        if (n == 0) {
            n = ++t.pits;
            t.pit_spill.push_back(p.spill);
        }
        t.pit_cells.push_back({(p.row - 1) * side + p.col, n});
    }
    return t;
}

// The plane with a lattice of closed bowls, one in each 20 x 20 block:
// radius 8 cells, 0.5 m deep below the bowl's spill level.
terrain bowls_case(const std::string& name, int side)
{
    terrain t = tilted_plane(name, side);
    for (int br = 0; br < side / 20; ++br)
        for (int bc = 0; bc < side / 20; ++bc)
            cut_bowl(t, 20.0 * br + 10.5, 20.0 * bc + 10.5, 8.0, 0.5);
    return t;
}

// A 700 m strip of 10 m cells, `rows` wide. From the west end (9.5 m) the
// ground rises 0.03 m per cell to a crest of 10.1 m at column 21, falls
// 0.11 m per cell to a flat floor of 9.0 m from column 31, and a wall of
// 11.0 m closes the east end (column 70, which holds the dry outlet). The
// west column is a fixed-level boundary (type 3) following `level`.
terrain level_strip(const std::string& name, int rows, const time_series& level, int minutes)
{
    terrain t;
    t.name = name;
    t.resize(rows, 70);
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= 70; ++c)
            t.at(r, c) = c <= 21 ? 9.5 + 0.03 * (c - 1) : c <= 31 ? 10.1 - 0.11 * (c - 21) : c < 70 ? 9.0 : 11.0;
    t.series.push_back(level);
    const int west = t.add_boundary(3, 1, "fixed level, series 1");
    for (int r = 1; r <= rows; ++r)
        t.bc_at(r, 1) = west;
    set_run(t, rows, 70, 0.01, 0.03, minutes, 5);
    return t;
}

// Ten rows; the level rises from 9.7 to 10.35 m over two hours (over the
// crest), holds for eight, falls back to 9.7 m (below the crest) over four
// and holds there: 20 hours.
terrain strip_case()
{
    const time_series level{"west_level", {{0, 9.7}, {120, 10.35}, {600, 10.35}, {840, 9.7}, {1200, 9.7}}};
    return level_strip("strip", 10, level, 1200);
}

// One row; the level rises from 9.7 to 10.35 m in the first hour and then
// holds for four: the depression ends as a level pond at 10.35 m.
terrain strip1_case()
{
    const time_series level{"west_level", {{0, 9.7}, {60, 10.35}, {300, 10.35}}};
    terrain t = level_strip("strip1", 1, level, 300);
    t.level_check = true;
    return t;
}

// A dry cell raised this far above the ground around it holds the outlet
// of a closed case: the program drains its outlet cell, and no water
// climbs onto this one, so none leaves.
constexpr double closed_outlet_rise = 10.0;

void close_outlet(terrain& t)
{
    t.at(t.out_row, t.out_col) += closed_outlet_rise;
}

// A closed plane of 100 x 100 cells of 20 m falling 1:2000 toward the last
// column and toward the last row, n 0.03, with 4 x 4 hollows, each 500 m
// square and 0.5 m deep at its centre (0.5 sin^2 across times sin^2 down
// below the plane); an inflow rising from 0 to 20 m3/s over 90 minutes and
// falling back to 0 at 3 h enters the top-left cell; 48 hours. The outlet
// is closed (close_outlet), so no water leaves.
terrain depressions_case()
{
    terrain t;
    t.name = "depressions";
    t.dx = 20.0;
    t.resize(100, 100);
    const double pi = 3.14159265358979323846;
    for (int r = 1; r <= 100; ++r)
        for (int c = 1; c <= 100; ++c) {
            const double x = (c - 0.5) * t.dx; // the cell's centre, m from the west edge
            const double y = (r - 0.5) * t.dx; // and from the north edge
            const double sx = std::sin(pi * x / 500.0);
            const double sy = std::sin(pi * y / 500.0);
            t.at(r, c) = 10.0 - (x + y) / 2000.0 - 0.5 * sx * sx * sy * sy;
        }
    t.series.push_back({"corner_inflow", {{0, 0.0}, {90, 20.0}, {180, 0.0}}});
    const int inflow = t.add_boundary(5, 1, "inflow (m3/s), series 1");
    t.bc_at(1, 1) = inflow;
    set_run(t, 100, 100, 0.001, 0.03, 2880, 10);
    close_outlet(t);
    return t;
}

// A flat floodplain at 0 m of 200 x 400 cells of 5 m (1 km north-south,
// 2 km west-east), n 0.05, every edge closed; an inflow rising from 0 to
// 20 m3/s over the first hour, held to 3 h and back to 0 at 6 h enters on
// the 4 cells (20 m) in the middle of the west edge; 5 hours. The outlet
// is closed (close_outlet), so no water leaves.
terrain floodplain_case()
{
    terrain t;
    t.name = "floodplain";
    t.dx = 5.0;
    t.resize(200, 400);
    std::fill(t.z.begin(), t.z.end(), 0.0);
    t.series.push_back({"west_inflow", {{0, 0.0}, {60, 20.0 / 4}, {180, 20.0 / 4}, {360, 0.0}}});
    const int inflow = t.add_boundary(5, 1, "inflow per cell (m3/s), series 1");
    for (int r = 99; r <= 102; ++r)
        t.bc_at(r, 1) = inflow;
    set_run(t, 200, 400, 0.001, 0.05, 300, 10);
    close_outlet(t);
    return t;
}

// The tilted plane on another grid: `rows` x `cols` cells of `dx` falling
// 1 % toward the last column and 0.5 % toward the last row, n 0.03, 50 mm/h
// for the whole run, the outlet at the bottom-right corner (OUTSLOPE 0.01).
// The plane of the floodplain's and of the depression field's grid and
// duration.
terrain grid_plane(const std::string& name, int rows, int cols, double dx, int minutes)
{
    terrain t;
    t.name = name;
    t.dx = dx;
    t.resize(rows, cols);
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c)
            t.at(r, c) = 100.0 - 0.01 * dx * (c - 1) - 0.005 * dx * (r - 1);
    set_run(t, rows, cols, 0.01, 0.03, minutes, 10);
    t.rain_mm_h = 50.0;
    return t;
}

// The 3 x 4 plane of examples/tiny: 10 m cells, n 0.05, 10 minutes of
// 50 mm/h, 30 minutes. Its peak resident set is the base that the others'
// memory per cell is taken above.
terrain tiny_case()
{
    terrain t;
    t.name = "tiny";
    t.resize(3, 4);
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 4; ++c)
            t.at(r, c) = 100.4 - 0.1 * c;
    set_run(t, 2, 4, 0.01, 0.05, 30, 10);
    t.rain_mm_h = 50.0;
    t.rain_minutes = 10;
    return t;
}

struct named_case {
    const char* name;
    std::function<terrain()> make;
};

const std::vector<named_case>& cases()
{
    static const std::vector<named_case> list = {
        {"plane1000", [] { return plane_case(1000); }},
        {"plane2000", [] { return plane_case(2000); }},
        {"rough", rough_case},
        {"rugged", [] { return rugged_case("rugged", 1000); }},
        {"rugged600", [] { return rugged_case("rugged600", 600); }},
        {"bowls", [] { return bowls_case("bowls", 1000); }},
        {"bowls600", [] { return bowls_case("bowls600", 600); }},
        {"strip", strip_case},
        {"strip1", strip1_case},
        {"depressions", depressions_case},
        {"depressions_plane", [] { return grid_plane("depressions_plane", 100, 100, 20.0, 2880); }},
        {"floodplain", floodplain_case},
        {"floodplain_plane", [] { return grid_plane("floodplain_plane", 200, 400, 5.0, 300); }},
        {"tiny", tiny_case},
    };
    return list;
}

// ---------------------------------------------------------------------------
// The shared writer: grids, the mapping table with its index map, the time
// series and the project.

// A grid of the terrain's layout; value(k) prints cell k (row by row).
bool write_grid(const std::string& path, const terrain& t, const std::function<void(std::FILE*, size_t)>& value)
{
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f)
        return false;
    std::fprintf(f, "north: %.2f\nsouth: 0.00\neast: %.2f\nwest: 0.00\nrows: %d\ncols: %d\n", t.rows * t.dx,
                 t.cols * t.dx, t.rows, t.cols);
    size_t k = 0;
    for (int r = 1; r <= t.rows; ++r)
        for (int c = 1; c <= t.cols; ++c, ++k) {
            value(f, k);
            std::fputc(c < t.cols ? ' ' : '\n', f);
        }
    return std::fclose(f) == 0;
}

// Longest run the series cover: they hold their last value to the end of
// January 2000 and the runs start on its first day at noon.
constexpr int max_minutes = 40000;

// Minutes from the run's start (2000-01-01 12:00) as a series date line.
std::string series_date(double minutes)
{
    const long total = 720 + std::lround(minutes);
    char line[64];
    std::snprintf(line, sizeof line, "2000 1 %ld %ld %ld", 1 + total / 1440, total % 1440 / 60, total % 60);
    return line;
}

// The series file and the mapping table with the boundary index map. A
// series holds its last value to the end of January.
bool write_boundaries(const std::string& folder, const terrain& t)
{
    std::ostringstream ts;
    for (const time_series& s : t.series) {
        ts << "TORVA_TS\n" << s.name << "\nABSOLUTE\n";
        for (const auto& p : s.samples)
            ts << series_date(p.first) << ' ' << p.second << '\n';
        ts << "2000 1 31 0 0 " << s.samples.back().second << "\nEND_TS\n";
    }
    std::ostringstream cmt;
    char row[256];
    cmt << "TORVA_INDEX_MAP_TABLES\nINDEX_MAP  " << t.name << ".idx  \"Boundary cells\"\n";
    cmt << "TIME_SERIES_INDEX\nNUM_IDS " << t.series.size() << "\nID  NAME\n";
    for (size_t k = 0; k < t.series.size(); ++k) {
        std::snprintf(row, sizeof row, "%6zu %s\n", k + 1, t.series[k].name.c_str());
        cmt << row;
    }
    cmt << "OVERLAND_BOUNDARY  \"Boundary cells\"\nNUM_IDS " << t.rows_bc.size() + 1 << "\n";
    std::snprintf(row, sizeof row, "%-6s%-80s%s\n", "ID", "    DESCRIPTION", "TYPE  VALUE");
    cmt << row;
    std::snprintf(row, sizeof row, "%6d%-80s%s\n", 1, "  no boundary", "0 0");
    cmt << row;
    for (size_t k = 0; k < t.rows_bc.size(); ++k) {
        char values[64];
        std::snprintf(values, sizeof values, "%d %g", t.rows_bc[k].type, t.rows_bc[k].value);
        std::snprintf(row, sizeof row, "%6zu%-80s%s\n", k + 2, ("  " + t.rows_bc[k].text).c_str(), values);
        cmt << row;
    }
    return write_text(folder + "/" + t.name + ".ts", ts.str()) &&
           write_text(folder + "/" + t.name + ".cmt", cmt.str()) &&
           write_grid(folder + "/" + t.name + ".idx", t,
                      [&](std::FILE* f, size_t k) { std::fprintf(f, "%d", t.bc[k] + 1); });
}

bool write_terrain(const std::string& folder, const terrain& t)
{
    const std::string base = folder + "/" + t.name;
    if (!write_grid(base + ".msk", t, [](std::FILE* f, size_t) { std::fputc('1', f); }) ||
        !write_grid(base + ".ele", t, [&](std::FILE* f, size_t k) { std::fprintf(f, "%.4f", t.z[k]); }))
        return false;
    return t.bc.empty() || write_boundaries(folder, t);
}

struct run_settings {
    int threads = 1;
    int minutes = 60;
    int step = 10;
};

std::string project_name(const terrain& t, const run_settings& run)
{
    return t.name + "_t" + std::to_string(run.threads);
}

// The project of one run; its file names are relative to its folder, which
// PROJECT_FOLDER names (the work folder, made absolute), so the program
// finds them from any working directory.
std::string write_project(const std::string& folder, const terrain& t, const run_settings& run)
{
    const std::string name = project_name(t, run);
    std::ostringstream p;
    p << "TORVAPROJECT\nPROJECT_FOLDER " << folder << "\nWATERSHED_MASK " << t.name << ".msk\nELEVATION " << t.name << ".ele\nGRIDSIZE " << t.dx
      << "\nROWS " << t.rows << "\nCOLS " << t.cols << "\nTOT_TIME " << run.minutes << "\nTIMESTEP " << run.step
      << "\nOUTROW " << t.out_row << "\nOUTCOL " << t.out_col << "\nOUTSLOPE " << t.outslope << "\nMANNING_N "
      << t.manning << "\n";
    // Uniform rain refuses a rate of 0: a case without rain reads a gauge
    // that records none over the whole run, so its dry ground stays dry.
    if (t.rain_mm_h > 0.0) {
        p << "PRECIP_UNIF\nRAIN_INTENSITY " << t.rain_mm_h << "\nRAIN_DURATION "
          << (t.rain_minutes > 0 ? t.rain_minutes : run.minutes) << "\n";
    } else {
        const int end_hours = 12 + (run.minutes + 59) / 60;
        std::ostringstream pre;
        pre << "EVENT no rain\nNRGAG 1\nNRPDS 2\nCOORD " << 0.5 * t.cols * t.dx << " " << 0.5 * t.rows * t.dx
            << " \"dry\"\nGAGES 2000 1 1 12 0 0.0\nGAGES 2000 1 " << 1 + end_hours / 24 << " " << end_hours % 24
            << " 0 0.0\n";
        if (!write_text(folder + "/" + name + ".pre", pre.str()))
            return "";
        p << "PRECIP_FILE " << name << ".pre\n";
    }
    p << "START_DATE 2000 1 1\nSTART_TIME 12 0\nHYD_FREQ 1\nMAP_FREQ 100000\n";
    if (!t.bc.empty())
        p << "TIME_SERIES_FILE " << t.name << ".ts\nMAPPING_TABLE " << t.name << ".cmt\nOV_BOUNDARY\n";
    p << "SUMMARY " << name << ".sum\nOUTLET_HYDRO " << name << ".otl\nNUM_THREADS " << run.threads
      << "\nSUPER_QUIET\n";
    const std::string path = folder + "/" + name + ".prj";
    return write_text(path, p.str()) ? path : "";
}

// ---------------------------------------------------------------------------
// Peak memory of a run: the largest resident set (VmHWM) from the run's
// start, the process's peak set back to what it holds then (writing 5 to
// /proc/self/clear_refs). Where that cannot be done the figure is the
// process's peak so far (getrusage), the same thing for the first run only.

// Frees what the last run left in the routing's process-wide state and
// hands free memory back to the system, then sets the peak back to the
// resident set; false where the peak could not be set back.
bool start_peak()
{
    ade_process_state() = ade_state{};
    ov_explicit_process_state() = ov_explicit_state{};
    malloc_trim(0);
    std::FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (!f)
        return false;
    const bool written = std::fputs("5", f) >= 0;
    return std::fclose(f) == 0 && written;
}

// The peak resident set, MiB.
double peak_mib()
{
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (f) {
        char line[256];
        long kib = -1;
        while (std::fgets(line, sizeof line, f))
            if (std::strncmp(line, "VmHWM:", 6) == 0)
                kib = std::strtol(line + 6, nullptr, 10);
        std::fclose(f);
        if (kib >= 0)
            return kib / 1024.0;
    }
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return use.ru_maxrss / 1024.0;
}

// ---------------------------------------------------------------------------
// The run: a step observer keeps the time, ends the run at its wall-clock
// bound and, at the last step, takes the digest and the level of the pond.

struct run_watch {
    std::chrono::steady_clock::time_point start;
    double bound = 300.0;
    bool level_check = false;
    int last_step = 0;      // the last step the observer saw
    bool stopped = false;   // ended at the bound
    double stop_wall = 0.0; // wall seconds when it was ended
    bool finished = false;  // the observer saw the last step
    std::uint64_t digest = 0;
    int cells = 0;
    double surface_low = 0.0; // lowest and highest water surface over cells with water
    double surface_high = 0.0;
    int wet_cells = 0;
    const terrain* pitted = nullptr; // the case, when its pits' depths are kept
    std::vector<double> pit_depth;   // per pit (from 1) the mean depth of its cells at the end, m
    std::vector<double> pit_surface; // per pit (from 1) the highest water surface of its cells, m
};

run_watch watch;

// The depths (per pit from 1, the mean of its cells, m) and highest water
// surfaces of the pits at the end of a run.
struct pit_state {
    std::vector<double> depth;
    std::vector<double> surface;
};

// Whether each run's peak memory is its own (see start_peak), and the peak
// of the tiny case's run (MiB, 0 none) that B/cell is taken above.
bool peak_per_run = true;
double memory_base = 0.0;

// A cell holds water for the level check above this depth (m).
constexpr double wet_depth = 0.001;

void observe_last_step(const model_state& s)
{
    watch.digest = depth_digest_of(s);
    watch.cells = s.num_cells;
    watch.finished = true;
    if (watch.pitted) {
        const terrain& t = *watch.pitted;
        std::vector<int> cells(static_cast<size_t>(t.pits) + 1, 0);
        watch.pit_depth.assign(static_cast<size_t>(t.pits) + 1, 0.0);
        watch.pit_surface.assign(static_cast<size_t>(t.pits) + 1, -1e300);
        for (const auto& [cell, pit] : t.pit_cells) {
            const size_t k = static_cast<size_t>(pit);
            watch.pit_depth[k] += s.ov_depth[cell];
            watch.pit_surface[k] = std::max(watch.pit_surface[k], s.ov_depth[cell] + s.ground_elev[cell]);
            ++cells[k];
        }
        for (int k = 1; k <= t.pits; ++k)
            watch.pit_depth[static_cast<size_t>(k)] /= cells[static_cast<size_t>(k)];
    }
    if (!watch.level_check)
        return;
    double lo = 1e300, hi = -1e300;
    watch.wet_cells = 0;
    for (int i = 1; i <= s.num_cells; ++i) {
        if (s.ov_depth[i] <= wet_depth)
            continue;
        const double surface = s.ov_depth[i] + s.ground_elev[i];
        lo = std::min(lo, surface);
        hi = std::max(hi, surface);
        ++watch.wet_cells;
    }
    watch.surface_low = lo;
    watch.surface_high = hi;
}

void observe_step(const model_state& s)
{
    watch.last_step = s.step_count;
    watch.cells = s.num_cells;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - watch.start).count();
    if (s.keep_running && wall > watch.bound) {
        // The run's own end after this step: its summary and balance follow.
        const_cast<model_state&>(s).keep_running = 0;
        watch.stopped = true;
        watch.stop_wall = wall;
    }
    if (!s.keep_running)
        observe_last_step(s);
}

// Runs one project and returns its result line; counts a run that failed
// (or could not be written) in `failures`.
std::string run_project(const std::string& folder, const terrain& t, const run_settings& run, double bound,
                        int& failures, pit_state* pits = nullptr)
{
    const std::string project = write_project(folder, t, run);
    if (project.empty()) {
        ++failures;
        return t.name + ": cannot write the project into " + folder;
    }
    watch = run_watch{};
    watch.bound = bound;
    watch.level_check = t.level_check;
    watch.pitted = pits && t.pits > 0 ? &t : nullptr;
    run_step_observer = observe_step;
    std::printf("== %s, %d thread(s), %d simulated minutes, TIMESTEP %d s, bound %.0f s\n", t.name.c_str(),
                run.threads, run.minutes, run.step, bound);
    std::fflush(stdout);
    peak_per_run = start_peak() && peak_per_run;
    watch.start = std::chrono::steady_clock::now();
    const int code = run_simulation(project, nullptr, "");
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - watch.start).count();
    run_step_observer = nullptr;
    const double peak = peak_mib();
    // Only a run that reached its end compares its pits.
    if (pits) {
        const bool ended = code == 0 && !watch.stopped;
        pits->depth = ended ? watch.pit_depth : std::vector<double>();
        pits->surface = ended ? watch.pit_surface : std::vector<double>();
    }

    const std::string summary = read_text(folder + "/" + project_name(t, run) + ".sum");
    print_summary_balance(summary);
    const double balance = summary_value(summary, "Overall mass balance error =");

    // A run starts the routing state afresh, so its counters hold this run
    // alone.
    const ade_state& st = ade_process_state();
    const double substeps = 0.5 * static_cast<double>(st.sweeps);
    const int steps = st.calls_made;
    const double cells = watch.cells > 0 ? watch.cells : static_cast<double>(t.rows) * t.cols;
    char digest[20] = "-";
    if (watch.finished)
        std::snprintf(digest, sizeof digest, "%016llx", static_cast<unsigned long long>(watch.digest));
    const double minute = watch.last_step * run.step / 60.0;
    char end[160];
    if (code != 0) {
        ++failures;
        std::snprintf(end, sizeof end, "failed (status %d) after minute %.1f", code, minute);
    }
    else if (watch.stopped)
        std::snprintf(end, sizeof end, "stopped at minute %.1f after %.0f s", minute, watch.stop_wall);
    else
        std::snprintf(end, sizeof end, "done");
    char level[128] = "";
    if (t.level_check && watch.finished && watch.wet_cells > 0)
        std::snprintf(level, sizeof level, "  surface %.4f to %.4f m (range %.4f m) over %d cells",
                      watch.surface_low, watch.surface_high, watch.surface_high - watch.surface_low,
                      watch.wet_cells);
    char per_cell[16] = "-";
    if (memory_base > 0.0 && peak_per_run)
        std::snprintf(per_cell, sizeof per_cell, "%.0f", (peak - memory_base) * 1048576.0 / cells);
    char line[512];
    std::snprintf(line, sizeof line,
                  "%-17s %3d %8.1f %6d %10.2f %8lld %8lld %7lld %9.3f %6.2f %7.1f %8.1f %6s %12.6f  %-16s  %s%s",
                  t.name.c_str(), run.threads, wall, steps, steps > 0 ? substeps / steps : 0.0, st.shrinks,
                  st.restarts, st.halvings,
                  substeps > 0.0 ? 100.0 * static_cast<double>(st.implicit_updates) / (substeps * cells) : 0.0,
                  st.stiff.solves > 0 ? static_cast<double>(st.stiff.iterations) / st.stiff.solves : 0.0,
                  st.stiff.solves > 0 ? 100.0 * static_cast<double>(st.stiff.setups) / st.stiff.solves : 0.0, peak,
                  per_cell, balance, digest, end, level);
    return line;
}

const char* const table_head = "case              threads   wall s  steps  sub/step  shrinks restarts  halved implicit% its/solve  "
                               "built% peak MiB  B/cell balance err%  depth digest      end";

// A pit is full when its water stands within this of its spill level (m).
constexpr double pit_full_within = 0.01;

// Prints how the pits' depths at the end of a run (`run`) differ from those
// of a run at another TIMESTEP (`ref`): over the pits that hold at least
// 1 cm in the reference, the median and the largest relative difference,
// the pits beyond 1 % and of them those full in the reference (standing at
// their spill level; the others are still filling), the largest difference
// in mm, and the water in all pits against the reference's.
void compare_pits(const terrain& t, const pit_state& run, int step, const pit_state& ref, int ref_step)
{
    const std::vector<double>& depth = run.depth;
    if (depth.empty() || ref.depth.empty()) {
        std::printf("pits: a run did not reach its end; no comparison\n");
        return;
    }
    std::vector<double> rel;
    double worst = 0.0, worst_abs = 0.0, sum = 0.0, sum_ref = 0.0;
    size_t worst_pit = 0;
    int beyond = 0, beyond_full = 0, full = 0;
    for (size_t k = 1; k < ref.depth.size() && k < depth.size(); ++k) {
        const double d = ref.depth[k];
        sum += depth[k];
        sum_ref += d;
        worst_abs = std::max(worst_abs, std::fabs(depth[k] - d));
        if (d < 0.01)
            continue;
        const bool is_full = ref.surface[k] >= t.pit_spill[k] - pit_full_within;
        const double r = std::fabs(depth[k] - d) / d;
        rel.push_back(r);
        full += is_full ? 1 : 0;
        beyond += r > 0.01 ? 1 : 0;
        beyond_full += r > 0.01 && is_full ? 1 : 0;
        if (r > worst) {
            worst = r;
            worst_pit = k;
        }
    }
    if (rel.empty()) {
        std::printf("pits: none holds 1 cm at TIMESTEP %d s\n", ref_step);
        return;
    }
    std::sort(rel.begin(), rel.end());
    const size_t w = worst_pit;
    std::printf("pits at the end, TIMESTEP %d s against %d s: %zu of %zu pits hold 1 cm or more, %d of them full; "
                "relative difference median %.4f %%, largest %.3f %% (pit %zu: %.4f against %.4f m, its surface "
                "%.3f m below its spill level), %d beyond 1 %% (%d of them full); largest difference %.2f mm; "
                "water in the pits %+.4f %%\n",
                step, ref_step, rel.size(), ref.depth.size() - 1, full, 100.0 * rel[rel.size() / 2], 100.0 * worst,
                w, depth[w], ref.depth[w], t.pit_spill[w] - ref.surface[w], beyond, beyond_full,
                1000.0 * worst_abs, sum_ref > 0.0 ? 100.0 * (sum - sum_ref) / sum_ref : 0.0);
}

// The peak of the tiny case's run in a folder of its own (MiB), or 0 when
// it cannot be measured for a run of its own.
double measure_base(const std::string& folder)
{
    const terrain t = tiny_case();
    if (!make_folders(folder) || !write_terrain(folder, t))
        return 0.0;
    const std::string project = write_project(folder, t, run_settings{1, t.minutes, t.step});
    if (project.empty() || !start_peak() || run_simulation(project, nullptr, "") != 0)
        return 0.0;
    return peak_mib();
}

// ---------------------------------------------------------------------------
// The command line.

int usage()
{
    std::fprintf(stderr, "usage: torva_bench_terrain <case> [-t threads ...] [-m minutes] [-s step] [-b bound s] "
                         "[-d folder] [-c step] [-w]\ncases:");
    for (const named_case& c : cases())
        std::fprintf(stderr, " %s", c.name);
    std::fprintf(stderr, "\n");
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return usage();
    const named_case* chosen = nullptr;
    for (const named_case& c : cases())
        if (std::strcmp(argv[1], c.name) == 0)
            chosen = &c;
    if (!chosen)
        return usage();

    std::vector<int> threads;
    int minutes = 0, step = 0, bound = 300, compare_step = 0;
    std::string folder = "/tmp/torva_bench_terrain";
    bool write_only = false;
    for (int k = 2; k < argc; ++k) {
        const std::string opt = argv[k];
        const bool has_value = k + 1 < argc;
        if (opt == "-t" && has_value) {
            if (!read_thread_counts(argc, argv, k, threads))
                return usage();
        } else if (opt == "-m" && has_value) {
            if (!read_int(argv[++k], 1, max_minutes, minutes))
                return usage();
        } else if (opt == "-s" && has_value) {
            if (!read_int(argv[++k], 1, 3600, step))
                return usage();
        } else if (opt == "-b" && has_value) {
            if (!read_int(argv[++k], 1, 1000000, bound))
                return usage();
        } else if (opt == "-c" && has_value) {
            if (!read_int(argv[++k], 1, 3600, compare_step))
                return usage();
        } else if (opt == "-d" && has_value) {
            folder = argv[++k];
        } else if (opt == "-w") {
            write_only = true;
        } else {
            return usage();
        }
    }

    terrain t = chosen->make();
    if (compare_step > 0 && t.pits == 0) {
        std::fprintf(stderr, "%s has no pits to compare (-c)\n", t.name.c_str());
        return usage();
    }
    if (threads.empty())
        threads = t.threads;
    folder = absolute_path(folder);
    if (!make_folders(folder)) {
        std::fprintf(stderr, "cannot make the folder %s\n", folder.c_str());
        return 1;
    }
    if (!write_terrain(folder, t)) {
        std::fprintf(stderr, "cannot write the terrain into %s\n", folder.c_str());
        return 1;
    }
    // The ground is in its file now: a run's largest resident set is then
    // the model's own.
    std::vector<double>().swap(t.z);
    std::printf("%s: %d x %d cells of %g m, %d simulated minutes of %d s steps, folder %s\n", t.name.c_str(),
                t.rows, t.cols, t.dx, minutes > 0 ? minutes : t.minutes, step > 0 ? step : t.step,
                folder.c_str());
    if (!write_only) {
        memory_base = measure_base(folder + "/base");
        if (memory_base > 0.0)
            std::printf("peak memory per run; B/cell above the tiny case's peak, %.1f MiB\n", memory_base);
        else
            std::printf("peak memory of the process so far (it cannot be set back here); no B/cell\n");
    }
    std::vector<std::string> lines;
    pit_state pits, ref_pits;
    int failures = 0;
    for (const int n : threads) {
        const run_settings run{n, minutes > 0 ? minutes : t.minutes, step > 0 ? step : t.step};
        if (write_only) {
            const std::string project = write_project(folder, t, run);
            if (project.empty())
                return 1;
            std::printf("torva %s\n", project.c_str());
            continue;
        }
        lines.push_back(run_project(folder, t, run, bound, failures, compare_step > 0 ? &pits : nullptr));
        print_run_line(table_head, lines.back());
    }
    // The reference run for the pits, on the first thread count.
    if (compare_step > 0 && !write_only) {
        const run_settings run{threads.front(), minutes > 0 ? minutes : t.minutes, compare_step};
        lines.push_back(run_project(folder, t, run, bound, failures, &ref_pits));
        print_run_line(table_head, lines.back());
    }
    print_run_table(table_head, lines);
    if (compare_step > 0 && !write_only)
        compare_pits(t, pits, step > 0 ? step : t.step, ref_pits, compare_step);
    return failures > 0 ? 1 : 0;
}
