// The stage and extent of the overland lakes after a time step's inflow.
// A rising lake spreads over the neighbours whose water surface it
// overtops, taking their water; a falling lake gives back the cells it
// took beyond its initial extent. The lakes are handled one after another
// in number order, so a cell taken by one lake is no longer free for the
// lakes after it.
#include "overland/lakes/olake_extent.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr double level_tolerance = 0.0001; // m: keys this close form one level group
constexpr double smallest_spread = 1e-10;  // m

// Level groups of the sorted list: the first key of each group and the
// number of entries up to and including it. Keys run upward (rising) or
// downward (falling) from the first entry.
void level_groups(const std::vector<lake_candidate>& list, olake_work& w)
{
    w.levels.clear();
    w.counts.clear();
    for (const lake_candidate& c : list) {
        if (w.levels.empty() || std::fabs(c.key - w.levels.back()) >= level_tolerance) {
            w.levels.push_back(c.key);
            w.counts.push_back(w.counts.empty() ? 1 : w.counts.back() + 1);
        } else {
            ++w.counts.back();
        }
    }
}

// Candidates of a rising lake that takes B over the candidates grouped in
// w: those of the groups its stage reaches, the first `joined` in key
// order. Past the last group the lake takes every candidate.
int rising_joined(double s, int C, double B, double area, const olake_work& w)
{
    const size_t G = w.levels.size();
    double V = (w.levels[0] - s) * C * area;
    size_t M = 0;
    for (; M + 1 < G; ++M) {
        const double next = V + (C + w.counts[M]) * (w.levels[M + 1] - w.levels[M]) * area;
        if (next > B)
            break;
        V = next;
    }
    return w.counts[M];
}

// The stage at which the lake's C cells at stage s and the first `joined`
// candidates hold B more, each candidate filled from the level its own
// water gives it (the water stands on its open part). The groups only
// choose the candidates: their levels lie up to 0.0001 m from the group's
// first, and a stage worked out from that level left the lake's volume off
// what its stage stands for by as much over each cell.
double rising_stage(const olake_grid& g, double s, int C, double B, const std::vector<lake_candidate>& list,
                    int joined)
{
    double levels = C * s;
    for (int n = 0; n < joined; ++n) {
        const int c = list[static_cast<size_t>(n)].cell;
        levels += g.z[c] + g.open(c) * g.h[c];
    }
    return (B / (g.dx * g.dx) + levels) / (C + joined);
}

// The free neighbours of the lake whose cells list from `first` whose
// water surface lies below D, each cell once. A cell whose ground lies
// below the lake's initial stage lies beyond its rim: the lake spills
// into it over the land and does not take it, for the lake, never falling
// below its initial stage, would feed it without end. Nor is the outlet
// taken: it drains its own depth, which a lake's cell does not hold, so
// the lake spills onto it instead. Nor is a cell whose water stands below
// the highest ground the lake holds (a sill it has taken, beyond which
// the land falls again): taken, it would draw the stage below that
// ground, and the lake spills onto it over the land.
void rising_candidates(const olake_grid& g, int first, const int* next, double D, double floor,
                       std::vector<lake_candidate>& list)
{
    list.clear();
    double sill = floor;
    for (int i = first; i != 0; i = next[i])
        sill = std::max(sill, g.z[i]);
    for (int i = first; i != 0; i = next[i]) {
        const int nb[4] = {g.above[i], g.right[i], g.below[i], g.left[i]};
        const int code[4] = {1, 2, 4, 8};
        for (int k = 0; k < 4; ++k) {
            const int j = nb[k];
            if (j == 0 || j == g.outlet || g.current[j] != 0 || (g.dike && (g.dike[i] & code[k])) ||
                g.z[j] < floor)
                continue;
            const double key = g.z[j] + g.h[j];
            if (key >= sill && key < D)
                list.push_back({key, j});
        }
    }
    // A cell reached across two sides counts once.
    std::sort(list.begin(), list.end(),
              [](const lake_candidate& a, const lake_candidate& b) { return a.cell < b.cell; });
    list.erase(std::unique(list.begin(), list.end(),
                           [](const lake_candidate& a, const lake_candidate& b) { return a.cell == b.cell; }),
               list.end());
    sort2(list);
}

// Takes out of lake u's list the cells the map no longer gives it.
void unlink_released(const olake_grid& g, int u, int& first, int* next)
{
    int prev = 0;
    for (int i = first; i != 0;) {
        const int after = next[i];
        if (g.current[i] != u) {
            if (prev)
                next[prev] = after;
            else
                first = after;
            next[i] = 0;
        } else {
            prev = i;
        }
        i = after;
    }
}

// Adds the cells of list[0..m), in cell order, to a lake's list.
void link_taken(const std::vector<lake_candidate>& list, int m, int& first, int* next)
{
    int prev = 0;
    int at = first;
    for (int n = 0; n < m; ++n) {
        const int c = list[static_cast<size_t>(n)].cell;
        while (at != 0 && at < c) {
            prev = at;
            at = next[at];
        }
        next[c] = at;
        if (prev)
            next[prev] = c;
        else
            first = c;
        prev = c;
    }
}

} // namespace

