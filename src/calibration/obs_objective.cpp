// Reading the observations, scoring a trial and writing the trial logs.
#include "calibration/obs_objective.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include "core/error_state.h"
#include "core/file_rec.h"
#include "core/text_parse.h"

namespace
{

// Weights of 1e-6 or less, such as 1e-7, leave their value out of every statistic.
constexpr double weight_floor = 1e-6;    // a weight above it counts
// A tiny negative rounding result such as -1e-17 still counts as a value.
constexpr double missing_below = -1e-16; // a simulated value below it has no value

bool counts(double weight)
{
    return weight > weight_floor;
}

// Simulated entry i; an entry the run did not store has no value.
double sim(const std::vector<double>& v, int i)
{
    // Any index outside the stored values, on either side, yields calib_no_value rather than
    // reading out of bounds.
    return i >= 0 && static_cast<std::size_t>(i) < v.size() ? v[static_cast<std::size_t>(i)] : calib_no_value;
}

// Also a value that is not a finite number: its cost would rank among the
// trials as no cost can.
bool no_value(double simulated)
{
    // The isfinite test is needed because a NaN fails the comparison with missing_below and would
    // otherwise pass as a value.
    return simulated < missing_below || !std::isfinite(simulated);
}

const char* const results_log_name = "results_all.out";

// The logs of one rank: "<rank><suffix>".
std::string rank_log_name(int rank, const char* suffix)
{
    // Example: rank 3 and "_cost.out" give "3_cost.out".
    return std::to_string(rank) + suffix;
}

void dashes(std::FILE* f, int n)
{
    for (int i = 0; i < n; ++i)
        std::fputc('-', f);
    std::fputc('\n', f);
}

// Fills F(lambda) of the HMLE over the counted peaks.
struct hmle_terms {
    // Parallel per counted peak: q is the observed peak, e the observed minus simulated peak, and
    // r is ln q divided by mean_log.
    std::vector<double> q, e, r;
    double mean_log = 0.0;

    double weighted_sum(double lambda, bool with_r) const
    {
        double sum = 0.0;
        for (std::size_t k = 0; k < q.size(); ++k) {
            // Each error is weighted by q^(2(lambda-1)); at lambda 1 every weight is 1.
            const double w = std::pow(q[k], 2.0 * (lambda - 1.0));
            sum += w * e[k] * e[k] * (with_r ? r[k] : 1.0);
        }
        return sum;
    }

    // F is the plain weighted sum over the one with each term multiplied by r, minus 1;
    // golden_lambda looks for the lambda where it comes closest to 0.
    double f(double lambda) const { return weighted_sum(lambda, false) / weighted_sum(lambda, true) - 1.0; }
};

// Golden-section search for the smallest |F| on [0.1, 3.0]; a point
// becomes the best only when strictly better.
double golden_lambda(const hmle_terms& t)
{
    // The probes sit at 38.2% and 61.8% of the bracket, so after each step one old probe is reused
    // and only one new evaluation is needed.
    constexpr double lo = 0.381966012;
    constexpr double hi = 0.618033988;
    double a = 0.1;
    double b = 3.0;
    double x1 = a + lo * (b - a);
    double x2 = a + hi * (b - a);
    double f1 = std::fabs(t.f(x1));
    double f2 = std::fabs(t.f(x2));
    const double fb = std::fabs(t.f(b));
    // Both ends are scored as well as the probes; the start point a is best unless another point
    // is strictly lower, so ties keep the earlier point.
    double best = a;
    double best_f = std::fabs(t.f(a));
    const auto consider = [&](double x, double fx) {
        if (fx < best_f) {
            best = x;
            best_f = fx;
        }
    };
    consider(x1, f1);
    consider(x2, f2);
    consider(b, fb);
    // Each step shrinks the bracket by about 0.618, so from width 2.9 it takes about 31 steps to
    // reach 1e-6.
    while (b - a > 1e-6) {
        // When |F| at x1 is larger, the minimum is taken to lie right of x1, so [a, x1] is
        // dropped; otherwise [x2, b] is dropped.
        if (f1 > f2) {
            a = x1;
            x1 = x2;
            f1 = f2;
            x2 = a + hi * (b - a);
            f2 = std::fabs(t.f(x2));
            consider(x2, f2);
        } else {
            b = x2;
            x2 = x1;
            f2 = f1;
            x1 = a + lo * (b - a);
            f1 = std::fabs(t.f(x1));
            consider(x1, f1);
        }
    }
    // The best point seen is returned, not the middle of the final bracket.
    return best;
}

double stat_value(const calib_result& r, int stat)
{
    switch (stat) {
    case stat_cost:
        return r.cost;
    case stat_hmle:
        return r.hmle;
    case stat_rmse:
        return r.rmse;
    case stat_max_peak:
        return r.max_peak;
    case stat_max_volume:
        return r.max_volume;
    default:
        // Any index not matched above maps to log_error.
        return r.log_error;
    }
}

} // namespace

