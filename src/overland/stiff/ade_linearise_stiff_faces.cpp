// The faces of the stiff set's places as one sub-step linearises them: on a
// plain grid in vector loops, block by block, elsewhere by the face law of
// any grid.
#include <algorithm>

#include "overland/stiff/ade_solve_stiff_steps.h"
#include "overland/stiff/ade_stiff_faces.h"

// Writes each place's face lines (q0, a, b) into the face store by kind: 0 for the x face to its
// east cell, 1 for the y face to its south cell, 2 and 3 for the faces in from a west or north
// cell outside the set. Faces in from a neighbour inside the set are not written here; they are
// that neighbour's own kind 0 or 1 lines.
void ade_linearise_stiff_faces(const ade_stiff_sub_step& s, const std::vector<int>& in_x,
                               const std::vector<int>& in_y)
{
    const ade_grid& g = s.g;
    const int m = s.m;
    const int nx = s.faces.nx;
    const int ny = s.faces.ny;
    const int* cells = s.cells;
    const int* nbr = s.nbr;
    const int* nbr_cell = s.nbr_cell;
    const double* depth = s.depth;
    const unsigned char* skip = s.skip;
    const ade_stiff_face_store& faces = s.faces;
    // Only a plain grid with g.retent set takes the block path; every other grid goes place by
    // place below.
    if (g.plain() && g.retent) {
        const int blocks = amg_blocks(m);
        parallel_for(0, blocks, s.threads, [&](int k) {
            const int lo = k * amg_block;
            const int hi = std::min(m, lo + amg_block);
            for (const ade_direction dir : {ade_x, ade_y}) {
                // The offset picks each place's east (1) or south (3) neighbour cell out of its
                // four entries in nbr_cell.
                ade_plain_stiff_faces(lo, hi, cells, nbr_cell + (dir == ade_x ? 1 : 3), depth, g.z, g.rough,
                                      g.retent, g.dx, faces.kind_at(dir), skip);
            }
            // The faces in from outside, in the same share of their lists.
            const auto share = [&](int n, int b) {
                // Splits a list of n entries among the blocks in proportion, in long long so n * b
                // cannot overflow; for n = 10 and 4 blocks the starts are 0, 2, 5, 7, 10.
                return static_cast<int>(static_cast<long long>(n) * b / blocks);
            };
            ade_plain_stiff_in(share(nx, k), share(nx, k + 1), in_x.data(), cells, nbr_cell, depth, g.z,
                               g.rough, g.retent, g.dx, faces.kind_at(2));
            ade_plain_stiff_in(share(ny, k), share(ny, k + 1), in_y.data(), cells, nbr_cell + 2, depth, g.z,
                               g.rough, g.retent, g.dx, faces.kind_at(3));
        });
        return;
    }
    parallel_for(0, m, s.threads, [&](int j) {
        // skip may be null; a skipped place's lines are left as they were.
        if (skip && skip[j])
            return;
        const int c = cells[j];
        const auto put = [&](int kind, const ade_face_line& f) {
            double* at = faces.at(kind, j);
            at[0] = f.q0;
            at[1] = f.a;
            at[2] = f.b;
        };
        put(0, ade_stiff_face(g, depth, ade_x, c, g.right[c]));
        put(1, ade_stiff_face(g, depth, ade_y, c, g.below[c]));
        if (nbr[4 * j] == -1)
            put(2, ade_stiff_face(g, depth, ade_x, nbr_cell[4 * j], c));
        if (nbr[4 * j + 2] == -1)
            put(3, ade_stiff_face(g, depth, ade_y, nbr_cell[4 * j + 2], c));
    });
}
