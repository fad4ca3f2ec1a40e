// The Richards soil table, standalone (SOIL_LAYER_INPUT_FILE) or a section of
// the mapping table (headed form). Per type three layer lines: conductivity
// (cm/h), porosity, residual, initial water content, wilting point, field
// capacity, thickness (cm), then for Brooks-Corey the pore-size index, the
// bubbling head (cm, stored negative) and the node spacing (cm); for
// Havercamp ALPHA, BETA, AHAV, BHAV and the node spacing. The standalone file
// of a long-term run gives each type four vegetation values after its id,
// and ends with its last type. Then each cell's node count follows from its type and the water table.
#include "subsurface/soil_tables.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/check_count.h"
#include "core/error_state.h"
#include "core/model_state.h"
#include "core/text_parse.h"
#include "input/mapping_table.h"
#include "input/word_reader.h"

namespace
{

constexpr double any = 1e300;

// The fields of a layer line in file order, per model.
const num_field common_fields[] = {
    {"conductivity", 0.0, any},          {"porosity", 0.0, 1.0},      {"residual water content", 0.0, 1.0},
    {"initial water content", 0.0, 1.0}, {"wilting point", 0.0, 1.0}, {"field capacity", 0.0, 1.0},
    {"thickness", 0.0, any},
};
const num_field brooks_fields[] = {{"pore-size index", 1e-300, any}, {"bubbling head", -any, any},
                                   {"node spacing", 1e-300, any}};
const num_field havercamp_fields[] = {{"ALPHA", 1e-300, any}, {"BETA", 1e-300, any}, {"AHAV", 0.0, any},
                                      {"BHAV", 0.0, any},      {"node spacing", 1e-300, any}};
const num_field veg_fields[] = {{"albedo", 0.0, 1.0},
                                {"vegetation height", 0.0, any},
                                {"transmission coefficient", 0.0, 1.0},
                                {"canopy resistance", 0.0, any}};

double* slot(soil_layer_rec& r, int model, int f)
{
    double* common[] = {r.hyd_cond, r.porosity, r.residual_sat, r.init_moisture, r.wilting_point, r.field_capacity,
                        r.depth};
    if (f < 7)
        return common[f];
    double* brooks[] = {r.pore_index, r.bubbling_head, r.node_spacing};
    double* havercamp[] = {r.hav_alpha, r.hav_beta, r.hav_a, r.hav_b, r.node_spacing};
    return model == 1 ? brooks[f - 7] : havercamp[f - 7];
}

const num_field& field_of(int model, int f)
{
    if (f < 7)
        return common_fields[f];
    return model == 1 ? brooks_fields[f - 7] : havercamp_fields[f - 7];
}

bool stop(const char* text)
{
    end_open_screen_line();
    std::fputs(text, stdout);
    error_set(err_stop);
    report_error(error_state);
    return false;
}

// Text source of the table: the standalone file as a stream of words, the
// mapping-table section line by line.
struct table_text {
    file_rec& table;
    bool headed;
    std::string line;
    std::string_view rest;
    bool have = false;
    // Standalone form: where each word starts in line, and its file line.
    std::vector<std::pair<std::size_t, int>> word_lines;

    // Loads the words of the next layer line (headed form) or the rest of
    // the file (standalone form, on the first call).
    void next_line()
    {
        if (headed) {
            have = read_line_rec(line, table) == 1;
            rest = line;
            return;
        }
        if (!have) {
            std::string word;
            word_reader in(table.fp);
            while (in.next(word)) {
                word_lines.emplace_back(line.size(), in.line());
                line += word + " ";
            }
            end_line = in.end_line();
            rest = line;
            have = true;
        }
    }

    // The file line of the next word to read (of the last line read, headed).
    int line_no() const
    {
        if (headed || word_lines.empty())
            return table.line_no;
        const std::size_t at = static_cast<std::size_t>(rest.data() - line.data());
        auto it = std::upper_bound(word_lines.begin(), word_lines.end(), std::make_pair(at, INT_MAX));
        return it == word_lines.begin() ? word_lines.front().second : std::prev(it)->second;
    }

