/*
 * Tests for obs_objective, which reads an observation file (an entry count, then a peak, its
 * weight, a volume and its weight per entry) and scores simulated peaks and volumes against it.
 * The simulated arrays are indexed from 1, so slot 0 and the slot after the last entry are
 * padding. Each evaluate computes the statistics and writes one block to 0_cost.out and one to
 * 0_obs.log under the project path; write_results adds a line to results_all.out. The fixture
 * points that path at a scratch folder, and hmle_by_scan gives an independent value for the hmle
 * statistic.
 */
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calibration/obs_objective.h"
#include "core/error_state.h"
#include "core/file_rec.h"
#include "support/test_support.h"

namespace
{

using torva_test::read_file;
using torva_test::scratch_dir;
using torva_test::write_file;

// Observations read from a file in a scratch folder that also receives the
// logs.
struct ObsObjective : testing::Test {
    // Each test gets its own scratch folder, so the log files it reads hold only its own output.
    scratch_dir dir{"obs_objective"};
    obs_objective obj;

    void SetUp() override
    {
        // File names are process-wide globals; resetting them before and after keeps one test's
        // project path from reaching the next.
        reset_file_name_globals();
        std::string folder = dir.path();
        set_project_path(folder);
    }
    void TearDown() override { reset_file_name_globals(); }

