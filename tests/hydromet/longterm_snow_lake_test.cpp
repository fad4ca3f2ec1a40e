// Snow in long-term runs with lakes, under the June weather and storms of
// examples/soilwater. examples/chlake (21 cells of 100 m2, a ditch into a
// pond on two of them) under 1 cm of snow water: the pack melts away on the
// land in the first hours, before the first rain at 06:00, and some of the
// melt reaches the ditch; on the pond's two cells it neither melts nor
// leaves (2 x 100 m2 x 0.01 m = 2.00 m3 stay snow). Lakes that take and give
// up cells holding snow, a channel lake and an overland lake, keep the
// books closed.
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

// Grids of one value over the example's rows and columns of 10 m cells.
std::string uniform_grid(int rows, int cols, const std::string& value)
{
    std::string text =
        "north: " + std::to_string(rows * 10) + ".00\nsouth: 0.00\neast: " + std::to_string(cols * 10) +
        ".00\nwest: 0.00\nrows: " + std::to_string(rows) + "\ncols: " + std::to_string(cols) + "\n";
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c)
            text += value + " ";
        text += "\n";
    }
    return text;
}

// The example run long-term under the June weather and storms of
// examples/soilwater (the gauge moved onto the grid), with `swe` m of snow
// water melting by the temperature index, until end_time; `more` edits
// follow.
example_result run_long_term(const std::string& example, int rows, int cols, const std::string& swe,
                             const std::string& end_time, const file_edits& more = {})
{
    const std::string prj = example + ".prj";
    const auto grid = [&](const std::string& value) { return whole(uniform_grid(rows, cols, value)); };
    const std::string soilwater = std::string(TORVA_EXAMPLES) + "/soilwater/";
    std::string storms = read_file(soilwater + "soilwater.pre");
    for (std::size_t at = storms.find("45.0 45.0"); at != std::string::npos; at = storms.find("45.0 45.0"))
        storms.replace(at, 9, "35.0 15.0");
    file_edits edits = {
        {"alb.map", grid("0.2")},
        {"k.map", grid("0.5")},
        {"hc.map", grid("11.0")},
        {"por.map", grid("0.42")},
        {"m0.map", grid("0.2")},
        {"pi.map", grid("0.5")},
        {"rs.map", grid("0.04")},
        {"lt.hmet", whole(read_file(soilwater + "soilwater.hmet"))},
        {"lt.pre", whole(storms)},
        {prj, drop_card("TOT_TIME")},
        {prj, drop_card("PRECIP_UNIF")},
        {prj, drop_card("RAIN_INTENSITY")},
        {prj, drop_card("RAIN_DURATION")},
        {prj, set_card("START_DATE", "1998 06 01")},
        {prj, set_card("START_TIME", "00 00")},
        {prj, appended("LONG_TERM\nLATITUDE 40.0\nLONGITUDE -105.0\nGMT -7\nHMET_KTR lt.hmet\n"
                       "PRECIP_FILE lt.pre\nET_CALC_DEARDORFF\nALBEDO alb.map\nINF_REDIST\n"
                       "CONDUCTIVITY k.map\nCAPILLARY hc.map\nPOROSITY por.map\nMOISTURE m0.map\n"
                       "PORE_INDEX pi.map\nRESIDUAL_SAT rs.map\nINIT_SWE_DEPTH " +
                       swe + "\nNWSRFS_SNOW\nNWSRFS_PLWHC 0.0\nEND_TIME " + end_time + "\nQUIET\n")},
    };
    edits.insert(edits.end(), more.begin(), more.end());
    return run_example_variant(example, prj, edits, {example + ".sum"});
}

// examples/chlake under 1 cm of snow water.
example_result run_until(const std::string& end_time)
{
    return run_long_term("chlake", 3, 7, "0.01", end_time);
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

namespace snow_lake
{

// examples/chlake with its pond low enough (99.85 m) to drain into the east
// ditch and two cells of the middle row just above it (99.86 m), under 5 cm
// of snow water and a first storm of 100 mm/h: the pond takes the two cells
// in the storm and gives them up as it drains, with their packs.
example_result pond_over_snow()
{
    return run_long_term(
        "chlake", 3, 7, "0.05", "1998 06 01 12 00",
        {{"chlake.chn", replaced("INITWSE 99.5", "INITWSE 99.85")},
         {"chlake.ele", replaced("100.40 100.35 100.30 100.10 100.10", "100.40 100.35 100.30 99.86 99.86")},
         {"lt.pre", replaced("RATES 1998 6 1 6 0 20.0", "RATES 1998 6 1 6 0 100.0")}});
}

} // namespace snow_lake

// The event's snow counts the packs of the cells a lake holds: the pond
// took two cells in the storm and still held them when the event closed at
// 07:00, which left their snow out (4.56 of the event's 383.39 m3, its
// balance 1.19 percent open, exit 0).
TEST(LongTermSnowAndLakes, EventSnowCountsThePacksOfCellsALakeTook)
{
    const example_result r = snow_lake::pond_over_snow();
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string& sum = r.files.at("chlake.sum");
    EXPECT_NE(r.output.find("Lake 1 is taking cell 11"), std::string::npos) << r.output;
    EXPECT_LT(std::fabs(snow_lake::summary_value(sum, "mass conservation error:")), 1e-4)
        << "the event's own balance";
}

// The melt packets of a cell a lake holds keep their water until it gives
// the cell up. They went on filling the cell's depth, which a lake cell's
// books leave out: the channel lake dropped it when it gave the cells up
// (the run's surface balance 0.129 % open), and the event of examples/lake
// under 5 cm of snow and a 100 mm/h storm ended with the water standing on
// its pond's cells (0.144 % open), exit 0 each.
TEST(LongTermSnowAndLakes, MeltPacketsOfACellALakeHoldsWaitWithItsPack)
{
    const example_result pond = snow_lake::pond_over_snow();
    ASSERT_EQ(pond.status, 0) << pond.output;
    EXPECT_NE(pond.output.find("Lake 1 is taking cell 11"), std::string::npos) << pond.output;
    EXPECT_NE(pond.output.find("Removing cell 11 from lake 1"), std::string::npos) << pond.output;
    const std::string& sum = pond.files.at("chlake.sum");
    EXPECT_LT(std::fabs(snow_lake::summary_value(sum, "Mass balance error of surface components =")), 1e-4);
    EXPECT_LT(std::fabs(snow_lake::summary_value(sum, "Overall mass balance error =")), 1e-4);

    const example_result lake = snow_lake::run_long_term(
        "lake", 5, 7, "0.05", "1998 06 01 12 00",
        {{"lt.pre", replaced("RATES 1998 6 1 6 0 20.0", "RATES 1998 6 1 6 0 100.0")}});
    ASSERT_EQ(lake.status, 0) << lake.output;
    const std::string& lsum = lake.files.at("lake.sum");
    EXPECT_GT(snow_lake::summary_value(lsum, "Volume of flow into overland lakes:"), 50.0);
    EXPECT_LT(std::fabs(snow_lake::summary_value(lsum, "mass conservation error:")), 1e-4)
        << "the event's own balance";
    EXPECT_LT(std::fabs(snow_lake::summary_value(lsum, "Overall mass balance error =")), 1e-4);
}
