// Sediment-bound contaminants end to end through the executable: the
// contaminant example's plane made to erode, with one constituent that sorbs
// strongly. Eroded sediment carries the sorbed mass down the plane, takes up
// dissolved mass from the runoff and lays it back on the soil; the soil and
// overland balances of both constituents close, dissolved + attached + soil
// mass is conserved, and one and four threads write the same files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "quality/contaminant_example_files.h"
#include "quality/summary_text.h"
#include "support/example_variant.h"
#include "support/test_support.h"

using namespace torva_test;
using summary_text::section;
using summary_text::value;

namespace
{

const auto& example_files = contaminant_example::files;

const auto* const erosion_tables = contaminant_example::erosion_tables;

const char* const erosion_cards = "SOIL_EROSION    3\n"
                                  "SAND_SIZE       0.0625\n"
                                  "WATER_TEMP      20\n"
                                  "SED_POROSITY    0.4\n"
                                  "OUTLET_SED_FLUX contam.sed\n"
                                  "MIXING_LAYER_DEPTH 1.0\n"
                                  "SEDIMENT_CONTAM\n";

// Writes the eroding contaminant project into the folder and runs it;
// `partition`, when given, replaces both constituents' PARTITION values.
void run_project(const std::string& folder, int threads, const char* partition = nullptr)
{
    for (const char* name : example_files) {
        std::string text = read_file(std::string(TORVA_EXAMPLES) + "/contaminant/" + name);
        const std::string file(name);
        if (file == "contam.prj")
            text += erosion_cards;
        if (file == "contam.cmt") {
            text.insert(text.find('\n', text.find("INDEX_MAP")) + 1, "INDEX_MAP contam.idx Soils\n");
            // The decaying constituent sorbs strongly.
            text.replace(text.find("PARTITION 0.5"), 13, "PARTITION 50");
            if (partition) {
                text.replace(text.find("PARTITION 50"), 12, std::string("PARTITION ") + partition);
                text.replace(text.find("PARTITION 0\n"), 11, std::string("PARTITION ") + partition);
            }
            text += erosion_tables;
        }
        write_file(folder + "/" + name, text);
    }
    std::string out;
    ASSERT_EQ(run_command("cd '" + folder + "' && OMP_NUM_THREADS=" + std::to_string(threads) + " '" +
                              torva_exe() + "' contam.prj 2>&1",
                          out),
              0)
        << out;
    ASSERT_EQ(out.find("not available yet"), std::string::npos) << out;
}

const double rounding = 0.015; // the summary prints kilograms to two decimals

} // namespace

TEST(SedimentContamExample, BalancesCloseAndSorbedMassIsConserved)
{
    scratch_dir one("sedcon1");
    scratch_dir four("sedcon4");
    run_project(one.path(), 1);
    run_project(four.path(), 4);
    const std::string sum = read_file(one.file("contam.sum"));
    for (const char* name : {"Decaying", "Conservative"}) {
        SCOPED_TRACE(name);
        const std::string soil = section(sum, std::string("Soil Contaminant Transport Summary for ") + name);
        const std::string ov =
            section(sum, std::string("Overland Contaminant Transport Summary for ") + name);
        ASSERT_FALSE(soil.empty()) << sum;
        ASSERT_FALSE(ov.empty()) << sum;
        EXPECT_LT(std::fabs(value(soil, "Soil mass balance error")), 0.01) << soil;
        EXPECT_LT(std::fabs(value(ov, "Dissolved mass balance error")), 0.01) << ov;

        // What the soil gains from the sediment is what the water lost to
        // it, less what left sorbed through the outlet or stays suspended.
        EXPECT_NEAR(value(soil, "Sediment eroded(-)/deposited(+)"),
                    -value(ov, "Sediment source") - value(ov, "Attached exiting outlet") -
                        value(ov, "Final attached to susp seds"),
                    3 * rounding)
            << sum;
    }
    // The sorbing constituent really rides on the sediment; the other not.
    const std::string soil = section(sum, "Soil Contaminant Transport Summary for Decaying");
    const std::string ov = section(sum, "Overland Contaminant Transport Summary for Decaying");
    EXPECT_GT(value(soil, "Sediment eroded(-)/deposited(+)"), 0.05) << soil;
    EXPECT_LT(value(ov, "Sediment source"), -0.05) << ov;
    EXPECT_EQ(
        value(section(sum, "Overland Contaminant Transport Summary for Conservative"), "Sediment source"),
        0.0)
        << sum;
    // The end-of-run soil, overland and global balances close too, with the
    // attached mass still suspended and the attached outflow counted.
    const std::size_t run_end = sum.find("Soil Constituent Transport Summary");
    ASSERT_NE(run_end, std::string::npos) << sum;
    const std::string final_part = sum.substr(run_end);
    int balances = 0;
    for (const char* label : {"Soil mass balance error", "Contam mass balance error"})
        for (std::size_t at = final_part.find(label); at != std::string::npos;
             at = final_part.find(label, at + 1), ++balances)
            EXPECT_LT(std::fabs(value(final_part.substr(at), label)), 0.01) << final_part;
    EXPECT_EQ(balances, 6) << final_part; // soil, overland and global for two constituents
    EXPECT_NE(final_part.find("Attached to susp sediments"), std::string::npos) << final_part;
    EXPECT_NE(final_part.find("Attached exiting watershed"), std::string::npos) << final_part;
    for (const char* name : {"contam.sum", "contam.otl", "contam.sed"})
        EXPECT_EQ(read_file(one.file(name)), read_file(four.file(name))) << name;
}

