// The coarse levels of the last system kept for a new one: its nodes in
// their old aggregates, a new node in that of a neighbour where it fits.
#include "overland/stiff/amg_setup_steps.h"

bool amg_reaggregate(amg_system& amg)
{
    if (amg.levels < 2)
        return false;
    amg_level& fine = amg.level[0];
    const amg_level& coarse = amg.level[1];
    const int m = fine.m;
    const int mc = coarse.m;
    int* agg = fine.agg.data();
    for (int i = 0; i < m; ++i)
        if (agg[i] >= mc)
            return false;
    const int* fptr = fine.ptr.data();
    const int* fcol = fine.col.data();
    const int* cptr = coarse.ptr.data();
    const int* ccol = coarse.col.data();
    const auto joined = [&](int k, int t) {
        if (k == t)
            return true;
        for (int f = cptr[k]; f < cptr[k + 1]; ++f)
            if (ccol[f] == t)
                return true;
        return false;
    };
    // A new node joins the aggregate of a neighbour that the coarse level
    // joins to those of all its other neighbours, or none.
    for (int i = 0; i < m; ++i) {
        if (agg[i] != -2)
            continue;
        agg[i] = -1;
        for (int e = fptr[i]; e < fptr[i + 1] && agg[i] < 0; ++e) {
            const int j = fcol[e];
            const int k = j == m ? -1 : agg[j];
            if (k < 0)
                continue;
            bool fits = true;
            for (int f = fptr[i]; f < fptr[i + 1] && fits; ++f) {
                const int t = fcol[f] == m ? -1 : agg[fcol[f]];
                fits = t < 0 || joined(k, t);
            }
            if (fits)
                agg[i] = k;
        }
    }
    amg_list_members(fine, mc, amg_work<int>(amg, amg_slot_pairing, static_cast<size_t>(mc)));
    fine.dest.resize(static_cast<size_t>(fptr[m]));
    int* dest = fine.dest.data();
    // Each entry goes where the coarse pattern has its two aggregates; a
    // pair of aggregates the pattern does not join leaves the levels unfit.
    const double missing = parallel_max(0, m, amg_parallel(m), [&](int i) {
        const int k = agg[i];
        double lost = 0.0;
        for (int e = fptr[i]; e < fptr[i + 1]; ++e) {
            const int to = amg_coarse_target(agg, k, fcol[e], m);
            if (to < 0) {
                dest[e] = to;
                continue;
            }
            int f = cptr[k];
            while (f < cptr[k + 1] && ccol[f] != to)
                ++f;
            if (f == cptr[k + 1])
                lost = 1.0;
            dest[e] = f;
        }
        return lost;
    });
    if (missing > 0.0)
        return false;
    amg_colour_nodes(amg, fine);
    return true;
}
