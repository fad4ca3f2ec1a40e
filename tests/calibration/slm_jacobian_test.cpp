/*
 * Tests the calibration search's Jacobian routines: where perturbation points fall near bounds,
 * which columns an iteration recomputes, how accurate the finite differences are, the Broyden
 * update and full Gauss-Newton convergence. The problem helper builds a two-parameter pest_control
 * and wraps a plain residual function as a pest_model_call, which reads current or perturbed
 * values and writes simulated outputs into the slot it is given. Every test that calls
 * CalcJacobian first runs the model at the current values into slot 0. Screen output from the
 * routines is captured so it stays out of the test log.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calibration/numerical_routines.h"
#include "calibration/slm_routines.h"

namespace
{

// Builds a pest_param with the group defaulting to "g", the only group that problem defines.
pest_param param(const char* name, const char* transform, double value, double lower, double upper,
                 const char* group = "g")
{
    pest_param p;
    p.name = name;
    p.transform = transform;
    p.value = value;
    p.lower = lower;
    p.upper = upper;
    p.group = group;
    return p;
}

// A problem of two parameters and its residual functions as the model.
struct problem {
    pest_control pc;
    std::vector<int> adjustable;
    std::function<void(const double*, double*)> f; // x[1..2] -> outputs[1..nobs]

    // Starts at x1 = -1.2, x2 = 1.0 with bounds of ±10. Element 0 of params, param_groups and obs
    // stays empty because these arrays are indexed from 1. The caller picks forcen and dermthd, so
    // one problem type covers every derivative method tested.
    problem(int nobs, std::function<void(const double*, double*)> fn, const char* forcen = "always_2",
            const char* dermthd = "outside_pts")
        : f(std::move(fn))
    {
        pc.npar = 2;
        pc.params = {{}, param("x1", "none", -1.2, -10, 10), param("x2", "none", 1.0, -10, 10)};
        pc.npargp = 1;
        pc.param_groups = {{}, {"g", "relative", 0.01, 0.0, forcen, 2.0, dermthd}};
        pc.nobs = nobs;
        // Sized nobs + 1 so that obs[1..nobs] exist, each with weight 1.
        pc.obs.assign(nobs + 1, pest_obs());
        for (int i = 1; i <= nobs; ++i)
            pc.obs[i].weight = 1.0;
        pc.rlamfac = 2.0;
        ClassifyParameters(pc);
        // Three entries because index 0 is unused. The list is filled only after
        // ClassifyParameters has run on the same parameters.
        adjustable.assign(3, 0);
        ListAdjustableParameters(pc, adjustable.data());
    }

    // The lambda captures this, so it must not outlive the problem. Any `which` other than current
    // or perturbed1 reads perturbed2. The run always reports success (0).
    pest_model_call model()
    {
        return [this](pest_control& c, pest_values which, int slot) {
            double x[3];
            for (int j = 1; j <= 2; ++j)
                x[j] = which == pest_values::current      ? c.params[j].value
                       : which == pest_values::perturbed1 ? c.params[j].perturbed1
                                                          : c.params[j].perturbed2;
            std::vector<double> out(c.nobs + 1);
            f(x, out.data());
            for (int i = 1; i <= c.nobs; ++i)
                c.obs[i].simulated[slot] = out[i];
            return 0;
        };
    }
};

// The expectations show a step of 0.01 times the value. At 5.0 with upper bound 5.02, the step up
// to 5.05 would cross the bound, so the point goes down to 4.95. At value 0 the step is still
// 0.01, not 0.
TEST(SlmJacobian, PerturbationPointsNearBoundsAndAtZero)
{
    EXPECT_DOUBLE_EQ(two_point_value(param("p", "none", 5.0, 0.0, 5.02)), 4.95);
    EXPECT_DOUBLE_EQ(two_point_value(param("p", "none", 0.0, -1.0, 1.0)), 0.01);
    pest_param at_upper = param("p", "none", 0.0, 0.0, 0.0);
    at_upper.at_upper = 1;
    EXPECT_DOUBLE_EQ(two_point_value(at_upper), 0.0); // no room: the column is 0, no division
    double x1 = 0.0, x2 = 0.0;
    three_point_values(param("p", "none", 0.0, -1.0, 1.0), x1, x2);
    EXPECT_DOUBLE_EQ(x1, 0.01);
    EXPECT_DOUBLE_EQ(x2, -0.01);
    // A log parameter steps in natural units, even far below 1e-8.
    const double tiny = perturbed_value(param("k", "log", -12.0, -20.0, 0.0), -12.0, 0.01);
    EXPECT_NEAR(tiny, std::log10(1.01e-12), 1e-12);
}

// Bounds closer than the steps: no derivative point leaves them, whichever
// side the step would take (the model may refuse a value beyond a bound).
TEST(SlmJacobian, PerturbationPointsStayWithinTightBounds)
{
    // Each case gives the expected two-point value and both three-point values. Held at its upper
    // bound, 1.0 with lower bound 0.985 steps down to 0.99 for two points. For three points it
    // uses 0.985 and the midpoint 0.9925.
    struct bound_case {
        const char* what;
        pest_param p;
        int at; // 1 held at its upper bound, -1 at its lower
        double two, three1, three2;
    } cases[] = {
        {"tight both sides", param("p", "none", 5.0, 4.96, 5.02), 0, 4.96, 5.02, 4.96},
        {"0 between 0 and 0.005", param("p", "none", 0.0, 0.0, 0.005), -1, 0.005, 0.005, 0.0025},
        {"held at the upper bound", param("p", "none", 1.0, 0.985, 1.0), 1, 0.99, 0.985, 0.9925},
        {"held at the lower bound", param("p", "none", 1.0, 1.0, 1.015), -1, 1.01, 1.015, 1.0075},
        {"log, tight", param("n", "log", std::log10(0.0501), std::log10(0.0497), std::log10(0.0502)), 0,
         std::log10(0.0497), std::log10(0.0502), std::log10(0.0497)},
        {"no room", param("p", "none", 2.0, 2.0, 2.0), 0, 2.0, 2.0, 2.0},
    };
    for (bound_case& c : cases) {
        // param() leaves both flags at their defaults, so each case sets them from `at` before the
        // calls.
        c.p.at_upper = c.at == 1;
        c.p.at_lower = c.at == -1;
        EXPECT_DOUBLE_EQ(two_point_value(c.p), c.two) << c.what;
        double x1 = 0.0, x2 = 0.0;
        three_point_values(c.p, x1, x2);
        EXPECT_DOUBLE_EQ(x1, c.three1) << c.what;
        EXPECT_DOUBLE_EQ(x2, c.three2) << c.what;
    }

    // The column from such points: exact for a line, and 0 with no room,
    // without a model run.
    for (const char* dermthd : {"outside_pts", "parabolic"}) {
        // y = 4·x1 − x2 is linear, so any two points inside the bounds give exactly 4. x2's bounds
        // are equal, so it gets no runs.
        problem pb(
            1, [](const double* x, double* y) { y[1] = 4.0 * x[1] - x[2]; }, "always_3", dermthd);
        pb.pc.params[1] = param("x1", "none", 5.0, 4.96, 5.02);
        pb.pc.params[2] = param("x2", "none", 1.0, 1.0, 1.0);
        int seen_outside = 0;
        // Counts perturbed x1 values outside [4.96, 5.02] before passing the run on to the
        // ordinary model. Any value other than perturbed1 is read from perturbed2.
        pest_model_call counted = [&](pest_control& c, pest_values which, int slot) {
            const double v =
                which == pest_values::perturbed1 ? c.params[1].perturbed1 : c.params[1].perturbed2;
            seen_outside += v < 4.96 || v > 5.02;
            return pb.model()(c, which, slot);
        };
        pb.model()(pb.pc, pest_values::current, 0);
        double** jac = matrix(1, 1, 1, 2);
        // Preset to 99 so that the expected 0 shows the no-room column was written, not left
        // alone.
        jac[1][2] = 99.0;
        int calls = 0, last = 0;
        testing::internal::CaptureStdout();
        ASSERT_EQ(CalcJacobian(pb.pc, pb.adjustable.data(), jac, calls, 0, 1, last, counted), 0);
        const std::string shown = testing::internal::GetCapturedStdout();
        EXPECT_EQ(seen_outside, 0) << dermthd;
        // Two runs, both for x1's three-point column; x2 adds none.
        EXPECT_EQ(calls, 2) << dermthd;
        EXPECT_NEAR(jac[1][1], 4.0, 1e-9) << dermthd;
        EXPECT_EQ(jac[1][2], 0.0) << dermthd;
        EXPECT_NE(shown.find("Parameter x2 has no room between its bounds"), std::string::npos) << shown;
        free_matrix(jac, 1, 1);
    }
}

// T is tied and F is fixed, so the adjustable columns are A, B and C at indices 1, 3 and 5.
// adjustable[4] holds those three plus the unused index 0.
TEST(SlmJacobian, CyclicColumnsSkipTiedAndFixed)
{
    pest_control pc;
    pc.npar = 5;
    pc.params = {{},
                 param("A", "none", 1, 0, 2),
                 param("T", "tied", 1, 0, 2),
                 param("B", "none", 1, 0, 2),
                 param("F", "fixed", 1, 0, 2),
                 param("C", "log", 0, -1, 1)};
    pc.method = 1;
    pc.cyclic_columns = 2;
    ClassifyParameters(pc);
    int adjustable[4];
    ListAdjustableParameters(pc, adjustable);
    std::vector<int> cols;
    // last carries the position between calls. Starting after column 5, iteration 2 wraps to {1,
    // 3}, and iteration 3 continues with {5, 1}.
    int last = 5;
    JacobianColumns(pc, adjustable, 2, last, cols);
    EXPECT_EQ(cols, (std::vector<int>{1, 3}));
    JacobianColumns(pc, adjustable, 3, last, cols);
    EXPECT_EQ(cols, (std::vector<int>{5, 1}));
    JacobianColumns(pc, adjustable, 1, last, cols); // iteration 1: every column
    EXPECT_EQ(cols, (std::vector<int>{1, 3, 5}));
    // With no cyclic columns and a finite phi ratio, iteration 1 asks for no columns.
    pc.cyclic_columns = 0;
    JacobianColumns(pc, adjustable, 1, last, cols);
    EXPECT_TRUE(cols.empty());
    // The first iteration's phi ratio is phi over 0: without cyclic
    // columns SLM still starts from a whole Jacobian, and then only updates.
    pc.phi_ratio = std::numeric_limits<double>::infinity();
    JacobianColumns(pc, adjustable, 1, last, cols);
    EXPECT_EQ(cols, (std::vector<int>{1, 3, 5}));
    pc.phi_ratio = 2.0;
    JacobianColumns(pc, adjustable, 2, last, cols);
    EXPECT_TRUE(cols.empty());

    pc.npargp = 1;
    pc.param_groups = {{}, {"g", "relative", 0.01, 0.0, "switch", 2.0, "parabolic"}};
    int runs = 0;
    CountJacobianRuns(pc, 0, {1, 3}, runs);
    EXPECT_EQ(runs, 2);
    CountJacobianRuns(pc, 1, {1, 3}, runs);
    EXPECT_EQ(runs, 4);
}

// Relative step h = 0.01 × 1.5 = 0.015. A forward difference of x1² at 1.5 gives ((1.515)² −
// 1.5²)/0.015 = 3.015, while central and parabolic differences give exactly 3. The linear output
// is exact under every method.
TEST(SlmJacobian, DifferencesMeetTheDerivatives)
{
    // Linear outputs: every difference is exact; a quadratic: the parabola is.
    struct method_case {
        const char* forcen;
        const char* dermthd;
        int runs;
    } methods[] = {
        {"always_2", "outside_pts", 2}, {"always_3", "outside_pts", 4}, {"always_3", "parabolic", 4}};
    for (const method_case& m : methods) {
        problem pb(
            2,
            [](const double* x, double* y) {
                y[1] = 2.0 * x[1] + 3.0 * x[2];
                y[2] = x[1] * x[1];
            },
            m.forcen, m.dermthd);
        pb.pc.params[1].value = 1.5;
        pb.model()(pb.pc, pest_values::current, 0);
        double** jac = matrix(1, 2, 1, 2);
        int calls = 0, last = 0;
        testing::internal::CaptureStdout();
        ASSERT_EQ(CalcJacobian(pb.pc, pb.adjustable.data(), jac, calls, 0, 1, last, pb.model()), 0);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(calls, m.runs);
        EXPECT_NEAR(jac[1][1], 2.0, 1e-10) << m.forcen;
        EXPECT_NEAR(jac[1][2], 3.0, 1e-10) << m.forcen;
        // Both three-point methods have runs == 4, so the else branch covers only always_2.
        if (std::string(m.dermthd) == "parabolic" || m.runs == 4)
            EXPECT_NEAR(jac[2][1], 3.0, 1e-9) << m.dermthd; // central or parabolic: exact for x^2
        else
            EXPECT_NEAR(jac[2][1], 3.0 + 0.015, 1e-9); // one-sided: 2x + h
        free_matrix(jac, 1, 1);
    }
}

// The Jacobian starts from arbitrary values. After a step s = (0.3, −0.2), the updated matrix
// times s must equal the change in outputs between slot 1 and slot 0.
TEST(SlmJacobian, BroydenUpdateMeetsTheSecantCondition)
{
    problem pb(2, [](const double* x, double* y) {
        y[1] = 10.0 * (x[2] - x[1] * x[1]);
        y[2] = 1.0 - x[1];
    });
    pb.model()(pb.pc, pest_values::current, 0);
    double** jac = matrix(1, 2, 1, 2);
    jac[1][1] = 1.0, jac[1][2] = 2.0, jac[2][1] = 3.0, jac[2][2] = 4.0;
    // A zero column cannot be scaled: refused, not divided by zero.
    {
        // A copy of the control, so the refused upgrade leaves pb.pc untouched.
        pest_control flat = pb.pc;
        flat.num_adjustable = 2;
        // The rows point into a stack array indexed from 1, and column 1 is all zeros.
        double zero_col[3][3] = {{0, 0, 0}, {0, 0, 1}, {0, 0, 1}};
        double* rows[3] = {zero_col[0], zero_col[1], zero_col[2]};
        std::vector<double> q{0, 1, 1}, u(3);
        testing::internal::CaptureStdout();
        EXPECT_EQ(MarquardtUpgrade(rows, nullptr, q.data(), flat, u.data()), 1);
        testing::internal::GetCapturedStdout();
    }
    // start_value holds the point before the step; value then moves to the point after it.
    for (int j = 1; j <= 2; ++j)
        pb.pc.params[j].start_value = pb.pc.params[j].value;
    pb.pc.params[1].value += 0.3;
    pb.pc.params[2].value -= 0.2;
    // The new outputs go into slot 1, so slot 0 keeps the outputs from before the step.
    pb.model()(pb.pc, pest_values::current, 1);
    BroydenUpdate(pb.pc, jac, nullptr);
    const double s[3] = {0.0, 0.3, -0.2};
    for (int r = 1; r <= 2; ++r)
        EXPECT_NEAR(jac[r][1] * s[1] + jac[r][2] * s[2],
                    pb.pc.obs[r].simulated[1] - pb.pc.obs[r].simulated[0], 1e-12);
    free_matrix(jac, 1, 1);
}

// Gauss-Newton steps (lambda tiny) through the Jacobian and the upgrade
// reach the least-squares minima of the test problems.
TEST(SlmJacobian, UpgradesReachLeastSquaresMinima)
{
    // Beale's measurements equal the outputs at (3, 0.5): 3·(1 − 0.5) = 1.5, 3·(1 − 0.25) = 2.25
    // and 3·(1 − 0.125) = 2.625, so the residuals vanish at the minimum.
    struct ls_case {
        const char* name;
        int nobs;
        std::vector<double> measured;
        std::function<void(const double*, double*)> f;
        double start1, start2, min1, min2;
    } cases[] = {
        {"Rosenbrock",
         2,
         {0.0, 0.0},
         [](const double* x, double* y) {
             y[1] = 10.0 * (x[2] - x[1] * x[1]);
             y[2] = 1.0 - x[1];
         },
         -1.2,
         1.0,
         1.0,
         1.0},
        {"Beale",
         3,
         {1.5, 2.25, 2.625},
         [](const double* x, double* y) {
             y[1] = x[1] * (1.0 - x[2]);
             y[2] = x[1] * (1.0 - x[2] * x[2]);
             y[3] = x[1] * (1.0 - x[2] * x[2] * x[2]);
         },
         2.0,
         0.2,
         3.0,
         0.5},
    };
    for (const ls_case& c : cases) {
        problem pb(c.nobs, c.f, "always_3", "outside_pts");
        for (int i = 1; i <= c.nobs; ++i)
            pb.pc.obs[i].measured = c.measured[i - 1];
        pb.pc.params[1].value = c.start1;
        pb.pc.params[2].value = c.start2;
        // A small lambda makes each Marquardt step close to a Gauss-Newton step.
        pb.pc.lambda = 1e-3;
        double** jac = matrix(1, c.nobs, 1, 2);
        std::vector<double> q(c.nobs + 1), u(3);
        // q is filled once before the loop and reused by every upgrade and length search.
        SquaredWeights(pb.pc, q.data());
        int calls = 0, last = 0;
        testing::internal::CaptureStdout();
        // Each of the 30 iterations reruns the current values into slot 0, rebuilds the Jacobian
        // there, solves for the upgrade u, scales it with OptimumLength and adds it to the
        // parameters.
        for (int it = 1; it <= 30; ++it) {
            pb.model()(pb.pc, pest_values::current, 0);
            ASSERT_EQ(CalcJacobian(pb.pc, pb.adjustable.data(), jac, calls, 1, it, last, pb.model()), 0);
            ASSERT_EQ(MarquardtUpgrade(jac, nullptr, q.data(), pb.pc, u.data()), 0);
            OptimumLength(jac, nullptr, q.data(), pb.pc, u.data());
            pb.pc.params[1].value += u[1];
            pb.pc.params[2].value += u[2];
        }
        testing::internal::GetCapturedStdout();
        EXPECT_NEAR(pb.pc.params[1].value, c.min1, 1e-6) << c.name;
        EXPECT_NEAR(pb.pc.params[2].value, c.min2, 1e-6) << c.name;
        free_matrix(jac, 1, 1);
    }
}

} // namespace
