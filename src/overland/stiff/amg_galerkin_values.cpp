// The coefficients of a coarse level: the sums of its members' rows by the
// pattern of amg_galerkin_pattern.
#include "overland/stiff/amg_setup_steps.h"

void amg_galerkin_values(const amg_level& fine, amg_level& coarse)
{
    const int mc = coarse.m;
    const int* fptr = fine.ptr.data();
    const int* mptr = fine.mptr.data();
    const int* mem = fine.members.data();
    const int* dest = fine.dest.data();
    const double* fval = fine.val.data();
    const double* fdiag = fine.diag.data();
    const int* cptr = coarse.ptr.data();
    double* cval = coarse.val.data();
    double* cdiag = coarse.diag.data();
    double* inv = coarse.inv.data();
    parallel_for(0, mc, amg_parallel(mc), [&](int k) {
        for (int f = cptr[k]; f < cptr[k + 1]; ++f)
            cval[f] = 0.0;
        double d = 0.0;
        for (int q = mptr[k]; q < mptr[k + 1]; ++q) {
            const int i = mem[q];
            d += fdiag[i];
            for (int e = fptr[i]; e < fptr[i + 1]; ++e) {
                const int to = dest[e];
                if (to >= 0)
                    cval[to] += fval[e];
                else if (to == -1)
                    d += fval[e];
            }
        }
        // An aggregate left without members (a system that kept the
        // coarse levels of a set some of whose cells left) is a node of its
        // own, coupled to nothing and given nothing.
        if (mptr[k] == mptr[k + 1])
            d = 1.0;
        cdiag[k] = d;
        inv[k] = 1.0 / d;
    });
}
