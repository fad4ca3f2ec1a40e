// Layout of the event summary: golden files of the full summary, of the
// constituent and of the sediment sections, made from small synthetic
// states, and the rules of the warnings block and the dot-leader lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "output/summary_fixture.h"
#include "output/summary_writers.h"
#include "support/golden_compare.h"

using namespace summary_test;

namespace
{

// Both tolerances are zero, so a golden comparison passes only when every figure in the written
// text matches the stored file exactly. Any change of width, rounding or line order fails it.
const torva_test::golden_tolerance exact{0.0, 0.0};

struct EventSummaryLayout : SummaryFixture {
    // Distinct values whose pairwise sums (and so differences) all differ
    // (2pk + k^2 mod p, a Sidon set for k < p), so that a line printing the
    // wrong field, or the wrong pair of fields, shows.
    int drawn = 0;
    // Each call returns the next member of the set, the counter k running from 1. k = 1 gives 0.25
    // * (802 + 1) = 200.75, k = 2 gives 0.25 * (1604 + 4) = 402, and k = 3 gives 603.75. The
    // factor 0.25 keeps every value a multiple of a quarter, so the hand-worked sums below stay
    // exact in binary. The counter belongs to the fixture, so each test draws from k = 1 and its
    // values depend on the order of its calls.
    double value()
    {
        constexpr int p = 401;
        ++drawn;
        // The pairwise-sum property holds only for k below 401, so a test that draws a 401st value
        // fails here instead of reusing sums.
        EXPECT_LT(drawn, p) << "more values than the set holds";
        return 0.25 * (2.0 * p * drawn + (drawn * drawn) % p);
    }

    // Grows the array to n and fills indices 1 to n; index 0 is not written.
    void fill(checked_array<double>& a, int n)
    {
        checked_array_grow(a, n);
        for (int i = 1; i <= n; ++i)
            a[i] = value();
    }
    // Unlike the checked-array overload, this loop writes indices 0 through n, so slot 0 also gets
    // a distinct value and n + 1 values are drawn.
    void fill(dvec& v, int n)
    {
        v.assign(n, 0.0);
        for (int i = 0; i <= n; ++i)
            v[i] = value();
    }
    // Writes every row from 0 to rows and every column from 0 to cols, row by row, drawing (rows +
    // 1) * (cols + 1) values; the sediment test's fill(..., 1, 3) thus draws eight.
    void fill(dmat& m, int rows, int cols)
    {
        m.assign(rows, cols, 0.0);
        for (int i = 0; i <= rows; ++i)
            for (int j = 0; j <= cols; ++j)
                m[i][j] = value();
    }
};

} // namespace

