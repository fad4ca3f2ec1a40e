// The eroding plane draining into an erodible channel, end to end: every
// class erodes and enters the channel, sand and wash load leave through the
// outlet, the event summary's overland and channel sediment balances
// close, the outlet and location series agree, and one and four threads
// write the same files. With a pond on the ditch, the pond's wash-load
// balance closes too, and pipe inlets take their share of the suspended
// load.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "support/example_variant.h"
#include "support/test_support.h"

using namespace torva_test;

namespace
{

const std::vector<std::string> channel_files = {
    "erosion_channel.prj", "erosion_channel.ele", "erosion_channel.msk", "erosion_soil.idx",
    "erosion_channel.cmt", "erosion_channel.chn", "erosion_channel.gst", "erosion_channel.slc"};
const std::vector<std::string> lake_files = {"erosion_lake.prj", "erosion_lake.ele",      "erosion_lake.msk",
                                             "erosion_lake.cmt", "erosion_lake_soil.idx", "erosion_lake.chn",
                                             "erosion_lake.gst"};

void run_example(const std::string& folder, int threads, const std::vector<std::string>& files)
{
    for (const std::string& name : files)
        write_file(folder + "/" + name, read_file(std::string(TORVA_EXAMPLES) + "/erosion_channel/" + name));
    std::string out;
    ASSERT_EQ(run_command("cd '" + folder + "' && OMP_NUM_THREADS=" + std::to_string(threads) + " '" +
                              torva_exe() + "' " + files.front() + " 2>&1",
                          out),
              0)
        << out;
}

// The number printed after the label (-1e9 when the label is missing).
double summary_value(const std::string& text, const std::string& label)
{
    const std::size_t at = text.find(label);
    double v = -1e9;
    if (at != std::string::npos)
        std::sscanf(text.c_str() + at + label.size(), "%lf", &v);
    return v;
}

std::vector<std::vector<double>> rows_of(const std::string& text)
{
    std::vector<std::vector<double>> rows;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::vector<double> row;
        double v = 0.0;
        while (fields >> v)
            row.push_back(v);
        if (!row.empty())
            rows.push_back(row);
    }
    return rows;
}

} // namespace

TEST(ErosionChannelExample, ErodesRoutesThroughTheChannelAndBalances)
{
    scratch_dir one("erosion_channel1");
    scratch_dir four("erosion_channel4");
    run_example(one.path(), 1, channel_files);
    run_example(four.path(), 4, channel_files);
    const std::string sum = read_file(one.file("erosion_channel.sum"));
    for (int c = 1; c <= 3; ++c) {
        const std::string k = std::to_string(c);
        EXPECT_GT(summary_value(sum, "Total sediment " + k + " eroded from surface:"), 1e-4) << sum;
        EXPECT_GT(summary_value(sum, "Total sediment " + k + " transported into channels:"), 0.0) << sum;
        EXPECT_LT(std::fabs(summary_value(sum, "Mass balance error for sediment " + k)), 0.001) << sum;
    }
    EXPECT_GT(summary_value(sum, "Event sand outlet discharge:"), 0.0) << sum;
    EXPECT_GT(summary_value(sum, "Event wash-load outlet discharge:"), 0.0) << sum;
    for (const char* label :
         {"Mass conservation error for wash load:", "Mass conservation error for sand load:"})
        EXPECT_LT(std::fabs(summary_value(sum, label)), 0.001) << label << "\n" << sum;

    // The outlet's sediment rows (two fine classes, the sand class and the
    // bed layer) match the sediment location at the outlet node, 1 5.
    const auto outlet = rows_of(read_file(one.file("erosion_channel.sed")));
    const auto at_node = rows_of(read_file(one.file("erosion_channel.sdl")));
    ASSERT_FALSE(outlet.empty());
    double peak = 0.0;
    for (const auto& row : outlet) {
        ASSERT_EQ(row.size(), 5u);
        peak = std::max(peak, row[1] + row[2] + row[3] + row[4]);
    }
    EXPECT_GT(peak, 0.0);
    ASSERT_FALSE(at_node.empty());
    EXPECT_EQ(at_node.back().size(), 1u + 2u * 4u); // time, then four entries per location

    // The CHAN_SED_FLUX file gives, in cm3/s, the discharge of the three
    // size classes that the location rows give in m3/s (printed to 1e-10).
    const auto located = std::vector<std::vector<double>>(at_node.begin() + 3, at_node.end());
    std::istringstream flux(read_file(one.file("erosion_channel.csf")));
    std::string word;
    std::size_t steps = 0;
    double largest = 0.0;
    while (flux >> word) {
        if (word != "TS")
            continue; // the header
        int number = -1, entries = 0;
        ASSERT_TRUE(flux >> number >> entries);
        ASSERT_EQ(entries, 5);
        double node[6] = {0.0};
        for (int k = 1; k <= 5; ++k) {
            int code = 0;
            ASSERT_TRUE(flux >> code >> node[k]);
        }
        ASSERT_LT(steps, located.size());
        const auto& row = located[steps++];
        const double node3 = 1e6 * (row[1] + row[2] + row[3]), node5 = 1e6 * (row[5] + row[6] + row[7]);
        EXPECT_NEAR(node[3], node3, 2e-4) << "output time " << number;
        EXPECT_NEAR(node[5], node5, 2e-4) << "output time " << number;
        largest = std::max(largest, node5);
    }
    EXPECT_EQ(steps, located.size());
    EXPECT_GT(largest, 1.0);

    for (const char* name : {"erosion_channel.sum", "erosion_channel.sed", "erosion_channel.otl",
                             "erosion_channel.tss", "erosion_channel.sdl", "erosion_channel.csf"})
        EXPECT_EQ(read_file(one.file(name)), read_file(four.file(name))) << name;
}

