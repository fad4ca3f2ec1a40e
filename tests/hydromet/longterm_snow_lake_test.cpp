// Snow in a long-term run with a channel lake: examples/chlake (21 cells of
// 100 m2, a ditch into a pond on two of them) under 1 cm of snow water and
// the June weather and storms of examples/soilwater. The pack melts away on
// the land in the first hours, before the first rain at 06:00, and some of
// the melt reaches the ditch; on the pond's two cells it neither melts nor
// leaves (2 x 100 m2 x 0.01 m = 2.00 m3 stay snow).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "support/example_variant.h"
#include "support/test_support.h"

using namespace torva_test;

namespace snow_lake
{

double summary_value(const std::string& text, const std::string& label)
{
    const std::size_t at = text.find(label);
    if (at == std::string::npos) {
        ADD_FAILURE() << "no line \"" << label << "\"";
        return NAN;
    }
    return std::strtod(text.c_str() + at + label.size(), nullptr);
}

example_result run_until(const std::string& end_time)
{
    const std::string header = "north: 30.00\nsouth: 0.00\neast: 70.00\nwest: 0.00\nrows: 3\ncols: 7\n";
    const auto grid = [&](const std::string& value) {
        std::string text = header;
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 7; ++c)
                text += value + " ";
            text += "\n";
        }
        return whole(text);
    };
    const std::string soilwater = std::string(TORVA_EXAMPLES) + "/soilwater/";
    std::string storms = read_file(soilwater + "soilwater.pre");
    for (std::size_t at = storms.find("45.0 45.0"); at != std::string::npos; at = storms.find("45.0 45.0"))
        storms.replace(at, 9, "35.0 15.0");
    const file_edits edits = {
        {"alb.map", grid("0.2")},
        {"k.map", grid("0.5")},
        {"hc.map", grid("11.0")},
        {"por.map", grid("0.42")},
        {"m0.map", grid("0.2")},
        {"pi.map", grid("0.5")},
        {"rs.map", grid("0.04")},
        {"lt.hmet", whole(read_file(soilwater + "soilwater.hmet"))},
        {"lt.pre", whole(storms)},
        {"chlake.prj", drop_card("TOT_TIME")},
        {"chlake.prj", drop_card("PRECIP_UNIF")},
        {"chlake.prj", drop_card("RAIN_INTENSITY")},
        {"chlake.prj", drop_card("RAIN_DURATION")},
        {"chlake.prj", set_card("START_DATE", "1998 06 01")},
        {"chlake.prj", set_card("START_TIME", "00 00")},
        {"chlake.prj", appended("LONG_TERM\nLATITUDE 40.0\nLONGITUDE -105.0\nGMT -7\nHMET_KTR lt.hmet\n"
                                "PRECIP_FILE lt.pre\nET_CALC_DEARDORFF\nALBEDO alb.map\nINF_REDIST\n"
                                "CONDUCTIVITY k.map\nCAPILLARY hc.map\nPOROSITY por.map\nMOISTURE m0.map\n"
                                "PORE_INDEX pi.map\nRESIDUAL_SAT rs.map\nINIT_SWE_DEPTH 0.01\nNWSRFS_SNOW\n"
                                "NWSRFS_PLWHC 0.0\nEND_TIME " +
                                end_time + "\nQUIET\n")},
    };
    return run_example_variant("chlake", "chlake.prj", edits, {"chlake.sum"});
}

} // namespace snow_lake

// Stopped at 05:00, before the first rain: the land's snow has melted and
// the pond's is the run's last snow. It left the books when the rest had
// melted (the run's balance 0.80 % open, exit 0).
TEST(LongTermSnowAndLakes, SnowOnALakeCellStaysInTheBooksWhenTheRestHasMelted)
{
    const example_result r = snow_lake::run_until("1998 06 01 05 00");
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string& sum = r.files.at("chlake.sum");
    EXPECT_NEAR(snow_lake::summary_value(sum, "Initial volume of snow="), 21.0, 0.005);
    EXPECT_NEAR(snow_lake::summary_value(sum, "Final volume of snow="), 2.0, 0.005);
    EXPECT_GT(snow_lake::summary_value(sum, "Final volume in channels="), 0.1)
        << "the melt reached the ditch";
    EXPECT_LT(std::fabs(snow_lake::summary_value(sum, "Overall mass balance error =")), 1e-4);
    EXPECT_LT(std::fabs(snow_lake::summary_value(sum, "Mass balance error of surface components =")), 1e-4);
}

// Run through the first storm: its event starts with the melt the ditch
// carries. The first event emptied the channel of it (0.67 m3 lost, the
// run's balance 0.23 % open beside the pond's snow, and the event's initial
// channel volume read 0.0).
TEST(LongTermSnowAndLakes, MeltInTheChannelBeforeTheFirstRainStaysThere)
{
    const example_result r = snow_lake::run_until("1998 06 01 12 00");
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string& sum = r.files.at("chlake.sum");
    EXPECT_GT(snow_lake::summary_value(sum, "initial volume in channels:"), 0.1);
    EXPECT_NEAR(snow_lake::summary_value(sum, "Final volume of snow="), 2.0, 0.005);
    EXPECT_LT(std::fabs(snow_lake::summary_value(sum, "Overall mass balance error =")), 1e-4);
    EXPECT_LT(std::fabs(snow_lake::summary_value(sum, "Mass balance error of surface components =")), 1e-4);
    EXPECT_LT(std::fabs(snow_lake::summary_value(sum, "mass conservation error:")), 1e-4)
        << "the event's own balance";
}
