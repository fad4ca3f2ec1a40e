// A bowl of nine cells drains only through a manhole at its centre (an
// inlet taking all the water on its cell) and 30 m of 0.1 m pipe to an
// outlet onto a cell beyond the bowl. 100 mm/h on the bowl's 900 m2 is
// 0.025 m3/s, almost five times what the pipe carries at its bed slope, so
// the pipe runs full and the manhole's head climbs until the friction of
// the full pipe (Manning, S = (Q n / (A R^(2/3)))^2) passes the inflow.
// The network drains after the rain, and the whole run keeps its water.
// A surcharged inlet whose ground lies below its floor spills only what it
// holds.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "support/example_variant.h"
#include "support/test_support.h"

using namespace torva_test;

namespace
{

const char* const grid_head = "north: 30.00\nsouth: 0.00\neast: 50.00\nwest: 0.00\nrows: 3\ncols: 5\n";

// The depths above the invert (m) of every node of superlink `link` at
// output step `ts` of a PIPE_HEAD file.
std::vector<double> node_depths(const std::string& file, int ts, int link)
{
    const size_t at = file.find("TS    " + std::to_string(ts) + "\n");
    EXPECT_NE(at, std::string::npos) << ts;
    std::istringstream in(file.substr(at == std::string::npos ? 0 : at));
    std::string line;
    std::getline(in, line);
    for (int l = 1; l < link; ++l)
        std::getline(in, line);
    std::getline(in, line);
    std::istringstream row(line);
    int n = 0;
    row >> n;
    std::vector<double> y;
    for (int k = 0; k < n; ++k) {
        int flag = 0;
        double v = 0.0;
        row >> flag >> v;
        y.push_back(v);
    }
    return y;
}

} // namespace