void olake_link_cells(int n, const int* current, int lakes, int* first, int* next)
{
    for (int k = 0; k <= lakes; ++k)
        first[k] = 0;
    next[0] = 0;
    // From the last cell back, each put at the head of its lake's list.
    for (int i = n; i >= 1; --i) {
        const int k = current[i];
        if (k >= 1 && k <= lakes) {
            next[i] = first[k];
            first[k] = i;
        } else {
            next[i] = 0;
        }
    }
}

void olake_extent(const olake_grid& g, std::vector<ov_lake>& lakes, double& inflow_total,
                  double& outflow_total, olake_work& w)
{
    const double area = g.dx * g.dx;
    const int count = static_cast<int>(lakes.size()) - 1;
    int* first = g.first;
    int* next = g.next;
    if (!first || !next) {
        w.first.assign(static_cast<size_t>(std::max(count, 0)) + 1, 0);
        w.next.assign(static_cast<size_t>(g.n) + 1, 0);
        first = w.first.data();
        next = w.next.data();
        olake_link_cells(g.n, g.current, count, first, next);
    }
    for (int u = 1; u <= count; ++u) {
        ov_lake& L = lakes[static_cast<size_t>(u)];
        const int C = L.num_cells;
        if (C <= 0)
            continue; // a lake without cells receives nothing
        const double rain = L.step_rain;
        const double B = L.volume_in + rain;
        // The rain is already in the inflow total.
        auto book = [&](double gained) {
            const double x = gained - rain;
            if (x >= 0.0)
                inflow_total += x;
            else
                outflow_total -= x;
        };
        const double a = B / (C * area);
        const double D = L.stage + a;

        if (D < L.stage_init || std::fabs(a) < smallest_spread) {
            // Below the initial stage the lake is held there, the water
            // already moved staying booked, and gives back the added cells
            // that stand above it. A spread too small to move a cell still
            // moves the stage, which else fell behind the volume step after
            // step.
            if (D >= L.stage_init)
                L.stage = D;
            if (D < L.stage_init) {
                L.stage = L.stage_init;
                for (int i = first[u]; i != 0; i = next[i]) {
                    if (g.initial[i] < 1 && g.z[i] > L.stage) {
                        g.current[i] = 0;
                        --L.num_cells;
                    }
                }
                unlink_released(g, u, first[u], next);
            }
            L.volume += B;
            book(B);
            continue;
        }

        if (a > 0.0) {
            rising_candidates(g, first[u], next, D, L.stage_init, w.candidates);
            if (w.candidates.empty()) {
                L.stage = D;
                L.volume += B;
                book(B);
                continue;
            }
            level_groups(w.candidates, w);
            const int joined = rising_joined(L.stage, C, B, area, w);
            const double O = rising_stage(g, L.stage, C, B, w.candidates, joined);
            // The lake takes the candidates whose water surface it rose
            // over, as its stage counts them: a cell whose ground lies below
            // the stage but whose water stands above it (a held boundary
            // surface, a deep pool) stays land and flows in over its faces.
            // Taken, its water above the stage was booked to the lake while
            // the stage left it out.
            double W = 0.0;
            for (int n = 0; n < joined; ++n) {
                const lake_candidate& c = w.candidates[static_cast<size_t>(n)];
                W += area * g.open(c.cell) * g.h[c.cell];
                g.h[c.cell] = 0.0;
                g.current[c.cell] = u;
                ++L.num_cells;
            }
            std::sort(w.candidates.begin(), w.candidates.begin() + joined,
                      [](const lake_candidate& a, const lake_candidate& b) { return a.cell < b.cell; });
            link_taken(w.candidates, joined, first[u], next);
            L.stage = O;
            L.volume += B + W;
            book(B + W);
            continue;
        }

        // Falling lake: it gives back its added cells from the highest
        // ground down while that ground stands above the stage its water
        // gives over the cells it keeps. A released cell's water over its
        // ground stays in the lake, so each release lowers that stage.
        book(B);
        std::vector<lake_candidate>& list = w.candidates;
        list.clear();
        for (int i = first[u]; i != 0; i = next[i])
            if (g.initial[i] < 1)
                list.push_back({-g.z[i], i}); // highest ground first
        sort2(list);
        double rise = B / area; // (cells kept) x (new stage - stage)
        int kept = C;
        size_t released = 0;
        while (released < list.size() && kept > 1 && -list[released].key > L.stage + rise / kept) {
            rise += L.stage + list[released].key;
            --kept;
            ++released;
        }
        double O = L.stage + rise / kept;
        if (O < L.stage_init)
            O = L.stage_init;
        for (size_t r = 0; r < released; ++r) {
            g.current[list[r].cell] = 0;
            --L.num_cells;
        }
        if (released > 0)
            unlink_released(g, u, first[u], next);
        L.stage = O;
        L.volume += B;
    }
}
