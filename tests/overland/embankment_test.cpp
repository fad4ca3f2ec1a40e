// Embankment low spots: their checks at start-up and the weir flow over
// them; and the depth-dependent roughness.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/error_state.h"
#include "overland/overland_fixture.h"
#include "overland/overland_steps.h"
#include "support/example_variant.h"
#include "support/test_support.h"

using overland_test::make_plane;
using overland_test::plane_desc;

namespace
{

// Two cells, ground 100.0 and 99.9, with an embankment between them
// (right side of cell 1, left side of cell 2) and one low spot on it.
std::unique_ptr<model_state> diked_pair(const lowspot_rec& spot)
{
    plane_desc desc;
    desc.cols = 2;
    auto s = make_plane(desc);
    s->dike_map_given = 1;
    s->lowspot_file_given = 1;
    s->lowspot_file_name = "spots.txt";
    s->dike_mask.assign(2, 0);
    s->dike_mask[1] = 2;
    s->dike_mask[2] = 8;
    s->lowspots.assign(2, lowspot_rec{});
    s->lowspots[1] = spot;
    s->lowspot_count = 1;
    return s;
}

lowspot_rec spot(int col, int side, double fraction, double elevation)
{
    lowspot_rec r;
    r.row = 1;
    r.col = col;
    r.side = side;
    r.fraction = fraction;
    r.elevation = elevation;
    r.discharge = 5.0;
    return r;
}

struct Embankment : testing::Test {
    void SetUp() override { error_state_clear(); }
    void TearDown() override { error_state_clear(); }
};

} // namespace

TEST_F(Embankment, LowSpotChecks)
{
    struct check_case {
        const char* name;
        lowspot_rec spot;
        void (*change)(model_state&);
        const char* message; // start of the screen text; empty when valid
    };
    const check_case cases[] = {
        {"valid", spot(1, 2, 1.0, 100.5), nullptr, ""},
        {"fraction 1.5 passes", spot(1, 2, 1.5, 100.5), nullptr, ""},
        {"crest at the ground passes", spot(1, 2, 1.0, 100.0), nullptr, ""},
        {"fraction above 1.5", spot(1, 2, 1.5000001, 100.5), nullptr,
         "\nThe fraction of the grid-size specified for the lowspot in the grid at\n"
         "row 1 col 1 is unreasonable, with a value of 1.500000.  Acceptable\n"
         " values range from 0.0 to 1.5.  Change the value.  Program terminated.\n"},
        {"side 3", spot(1, 3, 1.0, 100.5), nullptr,
         "\nThe low spot flow direction specified in row 1 col 1 in the file spots.txt\n"
         "is not valid."},
        {"no embankment at the cell", spot(1, 2, 1.0, 100.5), [](model_state& s) { s.dike_mask[1] = 0; },
         "\nYou have specified an overland flow dike in row 1 col 1\n"
         "There is no dike adjacent to this grid cell.  Program stopped.\n"},
        {"no cell across", spot(1, 8, 1.0, 100.5), nullptr,
         "\nYou have specified a low spot on the left boundary of the grid\n"
         "cell at row 1 col 1.  Either the side you have specified is not on\n"},
        {"crest below the cell", spot(1, 2, 1.0, 99.95), nullptr,
         "\nThe elevation of the overland flow dike low spot you specified in the grid\n"
         "cell located at row 1 col 1 is 99.950000 m.  This elevation is lower than the\n"
         "elevation of the grid cell, which is 100.000000 m.  This situation is impossible.\n"
         "Please raise the low spot elevation to be greater than the grid cell elevation.\n"
         "Dike / low spot on right side of cell\nProgram terminated\n"},
        {"crest below the cell across", spot(1, 2, 1.0, 100.05),
         [](model_state& s) { s.ground_elev[2] = 100.1; },
         "\nThe elevation of the overland flow dike low spot you specified in the grid\n"
         "cell located at row 1 col 1 is 100.050000 m.  This elevation is lower than the\n"
         "elevation of the grid cell on the other side of the dike, which is 100.100000 m.\n"},
        {"along the embankment", spot(1, 2, 1.0, 100.5), [](model_state& s) { s.dike_mask[2] = 4; },
         "\nThe low spot you have specified in the grid at row 1  col 1 does not\n"
         "cross the dike.  Rather, it runs _along_ the dike.  You specified flow\n"
         "at this low spot across the right boundary of the cell, while the dike\n"
         "is running in a different direction than along the right side of the cell.\n"
         "Program terminated.\n"},
    };
    for (const check_case& c : cases) {
        error_state_clear();
        auto s = diked_pair(c.spot);
        if (c.change)
            c.change(*s);
        testing::internal::CaptureStdout();
        build_cell_connectivity(*s);
        const std::string text = testing::internal::GetCapturedStdout();
        const bool valid = *c.message == '\0';
        EXPECT_EQ(error_state.raised, valid ? 0 : 1) << c.name;
        if (!valid) {
            EXPECT_EQ(text.find(c.message), 0u) << c.name << "\n" << text;
        } else {
            EXPECT_EQ(s->lowspots[1].discharge, 0.0) << c.name;
            EXPECT_EQ(s->low_spot_flow_cell.size(), 3) << c.name;
        }
    }

    // Without the low-spot file no record is examined.
    error_state_clear();
    auto s = diked_pair(spot(1, 3, 9.0, 0.0));
    s->lowspot_file_given = 0;
    build_cell_connectivity(*s);
    EXPECT_EQ(error_state.raised, 0);
    EXPECT_TRUE(s->low_spot_flow_cell.empty());
}

