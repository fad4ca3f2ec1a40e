// The pre-check's values of the cells of a chunk from their faces'
// stiffness, as the cell-by-cell pass finds them, in vector instructions:
// whether each cell counts and is stiff, and for a cell left explicit its
// change ratio and stiffness ratio per direction (0 for the others, and
// for a ratio that is not a number, which sets its bit in the state).
#include <cmath>

#include "overland/ade/ade_kernels.h"
#include "overland/ade/ade_precheck.h"

namespace
{

template <bool Holds, bool Types>
inline __attribute__((always_inline)) void
precheck_values_loop(int a, int b, const chunk_stiffness& k, const double* __restrict depth,
                     const int* __restrict bc_type, const double* __restrict qx, const double* __restrict qy,
                     const int* __restrict left, const int* __restrict above,
                     const unsigned char* __restrict flags, double implicit_stiffness,
                     double fewest_stiffness, double scale, double limit,
                     const unsigned char* __restrict held, precheck_chunk& out)
{
    // Inlined, the loop loses its pointers' restrict (see plain_update_loop).
#pragma GCC ivdep
    for (int i = a; i < b; ++i) {
        const int q = i - a;
        const double h = depth[i];
        const double kx = k.x[q];
        const double ky = k.y[q];
        const int t = Types ? bc_type[i] : 0;
        const bool fixed = (t == 2) | (t == 3) | (t == 9);
        const bool inflow = (t == 4) | (t == 5);
        const bool counts = !fixed & (h > 0.0);
        const bool was = (flags[i] & ade_was_stiff_bit) != 0;
        const double bound = (was ? stay_stiff : 1.0) * implicit_stiffness;
        const double sum = kx + ky;
        const bool by_rate = counts & (sum > bound);
        const bool kept = Holds && (counts & (held[q] > hold_base) & (sum > hold_stiff * implicit_stiffness));
        const bool stiff = by_rate | kept;
        const bool now = counts & (sum > fewest_stiffness);
        const bool open = counts & !stiff;
        const bool moves = (h > 0.01) & !inflow;
        const double qxl0 = qx[i - 1];
        const double qxl = left[i] != 0 ? qxl0 : 0.0;
        const double qyu = qy[above[i]];
        const double cx = (qxl - qx[i]) * scale;
        const double cy = (qyu - qy[i]) * scale;
        // The ratios are found for every cell and then selected: tested
        // after a select, a ratio's not-a-number bit would be a select of
        // masks, which keeps the loop from running in vector instructions.
        const double ux = std::fabs(cx) / (limit * h);
        const double uy = std::fabs(cy) / (limit * h);
        const bool nan_x = moves & (ux != ux);
        const bool nan_y = moves & (uy != uy);
        const double rx = moves ? ux : 0.0;
        const double ry = moves ? uy : 0.0;
        out.ratio[0][q] = open & !nan_x ? rx : 0.0;
        out.ratio[1][q] = open & !nan_y ? ry : 0.0;
        out.stiff[0][q] = open & !nan_x ? 2.0 * kx * scale : 0.0;
        out.stiff[1][q] = open & !nan_y ? 2.0 * ky * scale : 0.0;
        out.state[q] = static_cast<unsigned char>(
            (counts ? precheck_counts_bit : 0) | (stiff ? precheck_stiff_bit : 0) |
            (now ? precheck_at_fewest_bit : 0) | (open & nan_x ? precheck_nan_bit[ade_x] : 0) |
            (open & nan_y ? precheck_nan_bit[ade_y] : 0) | (Holds & by_rate ? precheck_by_rate_bit : 0) |
            (Holds & was ? precheck_was_stiff_bit : 0));
    }
}

} // namespace

ADE_VECTOR_COPIES
void precheck_values(int a, int b, const chunk_stiffness& k, const double* __restrict depth,
                     const int* __restrict bc_type, const double* __restrict qx, const double* __restrict qy,
                     const int* __restrict left, const int* __restrict above,
                     const unsigned char* __restrict flags, double implicit_stiffness,
                     double fewest_stiffness, double scale, double limit,
                     const unsigned char* __restrict held, precheck_chunk& out)
{
    if (held && bc_type)
        precheck_values_loop<true, true>(a, b, k, depth, bc_type, qx, qy, left, above, flags,
                                         implicit_stiffness, fewest_stiffness, scale, limit, held, out);
    else if (held)
        precheck_values_loop<true, false>(a, b, k, depth, bc_type, qx, qy, left, above, flags,
                                          implicit_stiffness, fewest_stiffness, scale, limit, held, out);
    else if (bc_type)
        precheck_values_loop<false, true>(a, b, k, depth, bc_type, qx, qy, left, above, flags,
                                          implicit_stiffness, fewest_stiffness, scale, limit, held, out);
    else
        precheck_values_loop<false, false>(a, b, k, depth, bc_type, qx, qy, left, above, flags,
                                           implicit_stiffness, fewest_stiffness, scale, limit, held, out);
}
