// The snowmelt example end to end: a long-term run of 3.5 mm of snow water
// under a steady 5 deg C with the temperature-index model (MF 1.2 mm per
// deg C per 6 h, no liquid-water holding). Every cell loses 1 mm each hour,
// the hourly "swe" maps follow that sequence, the melt water leaves the snow
// books only as released water, and one and four threads print the same run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/error_state.h"
#include "core/model_state.h"
#include "core/run_simulation.h"
#include "hydromet/snow_services.h"
#include "support/example_variant.h"
#include "support/golden_compare.h"
#include "support/test_support.h"

using namespace torva_test;

namespace
{

const char* const example_files[] = {"snowmelt.prj",    "snowmelt.msk",    "snowmelt.ele",
                                     "snowmelt.hmet",   "snowmelt.pre",    "snowmelt_alb.map",
                                     "snowmelt_k.map",  "snowmelt_hc.map", "snowmelt_por.map",
                                     "snowmelt_m0.map", "snowmelt_pi.map", "snowmelt_rs.map"};

void copy_example(const scratch_dir& dir, bool with_path)
{
    const std::string from = std::string(TORVA_EXAMPLES) + "/snowmelt/";
    for (const char* f : example_files)
        write_file(dir.file(f), read_file(from + f));
    std::filesystem::create_directory(dir.file("grids"));
    if (with_path) {
        std::string prj = read_file(from + "snowmelt.prj");
        write_file(dir.file("snowmelt.prj"),
                   prj.replace(prj.find('\n') + 1, 0, "PROJECT_PATH " + dir.path() + "\n"));
    }
}

// The water that came from the snow, per step before the rain: snow left,
// water in the packets, and water released (on the surface, infiltrated,
// discharged or evaporated from the pond), all in m3.
double worst_gap = 0.0;
int checked_steps = 0;
double initial_snow = 0.0;

void watch(const model_state& s)
{
    const double hours = (s.current_time - s.sim_start_jd) * 24.0;
    if (hours >= 18.0)
        return; // the shower starts at 18:00
    const double area = s.gridsize * s.gridsize;
    double snow = 0.0, surface = 0.0, ponded_evap = s.direct_evap_total;
    for (int i = 1; i <= s.num_cells; ++i) {
        snow += s.snow_swe[i] * area;
        surface += s.ov_depth[i] * area;
        ponded_evap += s.direct_evap[i] / 100.0 * area;
    }
    dcube packets = s.Melt_Waves;
    snow += sum_melt_packets(0, s.num_cells, packets, s.snow_retention_kind, "ALL") * area;
    const double released = surface + s.infil_total + s.discharge_total + ponded_evap;
    worst_gap = std::max(worst_gap, std::fabs(snow + released - initial_snow));
    ++checked_steps;
}

// Weather records of 1 June 1998 at 50 %, 4 knots and 29.92 inHg, the
// records of hours 0 to 6 at changing_temps_c, the later ones at 5 deg C.
const double changing_temps_c[] = {5.0, 5.0, 10.0, 5.0, 15.0, 5.0, 10.0};

std::string changing_weather()
{
    std::string weather;
    for (int h = 0; h < 24; ++h)
        weather += "1998 6 1 " + std::to_string(h) + " 29.92 50 5 4 " +
                   std::to_string(static_cast<int>(std::lround((h < 7 ? changing_temps_c[h] : 5.0) * 1.8 + 32.0))) +
                   " 0.0 0.0\n";
    return weather;
}

// A drizzle of 0.001 mm/h from 01:20 to 02:40, and a shower at 10:00 that
// keeps a run to 05:00 going to its END_TIME.
const char* const drizzle_events = "EVENT drizzle\nNRGAG 1\nNRPDS 2\nCOORD 45.0 45.0 A\n"
                                   "RATES 1998 6 1 1 20 0.001\nRATES 1998 6 1 2 40 0.0\n"
                                   "EVENT later\nNRGAG 1\nNRPDS 2\nCOORD 45.0 45.0 A\n"
                                   "RATES 1998 6 1 10 0 1.0\nRATES 1998 6 1 11 0 0.0\n";

std::string swe_map(double swe)
{
    char row[64];
    std::snprintf(row, sizeof row, "%.4f %.4f %.4f \n", swe, swe, swe);
    return std::string("ncols \t3\nnrows \t3\nxllcenter     15.00\nyllcenter     15.00\ncellsize     30.00\n"
                       "NODATA_value -9999.99\n") +
           row + row + row;
}

} // namespace

