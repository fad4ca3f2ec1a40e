// Every calibration mode ends with status 1 when one of its result files
// could not be written, naming the file: each mode with one of its files on
// a full disk (/dev/full, where it is there), and SCE and Monte Carlo on a
// disk that fills as their logs grow (a file-size limit set in the child
// process, with SIGXFSZ ignored so that the writes fail instead; it needs
// no device and no privilege).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/example_copy.h"
#include "support/test_support.h"

using namespace torva_test;
namespace fs = std::filesystem;

namespace
{

struct full_case {
    std::string example; // folder under examples/
    std::string args;
    std::string file;    // made a link to /dev/full
    std::string message; // printed (a toolbox message on a line of its own, with its cause)
};

// A copy of the example in a scratch folder.
void copy_example(const scratch_dir& dir, const std::string& example)
{
    torva_test::copy_example(std::string(TORVA_EXAMPLES) + "/" + example, dir.path());
}

const char* const sce_incomplete =
    "Error: the SCE calibration could not write all of its result files (each is named above).\n";
const char* const mc_incomplete =
    "Error: the Monte Carlo calibration could not write all of its result files (each is named above).\n";

} // namespace

TEST(CalibFullDisk, EveryModeStopsWhenAResultFileCannotBeWritten)
{
    if (!file_exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full here; CalibFullDisk.SceAndMonteCarloOnADiskThatFills covers the logs";
    const std::string full = "Error: writing to the file ";
    const std::vector<full_case> cases = {
        {"calib", "-c sce.in", "sce_output.out", sce_incomplete},
        {"calib", "-c sce.in", "0000_sce_log_file.txt", sce_incomplete},
        {"calib", "-c sce.in", "0000_sce_best.out", sce_incomplete},
        {"calib", "-c sce.in", "0000_0_cost.out", sce_incomplete},
        {"calib", "-m5 mc.in", "0000_best.out", mc_incomplete},
        {"calib", "-m5 mc.in", "0000_log_file_p0.log", mc_incomplete},
        {"calib", "-m5 mc.in", "0000_results_all.out", mc_incomplete},
        {"slm", "-slm case.pst", "case.rec", "\nCannot write case.rec: No space left on device.\n"},
        {"slm", "-slm case.pst", "torva.in", "\nCannot write torva.in: No space left on device.\n"},
        {"slm", "-slm case.pst", "jac.txt", "\nCannot write jac.txt: No space left on device.\n"},
        {"slm", "-mlsl case.pst", "slm_vbq_mlsl.rec",
         "\nCannot write slm_vbq_mlsl.rec: No space left on device.\n"},
        {"slm", "-ms case.pst", "parameters.prn",
         "\nCannot write parameters.prn: No space left on device.\n"},
        {"slm", "-tr case.pst", "case.par",
         "\nCannot write the parameter file case.par: No space left on device.\n"},
        {"tiny", "-b2 tiny.prj", "0001_tiny.otl", "Error: writing to the file 0001_tiny.otl failed"},
    };
    for (const full_case& c : cases) {
        scratch_dir dir("calib_full");
        copy_example(dir, c.example);
        fs::create_symlink("/dev/full", dir.file(c.file));
        std::string out;
        const int status = run_command("cd '" + dir.path() + "' && OMP_NUM_THREADS=1 timeout 300 '" + torva_exe() +
                                           "' " + c.args + " 2>&1",
                                       out);
        const std::string label = c.args + " with " + c.file + " on a full disk";
        EXPECT_EQ(status, 1) << label << "\n" << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << label << "\n" << out;
        if (c.message == sce_incomplete || c.message == mc_incomplete) {
            EXPECT_NE(out.find(full), std::string::npos) << label << ": the file is named\n" << out;
        }
    }
}

// A log that cannot be opened (a folder stands at its name) holds none of
// the trials: SCE-UA and Monte Carlo named it at every trial and ended with
// status 0.
TEST(CalibFullDisk, ALogThatCannotBeOpenedStopsTheMode)
{
    const std::vector<full_case> cases = {
        {"calib", "-c sce.in", "0000_sce_log_file.txt", sce_incomplete},
        {"calib", "-c sce.in", "0000_0_cost.out", sce_incomplete},
        {"calib", "-c sce.in", "0000_0_obs.log", sce_incomplete},
        {"calib", "-m3 mc.in", "0000_log_file_p0.log", mc_incomplete},
        {"calib", "-m3 mc.in", "0000_results_all.out", mc_incomplete},
    };
    for (const full_case& c : cases) {
        scratch_dir dir("calib_log_folder");
        copy_example(dir, c.example);
        fs::create_directory(dir.file(c.file));
        std::string out;
        const int status = run_command("cd '" + dir.path() + "' && OMP_NUM_THREADS=1 timeout 300 '" + torva_exe() +
                                           "' " + c.args + " 2>&1",
                                       out);
        const std::string label = c.args + " with a folder at " + c.file;
        EXPECT_EQ(status, 1) << label << "\n" << out;
        EXPECT_NE(out.find("Error: " + c.file + " names a folder where a file is expected.\n"), std::string::npos)
            << label << "\n" << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << label << "\n" << out;
    }
}

// The Jacobian's progress text ends in backspaces with its line open: a
// model run of the Jacobian that failed (here the post-run program) and a
// case file on a full disk gave "1 runs completed.Cannot write case.rec" in
// one line, with no cause. The text stays; the message starts a line.
TEST(CalibFullDisk, AFailureAfterTheProgressTextStartsALineAndGivesItsCause)
{
    if (!file_exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full here";
    scratch_dir dir("calib_progress");
    copy_example(dir, "slm");
    // The first run gives the starting phi; the program fails after the
    // second, the first of the Jacobian.
    write_file(dir.file("post.sh"),
               "#!/bin/sh\nn=$(cat count 2>/dev/null || echo 0); n=$((n+1)); echo $n > count\n"
               "[ $n -lt 2 ] || exit 1\n");
    fs::permissions(dir.file("post.sh"), fs::perms::owner_all);
    fs::create_symlink("/dev/full", dir.file("case.rec"));
    std::string out;
    const int status = run_command("cd '" + dir.path() + "' && OMP_NUM_THREADS=1 timeout 300 '" +
                                       torva_exe() + "' -slm case.pst 2>&1",
                                   out);
    EXPECT_EQ(status, 1) << out;
    const std::string expected =
        "1 runs completed." + std::string(17, '\b') + "\nCannot write case.rec: No space left on device.\n";
    EXPECT_NE(out.find(expected), std::string::npos) << out;
}

// The model's outlet hydrograph on a full disk, in a trial of the toolbox.
// Under a name that the instruction file reads, the link is an old output:
// it is set aside before the first run and dropped once the run has written
// the name again, so nothing is written to the device. Under a name of its
// own the write fails, and the search stops on it with the file and cause.
TEST(CalibFullDisk, TheModelsOutletHydrographInAToolboxTrial)
{
    if (!file_exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full here";
    const std::string run = "OMP_NUM_THREADS=1 timeout 300 '" + torva_exe() + "' -slm case.pst 2>&1";
    {
        scratch_dir dir("calib_otl_read");
        copy_example(dir, "slm");
        fs::create_symlink("/dev/full", dir.file("plane.otl"));
        std::string out;
        EXPECT_EQ(run_command("cd '" + dir.path() + "' && " + run, out), 0) << out;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir.file("plane.otl"))));
        EXPECT_NE(read_file(dir.file("plane.otl")).find("1.38"), std::string::npos);
        EXPECT_FALSE(file_exists(dir.file("plane.otl.aside")));
    }
    {
        scratch_dir dir("calib_otl_own");
        copy_example(dir, "slm");
        for (const char* name : {"plane.prj", "plane.tpl"}) {
            std::string text = read_file(dir.file(name));
            const std::size_t at = text.find("OUTLET_HYDRO    plane.otl");
            if (at != std::string::npos)
                text.replace(at, 25, "OUTLET_HYDRO    hydro.otl");
            write_file(dir.file(name), text);
        }
        fs::create_symlink("/dev/full", dir.file("hydro.otl"));
        std::string out;
        EXPECT_EQ(run_command("cd '" + dir.path() + "' && " + run, out), 1) << out;
        EXPECT_NE(out.find("Error: writing to the file hydro.otl failed: No space left on device.\n"),
                  std::string::npos)
            << out;
        EXPECT_NE(out.find("Model run 1 of the calibration stopped on an error; the search ends.\n"),
                  std::string::npos)
            << out;
    }
}

