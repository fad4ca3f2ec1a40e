// An overland boundary on a cell of an overland lake works on the lake's
// water: a 3 x 3 basin closed by embankments, its middle cell a lake at
// 99.5 m holding 50 m3 (0.5 m over its 100 m2). The boundary's water used
// to go into the cell's depth, which a lake cell does not hold: an inflow
// of 144 m3 was lost (a 74 % balance error), and a fixed head there booked
// water nothing held.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/test_support.h"

using namespace torva_test;

namespace
{

std::string grid(const char* rows)
{
    return std::string("north: 30.00\nsouth: 0.00\neast: 30.00\nwest: 0.00\nrows: 3\ncols: 3\n") + rows;
}

std::string run_basin(const std::string& tag, int type, const char* value, int& status,
                      const std::string& rain = "RAIN_INTENSITY 0.001\nRAIN_DURATION 1\n")
{
    scratch_dir dir("boundary_lake_" + tag);
    write_file(dir.file("run.msk"), grid("1 1 1\n1 1 1\n1 1 1\n"));
    write_file(dir.file("run.ele"), grid("100.0 100.0 100.0\n100.0 99.0 100.0\n100.0 100.0 100.0\n"));
    write_file(dir.file("run.dik"), grid("0 0 0\n0 0 4\n0 2 9\n")); // walls round the outlet corner
    write_file(dir.file("run.lkm"), grid("0 0 0\n0 1 0\n0 0 0\n"));
    write_file(dir.file("run.lak"), "TORVA_OVERLAND_LAKE_FILE\nLAKE 1 99.5 50\n");
    write_file(dir.file("bc.idx"), grid("1 1 1\n1 2 1\n1 1 1\n"));
    write_file(dir.file("bc.ts"), "TORVA_TS\nseries\nRELATIVE\n0 0 0 0 0 " + std::string(value) +
                                      "\n0 0 0 3 0 " + value + "\nEND_TS\n");
    const std::string pad(70, ' ');
    write_file(dir.file("bc.cmt"), "TORVA_INDEX_MAP_TABLES\nINDEX_MAP  bc.idx  \"Boundaries\"\n\n"
                                   "TIME_SERIES_INDEX\nNUM_IDS 1\nID    NAME\n1     series\n\n"
                                   "OVERLAND_BOUNDARY \"Boundaries\"\nNUM_IDS 2\nID    DESCRIPTION\n"
                                   "1     none      " + pad + "0     0\n"
                                   "2     lake cell " + pad + std::to_string(type) + "     1\n");
    write_file(dir.file("run.prj"),
               "TORVAPROJECT\nWATERSHED_MASK run.msk\nELEVATION run.ele\nGRIDSIZE 10.0\nROWS 3\nCOLS 3\n"
               "TOT_TIME 120\nTIMESTEP 2\nOUTROW 3\nOUTCOL 3\nOUTSLOPE 0.01\nMANNING_N 0.05\nPRECIP_UNIF\n" +
                   rain +
                   "START_DATE 2000 01 01\nSTART_TIME 12 00\nHYD_FREQ 10\nMAP_FREQ 120\nSUMMARY run.sum\n"
                   "OUTLET_HYDRO run.otl\nMETRIC\nDIKE_MAP run.dik\nOVERLAND_LAKE_MAP run.lkm\n"
                   "OVERLAND_LAKE_FILE run.lak\nTIME_SERIES_FILE bc.ts\nMAPPING_TABLE bc.cmt\nOV_BOUNDARY\n");
    std::string out;
    status = run_command("cd '" + dir.path() + "' && OMP_NUM_THREADS=1 '" + torva_exe() + "' run.prj 2>&1", out);
    return read_file(dir.file("run.sum")) + out;
}

} // namespace

TEST(BoundaryOnALakeCell, TheLakeTakesTheInflowGivesOnlyWhatLiesAboveItsStageAndAFixedHeadSetsNothing)
{
    // 0.02 m3/s for the two hours: 144 m3 into the lake, 194 m3 at the end.
    int status = -1;
    std::string sum = run_basin("inflow", 5, "0.02", status);
    ASSERT_EQ(status, 0) << sum;
    EXPECT_NEAR(number_after(sum, "Volume from specified discharge (in):"), 144.0, 0.05) << sum;
    EXPECT_NEAR(number_after(sum, "Final volume in overland lakes="), 194.0 + 0.0, 0.2) << sum;
    EXPECT_LT(std::fabs(number_after(sum, "mass conservation error:")), 1e-4) << sum;
    EXPECT_LT(std::fabs(number_after(sum, "Overall mass balance error =")), 1e-4) << sum;

    // A head of 100.3 m on the lake cell: the lake keeps its own stage and
    // its 50 m3.
    sum = run_basin("head", 3, "100.3", status);
    ASSERT_EQ(status, 0) << sum;
    EXPECT_NEAR(number_after(sum, "Final volume in overland lakes="), 50.0, 0.2) << sum;
    EXPECT_LT(std::fabs(number_after(sum, "mass conservation error:")), 1e-4) << sum;

    // In an hour of 50 mm/h the lake takes the 5 m3 of rain on its cell,
    // the head boundary none of it: it was booked to the head boundary
    // too, a 5.3 % balance error.
    sum = run_basin("head_rain", 3, "100.3", status, "RAIN_INTENSITY 50.0\nRAIN_DURATION 60\n");
    ASSERT_EQ(status, 0) << sum;
    EXPECT_NEAR(number_after(sum, "volume of rainfall to overland:"), 45.0, 0.05) << sum;
    EXPECT_NEAR(number_after(sum, "Volume to specified head (out):"), 0.0, 0.05) << sum;
    EXPECT_LT(std::fabs(number_after(sum, "mass conservation error:")), 1e-4) << sum;
    EXPECT_LT(std::fabs(number_after(sum, "Overall mass balance error =")), 1e-4) << sum;

    // A withdrawal of 0.02 m3/s from the lake at its initial stage: it
    // holds nothing above that stage, where it stays, so the 144 m3 asked
    // for are unmet and it keeps its 50 m3. It used to give them all while
    // its stage stood at 99.5 m: 0 m3 left under a stage that means 50.
    sum = run_basin("withdrawal", 5, "-0.02", status);
    ASSERT_EQ(status, 0) << sum;
    EXPECT_NEAR(number_after(sum, "Volume to specified discharge (out):"), 0.0, 0.05) << sum;
    EXPECT_NEAR(number_after(sum, "Volume of specified discharge unmet:"), 144.0, 0.05) << sum;
    EXPECT_NEAR(number_after(sum, "Final volume in overland lakes="), 50.0, 0.05) << sum;
    EXPECT_LT(std::fabs(number_after(sum, "Overall mass balance error =")), 1e-4) << sum;
}
