// The time loop allocates nothing: the buffers of every step live in the
// model state, sized at start-up. This program replaces the global operator
// new, counts the allocations made between the ends of successive steps of
// a few example runs (after their first steps, which may still size
// buffers), and expects none. It is a program of its own because the
// replacement would count every other test's allocations too.
//
// What is counted is C++ allocation (containers, strings) and the model
// arrays' blocks (calloc called from the program's own code), and apart
// from them the OpenMP runtime's own: it allocates a thread team through malloc on
// every entry to a parallel region that runs on one thread, which a loop too
// small for threads must not enter. Of malloc only the calls made from the
// runtime's code are counted; the C library's streams allocate through it
// too and are not.
#include <gtest/gtest.h>

#include <link.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>

#include "core/error_state.h"
#include "core/file_rec.h"
#include "core/model_state.h"
#include "core/run_simulation.h"
#include "support/example_copy.h"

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

// The runtime's allocations: malloc and its kin are replaced by the C
// library's own functions behind a count of the calls made from the
// runtime's code. A sanitizer build keeps its own malloc, and counts none.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TORVA_COUNT_RUNTIME 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TORVA_COUNT_RUNTIME 0
#endif
#endif
#ifndef TORVA_COUNT_RUNTIME
#define TORVA_COUNT_RUNTIME 1
#endif

namespace
{

std::atomic<long> runtime_allocations{0};

// The executable segment of a loaded object: [first, last).
struct code_range {
    const char* name; // a part of the object's name; "" the program itself (listed first, of no name)
    std::uintptr_t first = 0;
    std::uintptr_t last = 0;

    bool holds(const void* caller) const
    {
        const auto a = reinterpret_cast<std::uintptr_t>(caller);
        return a >= first && a < last;
    }
};
code_range runtime_code{"libgomp"};
code_range program_code{""};

inline void count_runtime(const void* caller)
{
    if (runtime_code.holds(caller))
        runtime_allocations.fetch_add(1, std::memory_order_relaxed);
}

// The model's arrays take their blocks from calloc: a call from the
// program's own code is an allocation of the model.
inline void count_program(const void* caller)
{
    if (program_code.holds(caller))
        allocations.fetch_add(1, std::memory_order_relaxed);
}

// Finds the object's executable segment; false without one.
bool find_code(code_range& range)
{
    const auto each = [](dl_phdr_info* info, size_t, void* data) -> int {
        code_range& r = *static_cast<code_range*>(data);
        const char* name = info->dlpi_name ? info->dlpi_name : "";
        if (r.name[0] != '\0' ? !std::strstr(name, r.name) : name[0] != '\0')
            return 0;
        for (int k = 0; k < info->dlpi_phnum; ++k) {
            const ElfW(Phdr)& h = info->dlpi_phdr[k];
            if (h.p_type == PT_LOAD && (h.p_flags & PF_X)) {
                r.first = info->dlpi_addr + h.p_vaddr;
                r.last = r.first + h.p_memsz;
                return 1;
            }
        }
        return 0;
    };
    dl_iterate_phdr(each, &range);
    return range.last > range.first;
}

} // namespace

#if TORVA_COUNT_RUNTIME
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);

void* malloc(std::size_t n) noexcept
{
    count_runtime(__builtin_return_address(0));
    return __libc_malloc(n);
}
void* calloc(std::size_t count, std::size_t n) noexcept
{
    count_runtime(__builtin_return_address(0));
    count_program(__builtin_return_address(0));
    return __libc_calloc(count, n);
}
void* realloc(void* p, std::size_t n) noexcept
{
    count_runtime(__builtin_return_address(0));
    return __libc_realloc(p, n);
}
void* memalign(std::size_t align, std::size_t n) noexcept
{
    count_runtime(__builtin_return_address(0));
    return __libc_memalign(align, n);
}
}
#endif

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
    long runtime_last = 0;
    long runtime_allocated = 0; // by the OpenMP runtime, after the warm-up
    long runtime_first_step = -1;
};
step_watch watch;

