/*
 * Checks the text-parsing layer case by case: the loose token and number poppers on strings and
 * views, the strict parsers and their statuses, the first-word helpers, and the line readers on
 * files made in scratch folders. The loose poppers move the line forward as they take each word,
 * so each case checks both the value and what is left of the line. The final test reads through
 * read_raw_line, which reports through the shared error_state, so it clears that state before and
 * after.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/error_state.h"
#include "core/file_rec.h"
#include "core/text_parse.h"
#include "support/test_support.h"

namespace {

struct token_case {
    const char* line;
    std::vector<std::string> tokens; // popped in order until pop_token gives 0
    const char* rest;                // the line after the last pop
};

TEST(TextParse, PopTokenTable)
{
    // Separators alone or an empty line give no token: the separators are then left in place,
    // while a line that yields tokens ends empty. A quote inside a word stays part of it, and an
    // unclosed quote runs to the end of the line.
    const token_case cases[] = {
        {"  alpha, beta", {"alpha", "beta"}, ""},
        {"\"C:\\my dir, v2\\file.txt\"  next", {"C:\\my dir, v2\\file.txt", "next"}, ""},
        {"a\t,\n b", {"a", "b"}, ""},
        {"say\"hi\" there", {"say\"hi\"", "there"}, ""},
        {"\"unterminated, to the end", {"unterminated, to the end"}, ""},
        {"", {}, ""},
        {" ,\t ", {}, " ,\t "},
    };
    for (const token_case& c : cases) {
        std::string line = c.line;
        std::string token;
        std::vector<std::string> got;
        while (pop_token(line, token)) got.push_back(token);
        EXPECT_EQ(got, c.tokens) << c.line;
        EXPECT_EQ(line, c.rest) << c.line;
        // After the last failed pop the token is empty, so a caller never sees the previous value
        // as if it were new.
        EXPECT_EQ(token, "") << c.line;
    }
}

TEST(TextParse, EmptyQuotedTokenGivesZeroThenTheNextValue)
{
    std::string line = "\"\" value";
    std::string token = "stale";
    // An empty quoted token returns 0, as the end of a line does, so a loop on pop_token stops
    // here although "value" still follows.
    EXPECT_EQ(pop_token(line, token), 0);
    EXPECT_EQ(token, "");
    EXPECT_EQ(line, "   value"); // the quotes became blanks
    EXPECT_EQ(pop_token(line, token), 1);
    EXPECT_EQ(token, "value");

    std::string_view view = "\"\" value";
    EXPECT_EQ(pop_token(view, token), 0);
    EXPECT_EQ(pop_token(view, token), 1);
    EXPECT_EQ(token, "value");
}

TEST(TextParse, PopNumbersTable)
{
    struct num_case {
        const char* line;
        int result;
        double d;
        int i;
        const char* rest;
    };
    // The word is consumed even when only its start is a number: "12abc" gives 12 and "abc" gives
    // 0, both returning 1 and leaving "next". As an int, 7.9 gives 7, and 99999999999 is clamped
    // to 2147483647.
    const num_case cases[] = {
        {"12abc next", 1, 12.0, 12, "next"},
        {"abc next", 1, 0.0, 0, "next"},
        {"7.9, 3", 1, 7.9, 7, "3"},
        {"  -2.5e1\t", 1, -25.0, -2, ""},
        {"\"5\"", 1, 0.0, 0, ""}, // quotes mean nothing to the numbers
        {"", 0, 0.0, 0, ""},
        {" , \t", 0, 0.0, 0, " , \t"},
        {"\r\f x", 0, 0.0, 0, "\r\f x"}, // a word of white space only
        {"99999999999", 1, 99999999999.0, 2147483647, ""},
    };
    for (const num_case& c : cases) {
        std::string dline = c.line;
        // Both start at 42, so the failing cases prove that the result is set to 0 anyway.
        double d = 42.0;
        EXPECT_EQ(pop_double(dline, d), c.result) << c.line;
        EXPECT_DOUBLE_EQ(d, c.d) << c.line;
        EXPECT_EQ(dline, c.rest) << c.line;

        std::string iline = c.line;
        int i = 42;
        EXPECT_EQ(pop_int(iline, i), c.result) << c.line;
        EXPECT_EQ(i, c.i) << c.line;
        EXPECT_EQ(iline, c.rest) << c.line;

        std::string_view view = c.line;
        EXPECT_EQ(pop_double(view, d), c.result) << c.line;
        EXPECT_EQ(view, c.rest) << c.line;
    }
}

TEST(TextParse, LongTokensAreTakenWhole)
{
    // Neither a 5000-character word nor a 3000-digit number is cut short; the number's whole word
    // "111…x" is taken, leaving "4".
    const std::string word(5000, 'x');
    std::string line = word + " 1";
    std::string token;
    ASSERT_EQ(pop_token(line, token), 1);
    EXPECT_EQ(token, word);
    std::string numbers = std::string(3000, '1') + "x 4";
    double d = 0;
    ASSERT_EQ(pop_double(numbers, d), 1);
    EXPECT_EQ(numbers, "4");
}

TEST(TextParse, NextWordAndSameFirstWord)
{
    const std::string path = "PROJECT_PATH C:\\dir";
    EXPECT_EQ(next_word(path), path.find("C:"));
    // A line of one word gives 7 here, the index of its last character, not its length.
    EXPECT_EQ(next_word("ONLYWORD"), 7u);
    EXPECT_EQ(next_word("a,b c"), 4u); // a comma belongs to the word
    EXPECT_EQ(next_word(""), 0u);

    // Only a whole first word matches, ignoring case: "WATERSHED" does not match "watershed_mask",
    // and quotes take part in the comparison.
    EXPECT_EQ(same_first_word("GridSize", "gridsize"), 1);
    EXPECT_EQ(same_first_word("WATERSHED_MASK  basin.msk", "watershed_mask"), 1);
    EXPECT_EQ(same_first_word("WATERSHED", "watershed_mask"), 0);
    EXPECT_EQ(same_first_word("\"Two Words\" x", "\"two words\""), 1);
    EXPECT_EQ(same_first_word("\"Two Words\" x", "two words"), 0);
}

TEST(TextParse, DeletePrefixAndStripQuotes)
{
    std::string t = "abcdef";
    EXPECT_EQ(delete_prefix(t, 2), 0);
    EXPECT_EQ(t, "cdef");
    EXPECT_EQ(delete_prefix(t, 10), 0);
    EXPECT_EQ(t, "");
    // Cutting past the end empties the string with 0; cutting from an empty string returns -1.
    EXPECT_EQ(delete_prefix(t, 1), -1);

    // One leading and one trailing quote are removed, each on its own; inner quotes stay.
    const std::pair<const char*, const char*> quotes[] = {
        {"\"a \"b\" c\"", "a \"b\" c"}, {"\"open", "open"}, {"close\"", "close"}, {"\"", ""}, {"", ""}};
    for (const auto& [in, out] : quotes) {
        std::string s = in;
        strip_quotes(s);
        EXPECT_EQ(s, out) << in;
    }
}

TEST(TextParse, LineReadersStripLineEndsAndSplitLongLines)
{
    torva_test::scratch_dir dir("text_parse");
    const std::string path = dir.file("lines.txt");
    torva_test::write_file(path, "first\r\nsecond\n\n" + std::string(30, 'z') + "\nlast");

    file_rec rec;
    ASSERT_TRUE(file_rec_open(rec, path, "r"));
    std::string line;
    std::vector<std::string> got;
    while (read_line_rec(line, rec, 11)) got.push_back(line);
    const std::vector<std::string> want = {"first", "second", "", std::string(10, 'z'),
                                           std::string(10, 'z'), std::string(10, 'z'), "", "last"};
    EXPECT_EQ(got, want);
    line = "untouched";
    // At the end of the file the reader returns 0 and leaves the line untouched.
    EXPECT_EQ(read_line_rec(line, rec, 11), 0);
    EXPECT_EQ(line, "untouched");
    file_rec_close(rec);

    std::FILE* f = std::fopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(read_line_fp(line, f), 1);
    EXPECT_EQ(line, "first");
    std::fclose(f);
}

TEST(TextParse, StrictNumbersRefuseWhatIsNotOneFiniteNumber)
{
    struct dcase { const char* text; num_status want; double value; };
    // On every refusal the value becomes 0 (it starts at -7). A leading blank, a hex prefix or
    // trailing letters are not_number, while nan and inf are not_finite.
    const dcase dcases[] = {
        {"12.5", num_status::ok, 12.5},      {"+3", num_status::ok, 3.0},
        {"-1e-3", num_status::ok, -1e-3},    {"", num_status::empty, 0},
        {"nan", num_status::not_finite, 0},  {"-INF", num_status::not_finite, 0},
        {"Infinity", num_status::not_finite, 0}, {"1e400", num_status::out_of_range, 0},
        {"12abc", num_status::not_number, 0}, {"abc", num_status::not_number, 0},
        {"+", num_status::not_number, 0},    {"+-1", num_status::not_number, 0},
        {"0x10", num_status::not_number, 0}, {" 1", num_status::not_number, 0},
    };
    for (const dcase& c : dcases) {
        double v = -7;
        EXPECT_EQ(parse_double_strict(c.text, v), c.want) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
    double v = 0;
    // The whole view is parsed, so a NUL byte after the "1" refuses it.
    EXPECT_EQ(parse_double_strict(std::string_view("1\0" "0", 3), v), num_status::not_number);

    struct icase { const char* text; num_status want; int value; };
    // A whole value written with an exponent or a decimal point is still not_whole, and nan is
    // only not_number for integers.
    const icase icases[] = {
        {"42", num_status::ok, 42},          {"-7", num_status::ok, -7},
        {"+8", num_status::ok, 8},           {"1e7", num_status::not_whole, 0},
        {"10.0", num_status::not_whole, 0},  {"99999999999", num_status::out_of_range, 0},
        {"2147483647", num_status::ok, 2147483647}, {"1x", num_status::not_number, 0},
        {"", num_status::empty, 0},          {"nan", num_status::not_number, 0},
    };
    for (const icase& c : icases) {
        int n = -7;
        EXPECT_EQ(parse_int_strict(c.text, n), c.want) << c.text;
        EXPECT_EQ(n, c.value) << c.text;
    }
    long long big = 0;
    EXPECT_EQ(parse_long_strict("99999999999", big), num_status::ok);
    EXPECT_EQ(big, 99999999999LL);
    EXPECT_STREQ(num_status_text(num_status::not_whole), "is not a whole number");

    std::string_view line = " 4, 2.5 x";
    int n = 0;
    double d = 0;
    EXPECT_EQ(pop_int_strict(line, n), num_status::ok);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(pop_double_strict(line, d), num_status::ok);
    EXPECT_EQ(d, 2.5);
    // The refused "x" is consumed, so the next pop finds the line empty.
    EXPECT_EQ(pop_double_strict(line, d), num_status::not_number);
    EXPECT_EQ(pop_double_strict(line, d), num_status::empty);
}

} // namespace

// Whole lines are read up to max_line_length characters and no further: a
// file without line ends (a binary file, a device) would otherwise fill the
// memory. A line of exactly the bound is read; one past it is refused,
// naming the file and the line, and the run stops.
TEST(TextParse, WholeLinesStopAtTheBoundNamingFileAndLine)
{
    torva_test::scratch_dir dir("text_parse_bound");
    const std::string path = dir.file("long.txt");
    {
        std::string text = "short\r\n";
        text.append(max_line_length, 'x');
        text += '\n';
        text.append(max_line_length + 1, 'y');
        text += "\nafter\n";
        torva_test::write_file(path, text);
    }
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::string line;
    EXPECT_EQ(read_bounded_line(f, line), line_read::read);
    // Unlike read_line_rec, the bounded reader keeps the CR.
    EXPECT_EQ(line, "short\r");
    EXPECT_EQ(read_bounded_line(f, line), line_read::read);
    EXPECT_EQ(line.size(), max_line_length);
    EXPECT_EQ(read_bounded_line(f, line), line_read::too_long);
    // A refused line keeps its first max_line_length characters.
    EXPECT_EQ(line.size(), max_line_length);
    std::fclose(f);

    // read_raw_line reports through the shared error_state, which run_stopped reads afterwards.
    error_state_clear();
    f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(read_raw_line(f, line));
    ASSERT_TRUE(read_raw_line(f, line));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(read_raw_line(f, line));
    const std::string out = testing::internal::GetCapturedStdout();
    std::fclose(f);
    EXPECT_TRUE(run_stopped());
    // The message names the line number and the canonical path of the file.
    EXPECT_NE(out.find("Error: line 3 of the file " + std::filesystem::canonical(path).string() +
                       " holds more than 67108864 characters without a line end"),
              std::string::npos)
        << out;
    // Cleared so that later tests do not start in a stopped run.
    error_state_clear();
}
