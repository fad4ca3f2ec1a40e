// Linear interpolation on a lake's rating curve.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "channel/channel_input.h"

double lake_rating_interp(int lake, double x, int n, const double* xt, const double* yt, int* warned)
{
    for (int i = 1; i < n; ++i) {
        if (xt[i] <= x && x <= xt[i + 1]) {
            const double dx = xt[i + 1] - xt[i];
            const double t = dx != 0.0 ? (x - xt[i]) / dx : 0.0;
            return (1.0 - t) * yt[i] + t * yt[i + 1];
        }
    }
    if (n < 1)
        return 0.0;
    if (n == 1 && x == xt[1])
        return yt[1];
    const bool low_end = (xt[1] <= xt[n]) == (x < xt[1]);
    // A value past an end by rounding only (a lake emptied to -3e-14 m3 by
    // the sums of its faces) is that end.
    const double scale = std::max({std::fabs(xt[1]), std::fabs(xt[n]), std::fabs(xt[n] - xt[1])});
    if (std::fabs(x - (low_end ? xt[1] : xt[n])) <= 1e-9 * scale)
        return low_end ? yt[1] : yt[n];
    // Outside the table: the nearest end, with a warning printed once; the
    // run goes on.
    if (!warned || !*warned)
        std::printf(
            "Warning: the rating curve of lake %d is broken: %g lies outside its table; the nearest end of "
            "the table is used.\n",
            lake, x);
    if (warned)
        *warned = 1;
    return low_end ? yt[1] : yt[n];
}
