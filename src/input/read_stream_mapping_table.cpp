// Tables of the stream mapping-table file and the stream index maps that
// spread their values over the links and nodes of the channel network.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/error_state.h"
#include "core/text_parse.h"
#include "input/mapping_table.h"
#include "input/stream_mapping.h"
#include "input/word_reader.h"

namespace
{

// A stream mapping-table file must begin with this text; search_stream_table compares only as many
// characters as it has, so anything after it on that first line is ignored.
const char stream_header[] = "TORVA_STREAM_INDEX_MAP_TABLES";

// A line names this table when its first `compared` characters equal those of word, so with 5 the
// line "DISPEX" also names DISPERSION; values is the number of value columns in each table row,
// and 0 marks NUM_IDS and ST_INDEX_MAP, which read_stream_mapping_table never reads as tables.
struct stream_keyword {
    const char* word;
    std::size_t compared; // characters compared
    int id;
    int values;     // values per row
    int table_code; // the same table among the grid tables, for row messages
};

// Tested in this order.
const stream_keyword keywords[] = {
    {"QBN_N", 5, st_qbn_n, 4, tc_qbn_n},
    {"QBN_P", 5, st_qbn_p, 3, tc_qbn_p},
    {"QBN_OTH", 6, st_qbn_oth, 3, tc_qbn_oth},
    {"QBN_C", 5, st_qbn_c, 2, tc_qbn_c},
    {"NUM_IDS", 7, st_num_ids, 0, 0},
    {"ST_INDEX_MAP", 9, st_index_map, 0, 0},
    {"DISPERSION", 5, st_dispersion, 1, tc_dispersion},
};
// Kept out of keywords, so stream_table_id never returns st_roughness; only line_id and keyword_of
// know this table.
const stream_keyword roughness{"ROUGHNESS", 9, st_roughness, 1, tc_roughness};

// Returns null for an id no keyword carries; read_stream_mapping_table then leaves the count at 0
// and reports an empty table before it would use the keyword.
const stream_keyword* keyword_of(int id)
{
    if (id == st_roughness)
        return &roughness;
    for (const stream_keyword& k : keywords)
        if (k.id == id)
            return &k;
    return nullptr;
}

// The id of a table line, ROUGHNESS first.
int line_id(const std::string& line)
{
    // Compares the line's first nine characters with the whole word, so only a line beginning with
    // "ROUGHNESS" matches.
    if (line.compare(0, roughness.compared, roughness.word) == 0)
        return st_roughness;
    return stream_table_id(line);
}

// The text from the line's second word (blanks and tabs separate) on.
std::string map_name_of(const std::string& line)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    // Skips leading blanks, then the keyword, then the blanks after it, so "ROUGHNESS  main map"
    // gives "main map"; trailing blanks stay in the name.
    std::size_t i = 0;
    while (i < line.size() && blank(line[i]))
        ++i;
    while (i < line.size() && !blank(line[i]))
        ++i;
    while (i < line.size() && blank(line[i]))
        ++i;
    return line.substr(i);
}

void report(int code, const char* what, const std::string& file)
{
    error_set(code, what, file.c_str());
    report_error(error_state);
}

} // namespace

// The first keyword whose prefix matches wins: "QBN_OTHER" fails QBN_N and QBN_P on "QBN_O" and
// matches QBN_OTH on "QBN_OT". A line shorter than the prefix never matches, and 0 means no table.
int stream_table_id(const std::string& line)
{
    for (const stream_keyword& k : keywords)
        if (line.compare(0, k.compared, k.word, k.compared) == 0)
            return k.id;
    return 0;
}

std::string stream_table_title(int id)
{
    const stream_keyword* k = keyword_of(id);
    return k ? std::string(k->word) + " (Stream)" : std::string();
}

// Reads the file from its current position, so each call consumes it: the header, then the
// ST_INDEX_MAP lines directly after it, then lines up to the first one naming table id, whose line
// number and map name it returns. Only index-map lines in that first block are declarations; later
// ones are skipped with the rest.
table_search search_stream_table(file_rec& file, int id, std::string& index_map, std::string& map_name,
                                 int& table_line)
{
    index_map.clear();
    map_name.clear();
    table_line = 0;
    std::string line;
    if (!file.fp || !read_line_rec(line, file) || line.compare(0, std::strlen(stream_header), stream_header) != 0)
        return table_search::no_header;
    struct entry {
        std::string map_name;
        std::string file_name;
    };
    std::vector<entry> entries;
    bool have = read_line_rec(line, file) != 0;
    // Each declaration pops the keyword and the file name; the text left over is the map name a
    // table line refers to.
    while (have && line_id(line) == st_index_map) {
        std::string rest = line, keyword, file_name;
        pop_token(rest, keyword);
        pop_token(rest, file_name);
        entries.push_back({rest, file_name});
        have = read_line_rec(line, file) != 0;
    }
    while (have && line_id(line) != id)
        have = read_line_rec(line, file) != 0;
    if (!have)
        return table_search::absent;
    table_line = file.line_no;
    map_name = map_name_of(line);
    // Searching from the last declaration backwards lets a map name declared twice take its later
    // file.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        if (it->map_name == map_name) {
            index_map = it->file_name;
            return table_search::found;
        }
    return table_search::map_undeclared;
}

