// Direct solve of a small banded system whose matrix is an M-matrix with no
// column sum below 0 (so Gaussian elimination needs no pivoting and its
// pivots stay at least as large as the diagonal's excess).
#include <cmath>

#include "overland/amg.h"

bool band_lu_solve(double* band, double* y, int s, int w)
{
    const int width = 2 * w + 1;
    // Row a holds columns a - w .. a + w at band[a * width + 0 .. 2w].
    for (int k = 0; k < s; ++k) {
        const double* pivot_row = band + static_cast<long>(k) * width + w; // column k of row k
        const double pivot = pivot_row[0];
        if (!(pivot > 0.0))
            return false;
        const int last = k + w < s - 1 ? k + w : s - 1;
        for (int i = k + 1; i <= last; ++i) {
            double* row = band + static_cast<long>(i) * width + w; // column i of row i
            const double below = row[k - i];
            if (below == 0.0)
                continue;
            const double l = below / pivot;
            row[k - i] = 0.0;
            for (int j = k + 1; j <= last; ++j)
                row[j - i] -= l * pivot_row[j - k];
            y[i] -= l * y[k];
        }
    }
    for (int k = s - 1; k >= 0; --k) {
        const double* row = band + static_cast<long>(k) * width + w;
        const int last = k + w < s - 1 ? k + w : s - 1;
        double v = y[k];
        for (int j = k + 1; j <= last; ++j)
            v -= row[j - k] * y[j];
        y[k] = v / row[0];
        if (!std::isfinite(y[k]))
            return false;
    }
    return true;
}
