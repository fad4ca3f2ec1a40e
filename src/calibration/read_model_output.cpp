// Walks one instruction file over the model output file it names and stores
// the observations' values. The instructions move a cursor through the
// output: newline (next output line), primary marker (search text), l (line
// advance), t (character advance), w (next word), ! (free observation),
// [ ] (fixed observation); '&' and blanks are ignored, any other character
// is refused. The same walk, made without an output file, checks every
// instruction file before the first model run (CheckInstructionFiles).
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "calibration/pest_control.h"
#include "core/text_parse.h"

namespace
{

bool number_char(char c)
{
    return std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '+' || c == '-' || c == 'E' ||
           c == 'e';
}

// The text without blanks, tabs and carriage returns at either end.
std::string trimmed(const std::string& s)
{
    const std::size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return std::string();
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

std::string with_case(std::string s, bool upper)
{
    for (char& c : s)
        c = static_cast<char>(upper ? std::toupper(static_cast<unsigned char>(c))
                                    : std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// An observation named by an instruction, where it is named.
struct named_observation {
    std::string name;
    int line = 0;
};

struct instruction_run {
    pest_control& pc;
    const std::string& ins_name;
    const std::string& out_name;
    int slot;
    std::string ins; // instruction text after the header line
    std::size_t ip = 0;
    std::string out; // model output
    std::size_t cursor = 0;
    // A check without output: the items are parsed and the observations
    // they name collected, the output is not touched.
    bool dry = false;
    std::vector<named_observation> named;
    std::size_t item = 0; // where the current item starts
    int item_line = 2;    // its line in the instruction file (the header is line 1)
    // No item has acted on the cursor's line yet: the cursor stands at the
    // start of the output, or where an instruction line's end moved it.
    bool fresh_line = true;

    instruction_run(pest_control& pc_, const std::string& ins_name_, const std::string& out_name_, int slot_)
        : pc(pc_), ins_name(ins_name_), out_name(out_name_), slot(slot_)
    {
    }

    bool fail(const std::string& what)
    {
        if (dry)
            std::printf("Error in the instruction file %s, line %d: %s\n", ins_name.c_str(), item_line,
                        what.c_str());
        else
            std::printf("Error in the instruction file %s, line %d, over %s: %s\n", ins_name.c_str(),
                        item_line, out_name.c_str(), what.c_str());
        return false;
    }

    // Instruction text up to (not including) the terminator, which is consumed.
    // The terminator is on the item's own line: one taken from a later line
    // made a name or search text of the line end and the items after it.
    bool ins_until(char term, std::string& text, const char* what)
    {
        const std::size_t end = ins.find(term, ip);
        if (end == std::string::npos || ins.find('\n', ip) < end)
            return fail(std::string("the closing character of ") + what + " is missing");
        text = ins.substr(ip, end - ip);
        ip = end + 1;
        return true;
    }

    // A count after 'l' or 't', read up to the next blank (a line end also
    // ends it and stays to act as a newline).
    bool count(char item, int& n)
    {
        const std::size_t start = ip;
        while (ip < ins.size() && ins[ip] != ' ' && ins[ip] != '\t' && ins[ip] != '\n' && ins[ip] != '\r')
            ++ip;
        const std::string text = ins.substr(start, ip - start);
        if (ip < ins.size() && (ins[ip] == ' ' || ins[ip] == '\t'))
            ++ip;
        const num_status st = parse_int_strict(text, n);
        if (st != num_status::ok)
            return fail(std::string("the count of '") + item + "' \"" + text + "\" " + num_status_text(st));
        return true;
    }

    bool store(const std::string& name, double value)
    {
        const int i = ObservationNamed(pc, name);
        if (i == 0)
            return fail("observation \"" + name + "\" is not an observation of the control file");
        pc.obs[i].simulated[slot] = value;
        return true;
    }

    // A name read by '!' or '[': collected in a check, stored otherwise.
    bool observation(const std::string& name, const std::function<bool(double&)>& read_value)
    {
        if (name.empty())
            return fail("an observation item names no observation");
        if (dry) {
            named.push_back({name, item_line});
            return true;
        }
        double value = 0.0;
        return read_value(value) && store(name, value);
    }

    bool value_text(const std::string& name, const std::string& text, double& value)
    {
        const num_status st = parse_double_strict(text, value);
        if (st != num_status::ok)
            return fail("the value of observation " + name + " \"" + text + "\" " + num_status_text(st));
        return true;
    }

    bool next_line()
    {
        if (dry)
            return true;
        const std::size_t nl = out.find('\n', cursor);
        cursor = nl == std::string::npos ? out.size() : nl + 1;
        return true;
    }

    bool primary_marker(char marker)
    {
        std::string text;
        if (!ins_until(marker, text, "a search text"))
            return false;
        if (text.empty())
            return fail("the search text between two markers is empty");
        if (dry)
            return true;
        while (cursor < out.size()) {
            std::size_t eol = out.find('\n', cursor);
            if (eol == std::string::npos)
                eol = out.size();
            const std::size_t at = std::string_view(out).substr(cursor, eol - cursor).find(text);
            if (at != std::string::npos) {
                cursor += at + text.size();
                return true;
            }
            cursor = eol + 1;
        }
        cursor = out.size();
        return fail("the search text \"" + text + "\" is not found");
    }

    // lN moves N lines down from the cursor's line to the start of a line.
    // An instruction line's end has already moved the cursor to the next
    // line, so an 'l' before any other item of its line counts that line as
    // its first: l1 there stays on it. After an item on the same line (a
    // search, a value), l1 moves to the next line.
    bool line_advance()
    {
        int n = 0;
        if (!count('l', n))
            return false;
        if (n < 1)
            return fail("the count of 'l' must be 1 or more; it is " + std::to_string(n));
        if (dry)
            return true;
        if (!fresh_line)
            cursor = cursor == 0 ? 0 : out.rfind('\n', cursor - 1) + 1;
        for (int k = fresh_line ? 1 : 0; k < n && cursor < out.size(); ++k)
            next_line();
        if (cursor >= out.size())
            return fail("an 'l' item reads past the end of the output");
        return true;
    }

    bool char_advance()
    {
        int n = 0;
        if (!count('t', n))
            return false;
        if (n >= 1 && !dry) {
            if (cursor + static_cast<std::size_t>(n) > out.size())
                return fail("a 't' item moves past the end of the output");
            // It moves along its line: past the line's end it would read
            // the next line's text as this line's.
            const std::size_t eol = out.find('\n', cursor);
            if (eol != std::string::npos && cursor + static_cast<std::size_t>(n) > eol)
                return fail("a 't' item moves past the end of its line");
            cursor += static_cast<std::size_t>(n);
        }
        return true;
    }

    bool word_skip()
    {
        if (dry)
            return true;
        // Within its line: a word skipped at the line's end leaves the
        // cursor there, not on the next line.
        while (cursor < out.size() && out[cursor] != ' ' && out[cursor] != '\n')
            ++cursor;
        while (cursor < out.size() && out[cursor] == ' ')
            ++cursor;
        return true;
    }

    bool free_observation()
    {
        std::string name;
        if (!ins_until('!', name, "an observation name"))
            return false;
        return observation(name, [&](double& value) {
            while (cursor < out.size() && out[cursor] == ' ')
                ++cursor;
            const std::size_t start = cursor;
            while (cursor < out.size() && number_char(out[cursor]))
                ++cursor;
            // A D exponent (1.0D+03) would otherwise be read as its mantissa.
            if (cursor > start && cursor + 1 < out.size() && (out[cursor] == 'D' || out[cursor] == 'd') &&
                (std::isdigit(static_cast<unsigned char>(out[cursor + 1])) || out[cursor + 1] == '+' ||
                 out[cursor + 1] == '-'))
                return fail("the value of observation " + name + " \"" + out.substr(start, cursor + 2 - start) +
                            "...\" has a D exponent, which is not read: write its exponent with E");
            return value_text(name, out.substr(start, cursor - start), value);
        });
    }

    // The number a column bound of a line (line_start to eol) falls
    // inside, or nothing: the run of number characters across the bound at
    // `at` when it reads as one number with a point or an exponent. Such a
    // field reads a part of it (0.4 of 0.435, 0.5 of -0.5, 1.5 of 1.5E+03);
    // numbers written together (5.25123.456 of two fixed fields, 1.234-0.567)
    // are no one number, and whole digits alone may be fields of their own.
    std::string number_cut_at(std::size_t at, std::size_t line_start, std::size_t eol) const
    {
        if (at <= line_start || at >= eol || !number_char(out[at - 1]) || !number_char(out[at]))
            return std::string();
        std::size_t from = at - 1;
        while (from > line_start && number_char(out[from - 1]))
            --from;
        std::size_t to = at;
        while (to < eol && number_char(out[to]))
            ++to;
        const std::string run = out.substr(from, to - from);
        double v = 0.0;
        if (run.find_first_of(".eE") == std::string::npos || parse_double_strict(run, v) != num_status::ok)
            return std::string();
        return run;
    }

    // "[name]c1:c2": the text of columns c1 to c2 of the cursor's line,
    // counted from the line start; the cursor then stands after column c2.
    bool fixed_observation()
    {
        std::string name, first_col;
        if (!ins_until(']', name, "an observation name") || !ins_until(':', first_col, "a column range"))
            return false;
        const std::size_t from = ip;
        while (ip < ins.size() && std::isdigit(static_cast<unsigned char>(ins[ip])))
            ++ip;
        const std::string last_col = ins.substr(from, ip - from);
        if (ip < ins.size() && (ins[ip] == ' ' || ins[ip] == '\t'))
            ++ip;
        int c1 = 0, c2 = 0;
        num_status st = parse_int_strict(first_col, c1);
        if (st == num_status::ok)
            st = parse_int_strict(last_col, c2);
        if (st != num_status::ok || c1 < 1 || c2 < c1)
            return fail("the columns of observation " + name + " \"" + first_col + ":" + last_col +
                        "\" are not two whole numbers c1:c2 with 1 <= c1 <= c2");
        return observation(name, [&](double& value) {
            const std::size_t line_start = cursor == 0 ? 0 : out.rfind('\n', cursor - 1) + 1;
            std::size_t eol = out.find('\n', line_start);
            if (eol == std::string::npos)
                eol = out.size();
            const std::size_t begin = line_start + static_cast<std::size_t>(c1 - 1);
            // The cursor may stand at the end of the output after the columns
            // of a last line without a line end: the line is still there.
            if (begin >= eol)
                return fail("the columns of observation " + name + " lie past the end of its line");
            const std::size_t end = std::min(eol, line_start + static_cast<std::size_t>(c2));
            std::string text = trimmed(out.substr(begin, end - begin));
            cursor = end;
            std::string cut = number_cut_at(begin, line_start, eol);
            if (cut.empty())
                cut = number_cut_at(end, line_start, eol);
            if (!cut.empty())
                return fail("the columns " + first_col + ":" + last_col + " of observation " + name +
                            " cut the number \"" + cut + "\" of the output; widen them to hold the whole number");
            return value_text(name, text, value);
        });
    }

    // Walks the instruction text; false at the first fault.
    bool walk(char marker)
    {
        bool ok = true;
        while (ok && ip < ins.size()) {
            // The line ends passed since the last item, counted once each.
            item_line += static_cast<int>(
                std::count(ins.begin() + static_cast<long>(item), ins.begin() + static_cast<long>(ip), '\n'));
            item = ip;
            const char c = ins[ip++];
            if (c == '\n') {
                ok = next_line();
                fresh_line = true;
            } else if (c == marker)
                ok = primary_marker(marker);
            else if (c == 'l')
                ok = line_advance();
            else if (c == 't')
                ok = char_advance();
            else if (c == 'w')
                ok = word_skip();
            else if (c == '!')
                ok = free_observation();
            else if (c == '[')
                ok = fixed_observation();
            else if (c == '(') {
                std::printf(
                    "Semi-fixed observations are currently not supported with the calibration toolbox.\n");
                std::printf("Modify the instruction file(s) accordingly and rerun the toolbox.\n");
                ok = fail("a semi-fixed observation \"(\" is not supported");
            } else if (c != ' ' && c != '\t' && c != '\r' && c != '&') {
                // A letter passed over unseen (an upper-case "L2", say) would
                // read every later value from the wrong place.
                ok = fail(std::string("\"") + c +
                          "\" is not an instruction (lN, tN, w, a search text between markers, !name!, "
                          "[name]c1:c2 or &)");
            }
            if (c != '\n' && c != ' ' && c != '\t' && c != '\r' && c != '&')
                fresh_line = false;
        }
        return ok;
    }
};

// Rewinds instruction file `file`, checks its header and reads the text
// after it; the marker, or 0 after a message.
char load_instructions(const pest_control& pc, int file, pest_handles& handles, std::string& text)
{
    const std::string& name = pc.instructions[file].instruction_file;
    std::FILE* fp = handles.file[file];
    std::rewind(fp);
    std::string header;
    if (!read_raw_line(fp, header) || header.size() < 5 || (header[0] != 'p' && header[0] != 'j') ||
        header[1] != 'i' || header[2] != 'f') {
        std::printf("\n%s is not a valid PEST instruction file.\n\n", name.c_str());
        std::printf(
            "Error in the instruction file %s, line 1: the header must begin \"pif\" or \"jif\" and give "
            "the marker as its fifth character.\n",
            name.c_str());
        return 0;
    }
    const char marker = header[4];
    if (std::isspace(static_cast<unsigned char>(marker)) ||
        std::isalnum(static_cast<unsigned char>(marker)) ||
        std::string("!&[]():").find(marker) != std::string::npos) {
        std::printf("\n%s is not a valid PEST instruction file.\n\n", name.c_str());
        std::printf(
            "Error in the instruction file %s, line 1: the marker '%c' is a blank, a letter, a digit or a "
            "character of the instructions.\n",
            name.c_str(), marker);
        return 0;
    }
    text.clear();
    char buf[4096];
    std::size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, fp)) > 0)
        text.append(buf, got);
    return marker;
}

} // namespace

