// Words and numbers of a precipitation file's lines.
#include "hydromet/precip_words.h"

#include "core/text_parse.h"

#include <cctype>
#include <cstring>

namespace
{

bool is_space(int c)
{
    // Line ends count as blanks too, so words are read across lines.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

} // namespace

bool precip_word_reader::word(std::string& out, std::size_t max)
{
    out.clear();
    if (!fp_)
        return false;
    int c = std::getc(fp_);
    while (c != EOF && is_space(c))
        c = std::getc(fp_);
    if (c == EOF)
        return false;
    while (c != EOF && !is_space(c)) {
        out += static_cast<char>(c);
        // Returning here leaves the rest of the word in the stream for the next call; e.g.
        // "abcdef" with max 4 gives "abcd", then "ef".
        if (max > 0 && out.size() >= max)
            return true;
        c = std::getc(fp_);
    }
    // The blank that ended the word is pushed back, so more_on_line and rest_of_line still see its
    // line end.
    if (c != EOF)
        std::ungetc(c, fp_);
    return true;
}

word_status precip_word_reader::integer(int& out)
{
    fault_ = "";
    if (!word(last_))
        return word_status::end;
    fault_ = num_status_text(parse_int_strict(last_, out));
    // Any non-empty fault text marks a word that was read but is not a number of its kind.
    return *fault_ ? word_status::bad : word_status::ok;
}

word_status precip_word_reader::real(double& out)
{
    fault_ = "";
    if (!word(last_))
        return word_status::end;
    fault_ = num_status_text(parse_double_strict(last_, out));
    return *fault_ ? word_status::bad : word_status::ok;
}

bool precip_word_reader::more_on_line()
{
    if (!fp_)
        return false;
    int c = std::getc(fp_);
    // The newline is not skipped; reaching it means no word follows on this line, and it is pushed
    // back.
    while (c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f')
        c = std::getc(fp_);
    if (c == EOF)
        return false;
    std::ungetc(c, fp_);
    return c != '\n';
}

bool precip_word_reader::rest_of_line(std::string& out)
{
    out.clear();
    if (!fp_)
        return false;
    int c = std::getc(fp_);
    if (c == EOF)
        return false;
    while (c != EOF) {
        out += static_cast<char>(c);
        // The line end stays in out; a last line without one ends at the end of the file.
        if (c == '\n')
            break;
        c = std::getc(fp_);
    }
    return true;
}

bool word_starts_with(const std::string& word, const char* key)
{
    const std::size_t n = std::strlen(key);
    if (word.size() < n)
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(word[i])) != key[i])
            return false;
    return true;
}

bool parse_int_word(const std::string& word, int& out)
{
    return parse_int_strict(word, out) == num_status::ok;
}

bool parse_real_word(const std::string& word, double& out)
{
    return parse_double_strict(word, out) == num_status::ok;
}
