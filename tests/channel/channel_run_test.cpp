// Whole runs of the channel example: a plane draining into one trapezoidal
// link. The outlet hydrograph is the outlet node's discharge, rises to the
// rain rate times the area, the event balance closes, and one and four
// threads print the same hydrograph.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "support/example_variant.h"
#include "support/test_support.h"

using namespace torva_test;

namespace
{

std::string run_channel_example(const scratch_dir& dir, int threads)
{
    for (const char* f :
         {"channel.prj", "channel.msk", "channel.ele", "channel.chn", "channel.gst", "channel.hyd"})
        write_file(dir.file(f), read_file(std::string(TORVA_EXAMPLES) + "/channel/" + f));
    std::string out;
    EXPECT_EQ(run_command("cd '" + dir.path() + "' && OMP_WAIT_POLICY=passive OMP_NUM_THREADS=" +
                              std::to_string(threads) + " '" + torva_exe() + "' channel.prj 2>&1",
                          out),
              0)
        << out;
    return out;
}

// A link/node file as read back: its header items and the node values of
// every output time (one link).
struct linknode_file {
    std::string kind;
    int links = -1, time_step = -1, num_ts = -1;
    std::string start;
    std::vector<std::vector<double>> steps;
};

linknode_file read_linknode(const std::string& text)
{
    linknode_file f;
    std::istringstream in(text);
    std::string line;
    std::getline(in, f.kind);
    std::getline(in, line);
    EXPECT_EQ(std::sscanf(line.c_str(), "NUM_LINKS %d", &f.links), 1) << line;
    std::getline(in, line);
    EXPECT_EQ(std::sscanf(line.c_str(), "TIME_STEP %d", &f.time_step), 1) << line;
    std::getline(in, line);
    EXPECT_EQ(std::sscanf(line.c_str(), "NUM_TS %d", &f.num_ts), 1) << line;
    std::getline(in, f.start);
    while (std::getline(in, line)) {
        int ts = -1;
        EXPECT_EQ(std::sscanf(line.c_str(), "TS    %d", &ts), 1) << line;
        EXPECT_EQ(ts, static_cast<int>(f.steps.size()));
        std::getline(in, line);
        std::istringstream row(line);
        int count = 0;
        row >> count;
        std::vector<double> values;
        for (int k = 0; k < count; ++k) {
            int code = 0;
            double v = 0.0;
            row >> code >> v;
            EXPECT_EQ(code, 1);
            values.push_back(v);
        }
        EXPECT_TRUE(row.eof() || (row >> std::ws).eof()) << line;
        f.steps.push_back(values);
        std::getline(in, line);
        EXPECT_EQ(line, "");
    }
    return f;
}

// The 2 km trapezoidal link below (40 nodes 50 m apart, slope 0.001,
// bottom 2 m, 1:1 banks, n 0.03) on the channel example's plane, fed 2 m3/s
// at its head by FIRST_ORDER_CHAN_Q for four hours, with `extra` cards.
void run_steady_link(const scratch_dir& dir, const std::string& extra, int status = 0, std::string* output = nullptr)
{
    for (const char* f : {"channel.msk", "channel.ele"})
        write_file(dir.file(f), read_file(std::string(TORVA_EXAMPLES) + "/channel/" + f));
    const int points = 41;
    std::string chn = "TORVA_CHAN\nALPHA 1\nBETA 1\nTHETA 0.5\nLINKS 1\nMAXNODES 41\nCONNECT 1 0 0\nLINK 1\n"
                      "TRAPEZOID\nMANNINGS_N 0.03\nDX 50\nNODES 41\n";
    char buf[64];
    for (int k = 1; k <= points; ++k) {
        std::snprintf(buf, sizeof buf, "NODE %d\nELEV %.3f\n", k, 100.0 - 0.05 * (k - 1));
        chn += buf;
        if (k == 1)
            chn += "XSEC\nBOTTOM_WIDTH 2\nSIDE_SLOPE 1\nBANKFULL_DEPTH 5\n";
    }
    write_file(dir.file("s.chn"), chn);
    write_file(dir.file("s.gst"),
               "GRIDSTREAMFILE\nSTREAMCELLS 1\nCELLIJ 1 1\nNUMNODES 1\nLINKNODE 1 1 1.0\n");
    write_file(dir.file("s.prj"),
               "TORVAPROJECT\nWATERSHED_MASK channel.msk\nELEVATION channel.ele\nGRIDSIZE 10\n"
               "ROWS 3\nCOLS 5\nTOT_TIME 240\nTIMESTEP 10\nOUTROW 3\nOUTCOL 5\nOUTSLOPE 0.005\n"
               "MANNING_N 0.05\nPRECIP_UNIF\nRAIN_INTENSITY 1.0\nRAIN_DURATION 1\n"
               "START_DATE 2000 01 01\nSTART_TIME 00 00\nHYD_FREQ 30\nMAP_FREQ 240\n"
               "SUMMARY s.sum\nOUTLET_HYDRO s.otl\nSIG_OUTLET_HYDRO s6.otl\nMETRIC\n"
               "CHAN_EXPLIC\nCHANNEL_INPUT s.chn\nSTREAM_CELL s.gst\nFIRST_ORDER_CHAN_Q 2.0\n"
               "CHAN_DEPTH s.cdp\nCHAN_DISCHARGE s.cdq\n" +
                   extra);
    std::string out;
    ASSERT_EQ(run_command(
                  "cd '" + dir.path() + "' && OMP_WAIT_POLICY=passive '" + torva_exe() + "' s.prj 2>&1", out),
              status)
        << out;
    if (output)
        *output = out;
}

// Manning conveyance A R^(2/3) / n of the link's trapezoid at depth y.
double link_conveyance(double y)
{
    const double b = 2.0, z = 1.0, n = 0.03;
    const double A = (b + z * y) * y, P = b + 2.0 * y * std::sqrt(1.0 + z * z);
    return A * std::pow(A / P, 2.0 / 3.0) / n;
}

// The last outlet discharge of a SIG_OUTLET_HYDRO file.
double last_discharge(const std::string& text)
{
    std::istringstream in(text);
    double t = 0.0, qo = 0.0, last = -1.0;
    while (in >> t >> qo)
        last = qo;
    return last;
}

// The event's mass conservation error, percent.
double event_error(const std::string& sum)
{
    const std::size_t at = sum.find("mass conservation error:");
    EXPECT_NE(at, std::string::npos) << sum;
    double err = 100.0;
    if (at != std::string::npos) {
        EXPECT_EQ(std::sscanf(sum.c_str() + at, "mass conservation error: %lf", &err), 1);
    }
    return err;
}

// The number after a label of the run summary; NaN when it is missing.
double summary_number(const std::string& sum, const std::string& label)
{
    const std::size_t at = sum.find(label);
    EXPECT_NE(at, std::string::npos) << label;
    return at == std::string::npos ? std::nan("") : std::atof(sum.c_str() + at + label.size());
}

} // namespace

