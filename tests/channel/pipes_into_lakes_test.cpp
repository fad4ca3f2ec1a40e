// The pipe network meets a lake where a lake holds the cell of an inlet or
// an outlet: the depth of a lake's cell is not its water. On the channel
// lake of examples/chlake and the overland lake of examples/lake:
// - an outlet on the lake's deepest cell, fed by a manhole high on the
//   plane, releases into the lake (the water went onto the cell's depth and
//   was lost: 1.11 m3 and 1.27 m3, global errors of 0.90 and 0.46 percent,
//   exit 0);
// - a manhole on that cell, draining to an outlet beyond the lake, takes
//   the lake's water (it took nothing, the pond standing over its grates).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/example_variant.h"

using namespace torva_test;

namespace
{

double after(const std::string& text, const std::string& label)
{
    const std::size_t at = text.find(label);
    EXPECT_NE(at, std::string::npos) << label;
    return at == std::string::npos ? -1e9 : std::strtod(text.c_str() + at + label.size(), nullptr);
}

// A manhole with two grates, a node on the way and an outlet (888) on the
// lake's cell; each given as "ground invert" and "row col".
std::string network(const std::string& manhole, const std::string& manhole_at, const std::string& middle,
                    const std::string& middle_at, const std::string& outlet, const std::string& outlet_at)
{
    return "SJUNC 1 " + manhole + " 1.0 2 " + manhole_at + " 0.6 0.4\nSJUNC 2 " + outlet + " 0.0 888 " +
           outlet_at + " 0 0\nCONNECT 1 1 2\nSLINK 1 2\nNODE 1 " + manhole + " 0 0 " + manhole_at +
           " 0 0\nNODE 2 " + middle + " 0 0 " + middle_at + " 0 0\nNODE 3 " + outlet + " 0 0 " + outlet_at +
           " 0 0\nPIPE 1 1 0.3 0 0.02 0.013 14 0 0\nPIPE 2 1 0.3 0 0.02 0.013 14 0 0\n";
}

struct lake_case {
    const char* example;
    const char* project;
    const char* summary;
    std::string pipes;
    const char* lake_inflow; // the summary line of the lake's inflow
    double inflow_without;   // that inflow without the pipes, m3
};

} // namespace

TEST(PipesIntoLakes, AnOutletOnALakeCellReleasesIntoTheLake)
{
    const lake_case cases[] = {
        {"chlake", "chlake.prj", "chlake.sum",
         network("100.55 99.05", "1 2", "100.30 98.80", "2 3", "99.00 98.50", "3 4"),
         "Volume of flow into lakes=", 35.67},
        {"lake", "lake.prj", "lake.sum",
         network("99.70 98.20", "1 6", "99.40 97.40", "2 4", "97.00 96.50", "3 3"),
         "Volume of flow into overland lakes:", 66.21},
    };
    for (const lake_case& c : cases) {
        SCOPED_TRACE(c.example);
        const example_result r = run_example_variant(
            c.example, c.project, {{"p.pip", whole(c.pipes)}, {c.project, appended("STORM_SEWER p.pip\n")}},
            {c.summary});
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string& sum = r.files.at(c.summary);
        const double released = after(sum, "Volume of subsurface drains to overland");
        EXPECT_GT(released, 1.0);
        EXPECT_NEAR(after(sum, "Final volume in drains="), 0.0, 0.005);
        // What the pipes released is in the lake's inflow.
        EXPECT_GT(after(sum, c.lake_inflow), c.inflow_without + 0.005);
        EXPECT_NEAR(after(sum, "Mass input + original mass:"), after(sum, "Mass output + final mass:"), 1e-4);
        EXPECT_NEAR(after(sum, "Overall mass balance error ="), 0.0, 1e-4);
    }
}

