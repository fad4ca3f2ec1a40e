// Cards that ask for a process, a file or a variant that the model does not
// have stop at start-up, through the program itself, with the message that
// names them and exit status 1; the same cards where they would act on
// nothing, and the cards that are read and have no effect, leave the run
// exactly as it is without them.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/example_variant.h"

using namespace torva_test;

namespace
{

// examples/tiny with the cards appended to its project.
example_variant tiny_with(const std::string& cards, std::string message)
{
    return {cards, "tiny", "tiny.prj", {{"tiny.prj", appended(cards)}}, {std::move(message)}};
}

} // namespace

TEST(PendingProcesses, CardsWithoutAProcessStopTheRunByName)
{
    const std::string preissmann = "Error: Preissmann implicit channel routing is not supported by TORVA.\n"
                                   "Select explicit channel routing method. \n";
    const std::string long_term_snow = "LONG_TERM\nET_CALC_DEARDORFF\nINF_REDIST\nALBEDO a.map\n"
                                       "HMET_KTR w.hmet\nROUTE_LAT_SNOW\n";
    const std::vector<example_variant> cases = {
        tiny_with("OV_PUMP pumps.txt\n", "Overland pumping (OV_PUMP) is not available yet.\n"),
        tiny_with("LAKE_PUMP pumps.txt\n", "Lake pumping (LAKE_PUMP) is not available yet.\n"),
        tiny_with("UNIF_AREA_REDUCTION 0.3\n",
                  "Uniform area reduction (UNIF_AREA_REDUCTION) is not available yet.\n"),
        tiny_with("CHAN_EXPLIC\nCHANNEL_INPUT c.chn\nREAD_CHAN_HOTSTART start\nHOTSTART_IS_DEPTH\n",
                  "Reading the channel hotstart as depths (HOTSTART_IS_DEPTH) is not available yet.\n"),
        tiny_with("CHAN_EXPLIC\nCHANNEL_INPUT c.chn\nDEPTH maps/\nINCLUDE_CHANNEL_DEPTH\n",
                  "Channel depths in the DEPTH maps (INCLUDE_CHANNEL_DEPTH) is not available yet.\n"),
        tiny_with(long_term_snow + "SNOW_REYNOLDS 2000\n",
                  "Flow under snow by its Reynolds number (SNOW_REYNOLDS) is not available yet.\n"),
        tiny_with("DAILY_OUTPUT daily.out\n", "The daily output file (DAILY_OUTPUT) is not available yet.\n"),
        tiny_with("SOURCEFILE src.txt\n", "The source file (SOURCEFILE) is not available yet.\n"),
        tiny_with("CELL_HYDRO cell.hyd\n", "The cell hydrograph file (CELL_HYDRO) is not available yet.\n"),
        tiny_with("DIS_PROFILE links.txt\n", "Discharge profiles (DIS_PROFILE) is not available yet.\n"),
        tiny_with("DIS_PROFILE_OUT q.out\n", "Discharge profiles (DIS_PROFILE_OUT) is not available yet.\n"),
        tiny_with("WAT_SURF_PROFILE links.txt\n",
                  "Water-surface profiles (WAT_SURF_PROFILE) is not available yet.\n"),
        tiny_with("WAT_SURF_PROFILE_OUT wse.out\n",
                  "Water-surface profiles (WAT_SURF_PROFILE_OUT) is not available yet.\n"),
        tiny_with("MAP_TYPE 3\n", "Map format 3 (MAP_TYPE 3) is not available yet.\n"),
        // A pond keeps no constituent: on examples/lake a tracer at 1,000
        // mg/L in 175 m3 of rain sent 20 kg out of the outlet with 165 m3 of
        // water and left 155 kg "undissolved" on the pond's cells (exit 0).
        tiny_with("OVERLAND_LAKE_MAP l.map\nOVERLAND_LAKE_FILE l.lak\nOV_CON_TRANS\n",
                  "Constituent transport in overland lakes (OV_CON_TRANS with OVERLAND_LAKE_MAP) is not available "
                  "yet.\n"),
        tiny_with("OVERLAND_LAKE_MAP l.map\nOVERLAND_LAKE_FILE l.lak\nNUTRIENTS\nAQ_ENV a.env\n",
                  "Constituent transport in overland lakes (NUTRIENTS with OVERLAND_LAKE_MAP) is not available "
                  "yet.\n"),
        // The pipes take and give water alone: with a tracer on
        // examples/pipes the 1.17 m3 its manhole took left the tracer on
        // the manhole's cell and came out clean (exit 0).
        tiny_with("STORM_SEWER p.pip\nOV_CON_TRANS\n",
                  "Constituent transport through the pipe network (OV_CON_TRANS with STORM_SEWER) is not "
                  "available yet.\n"),
        tiny_with("STORM_SEWER p.pip\nNUTRIENTS\nAQ_ENV a.env\n",
                  "Constituent transport through the pipe network (NUTRIENTS with STORM_SEWER) is not "
                  "available yet.\n"),
        tiny_with("CHAN_PREISS\n", preissmann),
        tiny_with("CHAN_DRAIN\n", preissmann),
        tiny_with("CHAN_BACKWATER\n", preissmann),
    };
    // Refused before any run file is opened.
    expect_variants(cases, refusal_checks{{"Running...."}, {}, {"tiny.sum"}});
}

