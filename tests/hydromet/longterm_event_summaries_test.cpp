// The event summaries of a long-term run: one for each event it ran, each
// with its own rain. examples/soilwater rains 20 mm/h from 06:00 to 07:00
// on 1 June: 20 mm x 8,100 m2 = 162 m3.
//
// A run whose next storm begins while the last one still drains:
// examples/soilwater (9 cells of 900 m2) under 200 mm/h from 06:00 to
// 07:00, 100 mm/h from 07:10 to 07:40 and 20 mm/h from 18:00 to 18:30 on
// the third day. The outlet still runs at 07:10, so the first event is
// closed when the second begins: each event has its summary with its own
// rain, 200 mm x 8,100 m2 = 1,620 m3, 50 mm = 405 m3 and 10 mm = 81 m3.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/example_variant.h"
#include "support/test_support.h"

using namespace torva_test;

namespace event_summaries
{

const char* storms = "EVENT first\nNRGAG 1\nNRPDS 2\nCOORD 45.0 45.0 \"Gauge A\"\n"
                     "RATES 1998 6 1 6 0 200.0\nRATES 1998 6 1 7 0 0.0\n"
                     "EVENT second, while the first drains\nNRGAG 1\nNRPDS 2\nCOORD 45.0 45.0 \"Gauge A\"\n"
                     "RATES 1998 6 1 7 10 100.0\nRATES 1998 6 1 7 40 0.0\n"
                     "EVENT third\nNRGAG 1\nNRPDS 2\nCOORD 45.0 45.0 \"Gauge A\"\n"
                     "RATES 1998 6 3 18 0 20.0\nRATES 1998 6 3 18 30 0.0\n";

// The value after each occurrence of the label, in order.
std::vector<double> values_after(const std::string& text, const std::string& label)
{
    std::vector<double> v;
    for (std::size_t at = text.find(label); at != std::string::npos; at = text.find(label, at + 1))
        v.push_back(std::strtod(text.c_str() + at + label.size(), nullptr));
    return v;
}

} // namespace event_summaries

// With and without a START_DATE. With one, the first event was never closed:
// its summary (1,620 m3 of rain, the run's peak of 0.373 m3/s) was missing
// and the second event's was the first in the file.
TEST(LongTermEventSummaries, AnEventStillDrainingWhenTheNextBeginsHasItsOwnSummary)
{
    using namespace event_summaries;
    const file_edits with_start = {{"soilwater.pre", whole(storms)}};
    const file_edits without_start = {{"soilwater.pre", whole(storms)},
                                      {"soilwater.prj", drop_card("START_DATE")},
                                      {"soilwater.prj", drop_card("START_TIME")}};
    for (const file_edits& edits : {with_start, without_start}) {
        const example_result r = run_example_variant("soilwater", "soilwater.prj", edits, {"soilwater.sum"});
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string& sum = r.files.at("soilwater.sum");
        for (int k = 1; k <= 3; ++k)
            EXPECT_NE(sum.find("SIMULATION SUMMARY- EVENT " + std::to_string(k) + "\n"), std::string::npos)
                << "event " << k << "\n"
                << sum;
        const std::vector<double> rain = values_after(sum, "volume of rainfall to overland:");
        ASSERT_EQ(rain.size(), 3u) << sum;
        EXPECT_NEAR(rain[0], 1620.0, 0.05);
        EXPECT_NEAR(rain[1], 405.0, 0.05);
        EXPECT_NEAR(rain[2], 81.0, 0.05);
        EXPECT_NEAR(values_after(sum, "Total amount of precip=").at(0), 2106.0, 0.005);
        EXPECT_NE(sum.find("Event began on 06/01/1998 at 06:00"), std::string::npos) << sum;
        EXPECT_GT(values_after(sum, "Event peak discharge (cubic meters per second):").at(0), 0.3);
    }
}

