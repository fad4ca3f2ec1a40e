// Rain on an overland lake falls into the lake's water: it splashes no soil
// from the lake's bed. The lake keeps its water as its stage, its cells'
// depth reading 0, and splash took that depth, so a pond 1 m deep eroded as
// bare ground. A row of three 10 m cells: a pond (ground 97.0 m, stage
// 98.0 m) walled off by an embankment from two cells of land that drain to
// the outlet; 10 minutes of rain at 100 mm/h. The pond passes nothing to the
// land, so the row erodes what the land alone erodes, the row without the
// pond's cell. The pond's cell added 0.0000977 m3 of clay to the land's
// 0.0002157 m3 (the silt and sand alike), every balance 0, exit 0.
#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"

using namespace torva_test;

namespace
{

std::string grid(const char* row)
{
    return std::string("north: 10.00\nsouth: 0.00\neast: 30.00\nwest: 0.00\nrows: 1\ncols: 3\n") + row;
}

// The summary of the row's run, with the pond or with its cell left out of
// the watershed.
std::string run_row(bool pond)
{
    scratch_dir dir(std::string("overland_lake_splash_") + (pond ? "pond" : "land"));
    write_file(dir.file("r.msk"), grid(pond ? "1 1 1\n" : "0 1 1\n"));
    write_file(dir.file("r.ele"), grid("97.0 98.5 98.4\n"));
    write_file(dir.file("r.lkm"), grid("1 0 0\n"));
    write_file(dir.file("r.dik"), grid("2 8 0\n"));
    write_file(dir.file("r.idx"), grid("1 1 1\n"));
    write_file(dir.file("r.lak"), "TORVA_OVERLAND_LAKE_FILE\nLAKE 1 98.0 100\n");
    const std::string pad(80, ' ');
    write_file(dir.file("r.cmt"),
               "TORVA_INDEX_MAP_TABLES\nINDEX_MAP r.idx Soils\nSEDIMENTS\nNUM_SED 3\n"
               "NAME                                    SG    D(mm)  FB  OUTPUT\n"
               "clay                                    2.65 0.002 0.0 clay.out\n"
               "silt                                    2.65 0.03 0.0 silt.out\n"
               "sand                                    2.65 0.25 0.0 sand.out\n"
               "SOIL_EROSION_PROPS Soils\nNUM_IDS 1\nNUM_SED 3\nID   DESCRIPTION\n"
               "     1" + pad + "60 0.00002 1.0 0.5 1.0 0.2 0.5 0.3\n");
    std::string prj = "TORVAPROJECT\nWATERSHED_MASK r.msk\nELEVATION r.ele\nGRIDSIZE 10.0\nROWS 1\nCOLS 3\n"
                      "TOT_TIME 20\nTIMESTEP 5\nOUTROW 1\nOUTCOL 3\nOUTSLOPE 0.01\nMANNING_N 0.05\nPRECIP_UNIF\n"
                      "RAIN_INTENSITY 100.0\nRAIN_DURATION 10\nSTART_DATE 2000 01 01\nSTART_TIME 12 00\n"
                      "HYD_FREQ 5\nMAP_FREQ 20\nSUMMARY r.sum\nOUTLET_HYDRO r.otl\nMETRIC\nOVERTYPE explicit\n"
                      "MAPPING_TABLE r.cmt\nSOIL_EROSION 3\nSAND_SIZE 0.0625\nWATER_TEMP 20\nSED_POROSITY 0.4\n"
                      "OUTLET_SED_FLUX r.sed\n";
    if (pond)
        prj += "OVERLAND_LAKE_MAP r.lkm\nOVERLAND_LAKE_FILE r.lak\nDIKE_MAP r.dik\n";
    write_file(dir.file("r.prj"), prj);
    std::string out;
    const int status =
        run_command("cd '" + dir.path() + "' && OMP_NUM_THREADS=1 '" + torva_exe() + "' r.prj 2>&1", out);
    EXPECT_EQ(status, 0) << out;
    return read_file(dir.file("r.sum"));
}

} // namespace

TEST(OverlandLakeSplash, RainOnAPondSplashesNoSoilFromItsBed)
{
    const std::string with_pond = run_row(true);
    const std::string land = run_row(false);
    for (const char* k : {"1", "2", "3"}) {
        const std::string eroded = std::string("Total sediment ") + k + " eroded from surface:";
        const double alone = number_after(land, eroded);
        ASSERT_GT(alone, 1e-4) << land;
        EXPECT_NEAR(number_after(with_pond, eroded), alone, 1e-8) << k << with_pond;
        EXPECT_NEAR(number_after(with_pond, std::string("Total sediment ") + k + " routed through outlet"),
                    number_after(land, std::string("Total sediment ") + k + " routed through outlet"), 1e-8)
            << k;
    }
    EXPECT_NEAR(number_after(with_pond, "Final volume in overland lakes="), 100.0 + 100.0 * 0.1 / 6.0, 0.01)
        << with_pond;
}
