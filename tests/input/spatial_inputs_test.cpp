// The watershed and its surface parameters through the input hub: cell
// numbering and "maskmap", the size checks, elevation and outlet, the
// per-cell arrays, roughness, retention, blockage, boundaries, hotstarts
// and the overland location lists.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/error_state.h"
#include "core/model_state.h"
#include "input/grid_map.h"
#include "input/input_fixture.h"
#include "input/spatial_inputs.h"

using namespace torva_test;

namespace
{

// Every test here starts from the 3-by-4 base cards plus a uniform Manning n, so each load has a
// roughness.
const std::string cards = std::string(base_cards_3x4) + "MANNING_N 0.05\n";

// A mapping-table data row: ID in columns 1-6, values from column 87.
std::string table_row(int id, const std::string& values)
{
    // The ID is right-aligned in six columns, so 1 becomes five spaces and then "1". The 80 spaces
    // after it put the values at column 87.
    std::string row = std::to_string(id);
    row.insert(0, 6 - row.size(), ' ');
    return row + std::string(80, ' ') + values + "\n";
}

} // namespace

TEST_F(InputProject, MaskNumbersTheCellsAndWritesMaskmap)
{
    ASSERT_TRUE(load(cards)) << out;
    EXPECT_TRUE(printed("reading watershed mask from file: m.msk\nnumber of grid cells in watershed: 9\n"
                        "reading elevation map from file: m.ele\noutlet is in grid cell: 6\n"))
        << out;
    // Nine cells of 10 m by 10 m give the area of 900.
    EXPECT_EQ(s->num_cells, 9);
    EXPECT_DOUBLE_EQ(s->sac_area, 900.0);
    // A border of zeros on every side: rows 0..4, columns 0..5.
    ASSERT_EQ(s->mask.rows(), 4);
    ASSERT_EQ(s->mask.cols(), 5);
    const int numbers[5][6] = {
        {0, 0, 0, 0, 0, 0}, {0, 0, 1, 2, 0, 0}, {0, 3, 4, 5, 6, 0}, {0, 7, 8, 9, 0, 0}, {0, 0, 0, 0, 0, 0}};
    for (int r = 0; r <= 4; ++r)
        for (int c = 0; c <= 5; ++c)
            EXPECT_EQ(s->mask[r][c], numbers[r][c]) << r << "," << c;
    // Cell 1 at row 1, column 2; cell 7 (the -9999 of the mask) at row 3, column 1.
    EXPECT_EQ(s->cell_row[1], 1);
    EXPECT_EQ(s->cell_col[1], 2);
    // x and y are cell centres measured from west 0 and south 0. Cell 1 in column 2 lies at x = 10
    // × 1.5 = 15, and in row 1 at y = 30 - 10 × 0.5 = 25; cell 7 (row 3, column 1) lies at 5 and
    // 5.
    EXPECT_DOUBLE_EQ(s->cell_x[1], 15.0);
    EXPECT_DOUBLE_EQ(s->cell_y[1], 25.0);
    EXPECT_DOUBLE_EQ(s->cell_x[7], 5.0);
    EXPECT_DOUBLE_EQ(s->cell_y[7], 5.0);
    // Ground elevations of cells 1 to 9 from the base elevation map; index 0 is unused.
    const double elev[] = {0, 105, 104, 103, 102, 101, 100, 102, 101, 100};
    for (int i = 1; i <= 9; ++i)
        EXPECT_EQ(s->ground_elev[i], elev[i]) << i;

    // maskmap holds the grid without its border, with each cell's number in place of the mask
    // value.
    const std::string maskmap = read_file(dir.file("maskmap"));
    EXPECT_EQ(maskmap, "north:     30.00\nsouth:      0.00\neast:     40.00\nwest:      0.00\n"
                       "rows:     3\ncols:     4\n0 1 2 0 \n3 4 5 6 \n7 8 9 0 \n");
    // The program's own reader gives the same numbers back.
    file_rec f;
    ASSERT_TRUE(file_rec_open(f, dir.file("maskmap"), "r"));
    // back takes the same index range as the mask, so back[r][c] can be compared for rows 1 to 3
    // and columns 1 to 4.
    imat back;
    back.assign(4, 5, 0);
    double n, so, e, w;
    int rows, cols;
    read_grid_map(f, "maskmap", grid_full_ints, n, so, e, w, rows, cols, back, nullptr, nullptr, nullptr, 3,
                  4, 1);
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 4; ++c)
            EXPECT_EQ(back[r][c], s->mask[r][c]);
    EXPECT_EQ(n, 30.0);
    EXPECT_EQ(e, 40.0);
}

