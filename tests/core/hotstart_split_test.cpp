// A run split in two through its hotstarts goes on where it stopped: the
// storm of examples/hotstart run for 40 minutes in one go, and the same
// storm stopped at 20 minutes (storm.prj) and restarted from its overland
// and channel hotstarts for the other 20 (restart.prj), end with the same
// overland depths, channel stages and discharges, and the two halves book
// the rain and the discharge of the whole with both balances closed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include <cstdio>
#include <sstream>
#include <vector>

#include "support/example_copy.h"
#include "support/example_variant.h"
#include "support/golden_compare.h"
#include "support/test_support.h"

using namespace torva_test;

namespace hotstart_split
{

double split_value(const std::string& text, const std::string& label)
{
    const std::size_t at = text.find(label);
    if (at == std::string::npos) {
        ADD_FAILURE() << "no line \"" << label << "\"";
        return NAN;
    }
    return std::strtod(text.c_str() + at + label.size(), nullptr);
}

// A card's line replaced by "CARD value".
std::string split_card(std::string project, const std::string& card, const std::string& value)
{
    const std::size_t at = project.find("\n" + card + " ");
    EXPECT_NE(at, std::string::npos) << card;
    if (at == std::string::npos)
        return project;
    const std::size_t end = project.find('\n', at + 1);
    return project.replace(at + 1, end - at - 1, card + " " + value);
}

int split_run(const scratch_dir& dir, const std::string& project, std::string& out)
{
    return run_command("cd '" + dir.path() + "' && '" + torva_exe() + "' " + project + " 2>&1", out);
}

// Runs whole.prj, first.prj and second.prj over an aquifer and keeps the
// groundwater hotstart each leaves; the second part starts from the
// first's, copied to first.gwh.
void run_aquifer_parts(const scratch_dir& dir, std::string (&heads)[3], std::string& out)
{
    const char* projects[] = {"whole.prj", "first.prj", "second.prj"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(projects[i]);
        ASSERT_EQ(split_run(dir, projects[i], out), 0) << out;
        heads[i] = read_file(dir.file("hotstart_file"));
        if (i == 1)
            write_file(dir.file("first.gwh"), heads[i]);
    }
}

} // namespace hotstart_split

using namespace hotstart_split;

TEST(HotstartSplit, AStormStoppedAndRestartedEndsAsTheStormRunWhole)
{
    scratch_dir dir("hotstart_split");
    std::string out;
    copy_example(std::string(TORVA_EXAMPLES) + "/hotstart", dir.path());
    const std::string storm = read_file(dir.file("storm.prj"));
    // The whole storm: 30 minutes of rain, 40 minutes run.
    std::string whole = split_card(storm, "TOT_TIME", "40");
    whole = split_card(whole, "SUMMARY", "whole.sum");
    whole = split_card(whole, "OUTLET_HYDRO", "whole.otl");
    whole = split_card(whole, "OUT_HYD_LOCATION", "whole.hlo");
    whole = split_card(whole, "VKS_HYDRO", "whole.vks");
    whole = split_card(whole, "WRITE_OV_HOTSTART", "whole.ovh");
    whole = split_card(whole, "WRITE_CHAN_HOTSTART", "whole");
    write_file(dir.file("whole.prj"), whole);
    // Its second half: 20 minutes from 12:20, with 10 minutes of rain.
    std::string second = split_card(read_file(dir.file("restart.prj")), "TOT_TIME", "20");
    write_file(dir.file("second.prj"), second + "WRITE_OV_HOTSTART second.ovh\nWRITE_CHAN_HOTSTART second\n");

    for (const char* project : {"whole.prj", "storm.prj", "second.prj"}) {
        SCOPED_TRACE(project);
        ASSERT_EQ(split_run(dir, project, out), 0) << out;
    }

    // The split run ends as the whole run to the sixth decimal that the
    // discharges are written with (the depths and stages are written whole).
    const golden_tolerance six_decimals{0.0, 1.5e-6, false};
    for (const char* suffix : {".ovh", ".dht", ".qht"}) {
        SCOPED_TRACE(suffix);
        const std::string expected = read_file(dir.file(std::string("whole") + suffix));
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(
            golden_difference(expected, read_file(dir.file(std::string("second") + suffix)), six_decimals),
            "");
    }

    const std::string w = read_file(dir.file("whole.sum"));
    const std::string a = read_file(dir.file("storm.sum"));
    const std::string b = read_file(dir.file("restart.sum"));
    for (const std::string* sum : {&w, &a, &b})
        EXPECT_LT(std::fabs(split_value(*sum, "Overall mass balance error =")), 1e-4) << "percent";
    // 50 mm/h on 15 cells of 100 m2: 25 m3 in the first 20 minutes and 12.5
    // m3 in the last 10 minutes of rain.
    EXPECT_NEAR(split_value(a, "Total amount of precip="), 25.0, 0.005);
    EXPECT_NEAR(split_value(b, "Total amount of precip="), 12.5, 0.005);
    EXPECT_NEAR(split_value(w, "Total amount of precip="), 37.5, 0.005);
    // Each run's rain begins at its start: the restart's surface water does
    // not put it a step before (it read -0.08 minutes).
    for (const std::string* sum : {&w, &a, &b})
        EXPECT_EQ(split_value(*sum, "elapsed time when rain began:"), 0.0) << *sum;
    // The restart starts with the water the first half left (printed with
    // two decimals), and the halves' discharges add up to the whole's.
    EXPECT_NEAR(split_value(b, "Initial volume on surface="), split_value(a, "Final volume on surface="),
                0.006);
    EXPECT_NEAR(split_value(b, "Initial volume in channels="), split_value(a, "Final volume in channels="),
                0.006);
    EXPECT_NEAR(split_value(a, "Total amount of discharge=") + split_value(b, "Total amount of discharge="),
                split_value(w, "Total amount of discharge="), 0.011);
    EXPECT_NEAR(split_value(b, "Final volume on surface="), split_value(w, "Final volume on surface="),
                0.006);
    EXPECT_NEAR(split_value(b, "Final volume in channels="), split_value(w, "Final volume in channels="),
                0.006);
}

// A run whose end falls between two overland steps brings the land up to
// its end: with ST_TIME_STEP 10 and TIMESTEP 45 the storm of
// examples/hotstart stopped at 20 minutes (1,200 s, between the overland
// steps of 1,170 and 1,215 s) left the rain, infiltration and overland flow
// of its last 30 s out of the run and its hotstarts: 24.38 m3 of rain where
// 50 mm/h for 20 minutes on 15 cells of 100 m2 is 25 m3, and the halves
// discharged 35.30 m3 where the storm run whole discharges 35.93 m3.
TEST(HotstartSplit, ARunEndingBetweenOverlandStepsHandsOnItsLastInterval)
{
    const std::string steps = "TIMESTEP 45\nST_TIME_STEP 10";
    const file_edits full = {{"storm.prj", replaced("TIMESTEP           5", steps)},
                             {"storm.prj", set_card("TOT_TIME", "40")}};
    const example_result w = run_example_variant("hotstart", "storm.prj", full, {"storm.sum"});
    ASSERT_EQ(w.status, 0) << w.output;
    const example_result a = run_example_variant(
        "hotstart", "storm.prj", {{"storm.prj", replaced("TIMESTEP           5", steps)}},
        {"storm.sum", "storm.ovh", "storm.dht", "storm.qht"});
    ASSERT_EQ(a.status, 0) << a.output;
    file_edits restart = {{"restart.prj", replaced("TIMESTEP           5", steps)},
                          {"restart.prj", set_card("TOT_TIME", "20")}};
    for (const char* suffix : {".ovh", ".dht", ".qht"})
        restart.push_back({std::string("storm") + suffix, whole(a.files.at(std::string("storm") + suffix))});
    const example_result b = run_example_variant("hotstart", "restart.prj", restart, {"restart.sum"});
    ASSERT_EQ(b.status, 0) << b.output;
    const std::string& ws = w.files.at("storm.sum");
    const std::string& as = a.files.at("storm.sum");
    const std::string& bs = b.files.at("restart.sum");
    EXPECT_NEAR(split_value(as, "Total amount of precip="), 25.0, 0.005);
    EXPECT_NEAR(split_value(bs, "Total amount of precip="), 12.5, 0.005);
    EXPECT_NEAR(split_value(as, "Total amount of discharge=") + split_value(bs, "Total amount of discharge="),
                split_value(ws, "Total amount of discharge="), 0.021);
    for (const char* line : {"Final volume on surface=", "Final volume in channels="})
        EXPECT_NEAR(split_value(bs, line), split_value(ws, line), 0.011) << line;
    for (const std::string* sum : {&ws, &as, &bs})
        EXPECT_LT(std::fabs(split_value(*sum, "Overall mass balance error =")), 1e-4) << "percent";
}

// The steps that follow the overland clock take the last interval with it:
// the rain, the infiltration, the soil-water column and the constituents,
// at an event run's TOT_TIME and at a long-term run's END_TIME within a
// storm. examples/contaminant (50 mm/h on 24 cells of 100 m2, soil columns,
// constituents in rain, soil and runoff) run for 20 minutes under these
// steps took 39.00 of its 40 m3 of rain, and the storms of
// examples/channel_tracer stopped at 12:10, the end of the first shower
// (0.1 mm/h for 10 minutes on 25 cells of 1,600 m2), 0.66 of 0.667 m3;
// every balance closes now with all of it.
TEST(HotstartSplit, ARunEndingBetweenOverlandStepsClosesItsBalancesOverTheLastInterval)
{
    const char* steps = "TIMESTEP 45\nST_TIME_STEP 10";
    const struct {
        const char* example;
        const char* project;
        const char* timestep; // the line of the example's TIMESTEP
        text_edit end;
        const char* summary;
        double rain; // m3
    } cases[] = {
        {"contaminant", "contam.prj", "TIMESTEP        10", set_card("TOT_TIME", "20"), "contam.sum", 40.0},
        {"channel_tracer", "storms.prj", "TIMESTEP          10", set_card("END_TIME", "2000 01 01 12 10"),
         "storms.sum", 0.1 / 1000.0 / 6.0 * 25 * 1600.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.example);
        const example_result r = run_example_variant(
            c.example, c.project, {{c.project, replaced(c.timestep, steps)}, {c.project, c.end}}, {c.summary});
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string& sum = r.files.at(c.summary);
        EXPECT_NEAR(split_value(sum, "Total amount of precip="), c.rain, 0.005);
        for (const char* line : {"Overall mass balance error =", "Simple soil moisture mass balance ="})
            EXPECT_LT(std::fabs(split_value(sum, line)), 1e-4) << line;
        // Each constituent's balances, of the run and of its parts.
        std::istringstream lines(sum);
        int balances = 0;
        for (std::string line; std::getline(lines, line);) {
            const std::size_t at = line.find("mass balance error");
            if (at == std::string::npos || line.find("Overall") != std::string::npos)
                continue;
            const std::size_t number = line.find_first_of("-0123456789", at);
            ASSERT_NE(number, std::string::npos) << line;
            EXPECT_LT(std::fabs(std::strtod(line.c_str() + number, nullptr)), 1e-4) << line;
            ++balances;
        }
        EXPECT_GE(balances, 2);
    }
}

