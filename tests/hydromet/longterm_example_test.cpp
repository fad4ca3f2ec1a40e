// The long-term example end to end: three days of a steady station record
// drive Penman-Monteith evapotranspiration, and "evap_out" logs one row per
// hour. At every hour whose evapotranspiration was computed with the sun
// below the horizon the mean potential rate matches the energy balance
// solved independently; the temperature column is the converted station
// value and the frozen-ground column follows the index's own recurrence.
// Data that end during the last event let the event run on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "hydromet/et_balance.h"
#include "support/test_support.h"

using namespace torva_test;

namespace
{

const char* const example_files[] = {
    "longterm.prj",     "longterm.msk",     "longterm.ele",    "longterm.hmet",
    "longterm.pre",     "longterm_alb.map", "longterm_vh.map", "longterm_tc.map",
    "longterm_cr.map",  "longterm_wp.map",  "longterm_k.map",  "longterm_hc.map",
    "longterm_por.map", "longterm_m0.map",  "longterm_pi.map", "longterm_rs.map"};

std::string example(const char* name)
{
    return read_file(std::string(TORVA_EXAMPLES) + "/longterm/" + name);
}

// Copies the example, replacing each (from, to) text of the named file.
void copy_example(const scratch_dir& dir, const std::string& file = "",
                  const std::vector<std::pair<std::string, std::string>>& edits = {})
{
    for (const char* f : example_files) {
        std::string text = example(f);
        if (file == f)
            for (const auto& e : edits)
                for (std::size_t at = text.find(e.first); at != std::string::npos;
                     at = text.find(e.first, at + e.second.size()))
                    text.replace(at, e.first.size(), e.second);
        write_file(dir.file(f), text);
    }
}

int run_example(const scratch_dir& dir, std::string& out)
{
    return run_command("cd '" + dir.path() + "' && OMP_NUM_THREADS=2 '" + torva_exe() + "' longterm.prj 2>&1",
                       out);
}

struct log_row {
    int year, month, day, hour;
    double v[9]; // avg_theta, avg_pot, avgetrate, avgfav, avgbottomfav, CFGI, temp(C), L1, L2
};

// The rows of "evap_out"; each must print back exactly in the log's format.
std::vector<log_row> read_log(const std::string& text)
{
    std::vector<log_row> rows;
    std::size_t at = text.find('\n') + 1;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        log_row r{};
        double* v = r.v;
        const int got =
            std::sscanf(line.c_str(), "%d/%d/%d %d:00 %lf %lf %lf %lf %lf %lf %lf %lf %lf", &r.year, &r.month,
                        &r.day, &r.hour, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8]);
        EXPECT_EQ(got, 13) << line;
        char again[512];
        std::snprintf(
            again, sizeof again,
            "%d/%d/%d  %2d:00 %12.6lf %12.6lf %12.6lf %12.6lf %12.6lf %12.6lf %12.6lf%12.6lf   %12.6lf",
            r.year, r.month, r.day, r.hour, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
        EXPECT_EQ(line, again);
        rows.push_back(r);
    }
    return rows;
}

// Sun altitude (degrees) at a clock hour of a July day at 40 N, from the
// declination and the hour angle of the clock hour.
double sun_altitude(int july_day, int hour)
{
    const double pi = 3.14159265358979323846, rad = pi / 180.0;
    const int n = 181 + july_day;
    const double decl = 23.45 * std::cos(2 * pi * (172 - n) / 365.0) * rad;
    const double omega = (hour <= 12 ? hour + 12 : hour - 12) * 15.0 * rad;
    const double phi = 40.0 * rad;
    const double sin_h = std::sin(phi) * std::sin(decl) + std::cos(phi) * std::cos(decl) * std::cos(omega);
    return std::asin(sin_h) / rad;
}

