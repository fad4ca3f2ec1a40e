// The pairs of an aggregation multigrid's coarsening: nodes joined along
// their strongest couplings, block by block of nodes, the least wanted
// first.
#include <algorithm>

#include "overland/stiff/amg_setup_steps.h"

namespace
{

// A node whose diagonal is at least this many times the sum of its
// couplings is left to the smoother (Gauss-Seidel reduces its error by a
// factor of 5 or more at every sweep), as are nodes without couplings.
constexpr double dominant = 5.0;

} // namespace

int amg_pair_nodes(amg_system& amg, amg_level& lv, double share)
{
    const int m = lv.m;
    const int blocks = amg_blocks(m);
    const size_t n = static_cast<size_t>(m) + 1;
    const int* ptr = lv.ptr.data();
    const int* col = lv.col.data();
    const double* val = lv.val.data();
    const double* diag = lv.diag.data();
    amg.partial.resize(static_cast<size_t>(blocks) + 1);
    int* state = amg_work<int>(amg, amg_slot_pairing,
                               4 * n); // -2 left out, -1 single, else its aggregate's first node
    int* wanted = state + n;           // single nodes that depend strongly on the node
    int* next = state + 2 * n;         // the lists of nodes by how wanted they are
    int* prev = state + 3 * n;
    double* strongest = amg_work<double>(amg, amg_slot_strongest, n); // per node: its strongest coupling
    double* strength =
        amg_work<double>(amg, amg_slot_strength, ptr[m]); // per entry: the coupling it stands for
    int* agg = lv.agg.data();
    double* counts = amg.partial.data();

    parallel_for(0, m, amg_parallel(m), [&](int i) {
        double sum = 0.0;
        double top = 0.0;
        for (int e = ptr[i]; e < ptr[i + 1]; ++e) {
            const int j = col[e];
            double c = 0.0;
            if (j != m && j != i) {
                double back = 0.0;
                if (lv.faces) {
                    // Level 0: west and east, north and south face each other.
                    back = val[4 * j + ((e - 4 * i) ^ 1)];
                } else {
                    for (int f = ptr[j]; f < ptr[j + 1]; ++f)
                        if (col[f] == i) {
                            back = val[f];
                            break;
                        }
                }
                c = -0.5 * (val[e] + back);
                sum -= val[e];
                top = std::max(top, c);
            }
            strength[e] = c;
        }
        strongest[i] = top;
        state[i] = !(top > 0.0) || diag[i] >= dominant * sum ? -2 : -1;
    });
    // Entry e of row i is strong for i.
    auto strong = [&](int i, int e) { return strength[e] > 0.0 && strength[e] >= share * strongest[i]; };
    // The lists' heads, per block, by how wanted: at most the longest row.
    const int longest = amg_longest_row(lv);
    const size_t heads = static_cast<size_t>(longest) + 1;
    int* all_heads = amg_work<int>(amg, amg_slot_heads, heads * static_cast<size_t>(blocks));
    std::fill_n(all_heads, heads * static_cast<size_t>(blocks), -1);
    parallel_for(0, blocks, amg_parallel(m), [&](int k) {
        const int lo = k * amg_block;
        const int hi = std::min(m, lo + amg_block);
        int* head = all_heads + heads * static_cast<size_t>(k);
        auto inside = [&](int j) { return j >= lo && j < hi; };
        for (int i = lo; i < hi; ++i)
            wanted[i] = 0;
        for (int i = lo; i < hi; ++i)
            if (state[i] == -1)
                for (int e = ptr[i]; e < ptr[i + 1]; ++e)
                    if (inside(col[e]) && state[col[e]] == -1 && strong(i, e))
                        ++wanted[col[e]];
        auto unlink = [&](int i) {
            if (prev[i] >= 0)
                next[prev[i]] = next[i];
            else
                head[wanted[i]] = next[i];
            if (next[i] >= 0)
                prev[next[i]] = prev[i];
        };
        auto link = [&](int i) {
            int& h = head[wanted[i]];
            prev[i] = -1;
            next[i] = h;
            if (h >= 0)
                prev[h] = i;
            h = i;
        };
        for (int i = hi - 1; i >= lo; --i)
            if (state[i] == -1)
                link(i);
        // A node leaves the lists: the nodes it depended on are wanted less.
        auto take = [&](int i, int first) {
            unlink(i);
            state[i] = first;
            for (int e = ptr[i]; e < ptr[i + 1]; ++e) {
                const int j = col[e];
                if (inside(j) && state[j] == -1 && strong(i, e)) {
                    unlink(j);
                    --wanted[j];
                    link(j);
                }
            }
        };
        int leaders = 0;
        int level = 0;
        for (;;) {
            while (level <= longest && head[level] < 0)
                ++level;
            if (level > longest)
                break;
            const int i = head[level];
            int best = -1;
            double best_c = 0.0;
            for (int e = ptr[i]; e < ptr[i + 1]; ++e) {
                const int j = col[e];
                // Strong for both: a weakly coupled node never takes the
                // partner of a strong coupling away.
                if (inside(j) && state[j] == -1 && strong(i, e) && strength[e] >= share * strongest[j] &&
                    strength[e] > best_c) {
                    best = j;
                    best_c = strength[e];
                }
            }
            const int first = best >= 0 ? std::min(i, best) : i;
            take(i, first);
            if (best >= 0)
                take(best, first);
            ++leaders;
            level = 0; // taking nodes makes others less wanted
        }
        counts[k] = leaders;
    });
    // Number the aggregates in node order: each by its first node.
    int total = 0;
    for (int k = 0; k < blocks; ++k) {
        const int c = static_cast<int>(counts[k]);
        counts[k] = total;
        total += c;
    }
    parallel_for(0, blocks, amg_parallel(m), [&](int k) {
        const int lo = k * amg_block;
        const int hi = std::min(m, lo + amg_block);
        int at = static_cast<int>(counts[k]);
        for (int i = lo; i < hi; ++i)
            if (state[i] == -2)
                agg[i] = -1;
            else if (state[i] == i)
                agg[i] = at++;
        for (int i = lo; i < hi; ++i)
            if (state[i] >= 0 && state[i] != i)
                agg[i] = agg[state[i]];
    });
    return total;
}
