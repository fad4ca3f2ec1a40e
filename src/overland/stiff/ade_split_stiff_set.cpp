// The stiff set in parts: the cells joined by faces. Pits, bowls and single
// rows of pond make narrow parts, solved directly by banded elimination;
// the wide ones (a pool many cells across, a floodplain) take the
// multigrid together.
#include <algorithm>
#include <cstdlib>
#include <utility>

#include <omp.h>

#include "overland/ade/ade_kernels.h"

namespace
{

// The first place of the part of place j (its root), halving the path.
inline int root_of(int* parent, int j)
{
    while (parent[j] != j) {
        parent[j] = parent[parent[j]];
        j = parent[j];
    }
    return j;
}

inline void join(int* parent, int a, int b)
{
    a = root_of(parent, a);
    b = root_of(parent, b);
    if (a < b)
        parent[b] = a;
    else if (b < a)
        parent[a] = b;
}

// The half-bandwidth of a part's places `seq` ranked by `rank`.
int band_of(const int* nb, const int* seq, int n, const int* rank)
{
    int width = 0;
    for (int i = 0; i < n; ++i) {
        const int j = seq[i];
        for (const int e : {1, 3})
            if (nb[4 * j + e] >= 0)
                width = std::max(width, std::abs(rank[nb[4 * j + e]] - i));
    }
    return width;
}

// A direct part's cells in the order its elimination costs least: by rows
// (cell order), by columns, or along either diagonal, each line in the
// order of its rows. A line of L cells costs about L * L * L (each of its
// pivots reaches about one line on), so a round pond's diagonals hold its
// cells in about half the work of its rows, and a strip is as narrow as it
// is wide in the order that runs along it. `band` at each root: the part's
// half-bandwidth in cell order, replaced by that of the order taken; a
// part too wide in cell order that another order makes narrow enough
// becomes direct.
void order_parts(ade_stiff_set& set, int* local, int* band, int* size)
{
    const int m = static_cast<int>(set.cells.size());
    const int* nb = set.nbr.data();
    ade_split_work& work = set.split;
    const size_t places = static_cast<size_t>(m);
    int* seq_all = ade_work_of(work.seq, places);
    int* dr = ade_work_of(work.dr, places);
    int* dc = ade_work_of(work.dc, places);
    int* order_all = ade_work_of(work.order, places);
    int* rank = ade_work_of(work.rank, places);
    int* roots = ade_work_of(work.roots, places);
    int* at = ade_work_of(work.at, places);
    std::fill_n(rank, m, -1);
    int parts = 0;
    for (int r = 0; r < m; ++r)
        if (local[r] == 0 && band[r] > ade_reorder_band) {
            at[parts] = parts == 0 ? 0 : at[parts - 1] + size[roots[parts - 1]];
            roots[parts++] = r;
        }
    const int ordered = parts == 0 ? 0 : at[parts - 1] + size[roots[parts - 1]];
    int* count_all = ade_work_of(work.count, 2 * static_cast<size_t>(ordered) + 3 * static_cast<size_t>(parts));
    // The parts are independent: a large set's on all threads, each part
    // in its own share of the work arrays.
    parallel_for(0, parts, amg_parallel(m), [&](int p) {
        const int r = roots[p];
        const int n = size[r];
        int* seq = seq_all + at[p];
        int* order = order_all + at[p];
        int* count = count_all + 2 * at[p] + 3 * p;
        // The rows and columns of the part's places from its first place,
        // by a walk over its faces. Its marks are its own (below 0, which
        // no rank is).
        const int mark = -2 - p;
        dr[r] = 0;
        dc[r] = 0;
        rank[r] = mark;
        order[0] = r;
        int tail = 1;
        for (int head = 0; head < tail; ++head) {
            const int j = order[head];
            static constexpr int step_r[4] = {0, 0, -1, 1};
            static constexpr int step_c[4] = {-1, 1, 0, 0};
            for (int e = 0; e < 4; ++e) {
                const int t = nb[4 * j + e];
                if (t >= 0 && rank[t] != mark) {
                    rank[t] = mark;
                    dr[t] = dr[j] + step_r[e];
                    dc[t] = dc[j] + step_c[e];
                    order[tail++] = t;
                }
            }
        }
        for (int i = 0; i < n; ++i)
            seq[local[order[i]]] = order[i];
        // The line of each kind a place lies on: its row, its column, and
        // the two diagonals.
        const auto line = [&](int kind, int j) {
            return kind == 0 ? dr[j] : kind == 1 ? dc[j] : kind == 2 ? dr[j] + dc[j] : dr[j] - dc[j];
        };
        const auto bounds = [&](int kind) {
            int lo = line(kind, seq[0]);
            int hi = lo;
            for (int i = 1; i < n; ++i) {
                lo = std::min(lo, line(kind, seq[i]));
                hi = std::max(hi, line(kind, seq[i]));
            }
            return std::pair<int, int>{lo, hi};
        };
        // The cells of each line, counted in count[1 ..].
        const auto count_lines = [&](int kind, int lo, int lines) {
            std::fill_n(count, lines + 1, 0);
            for (int i = 0; i < n; ++i)
                ++count[line(kind, seq[i]) - lo + 1];
        };
        // Rows only where cell order is narrow enough.
        int kind = -1;
        long long least = 0;
        std::pair<int, int> span; // the lowest and highest line of that kind
        for (int k = band[r] <= set.direct_band ? 0 : 1; k < 4; ++k) {
            const std::pair<int, int> b = bounds(k);
            count_lines(k, b.first, b.second - b.first + 1);
            long long work = 0;
            for (int q = 1; q <= b.second - b.first + 1; ++q)
                work += static_cast<long long>(count[q]) * count[q] * count[q];
            if (kind < 0 || work < least) {
                kind = k;
                least = work;
                span = b;
            }
        }
        if (kind == 0)
            return;
        // The order of that kind: a stable counting sort of the places in
        // cell order by their lines.
        const int lo = span.first;
        const int lines = span.second - lo + 1;
        count_lines(kind, lo, lines);
        for (int q = 0; q < lines; ++q)
            count[q + 1] += count[q];
        for (int i = 0; i < n; ++i) {
            const int j = seq[i];
            const int at = count[line(kind, j) - lo]++;
            order[at] = j;
            rank[j] = at;
        }
        const int width = band_of(nb, order, n, rank);
        if (width > set.direct_band)
            return;
        // The place ranked first becomes the part's root, holding its size
        // and band; the others name it.
        const int first = order[0];
        for (int i = 0; i < n; ++i) {
            local[order[i]] = i;
            band[order[i]] = first;
        }
        size[r] = 0;
        size[first] = n;
        band[first] = width;
    });
}

} // namespace

