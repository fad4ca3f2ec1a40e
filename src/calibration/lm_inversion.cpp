// One local search of the toolbox: the initial run, then iterations of
// Jacobian, lambda trials and acceptance until a stopping test or the
// iteration limit, a final run with the best values and the statistics of
// the estimate. The global strategies use the two variants, which record
// the path of the search and stop near a path recorded before.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <unistd.h>

#include "calibration/numerical_routines.h"
#include "calibration/slm_routines.h"

namespace
{

// A resumed search repeats the iteration it was stopped in, whose table the
// stopped search may already have written: the sensitivity file is cut back
// to before that table, so that it holds each iteration once.
int drop_repeated_sensitivities(std::FILE* sen, const std::string& path, int iteration)
{
    // Cleared first so that a failed flush reports its own error number and not one left over from
    // an earlier call.
    errno = 0;
    if (std::fflush(sen) != 0) {
        report_cannot_write(path, errno);
        return 1;
    }
    // The sensitivity file is read back whole through its path after the flush, so the text
    // searched is everything written so far.
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) {
        report_cannot_write(path, errno);
        return 1;
    }
    std::string text;
    char buf[4096];
    for (std::size_t got; (got = std::fread(buf, 1, sizeof buf, in)) > 0;)
        text.append(buf, got);
    std::fclose(in);
    const std::string head = " OPTIMISATION ITERATION NO.\t" + std::to_string(iteration) + " ----->\n";
    // Only the last table of this iteration counts. The match must follow a newline, and the index
    // is moved past that newline so that the cut falls on the first byte of the header line and
    // the line before keeps its ending.
    std::size_t at = text.rfind("\n" + head);
    // With no match after a newline, the header can still open the file at offset 0. Otherwise no
    // table of this iteration was written and the file is left as it is.
    if (at != std::string::npos)
        ++at;
    else if (text.compare(0, head.size(), head) == 0)
        at = 0;
    else
        return 0;
    errno = 0;
    // Truncation goes through the descriptor of the open stream, so the flush above must come
    // first or buffered text could land after the cut.
    if (ftruncate(fileno(sen), static_cast<off_t>(at)) != 0) {
        report_cannot_write(path, errno);
        return 1;
    }
    return 0;
}

// plain records no points; repelled records parameter values of each accepted iteration; mlsl also
// records their phi.
enum class lm_variant { plain, repelled, mlsl };

// A 1-based matrix released with its owner.
struct owned_matrix {
    double** m = nullptr;
    // Sizes below 1 become 1, so a matrix for zero rows, such as the prior matrix when there are
    // no prior equations, is still a valid 1 by 1 allocation, zeroed like any other.
    owned_matrix(int rows, int cols) : m(matrix(1, std::max(rows, 1), 1, std::max(cols, 1)))
    {
        for (int r = 1; r <= std::max(rows, 1); ++r)
            for (int c = 1; c <= std::max(cols, 1); ++c)
                m[r][c] = 0.0;
    }
    // Released with the same lower indices of 1 that were used to allocate it.
    ~owned_matrix() { free_matrix(m, 1, 1); }
    owned_matrix(const owned_matrix&) = delete;
    owned_matrix& operator=(const owned_matrix&) = delete;
};

void copy_matrix(double** from, double** to, int rows, int cols)
{
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c)
            to[r][c] = from[r][c];
}

// Writes the same text to the screen and to the record file.
void both(std::FILE* rec, const char* text)
{
    std::fputs(text, stdout);
    std::fputs(text, rec);
}

// The record's note on the final run, between blank lines.
void final_run_lines(std::FILE* rec)
{
    std::fprintf(rec, "\n");
    std::fprintf(rec, "The model has been run one final time using best parameters.\n");
    std::fprintf(rec, "Thus all model input files contain best parameter values, and model\n");
    std::fprintf(rec, "output files contain model results based on these parameters.\n");
    std::fprintf(rec, "\n");
    std::fprintf(rec, "\n");
}

void last_run_banner()
{
    std::printf("\n");
    std::printf("Running model one last time with best parameters...\n");
    std::printf("\n");
    std::printf("\n");
}

