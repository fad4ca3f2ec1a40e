// The faces into the stiff set's places from cells outside it on a plain
// grid, in a vector loop over the gathered cells.
#include "overland/stiff/ade_stiff_faces.h"

ADE_VECTOR_COPIES
void ade_plain_stiff_in(int lo, int hi, const int* __restrict places, const int* __restrict cells,
                        const int* __restrict up, const double* __restrict depth, const double* __restrict z,
                        const double* __restrict rough, const double* __restrict retent, double dx,
                        double* __restrict lines)
{
    for (int k = lo; k < hi; ++k) {
        const int j = places[k];
        ade_plain_stiff_face<true>(k, up[4 * j], cells[j], depth, z, rough, retent, dx, lines);
    }
}
