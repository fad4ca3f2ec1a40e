// Whole runs driven by a precipitation file: the event starts the run at
// its first line, an event run ends at its end time, and a file with an
// error stops the run before its time loop.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "core/error_state.h"
#include "core/file_rec.h"
#include "core/run_simulation.h"
#include "hydromet/rain_fixture.h"
#include "support/example_variant.h"
#include "support/test_support.h"

using namespace torva_test;

namespace
{

struct PrecipRun : testing::Test {
    scratch_dir dir{"precip_run"};
    std::string out;

    void TearDown() override
    {
        reset_file_name_globals();
        error_state_clear();
    }

    void run(const std::string& precip_file)
    {
        run_path(rain_test::fixture(precip_file));
    }
    void run_path(const std::string& precip_path)
    {
        reset_file_name_globals();
        error_state_clear();
        const std::string project =
            write_tiny_project(dir.path(), "PRECIP_FILE " + precip_path + "\n");
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        run_simulation(project, nullptr, "");
        out = testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
    }
    bool printed(const std::string& text) const { return out.find(text) != std::string::npos; }
};

// examples/longterm with its precipitation file, or more, edited.
example_variant leftover(const char* label, file_edits edits, std::string message)
{
    return {label, "longterm", "longterm.prj", std::move(edits), {std::move(message)}};
}

} // namespace

TEST_F(PrecipRun, FirstEventOfTheFileRunsForTheSimulationTime)
{
    run("three_events.pre");
    EXPECT_TRUE(printed("Precip. file contains 3 events, simulating first event only\n")) << out;
    EXPECT_TRUE(printed("reading precip data from file: " + rain_test::fixture("three_events.pre") + "\n"));
    EXPECT_TRUE(printed("Initialized Arrays\nsimulation duration 30 minutes\n")) << out;
    // The clock starts at the event's first line; the run ends 30 minutes on.
    EXPECT_TRUE(printed("event  1 elapsed time     0.50   6/01/2000 10:00:30 Qout=")) << out;
    EXPECT_TRUE(printed("event  1 elapsed time    30.00   6/01/2000 10:30:00 Qout=")) << out;
    EXPECT_FALSE(printed("elapsed time    30.50")) << out;

    const std::string summary = read_file(dir.file("run.sum"));
    EXPECT_NE(summary.find("using precipitation data from file: " + rain_test::fixture("three_events.pre")),
              std::string::npos)
        << summary;
}

// Text between events is passed over as comments; an event's own cards or a
// number there, most likely an event whose EVENT word is missing or
// misspelt, is named once, with the file and the event before it, on the
// screen and in the summary.
TEST_F(PrecipRun, EventDataOutsideEveryEventIsNamed)
{
    const std::string first = "EVENT first storm\nNRGAG 1\nNRPDS 2\nCOORD 0 0 one\n"
                              "RATES 2000 6 1 10 0 5\nRATES 2000 6 1 11 0 0\n";
    const std::string second = "NRGAG 1\nNRPDS 2\nCOORD 0 0 one\nRATES 2000 6 3 8 30 5\nRATES 2000 6 3 9 0 0\n";
    const std::string tail = " lies outside every event and is passed over with all up to the next EVENT word. Is "
                             "an EVENT word missing or misspelt there?\n";
    struct row {
        const char* label;
        std::string text;
        std::string warning; // "" for none
    };
    const row rows[] = {
        {"misspelt EVENT", first + "EVNT second storm\n" + second, "\"NRGAG\" after event 1"},
        {"the cards of a second event without its EVENT line", first + second, "\"NRGAG\" after event 1"},
        {"cards before the first EVENT", "NRGAG 1\n" + first, "\"NRGAG\" before its first EVENT word"},
        {"comment words between events", first + "then a dry spell\nEVENT second\n" + second, ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.label);
        const std::string path = dir.file("storms.pre");
        write_file(path, r.text);
        run_path(path);
        const std::string summary = read_file(dir.file("run.sum"));
        if (r.warning.empty()) {
            EXPECT_FALSE(printed("lies outside every event")) << out;
        } else {
            const std::string line = "Warning: precipitation file " + path + ": " + r.warning + tail;
            EXPECT_TRUE(printed(line)) << out;
            EXPECT_NE(summary.find(line), std::string::npos) << summary;
        }
        // The event before it runs as it did.
        EXPECT_TRUE(printed("event  1 elapsed time    30.00   6/01/2000 10:30:00 Qout=")) << out;
    }
}