TEST(ChannelExample, RunsEndToEndAndClosesItsBalance)
{
    scratch_dir one("chan1"), four("chan4");
    run_channel_example(one, 1);
    run_channel_example(four, 4);
    const std::string otl = read_file(one.file("channel.otl"));
    EXPECT_EQ(otl, read_file(four.file("channel.otl")));

    // 15 cells of 10 m under 50 mm/h for 30 minutes.
    const double equilibrium = 50.0 / 1000.0 / 3600.0 * 1500.0;
    std::istringstream in(otl);
    double t = 0.0, q = 0.0, at_rain_end = -1.0, peak = 0.0;
    int rows = 0;
    while (in >> t >> q) {
        ++rows;
        peak = std::max(peak, q);
        if (std::fabs(t - 30.0) < 1e-9)
            at_rain_end = q;
    }
    EXPECT_EQ(rows, 61);
    EXPECT_NEAR(at_rain_end, equilibrium, 0.03 * equilibrium);
    EXPECT_LE(peak, equilibrium * 1.01 + 0.0005); // printed to 3 decimals

    // The depth and discharge files: one link of five nodes at every minute
    // from 0; the outlet hydrograph is the last node's discharge.
    for (const char* name : {"channel.cdp", "channel.cdq"}) {
        SCOPED_TRACE(name);
        const linknode_file f = read_linknode(read_file(one.file(name)));
        EXPECT_EQ(f.kind, name[10] == 'p' ? "TORVA_LINKNODE_STREAM_DEPTH" : "TORVA_LINKNODE_STREAM_FLOW");
        EXPECT_EQ(f.links, 1);
        EXPECT_EQ(f.time_step, 1);
        EXPECT_EQ(f.num_ts, 60);
        EXPECT_EQ(f.start, "START_TIME     1  1 2000 12  0  0");
        ASSERT_EQ(f.steps.size(), 61u);
        for (const auto& step : f.steps)
            EXPECT_EQ(step.size(), 5u);
        if (name[10] == 'q') {
            std::istringstream rows(otl);
            for (const auto& step : f.steps) {
                double minutes = 0.0, outlet = 0.0;
                rows >> minutes >> outlet;
                EXPECT_NEAR(outlet, step[4], 0.0005 + 1e-9) << minutes;
            }
        }
    }

    // The hydrograph locations (nodes 1 and 5): the last is the outlet.
    std::istringstream hlo(read_file(one.file("channel.hlo"))), otl_rows(otl);
    std::string line;
    int hlo_rows = 0;
    while (std::getline(hlo, line)) {
        double minutes = 0.0, q1 = 0.0, q5 = 0.0, t_otl = 0.0, q_otl = 0.0;
        ASSERT_EQ(std::sscanf(line.c_str(), "%lf %lf %lf", &minutes, &q1, &q5), 3) << line;
        char again[128];
        std::snprintf(again, sizeof again, "%14.8lf %12.6lf %12.6lf \n", minutes, q1, q5);
        EXPECT_EQ(again, line + "\n");
        otl_rows >> t_otl >> q_otl;
        EXPECT_NEAR(q5, q_otl, 0.0005 + 1e-9) << minutes;
        ++hlo_rows;
    }
    EXPECT_EQ(hlo_rows, 61);

    const std::string sum = read_file(one.file("channel.sum"));
    EXPECT_NE(sum.find("lateral flow into channel"), std::string::npos) << sum;
    const std::size_t at = sum.find("mass conservation error:");
    ASSERT_NE(at, std::string::npos) << sum;
    double err = 100.0;
    ASSERT_EQ(std::sscanf(sum.c_str() + at, "mass conservation error: %lf", &err), 1);
    EXPECT_LT(std::fabs(err), 0.1);
}