struct lm_search {
    int argc;
    char** argv;
    pest_control& pc;
    const toolbox_names& names;
    std::FILE* rec;
    std::FILE* sen;
    std::FILE* par;
    const pest_model_call& model;
    lm_variant variant;
    // Caller-owned table shared across searches: row i holds parameter i, and each column is one
    // recorded point.
    double** points = nullptr;
    // Phi of each recorded point, by column; only set in the mlsl variant.
    double* point_phi = nullptr;
    // Caller's count of filled columns, advanced here as points are recorded. It is null in the
    // plain variant, where it is never used.
    int* point_count = nullptr;

    lm_search(int argc_, char** argv_, pest_control& pc_, const toolbox_names& names_, std::FILE* rec_,
              std::FILE* sen_, std::FILE* par_, const pest_model_call& model_, lm_variant variant_)
        : argc(argc_), argv(argv_), pc(pc_), names(names_), rec(rec_), sen(sen_), par(par_), model(model_),
          variant(variant_)
    {
    }

    // n adjustable parameters, m observations, p prior equations; the Jacobian has rows = m + p,
    // with the prior equations below the observations.
    int n = 0, m = 0, p = 0, rows = 0;
    // 1-based map from Jacobian column c to the index of its parameter in pc.params.
    std::vector<int> adjustable;
    std::vector<double> q;
    double** prior = nullptr;
    // True when an adjustable parameter belongs to a group whose forcen is "switch"; only then can
    // derivatives switch to three-point.
    bool switch_available = false;
    int first_own_point = 0; // points recorded by earlier searches
    pest_search_state st;

    // Phi of the outputs in the given slot, plus the prior term when there are prior equations. It
    // always returns 0.
    int objective(int slot, double& phi)
    {
        ObjectiveByGroup(pc, slot, phi);
        if (p >= 1) {
            double prior_phi = 0.0;
            PriorObjective(pc, prior, prior_phi);
            phi += prior_phi;
        }
        return 0;
    }

    bool final_run = false; // the run with the best values, after the search

    // Every model call of the search, the Jacobian's included: a failed
    // run ends the search, and the record says why it ends there (the
    // run's own error is on the screen).
    const pest_model_call noted_model = [this](pest_control& c, pest_values which, int slot) {
        // When final_run is set, a failure is recorded as a failure of the final run, not of the
        // search.
        const int rc = model(c, which, slot);
        if (rc != 0 && final_run)
            std::fprintf(rec, "The final model run with the best parameters stopped on an error: the "
                              "model's output files do not hold its results.\n");
        else if (rc != 0)
            std::fprintf(rec, "\nA model run stopped on an error: the search ends here, without results.\n");
        return rc;
    };

    // One counted or uncounted model call; the run's phi.
    int call(pest_values which, int slot, bool counted, bool stop_check, double& phi)
    {
        const int rc = noted_model(pc, which, slot);
        // The count rises before the result is checked, so a failed run is still counted.
        if (counted)
            ++st.model_calls;
        if (rc != 0)
            return rc;
        // The stop file is checked only after a successful run and only when the caller asks for
        // it.
        if (stop_check)
            CheckStopFile();
        return objective(slot, phi);
    }

    int run();
    int pass(bool& leave);
    int lambda_search(bool& all_at_limits);
    int final_stop_form();
    int final_limit_form(bool all_at_limits);
    int statistics();
    double relative_change() const;
};

double lm_search::relative_change() const
{
    // Largest relative change of any adjustable parameter between the iteration's start and its
    // current value. For example, a start of 2 and a value of 2.5 give 0.25.
    double largest = 0.0;
    for (int c = 1; c <= n; ++c) {
        const pest_param& par_c = pc.params[adjustable[c]];
        double start = st.start_values[c];
        double value = par_c.value;
        // The mlsl variant compares stored values; the other variants compare natural values.
        if (variant != lm_variant::mlsl) {
            start = natural_value(par_c, start);
            value = natural_value(par_c, value);
        }
        // A start of 0 has no scale: the change itself counts.
        const double change = start != 0.0 ? std::fabs((start - value) / start) : std::fabs(start - value);
        largest = std::max(largest, change);
    }
    return largest;
}