// A zero length after opening in append mode means the file is new or was empty, so callers write
// a header only once; on an open failure the result is false and created stays false.
bool open_log_for_append(file_rec& rec, const std::string& name, bool& created)
{
    created = false;
    if (!file_rec_open(rec, name, "a"))
        return false;
    if (std::fseek(rec.fp, 0, SEEK_END) == 0 && std::ftell(rec.fp) == 0)
        created = true;
    return true;
}

// Each statistic has an index of record positions kept ascending by that statistic. upper_bound
// puts a new value after equal ones, so ties keep the order of arrival: with costs [1.0, 2.0], a
// new cost of 2.0 goes last.
void calib_results_add(calib_results& store, calib_result record)
{
    store.records.push_back(std::move(record));
    const int pos = static_cast<int>(store.records.size()) - 1;
    const calib_result& added = store.records.back();
    for (int s = 0; s < stat_count; ++s) {
        std::vector<int>& idx = store.index[s];
        const double v = stat_value(added, s);
        const auto at = std::upper_bound(idx.begin(), idx.end(), v, [&](double value, int p) {
            return value < stat_value(store.records[static_cast<std::size_t>(p)], s);
        });
        idx.insert(at, pos);
    }
}

void calib_results_clear(calib_results& store)
{
    // Records and indexes are cleared together, because the indexes hold positions into records.
    store.records.clear();
    for (auto& idx : store.index)
        idx.clear();
}

