// The lake file: the initial water-surface elevation of every lake, one
// LAKE card per lake.
#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "core/error_state.h"
#include "core/model_state.h"
#include "core/text_parse.h"
#include "input/word_reader.h"
#include "overland/lakes/lake_files.h"

namespace {

std::string lower(std::string text)
{
    // The cast to unsigned char keeps std::tolower defined for bytes above 127; words are
    // lowercased so cards and headers match in any case.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// First word of a line; blanks, tabs and newlines end it.
std::string first_word(const std::string& line)
{
    std::size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\n')) ++i;
    std::size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\n') ++j;
    return line.substr(i, j - i);
}

// The line after a lake file's own message: the file, the line (none when
// line_no is 0) and the fault; the run stops.
void lake_file_refusal(const file_rec& file, const char* kind_word, int line_no, const std::string& what)
{
    // A line_no of 0 gives the message without a line.
    if (line_no > 0)
        std::printf("Error in the %s lake file %s, line %d: %s.\n", kind_word, file.name.c_str(), line_no,
                    what.c_str());
    else
        std::printf("Error in the %s lake file %s: %s.\n", kind_word, file.name.c_str(), what.c_str());
    // The stop error is set before it is reported, so the report ends the run.
    error_set(err_stop);
    report_error(error_state);
}

} // namespace

void read_lake_file(file_rec& file, int kind, int expected, std::vector<ov_lake>& lakes)
{
    // Kind 2 is a channel lake file; any other kind is read as an overland one.
    const bool overland = kind != 2;
    const char* kind_word = overland ? "overland" : "channel";
    const std::string header = overland ? "torva_overland_lake_file" : "torva_channel_lake_file";

    // An editor's byte-order mark would stand before the header word, and
    // CR line ends alone make the file one line.
    if (refuse_unreadable_text(file.fp, overland ? "overland lake" : "channel lake", file.name))
        return;
    std::string line;
    // With no open file or an empty one, have_header is false, so the header check and the card
    // loop are skipped. The count check below then sees 0 cards, which passes only when expected
    // is 0.
    const bool have_header = file.fp && read_line_rec(line, file);
    std::string token;
    if (have_header) pop_token(line, token);
    token = lower(token);
    // The header word may be shortened (TORVA), not left out.
    if (have_header &&
        (token.empty() || token.size() > header.size() || header.compare(0, token.size(), token) != 0)) {
        std::fprintf(stderr, "The %s lake input data file doesn't start with\n", kind_word);
        std::fprintf(stderr, " %s card.\n", overland ? "TORVA_OVERLAND_LAKE_FILE" : "TORVA_CHANNEL_LAKE_FILE");
        std::fprintf(stderr, "The file format is invalid.  Program terminated.\n");
        const std::string upper_header = overland ? "TORVA_OVERLAND_LAKE_FILE" : "TORVA_CHANNEL_LAKE_FILE";
        lake_file_refusal(file, kind_word, 1,
                          token.empty() ? "it is blank, not the header " + upper_header
                                        : "its first word is \"" + printable(token) + "\"");
        return;
    }

    int cards = 0;
    // Indexed by lake number 1..expected, with 0 meaning no card has been seen yet; a negative
    // expected leaves only slot 0.
    std::vector<int> card_line(static_cast<size_t>(expected > 0 ? expected : 0) + 1, 0);
    while (have_header && read_line_rec(line, file)) {
        // A line whose first word is not LAKE, in any case, is passed over, so blank and other
        // lines are skipped.
        if (lower(first_word(line)) != "lake") continue;
        ++cards;
        std::string_view rest(line);
        std::string word;
        pop_token(rest, word);
        // The lake number, its water-surface elevation (m) and its volume
        // (m3, replaced by the volume below the stage over the lake's cells).
        static const char* const fields[] = {"lake number", "elevation", "volume"};
        double v[3];
        std::string fault = named_line_values(rest, fields, 3, 1, v);
        // The number is truncated toward zero, so 2.7 reads as lake 2.
        const int id = fault.empty() ? static_cast<int>(v[0]) : 0;
        // The number must lie within both the lake map's count and the lakes vector before it is
        // used as an index.
        if (fault.empty() && (id < 1 || id > expected || id >= static_cast<int>(lakes.size())))
            fault = "the lake number " + std::to_string(id) + " is not one of the lakes 1 to " +
                    std::to_string(expected) + " of the lake map";
        if (fault.empty() && v[2] < 0.0)
            fault = "the volume is negative";
        if (fault.empty() && card_line[static_cast<size_t>(id)] != 0)
            fault = "lake " + std::to_string(id) + " has a second LAKE card (the first is at line " +
                    std::to_string(card_line[static_cast<size_t>(id)]) + ")";
        // The first fault found stops the run; cards already read keep the values they set.
        if (!fault.empty()) {
            std::fprintf(stderr,
                         "LAKE card %d of the %s lake input data file needs a lake number from 1 to %d, an "
                         "elevation and a volume.\nProgram terminated.\n",
                         cards, kind_word, expected);
            lake_file_refusal(file, kind_word, file.line_no, fault);
            return;
        }
        card_line[static_cast<size_t>(id)] = file.line_no;
        lakes[static_cast<size_t>(id)].card_line = file.line_no;
        std::printf("%d   Elev: %.2lf   Volume: %.2lf\n", cards, v[1], v[2]);
        ov_lake& lake = lakes[static_cast<size_t>(id)];
        lake.stage = v[1];
        lake.stage_init = v[1];
        lake.volume = v[2];
    }
    // Every valid card names a different lake from 1 to expected, so a wrong count here means
    // fewer cards than lakes.
    if (cards == expected) return;
    if (cards == 0) {
        std::fprintf(stderr, "Premature end-of-file in the %s lake input data file.\n", kind_word);
        std::fprintf(stderr, "No LAKE cards encountered before end of file.\n");
    } else {
        std::fprintf(stderr, "Incorrect number of LAKE cards in the %s lake input data file.\n", kind_word);
        std::fprintf(stderr, "Expected %d LAKE cards, read %d\n", expected, cards);
    }
    std::fprintf(stderr, "Program terminated.\n");
    std::string missing;
    // Only the lowest-numbered lake without a card is named.
    for (int id = 1; id <= expected && missing.empty(); ++id)
        if (card_line[static_cast<size_t>(id)] == 0)
            missing = "; lake " + std::to_string(id) + " has none";
    lake_file_refusal(file, kind_word, 0,
                      "it holds " + std::to_string(cards) + " LAKE cards for the " + std::to_string(expected) +
                          " lakes of the lake map" + missing);
}
