// Outputs that would destroy what the user keeps: before the run opens
// anything for writing, every file it is to write is compared with the
// project file, with every file the cards name for reading, with every
// file read so far (the files that the mapping tables, time series and
// replacement lists name), with the files that the inputs name which the
// run reads only later (the radar grids of the rain file, the index maps
// the mapping tables declare, the maps of the aquatic environment file,
// the hourly weather grids), with the files that a calibration running the
// model keeps, and with the other outputs. The names are
// resolved as the run would resolve them, folders and symbolic links
// included, without opening anything for writing.
#include <cctype>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/error_state.h"
#include "core/file_rec.h"
#include "core/keep_caller_inputs.h"
#include "core/model_state.h"
#include "core/text_parse.h"
#include "hydromet/hmet_services.h"
#include "input/input_steps.h"
#include "input/inputs_named_in_files.h"

namespace
{

struct named_file {
    std::string what; // "card SUMMARY", or the process that writes a fixed name
    std::string name; // as given
    file_place place;
    bool fixed = false; // a name the run always writes (no card names it)
    std::string whose;  // an input: what it is in messages ("the input of card ELEVATION")
};

// Card slots of names, and of the flags that say a card was given.
using name_slot = std::string card_values::*;
using flag_slot = int card_values::*;

struct card_name {
    const char* card;
    name_slot name;
    flag_slot given; // null: the card was given when its name is not empty
};

// Cards that name files the run reads (or that the project names as its
// inputs, read or not).
const card_name input_cards[] = {
    {"WATERSHED_MASK", &card_values::watershed_mask, nullptr},
    {"ELEVATION", &card_values::elevation, nullptr},
    {"SOIL_TYPE_MAP", &card_values::soil_type_map, nullptr},
    {"SOIL_ERODABILITY", &card_values::soil_erodability, nullptr},
    {"CROP_MANAGEMENT", &card_values::crop_management, nullptr},
    {"CONSERVATION_PRACTICE", &card_values::conservation_practice, nullptr},
    {"SAND_MAP", &card_values::sand_map, nullptr},
    {"SILT_MAP", &card_values::silt_map, nullptr},
    {"SOIL_LAYER_INPUT_FILE", &card_values::soil_layer_input_file, nullptr},
    {"AQUIFER_BOTTOM", &card_values::aquifer_bottom, nullptr},
    {"LINKS", &card_values::links, nullptr},
    {"NODES", &card_values::nodes, nullptr},
    {"CHANNEL_INPUT", &card_values::channel_input, nullptr},
    {"MATERIALS", &card_values::materials, nullptr},
    {"SECTION_TABLE", &card_values::section_table, nullptr},
    {"OUT_WELL_LOCATION", &card_values::out_well_location, nullptr},
    {"OVERLAND_DEPTH_LOCATION", &card_values::overland_depth_location, nullptr},
    {"OVERLAND_WSE_LOCATION", &card_values::overland_wse_location, nullptr},
    {"CHAN_POINT_INPUT", &card_values::chan_point_input, nullptr},
    {"STREAM_CELL", &card_values::stream_cell, nullptr},
    {"OVERLAND_LAKE_FILE", &card_values::overland_lake_file, nullptr},
    {"GRID_PIPE", &card_values::grid_pipe, nullptr},
    {"ZENF_BASE_GRID", &card_values::zenf_base_grid, nullptr},
    {"ZENF_BASE_STREAM", &card_values::zenf_base_stream, nullptr},
    {"KZ_NODES_TO_SEGS", &card_values::kz_nodes_to_segs, nullptr},
    {"KZ_SEGMENT_MAP", &card_values::kz_segment_map, nullptr},
    {"CALIB_OBS_DATA", &card_values::calib_obs_data, nullptr},
    {"MAPPING_TABLE", &card_values::mapping_table, &card_values::mapping_table_given},
    {"ST_MAPPING_TABLE", &card_values::st_mapping_table, &card_values::st_mapping_table_given},
    {"ALBEDO", &card_values::albedo, &card_values::albedo_given},
    {"VHEIGHT", &card_values::vheight, &card_values::vheight_given},
    {"TCOEFF", &card_values::tcoeff, &card_values::tcoeff_given},
    {"CANOPY", &card_values::canopy, &card_values::canopy_given},
    {"WILTING_POINT", &card_values::wilting_point, &card_values::wilting_point_given},
    {"BOUND_TS", &card_values::bound_ts, &card_values::bound_ts_given},
    {"IN_SED_LOC", &card_values::in_sed_loc, &card_values::in_sed_loc_given},
    {"WATER_TABLE", &card_values::water_table, &card_values::water_table_given},
    {"IN_THETA_LOCATION", &card_values::in_theta_location, &card_values::in_theta_location_given},
    {"INITIAL_DEPTH", &card_values::initial_depth, &card_values::initial_depth_given},
    {"STORAGE_CAPACITY", &card_values::storage_capacity, &card_values::storage_capacity_given},
    {"INTERCEPTION_COEFF", &card_values::interception_coeff, &card_values::interception_coeff_given},
    {"ROUGHNESS", &card_values::roughness, &card_values::roughness_given},
    {"CONDUCTIVITY", &card_values::conductivity, &card_values::conductivity_given},
    {"CONTAM_MAP", &card_values::contam_map, &card_values::contam_map_given},
    {"CAPILLARY", &card_values::capillary, &card_values::capillary_given},
    {"POROSITY", &card_values::porosity, &card_values::porosity_given},
    {"PORE_INDEX", &card_values::pore_index, &card_values::pore_index_given},
    {"RESIDUAL_SAT", &card_values::residual_sat, &card_values::residual_sat_given},
    {"IN_HYD_LOCATION", &card_values::in_hyd_location, &card_values::in_hyd_location_given},
    {"IN_GWFLUX_LOCATION", &card_values::in_gwflux_location, &card_values::in_gwflux_location_given},
    {"IN_CELLDEPDIS_LOCATION", &card_values::in_celldepdis_location,
     &card_values::in_celldepdis_location_given},
    {"GW_FLUXBOUNDTABLE", &card_values::gw_fluxboundtable, &card_values::gw_fluxboundtable_given},
    {"GW_POROSITY_MAP", &card_values::gw_porosity_map, &card_values::gw_porosity_map_given},
    {"GW_HYCOND_MAP", &card_values::gw_hycond_map, &card_values::gw_hycond_map_given},
    {"OV_POINT_SOURCE", &card_values::ov_point_source, &card_values::ov_point_source_given},
    {"DIKE_MAP", &card_values::dike_map, &card_values::dike_map_given},
    {"LOWSPOT_FILE", &card_values::lowspot_file, &card_values::lowspot_file_given},
    {"READ_OV_HOTSTART", &card_values::ov_init_depth, &card_values::ov_init_depth_given},
    {"READ_SM_HOTSTART", &card_values::read_sm_hotstart, &card_values::read_sm_hotstart_given},
    {"OVERLAND_LAKE_MAP", &card_values::overland_lake_map, &card_values::overland_lake_map_given},
    {"SACRAMENTO", &card_values::sacramento, &card_values::sacramento_given},
    {"CONCEPTUAL_GW", &card_values::conceptual_gw, &card_values::conceptual_gw_given},
    {"STORM_SEWER", &card_values::storm_sewer, &card_values::storm_sewer_given},
    {"SUPERLINK_JUNC_LOCATION", &card_values::superlink_junc_location,
     &card_values::superlink_junc_location_given},
    {"SUPERLINK_NODE_LOCATION", &card_values::superlink_node_location,
     &card_values::superlink_node_location_given},
    {"NWSRFS_ELEV_SNOW", &card_values::nwsrfs_elev_snow, &card_values::nwsrfs_elev_snow_given},
    {"HMET_OROG_GAGES", &card_values::hmet_orog_gages, &card_values::hmet_orog_gages_given},
    {"MOISTURE", &card_values::moisture, &card_values::moisture_given},
    {"AREA_REDUCTION", &card_values::area_reduction, &card_values::area_reduction_given},
    {"GW_BOUNDFILE", &card_values::gw_boundfile, &card_values::gw_boundfile_given},
    {"RETEN_DEPTH", &card_values::reten_depth, &card_values::reten_depth_given},
    {"TIME_SERIES_FILE", &card_values::time_series_file, nullptr},
    {"ELEV_SERIES_FILE", &card_values::elev_series_file, nullptr},
    {"REPLACE_PARAMS", &card_values::replace_params, nullptr},
    {"REPLACE_VALS", &card_values::replace_vals, nullptr},
    {"ANALYZERS", &card_values::analyzers_path, &card_values::analyzers},
    {"INIT_SWE_DEPTH", &card_values::init_swe_depth_map, nullptr},
    {"XYBDYINPUT_OVDEP", &card_values::xybdyinput_ovdep, &card_values::xybdyinput_ovdep_given},
    {"XYBDYINPUT_GWHEAD", &card_values::xybdyinput_gwhead, &card_values::xybdyinput_gwhead_given},
    {"XYBDYINPUT_GWHEADINTERP", &card_values::xybdyinput_gwheadinterp,
     &card_values::xybdyinput_gwheadinterp_given},
    {"XYBDYINPUT_STFLOW", &card_values::xybdyinput_stflow, &card_values::xybdyinput_stflow_given},
    {"XYBDYINPUT_STTIMESERIES", &card_values::xybdyinput_sttimeseries,
     &card_values::xybdyinput_sttimeseries_given},
};

// Cards that name files the run writes; the map cards only name files
// when the maps are datasets (MAP_TYPE 1 or 2), else a folder of grids
// (whose names check_map_names compares before the first step).
const card_name output_cards[] = {
    {"SUMMARY", &card_values::summary, nullptr},
    {"OUTLET_HYDRO", &card_values::outlet_hydro, nullptr},
    {"SIG_OUTLET_HYDRO", &card_values::sig_outlet_hydro, &card_values::sig_outlet_hydro_given},
    {"VKS_HYDRO", &card_values::vks_hydro, &card_values::vks_hydro_given},
    {"OPTIMIZE", &card_values::optimize, &card_values::optimize_given},
    {"FYSSI", &card_values::fyssi, &card_values::fyssi_given},
    {"ADJUST_ELEV", &card_values::adjust_elev, &card_values::adjust_elev_given},
    {"WRITE_OV_HOTSTART", &card_values::write_ov_hotstart, &card_values::write_ov_hotstart_given},
    {"WRITE_SM_HOTSTART", &card_values::write_sm_hotstart, &card_values::write_sm_hotstart_given},
    {"SUPERLINK_JUNC_FLOW", &card_values::superlink_junc_flow, &card_values::superlink_junc_flow_given},
    {"SUPERLINK_NODE_FLOW", &card_values::superlink_node_flow, &card_values::superlink_node_flow_given},
    {"PIPE_FLOW", &card_values::pipe_flow, &card_values::pipe_flow_given},
    {"PIPE_HEAD", &card_values::pipe_head, &card_values::pipe_head_given},
    {"PIPE_TILE", &card_values::pipe_tile, &card_values::pipe_tile_given},
    {"OUT_THETA_LOCATION", &card_values::out_theta_location, nullptr},
    {"GW_WELL_LEVEL", &card_values::gw_well_level, &card_values::gw_well_level_given},
    {"OUT_GWFLUX_LOCATION", &card_values::out_gwflux_location, nullptr},
    {"OUT_HYD_LOCATION", &card_values::out_hyd_location, nullptr},
    {"OUT_CELLDEPDIS_LOCATION", &card_values::out_celldepdis_location, nullptr},
    {"OUT_DEP_LOCATION", &card_values::out_dep_location, &card_values::out_dep_location_given},
    {"OUT_CON_LOCATION", &card_values::out_con_location, &card_values::out_con_location_given},
    {"OUT_MASS_LOCATION", &card_values::out_mass_location, &card_values::out_mass_location_given},
    {"OUTLET_SED_FLUX", &card_values::outlet_sed_flux, nullptr},
    {"OUTLET_SED_TSS", &card_values::outlet_sed_tss, &card_values::outlet_sed_tss_given},
    {"OUT_SED_LOC", &card_values::out_sed_loc, nullptr},
    {"OUT_TSS_LOC", &card_values::out_tss_loc, &card_values::out_tss_loc_given},
    {"CHAN_SED_FLUX", &card_values::chan_sed_flux, &card_values::chan_sed_flux_given},
    {"FLOOD_STREAM", &card_values::flood_stream, &card_values::flood_stream_given},
    {"CHAN_DEPTH", &card_values::chan_depth, &card_values::chan_depth_given},
    {"CHAN_DISCHARGE", &card_values::chan_discharge, &card_values::chan_discharge_given},
    {"CHAN_STAGE", &card_values::chan_stage, &card_values::chan_stage_given},
    {"CHAN_VELOCITY", &card_values::chan_velocity, &card_values::chan_velocity_given},
    {"OVERLAND_DEPTHS", &card_values::overland_depths, &card_values::overland_depths_given},
    {"OVERLAND_WSE", &card_values::overland_wse, &card_values::overland_wse_given},
    {"LAKE_OUTPUT", &card_values::lake_output, &card_values::lake_output_given},
    {"KZ_INPUT", &card_values::kz_input, &card_values::kz_input_given},
    {"KZ_SEGMENT_FLUXES", &card_values::kz_segment_fluxes, nullptr},
    {"TOTAL_CHAN_N", &card_values::total_chan_n, &card_values::total_chan_n_given},
    {"TOTAL_CHAN_KN", &card_values::total_chan_kn, &card_values::total_chan_kn_given},
    {"TOTAL_CHAN_P", &card_values::total_chan_p, &card_values::total_chan_p_given},
};

const card_name dataset_cards[] = {
    {"DEPTH", &card_values::depth, &card_values::depth_given},
    {"DISCHARGE", &card_values::discharge, &card_values::discharge_given},
    {"DIS_RAIN", &card_values::dis_rain, &card_values::dis_rain_given},
    {"INF_DEPTH", &card_values::inf_depth, &card_values::inf_depth_given},
    {"RATE_OF_INFIL", &card_values::rate_of_infil, &card_values::rate_of_infil_given},
    {"SURF_MOIST", &card_values::surf_moist, &card_values::surf_moist_given},
    {"GW_OUTPUT", &card_values::gw_output, &card_values::gw_output_given},
    {"GW_RECHARGE_CUM", &card_values::gw_recharge_cum, &card_values::gw_recharge_cum_given},
    {"GW_RECHARGE_INC", &card_values::gw_recharge_inc, &card_values::gw_recharge_inc_given},
    {"MAX_SED_FLUX", &card_values::max_sed_flux, &card_values::max_sed_flux_given},
    {"NET_SED_VOLUME", &card_values::net_sed_volume, &card_values::net_sed_volume_given},
    {"VOL_SED_SUSP", &card_values::vol_sed_susp, &card_values::vol_sed_susp_given},
    {"OV_CON_MAP", &card_values::ov_con_map, &card_values::ov_con_map_given},
    {"FLOOD_GRID", &card_values::flood_grid, &card_values::flood_grid_given},
    {"SNOW_SWE_FILE", &card_values::snow_swe_file, &card_values::snow_swe_file_given},
};

// The exchange grids written for the co-run model and read back from it
// (in exchange/): the pairs may name one file.
const card_name exchange_outputs[] = {
    {"ZEBO", &card_values::zebo, &card_values::zebo_given},
    {"MOIST_TO_ZEBO", &card_values::moist_to_zebo, &card_values::moist_to_zebo_given},
    {"KSAT_TO_ZEBO", &card_values::ksat_to_zebo, &card_values::ksat_to_zebo_given},
    {"ROUGH_TO_ZEBO", &card_values::rough_to_zebo, &card_values::rough_to_zebo_given},
    {"POROS_TO_ZEBO", &card_values::poros_to_zebo, &card_values::poros_to_zebo_given},
};
const card_name exchange_inputs[] = {
    {"MOIST_FROM_ZEBO", &card_values::moist_from_zebo, &card_values::moist_from_zebo_given},
    {"KSAT_FROM_ZEBO", &card_values::ksat_from_zebo, &card_values::ksat_from_zebo_given},
    {"ROUGH_FROM_ZEBO", &card_values::rough_from_zebo, &card_values::rough_from_zebo_given},
};

// An output that may name an input: the run reads the input first and
// replaces it whole at its end (a hotstart read and written under one
// name), or hands it to the co-run model and reads it back. The first
// four are the hotstarts.
constexpr int hotstart_pairs = 4;
const char* const shared_names[][2] = {
    {"card WRITE_OV_HOTSTART", "READ_OV_HOTSTART"},
    {"card WRITE_SM_HOTSTART", "READ_SM_HOTSTART"},
    {"card WRITE_CHAN_HOTSTART", "READ_CHAN_HOTSTART"},
    {"the groundwater simulation", "WATER_TABLE"},
    {"card MOIST_TO_ZEBO", "MOIST_FROM_ZEBO"},
    {"card KSAT_TO_ZEBO", "KSAT_FROM_ZEBO"},
    {"card ROUGH_TO_ZEBO", "ROUGH_FROM_ZEBO"},
};

// The run-time log is appended to after the run, in place.
const char* const run_time_log = "the run-time log";

// Every other output is, or may be, written under its temporary,
// "<name>.tmp" beside its file: a file written whole (a hotstart, FLOOD_GRID,
// ADJUST_ELEV, ...) always, and any other opened while the run is set up
// over a file of its name, held there until the first step (finding where
// a new one goes creates and removes the temporary). A file of that name
// would be lost.
bool has_temporary(const std::string& what)
{
    return what != run_time_log;
}

// The temporary of the output that is written at `path`; empty when there
// is none: something other than a regular file there (a device, a pipe) is
// written directly.
std::string temporary_at(const std::string& path)
{
    const std::string target = follow_links(path);
    if (target.empty() || (any_file_exists(target) && !regular_file_exists(target)))
        return std::string();
    return whole_file_temp(target);
}

bool given(const card_values& c, const card_name& n)
{
    return n.given ? c.*(n.given) != 0 : !(c.*(n.name)).empty();
}

struct name_lists {
    std::vector<named_file> inputs;
    std::vector<named_file> outputs;
    // The time stamps of the hourly weather grids (and their lines of the
    // stamp file), each the stem of the grids named by hmet_grid_suffix.
    std::string hmet_file;
    const std::map<std::string, int>* hmet_stamps = nullptr;

