// The search for a table of the mapping-table file and the reading of its
// count lines and data rows.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error_state.h"
#include "core/text_parse.h"
#include "input/mapping_table.h"

namespace
{

// The header keyword is matched only as a prefix of the first line, so text after it on that line
// is allowed, and an empty first line fails.
const char mapping_table_header[] = "TORVA_INDEX_MAP_TABLES";

// A line shorter than word holds less than the word's length, so compare reports a difference and
// the result is false.
bool begins_with(const std::string& line, const char* word)
{
    return line.compare(0, std::char_traits<char>::length(word), word) == 0;
}

bool is_blank_or_tab(char c)
{
    return c == ' ' || c == '\t';
}

// The text from the line's second word (blanks and tabs separate) to its end.
std::string table_line_map_name(const std::string& line)
{
    // Skips the leading blanks, the first word and the blanks after it: for "  RICHARDS  my map"
    // the result is "my map". A line of one word gives an empty string.
    std::size_t i = 0;
    while (i < line.size() && is_blank_or_tab(line[i]))
        ++i;
    while (i < line.size() && !is_blank_or_tab(line[i]))
        ++i;
    while (i < line.size() && is_blank_or_tab(line[i]))
        ++i;
    return line.substr(i);
}

// Reads the header line; true when it is the mapping-table header.
bool header_ok(file_rec& file)
{
    std::string line;
    // The header line is consumed, so the caller's next read starts at the second line; a file
    // that is not open is refused without a read.
    return file.fp && read_line_rec(line, file) && begins_with(line, mapping_table_header);
}

// Reads lines until one has the wanted code; false at the end of the file.
bool find_line_with_code(file_rec& file, int code)
{
    std::string line;
    // The matching line is consumed as well, so the next read starts right after it; every line
    // before it is passed over, whatever it holds.
    while (read_line_rec(line, file))
        if (table_line_code(line) == code)
            return true;
    return false;
}

// The count of a "KEYWORD n" line read as "%s %d"; 0 when it is not there.
int count_after_first_word(const std::string& line)
{
    // For "NUM_IDS 12" this gives 12, and for "NUM_IDS" or "NUM_IDS x" it gives 0; strtol skips
    // blanks itself and ignores text after the digits, so "NUM_IDS 12abc" also gives 12.
    std::size_t i = 0;
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
        ++i;
    while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
        ++i;
    const char* p = line.c_str() + i;
    char* end = nullptr;
    const long v = std::strtol(p, &end, 10);
    if (end == p)
        return 0;
    return static_cast<int>(v);
}

// The line is consumed even when its keyword is not the wanted one, and 0 stands both for a
// missing line and for a count of zero.
int read_count_line(file_rec& file, int code)
{
    std::string line;
    if (!read_line_rec(line, file))
        return 0;
    if (table_code_from_name(line) != code)
        return 0;
    return count_after_first_word(line);
}

} // namespace

// The header comes first, then the INDEX_MAP lines that directly follow it, then a forward scan
// for the table's line. Both outputs are cleared first, so an early return leaves them empty; on
// map_undeclared, map_name keeps the table's map name for report_table_search.
table_search search_mapping_table(file_rec& file, int code, std::string& index_map, std::string& map_name)
{
    index_map.clear();
    map_name.clear();
    if (!header_ok(file))
        return table_search::no_header;

    struct index_map_entry {
        std::string map_name;
        std::string file_name;
    };
    std::vector<index_map_entry> entries;
    std::string line;
    bool have = read_line_rec(line, file) != 0;
    // Only INDEX_MAP lines in an unbroken run after the header are collected; one that comes after
    // any other line is passed over by the scan below like any other line.
    while (have && table_line_code(line) == tc_index_map) {
        std::string rest = line;
        std::string keyword, file_name;
        pop_token(rest, keyword);
        pop_token(rest, file_name);
        // After the keyword and the file name are popped, the rest of the line is the map name,
        // compared whole with the name the table line gives.
        entries.push_back({rest, file_name});
        have = read_line_rec(line, file) != 0;
    }
    // The line that ended the INDEX_MAP run is tested before any further read, so a table placed
    // right after the run is still found.
    while (have && table_line_code(line) != code)
        have = read_line_rec(line, file) != 0;
    if (!have)
        return table_search::absent;
    // These two tables are found without an index map; index_map and map_name stay empty.
    if (code == tc_time_series_index || code == tc_contaminant_transport)
        return table_search::found;

    map_name = table_line_map_name(line);
    // The search runs from the last entry back, so when two INDEX_MAP lines give the same map
    // name, the later line's file is used.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (it->map_name == map_name) {
            index_map = it->file_name;
            return table_search::found;
        }
    }
    return table_search::map_undeclared;
}