int lm_search::lambda_search(bool& all_at_limits)
{
    // At least one trial is sized for even when numlam is below 1. Trials are counted from 1, so
    // the arrays hold numlam + 2 entries.
    const int numlam = std::max(pc.numlam, 1);
    std::vector<double> u(n + 1, 0.0), trial_phi(numlam + 2, 0.0), trial_lambda(numlam + 2, 0.0);
    std::vector<std::vector<double>> trial_u(numlam + 2), trial_out(numlam + 2);
    // Starts as the iteration's starting outputs in slot 0 and is replaced by the outputs of each
    // trial that sets a new lowest phi.
    std::vector<double> saved(m + 1);
    for (int i = 1; i <= m; ++i)
        saved[i] = pc.obs[i].simulated[0];
    const double lambda0 = pc.lambda;
    // The lowest phi of this lambda search, starting from the iteration's starting phi.
    double lambda_prev = 0.0, search_best = st.phi;
    // The fraction of the upgrade a trial applies: 1 while lambdas are
    // tried, halved for each later trial once no lambda lowered phi.
    double fraction = 1.0;
    int reversal = 0, k = 0, chosen = 0;
    int shortened = 0; // the trial whose upgrade the later trials shorten
    char text[256];
    while (true) {
        if (fraction < 1.0) {
            // The lowest trial's bounded upgrade, shortened towards the
            // start, stays within the bounds. It is not solved again: under
            // SLM the Jacobian was updated after each trial and would give
            // another direction and length.
            for (int c = 1; c <= n; ++c) {
                pest_param& a = pc.params[adjustable[c]];
                u[c] = fraction * trial_u[shortened][c];
                a.value = st.start_values[c] + u[c];
                if (a.value < a.upper)
                    a.at_upper = 0;
                if (a.value > a.lower)
                    a.at_lower = 0;
            }
            SetTiedValues(pc, pest_values::current);
        } else {
            // The Marquardt upgrade and its length are solved only when no parameter is
            // insensitive. The bounded upgrade is applied in every case.
            if (pc.num_insensitive == 0) {
                const int rc = MarquardtUpgrade(st.jac, prior, q.data(), pc, u.data());
                if (rc != 0)
                    return rc;
                OptimumLength(st.jac, prior, q.data(), pc, u.data());
            }
            const int rc = BoundedUpgrade(st.jac, prior, q.data(), pc, u.data(), adjustable.data(), rec);
            if (rc != 0)
                return rc;
            // When every adjustable parameter is frozen or insensitive, nothing can move. The
            // search returns before any trial run, and pass ends the search.
            if (pc.num_frozen + pc.num_insensitive == n) {
                all_at_limits = true;
                return 0;
            }
        }
        both(rec, "\n");
        if (fraction < 1.0)
            std::snprintf(text, sizeof text, "\tLambda = %E, upgrade x %E ----->\n", pc.lambda, fraction);
        else
            std::snprintf(text, sizeof text, "\tLambda = %E ----->\n", pc.lambda);
        both(rec, text);
        both(rec, "\trunning model ...\n");
        // Each trial runs into slot 1, is counted, and checks the stop file. Its phi becomes
        // st.phi.
        const int rc_call = call(pest_values::current, 1, true, true, st.phi);
        if (rc_call != 0)
            return rc_call;
        // Broyden updates of the Jacobian apply from the second iteration with method 1, when
        // full_update is 0, or when it is 1 and phi_ratio is below the threshold.
        if (st.iteration >= 2 && pc.method == 1 &&
            (pc.full_update == 0 || (pc.full_update == 1 && pc.full_update_threshold > pc.phi_ratio)))
            BroydenUpdate(pc, st.jac, prior);
        ++k;
        // Trial k's phi, lambda, outputs and upgrade are kept so that any trial can later be
        // accepted or shortened.
        trial_phi[k] = st.phi;
        trial_lambda[k] = pc.lambda;
        trial_out[k].resize(m + 1);
        for (int i = 1; i <= m; ++i)
            trial_out[k][i] = pc.obs[i].simulated[1];
        if (st.phi < search_best) {
            search_best = st.phi;
            for (int i = 1; i <= m; ++i)
                saved[i] = pc.obs[i].simulated[1];
        }
        trial_u[k] = u;
        std::snprintf(text, sizeof text, "\tPhi =\t%E\t\t(%E of starting phi)\n", st.phi,
                      st.phi / st.phi_prev);
        both(rec, text);
        both(rec, "\n");
        chosen = 0;
        // TestLambdaSearch chooses while whole upgrades are tried and at the last allowed trial.
        // Between those, a shortened trial is taken as soon as its phi is below the starting phi.
        if (fraction == 1.0 || k == pc.numlam)
            TestLambdaSearch(rec, st.phi_prev, k, trial_phi.data(), pc, chosen);
        else if (st.phi < st.phi_prev)
            chosen = k;
        // When every lambda raised phi: a larger lambda turns the upgrade
        // but need not shorten it (it is stretched to its optimum length;
        // with one parameter every lambda gives the same upgrade), so the
        // trials left halve the lowest trial's upgrade until phi falls.
        const bool shorten = chosen != 0 && trial_phi[chosen] > st.phi_prev && k < pc.numlam;
        if (shorten) {
            both(rec, "No trial lowered phi: the next trials halve the upgrade\n\n");
            pc.lambda = trial_lambda[chosen];
            shortened = chosen;
        }
        // A chosen trial that is not the start of shortening ends the loop and is accepted below.
        if (chosen != 0 && !shorten)
            break;
        // A trial that is not accepted is undone by subtracting its upgrade, and the bound flags
        // are cleared where the parameter left the bound.
        for (int c = 1; c <= n; ++c) {
            pest_param& a = pc.params[adjustable[c]];
            a.value -= u[c];
            if (a.value < a.upper)
                a.at_upper = 0;
            if (a.value > a.lower)
                a.at_lower = 0;
        }
        SetTiedValues(pc, pest_values::current);
        // Shortening halves the fraction per trial. For example, after trial 2 triggers it with
        // numlam 5, trials 3, 4 and 5 apply 0.5, 0.25 and 0.125 of trial 2's upgrade.
        if (shorten || fraction < 1.0) {
            fraction *= 0.5;
            continue;
        }
        // NextLambda sets the next lambda from the trials so far. Past numlam trials the search
        // returns with the parameters back at the iteration's start.
        NextLambda(lambda0, lambda_prev, reversal, st.phi, trial_phi.data(), k, pc);
        if (k > pc.numlam)
            return 0;
    }

    // Acceptance of trial `chosen`.
    const int j = chosen;
    // Puts a saved output vector into slot 1, where objective reads it.
    auto set_slot1 = [&](const std::vector<double>& v) {
        for (int i = 1; i <= m; ++i)
            pc.obs[i].simulated[1] = v[i];
    };
    // The restart from the same values happens only on the first iteration, when the chosen trial
    // raised phi and a switch group exists.
    if (st.iteration == 1 && trial_phi[j] > st.phi_prev && switch_available) {
        // Start this iteration again from the same values with three-point derivatives.
        st.three_point = 1;
        // The first trial's lambda and the lowest-phi outputs are restored, and phi goes back to
        // the starting phi, so the next pass sees no change of phi.
        pc.lambda = trial_lambda[1];
        set_slot1(saved);
        double ignored = 0.0;
        objective(1, ignored);
        st.phi = st.phi_prev;
        for (int c = 1; c <= n; ++c)
            pc.params[adjustable[c]].value = st.start_values[c];
        SetTiedValues(pc, pest_values::current);
    } else {
        // No trial lowered phi: the next iteration starts again from the
        // lowest phi found, never from the failed trial.
        if (trial_phi[j] > st.phi_prev) {
            for (int i = 1; i <= pc.npar; ++i)
                pc.params[i].value = st.best_values[i];
            set_slot1(st.best_outputs);
        } else {
            for (int c = 1; c <= n; ++c)
                pc.params[adjustable[c]].value = st.start_values[c] + trial_u[j][c];
            SetTiedValues(pc, pest_values::current);
            // slot 1 is given saved, the outputs of the lowest-phi trial of this search.
            set_slot1(trial_phi[j] > st.phi_prev ? trial_out[j] : saved);
        }
        // st.phi is recomputed from the outputs just placed in slot 1, so it matches the accepted
        // values.
        objective(1, st.phi);
        // After a reversal, the accepted trial's lambda is kept for the next iteration. Otherwise
        // NextLambda chooses it.
        if (reversal)
            pc.lambda = trial_lambda[j];
        else
            NextLambda(lambda0, lambda_prev, reversal, st.phi, trial_phi.data(), k, pc);
    }
    std::fprintf(rec, "      Current parameter values                 Previous parameter values\n");
    for (int i = 1; i <= pc.npar; ++i) {
        const pest_param& a = pc.params[i];
        std::fprintf(rec, "      %s             %s                %s               %s\n", a.name.c_str(),
                     parameter_text(natural_value(a, a.value), 10).c_str(), a.name.c_str(),
                     parameter_text(natural_value(a, a.start_value)).c_str());
    }
    std::fprintf(rec, "\n");
    return 0;
}

