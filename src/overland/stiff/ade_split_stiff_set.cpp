// The stiff set in parts: the cells joined by faces. Pits, bowls and single
// rows of pond make narrow parts, solved directly by banded elimination;
// the wide ones (a pool many cells across, a floodplain) take the
// multigrid together.
#include <omp.h>

#include "overland/ade/ade_kernels.h"
#include "overland/stiff/ade_split_parts.h"
#include "overland/stiff/ade_stiff_set.h"

void ade_split_stiff_set(const ade_grid& g, ade_stiff_set& set)
{
    ade_split_neighbours(g, set);
    ade_join_parts(set);
    ade_order_parts(set);
    ade_number_rows(set);
    ade_direct_envelopes(set);
    ade_list_outside_faces(set);
    ade_fit_to_keep_levels(set);

    // The rows' storage, filled at every solve.
    const size_t direct = set.dreach.size();
    set.dcol.resize(4 * direct);
    set.dval.resize(4 * direct);
    set.ddiag.resize(direct);
    set.drhs.resize(direct);
    const size_t threads = static_cast<size_t>(omp_get_max_threads());
    if (set.band_work.size() < threads)
        set.band_work.resize(threads);
}