// Checks the log of the example run at the station temperature temp_f
// (deg F); the frozen-ground index is followed up to cfgi_until (hour of
// 3 July) while no snow lies.
void check_log(const std::string& log, double temp_f, int cfgi_until)
{
    const std::string header = "yr/mo/day  hour     avg_theta    avg_pot      avgetrate    avgfav      "
                               "avgbottomfav  CFGI         temp(C)   avg_theta_L1  avg_theta_L2\n";
    ASSERT_EQ(log.substr(0, header.size()), header);
    const std::vector<log_row> rows = read_log(log);
    // One row per hour from the start to END_TIME (noon of 3 July).
    ASSERT_EQ(rows.size(), 61u);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const int h = static_cast<int>(r);
        EXPECT_EQ(rows[r].year, 1998);
        EXPECT_EQ(rows[r].month, 7);
        EXPECT_EQ(rows[r].day, 1 + h / 24) << r;
        EXPECT_EQ(rows[r].hour, h % 24) << r;
    }

    const double t_c = (temp_f - 32.0) * 5.0 / 9.0;
    const double p_mb = 29.92 * 1013.25 / 29.92, wind = 10 * 0.514444, rh = 20.0, cloud = 2.0;
    const double heights[] = {0.1, 0.3, 0.5}; // one per column of the plot
    double night_pet = 0.0;
    for (double h_v : heights)
        night_pet += et_test::balance_pet(p_mb, t_c, rh, wind, cloud, h_v) * 3600.0 / 3.0;
    ASSERT_GT(night_pet, 1e-3);

    // A row shows the rate computed at the hour before it and the index
    // after the updates of the hours before it. The 24-hour table of the
    // station temperature starts with zeros; the first hour adds two
    // records to it: the one dated at the START_DATE, which the start skip
    // reads, and the hour's own record dated an hour later.
    int night_rows = 0;
    double cfgi = 0.0;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const log_row& row = rows[r];
        EXPECT_NEAR(row.v[6], t_c, 5e-7) << r;
        if ((row.day - 1) * 24 + row.hour <= 48 + cfgi_until) {
            EXPECT_NEAR(row.v[5], cfgi, 1e-6 * std::max(1.0, cfgi)) << r;
        }
        const double mean_temp = t_c * std::min<double>(static_cast<double>(r + 2), 24.0) / 24.0;
        cfgi = std::max(0.0, cfgi * 0.99875 - mean_temp);
        if (r == 0)
            continue;
        const log_row& before = rows[r - 1];
        if (sun_altitude(before.day, before.hour) > 0.0)
            continue;
        ++night_rows;
        EXPECT_NEAR(row.v[1], night_pet, 1e-3 * night_pet) << row.day << " " << row.hour;
    }
    EXPECT_GE(night_rows, 16);
}

} // namespace

TEST(LongtermExample, EvapOutHasOneRowPerHourWithTheNightPetStationTemperatureAndFrozenGround)
{
    // The example's own heat: the frozen-ground index stays 0.
    {
        scratch_dir dir("longterm_example");
        copy_example(dir);
        std::string out;
        ASSERT_EQ(run_example(dir, out), 0) << out.substr(0, 3000);
        check_log(read_file(dir.file("evap_out")), 86.0, 12);
        // The drizzle (2 mm/h from 06:00) up to END_TIME at noon on 8,100
        // m2: 6 h x 2 mm = 97.20 m3, no step past noon (97.47 before).
        const std::string summary = read_file(dir.file("longterm.sum"));
        const std::size_t at = summary.rfind("Total amount of precip=");
        ASSERT_NE(at, std::string::npos) << summary;
        EXPECT_NEAR(std::atof(summary.c_str() + at + 23), 6 * 0.002 * 8100.0, 0.005);
    }
    // The same days at -5 deg C: the index grows from the first hour; the
    // drizzle of 3 July falls as snow from 06:00, which damps it after that.
    {
        scratch_dir dir("longterm_cold");
        copy_example(dir, "longterm.hmet", {{" 10 86 ", " 10 23 "}});
        std::string out;
        ASSERT_EQ(run_example(dir, out), 0) << out.substr(0, 3000);
        check_log(read_file(dir.file("evap_out")), 23.0, 6);
    }
}

