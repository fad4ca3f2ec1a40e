// Bad variants of the hourly weather file of examples/longterm run through
// the program: each stops before its first hour with exit status 1 and a
// line naming the file, the line and the cause. A weather file with CR-LF
// line ends runs as the example does.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "support/example_copy.h"
#include "support/example_variant.h"
#include "support/test_support.h"

using namespace torva_test;

namespace
{

const char* const weather = "longterm.hmet";

// The example with its weather file edited.
example_variant weather_variant(const char* label, const text_edit& edit, std::string message)
{
    return {label, "longterm", "longterm.prj", {{weather, edit}}, {std::move(message)}};
}

} // namespace

TEST(BadWeatherFile, StopsWithStatusOneNamingTheFileLineAndCause)
{
    const std::string file = std::string("Error: hydrometeorological file ") + weather;
    const refusal_checks before_the_first_hour = {{"End of meteorology data reached"}};
    expect_variants(
        {
            // An empty file gave no hour and ended the run with exit 0.
            weather_variant("empty", whole(""), file + " holds no records."),
            weather_variant("blank lines only", whole("\n  \n\n"), file + " holds no records."),

            // Words, non-finite and out-of-range numbers, short lines.
            weather_variant("word", on_line(3, whole("1998 7 1 2 high 20 2 10 86 0.0 0.0")),
                            file + ", line 3: the pressure (inches of mercury) \"high\" is not a number."),
            weather_variant("nan", on_line(4, whole("1998 7 1 3 29.92 20 2 10 86 nan 0.0")),
                            file + ", line 4: the direct radiation \"nan\" is not finite."),
            weather_variant("inf", on_line(4, whole("1998 7 1 3 29.92 20 2 10 86 0.0 -inf")),
                            file + ", line 4: the global radiation \"-inf\" is not finite."),
            weather_variant("month 13", on_line(2, whole("1998 13 1 1 29.92 20 2 10 86 0.0 0.0")),
                            file + ", line 2: the month \"13\" is out of range: it must be from 1 to 12."),
            weather_variant("31 June", on_line(1, whole("1998 6 31 23 29.92 20 2 10 86 0.0 0.0")),
                            file + ", line 1: the day 31 is not a day of month 6 of 1998."),
            weather_variant("short line", on_line(5, whole("1998 7 1 4 29.92 20 2 10 86 0.0")),
                            file + ", line 5: the global radiation is missing: the line ends before it."),
            weather_variant("value after the last",
                            on_line(5, whole("1998 7 1 4 29.92 20 2 10 86 0.0 0.0 7")),
                            file + ", line 5: the line holds \"7\" after its eleven values."),
            weather_variant(
                "humidity -20", on_line(6, whole("1998 7 1 5 29.92 -20 2 10 86 0.0 0.0")),
                file +
                    ", line 6: the relative humidity (%) \"-20\" is out of range: it must be from 0 to 100."),
            weather_variant(
                "humidity 500", on_line(6, whole("1998 7 1 5 29.92 500 2 10 86 0.0 0.0")),
                file +
                    ", line 6: the relative humidity (%) \"500\" is out of range: it must be from 0 to 100."),
            weather_variant(
                "sky cover 11", on_line(6, whole("1998 7 1 5 29.92 20 11 10 86 0.0 0.0")),
                file + ", line 6: the sky cover (tenths) \"11\" is out of range: it must be from 0 to 10."),
            // A missing value takes the last one given (of its hour of the
            // day for radiation, humidity and temperature): before the first
            // there is none, and 0 deg F would have been taken.
            weather_variant("temperature missing in the first hour",
                            on_line(1, whole("1998 7 1 0 29.92 20 2 10 999 0.0 0.0")),
                            file + ", line 1: the temperature (deg F) is marked missing (\"999\"), and no earlier "
                                   "record gives one at hour 0 to repair it from."),
            weather_variant("humidity missing at the first 05:00",
                            on_line(6, whole("1998 7 1 5 29.92 999 2 10 86 0.0 0.0")),
                            file + ", line 6: the relative humidity (%) is marked missing (\"999\"), and no "
                                   "earlier record gives one at hour 5 to repair it from."),
            weather_variant("global radiation missing at the first noon",
                            on_line(13, whole("1998 7 1 12 29.92 20 2 10 86 0.0 10000")),
                            file + ", line 13: the global radiation is marked missing (\"10000\"), and no "
                                   "earlier record gives one at hour 12 to repair it from."),
            weather_variant("pressure missing in the first record",
                            on_line(1, whole("1998 7 1 0 999 20 2 10 86 0.0 0.0")),
                            file + ", line 1: the pressure (inches of mercury) is marked missing (\"999\"), and "
                                   "no earlier record gives one to repair it from."),
            weather_variant("random bytes",
                            whole(std::string("\x7f\x45\x4c\x46\x02\x01\x00\x03\xff\xfe\n\x01\x02", 13)),
                            file + ", line 1: the year"),

            // A missing hour: the hourly step takes the next record whatever
            // its date, so every later hour's weather would come early.
            weather_variant("hours 5 to 7 missing", on_line(6, whole("1998 7 1 8 29.92 20 2 10 86 0.0 0.0")),
                            file + ", line 6: the record of 1998-07-01 hour 8 comes 4 hours after the record of "
                                   "line 5; the records must give every hour in turn, a missing value marked as "
                                   "missing."),
            // Midnight as hour 24 of the day before is the hour after 23.
            {"midnight as hour 24",
             "longterm",
             "longterm.prj",
             {{weather, on_line(25, whole("1998 7 1 24 29.92 20 2 10 86 0.0 0.0"))}},
             {"finished event"},
             0},
            // Records out of order, or an hour given twice.
            weather_variant("hour given twice", on_line(4, whole("1998 7 1 2 29.92 20 2 10 86 0.0 0.0")),
                            file + ", line 4: the record of 1998-07-01 hour 2 repeats the time of the record "
                                   "of line 3; the records must follow each other in time."),
            weather_variant(
                "hour back", on_line(10, whole("1998 7 1 5 29.92 20 2 10 86 0.0 0.0")),
                file + ", line 10: the record of 1998-07-01 hour 5 comes before the record of line 9"),
            // The format's own message stays before the line that names the file.
            {"word for the wind speed",
             "longterm",
             "longterm.prj",
             {{weather, on_line(2, whole("1998 7 1 1 29.92 20 2 ten 86 0 0"))}},
             {"Error: Problem encountered in hmet_KTR file, line 2, near parameter 8\n\n"
              "Make sure your file is in the correct format",
              file + ", line 2: the wind speed (knots) \"ten\" is not a number.\n"}},
        },
        before_the_first_hour);
}

