// One model call of the toolbox. Each call depends only on the values it is
// given: the values file is rewritten, old model outputs are removed (a file
// that no run of the calibration wrote is only set aside, and put back when
// nothing writes its name again), and the outputs are read afresh after the
// run.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "calibration/slm_routines.h"
#include "core/keep_caller_inputs.h"
#include "core/run_simulation.h"
#include "input/replace_params.h"

namespace
{

double chosen_value(const pest_param& p, pest_values which)
{
    if (which == pest_values::perturbed1)
        return p.perturbed1;
    if (which == pest_values::perturbed2)
        return p.perturbed2;
    return p.value;
}

} // namespace

int WriteValuesFile(const pest_control& pc, pest_values which)
{
    std::FILE* fp = std::fopen("values.in", "w");
    if (!fp) {
        report_cannot_write("values.in", errno);
        return 1;
    }
    for (int i = 1; i <= pc.npar; ++i)
        std::fprintf(fp, "%.7E ", natural_value(pc.params[i], chosen_value(pc.params[i], which)));
    errno = 0;
    const bool ok = std::fclose(fp) == 0;
    if (!ok)
        report_cannot_write("values.in", errno);
    return ok ? 0 : 1;
}

int AdjustableParametersHeld(const pest_control& pc)
{
    for (int i = 1; i <= pc.npar; ++i) {
        const pest_param& p = pc.params[i];
        // Fixed and tied values are not searched; an "iw_" parameter gets no
        // derivative runs.
        if (p.transform == "fixed" || p.transform == "tied" || p.name.compare(0, 3, "iw_") == 0)
            continue;
        const std::string key = "[" + p.name + "]";
        if (std::find(replace_keys_held.begin(), replace_keys_held.end(), key) != replace_keys_held.end())
            continue;
        // Every run would run alike and the search end at once on the
        // starting values; a global strategy stops its runs as well.
        std::printf("Error: the adjustable parameter %s of the control file %s is held by no input that the "
                    "project %s read: every model run would run alike. The project reads the values through "
                    "REPLACE_PARAMS torva.in and REPLACE_VALS values.in and writes %s where its value "
                    "belongs.\n",
                    p.name.c_str(), pc.control_file.c_str(), pc.project_file.c_str(), key.c_str());
        note_caller_input_refused();
        return 1;
    }
    return 0;
}

void WarnParametersNotHeld(const pest_control& pc)
{
    for (int i = 1; i <= pc.npar; ++i) {
        const pest_param& p = pc.params[i];
        if (!is_fixed(p) && !is_tied(p))
            continue;
        const std::string key = "[" + p.name + "]";
        if (std::find(replace_keys_held.begin(), replace_keys_held.end(), key) != replace_keys_held.end())
            continue;
        std::printf("Warning: the %s parameter %s of the control file %s is held by no input that the project "
                    "%s read: its value is not used. Write %s where its value belongs, or take it out of the "
                    "control file.\n",
                    p.transform.c_str(), p.name.c_str(), pc.control_file.c_str(), pc.project_file.c_str(),
                    key.c_str());
    }
}

int ParameterValuesReachedModel(const pest_control& pc, pest_values which)
{
    for (int i = 1; i <= pc.npar; ++i) {
        const pest_param& p = pc.params[i];
        const std::string key = "[" + p.name + "]";
        const auto at = std::find(replace_keys_held.begin(), replace_keys_held.end(), key);
        if (at == replace_keys_held.end())
            continue;
        const auto k = static_cast<std::size_t>(at - replace_keys_held.begin());
        if (k >= replace_values_held.size())
            continue;
        // The value as values.in gives it to the model.
        char text[64];
        std::snprintf(text, sizeof text, "%.7E", natural_value(p, chosen_value(p, which)));
        const double written = std::strtod(text, nullptr);
        const double used = replace_values_held[k];
        if (std::isnan(used) || std::fabs(used - written) <= 1e-9 * std::fabs(written))
            continue;
        // A list of the project's own in another order than the control
        // file hands each value to another parameter: the search would fit
        // values the model never saw.
        std::printf("Error: the model run read %s as %.7E, but the toolbox set "
                    "parameter %s of the control file %s to %s in values.in. The project %s must read the toolbox's "
                    "parameter list and values, in the control file's order, through REPLACE_PARAMS "
                    "torva.in and REPLACE_VALS values.in.\n",
                    key.c_str(), used, p.name.c_str(), pc.control_file.c_str(), text, pc.project_file.c_str());
        note_caller_input_refused();
        return 1;
    }
    return 0;
}

