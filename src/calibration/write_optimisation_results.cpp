// The run record, the iteration headers and the optimisation results of
// the toolbox, in PEST's manner.
#include <cerrno>
#include <cmath>
#include <cstdio>

#include <unistd.h>

#include "calibration/slm_routines.h"

namespace
{

// Accepts both spellings of the mode, so a control file in either one gets the regularisation
// lines in the record, the run record and the iteration headers.
bool regularisation(const pest_control& pc)
{
    return pc.mode == "regularization" || pc.mode == "regularisation";
}

// Prints the weight factor and the two parts of phi, each line starting with the indent the caller
// passes. Callers pass "  " for the run and initial records and "" for iteration headers.
void regularisation_lines(std::FILE* out, const char* indent, const pest_control& pc, double weight_factor,
                          double measurement_phi, double regularisation_phi)
{
    std::fprintf(out, "%sCurrent regularization weight factor                      =  %E\n", indent,
                 weight_factor);
    std::fprintf(out, "%sCurrent value of measurement objective function           =  %E\n", indent,
                 measurement_phi);
    std::fprintf(out, "%sCurrent value of regularisation objective function        =  %E\n\n", indent,
                 regularisation_phi);
    static_cast<void>(pc);
}

// Prints nothing for any mode other than estimation and the two regularisation spellings, so a
// prediction run gets no iteration headers on screen or in the record.
void iteration_header(std::FILE* out, const pest_control& pc, int iteration, int model_calls, double phi,
                      double regularisation_phi, double total_phi)
{
    const bool est = pc.mode == "estimation";
    if (!est && !regularisation(pc))
        return;
    std::fprintf(out, "\n");
    std::fprintf(out, "OPTIMIZATION ITERATION NO.\t\t\t\t: %d\n", iteration);
    std::fprintf(out, "Model Calls so far\t\t\t\t\t: %d\n", model_calls);
    if (!est)
        regularisation_lines(out, "", pc, pc.weight_factor, phi, regularisation_phi);
    // In estimation the starting value is the plain phi. Under regularisation it is total_phi,
    // since the measurement part was already printed above.
    std::fprintf(out, "Starting objective function value for this iteration\t: %E\n", est ? phi : total_phi);
    for (int g = 1; g <= pc.nobsgp; ++g)
        std::fprintf(out, "Contribution to phi from observation group '%s'\t= %E\n",
                     pc.obs_groups[g].name.c_str(), pc.obs_groups[g].contribution);
    std::fprintf(out, "\n");
}

// A matrix table over the adjustable parameters; the last parameter's slot ends each line.
void matrix_table(std::FILE* rec, const pest_control& pc, double** m, bool statistic_format)
{
    // The newline is written when j reaches npar, whether or not the last parameter is adjustable,
    // so the heading always ends its line even when the trailing parameters are fixed or tied.
    std::fprintf(rec, "\t\t");
    for (int j = 1; j <= pc.npar; ++j) {
        const pest_param& p = pc.params[j];
        if (is_adjustable(p))
            std::fprintf(rec, "%s\t", p.name.c_str());
        if (j == pc.npar)
            std::fprintf(rec, "\n");
    }
    // The matrix is indexed by position among the adjustable parameters, not by parameter number.
    // With parameter 1 fixed and parameters 2 and 3 adjustable, parameter 2 reads row 1 and
    // parameter 3 reads row 2.
    int row = 0;
    for (int i = 1; i <= pc.npar; ++i) {
        if (!is_adjustable(pc.params[i]))
            continue;
        ++row;
        std::fprintf(rec, "%s\t", pc.params[i].name.c_str());
        int col = 0;
        for (int j = 1; j <= pc.npar; ++j) {
            if (is_adjustable(pc.params[j])) {
                ++col;
                const double v = m[row][col];
                if (statistic_format)
                    std::fprintf(rec, "%s\t", format_statistic(v).c_str());
                else
                    std::fprintf(rec, "%lf\t", v);
            }
            if (j == pc.npar)
                std::fprintf(rec, "\n");
        }
    }
}

} // namespace

