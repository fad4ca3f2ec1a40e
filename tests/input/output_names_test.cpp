// Outputs that name what the run reads, or each other: the whole program
// stops before it opens anything for writing, names both cards, exits with
// status 1 and leaves the file as it was; the same file is found through
// folders, symbolic links and the run prefix of a batch. A hotstart read
// and written under one name still works. The grid files of the maps
// (MAP_TYPE 0), named by their folder and map time, are held to the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/example_copy.h"
#include "support/example_variant.h"
#include "support/test_support.h"

using namespace torva_test;

namespace
{

const std::string tiny = std::string(TORVA_EXAMPLES) + "/tiny/";

struct clash_case {
    std::string label;
    std::string example;
    std::string args;
    file_edits edits;
    std::string message;   // printed
    std::string kept;      // the file that must be left as it was
    std::string kept_from; // its text before the run
    bool fixed = false;    // the output is a name the run always writes
};

// Runs each case: it stops with exit 1 before the first step, its kept file
// is left as it was, and its message line begins with c.message and ends
// with the kept file's path and `tail`.
void expect_refused_before_running(const std::vector<clash_case>& cases, const std::string& tail)
{
    for (const clash_case& c : cases) {
        const example_result r = run_example_variant(c.example, c.args, c.edits, {c.kept});
        EXPECT_EQ(r.status, 1) << c.label << "\n" << r.output;
        EXPECT_EQ(r.output.find("Running...."), std::string::npos) << c.label << "\n" << r.output;
        EXPECT_EQ(r.files.count(c.kept) ? r.files.at(c.kept) : "(removed)", c.kept_from) << c.label;
        const std::size_t at = r.output.find(c.message);
        if (at == std::string::npos) {
            ADD_FAILURE() << c.label << ": no message\n" << r.output;
            continue;
        }
        const std::string line = r.output.substr(at, r.output.find('\n', at) + 1 - at);
        const std::string end = "/" + c.kept + tail;
        EXPECT_EQ(line.substr(line.size() - std::min(line.size(), end.size())), end) << c.label;
    }
}

} // namespace

