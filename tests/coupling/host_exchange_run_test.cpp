// Whole runs inside the host environment: the infiltration plot under two
// storms two days apart, exchanging its soil moisture grid with the co-run
// model through the "exchange/" folder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "support/example_variant.h"
#include "support/test_support.h"

using namespace torva_test;

namespace
{

const char* const plot_files[] = {"infil.msk",   "infil.ele",    "infil_hc.map",
                                  "infil_k.map", "infil_m0.map", "infil_por.map"};

// Two 90-minute storms of 50 mm/h, on 1 and 3 June 2000 at noon.
const char* const two_storms = "EVENT first\nNRGAG 1\nNRPDS 2\nCOORD 45.0 45.0 \"Gauge A\"\n"
                               "RATES 2000 6 1 12 0 50.0\nRATES 2000 6 1 13 30 0.0\n"
                               "EVENT second\nNRGAG 1\nNRPDS 2\nCOORD 45.0 45.0 \"Gauge A\"\n"
                               "RATES 2000 6 3 12 0 50.0\nRATES 2000 6 3 13 30 0.0\n";

// The example's project with the storms of the rain file and the given
// host cards.
std::string project(const std::string& host_cards)
{
    std::string p = read_file(std::string(TORVA_EXAMPLES) + "/infil/infil.prj");
    const auto replace_line = [&](const std::string& card, const std::string& by) {
        const size_t at = p.find("\n" + card) + 1;
        p.replace(at, p.find('\n', at) + 1 - at, by);
    };
    replace_line("PRECIP_UNIF", "PRECIP_FILE infil.pre\n");
    replace_line("RAIN_INTENSITY", "");
    replace_line("RAIN_DURATION", "");
    replace_line("START_DATE", "START_DATE 2000 06 01\n");
    return p + "QNT\nZEBO zebo.ctl\n" + host_cards;
}

struct plot {
    scratch_dir dir{"host_run"};
    plot()
    {
        for (const char* f : plot_files)
            write_file(dir.file(f), read_file(std::string(TORVA_EXAMPLES) + "/infil/" + f));
        write_file(dir.file("infil.pre"), two_storms);
        run_command("mkdir '" + dir.file("exchange") + "'", log);
    }
    int run(const std::string& host_cards)
    {
        write_file(dir.file("p.prj"), project(host_cards));
        return run_command("cd '" + dir.path() + "' && OMP_NUM_THREADS=1 '" + torva_exe() + "' p.prj 2>&1",
                           log);
    }
    bool logged(const std::string& text) const { return log.find(text) != std::string::npos; }
    // Sum of the outlet discharges of the hydrograph.
    double outflow_sum() const
    {
        std::istringstream in(read_file(dir.file("infil.otl")));
        double t, q, sum = 0.0;
        while (in >> t >> q)
            sum += q;
        return sum;
    }
    std::string log;
};

// The example's initial moisture grid with every cell set to the value.
std::string moisture_grid(const std::string& value)
{
    std::istringstream in(read_file(std::string(TORVA_EXAMPLES) + "/infil/infil_m0.map"));
    std::string line, grid;
    for (int n = 0; std::getline(in, line); ++n) {
        if (n >= 6) {
            std::string row;
            std::istringstream cells(line);
            std::string cell;
            while (cells >> cell)
                row += value + " ";
            line = row;
        }
        grid += line + "\n";
    }
    return grid;
}

} // namespace

