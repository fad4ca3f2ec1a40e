// Where and when a run's outputs land, run by the whole program: an
// overland hotstart read and written under one name is read first and
// replaced at the end; a run refused while it is set up leaves the outputs
// of the run before it, and no temporary of its own; the grid folder of the
// maps is made in the output folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

using namespace torva_test;
namespace fs = std::filesystem;

namespace
{

const std::string examples = std::string(TORVA_EXAMPLES) + "/";

void copy_files(const std::string& example, const std::vector<std::string>& files, const std::string& to)
{
    for (const std::string& f : files)
        write_file(to + "/" + f, read_file(examples + example + "/" + f));
}

int run_in(const std::string& folder, const std::string& args, std::string& out)
{
    return run_command("cd '" + folder + "' && OMP_NUM_THREADS=1 '" + torva_exe() + "' " + args + " 2>&1",
                       out);
}

// The water (m3) on the cells of an overland depth grid of the tiny plane:
// the sum of its depths (m) over cells of 10 m x 10 m.
double grid_volume(const std::string& grid)
{
    std::istringstream in(grid);
    std::string line;
    for (int k = 0; k < 6; ++k)
        std::getline(in, line); // the header
    double sum = 0.0;
    for (double depth; in >> depth;)
        sum += depth;
    return sum * 100.0;
}

// The files of the folder whose names end in ".tmp".
std::vector<std::string> temporaries(const std::string& folder)
{
    std::vector<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.path().extension() == ".tmp")
            found.push_back(e.path().filename().string());
    return found;
}

} // namespace

// The tiny plane stops with water on it and writes that water as its
// overland hotstart; the next run reads the hotstart and writes its own end
// under the same name, spelt alike or not. Its initial water is what the
// file held, its final water what the file holds after it.
TEST(OutputPlaces, AnOverlandHotstartReadAndWrittenUnderOneNameIsReadFirstAndReplaced)
{
    for (const std::string written : {"tiny.ovh", "./tiny.ovh"}) {
        SCOPED_TRACE(written);
        scratch_dir dir("same_ov_hotstart");
        copy_files("tiny", {"tiny.prj", "tiny.msk", "tiny.ele"}, dir.path());
        const std::string prj = read_file(dir.file("tiny.prj"));
        write_file(dir.file("tiny.prj"), prj + "WRITE_OV_HOTSTART tiny.ovh\n");
        std::string out;
        ASSERT_EQ(run_in(dir.path(), "tiny.prj", out), 0) << out;
        const std::string first = read_file(dir.file("tiny.ovh"));
        ASSERT_GT(grid_volume(first), 1.0) << first;

        write_file(dir.file("tiny.prj"),
                   prj + "READ_OV_HOTSTART tiny.ovh\nWRITE_OV_HOTSTART " + written + "\n");
        ASSERT_EQ(run_in(dir.path(), "tiny.prj", out), 0) << out;
        const std::string sum = read_file(dir.file("tiny.sum"));
        const std::string second = read_file(dir.file("tiny.ovh"));
        EXPECT_NE(second, first);
        // The summary prints two decimals.
        EXPECT_NEAR(number_after(sum, "Initial volume on surface="), grid_volume(first), 0.006) << sum;
        EXPECT_NEAR(number_after(sum, "Final volume on surface="), grid_volume(second), 0.006) << sum;
        EXPECT_GT(grid_volume(second), grid_volume(first));
        EXPECT_TRUE(temporaries(dir.path()).empty());
    }
}

// A storm run, then the same project refused while it is set up, after it
// has opened its summary and hydrographs (a flux location file that is not
// there): the outputs of the first run are left as they were, and none of
// the temporaries the second run wrote them under is left beside them.
TEST(OutputPlaces, ARunRefusedAtStartUpLeavesTheEarlierOutputsAndNoTemporary)
{
    scratch_dir dir("refused_temporaries");
    copy_files("hotstart",
               {"storm.prj", "channel.msk", "channel.ele", "channel.chn", "channel.gst", "channel.hyd"},
               dir.path());
    std::string out;
    ASSERT_EQ(run_in(dir.path(), "storm.prj", out), 0) << out;
    const std::vector<std::string> outputs = {"storm.sum", "storm.otl", "storm.hlo", "storm.ovh",
                                              "storm.dht", "storm.qht", "storm.vks"};
    std::vector<std::string> before;
    for (const std::string& f : outputs)
        before.push_back(read_file(dir.file(f)));
    ASSERT_FALSE(before[0].empty() || before[1].empty() || before[2].empty());

    write_file(dir.file("storm.prj"), read_file(dir.file("storm.prj")) +
                                          "IN_GWFLUX_LOCATION missing.loc\nOUT_GWFLUX_LOCATION storm.gwf\n");
    EXPECT_EQ(run_in(dir.path(), "storm.prj", out), 1) << out;
    EXPECT_NE(out.find("Error: Unable to open groundwater flux location file."), std::string::npos) << out;
    EXPECT_EQ(out.find("Running...."), std::string::npos) << out;
    for (std::size_t k = 0; k < outputs.size(); ++k)
        EXPECT_EQ(read_file(dir.file(outputs[k])), before[k]) << outputs[k];
    EXPECT_EQ(temporaries(dir.path()), std::vector<std::string>{});
}

// The grids of MAP_TYPE 0 go to their folder (grids/) inside the output
// folder, which the run makes there when it is missing: an output folder
// that is there (OUTPUT_FOLDER results), and one named with the project
// folder in front that the run makes.
TEST(OutputPlaces, TheGridFolderOfTheMapsIsMadeInTheOutputFolder)
{
    for (const bool made : {false, true}) {
        SCOPED_TRACE(made);
        scratch_dir dir("map_folder");
        const std::string basin = dir.file("basin");
        fs::create_directory(basin);
        copy_files("maps", {"maps.prj", "maps.msk", "maps.ele"}, basin);
        std::string cards = "OUTPUT_FOLDER results\n";
        if (made)
            cards = "PROJECT_FOLDER " + basin + "\nOUTPUT_FOLDER " + basin + "/results\n";
        else
            fs::create_directory(basin + "/results");
        std::string prj = read_file(basin + "/maps.prj");
        prj.insert(prj.find("WATERSHED_MASK"), cards);
        write_file(basin + "/maps.prj", prj);
        std::string out;
        ASSERT_EQ(run_in(basin, "maps.prj", out), 0) << out;
        // Map times 0, 5, ..., 30 minutes: seven grids of each quantity.
        for (const char* grid : {"depth.0001.asc", "depth.0007.asc", "discharge.0007.asc", "rain.0007.asc"})
            EXPECT_TRUE(file_exists(basin + "/results/grids/" + grid)) << grid;
        EXPECT_TRUE(file_exists(basin + "/results/maps.sum"));
        EXPECT_FALSE(fs::exists(basin + "/grids"));
        EXPECT_FALSE(fs::exists(dir.file("grids")));
    }
}