// Only found gives 1; a missing header, an absent table and an undeclared map all give 0 with no
// message printed.
int find_mapping_table(file_rec& file, int code, std::string& index_map)
{
    std::string map_name;
    return search_mapping_table(file, code, index_map, map_name) == table_search::found ? 1 : 0;
}

// Only no_header and map_undeclared print and stop the run; found and absent return silently, so
// the caller must report an absent table itself, for instance through name_missing_table.
void report_table_search(table_search result, int code, const std::string& table_file, const std::string& map_name)
{
    if (result == table_search::no_header)
        std::printf("Error: the first line of the mapping table file %s is not its header: it must begin with "
                    "%s.\n",
                    table_file.c_str(), mapping_table_header);
    else if (result == table_search::map_undeclared)
        std::printf("Error: table %s of the mapping table file %s uses the index map \"%s\", which no INDEX_MAP "
                    "line of the block after the header declares.\n",
                    table_name_from_code(code).c_str(), table_file.c_str(), map_name.c_str());
    else
        return;
    error_set(err_stop);
    report_error(error_state);
}

// Prints only the indented reason line; table_given decides between a file that lacks the table
// and a project file that names no mapping table file.
void name_missing_table(bool table_given, const std::string& table_file, const char* table)
{
    if (table_given)
        std::printf("  (the mapping table file %s holds no %s table)\n", table_file.c_str(), table);
    else
        std::printf("  (no MAPPING_TABLE card of the project file names a mapping table file)\n");
}

// After the header, lines are skipped until the sediments line, which is consumed; the INDEX_MAP
// run gets no special handling here.
int find_sediments_table(file_rec& file)
{
    return header_ok(file) && find_line_with_code(file, tc_sediments) ? 1 : 0;
}

int find_ratingcurves_table(file_rec& file)
{
    return header_ok(file) && find_line_with_code(file, tc_ratingcurves) ? 1 : 0;
}

// The very next line must be the NUM_IDS line; otherwise that line is consumed and 0 is returned.
int read_num_ids(file_rec& file)
{
    return read_count_line(file, tc_num_ids);
}

// "NUM_IDS 12" sets n to 12 and returns true; "NUM_IDS 12 7" is refused for the "7" that follows;
// "NUM_IDS" alone or "NUM_IDS twelve" is refused with the parse status text. Each refusal prints,
// stops the run and returns false.
bool parse_table_count(const std::string& line, const std::string& table_file, int code, int line_no,
                       long long& n)
{
    std::string_view rest(line);
    std::string keyword, value;
    pop_token(rest, keyword);
    // Without a second word nothing is parsed and the status is empty, which takes the refusal
    // path below.
    const num_status st = pop_token(rest, value) ? parse_long_strict(value, n) : num_status::empty;
    std::string extra;
    if (st == num_status::ok && pop_token(rest, extra)) {
        std::printf("Error: table %s of the mapping table file %s, line %d: \"%s\" follows the %s %s.\n",
                    table_name_from_code(code).c_str(), table_file.c_str(), line_no,
                    printable(extra.substr(0, 40)).c_str(), printable(keyword).c_str(), value.c_str());
        error_set(err_stop);
        report_error(error_state);
        return false;
    }
    if (st == num_status::ok)
        return true;
    std::printf("Error: table %s of the mapping table file %s, line %d: the %s \"%s\" %s.\n",
                table_name_from_code(code).c_str(), table_file.c_str(), line_no, printable(keyword).c_str(),
                printable(value).c_str(), num_status_text(st));
    error_set(err_stop);
    report_error(error_state);
    return false;
}

