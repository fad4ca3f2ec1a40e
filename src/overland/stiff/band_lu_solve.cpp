// Direct solve of a small banded system whose matrix is an M-matrix with no
// column sum below 0 (so Gaussian elimination needs no pivoting and its
// pivots stay at least as large as the diagonal's excess).
#include <algorithm>
#include <cmath>

#include "overland/stiff/band_lu_solve.h"

#include "overland/ade/ade_kernels.h"

namespace
{

// The narrowest band eliminated by columns.
constexpr int band_columns_from = 4;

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

// The lines (rows or columns) of a system given by rows that the pivots
// are working on: at most w + 2 of them, from the pair of pivots to the
// last line they reach, in a ring of `size` slots, each line filled there
// when the elimination comes within reach of it.
struct band_ring {
    int s;
    int w;
    const int* reach;
    int size;
    int filled = 0;     // lines put in the ring so far
    int lo = 0;         // the first line whose reach gets to the next line filled
    int pivot = 0;      // the first pivot of the pair at work
    int pivot_slot = 0; // its line's slot in the ring

    // The slot of line i, pivot .. pivot + size - 1, found from the pivot's
    // with a compare in place of a division (one for each line the pivots
    // take).
    long slot_of(int i) const
    {
        long slot = pivot_slot + (i - pivot);
        if (slot >= size)
            slot -= size;
        return slot;
    }
    // The pivots move on to k (two lines at a time); fill(a, lo) then puts
    // in each line a the pair now reaches. The elimination reads and writes
    // line a only inside its envelope, lo .. reach[a]: only that is
    // cleared.
    template <class Fill> __attribute__((always_inline)) void advance(int k, Fill&& fill)
    {
        pivot_slot += k - pivot;
        if (pivot_slot >= size)
            pivot_slot -= size;
        pivot = k;
        const int to = k + w + 1 < s - 1 ? k + w + 1 : s - 1;
        for (; filled <= to; ++filled) {
            while (reach[lo] < filled)
                ++lo;
            fill(filled, lo);
        }
    }
};

// The rows of a system given by rows (see band_rows_solve): the rows the
// pivots are working on at full width in a band_ring, and each row the
// elimination is done with by its diagonal and the w columns right of it,
// all the back substitution reads.
struct rows_in_ring {
    const int* col;
    const double* val;
    const double* diag;
    int first;
    band_ring ring;
    long width;        // of a row in the ring
    long done_width;   // of a row done with
    double* done_rows; // row k: columns k .. k + w
    double* window;    // the ring's rows of the band