// END_TIME stops the run; an event still open there is closed with the rain
// it had. Between the events (no event open) it closed the first event a
// second time, its 162 m3 of rain summarised twice; before the first event
// it wrote a summary of an "EVENT 0" that began at Julian date 0 with a
// mass conservation error of -100 percent (exit 0 both). At a storm's start
// the step that ended the run read the storm and closed it without rain, a
// summary of an event that a run continued from there has in full.
TEST(LongTermEventSummaries, EndTimeClosesOnlyAnEventThatIsOpen)
{
    using namespace event_summaries;
    const struct {
        const char* end_time;
        std::vector<double> rain; // of each event summary
    } cases[] = {
        {"1998 06 01 05 00", {}},      // before the first storm
        {"1998 06 01 06 30", {81.0}},  // half of it
        {"1998 06 02 00 00", {162.0}}, // between the first and the second
        {"1998 06 02 12 00", {162.0}}, // at the second's start: no empty summary of it
    };
    for (const auto& c : cases) {
        const example_result r =
            run_example_variant("soilwater", "soilwater.prj",
                                {{"soilwater.prj", appended(std::string("END_TIME ") + c.end_time + "\n")}},
                                {"soilwater.sum"});
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string& sum = r.files.at("soilwater.sum");
        const std::vector<double> rain = values_after(sum, "volume of rainfall to overland:");
        ASSERT_EQ(rain.size(), c.rain.size()) << c.end_time << "\n" << sum;
        for (std::size_t k = 0; k < rain.size(); ++k)
            EXPECT_NEAR(rain[k], c.rain[k], 0.05) << c.end_time;
        EXPECT_EQ(values_after(sum, "SIMULATION SUMMARY- EVENT ").size(), c.rain.size()) << c.end_time;
        double total = 0.0;
        for (double v : c.rain)
            total += v;
        EXPECT_NEAR(values_after(sum, "Total amount of precip=").at(0), total, 0.005) << c.end_time;
    }
}

// Uniform rain in a long-term run is an event as a file's storm is: it ends
// when the outlet has receded and has its summary. examples/snowmelt under
// 10 mm/h for 30 minutes in place of its file: 5 mm x 8,100 m2 = 40.5 m3.
// The event was left open once its rain ended, so the run wrote no event
// summary at all (exit 0), or, with an END_TIME, one at that date.
TEST(LongTermEventSummaries, UniformRainIsAnEventWithItsSummary)
{
    using namespace event_summaries;
    for (const char* end : {"", "END_TIME 1998 06 01 10 00\n"}) {
        const example_result r = run_example_variant(
            "snowmelt", "snowmelt.prj",
            {{"snowmelt.prj", drop_card("PRECIP_FILE")},
             {"snowmelt.prj", appended(std::string("PRECIP_UNIF\nRAIN_INTENSITY 10\nRAIN_DURATION 30\n") + end)}},
            {"snowmelt.sum"});
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string& sum = r.files.at("snowmelt.sum");
        const std::vector<double> rain = values_after(sum, "volume of rainfall to overland:");
        ASSERT_EQ(rain.size(), 1u) << end << "\n" << sum;
        EXPECT_NEAR(rain[0], 40.5, 0.05);
        // It began at the run's start, 1 June 1998 00:00.
        EXPECT_NEAR(values_after(sum, "Event began on strict Julian date:").at(0), 2450965.5, 1e-6) << sum;
        EXPECT_NEAR(values_after(sum, "mass conservation error:").at(0), 0.0, 1e-4) << sum;
    }
}

// Weather that runs out while an event other than the file's last is under
// way ends the run there (the events after it were named at start-up); the
// event is closed with its summary. examples/soilwater on a slow soil (0.01
// cm/h) under 60 mm/h, its weather cut after 13:00 on 2 June, when the second
// storm's runoff still flows: 60 mm x 8,100 m2 = 486 m3 in each of the two
// storms. The second storm's summary was never written (exit 0).
TEST(LongTermEventSummaries, WeatherEndingDuringAnEventClosesIt)
{
    using namespace event_summaries;
    std::string storms = read_file(std::string(TORVA_EXAMPLES) + "/soilwater/soilwater.pre");
    for (std::size_t at = storms.find(" 20.0\n"); at != std::string::npos; at = storms.find(" 20.0\n"))
        storms.replace(at, 6, " 60.0\n");
    const example_result r =
        run_example_variant("soilwater", "soilwater.prj",
                            {{"soilwater.cmt", replaced(" 2.0 11.0 0.42", " 0.01 11.0 0.42")},
                             {"soilwater.pre", whole(storms)},
                             {"soilwater.hmet", cut_after("1998 6 2 13 29.92 50 2 5 83 579.6 772.7\n")}},
                            {"soilwater.sum"});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("End of meteorology data reached.  TORVA terminated\n"), std::string::npos);
    const std::string& sum = r.files.at("soilwater.sum");
    const std::vector<double> rain = values_after(sum, "volume of rainfall to overland:");
    ASSERT_EQ(rain.size(), 2u) << sum;
    EXPECT_NEAR(rain[0], 486.0, 0.05);
    EXPECT_NEAR(rain[1], 486.0, 0.05);
    EXPECT_NEAR(values_after(sum, "Total amount of precip=").at(0), 972.0, 0.005);
    // It closed at 13:00 on 2 June, with the weather.
    EXPECT_NEAR(values_after(sum, "Event ended on strict Julian date:").at(1), 2450967.0 + 1.0 / 24.0, 1e-6);
    for (double e : values_after(sum, "mass conservation error:"))
        EXPECT_NEAR(e, 0.0, 1e-4);
}

