// The pre-check's count of the cells each number of sub-steps of a step
// would leave too stiff for an explicit update, which choose_parts weighs.
#include <algorithm>
#include <cmath>

#include "overland/ade/ade_kernels.h"
#include "overland/ade/ade_precheck.h"

namespace
{

// Marks in `over` the cells of [a, b) that would need more than `fewest`
// parts of the step on their own (need = step (kx + ky) / (area / 2), or
// not a number), among those that count (wet, no fixed head), in vector
// instructions; returns how many. Only they reach the bins that the choice
// of parts weighs.
ADE_VECTOR_COPIES
int over_fewest(int a, int b, const chunk_stiffness& k, const double* __restrict depth,
                const int* __restrict bc_type, double step, double half_area, int fewest,
                unsigned char* __restrict over)
{
    int count = 0;
    for (int i = a; i < b; ++i) {
        const int q = i - a;
        const int t = bc_type ? bc_type[i] : 0;
        const bool fixed = (t == 2) | (t == 3) | (t == 9);
        const double need = step * (k.x[q] + k.y[q]) / half_area;
        const bool mark = (depth[i] > 0.0) & !fixed & !(need <= fewest);
        over[q] = static_cast<unsigned char>(mark);
        count += mark ? 1 : 0;
    }
    return count;
}

// The bin of a cell that needs `parts` parts of the step (rounded up):
// max_parts + 1 for more, or not a number.
inline int parts_bin(double parts)
{
    return !(parts <= max_parts) ? max_parts + 1 : parts < 1.0 ? 1 : static_cast<int>(parts);
}

} // namespace

void count_parts(const precheck_pass& p, bool in_chunks, long long* counts)
{
    const ade_grid& g = *p.g;
    const int n = g.n;
    const double* depth = p.depth;
    const double step = p.step;
    const double half_area = 0.5 * p.area;
    long long mine[max_parts + 2] = {};
    if (in_chunks) {
        chunk_stiffness k;
#pragma omp for schedule(static)
        for (int c = 0; c < p.chunks; ++c) {
            const int a = 1 + c * ade_sweep_chunk;
            const int b = std::min(n + 1, a + ade_sweep_chunk);
            find_stiffness(a, b, depth, g.retent, p.qx, p.qy, g.left, g.right, g.above, g.below, p.resp_x,
                           p.resp_y, k);
            // Cells within the fewest parts land in bins the choice does
            // not weigh: only the others are counted.
            unsigned char over[ade_sweep_chunk];
            if (over_fewest(a, b, k, depth, g.bc_type, step, half_area, p.fewest, over) == 0)
                continue;
            for (int i = a; i < b; ++i)
                if (over[i - a])
                    ++mine[parts_bin(std::ceil(step * (k.x[i - a] + k.y[i - a]) / half_area))];
        }
    } else {
#pragma omp for schedule(static)
        for (int i = 1; i <= n; ++i) {
            if (g.lake_cell(i) || !(depth[i] > 0.0) || g.fixed_head(i))
                continue;
            const double k = face_stiffness(g, p.qx, g.left, g.right, depth, p.resp_x, i) +
                             face_stiffness(g, p.qy, g.above, g.below, depth, p.resp_y, i);
            ++mine[parts_bin(std::ceil(step * k / half_area))];
        }
    }
    for (int j = 0; j < max_parts + 2; ++j)
        if (mine[j] != 0) {
#pragma omp atomic
            counts[j] += mine[j];
        }
#pragma omp barrier
}
