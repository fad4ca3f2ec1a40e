// Reading text: lines, tokens and words, and numbers parsed strictly.
#include "core/text_parse.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <climits>
#include <cstdlib>
#include <type_traits>
#include <vector>

#include "core/error_state.h"
#include "core/file_rec.h"
#include "core/platform.h"

namespace {

// Separators of the value parsers.
bool is_value_sep(char c)
{
    // A comma separates values here, so "1,2" and "1 2" pop alike; a newline counts too, for text
    // that still holds one.
    return c == ' ' || c == '\t' || c == ',' || c == '\n';
}

// Separators of next_word: a comma belongs to the word.
bool is_word_sep(char c)
{
    return c == ' ' || c == '\t' || c == '\n';
}

// Returns line.size() when nothing but separators remain from i on.
std::size_t skip_value_seps(std::string_view line, std::size_t i)
{
    while (i < line.size() && is_value_sep(line[i])) ++i;
    return i;
}

// fgets keeps at most size - 1 characters, so a longer line arrives in pieces over several calls.
// A size below 2 leaves no room for a character, so it reads as end of input. At end of input the
// line is left untouched. The buffer is per thread and only grows, so after the first long line no
// call allocates.
int read_line_stream(std::string& line, std::FILE* fp, int size)
{
    if (!fp || size < 2 || std::feof(fp)) return 0;
    thread_local std::vector<char> buf;
    if (buf.size() < static_cast<std::size_t>(size)) buf.resize(static_cast<std::size_t>(size));
    if (!std::fgets(buf.data(), size, fp)) return 0;
    line.assign(buf.data());
    const bool had_newline = !line.empty() && line.back() == '\n';
    if (had_newline) line.pop_back();
    // A carriage return is removed only when it ends the line: before the newline, or as the
    // file's last byte. A return that merely ends a piece cut at the buffer bound stays.
    if (!line.empty() && line.back() == '\r' && (had_newline || std::feof(fp))) line.pop_back();
    // The capacity passed on is the same size - 1 that fgets allowed.
    if (replace_on) replace_pairs_in_line(line, size - 1);
    return 1;
}

// Where the next token of a line lies.
struct token_scan {
    bool found = false;              // a token (possibly an empty "") starts here
    bool quoted = false;
    std::size_t begin = 0;           // first character of the token text
    std::size_t end = 0;             // one past its last character
    std::size_t open_quote = 0;      // the opening quote of a quoted token
    // npos marks a quote that is never closed; the token then runs to the end of the line.
    std::size_t close_quote = std::string_view::npos;
    std::size_t rest = 0;            // where the rest of the line starts
};

// For the line `  "a b",3` the token starts after the quote at 3 and ends at the closing quote at
// 6. Its rest is 7, which moves past the comma to 8. Separators inside quotes belong to the token.
// An unquoted token always holds at least one character, so begin == end only for "".
token_scan scan_token(std::string_view line)
{
    token_scan t;
    std::size_t i = skip_value_seps(line, 0);
    if (i >= line.size()) return t;
    t.found = true;
    if (line[i] == '"') {
        t.quoted = true;
        t.open_quote = i;
        t.begin = i + 1;
        t.close_quote = line.find('"', t.begin);
        t.end = t.close_quote == std::string_view::npos ? line.size() : t.close_quote;
        t.rest = t.close_quote == std::string_view::npos ? line.size() : t.close_quote + 1;
    } else {
        t.begin = i;
        t.end = i;
        while (t.end < line.size() && !is_value_sep(line[t.end])) ++t.end;
        t.rest = t.end;
    }
    // The remainder starts at the next token, so a later pop, or a check for an empty rest, needs
    // no skipping of its own.
    t.rest = skip_value_seps(line, t.rest);
    return t;
}

// Where the next numeric word lies; false when the line is exhausted or
// the word is nothing but white space (the scan would find no input).
bool scan_word(std::string_view line, std::size_t& begin, std::size_t& end, std::size_t& rest)
{
    begin = skip_value_seps(line, 0);
    if (begin >= line.size()) return false;
    end = begin;
    while (end < line.size() && !is_value_sep(line[end])) ++end;
    bool all_space = true;
    for (std::size_t i = begin; i < end; ++i)
        if (!std::isspace(static_cast<unsigned char>(line[i]))) all_space = false;
    if (all_space) return false;
    rest = skip_value_seps(line, end);
    return true;
}

// The copy gives strtod a NUL-terminated text, which a view need not be. strtod reads the leading
// number: "12abc" gives 12 and "abc" gives 0.
double word_to_double(std::string_view word)
{
    const std::string w(word);
    return std::strtod(w.c_str(), nullptr);
}

int word_to_int(std::string_view word)
{
    const std::string w(word);
    // strtol saturates at the long range, and the value is then clamped to int. With a 64-bit
    // long, "99999999999" gives INT_MAX.
    const long v = std::strtol(w.c_str(), nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

template <class Line, class Convert, class T>
int pop_number(Line& line, T& out, Convert convert)
{
    // out is reset first, so an exhausted line leaves 0 rather than a stale value.
    out = T();
    std::size_t begin, end, rest;
    if (!scan_word(line, begin, end, rest)) return 0;
    // The word is counted as consumed whether or not it held a number. That is why a word such as
    // "abc" still returns 1.
    out = convert(std::string_view(line).substr(begin, end - begin));
    if constexpr (std::is_same_v<Line, std::string>)
        line.erase(0, rest);
    else
        line.remove_prefix(rest);
    return 1;
}

// Works on a copy of the view, so the caller's text is not consumed. An empty "" as the first
// token gives "".
std::string lower_first_token(std::string_view text)
{
    std::string token;
    pop_token(text, token);
    for (char& c : token) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return token;
}

} // namespace

int read_line_fp(std::string& line, std::FILE* fp)
{
    return read_line_stream(line, fp, line_buffer_size);
}

int read_line_rec(std::string& line, file_rec& rec, int size)
{
    if (!read_line_stream(line, rec.fp, size)) return 0;
    // The count goes up only when a line, or a piece of one, was read, so line_no names the line
    // just returned.
    ++rec.line_no;
    return 1;
}

std::string printable(std::string_view text, bool ascii_only)
{
    std::string out;
    for (const char ch : text) {
        const unsigned char u = static_cast<unsigned char>(ch);
        // Bytes below 0x20 and DEL are escaped, so a tab shows as \x09. Bytes from 0x80 up pass
        // through unless ascii_only is set.
        if (u >= 0x20 && u != 0x7f && (u < 0x80 || !ascii_only)) {
            out += ch;
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", u);
            out += buf;
        }
    }
    return out;
}

int delete_prefix(std::string& text, int n)
{
    if (text.empty()) return -1;
    // A negative count removes nothing, and a count past the end empties the text.
    if (n < 0) n = 0;
    if (static_cast<std::size_t>(n) >= text.size())
        text.clear();
    else
        text.erase(0, static_cast<std::size_t>(n));
    return 0;
}

bool starts_with_byte_order_mark(std::string_view text)
{
    return text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
           static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF;
}

bool stream_begins_with_byte_order_mark(std::FILE* fp)
{
    if (!fp)
        return false;
    const long at = std::ftell(fp);
    // A stream whose position cannot be told, such as a pipe, is judged to have no mark, and
    // nothing is read from it.
    if (at < 0)
        return false;
    char head[3] = {};
    const std::size_t got = std::fread(head, 1, sizeof head, fp);
    // The stream goes back to where it stood even when fewer than three bytes came. A shorter file
    // has no mark.
    std::fseek(fp, at, SEEK_SET);
    return got == sizeof head && starts_with_byte_order_mark(std::string_view(head, got));
}

bool stream_has_cr_line_ends(std::FILE* fp)
{
    if (!fp)
        return false;
    const long at = std::ftell(fp);
    if (at < 0)
        return false;
    char head[4096];
    const std::size_t got = std::fread(head, 1, sizeof head, fp);
    std::fseek(fp, at, SEEK_SET);
    // The scan stops at the first line feed, which shows LF or CR-LF line ends. The bound i + 1 <
    // got leaves a return at the very end of the block unjudged, because its next byte is unknown.
    // In "a\r\rb" the second return is followed by b, so the file is flagged. In "a\r\r\n" neither
    // return is flagged.
    for (std::size_t i = 0; i + 1 < got && head[i] != '\n'; ++i) {
        const unsigned char c = static_cast<unsigned char>(head[i]);
        if (c == '\r' && head[i + 1] != '\n' && head[i + 1] != '\r')
            return true;
        // Bytes that no text holds (a binary file given by mistake): its
        // carriage returns are no line ends, and its readers refuse it.
        if ((c < 0x20 && c != '\t' && c != '\r' && c != '\f' && c != '\v') || c == 0x7f)
            return false;
    }
    return false;
}

const char* text_file_fault(std::FILE* fp)
{
    // The mark is tested first, so a file that has both faults is refused for its mark.
    if (stream_begins_with_byte_order_mark(fp))
        return byte_order_mark_text;
    if (stream_has_cr_line_ends(fp))
        return cr_line_ends_text;
    return nullptr;
}

bool print_unreadable_text(std::FILE* fp, const char* kind, const std::string& name, bool words_only)
{
    // A reader of words takes a carriage return as a blank, so for it only the mark is a fault.
    const char* fault = words_only ? (stream_begins_with_byte_order_mark(fp) ? byte_order_mark_text : nullptr)
                                   : text_file_fault(fp);
    if (!fault)
        return false;
    // Closes any progress line left open on the screen, so the error starts on a line of its own.
    end_open_screen_line();
    std::printf("Error: the %s file %s %s.\n", kind, name.c_str(), fault);
    return true;
}

bool refuse_unreadable_text(std::FILE* fp, const char* kind, const std::string& name, bool words_only)
{
    if (!print_unreadable_text(fp, kind, name, words_only))
        return false;
    error_set(err_stop);
    report_error(error_state);
    return true;
}

void strip_quotes(std::string& text)
{
    if (text.empty()) return;
    // For `"abc` this gives `abc`. A lone `"` is removed by delete_prefix, and the empty check
    // then keeps pop_back from running.
    if (text.front() == '"') delete_prefix(text, 1);
    if (!text.empty() && text.back() == '"') text.pop_back();
}

int pop_token(std::string& line, std::string& dest)
{
    dest.clear();
    const token_scan t = scan_token(line);
    if (!t.found) return 0;
    // Only a quoted empty token reaches this point. The line keeps its other text, so 0 here does
    // not mean the line is exhausted.
    if (t.begin == t.end) {
        // An empty "": both quotes become blanks so the next pop takes the
        // value after them.
        line[t.open_quote] = ' ';
        // An unclosed `"` at the line's end has only its opening quote blanked. The next pop then
        // finds nothing.
        if (t.close_quote != std::string::npos) line[t.close_quote] = ' ';
        return 0;
    }
    dest.assign(line, t.begin, t.end - t.begin);
    line.erase(0, t.rest);
    return 1;
}

int pop_token(std::string_view& line, std::string& dest)
{
    dest.clear();
    const token_scan t = scan_token(line);
    if (!t.found) return 0;
    if (t.begin == t.end) {
        // A view cannot be written to, so the quotes are dropped with everything before them
        // instead. The next pop again starts at the value after them.
        line.remove_prefix(t.close_quote == std::string_view::npos ? line.size() : t.close_quote + 1);
        return 0;
    }
    dest.assign(line.substr(t.begin, t.end - t.begin));
    line.remove_prefix(t.rest);
    return 1;
}

int pop_double(std::string& line, double& out)
{
    return pop_number(line, out, word_to_double);
}

int pop_double(std::string_view& line, double& out)
{
    return pop_number(line, out, word_to_double);
}

int pop_int(std::string& line, int& out)
{
    return pop_number(line, out, word_to_int);
}

int pop_int(std::string_view& line, int& out)
{
    return pop_number(line, out, word_to_int);
}

namespace {

// Removes a leading '+' (from_chars takes only '-'); a sign alone is not a
// number.
bool strip_plus(std::string_view& text)
{
    // from_chars accepts only '-'. So "+5" becomes "5", while "+", "+-5" and "++5" are refused.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (text.empty() || text.front() == '-' || text.front() == '+') return false;
    }
    return true;
}

// Only the first three letters after one sign are compared. "inf", "Infinity", "-NaN" and "nanx"
// are all caught here, before from_chars could accept them as values.
bool looks_non_finite(std::string_view text)
{
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
    if (text.size() < 3) return false;
    auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    const std::string head{lower(text[0]), lower(text[1]), lower(text[2])};
    return head == "nan" || head == "inf";
}

template <class T>
num_status parse_integer_strict(std::string_view text, T& out)
{
    // out stays 0 on every failure. The value is stored only at the end.
    out = T();
    if (text.empty()) return num_status::empty;
    std::string_view t = text;
    if (!strip_plus(t)) return num_status::not_number;
    T v{};
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v, 10);
    if (r.ec == std::errc::result_out_of_range) return num_status::out_of_range;
    if (r.ec != std::errc() || r.ptr == t.data()) return num_status::not_number;
    // In "10.0" the digits stop at '.', and the whole text parses as a double, so the result is
    // not_whole. In "12ab" it does not parse, so the result is not_number. The original text, sign
    // included, is passed on, because the double parser strips its own '+'.
    if (r.ptr != t.data() + t.size()) {
        // A fraction or exponent after the digits: a number, not a whole one.
        double d;
        return parse_double_strict(text, d) == num_status::ok ? num_status::not_whole
                                                               : num_status::not_number;
    }
    out = v;
    return num_status::ok;
}

} // namespace