TEST(PendingProcesses, MeshRoutingStopsWithoutCallingItsChannelFilesUnrouted)
{
    // The later selector wins: CHAN_MESH after CHAN_EXPLIC asks for mesh
    // routing, which is refused. The channel files are for that routing: no
    // warning may say that the run routes no channel (they did, before the
    // stop).
    const std::string mesh = "Mesh channel routing (CHAN_MESH) is not available yet.\n";
    expect_variants({{"mesh after explicit",
                      "channel",
                      "channel.prj",
                      {{"channel.prj", appended("CHAN_MESH\n")}},
                      {mesh}},
                     {"mesh alone",
                      "channel",
                      "channel.prj",
                      {{"channel.prj", replaced("CHAN_EXPLIC", "CHAN_MESH")}},
                      {mesh}}},
                    refusal_checks{{"Running....", "without channel routing", "no channel is routed"}});
}

// Read and without effect: the cards whose values the model takes from
// elsewhere, the settings of the unavailable hierarchical format, files no
// step reads, and the refused cards where they have nothing to act on. The
// run's files are those of the run without them, byte for byte.
TEST(PendingProcesses, CardsWithoutEffectLeaveTheRunAsItIs)
{
    const std::string no_effect =
        "OV_DECAY_COEF 0.5\nOV_DISP_COEF 0.1\nOV_UPTAKE_RATE 0.2\nOV_MASS_LOAD 1.0\n"
        "M_LAKE 3.0\nSOIL_KINETICS_TIMESTEP_FACTOR 2\nNWSRFS_RETENTION\n"
        "TOPO_INDEX_CGS\nCALIB_OBS_DATA obs.txt\nZENF_BASE_GRID g\n"
        "ZENF_BASE_STREAM st\nZENF_DATASETGROUP d\nZENF_COMPRESSION 1\n"
        "NODES n.map\nMATERIALS m.txt\nSECTION_TABLE x.txt\n"
        "SOIL_ERODABILITY k.map\nCROP_MANAGEMENT c.map\n"
        "CONSERVATION_PRACTICE p.map\nSAND_MAP s.map\nSILT_MAP t.map\n"
        "SUPPRESS_PRINTING 1\n"
        // Nothing to act on: no blocked fraction, no
        // hotstart read, no routed channel, no snow.
        "UNIF_AREA_REDUCTION 0\nHOTSTART_IS_DEPTH\nINCLUDE_CHANNEL_DEPTH\n"
        "SNOW_REYNOLDS 2000\n";
    const example_result plain = run_example_variant("tiny", "tiny.prj", {}, {"tiny.otl"});
    const example_result with =
        run_example_variant("tiny", "tiny.prj", {{"tiny.prj", appended(no_effect)}}, {"tiny.otl"});
    ASSERT_EQ(plain.status, 0) << plain.output;
    ASSERT_EQ(with.status, 0) << with.output;
    EXPECT_EQ(with.output.find("Warning"), std::string::npos) << with.output;
    ASSERT_EQ(plain.files.count("tiny.otl"), 1u);
    EXPECT_FALSE(plain.files.at("tiny.otl").empty());
    EXPECT_EQ(with.files.count("tiny.otl") ? with.files.at("tiny.otl") : "", plain.files.at("tiny.otl"));
}

