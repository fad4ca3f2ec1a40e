// Direct solve of a small banded system whose matrix is an M-matrix with no
// column sum below 0 (so Gaussian elimination needs no pivoting and its
// pivots stay at least as large as the diagonal's excess).
#include <algorithm>
#include <cmath>

#include "overland/stiff/band_lu_solve.h"

#include "overland/ade/ade_kernels.h"

namespace
{

// r[j] -= l p[j] over n entries.
inline __attribute__((always_inline)) void take_row(double* __restrict r, const double* __restrict p, double l,
                                                     int n)
{
    for (int j = 0; j < n; ++j)
        r[j] -= l * p[j];
}

// r[j] = (r[j] - la pa[j]) - lb pb[j] over n entries: two pivots' rows
// taken in one pass, in the order and with the roundings of taking them one
// after the other.
inline __attribute__((always_inline)) void take_rows(double* __restrict r, const double* __restrict pa, double la,
                                                      const double* __restrict pb, double lb, int n)
{
    for (int j = 0; j < n; ++j)
        r[j] = (r[j] - la * pa[j]) - lb * pb[j];
}

// The elimination of a banded system, pivots taken two at a time: each row
// below them is read and written once for both, which halves the memory
// traffic of the elimination (its cost), with the same bits as one pivot
// at a time. Then the back substitution. The rows are reached through
// `rows`: at(i) is row i's diagonal, its column j at at(i)[j - i];
// last(k) the last column row and column k reach (fill never passes it);
// ready(k) brings in the rows pivots k and k + 1 reach, done(k) tells that
// the elimination is through with row k, and solved(k) gives row k as the
// back substitution reads it (its diagonal and the columns right of it).
// y is the right-hand side and becomes the solution.
template <class Rows> inline __attribute__((always_inline)) bool eliminate_pairs(Rows& rows, double* y, int s)
{
    int k = 0;
    for (; k < s; k += 2) {
        rows.ready(k);
        double* pa = rows.at(k); // pa[j - k]: row k
        const double pivot_a = pa[0];
        if (!(pivot_a > 0.0))
            return false;
        if (k + 1 == s) {
            rows.done(k);
            break;
        }
        const int last_a = rows.last(k);
        const int last_b = rows.last(k + 1);
        double* pb = rows.at(k + 1); // pb[j - k - 1]: row k + 1
        // Row k + 1 by pivot k.
        if (last_a >= k + 1 && pb[-1] != 0.0) {
            const double l = pb[-1] / pivot_a;
            pb[-1] = 0.0;
            take_row(pb, pa + 1, l, last_a - k);
            y[k + 1] -= l * y[k];
        }
        const double pivot_b = pb[0];
        if (!(pivot_b > 0.0))
            return false;
        // Rows k + 2 .. by both.
        for (int i = k + 2; i <= last_b; ++i) {
            double* r = rows.at(i) - i; // r[j]: column j of row i
            double la = 0.0;
            if (i <= last_a && r[k] != 0.0) {
                la = r[k] / pivot_a;
                r[k] = 0.0;
                r[k + 1] -= la * pa[1];
            }
            double lb = 0.0;
            if (r[k + 1] != 0.0) {
                lb = r[k + 1] / pivot_b;
                r[k + 1] = 0.0;
            }
            if (la != 0.0 && lb != 0.0) {
                take_rows(r + k + 2, pa + 2, la, pb + 1, lb, last_a - k - 1);
                take_row(r + last_a + 1, pb + last_a - k, lb, last_b - last_a);
                y[i] = (y[i] - la * y[k]) - lb * y[k + 1];
            } else if (la != 0.0) {
                take_row(r + k + 2, pa + 2, la, last_a - k - 1);
                y[i] -= la * y[k];
            } else if (lb != 0.0) {
                take_row(r + k + 2, pb + 1, lb, last_b - k - 1);
                y[i] -= lb * y[k + 1];
            }
        }
        rows.done(k);
        rows.done(k + 1);
    }
    for (k = s - 1; k >= 0; --k) {
        const double* row = rows.solved(k);
        const int last = rows.last(k);
        double v = y[k];
        for (int j = k + 1; j <= last; ++j)
            v -= row[j - k] * y[j];
        y[k] = v / row[0];
        if (!std::isfinite(y[k]))
            return false;
    }
    return true;
}

// The rows of a whole band, in place (see band_lu_solve).
struct whole_band {
    double* mid; // row 0's diagonal
    long width;
    int s;
    int w;
    const int* reach;

