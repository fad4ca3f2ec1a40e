// Whole runs with the explicit overland scheme and with overland
// boundaries: the examples of the tilted strip against rain rate times area,
// the ADE hydrograph and their balances, and a 2-D plane run on one and on
// four threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "core/error_state.h"
#include "core/file_rec.h"
#include "core/run_simulation.h"
#include "overland/ade/ade_kernels.h"
#include "overland/explicit/ov_explicit.h"
#include "support/example_variant.h"
#include "support/golden_compare.h"
#include "support/test_support.h"

using namespace torva_test;

namespace
{

const double rain_rate = 50.0 / 1000.0 / 3600.0; // m/s of the strip examples
const double strip_area = 600.0 * 10.0;

// Discharges of a "%8.2lf %12.6lf" hydrograph, one per row.
std::vector<double> discharges(const std::string& text)
{
    std::vector<double> q;
    std::istringstream in(text);
    double t = 0.0;
    double v = 0.0;
    while (in >> t >> v)
        q.push_back(v);
    return q;
}

void run_in(const scratch_dir& dir, const std::string& project)
{
    std::string out;
    ASSERT_EQ(run_command("cd '" + dir.path() + "' && '" + torva_exe() + "' " + project + " 2>&1", out), 0)
        << out;
}

void copy_strip_files(const scratch_dir& dir, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        write_file(dir.file(name), read_file(std::string(TORVA_EXAMPLES) + "/strip/" + name));
}

// The number after a label in a summary file.
double value_after(const std::string& text, const std::string& label)
{
    const size_t p = text.find(label);
    EXPECT_NE(p, std::string::npos) << label;
    return p == std::string::npos ? NAN : std::strtod(text.c_str() + p + label.size(), nullptr);
}

} // namespace

TEST(ExplicitRun, StripReachesRainTimesAreaAndFollowsTheAde)
{
    scratch_dir dir("strip_explicit");
    copy_strip_files(dir, {"strip.msk", "strip.ele", "strip_explicit.prj"});
    run_in(dir, "strip_explicit.prj");
    std::string ade = read_file(dir.file("strip_explicit.prj"));
    ade.replace(ade.find("OVERTYPE          explicit"), std::string::npos, "OVERTYPE ade\n");
    for (const char* name : {"strip_explicit.sum", "strip_explicit.otl", "strip_explicit6.otl"}) {
        const size_t p = ade.find(name);
        ade.replace(p, std::string(name).size(), std::string("ade_") + name);
    }
    write_file(dir.file("strip_ade.prj"), ade);
    run_in(dir, "strip_ade.prj");

    const std::vector<double> q = discharges(read_file(dir.file("strip_explicit6.otl")));
    const std::vector<double> q_ade = discharges(read_file(dir.file("ade_strip_explicit6.otl")));
    ASSERT_EQ(q.size(), 151u);
    ASSERT_EQ(q_ade.size(), q.size());
    const double equilibrium = rain_rate * strip_area;
    EXPECT_NEAR(q[89], equilibrium, 0.01 * equilibrium);
    for (size_t k = 0; k < q.size(); ++k)
        EXPECT_NEAR(q[k], q_ade[k], 0.03 * equilibrium) << k << " min";

    const std::string summary = read_file(dir.file("strip_explicit.sum"));
    EXPECT_LT(std::fabs(value_after(summary, "mass conservation error:")), 0.01);
}

TEST(ExplicitRun, SpecifiedDischargeAddsItsInflowAndTheBalancesClose)
{
    scratch_dir dir("strip_bc");
    copy_strip_files(
        dir, {"strip.msk", "strip.ele", "strip_bc.prj", "strip_bc.cmt", "strip_bc.idx", "strip_bc.ts"});
    run_in(dir, "strip_bc.prj");
    const std::vector<double> q = discharges(read_file(dir.file("strip_bc6.otl")));
    ASSERT_EQ(q.size(), 151u);
    // 0.05 m3/s enters the upstream cell for the whole run: before the rain
    // stops the outlet carries it and the rain.
    EXPECT_NEAR(q[89], 0.05 + rain_rate * strip_area, 0.002 * q[89]);
    EXPECT_NEAR(q[150], 0.05, 0.001);

    const std::string summary = read_file(dir.file("strip_bc.sum"));
    EXPECT_NE(summary.find("Volume from specified discharge (in):           450.0\n"), std::string::npos);
    EXPECT_NE(summary.find("Volume gained from specified discharge boundary:        450.00\n"),
              std::string::npos);
    for (const char* label : {"mass conservation error:", "Mass balance error of surface components =",
                              "Overall mass balance error ="})
        EXPECT_LT(std::fabs(value_after(summary, label)), 1e-4) << label;
}

