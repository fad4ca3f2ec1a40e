// Grid files of the maps that would overwrite what the run keeps. With
// MAP_TYPE 0 each quantity of the maps is written at every map time as a
// grid file of its own, named by its folder and the number of the map time
// (grids/depth.0006.asc): a file of such a name that the run reads (an
// overland hotstart left by an earlier run, an input kept in the folder of
// the maps), or one that links to a file the run reads, would be
// overwritten during the run. Before the first step the folders the grids
// go to are listed once, and every grid of the run that is there already is
// compared with the files the run keeps.
#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/file_rec.h"
#include "core/model_state.h"
#include "input/input_steps.h"
#include "input/reader_echo.h"
#include "output/map_kinds.h"
#include "output/map_series.h"
#include "output/output_steps.h"
#include "quality/qbn_model.h"

namespace
{

// The grids of one quantity: the grid of map time n is
// numbered_map_name(folder, head, n, tail).
struct grid_series {
    std::string what; // "card DEPTH"
    std::string folder;
    std::string head;
    std::string tail;
    int written = 0; // the grids this run has written so far
};

// The water constituents of the nutrient maps, in the module's order.
const char* const nutrient_species[qbn_constituent_count] = {"NO2", "NO3", "NH4",  "ON", "OP",
                                                             "DP",  "ALG", "CBOD", "DO"};

void add_series(std::vector<grid_series>& all, const map_series& w, const std::string& what)
{
    if (w.format == map_format_grids)
        all.push_back({what, w.folder, w.kind_name + w.base + ".", w.ext, w.seq - 1});
}

// Every quantity the run writes as grid files: the fixed kinds, the snow
// temperature, the nutrient maps and the contaminant maps (their series are
// open by now).
std::vector<grid_series> grid_series_of_run(model_state& s)
{
    std::vector<grid_series> all;
    for (int kind = 0; kind < map_kind_count; ++kind) {
        const char* word = map_kind_grid_word(kind);
        const map_kind_binding k = bind_map_kind(s, kind);
        if (word && k.on)
            all.push_back({std::string("card ") + map_kind_card(kind), *k.prefix, std::string(word) + ".",
                           ".asc", s.map_output_count});
    }
    add_series(all, s.snow_temp_series, "card SNOW_TEMP");
    if (s.qbn_object) {
        qbn_map_set& m = s.qbn_object->maps;
        add_series(all, m.total_n, "card TOTAL_OV_N");
        add_series(all, m.total_p, "card TOTAL_OV_P");
        for (int k = 0; k < qbn_constituent_count && k + 1 <= m.rows.count; ++k)
            for (int j = 1; j <= 2; ++j)
                add_series(all, m.rows[k + 1][j], std::string("card OUT_OV_") + nutrient_species[k]);
    }
    for (int c = 1; c <= s.con_map_count && c <= s.con_map_series.count; ++c)
        for (int j = 1; j <= 2; ++j)
            add_series(all, s.con_map_series[c][j],
                       "contaminant " + std::to_string(c) + " of the contaminant table (ALL_CONTAM_OUTPUT)");
    return all;
}

// The most map times the run can have. After step k the clock stands at
// time_origin + k dt_days; an event run stops at the first step at or past
// TOT_TIME after its start, END_TIME at the first step at or past it, and maps are
// written after steps 1, 1 + F, 1 + 2F, ... A step is added for the
// rounding of the clock. A run that its events end has no bound.
int most_map_times(const model_state& s)
{
    double end = HUGE_VAL;
    if (!s.long_term && !s.qnt_mode)
        end = s.sim_start_jd + s.tot_time / 1440.0;
    if (s.end_time_on)
        end = std::min(end, s.end_time_julian);
    if (end == HUGE_VAL || s.dt_days <= 0.0)
        return INT_MAX;
    const double steps = std::max(1.0, std::floor((end - s.time_origin) / s.dt_days) + 2.0);
    const double maps = std::floor((steps - 1.0) / s.map_freq_steps) + 1.0;
    return maps < INT_MAX ? static_cast<int>(maps) : INT_MAX;
}

// The map time of a folder entry named lead + the time as "%04d" + tail;
// 0 when the entry has no such name.
int map_time_of(const std::string& entry, const std::string& lead, const std::string& tail)
{
    if (entry.size() <= lead.size() + tail.size() || entry.compare(0, lead.size(), lead) != 0 ||
        entry.compare(entry.size() - tail.size(), tail.size(), tail) != 0)
        return 0;
    const std::string digits = entry.substr(lead.size(), entry.size() - lead.size() - tail.size());
    if (digits.size() < 4 || digits.size() > 9 || (digits.size() > 4 && digits[0] == '0'))
        return 0;
    for (char ch : digits)
        if (!std::isdigit(static_cast<unsigned char>(ch)))
            return 0;
    return std::stoi(digits); // "0000" is no map time
}

// The map times of the run whose grid of the series is already in a folder
// the resolver may write it to. Each folder is listed once (listed).
std::set<int> grids_there(const grid_series& g, int most,
                          std::map<std::string, std::vector<std::string>>& listed)
{
    std::set<int> times;
    const std::string plain = g.head + g.tail; // the name without its time
    for (const std::string& candidate : write_candidates(map_file_name(g.folder, plain))) {
        const std::size_t cut = candidate.rfind(folder_separator);
        const std::string folder = cut == std::string::npos ? "." : candidate.substr(0, cut + 1);
        const std::string file = cut == std::string::npos ? candidate : candidate.substr(cut + 1);
        // A run prefix stands before the name of a grid in the working folder.
        if (file.size() < plain.size() || file.compare(file.size() - plain.size(), plain.size(), plain) != 0)
            continue;
        const std::string lead = file.substr(0, file.size() - plain.size()) + g.head;
        auto at = listed.find(folder);
        if (at == listed.end())
            at = listed.emplace(folder, folder_entries(folder)).first;
        for (const std::string& entry : at->second) {
            const int n = map_time_of(entry, lead, g.tail);
            if (n >= 1 && n <= most)
                times.insert(n);
        }
    }
    return times;
}

// The grid of the run (its series and map time) that is the file at
// `place`: the file's name is read as a grid's name of each series, and the
// grid of that map time is located. False when none.
bool grid_at(const std::vector<grid_series>& all, int most, const file_place& place, const grid_series*& series,
             int& time, std::string& name)
{
    const std::size_t cut = place.path.rfind(folder_separator);
    const std::string file = cut == std::string::npos ? place.path : place.path.substr(cut + 1);
    for (const grid_series& g : all) {
        const std::string plain = g.head + g.tail;
        for (const std::string& candidate : write_candidates(map_file_name(g.folder, plain))) {
            const std::size_t at = candidate.rfind(folder_separator);
            const std::string own = at == std::string::npos ? candidate : candidate.substr(at + 1);
            if (own.size() < plain.size() || own.compare(own.size() - plain.size(), plain.size(), plain) != 0)
                continue;
            const int n = map_time_of(file, own.substr(0, own.size() - plain.size()) + g.head, g.tail);
            if (n < 1 || n > most)
                continue;
            const std::string grid = numbered_map_name(g.folder, g.head, n, g.tail);
            if (same_file(locate_file(predict_write_name(grid)), place)) {
                series = &g;
                time = n;
                name = grid;
                return true;
            }
        }
    }
    return false;
}

} // namespace

