// The pre-check's marking pass cell by cell, on a grid the chunks of
// precheck_chunks do not take (lakes, blocked cells, any of the optional
// inputs, no retention map) or without flags: each cell's holds, its mark,
// and for a cell left explicit its ratios toward the thread's largest.
#include <cmath>
#include <vector>

#include "overland/ade/ade_kernels.h"
#include "overland/ade/ade_precheck.h"

void precheck_cells(const precheck_pass& p, precheck_worst* w, std::vector<int>* mine, int& green_x,
                    int& green_y, long long& stiff_now)
{
    const ade_grid& g = *p.g;
    const int n = g.n;
    const double* depth = p.depth;
    const double* qx = p.qx;
    const double* qy = p.qy;
    const float* resp_x = p.resp_x;
    const float* resp_y = p.resp_y;
    unsigned char* flags = p.flags;
    unsigned char* held = p.held;
    const double scale = p.scale;
    const double limit = p.limit;
    const unsigned char clear =
        static_cast<unsigned char>(~(ade_implicit_bit[ade_x] | ade_implicit_bit[ade_y]));
    const double* qs[2] = {qx, qy};
    const int* ups[2] = {g.left, g.above};
#pragma omp for schedule(static)
    for (int i = 1; i <= n; ++i) {
        bool was_stiff = false;
        if (flags) {
            was_stiff = (flags[i] & ade_was_stiff_bit) != 0;
            flags[i] &= static_cast<unsigned char>(clear & ~ade_was_stiff_bit);
        }
        const int hold = held ? held[i] : 0;
        if (held)
            held[i] = next_hold(static_cast<unsigned char>(hold), was_stiff ? precheck_was_stiff_bit : 0);
        if (g.lake_cell(i))
            continue;
        // Fixed-head cells keep their depth; inflow cells (types 4 and
        // 5) are routed, so their faces count, but not their change.
        bool inflow = false;
        if (g.bc_type) {
            const int t = g.bc_type[i];
            if (t == 2 || t == 3 || t == 9)
                continue;
            inflow = t == 4 || t == 5;
        }
        const double h = depth[i];
        if (!(h > 0.0))
            continue;
        // The faces of both directions: the implicit solve couples them.
        const double bound = (was_stiff ? stay_stiff : 1.0) * p.implicit_stiffness;
        const double k_face[2] = {face_stiffness(g, qx, g.left, g.right, depth, resp_x, i),
                                  face_stiffness(g, qy, g.above, g.below, depth, resp_y, i)};
        if (k_face[0] + k_face[1] > p.fewest_stiffness)
            ++stiff_now;
        const bool by_rate = k_face[0] + k_face[1] > bound;
        const bool kept = hold > hold_base && k_face[0] + k_face[1] > hold_stiff * p.implicit_stiffness;
        if (by_rate || kept) {
            if (held) {
                const int state = precheck_stiff_bit | (by_rate ? precheck_by_rate_bit : 0) |
                                  (was_stiff ? precheck_was_stiff_bit : 0);
                held[i] = next_hold(static_cast<unsigned char>(hold), static_cast<unsigned char>(state));
            }
            flags[i] |= ade_implicit_bit[ade_x] | ade_implicit_bit[ade_y];
            ++w[0].implicit;
            ++w[1].implicit;
            if (mine)
                mine->push_back(i);
            continue;
        }
        for (int d = 0; d < 2; ++d) {
            // Every wet cell left explicit bounds the sub-step by its
            // stiffness; a cell deeper than 1 cm also by its change.
            const double stiff = 2.0 * k_face[d] * scale;
            double ratio = 0.0;
            if (h > 0.01 && !inflow) {
                double c = (qs[d][ups[d][i]] - qs[d][i]) * scale;
                if (g.block_frac)
                    c = g.block_frac[i] < 1.0 ? c / (1.0 - g.block_frac[i]) : 0.0;
                ratio = std::fabs(c) / (limit * h);
                if (std::isnan(ratio)) {
                    (d == 0 ? green_x : green_y) = 1;
                    continue;
                }
            }
            if (ratio > w[d].ratio)
                w[d].ratio = ratio;
            if (stiff > w[d].stiff)
                w[d].stiff = stiff;
            const double both = ratio > stiff ? ratio : stiff;
            if (both > w[d].both) {
                w[d].both = both;
                w[d].cell = i;
            }
            if ((p.long_step && ratio > 1.0) || stiff > 1.0)
                w[d].unstable = 1;
        }
    }
}