TEST(OutputNames, AnOutputThatNamesAnInputStopsTheRunAndLeavesTheInputWhole)
{
    const std::string prj = read_file(tiny + "tiny.prj");
    const std::string ele = read_file(tiny + "tiny.ele");
    const std::string msk = read_file(tiny + "tiny.msk");
    const std::string soil = read_file(std::string(TORVA_EXAMPLES) + "/erosion/erosion_soil.idx");
    const std::string pts = read_file(std::string(TORVA_EXAMPLES) + "/channel_tracer/tracer.pts");
    const std::string channel_ele = read_file(std::string(TORVA_EXAMPLES) + "/channel/channel.ele");
    const std::string erosion_ele = read_file(std::string(TORVA_EXAMPLES) + "/erosion/erosion.ele");
    const std::string nutr_ele = read_file(std::string(TORVA_EXAMPLES) + "/nutrients/nutr.ele");
    const std::string storm = "EVENT storm\nNRGAG 1\nNRPDS 2\nCOORD 45.0 45.0 \"Gauge A\"\n"
                              "RATES 2000 1 1 12 0 50.0\nRATES 2000 1 1 13 30 0.0\n";
    const std::string xy_heads = "XY_GW_HEAD\n1\nDATE TIME 4\n2000 01 01 12 00\t 99.0\nEND_TS\n";
    const std::string is_input = "the run would overwrite it. Give the output another name.";
    const std::string fixed_input = "the run would overwrite it. The run always writes this name: give that "
                                    "file another name, or the outputs another folder (OUTPUT_FOLDER).";
    const std::vector<clash_case> cases = {
        {"the project file", "tiny", "tiny.prj", {{"tiny.prj", set_card("OUTLET_HYDRO", "tiny.prj")}},
         "Error: the output of card OUTLET_HYDRO, tiny.prj, is the project file (", "tiny.prj", ""},
        {"the elevation grid", "tiny", "tiny.prj", {{"tiny.prj", set_card("SUMMARY", "tiny.ele")}},
         "Error: the output of card SUMMARY, tiny.ele, is the input of card ELEVATION (", "tiny.ele", ele},
        {"the mask", "tiny", "tiny.prj", {{"tiny.prj", set_card("OUTLET_HYDRO", "tiny.msk")}},
         "Error: the output of card OUTLET_HYDRO, tiny.msk, is the input of card WATERSHED_MASK (", "tiny.msk",
         msk},
        {"through a folder", "tiny", "tiny.prj",
         {{"sub/keep", whole("")}, {"tiny.prj", set_card("SUMMARY", "./sub/../tiny.ele")}},
         "Error: the output of card SUMMARY, ./sub/../tiny.ele, is the input of card ELEVATION (", "tiny.ele",
         ele},
        {"through the project folder", "tiny", "tiny.prj",
         {{"tiny.prj", appended("PROJECT_FOLDER .\nMAP_TYPE 1\nDEPTH ./tiny.msk\n")}},
         "Error: the output of card DEPTH, ./tiny.msk, is the input of card WATERSHED_MASK (", "tiny.msk", msk},
        {"a file the mapping table names", "erosion", "erosion.prj",
         {{"erosion.prj", set_card("OUTLET_SED_FLUX", "erosion_soil.idx")}},
         "Error: the output of card OUTLET_SED_FLUX, erosion_soil.idx, is the index map that line 2 of the "
         "mapping table file erosion.cmt (card MAPPING_TABLE) declares (",
         "erosion_soil.idx", soil},
        // The snow temperature and the nutrient maps, datasets with MAP_TYPE
        // 1, were written over their file.
        {"a snow temperature dataset over the elevation grid", "tiny", "tiny.prj",
         {{"tiny.prj", appended("MAP_TYPE 1\nSNOW_TEMP tiny.ele\n")}},
         "Error: the output of card SNOW_TEMP, tiny.ele, is the input of card ELEVATION (", "tiny.ele", ele},
        {"a nitrogen dataset over the elevation grid", "nutrients", "soil.prj",
         {{"soil.prj", set_card("TOTAL_OV_N", "nutr.ele")}},
         "Error: the output of card TOTAL_OV_N, nutr.ele, is the input of card ELEVATION (", "nutr.ele", nutr_ele},
        {"an ammonium dataset over the elevation grid", "nutrients", "soil.prj",
         {{"nh4_map.conc", whole(nutr_ele)}, {"soil.prj", set_card("ELEVATION", "nh4_map.conc")}},
         "Error: the output of a nutrient output card, nh4_map.conc, is the input of card ELEVATION (",
         "nh4_map.conc", nutr_ele},
        // With grids (MAP_TYPE 0) the suspended sediment is still a file.
        {"a suspended sediment file over the elevation grid", "erosion", "erosion.prj",
         {{"erosion.prj", appended("MAP_TYPE 0\nVOL_SED_SUSP erosion.ele\n")}},
         "Error: the output of card VOL_SED_SUSP, erosion.ele, is the input of card ELEVATION (", "erosion.ele",
         erosion_ele},
        {"a hotstart written over the elevation grid", "tiny", "tiny.prj",
         {{"tiny.prj", appended("WRITE_OV_HOTSTART tiny.ele\n")}},
         "Error: the output of card WRITE_OV_HOTSTART, tiny.ele, is the input of card ELEVATION (", "tiny.ele",
         ele},
        // An XY boundary input is read at its card, as the project is read.
        {"an XY boundary of heads", "tiny", "tiny.prj",
         {{"gw.xy", whole(xy_heads)},
          {"tiny.prj", [](std::string t) {
               return appended("XYBDYINPUT_GWHEAD gw.xy\n")(set_card("OUTLET_HYDRO", "gw.xy")(t));
           }}},
         "Error: the output of card OUTLET_HYDRO, gw.xy, is the input of card XYBDYINPUT_GWHEAD (", "gw.xy",
         xy_heads},
        // The names every run writes: a mask kept as "maskmap" would be
        // overwritten by the cell numbering, a grid named "out_time.out"
        // would have the run time added to it.
        {"a mask named maskmap", "tiny", "tiny.prj",
         {{"maskmap", whole(msk)}, {"tiny.prj", set_card("WATERSHED_MASK", "maskmap")}},
         "Error: the output of the cell numbering of the mask, maskmap, is the input of card WATERSHED_MASK (",
         "maskmap", msk, true},
        {"an elevation grid named out_time.out", "tiny", "tiny.prj",
         {{"out_time.out", whole(ele)}, {"tiny.prj", set_card("ELEVATION", "out_time.out")}},
         "Error: the output of the run-time log, out_time.out, is the input of card ELEVATION (", "out_time.out",
         ele, true},
        // With a conceptual groundwater model the run writes "upslope.out".
        {"an elevation grid named upslope.out", "tiny", "tiny.prj",
         {{"upslope.out", whole(ele)},
          {"tiny.cgw", whole("TORVA_CONCEPTUAL_GW\nslow_max 100\nfast_max 20\nslow_rate 0.01\nfast_rate 0.2\n"
                             "slow_content 0.5\nfast_content 0.1\nunderflow_percent 0.1\n")},
          {"tiny.prj", [](std::string t) {
               return appended("CONCEPTUAL_GW tiny.cgw\n")(set_card("ELEVATION", "upslope.out")(t));
           }}},
         "Error: the output of the conceptual groundwater model, upslope.out, is the input of card ELEVATION (",
         "upslope.out", ele, true},
        // QNT_EVENT_NUM 0 lists the events of the rain file in
        // exchange/QNT_PRECIP.SUM: a rain file of that name was emptied.
        {"a rain file named exchange/QNT_PRECIP.SUM", "infil", "infil.prj",
         {{"exchange/QNT_PRECIP.SUM", whole(storm)}, {"infil.prj", [](std::string t) {
               return appended("PRECIP_FILE exchange/QNT_PRECIP.SUM\nQNT\nZEBO zebo.ctl\nQNT_EVENT_NUM 0\n")(
                   drop_card("PRECIP_UNIF")(t));
           }}},
         "Error: the output of the rain event summary of QNT_EVENT_NUM 0, exchange/QNT_PRECIP.SUM, is the input "
         "of card PRECIP_FILE (",
         "exchange/QNT_PRECIP.SUM", storm, true},
        // A file written whole is first written under "<name>.tmp".
        {"a hotstart whose temporary is the elevation grid", "tiny", "tiny.prj",
         {{"hot.asc.tmp", whole(ele)}, {"tiny.prj", [](std::string t) {
               return appended("WRITE_OV_HOTSTART hot.asc\n")(set_card("ELEVATION", "hot.asc.tmp")(t));
           }}},
         "Error: the output of card WRITE_OV_HOTSTART (its temporary), hot.asc.tmp, is the input of card "
         "ELEVATION (",
         "hot.asc.tmp", ele},
        // Every output opened while the run is set up is written under
        // "<name>.tmp" until the first step (an earlier run's file stays
        // whole until then), and finding where a new one goes creates and
        // removes that name: an input of that name was lost either way.
        {"a summary whose temporary is the elevation grid", "tiny", "tiny.prj",
         {{"tiny.sum", whole("an earlier run's summary\n")},
          {"tiny.sum.tmp", whole(ele)},
          {"tiny.prj", set_card("ELEVATION", "tiny.sum.tmp")}},
         "Error: the output of card SUMMARY (its temporary), tiny.sum.tmp, is the input of card ELEVATION (",
         "tiny.sum.tmp", ele},
        {"a hydrograph whose temporary is the mask", "tiny", "tiny.prj",
         {{"tiny.otl.tmp", whole(msk)}, {"tiny.prj", set_card("WATERSHED_MASK", "tiny.otl.tmp")}},
         "Error: the output of card OUTLET_HYDRO (its temporary), tiny.otl.tmp, is the input of card "
         "WATERSHED_MASK (",
         "tiny.otl.tmp", msk},
        {"an analyzer's file whose temporary is the elevation grid", "channel", "channel.prj",
         {{"w.out.tmp", whole(channel_ele)},
          {"channel.prj", [](std::string t) {
               return appended("ANALYZERS watch.txt\n")(set_card("ELEVATION", "w.out.tmp")(t));
           }},
          {"watch.txt", whole("2DS depth e > 1.0 fc w.out\n")}},
         "Error in the analyzer file watch.txt, line 1: its output file \"w.out\" is written first as w.out.tmp, "
         "which is the input of card ELEVATION (",
         "w.out.tmp", channel_ele},
        // With channel constituents the run writes "con_output".
        {"a channel point input named con_output", "channel_tracer", "tracer.prj",
         {{"con_output", whole(pts)}, {"tracer.prj", set_card("CHAN_POINT_INPUT", "con_output")}},
         "Error: the output of the channel constituent transport, con_output, is the input of card "
         "CHAN_POINT_INPUT (",
         "con_output", pts, true},
        // An analyzer's file is named only once the run is set up.
        {"an analyzer's file over the elevation grid", "channel", "channel.prj",
         {{"channel.prj", appended("ANALYZERS watch.txt\n")},
          {"watch.txt", whole("2DS depth e > 1.0 fc channel.ele\n")}},
         "Error in the analyzer file watch.txt, line 1: its output file \"channel.ele\" is the input of card "
         "ELEVATION (",
         "channel.ele", channel_ele},
        {"two outputs in one file", "tiny", "tiny.prj",
         {{"tiny.prj", appended("SIG_OUTLET_HYDRO tiny.otl\n")}},
         "Error: the output of card OUTLET_HYDRO, tiny.otl, and the output of card SIG_OUTLET_HYDRO, tiny.otl, "
         "are one file (",
         "", ""},
        {"an output named as the temporary of another", "tiny", "tiny.prj",
         {{"tiny.prj", appended("SIG_OUTLET_HYDRO tiny.otl.tmp\n")}},
         "Error: the output of card OUTLET_HYDRO (its temporary), tiny.otl.tmp, and the output of card "
         "SIG_OUTLET_HYDRO, tiny.otl.tmp, are one file (",
         "", ""},
        // In a batch the outputs of run 1 carry the prefix 0001_: that is
        // the file the second run reads as its elevation grid.
        {"the run prefix of a batch", "tiny", "-b2 tiny.prj",
         {{"0001_tiny.ele", whole(ele)},
          {"tiny.prj", [](std::string t) {
               return set_card("ELEVATION", "0001_tiny.ele")(set_card("SUMMARY", "tiny.ele")(t));
           }}},
         "Error: the output of card SUMMARY, tiny.ele, is the input of card ELEVATION (", "0001_tiny.ele", ele},
    };
    for (const clash_case& c : cases) {
        const example_result r = run_example_variant(c.example, c.args, c.edits, {c.kept});
        EXPECT_EQ(r.status, 1) << c.label << "\n" << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.label << "\n" << r.output;
        if (!c.kept.empty()) {
            EXPECT_NE(r.output.find(c.fixed ? fixed_input : is_input), std::string::npos) << c.label;
        }
        // Nothing ran (the batch's first run is fine and runs).
        if (c.args.compare(0, 2, "-b") != 0) {
            EXPECT_EQ(r.output.find("Running...."), std::string::npos) << c.label << "\n" << r.output;
        }
        if (c.kept == "tiny.prj") {
            EXPECT_EQ(r.files.at(c.kept), set_card("OUTLET_HYDRO", "tiny.prj")(prj)) << c.label;
        } else if (!c.kept.empty()) {
            EXPECT_EQ(r.files.count(c.kept) ? r.files.at(c.kept) : "(removed)", c.kept_from) << c.label;
        }
    }
}

