/*
 * Runs the SCE-UA global search through SCEUA and its settings check sce_check_settings on small
 * two-parameter problems. Each trial function records the point it was given in trials_seen, so a
 * test can count evaluations, compare trial sequences between runs and check bounds. prepare fills
 * a context and runs sce_check_settings before it sets input_ok, since SCEUA refuses a context
 * without input_ok. search_quietly then clears the record and discards the screen output. Later
 * tests read the screen text and the report written to out_file for stop reasons and complex
 * counts, and a table checks each settings rule with its message.
 */
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calibration/sce_ctx.h"
#include "core/file_rec.h"
#include "support/test_support.h"

namespace
{

// Points passed to a trial function, in call order, as {x[1], x[2]}. Every trial function appends
// here, so after a search its size is the number of evaluations. All tests share it, and each
// search clears it first.
std::vector<std::vector<double>> trials_seen;

// Goldstein-Price function, whose minimum is 3 at (0, -1). Parameters are read from x[1] and x[2];
// x[0] is unused because of the 1-based layout.
double goldstein_price(sce_ctx&, const double* x)
{
    trials_seen.push_back({x[1], x[2]});
    const double a = x[1], b = x[2];
    const double t1 =
        1 + (a + b + 1) * (a + b + 1) * (19 - 14 * a + 3 * a * a - 14 * b + 6 * a * b + 3 * b * b);
    const double t2 = 30 + (2 * a - 3 * b) * (2 * a - 3 * b) *
                               (18 - 32 * a + 12 * a * a + 48 * b - 36 * a * b + 27 * b * b);
    return t1 * t2;
}

// Rosenbrock function, whose minimum is 0 at (1, 1). It also records each point it is given.
double rosenbrock(sce_ctx&, const double* x)
{
    trials_seen.push_back({x[1], x[2]});
    return 100 * (x[2] - x[1] * x[1]) * (x[2] - x[1] * x[1]) + (1 - x[1]) * (1 - x[1]);
}

// A context ready to search: defaults for nopt parameters in the box.
void prepare(sce_ctx& ctx, sce_trial_fn fn, int nopt, double lo, double hi, int ngs, int maxn)
{
    ctx.trial = fn;
    ctx.nopt = nopt;
    ctx.maxn = maxn;
    ctx.kstop = 5;
    ctx.pcento = 1e-4;
    ctx.ngs = ngs;
    ctx.iseed = 1969;
    // ideflt 0 lets sce_check_settings replace npg, nps, nspl and mings by their defaults and
    // clear iniflg. For nopt 2 the defaults are npg 5, nps 3, nspl 5, with mings equal to ngs.
    ctx.ideflt = 0;
    // Vectors are sized nopt + 1 because parameters are indexed from 1; element 0 is padding.
    ctx.initial.assign(static_cast<std::size_t>(nopt) + 1, 0.0);
    ctx.lower.assign(static_cast<std::size_t>(nopt) + 1, lo);
    ctx.upper.assign(static_cast<std::size_t>(nopt) + 1, hi);
    ctx.log_off = 1;
    sce_check_settings(ctx);
    // Without input_ok, SCEUA prints a setup error and returns -1, as the last check of
    // TrialLimitAtPopulationSize shows with a default context.
    ctx.input_ok = 1;
}

int search_quietly(sce_ctx& ctx)
{
    trials_seen.clear();
    testing::internal::CaptureStdout();
    // SCEUA returns the number of trial evaluations, or -1 when it refuses to run.
    const int r = SCEUA(ctx);
    testing::internal::GetCapturedStdout();
    return r;
}

TEST(SceSearch, FindsGoldsteinPriceMinimum)
{
    sce_ctx ctx;
    // Two complexes of 5 points in the box [-2, 2] x [-2, 2], with a budget of 5000 trials.
    prepare(ctx, goldstein_price, 2, -2.0, 2.0, 2, 5000);
    const int r = search_quietly(ctx);
    // The returned count must match the recorded calls one for one.
    EXPECT_EQ(r, static_cast<int>(trials_seen.size()));
    EXPECT_LT(r, 1500);
    EXPECT_NEAR(ctx.bestx[1], 0.0, 1e-2);
    EXPECT_NEAR(ctx.bestx[2], -1.0, 1e-2);
    sce_ctx probe;
    // Evaluating at the point found should give the known minimum, 3. This call also appends to
    // trials_seen, which no later check of this test reads.
    double x[3] = {0, ctx.bestx[1], ctx.bestx[2]};
    EXPECT_NEAR(goldstein_price(probe, x), 3.0, 1e-2);
}

TEST(SceSearch, FindsRosenbrockMinimum)
{
    sce_ctx ctx;
    prepare(ctx, rosenbrock, 2, -5.0, 5.0, 4, 10000);
    const int r = search_quietly(ctx);
    EXPECT_LT(r, 5000);
    EXPECT_NEAR(ctx.bestx[1], 1.0, 2e-2);
    EXPECT_NEAR(ctx.bestx[2], 1.0, 4e-2);
}

TEST(SceSearch, SameSeedGivesSameTrialsAndInitialPointComesFirst)
{
    sce_ctx a;
    prepare(a, rosenbrock, 2, -5.0, 5.0, 2, 300);
    // iniflg is set after prepare because its settings check cleared it; set here, it makes the
    // given initial point the first trial.
    a.iniflg = 1;
    a.initial = {0.0, 0.25, -0.75};
    search_quietly(a);
    // This copy is needed because the second search clears trials_seen.
    const auto first = trials_seen;
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first[0], (std::vector<double>{0.25, -0.75}));
    sce_ctx b;
    prepare(b, rosenbrock, 2, -5.0, 5.0, 2, 300);
    b.iniflg = 1;
    b.initial = a.initial;
    search_quietly(b);
    // Both contexts use iseed 1969 from prepare, so the whole trial sequence must repeat element
    // by element.
    EXPECT_EQ(trials_seen, first);
    for (const auto& x : first)
        for (double v : x) {
            EXPECT_GE(v, -5.0);
            EXPECT_LE(v, 5.0);
        }
}

