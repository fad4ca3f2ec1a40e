// The channel clock between the storms of a long-term run. Its branches on
// a state without links: a lake above its lowest stage keeps a one-minute
// step, a gaining stream the groundwater step, a drained network sleeps on
// the overland clock; rain, an active surface, a network still holding
// water, an event run or a running outlet leave the clock alone. Then a
// whole long-term run with a channel and two storms: the channel keeps
// routing at its step after the surface has dried, falls asleep once it has
// drained, wakes with the next storm, and its balance closes.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "channel/channel_steps.h"
#include "core/model_state.h"
#include "input/time_series.h"
#include "support/example_variant.h"
#include "support/test_support.h"

using namespace torva_test;

namespace
{

constexpr double now = 2451545.5;
constexpr double minute = 60.0 / 86400.0;

struct clock_case {
    const char* name;
    void (*edit)(model_state&);
    double chan_dt, chan_dt_days, chan_next; // expected; the untouched clock is 30 s
    int routing, dry_steps;
};

std::unique_ptr<model_state> dry_spell()
{
    auto s = std::make_unique<model_state>();
    s->long_term = 1;
    s->chan_explicit = 1;
    s->current_time = now;
    s->rain_vol = 100.0;
    s->chan_dt = 30.0;
    s->chan_dt_days = 30.0 / 86400.0;
    s->chan_next = now + s->chan_dt_days;
    s->ov_dt_days = 10.0 / 86400.0;
    s->ov_next = now + 0.5; // the next storm
    s->gw_dt = 900.0;
    s->timestep = 10.0;
    s->chan_routing_active = 1;
    s->num_lakes = 1;
    s->lake_elev.assign(1, 99.0);
    s->minwse.assign(1, 100.0);
    // One trapezoid link of two nodes 10 m apart holding 0.8 m3, below 1 %
    // of the rain.
    s->num_links = 1;
    s->ltype.assign(1, 4);
    s->nx.assign(1, 2);
    s->og_nx1.assign(1, 2);
    s->link_dx.assign(1, 10.0);
    s->area.assign(2, 1, 0.04);
    return s;
}

void lake_up(model_state& s)
{
    s.chan_lakes = 1;
    s.lake_elev[1] = 100.5;
}

// The point-input file gives node 1 of the link 0.05 m3/s.
void point_input(model_state& s)
{
    s.chan_point_on = 1;
    s.node_dim = 3;
    s.chan_point_q.assign(2 * 3 + 1, 0.0);
    s.chan_point_q[1 * 3 + 1] = 0.05;
}

} // namespace