int obs_objective::read(const std::string& path)
{
    file_rec rec;
    if (!file_rec_open(rec, path, "r"))
        return -1;
    // A byte-order mark would hide the count; CR line ends alone would make
    // the file one line.
    if (print_unreadable_text(rec.fp, "observation", rec.name)) {
        file_rec_close(rec);
        return -1;
    }
    std::string line;
    int n = 0;
    if (!read_line_rec(line, rec)) {
        std::printf("Error: the observation file %s is empty.\n", rec.name.c_str());
        file_rec_close(rec);
        return -1;
    }
    std::string_view view(line);
    const num_status st = pop_int_strict(view, n);
    if (st != num_status::ok) {
        std::printf("Error: line 1 of the observation file %s must hold the number of entries; it %s.\n",
                    rec.name.c_str(), num_status_text(st));
        file_rec_close(rec);
        return -1;
    }
    if (n <= 0) {
        std::printf("Error: line 1 of the observation file %s gives %d entries; it must give 1 or more.\n",
                    rec.name.c_str(), n);
        file_rec_close(rec);
        return -1;
    }
    std::string after_count;
    if (pop_token(view, after_count)) {
        std::printf("Error: line 1 of the observation file %s holds \"%s\" after the number of entries; the "
                    "entries follow on lines of their own.\n",
                    rec.name.c_str(), after_count.c_str());
        file_rec_close(rec);
        error_state.code = err_obs_format;
        return -1;
    }
    // Slot 0 is padding, so entry k sits at index k. nevents stays 0 until the whole file is
    // accepted, so a failed read leaves no entries to score.
    obs_peak.assign(1, 0.0);
    obs_volume.assign(1, 0.0);
    peak_weight.assign(1, 0.0);
    volume_weight.assign(1, 0.0);
    nevents = 0;
    for (int k = 1; k <= n; ++k) {
        if (!read_line_rec(line, rec)) {
            std::printf("Error: the observation file %s ends after %d of %d entries.\n", rec.name.c_str(),
                        k - 1, n);
            file_rec_close(rec);
            return -1;
        }
        double v[4] = {};
        std::string_view rest(line);
        for (int j = 0; j < 4; ++j) {
            const num_status s = pop_double_strict(rest, v[j]);
            if (s == num_status::ok)
                continue;
            if (s == num_status::empty)
                std::printf("Error: line %d of the observation file %s needs four numbers (peak, peak "
                            "weight, volume, volume weight).\n",
                            k + 1, rec.name.c_str());
            else
                std::printf("Error: line %d of the observation file %s: value %d %s.\n", k + 1,
                            rec.name.c_str(), j + 1, num_status_text(s));
            file_rec_close(rec);
            error_state.code = err_obs_format;
            return -1;
        }
        std::string extra;
        if (pop_token(rest, extra)) {
            std::printf(
                "Error: line %d of the observation file %s holds \"%s\" after its four numbers (peak, "
                "peak weight, volume, volume weight).\n",
                k + 1, rec.name.c_str(), extra.c_str());
            file_rec_close(rec);
            error_state.code = err_obs_format;
            return -1;
        }
        // Peaks and volumes of discharge are 0 or more; a weight of 0 leaves
        // its value out, and one below would be taken for 0 unseen.
        static const char* const names[4] = {"peak", "peak weight", "volume", "volume weight"};
        // Even-numbered values are discharges and odd-numbered values are weights, which picks the
        // message.
        for (int j = 0; j < 4; ++j) {
            if (v[j] >= 0.0)
                continue;
            std::printf("Error: line %d of the observation file %s: the %s %g is negative; %s.\n", k + 1,
                        rec.name.c_str(), names[j], v[j],
                        j % 2 ? "a weight is 0 (the value left out) or more"
                              : "a discharge peak or volume is 0 or more");
            file_rec_close(rec);
            error_state.code = err_obs_format;
            return -1;
        }
        obs_peak.push_back(v[0]);
        peak_weight.push_back(v[1]);
        obs_volume.push_back(v[2]);
        volume_weight.push_back(v[3]);
    }
    // The file ends with its entries (blank lines aside): a line more is an
    // entry that line 1 does not count, and would be left out of every score.
    while (read_line_rec(line, rec)) {
        // Lines holding only spaces, tabs, CR or commas count as blank and are allowed after the
        // last entry.
        if (line.find_first_not_of(" \t\r,") == std::string::npos)
            continue;
        std::printf("Error: line %d of the observation file %s comes after the last entry (line 1 gives %d "
                    "entries); count every entry on line 1.\n",
                    rec.line_no, rec.name.c_str(), n);
        file_rec_close(rec);
        error_state.code = err_obs_format;
        return -1;
    }
    nevents = n;
    file_rec_close(rec);
    // The scale is cached only after nevents is set, since observation_scale returns 1.0 while it
    // is 0.
    scale = observation_scale();
    return 1;
}

bool observations_weighted(const obs_objective& o, const std::string& path)
{
    // One counted weight, peak or volume, is enough; with no entries the loop is empty and the
    // error is printed.
    for (int k = 1; k <= o.nevents; ++k)
        if (counts(o.peak_weight[static_cast<std::size_t>(k)]) ||
            counts(o.volume_weight[static_cast<std::size_t>(k)]))
            return true;
    // Every trial would score -1, a search would keep its first point and
    // Monte Carlo its first run as the "best".
    std::printf("Error: the observation file %s gives every peak and volume a weight of 0 (1e-6 or less), so "
                "no trial could be scored: give a weight above 0 to the values to be fitted.\n",
                path.c_str());
    return false;
}

// The largest observed peak divided by the largest observed volume brings volume errors to the
// size of peak errors in the RMSE. Example: peaks up to 120 and volumes up to 40 give 3.
double obs_objective::observation_scale() const
{
    if (nevents <= 0)
        return 1.0;
    // Starting at -1 means all-zero observations leave a maximum of 0, which fails the > 0 test
    // below and gives 1.0.
    double peak = -1.0;
    double volume = -1.0;
    for (int i = 1; i <= nevents; ++i) {
        peak = std::max(peak, obs_peak[static_cast<std::size_t>(i)]);
        volume = std::max(volume, obs_volume[static_cast<std::size_t>(i)]);
    }
    // No observed runoff volume gives no ratio (peak / 0 made every volume
    // term infinite), and peaks all written as 0 (a fit of volumes alone) a
    // ratio of 0 that dropped every volume from the RMSE: in both the
    // volumes count as they are.
    if (!(peak > 0.0) || !(volume > 0.0))
        return 1.0;
    return peak / volume;
}

