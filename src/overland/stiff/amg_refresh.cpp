// New coefficients of a multigrid's level 0 in the same pattern, taken
// into the coarse levels it keeps.
#include "overland/stiff/amg_setup_steps.h"

void amg_refresh(amg_system& amg)
{
    amg_invert_diagonal(amg.level[0]);
    for (int l = 1; l < amg.levels; ++l)
        amg_galerkin_values(amg.level[static_cast<size_t>(l) - 1], amg.level[static_cast<size_t>(l)]);
    amg_factor_coarsest(amg);
}