// On success the file is left just past the table's keyword line, where read_stream_mapping_table
// reads the table's count next.
int find_stream_index_map(file_rec& file, int id, std::string& index_map)
{
    std::string map_name;
    int table_line = 0;
    return search_stream_table(file, id, index_map, map_name, table_line) == table_search::found ? 1 : 0;
}

// Returns 0, or -1 to -4 for open, first-line, link-count and value failures, in the order of the
// codes array in read_stream_mapping_table. Each link's one value goes to all its nodes: into
// id_grid[node][link], or into values at link * (max_nodes + 1) + node, so with max_nodes 3 node 1
// of link 2 is element 9.
int read_stream_map_file(const std::string& name, int links, int max_nodes, const ivec& nodes_per_link,
                         imat& id_grid, double* values, int kind, const char* what)
{
    file_rec file;
    if (!file_rec_open(file, name, "r"))
        return -1;
    std::string line;
    if (!read_line_rec(line, file, 1024) || line.compare(0, 10, "STREAM_MAP") != 0) {
        std::printf("Error: %s %s, line 1: the map begins with \"%s\"; its first line is "
                    "STREAM_MAP.\n",
                    what, name.c_str(), printable(line.substr(0, 40)).c_str());
        return -2;
    }
    // The link count must be the channel input file's, or every value
    // after the first link that differs would fall on another link.
    word_reader in(file.fp, 2);
    std::string label, word;
    int count = 0;
    // The first word is a label that is never checked; only the second, the count, is parsed.
    const bool have = in.next(label) && in.next(word);
    const num_status st = have ? parse_int_strict(word, count) : num_status::empty;
    if (st != num_status::ok || count != links) {
        if (!have)
            std::printf("Error: %s %s, line %d: the map ends before its number of links (LINKS %d, "
                        "the links of the channel input file).\n",
                        what, name.c_str(), in.end_line(), links);
        else if (st != num_status::ok)
            std::printf("Error: %s %s, line %d: the number of links \"%s\" %s; the channel input "
                        "file has %d.\n",
                        what, name.c_str(), in.line(), printable(word.substr(0, 40)).c_str(),
                        num_status_text(st), links);
        else
            std::printf("Error: %s %s, line %d: the map gives %d links; the channel input file has "
                        "%d.\n",
                        what, name.c_str(), in.line(), count, links);
        return -3;
    }
    for (int i = 1; i <= links; ++i) {
        num_status st = num_status::empty;
        int id = 0;
        double v = 0.0;
        if (in.next(word))
            st = kind == stream_map_ids ? parse_int_strict(word, id) : parse_double_strict(word, v);
        if (st != num_status::ok) {
            std::printf("Error: %s %s, line %d: the value of link %d \"%s\" %s.\n", what, name.c_str(),
                        in.line(), i, word.c_str(), num_status_text(st));
            return -4;
        }
        // A link's node count is capped at max_nodes, and a link past the end of nodes_per_link
        // gets 0 nodes, so its value is checked but stored nowhere.
        const int nodes = std::min(i <= nodes_per_link.size() ? nodes_per_link[i] : 0, max_nodes);
        for (int j = 1; j <= nodes; ++j) {
            if (kind == stream_map_ids)
                id_grid[j][i] = id;
            else
                values[static_cast<std::size_t>(i) * static_cast<std::size_t>(max_nodes + 1) + j] = v;
        }
    }
    // One value per link: a value beyond the last link belongs to no link.
    if (in.next(word)) {
        std::printf("Error: %s %s, line %d: \"%s\" follows the value of link %d, the last link.\n", what,
                    name.c_str(), in.line(), printable(word).c_str(), links);
        return -4;
    }
    return 0;
}

