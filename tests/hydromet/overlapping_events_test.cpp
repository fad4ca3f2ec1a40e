// A long-term run whose next storm begins while the last one still drains:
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

namespace overlapping_events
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

} // namespace overlapping_events

// With and without a START_DATE. With one, the first event was never closed:
// its summary (1,620 m3 of rain, the run's peak of 0.373 m3/s) was missing
// and the second event's was the first in the file.
TEST(OverlappingEvents, AnEventStillDrainingWhenTheNextBeginsHasItsOwnSummary)
{
    using namespace overlapping_events;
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
