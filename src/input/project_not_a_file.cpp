// A project file that is a device or a pipe is refused before it is read:
// /dev/full and /dev/zero give zero bytes without end (a line of them never
// ends, and the reading of the project never did), and a pipe gives its
// text once while the project is read several times.
#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/platform.h"
#include "input/input_steps.h"

bool project_not_a_file(const std::string& path, bool report)
{
    // A missing file and a folder are reported where the file is opened.
    const char* kind = special_file_kind(path);
    if (!kind)
        return false;
    if (!report)
        return true;
    char target[PATH_MAX];
    struct stat link;
    const bool linked = ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
    if (linked && ::realpath(path.c_str(), target) != nullptr)
        std::printf("Error: the project file %s leads to %s, %s: give the project as a file.\n", path.c_str(),
                    target, kind);
    else
        std::printf("Error: the project file %s is %s: give the project as a file.\n", path.c_str(),
                    kind);
    std::fflush(stdout);
    return true;
}
