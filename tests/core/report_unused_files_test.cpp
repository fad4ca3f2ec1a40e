// A project that names a file for a process it never switches on runs on,
// and says at start-up, card by card, that the file is not read, or not
// written, left empty or left with its header only. Each case is an example
// with its switch card dropped (or swapped for another method, or an output
// card added), so the run would otherwise end as plausibly as the example.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/example_variant.h"

using namespace torva_test;

namespace
{

std::string unread(const std::string& card, const std::string& without, const std::string& lost)
{
    return "Warning: " + card + " is given without " + without + ": the file is not read and " + lost + ".\n";
}

std::string unwritten(const std::string& card, const std::string& without, const std::string& fate)
{
    return "Warning: " + card + " is given without " + without + ": the file " + fate + ".\n";
}

const std::string channel = "channel routing (CHAN_EXPLIC or DIFFUSIVE_WAVE)";
const std::string no_channel = "no channel is routed";
const std::string infiltration = "an infiltration method (GREEN_AMPT or INF_REDIST)";
const std::string no_infiltration = "no water infiltrates";
const std::string redistribution = "soil water redistribution (INF_REDIST)";
const std::string no_redistribution = "no soil water is redistributed";
const std::string penman = "Penman-Monteith evapotranspiration (LONG_TERM and ET_CALC_PENMAN)";
const std::string no_penman = "no Penman-Monteith evapotranspiration is computed";
const std::string groundwater = "groundwater simulation (GW_SIMULATION with WATER_TABLE)";
const std::string no_groundwater = "no groundwater flow is simulated";
const std::string channel_sediment = "channel sediment transport (CHAN_EXPLIC and SOIL_EROSION)";
const std::string erosion = "overland erosion (SOIL_EROSION)";
const std::string pipes = "the pipe network (STORM_SEWER)";
const std::string hydrograph_nodes = "its node list (IN_HYD_LOCATION)";
const std::string not_written = "is not written";
const std::string left_empty = "is left empty";

} // namespace

