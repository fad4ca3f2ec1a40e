// A direct part's cells in the order its elimination costs least: by rows
// (cell order), by columns, or along either diagonal, each line in the
// order of its rows. A line of L cells costs about L * L * L (each of its
// pivots reaches about one line on), so a round pond's diagonals hold its
// cells in about half the work of its rows, and a strip is as narrow as it
// is wide in the order that runs along it. A part too wide in cell order
// that another order makes narrow enough becomes direct.
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "overland/stiff/ade_split_parts.h"

namespace
{

// The kinds of line a place lies on: its row, its column, and the two
// diagonals.
enum line_kind { by_rows, by_columns, by_diagonals, by_antidiagonals, line_kinds };

// The places of one part and the work arrays of its order.
struct part_order {
    const int* nb;            // see ade_stiff_set::nbr
    int n;                    // places
    ade_work_span<int> seq;   // its places in cell order
    ade_work_span<int> walk;  // the walk's queue
    ade_work_span<int> order; // its places in the new order
    ade_work_span<int> count; // the cells of each line
    const ade_work_span<int>& dr;
    const ade_work_span<int>& dc;
    const ade_work_span<int>& rank;
    const ade_work_span<unsigned char>& walked;

    int line(line_kind kind, int j) const
    {
        return kind == by_rows        ? dr[j]
               : kind == by_columns   ? dc[j]
               : kind == by_diagonals ? dr[j] + dc[j]
                                      : dr[j] - dc[j];
    }
};

// The rows and columns of the part's places from its first place r, by a
// walk over its faces; then its places in cell order (by their ranks).
// Returns the walk's last layer: the farthest any place lies from r, in
// faces.
int walk_part(const part_order& o, int r, const ade_work_span<int>& local)
{
    static constexpr int step_r[4] = {0, 0, -1, 1};
    static constexpr int step_c[4] = {-1, 1, 0, 0};
    o.dr[r] = 0;
    o.dc[r] = 0;
    o.walked[r] = 1;
    o.walk[0] = r;
    int tail = 1;
    int layer = 0;
    int layer_end = 1; // the end of the walk's current layer
    for (int head = 0; head < tail; ++head) {
        if (head == layer_end) {
            ++layer;
            layer_end = tail;
        }
        const int j = o.walk[head];
        for (int e = 0; e < 4; ++e) {
            const int t = o.nb[4 * j + e];
            if (t >= 0 && !o.walked[t]) {
                o.walked[t] = 1;
                o.dr[t] = o.dr[j] + step_r[e];
                o.dc[t] = o.dc[j] + step_c[e];
                o.walk[tail++] = t;
            }
        }
    }
    for (int i = 0; i < o.n; ++i)
        o.seq[local[o.walk[i]]] = o.walk[i];
    return layer;
}

// The lowest and highest line of a kind.
std::pair<int, int> line_bounds(const part_order& o, line_kind kind)
{
    int lo = o.line(kind, o.seq[0]);
    int hi = lo;
    for (int i = 1; i < o.n; ++i) {
        lo = std::min(lo, o.line(kind, o.seq[i]));
        hi = std::max(hi, o.line(kind, o.seq[i]));
    }
    return {lo, hi};
}

// The cells of each line of a kind, from line lo, counted in count[1 ..].
void count_lines(const part_order& o, line_kind kind, int lo, int lines)
{
    std::fill_n(o.count.data(), lines + 1, 0);
    for (int i = 0; i < o.n; ++i)
        ++o.count[o.line(kind, o.seq[i]) - lo + 1];
}

// The kind of line whose order costs least, and its lines' bounds; rows
// only where cell order is narrow enough (`rows_narrow`).
line_kind cheapest_lines(const part_order& o, bool rows_narrow, std::pair<int, int>& span)
{
    line_kind best = line_kinds;
    long long least = 0;
    for (int k = rows_narrow ? by_rows : by_columns; k < line_kinds; ++k) {
        const line_kind kind = static_cast<line_kind>(k);
        const std::pair<int, int> b = line_bounds(o, kind);
        count_lines(o, kind, b.first, b.second - b.first + 1);
        long long work = 0;
        for (int q = 1; q <= b.second - b.first + 1; ++q)
            work += static_cast<long long>(o.count[q]) * o.count[q] * o.count[q];
        if (best == line_kinds || work < least) {
            best = kind;
            least = work;
            span = b;
        }
    }
    return best;
}

// The places in the order of a kind of line: a stable counting sort of the
// places in cell order by their lines, into order and rank.
void sort_by_lines(const part_order& o, line_kind kind, std::pair<int, int> span)
{
    const int lo = span.first;
    const int lines = span.second - lo + 1;
    count_lines(o, kind, lo, lines);
    for (int q = 0; q < lines; ++q)
        o.count[q + 1] += o.count[q];
    for (int i = 0; i < o.n; ++i) {
        const int j = o.seq[i];
        const int at = o.count[o.line(kind, j) - lo]++;
        o.order[at] = j;
        o.rank[j] = at;
    }
}

// The half-bandwidth of the part in the new order.
int band_of(const part_order& o)
{
    int width = 0;
    for (int i = 0; i < o.n; ++i) {
        const int j = o.order[i];
        for (const int e : {1, 3})
            if (o.nb[4 * j + e] >= 0)
                width = std::max(width, std::abs(o.rank[o.nb[4 * j + e]] - i));
    }
    return width;
}

} // namespace

