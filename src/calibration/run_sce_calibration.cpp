// The SCE calibration mode: runs the shuffled complex search over the model
// and writes its best parameter set.
#include <cstdio>
#include <string>
#include <vector>

#include "calibration/calib_objective.h"
#include "calibration/calibration_modes.h"
#include "calibration/sce_ctx.h"
#include "core/file_rec.h"
#include "core/keep_caller_inputs.h"
#include "core/proc_group.h"

int run_sce_calibration(proc_group& /*group*/, const std::string& control_file)
{
    const int failed_writes = file_rec_failed_writes_outside_runs();
    sce_ctx ctx;
    ctx.trial = sce_evaluate;
    if (!sce_setup(ctx, control_file, "sce_output.out"))
        return 1;
    if (sce_read_observations(ctx) == -1) {
        std::printf("Error: unable to open the observation file for reading or problem while reading it.\n"
                    "Attempted to read file: %s\n",
                    ctx.obs_file.c_str());
        if (!ctx.obs_file.empty())
            std::printf("  (named on line 3 of the SCE input file %s)\n", control_file.c_str());
        return 1;
    }
    std::vector<std::string> formats; // of the list's parameters, for the best set written
    // What every trial needs is checked once, before the first: the project
    // file, and a replacement list with one parameter per trial value.
    if (ctx.input_ok &&
        (!calib_project_found(ctx.project_file, "on line 1 of the SCE input file " + control_file) ||
         !replace_list_matches(ctx.replace_file, ctx.nopt, nullptr, &ctx.lower, &ctx.upper, &formats)))
        ctx.input_ok = 0;
    sce_open_output(ctx, "sce_output.out");
    keep_calib_inputs({ctx.control_name, "the SCE input file"}, ctx.replace_file, ctx.obs_file,
                      sce_files_before_trials("sce_output.out"), sce_files_after_trials());
    const int r = SCEUA(ctx);
    keep_caller_inputs({});
    if (ctx.stopped)
        return 1; // the run named the file it would have overwritten
    if (r <= 0) {
        std::printf("Error: unable to successfully run the SCE method\n");
        return 1;
    }
    if (ctx.trials_scored == 0) {
        std::printf(
            "Error: none of the %d trials of the SCE calibration gave a result (each model run stopped on "
            "an error or stored no value for a weighted observation); there is no best parameter set.\n",
            r);
        return 1;
    }
    const std::vector<double> best = ctx.bestx;
    // The best values are written whole: a failed write leaves an earlier
    // file as it was.
    file_rec out;
    bool written = file_rec_open_whole(out, std::string(sce_best_name), "w");
    if (!written)
        std::printf("Error: unable to open the SCE result file %s for writing.\n", sce_best_name);
    std::printf("The best results of the SCE calibration after %d runs:\n", r);
    if (out.fp)
        std::fprintf(out.fp, "The best results of the SCE calibration %d runs:\n", r);
    // Each value as the best trial gave it to the model through the list's
    // format, so that the values written repeat that trial.
    for (int i = 1; i <= ctx.nopt; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const std::string v = trial_value_text(best[k], k <= formats.size() ? formats[k - 1] : std::string());
        if (out.fp)
            std::fprintf(out.fp, "%s\n", v.c_str());
        std::printf("%s\n", v.c_str());
    }
    written = file_rec_commit(out) && written;
    written = file_rec_commit(ctx.out_file) && written;
    written = file_rec_commit(ctx.log_file) && written;
    // A log that could not be opened holds none of its lines.
    written = !ctx.log_off && ctx.objective.logs_unopened == 0 && written;
    return calib_result_files_written(written, failed_writes, "SCE calibration") ? 0 : 1;
}
