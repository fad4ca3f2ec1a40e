// The command line and the run modes, through the program itself and
// through the parser.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <vector>

#include "core/file_rec.h"
#include "core/program_entry.h"
#include "support/example_copy.h"
#include "support/test_support.h"

using namespace torva_test;

namespace {

// Checks the program's command line in two ways. In process, it hands argument arrays to
// parse_command_line and captures what that prints. Out of process, it runs the built executable
// through a shell in scratch folders and compares exit status, output and the files left behind.
// Expected outputs are built as banner() followed by each case's own text. usage_text must match
// byte for byte what the parser prints for no arguments or for an unknown switch. The one test
// that changes process-wide state, the SIGXFSZ disposition, restores it before making any check.
const char* const usage_text =
    "\nUsage: torva [-option] [inputfile]\n\n where -option is one of:\n      -c = SCE calibration mode "
    "(input file is the calibration control file)\n      -m = Monte Carlo calibration mode (input file "
    "is the calibration control file)\n      -b = batch mode (input file is the batch control file)\n   "
    "   -s = sensitivity mode (input file is the sensitivity control file)\n      -v = display version "
    "information (no project will be run)\n  The c, m, b, and v commands are optional and if not "
    "present the input file is\n treated as the project file\n\n  For the -b option, the command line "
    "should be:\n      torva -b[num_batch] torva_inputfile\n\n  For the -c option, the command line "
    "should be:\n      torva -c sce_inputfile\n\n  For the -m option, the command line should be:\n     "
    " torva -m[num_batch] mc_inputfile\n\n  For the -s option, the command line should be:\n      torva "
    "-s sen_inputfile\n\n  For the -t option (and -tv), the command line should be:\n      torva "
    "-t[v]\n\n  where [num_batch] is the number of batch runs to make, sce_inputfile is the SCE input "
    "file, mc_intputfile is\n  the Monte Carlo input file, and sen_inputfile is the sensitivity input "
    "file.\n\n";

// Runs the program with -h and a file name, and takes everything it prints as the banner. The
// other tests assume this banner opens every other output, so "-h x" must print the banner and
// nothing more.
std::string banner()
{
    std::string out;
    // The exit status is ignored here; only the captured text is used.
    run_command(torva_exe() + " -h x", out);
    return out;
}

// One expected parse: the arguments after the program name, the mode parse_command_line sets, the
// count it returns and the file it stores. The count is -1 for no arguments (the usage is printed)
// and -2 for refused arguments. Otherwise it is the run count, which is 1 for the modes without a
// number.
struct parse_case {
    std::vector<std::string> args; // without the program name
    int mode;
    int count;
    std::string file;
};

} // namespace

