#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "calibration/calib_capture.h"
#include "calibration/calib_objective.h"
#include "calibration/obs_objective.h"
#include "core/error_state.h"
#include "core/file_rec.h"
#include "core/run_simulation.h"
#include "input/replace_params.h"
#include "input/time_series.h"
#include "support/test_support.h"

namespace
{

using torva_test::file_exists;
using torva_test::read_file;
using torva_test::scratch_dir;
using torva_test::write_file;

// Resident pages of this process.
long resident_pages()
{
    std::ifstream in("/proc/self/statm");
    long size = 0, resident = 0;
    in >> size >> resident;
    return resident;
}

// The tiny project with its roughness as the bracketed parameter [mann],
// its list file and an observation file; the calibration globals are reset
// afterwards.
struct CalibTrial : testing::Test {
    scratch_dir dir{"calib_trial"};
    std::string project;

    void SetUp() override
    {
        reset_file_name_globals();
        std::string folder = dir.path();
        set_project_path(folder);
        write_file(dir.file("mann.rpl"), "1\n[mann] \"%8.6lf\"\n");
    }
    void TearDown() override
    {
        replace_on = 0;
        free_replace_params();
        reset_file_name_globals();
        error_state_clear();
    }

    void make_project(const std::string& extra = "")
    {
        project = torva_test::write_tiny_project(dir.path(), extra + "SUPER_QUIET\n");
        std::string text = read_file(project);
        text.replace(text.find("MANNING_N 0.05"), 14, "MANNING_N [mann]");
        write_file(project, text);
    }

    double trial(obs_objective& obj, double mann, std::string* screen = nullptr)
    {
        const double x[2] = {0.0, mann};
        testing::internal::CaptureStdout();
        const double cost = calib_objective(dir.file("mann.rpl"), project, x, obj, 1, "temp");
        const std::string out = testing::internal::GetCapturedStdout();
        if (screen)
            *screen = out;
        return cost;
    }
};

TEST_F(CalibTrial, SinkHoldsTheOutletEventAndCfsScalesIt)
{
    make_project();
    replace_param_list.clear();
    parse_replace_param("[mann] \"%8.6lf\"");
    replace_param_list[0].value_real = 0.05;
    replace_on = 1;
    calib_sink sink;
    testing::internal::CaptureStdout();
    run_simulation(project, &sink, "temp");
    ASSERT_EQ(sink.nevents, 1);
    ASSERT_EQ(sink.stride, 1);
    ASSERT_EQ(sink.peaks.size(), 3u);
    EXPECT_GT(sink.peaks[1], 0.0);
    EXPECT_GT(sink.volumes[1], 0.0);
    EXPECT_EQ(sink.peaks[2], -999.99);  // no event end writes the spare slot
    EXPECT_TRUE(sink.loc_peak.empty()); // released by the run

    // Each trial sets its values and the mode anew: a run ends with both cleared.
    make_project("QOUT_CFS\n");
    parse_replace_param("[mann] \"%8.6lf\"");
    replace_param_list[0].value_real = 0.05;
    replace_on = 1;
    calib_sink cfs;
    run_simulation(project, &cfs, "temp");
    testing::internal::GetCapturedStdout();
    EXPECT_NEAR(cfs.peaks[1], sink.peaks[1] * 35.32, 1e-9 * cfs.peaks[1]);
    EXPECT_NEAR(cfs.volumes[1], sink.volumes[1] * 35.32, 1e-9 * cfs.volumes[1]);
}

TEST_F(CalibTrial, ObservationsFromAKnownValueScoreItBest)
{
    make_project();
    write_file(dir.file("guess.obs"), "1\n1 1 1 1\n");
    obs_objective guess;
    ASSERT_EQ(guess.read(dir.file("guess.obs")), 1);
    trial(guess, 0.05);
    // The run-number prefix is on for every file opened after the first trial.
    ASSERT_TRUE(file_exists(dir.file("0000_0_cost.out")));
    ASSERT_TRUE(file_exists(dir.file("0000_0_obs.log")));
    ASSERT_TRUE(file_exists(dir.file("0000_run.sum")));

    // Observations made from n = 0.05 (the cost log holds the values).
    double p = 0, dp = 0, v = 0, dv = 0;
    ASSERT_EQ(std::sscanf(read_file(dir.file("0000_0_cost.out")).c_str(), "p:%lf, %lf  v:%lf, %lf", &p, &dp,
                          &v, &dv),
              4);
    char obs[200];
    std::snprintf(obs, sizeof obs, "1\n%.6f 1 %.6f 1\n", p, v);
    write_file(dir.file("known.obs"), obs);
    obs_objective known;
    ASSERT_EQ(known.read(dir.file("known.obs")), 1);
    const double at_known = trial(known, 0.05);
    EXPECT_LT(at_known, 1e-3); // the observations carry six decimals
    EXPECT_GT(trial(known, 0.1), 50 * at_known);
    EXPECT_GT(trial(known, 0.02), 50 * at_known);
}

TEST_F(CalibTrial, FailedRunsAndMismatchedCountsGetTheFailureCost)
{
    write_file(dir.file("one.obs"), "1\n1 1 1 1\n");
    obs_objective obj;
    ASSERT_EQ(obj.read(dir.file("one.obs")), 1);

    // Uniform rain without a start date stops the run after the sink is
    // sized: the trial fails instead of being scored on the empty sink.
    make_project();
    std::string text = read_file(project);
    text.erase(text.find("START_DATE"), text.find("HYD_FREQ") - text.find("START_DATE"));
    write_file(project, text);
    EXPECT_EQ(trial(obj, 0.05), 999999.99);
    const std::string none = "No simulated values: the model run stopped on an error or stored fewer entries "
                             "than observed.\n";
    EXPECT_EQ(read_file(dir.file("0000_0_obs.log")), std::string(55, '-') + "\n" + none + "\n\n");
    EXPECT_EQ(read_file(dir.file("0000_0_cost.out")),
              none + "cost: 999999.990000\n" + std::string(79, '-') + "\n");

    // Two list entries for one trial value: refused before the run.
    make_project();
    write_file(dir.file("two.rpl"), "2\n[mann] \"%8.6lf\"\n[other] \"%8.6lf\"\n");
    const double x[2] = {0.0, 0.05};
    testing::internal::CaptureStdout();
    EXPECT_EQ(calib_objective(dir.file("two.rpl"), project, x, obj, 1, "temp"), 999999.99);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("lists 2 parameters, but 1 trial values are given."), std::string::npos) << out;
    EXPECT_EQ(out.find("Run time"), std::string::npos) << out;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(replace_list_matches(dir.file("two.rpl"), 1));
    testing::internal::GetCapturedStdout();

