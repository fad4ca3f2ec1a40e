// The thread count of the time loop, tried against one thread while other
// jobs hold the processors.
#include "core/thread_governor.h"

#include <chrono>

#include "core/platform.h"

namespace
{

// Steps of a measuring window and of a trial; the first wait, and the
// longest wait after trials that changed nothing.
constexpr int window = 4;
constexpr int trial = 4;
constexpr int first_wait = 64;
constexpr int longest_wait = 4096;

// After a trial that changed nothing the wait before the next grows by
// this factor: on a machine whose load stays the same, the trials soon
// cost nothing (64, 256, 1024, then 4096 steps apart), while a change of
// load is still found within a few thousand steps.
constexpr int wait_growth = 4;

// A trial is weighed against the mean cost of the steps on the count in
// use over about this many steps, not only the last few: threads that
// share their cores with other jobs take a few steps at a third of one
// thread's cost and then one at fifty times it, whose weight only a longer
// mean holds.
constexpr int mean_horizon = 64;

// A trial ends at once when its steps take this many times the steps
// before it: a count that is much slower shows it in one step.
constexpr double much_slower = 2.0;

// Below this share of the processor time its threads could have had, a
// run is taken to share its cores with other jobs.
constexpr double shared_cores = 0.75;

// The other count is kept when its steps take at most this share of the
// time of the steps before the trial.
constexpr double better = 0.8;

double wall_seconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void use(thread_governor& g, int threads)
{
    g.current = threads;
    set_thread_count(threads);
}

} // namespace

void governor_begin(thread_governor& g, int threads)
{
    g = thread_governor{};
    g.full = threads > 1 ? threads : 1;
    g.current = g.full;
    g.wait = first_wait;
    g.backoff = first_wait;
    // Cores shared from the start call for a trial after the first window.
    g.since_trial = first_wait;
}

void governor_step_begin(thread_governor& g)
{
    if (g.full <= 1)
        return;
    g.step_start = wall_seconds();
    g.cpu_start = processor_clock_seconds();
}

void governor_step_end(thread_governor& g)
{
    if (g.full <= 1)
        return;
    governor_account(g, wall_seconds() - g.step_start, processor_clock_seconds() - g.cpu_start);
}

void governor_account(thread_governor& g, double wall, double cpu)
{
    if (g.full <= 1)
        return;
    if (g.wait > 0)
        --g.wait;
    ++g.since_trial;

    if (g.trial_steps > 0) {
        g.trial_wall += wall;
        const int done = trial - --g.trial_steps;
        const double cost = g.trial_wall / done;
        if (g.trial_steps > 0 && cost < much_slower * g.base_cost)
            return;
        g.trial_steps = 0;
        // The trial is over: keep the faster count.
        const int tried = g.current;
        if (cost < better * g.base_cost) {
            g.backoff = first_wait;
            g.mean_cost = cost;
            g.mean_steps = done;
        } else {
            use(g, tried == 1 ? g.full : 1);
            g.backoff = g.backoff * wait_growth < longest_wait ? g.backoff * wait_growth : longest_wait;
        }
        g.wait = g.backoff;
        g.since_trial = 0;
        g.window_steps = 0;
        g.window_wall = g.window_cpu = 0.0;
        return;
    }

    // The cost per step on the count in use, over about the last
    // `mean_horizon` steps.
    g.mean_steps = g.mean_steps < mean_horizon ? g.mean_steps + 1 : mean_horizon;
    g.mean_cost += (wall - g.mean_cost) / g.mean_steps;

    g.window_wall += wall;
    g.window_cpu += cpu;
    if (++g.window_steps < window)
        return;
    const double share = g.window_wall > 0.0 ? g.window_cpu / (g.window_wall * g.current) : 1.0;
    g.window_steps = 0;
    g.window_wall = g.window_cpu = 0.0;
    // Cores shared with other jobs call for a trial soon, however long the
    // wait that trials which changed nothing have set, but not sooner than
    // the first wait after the last: the load can grow at any time (a run
    // that had its cores when a trial found one thread slower went on for
    // a thousand steps at 17 times the cost of one thread), and a trial
    // that is much slower ends after one step.
    if (g.current == g.full && share < shared_cores && g.since_trial >= first_wait && g.wait > window)
        g.wait = window;
    if (g.wait > 0)
        return;
    g.base_cost = g.mean_cost;
    g.trial_wall = 0.0;
    g.trial_steps = trial;
    use(g, g.current == 1 ? g.full : 1);
}

void governor_end(thread_governor& g)
{
    if (g.full > 1 && g.current != g.full)
        use(g, g.full);
}