TEST(ErosionChannelExample, PondKeepsAndSettlesWhatTheDitchAndSlopesBring)
{
    scratch_dir one("erosion_lake1");
    scratch_dir four("erosion_lake4");
    run_example(one.path(), 1, lake_files);
    run_example(four.path(), 4, lake_files);
    const std::string sum = read_file(one.file("erosion_lake.sum"));
    for (int c = 1; c <= 3; ++c)
        EXPECT_LT(std::fabs(summary_value(sum, "Mass balance error for sediment " + std::to_string(c))),
                  0.001)
            << sum;
    for (const char* label :
         {"Mass conservation error for wash load:", "Mass conservation error for sand load:"})
        EXPECT_LT(std::fabs(summary_value(sum, label)), 0.001) << label << "\n" << sum;
    const double start = summary_value(sum, "Initial vol of SS in lake:");
    const double from_chan = summary_value(sum, "Event vol of SS from chan to lake");
    const double from_land = summary_value(sum, "Event net vol of SS from overland to lake");
    const double to_chan = summary_value(sum, "Event vol of SS from lake to chan");
    const double settled = summary_value(sum, "Event vol of SS settled in lake");
    const double held = summary_value(sum, "Total Suspended Sediment in lake");
    EXPECT_GT(from_chan, 0.0) << sum;
    EXPECT_GT(from_land, 0.0) << sum;
    EXPECT_GT(settled, 0.0) << sum;
    EXPECT_EQ(to_chan, 0.0) << sum; // the pond has no outlet structure
    EXPECT_NEAR(start + from_chan + from_land - to_chan - settled, held, 2e-8) << sum;
    EXPECT_GT(summary_value(sum, "Total overland sand-load settled in lake boundaries:"), 0.0) << sum;
    // One event: the run's lake totals are the event's, to the digits the
    // event prints (the run's were printed to 0.1 m3 and read 0.0).
    const std::size_t run_part = sum.find("Lake Summary", sum.find("Lake Summary") + 1);
    ASSERT_NE(run_part, std::string::npos) << sum;
    const std::string run = sum.substr(run_part);
    for (const char* label : {"Net wash-load into lakes from overland:", "Total wash-load settled in lakes:",
                              "Total sand-load from upstream channel settled in lake bed:",
                              "Total overland sand-load settled in lake boundaries:"})
        EXPECT_DOUBLE_EQ(summary_value(run, label), summary_value(sum, label)) << label << "\n" << run;
    for (const char* name : {"erosion_lake.sum", "erosion_lake.sed", "erosion_lake.otl"})
        EXPECT_EQ(read_file(one.file(name)), read_file(four.file(name))) << name;
}

// The pond started at 100.2 m, above the two cells of the middle row in its
// list (100.10 m), and the east ditch's cells raised to 100.2 m: the pond
// trades thousands of cubic metres with the land, floods and gives up those
// cells again and again, and settles wash load on the cells it holds. With
// the ditch cells (3, 3) and (3, 6) in its list it also takes the ditch's
// last node. Each class's overland balance closes: what the land eroded is
// what it holds, sent to the channels and sent on net to the pond, whatever
// the pond held at the close (it read 33 % and 1 % open, the wash load the
// pond settled counted as the land's once the pond gave up its cells).
TEST(ErosionChannelExample, PondFloodingAndGivingUpCellsKeepsTheSedimentBalancesClosed)
{
    for (const bool takes_ditch : {false, true}) {
        file_edits edits = {{"erosion_lake.ele", replaced("99.85 99.80", "100.20 100.20")},
                            {"erosion_lake.chn", replaced("INITWSE 99.5", "INITWSE 100.2")}};
        if (takes_ditch)
            edits.push_back({"erosion_lake.chn",
                             replaced("NUMPTS 4\n3 4 3 5 2 4 2 5", "NUMPTS 6\n3 4 3 5 2 4 2 5 3 3 3 6")});
        const example_result r =
            run_example_variant("erosion_channel", "erosion_lake.prj", edits, {"erosion_lake.sum"});
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_NE(r.output.find("Removing cell"), std::string::npos) << r.output;
        const std::string& sum = r.files.at("erosion_lake.sum");
        const std::size_t at = sum.find("SIMULATION TOTALS");
        ASSERT_NE(at, std::string::npos) << sum;
        for (const std::string& part : {sum.substr(0, at), sum.substr(at)}) {
            for (int c = 1; c <= 3; ++c)
                EXPECT_LT(
                    std::fabs(summary_value(part, "Mass balance error for sediment " + std::to_string(c))),
                    0.001)
                    << "class " << c << (takes_ditch ? ", ditch node taken\n" : "\n") << part;
            for (const char* label :
                 {"Mass conservation error for wash load:", "Mass conservation error for sand load:"})
                EXPECT_LT(std::fabs(summary_value(part, label)), 0.001) << label << "\n" << part;
        }
        // The pond's own balance, and its net intake from the land is the
        // land's net delivery of the two fine classes.
        const std::string run = sum.substr(at);
        const double from_chan = summary_value(run, "Total vol of SS from chan to lake");
        const double to_chan = summary_value(run, "Total vol of SS from lake to chan");
        const double from_land = summary_value(run, "Total net vol of SS from overland to lake");
        const double settled = summary_value(run, "Total vol of SS settled in lake");
        const double held = summary_value(run, "Total Suspended Sediment in lake");
        EXPECT_NEAR(from_chan + from_land - to_chan - settled, held, 2e-8) << run;
        EXPECT_NEAR(summary_value(run, "Net sediment 1 from overland to lakes:") +
                        summary_value(run, "Net sediment 2 from overland to lakes:"),
                    from_land, 2e-8)
            << run;
    }
}

// The pond's rating shrunk a hundredfold (0.6 m3 at its starting 99.5 m):
// the rain and the ditch fill it past what it holds between two channel
// steps and it spills onto the land, at the concentration of the last
// channel step. It gives the land at most the wash load it holds: it took
// more, its store went below zero and the land drew from the negative
// concentration as from a positive one, so the pond ended at -2532.8 m3
// and 2148.7 m3 of wash load left the outlet of the 0.048 m3 of clay and
// silt the land lost, every balance 0 and exit 0.
TEST(ErosionChannelExample, SmallPondSpillingOnTheLandGivesNoMoreThanItHolds)
{
    const file_edits edits = {
        {"erosion_lake.chn", replaced("99.0    0.0   100.0\n99.5   60.0   150.0\n100.0 150.0   200.0\n"
                                      "101.0 500.0   500.0",
                                      "99.0 0.0 1.0\n99.5 0.6 1.5\n100.0 1.5 2.0\n101.0 5.0 5.0")}};
    const example_result r =
        run_example_variant("erosion_channel", "erosion_lake.prj", edits, {"erosion_lake.sum"});
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string& sum = r.files.at("erosion_lake.sum");
    const std::size_t at = sum.find("SIMULATION TOTALS");
    ASSERT_NE(at, std::string::npos) << sum;
    const std::string run = sum.substr(at);
    const double from_chan = summary_value(run, "Total vol of SS from chan to lake");
    const double to_chan = summary_value(run, "Total vol of SS from lake to chan");
    const double from_land = summary_value(run, "Total net vol of SS from overland to lake");
    const double settled = summary_value(run, "Total vol of SS settled in lake");
    const double held = summary_value(run, "Total Suspended Sediment in lake");
    EXPECT_LT(from_land, 0.0) << "the pond spills onto the land\n" << run;
    EXPECT_GE(held, 0.0) << run;
    EXPECT_NEAR(from_chan + from_land - to_chan - settled, held, 2e-8) << run;
    double fine_eroded = 0.0;
    for (int c = 1; c <= 2; ++c)
        fine_eroded += summary_value(run, "Total sediment " + std::to_string(c) + " eroded from surface:");
    EXPECT_GT(fine_eroded, 0.0) << run;
    EXPECT_LT(summary_value(run, "Total wash-load outlet discharge:"), fine_eroded) << run;
}

