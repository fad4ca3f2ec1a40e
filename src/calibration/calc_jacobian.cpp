// Finite-difference Jacobian: one model run per two-point column, two per
// three-point column; the secant method recomputes only cyclic columns.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "calibration/numerical_routines.h"
#include "calibration/slm_routines.h"

namespace
{

// Scans the groups 1..npargp for one whose name matches the parameter's group word; it returns
// null when none does, and runs_for then gives the parameter two-point differences.
const pest_param_group* group_of(const pest_control& pc, const pest_param& p)
{
    for (int g = 1; g <= pc.npargp; ++g)
        if (pc.param_groups[g].name == p.group)
            return &pc.param_groups[g];
    return nullptr;
}

// Runs per column by the group's FORCEN word.
int runs_for(const pest_param_group* g, int three_point)
{
    if (!g)
        return 1; // no group: two-point differences
    if (g->forcen == "always_2")
        return 1;
    if (g->forcen == "switch")
        return three_point ? 2 : 1;
    // Any other FORCEN word gets a three-point column of two runs, whatever three_point says.
    return 2;
}

// Returns a reference, so callers can write the selected value set in place; any selector other
// than the two perturbed sets picks the current value.
double& chosen(pest_param& p, pest_values which)
{
    if (which == pest_values::perturbed1)
        return p.perturbed1;
    if (which == pest_values::perturbed2)
        return p.perturbed2;
    return p.value;
}

// Prints the count and backspaces over the whole text, so the next count overwrites it on the same
// line; back is the text's length, 16 characters plus the digits (17 for run 7). From 10000 runs
// on, nothing is printed.
void progress(int run)
{
    if (run >= 10000)
        return;
    std::printf("%d runs completed.", run);
    const int back = run < 10 ? 17 : run < 100 ? 18 : run < 1000 ? 19 : 20;
    for (int i = 0; i < back; ++i)
        std::putchar('\b');
    std::fflush(stdout);
    progress_text_shown(true);
}

} // namespace

// Must run after the perturbed parameter's own value is written, as CalcJacobian does. A tied
// parameter takes tie_ratio times its parent's value in the same set (through natural_value),
// stored as log10 when the tied parameter is log-transformed; a tie with parent 0 is left alone.
void SetTiedValues(pest_control& pc, pest_values which)
{
    for (int i = 1; i <= pc.npar; ++i) {
        pest_param& t = pc.params[i];
        if (!is_tied(t) || t.parent == 0)
            continue;
        pest_param& parent = pc.params[t.parent];
        const double v = t.tie_ratio * natural_value(parent, chosen(parent, which));
        chosen(t, which) = is_log(t) ? std::log10(v) : v;
    }
}

// Steps by frac of the magnitude: with x = -2 and frac 0.01 the result is -1.98, and with x = 0 it
// is 0.01. A log parameter steps its natural value and returns the log10, so the log value moves
// by log10(1.01), about 0.0043.
double perturbed_value(const pest_param& p, double x, double frac)
{
    if (is_log(p)) {
        // Natural values of a log parameter are positive: a relative step
        // is always possible and stays small.
        const double v = std::pow(10.0, x);
        return std::log10(v + frac * v);
    }
    return x == 0.0 ? frac : x + frac * std::fabs(x);
}

namespace
{

bool within(const pest_param& p, double v)
{
    return v >= p.lower && v <= p.upper;
}

} // namespace

// Tries +1% first and -1% when that passes the upper bound; at the upper bound it steps down,
// clipped to the lower bound. With x = 5 and upper 5.02, up is 5.05, so 4.95 is returned. The
// result equals x only when a bound sits at x, which CalcJacobian takes as no room.
double two_point_value(const pest_param& p)
{
    const double x = p.value;
    if (p.at_upper) {
        const double x1 = perturbed_value(p, x, -0.01);
        return x1 < p.lower ? p.lower : x1;
    }
    const double up = perturbed_value(p, x, 0.01);
    if (up <= p.upper)
        return up;
    const double down = perturbed_value(p, x, -0.01);
    if (down >= p.lower)
        return down;
    // Bounds closer than a step on both sides: the model never gets a value
    // outside them, so the step goes to the bound farther away.
    return p.upper - x >= x - p.lower ? p.upper : p.lower;
}