void ade_order_parts(ade_stiff_set& set)
{
    const int m = static_cast<int>(set.cells.size());
    ade_split_work& work = set.split;
    const int parts = work.parts;
    const ade_work_span<int> first = ade_work_of(set.amg, work.first, static_cast<size_t>(parts));
    const ade_work_span<int> size = ade_work_of(set.amg, work.size, static_cast<size_t>(parts));
    const ade_work_span<int> band = ade_work_of(set.amg, work.band, static_cast<size_t>(parts));
    const ade_work_span<int> local = ade_work_of(set.amg, work.local, static_cast<size_t>(m));
    const ade_work_span<int> reordered = ade_work_of(work.reordered, static_cast<size_t>(parts));
    const ade_work_span<int> at = ade_work_of(work.at, static_cast<size_t>(parts));
    int n = 0;
    int ordered = 0; // their places
    for (int k = 0; k < parts; ++k)
        if (band[k] > ade_reorder_band) {
            at[n] = ordered;
            reordered[n++] = k;
            ordered += size[k];
        }
    if (n == 0)
        return;
    const size_t places = static_cast<size_t>(m);
    const size_t ordered_places = static_cast<size_t>(ordered);
    const ade_work_span<int> seq = ade_work_of(set.amg, work.seq, ordered_places);
    const ade_work_span<int> walk = ade_work_of(set.amg, work.walk, ordered_places);
    const ade_work_span<int> order = ade_work_of(set.amg, work.order, ordered_places);
    const ade_work_span<int> count = ade_work_of(set.amg, work.count, 2 * ordered_places + 3 * static_cast<size_t>(n));
    const ade_work_span<int> dr = ade_work_of(set.amg, work.dr, places);
    const ade_work_span<int> dc = ade_work_of(set.amg, work.dc, places);
    const ade_work_span<int> rank = ade_work_of(set.amg, work.rank, places);
    const ade_work_span<unsigned char> walked = ade_work_of(set.amg, work.walked, places);
    std::fill_n(walked.data(), m, 0);
    const int direct_band = set.direct_band;
    const int* nb = set.nbr.data();
    // The parts are independent: a large set's on all threads, each part
    // in its own share of the work arrays.
    parallel_for(0, n, amg_parallel(m), [&](int p) {
        const int k = reordered[p];
        const int s = size[k];
        const size_t from = static_cast<size_t>(at[p]);
        const size_t s_places = static_cast<size_t>(s);
        const part_order o{nb,
                           s,
                           seq.part(from, s_places),
                           walk.part(from, s_places),
                           order.part(from, s_places),
                           count.part(2 * from + 3 * static_cast<size_t>(p), 2 * s_places + 3),
                           dr,
                           dc,
                           rank,
                           walked};
        // No order of a part is narrower than its places less one over
        // the farthest two lie apart (at most twice the walk's layers): the
        // first and the last place of the order are that far apart and
        // each face steps at most the band. A part too large for the
        // direct band that way keeps its cell order.
        const int layers = walk_part(o, first[k], local);
        if (s - 1 > 2 * static_cast<long long>(layers) * direct_band)
            return;
        std::pair<int, int> span;
        const line_kind kind = cheapest_lines(o, band[k] <= direct_band, span);
        if (kind == by_rows)
            return;
        sort_by_lines(o, kind, span);
        const int width = band_of(o);
        if (width > direct_band)
            return;
        for (int i = 0; i < s; ++i)
            local[o.order[i]] = i;
        band[k] = width;
    });
}