// The channel hotstart holds no lake stage (the pair has a line per node
// of the routed links): a run that writes one names the stage each channel
// lake ended at, for the channel file of the next run, and a run that reads
// one says where its lakes start. (An overland lake's water goes on in the
// overland hotstart: OverlandLakeStoppedMidFill below.)
TEST(HotstartSplit, LakeStagesThatNoHotstartHoldsAreNamedWhereTheyStart)
{
    const struct {
        const char* example;
        const char* project;
        const char* write_card;
        const char* read_card;
        const char* written; // files the writing run leaves
        const char* written_2;
        const char* stage_word; // where the next run takes the stage from
        const char* read_message;
    } cases[] = {
        {"chlake", "chlake.prj", "WRITE_CHAN_HOTSTART end\nLAKE_OUTPUT lakes.out\n",
         "READ_CHAN_HOTSTART end\n", "end.dht", "end.qht", "its INITWSE in the channel file",
         // INITWSE 99.5 in chlake.chn.
         "Warning: the channel hotstart end.dht holds no lake stages: lake 1 starts at its INITWSE in the "
         "channel "
         "file, 99.500000 m.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.example);
        std::vector<std::string> keep = {c.written, "lakes.out"};
        if (*c.written_2)
            keep.push_back(c.written_2);
        const example_result first =
            run_example_variant(c.example, c.project, {{c.project, appended(c.write_card)}}, keep);
        ASSERT_EQ(first.status, 0) << first.output;
        const std::string hotstart = c.written;
        const std::string head =
            "Warning: the hotstart " + hotstart +
            " holds no lake stages: a run started from it starts lake 1 at the stage of " + c.stage_word +
            ". This run ended lake 1 at ";
        const std::size_t at = first.output.find(head);
        ASSERT_NE(at, std::string::npos) << first.output;
        const double stage = std::strtod(first.output.c_str() + at + head.size(), nullptr);
        if (first.files.count("lakes.out")) {
            // The lake series' last row: time, stage (three decimals), volume.
            const std::string& series = first.files.at("lakes.out");
            const std::size_t row = series.rfind('\n', series.size() - 2);
            double t = 0.0, last = 0.0;
            ASSERT_EQ(std::sscanf(series.c_str() + row + 1, "%lf %lf", &t, &last), 2) << series;
            EXPECT_NEAR(stage, last, 5e-4);
        } else {
            EXPECT_GT(stage, 97.0) << "above the lake's ground";
        }
        file_edits edits = {{c.project, appended(c.read_card)},
                            {c.written, whole(first.files.at(c.written))}};
        if (*c.written_2)
            edits.push_back({c.written_2, whole(first.files.at(c.written_2))});
        expect_variant({"restart", c.example, c.project, edits, {c.read_message}, 0});
    }
}

// An overland lake stopped while it fills goes on from the overland
// hotstart: the grid gives each of the lake's cells, those it took included,
// the depth of its water surface, and the restart starts the lake there
// with its LAKE card's stage still the lowest it falls to. examples/lake
// (a pond at 98.0 m on a cell at 97.0 m, its ring at 98.2 m) run for 40
// minutes, and stopped at 20 of its 30 minutes of rain and restarted: the
// hotstart held no lake water, so the restart began the pond at 98.0 m and
// its ring dry, 55.39 m3 fewer (181.24 against 125.86 m3 at the start) and
// let out 45.17 m3 where the run made whole let out 85.53; the lake file's
// stage could not carry it either (the pond above its rim is refused).
TEST(HotstartSplit, OverlandLakeStoppedMidFillGoesOnFromTheOverlandHotstart)
{
    scratch_dir dir("lake_split");
    std::string out;
    copy_example(std::string(TORVA_EXAMPLES) + "/lake", dir.path());
    const std::string lake = read_file(dir.file("lake.prj"));
    std::string whole = split_card(lake, "TOT_TIME", "40");
    whole = split_card(whole, "SUMMARY", "whole.sum");
    write_file(dir.file("whole.prj"), whole + "WRITE_OV_HOTSTART whole.ovh\n");
    std::string first = split_card(lake, "TOT_TIME", "20");
    first = split_card(first, "SUMMARY", "first.sum");
    write_file(dir.file("first.prj"), first + "WRITE_OV_HOTSTART first.ovh\n");
    std::string second = split_card(lake, "TOT_TIME", "20");
    second = split_card(second, "SUMMARY", "second.sum");
    second = split_card(second, "START_TIME", "12 20");
    second = split_card(second, "RAIN_DURATION", "10");
    write_file(dir.file("second.prj"), second + "READ_OV_HOTSTART first.ovh\nWRITE_OV_HOTSTART second.ovh\n");
    std::string said;
    for (const char* project : {"whole.prj", "first.prj", "second.prj"}) {
        SCOPED_TRACE(project);
        ASSERT_EQ(split_run(dir, project, out), 0) << out;
        said = out;
    }
    const std::string w = read_file(dir.file("whole.sum"));
    const std::string a = read_file(dir.file("first.sum"));
    const std::string b = read_file(dir.file("second.sum"));
    EXPECT_NEAR(split_value(b, "Initial volume on surface="), split_value(a, "Final volume on surface="), 0.006);
    // The restart ends as the run made whole, and the halves let out its water.
    EXPECT_EQ(golden_difference(read_file(dir.file("whole.ovh")), read_file(dir.file("second.ovh")),
                                golden_tolerance{0.0, 1.5e-6, false}),
              "");
    for (const char* line : {"Final volume on surface=", "Final volume in overland lakes="})
        EXPECT_NEAR(split_value(b, line), split_value(w, line), 0.006) << line;
    for (const char* line : {"Total amount of discharge=", "Volume of flow into overland lakes:",
                             "Volume of flow from overland lakes:"})
        EXPECT_NEAR(split_value(a, line) + split_value(b, line), split_value(w, line), 0.011) << line;
    for (const std::string* sum : {&w, &a, &b}) {
        EXPECT_LT(std::fabs(split_value(*sum, "Overall mass balance error =")), 1e-4) << "percent";
        EXPECT_LT(std::fabs(split_value(*sum, "Overland lake mass bal error m^3:")), 0.006);
    }
    // The restart says where the lake starts. The first part left the pond
    // over its cell and the three ring cells at one stage S, 100 m2 each:
    // (S - 97.0 + 3 (S - 98.2)) x 100 m3.
    const double held = split_value(a, "Final volume in overland lakes=");
    const std::string head = "The overland hotstart first.ovh gives lake 1 the stage ";
    const std::size_t at = said.find(head);
    ASSERT_NE(at, std::string::npos) << said;
    const double stage = std::strtod(said.c_str() + at + head.size(), nullptr);
    EXPECT_GT(stage, 98.2) << "risen over its ring";
    EXPECT_NEAR(held, (4.0 * stage - 391.6) * 100.0, 0.006);
    const std::string cells = " m over 4 cells (";
    const std::size_t over = said.find(cells, at);
    ASSERT_NE(over, std::string::npos) << said;
    char* rest = nullptr;
    EXPECT_NEAR(std::strtod(said.c_str() + over + cells.size(), &rest), held, 0.006);
    EXPECT_EQ(std::string(rest).substr(0, 74),
              " m3): it starts there and falls no lower than the stage of its LAKE card, ");
}

// An overland lake's cells hold the lake's water at its stage, so a depth
// the overland hotstart gives a lake cell is not taken: the run says where
// and how much (it was dropped without a word). The lake example's pond is
// its one cell at row 3, column 3 (100 m2, 100 m3 below its stage of 98 m).
TEST(HotstartSplit, DepthOnAnOverlandLakeCellIsNamedAndNotTaken)
{
    std::string grid = "north: 50.00\nsouth: 0.00\neast: 70.00\nwest: 0.00\nrows: 5\ncols: 7\n";
    for (int r = 1; r <= 5; ++r)
        for (int c = 1; c <= 7; ++c)
            grid += std::string(r == 3 && c == 3   ? "0.5"
                                : r == 2 && c == 5 ? "0.2"
                                                   : "0.0") +
                    (c == 7 ? "\n" : " ");
    const example_result r =
        run_example_variant("lake", "lake.prj",
                            {{"lake.prj", appended("READ_OV_HOTSTART start.ovh\n")},
                             {"lake.prj", replaced("RAIN_INTENSITY     100.0", "RAIN_INTENSITY     0.001")},
                             {"start.ovh", whole(grid)}},
                            {"lake.sum"});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(
        r.output.find("Warning: the overland hotstart start.ovh gives 1 overland lake cell a depth (the "
                      "first at row 3, column 3: 0.5 m), 50.000 m3 in all; a lake cell holds the lake's "
                      "water at its stage, so these depths are not taken.\n"),
        std::string::npos)
        << r.output;
    // The lake's 100 m3 and the 0.2 m on one ordinary cell of 100 m2.
    EXPECT_NEAR(split_value(r.files.at("lake.sum"), "initial volume of overland flow:"), 120.0, 0.05);

    // Without a depth on the lake cell nothing is said.
    grid.replace(grid.find("0.5"), 3, "0.0");
    const example_result dry = run_example_variant(
        "lake", "lake.prj",
        {{"lake.prj", appended("READ_OV_HOTSTART start.ovh\n")}, {"start.ovh", whole(grid)}});
    ASSERT_EQ(dry.status, 0) << dry.output;
    EXPECT_EQ(dry.output.find("overland lake cell"), std::string::npos) << dry.output;
}

// A channel lake's cells hold the lake's water at its stage too: an initial
// depth the overland hotstart or INIT_ELEV_HEAD gives one is not taken, and
// the run says where and how much. examples/chlake's pond covers the cells
// at row 3, columns 4 and 5 (ground 99.0 and 99.2 m). The depth sat on the
// cell unrouted while the event counted it as initial overland water, so
// the event's balance lost it (0.5 m there: "mass conservation error:
// 28.901734 percent"). An overland lake's cell given a depth by
// INIT_ELEV_HEAD is named as one the hotstart gives.
TEST(HotstartSplit, DepthOnAChannelLakeCellIsNamedAndNotTaken)
{
    std::string grid = "north: 30.00\nsouth: 0.00\neast: 70.00\nwest: 0.00\nrows: 3\ncols: 7\n"
                       "0 0 0 0 0 0 0\n0 0 0 0 0 0 0\n0 0 0.1 0.5 0 0 0\n";
    const struct {
        const char* label;
        const char* example;
        const char* project;
        file_edits edits;
        const char* warning;
        double initial; // m3 of overland water the event starts with
    } cases[] = {
        {"hotstart on a channel lake",
         "chlake",
         "chlake.prj",
         {{"chlake.prj", appended("READ_OV_HOTSTART start.ovh\n")}, {"start.ovh", whole(grid)}},
         "Warning: the overland hotstart start.ovh gives 1 channel lake cell a depth (the first at row 3, "
         "column 4: 0.5 m), 50.000 m3 in all; a lake cell holds the lake's water at its stage, so these "
         "depths "
         "are not taken.\n",
         10.0},
        {"water level over a channel lake",
         "chlake",
         "chlake.prj",
         {{"chlake.prj", appended("INIT_ELEV_HEAD 99.6\n")}},
         // 0.6 m and 0.4 m over 100 m2.
         "Warning: INIT_ELEV_HEAD gives 2 channel lake cells a depth (the first at row 3, column 4: 0.6 m), "
         "100.000 m3 in all; a lake cell holds the lake's water at its stage, so these depths are not "
         "taken.\n",
         0.0},
        {"water level over an overland lake",
         "lake",
         "lake.prj",
         {{"lake.prj", appended("INIT_ELEV_HEAD 98.5\n")},
          {"lake.prj", replaced("RAIN_INTENSITY     100.0", "RAIN_INTENSITY     0.001")},
          {"lake.prj", drop_card("OVERTYPE")}},
         // The pond's cell at 97.0 m; seven cells below 98.5 m hold 390 m3
         // and the lake 100 m3 at its stage of 98 m. (The explicit scheme
         // of the example is left for the implicit one: with 5 s steps it
         // does not hold water 0.9 m deep on 10 m cells.)
         "Warning: INIT_ELEV_HEAD gives 1 overland lake cell a depth (the first at row 3, column 3: 1.5 m), "
         "150.000 m3 in all; a lake cell holds the lake's water at its stage, so these depths are not "
         "taken.\n",
         490.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string sum_name = std::string(c.example) + ".sum";
        const example_result r = run_example_variant(c.example, c.project, c.edits, {sum_name});
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_NE(r.output.find(c.warning), std::string::npos) << r.output;
        const std::string& sum = r.files.at(sum_name);
        EXPECT_NEAR(split_value(sum, "initial volume of overland flow:"), c.initial, 0.05);
        EXPECT_LT(std::fabs(split_value(sum, "mass conservation error:")), 1e-4) << "percent";
        EXPECT_LT(std::fabs(split_value(sum, "Overall mass balance error =")), 1e-4) << "percent";
    }
}

// A long-term run split in two by its soil-moisture hotstart keeps the soil
// water: a 3 x 3 plot of 10 m (0.4 m accounting column at 0.25, so 90 m3)
// under a storm on 2 July and another on 4 July, run whole and stopped at
// 3 July 00:00 and restarted from its hotstart. Between the storms the
// wetting profile's surface content drifts from the column's mean content;
// the hotstart holds the column's, so the restart starts with the water the
// first part left and ends as the whole run.
TEST(HotstartSplit, ALongTermRunRestartedFromItsSoilMoistureHotstartEndsAsTheWholeRun)
{
    scratch_dir dir("longterm_split");
    const auto grid = [&](const char* name, const char* value) {
        std::string text = "north: 30.0\nsouth: 0.0\neast: 30.0\nwest: 0.0\nrows: 3\ncols: 3\n";
        for (int r = 0; r < 3; ++r)
            text += std::string(value) + " " + value + " " + value + "\n";
        write_file(dir.file(name), text);
    };
    grid("p.msk", "1");
    write_file(dir.file("p.ele"), "north: 30.0\nsouth: 0.0\neast: 30.0\nwest: 0.0\nrows: 3\ncols: 3\n"
                                  "100.0 99.7 99.4\n99.9 99.6 99.3\n99.8 99.5 99.2\n");
    const char* maps[][2] = {{"p.alb", "0.23"}, {"p.vht", "0.12"}, {"p.tco", "0.5"},  {"p.can", "70.0"},
                             {"p.wp", "0.10"},  {"p.con", "0.5"},  {"p.cap", "11.0"}, {"p.por", "0.45"},
                             {"p.pin", "0.3"},  {"p.res", "0.05"}, {"p.moi", "0.25"}};
    for (const auto& m : maps)
        grid(m[0], m[1]);
    // Five July days of one steady record: 25 deg C, 40 %, 8 knots.
    std::string hmet;
    for (int day = 1; day <= 5; ++day)
        for (int hour = 0; hour < 24; ++hour)
            hmet +=
                "1998 7 " + std::to_string(day) + " " + std::to_string(hour) + " 29.92 40 3 8 77 0.0 0.0\n";
    write_file(dir.file("p.hmet"), hmet);
    write_file(dir.file("p.pre"), "EVENT first storm\nNRGAG 1\nNRPDS 2\nCOORD 15.0 15.0 \"plot\"\n"
                                  "RATES 1998 7 2 12 0 40.0\nRATES 1998 7 2 13 0 0.0\n"
                                  "EVENT second storm\nNRGAG 1\nNRPDS 2\nCOORD 15.0 15.0 \"plot\"\n"
                                  "RATES 1998 7 4 12 0 30.0\nRATES 1998 7 4 13 0 0.0\n");
    const std::string common = "TORVAPROJECT\nWATERSHED_MASK p.msk\nELEVATION p.ele\nGRIDSIZE 10.0\nROWS 3\n"
                               "COLS 3\nTOT_TIME 180\nTIMESTEP 5\nOUTROW 3\nOUTCOL 3\nOUTSLOPE 0.01\n"
                               "MANNING_N 0.05\nLONG_TERM\nLATITUDE 40.0\nLONGITUDE -105.0\nGMT -7\n"
                               "START_TIME 00 00\nEVENT_MIN_Q 0.0001\nPRECIP_FILE p.pre\nHMET_KTR p.hmet\n"
                               "ET_CALC_PENMAN\nALBEDO p.alb\nVHEIGHT p.vht\nTCOEFF p.tco\nCANOPY p.can\n"
                               "WILTING_POINT p.wp\nINF_REDIST\nCONDUCTIVITY p.con\nCAPILLARY p.cap\n"
                               "POROSITY p.por\nPORE_INDEX p.pin\nRESIDUAL_SAT p.res\nHYD_FREQ 60\nQUIET\n";
    write_file(dir.file("whole.prj"),
               common + "START_DATE 1998 07 01\nMOISTURE p.moi\nSUMMARY whole.sum\nOUTLET_HYDRO whole.otl\n");
    write_file(dir.file("first.prj"),
               common + "START_DATE 1998 07 01\nEND_TIME 1998 07 03 00 00\nMOISTURE "
                        "p.moi\nSUMMARY first.sum\nOUTLET_HYDRO first.otl\nWRITE_SM_HOTSTART first.smh\n");
    write_file(dir.file("second.prj"), common + "START_DATE 1998 07 03\nREAD_SM_HOTSTART first.smh\nSUMMARY "
                                                "second.sum\nOUTLET_HYDRO second.otl\n");
    std::string out;
    for (const char* project : {"whole.prj", "first.prj", "second.prj"}) {
        SCOPED_TRACE(project);
        ASSERT_EQ(split_run(dir, project, out), 0) << out;
    }
    const std::string w = read_file(dir.file("whole.sum"));
    const std::string a = read_file(dir.file("first.sum"));
    const std::string b = read_file(dir.file("second.sum"));
    for (const std::string* sum : {&w, &a, &b}) {
        EXPECT_LT(std::fabs(split_value(*sum, "Overall mass balance error =")), 1e-4) << "percent";
        EXPECT_LT(std::fabs(split_value(*sum, "Simple soil moisture mass balance =")), 1e-4) << "percent";
    }
    const char* soil_start = "Initial volume in soil over simple soil depth";
    const char* soil_end = "Final volume in soil over simple soil depth";
    // 0.25 x 0.4 m x 900 m2; 40 mm and 30 mm over 900 m2.
    EXPECT_NEAR(split_value(w, soil_start), 90.0, 0.005);
    EXPECT_NEAR(split_value(a, "Total amount of precip="), 36.0, 0.005);
    EXPECT_NEAR(split_value(b, "Total amount of precip="), 27.0, 0.005);
    // The restart holds the first part's soil water (two decimals printed,
    // the hotstart's six decimals of content over 360 m3 of column) ...
    EXPECT_NEAR(split_value(b, soil_start), split_value(a, soil_end), 0.006);
    // ... and the two parts book the whole run's water.
    EXPECT_NEAR(split_value(b, soil_end), split_value(w, soil_end), 0.011);
    for (const char* total : {"Total amount of infiltration=", "Total amount of evaporation=",
                              "Total downward flux from unsaturated zone=", "Total amount of discharge="}) {
        SCOPED_TRACE(total);
        EXPECT_NEAR(split_value(a, total) + split_value(b, total), split_value(w, total), 0.016);
    }
}

// A channel lake evaporates the part of each hour the run covers: the hour
// that begins at an END_TIME on the hour is not taken, and a run that starts
// or stops between whole hours takes the part of the hour it runs, so a run
// split by its hotstarts evaporates as the whole. examples/chlake run
// long-term, dry from 12:00 (its one storm at 20:00), its pond's rating
// given one area of 10,000 m2 at every stage: each hour at 20 deg C, 50 %
// and 5 knots takes E below. A run stopped at 14:00 took three hours (the
// third at its END_TIME) and the run that goes on from 14:00 took that hour
// again; a restart at 13:30 took a whole hour for its first half hour.
TEST(HotstartSplit, AChannelLakeEvaporatesThePartOfEachHourTheRunCovers)
{
    scratch_dir dir("lake_evaporation_split");
    copy_example(std::string(TORVA_EXAMPLES) + "/chlake", dir.path());
    const auto grid = [&](const char* name, const char* value) {
        std::string text = "north: 30.00\nsouth: 0.00\neast: 70.00\nwest: 0.00\nrows: 3\ncols: 7\n";
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 7; ++c)
                text += std::string(c ? " " : "") + value;
            text += "\n";
        }
        write_file(dir.file(name), text);
    };
    const char* maps[][2] = {{"p.alb", "0.2"}, {"p.con", "0.01"}, {"p.cap", "30.0"}, {"p.por", "0.45"},
                             {"p.pin", "0.2"}, {"p.res", "0.09"}, {"p.moi", "0.3"}};
    for (const auto& m : maps)
        grid(m[0], m[1]);
    std::string hmet;
    for (int hour = 0; hour < 24; ++hour)
        hmet += "2000 1 1 " + std::to_string(hour) + " 29.92 50 2 5 68 0.0 0.0\n";
    write_file(dir.file("p.hmet"), hmet);
    write_file(dir.file("p.pre"), "EVENT late storm\nNRGAG 1\nNRPDS 2\nCOORD 35.0 15.0 \"hill\"\n"
                                  "RATES 2000 1 1 20 0 10.0\nRATES 2000 1 1 20 30 0.0\n");
    std::string chn = read_file(dir.file("chlake.chn"));
    for (const char* row :
         {"99.0    0.0   100.0", "99.5   60.0   150.0", "100.0 150.0   200.0", "101.0 500.0   500.0"}) {
        const std::size_t at = chn.find(row);
        ASSERT_NE(at, std::string::npos) << row;
        const std::string line(row);
        chn.replace(at, line.size(), line.substr(0, line.rfind(' ')) + " 10000.0");
    }
    write_file(dir.file("chlake.chn"), chn);
    std::string project = read_file(dir.file("chlake.prj"));
    for (const char* card : {"TOT_TIME", "PRECIP_UNIF", "RAIN_INTENSITY", "RAIN_DURATION"}) {
        const std::size_t at = project.find("\n" + std::string(card));
        ASSERT_NE(at, std::string::npos) << card;
        project.erase(at + 1, project.find('\n', at + 1) - at);
    }
    project += "LONG_TERM\nLATITUDE 40.0\nLONGITUDE -105.0\nGMT -7\nPRECIP_FILE p.pre\nHMET_KTR p.hmet\n"
               "ET_CALC_DEARDORFF\nALBEDO p.alb\nINF_REDIST\nCONDUCTIVITY p.con\nCAPILLARY p.cap\n"
               "POROSITY p.por\nPORE_INDEX p.pin\nRESIDUAL_SAT p.res\nMOISTURE p.moi\n"
               "SOIL_MOIST_DEPTH 0.5\nQUIET\n";
    // (10^4 / 10^6)^-0.05 x 0.000169 x w (km/day) x (1 - 0.5) x e_sat(20 deg C)
    // / 24 x 10^4 / 100 m3 an hour.
    const double w = 5 * 0.514444 * 86.4;
    const double e_sat = 6.11 * std::exp(17.3 * 20.0 / (20.0 + 237.3));
    const double hourly = std::pow(0.01, -0.05) * 0.000169 * w * 0.5 * e_sat / 24.0 * 100.0;
    ASSERT_NEAR(hourly, 2.31, 0.01);
    const struct {
        const char* start;
        const char* end;
        double hours;
    } runs[] = {
        {"12 00", "2000 01 01 14 00", 2.0}, // took 3
        {"14 00", "2000 01 01 16 00", 2.0}, // the part after it: the whole to 16:00 takes 4
        {"12 00", "2000 01 01 16 00", 4.0}, // took 5
        {"12 00", "2000 01 01 13 30", 1.5}, // took 2
        {"13 30", "2000 01 01 16 00", 2.5}, // took 3
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(std::string(r.start) + " to " + r.end);
        std::string text = split_card(project, "START_TIME", r.start);
        write_file(dir.file("run.prj"), text + "END_TIME " + r.end + "\n");
        std::string out;
        ASSERT_EQ(split_run(dir, "run.prj", out), 0) << out;
        const std::string sum = read_file(dir.file("chlake.sum"));
        EXPECT_NEAR(split_value(sum, "Volume of lake evap="), r.hours * hourly, 0.006);
        EXPECT_NEAR(split_value(sum, "Perennial lake mass bal error m^3="), 0.0, 0.006);
        EXPECT_LT(std::fabs(split_value(sum, "Overall mass balance error =")), 1e-4) << "percent";
    }
}