TEST_F(PrecipRun, FileWithAnErrorStopsBeforeTheTimeLoop)
{
    run("dates_back.pre");
    EXPECT_TRUE(printed("Which is earlier than the date/time on the previous line:  2000/6/1 10:15\n"))
        << out;
    EXPECT_FALSE(printed("Running....")) << out;
    EXPECT_FALSE(printed("elapsed time")) << out;
}

// Leftovers of the precipitation file and the radar grids, as variants of
// examples/longterm run through the program: each stops with exit status 1
// and a line naming the file and the cause after the file's own message.
TEST(PrecipLeftovers, StopWithStatusOneNamingTheFileAndTheCause)
{
    const std::string pre = "longterm.pre";
    const std::string head = "EVENT a day of drizzle on the third day\nNRGAG 1\n";
    const std::string coord = "COORD 45.0 45.0 \"Gauge A\"\n";
    const std::string named =
        "Error: precipitation file longterm.pre, event 1 (\"a day of drizzle on the third day\"): ";
    // A radar grid of 2 x 2 cells with its lower-left corner and cell size.
    auto radar = [](const char* llx, const char* lly, const char* cell) {
        return whole(std::string("ncols 2\nnrows 2\nxllcorner ") + llx + "\nyllcorner " + lly +
                     "\ncellsize " + cell + "\nNODATA_value -9999\n0 0\n0 0\n");
    };
    const std::string radar_event = "EVENT radar\nNRGAG FILES\nNRPDS 2\nRADAR 1998 7 3 6 0 r.asc\n"
                                    "RADAR 1998 7 3 18 0 r.asc\n";
    expect_variants(
        {
            // Two lines at one time: the rain between them would fall in no time.
            leftover(
                "gauge depth in no time",
                {{pre, whole(head + "NRPDS 3\n" + coord +
                             "GAGES 1998 7 3 6 0 0.0\nGAGES 1998 7 3 6 0 5.0\nGAGES 1998 7 3 18 0 24.0\n")}},
                {named + "On line no. 2 the value of gage 1 covers the period since the line before, which "
                         "has the same date and time: its rain would fall in no time."}),
            // Hour 24 is hour 0 of the next day: lines are ordered by their
            // time, not field by field (the depth of the third line was lost,
            // exit 0).
            leftover(
                "24:00 and the next day's 00:00",
                {{pre, whole(head + "NRPDS 3\n" + coord +
                             "GAGES 1998 7 2 18 0 0.0\nGAGES 1998 7 2 24 0 5.0\nGAGES 1998 7 3 0 0 5.0\n")}},
                {named + "On line no. 3 the value of gage 1 covers the period since the line before, which "
                         "has the same date and time: its rain would fall in no time."}),
            leftover("00:15 after 24:30",
                     {{pre, whole(head + "NRPDS 3\n" + coord +
                                  "GAGES 1998 7 2 18 0 0.0\nGAGES 1998 7 2 24 30 5.0\nGAGES 1998 7 3 0 15 5.0\n")}},
                     {named + "data line no. 3 is dated before the line above it."}),
            leftover(
                "rate for no time",
                {{pre, whole(head + "NRPDS 3\n" + coord +
                             "RATES 1998 7 3 6 0 2.0\nRATES 1998 7 3 6 0 1.0\nRATES 1998 7 3 18 0 0.0\n")}},
                {named +
                 "The rate of gage 1 on line no. 1 holds until line no. 2, which has the same date and time "
                 "as the line before: it would fall for no time and its rain would be lost."}),
            leftover("radar grid for no time",
                     {{pre, whole("EVENT radar\nNRGAG FILES\nNRPDS 2\nRADAR 1998 7 3 6 0 r.asc\n"
                                  "RADAR 1998 7 3 6 0 r.asc\n")},
                      {"r.asc", radar("0", "0", "100")}},
                     {"Error: precipitation file longterm.pre, event 1 (\"radar\"): Line no. 2 has the date "
                      "and time of the line before: its radar grid would cover a period of no length."}),
            // A long-term run reads an event only once the rain before it has
            // ended: an event that starts earlier, or at that end, would be
            // passed over with all its rain and every event after it.
            leftover(
                "event starting before the one before has ended",
                {{pre, whole("EVENT first\nNRGAG 1\nNRPDS 2\n" + coord +
                             "GAGES 1998 7 2 6 0 0.0\nGAGES 1998 7 2 12 0 12.0\nEVENT second\nNRGAG 1\n"
                             "NRPDS 2\n" +
                             coord + "GAGES 1998 7 2 12 0 0.0\nGAGES 1998 7 3 18 0 12.0\n")}},
                "Error: file longterm.pre: rain event 2 starts at 1998-07-02 12:00, not after the last line "
                "of event 1 (1998-07-02 12:00); its rain would never fall. Start each event after the event "
                "before it has ended."),
            // The calendar, and values that do not match NRGAG.
            leftover("month 13", {{pre, replaced("GAGES 1998 7 3 6 0", "GAGES 1998 13 3 6 0")}},
                     {named + "On line no. 1 the month 13 is not 1 to 12."}),
            leftover("minute 60", {{pre, replaced("GAGES 1998 7 3 18 0 ", "GAGES 1998 7 3 18 60 ")}},
                     {named + "On line no. 2 the minute 60 is not 0 to 59."}),
            leftover("more values than gauges",
                     {{pre, replaced("GAGES 1998 7 3 6 0   0.0", "GAGES 1998 7 3 6 0 0.0 1.0")}},
                     {named + "Data line no. 2 begins with the number \"1.0\" where its type word belongs: "
                              "the line before holds more values than the 1 gages that NRGAG gives."}),
            // A COORD line past NRGAG's count was read as a data line whose
            // date could not be read ("the day \"B\" is not a number").
            leftover("more COORD lines than gauges",
                     {{pre, whole(head + "NRPDS 2\n" + coord +
                                  "COORD 15.0 15.0 B\nGAGES 1998 7 3 6 0 0.0\nGAGES 1998 7 3 18 0 24.0\n")}},
                     {named + "Data line no. 1 is a COORD line: the event holds more COORD lines than the 1 "
                              "gages that NRGAG gives."}),
            leftover("COORD line of radar grids",
                     {{pre, whole("EVENT radar\nNRGAG FILES\nNRPDS 2\n" + coord +
                                  "RADAR 1998 7 3 6 0 r.asc\nRADAR 1998 7 3 18 0 r.asc\n")},
                      {"r.asc", radar("0", "0", "100")}},
                     {"Error: precipitation file longterm.pre, event 1 (\"radar\"): Data line no. 1 is a COORD "
                      "line: radar grid files take no COORD lines."}),
            leftover(
                "fewer values than gauges",
                {{pre, whole("EVENT a day of drizzle on the third day\nNRGAG 2\nNRPDS 2\n" + coord +
                             "COORD 15.0 15.0 B\nGAGES 1998 7 3 6 0 0.0\nGAGES 1998 7 3 18 0 24.0 20.0\n")}},
                {named + "On line no. 1 the value \"GAGES\" of gage 2 is not a number: the line holds fewer "
                         "values than the 2 gages that NRGAG gives."}),
            // A data line past the count that NRPDS gives, or a value past the
            // gauges on the last line, would be passed over with its rain on
            // the way to the next EVENT.
            leftover("data line past NRPDS",
                     {{pre, replaced("GAGES 1998 7 3 6 0   0.0\n", "GAGES 1998 7 3 6 0   0.0\nGAGES 1998 7 3 6 0   0.0\n")}},
                     {named + "A data line (\"GAGES\") follows the 2 data lines that NRPDS gives: NRPDS must count "
                              "every data line of the event."}),
            // An event short of its lines read the next EVENT as a data line
            // ("the year \"second\" is not a number").
            leftover("event short of NRPDS",
                     {{pre, whole("EVENT first\nNRGAG 1\nNRPDS 3\n" + coord +
                                  "GAGES 1998 7 2 6 0 0.0\nGAGES 1998 7 2 12 0 12.0\nEVENT second\nNRGAG 1\n"
                                  "NRPDS 2\n" +
                                  coord + "GAGES 1998 7 3 6 0 0.0\nGAGES 1998 7 3 18 0 12.0\n")}},
                     "Error: precipitation file longterm.pre, event 1 (\"first\"): Data line no. 3 is the EVENT "
                     "word of the next event: this one holds 2 of the 3 data lines that NRPDS gives."),
            leftover("radar line past NRPDS",
                     {{pre, whole(radar_event + "RADAR 1998 7 3 20 0 r.asc\n")},
                      {"r.asc", radar("0", "0", "100")}},
                     {"Error: precipitation file longterm.pre, event 1 (\"radar\"): A data line (\"RADAR\") "
                      "follows the 2 data lines that NRPDS gives: NRPDS must count every data line of the "
                      "event."}),
            // A word after a radar grid's name was passed over, and a line
            // without a name stopped only when the run opened "" with
            // neither the file nor the line named.
            leftover("word after a radar grid's name",
                     {{pre, whole("EVENT radar\nNRGAG FILES\nNRPDS 2\nRADAR 1998 7 3 6 0 r.asc\n"
                                  "RADAR 1998 7 3 18 0 r.asc 5.0\n")},
                      {"r.asc", radar("0", "0", "100")}},
                     {"Error: precipitation file longterm.pre, event 1 (\"radar\"): Line no. 2 holds \"5.0\" "
                      "after the radar grid file r.asc: a RADAR line names one file (quote a name with "
                      "blanks)."}),
            leftover("radar line without a grid",
                     {{pre, whole("EVENT radar\nNRGAG FILES\nNRPDS 2\nRADAR 1998 7 3 6 0 r.asc\n"
                                  "RADAR 1998 7 3 18 0\n")},
                      {"r.asc", radar("0", "0", "100")}},
                     {"Error: precipitation file longterm.pre, event 1 (\"radar\"): Line no. 2 names no radar "
                      "grid file."}),
            leftover("more values than gauges on the last line",
                     {{pre, replaced("GAGES 1998 7 3 18 0  24.0", "GAGES 1998 7 3 18 0  24.0 5.0")}},
                     {named + "The number \"5.0\" follows the last data line: the line holds more values than "
                              "the 1 gages that NRGAG gives."}),
            // Gauges far from the watershed (coordinates of another system):
            // the nearest-gauge search's own lines named neither the file nor
            // the event.
            leftover("gauges 900 km away with RAIN_THIESSEN",
                     {{"longterm.prj", replaced("PRECIP_FILE", "RAIN_THIESSEN\nPRECIP_FILE")},
                      {pre, whole("EVENT far\nNRGAG 2\nNRPDS 2\nCOORD 950000 45 A\nCOORD 960000 45 B\n"
                                         "RATES 1998 7 3 6 0 2.0 2.0\nRATES 1998 7 3 18 0 0 0\n")}},
                     {"Error: precipitation file longterm.pre, event 1: a cell of the watershed lies more than "
                      "900 km from every rain gage; check the COORD lines."}),
            // Inverse distance took the same gauges without a word and
            // rained their average on the watershed (exit 0); gauges 1e160 m
            // off gave weights of 0 and a rate that is no number.
            leftover("gauges 900 km away with inverse distance",
                     {{pre, whole("EVENT far\nNRGAG 2\nNRPDS 2\nCOORD 950000 45 A\nCOORD 960000 45 B\n"
                                  "RATES 1998 7 3 6 0 2.0 2.0\nRATES 1998 7 3 18 0 0 0\n")}},
                     {"Error: precipitation file longterm.pre, event 1: a cell of the watershed lies more than "
                      "900 km from every rain gage; check the COORD lines."}),
            leftover("gauges 1e160 m away with inverse distance",
                     {{pre, whole("EVENT e\nNRGAG 2\nNRPDS 2\nCOORD 1e160 45.0 A\nCOORD 1e160 15.0 B\n"
                                  "GAGES 1998 7 3 6 0 0 0\nGAGES 1998 7 3 7 0 1 2\n")}},
                     {"Error: precipitation file longterm.pre, event 1: a cell of the watershed lies more than "
                      "900 km from every rain gage; check the COORD lines."}),
            // One gauge within reach is enough; a single gauge's coordinates
            // choose nothing, under either rule.
            {"one gauge near, one 900 km away, with inverse distance",
             "longterm",
             "longterm.prj",
             {{pre, whole("EVENT far\nNRGAG 2\nNRPDS 2\nCOORD 45 45 A\nCOORD 950000 45 B\n"
                          "RATES 1998 7 3 6 0 2.0 2.0\nRATES 1998 7 3 18 0 0 0\n")}},
             {"Running...."},
             0},
            {"a single gauge 900 km away",
             "longterm",
             "longterm.prj",
             {{pre, whole("EVENT far\nNRGAG 1\nNRPDS 2\nCOORD 950000 45 A\n"
                          "RATES 1998 7 3 6 0 2.0\nRATES 1998 7 3 18 0 0\n")}},
             {"Running...."},
             0},
            // Radar grids that miss the watershed: the mapping's own line, then
            // the file, the cell and the grid's extent.
            leftover("radar grid far away",
                     {{pre, whole(radar_event)}, {"r.asc", radar("100000", "100000", "100")}},
                     {"Error: radar grid r.asc does not cover model cell 1 (row 1, column 1; centre x 15, y "
                      "75): the grid spans x 100000 to 100200 and y 100000 to 100200"}),
            leftover("radar cells too small", {{pre, whole(radar_event)}, {"r.asc", radar("0", "0", "1e-9")}},
                     {"Error: radar grid r.asc does not cover model cell 1 (row 1, column 1; centre x 15, y "
                      "75): the grid spans x 0 to 2e-09 and y 0 to 2e-09"}),
        },
        refusal_checks{{}});
}

