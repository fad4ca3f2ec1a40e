// The colours of a level's nodes, for Gauss-Seidel sweeps whose nodes of
// one colour are updated independently of one another.
#include <algorithm>

#include "overland/stiff/amg_setup_steps.h"

void amg_colour_nodes(amg_system& amg, amg_level& lv)
{
    const int m = lv.m;
    const int* ptr = lv.ptr.data();
    const int* col = lv.col.data();
    int* colour = amg_work<int>(amg, amg_slot_pairing, static_cast<size_t>(m) + 1);
    const int longest = amg_longest_row(lv);
    int* seen_by = amg_work<int>(amg, amg_slot_heads,
                                 static_cast<size_t>(longest) + 2); // per colour: the last node that saw it
    std::fill_n(seen_by, longest + 2, -1);
    int colours = 0;
    for (int i = 0; i < m; ++i) {
        for (int e = ptr[i]; e < ptr[i + 1]; ++e) {
            const int j = col[e];
            if (j < i)
                seen_by[colour[j]] = i;
        }
        int c = 0;
        while (seen_by[c] == i)
            ++c;
        colour[i] = c;
        colours = std::max(colours, c + 1);
    }
    lv.colour_ptr.assign(static_cast<size_t>(colours) + 1, 0);
    int* cptr = lv.colour_ptr.data();
    for (int i = 0; i < m; ++i)
        ++cptr[colour[i] + 1];
    for (int c = 0; c < colours; ++c)
        cptr[c + 1] += cptr[c];
    lv.by_colour.resize(static_cast<size_t>(m));
    int* at = seen_by; // the next place of each colour
    std::copy_n(cptr, colours, at);
    for (int i = 0; i < m; ++i)
        lv.by_colour[static_cast<size_t>(at[colour[i]]++)] = i;
}