// examples/longterm split at noon of 2 July, between its storms, when the
// sun draws most: the first run stopped at END_TIME, the second started there
// (START_DATE and START_TIME) from its soil-moisture hotstart. Each
// evapotranspiration interval begins at the run's start, so the minute before
// the restart is not booked a second time (it was: 0.05 m3 more than run whole).
TEST(HotstartSplit, ALongTermRunRestartedAtNoonBooksTheEvapotranspirationOfTheWholeRun)
{
    scratch_dir dir("longterm_noon_split");
    std::string out;
    copy_example(std::string(TORVA_EXAMPLES) + "/longterm", dir.path());
    const std::string whole = read_file(dir.file("longterm.prj"));
    std::string first = split_card(whole, "END_TIME", "1998 07 02 12 00");
    first = split_card(first, "SUMMARY", "first.sum");
    first = split_card(first, "OUTLET_HYDRO", "first.otl");
    write_file(dir.file("first.prj"), first + "WRITE_SM_HOTSTART first.smh\n");
    std::string second = split_card(whole, "START_DATE", "1998 07 02");
    second = split_card(second, "START_TIME", "12 00");
    second = split_card(second, "MOISTURE", "first.smh");
    second.replace(second.find("\nMOISTURE "), 9, "\nREAD_SM_HOTSTART");
    second = split_card(second, "SUMMARY", "second.sum");
    second = split_card(second, "OUTLET_HYDRO", "second.otl");
    write_file(dir.file("second.prj"), second);
    for (const char* project : {"longterm.prj", "first.prj", "second.prj"}) {
        SCOPED_TRACE(project);
        ASSERT_EQ(split_run(dir, project, out), 0) << out;
    }
    const std::string w = read_file(dir.file("longterm.sum"));
    const std::string a = read_file(dir.file("first.sum"));
    const std::string b = read_file(dir.file("second.sum"));
    const char* soil_end = "Final volume in soil over simple soil depth";
    // No rain before the split: the first run only dries the soil.
    EXPECT_NEAR(split_value(a, "Total amount of precip="), 0.0, 0.005);
    EXPECT_NEAR(split_value(b, "Initial volume in soil over simple soil depth"), split_value(a, soil_end),
                0.006);
    // Printed to two decimals: the two parts agree with the whole run to
    // their rounding.
    const char* et = "Total amount of evaporation=";
    EXPECT_NEAR(split_value(a, et) + split_value(b, et), split_value(w, et), 0.011);
    EXPECT_NEAR(split_value(b, soil_end), split_value(w, soil_end), 0.011);
}

// examples/longterm under weather that changes every hour, split at 02:30 on
// 2 July, between whole hours. The restart takes the record that closes the
// hour it starts in (03:00) and keeps its hours on the weather's whole hours;
// the first run books the half hour it ran up to its END_TIME. Each part of
// the hour from 02:00 evaporates at the rate of the 03:00 record that closes
// it, as the run made whole takes that hour.
// The restart read the 04:00 record for its first hour and kept its hours on
// the half hour, the first run left its last half hour out: the two parts
// evaporated 38.76 m3 where the run made whole evaporated 38.68 m3, and
// ended with 706.43 m3 in the soil against 706.52 m3.
TEST(HotstartSplit, ALongTermRunSplitBetweenWholeHoursEndsAsTheWholeRun)
{
    scratch_dir dir("longterm_half_hour_split");
    std::string out;
    copy_example(std::string(TORVA_EXAMPLES) + "/longterm", dir.path());
    // Humidity, sky cover, wind and temperature of each hour of 1 to 3 July.
    const auto fields = [](int day, int hour) {
        return std::to_string(10 + (7 * hour + 3 * day) % 60) + " " + std::to_string(hour % 8) + " " +
               std::to_string(2 + (hour + day) % 9) + " " + std::to_string(60 + (5 * hour + day) % 35);
    };
    std::string hmet;
    for (int day = 1; day <= 3; ++day)
        for (int hour = 0; hour < 24; ++hour)
            hmet += "1998 7 " + std::to_string(day) + " " + std::to_string(hour) + " 29.92 " +
                    fields(day, hour) + " 0.0 0.0\n";
    write_file(dir.file("hours.hmet"), hmet);
    std::string whole = split_card(read_file(dir.file("longterm.prj")), "HMET_KTR", "hours.hmet");
    write_file(dir.file("whole.prj"), split_card(whole, "SUMMARY", "whole.sum"));
    std::string first = split_card(whole, "END_TIME", "1998 07 02 02 30");
    first = split_card(first, "SUMMARY", "first.sum");
    write_file(dir.file("first.prj"), first + "WRITE_SM_HOTSTART first.smh\n");
    std::string second = split_card(whole, "START_DATE", "1998 07 02");
    second = split_card(second, "START_TIME", "02 30");
    second = split_card(second, "MOISTURE", "first.smh");
    second.replace(second.find("\nMOISTURE "), 9, "\nREAD_SM_HOTSTART");
    write_file(dir.file("second.prj"), split_card(second, "SUMMARY", "second.sum"));
    for (const char* project : {"whole.prj", "first.prj", "second.prj"}) {
        SCOPED_TRACE(project);
        ASSERT_EQ(split_run(dir, project, out), 0) << out;
    }
    const std::string w = read_file(dir.file("whole.sum"));
    const std::string a = read_file(dir.file("first.sum"));
    const std::string b = read_file(dir.file("second.sum"));
    const char* soil_end = "Final volume in soil over simple soil depth";
    EXPECT_NEAR(split_value(b, "Initial volume in soil over simple soil depth"), split_value(a, soil_end),
                0.006);
    const char* et = "Total amount of evaporation=";
    EXPECT_GT(split_value(a, et), 10.0);
    EXPECT_NEAR(split_value(a, et) + split_value(b, et), split_value(w, et), 0.011);
    EXPECT_NEAR(split_value(b, soil_end), split_value(w, soil_end), 0.011);
    for (const std::string* sum : {&w, &a, &b})
        EXPECT_LT(std::fabs(split_value(*sum, "Overall mass balance error =")), 1e-4) << "percent";
}