// The pond project run long-term through two 30-minute storms of 60 mm/h
// (12:00 on the first day, 06:00 on the second), with the ditch cell (3, 3)
// in the pond's list. Started at 100.2 m the pond takes the ditch's last
// node at the first step, started at 99.8 m in the first storm with the
// node's wash load; either way it holds the node, with its sand and wash
// load, to the end. The second event starts with what the first left in
// every node, the held one too, and each event's balances close as the
// run's do. Its start counted the routed nodes only and the close every node
// as read: the second event's initial sand read 0.657 m3 beside the 0.957 m3
// the first left, a sand balance error of -45.5 percent (from 99.8 m: sand
// -64.0 and wash load -10.8 percent), exit 0.
TEST(ErosionChannelExample, LongTermEventsCountTheSedimentOfANodeThePondHolds)
{
    const std::string header = "north: 30.00\nsouth: 0.00\neast: 70.00\nwest: 0.00\nrows: 3\ncols: 7\n";
    const auto grid = [&](const std::string& value) {
        std::string text = header;
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 7; ++c)
                text += value + " ";
            text += "\n";
        }
        return whole(text);
    };
    std::string weather;
    for (int day = 1; day <= 3; ++day)
        for (int hour = 0; hour < 24; ++hour)
            weather +=
                "2000 1 " + std::to_string(day) + " " + std::to_string(hour) + " 29.92 20 2 10 86 0.0 0.0\n";
    std::string storms;
    for (const char* start : {"2000 1 1 12", "2000 1 2 6"})
        storms += std::string("EVENT storm\nNRGAG 1\nNRPDS 2\nCOORD 15.0 35.0 \"Gauge A\"\nGAGES ") + start +
                  " 0 0.0\nGAGES " + start + " 30 30.0\n";
    for (const char* stage : {"100.2", "99.8"}) {
        const file_edits edits = {
            {"erosion_lake.ele", replaced("99.85 99.80", "100.20 100.20")},
            {"erosion_lake.chn", replaced("INITWSE 99.5", std::string("INITWSE ") + stage)},
            {"erosion_lake.chn", replaced("NUMPTS 4\n3 4 3 5 2 4 2 5", "NUMPTS 5\n3 4 3 5 2 4 2 5 3 3")},
            {"alb.map", grid("0.2")},
            {"k.map", grid("0.1")},
            {"hc.map", grid("10.0")},
            {"por.map", grid("0.4")},
            {"m0.map", grid("0.2")},
            {"pi.map", grid("0.5")},
            {"rs.map", grid("0.05")},
            {"lt.hmet", whole(weather)},
            {"lt.pre", whole(storms)},
            {"erosion_lake.prj", drop_card("TOT_TIME")},
            {"erosion_lake.prj", drop_card("PRECIP_UNIF")},
            {"erosion_lake.prj", drop_card("RAIN_INTENSITY")},
            {"erosion_lake.prj", drop_card("RAIN_DURATION")},
            {"erosion_lake.prj",
             appended("LONG_TERM\nEND_TIME 2000 01 03 00 00\nLATITUDE 40.0\nLONGITUDE -105.0\nGMT -7\n"
                      "HMET_KTR lt.hmet\nPRECIP_FILE lt.pre\nET_CALC_DEARDORFF\nALBEDO alb.map\nINF_REDIST\n"
                      "CONDUCTIVITY k.map\nCAPILLARY hc.map\nPOROSITY por.map\nMOISTURE m0.map\n"
                      "PORE_INDEX pi.map\nRESIDUAL_SAT rs.map\n")},
        };
        const example_result r =
            run_example_variant("erosion_channel", "erosion_lake.prj", edits, {"erosion_lake.sum"});
        ASSERT_EQ(r.status, 0) << r.output;
        ASSERT_NE(r.output.find("node taken: [3][1]"), std::string::npos) << r.output;
        ASSERT_EQ(r.output.find("node released"), std::string::npos) << r.output;
        const std::string& sum = r.files.at("erosion_lake.sum");
        const std::size_t second = sum.find("SUMMARY- EVENT 2");
        const std::size_t run_part = sum.find("SIMULATION TOTALS");
        ASSERT_NE(second, std::string::npos) << sum;
        ASSERT_NE(run_part, std::string::npos) << sum;
        const std::string first_event = sum.substr(0, second);
        const std::string second_event = sum.substr(second, run_part - second);
        const double left = summary_value(first_event, "Final sand in channels:");
        EXPECT_GT(left, 0.9) << first_event;
        EXPECT_NEAR(summary_value(second_event, "Initial volume of sand in channels:"), left, 0.005)
            << second_event;
        for (const std::string& part : {first_event, second_event, sum.substr(run_part)})
            for (const char* label :
                 {"Mass conservation error for wash load:", "Mass conservation error for sand load:"})
                EXPECT_LT(std::fabs(summary_value(part, label)), 0.001)
                    << "pond from " << stage << " m, " << label << "\n"
                    << part;
    }
}