// The tilted V-catchment: two planes of 800 m by 1000 m (slope 0.05 toward
// the channel, n 0.015) either side of a channel column (slope 0.02, n 0.15),
// 100 m cells, 10.8 mm/h of rain. At the end of the rain the outlet carries
// the rain rate times the area; it never exceeds it, and the event balance
// closes.
TEST(ChannelRun, TiltedVCatchmentReachesEquilibrium)
{
    scratch_dir dir("vcatch");
    const int rows = 10, cols = 17, mid = 9;
    std::string head = "north: 1000.00\nsouth: 0.00\neast: 1700.00\nwest: 0.00\nrows: 10\ncols: 17\n";
    std::string msk = head, ele = head;
    char buf[64];
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c) {
            msk += c == cols ? "1\n" : "1 ";
            const double z = 100.0 + 0.02 * 100.0 * (rows - r) + 0.05 * 100.0 * std::abs(c - mid);
            std::snprintf(buf, sizeof buf, "%.3f%s", z, c == cols ? "\n" : " ");
            ele += buf;
        }
    }
    write_file(dir.file("v.msk"), msk);
    write_file(dir.file("v.ele"), ele);
    std::string chn = "TORVA_CHAN\nALPHA 1\nBETA 1\nTHETA 0.5\nLINKS 1\nMAXNODES 11\nCONNECT 1 0 0\nLINK 1\n"
                      "TRAPEZOID\nMANNINGS_N 0.15\nDX 100\nNODES 11\n";
    for (int j = 1; j <= 11; ++j) {
        std::snprintf(buf, sizeof buf, "NODE %d\nELEV %.3f\n", j, 100.5 + 2.0 * (10 - j));
        chn += buf;
        if (j == 1)
            chn += "XSEC\nBOTTOM_WIDTH 20\nSIDE_SLOPE 1\nBANKFULL_DEPTH 1\n";
    }
    write_file(dir.file("v.chn"), chn);
    std::string gst = "GRIDSTREAMFILE\nSTREAMCELLS 10\n";
    for (int r = 1; r <= rows; ++r)
        gst += "CELLIJ " + std::to_string(r) + " " + std::to_string(mid) + "\nNUMNODES 1\nLINKNODE 1 " +
               std::to_string(r) + " 1.0\n";
    write_file(dir.file("v.gst"), gst);
    for (int threads : {1, 4}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        write_file(dir.file("v.prj"),
                   "TORVAPROJECT\nWATERSHED_MASK v.msk\nELEVATION v.ele\nGRIDSIZE 100\nROWS 10\n"
                   "COLS 17\nTOT_TIME 180\nTIMESTEP 10\nOUTROW 10\nOUTCOL 9\nOUTSLOPE 0.02\n"
                   "MANNING_N 0.015\nPRECIP_UNIF\nRAIN_INTENSITY 10.8\nRAIN_DURATION 120\n"
                   "START_DATE 2000 01 01\nSTART_TIME 00 00\nHYD_FREQ 1\nMAP_FREQ 180\n"
                   "SUMMARY v.sum\nOUTLET_HYDRO v.otl\nSIG_OUTLET_HYDRO v6.otl\nMETRIC\n"
                   "CHAN_EXPLIC\nCHANNEL_INPUT v.chn\nSTREAM_CELL v.gst\nNUM_THREADS " +
                       std::to_string(threads) + "\n");
        std::string out;
        ASSERT_EQ(
            run_command("cd '" + dir.path() + "' && OMP_WAIT_POLICY=passive '" + torva_exe() + "' v.prj 2>&1",
                        out),
            0)
            << out;
        const double equilibrium = 10.8 / 1000.0 / 3600.0 * rows * cols * 100.0 * 100.0;
        std::istringstream in(read_file(dir.file("v6.otl")));
        double t = 0.0, q = 0.0, at_end = -1.0, peak = 0.0;
        while (in >> t >> q) {
            peak = std::max(peak, q);
            if (std::fabs(t - 120.0) < 1e-9)
                at_end = q;
        }
        EXPECT_NEAR(at_end, equilibrium, 0.03 * equilibrium);
        EXPECT_LE(peak, 1.01 * equilibrium);
        const std::string sum = read_file(dir.file("v.sum"));
        const std::size_t at = sum.find("mass conservation error:");
        ASSERT_NE(at, std::string::npos) << sum;
        double err = 100.0;
        ASSERT_EQ(std::sscanf(sum.c_str() + at, "mass conservation error: %lf", &err), 1);
        EXPECT_LT(std::fabs(err), 0.1);
    }
}

