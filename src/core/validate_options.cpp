// Rejects combinations of options the model cannot run, switches a few
// dependent options, and announces runs driven by the host environment.
#include <cstdio>

#include "core/error_state.h"
#include "core/model_state.h"
#include "core/report_unused_files.h"
#include "core/run_steps.h"

namespace {

void clear_green_ampt_flags(model_state& s)
{
    s.moisture_given = 0;
    s.conductivity_given = 0;
    s.capillary_given = 0;
    s.porosity_given = 0;
    s.pore_index_given = 0;
    s.residual_sat_given = 0;
}

// The first failing check stores its code; true when it stops here.
bool fail(int code)
{
    error_set(code);
    return true;
}

bool check_long_term(model_state& s)
{
    if (s.long_term && s.et_calc_penman && s.et_calc_deardorff) return fail(err_et_both);
    if (s.hmet_surfaways + s.hmet_samson + s.hmet_ktr >= 2) return fail(err_hmet_two_kinds);
    // Hourly grids and station records would both be taken for the hour's
    // weather, the grids' per-cell values never filled.
    if (s.hmet_ascii && s.hmet_surfaways + s.hmet_samson + s.hmet_ktr >= 1) {
        std::printf("Error: HMET_ASCII (hourly grids) and %s (station records) are both given: only one hourly "
                    "weather file may be given. Check your project file.\n",
                    s.hmet_ktr ? "HMET_KTR" : s.hmet_samson ? "HMET_SAMSON" : "HMET_SURFAWAYS");
        return fail(err_stop);
    }
    if (s.long_term && !s.et_calc_penman && !s.et_calc_deardorff) return fail(err_et_none);
    if (s.precip_file_on && s.precip_unif) return fail(err_rain_both);
    if (!s.precip_unif && !s.precip_file_on) return fail(err_no_precip);
    if (s.precip_unif && (s.rain_intensity == 0.0 || s.rain_duration == 0.0)) return fail(err_no_precip);
    if (!s.long_term) return false;
    // The seasonal factor is winter up to the spring month and from the fall
    // month: months out of that order would make nonsense of the year.
    if (s.seasonal_rs && s.seasonal_rs_spring > 0) {
        const int sp = s.seasonal_rs_spring, a = s.seasonal_rs_summer_start, b = s.seasonal_rs_summer_end,
                  f = s.seasonal_rs_fall;
        if (!(sp <= a && a <= b && b <= f && a >= 1 && f <= 12)) {
            std::printf("Error: the months of SEASONAL_RS must follow one another within the year: "
                        "SEASONAL_RS_SPRING %d, SEASONAL_RS_SUMMER_START %d, SEASONAL_RS_SUMMER_END %d and "
                        "SEASONAL_RS_FALL %d do not (spring <= summer start <= summer end <= fall, 1 to 12).\n",
                        sp, a, b, f);
            return fail(err_stop);
        }
    }
    if (!s.inf_redist && !s.inf_richards && !s.inf_layered_soil) return fail(err_lt_needs_redist);
    const int et_table = s.mapping_table_flags[mt_evapotranspiration];
    if (!s.albedo_given && !s.inf_richards && !et_table) return fail(err_lt_no_albedo);
    if (s.et_calc_penman && !s.inf_richards && !et_table) {
        if (!s.vheight_given) return fail(err_lt_no_veg_height);
        if (!s.tcoeff_given) return fail(err_lt_no_transmission);
        if (!s.canopy_given) return fail(err_lt_no_stomatal);
        // Layered soils take it from their soil table.
        if (!s.wilting_point_given && s.inf_redist) return fail(err_lt_no_wilting);
    }
    // The EVAPOTRANSPIRATION table stands for the wilting point grid but has
    // no column for it: without the grid or the GREEN_AMPT_INFILTRATION
    // table's column the soil columns give up water down to their residual.
    if (s.et_calc_penman && s.inf_redist && et_table && !s.cards.wilting_point_given &&
        !s.mapping_table_flags[mt_green_ampt_infiltration])
        std::printf("Warning: the EVAPOTRANSPIRATION table gives no wilting point, and neither WILTING_POINT nor the "
                    "GREEN_AMPT_INFILTRATION table does: the wilting point is 0 in every cell.\n");
    return false;
}

bool check_infiltration(model_state& s)
{
    if (s.inf_layered_soil) {
        if (s.green_ampt) return fail(err_ga_and_mlga);
        if (s.inf_redist) return fail(err_redist_and_mlga);
        if (s.inf_richards) return fail(err_ga_and_richards); // layered soil with Richards
        clear_green_ampt_flags(s);
    }
    if (s.inf_richards) {
        if (s.green_ampt) return fail(err_ga_and_richards2);
        if (s.inf_redist) return fail(err_redist_and_richards);
        if (s.inf_layered_soil) return fail(err_layered_and_richards);
        if (s.gw_simulation && s.aquifer_delta_z < 0.0) return fail(err_gw_no_vertical_size);
        // Without a retention model the columns would have no soil types and
        // no property refresh.
        if (s.richards_c_option != 1 && s.richards_c_option != 2) {
            std::fputs("Error: Richards infiltration needs its soil water retention model: give "
                       "RICHARDS_C_OPTION brooks or RICHARDS_C_OPTION havercamp\n",
                       stdout);
            return fail(err_stop);
        }
        clear_green_ampt_flags(s);
    }
    if (s.green_ampt && s.inf_redist) return fail(err_ga_and_redist);
    // The soil constituents live in the layers of the infiltration's soil
    // column: without one the top layer's concentration would read as no
    // mass, and the sorbed mass the sediment lays down would vanish.
    if (s.soil_con_trans && !(s.green_ampt || s.inf_redist || s.inf_layered_soil || s.inf_richards)) {
        std::fputs("Error: SOIL_CON_TRANS moves the constituents through the soil column of the infiltration, "
                   "but the run has none: give GREEN_AMPT, INF_REDIST, INF_LAYERED_SOIL or INF_RICHARDS, or "
                   "remove SOIL_CON_TRANS.\n",
                   stdout);
        return fail(err_stop);
    }
    return false;
}

bool check_groundwater(model_state& s)
{
    if (!s.gw_simulation) return false;
    const int gw_table = s.mapping_table_flags[mt_groundwater];
    if (s.gw_porosity_map && s.gw_unif_porosity) return fail(err_gw_porosity_both);
    if (!s.gw_porosity_map && !s.gw_unif_porosity && !gw_table) {
        error_set(err_gw_porosity_none);
        report_error(error_state);
    }
    if (s.gw_hycond_map && s.gw_unif_hycond) return fail(err_gw_ks_both);
    if (!s.gw_hycond_map && !s.gw_unif_hycond && !gw_table) {
        error_set(err_gw_ks_none);
        report_error(error_state);
    }
    if (s.sacramento) return fail(err_gw_and_sacramento);
    // The aquifer is solved only under a soil column that hands it water:
    // without one its heads, fixed heads and wells never move.
    if (!s.inf_redist && !s.inf_layered_soil && !s.inf_richards) {
        if (s.green_ampt)
            std::printf("Warning: GW_SIMULATION solves the aquifer only under the soil column of INF_REDIST, "
                        "INF_LAYERED_SOIL or INF_RICHARDS: with GREEN_AMPT its heads, fixed heads and wells stay "
                        "as WATER_TABLE gives them, as a static water table.\n");
        else
            std::printf("Warning: GW_SIMULATION solves the aquifer only under the soil column of INF_REDIST, "
                        "INF_LAYERED_SOIL or INF_RICHARDS: without an infiltration method the water table is not "
                        "read and every head stays 0 m.\n");
    }
    return false;
}

bool check_host_environment(model_state& s)
{
    if (s.qnt_mode) {
        std::printf("Running TORVA in QNT environment\n");
        if (!s.zebo_exchange) return fail(err_qnt_no_comodel);
        std::printf("TORVA will share data with ZEBO through file: %s\n", s.zebo_path.c_str());
        if (s.qnt_event_num) {
            std::printf("This is an event call of TORVA by QNT, qnt_event_num=%d\n", s.qnt_event_num_value);
            if (s.qnt_event_num_value < 0) return fail(err_qnt_event_num);
        }
        if (s.gw_simulation) return fail(err_qnt_gw);
    }
    if (s.zebo_exchange && !s.qnt_mode) return fail(err_zebo_without_qnt);
    // The co-run exchange knows these grids by name only: the model keeps
    // no erosivity, crop factor, net erosion or ET demand map to write or to
    // take back, so a project asking for one is refused rather than ignored.
    struct unexchanged {
        int given;
        const char* card;
        const char* way;
    };
    const unexchanged grids[] = {
        {s.erosivity_to_zebo, "EROSIVITY_TO_ZEBO", "write"},
        {s.crop_fact_to_zebo, "CROP_FACT_TO_ZEBO", "write"},
        {s.net_erosion_to_zebo, "NET_EROSION_TO_ZEBO", "write"},
        {s.erosivity_from_zebo, "EROSIVITY_FROM_ZEBO", "read"},
        {s.crop_fact_from_zebo, "CROP_FACT_FROM_ZEBO", "read"},
        {s.et_demand_from_zebo, "ET_DEMAND_FROM_ZEBO", "read"},
    };
    for (const unexchanged& g : grids) {
        if (!g.given) continue;
        std::printf("Error: TORVA cannot %s the ZEBO exchange grid of the %s card.\n"
                    "Remove the card from the project file.\n",
                    g.way, g.card);
        return fail(err_stop);
    }
    // An event of the host ends when the outlet recedes after the rain of a
    // precipitation file's event; uniform rain makes no such event, and the
    // run would never end.
    if (s.qnt_mode && !s.precip_file_on) {
        if (s.precip_unif)
            std::printf("Error: QNT runs the events of the precipitation file (PRECIP_FILE) one by one; with "
                        "PRECIP_UNIF the run has no event to end. Give PRECIP_FILE.\n");
        else
            std::printf("Error: QNT runs the events of the precipitation file (PRECIP_FILE) one by one; the "
                        "project gives none. Give PRECIP_FILE.\n");
        return fail(err_stop);
    }
    return false;
}

} // namespace

