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
// minute stopped at its start, on the rain step's check while it rained
// ("the overland routing (OVERTYPE ade-pc) left a negative depth,
// -674.89"), on the routing's start check after. The scheme now stops in
// the step that drained the cell, rain or none, saying what to change.
TEST(EndDepthCheck, ABadDepthInTheLastStepStopsTheRun)
{
    const std::string message = "The ADE-PC overland routing time step is too long for the flow\n"
                                "Your time step is 60 seconds \n"
                                "The biggest instability problem was encountered at cell 20 (row 3, column 6) "
                                "at 2000-01-01 12:04:00, where the step left a depth of -";
    for (const int rain_minutes : {30, 1}) {
        SCOPED_TRACE(rain_minutes);
        const example_result longer = fed_pond(5, rain_minutes);
        EXPECT_EQ(longer.status, 1) << longer.output;
        EXPECT_NE(longer.output.find(message), std::string::npos) << longer.output;
        const example_result r = fed_pond(4, rain_minutes);
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find(message), std::string::npos) << r.output;
        // No closing summary of a run that did not end soundly.
        ASSERT_EQ(r.files.count("chlake.sum"), 1u);
        EXPECT_EQ(r.files.at("chlake.sum").find("remaining on surface"), std::string::npos)
            << r.files.at("chlake.sum");
    }
}

// examples/strip with its upstream cell (ground 100 m) held at 120 m under
// the predictor-corrector scheme: the whole 5 s step drains the next cell
// far past its water. It stopped on the rain step's "the overland routing
// (OVERTYPE ade-pc) left a negative depth, -4.92314e+07 m, in overland cell
// 2 (row 1, column 2); the rain the cell took is not below zero.", which
// says nothing the user can change (after the rain, "Negative depth
// encountered at the beginning of the overland routing time step"). It now
// stops in the routing, naming the cell, its place and the time, with the
// change to make. OVERTYPE ade, which shortens its sub-steps, runs it to
// its end.
TEST(EndDepthCheck, APredictorCorrectorStepTooLongForTheFlowSaysWhatToChange)
{
    const file_edits held = {
        {"strip_bc.ts", replaced("2000 1 1 0 0 0.05\n2000 1 2 0 0 0.05", "2000 1 1 0 0 120\n2000 1 2 0 0 120")},
        {"strip_bc.cmt",
         replaced("inflow from upstream, series 1                                                5 1",
                  "held at 120 m, series 1                                                       3 1")}};
    file_edits edits = held;
    edits.push_back({"strip_bc.prj", appended("OVERTYPE ade-pc\n")});
    const example_result pc = run_example_variant("strip", "strip_bc.prj", edits);
    EXPECT_EQ(pc.status, 1) << pc.output;
    const std::size_t at = pc.output.find("The ADE-PC overland routing time step is too long for the flow\n"
                                          "Your time step is 5 seconds \n"
                                          "The biggest instability problem was encountered at cell 2 (row 1, "
                                          "column 2) at 2000-01-01 12:00:05, where the step left a depth of ");
    ASSERT_NE(at, std::string::npos) << pc.output;
    EXPECT_NE(pc.output.find(" m\nReduce the model time step by a factor of 2 and try again, or route with "
                             "OVERTYPE ade, which shortens its sub-steps as the flow needs.\nProgram stopped.\n",
                             at),
              std::string::npos)
        << pc.output;
    EXPECT_EQ(pc.output.find("negative depth"), std::string::npos) << pc.output;
    file_edits ade = held;
    ade.push_back({"strip_bc.prj", appended("OVERTYPE ade\n")});
    const example_result r = run_example_variant("strip", "strip_bc.prj", ade);
    EXPECT_EQ(r.status, 0) << r.output;
}