TEST(ReportUnusedFiles, EachInputNamedForAProcessThatIsOffIsReportedAndTheRunGoesOn)
{
    const std::vector<example_variant> variants = {
        // Every channel file, STREAM_CELL and the location list included,
        // gets its own line.
        {"channel without its routing",
         "channel",
         "channel.prj",
         {{"channel.prj", drop_card("CHAN_EXPLIC")}},
         {unread("CHANNEL_INPUT", channel, no_channel), unread("STREAM_CELL", channel, no_channel),
          unread("IN_HYD_LOCATION", channel, no_channel), unwritten("CHAN_DEPTH", channel, left_empty),
          unwritten("CHAN_DISCHARGE", channel, not_written), unwritten("OUT_HYD_LOCATION", channel, left_empty),
          "finished event"},
         0},
        // The point inputs are still read, and their inflows reach no node;
        // the tracer they bring is routed nowhere.
        {"channel point inputs without routing",
         "channel_tracer",
         "tracer.prj",
         {{"tracer.prj", drop_card("CHAN_EXPLIC")}},
         {unread("STREAM_CELL", channel, no_channel),
          "Warning: CHAN_POINT_INPUT is given without " + channel +
              ": the file is read but no point inflow enters a channel.\n",
          "Warning: CHAN_CON_TRANS is given without " + channel +
              ": no constituent is routed in the channels.\n",
          "finished event"},
         0},
        {"channel sediment locations without erosion",
         "erosion_channel",
         "erosion_channel.prj",
         {{"erosion_channel.prj", drop_card("SOIL_EROSION")}},
         {unread("IN_SED_LOC", channel_sediment, "no channel sediment is routed"),
          unwritten("OUTLET_SED_FLUX", erosion, not_written), unwritten("OUTLET_SED_TSS", erosion, not_written),
          unwritten("CHAN_SED_FLUX", channel_sediment, left_empty),
          unwritten("OUT_SED_LOC", channel_sediment, not_written), "finished event"},
         0},
        // The outlet's held depth, by value or by series, is read only under
        // HEAD_BOUND.
        {"held outlet depth without HEAD_BOUND",
         "channel",
         "channel.prj",
         {{"channel.prj", appended("BOUND_DEPTH 0.5\n")}},
         {"Warning: BOUND_DEPTH is given without HEAD_BOUND: the outlet node is not held.\n", "finished event"},
         0},
        {"held outlet series without HEAD_BOUND",
         "channel",
         "channel.prj",
         {{"channel.prj", appended("BOUND_TS stage\n")}},
         {"Warning: BOUND_TS is given without HEAD_BOUND: the outlet node is not held and the series stage is "
          "not used.\n",
          "finished event"},
         0},
        // A uniform rate kept after switching to a rain file.
        {"uniform rain beside a rain file",
         "channel_tracer",
         "storms.prj",
         {{"storms.prj", appended("RAIN_INTENSITY 20\n")}},
         {"Warning: RAIN_INTENSITY or RAIN_DURATION is given with PRECIP_FILE: the rain comes from the file "
          "storms.pre and the uniform rain is not used.\n",
          "finished event"},
         0},
        // Of two rain switches of one pair the last card holds.
        {"two rain switches of one pair",
         "channel_tracer",
         "storms.prj",
         {{"storms.prj",
           [](std::string t) {
               return appended("RAIN_INV_DISTANCE\nRAIN_THIESSEN\n")(
                   replaced("PRECIP_FILE", "PRECIP_UNIF\nPRECIP_FILE")(t));
           }}},
         {"Warning: PRECIP_UNIF and PRECIP_FILE are both given: the last of them, PRECIP_FILE, is used.\n",
          "Warning: RAIN_INV_DISTANCE and RAIN_THIESSEN are both given: the last of them, RAIN_THIESSEN, is used.\n",
          "finished event"},
         0},
        // The area reduction map is read with them.
        {"Green-Ampt maps without an infiltration method",
         "infil",
         "infil.prj",
         {{"infil.prj",
           [](std::string t) { return appended("AREA_REDUCTION infil_m0.map\n")(drop_card("GREEN_AMPT")(t)); }}},
         {unread("CONDUCTIVITY", infiltration, no_infiltration), unread("CAPILLARY", infiltration, no_infiltration),
          unread("POROSITY", infiltration, no_infiltration), unread("MOISTURE", infiltration, no_infiltration),
          unread("AREA_REDUCTION", infiltration, "no cell's area is reduced"), "finished event"},
         0},
        // A static table under a losing stream, no infiltration method: the
        // beds took every head as 0 m without a word.
        {"static water table without an infiltration method",
         "chlake",
         "chlake.prj",
         {{"wt.map", whole("north: 30.00\nsouth: 0.00\neast: 70.00\nwest: 0.00\nrows: 3\ncols: 7\n"
                           "99.7 99.7 99.7 99.7 99.7 99.7 99.7\n99.7 99.7 99.7 99.7 99.7 99.7 99.7\n"
                           "99.7 99.7 99.7 99.7 99.7 99.7 99.7\n")},
          {"chlake.prj", appended("STREAM_LOSS\nK_RIVER 3.6\nWATER_TABLE wt.map\n")}},
         {unread("WATER_TABLE", infiltration, "every head is taken as 0 m"), "finished event"},
         0},
        // With Green-Ampt in place of redistribution the four maps it reads
        // are not reported; only the two it leaves are.
        {"redistribution maps under Green-Ampt",
         "redist",
         "redist.prj",
         {{"redist.prj", replaced("INF_REDIST", "GREEN_AMPT")}},
         {unread("PORE_INDEX", redistribution, no_redistribution),
          unread("RESIDUAL_SAT", redistribution, no_redistribution), "finished event"},
         0},
        {"soil tables without a layered soil",
         "layered",
         "layered.prj",
         {{"layered.prj", drop_card("INF_LAYERED_SOIL")}},
         {unread("SOIL_TYPE_MAP", "a layered soil (INF_LAYERED_SOIL or INF_RICHARDS)", "no soil layers are modelled"),
          unread("SOIL_LAYER_INPUT_FILE", "a layered soil (INF_LAYERED_SOIL or INF_RICHARDS)",
                 "no soil layers are modelled"),
          "finished event"},
         0},
        {"Penman-Monteith maps under Deardorff",
         "longterm",
         "longterm.prj",
         {{"longterm.prj", replaced("ET_CALC_PENMAN", "ET_CALC_DEARDORFF")}},
         {unread("VHEIGHT", penman, no_penman), unread("TCOEFF", penman, no_penman),
          unread("CANOPY", penman, no_penman), unread("WILTING_POINT", penman, no_penman), "finished event"},
         0},
        // A layered soil takes its wilting point from its soil table: the
        // grid was required and then had nowhere to go (exit 1).
        {"wilting point grid under a layered soil",
         "longterm",
         "longterm.prj",
         {{"longterm.prj", replaced("INF_REDIST", "INF_LAYERED_SOIL\nSOIL_TYPE_MAP soil.map\nSOIL_LAYER_INPUT_FILE "
                                                  "soil.tab")},
          {"soil.map", whole("north: 90.00\nsouth: 0.00\neast: 90.00\nwest: 0.00\nrows: 3\ncols: 3\n1 1 1\n1 1 1\n1 "
                             "1 1\n")},
          {"soil.tab", whole("1\nK pore-index head porosity field-capacity wilting residual initial thickness\n1 "
                             "loam\n2.0 0.25 11.0 0.45 0.30 0.12 0.05 0.15 10.0\n0.2 0.20 21.0 0.46 0.35 0.20 "
                             "0.08 0.30 20.0\n0.1 0.15 27.0 0.47 0.38 0.25 0.10 0.35\n")}},
         {unread("WILTING_POINT", "soil water redistribution (INF_REDIST)", "the soil table gives the wilting point"),
          "finished event"},
         0},
        // The water table is read without groundwater too: no line for it.
        // The XY head files of a nested model are read when their cards are
        // met, and only the groundwater step sets the heads they give.
        {"groundwater files without the simulation",
         "groundwater",
         "gw.prj",
         {{"gw.prj", drop_card("GW_SIMULATION")},
          {"head.xy", whole("XY_GW_HEAD\n1\nDATE TIME 1\n2000 01 01 12 00  99.0\nEND_TS\n")},
          {"interp.xy", whole("XY_GW_HEAD_INTERP\n1\nX 5.0\nY 25.0\n2000 01 01 12 00  99.0\nEND_TS\n")},
          {"gw.prj", appended("XYBDYINPUT_GWHEAD head.xy\nXYBDYINPUT_GWHEADINTERP interp.xy\n")}},
         {unread("AQUIFER_BOTTOM", groundwater, no_groundwater), unread("GW_BOUNDFILE", groundwater, no_groundwater),
          unread("GW_FLUXBOUNDTABLE", groundwater, no_groundwater),
          unread("OUT_WELL_LOCATION", "well levels of the groundwater simulation (GW_SIMULATION and GW_WELL_LEVEL)",
                 "no well level is written"),
          "Warning: XYBDYINPUT_GWHEAD is given without " + groundwater +
              ": the file is read but no boundary head is set.\n",
          "Warning: XYBDYINPUT_GWHEADINTERP is given without " + groundwater +
              ": the file is read but no boundary head is set.\n",
          unwritten("GW_WELL_LEVEL", groundwater, not_written), "finished event"},
         0},
        {"overland lake file without the lake map",
         "lake",
         "lake.prj",
         {{"lake.prj", drop_card("OVERLAND_LAKE_MAP")}},
         {unread("OVERLAND_LAKE_FILE", "overland lakes (OVERLAND_LAKE_MAP)", "no overland lake is modelled"),
          "finished event"},
         0},
        {"low spots without embankments",
         "lake",
         "lake.prj",
         // Without its embankment the pond would spill into the ditch
         // (ground 97.9) from the start: it starts at the ditch's level.
         {{"lake.prj", drop_card("DIKE_MAP")}, {"lake.lak", whole("TORVA_OVERLAND_LAKE_FILE\nLAKE 1 97.9 0\n")}},
         {unread("LOWSPOT_FILE", "embankments (DIKE_MAP or EMBANKMENT)", "no low spot is drained"),
          "finished event"},
         0},
        {"depth locations without the depth output",
         "nested",
         "parent.prj",
         {{"parent.prj", drop_card("OVERLAND_DEPTHS")}},
         {unread("OVERLAND_DEPTH_LOCATION", "the overland depth output (OVERLAND_DEPTHS)",
                 "no overland depth is written"),
          "finished event"},
         0},
        // The contaminant table is read with overland transport alone: the
        // soil column and the channels then carry nothing.
        {"soil constituents without overland transport",
         "contaminant",
         "contam.prj",
         {{"contam.prj", drop_card("OV_CON_TRANS")}},
         {"Warning: SOIL_CON_TRANS is given without overland contaminant transport or the nutrient module "
          "(OV_CON_TRANS or NUTRIENTS): no "
          "constituent moves through the soil.\n",
          "finished event"},
         0},
        {"channel constituents without overland transport",
         "channel_lake_tracer",
         "lake_tracer.prj",
         {{"lake_tracer.prj",
           [](std::string t) { return drop_card("CHAN_POINT_INPUT")(drop_card("OV_CON_TRANS")(t)); }}},
         {"Warning: CHAN_CON_TRANS is given without overland contaminant transport or the nutrient module "
          "(OV_CON_TRANS or NUTRIENTS): no "
          "constituent is routed in the channels.\n",
          "finished event"},
         0},
        // The nutrient soil pools are read only with soil transport.
        {"nutrient soil pools without soil transport",
         "nutrients",
         "soil.prj",
         {{"soil.prj", drop_card("SOIL_CON_TRANS")}},
         {"Warning: SOILS_QBN_N is given without the nutrient module's soil pools (NUTRIENTS and "
          "SOIL_CON_TRANS): its table QBN_SOIL_N is not read.\n",
          "finished event"},
         0},
        // The lumped stores run, and keep what they release (each alone:
        // together they are refused).
        {"Sacramento store without a channel",
         "longterm",
         "longterm.prj",
         {{"longterm.prj", appended("SACRAMENTO sac.par\n")},
          {"sac.par", whole("TORVA_SACRAMENTO\nuztwm 20\nuzfwm 20\nuzk 0.3\nzperc 40\nrexp 1.5\nlztwm 100\n"
                            "lzfsm 50\nlzfpm 100\nlzsk 0.1\nlzpk 0.01\npfree 0.3\nsaved 0\nuztwc 1.0\n"
                            "uzfwc 0.9\nlztwc 0.5\nlzfsc 0.9\nlzfpc 0.9\n")}},
         {"Warning: SACRAMENTO is given without " + channel +
          ": the file is read but no outflow of the store reaches a channel.\n"},
         0},
        {"conceptual groundwater store without a channel",
         "longterm",
         "longterm.prj",
         {{"longterm.prj", appended("CONCEPTUAL_GW c.cgw\n")},
          {"c.cgw", whole("TORVA_CONCEPTUAL_GW\nslow_max 10\nfast_max 5\nslow_rate 0.1\nfast_rate 0.3\n"
                          "slow_content 0.9\nfast_content 0.9\nunderflow_percent 0.1\n")}},
         {"Warning: CONCEPTUAL_GW is given without " + channel +
          ": the file is read but no outflow of the store reaches a channel.\n"},
         0},
        // A file that is not read need not exist.
        {"canopy storage without interception",
         "tiny",
         "tiny.prj",
         {{"tiny.prj", appended("STORAGE_CAPACITY absent.cap\n")}},
         {unread("STORAGE_CAPACITY", "interception (INTERCEPTION_COEFF or INTERCEPTION)", "no rain is intercepted"),
          "finished event"},
         0},
    };
    expect_variants(variants);
}