// A negative depth or rate is refused as the file is read, before the run
// starts, naming the file, the event, the line and the gauge after the
// file's own two lines.
TEST(PrecipLeftovers, NegativeValuesStopBeforeTheRunNamingTheLine)
{
    const std::string pre = "longterm.pre";
    const std::string head = "EVENT a day of drizzle on the third day\nNRGAG 1\nNRPDS 2\nCOORD 45.0 45.0 A\n";
    const std::string named =
        "Error: precipitation file longterm.pre, event 1 (\"a day of drizzle on the third day\"): ";
    expect_variants({
        leftover("negative depth", {{pre, replaced("GAGES 1998 7 3 18 0  24.0", "GAGES 1998 7 3 18 0  -24.0")}},
                 "You have a negative precip value for gage 1, rain period 1\n"
                 "Check your rainfall inputs for event 1 \n" +
                     named + "On line no. 2 the value -24.0 of gage 1 is negative."),
        leftover("negative rate",
                 {{pre, whole(head + "RATES 1998 7 3 6 0 -2.0\nRATES 1998 7 3 18 0 0.0\n")}},
                 "You have a negative precip value for gage 1, rain period 1\n"
                 "Check your rainfall inputs for event 1 \n" +
                     named + "On line no. 1 the value -2.0 of gage 1 is negative."),
        // A missing first reading given as -9999 brought 10,009 mm of rain.
        leftover("negative accumulation",
                 {{pre, whole(head + "ACCUM 1998 7 3 6 0 -9999\nACCUM 1998 7 3 18 0 10.0\n")}},
                 "You have a negative precip value for gage 1, rain period 1\n"
                 "Check your rainfall inputs for event 1 \n" +
                     named + "On line no. 1 the value -9999 of gage 1 is negative."),
    });
}

