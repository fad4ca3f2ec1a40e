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
