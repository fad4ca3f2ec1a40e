#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/example_copy.h"
#include "support/golden_compare.h"
#include "support/test_support.h"

namespace
{

namespace fs = std::filesystem;
using torva_test::read_file;
using torva_test::scratch_dir;
using torva_test::write_file;

// A copy of the calibration example in a scratch folder.
void copy_example(const scratch_dir& dir)
{
    torva_test::copy_example(std::string(TORVA_EXAMPLES) + "/calib", dir.path());
}

int run_in(const scratch_dir& dir, const std::string& args, std::string& out)
{
    return torva_test::run_command("cd '" + dir.path() + "' && '" + torva_test::torva_exe() + "' " + args,
                                   out);
}

// Every file below the folder with its text (a link read through).
std::map<std::string, std::string> folder_files(const scratch_dir& dir)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
        if (!entry.is_directory())
            files[fs::relative(entry.path(), dir.path()).string()] = read_file(entry.path().string());
    return files;
}

// The files made, changed or removed since `before`.
std::vector<std::string> changed_files(const std::map<std::string, std::string>& before,
                                       const std::map<std::string, std::string>& after)
{
    std::vector<std::string> changed;
    for (const auto& [name, text] : after)
        if (!before.count(name) || before.at(name) != text)
            changed.push_back(name);
    for (const auto& entry : before)
        if (!after.count(entry.first))
            changed.push_back(entry.first);
    return changed;
}

// The text with the first `from` replaced by `to`.
void edit_file(const scratch_dir& dir, const std::string& name, const std::string& from,
               const std::string& to)
{
    std::string text = read_file(dir.file(name));
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << name << ": " << from;
    write_file(dir.file(name), text.replace(at, from.size(), to));
}

// SCE-UA finds the roughness the observations were made with (0.05) and
// writes its files in their layouts; a second calibration makes the same
// trials.
TEST(CalibExample, SceCalibratesTheKnownRoughness)
{
    scratch_dir first("calib_sce");
    copy_example(first);
    std::string out;
    ASSERT_EQ(run_in(first, "-c sce.in", out), 0);
    const std::string key = "The best results of the SCE calibration after ";
    const std::size_t at = out.find(key);
    ASSERT_NE(at, std::string::npos) << out;
    int runs = 0;
    double best = 0.0;
    ASSERT_EQ(std::sscanf(out.c_str() + at + key.size(), "%d runs:\n%le", &runs, &best), 2);
    EXPECT_NEAR(best, 0.05, 0.05 * 0.02);
    EXPECT_LE(runs, 120);

    const torva_test::golden_tolerance tol{1e-4, 1e-6};
    const char* const files[][2] = {
        {"sce_output.out", "calib_sce_output.golden"},
        {"0000_sce_best.out", "calib_sce_best.golden"},
        {"0000_sce_log_file.txt", "calib_sce_log_file.golden"},
        {"0000_results_all.out", "calib_results_all.golden"},
        {"0000_0_cost.out", "calib_cost.golden"},
        {"0000_0_obs.log", "calib_obs_log.golden"},
    };
    for (const auto& f : files)
        EXPECT_TRUE(torva_test::matches_golden(f[1], read_file(first.file(f[0])), tol)) << f[0];

    scratch_dir second("calib_sce_again");
    copy_example(second);
    ASSERT_EQ(run_in(second, "-c sce.in", out), 0);
    EXPECT_EQ(read_file(second.file("0000_sce_log_file.txt")),
              read_file(first.file("0000_sce_log_file.txt")));
}