TEST_F(InputProject, GridSizeAndShapeMustAgreeWithTheMask)
{
    // Swaps one card's text within the base cards; each from must occur in them, or find fails.
    const auto with = [](const std::string& from, const std::string& to) {
        std::string c = cards;
        c.replace(c.find(from), from.size(), to);
        return c;
    };
    // 10.04 agrees with 10 m cells to a tenth of a metre; 10.1 does not.
    EXPECT_TRUE(load(with("GRIDSIZE 10\n", "GRIDSIZE 10.04\n"))) << out;

    // The mask header gives cells of (30 - 0) / 3 = 10 m north-south. 10.1 differs by more than
    // the tenth of a metre the check allows, so it stops the load.
    EXPECT_FALSE(load(with("GRIDSIZE 10\n", "GRIDSIZE 10.1\n")));
    EXPECT_TRUE(printed("\nThe grid size specified in the project file: 10.1000 m differs from\n"
                        "the north-south dimension of the raster grid cells 10.0000 m as calculated\n"
                        "from the WATERSHED_MASK header.  Check your data to make sure they agree.\n"
                        "TORVA terminating.\n\n"))
        << out;
    // When only the north-south size disagrees, only its lines are printed.
    EXPECT_FALSE(printed("east-west")) << "only the north-south lines";
    // SUPER_QUIET silences the echo, not the refusal: the run stopped with
    // status 1 and printed nothing.
    EXPECT_FALSE(load(with("GRIDSIZE 10\n", "GRIDSIZE 10.1\nSUPER_QUIET\n")));
    // With SUPER_QUIET added, the refusal still prints this message.
    EXPECT_TRUE(printed("\nThe grid size specified in the project file: 10.1000 m differs from\n")) << out;

    // Rewrites the mask so its header can be edited. An east of 48 makes each cell (48 - 0) / 4 =
    // 12 m wide, against GRIDSIZE 10.
    grid("m.msk", "0 1 1 0\n1 1 1 1\n1 1 1 0\n");
    std::string text = read_file(dir.file("m.msk"));
    text.replace(text.find("east: 40"), 8, "east: 48");
    file("m.msk", text);
    EXPECT_FALSE(load(cards));
    EXPECT_TRUE(printed("the east-west dimension of the raster grid cells 12.0000 m as calculated\n")) << out;

    // The mask is written again with its proper header before the row and column cards are
    // changed.
    grid("m.msk", "0 1 1 0\n1 1 1 1\n1 1 1 0\n");
    // ROWS and COLS must match the mask header exactly.
    EXPECT_FALSE(load(with("ROWS 3\n", "ROWS 4\n")));
    EXPECT_TRUE(printed("Incorrect number of rows in map: m.msk\n")) << out;
    EXPECT_FALSE(load(with("COLS 4\n", "COLS 5\n")));
    EXPECT_TRUE(printed("Incorrect number of columns in map: m.msk\n")) << out;
}

TEST_F(InputProject, OutletOutsideTheMaskStopsTheRun)
{
    // Row 1, column 1 is a 0 of the mask, so the outlet lies off the watershed. The replaced text
    // is the 17 characters of the OUTROW and OUTCOL cards together.
    std::string c = cards;
    c.replace(c.find("OUTROW 2\nOUTCOL 4"), 17, "OUTROW 1\nOUTCOL 1");
    EXPECT_FALSE(load(c));
    EXPECT_TRUE(printed("\nThe outlet row and column you specified in the project file are not\n"
                        "inside the watershed mask.  Check the outlet row and column again, and\n"
                        "make sure they are correctly specified in the project file using the\n"
                        "OUTROW and OUTCOL project file cards.  TORVA terminating.\n\n"
                        "Error: the outlet at OUTROW 1, OUTCOL 1 is no cell of the watershed mask m.msk (3 rows, 4 "
                        "columns).\n"))
        << out;
    // Without its OUTROW card the outlet row is 0.
    c = cards;
    // Removing the nine characters of the OUTROW line leaves the row at 0, and the message says
    // so.
    c.erase(c.find("OUTROW 2\n"), 9);
    EXPECT_FALSE(load(c));
    EXPECT_TRUE(printed("Error: the outlet at OUTROW 0, OUTCOL 4 is no cell of the watershed mask m.msk (3 rows, 4 "
                        "columns); a card not given leaves 0.\n"))
        << out;

    // An empty mask: no cells, a maskmap of zeros, no area.
    grid("m.msk", "0 0 0 0\n0 0 0 0\n0 0 0 0\n");
    // A mask of zeros fails the load with a warning. It leaves no cells, no area and no elevation
    // array, yet a maskmap of zeros is still written.
    EXPECT_FALSE(load(cards));
    EXPECT_TRUE(printed("Warning: Map contains only zero values. Map: m.msk\n"));
    EXPECT_EQ(s->num_cells, 0);
    EXPECT_EQ(s->sac_area, 0.0);
    EXPECT_FALSE(s->ground_elev);
    EXPECT_NE(read_file(dir.file("maskmap")).find("0 0 0 0 \n0 0 0 0 \n0 0 0 0 \n"), std::string::npos);
}

