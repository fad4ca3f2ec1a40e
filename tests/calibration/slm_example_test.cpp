// The toolbox example end to end: "torva -slm case.pst" on a plane whose
// observations were made with Manning n = 0.05, from a start of 0.1.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calibration/slm_record_reading.h"
#include "support/example_copy.h"
#include "support/golden_compare.h"
#include "support/test_support.h"

namespace
{

namespace fs = std::filesystem;
using slm_test::numbers;
using slm_test::results_table;
using torva_test::file_exists;
using torva_test::read_file;
using torva_test::scratch_dir;
using torva_test::write_file;

void copy_example(const scratch_dir& dir)
{
    torva_test::copy_example(std::string(TORVA_EXAMPLES) + "/slm", dir.path());
}

int run_in(const scratch_dir& dir, const std::string& args, std::string& out)
{
    return torva_test::run_command("cd '" + dir.path() + "' && '" + torva_test::torva_exe() + "' " + args,
                                   out);
}

// The control file with one line's text replaced.
void edit_control(const scratch_dir& dir, const std::string& from, const std::string& to)
{
    std::string text = read_file(dir.file("case.pst"));
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    write_file(dir.file("case.pst"), text.replace(at, from.size(), to));
}

int total_model_calls(const std::string& rec)
{
    const std::string key = "Total Model Calls:\t";
    const std::size_t at = rec.rfind(key);
    return at == std::string::npos ? -1 : std::atoi(rec.c_str() + at + key.size());
}

// The search finds n within 1 % of 0.05 and writes its files: the record's
// estimate equals case.par, values.in holds the last run's value, and the
// restart file is gone after the final run.
TEST(SlmExample, RecoversTheRoughnessAndResumesAfterAStop)
{
    scratch_dir dir("slm_example");
    copy_example(dir);
    std::string out;
    ASSERT_EQ(run_in(dir, "-slm case.pst", out), 0) << out;
    const std::vector<double> par = numbers(read_file(dir.file("case.par")));
    ASSERT_EQ(par.size(), 1u);
    EXPECT_NEAR(par[0], 0.05, 0.05 * 0.01);
    const std::string rec = read_file(dir.file("case.rec"));
    EXPECT_EQ(results_table(rec), par);
    EXPECT_EQ(rec.rfind("\n                            RECORD FILE \n\n\nINPUT INFORMATION \n\n", 0), 0u);
    EXPECT_NE(rec.find("Input control file case name: case.pst\n\n\nALGORITHM \n\nThe LM method is employed"),
              std::string::npos);
    EXPECT_NE(rec.find("INITIAL CONDITIONS:\n   Sum of squared weighted residuals = "), std::string::npos);
    EXPECT_NE(rec.find("Optimization complete: "), std::string::npos);
    EXPECT_EQ(read_file(dir.file("torva.in")), "1\n[n] \"%16.8lf\"\n");
    const std::string values = read_file(dir.file("values.in"));
    EXPECT_EQ(values.size(), 14u) << values; // "%.7E " on one line, no line end
    EXPECT_NEAR(numbers(values).at(0), par[0], 1e-6);
    EXPECT_NE(read_file(dir.file("case.sen")).find("COMPLETION OF OPTIMISATION PROCESS"), std::string::npos);
    EXPECT_EQ(numbers(read_file(dir.file("jac.txt"))).size(), 12u);
    EXPECT_FALSE(file_exists(dir.file("case.rst")));

    // Stopped through pest.stp in its third iteration, the search resumes
    // with "/r" and ends as the uninterrupted search did.
    const std::string key = "OPTIMIZATION ITERATION NO.\t\t\t\t: 3\nModel Calls so far\t\t\t\t\t: ";
    const std::size_t at = rec.find(key);
    ASSERT_NE(at, std::string::npos);
    const int before_third = std::atoi(rec.c_str() + at + key.size());
    // The post-run program asks for a stop at model run k; the search stops
    // right after that run, with the restart file of the iteration before.
    const auto stop_at = [&](scratch_dir& d, int k) {
        copy_example(d);
        write_file(d.file("stop.sh"), "#!/bin/sh\nn=$(cat calls.txt 2>/dev/null || echo 0); n=$((n+1)); "
                                      "echo $n > calls.txt\n[ $n -eq " +
                                          std::to_string(k) + " ] && echo 1 > pest.stp\nexit 0\n");
        fs::permissions(d.file("stop.sh"), fs::perms::owner_all);
        edit_control(d, "none ./post.sh", "none ./stop.sh");
        ASSERT_EQ(run_in(d, "-slm case.pst", out), 0) << out;
        EXPECT_EQ(std::atoi(read_file(d.file("calls.txt")).c_str()), k);
        ASSERT_TRUE(file_exists(d.file("case.rst")));
        EXPECT_EQ(read_file(d.file("case.rec")).find("OPTIMISATION RESULTS"), std::string::npos);
    };
    // A stop asked for in the third iteration's Jacobian run: the search
    // went on through the Jacobian and the next lambda trial before it
    // looked at the request.
    scratch_dir in_jacobian("slm_example_stop_jacobian");
    stop_at(in_jacobian, before_third + 1);
    // Asked for in the lambda trial after it: the sensitivity table of the
    // third iteration is written before the stop.
    scratch_dir stopped("slm_example_stop");
    stop_at(stopped, before_third + 2);

    for (scratch_dir* d : {&in_jacobian, &stopped}) {
        ASSERT_EQ(run_in(*d, "-slm case.pst /r", out), 0) << out;
        const std::string resumed = read_file(d->file("case.rec"));
        EXPECT_NE(resumed.find(".....RESTART....."), std::string::npos);
        EXPECT_EQ(read_file(d->file("case.par")), read_file(dir.file("case.par")));
        EXPECT_EQ(results_table(resumed), results_table(rec));
        EXPECT_EQ(total_model_calls(resumed), total_model_calls(rec));
        EXPECT_FALSE(file_exists(d->file("case.rst")));
        // The third iteration's table, written before a stop in the trial
        // and again on resuming, stands once: the file is the
        // uninterrupted search's.
        EXPECT_EQ(torva_test::golden_difference(read_file(dir.file("case.sen")),
                                                read_file(d->file("case.sen")), {}),
                  "");
    }
}

// From n = 0.251 the plane's flows hardly change with n, so the first
// upgrade overshoots onto the lower bound 0.01 (phi 88.5 against 11.5),
// whatever the lambda. Phi falls steadily from 0.251 to 0.05, so the search
// must get there: the upgrade is halved until phi falls, and no iteration
// starts from a phi above the lowest one found before it.
TEST(SlmExample, RecoversTheRoughnessFromAStartWhereTheUpgradeOvershoots)
{
    scratch_dir dir("slm_example_overshoot");
    copy_example(dir);
    edit_control(dir, "n log factor 0.1 ", "n log factor 0.251 ");
    std::string out;
    ASSERT_EQ(run_in(dir, "-slm case.pst", out), 0) << out;
    const std::vector<double> par = numbers(read_file(dir.file("case.par")));
    ASSERT_EQ(par.size(), 1u);
    EXPECT_NEAR(par[0], 0.05, 0.05 * 0.01) << out;
    const std::string rec = read_file(dir.file("case.rec"));
    EXPECT_NE(rec.find("No trial lowered phi: the next trials halve the upgrade\n"), std::string::npos)
        << rec;
    const std::string key = "Starting objective function value for this iteration\t: ";
    double lowest = 1e30;
    int iterations = 0;
    for (std::size_t at = rec.find(key); at != std::string::npos; at = rec.find(key, at + 1), ++iterations) {
        const double start = std::atof(rec.c_str() + at + key.size());
        EXPECT_LE(start, lowest) << "iteration " << iterations + 1 << "\n" << rec;
        lowest = std::min(lowest, start);
    }
    EXPECT_GE(iterations, 2);
}

// The best value as case.par and the record give it runs the model as the
// search's best run: one run from it (NOPTMAX 0) gives the search's lowest
// phi. Read through the six-decimal hydrograph the optimum lies between
// case.par's old six decimals (n = 0.049998 gave phi 1.602520E-07 against
// the search's 1.597390E-07).
TEST(SlmExample, TheBestValuesWrittenRepeatTheBestRun)
{
    scratch_dir dir("slm_example_best_repeated");
    copy_example(dir);
    write_file(dir.file("plane6.ins"), read_file(std::string(TORVA_EXAMPLES) + "/pestpp/plane6.ins"));
    std::string prj = read_file(dir.file("plane.prj"));
    const std::string card = "OUTLET_HYDRO    plane.otl\n";
    ASSERT_NE(prj.find(card), std::string::npos);
    write_file(dir.file("plane.prj"),
               prj.replace(prj.find(card), card.size(), card + "SIG_OUTLET_HYDRO plane6.otl\n"));
    edit_control(dir, "plane.ins plane.otl", "plane6.ins plane6.otl");
    std::string out;
    ASSERT_EQ(run_in(dir, "-slm case.pst", out), 0) << out;
    const std::string key = "Sum of squared weighted residuals (ie phi)\t\t: ";
    const auto final_phi = [&key](const std::string& rec) {
        const std::size_t at = rec.rfind(key);
        return at == std::string::npos ? std::string()
                                       : rec.substr(at + key.size(), rec.find('\n', at) - at - key.size());
    };
    const std::string best_phi = final_phi(read_file(dir.file("case.rec")));
    ASSERT_NE(best_phi, "");
    std::string par = read_file(dir.file("case.par"));
    par = par.substr(0, par.find('\n'));
    ASSERT_EQ(numbers(par).size(), 1u) << par;
    EXPECT_EQ(results_table(read_file(dir.file("case.rec"))), numbers(par));
    // values.in holds the final run's value, the best, as the model got it.
    char given[32];
    std::snprintf(given, sizeof given, "%.7E ", numbers(par)[0]);
    EXPECT_EQ(read_file(dir.file("values.in")), given);

    edit_control(dir, "\n30 0.005", "\n0 0.005");
    edit_control(dir, "n log factor 0.1 ", "n log factor " + par + " ");
    ASSERT_EQ(run_in(dir, "-slm case.pst", out), 0) << out;
    EXPECT_EQ(final_phi(read_file(dir.file("case.rec"))), best_phi) << "n = " << par;
}

// NOPTMAX 0 runs the model once at the start value; -1 adds one Jacobian
// and its statistics, without lambda trials or a final run.
TEST(SlmExample, NoptmaxZeroAndMinusOne)
{
    scratch_dir dir("slm_example_noptmax");
    copy_example(dir);
    edit_control(dir, "\n30 0.005", "\n0 0.005");
    std::string out;
    ASSERT_EQ(run_in(dir, "-slm case.pst", out), 0) << out;
    EXPECT_EQ(numbers(read_file(dir.file("case.par"))), std::vector<double>{0.1});
    EXPECT_FALSE(file_exists(dir.file("jac.txt")));
    EXPECT_NE(read_file(dir.file("case.rec")).find("No optimisation iterations carried out"),
              std::string::npos);
    // Without iterations there is no state to resume: "/r" makes the one run.
    fs::remove(dir.file("case.par"));
    ASSERT_EQ(run_in(dir, "-slm case.pst /r", out), 0) << out;
    EXPECT_EQ(numbers(read_file(dir.file("case.par"))), std::vector<double>{0.1});

    edit_control(dir, "\n0 0.005", "\n-1 0.005");
    ASSERT_EQ(run_in(dir, "-slm case.pst", out), 0) << out;
    const std::string rec = read_file(dir.file("case.rec"));
    EXPECT_EQ(rec.find("Lambda ="), std::string::npos);
    EXPECT_EQ(rec.find("final time"), std::string::npos);
    EXPECT_NE(rec.find("95 percent confidence limits"), std::string::npos);
    const std::vector<double> jac = numbers(read_file(dir.file("jac.txt")));
    ASSERT_EQ(jac.size(), 12u);
    EXPECT_LT(jac[3], 0.0); // rougher plane, smaller peak
    // Nor does one Jacobian leave a state to resume: "/r" computes it again
    // from the start value (it was refused for want of a restart file).
    fs::remove(dir.file("jac.txt"));
    ASSERT_EQ(run_in(dir, "-slm case.pst /r", out), 0) << out;
    EXPECT_EQ(out.find("restart file"), std::string::npos) << out;
    EXPECT_EQ(numbers(read_file(dir.file("jac.txt"))), jac);
}

// Refusals end with status 1: a mode word the search does not know, a
// missing restart file and a failed model run.
TEST(SlmExample, RefusalsEndWithStatusOne)
{
    scratch_dir dir("slm_example_refused");
    copy_example(dir);
    std::string out;
    edit_control(dir, "restart estimation", "restart predictive");
    edit_control(dir, "* prior information\n",
                 "* prior information\n* regularisation\n1.0 1.05 0.1\n1.0 1e-10 1e10\n1.3 0.01\n");
    EXPECT_EQ(run_in(dir, "-slm case.pst", out), 1);
    EXPECT_NE(out.find("Error in the control file case.pst, control data, line 3: PESTMODE \"predictive\" must "
                       "be "),
              std::string::npos)
        << out;

    edit_control(dir, "restart predictive", "restart estimation");
    EXPECT_EQ(run_in(dir, "-slm case.pst /r", out), 1);
    EXPECT_NE(out.find("Error opening the restart file."), std::string::npos) << out;

    fs::remove(dir.file("plane.ele"));
    EXPECT_EQ(run_in(dir, "-slm case.pst", out), 1);
    EXPECT_NE(out.find("Model run 1 of the calibration stopped on an error; the search ends."),
              std::string::npos)
        << out;
}

// A resume that cannot go on (no restart file: the last search ended; or a
// restart file for another control file) ends with status 1 and leaves the
// parameter file's best values as they were (it emptied the file), and the
// record as it was (it gained a second header).
TEST(SlmExample, AResumeThatCannotGoOnKeepsTheBestValues)
{
    struct resume_case {
        std::string restart; // the restart file's text ("": none)
        std::string message;
    };
    const std::vector<resume_case> cases = {
        {"", "Error opening the restart file."},
        {"2 12 0 0 1\n", "does not match the control file"},
    };
    for (const resume_case& c : cases) {
        scratch_dir dir("slm_example_resume");
        copy_example(dir);
        write_file(dir.file("case.par"), "0.049876\n");
        write_file(dir.file("case.rec"), "THE STOPPED SEARCH'S RECORD\n");
        if (!c.restart.empty())
            write_file(dir.file("case.rst"), c.restart);
        std::string out;
        EXPECT_EQ(run_in(dir, "-slm case.pst /r", out), 1) << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        EXPECT_EQ(read_file(dir.file("case.par")), "0.049876\n") << c.message;
        EXPECT_EQ(read_file(dir.file("case.rec")), "THE STOPPED SEARCH'S RECORD\n") << c.message;
    }
}

// A file the toolbox writes that is a file the search reads stops the
// search before anything is written, names both, and leaves the file as it
// was: the control file kept as torva.in (the parameter list, which was
// once written before the control file was read, leaving it empty), a
// template named values.in (written before each run), the control file
// kept as case.par under another case name (the best values) or as
// pest.stp (the stop request, removed at the start), the post-run program
// named values.in (the shell would have run the values), and a template or
// instruction file named as a file of a global strategy (its samples,
// record or seeds, once emptied when the strategy opened them).
TEST(SlmExample, TheToolboxWritesNoFileTheSearchReads)
{
    struct clash {
        std::string args;
        std::string moved_from, moved_to; // an example file renamed
        std::string control_edit_from, control_edit_to;
        std::string message;
    };
    const std::vector<clash> cases = {
        {"-slm torva.in", "case.pst", "torva.in", "", "",
         "Error: the control file torva.in is the file of the toolbox's parameter list (torva.in), which the "
         "toolbox writes: give the control file another name.\n"},
        {"-slm case.pst", "plane.tpl", "values.in", "plane.tpl plane.prj", "values.in plane.prj",
         "Error: the template file values.in is the file of the toolbox's parameter values of each run "
         "(values.in), which the toolbox writes: give the template file another name.\n"},
        {"-slm best.par", "case.pst", "best.par", "", "",
         "Error: the control file best.par is the file of the toolbox's best parameter values (best.par), which "
         "the toolbox writes: give the control file another name.\n"},
        {"-slm pest.stp", "case.pst", "pest.stp", "", "",
         "Error: the control file pest.stp is the file of the toolbox's stop request (pest.stp), which the "
         "toolbox removes: give the control file another name.\n"},
        {"-slm case.pst", "post.sh", "values.in", "none ./post.sh", "none ./values.in",
         "Error: the post-run program ./values.in is the file of the toolbox's parameter values of each run "
         "(values.in), which the toolbox writes: give the post-run program another name.\n"},
        {"-ms case.pst", "plane.tpl", "parameters.prn", "plane.tpl plane.prj", "parameters.prn plane.prj",
         "Error: the template file parameters.prn is the file of the toolbox's multistart samples "
         "(parameters.prn), which the toolbox writes: give the template file another name.\n"},
        {"-tr case.pst", "plane.ins", "slm_vbq_ms2.rec", "plane.ins plane.otl", "slm_vbq_ms2.rec plane.otl",
         "Error: the instruction file slm_vbq_ms2.rec is the file of the toolbox's trajectory repulsion "
         "record (slm_vbq_ms2.rec), which the toolbox writes: give the instruction file another name.\n"},
        {"-mlsl case.pst", "plane.tpl", "RandomNumberSeeds.prn", "plane.tpl plane.prj",
         "RandomNumberSeeds.prn plane.prj",
         "Error: the template file RandomNumberSeeds.prn is the file of the toolbox's sample seeds "
         "(RandomNumberSeeds.prn), which the toolbox writes: give the template file another name.\n"},
    };
    for (const clash& c : cases) {
        scratch_dir dir("slm_example_clash");
        copy_example(dir);
        if (!c.control_edit_from.empty())
            edit_control(dir, c.control_edit_from, c.control_edit_to);
        fs::rename(dir.file(c.moved_from), dir.file(c.moved_to));
        const std::string kept = read_file(dir.file(c.moved_to));
        std::string out;
        EXPECT_EQ(run_in(dir, c.args + " 2>&1", out), 1) << c.args << "\n" << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << c.args << "\n" << out;
        EXPECT_EQ(read_file(dir.file(c.moved_to)), kept) << c.args;
        EXPECT_FALSE(file_exists(dir.file("values.in"))  && c.moved_to != "values.in") << c.args;
    }
}

} // namespace