TEST(ExplicitRun, SameHydrographOnOneAndFourThreads)
{
    // 72 x 64 cells, enough for the per-cell loops to run in parallel.
    scratch_dir dir("plane2d_explicit");
    std::ostringstream mask;
    std::ostringstream elev;
    const char* header = "north: 640\nsouth: 0\neast: 720\nwest: 0\nrows: 64\ncols: 72\n";
    mask << header;
    elev << header;
    for (int r = 1; r <= 64; ++r) {
        for (int c = 1; c <= 72; ++c) {
            mask << "1 ";
            elev << 100.0 - 0.08 * c - 0.05 * r + 0.01 * ((r * 7 + c * 3) % 5) << ' ';
        }
        mask << '\n';
        elev << '\n';
    }
    write_file(dir.file("plane.msk"), mask.str());
    write_file(dir.file("plane.ele"), elev.str());
    const std::string cards = "TORVAPROJECT\nWATERSHED_MASK plane.msk\nELEVATION plane.ele\nGRIDSIZE 10\n"
                              "ROWS 64\nCOLS 72\nTOT_TIME 30\nTIMESTEP 10\nOUTROW 64\nOUTCOL 72\n"
                              "OUTSLOPE 0.01\nMANNING_N 0.04\nPRECIP_UNIF\nRAIN_INTENSITY 80\n"
                              "RAIN_DURATION 25\nSTART_DATE 2000 1 1\nSTART_TIME 12 0\nHYD_FREQ 1\n"
                              "MAP_FREQ 60\nSUMMARY plane.sum\nOUTLET_HYDRO plane.otl\n"
                              "SIG_OUTLET_HYDRO plane6.otl\nOVERTYPE explicit\nQUIET\n";
    std::vector<std::string> hydrographs;
    for (int threads : {1, 4}) {
        write_file(dir.file("plane.prj"), cards + "NUM_THREADS " + std::to_string(threads) + "\n");
        run_in(dir, "plane.prj");
        hydrographs.push_back(read_file(dir.file("plane.otl")) + read_file(dir.file("plane6.otl")));
    }
    const std::vector<double> q = discharges(read_file(dir.file("plane6.otl")));
    ASSERT_EQ(q.size(), 31u);
    EXPECT_GT(q[30], 0.1); // water reached the outlet
    EXPECT_EQ(hydrographs[0], hydrographs[1]);
}