TEST(LongTermChannelClock, BranchesBetweenStorms)
{
    const double untouched_days = 30.0 / 86400.0;
    const clock_case cases[] = {
        {"drained network sleeps", [](model_state&) {}, 30.0, 10.0 / 86400.0, now + 0.5, 0, 1},
        {"lake above its lowest stage", lake_up, 60.0, minute, now + minute, 1, 1},
        {"lake with groundwater halves its step",
         [](model_state& s) {
             lake_up(s);
             s.gw_simulation = 1;
         },
         56.25, 56.25 / 86400.0, now + 56.25 / 86400.0, 1, 1},
        {"lake with constituents keeps the base step",
         [](model_state& s) {
             lake_up(s);
             s.chan_con_trans = 1;
         },
         10.0, 10.0 / 86400.0, now + 10.0 / 86400.0, 1, 1},
        {"gaining stream keeps the groundwater clock", [](model_state& s) { s.stream_gw_status = 1; }, 56.25,
         900.0 / 86400.0, now + 900.0 / 86400.0, 1, 1},
        {"outlet still running", [](model_state& s) { s.qout = 2e-6; }, 30.0, untouched_days,
         now + untouched_days, 1, 1},
        {"no rain yet", [](model_state& s) { s.rain_vol = 0.0; }, 30.0, 10.0 / 86400.0, now + 0.5, 0, 1},
        {"network holds over 1 % of the rain", [](model_state& s) { s.area[2][1] = 0.08; }, 30.0,
         untouched_days, now + untouched_days, 1, 0},
        {"lake seen on an earlier dry step",
         [](model_state& s) {
             lake_up(s);
             s.dry_chan_steps = 3;
         },
         30.0, untouched_days, now + untouched_days, 1, 3},
        {"raining", [](model_state& s) { s.raining = 1, s.dry_chan_steps = 4; }, 30.0, untouched_days,
         now + untouched_days, 1, 0},
        {"surface active", [](model_state& s) { s.surface_active = 1; }, 30.0, untouched_days,
         now + untouched_days, 1, 0},
        {"surface flowing", [](model_state& s) { s.ov_flowing = 1; }, 30.0, untouched_days,
         now + untouched_days, 1, 0},
        {"pipes discharging", [](model_state& s) { s.superlink_chan_flag = 1; }, 30.0, untouched_days,
         now + untouched_days, 1, 0},
        {"event run", [](model_state& s) { s.long_term = 0; }, 30.0, untouched_days, now + untouched_days, 1,
         0},
        {"point input flowing into the drained network", point_input, 30.0, untouched_days,
         now + untouched_days, 1, 1},
        {"held outlet letting water in", [](model_state& s) { s.qout = -2e-6; }, 30.0, untouched_days,
         now + untouched_days, 1, 1},
        {"wave on its way to a dry outlet",
         [](model_state& s) {
             s.qp.assign(2, 1, 0.0);
             s.qp[1][1] = 2e-6;
         },
         30.0, untouched_days, now + untouched_days, 1, 1},
    };
    for (const clock_case& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = dry_spell();
        c.edit(*s);
        longterm_channel_clock(*s);
        longterm_channel_wake(*s); // an awake network is left as it is
        EXPECT_DOUBLE_EQ(s->chan_dt, c.chan_dt);
        EXPECT_DOUBLE_EQ(s->chan_dt_days, c.chan_dt_days);
        EXPECT_DOUBLE_EQ(s->chan_next, c.chan_next);
        EXPECT_EQ(s->chan_routing_active, c.routing);
        EXPECT_EQ(s->dry_chan_steps, c.dry_steps);
    }
}

// A sleeping network wakes with its routing due at once and a step that
// begins one base step back, when the point input began to flow at the
// latest; without a flowing input it sleeps on.
TEST(LongTermChannelClock, PointInputWakesTheSleepingNetwork)
{
    auto s = dry_spell();
    s->dt_days = 10.0 / 86400.0;
    longterm_channel_clock(*s);
    ASSERT_EQ(s->chan_routing_active, 0);
    longterm_channel_wake(*s);
    EXPECT_EQ(s->chan_routing_active, 0);
    EXPECT_DOUBLE_EQ(s->chan_next, now + 0.5);

    point_input(*s);
    longterm_channel_wake(*s);
    EXPECT_EQ(s->chan_routing_active, 1);
    EXPECT_EQ(s->dry_chan_steps, 0);
    EXPECT_DOUBLE_EQ(s->chan_next, now);
    EXPECT_DOUBLE_EQ(s->chan_last, now - 10.0 / 86400.0);
    EXPECT_DOUBLE_EQ(s->chan_dt_days, 30.0 / 86400.0);
}

