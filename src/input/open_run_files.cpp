// Opens, in one fixed order, every input and output file the cards ask for.
// The first file that cannot be opened ends the step with an error naming
// the kind of file and its name.
#include <cstdio>
#include <string>

#include "core/error_state.h"
#include "core/model_state.h"
#include "core/text_parse.h"
#include "hydromet/hmet_services.h"
#include "input/input_steps.h"
#include "input/mapping_table_checks.h"
#include "quality/quality_steps.h"

namespace {

// Gathers the open helpers over one model state. A helper that fails records its error through
// fail and returns false, so each caller stops at the first false. The message itself is printed
// later by open_run_files, which also reads missing_card.
struct opener {
    model_state& s;
    // The card that names a file the run needs and that no card named
    // (reported after the failed open).
    const char* missing_card = nullptr;

    // Opens one file; on failure records the code with its kind and name,
    // raises the error and returns false.
    bool open(file_rec& rec, const std::string& name, const char* mode, const char* kind,
              int code = err_open_file)
    {
        // The name goes through a local copy. On failure the error records the name as the caller
        // gave it, with the kind and the code: err_open_file unless the caller passes another.
        std::string n = name;
        if (file_rec_open(rec, n, mode)) return true;
        fail(code, kind, name.c_str());
        return false;
    }

    // A file the run writes whole at its end: its temporary is opened now,
    // so that a file that cannot be written stops the run before it starts.
    bool open_whole(file_rec& rec, const std::string& name, const char* kind, const char* mode = "w")
    {
        // Works like open but goes through file_rec_open_whole, with "w" as the default mode;
        // FYSSI passes "a" to append.
        std::string n = name;
        if (file_rec_open_whole(rec, n, mode)) return true;
        fail(err_open_file, kind, name.c_str());
        return false;
    }

    // Only records the failure: error_set takes the code, the kind and the file, and raised marks
    // the step as failed so that open_run_files reports it afterwards.
    void fail(int code, const char* what, const char* file)
    {
        error_set(code, what, file);
        error_state.raised = 1;
    }

