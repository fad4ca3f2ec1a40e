// The multigrid's cycle, the preconditioner of its GCR solve (amg_solve),
// and the Gauss-Seidel sweeps that smooth each level of it.
#pragma once

#include "overland/stiff/amg_kernels.h"

// One Gauss-Seidel sweep, colour by colour: forward takes the colours in
// order, backward in reverse. The nodes of a colour depend only on nodes
// of other colours. `from_zero`: x is 0 at the start (the first sweep of a
// cycle). `after_sweep`: the sweep follows one in the other direction with
// nothing between, so its first colour, the last one updated, would come
// out the same and is passed over (on a checkerboard, a quarter of the two
// sweeps). `correction`: a backward sweep of two colours right after the
// coarse correction, whose x is still without it (see amg_cycle); the first
// colour reads its neighbours with it added, and the second, reading only
// the first, needs it nowhere.
void amg_sweep(const amg_team& t, amg_level& lv, bool forward, bool from_zero, bool after_sweep = false,
               const double* correction = nullptr);

// One cycle on level l: x of the level from its b. A team's thread runs it
// only on a level it shares out.
void amg_cycle(amg_team& t, amg_system& amg, int l);