    // Where the next value is looked for: its line, or the line past the
    // end of a file that ends before it.
    std::string at(const std::string& file) const
    {
        if (headed)
            return have ? soil_table_at(file, table.line_no) : soil_table_at(file, table.line_no + 1, true);
        std::string_view ahead = rest;
        std::string word;
        if (pop_token(ahead, word))
            return soil_table_at(file, line_no());
        return soil_table_at(file, word_lines.empty() ? end_line : word_lines.back().second + 1, true);
    }
    int end_line = 1; // standalone form: the line the file ends on
};

// A value that stops the run names the table and line, the soil id, the
// layer (none, 0, for the vegetation values of a type) and the field.
bool take(table_text& t, const std::string& file, int id, int layer, const num_field& field, double& out)
{
    char msg[1024];
    const std::string at = t.at(file);
    char whose[64];
    if (layer > 0)
        std::snprintf(whose, sizeof whose, "soil id %d, layer %d", id, layer);
    else
        std::snprintf(whose, sizeof whose, "soil id %d", id);
    const num_status st = t.have ? pop_double_strict(t.rest, out) : num_status::empty;
    if (st != num_status::ok) {
        std::snprintf(msg, sizeof msg, "Error: %s, %s: the %s %s.\n", at.c_str(), whose, field.name,
                      num_status_text(st));
        return stop(msg);
    }
    if (out < field.low || out > field.high) {
        std::snprintf(msg, sizeof msg, "Error: %s, %s: the %s %g is outside %g to %g.\n", at.c_str(), whose,
                      field.name, out, field.low, field.high);
        return stop(msg);
    }
    return true;
}

// The retention curve of a Richards node runs from its residual content to
// its porosity, and a node's head is found on it from its content: a layer
// with no range between the two divides by zero, and a node that starts at
// its residual content has no head on the curve (it would keep the head of
// 0 it was cleared with and start saturated). The message refusing the
// layer, or empty.
std::string richards_curve_fault(const std::string& file, int line, int id, const soil_layer_rec& rec,
                                 int layer)
{
    const double porosity = rec.porosity[layer];
    const double residual = rec.residual_sat[layer];
    const double initial = rec.init_moisture[layer];
    char msg[512];
    if (residual >= porosity)
        std::snprintf(msg, sizeof msg,
                      "Error: %s, soil id %d, layer %d: the residual water content %g does not lie below the "
                      "porosity %g; a Richards column's retention curve runs between the two.\n",
                      soil_table_at(file, line).c_str(), id, layer + 1, residual, porosity);
    else if (initial <= residual)
        std::snprintf(msg, sizeof msg,
                      "Error: %s, soil id %d, layer %d: the initial water content %g does not lie above the "
                      "residual water content %g; a Richards node at its residual content has no head on its "
                      "retention curve.\n",
                      soil_table_at(file, line).c_str(), id, layer + 1, initial, residual);
    else
        return std::string();
    return msg;
}

// In the standalone form: true when no word follows a layer's last value
// on its line; otherwise the word is refused naming the line, the soil id
// and the layer (run stopped).
bool layer_ends_its_line(table_text& t, const char* file, int id, int layer, int fields)
{
    const std::size_t last = static_cast<std::size_t>(t.rest.data() - t.line.data());
    if (last == 0 || t.rest.empty())
        return true;
    const int last_line = t.line_no();
    // The line of the last value read: that of the word before the rest.
    auto it = std::upper_bound(t.word_lines.begin(), t.word_lines.end(), std::make_pair(last - 1, INT_MAX));
    const int value_line = it == t.word_lines.begin() ? 0 : std::prev(it)->second;
    if (value_line != last_line)
        return true;
    std::string_view rest = t.rest;
    std::string word;
    pop_token(rest, word);
    char msg[512];
    std::snprintf(msg, sizeof msg,
                  "Error: soil table %s, line %d, soil id %d, layer %d: \"%.40s\" follows the layer's %d values "
                  "on its line (each layer's values end their line).\n",
                  file, last_line, id, layer, word.c_str(), fields);
    return stop(msg);
}

// Nodes a column may have, and all columns together: the column matrices
// (sixteen to twenty of them) are sized cells x the deepest column.
constexpr long long max_column_nodes = 100000;
constexpr long long max_all_nodes = 50000000;

// floor(a / b) as a count that check_count can weigh (1e18 for any larger).
// A quotient within a billionth of a whole number is that number: a layer of
// 33 cm at 1.1 cm divides to 29.999999999999996, and its thirtieth node
// would be lost.
long long node_quotient(double a, double b)
{
    double q = a / b;
    const double whole = std::round(q);
    if (std::fabs(q - whole) <= 1e-9 * std::max(1.0, whole))
        q = whole;
    q = std::floor(q);
    return q < 1e18 ? static_cast<long long>(q) : 1000000000000000000LL;
}

bool check_nodes(long long nodes, const std::string& what, const std::string& file, int line)
{
    const count_field field{what.c_str(), 0, max_column_nodes, 0};
    return check_count(nodes, field, file, line);
}

bool soil_id(table_text& t, const std::string& file, int index, int count, int& id)
{
    char msg[1024];
    if (t.headed)
        t.next_line();
    const std::string at = t.at(file);
    const num_status st = t.have ? pop_int_strict(t.rest, id) : num_status::empty;
    if (st != num_status::ok) {
        std::snprintf(msg, sizeof msg, "Error: %s: the id of soil type %d of %d %s.\n", at.c_str(), index,
                      count, num_status_text(st));
        return stop(msg);
    }
    if (id < 0 || id >= soil_type_count) {
        std::snprintf(msg, sizeof msg, "Error: %s: soil id %d is outside 0 to %d.\n", at.c_str(), id,
                      soil_type_count - 1);
        return stop(msg);
    }
    return true;
}

// Nodes of a cell's column below a water table: the soil's own nodes and
// those of the aquifer between the soil's base and the aquifer bottom.
long long water_table_nodes(double aquifer, double delta_z, int num3)
{
    if (aquifer <= 0.0)
        return num3 + 1;
    const double ratio = aquifer / delta_z;
    if (ratio < 1.0)
        return num3 + 2;
    const long long whole = node_quotient(aquifer, delta_z);
    if (whole >= 1000000000000000000LL)
        return whole;
    return num3 + whole + 1 + (ratio - static_cast<double>(whole) >= 0.25 ? 1 : 0);
}

} // namespace