int lm_search::final_stop_form()
{
    // The search has ended, so the restart file is removed and a later resume cannot pick it up.
    std::remove(names.rst.c_str());
    for (int i = 1; i <= pc.npar; ++i)
        pc.params[i].value = st.best_values[i];
    last_run_banner();
    final_run_lines(rec);
    // The parameter file gets the best values before the final run.
    if (RewriteParameterFile(par, names.par, pc, st.best_values) != 0)
        return 1;
    final_run = true;
    // The final run is counted, writes to slot 0, and skips the stop file check.
    return call(pest_values::current, 0, true, false, st.phi);
}

int lm_search::final_limit_form(bool all_at_limits)
{
    // pass records a new lowest phi only at its start. The values accepted by the last iteration
    // are therefore checked here, before the final run.
    if (st.phi < st.lowest_phi) {
        st.lowest_phi = st.phi;
        for (int i = 1; i <= pc.npar; ++i)
            st.best_values[i] = pc.params[i].value;
        copy_matrix(st.jac, st.best_jac, rows, n);
    }
    std::remove(names.rst.c_str());
    // The screen says why the search ended, as it does after a stopping test.
    if (!all_at_limits) {
        std::printf("Optimization complete: Maximum number of optimization iterations completed.\n");
        std::printf("Total Model Calls:\t%d\n", st.model_calls);
    }
    last_run_banner();
    if (!all_at_limits) {
        std::fprintf(rec, "Optimization complete: Maximum number of optimization iterations completed.\n");
        std::fprintf(rec, "Total Model Calls:\t%d\n", st.model_calls);
        final_run_lines(rec);
    }
    if (RewriteParameterFile(par, names.par, pc, st.best_values) != 0)
        return 1;
    for (int i = 1; i <= pc.npar; ++i)
        pc.params[i].value = st.best_values[i];
    final_run = true;
    // This final run is not counted, so the total already printed or printed below stays the total
    // of the search.
    const int rc = call(pest_values::current, 0, false, false, st.phi);
    if (rc != 0)
        return rc;
    // With every parameter at its limits, the reason for the end is written to both outputs only
    // after the final run succeeds.
    if (all_at_limits) {
        char text[128];
        both(rec, "Optimisation complete: all parameters at their limits.\n");
        std::snprintf(text, sizeof text, "Total Model Calls:\t%d\n", st.model_calls);
        both(rec, text);
        final_run_lines(rec);
    }
    return 0;
}

