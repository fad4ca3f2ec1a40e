#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "calibration/pest_control.h"
#include "core/text_parse.h"
#include "input/replace_params.h"
#include "support/test_support.h"

namespace
{

using torva_test::read_file;
using torva_test::write_file;

// Runs a test inside a scratch folder (the toolbox writes to the working
// folder) and returns to the old one afterwards.
struct in_folder {
    std::string old;
    explicit in_folder(const std::string& path)
    {
        char buf[4096];
        old = getcwd(buf, sizeof buf) ? buf : ".";
        EXPECT_EQ(chdir(path.c_str()), 0);
    }
    ~in_folder() { static_cast<void>(chdir(old.c_str())); }
};

std::string fixture(const std::string& name)
{
    return read_file(std::string(TORVA_TEST_DATA) + "/slm/" + name);
}

// Reads a control file given as text; returns the result and the screen.
int read_control(const std::string& text, pest_control& pc, std::string& screen,
                 const char* name = "case.pst")
{
    write_file(name, text);
    std::vector<std::string> words{"torva", "-slm", name};
    std::vector<char*> argv;
    for (auto& w : words)
        argv.push_back(w.data());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int rc = ReadControlFile(pc, 3, argv.data());
    screen = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    return rc;
}

std::string replace_once(std::string s, const std::string& from, const std::string& to)
{
    const std::size_t at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return s.replace(at, from.size(), to);
}

struct SlmControl : testing::Test {
    torva_test::scratch_dir dir{"slm_control"};
    in_folder here{dir.path()};
};

TEST_F(SlmControl, ReadsEveryItemAndWritesTheReplacementList)
{
    pest_control pc;
    std::string screen;
    ASSERT_EQ(read_control(fixture("case.pst"), pc, screen), 0) << screen;
    EXPECT_EQ(pc.restart_word, "restart");
    EXPECT_EQ(pc.mode, "estimation");
    EXPECT_EQ(pc.npar, 3);
    EXPECT_EQ(pc.nobs, 2);
    EXPECT_DOUBLE_EQ(pc.lambda, 5.0);
    EXPECT_EQ(pc.numlam, 10);
    EXPECT_EQ(pc.noptmax, 30);
    EXPECT_EQ(pc.method, 1);
    EXPECT_EQ(pc.cyclic_columns, 2);
    EXPECT_DOUBLE_EQ(pc.critical_distance, 0.05);
    EXPECT_EQ(pc.project_file, "plane.prj");
    EXPECT_TRUE(pc.has_svd);
    EXPECT_EQ(pc.param_groups[1].forcen, "switch");
    EXPECT_EQ(pc.param_groups[1].dermthd, "parabolic");
    // Log parameters are held as base-10 logarithms, bounds included.
    EXPECT_NEAR(pc.params[1].value, std::log10(2.0), 1e-15);
    EXPECT_NEAR(pc.params[1].lower, -1.0, 1e-15);
    EXPECT_NEAR(pc.params[1].upper, 1.0, 1e-15);
    EXPECT_DOUBLE_EQ(pc.params[2].value, 0.05);
    EXPECT_EQ(pc.params[3].own_name, "KT");
    EXPECT_EQ(pc.params[3].parent_name, "KS");
    EXPECT_EQ(pc.obs[2].name, "Q2");
    EXPECT_DOUBLE_EQ(pc.obs[2].weight, 2.0);
    EXPECT_EQ(pc.post_run_batch, "post.bat");
    EXPECT_EQ(pc.templates[1].template_file, "plane.tpl");
    EXPECT_EQ(pc.instructions[1].model_file, "out.txt");
    // pi1 1.0 * KS - 2.0 * log(N) = 0.5 1.0 regul
    const pest_prior& pr = pc.priors[1];
    EXPECT_EQ(pr.label, "pi1");
    ASSERT_EQ(pr.terms, 2);
    EXPECT_DOUBLE_EQ(pr.coefficient[1], 1.0);
    EXPECT_DOUBLE_EQ(pr.coefficient[2], -2.0);
    EXPECT_EQ(pr.param_names[1], "KS");
    EXPECT_EQ(pr.param_names[2], "N");
    EXPECT_DOUBLE_EQ(pr.provided, 0.5);
    EXPECT_DOUBLE_EQ(pr.weight, 1.0);
    EXPECT_EQ(pr.group, "regul");
    EXPECT_FALSE(pc.has_regularisation);
    EXPECT_EQ(read_file("torva.in"), "3\n[KS] \"%16.8lf\"\n[N] \"%16.8lf\"\n[KT] \"%16.8lf\"\n");
}

// A parameter reaches the model with seven significant digits or more,
// whatever its size: with eight decimals 1e-07 and its derivative step
// 1.01e-07 both arrived as 0.00000010, and the parameter had "no effect".
TEST_F(SlmControl, ReplacementListKeepsTheDigitsOfSmallParameters)
{
    std::string text = fixture("case.pst");
    text = replace_once(text, "KS log factor 2.0 0.1 10.0", "KS log factor 1.0E-07 2.0E-08 1.0E-04");
    text = replace_once(text, "N none relative 0.05 0.01 0.2", "N none relative 0.0 -0.5 0.002");
    pest_control pc;
    std::string screen;
    ASSERT_EQ(read_control(text, pc, screen), 0) << screen;
    EXPECT_EQ(read_file("torva.in"), "3\n[KS] \"%22.14lf\"\n[N] \"%17.9lf\"\n[KT] \"%16.8lf\"\n");
    // The values a derivative run writes reach an input line apart, as the
    // model's own list and values readers substitute them.
    write_file("values.in", "1.0100000E-07 2.0200000E-03 4.0400000E+00 ");
    ASSERT_EQ(read_replace_params("torva.in"), 0);
    ASSERT_EQ(read_replace_values("values.in"), 0);
    const std::string line = replaced_quietly("[KS] [N] [KT]");
    free_replace_params();
    replace_on = 0;
    std::string_view view(line);
    for (const double expected : {1.01e-7, 2.02e-3, 4.04}) {
        double got = 0.0;
        ASSERT_EQ(pop_double_strict(view, got), num_status::ok) << line;
        EXPECT_NEAR(got / expected, 1.0, 5e-7) << line;
    }
}

TEST_F(SlmControl, SingularValueSectionIsOptional)
{
    const std::string with = fixture("case.pst");
    const std::string without = replace_once(with, "* singular value decomposition\n1\n10 5e-7\n0\n", "");
    pest_control a, b;
    std::string screen;
    ASSERT_EQ(read_control(with, a, screen), 0) << screen;
    const std::string list_a = read_file("torva.in");
    ASSERT_EQ(read_control(without, b, screen), 0) << screen;
    EXPECT_FALSE(b.has_svd);
    EXPECT_EQ(read_file("torva.in"), list_a);
    EXPECT_EQ(b.params[2].name, a.params[2].name);
    EXPECT_EQ(b.priors[1].group, a.priors[1].group);
    EXPECT_DOUBLE_EQ(b.obs[1].measured, a.obs[1].measured);
}

TEST_F(SlmControl, NameWithoutDotGetsPstAppended)
{
    write_file("case.pst", fixture("case.pst"));
    std::vector<std::string> words{"torva", "-slm", "case"};
    char* argv[] = {words[0].data(), words[1].data(), words[2].data()};
    pest_control pc;
    testing::internal::CaptureStdout();
    EXPECT_EQ(ReadControlFile(pc, 3, argv), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(pc.npar, 3);
}

TEST_F(SlmControl, RegularisationSectionIsReadWhenPresent)
{
    std::string text = replace_once(fixture("case.pst"), "restart estimation", "norestart regularisation");
    pest_control pc;
    std::string screen;
    EXPECT_EQ(read_control(text, pc, screen), 1);
    EXPECT_NE(screen.find("regularisation, line"), std::string::npos) << screen;
    text += "* regularisation\n1.0 1.05 0.1\n1.0 1e-10 1e10\n1.3 1e-2\n";
    ASSERT_EQ(read_control(text, pc, screen), 0) << screen;
    EXPECT_TRUE(pc.has_regularisation);
    EXPECT_DOUBLE_EQ(pc.phimaccept, 1.05);
    EXPECT_DOUBLE_EQ(pc.wftol, 1e-2);
    EXPECT_DOUBLE_EQ(pc.weight_factor, 1.0);
}

// Bad input: each case gets a message and result 1.
TEST_F(SlmControl, RefusesBadInputWithAMessage)
{
    const std::string good = fixture("case.pst");
    const std::string long_name(100, 'a');
    struct bad_case {
        std::string from, to, message;
    } cases[] = {
        {"KS log factor 2.0 0.1", "KS log factor 2.0 0.0",
         "\nThe log transformed parameter KS has an input value less than zero!\nProgram terminating.\n"},
        {"1.0 * KS", "1.0 KS", "Error reading prior information\n"},
        {"3 2 1 1 1", "3 two 1 1 1", "control data, line 4: NOBS \"two\" is not a number"},
        {"3 2 1 1 1", "3 2.5 1 1 1", "control data, line 4: NOBS \"2.5\" is not a whole number"},
        {"Q2 3.5 2.0 flows", "Q2 3.5x 2.0 flows",
         "observation data, line 26: OBSVAL \"3.5x\" is not a number"},
        {"Q2 3.5 2.0 flows\n", "Q2 3.5 2.0\n", "observation data, line 26: OBGNME is missing"},
        {"pre.bat post.bat", "pre.bat " + long_name,
         "post-run batch file \"" + long_name + "\" is longer than 99"},
        {"* observation groups", "observation groups", "expected the section header beginning with \"*\""},
        {"1 0 0.9 2 0.05 plane.prj", "2 0 0.9 2 0.05 plane.prj", "method \"2\" is out of range"},
        // A stopping count of 0 ends a search before its first iteration.
        {"30 0.01 3 3 0.01 3", "30 0.01 0 3 0.01 3",
         "control data, line 9: NPHISTP \"0\" is out of range: with NOPTMAX 1 or more it must be at least 1"},
        {"30 0.01 3 3 0.01 3", "30 0.01 3 0 0.01 3", "control data, line 9: NPHINORED \"0\" is out of range"},
        {"30 0.01 3 3 0.01 3", "30 0.01 3 3 0.01 0", "control data, line 9: NRELPAR \"0\" is out of range"},
    };
    for (const bad_case& c : cases) {
        pest_control pc;
        std::string screen;
        EXPECT_EQ(read_control(replace_once(good, c.from, c.to), pc, screen), 1) << c.to;
        EXPECT_NE(screen.find(c.message), std::string::npos) << c.to << "\n" << screen;
    }
    pest_control pc;
    std::string screen;
    // Without iterations the stopping tests never run, and 0 stands.
    EXPECT_EQ(read_control(replace_once(good, "30 0.01 3 3 0.01 3", "0 0.01 0 0 0.01 0"), pc, screen), 0)
        << screen;
    EXPECT_EQ(read_control(good.substr(0, good.find("* parameter data")), pc, screen), 1);
    EXPECT_NE(screen.find("parameter data, line 17: the section header is missing"), std::string::npos)
        << screen;
}

TEST_F(SlmControl, MissingControlFileIsReported)
{
    std::vector<std::string> words{"torva", "-slm", "absent.pst"};
    char* argv[] = {words[0].data(), words[1].data(), words[2].data()};
    pest_control pc;
    testing::internal::CaptureStderr();
    EXPECT_EQ(ReadControlFile(pc, 3, argv), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Cannot open absent.pst \n");
    EXPECT_EQ(read_file("torva.in"), "");
}

} // namespace

namespace
{

struct SlmInstructions : testing::Test {
    torva_test::scratch_dir dir{"slm_ins"};
    in_folder here{dir.path()};
    pest_control pc;
    pest_handles handles;

    void SetUp() override
    {
        pc.nobs = 4;
        pc.obs.assign(5, pest_obs());
        const char* names[] = {"", "Q1", "Q2", "qX", "Q4"};
        for (int i = 1; i <= 4; ++i)
            pc.obs[i].name = names[i];
        pc.ninsfle = 1;
        pc.instructions.assign(2, pest_instruction{"out.ins", "out.txt"});
    }
    void TearDown() override { CloseInstructionFiles(pc, handles); }

    // Runs the instruction text over the output text into slot 1; returns
    // the result and the screen.
    int run(const std::string& ins, const std::string& out, std::string& screen)
    {
        write_file("out.ins", ins);
        write_file("out.txt", out);
        CloseInstructionFiles(pc, handles);
        EXPECT_EQ(OpenInstructionFiles(pc, handles), 0);
        testing::internal::CaptureStdout();
        const int rc = ReadModelOutput(pc, 1, 1, handles);
        screen = testing::internal::GetCapturedStdout();
        return rc;
    }
    double sim(int i) const { return pc.obs[i].simulated[1]; }
};

TEST_F(SlmInstructions, LineWordAndObservationItems)
{
    std::string screen;
    ASSERT_EQ(run("pif @\nl1 !Q1!\nl1 w !Q2!\n", "   12.5  7.0\na 3.25\n", screen), 0) << screen;
    EXPECT_DOUBLE_EQ(sim(1), 12.5);
    EXPECT_DOUBLE_EQ(sim(2), 3.25);
    // l2 skips a line; t moves from the cursor, not to a column; a '!'
    // value stops at the first character that cannot form a number.
    ASSERT_EQ(run("pif @\nl2 t5 !Q1!\nl1 !Q2! t1 !Q4!\n", "skip\nab   -1.5e2x\n12.5,3\n", screen), 0)
        << screen;
    EXPECT_DOUBLE_EQ(sim(1), -150.0);
    EXPECT_DOUBLE_EQ(sim(2), 12.5);
    EXPECT_DOUBLE_EQ(sim(4), 3.0);
}

TEST_F(SlmInstructions, MarkersAndFixedObservations)
{
    std::string screen;
    ASSERT_EQ(run("pif #\n#FLOW# !Q1! #peak=# !Q2!\nl1 [Q4]3:8\n",
                  "time 1\nrun FLOW 4.5 and peak= 9.25\n  17.75\n", screen),
              0)
        << screen;
    EXPECT_DOUBLE_EQ(sim(1), 4.5);
    EXPECT_DOUBLE_EQ(sim(2), 9.25);
    EXPECT_DOUBLE_EQ(sim(4), 17.75);
    // A fixed observation that ends its line keeps the following lines in step.
    ASSERT_EQ(run("pif #\nl1 [Q1]1:6\nl1 [Q2]1:6\n", "  1.5  \n  2.5\n", screen), 0) << screen;
    EXPECT_DOUBLE_EQ(sim(1), 1.5);
    EXPECT_DOUBLE_EQ(sim(2), 2.5);
    // The value is the text of columns c1 to c2 of its line, counted from
    // the line start: fields that touch are read apart, two fixed
    // observations share a line, and more text after the columns leaves
    // the next instruction line on the next output line.
    const struct fixed_case {
        const char* ins;
        const char* out;
        double q1, q2;
    } fixed_cases[] = {
        {"pif #\nl1 [Q1]1:8 [Q2]9:15\n", "    5.25123.456\n", 5.25, 123.456},
        {"pif #\nl1 w [Q2]9:15 [Q1]1:8\n", "    5.25123.456\n", 5.25, 123.456},
        {"pif #\nl1 [Q1]1:4\nl1 !Q2!\n", " 1.5 7.0\n 2.5\n", 1.5, 2.5},
        {"pif #\nl1 [Q1]2:3\nl1 [Q2]1:9\n", " 15 7.0\n 2.5\n", 15.0, 2.5},
        // The last line without a line end: the columns that come to its
        // end left the cursor at the end of the output, and the second
        // observation was refused as lying past the end of its line.
        {"pif #\nl1 [Q2]9:15 [Q1]1:8\n", "    5.25123.456", 5.25, 123.456},
    };
    for (const fixed_case& c : fixed_cases) {
        ASSERT_EQ(run(c.ins, c.out, screen), 0) << c.ins << screen;
        EXPECT_DOUBLE_EQ(sim(1), c.q1) << c.ins;
        EXPECT_DOUBLE_EQ(sim(2), c.q2) << c.ins;
    }
}

// lN after an item on its instruction line moves N lines down from the
// line that item left the cursor on, to the line's start; before any item
// of its line it counts the line the line end moved to as its first. Such
// an l1 stayed on the item's line (and l2 moved one line), so the search's
// own line or the last value's was read again, and every later instruction
// line read one output line early.
TEST_F(SlmInstructions, LineAdvanceAfterAnItemMovesFromItsLine)
{
    const struct advance_case {
        const char* ins;
        const char* out;
        double q1, q2;
    } cases[] = {
        {"pif #\n#FLOW# l1 !Q1!\nl1 !Q2!\n", "FLOW 9.9\n 4.5\n 6.5\n", 4.5, 6.5},
        {"pif #\n#FLOW# l2 !Q1!\n", "FLOW 9.9\n 4.5\n 6.5\n", 6.5, 0.0},
        {"pif #\nl1 [Q1]1:4 l1 [Q2]1:4\n", " 1.5\n 2.5\n", 1.5, 2.5},
        {"pif #\nl2 !Q1! l1 w !Q2!\n", "x\n 1.5\na 2.5\n", 1.5, 2.5},
    };
    for (const advance_case& c : cases) {
        std::string screen;
        pc.obs[1].simulated[1] = pc.obs[2].simulated[1] = 0.0;
        ASSERT_EQ(run(c.ins, c.out, screen), 0) << c.ins << screen;
        EXPECT_DOUBLE_EQ(sim(1), c.q1) << c.ins;
        EXPECT_DOUBLE_EQ(sim(2), c.q2) << c.ins;
    }
    std::string screen;
    EXPECT_EQ(run("pif #\n#FLOW# l1 !Q1!\n", "FLOW 9.9\n", screen), 1);
    EXPECT_EQ(screen,
              "Error in the instruction file out.ins, line 2, over out.txt: an 'l' item reads past the end "
              "of the output\n");
}

TEST_F(SlmInstructions, NameMatchesAsWrittenLowerOrUpperCase)
{
    std::string screen;
    pc.obs[1].name = "q1";
    pc.obs[2].name = "Q2";
    pc.obs[3].name = "qX";
    pc.obs[3].simulated[1] = -7.0;
    ASSERT_EQ(run("pif @\nl1 !Q1! !q2! !Qx!\n", "1 2 3\n", screen), 1);
    EXPECT_DOUBLE_EQ(sim(1), 1.0);
    EXPECT_DOUBLE_EQ(sim(2), 2.0);
    // Qx matches neither qx nor QX here: the run stops, nothing is stored.
    EXPECT_DOUBLE_EQ(sim(3), -7.0);
    EXPECT_EQ(screen,
              "Error in the instruction file out.ins, line 2, over out.txt: observation \"Qx\" is not an "
              "observation of the control file\n");
}

TEST_F(SlmInstructions, FaultsStopWithAMessage)
{
    struct bad_case {
        std::string ins, out, message;
    } cases[] = {
        {"ptf @\nl1 !Q1!\n", "1\n",
         "\nout.ins is not a valid PEST instruction file.\n\nError in the instruction file out.ins, line 1: "
         "the "
         "header must begin \"pif\" or \"jif\" and give the marker as its fifth character.\n"},
        {"pif @\n@none@ !Q1!\n", "1\n2\n",
         "Error in the instruction file out.ins, line 2, over out.txt: the search text \"none\" is not "
         "found\n"},
        {"pif @\nl1 [Q1]5:3\n", "1\n",
         "Error in the instruction file out.ins, line 2, over out.txt: the columns of observation Q1 \"5:3\" are "
         "not two whole numbers c1:c2 with 1 <= c1 <= c2\n"},
        {"pif @\nl1 [Q1]5:8\n", "1.5\n",
         "Error in the instruction file out.ins, line 2, over out.txt: the columns of observation Q1 lie past "
         "the end of its line\n"},
        {"pif @\nl3 !Q1!\n", "1\n2\n",
         "Error in the instruction file out.ins, line 2, over out.txt: an 'l' item reads past the end of the "
         "output\n"},
        {"pif @\nl1 !Q1!\n", "abc\n",
         "Error in the instruction file out.ins, line 2, over out.txt: the value of observation Q1 \"\" is "
         "missing\n"},
        // A 't' or 'w' does not run on into the next line, whose text was
        // read as this line's value.
        {"pif @\nl1 t5 !Q1!\n", "1.0\n2.0\n",
         "Error in the instruction file out.ins, line 2, over out.txt: a 't' item moves past the end of its "
         "line\n"},
        {"pif @\nl1 w w !Q1!\n", " 1.0\n2.0\n",
         "Error in the instruction file out.ins, line 2, over out.txt: the value of observation Q1 \"\" is "
         "missing\n"},
        // A D exponent was read as its mantissa: 1.0D+03 gave 1.0.
        {"pif @\nl1 !Q1!\n", "1.0D+03\n",
         "Error in the instruction file out.ins, line 2, over out.txt: the value of observation Q1 \"1.0D+...\" "
         "has a D exponent, which is not read: write its exponent with E\n"},
        {"pif @\nl1 (Q1)1:4\n", "1\n",
         "Semi-fixed observations are currently not supported with the calibration toolbox.\n"
         "Modify the instruction file(s) accordingly and rerun the toolbox.\n"
         "Error in the instruction file out.ins, line 2, over out.txt: a semi-fixed observation \"(\" is not "
         "supported\n"},
    };
    for (const bad_case& c : cases) {
        std::string screen;
        EXPECT_EQ(run(c.ins, c.out, screen), 1) << c.ins;
        EXPECT_EQ(screen, c.message) << c.ins;
    }
    std::string screen;
    write_file("out.ins", "pif @\nl1 !Q1!\n");
    std::remove("out.txt");
    ASSERT_EQ(OpenInstructionFiles(pc, handles), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(ReadModelOutput(pc, 1, 1, handles), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Cannot open the model output file out.txt named in the instruction file out.ins\n");
}

// Columns that begin or end inside a number read a part of it: [Q1]10:12
// over "0.435" gave 0.4, a field after a sign dropped the sign, one ending
// before an exponent read the mantissa alone.
TEST_F(SlmInstructions, FixedColumnsThatCutANumberAreRefused)
{
    const struct cut_case {
        const char* ins;
        const char* out;
        const char* number;
    } cuts[] = {
        {"pif @\nl1 [Q1]10:12\n", "    5.00 0.435\n", "0.435"},
        {"pif @\nl1 [Q1]11:14\n", "    5.00 0.435\n", "0.435"},
        {"pif @\nl1 [Q1]8:10\n", "  1.5 -0.5\n", "-0.5"},
        {"pif @\nl1 [Q1]1:3\n", "1.5E+03 x\n", "1.5E+03"},
        {"pif @\nl1 [Q1]6:7\n", "1.5E-03\n", "1.5E-03"},
        {"pif @\nl1 [Q1]1:4\n", "12.25\n", "12.25"},
    };
    for (const cut_case& c : cuts) {
        std::string screen;
        pc.obs[1].simulated[1] = -7.0;
        EXPECT_EQ(run(c.ins, c.out, screen), 1) << c.ins << c.out;
        EXPECT_NE(screen.find(std::string("cut the number \"") + c.number + "\""), std::string::npos) << screen;
        EXPECT_DOUBLE_EQ(sim(1), -7.0) << c.ins << c.out;
    }
    std::string screen;
    EXPECT_EQ(run("pif @\nl1 [Q1]10:12\n", "    5.00 0.435\n", screen), 1);
    EXPECT_EQ(screen, "Error in the instruction file out.ins, line 2, over out.txt: the columns 10:12 of "
                      "observation Q1 cut the number \"0.435\" of the output; widen them to hold the whole "
                      "number\n");
    // Whole numbers, also run together with a sign or bounded by other text.
    const struct whole_case {
        const char* ins;
        const char* out;
        double q1, q2;
    } wholes[] = {
        {"pif @\nl1 [Q1]1:5 [Q2]6:11\n", "1.234-0.567\n", 1.234, -0.567},
        {"pif @\nl1 [Q1]9:14\n", "    5.00 0.435\n", 0.435, 0.0},
        {"pif @\nl1 [Q1]5:11 [Q2]13:15\n", "abc 1.5E+03,2.5\n", 1500.0, 2.5},
        {"pif @\nl1 [Q1]3:6\n", "Q=4.25\n", 4.25, 0.0},
    };
    for (const whole_case& c : wholes) {
        pc.obs[1].simulated[1] = pc.obs[2].simulated[1] = 0.0;
        ASSERT_EQ(run(c.ins, c.out, screen), 0) << c.ins << screen;
        EXPECT_DOUBLE_EQ(sim(1), c.q1) << c.ins;
        EXPECT_DOUBLE_EQ(sim(2), c.q2) << c.ins;
    }
}

TEST_F(SlmInstructions, FileCountsAndTemplateHeaders)
{
    pest_control many = pc;
    many.control_file = "case.pst";
    many.ntplfle = 26;
    testing::internal::CaptureStdout();
    EXPECT_EQ(OpenTemplateFiles(many, handles), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\nCurrently, slm_vbq does not support more than 25 template files.\n"
              "Please modify and recompile the code to accomodate the unusually large number of template "
              "files.\n\n"
              "Error in the control file case.pst, control data: NTPLFLE is 26; the toolbox takes at most 25 "
              "template files.\n");
    many.ninsfle = 26;
    testing::internal::CaptureStdout();
    EXPECT_EQ(OpenInstructionFiles(many, handles), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\nCurrently, the Toolbox does not support more than 25 instruction files.\n"
              "Please recompile the code to accomodate the unusually large number of instruction files.\n\n"
              "Error in the control file case.pst, control data: NINSFLE is 26; the toolbox takes at most 25 "
              "instruction files.\n");

    pest_control t = pc;
    t.npar = 1;
    t.params.assign(2, pest_param());
    t.params[1].name = "KS";
    t.ntplfle = 2;
    t.control_file = "case.pst";
    t.templates = {{}, {"a.tpl", "a.in", 30}, {"b.tpl", "b.in", 31}};
    write_file("a.tpl", "ptf ~\n[KS] ~KS~\n");
    write_file("b.tpl", "jtf $\n");
    pest_handles th;
    ASSERT_EQ(OpenTemplateFiles(t, th), 0);
    EXPECT_EQ(ScanTemplateFiles(t, th), 0);
    CloseTemplateFiles(t, th);
    write_file("b.tpl", "pif $\n");
    ASSERT_EQ(OpenTemplateFiles(t, th), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(ScanTemplateFiles(t, th), 1);
    EXPECT_EQ(
        testing::internal::GetCapturedStdout(),
        "\nb.tpl is not a valid PEST template file.\n\nError in the template file b.tpl, line 1: the header "
        "must begin \"ptf\" or \"jtf\" and give the marker as its fifth character.\n");
    CloseTemplateFiles(t, th);
    std::remove("b.tpl");
    testing::internal::CaptureStdout();
    EXPECT_EQ(OpenTemplateFiles(t, th), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Cannot open the template file b.tpl\nError in the control file case.pst, model input/output, line "
              "31: the template file b.tpl cannot be opened: No such file or directory.\n");
}

} // namespace