// A project file that is a device was read as one endless line of zero
// bytes (the toolbox's first look at its cards, and the run's reading): the
// run never ended and its memory grew. It is refused before it is read, and
// a calibration stops before it writes any file of its own.
TEST(CalibFullDisk, AProjectFileThatIsADeviceIsRefused)
{
    if (!file_exists("/dev/full") || !file_exists("/dev/zero"))
        GTEST_SKIP() << "no /dev/full or /dev/zero here";
    struct device_case {
        std::string example, args, project, device, not_written;
    };
    const std::vector<device_case> cases = {
        {"slm", "-slm case.pst", "plane.prj", "/dev/full", "case.rec"},
        {"slm", "plane.prj", "plane.prj", "/dev/full", "plane.sum"},
        {"calib", "-c sce.in", "calib.prj", "/dev/zero", "sce_output.out"},
    };
    for (const device_case& c : cases) {
        scratch_dir dir("calib_device_project");
        copy_example(dir, c.example);
        fs::remove(dir.file(c.project));
        fs::create_symlink(c.device, dir.file(c.project));
        std::string out;
        // A bound on time and memory, so that a run that reads without end
        // fails here rather than filling the machine. The address sanitizer
        // reserves its shadow memory beyond any such bound, so its build
        // keeps the bound on time alone.
#if defined(__SANITIZE_ADDRESS__)
        const std::string memory_bound;
#else
        const std::string memory_bound = "ulimit -v 4000000 && ";
#endif
        const int status = run_command("cd '" + dir.path() + "' && " + memory_bound + "OMP_NUM_THREADS=1 " +
                                           "timeout 60 '" + torva_exe() + "' " + c.args + " 2>&1",
                                       out);
        const std::string label = c.args + " with " + c.project + " on " + c.device;
        EXPECT_EQ(status, 1) << label << "\n" << out;
        EXPECT_NE(out.find("Error: the project file " + c.project + " leads to " + c.device +
                           ", a character device: give the project as a file.\n"),
                  std::string::npos)
            << label << "\n" << out;
        EXPECT_FALSE(file_exists(dir.file(c.not_written))) << label;
    }
}

