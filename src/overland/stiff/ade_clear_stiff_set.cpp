// The stiff set let go at the start of a step: the marks of its cells and
// faces cleared, each cell marked as stiff in the last step.
#include "overland/ade/ade_kernels.h"
#include "overland/stiff/ade_stiff_set.h"
#include "overland/stiff/ade_stiff_solve.h"

void ade_clear_stiff_set(const ade_grid& g, unsigned char* flags, ade_stiff_set& set)
{
    ade_end_stiff_step(set);
    const unsigned char clear = static_cast<unsigned char>(
        ~(ade_stiff_face_bit[ade_x] | ade_stiff_face_bit[ade_y] | ade_implicit_bit[ade_x] | ade_implicit_bit[ade_y]));
    int* place = set.place.data();
    ade_stiff_set_flags(
        g, set,
        [&](int c) {
            flags[c] = static_cast<unsigned char>((flags[c] & clear) | ade_was_stiff_bit);
            place[c] = -1;
        },
        [&](int c) { flags[c] &= clear; }, [&](int c) { flags[c] &= clear; });
    set.clear();
    set.drain_cell = 0;
    set.whole_step = false;
    set.any_whole = false;
    set.drain_whole = false;
}