TEST(SceSearch, TrialLimitAtPopulationSize)
{
    // The initial population reaches the limit: the search stops there and
    // says why, on the screen and in the loop reports.
    torva_test::scratch_dir dir("sce_limit");
    reset_file_name_globals();
    const std::string said = " *** OPTIMIZATION SEARCH TERMINATED BECAUSE THE LIMIT ON THE\n"
                             " MAXIMUM NUMBER OF TRIALS %d EXCEEDED.  SEARCH WAS STOPPED AT\n"
                             " SUB-COMPLEX 0 OF COMPLEX 3 IN SHUFFLING LOOP 0 ***\n";
    for (int extra : {0, 1}) {
        sce_ctx ctx;
        prepare(ctx, rosenbrock, 2, -5.0, 5.0, 2, 0);
        // After prepare, ngs is 2 and npg is the default 2 x 2 + 1 = 5, so the population is 10
        // points. With maxn 10 or 11, the search stops once that population is evaluated and
        // returns 10 in both cases.
        ctx.maxn = ctx.ngs * ctx.npg + extra; // 10 or 11
        char expected[256];
        std::snprintf(expected, sizeof expected, said.c_str(), ctx.maxn);
        ASSERT_TRUE(file_rec_open(ctx.out_file, dir.file("limit.out"), "w"));
        trials_seen.clear();
        testing::internal::CaptureStdout();
        EXPECT_EQ(SCEUA(ctx), 10);
        const std::string screen = testing::internal::GetCapturedStdout();
        file_rec_close(ctx.out_file);
        EXPECT_EQ(trials_seen.size(), 10u);
        EXPECT_NE(screen.find(expected), std::string::npos) << screen;
        const std::string report = torva_test::read_file(dir.file("limit.out"));
        // rfind from position 0 tests a prefix: the report must start with the header, the limit
        // message and the final-estimate line, with no loop report between them.
        EXPECT_EQ(report.rfind("ENTER THE SHUFFLED COMPLEX EVOLUTION GLOBAL SEARCH\n" + std::string(expected) +
                                   " *** PRINT THE FINAL PARAMETER ESTIMATE AND ITS CRITERION VALUE ***\n",
                               0),
                  0u)
            << report;
    }
    sce_ctx ctx;
    // maxn 9 is one below the 10-point population, so SCEUA refuses before evaluating anything and
    // names the minimum, 10.
    prepare(ctx, rosenbrock, 2, -5.0, 5.0, 2, 9);
    trials_seen.clear();
    testing::internal::CaptureStdout();
    EXPECT_EQ(SCEUA(ctx), -1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Error: maximum number of function calls is less than the number of points in the "
                       "initial population\nIncrease the number of function calls to at least 10\n"),
              std::string::npos);
    EXPECT_TRUE(trials_seen.empty());
    sce_ctx unusable;
    testing::internal::CaptureStdout();
    EXPECT_EQ(SCEUA(unusable), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error: unable to successufully setup SCE-UA. Unable to run.\n");
}