TEST(BadWeatherFile, CrLfLineEndsRunAsTheExampleDoes)
{
    const std::vector<std::string> outputs = {"longterm.otl", "evap_out"};
    const example_result plain = run_example_variant("longterm", "longterm.prj", {}, outputs);
    const example_result dos =
        run_example_variant("longterm", "longterm.prj", {{weather, crlf_from(1)}}, outputs);
    ASSERT_EQ(plain.status, 0) << plain.output;
    ASSERT_EQ(dos.status, 0) << dos.output;
    for (const std::string& name : outputs) {
        ASSERT_EQ(plain.files.count(name), 1u) << name;
        EXPECT_FALSE(plain.files.at(name).empty()) << name;
        EXPECT_EQ(dos.files.count(name) ? dos.files.at(name) : "", plain.files.at(name)) << name;
    }
}

TEST(BadWeatherFile, AMissingValueTakesTheLastOneGiven)
{
    // Day 2: the temperature at 00:00 and the wind at 01:00 are missing.
    // The temperature takes day 1's 00:00 value, the wind the 00:00 record's.
    const example_result r = run_example_variant(
        "longterm", "longterm.prj",
        {{weather, on_line(25, whole("1998 7 2 0 29.92 20 2 10 999 0.0 0.0"))},
         {weather, on_line(26, whole("1998 7 2 1 29.92 20 2 999 86 0.0 0.0"))}},
        {"evap_out", "longterm.sum"});
    ASSERT_EQ(r.status, 0) << r.output;
    const example_result plain = run_example_variant("longterm", "longterm.prj", {}, {"evap_out"});
    ASSERT_EQ(plain.status, 0) << plain.output;
    EXPECT_EQ(r.files.at("evap_out"), plain.files.at("evap_out"));
    EXPECT_NE(r.files.at("longterm.sum").find("The following number of hydromet. data points were repaired:2\n"),
              std::string::npos)
        << r.files.at("longterm.sum");
}

TEST(BadWeatherFile, AFileEndingBeforeTheEndTimeStillEndsTheRun)
{
    // Two days of the three: the run ends with the data, as the hourly step says.
    const example_result r =
        run_example_variant("longterm", "longterm.prj", {{weather, [](std::string text) {
                                                              std::size_t at = 0;
                                                              for (int k = 0; k < 48; ++k)
                                                                  at = text.find('\n', at) + 1;
                                                              return text.substr(0, at);
                                                          }}});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("End of meteorology data reached.  TORVA terminated\n"), std::string::npos)
        << r.output;
}