TEST(ProgramEntry, ParsesSwitchesInTheirOrder)
{
    // Prefixes are matched longest first. For example, "-msx" is not -ms: it is -m with "sx" as
    // its count, which is refused with -2. A bare "-b" counts 1, while "-b0" and an eleven-digit
    // count are out of range.
    const std::vector<parse_case> cases = {
        {{"run.prj"}, mode_single, 1, "run.prj"},
        {{"-v"}, mode_single, 1, "-v"},           // a lone switch is a project name
        {{"-b3"}, mode_single, 1, "-b3"},
        {{"-v", "x"}, mode_version, 1, ""},
        {{"-s", "c.pst"}, mode_slm, 1, "c.pst"},
        {{"-slm", "c.pst"}, mode_slm, 1, "c.pst"},
        {{"-slm", "c.pst", "/r"}, mode_slm, 1, "c.pst"},
        {{"-sensitivity", "c.pst"}, mode_slm, 1, "c.pst"},
        {{"-ms", "c.pst"}, mode_multistart, 1, "c.pst"},
        {{"-msx", "c.in"}, mode_monte_carlo, -2, ""}, // longer than -ms: Monte Carlo, "sx" no count
        {{"-mls", "c.pst"}, mode_mlsl, 1, "c.pst"},
        {{"-mlsl", "c.pst"}, mode_mlsl, 1, "c.pst"},
        {{"-m20", "mc.in"}, mode_monte_carlo, 20, "mc.in"},
        {{"-t", "c.pst"}, mode_trajrep, 1, "c.pst"},
        {{"-tr", "c.pst"}, mode_trajrep, 1, "c.pst"},
        {{"-c", "sce.in"}, mode_sce, 1, "sce.in"},
        {{"-b3", "p.prj"}, mode_batch, 3, "p.prj"},
        {{"-b", "p.prj"}, mode_batch, 1, "p.prj"},
        {{"-b0", "p.prj"}, mode_batch, -2, ""},
        {{"-b99999999999", "p.prj"}, mode_batch, -2, ""},
        {{"-b3x", "p.prj"}, mode_batch, -2, ""},
        {{"-m-4", "mc.in"}, mode_monte_carlo, -2, ""},
        {{"-h", "p.prj"}, mode_help, 1, "p.prj"},
        {{"run", "%s%d.prj"}, mode_none, -2, ""}, // unknown switch: usage, and a failure
        {{}, mode_none, -1, ""},
        {{""}, mode_single, -2, ""}, // an empty argument names no project file
        {{"-b3", ""}, mode_batch, -2, ""},
        {{"-c", ""}, mode_sce, -2, ""},
    };
    // argv[0] is "torva". The char pointers point into storage, so storage must stay alive and
    // unmodified across the call. That is also why the loop variable is a non-const reference:
    // data() then yields char*.
    for (const auto& c : cases) {
        std::vector<std::string> storage = {"torva"};
        storage.insert(storage.end(), c.args.begin(), c.args.end());
        std::vector<char*> argv;
        for (auto& s : storage) argv.push_back(s.data());
        command_line cmd;
        // The parser reports usage and errors on standard output, so that output is captured for
        // the checks below.
        testing::internal::CaptureStdout();
        const int count = parse_command_line(static_cast<int>(argv.size()), argv.data(), cmd);
        const std::string printed = testing::internal::GetCapturedStdout();
        const std::string label = c.args.empty() ? std::string("(none)") : c.args[0];
        EXPECT_EQ(count, c.count) << label;
        EXPECT_EQ(cmd.mode, c.mode) << label;
        EXPECT_EQ(cmd.file, c.file) << label;
        // Picks the expected text. A refused unknown switch gets the usage plus the not-a-switch
        // error. An empty last argument gets one of two wordings, depending on whether it stood
        // alone or followed a switch. Other refusals are only checked to start with the run-count
        // error, since rfind at 0 tests a prefix. Otherwise the parser prints the usage for -1 and
        // nothing at all.
        if (c.count == -2 && c.mode == mode_none)
            EXPECT_EQ(printed,
                      usage_text + std::string("Error: \"run\" is not a switch: give the project file "
                                               "alone, or a switch and its file.\n"))
                << label;
        else if (c.count == -2 && c.args.back().empty())
            EXPECT_EQ(printed, c.args.size() == 1
                                   ? std::string("Error: no project file name was given: the argument is "
                                                 "empty (torva project.prj).\n")
                                   : "Error: no file name was given after the switch " + c.args[0] +
                                         ": the argument is empty.\n")
                << label;
        else if (c.count == -2)
            EXPECT_EQ(printed.rfind("Error: the run count of the switch " + c.args[0], 0), 0u) << printed;
        else
            EXPECT_EQ(printed, c.count == -1 ? std::string(usage_text) : std::string()) << label;
    }
}

TEST(ProgramEntry, UsageVersionAndHelpTexts)
{
    std::string out;
    // With no arguments the program exits 0 and prints the banner and then the usage.
    EXPECT_EQ(run_command(torva_exe(), out), 0);
    const std::string b = banner();
    // Only the start and the end of the banner are fixed; the thread count between them depends on
    // the machine.
    EXPECT_EQ(b.rfind("Parallel version of TORVA (6.1 ) with SCE (OpenMP), ", 0), 0u) << b;
    EXPECT_EQ(b.substr(b.size() - std::string(" total threads.\n").size()), " total threads.\n");
    EXPECT_EQ(out, b + usage_text);

    EXPECT_EQ(run_command(torva_exe() + " -v x", out), 0);
    // -v prints the banner and then the version block, which is followed by more text that is only
    // searched for.
    EXPECT_EQ(out.rfind(b + "\n    -- TORVA version 6.10  --\n \n", 0), 0u) << out;
    EXPECT_NE(out.find("Intended for use with VKS Version 9.0 or higher\n \n"), std::string::npos);

    // An unknown switch exits 1 and appends its own error line after the usage.
    EXPECT_EQ(run_command(torva_exe() + " -unknown x", out), 1);
    EXPECT_EQ(out, b + usage_text + "Error: unknown switch -unknown.\n");
}

