// Node masses of the dissolved routing after one sub-step: each node of a
// routed link gathers the fluxes of its own faces (the face into it from
// the node above, or from the last nodes of every upstream link, and the
// face out of it) and its source rate. The outlet node's face out is the
// outlet: the water leaving it takes the node's concentration of each
// sub-step, so that a step longer than the node's residence time passes on
// what flows in.
//
// The averaged-flux iteration settles on a node's mass only while the water
// leaving it over the sub-step is less than three times the water it holds
// at the sub-step's end. A node that starts the step dry and fills within it
// holds water in proportion to the sub-step, so shorter sub-steps never
// bring it there. Such a node gives out at once the value the iteration
// would settle on: of what it gathers, the share its outflow is of its water
// and outflow together; its face out carries exactly that, so the mass the
// next node takes is the mass this one gave. Such nodes are rare: the links
// that hold one are marked once a sub-step, and only those are searched in
// the updates of its flux iteration.
#include <algorithm>

#include "core/model_state.h"
#include "quality/chan_wq_route.h"

namespace
{

constexpr double tiny = 1e-16;
constexpr double unsettled = 3.0; // outflow over water held beyond which the iteration diverges

// The water the face out of node n (flat j) of link l takes from the node
// over the sub-step; 0 for a last node that gives out only at the outlet of
// another link, and for one above a structure, which passes on its own
// discharge.
double water_out(const chan_wq_net& net, const model_state& s, int l, int n, int j, double h, double dt)
{
    const int nx = net.nodes[l];
    const bool face_out = n < nx || s.dslink[l] >= 1 || l == net.links;
    const bool own_out = face_out && (n < nx || s.dslink[l] < 1 || net.kind[s.dslink[l]] != wq_structure);
    return own_out ? net.qv[j] * h / dt : 0.0;
}

} // namespace

void chan_wq_mark_unsettled(const chan_wq_net& net, const model_state& s, const std::vector<double>& area_adt,
                            double h, double dt, std::vector<char>& links)
{
    // A link is searched node by node only when a cheaper test lets a node
    // through: h / dt taken once puts qv * h / dt within a few units of its
    // last place, far inside the margin of the cut.
    const double r = h / dt;
    const double cut = unsettled * (1.0 - 1e-12);
    for (int l = 1; l <= net.links; ++l) {
        links[l] = 0;
        if (net.kind[l] != wq_routed)
            continue;
        const int base = net.node_dim * l;
        const double dx = net.dx[l];
        int maybe = 0;
        for (int n = 1; n <= net.nodes[l]; ++n)
            maybe |= net.qv[base + n] * r >= cut * (area_adt[base + n] * dx);
        if (!maybe)
            continue;
        for (int n = 1; n <= net.nodes[l]; ++n) {
            const int j = base + n;
            const double V = area_adt[j] * dx;
            if (V >= tiny && water_out(net, s, l, n, j, h, dt) >= unsettled * V)
                links[l] = 1;
        }
    }
}

