// Reads the next rain event of the precipitation file: its title, the
// NRGAG and NRPDS cards, the gauge coordinates and the dated data lines
// (gauge values, or the names of radar grid files).
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/error_state.h"
#include "core/julian.h"
#include "core/model_state.h"
#include "core/text_parse.h"
#include "hydromet/hmet_reader_parts.h"
#include "hydromet/precip_words.h"
#include "hydromet/rain_services.h"

namespace
{

constexpr int word_search_limit = 10000;
constexpr std::size_t title_capacity = 254;
constexpr int max_rain_lines = 99999; // the date store holds 100,000 records

int stop_event()
{
    error_set(err_stop);
    report_error(error_state);
    return 0;
}

// "precipitation file NAME, event N ("TITLE")", the event's title trimmed.
std::string event_named(const file_rec& rec, const model_state& s)
{
    std::string title = s.event_title;
    while (!title.empty() && (title.back() == '\n' || title.back() == '\r' || title.back() == ' '))
        title.pop_back();
    while (!title.empty() && title.front() == ' ')
        title.erase(0, 1);
    return "precipitation file " + rec.name + ", event " + std::to_string(s.event_word_count) + " (\"" + title +
           "\")";
}

// The line that follows the file's own message: the file, the event and
// what is wrong.
void name_fault(const file_rec& rec, const model_state& s, const std::string& cause)
{
    std::printf("Error: %s: %s\n", event_named(rec, s).c_str(), cause.c_str());
}

// A value above 0 where the line's type takes none (the first GAGES line,
// the last RATES line) is rain that never falls: named once, on the screen
// and in the summary, as the events are counted.
void name_unused_values(const file_rec& rec, const model_state& s, const std::vector<double>& values, int gauges,
                        int lines)
{
    const bool gages = s.precip_gages != 0;
    if (!gages && !s.precip_rates)
        return;
    const int l = gages ? 1 : lines;
    for (int g = 1; g <= gauges; ++g) {
        const double v = values[static_cast<std::size_t>(l - 1) * static_cast<std::size_t>(gauges) +
                                static_cast<std::size_t>(g - 1)];
        if (v <= 0.0)
            continue;
        char text[768];
        std::snprintf(text, sizeof text,
                      "Warning: %s: line no. %d gives gage %d the %s %g, which is not used: %s Write 0 there.\n",
                      event_named(rec, s).c_str(), l, g, gages ? "depth" : "rate", v,
                      gages ? "a GAGES value is the depth fallen since the line before, and the first line has "
                              "none before it."
                            : "a RATES value holds until the next line, and the event's rain ends at its last "
                              "line.");
        std::fputs(text, stdout);
        if (s.summary_file.fp)
            std::fputs(text, s.summary_file.fp);
        return;
    }
}

// The file ends inside an event: the line that follows the file's own
// message says where.
int ends_within(const file_rec& rec, const model_state& s, const std::string& where)
{
    name_fault(rec, s, "the file ends within " + where + ".");
    return -1;
}

// A refusal this reader adds to the file's own messages: the reason line
// names what is wrong.
int refuse_event(const file_rec& rec, const model_state& s, const std::string& reason)
{
    std::printf("\nERROR:\n");
    std::printf("There is a problem in the precipitation input file in the EVENT titled:\n %s\n",
                s.event_title.c_str());
    std::printf("%s\n", reason.c_str());
    std::printf("Check the precipitation input file.  TORVA exiting\n");
    name_fault(rec, s, reason);
    return stop_event();
}

// What is wrong with a data line's date (after the 1900 of two-digit years),
// "" for a date: the month, the day of that month, the hour (24 allowed)
// and the minute.
std::string date_fault(const rain_period_date& d)
{
    const int date[4] = {d.year, d.month, d.day, d.hour};
    if (std::string fault = hmet_date_fault(date); !fault.empty())
        return fault;
    char text[128] = {};
    if (d.minute < 0 || d.minute > 59)
        std::snprintf(text, sizeof text, "the minute %d is not 0 to 59", d.minute);
    else if (d.year < 0)
        std::snprintf(text, sizeof text, "the year %d is below 0", d.year);
    return text;
}

std::string data_line(int l, int lines)
{
    return "data line no. " + std::to_string(l) + " of the " + std::to_string(lines) + " that NRPDS gives";
}

bool type_word(const std::string& w)
{
    return word_starts_with(w, "rada") || word_starts_with(w, "gage") || word_starts_with(w, "rate") ||
           word_starts_with(w, "accu");
}

int refuse_record_types(const file_rec& rec, const model_state& s, bool more_than_one, int line,
                        const std::string& word)
{
    std::printf("\nERROR:\n");
    std::printf("\nThere is a problem in the precipitation input file.\n");
    if (more_than_one) {
        std::printf("More than one precipitation data card type has been specified.\n");
        std::printf("There may only be one of the following card types per event:\n\n");
        std::printf("     1) RADAR\n     2) GAGES\n     3) RATES\n\n");
    } else {
        std::printf("At least one precipitation data card type must be specified.\n");
        std::printf("There may only be one of the following card types per event:\n\n");
        std::printf("     1) RADAR\n     2) GAGES\n     3) RATES    4) ACCUM\n\n");
    }
    std::printf("Check the precipitation input file.  TORVA exiting\n");
    name_fault(rec, s,
               "data line no. " + std::to_string(line) + " begins with \"" + word + "\", " +
                   (more_than_one ? std::string("a second record type in one event.")
                                  : std::string("which is not one of RADAR, GAGES, RATES and ACCUM.")));
    return stop_event();
}

// Whole minutes of a data line's time, for ordering the lines: hour 24 is
// hour 0 of the next day, so 24:00 and the next day's 00:00 are one time
// and 24:30 lies after the next day's 00:15.
long long line_minute(const rain_period_date& d)
{
    return std::llround(julian_date(d.year, d.month, d.day, d.hour, d.minute, 0.0) * 1440.0);
}

bool date_before(const rain_period_date& a, const rain_period_date& b)
{
    return line_minute(a) < line_minute(b);
}

void print_last_date(const rain_period_date& d)
{
    std::printf("\n last year %d last month %d last day %d last hour %d last minute %d \n", d.year, d.month,
                d.day, d.hour, d.minute);
}

// A word of an event's cards (NRGAG, NRPDS, COORD or a record type), or a
// number.
bool looks_like_event_data(const std::string& w)
{
    for (const char* key : {"nrga", "nrpd", "coor", "rada", "gage", "rate", "accu"})
        if (word_starts_with(w, key))
            return true;
    double v = 0.0;
    return parse_real_word(w, v);
}

void name_skipped_word(const file_rec& rec, const model_state& s, const std::string& w)
{
    const std::string where = s.event_word_count == 0 ? std::string("before its first EVENT word")
                                                      : "after event " + std::to_string(s.event_word_count);
    char text[512];
    std::snprintf(text, sizeof text,
                  "Warning: precipitation file %s: \"%s\" %s lies outside every event and is passed over with "
                  "all up to the next EVENT word. Is an EVENT word missing or misspelt there?\n",
                  rec.name.c_str(), w.c_str(), where.c_str());
    std::fputs(text, stdout);
    if (s.summary_file.fp)
        std::fputs(text, s.summary_file.fp);
}

} // namespace

