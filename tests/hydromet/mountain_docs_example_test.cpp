// docs/files.md writes the files of examples/mountain: the orographic
// temperature file ridge.orog whole, the time stamps of its hourly grids
// (mountain.hrs) and the temperature grid of the first hour, as ```text
// file=NAME blocks. They are the example's files, and both of its projects
// run with them and give the temperatures the docs work out by hand: the
// lapse rate between the valley station (1,000 m, 5 deg C) and the ridge
// gauge (2,000 m, -7 deg C) is -12 deg C per 1000 m, so the rows at 1,500,
// 1,250 and 1,000 m have -1, 2 and 5 deg C, melt 0, 0.4 and 1 mm of snow
// water an hour, and the shower falls as snow on the northern row alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "support/example_variant.h"
#include "support/golden_compare.h"
#include "support/test_support.h"

using namespace torva_test;

namespace
{

// The blocks of docs/files.md by file name; each name once.
std::map<std::string, std::string> mountain_docs_blocks()
{
    const std::string doc = read_file(std::string(TORVA_SOURCE_DIR) + "/docs/files.md");
    std::map<std::string, std::string> blocks;
    for (const auto& [name, text] : markdown_file_blocks(doc)) {
        EXPECT_EQ(blocks.count(name), 0u) << "docs/files.md gives " << name << " twice";
        blocks[name] = text;
    }
    return blocks;
}

const char* const mountain_docs_files[] = {"ridge.orog", "mountain.hrs", "1998060100_Temp.asc"};

// The example with the files of the docs put in place of its own.
file_edits mountain_from_the_docs(const std::map<std::string, std::string>& blocks)
{
    file_edits edits;
    for (const char* name : mountain_docs_files)
        edits.push_back({name, whole(blocks.at(name))});
    return edits;
}

// An swe map of the mountain plot (m), each row's value on its three cells,
// as the run writes it.
std::string row_swe_map(double north, double middle, double south)
{
    std::string t = "ncols \t3\nnrows \t3\nxllcenter    250.00\nyllcenter    250.00\ncellsize    500.00\n"
                    "NODATA_value -9999.99\n";
    for (double v : {north, middle, south}) {
        char row[64];
        std::snprintf(row, sizeof row, "%.4f %.4f %.4f \n", v, v, v);
        t += row;
    }
    return t;
}

// The snow water (m) after h hours of melt at m mm an hour from 3.5 mm.
double snow_left_after(int h, double m)
{
    return std::max(0.0, 3.5 - m * h) / 1000.0;
}

std::string swe_map_name(const char* folder, int k)
{
    char name[64];
    std::snprintf(name, sizeof name, "%s/swe.%04d.asc", folder, k);
    return name;
}

// The snow maps of hours 1 to `hours` in `folder`: the northern row melts
// nothing, the middle row 0.4 mm an hour and the southern 1 mm.
void expect_row_melt(const example_result& r, const char* folder, int hours)
{
    for (int h = 1; h <= hours; ++h) {
        const std::string name = swe_map_name(folder, h);
        ASSERT_EQ(r.files.count(name), 1u) << name << "\n" << r.output;
        EXPECT_EQ(golden_difference(
                      row_swe_map(snow_left_after(h, 0.0), snow_left_after(h, 0.4), snow_left_after(h, 1.0)),
                      r.files.at(name), {}),
                  "")
            << name;
    }
}

} // namespace

TEST(MountainDocsExample, TheDocsGiveTheExamplesFiles)
{
    const auto blocks = mountain_docs_blocks();
    for (const char* name : mountain_docs_files) {
        ASSERT_EQ(blocks.count(name), 1u) << "docs/files.md should give " << name;
        EXPECT_EQ(blocks.at(name), read_file(std::string(TORVA_EXAMPLES) + "/mountain/" + name))
            << "examples/mountain/" << name << " is not the file of docs/files.md";
    }
}