TEST(ProgramEntry, CalibrationModesStopOnMissingFilesOrSayTheyAreNotAvailable)
{
    scratch_dir dir("modes"); // the toolbox writes torva.in before it opens its control file
    // The path the program reports is the absolute one inside the scratch folder, not the bare
    // name given.
    const std::string looked = "  Looked for: " + dir.file("control.in") + "\n";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"-c", "Error getting new filename from control.in\n" + looked + "Can't open SCE input file control.in\n"
               "Error: unable to open the observation file for reading or problem while reading it.\n"
               "Attempted to read file: \n"},
         {"-m5", "Error getting new filename from control.in\n" + looked +
                    "Error: the Monte Carlo input file control.in cannot be opened.\nError: unable to read the input "
                    "monte carlo file.\n"},
        {"-slm", "\nUsing the (Secant) Levenberg-Marquardt local search method,\n"
                 "as implemented directly in TORVA, to calibrate the current TORVA model.\n"},
        {"-ms", "\nUsing the multistart stochastic global optimization method,\n"
                "as implemented directly in TORVA, to calibrate the current TORVA model.\n"
                "Multistart uses the (Secant) Levenberg-Marquardt local search method,\n"
                "as implemented directly in TORVA, for local search.\n\n"
                "Cannot open the file ms.in in the working folder.\n"},
        {"-tr", "\nUsing the trajectory repulsion stochastic global optimization method,\n"
                "as implemented directly in TORVA, to calibrate the current TORVA model.\n"
                "Trajectory repulsion uses the (Secant) Levenberg-Marquardt local search method,\n"
                "as implemented directly in TORVA, for local search.\n\n"
                "Cannot open the file tr.in in the working folder.\n"},
        {"-mlsl", "\nUsing the Multi Level Single Linkage (MLSL) stochastic global optimization method,\n"
                  "as implemented directly in TORVA, to calibrate the current TORVA model.\n"
                  "MLSL uses the (Secant) Levenberg-Marquardt local search method,\n"
                  "as implemented directly in TORVA, for local search.\n\n"
                  "Cannot open the file mlsl.in in the working folder.\n"},
    };
    const std::string b = banner();
    for (const auto& c : cases) {
        std::string out;
        // Each mode runs where control.in does not exist and must exit 1, with output that is
        // exactly the banner followed by the case's text.
        EXPECT_EQ(run_command("cd " + dir.path() + " && " + torva_exe() + " " + c.first + " control.in", out), 1);
        EXPECT_EQ(out, b + c.second) << c.first;
    }
}

TEST(ProgramEntry, MissingProjectReportsAndStillWritesTheRunTime)
{
    scratch_dir dir("missing");
    std::string out;
    // Standard error is merged so that messages on either stream can be searched.
    const int rc = run_command("cd " + dir.path() + " && " + torva_exe() + " missing.prj 2>&1", out);
    EXPECT_EQ(rc, 1);
    EXPECT_NE(out.find("reading run parameters from project file: missing.prj\n"), std::string::npos);
    EXPECT_NE(out.find("Error opening project file named: missing.prj\n"), std::string::npos);
    EXPECT_NE(out.find("\nError: The specified project file was not found.\n"), std::string::npos);
    EXPECT_EQ(out.find("Running...."), std::string::npos);
    // The timing file is written even when the project is missing: a single line beginning "total
    // time (s): ".
    const std::string t = read_file(dir.file("out_time.out"));
    EXPECT_EQ(t.rfind("total time (s): ", 0), 0u);
    EXPECT_EQ(t.back(), '\n');
}

TEST(ProgramEntry, BatchNumbersItsRuns)
{
    scratch_dir dir("batch");
    std::string out;
    // The three runs get the prefixes 0000 to 0002, so exactly three timing files appear and none
    // without a prefix.
    EXPECT_EQ(run_command("cd " + dir.path() + " && " + torva_exe() + " -b3 missing.prj 2>&1", out), 1);
    EXPECT_NE(out.find("TORVA is running in batch mode, and is running 3 runs...\n"), std::string::npos);
    for (const char* name : {"0000_out_time.out", "0001_out_time.out", "0002_out_time.out"})
        EXPECT_TRUE(file_exists(dir.file(name))) << name;
    EXPECT_FALSE(file_exists(dir.file("0003_out_time.out")));
    EXPECT_FALSE(file_exists(dir.file("out_time.out")));
    // Each run that stopped is named, then all of them at the end.
    for (const char* run : {"0000", "0001", "0002"})
        EXPECT_NE(out.find(std::string("Error: batch run ") + run + " (its outputs named " + run +
                           "_...) stopped on an error.\n"),
                  std::string::npos)
            << out;
    // The closing summary lists every failed run, in run order.
    EXPECT_NE(out.find("Error: of the 3 batch runs, these stopped on an error: 0000, 0001, 0002.\n"),
              std::string::npos)
        << out;

    // A run count below 1, or one that does not fit, is refused before any run.
    scratch_dir none("batch0");
    // 2147483647 is the largest int. Both switches are refused before batch mode is announced, and
    // the folder stays empty (checked below).
    for (const char* sw : {"-b0", "-b99999999999"}) {
        EXPECT_EQ(run_command("cd " + none.path() + " && " + torva_exe() + " " + sw + " missing.prj", out), 1);
        EXPECT_NE(out.find(std::string("Error: the run count of the switch ") + sw +
                           " is out of range; give a whole number from 1 to 2147483647.\n"),
                  std::string::npos)
            << out;
        EXPECT_EQ(out.find("batch mode"), std::string::npos);
    }
    EXPECT_TRUE(std::filesystem::is_empty(none.path()));

    // A second project file after the switch's one was dropped: the runs
    // went on the first alone.
    for (const char* sw : {"-b2", "-m2", "-c"}) {
        // A second project name is refused for batch, Monte Carlo and SCE alike, and nothing is
        // written.
        EXPECT_EQ(run_command("cd " + none.path() + " && " + torva_exe() + " " + sw + " a.prj b.prj", out), 1);
        EXPECT_NE(out.find(std::string("Error: the switch ") + sw + " takes one project file; \"b.prj\" follows it.\n"),
                  std::string::npos)
            << out;
    }
    EXPECT_TRUE(std::filesystem::is_empty(none.path()));
}