    double* at(int i) const { return mid + i * width; }
    const double* solved(int k) const { return at(k); }
    int last(int k) const { return reach ? reach[k] : (k + w < s - 1 ? k + w : s - 1); }
    void ready(int) const {}
    void done(int) const {}
};

// The rows of a system given by rows (see band_rows_solve): the rows the
// pivots are working on (at most w + 2 of them, from the pair of pivots to
// the last row they reach) at full width in a ring, each row filled there
// when the elimination comes within reach of it; and each row the
// elimination is done with by its diagonal and the w columns right of it,
// all the back substitution reads.
struct rows_in_ring {
    const int* col;
    const double* val;
    const double* diag;
    int first;
    int s;
    int w;
    const int* reach;
    long width;      // of a row in the ring
    long done_width; // of a row done with
    int ring;
    double* done_rows; // row k: columns k .. k + w
    double* window;    // `ring` rows of the band
    int filled = 0;    // rows put in the ring so far
    int lo = 0;        // the first column whose reach gets to the next row filled
    int pivot = 0;     // the first pivot of the pair at work
    int pivot_slot = 0; // its row's slot in the ring

    // Row i, pivot .. pivot + ring - 1, found from the pivot's slot with a
    // compare in place of a division (one for each row the pivots take).
    double* at(int i) const
    {
        int slot = pivot_slot + (i - pivot);
        if (slot >= ring)
            slot -= ring;
        return window + slot * width + w;
    }
    const double* solved(int k) const { return done_rows + k * done_width; }
    int last(int k) const { return reach[k]; }
    void ready(int k)
    {
        // The pivots move on two rows at a time.
        pivot_slot += k - pivot;
        if (pivot_slot >= ring)
            pivot_slot -= ring;
        pivot = k;
        const int to = k + w + 1 < s - 1 ? k + w + 1 : s - 1;
        for (; filled <= to; ++filled) {
            const int a = filled;
            double* line = at(a);
            // The elimination reads and writes row a only inside its
            // envelope, columns lo .. reach[a]: only those are cleared.
            while (reach[lo] < a)
                ++lo;
            std::fill(line + (lo - a), line + (reach[a] - a) + 1, 0.0);
            line[0] = diag[a];
            for (int e = 0; e < 4; ++e) {
                const int t = col[4 * a + e];
                if (t >= 0)
                    line[t - first - a] += val[4 * a + e];
            }
        }
    }
    void done(int k) const { std::copy_n(at(k), reach[k] - k + 1, done_rows + k * done_width); }
};

} // namespace

// Row k sits at band[k * (2w + 1)], its diagonal w entries on. Row and
// column k reach no further than reach[k] (the envelope: fill never leaves
// it), so the short rows at the top and bottom of a round pond cost less
// than its widest one.
ADE_VECTOR_COPIES
bool band_lu_solve(double* band, double* y, int s, int w, const int* reach)
{
    whole_band rows{band + w, 2 * static_cast<long>(w) + 1, s, w, reach};
    return eliminate_pairs(rows, y, s);
}

// The rows are put in the band only as the elimination comes to them, and
// a row it is done with keeps only what the back substitution reads: about
// half the band's storage, for the same bits.
ADE_VECTOR_COPIES
bool band_rows_solve(const int* col, const double* val, const double* diag, double* y, int first, int s, int w,
                     const int* reach, double* work)
{
    const long done_width = static_cast<long>(w) + 1;
    rows_in_ring rows{col, val, diag, first, s, w, reach, 2 * static_cast<long>(w) + 1, done_width, w + 2, work,
                      work + static_cast<long>(s) * done_width};
    return eliminate_pairs(rows, y, s);
}