// With a partition coefficient so large that nearly all of the mass rides
// on the sediment, a cell passes on within a step more sediment than it held
// before the step (the sediment moves from cell to cell in cell order), yet
// gives at most the sorbed mass it has: none is made and cleared as negative
// mass, and the dissolved balances, which no longer take the sorbed phase's
// clearing as their own, close. Before, the conservative constituent cleared
// 2.06 g of negative sorbed mass of the 300 g its rain brought, and its
// overland balance read 0.6745 percent.
TEST(SedimentContamExample, StronglySorbedMassLeavesACellAtMostWhatItHolds)
{
    scratch_dir dir("sedconkd");
    run_project(dir.path(), 1, "1e9");
    const std::string sum = read_file(dir.file("contam.sum"));
    for (const char* name : {"Decaying", "Conservative"}) {
        SCOPED_TRACE(name);
        const std::string ov =
            section(sum, std::string("Overland Contaminant Transport Summary for ") + name);
        ASSERT_FALSE(ov.empty()) << sum;
        EXPECT_LT(value(ov, "Sediment source"), -0.2) << ov; // the water's mass went to the sediment
        EXPECT_LT(std::fabs(value(ov, "Dissolved mass balance error")), 0.01) << ov;
    }
    const std::size_t run_end = sum.find("Overland Constituent Transport Summary");
    ASSERT_NE(run_end, std::string::npos) << sum;
    const std::string final_part = sum.substr(run_end);
    int balances = 0;
    for (std::size_t at = final_part.find("Contam mass balance error"); at != std::string::npos;
         at = final_part.find("Contam mass balance error", at + 1), ++balances)
        EXPECT_LT(std::fabs(value(final_part.substr(at), "Contam mass balance error")), 0.01) << final_part;
    EXPECT_EQ(balances, 4) << final_part; // overland and global for two constituents
}

// On the same plane a cell with water but no outflow, or a dry one, lays
// down its whole suspended load at the sorbed concentrations of the last
// partition it had water for, which may be more mass than it holds since:
// the deposit takes what the cell holds and no more. Before, the
// conservative constituent's deposits took 4.78 mg more than their cells
// held, cleared as the water's negative mass, and its overland balances read
// 0.0016 percent; both constituents' now print 0.0000.
TEST(SedimentContamExample, DepositsLayDownAtMostTheSorbedMassACellHolds)
{
    scratch_dir dir("sedcondep");
    run_project(dir.path(), 1, "1e9");
    const std::string sum = read_file(dir.file("contam.sum"));
    int balances = 0;
    for (const char* label : {"Dissolved mass balance error", "Contam mass balance error"}) {
        const std::size_t global = sum.find("Global Transport Summaries");
        for (std::size_t at = sum.find(label); at != std::string::npos && at < global;
             at = sum.find(label, at + 1), ++balances)
            EXPECT_LT(std::fabs(value(sum.substr(at), label)), 0.00005) << sum.substr(at, 200);
    }
    EXPECT_EQ(balances, 4) << sum; // the event's and the run's, for two constituents
}