int lm_search::statistics()
{
    owned_matrix cov(n, n), copy(n, n), cor(n, n), vectors(n, n);
    std::vector<double> values(n + 1, 0.0);
    int singular = 0;
    // With noptmax 0 no Jacobian was computed. The results are then written with the zeroed
    // matrices from owned_matrix, and singular stays 0.
    if (pc.noptmax != 0) {
        // The final sensitivities come from the Jacobian of the best values, and the covariance is
        // built from the same Jacobian.
        const int rc =
            WriteSensitivities(pc, st.best_jac, prior, adjustable.data(), names, st.iteration, sen, 1);
        CovarianceMatrix(st.best_jac, q.data(), st.phi, cov.m, pc, singular);
        if (!singular) {
            // Correlation and eigen analysis work on a copy, so cov.m reaches the results as
            // CovarianceMatrix left it.
            copy_matrix(cov.m, copy.m, n, n);
            CorrelationMatrix(copy.m, cor.m, pc);
            int rotations = 0;
            jacobi(copy.m, n, values.data(), vectors.m, rotations);
            eigen_sort(values.data(), vectors.m, n);
        }
        // A failed write of the sensitivities is reported only after the covariance is built, and
        // no results are written in that case.
        if (rc != 0)
            return rc;
    }
    return WriteOptimisationResults(rec, st.phi, cov.m, cor.m, vectors.m, values.data(), pc, singular, prior);
}

