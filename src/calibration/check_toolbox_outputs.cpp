// The toolbox's own files against the files it reads: a file the toolbox
// writes (its parameter list, the values of each run, its record and
// result files) that is the control file, the model's project file, a
// template, an instruction file or a model file would be destroyed or
// would destroy what the search needs. Checked before anything is written.
// The same files but the model output files are kept from the outputs of
// the model runs, which write those. The post-run program is one of them
// when its command starts with the name of a file. The toolbox's outputs
// are compared with each other as well: two names of one file would have
// both written into it.
#include <cstdio>
#include <string>
#include <vector>

#include "calibration/slm_routines.h"
#include "core/keep_caller_inputs.h"
#include "core/platform.h"

namespace
{

// The first word of the post-run command when it names a file; empty for a
// command such as "true" that names none.
std::string post_run_program(const std::string& command)
{
    const std::size_t start = command.find_first_not_of(" \t");
    if (start == std::string::npos)
        return std::string();
    const std::string word = command.substr(start, command.find_first_of(" \t", start) - start);
    return regular_file_exists(word) ? word : std::string();
}

std::vector<calib_file> toolbox_inputs(const pest_control& pc, bool model_outputs)
{
    std::vector<calib_file> inputs = {{pc.control_file, "the control file"},
                                      {pc.project_file, "the model project file"}};
    for (int k = 1; k <= pc.ntplfle && k < static_cast<int>(pc.templates.size()); ++k) {
        inputs.push_back({pc.templates[k].template_file, "the template file"});
        inputs.push_back({pc.templates[k].model_file, "the model input file"});
    }
    for (int k = 1; k <= pc.ninsfle && k < static_cast<int>(pc.instructions.size()); ++k) {
        inputs.push_back({pc.instructions[k].instruction_file, "the instruction file"});
        if (model_outputs)
            inputs.push_back({pc.instructions[k].model_file, "the model output file"});
    }
    inputs.push_back({post_run_program(pc.post_run_batch), "the post-run program"});
    inputs.insert(inputs.end(), pc.strategy_files.begin(), pc.strategy_files.end());
    return inputs;
}

} // namespace

int CheckToolboxOutputs(const pest_control& pc, const std::vector<toolbox_output>& outputs)
{
    return check_calib_outputs(toolbox_inputs(pc, true), outputs, "the toolbox");
}

int CheckToolboxOutputsApart(const std::vector<toolbox_output>& outputs, const std::string& case_base)
{
    std::vector<file_place> places;
    for (const toolbox_output& out : outputs)
        places.push_back(locate_file(out.name));
    for (std::size_t i = 0; i < outputs.size(); ++i)
        for (std::size_t j = i + 1; j < outputs.size(); ++j)
            if (same_file(places[i], places[j])) {
                const toolbox_output& a = outputs[i];
                const toolbox_output& b = outputs[j];
                // The case files take the name of the control file; the
                // other names are fixed.
                const std::string lead = case_base + ".";
                const bool named_by_case =
                    a.name.compare(0, lead.size(), lead) == 0 || b.name.compare(0, lead.size(), lead) == 0;
                std::printf(
                    "Error: the toolbox's %s (%s) and its %s (%s) are one file (%s): one would overwrite "
                    "the other.%s\n",
                    a.what.c_str(), a.name.c_str(), b.what.c_str(), b.name.c_str(), places[i].path.c_str(),
                    named_by_case ? " Give the control file another name." : "");
                return 1;
            }
    return 0;
}

void KeepToolboxInputs(const pest_control& pc, const std::vector<toolbox_output>& outputs)
{
    std::vector<std::pair<std::string, std::string>> kept;
    for (const calib_file& f : toolbox_inputs(pc, false))
        kept.push_back({f.name, f.what + " of the calibration"});
    // The toolbox's own records too: a model output there would garble them.
    for (const toolbox_output& out : outputs)
        if (out.action == "writes")
            kept.push_back({out.name, "the " + out.what + " file the toolbox writes"});
    keep_caller_inputs(kept);
}