// examples/soilwater split at 11:30 on 2 June, half an hour before its
// second storm: the first run books the half hour up to its END_TIME, the
// second the half hour from its start up to the storm's, and the run made
// whole the hour before the storm; the two parts evaporate as the whole.
// The storm's start moved the soil's clock past the time owed up to it:
// the whole run lost the hour before the storm, the second part its half
// hour, and the parts evaporated 227.29 m3 where the whole run evaporated 222.21 m3.
TEST(HotstartSplit, ALongTermRunSplitHalfAnHourBeforeAStormEvaporatesAsTheWholeRun)
{
    scratch_dir dir("storm_eve_split");
    std::string out;
    copy_example(std::string(TORVA_EXAMPLES) + "/soilwater", dir.path());
    const std::string whole = read_file(dir.file("soilwater.prj"));
    write_file(dir.file("whole.prj"), split_card(whole, "SUMMARY", "whole.sum"));
    std::string first = split_card(whole, "SUMMARY", "first.sum");
    write_file(dir.file("first.prj"), first + "END_TIME 1998 06 02 11 30\nWRITE_SM_HOTSTART first.smh\n");
    std::string second = split_card(whole, "START_DATE", "1998 06 02");
    second = split_card(second, "START_TIME", "11 30");
    second = split_card(second, "SUMMARY", "second.sum");
    write_file(dir.file("second.prj"), second + "READ_SM_HOTSTART first.smh\n");
    for (const char* project : {"whole.prj", "first.prj", "second.prj"}) {
        SCOPED_TRACE(project);
        ASSERT_EQ(split_run(dir, project, out), 0) << out;
    }
    const std::string w = read_file(dir.file("whole.sum"));
    const std::string a = read_file(dir.file("first.sum"));
    const std::string b = read_file(dir.file("second.sum"));
    const char* et = "Total amount of evaporation=";
    EXPECT_GT(split_value(a, et), 100.0);
    EXPECT_NEAR(split_value(a, et) + split_value(b, et), split_value(w, et), 0.011);
    const char* soil_end = "Final volume in soil over simple soil depth";
    EXPECT_NEAR(split_value(b, "Initial volume in soil over simple soil depth"), split_value(a, soil_end),
                0.006);
    // The restart's column holds the hotstart's one content in both layers,
    // so it drains a little otherwise than the whole run's.
    EXPECT_NEAR(split_value(b, soil_end), split_value(w, soil_end), 0.001 * split_value(w, soil_end));
    for (const std::string* sum : {&w, &a, &b})
        EXPECT_LT(std::fabs(split_value(*sum, "Overall mass balance error =")), 1e-4) << "percent";
}

// An event run with redistribution keeps its soil water in the accounting
// column as a long-term run does: examples/redist (25 mm/h from 12:30 to
// 13:30 and from 14:00) stopped at 13:30 and restarted from its soil-moisture
// hotstart holds the 249.9 m3 the first half infiltrated, not the wet surface
// content of the wetting profile spread over the whole column.
TEST(HotstartSplit, AnEventRunWithRedistributionRestartedFromItsSoilMoistureKeepsTheSoilWater)
{
    scratch_dir dir("redist_split");
    std::string out;
    copy_example(std::string(TORVA_EXAMPLES) + "/redist", dir.path());
    const std::string redist = read_file(dir.file("redist.prj"));
    std::string first = split_card(redist, "TOT_TIME", "90");
    first = split_card(first, "SUMMARY", "first.sum");
    first = split_card(first, "OUTLET_HYDRO", "first.otl");
    write_file(dir.file("first.prj"), first + "WRITE_SM_HOTSTART first.smh\n");
    std::string second = split_card(redist, "TOT_TIME", "90");
    second = split_card(second, "START_TIME", "13 30");
    second = split_card(second, "SUMMARY", "second.sum");
    second = split_card(second, "OUTLET_HYDRO", "second.otl");
    write_file(dir.file("second.prj"), second + "READ_SM_HOTSTART first.smh\n");
    for (const char* project : {"redist.prj", "first.prj", "second.prj"}) {
        SCOPED_TRACE(project);
        ASSERT_EQ(split_run(dir, project, out), 0) << out;
    }
    const std::string w = read_file(dir.file("redist.sum"));
    const std::string a = read_file(dir.file("first.sum"));
    const std::string b = read_file(dir.file("second.sum"));
    const char* soil_start = "Initial volume in soil over simple soil depth";
    const char* soil_end = "Final volume in soil over simple soil depth";
    // 0.15 x 0.4 m x 10,000 m2 at the start; 25 mm over 10,000 m2 in each half.
    EXPECT_NEAR(split_value(a, soil_start), 600.0, 0.005);
    EXPECT_NEAR(split_value(a, "Total amount of precip="), 250.0, 0.005);
    EXPECT_NEAR(split_value(b, "Total amount of precip="), 250.0, 0.005);
    // The restart starts with the first half's soil water, to the hotstart's
    // six decimals of content over 4000 m3 of column ...
    EXPECT_NEAR(split_value(b, soil_start), split_value(a, soil_end), 0.006);
    // ... and the two halves book the whole run's water. The hotstart holds
    // one content per cell, not the wetting profile, so the second half's
    // infiltration differs a little from the whole run's.
    EXPECT_NEAR(split_value(b, soil_end), split_value(w, soil_end), 0.01 * split_value(w, soil_end));
    EXPECT_NEAR(split_value(a, "Total amount of infiltration=") +
                    split_value(b, "Total amount of infiltration="),
                split_value(w, "Total amount of infiltration="),
                0.01 * split_value(w, "Total amount of infiltration="));
    for (const std::string* sum : {&w, &a, &b})
        EXPECT_LT(std::fabs(split_value(*sum, "Simple soil moisture mass balance =")), 1e-4) << "percent";
}

// Layered soils keep their soil water in the accounting column of layers 1
// and 2 too: examples/layered (a loam 10 cm over 20 cm of clay loam, 0.15 and
// 0.30 at the start) turned into a long-term run of two storms of 20 mm under
// the weather of examples/soilwater, stopped at midnight between them and restarted from its soil-moisture
// hotstart, starts with the water the first part left in both layers. The
// hotstart held the top layer's content alone and the clay loam started
// again at 0.30: 50.9 m3 more soil water after the restart.
TEST(HotstartSplit, ALongTermRunOnLayeredSoilRestartedFromItsSoilMoistureKeepsTheSoilWater)
{
    scratch_dir dir("layered_split");
    std::string out;
    copy_example(std::string(TORVA_EXAMPLES) + "/layered", dir.path());
    std::string albedo = "north: 100.00\nsouth: 0.00\neast: 100.00\nwest: 0.00\nrows: 10\ncols: 10\n";
    for (int r = 0; r < 10; ++r)
        albedo += "0.2 0.2 0.2 0.2 0.2 0.2 0.2 0.2 0.2 0.2\n";
    write_file(dir.file("alb.map"), albedo);
    // The June weather of examples/soilwater.
    write_file(dir.file("lt.hmet"), read_file(std::string(TORVA_EXAMPLES) + "/soilwater/soilwater.hmet"));
    write_file(dir.file("lt.pre"), "EVENT first\nNRGAG 1\nNRPDS 2\nCOORD 50.0 50.0 \"plot\"\n"
                                   "RATES 1998 6 1 6 0 20.0\nRATES 1998 6 1 7 0 0.0\n"
                                   "EVENT second\nNRGAG 1\nNRPDS 2\nCOORD 50.0 50.0 \"plot\"\n"
                                   "RATES 1998 6 2 12 0 20.0\nRATES 1998 6 2 13 0 0.0\n");
    std::string whole = read_file(dir.file("layered.prj"));
    for (const char* card :
         {"TOT_TIME ", "PRECIP_UNIF", "RAIN_INTENSITY ", "RAIN_DURATION ", "START_TIME "}) {
        const std::size_t at = whole.find(std::string("\n") + card);
        ASSERT_NE(at, std::string::npos) << card;
        whole.erase(at + 1, whole.find('\n', at + 1) - at);
    }
    whole = split_card(whole, "START_DATE", "1998 06 01");
    whole += "START_TIME 00 00\nLONG_TERM\nLATITUDE 40.0\nLONGITUDE -105.0\nGMT -7\nHMET_KTR lt.hmet\n"
             "PRECIP_FILE lt.pre\nET_CALC_DEARDORFF\nALBEDO alb.map\nHYD_FREQ 60\nQUIET\n";
    write_file(dir.file("whole.prj"), whole);
    std::string first = split_card(whole, "SUMMARY", "first.sum");
    first = split_card(first, "OUTLET_HYDRO", "first.otl");
    write_file(dir.file("first.prj"), first + "END_TIME 1998 06 02 00 00\nWRITE_SM_HOTSTART first.smh\n");
    std::string second = split_card(whole, "START_DATE", "1998 06 02");
    second = split_card(second, "SUMMARY", "second.sum");
    second = split_card(second, "OUTLET_HYDRO", "second.otl");
    write_file(dir.file("second.prj"), second + "READ_SM_HOTSTART first.smh\n");
    for (const char* project : {"whole.prj", "first.prj", "second.prj"}) {
        SCOPED_TRACE(project);
        ASSERT_EQ(split_run(dir, project, out), 0) << out;
    }
    const std::string w = read_file(dir.file("layered.sum"));
    const std::string a = read_file(dir.file("first.sum"));
    const std::string b = read_file(dir.file("second.sum"));
    const char* soil_start = "Initial volume in soil over simple soil depth";
    const char* soil_end = "Final volume in soil over simple soil depth";
    // (0.15 x 0.1 m + 0.30 x 0.2 m) x 10,000 m2; 20 mm over 10,000 m2 a storm.
    EXPECT_NEAR(split_value(a, soil_start), 750.0, 0.005);
    EXPECT_NEAR(split_value(a, "Total amount of precip="), 200.0, 0.005);
    EXPECT_NEAR(split_value(b, "Total amount of precip="), 200.0, 0.005);
    // The clay loam drained and dried between the storms: the column's water
    // is not the top layer's content over both layers.
    EXPECT_LT(split_value(a, soil_end), 870.0);
    // The restart holds it, to the hotstart's six decimals of content over
    // 3000 m3 of column and the summary's two decimals ...
    EXPECT_NEAR(split_value(b, soil_start), split_value(a, soil_end), 0.012);
    // ... and the two parts book the whole run's water. The restart's column
    // holds that content in both layers, the loam below its field capacity
    // (0.287 where the whole run's held 0.313) and the clay loam above the
    // whole run's, so until the next storm it evaporates 1.1 % more an hour:
    // 0.24 m3 of the 130.5 m3.
    EXPECT_NEAR(split_value(b, soil_end), split_value(w, soil_end), 0.001 * split_value(w, soil_end));
    const char* et = "Total amount of evaporation=";
    EXPECT_NEAR(split_value(a, et) + split_value(b, et), split_value(w, et), 0.003 * split_value(w, et));
    for (const std::string* sum : {&w, &a, &b}) {
        EXPECT_LT(std::fabs(split_value(*sum, "Overall mass balance error =")), 1e-4) << "percent";
        EXPECT_LT(std::fabs(split_value(*sum, "Simple soil moisture mass balance =")), 1e-4) << "percent";
    }
}

// A layered soil's hotstart content is its column's: the two layers start
// with the content over both, each within its residual water and porosity
// where the column's water allows. On examples/layered (a loam 10 cm, 0.05
// to 0.45, over 20 cm of clay loam, 0.08 to 0.46; 10,000 m2) 0.455 fills the
// loam and puts the rest in the clay loam, (0.45 x 0.1 + 0.4575 x 0.2) m;
// 0.075 leaves the clay loam at its residual and the loam at 0.065, and 0.06,
// below the 0.07 of both residuals, stays in both: the content over the
// column, 0.3 m. Over a clay loam of porosity 0.40, 0.41 fills it and leaves
// 0.43 in the loam. Over a water table 0.2 m down the column holds 10 cm of
// each layer: 0.455 fills both, 0.455 x 0.2 m. Each layer took the content
// over both layers' whole thickness, the clay loam held to its range, so the
// column started with 235, 220, 1210 and 907.5 m3. 0.46 lies above the
// column's 0.456667.
TEST(HotstartSplit, ALayeredSoilHotstartPutsItsContentInTheColumnOfBothLayers)
{
    const auto grid = [](const std::string& value) {
        std::string text = "north: 100.00\nsouth: 0.00\neast: 100.00\nwest: 0.00\nrows: 10\ncols: 10\n";
        for (int r = 0; r < 10; ++r) {
            for (int c = 0; c < 10; ++c)
                text += value + " ";
            text += "\n";
        }
        return text;
    };
    struct content_case {
        std::string content;
        double clay_loam_porosity;
        const char* table; // water table elevation, or null (the ground lies at 100 m)
        double volume;     // m3, or < 0 when refused
    };
    const std::vector<content_case> cases = {
        {"0.455", 0.46, nullptr, 1365.0}, {"0.075", 0.46, nullptr, 225.0}, {"0.06", 0.46, nullptr, 180.0},
        {"0.41", 0.40, nullptr, 1230.0},  {"0.455", 0.46, "99.8", 910.0},  {"0.46", 0.46, nullptr, -1.0},
    };
    for (const content_case& c : cases) {
        SCOPED_TRACE(std::string(c.content) + (c.table ? " over a water table" : ""));
        file_edits edits = {{"h.smh", whole(grid(c.content))},
                            {"layered.prj", appended("READ_SM_HOTSTART h.smh\n")}};
        if (c.clay_loam_porosity != 0.46)
            edits.push_back({"layered.tab", replaced("0.2  0.20 21.0 0.46", "0.2  0.20 21.0 0.40")});
        if (c.table) {
            edits.push_back({"wt.map", whole(grid(c.table))});
            edits.push_back({"layered.prj", appended("WATER_TABLE wt.map\n")});
        }
        const example_result r = run_example_variant("layered", "layered.prj", edits, {"layered.sum"});
        if (c.volume >= 0.0) {
            ASSERT_EQ(r.status, 0) << r.output;
            const std::string& sum = r.files.at("layered.sum");
            EXPECT_NEAR(split_value(sum, "Initial volume in soil over simple soil depth"), c.volume, 0.005);
            EXPECT_LT(std::fabs(split_value(sum, "Overall mass balance error =")), 1e-4) << "percent";
        } else {
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(
                r.output.find("Error: file h.smh, row 1, column 1 (cell 1): the soil water content 0.46 lies "
                              "above the porosity 0.456667 of the cell (layers 1 and 2 of soil type 1 in "
                              "the soil table layered.tab).\n"),
                std::string::npos)
                << r.output;
        }
    }
}