// One iteration pass; leave is set when the search is over.
int lm_search::pass(bool& leave)
{
    // Values within 1e-8 of a bound stand on it.
    pc.num_frozen = 0;
    // Bound and sensitivity flags are worked out afresh on each pass. For example, with an upper
    // bound of 10, a value of 9.999999995 becomes 10 and at_upper is set.
    pc.num_insensitive = 0;
    for (int i = 1; i <= pc.npar; ++i) {
        pest_param& a = pc.params[i];
        a.insensitive = 0;
        if (std::fabs(a.value - a.upper) < 1e-8)
            a.value = a.upper;
        if (std::fabs(a.value - a.lower) < 1e-8)
            a.value = a.lower;
        a.at_upper = a.value >= a.upper;
        a.at_lower = a.lower >= a.value;
        a.frozen = 0;
    }
    const int counter = st.iteration;
    // Ratio of this phi to the previous iteration's phi, used by the Broyden test in
    // lambda_search. When the previous phi is not positive, the ratio is infinite.
    pc.phi_ratio = st.phi_prev > 0.0 ? st.phi / st.phi_prev : std::numeric_limits<double>::infinity();
    st.phi_prev = st.phi;
    st.phi_history[counter] = st.phi;
    // The phi reached now came from the previous iteration's accepted values, so iter_lowest is
    // counter - 1. Each new lowest phi also rewrites the parameter file.
    if (st.phi < st.lowest_phi) {
        st.lowest_phi = st.phi;
        st.iter_lowest = counter - 1;
        for (int i = 1; i <= pc.npar; ++i)
            st.best_values[i] = pc.params[i].value;
        for (int i = 1; i <= m; ++i)
            st.best_outputs[i] = pc.obs[i].simulated[1];
        if (RewriteParameterFile(par, names.par, pc, st.best_values) != 0)
            return 1;
        copy_matrix(st.jac, st.best_jac, rows, n);
    }
    // From the second pass on, the accepted values of each iteration become a new column in the
    // shared point table.
    if (variant != lm_variant::plain && counter >= 2) {
        const int col = ++*point_count;
        for (int i = 1; i <= pc.npar; ++i)
            points[i][col] = pc.params[i].value;
        if (variant == lm_variant::mlsl)
            point_phi[col] = st.phi;
    }
    // Three-point derivatives start when phi fell by no more than phiredswh relative to the
    // iteration before. For example, 100 then 95 is 0.05, which switches with phiredswh 0.1.
    if (switch_available && !st.three_point && counter > 1 && st.phi_history[counter - 1] > 0.0 &&
        pc.phiredswh >= (st.phi_history[counter - 1] - st.phi_history[counter]) / st.phi_history[counter - 1])
        st.three_point = 1;
    // The accepted outputs in slot 1 become the starting outputs in slot 0, which lambda_search
    // saves. On the first pass, slot 0 already holds the initial run.
    if (counter >= 2)
        for (int i = 1; i <= m; ++i)
            pc.obs[i].simulated[0] = pc.obs[i].simulated[1];
    for (int i = 1; i <= pc.npar; ++i)
        pc.params[i].start_value = pc.params[i].value;
    for (int c = 1; c <= n; ++c)
        st.start_values[c] = pc.params[adjustable[c]].value;

    // With noptmax -1, no stopping test is made, because only the Jacobian is wanted.
    if (pc.noptmax != -1) {
        int stop = 0;
        TestTermination(rec, counter, st.iter_lowest, st.small_changes, st.phi_history.data(), st.lowest_phi,
                        st.phi, pc, stop, st.model_calls);
        // Only points from the second pass on are tested against the recorded path.
        // first_own_point marks where this search's own points begin.
        if (!stop && variant != lm_variant::plain && counter >= 2)
            NearEarlierPoint(pc, points, first_own_point, stop);
        if (stop) {
            leave = true;
            const int rc = final_stop_form();
            return rc != 0 ? rc : statistics();
        }
    }

    PrintIterationHeader(pc, counter, st.model_calls, st.phi, st.phi, st.phi);
    WriteIterationHeader(pc, rec, counter, st.model_calls, st.phi, st.phi, st.phi);
    // Jacobian runs go through noted_model, so a failed run is recorded like any other.
    int rc = CalcJacobian(pc, adjustable.data(), st.jac, st.model_calls, st.three_point, counter,
                          st.last_cyclic, noted_model);
    if (rc != 0)
        return rc;
    // On the first pass no lower phi has copied a Jacobian yet, so best_jac takes the first one.
    if (counter == 1)
        copy_matrix(st.jac, st.best_jac, rows, n);
    CompositeSensitivities(pc, st.jac, prior, adjustable.data(), rec);
    WriteSensitivities(pc, st.jac, prior, adjustable.data(), names, counter, sen, 0);

    if (variant == lm_variant::plain) {
        // Only the plain variant writes jac.txt, and it is replaced on every pass.
        std::FILE* jf = std::fopen("jac.txt", "w");
        if (!jf) {
            report_cannot_write("jac.txt", errno);
            return 1;
        }
        for (int r = 1; r <= rows; ++r) {
            for (int c = 1; c <= n; ++c)
                std::fprintf(jf, "%lf\t", st.jac[r][c]);
            std::fprintf(jf, "\n");
        }
        errno = 0;
        if (std::fclose(jf) != 0) {
            report_cannot_write("jac.txt", errno);
            return 1;
        }
    }

    bool all_at_limits = false;
    if (pc.noptmax >= 1) {
        rc = lambda_search(all_at_limits);
        if (rc != 0)
            return rc;
    }

    // The iteration counter moves on before the relative change is taken, so the restart file
    // holds the next iteration to run.
    ++st.iteration;
    if (counter >= 1) {
        st.max_rel_change = relative_change();
        st.last_rel_change = st.max_rel_change;
        // small_changes counts consecutive iterations whose largest relative change is below
        // relparstp. Any larger change resets it.
        if (st.max_rel_change < pc.relparstp)
            ++st.small_changes;
        else
            st.small_changes = 0;
    }
    if (pc.restart_word == "restart" && pc.noptmax >= 1) {
        rc = WriteRestartFile(st, pc, names);
        if (rc != 0)
            return rc;
    }
    // The search ends when all parameters are at their limits or the iteration limit is passed.
    // The final run and the statistics follow.
    if (all_at_limits || (pc.noptmax >= 1 && st.iteration > pc.noptmax)) {
        leave = true;
        rc = final_limit_form(all_at_limits);
        return rc != 0 ? rc : statistics();
    }
    if (pc.noptmax == -1) {
        leave = true;
        // With noptmax -1, the statistics use the single Jacobian just computed.
        copy_matrix(st.jac, st.best_jac, rows, n);
        return statistics();
    }
    return 0;
}

