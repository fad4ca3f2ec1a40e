// The wet ground's spans for the ADE sweeps (see ade_wet_bound.h): found
// from the depths at each step, grown before each sweep, and the cells
// they let go cleared.
#include "overland/ade/ade_wet_bound.h"

#include <algorithm>

namespace
{

// Cells per block of the search for wet ground: a block is searched from
// its first cell up and from its last down to its first and last wet cells,
// so a wet grid costs two reads a block.
constexpr int wet_block = 32;

// A dry gap of fewer cells than this between two wet cells stays inside
// their span: passing over a few zero faces costs less than a new span.
constexpr int wet_gap = 8;

// Appends [a, b) to the pairs in `out`, joined to the last span when it
// overlaps it or lies within wet_gap of it; at the capacity the last span
// takes in the rest of the grid.
inline void add_span(std::vector<int>& out, int a, int b, int capacity, int end)
{
    if (a >= b)
        return;
    const size_t k = out.size();
    if (k >= 2 && a - out[k - 1] < wet_gap) {
        out[k - 1] = std::max(out[k - 1], b);
        return;
    }
    if (static_cast<int>(k / 2) >= capacity) {
        out[k - 1] = end;
        return;
    }
    out.push_back(a);
    out.push_back(b);
}

// Whether cell i may pass water through a face of the coming sweep: it
// holds water, or the implicit solve may write its faces (a stiff cell, a
// face of one, a cell that was stiff).
inline bool astir(const double* depth, const unsigned char* flags, int i)
{
    return depth[i] > 0.0 || flags[i] != 0;
}

// The cells one face along `nb` from the cells k of [a, b) that `moves`,
// as one span [lo, hi) (empty: lo = hi): on a grid numbered row by row the
// neighbours rise with the cell number. False when they do not.
template <class Moves> inline bool neighbour_hull(const int* nb, int a, int b, Moves&& moves, int& lo, int& hi)
{
    lo = hi = 0;
    int i = a;
    while (i < b && !(nb[i] != 0 && moves(i)))
        ++i;
    if (i == b)
        return true;
    int j = b - 1;
    while (!(nb[j] != 0 && moves(j)))
        --j;
    lo = nb[i];
    hi = nb[j] + 1;
    return lo < hi;
}

} // namespace

void ade_wet_bound_reserve(ade_wet_bound& b, int n)
{
    const int blocks = (n + wet_block - 1) / wet_block;
    const int capacity = 2 * (blocks + 16);
    if (b.capacity >= capacity && b.block_first.size() >= static_cast<size_t>(blocks))
        return;
    b.capacity = capacity;
    b.block_first.resize(static_cast<size_t>(blocks));
    b.block_last.resize(static_cast<size_t>(blocks));
    for (std::vector<int>* v : {&b.spans, &b.grown, &b.last})
        v->reserve(2 * static_cast<size_t>(capacity) + 2);
}

void ade_find_wet_spans(const ade_grid& g, const double* depth, const std::vector<int>& cells,
                        ade_wet_bound& b)
{
    const int n = g.n;
    const int blocks = (n + wet_block - 1) / wet_block;
    int* first = b.block_first.data();
    int* last = b.block_last.data();
    for (int k = 0; k < blocks; ++k) {
        const int lo = 1 + k * wet_block;
        const int hi = std::min(n, lo + wet_block - 1);
        int f = 0;
        for (int i = lo; i <= hi; ++i)
            if (depth[i] > 0.0) {
                f = i;
                break;
            }
        int l = 0;
        if (f)
            for (int i = hi; i >= f; --i)
                if (depth[i] > 0.0) {
                    l = i;
                    break;
                }
        first[k] = f;
        last[k] = l;
    }
    // The stiff cells are solved with their faces whatever their depth.
    for (const int c : cells) {
        const int k = (c - 1) / wet_block;
        if (first[k] == 0 || c < first[k])
            first[k] = c;
        if (c > last[k])
            last[k] = c;
    }
    b.spans.clear();
    for (int k = 0; k < blocks; ++k)
        if (first[k])
            add_span(b.spans, first[k], last[k] + 1, b.capacity, n + 1);
}

