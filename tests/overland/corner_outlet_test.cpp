// A 2-D plane draining to a corner outlet: after the time of concentration
// the outlet must hold rain times area, and the written hydrograph must
// carry the water the run booked as discharge. The cells round the corner
// stand nearly level, so a sub-step that is too long for them makes the
// outlet ring from step to step.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/test_support.h"

using namespace torva_test;

namespace
{

struct hyd_row {
    double minutes;
    double q;
};

std::vector<hyd_row> read_hydrograph(const std::string& text)
{
    std::vector<hyd_row> rows;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        hyd_row r{};
        if (std::sscanf(line.c_str(), "%lf %lf", &r.minutes, &r.q) == 2)
            rows.push_back(r);
    }
    return rows;
}

// The number after the label on its line of the run summary.
double summary_value(const std::string& summary, const std::string& label)
{
    const size_t at = summary.find(label);
    if (at == std::string::npos)
        return NAN;
    return std::atof(summary.c_str() + at + label.size());
}

// Cells of 10 m falling 1 % toward the last column and 0.5 % toward the
// last row, outlet at the bottom-right corner. Turned (`bottom`, `right`:
// the corner it falls to), the plane keeps every cell's ground and, with
// `rough`, its roughness, from a pattern of 0.03 to 0.05 written as
// plane.man.
void write_plane(const scratch_dir& dir, int rows, int cols, bool bottom = true, bool right = true,
                 bool rough = false)
{
    std::ostringstream mask;
    std::ostringstream elev;
    std::ostringstream man;
    std::ostringstream header;
    header << "north: " << rows * 10 << "\nsouth: 0\neast: " << cols * 10 << "\nwest: 0\nrows: " << rows
           << "\ncols: " << cols << "\n";
    mask << header.str();
    elev << header.str();
    man << header.str();
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c) {
            const int ur = bottom ? r : rows + 1 - r;
            const int uc = right ? c : cols + 1 - c;
            mask << "1 ";
            char value[32];
            std::snprintf(value, sizeof value, "%.2f ", 10000.0 - 0.1 * (uc - 1) - 0.05 * (ur - 1));
            elev << value;
            std::snprintf(value, sizeof value, "%.3f ", 0.03 + 0.005 * ((3 * ur + 7 * uc) % 5));
            man << value;
        }
        mask << '\n';
        elev << '\n';
        man << '\n';
    }
    write_file(dir.file("plane.msk"), mask.str());
    write_file(dir.file("plane.ele"), elev.str());
    if (rough)
        write_file(dir.file("plane.man"), man.str());
}

// The 64 x 64 plane with the roughness pattern (every loop of a sweep in
// thread blocks), turned to a corner, under 300 mm/h for 30 minutes and
// followed for 60: its outlet hydrograph of six decimals.
std::vector<hyd_row> run_rough_plane(bool bottom, bool right, const std::string& step, int threads)
{
    scratch_dir dir("plane64");
    const int n = 64;
    write_plane(dir, n, n, bottom, right, true);
    write_file(dir.file("plane.prj"),
               "TORVAPROJECT\nWATERSHED_MASK plane.msk\nELEVATION plane.ele\nGRIDSIZE 10\nROWS 64\nCOLS 64\n"
               "TOT_TIME 60\nTIMESTEP " +
                   step + "\nOUTROW " + (bottom ? "64" : "1") + "\nOUTCOL " + (right ? "64" : "1") +
                   "\nOUTSLOPE 0.01\nROUGHNESS plane.man\nPRECIP_UNIF\nRAIN_INTENSITY 300\nRAIN_DURATION 30\n"
                   "START_DATE 2000 1 1\nSTART_TIME 12 0\nHYD_FREQ 1\nMAP_FREQ 6000\nSUMMARY plane.sum\n"
                   "OUTLET_HYDRO plane.otl\nSIG_OUTLET_HYDRO plane6.otl\nNUM_THREADS " +
                   std::to_string(threads) + "\n");
    std::string out;
    EXPECT_EQ(run_command("cd '" + dir.path() + "' && '" + torva_exe() + "' plane.prj 2>&1", out), 0) << out;
    std::vector<hyd_row> rows = read_hydrograph(read_file(dir.file("plane6.otl")));
    EXPECT_EQ(rows.size(), 61u);
    return rows;
}

} // namespace

// Rows "minute before reference" of the fixture, by minute.
struct fixture_row {
    double before;
    double reference;
};

std::vector<fixture_row> read_fixture(const std::string& text)
{
    std::vector<fixture_row> rows;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        int minute = 0;
        fixture_row r{};
        if (line.empty() || line[0] == '#' ||
            std::sscanf(line.c_str(), "%d %lf %lf", &minute, &r.before, &r.reference) != 3)
            continue;
        EXPECT_EQ(minute, static_cast<int>(rows.size()));
        rows.push_back(r);
    }
    return rows;
}

