// The items of the channel point-input file: words, keywords, numbers checked
// against their ranges, and INPUT dates.
#include <cctype>
#include <cstdio>
#include <string>
#include <cstring>
#include <strings.h>

#include "channel/chan_file.h"
#include "channel/chan_point_input.h"
#include "core/julian.h"
#include "core/model_state.h"
#include "core/text_parse.h"

namespace
{

// The values of the file and the range each may take.
struct value_range {
    // Key that range_of matches by exact strcmp, and also the label printed in every refusal.
    const char* what;
    double lo, hi;
};
// The order matters: range_of falls back to entry 4, the discharge range.
const value_range value_ranges[] = {
    {"NUMPT count", 0.0, 1e6},  {"NRPDS count", 0.0, 1e9},   {"node", 1.0, 1e9},    {"link", 1.0, 1e9},
    {"discharge", -1e30, 1e30}, {"concentration", 0.0, 1e30}, {"year", 0.0, 9999.0}, {"month", 1.0, 12.0},
    {"day", 1.0, 31.0},         {"hour", 0.0, 24.0},          {"minute", 0.0, 59.0},
};

// Searches the table linearly for an exact name. A name not in the table gets the discharge range
// of -1e30 to 1e30, so in practice its value is left unchecked.
const value_range& range_of(const char* what)
{
    for (const value_range& r : value_ranges)
        if (std::strcmp(r.what, what) == 0)
            return r;
    return value_ranges[4];
}

// Reports the word with the file name, its place and the reason, stops the run through chan_stop,
// and returns refused so callers can write `return refuse(...)`.
chan_source_item refuse(model_state& s, const char* what, const char* where, const char* word,
                        const char* why)
{
    std::printf("Error in the channel point input file %s, %s: the %s \"%s\" %s.\n",
                s.chan_point_file.name.c_str(), where, what, printable(word, true).c_str(), why);
    chan_stop();
    return chan_source_item::refused;
}

// Reads the next number item into v (checked against its range).
chan_source_item number(model_state& s, const char* what, const char* where, double& v, bool whole)
{
    char word[256];
    std::size_t length = 0;
    // chan_source_word keeps counting past the buffer, so a length of 256 or more means the word
    // was cut. For example, a 300-character word keeps its first 255 characters with length 300,
    // and is refused.
    if (!chan_source_word(s.chan_point_file.fp, word, sizeof word, length))
        return chan_source_item::eof;
    if (length >= sizeof word)
        return refuse(s, what, where, word, "is longer than any number (the word is cut here)");
    num_status st;
    if (whole) {
        int i = 0;
        st = parse_int_strict(word, i);
        // The whole-number parse is stored in the double, so the range check below is the same for
        // both kinds.
        v = i;
    } else {
        st = parse_double_strict(word, v);
    }
    if (st != num_status::ok)
        return refuse(s, what, where, word, num_status_text(st));
    const value_range& r = range_of(what);
    // Both bounds are inclusive: month 12 passes, while month 13 is refused with "lies outside 1
    // to 12".
    if (v < r.lo || v > r.hi) {
        char why[96];
        std::snprintf(why, sizeof why, "lies outside %g to %g", r.lo, r.hi);
        return refuse(s, what, where, word, why);
    }
    return chan_source_item::ok;
}

} // namespace

// Skips whitespace, then reads the longest run of non-space characters. It copies at most size-1
// of them but counts them all in length. It returns false only when end of file comes before any
// non-space character, leaving buf empty. Size must be at least 1.
bool chan_source_word(std::FILE* fp, char* buf, std::size_t size, std::size_t& length)
{
    length = 0;
    buf[0] = '\0';
    int c = std::fgetc(fp);
    while (c != EOF && std::isspace(c))
        c = std::fgetc(fp);
    if (c == EOF)
        return false;
    for (; c != EOF && !std::isspace(c); c = std::fgetc(fp)) {
        if (length + 1 < size)
            buf[length] = static_cast<char>(c);
        ++length;
    }
    // The terminator goes at length when the word fits, otherwise at size-1. For example, with
    // size 256 and length 300 it goes at buf[255].
    buf[length + 1 < size ? length : size - 1] = '\0';
    // Pushing the delimiter back leaves the position right after the word, so chan_source_line
    // does not count a newline that follows the word, and it names the word's own line.
    if (c != EOF)
        std::ungetc(c, fp);
    return true;
}