// A long-term run stopped by END_TIME between two storms: the channel kept
// moving sand and wash load, and the land kept sending its suspended
// sediment, after the first event's close. The run's balances count those
// volumes as having left, so the run's end must measure what stays.
TEST(ErosionChannelExample, LongTermRunStoppedBetweenStormsBalancesItsSediment)
{
    const std::string header = "north: 30.00\nsouth: 0.00\neast: 50.00\nwest: 0.00\nrows: 3\ncols: 5\n";
    const auto grid = [&](const std::string& value) {
        std::string text = header;
        for (int r = 0; r < 3; ++r)
            text += value + " " + value + " " + value + " " + value + " " + value + "\n";
        return whole(text);
    };
    std::string weather;
    for (int hour = 0; hour < 24; ++hour)
        weather += "2000 1 1 " + std::to_string(hour) + " 29.92 50 2 5 68 0.0 0.0\n";
    std::string storms;
    for (const char* hour : {"12", "14"})
        storms += std::string("EVENT storm\nNRGAG 1\nNRPDS 2\nCOORD 20.0 20.0 \"Gauge A\"\nRATES 2000 1 1 ") +
                  hour + " 0 60.0\nRATES 2000 1 1 " + hour + " 30 0.0\n";
    const file_edits edits = {
        {"alb.map", grid("0.2")},
        {"k.map", grid("0.01")},
        {"hc.map", grid("10")},
        {"por.map", grid("0.4")},
        {"m0.map", grid("0.2")},
        {"pi.map", grid("0.3")},
        {"rs.map", grid("0.05")},
        {"lt.hmet", whole(weather)},
        {"lt.pre", whole(storms)},
        {"erosion_channel.prj", drop_card("TOT_TIME")},
        {"erosion_channel.prj", drop_card("PRECIP_UNIF")},
        {"erosion_channel.prj", drop_card("RAIN_INTENSITY")},
        {"erosion_channel.prj", drop_card("RAIN_DURATION")},
        {"erosion_channel.prj", replaced("START_DATE        2000 06 01", "START_DATE        2000 01 01")},
        {"erosion_channel.prj", replaced("START_TIME        12 00", "START_TIME        11 00")},
        {"erosion_channel.prj",
         appended("LONG_TERM\nEND_TIME 2000 01 01 13 30\nLATITUDE 40.0\nLONGITUDE -105.0\nGMT -7\n"
                  "HMET_KTR lt.hmet\nPRECIP_FILE lt.pre\nET_CALC_DEARDORFF\nALBEDO alb.map\nINF_REDIST\n"
                  "CONDUCTIVITY k.map\nCAPILLARY hc.map\nPOROSITY por.map\nMOISTURE m0.map\n"
                  "PORE_INDEX pi.map\nRESIDUAL_SAT rs.map\nSOIL_MOIST_DEPTH 0.5\nTOP_LAYER_DEPTH 0.1\n")},
    };
    const example_result r =
        run_example_variant("erosion_channel", "erosion_channel.prj", edits, {"erosion_channel.sum"});
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string& sum = r.files.at("erosion_channel.sum");
    const std::size_t run_part = sum.find("SIMULATION TOTALS");
    ASSERT_NE(run_part, std::string::npos) << sum;
    ASSERT_EQ(sum.find("SUMMARY- EVENT 2"), std::string::npos) << "the run stops before the second storm";
    const std::string event = sum.substr(0, run_part);
    const std::string run = sum.substr(run_part);
    // Sand and wash load left the channels after the event closed.
    const double event_out = summary_value(event, "Event sand outlet discharge:");
    const double run_out = summary_value(run, "Total sand outlet discharge:");
    EXPECT_GT(run_out - event_out, 0.01) << sum;
    EXPECT_GT(summary_value(run, "Total wash-load outlet discharge:"),
              summary_value(event, "Event wash-load outlet discharge:") + 0.001)
        << sum;
    // What stays is what the event left less what went since.
    const double since_in = summary_value(run, "Total sand to chan from overland:") -
                            summary_value(event, "Event sand to chan from overland:");
    EXPECT_NEAR(summary_value(run, "Final sand in channels:"),
                summary_value(event, "Final sand in channels:") + since_in - (run_out - event_out), 5e-8)
        << run;
    for (const char* label :
         {"Mass conservation error for wash load:", "Mass conservation error for sand load:",
          "Overall channel sediment mass cons. error:"})
        EXPECT_LT(std::fabs(summary_value(run, label)), 1e-5) << label << "\n" << run;
    for (int c = 1; c <= 3; ++c) {
        const std::string label = "Mass balance error for sediment " + std::to_string(c);
        EXPECT_LT(std::fabs(summary_value(run, label)), 1e-4) << label << "\n" << run;
    }
}

TEST(ErosionChannelExample, InletsTakeTheSuspendedLoadWithTheWaterTheyCapture)
{
    // The pipe example's plane, eroding: a manhole inlet captures runoff
    // and with it a share of the cells' suspended load.
    scratch_dir dir("erosion_pipes");
    const std::string pipes = std::string(TORVA_EXAMPLES) + "/pipes/";
    for (const char* name : {"pipes.ele", "pipes.msk", "pipes.pip"})
        write_file(dir.file(name), read_file(pipes + name));
    write_file(dir.file("pipes.prj"),
               read_file(pipes + "pipes.prj") +
                   "\nMAPPING_TABLE erosion_channel.cmt\nSOIL_EROSION 3\nSAND_SIZE 0.0625\n"
                   "WATER_TEMP 20\nSED_POROSITY 0.4\nOUTLET_SED_FLUX pipes.sed\n");
    write_file(dir.file("erosion_channel.cmt"),
               read_file(std::string(TORVA_EXAMPLES) + "/erosion_channel/erosion_channel.cmt"));
    write_file(dir.file("erosion_soil.idx"), "north: 30.00\nsouth: 0.00\neast: 60.00\nwest: 0.00\nrows: 3\n"
                                             "cols: 6\n1 1 1 1 1 1\n1 1 1 1 1 1\n1 1 1 1 1 1\n");
    std::string out;
    ASSERT_EQ(run_command("cd '" + dir.path() + "' && '" + torva_exe() + "' pipes.prj 2>&1", out), 0) << out;
    const std::string sum = read_file(dir.file("pipes.sum"));
    EXPECT_GT(summary_value(sum, "Total sediment 1 into superlinks (event)"), 0.0) << sum;
    EXPECT_GT(summary_value(sum, "Total water carrying sediments to superlinks (event)"), 0.0) << sum;
    for (int c = 1; c <= 3; ++c)
        EXPECT_LT(std::fabs(summary_value(sum, "Mass balance error for sediment " + std::to_string(c))),
                  0.001)
            << sum;
}

