// The pipe-network solver (the superlink method) and its parts.
#pragma once

struct model_state;

// The film every pipe-network node keeps, m.
constexpr double superlink_min_depth = 1e-4;

// Totals of one solver call.
struct superlink_call_totals {
    double vin = 0.0;      // m3 into the network from inlets and drains
    double vout = 0.0;     // m3 out through outlets and releases
    double captured = 0.0; // m3 taken from the overland cells (the caller's accumulator)
    bool failed = false;   // a depth routine stopped the run
};

// Advances the network over dt seconds. call is 0 for the first call of
// the run, 1 for the first call of a later event. Returns 0; -9 when the
// first call cannot create "superlink_flows.out"; -1 when a depth routine
// or the junction matrix failed (code 4000 set).
int superlink_solve(model_state& s, int call, double dt, double& captured);

// Inlets and releases of superjunctions and interior nodes before the
// sub-steps, and the drains' inflow.
void superlink_surface_inlets(model_state& s, double dt, superlink_call_totals& tot);

// Puts v m3 released by the network onto cell `cell`: into the channel
// lake or the overland lake that holds the cell (a lake cell's depth is
// not its water, and water put there was lost), else onto its depth.
void superlink_give_to_cell(model_state& s, int cell, double v);

// Passes v m3 (negative: takes) through outlet superjunction j: into its
// channel node (999) or onto its cell (888), booked as the outlet's flow.
void superlink_outlet_pass(model_state& s, int j, double v, superlink_call_totals& tot);

// One sub-step of dtau seconds over every superlink and the junction
// matrix. False after a failure that stops the run.
bool superlink_substep(model_state& s, double dtau, superlink_call_totals& tot);

// Sub-step length for a Courant limit of pc seconds over a step of dt
// seconds (at least 1 s unless the step is shorter), and the length of the
// sub-step that starts at tau.
double superlink_first_substep(double pc, double dt);
double superlink_substep_length(double dtau, double tau, double dt);

// Water held by the network above the film of 1e-4 m its nodes keep, m3:
// the superjunctions above their inverts and the interior nodes of every
// superlink, the same stores the solver's continuity fills.
double superlink_network_volume(const model_state& s);

// Water interior node k of superlink l holds at depth y, m3: its plan area
// and half of each pipe beside it filled to y, a full pipe with the narrow
// slot of 0.01 D the solver gives it above the crown.
double superlink_node_volume(const model_state& s, int l, int k, double y);

// The depth (at least the film) at which that node holds volume v, found
// from the first guess y0.
double superlink_node_depth(const model_state& s, int l, int k, double v, double y0);