// A symbolic link to the elevation grid is the grid.
TEST(OutputNames, ASymbolicLinkLeadsToTheFileItNames)
{
    scratch_dir dir("output_link");
    copy_example(tiny, dir.path());
    std::filesystem::create_directory(dir.file("maps"));
    std::filesystem::create_symlink("../tiny.ele", dir.file("maps/elev.asc"));
    write_file(dir.file("tiny.prj"), set_card("SUMMARY", "maps/elev.asc")(read_file(dir.file("tiny.prj"))));
    std::string out;
    EXPECT_EQ(run_command("cd '" + dir.path() + "' && '" + torva_exe() + "' tiny.prj 2>&1", out), 1) << out;
    EXPECT_NE(out.find("Error: the output of card SUMMARY, maps/elev.asc, is the input of card ELEVATION (" +
                       dir.file("tiny.ele") + ")"),
              std::string::npos)
        << out;
    EXPECT_EQ(read_file(dir.file("tiny.ele")), read_file(tiny + "tiny.ele"));
}

// A link to a file not made yet is that file: a summary written through a
// link to the hydrograph's name was overwritten by the hydrograph, exit 0.
TEST(OutputNames, ALinkToAnOutputNotMadeYetIsThatOutput)
{
    scratch_dir dir("output_link_ahead");
    copy_example(tiny, dir.path());
    std::filesystem::create_symlink("tiny.otl", dir.file("latest.sum"));
    write_file(dir.file("tiny.prj"), set_card("SUMMARY", "latest.sum")(read_file(dir.file("tiny.prj"))));
    std::string out;
    EXPECT_EQ(run_command("cd '" + dir.path() + "' && '" + torva_exe() + "' tiny.prj 2>&1", out), 1) << out;
    EXPECT_NE(out.find("Error: the output of card SUMMARY, latest.sum, and the output of card OUTLET_HYDRO, "
                       "tiny.otl, are one file (" +
                       dir.file("tiny.otl") + "): one would overwrite the other. Give each output its own name.\n"),
              std::string::npos)
        << out;
    EXPECT_FALSE(file_exists(dir.file("tiny.otl")));
}