int read_richards_soil_table(model_state& s, file_rec& table, int model, int headed)
{
    if (model != 1 && model != 2)
        return 0;
    char msg[512];
    const std::string name = table.name;
    const char* file = name.c_str();
    table_text t{table, headed != 0, {}, {}, false, {}};
    int count = 0;
    if (headed) {
        const long long ids = read_table_count(table, name, model == 1 ? tc_richards_brooks : tc_richards_havercamp,
                                               tc_num_ids, soil_section_ids);
        if (ids < 0)
            return -1;
        count = static_cast<int>(ids);
        if (!read_second_count_line(table, name,
                                    model == 1 ? "RICHARDS_EQN_INFILTRATION_BROOKS"
                                               : "RICHARDS_EQN_INFILTRAIION_HAVERCAMP"))
            return -1;
        if (!skip_table_headers(table, name,
                                model == 1 ? "RICHARDS_EQN_INFILTRATION_BROOKS" : "RICHARDS_EQN_INFILTRAIION_HAVERCAMP"))
            return -1;
    } else {
        // A byte-order mark would hide the count; CR line ends alone would
        // make the table one line.
        if (refuse_unreadable_text(table.fp, "soil table", name))
            return -1;
        t.next_line();
        std::string at = t.at(name);
        if (t.rest.empty()) {
            std::snprintf(msg, sizeof msg, "Error: %s: the number of soil types is missing.\n", at.c_str());
            stop(msg);
            return -1;
        }
        int unused = 0;
        num_status st = pop_int_strict(t.rest, count);
        // Each type has an id of its own: at least one, at most every id.
        if (st == num_status::ok && (count < 1 || count > soil_type_count)) {
            std::snprintf(msg, sizeof msg, "Error: %s: the number of soil types %d lies outside 1 to %d.\n",
                          at.c_str(), count, soil_type_count);
            stop(msg);
            return -1;
        }
        if (st == num_status::ok) {
            at = t.at(name);
            st = pop_int_strict(t.rest, unused);
        }
        if (st != num_status::ok) {
            std::snprintf(msg, sizeof msg,
                          "Error: %s: the number of soil types and the integer after it: a value %s.\n",
                          at.c_str(), num_status_text(st));
            stop(msg);
            return -1;
        }
    }
    // The section's NUM_IDS line, when there is one, holds a count of 1 or more.
    if (count <= 0) {
        std::snprintf(msg, sizeof msg, "Error: soil table %s: the number of soil types is missing.\n", file);
        stop(msg);
        return -1;
    }

    if (s.water_table && !(s.aquifer_delta_z > 0.0)) {
        std::snprintf(msg, sizeof msg,
                      "Error: soil table %s: the Richards columns below a water table need a positive "
                      "AQUIFER_DELTA_Z.\n",
                      file);
        stop(msg);
        return -1;
    }
    const bool veg = !headed && s.long_term;
    const int fields = model == 1 ? 10 : 12;
    std::vector<char> seen(soil_type_count, 0);
    std::vector<int> id_line(soil_type_count, 0);
    int largest = 0;
    for (int k = 1; k <= count; ++k) {
        int id = 0;
        const int line_of_id = t.headed ? 0 : t.line_no();
        if (!soil_id(t, name, k, count, id))
            return -1;
        const int at = t.headed ? table.line_no : line_of_id;
        if (!soil_id_first_time(id_line, id, at, file))
            return -1;
        soil_layer_rec& rec = s.soil_layers[static_cast<std::size_t>(id)];
        seen[static_cast<std::size_t>(id)] = 1;
        largest = std::max(largest, id);
        if (veg) {
            double* v[] = {&rec.albedo, &rec.veg_height, &rec.trans_coeff, &rec.canopy_resist};
            for (int f = 0; f < 4; ++f)
                if (!take(t, name, id, 0, veg_fields[f], *v[f]))
                    return -1;
        }
        for (int layer = 0; layer < 3; ++layer) {
            if (headed && layer > 0)
                t.next_line();
            if (headed && layer == 0) {
                // A word across columns 87 and 88 is a value begun a column
                // early, which would lose its first character.
                if (t.line.size() > 87 && !std::isspace(static_cast<unsigned char>(t.line[86])) &&
                    !std::isspace(static_cast<unsigned char>(t.line[87]))) {
                    std::size_t from = 86, to = 87;
                    while (from > 0 && !std::isspace(static_cast<unsigned char>(t.line[from - 1])))
                        --from;
                    while (to < t.line.size() && !std::isspace(static_cast<unsigned char>(t.line[to])))
                        ++to;
                    std::snprintf(msg, sizeof msg,
                                  "Error: soil table %s, line %d, soil id %d: the word \"%.40s\" runs across "
                                  "columns 87 and 88; the values of the first line of a soil id in a Richards "
                                  "section start at column 88.\n",
                                  file, table.line_no, id, t.line.substr(from, to - from).c_str());
                    stop(msg);
                    return -1;
                }
                t.rest = t.line.size() > 87 ? std::string_view(t.line).substr(87) : std::string_view();
            }
            const int layer_line = t.line_no(); // where the layer's values begin
            for (int f = 0; f < fields; ++f)
                if (!take(t, name, id, layer + 1, field_of(model, f), slot(rec, model, f)[layer]))
                    return -1;
            std::string above = layer_water_fault(name, layer_line, id, rec, layer);
            if (above.empty())
                above = richards_curve_fault(name, layer_line, id, rec, layer);
            if (!above.empty()) {
                stop(above.c_str());
                return -1;
            }
            // Each line of the mapping-table section holds exactly its values
            // (a remark may follow). The standalone file is a stream of
            // numbers, but each layer's values end their line: a value more
            // on a layer's line would be taken as the next layer's first.
            if (headed && !refuse_extra_value(t.rest, model == 1 ? tc_richards_brooks : tc_richards_havercamp,
                                              name, table.line_no, id, fields))
                return -1;
            if (!headed && !layer_ends_its_line(t, file, id, layer + 1, fields))
                return -1;
            if (model == 1)
                rec.bubbling_head[layer] = -std::fabs(rec.bubbling_head[layer]);
        }
    }

    // The standalone file ends with the last type its count gives.
    std::string past;
    const int at = headed ? 0 : t.line_no();
    if (!headed && pop_token(t.rest, past)) {
        std::snprintf(msg, sizeof msg,
                      "Error: soil table %s, line %d: \"%.40s\" follows the last of the %d soil types the table's "
                      "first line gives.\n",
                      file, at, printable(past, true).c_str(), count);
        stop(msg);
        return -1;
    }

    // Node counts per soil type, sized by the largest id in use.
    s.num1.assign(largest, 0);
    s.num2.assign(largest, 0);
    s.num3.assign(largest, 0);
    for (int id = 0; id <= largest; ++id) {
        if (!seen[static_cast<std::size_t>(id)])
            continue;
        const soil_layer_rec& r = s.soil_layers[static_cast<std::size_t>(id)];
        long long layer_nodes[3];
        for (int L = 0; L < 3; ++L) {
            layer_nodes[L] = node_quotient(r.depth[L], r.node_spacing[L]);
            char what[160];
            std::snprintf(what, sizeof what, "node count of layer %d of soil id %d (thickness %g cm / node spacing %g cm)",
                          L + 1, id, r.depth[L], r.node_spacing[L]);
            if (!check_nodes(layer_nodes[L], what, name, id_line[static_cast<std::size_t>(id)]))
                return -1;
        }
        const long long column = layer_nodes[0] + layer_nodes[1] + layer_nodes[2] + 1 - (s.water_table ? 1 : 0);
        char what[96];
        std::snprintf(what, sizeof what, "node count of the column of soil id %d", id);
        if (!check_nodes(column, what, name, id_line[static_cast<std::size_t>(id)]))
            return -1;
        s.num1[id] = static_cast<int>(layer_nodes[0]);
        s.num2[id] = s.num1[id] + static_cast<int>(layer_nodes[1]);
        s.num3[id] = static_cast<int>(column);
    }

    const int n = s.num_cells;
    int most = 0;
    for (int i = 1; i <= n && i <= s.soiltype.size() && i <= s.numcells.size(); ++i) {
        const int type = s.soiltype[i];
        if (type < 0 || type > largest || !seen[static_cast<std::size_t>(type)]) {
            std::snprintf(msg, sizeof msg, "Error: soil table %s has no soil id %d, the soil type of cell %d.\n", file,
                          type, i);
            stop(msg);
            return -1;
        }
        const soil_layer_rec& r = s.soil_layers[static_cast<std::size_t>(type)];
        if (veg) {
            dvec* dest[] = {&s.dist_albedo, &s.dist_veg_height, &s.dist_trans_coeff, &s.dist_canopy_resist};
            const double v[] = {r.albedo, r.veg_height, r.trans_coeff, r.canopy_resist};
            for (int f = 0; f < 4; ++f)
                if (i <= dest[f]->size())
                    (*dest[f])[i] = v[f];
        }
        int nodes = s.num3[type];
        if (s.water_table && i <= s.ground_elev.size() && i <= s.bottom_elev.size()) {
            const double aquifer =
                (s.ground_elev[i] - s.bottom_elev[i]) - (r.depth[0] + r.depth[1] + r.depth[2]) / 100.0;
            const long long with_aquifer = water_table_nodes(aquifer, s.aquifer_delta_z, s.num3[type]);
            char what[200];
            std::snprintf(what, sizeof what,
                          "node count of the column of cell %d (soil id %d over %g m of aquifer at AQUIFER_DELTA_Z %g m)",
                          i, type, aquifer, s.aquifer_delta_z);
            if (!check_nodes(with_aquifer + 9, what, name, id_line[static_cast<std::size_t>(type)]))
                return -1;
            nodes = static_cast<int>(with_aquifer);
            if (i <= s.numtot.size())
                s.numtot[i] = nodes;
            nodes += 9;
        } else if (i <= s.numtot.size()) {
            s.numtot[i] = nodes;
        }
        s.numcells[i] = nodes;
        most = std::max(most, nodes);
    }
    if (static_cast<long long>(n) * (most + 2) > max_all_nodes) {
        std::snprintf(msg, sizeof msg,
                      "Error: soil table %s: the Richards columns of %d cells with up to %d nodes need %lld nodes; "
                      "the model holds at most %lld. Use a coarser node spacing.\n",
                      file, n, most + 2, static_cast<long long>(n) * (most + 2), max_all_nodes);
        stop(msg);
        return -1;
    }
    return most + 2;
}