num_status parse_double_strict(std::string_view text, double& out)
{
    out = 0.0;
    if (text.empty()) return num_status::empty;
    if (looks_non_finite(text)) return num_status::not_finite;
    std::string_view t = text;
    if (!strip_plus(t)) return num_status::not_number;
    double v = 0.0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::general);
    // Trailing characters are checked before range. So "1e999x" is not_number, while "1e999" is
    // out_of_range. The general format takes fixed and scientific forms, but no hexadecimal.
    if (r.ptr != t.data() + t.size() || r.ptr == t.data()) return num_status::not_number;
    if (r.ec == std::errc::result_out_of_range) return num_status::out_of_range;
    if (r.ec != std::errc()) return num_status::not_number;
    if (!std::isfinite(v)) return num_status::not_finite;
    out = v;
    return num_status::ok;
}

num_status parse_int_strict(std::string_view text, int& out)
{
    return parse_integer_strict(text, out);
}

num_status parse_long_strict(std::string_view text, long long& out)
{
    return parse_integer_strict(text, out);
}

const char* num_status_text(num_status s)
{
    switch (s) {
    case num_status::ok: return "";
    case num_status::empty: return "is missing";
    case num_status::not_number: return "is not a number";
    case num_status::not_whole: return "is not a whole number";
    case num_status::out_of_range: return "is out of range";
    case num_status::not_finite: return "is not finite";
    }
    // Reached only for a value outside the listed enumerators.
    return "is not a number";
}

