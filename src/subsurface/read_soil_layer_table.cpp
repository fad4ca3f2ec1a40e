// The standalone layered soil table (SOIL_LAYER_INPUT_FILE): the number of
// soil types, an unused line, then per type a line with its id and one line
// per layer: conductivity (cm/h), pore-size index, capillary head (cm),
// porosity, field capacity, wilting point, residual and initial water
// content and, for layers 1 and 2, the thickness (cm). Every value is read
// strictly; a table that ends early, holds a word where a number belongs or
// goes on past the types its count gives stops the run naming the line and
// the soil id, the layer and the field where there is one.
#include "subsurface/soil_tables.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "core/error_state.h"
#include "core/model_state.h"
#include "core/text_parse.h"

namespace
{

struct layer_field {
    const char* name;
    double lo, hi;
};

constexpr double any = 1e300;

// The fields of a layer line in file order, with the values each may take.
const layer_field layer_fields[] = {
    {"conductivity", 0.0, any},
    {"pore-size index", 0.0, any},
    {"capillary head", 0.0, any},
    {"porosity", 1e-300, 1.0},
    {"field capacity", 0.0, 1.0},
    {"wilting point", 0.0, 1.0},
    {"residual water content", 0.0, 1.0},
    {"initial water content", 0.0, 1.0},
    {"thickness", 0.0, any},
};

double* field_slot(soil_layer_rec& rec, int field)
{
    double* slots[] = {rec.hyd_cond,      rec.pore_index,   rec.cap_head,      rec.porosity,   rec.field_capacity,
                       rec.wilting_point, rec.residual_sat, rec.init_moisture, rec.depth};
    return slots[field];
}

bool stop(const char* text)
{
    std::fputs(text, stdout);
    error_set(err_stop);
    report_error(error_state);
    return false;
}

bool next_line(file_rec& table, std::string& line)
{
    return read_line_rec(line, table) == 1;
}

// The words after a layer's values: a remark, or nothing; a number there
// would be a value the layer does not take (run stopped, false).
bool refuse_extra_number(std::string_view rest, const char* file, int line, int id, int layer)
{
    std::string word;
    double v = 0.0;
    if (!pop_token(rest, word) || parse_double_strict(word, v) != num_status::ok)
        return true;
    char msg[512];
    std::snprintf(msg, sizeof msg,
                  "Error: soil table %s, line %d, soil id %d, layer %d: \"%.40s\" follows the layer's %d "
                  "values.\n",
                  file, line, id, layer + 1, word.c_str(), layer < 2 ? 9 : 8);
    return stop(msg);
}

} // namespace

bool soil_table_stop(const char* text)
{
    return stop(text);
}

std::string soil_table_at(const std::string& file, int line, bool past_end)
{
    return "soil table " + file + ", line " + std::to_string(line) +
           (past_end ? " (past the end of the file)" : "");
}

bool read_second_count_line(file_rec& table, const std::string& name, const char* section)
{
    std::string line;
    const bool have = read_line_rec(line, table) == 1;
    std::string_view v = line;
    std::string word;
    int count = 0;
    if (have && pop_token(v, word) && pop_int_strict(v, count) == num_status::ok && !pop_token(v, word))
        return true;
    // The line as it begins, blanks at its end dropped.
    const bool cut = line.size() > 40;
    line.resize(std::min<std::size_t>(line.size(), 40));
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
        line.pop_back();
    if (cut)
        line += "...";
    char msg[512];
    std::snprintf(msg, sizeof msg,
                  "Error: table %s of the mapping table file %s, line %d: the line after NUM_IDS is a second count "
                  "line, a word and a whole number (NUM_SATURATED_DEPTH 0); %s%s%s.\n",
                  section, name.c_str(), have ? table.line_no : table.line_no + 1,
                  have ? "it holds \"" : "the file ends before it", have ? line.c_str() : "", have ? "\"" : "");
    return stop(msg);
}

bool soil_id_first_time(std::vector<int>& id_line, int id, int line, const char* file)
{
    int& first = id_line[static_cast<std::size_t>(id)];
    if (first > 0) {
        char msg[256];
        std::snprintf(msg, sizeof msg, "Error: soil table %s, line %d: soil id %d is given twice (first on line %d).\n",
                      file, line, id, first);
        return stop(msg);
    }
    first = line;
    return true;
}