// Turns on nearly every switch the summary reads, so this one golden file fixes the layout of each
// optional block at once.
TEST_F(EventSummaryLayout, LongTermEventWithEveryBlock)
{
    model_state& m = *s;
    m.long_term = 1;
    m.event_num = 2;
    m.event_start_julian = 2451545.25;
    m.current_time = 2451546.5;
    m.event_year = 2000, m.event_month = 1, m.event_day = 2, m.event_hour = 6, m.event_minute = 5;
    m.gmt = -6.0;
    m.hmet_samson = 1;
    m.hmet_station = "ABC123";
    const int first[4] = {1999, 12, 31, 0}, last[4] = {2000, 2, 1, 23};
    for (int k = 0; k < 4; ++k) {
        m.hmet_data_start[k] = first[k];
        m.hmet_last_date[k] = last[k];
    }
    m.hmet_repaired = 3;
    m.et_calc_penman = 1;
    m.precip_file_on = 1;
    m.rain_thiessen = 1;
    m.timestep = 30.0;
    m.init_avg_moisture = 0.25;
    m.rain_steps = 40;
    m.rain_start_min = 10.5;
    m.event_peak_q = 12.5;
    m.peak_q_time = 2451545.75;
    const int peak[6] = {2000, 1, 2, 18, 3, 7};
    for (int k = 0; k < 6; ++k)
        m.peak_q_date[k] = peak[k];

    m.chan_explicit = 1, m.chan_lakes = 1, m.lake_gw_exchange = 1, m.storm_sewer = 1, m.tile_drains = 1;
    m.ov_boundary = 1, m.stream_loss = 1, m.soil_water_acct = 1, m.inf_richards = 1, m.gw_simulation = 1;
    m.cards.xy_in.num_gw_points = 2;
    // Each volume gets its own member of the set times 100, so a summary line that prints the
    // wrong volume, or sums the wrong pair, changes a figure in the golden file. The draws follow
    // this list's order, so reordering the list changes every later value.
    double* volumes[] = {
        &m.lake_initial_volume,
        &m.init_surface_vol,
        &m.init_chan_vol,
        &m.superlink_initial_volume,
        &m.snow_initial_volume,
        &m.rain_vol,
        &m.interception_event,
        &m.et_volume_event,
        &m.infil_vol,
        &m.event_exfil_vol,
        &m.event_outflow_vol,
        &m.recharge_volume_event,
        &m.lateral_inflow_total,
        &m.lateral_net_event_b,
        &m.lateral_in_event,
        &m.lateral_in_event_b,
        &m.lateral_out_event,
        &m.lateral_out_event_b,
        &m.gw_to_chan_event,
        &m.chan_to_gw_event,
        &m.event_lake_rain_vol,
        &m.ov_to_lake_vol,
        &m.ov_from_lake_vol,
        &m.gw_to_lake_event,
        &m.lake_to_gw_event,
        &m.stream_point_source_event,
        &m.stream_point_sink_event,
        &m.lake_point_source_event,
        &m.lake_point_sink_event,
        &m.lake_evap_event,
        &m.evap_event,
        &m.ov_point_vol,
        &m.head_bc_out_event,
        &m.head_bc_in_event,
        &m.slope_bc_out_event,
        &m.discharge_bc_in_event,
        &m.discharge_bc_out_event,
        &m.discharge_bc_unmet_event,
        &m.superlink_ov_in_event,
        &m.superlink_to_ov_event,
        &m.superlink_to_chan_event,
        &m.gw_to_tile_event,
        &m.lake_final_volume,
        &m.surface_vol,
        &m.chan_vol,
        &m.superlink_volume_remaining,
        &m.snow_final_volume,
        &m.event_mass_in,
        &m.event_mass_out,
        &m.ov_cleanup_vol_event,
        &m.infil_volume_event,
        &m.soil_initial_volume_event,
        &m.soil_final_volume,
        &m.exfil_vol_event_start,
        &m.exfil_vol_total,
        &m.gw_to_unsat_event,
        &m.xy_gw_gain_event,
        &m.xy_gw_loss_event,
    };
    for (double* v : volumes)
        *v = value() * 100.0;
    // Makes this one volume negative, so the golden output also covers the layout of a negative
    // figure.
    m.lateral_out_event = -m.lateral_out_event;
    // As a fraction, 0.0234567 is 2.34567 percent, above the 2 percent limit the warnings test
    // probes. By that test's rule the mass conservation warning belongs in this golden file.
    m.mass_error_pct = 0.0234567;
    m.final_avg_moisture = 0.3125;
    m.richards_error_pct = 0.125;
    m.event_cell_count = 120;
    m.richards_nodes_end = 118;
    // As in the warnings test, this adds the look-up table depth warning to the block.
    m.xsec_range_flag = 1;

    m.in_hyd_location_given = 1, m.in_gwflux_location_given = 1, m.in_celldepdis_location_given = 1;
    m.trapezoid_sections = 1, m.lookup_sections = 1, m.lookup_table_read = 1, m.interception = 1;
    m.roughness_given = 1, m.moisture_given = 1, m.reten_depth_given = 1;
    m.map_freq_steps = 120, m.hyd_freq_steps = 2;
    m.map_dataset = 1, m.map_binary = 1, m.depth = 1, m.discharge = 1, m.chan_discharge_given = 1;
    m.dis_rain = 1, m.inf_depth_map = 1, m.chan_depth_given = 1;
    m.superlink_junc_flow_given = 1, m.superlink_node_flow_given = 1;

    write_event_summary(m);
    EXPECT_TRUE(torva_test::matches_golden("event_summary_long_term.golden", summary(), exact));
}

