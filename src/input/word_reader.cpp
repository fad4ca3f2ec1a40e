// Reading a file word by word, each field checked against its kind and
// range, with refusals that name the file, line, entry and field.
#include "input/word_reader.h"

#include <cctype>

#include "core/error_state.h"
#include "core/text_parse.h"

namespace
{

// Reads whitespace-separated words from a stream while counting lines, and turns them into checked
// numeric fields. word_reader::next skips blanks, counting each line end through ends_line, and
// records the line the word began on. read_int_field and read_real_field share one template that
// parses strictly and then checks the range. Every refusal prints one message and then stop_run
// sets err_stop and reports it. named_line_values works on a single line that is already read, and
// returns what is wrong instead of printing it.
void stop_run()
{
    error_set(err_stop);
    report_error(error_state);
}

// The common refusal: "Error: file F, line L, entry E: the FIELD "W" is not a number."
void refuse(const word_reader& in, const std::string& file, int entry, const num_field& field,
            const std::string& word, const char* what)
{
    // in.line() is the line the refused word began on, not the line the reader has reached since.
    std::printf("Error: file %s, line %d, entry %d: the %s \"%s\" %s.\n", file.c_str(), in.line(), entry, field.name,
                word.c_str(), what);
    stop_run();
}

template <class T, class Parse>
field_result read_field(word_reader& in, const std::string& file, int entry, const num_field& field, T& out,
                        Parse parse)
{
    std::string word;
    if (!in.next(word))
        return field_result::end_of_file;
    T v{};
    const num_status st = parse(word, v);
    if (st != num_status::ok) {
        refuse(in, file, entry, field, word, num_status_text(st));
        return field_result::refused;
    }
    // Both bounds are inclusive, and whole numbers are compared as doubles. For a field of 1 to
    // 12, the word "13" is refused with "lies outside 1 to 12".
    if (static_cast<double>(v) < field.low || static_cast<double>(v) > field.high) {
        char range[96];
        std::snprintf(range, sizeof range, "lies outside %g to %g", field.low, field.high);
        refuse(in, file, entry, field, word, range);
        return field_result::refused;
    }
    // out is written only on success, so the caller's value is left as it was on end_of_file or
    // refusal.
    out = v;
    return field_result::ok;
}

// Whether ch, just read, ends a line: LF, or a carriage return not
// followed by LF (CR line ends alone, an old Mac editor's), so that the
// lines named in refusals are those an editor shows.
bool ends_line(std::FILE* fp, int ch)
{
    if (ch == '\n')
        return true;
    if (ch != '\r')
        return false;
    // The peeked character is pushed back. For "\r\n" the CR returns false and the LF counts on
    // its next read, so the pair counts as one line.
    const int after = std::fgetc(fp);
    if (after != EOF)
        std::ungetc(after, fp);
    return after != '\n';
}

} // namespace

bool word_reader::next(std::string& word)
{
    word.clear();
    int ch = 0;
    while ((ch = std::fgetc(fp_)) != EOF && std::isspace(ch))
        if (ends_line(fp_, ch))
            ++line_;
    if (ch == EOF)
        return false;
    // Set before the word is read, so a word that ends a line still reports its own line.
    word_line_ = line_;
    do {
        word.push_back(static_cast<char>(ch));
    } while ((ch = std::fgetc(fp_)) != EOF && !std::isspace(ch));
    // The character that ended the word is already consumed, so a line end is counted here. At EOF
    // ends_line gives false.
    if (ends_line(fp_, ch))
        ++line_;
    return true;
}

field_result read_int_field(word_reader& in, const std::string& file, int entry, const num_field& field, int& out)
{
    return read_field(in, file, entry, field, out,
                      [](const std::string& w, int& v) { return parse_int_strict(w, v); });
}

field_result read_real_field(word_reader& in, const std::string& file, int entry, const num_field& field,
                             double& out)
{
    return read_field(in, file, entry, field, out,
                      [](const std::string& w, double& v) { return parse_double_strict(w, v); });
}

void refuse_early_end(const word_reader& in, const std::string& file, int entry, const num_field& field)
{
    std::printf("Error: file %s ends after line %d, before the %s of entry %d.\n", file.c_str(), in.line(),
                field.name, entry);
    stop_run();
}

bool file_ends_after_entries(word_reader& in, const std::string& file, int count)
{
    std::string word;
    if (!in.next(word))
        return true;
    std::printf("Error: file %s, line %d: \"%s\" follows the last of the %d entries the file announces.\n",
                file.c_str(), in.line(), word.c_str(), count);
    stop_run();
    return false;
}

std::string named_line_values(std::string_view line, const char* const* names, int count, int whole, double* out)
{
    for (int k = 0; k < count; ++k) {
        // Kept so a bad number can be quoted as the whole word the parse stopped at.
        std::string_view before = line;
        num_status st;
        if (k < whole) {
            int i = 0;
            st = pop_int_strict(line, i);
            out[k] = i;
        } else {
            st = pop_double_strict(line, out[k]);
        }
        // k numbers were read before the line ran out. With names a, b, c the list reads "a, b and
        // c".
        if (st == num_status::empty) {
            std::string all;
            for (int j = 0; j < count; ++j)
                all += std::string(j == 0 ? "" : j + 1 == count ? " and " : ", ") + names[j];
            return "the line holds " + std::to_string(k) + " of its " + std::to_string(count) + " numbers (" + all + ")";
        }
        if (st != num_status::ok) {
            std::string word;
            pop_token(before, word);
            return std::string("the ") + names[k] + " \"" + printable(word) + "\" " + num_status_text(st);
        }
    }
    std::string extra;
    // Any token after the last number makes the line refused.
    if (pop_token(line, extra))
        return "\"" + printable(extra) + "\" follows the " + names[count - 1] + " at the end of the line";
    return std::string();
}
