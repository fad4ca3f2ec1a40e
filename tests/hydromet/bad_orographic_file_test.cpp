// Variants of the orographic temperature file of examples/mountain
// (ridge.orog, the ridge gauge of station.prj) run through the program. A
// bad header or line, a line out of its hour and a first line that is not
// the weather's first hour stop the run before its first hour with exit
// status 1: the reader's own message, then a line naming the file, the line
// and the cause. A file that ends before the weather is warned about at
// start-up and stops the run at the first hour it lacks. A missing value
// takes the gauge's last one and is told with its line; CR-LF line ends and
// blank lines read as the example. With hourly grids the file is not read.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/example_variant.h"

using namespace torva_test;

namespace
{

const char* const ridge = "ridge.orog";
const std::string orog_error = "Error: orographic temperature file ridge.orog";
const std::string issue = "Have an Issue with the Orographic Temperature!!!\n";
const std::string time_issue = "Have an Issue with the correct time using the Orographic Temperature File\n";

// station.prj with its orographic file edited; the messages in order.
example_variant ridge_variant(const char* label, const text_edit& edit, std::vector<std::string> messages)
{
    return {label, "mountain", "station.prj", {{ridge, edit}}, std::move(messages)};
}

// A data line of the file (line 4 on) refused with its cause.
example_variant bad_line(const char* label, int line, const std::string& text, const std::string& cause)
{
    return ridge_variant(label, on_line(line, whole(text)),
                         {issue, orog_error + ", line " + std::to_string(line) + ": " + cause + "\n"});
}

// The swe maps and summary of a run of station.prj.
const std::vector<std::string> station_outputs = {"station_maps/swe.0001.asc", "station_maps/swe.0005.asc",
                                                  "station_maps/swe.0009.asc", "station_maps/swe.0010.asc"};

} // namespace

TEST(BadOrographicFile, StopsBeforeTheFirstHourNamingTheFileLineAndCause)
{
    const refusal_checks before_the_first_hour = {{"Running...."}};
    expect_variants(
        {
            // Words, non-finite numbers, values out of range, short and long lines.
            bad_line("nan", 6, "1998 6 1 2 nan", "the temperature (deg C) \"nan\" is not finite."),
            bad_line("inf", 7, "1998 6 1 3 -inf", "the temperature (deg C) \"-inf\" is not finite."),
            bad_line("word", 5, "1998 6 1 1 cold", "the temperature (deg C) \"cold\" is not a number."),
            bad_line("short line", 8, "1998 6 1 4",
                     "the temperature (deg C) is missing: the line ends before it."),
            bad_line("value after the last", 8, "1998 6 1 4 -7.0 -6.0",
                     "the line holds \"-6.0\" after its five values."),
            bad_line("80 deg C", 9, "1998 6 1 5 80",
                     "the temperature (deg C) \"80\" is out of range: it must be from -100 to 70."),
            // Not the missing code: that is below -998.
            bad_line("-500 deg C", 9, "1998 6 1 5 -500",
                     "the temperature (deg C) \"-500\" is out of range: it must be from -100 to 70."),
            bad_line("hour 2.5", 6, "1998 6 1 2.5 -7.0", "the hour \"2.5\" is not a whole number."),
            bad_line("month 13", 6, "1998 13 1 2 -7.0",
                     "the month \"13\" is out of range: it must be from 1 to 12."),
            bad_line("31 June", 6, "1998 6 31 2 -7.0", "the day 31 is not a day of month 6 of 1998."),
            ridge_variant("random bytes",
                          on_line(4, whole(std::string("\x7f\x45\x4c\x46\x02\x01\x00\x03\xff", 9))),
                          {issue, orog_error + ", line 4: the year \""}),
            // A missing value takes the gauge's last one: the first line has none.
            bad_line("missing in the first line", 4, "1998 6 1 0 -999",
                     "the temperature of the second gauge is marked missing (\"-999\"), and no earlier line "
                     "gives one to repair it from."),
            // Each line goes with the next weather record, whatever its date:
            // a line left out would give every later hour the gauge's
            // temperature of the hour after.
            bad_line(
                "hours 1 to 3 left out", 5, "1998 6 1 4 -7.0",
                "1998-06-01 hour 4 comes 4 hours after the hour of line 4; the lines must give every hour "
                "in turn, a missing temperature as -999."),
            bad_line(
                "hour given twice", 6, "1998 6 1 1 -7.0",
                "1998-06-01 hour 1 repeats the hour of line 5; the lines must follow each other in time."),
            bad_line("hour back", 9, "1998 6 1 2 -7.0",
                     "1998-06-01 hour 2 comes before the hour of line 8; the lines must follow each other in "
                     "time."),
            // Hours 1 to 12 against the weather's 0 to 11: every hour would
            // have taken the gauge's temperature of the hour after.
            ridge_variant(
                "an hour late",
                [](std::string text) {
                    std::string out = text.substr(0, text.find("1998 6 1 0 "));
                    for (int h = 1; h <= 12; ++h)
                        out += "1998 6 1 " + std::to_string(h) + " -7.0\n";
                    return out;
                },
                {time_issue, orog_error +
                                 ", line 4: the line gives 1998-06-01 hour 1, but the first record of "
                                 "the weather file mountain.hmet gives 1998-06-01 hour 0; the lines "
                                 "must give the hours of the weather records, one line for each record "
                                 "from the first.\n"}),

            // The header.
            ridge_variant("elevation B missing", on_line(2, whole("A 1000.0 B")),
                          {orog_error +
                           ", line 2: the elevation B of the second gauge is missing: the line ends "
                           "before it.\n"}),
            ridge_variant("elevation A a word", on_line(2, whole("A valley B 2000.0")),
                          {orog_error +
                           ", line 2: the elevation A of the weather station \"valley\" is not a "
                           "number.\n"}),
            ridge_variant(
                "elevation B nan", on_line(2, whole("A 1000.0 B nan")),
                {orog_error + ", line 2: the elevation B of the second gauge \"nan\" is not finite.\n"}),
            ridge_variant("value after the elevations", on_line(2, whole("A 1000.0 B 2000.0 3000.0")),
                          {orog_error +
                           ", line 2: the line holds \"3000.0\" after the two elevations and their "
                           "labels.\n"}),
            ridge_variant("equal elevations", on_line(2, whole("A 1000.0 B 1000.0")),
                          {orog_error + ", line 2: the elevations A and B are both 1000 m: two gauges at one "
                                        "elevation give no lapse rate.\n"}),
            ridge_variant("two header lines", whole("Ridge gauge\nA 1000.0 B 2000.0\n"),
                          {orog_error + " ends after line 2: its header is three lines (a title; a word, the "
                                        "elevation A, a word, the elevation B; column heads).\n"}),
            ridge_variant("header only", whole("Ridge gauge\nA 1000.0 B 2000.0\nyear month day hour deg_C\n"),
                          {orog_error + " holds no temperatures after its header.\n"}),
        },
        before_the_first_hour);
}