// A trial whose run stopped on an error (a negative roughness) ranks after
// every trial that ran, also where the real costs exceed the failure cost of
// 999999.99 (weights of 1e11): the search still finds 0.05, not a roughness
// the model refused.
TEST(CalibExample, SceRanksAFailedTrialAfterCostsAboveTheFailureCost)
{
    scratch_dir dir("calib_sce_failed");
    copy_example(dir);
    edit_file(dir, "sce.in", "0.08 0.02 0.15", "0.08 -0.05 0.15");
    edit_file(dir, "calib.obs", "0.020552 1.0 52.387893 1.0", "0.020552 1e11 52.387893 1e11");
    std::string out;
    ASSERT_EQ(run_in(dir, "-c sce.in", out), 0) << out;
    double best = 0.0;
    ASSERT_EQ(std::sscanf(read_file(dir.file("0000_sce_best.out")).c_str(),
                          "The best results of the SCE calibration %*d runs:\n%le", &best),
              1);
    EXPECT_NEAR(best, 0.05, 0.05 * 0.02);
    // The log gives each failed trial its cost, and the loop reports a cost.
    const std::string log = read_file(dir.file("0000_sce_log_file.txt"));
    EXPECT_NE(log.find("999999.9900"), std::string::npos) << log;
    EXPECT_EQ(log.find("inf"), std::string::npos) << log;
}

// Twenty samples: twenty runs and log lines, values inside the bounds, and
// best.out holding the run of smallest absolute cost.
TEST(CalibExample, MonteCarloTwentyRuns)
{
    scratch_dir dir("calib_mc");
    copy_example(dir);
    std::string out;
    ASSERT_EQ(run_in(dir, "-m20 mc.in", out), 0);
    std::size_t runs = 0;
    for (std::size_t p = out.find("Run time:"); p != std::string::npos; p = out.find("Run time:", p + 1))
        ++runs;
    EXPECT_EQ(runs, 20u);

    std::istringstream log(read_file(dir.file("0000_log_file_p0.log")));
    std::string line;
    std::getline(log, line);
    EXPECT_EQ(line, "Cost  \t[mann]\t");
    double best_cost = 0.0, best_value = 0.0;
    int lines = 0;
    while (std::getline(log, line)) {
        double cost = 0.0, value = 0.0;
        ASSERT_EQ(std::sscanf(line.c_str(), "%lf\t%le", &cost, &value), 2) << line;
        EXPECT_GE(value, 0.02);
        EXPECT_LT(value, 0.15);
        if (lines == 0 || std::fabs(cost) < std::fabs(best_cost)) {
            best_cost = cost;
            best_value = value;
        }
        ++lines;
    }
    EXPECT_EQ(lines, 20);
    char expected[100];
    std::snprintf(expected, sizeof expected, "%lf:  %le \n", best_cost, best_value);
    EXPECT_EQ(read_file(dir.file("0000_best.out")), expected);
}

// A SCE-UA calibration refused before its first trial (a word among the
// settings, observations that cannot be read, a project that is not there)
// leaves the loop reports of the last calibration as they were: it emptied
// them first.
TEST(CalibExample, ARefusedSceCalibrationKeepsTheLastLoopReports)
{
    struct refusal {
        const char* file;
        const char* from;
        const char* to;
        const char* message;
    };
    const refusal cases[] = {
        {"sce.in", "80 3 0.001", "80 x 0.001",
         "Error: kstop \"x\" on line 4 of the SCE input file sce.in is not a number.\n"},
        {"sce.in", "calib.obs", "none.obs",
         "Attempted to read file: none.obs\n  (named on line 3 of the SCE input file sce.in)\n"},
        // The search refused it only after it had begun the reports anew.
        {"sce.in", "80 3 0.001", "5 3 0.001",
         "Error: maxn 5 on line 4 of the SCE input file sce.in is less than the 6 points of the initial "
         "population (ngs x npg); it must be at least 6.\n"},
        {"sce.in", "calib.prj", "none.prj", "Error: the project file \"none.prj\" named on line 1"},
    };
    const std::string reports = "the loop reports of the last calibration\n";
    for (const refusal& c : cases) {
        scratch_dir dir("calib_sce_kept");
        copy_example(dir);
        edit_file(dir, c.file, c.from, c.to);
        write_file(dir.file("sce_output.out"), reports);
        std::string out;
        EXPECT_EQ(run_in(dir, "-c sce.in", out), 1) << c.to;
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        EXPECT_EQ(read_file(dir.file("sce_output.out")), reports) << c.to;
    }
}

