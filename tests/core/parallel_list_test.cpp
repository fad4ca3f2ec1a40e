// Lists and counts made on threads: the same as one thread's, in order,
// whatever the length of the range against the blocks it is taken in.
#include <gtest/gtest.h>

#include <vector>

#include "core/parallel.h"
#include "core/platform.h"

TEST(ParallelList, ListsAndCountsInOrderAtEveryLength)
{
    const int saved = thread_count();
    set_thread_count(4);
    const auto test = [](int i) { return i % 7 == 0 || i % 2048 == 2047; };
    std::vector<int> list{-5, -6}, counts;
    for (const int n : {0, 1, 2047, 2048, 2049, 4096, 10001}) {
        std::vector<int> want;
        for (int i = 0; i < n; ++i)
            if (test(i))
                want.push_back(i);
        for (const bool threads : {false, true}) {
            parallel_list(n, threads, list, counts, test);
            EXPECT_EQ(list, want) << "n " << n << (threads ? " on threads" : "");
            EXPECT_EQ(parallel_count(0, n, threads, test), static_cast<int>(want.size())) << "n " << n;
        }
    }
    set_thread_count(saved);
}
