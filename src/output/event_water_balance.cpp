// The water balance of an event: what was stored at its start and came in,
// against what left and is stored at its close. The error is (in - out) / in,
// so a positive error means water was lost; -1 marks an event without input.
#include <algorithm>

#include "channel/channel_steps.h"
#include "channel/routed_nodes.h"
#include "core/model_state.h"
#include "output/state_access.h"
#include "output/summary_writers.h"
#include "subsurface/subsurface_steps.h"

double balance_error_pct(double in, double out, double threshold)
{
    return in > threshold ? (in - out) / in * 100.0 : 0.0;
}

void event_water_balance(model_state& s)
{
    if (!(s.chan_explicit || s.chan_mesh)) {
        // An inflow boundary is an input like the rain: an event it alone
        // feeds has a balance to report, as with channels below.
        const double given = s.init_surface_vol + s.rain_vol + s.event_exfil_vol + s.snow_initial_volume +
                             s.ov_point_vol + s.head_bc_in_event + s.discharge_bc_in_event;
        // The pipe network takes water from the surface and releases it
        // back, as in the channel variant below. The ground water its leaky
        // pipes take never was on the surface: it comes onto it only with
        // what the network releases.
        s.event_mass_in = given + s.superlink_to_ov_event;
        s.event_mass_out = s.infil_vol + s.surface_vol + s.event_outflow_vol + s.et_volume_event +
                           s.snow_final_volume + s.head_bc_out_event + s.slope_bc_out_event +
                           s.discharge_bc_out_event + s.superlink_ov_in_event;
        s.mass_error_pct = given > 0.0 && s.event_mass_in > 0.0
                               ? (s.event_mass_in - s.event_mass_out) / s.event_mass_in
                               : -1.0;
        return;
    }

    s.chan_vol = channel_water_volume(s, false);
    // HIGH_HEAD_RELEASE books what the pipe outlets pass as gone to the
    // channels at once: what no channel step has taken yet is on its way.
    if (s.storm_sewer && s.high_head_release)
        s.chan_vol += superlink_chan_pending(s);
    // The conceptual groundwater store is fed by infiltrated water, which the
    // balance has already let go: what the store gives the channel comes in.
    if (s.sacramento) {
        // Counting, as at the event's start, what the store released and the
        // channel has not yet taken, and what infiltrated since its last
        // step (an event that closes between its hourly steps).
        s.sac_subsurface_end_event =
            (s.sac.uztwc + s.sac.uzfwc + s.sac.lztwc + s.sac.lzfsc + s.sac.lzfpc) * s.sac_area / 1000.0 +
            lumped_release_pending(s.sac_release) + sac_input_pending(s);
        // The ET the store gave, and what evaporated from ponds during the
        // event (taken from the surface, which the balance counts).
        s.et_volume_event += s.sac_aet_event;
    }
    const double given = s.event_lake_rain_vol + s.rain_vol + s.event_exfil_vol + s.init_chan_vol +
                         s.init_surface_vol + s.gw_to_chan_event + s.snow_initial_volume + s.ov_point_vol +
                         s.sac_baseflow_event + s.lake_run_initial_volume + s.head_bc_in_event +
                         s.lake_point_source_event + s.stream_point_source_event + s.discharge_bc_in_event +
                         s.cgw_to_chan_event;

    if (s.sacramento) {
        // The lumped soil stores take the place of infiltration and the
        // groundwater exchanges of the channel: their base flow reaches the
        // outlet through the channels.
        s.event_mass_in = s.rain_vol + s.event_lake_rain_vol + s.sac_subsurface_start_event +
                          s.event_exfil_vol + s.init_chan_vol + s.init_surface_vol + s.gw_to_chan_event +
                          s.gw_to_lake_event + s.lake_initial_volume + s.snow_initial_volume +
                          s.ov_point_vol + s.head_bc_in_event + s.discharge_bc_in_event + s.cgw_to_chan_event;
        s.event_mass_out = s.surface_vol + s.chan_vol + s.event_outflow_vol + s.sac_subsurface_end_event +
                           s.et_volume_event + s.snow_final_volume + s.lake_final_volume +
                           s.chan_to_gw_event + s.lake_to_gw_event + s.slope_bc_out_event +
                           s.head_bc_out_event + s.discharge_bc_out_event;
        // The pipe network takes water from the surface and gives it back,
        // and the channel and lake point inputs, sinks and the lakes'
        // evaporation pass the run's edge, as in the general case below.
        s.event_mass_in += s.superlink_to_chan_event + s.superlink_to_ov_event + s.lake_point_source_event +
                           s.stream_point_source_event;
        s.event_mass_out +=
            s.superlink_ov_in_event + s.lake_point_sink_event + s.stream_point_sink_event + s.lake_evap_event;
    } else {
        s.event_mass_in = s.event_lake_rain_vol + s.rain_vol + s.event_exfil_vol + s.init_chan_vol +
                          s.init_surface_vol + s.gw_to_chan_event + s.gw_to_lake_event +
                          s.lake_initial_volume + s.snow_initial_volume + s.ov_point_vol +
                          s.head_bc_in_event + s.lake_point_source_event + s.stream_point_source_event +
                          s.discharge_bc_in_event + s.superlink_to_chan_event + s.superlink_to_ov_event +
                          s.cgw_to_chan_event;
        s.event_mass_out = s.infil_vol + s.surface_vol + s.chan_vol + s.event_outflow_vol +
                           s.et_volume_event + s.snow_final_volume + s.lake_final_volume +
                           s.chan_to_gw_event + s.lake_to_gw_event + s.head_bc_out_event +
                           s.slope_bc_out_event + s.lake_point_sink_event + s.stream_point_sink_event +
                           s.lake_evap_event + s.discharge_bc_out_event + s.superlink_ov_in_event;
    }
    s.mass_error_pct = given > 1e-16 && s.event_mass_in > 1e-16
                           ? (s.event_mass_in - s.event_mass_out) / s.event_mass_in
                           : -1.0;
}