namespace
{

// The long-term example's plot and weather with a channel along its lower
// row and two one-hour storms of 50 mm/h, on the first and second morning.
void write_longterm_channel_project(const scratch_dir& dir)
{
    for (const char* f :
         {"longterm.msk", "longterm.ele", "longterm.hmet", "longterm_alb.map", "longterm_vh.map",
          "longterm_tc.map", "longterm_cr.map", "longterm_wp.map", "longterm_k.map", "longterm_hc.map",
          "longterm_por.map", "longterm_m0.map", "longterm_pi.map", "longterm_rs.map"})
        write_file(dir.file(f), read_file(std::string(TORVA_EXAMPLES) + "/longterm/" + f));
    std::string prj = read_file(std::string(TORVA_EXAMPLES) + "/longterm/longterm.prj");
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"longterm.pre", "storms.pre"},
                                   {"1998 07 03 12 00", "1998 07 02 12 00"}}) {
        const std::size_t at = prj.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        prj.replace(at, from.size(), to);
    }
    write_file(dir.file("longterm.prj"),
               prj + "CHAN_EXPLIC\nCHANNEL_INPUT      row.chn\nSTREAM_CELL        row.gst\n");
    write_file(dir.file("row.chn"), "TORVA_CHAN\nALPHA 1.0\nBETA 1.0\nTHETA 0.5\nLINKS 1\nMAXNODES 4\n"
                                    "CONNECT 1 0 0\nLINK 1\nTRAPEZOID\nMANNINGS_N 0.035\nDX 30\nNODES 4\n"
                                    "NODE 1\nELEV 999.00\nXSEC\nBOTTOM_WIDTH 1.0\nSIDE_SLOPE 1.0\n"
                                    "BANKFULL_DEPTH 0.5\nNODE 2\nELEV 998.95\nNODE 3\nELEV 998.90\n"
                                    "NODE 4\nELEV 998.85\n");
    write_file(dir.file("row.gst"),
               "GRIDSTREAMFILE\nSTREAMCELLS 3\nCELLIJ 3 1\nNUMNODES 1\nLINKNODE 1 1 1.0\n"
               "CELLIJ 3 2\nNUMNODES 1\nLINKNODE 1 2 1.0\n"
               "CELLIJ 3 3\nNUMNODES 1\nLINKNODE 1 3 1.0\n");
    std::string pre;
    for (int day : {1, 2})
        pre += "EVENT storm\nNRGAG 1\nNRPDS 2\nCOORD 45.0 45.0 \"Gauge A\"\n"
               "GAGES 1998 7 " +
               std::to_string(day) +
               " 6 0   0.0\n"
               "GAGES 1998 7 " +
               std::to_string(day) + " 7 0  50.0\n";
    write_file(dir.file("storms.pre"), pre);
}

double summary_value(const std::string& sum, const std::string& label)
{
    const std::size_t at = sum.rfind(label);
    EXPECT_NE(at, std::string::npos) << label;
    double v = -1e30;
    if (at != std::string::npos) {
        EXPECT_EQ(std::sscanf(sum.c_str() + at + label.size(), "%lf", &v), 1) << label;
    }
    return v;
}

} // namespace

TEST(LongTermChannelClock, ChannelDrainsAfterTheStormThenSleepsUntilTheNext)
{
    scratch_dir dir("ltchan");
    write_longterm_channel_project(dir);
    std::string out;
    ASSERT_EQ(
        run_command("cd '" + dir.path() + "' && OMP_NUM_THREADS=2 '" + torva_exe() + "' longterm.prj 2>&1",
                    out),
        0)
        << out;

    // One progress line per channel time, by elapsed minute.
    int draining = 0, asleep = 0, second_storm = 0;
    for (std::size_t at = out.find("elapsed time"); at != std::string::npos;
         at = out.find("elapsed time", at + 1)) {
        double minutes = -1.0;
        ASSERT_EQ(std::sscanf(out.c_str() + at, "elapsed time %lf", &minutes), 1);
        if (minutes >= 600.0 && minutes <= 750.0) {
            ++draining;
        } else if (minutes > 840.0 && minutes < 1800.0) {
            ++asleep;
        } else if (minutes >= 1800.0 && minutes <= 1810.0) {
            ++second_storm;
        }
    }
    // From 10:00 to 12:30 of the first day the surface is dry but the
    // channel still routes at its one-minute step; by 14:00 it has drained
    // and sleeps until the second storm starts at 06:00 the next day.
    EXPECT_EQ(draining, 151);
    EXPECT_EQ(asleep, 0);
    EXPECT_EQ(second_storm, 11);

    const std::string sum = read_file(dir.file("longterm.sum"));
    const double lateral = summary_value(sum, "Total lateral inflow into channels=");
    const double discharge = summary_value(sum, "Total amount of discharge=");
    const double left = summary_value(sum, "Final volume in channels=");
    EXPECT_GT(lateral, 400.0);
    EXPECT_NEAR(lateral, discharge + left, 0.02);
    EXPECT_LT(left, 0.01 * 810.0);
    EXPECT_NEAR(summary_value(sum, "Overall mass balance error ="), 0.0, 1e-4);
}

