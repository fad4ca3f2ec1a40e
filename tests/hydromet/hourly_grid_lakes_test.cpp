// Channel lakes under hourly grids (tests/data/lakegrid): the pond of
// examples/chlake, one hectare at every level, evaporates each hour by the
// wind, humidity and temperature of that hour's grids, each the mean over
// the cells that have a value, and the lake and the run balance close.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "support/example_variant.h"
#include "support/test_support.h"

using namespace torva_test;

namespace
{

// The fixture lives under tests/data, beside the examples' folder.
const char* const lakegrid = "../tests/data/lakegrid";
const std::vector<std::string> lakegrid_outputs = {"lakegrid.sum", "lakegrid_lakes.out"};

const double pond_area = 1e4;     // m2, at every level of its rating
const double pond_volume = 5000.; // m3 at INITWSE 99.5

// One hour's open-water evaporation (m3) of a lake of `area` m2 by the
// mass-transfer formula: wind in km/day, the vapour deficit from the
// saturation pressure (hPa) at the air temperature.
double lake_evap_hour(double area, double wind, double rel_hum, double temp)
{
    const double e_sat = 6.11 * std::exp(17.3 * temp / (temp + 237.3));
    return std::pow(area / 1e6, -0.05) * 1.69e-4 * (wind * 86.4) * (1.0 - rel_hum / 100.0) * e_sat / 24.0 *
           area / 100.0;
}

// The pond's volume (m3) on each row of the lake series, from its hour on.
std::vector<double> pond_volumes(const std::string& series)
{
    std::vector<double> v;
    std::istringstream in(series);
    std::string line;
    while (std::getline(in, line)) {
        int y, mo, d, h, mi;
        double stage, volume;
        if (std::sscanf(line.c_str(), "%d %d %d %d %d %lf %lf", &y, &mo, &d, &h, &mi, &stage, &volume) == 7)
            v.push_back(volume);
    }
    return v;
}

// The run's pond: each row of the lake series after the hours' losses, the
// summary's lake evaporation and both balances.
void expect_pond(const example_result& r, const std::vector<double>& hourly_evap)
{
    ASSERT_EQ(r.status, 0) << r.output;
    ASSERT_EQ(r.files.size(), 2u) << r.output;
    // The hour's evaporation is taken when its record is read, so each row
    // (12:00 to 15:00) shows the pond after the losses of its hour and
    // those before; the run ends at 15:00 when the grids end.
    const std::vector<double> volumes = pond_volumes(r.files.at("lakegrid_lakes.out"));
    ASSERT_EQ(volumes.size(), 4u) << r.files.at("lakegrid_lakes.out");
    double left = pond_volume, total = 0.0;
    for (std::size_t h = 0; h < volumes.size(); ++h) {
        if (h < hourly_evap.size()) {
            left -= hourly_evap[h];
            total += hourly_evap[h];
        }
        EXPECT_NEAR(volumes[h], left, 0.0006) << "row " << h + 1 << "\n" << r.files.at("lakegrid_lakes.out");
    }
    const std::string& sum = r.files.at("lakegrid.sum");
    EXPECT_NEAR(number_after(sum, "Volume of lake evap="), total, 0.006) << sum;
    EXPECT_NEAR(number_after(sum, "Perennial lake mass bal error m^3="), 0.0, 0.006) << sum;
    EXPECT_NEAR(number_after(sum, "Overall mass balance error ="), 0.0, 1e-4) << sum;
}

} // namespace

TEST(HourlyGridLakes, ThePondEvaporatesByTheMeanWeatherOfEachHour)
{
    // The grids, one grid cell per cell of the 3 x 7 hillside, the northern
    // row first (-9999: no data):
    // 12:00 wind 2, 4 and 6 m/s by rows, the south-eastern cell without:
    //       (7 x 2 + 7 x 4 + 6 x 6) / 20 = 3.9 m/s; humidity 40, 50, 60 %,
    //       the north-western cell without: (6 x 40 + 7 x 50 + 7 x 60) / 20
    //       = 50.5 %; 68, 77, 86 deg F = 20, 25, 30 deg C: 25 deg C.
    // 13:00 wind 1, 4, 7, the middle row's fourth cell without:
    //       (7 + 6 x 4 + 7 x 7) / 20 = 4 m/s; humidity 20, 30, 70: 40 %;
    //       59, 68, 77 deg F: 20 deg C.
    // 14:00 no wind grid: 3 m/s everywhere; humidity 50, 50, 80, the two
    //       pond cells without: (14 x 50 + 5 x 80) / 19 = 1100/19 %;
    //       86 deg F everywhere: 30 deg C.
    const std::vector<double> evap = {lake_evap_hour(pond_area, 3.9, 50.5, 25.0),
                                      lake_evap_hour(pond_area, 4.0, 40.0, 20.0),
                                      lake_evap_hour(pond_area, 3.0, 1100.0 / 19.0, 30.0)};
    const example_result r = run_example_variant(lakegrid, "lakegrid.prj", {}, lakegrid_outputs);
    expect_pond(r, evap);
}

TEST(HourlyGridLakes, AnHourWithoutAHumidityAnywhereTakesNothingFromThePond)
{
    // No cell has a humidity at 13:00: the pond keeps its water that hour,
    // rather than evaporating as into dry air, and one warning says so.
    const std::string none = "-9999 -9999 -9999 -9999 -9999 -9999 -9999\n";
    const example_result r =
        run_example_variant(lakegrid, "lakegrid.prj",
                            {{"2000070113_RlHm.asc",
                              replaced("20 20 20 20 20 20 20\n30 30 30 30 30 30 30\n70 70 70 70 70 70 70\n",
                                       none + none + none)}},
                            lakegrid_outputs);
    expect_pond(r, {lake_evap_hour(pond_area, 3.9, 50.5, 25.0), 0.0,
                    lake_evap_hour(pond_area, 3.0, 1100.0 / 19.0, 30.0)});
    EXPECT_NE(r.output.find("Warning: no cell of the watershed has a value in the hourly grid "
                            "2000070113_RlHm.asc; the channel lakes do not evaporate in an hour without "
                            "a wind speed or a relative humidity\n"),
              std::string::npos)
        << r.output;
}