// There too the dissolved mass the sediment takes up is cut, in the mass
// step, to what the water still holds; the sorbed phase, which took the
// whole uptake when the phases split, gives back the rest. It kept it: the conservative
// constituent's sediment laid down and carried out 22.6 mg more than the
// water gave it, and the global balances read -0.0003 percent for both
// constituents, every part's balance closed; now 0.0000.
TEST(SedimentContamExample, SorbedUptakeIsWhatTheWaterGave)
{
    scratch_dir dir("sedconup");
    run_project(dir.path(), 1, "1e9");
    const std::string sum = read_file(dir.file("contam.sum"));
    const std::size_t global = sum.find("Global Transport Summaries");
    ASSERT_NE(global, std::string::npos) << sum;
    int balances = 0;
    for (std::size_t at = sum.find("Contam mass balance error", global); at != std::string::npos;
         at = sum.find("Contam mass balance error", at + 1), ++balances)
        EXPECT_LT(std::fabs(value(sum.substr(at), "Contam mass balance error")), 0.00005)
            << sum.substr(global);
    EXPECT_EQ(balances, 2) << sum;
}

// The channel example's eroding plane with the contaminant cards: the
// sorbed mass the sediment carries into the stream cells goes with it into
// the channel, where it is routed with the wash load and partitioned anew.
namespace
{

// A grid of one value over the whole mask (same header, same shape).
std::string uniform_grid(const std::string& mask, const char* value)
{
    std::string text;
    std::size_t at = 0;
    for (int line = 0; line < 6; ++line) {
        const std::size_t end = mask.find('\n', at);
        text += mask.substr(at, end - at + 1);
        at = end + 1;
    }
    for (; at < mask.size();) {
        std::size_t end = mask.find('\n', at);
        if (end == std::string::npos)
            end = mask.size();
        const std::size_t cells = (mask.substr(at, end - at).size() + 1) / 2;
        for (std::size_t col = 0; col < cells; ++col)
            text += std::string(col ? " " : "") + value;
        text += "\n";
        at = end + 1;
    }
    return text;
}

const char* const channel_contam_cards = "INF_REDIST\n"
                                         "CONDUCTIVITY    k.map\n"
                                         "CAPILLARY       hc.map\n"
                                         "POROSITY        por.map\n"
                                         "MOISTURE        m0.map\n"
                                         "PORE_INDEX      pi.map\n"
                                         "RESIDUAL_SAT    rs.map\n"
                                         "SOIL_MOIST_DEPTH 30.0\n"
                                         "TOP_LAYER_DEPTH  10.0\n"
                                         "OV_CON_TRANS\n"
                                         "SOIL_CON_TRANS\n"
                                         "CHAN_CON_TRANS\n"
                                         "MIXING_LAYER_DEPTH 1.0\n"
                                         "SEDIMENT_CONTAM\n";

// The sorbing constituent falls with the rain at 500 mg/L so that the
// printed kilograms resolve its paths; the other does not sorb.
const std::string channel_contam_table = "CONTAMINANT_TRANSPORT\n"
                                         "NUM_CONTAM 2\n"
                                         "\"Sorbing\" \"Plane\" \"sorb\"\n"
                                         "PRECIP_CONC 500\n"
                                         "PARTITION 2000\n"
                                         "NUM_IDS 1\n"
                                         "ID\n"
                                         "     1" +
                                         std::string(80, ' ') +
                                         "1 2 0.5 2 0 0 0 0\n"
                                         "\"Dissolved\" \"Plane\" \"diss\"\n"
                                         "PRECIP_CONC 5\n"
                                         "PARTITION 0\n"
                                         "NUM_IDS 1\n"
                                         "ID\n"
                                         "     1" +
                                         std::string(80, ' ') + "1 0 0.5 2 0 0 0 0\n";

// Writes one project of the erosion example set (its stem, the files it
// reads as they are, and its soil index map) into the folder with the
// soil-water maps and the contaminant cards and table added, and runs it;
// `minutes`, when given, replaces the run's length, and each pair of
// `others` writes a file of another example (path under examples/) in
// place of one the project reads; `seconds`, when given, replaces the
// time step.
void run_erosion_project(const std::string& folder, int threads, const std::string& stem,
                         const std::vector<std::string>& files, const std::string& soil_idx,
                         const char* minutes = nullptr,
                         const std::vector<std::pair<std::string, std::string>>& others = {},
                         const char* seconds = nullptr)
{
    const std::string from = std::string(TORVA_EXAMPLES) + "/erosion_channel/";
    for (const std::string& f : files)
        write_file(folder + "/" + f, read_file(from + f));
    for (const auto& [name, path] : others)
        write_file(folder + "/" + name, read_file(std::string(TORVA_EXAMPLES) + "/" + path));
    const std::string mask = read_file(from + stem + ".msk");
    const char* const maps[][2] = {{"k.map", "0.3"},   {"hc.map", "11.0"}, {"por.map", "0.45"},
                                   {"m0.map", "0.15"}, {"pi.map", "0.25"}, {"rs.map", "0.05"}};
    for (const auto& m : maps)
        write_file(folder + "/" + m[0], uniform_grid(mask, m[1]));
    std::string project = read_file(from + stem + ".prj");
    if (minutes) {
        const std::size_t at = project.find("TOT_TIME");
        project.replace(at, project.find('\n', at) - at, std::string("TOT_TIME ") + minutes);
    }
    if (seconds) {
        const std::size_t at = project.find("TIMESTEP");
        project.replace(at, project.find('\n', at) - at, std::string("TIMESTEP ") + seconds);
    }
    write_file(folder + "/" + stem + ".prj", project + channel_contam_cards);
    std::string table = read_file(from + stem + ".cmt");
    table.insert(table.find('\n', table.find("INDEX_MAP")) + 1, "INDEX_MAP " + soil_idx + " \"Plane\"\n");
    write_file(folder + "/" + stem + ".cmt", table + channel_contam_table);
    std::string out;
    // Passive waiting keeps four threads quick on a busy machine.
    ASSERT_EQ(run_command("cd '" + folder + "' && OMP_WAIT_POLICY=passive OMP_NUM_THREADS=" +
                              std::to_string(threads) + " '" + torva_exe() + "' " + stem + ".prj 2>&1",
                          out),
              0)
        << out;
    ASSERT_EQ(out.find("not available yet"), std::string::npos) << out;
}

void run_channel_project(const std::string& folder, int threads, const char* minutes = nullptr,
                         const char* seconds = nullptr)
{
    run_erosion_project(folder, threads, "erosion_channel",
                        {"erosion_channel.msk", "erosion_channel.ele", "erosion_channel.chn",
                         "erosion_channel.gst", "erosion_channel.slc", "erosion_soil.idx"},
                        "erosion_soil.idx", minutes, {}, seconds);
}

} // namespace