TEST(ErosionChannelExample, OverlandTransportWithNothingToCarryLeavesThePondRunAsItWas)
{
    // Erosion without a contaminant table carries no constituent: switching
    // the overland transport on beside the pond must change nothing (it
    // marked the pond's cells in a list sized only for constituents and
    // crashed).
    const std::vector<std::string> kept = {"erosion_lake.otl", "erosion_lake.sed"};
    const example_result base = run_example_variant("erosion_channel", "erosion_lake.prj", {}, kept);
    const example_result carried = run_example_variant(
        "erosion_channel", "erosion_lake.prj", {{"erosion_lake.prj", appended("OV_CON_TRANS\n")}}, kept);
    ASSERT_EQ(base.status, 0) << base.output;
    ASSERT_EQ(carried.status, 0) << carried.output;
    EXPECT_EQ(carried.output.find("Sanitizer"), std::string::npos) << carried.output;
    for (const std::string& name : kept) {
        ASSERT_EQ(carried.files.count(name), 1u) << name;
        EXPECT_FALSE(carried.files.at(name).empty()) << name;
        EXPECT_EQ(carried.files.at(name), base.files.at(name)) << name;
    }
}

// The bed of an erodible trapezoidal link follows the sand it lost: each
// node drops by its lost volume over (1 - SED_POROSITY) x bottom width x node
// spacing, so the drops of new_bed_elevations.txt, times 0.6 x 1 m x 10 m,
// add up to the sand the channel lost (initial less final sand of the
// summary). With ADJUST_CHANNEL_BED the run keeps those beds, and the file
// reports them; a network without break-point links kept none.
TEST(ErosionChannelExample, AdjustedBedsDropByTheSandTheChannelLost)
{
    for (const bool adjust : {false, true}) {
        const example_result r = run_example_variant(
            "erosion_channel", "erosion_channel.prj",
            adjust ? file_edits{{"erosion_channel.prj", appended("ADJUST_CHANNEL_BED\n")}} : file_edits{},
            {"erosion_channel.sum", "new_bed_elevations.txt"});
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string& sum = r.files.at("erosion_channel.sum");
        const double lost = summary_value(sum, "Initial volume of sand in channels:") -
                            summary_value(sum, "Final sand in channels:");
        EXPECT_GT(lost, 0.1) << sum;
        const auto rows = rows_of(r.files.at("new_bed_elevations.txt"));
        ASSERT_EQ(rows.size(), 5u) << r.files.at("new_bed_elevations.txt"); // the header has no number first
        double dropped = 0.0;
        for (const auto& row : rows) {
            ASSERT_EQ(row.size(), 5u);
            EXPECT_LE(row[2], row[3] + 1e-9) << "node " << row[1] << " eroded, never raised";
            dropped += (row[3] - row[2]) * 0.6 * 1.0 * 10.0;
        }
        // Elevations printed to the millimetre: 5 nodes x 0.0005 m x 6 m2.
        EXPECT_NEAR(dropped, lost, 0.015) << (adjust ? "with" : "without") << " ADJUST_CHANNEL_BED\n"
                                          << r.files.at("new_bed_elevations.txt");
    }
}

// ADJUST_ELEV moves the ground by what the land gained and lost: over the
// plane it falls by the eroded less the deposited volume of the summary.
// What settled in a channel cell and the channel took from it stayed on
// the ground, so the ditch row of examples/erosion_channel rose 0.066 to
// 0.131 mm and the ground fell by 0.0045 m3 where the land lost 0.0490 m3
// to the ditch; the sand settling at the pond's edge never reached the
// ground (0.0196 m3 that the summary counts as deposited on its cells), and
// the pond project's ground fell by 0.0687 m3 where the land lost 0.0890.
TEST(ErosionChannelExample, AdjustedGroundFallsByWhatTheLandLost)
{
    struct project {
        const char* prj;
        const char* ele;
        const char* sum;
        int cells;
    };
    for (const project& p : {project{"erosion_channel.prj", "erosion_channel.ele", "erosion_channel.sum", 15},
                             project{"erosion_lake.prj", "erosion_lake.ele", "erosion_lake.sum", 21}}) {
        SCOPED_TRACE(p.prj);
        const example_result r = run_example_variant(
            "erosion_channel", p.prj, {{p.prj, appended("ADJUST_ELEV adj.ele\n")}}, {p.sum, "adj.ele"});
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string& sum = r.files.at(p.sum);
        const std::string run = sum.substr(sum.rfind("Overland Sediment Summary"));
        double gained = 0.0;
        for (const char* k : {"1", "2", "3"}) {
            gained += summary_value(run, std::string("Total sediment ") + k + " deposited on surface:");
            gained -= summary_value(run, std::string("Total sediment ") + k + " eroded from surface:");
        }
        EXPECT_LT(gained, -0.04) << run;
        const auto before = rows_of(read_file(std::string(TORVA_EXAMPLES) + "/erosion_channel/" + p.ele));
        const auto after = rows_of(r.files.at("adj.ele")); // the header lines hold no rows
        ASSERT_EQ(after.size(), before.size());
        double change = 0.0;
        for (std::size_t i = 0; i < after.size(); ++i) {
            ASSERT_EQ(after[i].size(), before[i].size());
            for (std::size_t j = 0; j < after[i].size(); ++j)
                change += (after[i][j] - before[i][j]) * 100.0;
        }
        // Cells of 100 m2, each elevation printed to 1e-6 m.
        EXPECT_NEAR(change, gained, p.cells * 0.5e-6 * 100.0) << r.files.at("adj.ele");
    }
}

// A ditch cell the channel drains in one channel time sends its sediment
// along with its water. At minute steps the exchange takes the whole of
// each ditch cell's water every step, and the cell, dry, kept its load:
// over the storm's 30 minutes four ditch cells gained 0.11 to 0.17 mm of
// deposits (NET_SED_VOLUME) and the channel took 0.00225 of the 0.0194 m3
// of clay eroded (now 0.0133, the rest still on the slope), passing the
// rest only when the rain stopped and the cells kept some water.
TEST(ErosionChannelExample, DitchCellsTheChannelDrainsSendTheirSedimentWithTheWater)
{
    const example_result r = run_example_variant(
        "erosion_channel", "erosion_channel.prj",
        {{"erosion_channel.prj", replaced("TIMESTEP          5", "TIMESTEP          60")},
         {"erosion_channel.prj", replaced("TOT_TIME          60", "TOT_TIME          30")},
         {"erosion_channel.prj", appended("MAP_TYPE 0\nMAP_FREQ 29\nNET_SED_VOLUME nsv\n")}},
        {"erosion_channel.sum", "nsv/net_sed_volume.0002.asc"});
    ASSERT_EQ(r.status, 0) << r.output;
    ASSERT_EQ(r.files.count("nsv/net_sed_volume.0002.asc"), 1u) << r.output;
    const std::string& sum = r.files.at("erosion_channel.sum");
    const std::string run = sum.substr(sum.rfind("Overland Sediment Summary"));
    const double eroded = summary_value(run, "Total sediment 1 eroded from surface:");
    const double into = summary_value(run, "Total sediment 1 transported into channels:");
    ASSERT_GT(eroded, 0.01) << run;
    EXPECT_GT(into, 0.5 * eroded) << run;
    EXPECT_LT(summary_value(run, "Total sediment 1 deposited on surface:"), 0.1 * eroded) << run;
    // The ditch is the grid's last row; every value is printed to 1e-4 mm.
    const auto map = rows_of(r.files.at("nsv/net_sed_volume.0002.asc"));
    ASSERT_FALSE(map.empty());
    ASSERT_EQ(map.back().size(), 5u) << r.files.at("nsv/net_sed_volume.0002.asc");
    for (double v : map.back())
        EXPECT_NEAR(v, 0.0, 1e-4) << r.files.at("nsv/net_sed_volume.0002.asc");
}

