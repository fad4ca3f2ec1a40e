// Gauss-Seidel sweeps of a multigrid level, colour by colour.
#include "overland/stiff/amg_cycle.h"

void amg_sweep(const amg_team& t, amg_level& lv, bool forward, bool from_zero, bool after_sweep,
               const double* correction)
{
    const int m = lv.m;
    double* x = lv.x.data();
    const double* inv = lv.inv.data();
    const double* b = lv.b.data();
    const int* nodes = lv.by_colour.data();
    const int colours = static_cast<int>(lv.colour_ptr.size()) - 1;
    // From zero, the first colour reads no node, and with two colours the
    // second reads only the first: x need not be cleared first.
    if (from_zero && colours > 2)
        amg_team_for(t, 0, m, [&](int i) { x[i] = 0.0; });
    // Each width's loops make a function of their own: inlined into the
    // sweep, those of level 0 called their per-node body at every node.
    const auto by_width = [&](auto w) __attribute__((noinline))
    {
        constexpr int W = decltype(w)::value;
        for (int k = after_sweep ? 1 : 0; k < colours; ++k) {
            const int c = forward ? k : colours - 1 - k;
            const int lo = lv.colour_ptr[static_cast<size_t>(c)];
            const int hi = lv.colour_ptr[static_cast<size_t>(c) + 1];
            if (from_zero && k == 0) {
                // Every neighbour is still 0.
                amg_team_for(t, lo, hi, [&](int q) {
                    const int i = nodes[q];
                    x[i] = b[i] * inv[i];
                });
                continue;
            }
            if (correction && k == 0) {
                const int* agg = lv.agg.data();
                const auto corrected = [&](int j) {
                    return j != m && agg[j] >= 0 ? x[j] + correction[agg[j]] : x[j];
                };
                amg_team_for(t, lo, hi, [&](int q) {
                    const int i = nodes[q];
                    x[i] = (b[i] - amg_products_of<W>(lv, corrected, i)) * inv[i];
                });
                continue;
            }
            amg_team_for(t, lo, hi, [&](int q) {
                const int i = nodes[q];
                x[i] = (b[i] - amg_products<W>(lv, x, i)) * inv[i];
            });
        }
    };
    amg_with_width(lv, by_width);
}