// The toolbox takes "/r" alone after its control file: a "/R" was
// dropped, and the search began anew over the record and the restart file
// of the search it was to resume.
TEST(ProgramEntry, TheToolboxTakesOnlyAResumeAfterItsControlFile)
{
    std::string out;
    scratch_dir none("toolbox_words");
    // One refused command line, and the error text its output must contain.
    struct toolbox_case {
        const char* args;
        const char* message;
    };
    const toolbox_case toolbox[] = {
        {"-slm case.pst /R", "Error: the switch -slm takes a control file and, to resume a search, /r; "
                             "\"/R\" follows the control file.\n"},
        {"-ms case.pst restart", "Error: the switch -ms takes a control file and, to resume a search, /r; "
                                 "\"restart\" follows the control file.\n"},
        {"-slm case.pst /r /r", "Error: the switch -slm takes a control file and, to resume a search, /r; "
                                "\"/r\" follows /r.\n"},
    };
    for (const toolbox_case& c : toolbox) {
        EXPECT_EQ(run_command("cd " + none.path() + " && " + torva_exe() + " " + c.args, out), 1) << c.args;
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
    }
    EXPECT_TRUE(std::filesystem::is_empty(none.path()));
}

TEST(ProgramEntry, FileNameWithPercentIsUsedLiterally)
{
    scratch_dir dir("percent");
    std::string out;
    // The single quotes make the shell pass %s%d.prj unchanged, and the program must echo it with
    // the percent signs intact.
    run_command("cd " + dir.path() + " && " + torva_exe() + " '%s%d.prj'", out);
    EXPECT_NE(out.find("reading run parameters from project file: %s%d.prj\n"), std::string::npos);
}

TEST(ProgramEntry, WebModeWrapsTheOutputAndEchoesTheRequest)
{
    scratch_dir dir("web");
    const std::string link = dir.file("torva_web");
    // The executable is reached through a link named torva_web, and under that name the program
    // writes its page wrapping around everything it prints.
    std::filesystem::create_symlink(torva_exe(), link);
    const std::string page_head = std::string("Content-Type:text/text;charset=iso-8859-1\r\n\n") +
                                  "<title>TORVA Test Case</title><body><P> Web version of TORVA (6.1 ) "
                                  "with SCE starting...</P><P>";
    std::string out;
    // A CONTENT_LENGTH of 8 reads only "name=val" from the request; the rest of the input is left
    // unread.
    EXPECT_EQ(run_command("printf 'name=value&more\\nsecond line\\n' | CONTENT_LENGTH=8 " + link, out), 0);
    EXPECT_EQ(out, page_head + "name=val" + usage_text + "</P></body>\n");

    // The request is echoed as text: its markup never reaches the page as markup.
    EXPECT_EQ(
        run_command("printf '<script>alert(\"x\")</script>&b=\\047' | CONTENT_LENGTH=31 " + link + " -h x",
                    out),
        0);
    // The 31 bytes are the whole request. The characters <, >, ", & and ' become entities, and -h
    // x adds nothing after the echoed request.
    EXPECT_EQ(out,
              page_head + "&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt;&amp;b=&#39;" + "</P></body>\n");

    // A length that is not a number, one longer than the input sent (2000 against 3 bytes), and a
    // missing length all give the same error page, still with exit 0.
    EXPECT_EQ(run_command("printf 'abc' | CONTENT_LENGTH=12x " + link + " -h x", out), 0);
    EXPECT_EQ(out, page_head + "<P>Error in invocation - wrong FORM probably." + "</P></body>\n");

    EXPECT_EQ(run_command("printf 'abc' | CONTENT_LENGTH=2000 " + link + " -h x", out), 0);
    EXPECT_EQ(out, page_head + "<P>Error in invocation - wrong FORM probably." + "</P></body>\n");

    EXPECT_EQ(run_command("printf 'abc' | env -u CONTENT_LENGTH " + link + " -h x", out), 0);
    EXPECT_EQ(out, page_head + "<P>Error in invocation - wrong FORM probably." + "</P></body>\n");
}

