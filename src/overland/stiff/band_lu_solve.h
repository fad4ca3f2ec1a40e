// Direct solve of a small banded system whose matrix is an M-matrix with no
// column sum below 0: Gaussian elimination without pivoting (its pivots stay
// at least as large as the diagonal's excess). The narrow parts of the
// stiff overland set take it in place of the multigrid.
#pragma once

#include <cstddef>

// Solves a banded system of s rows and half-bandwidth w in place: row a of
// `band` holds the coefficients of columns a - w .. a + w at
// band[a * (2w + 1) .. a * (2w + 1) + 2w] (entries outside the matrix are
// 0), y the right-hand side, which becomes the solution. For M-matrices
// with no column sum below 0, which need no pivoting; false on a pivot that
// is not positive or a solution that is not finite. With `reach`, row and
// column k have no entry past reach[k] (non-decreasing, at most k + w):
// the elimination then stays inside that envelope.
bool band_lu_solve(double* band, double* y, int s, int w, const int* reach = nullptr);

// The same elimination, with the same bits, on a system given by rows:
// row a (0 .. s - 1) has the diagonal diag[a] and four entries, of column
// col[4 a + e] - first (none where col is below 0) and coefficient
// val[4 a + e] (entries on one column add up); y is its right-hand side
// and becomes the solution. reach as above, not optional. The rows and
// columns must couple alike (row a has an entry on column t where row t
// has one on column a). The rows (from a band of 4, the columns) are put
// in the band only as the elimination comes to them, and one it is done
// with keeps only what the back substitution reads: `work` holds
// band_rows_work(s, w) values, about half of the band.
bool band_rows_solve(const int* col, const double* val, const double* diag, double* y, int first, int s, int w,
                     const int* reach, double* work);

inline size_t band_rows_work(int s, int w)
{
    return static_cast<size_t>(s) * (static_cast<size_t>(w) + 1) +
           (static_cast<size_t>(w) + 2) * (2 * static_cast<size_t>(w) + 1);
}