TEST(SceSearch, StopsAfterOneLoopWithKstopZeroAndDropsComplexes)
{
    torva_test::scratch_dir dir("sce_kstop");
    reset_file_name_globals();
    sce_ctx ctx;
    prepare(ctx, rosenbrock, 2, -5.0, 5.0, 3, 10000);
    // kstop 0 ends the search after its first shuffling loop. mings is set here, after prepare,
    // whose defaults would have made it equal to ngs, 3.
    ctx.kstop = 0;
    ctx.mings = 1;
    ASSERT_TRUE(file_rec_open(ctx.out_file, dir.file("sce_output.out"), "w"));
    const int r = search_quietly(ctx);
    file_rec_close(ctx.out_file);
    const std::string out = torva_test::read_file(dir.file("sce_output.out"));
    EXPECT_NE(
        out.find(" *** OPTIMIZATION TERMINATED BECAUSE THE CRITERION VALUE HAS NOT\n CHANGED  0.01 PERCENT "
                 "IN     0 SHUFFLING LOOPS ***\n"),
        std::string::npos)
        << out;
    // One loop: 15 initial trials, 3 complexes x 5 steps of 1 to 3 trials.
    EXPECT_GE(r, 15 + 15);
    EXPECT_LE(r, 15 + 45);
    EXPECT_EQ(out.rfind("ENTER THE SHUFFLED COMPLEX EVOLUTION GLOBAL SEARCH\n", 0), 0u);
    EXPECT_NE(out.find("\n *** PRINT THE FINAL PARAMETER ESTIMATE AND ITS CRITERION VALUE ***\n"),
              std::string::npos);

    // kstop 5: loops run on, one complex fewer each loop down to mings.
    sce_ctx more;
    prepare(more, rosenbrock, 2, -5.0, 5.0, 3, 10000);
    more.mings = 1;
    // pcento 0 asks for no minimum change; the checks below need at least three loop reports in
    // the file.
    more.pcento = 0.0;
    ASSERT_TRUE(file_rec_open(more.out_file, dir.file("more.out"), "w"));
    search_quietly(more);
    file_rec_close(more.out_file);
    const std::string loops = torva_test::read_file(dir.file("more.out"));
    // Complex counts of loops 1, 2 and 3 in the loop reports.
    int ngs1 = 0, ngs2 = 0, ngs3 = 0, loop = 0, calls = 0;
    // Skips the header line. Each loop report takes two lines, and its first line starts with the
    // loop number, the trial count and the complex count.
    std::size_t at = loops.find('\n') + 1;
    std::sscanf(loops.c_str() + at, "%d %d %d", &loop, &calls, &ngs1);
    // Skips the rest of the current report's first line and its whole second line, landing on the
    // next report's first line.
    at = loops.find('\n', loops.find('\n', at) + 1) + 1;
    std::sscanf(loops.c_str() + at, "%d %d %d", &loop, &calls, &ngs2);
    at = loops.find('\n', loops.find('\n', at) + 1) + 1;
    std::sscanf(loops.c_str() + at, "%d %d %d", &loop, &calls, &ngs3);
    EXPECT_EQ(ngs1, 3);
    EXPECT_EQ(ngs2, 2);
    EXPECT_EQ(ngs3, 1);
    // loop holds the last value read, so this confirms that the third report parsed is loop 3.
    EXPECT_EQ(loop, 3);
}

// One row of the settings table. It holds the inputs, the expected return (the warning count, or
// -1 on error), the expected fields after the check, and the exact screen text.
struct settings_case {
    const char* name;
    int ideflt, nopt, ngs, kstop, npg, nps, nspl, mings;
    int result;
    int ngs_after, kstop_after, npg_after, nps_after, nspl_after, mings_after;
    const char* screen;
};

