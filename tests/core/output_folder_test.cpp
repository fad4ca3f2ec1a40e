// Where the files of a run go with PROJECT_FOLDER and OUTPUT_FOLDER, run by
// the whole program: the worked example of docs/cards.md, and an output
// folder that the outputs cannot go to, which one warning at start-up names
// together with the folder they go to instead.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/error_state.h"
#include "core/file_rec.h"
#include "core/model_state.h"
#include "core/run_simulation.h"
#include "support/test_support.h"

using namespace torva_test;
namespace fs = std::filesystem;

namespace
{

const std::string tiny = std::string(TORVA_EXAMPLES) + "/tiny/";
const std::string warning = "Warning: the output folder ";

// The tiny example in <root>/basin, its project file with the cards given
// in place of its first card line.
std::string make_basin(const scratch_dir& root, const std::string& folder_cards)
{
    fs::create_directory(root.file("basin"));
    for (const char* f : {"tiny.msk", "tiny.ele"})
        fs::copy_file(tiny + f, root.file(std::string("basin/") + f));
    std::string prj = read_file(tiny + "tiny.prj");
    prj.insert(prj.find("WATERSHED_MASK"), folder_cards);
    write_file(root.file("basin/tiny.prj"), prj);
    return root.file("basin");
}

int run_from(const std::string& folder, const std::string& args, std::string& out)
{
    return run_command("cd '" + folder + "' && OMP_NUM_THREADS=1 '" + torva_exe() + "' " + args + " 2>&1", out);
}

std::size_t count_of(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

} // namespace

// docs/cards.md: both cards, the output folder named with the project
// folder in front. Run from the project folder, the inputs are found there
// and the outputs go to results/, made by the run; run from the folder
// above, the inputs are looked for there and in results/, not in basin/.
TEST(OutputFolder, TheWorkedExampleOfTheCardsDocument)
{
    scratch_dir root("worked_example");
    const std::string basin = make_basin(root, "PROJECT_FOLDER  " + root.file("basin") + "\nOUTPUT_FOLDER   " +
                                                   root.file("basin/results") + "\n");
    std::string out;
    ASSERT_EQ(run_from(basin, "tiny.prj", out), 0) << out;
    EXPECT_EQ(out.find(warning), std::string::npos) << out;
    for (const char* f : {"tiny.sum", "tiny.otl"}) {
        EXPECT_TRUE(file_exists(basin + "/results/" + f)) << f;
        EXPECT_FALSE(file_exists(basin + "/" + f)) << f;
    }
    ASSERT_EQ(run_from(basin, "-b2 tiny.prj", out), 0) << out;
    EXPECT_TRUE(file_exists(basin + "/results/0001_tiny.sum"));

    EXPECT_EQ(run_from(root.path(), "basin/tiny.prj", out), 1) << out;
    EXPECT_NE(out.find("Looked for: " + root.file("tiny.msk") + ", " + basin + "/results/tiny.msk"),
              std::string::npos)
        << out;
}

// An output folder passed over: one warning at start-up naming it, the
// folder the resolver tried and the folder the outputs go to; the run goes
// on and its outputs are there. A folder that exists, or that the run makes,
// gives no warning.
TEST(OutputFolder, AFolderPassedOverIsNamedOnceWithWhereTheOutputsGo)
{
    struct folder_case {
        std::string label;
        std::string cards; // "@" stands for the scratch root
        std::string make;  // a folder made before the run, below the root
        std::string message;
        std::string outputs; // where tiny.sum must be, below the root
    };
    const std::vector<folder_case> cases = {
        {"relative, missing", "OUTPUT_FOLDER results\n", "",
         "Warning: the output folder results/ (@/basin/results/) does not exist and is not created (only a "
         "folder named with the project folder in front is created); the outputs go to @/basin/ instead.\n",
         "basin"},
        {"relative, there", "OUTPUT_FOLDER results\n", "basin/results", "", "basin/results"},
        {"below the project folder, made", "PROJECT_FOLDER @/basin\nOUTPUT_FOLDER @/basin/results\n", "", "",
         "basin/results"},
        {"below the project folder, its parent missing",
         "PROJECT_FOLDER @/basin\nOUTPUT_FOLDER @/basin/runs/results\n", "",
         "Warning: the output folder @/basin/runs/results/ does not exist and cannot "
         "be created (its parent folder must exist); the outputs go to @/basin/ instead.\n",
         "basin"},
    };
    for (const folder_case& c : cases) {
        scratch_dir root("passed_over");
        const auto rooted = [&](std::string t) {
            for (std::size_t at = t.find('@'); at != std::string::npos; at = t.find('@', at))
                t.replace(at, 1, root.path());
            return t;
        };
        const std::string basin = make_basin(root, rooted(c.cards));
        if (!c.make.empty())
            fs::create_directories(root.file(c.make));
        std::string out;
        // Two runs of a batch: the warning is given once.
        ASSERT_EQ(run_from(basin, "-b2 tiny.prj", out), 0) << c.label << "\n" << out;
        if (c.message.empty()) {
            EXPECT_EQ(out.find(warning), std::string::npos) << c.label << "\n" << out;
        } else {
            EXPECT_EQ(count_of(out, warning), 1u) << c.label << "\n" << out;
            EXPECT_NE(out.find(rooted(c.message)), std::string::npos) << c.label << "\n" << out;
            EXPECT_LT(out.find(warning), out.find("Running....")) << c.label << ": at start-up";
        }
        EXPECT_TRUE(file_exists(root.file(c.outputs + "/0001_tiny.sum"))) << c.label;
    }
}

// A folder that exists but cannot be written: a read-only folder (for a
// user other than root), else a read-only mount in a private mount
// namespace; skipped where neither can be made.
TEST(OutputFolder, AReadOnlyFolderIsNamedWithWhereTheOutputsGo)
{
    scratch_dir root("read_only");
    const std::string basin = make_basin(root, "OUTPUT_FOLDER results\n");
    fs::create_directory(basin + "/results");
    std::string command = "cd '" + basin + "' && OMP_NUM_THREADS=1 '" + torva_exe() + "' tiny.prj 2>&1";
    std::string out;
    if (::geteuid() != 0) {
        fs::permissions(basin + "/results", fs::perms::owner_read | fs::perms::owner_exec);
    } else {
        if (run_command("unshare -m true 2>&1", out) != 0)
            GTEST_SKIP() << "running as root without a private mount namespace: " << out;
        command = "unshare -m sh -c \"mount --bind '" + basin + "/results' '" + basin +
                  "/results' && mount -o remount,bind,ro '" + basin + "/results' && " + command + "\"";
    }
    EXPECT_EQ(run_command(command, out), 0) << out;
    fs::permissions(basin + "/results", fs::perms::owner_all);
    EXPECT_NE(out.find("Warning: the output folder results/ (" + basin +
                       "/results/) cannot be written; the outputs go to " + basin + "/ instead.\n"),
              std::string::npos)
        << out;
    EXPECT_TRUE(file_exists(basin + "/tiny.sum"));
    EXPECT_FALSE(file_exists(basin + "/results/tiny.sum"));
}

// An output file that exists where the outputs go but cannot be written (a
// read-only file in a folder that takes files) stops the run, named, and
// the output is not put in the next folder tried, where it replaced the
// user's file of that name with status 0.
TEST(OutputFolder, AReadOnlyOutputIsNotWrittenInAnotherFolder)
{
    scratch_dir root("read_only_output");
    const std::string basin = make_basin(root, "OUTPUT_FOLDER results\n");
    fs::create_directory(basin + "/results");
    write_file(basin + "/results/tiny.otl", "OLD\n");
    fs::permissions(basin + "/results/tiny.otl", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    write_file(basin + "/tiny.otl", "KEPT\n");
    std::string command = "cd '" + basin + "' && OMP_NUM_THREADS=1 '" + torva_exe() + "' tiny.prj 2>&1";
    std::string why, out;
    if (!as_unprivileged_user(basin, command, why))
        GTEST_SKIP() << why;
    EXPECT_EQ(run_command(command, out), 1) << out;
    EXPECT_EQ(read_file(basin + "/results/tiny.otl"), "OLD\n");
    EXPECT_EQ(read_file(basin + "/tiny.otl"), "KEPT\n");
    EXPECT_NE(out.find("Error: the file " + basin +
                       "/results/tiny.otl exists and cannot be written; the output is not put in another folder "
                       "in its place.\n"),
              std::string::npos)
        << out;
}

// A run that stops while it is set up leaves an earlier run's outputs as
// they were: here a roughness map that is not there, read after the summary
// and the hydrograph were opened, which emptied them. A run that starts
// replaces them, and no temporary is left either way. (out_time.out, the
// log of run times, takes a line from every run.)
TEST(OutputFolder, ARunThatStopsBeforeItsFirstStepKeepsTheEarlierOutputs)
{
    scratch_dir root("kept_outputs");
    const std::string basin = make_basin(root, "");
    const std::string prj = read_file(basin + "/tiny.prj");
    const auto outputs = [&] {
        std::vector<std::pair<std::string, std::string>> files;
        for (const auto& e : fs::directory_iterator(basin))
            if (e.path().extension() != ".prj" && e.path().extension() != ".msk" &&
                e.path().extension() != ".ele" && e.path().filename() != "out_time.out")
                files.emplace_back(e.path().filename().string(), read_file(e.path().string()));
        std::sort(files.begin(), files.end());
        return files;
    };
    std::string out;
    ASSERT_EQ(run_from(basin, "tiny.prj", out), 0) << out;
    const auto first = outputs();
    write_file(basin + "/tiny.prj", std::string(prj).replace(prj.find("RAIN_INTENSITY  50.0"), 20, "RAIN_INTENSITY  20.0"));
    ASSERT_EQ(run_from(basin, "tiny.prj", out), 0) << out;
    const auto second = outputs();
    ASSERT_EQ(second.size(), first.size());
    std::vector<std::string> names;
    for (const auto& [name, text] : second)
        names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"maskmap", "tiny.otl", "tiny.sum"}));
    EXPECT_NE(second, first); // the second run's outputs replaced the first's

    write_file(basin + "/tiny.prj", std::string(prj).replace(prj.find("MANNING_N       0.05"), 20, "ROUGHNESS nosuch.map"));
    EXPECT_EQ(run_from(basin, "tiny.prj", out), 1) << out;
    EXPECT_NE(out.find("nosuch.map"), std::string::npos) << out;
    EXPECT_EQ(outputs(), second);
}