TEST(SnowmeltExample, SnowMeltsOneMillimetreAnHourAndItsWaterIsAllBooked)
{
    scratch_dir dir("snowmelt_example");
    copy_example(dir, true);
    initial_snow = 0.0035 * 9 * 30.0 * 30.0;
    worst_gap = 0.0;
    checked_steps = 0;
    reset_file_name_globals();
    error_state_clear();
    run_step_observer = watch;
    testing::internal::CaptureStdout();
    const int rc = run_simulation(dir.file("snowmelt.prj"), nullptr, "");
    const std::string out = testing::internal::GetCapturedStdout();
    run_step_observer = nullptr;
    reset_file_name_globals();
    error_state_clear();
    ASSERT_EQ(rc, 0) << out.substr(0, 3000);

    // Hour h of the run leaves 3.5 - (h + 1) mm on every cell (the first
    // hourly step melts at 00:00), and nothing from 03:00 on.
    for (int h = 0; h < 18; ++h) {
        char name[32];
        std::snprintf(name, sizeof name, "grids/swe.%04d.asc", h + 1);
        const double swe = std::max(0.0, 0.0035 - 0.001 * (h + 1));
        EXPECT_EQ(golden_difference(swe_map(swe), read_file(dir.file(name)), {}), "") << name;
    }

    // Before the shower the snow water is always snow, packets or released water.
    EXPECT_GT(checked_steps, 2000);
    EXPECT_LT(worst_gap, 1e-9 * initial_snow);

    // The run's surface balance starts from the snow: 28.35 m3 of snow and
    // 4.05 m3 of rain end as infiltration, discharge, pond evaporation and surface water.
    const std::string summary = read_file(dir.file("snowmelt.sum"));
    const double rain = number_after(summary, "Total amount of precip=");
    const double infil = number_after(summary, "Total amount of infiltration=");
    const double discharge = number_after(summary, "Total amount of discharge=");
    const double surface = number_after(summary, "Final volume on surface=");
    EXPECT_EQ(number_after(summary, "Final volume of snow="), 0.0) << summary;
    const double ponded_evap = number_after(summary, "Total direct evaporation=");
    EXPECT_NEAR(initial_snow + rain, infil + discharge + surface + ponded_evap, 0.02) << summary;
    // The snow melts at 1 mm an hour into a soil that takes 3 mm an hour, the
    // shower at 1 mm an hour: all of it soaks in as it comes. (The melt used
    // to wait on the sleeping surface for the shower's event, 20 m3 of it
    // evaporating from the ponds on the way.)
    EXPECT_NEAR(infil, initial_snow + rain, 0.011) << summary;
    EXPECT_EQ(ponded_evap, 0.0) << summary;
    EXPECT_NEAR(number_after(summary, "Mass balance error of surface components ="), 0.0, 1e-6) << summary;
    // The soil keeps what infiltrated, so the whole run balances too.
    EXPECT_NEAR(number_after(summary, "Overall mass balance error ="), 0.0, 1e-6) << summary;
}

