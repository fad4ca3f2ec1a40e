// One calibration trial: the trial values put into the replacement list, the
// project run, and its outputs scored against the observations; with the
// checks a calibration makes of its files before its first trial.
#include "calibration/calib_objective.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "calibration/calib_capture.h"
#include "calibration/obs_objective.h"
#include "core/error_state.h"
#include "core/file_rec.h"
#include "core/keep_caller_inputs.h"
#include "core/proc_group.h"
#include "core/run_simulation.h"
#include "input/replace_params.h"

namespace
{

// Strips spaces only at both ends; all-space text gives an empty string. It shows a printed bound
// in the error message.
std::string trimmed_text(const char* text)
{
    const std::string s(text);
    const std::size_t b = s.find_first_not_of(' ');
    return b == std::string::npos ? std::string() : s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// Compares the size of the global list filled by read_replace_params with the number of trial
// values, and prints both counts when they differ.
bool count_matches(const std::string& replace_file, int n)
{
    const int listed = static_cast<int>(replace_param_list.size());
    if (listed == n)
        return true;
    std::printf("Error: the replacement parameter file %s lists %d parameters, but %d trial values are "
                "given.\n",
                replace_file.c_str(), listed, n);
    return false;
}

// A trial sets the real value of each parameter; a whole-number or text
// parameter would keep the 0 or empty text it was declared with.
bool all_real(const std::string& replace_file)
{
    // Stops at the first parameter that is not real and names its type.
    for (const replace_param& p : replace_param_list) {
        if (p.type == replace_real)
            continue;
        std::printf("Error: the replacement parameter file %s gives %s the format \"%s\" of %s; a calibration "
                    "trial sets real values only: give it a real format (\"%%.0lf\" prints a whole number).\n",
                    replace_file.c_str(), p.key.c_str(), p.format.c_str(),
                    p.type == replace_int ? "a whole number" : "a text");
        return false;
    }
    return true;
}

// Each parameter's bounds (slots 1..n, in either order) as its format
// prints them for the model: a format that rounds a bound past the range
// (the lower bound 0.02 with "%.1lf" as 0.0) hands the model values outside
// the range the trials are drawn from.
bool bounds_printed_within(const std::string& replace_file, const std::vector<double>& lower,
                           const std::vector<double>& upper)
{
    // The bound vectors are indexed from 1, matching the parameters in list order, and checking
    // stops where either vector runs out.
    std::size_t i = 1;
    for (const replace_param& p : replace_param_list) {
        if (i >= lower.size() || i >= upper.size())
            break;
        const double lo = std::min(lower[i], upper[i]);
        const double hi = std::max(lower[i], upper[i]);
        ++i;
        for (const double bound : {lo, hi}) {
            // snprintf with a null buffer returns the length needed; the +1 leaves room for the
            // terminator. With "%.1lf" the lower bound 0.02 prints as "0.0", which parses to 0 and
            // is reported as below the range.
            std::vector<char> buf(static_cast<std::size_t>(std::snprintf(nullptr, 0, p.format.c_str(), bound)) + 1);
            std::snprintf(buf.data(), buf.size(), p.format.c_str(), bound);
            const char* text = buf.data();
            char* end = nullptr;
            const double printed = std::strtod(text, &end);
            // A format with text before its number is not judged here.
            if (end == text || (printed >= lo && printed <= hi))
                continue;
            std::printf("Error: the replacement parameter file %s prints %s with \"%s\", which writes its %s bound "
                        "%.10g as %s: a trial would give the model a value %s its range %.10g to %.10g. Give it a "
                        "format with more decimals.\n",
                        replace_file.c_str(), p.key.c_str(), p.format.c_str(), bound == lo ? "lower" : "upper",
                        bound, trimmed_text(text).c_str(), printed < lo ? "below" : "above", lo, hi);
            return false;
        }
    }
    return true;
}

} // namespace

// Loads the replacement file into the global list and copies its keys and formats out even when
// the later checks fail. The checks stop at the first failure, so only one error prints, and the
// bound check is skipped unless both bound vectors are given. The list is freed before returning,
// so nothing of it outlives the call.
bool replace_list_matches(const std::string& replace_file, int n, std::vector<std::string>* keys,
                          const std::vector<double>* lower, const std::vector<double>* upper,
                          std::vector<std::string>* formats)
{
    const bool read = read_replace_params(replace_file) == 0;
    if (keys) {
        keys->clear();
        for (const replace_param& p : replace_param_list)
            keys->push_back(p.key);
    }
    if (formats) {
        formats->clear();
        for (const replace_param& p : replace_param_list)
            formats->push_back(p.format);
    }
    const bool ok = read && count_matches(replace_file, n) && all_real(replace_file) &&
                    (!lower || !upper || bounds_printed_within(replace_file, *lower, *upper));
    free_replace_params();
    return ok;
}

// Starts from "%le", six decimals, and adds decimals, up to 16, until the text read back prints
// under the parameter's format exactly as the value does. With 0.123456789 and "%.8lf",
// 1.234568e-01 prints as 0.12345680 against 0.12345679, and seven decimals match. Non-finite
// values and empty or non-real formats keep "%le".
std::string trial_value_text(double v, const std::string& format)
{
    char text[64];
    std::snprintf(text, sizeof text, "%le", v);
    if (format.empty() || !replace_format_ok(format, replace_real) || !std::isfinite(v))
        return text;
    const auto printed = [&format](double value) {
        std::vector<char> buf(static_cast<std::size_t>(std::snprintf(nullptr, 0, format.c_str(), value)) + 1);
        std::snprintf(buf.data(), buf.size(), format.c_str(), value);
        return std::string(buf.data());
    };
    const std::string given = printed(v);
    for (int digits = 7; printed(std::strtod(text, nullptr)) != given && digits <= 16; ++digits)
        std::snprintf(text, sizeof text, "%.*le", digits, v);
    return text;
}

// Checks only that the file opens for reading and closes it at once; on failure it prints the
// generic message and then the detailed one.
bool calib_project_found(const std::string& project_file, const std::string& named_in)
{
    file_rec rec;
    if (!project_file.empty() && file_rec_open(rec, project_file, "r")) {
        file_rec_close(rec);
        return true;
    }
    std::printf("Error: The specified project file was not found.\n");
    std::printf("Error: the project file \"%s\" named %s cannot be opened; no trial was run.\n",
                project_file.c_str(), named_in.c_str());
    return false;
}

// Inputs are the control file and the predicted read names of the project, replacement and
// observation files. Outputs are the predicted names of the files written now, plus numbered names
// of the after-trial files and this rank's trial logs. The check apart from the project runs only
// if the first passes.
bool calib_outputs_clear(const std::string& writer, const calib_file& control,
                         const std::string& project_file, const std::string& replace_file,
                         const std::string& obs_file, const std::vector<calib_file>& now,
                         const std::vector<calib_file>& after_trials)
{
    const std::vector<calib_file> inputs = {
        control,
        {predict_read_name(project_file), "the project file"},
        {predict_read_name(replace_file), "the replacement parameter file"},
        {predict_read_name(obs_file), "the observation file"}};
    std::vector<calib_file> outputs;
    for (const calib_file& f : now)
        outputs.push_back({predict_write_name(f.name), f.what});
    std::vector<calib_file> numbered = after_trials;
    const std::vector<calib_file> logs = trial_log_files(group_ctx.rank);
    numbered.insert(numbered.end(), logs.begin(), logs.end());
    for (const calib_file& f : numbered)
        outputs.push_back({predict_numbered_write_name(f.name, group_ctx.rank), f.what});
    return check_calib_outputs(inputs, outputs, writer) == 0 &&
           check_calib_outputs_apart_from_project(project_file, outputs, writer) == 0;
}

// Registers the same files as calib_outputs_clear except the project file, so a trial run refuses
// to write over them; calib_objective detects that refusal through caller_input_refused.
void keep_calib_inputs(const calib_file& control, const std::string& replace_file,
                       const std::string& obs_file, const std::vector<calib_file>& now,
                       const std::vector<calib_file>& after_trials)
{
    std::vector<std::pair<std::string, std::string>> kept = {
        {control.name, control.what},
        {predict_read_name(replace_file), "the replacement parameter file of the calibration"},
        {predict_read_name(obs_file), "the observation file of the calibration"}};
    // Its own result files too: a trial's output there would replace or
    // garble what the calibration has written of the trials before.
    const auto writes = [](const calib_file& f) { return "the " + f.what + " the calibration writes"; };
    for (const calib_file& f : now)
        kept.push_back({predict_write_name(f.name), writes(f)});
    std::vector<calib_file> numbered = after_trials;
    const std::vector<calib_file> logs = trial_log_files(group_ctx.rank);
    numbered.insert(numbered.end(), logs.begin(), logs.end());
    for (const calib_file& f : numbered)
        kept.push_back({predict_numbered_write_name(f.name, group_ctx.rank), writes(f)});
    keep_caller_inputs(kept);
}

// An exact comparison works because the failure value is only ever returned unchanged, never
// computed.
bool calib_trial_failed(double cost)
{
    return cost == calib_fail_value;
}

// x holds trial values from index 1, in the order of the replacement list. Every failure that is
// not fatal is still scored, through evaluate with empty peaks and volumes. Run numbers take this
// rank, so parallel trials keep their outputs apart.
double calib_objective(const std::string& replace_file, const std::string& project_file, const double* x,
                       obs_objective& objective, int n, const std::string& mode)
{
    const std::vector<double> absent;
    calib_sink sink;
    run_number_prefix = 1;
    run_number = group_ctx.rank;

    if (read_replace_params(replace_file) != 0 || !count_matches(replace_file, n)) {
        free_replace_params();
        return objective.evaluate(absent, absent, group_ctx.rank, n, x);
    }
    int i = 1;
    // The count check above guarantees that x[1..n] covers the whole list.
    for (replace_param& p : replace_param_list)
        p.value_real = x[i++];
    replace_on = 1;

    // Raised only for the length of the run, so other reads of replacement values are not treated
    // as trial values.
    replace_values_from_trial = 1;
    const int stopped = run_simulation(project_file, &sink, mode);
    replace_values_from_trial = 0;

    // A run that refused to overwrite a file of the calibration ends the
    // calibration: nothing is scored or logged.
    if (caller_input_refused())
        return calib_fail_value;
    // A run that stopped on an error is not scored on a partial sink.
    if (stopped != 0 || run_stopped())
        return objective.evaluate(absent, absent, group_ctx.rank, n, x);
    // A parameter that no input holds would leave every later trial alike:
    // the calibration stops as it does on a refused output.
    if (!sink.unused.empty()) {
        std::printf("Error: the calibration parameter %s of the replacement parameter file %s is held by no "
                    "input the project %s read: every trial would run alike. Write %s where its value "
                    "belongs.\n",
                    sink.unused[0].c_str(), replace_file.c_str(), project_file.c_str(), sink.unused[0].c_str());
        note_caller_input_refused();
        return calib_fail_value;
    }
    // Multiplied in long long, so a large event count times stride cannot overflow int. With 3
    // events and stride 5, 15 entries are stored, and an observation file with 16 entries is
    // rejected.
    const long long stored = static_cast<long long>(sink.nevents) * sink.stride;
    if (!sink.peaks.empty() && objective.nevents > stored) {
        std::printf("Error: the observation file lists %d entries, but the run stores only %lld (%d events x "
                    "%d locations and outlet).\n",
                    objective.nevents, stored, sink.nevents, sink.stride);
        return objective.evaluate(absent, absent, group_ctx.rank, n, x);
    }
    return objective.evaluate(sink.peaks, sink.volumes, group_ctx.rank, n, x);
}

// Succeeds only when the writer reports success and no failed write outside runs has been counted
// since failed_writes_before was taken.
bool calib_result_files_written(bool written, int failed_writes_before, const char* mode)
{
    if (written && file_rec_failed_writes_outside_runs() == failed_writes_before)
        return true;
    std::printf("Error: the %s could not write all of its result files (each is named above).\n", mode);
    return false;
}
