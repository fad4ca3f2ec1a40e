// Precipitation and hydrometeorology steps called by the run driver.
#pragma once

struct model_state;

void setup_precipitation(model_state& state);
void precip_event_step(model_state& state);
void precip_period_step(model_state& state);
void precip_apply_step(model_state& state);

// At the end of a run or an event whose rain goes on, the depths the last
// step left are checked as the rain step of a next step would check them,
// with its messages and stop. False (nothing checked) when the rain is over.
bool precip_end_depth_check(model_state& state);

// The rain step sums its volumes in blocks of this many cells, each block
// leaving rain_block_values numbers in model_state::rain_block_sums.
constexpr int rain_block = 4096;
constexpr int rain_block_values = 7;
inline int rain_blocks(int cells)
{
    return (cells + rain_block - 1) / rain_block;
}
void longterm_hmet_step(model_state& state);

// The rates (mm/h) at which the rain step put rain down over the step that
// ends now, or null when it put none down at this step. With a
// precipitation file they are the mean of the step's interval: the period
// step has already loaded the rate of the period that starts now, 0 where a
// storm has just ended.
const double* step_rain_rates(const model_state& state);

// Whether rain fell on cell i over the step that ends now: the rain step put
// some down over it (`put_down`, from step_rain_rates), or it falls now
// (`rate`, the current rates). Either may be null. Evapotranspiration stops
// over such a step, also over the step that ends a storm.
inline bool rained_over_step(const double* put_down, const double* rate, int i)
{
    return (put_down && put_down[i] > 1e-16) || (rate && rate[i] > 1e-16);
}
