// The model runs of a calibration write no file that the calibration
// reads: an output of the project (a card's file or a name every run
// writes) that is the control file, a template, an instruction file, the
// toolbox's post-run program, a global strategy's control or seed file, or
// the observation file or replacement list of SCE-UA and Monte Carlo, stops
// the calibration at its first trial, before the model writes anything:
// status 1, both files named, the file as it was. Before, the first trial
// overwrote it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/example_variant.h"
#include "support/test_support.h"

using namespace torva_test;

namespace
{

const std::string slm = std::string(TORVA_EXAMPLES) + "/slm/";
const std::string calib = std::string(TORVA_EXAMPLES) + "/calib/";

struct kept_case {
    std::string example;
    std::string args;
    file_edits edits;
    std::string kept;    // the file the calibration reads
    std::string before;  // its text
    std::string message; // printed up to the kept file's path
    std::string run_log; // where a run that is not refused adds its run time ("": the kept file)
};

std::size_t count_of(const std::string& text, const std::string& sought)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(sought); at != std::string::npos; at = text.find(sought, at + 1))
        ++n;
    return n;
}

} // namespace

TEST(TrialOutputs, NoModelOutputOverwritesAFileTheCalibrationReads)
{
    const std::string obs = read_file(calib + "calib.obs");
    const std::string sce = read_file(calib + "sce.in");
    const std::string rpl = read_file(calib + "calib.rpl");
    const std::string seeds = "-5\n-6\n-7\n";
    const std::string earlier_results = "--Cost--\t: params\n0.19    \t: 0.0570  \n";
    const std::string earlier_log = "Cost  \t[mann]\t\n0.190618\t5.704651e-02\t\n";
    const std::string earlier_best = "The best results of the SCE calibration 79 runs:\n4.999966e-02\n";
    const std::vector<kept_case> cases = {
        {"slm",
         "-slm case.pst",
         {{"plane.prj", set_card("SUMMARY", "case.pst")}},
         "case.pst",
         read_file(slm + "case.pst"),
         "Error: the output of card SUMMARY, case.pst, is the control file of the calibration (",
         "out_time.out"},
        {"slm",
         "-slm case.pst",
         {{"plane.prj", set_card("SUMMARY", "plane.tpl")}},
         "plane.tpl",
         read_file(slm + "plane.tpl"),
         "Error: the output of card SUMMARY, plane.tpl, is the template file of the calibration (",
         "out_time.out"},
        {"slm",
         "-slm case.pst",
         {{"plane.prj", set_card("SUMMARY", "./plane.ins")}},
         "plane.ins",
         read_file(slm + "plane.ins"),
         "Error: the output of card SUMMARY, ./plane.ins, is the instruction file of the calibration (",
         "out_time.out"},
        // The post-run program ./post.sh was overwritten by the summary,
        // then run by the shell.
        {"slm",
         "-slm case.pst",
         {{"plane.prj", set_card("SUMMARY", "post.sh")}},
         "post.sh",
         read_file(slm + "post.sh"),
         "Error: the output of card SUMMARY, post.sh, is the post-run program of the calibration (",
         "out_time.out"},
        {"slm",
         "-mlsl case.pst",
         {{"plane.prj", set_card("SUMMARY", "mlsl.in")}},
         "mlsl.in",
         read_file(slm + "mlsl.in"),
         "Error: the output of card SUMMARY, mlsl.in, is the strategy control file of the calibration (",
         "out_time.out"},
        {"slm",
         "-ms case.pst",
         {{"plane.prj", set_card("SUMMARY", "ms.in")}},
         "ms.in",
         read_file(slm + "ms.in"),
         "Error: the output of card SUMMARY, ms.in, is the strategy control file of the calibration (",
         "out_time.out"},
        {"slm",
         "-tr case.pst",
         {{"tr.in", replaced("Y 4711", "N 4711")},
          {"RandomNumberSeeds.prn", whole(seeds)},
          {"plane.prj", set_card("SUMMARY", "RandomNumberSeeds.prn")}},
         "RandomNumberSeeds.prn",
         seeds,
         "Error: the output of card SUMMARY, RandomNumberSeeds.prn, is the seed file of the calibration (",
         "out_time.out"},
        // The outputs of SCE-UA's and Monte Carlo's trials carry the prefix
        // 0000_: OUTLET_HYDRO calib.otl is written as 0000_calib.otl.
        {"calib",
         "-c sce.in",
         {{"0000_calib.otl", whole(obs)},
          removed("calib.obs"),
          {"sce.in", replaced("calib.obs\n", "0000_calib.otl\n")}},
         "0000_calib.otl",
         obs,
         "Error: the output of card OUTLET_HYDRO, calib.otl, is the observation file of the calibration (",
         "0000_out_time.out"},
        {"calib",
         "-c 0000_calib.sum",
         {{"0000_calib.sum", whole(sce)}, removed("sce.in")},
         "0000_calib.sum",
         sce,
         "Error: the output of card SUMMARY, calib.sum, is the SCE input file (",
         "0000_out_time.out"},
        {"calib",
         "-m3 mc.in",
         {{"0000_out_time.out", whole(rpl)},
          removed("calib.rpl"),
          {"mc.in", replaced("calib.rpl\n", "0000_out_time.out\n")}},
         "0000_out_time.out",
         rpl,
         "Error: the output of the run-time log, out_time.out, is the replacement parameter file of the "
         "calibration (",
         ""},
        // Nor the calibration's own result files, here those of an earlier
        // calibration: a summary named results_all.out replaced the results
        // of every trial but the last, with status 0.
        {"calib",
         "-m3 mc.in",
         {{"0000_results_all.out", whole(earlier_results)},
          {"calib.prj", set_card("SUMMARY", "results_all.out")}},
         "0000_results_all.out",
         earlier_results,
         "Error: the output of card SUMMARY, results_all.out, is the results of each trial the calibration "
         "writes (",
         "0000_out_time.out"},
        {"calib",
         "-m3 mc.in",
         {{"0000_log_file_p0.log", whole(earlier_log)},
          {"calib.prj", set_card("SUMMARY", "log_file_p0.log")}},
         "0000_log_file_p0.log",
         earlier_log,
         "Error: the output of card SUMMARY, log_file_p0.log, is the run log the calibration writes (",
         "0000_out_time.out"},
        {"calib",
         "-c sce.in",
         {{"0000_sce_best.out", whole(earlier_best)}, {"calib.prj", set_card("SUMMARY", "sce_best.out")}},
         "0000_sce_best.out",
         earlier_best,
         "Error: the output of card SUMMARY, sce_best.out, is the best parameter set the calibration "
         "writes (",
         "0000_out_time.out"},
    };
    const std::string card_tail = "): the run would overwrite it. Give the output another name.\n";
    const std::string fixed_tail =
        "): the run would overwrite it. The run always writes this name: give that "
        "file another name, or the outputs another folder (OUTPUT_FOLDER).\n";
    for (const kept_case& c : cases) {
        const std::string label = c.args + " keeping " + c.kept;
        const example_result r = run_example_variant(c.example, c.args, c.edits, {c.kept, c.run_log});
        EXPECT_EQ(r.status, 1) << label << "\n" << r.output;
        // The message names the output and the kept file, where it is.
        const std::size_t at = r.output.find(c.message);
        EXPECT_NE(at, std::string::npos) << label << "\n" << r.output;
        if (at != std::string::npos) {
            const std::string line = r.output.substr(at, r.output.find('\n', at) + 1 - at);
            const bool fixed = c.message.find("the run-time log") != std::string::npos;
            const std::string end = "/" + c.kept + (fixed ? fixed_tail : card_tail);
            EXPECT_EQ(line.substr(line.size() - std::min(line.size(), end.size())), end) << label;
        }
        // The calibration stopped at its first trial, and that run wrote
        // nothing, not even its run time.
        EXPECT_EQ(count_of(r.output, "Error: the output of"), 1u) << label << "\n" << r.output;
        if (!c.run_log.empty()) {
            EXPECT_EQ(r.files.count(c.run_log), 0u) << label;
        }
        EXPECT_EQ(r.files.count(c.kept) ? r.files.at(c.kept) : "(removed)", c.before) << label;
    }
}