TEST(ReportUnusedFiles, EachOutputNamedForAProcessThatIsOffIsReportedAndTheRunGoesOn)
{
    const std::string dataset_maps = "dataset map files (MAP_TYPE 1 or 2)";
    const std::string xy_points = "XY output points (XYBDYOUTPUT_PTS or XYBDYOUTPUT_MASK)";
    const std::vector<example_variant> variants = {
        {"channel outputs without routing",
         "channel",
         "channel.prj",
         {{"channel.prj", drop_card("CHAN_EXPLIC")},
          {"channel.prj", appended("FLOOD_STREAM flood.out\nWRITE_CHAN_HOTSTART next\nLAKE_OUTPUT lakes.out\n"
                                   "OUT_CON_LOCATION conc.out\n")}},
         {unwritten("CHAN_DEPTH", channel, left_empty), unwritten("FLOOD_STREAM", channel, "holds only its header"),
          unwritten("LAKE_OUTPUT", channel, left_empty), unwritten("WRITE_CHAN_HOTSTART", channel, not_written),
          unwritten("OUT_CON_LOCATION", channel, not_written), "finished event"},
         0},
        // Routed, but the network holds no lake for the lake series.
        {"lake series without a lake",
         "channel",
         "channel.prj",
         {{"channel.prj", appended("LAKE_OUTPUT lakes.out\n")}},
         {"Warning: LAKE_OUTPUT is given but the channel input file channel.chn holds no lake link: the file is "
          "left empty.\n",
          "finished event"},
         0},
        // Routed, but the series lack their node list.
        {"channel series without their nodes",
         "channel",
         "channel.prj",
         {{"channel.prj", drop_card("IN_HYD_LOCATION")}, {"channel.prj", appended("OUT_DEP_LOCATION depth.out\n")}},
         {unwritten("OUT_HYD_LOCATION", hydrograph_nodes, not_written),
          unwritten("OUT_DEP_LOCATION", hydrograph_nodes, "holds only its times"), "finished event"},
         0},
        {"constituent series without their nodes",
         "channel_tracer",
         "tracer.prj",
         {{"tracer.prj", appended("OUT_MASS_LOCATION mass.out\n")}},
         {unwritten("OUT_MASS_LOCATION", hydrograph_nodes, left_empty), "finished event"},
         0},
        // Overland erosion alone: the channel sediment files stay empty, and
        // the suspended sediment has no per-time grid.
        {"sediment outputs without channel sediment",
         "erosion",
         "erosion.prj",
         {{"erosion.prj", appended("OUTLET_SED_TSS tss.out\nFYSSI fyssi.out\nVOL_SED_SUSP susp.out\n")}},
         {unwritten("OUTLET_SED_TSS", channel_sediment, left_empty),
          unwritten("FYSSI", channel_sediment, not_written), unwritten("VOL_SED_SUSP", dataset_maps, left_empty),
          "finished event"},
         0},
        {"pipe, groundwater, contaminant and exchange outputs of a plain run",
         "tiny",
         "tiny.prj",
         {{"tiny.prj", appended("PIPE_HEAD head.out\nSUPERLINK_NODE_FLOW nodes.out\nGW_OUTPUT heads\n"
                                "OV_CON_MAP conc\nKZ_SEGMENT_FLUXES kz.out\nROUGH_TO_ZEBO rough.asc\n"
                                "FLOOD_GRID flood.dat\nRATE_OF_INFIL rates\n")}},
         {unwritten("GW_OUTPUT", groundwater, not_written),
          unwritten("RATE_OF_INFIL", infiltration, not_written), unwritten("PIPE_HEAD", pipes, not_written),
          unwritten("SUPERLINK_NODE_FLOW", pipes, left_empty),
          unwritten("OV_CON_MAP", "overland contaminant transport (OV_CON_TRANS)", not_written),
          unwritten("FLOOD_GRID", dataset_maps, not_written),
          unwritten("KZ_SEGMENT_FLUXES", "the segment fluxes (KZ_FLUXES)", not_written),
          unwritten("ROUGH_TO_ZEBO", "the host environment exchange (QNT and ZEBO)", not_written),
          "finished event"},
         0},
        // Pipe series without their lists, a list without its series, and
        // drain inflows of a network whose pipes do not leak.
        {"pipe series and lists without each other",
         "pipes",
         "pipes.prj",
         {{"pipes.prj", appended("SUPERLINK_JUNC_FLOW j.out\nSUPERLINK_NODE_LOCATION n.lc\nPIPE_TILE t.out\n")},
          {"n.lc", whole("1\n1 2\n")}},
         {"Warning: SUPERLINK_NODE_LOCATION is given without the superlink node flow output "
          "(SUPERLINK_NODE_FLOW): no node flow is written.\n",
          unwritten("SUPERLINK_JUNC_FLOW", "its superjunction list (SUPERLINK_JUNC_LOCATION)", left_empty),
          "Warning: PIPE_TILE is given for a pipe network without leaky pipes (a wall conductivity above 0): "
          "the file holds only its header.\n",
          "finished event"},
         0},
        // An event run writes no snow step into the dataset file.
        {"snow dataset of an event run",
         "tiny",
         "tiny.prj",
         {{"tiny.prj", appended("MAP_TYPE 1\nSNOW_SWE_FILE swe.dat\n")}},
         {unwritten("SNOW_SWE_FILE", "a long-term run (LONG_TERM)", "holds only its header"), "finished event"},
         0},
        {"XY outputs of processes the outer run leaves off",
         "nested",
         "parent.prj",
         {{"parent.prj", appended("XYBDYOUTPUT_GWHEAD heads.xy\nXYBDYOUTPUT_STFLOW flows.xy\n")}},
         {unwritten("XYBDYOUTPUT_STFLOW", channel, not_written),
          unwritten("XYBDYOUTPUT_GWHEAD", groundwater, not_written), "finished event"},
         0},
        // Stream crossings are found on an inset mask's outline, not at
        // output points.
        {"stream XY output at output points",
         "channel",
         "channel.prj",
         {{"channel.prj", appended("XYBDYOUTPUT_PTS pts.txt\nXYBDYOUTPUT_STFLOW flows.xy\n")},
          {"pts.txt", whole("1\n15 5 1\n")}},
         {unwritten("XYBDYOUTPUT_STFLOW", "the inset mask (XYBDYOUTPUT_MASK), whose outline the channels cross",
                    "holds no point (an inset reading it takes no channel inflow)"),
          "finished event"},
         0},
        {"XY outputs without their points",
         "tiny",
         "tiny.prj",
         {{"tiny.prj", appended("XYBDYOUTPUT_OVDEP depths.xy\n")}},
         {unwritten("XYBDYOUTPUT_OVDEP", xy_points, not_written), "finished event"},
         0},
    };
    expect_variants(variants);
}