// A list format that prints a bound outside the parameter's range gave the
// model values the trials never drew: with "%.1lf" the lower bound 0.02 of
// mann reached the model as 0.0. Both modes refuse it before any trial and
// write nothing; a format that prints both bounds as they are runs.
TEST(CalibExample, AListFormatThatRoundsABoundOutOfItsRangeIsRefused)
{
    for (const char* args : {"-c sce.in", "-m2 mc.in"}) {
        scratch_dir dir("calib_format");
        copy_example(dir);
        write_file(dir.file("calib.rpl"), "1\n[mann] \"%.1lf\"\n");
        const auto before = folder_files(dir);
        std::string out;
        EXPECT_EQ(run_in(dir, args, out), 1) << args;
        EXPECT_NE(out.find("Error: the replacement parameter file calib.rpl prints [mann] with \"%.1lf\", which "
                           "writes its lower bound 0.02 as 0.0: a trial would give the model a value below its "
                           "range 0.02 to 0.15. Give it a format with more decimals.\n"),
                  std::string::npos)
            << out;
        EXPECT_TRUE(changed_files(before, folder_files(dir)).empty()) << args;
    }
    scratch_dir dir("calib_format_exact");
    copy_example(dir);
    write_file(dir.file("calib.rpl"), "1\n[mann] \"%.2lf\"\n");
    std::string out;
    EXPECT_EQ(run_in(dir, "-m2 mc.in", out), 0) << out;
}

// The cost log's blocks, one per trial.
std::vector<std::string> cost_blocks(const std::string& log)
{
    std::vector<std::string> blocks;
    const std::string end = std::string(79, '-') + "\n";
    for (std::size_t at = 0, next; (next = log.find(end, at)) != std::string::npos; at = next + end.size())
        blocks.push_back(log.substr(at, next - at));
    return blocks;
}

// The best value of SCE-UA and Monte Carlo, as their best sets write it,
// repeats the best trial: an SCE-UA search that starts from it (iniflg 1)
// makes that trial first. With the list format "%.10lf" the model took ten
// decimals while "%le" wrote seven digits: SCE-UA's best trial of
// examples/calib gave the volume 52.388064 m3 and its best set,
// 4.999966e-02, 52.388067 m3.
TEST(CalibExample, TheBestSetWrittenRepeatsTheBestTrial)
{
    const auto first_trial_from = [](const std::string& value, std::string& block) {
        scratch_dir dir("calib_best_repeated");
        copy_example(dir);
        write_file(dir.file("calib.rpl"), "1\n[mann] \"%.10lf\"\n");
        write_file(dir.file("sce.in"), "calib.prj\ncalib.rpl\ncalib.obs\n5 3 0.001 1 0 1 1\n5 3 5 1 1 0\n" +
                                           value + " 0.02 0.15\n");
        std::string out;
        ASSERT_EQ(run_in(dir, "-c sce.in", out), 0) << out;
        const std::vector<std::string> blocks = cost_blocks(read_file(dir.file("0000_0_cost.out")));
        ASSERT_FALSE(blocks.empty());
        block = blocks[0];
    };
    const auto lowest_cost = [](const std::vector<std::string>& blocks) {
        double lowest = 1e300;
        for (const std::string& b : blocks)
            lowest = std::min(lowest, torva_test::number_after(b, "cost: "));
        return lowest;
    };
    const char* const modes[][2] = {{"-c sce.in", "0000_sce_best.out"}, {"-m1 mc.in", "0000_best.out"}};
    for (const auto& mode : modes) {
        scratch_dir dir("calib_best");
        copy_example(dir);
        write_file(dir.file("calib.rpl"), "1\n[mann] \"%.10lf\"\n");
        std::string out;
        ASSERT_EQ(run_in(dir, mode[0], out), 0) << out;
        // The value: the last word of the best set.
        std::istringstream best(read_file(dir.file(mode[1])));
        std::string value, word;
        while (best >> word)
            value = word;
        const std::vector<std::string> blocks = cost_blocks(read_file(dir.file("0000_0_cost.out")));
        std::string repeated;
        first_trial_from(value, repeated);
        EXPECT_NE(std::find(blocks.begin(), blocks.end(), repeated), blocks.end())
            << mode[0] << ": " << value << " gave\n"
            << repeated;
        EXPECT_EQ(torva_test::number_after(repeated, "cost: "), lowest_cost(blocks)) << mode[0];
    }
}