namespace
{

// examples/tiny with a tracer in its rain and the overland boundary row
// `row` on the cells of ID 2 (the north-west cell and the east cells
// beside the outlet); series 1 is the flow of the type 4 and 5 rows.
example_variant tiny_boundary(const std::string& label, const std::string& row, const std::string& flow,
                              std::vector<std::string> messages, int status)
{
    const std::string cmt = "TORVA_INDEX_MAP_TABLES\nINDEX_MAP bc.idx \"Boundaries\"\n\n"
                            "TIME_SERIES_INDEX\nNUM_IDS 1\nID    NAME\n1     flow\n\n"
                            "OVERLAND_BOUNDARY \"Boundaries\"\nNUM_IDS 2\nID    DESCRIPTION" +
                            std::string(70, ' ') + "TYPE  VALUE\n1" + std::string(85, ' ') + "0 0\n2" +
                            std::string(85, ' ') + row +
                            "\n\nCONTAMINANT_TRANSPORT\nNUM_CONTAM 1\n\"Tracer\" \"Boundaries\" \"tracer\"\n"
                            "PRECIP_CONC 5\nPARTITION 0\nNUM_IDS 2\nID\n1" +
                            std::string(85, ' ') + "1 0 0.5 2 0 0 0 0\n2" + std::string(85, ' ') +
                            "1 0 0.5 2 0 0 0 0\n";
    const std::string idx = "north: 30.00\nsouth: 0.00\neast: 40.00\nwest: 0.00\nrows: 3\ncols: 4\n"
                            "2 1 1 2\n1 1 1 1\n1 1 1 2\n";
    const std::string ts = "TORVA_TS\nflow\nRELATIVE\n0 0 0 0 0 " + flow + "\nEND_TS\n";
    return {label,
            "tiny",
            "tiny.prj",
            {{"tiny.prj", appended("TIME_SERIES_FILE bc.ts\nMAPPING_TABLE bc.cmt\nOV_BOUNDARY\nOV_CON_TRANS\n")},
             {"bc.cmt", whole(cmt)},
             {"bc.idx", whole(idx)},
             {"bc.ts", whole(ts)}},
            std::move(messages),
            status};
}

} // namespace

// A boundary moves water alone: the load in it stayed on the cell. On
// examples/tiny with a tracer at 5 mg/L and its east edge open, 7.1 of the
// 10 m3 of rain left over the edge, its tracer stayed on the plane (67
// mg/L in the 0.3 m3 left there) and the balance closed, exit 0. A boundary
// that takes or moves water is refused with a constituent or sediment;
// an inflow (a series that never turns negative) is kept.
TEST(PendingProcesses, LoadThroughOverlandBoundariesStopsTheRunNamingTheCell)
{
    const auto refused = [](int type, int cell, int row, int col, const char* card = "OV_CON_TRANS") {
        return "Constituents and sediment through an overland boundary (" + std::string(card) +
               " with OVERLAND_BOUNDARY type " + std::to_string(type) + ") at cell " + std::to_string(cell) +
               " (row " + std::to_string(row) + ", column " + std::to_string(col) + ") are not available yet.\n";
    };
    const std::string erosion_boundary =
        "\nOVERLAND_BOUNDARY Soils\nNUM_IDS 2\nID    DESCRIPTION" + std::string(70, ' ') + "TYPE  VALUE\n1" +
        std::string(85, ' ') + "0 0\n2" + std::string(85, ' ') + "1 0.03\n";
    expect_variants(
        {tiny_boundary("free outflow", "1 0.01", "0.01", {refused(1, 1, 1, 1)}, 1),
         tiny_boundary("held head", "3 1", "100.2", {refused(3, 1, 1, 1)}, 1),
         tiny_boundary("withdrawal", "5 1", "0.01\n0 0 0 0 10 -0.002", {refused(5, 1, 1, 1)}, 1),
         tiny_boundary("inflow", "5 1", "0.01", {"finished event"}, 0),
         {"erosion with free outflow",
          "erosion",
          "erosion.prj",
          {{"erosion.prj", appended("OV_BOUNDARY\n")}, {"erosion.cmt", appended(erosion_boundary)}},
          {refused(1, 5, 1, 5, "SOIL_EROSION")}}},
        refusal_checks{{"Running...."}, {}, {}});
}
