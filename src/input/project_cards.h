// The three card records the project reader fills: the card values, the run
// parameters and the precipitation settings.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "coupling/xy_boundary.h"
#include "quality/qbn_model.h"

// The deepest a held outlet node may be held (BOUND_DEPTH and every value of
// a BOUND_TS series), m: a held outlet far deeper than any channel sends a
// wall of water up the empty network faster than the routing's shortest
// sub-step can follow (examples/channel stops from 300 m on).
constexpr double held_outlet_depth_max = 100.0;

// Every plain slot of the card-value record: a card's value is stored in the
// slot named after the card, its given flag in <card>_given.
struct card_values {
    int include_channel_depth{};
    int long_term{};
    int et_calc_penman{};
    int et_calc_deardorff{};
    int overbank_flow{};
    int head_bound{};
    int overland_backwater{};
    int stream_loss{};
    int adjust_channel_bed{};
    int strict_julian_date{};
    int optimize_sed{};
    int seasonal_rs{};
    int no_cont_inf_redist{};
    int radar_mm{};
    int snow_no_infiltrate{};
    int gw_simulation{};
    int gw_assign_theta{};
    int qnt{};
    int zebo_first{};
    int chan_con_trans{};
    int ov_con_trans{};
    int all_contam_output{};
    int soil_con_trans{};
    int soil_static_conc{};
    int sediment_contam{};
    int non_ortho_channels{};
    int hotstart_is_depth{};
    int topo_index{};
    int topo_index_cgs{};
    int superlink_c_opt{};
    int high_head_release{};
    int superlink_drainmod{};
    int pause{};
    int ov_boundary{};
    int use_wells{};
    int stream_info{};
    int kz_fluxes{};
    int nwsrfs_snow{};
    int eb_snow{};
    int nwsrfs_retention{};
    int snap_retention{};
    int route_lat_snow{};
    int orogvar_hmet{};
    int ovr_flow_block{};
    double event_min_q{};
    double soil_moist_depth{};
    double top_layer_depth{};
    double mixing_layer_depth{};
    double bound_depth{};
    double k_river{};
    double m_river{};
    double m_lake{};
    double sand_size{};
    double silt_size{};
    double clay_size{};
    double water_temp{};
    double sed_porosity{};
    double richards_weight{};
    double richards_dtheta_max{};
    double aquifer_delta_z{};
    double gw_timestep{};
    double gw_lsor_con{};
    double single_unsat_sat{};
    double gw_leakage_rate{};
    double gw_relax_coeff{};
    double chan_decay_coef{};
    double chan_disp_coef{};
    double init_chan_conc{};
    double ov_decay_coef{};
    double ov_disp_coef{};
    double ov_uptake_rate{};
    double kinetics_timestep_factor{};
    double soil_kinetics_timestep_factor{};
    double ov_mass_load{};
    double max_courant_number{};
    double first_order_chan_q{};
    double chan_ph{};
    double manning_n{};
    int manning_n_given{};
    double overbank_max_dv{};
    int overbank_max_dv_given{};
    double retention{};
    int retention_given{};
    double unif_area_reduction{};
    int unif_area_reduction_given{};
    double snow_roughness{};
    int snow_roughness_given{};
    double snow_darcy{};
    int snow_darcy_given{};
    double snow_reynolds{};
    int snow_reynolds_given{};
    double gw_unif_porosity{};
    int gw_unif_porosity_given{};
    double gw_unif_hycond{};
    int gw_unif_hycond_given{};
    double init_elev_head{};
    int init_elev_head_given{};
    double nwsrfs_mf_max{};
    int nwsrfs_mf_max_given{};
    double nwsrfs_mf_min{};
    int nwsrfs_mf_min_given{};
    double nwsrfs_fr_use{};
    int nwsrfs_fr_use_given{};
    double nwsrfs_scf{};
    int nwsrfs_scf_given{};
    double hmet_elev_gage{};
    int hmet_elev_gage_given{};
    double hmet_lapse_rate{};
    int hmet_lapse_rate_given{};
    double nwsrfs_tipm{};
    int nwsrfs_tipm_given{};
    double nwsrfs_nmf{};
    int nwsrfs_nmf_given{};
    double nwsrfs_fua{};
    int nwsrfs_fua_given{};
    double nwsrfs_plwhc{};
    int nwsrfs_plwhc_given{};
    double snow_temp_base{};
    int snow_temp_base_given{};
    int richards_iter_max{};
    int seasonal_rs_spring{};
    int seasonal_rs_fall{};
    int seasonal_rs_summer_start{};
    int seasonal_rs_summer_end{};
    int suppress_printing{};
    int gw_lsor_dir{};
    int zenf_compression{};
    int soil_erosion{};
    int soil_erosion_given{};
    int flush_buffer{};
    int flush_buffer_given{};
    std::string watershed_mask;
    std::string elevation;
    std::string soil_type_map;
    std::string soil_erodability;
    std::string crop_management;
    std::string conservation_practice;
    std::string sand_map;
    std::string silt_map;
    std::string outlet_sed_flux;
    std::string out_sed_loc;
    std::string soil_layer_input_file;
    std::string aquifer_bottom;
    std::string out_theta_location;
    std::string links;
    std::string nodes;
    std::string channel_input;
    std::string dis_profile;
    std::string dis_profile_out;
    std::string wat_surf_profile;
    std::string wat_surf_profile_out;
    std::string out_hyd_location;
    std::string out_gwflux_location;
    std::string out_celldepdis_location;
    std::string materials;
    std::string section_table;
    std::string summary;
    std::string outlet_hydro;
    std::string cell_hydro;
    std::string out_well_location;
    std::string overland_depth_location;
    std::string overland_wse_location;
    std::string chan_point_input;
    std::string stream_cell;
    std::string overland_lake_file;
    std::string grid_pipe;
    std::string zenf_file;
    std::string zenf_base_grid;
    std::string zenf_base_stream;
    std::string zenf_datasetgroup;
    std::string kz_nodes_to_segs;
    std::string kz_segment_map;
    std::string kz_segment_fluxes;
    std::string calib_obs_data;
    std::string mapping_table;
    int mapping_table_given{};
    std::string st_mapping_table;
    int st_mapping_table_given{};
    std::string albedo;
    int albedo_given{};
    std::string vheight;
    int vheight_given{};
    std::string tcoeff;
    int tcoeff_given{};
    std::string canopy;
    int canopy_given{};
    std::string wilting_point;
    int wilting_point_given{};
    std::string bound_ts;
    int bound_ts_given{};
    std::string in_sed_loc;
    int in_sed_loc_given{};
    std::string vol_sed_susp;
    int vol_sed_susp_given{};
    std::string max_sed_flux;
    int max_sed_flux_given{};
    std::string net_sed_volume;
    int net_sed_volume_given{};
    std::string outlet_sed_tss;
    int outlet_sed_tss_given{};
    std::string out_tss_loc;
    int out_tss_loc_given{};
    std::string adjust_elev;
    int adjust_elev_given{};
    std::string optimize;
    int optimize_given{};
    std::string water_table;
    int water_table_given{};
    std::string in_theta_location;
    int in_theta_location_given{};
    std::string initial_depth;
    int initial_depth_given{};
    std::string storage_capacity;
    int storage_capacity_given{};
    std::string interception_coeff;
    int interception_coeff_given{};
    std::string roughness;
    int roughness_given{};
    std::string conductivity;
    int conductivity_given{};
    std::string contam_map;
    int contam_map_given{};
    std::string capillary;
    int capillary_given{};
    std::string porosity;
    int porosity_given{};
    std::string pore_index;
    int pore_index_given{};
    std::string residual_sat;
    int residual_sat_given{};
    std::string lake_output;
    int lake_output_given{};
    std::string discharge;
    int discharge_given{};
    std::string depth;
    int depth_given{};
    std::string inf_depth;
    int inf_depth_given{};
    std::string surf_moist;
    int surf_moist_given{};
    std::string rate_of_infil;
    int rate_of_infil_given{};
    std::string dis_rain;
    int dis_rain_given{};
    std::string gw_recharge_cum;
    int gw_recharge_cum_given{};
    std::string gw_recharge_inc;
    int gw_recharge_inc_given{};
    std::string chan_depth;
    int chan_depth_given{};
    std::string chan_sed_flux;
    int chan_sed_flux_given{};
    std::string chan_discharge;
    int chan_discharge_given{};
    std::string chan_stage;
    int chan_stage_given{};
    std::string chan_velocity;
    int chan_velocity_given{};
    std::string in_hyd_location;
    int in_hyd_location_given{};
    std::string in_gwflux_location;
    int in_gwflux_location_given{};
    std::string in_celldepdis_location;
    int in_celldepdis_location_given{};
    std::string sig_outlet_hydro;
    int sig_outlet_hydro_given{};
    std::string vks_hydro;
    int vks_hydro_given{};
    std::string gw_fluxboundtable;
    int gw_fluxboundtable_given{};
    std::string gw_flux_boundtable;
    int gw_flux_boundtable_given{};
    std::string gw_output;
    int gw_output_given{};
    std::string gw_porosity_map;
    int gw_porosity_map_given{};
    std::string gw_hycond_map;
    int gw_hycond_map_given{};
    std::string gw_well_level;
    int gw_well_level_given{};
    std::string overland_depths;
    int overland_depths_given{};
    std::string overland_wse;
    int overland_wse_given{};
    std::string zebo;
    int zebo_given{};
    std::string moist_to_zebo;
    int moist_to_zebo_given{};
    std::string ksat_to_zebo;
    int ksat_to_zebo_given{};
    std::string rough_to_zebo;
    int rough_to_zebo_given{};
    std::string poros_to_zebo;
    int poros_to_zebo_given{};
    std::string erosivity_to_zebo;
    int erosivity_to_zebo_given{};
    std::string crop_fact_to_zebo;
    int crop_fact_to_zebo_given{};
    std::string net_erosion_to_zebo;
    int net_erosion_to_zebo_given{};
    std::string moist_from_zebo;
    int moist_from_zebo_given{};
    std::string ksat_from_zebo;
    int ksat_from_zebo_given{};
    std::string rough_from_zebo;
    int rough_from_zebo_given{};
    std::string erosivity_from_zebo;
    int erosivity_from_zebo_given{};
    std::string crop_fact_from_zebo;
    int crop_fact_from_zebo_given{};
    std::string et_demand_from_zebo;
    int et_demand_from_zebo_given{};
    std::string out_dep_location;
    int out_dep_location_given{};
    std::string out_con_location;
    int out_con_location_given{};
    std::string out_mass_location;
    int out_mass_location_given{};
    std::string ov_point_source;
    int ov_point_source_given{};
    std::string ov_con_map;
    int ov_con_map_given{};
    std::string dike_map;
    int dike_map_given{};
    std::string lowspot_file;
    int lowspot_file_given{};
    std::string ov_init_depth;
    int ov_init_depth_given{};
    std::string write_ov_hotstart;
    int write_ov_hotstart_given{};
    std::string read_sm_hotstart;
    int read_sm_hotstart_given{};
    std::string write_sm_hotstart;
    int write_sm_hotstart_given{};
    std::string overland_lake_map;
    int overland_lake_map_given{};
    std::string sacramento;
    int sacramento_given{};
    std::string conceptual_gw;
    int conceptual_gw_given{};
    std::string storm_sewer;
    int storm_sewer_given{};
    std::string pipe_flow;
    int pipe_flow_given{};
    std::string pipe_head;
    int pipe_head_given{};
    std::string pipe_tile;
    int pipe_tile_given{};
    std::string superlink_junc_location;
    int superlink_junc_location_given{};
    std::string superlink_node_location;
    int superlink_node_location_given{};
    std::string superlink_junc_flow;
    int superlink_junc_flow_given{};
    std::string superlink_node_flow;
    int superlink_node_flow_given{};
    std::string flood_grid;
    int flood_grid_given{};
    std::string flood_stream;
    int flood_stream_given{};
    std::string lake_pump;
    int lake_pump_given{};
    std::string kz_input;
    int kz_input_given{};
    std::string sourcefile;
    int sourcefile_given{};
    std::string ov_pump;
    int ov_pump_given{};
    std::string fyssi;
    int fyssi_given{};
    std::string daily_output;
    int daily_output_given{};
    int analyzers{};            // ANALYZERS given
    std::string analyzers_path; // its file
    std::string total_ov_n;
    int total_ov_n_given{};
    std::string total_ov_p;
    int total_ov_p_given{};
    std::string total_chan_n;
    int total_chan_n_given{};
    std::string total_chan_kn;
    int total_chan_kn_given{};
    std::string total_chan_p;
    int total_chan_p_given{};
    std::string snow_swe_file;
    int snow_swe_file_given{};
    std::string nwsrfs_elev_snow;
    int nwsrfs_elev_snow_given{};
    std::string snow_temp;
    int snow_temp_given{};
    int xwindows{};
    int xrain{};
    int xgwrecharge{};
    int xdepth{};
    int xinfdep{};
    int xchan{};
    int xbig{};
    int xsurf{};
    int x_freq{};
    int xwin_width{};
    int xwin_height{};