void observe(const model_state& s)
{
    const long now = allocations.load(std::memory_order_relaxed);
    const long runtime_now = runtime_allocations.load(std::memory_order_relaxed);
    if (watch.steps++ >= watch.warm_up) {
        ++watch.counted_steps;
        if (now != watch.last) {
            watch.allocated += now - watch.last;
            if (watch.first_step < 0)
                watch.first_step = s.step_count;
        }
        if (runtime_now != watch.runtime_last) {
            watch.runtime_allocated += runtime_now - watch.runtime_last;
            if (watch.runtime_first_step < 0)
                watch.runtime_first_step = s.step_count;
        }
    }
    watch.last = allocations.load(std::memory_order_relaxed);
    watch.runtime_last = runtime_allocations.load(std::memory_order_relaxed);
}

struct loop_case {
    const char* example; // folder under examples/
    const char* project;
    int warm_up;         // steps passed over
    long min_steps;      // steps that must be watched after them
    // The run meets stiff overland cells, whose solver grows its buffers to
    // the largest set of the run: only the runtime's allocations are held
    // to none.
    bool stiff_cells = false;
    // Analyzer lines the run is given (ANALYZERS card), or none.
    const char* analyzers = nullptr;
};

} // namespace

TEST(TimeLoopAllocation, StepsAllocateNothingAfterWarmUp)
{
    // The stiff-cell solver sizes its buffers when it first meets stiff
    // cells and grows them to the largest set a run meets; the runs not
    // marked stay clear of it, so every step after the warm-up must
    // allocate nothing.
    const loop_case cases[] = {
        // long-term: hourly weather, events, infiltration with redistribution,
        // overland into a channel carrying a decaying tracer
        {"channel_tracer", "storms.prj", 5, 1000},
        {"longterm", "longterm.prj", 5, 3000}, // Penman-Monteith, three days of hourly records
        // overland, channel and lake contaminants under a storm
        {"channel_lake_tracer", "lake_tracer.prj", 5, 1000},
        {"erosion_channel", "erosion_channel.prj", 5, 500}, // overland and channel sediment
        // the aquifer under redistribution columns, with wells and a channel
        {"groundwater", "gw.prj", 5, 700, true},
        // analyzers reporting every minute, to files and the screen, in each
        // layout of their reports
        {"channel_tracer", "storms.prj", 5, 1000, false,
         "2DS depth t >= 0 cvs 60\n2DS flow t > 0.001 tdf 60 flow.txt\n2DS area t < 1 vf 60 area.txt\n"
         "1DS conc_1 t >= 0 cf 60 conc.txt\n1DS mass_1 t == 0 s 60\n"},
    };
    // Small grids: every parallel loop of these runs stays on the calling
    // thread, so the runtime allocates no team either.
    const bool runtime_counted = TORVA_COUNT_RUNTIME && find_code(runtime_code);
    if (TORVA_COUNT_RUNTIME) {
        ASSERT_TRUE(find_code(program_code));
    }
    const std::filesystem::path here = std::filesystem::current_path();
    for (const loop_case& c : cases) {
        SCOPED_TRACE(std::string(c.example) + "/" + c.project);
        const std::filesystem::path dir =
            std::filesystem::temp_directory_path() / ("torva_alloc_" + std::to_string(::getpid()) + "_" + c.example);
        std::filesystem::remove_all(dir);
        torva_test::copy_example(std::string(TORVA_EXAMPLES) + "/" + c.example, dir);
        std::filesystem::current_path(dir);
        if (c.analyzers) {
            std::FILE* prj = std::fopen(c.project, "a");
            std::FILE* lines = std::fopen("watch.txt", "w");
            ASSERT_TRUE(prj && lines);
            std::fputs("ANALYZERS watch.txt\n", prj);
            std::fputs(c.analyzers, lines);
            std::fclose(prj);
            std::fclose(lines);
        }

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
        if (c.analyzers) {
            EXPECT_NE(out.find("Results for logic test of the 2D stream array"), std::string::npos);
        }
        EXPECT_GE(watch.counted_steps, c.min_steps);
        if (!c.stiff_cells) {
            EXPECT_EQ(watch.allocated, 0) << "first at step " << watch.first_step << " of "
                                          << watch.counted_steps + c.warm_up;
        }
        if (runtime_counted) {
            EXPECT_EQ(watch.runtime_allocated, 0)
                << "OpenMP runtime, first at step " << watch.runtime_first_step;
        }
    }
}