// Richards columns keep their soil water through the hotstart too:
// examples/richards (sand 70 cm deep at 0.10, 63 m3 over 900 m2, every drop
// of 13.69 cm/h soaking in) stopped at 24 of its 48 minutes and restarted
// from its soil-moisture hotstart starts with the 111.8 m3 the first half
// left. The hotstart held the surface node's content alone and the rest of
// the column started again at 0.10: the restart began with 64.5 m3. The
// summary's start-up line on the column's water was written before the
// hotstart was read and named the table's 63.0 m3.
TEST(HotstartSplit, ARichardsRunRestartedFromItsSoilMoistureKeepsTheColumnsWater)
{
    scratch_dir dir("richards_split");
    std::string out;
    copy_example(std::string(TORVA_EXAMPLES) + "/richards", dir.path());
    const std::string whole = read_file(dir.file("richards.prj"));
    std::string first = split_card(whole, "TOT_TIME", "24");
    first = split_card(first, "SUMMARY", "first.sum");
    first = split_card(first, "OUTLET_HYDRO", "first.otl");
    first = split_card(first, "OUT_THETA_LOCATION", "first.th");
    write_file(dir.file("first.prj"), first + "WRITE_SM_HOTSTART first.smh\n");
    std::string second = split_card(first, "START_TIME", "12 24");
    second = split_card(second, "RAIN_DURATION", "24");
    second = split_card(second, "SUMMARY", "second.sum");
    second = split_card(second, "OUTLET_HYDRO", "second.otl");
    second = split_card(second, "OUT_THETA_LOCATION", "second.th");
    write_file(dir.file("second.prj"), second + "READ_SM_HOTSTART first.smh\n");
    for (const char* project : {"richards.prj", "first.prj", "second.prj"}) {
        SCOPED_TRACE(project);
        ASSERT_EQ(split_run(dir, project, out), 0) << out;
    }
    const std::string w = read_file(dir.file("richards.sum"));
    const std::string a = read_file(dir.file("first.sum"));
    const std::string b = read_file(dir.file("second.sum"));
    const char* soil_start = "Initial volume in soils=";
    const char* soil_end = "Final volume in soils=";
    EXPECT_NEAR(split_value(a, soil_start), 63.0, 0.005);
    // 13.69 cm/h over 900 m2 for 24 minutes, all of it soaked in.
    EXPECT_NEAR(split_value(a, "Total amount of infiltration="), 49.28, 0.005);
    // The restart holds the column's water, to the hotstart's six decimals
    // of content over 6.3 m3 of column and the summary's two decimals ...
    EXPECT_NEAR(split_value(b, soil_start), split_value(a, soil_end), 0.006);
    // The start-up line names the same water (the bottom node, a boundary,
    // is not counted in either figure).
    EXPECT_NEAR(split_value(b, "Inital volume of water in soil column="), split_value(a, soil_end), 0.006);
    // ... but not the wetting profile: the mean content spread over the
    // column lets more water drain from its foot than the whole run does.
    EXPECT_NEAR(split_value(b, soil_end), split_value(w, soil_end), 0.05 * split_value(w, soil_end));
    for (const std::string* sum : {&w, &a, &b})
        EXPECT_LT(std::fabs(split_value(*sum, "Overall mass balance error =")), 1e-4) << "percent";
}

// A Richards hotstart content is its column's mean, so it may lie above the
// top layer's porosity up to that of the column's three layers: on
// examples/richards (10, 20 and 40 cm, 63 m3 at 0.10) with the top layer's
// porosity 0.15, a content of 0.20 saturates the top layer and puts the
// rest below it, 63 x 2 m3 in all; 0.28 lies above the column's
// (0.15 x 10 + 0.287 x 60) / 70 = 0.2674286. A saturated column's content
// as a hotstart writes it, 0.267429 or 0.287, fills it: 0.2674286 x 630 m3
// and 0.287 x 630 m3.
TEST(HotstartSplit, ARichardsHotstartFillsTheWholeColumn)
{
    std::string grid = "north: 30.00\nsouth: 0.00\neast: 30.00\nwest: 0.00\nrows: 3\ncols: 3\n";
    const auto hotstart = [&grid](const char* value) {
        std::string text = grid;
        for (int r = 0; r < 3; ++r)
            text += std::string(value) + " " + value + " " + value + "\n";
        return text;
    };
    const struct {
        const char* content;
        const char* top_porosity;
        double volume; // 0: refused
    } cases[] = {{"0.20", "0.287", 126.0},
                 {"0.20", "0.15", 126.0},
                 {"0.28", "0.15", 0.0},
                 {"0.287", "0.287", 180.81},
                 {"0.267429", "0.15", 168.48}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.content) + " under " + c.top_porosity);
        const example_result r = run_example_variant(
            "richards", "richards.prj",
            {{"h.smh", whole(hotstart(c.content))},
             {"richards.tab", replaced("33.984 0.287", std::string("33.984 ") + c.top_porosity)},
             {"richards.prj", appended("READ_SM_HOTSTART h.smh\n")}},
            {"richards.sum"});
        if (c.volume > 0.0) {
            ASSERT_EQ(r.status, 0) << r.output;
            const std::string& sum = r.files.at("richards.sum");
            EXPECT_NEAR(split_value(sum, "Initial volume in soils="), c.volume, 0.005);
        } else {
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(
                r.output.find("Error: file h.smh, row 1, column 1 (cell 1): the soil water content 0.28 lies "
                              "above the porosity 0.267429 of the cell (layers 1 to 3 of soil type 1 in "
                              "the soil table richards.tab).\n"),
                std::string::npos)
                << r.output;
        }
    }
}

// A node at its residual content has no head on its retention curve. On
// examples/richards with its middle layer a loam (porosity 0.40, residual
// 0.20, at 0.25), whose column's mean residual content is
// (0.075 x 10 + 0.20 x 20 + 0.075 x 40) / 70 = 0.110714, a content of 0.115
// took the sand's nodes to their residual content, where they kept the
// heads of the set-up: the run ended with 174.18 m3 in its columns from
// 72.45 + 98.57 - 0.24 m3 (overall balance -1.99 percent, exit 0). Now every
// node keeps the same share of its water above its residual content and the
// balance closes. A content at or below the column's residual (the example's
// own sand at 0.075, or 0.05, which made 3.74 m3) is refused.
TEST(HotstartSplit, ARichardsHotstartNearTheResidualContentKeepsEveryNodeOnItsCurve)
{
    std::string grid = "north: 30.00\nsouth: 0.00\neast: 30.00\nwest: 0.00\nrows: 3\ncols: 3\n";
    const auto hotstart = [&grid](const char* value) {
        std::string text = grid;
        for (int r = 0; r < 3; ++r)
            text += std::string(value) + " " + value + " " + value + "\n";
        return text;
    };
    const std::string loam = "0.40 0.2 0.25 0.21 0.3 20";
    const struct {
        const char* content;
        bool loam;
        const char* refusal; // empty: runs
    } cases[] = {
        {"0.115", true, ""},
        {"0.11", true, "the soil water content 0.11 does not lie above the residual water content 0.110714"},
        {"0.075", false, "the soil water content 0.075 does not lie above the residual water content 0.075"},
        {"0.05", false, "the soil water content 0.05 does not lie above the residual water content 0.075"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        file_edits edits = {{"h.smh", whole(hotstart(c.content))},
                            {"richards.prj", appended("READ_SM_HOTSTART h.smh\n")}};
        if (c.loam)
            edits.push_back({"richards.tab", replaced("0.287 0.075 0.10 0.08 0.15 20", loam)});
        const example_result r = run_example_variant("richards", "richards.prj", edits, {"richards.sum"});
        if (*c.refusal) {
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.output.find(std::string("Error: file h.smh, row 1, column 1 (cell 1): ") + c.refusal +
                                    " of the cell's Richards column (the mean over its nodes).\n"),
                      std::string::npos)
                << r.output;
            continue;
        }
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string& sum = r.files.at("richards.sum");
        EXPECT_NEAR(split_value(sum, "Initial volume in soils="), 0.115 * 630.0, 0.005);
        EXPECT_NEAR(split_value(sum, "Final volume in soils="),
                    split_value(sum, "Initial volume in soils=") +
                        split_value(sum, "Total amount of infiltration=") -
                        split_value(sum, "Total downward flux from unsaturated zone="),
                    0.015);
        EXPECT_LT(std::fabs(split_value(sum, "Overall mass balance error =")), 1e-4) << "percent";
    }
}

// No hotstart holds the snow pack. examples/snowmelt starts with 3.5 mm of
// snow water on 9 cells of 900 m2 (28.35 m3): stopped at 01:00 with part of
// it left, the run names the snow water a run started from its hotstarts
// would not have (the summary's final snow); stopped at 03:00, when the snow
// has melted, it says nothing.
TEST(HotstartSplit, SnowThatNoHotstartHoldsIsNamedByTheRunThatWritesThem)
{
    for (const char* stop : {"01", "03"}) {
        SCOPED_TRACE(stop);
        const example_result r = run_example_variant(
            "snowmelt", "snowmelt.prj",
            {{"snowmelt.prj", appended(std::string("END_TIME 1998 06 01 ") + stop +
                                       " 00\nWRITE_OV_HOTSTART end.ovh\nWRITE_SM_HOTSTART end.smh\n")}},
            {"snowmelt.sum"});
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string& sum = r.files.at("snowmelt.sum");
        EXPECT_NEAR(split_value(sum, "Initial volume of snow="), 28.35, 0.005);
        const double snow = split_value(sum, "Final volume of snow=");
        const std::string head =
            "Warning: the hotstarts of this run (end.ovh, end.smh) hold no snow: a run started "
            "from them starts with the snow of its INIT_SWE_DEPTH card, none without it. This "
            "run ended with ";
        if (std::string(stop) == "01") {
            EXPECT_GT(snow, 1.0);
            char volume[32];
            std::snprintf(volume, sizeof volume, "%.2f", snow);
            EXPECT_NE(r.output.find(head + volume + " m3 of snow water.\n"), std::string::npos) << r.output;
        } else {
            EXPECT_LT(snow, 0.005);
            EXPECT_EQ(r.output.find("hold no snow"), std::string::npos) << r.output;
        }
    }
}

// Nor the frozen-ground index. examples/soilwater at -10 deg C (14 deg F)
// from 08:00 on 1 June to 04:00 on 2 June, 5 deg C else: run whole, its
// ground is frozen by the second storm (noon on 2 June), which runs off
// whole (143.54 m3 out, nothing in); stopped at midnight and restarted from
// its soil-moisture hotstart, the restart began with an index of 0 and took
// in all 162 m3 of that storm, and nothing said so. Run warm it says nothing.
TEST(HotstartSplit, FrozenGroundThatNoHotstartHoldsIsNamedByTheRunThatWritesThem)
{
    std::string cold;
    std::istringstream hmet(read_file(std::string(TORVA_EXAMPLES) + "/soilwater/soilwater.hmet"));
    for (std::string line; std::getline(hmet, line);) {
        std::istringstream in(line);
        std::vector<std::string> v(11);
        for (std::string& word : v)
            in >> word;
        const bool freezing = (v[2] == "1" && std::stoi(v[3]) >= 8) || (v[2] == "2" && std::stoi(v[3]) < 4);
        v[8] = freezing ? "14" : "41";
        for (const std::string& word : v)
            cold += word + " ";
        cold += "\n";
    }
    const std::string stop = "END_TIME 1998 06 02 00 00\nWRITE_SM_HOTSTART end.smh\n";
    const example_result r = run_example_variant(
        "soilwater", "soilwater.prj", {{"soilwater.prj", appended(stop)}, {"soilwater.hmet", whole(cold)}},
        {"evap_out"});
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string head =
        "Warning: the hotstarts of this run (end.smh) hold no frozen-ground index: a run "
        "started from them starts it at 0 on every cell, with no cold hours behind it. This "
        "run ended with an index of up to ";
    const std::size_t at = r.output.find(head);
    ASSERT_NE(at, std::string::npos) << r.output;
    // Sixteen hours of frost: on its way to freezing, not yet frozen.
    const double index = std::strtod(r.output.c_str() + at + head.size(), nullptr);
    EXPECT_GT(index, 30.0);
    EXPECT_LT(index, 83.0);
    EXPECT_NE(r.output.find(", above 83 (frozen ground) on 0 of its 9 cells.\n", at), std::string::npos)
        << r.output;
    const example_result warm =
        run_example_variant("soilwater", "soilwater.prj", {{"soilwater.prj", appended(stop)}});
    ASSERT_EQ(warm.status, 0) << warm.output;
    EXPECT_EQ(warm.output.find("frozen-ground"), std::string::npos) << warm.output;
}

