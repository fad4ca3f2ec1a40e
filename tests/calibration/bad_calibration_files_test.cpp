// Bad variants of the calibration examples run through the program itself:
// each must exit with status 1 and name the file and the cause, and where
// the fault can be seen in the files it must be refused before the first
// model run. The SCE-UA and Monte Carlo control files start from
// examples/calib; the toolbox's control, template and instruction files
// and the strategy files from examples/slm.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/example_variant.h"
#include "support/test_support.h"

namespace
{

using namespace torva_test;

// Every case exits with status 1 and leaves no best set; a case refused
// before the first model run shows no run time (printed by each trial of
// SCE-UA and Monte Carlo) and no values file (written by a toolbox run
// first).
const refusal_checks after_runs = {
    {"The best results of the SCE calibration", "Best objective function value"},
    {},
    {"0000_sce_best.out", "0000_best.out"}};
// Differs from after_runs only in two entries: "Run time:" joins the first list and "values.in"
// joins the third, while the middle list stays empty in both. Each expect_variants call below
// applies one of these two sets to every case in its list, so a new case must go in the list that
// matches where its fault lies. A fault read from the control, replacement, observation or
// strategy files goes with before_runs. A fault in the project, its inputs or the trials' results
// goes with after_runs, which leaves a run time and a values file allowed.
const refusal_checks before_runs = {
    {"The best results of the SCE calibration", "Best objective function value", "Run time:"},
    {},
    {"0000_sce_best.out", "0000_best.out", "values.in"}};

// Runs each SCE-UA and Monte Carlo variant through the program with the arguments its case gives.
// "-c" takes an SCE-UA control file. "-m" is followed by a run count and takes a Monte Carlo input
// file: "-m2 mc.in" asks for 2 runs, as the message "none of the 2 Monte Carlo runs" shows. Each
// case gives a name, the example folder it starts from (calib, or groundwater once), the
// arguments, the edits to its files, and the texts naming the file and the cause. The files edited
// are sce.in or mc.in, calib.rpl, calib.obs, calib.prj and calib.ele.
TEST(BadCalibrationFiles, SceUaAndMonteCarloControlFiles)
{
    const std::string sce_settings = "80 3 0.001 2 0 0 1\n";
    const std::vector<example_variant> cases = {
        // The project, the replacement list and the observations are
        // checked once, before the first trial.
        {"SCE-UA project missing",
         "calib",
         "-c sce.in",
         {{"sce.in", replaced("calib.prj", "nothere.prj")}},
         {"Error: The specified project file was not found.\n",
          "Error: the project file \"nothere.prj\" named on line 1 of the SCE input file sce.in cannot be "
          "opened; no trial was run.\n",
          "Error: unable to successfully run the SCE method\n"}},
        {"Monte Carlo project missing",
         "calib",
         "-m3 mc.in",
         {{"mc.in", replaced("calib.prj", "nothere.prj")}},
         {"Error: the project file \"nothere.prj\" named on line 1 of the Monte Carlo input file mc.in "
          "cannot be opened; no trial was run.\n"}},
        {"Monte Carlo observations missing",
         "calib",
         "-m3 mc.in",
         {{"mc.in", replaced("calib.obs", "nothere.obs")}},
         {"Attempted to read file: nothere.obs\n  (named on line 3 of the Monte Carlo input file mc.in)\n"}},
        {"replacement list announcing 2000000000 parameters",
         "calib",
         "-c sce.in",
         {{"calib.rpl", replaced("1\n", "2000000000\n")}},
         {"Error: file calib.rpl, line 1: the number of parameters 2000000000 lies outside 0 to "
          "1000000000.\n"}},
        {"replacement list announcing more than the file holds",
         "calib",
         "-m3 mc.in",
         {{"calib.rpl", replaced("1\n", "50\n")}},
         {"Error: file calib.rpl, line 1: the number of parameters 50 is more than the 16 characters left in "
          "the file can hold.\n"}},
        {"replacement list cut short",
         "calib",
         "-c sce.in",
         {{"calib.rpl", replaced("1\n", "2\n")}},
         {"Error: unexpected end of parameter list file after 1 parameters. Expecting 2\n",
          "Error: the replacement parameter file calib.rpl declares 2 parameters on line 1 but holds 1.\n"}},
        {"replacement list missing",
         "calib",
         "-m3 mc.in",
         {removed("calib.rpl")},
         {"Error: unable to open the replace parameter file.\n",
          "Error: the replacement parameter file calib.rpl cannot be opened.\n"}},
        // A trial sets real values only: a whole-number or text parameter
        // kept the 0 or empty text it was declared with in every trial.
        {"whole-number parameter in the trials' list",
         "calib",
         "-m3 mc.in",
         {{"calib.rpl", replaced("\"%8.6lf\"", "\"%d\"")}},
         {"Error: the replacement parameter file calib.rpl gives [mann] the format \"%d\" of a whole number; "
          "a calibration trial sets real values only: give it a real format (\"%.0lf\" prints a whole "
          "number).\n"}},
        {"text parameter in the trials' list",
         "calib",
         "-c sce.in",
         {{"calib.rpl", replaced("\"%8.6lf\"", "\"%s\"")}},
         {"Error: the replacement parameter file calib.rpl gives [mann] the format \"%s\" of a text; a "
          "calibration trial sets real values only: give it a real format (\"%.0lf\" prints a whole "
          "number).\n"}},
        {"replacement list longer than the trial values",
         "calib",
         "-c sce.in",
         {{"calib.rpl", whole("2\n[mann] \"%8.6lf\"\n[k] \"%8.6lf\"\n")}},
         {"Error: the replacement parameter file calib.rpl lists 2 parameters, but 1 trial values are "
          "given.\n"}},

        // SCE-UA control file: settings, bounds and counts.
        {"word among the settings",
         "calib",
         "-c sce.in",
         {{"sce.in", replaced(sce_settings, "80 three 0.001 2 0 0 1\n")}},
         {"Error in your input file. The first line must have 7 parameters.\n",
          "Error: kstop \"three\" on line 4 of the SCE input file sce.in is not a number.\n"}},
        {"nan among the settings",
         "calib",
         "-c sce.in",
         {{"sce.in", replaced(sce_settings, "80 3 nan 2 0 0 1\n")}},
         {"Error: pcento \"nan\" on line 4 of the SCE input file sce.in is not finite.\n"}},
        {"settings cut short",
         "calib",
         "-c sce.in",
         {{"sce.in", whole("calib.prj\ncalib.rpl\ncalib.obs\n80 3 0.001\n")}},
         {"Error in your input file. The first line must have 7 parameters.\n",
          "Error: the SCE input file sce.in ends before ngs.\n"}},
        {"no complexes",
         "calib",
         "-c sce.in",
         {{"sce.in", replaced(sce_settings, "80 3 0.001 0 0 0 1\n")}},
         {" **ERROR** NUMBER OF COMPLEXES IN INITIAL POPULATION 0 IS NOT A VALID CHOICE\n",
          "Error: the number of complexes ngs 0 on line 4 of the SCE input file sce.in must lie from 1 to "
          "1319.\n"}},
        {"too many parameters",
         "calib",
         "-c sce.in",
         {{"sce.in", replaced(sce_settings, "80 3 0.001 2 0 0 101\n")}},
         {"Error: the number of parameters 101 on line 4 of the SCE input file sce.in must be 1 to 100.\n"}},
        // Line 5 is read whatever ideflt says and used with ideflt 1, where
        // a switch other than 0 or 1 was taken for 0 unseen.
        {"ideflt 2",
         "calib",
         "-c sce.in",
         {{"sce.in", replaced(sce_settings, "80 3 0.001 2 0\n2 1\n")}},
         {"Error: ideflt 2 on line 5 of the SCE input file sce.in must be 0 or 1.\n"}},
        {"iniflg 2",
         "calib",
         "-c sce.in",
         {{"sce.in", replaced(sce_settings + "0 0 0 0 0 0\n", "80 3 0.001 2 0 1 1\n7 4 7 2\n2 0\n")}},
         {"Error: iniflg 2 on line 6 of the SCE input file sce.in must be 0 or 1.\n"}},
        {"iprint -1",
         "calib",
         "-c sce.in",
         {{"sce.in", replaced(sce_settings + "0 0 0 0 0 0\n", "80 3 0.001 2 0 1 1\n7 4 7 2 1 -1\n")}},
         {"Error: iprint -1 on line 5 of the SCE input file sce.in must be 0 or 1.\n"}},
        // Bounds past 1e150 made spreads that squared ran to inf: a search
        // between +/-1e300 never drew a point inside its bounds.
        {"SCE-UA bounds of +/-1e300",
         "calib",
         "-c sce.in",
         {{"sce.in", replaced("0.08 0.02 0.15", "0.08\n-1e300 1e300")}},
         {"Error: the lower bound -1e+300 of parameter 1 on line 7 of the SCE input file sce.in lies beyond "
          "+/-1e+150; the bounds must lie from -1e+150 to 1e+150.\n"}},
        {"SCE-UA upper bound past 1e150",
         "calib",
         "-c sce.in",
         {{"sce.in", replaced("0.08 0.02 0.15", "0.08 0.02 2e150")}},
         {"Error: the upper bound 2e+150 of parameter 1 on line 6 of the SCE input file sce.in lies beyond "
          "+/-1e+150; the bounds must lie from -1e+150 to 1e+150.\n"}},
        {"equal bounds",
         "calib",
         "-c sce.in",
         {{"sce.in", replaced("0.08 0.02 0.15", "0.08 0.15 0.15")}},
         {"ERROR:  Lower bound is greater than upper bound for varialbe 1\n",
          "Error: parameter 1 on line 6 of the SCE input file sce.in has the lower bound 0.15 and the upper "
          "bound 0.15; the lower bound must lie below the upper.\n"}},
        {"initial value outside its bounds as the first point",
         "calib",
         "-c sce.in",
         {{"sce.in", replaced(sce_settings + "0 0 0 0 0 0\n0.08", "80 3 0.001 2 0 1 1\n7 4 7 2 1 0\n0.5")}},
         {"Error: the initial value 0.5 of parameter 1 on line 6 of the SCE input file sce.in lies outside its "
          "bounds 0.02 to 0.15.\n"}},
        {"initial value outside its bounds with the default options",
         "calib",
         "-c sce.in",
         {{"sce.in", replaced("0.08 0.02 0.15", "0.5 0.02 0.15")}},
         {"Error: the initial value 0.5 of parameter 1 on line 6 of the SCE input file sce.in lies outside its "
          "bounds 0.02 to 0.15.\n"}},
        {"two billion complexes",
         "calib",
         "-c sce.in",
         {{"sce.in", replaced(sce_settings, "80 3 0.001 2000000000 0 0 1\n")}},
         {"Error: the number of complexes ngs 2000000000 on line 4 of the SCE input file sce.in must lie from "
          "1 to 1319.\n"}},
        {"more parameter lines than nopt",
         "calib",
         "-c sce.in",
         {{"sce.in", replaced("0.08 0.02 0.15\n", "0.08 0.02 0.15\n0.5 0.1 1.0\n")}},
         {"Error: line 7 of the SCE input file sce.in holds \"0.5\" after the values of its 1 parameters; nopt "
          "must count every parameter line.\n"}},
        {"control file missing", "calib", "-c none.in", {}, {"Can't open SCE input file none.in\n"}},
        // A name longer than its line holds was cut: the rest of the line
        // was read as the next name and the settings one line late.
        {"SCE-UA file name of 260 characters",
         "calib",
         "-c sce.in",
         {{"sce.in", replaced("calib.prj", std::string(250, 'd') + "/calib.prj")}},
         {"Error: line 1 of the SCE input file sce.in gives a file name of 260 characters; a name there "
          "holds at most 206.\n"}},
        {"Monte Carlo file name of 254 characters",
         "calib",
         "-m3 mc.in",
         {{"mc.in", replaced("calib.obs", std::string(250, 'o') + ".obs")}},
         {"Error: line 3 of the Monte Carlo input file mc.in gives a file name of 254 characters; a name "
          "there holds at most 199.\n",
          "Error: unable to read the input monte carlo file.\n"}},

        // The observation file.
        {"no observations",
         "calib",
         "-c sce.in",
         {{"calib.obs", replaced("1\n", "0\n")}},
         {"Error: line 1 of the observation file calib.obs gives 0 entries; it must give 1 or more.\n",
          "Error: unable to open the observation file for reading or problem while reading it.\n"}},
        {"observation row with a fifth value",
         "calib",
         "-m3 mc.in",
         {{"calib.obs", replaced("52.387893 1.0", "52.387893 1.0 7")}},
         {"Error: line 2 of the observation file calib.obs holds \"7\" after its four numbers"}},
        // A negative weight left its value out silently, as 0 does; a
        // negative observation made a relative error of the wrong sign.
        {"negative observation weight",
         "calib",
         "-c sce.in",
         {{"calib.obs", replaced("0.020552 1.0", "0.020552 -1.0")}},
         {"Error: line 2 of the observation file calib.obs: the peak weight -1 is negative; a weight is 0 "
          "(the value left out) or more.\n"}},
        {"negative observed volume",
         "calib",
         "-m3 mc.in",
         {{"calib.obs", replaced("52.387893 1.0", "-52.387893 1.0")}},
         {"Error: line 2 of the observation file calib.obs: the volume -52.3879 is negative; a discharge "
          "peak or volume is 0 or more.\n"}},
        // Nothing weighted: every trial scored -1 and the first point was
        // reported "best", with status 0.
        {"every observation weight 0 (SCE-UA)",
         "calib",
         "-c sce.in",
         {{"calib.obs", replaced("0.020552 1.0 52.387893 1.0", "0.020552 0 52.387893 0.0000001")}},
         {"Error: the observation file calib.obs gives every peak and volume a weight of 0 (1e-6 or "
          "less), so no trial could be scored: give a weight above 0 to the values to be fitted.\n",
          "Error: unable to open the observation file for reading or problem while reading it.\n"}},
        {"every observation weight 0 (Monte Carlo)",
         "calib",
         "-m3 mc.in",
         {{"calib.obs", replaced("0.020552 1.0 52.387893 1.0", "0.020552 0 52.387893 0")}},
         {"Error: the observation file calib.obs gives every peak and volume a weight of 0"}},
        // An entry that line 1 does not count was left out of every score.
        {"observation beyond the count",
         "calib",
         "-m3 mc.in",
         {{"calib.obs", appended("0.03 1.0 60 1.0\n")}},
         {"Error: line 3 of the observation file calib.obs comes after the last entry (line 1 gives 1 "
          "entries); count every entry on line 1.\n"}},
        {"observation row cut short",
         "calib",
         "-c sce.in",
         {{"calib.obs", replaced("52.387893 1.0", "52.387893")}},
         {"Error: line 2 of the observation file calib.obs needs four numbers"}},

        // Monte Carlo input file.
        {"Monte Carlo count beyond the file",
         "calib",
         "-m3 mc.in",
         {{"mc.in", replaced("calib.obs\n1\n", "calib.obs\n2000000\n")}},
         {"Error: file mc.in, line 4: the number of parameters 2000000 is more than the 10 characters left "
          "in the file can hold.\n",
          "Error: unable to read the input monte carlo file.\n"}},
        // A value after the count was dropped; a comment may follow it.
        {"Monte Carlo count with a value after it",
         "calib",
         "-m3 mc.in",
         {{"mc.in", replaced("calib.obs\n1\n", "calib.obs\n1 7\n")}},
         {"Error: line 4 of the Monte Carlo input file mc.in: \"7\" follows the number of parameters; give the "
          "number alone.\n",
          "Error: unable to read the input monte carlo file.\n"}},
        {"Monte Carlo bound that is a word",
         "calib",
         "-m3 mc.in",
         {{"mc.in", replaced("0.02 0.15", "0.02 high")}},
         {"Error: line 5 of the Monte Carlo input file mc.in: a bound is not a number.\n"}},
        // The range between +/-1e308 overflows: every run drew inf, logged it
        // and was refused by the model.
        {"Monte Carlo bounds of +/-1e308",
         "calib",
         "-m3 mc.in",
         {{"mc.in", replaced("0.02 0.15", "-1e308 1e308")}},
         {"Error: line 5 of the Monte Carlo input file mc.in: the bound -1e+308 lies beyond +/-1e+150; the "
          "bounds must lie from -1e+150 to 1e+150.\n",
          "Error: unable to read the input monte carlo file.\n"}},
        {"Monte Carlo parameter fixed past 1e150",
         "calib",
         "-m3 mc.in",
         {{"mc.in", replaced("0.02 0.15", "2e150 # fixed")}},
         {"Error: line 5 of the Monte Carlo input file mc.in: the bound 2e+150 lies beyond +/-1e+150"}},
        {"Monte Carlo input file missing",
         "calib",
         "-m3 none.in",
         {},
         {"Error: the Monte Carlo input file none.in cannot be opened.\n",
          "Error: unable to read the input monte carlo file.\n"}},
    };
    // Every case of the list above is checked with before_runs. Its fault is in sce.in, mc.in,
    // calib.rpl or calib.obs, so the output must show no "Run time:" and leave no values.in. The
    // list that follows holds faults of another kind: the elevation file calib.ele removed, or a
    // project that feeds a trial its own values, reads no calibration parameter, scores sediment
    // it never routes, or writes the hotstart it starts from. Those go with after_runs, so a run
    // time or values file is not held against them. The groundwater case builds its own calib.rpl,
    // obs.txt and mc.in so that [mann] reaches gw.prj.
    expect_variants(cases, before_runs);
    // Trials that all fail leave no best set.
    expect_variants(
        {
            {"SCE-UA whose every trial fails",
             "calib",
             "-c sce.in",
             {removed("calib.ele")},
             {"Error: none of the 30 trials of the SCE calibration gave a result"}},
            {"Monte Carlo whose every run fails",
             "calib",
             "-m2 mc.in",
             {removed("calib.ele")},
             {"Error: none of the 2 Monte Carlo runs gave a result"}},
            // The project's own values replaced the trial's: every trial ran
            // with the values file's line.
            {"project giving its own replacement values",
             "calib",
             "-m3 mc.in",
             {{"calib.prj", replaced("WATERSHED_MASK", "REPLACE_PARAMS  calib.rpl\nREPLACE_VALS    calib.rpl\nWATERSHED_MASK")}},
             {"Error: project file calib.prj, line 6: card REPLACE_PARAMS would replace the values that the "
              "calibration gives each trial: remove it from the project.\n"}},
            // A parameter that no input holds left every trial alike, and a
            // search ended on a "best" value that the model never saw.
            {"parameter held by no input",
             "calib",
             "-c sce.in",
             {{"calib.prj", set_card("MANNING_N", "0.05")}},
             {"Error: the calibration parameter [mann] of the replacement parameter file calib.rpl is held by "
              "no input the project calib.prj read: every trial would run alike. Write [mann] where its "
              "value belongs.\n"}},
            // Named in a comment only: the comment held it, and the search
            // ended with status 0 on a "best" value of a parameter that did
            // nothing.
            {"parameter held only by a comment",
             "calib",
             "-c sce.in",
             {{"calib.prj", replaced("MANNING_N       [mann]", "MANNING_N 0.05\n#MANNING_N [mann]")}},
             {"Error: the calibration parameter [mann] of the replacement parameter file calib.rpl is held by "
              "no input the project calib.prj read: every trial would run alike. Write [mann] where its "
              "value belongs.\n"}},
            // Sediment scores of a project without channel sediment were
            // all 0: every trial cost the same and a search ended "best".
            {"sediment scores without channel sediment",
             "calib",
             "-m2 mc.in",
             {{"calib.prj", appended("OPTIMIZE_SED\n")}},
             {"Error: OPTIMIZE_SED takes the optimisation figures from the channel sediment, but the run routes "
              "none: give CHAN_EXPLIC and SOIL_EROSION, or remove OPTIMIZE_SED.\n",
              "Error: none of the 2 Monte Carlo runs gave a result"}},
            // Trials write their outputs as 0000_...: this one replaced the
            // hotstart the next trial started from.
            {"Monte Carlo trial writing the hotstart it starts from",
             "calib",
             "-m3 mc.in",
             {{"calib.prj", appended("READ_OV_HOTSTART 0000_start.ovh\nWRITE_OV_HOTSTART start.ovh\n")},
              {"0000_start.ovh", whole("north: 30.00\nsouth: 0.00\neast: 300.00\nwest: 0.00\nrows: 1\ncols: 10\n"
                                       "0.01 0.01 0.01 0.01 0.01 0.01 0.01 0.01 0.01 0.01\n")}},
             {"Error: the output of card WRITE_OV_HOTSTART, start.ovh, is the hotstart the run starts from (card "
              "READ_OV_HOTSTART, "}},
            // The groundwater heads every trial ends with, under a name no
            // card gives.
            {"Monte Carlo trial writing the groundwater heads it starts from",
             "groundwater",
             "-m2 mc.in",
             {{"gw.prj", set_card("MANNING_N", "[mann]")},
              {"gw.prj", set_card("WATER_TABLE", "0000_hotstart_file")},
              {"0000_hotstart_file", whole(read_file(std::string(TORVA_EXAMPLES) + "/groundwater/gw_wt.map"))},
              {"calib.rpl", whole("1\n[mann] \"%8.6lf\"\n")},
              {"obs.txt", whole("1\n0.02 1.0 10.0 1.0\n")},
              {"mc.in", whole("gw.prj\ncalib.rpl\nobs.txt\n1\n0.05 #\n")}},
             {"Error: the output of the groundwater simulation, hotstart_file, is the hotstart the run starts from "
              "(card WATER_TABLE, ",
              "): every trial of a calibration starts from it, and a trial that replaced it would start the next "
              "from where it ended. The run always writes this name: give the hotstart another name, or the "
              "outputs another folder (OUTPUT_FOLDER).\n"}},
        },
        after_runs);
}

TEST(BadCalibrationFiles, ToolboxAndStrategyFiles)
{
    const std::string counts = "1 12 1 0 1\n";
    const std::string param = "n log factor 0.1 0.01 0.5 rough 1.0 0.0 1\n";
    // A control file of 9000 parameters: the matrices are refused from the
    // counts, before any parameter line is read.
    const std::string filler(9000 * 20, ' ');
    const std::vector<example_variant> cases = {
        {"an empty control file",
         "slm",
         "-slm case.pst",
         {{"case.pst", whole("")}},
         {"Error in the control file case.pst, line 1: the header lines are missing\n"}},
        // Counts that would size tables beyond what the file holds.
        {"NPARGP beyond its range",
         "slm",
         "-slm case.pst",
         {{"case.pst", replaced(counts, "1 12 2000000000 0 1\n")}},
         {"Error: file case.pst, line 4: the number of parameter groups NPARGP 2000000000 lies outside 1 to "
          "1000000000.\n"}},
        {"NPARGP beyond the file",
         "slm",
         "-slm case.pst",
         {{"case.pst", replaced(counts, "1 12 999999999 0 1\n")}},
         {"Error: file case.pst, line 4: the number of parameter groups NPARGP 999999999 is more than the "}},
        {"NTPLFLE beyond the file",
         "slm",
         "-ms case.pst",
         {{"case.pst", replaced("1 1 single point", "500000 1 single point")}},
         {"Error: file case.pst, line 5: the number of template files NTPLFLE 500000 is more than the "}},
        {"matrices beyond the stated limit",
         "slm",
         "-slm case.pst",
         {{"case.pst", replaced(counts, "9000 12 1 0 1\n")}, {"case.pst", appended(filler)}},
         {"Error in the control file case.pst, control data, line 4: the matrices of NOBS + NPRIOR = 12 rows "
          "and NPAR = 9000 columns would hold more than the 67108864 values a calibration may hold\n"}},
        // Nothing weighted: phi 0 at the start ended the search there with
        // "the objective function equals zero" and status 0.
        {"every observation weight 0",
         "slm",
         "-slm case.pst",
         {{"case.pst",
           [](std::string text) {
               for (std::size_t at; (at = text.find(" 1.0 flows")) != std::string::npos;)
                   text.replace(at, 10, " 0.0 flows");
               // The text was taken by value, so the returned copy, with every matched weight
               // changed, is the whole result of this edit. The caller's string is not changed
               // through the parameter.
               return text;
           }}},
         {"Error in the control file case.pst, observation data, line 18: every observation has the "
          "weight 0, so phi is 0 whatever the parameters and the search (NOPTMAX 30) would end at once on "
          "the starting values: give a weight above 0 to the observations to be fitted\n"}},
        {"NUMLAM beyond its limit",
         "slm",
         "-slm case.pst",
         {{"case.pst", replaced("0.03 10\n", "0.03 1000000000\n")}},
         {"Error in the control file case.pst, control data, line 6: NUMLAM \"1000000000\" is out of range: "
          "it must lie from 1 to 10000\n"}},
        // No lambda trial could ever be chosen: the search would end where it began.
        {"NUMLAM of 0",
         "slm",
         "-slm case.pst",
         {{"case.pst", replaced("0.03 10\n", "0.03 0\n")}},
         {"Error in the control file case.pst, control data, line 6: NUMLAM \"0\" is out of range: it must lie "
          "from 1 to 10000\n"}},
        // Each lambda trial divides the lambda by RLAMFAC.
        {"RLAMFAC of 0",
         "slm",
         "-slm case.pst",
         {{"case.pst", replaced("0.01 2.0 0.3 0.03 10\n", "0.01 0 0.3 0.03 10\n")}},
         {"Error in the control file case.pst, control data, line 6: RLAMFAC \"0\" is out of range: it must be "
          "above 0\n"}},
        {"word for a count",
         "slm",
         "-slm case.pst",
         {{"case.pst", replaced(counts, "1 twelve 1 0 1\n")}},
         {"Error in the control file case.pst, control data, line 4: NOBS \"twelve\" is not a number\n"}},

        // Tables that do not agree.
        {"observation in an undeclared group",
         "slm",
         "-slm case.pst",
         {{"case.pst", replaced("Q30 1.381 1.0 flows", "Q30 1.381 1.0 flowz")}},
         {"Error in the control file case.pst, observation data, line 23: the group \"flowz\" of observation "
          "Q30 is not declared in the observation groups\n"}},
        {"parameter in an undeclared group",
         "slm",
         "-slm case.pst",
         {{"case.pst", replaced(param, "n log factor 0.1 0.01 0.5 rouge 1.0 0.0 1\n")}},
         {"Error in the control file case.pst, parameter data, line 14: the group \"rouge\" of parameter n "
          "is not declared in the parameter groups\n"}},
        {"observation given twice",
         "slm",
         "-slm case.pst",
         {{"case.pst", replaced("Q30 1.381", "Q25 1.381")}},
         {"Error in the control file case.pst, observation data, line 23: observation \"Q25\" is given twice "
          "(first on line 22)\n"}},
        {"unknown transform",
         "slm",
         "-slm case.pst",
         {{"case.pst", replaced(param, "n lgo factor 0.1 0.01 0.5 rough 1.0 0.0 1\n")}},
         {"PARTRANS \"lgo\" of parameter n must be \"none\", \"log\", \"fixed\" or \"tied\"\n"}},
        {"unknown FORCEN",
         "slm",
         "-slm case.pst",
         {{"case.pst", replaced("switch", "swich")}},
         {"Error in the control file case.pst, parameter groups, line 12: FORCEN \"swich\" of group rough "
          "must be \"always_2\", \"always_3\" or \"switch\"\n"}},
        {"tied to no parameter",
         "slm",
         "-slm case.pst",
         {{"case.pst", replaced(counts, "2 12 1 0 1\n")},
          {"case.pst", replaced(param, param + "m tied factor 0.2 0.02 1.0 rough 1.0 0.0 1\nm nn\n")}},
         {"Error in the control file case.pst, parameter data, line 16: the tied parameter m names \"nn\" as "
          "its parent, which is not a parameter\n"}},
        // Ties are set in order from the parents' values, and a ratio needs
        // a parent that is not 0.
        {"tied to a tied parameter",
         "slm",
         "-slm case.pst",
         {{"case.pst", replaced(counts, "3 12 1 0 1\n")},
          {"case.pst", replaced(param, param + "a tied factor 0.2 0.02 1.0 rough 1.0 0.0 1\n"
                                               "b tied factor 0.1 0.01 0.5 rough 1.0 0.0 1\na b\nb n\n")}},
         {"Error in the control file case.pst, parameter data, line 17: the tied parameter a names b as its "
          "parent, which is tied itself: tie it to b's parent with the ratio of the two\n"}},
        {"tied to a parameter starting at 0",
         "slm",
         "-slm case.pst",
         {{"case.pst", replaced(counts, "3 12 1 0 1\n")},
          {"case.pst", replaced(param, param + "z none factor 0.0 -1.0 1.0 rough 1.0 0.0 1\n"
                                               "m tied factor 0.2 0.02 1.0 rough 1.0 0.0 1\nm z\n")}},
         {"Error in the control file case.pst, parameter data, line 17: the tied parameter m names z as its "
          "parent, whose initial value is 0: the tie keeps the ratio of the two initial values, and there is "
          "none\n"}},
        {"ties out of the parameters' order",
         "slm",
         "-slm case.pst",
         {{"case.pst", replaced(counts, "3 12 1 0 1\n")},
          {"case.pst", replaced(param, param + "a tied factor 0.2 0.02 1.0 rough 1.0 0.0 1\n"
                                               "b tied factor 0.1 0.01 0.5 rough 1.0 0.0 1\nb n\na n\n")}},
         {"Error in the control file case.pst, parameter data, line 17: the tie \"b n\" is for b, but the "
          "ties follow the order of the tied parameters and the next one is a\n"}},
        // A word the toolbox does not know would run neither mode.
        {"misspelt PESTMODE",
         "slm",
         "-ms case.pst",
         {{"case.pst", replaced("restart estimation", "restart estimaton")},
          {"case.pst", appended("* regularisation\n1 1 0.1 1 1e-10 1e10 1.3 0.01\n")}},
         {"Error in the control file case.pst, control data, line 3: PESTMODE \"estimaton\" must be "
          "\"estimation\", \"regularization\", \"regularisation\" or \"prediction\"\n"}},
        // Prediction needs no regularisation section to be refused as such.
        {"prediction mode",
         "slm",
         "-slm case.pst",
         {{"case.pst", replaced("restart estimation", "restart prediction")}},
         {"Currently, slm_vbq does not support prediction capabilities similar to that within the PEST.\n"}},
        // Tokens run on across lines: a section's last line holds no more.
        {"text after the last observation",
         "slm",
         "-slm case.pst",
         {{"case.pst", replaced("Q60 1.350 1.0 flows", "Q60 1.350 1.0 flows 7")}},
         {"Error in the control file case.pst, observation data, line 29: unexpected text \"7\" after the "
          "items of the section\n"}},
        // A word too many on an earlier line is read as the next record's
        // first item; the refusal names the line that holds it.
        {"a word too many on an observation line",
         "slm",
         "-slm case.pst",
         {{"case.pst", replaced("Q05 0.137 1.0 flows", "Q05 0.137 1.0 flows 7")}},
         {"Error in the control file case.pst, observation data, line 18: unexpected text \"7\" after the "
          "items of observation Q05; read as the next observation, which is refused on line 19: OBSVAL "
          "\"Q10\" is not a number\n"}},
        {"a word too many on a parameter line",
         "slm",
         "-slm case.pst",
         {{"case.pst", replaced(counts, "2 12 1 0 1\n")},
          {"case.pst", replaced(param, "n log factor 0.1 0.01 0.5 rough 1.0 0.0 1 x\n"
                                       "m none factor 0.1 0.01 0.5 rough 1.0 0.0 1\n")}},
         {"Error in the control file case.pst, parameter data, line 14: unexpected text \"x\" after the "
          "items of parameter n; read as the next parameter, which is refused on line 15: PARVAL1 "
          "\"factor\" is not a number\n"}},
        // Records of words alone shift without a refusal until the section's
        // end meets what is left.
        {"a word too many on an observation group line",
         "slm",
         "-slm case.pst",
         {{"case.pst", replaced(counts, "1 12 1 0 2\n")},
          {"case.pst", replaced("* observation groups\nflows\n", "* observation groups\nflows x\nsecond\n")}},
         {"Error in the control file case.pst, observation groups, line 16: unexpected text \"x\" after the "
          "items of observation group flows; read as the next observation group, and line 17 is refused: "
          "expected the section header beginning with \"*\", found \"second\"\n"}},
        {"a word too many on a template line",
         "slm",
         "-slm case.pst",
         {{"case.pst", replaced("plane.tpl plane.prj", "plane.tpl plane.prj x")}},
         {"Error in the control file case.pst, model input/output, line 33: unexpected text \"x\" after the "
          "items of template file plane.tpl; read as the next instruction file, and line 34 is refused: "
          "unexpected text \"plane.otl\" after the items of the section\n"}},
        // Two records on one line stay allowed.
        {"two observations on one line",
         "slm",
         "-slm case.pst",
         {{"case.pst", replaced("Q05 0.137 1.0 flows\nQ10", "Q05 0.137 1.0 flows Q10")},
          {"case.pst", replaced("Q60 1.350 1.0 flows", "Q60 1.350 1.0 flows 7")}},
         {"Error in the control file case.pst, observation data, line 28: unexpected text \"7\" after the "
          "items of the section\n"}},
        // Three-point derivatives have no 'best_fit' method: refused before
        // the first run, not at the first three-point Jacobian.
        {"best_fit three-point derivatives",
         "slm",
         "-slm case.pst",
         {{"case.pst", replaced("switch 2.0 parabolic", "switch 2.0 best_fit")}},
         {"Error in the control file case.pst, parameter groups, line 12: DERMTHD \"best_fit\" of group rough "
          "is not supported for three-point derivatives (FORCEN \"switch\"): give \"outside_pts\" or "
          "\"parabolic\"\n"}},
        {"26 template files",
         "slm",
         "-slm case.pst",
         {{"case.pst", replaced("1 1 single point", "26 1 single point")},
          {"case.pst", [](std::string text) {
               // Builds one "plane.tpl plane.prj" pair per template file, 26 in all. That is one
               // more than the 25 the message gives as the toolbox's limit, so the NTPLFLE of 26
               // set by the edit before this one matches the pairs that follow. Every pair names
               // the same template and model input, so the count is the only fault in the case.
               std::string pairs;
               // k runs from 0 to 25, one line per pass, for 26 identical pair lines.
               for (int k = 0; k < 26; ++k)
                   pairs += "plane.tpl plane.prj\n";
               // replaced(...) yields an edit that can be called on a text, as this call shows.
               // Here it is built at run time, so the example's single pair line, with its line
               // end, can be swapped for the 26 pairs built above.
               return replaced("plane.tpl plane.prj\n", pairs)(text);
           }}},
         {"Currently, slm_vbq does not support more than 25 template files.\n",
          "Error in the control file case.pst, control data: NTPLFLE is 26; the toolbox takes at most 25 "
          "template files.\n"}},
        // A term on a fixed parameter would be dropped from the item's value.
        {"prior term on a fixed parameter",
         "slm",
         "-slm case.pst",
         {{"case.pst", replaced(counts, "2 12 1 1 1\n")},
          {"case.pst", replaced(param, param + "m fixed factor 0.2 0.02 1.0 rough 1.0 0.0 1\n")},
          {"case.pst", replaced("* prior information\n", "* prior information\npi1 1.0 * n + 2.0 * m = 0.5 1.0 pr\n")}},
         {"Error in the control file case.pst, prior information, line 37: prior item pi1 names \"m\", which is "
          "fixed: a prior item takes adjustable parameters only\n"}},
        {"model output file that is the project",
         "slm",
         "-slm case.pst",
         {{"case.pst", replaced("plane.ins plane.otl", "plane.ins plane.prj")}},
         {"Error in the control file case.pst, model input/output, line 34: the model output file plane.prj "
          "is the project file; the toolbox removes every model output file before each model run\n"}},
        // Compared by the file a name leads to: the template was removed.
        {"model output file that is the template under another name",
         "slm",
         "-slm case.pst",
         {{"case.pst", replaced("plane.ins plane.otl", "plane.ins ./plane.tpl")}},
         {"Error in the control file case.pst, model input/output, line 34: the model output file ./plane.tpl "
          "is a template file or model input file; the toolbox removes every model output file before each "
          "model run\n"}},
        {"project file missing",
         "slm",
         "-tr case.pst",
         {{"case.pst", replaced("0.05 plane.prj", "0.05 nothere.prj")}},
         {"Error: the project file \"nothere.prj\" named in the control file case.pst cannot be opened; no "
          "trial was run.\n"}},

        {"log-transformed parameter with a bound of 0",
         "slm",
         "-slm case.pst",
         {{"case.pst", replaced(param, "n log factor 0.1 0.0 0.5 rough 1.0 0.0 1\n")}},
         {"\nThe log transformed parameter n has an input value less than zero!\nProgram terminating.\n",
          "Error in the control file case.pst, parameter data, line 14: parameter n is log-transformed: its "
          "value and both bounds must lie above 0\n"}},
        {"prior term without its \"*\"",
         "slm",
         "-slm case.pst",
         {{"case.pst", replaced(counts, "1 12 1 1 1\n")},
          {"case.pst",
           replaced("* prior information\n", "* prior information\npi1 1.0 n = 0.05 1.0 flows\n")}},
         {"Error reading prior information\n",
          "Error in the control file case.pst, prior information, line 36: "}},

        {"misspelt PARCHGLIM",
         "slm",
         "-slm case.pst",
         {{"case.pst", replaced(param, "n log factr 0.1 0.01 0.5 rough 1.0 0.0 1\n")}},
         {"Error in the control file case.pst, parameter data, line 14: PARCHGLIM \"factr\" of parameter n "
          "must be \"relative\" or \"factor\"\n"}},
        {"negative observation weight",
         "slm",
         "-slm case.pst",
         {{"case.pst", replaced("Q30 1.381 1.0 flows", "Q30 1.381 -1.0 flows")}},
         {"Error in the control file case.pst, observation data, line 23: WEIGHT \"-1.0\" is out of range: "
          "it must be at least 0\n"}},

        // Start values.
        {"initial value outside its bounds",
         "slm",
         "-slm case.pst",
         {{"case.pst", replaced(param, "n log factor 0.6 0.01 0.5 rough 1.0 0.0 1\n")}},
         {"\nThe intial value for the following parameter is outside of its specified bounds: n",
          "\nModify the input control file and try again.\n",
          "Error in the control file case.pst, parameter data, line 14: the initial value 0.6 of parameter n "
          "lies outside its bounds 0.01 to 0.5.\n"}},
        {"no adjustable parameter",
         "slm",
         "-mlsl case.pst",
         {{"case.pst", replaced(param, "n fixed factor 0.1 0.01 0.5 rough 1.0 0.0 1\n")}},
         {"The number of adjustable model parameters is zero. \n",
          "Error in the control file case.pst, parameter data: every one of its 1 parameters is fixed or "
          "tied.\n"}},

        // Template files.
        {"template line without its closing marker",
         "slm",
         "-slm case.pst",
         {{"plane.tpl", replaced("#n       #", "#n       ")}},
         {"Error in the template file plane.tpl, line 2: the parameter space opened at column 17 has no "
          "closing marker '#'.\n"}},
        {"template naming no parameter",
         "slm",
         "-slm case.pst",
         {{"plane.tpl", replaced("#n       #", "#k       #")}},
         {"Error in the template file plane.tpl, line 2: the parameter space at column 17 names \"k\", which "
          "is not a parameter of the control file.\n"}},
        {"template field of three characters",
         "slm",
         "-slm case.pst",
         {{"plane.tpl", replaced("#n       #", "#n#")}},
         {"Error in the template file plane.tpl, line 2: the parameter space of n at column 17 is 3 "
          "characters wide, markers included; its values (initial value 0.1, bounds 0.01 and 0.5) need 7 "
          "to be written to four significant digits.\n"}},
        {"template header",
         "slm",
         "-slm case.pst",
         {{"plane.tpl", replaced("ptf #", "ptx #")}},
         {"plane.tpl is not a valid PEST template file.\n",
          "Error in the template file plane.tpl, line 1: the header must begin \"ptf\" or \"jtf\""}},

        // Instruction files, checked before the first model call.
        {"instruction naming no observation",
         "slm",
         "-slm case.pst",
         {{"plane.ins", replaced("!Q60!", "!Q61!")}},
         {"Error in the instruction file plane.ins, line 13: observation \"Q61\" is not an observation of "
          "the control file case.pst.\n"}},
        {"observation read by no instruction",
         "slm",
         "-slm case.pst",
         {{"plane.ins", replaced("l1 w w !Q60!\n", "")}},
         {"Error in the control file case.pst, observation data, line 29: observation Q60 is read by no "
          "instruction file.\n"}},
        {"observation read twice",
         "slm",
         "-slm case.pst",
         {{"plane.ins", replaced("!Q60!", "!Q55!")}},
         {"Error in the instruction file plane.ins, line 13: observation Q55 is read a second time (first in "
          "plane.ins, line 12).\n"}},
        {"semi-fixed observation",
         "slm",
         "-ms case.pst",
         {{"plane.ins", replaced("!Q10!", "(Q10)1:4")}},
         {"Semi-fixed observations are currently not supported with the calibration toolbox.\n",
          "Error in the instruction file plane.ins, line 3: a semi-fixed observation \"(\" is not "
          "supported\n"}},
        {"line count that is a word",
         "slm",
         "-slm case.pst",
         {{"plane.ins", replaced("l1 w w !Q15!", "lx w w !Q15!")}},
         {"Error in the instruction file plane.ins, line 4: the count of 'l' \"x\" is not a number\n"}},
        // An unknown letter was passed over: "L2" then read every value one
        // line too high and the search ended on a wrong n with status 0.
        {"upper-case line advance",
         "slm",
         "-slm case.pst",
         {{"plane.ins", replaced("l2 w w !Q05!", "L2 w w !Q05!")}},
         {"Error in the instruction file plane.ins, line 2: \"L\" is not an instruction (lN, tN, w, a search "
          "text between markers, !name!, [name]c1:c2 or &)\n"}},
        {"stray text between items",
         "slm",
         "-slm case.pst",
         {{"plane.ins", replaced("l1 w w !Q40!", "l1 w x !Q40!")}},
         {"Error in the instruction file plane.ins, line 9: \"x\" is not an instruction"}},
        {"search text without its closing marker",
         "slm",
         "-slm case.pst",
         {{"plane.ins", replaced("l1 w w !Q15!", "@Q15 !Q15!")}},
         {"Error in the instruction file plane.ins, line 4: the closing character of a search text is "
          "missing\n"}},
        // The next line's marker closed it: the message named line 3 and
        // its "Q" as no instruction.
        {"observation name without its closing marker",
         "slm",
         "-slm case.pst",
         {{"plane.ins", replaced("l2 w w !Q05!", "l2 w w !Q05")}},
         {"Error in the instruction file plane.ins, line 2: the closing character of an observation name is "
          "missing\n"}},
        {"instruction header",
         "slm",
         "-tr case.pst",
         {{"plane.ins", replaced("pif @", "pif")}},
         {"plane.ins is not a valid PEST instruction file.\n",
          "Error in the instruction file plane.ins, line 1: the header must begin \"pif\" or \"jif\""}},
        {"instruction file missing",
         "slm",
         "-slm case.pst",
         {removed("plane.ins")},
         {"Cannot open the instruction file plane.ins\nError in the control file case.pst, model input/output, "
          "line 34: the instruction file plane.ins cannot be opened: No such file or directory.\n"}},

        // Strategy files.
        {"pre-inversion runs beyond the stated limit",
         "slm",
         "-ms case.pst",
         {{"ms.in", whole("4711 2000000000\n")}},
         {"Error in file ms.in, item 2 (pre-inversion runs) \"2000000000\": must lie in [0, 1000000].\n"}},
        {"MLSL tables beyond the stated limit",
         "slm",
         "-mlsl case.pst",
         {{"mlsl.in", whole("10000 0.5 2.0 0.01 Y 4711 10000 4 2 2 0.01\n")}},
         {"Error in file mlsl.in: the MLSL tables of 100000000 samples and 4 local searches of up to 31 "
          "points over 1 parameters would hold 400000248 values, more than the 67108864 a strategy may "
          "hold.\n"}},
        {"trajectory tables beyond the stated limit",
         "slm",
         "-tr case.pst",
         {{"case.pst", replaced("\n30 0.005", "\n100000 0.005")}, {"tr.in", whole("Y 4711 3 1000 5 0.01\n")}},
         {"Error in file tr.in: the trajectory repulsion tables of 3 samples and 1000 local searches of up "
          "to 100001 points over 1 parameters would hold 200002012 values"}},
        {"strategy item that is a word",
         "slm",
         "-tr case.pst",
         {{"tr.in", whole("Y 4711 three 2 5 0.01\n")}},
         {"Error in file tr.in, item 3 (pre-inversion runs) \"three\": is not a number.\n"}},
        {"text after the last strategy item",
         "slm",
         "-ms case.pst",
         {{"ms.in", whole("4711 2 7\n")}},
         {"Error in file ms.in: unexpected text \"7\" after its 2 items.\n"}},
    };
    // The toolbox and strategy cases above are all checked with before_runs. Each must stop on a
    // fault in case.pst, plane.tpl, plane.ins or a strategy file, with no "Run time:" printed and
    // no values.in left. The list that follows holds faults that show only when the model runs:
    // plane.ele removed, n held by no input of plane.prj, and a hotstart overwritten by its own
    // run. Three of those cases expect "Model run 1 of the calibration stopped on an error", so
    // they are checked with after_runs instead.
    expect_variants(cases, before_runs);
    // A strategy whose every sample run fails.
    expect_variants(
        {
            {"MLSL whose every sample fails",
             "slm",
             "-mlsl case.pst",
             {removed("plane.ele")},
             {"Every MLSL sample run failed; no search could start.\n"}},
            // Every run alike: the search ended at once on "all parameters
            // at their limits", status 0, with n = 0.1 as the estimate.
            {"toolbox parameter held by no input",
             "slm",
             "-slm case.pst",
             {{"plane.prj", replaced("MANNING_N       [n]", "MANNING_N       0.07")}},
             {"Error: the adjustable parameter n of the control file case.pst is held by no input that the "
              "project plane.prj read: every model run would run alike. The project reads the values through "
              "REPLACE_PARAMS torva.in and REPLACE_VALS values.in and writes [n] where its value belongs.\n",
              "Model run 1 of the calibration stopped on an error; the search ends.\n"}},
            {"toolbox project without the replacement cards",
             "slm",
             "-ms case.pst",
             {{"plane.prj", replaced("REPLACE_PARAMS  torva.in\nREPLACE_VALS    values.in\n", "")},
              {"plane.prj", replaced("MANNING_N       [n]", "MANNING_N       0.07")}},
             {"Error: the adjustable parameter n of the control file case.pst is held by no input that the "
              "project plane.prj read"}},
            // Each trial wrote the hotstart the next one started from.
            {"toolbox trial writing the hotstart it starts from",
             "slm",
             "-slm case.pst",
             {{"plane.prj", appended("READ_OV_HOTSTART plane.ovh\nWRITE_OV_HOTSTART plane.ovh\n")},
              {"plane.ovh", whole("north: 200.00\nsouth: 0.00\neast: 2000.00\nwest: 0.00\nrows: 1\ncols: 10\n"
                                  "0.01 0.01 0.01 0.01 0.01 0.01 0.01 0.01 0.01 0.01\n")}},
             {"Error: the output of card WRITE_OV_HOTSTART, plane.ovh, is the hotstart the run starts from (card "
              "READ_OV_HOTSTART, ",
              "plane.ovh): every trial of a calibration starts from it, and a trial that replaced it would start "
              "the next from where it ended. Give the output another name.\n",
              "Model run 1 of the calibration stopped on an error; the search ends.\n"}},
        },
        after_runs);
}

} // namespace
