// Soil and infiltration parameters through the input hub: units at input,
// grids and mapping tables giving the same cells, area reduction, the
// redistribution stops, the water table and aquifer bottom of Richards
// columns, the node matrices and the evapotranspiration maps.
#include <gtest/gtest.h>

#include <string>

#include "core/error_state.h"
#include "core/model_state.h"
#include "input/input_fixture.h"
#include "input/subsurface_inputs.h"
#include "support/example_variant.h"

using namespace torva_test;

namespace
{

struct SoilInputs : InputProject {
    void SetUp() override
    {
        InputProject::SetUp();
        option_checks = false;
    }
};

} // namespace

TEST_F(SoilInputs, GreenAmptGridsAndTablesGiveTheSameCellsInModelUnits)
{
    // Soil 1 on the west half, soil 2 on the east half.
    grid("k.map", "0 3.6 7.2 0\n3.6 3.6 7.2 7.2\n3.6 3.6 7.2 0\n");
    // The four grids share the mask's shape: the zero corners lie outside the watershed, and the
    // other cells are numbered row by row. So cells 1, 3, 4, 7 and 8 carry soil 1, and cells 2, 5,
    // 6 and 9 carry soil 2.
    grid("hc.map", "0 25 10 0\n25 25 10 10\n25 25 10 0\n");
    grid("por.map", "0 0.4 0.45 0\n0.4 0.4 0.45 0.45\n0.4 0.4 0.45 0\n");
    grid("m0.map", "0 0.2 0.3 0\n0.2 0.2 0.3 0.3\n0.2 0.2 0.3 0\n");
    // The cards give conductivity in cm/h and capillary head in cm, while the arrays hold m/s and
    // m. Cell 1 (row 1, column 2) is traced below: 3.6 cm/h is 0.036 m per 3600 s, which is 1e-5
    // m/s.
    ASSERT_TRUE(load(cards_with("GREEN_AMPT\nCONDUCTIVITY k.map\nCAPILLARY hc.map\nPOROSITY por.map\n"
                                "MOISTURE m0.map\n")))
        << out;
    EXPECT_TRUE(printed("reading saturated hydraulic conductivity map from file: k.map\n")) << out;
    EXPECT_DOUBLE_EQ(s->dist_ksat[1], 1e-5); // 3.6 cm/h
    EXPECT_DOUBLE_EQ(s->dist_cap_head[1], 0.25); // 25 cm
    // The values of the grid load are kept in 0-based vectors, entry i-1 for cell i, so they can
    // be compared after the second load.
    const int n = s->num_cells;
    std::vector<double> ksat, cap, por, moist;
    for (int i = 1; i <= n; ++i) {
        ksat.push_back(s->dist_ksat[i]);
        cap.push_back(s->dist_cap_head[i]);
        por.push_back(s->dist_porosity[i]);
        moist.push_back(s->dist_init_moisture[i]);
        // The Green-Ampt starting moisture is the moisture map, not zeros.
        EXPECT_EQ(s->soil_moisture[i], s->dist_init_moisture[i]) << i;
        EXPECT_GT(s->soil_moisture[i], 0.0) << i;
    }

    // The index map repeats the same split with IDs 1 and 2. The first three columns of each table
    // row give the same conductivity, capillary head and porosity as the grids, and the moisture
    // table gives the same 0.2 and 0.3.
    grid("soils.idx", "0 1 2 0\n1 1 2 2\n1 1 2 0\n");
    file("t.cmt", "TORVA_INDEX_MAP_TABLES\nINDEX_MAP soils.idx Soils\n"
                  "GREEN_AMPT_INFILTRATION Soils\nNUM_IDS 2\nID\n" +
                      mapping_row(1, "3.6 25 0.4 0.3 0.05 0 0.1") + mapping_row(2, "7.2 10 0.45 0.3 0.05 0 0.1") +
                      "GREEN_AMPT_INITIAL_SOIL_MOISTURE Soils\nNUM_IDS 2\nID\n" + mapping_row(1, "0.2") +
                      mapping_row(2, "0.3"));
    // Only the mapping table is named, so the four values per cell must come from the tables
    // through the index map. EXPECT_EQ is used, so both paths must convert units to the very same
    // doubles.
    ASSERT_TRUE(load(cards_with("GREEN_AMPT\nMAPPING_TABLE t.cmt\n"))) << out;
    EXPECT_TRUE(printed("reading saturated hydraulic conductivity table and map from the master table file\n"))
        << out;
    for (int i = 1; i <= n; ++i) {
        EXPECT_EQ(s->dist_ksat[i], ksat[static_cast<size_t>(i - 1)]) << i;
        EXPECT_EQ(s->dist_cap_head[i], cap[static_cast<size_t>(i - 1)]) << i;
        EXPECT_EQ(s->dist_porosity[i], por[static_cast<size_t>(i - 1)]) << i;
        EXPECT_EQ(s->dist_init_moisture[i], moist[static_cast<size_t>(i - 1)]) << i;
        // The starting moisture follows the moisture table here, just as it followed the grid in
        // the first load.
        EXPECT_EQ(s->soil_moisture[i], moist[static_cast<size_t>(i - 1)]) << i;
    }
}