std::string map_grid_at(model_state& s, const std::string& name)
{
    if (!s.map_type_grids || s.map_freq_steps < 1)
        return std::string();
    const grid_series* g = nullptr;
    int n = 0;
    std::string grid;
    const std::vector<grid_series> all = grid_series_of_run(s);
    if (!grid_at(all, most_map_times(s), locate_file(predict_write_name(name)), g, n, grid))
        return std::string();
    return "the map of " + g->what + " at map time " + std::to_string(n) + ", " + grid;
}

void check_map_names(model_state& s)
{
    if (!s.map_type_grids || s.map_freq_steps < 1)
        return;
    const int most = most_map_times(s);
    const std::vector<grid_series> all = grid_series_of_run(s);
    // A grid of the run that another output writes too (a hydrograph named
    // like a grid of the maps' folder) would replace that output's file.
    for (const run_output& out : run_outputs(s)) {
        const grid_series* g = nullptr;
        int n = 0;
        std::string grid;
        if (grid_at(all, most, out.place, g, n, grid))
            refuse_output(s, "Error: the map of " + g->what + " at map time " + std::to_string(n) + ", " + grid +
                                 ", and " + out.what + ", are one file (" + out.place.path +
                                 "): one would overwrite the other. Give each output its own name.\n");
    }
    struct grid_file {
        const grid_series* series;
        int time;
        std::string name;
    };
    std::vector<grid_file> grids;
    std::vector<file_place> places;
    std::map<std::string, std::vector<std::string>> listed;
    for (const grid_series& g : all)
        for (int n : grids_there(g, most, listed)) {
            grids.push_back({&g, n, numbered_map_name(g.folder, g.head, n, g.tail)});
            places.push_back(locate_file(predict_write_name(grids.back().name)));
        }
    if (grids.empty())
        return;
    const std::vector<std::string> clashes = kept_file_clashes(s, places);
    for (std::size_t i = 0; i < grids.size(); ++i)
        if (!clashes[i].empty())
            refuse_output(s, "Error: the map of " + grids[i].series->what + " at map time " +
                                 std::to_string(grids[i].time) + ", " + grids[i].name + ", is " + clashes[i] +
                                 ": the run would overwrite it. Give the maps another folder, or that file "
                                 "another name.\n");
}

void name_earlier_run_grids(model_state& s)
{
    if (!s.map_type_grids || s.map_freq_steps < 1)
        return;
    std::map<std::string, std::vector<std::string>> listed;
    for (const grid_series& g : grid_series_of_run(s)) {
        std::vector<int> left;
        for (int n : grids_there(g, INT_MAX, listed))
            if (n > g.written)
                left.push_back(n);
        if (left.empty())
            continue;
        // Named where they are, with a batch run's prefix.
        const auto grid = [&](int n) { return predict_write_name(numbered_map_name(g.folder, g.head, n, g.tail)); };
        const std::string range =
            left.size() == 1 ? grid(left.front()) : grid(left.front()) + " to " + grid(left.back());
        reader_echo(
            s, echo_rule::always,
            text_format("Warning: the maps of %s hold %d grid%s numbered past this run's last (%d): %s, "
                        "left by an earlier run; they are not this run's.\n",
                        g.what.c_str(), static_cast<int>(left.size()), left.size() == 1 ? "" : "s", g.written,
                        range.c_str()));
    }
}