// A node whose ID is 0 or has no entry in by_id keeps its destination value unchanged.
void assign_stream_table_values(double* dest, const std::vector<double>& by_id, const imat& id_grid, int links,
                                const ivec& nodes_per_link, int stride)
{
    for (int i = 1; i <= links; ++i) {
        const int nodes = std::min(nodes_per_link[i], id_grid.rows());
        for (int j = 1; j <= nodes; ++j) {
            const int id = id_grid[j][i];
            if (id != 0 && id >= 1 && id < static_cast<int>(by_id.size()))
                dest[static_cast<std::size_t>(i) * static_cast<std::size_t>(stride) + j] = by_id[static_cast<std::size_t>(id)];
        }
    }
}

// Finds the table and its index map, reads the row count, headers and rows, reads the index map
// into a node-by-link ID grid, checks every link's ID, then spreads each value column over the
// nodes. Returns 1 on success and 0 after reporting any failure.
int read_stream_mapping_table(const std::string& table_file, int id, const stream_destinations& dest, int links,
                              int max_nodes, const ivec& nodes_per_link)
{
    const stream_keyword* key = keyword_of(id);
    file_rec table;
    if (!file_rec_open(table, table_file, "r")) {
        report(err_mapping_table_open, nullptr, table_file);
        return 0;
    }
    std::string index_map;
    long long n = 0;
    // The count as strictly as the mapping table's ("2 5" or "2x" refused).
    if (key && key->values > 0 && find_stream_index_map(table, id, index_map))
        n = read_table_count(table, table_file, key->table_code, tc_num_ids, table_num_ids);
    // A negative count has already been reported by read_table_count.
    if (n < 0)
        return 0;
    // A count of 0 covers a missing file header, an absent table, an undeclared map, a keyword
    // with no value columns and an explicit NUM_IDS 0.
    if (n == 0) {
        report(err_table_empty, stream_table_title(id).c_str(), "");
        return 0;
    }
    if (!skip_table_headers(table, table_file, key->word))
        return 0;
    std::vector<int> ids;
    std::vector<double> values;
    const int k = key->values;
    const int largest = read_table_rows(table, table_file, key->table_code, static_cast<int>(n), k, ids, values);
    if (largest < 0)
        return 0;

    // Rows are nodes 0 to max_nodes and columns links 0 to links; 0 marks a position that has no
    // ID.
    imat grid;
    grid.assign(max_nodes + 1, links + 1, 0);
    const int got = read_stream_map_file(index_map, links, max_nodes, nodes_per_link, grid, nullptr, stream_map_ids);
    if (got < 0) {
        // Indexed by -got - 1, so -1 gives the open error and -4 the read error.
        const int codes[] = {err_stream_map_open, err_stream_map_header, err_stream_map_size, err_stream_map_read};
        report(codes[-got - 1], nullptr, index_map);
        return 0;
    }
    // Every link takes an ID of the table: 1 up to the table's largest ID,
    // and one the table gives a row (a gap among the IDs would read as 0).
    std::vector<char> has_row(static_cast<std::size_t>(largest) + 1, 0);
    for (const int row_id : ids)
        has_row[static_cast<std::size_t>(row_id)] = 1;
    for (int i = 1; i <= links; ++i) {
        // read_stream_map_file gives every node of a link the same ID, so node 1 stands for the
        // link; links with no nodes are not checked.
        const int link_id = grid[1][i];
        if (nodes_per_link[i] < 1)
            continue;
        if (link_id < 1 || link_id > largest)
            std::printf("Error: stream index map %s gives link %d the ID %d; the IDs of table %s run from 1 to %d.\n",
                        index_map.c_str(), i, link_id, key->word, largest);
        else if (!has_row[static_cast<std::size_t>(link_id)])
            std::printf("Error: stream index map %s gives link %d the ID %d, for which table %s of the stream "
                        "mapping table file %s has no row.\n",
                        index_map.c_str(), i, link_id, key->word, table_file.c_str());
        else
            continue;
        report(err_stream_map_read, nullptr, index_map);
        return 0;
    }
    std::vector<double> by_id;
    // Value column c goes to dest[c - 1]; a null destination skips its column, and columns past
    // dest's size are never spread. The stride of max_nodes + 1 matches read_stream_map_file's
    // layout.
    for (int c = 1; c <= k && c <= static_cast<int>(dest.size()); ++c) {
        if (!dest[static_cast<std::size_t>(c - 1)])
            continue;
        scatter_table_column(values, static_cast<int>(n), k, c, ids, largest, by_id);
        assign_stream_table_values(dest[static_cast<std::size_t>(c - 1)], by_id, grid, links, nodes_per_link,
                                   max_nodes + 1);
    }
    return 1;
}
