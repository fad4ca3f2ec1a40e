// The time loop allocates nothing: the buffers of every step live in the
// model state, sized at start-up. This program replaces the global operator
// new, counts the allocations made between the ends of successive steps of
// a few example runs (after their first steps, which may still size
// buffers), and expects none. It is a program of its own because the
// replacement would count every other test's allocations too.
//
// What is counted is C++ allocation (containers, strings): the OpenMP
// runtime and the C library's streams allocate through malloc and are not.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#include "core/error_state.h"
#include "core/file_rec.h"
#include "core/model_state.h"
#include "core/run_simulation.h"

namespace
{

std::atomic<long> allocations{0};

void* counted_alloc(std::size_t n)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}

} // namespace

// Sanitizer builds keep these: the replacement allocates through malloc,
// which the sanitizer's runtime serves and checks as usual.
void* operator new(std::size_t n) { return counted_alloc(n); }
void* operator new[](std::size_t n) { return counted_alloc(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace
{

// The count at the end of the last step, the steps watched, and the
// allocations and first offending step after the warm-up.
struct step_watch {
    int warm_up = 0;
    long last = 0;
    long steps = 0;
    long counted_steps = 0;
    long allocated = 0;
    long first_step = -1;
};
step_watch watch;

void observe(const model_state& s)
{
    const long now = allocations.load(std::memory_order_relaxed);
    if (watch.steps++ >= watch.warm_up) {
        ++watch.counted_steps;
        if (now != watch.last) {
            watch.allocated += now - watch.last;
            if (watch.first_step < 0)
                watch.first_step = s.step_count;
        }
    }
    watch.last = allocations.load(std::memory_order_relaxed);
}

struct loop_case {
    const char* example; // folder under examples/
    const char* project;
    int warm_up;         // steps passed over
    long min_steps;      // steps that must be watched after them
};

} // namespace

TEST(TimeLoopAllocation, StepsAllocateNothingAfterWarmUp)
{
    // The stiff-cell solver sizes its buffers when it first meets stiff
    // cells and grows them to the largest set a run meets; these runs stay
    // clear of it, so every step after the warm-up must allocate nothing.
    const loop_case cases[] = {
        // long-term: hourly weather, events, infiltration with redistribution,
        // overland into a channel carrying a decaying tracer
        {"channel_tracer", "storms.prj", 5, 1000},
        {"longterm", "longterm.prj", 5, 3000}, // Penman-Monteith, three days of hourly records
        // overland, channel and lake contaminants under a storm
        {"channel_lake_tracer", "lake_tracer.prj", 5, 1000},
        {"erosion_channel", "erosion_channel.prj", 5, 500}, // overland and channel sediment
    };
    const std::filesystem::path here = std::filesystem::current_path();
    for (const loop_case& c : cases) {
        SCOPED_TRACE(std::string(c.example) + "/" + c.project);
        const std::filesystem::path dir =
            std::filesystem::temp_directory_path() / ("torva_alloc_" + std::to_string(::getpid()) + "_" + c.example);
        std::filesystem::remove_all(dir);
        std::filesystem::copy(std::string(TORVA_EXAMPLES) + "/" + c.example, dir,
                              std::filesystem::copy_options::recursive);
        std::filesystem::current_path(dir);

        watch = step_watch{};
        watch.warm_up = c.warm_up;
        reset_file_name_globals();
        error_state_clear();
        run_step_observer = observe;
        testing::internal::CaptureStdout();
        const int rc = run_simulation(c.project, nullptr, "");
        const std::string out = testing::internal::GetCapturedStdout();
        run_step_observer = nullptr;
        reset_file_name_globals();
        error_state_clear();
        std::filesystem::current_path(here);
        std::filesystem::remove_all(dir);

        EXPECT_EQ(rc, 0) << out.substr(0, 2000);
        EXPECT_GE(watch.counted_steps, c.min_steps);
        EXPECT_EQ(watch.allocated, 0) << "first at step " << watch.first_step << " of "
                                      << watch.counted_steps + c.warm_up;
    }
}