int ObservationNamed(const pest_control& pc, const std::string& name)
{
    const std::string lower = with_case(name, false);
    const std::string upper = with_case(name, true);
    for (int i = 1; i <= pc.nobs; ++i) {
        const std::string& o = pc.obs[i].name;
        if (o == name || o == lower || o == upper)
            return i;
    }
    return 0;
}

int CheckInstructionFiles(pest_control& pc, pest_handles& handles)
{
    // Where each observation is read: file and line, 0 when not yet.
    std::vector<int> read_in(static_cast<std::size_t>(pc.nobs) + 1, 0), read_line(read_in);
    for (int k = 1; k <= pc.ninsfle; ++k) {
        const pest_instruction& pi = pc.instructions[k];
        instruction_run run{pc, pi.instruction_file, pi.model_file, 0};
        run.dry = true;
        // Read a line at a time: CR line ends alone make one line.
        std::rewind(handles.file[k]);
        if (print_unreadable_text(handles.file[k], "instruction", pi.instruction_file))
            return 1;
        const char marker = load_instructions(pc, k, handles, run.ins);
        if (marker == 0 || !run.walk(marker))
            return 1;
        for (const named_observation& n : run.named) {
            const int i = ObservationNamed(pc, n.name);
            if (i == 0) {
                std::printf(
                    "Error in the instruction file %s, line %d: observation \"%s\" is not an observation "
                    "of the control file %s.\n",
                    pi.instruction_file.c_str(), n.line, n.name.c_str(), pc.control_file.c_str());
                return 1;
            }
            if (read_in[i] != 0) {
                std::printf("Error in the instruction file %s, line %d: observation %s is read a second time "
                            "(first in %s, line %d).\n",
                            pi.instruction_file.c_str(), n.line, pc.obs[i].name.c_str(),
                            pc.instructions[read_in[i]].instruction_file.c_str(), read_line[i]);
                return 1;
            }
            read_in[i] = k;
            read_line[i] = n.line;
        }
    }
    for (int i = 1; i <= pc.nobs; ++i)
        if (read_in[i] == 0) {
            std::printf(
                "Error in the control file %s, observation data, line %d: observation %s is read by no "
                "instruction file.\n",
                pc.control_file.c_str(), pc.obs[i].line, pc.obs[i].name.c_str());
            return 1;
        }
    return 0;
}

int ReadModelOutput(pest_control& pc, int file, int slot, pest_handles& handles)
{
    const pest_instruction& pi = pc.instructions[file];
    instruction_run run{pc, pi.instruction_file, pi.model_file, slot};
    const char marker = load_instructions(pc, file, handles, run.ins);
    if (marker == 0)
        return 1;

    std::FILE* out = std::fopen(pi.model_file.c_str(), "rb");
    if (!out) {
        std::printf("Cannot open the model output file %s named in the instruction file %s\n",
                    pi.model_file.c_str(), pi.instruction_file.c_str());
        return 1;
    }
    char buf[4096];
    std::size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, out)) > 0)
        run.out.append(buf, got);
    std::fclose(out);
    return run.walk(marker) ? 0 : 1;
}