num_status pop_double_strict(std::string_view& line, double& out)
{
    out = 0.0;
    std::size_t begin, end, rest;
    if (!scan_word(line, begin, end, rest)) return num_status::empty;
    const num_status s = parse_double_strict(line.substr(begin, end - begin), out);
    // The word is consumed even when it is refused, so a reader can report it and go on to the
    // next value.
    line.remove_prefix(rest);
    return s;
}

num_status pop_int_strict(std::string_view& line, int& out)
{
    out = 0;
    std::size_t begin, end, rest;
    if (!scan_word(line, begin, end, rest)) return num_status::empty;
    const num_status s = parse_int_strict(line.substr(begin, end - begin), out);
    line.remove_prefix(rest);
    return s;
}

// For "ab, c" the comma stays in the first word, so the result is 4, the c. For "ab" it is 1. A
// text of only blanks also gives its last position.
std::size_t next_word(std::string_view text)
{
    if (text.empty()) return 0;
    std::size_t i = 0;
    while (i < text.size() && is_word_sep(text[i])) ++i;
    while (i < text.size() && !is_word_sep(text[i])) ++i;
    while (i < text.size() && is_word_sep(text[i])) ++i;
    // Past the end of a one-word text, the index falls back to the last character, which keeps it
    // in range for the caller.
    return i < text.size() ? i : text.size() - 1;
}