int read_rain_event(file_rec& rec, model_state& s, bool count_pass)
{
    s.precip_radar = s.precip_gages = s.precip_rates = s.precip_accum = 0;
    if (!rec.fp)
        return 0;
    precip_word_reader in(rec.fp);
    std::string w;

    // The EVENT word and the title. What lies before it is passed over,
    // as comments may; but an event's own cards or numbers there are most
    // likely an event whose EVENT word is missing or misspelt, and are
    // named once (when the events are counted).
    bool found = false;
    bool named = !count_pass;
    for (int i = 0; i < word_search_limit && !found; ++i) {
        if (!in.word(w, 5))
            return 0;
        found = word_starts_with(w, "even");
        if (!found && !named && looks_like_event_data(w)) {
            named = true;
            name_skipped_word(rec, s, w);
        }
    }
    if (!found) {
        std::printf("There is a problem with your rainfall input file.  TORVA cannot\n");
        std::printf("find the first event card.  Check the format of the rainfall input for event %d\n",
                    s.event_word_count);
        std::printf("file.\n\n");
        std::printf("Error: precipitation file %s: no EVENT word within %d words.\n", rec.name.c_str(),
                    word_search_limit);
        return stop_event();
    }
    ++s.event_word_count;
    in.rest_of_line(s.event_title);
    if (s.event_title.size() > title_capacity)
        s.event_title.resize(title_capacity);

    // NRGAG and NRPDS, in either order.
    int gauges = s.num_gages;
    int lines = 0;
    std::string gauge_token; // an NRGAG word that is neither a count nor FILES
    std::string lines_token;
    int cards = 0;
    // The count of the card just read, while words follow it on its line: a
    // number there is a value the line does not take, not a skipped word.
    std::string count_on_line;
    const char* count_card = "";
    for (int i = 0; i < word_search_limit && cards < 2; ++i) {
        if (!in.word(w, count_on_line.empty() ? 5 : 0))
            return ends_within(rec, s, "the event's NRGAG and NRPDS cards");
        if (double v = 0.0; !count_on_line.empty() && parse_real_word(w, v))
            return refuse_event(rec, s, std::string("The ") + count_card + " line holds the number \"" + w +
                                            "\" after \"" + count_on_line + "\": the line takes one value.");
        count_on_line.clear();
        if (word_starts_with(w, "nrga")) {
            ++cards;
            std::string token;
            if (!in.word(token, 255))
                return ends_within(rec, s, "the event's NRGAG card");
            int n = 0;
            std::string lower = token;
            for (char& c : lower)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (parse_int_word(token, n))
                gauges = n;
            else if (lower.find("files") != std::string::npos)
                gauges = -1;
            else
                gauge_token = token;
            if (in.more_on_line()) {
                count_on_line = token;
                count_card = "NRGAG";
            }
        } else if (word_starts_with(w, "nrpd")) {
            ++cards;
            if (!in.word(lines_token))
                return ends_within(rec, s, "the event's NRPDS card");
            if (!parse_int_word(lines_token, lines))
                lines = 0;
            if (in.more_on_line()) {
                count_on_line = lines_token;
                count_card = "NRPDS";
            }
        }
    }
    if (cards < 2) {
        std::printf("\nThere is a problem with your rainfall input file.  TORVA cannot\n");
        std::printf("find the NRPDS or NRGAG card for the event entitled:\n");
        std::printf("   %s\n\n", s.event_title.c_str());
        std::printf("Check the format of the rainfall input file.\n");
        name_fault(rec, s, "no NRGAG and NRPDS cards within " + std::to_string(word_search_limit) + " words.");
        return stop_event();
    }
    if (!gauge_token.empty())
        return refuse_event(rec, s, "NRGAG gives \"" + gauge_token +
                                   "\": it must give the number of rain gages, or the word FILES for radar grid "
                                   "files.");
    if (gauges == 0 || gauges < -1)
        return refuse_event(
            rec, s, "NRGAG must give at least one rain gage, or the word FILES for radar grid files.");
    if (lines < 1 || lines > max_rain_lines)
        return refuse_event(rec, s, "NRPDS gives \"" + lines_token + "\": it must give the number of data lines, from 1 to " +
                                   std::to_string(max_rain_lines) + ".");
    const bool radar_files = gauges == -1;
    s.num_gages = gauges;
    s.num_rain_periods = lines;

    // Gauge coordinates, kept as they are read so that storage follows the
    // COORD lines the file really holds.
    if (!radar_files) {
        std::vector<double>& xs = s.rain_read_x;
        std::vector<double>& ys = s.rain_read_y;
        xs.assign(1, 0.0);
        ys.assign(1, 0.0);
        for (int g = 1; g <= gauges; ++g) {
            const auto coord_line = [g] { return "the COORD line of gage " + std::to_string(g); };
            if (!in.word(w, 5))
                return ends_within(rec, s, coord_line());
            if (!word_starts_with(w, "coor")) {
                std::printf(
                    "\nCannot find gage coordinate card in rainfall input file for event entitled:\n");
                std::printf("       %s\n\n", s.event_title.c_str());
                std::printf("Gage %d of the %d that NRGAG gives has no COORD card: \"%s\" stands in its place.\n",
                            g, gauges, w.c_str());
                std::printf("Check rainfall input file format.\n");
                name_fault(rec, s, "gage " + std::to_string(g) + " has no COORD card.");
                return stop_event();
            }
            double x = 0.0, y = 0.0;
            const word_status sx = in.real(x);
            if (sx == word_status::end)
                return ends_within(rec, s, coord_line());
            const word_status sy = sx == word_status::ok ? in.real(y) : sx;
            if (sy == word_status::end)
                return ends_within(rec, s, coord_line());
            if (sy == word_status::bad)
                return refuse_event(rec, s, "The coordinates of gage " + std::to_string(g) + " cannot be read: its " +
                                                (sx == word_status::bad ? "x" : "y") + " coordinate \"" +
                                                printable(in.last_word().substr(0, 40), true) + "\" " +
                                                in.last_fault() + ".");
            std::string name;
            if (!in.rest_of_line(name))
                return ends_within(rec, s, coord_line());
            xs.push_back(x);
            ys.push_back(y);
        }
        s.gage_x.assign(gauges, 0.0);
        s.gage_y.assign(gauges, 0.0);
        for (int g = 1; g <= gauges; ++g) {
            s.gage_x[g] = xs[static_cast<std::size_t>(g)];
            s.gage_y[g] = ys[static_cast<std::size_t>(g)];
        }
    } else {
        s.gage_x.assign(1, 0.0);
        s.gage_y.assign(1, 0.0);
    }

    // Data lines. Values are kept line after line and moved into the gauge
    // table once the event is complete, so storage grows with the lines the
    // file really holds.
    s.rain_period_dates.assign(1, rain_period_date{});
    s.radar_filenames.clear();
    std::vector<double>& values = s.rain_read_values;
    values.clear();
    rain_period_date last;
    for (int l = 1; l <= lines; ++l) {
        std::string type;
        if (!in.word(type, 5)) {
            name_fault(rec, s, "the file ends after " + std::to_string(l - 1) + " of the " + std::to_string(lines) +
                                   " data lines that NRPDS gives.");
            print_last_date(last);
            return -1;
        }
        // The next event's EVENT word: this one is short of its lines.
        if (word_starts_with(type, "even"))
            return refuse_event(rec, s, "Data line no. " + std::to_string(l) + " is the EVENT word of the next event: "
                                            "this one holds " + std::to_string(l - 1) + " of the " +
                                            std::to_string(lines) + " data lines that NRPDS gives.");
        // A COORD line among the data lines: one more gauge than NRGAG counts,
        // or a gauge given to radar grids; its coordinates are no date.
        if (word_starts_with(type, "coor"))
            return refuse_event(rec, s, "Data line no. " + std::to_string(l) + " is a COORD line: " +
                                            (radar_files ? std::string("radar grid files take no COORD lines.")
                                                         : "the event holds more COORD lines than the " +
                                                               std::to_string(gauges) + " gages that NRGAG gives."));
        // A number in place of the type word: the line before ran long.
        double as_number = 0.0;
        if (!type_word(type) && parse_real_word(type, as_number))
            return refuse_event(rec, s, "Data line no. " + std::to_string(l) + " begins with the number \"" + type +
                                            "\" where its type word belongs: the line before holds more values "
                                            "than the " + std::to_string(gauges) + " gages that NRGAG gives.");
        int* fields[5] = {&last.year, &last.month, &last.day, &last.hour, &last.minute};
        static const char* const field_names[5] = {"year", "month", "day", "hour", "minute"};
        for (int k = 0; k < 5; ++k) {
            const word_status st = in.integer(*fields[k]);
            if (st == word_status::end) {
                print_last_date(last);
                return ends_within(rec, s, data_line(l, lines));
            }
            if (st == word_status::bad)
                return refuse_event(rec, s, "The date on line no. " + std::to_string(l) + " cannot be read: the " +
                                                field_names[k] + " \"" +
                                                printable(in.last_word().substr(0, 40), true) + "\" " +
                                                in.last_fault() + ".");
        }

        if (word_starts_with(type, "rada"))
            s.precip_radar = 1;
        if (word_starts_with(type, "gage"))
            s.precip_gages = 1;
        if (word_starts_with(type, "rate"))
            s.precip_rates = 1;
        if (word_starts_with(type, "accu"))
            s.precip_accum = 1;
        const int kinds = (s.precip_radar != 0) + s.precip_gages + s.precip_rates + s.precip_accum;
        if (kinds != 1)
            return refuse_record_types(rec, s, kinds > 1, l, type);

        if (radar_files && !s.precip_radar)
            return refuse_event(rec, s, "Radar grid files must be given on RADAR data lines.");

        rain_period_date d = last;
        if (d.year >= 0 && d.year < 100)
            d.year += 1900;
        if (const std::string fault = date_fault(d); !fault.empty())
            return refuse_event(rec, s, "On line no. " + std::to_string(l) + " " + fault + ".");
        if (l >= 2) {
            const rain_period_date& prev = s.rain_period_dates.back();
            if (date_before(d, prev)) {
                std::printf("\nERROR:\n");
                std::printf("There is a data error in the precipitation file.  This error occurred in the\n");
                std::printf("EVENT titled:\n %s\n", s.event_title.c_str());
                std::printf(
                    "On line no. %ld, the given time of the recorded data is:    %ld/%ld/%ld %ld:%2.2ld\n",
                    static_cast<long>(l), static_cast<long>(d.year), static_cast<long>(d.month),
                    static_cast<long>(d.day), static_cast<long>(d.hour), static_cast<long>(d.minute));
                std::printf(
                    "Which is earlier than the date/time on the previous line:  %ld/%ld/%ld %ld:%2.2ld\n",
                    static_cast<long>(prev.year), static_cast<long>(prev.month), static_cast<long>(prev.day),
                    static_cast<long>(prev.hour), static_cast<long>(prev.minute));
                std::printf("This error in your precipitation input file must be corrected before TORVA\n");
                std::printf("can continue.  Program exiting on error.\n\n");
                name_fault(rec, s, "data line no. " + std::to_string(l) + " is dated before the line above it.");
                return stop_event();
            }
        }
        const bool same_time = l >= 2 && !date_before(s.rain_period_dates.back(), d);
        s.rain_period_dates.push_back(d);

        if (radar_files) {
            std::string line;
            if (!in.rest_of_line(line)) {
                print_last_date(last);
                return ends_within(rec, s, data_line(l, lines));
            }
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
                line.pop_back();
            if (same_time)
                return refuse_event(rec, s, "Line no. " + std::to_string(l) + " has the date and time of the line "
                                            "before: its radar grid would cover a period of no length.");
            if (replace_on && !replace_pairs_in_line(line))
                return 0;
            // One grid file a line: a missing name or a word after it is a
            // line the reader would take only in part.
            std::string name;
            if (!pop_token(line, name))
                return refuse_event(rec, s, "Line no. " + std::to_string(l) + " names no radar grid file.");
            if (std::string extra; pop_token(line, extra))
                return refuse_event(rec, s, "Line no. " + std::to_string(l) + " holds \"" +
                                                printable(extra.substr(0, 40), true) + "\" after the radar grid "
                                                "file " + name + ": a RADAR line names one file (quote a name "
                                                "with blanks).");
            s.radar_filenames.push_back(name);
            continue;
        }

        for (int g = 1; g <= gauges; ++g) {
            double v = 0.0;
            std::string word;
            if (!in.word(word)) {
                print_last_date(last);
                return ends_within(rec, s, data_line(l, lines) + ", before the value of gage " + std::to_string(g));
            }
            const num_status st = parse_double_strict(word, v);
            if (st != num_status::ok) {
                std::printf("\n ERROR: \n");
                std::printf("\n check out gage input for precip record %d", l);
                std::printf("\n look at gage %d \n", g);
                return refuse_event(rec, s, "On line no. " + std::to_string(l) + " the value \"" + word + "\" of gage " +
                                           std::to_string(g) + " " + num_status_text(st) +
                                           (type_word(word) ? ": the line holds fewer values than the " +
                                                                  std::to_string(gauges) + " gages that NRGAG gives."
                                                            : std::string(".")));
            }
            if (v < 0.0) {
                // Depths, rates and accumulations are 0 or more; refused here
                // so that no event of the file starts the run with a negative
                // one (a -9999 for a missing first accumulation would bring
                // 10 m of rain).
                const int period = s.precip_rates || (s.precip_accum && l == 1) ? l : l - 1;
                std::printf("You have a negative precip value for gage %d, rain period %d\n", g, period);
                std::printf("Check your rainfall inputs for event %d \n", s.event_word_count);
                name_fault(rec, s, "On line no. " + std::to_string(l) + " the value " + word + " of gage " +
                                       std::to_string(g) + " is negative.");
                return stop_event();
            }
            if (same_time) {
                // A line at the time of the line before closes a period of no
                // length: rain given for it would be lost.
                const double before = values[values.size() - static_cast<std::size_t>(gauges)];
                const std::string at = "On line no. " + std::to_string(l);
                const std::string same = ", which has the same date and time as the line before";
                std::string lost;
                if (s.precip_accum && v != before)
                    lost = at + " the accumulated precip. of gage " + std::to_string(g) +
                           " differs from the previous line, which has the same date and time: the depth between "
                           "them would fall in no time.";
                else if (s.precip_rates && before != 0.0)
                    lost = "The rate of gage " + std::to_string(g) + " on line no. " + std::to_string(l - 1) +
                           " holds until line no. " + std::to_string(l) + same +
                           ": it would fall for no time and its rain would be lost.";
                else if ((s.precip_gages || s.precip_radar) && v != 0.0)
                    lost = at + " the value of gage " + std::to_string(g) + " covers the period since the line "
                           "before" + ", which has the same date and time: its rain would fall in no time.";
                if (!lost.empty())
                    return refuse_event(rec, s, lost);
            }
            if (s.precip_accum && l >= 2) {
                const double before = values[values.size() - static_cast<std::size_t>(gauges)];
                if (v < before) {
                    std::printf("\nERROR:\n");
                    std::printf(
                        "There is a data error in the precipitation file.  This error occurred in the\n");
                    std::printf("EVENT titled:\n %s\n", s.event_title.c_str());
                    std::printf("On line no. %ld, the accumulated precip. for gage number %d is: %8.5lf mm\n",
                                static_cast<long>(l), g, v);
                    std::printf(
                        "Which is less than the accumulated precip. on the previous line: %8.5lf mm\n",
                        before);
                    std::printf(
                        "This error in your precipitation input file must be corrected before TORVA\n");
                    std::printf(
                        "can continue.  Accumulated precip is CUMULATIVE.  The values should increase\n");
                    std::printf("monotonically.  Program exiting on error.\n\n");
                    name_fault(rec, s, "on data line no. " + std::to_string(l) + " the accumulation of gage " +
                                           std::to_string(g) + " falls.");
                    return stop_event();
                }
            }
            values.push_back(v);
        }
    }

    // The next EVENT or the file's end follows the last data line. A further
    // data line, or a value past the gauges of the last one, would be passed
    // over with its rain on the way to the next EVENT.
    const long after_lines = std::ftell(rec.fp);
    if (after_lines >= 0 && in.word(w)) {
        const std::string shown = printable(w.substr(0, 40), true);
        double as_number = 0.0;
        if (type_word(w))
            return refuse_event(rec, s, "A data line (\"" + shown + "\") follows the " + std::to_string(lines) +
                                            " data lines that NRPDS gives: NRPDS must count every data line of "
                                            "the event.");
        if (!radar_files && parse_real_word(w, as_number))
            return refuse_event(rec, s, "The number \"" + shown + "\" follows the last data line: the line holds "
                                            "more values than the " + std::to_string(gauges) +
                                            " gages that NRGAG gives.");
        std::fseek(rec.fp, after_lines, SEEK_SET);
    }

    if (radar_files) {
        // The grid of the last line stands also at index m; the first grid
        // fixes the radar grid's size and position.
        s.precip_radar = 2;
        s.num_gages = 1;
        s.radar_filenames.push_back(s.radar_filenames.back());
        if (read_radar_header(s.radar, s.radar_filenames.front()) != 0) {
            std::printf("Error: unable to read radar header in file %s\n", s.radar_filenames.front().c_str());
            return stop_event();
        }
        return 1;
    }

    if (count_pass)
        name_unused_values(rec, s, values, gauges, lines);
    row_array_resize(s.rain_rows, gauges + 1, lines + 1, 0.0);
    if (s.rain_rows.count < gauges || s.rain_rows.width < lines)
        return 0; // reported by the resize
    for (int l = 1; l <= lines; ++l)
        for (int g = 1; g <= gauges; ++g)
            s.rain_rows[g][l] = values[static_cast<std::size_t>(l - 1) * static_cast<std::size_t>(gauges) +
                                       static_cast<std::size_t>(g - 1)];
    return 1;
}