TEST_F(SoilInputs, AreaReductionKeepsTheOpenFraction)
{
    grid("k.map", "0 3.6 3.6 0\n3.6 3.6 3.6 3.6\n3.6 3.6 3.6 0\n");
    grid("por.map", "0 0.4 0.4 0\n0.4 0.4 0.4 0.4\n0.4 0.4 0.4 0\n");
    // CAPILLARY names the conductivity grid only to supply a readable map; this test looks at area
    // reduction alone.
    const std::string ga = "GREEN_AMPT\nCONDUCTIVITY k.map\nCAPILLARY k.map\nPOROSITY por.map\n";
    grid("ar.map", "0 0.3 0 0\n0.3 0.3 0.3 0.3\n0.3 0.3 0.3 0\n");
    // Each cell keeps 1 minus the grid value as its open share. Cell 1 reads 0.3 and keeps 0.7;
    // cell 2 (row 1, column 3) reads 0 and keeps 1.0.
    ASSERT_TRUE(load(cards_with(ga + "AREA_REDUCTION ar.map\n"))) << out;
    EXPECT_TRUE(printed("reading area reduction map from file: ar.map\n")) << out;
    EXPECT_DOUBLE_EQ(s->area_reduction_values[1], 0.7);
    EXPECT_DOUBLE_EQ(s->area_reduction_values[2], 1.0);

    // The card without a file or a table: every cell stays open.
    ASSERT_TRUE(load(cards_with(ga + "AREA_REDUCTION\n"))) << out;
    for (int i = 1; i <= s->num_cells; ++i)
        EXPECT_EQ(s->area_reduction_values[i], 1.0) << i;

    // A named file that cannot be opened fails the load, and the message names that file.
    EXPECT_FALSE(load(cards_with(ga + "AREA_REDUCTION none.map\n")));
    EXPECT_TRUE(printed("Can't open area reduction file named: none.map\n")) << out;
}

TEST_F(SoilInputs, RedistributionWithoutPoreIndexOrResidualSaturationStops)
{
    grid("k.map", "0 3.6 3.6 0\n3.6 3.6 3.6 3.6\n3.6 3.6 3.6 0\n");
    grid("por.map", "0 0.4 0.4 0\n0.4 0.4 0.4 0.4\n0.4 0.4 0.4 0\n");
    grid("rs.map", "0 0.05 0.05 0\n0.05 0.05 0.05 0.05\n0.05 0.05 0.05 0\n");
    // INF_REDIST needs both PORE_INDEX and RESIDUAL_SAT besides the Green-Ampt maps. Each load
    // below drops one of them or gives both.
    const std::string ga = "INF_REDIST\nCONDUCTIVITY k.map\nCAPILLARY k.map\nPOROSITY por.map\n";
    // With only the residual map given, err holds the reason followed by the stop line, and
    // nothing about the pore distribution is printed.
    EXPECT_FALSE(load(cards_with(ga + "RESIDUAL_SAT rs.map\n")));
    EXPECT_EQ(err, "For infiltration redistribution, pore index map must be specified\nProgram stopped.\n");
    EXPECT_FALSE(printed("reading pore distribution")) << out;

    // With the residual map missing, the pore map is read first and err holds only the stop line.
    // So this check comes after the pore index has been read.
    EXPECT_FALSE(load(cards_with(ga + "PORE_INDEX k.map\n")));
    EXPECT_EQ(err, "Program stopped.\n");
    EXPECT_TRUE(printed("reading pore distribution index map from file: k.map\n")) << out;

    // Residual saturation is a fraction and is kept as read, 0.05 in cell 3.
    ASSERT_TRUE(load(cards_with(ga + "PORE_INDEX k.map\nRESIDUAL_SAT rs.map\n"))) << out;
    EXPECT_DOUBLE_EQ(s->dist_resid_sat[3], 0.05);
}

