// The envelope of each direct part of the stiff set: the last row that row
// or column a reaches (a part's rows and columns couple alike), from the
// first neighbour of each row, then carried forward; and each part's work
// (a pivot takes the rows and columns it reaches).
#include <algorithm>

#include "overland/stiff/ade_split_parts.h"

void ade_direct_envelopes(ade_stiff_set& set)
{
    const int m = static_cast<int>(set.cells.size());
    const bool on_threads = amg_parallel(m);
    const int* nb = set.nbr.data();
    const int* row = set.row.data();
    const ade_work_span<int> local = ade_work_of(set.amg, set.split.local, static_cast<size_t>(m));
    const int direct = set.part_ptr.back();
    set.dreach.resize(static_cast<size_t>(direct));
    int* reach = set.dreach.data();
    const ade_work_span<int> owner = ade_work_of(set.amg, set.split.owner, static_cast<size_t>(direct));
    parallel_for(0, m, on_threads, [&](int j) {
        if (row[j] < 0) {
            reach[-1 - row[j]] = local[j];
            owner[-1 - row[j]] = j;
        }
    });
    // The parts are independent: a large set's on all threads.
    const int parts = static_cast<int>(set.part_band.size());
    set.part_work.resize(static_cast<size_t>(parts));
    const int* part_ptr = set.part_ptr.data();
    long long* part_work = set.part_work.data();
    parallel_for(0, parts, on_threads, [&](int k) {
        const int first = part_ptr[k];
        const int end = part_ptr[k + 1];
        for (int q = first; q < end; ++q) {
            const int j = owner[q];
            int nearest = local[j];
            for (int e = 0; e < 4; ++e)
                if (nb[4 * j + e] >= 0)
                    nearest = std::min(nearest, local[nb[4 * j + e]]);
            int& r = reach[first + nearest];
            r = std::max(r, local[j]);
        }
        long long work = 0;
        for (int q = first; q < end; ++q) {
            if (q > first)
                reach[q] = std::max(reach[q], reach[q - 1]);
            const long long across = reach[q] - (q - first) + 1;
            work += across * across;
        }
        part_work[k] = work;
    });
}
