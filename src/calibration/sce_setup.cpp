// The SCE-UA control file: three file names, the settings and the bounds of
// each parameter; the settings rules; the opening of the output file once
// none of the files the calibration writes is one it reads.
#include <cmath>
#include <cstdio>
#include <string_view>

#include "calibration/calib_objective.h"
#include "calibration/sce_ctx.h"
#include "core/text_parse.h"
#include "input/input_steps.h"

namespace
{

// The free-format numbers after the name lines: tokens separated by blanks,
// tabs, commas and line breaks.
struct token_reader {
    // Lines come from this file through read_line_rec; line holds the current one and rest views
    // its unread tail.
    file_rec& file;
    std::string line;
    // A view into line, set again right after each read into line, since that read may move the
    // text the view points at. It starts empty, so the first next() reads a new line.
    std::string_view rest;

    // Next token; false at the end of the file.
    bool next(std::string& token)
    {
        for (;;) {
            // Separators are skipped. A rest of separators only, or a blank line, falls through to
            // the next line. For rest "  12, 3" the token is "12" and rest becomes ", 3".
            const std::size_t start = rest.find_first_not_of(" \t\r\n,");
            if (start != std::string_view::npos) {
                rest.remove_prefix(start);
                const std::size_t end = rest.find_first_of(" \t\r\n,");
                token = std::string(rest.substr(0, end));
                // No separator after the token (npos) means the token ran to the line's end, so
                // the whole rest is used up.
                rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
                return true;
            }
            if (!read_line_rec(line, file))
                return false;
            rest = line;
        }
    }
};

// Reads one number; on failure returns what is wrong, naming the setting
// and the file (empty when the number was read).
template <class T> std::string read_number(token_reader& in, const char* what, T& out)
{
    std::string token;
    char text[512];
    // The end of the file before a wanted number is a fault of its own, named by the setting that
    // was due.
    if (!in.next(token)) {
        std::snprintf(text, sizeof text, "Error: the SCE input file %s ends before %s.\n",
                      in.file.name.c_str(), what);
        return text;
    }
    num_status st;
    // Picked at compile time: int settings go to the strict int parser, and any other T goes to
    // the double parser.
    if constexpr (std::is_same_v<T, int>)
        st = parse_int_strict(token, out);
    else
        st = parse_double_strict(token, out);
    if (st == num_status::ok)
        return std::string();
    // %.60s cuts a long bad token in the message. The line given is that of the token just read,
    // since next() reads no further once it has one.
    std::snprintf(text, sizeof text, "Error: %s \"%.60s\" on line %d of the SCE input file %s %s.\n", what,
                  token.c_str(), in.file.line_no, in.file.name.c_str(), num_status_text(st));
    return text;
}

// The same, printing the fault; false when there was one.
template <class T> bool read_or_say(token_reader& in, const char* what, T& out)
{
    const std::string fault = read_number(in, what, out);
    // An empty fault prints nothing, so only a real fault reaches the screen.
    std::fputs(fault.c_str(), stdout);
    return fault.empty();
}

// The first token of a name line, at most 206 characters. A longer name is
// refused: cut, it named another file, and the rest of its line was read
// as the next line.
bool read_name(file_rec& control, std::string& name)
{
    std::string line;
    name.clear();
    // At the end of the file, or on a blank line, the name stays empty and is still accepted; only
    // its length is checked here.
    if (read_line_rec(line, control))
        pop_token(line, name);
    if (name.size() <= 206)
        return true;
    std::printf("Error: line %d of the SCE input file %s gives a file name of %zu characters; a name there "
                "holds at most 206.\n",
                control.line_no, control.name.c_str(), name.size());
    return false;
}

// Names for the messages, in the order the numbers stand in the file. SCEIN's ints and options
// arrays follow the same order.
const char* const settings_names[7] = {"maxn", "kstop", "pcento", "ngs", "iseed", "ideflt", "nopt"};
const char* const option_names[6] = {"npg", "nps", "nspl", "mings", "iniflg", "iprint"};

// Bounds beyond it are refused: the search squares spreads of the bounds'
// size, which past it run to infinity and NaN (a search of +/-1e300 never
// found a point inside its bounds).
constexpr double sce_bound_limit = 1e150;

} // namespace

