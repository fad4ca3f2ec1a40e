// Whole runs of the pipe example: a manhole in the upper row of a plane
// without channels captures runoff and releases it through an outlet onto
// the plane further down. The diagnostic file has a row per solver call,
// the drain balance closes to 1 % of the captured volume, the overall
// balance to 0.5 %, and the pipe link/node files follow their layout. With
// longer, flatter, wider or deeper pipes or larger node plan areas, the
// water left in the pipes is what they took less what they gave back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

#include "support/example_variant.h"
#include "support/test_support.h"

using namespace torva_test;

namespace
{

const char* const example_files[] = {"pipes.prj", "pipes.msk", "pipes.ele", "pipes.pip"};

std::string run_example(const scratch_dir& dir, const std::string& extra_cards = "")
{
    for (const char* f : example_files)
        write_file(dir.file(f), read_file(std::string(TORVA_EXAMPLES) + "/pipes/" + f));
    if (!extra_cards.empty())
        write_file(dir.file("pipes.prj"), read_file(dir.file("pipes.prj")) + extra_cards);
    std::string out;
    EXPECT_EQ(
        run_command("cd '" + dir.path() + "' && OMP_NUM_THREADS=1 '" + torva_exe() + "' pipes.prj 2>&1", out),
        0)
        << out;
    return out;
}

// The number after a label of the summary file.
double summary_value(const std::string& text, const std::string& label)
{
    const size_t at = text.find(label);
    EXPECT_NE(at, std::string::npos) << label;
    return at == std::string::npos ? NAN : std::atof(text.c_str() + at + label.size());
}

} // namespace

TEST(PipesExample, CapturesAndReleasesWithClosedBalances)
{
    scratch_dir dir("pipes");
    write_file(dir.file("pipes.jlc"), "1\n1\n");
    write_file(dir.file("pipes.nlc"), "2\n1 2\n1 4\n");
    const std::string out =
        run_example(dir, "PIPE_FLOW pipes.pfl\nPIPE_HEAD pipes.phd\n"
                         "SUPERLINK_JUNC_LOCATION pipes.jlc\nSUPERLINK_JUNC_FLOW pipes.jfl\n"
                         "SUPERLINK_NODE_LOCATION pipes.nlc\nSUPERLINK_NODE_FLOW pipes.nfl\n");
    EXPECT_NE(out.find("read superlink pipe file, 2 junctions, 1 links\n"), std::string::npos) << out;

    // One row per solver call, numbered from 0.
    std::istringstream flows(read_file(dir.file("superlink_flows.out")));
    std::string line;
    std::getline(flows, line);
    EXPECT_EQ(line, "Call# VtoSL VtoTORVA   QtoSL    QtoTORVA ");
    int rows = 0;
    double vin = 0.0;
    while (std::getline(flows, line)) {
        int call = -1;
        double a = 0.0, b = 0.0, c = 0.0, d = 0.0;
        ASSERT_EQ(std::sscanf(line.c_str(), "%d %lf %lf %lf %lf", &call, &a, &b, &c, &d), 5) << line;
        EXPECT_EQ(call, rows);
        vin += a;
        ++rows;
    }
    EXPECT_EQ(rows, 1440); // every 5 s pipe time of the 120 minutes

    const std::string sum = read_file(dir.file("pipes.sum"));
    const double captured = summary_value(sum, "Volume of overland to subsurface drains");
    const double released = summary_value(sum, "Volume of subsurface drains to overland");
    const double left = summary_value(sum, "Final volume in drains=");
    const double drain_error = summary_value(sum, "Subsurface drain mass bal error m^3=");
    EXPECT_GT(captured, 1.0);
    EXPECT_GT(released, 0.5 * captured);
    EXPECT_NEAR(vin, captured, 0.0005 * rows + 0.005); // rows printed to 1 litre
    EXPECT_LE(std::fabs(drain_error), 0.01 * captured) << captured << " " << released << " " << left;
    EXPECT_LT(std::fabs(summary_value(sum, "Overall mass balance error =")), 0.5) << sum;
    EXPECT_LT(std::fabs(summary_value(sum, "mass conservation error:")), 0.5) << sum;

    // The link/node files: one link of three pipes, a TS block per output
    // time; heads carry four values, flows three and an absent fourth.
    const std::string head = read_file(dir.file("pipes.phd"));
    EXPECT_EQ(
        head.rfind("TORVA_LINKNODE_SUPERLINK_HEAD\nNUM_LINKS     1\nTIME_STEP     12\nNUM_TS        10\n"
                   "START_TIME     1  1 2000 12  0  0\nTS    0\n4   1  0.00000   1  0.00000   1  0.00000   "
                   "1  0.00000   \n\nTS    1\n",
                   0),
        0u)
        << head.substr(0, 400);
    // The listed superjunction's inflow and the listed nodes' inflows, a
    // row per output time.
    const std::string jfl = read_file(dir.file("pipes.jfl"));
    EXPECT_EQ(jfl.rfind("    0.00000000     0.000000 \n", 0), 0u) << jfl;
    EXPECT_EQ(std::count(jfl.begin(), jfl.end(), '\n'), 11);
    const std::string nfl = read_file(dir.file("pipes.nfl"));
    EXPECT_EQ(nfl.rfind("    0.00000000     0.000000     0.000000 \n", 0), 0u) << nfl;

    const std::string flow = read_file(dir.file("pipes.pfl"));
    EXPECT_EQ(flow.rfind("TORVA_LINKNODE_SUPERLINK_FLOW\n", 0), 0u);
    EXPECT_NE(flow.find("TS    10\n4   1  0.00000   1  0.00000   1  0.00000   0  -999.999   \n\n"),
              std::string::npos)
        << flow.substr(flow.size() > 300 ? flow.size() - 300 : 0);
}