// Without a moisture grid or table every cell starts at 0.15, as the cards
// say: it started at 0, and the redistribution raised it to the residual
// water out of nothing (a long-term run ended with 27,000 m3 more in its
// soil than it took in, an overall balance error of -343 percent).
TEST_F(SoilInputs, GreenAmptWithoutAMoistureMapStartsAtTheUniformMoisture)
{
    grid("k.map", "0 3.6 3.6 0\n3.6 3.6 3.6 3.6\n3.6 3.6 3.6 0\n");
    grid("por.map", "0 0.4 0.4 0\n0.4 0.4 0.4 0.4\n0.4 0.4 0.4 0\n");
    grid("rs.map", "0 0.05 0.05 0\n0.05 0.05 0.05 0.05\n0.05 0.05 0.05 0\n");
    const std::string soil = "CONDUCTIVITY k.map\nCAPILLARY k.map\n";
    // The same cards run under both schemes. The redistribution scheme adds the two maps it
    // requires, so only the missing MOISTURE card differs from a full set.
    for (const char* scheme : {"GREEN_AMPT\n", "INF_REDIST\nPORE_INDEX k.map\nRESIDUAL_SAT rs.map\n"}) {
        ASSERT_TRUE(load(cards_with(scheme + soil + "POROSITY por.map\n"))) << out;
        EXPECT_TRUE(printed("No MOISTURE given: every cell starts at the soil moisture 0.15.\n")) << out;
        for (int i = 1; i <= s->num_cells; ++i)
            EXPECT_EQ(s->soil_moisture[i], 0.15) << scheme << i;
        // Only INF_REDIST fills redist_theta_1, and its first profile starts at the same 0.15.
        if (std::string(scheme) != "GREEN_AMPT\n") {
            EXPECT_EQ(s->redist_theta_1[2], 0.15);
        }
    }
    // A soil whose pores hold less cannot start there.
    grid("thin.map", "0 0.1 0.4 0\n0.4 0.4 0.4 0.4\n0.4 0.4 0.4 0\n");
    // Cell 1 (row 1, column 2) has porosity 0.1, below the uniform 0.15, so the load fails and the
    // message names that cell with its row and column.
    EXPECT_FALSE(load(cards_with("GREEN_AMPT\n" + soil + "POROSITY thin.map\n")));
    EXPECT_TRUE(printed("Error: the initial soil moisture 0.15 (no MOISTURE given), row 1, column 2 (cell 1): the "
                        "soil water content 0.15 lies above the porosity 0.1 of the cell"))
        << out;
}

// A field capacity or wilting point above the porosity, or a wilting point
// above the field capacity, ran the evapotranspiration's stress over a span
// that is not there; the first cell that has one is refused (INF_REDIST,
// which reads them).
TEST_F(SoilInputs, RedistributionWaterLimitsMustFitOneAnother)
{
    // Cell 4 (row 2, column 2) is the first cell in numbering order that has ID 2, so every
    // refusal of the ID 2 row below names cell 4.
    grid("soils.idx", "0 1 1 0\n1 2 2 2\n1 1 2 0\n");
    grid("m.map", "0 0.15 0.15 0\n0.15 0.15 0.15 0.15\n0.15 0.15 0.15 0\n");
    // Rewrites t.cmt with ID 1 fixed and ID 2 given by the caller. As the messages below show,
    // column 6 of a row is the field capacity and column 7 the wilting point.
    const auto table = [&](const std::string& second) {
        file("t.cmt", "TORVA_INDEX_MAP_TABLES\nINDEX_MAP soils.idx Soils\nGREEN_AMPT_INFILTRATION Soils\nNUM_IDS 2\n"
                      "ID\n" + mapping_row(1, "3.6 10 0.4 0.25 0.05 0.3 0.1") + mapping_row(2, second));
    };
    // The cards stay the same across the loads; only the table file they name is rewritten before
    // each one.
    const std::string cards = cards_with("INF_REDIST\nMAPPING_TABLE t.cmt\nMOISTURE m.map\n");
    const std::string ga = "(the GREEN_AMPT_INFILTRATION table of t.cmt)";
    // A field capacity of 0.5 above the porosity of 0.4 is refused, and both values are named with
    // the table they came from.
    table("3.6 10 0.4 0.25 0.05 0.5 0.1");
    EXPECT_FALSE(load(cards));
    EXPECT_TRUE(printed("Error: row 2, column 2 (cell 4): the field capacity 0.5 " + ga + " lies above the porosity 0.4 " +
                        ga + ".\n"))
        << out;
    // A wilting point of 0.35 above the field capacity of 0.3 is refused in the same way.
    table("3.6 10 0.4 0.25 0.05 0.3 0.35");
    EXPECT_FALSE(load(cards));
    EXPECT_TRUE(printed("Error: row 2, column 2 (cell 4): the wilting point 0.35 " + ga +
                        " lies above the field capacity 0.3 " + ga + ".\n"))
        << out;
    // A field capacity below 0 is no water content at all (0 stands for
    // none): it passed the limits above and is refused with the table.
    table("3.6 10 0.4 0.25 0.05 -0.3 0.1");
    EXPECT_FALSE(load(cards));
    EXPECT_TRUE(printed("Error: in table GREEN_AMPT_INFILTRATION of the mapping table file t.cmt, line 7, column 6 "
                        "of ID 2 is -0.3; it must be from 0 to 1.\n"))
        << out;
    // A wilting point equal to the field capacity loads, so that comparison is strict.
    table("3.6 10 0.4 0.25 0.05 0.3 0.3");
    EXPECT_TRUE(load(cards)) << out;
}