// Reads three name lines (project, replace, observations), then the seven settings, the six
// options and three numbers for each of the nopt parameters, in that order. It stops at the first
// fault with -1, leaving ctx partly filled. On success it closes the control file and returns 0.
int SCEIN(sce_ctx& ctx, file_rec& control)
{
    std::printf(" ENTER THE SCEIN SUBROUTINE --- \n");
    if (!read_name(control, ctx.project_file))
        return -1;
    find_project_folder(ctx.project_file);
    if (!read_name(control, ctx.replace_file) || !read_name(control, ctx.obs_file))
        return -1;

    // The numbers start on the line after the third name: the reader begins with no text and so
    // reads a fresh line.
    token_reader in{control, {}, {}};
    ctx.ideflt = 0;
    // pcento is a double, so its slot is null and the loop reads it into ctx.pcento with the
    // double parser.
    int* const ints[7] = {&ctx.maxn, &ctx.kstop, nullptr, &ctx.ngs, &ctx.iseed, &ctx.ideflt, &ctx.nopt};
    int lines[7] = {};
    for (int k = 0; k < 7; ++k) {
        const std::string fault = ints[k] ? read_number(in, settings_names[k], *ints[k])
                                          : read_number(in, settings_names[k], ctx.pcento);
        if (!fault.empty()) {
            std::printf("Error in your input file. The first line must have 7 parameters.\n");
            std::fputs(fault.c_str(), stdout);
            return -1;
        }
        // Kept per setting so the later checks here and in sce_setup can name the line of maxn,
        // ngs, ideflt or nopt.
        lines[k] = control.line_no;
    }
    ctx.maxn_line = lines[0];
    ctx.ngs_line = lines[3];
    if (ctx.ideflt != 0 && ctx.ideflt != 1) {
        std::printf("Error: ideflt %d on line %d of the SCE input file %s must be 0 or 1.\n", ctx.ideflt,
                    lines[5], control.name.c_str());
        return -1;
    }
    if (ctx.nopt < 1 || ctx.nopt > sce_max_params) {
        std::printf("Error: the number of parameters %d on line %d of the SCE input file %s must be 1 to %d.\n",
                    ctx.nopt, lines[6], control.name.c_str(), sce_max_params);
        return -1;
    }
    // SCEUA starts the generator from -|iseed|, so a zero seed never reaches it.
    if (ctx.iseed == 0)
        ctx.iseed = 3737;
    // Slot 0 is unused: parameters are counted from 1, here and in the search.
    const auto slots = static_cast<std::size_t>(ctx.nopt) + 1;
    ctx.initial.assign(slots, 0.0);
    ctx.lower.assign(slots, 0.0);
    ctx.upper.assign(slots, 0.0);

    // The six options are read whatever ideflt says, so they must be in the file. With ideflt 0
    // they are dropped and sce_check_settings sets defaults.
    int options[6] = {};
    int option_lines[6] = {};
    for (int k = 0; k < 6; ++k) {
        if (!read_or_say(in, option_names[k], options[k]))
            return -1;
        option_lines[k] = control.line_no;
    }
    if (ctx.ideflt == 1) {
        // Switches: any other value was taken for 0 unseen.
        for (int k = 4; k < 6; ++k)
            if (options[k] != 0 && options[k] != 1) {
                std::printf("Error: %s %d on line %d of the SCE input file %s must be 0 or 1.\n",
                            option_names[k], options[k], option_lines[k], control.name.c_str());
                return -1;
            }
        ctx.npg = options[0];
        ctx.nps = options[1];
        ctx.nspl = options[2];
        ctx.mings = options[3];
        ctx.iniflg = options[4];
        ctx.iprint = options[5];
    }
    // Each parameter gives its initial value, lower bound and upper bound, in that order, across
    // any number of lines.
    for (int i = 1; i <= ctx.nopt; ++i) {
        const auto k = static_cast<std::size_t>(i);
        char what[64];
        std::snprintf(what, sizeof what, "the values of parameter %d", i);
        double* const values[3] = {&ctx.initial[k], &ctx.lower[k], &ctx.upper[k]};
        for (int v = 0; v < 3; ++v) {
            if (!read_or_say(in, what, *values[v]))
                return -1;
            // Only the bounds (v 1 and 2) face the limit; the initial value is held between them
            // further down. Example: an upper bound of 2e150 is refused.
            if (v > 0 && std::fabs(*values[v]) > sce_bound_limit) {
                std::printf("Error: the %s bound %g of parameter %d on line %d of the SCE input file %s lies "
                            "beyond +/-%g; the bounds must lie from -%g to %g.\n",
                            v == 1 ? "lower" : "upper", *values[v], i, control.line_no, control.name.c_str(),
                            sce_bound_limit, sce_bound_limit, sce_bound_limit);
                return -1;
            }
        }
        // Written negated, this also refuses equal bounds and a NaN bound.
        if (!(ctx.lower[k] < ctx.upper[k])) {
            std::printf("ERROR:  Lower bound is greater than upper bound for varialbe %d\n", i);
            std::printf(
                "Error: parameter %d on line %d of the SCE input file %s has the lower bound %g and the upper "
                "bound %g; the lower bound must lie below the upper.\n",
                i, control.line_no, control.name.c_str(), ctx.lower[k], ctx.upper[k]);
            return -1;
        }
        // An initial value outside its bounds is a slip in the file whether
        // or not iniflg 1 starts the search from it.
        if (ctx.initial[k] < ctx.lower[k] || ctx.initial[k] > ctx.upper[k]) {
            std::printf(
                "Error: the initial value %g of parameter %d on line %d of the SCE input file %s lies outside "
                "its bounds %g to %g.\n",
                ctx.initial[k], i, control.line_no, control.name.c_str(), ctx.lower[k], ctx.upper[k]);
            return -1;
        }
    }
    std::string extra;
    // Any token left after the last parameter means the file holds more parameter values than nopt
    // counts.
    if (in.next(extra)) {
        std::printf(
            "Error: line %d of the SCE input file %s holds \"%.60s\" after the values of its %d parameters; "
            "nopt must count every parameter line.\n",
            control.line_no, control.name.c_str(), extra.c_str(), ctx.nopt);
        return -1;
    }
    file_rec_close(control);
    return 0;
}