TEST(MountainDocsExample, EachRowTakesTheTemperatureOfTheLapseBetweenTheTwoGauges)
{
    std::vector<std::string> keep = {"station.sum", "evap_out"};
    for (int k = 1; k <= 11; ++k)
        keep.push_back(swe_map_name("station_maps", k));
    const example_result r =
        run_example_variant("mountain", "station.prj", mountain_from_the_docs(mountain_docs_blocks()), keep);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.find("rror"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("Have an Issue"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("Warning"), std::string::npos) << r.output;

    // Hours 1 to 9 (maps of 00:00 to 08:00): 5 deg C melts 1 mm an hour,
    // 5 + 0.25 x (-12) = 2 deg C melts 0.4 mm, -1 deg C none.
    expect_row_melt(r, "station_maps", 9);
    // The 2 mm shower of 09:00 falls as snow on the northern row at -1 deg C
    // and as rain on the others: 5.5 mm over three cells of 500 m.
    const std::string& sum = r.files.at("station.sum");
    EXPECT_NEAR(number_after(sum, "Final volume of snow="), 0.0055 * 3 * 500.0 * 500.0, 0.005) << sum;
    EXPECT_NEAR(number_after(sum, "Total amount of precip="), 0.002 * 9 * 500.0 * 500.0, 0.005) << sum;
    EXPECT_NE(sum.find("The following number of hydromet. data points were repaired:0"), std::string::npos)
        << sum;
    EXPECT_LT(std::fabs(number_after(sum, "Overall mass balance error =")), 1e-4) << sum;
    // The watershed's temperature in the log is the station's.
    const std::string& log = r.files.at("evap_out");
    EXPECT_NE(log.find("1998/6/1   3:00 "), std::string::npos) << log;
    EXPECT_NE(log.find(" 5.000000 "), std::string::npos) << log;
}

TEST(MountainDocsExample, TheHourlyGridsGiveTheSameTemperaturesAndTheSameMelt)
{
    std::vector<std::string> keep = {"grids.sum", "evap_out"};
    for (int k = 1; k <= 4; ++k)
        keep.push_back(swe_map_name("grid_maps", k));
    const example_result r =
        run_example_variant("mountain", "grids.prj", mountain_from_the_docs(mountain_docs_blocks()), keep);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("End of hmet_ASCII file encountered after 3 lines\n"), std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("End of meteorology data reached.  TORVA terminated\n"), std::string::npos)
        << r.output;
    EXPECT_EQ(r.output.find("Error:"), std::string::npos) << r.output;
    // The 09:00 shower of mountain.pre comes after the grids: the one warning
    // says that its rain does not fall.
    const std::string shower = "Warning: file mountain.pre: rain event 1 starts at 1998-06-01 09:00, after the last "
                               "record of the weather file mountain.hrs (1998-06-01 hour 2): the run ends with its "
                               "weather, and the rain of 1 event from it on does not fall.\n";
    const std::size_t warned = r.output.find(shower);
    EXPECT_NE(warned, std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("Warning"), warned) << r.output;
    EXPECT_EQ(r.output.find("Warning", warned + 1), std::string::npos) << r.output;
    // The three stamps are three hours: (30.2 - 32) x 5/9 = -1, 2 and 5 deg C.
    expect_row_melt(r, "grid_maps", 3);
    EXPECT_EQ(r.files.count(swe_map_name("grid_maps", 4)), 0u);
    // The watershed's temperature is the mean of the cells': (-1 + 2 + 5) / 3.
    const std::string& log = r.files.at("evap_out");
    int rows = 0;
    for (std::size_t at = log.find('\n'); at != std::string::npos && at + 1 < log.size();
         at = log.find('\n', at + 1)) {
        const std::size_t end = log.find('\n', at + 1);
        const std::string row = log.substr(at + 1, end - at - 1);
        EXPECT_NE(row.find(" 2.000000 "), std::string::npos) << row;
        ++rows;
    }
    EXPECT_EQ(rows, 3) << log;
}

// Under the energy balance a drizzle melts the snow of each cell by its own
// temperature. With the plot turned round (its northern row at 1,000 m and
// 5 deg C, its southern, the last cell's, at 1,500 m and -1 deg C) the rain
// step passed over the whole snow step while the last cell's rain fell as
// snow: a drizzle from 03:00 to 06:00 left the warm row 17.6 mm of its 2 cm
// at 09:00 where the dry run melted it to 15.7 mm (1,527 m3 more snow at the
// end, exit 0). The frozen row keeps its pack either way.
TEST(MountainSnow, EnergyBalanceMeltsEachCellByItsOwnTemperatureInADrizzle)
{
    const file_edits turned = {
        {"station.prj", replaced("NWSRFS_SNOW", "EB_SNOW")},
        {"station.prj", replaced("INIT_SWE_DEPTH     0.0035", "INIT_SWE_DEPTH     0.02")},
        {"mountain.ele", replaced("1500.0 1500.0 1500.0\n1250.0 1250.0 1250.0\n1000.0 1000.0 1000.0",
                                  "1000.0 1000.0 1000.0\n1250.0 1250.0 1250.0\n1500.0 1500.0 1500.0")},
    };
    const std::string later = "EVENT later\nNRGAG 1\nNRPDS 2\nCOORD 750.0 750.0 A\n"
                              "RATES 1998 6 1 10 0 0.001\nRATES 1998 6 1 10 30 0.0\n";
    const std::string drizzle = "EVENT drizzle\nNRGAG 1\nNRPDS 2\nCOORD 750.0 750.0 A\n"
                                "RATES 1998 6 1 3 0 0.001\nRATES 1998 6 1 6 0 0.0\n";
    const std::vector<std::string> keep = {"station.sum", swe_map_name("station_maps", 10)};
    file_edits dry_edits = turned, wet_edits = turned;
    dry_edits.push_back({"mountain.pre", whole(later)});
    wet_edits.push_back({"mountain.pre", whole(drizzle + later)});
    const example_result dry = run_example_variant("mountain", "station.prj", dry_edits, keep);
    const example_result wet = run_example_variant("mountain", "station.prj", wet_edits, keep);
    ASSERT_EQ(dry.status, 0) << dry.output;
    ASSERT_EQ(wet.status, 0) << wet.output;
    const std::string map = wet.files.at(keep[1]);
    EXPECT_EQ(golden_difference(dry.files.at(keep[1]), map, {}), "");
    EXPECT_NE(map.find("0.0200 0.0200 0.0200 \n"), std::string::npos) << map; // the frozen row
    // At the end the drizzle's 0.003 mm on the frozen row's 750,000 m2 is
    // snow the dry run has not (2.25 m3, less the little the drizzle's
    // warmth melts on the warm rows).
    EXPECT_NEAR(number_after(wet.files.at("station.sum"), "Final volume of snow=") -
                    number_after(dry.files.at("station.sum"), "Final volume of snow="),
                2.25, 0.25);
    EXPECT_NEAR(number_after(wet.files.at("station.sum"), "Overall mass balance error ="), 0.0, 1e-6);
}
