// The time loop's thread count under a load that changes: steps fed to the
// governor with the wall and processor seconds of a run on four threads.
#include <gtest/gtest.h>

#include "core/platform.h"
#include "core/thread_governor.h"

namespace
{

// One step at the given cost: on the full count, `share` of the four
// threads' processor time; on one thread, all of it.
void step(thread_governor& g, double four, double share, double one)
{
    if (g.current == 1)
        governor_account(g, one, one);
    else
        governor_account(g, four, four * 4.0 * share);
}

// The step (from 0) at which the governor first runs on one thread to stay
// (eight steps on it), or -1.
int settles_on_one(thread_governor& g, int steps, double four, double share, double one)
{
    int first = -1;
    for (int k = 0; k < steps; ++k) {
        step(g, four, share, one);
        if (g.current != 1)
            first = -1;
        else if (first < 0)
            first = k;
        if (first >= 0 && k - first >= 8)
            return first;
    }
    return -1;
}

} // namespace

// While other jobs leave its four threads half of their processors a run
// first finds one thread slower (2 ms a step against 1 ms) and keeps four,
// trial after trial. Then the load grows and a step on four threads takes
// 50 ms where one thread still takes 2 ms: the next trial comes within the
// first wait of 64 steps (it waited up to 1,024 steps, whatever the
// steps cost, once two trials had found one thread slower). On a quiet
// machine (every thread busy on its processor) no trial comes sooner than
// the waits that trials which changed nothing have set.
TEST(ThreadGovernor, AGrowingLoadOnSharedCoresIsTriedSoon)
{
    const int saved = thread_count();
    thread_governor g;
    governor_begin(g, 4);
    EXPECT_EQ(settles_on_one(g, 400, 0.001, 0.5, 0.002), -1);
    EXPECT_EQ(g.current, 4);
    EXPECT_GE(g.backoff, 1024) << "trials that changed nothing lengthen the wait";
    const int settled = settles_on_one(g, 2000, 0.050, 0.5, 0.002);
    EXPECT_GE(settled, 0);
    EXPECT_LE(settled, 64 + 4 + 4);
    governor_end(g);
    EXPECT_EQ(thread_count(), 4);

    // Quiet: the trials come at 64, then 256 and 1,024 steps after the
    // trial before, each finding one thread slower.
    governor_begin(g, 4);
    int trials = 0;
    for (int k = 0; k < 64 + 4 + 256 + 4 + 1024 + 4 + 100; ++k) {
        const bool before = g.trial_steps > 0;
        step(g, 0.001, 1.0, 0.004);
        if (!before && g.trial_steps > 0)
            ++trials;
    }
    EXPECT_EQ(trials, 3);
    EXPECT_EQ(g.current, 4);
    governor_end(g);
    set_thread_count(saved);
}

// A trial of one thread whose first step takes much longer than the steps
// on four threads before it (50 or 2.5 times) ends after that step, back on
// four threads; one that is slower but not by twice (1.5 times) runs its
// four steps. Quiet machine, 1 ms a step on four threads, 600 steps: the
// trials come at the waits that trials which changed nothing set.
TEST(ThreadGovernor, AMuchSlowerTrialEndsAfterItsFirstStep)
{
    const int saved = thread_count();
    struct trial_case {
        double one; // s a step on one thread
        int steps;  // steps of each trial
    };
    for (const trial_case c : {trial_case{0.050, 1}, trial_case{0.0025, 1}, trial_case{0.0015, 4}}) {
        SCOPED_TRACE("one thread at " + std::to_string(c.one) + " s a step");
        thread_governor g;
        governor_begin(g, 4);
        int trials = 0;
        int on_one = 0;
        for (int k = 0; k < 600; ++k) {
            if (g.current == 1) {
                ++on_one;
                EXPECT_GT(g.trial_steps, 0) << "one thread outside a trial";
            }
            const bool before = g.trial_steps > 0;
            step(g, 0.001, 1.0, c.one);
            if (!before && g.trial_steps > 0)
                ++trials;
        }
        EXPECT_EQ(trials, 2); // after 64 steps and 256 more
        EXPECT_EQ(on_one, c.steps * trials);
        EXPECT_EQ(g.current, 4);
        governor_end(g);
    }
    set_thread_count(saved);
}