    // True only when a mapping table was given and its flag for this table is set; a flag alone,
    // without a mapping table, counts for nothing.
    bool table(int flag) const { return s.mapping_table_given && s.mapping_table_flags[flag]; }
};

// The two layer columns follow the fixed columns only under soil water accounting, so the header's
// width matches that scheme's rows.
void write_evap_log_header(model_state& s)
{
    std::fprintf(s.evap_log.fp, "yr/mo/day  hour     avg_theta    avg_pot      avgetrate    avgfav      "
                                "avgbottomfav  CFGI         temp(C)  ");
    if (s.soil_water_acct) std::fprintf(s.evap_log.fp, " avg_theta_L1  avg_theta_L2");
    std::fprintf(s.evap_log.fp, "\n");
}

// Returns true at once when groundwater is not simulated; otherwise the first failed open returns
// false with its error recorded.
bool open_groundwater_files(opener& o, model_state& s)
{
    if (!s.gw_simulation) return true;
    // Without GW_BOUNDFILE the mapping table's GROUNDWATER_BOUNDARY table
    // gives the types; a file named is always read.
    const bool table = s.mapping_table_given && s.mapping_table_flags[mt_groundwater_boundary];
    // The boundary file is skipped only when no name was given and the table is present. Example:
    // with no GW_BOUNDFILE and no table, the open is tried with the empty name and fails, and
    // missing_card then names both ways of giving the types.
    if (!(s.gw_boundfile_name.empty() && table) &&
        !o.open(s.gw_boundary_file, s.gw_boundfile_name, "r", "groundwater boundary")) {
        if (s.gw_boundfile_name.empty())
            o.missing_card = "GW_BOUNDFILE, or a GROUNDWATER_BOUNDARY table in the mapping table";
        return false;
    }
    // The well location list is opened for reading first, then the well level output is created.
    // If the location file fails and has no name, OUT_WELL_LOCATION is named as missing.
    if (s.gw_well_level) {
        if (!o.open(s.out_well_location_file, s.out_well_location_name, "r", "well location")) {
            if (s.out_well_location_name.empty())
                o.missing_card = "OUT_WELL_LOCATION (the cells GW_WELL_LEVEL follows)";
            return false;
        }
        if (!o.open(s.gw_well_level_file, s.gw_well_level_name, "w", "well level output")) return false;
    }
    if (s.gw_hycond_map && !o.open(s.gw_hycond_file, s.gw_hycond_map_name, "r", "groundwater hycond"))
        return false;
    if (s.gw_porosity_map && !o.open(s.gw_porosity_file, s.gw_porosity_map_name, "r", "groundwater porosity"))
        return false;
    // Richards columns skip both files here; open_soil_files opens them later while their handles
    // are still empty.
    if (!s.inf_richards) {
        if (s.water_table && !o.open(s.water_table_file, s.water_table_name, "r", "water table")) return false;
        if (!o.open(s.aquifer_bottom_file, s.aquifer_bottom_name, "r", "aquifer bottom")) return false;
    }
    return true;
}

// The hourly log of long-term soil water, with its header.
bool open_evap_log(opener& o, model_state& s)
{
    // The log has the fixed name evap_out and is opened only for Richards columns or soil water
    // accounting; its header is written as soon as it opens.
    if (s.inf_richards || s.soil_water_acct) {
        if (!o.open(s.evap_log, "evap_out", "w", "evaporation output")) return false;
        write_evap_log_header(s);
    }
    return true;
}

bool open_soil_files(opener& o, model_state& s)
{
    // Redistribution passes this test even though only layered soils and Richards columns need
    // soil types, so that its long-term log can still be opened below.
    if (!(s.inf_layered_soil || s.inf_richards || s.inf_redist)) return true;
    // Layered soils count only the MULTI_LAYER_SOIL table, and Richards columns either the
    // Havercamp or the Brooks table. Redistribution alone never counts as having tables.
    const bool tables_present = s.inf_layered_soil
                                    ? o.table(mt_multi_layer_soil)
                                    : (s.inf_richards && (o.table(mt_richards_havercamp) || o.table(mt_richards_brooks)));
    std::string soil_map = s.soil_type_map_name;
    // When no soil type map was named and the Richards option is 1 or 2, get_richards_index_map
    // supplies the map name from the mapping table file.
    if (soil_map.empty()) {
        const int option = s.richards_c_option;
        if (option == 1 || option == 2) get_richards_index_map(s.mapping_table_name, option, soil_map);
    }
    std::string n = soil_map;
    // Opened directly rather than through the opener, so a missing map records no error unless the
    // next test finds no table to fall back on.
    const bool map_open = file_rec_open(s.soil_type_map_file, n, "r");
    if (!map_open && (s.inf_layered_soil || s.inf_richards) && !tables_present) {
        o.fail(err_open_file, "soil type", soil_map.c_str());
        return false;
    }
    // The redistribution scheme reads no soil types: without the map a
    // long-term run still gets its hourly log.
    if (!map_open && !tables_present) return !s.long_term || open_evap_log(o, s);
    // The soil table file is needed only when the mapping table holds none of the soil tables.
    if (!tables_present && (s.inf_layered_soil || s.inf_richards) &&
        !o.open(s.soil_layer_table_file, s.soil_layer_input_name, "r", "multi-layer soil table"))
        return false;
    // Testing the handle keeps a file already opened by the groundwater step from being opened a
    // second time.
    if (s.water_table && !s.water_table_file.fp &&
        !o.open(s.water_table_file, s.water_table_name, "r", "water table"))
        return false;
    if (s.gw_simulation && !s.aquifer_bottom_file.fp &&
        !o.open(s.aquifer_bottom_file, s.aquifer_bottom_name, "r", "aquifer bottom"))
        return false;
    return open_evap_log(o, s);
}

bool open_green_ampt_files(opener& o, model_state& s)
{
    // Redistribution reads the Green-Ampt grids too, plus its own two.
    if (!(s.green_ampt || s.inf_redist)) return true;
    // The moisture grid is skipped when the mapping table gives the initial moisture table. With
    // neither, the open of the empty name fails and missing_card names both ways of giving the
    // moisture.
    if (s.moisture_given && !o.table(mt_green_ampt_soil_moisture) &&
        !o.open(s.moisture_file, s.moisture_name, "r", "soil moisture")) {
        if (s.moisture_name.empty())
            o.missing_card = "MOISTURE, or a GREEN_AMPT_INITIAL_SOIL_MOISTURE table in the mapping table";
        return false;
    }
    // A single GREEN_AMPT_INFILTRATION table stands in for every grid below: Ks, Hc, porosity,
    // pore index and residual saturation.
    const bool ga_table = o.table(mt_green_ampt_infiltration);
    if (s.conductivity_given && !ga_table && !o.open(s.conductivity_file, s.conductivity_name, "r", "Ks"))
        return false;
    if (s.capillary_given && !ga_table && !o.open(s.capillary_file, s.capillary_name, "r", "Hc")) return false;
    if (s.porosity_given && !ga_table && !o.open(s.porosity_file, s.porosity_name, "r", "soil porosity"))
        return false;
    if (s.inf_redist) {
        if (s.pore_index_given && !ga_table &&
            !o.open(s.pore_index_file, s.pore_index_name, "r", "pore dist. index"))
            return false;
        if (s.residual_sat_given && !ga_table &&
            !o.open(s.residual_sat_file, s.residual_sat_name, "r", "residual saturation"))
            return false;
    }
    return true;
}

bool open_long_term_files(opener& o, model_state& s)
{
    if (!s.long_term) return true;
    // Any one of the five weather format flags is enough; all five share one file name.
    if (!(s.hmet_ktr || s.hmet_samson || s.hmet_surfaways || s.hmet_ascii || s.hmet_ascii_pet)) {
        // Without a weather card there is no file to name: say what is missing.
        std::printf("Error: LONG_TERM needs hourly weather; give HMET_KTR, HMET_SAMSON, HMET_SURFAWAYS "
                    "or HMET_ASCII\n");
        // Records err_stop with an empty kind and file: the message is already printed, and an
        // empty file name matches no card in open_run_files.
        o.fail(err_stop, "", "");
        return false;
    }
    if (!o.open(s.hmet_file, s.hmet_file_name, "r", "hydromet data")) return false;
    // The weather files are read a line at a time: a byte-order mark would
    // stand in the first value, and CR line ends alone make one line.
    if (refuse_unreadable_text(s.hmet_file.fp, "hydrometeorological", s.hmet_file_name)) return false;
    // Hourly grids give every cell its temperature: the file is not read.
    if (s.hmet_orog_gages_given && !hmet_grids_used(s) &&
        !o.open(s.hmet_orog_gages_file, s.hmet_orog_gages_name, "r", "orog met data"))
        return false;
    // Tests the handle, not the given flag, because the gages file stays unopened when hourly
    // grids are used.
    if (s.hmet_orog_gages_file.fp &&
        refuse_unreadable_text(s.hmet_orog_gages_file.fp, "orographic temperature", s.hmet_orog_gages_name))
        return false;
    // With an EVAPOTRANSPIRATION table, the albedo grid and the three Penman grids are not opened.
    const bool et_table = o.table(mt_evapotranspiration);
    if (s.cards.albedo_given && !et_table && !o.open(s.albedo_file, s.albedo_name, "r", "albedo")) return false;
    if (s.et_calc_penman && !et_table) {
        if (s.cards.vheight_given && !o.open(s.vheight_file, s.vheight_name, "r", "veg. height")) return false;
        if (s.cards.tcoeff_given && !o.open(s.tcoeff_file, s.tcoeff_name, "r", "trans. coeff")) return false;
        if (s.cards.canopy_given && !o.open(s.canopy_file, s.canopy_name, "r", "canopy resist.")) return false;
    }
    // The EVAPOTRANSPIRATION table holds no wilting point: the grid is read
    // beside it. Layered soils and Richards columns take it from their soil
    // table.
    if (s.et_calc_penman && s.cards.wilting_point_given && s.inf_redist &&
        !o.open(s.wilting_point_file, s.wilting_point_name, "r", "wilting point"))
        return false;
    return true;
}

// Each input location list is paired with its output series. A failed output records
// err_hydro_loc_open, err_depth_loc_open or err_conc_loc_open in place of err_open_file.
bool open_location_files(opener& o, model_state& s)
{
    if (s.in_hyd_location_given) {
        if (!o.open(s.in_hyd_location_file, s.in_hyd_location_name, "r", "hydrograph location")) return false;
        if (!o.open(s.out_hyd_location_file, s.out_hyd_location_name, "w", "out hydrograph file",
                    err_hydro_loc_open))
            return false;
    }
    if (s.in_gwflux_location_given) {
        if (!o.open(s.in_gwflux_location_file, s.in_gwflux_location_name, "r", "groundwater flux location"))
            return false;
        if (!o.open(s.out_gwflux_location_file, s.out_gwflux_location_name, "w", "out groundwater flux file",
                    err_hydro_loc_open))
            return false;
    }
    if (s.in_celldepdis_location_given) {
        if (!o.open(s.in_celldepdis_location_file, s.in_celldepdis_location_name, "r", "dep dis cell location"))
            return false;
        if (!o.open(s.out_celldepdis_location_file, s.out_celldepdis_location_name, "w", "out cell dep dis file",
                    err_hydro_loc_open))
            return false;
    }
    if (s.sig_outlet_hydro &&
        !o.open(s.sig_outlet_hydro_file, s.sig_outlet_hydro_name, "w", "optional 6 digit hydrograph"))
        return false;
    if (s.superlink_junc_location_given &&
        !o.open(s.superlink_junc_location_file, s.superlink_junc_location_name, "r", "superjunction location"))
        return false;
    // The kind slot carries the output's own name. After a failure, the recorded file is replaced
    // with the junction location name, so both the report and the card lookup name the location
    // file.
    if (s.superlink_junc_flow_given &&
        !o.open(s.superlink_junc_flow_file, s.superlink_junc_flow_name, "w",
                s.superlink_junc_flow_name.c_str(), err_hydro_loc_open)) {
        error_set_file(error_state, s.superlink_junc_location_name.c_str());
        return false;
    }
    if (s.superlink_node_location_given &&
        !o.open(s.superlink_node_location_file, s.superlink_node_location_name, "r", "superlink node location"))
        return false;
    if (s.superlink_node_flow_given &&
        !o.open(s.superlink_node_flow_file, s.superlink_node_flow_name, "w",
                s.superlink_node_flow_name.c_str(), err_hydro_loc_open)) {
        // Handled like the junction flow above, with the node location name recorded as the file.
        error_set_file(error_state, s.superlink_node_location_name.c_str());
        return false;
    }
    if (s.lake_output && !o.open(s.lake_output_file, s.lake_output_name, "w", "lake output")) return false;
    // After a failure of the depth, concentration or mass output, the hydrograph location name is
    // recorded as the file.
    if (s.out_dep_location_given &&
        !o.open(s.out_dep_location_file, s.out_dep_location_name, "w", s.out_dep_location_name.c_str(),
                err_depth_loc_open)) {
        error_set_file(error_state, s.in_hyd_location_name.c_str());
        return false;
    }
    if (s.out_con_location_given &&
        !o.open(s.out_con_location_file, s.out_con_location_name, "w", s.out_con_location_name.c_str(),
                err_conc_loc_open)) {
        error_set_file(error_state, s.in_hyd_location_name.c_str());
        return false;
    }
    if (s.out_mass_location_given &&
        !o.open(s.out_mass_location_file, s.out_mass_location_name, "w", s.out_mass_location_name.c_str(),
                err_conc_loc_open)) {
        error_set_file(error_state, s.in_hyd_location_name.c_str());
        return false;
    }
    if (s.in_theta_location_given) {
        if (!o.open(s.in_theta_location_file, s.in_theta_location_name, "r", "in_theta location")) return false;
        std::string n = s.out_theta_location_name;
        // Opened without the opener so that the error can carry the input location name as its
        // kind and the marked output name as its file.
        if (!file_rec_open(s.out_theta_location_file, n, "w")) {
            const std::string file = s.out_theta_location_name + " (out_theta_location_file)";
            o.fail(err_theta_loc_open, s.in_theta_location_name.c_str(), file.c_str());
            return false;
        }
    }
    return true;
}

bool open_output_files(opener& o, model_state& s)
{
    if (s.chan_depth_given && !o.open(s.chan_depth_file, s.chan_depth_name, "w", "output channel depth"))
        return false;
    if (s.chan_discharge_given &&
        !o.open(s.chan_discharge_file, s.chan_discharge_name, "w", "output channel discharge"))
        return false;
    if (s.chan_stage_given && !o.open(s.chan_stage_file, s.chan_stage_name, "w", "output channel stage"))
        return false;
    if (s.chan_velocity_given &&
        !o.open(s.chan_velocity_file, s.chan_velocity_name, "w", "output channel velocity"))
        return false;
    // The flood stream series is written whole at the end, so only its temporary file is opened
    // now.
    if (s.flood_stream && !o.open_whole(s.linknode_out_file, s.flood_stream_name, "output flood stream stage"))
        return false;
    if (s.chan_sed_flux_given &&
        !o.open(s.chan_sed_flux_file, s.chan_sed_flux_name, "w", "output stream_sed_flux"))
        return false;
    if (s.nutrients) open_qbn_series_files(s);
    // The three pipe outputs are opened only when the storm sewer is on.
    if (s.storm_sewer) {
        if (s.pipe_head_given && !o.open(s.pipe_head_file, s.pipe_head_name, "w", "superlink head")) return false;
        if (s.pipe_tile_given && !o.open(s.pipe_tile_file, s.pipe_tile_name, "w", "superlink tile")) return false;
        if (s.pipe_flow_given && !o.open(s.pipe_flow_file, s.pipe_flow_name, "w", "superlink flow")) return false;
    }
    // The contaminant map is the one input file in this group of outputs.
    if (s.contam_map_given && !o.open(s.contam_map_file, s.contam_map_name, "r", "contam")) return false;
    return true;
}

// The other files written whole at the end of the run (the channel
// hotstarts and the flood stream are opened in their rows above).
bool open_end_of_run_files(opener& o, model_state& s)
{
    // The groundwater hotstart and saturated source files have fixed names.
    if (s.gw_simulation) {
        if (!o.open_whole(s.gw_hotstart_out_file, "hotstart_file", "groundwater hotstart")) return false;
        if (!o.open_whole(s.satsource_out_file, "satsource_file", "saturated source")) return false;
    }
    if (s.cards.adjust_elev_given && !o.open_whole(s.adjust_elev_file, s.cards.adjust_elev, "adjusted elevation"))
        return false;
    if (s.vks_hydro && !o.open_whole(s.vks_hydrograph_file, s.vks_hydro_name, "VKS hydrograph")) return false;
    if (s.cards.write_ov_hotstart_given &&
        !o.open_whole(s.ov_hotstart_out_file, s.write_ov_hotstart_name, "overland hotstart output"))
        return false;
    if (s.cards.write_sm_hotstart_given &&
        !o.open_whole(s.sm_hotstart_out_file, s.write_sm_hotstart_name, "soil moisture hotstart output"))
        return false;
    // Both files are written only when erosion runs with channel sediment. FYSSI is opened for
    // appending, and new_bed_elevations.txt has a fixed name.
    if (s.sed.soil_erosion && s.chan_sed_on) {
        if (s.cards.fyssi_given && !o.open_whole(s.fyssi_file, s.cards.fyssi, "FYSSI", "a")) return false;
        if (!o.open_whole(s.new_bed_elevations_file, "new_bed_elevations.txt", "new bed elevations"))
            return false;
    }
    return true;
}

// Opens files in a fixed order and returns at the first failure. Nothing is returned because
// error_state carries the outcome, which is also why open_end_of_run_files's result is not used.
void open_all(model_state& s, opener& o)
{
    if (!o.open(s.watershed_mask_file, s.watershed_mask_name, "r", "watershed mask")) return;
    if (!o.open(s.elevation_file, s.elevation_name, "r", "elevation data")) return;
    if (!o.open(s.summary_file, s.summary_name, "w", "output summary")) return;
    // From here on, summary_log points at the open summary file.
    summary_log = &s.summary_file;
    if (!o.open(s.hydrograph_file, s.outlet_hydro_name, "w", "output hydrograph")) return;

    if (s.overland_depths) {
        if (!o.open(s.overland_depth_location_file, s.overland_depth_location_name, "r",
                    "overland depth locations"))
            return;
        if (!o.open(s.overland_depths_file, s.overland_depths_name, "w", "overland depth output")) return;
    }
    if (s.overland_wse) {
        if (!o.open(s.overland_wse_location_file, s.overland_wse_location_name, "r", "overland wse locations"))
            return;
        if (!o.open(s.overland_wse_file, s.overland_wse_name, "w", "overland wse output")) return;
    }
    // Each group helper returns false after recording its failure, which ends the chain.
    if (!open_groundwater_files(o, s)) return;
    if (!open_soil_files(o, s)) return;
    if (!open_green_ampt_files(o, s)) return;
    if (!open_long_term_files(o, s)) return;

    if (s.precip_file_on && !o.open(s.precip_event_file, s.precip_file_name, "r", "raingage data")) return;
    // Explicit channel routing needs both the stream cell connectivity file and, further on, the
    // channel input file.
    if (s.chan_explicit && !o.open(s.stream_cell_file, s.stream_cell_name, "r", "grid-stream connectivity")) {
        if (s.stream_cell_name.empty())
            o.missing_card = "STREAM_CELL";
        return;
    }
    // An INTERCEPTION table in the mapping table replaces both grids. Otherwise both must open,
    // and a failure with no name names its own card.
    if (s.interception && !o.table(mt_interception)) {
        if (!o.open(s.storage_capacity_file, s.storage_capacity_name, "r", "interception storage")) {
            if (s.storage_capacity_name.empty())
                o.missing_card = "STORAGE_CAPACITY, or an INTERCEPTION table in the mapping table";
            return;
        }
        if (!o.open(s.interception_coeff_file, s.interception_coeff_name, "r", "interception coeff.")) {
            if (s.interception_coeff_name.empty())
                o.missing_card = "INTERCEPTION_COEFF, or an INTERCEPTION table in the mapping table";
            return;
        }
    }
    if (s.overland_lake_on) {
        if (!o.open(s.overland_lake_map_file, s.overland_lake_map_name, "r", "overland lake map")) return;
        if (!o.open(s.overland_lake_param_file, s.overland_lake_file_name, "r", "overland lake data")) return;
    }
    // The retention depth grid is read only when there is no RETENTION table.
    if (s.reten_depth_given && !o.table(mt_retention) &&
        !o.open(s.reten_depth_file, s.reten_depth_name, "r", "retention depth")) {
        if (s.reten_depth_name.empty())
            o.missing_card = "RETEN_DEPTH, or a RETENTION table in the mapping table";
        return;
    }
    if (s.roughness_given && !o.table(mt_roughness) &&
        !o.open(s.roughness_file, s.roughness_name, "r", "Manning roughness"))
        return;
    if (s.chan_explicit && !o.open(s.chan_input_file, s.channel_input_name, "r", "channel input")) return;
    // Channel hotstarts that are written at the end are opened whole now, so an unwritable name
    // stops the run before it starts.
    if (s.chan_hotstart_write) {
        if (!o.open_whole(s.chan_depth_hotstart_out, s.chan_depth_hotstart_out_name, "channel depth")) return;
        if (!o.open_whole(s.chan_flow_hotstart_out, s.chan_flow_hotstart_out_name, "channel discharge")) return;
    }
    // A missing overland or soil-moisture hotstart is recorded and the
    // opening goes on; a later failure replaces the record.
    if (s.cards.ov_init_depth_given) o.open(s.ov_hotstart_in_file, s.ov_init_depth_name, "r", "overland hotstart");
    // Only kind 1 reads a map; the other kinds open no file here.
    if (s.cards.init_swe_depth_kind == 1 &&
        !o.open(s.swe_hotstart_file, s.cards.init_swe_depth_map, "r", "SWE input hotstart")) {
        if (s.cards.init_swe_depth_map.empty())
            o.missing_card = "INIT_SWE_DEPTH, or give the card a depth in metres";
        return;
    }
    if (s.cards.read_sm_hotstart_given)
        o.open(s.sm_hotstart_in_file, s.read_sm_hotstart_name, "r", "soil moisture hotstart");
    // The depth and flow hotstarts are opened in that order, and the depth file's text is checked
    // before the flow file is opened.
    if (s.chan_hotstart_read) {
        if (!o.open(s.chan_depth_hotstart_in, s.chan_depth_hotstart_in_name, "r", "channel depth")) return;
        // Read a line at a time: CR line ends alone make one line.
        if (refuse_unreadable_text(s.chan_depth_hotstart_in.fp, "channel hotstart", s.chan_depth_hotstart_in_name))
            return;
        if (!o.open(s.chan_flow_hotstart_in, s.chan_flow_hotstart_in_name, "r", "channel discharge")) return;
    }
    // The location, output and end-of-run groups come last, in that order.
    if (!open_location_files(o, s)) return;
    if (!open_output_files(o, s)) return;
    open_end_of_run_files(o, s);
}

} // namespace

