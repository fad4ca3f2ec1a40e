// The holds of a chunk that held and watched no cell: a cell that has just
// left the stiff set is watched (see update_holds).
#include "overland/ade/ade_kernels.h"
#include "overland/ade/ade_precheck.h"

ADE_VECTOR_COPIES
bool watch_leavers(int a, int b, const unsigned char* __restrict state, const unsigned char* __restrict flags,
                   unsigned char* __restrict held)
{
    unsigned char any = 0;
    for (int i = a; i < b; ++i) {
        const bool left = (state[i - a] & precheck_stiff_bit) == 0 && (flags[i] & ade_was_stiff_bit) != 0;
        const unsigned char h = left ? static_cast<unsigned char>(hold_recent) : 0;
        held[i - a] = h;
        any |= h;
    }
    return any != 0;
}