    // Slots of cards with actions of their own.
    int super_quiet{};
    int interception{};
    int soils_qbn_p{};
    int soils_qbn_c{};
    int soils_qbn_n{};
    int replace_line{};
    int num_threads{};
    int qnt_event_num{};
    int qnt_event_num_given{};
    std::string hmet_file; // shared by the five hydrometeorological format cards
    int hmet_surfaways{};
    int hmet_samson{};
    int hmet_ktr{};
    int hmet_ascii{};
    int hmet_ascii_pet{};
    std::string hmet_orog_gages;
    int hmet_orog_gages_given{};
    std::string chan_hotstart_write_stem; // EXPLIC_BACKWATER, WRITE_CHAN_HOTSTART
    int explic_backwater{};
    int write_chan_hotstart{};
    std::string chan_hotstart_read_stem; // EXPLIC_HOTSTART, READ_CHAN_HOTSTART
    int explic_hotstart{};
    int read_chan_hotstart{};
    std::string moisture;
    int moisture_given{};
    std::string area_reduction;
    int area_reduction_given{};
    std::string gw_boundfile;
    int gw_boundfile_given{};
    std::string reten_depth;
    int reten_depth_given{};
    int init_swe_depth_kind{}; // 1 map, 3 uniform
    double init_swe_depth{};
    std::string init_swe_depth_map;
    int overtype{};
    int richards_k_option{};
    int richards_c_option{};
    int richards_upper_option{};
    int calib_comp_data{};
    int calib_obj_func{};
    std::string time_series_file;
    std::string elev_series_file;
    std::string replace_params;
    std::string replace_vals;
    std::string output_folder;
    std::string project_folder;
    int nutrients{};
    int xybdyinput_ovdep_given{};
    int xybdyinput_gwhead_given{};
    int xybdyinput_gwheadinterp_given{};
    int xybdyinput_stflow_given{};
    int xybdyinput_sttimeseries_given{};
    // The files of the XY boundary inputs (read at their cards).
    std::string xybdyinput_ovdep;
    std::string xybdyinput_gwhead;
    std::string xybdyinput_gwheadinterp;
    std::string xybdyinput_stflow;
    std::string xybdyinput_sttimeseries;
    // NO2_KM ... DP_KOC: twelve sorption and kinetic constants, made (all
    // zero) by the first of their cards.
    std::vector<double> no2_km;
    // Every name a card gave, with the card and its line, in file order: a
    // file that cannot be opened is told by the card that named it.
    struct named_by_card {
        std::string card;
        std::string name;
        int line = 0;
    };
    std::vector<named_by_card> names_given;
};