// A point input that flows while the drained channel sleeps between the
// storms (0.1 m3/s over the first night's hour from 00:00) is routed: it was
// neither taken nor booked, 360 m3 gone without a word. So is one that flows
// before the first storm (the same hour at 02:00 on 1 July), which the
// channel clock, waiting for that storm, passed over as well.
TEST(LongTermChannelClock, PointInputBetweenStormsIsRouted)
{
    for (const char* day : {"2", "1"}) {
        SCOPED_TRACE(std::string("1998 7 ") + day);
        scratch_dir dir("ltchan_point");
        write_longterm_channel_project(dir);
        const std::string hour = *day == '2' ? " 0 0" : " 2 0";
        const std::string end = *day == '2' ? " 1 0" : " 3 0";
        write_file(dir.file("night.pts"), std::string("NUMPT 1\nPOINT 1 1 0.0\nNRPDS 2\nINPUT 1998 7 ") +
                                              day + hour + "\n0.1\nINPUT 1998 7 " + day + end + "\n0.0\n");
        write_file(dir.file("longterm.prj"),
                   read_file(dir.file("longterm.prj")) + "CHAN_POINT_INPUT   night.pts\n");
        std::string out;
        ASSERT_EQ(run_command("cd '" + dir.path() + "' && OMP_NUM_THREADS=2 '" + torva_exe() +
                                  "' longterm.prj 2>&1",
                              out),
                  0)
            << out;

        const std::string sum = read_file(dir.file("longterm.sum"));
        const double point = summary_value(sum, "Total channel point sources=");
        const double lateral = summary_value(sum, "Total lateral inflow into channels=");
        const double discharge = summary_value(sum, "Total amount of discharge=");
        const double left = summary_value(sum, "Final volume in channels=");
        EXPECT_NEAR(point, 360.0, 0.01);
        EXPECT_NEAR(lateral + point, discharge + left, 0.02);
        EXPECT_NEAR(summary_value(sum, "Overall mass balance error ="), 0.0, 1e-4);
    }
}

// The steady FIRST_ORDER_CHAN_Q inflow flows from the run's start and
// keeps the channel awake between storms: it entered only while the
// storms' runoff had set the routing going (examples/channel_tracer's
// storms.prj, whose light rain the soil takes, routed none of 0.1 m3/s:
// 0 m3 in 130 minutes where 780 m3).
TEST(LongTermChannelClock, FirstOrderInflowFlowsFromTheStartAndBetweenStorms)
{
    scratch_dir dir("ltchan_first");
    write_longterm_channel_project(dir);
    write_file(dir.file("longterm.prj"), read_file(dir.file("longterm.prj")) + "FIRST_ORDER_CHAN_Q 0.01\n");
    std::string out;
    ASSERT_EQ(
        run_command("cd '" + dir.path() + "' && OMP_NUM_THREADS=2 '" + torva_exe() + "' longterm.prj 2>&1",
                    out),
        0)
        << out;
    // The run's length from its last progress line (elapsed minutes).
    double minutes = -1.0;
    const std::size_t last = out.rfind("elapsed time");
    ASSERT_NE(last, std::string::npos) << out;
    ASSERT_EQ(std::sscanf(out.c_str() + last, "elapsed time %lf", &minutes), 1);

    const std::string sum = read_file(dir.file("longterm.sum"));
    const double point = summary_value(sum, "Total channel point sources=");
    const double lateral = summary_value(sum, "Total lateral inflow into channels=");
    const double discharge = summary_value(sum, "Total amount of discharge=");
    const double left = summary_value(sum, "Final volume in channels=");
    // 0.01 m3/s from the start to the last progress line, within a step
    // (60 s) and a half.
    EXPECT_NEAR(point, 0.01 * minutes * 60.0, 0.01 * 90.0) << minutes;
    EXPECT_NEAR(lateral + point, discharge + left, 0.02);
    EXPECT_NEAR(summary_value(sum, "Overall mass balance error ="), 0.0, 1e-4);
}

