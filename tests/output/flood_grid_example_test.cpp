// FLOOD_GRID on a run with a channel lake: the largest depth of every cell,
// the lake's cells included, is at least every depth the DEPTH maps gave.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "output/map_readers.h"
#include "support/example_variant.h"
#include "support/test_support.h"

using namespace torva_test;
using namespace map_readers;

// examples/channel_lake_tracer: its pond (lake 1) holds the cells of row 3,
// columns 4 and 5 (cells 18 and 19, ground 99.0 and 99.2 m), rises to
// 99.548 m at about 30 minutes and falls to 99.534 m by the run's end. The
// flood grid gives those cells the pond's highest stage less their ground,
// not its end stage, and no cell less than a DEPTH map of the run.
TEST(FloodGridExample, HoldsTheHighestWaterOfAChannelLake)
{
    const example_result r = run_example_variant(
        "channel_lake_tracer", "lake_tracer.prj",
        {{"lake_tracer.prj", replaced("MAP_FREQ          90", "MAP_FREQ          1")},
         {"lake_tracer.prj", appended("MAP_TYPE 1\nDEPTH depth.dat\nFLOOD_GRID flood.dat\n")}},
        {"depth.dat", "flood.dat", "lake_tracer_lakes.out"});
    ASSERT_EQ(r.status, 0) << r.output.substr(r.output.size() > 3000 ? r.output.size() - 3000 : 0);
    const dataset depth = read_ascii_dataset(r.files.at("depth.dat"));
    const dataset flood = read_ascii_dataset(r.files.at("flood.dat"));
    ASSERT_EQ(depth.error, "");
    ASSERT_EQ(flood.error, "");
    ASSERT_EQ(flood.steps.size(), 1u);
    ASSERT_EQ(depth.steps.size(), 90u);
    const std::vector<double> largest = flood.steps[0].values;
    ASSERT_EQ(largest.size(), 21u);

    // The pond's stages, one row a minute: time, stage, volume.
    std::istringstream rows(r.files.at("lake_tracer_lakes.out"));
    double t = 0.0, stage = 0.0, volume = 0.0, highest = 0.0, last = 0.0;
    while (rows >> t >> stage >> volume) {
        highest = std::max(highest, stage);
        last = stage;
    }
    ASSERT_GT(highest - last, 0.01);
    EXPECT_NEAR(largest[17], highest - 99.0, 0.001);
    EXPECT_NEAR(largest[18], highest - 99.2, 0.001);

    for (const dataset_step& map : depth.steps) {
        ASSERT_EQ(map.values.size(), largest.size());
        for (std::size_t i = 0; i < largest.size(); ++i)
            EXPECT_GE(largest[i], map.values[i] - 1e-6) << "cell " << i + 1 << " at minute " << map.time;
    }
}
