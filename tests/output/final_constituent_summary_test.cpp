// The end-of-run constituent summaries fed with hand-set run totals: the
// layout of every block, the balance of each domain worked by hand, the
// additions to the mass out of the system and the running nutrient gain.
#include <gtest/gtest.h>

#include <string>

#include "output/output_steps.h"
#include "output/summary_fixture.h"
#include "support/golden_compare.h"

using namespace summary_test;

namespace
{

const torva_test::golden_tolerance exact{0.0, 0.0};

struct FinalConstituents : SummaryFixture {
    // The per-constituent run totals the blocks read, nc entries of 0.
    void grow_run_totals(int nc)
    {
        model_state& m = *s;
        for (checked_array<double>* a :
             {&m.OV_LAND_MASS_INIT, &m.soil_infil_mass,     &m.soil_gw_in_mass,      &m.soil_gw_out_mass,
              &m.soil_exfil_mass,   &m.soil_decay_mass,     &m.OV_UPTAKE_MASS,       &m.qbn_uptake_mass,
              &m.soil_mass_final,   &m.soil_mass_error,     &m.OV_MASS_INIT,         &m.OV_MASS_FINAL,
              &m.OV_POINT_MASS,     &m.OV_PRECIP_MASS,      &m.OV_EXFIL_MASS,        &m.OV_INFIL_MASS,
              &m.OV_MASS_OUT,       &m.OV_MASS_DECAY,       &m.OV_QLAT_MASS,         &m.OV_LAND_MASS_FINAL,
              &m.OV_MASS_ERROR,     &m.ov_qbn_gain_mass,    &m.ov_qbn_loss_mass,     &m.GLOBAL_MASS_INIT,
              &m.GLOBAL_MASS_FINAL, &m.GLOBAL_POINT_SOURCE, &m.global_precip_mass,   &m.GLOBAL_MASS_DECAY,
              &m.GLOBAL_GW_MASS,    &m.GLOBAL_MASS_OUT,     &m.GLOBAL_MASS_CON_ERROR})
            checked_array_grow(*a, nc);
    }

