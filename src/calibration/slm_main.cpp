// The toolbox's local search from the command line: "-slm case.pst [/r]".
// Reads and checks the control, template and instruction files, classifies
// the parameters, opens the four output files and runs the search with
// every trial a complete model run in this process.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include "calibration/calibration_modes.h"
#include "calibration/slm_routines.h"
#include "calibration/toolbox_run.h"

namespace
{

// The length of what has been written to the stream; -1 when unknown.
long long written_length(std::FILE* fp)
{
    struct stat st;
    if (std::fflush(fp) != 0 || fstat(fileno(fp), &st) != 0)
        return -1;
    return static_cast<long long>(st.st_size);
}

} // namespace

int slm_main(int argc, char** argv)
{
    toolbox_driver d;
    d.usage = {"\n", "No command line arguments.\n", "At the command prompt, please also enter the name\n",
               "of the input control file following the program name, slm_vbq.\n"};
    d.banner = {"\nUsing the (Secant) Levenberg-Marquardt local search method,\n",
                "as implemented directly in TORVA, to calibrate the current TORVA model.\n"};
    d.prediction = {
        "\n",
        "Currently, slm_vbq does not support prediction capabilities similar to that within the PEST.\n",
        "Please change the MODE parameter in the control\n",
        "file to 'estimation' or 'regularization' and recommence execution of slm_vbq.\n", "\n"};
    toolbox_run run;
    bool go_on = false;
    const int rc = OpenToolboxRun(argc, argv, d, run, go_on);
    if (!go_on)
        return rc;
    std::FILE* const* out = run.files.data();
    // A resumed search appends its header to the record. When the restart
    // is refused nothing follows the header, and the record is left as the
    // stopped search wrote it.
    const bool resumes = SearchResumes(argc, argv, run.pc);
    const long long before = resumes ? written_length(out[0]) : -1;
    WriteRecordHeader(argv, run.pc, out[0]);
    const long long header_end = before >= 0 ? written_length(out[0]) : -1;
    const int search_rc =
        LMInversion(argc, argv, run.pc, run.names, out[0], out[1], out[2], out[3], run.model);
    if (search_rc != 0 && header_end >= 0 && written_length(out[0]) == header_end &&
        ftruncate(fileno(out[0]), static_cast<off_t>(before)) != 0)
        std::printf("Error: the header of the refused resume could not be removed from %s: %s.\n",
                    run.names.rec.c_str(), std::strerror(errno));
    return CloseToolboxRun(run, search_rc);
}