// With MAP_TYPE 0 every map time writes a grid file per quantity, named by
// its folder and the number of the map time. A file of such a name that the
// run reads (a hotstart, an input kept in the maps' folder, wherever the
// output folder puts the maps), up to the run's last map, stops the run
// before its first step; a name past the last map is no clash.
TEST(OutputNames, AMapGridOverAnInputStopsTheRunBeforeItsFirstStep)
{
    const std::string maps = std::string(TORVA_EXAMPLES) + "/maps/";
    const std::string ele = read_file(maps + "maps.ele");
    const std::string hotstart =
        "north: 1040.00\nsouth: 1000.00\neast: 550.00\nwest: 500.00\nrows: 4\ncols: 5\n"
        "0 0.01 0.01 0.01 0.01\n0.01 0.01 0.01 0.01 0.01\n0.01 0.01 0.01 0.01 0.01\n"
        "0.01 0.01 0.01 0.01 0\n";
    const std::string contam_ele = read_file(std::string(TORVA_EXAMPLES) + "/contaminant/contam.ele");
    const std::string tiny_ele = read_file(tiny + "tiny.ele");
    struct map_case {
        std::string label;
        std::string example;
        std::string args;
        file_edits edits;
        std::string kept;      // the input, left as it was
        std::string before;    // its text
        std::string message;   // printed up to the input's path; empty: the run goes on
        std::string first_map; // the first grid the run writes
    };
    // The example writes depth, discharge and rain grids into grids/ at 7
    // map times (31 one-minute steps, a map every 5).
    const std::vector<map_case> cases = {
        {"a hotstart left as a depth map",
         "maps",
         "maps.prj",
         {{"grids/depth.0006.asc", whole(hotstart)},
          {"maps.prj", appended("READ_OV_HOTSTART grids/depth.0006.asc\n")}},
         "grids/depth.0006.asc",
         hotstart,
         "Error: the map of card DEPTH at map time 6, grids/depth.0006.asc, is the input of card "
         "READ_OV_HOTSTART (",
         "grids/depth.0001.asc"},
        {"a hotstart at the last map",
         "maps",
         "maps.prj",
         {{"grids/depth.0007.asc", whole(hotstart)},
          {"maps.prj", appended("READ_OV_HOTSTART grids/depth.0007.asc\n")}},
         "grids/depth.0007.asc",
         hotstart,
         "Error: the map of card DEPTH at map time 7, grids/depth.0007.asc, is the input of card "
         "READ_OV_HOTSTART (",
         "grids/depth.0001.asc"},
        {"a hotstart past the last map",
         "maps",
         "maps.prj",
         {{"grids/depth.0008.asc", whole(hotstart)},
          {"maps.prj", appended("READ_OV_HOTSTART grids/depth.0008.asc\n")}},
         "grids/depth.0008.asc",
         hotstart,
         "",
         "grids/depth.0001.asc"},
        {"an input named as a later kind's map",
         "maps",
         "maps.prj",
         {{"grids/rain.0003.asc", whole(ele)}, {"maps.prj", set_card("ELEVATION", "grids/rain.0003.asc")}},
         "grids/rain.0003.asc",
         ele,
         "Error: the map of card DIS_RAIN at map time 3, grids/rain.0003.asc, is the input of card "
         "ELEVATION (",
         "grids/depth.0001.asc"},
        {"the maps in the output folder",
         "maps",
         "maps.prj",
         {{"out/grids/rain.0002.asc", whole(ele)},
          {"maps.prj",
           [](std::string t) {
               return appended("OUTPUT_FOLDER out\nPROJECT_FOLDER .\n")(
                   set_card("ELEVATION", "out/grids/rain.0002.asc")(t));
           }}},
         "out/grids/rain.0002.asc",
         ele,
         "Error: the map of card DIS_RAIN at map time 2, grids/rain.0002.asc, is the input of card "
         "ELEVATION (",
         "out/grids/depth.0001.asc"},
        // The series of the snow temperature and of the contaminants (their
        // folder named in the contaminant table) are numbered alike.
        {"a snow temperature map",
         "tiny",
         "tiny.prj",
         {{"temp/Snow_Temperature.0002", whole(tiny_ele)},
          {"tiny.prj",
           [](std::string t) {
               return appended("MAP_TYPE 0\nSNOW_TEMP temp\n")(
                   set_card("ELEVATION", "temp/Snow_Temperature.0002")(t));
           }}},
         "temp/Snow_Temperature.0002",
         tiny_ele,
         "Error: the map of card SNOW_TEMP at map time 2, temp/Snow_Temperature.0002, is the input of card "
         "ELEVATION (",
         "temp/Snow_Temperature.0001"},
        {"a contaminant map",
         "contaminant",
         "contam.prj",
         {{"plane/mass_01.mass.0003.asc", whole(contam_ele)},
          {"contam.cmt", replaced("\"decay\"", "\"plane\"")},
          {"contam.prj",
           [](std::string t) {
               return appended("ALL_CONTAM_OUTPUT\nMAP_TYPE 0\nMAP_FREQ 10\n")(
                   set_card("ELEVATION", "plane/mass_01.mass.0003.asc")(t));
           }}},
         "plane/mass_01.mass.0003.asc",
         contam_ele,
         "Error: the map of contaminant 1 of the contaminant table (ALL_CONTAM_OUTPUT) at map time 3, "
         "plane/mass_01.mass.0003.asc, is the input of card ELEVATION (",
         "plane/conc_01.conc.0001.asc"},
    };
    const std::string tail =
        ": the run would overwrite it. Give the maps another folder, or that file another name.\n";
    for (const map_case& c : cases) {
        const example_result r = run_example_variant(c.example, c.args, c.edits, {c.kept, c.first_map});
        EXPECT_EQ(r.files.count(c.kept) ? r.files.at(c.kept) : "(removed)", c.before) << c.label;
        if (c.message.empty()) {
            EXPECT_EQ(r.status, 0) << c.label << "\n" << r.output;
            EXPECT_EQ(r.files.count(c.first_map), 1u) << c.label;
            continue;
        }
        EXPECT_EQ(r.status, 1) << c.label << "\n" << r.output;
        const std::size_t at = r.output.find(c.message);
        if (at == std::string::npos) {
            ADD_FAILURE() << c.label << ": no message\n" << r.output;
            continue;
        }
        const std::string line = r.output.substr(at, r.output.find('\n', at) + 1 - at);
        const std::string end = "/" + c.kept + ")" + tail;
        EXPECT_EQ(line.substr(line.size() - std::min(line.size(), end.size())), end) << c.label;
        // Refused before the first step: no map was written.
        EXPECT_EQ(r.output.find("Running...."), std::string::npos) << c.label << "\n" << r.output;
        EXPECT_EQ(r.files.count(c.first_map), 0u) << c.label;
    }
}

