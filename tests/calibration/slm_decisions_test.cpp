/*
 * Checks the decision routines of the SLM search one at a time, each on a pest_control built by
 * hand. The routines covered decide when to stop trying lambdas and which trial to keep, the next
 * lambda, when the whole search stops, and how phi is summed by observation group and from prior
 * information. Others cover what a pest.stp file asks for, how parameters are classed and tied,
 * and how output names follow from the control file name. The last ones cover how a random start
 * is drawn and when a point lies near an earlier one. Arrays passed to these routines are 1-based,
 * so each test pads element 0. Expected values are worked out by hand from the small inputs.
 */
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "calibration/numerical_routines.h"
#include "calibration/slm_routines.h"
#include "support/test_support.h"

namespace
{

// Lambda schedule for the lambda tests. Trials stop when phi falls below 0.3 of the starting phi
// or improves by less than 0.03 relative between trials. At most 10 trials run, and lambda is
// divided or multiplied by 2 between them.
pest_control schedule()
{
    pest_control pc;
    pc.phiratsuf = 0.3;
    pc.phiredlam = 0.03;
    pc.numlam = 10;
    pc.rlamfac = 2.0;
    return pc;
}

TEST(SlmDecisions, LambdaSearchRules)
{
    struct search_case {
        double phi_start;
        int numlam;
        std::vector<double> phis; // trials 1..m
        // chosen is 0 when the search goes on; otherwise it is the index of the trial to keep.
        int chosen;
        std::string screen;
    } cases[] = {
        {11.0, 10, {10.0}, 0, ""},
        {11.0, 10, {10.0, 8.0}, 0, ""},
        {11.0, 10, {10.0, 8.0, 9.0}, 2, "No more lambdas: phi rising\n\n"},
        {11.0, 10, {10.0, 12.0}, 0, ""}, // m = 2 rising goes on, no reduction test
        {11.0, 3, {9.0, 7.0, 7.0}, 3, "No more lambdas: allowed lambdas per iteration =  3\n\n"},
        {11.0, 10, {10.0, 3.0}, 2, "No more lambdas: phi is less than 0.300000 of starting phi\n\n"},
        {11.0,
         10,
         {10.0, 9.8},
         2,
         "No more lambdas: relative phi reduction between lambdas less than 0.030000\n\n"},
    };
    // Worked cases with starting phi 11: {10, 3} stops because 3 < 0.3 x 11 = 3.3. {10, 9.8} stops
    // because (10 - 9.8) / 10 = 0.02 < 0.03. {10, 8, 9} stops because phi rose, and keeps trial 2,
    // the lowest. {10, 8} goes on, since 8 is above 3.3 and its reduction of 0.2 is above 0.03.
    // With numlam 3, the third trial ends the search.
    for (const search_case& c : cases) {
        pest_control pc = schedule();
        pc.numlam = c.numlam;
        std::vector<double> trial{0.0};
        trial.insert(trial.end(), c.phis.begin(), c.phis.end());
        // The record goes to a temporary file, which is read back below to check that it receives
        // the same text as the screen.
        std::FILE* rec = std::tmpfile();
        int chosen = 0;
        testing::internal::CaptureStdout();
        TestLambdaSearch(rec, c.phi_start, static_cast<int>(c.phis.size()), trial.data(), pc, chosen);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.screen) << c.phis.size();
        EXPECT_EQ(chosen, c.chosen) << c.phis.size();
        std::rewind(rec);
        std::string recorded(256, '\0');
        // At most 256 bytes are read back, and the string is cut to the count fread returned.
        recorded.resize(std::fread(&recorded[0], 1, recorded.size(), rec));
        EXPECT_EQ(recorded, c.screen);
        std::fclose(rec);
    }
}