TEST(SnowmeltExample, OneAndFourThreadsPrintTheSameRun)
{
    std::string printed[2];
    std::string maps[2];
    const int threads[2] = {1, 4};
    for (int t = 0; t < 2; ++t) {
        scratch_dir dir("snowmelt_threads");
        copy_example(dir, false);
        EXPECT_EQ(run_command("cd '" + dir.path() + "' && OMP_WAIT_POLICY=passive OMP_NUM_THREADS=" +
                                  std::to_string(threads[t]) + " '" + torva_exe() + "' snowmelt.prj 2>&1",
                              printed[t]),
                  0)
            << printed[t];
        // Drop the first line (thread count) and the run-time lines.
        std::string& p = printed[t];
        p.erase(0, p.find('\n') + 1);
        for (const char* label : {"total time to init(s):", "Run time:"}) {
            const std::size_t at = p.find(label);
            if (at != std::string::npos) {
                const std::size_t from = p.rfind('\n', at) + 1;
                p.erase(from, p.find('\n', at) - from);
            }
        }
        maps[t] = read_file(dir.file("snowmelt.sum")) + read_file(dir.file("snowmelt.otl"));
        const std::size_t at = maps[t].find("Run time");
        if (at != std::string::npos)
            maps[t].erase(at, maps[t].find('\n', at) - at);
    }
    EXPECT_EQ(printed[0], printed[1]);
    EXPECT_EQ(golden_difference(maps[0], maps[1], {}), "");
}

// A drizzle at 01:00 (rain, at 5 deg C) leaves the melt as it is: the rain
// step steps the snow while it rains and the hourly step the rest, each
// from where the other stopped. The hourly step used to pass over the hour
// before a rain that began on it, and to melt again the part of the hour
// the rain steps had melted: a minute or half an hour of drizzle left a
// whole hour of melt (8.10 m3) on the ground as snow, an hour of it none.
TEST(SnowmeltExample, DrizzleOnTheHourLeavesTheMeltAsItIs)
{
    struct drizzle {
        const char* label;
        const char* end; // hour and minute
    };
    for (const bool energy_balance : {false, true}) {
        double dry_snow = -1.0;
        for (const drizzle d :
             {drizzle{"none", nullptr}, drizzle{"a minute", "1 1"}, drizzle{"half an hour", "1 30"},
              drizzle{"an hour", "2 0"}, drizzle{"an hour and a half", "2 30"}}) {
            SCOPED_TRACE(std::string(d.label) + (energy_balance ? " EB_SNOW" : " NWSRFS_SNOW"));
            scratch_dir dir("snowmelt_drizzle");
            copy_example(dir, false);
            std::string pre = read_file(dir.file("snowmelt.pre"));
            if (d.end)
                pre = std::string("EVENT drizzle\nNRGAG 1\nNRPDS 2\nCOORD 45.0 45.0 A\n"
                                  "RATES 1998 6 1 1 0 0.001\nRATES 1998 6 1 ") +
                      d.end + " 0.0\n" + pre;
            write_file(dir.file("snowmelt.pre"), pre);
            if (energy_balance) {
                std::string prj = read_file(dir.file("snowmelt.prj"));
                prj.replace(prj.find("NWSRFS_SNOW"), 11, "EB_SNOW");
                write_file(dir.file("snowmelt.prj"),
                           prj.replace(prj.find("INIT_SWE_DEPTH     0.0035"), 25, "INIT_SWE_DEPTH     0.02"));
            }
            std::string out;
            ASSERT_EQ(run_command("cd '" + dir.path() + "' && OMP_WAIT_POLICY=passive '" + torva_exe() +
                                      "' snowmelt.prj 2>&1",
                                  out),
                      0)
                << out;
            if (!energy_balance) {
                // 1 mm an hour from 00:00: 0.5 mm at 02:00, bare at 03:00.
                EXPECT_EQ(golden_difference(swe_map(0.0005), read_file(dir.file("grids/swe.0003.asc")), {}),
                          "");
                EXPECT_EQ(golden_difference(swe_map(0.0), read_file(dir.file("grids/swe.0004.asc")), {}), "");
            }
            // The energy balance melts 3.90 m3 an hour: a pack of 162 m3
            // (2 cm) lasts the whole run, and a drizzle changes nothing.
            const std::string summary = read_file(dir.file("snowmelt.sum"));
            const double snow = number_after(summary, "Final volume of snow=");
            if (!d.end)
                dry_snow = snow;
            EXPECT_EQ(snow, dry_snow) << summary;
            EXPECT_NEAR(number_after(summary, "Overall mass balance error ="), 0.0, 1e-6) << summary;
        }
    }
}

