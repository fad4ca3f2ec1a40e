// Below this many cells a per-cell loop runs on one thread: on a quiet
// machine the threads would gain little, and where other jobs share the
// cores every parallel loop can wait a scheduler's time slice for a thread.
#pragma once

#include <cmath>
#include <vector>

#include <omp.h>

constexpr int parallel_min_cells = 16384;

// A loop of n cells that, on threads, shares its work out in another form
// than on one (by blocks, in more passes) takes that form only when it has
// more than one thread.
inline bool parallel_by_blocks(int n)
{
    return n >= parallel_min_cells && omp_get_max_threads() > 1;
}

// body(i) for i in [first, last): split statically over the threads when
// `threads` is set, else on the calling thread without entering a parallel
// region at all (even a region on one thread costs a system call).
template <class F> inline void parallel_for(int first, int last, bool threads, F&& body)
{
    if (!threads) {
        for (int i = first; i < last; ++i)
            body(i);
        return;
    }
#pragma omp parallel for schedule(static)
    for (int i = first; i < last; ++i)
        body(i);
}

// The largest of value(i) over [first, last), 0 for none; a value that is
// not a number counts as infinite, so that it is never passed over.
template <class F> inline double parallel_max(int first, int last, bool threads, F&& value)
{
    double worst = 0.0;
    if (!threads) {
        for (int i = first; i < last; ++i) {
            const double v = value(i);
            worst = v <= worst ? worst : (v == v ? v : HUGE_VAL);
        }
        return worst;
    }
#pragma omp parallel for schedule(static) reduction(max : worst)
    for (int i = first; i < last; ++i) {
        const double v = value(i);
        worst = v <= worst ? worst : (v == v ? v : HUGE_VAL);
    }
    return worst;
}

// start + the terms that body(i, sum) adds to sum over [first, last): the
// cells are split statically over the threads when `threads` is set, else
// taken on the calling thread. On one thread a reduction adds its own sum,
// begun at 0, to the start value, and so does the serial branch, so one
// thread gives the same bits either way.
template <class F>
inline double parallel_accumulate(int first, int last, bool threads, double start, F&& body)
{
    if (!threads) {
        double sum = 0.0;
        for (int i = first; i < last; ++i)
            body(i, sum);
        return start + sum;
    }
    double sum = start;
#pragma omp parallel for schedule(static) reduction(+ : sum)
    for (int i = first; i < last; ++i)
        body(i, sum);
    return sum;
}

// start + the sum of value(i) over [first, last), as parallel_accumulate.
template <class F> inline double parallel_sum(int first, int last, bool threads, double start, F&& value)
{
    return parallel_accumulate(first, last, threads, start, [&](int i, double& sum) { sum += value(i); });
}

// True if test(i) holds for any i in [first, last); every i is tested.
template <class F> inline bool parallel_any(int first, int last, bool threads, F&& test)
{
    int found = 0;
    if (!threads) {
        for (int i = first; i < last; ++i)
            if (test(i))
                found = 1;
        return found != 0;
    }
#pragma omp parallel for schedule(static) reduction(max : found)
    for (int i = first; i < last; ++i)
        if (test(i))
            found = 1;
    return found != 0;
}

// The least of `start` and what body(i, least) leaves in least over
// [first, last) (body lowers it, e.g. to the first cell found bad): split
// statically over the threads when `threads` is set, else taken on the
// calling thread; the same result either way.
template <class F> inline int parallel_min_int(int first, int last, bool threads, int start, F&& body)
{
    int least = start;
    if (!threads) {
        for (int i = first; i < last; ++i)
            body(i, least);
        return least;
    }
#pragma omp parallel for schedule(static) reduction(min : least)
    for (int i = first; i < last; ++i)
        body(i, least);
    return least;
}

// How many i in [first, last) test(i) holds for; every i is tested, as
// parallel_any.
template <class F> inline int parallel_count(int first, int last, bool threads, F&& test)
{
    int count = 0;
    if (!threads) {
        for (int i = first; i < last; ++i)
            count += test(i) ? 1 : 0;
        return count;
    }
#pragma omp parallel for schedule(static) reduction(+ : count)
    for (int i = first; i < last; ++i)
        count += test(i) ? 1 : 0;
    return count;
}

// The i in [0, n) for which test(i) holds, in ascending order, into `list`.
// On threads the range is taken in blocks: each block's are counted (into
// `counts`), then listed from the block's own share of the list.
template <class F> inline void parallel_list(int n, bool threads, std::vector<int>& list, std::vector<int>& counts, F&& test)
{
    if (!threads) {
        list.clear();
        for (int i = 0; i < n; ++i)
            if (test(i))
                list.push_back(i);
        return;
    }
    constexpr int block = 2048;
    const int blocks = (n + block - 1) / block;
    const auto end_of = [&](int b) { return b + 1 < blocks ? (b + 1) * block : n; };
    counts.resize(static_cast<size_t>(blocks) + 1);
    int* count = counts.data();
    count[0] = 0;
    parallel_for(0, blocks, true, [&](int b) {
        int found = 0;
        for (int i = b * block; i < end_of(b); ++i)
            found += test(i) ? 1 : 0;
        count[b + 1] = found;
    });
    for (int b = 0; b < blocks; ++b)
        count[b + 1] += count[b];
    list.resize(static_cast<size_t>(count[blocks]));
    int* to = list.data();
    parallel_for(0, blocks, true, [&](int b) {
        int at = count[b];
        for (int i = b * block; i < end_of(b); ++i)
            if (test(i))
                to[at++] = i;
    });
}