// A restart after ADJUST_CHANNEL_BED: the beds move at the event's close,
// at the run's end, so the run routes the same water as without the card,
// and the next run, which reads the beds of the channel file, must get the
// same depths. The channel hotstart gives each node's depth over that bed,
// the file written without the card. It wrote the stages over the moved
// beds (node 5's 3.8 mm of water 50 mm down), and the restart stopped:
// "the stage 98.922501 lies below the node's bed 98.925000" (node 2).
TEST(ErosionChannelExample, HotstartAfterAdjustedBedsHoldsTheDepthsOverTheFilesBeds)
{
    std::string hotstart[2];
    for (const bool adjust : {false, true}) {
        const example_result r = run_example_variant(
            "erosion_channel", "erosion_channel.prj",
            {{"erosion_channel.prj",
              appended(std::string(adjust ? "ADJUST_CHANNEL_BED\n" : "") + "WRITE_CHAN_HOTSTART end\n")}},
            {"end.dht", "end.qht", "new_bed_elevations.txt"});
        ASSERT_EQ(r.status, 0) << r.output;
        ASSERT_TRUE(r.files.count("end.dht") && r.files.count("end.qht")) << r.output;
        hotstart[adjust] = r.files.at("end.dht");
        if (!adjust)
            continue;
        // The beds did move: node 5 by 50 mm.
        const auto beds = rows_of(r.files.at("new_bed_elevations.txt"));
        ASSERT_EQ(beds.size(), 5u);
        EXPECT_NEAR(beds[4][3] - beds[4][2], 0.05, 1e-9);
        EXPECT_NE(r.output.find("with the sand and the beds of the channel input file"), std::string::npos)
            << r.output;
        const example_result restart =
            run_example_variant("erosion_channel", "erosion_channel.prj",
                                {{"end.dht", whole(r.files.at("end.dht"))},
                                 {"end.qht", whole(r.files.at("end.qht"))},
                                 {"erosion_channel.prj", appended("READ_CHAN_HOTSTART end\n")}});
        EXPECT_EQ(restart.status, 0) << restart.output;
    }
    EXPECT_EQ(hotstart[1], hotstart[0]);
}

// The channel's bed exchanging water with the aquifer as well: the event's
// sand balance counts its 1.5 m3 of sand at the start as the run's does.
// The event left the subsurface link out of its start and read a sand
// balance error of -10234.5 percent (exit 0).
TEST(ErosionChannelExample, SubsurfaceLinkSandCountsAtTheEventStart)
{
    const example_result r = run_example_variant(
        "erosion_channel", "erosion_channel.prj",
        {{"erosion_channel.chn", replaced("TRAPEZOID_ERODE", "TRAPEZOID_SUBSURFACE_ERODE")},
         {"erosion_channel.chn",
          replaced("MAX_EROSION 0.05\n", "MAX_EROSION 0.05\nGW_BED_CONDUCTIVITY 0\nGW_BED_THICKNESS 1\n")}},
        {"erosion_channel.sum"});
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string& sum = r.files.at("erosion_channel.sum");
    const std::size_t run_part = sum.find("SIMULATION TOTALS");
    ASSERT_NE(run_part, std::string::npos) << sum;
    for (const std::string& part : {sum.substr(0, run_part), sum.substr(run_part)}) {
        EXPECT_DOUBLE_EQ(summary_value(part, "Initial volume of sand in channels:"), 1.5) << part;
        EXPECT_LT(std::fabs(summary_value(part, "Mass conservation error for sand load:")), 0.001) << part;
    }
}

// The same channel as one erodible break-point link, its section given by
// four X1 points that the resampling to equal stations leaves a trapezoid
// 0.667 m wide at the bed, 2 m at the top and 0.5 m deep, 0.2 m of bed able
// to erode at every node. A node that loses sand lowers its two bed points
// by dz, whose section area 1.333 dz over 10 m of node spacing holds that
// sand's bed volume, so the drops of new_bed_elevations.txt times
// 0.6 x 1.333 x 10 m2 add up to the sand the channel lost. The update took
// each node's sand for a gain over a reference of none, and raised every
// bed by the depth of its flow instead (the run lost 0.585 m3 of sand).
// The same channel and plane lowered by 200 m, below sea level, drop alike:
// each node's highest stage, the depth its change spreads over, started at
// 0 m there, 101 m over the bed, and the beds dropped by 0.4 m3 of the
// 0.585 m3 lost (1, 2, 5, 7 and 35 mm where 1, 3, 7, 10 and 52 mm).
TEST(ErosionChannelExample, BreakPointBedsDropByTheSandTheChannelLost)
{
    for (const double drop : {0.0, 200.0}) {
        SCOPED_TRACE(drop);
        const text_edit surveyed = [drop](std::string chn) {
            std::string link = "LINK 1\nBREAKPOINT_ERODE\nMANNINGS_N 0.035\nDX 10\nNODES 6\n";
            for (int k = 1; k <= 6; ++k) {
                char bed[32];
                std::snprintf(bed, sizeof bed, "%.2f", 99.0 - 0.05 * (k - 1) - drop);
                link += "NODE " + std::to_string(k) + "\nELEV " + bed + "\n";
                if (k <= 5)
                    link += "MAX_EROSION 0.2\n";
                if (k == 1)
                    link += "NPAIRS 4\nNUM_INTERP 10\nX1 0.0 0.5\nX1 0.5 0.0\nX1 1.5 0.0\nX1 2.0 0.5\n";
            }
            const std::size_t at = chn.find("LINK 1\n");
            EXPECT_NE(at, std::string::npos) << chn;
            return chn.substr(0, at) + link;
        };
        const example_result r = run_example_variant(
            "erosion_channel", "erosion_channel.prj",
            {{"erosion_channel.chn", surveyed}, {"erosion_channel.ele", lowered("", drop)}},
            {"erosion_channel.sum", "new_bed_elevations.txt"});
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string& sum = r.files.at("erosion_channel.sum");
        const double lost = summary_value(sum, "Initial volume of sand in channels:") -
                            summary_value(sum, "Final sand in channels:");
        EXPECT_GT(lost, 0.1) << sum;
        const auto rows = rows_of(r.files.at("new_bed_elevations.txt"));
        ASSERT_EQ(rows.size(), 5u) << r.files.at("new_bed_elevations.txt");
        double dropped = 0.0;
        for (const auto& row : rows) {
            ASSERT_EQ(row.size(), 5u);
            EXPECT_LE(row[2], row[3] + 1e-9) << "node " << row[1] << " eroded, never raised";
            EXPECT_GE(row[2], row[3] - 0.2 - 1e-9) << "node " << row[1] << " below its floor";
            dropped += (row[3] - row[2]) * 0.6 * (4.0 / 3.0) * 10.0;
        }
        // Elevations printed to the millimetre: 5 nodes x 0.0005 m x 8 m2.
        EXPECT_NEAR(dropped, lost, 0.02) << r.files.at("new_bed_elevations.txt");
    }
}