TEST_F(Embankment, WeirFlowOverALowSpot)
{
    auto s = diked_pair(spot(1, 2, 1.0, 100.5));
    build_cell_connectivity(*s);
    const double area = 100.0;

    // Surfaces within 0.001 m: nothing moves, the last discharge stays.
    s->lowspots[1].discharge = 5.0;
    s->ov_depth[1] = 0.6;
    s->ov_depth[2] = 0.7005;
    double out = 0.0;
    double in = 0.0;
    embankment_flow(*s, 60.0, out, in);
    EXPECT_EQ(s->lowspots[1].discharge, 5.0);
    EXPECT_EQ(s->ov_depth[1], 0.6);

    // Cell 1 stands 0.01 m above the crest: the weir would move 0.09 m in
    // 600 s, but the source never drops below the crest.
    s->ov_depth[1] = 0.51;
    s->ov_depth[2] = 0.0;
    embankment_flow(*s, 600.0, out, in);
    EXPECT_NEAR(s->lowspots[1].discharge, 1.48 * 10.0 * std::pow(0.01, 1.5), 1e-12);
    EXPECT_NEAR(s->ov_depth[1], 0.5, 1e-12);
    EXPECT_NEAR(s->ov_depth[2], 0.01, 1e-12);
    EXPECT_EQ(s->low_spot_flow_cell[1], 1);
    EXPECT_EQ(s->low_spot_flow_cell[2], 1);

    // A channel lake on the high side gives lake volume instead of depth:
    // a lake without a rating curve over cell 1, its stage 100.6 m.
    s->chan_lakes = 1;
    s->num_lakes = 1;
    s->lake_mask.assign(2, 0);
    s->lake_mask[1] = 1;
    s->lake_elev.assign(1, 100.6);
    s->lake_volume.assign(1, 50.0);
    s->prevlake_volume.assign(1, 50.0);
    s->yes_defined_curve_lake.assign(1, 0);
    s->lake_cells.assign(1, 1);
    s->numpts.assign(1, 1);
    s->lake_search.assign(1, 2, 1, 0);
    s->lake_search[1][1][1] = 1; // row
    s->lake_search[1][2][1] = 1; // column
    alloc_overland_routing(*s);
    s->ov_depth[2] = 0.0;
    embankment_flow(*s, 1.0, out, in);
    const double moved = 1.48 * 10.0 * std::pow(0.1, 1.5);
    EXPECT_NEAR(s->lake_volume[1], 50.0 - moved, 1e-12);
    EXPECT_NEAR(s->lake_out_dv[1], moved, 1e-12);
    EXPECT_NEAR(s->ov_depth[2], moved / area, 1e-12);
    EXPECT_EQ(out, 0.0);
    EXPECT_EQ(in, 0.0);

    // Over 600 s the weir would pass 281 m3 and the level 70 m3, where the
    // lake holds (100.6 - 100.5) x 100 = 10 m3 above the crest: it gave its
    // whole 50 m3, falling far below the crest; it gives the 10 m3 and
    // stops at the crest.
    s->lake_volume[1] = s->prevlake_volume[1] = 50.0;
    s->lake_out_dv[1] = 0.0;
    s->ov_depth[2] = 0.0;
    embankment_flow(*s, 600.0, out, in);
    EXPECT_NEAR(s->lake_out_dv[1], 10.0, 1e-9);
    EXPECT_NEAR(s->lake_volume[1], 40.0, 1e-9);
    EXPECT_NEAR(s->ov_depth[2], 10.0 / area, 1e-11);
}