namespace
{

// Two files the toolbox writes that are one file stop the search before
// anything is written, naming both: a case named as a global strategy's
// record (the case record and the strategy's record were written into one
// file), and names that a link joins, the parameter list included, which
// is written when the control file has been read.
TEST(SlmExample, NoTwoFilesTheToolboxWritesAreOne)
{
    struct clash {
        std::string label;
        std::string args;
        std::string control;            // the name case.pst is moved to
        std::string link, target, kept; // a link made to the target, which holds `kept`
        std::string message;            // up to the path of the file
        std::string advice;
    };
    const std::string rename = " Give the control file another name.\n";
    const std::vector<clash> cases = {
        {"a multistart case", "-ms slm_vbq_ms1.pst", "slm_vbq_ms1.pst", "", "", "",
         "Error: the toolbox's record (slm_vbq_ms1.rec) and its multistart record (slm_vbq_ms1.rec) are one "
         "file (",
         rename},
        {"a trajectory repulsion case", "-tr slm_vbq_ms2.pst", "slm_vbq_ms2.pst", "", "", "",
         "Error: the toolbox's record (slm_vbq_ms2.rec) and its trajectory repulsion record "
         "(slm_vbq_ms2.rec) are one file (",
         rename},
        {"an MLSL case", "-mlsl slm_vbq_mlsl.pst", "slm_vbq_mlsl.pst", "", "", "",
         "Error: the toolbox's record (slm_vbq_mlsl.rec) and its MLSL record (slm_vbq_mlsl.rec) are one "
         "file (",
         rename},
        {"the Jacobian linked to the sensitivities", "-slm case.pst", "case.pst", "jac.txt", "case.sen",
         "sensitivities of an earlier search\n",
         "Error: the toolbox's sensitivities (case.sen) and its last Jacobian (jac.txt) are one file (",
         rename},
        {"the parameter list linked from a fixed name", "-slm case.pst", "case.pst", "values.in", "torva.in",
         "parameter list of an earlier search\n",
         "Error: the toolbox's parameter list (torva.in) and its parameter values of each run "
         "(values.in) are one file (",
         "\n"},
    };
    for (const clash& c : cases) {
        scratch_dir dir("slm_example_outputs_one");
        copy_example(dir);
        if (c.control != "case.pst")
            fs::rename(dir.file("case.pst"), dir.file(c.control));
        if (!c.link.empty()) {
            write_file(dir.file(c.target), c.kept);
            fs::create_symlink(c.target, dir.file(c.link));
        }
        std::string out;
        EXPECT_EQ(run_in(dir, c.args + " 2>&1", out), 1) << c.label << "\n" << out;
        const std::size_t at = out.find(c.message);
        if (at == std::string::npos) {
            ADD_FAILURE() << c.label << ": no message\n" << out;
            continue;
        }
        const std::string line = out.substr(at, out.find('\n', at) + 1 - at);
        // The file both lead to: the record, or the target of the link.
        const std::string base = c.control.substr(0, c.control.find('.'));
        const std::string one = dir.file(c.target.empty() ? base + ".rec" : c.target);
        EXPECT_EQ(line, c.message + one + "): one would overwrite the other." + c.advice) << c.label;
        // Nothing written: no record, no samples, no parameter list, the
        // linked file as it was.
        EXPECT_FALSE(file_exists(dir.file(base + ".rec"))) << c.label;
        EXPECT_FALSE(file_exists(dir.file("parameters.prn"))) << c.label;
        if (c.target != "torva.in") {
            EXPECT_FALSE(file_exists(dir.file("torva.in"))) << c.label;
        }
        if (!c.link.empty()) {
            EXPECT_EQ(read_file(dir.file(c.target)), c.kept) << c.label;
        }
    }
}

} // namespace