TEST(OutletCell, ChannelRoutingAcceptsAnOutletOffTheMask)
{
    // The state is built by hand: a 1-by-2 grid whose only watershed cell is in column 2, with the
    // outlet at column 1, off the mask.
    scratch_dir dir{"outlet"};
    write_file(dir.file("e.map"), "north: 10\nsouth: 0\neast: 20\nwest: 0\nrows: 1\ncols: 2\n0 7\n");
    auto s = std::make_unique<model_state>();
    s->rows = 1;
    s->cols = 2;
    s->mask.assign(2, 3, 0);
    s->mask[1][2] = 1;
    s->num_cells = 1;
    s->ground_elev.assign(1, 0.0);
    s->outrow = 1;
    s->outcol = 1;
    // With chan_explicit set, the outlet off the mask is accepted and reported as cell 0 instead
    // of stopping the run.
    s->chan_explicit = 1;
    s->elevation_name = "e.map";
    ASSERT_TRUE(file_rec_open(s->elevation_file, dir.file("e.map"), "r"));
    error_state_clear();
    testing::internal::CaptureStdout();
    read_elevation_map(*s);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "reading elevation map from file: e.map\noutlet is in grid cell: 0\n");
    EXPECT_EQ(error_state.raised, 0);
    // The elevation grid's second value, 7, goes to cell 1; the 0 in column 1 lies outside the
    // mask.
    EXPECT_EQ(s->ground_elev[1], 7.0);
    EXPECT_FALSE(s->elevation_file.fp) << "closed after reading";
}

TEST_F(InputProject, RoughnessGridWithAZeroCellNamesTheFirst)
{
    // Row 2, column 2 (cell 4) has roughness 0, the first value at or below 0 in cell order. Cell
    // 8 is 0 too but is never reached.
    grid("r.map", "0 0.1 0.2 0\n0.3 0 0.5 0.6\n0.7 0 0.9 0\n");
    EXPECT_FALSE(load(std::string(base_cards_3x4) + "ROUGHNESS r.map\n"));
    EXPECT_TRUE(printed("reading roughness map from file: r.map\n"));
    EXPECT_TRUE(printed("Error: file r.map, row 2, column 2 (cell 4): the Manning n 0 lies at or below 0.\n"))
        << out;
    EXPECT_DOUBLE_EQ(s->dist_rough[3], 0.3) << "cells before it have been read";

    grid("r.map", "0 0.1 0.2 0\n0.3 0.4 0.5 0.6\n0.7 0.8 0.9 0\n");
    ASSERT_TRUE(load(std::string(base_cards_3x4) + "ROUGHNESS r.map\n")) << out;
    EXPECT_DOUBLE_EQ(s->dist_rough[8], 0.8);

    struct uniform {
        const char* value;
        bool accepted;
    };
    // The uniform value the reader takes lies above 1e-6: the card refuses
    // the others with its line.
    for (const uniform u : {uniform{"0.000001", false}, uniform{"0.0000011", true}}) {
        // A value of 1e-6 itself is refused and 1.1e-6 is taken, so the bound is strict. The
        // refusal names the card and the value as written.
        EXPECT_EQ(load(std::string(base_cards_3x4) + "MANNING_N " + u.value + "\n"), u.accepted) << u.value;
        EXPECT_EQ(printed(std::string("the value \"") + u.value +
                          "\" of card MANNING_N is out of range: it must be above 1e-06.\n"),
                  !u.accepted)
            << out;
    }
    // The last accepted load gives the uniform value to every cell, here cell 9.
    EXPECT_DOUBLE_EQ(s->dist_rough[9], 0.0000011);
}

