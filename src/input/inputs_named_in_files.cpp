// The input files that other input files name (radar grids, index maps,
// hydrometeorological grids), read ahead of their readers so that the check
// of the output names covers them.
#include "input/inputs_named_in_files.h"

#include <cctype>
#include <cstdio>

#include "core/file_rec.h"
#include "core/platform.h"
#include "core/text_parse.h"
#include "hydromet/hmet_services.h"
#include "input/mapping_table.h"
#include "input/replace_params.h"
#include "input/stream_mapping.h"

namespace
{

// The lines of a file opened for reading through the name resolver, each
// without its line end; none when it is not there. A missing file, a device
// or a pipe is left quietly to its own reader, which reports it.
class line_source
{
  public:
    explicit line_source(const std::string& name)
    {
        const std::string path = name.empty() ? std::string() : predict_read_name(name);
        open_ = !name.empty() && could_read_file(path) && !special_file_kind(path) && file_rec_open(file_, name, "r");
    }

    // The next line, its placeholders replaced; false at the end.
    bool next(std::string& line, bool replace = true)
    {
        // A line past the bound ends the look ahead; the file's reader refuses it.
        if (!open_ || read_bounded_line(file_.fp, line) != line_read::read)
            return false;
        ++line_no_;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (replace)
            line = replaced_quietly(line);
        return true;
    }
    int line_no() const { return line_no_; }

  private:
    file_rec file_;
    bool open_ = false;
    int line_no_ = 0;
};

bool blank(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// The words of a line separated by white space, as the precipitation
// reader takes them, with where the text after each begins.
struct spaced_word {
    std::string text;
    std::size_t after;
};
std::vector<spaced_word> spaced_words(const std::string& line, std::size_t most)
{
    std::vector<spaced_word> words;
    std::size_t i = 0;
    while (words.size() < most) {
        while (i < line.size() && blank(line[i]))
            ++i;
        if (i >= line.size())
            break;
        const std::size_t begin = i;
        while (i < line.size() && !blank(line[i]))
            ++i;
        words.push_back({line.substr(begin, i - begin), i});
    }
    return words;
}

bool begins_with_any_case(const std::string& word, const char* key)
{
    std::size_t i = 0;
    for (; key[i]; ++i)
        if (i >= word.size() || std::tolower(static_cast<unsigned char>(word[i])) != key[i])
            return false;
    return true;
}

} // namespace

std::vector<named_input> radar_grids_named(const std::string& precip_file)
{
    // A radar-file event's data line: RADAR, the year, month, day, hour and
    // minute, then the grid's name (the first token of the rest of the line).
    // A RADAR line of gauge values holds numbers there instead.
    std::vector<named_input> grids;
    line_source in(precip_file);
    std::string line;
    while (in.next(line, false)) {
        const std::vector<spaced_word> words = spaced_words(line, 6);
        if (words.size() < 6 || !begins_with_any_case(words[0].text, "rada"))
            continue;
        bool dated = true;
        for (std::size_t k = 1; k < 6; ++k) {
            int v = 0;
            dated = dated && parse_int_strict(words[k].text, v) == num_status::ok;
        }
        if (!dated)
            continue;
        std::string rest = replaced_quietly(line.substr(words[5].after));
        std::string name;
        double value = 0.0;
        if (!pop_token(rest, name) || parse_double_strict(name, value) == num_status::ok)
            continue;
        grids.push_back({"the radar grid that line " + std::to_string(in.line_no()) + " of the precipitation file " +
                             precip_file + " (card PRECIP_FILE) names",
                         name});
    }
    return grids;
}

std::vector<named_input> index_maps_declared(const std::string& table_file, bool stream)
{
    const std::string header = stream ? "TORVA_STREAM_INDEX_MAP_TABLES" : "TORVA_INDEX_MAP_TABLES";
    const std::string what = stream ? "the stream index map that line " : "the index map that line ";
    const std::string file = stream ? " of the stream mapping table file " : " of the mapping table file ";
    const std::string card = stream ? " (card ST_MAPPING_TABLE) declares" : " (card MAPPING_TABLE) declares";
    std::vector<named_input> maps;
    line_source in(table_file);
    std::string line;
    if (!in.next(line) || line.compare(0, header.size(), header) != 0)
        return maps;
    // The block of declarations right after the header, as the table
    // searches collect it.
    while (in.next(line) &&
           (stream ? stream_table_id(line) == st_index_map : table_line_code(line) == tc_index_map)) {
        std::string rest = line, keyword, name;
        pop_token(rest, keyword);
        if (pop_token(rest, name))
            maps.push_back({what + std::to_string(in.line_no()) + file + table_file + card, name});
    }
    return maps;
}

std::vector<named_input> aquatic_env_maps(const std::string& env_file)
{
    std::vector<named_input> maps;
    line_source in(env_file);
    std::string line;
    while (in.next(line)) {
        for (const char* word : {"OV_MAP", "ST_MAP"}) {
            if (line.compare(0, std::char_traits<char>::length(word), word) != 0)
                continue;
            std::string rest = line, first, name;
            pop_token(rest, first);
            if (pop_token(rest, name)) {
                strip_quotes(name);
                maps.push_back({std::string("the ") + word + " grid that line " + std::to_string(in.line_no()) +
                                    " of the aquatic environment file " + env_file + " (card AQ_ENV) names",
                                name});
            }
        }
    }
    return maps;
}

std::map<std::string, int> hmet_grid_stamps(const std::string& stamp_file)
{
    std::map<std::string, int> stamps;
    line_source in(stamp_file);
    std::string line;
    while (in.next(line, false)) {
        std::string stamp, more;
        if (pop_token(line, stamp) && !pop_token(line, more))
            stamps.emplace(stamp, in.line_no());
    }
    return stamps;
}
