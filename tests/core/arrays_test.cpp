/*
 * Checks the one-based array helpers: each array is one block whose indices run from 0 to the size
 * asked in every dimension, a zero size is refused with a printed message and an empty array, the
 * named makers zero every slot, zero fills and refills behave as a run relies on, fills stay
 * inside the array, freeing twice is harmless, and only a failed allocation raises the shared
 * error state. The tests share no state except the global error state, which the out-of-memory
 * test clears before and after.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <fstream>
#include <string>

#include "core/arrays.h"
#include "core/error_state.h"

namespace {

// Printed first by every refusal of a zero size; the named makers then add alloc_msg with their
// name.
const std::string size_msg = "Error: Attempting to allocate array of size 0\n";

std::string alloc_msg(const std::string& name)
{
    return "Error allocating memory for variable " + name + "\n";
}

// Rows hold cols + 1 slots: dmatrix(1,1) has rows of 2 doubles, so row 1 starts at data() + 2;
// d3tensor(2,3,4) has rows of 5 and 4 rows per slab, so t[i][j] sits (i*4 + j)*5 doubles in.
TEST(Arrays, MatrixLayoutIsOneBlockWithRowsOfMPlusOne)
{
    dmat m = dmatrix(1, 1);
    ASSERT_FALSE(m.empty());
    EXPECT_EQ(m.rows(), 1);
    EXPECT_EQ(m.cols(), 1);
    EXPECT_EQ(m[0], m.data());
    EXPECT_EQ(m[1], m.data() + 2);

    dcube t = d3tensor(2, 3, 4);
    ASSERT_FALSE(t.empty());
    for (int i = 0; i <= 2; ++i)
        for (int j = 0; j <= 3; ++j) EXPECT_EQ(t[i][j], t.data() + (i * 4 + j) * 5);

    icube lake = i3tensor_4(2, 6);
    EXPECT_EQ(lake.dim1(), 2);
    EXPECT_EQ(lake.dim2(), 3);
    EXPECT_EQ(lake.dim3(), 6);
    // The block holds 3*4*7 = 84 ints, so the last slot, lake[2][3][6], is index 83.
    EXPECT_EQ(lake[2][3] + 6, lake.data() + 3 * 4 * 7 - 1);
}

// Each maker returns true when refused as expected, and its printed output must match exactly: a
// vector of length 0 succeeds silently, while length -1 fails, printing the size message, plus the
// allocation message for ivector only.
TEST(Arrays, ZeroDimensionsTable)
{
    struct zero_case {
        const char* what;
        bool (*make)();
        std::string printed;
    };
    const zero_case cases[] = {
        {"dmatrix(0,5)", [] { return dmatrix(0, 5).empty(); }, size_msg},
        {"dmatrix(5,0)", [] { return dmatrix(5, 0).empty(); }, size_msg},
        {"imatrix(0,1)", [] { return imatrix(0, 1).empty(); }, size_msg},
        {"cmatrix(0,0)", [] { return cmatrix(0, 0).empty(); }, size_msg},
        {"d3tensor(1,0,1)", [] { return d3tensor(1, 0, 1).empty(); }, size_msg},
        {"i3tensor_4(0,2)", [] { return i3tensor_4(0, 2).empty(); }, size_msg},
        {"dmatrix_alloc_zero",
         [] {
             dmat m;
             return !dmatrix_alloc_zero(0, 5, m, "depth") && m.empty();
         },
         size_msg + alloc_msg("depth")},
        {"cmatrix_alloc_zero",
         [] {
             cmat m;
             return !cmatrix_alloc_zero(3, 0, m, "flags") && m.empty();
         },
         size_msg + alloc_msg("flags")},
        {"imatrix_alloc_zero",
         [] {
             imat m;
             return !imatrix_alloc_zero(m, 0, 0, "grid") && m.empty();
         },
         size_msg + alloc_msg("grid")},
        {"d3tensor_alloc_zero",
         [] {
             dcube t;
             return !d3tensor_alloc_zero(2, 2, 0, t, "sed_mass") && t.empty();
         },
         size_msg + alloc_msg("sed_mass")},
        {"lake_search_alloc",
         [] {
             icube t;
             return !lake_search_alloc(0, 4, t) && t.empty();
         },
         size_msg + alloc_msg("lake_search")},
        {"stream_pointsource_alloc",
         [] {
             dmat m;
             return !stream_pointsource_alloc(m, 0, 10) && m.empty();
         },
         size_msg + alloc_msg("stream_pointsource")},
        {"stream_pumps_alloc",
         [] {
             dmat m;
             return !stream_pumps_alloc(m, 3, 0) && m.empty();
         },
         size_msg + alloc_msg("stream_pumps")},
        {"dvector_alloc_zero(0)",
         [] {
             dvec v;
             return dvector_alloc_zero(v, 0, "rain") && v.empty();
         },
         ""},
        {"dvector_alloc_zero(-1)",
         [] {
             dvec v;
             return !dvector_alloc_zero(v, -1, "rain") && v.empty();
         },
         size_msg},
        {"ivector_alloc_zero(-1)",
         [] {
             ivec v;
             return !ivector_alloc_zero(v, -1, "ids") && v.empty();
         },
         size_msg + alloc_msg("ids")},
    };
    // Output is captured per case so one case's messages are never counted against another.
    for (const zero_case& c : cases) {
        testing::internal::CaptureStdout();
        EXPECT_TRUE(c.make()) << c.what;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed) << c.what;
    }
    // No zero-size refusal raises the error state.
    EXPECT_EQ(error_state.raised, 0);
}

TEST(Arrays, NamedMakersZeroEverySlot)
{
    dvec v;
    ASSERT_TRUE(dvector_alloc_zero(v, 3, "v"));
    EXPECT_EQ(v.size(), 3);
    for (int i = 0; i <= 3; ++i) EXPECT_EQ(v[i], 0.0);

    dmat src;
    ASSERT_TRUE(stream_pointsource_alloc(src, 4, 10));
    // stream_pointsource_alloc gives one row more than asked: 4 asked makes rows 0 to 5.
    EXPECT_EQ(src.rows(), 5); // one row more than asked
    EXPECT_EQ(src.cols(), 10);
    for (int i = 0; i <= 5; ++i)
        for (int j = 0; j <= 10; ++j) EXPECT_EQ(src[i][j], 0.0);

    dmat pumps;
    ASSERT_TRUE(stream_pumps_alloc(pumps, 2, 3));
    EXPECT_EQ(pumps.rows(), 2);

    icube lake;
    ASSERT_TRUE(lake_search_alloc(3, 2, lake));
    for (int i = 0; i <= 3; ++i)
        for (int j = 0; j <= 3; ++j)
            for (int k = 0; k <= 2; ++k) EXPECT_EQ(lake[i][j][k], 0);
}

// Second field of Linux's /proc/self/statm, the resident page count; both fields stay 0 if the
// file cannot be read.
long resident_pages()
{
    std::ifstream in("/proc/self/statm");
    long size = 0, resident = 0;
    in >> size >> resident;
    return resident;
}

// A zero-filled array is made without writing it (a per-cell array a run
// never writes costs no resident memory), yet an array cleared again after
// use holds zeros in its own block, and any other value, -0.0 among them,
// is written.
TEST(Arrays, ZeroFillsLeaveThePagesUnwrittenAndRefillsAreClean)
{
    // 16 << 20 = 16,777,216 doubles of 8 bytes each; 4096 pages of 4 KiB give the 16 MiB of slack
    // below.
    const int n = 16 << 20; // 128 MiB of doubles
    const long before = resident_pages();
    dvec big;
    ASSERT_TRUE(dvector_alloc_zero(big, n, "big"));
#if defined(__SANITIZE_ADDRESS__) // the sanitizer's allocator may write its blocks
    (void)before;
#else
    EXPECT_LT(resident_pages() - before, 4096) << "a zero fill wrote its pages"; // 16 MiB of slack
#endif
    EXPECT_EQ(big[0], 0.0);
    // Index n is the last slot, since indices run 0 to n.
    EXPECT_EQ(big[n], 0.0);
    big.reset();

    dvec v;
    ASSERT_TRUE(dvector_alloc_zero(v, 1000, "v"));
    for (int i = 0; i <= 1000; ++i) v[i] = i + 1.0;
    // Cleared again at the same or a smaller size (as at every step): the
    // block is written over, nothing is allocated.
    const double* block = v.data();
    // Refilling at the same size must reuse the block, as the data() check shows.
    v.assign(1000, 0.0);
    EXPECT_EQ(v.data(), block);
    for (int i = 0; i <= 1000; ++i) ASSERT_EQ(v[i], 0.0) << i;
    v[500] = 3.0;
    v.assign(500, 0.0);
    EXPECT_EQ(v.data(), block);
    EXPECT_EQ(v[500], 0.0);
    // -0.0 compares equal to 0.0, so only its sign bit shows it was written rather than skipped as
    // a zero fill.
    v.assign(10, -0.0);
    EXPECT_TRUE(std::signbit(v[10]));
    v.assign(10, 2.5);
    EXPECT_EQ(v[0], 2.5);

    imat m;
    ASSERT_TRUE(imatrix_alloc_zero(m, 3, 4, "m"));
    m[3][4] = 9;
    ASSERT_TRUE(imatrix_alloc_zero(m, 3, 4, "m"));
    EXPECT_EQ(m[3][4], 0);

    // Nonzero defaults show that assign copies the given value into each slot instead of zeroing
    // them.
    struct tally {
        double sum = 1.5;
        int count = 7;
    };
    vec1<tally> t;
    t.assign(4, tally{});
    EXPECT_EQ(t[4].sum, 1.5);
    EXPECT_EQ(t[4].count, 7);
}

TEST(Arrays, FillsCoverRowAndColumnZeroAndStayInside)
{
    dmat m = dmatrix(2, 3);
    // Bounds past the matrix are clipped, so all of rows 0 to 2 and columns 0 to 3 take 7.5 and
    // nothing outside is written.
    dmatrix_fill(m, 10, 10, 7.5); // asked beyond the matrix: filled up to its edge only
    for (int i = 0; i <= 2; ++i)
        for (int j = 0; j <= 3; ++j) EXPECT_EQ(m[i][j], 7.5);
    dmatrix_fill(m, 1, 1, -1.0);
    EXPECT_EQ(m[1][1], -1.0);
    EXPECT_EQ(m[1][2], 7.5);
    EXPECT_EQ(m[2][0], 7.5);

    dcube t = d3tensor(1, 2, 3);
    d3tensor_fill(t, 1, 2, 3, 2.0);
    for (int i = 0; i <= 1; ++i)
        for (int j = 0; j <= 2; ++j)
            for (int k = 0; k <= 3; ++k) EXPECT_EQ(t[i][j][k], 2.0);
}

TEST(Arrays, FreeingTwiceIsHarmless)
{
    dmat m = dmatrix(2, 2);
    matrix_free(m);
    EXPECT_TRUE(m.empty());
    matrix_free(m);
    EXPECT_TRUE(m.empty());
    dcube t = d3tensor(1, 1, 1);
    d3tensor_free(t);
    d3tensor_free(t);
    EXPECT_TRUE(t.empty());
}

// Sizes near INT_MAX cannot be allocated; each failure prints its name ("huge", or "d3tensor" for
// the unnamed maker), leaves the array empty and raises the error state, which is cleared again so
// later tests start clean.
TEST(Arrays, RunningOutOfMemoryStopsTheRun)
{
    error_state_clear();
    testing::internal::CaptureStdout();
    dmat m;
    EXPECT_FALSE(dmatrix_alloc_zero(INT_MAX - 1, INT_MAX - 1, m, "huge"));
    dcube t = d3tensor(INT_MAX - 1, INT_MAX - 1, INT_MAX - 1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(m.empty());
    EXPECT_TRUE(t.empty());
    EXPECT_NE(out.find(alloc_msg("huge")), std::string::npos) << out;
    EXPECT_NE(out.find(alloc_msg("d3tensor")), std::string::npos) << out;
    EXPECT_EQ(error_state.raised, 1);
    error_state_clear();
}

} // namespace
