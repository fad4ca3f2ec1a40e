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
// next node takes is the mass this one gave.
#include <algorithm>

#include "core/model_state.h"
#include "quality/chan_wq_route.h"

namespace
{

constexpr double tiny = 1e-16;
constexpr double unsettled = 3.0; // outflow over water held beyond which the iteration diverges

} // namespace

double chan_wq_update(const chan_wq_net& net, const model_state& s, const std::vector<double>& area_adt,
                      const std::vector<double>& m_start, std::vector<double>& F,
                      const std::vector<double>& Fd, const std::vector<double>& S, double h, double dt,
                      std::vector<double>& m, std::vector<double>& c, std::vector<double>& lost)
{
    const int nd = net.node_dim;
    double lowest = 0.0;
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
        for (int n = 1; n <= nx; ++n) {
            const int j = base + n;
            // A last node without a downstream link gives out only at the
            // outlet, the last link's; the routing books what leaves there.
            const bool face_out = n < nx || s.dslink[l] >= 1 || l == net.links;
            double out_F = face_out ? F[j] : 0.0;
            const double out_Fd = face_out ? Fd[j] : 0.0;
            const double V = area_adt[j] * dx;
            // The water the face out takes from this node; a structure
            // below passes on its own discharge.
            const bool own_out =
                face_out && (n < nx || s.dslink[l] < 1 || net.kind[s.dslink[l]] != wq_structure);
            const double q = own_out ? net.qv[j] * h / dt : 0.0;
            if (V >= tiny && q >= unsettled * V) {
                const double gathered = m_start[j] + (in_Fd - out_Fd + S[j]) * h + in_F;
                if (gathered > 0.0) {
                    out_F = gathered * q / (V + q);
                    F[j] = out_F;
                }
            }
            const double mass = m_start[j] + (in_Fd - out_Fd + S[j]) * h + (in_F - out_F);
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
            in_F = out_F;
            in_Fd = out_Fd;
        }
    }
    return lowest;
}