TEST_F(InputProject, RetentionInMetres)
{
    // Retention grids are read in millimetres: 5 becomes 0.005 m, and cell 9's 10 becomes 0.01 m.
    grid("ret.map", "0 5 5 0\n5 5 5 5\n5 5 10 0\n");
    ASSERT_TRUE(load(cards + "RETEN_DEPTH ret.map\n")) << out;
    EXPECT_DOUBLE_EQ(s->retent_dep[1], 0.005);
    EXPECT_DOUBLE_EQ(s->retent_dep[9], 0.01);
    // A uniform RETENTION is in millimetres too, so 2 becomes 0.002 m in every cell.
    ASSERT_TRUE(load(cards + "RETENTION 2\n")) << out;
    EXPECT_DOUBLE_EQ(s->retent_dep[5], 0.002);
    // Without either card, every cell holds 0.
    ASSERT_TRUE(load(cards)) << out;
    EXPECT_EQ(s->retent_dep[5], 0.0);

    // The RETENTION table serves RETEN_DEPTH alone; without the card it is
    // left unused, and a warning says so.
    grid("all.idx", "1 1 1 1\n1 1 1 1\n1 1 1 1\n");
    // A single ID covers the whole grid, with a retention of 7 mm.
    file("t.cmt", "TORVA_INDEX_MAP_TABLES\nINDEX_MAP all.idx All\nRETENTION All\nNUM_IDS 1\nID\n" +
                      table_row(1, "7"));
    // RETEN_DEPTH without a file takes the table, so 7 mm gives 0.007 m. Since the table is used,
    // no warning is printed.
    ASSERT_TRUE(load(cards + "MAPPING_TABLE t.cmt\nRETEN_DEPTH\n")) << out;
    EXPECT_DOUBLE_EQ(s->retent_dep[5], 0.007);
    EXPECT_FALSE(printed("Warning: table RETENTION")) << out;
    // card[0] is the first character of the card text: nonzero for RETENTION 2, and the
    // terminating 0 for the empty card.
    for (const char* card : {"RETENTION 2\n", ""}) {
        ASSERT_TRUE(load(cards + "MAPPING_TABLE t.cmt\n" + card)) << out;
        EXPECT_DOUBLE_EQ(s->retent_dep[5], card[0] ? 0.002 : 0.0);
        EXPECT_TRUE(printed(std::string("Warning: table RETENTION of the mapping table file t.cmt is used only "
                                        "with RETEN_DEPTH: the run takes ") +
                            (card[0] ? "the uniform RETENTION depth" : "no retention") + ".\n"))
            << out;
    }
}