// A plain event run whose volumes close: rain 450 = outflow 424.47 + surface 25.53. In and out are
// both 450 and the error is 0, and the optional blocks of the long-term test stay off.
TEST_F(EventSummaryLayout, EventRunWithUniformRain)
{
    model_state& m = *s;
    m.event_year = 2000, m.event_month = 1, m.event_day = 1, m.event_hour = 12, m.event_minute = 0;
    m.precip_unif = 1;
    m.rain_intensity = 50.0;
    m.rain_duration = 90.0;
    m.timestep = 5.0;
    m.rain_steps = 1080;
    m.rain_start_min = 5.0 / 60.0;
    m.rain_vol = 450.0;
    m.event_outflow_vol = 424.47;
    m.surface_vol = 25.53;
    m.event_mass_in = 450.0;
    m.event_mass_out = 450.0;
    m.mass_error_pct = 0.0;
    m.manning_n_given = 1;
    m.map_type_grids = 1;
    m.map_freq_steps = 720;
    m.hyd_freq_steps = 12;
    write_event_summary(m);
    EXPECT_TRUE(torva_test::matches_golden("event_summary_event_run.golden", summary(), exact));
}

TEST_F(EventSummaryLayout, WarningsBlock)
{
    const std::string heading = "THE FOLLOWING WARNINGS ARE GIVEN:\n";
    const std::string mass =
        "-Mass conservation error (absolute) is larger than typical values (<2 percent).\n"
        " This indicates a problem with your data set, or that you are using the model\n"
        " to simulate an extreme event which violates one or more assumptions made\n"
        " in the development of TORVA.  You should first check for errors in the\n"
        " channel inputs, including cross-sectional data.  A decrease in the model\n"
        " time step may also help alleviate this problem.\n\n";
    const std::string tables = "-Depths exceeded the range of look-up table X-section data.\n"
                               " This is usually a source of error, particularly near hydrograph peaks.\n";
    struct warning_case {
        const char* name;
        double error; // fraction
        int out_of_table;
        double left_on_surface; // of 100 m3 of rain
        std::string block;
    };
    // The first three cases probe the limit. An error of 0.02, exactly 2 percent, raises no
    // warning, while -0.02000001 does, so the test is on the absolute error and strictly above 2
    // percent. With 6 of the 100 m3 left on the surface, the span holds the heading alone. With no
    // rain, the error of -1 raises no mass warning.
    const warning_case cases[] = {
        {"nothing remarkable", 0.001, 0, 1.0, heading + "No Warnings.\n"},
        {"error of exactly 2 percent", 0.02, 0, 1.0, heading + "No Warnings.\n"},
        {"error just above 2 percent", -0.02000001, 0, 1.0, heading + mass},
        {"depths beyond the tables", 0.0, 1, 1.0, heading + tables},
        {"both", 0.5, 1, 1.0, heading + mass + tables},
        {"water left on the surface", 0.0, 0, 6.0, heading},
        {"no rain", -1.0, 0, 0.0, heading + "No Warnings.\n"},
    };
    for (const warning_case& c : cases) {
        SetUp();
        s->mass_error_pct = c.error;
        s->xsec_range_flag = c.out_of_table;
        // Rain is removed only in the case whose error is -1, the value the event close gives an
        // event that has no input.
        s->rain_vol = c.error == -1.0 ? 0.0 : 100.0;
        s->surface_vol = c.left_on_surface;
        write_event_summary(*s);
        const std::string text = summary();
        // The checked span runs from the heading up to the newline before the inputs heading, so
        // everything the block prints is compared exactly, trailing blank lines included.
        const std::size_t from = text.find(heading);
        const std::size_t to = text.find("\n THE FOLLOWING INPUTS WERE READ:\n");
        ASSERT_NE(from, std::string::npos) << c.name;
        EXPECT_EQ(text.substr(from, to - from), c.block) << c.name;
    }
}

