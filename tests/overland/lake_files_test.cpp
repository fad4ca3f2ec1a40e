// Overland lakes (lake map and lake file), embankments and their low spots.
#include <gtest/gtest.h>

#include <string>

#include "core/model_state.h"
#include "input/input_fixture.h"

using namespace torva_test;

namespace
{

// Base cards for the 3-by-4 grid plus a Manning value and both lake cards; each test writes its
// own l.map and l.lak before loading these.
const std::string lake_cards =
    std::string(base_cards_3x4) + "MANNING_N 0.05\nOVERLAND_LAKE_MAP l.map\nOVERLAND_LAKE_FILE l.lak\n";

// Lakes 1 (cells 1 and 2, ground 105 and 104), 2 (cell 4, ground 102) and
// 5 (cell 9, ground 100); lakes 3 and 4 have no cell.
void lake_map(InputProject& p)
{
    // The 7 in the first corner stands on no numbered cell, so the largest lake number is 5 and
    // the lake file must hold five LAKE cards.
    p.grid("l.map", "7 1 1 0\n0 2 0 0\n0 0 5 0\n");
}

} // namespace

TEST_F(InputProject, LakesOneTwoAndFiveGiveFiveRecords)
{
    lake_map(*this);
    // The cells beside the lakes stand above their stages.
    grid("m.ele", "0 105 104 0\n109 102 110 100\n110 110 100 0\n");
    // Cards come out of lake order, one in lower case, after a header and a skipped remark; LAKE
    // takes the lake number, stage and volume.
    file("l.lak", "Torva_Overland_Lake_File comment\n# remarks are skipped\nLAKE 5 101.5 9\n"
                  "lake 2 102 0\nLAKE 1 106 1\nLAKE 3 90 0\nLAKE 4 90 0\n");
    ASSERT_TRUE(load(lake_cards)) << out << err;
    EXPECT_TRUE(printed("reading overland lake map from file: l.map\n"));
    // The listing numbers cards in file order, so its first line is lake 5's card.
    EXPECT_TRUE(printed("1   Elev: 101.50   Volume: 9.00\n2   Elev: 102.00   Volume: 0.00\n"
                        "3   Elev: 106.00   Volume: 1.00\n"))
        << out;
    ASSERT_EQ(s->num_oland_lakes, 5);
    // Lakes are indexed from 1; entry 0 stays unused.
    ASSERT_EQ(s->oland_lakes.size(), 6u);
    struct lake {
        int cells;
        double stage, volume;
    };
    // The card's volume is replaced by the water under the stage over 100 m2 cells: lake 1 gives
    // ((106-105)+(106-104))*100 = 300 against its card's 1, lake 5 gives (101.5-100)*100 = 150
    // against 9. Lakes 3 and 4 keep their stage with no cell.
    const lake want[] = {{0, 0, 0}, {2, 106, 300}, {1, 102, 0}, {0, 90, 0}, {0, 90, 0}, {1, 101.5, 150}};
    for (int e = 1; e <= 5; ++e) {
        const ov_lake& l = s->oland_lakes[static_cast<size_t>(e)];
        EXPECT_EQ(l.num_cells, want[e].cells) << e;
        EXPECT_DOUBLE_EQ(l.stage, want[e].stage) << e;
        EXPECT_DOUBLE_EQ(l.stage_init, want[e].stage) << e;
        EXPECT_DOUBLE_EQ(l.volume, want[e].volume) << e;
    }
    // Cells 1 to 9 start with the same lake in oland_lake_new as in oland_lake_mask.
    for (int i = 1; i <= 9; ++i)
        EXPECT_EQ(s->oland_lake_new[i], s->oland_lake_mask[i]);
    EXPECT_EQ(s->oland_lake_mask[9], 5);
}

