// The toolbox's messages on a file it could not write. The Jacobian's
// progress text ends in backspaces that return the cursor to the start of
// its line: a message printed after it would run on in the same line (and
// over it on a screen), so it starts a line of its own; the text stays.
#include <cstdio>
#include <cstring>

#include "calibration/slm_routines.h"

namespace
{

bool progress_last = false;

} // namespace

void progress_text_shown(bool shown)
{
    progress_last = shown;
}

void end_progress_text()
{
    if (progress_last)
        std::putchar('\n');
    progress_last = false;
}

void report_cannot_write(const std::string& what, int err)
{
    end_progress_text();
    if (err != 0)
        std::printf("Cannot write %s: %s.\n", what.c_str(), std::strerror(err));
    else
        std::printf("Cannot write %s.\n", what.c_str());
    std::fflush(stdout);
}