// Puts x1 at +1% and x2 at -1% when both fit. Near a bound both move to one side: past the upper
// bound they become -1% and -2%, past the lower bound +2% and +1%. x1 equals x2 only when the
// bounds leave no room on either side.
void three_point_values(const pest_param& p, double& x1, double& x2)
{
    const double x = p.value;
    if (p.at_upper) {
        x1 = perturbed_value(p, x, -0.01);
        x2 = perturbed_value(p, x, -0.02);
    } else if (p.at_lower) {
        x1 = perturbed_value(p, x, 0.01);
        x2 = perturbed_value(p, x, 0.02);
    } else {
        x1 = perturbed_value(p, x, 0.01);
        x2 = perturbed_value(p, x, -0.01);
        if (x1 > p.upper) {
            x1 = perturbed_value(p, x, -0.01);
            x2 = perturbed_value(p, x, -0.02);
        }
        if (x2 < p.lower) {
            x2 = perturbed_value(p, x, 0.01);
            x1 = perturbed_value(p, x, 0.02);
        }
    }
    if (within(p, x1) && within(p, x2))
        return;
    // No layout of the steps fits between the bounds: the points go to the
    // bounds themselves (both when x lies between them, else the one with
    // room and halfway to it), so the model never runs outside them.
    const double room_up = std::max(p.upper - x, 0.0), room_down = std::max(x - p.lower, 0.0);
    // For example, with x = 1 and bounds 0.995 and 1.005, every layout overshoots, so x1 = 1.005
    // and x2 = 0.995.
    if (room_up > 0.0 && room_down > 0.0) {
        x1 = p.upper;
        x2 = p.lower;
    } else if (room_up > 0.0) {
        x1 = p.upper;
        x2 = x + 0.5 * room_up;
    } else if (room_down > 0.0) {
        x1 = p.lower;
        x2 = x - 0.5 * room_down;
    } else {
        x1 = x2 = x;
    }
}

// Fills cols with parameter indices into pc.params, not column positions, and returns how many it
// chose. Method 0, the first iteration, or a full update forced by the phi ratio takes every
// adjustable parameter. Otherwise up to cyclic_columns adjustable parameters are taken in a cycle,
// and last_cyclic is updated so that the next iteration goes on after the last one taken.
int JacobianColumns(const pest_control& pc, const int* adjustable, int iteration, int& last_cyclic,
                    std::vector<int>& cols)
{
    cols.clear();
    const int n = pc.num_adjustable;
    const bool ratio_over = pc.phi_ratio > pc.full_update_threshold;
    const bool full_by_ratio = pc.full_update == 1 && ratio_over;
    // SLM without cyclic columns: no column while phi falls; the first
    // iteration's ratio (phi over 0) always exceeds the threshold, so the
    // search starts from a whole Jacobian.
    if (pc.method == 1 && pc.cyclic_columns == 0 && !ratio_over)
        return 0;
    if (pc.method == 0 || iteration == 1 || full_by_ratio) {
        for (int c = 1; c <= n; ++c)
            cols.push_back(adjustable[c]);
        return static_cast<int>(cols.size());
    }
    // Resumes after the last cyclic column, or at 1 when there is none or it was the last
    // parameter. With npar 5, two cyclic columns and last_cyclic 4, it takes 5 and then wraps to
    // 1.
    int p = (last_cyclic >= 1 && last_cyclic < pc.npar) ? last_cyclic + 1 : 1;
    const int want = std::min(pc.cyclic_columns, n);
    // The scan stops after npar parameters, so too few adjustable ones cannot make it loop
    // forever.
    for (int scanned = 0; static_cast<int>(cols.size()) < want && scanned < pc.npar; ++scanned) {
        if (is_adjustable(pc.params[p])) {
            cols.push_back(p);
            last_cyclic = p;
        }
        p = p == pc.npar ? 1 : p + 1;
    }
    return static_cast<int>(cols.size());
}

// Prefix-flagged parameters are left out because they get zero columns and no run. The return
// value is always 0; the count is the runs printed before the loop.
int CountJacobianRuns(const pest_control& pc, int three_point, const std::vector<int>& cols, int& runs)
{
    runs = 0;
    for (int p : cols)
        if (!pc.params[p].prefix)
            runs += runs_for(group_of(pc, pc.params[p]), three_point);
    return 0;
}

