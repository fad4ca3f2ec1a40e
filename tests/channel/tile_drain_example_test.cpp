// The pipe example with leaky pipes (tile drains) under a water table: the
// drains take in ground water, the groundwater block balances and the
// overall balance keeps no residual beyond the pipe network's own, both
// over the aquifer of GW_SIMULATION (accounting column, the table falling
// below the column as the drains pull it down) and over a static table
// under Richards columns, and with the superlink laid from its outlet. A
// static table without either has no aquifer bottom and is refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

#include "support/test_support.h"

using namespace torva_test;

namespace
{

const std::string header = "north: 30.00\nsouth: 0.00\neast: 60.00\nwest: 0.00\nrows: 3\ncols: 6\n";

// A 3 x 6 map holding the example's ground elevation plus an offset, or a
// constant.
std::string ground_map(double offset)
{
    const std::string ele = read_file(std::string(TORVA_EXAMPLES) + "/pipes/pipes.ele");
    std::istringstream in(ele);
    std::string line, out;
    for (int k = 0; k < 6; ++k)
        std::getline(in, line);
    double v = 0.0;
    int i = 0;
    while (in >> v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.2f%c", v + offset, ++i % 6 == 0 ? '\n' : ' ');
        out += buf;
    }
    return header + out;
}

std::string constant_map(const char* value)
{
    std::string rows;
    for (int r = 0; r < 3; ++r)
        rows +=
            std::string(value) + " " + value + " " + value + " " + value + " " + value + " " + value + "\n";
    return header + rows;
}

// Writes the pipe example with its three pipes leaky (wall conductivity
// `wall` cm/h, drains 5 m apart; 0.3 m across, or `diameter`), under the
// cells of its grid-pipe file, the water table `depth` metres under the
// ground and the extra cards.
void write_project(const scratch_dir& dir, double depth, const std::string& cards, const char* wall = "50",
                   const char* diameter = nullptr)
{
    const std::string from = std::string(TORVA_EXAMPLES) + "/pipes/";
    for (const char* f : {"pipes.msk", "pipes.ele"})
        write_file(dir.file(f), read_file(from + f));
    std::string pip = read_file(from + "pipes.pip");
    for (size_t at = pip.find(" 0.013 "); at != std::string::npos; at = pip.find(" 0.013 ", at + 1)) {
        const size_t end = pip.find('\n', at);
        pip.replace(end - 4, 4, std::string(" ") + wall + " 5"); // the last two values, 0 0
    }
    if (diameter)
        for (size_t at = pip.find(" 1 0.3 0 "); at != std::string::npos; at = pip.find(" 1 0.3 0 ", at + 1))
            pip.replace(at + 3, 3, diameter);
    write_file(dir.file("pipes.pip"), pip);
    write_file(dir.file("pipes.gpi"), read_file(from + "pipes.gpi"));
    write_file(dir.file("wt.map"), ground_map(-depth));
    write_file(dir.file("pipes.prj"),
               read_file(from + "pipes.prj") + "GRID_PIPE pipes.gpi\nWATER_TABLE wt.map\n" + cards);
}

const char* const column_cards = "INF_REDIST\nCONDUCTIVITY k.map\nCAPILLARY hc.map\nPOROSITY por.map\n"
                                 "MOISTURE m0.map\nPORE_INDEX pi.map\nRESIDUAL_SAT rs.map\n"
                                 "SOIL_MOIST_DEPTH 1.0\nTOP_LAYER_DEPTH 0.2\n";

void write_column_maps(const scratch_dir& dir)
{
    const char* const maps[][2] = {{"k.map", "1.0"},   {"hc.map", "11.0"}, {"por.map", "0.45"},
                                   {"m0.map", "0.15"}, {"pi.map", "0.25"}, {"rs.map", "0.05"}};
    for (const auto& m : maps)
        write_file(dir.file(m[0]), constant_map(m[1]));
}

int run(const scratch_dir& dir, std::string& out)
{
    return run_command("cd '" + dir.path() + "' && OMP_NUM_THREADS=1 '" + torva_exe() + "' pipes.prj 2>&1",
                       out);
}

double summary_value(const std::string& text, const std::string& label)
{
    const size_t at = text.find(label);
    EXPECT_NE(at, std::string::npos) << label;
    return at == std::string::npos ? NAN : std::atof(text.c_str() + at + label.size());
}

// The overall residual in m3 (initial storage and inputs less final storage
// and outputs) against the drain balance's residual, which is the pipe
// solver's own (printed to 1 litre), and the aquifer's (the estimate of the
// fixed-head flux).
void expect_overall_residual_is_the_drains(const std::string& sum, double external_inputs,
                                           double aquifer_residual = 0.0, double tolerance = 0.0075)
{
    double start = summary_value(sum, "Total amount of precip=") + external_inputs;
    for (const char* label : {"Initial volume on surface=", "Initial volume in channels=",
                              "Initial volume in soils=", "Initial volume in groundwater="})
        start += summary_value(sum, label);
    const double residual = summary_value(sum, "Overall mass balance error =") / 100.0 * start;
    const double drains = summary_value(sum, "Subsurface drain mass bal error m^3=");
    EXPECT_NEAR(residual, drains - aquifer_residual, tolerance) << sum;
}

} // namespace

