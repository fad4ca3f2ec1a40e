// The marks of the cells of a chunk from their pre-check values: the
// implicit bits of the stiff cells set and every other mark of this step
// cleared (the mark of the last step's stiff cells too); per direction the
// largest ratios (`both`: the larger of a cell's two) and whether one
// reached the bound; the cells stiff at either limit. The values hold no
// number that is not one, and none below 0, so the largest is the same
// taken in any order: four lanes at a time, then the rest.
#include <cstring>

#include "overland/ade/ade_kernels.h"
#include "overland/ade/ade_precheck.h"

namespace
{

typedef double v4d __attribute__((vector_size(32)));

inline double largest4(const double* v)
{
    const double a = v[0] > v[1] ? v[0] : v[1];
    const double b = v[2] > v[3] ? v[2] : v[3];
    return a > b ? a : b;
}

} // namespace

ADE_VECTOR_COPIES
precheck_sums precheck_marks(int a, int b, const precheck_chunk& v, unsigned char* __restrict flags,
                             bool long_step)
{
    precheck_sums r;
    const int n = b - a;
    const v4d zero = {0.0, 0.0, 0.0, 0.0};
    const v4d one = {1.0, 1.0, 1.0, 1.0};
    for (int d = 0; d < 2; ++d) {
        v4d ratio = zero;
        v4d stiff = zero;
        v4d both = zero;
        v4d over = zero; // 1 where a ratio reached the bound
        int q = 0;
        for (; q + 4 <= n; q += 4) {
            v4d rq;
            v4d sq;
            std::memcpy(&rq, v.ratio[d] + q, sizeof rq);
            std::memcpy(&sq, v.stiff[d] + q, sizeof sq);
            ratio = rq > ratio ? rq : ratio;
            stiff = sq > stiff ? sq : stiff;
            const v4d bq = rq > sq ? rq : sq;
            both = bq > both ? bq : both;
            const v4d hit = (long_step ? (rq > one ? one : zero) : zero) + (sq > one ? one : zero);
            over = over + hit;
        }
        double lanes[4][4];
        std::memcpy(lanes[0], &ratio, sizeof ratio);
        std::memcpy(lanes[1], &stiff, sizeof stiff);
        std::memcpy(lanes[2], &both, sizeof both);
        std::memcpy(lanes[3], &over, sizeof over);
        double rs = largest4(lanes[0]);
        double ss = largest4(lanes[1]);
        double bs = largest4(lanes[2]);
        int unstable = (lanes[3][0] + lanes[3][1] + lanes[3][2] + lanes[3][3]) > 0.0;
        for (; q < n; ++q) {
            const double rq = v.ratio[d][q];
            const double sq = v.stiff[d][q];
            rs = rq > rs ? rq : rs;
            ss = sq > ss ? sq : ss;
            const double bq = rq > sq ? rq : sq;
            bs = bq > bs ? bq : bs;
            unstable |= (long_step & (rq > 1.0)) | (sq > 1.0);
        }
        r.ratio[d] = rs;
        r.stiff[d] = ss;
        r.both[d] = bs;
        r.unstable[d] = unstable;
    }
    const unsigned char keep =
        static_cast<unsigned char>(~(ade_implicit_bit[ade_x] | ade_implicit_bit[ade_y] | ade_was_stiff_bit));
    const unsigned char marks = ade_implicit_bit[ade_x] | ade_implicit_bit[ade_y];
    int marked = 0;
    int now = 0;
    int green = 0;
    for (int i = a; i < b; ++i) {
        const unsigned char st = v.state[i - a];
        const bool stiff = (st & precheck_stiff_bit) != 0;
        flags[i] = static_cast<unsigned char>((flags[i] & keep) | (stiff ? marks : 0));
        marked += stiff ? 1 : 0;
        now += (st & precheck_at_fewest_bit) ? 1 : 0;
        green |= st;
    }
    r.marked = marked;
    r.now = now;
    r.green[0] = (green & precheck_nan_bit[ade_x]) != 0;
    r.green[1] = (green & precheck_nan_bit[ade_y]) != 0;
    return r;
}