TEST(CornerOutlet, SettlesAtRainTimesAreaAndTheHydrographCarriesTheBookedVolume)
{
    scratch_dir dir("corner");
    const int n = 40;
    write_plane(dir, n, n);
    // 300 mm/h on 0.16 km2 gives the corner about the flow that 50 mm/h
    // gives it on 1 km2.
    const double rain_mm_h = 300.0;
    const double area = n * n * 100.0;
    const double equilibrium = rain_mm_h / 1000.0 / 3600.0 * area;

    for (const auto& [step, threads] : {std::pair<int, int>{10, 1}, {10, 4}, {2, 1}}) {
        SCOPED_TRACE("TIMESTEP " + std::to_string(step) + ", threads " + std::to_string(threads));
        const std::string cards =
            "TORVAPROJECT\nWATERSHED_MASK plane.msk\nELEVATION plane.ele\nGRIDSIZE 10\nROWS 40\nCOLS 40\n"
            "TOT_TIME 60\nTIMESTEP " +
            std::to_string(step) +
            "\nOUTROW 40\nOUTCOL 40\nOUTSLOPE 0.01\nMANNING_N 0.03\nPRECIP_UNIF\nRAIN_INTENSITY 300\n"
            "RAIN_DURATION 60\nSTART_DATE 2000 1 1\nSTART_TIME 12 0\nHYD_FREQ 1\nMAP_FREQ 600\n"
            "SUMMARY plane.sum\nOUTLET_HYDRO plane.otl\nSIG_OUTLET_HYDRO plane6.otl\nNUM_THREADS " +
            std::to_string(threads) + "\n";
        write_file(dir.file("plane.prj"), cards);
        std::string out;
        ASSERT_EQ(run_command("cd '" + dir.path() + "' && '" + torva_exe() + "' plane.prj 2>&1", out), 0)
            << out;

        const std::vector<hyd_row> rows = read_hydrograph(read_file(dir.file("plane6.otl")));
        ASSERT_EQ(rows.size(), 61u);

        // After the time of concentration (about 20 minutes here): steady at
        // rain times area, every row within 1 % and their mean within 0.5 %.
        double sum = 0.0;
        int count = 0;
        for (const hyd_row& r : rows) {
            if (r.minutes < 25.0)
                continue;
            EXPECT_NEAR(r.q, equilibrium, 0.01 * equilibrium) << r.minutes << " min";
            sum += r.q;
            ++count;
        }
        ASSERT_GT(count, 30);
        EXPECT_NEAR(sum / count, equilibrium, 0.005 * equilibrium);

        // The rows, integrated over the run, hold the booked discharge.
        double volume = 0.0;
        for (size_t k = 1; k < rows.size(); ++k)
            volume += 0.5 * (rows[k - 1].q + rows[k].q) * (rows[k].minutes - rows[k - 1].minutes) * 60.0;
        const std::string summary = read_file(dir.file("plane.sum"));
        const double booked = summary_value(summary, "volume of discharge:");
        ASSERT_GT(booked, 0.0);
        EXPECT_NEAR(volume, booked, 0.005 * booked);

        const double error = summary_value(summary, "mass conservation error:");
        EXPECT_LT(std::fabs(error), 0.01) << "percent";
    }
}

// The 100 x 100 plane under 50 mm/h for three hours, where the cells round
// the outlet carry 14 m3/s across drops of a few centimetres: after 90
// minutes every row holds rain times area within 0.2 % (their mean within
// 0.1 %), and on the rising limb every row from 20 minutes on is within 1 %
// of the explicit scheme that solved no cell implicitly, or closer than it to
// a run of that scheme with sub-steps ten times smaller. One and four
// threads print the same rows.
TEST(CornerOutlet, HundredCellPlaneHoldsRainTimesAreaAndFollowsTheFineSubStepRun)
{
    scratch_dir dir("corner100");
    write_plane(dir, 100, 100);
    const double equilibrium = 50.0 / 1000.0 / 3600.0 * 100.0 * 100.0 * 100.0;
    const std::vector<fixture_row> fixture =
        read_fixture(read_file(std::string(TORVA_TEST_DATA) + "/corner_outlet/plane100_rows.txt"));
    ASSERT_EQ(fixture.size(), 181u);

    std::vector<std::vector<hyd_row>> runs;
    for (int threads : {1, 4}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        write_file(
            dir.file("plane.prj"),
            "TORVAPROJECT\nWATERSHED_MASK plane.msk\nELEVATION plane.ele\nGRIDSIZE 10\nROWS 100\nCOLS 100\n"
            "TOT_TIME 180\nTIMESTEP 10\nOUTROW 100\nOUTCOL 100\nOUTSLOPE 0.01\nMANNING_N 0.03\nPRECIP_UNIF\n"
            "RAIN_INTENSITY 50\nRAIN_DURATION 180\nSTART_DATE 2000 1 1\nSTART_TIME 12 0\nHYD_FREQ 1\n"
            "MAP_FREQ 100000\nSUMMARY plane.sum\nOUTLET_HYDRO plane.otl\nSIG_OUTLET_HYDRO plane6.otl\n"
            "NUM_THREADS " +
                std::to_string(threads) + "\n");
        std::string out;
        ASSERT_EQ(run_command("cd '" + dir.path() + "' && '" + torva_exe() + "' plane.prj 2>&1", out), 0)
            << out;
        runs.push_back(read_hydrograph(read_file(dir.file("plane6.otl"))));
        const std::vector<hyd_row>& rows = runs.back();
        ASSERT_EQ(rows.size(), 181u);

        double sum = 0.0;
        int count = 0;
        for (size_t k = 0; k < rows.size(); ++k) {
            const double q = rows[k].q;
            if (k >= 90) {
                EXPECT_NEAR(q, equilibrium, 0.002 * equilibrium) << k << " min";
                sum += q;
                ++count;
            } else if (k >= 20) {
                const fixture_row& f = fixture[k];
                if (std::fabs(q - f.before) > 0.01 * f.before) {
                    EXPECT_LT(std::fabs(q - f.reference), std::fabs(f.before - f.reference)) << k << " min";
                }
            }
        }
        EXPECT_NEAR(sum / count, equilibrium, 0.001 * equilibrium);
        const double error = summary_value(read_file(dir.file("plane.sum")), "mass conservation error:");
        EXPECT_LT(std::fabs(error), 1e-4) << "percent";
    }
    for (size_t k = 0; k < runs[0].size(); ++k)
        EXPECT_NEAR(runs[0][k].q, runs[1][k].q, 2e-6 * (1.0 + runs[0][k].q)) << k << " min";
}