int same_first_word(std::string_view a, std::string_view b)
{
    return lower_first_token(a) == lower_first_token(b) ? 1 : 0;
}

line_read read_bounded_line(std::FILE* fp, std::string& line)
{
    line.clear();
    if (!fp) return line_read::end;
    // Character by character under one lock of the stream: a NUL byte is
    // kept as any other, and the string grows by doubling, so that a reader
    // whose string lives on keeps room for lines a little longer than the
    // longest yet (the time loop allocates nothing).
    line_read got = line_read::end;
    int ch;
    // One lock for the whole line, so no other thread's reads interleave and no getc pays for its
    // own locking.
    flockfile(fp);
    while ((ch = getc_unlocked(fp)) != EOF) {
        got = line_read::read;
        // The newline test comes before the bound. A line of exactly max_line_length characters
        // followed by its newline is therefore still read whole.
        if (ch == '\n') break;
        if (line.size() == max_line_length) {
            // The character past the bound is pushed back, so the rest of the line stays unread in
            // the stream.
            std::ungetc(ch, fp);
            got = line_read::too_long;
            break;
        }
        line.push_back(static_cast<char>(ch));
    }
    funlockfile(fp);
    return got;
}

void refuse_long_line(const std::string& file, long line_no)
{
    end_open_screen_line();
    std::string place = "the file " + (file.empty() ? std::string("being read") : file);
    if (line_no > 0) place = "line " + std::to_string(line_no) + " of " + place;
    std::printf("Error: %s holds more than %zu characters without a line end: it is not a text file of this "
                "program, or its lines have lost their ends.\n",
                place.c_str(), max_line_length);
    error_set(err_stop);
    report_error(error_state);
}

