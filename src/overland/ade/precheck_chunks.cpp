// The pre-check's marking pass over a plain grid without blocked cells,
// chunk by chunk in vector loops (the chunks in order, as the cells one by
// one would be): the faces' stiffness, the cells' values and holds, their
// marks, and the thread's largest ratios.
#include <algorithm>
#include <vector>

#include "overland/ade/ade_kernels.h"
#include "overland/ade/ade_precheck.h"

namespace
{

// Takes a chunk's sums into the thread's largest ratios, per direction: the
// first cell of the chunk that reached the larger of a cell's two where it
// passes the thread's.
void add_chunk(precheck_worst* w, const precheck_sums& r, const precheck_chunk& values, int a, int b)
{
    for (int d = 0; d < 2; ++d) {
        w[d].ratio = std::max(w[d].ratio, r.ratio[d]);
        w[d].stiff = std::max(w[d].stiff, r.stiff[d]);
        w[d].unstable |= r.unstable[d];
        if (r.both[d] > w[d].both) {
            w[d].both = r.both[d];
            for (int q = 0; q < b - a; ++q) {
                const double rq = values.ratio[d][q];
                const double sq = values.stiff[d][q];
                if ((rq > sq ? rq : sq) == r.both[d]) {
                    w[d].cell = a + q;
                    break;
                }
            }
        }
    }
}

} // namespace

void precheck_chunks(const precheck_pass& p, precheck_worst* w, std::vector<int>* mine, int& green_x,
                     int& green_y, long long& stiff_now)
{
    const ade_grid& g = *p.g;
    const int n = g.n;
    unsigned char* flags = p.flags;
    unsigned char* held = p.held;
    unsigned char* held_chunks = p.held_chunks;
    precheck_chunk values;
    chunk_stiffness k;
#pragma omp for schedule(static)
    for (int c = 0; c < p.chunks; ++c) {
        const int a = 1 + c * ade_sweep_chunk;
        const int b = std::min(n + 1, a + ade_sweep_chunk);
        find_stiffness(a, b, p.depth, g.retent, p.qx, p.qy, g.left, g.right, g.above, g.below, p.resp_x,
                       p.resp_y, k);
        // Only a chunk that holds or watches a cell reads the holds
        // (without a set, none).
        const bool holds = held && (held_chunks[c] & chunk_holds_bit);
        // Only a chunk with cells stiff at the last pre-check can have one
        // that has just left.
        const bool leavers = held && !holds && (held_chunks[c] & chunk_had_stiff_bit);
        precheck_values(a, b, k, p.depth, g.bc_type, p.qx, p.qy, g.left, g.above, flags, p.implicit_stiffness,
                        p.fewest_stiffness, p.scale, p.limit, holds ? held + a : nullptr, values);
        const bool still = holds     ? update_holds(b - a, values.state, held + a)
                           : leavers ? watch_leavers(a, b, values.state, flags, held + a)
                                     : false;
        const precheck_sums r = precheck_marks(a, b, values, flags, p.long_step);
        if (held)
            held_chunks[c] = static_cast<unsigned char>((still ? chunk_holds_bit : 0) |
                                                        (r.marked > 0 ? chunk_had_stiff_bit : 0));
        stiff_now += r.now;
        if (r.marked > 0) {
            w[0].implicit += r.marked;
            w[1].implicit += r.marked;
            if (mine)
                for (int i = a; i < b; ++i)
                    if (values.state[i - a] & precheck_stiff_bit)
                        mine->push_back(i);
        }
        // (The reduction's copies start at the least int: set, not or.)
        if (r.green[ade_x])
            green_x = 1;
        if (r.green[ade_y])
            green_y = 1;
        add_chunk(w, r, values, a, b);
    }
}
