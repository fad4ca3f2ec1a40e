// Bad time-series and elevation-series files, and the tables that name
// their series (TIME_SERIES_INDEX, RATINGCURVES and the OVERLAND_BOUNDARY
// cells that use them), made from examples/strip's boundary run: each stops
// before the time loop with status 1 and names the file and the cause.
#include <gtest/gtest.h>

#include <string>

#include "support/example_variant.h"
#include "support/test_support.h"

using namespace torva_test;

// Each case is the strip example with its edits applied, and the case expects its message in the
// output. Several messages stop mid-sentence, such as the ID cases that end at "from 1 to ", so
// only that part is pinned. The unedited run and the rated run at the end check that the example
// itself, and the rating-curve setup the cases build on, pass their reading and end with status 0.
TEST(BadSeriesFiles, StopBeforeTheRunNamingTheFileAndTheCause)
{
    const std::string ts_head = "TORVA_TS\nupstream_inflow\nABSOLUTE\n";
    // A well-formed curve named spill with rising abscissae 0 and 1. Cases that write it to
    // curves.es can then fail only at the table or the cell that uses it.
    const std::string curve = "TORVA_ES\nspill\n0.0 0.0\n1.0 2.0\nEND_ES\n";
    // The boundary cells exchange through rating curve 3 of the RATINGCURVES
    // table, whose series come from curves.es.
    const auto rating_cells = [](const std::string& table) {
        // Returns an edit that writes the given table text just ahead of the OVERLAND_BOUNDARY
        // keyword. The cases apply it to the text after the cell edit, so the cell change is made
        // first and the table is inserted after it.
        return replaced("OVERLAND_BOUNDARY", table + "OVERLAND_BOUNDARY");
    };
    // One row binding ID 3 to spill, which matches the "6 3" cell edit (type 6, rating curve ID
    // 3). Paired with a curves.es that holds only weir, the same table gives the unbound-name
    // error instead.
    const std::string ratingcurves = "RATINGCURVES\nNUM_IDS 1\nID  NAME\n     3 spill\n";
    // One entry per case. The label names the case when it fails, edits lists the changes to the
    // example's files, and message is the text the run must print.
    const struct {
        const char* label;
        // Each entry pairs a file of the example with an edit of its text, so a case with several
        // entries changes several files. The unquoted-blanks case renames the series in both the
        // .cmt and the .ts, so only the missing quotes are at fault.
        file_edits edits;
        // The expected text. Some entries hold only a tail or a head of the message, which leaves
        // the rest of that line unchecked.
        std::string message;
    } cases[] = {
        // The time-series file: missing, empty, cut short.
        {"series file missing",
         {{"strip_bc.prj", set_card("TIME_SERIES_FILE", "gone.ts")}},
         "Error: Time series file not found [gone.ts]\n"},
        {"series file empty",
         {{"strip_bc.ts", whole("")}},
         "Error: the time series file strip_bc.ts holds no series (no TORVA_TS line).\n"},
        {"series cut before END_TS",
         {{"strip_bc.ts", replaced("END_TS\n", "")}},
         "Error: file strip_bc.ts, line 5: the file ends before the END_TS line of time series "
         "upstream_inflow "
         "(TORVA_TS at line 1).\n"},
        {"series without samples",
         {{"strip_bc.ts", whole(ts_head + "END_TS\n")}},
         "Error: file strip_bc.ts, line 4: time series upstream_inflow has no samples before its END_TS.\n"},
        // Sample lines: a word, a value missing or left over, off the calendar.
        {"word for a value",
         {{"strip_bc.ts", replaced("0 0 0.05", "0 0 lots")}},
         "Error: file strip_bc.ts, line 4: the value \"lots\" is not a number.\n"},
        {"value missing",
         {{"strip_bc.ts", replaced("0 0 0.05", "0 0")}},
         "Error: file strip_bc.ts, line 4: the line holds 5 of its 6 numbers (year, month, day, hour, minute "
         "and "
         "value).\n"},
        {"value left over",
         {{"strip_bc.ts", replaced("0 0 0.05", "0 0 0.05 0.07")}},
         "Error: file strip_bc.ts, line 4: \"0.07\" follows the value at the end of the line.\n"},
        {"month 13",
         {{"strip_bc.ts", replaced("2000 1 2", "2000 13 2")}},
         "Error: file strip_bc.ts, line 5: 2000 13 02 00 00 is not a calendar date and time of day.\n"},
        {"hour 25",
         {{"strip_bc.ts", replaced("2000 1 2 0 0", "2000 1 1 25 0")}},
         "Error: file strip_bc.ts, line 5: 2000 01 01 25 00 is not a calendar date and time of day.\n"},
        {"samples out of order",
         {{"strip_bc.ts", replaced("2000 1 2", "1999 1 2")}},
         "Error: file strip_bc.ts, line 5: the sample's time lies before that of line 4.\n"},
        {"no ABSOLUTE line",
         {{"strip_bc.ts", replaced("ABSOLUTE\n", "")}},
         "Error: file strip_bc.ts, line 3: time series upstream_inflow needs ABSOLUTE or RELATIVE after its "
         "name; "
         "found \"2000 1 1 0 0 0.05\".\n"},
        {"a series given twice",
         {{"strip_bc.ts", [](std::string t) { return t + t; }}},
         "Error: file strip_bc.ts, line 8: a time series named \"upstream_inflow\" was read before.\n"},
        // The tables that name series by ID.
        {"index names no series",
         {{"strip_bc.cmt", replaced("1 upstream_inflow", "1 downstream")}},
         "Error: cell 1 (row 1, column 1), of overland boundary type 5 in table OVERLAND_BOUNDARY, gives the "
         "time "
         "series ID 1, which the TIME_SERIES_INDEX table binds to \"downstream\", a series no time series "
         "file "
         "holds.\n"},
        {"word after the series name",
         {{"strip_bc.cmt", replaced("1 upstream_inflow", "1 upstream_inflow pump")}},
         "Error: row 1 of table TIME_SERIES_INDEX in the mapping table file strip_bc.cmt, line 6: \"pump\" "
         "follows the name \"upstream_inflow\" (a name holding blanks is written in double quotes).\n"},
        {"series name with blanks unquoted",
         {{"strip_bc.cmt", replaced("1 upstream_inflow", "1 upstream inflow")},
          {"strip_bc.ts", replaced("upstream_inflow", "upstream inflow")}},
         "line 6: \"inflow\" follows the name \"upstream\" (a name holding blanks is written in double "
         "quotes).\n"},
        {"series ID without its row",
         {{"strip_bc.cmt", replaced("5 1\n", "5 2\n")}},
         "gives the time series ID 2, which has no row in the TIME_SERIES_INDEX table.\n"},
        {"series ID given twice",
         {{"strip_bc.cmt",
           replaced("NUM_IDS 1\nID  NAME\n     1 upstream_inflow\n",
                        "NUM_IDS 2\nID  NAME\n     1 upstream_inflow\n     1 upstream_inflow\n")}},
         "Error: row 2 of table TIME_SERIES_INDEX in the mapping table file strip_bc.cmt gives the ID 1 a "
         "second "
         "time.\n"},
        {"series row past NUM_IDS",
         {{"strip_bc.cmt", replaced("     1 upstream_inflow\n", "     1 upstream_inflow\n     2 upstream_inflow\n")}},
         "Error: table TIME_SERIES_INDEX of the mapping table file strip_bc.cmt, line 7: a row follows the last of "
         "its rows (NUM_IDS 1).\n"},
        {"series ID 0",
         {{"strip_bc.cmt", replaced("5 1\n", "5 0\n")}},
         "Error: cell 1 (row 1, column 1), of overland boundary type 5 in table OVERLAND_BOUNDARY, gives the "
         "time series ID 0, which is not an ID from 1 to "},
        {"series ID 1.5",
         {{"strip_bc.cmt", replaced("5 1\n", "5 1.5\n")}},
         "gives the time series ID 1.5, which is not an ID from 1 to "},
        {"series ID a hair above 2",
         {{"strip_bc.cmt", replaced("5 1\n", "4 2.0000000001\n")}},
         "Error: cell 1 (row 1, column 1), of overland boundary type 4 in table OVERLAND_BOUNDARY, gives the "
         "time series ID 2.0000000001, which is not an ID from 1 to "},
        {"boundary type 8",
         {{"strip_bc.cmt", replaced("5 1\n", "8 1\n")}},
         "Error: cell 1 (row 1, column 1) has the overland boundary type 8 in table OVERLAND_BOUNDARY; the "
         "types "
         "are 0 to 7 and 99.\n"},
        {"boundary type 4.5",
         {{"strip_bc.cmt", replaced("5 1\n", "4.5 1\n")}},
         "has the overland boundary type 4.5 in table OVERLAND_BOUNDARY"},
        {"boundary type a hair above 4",
         {{"strip_bc.cmt", replaced("5 1\n", "4.000000000000001 1\n")}},
         "has the overland boundary type 4.000000000000001 in table OVERLAND_BOUNDARY"},
        // Rating curves and the elevation-series file.
        {"rating curve ID without its row",
         {{"strip_bc.cmt", replaced("5 1\n", "6 3\n")},
          {"strip_bc.prj", appended("ELEV_SERIES_FILE curves.es\n")},
          {"curves.es", whole(curve)}},
         "Error: cell 1 is an overland boundary of type 6 whose rating curve ID 3 has no row in the "
         "RATINGCURVES "
         "table of the mapping table file strip_bc.cmt.\n"},
        {"rating curve naming no series",
         {{"strip_bc.cmt",
           [&](std::string t) { return rating_cells(ratingcurves)(replaced("5 1\n", "6 3\n")(t)); }},
          {"strip_bc.prj", appended("ELEV_SERIES_FILE curves.es\n")},
          {"curves.es", whole("TORVA_ES\nweir\n0.0 0.0\nEND_ES\n")}},
         "Error: The elevation series for a RATING_CURVE card is not found. Make sure that the elevation "
         "series\n"
         " file is in the project file before the channel input file and that the elevation series is "
         "defined.\n"
         "Error: the RATINGCURVES table of the mapping table file strip_bc.cmt binds ID 3 to the elevation "
         "series "
         "\"spill\", which no elevation series file holds.\n"},
        {"word after the curve name",
         {{"strip_bc.cmt",
           [&](std::string t) {
               // This is the same cell edit as the valid rated run, but the row's name is two
               // unquoted words. The parser takes "spill" as the name and finds "weir" left over
               // after it.
               return rating_cells("RATINGCURVES\nNUM_IDS 1\nID  NAME\n     3 spill weir\n")(
                   replaced("5 1\n", "6 3\n")(t));
           }},
          {"strip_bc.prj", appended("ELEV_SERIES_FILE curves.es\n")},
          {"curves.es", whole(curve)}},
         "Error: row 1 of table RATINGCURVES in the mapping table file strip_bc.cmt, line 10: \"weir\" follows "
         "the name \"spill\" (a name holding blanks is written in double quotes).\n"},
        {"rating curve ID given twice",
         {{"strip_bc.cmt",
           [&](std::string t) {
               // NUM_IDS 2 admits both rows, so the only fault is ID 3 being given on row 1 and
               // again on row 2.
               return rating_cells("RATINGCURVES\nNUM_IDS 2\nID  NAME\n     3 spill\n     3 weir\n")(
                   replaced("5 1\n", "6 3\n")(t));
           }},
          {"strip_bc.prj", appended("ELEV_SERIES_FILE curves.es\n")},
          {"curves.es", whole(curve)}},
         "Error: row 2 of table RATINGCURVES in the mapping table file strip_bc.cmt gives the ID 3 a second "
         "time.\n"},
        {"rating curve past NUM_IDS",
         {{"strip_bc.cmt",
           [&](std::string t) {
               // Two rows with distinct IDs and names sit under NUM_IDS 1, so the row count is the
               // only fault.
               return rating_cells("RATINGCURVES\nNUM_IDS 1\nID  NAME\n     3 spill\n     4 weir\n")(
                   replaced("5 1\n", "6 3\n")(t));
           }},
          {"strip_bc.prj", appended("ELEV_SERIES_FILE curves.es\n")},
          {"curves.es", whole(curve)}},
         "Error: table RATINGCURVES of the mapping table file strip_bc.cmt, line 11: a row follows the last of "
         "its rows (NUM_IDS 1).\n"},
        {"elevation series file empty",
         {{"strip_bc.prj", appended("ELEV_SERIES_FILE curves.es\n")},
          {"curves.es", whole("")}},
         "Error: the elevation series file curves.es holds no curve (no TORVA_ES line).\n"},
        {"curve cut before END_ES",
         {{"strip_bc.prj", appended("ELEV_SERIES_FILE curves.es\n")},
          {"curves.es", whole("TORVA_ES\nspill\n0.0 0.0\n")}},
         "Error: file curves.es, line 3: the file ends before the END_ES line of elevation series spill "
         "(TORVA_ES at "
         "line 1).\n"},
        {"curve point cut short",
         {{"strip_bc.prj", appended("ELEV_SERIES_FILE curves.es\n")},
          {"curves.es", whole("TORVA_ES\nspill\n0.0 0.0\n1.0\nEND_ES\n")}},
         "Error: file curves.es, line 4: the line holds 1 of its 2 numbers (x and y).\n"},
        {"curve going back",
         {{"strip_bc.prj", appended("ELEV_SERIES_FILE curves.es\n")},
          {"curves.es", whole("TORVA_ES\nspill\n1.0 0.0\n0.5 2.0\nEND_ES\n")}},
         "Error: file curves.es, line 4: the x of the point lies below that of line 3 (the abscissae of a "
         "curve "
         "never go back).\n"},
    };
    // Each case becomes one variant: strip run through strip_bc.prj with that case's edits and a
    // list holding its one expected message.
    for (const auto& c : cases)
        expect_variant({c.label, "strip", "strip_bc.prj", c.edits, {c.message}});

    // The example as it is, and with a rating curve the cells can use.
    EXPECT_EQ(run_example_variant("strip", "strip_bc.prj", {}).status, 0);
    // This is the valid counterpart of the rating-curve cases: the spill table, a type 6 cell
    // using curve 3 and a curves.es holding spill together must end with status 0. That shows each
    // failing case above fails for its own flaw alone.
    const example_result rated = run_example_variant(
        "strip", "strip_bc.prj",
        {{"strip_bc.cmt",
          [&](std::string t) { return rating_cells(ratingcurves)(replaced("5 1\n", "6 3\n")(t)); }},
         {"strip_bc.prj", appended("ELEV_SERIES_FILE curves.es\n")},
         {"curves.es", whole(curve)}});
    // Streaming the output puts the run's printed messages into the failure report.
    EXPECT_EQ(rated.status, 0) << rated.output;

    // A series name holding blanks, quoted in its row, binds that series
    // alone: the 450 m3 of the example's inflow come in, not the 4,500 of
    // the series read first whose name begins with the row's first word.
    const example_result quoted = run_example_variant(
        "strip", "strip_bc.prj",
        {{"strip_bc.cmt", replaced("1 upstream_inflow", "1 \"upstream inflow\"")},
         {"strip_bc.ts", whole("TORVA_TS\nupstream inflow old\nABSOLUTE\n2000 1 1 0 0 0.5\n2000 1 2 0 0 0.5\nEND_TS\n"
                               "TORVA_TS\nupstream inflow\nABSOLUTE\n2000 1 1 0 0 0.05\n2000 1 2 0 0 0.05\nEND_TS\n")}},
        {"strip_bc.sum"});
    // ASSERT ends the test on a failed run, so the volume below is read only from a run that
    // finished.
    ASSERT_EQ(quoted.status, 0) << quoted.output;
    // The volume comes from strip_bc.sum, the file requested in the call above. A tolerance of
    // 0.05 around 0.05 × 9000 leaves a volume built on the 0.5 rate of the first series far
    // outside it.
    EXPECT_NEAR(number_after(quoted.files.at("strip_bc.sum"), "Volume from specified discharge (in):"),
                0.05 * 9000.0, 0.05);
}