// Gage values too large for the arithmetic stop the run naming the file and
// the period: a depth of 1e307 mm in a minute gave a rain rate that is no
// number, reported as "A non-real number for water depth has been detected
// for overland cell 1 after applying rainfall".
TEST(PrecipLeftovers, RatesThatAreNoNumberStopNamingTheFileAndThePeriod)
{
    const std::string pre = "longterm.pre";
    const std::string named = "Error: precipitation file longterm.pre, event 1: the rain rate of overland cell 1 "
                              "from 1998-07-03 06:00 is not a finite number; check the gage values and the "
                              "COORD lines of the event.";
    expect_variants({
        leftover("a huge depth",
                 {{pre, whole("EVENT e\nNRGAG 1\nNRPDS 3\nCOORD 45.0 45.0 A\nGAGES 1998 7 3 6 0 0\n"
                              "GAGES 1998 7 3 6 1 1e307\nGAGES 1998 7 3 7 0 1\n")}},
                 named),
    },
                    refusal_checks{{"A non-real number for water depth"}});
}

// A file that ends inside an event stops the run naming where it ends (the
// file's own message named neither the file nor the line).
TEST(PrecipLeftovers, FileEndingInsideAnEventNamesWhere)
{
    const std::string pre = "longterm.pre";
    const std::string head = "EVENT cut short\nNRGAG 2\nNRPDS 2\nCOORD 45.0 45.0 A\n";
    const std::string named = "Error: precipitation file longterm.pre, event 1 (\"cut short\"): the file ends within ";
    expect_variants({
        leftover("before NRPDS", {{pre, whole("EVENT cut short\nNRGAG 2\n")}},
                 named + "the event's NRGAG and NRPDS cards."),
        leftover("in a COORD line", {{pre, whole(head + "COORD 15.0")}}, named + "the COORD line of gage 2."),
        leftover("in a date", {{pre, whole(head + "COORD 15.0 15.0 B\nGAGES 1998 7 3")}},
                 named + "data line no. 1 of the 2 that NRPDS gives."),
        leftover("before a value",
                 {{pre, whole(head + "COORD 15.0 15.0 B\nGAGES 1998 7 3 6 0 0 0\nGAGES 1998 7 3 18 0 2.0\n")}},
                 named + "data line no. 2 of the 2 that NRPDS gives, before the value of gage 2."),
    });
}