struct project_cards : card_values {
    // The nutrient object made by the last NUTRIENTS card; the run takes it.
    std::unique_ptr<qbn_model, qbn_model_deleter> nutrient_object;
    xy_output xy_out; // XY boundary output object
    xy_input xy_in;   // XY boundary input object (last)

    project_cards();
    ~project_cards();
    project_cards(const project_cards&) = delete;
    project_cards& operator=(const project_cards&) = delete;
};

struct run_params {
    int units = 0;
    int rows = 0;
    int cols = 0;
    double gridsize = 0.0; // m
    int tot_time = 0;      // minutes
    double timestep = 0.0; // s
    int start_day = 0, start_month = 0, start_year = 0;
    int start_hour = 0, start_minute = 0;
    int outrow = 0, outcol = 0;
    double latitude = 32.0;
    double longitude = -90.0;
    double gmt = 0.0;
    int gmt_given = 0, qout_cfs = 0, quiet = 0;
    double outslope = 0.0;
    double hyd_freq = 0.0; // minutes
    int map_freq = 0, map_type = 0;
    int project_not_found = 0;
    int infil_type = 0;      // 1 Green-Ampt, 2 redistribution, 3 layered, 4 Richards
    int infil_given = 0;     // bit 1 << infil_type of every infiltration card given
    int route_given = 0;     // bit 1 << k of every routing card given (k: its place in the card table)
    int route_last = 0;      // the place of the last routing card given
    int chan_route_type = 0; // 1 Preissmann, 2 drain, 3 explicit, 4 mesh, 5 backwater
    int end_day = 0, end_month = 0, end_year = 0, end_hour = 0, end_minute = 0;
    double st_time_step = 0.0;
    int gw_fluxboundtable = 0;
    // Given flags of the location cards, so that a basin west of Greenwich or
    // south of the equator is told from a missing card.
    int latitude_given = 0;
    int longitude_given = 0;
};

struct precip_settings {
    int kind = 0;         // 0 uniform rain, 1 precipitation file
    int gauge_option = 1; // 0 inverse distance, 1 Thiessen, 2 radar
    // The switch cards given (bit 0 PRECIP_UNIF or RAIN_INV_DISTANCE, bit 1
    // PRECIP_FILE or RAIN_THIESSEN), so that a project giving both of a pair
    // is told which one holds.
    int kind_given = 0;
    int gauge_given = 0;
    double rain_intensity = 0.0;
    int rain_duration = 0;
    std::string precip_file;
};

// Region of the model state holding the three records.
struct card_records {
    project_cards cards;
    run_params run;
    precip_settings precip;
};

void project_cards_construct(project_cards& cards);
void project_cards_destroy(project_cards& cards);
void run_params_construct(run_params& run);

// Clears the three records before the cards are read: every slot empty or
// zero, the nutrient object released, the XY objects rebuilt fresh.
void clear_card_records(project_cards& cards, run_params& run, precip_settings& precip);
