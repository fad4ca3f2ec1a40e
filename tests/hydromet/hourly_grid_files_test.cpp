// The hourly grids of examples/mountain (grids.prj) read as docs/files.md
// says: their names are looked for as every input's, so a run started in
// another folder finds them in PROJECT_FOLDER; a header whose labels are not
// ncols, nrows, xllcorner, yllcorner, cellsize and NODATA_value is refused
// rather than read as if they were (a grid placed by its centre would be
// half a cell off); and rain on a cell without a temperature in the hour
// is snow or rain by the watershed's temperature, not snow whatever it is.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "support/example_copy.h"
#include "support/example_variant.h"
#include "support/test_support.h"

using namespace torva_test;

namespace
{

const char* const grid_stamps[] = {"1998060100", "1998060101", "1998060102"};
const char* const grid_endings[] = {"_Clod.asc", "_Pres.asc", "_RlHm.asc", "_Temp.asc", "_Grad.asc"};

// The same edit of every grid of the example.
file_edits every_grid(const text_edit& edit)
{
    file_edits edits;
    for (const char* stamp : grid_stamps)
        for (const char* ending : grid_endings)
            edits.push_back({std::string(stamp) + ending, edit});
    return edits;
}

} // namespace

TEST(HourlyGridFiles, AreLookedForInTheProjectFolderAsEveryInput)
{
    namespace fs = std::filesystem;
    scratch_dir dir("hourly_grid_files");
    const std::string example = dir.file("mountain");
    copy_example(std::string(TORVA_EXAMPLES) + "/mountain", example);
    std::string prj = read_file(example + "/grids.prj");
    write_file(example + "/grids.prj",
               prj.replace(prj.find('\n') + 1, 0, "PROJECT_FOLDER " + example + "\n"));
    // Started from the scratch folder, which holds no input.
    std::string out;
    const int rc = run_command(
        "cd '" + dir.path() + "' && OMP_NUM_THREADS=1 '" + torva_exe() + "' mountain/grids.prj 2>&1", out);
    EXPECT_EQ(rc, 0) << out;
    EXPECT_EQ(out.find("rror"), std::string::npos) << out;
    EXPECT_NE(out.find("Filling Temperature Array\n"), std::string::npos) << out;
    EXPECT_TRUE(file_exists(example + "/grid_maps/swe.0003.asc")) << out;
}

TEST(HourlyGridFiles, AHeaderLabelOtherThanTheSixIsRefused)
{
    // Centres (250, 250) written as corners would shift every grid half a
    // cell north-east: the northern row would take the middle row's 2 deg C.
    file_edits edits =
        every_grid(replaced("xllcorner 0.0\nyllcorner 0.0\n", "xllcenter 250.0\nyllcenter 250.0\n"));
    expect_variant(
        {"centres for corners",
         "mountain",
         "grids.prj",
         edits,
         {"Error: hydrometeorological grid 1998060100_Clod.asc: the label \"xllcenter\" stands where "
          "xllcorner belongs; the header is six lines of a label and a number: ncols, nrows, "
          "xllcorner, yllcorner, cellsize and NODATA_value.\n"}},
        {{"opening file grid_maps/swe.0001.asc"}});
    // Upper case labels are the same labels.
    const example_result r =
        run_example_variant("mountain", "grids.prj", every_grid([](std::string text) {
                                for (const char* l : {"ncols", "nrows", "xllcorner", "yllcorner", "cellsize"})
                                    text.replace(text.find(l), std::string(l).size(), [&] {
                                        std::string u = l;
                                        for (char& c : u)
                                            c = static_cast<char>(std::toupper(c));
                                        return u;
                                    }());
                                return text;
                            }),
                            {"grid_maps/swe.0003.asc"});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.files.count("grid_maps/swe.0003.asc"), 1u) << r.output;
}

TEST(HourlyGridFiles, RainOnACellWithoutATemperatureFallsByTheWatershedsTemperature)
{
    // No snow at the start and 2 mm of rain from 00:00 to 01:00. The
    // south-western cell has no temperature in any hour: the watershed's is
    // the mean of the other eight, (3 x -1 + 3 x 2 + 2 x 5) / 8 = 1.625 deg C,
    // so it takes rain, as its neighbours; only the northern row at -1 deg C
    // takes snow.
    file_edits edits = {
        {"grids.prj", replaced("INIT_SWE_DEPTH     0.0035", "INIT_SWE_DEPTH     0.0")},
        {"mountain.pre", replaced("ACCUM 1998 6 1 9 0   0.0\nACCUM 1998 6 1 10 0  2.0",
                                  "ACCUM 1998 6 1 0 0   0.0\nACCUM 1998 6 1 1 0   2.0")},
    };
    for (const char* stamp : grid_stamps)
        edits.push_back({std::string(stamp) + "_Temp.asc", replaced("41.0 41.0 41.0", "-9999 41.0 41.0")});
    const example_result r = run_example_variant("mountain", "grids.prj", edits, {"grids.sum"});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(
        r.output.find("Warning: 1 cells of the watershed have no data in the hourly grids of 1998060100"),
        std::string::npos)
        << r.output;
    ASSERT_EQ(r.files.count("grids.sum"), 1u) << r.output;
    // The run ends with its rain: 2 mm of snow over the three northern cells of 500 m.
    const std::string& sum = r.files.at("grids.sum");
    const std::size_t at = sum.find("Final volume of snow=");
    ASSERT_NE(at, std::string::npos) << sum;
    EXPECT_NEAR(std::stod(sum.substr(at + 21)), 0.002 * 3 * 500.0 * 500.0, 0.005) << sum;
}

TEST(HourlyGridFiles, AnHourWithoutTheWindGridTheFirstHourHadIsNamedInTheSummary)
{
    // Wind of 8 m/s over the three hours, the last hour's grid missing: that
    // hour takes 3 m/s, as a run without wind grids does (0.35 m3 of
    // evaporation where the three grids give 0.93 m3), and the run said
    // nothing after the first hour.
    const std::string wind = "ncols 3\nnrows 3\nxllcorner 0.0\nyllcorner 0.0\ncellsize 500.0\nNODATA_value -9999\n"
                             "8.0 8.0 8.0\n8.0 8.0 8.0\n8.0 8.0 8.0\n";
    file_edits edits;
    for (const char* stamp : grid_stamps)
        edits.push_back({std::string(stamp) + "_WndS.asc", whole(wind)});
    const example_result all = run_example_variant("mountain", "grids.prj", edits, {"grids.sum"});
    ASSERT_EQ(all.status, 0) << all.output;
    ASSERT_EQ(all.files.count("grids.sum"), 1u) << all.output;
    EXPECT_EQ(all.files.at("grids.sum").find("wind speed grid"), std::string::npos);

    edits.push_back(removed("1998060102_WndS.asc"));
    const example_result gap = run_example_variant("mountain", "grids.prj", edits, {"grids.sum"});
    ASSERT_EQ(gap.status, 0) << gap.output;
    EXPECT_NE(gap.output.find("Warning: the wind speed grid 1998060102_WndS.asc cannot be opened; the first "
                              "hour had one, and this hour takes the constant 3 m/s (the summary counts such "
                              "hours)\n"),
              std::string::npos)
        << gap.output;
    ASSERT_EQ(gap.files.count("grids.sum"), 1u) << gap.output;
    EXPECT_NE(gap.files.at("grids.sum").find("Warning: 1 hour(s) without a wind speed grid took the constant "
                                             "wind of 3 m/s, the first 1998-06-01 hour 2.\n"),
              std::string::npos)
        << gap.files.at("grids.sum");
}