// The outputs of the contaminants are named in the contaminant table, read
// after the project's outputs were compared: each is compared before it is
// opened. A dataset (MAP_TYPE 1) and a channel series were written over the
// file the run had read.
TEST(OutputNames, AContaminantOutputOverAnInputStopsTheRun)
{
    const std::string contam_ele = read_file(std::string(TORVA_EXAMPLES) + "/contaminant/contam.ele");
    const std::string tracer_ele = read_file(std::string(TORVA_EXAMPLES) + "/channel_tracer/tracer.ele");
    const std::vector<clash_case> cases = {
        {"a concentration dataset",
         "contaminant",
         "contam.prj",
         {{"plane.conc", whole(contam_ele)},
          {"contam.cmt", replaced("\"decay\"", "\"plane\"")},
          {"contam.prj",
           [](std::string t) {
               return appended("ALL_CONTAM_OUTPUT\nMAP_TYPE 1\n")(set_card("ELEVATION", "plane.conc")(t));
           }}},
         "Error: the output of contaminant 1 of the contaminant table (ALL_CONTAM_OUTPUT), plane.conc, "
         "is the input of card ELEVATION (",
         "plane.conc",
         contam_ele},
        {"a channel mass series",
         "channel_tracer",
         "tracer.prj",
         {{"bed.chan.mass", whole(tracer_ele)},
          {"tracer.cmt", replaced("\"tracer\"", "\"bed\"")},
          {"tracer.prj",
           [](std::string t) {
               return appended("ALL_CONTAM_OUTPUT\n")(set_card("ELEVATION", "bed.chan.mass")(t));
           }}},
         "Error: the output of contaminant 1 of the contaminant table (ALL_CONTAM_OUTPUT), bed.chan.mass, "
         "is the input of card ELEVATION (",
         "bed.chan.mass",
         tracer_ele},
    };
    const std::string tail = "): the run would overwrite it. Give the contaminant another output name.\n";
    expect_refused_before_running(cases, tail);
}

// Two contaminants of one output name would write one dataset or channel
// series in turn, the second over the first, with exit 0. Every
// contaminant's files are compared before any is opened: a file of that
// name from an earlier run is left as it was.
TEST(OutputNames, TwoContaminantsOfOneOutputNameStopTheRun)
{
    const std::string old = "kept from an earlier run\n";
    // The channel example's table with a second contaminant of the same name.
    const text_edit second_tracer = [](std::string t) {
        const std::string block = t.substr(t.find("\"Tracer\""));
        return replaced("NUM_CONTAM 1", "NUM_CONTAM 2")(t) + replaced("\"Tracer\"", "\"Second\"")(block);
    };
    const std::vector<clash_case> cases = {
        {"two concentration datasets",
         "contaminant",
         "contam.prj",
         {{"decay.conc", whole(old)},
          {"contam.cmt", replaced("\"cons\"", "\"decay\"")},
          {"contam.prj", appended("ALL_CONTAM_OUTPUT\nMAP_TYPE 1\n")}},
         "Error: the output of contaminant 2 of the contaminant table (ALL_CONTAM_OUTPUT), decay.conc, and the "
         "output of contaminant 1 of the contaminant table (ALL_CONTAM_OUTPUT), decay.conc, are one file (",
         "decay.conc",
         old},
        {"two channel concentration series",
         "channel_tracer",
         "tracer.prj",
         {{"tracer.chan.conc", whole(old)},
          {"tracer.cmt", second_tracer},
          {"tracer.prj", appended("ALL_CONTAM_OUTPUT\n")}},
         "Error: the output of contaminant 2 of the contaminant table (ALL_CONTAM_OUTPUT), tracer.chan.conc, and "
         "the output of contaminant 1 of the contaminant table (ALL_CONTAM_OUTPUT), tracer.chan.conc, are one "
         "file (",
         "tracer.chan.conc",
         old},
    };
    const std::string tail = "): one would overwrite the other. Give each contaminant its own output name.\n";
    expect_refused_before_running(cases, tail);
}

