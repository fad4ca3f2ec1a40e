// A pipe network with a 999 outlet into the channel of the channel example:
// what the pipes carry enters the channel node, is reported as drains to
// channels, and the balances close; an outlet without its channel link or
// node stops the run with its lines; a pipe drawing from the outlet takes
// none of the channel's water, and the balances of a run with the
// Sacramento stores count the pipes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "support/test_support.h"

using namespace torva_test;

namespace
{

// A manhole with two grates at row 1, column 2 drains through two 10 m
// pipes to channel link 1, node 3 (the SJUNC row and column of a 999
// outlet are its channel link and node).
const char* const channel_pipes = R"(SJUNC 1 100.15 99.50 1.0 2 1 2 0.6 0.4
SJUNC 2 98.90 99.20 0.0 999 1 3 0 0
CONNECT 1 1 2
SLINK 1 2
NODE 1 100.15 99.50 0 0 1 2 0 0
NODE 2 100.05 99.35 0 0 2 2 0 0
NODE 3 98.90 99.20 0 0 3 3 0 0
PIPE 1 1 0.3 0 0.015 0.013 10 0 0
PIPE 2 1 0.3 0 0.015 0.013 10 0 0
)";

int run_with_pipes(const scratch_dir& dir, const std::string& network, std::string& out,
                   const std::string& extra = "")
{
    for (const char* f :
         {"channel.prj", "channel.msk", "channel.ele", "channel.chn", "channel.gst", "channel.hyd"})
        write_file(dir.file(f), read_file(std::string(TORVA_EXAMPLES) + "/channel/" + f));
    write_file(dir.file("channel.pip"), network);
    write_file(dir.file("channel.prj"),
               read_file(dir.file("channel.prj")) + "STORM_SEWER channel.pip\n" + extra);
    return run_command("cd '" + dir.path() + "' && OMP_NUM_THREADS=1 '" + torva_exe() + "' channel.prj 2>&1",
                       out);
}

double summary_value(const std::string& text, const std::string& label)
{
    const size_t at = text.find(label);
    EXPECT_NE(at, std::string::npos) << label;
    return at == std::string::npos ? NAN : std::atof(text.c_str() + at + label.size());
}

} // namespace

TEST(PipesIntoChannel, OutletFeedsItsChannelNode)
{
    // The storm-sewer step books the outlets with HIGH_HEAD_RELEASE, the
    // channel step without.
    for (const char* extra : {"", "HIGH_HEAD_RELEASE\n"}) {
        scratch_dir dir("pipes_channel");
        std::string out;
        ASSERT_EQ(run_with_pipes(dir, channel_pipes, out, extra), 0) << out;
        const std::string sum = read_file(dir.file("channel.sum"));
        const double captured = summary_value(sum, "Volume of overland to subsurface drains");
        const double to_channels = summary_value(sum, "Volume of subsurface drains to channels");
        EXPECT_GT(captured, 1.0);
        EXPECT_GT(to_channels, 0.9 * captured);
        EXPECT_LE(std::fabs(summary_value(sum, "Subsurface drain mass bal error m^3=")), 0.01 * captured);
        EXPECT_NEAR(summary_value(sum, "volume of superlink to channels:"), to_channels, 0.1) << sum;
        // The channel took the water in: the balances still close.
        EXPECT_LT(std::fabs(summary_value(sum, "Overall mass balance error =")), 0.5) << sum;
        EXPECT_LT(std::fabs(summary_value(sum, "mass conservation error:")), 0.5) << sum;
    }
}

TEST(PipesIntoChannel, OutletWithoutChannelNodeStops)
{
    struct kase {
        const char* position;
        const char* lines;
    };
    for (const kase& k : {kase{"999 0 3", "Superlink outlet channel link not found, at superjunction 2\n"},
                          kase{"999 1 0", "Superlink outlet channel node not found, at superjunction 2\n"}}) {
        scratch_dir dir("pipes_channel_bad");
        std::string network = channel_pipes;
        network.replace(network.find("999 1 3"), 7, k.position);
        std::string out;
        EXPECT_EQ(run_with_pipes(dir, network, out), 1);
        EXPECT_NE(out.find(std::string(k.lines) +
                           "Check your superlink input file to insure that superlink outlets\n"
                           "terminate on stream arcs.\n"),
                  std::string::npos)
            << out;
    }
}