TEST(TileDrainExample, AquiferFeedsTheDrainsWithClosedBalances)
{
    // All cells ordinary, and the first drain's cell under a fixed head
    // (its drain then draws through the boundary; the estimate of the
    // boundary flux leaves the aquifer a residual of its own), or inactive
    // (outside the aquifer: its two pipes take nothing there, with a
    // warning each; they took 3.61 m3 that no store gave, overall balance
    // -0.069 percent, exit 0).
    const char* const boundaries[] = {"1 1 1 1 1 1\n1 1 1 1 1 1\n1 1 1 1 1 1\n",
                                      "1 1 2 1 1 1\n1 1 1 1 1 1\n1 1 1 1 1 1\n",
                                      "1 1 5 1 1 1\n1 1 1 1 1 1\n1 1 1 1 1 1\n"};
    for (const char* bnd : boundaries) {
        const bool fixed = std::string(bnd).find('2') != std::string::npos;
        const bool inactive = std::string(bnd).find('5') != std::string::npos;
        SCOPED_TRACE(bnd);
        scratch_dir dir("tile_gw");
        write_column_maps(dir);
        write_file(dir.file("bot.map"), constant_map("90"));
        write_file(dir.file("bnd.map"), header + bnd);
        write_project(dir, 1.2,
                      std::string(column_cards) +
                          "GW_SIMULATION\nAQUIFER_BOTTOM bot.map\nGW_BOUNDFILE bnd.map\n"
                          "GW_UNIF_POROSITY 0.3\nGW_UNIF_HYCOND 36.0\nGW_TIMESTEP 60\n");
        std::string out;
        ASSERT_EQ(run(dir, out), 0) << out;
        const std::string sum = read_file(dir.file("pipes.sum"));
        for (const char* line : {"line 13: leaky pipe 1", "line 14: leaky pipe 2"})
            EXPECT_EQ(out.find(std::string("Warning: grid-pipe file pipes.gpi, ") + line +
                               " of superlink 1 lies under row 1, column 3, which the groundwater boundary map "
                               "makes inactive (type 5): it takes no ground water there.\n") != std::string::npos,
                      inactive)
                << out;

        const double tile = summary_value(sum, "Volume of groundwater to tile drains");
        EXPECT_GT(tile, 1.0) << sum;
        EXPECT_DOUBLE_EQ(summary_value(sum, "To tile drains"), tile);
        // What the aquifer lost, the drains' share included, is what its
        // balance books.
        const double gw_in = summary_value(sum, "Total inputs to groundwater=");
        EXPECT_LE(gw_in, -tile + 0.01) << sum;
        const double gw_residual = summary_value(sum, "GW volume end =") -
                                   summary_value(sum, "GW volume start =") - gw_in -
                                   summary_value(sum, "Flux across head boundaries=");
        EXPECT_NEAR(gw_residual, 0.0, fixed ? 0.02 : 0.01) << sum;
        // The overall balance keeps nothing beyond the two residuals.
        expect_overall_residual_is_the_drains(sum, 0.0, fixed ? gw_residual : 0.0, fixed ? 0.03 : 0.0075);

        // The event's surface balance: the ground water the drains took
        // reaches the surface only with what the outlet releases (it was
        // booked as leaving the surface too, an error of -13.5 %).
        const double ev_in = summary_value(sum, "volume of rainfall to overland:") +
                          summary_value(sum, "volume of water exfiltrated:") +
                          summary_value(sum, "volume of superlink to overland:");
        const double ev_out = summary_value(sum, "volume of infiltrated water:") +
                           summary_value(sum, "volume of discharge:") +
                           summary_value(sum, "overland inputs to superlink:") +
                           summary_value(sum, "volume remaining on surface:");
        EXPECT_GT(summary_value(sum, "volume of gw to tile drains:"), 1.0) << sum;
        EXPECT_NEAR(ev_in, ev_out, 0.3) << sum; // seven values printed to 0.1 m3
        EXPECT_NEAR(summary_value(sum, "mass conservation error:"), 0.0, 0.1) << sum;
    }
}