TEST(SedimentContamExample, SorbedMassEntersTheChannelsWithTheSediment)
{
    scratch_dir one("sedchan1");
    scratch_dir four("sedchan4");
    run_channel_project(one.path(), 1);
    run_channel_project(four.path(), 4);
    const std::string sum = read_file(one.file("erosion_channel.sum"));
    const std::size_t run_end = sum.find("Soil Constituent Transport Summary");
    ASSERT_NE(run_end, std::string::npos) << sum;
    const std::string event = sum.substr(0, run_end);
    const std::string final_part = sum.substr(run_end);
    for (const char* name : {"Sorbing", "Dissolved"}) {
        SCOPED_TRACE(name);
        const std::string soil =
            section(event, std::string("Soil Contaminant Transport Summary for ") + name);
        const std::string ov =
            section(event, std::string("Overland Contaminant Transport Summary for ") + name);
        const std::string chan =
            section(event, std::string("Channel Contaminant Transport Summary for ") + name);
        ASSERT_FALSE(chan.empty()) << event;
        EXPECT_LT(std::fabs(value(soil, "Soil mass balance error")), 0.01) << soil;
        EXPECT_LT(std::fabs(value(ov, "Dissolved mass balance error")), 0.01) << ov;
        EXPECT_LT(std::fabs(value(chan, "Contam mass balance error")), 0.1) << chan;
        // The land books as leaving to the channels what the channels book
        // as their lateral attached input, and the sorbed mass that left the
        // water is in the soil, in the channels or still suspended.
        EXPECT_EQ(value(ov, "Attached entering channels"), value(chan, "Lateral flow into channels")) << sum;
        EXPECT_NEAR(value(soil, "Sediment eroded(-)/deposited(+)"),
                    -value(ov, "Sediment source") - value(ov, "Attached entering channels") -
                        value(ov, "Final attached to susp seds"),
                    3 * rounding)
            << sum;
    }
    // A good part of what the sorbing constituent's sediment took up from
    // the water reaches the channels (the rest settles upslope).
    const std::string ov = section(event, "Overland Contaminant Transport Summary for Sorbing");
    EXPECT_GT(value(ov, "Attached entering channels"), 0.2 * -value(ov, "Sediment source")) << ov;
    EXPECT_GT(value(ov, "Attached entering channels"), 1.0) << ov;

    // The run-end summary: balances, the hand-over on both sides, and the
    // attached phase in the channels (in + exchange = final + outlet).
    for (const char* label : {"Soil mass balance error", "Contam mass balance error"})
        for (std::size_t at = final_part.find(label); at != std::string::npos;
             at = final_part.find(label, at + 1))
            EXPECT_LT(std::fabs(value(final_part.substr(at), label)), 0.01) << final_part;
    for (std::size_t at = final_part.find("Dissolved mass balance error"); at != std::string::npos;
         at = final_part.find("Dissolved mass balance error", at + 1))
        EXPECT_LT(std::fabs(value(final_part.substr(at), "Dissolved mass balance error")), 0.1) << final_part;
    const std::string land =
        section(final_part, "Overland Constituent Transport Summary for Constituent     1");
    const std::string chan =
        final_part.substr(final_part.find("Channel Contaminant Transport Summary for Contaminant     1"));
    const double lateral = value(chan, "Lateral flow into channels");
    EXPECT_EQ(value(land, "Attached entering streams"), lateral) << final_part;
    EXPECT_EQ(lateral, value(section(event, "Overland Contaminant Transport Summary for Sorbing"),
                             "Attached entering channels"));
    EXPECT_NEAR(lateral + value(chan, "Exchange with dissolved"),
                value(chan, "Final suspended") + value(chan, "Exiting outlet"), 2 * rounding)
        << chan;
    for (const char* name : {"erosion_channel.sum", "erosion_channel.otl", "erosion_channel.sed"})
        EXPECT_EQ(read_file(one.file(name)), read_file(four.file(name))) << name;
}

