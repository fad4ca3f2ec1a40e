// Whole runs: the summary file of the tilted-plane example closes its
// water balance, and a run without rain says so.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "core/error_state.h"
#include "core/file_rec.h"
#include "core/run_simulation.h"
#include "output/summary_fixture.h"
#include "support/example_variant.h"
#include "support/test_support.h"

using namespace torva_test;
using summary_test::holds;

namespace
{

// The number printed after `label` on its line.
double value_after(const std::string& text, const std::string& label)
{
    const std::size_t at = text.find(label);
    if (at == std::string::npos) {
        ADD_FAILURE() << "no line \"" << label << "\"";
        return NAN;
    }
    return std::strtod(text.c_str() + at + label.size(), nullptr);
}

} // namespace

// A long-term run that ends between rains: its soil columns drained since the
// last event close (here, the whole run: it has no rain, only snowmelt that
// soaks in), and the balance left that water out, by 0.0068 percent with a
// conductivity of 30 cm/h and 81 percent with one that drains the columns to
// the residual at once.
TEST(SummaryRun, DrainageSinceTheLastEventCloseCountsInTheBalance)
{
    for (const char* k : {"30", "1e12"}) {
        std::string grid = "north: 1500.0\nsouth: 0.0\neast: 1500.0\nwest: 0.0\nrows: 3\ncols: 3\n";
        for (int r = 0; r < 3; ++r)
            grid += std::string(k) + " " + k + " " + k + "\n";
        const example_result r =
            run_example_variant("mountain", "grids.prj", {{"mountain_k.map", whole(grid)}}, {"grids.sum"});
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string& sum = r.files.at("grids.sum");
        // No rain and no soil evaporation: what the columns took in and no
        // longer hold drained out of them.
        const double drained = value_after(sum, "Initial volume in soil over simple soil depth") +
                               value_after(sum, "Total amount of infiltration=") -
                               value_after(sum, "Final volume in soil over simple soil depth");
        EXPECT_GT(drained, 10.0) << k;
        EXPECT_NEAR(value_after(sum, "Total downward flux from unsaturated zone="), drained, 0.015) << k;
        EXPECT_LT(std::fabs(value_after(sum, "Overall mass balance error =")), 5e-7) << k << "\n" << sum;
        EXPECT_LT(std::fabs(value_after(sum, "Simple soil moisture mass balance =")), 5e-7) << k << "\n" << sum;
    }
}

TEST(SummaryRun, StripExampleClosesItsWaterBalance)
{
    scratch_dir dir("strip_summary");
    for (const char* f : {"strip.prj", "strip.msk", "strip.ele"})
        write_file(dir.file(f), read_file(std::string(TORVA_EXAMPLES) + "/strip/" + f));
    std::string out;
    ASSERT_EQ(run_command("cd '" + dir.path() + "' && '" + torva_exe() + "' strip.prj 2>&1", out), 0);
    const std::string sum = read_file(dir.file("strip.sum"));

    EXPECT_TRUE(holds(sum, "         TORVA EVENT RUNOFF SIMULATION SUMMARY\n"
                           "            Event began on 01/01/2000 at 12:00\n"))
        << sum;
    EXPECT_TRUE(holds(sum, "Note: all volumes in cubic meters.\n")) << sum;
    // 50 mm/h for 90 minutes on 6,000 m2.
    EXPECT_TRUE(holds(sum, "volume of rainfall to overland:                 450.0\n")) << sum;
    const double discharge = value_after(sum, "volume of discharge:");
    const double left = value_after(sum, "volume remaining on surface:");
    EXPECT_NEAR(discharge + left, 450.0, 0.1);
    EXPECT_TRUE(holds(sum, "mass conservation error:                          0.000000 percent\n")) << sum;

    EXPECT_TRUE(holds(sum, "\n \nSIMULATION TOTALS\n")) << sum;
    EXPECT_NEAR(value_after(sum, "Total amount of precip="), 450.0, 0.005);
    EXPECT_NEAR(value_after(sum, "Total amount of discharge="), discharge, 0.05);
    EXPECT_TRUE(holds(sum, "Mass balance error of surface components =                0.000000 percent\n")) << sum;
    EXPECT_TRUE(holds(sum, "Overall mass balance error =                              0.000000 percent\n")) << sum;
    EXPECT_TRUE(holds(out, "finished event \n")) << out;
}

TEST(SummaryRun, EventWithoutRain)
{
    scratch_dir dir("dry_summary");
    reset_file_name_globals();
    error_state_clear();
    const std::string project =
        write_tiny_project(dir.path(), "PRECIP_FILE " + std::string(TORVA_TEST_DATA) + "/precip/dry.pre\n");
    testing::internal::CaptureStdout();
    run_simulation(project, nullptr, "");
    testing::internal::GetCapturedStdout();
    reset_file_name_globals();
    error_state_clear();

    const std::string sum = read_file(dir.file("run.sum"));
    EXPECT_TRUE(holds(sum, "mass conservation error:                         -100.000000 percent\n"
                           "Mass input + original mass:            0.000000 m3\n"))
        << sum;
    EXPECT_TRUE(holds(sum, "\nNote: no rainfall was input.\n")) << sum;
    EXPECT_FALSE(holds(sum, "indicates mass was")) << sum;
    EXPECT_TRUE(holds(sum, "THE FOLLOWING WARNINGS ARE GIVEN:\nNo Warnings.\n")) << sum;
    EXPECT_TRUE(holds(sum, "Overall mass balance error =                              0.000000 percent\n"))
        << sum;
    EXPECT_FALSE(summary_test::has_bad_number(sum)) << sum;
}

// The run totals list every store the run's balance counts: summing their
// own lines closes the balance. The pond of the overland-lake example holds
// 100 m3 at the start and the snowmelt example's cells 28.35 m3 of snow
// (3.5 mm over 9 cells of 900 m2); both were counted by the balance but
// missing from its lines.
TEST(SummaryRun, RunTotalsShowTheStartingPondAndSnow)
{
    const struct {
        const char* example;
        const char* project;
        const char* summary;
        const char* soil; // the soil lines of the run
        double initial_hidden;
    } cases[] = {
        {"lake", "lake.prj", "lake.sum", "in soils=", 100.0},
        {"snowmelt", "snowmelt.prj", "snowmelt.sum", "in soil over simple soil depth", 0.0035 * 9 * 900.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.example);
        const example_result r = run_example_variant(c.example, c.project, {}, {c.summary});
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string all = r.files.at(c.summary);
        const std::string sum = all.substr(all.find("SIMULATION TOTALS"));
        auto v = [&](const std::string& label) { return value_after(sum, label); };
        const std::string soil = c.soil;
        double initial = v("Initial volume on surface=") + v("Initial volume in channels=") +
                         v("Initial volume " + soil) + v("Initial volume in groundwater=");
        if (sum.find("Initial volume of snow=") != std::string::npos)
            initial += v("Initial volume of snow=");
        const double final = v("Final volume on surface=") + v("Final volume in channels=") +
                             v("Final volume " + soil) + v("Final volume in groundwater=") +
                             v("Final volume of snow=");
        const double precip = v("Total amount of precip=");
        const double out = v("Total amount of discharge=") + v("Total amount of evaporation=");
        // Two decimals on each of a dozen lines.
        EXPECT_NEAR(initial + precip - out - final, 0.0, 0.04) << sum;
        EXPECT_LT(std::fabs(v("Overall mass balance error =")), 1e-4) << sum;
        // The pond or the snow is among the starting stores.
        EXPECT_GE(initial, c.initial_hidden - 0.01) << sum;
    }
}