// A 7-minute step does not line up with the hour: the hourly weather, the
// evapotranspiration and snow run at the first step of each hour and keep
// to their hours, so the log still has one row per hour and the run
// evaporates what the 1-minute step does. Before, the hourly step never fell
// due after the first hour.
TEST(LongtermExample, HourlyProcessesKeepTheirHoursUnderAStepThatDoesNotDivideIt)
{
    double evaporated[2] = {0.0, 0.0};
    const char* steps[] = {"TIMESTEP           60", "TIMESTEP           420"};
    for (int k = 0; k < 2; ++k) {
        scratch_dir dir("longterm_step");
        copy_example(dir, "longterm.prj", {{"TIMESTEP           60", steps[k]}});
        std::string out;
        ASSERT_EQ(run_example(dir, out), 0) << out.substr(0, 3000);
        check_log(read_file(dir.file("evap_out")), 86.0, 12);
        const std::string sum = read_file(dir.file("longterm.sum"));
        const std::size_t at = sum.find("Total amount of evaporation=");
        ASSERT_NE(at, std::string::npos) << sum;
        evaporated[k] = std::strtod(sum.c_str() + at + 28, nullptr);
    }
    ASSERT_GT(evaporated[0], 10.0);
    EXPECT_NEAR(evaporated[1], evaporated[0], 0.01 * evaporated[0]);
}

TEST(LongtermExample, TheEndOfTheDataEndsTheRunWithItsSummaryUnlessTheLastEventIsUnderWay)
{
    // Weather up to 08:00 on 3 July and no END_TIME: the data end during
    // the drizzle, which runs on to its end (24 mm on 8,100 m2) with the
    // last hour's weather, and nothing is printed about the data.
    {
        scratch_dir dir("longterm_data_end_in_event");
        copy_example(dir, "longterm.prj", {{"END_TIME           1998 07 03 12 00\n", ""}});
        const std::string hmet = example("longterm.hmet");
        std::size_t cut = 0;
        for (int line = 0; line < 57; ++line)
            cut = hmet.find('\n', cut) + 1;
        write_file(dir.file("longterm.hmet"), hmet.substr(0, cut));
        std::string out;
        ASSERT_EQ(run_example(dir, out), 0) << out.substr(0, 3000);
        EXPECT_EQ(out.find("End of meteorology data"), std::string::npos);
        EXPECT_NE(out.find("7/03/1998 17:59:00"), std::string::npos); // the event ran on after 08:00
        const std::string summary = read_file(dir.file("longterm.sum"));
        const std::size_t at = summary.find("Total amount of precip=");
        ASSERT_NE(at, std::string::npos) << summary;
        EXPECT_NEAR(std::atof(summary.c_str() + at + 23), 0.024 * 8100.0, 0.01);
    }
}

// A START_DATE takes each hour's weather from the record that closes the
// hour. A start more than an hour before the first record, or one whose
// first hour the last record does not close, is refused naming both dates:
// the first used to shift the weather by the gap (the first hour took the
// second record) and refuse the rain with a wrong date, the second to end
// the run at once with status 0. A start an hour before the first record
// takes that record for its first hour, and rain from the start is within
// the weather.
TEST(LongtermExample, TheStartMustLieWithinTheWeather)
{
    const std::string hmet = example("longterm.hmet");
    const auto without_lines = [&](int n) {
        std::size_t cut = 0;
        for (int line = 0; line < n; ++line)
            cut = hmet.find('\n', cut) + 1;
        return hmet.substr(cut);
    };
    struct start_case {
        const char* start_date;
        int lines_dropped; // records taken off the start of the file (one an hour from 00:00 on 1 July)
        const char* message; // empty: the run goes
    };
    const start_case cases[] = {
        {"1998 07 05", 0,
         "Error: the run starts on 1998-07-05 at 00:00 (START_DATE and START_TIME), but the weather file "
         "longterm.hmet ends with the record of 1998-07-03 at 23:00: the run's first hour would have no weather.\n"},
        {"1998 07 01", 3,
         "Error: the run starts on 1998-07-01 at 00:00 (START_DATE and START_TIME), more than an hour before the "
         "first record of the weather file longterm.hmet (1998-07-01 at 03:00): its first hours would have no "
         "weather.\n"},
        {"1998 07 01", 1, ""},
    };
    for (const start_case& c : cases) {
        SCOPED_TRACE(std::string(c.start_date) + ", records dropped " + std::to_string(c.lines_dropped));
        scratch_dir dir("longterm_start");
        copy_example(dir, "longterm.prj", {{"START_DATE         1998 07 01", std::string("START_DATE         ") + c.start_date}});
        // The record closing the first hour of the shortened file is 50 F
        // (10 C) where every other is 86 F (30 C).
        std::string records = without_lines(c.lines_dropped);
        records.replace(records.find(" 86 "), 4, " 50 ");
        write_file(dir.file("longterm.hmet"), records);
        // The drizzle moved to the first hour: within the weather, though
        // the first record is dated an hour after it starts.
        std::string rain = example("longterm.pre");
        rain.replace(rain.find("1998 7 3 6 0"), 12, "1998 7 1 0 0");
        write_file(dir.file("longterm.pre"), rain);
        std::string out;
        const int status = run_example(dir, out);
        if (*c.message) {
            EXPECT_EQ(status, 1);
            EXPECT_NE(out.find(c.message), std::string::npos) << out.substr(out.size() > 3000 ? out.size() - 3000 : 0);
            continue;
        }
        ASSERT_EQ(status, 0) << out.substr(out.size() > 3000 ? out.size() - 3000 : 0);
        if (c.lines_dropped == 1) {
            const std::vector<log_row> rows = read_log(read_file(dir.file("evap_out")));
            ASSERT_GE(rows.size(), 2u);
            EXPECT_EQ(rows[0].hour, 0);
            EXPECT_NEAR(rows[0].v[6], 10.0, 1e-6); // the 01:00 record closes the first hour
            EXPECT_NEAR(rows[1].v[6], 30.0, 1e-6);
        }
    }
}