double chan_wq_update(const chan_wq_net& net, const model_state& s, const std::vector<double>& area_adt,
                      const std::vector<double>& m_start, std::vector<double>& F,
                      const std::vector<double>& Fd, const std::vector<double>& S,
                      const std::vector<double>& D, std::vector<double>& spared, bool& spared_set,
                      const std::vector<char>& unsettled_links, double h, double dt, std::vector<double>& m,
                      std::vector<double>& c, std::vector<double>& lost, std::vector<double>& sunk)
{
    // spared is written only where a loss is cut, and cleared after an
    // update that cut it: an ordinary run never touches it.
    const bool was_set = spared_set;
    bool any = false;
    const int nd = net.node_dim;
    double lowest = 0.0;
    if (was_set)
        for (int l = 1; l <= net.links; ++l)
            if (net.kind[l] == wq_routed)
                for (int n = 1; n <= net.nodes[l]; ++n)
                    spared[nd * l + n] = 0.0;
    // The node's new mass; a node of no volume holds none. Losses at their
    // rate over the sub-step would take a node that its outflow has nearly
    // emptied below zero: they take only what is left.
    const bool sinks = net.withdrawals;
    const auto hold = [&](int j, double mass, double V) {
        if (mass < 0.0 && D[j] > 0.0) {
            const double kept = std::min(D[j] * h, -mass);
            mass += kept;
            spared[j] = kept;
            any = true;
        }
        if (V < tiny) {
            lost[j] = mass;
            m[j] = 0.0;
            c[j] = 0.0;
        } else {
            lost[j] = 0.0;
            m[j] = mass;
            c[j] = mass / V;
            lowest = std::min(lowest, mass);
        }
    };
    for (int l = 1; l <= net.links; ++l) {
        if (net.kind[l] != wq_routed)
            continue;
        const int nx = net.nodes[l];
        const int base = nd * l;
        const double dx = net.dx[l];
        double in_F = 0.0, in_Fd = 0.0;
        for (int k = 1; k <= s.ndep[l]; ++k) {
            const int u = s.uslinks[l][k];
            if (u < 1)
                continue;
            const int j = nd * u + net.nodes[u];
            in_F += F[j];
            in_Fd += Fd[j];
        }
        // A last node without a downstream link gives out only at the
        // outlet, the last link's; the routing books what leaves there.
        const bool last_out = s.dslink[l] >= 1 || l == net.links;
        if (!unsettled_links[l]) {
            // No node of the link passes on three times its water or more;
            // every node but the last gives out through its face.
            for (int n = 1; n < nx; ++n) {
                const int j = base + n;
                const double out_F = F[j], out_Fd = Fd[j];
                hold(j, m_start[j] + (in_Fd - out_Fd + S[j]) * h + (in_F - out_F), area_adt[j] * dx);
                in_F = out_F;
                in_Fd = out_Fd;
            }
            if (nx >= 1) {
                const int j = base + nx;
                const double out_F = last_out ? F[j] : 0.0;
                const double out_Fd = last_out ? Fd[j] : 0.0;
                hold(j, m_start[j] + (in_Fd - out_Fd + S[j]) * h + (in_F - out_F), area_adt[j] * dx);
            }
            continue;
        }
        for (int n = 1; n <= nx; ++n) {
            const int j = base + n;
            const bool face_out = n < nx || last_out;
            double out_F = face_out ? F[j] : 0.0;
            const double out_Fd = face_out ? Fd[j] : 0.0;
            const double V = area_adt[j] * dx;
            const double q = water_out(net, s, l, n, j, h, dt);
            if (V >= tiny && q >= unsettled * V) {
                const double gathered = m_start[j] + (in_Fd - out_Fd + S[j]) * h + in_F;
                if (gathered > 0.0) {
                    // What the node's withdrawal takes shares the rest.
                    const double w = sinks ? net.wv[j] * h / dt : 0.0;
                    out_F = gathered * q / (V + w + q);
                    F[j] = out_F;
                }
            }
            hold(j, m_start[j] + (in_Fd - out_Fd + S[j]) * h + (in_F - out_F), V);
            in_F = out_F;
            in_Fd = out_Fd;
        }
    }
    spared_set = any;
    // A point withdrawal takes its water at the node's concentration at the
    // end of the sub-step, mass x w / (V + w) of what the node holds with
    // it: never more than the node gathered, however long the step and
    // small the node. Only a positive mass is drawn on, so the lowest mass
    // stands.
    if (sinks)
        for (int l = 1; l <= net.links; ++l) {
            if (net.kind[l] != wq_routed)
                continue;
            const double dx = net.dx[l];
            for (int n = 1; n <= net.nodes[l]; ++n) {
                const int j = nd * l + n;
                const double w = net.wv[j] * h / dt;
                const double V = area_adt[j] * dx;
                const double taken = w > 0.0 && m[j] > 0.0 && V >= tiny ? m[j] * (w / (V + w)) : 0.0;
                sunk[j] = taken;
                if (taken > 0.0) {
                    m[j] -= taken;
                    c[j] = m[j] / V;
                }
            }
        }
    return lowest;
}