// A user's file size limit (`ulimit -f`) reached mid-run is a full disk:
// the run stops naming the file, with status 1. The system's default for
// such a write is to kill the program, without a word and with status 153.
TEST(ProgramEntry, AFileSizeLimitStopsTheRunNamingTheFile)
{
    scratch_dir dir("fsize");
    const std::string project = write_tiny_project(dir.path(), "");
    std::string text = read_file(project);
    // "TOT_TIME 30\n" is 12 characters long, and raising it to 3000 makes the hydrograph large
    // enough to reach the limit.
    text.replace(text.find("TOT_TIME 30\n"), 12, "TOT_TIME 3000\n"); // some 90 kB of hydrograph
    write_file(project, text);
    // The limit's signal as a user's shell leaves it (a test may have it ignored).
    void (*const earlier)(int) = std::signal(SIGXFSZ, SIG_DFL);
    std::string out;
    // ulimit -f 16 counts shell blocks. exec makes the shell's status the program's own.
    const int rc =
        run_command("cd " + dir.path() + " && ulimit -f 16 && exec " + torva_exe() + " p.prj 2>&1", out);
    // The earlier disposition is restored before the checks, so a failing EXPECT cannot leave it
    // changed.
    std::signal(SIGXFSZ, earlier);
    // Only the last 400 characters are shown, because the run's output is long.
    EXPECT_EQ(rc, 1) << out.substr(out.size() > 400 ? out.size() - 400 : 0);
    EXPECT_NE(out.find("Error: writing to the file " + dir.file("run.otl") + " failed: File too large.\n"),
              std::string::npos)
        << out.substr(out.size() > 400 ? out.size() - 400 : 0);
}

// The messages are the run's log: one that could not all be written (the
// disk holding it full, or the output closed) fails the run, said on the
// error output, though every output file is whole. examples/tiny prints
// some 13 kB over its 180 steps; its outputs take under 4 kB each (the
// shell's limit is in blocks of 512 or 1024 bytes).
TEST(ProgramEntry, ALogThatCannotBeWrittenFailsTheRun)
{
    scratch_dir dir("log");
    copy_example(std::string(TORVA_EXAMPLES) + "/tiny", dir.path());
    // Inside the subshell, XFSZ is ignored, so a write past the limit fails with an error instead
    // of killing the program. The parenthesis closes after the redirect, so the limit and the
    // redirect apply to standard output, while 2>&1 outside collects standard error.
    const std::string run =
        "cd " + dir.path() + " && (trap '' XFSZ; ulimit -f 12; exec " + torva_exe() + " tiny.prj";
    std::string whole, out;
    // A run without the limit gives the reference log and the reference summary.
    ASSERT_EQ(run_command("cd " + dir.path() + " && " + torva_exe() + " tiny.prj > whole.log", whole), 0);
    const std::string summary = read_file(dir.file("tiny.sum"));
    const std::string message =
        "Error: the program's messages could not all be written to its standard output";
    // The first case cuts the log at the limit; the second starts the program with standard output
    // closed.
    for (const std::string redirect : {"> cut.log", ">&-"}) {
        // Removing the summary first proves that the failing run wrote it again, and wrote it
        // whole.
        std::filesystem::remove(dir.file("tiny.sum"));
        EXPECT_EQ(run_command(run + " " + redirect + ") 2>&1", out), 1) << redirect;
        // The error about standard output must be the first thing on standard error.
        EXPECT_EQ(out.rfind(message, 0), 0u) << redirect << ": " << out;
        EXPECT_EQ(read_file(dir.file("tiny.sum")), summary) << redirect;
    }
    // The cut log must be shorter than the full one, which shows the limit was actually reached.
    EXPECT_LT(std::filesystem::file_size(dir.file("cut.log")),
              std::filesystem::file_size(dir.file("whole.log")));
}
