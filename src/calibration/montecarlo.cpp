// The Monte Carlo calibration: parameter bounds read from its input file,
// uniform samples drawn for each run, each sampled run logged, and the best
// run written to best.out.
#include "calibration/montecarlo.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <string_view>

#include "calibration/calib_objective.h"
#include "core/check_count.h"
#include "core/keep_caller_inputs.h"
#include "core/platform.h"
#include "core/proc_group.h"
#include "core/text_parse.h"
#include "input/replace_params.h"

namespace
{

// The number of parameters sizes the bounds: each parameter's line follows
// and holds at least one character.
constexpr count_field mc_params_field{"number of parameters", 1, 1000000000, 1};

// The largest bound in size, as for SCE-UA: beyond it the range between two
// bounds may not be a finite number.
constexpr double mc_bound_limit = 1e150;

// The best run, written whole after the last run.
const char* const best_name = "best.out";

// The log of the sampled runs of a process.
std::string run_log_name(int proc_number)
{
    return "log_file_p" + std::to_string(proc_number) + ".log";
}

// The first line of the run log: the columns of its lines.
std::string run_log_header(const std::vector<std::string>& keys)
{
    std::string header = "Cost  \t";
    for (const std::string& key : keys)
        header += key + "\t";
    return header;
}

// A run log left by an earlier Monte Carlo run is appended to only when its
// header names the parameters of this one, in the same order: lines of other
// parameters under it would be read for the wrong ones.
bool run_log_matches(const std::string& name, const std::vector<std::string>& keys)
{
    // Only a file can hold runs: a device (/dev/null, say) has no header.
    if (!regular_file_exists(name))
        return true;
    std::FILE* fp = std::fopen(name.c_str(), "r");
    if (!fp)
        return true;
    // The first line, as far as this calibration's header reaches (and a
    // little more, for a CR-LF line end or blanks an editor added).
    const std::string header = run_log_header(keys);
    std::vector<char> buf(header.size() + 64, '\0');
    const bool has_line = std::fgets(buf.data(), static_cast<int>(buf.size()), fp) != nullptr;
    std::fclose(fp);
    if (!has_line)
        return true; // empty: it gets the header
    std::string first(buf.data());
    while (!first.empty() && (first.back() == '\n' || first.back() == '\r'))
        first.pop_back();
    // The columns of both, blank-separated (an editor may have dropped the
    // last tab or written CR-LF line ends).
    const auto columns = [](const std::string& line) {
        std::string words;
        std::string_view rest(line);
        std::string word;
        while (pop_token(rest, word))
            words += (words.empty() ? "" : " ") + word;
        return words;
    };
    if (columns(first) == columns(header))
        return true;
    std::printf(
        "Error: the Monte Carlo run log %s, to which this calibration would add its runs, was begun for "
        "other columns (\"%s\"; this calibration's are \"%s\"): move it away or rename it, and this "
        "calibration starts a new one.\n",
        name.c_str(), printable(columns(first).substr(0, 200)).c_str(),
        printable(columns(header).substr(0, 200)).c_str());
    return false;
}

long long calendar_seconds()
{
    return static_cast<long long>(std::time(nullptr));
}

// The first token of a line, at most 199 characters: false at the end of
// the file, and after a message for a longer name (cut, it named another
// file).
bool read_name(file_rec& in, std::string& name, bool& too_long)
{
    std::string line;
    name.clear();
    if (!read_line_rec(line, in))
        return false;
    pop_token(line, name);
    too_long = name.size() > 199;
    if (!too_long)
        return true;
    std::printf("Error: line %d of the Monte Carlo input file %s gives a file name of %zu characters; a name "
                "there holds at most 199.\n",
                in.line_no, in.name.c_str(), name.size());
    return false;
}

} // namespace

long long (*montecarlo_clock)() = calendar_seconds;

void mc_seed(mc_generator& g, std::uint32_t seed)
{
    g.next = seed;
}

int mc_draw(mc_generator& g)
{
    g.next = g.next * 1103515245u + 12345u;
    return static_cast<int>((g.next / 65536u) % 32768u);
}

montecarlo::montecarlo(int run_count, const std::string& input_file, proc_group& g)
    : group(g), runs(run_count)
{
    read_input(input_file);
    if (!input_ok)
        return;
    mc_seed(generator, static_cast<std::uint32_t>(group.rank + montecarlo_clock()));
    proc_number = group.proc_number;
    sampling = group.member == 0 ? 1 : 0;
    best.assign(static_cast<std::size_t>(nparams) + 1, 0.0);
    obs_ok = objective.read(obs_file) == 1 && observations_weighted(objective, obs_file) ? 1 : 0;
}