    // Two contaminants; the second has no mass anywhere. Three cells of
    // 100 m, the third under the one channel lake; two soil layers.
    void fill()
    {
        model_state& m = *s;
        const int nc = 2;
        cells(3, 100.0);
        m.num_constituents = nc;
        checked_array_grow(m.constituent_type, nc);
        m.constituent_type[1] = m.constituent_type[2] = 1;
        m.constituent_names = {"", "Atrazine", "Bromide"};
        m.con_any = m.soil_con_trans = m.ov_con_trans = m.chan_con_trans = 1;
        m.contam_table_read = m.water_table = m.stream_loss = m.chan_explicit = m.chan_lakes = 1;
        m.soil_static_conc = 1;
        m.num_lakes = 1;
        m.lake_mask.assign(3, 0);
        m.lake_mask[3] = 1;
        m.calc_loss.assign(1, 0);
        grow_run_totals(nc);
        for (dvec* v : {&m.chan_point_mass_total, &m.chan_ov_mass_total, &m.chan_gw_mass_total,
                        &m.chan_outlet_flux_total, &m.chan_decay_mass_total, &m.chan_final_dissolved,
                        &m.chan_contam_error, &m.chan_to_lake_mass_total, &m.lake_chan_exchange_total,
                        &m.lake_outlet_mass_total, &m.lake_point_mass_total, &m.lake_ov_mass_total,
                        &m.lake_precip_mass_total, &m.lake_gw_mass_total, &m.lake_decay_mass_total,
                        &m.lake_final_mass_run})
            v->assign(nc, 0.0);
        checked_array_grow(m.chan_initial_mass_total, nc);
        checked_array_grow(m.lake_initial_mass_total, nc);

        // Soil: in 10 + 4 + 1 = 15; out 9 (final, measured) + 1.5 + 0.5
        // + 2 + 1.5 = 14.5.
        m.soil_con_layers = 2;
        matrix_stack_add(m.soil_mass, nc, 0.0, 3, 2);
        m.soil_mass.table[1][1][1] = 1000.0;
        m.soil_mass.table[1][2][2] = 5000.0;
        m.soil_mass.table[1][3][1] = 3000.0;
        m.soil_mass_final[1] = 99.0; // measured afresh
        m.OV_LAND_MASS_INIT[1] = 10.0;
        m.soil_infil_mass[1] = 4.0;
        m.soil_gw_in_mass[1] = 1.0;
        m.soil_gw_out_mass[1] = 1.5;
        m.soil_exfil_mass[1] = 0.5;
        m.soil_decay_mass[1] = 2.0;
        m.OV_UPTAKE_MASS[1] = 1.5;

        // Overland: final dissolved 0.2 + 0.8 (the lake cell does not
        // count), land 2; in 3 + 2 + 5 + 0.5 + 1.5 = 12; out 4 + 1 + 1 + 4
        // + 1.5 = 11.5 (the outlet flux goes to the streams).
        row_array_add_rows(m.ov_conc, nc, 3);
        row_array_add_rows(m.ov_mass, nc, 3);
        row_array_add_rows(m.land_mass, nc, 3);
        m.ov_conc[1][1] = 2.0;
        m.ov_conc[1][2] = 4.0;
        m.ov_conc[1][3] = 100.0;
        m.ov_depth[1] = 0.01;
        m.ov_depth[2] = 0.02;
        m.ov_depth[3] = 0.5;
        for (int j = 1; j <= 3; ++j)
            m.ov_mass[1][j] = m.ov_conc[1][j] * m.ov_depth[j] * 100.0 * 100.0;
        m.land_mass[1][1] = 500.0;
        m.land_mass[1][2] = 1500.0;
        m.OV_MASS_FINAL[1] = 77.0; // measured afresh
        m.OV_POINT_MASS[1] = 3.0;
        m.OV_MASS_INIT[1] = 2.0;
        m.OV_PRECIP_MASS[1] = 5.0;
        m.OV_EXFIL_MASS[1] = 0.5;
        m.OV_INFIL_MASS[1] = 4.0;
        m.OV_MASS_DECAY[1] = 1.0;
        m.OV_QLAT_MASS[1] = 4.0;
        m.OV_MASS_OUT[1] = 0.25;
        m.lake_ov_mass_total[1] = 1.5;

        // Channels: in 1 + 2 + 4 + 0.5 + 1 = 8.5; out 3 + 2 + 1.5 + 0.5 + 1 = 8.
        m.chan_point_mass_total[1] = 1.0;
        m.chan_initial_mass_total[1] = 2.0;
        m.chan_ov_mass_total[1] = 4.0;
        m.chan_gw_mass_total[1] = 0.5;
        m.lake_outlet_mass_total[1] = 1.0;
        m.chan_outlet_flux_total[1] = 3.0;
        m.chan_final_dissolved[1] = 2.0;
        m.chan_to_lake_mass_total[1] = 1.5;
        m.lake_chan_exchange_total[1] = 0.5;
        m.chan_decay_mass_total[1] = 1.0;

        // Lake: in 6 + 1.5 + 0.5 + 1.5 + 0.5 + 0.5 + 0.25 = 10.75; out 1 +
        // 7.75 + 1.75 = 10.5.
        m.lake_initial_mass_total[1] = 6.0;
        m.lake_point_mass_total[1] = 0.5;
        m.lake_precip_mass_total[1] = 0.5;
        m.lake_gw_mass_total[1] = 0.25;
        m.lake_final_mass_run[1] = 7.75;
        m.lake_decay_mass_total[1] = 1.75;
        row_array_add_rows(m.lake_mass, nc, 1);
        row_array_add_rows(m.lake_conc, nc, 1);
        m.lake_mass[1][1] = 7750.0;
        m.lake_conc[1][1] = 1.25;

        // Global: the lakes and channels left 9.75; the soil adds 9, the
        // water 1. In 20 + 4.5 + 5.5 + 1 (soil from groundwater) = 31; out
        // 4.5 + 0.75 (groundwater loss) + 19.75 + 5.75 = 30.75. The loss is
        // printed as a flux of -0.75 and is not part of the mass out (4.5).
        m.GLOBAL_MASS_FINAL[1] = 9.75;
        m.GLOBAL_MASS_INIT[1] = 20.0;
        m.GLOBAL_POINT_SOURCE[1] = 4.5;
        m.global_precip_mass[1] = 5.5;
        m.GLOBAL_GW_MASS[1] = -0.75;
        m.GLOBAL_MASS_OUT[1] = 4.5;
        m.GLOBAL_MASS_DECAY[1] = 5.75;
    }
};

TEST_F(FinalConstituents, EveryBlockAndItsBalance)
{
    fill();
    write_final_constituent_summary(*s);
    const model_state& m = *s;
    EXPECT_DOUBLE_EQ(m.soil_mass_final[1], 9.0);
    EXPECT_NEAR(m.soil_mass_error[1], 0.5 / 15.0 * 100.0, 1e-12);
    EXPECT_DOUBLE_EQ(m.OV_MASS_FINAL[1], 1.0);
    EXPECT_DOUBLE_EQ(m.OV_LAND_MASS_FINAL[1], 2.0);
    EXPECT_NEAR(m.OV_MASS_ERROR[1], 0.5 / 12.0 * 100.0, 1e-12);
    EXPECT_NEAR(m.chan_contam_error[1], 0.5 / 8.5 * 100.0, 1e-12);
    EXPECT_DOUBLE_EQ(m.GLOBAL_MASS_FINAL[1], 19.75);
    EXPECT_DOUBLE_EQ(m.GLOBAL_MASS_OUT[1], 4.5);
    EXPECT_NEAR(m.GLOBAL_MASS_CON_ERROR[1], 0.25 / 31.0 * 100.0, 1e-12);
    // No input at all: every error is 0, not a division by zero.
    for (double e :
         {m.soil_mass_error[2], m.OV_MASS_ERROR[2], m.chan_contam_error[2], m.GLOBAL_MASS_CON_ERROR[2]})
        EXPECT_EQ(e, 0.0);
    const std::string text = summary();
    EXPECT_TRUE(holds(text, "Contam mass balance error               2.3256 percent \n \n")) << text;
    EXPECT_TRUE(torva_test::matches_golden("final_constituents.golden", text, exact));
}

// Mass the routing took from dried or negative nodes (0.5) and from a
// negative lake (0.25) leaves the channel, lake and global balances as
// booked removals: they then close exactly, or as far as the rest of the
// hand-set totals let them (global 31 in, 30.75 + 0.75 out).
TEST_F(FinalConstituents, RemovedMassIsBookedInTheRunBalances)
{
    fill();
    model_state& m = *s;
    for (dvec* v : {&m.chan_clip_mass_total, &m.lake_clip_mass_total})
        v->assign(2, 0.0);
    m.chan_clip_mass_total[1] = 0.5;
    m.lake_clip_mass_total[1] = 0.25;
    write_final_constituent_summary(m);
    EXPECT_EQ(m.chan_contam_error[1], 0.0);
    EXPECT_NEAR(m.GLOBAL_MASS_CON_ERROR[1], -0.5 / 31.0 * 100.0, 1e-12);
    const std::string text = summary();
    EXPECT_TRUE(holds(text, "Removed at dry or neg. nodes            0.50 \n")) << text;
    EXPECT_TRUE(holds(text, "Removed when negative                   0.25 \n \n"
                            "Contam mass balance error               0.0000 percent"))
        << text;
    EXPECT_TRUE(holds(text, "Removed in channels and lakes           0.75 \n")) << text;
}

TEST_F(FinalConstituents, InfiltrationLeavesTheSystemOnlyWithoutSoilTransport)
{
    struct soil_case {
        int soil_con_trans;
        double mass_out, mass_final;
    };
    // Without the soil, the infiltration (4) leaves the system and the land
    // mass (2) stays in it in place of the soil mass (9).
    for (const soil_case c : {soil_case{1, 4.5, 19.75}, soil_case{0, 8.5, 12.75}}) {
        SCOPED_TRACE(c.soil_con_trans);
        SetUp();
        fill();
        s->soil_con_trans = c.soil_con_trans;
        const std::string text = written_by([&] { write_final_constituent_summary(*s); });
        EXPECT_DOUBLE_EQ(s->GLOBAL_MASS_OUT[1], c.mass_out);
        EXPECT_DOUBLE_EQ(s->GLOBAL_MASS_FINAL[1], c.mass_final);
        char line[80];
        std::snprintf(line, sizeof line, "Total mass out of system      %14.2lf \n \n", c.mass_out);
        EXPECT_TRUE(holds(text, line)) << text;
        EXPECT_EQ(holds(text, "Soil Contaminant Transport Summary \n"), c.soil_con_trans == 1);
    }
}

TEST_F(FinalConstituents, EachNutrientPrintsItsOwnKineticGain)
{
    // Two nutrient water species whose surface and channel gains exceed
    // their losses by 1 and 2 kg print 1 and 2, each its own gain.
    model_state& m = *s;
    const int nc = 2;
    cells(1, 10.0);
    m.num_constituents = nc;
    m.con_any = m.nutrients = 1;
    checked_array_grow(m.constituent_type, nc);
    m.constituent_type[1] = m.constituent_type[2] = 2;
    for (checked_array<double>* a :
         {&m.ov_qbn_gain_mass, &m.ov_qbn_loss_mass, &m.GLOBAL_MASS_INIT, &m.GLOBAL_MASS_FINAL,
          &m.GLOBAL_POINT_SOURCE, &m.global_precip_mass, &m.GLOBAL_MASS_DECAY, &m.GLOBAL_GW_MASS,
          &m.GLOBAL_MASS_OUT, &m.GLOBAL_MASS_CON_ERROR, &m.OV_INFIL_MASS, &m.OV_EXFIL_MASS, &m.OV_MASS_FINAL,
          &m.OV_LAND_MASS_FINAL})
        checked_array_grow(*a, nc);
    m.chan_qbn_gained_total.assign(nc, 0.0);
    m.chan_qbn_lost_total.assign(nc, 0.0);
    m.ov_qbn_gain_mass[1] = 1.5;
    m.ov_qbn_loss_mass[1] = 1.0;
    m.chan_qbn_gained_total[1] = 0.75;
    m.chan_qbn_lost_total[1] = 0.25;
    m.ov_qbn_gain_mass[2] = 2.0;
    m.chan_qbn_gained_total[2] = 1.0;
    m.chan_qbn_lost_total[2] = 1.0;
    write_final_constituent_summary(m);
    const std::string text = summary();
    const std::size_t second = text.find("Global Summary for", text.find("Global Summary for") + 1);
    ASSERT_NE(second, std::string::npos) << text;
    EXPECT_TRUE(holds(text.substr(0, second), "QBN gain/loss                           1.00 \n")) << text;
    EXPECT_TRUE(holds(text.substr(second), "QBN gain/loss                           2.00 \n")) << text;
    // The kinetics are the only terms: in 1.5 + 0.75, out 1 + 0.25.
    EXPECT_NEAR(m.GLOBAL_MASS_CON_ERROR[1], 1.0 / 2.25 * 100.0, 1e-12);
}

// Sediment-bound constituents with channels: the land's attached mass
// includes what channel cells' deposits hold for the channels, it books the
// attached inflow to the streams, and the channel block prints its attached
// lines (the exchange as the attached phase sees it).
TEST_F(FinalConstituents, AttachedLinesWithChannels)
{
    fill();
    model_state& m = *s;
    m.sediment_contam = 1;
    for (checked_array<double>* a :
         {&m.ov_sed_source_mass, &m.sed_out_mass, &m.soil_sed_mass, &m.ov_sed_attached_mass})
        checked_array_grow(*a, 2);
    for (dvec* v : {&m.chan_qlat_mass_total, &m.chan_attached_final, &m.chan_sed_exchange_total,
                    &m.chan_outlet_mass_total})
        v->assign(2, 0.0);
    row_array_add_rows(m.sed_con_chan_deposit, 2, 3);
    m.sed_con_chan_deposit[1][2] = 250.0;
    m.chan_qlat_mass_total[1] = 1.25;
    m.chan_attached_final[1] = 0.5;
    m.chan_sed_exchange_total[1] = 0.5;
    m.chan_outlet_mass_total[1] = 0.25;
    // The lake's water gave 0.25 kg to its sediment, which closes the lake
    // balance (in 10.75, out 10.5); the sediment took 0.5 in from the land
    // and the ditch and holds or laid down 0.75.
    for (dvec* v : {&m.OV_LAKE_SED_CONTAM_MASS, &m.CHAN_LAKE_SED_CONTAM_MASS, &m.LAKE_SED_CONTAM_SOURCE_MASS,
                    &m.LAKE_SETTLED_SED_MASS, &m.lake_attached_final})
        v->assign(2, 0.0);
    m.OV_LAKE_SED_CONTAM_MASS[1] = 0.125;
    m.CHAN_LAKE_SED_CONTAM_MASS[1] = 0.375;
    m.LAKE_SED_CONTAM_SOURCE_MASS[1] = -0.25;
    m.LAKE_SETTLED_SED_MASS[1] = 0.5;
    m.lake_attached_final[1] = 0.25;
    write_final_constituent_summary(m);
    EXPECT_DOUBLE_EQ(m.ov_sed_attached_mass[1], 0.25);
    EXPECT_DOUBLE_EQ(m.GLOBAL_MASS_FINAL[1], 20.0); // 19.75 and the deposits' 0.25
    const std::string text = summary();
    EXPECT_TRUE(holds(text, "Attached to susp sediments              0.25 \n"
                            "Attached entering streams               1.25 \n\n"))
        << text;
    EXPECT_TRUE(holds(text, "Attached\n"
                            "Lateral flow into channels              1.25 \n"
                            "Final suspended                         0.50 \n"
                            "Exchange with dissolved                -0.50 \n"
                            "Exiting outlet                          0.25 \n"
                            "Attached entering lakes                 0.38 \n\n"))
        << text;
    EXPECT_FALSE(holds(text, "Attached exiting watershed")) << text;
    const std::string lake =
        text.substr(text.find("Lake Contaminant Transport Summary for Constituent     1"));
    EXPECT_TRUE(holds(lake, "Exchange with sediment                 -0.25 \n \n"
                            "Contam mass balance error               0.0000 percent \n \n"
                            "Attached\n"
                            "Overland inflow                         0.12 \n"
                            "Channel inflow                          0.38 \n"
                            "Exchange with dissolved                 0.25 \n"
                            "Settled                                 0.50 \n"
                            "Final suspended                         0.25 \n \n"))
        << lake;
}

// The nutrient slots hold a water species and a soil pool of different
// species: the infiltrated nitrate of slot 2 goes to the soil nitrate pool
// in slot 4, the soil organic active phosphorus of slot 11 gives 0.35 kg to
// the organic phosphorus water of slot 5, and the nitrite of slot 1,
// which has no pool, leaves with the soil water. Each slot's run balance
// closes with these moves; the soil-only pools (slots 10 and 11) are titled
// by their pools.
TEST_F(FinalConstituents, NutrientMassMovingBetweenSlotsBalancesEachSlot)
{
    model_state& m = *s;
    const int nc = 11;
    cells(1, 10.0);
    m.num_constituents = nc;
    m.con_any = m.nutrients = m.soil_con_trans = m.ov_con_trans = 1;
    checked_array_grow(m.constituent_type, nc);
    for (int k = 1; k <= nc; ++k)
        m.constituent_type[k] = k <= 9 ? 2 : 3;
    m.first_qbn_constituent = 1;
    grow_run_totals(nc);
    m.soil_con_layers = 1;
    matrix_stack_add(m.soil_mass, nc, 0.0, 1, 1);
    row_array_add_rows(m.ov_mass, nc, 1);
    row_array_add_rows(m.soil_con_inflow, nc, 1);

    // Nitrate water: 5 + 1 of rain, 2 infiltrated, 4 left.
    m.GLOBAL_MASS_INIT[2] = m.OV_MASS_INIT[2] = 5.0;
    m.global_precip_mass[2] = m.OV_PRECIP_MASS[2] = 1.0;
    m.OV_INFIL_MASS[2] = 2.0;
    m.ov_mass[2][1] = 4000.0;
    // Soil nitrate: 3 + the 2, of which 0.5 not yet taken by the soil.
    m.GLOBAL_MASS_INIT[4] = m.OV_LAND_MASS_INIT[4] = 3.0;
    m.soil_infil_mass[4] = 1.5;
    m.soil_con_inflow[4][1] = 500.0;
    m.soil_mass.table[4][1][1] = 4500.0;
    // Soil organic active phosphorus 1.1, less 0.25 given to the water of
    // slot 5 and 0.1 given since, which neither side has taken yet (the
    // pool still holds it).
    m.GLOBAL_MASS_INIT[11] = m.OV_LAND_MASS_INIT[11] = 1.1;
    m.qbn_uptake_mass[11] = 0.25;
    m.soil_mass.table[11][1][1] = 850.0;
    m.OV_UPTAKE_MASS[5] = 0.25;
    m.ov_mass[5][1] = 250.0;
    row_array_add_rows(m.soil_exch_cell_mass, nc, 1);
    row_array_add_rows(m.ov_soil_exch_mass, nc, 1);
    m.soil_exch_cell_mass[5][1] = 100.0;
    m.ov_soil_exch_mass[11][1] = 100.0;
    // Nitrite has no soil pool: its 0.5 infiltrated leaves the system.
    m.GLOBAL_MASS_INIT[1] = m.OV_MASS_INIT[1] = 2.0;
    m.OV_INFIL_MASS[1] = 0.5;
    m.ov_mass[1][1] = 1500.0;

    write_final_constituent_summary(m);
    EXPECT_DOUBLE_EQ(m.GLOBAL_MASS_FINAL[2], 4.0);
    EXPECT_DOUBLE_EQ(m.GLOBAL_MASS_FINAL[4], 5.0);
    EXPECT_DOUBLE_EQ(m.GLOBAL_MASS_FINAL[5], 0.35);
    EXPECT_DOUBLE_EQ(m.GLOBAL_MASS_FINAL[11], 0.75);
    EXPECT_DOUBLE_EQ(m.GLOBAL_MASS_OUT[1], 0.5);
    EXPECT_DOUBLE_EQ(m.GLOBAL_MASS_OUT[2], 0.0);
    for (int k = 1; k <= nc; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(m.GLOBAL_MASS_CON_ERROR[k], 0.0, 1e-12);
        EXPECT_NEAR(m.soil_mass_error[k], 0.0, 1e-12);
        EXPECT_NEAR(m.OV_MASS_ERROR[k], 0.0, 1e-12);
    }
    const std::string text = summary();
    for (const char* title : {"Soil Constituent Transport Summary for Nitrate (NO3-) \n",
                              "Contaminant Transport Global Summary for Nitrate (NO3-) \n",
                              "Contaminant Transport Global Summary for Mineral Stable Phosphorus \n",
                              "Contaminant Transport Global Summary for Organic Active Phosphorus \n"})
        EXPECT_TRUE(holds(text, title)) << title << text;
    // Every global block has its title.
    const std::string global = text.substr(text.find("Global Transport Summaries"));
    std::size_t blocks = 0, titles = 0;
    for (std::size_t at = 0; (at = global.find("Amounts are total", at)) != std::string::npos; ++at)
        ++blocks;
    for (std::size_t at = 0; (at = global.find("Global Summary for", at)) != std::string::npos; ++at)
        ++titles;
    EXPECT_EQ(blocks, static_cast<std::size_t>(nc));
    EXPECT_EQ(titles, blocks);
}

} // namespace