TEST(BadOrographicFile, AFileThatEndsBeforeTheWeatherStopsTheRunAtTheFirstHourItLacks)
{
    // Hours 0 to 5 of the weather's 0 to 11: told at start-up, refused at 06:00.
    example_variant v = ridge_variant(
        "hours 6 to 11 left out", cut_after("1998 6 1 5 -7.0\n"),
        {"Warning: the orographic temperature file ridge.orog ends at 1998-06-01 hour 5 (line 9), before the "
         "last record of the weather file mountain.hmet (1998-06-01 hour 11): a run that goes past it stops "
         "there.\n",
         "Running....", "opening file station_maps/swe.0006.asc", issue,
         orog_error + " ends after line 9: the weather record of 1998-06-01 hour 6 has no temperature of the "
                      "second gauge.\n"});
    expect_variant(v, {{"opening file station_maps/swe.0007.asc"}});
}

TEST(BadOrographicFile, AMissingTemperatureTakesTheGaugesLastOneAndNamesItsLine)
{
    const example_result plain = run_example_variant("mountain", "station.prj", {}, station_outputs);
    ASSERT_EQ(plain.status, 0) << plain.output;
    std::vector<std::string> keep = station_outputs;
    keep.push_back("station.sum");
    const example_result r =
        run_example_variant("mountain", "station.prj", {{ridge, on_line(9, whole("1998 6 1 5 -999"))}}, keep);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find(issue +
                            "Warning: orographic temperature file ridge.orog, line 9: the temperature of "
                            "the second gauge is marked missing (\"-999\"); its last temperature given, -7 "
                            "deg C (line 8), is taken.\n"),
              std::string::npos)
        << r.output;
    for (const std::string& name : station_outputs) {
        ASSERT_EQ(plain.files.count(name), 1u) << name;
        EXPECT_EQ(r.files.count(name) ? r.files.at(name) : "", plain.files.at(name)) << name;
    }
    EXPECT_NE(
        r.files.at("station.sum").find("The following number of hydromet. data points were repaired:1\n"),
        std::string::npos)
        << r.files.at("station.sum");
}

TEST(BadOrographicFile, CrLfLineEndsAndBlankLinesReadAsTheExample)
{
    const example_result plain = run_example_variant("mountain", "station.prj", {}, station_outputs);
    ASSERT_EQ(plain.status, 0) << plain.output;
    const example_result dos = run_example_variant("mountain", "station.prj",
                                                   {{ridge, crlf_from(1)},
                                                    {ridge, replaced("1998 6 1 3 ", "\r\n  \r\n1998 6 1 3 ")},
                                                    {ridge, appended("\n\n")}},
                                                   station_outputs);
    ASSERT_EQ(dos.status, 0) << dos.output;
    EXPECT_EQ(dos.output.find("Have an Issue"), std::string::npos) << dos.output;
    for (const std::string& name : station_outputs) {
        ASSERT_EQ(plain.files.count(name), 1u) << name;
        EXPECT_EQ(dos.files.count(name) ? dos.files.at(name) : "", plain.files.at(name)) << name;
    }
}

TEST(BadOrographicFile, WithHourlyGridsTheFileIsNotReadAndAWarningSaysSo)
{
    const std::vector<std::string> maps = {"grid_maps/swe.0001.asc", "grid_maps/swe.0003.asc"};
    const example_result plain = run_example_variant("mountain", "grids.prj", {}, maps);
    ASSERT_EQ(plain.status, 0) << plain.output;
    // The header is broken: the file would stop the run if it were read.
    const example_result r = run_example_variant("mountain", "grids.prj",
                                                 {{"grids.prj", appended("HMET_OROG_GAGES    ridge.orog\n")},
                                                  {ridge, on_line(2, whole("A 1000.0 B"))}},
                                                 maps);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(
        r.output.find("Warning: HMET_OROG_GAGES is given without station weather (HMET_KTR, HMET_SAMSON or "
                      "HMET_SURFAWAYS): the file is not read and no temperature is corrected for "
                      "elevation.\n"),
        std::string::npos)
        << r.output;
    EXPECT_EQ(r.output.find("orographic temperature file"), std::string::npos) << r.output;
    for (const std::string& name : maps) {
        ASSERT_EQ(plain.files.count(name), 1u) << name;
        EXPECT_EQ(r.files.count(name) ? r.files.at(name) : "", plain.files.at(name)) << name;
    }
}
