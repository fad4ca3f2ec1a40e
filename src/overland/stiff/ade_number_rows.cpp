// The rows of the stiff set's solve: the direct parts in the order of
// their places ranked first, each taking consecutive rows in its own
// order; the other places the multigrid's rows in cell order.
#include <algorithm>

#include "overland/stiff/ade_split_parts.h"

void ade_number_rows(ade_stiff_set& set)
{
    const int m = static_cast<int>(set.cells.size());
    ade_split_work& work = set.split;
    const size_t parts = static_cast<size_t>(work.parts);
    const ade_work_span<int> part = ade_work_of(set.amg, work.part, static_cast<size_t>(m));
    const ade_work_span<int> local = ade_work_of(set.amg, work.local, static_cast<size_t>(m));
    const ade_work_span<int> size = ade_work_of(set.amg, work.size, parts);
    const ade_work_span<int> band = ade_work_of(set.amg, work.band, parts);
    const ade_work_span<int> first_row = ade_work_of(set.amg, work.row, parts);
    set.part_ptr.assign(1, 0);
    set.part_band.clear();
    set.direct_work = 0;
    int direct = 0;
    for (int j = 0; j < m; ++j) {
        if (local[j] != 0)
            continue;
        const int k = part[j];
        if (band[k] > set.direct_band) {
            first_row[k] = -1;
            continue;
        }
        set.part_band.push_back(band[k]);
        set.direct_work += static_cast<long long>(size[k]) * (band[k] + 1) * (band[k] + 1);
        first_row[k] = direct;
        direct += size[k];
        set.part_ptr.push_back(direct);
    }
    set.row.resize(static_cast<size_t>(m) + 1);
    int* row = set.row.data();
    int amg = 0;
    for (int j = 0; j < m; ++j) {
        const int first = first_row[part[j]];
        row[j] = first < 0 ? amg++ : -1 - (first + local[j]);
    }
    set.amg_rows = amg;
    // The part of each direct row.
    set.drow_part.resize(static_cast<size_t>(direct));
    for (size_t k = 0; k + 1 < set.part_ptr.size(); ++k)
        std::fill(set.drow_part.begin() + set.part_ptr[k], set.drow_part.begin() + set.part_ptr[k + 1],
                  static_cast<int>(k));
    set.part_whole.assign(set.part_band.size(), 0);
}