bool read_soil_layer_values(std::string_view v, bool have, int line, int first_field, int layer, int id,
                            const char* file, soil_layer_rec& rec, std::string_view* rest)
{
    char msg[1024];
    const std::string at = soil_table_at(file, line, !have);
    const int fields = layer < 2 ? 9 : 8; // the third layer has no thickness
    for (int f = first_field; f < fields; ++f) {
        const layer_field& lf = layer_fields[f];
        double x = 0.0;
        const num_status st = have ? pop_double_strict(v, x) : num_status::empty;
        if (st == num_status::ok && (x < lf.lo || x > lf.hi)) {
            std::snprintf(msg, sizeof msg,
                          "Error: %s, soil id %d, layer %d: the %s %g is outside %g to %g.\n", at.c_str(), id,
                          layer + 1, lf.name, x, lf.lo, lf.hi);
            return stop(msg);
        }
        if (st != num_status::ok) {
            std::snprintf(msg, sizeof msg, "Error: %s, soil id %d, layer %d: the %s %s.\n", at.c_str(), id,
                          layer + 1, lf.name, num_status_text(st));
            return stop(msg);
        }
        field_slot(rec, f)[layer] = x;
    }
    if (first_field <= 3) {
        const std::string above = layer_water_fault(file, line, id, rec, layer);
        if (!above.empty())
            return stop(above.c_str());
    }
    // A layer of no thickness adds nothing to the harmonic mean of the
    // wetted layers, one of no conductivity holds the front; one of neither
    // would enter it as 0/0.
    if (layer < 2 && rec.depth[layer] == 0.0 && rec.hyd_cond[layer] == 0.0) {
        std::snprintf(
            msg, sizeof msg,
            "Error: %s, soil id %d, layer %d: the conductivity is 0 on a layer of thickness 0; give the "
            "layer a thickness or a conductivity above 0.\n",
            at.c_str(), id, layer + 1);
        return stop(msg);
    }
    if (rest)
        *rest = v;
    return true;
}

bool read_soil_layer_table(file_rec& table, const std::string& name, soil_type_table& types)
{
    char msg[512];
    const char* file = name.c_str();
    std::string line;
    int count = 0;
    num_status st = num_status::empty;
    std::string after;
    // A byte-order mark would hide the count; CR line ends alone would make
    // the table one line.
    if (refuse_unreadable_text(table.fp, "soil table", name))
        return false;
    const bool have_count = next_line(table, line);
    if (have_count) {
        std::string_view v(line);
        st = pop_int_strict(v, count);
        pop_token(v, after);
    }
    if (st != num_status::ok) {
        std::snprintf(msg, sizeof msg, "Error: %s: the number of soil types %s.\n",
                      soil_table_at(name, 1, !have_count).c_str(), num_status_text(st));
        return stop(msg);
    }
    // Each type has an id of its own: at least one, at most every id.
    if (count < 1 || count > soil_type_count) {
        std::snprintf(msg, sizeof msg, "Error: %s: the number of soil types %d lies outside 1 to %d.\n",
                      soil_table_at(name, 1).c_str(), count, soil_type_count);
        return stop(msg);
    }
    if (!after.empty()) {
        std::snprintf(msg, sizeof msg, "Error: soil table %s, line 1: \"%.40s\" follows the number of soil "
                      "types.\n", file, printable(after, true).c_str());
        return stop(msg);
    }
    next_line(table, line); // not used

    std::vector<int> id_line(soil_type_count, 0); // where each id was given, 0: not yet
    for (int t = 1; t <= count; ++t) {
        int id = 0;
        st = num_status::empty;
        const bool have_id = next_line(table, line);
        if (have_id) {
            std::string_view v(line);
            st = pop_int_strict(v, id);
        }
        const std::string at = soil_table_at(name, have_id ? table.line_no : table.line_no + 1, !have_id);
        if (st != num_status::ok) {
            std::snprintf(msg, sizeof msg, "Error: %s: the id of soil type %d of %d %s.\n", at.c_str(), t,
                          count, num_status_text(st));
            return stop(msg);
        }
        if (id < 0 || id >= soil_type_count) {
            std::snprintf(msg, sizeof msg, "Error: %s: soil id %d is outside 0 to %d.\n", at.c_str(), id,
                          soil_type_count - 1);
            return stop(msg);
        }
        if (!soil_id_first_time(id_line, id, table.line_no, file))
            return false;
        soil_layer_rec& rec = types.soil_layers[static_cast<std::size_t>(id)];
        // A layer line holds its values and maybe a remark, never a further number.
        for (int layer = 0; layer < 3; ++layer) {
            const bool have = next_line(table, line);
            std::string_view rest;
            if (!read_soil_layer_values(line, have, have ? table.line_no : table.line_no + 1, 0, layer, id,
                                        file, rec, &rest) ||
                !refuse_extra_number(rest, file, table.line_no, id, layer))
                return false;
        }
    }
    // The count gives every type: only blank lines may follow the last.
    while (next_line(table, line)) {
        std::string_view v(line);
        std::string word;
        if (!pop_token(v, word))
            continue;
        std::snprintf(msg, sizeof msg,
                      "Error: soil table %s, line %d: \"%.40s\" follows the last of the %d soil types the table's "
                      "first line gives.\n",
                      file, table.line_no, printable(word, true).c_str(), count);
        return stop(msg);
    }
    return true;
}