// With one grid file per map time, an output named like a grid of the run
// (a hydrograph or an analyzer's file in the maps' folder) had its file
// replaced by the map at that map time, with exit 0. Both are refused before
// the first step, naming the map and the other output.
TEST(OutputNames, AnOutputNamedLikeAMapGridStopsTheRun)
{
    struct grid_case {
        std::string label;
        std::string example, project;
        file_edits edits;
        std::string message;
    };
    const std::vector<grid_case> cases = {
        {"a hydrograph",
         "maps",
         "maps.prj",
         {{"maps.prj", set_card("OUTLET_HYDRO", "grids/depth.0002.asc")}},
         "Error: the map of card DEPTH at map time 2, grids/depth.0002.asc, and the output of card OUTLET_HYDRO, "
         "grids/depth.0002.asc, are one file ("},
        // The analyzer looks at a channel: the maps of examples/channel.
        {"an analyzer's file",
         "channel",
         "channel.prj",
         {{"grids/README", whole("")},
          {"watch.txt", whole("2DS depth e > 0.0 fc grids/rain.0003.asc\n")},
          {"channel.prj", set_card("MAP_FREQ", "5")},
          {"channel.prj", appended("MAP_TYPE 0\nDEPTH grids\nDIS_RAIN grids\nANALYZERS watch.txt\n")}},
         "Error in the analyzer file watch.txt, line 1: its output file \"grids/rain.0003.asc\" and the map of card "
         "DIS_RAIN at map time 3, grids/rain.0003.asc, are one file: one would overwrite the other. Give each "
         "output its own name.\n"},
    };
    for (const grid_case& c : cases) {
        const example_result r = run_example_variant(c.example, c.project, c.edits, {"grids/depth.0001.asc"});
        EXPECT_EQ(r.status, 1) << c.label << "\n" << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.label << "\n" << r.output;
        EXPECT_EQ(r.output.find("Running...."), std::string::npos) << c.label << "\n" << r.output;
        EXPECT_EQ(r.files.count("grids/depth.0001.asc"), 0u) << c.label;
    }
}

// A grid of the maps that is already there as a link to an input leads to
// the input.
TEST(OutputNames, AMapGridThatLinksToAnInputIsTheInput)
{
    scratch_dir dir("map_link");
    copy_example(std::string(TORVA_EXAMPLES) + "/maps", dir.path());
    std::filesystem::create_symlink("../maps.ele", dir.file("grids/discharge.0002.asc"));
    std::string out;
    EXPECT_EQ(run_command("cd '" + dir.path() + "' && '" + torva_exe() + "' maps.prj 2>&1", out), 1) << out;
    EXPECT_NE(
        out.find("Error: the map of card DISCHARGE at map time 2, grids/discharge.0002.asc, is the input of "
                 "card ELEVATION (" +
                 dir.file("maps.ele") + "): the run would overwrite it."),
        std::string::npos)
        << out;
    EXPECT_EQ(read_file(dir.file("maps.ele")), read_file(std::string(TORVA_EXAMPLES) + "/maps/maps.ele"));
}

// An analyzer's output file is named only once the run is set up: one that
// is the file of another analyzer, of a card or of a contaminant stops the
// run before any analyzer opens its file, naming the analyzer file's line
// and the other output. A file both lines named is left as it was.
TEST(OutputNames, AnAnalyzerOutputThatIsAnotherOutputStopsTheRun)
{
    struct analyzer_case {
        std::string label;
        std::string example;
        std::string prj;
        std::string lines; // the analyzer file
        std::string extra; // more project cards
        std::string message;
    };
    const std::string old = "kept from an earlier run\n";
    const std::vector<analyzer_case> cases = {
        {"two lines, one file through its folder", "channel", "channel.prj",
         "2DS depth e > 0.0 fc w.out\n# the same file\n2DS flow e > 0.0 fc sub/../w.out\n", "",
         "Error in the analyzer file watch.txt, line 3: its output file \"sub/../w.out\" and the "
         "output of line 1 of the analyzer file, w.out, are one file ("},
        {"the file of a card", "channel", "channel.prj", "2DS depth e > 0.0 fc ./channel.sum\n", "",
         "Error in the analyzer file watch.txt, line 1: its output file \"./channel.sum\" and the "
         "output of card SUMMARY, channel.sum, are one file ("},
        {"the file of a contaminant", "channel_tracer", "tracer.prj",
         "1DS conc_1 e > 0.0 fc tracer.chan.mass\n", "ALL_CONTAM_OUTPUT\n",
         "Error in the analyzer file watch.txt, line 1: its output file \"tracer.chan.mass\" and the "
         "output of contaminant 1 of the contaminant table (ALL_CONTAM_OUTPUT), tracer.chan.mass, are one "
         "file ("},
    };
    const std::string tail = "): one would overwrite the other. Give each output its own name.\n";
    for (const analyzer_case& c : cases) {
        const example_result r = run_example_variant(
            c.example, c.prj,
            {{"sub/keep", whole("")},
             {"w.out", whole(old)},
             {"watch.txt", whole(c.lines)},
             {c.prj, appended("ANALYZERS watch.txt\n" + c.extra)}},
            {"w.out"});
        EXPECT_EQ(r.status, 1) << c.label << "\n" << r.output;
        EXPECT_EQ(r.output.find("Running...."), std::string::npos) << c.label << "\n" << r.output;
        EXPECT_EQ(r.files.count("w.out") ? r.files.at("w.out") : "(removed)", old) << c.label;
        const std::size_t at = r.output.find(c.message);
        if (at == std::string::npos) {
            ADD_FAILURE() << c.label << ": no message\n" << r.output;
            continue;
        }
        const std::string line = r.output.substr(at, r.output.find('\n', at) + 1 - at);
        EXPECT_EQ(line.substr(line.size() - std::min(line.size(), tail.size())), tail) << c.label;
    }
}

