// The pattern of a coarse level: where each entry of the fine level goes in
// the Galerkin product with its aggregates, and the coarse rows it makes.
#include <algorithm>

#include "overland/stiff/amg_setup_steps.h"

void amg_galerkin_pattern(amg_system& amg, amg_level& fine, int mc, amg_level& coarse)
{
    const int m = fine.m;
    amg_size_nodes(coarse, mc);
    coarse.per_row = 0;
    coarse.faces = false;
    amg_list_members(fine, mc, coarse.agg.data()); // the coarse level's own aggregates are made after this
    // Room for each coarse row: its members' entries.
    int* cptr = coarse.ptr.data();
    const int* fptr = fine.ptr.data();
    const int* mptr = fine.mptr.data();
    const int* mem = fine.members.data();
    cptr[0] = 0;
    for (int k = 0; k < mc; ++k) {
        int len = 0;
        for (int q = mptr[k]; q < mptr[k + 1]; ++q)
            len += fptr[mem[q] + 1] - fptr[mem[q]];
        cptr[k + 1] = cptr[k] + len;
    }
    coarse.col.resize(static_cast<size_t>(cptr[mc]));
    fine.dest.resize(static_cast<size_t>(fptr[m]));
    const int* fcol = fine.col.data();
    const int* agg = fine.agg.data();
    int* dest = fine.dest.data();
    int* ccol = coarse.col.data();
    int* used = coarse.agg.data(); // entries of each row, until compacted
    parallel_for(0, mc, amg_parallel(mc), [&](int k) {
        const int at = cptr[k];
        int count = 0;
        for (int q = mptr[k]; q < mptr[k + 1]; ++q) {
            const int i = mem[q];
            for (int e = fptr[i]; e < fptr[i + 1]; ++e) {
                const int to = amg_coarse_target(agg, k, fcol[e], m);
                if (to < 0) {
                    dest[e] = to;
                    continue;
                }
                int f = 0;
                while (f < count && ccol[at + f] != to)
                    ++f;
                if (f == count) {
                    ccol[at + f] = to;
                    ++count;
                }
                dest[e] = f; // the place in the row, until the rows close up
            }
        }
        used[k] = count;
    });
    // Close the gaps between the rows; when the longest row is at most
    // twice the mean, every row is padded to it (with entries naming no
    // node), so that the loops over a row all take the same turns.
    int total = 0;
    int longest = 0;
    for (int k = 0; k < mc; ++k) {
        total += used[k];
        longest = std::max(longest, used[k]);
    }
    if (static_cast<long long>(longest) * mc <= 2LL * total + mc) {
        const size_t padded = static_cast<size_t>(longest) * static_cast<size_t>(mc);
        int* to = amg_work<int>(amg, amg_slot_pattern, padded);
        for (int k = 0; k < mc; ++k) {
            const int count = used[k];
            std::copy_n(ccol + cptr[k], count, to + static_cast<size_t>(longest) * k);
            std::fill_n(to + static_cast<size_t>(longest) * k + count, longest - count, mc);
        }
        for (int k = 0; k <= mc; ++k)
            cptr[k] = longest * k;
        coarse.col.assign(to, to + padded);
        coarse.per_row = longest;
    } else {
        int at = 0;
        for (int k = 0; k < mc; ++k) {
            const int from = cptr[k];
            const int count = used[k];
            cptr[k] = at;
            if (from != at)
                std::copy_n(ccol + from, count, ccol + at);
            at += count;
        }
        cptr[mc] = at;
        coarse.col.resize(static_cast<size_t>(at));
    }
    coarse.val.resize(static_cast<size_t>(cptr[mc]));
    parallel_for(0, mc, amg_parallel(mc), [&](int k) {
        for (int q = mptr[k]; q < mptr[k + 1]; ++q) {
            const int i = mem[q];
            for (int e = fptr[i]; e < fptr[i + 1]; ++e)
                if (dest[e] >= 0)
                    dest[e] += cptr[k];
        }
    });
    // The entries of nodes without an aggregate are never added.
    for (int i = 0; i < m; ++i)
        if (agg[i] < 0)
            for (int e = fptr[i]; e < fptr[i + 1]; ++e)
                dest[e] = -2;
}