// Stopped at 20 minutes while the 30-minute storm still falls: the last
// step's deposits on the land and in the channel cells hand their sorbed
// mass to the soil only at the next soil step, and the global balance
// counts it where it waits (0.036 kg, 0.19 % of the sorbing
// constituent, when it did not).
TEST(SedimentContamExample, GlobalBalanceClosesWhileTheRainFalls)
{
    scratch_dir dir("sedchan20");
    run_channel_project(dir.path(), 1, "20");
    const std::string sum = read_file(dir.file("erosion_channel.sum"));
    for (const char* k : {"1", "2"}) {
        SCOPED_TRACE(k);
        const std::string global =
            section(sum, std::string("Contaminant Transport Global Summary for Contaminant     ") + k);
        ASSERT_FALSE(global.empty()) << sum;
        EXPECT_LT(std::fabs(value(global, "Contam mass balance error")), 0.01) << global;
    }
    // The sorbing constituent moved with the sediment into the channels.
    const std::string ov = section(sum, "Overland Contaminant Transport Summary for Sorbing");
    EXPECT_GT(value(ov, "Attached entering channels"), 1.0) << ov;
}

// The pond example of the erosion set with the contaminant cards: the
// sorbed mass reaches the pond from its own slopes and from the ditch,
// settles with the pond's fine sediment or is split anew between the
// pond's water and its suspended sediment.
namespace
{

void run_lake_project(const std::string& folder, int threads, const char* seconds = nullptr)
{
    run_erosion_project(folder, threads, "erosion_lake",
                        {"erosion_lake.msk", "erosion_lake.ele", "erosion_lake.chn", "erosion_lake.gst",
                         "erosion_lake_soil.idx"},
                        "erosion_lake_soil.idx", nullptr, {}, seconds);
}

// The same hillside with the channels of examples/channel_lake_tracer: the
// pond spills over a weir into the ditch to the outlet.
void run_weir_lake_project(const std::string& folder)
{
    run_erosion_project(folder, 1, "erosion_lake",
                        {"erosion_lake.msk", "erosion_lake.ele", "erosion_lake_soil.idx"},
                        "erosion_lake_soil.idx", nullptr,
                        {{"erosion_lake.chn", "channel_lake_tracer/lake_tracer.chn"},
                         {"erosion_lake.gst", "channel_lake_tracer/lake_tracer.gst"}});
}

} // namespace

