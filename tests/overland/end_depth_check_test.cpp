// A depth made bad in the step that ends a run is checked as a next step
// would check it: the run stops with that step's message and exit 1.
#include <gtest/gtest.h>

#include <string>

#include "support/example_variant.h"
#include "support/test_support.h"

using namespace torva_test;

namespace
{

// examples/chlake's pond fed 0.5 m3/s at the ditch's head at 60 s steps of
// the predictor-corrector scheme, which takes each step whole: cell 20, in
// the ditch below the pond, falls below 0 in the fourth minute (a run of
// three minutes ends soundly).
example_result fed_pond(int minutes, int rain_minutes)
{
    return run_example_variant(
        "chlake", "chlake.prj",
        {{"p.pts", whole("NUMPT 1\nPOINT 1 1 0.5\nNRPDS 0\n")},
         {"chlake.prj", replaced("TOT_TIME          90", "TOT_TIME          " + std::to_string(minutes))},
         {"chlake.prj", replaced("TIMESTEP          5", "TIMESTEP          60")},
         {"chlake.prj",
          replaced("RAIN_DURATION     30", "RAIN_DURATION     " + std::to_string(rain_minutes))},
         {"chlake.prj", appended("CHAN_POINT_INPUT p.pts\nOVERTYPE          3\n")}},
        {"chlake.sum"});
}

} // namespace

// Ending after 4 minutes, the run left a negative "remaining on surface"
// (-9809 m3 at 30 s steps) and exited 0 with its balance closed; a fifth
// minute stopped at its start.
// While it rains the rain step's check stops it, naming the routing (it
// blamed the rainfall input), after the rain the routing's check at the
// start of a step.
TEST(EndDepthCheck, ABadDepthInTheLastStepStopsTheRun)
{
    struct Case {
        int rain_minutes;
        const char* message;
    };
    const Case cases[] = {
        {30, "Error: the overland routing (OVERTYPE ade-pc) left a negative depth, -674.89"},
        {1, "Negative depth encountered at the beginning of the overland routing time step in cell 20 \n"
            "Program stopped.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rain_minutes);
        // The fifth minute's start finds the depth the fourth left.
        const example_result longer = fed_pond(5, c.rain_minutes);
        EXPECT_EQ(longer.status, 1) << longer.output;
        EXPECT_NE(longer.output.find(c.message), std::string::npos) << longer.output;
        const example_result r = fed_pond(4, c.rain_minutes);
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        if (c.rain_minutes == 30) {
            EXPECT_NE(r.output.find(" m, in overland cell 20 (row 3, column 6); the rain the cell took is not "
                                    "below zero.\n"),
                      std::string::npos)
                << r.output;
        }
        // No closing summary of a run that did not end soundly.
        ASSERT_EQ(r.files.count("chlake.sum"), 1u);
        EXPECT_EQ(r.files.at("chlake.sum").find("remaining on surface"), std::string::npos)
            << r.files.at("chlake.sum");
    }
}