TEST_F(EventSummaryLayout, DotLeaderLines)
{
    struct dot_case {
        const char* label;
        double value;
        dot_format format;
        int extra;
        const char* line;
    };
    // With extra = 1 a blank line follows the value, as the second case shows. The value is
    // right-aligned in its field, so its point stays in column 66 until the value outgrows the
    // field.
    const dot_case cases[] = {
        // 27 characters: 22 dots, four blanks, the point in column 66.
        {"Initial Mass in Soil Column", 5.5, dot_format::two_decimals, 0,
         "Initial Mass in Soil Column ......................              5.50\n"},
        {"Soil mass balance error", -0.125, dot_format::four_decimals, 1,
         "Soil mass balance error ..........................             -0.1250\n\n"},
        // 49 characters or more: no dots, only the blank.
        {"A label of forty-nine characters, which is long!!", 1.0, dot_format::two_decimals, 0,
         "A label of forty-nine characters, which is long!!               1.00\n"},
        // A value wider than its field: one blank before it.
        {"Big", 1.0e15, dot_format::two_decimals, 0,
         "Big .............................................. 1000000000000000.00\n"},
    };
    for (const dot_case& c : cases) {
        SetUp();
        // The line goes straight to the summary file's stream, and summary() reads back exactly
        // what this one call wrote.
        print_dot_line(s->summary_file.fp, c.label, c.value, c.format, c.extra);
        const std::string text = summary();
        EXPECT_EQ(text, c.line) << c.label;
        // The value's point stands in column 66 unless the value is wider
        // than its field.
        if (c.value < 1.0e12) {
            // Index 65 counts from 0, so this is column 66. The search stops at the first newline,
            // and none of these labels holds a point, so the last point found is the value's
            // decimal point after the dot leader.
            EXPECT_EQ(text.rfind('.', text.find('\n')), 65u) << c.label;
        }
    }
}

TEST_F(EventSummaryLayout, ConstituentSections)
{
    // A contaminant, a nutrient water constituent and a soil pool, with
    // every switch of the sections on and two channel lakes.
    model_state& m = *s;
    const int nc = 3;
    m.num_constituents = nc;
    checked_array_grow(m.constituent_type, nc);
    m.constituent_type[1] = 1;
    m.constituent_type[2] = 2;
    m.constituent_type[3] = 3;
    m.first_qbn_constituent = 2;
    // Only constituent 1 is given a name here.
    m.constituent_names.assign(2, "");
    m.constituent_names[1] = "Atrazine";
    m.soil_con_trans = m.ov_con_trans = m.chan_con_trans = 1;
    m.contam_table_read = m.nutrients = m.sediment_contam = m.water_table = 1;
    m.stream_loss = m.soil_static_conc = m.chan_explicit = m.chan_lakes = 1;
    m.num_lakes = 2;
    // Every soil and overland balance term gets three distinct values in this order. The hand
    // balance below uses the Atrazine (index 1) entries, so reordering the list changes those
    // figures and the golden file.
    for (checked_array<double>* a :
         {&m.event_soil_mass_init,   &m.event_soil_infil_mass,    &m.event_soil_gw_in_mass,
          &m.event_soil_gw_out_mass, &m.event_soil_decay_mass,    &m.event_soil_to_ov_mass,
          &m.event_soil_sed_mass,    &m.soil_mass_final,          &m.event_ov_to_soil_mass,
          &m.event_sed_out_mass,     &m.event_ov_sed_source_mass, &m.event_ov_qbn_loss_mass,
          &m.event_ov_qbn_gain_mass, &m.event_ov_mass_init,       &m.event_ov_decay_mass,
          &m.event_ov_uptake_mass,   &m.event_ov_infil_mass,      &m.event_ov_exfil_mass,
          &m.event_ov_qlat_mass,     &m.event_ov_mass_out,        &m.event_ov_point_mass,
          &m.event_ov_precip_mass,   &m.event_ov_land_mass,       &m.event_ov_neg_mass,
          &m.OV_MASS_FINAL,          &m.OV_LAND_MASS_FINAL,       &m.ov_sed_attached_mass,
          &m.ov_total_mass})
        fill(*a, nc);
    // The two error arrays are only sized here; write_event_quality_summary fills them, as the
    // check after the call shows.
    checked_array_grow(m.soil_mass_error, nc);
    checked_array_grow(m.OV_MASS_ERROR, nc);
    m.event_soil_sed_mass[2] = -m.event_soil_sed_mass[2]; // eroded: an output of the soil
    for (dvec* v : {&m.chan_point_mass_event,
                    &m.chan_initial_dissolved_event,
                    &m.chan_ov_mass_event,
                    &m.chan_gw_mass_event,
                    &m.chan_decay_mass_event,
                    &m.chan_final_dissolved,
                    &m.chan_outlet_flux_event,
                    &m.chan_outlet_mass_event,
                    &m.chan_to_lake_mass_event,
                    &m.chan_sed_exchange_event,
                    &m.chan_qlat_mass_event,
                    &m.chan_qbn_gained_event,
                    &m.chan_qbn_lost_event,
                    &m.chan_total_mass_event,
                    &m.chan_attached_final,
                    &m.lake_initial_dissolved_event,
                    &m.lake_final_dissolved_event,
                    &m.lake_ov_mass_event,
                    &m.lake_point_mass_event,
                    &m.lake_precip_mass_event,
                    &m.lake_gw_mass_event,
                    &m.lake_outlet_mass_event,
                    &m.lake_chan_exchange_event,
                    &m.lake_decay_mass_event,
                    &m.event_ov_lake_sed_contam_mass,
                    &m.event_chan_lake_sed_contam_mass,
                    &m.event_lake_sed_contam_source_mass})
        fill(*v, nc);
    m.chan_contam_error.assign(nc, 0.0);
    m.lake_contam_error.assign(nc, 0.0);
    // Two lakes per constituent. For each lake the loop draws a mass, scaled by 1000, and then a
    // concentration.
    row_array_add_rows(m.lake_mass, nc, 2);
    row_array_add_rows(m.lake_conc, nc, 2);
    for (int k = 1; k <= nc; ++k)
        for (int l = 1; l <= 2; ++l) {
            m.lake_mass[k][l] = value() * 1000.0;
            m.lake_conc[k][l] = value();
        }
    for (dvec* v : {&m.event_lake_settled_sed_mass, &m.lake_attached_final})
        fill(*v, nc);

    // The writer computes the balance errors as well as printing them, so the state is checked
    // after this call, not before.
    write_event_quality_summary(m, m.summary_file.fp);
    // The overland balance of Atrazine by hand. In: point source 12258.5 +
    // initial 8119.25 + precipitation 12853.5 + exfiltration 10500.5 + from
    // the soil 3272 + sediment source 6255.25 + negative mass set to zero
    // 14057 = 67316. Out: infiltration 9923.5 + final 14665.5 + decay
    // 8682.75 + to the soil 5068.5 + to the streams 11082 + to the lakes
    // 30891.25 = 80313.5. Error -12997.5 / 67316.
    EXPECT_NEAR(m.OV_MASS_ERROR[1], -12997.5 / 67316.0 * 100.0, 1e-9);
    const std::string text = summary();
    // The printed line rounds the overland error, -12997.5 / 67316 * 100, to four decimals:
    // -19.3082.
    EXPECT_TRUE(holds(text, "Dissolved mass balance error .....................            -19.3082\n"))
        << text;
    EXPECT_TRUE(torva_test::matches_golden("event_constituents.golden", text, exact));
}

