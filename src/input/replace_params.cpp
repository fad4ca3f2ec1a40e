// The replacement parameters of a calibration or batch run: the list file's
// names and formats, the values file's line for each run, and a bracketed
// name in an input line replaced by its value printed in its format.
#include "input/replace_params.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "core/check_count.h"
#include "core/error_state.h"
#include "core/file_rec.h"
#include "input/card_table.h"
#include "input/reader_echo.h"

std::vector<replace_param> replace_param_list;
int replace_on = 0;
int replace_count = 0;
std::vector<std::string> replace_keys_held;
std::vector<double> replace_values_held;
int replace_values_from_trial = 0;

namespace {

// One line without substitution; the line end (LF or CR LF) is removed.
bool read_plain_line(std::FILE* f, std::string& line)
{
    const bool any = read_raw_line(f, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return any;
}

// The count of the list file sizes the list: it is checked against the
// characters left after it, each declaration taking at least four ("[]%d").
constexpr count_field list_count_field{"number of parameters", 0, 1000000000, 4};

// The count line of the list file: a decimal integer after optional white
// space, ending at white space or the end of the file; the white space
// after it (empty lines included) is skipped. The whole word is the count's
// text, however long; `line` is the count's line, `next_line` that of the
// first declaration.
num_status read_count(std::FILE* f, int& n, std::string& text, int& line, int& next_line)
{
    line = 1;
    int ch;
    while ((ch = std::fgetc(f)) != EOF && std::isspace(ch))
        if (ch == '\n') ++line;
    text.clear();
    while (ch != EOF && !std::isspace(ch)) {
        text += static_cast<char>(ch);
        ch = std::fgetc(f);
    }
    next_line = line;
    while (ch != EOF && std::isspace(ch)) {
        if (ch == '\n') ++next_line;
        ch = std::fgetc(f);
    }
    if (ch != EOF) std::ungetc(ch, f);
    return parse_int_strict(text, n);
}

// Type from the letters d, f and s of the format, the last one deciding;
// -1 when there is none.
int type_from_format(const std::string& format)
{
    int type = -1;
    for (char c : format) {
        if (c == 'd') type = replace_int;
        if (c == 'f') type = replace_real;
        if (c == 's') type = replace_string;
    }
    return type;
}

const char* type_name(int type)
{
    switch (type) {
    case replace_int:
        return "integer";
    case replace_real:
        return "real";
    default:
        return "string";
    }
}

void print_bad_format(const replace_param& p)
{
    std::printf("Error: the format \"%s\" of replacement parameter %s must hold exactly one "
                "conversion of type %s.\n",
                p.format.c_str(), p.key.c_str(), type_name(p.type));
}

// Characters the value takes when printed with its format; -1 when the
// format cannot be used.
int printed_length(const replace_param& p)
{
    if (!replace_format_ok(p.format, p.type)) return -1;
    switch (p.type) {
    case replace_int:
        return std::snprintf(nullptr, 0, p.format.c_str(), p.value_int);
    case replace_real:
        return std::snprintf(nullptr, 0, p.format.c_str(), p.value_real);
    default:
        return std::snprintf(nullptr, 0, p.format.c_str(), p.value_text.c_str());
    }
}

// The value printed with its format (the format has been checked).
std::string printed_value(const replace_param& p, int length)
{
    std::string out(static_cast<std::size_t>(length) + 1, '\0');
    switch (p.type) {
    case replace_int:
        std::snprintf(&out[0], out.size(), p.format.c_str(), p.value_int);
        break;
    case replace_real:
        std::snprintf(&out[0], out.size(), p.format.c_str(), p.value_real);
        break;
    default:
        std::snprintf(&out[0], out.size(), p.format.c_str(), p.value_text.c_str());
        break;
    }
    out.resize(static_cast<std::size_t>(length));
    return out;
}

// Writes the value with its format to a stream; nothing for a format that
// cannot be used.
void write_value(std::FILE* f, const replace_param& p)
{
    if (!replace_format_ok(p.format, p.type)) return;
    switch (p.type) {
    case replace_int:
        std::fprintf(f, p.format.c_str(), p.value_int);
        break;
    case replace_real:
        std::fprintf(f, p.format.c_str(), p.value_real);
        break;
    default:
        std::fprintf(f, p.format.c_str(), p.value_text.c_str());
        break;
    }
}

void stop_run()
{
    error_set(err_stop);
}

// True when the rest of a values line holds another value (an empty ""
// counts as one).
bool value_left(std::string_view rest)
{
    return rest.find_first_not_of(" \t,\n\r") != std::string_view::npos;
}

} // namespace

bool replace_format_ok(const std::string& format, int type)
{
    int conversions = 0;
    char conversion = 0;
    std::string length;
    const std::size_t n = format.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (format[i] != '%') continue;
        if (i + 1 < n && format[i + 1] == '%') {
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        while (j < n && (format[j] == '-' || format[j] == '+' || format[j] == ' ' || format[j] == '#' ||
                         format[j] == '0'))
            ++j;
        while (j < n && std::isdigit(static_cast<unsigned char>(format[j]))) ++j;
        if (j < n && format[j] == '.') {
            ++j;
            while (j < n && std::isdigit(static_cast<unsigned char>(format[j]))) ++j;
        }
        length.clear();
        while (j < n && (format[j] == 'l' || format[j] == 'h' || format[j] == 'L' || format[j] == 'j' ||
                         format[j] == 'z' || format[j] == 't' || format[j] == 'q'))
            length += format[j++];
        if (j >= n) return false;
        conversion = format[j];
        ++conversions;
        i = j;
    }
    if (conversions != 1) return false;
    const auto one_of = [conversion](const char* set) {
        return std::string(set).find(conversion) != std::string::npos;
    };
    switch (type) {
    case replace_int:
        return length.empty() && one_of("di");
    case replace_real:
        return (length.empty() || length == "l") && one_of("fFeEgG");
    case replace_string:
        return length.empty() && conversion == 's';
    default:
        return false;
    }
}

void free_replace_params()
{
    std::vector<replace_param>().swap(replace_param_list);
}

int parse_replace_param(const std::string& line)
{
    const std::size_t open = line.rfind('[');
    const std::size_t close = line.rfind(']');
    if (open == std::string::npos || close == std::string::npos || close < open) {
        std::printf("Error: Improperly formatted line in the replacement parameter file\nline:%s\n",
                    line.c_str());
        return -1;
    }
    replace_param p;
    p.key = line.substr(open, close - open + 1);
    std::string rest = line.substr(close + 1);
    pop_token(rest, p.format);
    // The format is the last item of a declaration: text after it would be
    // dropped without a word.
    const std::size_t extra = rest.find_first_not_of(" \t");
    if (extra != std::string::npos) {
        std::printf("Error: the declaration of replacement parameter %s holds \"%s\" after its format \"%s\".\n",
                    line.substr(open, close - open + 1).c_str(), printable(rest.substr(extra, 60)).c_str(),
                    p.format.c_str());
        return -1;
    }
    const int type = type_from_format(p.format);
    if (type < 0) {
        std::printf("Error: Improperly formatted line in the replacement parameter file\nline:%s\n",
                    line.c_str());
        std::printf("---> The format must be a C-style format in quotes, such as \"%%4.2lf\"\n");
        return -1;
    }
    p.type = type;
    if (p.key.size() > static_cast<std::size_t>(replace_key_limit)) {
        std::printf("Error: the replacement parameter %s is longer than %d characters.\n", p.key.c_str(),
                    replace_key_limit);
        return -1;
    }
    if (p.format.size() > static_cast<std::size_t>(replace_format_limit)) {
        std::printf("Error: the format \"%s\" of replacement parameter %s is longer than %d characters.\n",
                    p.format.c_str(), p.key.c_str(), replace_format_limit);
        return -1;
    }
    if (!replace_format_ok(p.format, p.type)) {
        print_bad_format(p);
        return -1;
    }
    p.key_len = static_cast<int>(p.key.size());
    replace_param_list.push_back(std::move(p));
    return 0;
}

int read_replace_params(const std::string& file_name)
{
    // A new list has no values until its values file is read: the lines
    // between would otherwise take 0 or an empty text.
    free_replace_params();
    replace_on = 0;
    file_rec rec;
    if (!file_rec_open(rec, file_name, "r")) {
        std::printf("Error: unable to open the replace parameter file.\n");
        std::printf("Error: the replacement parameter file %s cannot be opened.\n", file_name.c_str());
        stop_run();
        return -1;
    }
    // A byte-order mark would hide the count; CR line ends alone would make
    // the list one line.
    if (refuse_unreadable_text(rec.fp, "replacement parameter", rec.name)) {
        file_rec_close(rec);
        return -1;
    }
    int n = 0;
    std::string count_text;
    int count_line = 1, line_no = 1;
    const num_status st = read_count(rec.fp, n, count_text, count_line, line_no);
    if (st != num_status::ok) {
        std::printf("Error: unable to read the number of parameters in the parameter list file\n");
        std::printf("Error: line %d of the replacement parameter file %s: the number of parameters \"%s\" %s.\n",
                    count_line, rec.name.c_str(), printable(count_text.substr(0, 60)).c_str(),
                    num_status_text(st));
        file_rec_close(rec);
        stop_run();
        return -1;
    }
    if (!check_count(n, list_count_field, rec.name, count_line, rec.fp)) {
        file_rec_close(rec);
        stop_run();
        return -1;
    }
    int read = 0;
    bool refused = false;
    std::string line;
    const std::string name = rec.name;
    std::vector<int> declared_on; // the line of each declaration in the list
    for (; read < n && read_plain_line(rec.fp, line); ++line_no) {
        ++read;
        const std::size_t before = replace_param_list.size();
        bool bad = parse_replace_param(line) != 0;
        // A key declared twice would take the first declaration's value.
        for (std::size_t k = 0; !bad && k < before; ++k)
            if (replace_param_list[k].key == replace_param_list.back().key) {
                std::printf("Error: the replacement parameter %s is declared twice (first on line %d).\n",
                            replace_param_list.back().key.c_str(), declared_on[k]);
                replace_param_list.pop_back();
                bad = true;
                break;
            }
        if (bad) {
            std::printf("Error: line %d of the replacement parameter file %s (declaration %d) is refused.\n",
                        line_no, name.c_str(), read);
            refused = true;
        } else {
            declared_on.push_back(line_no);
        }
    }
    // After the declarations only empty lines may follow: a further
    // declaration beyond the count would be dropped without a word.
    bool more = false;
    if (read == n)
        for (; read_plain_line(rec.fp, line); ++line_no)
            if (line.find_first_not_of(" \t") != std::string::npos) {
                std::printf("Error: the replacement parameter file %s declares %d parameters on line %d, but "
                            "line %d holds more: \"%s\".\n",
                            name.c_str(), n, count_line, line_no, printable(line.substr(0, 60)).c_str());
                more = true;
                break;
            }
    file_rec_close(rec);
    if (read < n) {
        std::printf("Error: unexpected end of parameter list file after %d parameters. Expecting %d\n",
                    read, n);
        std::printf("Error: the replacement parameter file %s declares %d parameters on line %d but holds %d.\n",
                    name.c_str(), n, count_line, read);
        stop_run();
        return -1;
    }
    if (refused || more) {
        stop_run();
        return -1;
    }
    return 0;
}

int read_replace_values(const std::string& file_name)
{
    if (replace_line_index < 0) {
        std::printf("Error: REPLACE_LINE must be 1 or more.\n");
        stop_run();
        return -1;
    }
    file_rec rec;
    if (!file_rec_open(rec, file_name, "r")) {
        std::printf("Error: unable to open the value file %s", file_name.c_str());
        stop_run();
        return -1;
    }
    // CR line ends alone would make the file one line of every value.
    if (refuse_unreadable_text(rec.fp, "value", file_name)) {
        file_rec_close(rec);
        return -1;
    }
    std::string line;
    int lines = 0;
    while (lines <= replace_line_index && read_plain_line(rec.fp, line)) ++lines;
    file_rec_close(rec);
    if (lines == 0) {
        std::printf("Error: the value file %s is empty.\n", file_name.c_str());
        stop_run();
        return -1;
    }
    if (lines <= replace_line_index) {
        std::printf("Error: the value file %s holds %d lines; line %d was asked for.\n", file_name.c_str(),
                    lines, replace_line_index + 1);
        stop_run();
        return -1;
    }
    // Every parameter takes one value of its type, in list order, and the
    // line holds nothing after the last: a value that is not a number of
    // its type, a value missing or one too many is refused here, naming the
    // value file, rather than read as 0 or dropped.
    const int line_no = replace_line_index + 1;
    std::string_view rest(line);
    std::string token;
    int given = 0;
    for (replace_param& p : replace_param_list) {
        if (!value_left(rest)) {
            std::printf("Error: line %d of the value file %s holds %d values; the %d parameters of the "
                        "replacement list need one each (the value of %s is missing).\n",
                        line_no, file_name.c_str(), given, static_cast<int>(replace_param_list.size()),
                        p.key.c_str());
            stop_run();
            return -1;
        }
        pop_token(rest, token); // an empty "" gives the empty text
        ++given;
        num_status st = num_status::ok;
        if (p.type == replace_int)
            st = parse_int_strict(token, p.value_int);
        else if (p.type == replace_real)
            st = parse_double_strict(token, p.value_real);
        if (st != num_status::ok) {
            std::printf("Error: line %d of the value file %s: the value \"%s\" of replacement parameter %s "
                        "(format \"%s\") %s.\n",
                        line_no, file_name.c_str(), printable(token.substr(0, 60)).c_str(), p.key.c_str(),
                        p.format.c_str(), num_status_text(st));
            stop_run();
            return -1;
        }
        if (p.type == replace_string) {
            if (token.size() > static_cast<std::size_t>(replace_text_limit)) {
                std::printf("Error: the value of replacement parameter %s is longer than %d characters.\n",
                            p.key.c_str(), replace_text_limit);
                p.value_text.clear();
                stop_run();
                return -1;
            }
            p.value_text = token;
        }
        p.used = 0;
    }
    if (value_left(rest)) {
        pop_token(rest, token);
        std::printf("Error: line %d of the value file %s holds more values than the %d parameters of the "
                    "replacement list: \"%s\" follows the last.\n",
                    line_no, file_name.c_str(), static_cast<int>(replace_param_list.size()),
                    printable(token.substr(0, 60)).c_str());
        stop_run();
        return -1;
    }
    replace_count = 0;
    replace_on = 1;
    return 0;
}

int replace_pair(std::string& line, int& position, int capacity)
{
    if (position < 0 || static_cast<std::size_t>(position) >= line.size()) return 0;
    const auto pos = static_cast<std::size_t>(position);
    for (replace_param& p : replace_param_list) {
        if (p.key.empty() || line.compare(pos, p.key.size(), p.key) != 0) continue;
        const int length = printed_length(p);
        if (length < 0) {
            print_bad_format(p);
            stop_run();
            return -1;
        }
        const std::size_t new_size = line.size() - p.key.size() + static_cast<std::size_t>(length);
        if (capacity < 0 || new_size > static_cast<std::size_t>(capacity)) {
            std::printf("Error: replacing %s would make the line longer than %d characters.\n",
                        p.key.c_str(), capacity);
            stop_run();
            return -1;
        }
        line.replace(pos, p.key.size(), printed_value(p, length));
        ++replace_count;
        p.used = 1;
        position += length - 1;
        return 1;
    }
    return 0;
}

std::string replaced_quietly(std::string line)
{
    if (!replace_on)
        return line;
    std::size_t i = 0;
    while (i < line.size()) {
        std::size_t next = i + 1;
        if (line[i] == '[') {
            for (const replace_param& p : replace_param_list) {
                if (p.key.empty() || line.compare(i, p.key.size(), p.key) != 0)
                    continue;
                const int length = printed_length(p);
                if (length >= 0) {
                    line.replace(i, p.key.size(), printed_value(p, length));
                    next = i + static_cast<std::size_t>(length); // the scan goes on after the value
                }
                break;
            }
        }
        i = next;
    }
    return line;
}

bool replace_pairs_in_line(std::string& line, int capacity, std::string* unmatched)
{
    bool fits = true;
    if (unmatched) unmatched->clear();
    for (int i = 0; static_cast<std::size_t>(i) < line.size(); ++i) {
        if (line[static_cast<std::size_t>(i)] != '[') continue;
        const int result = replace_pair(line, i, capacity);
        if (result == 0) {
            std::printf("Error: unable to match replace pair: %s\n", line.c_str());
            if (unmatched && unmatched->empty()) {
                // The bracket through its closing one, or the 30 characters
                // from it when it has none.
                const std::size_t at = static_cast<std::size_t>(i);
                const std::size_t close = line.find(']', at);
                const std::size_t n = close == std::string::npos ? 30 : close - at + 1;
                *unmatched = line.substr(at, std::min<std::size_t>(n, 60));
            }
        }
        if (result < 0) fits = false;
    }
    return fits;
}

std::string replace_key_in(const std::string& line)
{
    for (const replace_param& p : replace_param_list)
        if (!p.key.empty() && line.find(p.key) != std::string::npos) return p.key;
    return std::string();
}

void report_print(const char* format, ...)
{
    if (super_quiet_on) return;
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
}

void print_replace_values(const file_rec& log, bool to_screen)
{
    std::FILE* f = log.fp;
    if (f) std::fputs("\nUsing replacement values:\n", f);
    if (to_screen) report_print("\nUsing replacement values:\n");
    for (const replace_param& p : replace_param_list) {
        if (f) {
            std::fprintf(f, "  %-14s = ", p.key.c_str());
            write_value(f, p);
            std::fputs("\n", f);
        }
        if (to_screen && !super_quiet_on) {
            std::printf(" %-14s = ", p.key.c_str());
            write_value(stdout, p);
            std::fputs("\n", stdout);
        }
    }
    if (f) std::fputs("\n", f);
    if (to_screen) report_print("\n");
}

void print_replace_usage(const file_rec& log, bool to_screen)
{
    std::FILE* f = log.fp;
    if (f) {
        std::fprintf(f, "\nTotal times a value was replaced: %d\n\n", replace_count);
        std::fputs("\nWas replacement value used?:\n", f);
    }
    if (to_screen) {
        report_print("\nTotal times a value was replaced: %d\n\n", replace_count);
        report_print("\nWas replacement value used?:\n");
    }
    for (const replace_param& p : replace_param_list) {
        const char* answer = p.used ? "Yes\n" : "No\n";
        if (f) std::fprintf(f, "  %-14s = %s", p.key.c_str(), answer);
        if (to_screen) report_print(" %-14s = %s", p.key.c_str(), answer);
    }
    if (f) std::fputs("\n", f);
    if (to_screen) report_print("\n");
    replace_count = 0;
}

void warn_unused_replace_params(const file_rec& log, const std::string& list_file)
{
    for (const replace_param& p : replace_param_list) {
        if (p.used) continue;
        end_open_screen_line();
        const std::string text = text_format(
            "Warning: the replacement parameter %s of the list file %s replaced nothing in this run: no input "
            "line holds %s, so its value was not used. Write %s in the input where its value belongs, or take "
            "it out of the list.\n",
            p.key.c_str(), list_file.c_str(), p.key.c_str(), p.key.c_str());
        print_msg_both(&log, text.c_str());
    }
}