// Checks the hotstart settings first and opens nothing if that check stopped the run. Afterwards
// it reports the last recorded open failure, the card that named the file and, when one is set,
// the card that should have named it.
void open_run_files(model_state& s)
{
    check_hotstart_set(s);
    if (run_stopped())
        return;
    // The opener starts with no missing card.
    opener o{s};
    open_all(s, o);
    // The failure recorded last is reported here, followed by the card
    // that named its file.
    if (!error_state.raised || error_state.code == 0)
        return;
    // The recorded file name is copied before the report, and the lookup below uses this copy.
    const std::string file = error_state.file;
    report_error(error_state);
    // raised is set again after the report, so the run stays marked as failed whatever
    // report_error leaves in the record.
    error_state.raised = 1;
    // Finds the first card, in file order, whose name equals the failed file. An empty name
    // matches none.
    for (const auto& given : s.cards.names_given)
        if (!file.empty() && given.name == file) {
            std::printf("  (named by the card %s on line %d of the project file)\n", given.card.c_str(),
                        given.line);
            break;
        }
    // Only failures on a file with no name set missing_card; every other failure ends here.
    if (!o.missing_card)
        return;
    // A table the mapping table could give instead: name the file searched.
    std::string card = o.missing_card;
    const std::string in_table = "in the mapping table";
    // Example: "RETEN_DEPTH, or a RETENTION table in the mapping table" ends with the suffix, so
    // it gains " <mapping table name>, which holds none". "STREAM_CELL" does not, and is printed
    // unchanged.
    if (s.mapping_table_given && card.size() >= in_table.size() &&
        card.compare(card.size() - in_table.size(), in_table.size(), in_table) == 0)
        card += " " + s.mapping_table_name + ", which holds none";
    std::printf("  (the run needs it: give its name with the card %s)\n", card.c_str());
}