TEST_F(EventSummaryLayout, ConstituentBalanceErrors)
{
    // Soil balance of nutrient pools under a water table: the exfiltration
    // of a pool's overland counterpart leaves the soil. With the first
    // nutrient constituent at 2, constituent 5 (position 3) maps to
    // position 1, constituent 3; constituent 4 (position 2) to itself.
    model_state& m = *s;
    const int nc = 5;
    m.num_constituents = nc;
    m.soil_con_trans = 1;
    m.water_table = 1;
    m.first_qbn_constituent = 2;
    checked_array_grow(m.constituent_type, nc);
    for (int i = 2; i <= nc; ++i)
        m.constituent_type[i] = 2;
    m.constituent_type[1] = 1;
    for (checked_array<double>* a :
         {&m.event_soil_mass_init, &m.event_soil_infil_mass, &m.event_soil_gw_in_mass,
          &m.event_soil_gw_out_mass, &m.soil_mass_final, &m.soil_mass_error, &m.event_ov_exfil_mass,
          &m.event_ov_to_soil_mass, &m.event_soil_to_ov_mass, &m.event_soil_decay_mass,
          &m.event_soil_sed_mass})
        checked_array_grow(*a, nc);
    // Every constituent starts with 100 and ends with 50, and the overland exfiltration of
    // constituent i is i. Which counterpart's exfiltration a balance subtracts therefore shows in
    // its error.
    for (int i = 1; i <= nc; ++i) {
        m.event_soil_mass_init[i] = 100.0;
        m.soil_mass_final[i] = 50.0;
        m.event_ov_exfil_mass[i] = i; // the counterpart's exfiltration
    }
    m.event_soil_mass_init[1] = 0.0; // no input: error 0
    m.soil_mass_final[1] = 5.0;

    write_event_quality_summary(m, m.summary_file.fp);
    // Index 0 is unused, and errors are percent of the initial mass. Constituents 2 and 3 lose
    // only the 50 left behind: (100 - 50) / 100 = 50 percent. Constituent 4 also loses its own
    // exfiltration of 4, giving 46, and constituent 5 loses the 3 of constituent 3, giving 47.
    // Constituent 1 has no initial mass and reports 0, although it ends with 5.
    const double expected[] = {0.0, 0.0, 50.0, 50.0, (100.0 - 54.0), (100.0 - 53.0)};
    for (int i = 1; i <= nc; ++i)
        EXPECT_NEAR(m.soil_mass_error[i], expected[i], 1e-12) << "constituent " << i;
    EXPECT_EQ(m.soil_mass_error.bad_index, 0);
}