// Steady uniform flow in a whole run: a 2 km trapezoidal link (40 nodes
// 50 m apart, slope 0.001, bottom 2 m, 1:1 banks, n 0.03) fed 2 m3/s at its
// head by FIRST_ORDER_CHAN_Q. The head inflow alone leaves the network
// asleep; a minute of light rain on the plane (overland water, a few litres
// reaching the channel) wakes it, and it keeps routing after the plane
// dries. After four hours the lower half of the link stands at Manning's
// normal depth (1 %) and every node and the outlet carry the inflow (0.5 %).
TEST(ChannelRun, HeadInflowReachesNormalDepthOnceOverlandWaterWakesTheNetwork)
{
    scratch_dir dir("steady_run");
    run_steady_link(dir, "");
    const double Q = 2.0, S = 0.001;
    double lo = 0.0, hi = 20.0; // Manning's normal depth by bisection
    for (int i = 0; i < 200; ++i) {
        const double y = (lo + hi) / 2.0;
        (link_conveyance(y) * std::sqrt(S) < Q ? lo : hi) = y;
    }
    const double yn = (lo + hi) / 2.0;
    const linknode_file depth = read_linknode(read_file(dir.file("s.cdp")));
    const linknode_file flow = read_linknode(read_file(dir.file("s.cdq")));
    ASSERT_EQ(depth.steps.size(), 9u);
    ASSERT_EQ(flow.steps.size(), 9u);
    const std::vector<double>& d = depth.steps.back();
    const std::vector<double>& q = flow.steps.back();
    ASSERT_GE(d.size(), 40u);
    for (int k = 20; k <= 40; ++k)
        EXPECT_NEAR(d[k - 1], yn, 0.01 * yn) << "node " << k;
    for (int k = 1; k <= 40; ++k)
        EXPECT_NEAR(q[k - 1], Q, 0.005 * Q) << "node " << k;
    EXPECT_NEAR(last_discharge(read_file(dir.file("s6.otl"))), Q, 0.005 * Q);
    // The head inflow is booked with the stream point sources: the balance
    // closes.
    EXPECT_LT(std::fabs(event_error(read_file(dir.file("s.sum")))), 0.1);
}

// The same link held at 2 m at its outlet (HEAD_BOUND), more than twice
// its normal depth: the water backs up along an M1 profile. The diffusive
// wave keeps dH/dx = -Sf, Sf = (Q / K(y))^2, which integrated upstream from
// the outlet node (fourth-order Runge-Kutta, 0.5 m steps) gives each node's
// depth; the nodes meet it within 1 % (the face conveyances are the upstream
// node's) and carry the inflow. The flat surface needs a small Courant
// number (0.005) to settle; at the default 0.04 the outlet discharge swings
// between 1.6 and 5.5 m3/s.
TEST(ChannelRun, HeldOutletBacksWaterUpAlongTheDiffusiveProfile)
{
    scratch_dir dir("backwater_run");
    run_steady_link(dir, "HEAD_BOUND\nBOUND_DEPTH 2.0\nMAX_COURANT_NUMBER 0.005\n");
    const double Q = 2.0, S0 = 0.001, dx = 50.0;
    std::vector<double> expect(41, 0.0);
    double y = 2.0;
    expect[40] = y;
    // Rise of the depth per metre upstream.
    const auto rise = [&](double yy) { return (Q / link_conveyance(yy)) * (Q / link_conveyance(yy)) - S0; };
    for (int k = 39; k >= 1; --k) {
        const double h = 0.5;
        for (int i = 0; i < static_cast<int>(dx / h); ++i) {
            const double k1 = rise(y), k2 = rise(y + h / 2 * k1), k3 = rise(y + h / 2 * k2),
                         k4 = rise(y + h * k3);
            y += h / 6 * (k1 + 2 * k2 + 2 * k3 + k4);
        }
        expect[k] = y;
    }
    ASSERT_LT(expect[1], 0.95); // the profile reaches down towards normal depth
    const linknode_file depth = read_linknode(read_file(dir.file("s.cdp")));
    const linknode_file flow = read_linknode(read_file(dir.file("s.cdq")));
    ASSERT_EQ(depth.steps.size(), 9u);
    ASSERT_EQ(flow.steps.size(), 9u);
    const std::vector<double>& d = depth.steps.back();
    const std::vector<double>& q = flow.steps.back();
    ASSERT_GE(d.size(), 40u);
    for (int k = 1; k <= 40; ++k) {
        EXPECT_NEAR(d[k - 1], expect[k], 0.01 * expect[k]) << "node " << k;
        EXPECT_NEAR(q[k - 1], Q, 0.005 * Q) << "node " << k;
    }
    EXPECT_NEAR(last_discharge(read_file(dir.file("s6.otl"))), Q, 0.005 * Q);
    EXPECT_LT(std::fabs(event_error(read_file(dir.file("s.sum")))), 1e-4);
}