// The network example with its surveyed link 4 erodible, eroding under the
// plane's soil: new_bed_elevations.txt gives every link's beds, those of the
// three trapezoidal links that do not erode as read (the mean of their node
// points' ELEV) in both columns. They read 0.000 as their first beds, and
// without ADJUST_CHANNEL_BED as their new beds too.
TEST(ErosionChannelExample, BedReportGivesTheBedsOfLinksThatDoNotErode)
{
    const std::string cmt = read_file(std::string(TORVA_EXAMPLES) + "/erosion_channel/erosion_channel.cmt");
    std::string soils = "north: 160.00\nsouth: 0.00\neast: 160.00\nwest: 0.00\nrows: 8\ncols: 8\n";
    for (int r = 0; r < 8; ++r)
        soils += "1 1 1 1 1 1 1 1\n";
    const std::string erosion = "MAPPING_TABLE erosion_channel.cmt\nSOIL_EROSION 3\nSAND_SIZE 0.0625\n"
                                "WATER_TEMP 20\nSED_POROSITY 0.4\nOUTLET_SED_FLUX network.sed\n";
    for (const bool adjust : {false, true}) {
        file_edits edits = {
            {"erosion_channel.cmt", whole(cmt)},
            {"erosion_soil.idx", whole(soils)},
            {"network.prj", appended(erosion + (adjust ? "ADJUST_CHANNEL_BED\n" : ""))},
            {"network.chn", replaced("LINK 4\nBREAKPOINT\n", "LINK 4\nBREAKPOINT_ERODE\n")},
            {"network.chn", replaced("ELEV 100.25\nNPAIRS", "ELEV 100.25\nMAX_EROSION 0.1\nNPAIRS")},
            {"network.chn", replaced("ELEV 99.75\n", "ELEV 99.75\nMAX_EROSION 0.1\n")},
            {"network.chn", replaced("ELEV 99.25\n", "ELEV 99.25\nMAX_EROSION 0.1\n")}};
        const example_result r =
            run_example_variant("network", "network.prj", edits, {"new_bed_elevations.txt"});
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string& report = r.files.at("new_bed_elevations.txt");
        const auto rows = rows_of(report);
        ASSERT_EQ(rows.size(), 11u) << report;
        // Links 1 and 2 fall from 102.75 m by 0.5 m a node point, link 3 from
        // 101.25 m.
        const double first[] = {0.0, 102.75, 102.75, 101.25};
        for (const auto& row : rows) {
            ASSERT_EQ(row.size(), 5u) << report;
            const int link = static_cast<int>(row[0]), node = static_cast<int>(row[1]);
            if (link == 4) {
                EXPECT_LE(row[2], row[3] + 1e-9) << report;
                EXPECT_GE(row[2], row[3] - 0.1 - 1e-9) << report;
                continue;
            }
            const double bed = first[link] - 0.5 * node + 0.25;
            EXPECT_NEAR(row[2], bed, 1e-9) << "link " << link << " node " << node << "\n" << report;
            EXPECT_NEAR(row[3], bed, 1e-9) << "link " << link << " node " << node << "\n" << report;
        }
    }
}

// With OPTIMIZE_SED the optimisation line, and with it every calibration
// trial, gives the wash load's peak and volume at each sediment location.
// They were never gathered and read 0 at every location whatever the run
// carried. Location 2 is the outlet node (1 5): it gives the outlet's pair,
// the summary's wash load out; node 3 (location 1) carries less, and its
// peak is at least each discharge its series printed.
TEST(ErosionChannelExample, OptimisationFiguresOfTheSedimentLocationsAreTheirWashLoad)
{
    const example_result r =
        run_example_variant("erosion_channel", "erosion_channel.prj",
                            {{"erosion_channel.prj", appended("OPTIMIZE optim.out\nOPTIMIZE_SED\n")}},
                            {"optim.out", "erosion_channel.sum", "erosion_channel.sdl"});
    ASSERT_EQ(r.status, 0) << r.output;
    const auto lines = rows_of(r.files.at("optim.out"));
    ASSERT_EQ(lines.size(), 2u) << r.files.at("optim.out"); // the event, then the run's total
    const std::vector<double>& event = lines[0];
    ASSERT_EQ(event.size(), 7u) << r.files.at("optim.out");
    EXPECT_EQ(event[0], 1.0);
    const double peak = event[1], volume = event[2];
    EXPECT_NEAR(volume, summary_value(r.files.at("erosion_channel.sum"), "Event wash-load outlet discharge:"),
                0.0005);
    EXPECT_GT(peak, 0.0);
    EXPECT_EQ(event[5], peak);
    EXPECT_EQ(event[6], volume);

    // The fine classes of node 3 are the series' columns 1 and 2, after the
    // count and the two location lines.
    const auto series = rows_of(r.files.at("erosion_channel.sdl"));
    ASSERT_GT(series.size(), 3u);
    double printed = 0.0;
    for (std::size_t k = 3; k < series.size(); ++k)
        printed = std::max(printed, series[k][1] + series[k][2]);
    EXPECT_GT(printed, 0.0);
    EXPECT_GE(event[3], printed - 5e-7) << r.files.at("optim.out"); // peaks printed to 1e-6
    EXPECT_LT(event[3], peak);
    EXPECT_GT(event[4], 0.0);
    EXPECT_LT(event[4], volume);
}