TEST_F(EventSummaryLayout, SedimentSections)
{
    // Three size classes: 1 sand, 2 and 3 fine; class 3 never eroded. One
    // channel lake and the pipe network.
    model_state& m = *s;
    m.sed.soil_erosion = 1;
    m.ov_sed_scheme = 1;
    m.sed.num_sed = 3;
    m.chan_sed_on = 1;
    m.chan_lakes = 1;
    m.num_lakes = 1;
    m.storm_sewer = 1;
    m.sand.assign(3, 0);
    m.sand[1] = 1;
    m.ov_sed = std::make_unique<sediment_table>();
    m.ov_sed->class_tally.assign(3, sed_tally());
    // Only classes 1 and 2 get tallies; class 3 keeps a default tally, and the 0 percent line for
    // sediment 3 rests on that.
    for (int c = 1; c <= 2; ++c) {
        sed_tally& t = m.ov_sed->class_tally[c];
        // Erosion is stored negative, while the hand balance uses its magnitude, 200.75 for class
        // 1.
        t.eroded = -value();
        t.deposited = value() / 4.0;
        t.suspended = value() / 8.0;
        t.outlet = value() / 16.0;
    }
    // This is the vector overload, so index 0 takes a draw too. The channel total for class 1 is
    // the tenth draw, 2030, because the ninth went to index 0.
    fill(m.chan_sed_in_total, 3);
    fill(m.chan_sed_in_event, 3);
    fill(m.superlink_sed_in_event, 3);
    fill(m.superlink_sed_in_total, 3);
    fill(m.sed_vol_overland_to_lake, 1, 3);
    for (dmat* lake : {&m.SS_vol_overland_to_lake, &m.SS_vol_chan_to_lake, &m.SS_vol_lake_to_chan,
                       &m.SS_vol_lake_settled, &m.SS_vol_lake, &m.SS_conc_vol_lake, &m.SS_conc_lake})
        fill(*lake, 1, 3);
    fill(m.init_sed_vol_lake, 1);
    fill(m.event_lake_sand_in, 1);
    fill(m.event_lake_depo_in, 1);
    for (double* v : {&m.superlink_sed_water_event, &m.chan_sand_initial_event, &m.chan_sand_from_ov_event,
                      &m.chan_sand_out_event, &m.chan_sand_final, &m.chan_washload_initial_event,
                      &m.chan_washload_out_event, &m.chan_washload_peak_event, &m.chan_wash_final,
                      &m.lake_washload_in_event, &m.lake_washload_settled_event})
        *v = value();

    write_event_sediment_summary(m, m.summary_file.fp);
    // The class balances by hand: (eroded - accounted) / eroded. Sand (class
    // 1): 200.75 eroded; 100.5 deposited + 75.46875 suspended + 2030 into
    // channels + 4431.75 into the pipes over the run = 6637.71875. Fine
    // class 2 adds what went to the lakes: 1008.75 eroded; 303 + 176.96875
    // + 2235.75 + 5495.5 + 4643.5 = 12854.71875. Class 3 eroded nothing.
    const std::string text = summary();
    // For class 1: (200.75 - 6637.71875) / 200.75 = -32.064601, printed as -3206.4601 percent with
    // four decimals.
    EXPECT_TRUE(holds(text, "Mass balance error for sediment 1 -3206.4601 percent \n")) << text;
    EXPECT_TRUE(holds(text, "Mass balance error for sediment 2 -1174.3216 percent \n")) << text;
    // Class 3 eroded nothing, and its line still prints 0.0000 percent.
    EXPECT_TRUE(holds(text, "Mass balance error for sediment 3     0.0000 percent \n")) << text;
    EXPECT_TRUE(torva_test::matches_golden("event_sediment.golden", text, exact));
}
