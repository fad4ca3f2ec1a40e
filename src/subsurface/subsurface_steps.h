// Subsurface water steps called by the run driver.
#pragma once

struct model_state;

void init_soil_state(model_state& state);
void infiltration_step(model_state& state);
void soil_et_step(model_state& state);
// A long-term run's accounting columns up to an event's start, before the
// event restarts their clock: the time since their last step was dry, and
// its evapotranspiration is taken at the rates of the hour under way.
void soil_et_dry_gap(model_state& state);
void sacramento_step(model_state& state);
// What infiltrated since the Sacramento store's last step (m3): water on
// its way into the store, which takes it at its next step.
double sac_input_pending(const model_state& state);
void conceptual_gw_step(model_state& state);
void groundwater_step(model_state& state);
