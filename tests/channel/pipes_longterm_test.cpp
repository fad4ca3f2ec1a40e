// The pipe example run long-term over two storms a day apart, its manhole
// given a sump 2 m deep below the first pipe: the sump keeps what the first
// storm's runoff brings it, and the second event starts with that water in
// the drains; snowmelt between storms wakes the manhole's grates, and so
// does the water of an overland hotstart before the first storm; leaky
// pipes under a fixed water table drain it from the start.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

#include "support/example_variant.h"
#include "support/test_support.h"

using namespace torva_test;

namespace
{

const char* const project = "TORVAPROJECT\n"
                            "WATERSHED_MASK pipes.msk\nELEVATION pipes.ele\nGRIDSIZE 10.0\nROWS 3\nCOLS 6\n"
                            "TIMESTEP 10\nOUTROW 2\nOUTCOL 6\nOUTSLOPE 0.005\nMANNING_N 0.05\n"
                            "LONG_TERM\nSTART_DATE 1998 07 01\nSTART_TIME 00 00\nEND_TIME 1998 07 03 00 00\n"
                            "LATITUDE 40.0\nLONGITUDE -105.0\nGMT -7\nHMET_KTR lt.hmet\nPRECIP_FILE two.pre\n"
                            "ET_CALC_PENMAN\nALBEDO alb.map\nVHEIGHT vh.map\nTCOEFF tc.map\nCANOPY cr.map\n"
                            "WILTING_POINT wp.map\nINF_REDIST\nCONDUCTIVITY k.map\nCAPILLARY hc.map\n"
                            "POROSITY por.map\nMOISTURE m0.map\nPORE_INDEX pi.map\nRESIDUAL_SAT rs.map\n"
                            "HYD_FREQ 60\nSUMMARY lt.sum\nOUTLET_HYDRO lt.otl\nMETRIC\nSTORM_SEWER pipes.pip\n";

// 40 mm in an hour on each of the first two mornings.
const char* const storms = "EVENT first\nNRGAG 1\nNRPDS 2\nCOORD 45.0 45.0 \"A\"\n"
                           "GAGES 1998 7 1 6 0 0.0\nGAGES 1998 7 1 7 0 40.0\n"
                           "EVENT second\nNRGAG 1\nNRPDS 2\nCOORD 45.0 45.0 \"A\"\n"
                           "GAGES 1998 7 2 6 0 0.0\nGAGES 1998 7 2 7 0 40.0\n";

std::string constant_map(const std::string& value)
{
    std::string text = "north: 30.00\nsouth: 0.00\neast: 60.00\nwest: 0.00\nrows: 3\ncols: 6\n";
    for (int r = 0; r < 3; ++r)
        text += value + " " + value + " " + value + " " + value + " " + value + " " + value + "\n";
    return text;
}

} // namespace

TEST(PipesLongTerm, NextEventStartsWithTheWaterLeftInThePipes)
{
    file_edits edits = {
        {"pipes.prj", whole(project)},
        {"two.pre", whole(storms)},
        {"lt.hmet", whole(read_file(std::string(TORVA_EXAMPLES) + "/longterm/longterm.hmet"))},
        {"pipes.pip", replaced("SJUNC 1 100.25 98.75", "SJUNC 1 100.25 96.75")},
    };
    const char* const maps[][2] = {{"alb.map", "0.2"}, {"vh.map", "0.1"},  {"tc.map", "0.5"},
                                   {"cr.map", "100"},  {"wp.map", "0.1"},  {"k.map", "0.01"},
                                   {"hc.map", "11"},   {"por.map", "0.45"}, {"m0.map", "0.15"},
                                   {"pi.map", "0.25"}, {"rs.map", "0.05"}};
    for (const auto& m : maps)
        edits.push_back({m[0], whole(constant_map(m[1]))});
    const example_result r = run_example_variant("pipes", "pipes.prj", edits, {"lt.sum"});
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string& sum = r.files.at("lt.sum");

    // Each event's summary, from its initial volumes on.
    const std::string label = "initial volume in sub-surface drains:";
    const size_t first = sum.find(label);
    ASSERT_NE(first, std::string::npos) << sum;
    const size_t second = sum.find(label, first + 1);
    ASSERT_NE(second, std::string::npos) << sum;
    const std::string one = sum.substr(first, second - first), two = sum.substr(second);

    // The first storm fills less than the sump's 2 m3, which releases
    // nothing: the pipes keep all they took.
    const double taken = number_after(one, "overland inputs to superlink:");
    EXPECT_GT(taken, 1.0) << one;
    EXPECT_DOUBLE_EQ(number_after(one, label), 0.0);
    EXPECT_DOUBLE_EQ(number_after(one, "volume of superlink to overland:"), 0.0) << one;
    EXPECT_NEAR(number_after(one, "volume remaining in drains:"), taken, 0.1) << one;

    // The second event starts with it (it reported nothing) and its drains
    // balance: initial + taken - released = remaining.
    EXPECT_NEAR(number_after(two, label), taken, 0.1) << two;
    EXPECT_NEAR(number_after(two, label) + number_after(two, "overland inputs to superlink:") -
                    number_after(two, "volume of superlink to overland:"),
                number_after(two, "volume remaining in drains:"), 0.2)
        << two;
}