TEST_F(InputProject, LakeFileErrorsStopTheRun)
{
    lake_map(*this);
    struct bad {
        std::string file;
        const char* message;
    };
    // Cards for lakes 1 to 4 only; each case either stops short of lake 5 or adds a fifth card.
    const std::string good = "LAKE 1 106 0\nLAKE 2 102 0\nLAKE 3 90 0\nLAKE 4 90 0\n";
    // The header TORVA alone passes, as the last case and the later loads show, while LAKES does
    // not.
    const bad cases[] = {
        {"TORVA_OVERLAND_LAKE_FILE\n" + good, "Incorrect number of LAKE cards in the overland lake input "
                                              "data file.\nExpected 5 LAKE cards, read 4\n"
                                              "Program terminated.\n"},
        {"TORVA_OVERLAND_LAKE_FILE\n", "Premature end-of-file in the overland lake input data file.\nNo LAKE "
                                       "cards encountered before end of "
                                       "file.\n"},
        {"LAKES\n" + good + "LAKE 5 101.5 0\n",
         "The overland lake input data file doesn't start with\n TORVA_OVERLAND_LAKE_FILE card.\n"
         "The file format is invalid.  Program terminated.\n"},
        {"TORVA\n" + good + "LAKE 6 101.5 0\n",
         "LAKE card 5 of the overland lake input data file needs a lake number from 1 to 5"},
    };
    for (const bad& b : cases) {
        file("l.lak", b.file);
        EXPECT_FALSE(load(lake_cards)) << b.file;
        // Each message is searched as a substring of err, so trailing text may differ.
        EXPECT_NE(err.find(b.message), std::string::npos) << b.file << "\n---\n" << err;
    }

    // A lake cell above its lake's stage.
    file("l.lak", "TORVA\n" + good + "LAKE 5 99 0\n");
    // A stage of 99 lies below the ground of a lake-5 cell, which the load refuses.
    EXPECT_FALSE(load(lake_cards));
    EXPECT_TRUE(printed("There is a lake cell in lake 5 that is above the initial lake water surface\n"
                        "elevation in that lake, which is specified as 99.000000.  This situation is not\n"
                        "physically realistic.  Check your lake map.  Program terminated.\n"))
        << out;

    // A lake that would spill from the start: cell 5 (ground 101), beside
    // lake 1's cell 2, lies below its stage 106. Behind an embankment on
    // that side it spills nowhere; cell 5's neighbours below lake 2's and
    // lake 5's stages stop it then.
    file("l.lak", "TORVA\n" + good + "LAKE 5 100 0\n");
    // Lake 5 at 100 passes the check above, so the spill check reports lake 1 first, naming the
    // card's line in the file.
    EXPECT_FALSE(load(lake_cards));
    EXPECT_TRUE(printed("Error in the overland lake file l.lak, line 2: the stage 106 of lake 1 lies above the "
                        "ground 101 of the cell at row 2, column 3 (cell 5), beside its cell at row 1, column 3 "
                        "(cell 2) and in no lake: the lake never falls below its initial stage and would spill "
                        "there without end.\n"))
        << out;
    grid("d.map", "0 0 4 0\n0 0 1 0\n0 0 0 0\n");
    EXPECT_FALSE(load(lake_cards + "DIKE_MAP d.map\n"));
    EXPECT_TRUE(printed("Error in the overland lake file l.lak, line 3: the stage 102 of lake 2 lies above the "
                        "ground 101 of the cell at row 2, column 3 (cell 5), beside its cell at row 2, column 2 "
                        "(cell 4)"))
        << out;

    // Lake numbers are categories from 0 to 9,999: a no-data value is refused.
    grid("l.map", "7 1 1 0\n0 -9999 0 0\n0 0 5 0\n");
    EXPECT_FALSE(load(lake_cards));
    EXPECT_TRUE(
        printed("Error: the value -9999 at row 2, column 2 of map l.map is not a category from 0 to 9999.\n"))
        << out;
}

TEST_F(InputProject, EmbankmentsAndLowSpots)
{
    grid("d.map", "0 2 10 8\n0 0 0 0\n0 0 0 0\n");
    // The header and SPOT cards are read in any case, and the line that is no card is skipped;
    // SPOT takes row, column, side, fraction and elevation.
    file("l.spt", "LowSpot\nSPOT 1 2 2 0.5 104.5\nnot a card\nspot 1 4 8 0.25 104\n");
    const std::string dike_cards = cards_with("DIKE_MAP d.map\nLOWSPOT_FILE l.spt\n");
    ASSERT_TRUE(load(dike_cards)) << out << err;
    EXPECT_TRUE(printed("reading overland flow dike map from file: d.map\n"));
    // The dike values on row 1, columns 2 and 3, land on cells 1 and 2.
    EXPECT_EQ(s->dike_mask[1], 2);
    EXPECT_EQ(s->dike_mask[2], 10);
    // Low spots are indexed from 1 in file order.
    ASSERT_EQ(s->lowspot_count, 2);
    EXPECT_EQ(s->lowspots[2].col, 4);
    EXPECT_EQ(s->lowspots[2].side, 8);
    EXPECT_DOUBLE_EQ(s->lowspots[2].fraction, 0.25);
    EXPECT_DOUBLE_EQ(s->lowspots[1].elevation, 104.5);

    // A low spot off the grid.
    file("l.spt", "LOWSPOT\nSPOT 4 2 2 0.5 104.5\n");
    EXPECT_FALSE(load(dike_cards));
    EXPECT_TRUE(printed(
        "Error in the low-spot file l.spt, line 2: row 4, column 2 lies outside the grid of 3 rows and 4 "
        "columns.\n"))
        << out;

    // Files that are missing or malformed.
    EXPECT_FALSE(load(cards_with("DIKE_MAP d.map\nLOWSPOT_FILE none.spt\n")));
    EXPECT_TRUE(printed("Can't open input low spot file named: none.spt\n")) << out;
    EXPECT_FALSE(load(cards_with("DIKE_MAP none.map\n")));
    EXPECT_TRUE(printed("Can't open input dike mask file named: none.map\n")) << out;
    // SPOTS is refused as a header even though it begins with SPOT.
    file("l.spt", "SPOTS\nSPOT 1 2 2 0.5 104.5\n");
    EXPECT_FALSE(load(dike_cards));
    EXPECT_NE(err.find("The lowspot input file: l.spt does not start with the LOWSPOT card.\n"),
              std::string::npos)
        << err;
    // With no SPOT card read, the error is the premature end of file.
    file("l.spt", "LOWSPOT\nSPOTS 1 2 2 0.5 104.5\n");
    EXPECT_FALSE(load(dike_cards));
    EXPECT_NE(
        err.find("Premature end-of-file in the lowspot input file.\nNo SPOT cards encountered before end of "
                 "file.\n"),
        std::string::npos)
        << err;

    // Low spots are read only together with a dike map.
    file("l.spt", "garbage\n");
    // Without DIKE_MAP the low-spot file is never read, so even garbage loads with no low spot.
    EXPECT_TRUE(load(cards_with("LOWSPOT_FILE l.spt\n"))) << out << err;
    EXPECT_EQ(s->lowspot_count, 0);
}