// A depth on the first GAGES line or a rate on the last RATES line falls in
// no period: the run goes on with the rain of the periods (examples/longterm
// brings 12 mm over its 8,100 m2 by noon, 97.20 m3) and names the value it
// drops, where it was passed over without a word.
TEST(PrecipLeftovers, UnusedValuesAreNamedAndTheRainIsThePeriods)
{
    const std::string pre = "longterm.pre";
    const std::string named =
        "Warning: precipitation file longterm.pre, event 1 (\"a day of drizzle on the third day\"): ";
    const struct {
        const char* label;
        file_edit edit;
        std::string warning;
    } cases[] = {
        {"depth on the first GAGES line",
         {pre, replaced("GAGES 1998 7 3 6 0   0.0", "GAGES 1998 7 3 6 0   5.0")},
         named + "line no. 1 gives gage 1 the depth 5, which is not used: a GAGES value is the depth fallen "
                 "since the line before, and the first line has none before it. Write 0 there."},
        {"rate on the last RATES line",
         {pre, whole("EVENT a day of drizzle on the third day\nNRGAG 2\nNRPDS 2\nCOORD 45.0 45.0 A\n"
                     "COORD 15.0 15.0 B\nRATES 1998 7 3 6 0 2.0 2.0\nRATES 1998 7 3 18 0 0 2.5\n")},
         named + "line no. 2 gives gage 2 the rate 2.5, which is not used: a RATES value holds until the next "
                 "line, and the event's rain ends at its last line. Write 0 there."},
        {"the example's own file", {pre, replaced("GAGES", "GAGES")}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const example_result r = run_example_variant("longterm", "longterm.prj", {c.edit}, {"longterm.sum"});
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string& sum = r.files.at("longterm.sum");
        if (c.warning.empty()) {
            EXPECT_EQ(r.output.find("which is not used"), std::string::npos) << r.output;
        } else {
            EXPECT_NE(r.output.find(c.warning), std::string::npos) << r.output;
            EXPECT_NE(sum.find(c.warning), std::string::npos);
        }
        // 12 mm by noon over the 8,100 m2, the dropped value bringing none.
        const std::size_t at = sum.find("Total amount of precip=");
        ASSERT_NE(at, std::string::npos);
        EXPECT_NEAR(std::stod(sum.substr(at + 23, 40)), 97.20, 0.005);
    }
}