// Counted volumes are only checked for a value and do not enter the estimate. Missing simulated
// values give calib_fail_value, and no entries or no counted entries give -1.
double obs_objective::calc_hmle(const std::vector<double>& peaks, const std::vector<double>& volumes) const
{
    if (peaks.empty() || volumes.empty())
        return calib_fail_value;
    if (nevents <= 0)
        return -1.0;
    int counted = 0;
    hmle_terms t;
    for (int i = 1; i <= nevents; ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (counts(peak_weight[k])) {
            if (no_value(sim(peaks, i)))
                return calib_fail_value;
            ++counted;
            t.q.push_back(obs_peak[k]);
            t.e.push_back(obs_peak[k] - sim(peaks, i));
        }
        if (counts(volume_weight[k])) {
            if (no_value(sim(volumes, i)))
                return calib_fail_value;
            ++counted;
        }
    }
    if (counted == 0)
        return -1.0;
    // No counted peak, or a peak whose logarithm is undefined: no estimate.
    if (t.q.empty())
        return calib_fail_value;
    for (double q : t.q)
        if (q <= 0.0)
            return calib_fail_value;
    const double m = static_cast<double>(t.q.size());
    double log_sum = 0.0;
    for (double q : t.q)
        log_sum += std::log(q);
    t.mean_log = log_sum / m;
    for (double q : t.q)
        t.r.push_back(std::log(q) / t.mean_log);
    const double lambda = golden_lambda(t);
    // exp(2(lambda-1) mean_log) is the geometric mean of q raised to 2(lambda-1), so at lambda 1
    // the result is the mean of e squared.
    return t.weighted_sum(lambda, false) / m / std::exp(2.0 * (lambda - 1.0) * t.mean_log);
}

// The square root of the summed squared errors, with no division by the count. Every entry needs a
// simulated peak and volume, even one of weight 0. Example: a peak error of 2 and a volume error
// of 1 at scale 3 give sqrt(4 + 9), about 3.61.
double obs_objective::calc_rmse(const std::vector<double>& peaks, const std::vector<double>& volumes) const
{
    if (peaks.empty() || volumes.empty())
        return calib_fail_value;
    const double s = observation_scale();
    double sum = 0.0;
    for (int i = 1; i <= nevents; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const double p = sim(peaks, i);
        if (no_value(p))
            return calib_fail_value;
        if (counts(peak_weight[k]))
            sum += (p - obs_peak[k]) * (p - obs_peak[k]);
        const double v = sim(volumes, i);
        if (no_value(v))
            return calib_fail_value;
        if (counts(volume_weight[k]))
            sum += ((v - obs_volume[k]) * s) * ((v - obs_volume[k]) * s);
    }
    return std::sqrt(sum);
}

// The sum of |ln simulated - ln observed| over counted peaks and volumes; a missing value, or a
// zero or negative one, gives calib_fail_value.
double obs_objective::calc_log_error(const std::vector<double>& peaks,
                                     const std::vector<double>& volumes) const
{
    if (peaks.empty() || volumes.empty())
        return calib_fail_value;
    double sum = 0.0;
    for (int i = 1; i <= nevents; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const double p = sim(peaks, i);
        if (no_value(p))
            return calib_fail_value;
        // A value of 0 has no logarithm: the statistic cannot be computed.
        if (counts(peak_weight[k])) {
            if (p <= 0.0 || obs_peak[k] <= 0.0)
                return calib_fail_value;
            sum += std::fabs(std::log(p) - std::log(obs_peak[k]));
        }
        const double v = sim(volumes, i);
        if (no_value(v))
            return calib_fail_value;
        if (counts(volume_weight[k])) {
            if (v <= 0.0 || obs_volume[k] <= 0.0)
                return calib_fail_value;
            // The volumes' scale cancels in the ratio: taken in, a scale of 0
            // gave ln 0 - ln 0, not a number.
            sum += std::fabs(std::log(v) - std::log(obs_volume[k]));
        }
    }
    return sum;
}