TEST(SlmDecisions, NextLambdaKeepsDirectionAndReverses)
{
    // Down from 5 fails at the second trial: continue above the start.
    pest_control pc = schedule();
    // NextLambda's first argument is the iteration's starting lambda, 5, and it writes the next
    // trial's lambda into pc.lambda. prev and reversal carry state from one call to the next, so
    // they must persist across one iteration's trials.
    pc.lambda = 5.0;
    double prev = 0.0;
    int reversal = 0;
    const double up[] = {0.0, 10.0, 12.0, 11.0};
    // Trial 1 gave phi 10, so the first step goes down: 5 / 2 = 2.5.
    NextLambda(5.0, prev, reversal, 10.0, up, 1, pc);
    EXPECT_DOUBLE_EQ(pc.lambda, 2.5);
    // Trial 2, at 2.5, gave 12, which is worse than 10. The search reverses to 5 x 2 = 10, keeps
    // 2.5 in prev and sets reversal.
    NextLambda(5.0, prev, reversal, 12.0, up, 2, pc);
    EXPECT_DOUBLE_EQ(pc.lambda, 10.0);
    EXPECT_DOUBLE_EQ(prev, 2.5);
    EXPECT_EQ(reversal, 1);
    NextLambda(5.0, prev, reversal, 11.0, up, 3, pc); // improved while going up: keep going up
    EXPECT_DOUBLE_EQ(pc.lambda, 20.0);

    // Improvement while going down keeps going down.
    pest_control down = schedule();
    down.lambda = 5.0;
    prev = 0.0;
    reversal = 0;
    const double better[] = {0.0, 10.0, 8.0};
    NextLambda(5.0, prev, reversal, 10.0, better, 1, down);
    // Trial 2 gave 8, better than 10, so lambda keeps falling: 2.5 / 2 = 1.25, with no reversal.
    NextLambda(5.0, prev, reversal, 8.0, better, 2, down);
    EXPECT_DOUBLE_EQ(down.lambda, 1.25);
    EXPECT_EQ(reversal, 0);
}

TEST(SlmDecisions, TerminationRules)
{
    pest_control pc;
    // Stop thresholds: the nphistp lowest phis within 0.01 relative of each other, nphinored
    // iterations without a new lowest, or nrelpar iterations with relative parameter change under
    // relparstp.
    pc.phiredstp = 0.01;
    pc.nphistp = 3;
    pc.nphinored = 3;
    pc.relparstp = 0.01;
    pc.nrelpar = 3;
    struct stop_case {
        std::vector<double> history; // 1..n
        int iter_lowest, small_changes;
        double lowest, phi;
        int nphistp;
        int stop;
        std::string first_line;
    } cases[] = {
        {{5.0, 0.0}, 1, 0, 0.0, 0.0, 3, 1, "Optimization complete: the objective function equals zero\n"},
        {{5.0, 4.0},
         1,
         0,
         4.0,
         4.0,
         1,
         1,
         "Optimization complete: the  1 lowest phi's are within a relative distance\n"},
        {{5.0, 4.0, 4.01, 4.02},
         1,
         0,
         4.0,
         4.02,
         3,
         1,
         "Optimization complete: the  3 lowest phi's are within a relative distance\n"},
        {{5.0, 4.0, 4.5, 4.6, 4.7},
         1,
         0,
         4.0,
         4.7,
         3,
         1,
         "Optimization complete:   3 optimization iterations have elapsed since lowest\n"},
        {{5.0, 4.0, 3.0},
         2,
         3,
         3.0,
         3.0,
         3,
         1,
         "Optimization complete: relative parameter change less than 0.010000\n"},
        {{5.0, 4.0, 3.0}, 2, 2, 3.0, 3.0, 3, 0, ""},
    };
    // Worked cases: in {5, 4, 4.01, 4.02} the three lowest lie within 0.02 / 4 = 0.005 relative,
    // below 0.01, so the search stops. {5, 4, 4.5, 4.6, 4.7} has its lowest at iteration 1 and
    // four iterations after it, reaching nphinored 3. The last two rows differ only in
    // small_changes: 3 reaches nrelpar, 2 does not.
    for (const stop_case& c : cases) {
        // Only nphistp changes between cases; the other thresholds stay as set above.
        pc.nphistp = c.nphistp;
        std::vector<double> h{0.0};
        h.insert(h.end(), c.history.begin(), c.history.end());
        int stop = -1;
        testing::internal::CaptureStdout();
        // The record is passed as null here, and 17 is the model-call count that a stopping search
        // prints.
        TestTermination(nullptr, static_cast<int>(c.history.size()), c.iter_lowest, c.small_changes, h.data(),
                        c.lowest, c.phi, pc, stop, 17);
        const std::string screen = testing::internal::GetCapturedStdout();
        EXPECT_EQ(stop, c.stop) << c.first_line;
        EXPECT_EQ(screen.substr(0, c.first_line.size()), c.first_line);
        if (c.stop) {
            EXPECT_NE(screen.find("Total Model Calls:\t17\n"), std::string::npos);
        }
    }
}