// Ten minutes of uniform rain (100 mm/h at 5 deg C) on a soil that takes
// almost none: the water runs off slowly and the event stays open for hours
// after the rain (EVENT_MIN_Q 0.00001 m3/s). The snow melts 1 mm an hour
// through those hours as on dry ones and is gone at 03:00 as in the dry run.
// It used to stand still from the rain's end to the event's end at 06:39:
// 2.5 mm in every map to 06:00 and 20.3 m3 of snow in the event summary.
TEST(SnowmeltExample, SnowMeltsWhileAUniformRainEventRecedes)
{
    scratch_dir dir("snowmelt_uniform");
    copy_example(dir, false);
    std::string prj = read_file(dir.file("snowmelt.prj"));
    const std::size_t card = prj.find("PRECIP_FILE");
    prj.replace(card, prj.find('\n', card) - card,
                "PRECIP_UNIF\nRAIN_INTENSITY 100.0\nRAIN_DURATION 10\nEVENT_MIN_Q 0.00001");
    write_file(dir.file("snowmelt.prj"), prj);
    std::string k = read_file(dir.file("snowmelt_k.map"));
    for (std::size_t at = k.find("0.3"); at != std::string::npos; at = k.find("0.3", at))
        k.replace(at, 3, "0.001");
    write_file(dir.file("snowmelt_k.map"), k);
    std::string out;
    ASSERT_EQ(run_command("cd '" + dir.path() + "' && OMP_WAIT_POLICY=passive '" + torva_exe() +
                              "' snowmelt.prj 2>&1",
                          out),
              0)
        << out;
    // The event is still open when the snow is gone.
    const std::size_t closed = out.find("finished event");
    ASSERT_NE(closed, std::string::npos) << out;
    EXPECT_NE(out.rfind("1998/6/1  3:00", closed), std::string::npos) << out;
    for (int h = 0; h < 6; ++h) {
        char name[32];
        std::snprintf(name, sizeof name, "grids/swe.%04d.asc", h + 1);
        const double swe = std::max(0.0, 0.0035 - 0.001 * (h + 1));
        EXPECT_EQ(golden_difference(swe_map(swe), read_file(dir.file(name)), {}), "") << name;
    }
    const std::string summary = read_file(dir.file("snowmelt.sum"));
    EXPECT_EQ(number_after(summary, "final volume of snow (cu. m):"), 0.0) << summary;
    EXPECT_NEAR(number_after(summary, "Overall mass balance error ="), 0.0, 1e-6) << summary;
}