// A BOUND_TS series moves the held outlet: 1 m at the start rising to 3 m
// at two hours and holding. The outlet node's depth follows the series at
// every output time, and the water the rising boundary holds back in the
// node comes in through the outlet, so the balance still closes. The run
// starts with the series' first depth in the outlet node, 3 m2 over its
// 50 m (150 m3), also in the run's own balance: with the times of the
// series relative to the start it counted the last depth, 750 m3.
TEST(ChannelRun, HeldOutletFollowsItsDepthSeries)
{
    scratch_dir dir("bound_series_run");
    write_file(dir.file("b.ts"), "TORVA_TS\ntide\nRELATIVE\n0 0 0 0 0 1.0\n0 0 0 2 0 3.0\nEND_TS\n");
    run_steady_link(dir, "TIME_SERIES_FILE b.ts\nHEAD_BOUND\nBOUND_TS tide\nMAX_COURANT_NUMBER 0.005\n");
    const linknode_file depth = read_linknode(read_file(dir.file("s.cdp")));
    ASSERT_EQ(depth.steps.size(), 9u);
    for (std::size_t k = 0; k < depth.steps.size(); ++k) {
        ASSERT_GE(depth.steps[k].size(), 40u);
        const double minutes = 30.0 * static_cast<double>(k);
        EXPECT_NEAR(depth.steps[k][39], 1.0 + 2.0 * std::fmin(minutes, 120.0) / 120.0, 1e-4) << "step " << k;
    }
    const std::string sum = read_file(dir.file("s.sum"));
    EXPECT_LT(std::fabs(event_error(sum)), 1e-4);
    EXPECT_NEAR(summary_number(sum, "initial volume in channels:"), 150.0, 0.05);
    EXPECT_NEAR(summary_number(sum, "Initial volume in channels="), 150.0, 0.005);
    EXPECT_LT(std::fabs(summary_number(sum, "Overall mass balance error =")), 1e-4);

    // A depth outside BOUND_DEPTH's range, 0 to 100 m, stops the run at
    // start-up naming the series' file and line (a series rising to
    // 1,000 m stopped the channel example's routing on a vanishing
    // sub-step, naming no series).
    const struct {
        const char* samples;
        const char* message;
    } refused[] = {
        {"0 0 0 0 0 1.0\n0 0 0 2 0 -0.5\n",
         "Error: file b.ts, line 5: the BOUND_TS series \"tide\" gives the outlet node the depth -0.5 m; a held "
         "outlet's depth is 0 to 100 m.\n"},
        {"0 0 0 0 0 1.0\n0 0 0 2 0 100.5\n",
         "Error: file b.ts, line 5: the BOUND_TS series \"tide\" gives the outlet node the depth 100.5 m; a held "
         "outlet's depth is 0 to 100 m.\n"},
        {"0 0 0 0 0 1000\n",
         "Error: file b.ts, line 4: the BOUND_TS series \"tide\" gives the outlet node the depth 1000 m; a held "
         "outlet's depth is 0 to 100 m.\n"},
    };
    for (const auto& c : refused) {
        write_file(dir.file("b.ts"), std::string("TORVA_TS\ntide\nRELATIVE\n") + c.samples + "END_TS\n");
        std::string out;
        run_steady_link(dir, "TIME_SERIES_FILE b.ts\nHEAD_BOUND\nBOUND_TS tide\n", 1, &out);
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        EXPECT_EQ(out.find("Running...."), std::string::npos) << out;
    }
}

// IN_CELLDEPDIS_LOCATION in whole runs of the channel example, with and
// without its channel: the cells are found by row and column (printed as
// found), and every output time writes the time, the depth of each cell and
// the magnitude of its unit discharge. A list that ends early stops the run
// with the end-of-file line.
TEST(ChannelRun, CellDepthAndDischargeRowsAtListedCells)
{
    struct variant {
        const char* name;
        bool channel;
        const char* list;
        int status;
    };
    for (const variant& v : {variant{"with channel", true, "2\n3 2\n1 5\n", 0},
                             variant{"without channel", false, "2 3 2 1 5", 0},
                             variant{"short list", true, "3\n3 2\n1 5\n", 1}}) {
        SCOPED_TRACE(v.name);
        const std::string cards = "IN_CELLDEPDIS_LOCATION cells.txt\nOUT_CELLDEPDIS_LOCATION cells.out\n";
        const text_edit project = v.channel ? appended(cards) : [cards](const std::string& prj) {
            return prj.substr(0, prj.find("CHAN_EXPLIC")) + cards;
        };
        const file_edits edits = {{"channel.prj", project}, {"cells.txt", whole(v.list)}};
        const example_result r = run_example_variant("channel", "channel.prj", edits, {"cells.out"});
        const std::string& out = r.output;
        EXPECT_EQ(r.status, v.status) << out;
        if (v.status != 0) {
            EXPECT_NE(out.find("End of file reached in file cells.txt, exiting\n"), std::string::npos) << out;
            continue;
        }
        // Cell numbers count the active cells row by row: (3, 2) is 12, (1, 5) is 5.
        EXPECT_NE(out.find("3  2   12 \n1  5   5 \n"), std::string::npos) << out;
        ASSERT_EQ(r.files.count("cells.out"), 1u);
        std::istringstream rows(r.files.at("cells.out"));
        std::string line;
        int count = 0;
        double wettest = 0.0;
        while (std::getline(rows, line)) {
            std::istringstream row(line);
            double t = -1.0, d1 = -1.0, d2 = -1.0, q1 = -1.0, q2 = -1.0;
            ASSERT_TRUE(static_cast<bool>(row >> t >> d1 >> d2 >> q1 >> q2)) << line;
            EXPECT_TRUE((row >> std::ws).eof()) << line;
            EXPECT_NEAR(t, count, 1e-6);
            EXPECT_GE(std::min({d1, d2, q1, q2}), 0.0) << line;
            wettest = std::max(wettest, d2);
            ++count;
        }
        EXPECT_EQ(count, 61); // output times 0..60 min
        EXPECT_GT(wettest, 0.0);
    }
}

