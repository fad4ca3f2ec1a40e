// The holds of the pre-check: a cell that has just left the stiff set is
// watched for a few pre-checks, and one that comes back while watched is
// held stiff for longer (see hold_checks), so that cells near the bound do
// not change sides at every step.
#include "overland/ade/ade_kernels.h"
#include "overland/ade/ade_precheck.h"

ADE_VECTOR_COPIES
bool update_holds(int n, const unsigned char* __restrict state, unsigned char* __restrict held)
{
    unsigned char any = 0;
    for (int q = 0; q < n; ++q) {
        const unsigned char h = next_hold(held[q], state[q]);
        held[q] = h;
        any |= h;
    }
    return any != 0;
}