TEST(SedimentContamExample, SorbedMassSettlesInChannelLakes)
{
    scratch_dir one("sedlake1");
    scratch_dir four("sedlake4");
    run_lake_project(one.path(), 1);
    run_lake_project(four.path(), 4);
    const std::string sum = read_file(one.file("erosion_lake.sum"));
    const std::size_t run_end = sum.find("Soil Constituent Transport Summary");
    ASSERT_NE(run_end, std::string::npos) << sum;
    const std::string event = sum.substr(0, run_end);
    for (const char* name : {"Sorbing", "Dissolved"}) {
        SCOPED_TRACE(name);
        const std::string soil =
            section(event, std::string("Soil Contaminant Transport Summary for ") + name);
        const std::string ov =
            section(event, std::string("Overland Contaminant Transport Summary for ") + name);
        const std::string chan =
            section(event, std::string("Channel Contaminant Transport Summary for ") + name);
        const std::string lake =
            section(event, std::string("Lake Contaminant Transport Summary for ") + name);
        ASSERT_FALSE(lake.empty()) << event;
        EXPECT_LT(std::fabs(value(soil, "Soil mass balance error")), 0.01) << soil;
        EXPECT_LT(std::fabs(value(ov, "Dissolved mass balance error")), 0.01) << ov;
        EXPECT_LT(std::fabs(value(chan, "Contam mass balance error")), 0.1) << chan;
        EXPECT_LT(std::fabs(value(lake, "Dissolved mass balance error")), 0.1) << lake;
        // What the land and the ditch hand the pond is what the pond books.
        EXPECT_EQ(value(ov, "Attached entering lakes"), value(lake, "Overland inflow")) << sum;
        EXPECT_EQ(value(chan, "Attached entering lakes"), value(lake, "Channel inflow")) << sum;
        // The sorbed mass that left the water is in the soil, the channels,
        // the pond or still suspended.
        EXPECT_NEAR(value(soil, "Sediment eroded(-)/deposited(+)"),
                    -value(ov, "Sediment source") - value(ov, "Attached entering channels") -
                        value(ov, "Attached entering lakes") - value(ov, "Final attached to susp seds"),
                    4 * rounding)
            << sum;
    }
    const std::string lake = section(event, "Lake Contaminant Transport Summary for Sorbing");
    // The sorbing constituent reaches the pond on the sediment, and part of
    // it settles with it.
    EXPECT_GT(value(lake, "Overland inflow") + value(lake, "Channel inflow"), 0.05) << lake;
    EXPECT_GT(value(lake, "Settled"), 0.01) << lake;
    // The pond's attached phase: inflow, less what it gave the water, is
    // settled or still attached.
    EXPECT_NEAR(value(lake, "Overland inflow") + value(lake, "Channel inflow") -
                    value(lake, "Exchange with dissolved"),
                value(lake, "Settled") + value(lake, "Attached to suspended sed"), 4 * rounding)
        << lake;

    const std::string final_part = sum.substr(run_end);
    for (const char* label : {"Soil mass balance error", "Contam mass balance error"})
        for (std::size_t at = final_part.find(label); at != std::string::npos;
             at = final_part.find(label, at + 1))
            EXPECT_LT(std::fabs(value(final_part.substr(at), label)), 0.1) << final_part;
    // The channels' final attached mass takes each fine class's wash load at
    // that class's attached concentration. Taken at the sum over the classes
    // it counted the mass twice with clay and silt, and the global balances
    // read -0.0094 and -0.0017 percent.
    for (const char* k : {"1", "2"}) {
        SCOPED_TRACE(k);
        const std::string global =
            section(final_part, std::string("Contaminant Transport Global Summary for Contaminant     ") + k);
        ASSERT_FALSE(global.empty()) << final_part;
        EXPECT_LT(std::fabs(value(global, "Contam mass balance error")), 1e-4) << global;
    }
    for (const char* name : {"erosion_lake.sum", "erosion_lake.otl", "erosion_lake.sed"})
        EXPECT_EQ(read_file(one.file(name)), read_file(four.file(name))) << name;
}