int lm_search::run()
{
    n = pc.num_adjustable;
    m = pc.nobs;
    p = pc.nprior;
    rows = m + p;
    // Guarded here because the 1-based matrices and the arrays below need at least one column and
    // one row.
    if (n < 1 || m < 1) {
        std::printf("The search needs at least one adjustable parameter and one observation.\n");
        return 1;
    }
    // These matrices live only for this call, and st.jac and st.best_jac point into them.
    owned_matrix jac(rows, n), best_jac(rows, n), prior_matrix(p, n);
    st.jac = jac.m;
    st.best_jac = best_jac.m;
    // A null prior is never read: objective uses it only when p is at least 1.
    prior = p >= 1 ? prior_matrix.m : nullptr;
    adjustable.assign(n + 1, 0);
    ListAdjustableParameters(pc, adjustable.data());
    // A parameter whose group is not listed counts as not "switch".
    switch_available = false;
    for (int c = 1; c <= n && !switch_available; ++c)
        for (int g = 1; g <= pc.npargp; ++g)
            if (pc.param_groups[g].name == pc.params[adjustable[c]].group) {
                switch_available = pc.param_groups[g].forcen == "switch";
                break;
            }
    // Points already in the table came from earlier searches. This search adds its own after them.
    if (point_count)
        first_own_point = *point_count;
    for (int i = 1; i <= pc.npar; ++i) {
        pest_param& a = pc.params[i];
        a.at_upper = a.at_lower = a.frozen = a.insensitive = 0;
        a.composite_sensitivity = 0.0;
    }
    pc.num_insensitive = 0;
    st.best_values.assign(pc.npar + 1, 0.0);
    for (int i = 1; i <= pc.npar; ++i)
        st.best_values[i] = pc.params[i].value;
    st.best_outputs.assign(m + 1, 0.0);
    st.start_values.assign(n + 1, 0.0);
    // Indexed by iteration, starting at 1, with room for one more than noptmax.
    st.phi_history.assign(std::max(pc.noptmax, 1) + 2, 0.0);
    for (int i = 1; i <= p; ++i) {
        const pest_prior& pr = pc.priors[i];
        // Terms on one parameter add up.
        for (int t = 1; t <= pr.terms; ++t)
            for (int c = 1; c <= n; ++c)
                if (pc.params[adjustable[c]].name == pr.param_names[t]) {
                    prior_matrix.m[i][c] += pr.coefficient[t];
                    // Prior rows of the Jacobian hold constant coefficients. They are set once in
                    // both matrices and never computed by model runs.
                    jac.m[m + i][c] = best_jac.m[m + i][c] = prior_matrix.m[i][c];
                    break;
                }
    }
    // Squared weights for every Jacobian row, 1-based.
    q.assign(rows + 1, 0.0);
    SquaredWeights(pc, q.data());

    const bool restart = SearchResumes(argc, argv, pc);
    if (!restart) {
        // The initial run writes to slot 0 and is counted. Its phi is the starting lowest phi, set
        // at iteration 0.
        const int rc = call(pest_values::current, 0, true, true, st.phi);
        if (rc != 0)
            return rc;
        for (int i = 1; i <= m; ++i)
            st.best_outputs[i] = pc.obs[i].simulated[0];
        st.lowest_phi = st.phi;
        st.iter_lowest = 0;
        PrintRunRecord(st.phi, st.phi, st.phi, pc, names);
        // The parameter file is written whole, as at each lower phi: the
        // global strategies run many searches into one file.
        WriteInitialRecord(rec, nullptr, st.phi, st.phi, st.phi, pc);
        if (RewriteParameterFile(par, names.par, pc, st.best_values) != 0)
            return 1;
        st.iteration = 1;
        if (pc.noptmax >= 1)
            st.phi_history[1] = st.phi;
        // The initial phi goes into the column point_count names on entry, without advancing the
        // count.
        if (variant == lm_variant::mlsl)
            point_phi[*point_count] = st.phi;
    }
    // With noptmax 0, only the initial run and the statistics are done.
    if (pc.noptmax == 0)
        return statistics();

    bool leave = false;
    // The loop body runs at least once. On a resume, st.iteration is not known until the restart
    // file has been read inside it.
    for (bool first = true; first || st.iteration <= pc.noptmax; first = false) {
        if (first && restart && st.iteration == 0) {
            int rc = ReadRestartFile(st, pc, names);
            if (rc == 0)
                rc = drop_repeated_sensitivities(sen, names.sen, st.iteration);
            if (rc != 0)
                return rc;
            // A resumed iteration can lie beyond the history sized from noptmax, so the history
            // grows to hold it.
            if (static_cast<int>(st.phi_history.size()) < std::max(pc.noptmax, st.iteration) + 2)
                st.phi_history.resize(std::max(pc.noptmax, st.iteration) + 2, 0.0);
            std::fprintf(rec, "\n\n                             .....RESTART.....\n\n");
        }
        const int rc = pass(leave);
        if (rc != 0 || leave)
            return rc;
    }
    return 0;
}

} // namespace