// A start inside the drizzle of 3 July passes the event over with all its
// rain, as documented, and now says so on the screen and in the summary.
TEST(LongtermExample, AnEventBeginningBeforeTheStartIsPassedOverWithAWarning)
{
    scratch_dir dir("longterm_late_start");
    copy_example(dir, "longterm.prj",
                 {{"START_DATE         1998 07 01", "START_DATE         1998 07 03"},
                  {"START_TIME         00 00", "START_TIME         09 00"}});
    std::string out;
    ASSERT_EQ(run_example(dir, out), 0) << out.substr(out.size() > 3000 ? out.size() - 3000 : 0);
    const std::string warning = "Warning: rain event 1 begins on 1998-07-03 at 06:00, before the run's start "
                                "(START_DATE and START_TIME): it is passed over, with all its rain.\n";
    EXPECT_NE(out.find(warning), std::string::npos) << out.substr(0, 3000);
    const std::string summary = read_file(dir.file("longterm.sum"));
    EXPECT_NE(summary.find(warning), std::string::npos) << summary;
    const std::size_t at = summary.rfind("Total amount of precip=");
    ASSERT_NE(at, std::string::npos) << summary;
    EXPECT_EQ(std::atof(summary.c_str() + at + 23), 0.0);
}

// An hour of 2 mm/h at -5 C on 8,100 m2 falls as snow: 16.2 m3 caught,
// and NWSRFS_SCF 1.5 makes the pack 24.3 m3. The added snow is booked as
// precipitation, so the balances close (it used to come from nothing:
// -20 % on the surface, -50 % in the event).
TEST(LongtermExample, TheSnowCorrectionFactorsSnowIsPrecipitation)
{
    scratch_dir dir("longterm_scf");
    copy_example(dir, "longterm.prj",
                 {{"END_TIME           1998 07 03 12 00", "END_TIME           1998 07 01 12 00\nNWSRFS_SNOW\nNWSRFS_SCF 1.5"}});
    std::string hmet = example("longterm.hmet");
    for (std::size_t at = hmet.find(" 86 "); at != std::string::npos; at = hmet.find(" 86 ", at))
        hmet.replace(at, 4, " 23 ");
    write_file(dir.file("longterm.hmet"), hmet);
    write_file(dir.file("longterm.pre"), "EVENT snow\nNRGAG 1\nNRPDS 2\nCOORD 45.0 45.0 \"Gauge A\"\n"
                                         "RATES 1998 7 1 10 0   2.0\nRATES 1998 7 1 11 0   0.0\n");
    std::string out;
    ASSERT_EQ(run_example(dir, out), 0) << out.substr(out.size() > 3000 ? out.size() - 3000 : 0);
    const std::string summary = read_file(dir.file("longterm.sum"));
    const auto value = [&](const std::string& label) {
        const std::size_t at = summary.rfind(label);
        return at == std::string::npos ? -1.0 : std::atof(summary.c_str() + at + label.size());
    };
    EXPECT_NEAR(value("Final volume of snow="), 24.3, 0.005) << summary;
    EXPECT_NEAR(value("Total amount of precip="), 24.3, 0.005) << summary;
    EXPECT_LT(std::fabs(value("Mass balance error of surface components =")), 1e-5) << summary;
    EXPECT_LT(std::fabs(value("Overall mass balance error =")), 1e-5) << summary;
    EXPECT_LT(std::fabs(value("mass conservation error:")), 1e-5) << summary;
}

