// Water-quality steps called by the run driver.
#pragma once

#include <string>

struct model_state;

void contam_map_output_setup(model_state& state);
void contam_chan_output_setup(model_state& state);
// An output file of contaminant c of the contaminant table that would
// overwrite what the run keeps, or another output, stops the run before it
// is opened: true after the message.
bool contam_output_refused(model_state& state, int c, const std::string& file);
void init_soil_constituents(model_state& state);
void soil_contam_step(model_state& state);
void sed_contam_step(model_state& state);
void ov_contam_step(model_state& state);
void ov_contam_mass_step(model_state& state);
void chan_sed_contam_step(model_state& state);
void chan_contam_kinetics_step(model_state& state);
void chan_contam_route_step(model_state& state);
// Brings the channel decay up to the time the routing has reached and takes
// what decay is still owed out of the nodes and lakes into the decay
// totals: called at an event's and the run's close and before the channel
// constituent clocks start again.
void chan_kinetics_close(model_state& state);
// The overland counterpart: brings the decay and the exchange with the land
// surface up to the time the overland mass step has reached and applies
// what the water still owes them, booked in the totals; called at the same
// closes and before the overland constituent clocks start again.
void ov_kinetics_close(model_state& state);
void alloc_channel_constituents(model_state& state);
void open_qbn_series_files(model_state& state);