void validate_options(model_state& s)
{
    if (s.manning_n_given && s.roughness_given) {
        fail(err_roughness_both);
        return;
    }
    if (check_long_term(s) || check_infiltration(s)) return;
    // The implicit scheme: its drain and backwater initialisations, and
    // CHAN_PREISS, which selects it by name and would otherwise leave the
    // channel unrouted without a word.
    if (s.chan_drain_backwater || s.run.chan_route_type == 1) {
        fail(err_chan_preissmann);
        return;
    }
    if (s.chan_explicit && s.chan_mesh) {
        fail(err_chan_explicit_and_mesh);
        return;
    }
    if (s.chan_explicit && s.sed.soil_erosion) s.chan_sed_on = 1;
    // The sand grain size parts the sand classes from the wash load and sizes
    // the sand's settling: at 0 every class is sand that never moves.
    if (s.chan_sed_on && !(s.cards.sand_size > 0.0)) {
        std::printf("Error: channel sediment transport (CHAN_EXPLIC with SOIL_EROSION) needs SAND_SIZE, the grain "
                    "diameter (mm) of the channel sand: the classes finer than it are carried as wash load.\n");
        fail(err_stop);
        return;
    }
    // The sediment figures come from the channel's sediment routing: without
    // it every event (and every calibration trial) would score 0.
    if (s.optimize && s.optimize_sed && !s.chan_sed_on) {
        std::printf("Error: OPTIMIZE_SED takes the optimisation figures from the channel sediment, but the run "
                    "routes none: give CHAN_EXPLIC and SOIL_EROSION, or remove OPTIMIZE_SED.\n");
        fail(err_stop);
        return;
    }
    if (s.chan_discharge_given && !s.chan_explicit) {
        s.chan_discharge_given = 0;
        s.chan_discharge_output = 0;
    }
    // Files named for a process that is off would otherwise go unread, or
    // stay unwritten or empty, without a word.
    report_unused_files(s);
    // The outlet's held depth is read only under HEAD_BOUND: a project that
    // gives it and forgot the switch would route a free outlet without a word.
    if (!s.head_bound) {
        if (s.cards.bound_ts_given)
            std::printf("Warning: BOUND_TS is given without HEAD_BOUND: the outlet node is not held and the "
                        "series %s is not used.\n",
                        s.cards.bound_ts.c_str());
        else if (s.cards.bound_depth > 0.0)
            std::printf("Warning: BOUND_DEPTH is given without HEAD_BOUND: the outlet node is not held.\n");
    }
    // Both lumped stores take the water infiltrated on the grid as their
    // input: together they would each release it to the channels, twice
    // what infiltrated.
    if (s.sacramento && s.conceptual_gw) {
        std::printf("Error: SACRAMENTO and CONCEPTUAL_GW are both given: each store takes the water infiltrated "
                    "on the grid and releases it to the channels, so together they would release it twice. "
                    "Give one or the other.\n");
        fail(err_stop);
        return;
    }
    if (check_groundwater(s)) return;
    if (check_host_environment(s)) return;
    // Stream boundary points feed channel nodes: without channel routing
    // their discharges would go nowhere.
    if (s.cards.xy_in.num_st_points > 0 && !s.chan_explicit) {
        std::printf("Error: the stream xy boundary points of %s need channel routing (CHAN_EXPLIC).\n",
                    s.cards.xybdyinput_stflow_given ? "XYBDYINPUT_STFLOW" : "XYBDYINPUT_STTIMESERIES");
        fail(err_stop);
    }
}
