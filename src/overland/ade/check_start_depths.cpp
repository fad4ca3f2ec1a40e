// The ADE schemes' depth checks: at the start of each overland step, and
// on the depths the last step of a run or an event left.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/error_state.h"
#include "core/model_state.h"
#include "overland/ade/ade_route.h"
#include "overland/overland_steps.h"

namespace
{

// A depth below this (m) stops the run; a smaller negative one is set to 0.
constexpr double start_depth_floor = -1e-5;

void print_nan_depth(int cell)
{
    std::printf("Overland depth is NaN at beginning of overland routing time step in cell %ld \n",
                static_cast<long>(cell));
}

void print_negative_depth(int cell)
{
    std::printf("Negative depth encountered at the beginning of the overland routing time step "
                "in cell %ld \n",
                static_cast<long>(cell));
}

} // namespace

void ade_stop_run()
{
    std::printf("Program stopped.\n");
    error_set(err_stop);
    report_error(error_state);
}

bool check_start_depths(const ade_grid& g, double* depth, double& cleanup)
{
    const int n = g.n;
    const bool bad =
        parallel_any(1, n + 1, n >= ade_parallel_cells, [&](int i) { return !(depth[i] >= 0.0); });
    if (!bad)
        return true;
    const double area = g.dx * g.dx;
    for (int i = 1; i <= n; ++i) {
        const double h = depth[i];
        if (std::isnan(h)) {
            print_nan_depth(i);
            ade_stop_run();
            return false;
        }
        if (h < 0.0) {
            print_negative_depth(i);
            if (h < start_depth_floor) {
                ade_stop_run();
                return false;
            }
            cleanup -= h * area;
            depth[i] = 0.0;
        }
    }
    return true;
}

void ade_end_depth_check(model_state& s)
{
    if (s.overtype != 2 && s.overtype != 3)
        return;
    const int n = std::min(s.num_cells, s.ov_depth.size());
    for (int i = 1; i <= n; ++i) {
        const double h = s.ov_depth[i];
        if (std::isnan(h)) {
            print_nan_depth(i);
            ade_stop_run();
            return;
        }
        if (h < start_depth_floor) {
            print_negative_depth(i);
            ade_stop_run();
            return;
        }
    }
}