// An overland lake on cell 1 (ground 100.0), its stage 100.51 m, 0.01 m
// above a gap of 1.5 cells' width (15 m) with its crest at 100.5 m: the weir
// passes 1.48 x 15 x 0.01^1.5 = 0.0222 m3/s, 13.32 m3 in 600 s, where the
// lake holds 1.0 m3 above the crest. It gave the whole 13.32 m3, falling
// 0.12 m below the crest it spills over; it now gives the 1.0 m3 and stops
// at the crest, as a cell does.
TEST_F(Embankment, AnOverlandLakeGivesNoMoreThanItsWaterAboveTheCrest)
{
    auto s = diked_pair(spot(1, 2, 1.5, 100.5));
    build_cell_connectivity(*s);
    s->overland_lake_on = 1;
    s->oland_lake_new.assign(2, 0);
    s->oland_lake_new[1] = 1;
    s->oland_lakes.assign(2, ov_lake{});
    ov_lake& lake = s->oland_lakes[1];
    lake.num_cells = 1;
    lake.stage = 100.51;
    lake.stage_init = 100.0;
    lake.volume = 51.0;
    double out = 0.0;
    double in = 0.0;
    embankment_flow(*s, 600.0, out, in);
    EXPECT_NEAR(s->lowspots[1].discharge, 1.48 * 15.0 * std::pow(0.01, 1.5), 1e-12);
    EXPECT_NEAR(lake.volume_in, -1.0, 1e-9);
    EXPECT_NEAR(s->ov_depth[2], 0.01, 1e-11);
}

// A held cell 2 (ground 99.9, its surface held at 100.6 m) beside an
// overland lake on cell 1 (stage 100.2 m) across a gap of 15 m at 100.1 m:
// the weir passes 1.48 x 15 x 0.5^1.5 = 7.85 m3/s, 4,710 m3 in 600 s, all
// of which the lake took, to pour it back at the next step from far above
// the held surface. It takes (100.6 - 100.2) x 100 = 40 m3, which lifts it
// level with that surface; and gives a held cell below it no more than
// brings it down to it.
TEST_F(Embankment, ALakeBesideAHeldSurfaceIsBroughtNoFurtherThanLevelWithIt)
{
    auto s = diked_pair(spot(1, 2, 1.5, 100.1));
    build_cell_connectivity(*s);
    s->ov_boundary = 1;
    s->boundary_type.assign(2, 0);
    s->boundary_type[2] = 3;
    s->overland_lake_on = 1;
    s->oland_lake_new.assign(2, 0);
    s->oland_lake_new[1] = 1;
    s->oland_lakes.assign(2, ov_lake{});
    ov_lake& lake = s->oland_lakes[1];
    lake.num_cells = 1;
    lake.stage = lake.stage_init = 100.2;
    lake.volume = lake.volume_init = 20.0;
    s->ov_depth[2] = 0.7;
    double out = 0.0;
    double in = 0.0;
    embankment_flow(*s, 600.0, out, in);
    EXPECT_NEAR(lake.volume_in, 40.0, 1e-9);
    EXPECT_NEAR(in, 40.0, 1e-9);
    EXPECT_EQ(out, 0.0);

    // The lake at 100.7 m with 50 m3 above its initial stage gives the held
    // cell 10 m3.
    lake.stage = 100.7;
    lake.volume = 70.0;
    lake.volume_in = 0.0;
    in = 0.0;
    embankment_flow(*s, 600.0, out, in);
    EXPECT_NEAR(lake.volume_in, -10.0, 1e-9);
    EXPECT_NEAR(out, 10.0, 1e-9);
    EXPECT_EQ(in, 0.0);
}

TEST_F(Embankment, ALowSpotPassesNoMoreThanBringsBothSidesLevel)
{
    // Cell 1 (ground 100.0) holds 1 m; a gap of 1.5 cells' width with its
    // crest at 100.0 passes 1.48 x 15 x 1^1.5 m3/s, 1,332 m3 in a minute,
    // thirteen times the cell's water. The step moves what brings the two
    // surfaces level, so that the water does not swing across and back.
    struct level_case {
        const char* name;
        double depth2;   // water on cell 2 (ground 99.9)
        bool held;       // cell 2 a held surface (type 3)
        double depth1;   // cell 1 after the step
        double received; // depth added to cell 2, or volume booked to the held surface
    };
    const level_case cases[] = {
        // level at (101.0 + 99.9) / 2 = 100.45
        {"dry cell across", 0.0, false, 0.45, 0.55},
        // level at (101.0 + 100.2) / 2 = 100.6, above the crest
        {"wet cell across", 0.3, false, 0.6, 0.4},
        // the held surface stays at 100.4: cell 1 falls to it, 60 m3
        {"held surface across", 0.5, true, 0.4, 60.0},
    };
    for (const level_case& c : cases) {
        auto s = diked_pair(spot(1, 2, 1.5, 100.0));
        build_cell_connectivity(*s);
        if (c.held) {
            s->ov_boundary = 1;
            s->boundary_type.assign(2, 0);
            s->boundary_type[2] = 3;
        }
        s->ov_depth[1] = 1.0;
        s->ov_depth[2] = c.depth2;
        double out = 0.0;
        double in = 0.0;
        embankment_flow(*s, 60.0, out, in);
        EXPECT_NEAR(s->lowspots[1].discharge, 1.48 * 15.0, 1e-12) << c.name;
        EXPECT_NEAR(s->ov_depth[1], c.depth1, 1e-12) << c.name;
        if (c.held) {
            EXPECT_NEAR(out, c.received, 1e-9) << c.name;
            EXPECT_EQ(s->ov_depth[2], c.depth2) << c.name;
        } else {
            EXPECT_NEAR(s->ov_depth[2] - c.depth2, c.received, 1e-12) << c.name;
            EXPECT_EQ(out, 0.0) << c.name;
        }
        EXPECT_EQ(in, 0.0) << c.name;
    }
}

