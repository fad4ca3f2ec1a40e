// tools/raster_to_grids turns a GeoTIFF into the mask and elevation grids a
// project reads: cells without data leave the watershed, the extent and the
// values are kept (an integer raster as integers, so that it serves as an
// index map), GDAL reads the grids back as GRASS ASCII grids, and a run on
// them goes to its end. Skipped where GDAL is not installed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

using namespace torva_test;

namespace
{

bool gdal_available()
{
    std::string out;
    return run_command("command -v gdal_translate >/dev/null 2>&1 && command -v gdalinfo >/dev/null 2>&1",
                       out) == 0;
}

std::string tool()
{
    return std::string(TORVA_SOURCE_DIR) + "/tools/raster_to_grids";
}

// An ESRI ASCII raster of 3 x 4 cells of 10 m, lower-left corner (500,
// 1000), with the given no-data value and rows.
std::string ascii_raster(const std::string& nodata, const std::string& rows)
{
    return "ncols 4\nnrows 3\nxllcorner 500\nyllcorner 1000\ncellsize 10\nNODATA_value " + nodata + "\n" + rows;
}

} // namespace

TEST(RasterToGrids, FloatGeoTiffBecomesMaskAndElevationThatARunReads)
{
    if (!gdal_available())
        GTEST_SKIP() << "GDAL (gdal_translate, gdalinfo) is not installed";
    scratch_dir dir("raster_to_grids");
    // A 3 x 4 float raster of 10 m cells whose north-west cell has no data,
    // falling toward the south-east corner.
    write_file(dir.file("dem.asc"), ascii_raster("-9999", "-9999 103 102 101\n"
                                                          "103.5 102.5 101.45 100.5\n"
                                                          "103 102 101 100\n"));
    std::string out;
    const std::string in_dir = "cd '" + dir.path() + "' && ";
    ASSERT_EQ(run_command(in_dir + "gdal_translate -q -of GTiff -ot Float32 dem.asc dem.tif 2>&1", out), 0) << out;
    ASSERT_EQ(run_command(in_dir + "'" + tool() + "' dem.tif basin 2>&1", out), 0) << out;
    EXPECT_NE(out.find("ROWS      3\nCOLS      4\nGRIDSIZE  10\n# 11 active cells in basin.msk, elevations in "
                       "basin.ele\n"),
              std::string::npos)
        << out;

    const std::string header = "north: 1030.0000\nsouth: 1000.0000\neast: 540.0000\nwest: 500.0000\n"
                               "rows: 3\ncols: 4\n";
    EXPECT_EQ(read_file(dir.file("basin.msk")), header + "0 1 1 1\n1 1 1 1\n1 1 1 1\n");
    // 101.45 is 101.4499969482421875 as a 4-byte real: written with the
    // digits such a real holds.
    EXPECT_EQ(read_file(dir.file("basin.ele")), header + "0 103 102 101\n103.5 102.5 101.45 100.5\n"
                                                         "103 102 101 100\n");

    // GDAL reads the grids back in place.
    ASSERT_EQ(run_command(in_dir + "gdalinfo basin.ele 2>&1", out), 0) << out;
    EXPECT_NE(out.find("GRASS ASCII Grid"), std::string::npos) << out;
    EXPECT_NE(out.find("Origin = (500.000000000000000,1030.000000000000000)"), std::string::npos) << out;

    // A run on them: eleven active cells under rain, outlet at the
    // south-east corner.
    write_file(dir.file("basin.prj"), "TORVAPROJECT\nWATERSHED_MASK basin.msk\nELEVATION basin.ele\n"
                                      "GRIDSIZE 10\nROWS 3\nCOLS 4\nTOT_TIME 20\nTIMESTEP 10\n"
                                      "OUTROW 3\nOUTCOL 4\nOUTSLOPE 0.01\nMANNING_N 0.05\n"
                                      "PRECIP_UNIF\nRAIN_INTENSITY 50\nRAIN_DURATION 10\n"
                                      "START_DATE 2000 1 1\nSTART_TIME 12 0\nHYD_FREQ 1\nMAP_FREQ 10\n"
                                      "SUMMARY basin.sum\nOUTLET_HYDRO basin.otl\nQUIET\n");
    ASSERT_EQ(run_command(in_dir + "'" + torva_exe() + "' basin.prj 2>&1", out), 0) << out;
    const std::string mask = read_file(dir.file("maskmap"));
    EXPECT_NE(mask.find("11"), std::string::npos) << mask; // the last cell's number
    EXPECT_EQ(mask.find("12"), std::string::npos) << mask;
}