// A storm that begins within the step in which the one before ends:
// examples/soilwater under 20 mm/h from 06:00 to 07:03 and 60 mm/h from
// 07:04 to 07:34, 21 mm x 8,100 m2 = 170.1 m3 and 30 mm = 243 m3. On
// 10-minute steps the step at 07:10 still rained when the second storm fell
// due, and the step after it was past its start: the second storm was never
// read, its 243 m3 lost (exit 0). On 2-minute overland steps over 1-minute
// base steps the first storm's last minute waited for the overland step at
// 07:04, where the second storm closed the first without it: 16.2 m3 and
// 56.7 m3 in the summaries. Stopped by END_TIME at 07:05 the run has the
// second storm's first minute too: 22 mm = 178.2 m3. Stopped at 07:20 on
// 10-minute steps, where the second storm is first read (the step at 07:10
// still rained), it has the second storm's rain up to 07:20: 16 mm = 129.6
// m3, 299.7 m3 in all (170.1 m3 before, exit 0).
TEST(LongTermEventSummaries, AStormBeginningInTheStepTheLastEndsHasItsRain)
{
    using namespace event_summaries;
    const char* close_storms = "EVENT first\nNRGAG 1\nNRPDS 2\nCOORD 45.0 45.0 \"Gauge A\"\n"
                               "RATES 1998 6 1 6 0 20.0\nRATES 1998 6 1 7 3 0.0\n"
                               "EVENT second, a minute later\nNRGAG 1\nNRPDS 2\nCOORD 45.0 45.0 \"Gauge A\"\n"
                               "RATES 1998 6 1 7 4 60.0\nRATES 1998 6 1 7 34 0.0\n";
    const struct {
        const char* cards;
        std::vector<double> rain; // of each event summary; none: not checked
        double total;
    } cases[] = {
        {"TIMESTEP 600\nEND_TIME 1998 06 02 00 00\n", {170.1, 243.0}, 413.1},
        {"TIMESTEP 120\nST_TIME_STEP 60\nEND_TIME 1998 06 02 00 00\n", {170.1, 243.0}, 413.1},
        {"TIMESTEP 120\nST_TIME_STEP 60\nEND_TIME 1998 06 01 07 05\n", {}, 178.2},
        {"TIMESTEP 600\nEND_TIME 1998 06 01 07 20\n", {170.1, 129.6}, 299.7},
    };
    for (const auto& c : cases) {
        const example_result r = run_example_variant("soilwater", "soilwater.prj",
                                                     {{"soilwater.pre", whole(close_storms)},
                                                      {"soilwater.prj", drop_card("TIMESTEP")},
                                                      {"soilwater.prj", appended(c.cards)}},
                                                     {"soilwater.sum"});
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string& sum = r.files.at("soilwater.sum");
        if (!c.rain.empty()) {
            const std::vector<double> rain = values_after(sum, "volume of rainfall to overland:");
            ASSERT_EQ(rain.size(), c.rain.size()) << c.cards << sum;
            for (std::size_t k = 0; k < rain.size(); ++k)
                EXPECT_NEAR(rain[k], c.rain[k], 0.05) << c.cards;
        }
        EXPECT_NEAR(values_after(sum, "Total amount of precip=").at(0), c.total, 0.005) << c.cards;
        EXPECT_NEAR(values_after(sum, "Overall mass balance error =").at(0), 0.0, 1e-6) << c.cards;
    }
}

// Without a START_DATE the run starts with its weather. A storm that begins
// before it was never due: no storm of the file was read and the run ended
// with no rain at all (exit 0). It is now checked against the weather's
// first hour, as every storm is, and stops the run.
TEST(LongTermEventSummaries, AStormBeforeTheWeatherStopsARunWithoutStartDate)
{
    using namespace event_summaries;
    const std::string early = std::string("EVENT before the weather\nNRGAG 1\nNRPDS 2\nCOORD 45.0 45.0 \"Gauge A\"\n"
                                          "RATES 1998 5 31 22 0 20.0\nRATES 1998 6 1 1 0 0.0\n") +
                              storms;
    const example_result r = run_example_variant("soilwater", "soilwater.prj",
                                                 {{"soilwater.pre", whole(early)},
                                                  {"soilwater.prj", drop_card("START_DATE")},
                                                  {"soilwater.prj", drop_card("START_TIME")}},
                                                 {});
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("Raingage data starts on hour 22 day 31 month 5 in year 1998\n"
                            "while the hmet data begins on hour 23 day 31 of month 5 in year 1998\n"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("Error: TORVA failed on date check for precip event 1\n"), std::string::npos);
}