// The cost is the sum of weighted absolute relative errors. Example: peak 100 simulated as 110
// with weight 2 adds 0.2, and volume 50 simulated as 45 with weight 1 adds 0.1, for a cost of 0.3.
// With no counted entry it returns -1 and writes no block.
double obs_objective::calc_cost(const std::vector<double>& peaks, const std::vector<double>& volumes,
                                int rank) const
{
    file_rec log;
    // Bits of logs_unopened: 1 for the cost log, 2 for the observation log, 4 for the results log.
    // A log that failed to open once is not tried again.
    if (!(logs_unopened & 1) && !file_rec_open(log, rank_log_name(rank, "_cost.out"), "a"))
        logs_unopened |= 1;
    // f is null when the log is not open; every write checks it, and the cost is computed either
    // way.
    std::FILE* f = log.fp;
    // A trial without a cost still closes its block, so that the log keeps
    // one block per trial, in the order of the trials.
    bool mid_line = false; // a peak's text waits for its volume's
    const auto failed = [f, &mid_line](const std::string& why) {
        if (f) {
            std::fprintf(f, "%s%s\ncost: %lf\n", mid_line ? "\n" : "", why.c_str(), calib_fail_value);
            dashes(f, 79);
        }
        return calib_fail_value;
    };
    if (peaks.empty() || volumes.empty())
        return failed("No simulated values: the model run stopped on an error or stored fewer entries than "
                      "observed.");
    double sum = 0.0;
    int points = 0;
    for (int i = 1; i <= nevents; ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (counts(peak_weight[k])) {
            const double p = sim(peaks, i);
            if (no_value(p))
                return failed("The simulated peak of entry " + std::to_string(i) + " has no value.");
            if (f)
                std::fprintf(f, "p:%lf, %lf  ", p, p - obs_peak[k]);
            mid_line = true;
            // An observed peak of 1e-16 or less gives the absolute error, which avoids division by
            // 0; volumes switch at 0 instead.
            const double rel = obs_peak[k] > 1e-16 ? (p - obs_peak[k]) / obs_peak[k] : p - obs_peak[k];
            sum += std::fabs(rel * peak_weight[k]);
            ++points;
        }
        if (counts(volume_weight[k])) {
            const double v = sim(volumes, i);
            if (no_value(v))
                return failed("The simulated volume of entry " + std::to_string(i) + " has no value.");
            if (f) {
                std::fprintf(f, "v:%lf, %lf  ", v, v - obs_volume[k]);
                std::fprintf(f, "\n");
            }
            mid_line = false;
            const double rel = obs_volume[k] > 0.0 ? (v - obs_volume[k]) / obs_volume[k] : v - obs_volume[k];
            sum += std::fabs(rel * volume_weight[k]);
            ++points;
        }
    }
    if (points == 0)
        return -1.0;
    if (f) {
        std::fprintf(f, "Total Points: %d\n", points);
        std::fprintf(f, "cost: %lf\n", sum);
        dashes(f, 79);
    }
    return sum;
}

// The largest simulated value of the counted entries, up to the first entry
// without a value.
double obs_objective::calc_max(const std::vector<double>& values, const std::vector<double>& weights) const
{
    // calib_no_max is returned when no counted entry has a value.
    if (values.empty())
        return calib_no_max;
    double c = calib_no_max;
    for (int i = 1; i <= nevents; ++i) {
        const double v = sim(values, i);
        // The scan stops at the first missing value even for an entry of weight 0, so later
        // entries are never seen.
        if (no_value(v))
            break;
        if (counts(weights[static_cast<std::size_t>(i)]) && v > c)
            c = v;
    }
    return c;
}

double obs_objective::calc_max_peak(const std::vector<double>& peaks) const
{
    return calc_max(peaks, peak_weight);
}

double obs_objective::calc_max_volume(const std::vector<double>& volumes) const
{
    return calc_max(volumes, volume_weight);
}