// The sorbed mass the pond's suspended sediment carries over its weir
// leaves the pond as it enters the ditch below. The pond kept it: the ditch
// gave its water 1.33 kg of the sorbing constituent more than it had taken
// on its sediment, a global balance error of -3.5358 percent, exit 0.
TEST(SedimentContamExample, SorbedMassLeavesAPondOverItsWeir)
{
    scratch_dir dir("sedweir");
    run_weir_lake_project(dir.path());
    const std::string sum = read_file(dir.file("erosion_lake.sum"));
    const std::string event = sum.substr(0, sum.find("Soil Constituent Transport Summary"));
    const std::string chan = section(event, "Channel Contaminant Transport Summary for Sorbing");
    const std::string lake = section(event, "Lake Contaminant Transport Summary for Sorbing");
    ASSERT_FALSE(lake.empty()) << event;
    // The pond passes water over the weir, and sorbed mass with its wash load.
    EXPECT_GT(value(lake, "Outflow"), 0.5) << lake;
    EXPECT_LT(value(lake, "Channel inflow"), -1.0) << lake;
    // The channels' attached phase: lateral inflow, less what the pond took
    // (net) and what went into the water, is still attached or has left.
    const std::string attached = chan.substr(chan.find("Contaminants Attached to Sediment Mass Balance"));
    EXPECT_NEAR(value(attached, "Lateral flow into channels") - value(attached, "Attached entering lakes") -
                    value(attached, "Exchange with dissolved"),
                value(attached, "Attached to suspended sed") + value(attached, "Exiting watershed"),
                3 * rounding)
        << attached;
    for (const char* k : {"1", "2"}) {
        SCOPED_TRACE(k);
        const std::string global =
            section(sum, std::string("Contaminant Transport Global Summary for Contaminant     ") + k);
        ASSERT_FALSE(global.empty()) << sum;
        EXPECT_LT(std::fabs(value(global, "Contam mass balance error")), 1e-4) << global;
    }
}

// A point input of 1 m3/s behind a weir raised to 100.30 m: the pond rises
// over the two land cells beside it and gives them up again as it falls.
// The cells' totals kept the dissolved mass the pond took with their water
// and the mass sorbed to the sediment it took with it, and both came back
// when the pond gave the cells up: the global balances read -1.1647 and
// -0.4082 percent, 1.70 kg of the sorbing constituent made (exit 0). Now the
// pond takes the sorbed mass as its attached inflow from the land.
TEST(SedimentContamExample, CellsAPondFloodsAndGivesUpKeepTheirSorbedMassOnce)
{
    scratch_dir dir("sedflood");
    run_weir_lake_project(dir.path());
    std::string chn = read_file(dir.file("erosion_lake.chn"));
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"NUMPTS 4\n3 4 3 5 2 4 2 5\n",
                                                                       "NUMPTS 6\n3 4 3 5 2 4 2 5 3 3 3 6\n"},
                                   {"CREST_LOW_ELEV 99.40", "CREST_LOW_ELEV 100.30"}}) {
        ASSERT_NE(chn.find(from), std::string::npos) << from;
        chn.replace(chn.find(from), from.size(), to);
    }
    write_file(dir.file("erosion_lake.chn"), chn);
    write_file(dir.file("flood.pts"), "NUMPT 1\nPOINT 1 1 1.0 20.0 20.0\nNRPDS 0\n");
    write_file(dir.file("erosion_lake.prj"),
               read_file(dir.file("erosion_lake.prj")) + "CHAN_POINT_INPUT flood.pts\n");
    std::string out;
    ASSERT_EQ(run_command("cd '" + dir.path() + "' && OMP_NUM_THREADS=1 '" + torva_exe() +
                              "' erosion_lake.prj 2>&1",
                          out),
              0)
        << out;
    ASSERT_NE(out.find("Removing cell 11 from lake 1"), std::string::npos) << out;
    const std::string sum = read_file(dir.file("erosion_lake.sum"));
    for (const char* k : {"1", "2"}) {
        SCOPED_TRACE(k);
        const std::string global =
            section(sum, std::string("Contaminant Transport Global Summary for Contaminant     ") + k);
        ASSERT_FALSE(global.empty()) << sum;
        EXPECT_LT(std::fabs(value(global, "Contam mass balance error")), 1e-4) << global;
    }
}