int read_whole_line_rec(std::string& line, file_rec& rec)
{
    const line_read r = read_bounded_line(rec.fp, line);
    if (r == line_read::end) return 0;
    // The line is counted before the bound is checked, so the refusal names the line that was too
    // long.
    ++rec.line_no;
    if (r == line_read::too_long) {
        refuse_long_line(rec.name, rec.line_no);
        return 0;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (replace_on) replace_pairs_in_line(line, static_cast<int>(max_line_length));
    return 1;
}

bool read_raw_line(std::FILE* fp, std::string& line)
{
    const line_read r = read_bounded_line(fp, line);
    if (r != line_read::too_long) return r == line_read::read;
    // The file and the line, found from the stream on this path only: the
    // stream stands inside the long line, after the line ends before it.
    long line_no = 0;
    // After ungetc, the position stands on the pushed-back character. Seeking back to it
    // afterwards leaves the stream at that same place.
    const long here = std::ftell(fp);
    if (here > 0 && std::fseek(fp, 0, SEEK_SET) == 0) {
        line_no = 1;
        int ch;
        // The count starts at 1 and adds one for each line feed before the long line. If seeking
        // fails, line_no stays 0 and the message names only the file.
        for (long i = 0; i < here && (ch = std::getc(fp)) != EOF; ++i)
            line_no += ch == '\n';
        std::fseek(fp, here, SEEK_SET);
    }
    refuse_long_line(stream_path(fp), line_no);
    return false;
}