// Reads up to budget words, shared with the caller by reference and reduced per word, and stops at
// the first five-character word equal to the first five characters of keyword, ignoring case.
// Other non-numeric words are skipped. When numbers_are_data is set, a number in their place means
// a line above held too many values.
chan_source_item chan_source_find(model_state& s, const char* keyword, int& budget, bool numbers_are_data)
{
    char word[256];
    std::size_t length = 0;
    while (budget > 0) {
        if (!chan_source_word(s.chan_point_file.fp, word, sizeof word, length))
            return chan_source_item::eof;
        --budget;
        if (length == 5 && strncasecmp(word, keyword, 5) == 0)
            return chan_source_item::ok;
        double v = 0.0;
        // Cut words (length 256 or more) are never taken as numbers here.
        if (numbers_are_data && length < sizeof word && parse_double_strict(word, v) == num_status::ok) {
            std::string card(keyword);
            for (char& c : card)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            std::printf("Error in the channel point input file %s: the number \"%s\" stands where the next %s card "
                        "belongs (does a line above hold more values than its layout takes?).\n",
                        s.chan_point_file.name.c_str(), word, card.c_str());
            chan_stop();
            return chan_source_item::refused;
        }
    }
    // The budget ran out without a message or chan_stop; the caller must report it.
    return chan_source_item::refused;
}

chan_source_item chan_source_int(model_state& s, const char* what, const char* where, int& out)
{
    double v = 0.0;
    const chan_source_item r = number(s, what, where, v, true);
    // out is left unchanged unless the number was read and is in range.
    if (r == chan_source_item::ok)
        out = static_cast<int>(v);
    return r;
}

chan_source_item chan_source_real(model_state& s, const char* what, const char* where, double& out)
{
    return number(s, what, where, out, false);
}

// Returns 1 with the date stored, 0 after a refusal that was already reported, and -1 at end of
// file. The date in the state changes only after every check has passed, so a refusal keeps the
// previous date.
int chan_source_date_read(model_state& s, const char* where)
{
    int* d = s.chan_point_date;
    char word[256];
    std::size_t length = 0;
    const bool got_word = chan_source_word(s.chan_point_file.fp, word, sizeof word, length);
    // With no word at all, the keyword check is skipped and r starts as eof below.
    if (got_word && !(length == 5 && strncasecmp(word, "input", 5) == 0)) {
        refuse(s, "record keyword", where, word, "is not INPUT");
        return 0;
    }
    static const char* const fields[] = {"year", "month", "day", "hour", "minute"};
    // Seeded with the current date: at end of file the printed line shows the fields read so far
    // and the old values for the rest.
    int read[5] = {d[0], d[1], d[2], d[3], d[4]};
    chan_source_item r = got_word ? chan_source_item::ok : chan_source_item::eof;
    for (int k = 0; k < 5 && r == chan_source_item::ok; ++k)
        r = chan_source_int(s, fields[k], where, read[k]);
    if (r == chan_source_item::refused)
        return 0;
    if (r == chan_source_item::eof) {
        chan_source_last_date_line(read);
        return -1;
    }
    // Two-digit years are taken as 19xx: 95 becomes 1995. The range check has already limited the
    // year to 0 to 9999.
    if (read[0] < 100)
        read[0] += 1900;
    if (!calendar_date_ok(read[0], read[1], read[2])) {
        char text[64];
        std::snprintf(text, sizeof text, "%d-%02d-%02d", read[0], read[1], read[2]);
        refuse(s, "date", where, text, "is not a calendar date");
        return 0;
    }
    for (int k = 0; k < 5; ++k)
        d[k] = read[k];
    return 1;
}

// Gives the 1-based line of the current position by rewinding and counting newlines up to it, so
// the cost grows with the position. Returns 0 when ftell fails.
int chan_source_line(model_state& s)
{
    std::FILE* fp = s.chan_point_file.fp;
    const long here = std::ftell(fp);
    if (here < 0)
        return 0;
    std::rewind(fp);
    int line = 1;
    for (long k = 0; k < here; ++k)
        if (std::fgetc(fp) == '\n')
            ++line;
    // The position from ftell already accounts for a character pushed back by chan_source_word, so
    // seeking to it reads that character again.
    std::fseek(fp, here, SEEK_SET);
    return line;
}

void chan_source_last_date_line(const int* d)
{
    std::printf("\n last year %d last month %d last day %d last hour %d last minute %d \n", d[0], d[1], d[2],
                d[3], d[4]);
}