TEST(SceSettings, RulesApplyInOrderWithTheirMessages)
{
    // With ideflt 0 the defaults are npg 2 nopt + 1, nps nopt + 1, nspl equal to npg and mings
    // equal to ngs. kstop from 0 to 19 stands; 20 and -1 become 5. ngs 1320 or 0 is an error that
    // leaves the other fields as they came in. With ngs 1319, npg 2 is first reset to 5, and then
    // 1319 x 5 = 6595 points exceed the population limit, so ngs drops to 2. nps 51 is refused
    // even with npg 60. Warnings come in the order mings, npg, nps, nspl.
    const settings_case cases[] = {
        {"defaults", 0, 3, 2, 5, 0, 0, 0, 0, 0, 2, 5, 7, 4, 7, 2, ""},
        {"kstop 0 stands", 1, 2, 2, 0, 5, 3, 5, 2, 0, 2, 0, 5, 3, 5, 2, ""},
        {"kstop 19 stands", 1, 2, 2, 19, 5, 3, 5, 2, 0, 2, 19, 5, 3, 5, 2, ""},
        {"kstop 20", 1, 2, 2, 20, 5, 3, 5, 2, 1, 2, 5, 5, 3, 5, 2,
         " **WARNING** THE NUMBER OF SHUFFLING LOOPS IN WHICH THE CRITERION VALUE\n"
         " MUST CHANGE SHOULD BE GREATER THAN 0 AND LESS THAN 10. kstop = 20 WAS\n"
         " WAS SPECIFIED.  BUT kstop = 5 WILL BE USED INSTEAD.\n"
         " *** TOTAL NUMBER OF WARNING MESSAGES IS 1\n"},
        {"kstop -1", 1, 2, 2, -1, 5, 3, 5, 2, 1, 2, 5, 5, 3, 5, 2,
         " **WARNING** THE NUMBER OF SHUFFLING LOOPS IN WHICH THE CRITERION VALUE\n"
         " MUST CHANGE SHOULD BE GREATER THAN 0 AND LESS THAN 10. kstop = -1 WAS\n"
         " WAS SPECIFIED.  BUT kstop = 5 WILL BE USED INSTEAD.\n"
         " *** TOTAL NUMBER OF WARNING MESSAGES IS 1\n"},
        {"ngs 1319", 1, 2, 1319, 5, 2, 2, 5, 1, 2, 2, 5, 5, 3, 5, 1,
         " **WARNING** THE NUMBER OF POINTS IN A COMPLEX 2 IS NOT\n"
         " A VALID CHOICE, SET IT TO DEFAULT\n"
         " **WARNING** THE NUMBER OF POINTS IN INITIAL POPULATION 6595 EXCEED\n"
         " THE POPULATION LIMIT.  SET NGS TO 2, AND NPG, NPS AND NSPL TO DEFAULTS\n"
         " *** TOTAL NUMBER OF WARNING MESSAGES IS 2\n"},
        {"ngs 1320", 1, 2, 1320, 5, 2, 2, 5, 1, -1, 1320, 5, 2, 2, 5, 1,
         " **ERROR** NUMBER OF COMPLEXES IN INITIAL POPULATION 1320 IS NOT A VALID CHOICE\n"},
        {"ngs 0", 0, 2, 0, 5, 2, 2, 5, 1, -1, 0, 5, 5, 3, 5, 0,
         " **ERROR** NUMBER OF COMPLEXES IN INITIAL POPULATION 0 IS NOT A VALID CHOICE\n"},
        {"nps 51 with npg 60", 1, 2, 2, 5, 60, 51, 5, 2, 1, 2, 5, 60, 3, 5, 2,
         " **WARNING** THE NUMBER OF POINTS IN A SUB-COMPLEX 51 IS NOT\n"
         " A VALID CHOICE, SET IT TO DEFAULT\n"
         " *** TOTAL NUMBER OF WARNING MESSAGES IS 1\n"},
        {"mings, npg, nps and nspl", 1, 2, 2, 5, 1, 1, 0, 3, 4, 2, 5, 5, 3, 5, 2,
         " **WARNING** THE MINIMUM NUMBER OF COMPLEXES 3 IS NOT A VALID CHOICE.\n"
         " SET IT TO DEFAULT\n"
         " **WARNING** THE NUMBER OF POINTS IN A COMPLEX 1 IS NOT\n"
         " A VALID CHOICE, SET IT TO DEFAULT\n"
         " **WARNING** THE NUMBER OF POINTS IN A SUB-COMPLEX 1 IS NOT\n"
         " A VALID CHOICE, SET IT TO DEFAULT\n"
         " **WARNING** THE NUMBER OF EVOLUTION STEPS TAKEN IN EACH COMPLEX\n"
         " BEFORE SHUFFLING 0 IS NOT A VALID CHOICE, SET IT TO DEFAULT\n"
         " *** TOTAL NUMBER OF WARNING MESSAGES IS 4\n"},
    };
    for (const settings_case& c : cases) {
        sce_ctx ctx;
        ctx.ideflt = c.ideflt;
        ctx.nopt = c.nopt;
        ctx.ngs = c.ngs;
        ctx.kstop = c.kstop;
        ctx.npg = c.npg;
        ctx.nps = c.nps;
        ctx.nspl = c.nspl;
        ctx.mings = c.mings;
        // iniflg starts at 1 so that the last check can see whether the defaults cleared it.
        ctx.iniflg = ctx.iprint = 1;
        testing::internal::CaptureStdout();
        // Screen text, return value and every adjusted field are compared, so a rule applied in
        // another order shows up as a changed message or value.
        const int result = sce_check_settings(ctx);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.screen) << c.name;
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(ctx.ngs, c.ngs_after) << c.name;
        EXPECT_EQ(ctx.kstop, c.kstop_after) << c.name;
        EXPECT_EQ(ctx.npg, c.npg_after) << c.name;
        EXPECT_EQ(ctx.nps, c.nps_after) << c.name;
        EXPECT_EQ(ctx.nspl, c.nspl_after) << c.name;
        EXPECT_EQ(ctx.mings, c.mings_after) << c.name;
        EXPECT_EQ(ctx.iniflg, c.ideflt) << c.name; // defaults clear it
    }
}

} // namespace