// A prior item counts every one of its terms, and terms on one parameter
// add: eleven terms of 0.1 on log-transformed n = 0.1 give 1.1 x log10(0.1)
// = -1.1, the provided value, so the item adds nothing to phi.
TEST(SlmExample, PriorItemCountsEveryTerm)
{
    scratch_dir dir("slm_example_prior");
    copy_example(dir);
    std::string terms = "0.1 * n";
    for (int k = 2; k <= 11; ++k)
        terms += " + 0.1 * log(n)";
    edit_control(dir, "1 12 1 0 1\n", "1 12 1 1 1\n");
    edit_control(dir, "\n30 0.005 ", "\n0 0.005 ");
    edit_control(dir, "* prior information\n", "* prior information\npi1 " + terms + " = -1.1 1.0 pr\n");
    std::string out;
    ASSERT_EQ(run_in(dir, "-slm case.pst", out), 0) << out;
    const std::string rec = read_file(dir.file("case.rec"));
    const std::size_t at = rec.find("\npi1\t\t");
    ASSERT_NE(at, std::string::npos) << rec;
    double provided = 0.0, computed = 0.0;
    ASSERT_EQ(std::sscanf(rec.c_str() + at, "\npi1 %lf %lf", &provided, &computed), 2);
    EXPECT_DOUBLE_EQ(provided, -1.1);
    EXPECT_NEAR(computed, -1.1, 1e-12);
}