    void observe(const std::string& text)
    {
        write_file(dir.file("obs.in"), text);
        // A successful read returns 1; asserting here stops a test whose observations never
        // loaded.
        ASSERT_EQ(obj.read(dir.file("obs.in")), 1);
    }
};

// |F| minimised by a fine scan, as a check of the golden-section search.
double hmle_by_scan(const std::vector<double>& q, const std::vector<double>& sim)
{
    // For one peak, q = {10}, sim = {12}: mean_log is ln 10 and b equals a at every lambda, so a/b
    // - 1 is 0 throughout, the strict < keeps lambda 0.1, and the result is 4 × 10^(2(λ-1)) /
    // 10^(2(λ-1)) = 4.
    const double m = static_cast<double>(q.size());
    double mean_log = 0.0;
    for (double v : q)
        mean_log += std::log(v) / m;
    const auto sums = [&](double lambda, double& a, double& b) {
        a = b = 0.0;
        for (std::size_t k = 0; k < q.size(); ++k) {
            // Each squared error is weighted by q^(2(λ-1)), and b adds the factor ln q / mean_log
            // to the same term.
            const double w = std::pow(q[k], 2 * (lambda - 1));
            const double e = q[k] - sim[k];
            a += w * e * e;
            b += w * e * e * std::log(q[k]) / mean_log;
        }
    };
    double best = 0.1, best_f = 1e300;
    // The 1e-5 step limits the lambda found, which is why the comparison with obj.hmle allows a
    // relative tolerance of 1e-4.
    for (double l = 0.1; l <= 3.0; l += 1e-5) {
        double a, b;
        sums(l, a, b);
        if (std::fabs(a / b - 1) < best_f) {
            best_f = std::fabs(a / b - 1);
            best = l;
        }
    }
    double a, b;
    sums(best, a, b);
    // The weighted mean square error is divided by the geometric mean of q raised to 2(λ-1).
    return a / m / std::exp(2 * (best - 1) * mean_log);
}

// An observed volume of 0 (no runoff measured) made the scale peak / 0 and
// the RMSE of every trial inf in results_all.out.
TEST_F(ObsObjective, NoObservedVolumeLeavesTheVolumesUnscaled)
{
    observe("1\n10 1 0 1\n");
    EXPECT_EQ(obj.scale, 1.0);
    const std::vector<double> peaks = {0, 12};
    const std::vector<double> volumes = {0, 110};
    const double x[3] = {0, 0.5, 7.0};
    obj.evaluate(peaks, volumes, 0, 2, x);
    // The peak differs by 2, and the volume difference 110 enters at scale 1 because the observed
    // volume 0 gives no ratio.
    EXPECT_NEAR(obj.rmse, std::sqrt(2.0 * 2.0 + 110.0 * 110.0), 1e-9);
}

TEST_F(ObsObjective, StatisticsMatchHandValues)
{
    observe("2\n10 1 100 1\n20, 1, 400, 0\n");
    // 0.05 is the largest observed peak 20 over the largest observed volume 400.
    EXPECT_DOUBLE_EQ(obj.scale, 0.05);
    const std::vector<double> peaks = {0, 12, 18, 0};
    const std::vector<double> volumes = {0, 110, 300, 0};
    const double x[3] = {0, 0.5, 7.0};
    const double cost = obj.evaluate(peaks, volumes, 0, 2, x);
    // Relative errors of the counted values: 2/10 + 2/20 + 10/100 = 0.4; the volume of entry 2 has
    // weight 0 and is left out.
    EXPECT_NEAR(cost, 0.4, 1e-12);
    // Squares of 2 and 2 for the peaks plus (10 × 0.05)² = 0.25 for the counted volume give 8.25.
    EXPECT_NEAR(obj.rmse, std::sqrt(8.25), 1e-12);
    EXPECT_NEAR(obj.log_error, std::log(1.2) + std::log(1.1) + std::log(20.0 / 18.0), 1e-12);
    // Maxima are taken over counted values only: the simulated volume 300 of entry 2 has weight 0,
    // so 110 is the largest.
    EXPECT_EQ(obj.max_peak, 18.0);
    EXPECT_EQ(obj.max_volume, 110.0);
    EXPECT_NEAR(obj.hmle, hmle_by_scan({10, 20}, {12, 18}), 1e-4 * obj.hmle);

    // The peak of entry 2 has no volume after it: the next text would
    // continue its line.
    EXPECT_EQ(read_file(dir.file("0_cost.out")),
              "p:12.000000, 2.000000  v:110.000000, 10.000000  \np:18.000000, -2.000000  Total Points: 3\n"
              "cost: 0.400000\n" +
                  std::string(79, '-') + "\n");
    // The observation log lists every entry, weight 0 included, with the difference taken as
    // observed minus simulated, the opposite sign of 0_cost.out.
    EXPECT_EQ(read_file(dir.file("0_obs.log")), std::string(55, '-') +
                                                    "\nEvent\tWeight\tObs Peak   \tSim Peak    \tDiff        "
                                                    "\tWeight\tObs Vol     \tSim Vol     \tDiff\n"
                                                    "1    \t1.00  \t10.00       \t12.00       \t-2.00       "
                                                    "\t1.00  \t100.00      \t110.00      \t-10.00      \n"
                                                    "2    \t1.00  \t20.00       \t18.00       \t2.00        "
                                                    "\t0.00  \t400.00      \t300.00      \t100.00      \n"
                                                    "\n\n");

    // Results are written twice around a second evaluate: the header appears once and the same
    // line twice.
    obj.write_results(0, 0, 0);
    obj.evaluate(peaks, volumes, 0, 2, x);
    obj.write_results(0, 0, 0);
    // The statistics part is formatted with the same widths rather than written out, so the line
    // needs no exact hmle digits.
    const std::string line = "0.40    \t" + [&] {
        char b[200];
        std::snprintf(b, sizeof b, "%-12.4lf\t%-12.2lf\t%-12.6lf\t", obj.hmle, obj.rmse, obj.log_error);
        return std::string(b);
    }() + "18.00       \t110.00      \t: 0.5000  7.0000  \n";
    EXPECT_EQ(read_file(dir.file("results_all.out")),
              "--Cost--\t----HMLE----\t----RMSE----\t-Log Error--\t--Max Peak--\t--Max Vol---\t: params\n" +
                  line + line);
    EXPECT_TRUE(obj.results.records.empty());
}

struct stat_case {
    const char* name;
    const char* observations;
    std::vector<double> peaks, volumes;
    double hmle, rmse, log_error, cost, max_peak, max_volume;
};

TEST_F(ObsObjective, TableOfEdgeCases)
{
    // A failed statistic takes the value 999999.99; a maximum with no counted value to take is
    // -99999.999.
    const double fail = 999999.99;
    const double none = -99999.999;
    const stat_case cases[] = {
        {"all weights 0",
         "2\n10 0 100 0\n20 0 200 0\n",
         {0, 11, 19, 0},
         {0, 90, 210, 0},
         -1,
         0,
         0,
         -1,
         none,
         none},
        {"perfect fit",
         "2\n10 1 100 1\n20 2 200 0.5\n",
         {0, 10, 20, 0},
         {0, 100, 200, 0},
         0,
         0,
         0,
         0,
         20,
         200},
        // A value of 0 has no logarithm: the log error cannot be computed
        // (it was printed as inf in results_all.out).
        {"observed peak 0", "1\n0 1 100 0\n", {0, 3, 0}, {0, 100, 0}, fail, 3, fail, 3, 3, none},
        {"simulated peak and volume 0", "1\n5 1 100 1\n", {0, 0, 0}, {0, 0, 0}, 25, std::sqrt(50.0), fail, 2, 0, 0},
        {"only volumes count",
         "1\n5 0 100 1\n",
         {0, 4, 0},
         {0, 150, 0},
         fail,
         2.5,
         std::log(1.5),
         0.5,
         none,
         150},
        // Peaks all written as 0 made the scale 0: the RMSE 0 and the log
        // error ln 0 - ln 0. The volumes now count unscaled.
        {"only volumes count, peaks written 0",
         "2\n0 0 100 1\n0 0 200 1\n",
         {0, 3, 4, 0},
         {0, 150, 100, 0},
         fail,
         std::sqrt(50.0 * 50.0 + 100.0 * 100.0),
         std::log(1.5) + std::log(2.0),
         1.0,
         none,
         150},
        {"value-less entry after the largest",
         "2\n10 1 100 1\n20 0 200 0\n",
         {0, 12, -999.99, 0},
         {0, 110, -999.99, 0},
         4,
         fail,
         fail,
         0.3,
         12,
         110}, // one peak: F is 0 everywhere, lambda 0.1
        {"counted value-less entry",
         "2\n10 1 100 1\n20 1 200 1\n",
         {0, 12, -999.99, 0},
         {0, 110, -999.99, 0},
         fail,
         fail,
         fail,
         fail,
         12,
         110},
        {"absent arrays", "1\n10 1 100 1\n", {}, {}, fail, fail, fail, fail, none, none},
        // A value that is not a number has no value: a cost of NaN would
        // rank among the trials as no cost can.
        {"simulated peak not a number",
         "2\n10 1 100 1\n20 1 200 1\n",
         {0, 12, std::nan(""), 0},
         {0, 110, 190, 0},
         fail,
         fail,
         fail,
         fail,
         12,
         190},
        {"simulated volume infinite",
         "1\n10 1 100 1\n",
         {0, 12, 0},
         {0, HUGE_VAL, 0},
         fail,
         fail,
         fail,
         fail,
         12,
         none},
    };
    // A fresh object per case keeps one case's observations and results from carrying into the
    // next.
    for (const stat_case& c : cases) {
        obs_objective o;
        write_file(dir.file("obs.in"), c.observations);
        ASSERT_EQ(o.read(dir.file("obs.in")), 1) << c.name;
        // The calc_ functions take the same 1-based arrays as evaluate and are checked one by one.
        EXPECT_NEAR(o.calc_hmle(c.peaks, c.volumes), c.hmle, 1e-12) << c.name;
        EXPECT_NEAR(o.calc_cost(c.peaks, c.volumes, 0), c.cost, 1e-12) << c.name;
        EXPECT_NEAR(o.calc_rmse(c.peaks, c.volumes), c.rmse, 1e-12) << c.name;
        EXPECT_NEAR(o.calc_log_error(c.peaks, c.volumes), c.log_error, 1e-12) << c.name;
        EXPECT_EQ(o.calc_max_peak(c.peaks), c.max_peak) << c.name;
        EXPECT_EQ(o.calc_max_volume(c.volumes), c.max_volume) << c.name;
    }
}

TEST_F(ObsObjective, AllWeightsZeroWriteNoCostLines)
{
    observe("1\n10 0 100 0\n");
    const double x[2] = {0, 1.0};
    // With nothing counted the cost is -1 and 0_cost.out gets no block at all.
    EXPECT_EQ(obj.evaluate({0, 10, 0}, {0, 100, 0}, 0, 1, x), -1.0);
    EXPECT_EQ(read_file(dir.file("0_cost.out")), "");
}

// A trial without values (a run that stopped) or with an entry of no value
// still closes its block in both logs: block k stays trial k, as the line
// of trial k in results_all.out.
TEST_F(ObsObjective, TrialsWithoutACostKeepTheirBlocksInTheLogs)
{
    observe("2\n10 1 100 0\n20 1 400 1\n");
    const double x[2] = {0, 1.0};
    const std::vector<double> peaks = {0, 12, 18, 0};
    const std::vector<double> volumes = {0, 110, 300, 0};
    obj.evaluate(peaks, volumes, 0, 1, x);
    // Empty arrays give the failure cost, and the block written is the message with no values.
    EXPECT_EQ(obj.evaluate({}, {}, 0, 1, x), 999999.99);
    // The counted volume of entry 2 is -999.99, so the cost fails after the peaks were already
    // listed.
    EXPECT_EQ(obj.evaluate({0, 12, 18, 0}, {0, 110, -999.99, 0}, 0, 1, x), 999999.99);
    obj.evaluate(peaks, volumes, 0, 1, x);

    const std::string good = "p:12.000000, 2.000000  p:18.000000, -2.000000  v:300.000000, -100.000000  \n"
                             "Total Points: 3\ncost: 0.550000\n" +
                             std::string(79, '-') + "\n";
    EXPECT_EQ(read_file(dir.file("0_cost.out")),
              good +
                  "No simulated values: the model run stopped on an error or stored fewer entries than "
                  "observed.\ncost: 999999.990000\n" +
                  std::string(79, '-') +
                  "\np:12.000000, 2.000000  p:18.000000, -2.000000  \nThe simulated volume of entry 2 has no "
                  "value.\ncost: 999999.990000\n" +
                  std::string(79, '-') + "\n" + good);
    const std::string obs_log = read_file(dir.file("0_obs.log"));
    const std::string head = std::string(55, '-') + "\n";
    std::vector<std::string> blocks;
    // The log is split at each 55-dash line; the last block runs to the end of the file because
    // find then returns npos.
    for (std::size_t at = obs_log.find(head); at != std::string::npos; at = obs_log.find(head, at + 1))
        blocks.push_back(obs_log.substr(at + head.size(), obs_log.find(head, at + 1) - at - head.size()));
    ASSERT_EQ(blocks.size(), 4u) << obs_log;
    EXPECT_EQ(blocks[1],
              "No simulated values: the model run stopped on an error or stored fewer entries than "
              "observed.\n\n\n");
    EXPECT_NE(blocks[2].find("-999.99"), std::string::npos) << blocks[2];
    // Trials 1 and 4 use the same arrays, so their blocks must match.
    EXPECT_EQ(blocks[0], blocks[3]);
}

TEST_F(ObsObjective, ReaderRefusesBadFiles)
{
    struct bad {
        const char* text;
        const char* screen;
        int code;
    };
    // Problems with the count or the entry total leave the code at 0; malformed entries set
    // err_obs_format. In every case raised stays 0.
    const bad cases[] = {
        {"0\n", "", 0},
        {"two\n1 1 1 1\n", "it is not a number", 0},
        {"2\n1 1 1 1\n", "ends after 1 of 2 entries", 0},
        {"1\n1 1 1\n", "needs four numbers", err_obs_format},
        {"1\n1 1 nan 1\n", "value 3 is not finite", err_obs_format},
        // An entry that line 1 does not count would be left out unseen.
        {"1\n1 1 1 1\n\n2 1 2 1\n", "Error: line 4 of the observation file ", err_obs_format},
        {"1\n1 1 1 1\n\n2 1 2 1\n", "bad.in comes after the last entry (line 1 gives 1 entries)",
         err_obs_format},
        {"1 2\n1 1 1 1\n", "holds \"2\" after the number of entries", err_obs_format},
    };
    for (const bad& c : cases) {
        // error_state is global, so it is cleared before each case lest a code from the case
        // before remain.
        error_state_clear();
        write_file(dir.file("bad.in"), c.text);
        obs_objective o;
        testing::internal::CaptureStdout();
        EXPECT_EQ(o.read(dir.file("bad.in")), -1) << c.text;
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(c.screen), std::string::npos) << out;
        EXPECT_EQ(error_state.code, c.code) << c.text;
        EXPECT_EQ(error_state.raised, 0);
    }
    error_state_clear();
    obs_objective o;
    // A file that does not exist is refused with -1.
    EXPECT_EQ(o.read(dir.file("missing.in")), -1);
    // Blank lines after the last entry are no entries.
    write_file(dir.file("blank.in"), "1\n1 1 1 1\n\n \n");
    // Trailing lines holding only blanks are passed over, and the count stays at 1.
    EXPECT_EQ(o.read(dir.file("blank.in")), 1);
    EXPECT_EQ(o.nevents, 1);
}

} // namespace