TEST(SlmDecisions, ObjectiveByGroupAndPrior)
{
    pest_control pc;
    pc.nobs = 3;
    pc.obs.resize(4);
    // The braced triple holds the observation's simulated values, one per set, and
    // ObjectiveByGroup's second argument picks the set.
    pc.obs[1] = {"a", 10.0, {9.0, 7.0, 0.0}, 2.0, "flows"};
    pc.obs[2] = {"b", 1.0, {0.5, 1.0, 0.0}, 1.0, "peaks"};
    pc.obs[3] = {"c", 1.0, {0.0, 0.0, 0.0}, 1.0, "nowhere"}; // in no group: not in phi
    pc.nobsgp = 3;
    pc.obs_groups = {{}, {"flows", 0.0}, {"peaks", 0.0}, {"regul", 0.0}};
    double phi = 0.0;
    // Set 0 gives (2 x (10 - 9))^2 = 4 for a and (1 x (1 - 0.5))^2 = 0.25 for b; c adds nothing.
    ObjectiveByGroup(pc, 0, phi);
    EXPECT_DOUBLE_EQ(phi, 4.0 + 0.25);
    // Set 1 gives (2 x (10 - 7))^2 = 36 and (1 x (1 - 1))^2 = 0. phi is replaced, not added to,
    // and each group's share is stored in its contribution.
    ObjectiveByGroup(pc, 1, phi);
    EXPECT_DOUBLE_EQ(phi, 36.0);
    EXPECT_DOUBLE_EQ(pc.obs_groups[1].contribution, 36.0);
    EXPECT_DOUBLE_EQ(pc.obs_groups[2].contribution, 0.0);

    pc.npar = 3;
    pc.params.resize(4);
    pc.params[1].value = 2.0;
    pc.params[2].transform = "fixed";
    pc.params[2].value = 100.0;
    pc.params[3].value = 3.0;
    pc.nprior = 1;
    pc.priors.resize(2);
    pc.priors[1].provided = 0.5;
    pc.priors[1].weight = 2.0;
    pc.priors[1].group = "regul";
    double row[] = {0.0, 1.0, -1.0}; // value(1) - value(3) = -1
    double* prior[] = {nullptr, row};
    double prior_phi = 0.0;
    // The row's coefficients apply to the adjustable parameters in order, skipping fixed parameter
    // 2. The residual from the provided 0.5 is 0.5 - (-1) = 1.5; times weight 2 that is 3, and
    // squared it is 9. The 9 also goes to the regul group's contribution.
    PriorObjective(pc, prior, prior_phi);
    EXPECT_DOUBLE_EQ(prior_phi, 9.0);
    EXPECT_DOUBLE_EQ(pc.obs_groups[3].contribution, 9.0);
}