// 20 mm of snow on the pipe example melting at 10 mm an hour between storms
// wakes the sleeping surface, and with it the manhole's grates, the
// network's only inlets: they stayed asleep, 13 m3 of melt ran past them
// and the drains took 0.00 m3 (status 0).
TEST(PipesLongTerm, MeltBetweenStormsReachesTheManhole)
{
    const std::string melt_project =
        "TORVAPROJECT\n"
        "WATERSHED_MASK pipes.msk\nELEVATION pipes.ele\nGRIDSIZE 10.0\nROWS 3\nCOLS 6\n"
        "TIMESTEP 10\nOUTROW 2\nOUTCOL 6\nOUTSLOPE 0.005\nMANNING_N 0.05\n"
        "LONG_TERM\nSTART_DATE 1998 06 01\nSTART_TIME 00 00\nEND_TIME 1998 06 01 12 00\n"
        "LATITUDE 40.0\nLONGITUDE -105.0\nGMT -7\nHMET_KTR melt.hmet\nPRECIP_FILE late.pre\n"
        "ET_CALC_DEARDORFF\nALBEDO alb.map\nINIT_SWE_DEPTH 0.02\nNWSRFS_SNOW\nNWSRFS_MF_MAX 12\n"
        "NWSRFS_MF_MIN 12\nNWSRFS_PLWHC 0.0\nINF_REDIST\nCONDUCTIVITY k.map\nCAPILLARY hc.map\n"
        "POROSITY por.map\nMOISTURE m0.map\nPORE_INDEX pi.map\nRESIDUAL_SAT rs.map\n"
        "HYD_FREQ 60\nSUMMARY melt.sum\nOUTLET_HYDRO melt.otl\nMETRIC\nSTORM_SEWER pipes.pip\n";
    // The only storm comes after the end of the run.
    const char* const late = "EVENT late\nNRGAG 1\nNRPDS 2\nCOORD 45.0 45.0 \"A\"\n"
                             "ACCUM 1998 6 1 18 0 0.0\nACCUM 1998 6 1 18 30 0.5\n";
    file_edits edits = {
        {"pipes.prj", whole(melt_project)},
        {"late.pre", whole(late)},
        {"melt.hmet", whole(read_file(std::string(TORVA_EXAMPLES) + "/snowmelt/snowmelt.hmet"))},
    };
    const char* const maps[][2] = {{"alb.map", "0.2"},  {"k.map", "0.3"},  {"hc.map", "11"},
                                   {"por.map", "0.45"}, {"m0.map", "0.2"}, {"pi.map", "0.25"},
                                   {"rs.map", "0.05"}};
    for (const auto& m : maps)
        edits.push_back({m[0], whole(constant_map(m[1]))});
    const example_result r = run_example_variant("pipes", "pipes.prj", edits, {"melt.sum"});
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string& sum = r.files.at("melt.sum");
    EXPECT_GT(number_after(sum, "Total amount of discharge="), 10.0) << sum;
    const double taken = number_after(sum, "Volume of overland to subsurface drains");
    EXPECT_GT(taken, 0.2) << sum;
    EXPECT_NEAR(number_after(sum, "Volume of subsurface drains to overland") +
                    number_after(sum, "Final volume in drains="),
                taken, 0.01)
        << sum;
    EXPECT_LT(std::fabs(number_after(sum, "Overall mass balance error =")), 1e-3) << sum;
}

