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
    const double wall = wall_seconds() - g.step_start;
    const double cpu = processor_clock_seconds() - g.cpu_start;
    if (g.wait > 0)
        --g.wait;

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
        } else {
            use(g, tried == 1 ? g.full : 1);
            g.backoff = g.backoff * 4 < longest_wait ? g.backoff * 4 : longest_wait;
        }
        g.wait = g.backoff;
        g.window_steps = 0;
        g.window_wall = g.window_cpu = 0.0;
        return;
    }

    g.window_wall += wall;
    g.window_cpu += cpu;
    if (++g.window_steps < window)
        return;
    const double cost = g.window_wall / window;
    const double share = g.window_wall > 0.0 ? g.window_cpu / (g.window_wall * g.current) : 1.0;
    g.window_steps = 0;
    g.window_wall = g.window_cpu = 0.0;
    // Cores shared with other jobs call for a trial soon, unless trials
    // have lately found one thread no faster.
    if (g.current == g.full && share < shared_cores && g.backoff == first_wait && g.wait > window)
        g.wait = window;
    if (g.wait > 0)
        return;
    g.base_cost = cost;
    g.trial_wall = 0.0;
    g.trial_steps = trial;
    use(g, g.current == 1 ? g.full : 1);
}

void governor_end(thread_governor& g)
{
    if (g.full > 1 && g.current != g.full)
        use(g, g.full);
}