void obs_objective::write_obs_log(const std::vector<double>& peaks, const std::vector<double>& volumes,
                                  int rank) const
{
    file_rec log;
    // Bit 2 stops further attempts after one failed open.
    if (logs_unopened & 2)
        return;
    if (!file_rec_open(log, rank_log_name(rank, "_obs.log"), "a")) {
        logs_unopened |= 2;
        return;
    }
    std::FILE* f = log.fp;
    dashes(f, 55);
    // One table per trial: a trial without values says so in its place.
    if (peaks.empty() || volumes.empty()) {
        std::fprintf(f, "No simulated values: the model run stopped on an error or stored fewer entries than "
                        "observed.\n\n\n");
        file_rec_close(log);
        return;
    }
    std::fprintf(f,
                 "Event\tWeight\tObs Peak   \tSim Peak    \tDiff        \tWeight\tObs Vol     \tSim Vol     "
                 "\tDiff\n");
    // Every entry gets a row, weight 0 included, so the table lines up with the observation file.
    for (int i = 1; i <= nevents; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const double p = sim(peaks, i);
        const double v = sim(volumes, i);
        std::fprintf(f,
                     "%-5d\t%-6.2lf\t%-12.2lf\t%-12.2lf\t%-12.2lf\t%-6.2lf\t%-12.2lf\t%-12.2lf\t%-12.2lf\n",
                     i, peak_weight[k], obs_peak[k], p, obs_peak[k] - p, volume_weight[k], obs_volume[k], v,
                     obs_volume[k] - v);
    }
    std::fprintf(f, "\n\n");
    file_rec_close(log);
}

double obs_objective::evaluate(const std::vector<double>& peaks, const std::vector<double>& volumes, int rank,
                               int n, const double* x)
{
    // calc_cost runs before write_obs_log, so for each trial the cost log block is written before
    // the observation table.
    hmle = calc_hmle(peaks, volumes);
    rmse = calc_rmse(peaks, volumes);
    cost = calc_cost(peaks, volumes, rank);
    max_peak = calc_max_peak(peaks);
    max_volume = calc_max_volume(volumes);
    log_error = calc_log_error(peaks, volumes);
    calib_result r;
    r.cost = cost;
    r.hmle = hmle;
    r.rmse = rmse;
    r.max_peak = max_peak;
    r.max_volume = max_volume;
    r.log_error = log_error;
    r.n = n;
    // x is read from index 1 to n, so it must hold n + 1 entries; slot 0 of params is padding like
    // the other 1-based vectors.
    r.params.assign(1, 0.0);
    for (int i = 1; i <= n; ++i)
        r.params.push_back(x[i]);
    // Records collect across trials until write_results clears them.
    calib_results_add(results, std::move(r));
    write_obs_log(peaks, volumes, rank);
    return cost;
}

void obs_objective::write_results(int rank, int member, int /*group_id*/)
{
    // Only rank 0, member 0 writes the file, but every caller clears its records below, so each
    // batch is written at most once.
    if (rank == 0 && member == 0 && !(logs_unopened & 4)) {
        file_rec out;
        bool created = false;
        if (!open_log_for_append(out, results_log_name, created)) {
            logs_unopened |= 4;
        } else {
            std::FILE* f = out.fp;
            if (created)
                std::fprintf(f, "--Cost--\t----HMLE----\t----RMSE----\t-Log Error--\t--Max Peak--\t--Max "
                                "Vol---\t: params\n");
            // Rows come out ascending by maximum simulated volume, with ties in the order the
            // trials were added.
            for (int pos : results.index[stat_max_volume]) {
                const calib_result& r = results.records[static_cast<std::size_t>(pos)];
                std::fprintf(f, "%-8.2lf\t%-12.4lf\t%-12.2lf\t%-12.6lf\t%-12.2lf\t%-12.2lf\t: ", r.cost,
                             r.hmle, r.rmse, r.log_error, r.max_peak, r.max_volume);
                for (int i = 1; i <= r.n; ++i)
                    std::fprintf(f, "%-6.4lf  ", r.params[static_cast<std::size_t>(i)]);
                std::fprintf(f, "\n");
            }
            file_rec_close(out);
        }
    }
    calib_results_clear(results);
}

std::vector<calib_file> trial_log_files(int rank)
{
    // The results log has one name for all ranks; the cost and observation logs carry the rank.
    return {{results_log_name, "results of each trial"},
            {rank_log_name(rank, "_cost.out"), "cost log"},
            {rank_log_name(rank, "_obs.log"), "observation log"}};
}