TEST(ExplicitRun, WithdrawalAndEdgeOutflowKeepTheBalancesClosed)
{
    // The boundary example with two more boundary cells: a withdrawal of
    // 0.5 ft3/s at column 30 (type 4, series 2) and free outflow over the
    // strip's long sides at column 45 (type 1, slope 0.01).
    scratch_dir dir("strip_bc_more");
    copy_strip_files(dir, {"strip.msk", "strip.ele", "strip_bc.prj"});
    std::string idx = read_file(std::string(TORVA_EXAMPLES) + "/strip/strip_bc.idx");
    const size_t row = idx.rfind("rows: 1\ncols: 60\n") + 17;
    std::string values = "2";
    for (int c = 2; c <= 60; ++c)
        values += c == 30 ? " 3" : c == 45 ? " 4" : " 1";
    write_file(dir.file("strip_bc.idx"), idx.substr(0, row) + values + "\n");
    std::string cmt = read_file(std::string(TORVA_EXAMPLES) + "/strip/strip_bc.cmt");
    cmt.replace(cmt.find("NUM_IDS 1"), 9, "NUM_IDS 2");
    const std::string first_series = "     1 upstream_inflow\n";
    cmt.insert(cmt.find(first_series) + first_series.size(), "     2 withdrawal\n");
    cmt.replace(cmt.find("NUM_IDS 2\nID    DESCRIPTION"), 9, "NUM_IDS 4");
    char rows[256];
    std::snprintf(rows, sizeof rows, "%6d%-80s%s\n%6d%-80s%s\n", 3, "", "4 2", 4, "", "1 0.01");
    write_file(dir.file("strip_bc.cmt"), cmt + rows);
    write_file(dir.file("strip_bc.ts"), read_file(std::string(TORVA_EXAMPLES) + "/strip/strip_bc.ts") +
                                            "TORVA_TS\nwithdrawal\nABSOLUTE\n2000 1 1 0 0 -0.5\nEND_TS\n");
    run_in(dir, "strip_bc.prj");

    const std::string summary = read_file(dir.file("strip_bc.sum"));
    EXPECT_GT(value_after(summary, "Volume to specified slope (out):"), 1.0);
    EXPECT_GT(value_after(summary, "Volume to specified discharge (out):"), 1.0);
    // 0.5 ft3/s over the run, taken or unmet.
    EXPECT_NEAR(value_after(summary, "Volume lost from specified discharge boundary:") +
                    value_after(summary, "Volume of specified discharge boundary unmet:"),
                0.5 * 0.0283168466 * 9000.0, 0.01);
    for (const char* label : {"mass conservation error:", "Mass balance error of surface components =",
                              "Overall mass balance error ="})
        EXPECT_LT(std::fabs(value_after(summary, label)), 1e-4) << label;
}

// Runs made one after another in one process (a batch, a calibration) give
// the same hydrograph whatever the run before left in the routing's sweep
// order and remembered sub-steps.
TEST(ExplicitRun, ARunDoesNotInheritTheRoutingStateOfTheRunBefore)
{
    auto run_here = [](const scratch_dir& dir, const char* project) {
        copy_strip_files(dir, {"strip.msk", "strip.ele", "strip_explicit.prj"});
        std::string prj = read_file(dir.file("strip_explicit.prj"));
        if (std::string(project) == "ade")
            prj.replace(prj.find("OVERTYPE          explicit"), std::string("OVERTYPE          explicit").size(),
                        "OVERTYPE ade");
        write_file(dir.file("strip_explicit.prj"), prj);
        reset_file_name_globals();
        std::string folder = dir.path();
        set_project_path(folder);
        error_state_clear();
        testing::internal::CaptureStdout();
        run_simulation(dir.file("strip_explicit.prj"), nullptr, "");
        testing::internal::GetCapturedStdout();
        reset_file_name_globals();
        return read_file(dir.file("strip_explicit.otl"));
    };
    for (const char* scheme : {"explicit", "ade"}) {
        scratch_dir fresh_dir("strip_fresh");
        const std::string fresh = run_here(fresh_dir, scheme);
        // What a run cut short by a time-step reduction can leave behind.
        ov_explicit_state& ex = ov_explicit_process_state();
        ex.toggle = 1;
        ex.calls_left = 7;
        ex.remembered_dt = 0.01;
        ex.reset_notice = 1;
        ade_state& ad = ade_process_state();
        ad.calls_made = 99;
        ad.courant = 0.05;
        ad.shrink = 3;
        ad.last_dt = 0.01;
        scratch_dir again_dir("strip_again");
        EXPECT_EQ(run_here(again_dir, scheme), fresh) << scheme;
    }
}