void montecarlo::read_input(const std::string& input_file)
{
    input_ok = 0;
    file_rec in;
    if (!file_rec_open(in, input_file, "r")) {
        std::printf("Error: the Monte Carlo input file %s cannot be opened.\n", input_file.c_str());
        return;
    }
    input_name = in.name;
    // A byte-order mark would stand in the project's name; CR line ends
    // alone would make the file one line.
    if (print_unreadable_text(in.fp, "Monte Carlo input", in.name))
        return;
    bool too_long = false;
    if (!read_name(in, project_file, too_long) || !read_name(in, replace_file, too_long) ||
        !read_name(in, obs_file, too_long)) {
        if (too_long)
            return;
        std::printf("Error: the Monte Carlo input file %s ends before its three file names.\n",
                    in.name.c_str());
        return;
    }
    std::string line;
    if (!read_line_rec(line, in)) {
        std::printf("Error: the Monte Carlo input file %s ends before the number of parameters.\n",
                    in.name.c_str());
        return;
    }
    std::string_view view(line);
    const num_status st = pop_int_strict(view, nparams);
    if (st != num_status::ok || nparams < 1) {
        std::printf("Error: line 4 of the Monte Carlo input file %s must hold the number of parameters (1 or "
                    "more); it %s.\n",
                    in.name.c_str(), st == num_status::ok ? "is below 1" : num_status_text(st));
        return;
    }
    // As on the parameter lines, only a comment may follow the number.
    const std::size_t after_count = view.find_first_not_of(" \t,");
    view.remove_prefix(after_count == std::string_view::npos ? view.size() : after_count);
    if (!view.empty() && view.front() != '#') {
        std::printf("Error: line 4 of the Monte Carlo input file %s: \"%s\" follows the number of parameters; "
                    "give the number alone.\n",
                    in.name.c_str(), std::string(view.substr(0, 40)).c_str());
        return;
    }
    if (!check_count(nparams, mc_params_field, in.name, 4, in.fp))
        return;
    const auto slots = static_cast<std::size_t>(nparams) + 1;
    pmin.assign(slots, 0.0);
    pmax.assign(slots, 0.0);
    samples.assign(slots, 0.0);
    for (int i = 1; i <= nparams; ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (!read_line_rec(line, in)) {
            std::printf("Error: the Monte Carlo input file %s ends after %d of %d parameter lines.\n",
                        in.name.c_str(), i - 1, nparams);
            return;
        }
        // The lower bound, then the upper bound unless the text goes on with
        // '#' or stops: the parameter is then fixed at its lower bound.
        std::string_view rest(line);
        const std::size_t start = rest.find_first_not_of(" \t,");
        rest.remove_prefix(start == std::string_view::npos ? rest.size() : start);
        const std::size_t end = rest.find_first_of(" \t,#");
        const std::string_view lower = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
        num_status s = parse_double_strict(lower, pmin[k]);
        if (s == num_status::ok) {
            const std::size_t next = rest.find_first_not_of(" \t,");
            rest.remove_prefix(next == std::string_view::npos ? rest.size() : next);
            if (rest.empty() || rest.front() == '#')
                pmax[k] = pmin[k];
            else
                s = pop_double_strict(rest, pmax[k]);
        }
        if (s != num_status::ok) {
            std::printf("Error: line %d of the Monte Carlo input file %s: a bound %s.\n", i + 4,
                        in.name.c_str(), num_status_text(s));
            return;
        }
        // Bounds far apart drew infinite values (+/-1e308: the range overflows),
        // which every run refused after the run log had taken them.
        for (const double bound : {pmin[k], pmax[k]})
            if (std::fabs(bound) > mc_bound_limit) {
                std::printf("Error: line %d of the Monte Carlo input file %s: the bound %g lies beyond +/-%g; "
                            "the bounds must lie from -%g to %g.\n",
                            i + 4, in.name.c_str(), bound, mc_bound_limit, mc_bound_limit, mc_bound_limit);
                return;
            }
        // Nothing but a comment after the bounds (which may come in either
        // order: the samples are drawn between them).
        const std::size_t after = rest.find_first_not_of(" \t,");
        rest.remove_prefix(after == std::string_view::npos ? rest.size() : after);
        if (!rest.empty() && rest.front() != '#') {
            std::printf("Error: line %d of the Monte Carlo input file %s: \"%s\" follows the two bounds; give "
                        "the lower and the upper bound alone.\n",
                        i + 4, in.name.c_str(), std::string(rest.substr(0, 40)).c_str());
            return;
        }
    }
    // The file ends with the parameter lines (blank lines aside): a line
    // more is a parameter that line 4 does not count.
    while (read_line_rec(line, in)) {
        if (line.find_first_not_of(" \t\r") == std::string::npos)
            continue;
        std::printf("Error: line %d of the Monte Carlo input file %s comes after the last parameter line (line 4 "
                    "announces %d parameters).\n",
                    in.line_no, in.name.c_str(), nparams);
        return;
    }
    input_ok = 1;
}