// The weather of examples/longterm runs out during its drizzle (hour 23 of
// 3 July), and the drizzle, 100 mm on a 3 x 3 plot whose middle cell lies
// half a metre below the others and whose soil takes 0.0001 cm/h, fills the
// pit: the pond holds far more than 5 % of the rain, and with no weather
// nothing evaporates it. The run ends at the first hour without a record,
// its pond counted on the surface; it ran on without end, no summary
// written.
TEST(BadWeatherFile, APondThatOutlastsTheWeatherEndsTheRunWithIt)
{
    scratch_dir dir("weather_pond");
    std::string out;
    copy_example(std::string(TORVA_EXAMPLES) + "/longterm", dir.path());
    const std::string header = "north: 90.00\nsouth: 0.00\neast: 90.00\nwest: 0.00\nrows: 3\ncols: 3\n";
    write_file(dir.file("longterm.ele"),
               header + "1000.5 1000.5 1000.5\n1000.5 1000.0 1000.5\n1000.5 1000.5 1000.5\n");
    write_file(dir.file("longterm_k.map"),
               header + "0.0001 0.0001 0.0001\n0.0001 0.0001 0.0001\n0.0001 0.0001 0.0001\n");
    std::string rain = read_file(dir.file("longterm.pre"));
    rain.replace(rain.find("18 0  24.0"), 10, "18 0  100.0");
    write_file(dir.file("longterm.pre"), rain);
    std::string project = read_file(dir.file("longterm.prj"));
    const std::size_t end_time = project.find("\nEND_TIME ");
    ASSERT_NE(end_time, std::string::npos);
    project.erase(end_time + 1, project.find('\n', end_time + 1) - end_time);
    write_file(dir.file("longterm.prj"), project + "QUIET\n");
    const int status = run_command("cd '" + dir.path() + "' && OMP_NUM_THREADS=1 timeout 120 '" +
                                       torva_exe() + "' longterm.prj 2>&1",
                                   out);
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find("simulation ended normally; peak flow after last event fell below cutoff value.\n"),
              std::string::npos)
        << out;
    const std::string sum = read_file(dir.file("longterm.sum"));
    const auto value = [&sum](const std::string& label) {
        const std::size_t at = sum.find(label);
        EXPECT_NE(at, std::string::npos) << label;
        return at == std::string::npos ? NAN : std::strtod(sum.c_str() + at + label.size(), nullptr);
    };
    // 100 mm over 8,100 m2.
    EXPECT_NEAR(value("Total amount of precip="), 810.0, 0.005);
    EXPECT_GT(value("Final volume on surface="), 0.05 * 810.0);
    EXPECT_LT(std::fabs(value("Overall mass balance error =")), 1e-4);
}

TEST(BadWeatherFile, AnEventAfterTheLastRecordIsNamedInAWarning)
{
    // The weather of examples/snowmelt ends at 1 June 1998, hour 23; an
    // event of 5 mm on 3 June is never read (the run ends with its weather),
    // and its rain was dropped without a word.
    const std::string later = "EVENT after the weather\nNRGAG 1\nNRPDS 2\nCOORD 45.0 45.0 \"Gauge A\"\n"
                              "ACCUM 1998 6 3 18 0  0.0\nACCUM 1998 6 3 18 30 5.0\n";
    const example_result r = run_example_variant("snowmelt", "snowmelt.prj", {{"snowmelt.pre", appended(later)}});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("Warning: file snowmelt.pre: rain event 2 starts at 1998-06-03 18:00, after the last "
                            "record of the weather file snowmelt.hmet (1998-06-01 hour 23): the run ends with its "
                            "weather, and the rain of 1 event from it on does not fall.\n"),
              std::string::npos)
        << r.output;
    // With END_TIME before the event the run never reaches it: no warning.
    const example_result ended = run_example_variant(
        "snowmelt", "snowmelt.prj",
        {{"snowmelt.pre", appended(later)}, {"snowmelt.prj", appended("END_TIME 1998 06 01 23 00\n")}});
    EXPECT_EQ(ended.status, 0) << ended.output;
    EXPECT_EQ(ended.output.find("Warning: file snowmelt.pre"), std::string::npos) << ended.output;
}
