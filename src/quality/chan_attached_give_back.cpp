// An uptake of dissolved mass onto the wash load that the water could not
// give in full: the partition moved the whole uptake into the attached phase
// at once, so the part not taken from the water goes back out of it, from
// the total of the node or lake and, in the same proportion, from the
// attached concentrations the next attached routing and the summaries read.
#include <algorithm>

#include "core/model_state.h"
#include "quality/chan_sed_contam.h"

namespace
{

// Lowers `total` (the attached phase alone between the partition and the
// dissolved routing) by `mass` and scales row `row` of matrix i of `conc`
// alike.
void give_back(double& total, matrix_stack& conc, int i, int row, double mass)
{
    if (!(mass > 0.0))
        return;
    const double before = total;
    total = std::max(before - mass, 0.0);
    if (!(before > 0.0) || i < 1 || i > conc.count || row < 1 || row > conc.rows || !conc.table)
        return;
    const double scale = total / before;
    double* c = conc.table[i][row];
    if (!c)
        return;
    for (int k = 0; k <= conc.cols; ++k)
        c[k] *= scale;
}

} // namespace

void chan_attached_give_back(model_state& s, int i, int j, double mass)
{
    if (i < 1 || i > s.chan_tot_node_mass.count || j < 1 || j > s.chan_tot_node_mass.width)
        return;
    give_back(s.chan_tot_node_mass[i][j], s.chan_sed_contam_node_conc, i, j, mass);
}

void lake_attached_give_back(model_state& s, int i, int k, double mass)
{
    if (i < 1 || i > s.lake_tot_mass.count || k < 1 || k > s.lake_tot_mass.width)
        return;
    give_back(s.lake_tot_mass[i][k], s.lake_sed_contam_conc, i, k, mass);
}