// Nor the rain the canopy holds, which a run started from them in the storm
// takes again from its rain: examples/hotstart's storm (50 mm/h, stopped at
// 20 minutes) under a canopy of 2 mm and a coefficient of 0.1 ends with
// 2 + 0.1 x (16.67 - 2) mm on each of its 15 cells of 100 m2, 5.20 m3; it
// went unsaid.
TEST(HotstartSplit, CanopyWaterThatNoHotstartHoldsIsNamedByTheRunThatWritesThem)
{
    const auto grid = [](const char* value) {
        std::string text = "north: 30.00\nsouth: 0.00\neast: 50.00\nwest: 0.00\nrows: 3\ncols: 5\n";
        for (int r = 0; r < 3; ++r)
            text += std::string(value) + " " + value + " " + value + " " + value + " " + value + "\n";
        return text;
    };
    const example_result r = run_example_variant(
        "hotstart", "storm.prj",
        {{"cap.map", whole(grid("2.0"))},
         {"coef.map", whole(grid("0.1"))},
         {"storm.prj", appended("STORAGE_CAPACITY cap.map\nINTERCEPTION_COEFF coef.map\n")}},
        {"storm.sum"});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NEAR(split_value(r.files.at("storm.sum"), "Total amount of interception="), 5.20, 0.005);
    EXPECT_NE(
        r.output.find("Warning: the hotstarts of this run (storm.ovh, storm.dht) hold no intercepted rain: a "
                      "run started from them starts with an empty canopy, which takes its storage from the "
                      "rain again. This run ended with 5.20 m3 on the canopy.\n"),
        std::string::npos)
        << r.output;
}

// A long-term run empties its canopy at each event's start, so one stopped
// between events loses nothing; one stopped within an event leaves rain on
// the canopy that the restart's first event takes from its rain again.
// examples/longterm's drizzle of 2 mm/h from 06:00 on 3 July, stopped at
// 09:00 under 2 mm of storage and a coefficient of 0.1, holds 2 + 0.1 x 4 mm
// over its 9 cells of 900 m2, 19.44 m3 (the restart so took 19.44 m3 more
// where the run made whole takes 4.86, and ended with 14.58 m3 less in its
// soil); it went unsaid. The same drizzle ended at 09:00 and stopped at
// 18:00, before an evening storm, says nothing.
TEST(HotstartSplit, CanopyWaterOfALongTermRunStoppedWithinAnEventIsNamed)
{
    const std::string grid = "north: 90.00\nsouth: 0.00\neast: 90.00\nwest: 0.00\nrows: 3\ncols: 3\n";
    const auto cards = [&](const char* end) {
        return file_edits{
            {"cap.map", whole(grid + "2.0 2.0 2.0\n2.0 2.0 2.0\n2.0 2.0 2.0\n")},
            {"coef.map", whole(grid + "0.1 0.1 0.1\n0.1 0.1 0.1\n0.1 0.1 0.1\n")},
            {"longterm.prj", set_card("END_TIME", end)},
            {"longterm.prj", appended("STORAGE_CAPACITY cap.map\nINTERCEPTION_COEFF coef.map\n"
                                      "WRITE_OV_HOTSTART end.ovh\nWRITE_SM_HOTSTART end.smh\n")}};
    };
    const example_result within = run_example_variant("longterm", "longterm.prj", cards("1998 07 03 09 00"));
    ASSERT_EQ(within.status, 0) << within.output;
    EXPECT_NE(within.output.find("Warning: the hotstarts of this run (end.ovh, end.smh) hold no intercepted rain: "
                                 "a run started from them starts with an empty canopy, which takes its storage "
                                 "from the rain again. This run ended with 19.44 m3 on the canopy.\n"),
              std::string::npos)
        << within.output;

    file_edits between = cards("1998 07 03 18 00");
    between.push_back({"longterm.pre", whole("EVENT morning\nNRGAG 1\nNRPDS 2\nCOORD 45.0 45.0 \"Gauge A\"\n"
                                             "GAGES 1998 7 3 6 0 0.0\nGAGES 1998 7 3 9 0 6.0\n"
                                             "EVENT evening\nNRGAG 1\nNRPDS 2\nCOORD 45.0 45.0 \"Gauge A\"\n"
                                             "GAGES 1998 7 3 20 0 0.0\nGAGES 1998 7 3 22 0 4.0\n")});
    const example_result after = run_example_variant("longterm", "longterm.prj", between, {"longterm.sum"});
    ASSERT_EQ(after.status, 0) << after.output;
    EXPECT_NEAR(split_value(after.files.at("longterm.sum"), "Total amount of interception="), 19.44, 0.005);
    EXPECT_EQ(after.output.find("intercepted rain"), std::string::npos) << after.output;
}

// Nor the water in the pipe network, which a run started from them starts
// empty: examples/pipes stopped at 20 minutes, while its pipes still carry
// the runoff the manhole captured, names the water in the drains (the
// summary's final volume in drains); it went unsaid.
TEST(HotstartSplit, PipeWaterThatNoHotstartHoldsIsNamedByTheRunThatWritesThem)
{
    const example_result r = run_example_variant(
        "pipes", "pipes.prj",
        {{"pipes.prj", set_card("TOT_TIME", "20")}, {"pipes.prj", appended("WRITE_OV_HOTSTART end.ovh\n")}},
        {"pipes.sum"});
    ASSERT_EQ(r.status, 0) << r.output;
    const double drains = split_value(r.files.at("pipes.sum"), "Final volume in drains=");
    EXPECT_GT(drains, 0.005);
    char line[300];
    std::snprintf(
        line, sizeof line,
        "Warning: the hotstarts of this run (end.ovh) hold no water of the pipe network: a run started "
        "from them starts its pipes empty. This run ended with %.2f m3 in the drains.\n",
        drains);
    EXPECT_NE(r.output.find(line), std::string::npos) << r.output;
}

// Nor do the hotstarts hold the constituents in the water: the tracer of
// examples/channel_tracer stopped at 55 minutes, after its 12 kg point input
// and before most of it reached the outlet, names the mass a run started
// from them would not have (the summary's final dissolved masses).
TEST(HotstartSplit, ConstituentsThatNoHotstartHoldsAreNamedByTheRunThatWritesThem)
{
    const example_result r = run_example_variant(
        "channel_tracer", "tracer.prj",
        {{"tracer.prj", set_card("TOT_TIME", "55")}, {"tracer.prj", appended("WRITE_CHAN_HOTSTART end\n")}},
        {"tracer.sum"});
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string& all = r.files.at("tracer.sum");
    const std::string sum = all.substr(all.find("Channel Contaminant Transport Summary"));
    const double gained = split_value(sum, "Point source mass gain ...........................");
    const double out = split_value(sum, "Outlet mass flux .................................");
    const double held = split_value(sum, "Final Dissolved Mass in Channels .................");
    EXPECT_NEAR(gained, 12.0, 0.005);
    EXPECT_NEAR(held, gained - out, 0.011);
    char line[400];
    std::snprintf(
        line, sizeof line,
        "Warning: the hotstarts of this run (end.dht) hold no constituents: a run started from them "
        "starts its water at the initial concentrations of its cards. This run ended with 0.00 kg of "
        "constituent 1 on the land and %.2f kg in the channels.\n",
        held);
    EXPECT_NE(r.output.find(line), std::string::npos) << r.output;
}

// Nor the mass in the soil column, which a run started from them starts
// again from the contaminant table: examples/contaminant stopped at 20
// minutes took 0.11 kg of its decaying constituent into the soil (the
// summary's soil masses, 0.70 kg at the start and 0.81 at the end), and the
// warning named only the 0.06 kg in the water.
TEST(HotstartSplit, ConstituentsTheSoilColumnGainedAreNamedToo)
{
    const example_result r = run_example_variant(
        "contaminant", "contam.prj",
        {{"contam.prj", set_card("TOT_TIME", "20")}, {"contam.prj", appended("WRITE_SM_HOTSTART end.smh\n")}},
        {"contam.sum"});
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string& all = r.files.at("contam.sum");
    for (const char* k : {"1", "2"}) {
        SCOPED_TRACE(k);
        const std::string ov = all.substr(all.find(std::string("Constituent     ") + k + " ("));
        const std::string name = *k == '1' ? "Decaying" : "Conservative";
        const std::string soil = all.substr(all.rfind("Soil Constituent Transport Summary for " + name));
        const double start = split_value(soil, "Initial Mass in Soil Column");
        const double end = split_value(soil, "Final Mass in Soil Column");
        EXPECT_GT(end - start, 0.04);
        char line[600];
        std::snprintf(
            line, sizeof line,
            "Warning: the hotstarts of this run (end.smh) hold no constituents: a run started from them "
            "starts its water at the initial concentrations of its cards. This run ended with %.2f kg of "
            "constituent %s on the land and 0.00 kg in the channels. A run started from them starts its "
            "soil column again from the cards: this run ended with %.2f kg there (%.2f kg at its "
            "start).\n",
            split_value(ov, "Final Dissolved mass on ov"), k, end, start);
        EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;
    }
}

// A channel lake that rises over the cell of a channel node takes the node
// (its water joins the lake). The channel hotstart still holds a line for
// every node of the network as read, the taken node dry at its bed, so the
// next run reads it: examples/chlake with the pond's search list reaching
// the cell of link 1's third node (ground lowered to 99.6 m, bed 99.375 m),
// which the pond takes as it rises past 99.6 m. The pair had one line less
// and the next run refused it ("line 3 ... (link 1 node 3): the stage
// 99.278575 lies below the node's bed 99.375000").
TEST(HotstartSplit, ANodeAChannelLakeTookKeepsItsLineDryAtItsBed)
{
    const file_edits taking = {
        {"chlake.chn", replaced("NUMPTS 4\n3 4 3 5 2 4 2 5\n", "NUMPTS 5\n3 4 3 5 2 4 2 5 3 3\n")},
        {"chlake.ele", replaced("100.00 99.95 99.90 99.00", "100.00 99.95 99.60 99.00")},
        {"chlake.prj", set_card("TOT_TIME", "40")},
    };
    file_edits first_edits = taking;
    first_edits.push_back({"chlake.prj", appended("WRITE_CHAN_HOTSTART end\n")});
    const example_result first =
        run_example_variant("chlake", "chlake.prj", first_edits, {"end.dht", "end.qht", "chlake.sum"});
    ASSERT_EQ(first.status, 0) << first.output;
    ASSERT_NE(first.output.find("node taken: [3][1]"), std::string::npos) << first.output;
    const std::string& dht = first.files.at("end.dht");
    const std::string& qht = first.files.at("end.qht");
    // Links 1 (three nodes) and 3 (two nodes); the lake link 2 has none.
    const std::size_t taken = dht.find("\n3 1 ");
    ASSERT_NE(taken, std::string::npos) << dht;
    EXPECT_EQ(dht.substr(taken + 1, dht.find('\n', taken + 1) - taken), "3 1 99.375000 \n");
    EXPECT_NE(qht.find("\n3 1 0.000000\n"), std::string::npos) << qht;
    EXPECT_EQ(std::count(dht.begin(), dht.end(), '\n'), 5);
    EXPECT_EQ(std::count(qht.begin(), qht.end(), '\n'), 5);

    file_edits second_edits = taking;
    second_edits.push_back({"chlake.prj", appended("READ_CHAN_HOTSTART end\n")});
    second_edits.push_back({"end.dht", whole(dht)});
    second_edits.push_back({"end.qht", whole(qht)});
    const example_result second = run_example_variant("chlake", "chlake.prj", second_edits, {"chlake.sum"});
    ASSERT_EQ(second.status, 0) << second.output;
    // The restart starts with the channel water the first run ended with.
    EXPECT_NEAR(split_value(second.files.at("chlake.sum"), "Initial volume in channels="),
                split_value(first.files.at("chlake.sum"), "Final volume in channels="), 0.006);
}

namespace
{
// The deposits on the land's cells, summed over the size classes of the run
// summary's last overland sediment block.
double land_deposits(const std::string& sum)
{
    double deposits = 0.0;
    for (const char* k : {"1", "2", "3"})
        deposits += split_value(sum, std::string("Total sediment ") + k + " deposited on surface:");
    return deposits;
}
} // namespace

