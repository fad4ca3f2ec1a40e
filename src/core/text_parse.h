// Line reading and token parsing shared by the readers. Lines are read
// whole into a std::string whose capacity the caller states as a buffer
// size (at most size - 1 characters; a longer line arrives in pieces).
// The parsers take what they use from the front of the line, so a reader
// pops the values of a line one after the other.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

struct file_rec;

constexpr int line_buffer_size = 25000; // common line readers: 24,999 characters

// Replacement mode and the substitution of bracketed parameter names; both
// live with the replacement parameters (input/replace_params.cpp). The
// capacity is the most characters the line may hold after substitution;
// false when a substitution did not fit (reported, run stopped). A bracket
// that matches no parameter is reported and stays; when `unmatched` is
// given it receives the first such bracketed text.
extern int replace_on;
bool replace_pairs_in_line(std::string& line, int capacity = line_buffer_size - 1,
                           std::string* unmatched = nullptr);

// Reads one line of at most line_buffer_size - 1 characters; the trailing
// newline (and a carriage return before it) is removed, and in replacement
// mode the line is substituted. 1 when a line was read, 0 at end of file
// (the line is then left untouched).
int read_line_fp(std::string& line, std::FILE* fp);

// The same on a file record's stream, with the caller's buffer size; counts
// the line in the record's line_no.
int read_line_rec(std::string& line, file_rec& rec, int size = line_buffer_size);

// Most characters a line of an input file may hold. The longest lines that
// people or programs write are grid rows: a row of a million columns at 16
// characters a value is 16 MB. Four times that still stops a file without
// line ends (a binary file given by mistake) long before it fills the
// memory, where a line of any length would take all of it.
constexpr std::size_t max_line_length = std::size_t{64} << 20;

enum class line_read { read, end, too_long };

// Reads one whole line of up to max_line_length characters and removes its
// newline, nothing else (a carriage return stays). `end` at end of file
// when nothing was read; `too_long` when no line end came within the bound
// (the line then holds the first max_line_length characters, and the rest
// of the line is left unread).
line_read read_bounded_line(std::FILE* fp, std::string& line);

// Prints "Error: line L of the file F holds more than N characters ..." and
// stops the run (code 4000, reported).
void refuse_long_line(const std::string& file, long line_no);

// read_bounded_line for readers that take a line past the bound as the end
// of what they read: true when a line was read; false at end of file, and
// after the refusal of a line past the bound, which names the stream's file
// and the line (run_stopped() tells the two apart).
bool read_raw_line(std::FILE* fp, std::string& line);

// read_line_rec for a line of any length up to max_line_length, read
// whole: a longer line is refused (refuse_long_line, naming the record's
// file and the line) and 0 returned as at end of file (run_stopped() tells
// the two apart). The trailing newline and a carriage return before it are
// removed, and in replacement mode the line is substituted.
int read_whole_line_rec(std::string& line, file_rec& rec);

// Removes the first n characters (n >= 1); -1 for an empty text, else 0.
int delete_prefix(std::string& text, int n);

// The text as it stood in the file, control characters (and, with
// ascii_only, bytes beyond ASCII) written as \xNN, so a message shows what
// was found.
std::string printable(std::string_view text, bool ascii_only = false);

// True when the text begins with a UTF-8 byte-order mark (EF BB BF), which
// some editors write at the start of a file and no reader takes; the
// refusal's words follow the file's name.
bool starts_with_byte_order_mark(std::string_view text);
// The same for an open stream, read from where it stands (the start of
// its file), which is left where it stood.
bool stream_begins_with_byte_order_mark(std::FILE* fp);
inline constexpr const char* byte_order_mark_text =
    "begins with a UTF-8 byte-order mark (the bytes EF BB BF): save it as plain text without one";

// True when the lines of the stream's text end in a carriage return alone
// (an old Mac editor's): before the first line feed of its first 4 KiB, a
// carriage return followed by neither a line feed nor another carriage
// return, with no control character before it (a binary file is no text
// of such lines). Every reader would take the whole file as one line. The stream is
// read from where it stands and left there; CR-LF (and CR-CR-LF) text is not
// taken for it.
bool stream_has_cr_line_ends(std::FILE* fp);
inline constexpr const char* cr_line_ends_text =
    "ends its lines with a carriage return alone (CR line ends), so its rows would read as one line: save it "
    "with LF or CR-LF line ends";

// Why a text file cannot be read from where its stream stands (its start):
// byte_order_mark_text or cr_line_ends_text, which follow the file's name
// in the refusal; null when neither holds.
const char* text_file_fault(std::FILE* fp);

// Prints "Error: the <kind> file <name> <cause>." for such a file; true
// when it did (the caller stops).
bool print_unreadable_text(std::FILE* fp, const char* kind, const std::string& name, bool words_only = false);

// Refuses such a file: prints "Error: the <kind> file <name> <cause>." and
// stops the run (code 4000, reported); true when it did. A reader of
// words, which takes a carriage return as a blank, passes
// `words_only` and refuses the byte-order mark alone.
bool refuse_unreadable_text(std::FILE* fp, const char* kind, const std::string& name, bool words_only = false);

// Removes one leading and one trailing double quote; inner quotes stay.
void strip_quotes(std::string& text);

// Takes the next token (separators: blank, tab, comma, newline; a token
// that starts with a double quote runs to the next double quote). 1 with
// the token in dest, 0 when none is left or the token is an empty "".
int pop_token(std::string& line, std::string& dest);
int pop_token(std::string_view& line, std::string& dest);

// Take the next word and convert its leading number; a word that is not a
// number reads as 0 and still counts. 0 only when the line is exhausted.
int pop_double(std::string& line, double& out);
int pop_double(std::string_view& line, double& out);
int pop_int(std::string& line, int& out);
int pop_int(std::string_view& line, int& out);

// Strict conversions for readers that must refuse bad input: the whole
// text is one number (a leading '+' or '-' allowed, no blanks, no trailing
// characters), finite and within the type's range. Integers take no
// fraction or exponent ("1e7" and "10.0" are not whole numbers).
enum class num_status { ok, empty, not_number, not_whole, out_of_range, not_finite };
num_status parse_double_strict(std::string_view text, double& out);
num_status parse_int_strict(std::string_view text, int& out);
num_status parse_long_strict(std::string_view text, long long& out);

// What is wrong with a value, for messages: "is missing", "is not a
// number", "is not a whole number", "is out of range", "is not finite";
// "" for ok.
const char* num_status_text(num_status s);

// Take the next token and convert it strictly. The token is consumed
// unless the line is exhausted (num_status::empty).
num_status pop_double_strict(std::string_view& line, double& out);
num_status pop_int_strict(std::string_view& line, int& out);

// Position of the first character of the text's second word (blank, tab
// and newline separate, a comma does not); with one word the position of
// the last character, 0 for an empty text.
std::size_t next_word(std::string_view text);

// 1 when the first tokens of a and b are equal ignoring letter case.
int same_first_word(std::string_view a, std::string_view b);
