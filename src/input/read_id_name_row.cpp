// One row of a mapping table that names a series: an ID and the series name.
#include <cstdio>

#include "core/error_state.h"
#include "core/text_parse.h"
#include "input/mapping_table.h"

bool read_id_name_row(file_rec& file, const std::string& table_file, const char* table, int row, int& id,
                      std::string& name)
{
    std::string line;
    const bool have = read_line_rec(line, file) != 0;
    std::string field;
    int value = 0;
    if (!have || table_row_id(line, value, field) != num_status::ok || value < 1 || value > max_table_id) {
        std::printf("Error: row %d of table %s in the mapping table file %s needs an ID from 1 to %d in "
                    "columns 1-6.\n",
                    row, table, table_file.c_str(), max_table_id);
        error_set(err_stop);
        report_error(error_state);
        return false;
    }
    id = value;
    std::string rest = line.size() > 6 ? line.substr(6) : std::string();
    name.clear();
    const std::size_t start = rest.find_first_not_of(" \t,\n");
    const bool quoted = start != std::string::npos && rest[start] == '"';
    pop_token(rest, name);
    // A name holding blanks is written in double quotes, and what follows
    // the closing quote is a note. A word after an unquoted name is a name
    // with blanks left unquoted: its first word alone would bind a series.
    std::string extra;
    if (!quoted && pop_token(rest, extra)) {
        std::printf(
            "Error: row %d of table %s in the mapping table file %s, line %d: \"%s\" follows the name "
            "\"%s\" (a name holding blanks is written in double quotes).\n",
            row, table, table_file.c_str(), file.line_no, printable(extra.substr(0, 40)).c_str(),
            printable(name).c_str());
        error_set(err_stop);
        report_error(error_state);
        return false;
    }
    return true;
}
