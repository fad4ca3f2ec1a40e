// The SCE-UA calibration: its context (control file settings, bounds,
// observations, logs, generator state) and its operations.
#pragma once

#include <string>
#include <vector>

#include "calibration/check_calib_outputs.h"
#include "calibration/numerical_routines.h"
#include "calibration/obs_objective.h"
#include "core/file_rec.h"

struct sce_ctx;

// One trial: the value the search minimises for the point x[1..nopt].
using sce_trial_fn = double (*)(sce_ctx& ctx, const double* x);

constexpr int sce_max_params = 100; // columns of the population sort

// The files of the search opened after its first trial, besides the trial
// logs: the log of every trial and the best parameter set.
constexpr const char* sce_log_name = "sce_log_file.txt";
constexpr const char* sce_best_name = "sce_best.out";

// The files SCE-UA writes: the loop reports, opened before the first trial,
// and the two files above with what they hold.
inline std::vector<calib_file> sce_files_before_trials(const std::string& output_file)
{
    return {{output_file, "loop reports"}};
}
inline std::vector<calib_file> sce_files_after_trials()
{
    return {{sce_log_name, "search log"}, {sce_best_name, "best parameter set"}};
}

struct sce_ctx {
    file_rec log_file; // sce_log_name
    int log_off = 0;
    std::string project_file;
    std::string replace_file;
    std::string obs_file;
    int out_open = 0;
    file_rec out_file; // "sce_output.out"
    int input_ok = 0;
    sce_trial_fn trial = nullptr;
    int nopt = 0;
    int maxn = 0;
    int kstop = 0;
    int iseed = 0;
    int ngs = 0;
    int npg = 0;
    int nps = 0;
    int nspl = 0;
    int mings = 0;
    int iniflg = 0;
    int iprint = 0;
    int ideflt = 0;
    double pcento = 0.0;
    std::vector<double> initial; // 1..nopt
    std::vector<double> lower;
    std::vector<double> upper;
    std::vector<double> bestx;
    obs_objective objective;
    std::vector<double> stat_max; // per parameter over the population
    std::vector<double> stat_min;
    std::vector<double> stat_mean;
    int idum = 0;
    uniform_table table;   // shuffle table of the search's generator
    int normal_cached = 0; // a polar-method deviate is waiting
    double normal_value = 0.0;
    int trials_scored = 0;    // trials whose run gave a cost (calib_trial_failed false)
    std::string control_name; // the control file as opened
    int ngs_line = 0;         // its lines that give ngs and maxn, for the refusals
    int maxn_line = 0;
    // A trial's run refused an output that would overwrite a file of the
    // calibration: every other would too, so the search ends.
    int stopped = 0;
};

// Reads the control file and checks the settings; sets input_ok. False when
// a file the calibration writes is one of the files it reads (after the
// message). Nothing is opened for writing.
bool sce_setup(sce_ctx& ctx, const std::string& control_file, const std::string& output_file);
// Opens the output file of the loop reports once input_ok holds after every
// check before the first trial: a calibration refused at its start leaves
// the reports of the last one as they were.
void sce_open_output(sce_ctx& ctx, const std::string& output_file);
// Reads the control file from its open record: 0, or -1 after a message.
int SCEIN(sce_ctx& ctx, file_rec& control);
// Applies the defaults and the rules; the number of warnings, or -1 for an
// invalid number of complexes.
int sce_check_settings(sce_ctx& ctx);
int sce_read_observations(sce_ctx& ctx);
// One model run through the calibration trial; the absolute cost, or
// +infinity for a trial that scored nothing, which ranks after every cost.
double sce_evaluate(sce_ctx& ctx, const double* x);
// The search: the number of trials made, or -1 when it cannot start or a
// trial stopped it (stopped).
int SCEUA(sce_ctx& ctx);
