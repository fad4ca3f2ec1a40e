// The structure example end to end: a point input at the head of a channel
// link, a weir and a second link to the outlet settle to a steady flow. The
// pond behind the weir stands at the free-weir head, the weir, the outlet
// link and the outlet hydrograph carry the inflow, and the event balance
// books the point-input volume and closes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "support/example_variant.h"
#include "support/test_support.h"

using namespace torva_test;

namespace
{

// The values of the last output time of a link/node file, link by link
// (the structure link's "-2" entry as its one value).
std::vector<std::vector<double>> last_linknode_step(const std::string& text, int links)
{
    const std::size_t at = text.rfind("TS    ");
    std::istringstream in(text.substr(at));
    std::string line;
    std::getline(in, line);
    std::vector<std::vector<double>> out;
    for (int l = 0; l < links && std::getline(in, line); ++l) {
        std::istringstream row(line);
        int count = 0;
        row >> count;
        std::vector<double> values;
        if (count == -2) {
            double v = 0.0;
            row >> v;
            values.push_back(v);
        }
        for (int k = 0; k < count; ++k) {
            int code = 0;
            double v = 0.0;
            row >> code >> v;
            values.push_back(v);
        }
        out.push_back(values);
    }
    return out;
}

double summary_value(const std::string& sum, const std::string& label)
{
    const std::size_t at = sum.find(label);
    EXPECT_NE(at, std::string::npos) << label;
    double v = -1.0;
    if (at != std::string::npos)
        std::sscanf(sum.c_str() + at + label.size(), "%lf", &v);
    return v;
}

} // namespace

TEST(StructureExample, WeirReachesTheFreeWeirHeadAndTheBalanceCloses)
{
    scratch_dir dir("structure");
    for (const char* f : {"structure.prj", "structure.msk", "structure.ele", "structure.chn", "structure.gst",
                          "structure.pts"})
        write_file(dir.file(f), read_file(std::string(TORVA_EXAMPLES) + "/structure/" + f));
    std::string out;
    ASSERT_EQ(run_command("cd '" + dir.path() + "' && '" + torva_exe() + "' structure.prj 2>&1", out), 0)
        << out;

    const double Q = 1.0, C = 0.6, L = 2.0, crest = 98.40;
    const double H = std::pow(Q / (C * (2.0 / 3.0) * L * std::sqrt(19.62 / 3.0)), 2.0 / 3.0);
    const auto stage = last_linknode_step(read_file(dir.file("structure.cst")), 3);
    const auto flow = last_linknode_step(read_file(dir.file("structure.cdq")), 3);
    ASSERT_EQ(stage.size(), 3u);
    ASSERT_EQ(flow.size(), 3u);
    ASSERT_EQ(flow[0].size(), 5u);
    ASSERT_EQ(flow[1].size(), 1u); // the structure: "-2" and its discharge
    ASSERT_EQ(flow[2].size(), 5u);
    EXPECT_NEAR(stage[0].back() - crest, H, 0.01 * H);
    EXPECT_NEAR(flow[1][0], Q, 0.005 * Q);
    EXPECT_NEAR(flow[2].back(), Q, 0.005 * Q);

    std::istringstream otl(read_file(dir.file("structure.otl")));
    double t = 0.0, q = 0.0, last_q = -1.0;
    while (otl >> t >> q)
        last_q = q;
    EXPECT_DOUBLE_EQ(t, 120.0);
    EXPECT_NEAR(last_q, Q, 0.005 * Q);

    // 0.5 m3/s for the first ten minutes, 1 m3/s for the next 110.
    const std::string sum = read_file(dir.file("structure.sum"));
    EXPECT_NEAR(summary_value(sum, "volume of stream point sources:"), 0.5 * 600.0 + 1.0 * 6600.0, 0.05);
    EXPECT_LT(std::fabs(summary_value(sum, "mass conservation error:")), 0.1);
}

// A point input below 0 is a sink: its volume is booked as a stream point
// sink, as the sources are (it was netted against them and the summary's
// sink line read 0). 1 m3/s at node 1 for the 30 minutes, and from minute
// 15 a sink of 0.2 m3/s at node 4: 1,800 m3 in, 180 m3 out.
TEST(StructureExample, PointInputSinksAreBookedAsSinks)
{
    const example_result r = run_example_variant(
        "structure", "structure.prj",
        {{"structure.pts", whole("NUMPT 2\nPOINT 1 1 1.0\nPOINT 4 1 0.0\nNRPDS 1\nINPUT 2000 1 1 12 15\n1.0 -0.2\n")},
         {"structure.prj", set_card("TOT_TIME", "30")}},
        {"structure.sum"});
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string& sum = r.files.at("structure.sum");
    EXPECT_NEAR(summary_value(sum, "volume of stream point sources:"), 1800.0, 0.05) << sum;
    EXPECT_NEAR(summary_value(sum, "volume of stream point sinks:"), 180.0, 0.05) << sum;
    EXPECT_LT(std::fabs(summary_value(sum, "mass conservation error:")), 1e-4) << sum;
}

// The weir replaced by a round culvert of 0.5 m, 10 m long from the end of
// the first link (97.95 m) to the head of the second (97.40 m): steep, so
// its inlet controls. A centimetre or so over its invert the inlet passes
// less than 1e-4 m3/s, below the root finder's bracket, and the run
// stopped 25 s in ("Root must be bracketed", status 1). Over 30 minutes
// the culvert now passes the point input (1,500 m3) but what the first
// link holds, and the balance closes.
TEST(StructureExample, ASteepCulvertWettingFromDryPassesTheInflow)
{
    const example_result r = run_example_variant(
        "structure", "structure.prj",
        {{"structure.chn", replaced("STRUCTTYPE WEIR\nCREST_LENGTH 2.0\nCREST_LOW_ELEV 98.40\n"
                                    "DISCHARGE_COEFF_FORWARD 0.6\nDISCHARGE_COEFF_REVERSE 0.6\n",
                                    "STRUCTTYPE ROUND_CULVERT\nDIAMETER 0.5\nLENGTH 10\nUPINVERT 97.95\n"
                                    "DOWNINVERT 97.40\nROUGH_COEFF 0.013\nINLET_DISCH_COEFF 0.6\n"
                                    "REV_FLOW_DISCH_COEFF 0.6\n")},
         {"structure.prj", set_card("TOT_TIME", "30")}},
        {"structure.sum"});
    ASSERT_EQ(r.status, 0) << r.output.substr(r.output.size() > 3000 ? r.output.size() - 3000 : 0);
    const std::string& sum = r.files.at("structure.sum");
    const double in = summary_value(sum, "volume of stream point sources:");
    const double out = summary_value(sum, "volume of discharge:");
    const double held = summary_value(sum, "final volume in channels (cu. m):");
    EXPECT_NEAR(in, 0.5 * 600.0 + 1.0 * 1200.0, 0.05) << sum;
    EXPECT_GT(out, 0.5 * in) << sum;
    EXPECT_NEAR(out + held, in, 0.5) << sum;
    EXPECT_LT(std::fabs(summary_value(sum, "mass conservation error:")), 1e-4) << sum;
}