TEST(CalibFullDisk, SceAndMonteCarloOnADiskThatFills)
{
    // Each model run's files stay below the limit (its summary is about
    // 3.9 kB); the cost and observation logs of the calibration grow past it.
    constexpr rlim_t limit = 4500;
    for (const char* mode : {"-c", "-m40"}) {
        scratch_dir dir("calib_fills");
        copy_example(dir, "calib");
        const std::string input = std::string(mode) == "-c" ? "sce.in" : "mc.in";
        // The output comes through a pipe: a file would meet the limit too.
        int pipe_ends[2];
        ASSERT_EQ(::pipe(pipe_ends), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(pipe_ends[0]);
            if (::chdir(dir.path().c_str()) != 0 || ::dup2(pipe_ends[1], 1) < 0 || ::dup2(pipe_ends[1], 2) < 0)
                ::_exit(127);
            ::signal(SIGXFSZ, SIG_IGN);
            const struct rlimit fsize = {limit, limit};
            ::setrlimit(RLIMIT_FSIZE, &fsize);
            ::setenv("OMP_NUM_THREADS", "1", 1);
            ::execl(torva_exe().c_str(), "torva", mode, input.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(pipe_ends[1]);
        std::string out;
        char buffer[4096];
        for (ssize_t n; (n = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;)
            out.append(buffer, static_cast<std::size_t>(n));
        ::close(pipe_ends[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status)) << mode << "\n" << out;
        EXPECT_EQ(WEXITSTATUS(status), 1) << mode << "\n" << out;
        EXPECT_NE(out.find("Error: writing to the file 0000_0_obs.log failed: File too large.\n"), std::string::npos)
            << mode << "\n" << out;
        EXPECT_NE(out.find(std::string(mode) == "-c" ? sce_incomplete : mc_incomplete), std::string::npos)
            << mode << "\n" << out;
        EXPECT_EQ(out.find("Model run"), std::string::npos) << mode << ": the model runs themselves were fine";
        EXPECT_LT(fs::file_size(dir.file("0000_calib.sum")), limit);
    }
}
