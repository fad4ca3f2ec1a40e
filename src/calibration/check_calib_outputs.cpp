// Compared by the file each name leads to, so that two names of one file
// (a folder on the way, a symbolic link) are found as well as one name.
#include "calibration/check_calib_outputs.h"

#include <cstdio>

#include "core/platform.h"
#include "input/input_steps.h"

int check_calib_outputs(const std::vector<calib_file>& inputs, const std::vector<calib_file>& outputs,
                        const std::string& writer)
{
    for (const calib_file& out : outputs) {
        if (out.name.empty())
            continue;
        const file_place written = locate_file(out.name);
        for (const calib_file& in : inputs)
            if (!in.name.empty() && same_file(written, locate_file(in.name))) {
                std::printf("Error: %s %s is the file of %s's %s (%s), which %s %s: give %s another name.\n",
                            in.what.c_str(), in.name.c_str(), writer.c_str(), out.what.c_str(),
                            out.name.c_str(), writer.c_str(), out.action.c_str(), in.what.c_str());
                return 1;
            }
    }
    return 0;
}

int check_calib_outputs_apart_from_project(const std::string& project_file, const std::vector<calib_file>& outputs,
                                           const std::string& writer, const std::vector<std::string>& read_by)
{
    // The project is read here first: a device or a pipe stops before the
    // calibration writes anything.
    if (project_not_a_file(project_file))
        return 1;
    const std::vector<project_card_input> inputs = project_card_inputs(project_file);
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const calib_file& out = outputs[i];
        if (out.name.empty())
            continue;
        const file_place written = locate_file(out.name);
        for (const project_card_input& in : inputs)
            if (same_file(written, in.place) && !(i < read_by.size() && in.card == read_by[i])) {
                std::printf("Error: %s's %s (%s) is the input of card %s on line %d of the project file %s (%s): "
                            "%s %s it. Give the input another name.\n",
                            writer.c_str(), out.what.c_str(), out.name.c_str(), in.card.c_str(), in.line,
                            project_file.c_str(), in.place.path.c_str(), writer.c_str(), out.action.c_str());
                return 1;
            }
    }
    return 0;
}
