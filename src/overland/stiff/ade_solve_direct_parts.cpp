// The direct parts of the stiff set, each eliminated in a band of its own,
// on all threads in runs of about the same work.
#include <algorithm>
#include <vector>

#include <omp.h>

#include "overland/ade/ade_kernels.h"
#include "overland/stiff/ade_stiff_set.h"
#include "overland/stiff/ade_stiff_solve.h"
#include "overland/stiff/band_lu_solve.h"

bool ade_solve_direct_parts(ade_stiff_set& set, bool threads, bool skip_whole)
{
    const int parts = static_cast<int>(set.part_band.size());
    const int max_threads = omp_get_max_threads();
    if (set.band_work.size() < static_cast<size_t>(max_threads))
        set.band_work.resize(static_cast<size_t>(max_threads));
    const int* ptr = set.part_ptr.data();
    const int* band_of = set.part_band.data();
    const int* reach = set.dreach.data();
    const int* dcol = set.dcol.data();
    const double* dval = set.dval.data();
    const double* ddiag = set.ddiag.data();
    double* drhs = set.drhs.data();
    const unsigned char* whole = set.part_whole.data();
    // On threads, each takes a run of parts of about the same work: in cell
    // order the parts' sizes run unevenly, and an equal count of parts left
    // one thread twice the work of another.
    const int slices = threads ? max_threads : 1;
    set.part_work_before.resize(static_cast<size_t>(parts) + 1);
    long long* before = set.part_work_before.data();
    before[0] = 0;
    if (slices > 1)
        for (int k = 0; k < parts; ++k)
            before[k + 1] = before[k] + (skip_whole && whole[k] ? 0 : set.part_work[static_cast<size_t>(k)]);
    const long long total = slices > 1 ? before[parts] : 0;
    const auto slice_start = [&](int t) {
        if (t == 0)
            return 0;
        if (t >= slices)
            return parts;
        const long long from = total / slices * t + total % slices * t / slices;
        return static_cast<int>(std::lower_bound(before, before + parts, from) - before);
    };
    const auto solve_part = [&](int k) {
        if (skip_whole && whole[k])
            return false;
        const int first = ptr[k];
        const int s = ptr[k + 1] - first;
        const int w = band_of[k];
        // Each thread's band grows to the largest part it takes (the
        // largest part of the set on one thread only).
        std::vector<double>& work = set.band_work[static_cast<size_t>(omp_get_thread_num())];
        const size_t need = band_rows_work(s, w);
        if (work.size() < need)
            work.resize(need);
        if (!band_rows_solve(dcol + 4 * first, dval + 4 * first, ddiag + first, drhs + first, first, s, w,
                             reach + first, work.data()))
            return true;
        return false;
    };
    const bool failed = parallel_any(0, slices, threads, [&](int t) {
        bool any = false;
        for (int k = slice_start(t); k < slice_start(t + 1); ++k)
            any = solve_part(k) || any;
        return any;
    });
    return !failed;
}
