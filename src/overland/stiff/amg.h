// Sparse linear systems A x = b whose matrix is an M-matrix (positive
// diagonal, off-diagonal entries of 0 or less, no column sum below 0), such
// as the implicit update of the stiff overland cells: solved by a
// minimal-residual Krylov iteration (GCR) preconditioned with an
// aggregation multigrid cycle.
//
// Each coarser level joins the nodes in pairs along their strongest
// couplings, and those pairs again in pairs (aggregates of about four
// nodes), so that the coarse equations (sums of the fine ones with a shared
// correction) follow the coefficients however unevenly they vary; a node
// whose diagonal outweighs its couplings is left to the smoother. Each
// cycle smooths with Gauss-Seidel, forward before and backward after the
// coarse correction (on the finest level, forward once more), and accelerates the correction by up to two
// minimal-residual steps on the coarser level (a K-cycle), which keeps the
// number of iterations nearly independent of the size of the system.
//
// Gauss-Seidel takes the nodes colour by colour (no two coupled nodes share
// a colour: a checkerboard on the grid), so the nodes of a colour are
// updated independently of one another: no chain of dependent updates
// through the sweep, and the same result on any number of threads. Every
// sum is taken in fixed blocks of nodes and then in order: a solve gives
// the same bits on any number of threads.
#pragma once

#include <cstddef>
#include <type_traits>
#include <vector>

#include "core/parallel.h"

struct amg_level {
    int m = 0; // nodes; arrays of nodes have m + 1 entries, the last one for "no node"
    int per_row = 0; // entries in every row, or 0 for rows of their own lengths
    bool faces = false; // level 0 of a grid: four entries a row, west, east, north, south
    // Row j holds entries ptr[j] .. ptr[j + 1] - 1 of col and val, the
    // off-diagonal coefficients; an entry may name node m with value 0.
    std::vector<int> ptr;
    std::vector<int> col;
    std::vector<double> val;
    std::vector<double> diag;
    std::vector<double> inv; // 1 / diag
    std::vector<double> x; // solution (level 0) or correction; x[m] stays 0
    std::vector<double> b; // right-hand side
    std::vector<double> r; // the residual the cycle restricts to the next level
    // The nodes by colour: colour c holds by_colour[colour_ptr[c]] ..
    // by_colour[colour_ptr[c + 1] - 1], in node order.
    std::vector<int> colour_ptr;
    std::vector<int> by_colour;
    // Toward the next level: the coarse node of each node (-1: none), and
    // the nodes of each coarse node (members[mptr[k]] .. members[mptr[k + 1] - 1]).
    std::vector<int> agg;
    std::vector<int> mptr;
    std::vector<int> members;
    std::vector<int> dest; // per entry: its place in the next level's entries (-1 diagonal, -2 none)
    // Minimal-residual steps when this level is the coarse one of a cycle
    // (the second step's direction is x itself).
    std::vector<double> v1, w1, w2;
};

struct amg_system {
    std::vector<amg_level> level; // level 0 is the system itself
    int levels = 0;               // levels set up for the current system
    std::vector<double> lu;       // the coarsest level's matrix, factored
    bool coarsest_direct = false;
    std::vector<double> partial;  // blocked sums
    // Work that is never alive at once shares these vectors (see amg_work):
    // while a solve runs, its outer GCR directions and their images; while
    // the coarse levels are built, the pairing's and the colouring's work;
    // between those, work of the caller's own (the stiff set's split).
    std::vector<std::vector<double>> pool;
    std::vector<double> res;      // level 0's residual: the solve's, or amg_misfit's
    std::vector<double> rhs;      // level 0's b, kept aside while a solve's cycles use it
    int iterations = 0;     // of the last solve
    double residual = 0.0;  // largest |residual| when it ended
};

// Sizes level 0 for m nodes with `per_row` entries per row (ptr[j] =
// per_row * j); with 4 a row, those of a grid's faces in the order west,
// east, north, south (entry e of row i and entry e ^ 1 of the row it names
// stand for the same face). The caller then fills col (m where there is no
// entry), val, diag, b and the starting x of every node, then calls
// amg_setup (or amg_refresh when only the coefficients changed since the
// last setup).
void amg_level0(amg_system& amg, int m, int per_row);

// Reserves level 0 (with `per_row` entries a row), the residual and the
// pool's vectors for systems of up to `nodes` nodes, once, before the first
// system: their storage then never moves or leaves freed blocks as the
// systems grow, and holds memory only where a system has reached (a page
// is resident once written). Work that needs more grows when it does.
void amg_reserve(amg_system& amg, int nodes, int per_row);

// Builds the coarser levels from level 0's coefficients, and the colours
// of every level's nodes.
void amg_setup(amg_system& amg);

// New coefficients of level 0 in the same pattern: the coarser levels keep
// their nodes and take the new sums.
void amg_refresh(amg_system& amg);

// Level 0 of a new system whose nodes were given the aggregates of the
// last system's (level 0's agg: the coarse node of each node, -1 for none,
// -2 for a node new to the system, which joins the aggregate of one of its
// neighbours where the coarse level allows): the coarse levels are kept
// and serve the new system after amg_refresh.
// False when they cannot (no coarse level, or two coupled nodes whose
// aggregates the coarse level does not join): amg_setup then.
bool amg_reaggregate(amg_system& amg);

// The largest |residual| of level 0 at the x given there.
double amg_misfit(amg_system& amg);

// Solves level 0 for x, from the x given there, until every |residual| is
// at most tol or after max_iterations; true when it converged. Level 0's x
// keeps its storage. Level 0's b is left as it was given, so a solve that
// did not converge can be continued by another call (after amg_setup, say)
// from the x it left. With `residual_current`, res already holds the residual of that x
// (amg_misfit's, the coefficients unchanged since).
bool amg_solve(amg_system& amg, double tol, int max_iterations, bool residual_current = false);

// Nodes per block of the loops and sums.
constexpr int amg_block = 2048;
// Most levels; the coarsest is solved directly when it has at most this
// many nodes.
constexpr int amg_max_levels = 24;
constexpr int amg_direct_nodes = 24;
// Outer GCR directions kept before a restart.
constexpr int amg_directions = 10;

// The pool's vectors: direction k of a solve is pool[2 k], its image
// pool[2 k + 1]; the setup's work takes the first few.
constexpr int amg_pool_slots = 2 * amg_directions;
enum amg_setup_slot { amg_slot_strength, amg_slot_pairing, amg_slot_strongest, amg_slot_heads, amg_slot_pattern };

// n entries of type T in the pool's vector `slot`: its storage, grown to
// hold them (never shrunk; what it held is kept up to its old size). Valid
// until the slot is taken again with more entries, or a solve or a setup
// runs.
template <class T> T* amg_work(amg_system& amg, int slot, size_t n)
{
    static_assert(std::is_trivially_copyable<T>::value && alignof(T) <= alignof(double),
                  "pool entries are plain values");
    if (amg.pool.size() < static_cast<size_t>(amg_pool_slots))
        amg.pool.resize(amg_pool_slots);
    std::vector<double>& v = amg.pool[static_cast<size_t>(slot)];
    const size_t doubles = (n * sizeof(T) + sizeof(double) - 1) / sizeof(double);
    if (v.size() < doubles)
        v.resize(doubles);
    return reinterpret_cast<T*>(v.data());
}

inline bool amg_parallel(int m)
{
    return m >= parallel_min_cells;
}

inline int amg_blocks(int m)
{
    return (m + amg_block - 1) / amg_block;
}
