// The pre-check's choice of the number of sub-steps of a step: the number
// whose sweeps and implicit updates cost least.
#include "overland/ade/ade_precheck.h"

// The count j of sub-steps, from `fewest` up to max_parts, whose cost is
// least: j sub-steps of the n cells' sweeps and of the stiff cells, those
// that would need more than j parts of the step on their own (counts[k]:
// cells that need k parts; counts[max_parts + 1]: more). More sub-steps are
// taken only when they leave far fewer stiff cells: a sheet of flow that
// nears its explicit limit all at once stays explicit, while a pool whose
// cells need a hundredth of a step stays implicit.
int choose_parts(const long long* counts, int fewest, int n)
{
    long long stiff = 0;
    for (int k = fewest + 1; k <= max_parts + 1; ++k)
        stiff += counts[k];
    int best = fewest;
    double best_cost = fewest * (n + stiff_cell_cost * static_cast<double>(stiff));
    for (int j = fewest + 1; j <= max_parts; ++j) {
        stiff -= counts[j];
        const double cost = j * (n + stiff_cell_cost * static_cast<double>(stiff));
        if (cost < best_cost) {
            best = j;
            best_cost = cost;
        }
    }
    return best;
}