// Two runs at once in one folder with the same outputs: a file that the
// other run holds open for writing (here this test holds its lock, as a
// run does) is left to it. Its hydrograph, written after its set-up, and the
// temporary of its summary, written during it, stop this run before its
// first step, with status 1, naming the file: both runs wrote into one file
// and each ended with status 0, the hydrograph of one under the name of
// both. The cell numbering, which any two runs in a folder share, is left
// out with a warning and the run goes on.
TEST(OutputFolder, AnOutputThatAnotherRunIsWritingIsLeftToIt)
{
    scratch_dir root("busy_outputs");
    const std::string basin = make_basin(root, "");
    std::string out;
    ASSERT_EQ(run_from(basin, "tiny.prj", out), 0) << out;
    const std::string summary = read_file(basin + "/tiny.sum");
    struct busy_case {
        const char* file;
        int status;
        const char* named;
    };
    for (const busy_case& c :
         {busy_case{"tiny.otl", 1, "tiny.otl is being written by another run at this moment"},
          busy_case{"tiny.sum.tmp", 1, "tiny.sum is being written by another run at this moment"},
          busy_case{
              "maskmap.tmp", 0,
              "maskmap is being written by another run at this moment; this run goes on without it."}}) {
        SCOPED_TRACE(c.file);
        const std::string path = basin + "/" + c.file;
        write_file(path, "the other run's\n");
        const int fd = ::open(path.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
        EXPECT_EQ(run_from(basin, "tiny.prj", out), c.status) << out;
        ::close(fd);
        EXPECT_NE(out.find(c.named), std::string::npos) << out;
        EXPECT_EQ(read_file(path), "the other run's\n");
        for (const auto& e : fs::directory_iterator(basin))
            EXPECT_TRUE(e.path().extension() != ".tmp" || e.path().filename() == c.file) << e.path();
        if (c.status == 1) {
            EXPECT_EQ(read_file(basin + "/tiny.sum"), summary);
        }
        fs::remove(path);
    }
}

namespace
{

std::string folder_to_remove;
int removal_step = 0;
int last_step = 0; // the last step the run completed

void remove_folder_at_step(const model_state& s)
{
    last_step = s.step_count;
    if (s.step_count == removal_step)
        fs::remove_all(folder_to_remove);
}

} // namespace

// An output folder removed while the run writes into it takes the files
// open there with it. The run went on to its end and exited 0 with its
// summary and hydrograph gone; it now stops at the next check of its
// files, at the next hydrograph time, naming each, with status 1.
// examples/tiny writes a hydrograph row every 6 steps (HYD_FREQ 1,
// TIMESTEP 10): removed after step 30, the files fail at step 36.
TEST(OutputFolder, AFolderRemovedWhileTheRunWritesIntoItStopsTheRun)
{
    for (const char* f : {"tiny.msk", "tiny.ele"})
        fs::copy_file(tiny + f, f);
    std::string prj = read_file(tiny + "tiny.prj");
    for (const char* card : {"SUMMARY         ", "OUTLET_HYDRO    "})
        prj.insert(prj.find(card) + std::string(card).size(), "out/");
    write_file("tiny.prj", prj);
    fs::create_directory("out");
    folder_to_remove = "out";
    removal_step = 30;
    reset_file_name_globals();
    error_state_clear();
    run_step_observer = remove_folder_at_step;
    testing::internal::CaptureStdout();
    const int rc = run_simulation("tiny.prj", nullptr, "");
    const std::string out = testing::internal::GetCapturedStdout();
    run_step_observer = nullptr;
    reset_file_name_globals();
    error_state_clear();
    EXPECT_EQ(rc, 1) << out.substr(out.size() > 2000 ? out.size() - 2000 : 0);
    for (const char* file : {"out/tiny.otl", "out/tiny.sum"})
        EXPECT_EQ(count_of(out, std::string("Error: writing to the file ") + file +
                                    " failed: No such file or directory.\n"),
                  1u)
            << file << "\n" << out.substr(out.size() > 2000 ? out.size() - 2000 : 0);
    EXPECT_EQ(last_step, 35);
    EXPECT_EQ(out.find("finished event"), std::string::npos);
}