// Returns 0 when there is no line or its keyword differs (that line is still consumed), and -1
// after a count has been refused, with its message printed. A valid count of 0 also returns 0.
long long read_table_count(file_rec& file, const std::string& table_file, int code, int keyword_code,
                           const count_field& field)
{
    std::string line;
    if (!read_line_rec(line, file) || table_code_from_name(line) != keyword_code)
        return 0;
    long long n = 0;
    if (!parse_table_count(line, table_file, code, file.line_no, n))
        return -1;
    return check_count(n, field, table_file, file.line_no, file.fp) ? n : -1;
}

// A line whose columns 1-6 do not hold a whole integer is accepted as a column header. One that
// does hold an ID is a row in the header's place: it is reported, the run is stopped, and false is
// returned.
bool column_header_not_a_row(const std::string& line, int line_no, const std::string& table_file,
                             const std::string& table)
{
    int id = 0;
    std::string field;
    if (table_row_id(line, id, field) != num_status::ok)
        return true;
    std::printf("Error: %s, line %d: table %s has a row (ID %d) where its column-header line belongs; that line is "
                "skipped unread, so the row would be lost.\n",
                table_file.c_str(), line_no, table.c_str(), id);
    error_set(err_stop);
    report_error(error_state);
    return false;
}

// Keyword lines are skipped up to the first line of code 0, which is consumed as the column header
// and checked for not being a row. Reaching the end of the file returns true and leaves the
// missing rows for the row reader to report.
bool skip_table_headers(file_rec& file, const std::string& table_file, const std::string& table)
{
    std::string line;
    while (read_line_rec(line, file))
        if (table_line_code(line) == 0)
            return column_header_not_a_row(line, file.line_no, table_file, table);
    return true;
}

namespace
{

// What is wrong with a data row: the 1-based value column (0 for the ID or
// a row that is not there) and why; extra is set when a number follows the
// row's last value.
struct row_fault {
    int column = 0;
    std::string word;
    num_status status = num_status::ok;
    bool extra = false;
    bool end_of_file = false;
    bool no_row = false; // a blank line or a keyword line where the row belongs
    bool across = false; // a word runs across columns 86 and 87
};

// The word of the line that starts at or after i (blanks and tabs separate).
std::string word_at(const std::string& line, std::size_t& i)
{
    // Any whitespace is skipped before the word, but the word ends only at a blank or tab, so a
    // trailing carriage return is cut off afterwards: "  1.5\r" gives "1.5". At the end of the
    // line the word is empty and i rests at the line's end.
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
        ++i;
    const std::size_t w = i;
    while (i < line.size() && !is_blank_or_tab(line[i]))
        ++i;
    std::string word = line.substr(w, i - w);
    while (!word.empty() && std::isspace(static_cast<unsigned char>(word.back())))
        word.pop_back();
    return word;
}

// One data row: the ID (columns 1-6) and k values, the first at
// column 87, then word by word (blanks and tabs separate). Each value must
// be one whole finite number. Text after the values is a remark, but a
// number there is a value the table has no column for. 1 when the row was
// read, 0 with the fault.
int scan_table_row(file_rec& file, int& id, int k, double* values, row_fault& fault)
{
    // The values are zeroed and the fault cleared before anything is read, so on every failure the
    // caller finds zeros plus only the fault fields set in this call.
    for (int i = 0; i < k; ++i)
        values[i] = 0.0;
    id = 0;
    fault = row_fault();
    std::string line;
    if (!read_line_rec(line, file)) {
        fault.status = num_status::empty;
        fault.end_of_file = true;
        return 0;
    }

    // A line that is blank, or that carries a keyword, is flagged no_row so the caller can say
    // that no row is there, rather than that the ID is bad.
    fault.status = table_row_id(line, id, fault.word);
    if (fault.status != num_status::ok) {
        fault.no_row = line.find_first_not_of(" \t\r") == std::string::npos || table_line_code(line) != 0;
        return 0;
    }

    // 86 is the zero-based index of column 87, so line[value_column - 1] is column 86.
    constexpr std::size_t value_column = 86;
    // A word across columns 86 and 87 is a value begun early (or a
    // description run into the values): read from column 87 it would lose
    // its first characters and still read as a number (0.035 as 35).
    if (line.size() > value_column && !is_blank_or_tab(line[value_column - 1]) &&
        !is_blank_or_tab(line[value_column])) {
        // from and to mark the whole word on both sides of the boundary, so the message shows it
        // entire rather than only the part from column 87.
        std::size_t from = value_column - 1;
        while (from > 0 && !is_blank_or_tab(line[from - 1]))
            --from;
        std::size_t to = value_column;
        while (to < line.size() && !is_blank_or_tab(line[to]))
            ++to;
        fault.word = line.substr(from, to - from);
        fault.across = true;
        return 0;
    }
    // A line shorter than 86 characters starts reading at its end, so its first value is empty and
    // is reported as missing from column 1.
    std::size_t i = line.size() < value_column ? line.size() : value_column;
    for (int n = 0; n < k; ++n) {
        fault.word = word_at(line, i);
        // An empty word, meaning the line ran out, fails here; read_table_rows reports that case
        // as a missing column.
        fault.status = parse_double_strict(fault.word, values[n]);
        if (fault.status != num_status::ok) {
            fault.column = n + 1;
            return 0;
        }
    }
    // The fault is cleared again, so a refusal for an extra value carries only its column, word
    // and extra flag.
    fault = row_fault();
    const std::string after = word_at(line, i);
    double extra = 0.0;
    // A non-numeric word after the values is a remark and the row is accepted; with k = 2, "1.0
    // 2.0 note" is read, while "1.0 2.0 3.0" is refused.
    if (!after.empty() && parse_double_strict(after, extra) == num_status::ok) {
        fault.column = k + 1;
        fault.word = after;
        fault.extra = true;
        return 0;
    }
    return 1;
}

void print_extra_value(const std::string& table, const std::string& table_file, int line_no, int id, int k,
                       const std::string& word)
{
    std::printf(
        "Error: in table %s of the mapping table file %s, line %d: ID %d has more values than the table's %d "
        "(\"%s\" follows them).\n",
        table.c_str(), table_file.c_str(), line_no, id, k, word.c_str());
}

} // namespace