// The soil gives up no water below its wilting point. The example's grids
// give no field capacity (only the GREEN_AMPT_INFILTRATION table has one),
// and the stress factor used to test the field capacity of 0 first, so the
// soil evaporated at the potential rate through any WILTING_POINT. With the
// wilting point at 0.30, above the 0.20 the soil holds and the drizzle
// brings it to, no water leaves the soil by evapotranspiration; at 0.10
// the soil evaporates as it did.
TEST(LongtermExample, NoSoilEvapotranspirationBelowTheWiltingPointOfTheGrid)
{
    const struct {
        const char* wilting_point;
        bool evaporates;
    } cases[] = {{"0.3", false}, {"0.1", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wilting_point);
        scratch_dir dir("longterm_wilting");
        copy_example(dir, "longterm_wp.map", {{"0.1", c.wilting_point}});
        std::string out;
        ASSERT_EQ(run_example(dir, out), 0) << out.substr(0, 3000);
        const std::string sum = read_file(dir.file("longterm.sum"));
        const auto value = [&](const char* label) {
            const std::size_t at = sum.find(label);
            EXPECT_NE(at, std::string::npos) << label;
            return at == std::string::npos ? NAN : std::strtod(sum.c_str() + at + std::strlen(label), nullptr);
        };
        const double soil_et = value("Total amount of evaporation=") - value("Total direct evaporation=");
        if (c.evaporates)
            EXPECT_GT(soil_et, 10.0);
        else
            EXPECT_EQ(soil_et, 0.0);
        EXPECT_LT(std::fabs(value("Simple soil moisture mass balance =")), 5e-7);
    }
}

// SEASONAL_RS multiplies the canopy resistance by the month's factor: with
// the spring month at July the July days of the example take the winter
// factor 4, and evaporate as the example does with a canopy resistance of
// 400 s/m instead of 100. Months out of the year's order would take July
// for winter whatever summer they give (a southern-hemisphere year cannot
// be told this way), and are refused.
TEST(LongtermExample, SeasonalCanopyFactorAndMonthsOutOfOrder)
{
    const auto evaporated = [](const std::string& prj_cards, const char* canopy, std::string& out) {
        scratch_dir dir("longterm_seasonal");
        copy_example(dir, "longterm.prj", {{"METRIC\n", "METRIC\n" + prj_cards}});
        write_file(dir.file("longterm_cr.map"), "north: 90.00\nsouth: 0.00\neast: 90.00\nwest: 0.00\nrows: 3\n"
                                                "cols: 3\n" +
                                                    [&] {
                                                        std::string rows;
                                                        for (int r = 0; r < 3; ++r)
                                                            rows += std::string(canopy) + " " + canopy + " " +
                                                                    canopy + "\n";
                                                        return rows;
                                                    }());
        if (run_example(dir, out) != 0)
            return -1.0;
        const std::string sum = read_file(dir.file("longterm.sum"));
        const std::size_t at = sum.find("Total amount of evaporation=");
        return at == std::string::npos ? NAN : std::strtod(sum.c_str() + at + 28, nullptr);
    };
    std::string out;
    const double winter = evaporated("SEASONAL_RS\nSEASONAL_RS_SPRING 7\nSEASONAL_RS_SUMMER_START 8\n"
                                     "SEASONAL_RS_SUMMER_END 9\nSEASONAL_RS_FALL 11\n",
                                     "100.0", out);
    ASSERT_GT(winter, 0.0) << out.substr(0, 3000);
    const double resistance_400 = evaporated("", "400.0", out);
    const double resistance_100 = evaporated("", "100.0", out);
    EXPECT_NEAR(winter, resistance_400, 0.005);
    EXPECT_LT(winter, 0.9 * resistance_100);

    const double refused = evaporated("SEASONAL_RS\nSEASONAL_RS_SPRING 9\nSEASONAL_RS_SUMMER_START 12\n"
                                      "SEASONAL_RS_SUMMER_END 2\nSEASONAL_RS_FALL 5\n",
                                      "100.0", out);
    EXPECT_EQ(refused, -1.0);
    EXPECT_NE(out.find("Error: the months of SEASONAL_RS must follow one another within the year: "
                       "SEASONAL_RS_SPRING 9, SEASONAL_RS_SUMMER_START 12, SEASONAL_RS_SUMMER_END 2 and "
                       "SEASONAL_RS_FALL 5 do not (spring <= summer start <= summer end <= fall, 1 to 12).\n"),
              std::string::npos)
        << out;
}