TEST(HostExchangeRun, OneRunJumpsFromTheFirstStormToTheSecondAndEndsWithTheEndMark)
{
    plot p;
    ASSERT_EQ(p.run("MOIST_TO_ZEBO moist.asc\nMOIST_FROM_ZEBO moist.asc\n"), 0) << p.log;
    // The first storm ends and the clocks jump straight to the second.
    const size_t end1 = p.log.find("finished event");
    ASSERT_NE(end1, std::string::npos) << p.log;
    const size_t jump = p.log.find("event  2 elapsed time  2880.00   6/03/2000 12:00:00");
    ASSERT_NE(jump, std::string::npos) << p.log;
    EXPECT_EQ(p.log.find("event  1 elapsed", end1), p.log.find("event  1 elapsed time  2879.83"));
    // Maps are read back after the first storm only.
    const size_t back = p.log.find("reading ZEBO exchange maps\n");
    EXPECT_NE(back, std::string::npos);
    EXPECT_EQ(p.log.find("reading ZEBO exchange maps\n", back + 1), std::string::npos);
    EXPECT_EQ(read_file(p.dir.file("exchange/zebo.ctl")), "999 999\n");
    EXPECT_EQ(read_file(p.dir.file("exchange/moist.asc")).substr(0, 7), "north: ");
    EXPECT_FALSE(p.logged("LONG_TERM")) << "the plot is an event project";
}

// Under QNT the host drives the events and LONG_TERM is switched off, so the
// long-term example's hourly weather gives no evapotranspiration (71.24 m3
// over its two and a half days without QNT). A project that gave LONG_TERM
// now hears of it; it was switched off without a word.
TEST(HostExchangeRun, ALongTermProjectIsToldThatTheHostSwitchesLongTermOff)
{
    const example_result r =
        run_example_variant("longterm", "longterm.prj",
                            {{"longterm.prj", appended("QNT\nZEBO zebo.ctl\nMOIST_TO_ZEBO moist.asc\n")},
                             {"exchange/keep", whole("")}},
                            {"longterm.sum"});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(
        r.output.find("Warning: under QNT the host environment runs the events one by one and LONG_TERM is "
                      "switched off: the hourly weather is not used, so no evapotranspiration or snow is "
                      "computed, and the run starts at its first event.\n"),
        std::string::npos)
        << r.output;
    const std::string& sum = r.files.at("longterm.sum");
    const std::string label = "Total amount of evaporation=";
    const size_t at = sum.find(label);
    ASSERT_NE(at, std::string::npos) << sum;
    EXPECT_EQ(std::strtod(sum.c_str() + at + label.size(), nullptr), 0.0);
}

// QNT_EVENT_NUM 0 lists the starts of the rain file's events for the host
// and ends the run before its first step: the list replaces the one an
// earlier call left (it was held back with the outputs of a run that
// stops while it is set up, and dropped, while the run said it wrote it).
TEST(HostExchangeRun, EventNumberZeroListsTheEventsOverAnEarlierList)
{
    plot p;
    write_file(p.dir.file("exchange/QNT_PRECIP.SUM"), "1\n1999  7  1  0  0\n");
    EXPECT_EQ(p.run("QNT_EVENT_NUM 0\n"), 1) << p.log;
    EXPECT_TRUE(p.logged("TORVA wrote precipitation data event summary to file: exchange/QNT_PRECIP.SUM\n"))
        << p.log;
    EXPECT_EQ(read_file(p.dir.file("exchange/QNT_PRECIP.SUM")), "2\n2000  6  1 12  0\n2000  6  3 12  0\n");
    EXPECT_FALSE(file_exists(p.dir.file("exchange/QNT_PRECIP.SUM.tmp")));
}