TEST(RasterToGrids, CellsThatAreNotSquareAreRefused)
{
    if (!gdal_available())
        GTEST_SKIP() << "GDAL (gdal_translate, gdalinfo) is not installed";
    scratch_dir dir("raster_to_grids_rect");
    write_file(dir.file("dem.asc"), "ncols 2\nnrows 2\nxllcorner 0\nyllcorner 0\ndx 10\ndy 20\n"
                                    "1 2\n3 4\n");
    std::string out;
    const std::string in_dir = "cd '" + dir.path() + "' && ";
    ASSERT_EQ(run_command(in_dir + "gdal_translate -q -of GTiff dem.asc dem.tif 2>&1", out), 0) << out;
    EXPECT_NE(run_command(in_dir + "'" + tool() + "' dem.tif basin 2>&1", out), 0) << out;
    EXPECT_NE(out.find("not square"), std::string::npos) << out;
    // Resampled to 10 m cells it goes through.
    EXPECT_EQ(run_command(in_dir + "'" + tool() + "' dem.tif basin 10 2>&1", out), 0) << out;
    EXPECT_NE(out.find("ROWS      4\nCOLS      2\n"), std::string::npos) << out;
}

// A rotated raster is refused before anything is written: GDAL's ESRI
// ASCII writer drops the rotation, which put the grid on other cells.
TEST(RasterToGrids, RotatedCellsAreRefused)
{
    if (!gdal_available())
        GTEST_SKIP() << "GDAL (gdal_translate, gdalinfo) is not installed";
    scratch_dir dir("raster_to_grids_rotated");
    write_file(dir.file("dem.asc"), ascii_raster("-9999", "1 2 3 4\n5 6 7 8\n9 10 11 12\n"));
    write_file(dir.file("rotated.vrt"),
               "<VRTDataset rasterXSize=\"4\" rasterYSize=\"3\">\n"
               "  <GeoTransform>500, 8, 6, 1030, 6, -8</GeoTransform>\n"
               "  <VRTRasterBand dataType=\"Float32\" band=\"1\">\n"
               "    <SimpleSource><SourceFilename relativeToVRT=\"1\">dem.asc</SourceFilename>"
               "<SourceBand>1</SourceBand></SimpleSource>\n"
               "  </VRTRasterBand>\n</VRTDataset>\n");
    std::string out;
    const std::string in_dir = "cd '" + dir.path() + "' && ";
    for (const std::string cell_size : {"", " 10"}) {
        EXPECT_EQ(run_command(in_dir + "'" + tool() + "' rotated.vrt basin" + cell_size + " 2>&1", out), 1) << out;
        EXPECT_EQ(out, "raster_to_grids: the raster rotated.vrt has rotated cells: make it north up first "
                       "(gdalwarp rotated.vrt north_up.tif)\n");
        EXPECT_FALSE(std::filesystem::exists(dir.file("basin.ele")));
    }
}

// Which cells have data is decided as GDAL decides it: a 4-byte real
// raster whose no-data value is NaN, or -9999.99 (which a 4-byte real
// cannot hold, so its cells hold -9999.990234375), loses those cells from
// the mask.
TEST(RasterToGrids, NoDataCellsAreFoundAsGdalFindsThem)
{
    if (!gdal_available())
        GTEST_SKIP() << "GDAL (gdal_translate, gdalinfo) is not installed";
    scratch_dir dir("raster_to_grids_nodata");
    write_file(dir.file("dem.asc"), ascii_raster("-9999", "-9999 103 102 101\n"
                                                          "103.5 102.5 101.5 100.5\n"
                                                          "103 102 101 -9999\n"));
    write_file(dir.file("hundredths.asc"), ascii_raster("-9999.99", "-9999.99 103 102 101\n"
                                                                    "103.5 102.5 101.5 100.5\n"
                                                                    "103 102 101 -9999.99\n"));
    // The value -9999.99 as written by a program that keeps it as a double.
    write_file(dir.file("hundredths.vrt"),
               "<VRTDataset rasterXSize=\"4\" rasterYSize=\"3\">\n"
               "  <GeoTransform>500, 10, 0, 1030, 0, -10</GeoTransform>\n"
               "  <VRTRasterBand dataType=\"Float32\" band=\"1\">\n"
               "    <NoDataValue>-9999.99</NoDataValue>\n"
               "    <SimpleSource><SourceFilename relativeToVRT=\"1\">hundredths.tif</SourceFilename>"
               "<SourceBand>1</SourceBand></SimpleSource>\n"
               "  </VRTRasterBand>\n</VRTDataset>\n");
    std::string out;
    const std::string in_dir = "cd '" + dir.path() + "' && ";
    ASSERT_EQ(run_command(in_dir + "gdal_translate -q -ot Float32 dem.asc dem.tif 2>&1 && "
                                   "gdalwarp -q -dstnodata nan dem.tif nan.tif 2>&1 && "
                                   "gdal_translate -q -ot Float32 -a_nodata none hundredths.asc hundredths.tif 2>&1",
                          out),
              0)
        << out;
    const std::string header = "north: 1030.0000\nsouth: 1000.0000\neast: 540.0000\nwest: 500.0000\n"
                               "rows: 3\ncols: 4\n";
    for (const std::string raster : {"nan.tif", "hundredths.vrt"}) {
        ASSERT_EQ(run_command(in_dir + "'" + tool() + "' " + raster + " basin 2>&1", out), 0) << raster << "\n" << out;
        EXPECT_NE(out.find("# 10 active cells in basin.msk"), std::string::npos) << raster << "\n" << out;
        EXPECT_EQ(read_file(dir.file("basin.msk")), header + "0 1 1 1\n1 1 1 1\n1 1 1 0\n") << raster;
        EXPECT_EQ(read_file(dir.file("basin.ele")), header + "0 103 102 101\n103.5 102.5 101.5 100.5\n"
                                                             "103 102 101 0\n")
            << raster;
    }
}

