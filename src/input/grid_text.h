// Text scanning shared by the grid readers: whole lines of any length, the
// six-value grid header, fast real words and a stream of integers.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "core/text_parse.h"

// Reads one line of up to max_line_length characters (core/text_parse.h);
// the newline and a carriage return before it are removed. `end` at end of
// file when nothing was read, `too_long` past the bound (for
// refuse_long_line, with the line of line_before_position).
line_read read_any_line(std::FILE* fp, std::string& line);

struct grid_header {
    double north = 0.0;
    double south = 0.0;
    double east = 0.0;
    double west = 0.0;
    int rows = 0;
    int cols = 0;
    bool esri_labels = false; // the first label is ncols or nrows
    std::string misplaced;    // a label naming another value than the one at its place
    int misplaced_at = 0;     // its place, 1..6
    int bad_line = 0;         // the line of a missing label or of a number too many
};

// Reads the header: six label-and-number pairs (labels of at most 6, 6, 5,
// 5, 5, 5 characters, thrown away), then skips the white space after them.
// Returns 0, or the position 1..6 of the value that is missing or not a
// finite number (rows and cols must be integers), grid_north_below_south
// or grid_east_below_west when the edges are the wrong way round,
// grid_byte_order_mark when the file begins with one, or
// grid_label_misplaced when a label is the name of another value of the
// header (`east:` in the place of north, say: the values are taken by
// their place, so the grid would lie elsewhere than its file says),
// grid_cr_line_ends when its lines end in a carriage return alone (the
// whole file would be one line), grid_label_missing when a number stands
// in the place of a label, or
// grid_value_followed when a number follows a value on its line (both
// with the word in misplaced, the place and the line).
constexpr int grid_north_below_south = 7;
constexpr int grid_east_below_west = 8;
constexpr int grid_byte_order_mark = 9; // the file begins with a UTF-8 byte-order mark
constexpr int grid_label_misplaced = 10;
constexpr int grid_label_missing = 11;  // a number stands where a label belongs
constexpr int grid_value_followed = 12; // a second number follows a value on its line
constexpr int grid_cr_line_ends = 13;   // lines end in a carriage return alone
int read_grid_header(std::FILE* fp, grid_header& header);

// Prints the refusal of a header that read_grid_header did not accept.
void print_bad_grid_header(const std::string& map_name, int position, const grid_header& header);

// True when the header describes a grid: north above south, east above
// west, at least one row and one column.
bool grid_header_set(const grid_header& header);

// True when the map is to lie on the grid `mask`: the mask is set
// (grid_header_set) and has the map's rows and cols.
bool grid_compared_with_mask(const grid_header& map, const grid_header& mask);

// A map lies on the grid of the watershed mask when its edges are the
// mask's. The check is made only when grid_compared_with_mask. True when the map's edges agree with the
// mask's to a hundredth of a cell (at least 0.01, the precision the
// program writes its maps with); otherwise prints "Error: map NAME lies on
// another grid than the watershed mask: ..." with both sets of edges,
// stops the run (code 4000, reported) and returns false. A map on the
// mask's grid gives north, south, east and west the mask's edges, unrounded.
bool grid_lies_on_mask(const std::string& map_name, const grid_header& map, const grid_header& mask, double& north,
                       double& south, double& east, double& west);

// Separators of the values of a real grid row.
inline bool is_row_separator(char c)
{
    return c == ' ' || c == '\t' || c == ',' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The word [begin, end) as one finite number, rounded exactly as strtod
// rounds; anything else (trailing characters, nan, inf, 1e400) is refused
// with the status that says why.
num_status word_real_strict(const char* begin, const char* end, double& out);

// Number of the line that holds the character just before the stream's
// position (the line read last); 0 when the stream cannot tell. The
// position is kept.
int line_before_position(std::FILE* fp);

// True when the text holds nothing but separators of row values (white
// space and commas): a comma after a row's last value ends nothing.
bool separators_only(std::string_view text);

// True, after printing "Error: map NAME, line L: "WORD" lies beyond the R
// rows of C values that its header gives." and stopping the run (code
// 4000, reported), when the text holds anything but separators.
bool text_beyond_grid(std::string_view text, const std::string& name, int line_no, int rows, int cols);

// A map holds exactly the rows and values its header gives. True when
// nothing but separators follows the last value: `rest` is what is left
// of the line that held it, then the file is read to its end. Otherwise
// prints "Error: map NAME, line L: ..." with the text found, stops the run
// (code 4000, reported) and returns false.
bool grid_ends_after_values(std::FILE* fp, const std::string& name, std::string_view rest, int rows,
                            int cols);

// Integers separated by blanks, tabs or commas, line ends included (as the
// values of the real grids are).
class int_scanner
{
  public:
    // too_long: a line past max_line_length, refused naming the file and
    // line (refuse_long_line) before next returns.
    enum result { ok, end_of_file, not_integer, too_long };
    int_scanner(std::FILE* fp, const std::string& name) : fp_(fp), name_(name) {}
    result next(int& value);
    // The word that was not an integer.
    const std::string& bad_word() const { return bad_; }
    // What is left of the line holding the last integer read.
    std::string_view rest_of_line() const { return std::string_view(line_).substr(pos_); }

  private:
    std::FILE* fp_;
    std::string name_;
    std::string line_;
    std::size_t pos_ = 0;
    std::string bad_;
};