void ade_clear_left_cells(const ade_grid& g, ade_wet_bound& b, double* qx, double* qy, double* change)
{
    const int end = g.n + 1;
    const auto clear = [&](int a, int c) {
        for (int i = a; i < c; ++i) {
            qx[i] = 0.0;
            qy[i] = 0.0;
            change[i] = 0.0;
        }
    };
    // The cells of `from` outside this step's spans.
    const auto outside = [&](const int* from, int count) {
        const std::vector<int>& now = b.spans;
        const int spans = static_cast<int>(now.size() / 2);
        int j = 0;
        for (int k = 0; k < count; ++k) {
            int a = std::max(1, from[2 * k]);
            const int c = std::min(end, from[2 * k + 1]);
            while (a < c) {
                while (j < spans && now[2 * j + 1] <= a)
                    ++j;
                if (j == spans || now[2 * j] >= c) {
                    clear(a, c);
                    break;
                }
                clear(a, now[2 * j]);
                a = now[2 * j + 1];
            }
        }
    };
    if (b.last_valid) {
        outside(b.last.data(), static_cast<int>(b.last.size() / 2));
    } else {
        const int all[2] = {1, end};
        outside(all, 1);
    }
    b.last_valid = false;
}

bool ade_grow_spans(const ade_grid& g, ade_direction dir, const double* depth, const unsigned char* flags,
                    ade_wet_bound& b)
{
    const int* down = dir == ade_x ? g.right : g.below;
    const int* up = dir == ade_x ? g.left : g.above;
    const int end = g.n + 1;
    const std::vector<int>& from = b.spans;
    const int count = static_cast<int>(from.size() / 2);
    std::vector<int>& out = b.grown;
    out.clear();
    const auto stir = [&](int i) { return astir(depth, flags, i); };
    // A face carries water only when its upstream cell holds some or the
    // solve writes it: the cells one face down from a span are those below
    // its cells that stir, the cells one face up those above its cells
    // where either stirs. In x only the cells beside its ends lie outside.
    const auto up_hull = [&](int a, int c, int& lo, int& hi) {
        if (dir == ade_x) {
            const int l = up[a];
            const bool in = l != 0 && (stir(a) || stir(l));
            lo = in ? l : 0;
            hi = in ? l + 1 : 0;
            return true;
        }
        return neighbour_hull(up, a, c, [&](int k) { return stir(k) || stir(up[k]); }, lo, hi);
    };
    const auto down_hull = [&](int a, int c, int& lo, int& hi) {
        if (dir == ade_x) {
            const int r = down[c - 1];
            const bool in = r != 0 && stir(c - 1);
            lo = in ? r : 0;
            hi = in ? r + 1 : 0;
            return true;
        }
        return neighbour_hull(down, a, c, stir, lo, hi);
    };
    // Three lists of spans, each rising by its start: the spans, the cells
    // one face up from them and one face down; merged by their starts.
    int j[3] = {0, 0, 0};
    int lo[3] = {0, 0, 0};
    int hi[3] = {0, 0, 0};
    int prev[3] = {0, 0, 0};
    const auto load = [&](int list) {
        // The next nonempty span of a list, or none (lo = end).
        while (j[list] < count) {
            const int a = from[2 * j[list]];
            const int c = from[2 * j[list] + 1];
            ++j[list];
            int l = a;
            int h = c;
            if (list == 1 && !up_hull(a, c, l, h))
                return false;
            if (list == 2 && !down_hull(a, c, l, h))
                return false;
            if (l < h) {
                if (l < prev[list])
                    return false;
                prev[list] = l;
                lo[list] = l;
                hi[list] = h;
                return true;
            }
        }
        lo[list] = end;
        hi[list] = end;
        return true;
    };
    for (int k = 0; k < 3; ++k)
        if (!load(k))
            return false;
    for (;;) {
        int k = 0;
        if (lo[1] < lo[k])
            k = 1;
        if (lo[2] < lo[k])
            k = 2;
        if (lo[k] >= end)
            break;
        add_span(out, lo[k], std::min(hi[k], end), b.capacity, end);
        if (!load(k))
            return false;
    }
    b.spans.swap(out);
    return true;
}

void ade_keep_spans(ade_wet_bound& b)
{
    b.last.assign(b.spans.begin(), b.spans.end());
    b.last_valid = true;
}