TEST(TileDrainExample, PipeTileHoldsTheInflowOfEachStep)
{
    // A row every 6 s step: the inflows of the nodes times the step add up
    // to the ground water the drains took. The table was cleared after each
    // solve, before the output, and every row held 0.00000 while the drains
    // took 7.06 m3.
    scratch_dir dir("tile_series");
    write_column_maps(dir);
    write_file(dir.file("bot.map"), constant_map("90"));
    write_file(dir.file("bnd.map"), constant_map("1"));
    write_project(dir, 1.2,
                  std::string(column_cards) +
                      "GW_SIMULATION\nAQUIFER_BOTTOM bot.map\nGW_BOUNDFILE bnd.map\n"
                      "GW_UNIF_POROSITY 0.3\nGW_UNIF_HYCOND 36.0\nGW_TIMESTEP 60\nPIPE_TILE pipes.ptl\n");
    std::string prj = read_file(dir.file("pipes.prj"));
    prj.replace(prj.find("TIMESTEP          5"), 19, "TIMESTEP          6");
    prj.replace(prj.find("HYD_FREQ          12"), 20, "HYD_FREQ          0.1");
    write_file(dir.file("pipes.prj"), prj);
    std::string out;
    ASSERT_EQ(run(dir, out), 0) << out;
    std::istringstream rows(read_file(dir.file("pipes.ptl")));
    std::string line;
    int steps = 0;
    double volume = 0.0;
    while (std::getline(rows, line)) {
        int count = 0, f1 = 0, f2 = 0, f3 = 0, f4 = 0;
        double q1 = 0.0, q2 = 0.0, q3 = 0.0, q4 = 0.0;
        if (std::sscanf(line.c_str(), "%d %d %lf %d %lf %d %lf %d %lf", &count, &f1, &q1, &f2, &q2, &f3, &q3,
                        &f4, &q4) != 9)
            continue;
        EXPECT_EQ(count, 4);
        EXPECT_DOUBLE_EQ(q4, -999.999);
        volume += 6.0 * (q1 + q2 + q3);
        ++steps;
    }
    EXPECT_EQ(steps, 1201); // the start and the 1200 steps of the 120 minutes
    const double tile = summary_value(read_file(dir.file("pipes.sum")), "Volume of groundwater to tile drains");
    EXPECT_GT(tile, 5.0);
    EXPECT_NEAR(volume, tile, 0.03); // 3600 values printed to 1e-5 m3/s
}