// FLOOD_STREAM: its header at the start and, at the end of the run, one step
// with the highest stage each node reached: at least the highest of the
// stages written every minute, and within a centimetre of it. The example
// lowered by 200 m, below sea level, gives the same stages 200 m lower: the
// highest stages started from 0 m, and every node of it read 0.00000.
TEST(ChannelRun, FloodStreamFileHoldsTheHighestStages)
{
    std::vector<double> first_highest;
    for (const double drop : {0.0, 200.0}) {
        SCOPED_TRACE(drop);
        scratch_dir dir("flood_stream");
        const std::string from = std::string(TORVA_EXAMPLES) + "/channel/";
        for (const char* f : {"channel.msk", "channel.gst", "channel.hyd"})
            write_file(dir.file(f), read_file(from + f));
        write_file(dir.file("channel.ele"), lowered("", drop)(read_file(from + "channel.ele")));
        write_file(dir.file("channel.chn"), lowered("ELEV", drop)(read_file(from + "channel.chn")));
        write_file(dir.file("channel.prj"),
                   read_file(from + "channel.prj") + "FLOOD_STREAM channel.fls\nCHAN_STAGE channel.cst\n");
        std::string out;
        ASSERT_EQ(run_command("cd '" + dir.path() + "' && OMP_WAIT_POLICY=passive '" + torva_exe() +
                                  "' channel.prj 2>&1",
                              out),
                  0)
            << out;
        const linknode_file flood = read_linknode(read_file(dir.file("channel.fls")));
        const linknode_file stage = read_linknode(read_file(dir.file("channel.cst")));
        EXPECT_EQ(flood.kind, "TORVA_LINKNODE_FLOOD_STREAM_DEPTH");
        EXPECT_EQ(flood.links, 1);
        EXPECT_EQ(flood.time_step, stage.time_step);
        EXPECT_EQ(flood.start, stage.start);
        ASSERT_EQ(flood.steps.size(), 1u);
        ASSERT_EQ(flood.steps[0].size(), 5u);
        ASSERT_FALSE(stage.steps.empty());
        for (int k = 0; k < 5; ++k) {
            double highest = stage.steps[0].at(k);
            for (const std::vector<double>& step : stage.steps)
                highest = std::max(highest, step.at(k));
            EXPECT_GE(flood.steps[0][k], highest - 1e-5) << "node " << k + 1;
            EXPECT_LT(flood.steps[0][k], highest + 0.01) << "node " << k + 1;
            if (drop == 0.0)
                first_highest.push_back(flood.steps[0][k]);
            else
                EXPECT_NEAR(flood.steps[0][k], first_highest.at(k) - drop, 2e-5) << "node " << k + 1;
        }
    }
}

// The channel example with its outlet held 0.5 m deep (HEAD_BOUND), more
// than its normal depth: the water backs up the link nearly flat. Under the
// steady rain the outlet passes the rain on the 15 cells, 50 mm/h x 1,500 m2
// = 0.02083 m3/s, sample after sample; no sample swings to back-flow or
// above that discharge; and the hydrograph from its first minute on
// integrates to the outlet volume the summary books over the same time (the
// run's volume less that of its first minute, while the empty link fills
// from the outlet).
TEST(ChannelRun, HeldOutletSettlesAndItsHydrographMatchesTheSummary)
{
    const text_edit held = appended("HEAD_BOUND\nBOUND_DEPTH 0.5\n");
    const example_result whole_run = run_example_variant("channel", "channel.prj", {{"channel.prj", held}},
                                                         {"channel.otl", "channel.sum"});
    ASSERT_EQ(whole_run.status, 0) << whole_run.output;
    const example_result first_minute = run_example_variant(
        "channel", "channel.prj", {{"channel.prj", held}, {"channel.prj", set_card("TOT_TIME", "1")}},
        {"channel.sum"});
    ASSERT_EQ(first_minute.status, 0) << first_minute.output;

    std::vector<double> q; // q[k]: the discharge at minute k
    std::istringstream rows(whole_run.files.at("channel.otl"));
    double t = 0.0, v = 0.0;
    while (rows >> t >> v)
        q.push_back(v);
    ASSERT_EQ(q.size(), 61u);
    const double steady = 50.0 / 1000.0 / 3600.0 * 1500.0;
    for (std::size_t k = 16; k <= 30; ++k)
        EXPECT_NEAR(q[k], steady, 0.0005) << "minute " << k;
    for (std::size_t k = 3; k <= 60; ++k) {
        EXPECT_GE(q[k], -0.001) << "minute " << k;
        EXPECT_LE(q[k], steady + 0.001) << "minute " << k;
    }
    double sampled = 0.0;
    for (std::size_t k = 2; k <= 60; ++k)
        sampled += (q[k] + q[k - 1]) / 2.0 * 60.0;
    const double booked = number_after(whole_run.files.at("channel.sum"), "volume of discharge:") -
                          number_after(first_minute.files.at("channel.sum"), "volume of discharge:");
    EXPECT_NEAR(sampled, booked, 0.02 * booked);
}