// A run started between whole hours melts its first part-hour: its snow
// hours count from the whole hour before the start, so that they end on the
// weather's whole hours. From 00:30 to 04:00 under a steady 5 deg C the
// temperature index melts 3.5 mm (1 mm an hour), half a millimetre (4.05 m3
// on the 8,100 m2) less than from 00:00; the combined model melts at its
// steady rate an eighth less than over the four hours; a drizzle across the
// first whole hour changes nothing. The part-hour used to wait in the hour
// count and be dropped at the next hour: 3 mm melted from 00:30, 8.10 m3
// less than from 00:00.
TEST(SnowmeltExample, ARunStartedBetweenWholeHoursMeltsItsFirstPartHour)
{
    for (const bool nwsrfs : {true, false}) {
        double melted[2][2] = {};
        const char* starts[2] = {"00 00", "00 30"};
        for (int k = 0; k < 2; ++k) {
            for (int rain = 0; rain < 2; ++rain) {
                SCOPED_TRACE(std::string(nwsrfs ? "NWSRFS_SNOW" : "combined model") + " from " + starts[k] +
                             (rain ? " with a drizzle" : ""));
                scratch_dir dir("snowmelt_part_hour");
                copy_example(dir, false);
                std::string prj = read_file(dir.file("snowmelt.prj"));
                prj.replace(prj.find("START_TIME         00 00"), 24,
                            std::string("START_TIME         ") + starts[k]);
                prj.replace(prj.find("INIT_SWE_DEPTH     0.0035"), 25, "INIT_SWE_DEPTH     0.01");
                if (!nwsrfs)
                    prj.replace(prj.find("NWSRFS_SNOW\n"), 12, "");
                write_file(dir.file("snowmelt.prj"), prj + "END_TIME 1998 06 01 04 00\n");
                if (rain)
                    write_file(dir.file("snowmelt.pre"),
                               "EVENT drizzle\nNRGAG 1\nNRPDS 2\nCOORD 45.0 45.0 A\n"
                               "RATES 1998 6 1 0 45 0.001\nRATES 1998 6 1 1 15 0.0\n" +
                                   read_file(dir.file("snowmelt.pre")));
                std::string out;
                ASSERT_EQ(run_command("cd '" + dir.path() + "' && OMP_WAIT_POLICY=passive '" + torva_exe() +
                                          "' snowmelt.prj 2>&1",
                                      out),
                          0)
                    << out;
                const std::string summary = read_file(dir.file("snowmelt.sum"));
                melted[k][rain] = number_after(summary, "Initial volume of snow=") -
                                  number_after(summary, "Final volume of snow=");
                EXPECT_NEAR(number_after(summary, "Overall mass balance error ="), 0.0, 1e-6) << summary;
            }
        }
        SCOPED_TRACE(nwsrfs ? "NWSRFS_SNOW" : "combined model");
        ASSERT_GT(melted[1][0], 0.0);
        const double half_hour = nwsrfs ? 0.0005 * 9 * 30.0 * 30.0 : melted[0][0] / 8.0;
        EXPECT_NEAR(melted[0][0] - melted[1][0], half_hour, 0.011);
        EXPECT_NEAR(melted[0][1], melted[0][0], 0.005);
        EXPECT_NEAR(melted[1][1], melted[1][0], 0.005);
    }
}