// The redistribution profile divides by the pore-size index and spans the
// residual to the porosity: a cell without such a soil stopped the event run
// at its first step naming only the cell (a moisture map with a 0 did so in
// every example). The first such cell is refused at start-up, naming its file.
TEST_F(SoilInputs, RedistributionRefusesASoilItsProfileCannotUse)
{
    // Conductivity 1 in every cell also serves as the index map of the table case below, giving
    // every cell ID 1.
    grid("k.map", "0 1 1 0\n1 1 1 1\n1 1 1 0\n");
    grid("por.map", "0 0.4 0.4 0\n0.4 0.4 0.4 0.4\n0.4 0.4 0.4 0\n");
    grid("pi.map", "0 0.25 0.25 0\n0.25 0.25 0.25 0.25\n0.25 0.25 0.25 0\n");
    grid("rs.map", "0 0.05 0.05 0\n0.05 0.05 0.05 0.05\n0.05 0.05 0.05 0\n");
    grid("m.map", "0 0.15 0.15 0\n0.15 0.15 0.15 0.15\n0.15 0.15 0.15 0\n");
    // Each bad grid puts one bad value into one cell: pore index 0 at row 2, column 2 (cell 4),
    // residual 0.4 at row 3, column 2 (cell 8), and moisture 0.01 at row 1, column 3 (cell 2).
    grid("bad_pi.map", "0 0.25 0.25 0\n0.25 0 0.25 0.25\n0.25 0.25 0.25 0\n");
    grid("bad_rs.map", "0 0.05 0.05 0\n0.05 0.05 0.05 0.05\n0.05 0.4 0.05 0\n");
    grid("bad_m.map", "0 0.15 0.01 0\n0.15 0.15 0.15 0.15\n0.15 0.15 0.15 0\n");
    // The table's fourth column holds a pore-size index of 0 for its only ID, so the first cell,
    // cell 1, is refused.
    file("t.cmt",
         "TORVA_INDEX_MAP_TABLES\nINDEX_MAP k.map Soils\nGREEN_AMPT_INFILTRATION Soils\nNUM_IDS 1\nID\n" +
             mapping_row(1, "3.6 25 0.4 0 0.05 0 0.1") +
             "GREEN_AMPT_INITIAL_SOIL_MOISTURE Soils\nNUM_IDS 1\nID\n" + mapping_row(1, "0.2"));
    // Builds INF_REDIST cards from a chosen pore map, residual map and moisture map; the other
    // soil maps stay fixed.
    const auto soil = [](const char* pi, const char* rs, const char* m) {
        return std::string("INF_REDIST\nCONDUCTIVITY k.map\nCAPILLARY k.map\nPOROSITY por.map\nPORE_INDEX ") +
               pi + "\nRESIDUAL_SAT " + rs + "\nMOISTURE " + m + "\n";
    };
    struct refusal {
        std::string cards, message;
    };
    // A residual equal to the porosity is refused as well, since it must lie strictly below.
    // Moisture below the residual is named together with the residual map it was checked against.
    const refusal cases[] = {
        {soil("bad_pi.map", "rs.map", "m.map"), "Error: file bad_pi.map, row 2, column 2 (cell 4): the "
                                                "pore-size index 0 must lie above 0 for Green-Ampt "
                                                "with redistribution.\n"},
        {soil("pi.map", "bad_rs.map", "m.map"), "Error: file bad_rs.map, row 3, column 2 (cell 8): the "
                                                "residual water content 0.4 must lie below the "
                                                "porosity 0.4 of the cell (file por.map).\n"},
        {soil("pi.map", "rs.map", "bad_m.map"),
         "Error: file bad_m.map, row 1, column 3 (cell 2): the soil water content 0.01 lies below the "
         "residual "
         "water content 0.05 of the cell (the residual saturation map rs.map).\n"},
        {"INF_REDIST\nMAPPING_TABLE t.cmt\n",
         "Error: the pore-size index column of table GREEN_AMPT_INFILTRATION of t.cmt, row 1, column 2 (cell "
         "1): "
         "the pore-size index 0 must lie above 0 for Green-Ampt with redistribution.\n"},
    };
    // Each case must fail and print its whole message, which names the file or table and the first
    // offending cell.
    for (const refusal& c : cases) {
        EXPECT_FALSE(load(cards_with(c.cards))) << c.cards;
        EXPECT_TRUE(printed(c.message)) << out;
    }
    // The same soils with usable values load.
    ASSERT_TRUE(load(cards_with(soil("pi.map", "rs.map", "m.map")))) << out;
    // A moisture of 0.15, above the residual 0.05 and below the porosity 0.4, is kept as given.
    EXPECT_EQ(s->dist_init_moisture[2], 0.15);
    // A long-term run takes the dry cell: each event starts from its soil
    // column, raised to the residual where it lies below.
    const example_result r = run_example_variant("longterm", "longterm.prj",
                                                 {{"longterm_m0.map", replaced("0.2 0.2 0.2\n", "0 0.2 0.2\n")}});
    // The longterm example runs with longterm_m0.map edited so one row starts with 0 instead of
    // 0.2. It must end with status 0 and print no Error, so a dry cell does not stop that run.
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.find("Error"), std::string::npos) << r.output;
}

