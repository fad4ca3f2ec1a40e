// The SCE search's cost of one parameter set: a model run through the
// calibration trial.
#include <cmath>

#include "calibration/calib_objective.h"
#include "calibration/sce_ctx.h"
#include "core/keep_caller_inputs.h"
#include "core/proc_group.h"

// The search minimises the absolute cost: a cost of -1 (nothing weighted)
// counts as 1. A failed trial ranks after every trial that ran, whatever
// its cost: as 999999.99 it would beat a real cost above that and draw the
// search into the parameters where the model fails. Once a run has refused
// to overwrite a file of the calibration, no other runs.
double sce_evaluate(sce_ctx& ctx, const double* x)
{
    if (ctx.stopped)
        return calib_fail_value;
    const double cost =
        calib_objective(ctx.replace_file, ctx.project_file, x, ctx.objective, ctx.nopt, "temp");
    if (caller_input_refused()) {
        ctx.stopped = 1;
        return calib_fail_value;
    }
    ctx.objective.write_results(group_ctx.rank, group_ctx.member, group_ctx.group_id);
    if (calib_trial_failed(cost))
        return HUGE_VAL;
    ++ctx.trials_scored;
    return std::fabs(cost);
}
