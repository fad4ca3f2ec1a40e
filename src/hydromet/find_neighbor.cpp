// The rain gauge nearest to the centre of every cell.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/error_state.h"
#include "core/parallel.h"
#include "hydromet/rain_services.h"

namespace
{

// The starting best distance in metres. A gauge farther than this from a cell never replaces the
// cell's entry in `nearest`, and any such best also exceeds `farthest_gauge`, so that cell fails.
constexpr double search_start = 1.0e6;   // m
constexpr double farthest_gauge = 9.0e5; // m

} // namespace

bool find_neighbor(int num_gages, const imat& mask, const dvec& gage_x, const dvec& gage_y, double north,
                   double west, ivec& nearest, double dx, int rows, int cols)
{
    rows = std::min(rows, mask.rows());
    cols = std::min(cols, mask.cols());
    // Rows, columns and gauges are clamped to what the arrays hold, and all loops index from 1.
    const int gauges = std::min(num_gages, std::min(gage_x.size(), gage_y.size()));
    const int cells = nearest.size();
    int failed = 0;
    // A thread that meets a failure skips its remaining rows; the failure is
    // reported once, after the loop.
    // The flag is a parameter, so that in the parallel loop it is the thread's
    // own copy.
    const auto row = [&](int r, int& fail) {
        if (fail)
            return;
        // This is the y of the row's cell centres. For example, with r=1 and dx=100 it is
        // north-50.
        const double y = north - (r - 0.5) * dx;
        for (int c = 1; c <= cols; ++c) {
            const int cell = mask[r][c];
            // Cells outside the mask, and mask numbers beyond the size of `nearest`, are skipped.
            if (cell <= 0 || cell > cells)
                continue;
            const double x = west + (c - 0.5) * dx;
            double best = search_start;
            for (int g = 1; g <= gauges; ++g) {
                const double ex = gage_x[g] - x;
                const double ey = gage_y[g] - y;
                const double d = std::sqrt(ex * ex + ey * ey);
                // The comparison is strict, so on equal distances the lower-numbered gauge stays.
                if (d < best) {
                    nearest[cell] = g;
                    best = d;
                }
            }
            // The first cell with no gauge within 900 km flags the failure and ends the row.
            if (best > farthest_gauge) {
                fail = 1;
                break;
            }
        }
    };
    // The OR reduction merges each thread's flag into `failed` after the loop.
    if (cells >= parallel_min_cells) {
#pragma omp parallel for schedule(static) reduction(| : failed)
        for (int r = 1; r <= rows; ++r)
            row(r, failed);
    } else {
        for (int r = 1; r <= rows; ++r)
            row(r, failed);
    }
    if (failed) {
        std::printf("Failure to identify closest raingauge in find_neighbor\n");
        std::printf("check rain gage data file, particularly gage coordinates\n");
        error_set(err_stop);
        return false;
    }
    return true;
}

bool gauges_within_reach(int num_gages, const imat& mask, const dvec& gage_x, const dvec& gage_y, double north,
                         double west, double dx, int rows, int cols)
{
    rows = std::min(rows, mask.rows());
    cols = std::min(cols, mask.cols());
    const int gauges = std::min(num_gages, std::min(gage_x.size(), gage_y.size()));
    // The count of masked cells only decides whether the loop below runs in parallel.
    int cells = 0;
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c)
            cells += mask[r][c] > 0;
    int far = 0;
#pragma omp parallel for schedule(static) reduction(| : far) if (cells >= parallel_min_cells)
    for (int r = 1; r <= rows; ++r) {
        const double y = north - (r - 0.5) * dx;
        // Once a far cell is found, the rest of this thread's cells are skipped.
        for (int c = 1; c <= cols && !far; ++c) {
            if (mask[r][c] <= 0)
                continue;
            const double x = west + (c - 0.5) * dx;
            bool near = false;
            // The search stops at the first gauge within reach, not at the nearest one.
            for (int g = 1; g <= gauges && !near; ++g) {
                const double ex = gage_x[g] - x;
                const double ey = gage_y[g] - y;
                near = std::sqrt(ex * ex + ey * ey) <= farthest_gauge;
            }
            far = !near;
        }
    }
    return !far;
}
