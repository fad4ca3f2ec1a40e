// Bad replacement-parameter lists and values files of examples/pestpp run
// through the program, single and batch: each stops with exit status 1 and
// names the file, the line and the value at fault, then the card that named
// the file; nothing is read as 0 or dropped.
#include <gtest/gtest.h>

#include <string>

#include "support/example_variant.h"

using namespace torva_test;

namespace
{

// The example with two parameters: the Manning n (real) and the run length
// in minutes (integer), and the given values file.
example_variant two_params(const char* label, const std::string& values, const std::string& message,
                           int status = 1, const std::string& args = "plane.prj")
{
    return {label,
            "pestpp",
            args,
            {{"params.in", whole("2\n[n] \"%10.8lf\"\n[t] \"%d\"\n")},
             {"plane.prj", set_card("TOT_TIME", "[t]")},
             {"values.in", whole(values)}},
            {message},
            status};
}

example_variant list_file(const char* label, const std::string& list, const std::string& message)
{
    return {label, "pestpp", "plane.prj", {{"params.in", whole(list)}}, {message}, 1};
}

const std::string names_values = "Error: project file plane.prj, line 9: card REPLACE_VALS names the file values.in, "
                                 "refused above.";

} // namespace

TEST(BadReplacementFiles, ValuesAreReadStrictlyNamingTheFileLineAndValue)
{
    expect_variants({
        two_params("Fortran exponent", "5.0D-02 60\n",
                   "Error: line 1 of the value file values.in: the value \"5.0D-02\" of replacement parameter "
                   "[n] (format \"%10.8lf\") is not a number.\n" + names_values),
        two_params("word", "abc 60\n",
                   "Error: line 1 of the value file values.in: the value \"abc\" of replacement parameter [n] "
                   "(format \"%10.8lf\") is not a number."),
        two_params("fraction under %d", "0.05 0.1\n",
                   "Error: line 1 of the value file values.in: the value \"0.1\" of replacement parameter [t] "
                   "(format \"%d\") is not a whole number."),
        two_params("nan", "nan 60\n", "the value \"nan\" of replacement parameter [n] (format \"%10.8lf\") is "
                                      "not finite."),
        two_params("trailing garbage", "0.05 60min\n",
                   "the value \"60min\" of replacement parameter [t] (format \"%d\") is not a number."),
        two_params("a value too many", "0.05 60 7\n",
                   "Error: line 1 of the value file values.in holds more values than the 2 parameters of the "
                   "replacement list: \"7\" follows the last.\n" + names_values),
        two_params("a value missing", "0.05\n",
                   "Error: line 1 of the value file values.in holds 1 values; the 2 parameters of the "
                   "replacement list need one each (the value of [t] is missing)."),
        two_params("batch line 2 bad", "0.05 60\n0.1 6O\n",
                   "Error: line 2 of the value file values.in: the value \"6O\" of replacement parameter [t] "
                   "(format \"%d\") is not a number.",
                   1, "-b2 plane.prj"),
        two_params("good values, comma separated", "0.05,60\n", "Run time:", 0),
        two_params("good batch", "0.05 60\n0.1 40\n", "Run time:", 0, "-b2 plane.prj"),
    });
}

TEST(BadReplacementFiles, DeclarationsAreRefusedNamingTheLineAndTheCard)
{
    const std::string names_list =
        "Error: project file plane.prj, line 8: card REPLACE_PARAMS names the file params.in, refused above.";
    expect_variants({
        list_file("name declared twice", "2\n[n] \"%10.8lf\"\n[n] \"%d\"\n",
                  "Error: the replacement parameter [n] is declared twice (first on line 2).\n"
                  "Error: line 3 of the replacement parameter file params.in (declaration 2) is refused.\n" +
                      names_list),
        list_file("name too long", "\n2\n\n[n] \"%10.8lf\"\n[a_name_of_twenty_eight_chars] \"%d\"\n",
                  "Error: the replacement parameter [a_name_of_twenty_eight_chars] is longer than 27 "
                  "characters.\nError: line 5 of the replacement parameter file params.in (declaration 2) is "
                  "refused."),
        // A count word is read whole: no prefix of it is taken.
        list_file("count with garbage after 40 characters",
                  "00000000000000000000000000000000000000001x\n[n] \"%10.8lf\"\n",
                  "Error: line 1 of the replacement parameter file params.in: the number of parameters "
                  "\"00000000000000000000000000000000000000001x\" is not a number."),
        // Nothing but empty lines follows the declarations: one beyond the
        // count, or text after a format, would be dropped without a word.
        list_file("a declaration beyond the count", "\n1\n[n] \"%10.8lf\"\n\n[t] \"%d\"\n",
                  "Error: the replacement parameter file params.in declares 1 parameters on line 2, but line 5 "
                  "holds more: \"[t] \"%d\"\".\n" + names_list),
        list_file("text after a format", "1\n[n] \"%10.8lf\" 0.05\n",
                  "Error: the declaration of replacement parameter [n] holds \"0.05\" after its format "
                  "\"%10.8lf\".\nError: line 2 of the replacement parameter file params.in (declaration 1) is "
                  "refused.\n" + names_list),
        list_file("a count above the declarations", "\n\n2\n[n] \"%10.8lf\"\n",
                  "Error: the replacement parameter file params.in declares 2 parameters on line 3 but holds 1."),
        {"empty lines after the declarations", "pestpp", "plane.prj",
         {{"params.in", whole("1\n[n] \"%10.8lf\"\n\n  \n\t\n")}}, {"Run time:"}, 0},
    });
}

