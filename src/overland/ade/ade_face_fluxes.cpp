// Face discharges of one sweep direction: Manning flow between every cell
// and its downstream neighbour, with embankments, lakes, wetlands, blocked
// sides and flow through the snowpack.
#include "core/parallel.h"
#include "overland/ade/ade_face_discharge.h"

void ade_face_fluxes(const ade_grid& g, const double* depth, ade_direction dir, double* q)
{
    const int n = g.n;
    const int* down = dir == ade_x ? g.right : g.below;
    const ade_face_sides sides = ade_face_sides_of(dir);
    q[0] = 0.0;
    parallel_for(1, n + 1, n >= ade_parallel_cells,
                 [&](int i) { q[i] = ade_face_discharge(g, depth, i, down[i], sides); });
}