// With ideflt 0 the options are set from nopt (nopt 3 gives nps 4, npg 7, nspl 7) and mings from
// ngs. A bad ngs returns -1 at once. Every other bad value is reset with a warning, and the count
// of warnings is returned.
int sce_check_settings(sce_ctx& ctx)
{
    const int nopt = ctx.nopt;
    if (ctx.ideflt == 0) {
        ctx.iniflg = 0;
        ctx.iprint = 0;
        ctx.nps = nopt + 1;
        ctx.npg = 2 * nopt + 1;
        ctx.mings = ctx.ngs;
        ctx.nspl = 2 * nopt + 1;
    }
    // This also keeps ngs above 0 for the division by it further down.
    if (ctx.ngs < 1 || ctx.ngs >= 1320) {
        std::printf(" **ERROR** NUMBER OF COMPLEXES IN INITIAL POPULATION %d IS NOT A VALID CHOICE\n",
                    ctx.ngs);
        return -1;
    }
    int warnings = 0;
    // SCEUA reads history[20 - kstop] from an array of 21 slots, so kstop 0 to 19 keeps that index
    // from 1 to 20.
    if (ctx.kstop < 0 || ctx.kstop >= 20) {
        std::printf(" **WARNING** THE NUMBER OF SHUFFLING LOOPS IN WHICH THE CRITERION VALUE\n");
        std::printf(" MUST CHANGE SHOULD BE GREATER THAN 0 AND LESS THAN 10. kstop = %d WAS\n", ctx.kstop);
        std::printf(" WAS SPECIFIED.  BUT kstop = 5 WILL BE USED INSTEAD.\n");
        ctx.kstop = 5;
        ++warnings;
    }
    if (ctx.mings < 1 || ctx.mings > ctx.ngs) {
        std::printf(" **WARNING** THE MINIMUM NUMBER OF COMPLEXES %d IS NOT A VALID CHOICE.\n", ctx.mings);
        std::printf(" SET IT TO DEFAULT\n");
        ctx.mings = ctx.ngs;
        ++warnings;
    }
    // 1320 / ngs is integer division: with ngs 3, npg may be at most 440.
    if (ctx.npg < 2 || ctx.npg > 1320 / ctx.ngs) {
        std::printf(" **WARNING** THE NUMBER OF POINTS IN A COMPLEX %d IS NOT\n", ctx.npg);
        std::printf(" A VALID CHOICE, SET IT TO DEFAULT\n");
        ctx.npg = 2 * nopt + 1;
        ++warnings;
    }
    if (ctx.nps < 2 || ctx.nps > ctx.npg || ctx.nps > 50) {
        std::printf(" **WARNING** THE NUMBER OF POINTS IN A SUB-COMPLEX %d IS NOT\n", ctx.nps);
        std::printf(" A VALID CHOICE, SET IT TO DEFAULT\n");
        ctx.nps = nopt + 1;
        ++warnings;
    }
    // The default here is npg, not 2 x nopt + 1 as with ideflt 0.
    if (ctx.nspl < 1) {
        std::printf(" **WARNING** THE NUMBER OF EVOLUTION STEPS TAKEN IN EACH COMPLEX\n");
        std::printf(" BEFORE SHUFFLING %d IS NOT A VALID CHOICE, SET IT TO DEFAULT\n", ctx.nspl);
        ctx.nspl = ctx.npg;
        ++warnings;
    }
    // Reached when a default npg breaks the limit. Example: ngs 100 and nopt 10 give npg 21 and
    // 2100 points, so ngs drops to 2. The product is taken in long long so it cannot overflow int.
    if (static_cast<long long>(ctx.npg) * ctx.ngs > 1320) {
        std::printf(" **WARNING** THE NUMBER OF POINTS IN INITIAL POPULATION %d EXCEED\n", ctx.npg * ctx.ngs);
        std::printf(" THE POPULATION LIMIT.  SET NGS TO 2, AND NPG, NPS AND NSPL TO DEFAULTS\n");
        ctx.ngs = 2;
        ctx.npg = 2 * nopt + 1;
        ctx.nspl = 2 * nopt + 1;
        ctx.nps = nopt + 1;
        ++warnings;
    }
    if (warnings > 0)
        std::printf(" *** TOTAL NUMBER OF WARNING MESSAGES IS %d\n", warnings);
    return warnings;
}