TEST_F(SoilInputs, SoilMoistureHotstartStartsBothRedistributionProfiles)
{
    grid("k.map", "0 1 1 0\n1 1 1 1\n1 1 1 0\n");
    grid("rs.map", "0 0.05 0.05 0\n0.05 0.05 0.05 0.05\n0.05 0.05 0.05 0\n");
    grid("m.map", "0 0.15 0.15 0\n0.15 0.15 0.15 0.15\n0.15 0.15 0.15 0\n");
    grid("sm.map", "0 0.2 0.3 0\n0.2 0.2 0.2 0.2\n0.2 0.2 0.25 0\n");
    // POROSITY reuses the conductivity grid, so every porosity is 1 and the hotstart values up to
    // 0.3 fit under it. The MOISTURE map's 0.15 is overridden by the hotstart.
    ASSERT_TRUE(load(cards_with("INF_REDIST\nCONDUCTIVITY k.map\nCAPILLARY k.map\nPOROSITY k.map\n"
                                "PORE_INDEX k.map\nRESIDUAL_SAT rs.map\nMOISTURE m.map\nREAD_SM_HOTSTART sm.map\n")))
        << out;
    // Index 0 is unused, so expected[i] matches cell i. Cell 2 (row 1, column 3) gets 0.3 and cell
    // 9 (row 3, column 3) gets 0.25 from sm.map.
    const double expected[] = {0, 0.2, 0.3, 0.2, 0.2, 0.2, 0.2, 0.2, 0.2, 0.25};
    for (int i = 1; i <= 9; ++i) {
        // The hotstart sets the initial moisture and both redistribution profiles alike.
        EXPECT_EQ(s->dist_init_moisture[i], expected[i]) << i;
        EXPECT_EQ(s->redist_theta_1[i], expected[i]) << i;
        EXPECT_EQ(s->redist_theta_2[i], expected[i]) << i;
    }
}