TEST(PipesExample, PipesHoldWhatTheyTookLessWhatTheyGaveBack)
{
    // Each case changes every pipe or both interior nodes of pipes.pip.
    const auto each = [](const std::string& from, const std::string& to, int times) {
        file_edits e;
        for (int k = 0; k < times; ++k)
            e.push_back({"pipes.pip", replaced(from, to)});
        return e;
    };
    // The manhole and the outlet joined by one pipe of 32 m whose first node
    // is the outlet's, at the given slope.
    const auto single_pipe_from_outlet = [](const std::string& slope) {
        return file_edits{{"pipes.pip", whole("SJUNC 1 100.25 98.75 1.0 2 1 2 0.6 0.4\n"
                                              "SJUNC 2 100.05 98.50 0.0 888 3 5 0 0\n"
                                              "CONNECT 1 2 1\n"
                                              "SLINK 1 1\n"
                                              "NODE 1 100.05 98.50 0 0 3 5 0 0\n"
                                              "NODE 2 100.25 98.75 0 0 1 2 0 0\n"
                                              "PIPE 1 1 0.3 0 " +
                                              slope + " 0.013 32 0 0\n")}};
    };
    const struct {
        const char* label;
        file_edits edits;
    } cases[] = {
        {"as given", {}},
        {"pipes of 200 m",
         {{"pipes.pip", replaced("0.013 10 0", "0.013 200 0")},
          {"pipes.pip", replaced("0.013 12 0", "0.013 200 0")},
          {"pipes.pip", replaced("0.013 10 0", "0.013 200 0")}}},
        {"slope 0.001", each(" 0.008 0.013 ", " 0.001 0.013 ", 3)},
        {"pipes of 2 m", each("1 0.3 0 0.008", "1 2.0 0 0.008", 3)},
        // A pipe end below the floor of its manhole or its outlet.
        {"first pipe 5 cm below the manhole's floor",
         {{"pipes.pip", replaced("NODE 1 100.25 98.75", "NODE 1 100.25 98.70")}}},
        {"pipes 1 m below the manhole and the outlet",
         {{"pipes.pip", replaced("NODE 1 100.25 98.75", "NODE 1 100.25 97.75")},
          {"pipes.pip", replaced("NODE 2 100.20 98.67", "NODE 2 100.20 97.67")},
          {"pipes.pip", replaced("NODE 3 100.10 98.58", "NODE 3 100.10 97.58")},
          {"pipes.pip", replaced("NODE 4 100.05 98.50", "NODE 4 100.05 97.50")}}},
        // Flows that take more from a node than it holds.
        {"a manhole sump 2 m below the first pipe",
         {{"pipes.pip", replaced("SJUNC 1 100.25 98.75", "SJUNC 1 100.25 96.75")}}},
        {"slope 0.1", each(" 0.008 0.013 ", " 0.1 0.013 ", 3)},
        // Steep pipes onto the outlet: the flow into it would take more
        // than the last node holds.
        {"slope 1", each(" 0.008 0.013 ", " 1 0.013 ", 3)},
        // The same into a manhole, which passed on the water its continuity
        // counted in through a second superlink to an outlet next to it.
        {"slope 1 into a manhole",
         [&] {
             file_edits e = each(" 0.008 0.013 ", " 1 0.013 ", 3);
             e.push_back({"pipes.pip", replaced("SJUNC 2 100.05 98.50 0.0 888 3 5 0 0",
                                                "SJUNC 2 100.05 98.50 1.0 0 3 5 0 0\n"
                                                "SJUNC 3 100.00 98.40 0.0 888 3 6 0 0")});
             e.push_back({"pipes.pip", replaced("CONNECT 1 1 2", "CONNECT 1 1 2\nCONNECT 2 2 3")});
             e.push_back({"pipes.pip", appended("SLINK 2 1\nNODE 1 100.05 98.50 0 0 3 5 0 0\n"
                                                "NODE 2 100.00 98.40 0 0 3 6 0 0\n"
                                                "PIPE 1 1 0.3 0 0.01 0.013 10 0 0\n")});
             return e;
         }()},
        {"a time step of 60 s", {{"pipes.prj", replaced("TIMESTEP          5", "TIMESTEP          60")}}},
        // A superlink from the manhole back into it: counted only as
        // arriving there, the 1.2 m3 it took made 252,000 m3 in the pipes.
        {"a superlink from the manhole back into it",
         {{"pipes.pip", replaced("CONNECT 1 1 2", "CONNECT 1 1 1")}}},
        // The superlink numbered from the outlet up to the manhole: the water
        // leaving it at its upstream end went to the outlet unbooked, and
        // 0.38 of the 1.17 m3 taken was lost.
        {"a superlink leaving the outlet",
         {{"pipes.pip", whole("SJUNC 1 100.25 98.75 1.0 2 1 2 0.6 0.4\n"
                              "SJUNC 2 100.05 98.50 0.0 888 3 5 0 0\n"
                              "CONNECT 1 2 1\n"
                              "SLINK 1 3\n"
                              "NODE 1 100.05 98.50 0 0 3 5 0 0\n"
                              "NODE 2 100.10 98.58 0 0 2 4 0 0\n"
                              "NODE 3 100.20 98.67 0 0 1 3 0 0\n"
                              "NODE 4 100.25 98.75 0 0 1 2 0 0\n"
                              "PIPE 1 1 0.3 0 -0.008 0.013 10 0 0\n"
                              "PIPE 2 1 0.3 0 -0.008 0.013 12 0 0\n"
                              "PIPE 3 1 0.3 0 -0.008 0.013 10 0 0\n")}}},
        {"a single pipe leaving the outlet", single_pipe_from_outlet("-0.002")},
        // The same pipe at the slope of its inverts: the manhole gave the
        // pipe what it did not hold (-0.16 m3 left).
        {"a single pipe at its slope from the outlet up to the manhole", single_pipe_from_outlet("-0.0078")},
        // A slope that falls from the outlet to the manhole: the pipe drew
        // from the outlet's dry cell, and the run stopped with a negative
        // depth there. The outlet gives no more than its cell holds.
        {"a single pipe falling from the outlet to the manhole", single_pipe_from_outlet("0.1")},
        // Three steep pipes up to a manhole 3.2 m above the outlet: their
        // nodes gave the flow back up the pipe what they did not hold
        // (-36.81 m3 left).
        {"steep pipes from the outlet up to the manhole",
         {{"pipes.pip", whole("SJUNC 1 103.25 101.70 1.0 2 1 2 0.6 0.4\n"
                              "SJUNC 2 100.05 98.50 0.0 888 3 5 0 0\n"
                              "CONNECT 1 2 1\n"
                              "SLINK 1 3\n"
                              "NODE 1 100.05 98.50 0 0 3 5 0 0\n"
                              "NODE 2 101.10 99.50 0 0 2 4 0 0\n"
                              "NODE 3 102.40 100.70 0 0 1 3 0 0\n"
                              "NODE 4 103.25 101.70 0 0 1 2 0 0\n"
                              "PIPE 1 1 0.3 0 -0.1 0.013 10 0 0\n"
                              "PIPE 2 1 0.3 0 -0.1 0.013 12 0 0\n"
                              "PIPE 3 1 0.3 0 -0.1 0.013 10 0 0\n")}}},
        // One pipe from the manhole back into it: its two end flows
        // differed and nothing held the difference (0.01 m3 lost).
        {"a single pipe from the manhole back into it",
         {{"pipes.pip", whole("SJUNC 1 100.25 98.75 1.0 2 1 2 0.6 0.4\n"
                              "SJUNC 2 100.05 98.50 0.0 888 3 5 0 0\n"
                              "CONNECT 1 1 1\n"
                              "SLINK 1 1\n"
                              "NODE 1 100.25 98.75 0 0 1 2 0 0\n"
                              "NODE 2 100.05 98.50 0 0 3 5 0 0\n"
                              "PIPE 1 1 0.3 0 0.008 0.013 32 0 0\n")}}},
        {"node plan areas of 20 m2",
         {{"pipes.pip", replaced("98.67 0 0", "98.67 20 0")},
          {"pipes.pip", replaced("98.58 0 0", "98.58 20 0")}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const example_result r = run_example_variant("pipes", "pipes.prj", c.edits, {"pipes.sum"});
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string& sum = r.files.at("pipes.sum");
        // 50 mm/h for 30 minutes on 18 cells of 100 m2.
        EXPECT_DOUBLE_EQ(number_after(sum, "Total amount of precip="), 45.0);
        const double captured = number_after(sum, "Volume of overland to subsurface drains");
        const double released = number_after(sum, "Volume of subsurface drains to overland");
        const double left = number_after(sum, "Final volume in drains=");
        EXPECT_GT(captured, 1.0);
        // Three values printed to 1 cm3 each; the pipes never hold less
        // than nothing.
        EXPECT_NEAR(captured - released - left, 0.0, 0.015) << sum;
        EXPECT_GE(left, 0.0) << sum;
        EXPECT_LT(std::fabs(number_after(sum, "Subsurface drain mass bal error m^3=")), 0.005) << sum;
        EXPECT_LT(std::fabs(number_after(sum, "Overall mass balance error =")), 1e-3) << sum;
    }
}

TEST(PipesExample, CutPipeHeadsAreThoseOfTheFileNodes)
{
    // One pipe of 32 m, cut into five segments (5, 5, 12, 5, 5 m), from the
    // manhole to a second one without outlet, whose inverts lie 0.25 m
    // apart. Once the rain has gone the water stands level in both, so the
    // depth of the file's node 2 is that of node 1 plus 0.25 m. The file's
    // node 2 is the sixth computational node: the second, 5 m down the
    // pipe, lies only 0.04 m lower than node 1.
    const file_edits edits = {{"pipes.pip", whole("SJUNC 1 100.25 98.75 1.0 2 1 2 0.6 0.4\n"
                                                  "SJUNC 2 100.05 98.50 1.0 0 3 5 0 0\n"
                                                  "CONNECT 1 1 2\n"
                                                  "SLINK 1 1\n"
                                                  "NODE 1 100.25 98.75 0 0 1 2 0 0\n"
                                                  "NODE 2 100.05 98.50 0 0 3 5 0 0\n"
                                                  "PIPE 1 1 0.3 0 0.0078 0.013 32 0 0\n")},
                              {"pipes.prj", appended("SUPERLINK_C_OPT\nPIPE_HEAD pipes.phd\n")}};
    const example_result r = run_example_variant("pipes", "pipes.prj", edits, {"pipes.phd", "pipes.sum"});
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string& head = r.files.at("pipes.phd");
    const size_t at = head.find("TS    10\n");
    ASSERT_NE(at, std::string::npos) << head;
    int count = 0, s1 = 0, s2 = 0;
    double y1 = 0.0, y2 = 0.0;
    ASSERT_EQ(std::sscanf(head.c_str() + at + 9, "%d %d %lf %d %lf", &count, &s1, &y1, &s2, &y2), 5)
        << head.substr(at);
    EXPECT_EQ(count, 2);
    EXPECT_GT(y1, 0.001); // the manhole holds water above node 1
    EXPECT_NEAR(y2 - y1, 0.25, 0.002) << head.substr(at);
    EXPECT_GT(number_after(r.files.at("pipes.sum"), "Final volume in drains="), 1.0);
}