TEST_F(InputProject, BlockageAndBoundaryTables)
{
    // ID 2 sits only at row 2, column 2 (cell 4). Every other cell has ID 1, with no blockage and
    // boundary type 0.
    grid("all.idx", "0 1 1 0\n1 2 1 1\n1 1 1 0\n");
    file("t.cmt", "TORVA_INDEX_MAP_TABLES\nINDEX_MAP all.idx All\n"
                  "OVR_FLOW_BLOCK All\nNUM_IDS 2\nID\n" +
                      table_row(1, "0 0 0 0 0") + table_row(2, "0.5 0.1 0.2 0.3 0.4") +
                      "OVERLAND_BOUNDARY All\nNUM_IDS 2\nID\n" + table_row(1, "0 0") + table_row(2, "2 7"));
    ASSERT_TRUE(load(cards + "MAPPING_TABLE t.cmt\nOVR_FLOW_BLOCK\nOV_BOUNDARY\n")) << out;
    EXPECT_TRUE(printed("reading overland blockage table and map from master table file\n"));
    EXPECT_FALSE(printed("Warning")) << out;
    // The first value of a blockage row is the cell's blocked share, and the next four are kept
    // per side, 1 to 4. ID 2's values 0.1 to 0.4 therefore give 0.1 × side.
    EXPECT_DOUBLE_EQ(s->ov_block_frac[4], 0.5);
    for (int side = 1; side <= 4; ++side)
        EXPECT_DOUBLE_EQ(s->ovr_flow_block_frac[4][side], 0.1 * side);
    EXPECT_EQ(s->ovr_flow_block_frac[3][2], 0.0);
    // A boundary row gives the type and one value; ID 2's type 2 and value 7 reach cell 4.
    EXPECT_EQ(s->boundary_type[4], 2);
    EXPECT_EQ(s->boundary_type[3], 0);
    EXPECT_DOUBLE_EQ(s->ov_bc_values_b[4], 7.0);

    // A type that is not a boundary type.
    file("t.cmt", "TORVA_INDEX_MAP_TABLES\nINDEX_MAP all.idx All\nOVERLAND_BOUNDARY All\nNUM_IDS 2\nID\n" +
                      table_row(1, "0 0") + table_row(2, "-1 0"));
    // Type -1 lies outside the accepted types and fails the load, naming cell 4.
    EXPECT_FALSE(load(cards + "MAPPING_TABLE t.cmt\nOV_BOUNDARY\n"));
    EXPECT_TRUE(printed("Error: cell 4 (row 2, column 2) has the overland boundary type -1 in table "
                        "OVERLAND_BOUNDARY; the types are 0 to 7 and 99.\n"))
        << out;

    // A free-outflow cell (type 1) drains by Manning's formula on its slope:
    // a slope of 0 or below would pass nothing, silently.
    for (const char* slope : {"0", "-0.01"}) {
        // ID 2 becomes a free-outflow cell with the given slope; a slope of 0 and a negative slope
        // both fail.
        file("t.cmt", "TORVA_INDEX_MAP_TABLES\nINDEX_MAP all.idx All\nOVERLAND_BOUNDARY All\nNUM_IDS 2\nID\n" +
                          table_row(1, "0 0") + table_row(2, std::string("1 ") + slope));
        EXPECT_FALSE(load(cards + "MAPPING_TABLE t.cmt\nOV_BOUNDARY\n")) << slope;
        EXPECT_TRUE(printed(std::string("Error: cell 4 (row 2, column 2), of overland boundary type 1 in table "
                                        "OVERLAND_BOUNDARY, gives the slope ") +
                            slope + "; a free-outflow slope must be above 0.\n"))
            << out;
    }

    // OV_BOUNDARY without its table.
    EXPECT_FALSE(load(cards + "OV_BOUNDARY\n"));
    // The card without a mapping table file fails the load and names the missing table.
    EXPECT_TRUE(printed("Error: The OV_BOUNDARY card has been specified in the project file but the \n"
                        "       OVERLAND_BOUNDARY table was not found...\n"))
        << out;
}

