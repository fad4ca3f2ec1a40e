// The steps of the multigrid's set-up (amg_setup, amg_refresh and
// amg_reaggregate), each in a file of its own, and the small helpers they
// share.
#pragma once

#include <algorithm>

#include "overland/stiff/amg.h"

// Sizes the per-node vectors of `lv` for m nodes, the entry for "no node"
// (m) given a diagonal of 1 and 0 elsewhere.
void amg_size_nodes(amg_level& lv, int m);

// The inverse diagonals of `lv`, by which Gauss-Seidel multiplies.
inline void amg_invert_diagonal(amg_level& lv)
{
    const double* d = lv.diag.data();
    double* inv = lv.inv.data();
    parallel_for(0, lv.m, amg_parallel(lv.m), [&](int i) { inv[i] = 1.0 / d[i]; });
}

// The most entries of a row of `lv`.
inline int amg_longest_row(const amg_level& lv)
{
    const int* ptr = lv.ptr.data();
    int longest = 0;
    for (int i = 0; i < lv.m; ++i)
        longest = std::max(longest, ptr[i + 1] - ptr[i]);
    return longest;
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
int amg_pair_nodes(amg_system& amg, amg_level& lv, double share);

// Where an entry of a node of aggregate k toward node j (of m) goes in the
// coarse level: -2 nowhere (no node, or a node without an aggregate), -1
// to the diagonal (inside the aggregate), else the other aggregate.
inline int amg_coarse_target(const int* agg, int k, int j, int m)
{
    const int to = k < 0 || j == m ? -1 : agg[j];
    return to < 0 ? -2 : to == k ? -1 : to;
}

// The members of each of the mc aggregates of `fine`, in node order;
// `cursor` is work of mc entries.
void amg_list_members(amg_level& fine, int mc, int* cursor);

// Where each entry of `fine` goes in the Galerkin product with its
// aggregates (mc of them): each coarse row sums its members' rows,
// couplings inside the aggregate going to the diagonal (dest -1) and
// couplings to nodes without an aggregate dropped (dest -2). Sizes `coarse`
// and fills its pattern; amg_galerkin_values then fills its coefficients.
void amg_galerkin_pattern(amg_system& amg, amg_level& fine, int mc, amg_level& coarse);

// The coefficients of `coarse` from those of `fine`, by the pattern.
void amg_galerkin_values(const amg_level& fine, amg_level& coarse);

// Whether the coarsest level is solved directly (amg.coarsest_direct:
// at most amg_direct_nodes nodes), and then its dense factors (no
// pivoting: the column sums of an M-matrix keep every pivot positive).
void amg_factor_coarsest(amg_system& amg);

// Colours the nodes of `lv` so that no entry couples two nodes of one
// colour: each node in turn takes the lowest colour that none of its
// coloured neighbours has (the pattern of every level is symmetric, so a
// node sees all its neighbours in its own row). Then lists the nodes by
// colour.
void amg_colour_nodes(amg_system& amg, amg_level& lv);
