// Overland flow and lake steps called by the run driver, and the pieces of
// the overland step that other parts of the model and the tests use.
#pragma once

#include <cmath>

#include "core/arrays.h"

struct model_state;

void build_cell_connectivity(model_state& state);
void compute_cell_slopes(model_state& state);
void sum_initial_surface_volume(model_state& state);
void ov_point_source_step(model_state& state);
void overland_step(model_state& state);
// A long-term run's sleeping surface restarts at the base step from now.
void wake_surface(model_state& state);
// A long-term run's sleeping surface wakes when an XY boundary point of a
// nested model, or an overland boundary's inflow or held surface, would
// raise a cell's depth, or when an overland lake can spill.
void boundaries_wake_surface(model_state& state);
void olake_step(model_state& state);
// True when an overland lake holds water above its initial stage and its
// stage stands more than a millimetre above the water of a cell beside it
// that its face reaches, or above a low spot's crest at one of its cells
// and the water across it: the lake spills, and the surface is wet.
bool olakes_can_spill(const model_state& state);
// True when a channel lake stands above its lowest stage and more than a
// millimetre above the water of a land cell beside one of its flooded cells
// that its face reaches: the lake spills there, and the surface is wet.
bool clakes_can_spill(const model_state& state);

// At the end of a run or an event, the depths the last step left are checked
// as the ADE schemes' next routing step would check them (not a number, or
// below -1e-5), with its messages and stop. Other schemes check nothing.
void ade_end_depth_check(model_state& state);

// Moves the channel lakes' step gains and losses (lake_in_dv, lake_out_dv)
// into the run's lake totals and clears them.
void book_lake_exchange(model_state& state);

// Fills the four neighbour lists from the cell-number grid.
void build_neighbour_lists(int rows, int cols, ivec& right, ivec& below, ivec& above, ivec& left,
                           const imat& grid);

// Sizes the per-cell work arrays of the overland routing for the run's cell
// and lake counts (arrays of the right size are left as they are).
void alloc_overland_routing(model_state& state);

// True when the arrays the routing reads are there for every cell.
bool overland_routing_ready(const model_state& state);

// Weir flow over the embankment low spots for dt seconds; out_vol and
// in_vol grow by the water given to and taken from fixed-head cells.
void embankment_flow(model_state& state, double dt, double& out_vol, double& in_vol);

// Manning roughness at depth h of a cell whose roughness nb falls with
// depth by the exponent b: nb exp(-b h).
inline double effective_roughness(double nb, double b, double h)
{
    return nb * std::exp(-b * h);
}

// out[i] = nb[i] exp(-b[i] h[i]) for i = 1..n.
void effective_roughness(int n, const double* nb, const double* b, const double* h, double* out);

// The depth map: out[i] = depth[i] for i = 1..n, and with channel lakes the
// lake depth over the flooded cells of each lake, from the lakes' stages
// (entries 1..lakes of `stages`; null: their stored stages).
void lake_depth_fork(const model_state& state, const double* depth, double* out, int n,
                     const double* stages = nullptr);

// max[i] = the larger of max[i] and depth[i] for i = 1..n.
void update_max_flood_depth(const double* depth, double* max, int n);

// The flood grid's largest depths raised to each channel lake's depth over
// the cells it holds (stage minus ground; `stages` as for lake_depth_fork),
// so that the grid holds the lakes' water as the depth maps do.
void raise_to_lake_depths(const model_state& state, double* max, int n, const double* stages = nullptr);

// Boundary values of the current time; `first` at the first overland step
// of the run, when the fixed values take effect.
void ov_bc_series_values(model_state& state, bool first);

// True when a boundary would bring water now: an inflow of type 4 or 5
// above 0, or a surface of type 3 (type 2 before its first step) above its
// cell's depth off a lake.
bool ov_boundaries_bring_water(model_state& state);
// True when a boundary brings water now or at a later row of its series:
// an inflow of type 4 or 5 above 0, or a type 3 surface above its cell's
// ground.
bool ov_boundaries_bring_water_after(model_state& state);

// Applies the boundary conditions over dt seconds before routing.
void apply_ov_boundaries(model_state& state, double dt, bool first);

// Overland pumping of the OV_PUMP card over dt seconds.
void ov_pump_step(model_state& state, double dt);
