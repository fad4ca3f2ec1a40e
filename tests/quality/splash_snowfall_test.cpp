// Precipitation that falls as snow reaches the pack, not the ground: it
// splashes no soil. Splash took the rate of the rain step whatever became of
// it, so on the snowmelt plot under a storm of 60 mm/h that turned to snow
// in its second hour, with its first hour's runoff still on the land, the
// snow eroded 1.1 % more soil (0.02331335 m3 of the first class where the
// hour of rain alone eroded 0.02305474 m3).
#include <gtest/gtest.h>

#include <string>

#include "support/example_variant.h"
#include "support/test_support.h"

using namespace torva_test;

namespace
{

// Air at 41 F for hours 0 and 1 of the day, 20 F after: the rain of the
// first hour falls as rain, that of the second as snow.
std::string cold_after_the_first_hour()
{
    std::string text;
    for (int h = 0; h < 24; ++h)
        text += "1998 6 1 " + std::to_string(h) + " 29.92 50 5 4 " + (h < 2 ? "41" : "20") + " 0.0 0.0\n";
    return text;
}

std::string storm(double second_hour_mm)
{
    return "EVENT a storm\nNRGAG 1\nNRPDS 3\nCOORD 45.0 45.0 \"Gauge A\"\n"
           "ACCUM 1998 6 1 0 0 0.0\nACCUM 1998 6 1 1 0 60.0\nACCUM 1998 6 1 2 0 " +
           std::to_string(60.0 + second_hour_mm) + "\n";
}

// The sediment classes and erosion table of examples/erosion, with its
// first soil alone.
const char* const erosion_tables =
    "TORVA_INDEX_MAP_TABLES\n"
    "INDEX_MAP soil.idx Soils\n"
    "SEDIMENTS\n"
    "NUM_SED 3\n"
    "NAME                                    SG    D(mm)  FB  OUTPUT\n"
    "clay                                    2.65 0.002 0.0 clay.out\n"
    "silt                                    2.65 0.03 0.0 silt.out\n"
    "sand                                    2.65 0.25 0.0 sand.out\n"
    "SOIL_EROSION_PROPS Soils\n"
    "NUM_IDS 1\n"
    "NUM_SED 3\n"
    "ID   DESCRIPTION                                                                        SPLASH  "
    "DETACH_COEF  DETACH_EXP  DETACH_CRIT  SED_K  CLAY  SILT  SAND\n"
    "     1                                                                                60 0.00002 1.0 "
    "0.5 1.0 0.2 0.5 0.3\n";

} // namespace

TEST(SplashSnowfall, SnowOnTheLandSplashesNoSoil)
{
    std::string eroded[2];
    for (int snow = 0; snow < 2; ++snow) {
        const file_edits edits = {
            {"snowmelt.prj", set_card("INIT_SWE_DEPTH", "0.0")},
            {"snowmelt.prj",
             appended("TOT_TIME 180\nMAPPING_TABLE sed.cmt\nSOIL_EROSION 3\nSAND_SIZE 0.0625\n"
                      "WATER_TEMP 20\nSED_POROSITY 0.4\nOUTLET_SED_FLUX snowmelt.sed\n")},
            {"snowmelt.hmet", whole(cold_after_the_first_hour())},
            {"snowmelt.pre", whole(storm(snow ? 60.0 : 0.0))},
            {"sed.cmt", whole(erosion_tables)},
            {"soil.idx", whole("north: 90.00\nsouth: 0.00\neast: 90.00\nwest: 0.00\nrows: 3\ncols: 3\n"
                               "1 1 1\n1 1 1\n1 1 1\n")},
        };
        const example_result r = run_example_variant("snowmelt", "snowmelt.prj", edits, {"snowmelt.sum"});
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string& sum = r.files.at("snowmelt.sum");
        // 60 mm over the 8,100 m2 plot in each hour; the second hour's lies
        // in the pack at the end.
        EXPECT_NEAR(number_after(sum, "Total amount of precip="), snow ? 972.0 : 486.0, 0.005) << sum;
        EXPECT_NEAR(number_after(sum, "Final volume of snow="), snow ? 486.0 : 0.0, 0.005) << sum;
        EXPECT_GT(number_after(sum, "Total sediment 1 eroded from surface:"), 0.005) << sum;
        for (const char* k : {"1", "2", "3"}) {
            const std::string label = std::string("Total sediment ") + k + " eroded from surface:";
            const std::size_t at = sum.find(label);
            ASSERT_NE(at, std::string::npos) << sum;
            eroded[snow] += sum.substr(at, sum.find('\n', at) - at) + "\n";
        }
    }
    EXPECT_EQ(eroded[1], eroded[0]);
}
