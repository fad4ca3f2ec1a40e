// Which tables the stream mapping-table file holds: a table counts as
// present when its stream index map opens. One presence flag per table and
// a Y/N list on the screen.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/error_state.h"
#include "core/text_parse.h"
#include "input/mapping_table.h"
#include "input/mapping_table_checks.h"
#include "input/stream_mapping.h"

namespace
{

struct stream_check {
    int id;
    int flag; // position in the flags
    const char* label;
    const char* keyword;
};

// In the order they are checked.
const stream_check checks[stream_table_flag_count] = {
    {st_roughness, 0, "Roughness", "ROUGHNESS"},  {st_qbn_n, 1, "QBN Nitrogen", "QBN_N"},
    {st_qbn_p, 2, "QBN Phosphorus", "QBN_P"},     {st_qbn_c, 4, "QBN Carbon", "QBN_C"},
    {st_qbn_oth, 3, "QBN Other", "QBN_OTH"},      {st_dispersion, 5, "Dispersion", "DISPERSION"},
};

const char stream_header[] = "TORVA_STREAM_INDEX_MAP_TABLES";

// The id of a line: ROUGHNESS first, then the stream keywords.
int stream_line_id(const std::string& line)
{
    return line.compare(0, 9, "ROUGHNESS") == 0 ? static_cast<int>(st_roughness) : stream_table_id(line);
}

void stop_stream_check()
{
    error_set(err_stop);
    report_error(error_state);
}

// A table is present when its stream index map opens. A table whose map
// name no ST_INDEX_MAP line declares, or a second table of one keyword
// (every reader takes the first), stops the run: either would be passed
// over without a word.
void check_stream_table(int& flag, file_rec& file, const std::string& name, const stream_check& c, int quiet)
{
    std::rewind(file.fp);
    file.line_no = 0;
    std::string index_map, map_name;
    int first = 0, second = 0;
    flag = 0;
    const table_search found = search_stream_table(file, c.id, index_map, map_name, first);
    if (found == table_search::found) {
        std::string line;
        while (second == 0 && read_line_rec(line, file))
            if (stream_line_id(line) == c.id)
                second = file.line_no;
        file_rec map;
        flag = second == 0 && file_rec_open(map, index_map, "r") ? 1 : 0;
    }
    if (quiet != 1) {
        std::printf("  %s", c.label);
        for (int i = static_cast<int>(std::strlen(c.label)); i < 35; ++i)
            std::fputc('.', stdout);
        std::fputs(flag ? "Y\n" : "N\n", stdout);
    }
    if (found == table_search::map_undeclared) {
        std::printf("Error: table %s of the stream mapping table file %s, line %d, uses the stream index map "
                    "\"%s\", which no ST_INDEX_MAP line of the block after the header declares.\n",
                    c.keyword, name.c_str(), first, map_name.c_str());
        stop_stream_check();
    } else if (second != 0) {
        std::printf("Error: the stream mapping table file %s gives table %s twice, on lines %d and %d: give it "
                    "once (the second would be passed over).\n",
                    name.c_str(), c.keyword, first, second);
        stop_stream_check();
    }
}

} // namespace

void check_stream_mapping_file(const std::string& name, int (&flags)[stream_table_flag_count], int quiet)
{
    file_rec file;
    if (!file_rec_open(file, name, "r")) {
        error_set(err_mapping_table_open, nullptr, name.c_str());
        report_error(error_state);
        return;
    }
    // A byte-order mark would hide the first word; CR line ends alone would
    // make the file one line.
    if (refuse_unreadable_text(file.fp, "stream mapping table", name))
        return;
    std::string line;
    if (!read_line_rec(line, file) || line.compare(0, std::strlen(stream_header), stream_header) != 0) {
        std::printf("Error: the first line of the stream mapping table file %s is not its header: it must begin "
                    "with %s.\n",
                    name.c_str(), stream_header);
        stop_stream_check();
        return;
    }
    if (quiet != 1)
        std::printf("\nChecking stream mapping table file...\n");
    for (const stream_check& c : checks) {
        check_stream_table(flags[c.flag], file, name, c, quiet);
        if (run_stopped())
            return;
    }
    file_rec_close(file);
    const table_keywords stream_tables{
        "stream mapping table file", stream_line_id, [](int id) { return id == st_num_ids; },
        {"ROUGHNESS", "QBN_N", "QBN_P", "QBN_OTH", "QBN_C", "DISPERSION"}};
    every_table_keyword_known(name, stream_tables);
}
