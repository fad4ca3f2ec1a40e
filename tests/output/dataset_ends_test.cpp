// Every dataset file a run leaves ends with its end marker and reads back
// as a dataset: the contaminant maps, which no end-of-run step ends, and the
// datasets of a run that stops on an error half-way, which hold the maps
// written up to the stop.
#include <gtest/gtest.h>

#include <string>

#include "output/map_readers.h"
#include "support/example_variant.h"
#include "support/test_support.h"

using namespace torva_test;
using namespace map_readers;

namespace
{

dataset read_dataset(const std::string& text, bool binary)
{
    return binary ? read_binary_dataset(text) : read_ascii_dataset(text);
}

} // namespace

// ALL_CONTAM_OUTPUT with MAP_TYPE 1 or 2: each of the two contaminants of
// examples/contaminant writes a concentration and a mass dataset. The
// hour's run writes its one map after the first step (MAP_FREQ defaults to
// six hours).
TEST(DatasetEnds, TheContaminantDatasetsEndWithTheirMarker)
{
    const std::vector<std::string> files = {"cons.conc", "cons.mass", "decay.conc", "decay.mass"};
    for (int binary = 0; binary <= 1; ++binary) {
        SCOPED_TRACE(binary ? "binary" : "ascii");
        const example_result r =
            run_example_variant("contaminant", "contam.prj",
                                {{"contam.prj", appended(std::string("ALL_CONTAM_OUTPUT\nMAP_TYPE ") +
                                                         (binary ? "2" : "1") + "\n")}},
                                files);
        ASSERT_EQ(r.status, 0) << r.output;
        for (const std::string& f : files) {
            ASSERT_TRUE(r.files.count(f)) << f;
            const dataset d = read_dataset(r.files.at(f), binary);
            EXPECT_EQ(d.error, "") << f;
            EXPECT_TRUE(d.ended) << f;
            EXPECT_EQ(d.steps.size(), 1u) << f;
            EXPECT_EQ(d.nd, 4 * 6) << f; // ROWS 4, COLS 6
        }
    }
}

// OV_CON_MAP opens its dataset and no step writes into it: the file holds
// its header and end marker whatever the contaminants do, and the run says
// so at start-up, naming the maps ALL_CONTAM_OUTPUT writes. examples/
// contaminant with OV_CON_MAP ovcon.dat and MAP_TYPE 1 left a dataset of no
// step without a word (exit 0), where its land held 97.9 and 60.3 g of its
// two contaminants at 30 minutes (ALL_CONTAM_OUTPUT's mass maps).
TEST(DatasetEnds, TheContaminantConcentrationDatasetSaysItHoldsNoMap)
{
    for (int binary = 0; binary <= 1; ++binary) {
        SCOPED_TRACE(binary ? "binary" : "ascii");
        const example_result r = run_example_variant(
            "contaminant", "contam.prj",
            {{"contam.prj", appended(std::string("OV_CON_MAP ovcon.dat\nMAP_TYPE ") + (binary ? "2" : "1") +
                                     "\nMAP_FREQ 10\n")}},
            {"ovcon.dat"});
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_NE(r.output.find("Warning: OV_CON_MAP writes no maps: its dataset ovcon.dat holds its header and "
                                "end marker only. ALL_CONTAM_OUTPUT writes each contaminant's"),
                  std::string::npos)
            << r.output;
        ASSERT_TRUE(r.files.count("ovcon.dat"));
        const dataset d = read_dataset(r.files.at("ovcon.dat"), binary);
        EXPECT_EQ(d.error, "");
        EXPECT_TRUE(d.ended);
        EXPECT_EQ(d.object_id, 1020);
        EXPECT_EQ(d.steps.size(), 0u);
    }
}

// A hydrograph that the disk cannot take stops the ten hours of
// examples/tiny on an error: its 60 lines a hour pass the 4000 bytes that
// the files may hold in the fourth hour (19 bytes a line), while the depth
// dataset, a map an hour, is far below. The maps written up to the stop
// read back, the dataset ended by its marker.
TEST(DatasetEnds, ARunStoppedOnAnErrorLeavesItsDatasetsReadable)
{
    for (int binary = 0; binary <= 1; ++binary) {
        SCOPED_TRACE(binary ? "binary" : "ascii");
        const example_result r = run_example_variant(
            "tiny", "tiny.prj",
            {{"tiny.prj",
              [binary](std::string t) {
                  return appended(std::string("MAP_TYPE ") + (binary ? "2" : "1") + "\nDEPTH depth.dat\n")(
                      set_card("MAP_FREQ", "60")(set_card("TOT_TIME", "600")(t)));
              }}},
            {"depth.dat", "tiny.otl"}, 4000);
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find("Error: writing to the file tiny.otl failed: File too large."),
                  std::string::npos)
            << r.output;
        ASSERT_TRUE(r.files.count("depth.dat"));
        const dataset d = read_dataset(r.files.at("depth.dat"), binary);
        EXPECT_EQ(d.error, "");
        EXPECT_TRUE(d.ended);
        EXPECT_EQ(d.object_id, 1010);
        // Maps after the first step and every hour after it, up to the stop
        // in the fourth hour: at 10 s, 1 h 10 s, 2 h 10 s and 3 h 10 s.
        ASSERT_EQ(d.steps.size(), 4u);
        for (std::size_t k = 0; k < d.steps.size(); ++k)
            EXPECT_NEAR(d.steps[k].time, 60.0 * static_cast<double>(k) + 10.0 / 60.0, 1e-6) << k;
    }
}
