// The loads of the dissolved channel routing: the source rates of nodes
// and lakes drawn from the accumulated loads, and first-order decay.
#pragma once

struct model_state;

// The parts of the loads a constituent's nodes took in one routing step (g),
// summed over the nodes before they join the step accumulators.
struct chan_source_terms {
    double point = 0.0, outlet = 0.0, ov = 0.0, gw = 0.0, decay = 0.0;
    double qbn_gain = 0.0, qbn_loss = 0.0, sed = 0.0;
};

// The losses one node or lake took into its source rate: the routing takes
// them over the step only as far as the node or lake holds mass after its
// outflow, and the part it did not take is handed back to each term in
// proportion. For a node the parts taken, signed as gains (decay as a
// loss), and the sum of the losses among them (g).
struct chan_node_losses {
    double point = 0.0, ov = 0.0, gw = 0.0, decay = 0.0, qbn = 0.0, sed = 0.0;
    double total = 0.0;
};
// For a lake each loss (g, not negative).
struct lake_source_losses {
    double gw = 0.0, decay = 0.0, qbn = 0.0, ov = 0.0, point = 0.0, exchange = 0.0, sed = 0.0;
    double total() const { return gw + decay + qbn + ov + point + exchange + sed; }
};

// Net source rate (g/s) of node j (flat index) of constituent i over a
// routing step of dt seconds; outlet marks the outlet node. The parts taken
// are added to `taken`, the node's losses written to `lost`.
double chan_con_sources(model_state& state, int i, int j, double dt, bool outlet, chan_source_terms& taken,
                        chan_node_losses& lost);

// Net source rate (g/s) of lake k of constituent i over a routing step of dt
// seconds; every lake load is taken whole into its step accumulator, the
// lake's losses written to `lost`.
double lake_con_sources(model_state& state, int i, int k, double dt, lake_source_losses& lost);

// What lake k owes the land for constituent i, paid out of its mass before
// the routing step: the land drew that water before the step's start
// volume, so the routing must not reckon the lake's concentration on it.
// Pays no more than the lake holds (the rest stays owed); books the payment
// into the step accumulator and returns it (g, not negative).
double lake_pays_the_land(model_state& state, int i, int k);

// Hands back the part of node j's (flat) losses `lost` that its routing did
// not take, `spared` g, to each term of constituent i in proportion: its
// step accumulator books only what was taken; the loss to the land (and a
// withdrawal from a lake), whose other side already holds the mass, stays
// owed in its accumulator; an uptake onto the wash load leaves the attached
// phase. The lake's alike.
void chan_return_spared(model_state& state, int i, int j, const chan_node_losses& lost, double spared);
void lake_return_spared(model_state& state, int i, int k, const lake_source_losses& lost, double spared);

// First-order decay of constituent i over dt seconds: the decay mass of
// every node of the routed links into chan_mass and of every lake into
// lake_decay_mass. Returns false when a node area was negative.
bool chan_con_decay(model_state& state, int i, double dt);