TEST(TileDrainExample, DrainsTakeOnlyTheWaterAboveThem)
{
    // Walls of 5,000,000 cm/h: each pipe step's inflow, at the head of the
    // aquifer's last solve, is more than the table holds above the drain.
    // The drains drew the aquifer down to its bottom (90.03 m at cells
    // (1, 2) and (1, 3), 8.7 m below the pipes) and took 1,353.94 m3; the
    // table under each drain now ends no lower than the lowest pipe inverts
    // under its cell, worked from the nodes' depths: the ground less the
    // mean burial of the pipe's two nodes.
    scratch_dir dir("tile_above");
    write_column_maps(dir);
    write_file(dir.file("bot.map"), constant_map("90"));
    write_file(dir.file("bnd.map"), constant_map("1"));
    write_project(dir, 1.2,
                  std::string(column_cards) +
                      "GW_SIMULATION\nAQUIFER_BOTTOM bot.map\nGW_BOUNDFILE bnd.map\n"
                      "GW_UNIF_POROSITY 0.3\nGW_UNIF_HYCOND 36.0\nGW_TIMESTEP 60\n",
                  "5000000");
    std::string out;
    ASSERT_EQ(run(dir, out), 0) << out;
    const std::string sum = read_file(dir.file("pipes.sum"));
    std::istringstream grid(read_file(dir.file("hotstart_file")));
    std::string line;
    for (int k = 0; k < 6; ++k)
        std::getline(grid, line);
    double head[3][6] = {};
    for (auto& row : head)
        for (double& h : row)
            ASSERT_TRUE(grid >> h);
    // Burials: nodes 1 to 4 at 1.50, 1.53, 1.47 and 1.55 m; pipe k between
    // nodes k and k + 1.
    const struct {
        int row, col;
        double invert;
    } drains[] = {{1, 2, 100.25 - 1.515}, {1, 3, 100.20 - 1.515}, {2, 4, 100.05 - 1.51}, {3, 5, 100.05 - 1.51}};
    for (const auto& d : drains)
        EXPECT_GE(head[d.row - 1][d.col - 1], d.invert - 1e-6) << d.row << "," << d.col << "\n" << sum;
    EXPECT_GT(summary_value(sum, "Volume of groundwater to tile drains"), 5.0) << sum;
    EXPECT_LT(summary_value(sum, "Volume of groundwater to tile drains"), 50.0) << sum;
    expect_overall_residual_is_the_drains(sum, 0.0);
}

TEST(TileDrainExample, SurchargedManholeWithReleaseTakesNoGroundWater)
{
    // Pipes of 1 cm under 500 mm/h: the manhole stands above its rim and,
    // with HIGH_HEAD_RELEASE, spills. Its superlink then takes no ground
    // water, and what the aquifer gave the drains all reaches them (0.30 m3 of
    // 2.11 m3 was lost when the drains passed over the inflow of a
    // surcharged superlink that the aquifer had already given). With walls
    // of 50,000 cm/h the manhole's two grates each released the water above
    // the rim, the head swung wider every call and the run stopped on a
    // negative depth after 1e15 m3/s at the outlet.
    for (const char* wall : {"5000", "50000"}) {
        SCOPED_TRACE(wall);
        scratch_dir dir("tile_release");
        write_column_maps(dir);
        write_file(dir.file("bot.map"), constant_map("90"));
        write_file(dir.file("bnd.map"), constant_map("1"));
        write_project(dir, 1.2,
                      std::string(column_cards) +
                          "GW_SIMULATION\nAQUIFER_BOTTOM bot.map\nGW_BOUNDFILE bnd.map\n"
                          "GW_UNIF_POROSITY 0.3\nGW_UNIF_HYCOND 36.0\nGW_TIMESTEP 60\nHIGH_HEAD_RELEASE\n",
                      wall, "0.01");
        std::string prj = read_file(dir.file("pipes.prj"));
        prj.replace(prj.find("RAIN_INTENSITY    50.0"), 22, "RAIN_INTENSITY    500.0");
        write_file(dir.file("pipes.prj"), prj);
        std::string out;
        ASSERT_EQ(run(dir, out), 0) << out;
        const std::string sum = read_file(dir.file("pipes.sum"));
        EXPECT_GT(summary_value(sum, "Volume of groundwater to tile drains"), 1.0) << sum;
        // More leaves the drains onto the surface than half of what they
        // captured: the manhole spilled.
        EXPECT_GT(summary_value(sum, "Volume of subsurface drains to overland"),
                  summary_value(sum, "Volume of overland to subsurface drains") * 0.5)
            << sum;
        EXPECT_NEAR(summary_value(sum, "Subsurface drain mass bal error m^3="), 0.0, 0.005) << sum;
        expect_overall_residual_is_the_drains(sum, 0.0);
    }
}