namespace
{

// The example's link surveyed: one section of the given stations at node
// point 1 (beside the trapezoid's 1 m bottom) and the erodible depth of
// every node, node 3's apart.
text_edit surveyed_link(const std::string& stations, const std::string& node3_erosion)
{
    return [=](std::string chn) {
        std::string link = "LINK 1\nBREAKPOINT_ERODE\nMANNINGS_N 0.035\nDX 10\nNODES 6\n";
        for (int k = 1; k <= 6; ++k) {
            char bed[32];
            std::snprintf(bed, sizeof bed, "%.2f", 99.0 - 0.05 * (k - 1));
            link += "NODE " + std::to_string(k) + "\nELEV " + bed + "\n";
            if (k <= 5)
                link += "MAX_EROSION " + (k == 3 ? node3_erosion : std::string("0.2")) + "\n";
            if (k == 1)
                link += "NPAIRS 4\nNUM_INTERP 10\n" + stations;
        }
        return chn.substr(0, chn.find("LINK 1\n")) + link;
    };
}

const char* const narrow_stations = "X1 0.0 0.5\nX1 0.5 0.0\nX1 1.5 0.0\nX1 2.0 0.5\n";

example_variant eroding(const char* label, text_edit edit, std::string message, int status = 1)
{
    return {label,
            "erosion_channel",
            "erosion_channel.prj",
            {{"erosion_channel.chn", std::move(edit)}},
            {std::move(message)},
            status};
}

} // namespace

// An erodible node starts with a sand store of its bottom width, erodible
// depth and spacing. MAX_EROSION 1e12 made it 6e12 m3, in which the sand a
// step moves was rounded away: 0.33 of the 0.45 m3 left through the outlet
// (none at 1e15), while the sand balance read 0 %. Sizes past any real
// channel are refused, naming the file, line, card, link and node.
TEST(ErosionChannelExample, SectionSizesPastAnyChannelAreRefused)
{
    expect_variants({
        eroding("erodible depth past its bound", replaced("MAX_EROSION 0.05", "MAX_EROSION 1000.01"),
                "Error in the channel input file erosion_channel.chn, line 22, card MAX_EROSION (link 1, "
                "node 1): value 1 \"1000.01\" is out of range (allowed 0 to 1000).\n"),
        eroding("erodible depth of 1e12 m", replaced("MAX_EROSION 0.05", "MAX_EROSION 1e12"),
                "Error in the channel input file erosion_channel.chn, line 22, card MAX_EROSION (link 1, "
                "node 1): value 1 \"1e12\" is out of range (allowed 0 to 1000).\n"),
        eroding("bottom width past its bound", replaced("BOTTOM_WIDTH 1.0", "BOTTOM_WIDTH 100000.5"),
                "Error in the channel input file erosion_channel.chn, line 19, card BOTTOM_WIDTH (link 1, "
                "node 1): value 1 \"100000.5\" is out of range (allowed 0 to 100000).\n"),
        eroding("bottom width of 1e15 m", replaced("BOTTOM_WIDTH 1.0", "BOTTOM_WIDTH 1e15"),
                "Error in the channel input file erosion_channel.chn, line 19, card BOTTOM_WIDTH (link 1, "
                "node 1): value 1 \"1e15\" is out of range (allowed 0 to 100000).\n"),
        eroding("surveyed node's erodible depth of 1e12 m", surveyed_link(narrow_stations, "1e12"),
                "Error in the channel input file erosion_channel.chn, line 30, card MAX_EROSION (link 1, "
                "node 3): value 1 \"1e12\" is out of range (allowed 0 to 1000).\n"),
        eroding(
            "surveyed section wider than its bound",
            surveyed_link("X1 0.0 0.5\nX1 0.5 0.0\nX1 100000.5 0.0\nX1 100001 0.5\n", "0.2"),
            "Error in the channel input file erosion_channel.chn, line 24, card X1 (link 1, node 1): the X1 "
            "stations of cross-section 1 span 100001 m, from 0 to 100001 m; a section is at most 100000 m "
            "wide.\n"),
        eroding(
            "surveyed section 1e12 m wide",
            surveyed_link("X1 0.0 0.5\nX1 0.5 0.0\nX1 1e12 0.0\nX1 1000000000000.5 0.5\n", "0.2"),
            "Error in the channel input file erosion_channel.chn, line 24, card X1 (link 1, node 1): the X1 "
            "stations of cross-section 1 span 1e+12 m"),
        // Only the span counts: stations measured from a far origin serve.
        eroding("surveyed section at map coordinates",
                surveyed_link("X1 500000.0 0.5\nX1 500000.5 0.0\nX1 500001.5 0.0\nX1 500002.0 0.5\n", "0.2"),
                "finished event", 0),
        eroding("bottom width at its bound", replaced("BOTTOM_WIDTH 1.0", "BOTTOM_WIDTH 100000"),
                "finished event", 0),
    });
}

// At the bound of its erodible depth the bed holds 30,000 m3 of sand and
// still moves what a shallow bed of 1 m does, to the printed digit; the bed
// of 1 m does not run out (the example's 5 cm does, at 0.4526 m3).
TEST(ErosionChannelExample, ErodibleDepthAtItsBoundMovesTheSandOfAShallowBed)
{
    double outlet[2] = {0.0, 0.0};
    const char* depths[2] = {"1", "1000"};
    const double initial[2] = {30.0, 30000.0}; // m3: 5 nodes x 0.6 x 1 m x 10 m x the depth
    for (int k = 0; k < 2; ++k) {
        const example_result r = run_example_variant(
            "erosion_channel", "erosion_channel.prj",
            {{"erosion_channel.chn", replaced("MAX_EROSION 0.05", std::string("MAX_EROSION ") + depths[k])}},
            {"erosion_channel.sum"});
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string& sum = r.files.at("erosion_channel.sum");
        EXPECT_DOUBLE_EQ(summary_value(sum, "Initial volume of sand in channels:"), initial[k]) << sum;
        EXPECT_LT(std::fabs(summary_value(sum, "Mass conservation error for sand load:")), 1e-6) << sum;
        outlet[k] = summary_value(sum, "Event sand outlet discharge:");
    }
    EXPECT_GT(outlet[0], 0.45);
    EXPECT_EQ(outlet[1], outlet[0]) << "printed to 1e-8 m3";
}
