// The net source rate of one channel node for the dissolved routing: the
// loads accumulated since the last routing step by the point inputs, the
// land, the aquifer, decay, the nutrient kinetics and the
// sediment exchange, each taken into its step accumulator. A load gathered
// over a longer interval than the step is taken pro rata; a loss never takes
// more than the node holds. The same for the lakes, and the return of the
// losses the routing did not take.
#include <algorithm>

#include "core/model_state.h"
#include "quality/chan_route_sources.h"
#include "quality/chan_sed_contam.h"

namespace
{

constexpr double seconds_per_day = 86400.0;
constexpr double interval_tol = 0.01; // s

// The part of an accumulated load that belongs to a step of dt seconds.
double due_part(double value, double length, double dt)
{
    return length > dt + interval_tol ? value * dt / length : value;
}

// A signed load against the running mass B. A loss larger than B is cut to
// -B; with keep_rest the accumulator keeps what was not taken, otherwise it
// is cleared. Returns the part taken.
double take(double& acc, double part, double& B, bool keep_rest)
{
    if (part < 0.0 && -part > B) {
        part = -B;
        B = 0.0;
        acc = keep_rest ? acc - part : 0.0;
        return part;
    }
    if (part < 0.0)
        B += part;
    acc -= part;
    return part;
}

// The losses among signed parts.
double loss(double part)
{
    return part < 0.0 ? -part : 0.0;
}

// The share of `spared` that goes back to a loss `part` of `total`: all of
// it to a node's only loss.
double share(double part, double total, double spared)
{
    return part == total ? spared : spared * (part / total);
}

} // namespace

double chan_con_sources(model_state& s, int i, int j, double dt, bool outlet, chan_source_terms& taken,
                        chan_node_losses& lost)
{
    const int kind = s.constituent_type[i];
    const double M = s.chan_node_mass[i][j];
    double B = M;
    double point = 0.0, lateral = 0.0, gw = 0.0, decay = 0.0, qbn = 0.0, sed = 0.0;
    // The point-input file's loads; the routing takes what the withdrawals
    // draw out at the node's running concentration.
    if (s.chan_point_on || !s.stream_pointsource.empty()) {
        double& acc = s.chan_point_mass_flux[i][j];
        point = acc;
        if (point < 0.0 && -point > B) {
            point = -B;
            B = 0.0;
            acc -= point;
        } else {
            B += point;
            acc = 0.0;
        }
        taken.point += point;
    }
    // What leaves through the outlet is taken by the routing, through the
    // outlet node's face out at the concentration of each sub-step; the
    // start-of-step estimate is dropped.
    if (outlet)
        s.chan_outlet_acc[i] = 0.0;
    {
        double& acc = s.chan_qlat_mass[i][j];
        lateral = take(acc, due_part(acc, s.ov_chan_exch_dt, dt), B, true);
        taken.ov += lateral;
    }
    if (s.stream_loss) {
        double& acc = s.chan_gw_mass[i][j];
        gw = take(acc, due_part(acc, s.chan_load_dt, dt), B, false);
        taken.gw += gw;
    }
    if (kind == 1 && s.contam_table_read) {
        double& acc = s.chan_mass[i][j];
        decay = due_part(acc, s.chan_kin_dt, dt);
        if (decay > B) {
            decay = B;
            acc = 0.0;
        } else {
            acc -= decay;
        }
        B -= decay;
        taken.decay += decay;
    }
    if (kind == 2) {
        // The nutrient clock keeps its interval in days.
        double& acc = s.chan_qbn_source[i][j];
        qbn = take(acc, due_part(acc, s.chan_qbn_dt * seconds_per_day, dt), B, false);
        if (qbn > 0.0)
            taken.qbn_gain += qbn;
        else
            taken.qbn_loss -= qbn;
    }
    if (s.sediment_contam) {
        double& acc = s.chan_node_sed_source_mass[i][j];
        const double queued = acc;
        sed = take(acc, acc, B, false);
        // The partition moved the whole uptake onto the wash load; what the
        // water did not give goes back out of it.
        if (sed > queued)
            chan_attached_give_back(s, i, j, sed - queued);
        taken.sed += sed;
    }
    // The running mass fell by the losses taken and rose by a point gain.
    lost.total = M + std::max(point, 0.0) - B;
    lost.point = point;
    lost.ov = lateral;
    lost.gw = gw;
    lost.decay = decay;
    lost.qbn = qbn;
    lost.sed = sed;
    const double r = (point + lateral + gw + qbn + sed - decay) / dt;
    return r * dt + M < 0.0 ? -M / dt : r;
}