    double* at(int i) const { return window + ring.slot_of(i) * width + ring.w; }
    const double* solved(int k) const { return done_rows + k * done_width; }
    int last(int k) const { return ring.reach[k]; }
    void ready(int k)
    {
        ring.advance(k, [&](int a, int lo) {
            double* line = at(a);
            std::fill(line + (lo - a), line + (ring.reach[a] - a) + 1, 0.0);
            line[0] = diag[a];
            for (int e = 0; e < 4; ++e) {
                const int t = col[4 * a + e];
                if (t >= 0)
                    line[t - first - a] += val[4 * a + e];
            }
        });
    }
    void done(int k) const { std::copy_n(at(k), ring.reach[k] - k + 1, done_rows + k * done_width); }
};

// c[i] -= l[i] u over n entries.
inline __attribute__((always_inline)) void take_col(double* __restrict c, const double* __restrict l, double u, int n)
{
    for (int i = 0; i < n; ++i)
        c[i] -= l[i] * u;
}

// c[i] = (c[i] - la[i] ua) - lb[i] ub over n entries: a column taken by
// two pivots, with the roundings of taking them one after the other.
inline __attribute__((always_inline)) void take_cols(double* __restrict c, const double* __restrict la, double ua,
                                                      const double* __restrict lb, double ub, int n)
{
    for (int i = 0; i < n; ++i)
        c[i] = (c[i] - la[i] * ua) - lb[i] * ub;
}

// take_cols on two columns c1 and c2 at once.
inline __attribute__((always_inline)) void take_two_cols(double* __restrict c1, double ua1, double ub1,
                                                          double* __restrict c2, double ua2, double ub2,
                                                          const double* __restrict la, const double* __restrict lb,
                                                          int n)
{
    for (int i = 0; i < n; ++i) {
        c1[i] = (c1[i] - la[i] * ua1) - lb[i] * ub1;
        c2[i] = (c2[i] - la[i] * ua2) - lb[i] * ub2;
    }
}

// The elimination of a system given by rows (see band_rows_solve), by
// columns: the columns the pivots work on (at most w + 2 of them, from the
// pair of pivots to the last column they reach) sit at full height in a
// ring, each filled when the elimination comes within reach of it, and
// each column it is done with keeps its diagonal and the w rows above it,
// all the back substitution reads. A pair of pivots finds the multipliers
// of all the rows below it in one vector pass and then takes each column
// in one vector pass down its rows: the operations and their order are
// those of the elimination by rows, row by row, so the bits are the same,
// without the work a row by row elimination spends on each row. The
// columns are found from the rows: the rows and columns of a part couple
// alike, so column t has entries in the rows that row t names.
class columns_in_ring
{
public:
    columns_in_ring(const int* col, const double* val, const double* diag, int first, int s, int w,
                    const int* reach, double* work)
        : col_(col), val_(val), diag_(diag), first_(first), ring_{s, w, reach, w + 2},
          height_(2 * static_cast<long>(w) + 1), done_height_(static_cast<long>(w) + 1), done_(work),
          window_(work + static_cast<long>(s) * done_height_)
    {
    }

    __attribute__((always_inline)) bool solve(double* y)
    {
        const int s = ring_.s;
        const int w = ring_.w;
        const int* reach = ring_.reach;
        int k = 0;
        for (; k < s; k += 2) {
            ready(k);
            double* ca = column(k); // ca[i]: row i of column k
            const double pivot_a = ca[k];
            if (!(pivot_a > 0.0))
                return false;
            if (k + 1 == s) {
                done(k);
                break;
            }
            const int last_a = reach[k];
            const int last_b = reach[k + 1];
            // Row k + 1 by pivot k.
            double l = 0.0;
            if (last_a >= k + 1 && ca[k + 1] != 0.0) {
                l = ca[k + 1] / pivot_a;
                ca[k + 1] = 0.0;
                y[k + 1] -= l * y[k];
            }
            double* cb = column(k + 1);
            if (l != 0.0)
                cb[k + 1] -= l * cb[k];
            const double pivot_b = cb[k + 1];
            if (!(pivot_b > 0.0))
                return false;
            // The multipliers of rows k + 2 .. last_b: pivot k's (0 past
            // its reach), column k + 1 taken by them, then pivot k + 1's.
            const int n = last_b - k - 1;
            const int na = std::max(last_a - k - 1, 0);
            // They take the place of the columns not done with yet (n is at
            // most s - k - 2 of them, each of w + 1 values).
            double* __restrict la = done_ + (k + 2) * done_height_;
            double* __restrict lb = la + n;
            const double* __restrict below_a = ca + k + 2;
            for (int q = 0; q < na; ++q)
                la[q] = below_a[q] != 0.0 ? below_a[q] / pivot_a : 0.0;
            for (int q = na; q < n; ++q)
                la[q] = 0.0;
            {
                double* __restrict below_b = cb + k + 2;
                double* __restrict yb = y + k + 2;
                const double ua = cb[k];
                const double yk = y[k];
                const double yk1 = y[k + 1];
                for (int q = 0; q < n; ++q) {
                    const double b = la[q] != 0.0 ? below_b[q] - la[q] * ua : below_b[q];
                    below_b[q] = b;
                    const double m = b != 0.0 ? b / pivot_b : 0.0;
                    lb[q] = m;
                    const double ya = la[q] != 0.0 ? yb[q] - la[q] * yk : yb[q];
                    yb[q] = m != 0.0 ? ya - m * yk1 : ya;
                }
            }
            // The columns right of the pair, row k + 1 by pivot k first;
            // two at a time while both pivots reach them. The next column
            // lies one slot on in the ring.
            int j = k + 2;
            long slot = ring_.slot_of(j);
            double* c = window_ + slot * height_ + w - j;
            const long wrap = ring_.size * height_;
            const auto next = [&] {
                ++j;
                c += height_ - 1;
                if (++slot == ring_.size)
                    c -= wrap;
            };
            for (; j < last_a; ) {
                double* c1 = c;
                next();
                double* c2 = c;
                if (l != 0.0) {
                    c1[k + 1] -= l * c1[k];
                    c2[k + 1] -= l * c2[k];
                }
                take_two_cols(c1 + k + 2, c1[k], c1[k + 1], c2 + k + 2, c2[k], c2[k + 1], la, lb, n);
                next();
            }
            if (j == last_a) {
                if (l != 0.0)
                    c[k + 1] -= l * c[k];
                take_cols(c + k + 2, la, c[k], lb, c[k + 1], n);
                next();
            }
            for (; j <= last_b; next())
                take_col(c + k + 2, lb, c[k + 1], n);
            done(k);
            done(k + 1);
        }
        // Row k of column j at done_[j (w + 1) + w + k - j].
        for (k = s - 1; k >= 0; --k) {
            const double* u = done_ + w + k;
            const int last = reach[k];
            double v = y[k];
            for (int j = k + 1; j <= last; ++j)
                v -= u[j * (done_height_ - 1)] * y[j];
            y[k] = v / u[k * (done_height_ - 1)];
            if (!std::isfinite(y[k]))
                return false;
        }
        return true;
    }

private:
    const int* col_;
    const double* val_;
    const double* diag_;
    int first_;
    band_ring ring_;
    long height_;      // of a column in the ring
    long done_height_; // of a column done with
    double* done_;     // column j: rows j - w .. j
    double* window_;   // the ring's columns of the band