TEST(PipesIntoChannel, PipeDrawingFromTheOutletTakesNoChannelWater)
{
    // One 20 m pipe laid from the outlet at channel node 3 up to the manhole
    // whose slope falls toward the manhole: it draws from the outlet, whose
    // head is held at its invert. It drew the channel node below empty and
    // the run stopped 18 minutes in, blaming the channel's time step; the
    // outlet now gives it only what reaches the outlet, and the pipe keeps
    // what the manhole's grates took.
    const std::string network = "SJUNC 1 100.15 99.50 1.0 2 1 2 0.6 0.4\n"
                                "SJUNC 2 98.90 99.20 0.0 999 1 3 0 0\n"
                                "CONNECT 1 2 1\n"
                                "SLINK 1 1\n"
                                "NODE 1 98.90 99.20 0 0 3 3 0 0\n"
                                "NODE 2 100.15 99.50 0 0 1 2 0 0\n"
                                "PIPE 1 1 0.3 0 0.1 0.013 20 0 0\n";
    scratch_dir dir("pipes_channel_draw");
    std::string out;
    ASSERT_EQ(run_with_pipes(dir, network, out), 0) << out;
    const std::string sum = read_file(dir.file("channel.sum"));
    const double captured = summary_value(sum, "Volume of overland to subsurface drains");
    EXPECT_GT(captured, 1.0);
    EXPECT_DOUBLE_EQ(summary_value(sum, "Volume of subsurface drains to channels"), 0.0) << sum;
    EXPECT_NEAR(summary_value(sum, "Final volume in drains="), captured, 0.01) << sum;
    EXPECT_LT(std::fabs(summary_value(sum, "Overall mass balance error =")), 1e-3) << sum;
    EXPECT_LT(std::fabs(summary_value(sum, "mass conservation error:")), 1e-3) << sum;
}

TEST(PipesIntoChannel, SacramentoBalancesCountThePipes)
{
    // The manhole given a sump 2 m below its pipe keeps what its grates
    // take. The balances of a run with the Sacramento stores left the pipes
    // out: the 1.15 m3 in the drains read as 0.31 percent lost from the
    // event and 3.06 percent from the surface.
    std::string network = channel_pipes;
    network.replace(network.find("SJUNC 1 100.15 99.50"), 20, "SJUNC 1 100.15 97.50");
    scratch_dir dir("pipes_channel_sac");
    write_file(dir.file("sac.par"), "TORVA_SACRAMENTO\nuztwm 20\nuzfwm 20\nuzk 0.3\nzperc 40\nrexp 1.5\n"
                                    "lztwm 100\nlzfsm 50\nlzfpm 100\nlzsk 0.1\nlzpk 0.01\npfree 0.3\nsaved 0\n"
                                    "uztwc 1.0\nuzfwc 0.9\nlztwc 0.5\nlzfsc 0.9\nlzfpc 0.9\n");
    std::string out;
    ASSERT_EQ(run_with_pipes(dir, network, out, "SACRAMENTO sac.par\n"), 0) << out;
    const std::string sum = read_file(dir.file("channel.sum"));
    EXPECT_GT(summary_value(sum, "Final volume in drains="), 1.0) << sum;
    EXPECT_LT(std::fabs(summary_value(sum, "mass conservation error:")), 1e-4) << sum;
    EXPECT_LT(std::fabs(summary_value(sum, "Mass balance error of surface components =")), 1e-4) << sum;
    EXPECT_LT(std::fabs(summary_value(sum, "Overall mass balance error =")), 1e-4) << sum;
}

TEST(PipesIntoChannel, OutletWaterTheChannelHasNotTakenAtTheEndIsCounted)
{
    // An hour of rain under channel steps of 2 s and overland steps of 5 s:
    // the outlet's discharge wakes the channel on the overland interval, so
    // its last step comes before the run's end and the pipes' last 2.5
    // litres wait for it. The run lost them: overall balance 0.003371
    // percent (and with HIGH_HEAD_RELEASE, which books them as the
    // channel's at once, the event's balance 0.003277 percent), exit 0.
    for (const char* extra : {"", "HIGH_HEAD_RELEASE\n"}) {
        scratch_dir dir("pipes_channel_pending");
        std::string out;
        ASSERT_EQ(run_with_pipes(dir, channel_pipes, out, std::string("ST_TIME_STEP 2\n") + extra), 0) << out;
        std::string prj = read_file(dir.file("channel.prj"));
        prj.replace(prj.find("RAIN_DURATION     30"), 20, "RAIN_DURATION     60");
        write_file(dir.file("channel.prj"), prj);
        ASSERT_EQ(run_command("cd '" + dir.path() + "' && OMP_NUM_THREADS=1 '" + torva_exe() +
                                  "' channel.prj 2>&1",
                              out),
                  0)
            << out;
        const std::string sum = read_file(dir.file("channel.sum"));
        EXPECT_GT(summary_value(sum, "Volume of subsurface drains to channels"), 2.0) << sum;
        EXPECT_LT(std::fabs(summary_value(sum, "mass conservation error:")), 5e-7) << extra << sum;
        EXPECT_LT(std::fabs(summary_value(sum, "Overall mass balance error =")), 5e-7) << extra << sum;
    }
}
