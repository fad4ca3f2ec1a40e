// Compared by the file each name leads to, so that two names of one file
// (a folder on the way, a symbolic link) are found as well as one name.
#include "calibration/check_calib_outputs.h"

#include <cstdio>

#include "core/platform.h"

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