TEST(SlmDecisions, StopFileRequests)
{
    torva_test::scratch_dir dir{"slm_stop"};
    char buf[4096];
    // The working directory is saved here and restored at the end, because the test reads and
    // writes pest.stp by a bare name inside the scratch directory.
    const std::string old = getcwd(buf, sizeof buf) ? buf : ".";
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    // With no pest.stp at all, the search goes on (0).
    EXPECT_EQ(ReadStopRequest(), 0);
    // Anything but a request is removed, and said so but for 0 (go on);
    // a number is read whole ("1.0" is no request).
    const struct {
        const char* text;
        const char* screen;
    } go_on[] = {
        {"0\n", ""},
        {"text\n", "Warning: pest.stp holds \"text\", not a stop request (1, 2 or 3): it is removed and the "
                   "search goes on.\n"},
        {"", "Warning: pest.stp holds nothing, not a stop request (1, 2 or 3): it is removed and the search "
             "goes on.\n"},
        {"1.0\n", "Warning: pest.stp holds \"1.0\", not a stop request (1, 2 or 3): it is removed and the "
                  "search goes on.\n"},
    };
    // Each file that is not a request is removed; only "0" is removed without a warning.
    for (const auto& c : go_on) {
        torva_test::write_file("pest.stp", c.text);
        testing::internal::CaptureStdout();
        EXPECT_EQ(ReadStopRequest(), 0) << c.text;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.screen);
        EXPECT_FALSE(torva_test::file_exists("pest.stp"));
    }
    // A request written with CR LF line ends, or after an empty line, is
    // the request: it was removed as text and the search went on.
    for (const char* stop : {"1\n", "1\r\n", "\r\n1\r\n", " 1 \n"}) {
        torva_test::write_file("pest.stp", stop);
        // Each of these forms reads as request 1, and the file is left in place.
        EXPECT_EQ(ReadStopRequest(), 1) << stop;
        EXPECT_TRUE(torva_test::file_exists("pest.stp"));
    }
    torva_test::write_file("pest.stp", "3\n");
    testing::internal::CaptureStdout();
    // Request 3 is returned as given, together with a notice that pausing is not supported.
    EXPECT_EQ(ReadStopRequest(), 3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\n\nThe toolbox does not currently support pausing execution.\n\n");
    ASSERT_EQ(chdir(old.c_str()), 0);
}

TEST(SlmDecisions, ParameterClassesTiesAndNames)
{
    pest_control pc;
    pc.npar = 4;
    pc.params.resize(5);
    pc.params[1] = pest_param{};
    pc.params[1].name = "KS";
    pc.params[1].transform = "log";
    pc.params[1].value = std::log10(2.0);
    pc.params[2].name = "iw_N";
    pc.params[2].transform = "none";
    pc.params[3].name = "KT";
    pc.params[3].transform = "tied";
    pc.params[3].value = 4.0;
    pc.params[3].parent_name = "KS";
    pc.params[4].name = "C";
    pc.params[4].transform = "fixed";
    ClassifyParameters(pc);
    // KS and iw_N are adjustable, KT is tied and C is fixed. Only iw_N counts as prefixed, with
    // prefix 1.
    EXPECT_EQ(pc.num_adjustable, 2);
    EXPECT_EQ(pc.num_tied, 1);
    EXPECT_EQ(pc.num_fixed, 1);
    EXPECT_EQ(pc.num_prefixed, 1);
    EXPECT_EQ(pc.params[2].prefix, 1);
    // The tie ratio is taken against the parent's natural value: KS holds log10 2, so 4.0 / 2 = 2.
    // parent is KS's index, 1.
    SetTieRatios(pc);
    EXPECT_EQ(pc.params[3].parent, 1);
    EXPECT_NEAR(pc.params[3].tie_ratio, 2.0, 1e-14);
    int list[5] = {};
    // list receives the indices of the adjustable parameters from element 1 on.
    ListAdjustableParameters(pc, list);
    EXPECT_EQ(list[1], 1);
    EXPECT_EQ(list[2], 2);

    struct name_case {
        std::string control, base;
    } names[] = {
        {"case.pst", "case"}, {"case", "case"}, {"run.a.pst", "run"}, {"../runs/c.pst", "../runs/c"}};
    // The base name loses everything from the first dot of the last path part, so "run.a.pst"
    // gives "run" while the dots of "../" stay. .rec and .rst are appended to the base name.
    for (const name_case& c : names) {
        std::string w0 = "torva", w1 = "-slm", w2 = c.control;
        char* argv[] = {w0.data(), w1.data(), w2.data()};
        toolbox_names tn;
        ASSERT_EQ(FilesNamesForWrite(3, argv, tn), 0);
        EXPECT_EQ(tn.base, c.base);
        EXPECT_EQ(tn.rec, c.base + ".rec");
        EXPECT_EQ(tn.rst, c.base + ".rst");
    }
    std::string w0 = "torva", w1 = "-slm", w2 = std::string(96, 'x') + ".pst";
    char* argv[] = {w0.data(), w1.data(), w2.data()};
    toolbox_names tn;
    testing::internal::CaptureStdout();
    // A control file name of 100 characters makes FilesNamesForWrite return 1; its screen output
    // is discarded.
    EXPECT_EQ(FilesNamesForWrite(3, argv, tn), 1);
    testing::internal::GetCapturedStdout();
}

} // namespace