// Returns false only when the calibration would write a file it reads. A control file that cannot
// be opened or fails its checks leaves input_ok 0 but still returns true.
bool sce_setup(sce_ctx& ctx, const std::string& control_file, const std::string& output_file)
{
    file_rec control;
    if (!file_rec_open(control, control_file, "r")) {
        std::printf("Can't open SCE input file %s\n", control_file.c_str());
        ctx.input_ok = 0;
        return true;
    }
    // Kept before the close, for the clash check further down.
    ctx.control_name = control.name;
    // A byte-order mark would stand in the project's name; CR line ends
    // alone would make the file one line.
    if (print_unreadable_text(control.fp, "SCE input", control.name))
        ctx.input_ok = 0;
    else if (SCEIN(ctx, control) == -1)
        ctx.input_ok = 0;
    else if (sce_check_settings(ctx) == -1)
        std::printf("Error: the number of complexes ngs %d on line %d of the SCE input file %s must lie from 1 "
                    "to 1319.\n",
                    ctx.ngs, ctx.ngs_line, control_file.c_str());
    else if (static_cast<long long>(ctx.maxn) < static_cast<long long>(ctx.ngs) * ctx.npg) {
        // Refused here, before the loop reports are begun anew: the search
        // itself refuses it only after it has opened them.
        std::printf("Error: maximum number of function calls is less than the number of points in the initial "
                    "population\n");
        // Each point of the initial population costs one trial: ngs 2 and npg 7 need a maxn of at
        // least 14.
        std::printf("Increase the number of function calls to at least %d\n", ctx.ngs * ctx.npg);
        std::printf("Error: maxn %d on line %d of the SCE input file %s is less than the %d points of the "
                    "initial population (ngs x npg); it must be at least %d.\n",
                    ctx.maxn, ctx.maxn_line, control_file.c_str(), ctx.ngs * ctx.npg, ctx.ngs * ctx.npg);
    } else
        ctx.input_ok = 1;
    file_rec_close(control);
    // Compared whether or not the control file was read whole.
    if (!calib_outputs_clear("the SCE calibration", {ctx.control_name, "the SCE input file"},
                             ctx.project_file, ctx.replace_file, ctx.obs_file,
                             sce_files_before_trials(output_file), sce_files_after_trials())) {
        // A clash overrides a good read: input_ok goes to 0, so SCEUA will not run.
        ctx.input_ok = 0;
        return false;
    }
    return true;
}

// Opens nothing unless the input was good. out_open is set before the attempt, so it stays 1 even
// when the open fails and input_ok drops to 0.
void sce_open_output(sce_ctx& ctx, const std::string& output_file)
{
    if (!ctx.input_ok)
        return;
    ctx.out_open = 1;
    if (!file_rec_open(ctx.out_file, output_file, "w")) {
        std::printf("Can't open output file %s\n", output_file.c_str());
        ctx.input_ok = 0;
    }
}

// Passes on the result of reading the observation file, except that a result of 1 with no weighted
// observation becomes -1.
int sce_read_observations(sce_ctx& ctx)
{
    const int r = ctx.objective.read(ctx.obs_file);
    return r == 1 && !observations_weighted(ctx.objective, ctx.obs_file) ? -1 : r;
}