// Only the first six characters are examined. field is the text between their first and last
// non-blank characters: "   42 desc" gives "42" and ID 42, a blank start gives empty, and inner
// blanks stay in field, where the strict parse rejects them.
num_status table_row_id(const std::string& line, int& id, std::string& field)
{
    id = 0;
    const std::string_view columns = std::string_view(line).substr(0, 6);
    const std::size_t first = columns.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        field.clear();
        return num_status::empty;
    }
    const std::size_t last = columns.find_last_not_of(" \t\r");
    field = std::string(columns.substr(first, last - first + 1));
    return parse_int_strict(field, id);
}

// Only the first word of rest is examined; the function returns true when there is none or when it
// is not a number.
bool refuse_extra_value(std::string_view rest, int code, const std::string& table_file, int line_no, int id,
                        int k)
{
    std::string word;
    double extra = 0.0;
    if (!pop_token(rest, word) || parse_double_strict(word, extra) != num_status::ok)
        return true;
    print_extra_value(table_name_from_code(code), table_file, line_no, id, k, word);
    error_set(err_stop);
    report_error(error_state);
    return false;
}

// Runs the same scan but discards the fault: nothing is printed and no error is set, so 0 only
// tells that no row was read.
int read_table_row(file_rec& file, int& id, int k, double* values)
{
    row_fault fault;
    return scan_table_row(file, id, k, values, fault);
}