    // More observation entries than the run stores.
    write_file(dir.file("three.obs"), "3\n1 1 1 1\n1 1 1 1\n1 1 1 1\n");
    obs_objective three;
    ASSERT_EQ(three.read(dir.file("three.obs")), 1);
    std::string screen;
    EXPECT_EQ(trial(three, 0.05, &screen), 999999.99);
    EXPECT_NE(
        screen.find("Error: the observation file lists 3 entries, but the run stores only 1 (1 events x 1 "
                    "locations and outlet)."),
        std::string::npos)
        << screen;
}

// Under the address sanitizer freed memory waits in a quarantine, so
// resident pages grow by design there; its leak check covers memory, and
// fewer trials keep the sanitizer pass short.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool check_resident_pages = false;
constexpr int steady_trials = 300;
#else
constexpr bool check_resident_pages = true;
constexpr int steady_trials = 1000;
#endif

// A calibration makes thousands of runs in one process: nothing may grow.
TEST_F(CalibTrial, ThousandTrialsHoldMemoryDescriptorsAndListsSteady)
{
    make_project();
    write_file(dir.file("one.obs"), "1\n0.001 1 1.0 1\n");
    obs_objective obj;
    ASSERT_EQ(obj.read(dir.file("one.obs")), 1);
    testing::internal::CaptureStdout();
    const auto run = [&](int k) {
        const double x[2] = {0.0, 0.03 + 0.00002 * (k % 1000)};
        calib_objective(dir.file("mann.rpl"), project, x, obj, 1, "temp");
        obj.write_results(0, 0, 0);
    };
    for (int k = 0; k < 100; ++k)
        run(k);
    const long pages = resident_pages();
    const int descriptors = torva_test::open_descriptor_count();
    const std::clock_t start = std::clock();
    for (int k = 100; k < steady_trials; ++k)
        run(k);
    const double per_trial_ms = 1000.0 * (std::clock() - start) / CLOCKS_PER_SEC / (steady_trials - 100);
    testing::internal::GetCapturedStdout();
    EXPECT_LE(torva_test::open_descriptor_count(), descriptors);
    if (check_resident_pages) {
        EXPECT_LE(resident_pages(), pages + 64) << "resident pages grew from " << pages; // 256 kB of slack
    }
    EXPECT_TRUE(replace_param_list.empty());
    EXPECT_TRUE(time_series_list.empty());
    EXPECT_TRUE(obj.results.records.empty());
    // One line per trial in the results file, after its header.
    const std::string results = read_file(dir.file("0000_results_all.out"));
    EXPECT_EQ(std::count(results.begin(), results.end(), '\n'), steady_trials + 1);
    std::printf("processor time per trial: %.3f ms; resident pages %ld -> %ld\n", per_trial_ms, pages,
                resident_pages());
}

} // namespace
