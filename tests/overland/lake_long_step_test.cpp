// An overland lake on long overland steps, whose stage holds for the whole
// step: a row of five 10 m cells, the pond (ground 97.0, stage 98.0, 100 m3)
// between a bank at 98.5 and a rim at 98.2, then a low cell at 97.5 beyond
// the rim and the outlet at 97.4. Fed 5 m3/s for two minutes, the pond rises
// over its rim and pours onto the low cell; risen past its rim it could give
// more than it held, and a held surface beside it could lift it past that
// surface. Its books (the summary's lake volume) must stand for its stage.
// Fed on a bank at 105 m instead, the bank pours its water down into the
// pond faster than the shortest part of a step drains it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/test_support.h"

using namespace torva_test;

namespace
{

std::string grid(const char* row)
{
    return std::string("north: 10.00\nsouth: 0.00\neast: 50.00\nwest: 0.00\nrows: 1\ncols: 5\n") + row;
}

struct lake_run {
    int status = -1;
    std::string text;   // summary and screen
    double stage = 0.0; // the lake's end stage, as the hotstart warning names it
};

// Where the water comes from: the burst (type 5) on the pond, type 3
// holding the bank cell's surface at 98.8 m, or the burst on a bank at 105 m.
enum class feed { pond, held_bank, high_bank };

lake_run run_row(const std::string& tag, const char* overtype, int timestep, feed from)
{
    const bool held_bank = from == feed::held_bank;
    scratch_dir dir("lake_long_step_" + tag);
    write_file(dir.file("r.msk"), grid("1 1 1 1 1\n"));
    write_file(dir.file("r.ele"),
               grid(from == feed::high_bank ? "105.0 97.0 98.2 97.5 97.4\n" : "98.5 97.0 98.2 97.5 97.4\n"));
    write_file(dir.file("r.lkm"), grid("0 1 0 0 0\n"));
    write_file(dir.file("r.lak"), "TORVA_OVERLAND_LAKE_FILE\nLAKE 1 98.0 100\n");
    write_file(dir.file("bc.idx"), grid(from == feed::pond ? "1 2 1 1 1\n" : "2 1 1 1 1\n"));
    write_file(dir.file("bc.ts"), held_bank ? "TORVA_TS\ns\nRELATIVE\n0 0 0 0 0 98.8\nEND_TS\n"
                                            : "TORVA_TS\ns\nRELATIVE\n0 0 0 0 0 5.0\n0 0 0 0 2 5.0\n"
                                              "0 0 0 0 3 0\nEND_TS\n");
    const std::string pad(70, ' ');
    write_file(dir.file("bc.cmt"), "TORVA_INDEX_MAP_TABLES\nINDEX_MAP  bc.idx  \"B\"\n\n"
                                   "TIME_SERIES_INDEX\nNUM_IDS 1\nID    NAME\n1     s\n\n"
                                   "OVERLAND_BOUNDARY \"B\"\nNUM_IDS 2\nID    DESCRIPTION\n"
                                   "1     none      " + pad + "0     0\n"
                                   "2     boundary  " + pad + (held_bank ? "3" : "5") + "     1\n");
    write_file(dir.file("r.prj"),
               "TORVAPROJECT\nWATERSHED_MASK r.msk\nELEVATION r.ele\nGRIDSIZE 10.0\nROWS 1\nCOLS 5\n"
               "TOT_TIME " + std::string(held_bank ? "30" : "60") + "\nTIMESTEP " + std::to_string(timestep) +
                   "\nOUTROW 1\nOUTCOL 5\nOUTSLOPE 0.01\nMANNING_N 0.05\nPRECIP_UNIF\nRAIN_INTENSITY 0.001\n"
                   "RAIN_DURATION 1\nSTART_DATE 2000 01 01\nSTART_TIME 12 00\nHYD_FREQ 1\nMAP_FREQ 60\n"
                   "SUMMARY r.sum\nOUTLET_HYDRO r.otl\nMETRIC\nOVERTYPE " + overtype +
                   "\nOVERLAND_LAKE_MAP r.lkm\nOVERLAND_LAKE_FILE r.lak\nTIME_SERIES_FILE bc.ts\n"
                   "MAPPING_TABLE bc.cmt\nOV_BOUNDARY\nWRITE_OV_HOTSTART r.hot\n");
    lake_run r;
    std::string out;
    r.status = run_command("cd '" + dir.path() + "' && OMP_NUM_THREADS=1 '" + torva_exe() + "' r.prj 2>&1", out);
    r.text = read_file(dir.file("r.sum")) + out;
    r.stage = number_after(out, "This run ended lake 1 at");
    return r;
}

// The water below the stage over the cells it stands on: the pond's cell
// and, above 98.2 m, the rim it has taken (the bank at 98.5 it never takes).
double under_stage(double stage)
{
    double v = (stage - 97.0) * 100.0;
    if (stage > 98.2)
        v += (stage - 98.2) * 100.0;
    return v;
}

} // namespace

