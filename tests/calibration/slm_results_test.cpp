/*
 * Tests for the routines that write the calibration's result files: the optimisation results with
 * and without statistics, the iteration header, the sensitivity file and the parameter file. Each
 * test builds a control structure with results_case (or by hand), has a writer print into a
 * temporary stream, and reads the whole text back with stream_text to compare it exactly, in part
 * or with a golden file. The matrices come from matrix with 1-based indices and are released with
 * free_matrix after the stream is closed.
 */
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calibration/numerical_routines.h"
#include "calibration/slm_routines.h"
#include "support/golden_compare.h"

namespace
{

std::string stream_text(std::FILE* fp)
{
    // The writers leave the position at the end of what they wrote, so the stream is rewound
    // before it is read from its start.
    std::rewind(fp);
    std::string text;
    char buf[4096];
    std::size_t got;
    // fread returns 0 at the end of the stream, which ends the loop; a short last chunk is
    // appended with its real length.
    while ((got = std::fread(buf, 1, sizeof buf, fp)) > 0)
        text.append(buf, got);
    return text;
}

// Two adjustable parameters (one log-transformed) and a fixed last one.
pest_control results_case()
{
    pest_control pc;
    pc.mode = "estimation";
    pc.noptmax = 10;
    pc.npar = 3;
    // Index 0 is unused: parameters and observations run from 1 to their counts, so the vectors
    // hold one element more.
    pc.params.resize(4);
    const char* names[] = {"", "KS", "N", "C"};
    const char* transforms[] = {"", "log", "none", "fixed"};
    // KS is held as its log10, so the written estimate of KS is 2.000000, its untransformed value.
    const double values[] = {0.0, std::log10(2.0), 0.05, 7.0};
    for (int i = 1; i <= 3; ++i) {
        pc.params[i].name = names[i];
        pc.params[i].transform = transforms[i];
        pc.params[i].value = values[i];
    }
    ClassifyParameters(pc);
    pc.nobs = 3;
    pc.obs.resize(4);
    for (int i = 1; i <= 3; ++i) {
        pc.obs[i].name = "Q" + std::to_string(i);
        pc.obs[i].measured = i;
        // Each residual is 0.25 with weight 1, so phi is 3 * 0.0625 = 0.1875, the value given as
        // the group's contribution and passed as phi below.
        pc.obs[i].simulated[0] = i + 0.25;
        pc.obs[i].weight = 1.0;
        pc.obs[i].group = "flows";
    }
    pc.nobsgp = 1;
    pc.obs_groups = {{}, {"flows", 0.1875}};
    return pc;
}

TEST(SlmResults, ResultsWithStatisticsMatchTheLayout)
{
    pest_control pc = results_case();
    // The matrices are 2 by 2 because only KS and N are adjustable; the fixed C has no row or
    // column.
    double** cov = matrix(1, 2, 1, 2);
    double** cor = matrix(1, 2, 1, 2);
    double** vec = matrix(1, 2, 1, 2);
    double val[3] = {0.0, 0.01, 0.00005};
    cov[1][1] = 0.01, cov[1][2] = 0.00005, cov[2][1] = 0.00005, cov[2][2] = 0.00004;
    for (int i = 1; i <= 2; ++i)
        for (int j = 1; j <= 2; ++j) {
            // Correlations follow from the covariances: the off-diagonal is 0.00005 / sqrt(0.01 *
            // 0.00004), about 0.079.
            cor[i][j] = cov[i][j] / std::sqrt(cov[i][i] * cov[j][j]);
            vec[i][j] = i == j ? 1.0 : 0.0;
        }
    std::FILE* rec = std::tmpfile();
    WriteOptimisationResults(rec, 0.1875, cov, cor, vec, val, pc, 0, nullptr);
    // d = 1: t = 12.706; KS limits are 10^(log 2 -+ 12.706 * 0.1).
    EXPECT_TRUE(torva_test::matches_golden("slm_results.txt", stream_text(rec), {0.0, 0.0}));
    std::fclose(rec);
    free_matrix(vec, 1, 1);
    free_matrix(cor, 1, 1);
    free_matrix(cov, 1, 1);
}

// The limits are t * sqrt(C_kk) with t of the covariance's degrees of
// freedom, weighted rows less parameters: observations of weight 0 add
// nothing. N's variance 0.0001 (s = 0.01) with 3 weighted observations and
// 2 parameters is d = 1, t = 12.706: limits 0.05 -+ 0.12706, whatever
// number of unweighted observations follows them.
TEST(SlmResults, ConfidenceLimitsCountOnlyWeightedObservations)
{
    for (const int unweighted : {0, 1, 9}) {
        pest_control pc = results_case();
        pc.nobs = 3 + unweighted;
        pc.obs.resize(static_cast<std::size_t>(pc.nobs) + 1);
        for (int i = 4; i <= pc.nobs; ++i) {
            // Each extra observation copies Q1, residual included, and only its zero weight sets
            // it apart, so any change in the limits would come from the count alone.
            pc.obs[i] = pc.obs[1];
            pc.obs[i].name = "Z" + std::to_string(i);
            pc.obs[i].weight = 0.0;
        }
        double** cov = matrix(1, 2, 1, 2);
        double** cor = matrix(1, 2, 1, 2);
        double** vec = matrix(1, 2, 1, 2);
        double val[3] = {0.0, 0.01, 0.0001};
        for (int i = 1; i <= 2; ++i)
            for (int j = 1; j <= 2; ++j)
                cov[i][j] = cor[i][j] = vec[i][j] = i == j ? 1.0 : 0.0;
        // Only N's variance is set; KS's row stays the identity, with variance 1.
        cov[2][2] = 0.0001;
        std::FILE* rec = std::tmpfile();
        WriteOptimisationResults(rec, 0.1875, cov, cor, vec, val, pc, 0, nullptr);
        const std::string text = stream_text(rec);
        std::fclose(rec);
        EXPECT_NE(text.find("N                0.050000          -0.077060          0.177060\n"),
                  std::string::npos)
            << unweighted << " unweighted observations\n"
            << text;
        free_matrix(vec, 1, 1);
        free_matrix(cor, 1, 1);
        free_matrix(cov, 1, 1);
    }
}

TEST(SlmResults, NoIterationsGiveBothBlocksWithoutLimits)
{
    pest_control pc = results_case();
    // With NOPTMAX 0 no Jacobian exists, and the writer is given null matrices and eigenvalues
    // instead.
    pc.noptmax = 0;
    std::FILE* rec = std::tmpfile();
    WriteOptimisationResults(rec, 0.1875, nullptr, nullptr, nullptr, nullptr, pc, 0, nullptr);
    const std::string text = stream_text(rec);
    std::fclose(rec);
    EXPECT_NE(text.find("Covariance matrix and parameter confidence intervals cannot be determined:\n"
                        "No optimisation iterations carried out so Jacobian never calculated..\n\n"
                        "Adjustable Parameters ----->\n\nParameter        Estimated\n                 value\n"
                        "KS                2.000000\nN                0.050000\n\n\n\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Observations ----->\n"), std::string::npos);
    EXPECT_NE(text.find("Sum of squared weighted residuals (ie phi)\t\t: 1.875000E-01\n"), std::string::npos);
    const std::string tail = "Covariance and other statistical matricies cannot be determined:\n"
                             "No optimisation iterations carried out so Jacobian never calculated.\n";
    // The note on the statistical matrices must be the last text written, so only the stream's end
    // is compared.
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST(SlmResults, IterationHeaderOnlyForKnownModes)
{
    pest_control pc = results_case();
    std::FILE* rec = std::tmpfile();
    // The header's starting phi is the 0.5 passed in, while the group line prints the contribution
    // held in obs_groups, 0.1875.
    WriteIterationHeader(pc, rec, 2, 9, 0.5, 0.0, 0.5);
    EXPECT_EQ(stream_text(rec), "\nOPTIMIZATION ITERATION NO.\t\t\t\t: 2\nModel Calls so far\t\t\t\t\t: 9\n"
                                "Starting objective function value for this iteration\t: 5.000000E-01\n"
                                "Contribution to phi from observation group 'flows'\t= 1.875000E-01\n\n");
    std::fclose(rec);
    // In a mode other than estimation the header writes nothing at all.
    pc.mode = "other";
    rec = std::tmpfile();
    WriteIterationHeader(pc, rec, 2, 9, 0.5, 0.0, 0.5);
    EXPECT_EQ(stream_text(rec), "");
    std::fclose(rec);
}

} // namespace

namespace
{

TEST(SlmResults, SensitivityFileByIterationAndGroup)
{
    pest_control pc = results_case();
    // The second group has no observations, so its composite block holds only the note that no
    // weighted observation belongs to it.
    pc.nobsgp = 2;
    pc.obs_groups.push_back({"peaks", 0.0});
    // The weight 2 on Q3 doubles its row's sensitivity of 3 to 6, which gives the 36 in the
    // composite for KS below.
    pc.obs[3].weight = 2.0;
    int adjustable[3];
    ListAdjustableParameters(pc, adjustable);
    double** jac = matrix(1, 3, 1, 2);
    // N's column is all zero, so every composite for N is printed as 0.000000.
    for (int r = 1; r <= 3; ++r) {
        jac[r][1] = r;
        jac[r][2] = 0.0;
    }
    toolbox_names names;
    names.base = "case";
    // The block of iteration 1 prints this stored composite sensitivity (1.500000), not one
    // computed from the Jacobian.
    pc.params[1].composite_sensitivity = 1.5;
    std::FILE* sen = std::tmpfile();
    WriteSensitivities(pc, jac, nullptr, adjustable, names, 1, sen, 0);
    // The last argument 1 gives the completion blocks, per group and for all observations, instead
    // of a block for iteration 2; the title line is written only once, by the first call.
    WriteSensitivities(pc, jac, nullptr, adjustable, names, 2, sen, 1);
    // flows: sqrt(1 + 4 + 36) / 3 for KS.
    const std::string head = " Parameter name    Group          Current value    Sensitivity       \n";
    char ks[64];
    // Built with the same %lf format, so the digits of sqrt(41) / 3 match the written text
    // exactly.
    std::snprintf(ks, sizeof ks, "KS\t\t2.000000\t%lf\n", std::sqrt(41.0) / 3.0);
    EXPECT_EQ(stream_text(sen),
              "                        PARAMETER SENSITIVITIES: CASE case\n\n\n"
              " OPTIMISATION ITERATION NO.\t1 ----->\n" +
                  head +
                  "KS\t\t2.000000\t1.500000\nN\t\t0.050000\t0.000000\n\n\n"
                  "\n                        COMPLETION OF OPTIMISATION PROCESS\n\n"
                  " Composite sensitivities for observation group \"flows\" ----->\n\n"
                  " Number of observations with non-zero weight =\t3\n" +
                  head + ks +
                  "N\t\t0.050000\t0.000000\n\n\n"
                  " Composite sensitivities for observation group \"peaks\" ----->\n\n"
                  "\n No observations/prior_info with non-zero weight belong to this group.\n\n"
                  "\n\n"
                  " Composite sensitivities for all observations/prior info ----->\n\n"
                  " Number of observations with non-zero weight =\t3\n" +
                  head + ks + "N\t\t0.050000\t0.000000\n");
    std::fclose(sen);
    free_matrix(jac, 1, 1);
}

} // namespace

// The parameter file holds each value as values.in gave it to the model
// ("%.7E", eight significant digits): six decimals where they carry it, more
// where they do not, so that the values read back repeat the run.
TEST(SlmResults, ParameterFileKeepsTheValuesTheModelWasGiven)
{
    pest_control pc;
    pc.npar = 6;
    pc.params.resize(7);
    const double values[] = {0.0, 0.05, 0.0502847812345, 80.000338, 1.23456789e-5, 2.0, 0.00345678912};
    const char* const written[] = {"", "0.050000", "0.050284781", "80.000338", "1.2345679E-05", "2.000000",
                                   "0.0034567891"};
    std::vector<double> held(7, 0.0);
    for (int i = 1; i <= 6; ++i) {
        pc.params[i].name = "p" + std::to_string(i);
        pc.params[i].transform = i == 5 ? "log" : "none";
        // p5 is held as its log10 and written as 1.2345679E-05, so the file takes the
        // untransformed value of each held number.
        held[i] = i == 5 ? std::log10(values[i]) : values[i];
    }
    std::FILE* par = std::tmpfile();
    // The values come from held, not from the parameters' value fields, which stay unset here.
    ASSERT_EQ(RewriteParameterFile(par, "case.par", pc, held), 0);
    std::string expected;
    for (int i = 1; i <= 6; ++i)
        expected += std::string(written[i]) + "\n";
    EXPECT_EQ(stream_text(par), expected);
    std::fclose(par);
}
