// The faces out of the stiff set's places on a plain grid in vector loops:
// runs of consecutive cells load consecutive values, the rest gather
// theirs.
#include "overland/stiff/ade_stiff_faces.h"

namespace
{

// Places [lo, hi) whose cells follow one another from cells[lo], as do
// their neighbours toward `down` (none missing, `apart` cells on): the
// loads are of consecutive cells.
ADE_VECTOR_COPIES
void plain_stiff_run(int lo, int hi, int first_cell, int apart, const double* __restrict depth,
                     const double* __restrict z, const double* __restrict rough, const double* __restrict retent,
                     double dx, double* __restrict lines)
{
    const int shift = first_cell - lo;
    for (int j = lo; j < hi; ++j)
        ade_plain_stiff_face<false>(j, j + shift, j + shift + apart, depth, z, rough, retent, dx, lines);
}

// Places [lo, hi) of any cells, toward the cells down[4 j] (see
// ade_stiff_set's nbr_cell).
ADE_VECTOR_COPIES
void plain_stiff_any(int lo, int hi, const int* __restrict cells, const int* __restrict down,
                     const double* __restrict depth, const double* __restrict z, const double* __restrict rough,
                     const double* __restrict retent, double dx, double* __restrict lines)
{
    for (int j = lo; j < hi; ++j)
        ade_plain_stiff_face<true>(j, cells[j], down[4 * j], depth, z, rough, retent, dx, lines);
}

// Shortest run of consecutive cells taken by plain_stiff_run.
constexpr int plain_stiff_min_run = 8;

} // namespace

void ade_plain_stiff_faces(int lo, int hi, const int* cells, const int* down, const double* depth,
                           const double* z, const double* rough, const double* retent, double dx, double* lines,
                           const unsigned char* skip)
{
    int any = lo; // the first place not yet done
    for (int j = lo; j < hi;) {
        if (skip && skip[j]) {
            if (any < j)
                plain_stiff_any(any, j, cells, down, depth, z, rough, retent, dx, lines);
            any = ++j;
            continue;
        }
        const int c = cells[j];
        const int apart = down[4 * j] - c;
        int e = j + 1;
        if (down[4 * j] != 0)
            while (e < hi && cells[e] == c + (e - j) && down[4 * e] == cells[e] + apart && !(skip && skip[e]))
                ++e;
        if (down[4 * j] != 0 && e - j >= plain_stiff_min_run) {
            if (any < j)
                plain_stiff_any(any, j, cells, down, depth, z, rough, retent, dx, lines);
            plain_stiff_run(j, e, c, apart, depth, z, rough, retent, dx, lines);
            any = e;
        }
        j = e;
    }
    if (any < hi)
        plain_stiff_any(any, hi, cells, down, depth, z, rough, retent, dx, lines);
}
