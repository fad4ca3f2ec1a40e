// The steps of one overland route shared by its files: the volumes a step
// books, the start-of-step depth check, the outlet drain, the lake books
// and the two schemes' routes.
#pragma once

#include <vector>

#include "overland/ade/ade_kernels.h"

struct model_state;

// Volumes of one step, m3: drawn from and given to fixed-head cells, out
// through the outlet, and added by setting small negative depths to 0.
struct step_sums {
    double bc_in = 0.0;
    double bc_out = 0.0;
    double outlet = 0.0;
    double cleanup = 0.0;

    void add(const ade_sweep_result& r)
    {
        bc_in += r.bc_in;
        bc_out += r.bc_out;
        outlet += r.outlet;
        cleanup += r.cleanup;
    }
};

// Prints "Program stopped." and reports the stop (code 4000).
void ade_stop_run();

// Depth check at the start of the step. Depths a little below 0 are set to
// 0 and the water this adds is booked as clean-up; false after a stop.
bool check_start_depths(const ade_grid& g, double* depth, double& cleanup);

// The outlet cell drains by Manning's formula with the outlet slope; false
// when it does not drain (channel routing, a fixed-head or lake outlet).
bool outlet_drains(const ade_grid& g);

// Blocked fraction of the outlet cell (OVR_FLOW_BLOCK): its water stands on
// the rest, so a depth removed there is the volume over that part.
double outlet_blocked_fraction(const ade_grid& g);

// Depth the outlet drains over dt from depth h, its water standing on
// `open` m2 (backward Euler: stable at any sub-step).
double drain_removal(const ade_grid& g, double h, double dt, double open);

// The grid has channel-lake or overland-lake cells.
inline bool has_lakes(const ade_grid& g)
{
    return g.clake || g.olake;
}

// Volumes that one direction's faces carry into and out of the lakes over
// tau seconds. Channel lakes also record their gains and losses.
void lake_accounting(const ade_grid& g, const std::vector<int>& lake_cells, ade_direction dir, double tau,
                     const double* q, double* lake_dv, double* lake_in, double* lake_out, double* olake_dv);

// Clears the lakes' volume changes of an attempt (and the channel lakes'
// gains and losses of the step).
void clear_lake_changes(model_state& s, const ade_grid& g, ade_state& st);

// Adds the lakes' volume changes of the attempt that completed the step to
// the channel lakes' volumes and the overland lakes' inflows.
void apply_lake_changes(model_state& s, const ade_grid& g, ade_state& st);

// After a sweep of one direction over dt, keeps the channel lakes' outflow
// faces from lifting a cell above its lake's stage or giving more than the
// lake holds (see limit_lake_outflow.cpp). give and take are work arrays
// of lakes + 1 values.
void limit_lake_outflow(const ade_grid& g, const std::vector<int>& lake_cells, ade_direction dir, double dt,
                        double* q, double* depth, double* change, double* qsum, const double* volume,
                        const double* lake_dv, double* give, double* take, ade_sweep_result& r, int lakes);

// After a sweep of one direction over dt, keeps a held cell from lifting an
// overland lake above its held surface and the lakes' outflow faces from
// giving more than a lake holds above its initial stage (see
// limit_lake_outflow.cpp). With meet_level, a cell beside a lake also keeps
// no more than brings it and the falling lake to one level, for a route that
// covers the step in one pass. give and take are work arrays of lakes + 1
// values.
void limit_olake_outflow(const ade_grid& g, const std::vector<int>& lake_cells, ade_direction dir, double dt,
                         double* q, double* depth, double* change, double* qsum, const double* olake_dv,
                         double* give, double* take, ade_sweep_result& r, int lakes, bool meet_level);

// Sets the stage each overland lake's faces see before a sweep: its stage
// less the water the sweeps before took from it within the step, no lower
// than its initial stage; a rising lake keeps its stage until the lake step
// spreads it.
void follow_falling_olakes(const model_state& s, ade_state& st, const ade_grid& g);

// ADE (OVERTYPE 2): sub-steps of both sweeps until the step is covered;
// false after a stop.
bool route_ade(model_state& s, ade_state& st, const ade_grid& g, double step, step_sums& sums);

// ADE-PC (OVERTYPE 3): one predictor-corrector pass per direction; false
// after the stop on a step too long for the flow.
bool route_ade_pc(model_state& s, ade_state& st, const ade_grid& g, double step, step_sums& sums);