void ade_split_stiff_set(const ade_grid& g, ade_stiff_set& set)
{
    const int m = static_cast<int>(set.cells.size());
    const int* cells = set.cells.data();
    const int* place = set.place.data();
    set.row.resize(static_cast<size_t>(m) + 1);
    ade_split_work& work = set.split;
    const size_t places = static_cast<size_t>(m);
    int* parent = ade_work_of(work.parent, places);
    int* local = ade_work_of(work.local, places);
    int* size = ade_work_of(work.size, places);
    int* row = set.row.data();

    // Each place's neighbours, read from the grid once for the set (their
    // cells too: the solve's faces read them at every sub-step, where the
    // grid's lists lie far apart).
    set.nbr.resize(4 * static_cast<size_t>(m));
    set.nbr_cell.resize(4 * static_cast<size_t>(m));
    int* nb = set.nbr.data();
    int* nbr_cell = set.nbr_cell.data();
    // The reads are scattered over the grid: a large set's run in parallel.
    parallel_for(0, m, amg_parallel(m), [&](int j) {
        const int c = cells[j];
        const int by[4] = {g.left[c], g.right[c], g.above[c], g.below[c]};
        std::copy_n(by, 4, nbr_cell + 4 * j);
        for (int e = 0; e < 4; ++e)
            nb[4 * j + e] = by[e] == 0                      ? -2
                            : place[by[e]] == ade_held_cell ? ade_held_cell
                                                            : std::max(place[by[e]], -1);
    });
    // The parts: places joined by their faces east and south. Each part's
    // root is its first place, in whatever order its faces are joined.
    const bool on_threads = amg_parallel(m);
    if (!parallel_by_blocks(m)) {
        for (int j = 0; j < m; ++j)
            parent[j] = j;
        for (int j = 0; j < m; ++j)
            for (const int t : {nb[4 * j + 1], nb[4 * j + 3]})
                if (t >= 0)
                    join(parent, j, t);
        for (int j = 0; j < m; ++j)
            parent[j] = root_of(parent, j);
    } else {
        // On two or more threads a large set's blocks of places join the
        // faces within them on all threads, each keeping those that leave it (at most two a place,
        // from twice its first place); these are joined on one thread, and
        // the places find their roots on all threads.
        const int blocks = amg_blocks(m);
        const auto block_end = [&](int b) { return std::min(m, (b + 1) * amg_block); };
        int* leaving = ade_work_of(work.leaving, 2 * places);
        set.block_counts.resize(static_cast<size_t>(blocks));
        int* count = set.block_counts.data();
        parallel_for(0, blocks, true, [&](int b) {
            const int lo = b * amg_block;
            const int hi = block_end(b);
            int* kept = leaving + 2 * lo;
            int k = 0;
            for (int j = lo; j < hi; ++j)
                parent[j] = j;
            for (int j = lo; j < hi; ++j)
                for (int f = 0; f < 2; ++f) {
                    const int t = nb[4 * j + 1 + 2 * f];
                    if (t >= hi || (t >= 0 && t < lo))
                        kept[k++] = 2 * j + f;
                    else if (t >= 0)
                        join(parent, j, t);
                }
            count[b] = k;
        });
        for (int b = 0; b < blocks; ++b) {
            const int* kept = leaving + 2 * b * amg_block;
            for (int k = 0; k < count[b]; ++k) {
                const int j = kept[k] >> 1;
                join(parent, j, nb[4 * j + 1 + 2 * (kept[k] & 1)]);
            }
        }
        int* found = ade_work_of(work.found, places);
        parallel_for(0, m, true, [&](int j) {
            int r = j;
            while (parent[r] != r)
                r = parent[r];
            found[j] = r;
        });
        parallel_for(0, m, true, [&](int j) { parent[j] = found[j]; });
    }
    parallel_for(0, m, on_threads, [&](int j) { size[j] = 0; });
    for (int j = 0; j < m; ++j)
        local[j] = size[parent[j]]++;
    // A part's root is its first place (rank 0); from here its own parent
    // entry holds the part's half-bandwidth, then its first direct row. The
    // widest of each place's faces east and south, on all threads for a
    // large set, is taken into its root's on one.
    int* wide = ade_work_of(work.wide, places);
    parallel_for(0, m, on_threads, [&](int j) {
        int w = 0;
        for (const int t : {nb[4 * j + 1], nb[4 * j + 3]})
            if (t >= 0)
                w = std::max(w, std::abs(local[t] - local[j]));
        wide[j] = w;
    });
    for (int j = 0; j < m; ++j)
        if (local[j] == 0)
            parent[j] = 0;
    const auto root = [&](int j) { return local[j] == 0 ? j : parent[j]; };
    for (int j = 0; j < m; ++j) {
        int& b = parent[root(j)];
        b = std::max(b, wide[j]);
    }

    order_parts(set, local, parent, size);

    // Direct parts in the order of their first cells, each taking its rows
    // in its own order; the other cells take the multigrid's rows in cell
    // order.
    set.part_ptr.assign(1, 0);
    set.part_band.clear();
    set.direct_work = 0;
    int direct = 0;
    for (int j = 0; j < m; ++j) {
        if (local[j] != 0)
            continue;
        const int band = parent[j];
        if (band > set.direct_band) {
            parent[j] = -1;
            continue;
        }
        set.part_band.push_back(band);
        set.direct_work += static_cast<long long>(size[j]) * (band + 1) * (band + 1);
        parent[j] = direct;
        direct += size[j];
        set.part_ptr.push_back(direct);
    }
    int amg = 0;
    for (int j = 0; j < m; ++j) {
        const int first = parent[root(j)];
        if (first < 0)
            row[j] = amg++;
        else
            row[j] = -1 - (first + local[j]);
    }
    set.amg_rows = amg;
    // The part of each direct row.
    set.drow_part.resize(static_cast<size_t>(direct));
    for (size_t k = 0; k + 1 < set.part_ptr.size(); ++k)
        std::fill(set.drow_part.begin() + set.part_ptr[k], set.drow_part.begin() + set.part_ptr[k + 1],
                  static_cast<int>(k));
    set.part_whole.assign(set.part_band.size(), 0);

    // The envelope of each direct part: the last row that row or column a
    // reaches (a part's rows and columns couple alike), from the first
    // neighbour of each row, then carried forward; and each part's work (a
    // pivot takes the rows and columns it reaches). The parts are
    // independent: a large set's on all threads.
    set.dreach.resize(static_cast<size_t>(direct));
    int* reach = set.dreach.data();
    int* owner = ade_work_of(work.owner, static_cast<size_t>(direct));
    parallel_for(0, m, on_threads, [&](int j) {
        if (row[j] < 0) {
            reach[-1 - row[j]] = local[j];
            owner[-1 - row[j]] = j;
        }
    });
    const int parts = static_cast<int>(set.part_band.size());
    set.part_work.resize(static_cast<size_t>(parts));
    const int* part_ptr = set.part_ptr.data();
    long long* part_work = set.part_work.data();
    parallel_for(0, parts, on_threads, [&](int k) {
        const int first = part_ptr[k];
        const int end = part_ptr[k + 1];
        for (int q = first; q < end; ++q) {
            const int j = owner[q];
            int nearest = local[j];
            for (int e = 0; e < 4; ++e)
                if (nb[4 * j + e] >= 0)
                    nearest = std::min(nearest, local[nb[4 * j + e]]);
            int& r = reach[first + nearest];
            r = std::max(r, local[j]);
        }
        long long work = 0;
        for (int q = first; q < end; ++q) {
            if (q > first)
                reach[q] = std::max(reach[q], reach[q - 1]);
            const long long across = reach[q] - (q - first) + 1;
            work += across * across;
        }
        part_work[k] = work;
    });

    // The places whose faces in from the west or the north come from a cell
    // outside the set: only those faces are the set's own to linearise.
    // Each such place's position in its list (read only for those places).
    set.outside_at.resize(2 * static_cast<size_t>(m));
    int* outside_at = set.outside_at.data();
    for (const ade_direction dir : {ade_x, ade_y}) {
        const int e = dir == ade_x ? 0 : 2;
        parallel_list(m, parallel_by_blocks(m), set.from_outside[dir], set.block_counts,
                      [&](int j) { return nb[4 * j + e] == -1; });
        const int* list = set.from_outside[dir].data();
        parallel_for(0, static_cast<int>(set.from_outside[dir].size()), on_threads,
                     [&](int k) { outside_at[2 * list[k] + dir] = k; });
    }

    // The last set's coarse levels serve this set when it changed little:
    // few of its multigrid cells are new to the multigrid, and few of the
    // last set's have left.
    set.keep_levels = false;
    if (amg > 0 && set.kept_sets < ade_keep_levels_sets && set.amg.levels >= 2 &&
        set.place_agg.size() == static_cast<size_t>(m)) {
        int fresh = 0;
        int stayed = 0;
        for (int j = 0; j < m; ++j)
            if (row[j] >= 0)
                ++(set.place_agg[static_cast<size_t>(j)] == -2 ? fresh : stayed);
        const int left = set.amg.level[0].m - stayed;
        set.keep_levels = stayed > 0 && fresh <= ade_keep_levels_share * amg &&
                          left <= ade_keep_levels_share * set.amg.level[0].m;
    }
    set.dcol.resize(4 * static_cast<size_t>(direct));
    set.dval.resize(4 * static_cast<size_t>(direct));
    set.ddiag.resize(static_cast<size_t>(direct));
    set.drhs.resize(static_cast<size_t>(direct));
    const size_t threads = static_cast<size_t>(omp_get_max_threads());
    if (set.band_work.size() < threads)
        set.band_work.resize(threads);
}
