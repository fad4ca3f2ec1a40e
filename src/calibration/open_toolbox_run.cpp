// The start and end shared by the toolbox's drivers.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "calibration/calib_objective.h"
#include "calibration/check_calib_outputs.h"
#include "calibration/global_search.h"
#include "calibration/slm_routines.h"
#include "calibration/toolbox_run.h"
#include "core/keep_caller_inputs.h"

namespace
{

void print_lines(const std::vector<std::string>& lines)
{
    for (const std::string& line : lines)
        std::printf("%s", line.c_str());
}

} // namespace

toolbox_driver GlobalStrategyDriver(const char* method, const char* subject, const char* strategy,
                                    const char* program)
{
    toolbox_driver d;
    d.banner = {std::string("\nUsing the ") + method + " stochastic global optimization method,\n",
                "as implemented directly in TORVA, to calibrate the current TORVA model.\n",
                std::string(subject) + " uses the (Secant) Levenberg-Marquardt local search method,\n",
                "as implemented directly in TORVA, for local search.\n\n"};
    d.usage = {"\n", "No command line arguments.\n",
               "At the command prompt, please enter appropriate additional information.\n",
               "Review the TORVA user's manual as needed.\n"};
    const std::string name = program;
    d.prediction = {"\n", "Currently, the " + name + " does not support prediction capabilities.\n",
                    "Please change the PESTMODE parameter in the input control\n",
                    "file to 'estimation' and recommence execution of " + name + ".\n", "\n"};
    d.strategy = strategy;
    return d;
}

toolbox_run::~toolbox_run()
{
    keep_caller_inputs({});
    CloseTemplateFiles(pc, templates);
    CloseInstructionFiles(pc, instructions);
    for (std::FILE* fp : files)
        if (fp)
            std::fclose(fp);
}

int OpenToolboxRun(int argc, char** argv, const toolbox_driver& d, toolbox_run& run, bool& go_on)
{
    go_on = false;
    if (argc < 3) {
        print_lines(d.usage);
        return 1;
    }
    print_lines(d.banner);
    if (d.read_strategy && d.read_strategy() != 0)
        return 1;
    pest_control& pc = run.pc;
    std::vector<toolbox_output> strategy_outputs = d.strategy_outputs;
    if (d.strategy_file)
        pc.strategy_files.push_back({d.strategy_file, "the strategy control file"});
    if (d.seed_choice && *d.seed_choice == 'N')
        pc.strategy_files.push_back({sample_seed_file, "the seed file"});
    else if (d.seed_choice)
        strategy_outputs.push_back({sample_seed_file, "sample seeds"});
    int rc = FilesNamesForWrite(argc, argv, run.names);
    if (rc != 0)
        return rc;
    const toolbox_names& n = run.names;
    std::vector<toolbox_output> outputs = {{n.rec, "record"},
                                           {n.sen, "sensitivities"},
                                           {n.mtt, "matrices"},
                                           {n.par, "best parameter values"},
                                           {n.rst, "restart file"},
                                           {"jac.txt", "last Jacobian"},
                                           {"pest.stp", "stop request", "removes"}};
    outputs.insert(outputs.end(), strategy_outputs.begin(), strategy_outputs.end());
    // Two outputs of one file are refused before the control file is read,
    // which writes the parameter list; the values are written before each
    // model run.
    std::vector<toolbox_output> all = outputs;
    all.push_back({"torva.in", "parameter list"});
    all.push_back({"values.in", "parameter values of each run"});
    if (CheckToolboxOutputsApart(all, n.base) != 0)
        return 1;
    rc = ReadControlFile(pc, argc, argv);
    if (rc != 0)
        return rc;
    if ((rc = OpenTemplateFiles(pc, run.templates)) != 0 ||
        (rc = ScanTemplateFiles(pc, run.templates)) != 0 ||
        (rc = OpenInstructionFiles(pc, run.instructions)) != 0 ||
        (rc = CheckInstructionFiles(pc, run.instructions)) != 0)
        return rc;
    if (!calib_project_found(pc.project_file, "in the control file " + pc.control_file))
        return 1;
    if (CheckToolboxOutputs(pc, outputs) != 0)
        return 1;
    // Nor may they be a file the model reads: they are written (and
    // pest.stp removed) before the first model run could find it.
    if (check_calib_outputs_apart_from_project(pc.project_file, outputs, "the toolbox") != 0)
        return 1;
    std::remove("pest.stp");
    // No model output may overwrite a file the search reads or writes;
    // forgotten when the run is closed.
    KeepToolboxInputs(pc, all);

    if (pc.mode == "prediction") {
        print_lines(d.prediction);
        return 1;
    }
    ClassifyParameters(pc);
    if (ParametersCannotStart(pc))
        return 1;
    if (d.strategy && CheckGlobalStart(argc, argv, pc, d.strategy) != 0)
        return 1;
    if (d.check_tables && d.check_tables(pc) != 0)
        return 1;

    SetTieRatios(pc);
    HoldTiesWithinBounds(pc);
    const bool resume = argc >= 4 && std::strcmp(argv[3], "/r") == 0;
    run.paths = {n.rec, n.sen, n.mtt, n.par};
    // A resumed search keeps the parameter file's best values until it finds
    // lower phi (each rewrite replaces the file whole), so a resume that
    // cannot go on (no restart file, say) leaves them as they were. Without
    // iterations /r resumes nothing and the file is begun anew.
    const bool keep_par = SearchResumes(argc, argv, pc);
    const char* const modes[4] = {resume ? "a" : "w", resume ? "a" : "w", "w", keep_par ? "r+" : "w"};
    for (int k = 0; k < 4; ++k) {
        std::FILE* fp = std::fopen(run.paths[k].c_str(), modes[k]);
        if (!fp && k == 3 && keep_par && errno == ENOENT)
            fp = std::fopen(run.paths[k].c_str(), "w");
        run.files.push_back(fp);
        if (!run.files.back()) {
            std::printf("Cannot open %s for writing: %s.\n", run.paths[k].c_str(), std::strerror(errno));
            return 1;
        }
    }
    run.tm.handles = &run.instructions;
    run.tm.mode = argv[1];
    toolbox_model& tm = run.tm;
    run.model = [&tm](pest_control& c, pest_values which, int slot) {
        return ToolboxModelCall(tm, c, which, slot);
    };
    go_on = true;
    return 0;
}

std::FILE* OpenRunFile(toolbox_run& run, const char* name)
{
    std::FILE* fp = std::fopen(name, "w");
    if (!fp) {
        std::printf("Cannot open %s for writing: %s.\n", name, std::strerror(errno));
        return nullptr;
    }
    run.paths.push_back(name);
    run.files.push_back(fp);
    return fp;
}

int CloseToolboxRun(toolbox_run& run, int rc)
{
    for (std::size_t k = 0; k < run.files.size(); ++k) {
        // A write that failed earlier leaves the error flag set even when
        // the last flush succeeds; the flush of what it left tells why.
        const bool failed = std::ferror(run.files[k]) != 0;
        errno = 0;
        int err = std::fflush(run.files[k]) != 0 ? errno : 0;
        errno = 0;
        const int closed = std::fclose(run.files[k]);
        if (closed != 0 && err == 0)
            err = errno;
        run.files[k] = nullptr;
        if (closed != 0 || failed || err != 0) {
            report_cannot_write(run.paths[k], err);
            if (rc == 0)
                rc = 1;
        }
    }
    return rc;
}