TEST(HostExchangeRun, EventCallsWriteTheDayNumbersAndTheNextCallTakesTheCoRunMoisture)
{
    plot p;
    ASSERT_EQ(p.run("QNT_EVENT_NUM 1\nMOIST_TO_ZEBO moist.asc\n"), 0) << p.log;
    EXPECT_TRUE(p.logged("End of QNT event 1\n")) << p.log;
    EXPECT_FALSE(p.logged("event  2 elapsed"));
    // 13:30 on 1 June 2000 is day 153, noon on 3 June day 155.
    EXPECT_EQ(read_file(p.dir.file("exchange/zebo.ctl")), "153 155\n");
    // The first storm fell on the example's moisture, 0.15.
    const double dry = p.outflow_sum();

    // The co-run model hands back a wetter soil for the second storm, the
    // same storm as the first: less soaks in and more runs off.
    write_file(p.dir.file("exchange/moist.asc"), moisture_grid("0.40"));
    ASSERT_EQ(p.run("QNT_EVENT_NUM 2\nZEBO_FIRST\nMOIST_FROM_ZEBO moist.asc\n"), 0) << p.log;
    EXPECT_TRUE(p.logged("event  2 elapsed time     0.00   6/03/2000 12:00:00")) << p.log;
    EXPECT_TRUE(p.logged("End of QNT event 2\n"));
    EXPECT_EQ(read_file(p.dir.file("exchange/zebo.ctl")), "999 999\n");
    const double wet = p.outflow_sum();
    EXPECT_GT(dry, 0.0);
    EXPECT_GT(wet, 1.5 * dry) << dry << " " << wet;

    // A missing grid stops the call with its message.
    std::remove(p.dir.file("exchange/moist.asc").c_str());
    EXPECT_EQ(p.run("QNT_EVENT_NUM 2\nZEBO_FIRST\nMOIST_FROM_ZEBO moist.asc\n"), 1);
    EXPECT_TRUE(p.logged("1 Can't open soil moisture exchange file exchange/moist.asc for reading\n"))
        << p.log;
}

// A grid the co-run model wrote before the first event is held to the range
// of the parameter grid it replaces: a soil moisture above 1 was taken and
// stopped the run at its first infiltration step, naming only the cell.
TEST(HostExchangeRun, AFirstGridOutOfRangeStopsTheCallBeforeItRuns)
{
    plot p;
    write_file(p.dir.file("exchange/moist.asc"), moisture_grid("1.5"));
    EXPECT_EQ(p.run("QNT_EVENT_NUM 2\nZEBO_FIRST\nMOIST_FROM_ZEBO moist.asc\n"), 1);
    EXPECT_TRUE(p.logged("Error: file exchange/moist.asc, row 1, column 1 (cell 1): the initial soil moisture 1.5 "
                         "lies outside 0 to 1.\n"))
        << p.log;
    EXPECT_FALSE(p.logged("Running....")) << p.log;
    EXPECT_FALSE(p.logged("cannot infiltrate")) << p.log;
}

// A conductivity the co-run model hands back after an event is held to the
// range of the conductivity grid, as the first one is: a negative one was
// taken and stopped the next storm at its first infiltration step, naming
// only the cell.
TEST(HostExchangeRun, AConductivityReadBackOutOfRangeStopsTheRunNamingTheFile)
{
    plot p;
    write_file(p.dir.file("exchange/ksat.asc"), moisture_grid("-2"));
    EXPECT_EQ(p.run("KSAT_FROM_ZEBO ksat.asc\n"), 1) << p.log;
    EXPECT_TRUE(p.logged("reading ZEBO exchange maps\n")) << p.log;
    EXPECT_TRUE(p.logged("Error: file exchange/ksat.asc, row 1, column 1 (cell 1): the saturated conductivity "
                         "(cm/h) -2"))
        << p.log;
    EXPECT_FALSE(p.logged("event  2 elapsed")) << p.log;
}