// examples/network with its outlet held 3 m deep (HEAD_BOUND), its four
// short links flooded nearly flat. Once the rain is over the land drains
// into the network slowly and the outlet's discharge falls smoothly. The
// sub-step was kept within the time a node takes to reach its neighbours'
// level counting only the faces within its link, not those between links:
// the nodes beside the junctions stood in a sawtooth that swung the outlet
// between 0.016 and -0.124 m3/s from one minute to the next.
TEST(ChannelRun, HeldOutletOverAJunctionSettlesAfterTheRain)
{
    const example_result run = run_example_variant(
        "network", "network.prj",
        {{"network.prj",
          appended("HEAD_BOUND\nBOUND_DEPTH 3.0\nMAX_COURANT_NUMBER 0.005\nSIG_OUTLET_HYDRO network.sig\n")},
         {"network.prj", set_card("HYD_FREQ", "1")}},
        {"network.sig", "network.sum"});
    ASSERT_EQ(run.status, 0) << run.output;
    std::vector<double> q; // q[k]: the discharge at minute k
    std::istringstream rows(run.files.at("network.sig"));
    double t = 0.0, v = 0.0;
    while (rows >> t >> v)
        q.push_back(v);
    ASSERT_EQ(q.size(), 121u);
    for (std::size_t k = 91; k <= 120; ++k) {
        EXPECT_NEAR(q[k], q[k - 1], 0.001) << "minute " << k;
        EXPECT_GE(q[k], 0.0) << "minute " << k;
    }
    EXPECT_LT(std::fabs(event_error(run.files.at("network.sum"))), 1e-4);
}

// examples/channel_lake_tracer with its outlet held 0.7 m deep (HEAD_BOUND),
// which drowns the weir below the pond, on 20 s steps, the ditch cells'
// ground raised above the water so that only the channels reach the pond.
// Once the rain is over the point input's 0.05 m3/s passes the pond, the
// weir and the outlet. The weir took the pond's stage as the channel time
// began for all its sub-steps, while its water went on moving: it passed
// -0.054 and 0.155 m3/s by turns, minute after minute, and so did the
// outlet hydrograph. It now takes the stage of the water the pond holds.
TEST(ChannelRun, WeirBelowALakeFollowsTheLakesStageWithinTheChannelTime)
{
    const example_result r = run_example_variant(
        "channel_lake_tracer", "lake_tracer.prj",
        {{"lake_tracer.prj", appended("HEAD_BOUND\nBOUND_DEPTH 0.7\nCHAN_DISCHARGE lt.cdq\n")},
         {"lake_tracer.prj", set_card("TIMESTEP", "20")},
         {"lake_tracer.ele", replaced("100.00 99.95 99.90 99.00 99.20 99.85 99.80",
                                      "100.00 99.95 100.30 99.00 99.20 100.30 100.30")}},
        {"lake_tracer.otl", "lt.cdq", "lake_tracer.sum"});
    ASSERT_EQ(r.status, 0) << r.output;
    std::istringstream rows(r.files.at("lake_tracer.otl"));
    double t = 0.0, q = 0.0;
    int late = 0;
    while (rows >> t >> q)
        if (t >= 60.0) {
            EXPECT_NEAR(q, 0.05, 0.001) << "minute " << t;
            ++late;
        }
    EXPECT_EQ(late, 31);
    std::istringstream cdq(r.files.at("lt.cdq"));
    std::string line;
    std::vector<double> weir;
    while (std::getline(cdq, line)) {
        std::istringstream row(line);
        int code = 0;
        double v = 0.0;
        if (row >> code >> v && code == -2)
            weir.push_back(v);
    }
    ASSERT_EQ(weir.size(), 91u);
    for (std::size_t k = 60; k < weir.size(); ++k)
        EXPECT_NEAR(weir[k], 0.05, 0.001) << "minute " << k;
    EXPECT_LT(std::fabs(number_after(r.files.at("lake_tracer.sum"), "mass conservation error:")), 1e-4);
}