TEST(SurchargedPipe, FullPipeFrictionHoldsTheManholeHeadAndTheRunKeepsItsWater)
{
    // Manhole invert 99.0 m, outlet invert 98.7 m: 30 m at slope 0.01,
    // either one pipe or two of 15 m through a second manhole.
    const struct {
        const char* label;
        const char* pipes;
        bool middle_manhole;
    } cases[] = {
        {"one pipe",
         "SJUNC 1 100.00 99.00 1.0 10 2 2 0 0\nSJUNC 2 99.00 98.70 0.0 888 2 5 0 0\nCONNECT 1 1 2\n"
         "SLINK 1 1\nNODE 1 100.00 99.00 0 0 2 2 0 0\nNODE 2 99.00 98.70 0 0 2 5 0 0\n"
         "PIPE 1 1 0.1 0 0.01 0.013 30 0 0\n",
         false},
        {"two pipes through a manhole",
         "SJUNC 1 100.00 99.00 1.0 10 2 2 0 0\nSJUNC 2 100.10 98.85 1.0 0 2 3 0 0\n"
         "SJUNC 3 99.00 98.70 0.0 888 2 5 0 0\nCONNECT 1 1 2\nCONNECT 2 2 3\n"
         "SLINK 1 1\nNODE 1 100.00 99.00 0 0 2 2 0 0\nNODE 2 100.10 98.85 0 0 2 3 0 0\n"
         "PIPE 1 1 0.1 0 0.01 0.013 15 0 0\n"
         "SLINK 2 1\nNODE 1 100.10 98.85 0 0 2 3 0 0\nNODE 2 99.00 98.70 0 0 2 5 0 0\n"
         "PIPE 1 1 0.1 0 0.01 0.013 15 0 0\n",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        scratch_dir dir("surcharged_pipe");
        // Column 4 lies outside the mask: the bowl drains only through the
        // pipe.
        write_file(dir.file("b.msk"), std::string(grid_head) + "1 1 1 0 1\n1 1 1 0 1\n1 1 1 0 1\n");
        write_file(dir.file("b.ele"), std::string(grid_head) +
                                          "100.20 100.10 100.20 0 99.10\n100.10 100.00 100.10 0 99.00\n"
                                          "100.20 100.10 100.20 0 99.10\n");
        write_file(dir.file("b.pip"), c.pipes);
        write_file(dir.file("b.jl"), c.middle_manhole ? "1\n3\n" : "1\n2\n");
        write_file(dir.file("b.prj"),
                   "TORVAPROJECT\nWATERSHED_MASK b.msk\nELEVATION b.ele\nGRIDSIZE 10.0\nROWS 3\nCOLS 5\n"
                   "TOT_TIME 240\nTIMESTEP 2\nOUTROW 2\nOUTCOL 5\nOUTSLOPE 0.01\nMANNING_N 0.05\n"
                   "PRECIP_UNIF\nRAIN_INTENSITY 100.0\nRAIN_DURATION 60\nSTART_DATE 2000 01 01\n"
                   "START_TIME 12 00\nHYD_FREQ 1\nMAP_FREQ 240\n"
                   "SUMMARY b.sum\nOUTLET_HYDRO b.otl\nMETRIC\nSTORM_SEWER b.pip\nPIPE_HEAD b.phd\n"
                   "SUPERLINK_JUNC_LOCATION b.jl\nSUPERLINK_JUNC_FLOW b.jq\n");
        std::string out;
        ASSERT_EQ(run_command("cd '" + dir.path() + "' && OMP_NUM_THREADS=1 '" + torva_exe() + "' b.prj 2>&1",
                              out),
                  0)
            << out;

        // At the end of the rain the outlet passes what falls on the bowl.
        const std::vector<double> q = series_row_at(read_file(dir.file("b.jq")), 60.0);
        ASSERT_EQ(q.size(), 1u);
        const double Q = -q[0];
        EXPECT_NEAR(Q, 0.025, 0.0002);

        // Full 0.1 m pipe: A = 0.0078540 m2, R = 0.025 m; the outlet's end
        // of the pipe runs full, 98.7 + 0.099 m. A manhole between the pipes
        // adds the velocity head the first pipe loses into it.
        const double A = 0.0078540, R23 = std::pow(0.025, 2.0 / 3.0), n = 0.013;
        const double Sf = std::pow(Q * n / (A * R23), 2.0);
        double head = 98.7 + 0.099 + 30.0 * Sf;
        if (c.middle_manhole)
            head += std::pow(Q / A, 2.0) / (2.0 * 9.81);
        const std::vector<double> y = node_depths(read_file(dir.file("b.phd")), 60, 1);
        ASSERT_EQ(y.size(), 2u);
        EXPECT_NEAR(99.0 + y[0], head, 0.01 * (head - 99.0)) << Sf;

        // The network has drained; what it took it gave back, and the run
        // neither loses nor makes water (a one-pipe superlink gave its
        // downstream end a flow other than its upstream end took).
        const std::string sum = read_file(dir.file("b.sum"));
        EXPECT_NEAR(number_after(sum, "Volume of overland to subsurface drains"), 90.0, 0.05);
        EXPECT_NEAR(number_after(sum, "Final volume in drains="), 0.0, 0.005);
        EXPECT_LT(std::fabs(number_after(sum, "Overall mass balance error =")), 2e-5) << sum;
    }
}

TEST(SurchargedPipe, AGroundBelowTheFloorReleasesNoWaterItNeverHad)
{
    // The pipe example with HIGH_HEAD_RELEASE and a ground given below the
    // floor (only warned about): the manhole, or node 2 given two grates,
    // stood above its ground at rest and released the water between the
    // two at every pipe step, water it never had: 72.00 m3 from the manhole
    // and 49.29 m3 from the node, the drains ending at -72.00 and -49.29 m3
    // with every balance at 0 percent, exit 0.
    const struct {
        const char* label;
        text_edit edit;
    } cases[] = {
        {"manhole", replaced("SJUNC 1 100.25 98.75", "SJUNC 1 98.70 98.75")},
        {"node", replaced("NODE 2 100.20 98.67 0 0 1 3 0 0", "NODE 2 98.60 98.67 0.5 2 1 3 0.6 0.4")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const example_result r = run_example_variant(
            "pipes", "pipes.prj", {{"pipes.pip", c.edit}, {"pipes.prj", appended("HIGH_HEAD_RELEASE\n")}},
            {"pipes.sum"});
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string& sum = r.files.at("pipes.sum");
        const double captured = number_after(sum, "Volume of overland to subsurface drains");
        const double released = number_after(sum, "Volume of subsurface drains to overland");
        const double left = number_after(sum, "Final volume in drains=");
        EXPECT_LE(released, captured + 0.01) << sum;
        EXPECT_GE(left, -0.005) << sum;
        EXPECT_NEAR(captured - released - left, 0.0, 0.015) << sum;
    }
}
