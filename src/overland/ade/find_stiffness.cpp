// Face stiffness of the cells of a chunk of a plain grid without blocked
// cells, in x and y, face_stiffness bit for bit, in vector instructions. A
// face with no neighbour adds nothing (each term is taken by a select on
// the neighbour). The west neighbour of a cell is the cell before it or
// none; where every north neighbour in the chunk lies the same number of
// cells before its cell, its values are loaded in order too, else
// gathered.
#include "overland/ade/ade_kernels.h"
#include "overland/ade/ade_precheck.h"

namespace
{

template <bool Rows>
inline __attribute__((always_inline)) void
stiffness_loop(int a, int b, int apart, const double* __restrict depth, const double* __restrict retent,
               const double* __restrict qx, const double* __restrict qy, const int* __restrict left,
               const int* __restrict right, const int* __restrict above, const int* __restrict below,
               const float* __restrict resp_x, const float* __restrict resp_y, chunk_stiffness& k)
{
    for (int i = a; i < b; ++i) {
        const double d = depth[i] - retent[i];
        const double feed = d > 1e-16 ? 5.0 / 3.0 / d : 0.0;
        const bool hl = left[i] != 0;
        const bool hr = right[i] != 0;
        const bool hu = above[i] != 0;
        const bool hb = below[i] != 0;
        const int u = Rows ? i - apart : above[i];
        // Every value is loaded (cell 0 and the cell before the first of a
        // chunk exist), then selected: a load under a condition keeps the
        // loop from running in vector instructions.
        const double rl0 = resp_x[i - 1];
        const double ql0 = qx[i - 1];
        const double ri0 = resp_x[i];
        const double qi0 = qx[i];
        const double ru0 = resp_y[u];
        const double qu0 = qy[u];
        const double rj0 = resp_y[i];
        const double qj0 = qy[i];
        const double rl = hl ? rl0 : 0.0;
        const double ql = hl ? ql0 : 0.0;
        const double ri = hr ? ri0 : 0.0;
        const double qi = hr ? qi0 : 0.0;
        const double ru = hu ? ru0 : 0.0;
        const double qu = hu ? qu0 : 0.0;
        const double rj = hb ? rj0 : 0.0;
        const double qj = hb ? qj0 : 0.0;
        k.x[i - a] = ((rl + (ql < 0.0 ? -(ql * feed) : 0.0)) + ri) + (qi > 0.0 ? qi * feed : 0.0);
        k.y[i - a] = ((ru + (qu < 0.0 ? -(qu * feed) : 0.0)) + rj) + (qj > 0.0 ? qj * feed : 0.0);
    }
}

} // namespace

ADE_VECTOR_COPIES
void find_stiffness(int a, int b, const double* __restrict depth, const double* __restrict retent,
                    const double* __restrict qx, const double* __restrict qy, const int* __restrict left,
                    const int* __restrict right, const int* __restrict above, const int* __restrict below,
                    const float* __restrict resp_x, const float* __restrict resp_y, chunk_stiffness& k)
{
    int apart = 0;
    for (int i = a; i < b && apart == 0; ++i)
        if (above[i] != 0)
            apart = i - above[i];
    bool rows = apart > 0 && a - apart >= 0;
    if (rows) {
        int off = 0;
        for (int i = a; i < b; ++i)
            off |= (above[i] != 0) & (above[i] != i - apart);
        rows = off == 0;
    }
    if (rows)
        stiffness_loop<true>(a, b, apart, depth, retent, qx, qy, left, right, above, below, resp_x, resp_y,
                             k);
    else
        stiffness_loop<false>(a, b, 0, depth, retent, qx, qy, left, right, above, below, resp_x, resp_y, k);
}