// Nor the sediment: examples/erosion_channel stopped at 17 minutes, mid-storm,
// names the load in its water, the deposits on its land and the sand its
// channels hold against the sand of the channel file that a run started from
// them begins with (the run summary's last sediment lines).
TEST(HotstartSplit, SedimentThatNoHotstartHoldsIsNamedByTheRunThatWritesThem)
{
    const example_result r = run_example_variant(
        "erosion_channel", "erosion_channel.prj",
        {{"erosion_channel.prj", set_card("TOT_TIME", "17")},
         {"erosion_channel.prj", appended("WRITE_OV_HOTSTART end.ovh\nWRITE_CHAN_HOTSTART end\n")}},
        {"erosion_channel.sum"});
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string& all = r.files.at("erosion_channel.sum");
    const std::string sum = all.substr(all.rfind("Overland Sediment Summary"));
    double land = 0.0;
    for (const char* k : {"1", "2", "3"})
        land += split_value(sum, std::string("Total sediment ") + k + " remaining in suspension:");
    const double wash = split_value(sum, "Final wash-load remaining in suspension:");
    const double sand = split_value(sum, "Final sand in channels:");
    const double sand_start = split_value(sum, "Initial volume of sand in channels:");
    EXPECT_GT(land + wash, 0.001);
    EXPECT_LT(sand, sand_start - 0.1);
    const double deposits = land_deposits(sum);
    EXPECT_GT(deposits, 0.001);
    char line[700];
    std::snprintf(
        line, sizeof line,
        "Warning: the hotstarts of this run (end.ovh, end.dht) hold no sediment: a run started from "
        "them starts its water without suspended sediment, its land without the deposits this run laid "
        "on it (its rain and flow take up the parent soil in their place), and its channels with the "
        "sand of the channel input file. This run ended with %.4f m3 of sediment suspended on the land, "
        "%.4f m3 deposited on it, %.4f m3 of wash load in the channels and %.4f m3 of sand in the "
        "channels (%.4f m3 at its start).\n",
        land, deposits, wash, sand, sand_start);
    EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;

    // Erosion on the land alone: examples/erosion stopped at 20 of its 30
    // minutes of rain holds far more on its land as deposits than in its
    // water, and a run started from its hotstart erodes the parent soil in
    // their place.
    const example_result o = run_example_variant(
        "erosion", "erosion.prj",
        {{"erosion.prj", set_card("TOT_TIME", "20")}, {"erosion.prj", appended("WRITE_OV_HOTSTART end.ovh\n")}},
        {"erosion.sum"});
    ASSERT_EQ(o.status, 0) << o.output;
    const std::string& oall = o.files.at("erosion.sum");
    const std::string osum = oall.substr(oall.rfind("Overland Sediment Summary"));
    double suspended = 0.0;
    for (const char* k : {"1", "2", "3"})
        suspended += split_value(osum, std::string("Total sediment ") + k + " remaining in suspension:");
    const double laid = land_deposits(osum);
    EXPECT_GT(laid, 5.0 * suspended);
    std::snprintf(line, sizeof line,
                  "Warning: the hotstarts of this run (end.ovh) hold no sediment: a run started from them "
                  "starts its water without suspended sediment and its land without the deposits this run "
                  "laid on it (its rain and flow take up the parent soil in their place). This run ended "
                  "with %.4f m3 of sediment suspended on the land and %.4f m3 deposited on it.\n",
                  suspended, laid);
    EXPECT_NE(o.output.find(line), std::string::npos) << line << "\n" << o.output;

    // With a channel lake (erosion_lake.prj at 20 minutes), the lake's
    // suspended sediment too.
    const example_result l =
        run_example_variant("erosion_channel", "erosion_lake.prj",
                            {{"erosion_lake.prj", set_card("TOT_TIME", "20")},
                             {"erosion_lake.prj", appended("WRITE_CHAN_HOTSTART end\n")}},
                            {"erosion_lake.sum"});
    ASSERT_EQ(l.status, 0) << l.output;
    const std::string& lall = l.files.at("erosion_lake.sum");
    const std::string lsum = lall.substr(lall.rfind("Overland Sediment Summary"));
    const double lake = split_value(lsum, "Total Suspended Sediment in lake");
    EXPECT_GT(lake, 0.001);
    std::snprintf(line, sizeof line,
                  ", %.4f m3 of wash load in the channels, %.4f m3 suspended in the lakes and ",
                  split_value(lsum, "Final wash-load remaining in suspension:"), lake);
    EXPECT_NE(l.output.find(line), std::string::npos) << line << "\n" << l.output;
}

// With channel lakes the constituents named include the lakes' mass: the
// tracer of examples/channel_lake_tracer stopped at 30 minutes holds most
// of what remains in its lake (the run summary's final masses), which the
// warning left out.
TEST(HotstartSplit, ConstituentsInChannelLakesAreNamedToo)
{
    const example_result r = run_example_variant("channel_lake_tracer", "lake_tracer.prj",
                                                 {{"lake_tracer.prj", set_card("TOT_TIME", "30")},
                                                  {"lake_tracer.prj", appended("WRITE_CHAN_HOTSTART end\n")}},
                                                 {"lake_tracer.sum"});
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string& sum = r.files.at("lake_tracer.sum");
    const double land = split_value(sum, "Final Dissolved mass on ov");
    const double channels = split_value(sum, "Final Mass in Channels");
    const double lakes = split_value(sum, "Final Mass in Lakes");
    EXPECT_GT(lakes, channels + land);
    char line[400];
    std::snprintf(
        line, sizeof line,
        "Warning: the hotstarts of this run (end.dht) hold no constituents: a run started from them "
        "starts its water at the initial concentrations of its cards. This run ended with %.2f kg of "
        "constituent 1 on the land, %.2f kg in the channels and %.2f kg in the lakes.\n",
        land, channels, lakes);
    EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;
}

// Nor what a Green-Ampt soil took in: that scheme keeps no soil water of its
// own, and its soil-moisture hotstart holds the content the soil started
// with. examples/infil stopped at 45 minutes had taken in 257.71 m3 (the
// summary's infiltration), which a run started from its hotstart, as dry as
// the first, takes in again; nothing said so.
TEST(HotstartSplit, WaterAGreenAmptSoilTookInIsNamedByTheRunThatWritesItsHotstart)
{
    const example_result r = run_example_variant(
        "infil", "infil.prj",
        {{"infil.prj", set_card("TOT_TIME", "45")}, {"infil.prj", appended("WRITE_SM_HOTSTART end.smh\n")}},
        {"infil.sum", "end.smh"});
    ASSERT_EQ(r.status, 0) << r.output;
    const double taken = split_value(r.files.at("infil.sum"), "Total amount of infiltration=");
    EXPECT_GT(taken, 100.0);
    char line[400];
    std::snprintf(
        line, sizeof line,
        "Warning: the soil-moisture hotstart end.smh holds the water content the soil started with: "
        "Green-Ampt keeps no soil water of its own, so a run started from it takes in water as a soil "
        "that has taken none. This run took in %.2f m3.\n",
        taken);
    EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;
    // The MOISTURE map's 0.15 in each of the 100 cells.
    std::istringstream smh(r.files.at("end.smh"));
    std::string word;
    for (int i = 0; i < 12; ++i)
        smh >> word; // six header labels and values
    int cells = 0;
    while (smh >> word) {
        ++cells;
        EXPECT_EQ(word, "0.150000");
    }
    EXPECT_EQ(cells, 100);
}

// Richards columns over an aquifer: examples/richards as a long-term run of
// the soilwater storms over a table 50 cm down (the groundwater hotstart
// `hotstart_file` read back as WATER_TABLE), run to 3 June whole and
// stopped at midnight between the storms. A restart filled every node of a
// column with its mean content, as if the table's capillary rise were not
// there: the column drew 11 m3 from the aquifer in its first ten minutes,
// the restart's balance read -0.11 percent and it ended with 61.96 m3 in
// its columns where the run made whole ended with 77.87. The column keeps
// the shape of the profile the table gives it, shifted to the hotstart's
// content, and the two parts end as the whole run.
TEST(HotstartSplit, ARichardsRunOverAnAquiferRestartedFromItsHotstartsEndsAsTheWholeRun)
{
    scratch_dir dir("richards_aquifer_split");
    std::string out;
    copy_example(std::string(TORVA_EXAMPLES) + "/richards", dir.path());
    for (const char* f : {"soilwater.hmet", "soilwater.pre"})
        write_file(dir.file(f), read_file(std::string(TORVA_EXAMPLES) + "/soilwater/" + f));
    const auto uniform = [&](const char* name, const char* v) {
        std::string g = "north: 30.00\nsouth: 0.00\neast: 30.00\nwest: 0.00\nrows: 3\ncols: 3\n";
        for (int r = 0; r < 3; ++r)
            g += std::string(v) + " " + v + " " + v + "\n";
        write_file(dir.file(name), g);
    };
    uniform("alb.map", "0.2");
    uniform("wt.map", "99.5");
    uniform("bot.map", "90");
    uniform("bnd.map", "0");
    // Long-term: albedo, vegetation height (m), transmission and canopy
    // resistance after the soil id.
    std::string tab = read_file(dir.file("richards.tab"));
    write_file(dir.file("richards.tab"), tab.replace(tab.find("\n1\n"), 3, "\n1 0.2 0.3 0.5 50\n"));
    const std::string cards =
        "TORVAPROJECT\nWATERSHED_MASK richards.msk\nELEVATION richards.ele\nGRIDSIZE 10.0\nROWS 3\nCOLS 3\n"
        "TIMESTEP 10\nOUTROW 3\nOUTCOL 3\nOUTSLOPE 0.0001\nMANNING_N 0.1\nLONG_TERM\nLATITUDE 40.0\n"
        "LONGITUDE -105.0\nGMT -7\nHMET_KTR soilwater.hmet\nPRECIP_FILE soilwater.pre\nET_CALC_DEARDORFF\n"
        "ALBEDO alb.map\nHYD_FREQ 60\nINF_RICHARDS\nRICHARDS_C_OPTION havercamp\n"
        "SOIL_TYPE_MAP richards_soil.map\nSOIL_LAYER_INPUT_FILE richards.tab\nMETRIC\nGW_SIMULATION\n"
        "AQUIFER_BOTTOM bot.map\nGW_BOUNDFILE bnd.map\nGW_UNIF_HYCOND 36.0\nGW_UNIF_POROSITY 0.3\n"
        "GW_TIMESTEP 60\nAQUIFER_DELTA_Z 0.01\nQUIET\nEND_TIME 1998 06 03 00 00\n";
    write_file(dir.file("whole.prj"),
               cards + "START_DATE 1998 06 01\nSTART_TIME 00 00\nWATER_TABLE wt.map\n"
                       "SUMMARY whole.sum\nOUTLET_HYDRO whole.otl\nWRITE_SM_HOTSTART whole.smh\n");
    write_file(dir.file("first.prj"),
               split_card(cards, "END_TIME", "1998 06 02 00 00") +
                   "START_DATE 1998 06 01\nSTART_TIME 00 00\nWATER_TABLE wt.map\n"
                   "SUMMARY first.sum\nOUTLET_HYDRO first.otl\nWRITE_SM_HOTSTART first.smh\n");
    write_file(dir.file("second.prj"), cards +
                                           "START_DATE 1998 06 02\nSTART_TIME 00 00\nWATER_TABLE first.gwh\n"
                                           "READ_SM_HOTSTART first.smh\nSUMMARY second.sum\n"
                                           "OUTLET_HYDRO second.otl\nWRITE_SM_HOTSTART second.smh\n");
    std::string heads[3];
    run_aquifer_parts(dir, heads, out);
    if (HasFatalFailure())
        return;
    const std::string w = read_file(dir.file("whole.sum"));
    const std::string a = read_file(dir.file("first.sum"));
    const std::string b = read_file(dir.file("second.sum"));
    for (const std::string* sum : {&w, &a, &b})
        EXPECT_LT(std::fabs(split_value(*sum, "Overall mass balance error =")), 1e-3) << "percent";
    // The restart starts with the first part's water, to the summary's two
    // decimals and the hotstart's six of content over 630 m3 of column ...
    EXPECT_NEAR(split_value(b, "Initial volume in soils="), split_value(a, "Final volume in soils="), 0.006);
    EXPECT_NEAR(split_value(b, "Initial volume in groundwater="),
                split_value(a, "Final volume in groundwater="), 0.006);
    // ... and ends where the whole run does.
    for (const char* line : {"Final volume in soils=", "Final volume in groundwater="})
        EXPECT_NEAR(split_value(b, line), split_value(w, line), 0.011) << line;
    EXPECT_NEAR(split_value(a, "Total amount of evaporation=") +
                    split_value(b, "Total amount of evaporation="),
                split_value(w, "Total amount of evaporation="), 0.011);
    const golden_tolerance six_decimals{0.0, 1.5e-6, false};
    EXPECT_EQ(golden_difference(heads[0], heads[2], six_decimals), "");
    EXPECT_EQ(
        golden_difference(read_file(dir.file("whole.smh")), read_file(dir.file("second.smh")), six_decimals),
        "");
}

// The soil-water example over an aquifer a metre down, split at midnight
// between its storms. What the columns and the wetted zone under them hand
// the aquifer reaches it at its next solve: at the first part's end 0.62 m3
// of it was on its way, which the groundwater hotstart, heads alone, did not
// hold. The restart started without it, and the two parts ended with 0.62 m3
// less in soil and aquifer than the run made whole, the table 1.1 mm lower
// (each balance 0). The hotstart's heads now hold it.
TEST(HotstartSplit, ARedistributionRunOverAnAquiferHandsTheQueuedWaterOnThroughItsHotstart)
{
    scratch_dir dir("redist_aquifer_split");
    std::string out;
    copy_example(std::string(TORVA_EXAMPLES) + "/soilwater", dir.path());
    const auto uniform = [&](const char* name, const char* v) {
        std::string g = "north: 90.00\nsouth: 0.00\neast: 90.00\nwest: 0.00\nrows: 3\ncols: 3\n";
        for (int r = 0; r < 3; ++r)
            g += std::string(v) + " " + v + " " + v + "\n";
        write_file(dir.file(name), g);
    };
    uniform("wt.map", "999.0");
    uniform("bot.map", "990.0");
    uniform("bnd.map", "0");
    // The example's cards without its outputs and start, which each part
    // gives its own.
    std::string cards;
    std::istringstream example(read_file(dir.file("soilwater.prj")));
    for (std::string line; std::getline(example, line);)
        if (line.rfind("SUMMARY", 0) != 0 && line.rfind("OUTLET_HYDRO", 0) != 0 &&
            line.rfind("START_", 0) != 0)
            cards += line + "\n";
    cards += "GW_SIMULATION\nAQUIFER_BOTTOM bot.map\nGW_BOUNDFILE bnd.map\nGW_UNIF_HYCOND 36.0\n"
             "GW_UNIF_POROSITY 0.3\nGW_TIMESTEP 60\nQUIET\n";
    write_file(dir.file("whole.prj"),
               cards + "START_DATE 1998 06 01\nSTART_TIME 00 00\nEND_TIME 1998 06 03 00 00\n"
                       "WATER_TABLE wt.map\nSUMMARY whole.sum\nOUTLET_HYDRO whole.otl\n");
    write_file(dir.file("first.prj"),
               cards +
                   "START_DATE 1998 06 01\nSTART_TIME 00 00\nEND_TIME 1998 06 02 00 00\nWATER_TABLE wt.map\n"
                   "SUMMARY first.sum\nOUTLET_HYDRO first.otl\nWRITE_SM_HOTSTART first.smh\n");
    write_file(
        dir.file("second.prj"),
        cards + "START_DATE 1998 06 02\nSTART_TIME 00 00\nEND_TIME 1998 06 03 00 00\nWATER_TABLE first.gwh\n"
                "READ_SM_HOTSTART first.smh\nSUMMARY second.sum\nOUTLET_HYDRO second.otl\n");
    std::string heads[3];
    run_aquifer_parts(dir, heads, out);
    if (HasFatalFailure())
        return;
    const std::string w = read_file(dir.file("whole.sum"));
    const std::string b = read_file(dir.file("second.sum"));
    for (const std::string& sum : {w, read_file(dir.file("first.sum")), b})
        EXPECT_LT(std::fabs(split_value(sum, "Overall mass balance error =")), 1e-4) << "percent";
    // The same rain and evaporation, so the same water in soil and aquifer
    // together; the soil's layers, which its hotstart does not hold, share
    // it a little otherwise.
    const auto stored = [&](const std::string& sum) {
        return split_value(sum, "Final volume in soils=") + split_value(sum, "Final volume in groundwater=");
    };
    EXPECT_NEAR(stored(b), stored(w), 0.015);
    const golden_tolerance table{0.0, 2e-4, false};
    EXPECT_EQ(golden_difference(heads[0], heads[2], table), "");
}

