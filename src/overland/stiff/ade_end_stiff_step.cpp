// The end of a step's solves of the stiff set: it takes back the places it
// lent to the set of its moving cells.
#include <utility>

#include "overland/ade/ade_kernels.h"
#include "overland/stiff/ade_stiff_set.h"

void ade_end_stiff_step(ade_stiff_set& set)
{
    if (!set.places_lent)
        return;
    std::swap(set.place, set.moving->place);
    const int m = static_cast<int>(set.cells.size());
    const int* cells = set.cells.data();
    int* place = set.place.data();
    parallel_for(0, m, amg_parallel(m), [&](int j) { place[cells[j]] = j; });
    set.places_lent = false;
}