// A plane with 2 mm of retention drains for ten hours after its rain: every
// cell but the outlet is left holding its retention depth, whichever side of
// the outlet it lies on, and the outlet carries the rest of the rain (50 mm/h
// for 10 minutes on 1,200 m2 is 10 m3, of which 11 cells x 100 m2 x 2 mm =
// 2.2 m3 stay). The explicit scheme kept 6.2 mm on the cell below the
// outlet: a cell under its retention depth took nothing across its lower or
// right face, so the neighbour there could never drain into it.
TEST(ExplicitRun, RetentionHoldsItsDepthOnEverySideOfTheOutlet)
{
    for (const char* scheme : {"explicit", "ade", "ade-pc"}) {
        scratch_dir dir("retention_plane");
        for (const char* f : {"tiny.msk", "tiny.ele"})
            write_file(dir.file(f), read_file(std::string(TORVA_EXAMPLES) + "/tiny/" + f));
        std::string prj = read_file(std::string(TORVA_EXAMPLES) + "/tiny/tiny.prj");
        prj.replace(prj.find("TOT_TIME        30"), 18, "TOT_TIME        600");
        write_file(dir.file("tiny.prj"), prj + "RETENTION 2\nOVERTYPE " + scheme +
                                             "\nQUIET\nWRITE_OV_HOTSTART end.dep\n");
        run_in(dir, "tiny.prj");
        std::istringstream grid(read_file(dir.file("end.dep")));
        std::string line;
        for (int k = 0; k < 6; ++k)
            std::getline(grid, line);
        double stored = 0.0;
        for (int r = 1; r <= 3; ++r)
            for (int c = 1; c <= 4; ++c) {
                double h = -1.0;
                ASSERT_TRUE(grid >> h) << scheme;
                stored += h * 100.0;
                if (r == 2 && c == 4)
                    EXPECT_LT(h, 0.002) << scheme << " outlet";
                else
                    EXPECT_NEAR(h, 0.00205, 0.0001) << scheme << " row " << r << " col " << c;
            }
        EXPECT_NEAR(stored, 2.2, 0.03) << scheme; // the last column still drains
        const std::string summary = read_file(dir.file("tiny.sum"));
        EXPECT_NEAR(value_after(summary, "volume of discharge:"), 10.0 - 2.2, 0.051) << scheme;
        EXPECT_LT(std::fabs(value_after(summary, "mass conservation error:")), 1e-4) << scheme;
    }
}

// The tiny example under 500 mm/h of rain for ten minutes (100 m3) with
// cell (1, 3) raised to a cliff: the faces out of the cliff cell take far
// more than it holds in a sub-step (at 1e9 m even at the smallest, with the
// too-small notice), and several faces each within their test drew it below
// zero together. No cell gives more than it holds, so no clean-up water
// arises and the balance closes; the run goes on with exit 0. The same
// project without the cliff gives the hydrograph and final depths it gave
// before the limit was taken.
TEST(ExplicitRun, ACliffCellGivesNoMoreWaterThanItHolds)
{
    struct cliff_case {
        const char* height;
        bool too_small;
    };
    const cliff_case cases[] = {{"100.1", false}, {"130", false}, {"200", false}, {"1e9", true}};
    for (const cliff_case& c : cases) {
        SCOPED_TRACE(std::string("cell (1, 3) at ") + c.height + " m");
        scratch_dir dir("explicit_cliff");
        write_file(dir.file("tiny.msk"), read_file(std::string(TORVA_EXAMPLES) + "/tiny/tiny.msk"));
        std::string ele = read_file(std::string(TORVA_EXAMPLES) + "/tiny/tiny.ele");
        const std::string first_row = "100.3 100.2 100.1 100.0\n";
        ele.replace(ele.find(first_row), first_row.size(), std::string("100.3 100.2 ") + c.height + " 100.0\n");
        write_file(dir.file("tiny.ele"), ele);
        std::string prj = read_file(std::string(TORVA_EXAMPLES) + "/tiny/tiny.prj");
        prj.replace(prj.find("RAIN_INTENSITY  50.0"), 20, "RAIN_INTENSITY  500.0");
        write_file(dir.file("tiny.prj"),
                   prj + "OVERTYPE explicit\nSIG_OUTLET_HYDRO tiny6.otl\nWRITE_OV_HOTSTART end.dep\n");
        std::string screen;
        ASSERT_EQ(run_command("cd '" + dir.path() + "' && '" + torva_exe() + "' tiny.prj 2>&1", screen), 0)
            << screen;
        EXPECT_EQ(screen.find(" *Time step to small to divide, continuing with current time step\n") !=
                      std::string::npos,
                  c.too_small);
        const std::string summary = read_file(dir.file("tiny.sum"));
        EXPECT_NE(summary.find("mass cleanup error from overland:      0.000000 m3\n"), std::string::npos);
        EXPECT_NE(summary.find("Mass input + original mass:           100.000000 m3\n"), std::string::npos);
        EXPECT_NE(summary.find("Mass output + final mass:             100.000000 m3\n"), std::string::npos);
        for (const char* label : {"mass conservation error:", "Overall mass balance error ="})
            EXPECT_LT(std::fabs(value_after(summary, label)), 1e-6) << label;
        // The water left on the surface and the outlet's volume make up the
        // rain.
        std::istringstream grid(read_file(dir.file("end.dep")));
        std::string line;
        for (int k = 0; k < 6; ++k)
            std::getline(grid, line);
        double stored = 0.0;
        for (double h = 0.0; grid >> h;) {
            EXPECT_GE(h, 0.0);
            stored += h * 100.0;
        }
        EXPECT_NEAR(stored + value_after(summary, "Total amount of discharge="), 100.0, 0.01);
        // The plane as it is: at 10 s steps its faces would move more than
        // levels their cells, and at 4 minutes it writes 0.1159 m3/s where
        // 0.5 s steps of either scheme give 0.105 (0.1250 when the faces
        // swung past the level).
        if (std::string(c.height) == "100.1") {
            EXPECT_TRUE(matches_golden("explicit_tiny_heavy_rain.otl", read_file(dir.file("tiny6.otl")), {}));
            // The golden depths have six decimals; the hotstart holds them whole.
            EXPECT_TRUE(matches_golden("explicit_tiny_heavy_rain.dep", read_file(dir.file("end.dep")),
                                       {0.0, 5.0000001e-7, false}));
        }
    }
}