TEST_F(SoilInputs, RichardsColumnsEndOnAThinAquiferBelowTheWaterTable)
{
    // One soil type covers every cell, so every column takes the three layers of soil.tab.
    grid("soil.map", "0 1 1 0\n1 1 1 1\n1 1 1 0\n");
    // One Brooks-Corey soil: 10 + 20 + 30 cm in 5 cm nodes.
    file("soil.tab", "1 0\n1\n3.6 0.45 0.05 0.2 0.1 0.3 10 0.4 20 5\n3.6 0.45 0.05 0.2 0.1 0.3 20 0.4 20 5\n"
                     "3.6 0.45 0.05 0.2 0.1 0.3 30 0.4 20 5\n");
    // Cell 6 (ground 100) has its table 0.2 m above the ground.
    grid("wt.map", "0 100 99 0\n98 97 96 100.2\n97 96 95 0\n");
    ASSERT_TRUE(load(cards_with("INF_RICHARDS\nRICHARDS_C_OPTION brooks\nSOIL_TYPE_MAP soil.map\n"
                                "SOIL_LAYER_INPUT_FILE soil.tab\nWATER_TABLE wt.map\nAQUIFER_DELTA_Z 5\n")))
        << out;
    // The card value 5 ends up as 0.1 in aquifer_delta_z, and each column's bottom lies that far
    // below the water table. Cell 1 gets 100 - 0.1 = 99.9, and cell 5 (row 2, column 3) gets 96 -
    // 0.1 = 95.9.
    EXPECT_EQ(s->aquifer_delta_z, 0.1);
    EXPECT_DOUBLE_EQ(s->bottom_elev[1], 99.9);
    EXPECT_DOUBLE_EQ(s->bottom_elev[5], 95.9);
    // Cell 6 would get 100.2 - 0.1 = 100.1, at or above its ground of 100. So its bottom is set to
    // the ground and a message says so.
    EXPECT_EQ(s->bottom_elev[6], 100.0);
    EXPECT_TRUE(printed("Aquifer bottom elevation 100.100000 for cell 6 is at or above ground surface elevation "
                        "100.000000 \nAquifer bottom elevation set to ground elevation \n"))
        << out;
    // Only cells whose bottom would reach the ground are reported; cell 5's bottom lies below its
    // ground.
    EXPECT_FALSE(printed("for cell 5 ")) << out;
    EXPECT_TRUE(printed("Reading Soil Table   Done\n")) << out;
}

TEST_F(SoilInputs, RetentionOptionDecidesTheNodeMatrices)
{
    // A plain load gives a state with num_cells set, on which alloc_richards_nodes is then called
    // directly with 7 nodes per column.
    ASSERT_TRUE(load(cards_with(""))) << out;
    // Counts how many of the twenty listed matrices are allocated, and checks that each allocated
    // one is num_cells rows by 7 columns.
    const auto made = [&] {
        const dmat* all[] = {&s->PHEAD,  &s->KHEAD,  &s->THETA,  &s->WATCAP,  &s->WATFLUX, &s->SOURCE, &s->DZ,
                             &s->KS,     &s->THETAS, &s->THETAR, &s->THETAWP, &s->THETAFC, &s->LAM,    &s->BP,
                             &s->thehac, &s->BChc,   &s->AHAV,   &s->BHAV,    &s->ALPHA,   &s->BETA};
        int count = 0;
        for (const dmat* m : all)
            if (*m) {
                ++count;
                EXPECT_EQ(m->rows(), s->num_cells);
                EXPECT_EQ(m->cols(), 7);
            }
        return count;
    };
    s->richards_c_option = 1; // brooks
    alloc_richards_nodes(*s, 7);
    // The Brooks-Corey option allocates 16 of the 20.
    EXPECT_EQ(made(), 16);
    // The state is loaded again before the second option is set, so the havercamp count is taken
    // on a new load rather than on top of the brooks allocation.
    ASSERT_TRUE(load(cards_with(""))) << out;
    s->richards_c_option = 2; // havercamp
    alloc_richards_nodes(*s, 7);
    // The havercamp option allocates all 20.
    EXPECT_EQ(made(), 20);
}

TEST_F(SoilInputs, VegetationHeightNeedsPenmanEvapotranspiration)
{
    grid("vh.map", "0 2 2 0\n2 2 2 2\n2 2 2 0\n");
    ASSERT_TRUE(load(cards_with(""))) << out;
    // The switches, file name, array and open file are set by hand so that
    // read_et_and_moisture_maps can be called on its own.
    s->long_term = 1;
    s->vheight_given = 1;
    s->vheight_name = "vh.map";
    dvector_alloc_zero(s->dist_veg_height, s->num_cells, "dist_veg_height");
    ASSERT_TRUE(file_rec_open(s->vheight_file, dir.file("vh.map"), "r"));
    testing::internal::CaptureStdout();
    // Without et_calc_penman the vegetation height is not read: nothing is printed, and cell 1
    // keeps the 0 of its allocation.
    read_et_and_moisture_maps(*s);
    out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(printed("vegetation-height")) << out;
    EXPECT_EQ(s->dist_veg_height[1], 0.0);

    // With Penman set, the same still-open file is read and cell 1 gets 2.
    s->et_calc_penman = 1;
    testing::internal::CaptureStdout();
    read_et_and_moisture_maps(*s);
    out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(printed("reading vegetation-height map from file: vh.map\n")) << out;
    EXPECT_EQ(s->dist_veg_height[1], 2.0);
}