// The toolbox's own record is kept from the model runs too: a summary named
// like it garbled the record, and the calibration ended with status 0.
TEST(TrialOutputs, NoModelOutputOverwritesTheToolboxRecord)
{
    const example_result r = run_example_variant("slm", "-slm case.pst",
                                                 {{"plane.prj", set_card("SUMMARY", "case.rec")}}, {"case.rec"});
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("Error: the output of card SUMMARY, case.rec, is the record file the toolbox writes ("),
              std::string::npos)
        << r.output;
    ASSERT_TRUE(r.files.count("case.rec")) << r.output;
    EXPECT_NE(r.files.at("case.rec").find("RECORD FILE"), std::string::npos);
    EXPECT_EQ(r.files.at("case.rec").find("start-up information"), std::string::npos) << r.files.at("case.rec");
}

// The toolbox removes every model output file before each model run, so
// that no result of an earlier run is read again. A model output file that
// is a file the model reads (an instruction file paired with the elevation
// grid, the mask, or a grid the mapping table declares) was removed before
// the first run, which then stopped on the missing input: the input was
// lost. The run now removes the old outputs itself, once it has found that
// none of them is a file it reads; one that is stops the calibration at its
// first run, with nothing removed and nothing written.
TEST(TrialOutputs, TheToolboxRemovesNoFileTheModelReads)
{
    struct removed_case {
        std::string args;
        file_edits edits;
        std::string kept;
        std::string message;
    };
    const std::string tail =
        "): the toolbox removes every model output file before each model run. Pair the instruction file with "
        "a file the run writes.\n";
    const std::vector<removed_case> cases = {
        {"-slm case.pst",
         {{"case.pst", replaced("plane.ins plane.otl", "plane.ins plane.ele")}},
         "plane.ele",
         "Error: the model output file plane.ele, which the instruction file plane.ins reads, is the input of card "
         "ELEVATION ("},
        {"-mlsl case.pst",
         {{"case.pst", replaced("plane.ins plane.otl", "plane.ins ./plane.msk")}},
         "plane.msk",
         "Error: the model output file ./plane.msk, which the instruction file plane.ins reads, is the input of "
         "card WATERSHED_MASK ("},
    };
    for (const removed_case& c : cases) {
        const std::string label = c.args + " removing " + c.kept;
        const example_result r = run_example_variant("slm", c.args, c.edits, {c.kept, "plane.sum"});
        EXPECT_EQ(r.status, 1) << label << "\n" << r.output;
        EXPECT_EQ(r.files.count(c.kept) ? r.files.at(c.kept) : "(removed)", read_file(slm + c.kept)) << label;
        EXPECT_EQ(r.files.count("plane.sum"), 0u) << label;
        const std::size_t at = r.output.find(c.message);
        if (at == std::string::npos) {
            ADD_FAILURE() << label << ": no message\n" << r.output;
            continue;
        }
        const std::string line = r.output.substr(at, r.output.find('\n', at) + 1 - at);
        const std::string end = "/" + c.kept + tail;
        EXPECT_EQ(line.substr(line.size() - std::min(line.size(), end.size())), end) << label;
    }
}