double lake_con_sources(model_state& s, int i, int k, double dt, lake_source_losses& lost)
{
    const int kind = s.constituent_type[i];
    const double M = s.lake_mass[i][k];
    double B = M;
    // Each lake load is taken whole: its process fills it once per routing
    // step at most. Losses are cut at what the lake holds; the land, a
    // released node or a withdrawal already hold what the lake owes them,
    // so their accumulators keep the rest. Those debts come first: the mass
    // they owe left the lake with its water, and the decay reckoned on the
    // water still in the lake must not take it as the lake's.
    auto whole = [&](double& acc) { return take(acc, acc, B, false); };
    auto owed = [&](double& acc) { return take(acc, acc, B, true); };
    const double ov = owed(s.lake_ov_inflow_mass[i][k]);
    s.lake_ov_dmt[i] += ov;
    // The point inputs of the channel nodes it has taken.
    double point = 0.0;
    if (i <= s.lake_point_mass.count && k <= s.lake_point_mass.width) {
        point = owed(s.lake_point_mass[i][k]);
        s.lake_point_dmt[i] += point;
    }
    const double exchange = owed(s.lake_chan_exchange_mass[i][k]);
    s.lake_chan_exchange_dmt[i] += exchange;
    const double rain = whole(s.lake_precip_mass[i][k]);
    s.lake_precip_dmt[i] += rain;
    double gw = 0.0, decay = 0.0, qbn = 0.0;
    if (s.lake_gw_exchange) {
        gw = whole(s.lake_gw_mass[i][k]);
        s.lake_gw_dmt[i] += gw;
    }
    if (kind == 1 && s.contam_table_read) {
        double& acc = s.lake_decay_mass[i][k];
        decay = -take(acc, -acc, B, false);
        acc = 0.0;
        s.lake_decay_dmt[i] += decay;
    }
    if (kind == 2) {
        qbn = whole(s.lake_qbn_source[i][k]);
        s.lake_qbn_dmt[i] += qbn;
    }
    // The change of the dissolved share that the attached phase queued.
    double sed = 0.0;
    if (s.sediment_contam && i <= s.lake_sed_contam_source.count && k <= s.lake_sed_contam_source.width) {
        double& acc = s.lake_sed_contam_source[i][k];
        const double queued = acc;
        sed = whole(acc);
        if (sed > queued)
            lake_attached_give_back(s, i, k, sed - queued);
        s.lake_sed_contam_dmt[i] += sed;
    }
    lost.gw = loss(gw);
    lost.decay = decay;
    lost.qbn = loss(qbn);
    lost.ov = loss(ov);
    lost.point = loss(point);
    lost.exchange = loss(exchange);
    lost.sed = loss(sed);
    const double r = (rain - decay + ov + point + gw + exchange + qbn + sed) / dt;
    return r * dt + M < 0.0 ? -M / dt : r;
}

double lake_pays_the_land(model_state& s, int i, int k)
{
    double& owed = s.lake_ov_inflow_mass[i][k];
    double& M = s.lake_mass[i][k];
    if (!(owed < 0.0) || !(M > 0.0))
        return 0.0;
    const double paid = std::min(-owed, M);
    owed += paid;
    M -= paid;
    s.lake_ov_dmt[i] -= paid;
    return paid;
}

void chan_return_spared(model_state& s, int i, int j, const chan_node_losses& lost, double spared)
{
    const double point = loss(lost.point), ov = loss(lost.ov), gw = loss(lost.gw), decay = lost.decay;
    const double qbn = loss(lost.qbn), sed = loss(lost.sed);
    const double total = point + ov + gw + decay + qbn + sed;
    if (!(spared > 0.0) || !(total > 0.0))
        return;
    if (point > 0.0) {
        const double back = share(point, total, spared);
        s.chan_point_dmt[i] += back;
        s.chan_point_mass_flux[i][j] -= back;
    }
    if (ov > 0.0) {
        const double back = share(ov, total, spared);
        s.chan_ov_dmt[i] += back;
        s.chan_qlat_mass[i][j] -= back;
    }
    if (gw > 0.0)
        s.chan_gw_dmt[i] += share(gw, total, spared);
    if (decay > 0.0)
        s.chan_decay_dmt[i] -= share(decay, total, spared);
    if (qbn > 0.0)
        s.chan_qbn_loss_dmt[i] -= share(qbn, total, spared);
    if (sed > 0.0) {
        const double back = share(sed, total, spared);
        s.chan_sed_exchange_dmt[i] += back;
        chan_attached_give_back(s, i, j, back);
    }
}

void lake_return_spared(model_state& s, int i, int k, const lake_source_losses& lost, double spared)
{
    const double total = lost.total();
    if (!(spared > 0.0) || !(total > 0.0))
        return;
    if (lost.gw > 0.0)
        s.lake_gw_dmt[i] += share(lost.gw, total, spared);
    if (lost.decay > 0.0)
        s.lake_decay_dmt[i] -= share(lost.decay, total, spared);
    if (lost.qbn > 0.0)
        s.lake_qbn_dmt[i] += share(lost.qbn, total, spared);
    if (lost.ov > 0.0) {
        const double back = share(lost.ov, total, spared);
        s.lake_ov_dmt[i] += back;
        s.lake_ov_inflow_mass[i][k] -= back;
    }
    if (lost.point > 0.0) {
        const double back = share(lost.point, total, spared);
        s.lake_point_dmt[i] += back;
        s.lake_point_mass[i][k] -= back;
    }
    if (lost.exchange > 0.0) {
        const double back = share(lost.exchange, total, spared);
        s.lake_chan_exchange_dmt[i] += back;
        s.lake_chan_exchange_mass[i][k] -= back;
    }
    if (lost.sed > 0.0) {
        const double back = share(lost.sed, total, spared);
        s.lake_sed_contam_dmt[i] += back;
        lake_attached_give_back(s, i, k, back);
    }
}
