// The stiff set of a step: the cells the pre-check marked, or the last set
// kept whole while it only loses cells, and the marks on their faces.
#include "overland/ade/ade_kernels.h"
#include "overland/stiff/ade_stiff_set.h"
#include "overland/stiff/ade_stiff_solve.h"

namespace
{

// Whether set.marked holds only cells of the last set, and each cell of the
// last set it leaves out could still be marked (wet, no lake or fixed
// head). Both lists are in cell order.
bool only_leavers(const ade_grid& g, const double* depth, const ade_stiff_set& set)
{
    const std::vector<int>& marked = set.marked;
    const std::vector<int>& last = set.last_cells;
    if (marked.size() >= last.size())
        return false;
    size_t k = 0;
    for (const int c : last) {
        if (k < marked.size() && marked[k] == c) {
            ++k;
            continue;
        }
        if (k < marked.size() && marked[k] < c)
            return false; // a cell new to the set
        if (!(depth[c] > 0.0) || g.lake_cell(c) || g.fixed_head(c))
            return false;
    }
    return k == marked.size();
}

} // namespace

void ade_build_stiff_set(const ade_grid& g, const double* depth, unsigned char* flags, ade_stiff_set& set)
{
    ade_end_stiff_step(set);
    // A set that only loses cells stays whole (see ade_keep_leavers): the
    // cells that could leave are marked again.
    const bool keep = set.leavers_kept < set.keep_leavers && only_leavers(g, depth, set);
    set.leavers_kept = keep ? set.leavers_kept + 1 : 0;
    if (keep)
        set.marked = set.last_cells;
    ade_take_stiff_marked(set);
    // Every face of a stiff cell takes its discharge from the solve.
    const unsigned char own_bits = ade_stiff_face_bit[ade_x] | ade_stiff_face_bit[ade_y] |
                                   (keep ? ade_implicit_bit[ade_x] | ade_implicit_bit[ade_y] : 0);
    const unsigned char x_bit = ade_stiff_face_bit[ade_x];
    const unsigned char y_bit = ade_stiff_face_bit[ade_y];
    ade_stiff_set_flags(
        g, set, [&](int c) { flags[c] |= own_bits; }, [&](int c) { flags[c] |= x_bit; },
        [&](int c) { flags[c] |= y_bit; });
}
