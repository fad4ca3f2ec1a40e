// The Monte Carlo mode: runs the sampled trials of this process's share and
// writes the best run and the run log.
#include "calibration/calib_objective.h"
#include "calibration/calibration_modes.h"
#include "calibration/montecarlo.h"
#include "core/file_rec.h"
#include "core/proc_group.h"

int run_monte_carlo(proc_group& group, int requested, const std::string& input_file)
{
    const int failed_writes = file_rec_failed_writes_outside_runs();
    montecarlo mc(requested / (group.group_size > 0 ? group.group_size : 1), input_file, group);
    mc.run_model = calib_objective;
    if (mc.run() != 1)
        return 1;
    bool written = mc.report_best();
    written = file_rec_commit(mc.log) && written;
    // A log that could not be opened holds none of its lines.
    written = !mc.log_unopened && mc.objective.logs_unopened == 0 && written;
    return calib_result_files_written(written, failed_writes, "Monte Carlo calibration") ? 0 : 1;
}