// The rough plane turned to each of its four corners, on one and four
// threads. The faces in every direction follow one law whichever cell the
// flow leaves, so every turn passes the same hydrograph. The implicit solve
// of the stiff cells round the outlet stops within a residual of
// ade_stiff_tolerance (1e-4 m) per cell, and a turned plane numbers those
// cells in another order, so it stops elsewhere within that residual. The
// turns' outlet depths h agree within 1e-5 m, and the test holds them to
// it: the discharge Q = h^(5/3) root(0.01) 10 / 0.03 may differ by 5/3 Q / h
// times that (about 6e-4 m3/s at the 34 m3/s of the plateau). The thread
// count changes nothing beyond the printed sixth decimal.
TEST(CornerOutlet, PlaneTurnedToEachCornerGivesTheSameHydrograph)
{
    const struct {
        const char* name;
        bool bottom;
        bool right;
    } corners[] = {{"bottom right", true, true}, {"bottom left", true, false}, {"top right", false, true},
                   {"top left", false, false}};
    const auto slack = [](double q) {
        if (q <= 0.0)
            return 1e-6;
        const double h = std::pow(q * 0.03 / (std::sqrt(0.01) * 10.0), 0.6);
        return 5.0 / 3.0 * q / h * 1e-5 + 1e-6;
    };
    std::vector<hyd_row> reference;
    for (const auto& corner : corners) {
        std::vector<hyd_row> one;
        for (int threads : {1, 4}) {
            SCOPED_TRACE(std::string(corner.name) + ", threads " + std::to_string(threads));
            const std::vector<hyd_row> rows = run_rough_plane(corner.bottom, corner.right, "10", threads);
            ASSERT_EQ(rows.size(), 61u);
            if (reference.empty())
                reference = rows;
            if (one.empty())
                one = rows;
            for (size_t k = 0; k < rows.size(); ++k) {
                EXPECT_NEAR(rows[k].q, one[k].q, 1.01e-6) << k << " min, against one thread";
                EXPECT_NEAR(rows[k].q, reference[k].q, slack(reference[k].q)) << k << " min, against bottom right";
            }
        }
    }
    ASSERT_FALSE(reference.empty());
    EXPECT_GT(reference[30].q, 30.0); // near the 34 m3/s of rain times area
}

// After the rain stops at 30 minutes the outlet of the rough plane falls at
// every printed minute (equal printed values allowed), and follows the run
// with a base step ten times shorter (1 s, where nearly every cell is
// updated explicitly) within 1.5 %: the time error of the 10 s run, which
// is of first order (0.08 % with a 2 s step, 0.6 % with 5 s, 1.0 % with 10 s
// at the tail, where the outlet depth is smallest).
TEST(CornerOutlet, FallingLimbDecreasesAndFollowsTheShortStepRun)
{
    const std::vector<hyd_row> rows = run_rough_plane(true, true, "10", 1);
    const std::vector<hyd_row> fine = run_rough_plane(true, true, "1", 1);
    ASSERT_EQ(rows.size(), 61u);
    ASSERT_EQ(fine.size(), 61u);
    for (size_t k = 31; k < rows.size(); ++k) {
        EXPECT_LE(rows[k].q, rows[k - 1].q) << k << " min";
        EXPECT_NEAR(rows[k].q, fine[k].q, 0.015 * fine[k].q) << k << " min";
    }
    EXPECT_LT(rows[60].q, 0.1 * rows[30].q);
}