TEST(EffectiveRoughness, ExponentAndRange)
{
    const double nb[7] = {0, 0.05, 0.05, 0.05, 0.05, 0.05, 0.05};
    const double b[7] = {0, 0.0, 2.0, 0.0, 1.0, 0.0, 3.0};
    const double h[7] = {0, 0.5, 0.5, 1.0, 1.0, 0.0, 1.0};
    double out[7] = {0, 9, 9, 9, 9, 9, 9};
    effective_roughness(5, nb, b, h, out);
    EXPECT_EQ(out[1], 0.05);
    EXPECT_DOUBLE_EQ(out[2], 0.05 * std::exp(-1.0));
    EXPECT_DOUBLE_EQ(out[4], 0.05 * std::exp(-1.0));
    EXPECT_EQ(out[5], 0.05);
    EXPECT_EQ(out[6], 9.0); // above n: untouched
}

// examples/lake with its ditch cell (3, 4) held at 98.6 m (type 3) and its
// low spot 15 m wide: the held ditch fills the pond over the crest at
// 98.1 m until the pond stands level with it, 98.6 m over the pond cell
// (ground 97.0) and the three ring cells (98.2), 160 + 3 x 40 = 280 m3. On
// 5 s steps it did; on 60 s steps the pond took far past that level and
// poured it all back, ending at its initial 98.0 m with 100 m3 under both
// schemes (and the ADE's balance at -0.002 %). Now it ends level whatever
// the step.
TEST(EmbankmentRun, AHeldDitchFillsThePondToItsOwnSurfaceAtEveryStep)
{
    const std::string header = "north: 50.00\nsouth: 0.00\neast: 70.00\nwest: 0.00\nrows: 5\ncols: 7\n";
    const std::string pad(70, ' ');
    const std::string table =
        "TORVA_INDEX_MAP_TABLES\nINDEX_MAP  bc.idx  \"B\"\n\nTIME_SERIES_INDEX\nNUM_IDS 1\n"
        "ID    NAME\n1     s\n\nOVERLAND_BOUNDARY \"B\"\nNUM_IDS 2\nID    DESCRIPTION\n1     none      " +
        pad + "0     0\n2     boundary  " + pad + "3     1\n";
    for (const char* overtype : {"explicit", "ade"}) {
        for (const char* timestep : {"5", "60"}) {
            const torva_test::example_result r = torva_test::run_example_variant(
                "lake", "lake.prj",
                {{"lake.spt", torva_test::replaced("SPOT 3 3 2 0.05 98.1", "SPOT 3 3 2 1.5 98.1")},
                 {"bc.idx", torva_test::whole(header + "1 1 1 1 1 1 1\n1 1 1 1 1 1 1\n1 1 1 2 1 1 1\n"
                                                       "1 1 1 1 1 1 1\n1 1 1 1 1 1 1\n")},
                 {"bc.ts", torva_test::whole("TORVA_TS\ns\nRELATIVE\n0 0 0 0 0 98.6\nEND_TS\n")},
                 {"bc.cmt", torva_test::whole(table)},
                 {"lake.prj", torva_test::set_card("OVERTYPE", overtype)},
                 {"lake.prj", torva_test::set_card("TIMESTEP", timestep)},
                 {"lake.prj", torva_test::set_card("RAIN_INTENSITY", "0.001")},
                 {"lake.prj",
                  torva_test::appended("TIME_SERIES_FILE bc.ts\nMAPPING_TABLE bc.cmt\nOV_BOUNDARY\n")}},
                {"lake.sum"});
            const std::string tag = std::string(overtype) + " " + timestep;
            ASSERT_EQ(r.status, 0) << tag << r.output;
            const std::string& sum = r.files.at("lake.sum");
            EXPECT_NEAR(torva_test::number_after(sum, "Final volume in overland lakes="), 280.0, 0.5)
                << tag << sum;
            EXPECT_LT(std::fabs(torva_test::number_after(sum, "Overall mass balance error =")), 1e-4)
                << tag << sum;
        }
    }
}