// A bracket in a project line that takes no value stops the run: an
// undeclared name stayed in the line, so every run wrote plane_[k].sum over
// the last one with status 0, and a declared one above REPLACE_VALS stayed
// as written in a batch's first run and took 0 in the runs after it.
TEST(BadReplacementFiles, APlaceholderWithoutAValueStopsEveryRunAlike)
{
    const std::string undeclared =
        "Error: unable to match replace pair: SUMMARY plane_[k].sum\n"
        "Error: project file plane.prj, line 28: [k] is not a parameter of the replacement list (REPLACE_PARAMS).";
    const std::string early = "Error: project file plane.prj, line 27: [n] is used before REPLACE_VALS gives it a "
                              "value; give REPLACE_VALS above this line.";
    // The values come last, and the summary's name holds the parameter.
    const text_edit values_late = [](std::string text) {
        text = replaced("REPLACE_VALS     values.in\n", "")(text);
        text = replaced("MANNING_N        [n]", "MANNING_N 0.1")(text);
        text = replaced("SUMMARY          plane.sum", "SUMMARY plane_[n].sum")(text);
        return text + "REPLACE_VALS values.in\n";
    };
    refusal_checks refused;
    refused.no_files = {"plane_[k].sum", "0000_plane_[k].sum", "0000_plane_[n].sum", "0001_plane_0.00000000.sum",
                        "plane_0.00000000.sum"};
    expect_variants(
        {
            {"an undeclared name", "pestpp", "plane.prj", {{"plane.prj", set_card("SUMMARY", "plane_[k].sum")}},
             {undeclared}, 1},
            {"an undeclared name in a batch", "pestpp", "-b2 plane.prj",
             {{"plane.prj", set_card("SUMMARY", "plane_[k].sum")}, {"values.in", whole("0.1\n0.2\n")}},
             {undeclared, "Error: batch run 0000", undeclared, "Error: batch run 0001"}, 1},
            {"a name above its values, in a batch", "pestpp", "-b2 plane.prj",
             {{"plane.prj", values_late}, {"values.in", whole("0.1\n0.2\n")}},
             {early, "Error: batch run 0000", early, "Error: batch run 0001"}, 1},
            // The list declared again below the values has none of its own
            // (the name was plane_0.00000000.sum).
            {"a list declared again", "pestpp", "plane.prj",
             {{"plane.prj", [](std::string text) {
                   return replaced("SUMMARY          plane.sum", "REPLACE_PARAMS params.in\nSUMMARY plane_[n].sum")(
                       text);
               }}},
             {"Error: project file plane.prj, line 29: [n] is used before REPLACE_VALS gives it a value"}, 1},
        },
        refused);
}

// The values file is read at its card: REPLACE_LINE 2 below it ran on line 1
// with status 0.
TEST(BadReplacementFiles, ALineChosenAfterTheValuesAreReadIsRefused)
{
    expect_variants({
        {"REPLACE_LINE below REPLACE_VALS", "pestpp", "plane.prj",
         {{"plane.prj", appended("REPLACE_LINE 2\n")}, {"values.in", whole("0.1\n0.2\n")}},
         {"Error: project file plane.prj, line 33: card REPLACE_LINE 2 comes after REPLACE_VALS, which has read "
          "line 1 of values.in: give REPLACE_LINE above REPLACE_VALS."},
         1},
        {"REPLACE_LINE above it", "pestpp", "plane.prj",
         {{"plane.prj", replaced("REPLACE_VALS", "REPLACE_LINE 2\nREPLACE_VALS")}, {"values.in", whole("0.1\n0.2\n")}},
         {"Run time:"},
         0},
    });
}

// The pipe-network file, the static flux table and a standalone Richards
// table are read as they stand: a placeholder there is a word where a
// number belongs. The layered soil table takes its value.
TEST(BadReplacementFiles, FilesReadAsTheyStandRefuseAPlaceholder)
{
    const struct {
        const char* example;
        const char* project;
        const char* file;
        const char* from;
        const char* to;
        const char* message;
        int status;
    } cases[] = {
        {"pipes", "pipes.prj", "pipes.pip", "PIPE 1 1 0.3 ", "PIPE 1 1 [d] ",
         "Error in the pipe-network file pipes.pip, line 28: diameter \"[d]\" is not a number.\n", 1},
        {"groundwater", "gw.prj", "gw_wells.tab", "86.4", "[d]",
         "Error: file gw_wells.tab, line 2, entry 1: the flux \"[d]\" is not a number.\n", 1},
        {"richards", "richards.prj", "richards.tab", "\n33.984 0.287 0.075 0.10 0.08 0.15 10 ",
         "\n[d] 0.287 0.075 0.10 0.08 0.15 10 ",
         "Error: soil table richards.tab, line 3, soil id 1, layer 1: the conductivity is not a number.\n", 1},
        {"layered", "layered.prj", "layered.tab", "\n2.0  0.25", "\n[d]  0.25", "finished event", 0},
    };
    const std::string cards = "TORVAPROJECT\nREPLACE_PARAMS p.rpl\nREPLACE_VALS p.rvl\n";
    for (const auto& c : cases)
        expect_variant({std::string(c.example) + " " + c.file,
                        c.example,
                        c.project,
                        {{c.project, replaced("TORVAPROJECT\n", cards)},
                         {"p.rpl", whole("1\n[d] \"%6.3f\"\n")},
                         {"p.rvl", whole("2.0\n")},
                         {c.file, replaced(c.from, c.to)}},
                        {c.message},
                        c.status});
}