TEST_F(SoilInputs, SoilMoistureLocationsLieInTheWatershedAndTheirColumns)
{
    const std::string cards = cards_with("IN_THETA_LOCATION th.loc\nOUT_THETA_LOCATION th.out\n");
    file("th.loc", "2\n1 2\n3 1\n");
    // The list holds a count, then one row and column per line. Row 1, column 2 becomes cell 1,
    // and row 3, column 1 becomes cell 7.
    ASSERT_TRUE(load(cards)) << out;
    ASSERT_EQ(s->num_theta_cells, 2);
    EXPECT_EQ(s->cell_loc[1], 1);
    EXPECT_EQ(s->cell_loc[2], 7);

    const struct {
        const char* text;
        const char* message;
    } refused[] = {
        {"2\n1 2\n", "End of file reached in file th.loc, exiting\nError: file th.loc, line 1: the number of cells 2 "
                     "is more than the 4 characters left in the file can hold.\n"},
        {"2\n1 2\n3 1\n1 3\n", "Error: file th.loc, line 4: \"1\" follows the last of the 2 entries the file "
                                "announces.\n"},
        {"1\n4 1\n", "Error: file th.loc, line 2, entry 1: row 4 column 1 lies outside the grid of 3 rows and 4 columns.\n"},
        {"1\n1 1\n", "Error: file th.loc, line 2, entry 1: row 1 column 1 lies outside the watershed.\n"},
        {"1\n1 x\n", "Error: file th.loc, line 2, entry 1: the column \"x\" is not a number.\n"},
    };
    // Each case rewrites th.loc and must fail the load. The cases are a count the rest of the file
    // cannot hold, an entry past the count, a row past the 3 rows, a mask cell of 0, and a column
    // that is not a number.
    for (const auto& c : refused) {
        file("th.loc", c.text);
        EXPECT_FALSE(load(cards)) << c.text;
        EXPECT_TRUE(printed(c.message)) << c.text << out;
    }

    // Richards columns: row, column, node count and the nodes of each entry.
    const auto read_richards = [&](const std::string& text) {
        file("th.loc", "0\n");
        EXPECT_TRUE(load(cards)) << out;
        s->inf_richards = 1;
        ivector_alloc_zero(s->numcells, s->num_cells, "numcells");
        for (int i = 1; i <= s->num_cells; ++i)
            s->numcells[i] = 3;
        file("th.loc", text);
        EXPECT_TRUE(file_rec_open(s->in_theta_location_file, dir.file("th.loc"), "r"));
        testing::internal::CaptureStdout();
        read_cell_location_list(*s);
        out = testing::internal::GetCapturedStdout();
        return error_state.raised == 0;
    };
    // The first line gives the number of entries and the largest node count, and each entry is a
    // row, a column, a node count and its nodes. "2 2 2 1 3" is cell 4 with nodes 1 and 3; "3 3 0"
    // is cell 9 with none.
    ASSERT_TRUE(read_richards("2 3\n2 2 2 1 3\n3 3 0\n")) << out;
    EXPECT_EQ(s->num_theta_cells, 2);
    EXPECT_EQ(s->cell_loc[1], 4);
    EXPECT_EQ(s->cell_num[1], 2);
    EXPECT_EQ(s->cell_node_list[1][2], 3);
    EXPECT_EQ(s->cell_num[2], 0);
    EXPECT_EQ(s->cell_loc[2], 9);

    // Node 4 lies past the 3 nodes each column has here, so the entry is refused.
    EXPECT_FALSE(read_richards("1 3\n2 2 2 1 4\n"));
    EXPECT_TRUE(printed("Error: entry 1 of th.loc, row 2 column 2, lists node 4; the soil column of cell 4 has 3 "
                        "nodes.\n"))
        << out;
    // An entry that lists more nodes than the header allows is refused with the limit the message
    // gives.
    EXPECT_FALSE(read_richards("1 1\n2 2 3 1 2 3\n"));
    EXPECT_TRUE(printed("Error: entry 1 of th.loc lists 3 nodes, more than the 2 the file allows.\n")) << out;
    // A largest node count out of range is refused on the first line.
    EXPECT_FALSE(read_richards("1 900000000\n2 2 1 1\n"));
    EXPECT_TRUE(printed("Error: file th.loc, line 1, entry 0: the largest node count \"900000000\" lies outside 0 to")) << out;
    // Cells times nodes beyond what the list may hold, the file long enough
    // for the cells.
    EXPECT_FALSE(read_richards("1001 99999\n" + std::string(6100, ' ') + "\n"));
    EXPECT_TRUE(printed("Error: file th.loc, line 1: 1001 cells of up to 99999 nodes each would list more "
                        "than 100000000 nodes.\n"))
        << out;
    // An entry cut off before its last node ends in the end-of-file message.
    EXPECT_FALSE(read_richards("1 3\n2 2 2 1\n"));
    EXPECT_TRUE(printed("End of file reached in file th.loc, exiting\n")) << out;
}

