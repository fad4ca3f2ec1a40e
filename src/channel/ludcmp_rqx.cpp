// LU factoring of the pipe network's system, with its row interchanges.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "channel/superlink_matrix.h"
#include "core/error_state.h"

// Only reports and sets err_stop; the caller must still return, since nothing here ends the
// process.
void superlink_lu_failure(const char* reason)
{
    std::fprintf(stderr, "Numerical Recipes run-time error...\n");
    std::fprintf(stderr, "%s\n", reason);
    std::fprintf(stderr, "...now exiting to system...\n");
    // The run stops at the driver's next check; a batch or a calibration
    // goes on with its next run.
    error_set(err_stop);
}

bool superlink_lu_alloc(superlink_lu_work& w, int n)
{
    // reason always names the allocation under way, so a failure reports the step that threw.
    const char* reason = "allocation failure 2 in matrix()";
    try {
        w.a.assign(n, n, 0.0);
        reason = "allocation failure in ivector()";
        w.perm.assign(n, 0);
        reason = "allocation failure in vector()";
        w.rhs.assign(n, 0.0);
        w.scale.assign(n, 0.0);
    } catch (const std::bad_alloc&) {
        superlink_lu_failure(reason);
        return false;
    }
    // w.n is set only once every array is sized, so a failed call leaves the old size.
    w.n = n;
    return true;
}

// Crout factoring in place with implicitly scaled partial pivoting: on return a holds L below the
// diagonal (its unit diagonal implied) and U on and above it, perm[j] the row swapped into row j,
// and parity the sign of the permutation. Returns -1, after the failure report, when a row is all
// zero.
int ludcmp_rqx(superlink_lu_work& w, int n)
{
    dmat& a = w.a;
    dvec& scale = w.scale;
    for (int i = 1; i <= n; ++i) {
        double big = 0.0;
        const double* row = a[i];
        for (int j = 1; j <= n; ++j)
            big = std::max(big, std::fabs(row[j]));
        if (big == 0.0) {
            superlink_lu_failure("Singular matrix in routine ludcmp_rqx");
            return -1;
        }
        // Each row's reciprocal largest magnitude, so a pivot is judged against the size of its
        // own row.
        scale[i] = 1.0 / big;
    }
    w.parity = 1.0;
    for (int j = 1; j <= n; ++j) {
        for (int i = 1; i < j; ++i) {
            double* ai = a[i];
            double sum = ai[j];
            for (int k = 1; k < i; ++k)
                sum -= ai[k] * a[k][j];
            ai[j] = sum;
        }
        double big = 0.0;
        int imax = j;
        for (int i = j; i <= n; ++i) {
            double* ai = a[i];
            double sum = ai[j];
            for (int k = 1; k < j; ++k)
                sum -= ai[k] * a[k][j];
            ai[j] = sum;
            const double merit = scale[i] * std::fabs(sum);
            // With >= a tie goes to the later row.
            if (merit >= big) {
                big = merit;
                imax = i;
            }
        }
        if (j != imax) {
            double* rm = a[imax];
            double* rj = a[j];
            for (int k = 1; k <= n; ++k)
                std::swap(rm[k], rj[k]);
            w.parity = -w.parity;
            // The old row j now sits at imax, so its scale moves with it; scale[j] is not read
            // again.
            scale[imax] = scale[j];
        }
        w.perm[j] = imax;
        // A zero pivot becomes 1e-20 so the division below goes on; a matrix singular in working
        // precision then gives very large factors rather than a stop.
        if (a[j][j] == 0.0)
            a[j][j] = 1e-20;
        if (j != n) {
            const double inv = 1.0 / a[j][j];
            for (int i = j + 1; i <= n; ++i)
                a[i][j] *= inv;
        }
    }
    return 0;
}