TEST(PipesIntoLakes, AnInletUnderALakeDrainsTheLake)
{
    // chlake: the lake's cell (3, 4) at 99.00 m to the outlet cell (3, 7).
    {
        const example_result r = run_example_variant(
            "chlake", "chlake.prj",
            {{"p.pip", whole(network("99.00 98.00", "3 4", "99.85 97.75", "3 6", "99.80 97.50", "3 7"))},
             {"chlake.prj", appended("STORM_SEWER p.pip\n")}},
            {"chlake.sum"});
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string& sum = r.files.at("chlake.sum");
        // Everything the manhole took came out of the lake, which it drew
        // down from the 60 m3 it started with.
        const double taken = after(sum, "Volume of overland to subsurface drains");
        EXPECT_GT(taken, 60.0);
        EXPECT_NEAR(after(sum, "Volume of flow from lakes="), taken, 0.011);
        EXPECT_LT(after(sum, "Final volume in perennial lakes"), 1.0);
        EXPECT_NEAR(after(sum, "Mass input + original mass:"), after(sum, "Mass output + final mass:"), 1e-4);
    }
    // lake: the pond's cell (3, 3) at 97.00 m to the cell (3, 7), 0.4 m
    // lower. The pond never falls below its initial stage of 98.0 m: it
    // ends with the 100 m3 it started with (1 m over its one cell), where it
    // ends with 110.08 m3 without the manhole.
    {
        const example_result r = run_example_variant(
            "lake", "lake.prj",
            {{"p.pip", whole(network("97.00 96.00", "3 3", "97.80 95.75", "3 5", "97.60 95.50", "3 7"))},
             {"lake.prj", appended("STORM_SEWER p.pip\n")}},
            {"lake.sum"});
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string& sum = r.files.at("lake.sum");
        EXPECT_GT(after(sum, "Volume of overland to subsurface drains"), 10.0);
        EXPECT_NEAR(after(sum, "Final volume in overland lakes="), 100.0, 0.005);
        EXPECT_NEAR(after(sum, "Mass input + original mass:"), after(sum, "Mass output + final mass:"), 1e-4);
    }
}

// An outlet (999) into a channel node that a lake has taken pours into the
// lake. examples/chlake's pond, fed 1 m3/s at the head of the ditch above
// it and listing the ditch's cells (3, 3) and (3, 2) among its own, rises
// over (3, 3) and takes the ditch's last node; a manhole on the cell (2, 2)
// drains to that node. The routing passes over taken nodes, and the water
// the pipes delivered there was lost: 1.59 m3, global error 0.029 percent,
// exit 0.
TEST(PipesIntoLakes, AnOutletIntoANodeALakeHasTakenPoursIntoTheLake)
{
    const std::string pipes = "SJUNC 1 100.35 99.35 1.0 2 2 2 0.6 0.4\nSJUNC 2 99.90 99.00 0.0 999 1 3 0 0\n"
                              "CONNECT 1 1 2\nSLINK 1 1\nNODE 1 100.35 99.35 0 0 0 0 0 0\n"
                              "NODE 2 99.90 99.00 0 0 0 0 0 0\nPIPE 1 1 0.3 0 0.02 0.013 14 0 0\n";
    const example_result r = run_example_variant(
        "chlake", "chlake.prj",
        {{"p.pip", whole(pipes)},
         {"p.pts", whole("NUMPT 1\nPOINT 1 1 1.0\nNRPDS 0\n")},
         {"chlake.prj", appended("STORM_SEWER p.pip\nCHAN_POINT_INPUT p.pts\n")},
         {"chlake.chn", replaced("NUMPTS 4\n3 4 3 5 2 4 2 5", "NUMPTS 6\n3 4 3 5 2 4 2 5 3 3 3 2")}},
        {"chlake.sum"});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("node taken: [3][1]"), std::string::npos) << r.output;
    const std::string& sum = r.files.at("chlake.sum");
    EXPECT_GT(after(sum, "Volume of subsurface drains to channels"), 1.0) << sum;
    EXPECT_NEAR(after(sum, "Final volume in drains="), 0.0, 0.005) << sum;
    EXPECT_NEAR(after(sum, "Perennial lake mass bal error m^3="), 0.0, 0.005) << sum;
    EXPECT_NEAR(after(sum, "Overall mass balance error ="), 0.0, 1e-4) << sum;
}