// OVR_FLOW_BLOCK takes its fractions from its table only: without the table
// the run goes on with every cell open, and says so (it went on silently).
// The explicit scheme does not narrow the faces by them, and says so too.
TEST_F(InputProject, BlockageWithoutItsTableOrUnderTheExplicitSchemeIsNamed)
{
    // This mapping table file holds only a RETENTION table and no OVR_FLOW_BLOCK table.
    grid("all.idx", "0 1 1 0\n1 2 1 1\n1 1 1 0\n");
    file("t.cmt", "TORVA_INDEX_MAP_TABLES\nINDEX_MAP all.idx All\nRETENTION All\nNUM_IDS 2\nID\n" +
                      table_row(1, "1") + table_row(2, "2"));
    const std::string missing =
        "Warning: OVR_FLOW_BLOCK is given without an OVR_FLOW_BLOCK table in a mapping "
        "table file (MAPPING_TABLE): no cell is blocked.\n";
    // Both with no mapping table file and with one that lacks the blockage table, the card loads
    // with a warning, and cell 4 (ID 2) keeps 0.
    for (const char* table : {"", "MAPPING_TABLE t.cmt\nRETEN_DEPTH\n"}) {
        ASSERT_TRUE(load(cards + table + "OVR_FLOW_BLOCK\n")) << out;
        EXPECT_TRUE(printed(missing)) << out;
        EXPECT_FALSE(printed("reading overland blockage table")) << out;
        EXPECT_EQ(s->ov_block_frac[4], 0.0);
    }
    // Without the OVR_FLOW_BLOCK card, the missing table is not mentioned.
    ASSERT_TRUE(load(cards + "MAPPING_TABLE t.cmt\nRETEN_DEPTH\n")) << out;
    EXPECT_FALSE(printed("OVR_FLOW_BLOCK")) << out;

    file("t.cmt", "TORVA_INDEX_MAP_TABLES\nINDEX_MAP all.idx All\nOVR_FLOW_BLOCK All\nNUM_IDS 2\nID\n" +
                      table_row(1, "0 0 0 0 0") + table_row(2, "0.5 0.1 0.2 0.3 0.4"));
    const std::string explicit_scheme =
        "Warning: the explicit overland scheme (OVERTYPE explicit) does not narrow the flow between cells by "
        "the "
        "OVR_FLOW_BLOCK fractions; they act only within each cell (rain, infiltration, evaporation, "
        "exfiltration).\n";
    // overtype[9] is the first letter after the nine characters of "OVERTYPE ": 'e' for explicit,
    // 'a' for ade. So only the explicit scheme prints its warning, while both read the fraction
    // 0.5.
    for (const char* overtype : {"OVERTYPE explicit\n", "OVERTYPE ade\n"}) {
        ASSERT_TRUE(load(cards + "MAPPING_TABLE t.cmt\nOVR_FLOW_BLOCK\n" + overtype)) << out;
        EXPECT_DOUBLE_EQ(s->ov_block_frac[4], 0.5);
        EXPECT_EQ(printed(explicit_scheme), overtype[9] == 'e') << out;
        EXPECT_FALSE(printed(missing)) << out;
    }
}
TEST_F(InputProject, HotstartDepthAndWaterLevel)
{
    grid("h.map", "0 0.2 0.2 0\n0.2 0.2 0.2 0.2\n0.2 0.2 0.2 0\n");
    // The level 101.5 and the hotstart depth 0.2 combine by taking the larger depth. Cell 1
    // (ground 105) keeps 0.2, cell 5 (ground 101) gets 101.5 - 101 = 0.5, and cell 6 (ground 100)
    // gets 1.5.
    ASSERT_TRUE(load(cards + "READ_OV_HOTSTART h.map\nINIT_ELEV_HEAD 101.5\n")) << out;
    EXPECT_TRUE(printed("reading overland hotstart map from file: h.map\n"));
    // Above the level the hotstart depth stays; below it the level rules.
    EXPECT_DOUBLE_EQ(s->ov_depth[1], 0.2); // ground 105
    EXPECT_DOUBLE_EQ(s->ov_depth[5], 0.5); // ground 101
    EXPECT_DOUBLE_EQ(s->ov_depth[6], 1.5); // ground 100
    // The previous depth starts equal to the current depth in every cell.
    for (int i = 1; i <= 9; ++i)
        EXPECT_EQ(s->ov_depth_old[i], s->ov_depth[i]);

    // Snow arrays exist only in long-term runs.
    EXPECT_FALSE(load(cards + "INIT_SWE_DEPTH 0.05\n"));
    EXPECT_TRUE(
        printed("Error: INIT_SWE_DEPTH gives an initial snow water equivalent, but snow is simulated only "
                "in long-term runs (LONG_TERM card).\n"))
        << out;
}

// Interception grids hold the values the columns of their table allow: no
// negative storage, and a coefficient that is a share of the rain (above 1
// the net rain came out below zero). The first cell outside is named with
// its file, row and column.
TEST_F(InputProject, InterceptionGridsRefuseValuesOutsideTheirRange)
{
    const std::string interception = "INTERCEPTION\nSTORAGE_CAPACITY cap.map\nINTERCEPTION_COEFF coef.map\n";
    const struct {
        const char* bad; // the grid with the value in cell 5
        const char* value;
        const char* message;
    } cases[] = {
        {"cap.map", "-0.5",
         "cap.map, row 2, column 3 (cell 5): the interception storage capacity -0.5 lies below 0.\n"},
        {"coef.map", "-0.5",
         "coef.map, row 2, column 3 (cell 5): the interception coefficient -0.5 lies outside 0 to 1.\n"},
        {"coef.map", "1.5",
         "coef.map, row 2, column 3 (cell 5): the interception coefficient 1.5 lies outside 0 to 1.\n"},
    };
    // For each case both grids are written: the bad one has its value at row 2, column 3 (cell 5),
    // and the other is all 1. The load must fail, naming the file and the cell.
    for (const auto& c : cases) {
        for (const char* name : {"cap.map", "coef.map"})
            grid(name, name == std::string(c.bad) ? std::string("0 1 1 0\n1 1 ") + c.value + " 1\n1 1 1 0\n"
                                                  : std::string("0 1 1 0\n1 1 1 1\n1 1 1 0\n"));
        EXPECT_FALSE(load(cards + interception)) << c.message;
        EXPECT_TRUE(printed("Error: file ")) << out;
        EXPECT_TRUE(printed(c.message)) << out;
    }
    grid("cap.map", "0 1 1 0\n1 1 1 1\n1 1 1 0\n");
    // A coefficient of 0, the low end of its range, loads and is kept.
    grid("coef.map", "0 1 1 0\n1 1 0 1\n1 1 1 0\n");
    EXPECT_TRUE(load(cards + interception)) << out;
    EXPECT_EQ(s->dist_icep_coeff[5], 0.0);
    EXPECT_EQ(s->dist_icep_cap[5], 1.0);
}