// Reads exactly n rows, checking each row's scan, its ID range and every value, then checks for
// duplicate IDs and for a row past the count. ids, values and lines are cleared first, and values
// holds k numbers per row in row order. Any refusal prints, stops the run and returns -1;
// otherwise the largest ID is returned.
int read_table_rows(file_rec& file, const std::string& table_file, int code, int n, int k,
                    std::vector<int>& ids, std::vector<double>& values, std::vector<int>* lines)
{
    ids.clear();
    values.clear();
    if (lines)
        lines->clear();
    const std::string table = table_name_from_code(code);
    const std::size_t width = static_cast<std::size_t>(k > 0 ? k : 0);
    // The vector always holds at least one element, so the pointer handed to scan_table_row points
    // at storage even when k is 0.
    std::vector<double> row_values(width + 1, 0.0);
    int largest = 0;
    for (int row = 1; row <= n; ++row) {
        int id = 0;
        row_fault fault;
        // The messages are tried from the most specific fault down: end of file, no row, extra
        // value, a word across the boundary, a missing value, a bad value, a bad ID, and last a
        // general refusal.
        if (!scan_table_row(file, id, k, row_values.data(), fault)) {
            // The table ends before its count: NUM_IDS gives more rows.
            if (fault.end_of_file)
                std::printf("Error: table %s of the mapping table file %s ends after %d of the %d rows its NUM_IDS "
                            "gives.\n",
                            table.c_str(), table_file.c_str(), row - 1, n);
            else if (fault.no_row)
                std::printf("Error: table %s of the mapping table file %s, line %d: row %d of the %d its NUM_IDS "
                            "gives belongs here, and the line holds none.\n",
                            table.c_str(), table_file.c_str(), file.line_no, row, n);
            else if (fault.extra)
                print_extra_value(table, table_file, file.line_no, id, k, fault.word);
            else if (fault.across)
                std::printf("Error: in table %s of the mapping table file %s, line %d: the word \"%s\" of ID %d runs "
                            "across columns 86 and 87; the values start at column 87, after the description "
                            "and a blank.\n",
                            table.c_str(), table_file.c_str(), file.line_no,
                            printable(fault.word.substr(0, 40)).c_str(), id);
            else if (fault.column > 0 && fault.word.empty())
                std::printf("Error: in table %s of the mapping table file %s, line %d, column %d of ID %d is "
                            "missing.\n",
                            table.c_str(), table_file.c_str(), file.line_no, fault.column, id);
            else if (fault.column > 0)
                std::printf("Error: in table %s of the mapping table file %s, line %d, column %d of ID %d "
                            "(\"%s\") %s.\n",
                            table.c_str(), table_file.c_str(), file.line_no, fault.column, id,
                            fault.word.c_str(), num_status_text(fault.status));
            else if (!fault.word.empty())
                std::printf("Error: row %d of table %s in the mapping table file %s, line %d: the ID \"%s\" in "
                            "columns 1-6 %s.\n",
                            row, table.c_str(), table_file.c_str(), file.line_no,
                            printable(fault.word).c_str(), num_status_text(fault.status));
            else
                std::printf(
                    "Error: row %d of table %s in the mapping table file %s cannot be read: it needs an ID "
                    "in columns 1-6 and %d values from column 87.\n",
                    row, table.c_str(), table_file.c_str(), k);
            error_set(err_stop);
            report_error(error_state);
            return -1;
        }
        if (id < 1 || id > max_table_id) {
            std::printf("Error: row %d of table %s in the mapping table file %s has the ID %d; table IDs run "
                        "from 1 to %d.\n",
                        row, table.c_str(), table_file.c_str(), id, max_table_id);
            error_set(err_stop);
            report_error(error_state);
            return -1;
        }
        for (int c = 1; c <= k; ++c) {
            // A null result means the value is accepted; otherwise the text says what the value
            // must be. The first refused column ends the read.
            const char* wanted = table_value_refusal(code, c, row_values[static_cast<std::size_t>(c - 1)]);
            if (!wanted)
                continue;
            std::printf("Error: in table %s of the mapping table file %s, line %d, column %d of ID %d is %.6g; "
                        "it must be %s.\n",
                        table.c_str(), table_file.c_str(), file.line_no, c, id,
                        row_values[static_cast<std::size_t>(c - 1)], wanted);
            error_set(err_stop);
            report_error(error_state);
            return -1;
        }
        ids.push_back(id);
        if (lines)
            lines->push_back(file.line_no);
        // Only the k values are appended; the spare element stays out of the table.
        values.insert(values.end(), row_values.begin(),
                      row_values.begin() + static_cast<std::ptrdiff_t>(width));
        if (id > largest)
            largest = id;
    }
    // A table gives each ID once: a second row would silently win.
    std::vector<std::pair<int, int>> by_id; // ID, row
    // Sorting the (ID, row) pairs places equal IDs side by side with their rows ascending: IDs {5,
    // 3, 5} give (3,2), (5,1), (5,3), reported as "ID 5 twice, in rows 1 and 3". Only the first
    // duplicate is reported.
    by_id.reserve(ids.size());
    for (std::size_t r = 0; r < ids.size(); ++r)
        by_id.emplace_back(ids[r], static_cast<int>(r) + 1);
    std::sort(by_id.begin(), by_id.end());
    for (std::size_t r = 1; r < by_id.size(); ++r) {
        if (by_id[r].first != by_id[r - 1].first)
            continue;
        std::printf("Error: table %s of the mapping table file %s gives ID %d twice, in rows %d and %d.\n",
                    table.c_str(), table_file.c_str(), by_id[r].first, by_id[r - 1].second, by_id[r].second);
        error_set(err_stop);
        report_error(error_state);
        return -1;
    }
    // A row past the count would be dropped without a word.
    if (const int extra = line_after_table(file, [](const std::string& line) {
            int id = 0;
            std::string field;
            return table_row_id(line, id, field) == num_status::ok;
        })) {
        std::printf("Error: table %s of the mapping table file %s, line %d: a row follows the last "
                    "of its rows (NUM_IDS %d).\n",
                    table.c_str(), table_file.c_str(), extra, n);
        error_set(err_stop);
        report_error(error_state);
        return -1;
    }
    return largest;
}