void montecarlo::sample()
{
    if (!sampling) {
        for (double& v : samples)
            v = 0.0;
        return;
    }
    for (int i = 1; i <= nparams; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const double r = mc_draw(generator) / 32768.0;
        samples[k] = r * (pmax[k] - pmin[k]) + pmin[k];
    }
}

int montecarlo::run()
{
    if (!input_ok) {
        std::printf("Error: unable to read the input monte carlo file.\n");
        return 0;
    }
    if (!obs_ok) {
        std::printf("Error: unable to open the observation file for reading or problem while reading it.\n"
                    "Attempted to read file: %s\n",
                    obs_file.c_str());
        if (!obs_file.empty())
            std::printf("  (named on line 3 of the Monte Carlo input file %s)\n", input_name.c_str());
        return 0;
    }
    if (runs < 1) {
        std::printf("Error: the number of Monte Carlo runs must be 1 or more; %d was asked for.\n", runs);
        return 0;
    }
    // Every file of the calibration is opened after the first run.
    const std::vector<calib_file> written = {{run_log_name(proc_number), "run log"},
                                             {best_name, "best parameter set"}};
    if (!calib_outputs_clear("the Monte Carlo calibration", {input_name, "the Monte Carlo input file"},
                             project_file, replace_file, obs_file, {}, written))
        return 0;
    // What every run needs is checked once, before the first: the project
    // file, and a replacement list with one parameter per sampled value.
    if (!calib_project_found(project_file, "on line 1 of the Monte Carlo input file " + input_name) ||
        !replace_list_matches(replace_file, nparams, &param_keys, &pmin, &pmax, &param_formats))
        return 0;
    if (sampling &&
        !run_log_matches(predict_numbered_write_name(run_log_name(proc_number), group.rank), param_keys))
        return 0;
    // The files the runs must not overwrite are kept from the model's
    // outputs while they run; a run that refused one ends the calibration.
    keep_calib_inputs({input_name, "the Monte Carlo input file"}, replace_file, obs_file, {}, written);
    int scored = 0;
    for (int k = 0; k < runs; ++k) {
        sample();
        const double cost = run_model(replace_file, project_file, samples.data(), objective, nparams, "temp");
        if (caller_input_refused()) {
            keep_caller_inputs({});
            return 0;
        }
        const bool failed = calib_trial_failed(cost);
        log_run(cost);
        // A run that scored nothing is never the best while one that ran is:
        // its 999999.99 would beat a real cost above that.
        const bool better = failed ? scored == 0 && k == 0
                                   : scored == 0 || std::fabs(best_cost) > std::fabs(cost);
        if (!failed)
            ++scored;
        if (better) {
            best_cost = cost;
            for (int i = 1; i <= nparams; ++i)
                best[static_cast<std::size_t>(i)] = samples[static_cast<std::size_t>(i)];
        }
        objective.write_results(group.rank, group.member, group.group_id);
    }
    keep_caller_inputs({});
    if (scored == 0) {
        std::printf(
            "Error: none of the %d Monte Carlo runs gave a result (each model run stopped on an error or "
            "stored no value for a weighted observation); there is no best parameter set.\n",
            runs);
        return 0;
    }
    return 1;
}

std::string montecarlo::value_text(const std::vector<double>& values, int i) const
{
    const auto k = static_cast<std::size_t>(i);
    return trial_value_text(values[k], k <= param_formats.size() ? param_formats[k - 1] : std::string());
}

void montecarlo::log_run(double cost)
{
    if (!sampling || log_unopened)
        return;
    if (!log.fp) {
        bool created = false;
        if (!open_log_for_append(log, run_log_name(proc_number), created)) {
            log_unopened = true;
            return;
        }
        if (created)
            std::fprintf(log.fp, "%s\n", run_log_header(param_keys).c_str());
    }
    std::fprintf(log.fp, "%lf\t", cost);
    for (int i = 1; i <= nparams; ++i)
        std::fprintf(log.fp, "%s\t", value_text(samples, i).c_str());
    std::fprintf(log.fp, "\n");
    std::fflush(log.fp);
}

bool montecarlo::report_best()
{
    std::fflush(stdout);
    std::printf("\n\nBest objective function value: %lf\nParameters:\n ", best_cost);
    for (int i = 1; i <= nparams; ++i)
        std::printf("%lf ", best[static_cast<std::size_t>(i)]);
    std::printf("\n");
    file_rec out;
    if (!file_rec_open_whole(out, std::string(best_name), "w")) {
        std::printf("Error: Unable to open the %s file. Only printing results to stdout.\n", best_name);
        return false;
    }
    std::fprintf(out.fp, "%lf:  ", best_cost);
    for (int i = 1; i <= nparams; ++i)
        std::fprintf(out.fp, "%s ", value_text(best, i).c_str());
    std::fprintf(out.fp, "\n");
    return file_rec_commit(out);
}