// A model output file that neither the run nor the post-run program writes
// (an instruction file paired by mistake with a file of the user's) was
// removed before the first run, and the search then stopped on the missing
// file: the user's file was lost. The toolbox now sets the old outputs
// aside and removes them only once something has written the name again;
// otherwise it puts the file back and stops. A file that the post-run
// program writes is read afresh after every run.
TEST(TrialOutputs, TheToolboxLosesNoFileThatNothingWrites)
{
    const std::string notes = "my notes on the plane\n";
    const example_result lost =
        run_example_variant("slm", "-slm case.pst",
                            {{"notes.txt", whole(notes)},
                             {"case.pst", replaced("plane.ins plane.otl", "plane.ins notes.txt")}},
                            {"notes.txt", "notes.txt.aside", "case.par"});
    EXPECT_EQ(lost.status, 1) << lost.output;
    EXPECT_EQ(lost.files.count("notes.txt") ? lost.files.at("notes.txt") : "(removed)", notes);
    EXPECT_NE(lost.output.find("Error: neither model run 1 nor the post-run program ./post.sh wrote the model "
                               "output file notes.txt, which the instruction file plane.ins reads; the file "
                               "that stood there is put back.\n"),
              std::string::npos)
        << lost.output;
    EXPECT_EQ(lost.files.count("notes.txt.aside"), 0u);

    // The post-run program copies the hydrograph: the stale copy left by an
    // earlier calibration is never read, and the search finds n = 0.05.
    const example_result copied = run_example_variant(
        "slm", "-slm case.pst",
        {{"post.sh", whole("#!/bin/sh\ncp plane.otl copy.otl\n")},
         {"copy.otl", whole("stale\n")},
         {"case.pst", replaced("plane.ins plane.otl", "plane.ins copy.otl")}},
        {"case.par", "copy.otl", "plane.otl"});
    ASSERT_EQ(copied.status, 0) << copied.output;
    EXPECT_NEAR(std::stod(copied.files.at("case.par")), 0.05, 0.0005);
    EXPECT_EQ(copied.files.at("copy.otl"), copied.files.at("plane.otl"));
}