// Files that an input file names, not a card: the grids of the radar lines
// of the precipitation file, the index maps that the mapping-table file
// declares, the maps of the aquatic environment file and the initial maps
// of the nutrient cards. These are read only after the outputs are opened
// (the rain events, the contaminant table, the nutrient set-up): an output
// of that name emptied the file, and the run then stopped on it with the
// input lost. Each is refused before anything is opened for writing,
// naming the file that names it, its line and its card.
TEST(OutputNames, AnOutputOverAFileThatAnInputFileNamesStopsTheRun)
{
    const std::string examples = std::string(TORVA_EXAMPLES) + "/";
    const std::string radar = "ncols 4\nnrows 3\nxllcorner 0\nyllcorner 0\ncellsize 10\nNODATA_value -9999\n"
                              "2 2 2 2\n2 2 2 2\n2 2 2 2\n";
    const std::string rain = "EVENT radar storm\nNRGAG FILES\nNRPDS 3\nRADAR 2000 1 1 12 0 radar1.asc\n"
                             "RADAR 2000 1 1 12 10 radar2.asc\nRADAR 2000 1 1 12 20 \"radar3.asc\"\n";
    const text_edit radar_rain = [](std::string t) {
        return appended("PRECIP_FILE rain.pre\n")(
            drop_card("RAIN_DURATION")(drop_card("RAIN_INTENSITY")(drop_card("PRECIP_UNIF")(t))));
    };
    const std::string contam_idx = read_file(examples + "contaminant/contam.idx");
    const std::string nutr_do = read_file(examples + "nutrients/nutr_do.map");
    const std::string nutr_idx = read_file(examples + "nutrients/nutr.idx");
    const std::string chan_st = read_file(examples + "nutrients/chan_st.idx");
    const std::string weather_grid = "ncols 3\nnrows 3\nxllcorner 0\nyllcorner 0\ncellsize 30\n"
                                     "NODATA_value -9999\n70 70 70\n70 70 70\n70 70 70\n";
    const std::string tail = ": the run would overwrite it. Give the output another name.\n";
    const std::vector<clash_case> cases = {
        {"a radar grid of the precipitation file", "tiny", "tiny.prj",
         {{"radar1.asc", whole(radar)},
          {"radar2.asc", whole(radar)},
          {"radar3.asc", whole(radar)},
          {"rain.pre", whole(rain)},
          {"tiny.prj", [&](std::string t) { return set_card("SUMMARY", "radar2.asc")(radar_rain(t)); }}},
         "Error: the output of card SUMMARY, radar2.asc, is the radar grid that line 5 of the precipitation "
         "file rain.pre (card PRECIP_FILE) names (",
         "radar2.asc", radar},
        {"a quoted radar grid, through a folder", "tiny", "tiny.prj",
         {{"radar1.asc", whole(radar)},
          {"radar2.asc", whole(radar)},
          {"radar3.asc", whole(radar)},
          {"sub/keep", whole("")},
          {"rain.pre", whole(rain)},
          {"tiny.prj", [&](std::string t) { return set_card("OUTLET_HYDRO", "sub/../radar3.asc")(radar_rain(t)); }}},
         "Error: the output of card OUTLET_HYDRO, sub/../radar3.asc, is the radar grid that line 6 of the "
         "precipitation file rain.pre (card PRECIP_FILE) names (",
         "radar3.asc", radar},
        // The index map of the contaminant table is looked up only when the
        // contaminants are read.
        {"the index map of the contaminant table", "contaminant", "contam.prj",
         {{"contam.prj", set_card("SUMMARY", "contam.idx")}},
         "Error: the output of card SUMMARY, contam.idx, is the index map that line 2 of the mapping table file "
         "contam.cmt (card MAPPING_TABLE) declares (",
         "contam.idx", contam_idx},
        {"an initial nutrient map", "nutrients", "soil.prj",
         {{"soil.prj", set_card("SUMMARY", "nutr_do.map")}},
         "Error: the output of card SUMMARY, nutr_do.map, is the input of card OV_INIT_DO (", "nutr_do.map",
         nutr_do},
        {"an initial stream nutrient map", "nutrients", "channel.prj",
         {{"st_no3.map", whole(chan_st)},
          {"channel.prj", [](std::string t) {
               return appended("ST_INIT_NO3 st_no3.map\n")(set_card("OUTLET_HYDRO", "st_no3.map")(t));
           }}},
         "Error: the output of card OUTLET_HYDRO, st_no3.map, is the input of card ST_INIT_NO3 (", "st_no3.map",
         chan_st},
        {"the overland map of the aquatic environment file", "nutrients", "soil.prj",
         {{"env.idx", whole(nutr_idx)},
          {"nutr.env", replaced("OV_MAP nutr.idx", "OV_MAP env.idx")},
          {"soil.prj", set_card("SUMMARY", "env.idx")}},
         "Error: the output of card SUMMARY, env.idx, is the OV_MAP grid that line 2 of the aquatic environment "
         "file nutr.env (card AQ_ENV) names (",
         "env.idx", nutr_idx},
        // The hourly weather grids are the time stamps of the stamp file
        // with a suffix per quantity, in the working folder.
        {"an hourly weather grid", "longterm", "longterm.prj",
         {{"stamps.txt", whole("1998070100\n1998070101\n")},
          {"1998070101_Temp.asc", whole(weather_grid)},
          {"longterm.prj", [](std::string t) {
               return appended("HMET_ASCII stamps.txt\n")(
                   set_card("OUTLET_HYDRO", "1998070101_Temp.asc")(drop_card("HMET_KTR")(t)));
           }}},
         "Error: the output of card OUTLET_HYDRO, 1998070101_Temp.asc, is the hourly weather grid of the time "
         "stamp on line 2 of the file stamps.txt (card HMET_ASCII) (",
         "1998070101_Temp.asc", weather_grid},
        {"the stream map of the aquatic environment file", "nutrients", "channel.prj",
         {{"channel.prj", set_card("SUMMARY", "chan_st.idx")}},
         "Error: the output of card SUMMARY, chan_st.idx, is the ST_MAP grid that line 3 of the aquatic "
         "environment file chan.env (card AQ_ENV) names (",
         "chan_st.idx", chan_st},
    };
    expect_refused_before_running(cases, ")" + tail);
}