// Shows the initial run on standard output and always returns 0. Its regularisation lines use
// pc.wfinit, where the iteration headers use the current pc.weight_factor.
int PrintRunRecord(double measurement_phi, double regularisation_phi, double phi, const pest_control& pc,
                   const toolbox_names& names)
{
    std::printf("\n");
    std::printf("Run record: case %s\n", names.base.c_str());
    std::printf("\n");
    std::printf("Model command line:\n");
    std::printf("pre TORVA batch file : ");
    std::printf("%s\n", pc.pre_run_batch.c_str());
    std::printf("post TORVA batch file : ");
    std::printf("%s\n", pc.post_run_batch.c_str());
    std::printf("\n");
    std::printf("Running model ...\n");
    std::printf("\n");
    if (regularisation(pc))
        regularisation_lines(stdout, "  ", pc, pc.wfinit, measurement_phi, regularisation_phi);
    std::printf("Sum of squared weighted residuals = %E\n", phi);
    for (int g = 1; g <= pc.nobsgp; ++g)
        std::printf("Contribution to phi from observation group '%s' = %E\n", pc.obs_groups[g].name.c_str(),
                    pc.obs_groups[g].contribution);
    std::printf("\n");
    return 0;
}

// A null file means no parameter file is kept, and the call succeeds without writing.
int RewriteParameterFile(std::FILE* par, const std::string& name, const pest_control& pc,
                         const std::vector<double>& values)
{
    if (!par)
        return 0;
    // The file is rewritten from its start, one natural value per line. The truncation below cuts
    // off any longer earlier contents, so no tail of an older set survives.
    std::rewind(par);
    for (int i = 1; i <= pc.npar; ++i)
        std::fprintf(par, "%s\n", parameter_value_text(natural_value(pc.params[i], values[i])).c_str());
    // errno is cleared so that a failing flush, ftell or ftruncate passes its own cause to the
    // message rather than one left from earlier.
    errno = 0;
    const long end = std::ftell(par);
    // The position is taken before the flush, but the flush runs first in the condition, so the
    // buffered lines reach the file before it is cut at their end.
    if (std::fflush(par) != 0 || end < 0 || ftruncate(fileno(par), end) != 0) {
        report_cannot_write("the parameter file " + name, errno);
        return 1;
    }
    return 0;
}

// Writes the record's opening block and always returns 0. Unlike RewriteParameterFile, the
// parameter lines go to par at its current position without a rewind.
int WriteInitialRecord(std::FILE* rec, std::FILE* par, double measurement_phi, double regularisation_phi,
                       double phi, const pest_control& pc)
{
    std::fprintf(rec, "                            OPTIMIZATION RECORD\n\n");
    std::fprintf(rec, "INITIAL CONDITIONS:\n");
    if (regularisation(pc))
        regularisation_lines(rec, "  ", pc, pc.wfinit, measurement_phi, regularisation_phi);
    std::fprintf(rec, "   Sum of squared weighted residuals = %E\n", phi);
    for (int g = 1; g <= pc.nobsgp; ++g)
        std::fprintf(rec, "   Contribution to phi from observation group '%s' = %E\n",
                     pc.obs_groups[g].name.c_str(), pc.obs_groups[g].contribution);
    std::fprintf(rec, "\n");
    std::fprintf(rec, "      Current parameter values\n");
    for (int i = 1; i <= pc.npar; ++i)
        std::fprintf(rec, "      %s               %s\n", pc.params[i].name.c_str(),
                     parameter_text(natural_value(pc.params[i], pc.params[i].value)).c_str());
    if (par)
        for (int i = 1; i <= pc.npar; ++i)
            std::fprintf(par, "%s\n",
                         parameter_value_text(natural_value(pc.params[i], pc.params[i].value)).c_str());
    return 0;
}

// Returns 0 whatever happens, as does the record twin below, so callers cannot tell a failed write
// from a good one.
int PrintIterationHeader(const pest_control& pc, int iteration, int model_calls, double phi,
                         double regularisation_phi, double total_phi)
{
    iteration_header(stdout, pc, iteration, model_calls, phi, regularisation_phi, total_phi);
    return 0;
}

int WriteIterationHeader(const pest_control& pc, std::FILE* rec, int iteration, int model_calls, double phi,
                         double regularisation_phi, double total_phi)
{
    iteration_header(rec, pc, iteration, model_calls, phi, regularisation_phi, total_phi);
    return 0;
}