// An event run over an aquifer goes on through all four of its hotstarts:
// examples/groundwater (its 30 minutes of rain on a redistribution column, a
// pumped well, a losing stream) stopped at 60 minutes, while its aquifer
// still drains to the well and the boundaries and its channel still holds
// water, and restarted from its overland, channel, soil-moisture and
// groundwater hotstarts for the last 10 minutes of a 70-minute run.
TEST(HotstartSplit, AnEventRunOverAnAquiferRestartedFromItsHotstartsEndsAsTheWholeRun)
{
    scratch_dir dir("aquifer_event_split");
    std::string out;
    copy_example(std::string(TORVA_EXAMPLES) + "/groundwater", dir.path());
    const std::string example = read_file(dir.file("gw.prj")) + "QUIET\n";
    const auto part = [&](const char* name, const char* minutes) {
        std::string prj = split_card(example, "TOT_TIME", minutes);
        prj = split_card(prj, "SUMMARY", std::string(name) + ".sum");
        prj = split_card(prj, "OUTLET_HYDRO", std::string(name) + ".otl");
        return prj + "WRITE_OV_HOTSTART " + name + ".ovh\nWRITE_CHAN_HOTSTART " + name +
               "\nWRITE_SM_HOTSTART " + name + ".smh\n";
    };
    write_file(dir.file("whole.prj"), part("whole", "70"));
    write_file(dir.file("first.prj"), part("first", "60"));
    // Uniform rain is a rate over a duration: the restart's is a trace.
    std::string second = split_card(part("second", "10"), "START_TIME", "13 00");
    second = split_card(second, "RAIN_INTENSITY", "0.000001");
    second = split_card(second, "RAIN_DURATION", "10");
    second = split_card(second, "WATER_TABLE", "first.gwh");
    write_file(dir.file("second.prj"),
               second + "READ_OV_HOTSTART first.ovh\nREAD_CHAN_HOTSTART first\nREAD_SM_HOTSTART first.smh\n");
    std::string heads[3];
    run_aquifer_parts(dir, heads, out);
    if (HasFatalFailure())
        return;
    const std::string w = read_file(dir.file("whole.sum"));
    const std::string a = read_file(dir.file("first.sum"));
    const std::string b = read_file(dir.file("second.sum"));
    for (const std::string* sum : {&w, &a, &b})
        EXPECT_LT(std::fabs(split_value(*sum, "Overall mass balance error =")), 1e-4) << "percent";
    // The well pumps 86.4 m3 a day: 3.60 m3 in the first hour, 0.60 in the
    // last 10 minutes.
    EXPECT_NEAR(split_value(a, "Total pumping from groundwater="), 3.60, 0.005);
    EXPECT_NEAR(split_value(b, "Total pumping from groundwater="), 0.60, 0.005);
    for (const char* line : {"Final volume in soils=", "Final volume in groundwater=",
                             "Final volume in channels=", "Final volume on surface="})
        EXPECT_NEAR(split_value(b, line), split_value(w, line), 0.011) << line;
    for (const char* total :
         {"Total amount of discharge=", "Total flux of gw across bounds=", "Total flux from river to gw="})
        EXPECT_NEAR(split_value(a, total) + split_value(b, total), split_value(w, total), 0.016) << total;
    const golden_tolerance six_decimals{0.0, 1.5e-6, false};
    EXPECT_EQ(golden_difference(heads[0], heads[2], six_decimals), "");
    EXPECT_EQ(
        golden_difference(read_file(dir.file("whole.smh")), read_file(dir.file("second.smh")), six_decimals),
        "");
}

// A long-term run restarted between its storms from a channel hotstart
// routes the channel water it starts with at once, as the run it goes on
// from did: examples/channel_tracer's storms.prj stopped at 12:40, after
// the first storm's point input, with 1018 m3 in its reach, which drains
// to 60.75 m3 by 13:59 in the run made whole. The restart held the water
// still until its next storm at 14:00 (1018.23 m3 at 13:59, nothing out).
// Nor does it take the point input of the file's first record (1 m3/s from
// 12:00) for its first step: the records due at its start are all read, and
// the input of 12:30 on is none (it took 10 m3 more than the run made whole).
TEST(HotstartSplit, ALongTermRunRestartedBetweenStormsRoutesTheChannelWaterItStartsWith)
{
    const file_edits quiet_end = {{"storms.prj", set_card("END_TIME", "2000 01 01 13 59")}};
    const example_result w = run_example_variant("channel_tracer", "storms.prj", quiet_end, {"storms.sum"});
    ASSERT_EQ(w.status, 0) << w.output;
    const example_result a = run_example_variant(
        "channel_tracer", "storms.prj",
        {{"storms.prj", set_card("END_TIME", "2000 01 01 12 40")},
         {"storms.prj",
          appended("WRITE_OV_HOTSTART end.ovh\nWRITE_SM_HOTSTART end.smh\nWRITE_CHAN_HOTSTART end\n")}},
        {"storms.sum", "end.ovh", "end.smh", "end.dht", "end.qht"});
    ASSERT_EQ(a.status, 0) << a.output;
    file_edits restart = quiet_end;
    restart.push_back({"storms.prj", set_card("START_TIME", "12 40")});
    restart.push_back(
        {"storms.prj",
         appended("READ_OV_HOTSTART start.ovh\nREAD_SM_HOTSTART start.smh\nREAD_CHAN_HOTSTART start\n")});
    for (const char* suffix : {".ovh", ".smh", ".dht", ".qht"})
        restart.push_back({std::string("start") + suffix, whole(a.files.at(std::string("end") + suffix))});
    const example_result b = run_example_variant("channel_tracer", "storms.prj", restart, {"storms.sum"});
    ASSERT_EQ(b.status, 0) << b.output;
    const std::string& ws = w.files.at("storms.sum");
    const std::string& as = a.files.at("storms.sum");
    const std::string& bs = b.files.at("storms.sum");
    EXPECT_GT(split_value(as, "Final volume in channels="), 1000.0);
    EXPECT_NEAR(split_value(bs, "Initial volume in channels="), split_value(as, "Final volume in channels="),
                0.006);
    EXPECT_NEAR(split_value(bs, "Final volume in channels="), split_value(ws, "Final volume in channels="),
                0.006);
    EXPECT_NEAR(split_value(as, "Total amount of discharge=") + split_value(bs, "Total amount of discharge="),
                split_value(ws, "Total amount of discharge="), 0.011);
    EXPECT_NEAR(split_value(as, "Total channel point sources=") +
                    split_value(bs, "Total channel point sources="),
                split_value(ws, "Total channel point sources="), 0.006);
    for (const std::string* sum : {&ws, &as, &bs})
        EXPECT_LT(std::fabs(split_value(*sum, "Overall mass balance error =")), 1e-4) << "percent";
}

// A long-term run that starts with water on the land routes it from its first
// step whether or not a START_DATE gives the start. examples/snowmelt (2 cm of
// snow water melting 1 mm an hour into a soil that takes 3 mm an hour) from an
// overland hotstart of 1 mm on its nine cells of 900 m2, run to 04:00 from the
// weather's first hour both ways: the hotstart's 8.10 m3 and the four hours of
// melt released by then, 32.40 m3, all soak in. With the card the overland
// clock waited for the shower at 18:00, so the melt packets it draws stayed
// full and 8.10 m3 of melt stood on the land at 04:00.
TEST(HotstartSplit, ALongTermRunFromAWetHotstartRoutesFromItsStartWithOrWithoutAStartDate)
{
    const std::string wet = "north: 90.00\nsouth: 0.00\neast: 90.00\nwest: 0.00\nrows: 3\ncols: 3\n"
                            "0.001 0.001 0.001\n0.001 0.001 0.001\n0.001 0.001 0.001\n";
    std::string summaries[2];
    for (int dated = 0; dated < 2; ++dated) {
        SCOPED_TRACE(dated ? "START_DATE" : "the weather's first hour");
        file_edits edits = {
            {"wet.ovh", whole(wet)},
            {"snowmelt.prj", replaced("INIT_SWE_DEPTH     0.0035", "INIT_SWE_DEPTH 0.02")},
            {"snowmelt.prj", appended("READ_OV_HOTSTART wet.ovh\nEND_TIME 1998 06 01 04 00\n")}};
        if (!dated) {
            edits.push_back({"snowmelt.prj", replaced("START_DATE         1998 06 01\n", "")});
            edits.push_back({"snowmelt.prj", replaced("START_TIME         00 00\n", "")});
        }
        const example_result r = run_example_variant("snowmelt", "snowmelt.prj", edits, {"snowmelt.sum"});
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string& sum = r.files.at("snowmelt.sum");
        EXPECT_NEAR(split_value(sum, "Initial volume on surface="), 8.10, 0.005);
        EXPECT_NEAR(split_value(sum, "Total amount of infiltration="), 8.10 + 32.40, 0.1) << sum;
        EXPECT_LT(split_value(sum, "Final volume on surface="), 0.1) << sum;
        EXPECT_LT(std::fabs(split_value(sum, "Overall mass balance error =")), 1e-4) << "percent";
        summaries[dated] = sum.substr(sum.find("SIMULATION TOTALS"));
    }
    // The same start both ways: the same run.
    for (const char* line : {"Final volume on surface=", "Final volume in soil over simple soil depth",
                             "Final volume of snow=", "Total amount of infiltration="})
        EXPECT_EQ(split_value(summaries[0], line), split_value(summaries[1], line)) << line;
}

// The energy balance melts a run's snow over the time since the last hour,
// and the run's first hour lies at its start: nothing melts before it.
// examples/snowmelt under 2 cm of snow with EB_SNOW: 5 deg C, 50 %, 4 knots
// and 29.92 inHg give the pack 3.857 cal/cm2 an hour, 0.482 mm of melt,
// 3.90 m3 over the nine cells of 900 m2. Run to 04:00 it melts four hours,
// and split at 02:00 (the second part started from the snow the first ended
// with) two in each part. The first hour melted an hour before the start:
// 19.52 m3 in the run to 04:00, 23.42 m3 in its two parts. Split at 01:30,
// the first part melts its last half hour at its END_TIME: it stopped with
// that half hour unmelted, and the two parts ended with 1.96 m3 more snow
// than the run made whole.
TEST(HotstartSplit, EnergyBalanceSnowMeltsNothingBeforeTheStart)
{
    const double hour_melt = 3.857 / 80.0 / 100.0 * 9 * 900.0; // m3
    const auto melted = [](const std::string& start, const std::string& swe, const std::string& end) {
        const example_result r = run_example_variant(
            "snowmelt", "snowmelt.prj",
            {{"snowmelt.prj", replaced("START_TIME         00 00", "START_TIME " + start)},
             {"snowmelt.prj", replaced("INIT_SWE_DEPTH     0.0035", "INIT_SWE_DEPTH " + swe)},
             {"snowmelt.prj", appended("EB_SNOW\nEND_TIME 1998 06 01 " + end + "\n")}},
            {"snowmelt.sum"});
        EXPECT_EQ(r.status, 0) << r.output;
        const std::string sum = r.files.count("snowmelt.sum") ? r.files.at("snowmelt.sum") : "";
        return std::make_pair(split_value(sum, "Initial volume of snow="),
                              split_value(sum, "Final volume of snow="));
    };
    const auto whole = melted("00 00", "0.02", "04 00");
    EXPECT_NEAR(whole.first - whole.second, 4 * hour_melt, 0.01);
    const struct {
        const char* at;
        double hours; // before the split
    } splits[] = {{"02 00", 2.0}, {"01 30", 1.5}};
    for (const auto& split : splits) {
        SCOPED_TRACE(split.at);
        const auto first = melted("00 00", "0.02", split.at);
        EXPECT_NEAR(first.first - first.second, split.hours * hour_melt, 0.01);
        char swe[32];
        std::snprintf(swe, sizeof swe, "%.8f", first.second / (9 * 900.0));
        const auto second = melted(split.at, swe, "04 00");
        EXPECT_NEAR(second.first - second.second, (4.0 - split.hours) * hour_melt, 0.01);
        EXPECT_NEAR(second.second, whole.second, 0.01);
    }
}