// A rain map of the maps (MAP_TYPE 0) over a radar grid: the grid of the
// second rain period was read at 12:10 and replaced by the rain map of
// 12:10, with exit 0. The grids of the rain file are compared with the
// grids of the maps before the first step.
TEST(OutputNames, ARainMapOverARadarGridStopsTheRunBeforeItsFirstStep)
{
    const std::string radar = "ncols 5\nnrows 4\nxllcorner 500\nyllcorner 1000\ncellsize 10\n"
                              "NODATA_value -9999\n2 2 2 2 2\n2 2 2 2 2\n2 2 2 2 2\n2 2 2 2 2\n";
    const std::string rain = "EVENT radar storm\nNRGAG FILES\nNRPDS 3\nRADAR 2000 1 1 12 0 radar/first.asc\n"
                             "RADAR 2000 1 1 12 10 grids/rain.0003.asc\nRADAR 2000 1 1 12 20 radar/first.asc\n";
    const example_result r = run_example_variant(
        "maps", "maps.prj",
        {{"radar/first.asc", whole(radar)},
         {"grids/rain.0003.asc", whole(radar)},
         {"rain.pre", whole(rain)},
         {"maps.prj",
          [](std::string t) {
              return appended("PRECIP_FILE rain.pre\n")(
                  drop_card("RAIN_DURATION")(drop_card("RAIN_INTENSITY")(drop_card("PRECIP_UNIF")(t))));
          }}},
        {"grids/rain.0003.asc", "grids/depth.0001.asc"});
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("Error: the map of card DIS_RAIN at map time 3, grids/rain.0003.asc, is the radar grid "
                            "that line 5 of the precipitation file rain.pre (card PRECIP_FILE) names ("),
              std::string::npos)
        << r.output;
    EXPECT_EQ(r.output.find("Running...."), std::string::npos) << r.output;
    EXPECT_EQ(r.files.count("grids/rain.0003.asc") ? r.files.at("grids/rain.0003.asc") : "(removed)", radar);
    EXPECT_EQ(r.files.count("grids/depth.0001.asc"), 0u);
}

// Files that the run reads through another file, or from a card that the
// check does not list, are compared as they were read: a stream index map
// that the stream mapping table declares, and the boundary depths an inset
// reads from its parent's XY output. Each was overwritten with exit 0 where
// the comparison with the files read was left out.
TEST(OutputNames, AnOutputOverAFileReadThroughAnotherFileStopsTheRun)
{
    const std::string stream_map = "STREAM_MAP\nNLINKS 1\n1\n";
    const example_result parent = run_example_variant("nested", "parent.prj", {}, {"parent_ov.xy"});
    ASSERT_EQ(parent.status, 0) << parent.output;
    const std::string boundary = parent.files.at("parent_ov.xy");
    const std::vector<clash_case> cases = {
        {"a stream index map of the stream mapping table", "tiny", "tiny.prj",
         {{"links.smp", whole(stream_map)},
          {"st.cmt", whole("TORVA_STREAM_INDEX_MAP_TABLES\nST_INDEX_MAP links.smp Links\n")},
          {"tiny.prj", [](std::string t) {
               return appended("ST_MAPPING_TABLE st.cmt\n")(set_card("SUMMARY", "links.smp")(t));
           }}},
         "Error: the output of card SUMMARY, links.smp, is the stream index map that line 2 of the stream "
         "mapping table file st.cmt (card ST_MAPPING_TABLE) declares (",
         "links.smp", stream_map},
        {"the boundary depths of an inset", "nested", "inset.prj",
         {{"parent_ov.xy", whole(boundary)}, {"inset.prj", set_card("SUMMARY", "parent_ov.xy")}},
         "Error: the output of card SUMMARY, parent_ov.xy, is the input of card XYBDYINPUT_OVDEP (", "parent_ov.xy",
         boundary},
    };
    expect_refused_before_running(cases, "): the run would overwrite it. Give the output another name.\n");
}