// An outlet cell that holds its surface (type 3) is not drained over the
// edge: what the plane brings it is the outlet's discharge, on every
// scheme. The plane of examples/tiny held at its outlet's ground: the rain
// on the held cell (50 mm/h for 10 minutes on 100 m2) goes to the boundary,
// and the rest of the rain leaves as discharge or stays on the plane.
TEST(ExplicitRun, AHeldOutletDischargesWhatReachesIt)
{
    const std::string idx = "north: 30.00\nsouth: 0.00\neast: 40.00\nwest: 0.00\nrows: 3\ncols: 4\n"
                            "1 1 1 1\n1 1 1 2\n1 1 1 1\n";
    char rows[256];
    std::snprintf(rows, sizeof rows, "%-6d%-80s%s\n%-6d%-80s%s\n", 1, "none", "0 0", 2, "held outlet", "3 1");
    const std::string cmt = std::string("TORVA_INDEX_MAP_TABLES\nINDEX_MAP  bc.idx  \"Boundaries\"\n\n"
                                        "TIME_SERIES_INDEX\nNUM_IDS 1\nID    NAME\n1     level\n\n"
                                        "OVERLAND_BOUNDARY \"Boundaries\"\nNUM_IDS 2\nID    DESCRIPTION\n") +
                            rows;
    const double cell_rain = 0.05 / 6.0 * 100.0;
    for (const char* scheme : {"explicit", "ade"}) {
        const file_edits edits = {
            {"bc.idx", whole(idx)},
            {"bc.cmt", whole(cmt)},
            {"bc.ts", whole("TORVA_TS\nlevel\nRELATIVE\n0 0 0 0 0 100.0\nEND_TS\n")},
            {"tiny.prj", appended(std::string("OVERTYPE ") + scheme +
                                  "\nTIME_SERIES_FILE bc.ts\nMAPPING_TABLE bc.cmt\nOV_BOUNDARY\n")},
        };
        const example_result r = run_example_variant("tiny", "tiny.prj", edits, {"tiny.sum"});
        ASSERT_EQ(r.status, 0) << scheme << "\n" << r.output;
        const std::string& sum = r.files.at("tiny.sum");
        const double rain = number_after(sum, "volume of rainfall to overland:");
        const double outlet = number_after(sum, "volume of discharge:");
        const double left = number_after(sum, "volume remaining on surface:");
        EXPECT_NEAR(number_after(sum, "head (out):"), cell_rain, 0.05) << scheme << "\n" << sum;
        EXPECT_NEAR(number_after(sum, "head (in):"), 0.0, 0.05) << scheme;
        EXPECT_NEAR(outlet + left, rain - cell_rain, 0.1) << scheme << "\n" << sum;
        EXPECT_GT(outlet, 5.0) << scheme;
        EXPECT_LT(std::fabs(number_after(sum, "mass conservation error:")), 1e-4) << scheme;
    }
}

