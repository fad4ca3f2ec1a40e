// Readers of the XY boundary inputs, the groundwater interpolation weights and the KZ coupling set-up.
#pragma once

#include "core/arrays.h"
#include "coupling/kz_data.h"
#include "coupling/xy_boundary.h"
#include <functional>
#include <string>
#include <vector>

struct model_state;

void kz_coupling_init(model_state& state, kz_data& kz);
// Reads an XY_OV_DEPTH, XY_GW_HEAD (by cell) or XY_GW_HEAD_INTERP (by X and
// Y) file: appends its n points to `points`, adds n to count and points
// series_ref at the block's first series. Open, header and empty-file
// faults print their message and read nothing (the run goes on); a bad
// number stops the run.
void read_xy_bdy_file(xy_input& in, const std::string& path, const std::string& kind,
                      const std::string& header, time_series*& series_ref, checked_array<xy_point>& points,
                      int& count, int by_cell);
// Reads an XY_STREAM_HYDROGRAPHS file into the stream points.
void read_xy_stream_bdy_file(xy_input& in, const std::string& path);
// Reads a stream boundary time-series file and appends its points.
void read_xy_stream_ts_file(xy_input& in, const std::string& path);
// Builds gwInterpPts: every cell of groundwater boundary type 8 becomes a
// fixed-head cell whose head is the inverse-distance-squared mean of the
// (up to five nearest) XY_GW_HEAD_INTERP source points.
void gw_interp_weights(xy_input& in, ivec& gwbound, int num_cells, const checked_array<double>& cell_x,
                       const checked_array<double>& cell_y);

// The span of dated rows of an XY boundary file whose first series is s;
// kind 0 overland depths, 1 groundwater heads, 2 stream discharges.
xy_file_span xy_span_of(const std::string& path, int kind, const time_series& s);
// Says once per file and side, on the screen and in the run summary, when
// time t lies before the first row of an XY boundary file of the kind or
// past its last (by more than a minute before, or its last row interval
// and a minute after): its points hold that row's values there.
void xy_bdy_outside_rows(xy_input& in, int kind, double t);

// Sets the overland depths of the XY boundary cells at time t; vol_in and
// vol_out grow by the water added and removed (m3). A cell for which
// `held` is true (one a lake holds, whose depth is not its water) is left
// as it is. `open` gives the part of a cell its depth stands on (a partly
// blocked cell's; none given: the whole cell).
void apply_ov_xy_bdy(xy_input& in, dvec& depth, double dx, double& vol_in, double& vol_out, double t,
                     const std::function<bool(int)>& held, const std::function<double(int)>& open = {});

// True when a stream point's discharge or an overland point's depth of the
// XY boundary is above 0 at time t or at a later row.
bool xy_inputs_bring_water_after(xy_input& in, double t);

// Sets the heads of the XY groundwater boundary cells at time t; gain and
// loss are the water added and removed (m3, storage coefficient x area x
// head change). Called by the groundwater step.
void apply_gw_xy_bdy(xy_input& in, dvec& heads, const dvec& storage, double dx, double& gain, double& loss,
                     double t);

// The channel network as the stream boundary points see it: computational
// nodes and node points per link, link kinds and node point positions
// ([node point][link]).
struct stream_network_view {
    int num_links = 0;
    const ivec* nodes = nullptr;
    const ivec* node_points = nullptr;
    const ivec* link_type = nullptr;
    const dnode_mat* lnx = nullptr;
    const dnode_mat* lny = nullptr;
    // 1 where the channel file gives the node point an X_Y line; without
    // it a node point away from (0, 0) counts as given.
    const inode_mat* xy_given = nullptr;
    // The grid (cell numbers by row and column, its north-west corner and
    // cell size) and, per cell number, whether the grid-stream file lists
    // the cell as a channel cell.
    const imat* mask = nullptr;
    double north = 0.0;
    double west = 0.0;
    double cell_size = 0.0;
    const std::vector<char>* channel_cell = nullptr;
};
// Gives every stream boundary point given by X and Y the routed link and
// node nearest to it and checks the points given by link and node; prints
// the placed link/nodes. A point given by X and Y must lie in a channel
// cell or in a cell next to one (the cells just outside the grid count).
// False (after a message naming the point, run stopped) when a point names
// no routed node, lies farther from the channel or cannot be placed.
bool locate_stream_bdy_linknodes(xy_input& in, const stream_network_view& net);
// Sets inflow[node][link] at the points' nodes to the sum of their series
// at time t, m3/s; a negative discharge counts as none.
void apply_st_xy_bdy(xy_input& in, dnode_mat& inflow, double t);

// False (after a message naming the file, the point and the number, run
// stopped) when a by-cell XY boundary file names a cell outside 1..num_cells.
bool check_xy_bdy_cells(const xy_input& in, int num_cells);

// False (after a message naming the file, the line and the cell, run
// stopped) when an XY boundary head, given for a cell or interpolated to
// one, lies below the aquifer bottom of the cell at one of its rows.
bool check_xy_heads_above_bottom(const xy_input& in, const dvec& bottom, const checked_array<int>& cell_row,
                                 const checked_array<int>& cell_col, const std::string& bottom_name);

// ---- XY outputs of an outer model -----------------------------------------

// Appends the points of the points file (XYBDYOUTPUT_PTS) to out.points.
void read_xy_points_file(xy_output& out);
// Reads the inset mask (XYBDYOUTPUT_MASK) and appends its boundary cells, in
// row order, as points at their centres.
void read_inset_mask(xy_output& out);
// True when inset cell (r, c) is non-zero and on the grid's edge or next to
// a zero cell.
bool inset_boundary_cell(const imat& grid, int rows, int cols, int r, int c);
// Weights of every point over the cells of this model's grid.
void xy_points_weights(xy_output& out);
// Points, files, weights and headers of the XY outputs; a null array leaves
// its output off.
void xy_output_open(xy_output& out, double north, double west, int rows, int cols, double cell_size,
                    const imat& mask, const dvec* ov_depth, const dvec* heads);
// One row of every open XY output at Julian time t.
void xy_output_write(xy_output& out, double t);

// True when channel segment P0-P1 crosses outline segment Q0-Q1: the
// outline parameter t in [0, 1], the channel parameter u in (0, 1] (a
// channel segment starting on the outline does not cross it).
bool channel_segment_crosses(double p0x, double p0y, double p1x, double p1y, double q0x, double q0y,
                             double q1x, double q1y);
// The crossings where the channel file's X_Y lines enter the inset outline, the
// listing line and the XY_STREAM_HYDROGRAPHS header; without discharges, a
// channel file or an output name the stream output stays off.
void find_inset_stream_crossings(xy_output& out, const std::string& chan_file, const dnode_mat* qp);