// SLM without cyclic columns computes the whole Jacobian once, in the first
// iteration, and then only updates it: the search still finds n.
TEST(SlmExample, SecantSearchWithoutCyclicColumnsFindsTheRoughness)
{
    scratch_dir dir("slm_example_secant");
    copy_example(dir);
    edit_control(dir, "\n0 0 0.9 1 0.05 plane.prj\n", "\n1 0 0.9 0 0.05 plane.prj\n");
    std::string out;
    ASSERT_EQ(run_in(dir, "-slm case.pst", out), 0) << out;
    const std::vector<double> par = numbers(read_file(dir.file("case.par")));
    ASSERT_EQ(par.size(), 1u);
    EXPECT_NEAR(par[0], 0.05, 0.05 * 0.01);
    EXPECT_EQ(read_file(dir.file("case.rec")).find("all parameters at their limits"), std::string::npos);
}

// A tied parameter keeps its ratio to its parent and its own bounds: m,
// tied to n at 0.2 within 0.15 to 1.0, holds n at 0.075 or above although
// the observations were made with n = 0.05. Every model run the post-run
// program sees gets values within both parameters' bounds; m went down to
// 0.1 with n at 0.05.
TEST(SlmExample, ATiedParameterStaysWithinItsBounds)
{
    scratch_dir dir("slm_example_tied");
    copy_example(dir);
    edit_control(dir, "1 12 1 0 1\n", "2 12 1 0 1\n");
    edit_control(dir, "n log factor 0.1 0.01 0.5 rough 1.0 0.0 1\n",
                 "n log factor 0.1 0.01 0.5 rough 1.0 0.0 1\nm tied factor 0.2 0.15 1.0 rough 1.0 0.0 1\nm n\n");
    write_file(dir.file("post.sh"), "#!/bin/sh\ncat values.in >> seen.txt\necho >> seen.txt\nexit 0\n");
    fs::permissions(dir.file("post.sh"), fs::perms::owner_all);
    std::string out;
    ASSERT_EQ(run_in(dir, "-slm case.pst", out), 0) << out;
    EXPECT_NE(out.find("Parameter n is searched from 0.075 to 0.5 (its bounds 0.01 to 0.5), so that m, tied to "
                       "it by the ratio 2, stays within its bounds 0.15 to 1.\n"),
              std::string::npos)
        << out;
    // The project reads [n] alone: m's value reaches no input, which the
    // search said nowhere (once, at the first run).
    const std::string unheld = "Warning: the tied parameter m of the control file case.pst is held by no input "
                               "that the project plane.prj read: its value is not used. Write [m] where its "
                               "value belongs, or take it out of the control file.\n";
    const std::size_t warned = out.find(unheld);
    EXPECT_NE(warned, std::string::npos) << out;
    EXPECT_EQ(out.find(unheld, warned + 1), std::string::npos) << out;
    const std::vector<double> par = numbers(read_file(dir.file("case.par")));
    ASSERT_EQ(par.size(), 2u);
    EXPECT_NEAR(par[0], 0.075, 1e-6);
    EXPECT_NEAR(par[1], 0.15, 1e-6);
    std::istringstream seen(read_file(dir.file("seen.txt")));
    std::string line;
    int runs = 0;
    for (; std::getline(seen, line); ++runs) {
        const std::vector<double> v = numbers(line);
        ASSERT_EQ(v.size(), 2u) << line;
        EXPECT_GE(v[0], 0.075 * (1 - 1e-7)) << line;
        EXPECT_GE(v[1], 0.15 * (1 - 1e-7)) << line;
        EXPECT_NEAR(v[1], 2.0 * v[0], 2e-7 * v[1]) << line;
    }
    EXPECT_GE(runs, 3);
}
