// The two ASCII grid layouts written from a per-cell vector.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "output/grid_writers.h"
#include "output/text_writer.h"
#include "support/test_support.h"

namespace
{

// Mask 0 1 1 / 1 0 1 (a 2 x 3 grid) and the values 1..4.
struct small_grid {
    imat mask;
    double values[5] = {0, 1, 2, 3, 4};
    small_grid()
    {
        mask.assign(2, 3, 0);
        mask[1][2] = mask[1][3] = mask[2][1] = mask[2][3] = 1;
    }
};

template <class F> std::string written(F&& write)
{
    torva_test::scratch_dir dir("grids");
    const std::string path = dir.file("g.asc");
    std::FILE* fp = std::fopen(path.c_str(), "w");
    write(fp);
    std::fclose(fp);
    return torva_test::read_file(path);
}

} // namespace

TEST(GridWriters, AsciiGridLayout)
{
    small_grid g;
    const std::string text = written(
        [&](std::FILE* fp) { write_grass_ascii_grid(fp, g.mask, 920.0, 20.0, 950.0, 50.0, 2, 3, g.values); });
    EXPECT_EQ(text, "north:    920.00\nsouth:     20.00\neast:    950.00\nwest:     50.00\n"
                    "rows:     2\ncols:     3\n"
                    "0.000000 1.000000 2.000000 \n3.000000 0.000000 4.000000 \n");
}

TEST(GridWriters, EsriLayout)
{
    small_grid g;
    const char* expected = "ncols \t3\nnrows \t2\nxllcenter     55.00\nyllcenter     25.00\n"
                           "cellsize     10.00\nNODATA_value -9999.99\n"
                           "-9999.9900 1.0000 2.0000 \n3.0000 -9999.9900 4.0000 \n";
    EXPECT_EQ(written([&](std::FILE* fp) {
                  write_esri_ascii_grid(fp, g.mask, 920.0, 20.0, 950.0, 50.0, 2, 3, g.values, 10.0);
              }),
              expected);
    // East and west (or north and south) the other way round: the same corner.
    EXPECT_EQ(written([&](std::FILE* fp) {
                  write_esri_ascii_grid(fp, g.mask, 20.0, 920.0, 50.0, 950.0, 2, 3, g.values, 10.0);
              }),
              expected);
}

TEST(GridWriters, NoActiveCellAndWideValues)
{
    imat none;
    none.assign(1, 2, 0);
    const double nothing[1] = {0};
    EXPECT_EQ(
        written([&](std::FILE* fp) { write_grass_ascii_grid(fp, none, 1, 0, 1, 0, 1, 2, nothing); }),
        "north:      1.00\nsouth:      0.00\neast:      1.00\nwest:      0.00\nrows:     1\ncols:     2\n"
        "0.000000 0.000000 \n");
    const std::string esri =
        written([&](std::FILE* fp) { write_esri_ascii_grid(fp, none, 1, 0, 1, 0, 1, 2, nothing, 1.0); });
    EXPECT_NE(esri.find("NODATA_value -9999.99\n-9999.9900 -9999.9900 \n"), std::string::npos);

    imat one;
    one.assign(1, 1, 1);
    const double wide[2] = {0, 123456789.5};
    EXPECT_NE(written([&](std::FILE* fp) {
                  write_esri_ascii_grid(fp, one, 1, 0, 1, 0, 1, 1, wide, 1.0);
              }).find("\n123456789.5000 \n"),
              std::string::npos);
}

// Header values that two decimals cannot hold are written whole, so a reader
// puts the grid where the run has it: a flume of 2.5 cm cells was written
// with "cellsize 0.03" (20 % too large) and edges such as 4500100.125 came
// back 5 mm off. Values of two decimals keep their "%9.2lf" text.
TEST(GridWriters, HeaderValuesReadBackAsTheRunHoldsThem)
{
    small_grid g;
    const std::string flume = "ncols \t3\nnrows \t2\nxllcenter    0.0125\nyllcenter    0.0125\n"
                              "cellsize     0.025\nNODATA_value";
    EXPECT_EQ(written([&](std::FILE* fp) {
                  write_esri_ascii_grid(fp, g.mask, 0.05, 0.0, 0.075, 0.0, 2, 3, g.values, 0.025);
              }).substr(0, flume.size()),
              flume);
    const std::string edges =
        "north: 4500100.125\nsouth: 4500000.125\neast: 300100.375\nwest: 300000.375\nrows:";
    EXPECT_EQ(written([&](std::FILE* fp) {
                  write_grass_ascii_grid(fp, g.mask, 4500100.125, 4500000.125, 300100.375, 300000.375, 2, 3,
                                         g.values);
              }).substr(0, edges.size()),
              edges);

    // Every value reads back to the same double, however it was formed.
    for (const double v : {9.259, 0.5 * 9.259 + 504.0, 1e-7, -0.004, 1234567.89, 0.1 + 0.2, -0.0}) {
        const std::string text = written([&](std::FILE* fp) { write_grid_header_real(fp, "north:", v); });
        ASSERT_EQ(text.substr(0, 7), "north: ") << text;
        ASSERT_EQ(text.back(), '\n') << text;
        EXPECT_EQ(std::strtod(text.c_str() + 7, nullptr), v) << text;
    }
}

// A hotstart grid keeps each value whole: six decimals where they give it
// back (the "%lf" text of every other grid), else the fewest that do. Six
// decimals wrote a soil content of 0.31166666... as 0.311667, and a run
// started from it held 0.40 m3 more soil water over 4 km2 of 0.3 m columns.
TEST(GridWriters, HotstartGridValuesReadBackWhole)
{
    struct text_case {
        double v;
        const char* text;
    };
    const text_case cases[] = {
        {0.0, "0.000000"},
        {2.5, "2.500000"},
        {-1.25, "-1.250000"},
        {1.0 / 3.0, "0.3333333333333333"},
        {1e-7, "0.0000001"},
        {98.99401845754095, "98.99401845754095"},
        {0.1 + 0.2, "0.300000"},
        {1e22, "10000000000000000000000.000000"},
        // At zero by rounding, below it: kept as "%lf" writes it, which reads
        // back as 0 where a depth or a content may not be negative.
        {-1e-12, "-0.000000"},
        {-3e-7, "-0.000000"},
        {-6e-7, "-0.0000006"},
        // Rounding noise about a value of six decimals (a content at its
        // porosity or residual, which the readers hold it to) takes them.
        {std::nextafter(0.45, 1.0), "0.450000"},
        {std::nextafter(0.05, 0.0), "0.050000"},
        {0.3 + 1e-9, "0.300000001"},
    };
    for (const text_case& c : cases) {
        char buf[400];
        const std::size_t n = exact_fixed_text(buf, sizeof buf, c.v);
        EXPECT_EQ(std::string(buf, n), c.text) << c.v;
    }

    small_grid g;
    const double values[5] = {0, 1.0 / 3.0, 2.0, 0.1 + 0.2, 1e-7};
    const std::string text = written([&](std::FILE* fp) {
        write_hotstart_ascii_grid(fp, g.mask, 920.0, 20.0, 950.0, 50.0, 2, 3, values);
    });
    EXPECT_EQ(text, "north:    920.00\nsouth:     20.00\neast:    950.00\nwest:     50.00\n"
                    "rows:     2\ncols:     3\n"
                    "0.000000 0.3333333333333333 2.000000 \n0.300000 0.000000 0.0000001 \n");
}
