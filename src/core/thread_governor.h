// The number of threads of the time loop's parallel loops, kept at what
// serves the run on the machine as it is. Threads that share their cores
// with other jobs wait for each other at every loop's end, and a run of
// small loops can become many times slower than on one thread. So the
// run's time per step is watched, and now and then a few steps are tried
// on the other count (one thread, or the run's full count) and the faster
// is kept. The trials come at growing intervals while they change nothing,
// up to every 4,096 steps, and soon when the run's threads get less of the
// processors than they could (other jobs hold the cores).
#pragma once

struct thread_governor {
    int full = 1;           // the run's own thread count
    int current = 1;        // the count in use
    int window_steps = 0;   // steps of the present window
    double window_wall = 0; // its wall and processor seconds
    double window_cpu = 0;
    double step_start = 0;  // wall clock at the start of the step
    double cpu_start = 0;
    double mean_cost = 0;   // seconds per step on the count in use, a running mean
    int mean_steps = 0;     // steps it holds (up to its horizon)
    double base_cost = 0;   // seconds per step before a trial
    int trial_steps = 0;    // steps left in a trial of the other count (0: none)
    double trial_wall = 0;
    int wait = 0;           // steps before the next trial may start
    int backoff = 0;        // the wait after a trial that changed nothing
    int since_trial = 0;    // steps since the last trial ended
};

// Starts watching a run that uses `threads` threads.
void governor_begin(thread_governor& g, int threads);
// Around each iteration of the time loop.
void governor_step_begin(thread_governor& g);
void governor_step_end(thread_governor& g);
// What governor_step_end does with the step's wall and processor seconds.
void governor_account(thread_governor& g, double wall, double cpu);
// Gives the run's thread count back.
void governor_end(thread_governor& g);