bool SearchResumes(int argc, char** argv, const pest_control& pc)
{
    // A resume needs "/r" as the third argument and an iteration limit of at least 1.
    return argc >= 4 && std::strcmp(argv[3], "/r") == 0 && pc.noptmax >= 1;
}

int LMInversion(int argc, char** argv, pest_control& pc, toolbox_names names, std::FILE* rec, std::FILE* sen,
                std::FILE* /*mtt*/, std::FILE* par, const pest_model_call& model)
{
    lm_search s{argc, argv, pc, names, rec, sen, par, model, lm_variant::plain};
    return s.run();
}

int LMInversionRepelled(int argc, char** argv, pest_control& pc, toolbox_names names, std::FILE* rec,
                        std::FILE* sen, std::FILE* /*mtt*/, std::FILE* par, const pest_model_call& model,
                        double** points, int& count, int& model_calls)
{
    lm_search s{argc, argv, pc, names, rec, sen, par, model, lm_variant::repelled};
    s.points = points;
    s.point_count = &count;
    const int rc = s.run();
    // The number of model calls is passed back even when the search failed.
    model_calls = s.st.model_calls;
    return rc;
}

int LMInversionMLSL(int argc, char** argv, pest_control& pc, toolbox_names names, std::FILE* rec,
                    std::FILE* sen, std::FILE* /*mtt*/, std::FILE* par, const pest_model_call& model,
                    double** points, double* point_phi, int& count, int& model_calls)
{
    lm_search s{argc, argv, pc, names, rec, sen, par, model, lm_variant::mlsl};
    s.points = points;
    s.point_phi = point_phi;
    s.point_count = &count;
    const int rc = s.run();
    model_calls = s.st.model_calls;
    return rc;
}