// The run started from an overland hotstart of 5 cm over the plane, five
// hours before its first storm: the manhole's grates take their share of
// that water as it runs off. The network waited for the first storm, and
// the 86 m3 that left the plane passed over them (drains 0.00 m3, no
// superlink_flows.out, status 0).
TEST(PipesLongTerm, HotstartWaterReachesTheManholeBeforeTheFirstStorm)
{
    std::string wet = project;
    wet.replace(wet.find("END_TIME 1998 07 03 00 00"), 25, "END_TIME 1998 07 01 05 00");
    wet += "READ_OV_HOTSTART hot.asc\n";
    file_edits edits = {
        {"pipes.prj", whole(wet)},
        {"two.pre", whole(storms)},
        {"lt.hmet", whole(read_file(std::string(TORVA_EXAMPLES) + "/longterm/longterm.hmet"))},
        {"hot.asc", whole(constant_map("0.05"))},
    };
    const char* const maps[][2] = {{"alb.map", "0.2"}, {"vh.map", "0.1"},  {"tc.map", "0.5"},
                                   {"cr.map", "100"},  {"wp.map", "0.1"},  {"k.map", "0.01"},
                                   {"hc.map", "11"},   {"por.map", "0.45"}, {"m0.map", "0.15"},
                                   {"pi.map", "0.25"}, {"rs.map", "0.05"}};
    for (const auto& m : maps)
        edits.push_back({m[0], whole(constant_map(m[1]))});
    const example_result r = run_example_variant("pipes", "pipes.prj", edits, {"lt.sum"});
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string& sum = r.files.at("lt.sum");
    // 5 cm on 18 cells of 100 m2.
    EXPECT_NEAR(number_after(sum, "Initial volume on surface="), 90.0, 1e-9) << sum;
    const double taken = number_after(sum, "Volume of overland to subsurface drains");
    EXPECT_GT(taken, 1.0) << sum;
    EXPECT_NEAR(number_after(sum, "Volume of subsurface drains to overland") +
                    number_after(sum, "Final volume in drains="),
                taken, 0.01)
        << sum;
    EXPECT_LT(std::fabs(number_after(sum, "Overall mass balance error =")), 1e-3) << sum;
}

// The example's pipes made leaky (50 cm/h, drains 5 m apart) over Richards
// columns, the fixed water table 1.45 m under the ground, run long-term
// for the five dry hours before its first storm. The network waited for
// the storm and the drains took 0.00 m3 of ground water (status 0); they
// take 0.45 m3 in those hours.
TEST(PipesLongTerm, DrainsUnderAFixedTableWorkBeforeTheFirstStorm)
{
    std::string prj = project;
    prj.replace(prj.find("END_TIME 1998 07 03 00 00"), 25, "END_TIME 1998 07 01 05 00");
    const size_t et = prj.find("ET_CALC_PENMAN");
    prj.erase(et, prj.find("RESIDUAL_SAT rs.map\n") + 20 - et);
    prj += "ET_CALC_DEARDORFF\nALBEDO alb.map\nGRID_PIPE pipes.gpi\nWATER_TABLE wt.map\nINF_RICHARDS\n"
           "RICHARDS_C_OPTION havercamp\nSOIL_TYPE_MAP soil.map\nSOIL_LAYER_INPUT_FILE richards.tab\n";
    // Each PIPE line ends in a wall conductivity and a spacing of 0.
    const text_edit leaky = [](std::string pip) {
        for (size_t at = pip.find(" 0.013 "); at != std::string::npos; at = pip.find(" 0.013 ", at + 1))
            pip.replace(pip.find('\n', at) - 4, 4, " 50 5");
        return pip;
    };
    // The table 1.45 m under the example's ground.
    std::istringstream ele(read_file(std::string(TORVA_EXAMPLES) + "/pipes/pipes.ele"));
    std::string line, table;
    for (int k = 0; k < 6 && std::getline(ele, line); ++k)
        table += line + "\n";
    double z = 0.0;
    for (int i = 1; ele >> z; ++i) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.2f%c", z - 1.45, i % 6 == 0 ? '\n' : ' ');
        table += buf;
    }
    std::string tab = read_file(std::string(TORVA_EXAMPLES) + "/richards/richards.tab");
    tab.replace(tab.find("\n1\n"), 3, "\n1 0.2 0.3 0.5 50\n"); // the long-term albedo and vegetation
    const file_edits edits = {
        {"pipes.prj", whole(prj)},
        {"two.pre", whole(storms)},
        {"lt.hmet", whole(read_file(std::string(TORVA_EXAMPLES) + "/longterm/longterm.hmet"))},
        {"pipes.pip", leaky},
        {"wt.map", whole(table)},
        {"richards.tab", whole(tab)},
        {"soil.map", whole(constant_map("1"))},
        {"alb.map", whole(constant_map("0.2"))},
    };
    const example_result r = run_example_variant("pipes", "pipes.prj", edits, {"lt.sum"});
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string& sum = r.files.at("lt.sum");
    const double tile = number_after(sum, "Volume of groundwater to tile drains");
    EXPECT_GT(tile, 0.3) << sum;
    // Taken from the table, released at the outlet or left in the pipes.
    EXPECT_NEAR(number_after(sum, "Volume of subsurface drains to overland") +
                    number_after(sum, "Final volume in drains="),
                tile, 0.01)
        << sum;
    EXPECT_LT(std::fabs(number_after(sum, "Subsurface drain mass bal error m^3=")), 0.005) << sum;
}

