// The link/node file writers: header items and the entries of lake,
// structure and channel links in the three modes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "output/linknode_writers.h"
#include "support/example_variant.h"

namespace
{

std::string written(void (*body)(std::FILE*))
{
    std::FILE* fp = std::tmpfile();
    body(fp);
    std::rewind(fp);
    std::string text;
    char buf[512];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, fp)) > 0)
        text.append(buf, n);
    std::fclose(fp);
    return text;
}

} // namespace

TEST(LinknodeWriters, HeaderFields)
{
    EXPECT_EQ(written([](std::FILE* fp) { write_linknode_header(fp, 1, 3, 15, 6, 7, 3, 2010, 6, 30); }),
              "TORVA_LINKNODE_STREAM_FLOW\nNUM_LINKS     3\nTIME_STEP     15\nNUM_TS        6\n"
              "START_TIME     7  3 2010  6 30  0\n");
    // A kind outside 0..31 writes no kind line.
    EXPECT_EQ(written([](std::FILE* fp) {
                  write_linknode_header(fp, 40, 1, 1, 1, 1, 1, 2000, 0, 0);
              }).rfind("NUM_LINKS", 0),
              0u);
}

// TIME_STEP holds whole minutes. A hydrograph interval of other length is
// named at start-up with what the header then reads (the interval cut to
// its minutes), and the files are written as before; whole minutes say
// nothing. examples/network writes CHAN_DISCHARGE over 120 minutes at its
// hydrograph interval.
TEST(LinknodeWriters, AnIntervalOfOtherThanWholeMinutesIsNamed)
{
    using namespace torva_test;
    const struct {
        const char* timestep;
        const char* hyd_freq;
        const char* header; // TIME_STEP and NUM_TS as written
        const char* warning;
    } cases[] = {
        {"5", "0.5", "TIME_STEP     0\nNUM_TS        0\n",
         "Warning: the link/node files (CHAN_DISCHARGE) give their interval as whole minutes, and "
         "HYD_FREQ 0.5 with TIMESTEP 5 writes a step every 30 s: their header reads TIME_STEP 0 and "
         "NUM_TS 0, while their steps lie 30 s apart."},
        // 5 minutes of 7 s steps: 42 steps, 294 s.
        {"7", "5", "TIME_STEP     4\nNUM_TS        30\n",
         "Warning: the link/node files (CHAN_DISCHARGE) give their interval as whole minutes, and "
         "HYD_FREQ 5 with TIMESTEP 7 writes a step every 294 s: their header reads TIME_STEP 4 and "
         "NUM_TS 30, while their steps lie 294 s apart."},
        {"5", "5", "TIME_STEP     5\nNUM_TS        24\n", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("TIMESTEP ") + c.timestep + ", HYD_FREQ " + c.hyd_freq);
        const example_result r = run_example_variant("network", "network.prj",
                                                     {{"network.prj", set_card("TIMESTEP", c.timestep)},
                                                      {"network.prj", set_card("HYD_FREQ", c.hyd_freq)}},
                                                     {"network.cdq"});
        ASSERT_EQ(r.status, 0) << r.output;
        if (c.warning)
            EXPECT_NE(r.output.find(c.warning), std::string::npos) << r.output;
        else
            EXPECT_EQ(r.output.find("link/node files"), std::string::npos) << r.output;
        EXPECT_NE(r.files.at("network.cdq").find(c.header), std::string::npos);
    }

    // The nutrient module's channel files step at the map interval: MAP_FREQ
    // 5 of 7 s steps in examples/nutrients' 25-minute channel run.
    const example_result r = run_example_variant(
        "nutrients", "channel.prj", {{"channel.prj", set_card("TIMESTEP", "7")}}, {"channel.tn"});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find(
                  "Warning: the link/node files (TOTAL_CHAN_N, TOTAL_CHAN_KN, TOTAL_CHAN_P, OUT_ST_NO2, "
                  "OUT_ST_NO3, OUT_ST_OP, OUT_ST_DP) give their interval as whole minutes, and MAP_FREQ 5 "
                  "with TIMESTEP 7 writes a step every 294 s: their header reads TIME_STEP 4 and "
                  "NUM_TS 6, while their steps lie 294 s apart."),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.files.at("channel.tn").find("TIME_STEP     4\nNUM_TS        6\n"), std::string::npos);
}

