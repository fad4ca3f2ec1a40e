// The solve of the stiff set's rows: the direct parts by banded
// elimination, the others by the multigrid, from the better of two starts,
// on coarse levels built anew, kept from the last set or refreshed.
#include <algorithm>
#include <utility>

#include <omp.h>

#include "overland/stiff/ade_solve_stiff_steps.h"
#include "overland/stiff/ade_stiff_solve.h"

bool ade_solve_stiff_rows(const ade_stiff_sub_step& s, int slot, double grow, const float* last_delta)
{
    ade_stiff_set& set = s.set;
    const int m = s.m;
    const int* row = s.row;
    const bool threads = s.threads;
    const int mi = set.amg_rows;
    const bool all_amg = mi == m;
    amg_system& amg = set.amg;
    amg_level& sys = amg.level[0];
    double* x = sys.x.data();

    set.solved = m;
    if (s.skip)
        for (size_t k = 0; k < set.part_whole.size(); ++k)
            if (set.part_whole[k])
                set.solved -= set.part_ptr[k + 1] - set.part_ptr[k];
    const bool direct_threads = threads || (set.part_band.size() > 1 && omp_get_max_threads() > 1 &&
                                            set.direct_work >= ade_direct_threads_work);
    if (!set.part_band.empty() && !ade_solve_direct_parts(set, direct_threads, s.skip != nullptr))
        return false;

    // The start: the change of the same sub-step in the last step, or that
    // of the last solve, whichever leaves the smaller largest residual (an
    // inflow that comes at the start of each step favours the first, flow
    // that changes smoothly the second).
    bool residual_current = false; // the multigrid's residual is that of x
    if (mi > 0 && slot != set.last_slot && set.slot_dt[set.last_slot] > 0.0) {
        const double same = amg_misfit(amg);
        const double g_last = s.dt / set.slot_dt[set.last_slot];
        const float* last = set.last_delta.data() + set.last_slot;
        const auto start_from = [&](const float* from, double scale) {
            parallel_for(0, m, threads, [&](int j) {
                const int k = all_amg ? j : row[j];
                if (k >= 0)
                    x[k] = scale * from[ade_warm_starts * j];
            });
        };
        // The first start's residual is kept aside (in the vector that
        // holds the right-hand side during a solve, free until then), so
        // that taking that start back needs no third residual.
        std::swap(amg.res, amg.rhs);
        start_from(last, g_last);
        residual_current = true;
        if (amg_misfit(amg) > same) {
            start_from(last_delta, grow);
            std::swap(amg.res, amg.rhs);
        }
    }

    // The coarse levels of the last set serve a set of the same cells, or
    // one that changed little; if its values have moved so far that the
    // solve does not converge within its iterations, they are built anew
    // from these values and the solve goes on from where it stopped.
    const bool reused = !set.fresh;
    const bool keep = set.fresh && set.keep_levels;
    set.fresh = false;
    ++set.solves;
    if (mi == 0)
        return true;
    // A new set that changed little keeps the last set's coarse levels,
    // each multigrid cell in its old aggregate (a cell new to the
    // multigrid in that of a neighbour, where it fits).
    const auto old_aggregates = [&] {
        int* agg = amg.level[0].agg.data();
        for (int j = 0; j < m; ++j)
            if (row[j] >= 0)
                agg[row[j]] = set.place_agg[static_cast<size_t>(j)];
        return amg_reaggregate(amg);
    };
    bool built = false;
    if (reused) {
        amg_refresh(amg);
    } else if (keep && old_aggregates()) {
        amg_refresh(amg);
        ++set.kept_sets;
        ++set.kept_levels;
    } else {
        amg_setup(amg);
        ++set.setups;
        set.kept_sets = 0;
        built = true;
    }
    set.rows_current = true;
    bool done = amg_solve(amg, ade_stiff_tolerance, set.iteration_cap, residual_current);
    int iterations = amg.iterations;
    if (!done && !built) {
        amg_setup(amg);
        ++set.setups;
        set.kept_sets = 0;
        done = amg_solve(amg, ade_stiff_tolerance, set.iteration_cap);
        iterations += amg.iterations;
    }
    set.iterations += iterations;
    set.worst_iterations = std::max(set.worst_iterations, iterations);
    return done;
}
