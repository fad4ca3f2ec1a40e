// Line successive over-relaxation for the five-point groundwater
// equations: each row (or column) of active cells is solved exactly by the
// Thomas algorithm with the neighbouring lines held at their latest heads,
// then relaxed; sweeps repeat until the largest change falls below the
// limit. The sweeps work on a copy of the equations and heads laid out line
// by line, so that column lines read them in order too.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "core/error_state.h"
#include "subsurface/groundwater.h"
#include "subsurface/soil_tables.h"

bool gw_line_work_alloc(gw_line_work& w, int rows, int cols)
{
    const int n = std::max(rows, cols) + 2;
    if (w.a.size() >= n)
        return true;
    try {
        for (dvec* v : {&w.a, &w.b, &w.c, &w.d, &w.old})
            v->assign(n, 0.0);
    } catch (const std::bad_alloc&) {
        std::printf("Error: not enough memory for the groundwater line solver (%d entries).\n", n);
        error_set(err_stop);
        return false;
    }
    return true;
}

namespace
{

// The cell at place p of line `line` (0 when inactive): row lines run along
// a mask row, column lines down a mask column.
inline int cell_on(const imat& mask, bool rows, int line, int p)
{
    return rows ? mask[line][p] : mask[p][line];
}

// Lays the active cells out in line order and gathers their equations and
// heads there (see gw_line_work), in one pass over the grid; false when
// memory runs out.
bool lay_out(gw_line_work& w, const double* h, int lines, int length, bool rows, const gw_equations& eq,
             const imat& mask)
{
    // Cells are numbered 1 .. N, N at most lines x length.
    const int most = lines * length;
    try {
        if (w.line_start.size() < lines + 1)
            w.line_start.assign(lines + 1, 0);
        if (w.place_of.size() < most) {
            for (ivec* v : {&w.place_of, &w.cell_at, &w.before_at, &w.after_at})
                v->assign(most, 0);
            for (dvec* v : {&w.sub, &w.diag, &w.super, &w.across_before, &w.across_after, &w.rhs, &w.head})
                v->assign(most, 0.0);
        }
    } catch (const std::bad_alloc&) {
        std::printf("Error: not enough memory for the groundwater line solver (%d cells).\n", most);
        error_set(err_stop);
        return false;
    }
    // Coefficients along the line and across it.
    const double* sub = rows ? eq.left : eq.above;
    const double* super = rows ? eq.right : eq.below;
    const double* before = rows ? eq.above : eq.left;
    const double* after = rows ? eq.below : eq.right;
    int* place_of = w.place_of.data();
    int* cell_at = w.cell_at.data();
    int* before_at = w.before_at.data();
    int* after_at = w.after_at.data();
    int at = 0;
    for (int line = 1; line <= lines; ++line) {
        w.line_start[line] = at;
        for (int p = 1; p <= length; ++p) {
            const int k = cell_on(mask, rows, line, p);
            if (k <= 0)
                continue;
            place_of[k] = at;
            cell_at[at] = k;
            // The neighbour in the line before was laid out already; this
            // cell is its neighbour in the line after.
            const int kb = cell_on(mask, rows, line - 1, p);
            before_at[at] = kb > 0 ? place_of[kb] : -1;
            if (kb > 0)
                after_at[place_of[kb]] = at;
            after_at[at] = -1;
            w.sub[at] = sub[k];
            w.diag[at] = eq.diag[k];
            w.super[at] = super[k];
            w.across_before[at] = before[k];
            w.across_after[at] = after[k];
            w.rhs[at] = eq.rhs[k];
            w.head[at] = h[k];
            ++at;
        }
    }
    w.line_start[lines + 1] = at;
    return true;
}

// One line: gathers its equations, solves them and relaxes the heads;
// returns the largest change before relaxation (0 for a line without
// active cells).
double solve_line(gw_line_work& w, double omega, int line)
{
    const int first = w.line_start[line];
    const int m = w.line_start[line + 1] - first;
    if (m == 0)
        return 0.0;
    double* a = w.a.data();
    double* b = w.b.data();
    double* c = w.c.data();
    double* d = w.d.data();
    double* h = w.head.data();
    const int* before_at = w.before_at.data() + first;
    const int* after_at = w.after_at.data() + first;
    for (int i = 1; i <= m; ++i) {
        const int at = first + i - 1;
        double r = w.rhs[at];
        if (before_at[i - 1] >= 0)
            r -= w.across_before[at] * h[before_at[i - 1]];
        if (after_at[i - 1] >= 0)
            r -= w.across_after[at] * h[after_at[i - 1]];
        c[i] = w.sub[at];
        b[i] = w.diag[at];
        a[i] = w.super[at];
        d[i] = r;
    }
    // Coefficients toward a gap in the line couple nothing.
    c[1] = 0.0;
    a[m] = 0.0;
    tridiag_solve(1, m, a, b, c, d);
    double e = 0.0;
    for (int i = 1; i <= m; ++i) {
        double& head = h[first + i - 1];
        const double old = head;
        const double x = d[i];
        head = old + omega * (x - old);
        const double change = std::fabs(x - old);
        if (change > e || std::isnan(change))
            e = std::isnan(change) ? change : std::max(e, change);
    }
    return e;
}

// The sweeps over the laid-out lines; the sweeps made, or -1 at the limit.
int sweep_lines(gw_line_work& w, double omega, int lines, double eps, int order)
{
    for (int sweep = 1; sweep <= gw_sweep_limit; ++sweep) {
        double e = 1e-20;
        for (int i = 1; i <= lines; ++i) {
            const int line = order == 1 ? i : lines + 1 - i;
            const double le = solve_line(w, omega, line);
            if (std::isnan(le)) {
                e = le;
                break;
            }
            e = std::max(e, le);
        }
        // A head that is not a number ends the sweeps; the caller's check
        // of the heads reports it.
        if (std::isnan(e) || e < eps)
            return sweep;
    }
    return -1;
}

} // namespace

int gw_line_sor(double* head, double omega, int rows, int cols, const gw_equations& eq, double eps,
                gw_line_work& w, int order, int direction, const imat& mask)
{
    if (!(eps > 0.0)) {
        std::printf(
            "Error: the groundwater line solver needs a positive convergence limit (GW_LSOR_CON), not %g.\n",
            eps);
        error_set(err_stop);
        return -1;
    }
    const bool by_rows = direction == 1;
    const int lines = by_rows ? rows : cols;
    const int length = by_rows ? cols : rows;
    // Column lines would step through the row-major cells a row apart for
    // every equation of every sweep; laid out in line order once per solve,
    // each sweep reads them in order.
    if (!lay_out(w, head, lines, length, by_rows, eq, mask))
        return -1;
    const int sweeps = sweep_lines(w, omega, lines, eps, order);
    const int placed = w.line_start[lines + 1];
    for (int at = 0; at < placed; ++at)
        head[w.cell_at[at]] = w.head[at];
    if (sweeps < 0) {
        std::printf(
            "Error: the groundwater line solver did not converge within %d sweeps (GW_LSOR_CON %g).\n",
            gw_sweep_limit, eps);
        error_set(err_stop);
    }
    return sweeps;
}
