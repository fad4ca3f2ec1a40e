// The lakes' books of an ADE step: what each sweep's faces carry into and
// out of the channel lakes and the overland lakes, cleared at the start of
// each attempt and applied once the step completes.
#include "core/model_state.h"
#include "overland/ade/ade_route.h"

// Volumes that one direction's faces carry into and out of the lakes over
// tau seconds. Channel lakes also record their gains and losses.
void lake_accounting(const ade_grid& g, const std::vector<int>& lake_cells, ade_direction dir, double tau,
                     const double* q, double* lake_dv, double* lake_in, double* lake_out, double* olake_dv)
{
    const int* up = dir == ade_x ? g.left : g.above;
    const int* down = dir == ade_x ? g.right : g.below;
    for (const int i : lake_cells) {
        const int u = up[i];
        const int w = down[i];
        if (g.olake && g.olake[i] > 0) {
            const int k = g.olake[i];
            if (!(u && g.olake[u] > 0))
                olake_dv[k] += tau * q[u];
            if (!(w && g.olake[w] > 0))
                olake_dv[k] -= tau * q[i];
        }
        if (g.clake && g.clake[i] > 0) {
            const int k = g.clake[i];
            if (!(u && g.clake[u] > 0)) {
                const double a = tau * q[u];
                lake_dv[k] += a;
                if (a > 0.0)
                    lake_in[k] += a;
                else
                    lake_out[k] -= a;
            }
            if (!(w && g.clake[w] > 0)) {
                const double a = tau * q[i];
                lake_dv[k] -= a;
                if (a < 0.0)
                    lake_in[k] -= a;
                else
                    lake_out[k] += a;
            }
        }
    }
}

void apply_lake_changes(model_state& s, const ade_grid& g, ade_state& st)
{
    if (g.clake)
        for (int k = 1; k <= s.num_lakes; ++k)
            s.lake_volume[k] += st.lake_dv[static_cast<size_t>(k)];
    if (g.olake)
        for (int k = 1; k <= s.num_oland_lakes; ++k)
            s.oland_lakes[static_cast<size_t>(k)].volume_in += st.olake_dv[static_cast<size_t>(k)];
}

void clear_lake_changes(model_state& s, const ade_grid& g, ade_state& st)
{
    if (g.clake)
        for (int k = 1; k <= s.num_lakes; ++k) {
            s.lake_in_dv[k] = 0.0;
            s.lake_out_dv[k] = 0.0;
            st.lake_dv[static_cast<size_t>(k)] = 0.0;
        }
    if (g.olake)
        for (int k = 1; k <= s.num_oland_lakes; ++k)
            st.olake_dv[static_cast<size_t>(k)] = 0.0;
}