TEST(LakeLongStep, ThePondGivesNoMoreThanItHoldsAndAHeldBankLiftsItNoHigherThanItsSurface)
{
    // The pond poured its 20 s steps out over the rim at the stage it had
    // risen to, far past its water: it ended at -906.19 m3 booked under a
    // stage of 98.195 m (exit 0, balance 0); at 15 s with 5.91 m3, at 30 s a
    // depth that was not a number stopped the run. The ADE scheme ended at
    // -5,254.52 m3 at 30 s. A held bank at 98.8 m poured on into the pond
    // long after it stood level with it: at 30 s ADE steps the pond ended at
    // -31,482 m3.
    struct row {
        const char* overtype;
        int timestep;
        bool held;
    };
    const row rows[] = {
        {"explicit", 15, false}, {"explicit", 20, false}, {"explicit", 30, false}, {"ade", 20, false},
        {"ade", 30, false},      {"explicit", 10, true},  {"explicit", 30, true},  {"ade", 10, true},
        {"ade", 30, true},
    };
    for (const row& c : rows) {
        const std::string tag = std::string(c.overtype) + std::to_string(c.timestep) + (c.held ? "_held" : "");
        const lake_run r = run_row(tag, c.overtype, c.timestep, c.held ? feed::held_bank : feed::pond);
        ASSERT_EQ(r.status, 0) << tag << r.text;
        const double lake = number_after(r.text, "Final volume in overland lakes=");
        // Never below its initial stage and volume; never above the held
        // surface; its booked water is the water under its stage.
        EXPECT_GE(r.stage, 98.0) << tag;
        EXPECT_LE(r.stage, 98.8 + 1e-6) << tag;
        EXPECT_GE(lake, 100.0 - 0.005) << tag << r.text;
        EXPECT_NEAR(lake, under_stage(r.stage), 0.01) << tag << r.text;
        EXPECT_LT(std::fabs(number_after(r.text, "Overall mass balance error =")), 1e-4) << tag << r.text;
        EXPECT_LT(number_after(r.text, "mass cleanup error from overland:"), 0.005) << tag << r.text;
    }
}

TEST(LakeLongStep, ABankPouringIntoThePondGivesNoMoreThanItHolds)
{
    // On 60 s steps the bank's 3 m of water pours into the pond past its
    // depth even in a step's 243 parts: the clean-up of the bank's depth
    // below zero made 8.16 m3 (overall balance -1.17 %, exit 0).
    const lake_run r = run_row("explicit60_high", "explicit", 60, feed::high_bank);
    ASSERT_EQ(r.status, 0) << r.text;
    EXPECT_LT(number_after(r.text, "mass cleanup error from overland:"), 0.005) << r.text;
    EXPECT_LT(std::fabs(number_after(r.text, "Overall mass balance error =")), 1e-4) << r.text;
    EXPECT_NEAR(number_after(r.text, "Final volume in overland lakes="), under_stage(r.stage), 0.01)
        << r.text;
}
