// A pipe outlet onto a cell of a lake releases into the lake: the depth of
// a lake's cell is not its water, and what the network put there was lost.
// A manhole takes runoff high on each example and two pipes carry it to an
// outlet on the lake's deepest cell: the channel lake of examples/chlake
// and the overland lake of examples/lake. The network's release reaches the
// lake's inflow and the run keeps its water (before: 1.11 m3 and 1.27 m3
// lost, global errors of 0.90 and 0.46 percent, exit 0).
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
        {"chlake", "chlake.prj", "chlake.sum", network("100.55 99.05", "1 2", "100.30 98.80", "2 3", "99.00 98.50", "3 4"),
         "Volume of flow into lakes=", 35.69},
        {"lake", "lake.prj", "lake.sum", network("99.70 98.20", "1 6", "99.40 97.40", "2 4", "97.00 96.50", "3 3"),
         "Volume of flow into overland lakes:", 66.21},
    };
    for (const lake_case& c : cases) {
        SCOPED_TRACE(c.example);
        const example_result r = run_example_variant(
            c.example, c.project,
            {{"p.pip", whole(c.pipes)}, {c.project, appended("STORM_SEWER p.pip\n")}}, {c.summary});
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