// The event summary names the weather's first and last records: 1 July
// 1998 hour 0 and 3 July hour 23 (the drizzle's event starts on 3 July, by
// when the reader has gone on to later records).
TEST(LongtermExample, TheEventSummaryNamesTheFirstAndLastWeatherRecords)
{
    scratch_dir dir("longterm_hmet_dates");
    copy_example(dir);
    std::string out;
    ASSERT_EQ(run_example(dir, out), 0) << out.substr(0, 3000);
    const std::string sum = read_file(dir.file("longterm.sum"));
    EXPECT_NE(sum.find("Hydrometeorology data began on: 07/01/1998 at  0:00\n"
                       "and ended on:                   07/03/1998 at 23:00\n"),
              std::string::npos)
        << sum;
}

// The EVAPOTRANSPIRATION table stands for the albedo, vegetation and canopy
// grids, and for the wilting point grid too, but holds no wilting point:
// without WILTING_POINT (or the GREEN_AMPT_INFILTRATION table) the soils
// took 0 without a word. A warning says so; with the grid there is none,
// and the grid is read: at 0.4, above what the soil holds, nothing
// evaporates (the grid was passed over and 73.32 m3 evaporated).
TEST(LongtermExample, AnEvapotranspirationTableWithoutAWiltingPointIsNamed)
{
    const std::string warning = "Warning: the EVAPOTRANSPIRATION table gives no wilting point, and neither "
                                "WILTING_POINT nor the GREEN_AMPT_INFILTRATION table does: the wilting point is 0 "
                                "in every cell.\n";
    for (const bool grid : {false, true}) {
        SCOPED_TRACE(grid);
        scratch_dir dir("longterm_et_table");
        std::string cards = "MAPPING_TABLE lt.cmt\n";
        if (grid)
            cards += "WILTING_POINT longterm_wp.map\n";
        copy_example(dir, "longterm.prj",
                     {{"ALBEDO             longterm_alb.map\n", ""},
                      {"VHEIGHT            longterm_vh.map\n", ""},
                      {"TCOEFF             longterm_tc.map\n", ""},
                      {"CANOPY             longterm_cr.map\n", ""},
                      {"WILTING_POINT      longterm_wp.map\n", cards}});
        write_file(dir.file("lt.idx"), "north: 90.00\nsouth: 0.00\neast: 90.00\nwest: 0.00\nrows: 3\ncols: 3\n"
                                       "1 1 1\n1 1 1\n1 1 1\n");
        write_file(dir.file("lt.cmt"), "TORVA_INDEX_MAP_TABLES\nINDEX_MAP lt.idx \"Land\"\n"
                                       "EVAPOTRANSPIRATION \"Land\"\nNUM_IDS 1\nID\n     1" +
                                           std::string(80, ' ') + "0.2 0.5 0.5 100\n");
        if (grid)
            write_file(dir.file("longterm_wp.map"), "north: 90.00\nsouth: 0.00\neast: 90.00\nwest: 0.00\nrows: "
                                                    "3\ncols: 3\n0.4 0.4 0.4\n0.4 0.4 0.4\n0.4 0.4 0.4\n");
        std::string out;
        ASSERT_EQ(run_example(dir, out), 0) << out.substr(0, 3000);
        EXPECT_EQ(out.find(warning) != std::string::npos, !grid) << out.substr(0, 3000);
        const std::string sum = read_file(dir.file("longterm.sum"));
        const std::size_t at = sum.find("Total amount of evaporation=");
        ASSERT_NE(at, std::string::npos) << sum;
        const double evaporated = std::strtod(sum.c_str() + at + 28, nullptr);
        if (grid)
            EXPECT_EQ(evaporated, 0.0) << sum;
        else
            EXPECT_GT(evaporated, 50.0) << sum;
    }
}