// A jump to the next storm starts it from the water the first left on the
// plot (337.0 m3 ponded), and the Green-Ampt suction of the second storm
// follows the soil moisture the co-run model hands back. The second
// storm's balance read -44.94 percent, the ponded water uncounted, and a
// moisture of 0.40 read back ran off as the example's 0.15 does (77.6 m3).
TEST(HostExchangeRun, TheNextStormStartsFromThePondedWaterAndTheMoistureReadBack)
{
    plot p;
    write_file(p.dir.file("exchange/same.asc"), moisture_grid("0.15"));
    write_file(p.dir.file("exchange/wet.asc"), moisture_grid("0.40"));
    double discharge[2] = {};
    for (int k = 0; k < 2; ++k) {
        ASSERT_EQ(p.run(std::string("MOIST_FROM_ZEBO ") + (k == 0 ? "same.asc\n" : "wet.asc\n")), 0) << p.log;
        const std::string sum = read_file(p.dir.file("infil.sum"));
        const std::string mark = "TORVA EVENT RUNOFF SIMULATION SUMMARY";
        const size_t second = sum.find(mark, sum.find(mark) + 1);
        ASSERT_NE(second, std::string::npos) << sum;
        const std::string first_event = sum.substr(0, second), second_event = sum.substr(second);
        const double left = number_after(first_event, "volume remaining on surface:");
        EXPECT_GT(left, 300.0) << first_event;
        EXPECT_DOUBLE_EQ(number_after(second_event, "initial volume of overland flow:"), left);
        for (const std::string* event : {&first_event, &second_event})
            EXPECT_LT(std::fabs(number_after(*event, "mass conservation error:")), 1e-4) << *event;
        EXPECT_LT(std::fabs(number_after(sum, "Overall mass balance error =")), 1e-4) << sum;
        discharge[k] = number_after(second_event, "volume of discharge:");
    }
    // The wetter soil takes in less of the second storm.
    EXPECT_GT(discharge[1], discharge[0] + 50.0) << discharge[0] << " " << discharge[1];
}

// A host's jump to the next storm starts the channel empty: what the first
// storm left in the ditch leaves the run, and the summary books it. It went
// without a line: examples/channel under two storms an hour and a half
// apart lost the 2.22 m3 its ditch held, overall balance 2.96 percent,
// exit 0.
TEST(HostExchangeRun, TheChannelWaterAJumpClearsLeavesTheRunOnItsOwnLine)
{
    const std::string storms = "EVENT first\nNRGAG 1\nNRPDS 2\nCOORD 25.0 15.0 \"Gauge A\"\n"
                               "RATES 2000 6 1 12 0 50.0\nRATES 2000 6 1 12 30 0.0\n"
                               "EVENT second\nNRGAG 1\nNRPDS 2\nCOORD 25.0 15.0 \"Gauge A\"\n"
                               "RATES 2000 6 1 14 0 50.0\nRATES 2000 6 1 14 30 0.0\n";
    const example_result r = run_example_variant(
        "channel", "channel.prj",
        {{"channel.prj", replaced("PRECIP_UNIF", "PRECIP_FILE c.pre")},
         {"channel.prj", replaced("RAIN_INTENSITY    50.0\n", "")},
         {"channel.prj", replaced("RAIN_DURATION     30\n", "")},
         {"channel.prj", replaced("START_DATE        2000 01 01", "START_DATE 2000 06 01")},
         {"channel.prj", appended("QNT\nZEBO zebo.ctl\n")},
         {"c.pre", whole(storms)},
         {"exchange/zebo.ctl", whole("")}},
        {"channel.sum"});
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string& sum = r.files.at("channel.sum");
    const std::string mark = "TORVA EVENT RUNOFF SIMULATION SUMMARY";
    const size_t second = sum.find(mark, sum.find(mark) + 1);
    ASSERT_NE(second, std::string::npos) << sum;
    const double left = number_after(sum.substr(0, second), "final volume in channels (cu. m):");
    EXPECT_GT(left, 1.0) << sum;
    EXPECT_EQ(number_after(sum.substr(second), "initial volume in channels:"), 0.0);
    EXPECT_NEAR(number_after(sum, "Volume emptied from channels at event starts="), left, 0.051) << sum;
    EXPECT_LT(std::fabs(number_after(sum, "Overall mass balance error =")), 1e-4) << sum;
    EXPECT_LT(std::fabs(number_after(sum, "Mass balance error of surface components =")), 1e-4) << sum;
}
