// Tables whose keyword line opens no table: a misspelt keyword would make
// every reader pass the table over as a remark.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "core/error_state.h"
#include "core/text_parse.h"
#include "input/mapping_table.h"

namespace
{

// Distance between two words: the fewest letters put in, left out or
// changed to turn one into the other (letter case aside; keywords are in
// capitals).
std::size_t edit_distance(const std::string& a, const std::string& b)
{
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            const bool same = std::toupper(static_cast<unsigned char>(a[i - 1])) == b[j - 1];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The first word of a line when it has the shape of a keyword (a letter,
// then letters, digits and underscores, after any blanks); else empty.
std::string keyword_shaped_word(const std::string& line)
{
    const std::size_t b = line.find_first_not_of(" \t");
    if (b == std::string::npos || !std::isalpha(static_cast<unsigned char>(line[b])))
        return std::string();
    std::size_t e = b;
    while (e < line.size() && (std::isalnum(static_cast<unsigned char>(line[e])) || line[e] == '_'))
        ++e;
    if (e < line.size() && line[e] != ' ' && line[e] != '\t' && line[e] != '\r')
        return std::string();
    return line.substr(b, e - b);
}

} // namespace

bool every_table_keyword_known(const std::string& table_file, const table_keywords& tables)
{
    file_rec file;
    if (!file_rec_open(file, table_file, "r"))
        return true;
    std::string line, before;
    int before_no = 0;
    while (read_line_rec(line, file)) {
        if (line.find_first_not_of(" \t\r") == std::string::npos)
            continue;
        // Line 1 is the file's header.
        const std::string word =
            before_no > 1 && tables.line_code(before) == 0 ? keyword_shaped_word(before) : std::string();
        if (word.empty() || !tables.is_count_line(tables.line_code(line))) {
            before = line;
            before_no = file.line_no;
            continue;
        }
        std::string nearest;
        std::size_t best = 4; // a keyword nearer than this is named as the one meant
        for (const std::string& name : tables.keywords) {
            const std::size_t d = edit_distance(word, name);
            if (d < best) {
                best = d;
                nearest = name;
            }
        }
        // A line inside a table (PARTITION misspelt before a constituent's
        // NUM_IDS) is its reader's to refuse, with that reader's message.
        bool inside = false;
        for (const std::string& name : tables.inside_words)
            inside = inside || edit_distance(word, name) < best;
        if (inside) {
            before = line;
            before_no = file.line_no;
            continue;
        }
        std::string count;
        pop_token(line, count);
        count = printable(count.substr(0, 20));
        if (best == 0 && word == nearest)
            std::printf("Error: line %d of the %s %s: the table keyword %s must begin the line, or its table (%s "
                        "on line %d) is passed over.\n",
                        before_no, tables.file_kind, table_file.c_str(), nearest.c_str(), count.c_str(),
                        file.line_no);
        else
            std::printf("Error: line %d of the %s %s begins with \"%s\", which is no table keyword, though line %d "
                        "gives its %s: the table would be passed over%s%s%s.\n",
                        before_no, tables.file_kind, table_file.c_str(), printable(word.substr(0, 40)).c_str(),
                        file.line_no, count.c_str(), nearest.empty() ? "" : " (is ", nearest.c_str(),
                        nearest.empty() ? "" : " meant?)");
        error_set(err_stop);
        report_error(error_state);
        return false;
    }
    return true;
}