// A held outlet's depth series that moves wakes the sleeping network, and
// keeps awake a network it is about to move at the next base step; level
// with the series, the network sleeps on.
TEST(LongTermChannelClock, HeldOutletSeriesWakesTheSleepingNetwork)
{
    time_series tide;
    tide.times = {now - 1.0, now + 0.1, now + 0.2};
    tide.values = {0.0, 0.0, 0.3};
    tide.count = 3;
    const auto held = [&](double at) {
        auto s = dry_spell();
        s->dt_days = 10.0 / 86400.0;
        s->current_time = at;
        s->head_bound = 1;
        s->bound_series = &tide;
        s->chan_depth.assign(2, 1, 0.0);
        return s;
    };
    auto s = held(now);
    longterm_channel_clock(*s);
    ASSERT_EQ(s->chan_routing_active, 0);
    longterm_channel_wake(*s);
    EXPECT_EQ(s->chan_routing_active, 0);
    s->current_time = now + 0.15;
    longterm_channel_wake(*s);
    EXPECT_EQ(s->chan_routing_active, 1);
    EXPECT_DOUBLE_EQ(s->chan_next, now + 0.15);
    EXPECT_DOUBLE_EQ(s->chan_last, now + 0.15 - 10.0 / 86400.0);

    // The series leaves the node's depth within the next base step.
    s = held(now + 0.1);
    longterm_channel_clock(*s);
    EXPECT_EQ(s->chan_routing_active, 1);
}

// A long-term run whose outlet is held routes from its start: a tide of
// 0.2 m at the outlet node from 02:00 to 03:00 on 1 July, before the first
// storm at 06:00, fills the link level with it, 15.675 m3 (depths of 0.1,
// 0.15 and 0.2 m over its three nodes of 30 m, 1 m wide with 1:1 sides),
// which the storm starts with. The channel clock waited for the storm, and
// the storm started with the node still at the run's first depth of 0 m.
TEST(LongTermChannelClock, HeldOutletSeriesFillsTheNetworkBeforeTheFirstStorm)
{
    scratch_dir dir("ltchan_tide");
    write_longterm_channel_project(dir);
    write_file(dir.file("tide.ts"), "TORVA_TS\ntide\nABSOLUTE\n1998 7 1 0 0 0.0\n1998 7 1 2 0 0.0\n"
                                    "1998 7 1 3 0 0.2\n1998 7 4 0 0 0.2\nEND_TS\n");
    std::string prj = read_file(dir.file("longterm.prj"));
    const std::size_t end = prj.find("1998 07 02 12 00");
    ASSERT_NE(end, std::string::npos);
    prj.replace(end, 16, "1998 07 01 06 30");
    write_file(dir.file("longterm.prj"), prj + "TIME_SERIES_FILE tide.ts\nHEAD_BOUND\nBOUND_TS tide\n");
    std::string out;
    ASSERT_EQ(
        run_command("cd '" + dir.path() + "' && OMP_NUM_THREADS=2 '" + torva_exe() + "' longterm.prj 2>&1",
                    out),
        0)
        << out;
    const std::string sum = read_file(dir.file("longterm.sum"));
    const std::size_t event = sum.find("initial volume in channels:");
    ASSERT_NE(event, std::string::npos);
    double initial = -1.0;
    ASSERT_EQ(std::sscanf(sum.c_str() + event, "initial volume in channels: %lf", &initial), 1);
    EXPECT_NEAR(initial, 15.675, 0.06);
    EXPECT_NEAR(summary_value(sum, "Overall mass balance error ="), 0.0, 1e-4);
}

// A point input's wave still on its way down the reach when the input stops
// keeps the channel awake until it has passed: the outlet, not yet reached,
// let a network holding 300 m3 fall asleep. examples/channel_tracer's reach
// of 1,000 m from 06:00, fed 1 m3/s for five minutes from 07:00 (its storms
// the soil takes), held the 300 m3 to the end at 15:30 and discharged none.
TEST(LongTermChannelClock, WaveOnItsWayKeepsTheChannelAwake)
{
    const file_edits edits = {
        {"pulse.pts", whole("NUMPT 1\nPOINT 1 1 0.0\nNRPDS 2\nINPUT 2000 01 01 07 00\n1.0\n"
                            "INPUT 2000 01 01 07 05\n0.0\n")},
        {"storms.prj", [](std::string t) {
             for (const char* card : {"OV_CON_TRANS", "CHAN_CON_TRANS", "CHAN_DECAY_COEF"})
                 t = drop_card(card)(t);
             t = set_card("CHAN_POINT_INPUT", "pulse.pts")(t);
             return replaced("START_TIME        12 00", "START_TIME        06 00")(t);
         }}};
    const example_result r = run_example_variant("channel_tracer", "storms.prj", edits, {"storms.sum"});
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string& sum = r.files.at("storms.sum");
    const double point = summary_value(sum, "Total channel point sources=");
    const double discharge = summary_value(sum, "Total amount of discharge=");
    const double left = summary_value(sum, "Final volume in channels=");
    EXPECT_NEAR(point, 300.0, 0.01);
    EXPECT_NEAR(discharge + left, 300.0, 0.02);
    EXPECT_LT(left, 5.0);
    EXPECT_NEAR(summary_value(sum, "Overall mass balance error ="), 0.0, 1e-4);
}