// The lines say what the run leaves: files of the channel without routing
// are absent, empty or header-only as their warnings say, and a card with
// two causes is reported once, by the first.
TEST(ReportUnusedFiles, OutputFilesAreLeftAsTheirWarningsSay)
{
    const example_result r = run_example_variant(
        "channel", "channel.prj",
        {{"channel.prj", drop_card("CHAN_EXPLIC")},
         {"channel.prj", appended("FLOOD_STREAM flood.out\nWRITE_CHAN_HOTSTART next\nOUT_CON_LOCATION conc.out\n")}},
        {"channel.cdp", "channel.cdq", "flood.out", "next.dht", "next.qht", "conc.out"});
    ASSERT_EQ(r.status, 0) << r.output;
    ASSERT_EQ(r.files.count("channel.cdp"), 1u);
    EXPECT_EQ(r.files.at("channel.cdp"), "");
    EXPECT_EQ(r.files.count("channel.cdq"), 0u);
    EXPECT_EQ(r.files.count("next.dht"), 0u);
    EXPECT_EQ(r.files.count("next.qht"), 0u);
    EXPECT_EQ(r.files.count("conc.out"), 0u);
    ASSERT_EQ(r.files.count("flood.out"), 1u);
    EXPECT_EQ(r.files.at("flood.out"), "TORVA_LINKNODE_FLOOD_STREAM_DEPTH\nNUM_LINKS     0\nTIME_STEP     1\n"
                                       "NUM_TS        60\nSTART_TIME     1  1 2000 12  0  0\n");
    std::size_t lines = 0;
    for (std::size_t at = r.output.find("OUT_CON_LOCATION is given"); at != std::string::npos;
         at = r.output.find("OUT_CON_LOCATION is given", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << r.output;
}

// A soil-moisture hotstart asked of a run without infiltration: said at
// start-up with the other outputs, and no file and no error at the end (an
// error line closed a run that exited 0).
TEST(ReportUnusedFiles, SoilMoistureHotstartWithoutInfiltrationIsAStartUpWarning)
{
    const example_result r = run_example_variant(
        "tiny", "tiny.prj", {{"tiny.prj", appended("WRITE_SM_HOTSTART next.sm\n")}}, {"next.sm"});
    ASSERT_EQ(r.status, 0) << r.output;
    const std::size_t warned = r.output.find(unwritten("WRITE_SM_HOTSTART", infiltration, not_written));
    ASSERT_NE(warned, std::string::npos) << r.output;
    EXPECT_LT(warned, r.output.find("Running....")) << r.output;
    EXPECT_EQ(r.output.find("Error"), std::string::npos) << r.output;
    EXPECT_EQ(r.files.count("next.sm"), 0u);
}

// The nutrient module carries its constituents over the land without
// OV_CON_TRANS, and with SOIL_CON_TRANS and CHAN_CON_TRANS through the soil
// and the channels: no warning says that nothing moves there.
TEST(ReportUnusedFiles, NutrientsNeedNoOverlandContaminantTransport)
{
    const struct {
        const char* project;
        const char* summary;
        const char* block;
    } cases[] = {
        {"soil.prj", "soil.sum", "Soil Constituent Transport Summary for Ammonium (NH4+)"},
        {"channel.prj", "channel.sum", "Channel Contaminant Transport Summary for Nitrate (NO3-)"},
    };
    for (const auto& c : cases) {
        const example_result r =
            run_example_variant("nutrients", c.project, {{c.project, drop_card("OV_CON_TRANS")}}, {c.summary});
        EXPECT_EQ(r.status, 0) << c.project << r.output;
        EXPECT_EQ(r.output.find("is given without overland"), std::string::npos) << c.project << r.output;
        ASSERT_EQ(r.files.count(c.summary), 1u) << c.project;
        EXPECT_NE(r.files.at(c.summary).find(c.block), std::string::npos) << c.project;
    }
}