TEST(SedimentContamExample, WithoutErosionNothingIsAttachedAndTheRunIsAsWithoutTheCard)
{
    // No size class to sorb to: the run warns before it starts, sizes no
    // sediment-attached volume (each refused size 0 with an error line, in
    // a run that went on to exit 0) and leaves the outlet as it was.
    const std::vector<std::string> kept = {"contam.otl"};
    const example_result base = run_example_variant("contaminant", "contam.prj", {}, kept);
    const example_result sorbed = run_example_variant("contaminant", "contam.prj",
                                                      {{"contam.prj", appended("SEDIMENT_CONTAM\n")}}, kept);
    ASSERT_EQ(base.status, 0) << base.output;
    ASSERT_EQ(sorbed.status, 0) << sorbed.output;
    EXPECT_NE(
        sorbed.output.find("Warning: SEDIMENT_CONTAM is given without overland erosion (SOIL_EROSION): no "
                           "contaminant is attached to sediment.\n"),
        std::string::npos)
        << sorbed.output;
    EXPECT_EQ(sorbed.output.find("Error"), std::string::npos) << sorbed.output;
    ASSERT_EQ(sorbed.files.count("contam.otl"), 1u);
    EXPECT_EQ(sorbed.files.at("contam.otl"), base.files.at("contam.otl"));
}

TEST(SedimentContamExample, WithoutAContaminantTableNothingIsAttachedAndTheRunIsAsWithoutTheCard)
{
    // Erosion and overland transport with no constituent: nothing to sorb,
    // so the card changes nothing (it cleared the outlet's per-class volumes
    // in an array never sized, and the run ended on an unnamed bad-range
    // error line with status 0).
    const std::vector<std::string> kept = {"erosion.sum", "erosion.otl", "erosion.sed"};
    const example_result base =
        run_example_variant("erosion", "erosion.prj", {{"erosion.prj", appended("OV_CON_TRANS\n")}}, kept);
    const example_result sorbed = run_example_variant(
        "erosion", "erosion.prj", {{"erosion.prj", appended("OV_CON_TRANS\nSEDIMENT_CONTAM\n")}}, kept);
    ASSERT_EQ(base.status, 0) << base.output;
    ASSERT_EQ(sorbed.status, 0) << sorbed.output;
    EXPECT_EQ(sorbed.output.find("Error"), std::string::npos) << sorbed.output;
    for (const std::string& name : kept) {
        ASSERT_EQ(sorbed.files.count(name), 1u) << name;
        EXPECT_NE(sorbed.files.at(name).find('\n'), std::string::npos) << name;
        EXPECT_EQ(sorbed.files.at(name), base.files.at(name)) << name;
    }
}

// On minute steps the sorbing constituent's phase split hands the sediment
// most of a cell's water, which the sediment carries on at once, while the
// exchange with the soil takes a good part of the same water in the step.
// The mass step took the exchange first and cut the uptake to what was
// left, and the sorbed phase gave back what it had already carried on: the
// cells' totals went below zero and were cleared, booked as dissolved mass
// made. The event's dissolved balances of the sorbing constituent read
// 0.0021 percent (the channel plane) and 0.0018 (the pond). There too a
// cell's face outflow came on top of sinks that took nearly all its water's
// mass: the cells went below zero by 0.02 and 0.03 kg, cleared as mass
// made; a cell now gives no more than it holds.
TEST(SedimentContamExample, MinuteStepsKeepTheSorbedTotalsAndTheBalances)
{
    for (const char* stem : {"erosion_channel", "erosion_lake"}) {
        SCOPED_TRACE(stem);
        scratch_dir dir("sedmin");
        if (std::string(stem) == "erosion_channel")
            run_channel_project(dir.path(), 1, nullptr, "60");
        else
            run_lake_project(dir.path(), 1, "60");
        const std::string sum = read_file(dir.file(std::string(stem) + ".sum"));
        const std::string event = sum.substr(0, sum.find("Soil Constituent Transport Summary"));
        for (const char* name : {"Sorbing", "Dissolved"}) {
            const std::string ov =
                section(event, std::string("Overland Contaminant Transport Summary for ") + name);
            ASSERT_FALSE(ov.empty()) << event;
            EXPECT_LT(std::fabs(value(ov, "Dissolved mass balance error")), 0.00005) << name << "\n" << ov;
            EXPECT_EQ(value(ov, "Negative mass"), 0.0) << name << "\n" << ov;
        }
    }
}