// The same held outlet with the ditch cells as they are: the water backs
// up over the cells beside the pond, and the land and the pond exchange
// water across their faces at every overland step. The faces took the
// pond's stage from before the last channel routing, and a cell took the
// pond's water up to that stage while the pond fell: on 20 s steps the
// pond and the land passed the water back and forth, 1,038 m3 booked into
// the pond where 5 s steps book 411, the outlet hydrograph swinging between
// 0.023 and 0.076 m3/s minute after minute. The faces now take the stage of
// the water the pond holds, and a cell keeps no more than brings it and the
// pond to one level.
TEST(ChannelRun, HeldOutletBesideALakeExchangesNoMoreOnLongerSteps)
{
    const auto run = [](const char* step) {
        return run_example_variant(
            "channel_lake_tracer", "lake_tracer.prj",
            {{"lake_tracer.prj", appended("HEAD_BOUND\nBOUND_DEPTH 0.7\n")},
             {"lake_tracer.prj", set_card("TIMESTEP", step)}},
            {"lake_tracer.otl", "lake_tracer.sum"});
    };
    const example_result fine = run("5");
    const example_result coarse = run("20");
    ASSERT_EQ(fine.status, 0) << fine.output;
    ASSERT_EQ(coarse.status, 0) << coarse.output;
    const double in_fine = number_after(fine.files.at("lake_tracer.sum"), "volume overland to lake:");
    const double in_coarse = number_after(coarse.files.at("lake_tracer.sum"), "volume overland to lake:");
    EXPECT_NEAR(in_coarse, in_fine, 0.02 * in_fine);
    std::istringstream rows(coarse.files.at("lake_tracer.otl"));
    double t = 0.0, q = 0.0, last = -1.0;
    while (rows >> t >> q) {
        if (t > 60.0) {
            EXPECT_NEAR(q, last, 0.001) << "minute " << t;
        }
        last = q;
    }
    EXPECT_LT(std::fabs(number_after(coarse.files.at("lake_tracer.sum"), "mass conservation error:")), 1e-4);
}

// The channel example's outlet held 1.3 m deep, above its banks and the
// ground of its row (OVERBANK_FLOW): the stage of the outlet node, 98.775 +
// 1.3 = 100.075 m, floods the land until it stands level with the channel.
// By hand, the cells below 100.075 m then hold 0.875 m (the channel row),
// 0.400 m (the middle row) and 0.100 m (the top row) of depth: 137.5 m3 over
// 100 m2 cells. At 1, 5 and 10 s steps the land reaches it within two
// hours, every node stands at the held stage and the outlet passes nothing.
TEST(ChannelRun, HeldOutletAboveTheBanksFloodsTheLandLevelAtEveryStep)
{
    for (const char* step : {"1", "5", "10"}) {
        SCOPED_TRACE(std::string("TIMESTEP ") + step);
        const example_result r = run_example_variant(
            "channel", "channel.prj",
            {{"channel.prj", appended("HEAD_BOUND\nBOUND_DEPTH 1.3\nOVERBANK_FLOW\n")},
             {"channel.prj", set_card("TIMESTEP", step)},
             {"channel.prj", set_card("TOT_TIME", "120")}},
            {"channel.sum", "channel.otl", "channel.cdp"});
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_NEAR(number_after(r.files.at("channel.sum"), "Final volume on surface="), 137.5, 0.1);
        const linknode_file depths = read_linknode(r.files.at("channel.cdp"));
        ASSERT_FALSE(depths.steps.empty());
        const std::vector<double>& last = depths.steps.back();
        ASSERT_EQ(last.size(), 5u);
        for (std::size_t k = 0; k < last.size(); ++k) // node beds midway between the node points
            EXPECT_NEAR(98.975 - 0.05 * static_cast<double>(k) + last[k], 100.075, 0.001) << "node " << k + 1;
        std::istringstream rows(r.files.at("channel.otl"));
        double t = 0.0, q = 0.0;
        while (rows >> t >> q) {
            if (t >= 90.0) {
                EXPECT_NEAR(q, 0.0, 0.01) << "minute " << t;
            }
        }
    }
}

// ST_TIME_STEP is the channel's step: with TIMESTEP 30 and ST_TIME_STEP 10
// the channel routes every 10 s, 360 steps in the hour, each with its
// progress line (and one at the event's start), while the overland flow
// steps every 30 s. The event start gave the channel the overland interval,
// so it stepped every 30 s, as without the card (121 lines).
TEST(ChannelRun, TheChannelStepsAtStTimeStepUnderALongerTimestep)
{
    const example_result r = run_example_variant(
        "channel", "channel.prj",
        {{"channel.prj", [](std::string t) { return appended("ST_TIME_STEP 10\n")(set_card("TIMESTEP", "30")(t)); }}},
        {"channel.sum"});
    ASSERT_EQ(r.status, 0) << r.output;
    int lines = 0;
    for (size_t at = r.output.find("elapsed time"); at != std::string::npos;
         at = r.output.find("elapsed time", at + 1))
        ++lines;
    EXPECT_EQ(lines, 361) << r.output.substr(0, 2000);
    EXPECT_NE(r.output.find("1/01/2000 12:00:10 Qout="), std::string::npos);
    EXPECT_NE(r.output.find("1/01/2000 13:00:00 Qout="), std::string::npos);
    const std::string& sum = r.files.at("channel.sum");
    const size_t at = sum.find("Overall mass balance error =");
    ASSERT_NE(at, std::string::npos) << sum;
    EXPECT_NEAR(std::atof(sum.c_str() + at + 28), 0.0, 1e-6) << sum.substr(at, 80);
}