TEST_F(InputProject, OverlandLocationListsStayOnTheGrid)
{
    // The two depth locations, row 1 column 2 and row 3 column 3, are kept as rows and columns
    // rather than cell numbers.
    file("out.loc", "2\n1 2\n3 3\n");
    ASSERT_TRUE(load(cards + "OVERLAND_DEPTHS d.out\nOVERLAND_DEPTH_LOCATION out.loc\n")) << out;
    EXPECT_EQ(s->num_overland_depth_cells, 2);
    EXPECT_EQ(s->overland_depth_row[2], 3);
    EXPECT_EQ(s->overland_depth_col[1], 2);

    // Row 4 lies past the 3 rows and fails the load.
    file("out.loc", "2\n1 2\n4 1\n");
    EXPECT_FALSE(load(cards + "OVERLAND_WSE w.out\nOVERLAND_WSE_LOCATION out.loc\n"));
    EXPECT_TRUE(
        printed("out.loc, row 4 column 1, lies outside the grid of 3 rows and 4 columns.\n"))
        << out;
    file("out.loc", "3\n1 2\n");
    EXPECT_FALSE(load(cards + "OVERLAND_WSE w.out\nOVERLAND_WSE_LOCATION out.loc\n"));
    EXPECT_TRUE(printed("out.loc, line 1: the count of locations 3 is more than the 6 characters left in the file "
                        "can hold.\n"))
        << out;
    // A third line after the one entry the count announces is refused.
    file("out.loc", "1\n1 2\n3 3\n");
    EXPECT_FALSE(load(cards + "OVERLAND_WSE w.out\nOVERLAND_WSE_LOCATION out.loc\n"));
    EXPECT_TRUE(printed("out.loc holds \"3\" after the last of the 1 entries its count announces.\n")) << out;
}

TEST(CellArrays, AllocatedByTheSwitchesOfTheRun)
{
    // A state with only num_cells set gets the common arrays, each of size 3. With no switch set,
    // the soil, snow and bound_type arrays stay unallocated.
    auto s = std::make_unique<model_state>();
    s->num_cells = 3;
    alloc_cell_arrays(*s);
    EXPECT_EQ(s->ov_depth.size(), 3);
    EXPECT_EQ(s->dist_rough.size(), 3);
    EXPECT_EQ(s->rightcon.size(), 3);
    EXPECT_FALSE(s->inf_rate) << "no infiltration, no soil arrays";
    EXPECT_FALSE(s->snow_swe);
    EXPECT_FALSE(s->bound_type);

    auto r = std::make_unique<model_state>();
    r->num_cells = 3;
    r->inf_richards = 1;
    r->long_term = 1;
    r->snap_retention = 1;
    // With Richards, long-term and snap_retention set, the further arrays are allocated with the
    // sizes pinned below, and bound_type and snow_scf start at 1 in each cell.
    alloc_cell_arrays(*r);
    EXPECT_EQ(r->num1.size(), 151);
    EXPECT_EQ(r->soiltype.size(), 3);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(r->bound_type[i], 1);
        EXPECT_EQ(r->snow_scf[i], 1.0);
    }
    EXPECT_EQ(r->Melt_Waves.dim2(), 6);
    EXPECT_EQ(r->sn_stat.cols(), 23);
    EXPECT_EQ(r->snow_retention_kind, 6);
}