// Leaky pipes under an aquifer 1.2 m down give its ground water to the
// outlet, which releases it onto the sleeping land five hours before the
// first storm: the spill wakes the surface with its infiltration, so the
// land's soil (5 mm/h on 18 cells of 100 m2) takes what the outlet's
// 3 m3/h brings. The infiltration clock stayed at the storm's start: none
// of the 14.61 m3 released soaked in and 13.68 m3 ran off the plane.
TEST(PipesLongTerm, WaterTheDrainsReleaseOnTheSleepingLandSoaksIn)
{
    std::string prj = project;
    prj.replace(prj.find("END_TIME 1998 07 03 00 00"), 25, "END_TIME 1998 07 01 05 00");
    prj.replace(prj.find("CONDUCTIVITY k.map"), 18, "CONDUCTIVITY k05.map");
    prj += "GRID_PIPE pipes.gpi\nWATER_TABLE wt.map\nSOIL_MOIST_DEPTH 1.0\nTOP_LAYER_DEPTH 0.2\n"
           "GW_SIMULATION\nAQUIFER_BOTTOM bot.map\nGW_BOUNDFILE bnd.map\nGW_UNIF_POROSITY 0.3\n"
           "GW_UNIF_HYCOND 36.0\nGW_TIMESTEP 600\n";
    const text_edit leaky = [](std::string pip) {
        for (size_t at = pip.find(" 0.013 "); at != std::string::npos; at = pip.find(" 0.013 ", at + 1))
            pip.replace(pip.find('\n', at) - 4, 4, " 50 5");
        return pip;
    };
    // The table 1.2 m under the example's ground.
    std::istringstream ele(read_file(std::string(TORVA_EXAMPLES) + "/pipes/pipes.ele"));
    std::string line, table;
    for (int k = 0; k < 6 && std::getline(ele, line); ++k)
        table += line + "\n";
    double z = 0.0;
    for (int i = 1; ele >> z; ++i) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.2f%c", z - 1.2, i % 6 == 0 ? '\n' : ' ');
        table += buf;
    }
    file_edits edits = {
        {"pipes.prj", whole(prj)},
        {"two.pre", whole(storms)},
        {"lt.hmet", whole(read_file(std::string(TORVA_EXAMPLES) + "/longterm/longterm.hmet"))},
        {"pipes.pip", leaky},
        {"wt.map", whole(table)},
    };
    const char* const maps[][2] = {{"alb.map", "0.2"}, {"vh.map", "0.1"},   {"tc.map", "0.5"},
                                   {"cr.map", "100"},  {"wp.map", "0.1"},   {"k05.map", "0.5"},
                                   {"hc.map", "11"},   {"por.map", "0.45"}, {"m0.map", "0.15"},
                                   {"pi.map", "0.25"}, {"rs.map", "0.05"},  {"bot.map", "90"},
                                   {"bnd.map", "1"}};
    for (const auto& m : maps)
        edits.push_back({m[0], whole(constant_map(m[1]))});
    const example_result r = run_example_variant("pipes", "pipes.prj", edits, {"lt.sum"});
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string& sum = r.files.at("lt.sum");
    EXPECT_DOUBLE_EQ(number_after(sum, "Total amount of precip="), 0.0);
    const double released = number_after(sum, "Volume of subsurface drains to overland");
    EXPECT_GT(released, 10.0) << sum;
    // What the outlet released soaked in, evaporated from the land or
    // stands on it.
    const double infiltrated = number_after(sum, "Total amount of infiltration=");
    EXPECT_GT(infiltrated, 0.95 * released) << sum;
    EXPECT_NEAR(infiltrated + number_after(sum, "Total direct evaporation=") +
                    number_after(sum, "Final volume on surface=") +
                    number_after(sum, "Total amount of discharge="),
                released, 0.03)
        << sum;
    EXPECT_LT(std::fabs(number_after(sum, "Overall mass balance error =")), 1e-4) << sum;
}
