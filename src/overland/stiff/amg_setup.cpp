// The coarser levels of an aggregation multigrid: nodes joined in pairs
// along their strongest couplings, the pairs joined in pairs again, and
// the coarse equations as sums of the fine ones (the Galerkin product with
// a piecewise-constant prolongation).
#include <algorithm>
#include <cmath>

#include "overland/stiff/amg.h"

namespace
{

// A coupling is strong when it is at least this share of the row's
// strongest; a node whose diagonal is at least `dominant` times the sum of
// its couplings is left to the smoother (Gauss-Seidel reduces its error by
// a factor of 5 or more at every sweep), as are nodes without couplings.
constexpr double strong_share = 0.25;
constexpr double dominant = 5.0;

// A level whose coarsening keeps more than this share of its nodes is the
// coarsest: further levels would cost more than they bring.
constexpr double poor_coarsening = 0.8;

void size_nodes(amg_level& lv, int m)
{
    lv.m = m;
    const size_t n = static_cast<size_t>(m) + 1;
    lv.ptr.resize(n);
    lv.diag.resize(n);
    lv.inv.resize(n);
    lv.x.resize(n);
    lv.b.resize(n);
    lv.r.resize(n);
    lv.agg.resize(n);
    lv.diag[static_cast<size_t>(m)] = 1.0;
    lv.x[static_cast<size_t>(m)] = 0.0;
    lv.b[static_cast<size_t>(m)] = 0.0;
    lv.r[static_cast<size_t>(m)] = 0.0;
}

// Pairs the nodes of `lv` along their strongest couplings, within each
// block of nodes: the single node that the fewest single nodes depend on
// strongly (a coupling of at least `share` of their strongest) is taken
// first, and pairs with its strongest single neighbour among those coupled
// strongly for both, or stays alone. Taking the least wanted nodes first
// leaves few of them without a partner. A coupling is the mean of the two
// entries between the nodes (the symmetric part of the matrix). A node that
// is dominant or without couplings is left to the smoother. Fills lv.agg
// with the number of each node's pair (-1 for a node left out) and returns
// the number of pairs and single nodes.
int pair_nodes(amg_system& amg, amg_level& lv, double share)
{
    const int m = lv.m;
    const int blocks = amg_blocks(m);
    const size_t n = static_cast<size_t>(m) + 1;
    const int* ptr = lv.ptr.data();
    const int* col = lv.col.data();
    const double* val = lv.val.data();
    const double* diag = lv.diag.data();
    amg.partial.resize(static_cast<size_t>(blocks) + 1);
    int* state = amg_work<int>(amg, amg_slot_pairing, 4 * n); // -2 left out, -1 single, else its aggregate's first node
    int* wanted = state + n;         // single nodes that depend strongly on the node
    int* next = state + 2 * n;       // the lists of nodes by how wanted they are
    int* prev = state + 3 * n;
    double* strongest = amg_work<double>(amg, amg_slot_strongest, n);       // per node: its strongest coupling
    double* strength = amg_work<double>(amg, amg_slot_strength, ptr[m]);  // per entry: the coupling it stands for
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
    int longest = 0;
    for (int i = 0; i < m; ++i)
        longest = std::max(longest, ptr[i + 1] - ptr[i]);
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

// Where an entry of a node of aggregate k toward node j (of m) goes in the
// coarse level: -2 nowhere (no node, or a node without an aggregate), -1
// to the diagonal (inside the aggregate), else the other aggregate.
inline int coarse_target(const int* agg, int k, int j, int m)
{
    const int to = k < 0 || j == m ? -1 : agg[j];
    return to < 0 ? -2 : to == k ? -1 : to;
}

// The members of each of the mc aggregates of `fine`, in node order;
// `cursor` is work of mc entries.
void list_members(amg_level& fine, int mc, int* cursor)
{
    const int m = fine.m;
    fine.mptr.assign(static_cast<size_t>(mc) + 1, 0);
    for (int i = 0; i < m; ++i)
        if (fine.agg[static_cast<size_t>(i)] >= 0)
            ++fine.mptr[static_cast<size_t>(fine.agg[static_cast<size_t>(i)]) + 1];
    for (int k = 0; k < mc; ++k)
        fine.mptr[static_cast<size_t>(k) + 1] += fine.mptr[static_cast<size_t>(k)];
    fine.members.resize(static_cast<size_t>(fine.mptr[static_cast<size_t>(mc)]));
    for (int k = 0; k < mc; ++k)
        cursor[k] = fine.mptr[static_cast<size_t>(k)];
    for (int i = 0; i < m; ++i) {
        const int k = fine.agg[static_cast<size_t>(i)];
        if (k >= 0)
            fine.members[static_cast<size_t>(cursor[k]++)] = i;
    }
}

// Where each entry of `fine` goes in the Galerkin product with its
// aggregates (mc of them): each coarse row sums its members' rows,
// couplings inside the aggregate going to the diagonal (dest -1) and
// couplings to nodes without an aggregate dropped (dest -2). Sizes `coarse`
// and fills its pattern; galerkin_values then fills its coefficients.
void galerkin_pattern(amg_system& amg, amg_level& fine, int mc, amg_level& coarse)
{
    const int m = fine.m;
    size_nodes(coarse, mc);
    coarse.per_row = 0;
    coarse.faces = false;
    list_members(fine, mc, coarse.agg.data()); // the coarse level's own aggregates are made after this
    // Room for each coarse row: its members' entries.
    int* cptr = coarse.ptr.data();
    const int* fptr = fine.ptr.data();
    const int* mptr = fine.mptr.data();
    const int* mem = fine.members.data();
    cptr[0] = 0;
    for (int k = 0; k < mc; ++k) {
        int len = 0;
        for (int q = mptr[k]; q < mptr[k + 1]; ++q)
            len += fptr[mem[q] + 1] - fptr[mem[q]];
        cptr[k + 1] = cptr[k] + len;
    }
    coarse.col.resize(static_cast<size_t>(cptr[mc]));
    fine.dest.resize(static_cast<size_t>(fptr[m]));
    const int* fcol = fine.col.data();
    const int* agg = fine.agg.data();
    int* dest = fine.dest.data();
    int* ccol = coarse.col.data();
    int* used = coarse.agg.data(); // entries of each row, until compacted
    parallel_for(0, mc, amg_parallel(mc), [&](int k) {
        const int at = cptr[k];
        int count = 0;
        for (int q = mptr[k]; q < mptr[k + 1]; ++q) {
            const int i = mem[q];
            for (int e = fptr[i]; e < fptr[i + 1]; ++e) {
                const int to = coarse_target(agg, k, fcol[e], m);
                if (to < 0) {
                    dest[e] = to;
                    continue;
                }
                int f = 0;
                while (f < count && ccol[at + f] != to)
                    ++f;
                if (f == count) {
                    ccol[at + f] = to;
                    ++count;
                }
                dest[e] = f; // the place in the row, until the rows close up
            }
        }
        used[k] = count;
    });
    // Close the gaps between the rows; when the longest row is at most
    // twice the mean, every row is padded to it (with entries naming no
    // node), so that the loops over a row all take the same turns.
    int total = 0;
    int longest = 0;
    for (int k = 0; k < mc; ++k) {
        total += used[k];
        longest = std::max(longest, used[k]);
    }
    if (static_cast<long long>(longest) * mc <= 2LL * total + mc) {
        const size_t padded = static_cast<size_t>(longest) * static_cast<size_t>(mc);
        int* to = amg_work<int>(amg, amg_slot_pattern, padded);
        for (int k = 0; k < mc; ++k) {
            const int count = used[k];
            std::copy_n(ccol + cptr[k], count, to + static_cast<size_t>(longest) * k);
            std::fill_n(to + static_cast<size_t>(longest) * k + count, longest - count, mc);
        }
        for (int k = 0; k <= mc; ++k)
            cptr[k] = longest * k;
        coarse.col.assign(to, to + padded);
        coarse.per_row = longest;
    } else {
        int at = 0;
        for (int k = 0; k < mc; ++k) {
            const int from = cptr[k];
            const int count = used[k];
            cptr[k] = at;
            if (from != at)
                std::copy_n(ccol + from, count, ccol + at);
            at += count;
        }
        cptr[mc] = at;
        coarse.col.resize(static_cast<size_t>(at));
    }
    coarse.val.resize(static_cast<size_t>(cptr[mc]));
    parallel_for(0, mc, amg_parallel(mc), [&](int k) {
        for (int q = mptr[k]; q < mptr[k + 1]; ++q) {
            const int i = mem[q];
            for (int e = fptr[i]; e < fptr[i + 1]; ++e)
                if (dest[e] >= 0)
                    dest[e] += cptr[k];
        }
    });
    // The entries of nodes without an aggregate are never added.
    for (int i = 0; i < m; ++i)
        if (agg[i] < 0)
            for (int e = fptr[i]; e < fptr[i + 1]; ++e)
                dest[e] = -2;
}

// The coefficients of `coarse` from those of `fine`, by the pattern.
void galerkin_values(const amg_level& fine, amg_level& coarse)
{
    const int mc = coarse.m;
    const int* fptr = fine.ptr.data();
    const int* mptr = fine.mptr.data();
    const int* mem = fine.members.data();
    const int* dest = fine.dest.data();
    const double* fval = fine.val.data();
    const double* fdiag = fine.diag.data();
    const int* cptr = coarse.ptr.data();
    double* cval = coarse.val.data();
    double* cdiag = coarse.diag.data();
    double* inv = coarse.inv.data();
    parallel_for(0, mc, amg_parallel(mc), [&](int k) {
        for (int f = cptr[k]; f < cptr[k + 1]; ++f)
            cval[f] = 0.0;
        double d = 0.0;
        for (int q = mptr[k]; q < mptr[k + 1]; ++q) {
            const int i = mem[q];
            d += fdiag[i];
            for (int e = fptr[i]; e < fptr[i + 1]; ++e) {
                const int to = dest[e];
                if (to >= 0)
                    cval[to] += fval[e];
                else if (to == -1)
                    d += fval[e];
            }
        }
        // An aggregate left without members (a system that kept the
        // coarse levels of a set some of whose cells left) is a node of its
        // own, coupled to nothing and given nothing.
        if (mptr[k] == mptr[k + 1])
            d = 1.0;
        cdiag[k] = d;
        inv[k] = 1.0 / d;
    });
}

// Dense factors of the coarsest level (no pivoting: the column sums of an
// M-matrix keep every pivot positive).
void factor_coarsest(amg_system& amg, const amg_level& lv)
{
    const int m = lv.m;
    amg.lu.assign(static_cast<size_t>(m) * static_cast<size_t>(m), 0.0);
    double* a = amg.lu.data();
    for (int i = 0; i < m; ++i) {
        a[static_cast<size_t>(i) * m + i] = lv.diag[static_cast<size_t>(i)];
        for (int e = lv.ptr[static_cast<size_t>(i)]; e < lv.ptr[static_cast<size_t>(i) + 1]; ++e) {
            const int j = lv.col[static_cast<size_t>(e)];
            if (j != m)
                a[static_cast<size_t>(i) * m + j] += lv.val[static_cast<size_t>(e)];
        }
    }
    for (int p = 0; p < m; ++p) {
        const double pivot = a[static_cast<size_t>(p) * m + p];
        for (int i = p + 1; i < m; ++i) {
            double& l = a[static_cast<size_t>(i) * m + p];
            if (l == 0.0)
                continue;
            l /= pivot;
            for (int j = p + 1; j < m; ++j)
                a[static_cast<size_t>(i) * m + j] -= l * a[static_cast<size_t>(p) * m + j];
        }
    }
}

// Colours the nodes of `lv` so that no entry couples two nodes of one
// colour: each node in turn takes the lowest colour that none of its
// coloured neighbours has (the pattern of every level is symmetric, so a
// node sees all its neighbours in its own row). Then lists the nodes by
// colour.
void colour_nodes(amg_system& amg, amg_level& lv)
{
    const int m = lv.m;
    const int* ptr = lv.ptr.data();
    const int* col = lv.col.data();
    int* colour = amg_work<int>(amg, amg_slot_pairing, static_cast<size_t>(m) + 1);
    int longest = 0;
    for (int i = 0; i < m; ++i)
        longest = std::max(longest, ptr[i + 1] - ptr[i]);
    int* seen_by = amg_work<int>(amg, amg_slot_heads, static_cast<size_t>(longest) + 2); // per colour: the last node that saw it
    std::fill_n(seen_by, longest + 2, -1);
    int colours = 0;
    for (int i = 0; i < m; ++i) {
        for (int e = ptr[i]; e < ptr[i + 1]; ++e) {
            const int j = col[e];
            if (j < i)
                seen_by[colour[j]] = i;
        }
        int c = 0;
        while (seen_by[c] == i)
            ++c;
        colour[i] = c;
        colours = std::max(colours, c + 1);
    }
    lv.colour_ptr.assign(static_cast<size_t>(colours) + 1, 0);
    int* cptr = lv.colour_ptr.data();
    for (int i = 0; i < m; ++i)
        ++cptr[colour[i] + 1];
    for (int c = 0; c < colours; ++c)
        cptr[c + 1] += cptr[c];
    lv.by_colour.resize(static_cast<size_t>(m));
    int* at = seen_by; // the next place of each colour
    std::copy_n(cptr, colours, at);
    for (int i = 0; i < m; ++i)
        lv.by_colour[static_cast<size_t>(at[colour[i]]++)] = i;
}

// Gauss-Seidel multiplies by the inverse diagonals.
void inverses(amg_level& lv)
{
    const double* d = lv.diag.data();
    double* inv = lv.inv.data();
    parallel_for(0, lv.m, amg_parallel(lv.m), [&](int i) { inv[i] = 1.0 / d[i]; });
}

void factor_if_small(amg_system& amg)
{
    const amg_level& coarsest = amg.level[static_cast<size_t>(amg.levels) - 1];
    amg.coarsest_direct = coarsest.m <= amg_direct_nodes;
    if (amg.coarsest_direct)
        factor_coarsest(amg, coarsest);
}

} // namespace

void amg_reserve(amg_system& amg, int nodes, int per_row)
{
    const size_t n = static_cast<size_t>(nodes < 0 ? 0 : nodes) + 1;
    const size_t entries = n * static_cast<size_t>(per_row < 0 ? 0 : per_row);
    if (amg.level.size() < static_cast<size_t>(amg_max_levels))
        amg.level.resize(amg_max_levels);
    amg_level& lv = amg.level[0];
    for (std::vector<double>* v : {&lv.diag, &lv.inv, &lv.x, &lv.b, &lv.r, &amg.res, &amg.rhs})
        v->reserve(n);
    lv.ptr.reserve(n);
    lv.agg.reserve(n);
    lv.col.reserve(entries);
    lv.val.reserve(entries);
    if (amg.pool.size() < static_cast<size_t>(amg_pool_slots))
        amg.pool.resize(amg_pool_slots);
    for (std::vector<double>& v : amg.pool)
        v.reserve(n);
}

void amg_level0(amg_system& amg, int m, int per_row)
{
    if (amg.level.size() < static_cast<size_t>(amg_max_levels))
        amg.level.resize(amg_max_levels);
    amg_level& lv = amg.level[0];
    size_nodes(lv, m);
    const size_t entries = static_cast<size_t>(m) * static_cast<size_t>(per_row);
    lv.col.resize(entries);
    lv.val.resize(entries);
    for (int j = 0; j <= m; ++j)
        lv.ptr[static_cast<size_t>(j)] = j * per_row;
    lv.per_row = per_row;
    lv.faces = per_row == 4;
}

void amg_setup(amg_system& amg)
{
    amg.levels = 1;
    amg.coarsest_direct = false;
    inverses(amg.level[0]);
    for (int l = 0; l + 1 < amg_max_levels; ++l) {
        amg_level& fine = amg.level[static_cast<size_t>(l)];
        if (fine.m <= amg_direct_nodes)
            break;
        int mc = pair_nodes(amg, fine, strong_share);
        if (mc > poor_coarsening * fine.m)
            mc = pair_nodes(amg, fine, 0.0); // couplings too uneven: any strong enough neighbour will do
        if (mc == 0 || mc > poor_coarsening * fine.m)
            break;
        amg_level& coarse = amg.level[static_cast<size_t>(l) + 1];
        galerkin_pattern(amg, fine, mc, coarse);
        galerkin_values(fine, coarse);
        if (mc > amg_direct_nodes) {
            // The pairs are paired again on their own equations; each node
            // then joins the pair of its pair, and the coarse level is
            // built from the fine one directly: a level of a quarter of the
            // nodes costs the cycle half as much as two levels of halves,
            // for a few more iterations.
            int mq = pair_nodes(amg, coarse, strong_share);
            if (mq > poor_coarsening * mc)
                mq = pair_nodes(amg, coarse, 0.0);
            // A pair that the second pairing leaves to the smoother stays a
            // node of its own: its members, coupled strongly to each other,
            // need the coarse correction that moves them together.
            int* pair = coarse.agg.data();
            for (int k = 0; k < mc; ++k)
                if (pair[k] < 0)
                    pair[k] = mq++;
            if (mq <= poor_coarsening * mc) {
                int* agg = fine.agg.data();
                for (int i = 0; i < fine.m; ++i)
                    if (agg[i] >= 0)
                        agg[i] = pair[agg[i]];
                galerkin_pattern(amg, fine, mq, coarse);
                galerkin_values(fine, coarse);
            }
        }
        amg.levels = l + 2;
    }
    for (int l = 0; l < amg.levels; ++l)
        colour_nodes(amg, amg.level[static_cast<size_t>(l)]);
    factor_if_small(amg);
}

bool amg_reaggregate(amg_system& amg)
{
    if (amg.levels < 2)
        return false;
    amg_level& fine = amg.level[0];
    const amg_level& coarse = amg.level[1];
    const int m = fine.m;
    const int mc = coarse.m;
    int* agg = fine.agg.data();
    for (int i = 0; i < m; ++i)
        if (agg[i] >= mc)
            return false;
    const int* fptr = fine.ptr.data();
    const int* fcol = fine.col.data();
    const int* cptr = coarse.ptr.data();
    const int* ccol = coarse.col.data();
    const auto joined = [&](int k, int t) {
        if (k == t)
            return true;
        for (int f = cptr[k]; f < cptr[k + 1]; ++f)
            if (ccol[f] == t)
                return true;
        return false;
    };
    // A new node joins the aggregate of a neighbour that the coarse level
    // joins to those of all its other neighbours, or none.
    for (int i = 0; i < m; ++i) {
        if (agg[i] != -2)
            continue;
        agg[i] = -1;
        for (int e = fptr[i]; e < fptr[i + 1] && agg[i] < 0; ++e) {
            const int j = fcol[e];
            const int k = j == m ? -1 : agg[j];
            if (k < 0)
                continue;
            bool fits = true;
            for (int f = fptr[i]; f < fptr[i + 1] && fits; ++f) {
                const int t = fcol[f] == m ? -1 : agg[fcol[f]];
                fits = t < 0 || joined(k, t);
            }
            if (fits)
                agg[i] = k;
        }
    }
    list_members(fine, mc, amg_work<int>(amg, amg_slot_pairing, static_cast<size_t>(mc)));
    fine.dest.resize(static_cast<size_t>(fptr[m]));
    int* dest = fine.dest.data();
    // Each entry goes where the coarse pattern has its two aggregates; a
    // pair of aggregates the pattern does not join leaves the levels unfit.
    const double missing = parallel_max(0, m, amg_parallel(m), [&](int i) {
        const int k = agg[i];
        double lost = 0.0;
        for (int e = fptr[i]; e < fptr[i + 1]; ++e) {
            const int to = coarse_target(agg, k, fcol[e], m);
            if (to < 0) {
                dest[e] = to;
                continue;
            }
            int f = cptr[k];
            while (f < cptr[k + 1] && ccol[f] != to)
                ++f;
            if (f == cptr[k + 1])
                lost = 1.0;
            dest[e] = f;
        }
        return lost;
    });
    if (missing > 0.0)
        return false;
    colour_nodes(amg, fine);
    return true;
}

void amg_refresh(amg_system& amg)
{
    inverses(amg.level[0]);
    for (int l = 1; l < amg.levels; ++l)
        galerkin_values(amg.level[static_cast<size_t>(l) - 1], amg.level[static_cast<size_t>(l)]);
    factor_if_small(amg);
}