    void input(const std::string& card, const std::string& name)
    {
        if (!name.empty())
            inputs.push_back({card, name, locate_file(predict_read_name(name)), false, "the input of card " + card});
    }
    void output(const std::string& what, const std::string& name, bool fixed = false)
    {
        if (name.empty())
            return;
        const std::string path = predict_write_name(name);
        outputs.push_back({what, name, locate_file(path), fixed, std::string()});
        const std::string temp = temporary_at(path);
        if (has_temporary(what) && !temp.empty())
            outputs.push_back(
                {what + " (its temporary)", whole_file_temp(name), locate_file(temp), fixed, std::string()});
    }
};

void list_inputs(const model_state& s, name_lists& l)
{
    const project_cards& c = s.cards;
    for (const card_name& n : input_cards)
        if (given(c, n))
            l.input(n.card, c.*(n.name));
    for (const card_name& n : exchange_inputs)
        if (given(c, n))
            l.input(n.card, "exchange/" + c.*(n.name));
    if (c.hmet_surfaways || c.hmet_samson || c.hmet_ktr || c.hmet_ascii || c.hmet_ascii_pet)
        l.input("HMET_KTR, HMET_SAMSON, HMET_SURFAWAYS or HMET_ASCII", c.hmet_file);
    if (c.read_chan_hotstart || c.explic_hotstart) {
        l.input("READ_CHAN_HOTSTART", c.chan_hotstart_read_stem + ".dht");
        l.input("READ_CHAN_HOTSTART", c.chan_hotstart_read_stem + ".qht");
    }
    if (s.precip.kind == 1)
        l.input("PRECIP_FILE", s.precip.precip_file);
    if (c.xy_out.output_on)
        l.input(c.xy_out.mode == 0 ? "XYBDYOUTPUT_PTS" : "XYBDYOUTPUT_MASK", c.xy_out.points_file);
    if (s.qbn_object) {
        const qbn_model& q = *s.qbn_object;
        l.input("AQ_ENV", q.params.aq_env_file);
        // The initial conditions given as maps (mode 1).
        static const char* const ov_init_cards[qbn_overland_init_count] = {
            "OV_INIT_NO2", "OV_INIT_NO3",  "OV_INIT_NH4", "OV_INIT_ON",  "OV_INIT_OP",  "OV_INIT_DP",
            "OV_INIT_ALG", "OV_INIT_CBOD", "OV_INIT_DO",  "OV_DOC_INIT", "OV_DOC_FOC", "OV_DISPERSION"};
        static const char* const st_init_cards[qbn_constituent_count] = {
            "ST_INIT_NO2", "ST_INIT_NO3", "ST_INIT_NH4", "ST_INIT_ON", "ST_INIT_OP",
            "ST_INIT_DP",  "ST_INIT_ALG", "ST_INIT_CBOD", "ST_INIT_DO"};
        for (int k = 0; k < qbn_overland_init_count; ++k)
            if (q.ov_init[k].kind == 1)
                l.input(ov_init_cards[k], q.ov_init[k].map);
        for (int k = 0; k < qbn_constituent_count; ++k)
            if (q.st_init[k].kind == 1)
                l.input(st_init_cards[k], q.st_init[k].map);
    }
    // Files that the inputs name and the run reads only once its outputs
    // are open, as the output check read them ahead.
    for (const auto& in : s.inputs_named_in_files)
        l.inputs.push_back({std::string(), in.name, in.place, false, in.whose});
    if (!s.hmet_grid_stamps.empty()) {
        l.hmet_file = c.hmet_file;
        l.hmet_stamps = &s.hmet_grid_stamps;
    }
}

// Reads ahead, once per run, the files that the inputs name and the run
// reads only once its outputs are open.
void read_inputs_named_in_files(model_state& s)
{
    const project_cards& c = s.cards;
    std::vector<named_input> named;
    const auto add = [&named](const std::vector<named_input>& more) {
        named.insert(named.end(), more.begin(), more.end());
    };
    if (s.qbn_object)
        add(aquatic_env_maps(s.qbn_object->params.aq_env_file));
    if (c.mapping_table_given)
        add(index_maps_declared(c.mapping_table, false));
    if (c.st_mapping_table_given)
        add(index_maps_declared(c.st_mapping_table, true));
    if (s.precip.kind == 1)
        add(radar_grids_named(s.precip.precip_file));
    s.inputs_named_in_files.clear();
    for (const named_input& in : named)
        if (!in.name.empty())
            s.inputs_named_in_files.push_back({in.whose, in.name, locate_file(predict_read_name(in.name))});
    s.hmet_grid_stamps.clear();
    if (c.hmet_ascii)
        s.hmet_grid_stamps = hmet_grid_stamps(c.hmet_file);
}

// The hourly weather grid (HMET_ASCII) that is the file at `place`: its
// name is a time stamp of the stamp file followed by a grid's suffix, where
// the reader looks for it as for every input (the working folder, then the
// project folder). False when none.
bool hmet_grid_at(const file_place& place, const name_lists& l, std::string& whose, std::string& path)
{
    if (!l.hmet_stamps || l.hmet_stamps->empty())
        return false;
    const std::size_t cut = place.path.rfind(folder_separator);
    const std::string file = cut == std::string::npos ? place.path : place.path.substr(cut + 1);
    for (int k = 0; k < hmet_grid_file_count; ++k) {
        const std::string suffix = hmet_grid_suffix(k);
        if (file.size() <= suffix.size() || file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        const auto stamp = l.hmet_stamps->find(file.substr(0, file.size() - suffix.size()));
        if (stamp == l.hmet_stamps->end())
            continue;
        const file_place grid = locate_file(predict_read_name(file));
        if (!same_file(place, grid))
            continue;
        whose = "the hourly weather grid of the time stamp on line " + std::to_string(stamp->second) +
                " of the file " + l.hmet_file + " (card HMET_ASCII)";
        path = grid.path;
        return true;
    }
    return false;
}

void list_outputs(const model_state& s, name_lists& l)
{
    const project_cards& c = s.cards;
    for (const card_name& n : output_cards)
        if (given(c, n))
            l.output(std::string("card ") + n.card, c.*(n.name));
    if (s.run.map_type == 1 || s.run.map_type == 2) {
        for (const card_name& n : dataset_cards)
            if (given(c, n))
                l.output(std::string("card ") + n.card, c.*(n.name));
        // The snow temperature and the nutrient maps are datasets alike.
        if (c.snow_temp_given)
            l.output("card SNOW_TEMP", c.snow_temp);
        if (s.qbn_object) {
            if (c.total_ov_n_given)
                l.output("card TOTAL_OV_N", c.total_ov_n);
            if (c.total_ov_p_given)
                l.output("card TOTAL_OV_P", c.total_ov_p);
            for (const qbn_output_entry& e : s.qbn_object->out_ov)
                if (e.flag == 1)
                    for (const char* k : {".mass", ".conc"})
                        l.output("a nutrient output card", e.name + k);
        }
    } else if (s.sed.vol_sed_susp) {
        // With grids the suspended sediment is still written to its file.
        l.output("card VOL_SED_SUSP", c.vol_sed_susp);
    }
    for (const card_name& n : exchange_outputs)
        if (given(c, n))
            l.output(std::string("card ") + n.card, "exchange/" + c.*(n.name));
    if (c.write_chan_hotstart || c.explic_backwater) {
        l.output("card WRITE_CHAN_HOTSTART", c.chan_hotstart_write_stem + ".dht");
        l.output("card WRITE_CHAN_HOTSTART", c.chan_hotstart_write_stem + ".qht");
    }
    if (c.xy_out.output_on) {
        l.output("card XYBDYOUTPUT_OVDEP", c.xy_out.ov_depth_name);
        l.output("card XYBDYOUTPUT_GWHEAD", c.xy_out.gw_head_name);
        l.output("card XYBDYOUTPUT_STFLOW", c.xy_out.stream_flow_name);
    }
    if (s.qbn_object) {
        const char* const kinds[] = {".conc", ".mass"};
        for (const auto* table : {&s.qbn_object->out_hyd, &s.qbn_object->out_st})
            for (const qbn_output_entry& e : *table)
                if (e.flag == 1)
                    for (const char* k : kinds)
                        l.output("a nutrient output card", e.name + k);
    }
    // Files of fixed names: every run numbers its cells into "maskmap"
    // and adds its run time to "out_time.out"; channel constituents are
    // written to "con_output".
    l.output("the cell numbering of the mask", "maskmap", true);
    // The optimisation output under its default name: an OPTIMIZE card
    // without a name, or a calibration trial, which scores its run from it.
    if ((s.optimize || s.calib_capture) && c.optimize.empty())
        l.output(s.calib_capture ? "the scores of a calibration trial" : "card OPTIMIZE (its default name)",
                 optimize_default_name, true);
    l.output(run_time_log, "out_time.out", true);
    if (s.gw_simulation) {
        l.output("the groundwater simulation", "hotstart_file", true);
        l.output("the groundwater simulation", "satsource_file", true);
    }
    if (s.inf_richards || s.soil_water_acct)
        l.output("the hourly evaporation log", "evap_out", true);
    if (s.sed.soil_erosion)
        l.output("card SOIL_EROSION", "new_bed_elevations.txt", true);
    if (s.chan_explicit) {
        l.output("the check of the channel network", "short_links.out", true);
        l.output("the check of the channel network", "bad_thalweg.out", true);
    }
    if (s.storm_sewer)
        l.output("the storm sewer", "superlink_flows.out", true);
    if (s.conceptual_gw)
        l.output("the conceptual groundwater model", "upslope.out", true);
    if (s.chan_explicit && s.chan_con_trans)
        l.output("the channel constituent transport", s.chan_con_output_name, true);
    // QNT_EVENT_NUM 0 writes the host the start of every event of the rain
    // file, then stops.
    if (s.qnt_mode && s.qnt_event_num && s.qnt_event_num_value == 0 && s.precip_file_on)
        l.output("the rain event summary of QNT_EVENT_NUM 0", "exchange/QNT_PRECIP.SUM", true);
}

bool shared(const named_file& out, const std::string& input_card)
{
    for (const auto& pair : shared_names)
        if (out.what == pair[0] && input_card == pair[1])
            return true;
    return false;
}

bool hotstart_shared(const named_file& out, const std::string& input_card)
{
    for (int k = 0; k < hotstart_pairs; ++k)
        if (out.what == shared_names[k][0] && input_card == shared_names[k][1])
            return true;
    return false;
}

std::string input_clash(const named_file& out, const std::string& whose, const std::string& path)
{
    return "Error: the output of " + out.what + ", " + out.name + ", is " + whose + " (" + path +
           "): the run would overwrite it. " +
           (out.fixed ? "The run always writes this name: give that file another name, or the outputs another "
                        "folder (OUTPUT_FOLDER).\n"
                      : "Give the output another name.\n");
}

file_place project_place(const std::string& project_path)
{
    return locate_file(could_read_file(project_path) ? project_path : predict_read_name(project_path));
}

// The file the run keeps that an output would overwrite: what it is, and
// where (path); false when none.
bool kept_file_at(const named_file& out, const name_lists& l, const file_place& project, std::string& whose,
                  std::string& path)
{
    if (same_file(out.place, project)) {
        whose = "the project file";
        path = project.path;
        return true;
    }
    for (const named_file& in : l.inputs)
        if (same_file(out.place, in.place) && !shared(out, in.what)) {
            whose = in.whose;
            path = in.place.path;
            return true;
        }
    if (hmet_grid_at(out.place, l, whose, path))
        return true;
    for (const file_read& in : files_read())
        if (same_file(out.place, in.place)) {
            whose = "a file that the run reads";
            path = in.place.path;
            return true;
        }
    for (const kept_input& in : caller_inputs())
        if (same_file(out.place, in.place)) {
            whose = in.what;
            path = in.place.path;
            note_caller_input_refused();
            return true;
        }
    return false;
}

} // namespace

void refuse_output(model_state& s, const std::string& line)
{
    std::fputs(line.c_str(), stdout);
    error_set(err_stop);
    error_state.raised = 1;
    s.outputs_refused = 1;
}

std::vector<std::string> kept_file_clashes(const model_state& s, const std::vector<file_place>& places)
{
    name_lists l;
    list_inputs(s, l);
    const file_place project = project_place(s.run_project_path);
    std::vector<std::string> clashes;
    for (const file_place& place : places) {
        std::string whose, path;
        const named_file out{"", "", place, false, std::string()};
        clashes.push_back(kept_file_at(out, l, project, whose, path) ? whose + " (" + path + ")"
                                                                     : std::string());
    }
    return clashes;
}

std::string late_output_clash(const model_state& s, const std::string& name)
{
    name_lists l;
    list_inputs(s, l);
    list_outputs(s, l);
    const file_place project = project_place(s.run_project_path);
    const file_place place = locate_file(predict_write_name(name));
    const named_file out{"", name, place, false, std::string()};
    std::string whose, path;
    if (kept_file_at(out, l, project, whose, path))
        return whose + " (" + path + ")";
    for (const named_file& other : l.outputs)
        if (same_file(out.place, other.place))
            return "the output of " + other.what + " (" + other.place.path + ")";
    // The late outputs are opened while the run is set up: each may be
    // written under its temporary first.
    const std::string temp = temporary_at(place.path);
    const named_file held{"", temp, locate_file(temp), false, std::string()};
    if (!temp.empty() && kept_file_at(held, l, project, whose, path))
        return "written first as " + whole_file_temp(name) + ", which is " + whose + " (" + path + ")";
    return std::string();
}

void note_late_output(model_state& s, const std::string& what, const std::string& name)
{
    s.late_outputs.push_back({what, name});
}

std::vector<run_output> run_outputs(const model_state& s)
{
    name_lists l;
    list_outputs(s, l);
    for (const auto& [what, late] : s.late_outputs)
        l.output(what, late);
    std::vector<run_output> all;
    for (const named_file& o : l.outputs)
        all.push_back({"the output of " + o.what + ", " + o.name, o.name, o.place});
    return all;
}

bool late_output_twin(const model_state& s, const std::string& name, std::string& other, std::string& path)
{
    name_lists l;
    list_outputs(s, l);
    for (const auto& [what, late] : s.late_outputs)
        l.output(what, late);
    const file_place place = locate_file(predict_write_name(name));
    const std::string temp_name = temporary_at(place.path);
    const file_place temp = locate_file(temp_name);
    for (const named_file& o : l.outputs)
        if (same_file(place, o.place) || (!temp_name.empty() && same_file(temp, o.place))) {
            other = "the output of " + o.what + ", " + o.name;
            path = o.place.path;
            return true;
        }
    return false;
}

std::vector<project_card_input> project_card_inputs(const std::string& project_path)
{
    // The cards of input_cards and the other cards that name a file the
    // run reads, by their words as written (synonyms included); a channel
    // hotstart names the stem of two files, an exchange grid a file of the
    // exchange folder.
    std::vector<std::pair<std::string, std::string>> words; // word, what the name becomes ("%" the name)
    for (const card_name& n : input_cards)
        words.push_back({n.card, "%"});
    for (const card_name& n : exchange_inputs)
        words.push_back({n.card, "exchange/%"});
    for (const char* w : {"OV_INIT_DEPTH", "SACRAMENTO_PARS", "EMBANKMENT", "PRECIP_FILE", "HMET_KTR", "HMET_SAMSON",
                          "HMET_SURFAWAYS", "HMET_ASCII", "HMET_ASCII_PET", "AQ_ENV", "XYBDYOUTPUT_PTS",
                          "XYBDYOUTPUT_MASK", "GW_FLUX_BOUNDTABLE"})
        words.push_back({w, "%"});
    for (const char* w : {"READ_CHAN_HOTSTART", "EXPLIC_HOTSTART"}) {
        words.push_back({w, "%.dht"});
        words.push_back({w, "%.qht"});
    }
    std::vector<project_card_input> found;
    // A device or a pipe is refused where the project is read.
    if (project_not_a_file(project_path, false))
        return found;
    std::FILE* fp = std::fopen(project_path.c_str(), "rb");
    if (!fp)
        return found;
    std::string folder; // of a PROJECT_FOLDER or PROJECT_PATH card
    std::string line;
    // A line past the bound ends the look; the project's reader refuses it.
    for (int n = 1; read_bounded_line(fp, line) == line_read::read; ++n) {
        if (n == 1)
            continue; // the header
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::string word, name;
        if (!pop_token(line, word) || !pop_token(line, name))
            continue;
        for (char& ch : word)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        if (word == "PROJECT_FOLDER" || word == "PROJECT_PATH")
            folder = name;
        for (const auto& [card, form] : words)
            if (word == card) {
                const std::size_t at = form.find('%');
                found.push_back({word, n, form.substr(0, at) + name + form.substr(at + 1), file_place()});
            }
    }
    std::fclose(fp);
    // Located as the run would look for them, from the project folder its
    // cards set.
    const std::string saved_project_dir = project_dir;
    if (!folder.empty())
        set_project_path(folder);
    for (project_card_input& in : found)
        in.place = locate_file(predict_read_name(in.name));
    project_dir = saved_project_dir;
    return found;
}

void check_output_names(model_state& s, const std::string& project_path)
{
    read_inputs_named_in_files(s);
    name_lists l;
    list_inputs(s, l);
    list_outputs(s, l);
    const file_place project = project_place(project_path);
    for (const named_file& out : l.outputs) {
        std::string whose, path;
        if (kept_file_at(out, l, project, whose, path))
            refuse_output(s, input_clash(out, whose, path));
    }
    // Every trial of a calibration starts from the hotstarts its project
    // names: a trial that replaced one would start the next from where it
    // ended, and the calibration stops.
    if (s.calib_mode || s.calib_capture)
        for (const named_file& out : l.outputs)
            for (const named_file& in : l.inputs)
                if (hotstart_shared(out, in.what) && same_file(out.place, in.place)) {
                    refuse_output(s, "Error: the output of " + out.what + ", " + out.name +
                                         ", is the hotstart the run starts from (card " + in.what + ", " +
                                         in.place.path +
                                         "): every trial of a calibration starts from it, and a trial that "
                                         "replaced it would start the next from where it ended. " +
                                         (out.fixed ? "The run always writes this name: give the hotstart "
                                                      "another name, or the outputs another folder "
                                                      "(OUTPUT_FOLDER).\n"
                                                    : "Give the output another name.\n"));
                    note_caller_input_refused();
                }
    for (size_t i = 0; i < l.outputs.size(); ++i)
        for (size_t j = i + 1; j < l.outputs.size(); ++j) {
            const named_file& a = l.outputs[i];
            const named_file& b = l.outputs[j];
            if (same_file(a.place, b.place))
                refuse_output(s, "Error: the output of " + a.what + ", " + a.name + ", and the output of " +
                                     b.what + ", " + b.name + ", are one file (" + a.place.path +
                                     "): one would overwrite the other. Give each output its own name.\n");
        }
    // The old outputs that the caller has the run remove (the toolbox's
    // model output files, read by its instruction files after the run).
    for (const removed_output& old : removed_before_next_run()) {
        const named_file out{"", old.name, locate_file(old.name), false, std::string()};
        std::string whose, path;
        if (kept_file_at(out, l, project, whose, path)) {
            refuse_output(s, "Error: the model output file " + old.name + ", which " + old.what + " reads, is " +
                                 whose + " (" + path +
                                 "): the toolbox removes every model output file before each model run. Pair "
                                 "the instruction file with a file the run writes.\n");
            note_caller_input_refused();
        }
    }
    if (!s.outputs_refused)
        remove_caller_outputs_now();
}