int ToolboxModelCall(toolbox_model& tm, pest_control& pc, pest_values which, int slot)
{
    ++tm.calls;
    if (WriteValuesFile(pc, which) != 0)
        return 1;
    // The old model outputs go before the run, so that nothing stale is
    // read after it; the run removes them once it has found that none is a
    // file it reads (a run that stops before leaves them, and ends the
    // search).
    std::vector<removed_output> old_outputs;
    for (int k = 1; k <= pc.ninsfle; ++k)
        old_outputs.push_back(
            {pc.instructions[k].model_file, "the instruction file " + pc.instructions[k].instruction_file});
    remove_before_next_run(old_outputs);
    const pest_model_runner& run =
        tm.run ? tm.run : pest_model_runner([&pc, &tm, which](const std::string& project, const std::string& mode) {
            const int status = run_simulation(project, nullptr, mode);
            if (status != 0)
                return status;
            if (AdjustableParametersHeld(pc) != 0)
                return 1;
            // Said once: every run reads the same inputs.
            if (tm.calls == 1)
                WarnParametersNotHeld(pc);
            return ParameterValuesReachedModel(pc, which);
        });
    const int status = run(pc.project_file, tm.mode);
    remove_before_next_run({});
    if (status != 0) {
        settle_caller_outputs(old_outputs);
        std::printf("Model run %d of the calibration stopped on an error; the search ends.\n", tm.calls);
        return 1;
    }
    if (!pc.post_run_batch.empty()) {
        std::fflush(stdout);
        const int status = std::system(pc.post_run_batch.c_str());
        if (status != 0) {
            settle_caller_outputs(old_outputs);
            // The program's own exit status, or the signal that ended it.
            if (status != -1 && WIFEXITED(status))
                std::printf("The post-run program %s failed after model run %d (status %d); the search ends.\n",
                            pc.post_run_batch.c_str(), tm.calls, WEXITSTATUS(status));
            else if (status != -1 && WIFSIGNALED(status))
                std::printf("The post-run program %s was ended by signal %d after model run %d; the search "
                            "ends.\n",
                            pc.post_run_batch.c_str(), WTERMSIG(status), tm.calls);
            else
                std::printf("The post-run program %s could not be started after model run %d; the search "
                            "ends.\n",
                            pc.post_run_batch.c_str(), tm.calls);
            return 1;
        }
    }
    // A file that stood at an output's name before the calibration and that
    // nothing wrote again is the user's: it is put back, not read.
    const std::vector<std::string> put_back = settle_caller_outputs(old_outputs);
    for (const std::string& name : put_back) {
        std::string reader;
        for (const removed_output& old : old_outputs)
            if (old.name == name)
                reader = old.what;
        if (pc.post_run_batch.empty())
            std::printf("Error: model run %d did not write the model output file %s, which %s reads; the "
                        "file that stood there is put back.\n",
                        tm.calls, name.c_str(), reader.c_str());
        else
            std::printf("Error: neither model run %d nor the post-run program %s wrote the model output file "
                        "%s, which %s reads; the file that stood there is put back.\n",
                        tm.calls, pc.post_run_batch.c_str(), name.c_str(), reader.c_str());
    }
    if (!put_back.empty())
        return 1;
    for (int k = 1; k <= pc.ninsfle; ++k)
        if (ReadModelOutput(pc, k, slot, *tm.handles) != 0)
            return 1;
    return 0;
}