// When the normal matrix was singular or no iteration ran, there is no covariance, so only the
// estimates are listed and the matrix sections at the end are skipped.
int WriteOptimisationResults(std::FILE* rec, double phi, double** cov, double** cor, double** eigenvectors,
                             const double* eigenvalues, const pest_control& pc, int singular, double** prior)
{
    const int n = pc.num_adjustable;
    const bool none = singular || pc.noptmax == 0;
    std::fprintf(rec, "\n\n");
    std::fprintf(rec, "                            OPTIMISATION RESULTS\n");
    std::fprintf(rec, "\n\n");
    if (none) {
        std::fprintf(rec, "Covariance matrix and parameter confidence intervals cannot be determined:\n");
        if (singular)
            std::fprintf(rec, "Normal matrix nearly singular; cannot be inverted.\n\n");
        if (pc.noptmax == 0)
            std::fprintf(rec, "No optimisation iterations carried out so Jacobian never calculated..\n\n");
        std::fprintf(rec, "Adjustable Parameters ----->\n\n");
        std::fprintf(rec, "Parameter        Estimated\n");
        std::fprintf(rec, "                 value\n");
        for (int i = 1; i <= pc.npar; ++i)
            if (is_adjustable(pc.params[i]))
                std::fprintf(
                    rec, "%s              %s\n", pc.params[i].name.c_str(),
                    parameter_value_text(natural_value(pc.params[i], pc.params[i].value), 10).c_str());
        std::fprintf(rec, "\n\n\n");
    } else {
        // The degrees of freedom of the covariance: an observation of
        // weight 0 adds nothing to phi and must not narrow the limits.
        const int d = WeightedRows(pc) - n;
        // t starts at 12.706 for one degree of freedom and at 0 otherwise before being handed to
        // StudentT95 with d.
        double t = d == 1 ? 12.706 : 0.0;
        StudentT95(d, t);
        std::fprintf(rec, "Adjustable Parameters ----->\n\n");
        std::fprintf(rec, "Parameter        Estimated         95 percent confidence limits\n");
        std::fprintf(rec, "                 value             lower limit       upper limit\n");
        int k = 0;
        for (int i = 1; i <= pc.npar; ++i) {
            const pest_param& p = pc.params[i];
            if (!is_adjustable(p))
                continue;
            ++k;
            // k counts adjustable parameters only, matching the covariance's indexing. The limits
            // are value minus and plus t·s, taken before natural_value. With value 2, t 2 and s
            // 0.5, the limits go in as 1 and 3.
            const double s = std::sqrt(cov[k][k]);
            std::fprintf(rec, "%s              %s         %s        %s\n", p.name.c_str(),
                         parameter_value_text(natural_value(p, p.value), 10).c_str(),
                         parameter_text(natural_value(p, p.value - t * s), 10).c_str(),
                         parameter_text(natural_value(p, p.value + t * s), 10).c_str());
        }
        std::fprintf(rec, "\n");
        std::fprintf(rec, "Note: confidence limits provide only an indication of parameter uncertainty.\n");
        std::fprintf(rec, "      They rely on a linearity assumption which  may not extend as far in\n");
        std::fprintf(rec, "      parameter space as the confidence limits themselves.\n\n\n");
    }
    // The tied and fixed sections appear only when their counts are positive, so a case with
    // neither has no empty headings.
    if (pc.num_tied > 0) {
        std::fprintf(rec, "Tied parameters ----->\n\n");
        for (int i = 1; i <= pc.npar; ++i)
            if (is_tied(pc.params[i]))
                std::fprintf(
                    rec, "%s              %s\n", pc.params[i].name.c_str(),
                    parameter_value_text(natural_value(pc.params[i], pc.params[i].value), 10).c_str());
        std::fprintf(rec, "\n\n");
    }
    if (pc.num_fixed > 0) {
        std::fprintf(rec, "Fixed parameters ----->\n\n");
        std::fprintf(rec, "Parameter        Fixed value\n");
        for (int i = 1; i <= pc.npar; ++i)
            if (is_fixed(pc.params[i]))
                std::fprintf(
                    rec, "%s              %s\n", pc.params[i].name.c_str(),
                    parameter_value_text(natural_value(pc.params[i], pc.params[i].value), 10).c_str());
        std::fprintf(rec, "\n\n");
    }
    std::fprintf(rec, "Observations ----->\n\n");
    std::fprintf(rec,
                 "Observation            Measured       Calculated     Residual       Weight     Group\n");
    std::fprintf(rec, "                       value          value\n");
    for (int i = 1; i <= pc.nobs; ++i) {
        const pest_obs& o = pc.obs[i];
        // The residual is measured minus calculated, using the first simulated slot, which holds
        // the last run's outputs.
        std::fprintf(rec, "%s\t\t%.20lf\t%.20lf\t%.20lf\t%lf\t%s\n", o.name.c_str(), o.measured,
                     o.simulated[0], o.measured - o.simulated[0], o.weight, o.group.c_str());
    }
    std::fprintf(rec, "\n");
    std::fprintf(rec, "\n");
    if (pc.nprior > 0) {
        std::fprintf(rec, "Prior information ----->\n\n");
        std::fprintf(
            rec, "Prior                  Provided       Calculated     Residual       Weight     Group\n");
        std::fprintf(rec, "information            value          value\n");
        for (int i = 1; i <= pc.nprior; ++i) {
            const pest_prior& pr = pc.priors[i];
            // The computed prior value is a dot product over the adjustable parameters, with col
            // advancing only on adjustable ones. Coefficients 2 and 3 on values 1 and 4 give 14.
            double computed = 0.0;
            int col = 0;
            for (int j = 1; j <= pc.npar; ++j)
                if (is_adjustable(pc.params[j]))
                    computed += prior[i][++col] * pc.params[j].value;
            std::fprintf(rec, "%s\t\t%.20lf\t%.20lf\t%.20lf\t%lf\t%s\n", pr.label.c_str(), pr.provided,
                         computed, pr.provided - computed, pr.weight, pr.group.c_str());
        }
        std::fprintf(rec, "\n");
        std::fprintf(rec, "\n");
    }
    std::fprintf(rec, "\n");
    std::fprintf(rec, "Objective function ----->\n\n");
    std::fprintf(rec, "Sum of squared weighted residuals (ie phi)\t\t: %E\n", phi);
    for (int g = 1; g <= pc.nobsgp; ++g)
        std::fprintf(rec, "Contribution to phi from observation group '%s'\t= %E\n",
                     pc.obs_groups[g].name.c_str(), pc.obs_groups[g].contribution);
    std::fprintf(rec, "\n");
    std::fprintf(rec, "\n");
    // Both reasons are repeated here, and the function returns before the covariance, correlation,
    // eigenvector and eigenvalue blocks, which need the inverted matrix.
    if (none) {
        std::fprintf(rec, "Covariance and other statistical matricies cannot be determined:\n");
        if (singular)
            std::fprintf(rec, "Normal matrix nearly singular; cannot be inverted.\n");
        if (pc.noptmax == 0)
            std::fprintf(rec, "No optimisation iterations carried out so Jacobian never calculated.\n");
        return 0;
    }
    std::fprintf(rec, "Parameter covariance matrix ----->\n");
    // Only the covariance goes through format_statistic. Correlations and eigenvector components
    // print as fixed-point numbers.
    matrix_table(rec, pc, cov, true);
    std::fprintf(rec, "\n\n");
    std::fprintf(rec, "Parameter correlation coefficient matrix ----->\n");
    matrix_table(rec, pc, cor, false);
    std::fprintf(rec, "\n\n");
    std::fprintf(rec, "Normalized eigenvectors of covariance matrix ----->\n");
    matrix_table(rec, pc, eigenvectors, false);
    std::fprintf(rec, "\n\n");
    std::fprintf(rec, "Eigenvalues ----->\n\n");
    std::fprintf(rec, "\t");
    // The eigenvalues take one tab-separated line over the n adjustable parameters, with no
    // newline after the last.
    for (int k = 1; k <= n; ++k)
        std::fprintf(rec, "%s\t", format_statistic(eigenvalues[k]).c_str());
    return 0;
}
