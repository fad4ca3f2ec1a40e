// One calibration trial: the trial values go into the replacement
// parameters, the model runs once with a result sink, and the sink is
// scored against the observations.
#pragma once

#include <string>
#include <vector>

#include "calibration/check_calib_outputs.h"

struct obs_objective;

// x[1..n]; returns the objective's cost, 999999.99 for a run that stopped
// on an error or stored fewer entries than the observations list. A run
// that refused to overwrite a kept file (caller_input_refused) is not
// scored.
double calib_objective(const std::string& replace_file, const std::string& project_file, const double* x,
                       obs_objective& objective, int n, const std::string& mode);

// Reads the replacement list once and compares its length with the number
// of trial values; false after a message when the list cannot be read or
// the two differ or a parameter is not of real type (a trial sets real
// values only), or, when the bounds are given (slots 1..n), a parameter's
// format prints one of its bounds outside its range. The keys and formats
// are returned in list order when asked for.
bool replace_list_matches(const std::string& replace_file, int n, std::vector<std::string>* keys = nullptr,
                          const std::vector<double>* lower = nullptr,
                          const std::vector<double>* upper = nullptr,
                          std::vector<std::string>* formats = nullptr);

// A trial value as the best-value files and the run log write it: "%le",
// or more digits where the list's format (as replace_list_matches returns
// it) would print the value read back otherwise than it printed the value
// the trial gave the model, so that the values written repeat that trial.
std::string trial_value_text(double v, const std::string& format);

// True when the project file that every trial runs can be opened; else
// false after the run's own message and a line naming the project and
// where it was named (`named_in`, as "on line 1 of the SCE input file x").
bool calib_project_found(const std::string& project_file, const std::string& named_in);

// Before SCE-UA or Monte Carlo writes anything: the files it reads (its
// control file as opened, and the project file, the replacement list and
// the observation file where they are read) against the files it writes,
// each where the name resolver would put it: `now`, opened before the first
// trial, and `after_trials` and the trial logs, opened after it under the
// run prefix that calib_objective gives every trial. False after the
// message of check_calib_outputs, naming `writer` ("the SCE calibration").
bool calib_outputs_clear(const std::string& writer, const calib_file& control,
                         const std::string& project_file, const std::string& replace_file,
                         const std::string& obs_file, const std::vector<calib_file>& now,
                         const std::vector<calib_file>& after_trials);

// While SCE-UA or Monte Carlo runs its trials: its control file (as
// opened), the replacement list and the observation file, each where it is
// read, and the files it writes (`now` and `after_trials` as for
// calib_outputs_clear, and the trial logs), each where it is written, kept
// from the model's outputs (keep_caller_inputs), so that a trial whose
// output would overwrite one stops before it writes anything. The mode
// forgets them (keep_caller_inputs({})) when its trials are over.
void keep_calib_inputs(const calib_file& control, const std::string& replace_file,
                       const std::string& obs_file, const std::vector<calib_file>& now,
                       const std::vector<calib_file>& after_trials);

// True for a trial's cost that scores nothing: the run stopped on an error,
// or stored no value for a weighted observation.
bool calib_trial_failed(double cost);

// True when every result file of a calibration was written: the mode's own
// files (`written`) and every file written outside the model runs since the
// mode started, when the count of failed writes was `failed_writes_before`
// (each failure was named when it happened). Otherwise an error line says
// that the mode's results are incomplete.
bool calib_result_files_written(bool written, int failed_writes_before, const char* mode);