// A full pit spilling onto the outlet: examples/erosion with the cell west
// of its outlet, (3, 7), sunk 1 m (0.7 m below the outlet's ground) takes
// the plane's water until it spills. Manning's law on the pit's 0.7 m of
// water moved, in each sub-step the split test allows, centimetres across
// a face whose surfaces stood microns apart, so the pit and the outlet
// swung past each other's level: the outlet wrote spikes every minute to
// 0.306 m3/s (the ADE peaks at 0.066; the rain on the plane, 60 mm/h on
// 4,000 m2, brings 0.0667), one at 38:40 where the ADE passes 0.011. A face
// now moves no more than half of what levels its two cells.
TEST(ExplicitRun, AFullPitSpillsWithoutSwinging)
{
    const double rain_on_plane = 60.0 / 1000.0 / 3600.0 * 4000.0; // m3/s
    double ade_peak = 0.0;
    for (const char* scheme : {"ade", "explicit"}) {
        SCOPED_TRACE(scheme);
        const file_edits edits = {
            {"erosion.ele", replaced("102.10 101.80 101.50 101.20 100.90 100.60 100.30 100.00",
                                     "102.10 101.80 101.50 101.20 100.90 100.60 99.30 100.00")},
            {"erosion.prj", replaced("HYD_FREQ        6", "HYD_FREQ 0.16666666667")},
            {"erosion.prj", appended(std::string("OVERTYPE ") + scheme + "\n")}};
        const example_result r =
            run_example_variant("erosion", "erosion.prj", edits, {"erosion.sum", "erosion.otl"});
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string& sum = r.files.at("erosion.sum");
        EXPECT_LT(std::fabs(value_after(sum, "Overall mass balance error =")), 1e-4) << sum;
        const double peak = value_after(sum, "Event peak discharge (cubic meters per second):");
        const std::vector<double> q = discharges(r.files.at("erosion.otl"));
        ASSERT_GT(q.size(), 300u); // a row every 10 s for an hour
        double jump = 0.0;
        for (size_t k = 1; k < q.size(); ++k)
            jump = std::max(jump, std::fabs(q[k] - q[k - 1]));
        EXPECT_LT(peak, rain_on_plane);
        EXPECT_LT(jump, 0.01); // the rain rises by 0.0667 m3/s over 30 minutes
        if (std::string(scheme) == "ade")
            ade_peak = peak;
        else
            EXPECT_NEAR(peak, ade_peak, 0.1 * ade_peak);
    }
}

// Only the alternating-direction schemes route water through a snowpack:
// under the explicit scheme ROUTE_LAT_SNOW was taken without a word and
// changed nothing (examples/snowmelt, a long-term run melting snow). The
// run says so at start-up and goes on.
TEST(ExplicitRun, FlowThroughSnowIsNamedAsNotRouted)
{
    const std::string warning =
        "Warning: the explicit overland scheme (OVERTYPE explicit) does not route water through the snowpack "
        "(ROUTE_LAT_SNOW, SNOW_DARCY); water on snow-covered cells flows over them by Manning's law as on bare "
        "ground. OVERTYPE ade and ade-pc route it.\n";
    for (const char* scheme : {"explicit", "ade", "ade-pc"}) {
        SCOPED_TRACE(scheme);
        const example_result r = run_example_variant(
            "snowmelt", "snowmelt.prj",
            {{"snowmelt.prj", appended(std::string("ROUTE_LAT_SNOW\nOVERTYPE ") + scheme + "\n")}});
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(r.output.find(warning) != std::string::npos, scheme[0] == 'e') << r.output;
    }
}