// Reads simulated[0] of each observation as the model's result at the current values, so it must
// hold those on entry. Each run writes its outputs to slot 1 or 2, and each column is written at
// the parameter's position in adjustable. A nonzero run code ends the calculation and is returned
// as it stands.
int CalcJacobian(pest_control& pc, const int* adjustable, double** jac, int& model_calls, int three_point,
                 int iteration, int& last_cyclic, const pest_model_call& model)
{
    // Prefix-flagged parameters have zero columns in every iteration.
    for (int c = 1; c <= pc.num_adjustable; ++c)
        if (pc.params[adjustable[c]].prefix)
            for (int r = 1; r <= pc.nobs; ++r)
                jac[r][c] = 0.0;

    std::vector<int> cols;
    JacobianColumns(pc, adjustable, iteration, last_cyclic, cols);
    int runs = 0;
    CountJacobianRuns(pc, three_point, cols, runs);
    std::printf("Calculating Jacobian matrix: running model %d times ...\n", runs);

    // The user's stop request is looked at after each run, as after a
    // lambda trial: with many parameters the Jacobian's runs are most of
    // an iteration's.
    int run = 0;
    for (int p : cols) {
        pest_param& par = pc.params[p];
        if (par.prefix)
            continue;
        // The column is the parameter's position in adjustable, because jac's columns follow that
        // order and not the parameter numbers.
        int c = 1;
        while (adjustable[c] != p)
            ++c;
        const pest_param_group* g = group_of(pc, par);
        // Every perturbed copy is reset to the current values, so the run differs from the base
        // only in this parameter and its ties; otherwise the previous column's step would carry
        // over.
        for (int i = 1; i <= pc.npar; ++i)
            pc.params[i].perturbed1 = pc.params[i].perturbed2 = pc.params[i].value;
        const double x = par.value;
        // A parameter pinned between its bounds gets a column of zeros and
        // no run.
        const auto no_room = [&] {
            std::printf("Parameter %s has no room between its bounds for a derivative step: its column is 0.\n",
                        par.name.c_str());
            for (int r = 1; r <= pc.nobs; ++r)
                jac[r][c] = 0.0;
        };
        if (runs_for(g, three_point) == 1) {
            const double x1 = two_point_value(par);
            if (x1 == x) {
                no_room();
                continue;
            }
            par.perturbed1 = x1;
            SetTiedValues(pc, pest_values::perturbed1);
            const int rc = model(pc, pest_values::perturbed1, 1);
            ++model_calls;
            progress(++run);
            if (rc != 0) {
                end_progress_text();
                return rc;
            }
            CheckStopFile();
            // Forward difference against the base run. Results 10 and 10.5 with x1 - x = 0.05 give
            // 10.
            for (int r = 1; r <= pc.nobs; ++r)
                jac[r][c] = (pc.obs[r].simulated[1] - pc.obs[r].simulated[0]) / (x1 - x);
            continue;
        }
        // The whole calculation stops with code 1, and the columns left are not computed.
        if (g->dermthd == "best_fit") {
            std::printf("\nThe toolbox does not support the 'best_fit' method\n");
            std::printf("of three point derivatives calculation.\n\n");
            std::printf("The toolbox does support the 'outside_pts' and\n");
            std::printf("'parabolic' methods of three point derivatives calculation.\n\n");
            std::printf("If you are using three point derivatives calculation,\n");
            std::printf("please alter DERMTHD in the control file accordingly.\n");
            return 1;
        }
        const bool parabolic = g->dermthd == "parabolic";
        // Any other DERMTHD word leaves the column as it was, without a run.
        if (!parabolic && g->dermthd != "outside_pts")
            continue;
        double x1 = 0.0, x2 = 0.0;
        three_point_values(par, x1, x2);
        if (x1 == x2) {
            no_room();
            continue;
        }
        par.perturbed1 = x1;
        par.perturbed2 = x2;
        SetTiedValues(pc, pest_values::perturbed1);
        SetTiedValues(pc, pest_values::perturbed2);
        int rc = model(pc, pest_values::perturbed1, 1);
        ++model_calls;
        progress(++run);
        if (rc != 0) {
            end_progress_text();
            return rc;
        }
        CheckStopFile();
        rc = model(pc, pest_values::perturbed2, 2);
        ++model_calls;
        progress(++run);
        if (rc != 0) {
            end_progress_text();
            return rc;
        }
        CheckStopFile();
        // These 3 x 3 working matrices are built for each column and freed after its rows are
        // done.
        double** a = matrix(1, 3, 1, 3);
        double** b = matrix(1, 3, 1, 1);
        double** sol = matrix(1, 3, 1, 1);
        bool reported = false;
        for (int r = 1; r <= pc.nobs; ++r) {
            const pest_obs& o = pc.obs[r];
            // Central difference between the two perturbed runs, without the base point; it is the
            // outside_pts result and the fallback of the parabola.
            const double outside = (o.simulated[1] - o.simulated[2]) / (x1 - x2);
            if (!parabolic) {
                jac[r][c] = outside;
                continue;
            }
            // Fits y = a t^2 + b t + c through the three points. The slope at x is 2 a x + b,
            // which is sol[1] and sol[2]. The NaN presets make a solve that does not write them
            // show as singular.
            const double t[4] = {0.0, x2, x, x1};
            const double y[4] = {0.0, o.simulated[2], o.simulated[0], o.simulated[1]};
            for (int i = 1; i <= 3; ++i) {
                a[i][1] = t[i] * t[i];
                a[i][2] = t[i];
                a[i][3] = 1.0;
                b[i][1] = y[i];
                sol[i][1] = std::numeric_limits<double>::quiet_NaN();
            }
            dmsolve3(a, 3, b, sol);
            if (std::isnan(sol[1][1]) || std::isnan(sol[2][1])) {
                if (!reported)
                    std::printf("The parabola through the derivative points of %s is singular: the outside "
                                "points give its derivatives.\n",
                                par.name.c_str());
                reported = true;
                jac[r][c] = outside;
            } else {
                jac[r][c] = 2.0 * sol[1][1] * x + sol[2][1];
            }
        }
        free_matrix(a, 1, 1);
        free_matrix(b, 1, 1);
        free_matrix(sol, 1, 1);
    }
    // Ends the line of the progress counter.
    std::printf("\n\n");
    progress_text_shown(false);
    return 0;
}