// A structure's scheduled release that starts while the network sleeps wakes
// it. examples/structure run long-term from 06:00 to 15:30 with its weir
// made a release of 0.05 m3/s from 09:00 to 10:00, the reach above it filled
// with 300 m3 by a point input at 06:30 (0.5 m3/s for ten minutes) and a
// storm at 12:00 that the soil takes: the release passes 180 m3, which the
// reach below carries to the outlet. The still pool let the network sleep,
// nothing woke it, and the run ended with the 300 m3 held above the
// structure and none discharged.
TEST(LongTermChannelClock, ScheduledReleaseWakesTheSleepingNetwork)
{
    const std::string grid = "north: 30.00\nsouth: 0.00\neast: 50.00\nwest: 0.00\nrows: 3\ncols: 5\n";
    const auto uniform = [&](const char* v) {
        std::string g = grid;
        for (int r = 0; r < 3; ++r)
            g += std::string(v) + " " + v + " " + v + " " + v + " " + v + "\n";
        return g;
    };
    file_edits edits = {
        {"structure.chn", replaced("STRUCTTYPE WEIR", "STRUCTTYPE SCHEDULED_RELEASE rel")},
        {"rel.ts", whole("TORVA_TS\nrel\nABSOLUTE\n2000 1 1 0 0 0.0\n2000 1 1 9 0 0.0\n2000 1 1 9 0 0.05\n"
                         "2000 1 1 10 0 0.05\n2000 1 1 10 0 0.0\n2000 1 2 0 0 0.0\nEND_TS\n")},
        {"fill.pts", whole("NUMPT 1\nPOINT 1 1 0.0\nNRPDS 2\nINPUT 2000 01 01 06 30\n0.5\n"
                           "INPUT 2000 01 01 06 40\n0.0\n")},
        {"storms.hmet", whole(read_file(std::string(TORVA_EXAMPLES) + "/channel_tracer/storms.hmet"))},
        {"storms.pre", whole("EVENT storm\nNRGAG 1\nNRPDS 2\nCOORD 25.0 15.0 \"Gauge A\"\n"
                             "RATES 2000 1 1 12 0 0.1\nRATES 2000 1 1 12 10 0.0\n")},
        {"structure.prj", [](std::string t) {
             for (const char* card : {"TOT_TIME", "PRECIP_UNIF", "RAIN_INTENSITY", "RAIN_DURATION", "START_TIME"})
                 t = drop_card(card)(t);
             t = set_card("CHAN_POINT_INPUT", "fill.pts")(t);
             return t + "TIME_SERIES_FILE rel.ts\nSTART_TIME 06 00\nEND_TIME 2000 01 01 15 30\nLONG_TERM\n"
                        "LATITUDE 40.0\nLONGITUDE -105.0\nGMT -7\nPRECIP_FILE storms.pre\n"
                        "HMET_KTR storms.hmet\nET_CALC_DEARDORFF\nALBEDO alb.map\nINF_REDIST\n"
                        "CONDUCTIVITY k.map\nCAPILLARY hc.map\nPOROSITY por.map\nMOISTURE m0.map\n"
                        "PORE_INDEX pi.map\nRESIDUAL_SAT rs.map\nSOIL_MOIST_DEPTH 1.0\nTOP_LAYER_DEPTH 0.2\n";
         }}};
    const char* const maps[][2] = {{"alb.map", "0.2"}, {"k.map", "2.0"},   {"hc.map", "11.0"},
                                   {"por.map", "0.45"}, {"m0.map", "0.15"}, {"pi.map", "0.25"},
                                   {"rs.map", "0.05"}};
    for (const auto& m : maps)
        edits.push_back({m[0], whole(uniform(m[1]))});
    const example_result r = run_example_variant("structure", "structure.prj", edits, {"structure.sum"});
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string& sum = r.files.at("structure.sum");
    EXPECT_NEAR(summary_value(sum, "Total channel point sources="), 300.0, 0.01);
    EXPECT_NEAR(summary_value(sum, "Total amount of discharge="), 180.0, 0.05);
    EXPECT_NEAR(summary_value(sum, "Final volume in channels="), 120.0, 0.05);
    EXPECT_NEAR(summary_value(sum, "Overall mass balance error ="), 0.0, 1e-4);
}