// NUM_TS counts the steps the run will write where that is known at
// start-up: an END_TIME before TOT_TIME ends the run there, and the header
// says so. examples/network (120 minutes, HYD_FREQ 5) stopped at 12:30 wrote
// NUM_TS 24 above 7 steps, and the nutrient channel totals of
// examples/nutrients (25 minutes, MAP_FREQ 5) stopped at 12:15 NUM_TS 5
// above 3. Each file now reads as the run of that length by TOT_TIME writes
// it.
TEST(LinknodeWriters, TheStepCountStopsAtEndTime)
{
    using namespace torva_test;
    const struct {
        const char* example;
        const char* file;
        const char* end_time;
        const char* minutes;
        const char* header;
        int steps; // TS blocks written
    } cases[] = {
        {"network", "network.cdq", "END_TIME 2000 01 01 12 30\n", "30", "TIME_STEP     5\nNUM_TS        6\n",
         7},
        {"nutrients", "channel.tn", "END_TIME 2000 06 01 12 15\n", "15", "TIME_STEP     5\nNUM_TS        3\n",
         3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.example);
        const std::string prj =
            std::string(c.example == std::string("network") ? "network" : "channel") + ".prj";
        const example_result stopped =
            run_example_variant(c.example, prj, {{prj, appended(c.end_time)}}, {c.file});
        const example_result shorter =
            run_example_variant(c.example, prj, {{prj, set_card("TOT_TIME", c.minutes)}}, {c.file});
        ASSERT_EQ(stopped.status, 0) << stopped.output;
        ASSERT_EQ(shorter.status, 0) << shorter.output;
        const std::string& text = stopped.files.at(c.file);
        EXPECT_NE(text.find(c.header), std::string::npos) << text.substr(0, 200);
        int steps = 0;
        for (std::size_t at = text.find("\nTS "); at != std::string::npos; at = text.find("\nTS ", at + 1))
            ++steps;
        EXPECT_EQ(steps, c.steps);
        EXPECT_EQ(text, shorter.files.at(c.file));
    }
}

TEST(LinknodeWriters, LakeStructureAndChannelEntries)
{
    // Link 1 lake (lake 1 at 101.5), link 2 structure, link 3 a channel of two
    // valued nodes written with three entries.
    static ivec valued, entries, ltype, lakes;
    static dmat first, second;
    static dvec lake_values;
    valued.assign(3, 0);
    entries.assign(3, 0);
    ltype.assign(3, 0);
    lakes.assign(3, 0);
    first.assign(3, 3, 0.0);
    second.assign(3, 3, 0.0);
    lake_values.assign(1, 101.5);
    ltype[1] = 32;
    lakes[1] = 1;
    ltype[2] = 64;
    first[1][2] = 0.25;
    ltype[3] = 4;
    valued[3] = 2;
    entries[3] = 3;
    first[1][3] = 2.0;
    first[2][3] = 3.0;
    second[1][3] = 4.0;
    second[2][3] = 1e-7;
    EXPECT_EQ(written([](std::FILE* fp) {
                  write_linknode_step(fp, 3, valued, &entries, ltype, 0, first, nullptr, 0, lakes,
                                      lake_values);
              }),
              "TS    0\n0  -999.999   \n-2  0.25000   \n3   1  2.00000   1  3.00000   0  -999.999   \n\n");
    EXPECT_EQ(written([](std::FILE* fp) {
                  write_linknode_step(fp, 3, valued, &entries, ltype, 4, first, &second, 2, lakes,
                                      lake_values);
              }),
              "TS    4\n-1 101.50000   \n0  -999.999   \n3   1  0.50000   1  0.00000   0  -999.999   \n\n");
    EXPECT_EQ(written([](std::FILE* fp) {
                  write_linknode_step(fp, 3, valued, nullptr, ltype, 1, first, &second, 1, lakes,
                                      lake_values);
              }),
              "TS    1\n-1 101.50000   \n0  -999.999   \n2   1  -2.00000   1  3.00000   \n\n");
}
