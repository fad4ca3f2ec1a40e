// The kinds of map output: their dataset ids and names, cards and grid
// words.
#include "output/map_kinds.h"

#include "core/model_state.h"

// For example, depth (kind 0) gets 1010 and swe (kind 14) gets 1024. Unlike the lookups below, the
// kind is not range-checked here.
int map_kind_object_id(int kind)
{
    return 1010 + kind;
}

const char* map_kind_dataset_name(int kind)
{
    // Indexed by the map_kind value, so the entries must stay in enum order; a kind outside 0..14
    // gets an empty name.
    static const char* const names[map_kind_count] = {
        "depth",
        "discharge",
        "rain",
        "infiltrated_depth",
        "infiltration_rate",
        "surface_moisture",
        "groundwater_head",
        "sediment_flux",
        "sediment_volume",
        "suspended_sediment_conc",
        "contaminant_conc",
        "flood_grid",
        "gw_recharge_cum",
        "gw_recharge_inc",
        "snow_water_equivalent",
    };
    return kind >= 0 && kind < map_kind_count ? names[kind] : "";
}

const char* map_kind_card(int kind)
{
    // In the same enum order as the names; an out-of-range kind yields an empty card.
    static const char* const cards[map_kind_count] = {
        "DEPTH",      "DISCHARGE",  "DIS_RAIN",        "INF_DEPTH",       "RATE_OF_INFIL",
        "SURF_MOIST", "GW_OUTPUT",  "MAX_SED_FLUX",    "NET_SED_VOLUME",  "VOL_SED_SUSP",
        "OV_CON_MAP", "FLOOD_GRID", "GW_RECHARGE_CUM", "GW_RECHARGE_INC", "SNOW_SWE_FILE",
    };
    return kind >= 0 && kind < map_kind_count ? cards[kind] : "";
}

const char* map_kind_grid_word(int kind)
{
    // Null at kinds 9, 10 and 11 (suspended sediment, contaminant concentration, flood). None of
    // these three is in grid_kinds, the list that write_grid_files and prepare_map_folders go
    // through.
    static const char* const words[map_kind_count] = {
        "depth",  "discharge", "rain",          "infdep",         "infrate",
        "smoist", "gw_head",   "max_sed_flux",  "net_sed_volume", nullptr,
        nullptr,  nullptr,     "gwrechargecum", "gwrechargeinc",  "swe",
    };
    return kind >= 0 && kind < map_kind_count ? words[kind] : nullptr;
}

map_kind_binding bind_map_kind(model_state& s, int kind)
{
    // The three sediment kinds are on only when soil erosion is switched on as well as their own
    // flag.
    const bool erosion = s.sed.soil_erosion != 0;
    switch (kind) {
    case map_kind_depth:
        return {s.depth != 0, &s.depth_name, &s.depth_map_file};
    case map_kind_discharge:
        return {s.discharge != 0, &s.discharge_name, &s.discharge_map_file};
    case map_kind_rain:
        return {s.dis_rain != 0, &s.dis_rain_name, &s.dis_rain_map_file};
    case map_kind_inf_depth:
        return {s.inf_depth_map != 0, &s.inf_depth_name, &s.inf_depth_map_file};
    case map_kind_inf_rate:
        return {s.rate_of_infil != 0, &s.rate_of_infil_name, &s.rate_of_infil_map_file};
    case map_kind_surf_moist:
        return {s.surf_moist != 0, &s.surf_moist_name, &s.surf_moist_map_file};
    case map_kind_gw_head:
        return {s.gw_output != 0, &s.gw_output_name, &s.gw_head_dataset_file};
    case map_kind_sed_flux:
        return {erosion && s.sed.max_sed_flux, &s.cards.max_sed_flux, &s.sed_flux_dataset_file};
    case map_kind_net_sed:
        return {erosion && s.sed.net_sed_volume, &s.cards.net_sed_volume, &s.net_sed_dataset_file};
    case map_kind_susp_sed:
        return {erosion && s.sed.vol_sed_susp, &s.cards.vol_sed_susp, &s.susp_sed_dataset_file};
    case map_kind_contam_conc:
        // The contaminant map needs both ov_con_map and ov_con_trans set.
        return {s.ov_con_map && s.ov_con_trans, &s.ov_con_map_name, &s.ov_con_map_file};
    case map_kind_flood:
        return {s.flood_grid != 0, &s.flood_grid_name, &s.flood_dataset_file};
    case map_kind_recharge_cum:
        return {s.gw_recharge_cum != 0, &s.gw_recharge_cum_name, &s.gw_recharge_cum_map_file};
    case map_kind_recharge_inc:
        return {s.gw_recharge_inc != 0, &s.gw_recharge_inc_name, &s.gw_recharge_inc_map_file};
    case map_kind_swe:
        // The snow kind is on when its card is given, and its output name is the card's own value.
        return {s.cards.snow_swe_file_given != 0, &s.cards.snow_swe_file, &s.swe_dataset_file};
    default:
        // An unknown kind gets on false with null prefix and dataset. Callers must test on before
        // following either pointer, as write_dataset_steps does through its short-circuit.
        return {};
    }
}
