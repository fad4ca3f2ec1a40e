// The toolbox's own files against the files it reads: a file the toolbox
// writes (its parameter list, the values of each run, its record and
// result files) that is the control file, the model's project file, a
// template, an instruction file or a model file would be destroyed or
// would destroy what the search needs. Compared by the file each name
// leads to (folders and symbolic links followed), before anything is
// written.
#include <cstdio>
#include <string>
#include <vector>

#include "calibration/slm_routines.h"
#include "core/platform.h"

int CheckToolboxOutputs(const pest_control& pc, const std::vector<toolbox_output>& outputs)
{
    struct input {
        std::string what;
        std::string name;
    };
    std::vector<input> inputs = {{"the control file", pc.control_file}, {"the model project file", pc.project_file}};
    for (int k = 1; k <= pc.ntplfle && k < static_cast<int>(pc.templates.size()); ++k) {
        inputs.push_back({"the template file", pc.templates[k].template_file});
        inputs.push_back({"the model input file", pc.templates[k].model_file});
    }
    for (int k = 1; k <= pc.ninsfle && k < static_cast<int>(pc.instructions.size()); ++k) {
        inputs.push_back({"the instruction file", pc.instructions[k].instruction_file});
        inputs.push_back({"the model output file", pc.instructions[k].model_file});
    }
    for (const toolbox_output& out : outputs) {
        const file_place written = locate_file(out.name);
        for (const input& in : inputs)
            if (!in.name.empty() && same_file(written, locate_file(in.name))) {
                std::printf("Error: %s %s is the file of the toolbox's %s (%s), which the toolbox writes: give "
                            "%s another name.\n",
                            in.what.c_str(), in.name.c_str(), out.what.c_str(), out.name.c_str(), in.what.c_str());
                return 1;
            }
    }
    return 0;
}