int line_after_table(file_rec& file, bool (*belongs)(const std::string&))
{
    if (!file.fp)
        return 0;
    const long at = std::ftell(file.fp);
    const int line_no = file.line_no;
    std::string line;
    int found = 0;
    while (read_line_rec(line, file)) {
        if (line.find_first_not_of(" \t\r\n") == std::string::npos)
            continue;
        if (belongs(line))
            found = file.line_no;
        break;
    }
    if (at >= 0)
        std::fseek(file.fp, at, SEEK_SET);
    file.line_no = line_no;
    return found;
}

// Reaches the end of the file and returns true when no line remains. A line that is not
// PRECIP_CONC is taken as the column header and target is left as it was. Otherwise up to p values
// fill target[1..p], with values not given set to 0: for p = 3, "PRECIP_CONC 1.5 2" gives 1.5, 2
// and 0. The following line is then taken as the column header.
bool read_precip_conc_line(file_rec& file, const std::string& table_file, int code, int p, dvec& target)
{
    std::string line;
    if (!read_line_rec(line, file))
        return true;
    if (table_line_code(line) != tc_precip_conc) // that line was the column header
        return column_header_not_a_row(line, file.line_no, table_file, table_name_from_code(code));
    std::string_view rest(line);
    std::string keyword;
    pop_token(rest, keyword);
    std::vector<double> values(static_cast<std::size_t>(p > 0 ? p : 0), 0.0); // missing values read 0
    // The loop runs to p + 1, so a number after the p values is caught. At that position a
    // non-number ends the loop as a remark, while before it a non-number is refused.
    for (int i = 1; i <= p + 1; ++i) {
        const std::string_view before = rest;
        double v = 0.0;
        const num_status st = pop_double_strict(rest, v);
        if (st == num_status::empty || (i > p && st != num_status::ok))
            break; // text after the values is a remark
        // The word for the message is the text that the parse consumed, trimmed of blanks, tabs
        // and commas at either end.
        std::string word(before.substr(0, before.size() - rest.size()));
        const std::size_t b = word.find_first_not_of(" \t,");
        word = b == std::string::npos ? std::string() : word.substr(b);
        while (!word.empty() && (word.back() == ' ' || word.back() == '\t' || word.back() == ','))
            word.pop_back();
        // A concentration in rain is never negative.
        const char* problem = st != num_status::ok ? num_status_text(st)
                              : i > p              ? "is one value too many"
                              : v < 0.0            ? "is below 0"
                                                   : nullptr;
        if (!problem) {
            values[static_cast<std::size_t>(i - 1)] = v;
            continue;
        }
        std::printf("Error: in table %s of the mapping table file %s, line %d: PRECIP_CONC value %d (\"%s\") %s; "
                    "the table takes %d.\n",
                    table_name_from_code(code).c_str(), table_file.c_str(), file.line_no, i, word.c_str(), problem,
                    p);
        error_set(err_stop);
        report_error(error_state);
        return false;
    }
    // target is written only after the whole line has passed, so a refused line leaves it
    // unchanged.
    for (int i = 1; i <= p; ++i)
        if (i <= target.size())
            target[i] = values[static_cast<std::size_t>(i - 1)];
    // The end of the file here returns true: the values were read, and no header line remains to
    // be checked.
    if (!read_line_rec(line, file)) // the column header
        return true;
    return column_header_not_a_row(line, file.line_no, table_file, table_name_from_code(code));
}
