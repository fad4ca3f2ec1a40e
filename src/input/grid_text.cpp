// Reading ASCII grids: lines, words, the header and its checks against the
// watershed mask, and numbers parsed strictly.
#include "input/grid_text.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/error_state.h"

namespace
{

// Takes an int so that getc's result, EOF included, can be tested without a cast. It matches the
// six characters that std::isspace accepts in the C locale, and EOF matches none of them.
bool is_space(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Reads up to max_len characters of the next word (no white space skipped);
// the character that ends it is put back.
std::string read_word(std::FILE* fp, std::size_t max_len)
{
    // Stops before reading once max_len characters are held, so the rest of a longer word stays in
    // the stream. With max_len 6 and "northing 10", it returns "northi" and leaves "ng" as the
    // next word. The result is empty when the stream stands at white space or end of file.
    std::string w;
    int ch;
    while (w.size() < max_len && (ch = std::getc(fp)) != EOF) {
        if (is_space(ch)) {
            std::ungetc(ch, fp);
            break;
        }
        w += static_cast<char>(ch);
    }
    return w;
}

// Leaves the first non-space character in the stream. At end of file nothing is put back. When
// line is given, each newline passed adds one to it.
void skip_space(std::FILE* fp, int* line = nullptr)
{
    int ch;
    while ((ch = std::getc(fp)) != EOF) {
        if (!is_space(ch)) {
            std::ungetc(ch, fp);
            return;
        }
        if (ch == '\n' && line)
            ++*line;
    }
}

// The next word on the current line, read and put back (the stream keeps
// its position); empty when only white space follows up to the line end.
std::string word_after_on_line(std::FILE* fp)
{
    // When ftell fails (-1), the word is reported empty and the caller's check is skipped.
    const long at = std::ftell(fp);
    if (at < 0)
        return {};
    int ch;
    // Consumes spaces, tabs and the like, but stops at a newline or EOF. The newline read here is
    // undone by the fseek below, which also drops the character put back by ungetc.
    while ((ch = std::getc(fp)) != EOF && ch != '\n' && is_space(ch)) {
    }
    std::string w;
    if (ch != EOF && ch != '\n') {
        std::ungetc(ch, fp);
        w = read_word(fp, 40);
    }
    std::fseek(fp, at, SEEK_SET);
    return w;
}

// A word counts only when parse_double_strict returns num_status::ok.
bool whole_real(const std::string& w, double& out)
{
    return parse_double_strict(w, out) == num_status::ok;
}

// Base 10, and the whole word must be used: "5.0" and "5x" are refused. Overflow in strtoll gives
// LLONG_MAX, which fails the INT_MAX test, so "3000000000" is refused too. out is written only on
// success.
bool whole_int(const std::string& w, int& out)
{
    if (w.empty())
        return false;
    char* end = nullptr;
    const long long v = std::strtoll(w.c_str(), &end, 10);
    if (end != w.c_str() + w.size() || v < INT_MIN || v > INT_MAX)
        return false;
    out = static_cast<int>(v);
    return true;
}

// The order is the order in which the header is read and the order of the fields of grid_header.
// print_bad_grid_header indexes it with misplaced_at - 1.
const char* const header_value_names[6] = {"north", "south", "east", "west", "rows", "cols"};

// The place 1..6 of the header value a label (in lower case) names, with
// or without its colon; 0 for any other word.
int header_value_named(std::string label)
{
    // "east:" becomes "east", which matches at k 2 and returns 3. A word not in the list, such as
    // "n:", returns 0 and is accepted at any place.
    if (!label.empty() && label.back() == ':')
        label.pop_back();
    for (int k = 0; k < 6; ++k)
        if (label == header_value_names[k])
            return k + 1;
    return 0;
}

// Every power from 10^0 to 10^15 is an exact double. word_real_strict indexes the array by the
// count of fraction digits, which never exceeds 15 on the path that uses it.
const double exact_powers_of_ten[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

} // namespace

// Appends fgets chunks until one ends in a newline, so a line longer than the buffer still arrives
// whole. The length test leaves the newline out but counts a carriage return before it. too_long
// is returned as soon as the bound is passed, and the rest of that line is left unread. An empty
// line "\n" returns read with an empty string. A last line without a newline also returns read.
line_read read_any_line(std::FILE* fp, std::string& line)
{
    line.clear();
    if (!fp)
        return line_read::end;
    char buf[65536];
    bool any = false;
    while (std::fgets(buf, sizeof buf, fp)) {
        any = true;
        const std::size_t n = std::strlen(buf);
        line.append(buf, n);
        const bool ends = n > 0 && buf[n - 1] == '\n';
        if (line.size() - (ends ? 1 : 0) > max_line_length)
            return line_read::too_long;
        if (ends)
            break;
    }
    if (!any)
        return line_read::end;
    // The newline is removed first and then one carriage return, so CRLF and LF files give the
    // same line.
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line_read::read;
}

int read_grid_header(std::FILE* fp, grid_header& h)
{
    // Wide enough for "north:" and "south:" (6) and for "east:", "west:", "rows:" and "cols:" (5).
    // A longer label leaves its tail to be read as the value, which then fails as a number.
    static const std::size_t label_width[6] = {6, 6, 5, 5, 5, 5};
    // An editor's UTF-8 byte-order mark would read as part of the first label.
    const long start = std::ftell(fp);
    char mark[3] = {};
    // A file shorter than three bytes skips the check.
    if (std::fread(mark, 1, 3, fp) == 3 && starts_with_byte_order_mark(std::string_view(mark, 3)))
        return grid_byte_order_mark;
    if (start >= 0)
        std::fseek(fp, start, SEEK_SET);
    // Line ends of a carriage return alone (old Mac editors): every row
    // would fall on one line, and the first row's values after the cols.
    if (start >= 0 && stream_has_cr_line_ends(fp))
        return grid_cr_line_ends;
    // These let the loop fill fields by place: k 0 to 3 write the reals and k 4 and 5 write the
    // ints.
    double* reals[4] = {&h.north, &h.south, &h.east, &h.west};
    int* ints[2] = {&h.rows, &h.cols};
    // Counts from 1 and is advanced by skip_space on each newline. It is used only for bad_line.
    int line = 1;
    for (int k = 0; k < 6; ++k) {
        skip_space(fp, &line);
        std::string label = read_word(fp, label_width[k]);
        // Empty only at end of file, because skip_space stopped at the first non-space character.
        if (label.empty())
            return k + 1;
        // A number where the label belongs: the label (or its line) is
        // missing, and the values would fall one place off.
        double number = 0.0;
        if (parse_double_strict(label, number) == num_status::ok) {
            h.misplaced = label;
            h.misplaced_at = k + 1;
            h.bad_line = line;
            return grid_label_missing;
        }
        std::string lower = label;
        for (char& ch : lower)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        // Only the first label sets the flag. print_bad_grid_header reads it to add its hint.
        if (k == 0)
            h.esri_labels = lower == "ncols" || lower == "nrows";
        const int named = header_value_named(lower);
        // Example: "south:" at k 0 names place 2, not 1, and is refused. Labels that name nothing
        // return 0 and pass.
        if (named != 0 && named != k + 1) {
            h.misplaced = label;
            h.misplaced_at = k + 1;
            return grid_label_misplaced;
        }
        skip_space(fp, &line);
        const std::string value = read_word(fp, std::string::npos);
        // A failing value returns its place k+1. For rows and cols, whole_int refuses anything but
        // an integer word.
        const bool good = k < 4 ? whole_real(value, *reals[k]) : whole_int(value, *ints[k - 4]);
        if (!good)
            return k + 1;
        // A second number on the value's line: a header line holds one
        // label and one number (`cols: 5 7` would leave the 7 to the rows).
        const std::string after = word_after_on_line(fp);
        // A word after the value that is not a number is let through.
        if (!after.empty() && parse_double_strict(after, number) == num_status::ok) {
            h.misplaced = after;
            h.misplaced_at = k + 1;
            h.bad_line = line;
            return grid_value_followed;
        }
    }
    // Leaves the stream at the first grid value. No line count is needed from here on.
    skip_space(fp);
    // Equal edges pass this test, because the tests are strict.
    if (h.north < h.south)
        return grid_north_below_south;
    if (h.east < h.west)
        return grid_east_below_west;
    return 0;
}

// Each of the codes 7 to 13 prints its own message and returns. Any other position falls through
// to the missing-value message.
void print_bad_grid_header(const std::string& map_name, int position, const grid_header& h)
{
    if (position == grid_byte_order_mark) {
        std::printf("Error: map %s %s.\n", map_name.c_str(), byte_order_mark_text);
        return;
    }
    if (position == grid_cr_line_ends) {
        std::printf("Error: map %s %s.\n", map_name.c_str(), cr_line_ends_text);
        return;
    }
    if (position == grid_label_misplaced) {
        std::printf(
            "Error: the header of map %s gives \"%s\" in the place of %s: a map's header gives north, "
            "south, east, west, rows and cols, in this order.\n",
            map_name.c_str(), h.misplaced.c_str(), header_value_names[h.misplaced_at - 1]);
        return;
    }
    if (position == grid_label_missing) {
        std::printf("Error: map %s, line %d: the number \"%s\" stands where the label %s belongs: the six "
                    "header lines give north, south, east, west, rows and cols, each a label and a number.\n",
                    map_name.c_str(), h.bad_line, h.misplaced.c_str(), header_value_names[h.misplaced_at - 1]);
        return;
    }
    if (position == grid_value_followed) {
        std::printf("Error: map %s, line %d: \"%s\" follows the %s value: the header line gives the label %s "
                    "and one number.\n",
                    map_name.c_str(), h.bad_line, h.misplaced.c_str(), header_value_names[h.misplaced_at - 1],
                    header_value_names[h.misplaced_at - 1]);
        return;
    }
    if (position == grid_north_below_south || position == grid_east_below_west) {
        const bool ns = position == grid_north_below_south;
        std::printf("Error: the header of map %s puts the %s edge (%.6g) below the %s edge (%.6g).\n",
                    map_name.c_str(), ns ? "north" : "east", ns ? h.north : h.east, ns ? "south" : "west",
                    ns ? h.south : h.west);
        return;
    }
    static const char* const names[6] = {"north edge", "south edge", "east edge",
                                         "west edge",  "rows",       "cols"};
    // Any position outside 1 to 6 is named as the header as a whole.
    const char* field = position >= 1 && position <= 6 ? names[position - 1] : "header";
    // Only places 5 and 6 (rows and cols) call for an integer. The codes 7 and above have already
    // returned.
    const char* kind = position >= 5 ? "an integer" : "a number";
    std::printf("Error: the header of map %s does not give the %s as %s after its label.\n", map_name.c_str(),
                field, kind);
    // The header a GIS writes most often; the labels are not read, so its
    // numbers would fall in the wrong places.
    if (h.esri_labels)
        std::printf(
            "The header of map %s is that of an ESRI ASCII grid (ncols, nrows, xllcorner, ...): a map's "
            "header gives north, south, east, west, rows and cols, in this order.\n",
            map_name.c_str());
}

// A default grid_header, with all values zero, fails this test, so a mask that was never read
// counts as unset.
bool grid_header_set(const grid_header& h)
{
    return h.north > h.south && h.east > h.west && h.rows >= 1 && h.cols >= 1;
}

// A map with other rows or cols is not compared here.
bool grid_compared_with_mask(const grid_header& h, const grid_header& mask)
{
    return grid_header_set(mask) && mask.rows == h.rows && mask.cols == h.cols;
}

bool grid_lies_on_mask(const std::string& map_name, const grid_header& h, const grid_header& mask, double& north,
                       double& south, double& east, double& west)
{
    if (!grid_compared_with_mask(h, mask))
        return true;
    // This is the height of one row. For a mask with north 1000, south 0 and 100 rows, the cell is
    // 10 and the tolerance is 0.1. For a cell of 0.5, the tolerance is the floor of 0.01.
    const double cell = (mask.north - mask.south) / mask.rows;
    const double tolerance = std::max(0.01 * cell, 0.01);
    if (std::fabs(h.north - mask.north) <= tolerance && std::fabs(h.south - mask.south) <= tolerance &&
        std::fabs(h.east - mask.east) <= tolerance && std::fabs(h.west - mask.west) <= tolerance) {
        // The outputs take the mask's exact edges, so that map and mask share the same bounds.
        // They are left untouched when there is no comparison or on a mismatch.
        north = mask.north;
        south = mask.south;
        east = mask.east;
        west = mask.west;
        return true;
    }
    std::printf("Error: map %s lies on another grid than the watershed mask: its header gives north %.10g, "
                "south %.10g, east %.10g, west %.10g; the mask's gives north %.10g, south %.10g, east %.10g, "
                "west %.10g.\n",
                map_name.c_str(), h.north, h.south, h.east, h.west, mask.north, mask.south, mask.east,
                mask.west);
    // Sets the stop state and then reports it, before returning false.
    error_set(err_stop);
    report_error(error_state);
    return false;
}

num_status word_real_strict(const char* begin, const char* end, double& out)
{
    // Plain decimals of at most 15 digits are converted exactly here (the
    // digits and the power of ten are both exact doubles, so one division
    // rounds correctly); everything else goes to strtod.
    const char* p = begin;
    bool negative = false;
    // Only one sign is taken. A second sign ends the fast scan.
    if (p < end && (*p == '-' || *p == '+'))
        negative = *p++ == '-';
    std::uint64_t mantissa = 0;
    int digits = 0;
    int fraction = 0;
    bool point = false;
    // The loop stops at the 16th digit, so such a word goes to the fallback.
    for (; p < end; ++p) {
        const char c = *p;
        if (c >= '0' && c <= '9') {
            // At most 15 digits keep the mantissa below 2^53, so the conversion to double is
            // exact.
            mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
            ++digits;
            if (point)
                ++fraction;
            if (digits > 15)
                break;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    // The fast path needs every character to be a digit or the single point. For "12.50", the
    // mantissa is 1250 and fraction is 2, giving 1250 / 100 = 12.5. "-0" gives -0.0. "1e3", "."
    // and "+" all go to the fallback.
    if (p == end && digits > 0 && digits <= 15) {
        const double v = static_cast<double>(mantissa) / exact_powers_of_ten[fraction];
        out = negative ? -v : v;
        return num_status::ok;
    }
    // The fallback receives the whole word, sign included.
    return parse_double_strict(std::string_view(begin, static_cast<std::size_t>(end - begin)), out);
}

int line_before_position(std::FILE* fp)
{
    const long here = fp ? std::ftell(fp) : -1;
    if (here <= 0)
        return here == 0 ? 1 : 0;
    // Reads again from the start up to the saved position, so the cost grows with the position.
    // The fseek after the loop restores the position.
    std::rewind(fp);
    int lines = 0;
    int ch = '\n';
    for (long i = 0; i < here && (ch = std::getc(fp)) != EOF; ++i)
        lines += ch == '\n';
    std::fseek(fp, here, SEEK_SET);
    // A line ended by its newline was counted; one cut by the end of the file not.
    return ch == '\n' ? lines : lines + 1;
}

bool separators_only(std::string_view text)
{
    // Empty text counts as separators only.
    for (const char c : text)
        if (!is_row_separator(c))
            return false;
    return true;
}

bool text_beyond_grid(std::string_view text, const std::string& name, int line_no, int rows, int cols)
{
    if (separators_only(text))
        return false;
    std::size_t at = 0;
    // This cannot run off the end, because the test above found a non-separator.
    while (is_row_separator(text[at]))
        ++at;
    std::size_t end = at;
    // At most 40 characters of the first word go into the message.
    while (end < text.size() && !is_row_separator(text[end]) && end - at < 40)
        ++end;
    const std::string found(text.substr(at, end - at));
    std::printf(
        "Error: map %s, line %d: \"%s\" lies beyond the %d rows of %d values that its header gives.\n",
        name.c_str(), line_no, printable(found, true).c_str(), rows, cols);
    error_set(err_stop);
    report_error(error_state);
    return true;
}

bool grid_ends_after_values(std::FILE* fp, const std::string& name, std::string_view rest, int rows, int cols)
{
    // Taken before any further read, this is the line that held the last value and therefore holds
    // rest.
    int line_no = line_before_position(fp);
    std::string line(rest);
    line_read got = line_read::read;
    do {
        // The first pass checks rest. Each later pass checks a line just read, with line_no
        // already advanced to it.
        if (text_beyond_grid(line, name, line_no, rows, cols))
            return false;
        ++line_no;
    } while ((got = read_any_line(fp, line)) == line_read::read);
    if (got == line_read::too_long) {
        // line_no is the number of the line that was too long here, because it was advanced before
        // the read.
        refuse_long_line(name, line_no);
        return false;
    }
    return true;
}

int_scanner::result int_scanner::next(int& value)
{
    for (;;) {
        // Skips separators and reads further lines until a word is found, so blank lines and
        // trailing commas pass. pos_ restarts at 0 on each new line.
        while (pos_ < line_.size() && is_row_separator(line_[pos_]))
            ++pos_;
        if (pos_ < line_.size())
            break;
        const line_read got = read_any_line(fp_, line_);
        if (got == line_read::too_long) {
            // The stream stands inside the long line, so the count includes that line.
            refuse_long_line(name_, line_before_position(fp_));
            return too_long;
        }
        if (got == line_read::end)
            return end_of_file;
        pos_ = 0;
    }
    const std::size_t begin = pos_;
    // A word ends at the next separator or the line end. pos_ is left after it even when the word
    // is refused, so the next call continues past it.
    while (pos_ < line_.size() && !is_row_separator(line_[pos_]))
        ++pos_;
    const char* p = line_.data() + begin;
    const char* e = line_.data() + pos_;
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = *p++ == '-';
    long long v = 0;
    // A sign alone, with no digits, fails here.
    bool good = p < e;
    for (; p < e && good; ++p) {
        if (*p < '0' || *p > '9') {
            good = false;
            break;
        }
        v = v * 10 + (*p - '0');
        // Allowing INT_MAX + 1 lets "-2147483648" through. Stopping at the first value above it
        // keeps v far from the long long limit.
        if (v > static_cast<long long>(INT_MAX) + 1)
            good = false;
    }
    if (negative)
        v = -v;
    // "+2147483648" passes the loop but is refused here, because v is over INT_MAX.
    if (!good || v > INT_MAX || v < INT_MIN) {
        // bad_ keeps the whole word, such as "12a", for bad_word.
        bad_.assign(line_, begin, pos_ - begin);
        return not_integer;
    }
    value = static_cast<int>(v);
    return ok;
}