namespace
{

// A random start draws every adjustable parameter within its bounds, a
// log-transformed one in natural units, and advances the seed.
TEST(SlmDecisions, RandomStartPointDrawsWithinTheBounds)
{
    pest_control pc;
    pc.npar = 3;
    pc.params.resize(4);
    const char* transforms[] = {"", "none", "log", "fixed"};
    for (int i = 1; i <= 3; ++i) {
        pc.params[i].transform = transforms[i];
        pc.params[i].value = 5.0;
        pc.params[i].lower = i == 2 ? -1.0 : 0.0; // 0.1 to 10 in natural units
        pc.params[i].upper = i == 2 ? 1.0 : 10.0;
    }
    // A second copy of the seed replays the generator, so the expected draws can be computed
    // independently.
    int seed = -7, again = -7;
    RandomStartPoint(pc, seed);
    const double u1 = uniform_deviate(again);
    const double u2 = uniform_deviate(again);
    // Each adjustable parameter takes one uniform draw, in order. Parameter 1 spans 0 to 10.
    // Parameter 2 is drawn in natural units, 0.1 + u x 9.9, and then stored as its log10.
    EXPECT_DOUBLE_EQ(pc.params[1].value, 10.0 * u1);
    EXPECT_DOUBLE_EQ(pc.params[2].value, std::log10(0.1 + u2 * 9.9));
    EXPECT_EQ(pc.params[3].value, 5.0);
    // Equal seeds show that exactly two draws were made, and that the fixed parameter took none.
    EXPECT_EQ(seed, again);
    EXPECT_NE(u1, u2);
}

TEST(SlmDecisions, NearEarlierPointCountsOnlyNearDistinctPoints)
{
    pest_control pc;
    pc.npar = 2;
    pc.critical_distance = 0.1;
    pc.params.resize(3);
    pc.params[1].value = 1.0, pc.params[1].lower = 0.0, pc.params[1].upper = 10.0;
    pc.params[2].value = 5.0, pc.params[2].lower = 5.0, pc.params[2].upper = 5.0; // no range: left out
    // points[p][k] is parameter p's value at earlier point k, and the current values are 1.0 and
    // 5.0. Parameter 1's range is 10, so a difference of 0.5 gives the distance 0.05.
    double row1[4] = {0.0, 1.0, 3.0, 1.5};
    double row2[4] = {0.0, 5.0, 5.0, 5.0};
    double* points[3] = {nullptr, row1, row2};
    int flag = -1;
    NearEarlierPoint(pc, points, 0, flag);
    EXPECT_EQ(flag, 0); // K = 0
    NearEarlierPoint(pc, points, 2, flag);
    EXPECT_EQ(flag, 0); // standing on point 1; point 2 at 0.2
    // Point 3 lies |1.5 - 1.0| / 10 = 0.05 away, below critical_distance 0.1, so the flag becomes
    // 1. At K = 2, point 1 at distance 0 is not counted, and point 2 at |3 - 1| / 10 = 0.2 is too
    // far.
    NearEarlierPoint(pc, points, 3, flag);
    EXPECT_EQ(flag, 1); // point 3 at 0.05
}

} // namespace
