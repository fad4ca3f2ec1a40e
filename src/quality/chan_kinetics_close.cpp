// The channel decay brought up to the time the routing has reached and
// taken out of the water at once. The kinetics step reckons the decay of an
// interval of KINETICS_TIMESTEP_FACTOR channel steps at its end, and the
// routing takes it over the steps that follow; at an event's or the run's
// close, or where the kinetics clock starts again, the interval under way
// would never be reckoned and what the routing has yet to take of earlier
// intervals would stay in the accumulators.
#include <algorithm>
#include <cstdio>

#include "core/model_state.h"
#include "quality/chan_route_sources.h"
#include "quality/quality_steps.h"

namespace
{

// Takes up to `owed` g out of a store of mass m and concentration c (both
// scaled alike); returns what was taken.
double take_owed_decay(double owed, double& m, double& c)
{
    if (!(owed > 0.0) || !(m > 0.0))
        return 0.0;
    const double d = std::min(owed, m);
    const double left = m - d;
    c = left > 0.0 ? c * (left / m) : 0.0;
    m = left;
    return d;
}

void book_owed_decay(dvec& run, dvec& event, model_state& s, int i, double g)
{
    if (g == 0.0)
        return;
    if (i <= run.size())
        run[i] += g / 1000.0;
    if (i <= event.size())
        event[i] += g / 1000.0;
    if (i + s.GLOBAL_MASS_DECAY.one_based <= s.GLOBAL_MASS_DECAY.cap)
        s.GLOBAL_MASS_DECAY[i] += g / 1000.0;
}

// Constituent i's decay accumulators out of its nodes and lakes.
void drain_owed_decay(model_state& s, int i)
{
    double* acc = s.chan_mass[i];
    double* mass = s.chan_node_mass[i];
    double* conc = s.chan_conc[i];
    double* total = s.sediment_contam && i <= s.chan_tot_node_mass.count ? s.chan_tot_node_mass[i] : nullptr;
    double chan = 0.0, lakes = 0.0;
    for (int l = 1; l <= s.num_links; ++l) {
        const int t = s.ltype[l];
        if (t & 64)
            continue;
        if (t & 32) {
            const int k = l <= s.lake2link.size() ? s.lake2link[l] : 0;
            if (!s.chan_lakes || k < 1 || k > s.num_lakes)
                continue;
            double& owed = s.lake_decay_mass[i][k];
            const double d = take_owed_decay(owed, s.lake_mass[i][k], s.lake_conc[i][k]);
            owed = 0.0;
            if (d > 0.0 && s.sediment_contam && i <= s.lake_tot_mass.count && k <= s.lake_tot_mass.width)
                s.lake_tot_mass[i][k] = std::max(s.lake_tot_mass[i][k] - d, 0.0);
            lakes += d;
            continue;
        }
        if ((t & 128) && (t & (4 | 8 | 16)))
            continue;
        const int base = s.node_dim * l;
        for (int n = 1; n <= s.nx[l]; ++n) {
            const int j = base + n;
            const double d = take_owed_decay(acc[j], mass[j], conc[j]);
            acc[j] = 0.0;
            if (d > 0.0 && total)
                total[j] = std::max(total[j] - d, 0.0);
            chan += d;
        }
    }
    book_owed_decay(s.chan_decay_mass_total, s.chan_decay_mass_event, s, i, chan);
    book_owed_decay(s.lake_decay_mass_total, s.lake_decay_mass_event, s, i, lakes);
}

} // namespace

void chan_kinetics_close(model_state& s)
{
    if (!s.chan_con_trans || !s.contam_table_read || s.chan_mass.count < 1)
        return;
    const int nc = std::min({s.num_constituents, s.chan_mass.count, s.constituent_type.cap});
    // The decay since the last kinetics step, up to the routed time.
    const double upto = s.chan_con_last;
    if (upto - s.chan_kin_last > s.time_tol) {
        const double dt = (upto - s.chan_kin_last) * 86400.0;
        bool area_ok = true;
        for (int i = 1; i <= nc; ++i)
            if (s.constituent_type[i] == 1)
                area_ok = chan_con_decay(s, i, dt) && area_ok;
        if (!area_ok)
            std::printf("area negative");
        s.chan_kin_last = upto;
    }
    for (int i = 1; i <= nc; ++i)
        if (s.constituent_type[i] == 1)
            drain_owed_decay(s, i);
}