// A later Monte Carlo calibration in the same folder adds its runs to the run
// log only when the log's header names its parameters: a log begun for a
// list of [mann] and [rain] got lines of [mann] alone under that header, and
// the lowest cost read from it came with values of the wrong parameters.
TEST(CalibExample, MonteCarloAddsToARunLogOfItsOwnParametersOnly)
{
    scratch_dir dir("calib_mc_log");
    copy_example(dir);
    const std::string other = "Cost  \t[mann]\t[rain]\t\n0.500000\t1.000000e-01\t4.000000e+01\t\n";
    write_file(dir.file("0000_log_file_p0.log"), other);
    const auto before = folder_files(dir);
    std::string out;
    EXPECT_EQ(run_in(dir, "-m2 mc.in", out), 1);
    EXPECT_NE(out.find("Error: the Monte Carlo run log 0000_log_file_p0.log, to which this calibration "
                       "would add its runs, was begun for other columns (\"Cost [mann] [rain]\"; this "
                       "calibration's are \"Cost [mann]\"): move it away or rename it, and this "
                       "calibration starts a new one.\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("Run time:"), std::string::npos) << out;
    EXPECT_EQ(changed_files(before, folder_files(dir)), std::vector<std::string>{});

    // Its own header: the two runs follow the line already there.
    const std::string own = "Cost  \t[mann]\t\n0.500000\t1.000000e-01\t\n";
    write_file(dir.file("0000_log_file_p0.log"), own);
    ASSERT_EQ(run_in(dir, "-m2 mc.in", out), 0) << out;
    const std::string log = read_file(dir.file("0000_log_file_p0.log"));
    EXPECT_EQ(log.substr(0, own.size()), own);
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 4);
    EXPECT_EQ(log.find("Cost", 1), std::string::npos) << log;
}

// A file that SCE-UA or Monte Carlo writes, under the name and in the folder
// it is written to (the prefix 0000_ of the files opened after the first
// trial included), that is a file the mode reads stops the mode before it
// writes anything: status 1, both files named, and every file of the folder
// as it was. Before, the loop reports emptied a control or observation file
// of their name as soon as the control file was read, and the files opened
// after the first trial replaced or appended to theirs.
TEST(CalibExample, NoFileTheModeReadsIsWritten)
{
    struct clash {
        std::string label;
        std::string args;
        std::string renamed_from, renamed_to; // an example file renamed ("": none)
        std::string control;                  // the control file naming it
        std::string link, link_to;            // a symbolic link made ("": none)
        std::string message;
    };
    const std::vector<clash> cases = {
        {"SCE control file", "-c sce_output.out", "sce.in", "sce_output.out", "", "", "",
         "Error: the SCE input file sce_output.out is the file of the SCE calibration's loop reports "
         "(sce_output.out), which the SCE calibration writes: give the SCE input file another name.\n"},
        {"SCE observation file", "-c sce.in", "calib.obs", "sce_output.out", "sce.in", "", "",
         "Error: the observation file sce_output.out is the file of the SCE calibration's loop reports "
         "(sce_output.out), which the SCE calibration writes: give the observation file another name.\n"},
        {"SCE replacement list named as the search log", "-c sce.in", "calib.rpl", "0000_sce_log_file.txt",
         "sce.in", "", "",
         "Error: the replacement parameter file 0000_sce_log_file.txt is the file of the SCE calibration's "
         "search log (0000_sce_log_file.txt), which the SCE calibration writes: give the replacement "
         "parameter file another name.\n"},
        {"SCE observation file under a link named as the best set", "-c sce.in", "", "", "",
         "0000_sce_best.out", "calib.obs",
         "Error: the observation file calib.obs is the file of the SCE calibration's best parameter set "
         "(0000_sce_best.out), which the SCE calibration writes: give the observation file another name.\n"},
        {"Monte Carlo control file", "-m3 0000_best.out", "mc.in", "0000_best.out", "", "", "",
         "Error: the Monte Carlo input file 0000_best.out is the file of the Monte Carlo calibration's best "
         "parameter set (0000_best.out), which the Monte Carlo calibration writes: give the Monte Carlo "
         "input file another name.\n"},
        {"Monte Carlo observation file", "-m3 mc.in", "calib.obs", "0000_log_file_p0.log", "mc.in", "", "",
         "Error: the observation file 0000_log_file_p0.log is the file of the Monte Carlo calibration's run "
         "log (0000_log_file_p0.log), which the Monte Carlo calibration writes: give the observation file "
         "another name.\n"},
        {"Monte Carlo project file", "-m3 mc.in", "calib.prj", "0000_results_all.out", "mc.in", "", "",
         "Error: the project file 0000_results_all.out is the file of the Monte Carlo calibration's results "
         "of each trial (0000_results_all.out), which the Monte Carlo calibration writes: give the project "
         "file another name.\n"},
        {"Monte Carlo observation file under a link named as the cost log", "-m3 mc.in", "", "", "",
         "0000_0_cost.out", "calib.obs",
         "Error: the observation file calib.obs is the file of the Monte Carlo calibration's cost log "
         "(0000_0_cost.out), which the Monte Carlo calibration writes: give the observation file another "
         "name.\n"},
    };
    for (const clash& c : cases) {
        scratch_dir dir("calib_clash");
        copy_example(dir);
        if (!c.renamed_from.empty())
            fs::rename(dir.file(c.renamed_from), dir.file(c.renamed_to));
        if (!c.control.empty())
            edit_file(dir, c.control, c.renamed_from + "\n", c.renamed_to + "\n");
        if (!c.link.empty())
            fs::create_symlink(c.link_to, dir.file(c.link));
        const std::map<std::string, std::string> before = folder_files(dir);
        std::string out;
        EXPECT_EQ(run_in(dir, c.args + " 2>&1", out), 1) << c.label << "\n" << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << c.label << "\n" << out;
        EXPECT_EQ(out.find("Run time:"), std::string::npos) << c.label << "\n" << out;
        EXPECT_EQ(changed_files(before, folder_files(dir)), std::vector<std::string>{}) << c.label;
    }
}

// The files are compared by where they are, not by name: with the project
// in a folder of its own, the loop reports go there, and an observation
// file of their name in the working folder is read and left as it was.
TEST(CalibExample, AnObservationFileNamedAsTheLoopReportsElsewhereIsKept)
{
    scratch_dir dir("calib_elsewhere");
    fs::create_directory(dir.file("basin"));
    torva_test::copy_example(std::string(TORVA_EXAMPLES) + "/calib", dir.file("basin"));
    fs::rename(dir.file("basin/calib.obs"), dir.file("sce_output.out"));
    fs::rename(dir.file("basin/sce.in"), dir.file("sce.in"));
    edit_file(dir, "sce.in", "calib.prj\ncalib.rpl\ncalib.obs\n",
              "basin/calib.prj\nbasin/calib.rpl\nsce_output.out\n");
    const std::string observations = read_file(dir.file("sce_output.out"));
    std::string out;
    ASSERT_EQ(run_in(dir, "-c sce.in 2>&1", out), 0) << out;
    EXPECT_EQ(read_file(dir.file("sce_output.out")), observations);
    EXPECT_NE(read_file(dir.file("basin/sce_output.out")).find("SHUFFLED COMPLEX EVOLUTION"),
              std::string::npos);
}

} // namespace