// Water on a surface woken between storms wakes the sleeping channel: the
// runoff that reaches the stream cells is taken and routed at once. The
// long-term plot with its channel, fed 0.05 m3/s on its north-west cell
// from 18:00 to 20:00 on 1 July (360 m3) while the channel slept after the
// first storm, against the same run kept awake by a trickle of
// FIRST_ORDER_CHAN_Q. Before, the runoff waited on the stream cells for the
// second storm: 77.57 m3 on the surface at the end where 19.12, 493.31 m3
// infiltrated where 414.98, 586.07 m3 into the channel where 727.94.
TEST(LongTermChannelClock, WaterOnAWokenSurfaceWakesTheSleepingChannel)
{
    const auto run = [](bool awake) {
        scratch_dir dir(awake ? "ltchan_bc_awake" : "ltchan_bc");
        write_longterm_channel_project(dir);
        char rows[256];
        std::snprintf(rows, sizeof rows, "%-6d%-80s%s\n%-6d%-80s%s\n", 1, "none", "0 0", 2, "inflow", "5 1");
        write_file(dir.file("bc.cmt"), std::string("TORVA_INDEX_MAP_TABLES\nINDEX_MAP  bc.idx  \"Boundaries\"\n\n"
                                                   "TIME_SERIES_INDEX\nNUM_IDS 1\nID    NAME\n1     inflow\n\n"
                                                   "OVERLAND_BOUNDARY \"Boundaries\"\nNUM_IDS 2\nID    "
                                                   "DESCRIPTION\n") +
                                           rows);
        write_file(dir.file("bc.idx"), "north: 90.00\nsouth: 0.00\neast: 90.00\nwest: 0.00\nrows: 3\ncols: 3\n"
                                       "2 1 1\n1 1 1\n1 1 1\n");
        write_file(dir.file("bc.ts"), "TORVA_TS\ninflow\nABSOLUTE\n1998 7 1 18 0 0.0\n1998 7 1 18 1 0.05\n"
                                      "1998 7 1 20 0 0.05\n1998 7 1 20 1 0.0\nEND_TS\n");
        write_file(dir.file("longterm.prj"), read_file(dir.file("longterm.prj")) +
                                                 "TIME_SERIES_FILE bc.ts\nMAPPING_TABLE bc.cmt\nOV_BOUNDARY\n" +
                                                 (awake ? "FIRST_ORDER_CHAN_Q 0.000001\n" : ""));
        std::string out;
        EXPECT_EQ(run_command("cd '" + dir.path() + "' && OMP_NUM_THREADS=2 '" + torva_exe() +
                                  "' longterm.prj 2>&1",
                              out),
                  0)
            << out;
        return read_file(dir.file("longterm.sum"));
    };
    const std::string asleep = run(false);
    const std::string awake = run(true);
    EXPECT_NEAR(summary_value(asleep, "Volume gained from specified discharge boundary:"), 360.0, 0.01);
    for (const char* label : {"Final volume on surface=", "Final volume in channels=",
                              "Total amount of infiltration=", "Total lateral inflow into channels="}) {
        SCOPED_TRACE(label);
        EXPECT_NEAR(summary_value(asleep, label), summary_value(awake, label), 0.011);
    }
    EXPECT_NEAR(summary_value(asleep, "Overall mass balance error ="), 0.0, 1e-4);
}