// The event summary's snow is the snow at the event's start and close; the
// run's totals are at the run's start and end. The example's shower comes at
// 18:00, after its 3.5 mm are gone: the event starts with no snow while the
// run started with 3.5 mm x 8,100 m2 = 28.35 m3. Under 0.1 m (810 m3), with
// showers at 00:00 and 06:00 and END_TIME 06:20, the first event starts with
// the run's 810 m3, the second with 810 - 6 h x 1 mm x 8,100 m2 = 761.4 m3,
// and the run ends with the snow its last event ends with.
TEST(SnowmeltExample, EventSnowIsTheSnowAtTheEventsStartAndClose)
{
    const char* shower = "EVENT %s\nNRGAG 1\nNRPDS 2\nCOORD 45.0 45.0 \"Gauge A\"\n"
                         "ACCUM 1998 6 1 %d 0 0.0\nACCUM 1998 6 1 %d 30 0.5\n";
    char two[512];
    std::snprintf(two, sizeof two, (std::string(shower) + shower).c_str(), "first", 0, 0, "second", 6, 6);
    const struct {
        const char* name;
        const char* swe; // INIT_SWE_DEPTH, or null: the example's
        const char* pre; // the precipitation file, or null: the example's
        std::vector<double> event_initial;
        double run_initial;
    } cases[] = {
        {"the example", nullptr, nullptr, {0.0}, 28.35},
        {"0.1 m, two events", "0.1", two, {810.0, 761.4}, 810.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scratch_dir dir("snowmelt_event_snow");
        copy_example(dir, false);
        if (c.swe) {
            std::string prj = read_file(dir.file("snowmelt.prj"));
            const std::size_t card = prj.find("INIT_SWE_DEPTH");
            prj.replace(card, prj.find('\n', card) - card,
                        std::string("INIT_SWE_DEPTH ") + c.swe + "\nEND_TIME 1998 06 01 06 20");
            write_file(dir.file("snowmelt.prj"), prj);
            write_file(dir.file("snowmelt.pre"), c.pre);
        }
        std::string out;
        ASSERT_EQ(run_command("cd '" + dir.path() + "' && OMP_WAIT_POLICY=passive '" + torva_exe() +
                                  "' snowmelt.prj 2>&1",
                              out),
                  0)
            << out;
        const std::string summary = read_file(dir.file("snowmelt.sum"));
        std::vector<double> initial, final_snow, error;
        for (std::size_t at = summary.find("initial liquid-equiv."); at != std::string::npos;
             at = summary.find("initial liquid-equiv.", at + 1)) {
            initial.push_back(number_after(summary.substr(at), "volume of snow:"));
            final_snow.push_back(number_after(summary.substr(at), "final volume of snow (cu. m):"));
            error.push_back(number_after(summary.substr(at), "mass conservation error:"));
        }
        ASSERT_EQ(initial.size(), c.event_initial.size()) << summary;
        for (std::size_t k = 0; k < initial.size(); ++k) {
            EXPECT_NEAR(initial[k], c.event_initial[k], 0.05) << "event " << k + 1;
            EXPECT_NEAR(error[k], 0.0, 1e-6) << "event " << k + 1;
        }
        EXPECT_NEAR(number_after(summary, "Initial volume of snow="), c.run_initial, 0.005) << summary;
        EXPECT_NEAR(number_after(summary, "Final volume of snow="), final_snow.back(), 0.05) << summary;
        EXPECT_NEAR(number_after(summary, "Overall mass balance error ="), 0.0, 1e-6) << summary;
    }
}

// The energy balance melts each hour by that hour's record: from a START_DATE
// a record gives the hour that ends at its time. Under 2 cm of snow, 50 %,
// 4 knots and 29.92 inHg, with 5, 10, 5, 15 and 5 deg C over the hours that
// end at 01:00 to 05:00 (10 deg C in the next), the pack takes, by its energy
// terms worked out below, 3.90, 10.50, 3.90, 17.77 and 3.90 m3 over the
// 8,100 m2: 39.99 m3 by 05:00. The run split at 01:30 and a drizzle from
// 01:20 to 02:40 melt the same. Each hour between rains used to melt by the
// next hour's record: 46.58 m3 in the run made whole, 49.88 m3 in its two
// parts, 43.94 m3 with the drizzle (exit 0, every balance 0).
TEST(SnowmeltExample, EnergyBalanceMeltsEachHourByItsOwnRecord)
{
    const std::string weather = changing_weather();
    // Melt of an hour at temp (m3 over the nine cells), from the pack's
    // energy terms in cal/cm2 an hour.
    const auto hour_melt = [](double temp) {
        const double wind = 4 * 0.514444 * 2e-4 * 3.6, pressure = 1013.25;
        const double e_sat = 2.749e8 * std::exp(-4278.6 / (temp + 242.8));
        const double q = 4.956e-9 * std::pow(temp + 273.15, 4) - 27.0 + 600.0 * wind * (0.5 * e_sat - 6.11) +
                         600.0 * wind * 0.00061 * pressure * temp;
        return q / 80.0 / 100.0 * 9 * 900.0;
    };
    double expected = 0.0;
    for (int h = 1; h <= 5; ++h)
        expected += hour_melt(changing_temps_c[h]);
    ASSERT_NEAR(expected, 39.99, 0.01);

    const auto run = [&](const std::string& start, double swe_m, const std::string& end,
                         const std::string& pre) {
        char swe[48];
        std::snprintf(swe, sizeof swe, "INIT_SWE_DEPTH %.8f", swe_m);
        file_edits edits = {{"snowmelt.hmet", whole(weather)},
                            {"snowmelt.prj", replaced("NWSRFS_SNOW", "EB_SNOW")},
                            {"snowmelt.prj", replaced("START_TIME         00 00", "START_TIME " + start)},
                            {"snowmelt.prj", replaced("INIT_SWE_DEPTH     0.0035", swe)},
                            {"snowmelt.prj", appended("END_TIME 1998 06 01 " + end + "\n")}};
        if (!pre.empty())
            edits.push_back({"snowmelt.pre", whole(pre)});
        const example_result r = run_example_variant("snowmelt", "snowmelt.prj", edits, {"snowmelt.sum"});
        EXPECT_EQ(r.status, 0) << r.output;
        const std::string sum = r.files.count("snowmelt.sum") ? r.files.at("snowmelt.sum") : "";
        EXPECT_NEAR(number_after(sum, "Overall mass balance error ="), 0.0, 1e-6) << sum;
        return std::make_pair(number_after(sum, "Initial volume of snow="),
                              number_after(sum, "Final volume of snow="));
    };
    const auto whole_run = run("00 00", 0.02, "05 00", "");
    EXPECT_NEAR(whole_run.first - whole_run.second, expected, 0.01);

    const auto first = run("00 00", 0.02, "01 30", "");
    const auto second = run("01 30", first.second / (9 * 900.0), "05 00", "");
    EXPECT_NEAR((first.first - first.second) + (second.first - second.second), expected, 0.02);

    const auto drizzle = run("00 00", 0.02, "05 00", drizzle_events);
    EXPECT_NEAR(drizzle.first - drizzle.second, expected, 0.01);
}

// The temperature-index and combined models melt at each whole hour the hour
// that follows by its record, into the melt packets that release it over
// that hour, also while it rains. Under 2 cm of snow and the weather above
// the temperature index (1.2 mm per deg C per 6 hours) melts 1, 2, 1, 3 and
// 1 mm at 00:00 to 04:00, which the packets release by 05:00: 8 mm, 64.80 m3
// over the 8,100 m2, soak in. A drizzle from 01:20 to 02:40 changes no melt
// of either model. The rain steps melted the hour they closed by its own
// record, so the hour after 02:00 went unmelted and the one before it
// melted twice: 72.90 m3 of melt soaked in with the drizzle, and under the
// combined model 46.58 m3 where 39.98 m3 dry (exit 0, every balance 0).
TEST(SnowmeltExample, HourlyMeltsTakeTheirRecordsThroughARain)
{
    for (const bool nwsrfs : {true, false}) {
        double soaked[2] = {};
        for (int rain = 0; rain < 2; ++rain) {
            SCOPED_TRACE(std::string(nwsrfs ? "NWSRFS_SNOW" : "combined model") + (rain ? " with a drizzle" : ""));
            file_edits edits = {{"snowmelt.hmet", whole(changing_weather())},
                                {"snowmelt.prj", replaced("INIT_SWE_DEPTH     0.0035", "INIT_SWE_DEPTH 0.02")},
                                {"snowmelt.prj", appended("END_TIME 1998 06 01 05 00\n")}};
            if (!nwsrfs)
                edits.push_back({"snowmelt.prj", replaced("NWSRFS_SNOW\n", "")});
            if (rain)
                edits.push_back({"snowmelt.pre", whole(drizzle_events)});
            const example_result r = run_example_variant("snowmelt", "snowmelt.prj", edits, {"snowmelt.sum"});
            ASSERT_EQ(r.status, 0) << r.output;
            const std::string& sum = r.files.at("snowmelt.sum");
            soaked[rain] =
                number_after(sum, "Total amount of infiltration=") - number_after(sum, "Total amount of precip=");
            EXPECT_NEAR(number_after(sum, "Overall mass balance error ="), 0.0, 1e-6) << sum;
        }
        if (nwsrfs) {
            EXPECT_NEAR(soaked[0], 8 * 8.10, 0.005);
        }
        EXPECT_NEAR(soaked[1], soaked[0], 0.015);
    }
}