// Resampled cells start at the raster's north-west corner and cover all of
// it: 3 x 4 cells of 10 m become one row of two 30 m cells, the second
// reaching 20 m past the east edge. Each averages the data under it: the
// eight cells of data of the first three columns, the three of the fourth.
TEST(RasterToGrids, ResampledCellsCoverTheWholeRaster)
{
    if (!gdal_available())
        GTEST_SKIP() << "GDAL (gdal_translate, gdalinfo) is not installed";
    scratch_dir dir("raster_to_grids_coarse");
    write_file(dir.file("dem.asc"), ascii_raster("-9999", "-9999 103 102 101\n"
                                                          "103.5 102.5 101.5 100.5\n"
                                                          "103 102 101 100\n"));
    std::string out;
    const std::string in_dir = "cd '" + dir.path() + "' && ";
    ASSERT_EQ(run_command(in_dir + "gdal_translate -q -ot Float32 dem.asc dem.tif 2>&1", out), 0) << out;
    ASSERT_EQ(run_command(in_dir + "'" + tool() + "' dem.tif basin 30 2>&1", out), 0) << out;
    EXPECT_NE(out.find("ROWS      1\nCOLS      2\nGRIDSIZE  30\n# 2 active cells"), std::string::npos) << out;
    const std::string header = "north: 1030.0000\nsouth: 1000.0000\neast: 560.0000\nwest: 500.0000\n"
                               "rows: 1\ncols: 2\n";
    // (103 + 102 + 103.5 + 102.5 + 101.5 + 103 + 102 + 101) / 8 = 102.3125;
    // (101 + 100.5 + 100) / 3 = 100.5.
    EXPECT_EQ(read_file(dir.file("basin.ele")), header + "102.3125 100.5\n");
    EXPECT_EQ(read_file(dir.file("basin.msk")), header + "1 1\n");
    // A cell size that is not a positive number is refused, naming it.
    EXPECT_EQ(run_command(in_dir + "'" + tool() + "' dem.tif basin 30m 2>&1", out), 1) << out;
    EXPECT_EQ(out, "raster_to_grids: the CELL_SIZE 30m is not a positive number\n");
}