TEST_F(SoilInputs, LayeredSoilsStartFromTheirSoilTypes)
{
    // Cell 4 (row 2, column 2) has soil 1 and cell 5 (row 2, column 3) has soil 2.
    grid("soil.map", "0 1 1 0\n1 1 2 2\n1 1 2 0\n");
    file("layers.tab", "2\n0\n1\n1 0.3 10 0.4 0.3 0.1 0.05 0.2 20\n1 0.3 10 0.4 0.3 0.1 0.05 0.2 30\n"
                       "1 0.3 10 0.4 0.3 0.1 0.05 0.2\n2\n1 0.3 10 0.4 0.3 0.1 0.05 0.1 20\n"
                       "1 0.3 10 0.4 0.3 0.1 0.05 0.2 30\n1 0.3 10 0.4 0.3 0.1 0.05 0.3\n");
    const std::string cards =
        cards_with("INF_LAYERED_SOIL\nSOIL_TYPE_MAP soil.map\nSOIL_LAYER_INPUT_FILE layers.tab\n");
    ASSERT_TRUE(load(cards)) << out;
    EXPECT_TRUE(printed("reading soil map from file: soil.map\n")) << out;
    EXPECT_EQ(s->soiltype[4], 1);
    EXPECT_EQ(s->soiltype[5], 2);

    // The starting water content of every layer comes from the soil type.
    ASSERT_TRUE(file_rec_open(s->soil_type_map_file, dir.file("soil.map"), "r"));
    testing::internal::CaptureStdout();
    read_infiltration_params(*s);
    out = testing::internal::GetCapturedStdout();
    // The eighth value of each layer row is that layer's starting water content: 0.1, 0.2 and 0.3
    // for soil 2, and 0.2 in each layer for soil 1. Cell 5 takes 0.1 as its moisture and in layer
    // 1, and 0.3 in layer 3; cell 4 takes 0.2 in layer 2.
    EXPECT_EQ(s->soil_moisture[5], 0.1);
    EXPECT_EQ(s->THETA_ML[5][1], 0.1);
    EXPECT_EQ(s->THETA_ML[5][3], 0.3);
    EXPECT_EQ(s->THETA_ML[4][2], 0.2);

    // Soil type 10000 at row 2, column 3 lies past 9999 and fails the load.
    grid("soil.map", "0 1 1 0\n1 1 10000 2\n1 1 2 0\n");
    EXPECT_FALSE(load(cards));
    EXPECT_TRUE(printed("Error: the soil type map soil.map gives soil type 10000 at row 2 column 3; soil types run "
                        "from 0 to 9999.\n"))
        << out;
}

TEST_F(SoilInputs, GreenAmptReadsTheWaterTableItNames)
{
    grid("k.map", "0 3.6 3.6 0\n3.6 3.6 3.6 3.6\n3.6 3.6 3.6 0\n");
    grid("por.map", "0 0.4 0.4 0\n0.4 0.4 0.4 0.4\n0.4 0.4 0.4 0\n");
    grid("wt.map", "0 100 99 0\n98 97 96 95\n97 96 95 0\n");
    const std::string ga = "GREEN_AMPT\nCONDUCTIVITY k.map\nCAPILLARY k.map\nPOROSITY por.map\n";
    ASSERT_TRUE(load(cards_with(ga + "WATER_TABLE wt.map\n"))) << out;
    // Cell 4 (row 2, column 2) reads 97 from wt.map as its water table elevation, with no change
    // of units.
    EXPECT_EQ(s->elevgw[4], 97.0);
    // A named water table file that cannot be opened fails the load, and its name is printed.
    EXPECT_FALSE(load(cards_with(ga + "WATER_TABLE none.map\n")));
    EXPECT_TRUE(printed("none.map")) << out;
}