// The files a calibration writes (or removes) itself before its first model
// run: the toolbox's record and result files, named after the control
// file, and the stop request it removes; the loop reports of SCE-UA. One
// that is a file the model reads was emptied (or removed) before the first
// run, whose check came too late: plane.par, the toolbox's best parameter
// values of plane.pst, over the elevation grid plane.par. Each is compared
// with the inputs that the cards of the project file name, before the
// calibration writes anything: status 1, the file as it was.
TEST(TrialOutputs, NoFileOfTheCalibrationIsAFileTheModelReads)
{
    const std::string slm_ele = read_file(slm + "plane.ele");
    const std::string slm_msk = read_file(slm + "plane.msk");
    const std::string calib_ele = read_file(calib + "calib.ele");
    const std::vector<kept_case> cases = {
        {"slm",
         "-slm plane.pst",
         {{"plane.pst", whole(read_file(slm + "case.pst"))},
          {"plane.par", whole(slm_ele)},
          {"plane.prj", set_card("ELEVATION", "plane.par")}},
         "plane.par",
         slm_ele,
         "Error: the toolbox's best parameter values (plane.par) is the input of card ELEVATION on line ",
         "): the toolbox writes it. Give the input another name.\n"},
        {"slm",
         "-mlsl case.pst",
         {{"pest.stp", whole(slm_msk)}, {"plane.prj", set_card("WATERSHED_MASK", "pest.stp")}},
         "pest.stp",
         slm_msk,
         "Error: the toolbox's stop request (pest.stp) is the input of card WATERSHED_MASK on line ",
         "): the toolbox removes it. Give the input another name.\n"},
        {"calib",
         "-c sce.in",
         {{"sce_output.out", whole(calib_ele)}, {"calib.prj", set_card("ELEVATION", "sce_output.out")}},
         "sce_output.out",
         calib_ele,
         "Error: the SCE calibration's loop reports (sce_output.out) is the input of card ELEVATION on line ",
         "): the SCE calibration writes it. Give the input another name.\n"},
        // The parameter list is written when the control file has been
        // read; only REPLACE_PARAMS may read it.
        {"slm",
         "-slm case.pst",
         {{"torva.in", whole(slm_ele)}, {"plane.prj", set_card("ELEVATION", "torva.in")}},
         "torva.in",
         slm_ele,
         "Error: the toolbox's parameter list (torva.in) is the input of card ELEVATION on line ",
         "): the toolbox writes it. Give the input another name.\n"},
        // The card's other spelling names the same input.
        {"calib",
         "-c sce.in",
         {{"sce_output.out", whole(calib_ele)}, {"calib.prj", appended("GW_FLUX_BOUNDTABLE sce_output.out\n")}},
         "sce_output.out",
         calib_ele,
         "Error: the SCE calibration's loop reports (sce_output.out) is the input of card GW_FLUX_BOUNDTABLE on "
         "line ",
         "): the SCE calibration writes it. Give the input another name.\n"},
    };
    for (const kept_case& c : cases) {
        const std::string label = c.args + " keeping " + c.kept;
        const example_result r = run_example_variant(c.example, c.args, c.edits, {c.kept, "values.in"});
        EXPECT_EQ(r.status, 1) << label << "\n" << r.output;
        EXPECT_EQ(r.files.count(c.kept) ? r.files.at(c.kept) : "(removed)", c.before) << label;
        // Stopped before the first model run.
        EXPECT_EQ(r.files.count("values.in"), 0u) << label;
        EXPECT_EQ(r.output.find("Run time"), std::string::npos) << label << "\n" << r.output;
        const std::size_t at = r.output.find(c.message);
        if (at == std::string::npos) {
            ADD_FAILURE() << label << ": no message\n" << r.output;
            continue;
        }
        const std::string line = r.output.substr(at, r.output.find('\n', at) + 1 - at);
        // The run_log field holds the end of the message here.
        const std::string end = "/" + c.kept + c.run_log;
        EXPECT_EQ(line.substr(line.size() - std::min(line.size(), end.size())), end) << label << "\n" << line;
    }
}

// Every trial of SCE-UA and Monte Carlo scores its run from the
// optimisation output, under its default name when no OPTIMIZE card names
// one: a grid of that name (with the trial's prefix) was overwritten by the
// first trial, and the calibration ended with status 0. Each trial is now
// refused before it writes anything.
TEST(TrialOutputs, NoTrialOverwritesAnInputWithItsOptimisationOutput)
{
    const std::string ele = read_file(calib + "calib.ele");
    for (const std::string args : {"-c sce.in", "-m3 mc.in"}) {
        const example_result r = run_example_variant(
            "calib", args, {{"0000_torva_optim.out", whole(ele)}, {"calib.prj", set_card("ELEVATION", "0000_torva_optim.out")}},
            {"0000_torva_optim.out"});
        EXPECT_EQ(r.status, 1) << args << "\n" << r.output;
        EXPECT_EQ(r.files.count("0000_torva_optim.out") ? r.files.at("0000_torva_optim.out") : "(removed)", ele) << args;
        EXPECT_NE(r.output.find("Error: the output of the scores of a calibration trial, torva_optim.out, is the "
                                "input of card ELEVATION ("),
                  std::string::npos)
            << args << "\n" << r.output;
    }
}