TEST(RasterToGrids, IntegerGeoTiffBecomesAnIndexMapThatARunReads)
{
    if (!gdal_available())
        GTEST_SKIP() << "GDAL (gdal_translate, gdalinfo) is not installed";
    scratch_dir dir("raster_to_grids_ids");
    // Land-use IDs as bytes (0: no data); the first cell holds an ID, which
    // a float conversion would write as "2.0".
    write_file(dir.file("landuse.asc"), ascii_raster("0", "2 1 1 0\n2 2 1 1\n3 3 2 1\n"));
    write_file(dir.file("dem.asc"), ascii_raster("-9999", "103.5 103 102 -9999\n"
                                                          "103.5 102.5 101.5 100.5\n"
                                                          "103 102 101 100\n"));
    std::string out;
    const std::string in_dir = "cd '" + dir.path() + "' && ";
    ASSERT_EQ(run_command(in_dir + "gdal_translate -q -ot Byte landuse.asc landuse.tif 2>&1 && "
                                   "gdal_translate -q dem.asc dem.tif 2>&1",
                          out),
              0)
        << out;
    ASSERT_EQ(run_command(in_dir + "'" + tool() + "' landuse.tif landuse 2>&1", out), 0) << out;
    EXPECT_NE(out.find("# 11 active cells in landuse.msk, integer values in landuse.ele\n"), std::string::npos)
        << out;
    const std::string header = "north: 1030.0000\nsouth: 1000.0000\neast: 540.0000\nwest: 500.0000\n"
                               "rows: 3\ncols: 4\n";
    EXPECT_EQ(read_file(dir.file("landuse.ele")), header + "2 1 1 0\n2 2 1 1\n3 3 2 1\n");
    ASSERT_EQ(run_command(in_dir + "'" + tool() + "' dem.tif basin 2>&1", out), 0) << out;

    // The IDs as the index map of a roughness table: the run counts each
    // land use's cells (ID 1: 5 cells, 2: 4, 3: 2).
    write_file(dir.file("basin.map"),
               "TORVA_INDEX_MAP_TABLES\nINDEX_MAP landuse.ele \"Land use\"\n\nROUGHNESS \"Land use\"\nNUM_IDS 3\n"
               "ID    DESCRIPTION" + std::string(69, ' ') + "ROUGHNESS\n"
               "1     forest" + std::string(74, ' ') + "0.30\n"
               "2     pasture" + std::string(73, ' ') + "0.10\n"
               "3     village" + std::string(73, ' ') + "0.02\n");
    write_file(dir.file("basin.prj"), "TORVAPROJECT\nWATERSHED_MASK basin.msk\nELEVATION basin.ele\n"
                                      "MAPPING_TABLE basin.map\n"
                                      "GRIDSIZE 10\nROWS 3\nCOLS 4\nTOT_TIME 20\nTIMESTEP 10\n"
                                      "OUTROW 3\nOUTCOL 4\nOUTSLOPE 0.01\n"
                                      "PRECIP_UNIF\nRAIN_INTENSITY 50\nRAIN_DURATION 10\n"
                                      "START_DATE 2000 1 1\nSTART_TIME 12 0\nHYD_FREQ 1\nMAP_FREQ 10\n"
                                      "SUMMARY basin.sum\nOUTLET_HYDRO basin.otl\nQUIET\n");
    ASSERT_EQ(run_command(in_dir + "'" + torva_exe() + "' basin.prj 2>&1", out), 0) << out;
    EXPECT_NE(out.find("In map landuse.ele category 1 has 5 values\nIn map landuse.ele category 2 has 4 values\n"
                       "In map landuse.ele category 3 has 2 values\n"),
              std::string::npos)
        << out;
}

// The grids of an earlier conversion are kept when a conversion fails (a
// raster without a cell of data), and a raster that is one of the grids
// the conversion writes is refused before anything is written: either
// replaced the user's grids.
TEST(RasterToGrids, AFailedConversionOrARasterNamedLikeItsGridsKeepsTheFiles)
{
    if (!gdal_available())
        GTEST_SKIP() << "GDAL (gdal_translate, gdalinfo) is not installed";
    struct keep_case {
        std::string raster;  // written as an ESRI ASCII grid
        std::string rows;
        std::string name;    // NAME of the command line
        std::string message; // printed
    };
    const std::vector<keep_case> cases = {
        {"empty.asc", "-9999 -9999 -9999 -9999\n-9999 -9999 -9999 -9999\n-9999 -9999 -9999 -9999\n", "basin",
         "raster_to_grids: no cell has data\n"},
        {"basin.ele", "1 2 3 4\n5 6 7 8\n9 10 11 12\n", "basin",
         "raster_to_grids: the raster basin.ele is basin.ele, which this would write over: give NAME another "
         "name\n"},
        {"basin.msk", "1 2 3 4\n5 6 7 8\n9 10 11 12\n", "./basin",
         "raster_to_grids: the raster basin.msk is ./basin.msk, which this would write over: give NAME another "
         "name\n"},
    };
    for (const keep_case& c : cases) {
        scratch_dir dir("raster_to_grids_keep");
        write_file(dir.file("basin.ele"), "kept elevations\n");
        write_file(dir.file("basin.msk"), "kept mask\n");
        write_file(dir.file(c.raster), ascii_raster("-9999", c.rows));
        const std::string raster_text = read_file(dir.file(c.raster));
        std::string out;
        EXPECT_NE(run_command("cd '" + dir.path() + "' && '" + tool() + "' " + c.raster + " " + c.name + " 2>&1",
                              out),
                  0)
            << c.raster << "\n" << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << c.raster << "\n" << out;
        EXPECT_EQ(read_file(dir.file(c.raster)), raster_text) << c.raster;
        if (c.raster != "basin.ele") {
            EXPECT_EQ(read_file(dir.file("basin.ele")), "kept elevations\n") << c.raster;
        }
        if (c.raster != "basin.msk") {
            EXPECT_EQ(read_file(dir.file("basin.msk")), "kept mask\n") << c.raster;
        }
        // No temporary is left behind.
        std::size_t files = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path()))
            ++files;
        EXPECT_EQ(files, c.raster == "empty.asc" ? 3u : 2u) << c.raster;
    }
}