    // Column j (pivot .. pivot + ring size - 1), so that column(j)[i] is
    // its row i.
    double* column(int j) const { return window_ + ring_.slot_of(j) * height_ + ring_.w - j; }

    void ready(int k)
    {
        ring_.advance(k, [&](int t, int lo) {
            double* c = column(t);
            std::fill(c + lo, c + ring_.reach[t] + 1, 0.0);
            c[t] = diag_[t];
            const int* own = col_ + 4 * static_cast<long>(t);
            for (int e = 0; e < 4; ++e) {
                const int a = own[e] - first_;
                if (own[e] < 0)
                    continue;
                if (a == t) {
                    c[t] += val_[4 * static_cast<long>(t) + e];
                    continue;
                }
                // Row a's entries on column t, added in its order.
                const int* other = col_ + 4 * static_cast<long>(a);
                const int named = first_ + t;
                double v = 0.0;
                for (int f = 0; f < 4; ++f)
                    if (other[f] == named)
                        v += val_[4 * static_cast<long>(a) + f];
                c[a] = v;
            }
        });
    }

    void done(int k) const
    {
        const int from = std::max(k - ring_.w, 0);
        std::copy_n(column(k) + from, k - from + 1, done_ + k * done_height_ + ring_.w + from - k);
    }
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

// The rows (or columns) are put in the band only as the elimination comes
// to them, and one it is done with keeps only what the back substitution
// reads: about half the band's storage, for the same bits. Narrow bands go
// by rows: with a few rows below each pivot, a pass down a column does not
// pay for the multipliers' own passes.
ADE_VECTOR_COPIES
bool band_rows_solve(const int* col, const double* val, const double* diag, double* y, int first, int s, int w,
                     const int* reach, double* work)
{
    if (w < band_columns_from) {
        const long done_width = static_cast<long>(w) + 1;
        rows_in_ring rows{col,        val,  diag, first, band_ring{s, w, reach, w + 2}, 2 * static_cast<long>(w) + 1,
                          done_width, work, work + static_cast<long>(s) * done_width};
        return eliminate_pairs(rows, y, s);
    }
    columns_in_ring columns(col, val, diag, first, s, w, reach, work);
    return columns.solve(y);
}