TEST(TileDrainExample, SuperlinkLaidFromItsOutletPassesTheGroundWaterOn)
{
    // The example's superlink numbered from its outlet up to the manhole,
    // its slope falling toward the outlet. The drains give what they take
    // to the superlink's upstream superjunction, here the outlet, whose
    // head is held: the 6.96 m3 the aquifer gave them were lost (drain
    // balance error 6.96 m3, overall 0.13 percent, exit 0). The outlet now
    // passes them onto its cell.
    scratch_dir dir("tile_from_outlet");
    write_column_maps(dir);
    write_file(dir.file("bot.map"), constant_map("90"));
    write_file(dir.file("bnd.map"), constant_map("1"));
    write_project(dir, 1.2,
                  std::string(column_cards) +
                      "GW_SIMULATION\nAQUIFER_BOTTOM bot.map\nGW_BOUNDFILE bnd.map\n"
                      "GW_UNIF_POROSITY 0.3\nGW_UNIF_HYCOND 36.0\nGW_TIMESTEP 60\n");
    write_file(dir.file("pipes.pip"), "SJUNC 1 100.25 98.75 1.0 2 1 2 0.6 0.4\n"
                                      "SJUNC 2 100.05 98.50 0.0 888 3 5 0 0\n"
                                      "CONNECT 1 2 1\n"
                                      "SLINK 1 3\n"
                                      "NODE 1 100.05 98.50 0 0 3 5 0 0\n"
                                      "NODE 2 100.10 98.58 0 0 2 4 0 0\n"
                                      "NODE 3 100.20 98.67 0 0 1 3 0 0\n"
                                      "NODE 4 100.25 98.75 0 0 1 2 0 0\n"
                                      "PIPE 1 1 0.3 0 -0.008 0.013 10 50 5\n"
                                      "PIPE 2 1 0.3 0 -0.008 0.013 12 50 5\n"
                                      "PIPE 3 1 0.3 0 -0.008 0.013 10 50 5\n");
    write_file(dir.file("pipes.gpi"), "GRIDPIPEFILE\nPIPECELLS 4\nCELLIJ 3 5\nNUMPIPES 1\nSPIPE 1 1 0.5\n"
                                      "CELLIJ 2 4\nNUMPIPES 2\nSPIPE 1 1 0.5\nSPIPE 1 2 0.5\n"
                                      "CELLIJ 1 3\nNUMPIPES 2\nSPIPE 1 2 0.5\nSPIPE 1 3 0.5\n"
                                      "CELLIJ 1 2\nNUMPIPES 1\nSPIPE 1 3 0.5\n");
    std::string out;
    ASSERT_EQ(run(dir, out), 0) << out;
    const std::string sum = read_file(dir.file("pipes.sum"));
    const double tile = summary_value(sum, "Volume of groundwater to tile drains");
    EXPECT_GT(tile, 1.0) << sum;
    // Taken from the surface and the aquifer, released onto the outlet's
    // cell or left in the pipes: three values printed to 1 cm3 each.
    EXPECT_NEAR(summary_value(sum, "Volume of overland to subsurface drains") + tile -
                    summary_value(sum, "Volume of subsurface drains to overland") -
                    summary_value(sum, "Final volume in drains="),
                0.0, 0.02)
        << sum;
    EXPECT_NEAR(summary_value(sum, "Subsurface drain mass bal error m^3="), 0.0, 0.005) << sum;
    expect_overall_residual_is_the_drains(sum, 0.0);
}

TEST(TileDrainExample, StaticTableUnderRichardsColumnsFeedsTheDrains)
{
    scratch_dir dir("tile_static");
    const std::string from = std::string(TORVA_EXAMPLES) + "/richards/";
    write_file(dir.file("richards.tab"), read_file(from + "richards.tab"));
    write_file(dir.file("soil.map"), constant_map("1"));
    // The table lies within the 0.1 m aquifer over the pipes' inverts.
    write_project(dir, 1.45,
                  "INF_RICHARDS\nRICHARDS_C_OPTION havercamp\nSOIL_TYPE_MAP soil.map\n"
                  "SOIL_LAYER_INPUT_FILE richards.tab\n");
    std::string out;
    ASSERT_EQ(run(dir, out), 0) << out;
    const std::string sum = read_file(dir.file("pipes.sum"));
    const double tile = summary_value(sum, "Volume of groundwater to tile drains");
    EXPECT_GT(tile, 0.1) << sum;
    // The fixed table feeds the drains from outside the run.
    expect_overall_residual_is_the_drains(sum, tile);
}

TEST(TileDrainExample, StaticTableWithoutAquiferBottomIsRefused)
{
    scratch_dir dir("tile_refused");
    write_column_maps(dir);
    write_project(dir, 1.2, column_cards);
    std::string out;
    EXPECT_EQ(run(dir, out), 1) << out;
    EXPECT_NE(
        out.find("Leaky pipes over a static water table need GW_SIMULATION or INF_RICHARDS: without them "
                 "the aquifer bottom under the drains is not known.\n"),
        std::string::npos)
        << out;
}
