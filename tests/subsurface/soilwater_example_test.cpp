// The long-term soil-water example end to end: three storms on a sandy loam
// plot with June weather between them. Each storm starts from the water
// the accounting column holds at its start, and the soil water balances at
// every step: initial + infiltration - soil ET - recharge = stored.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "core/error_state.h"
#include "core/model_state.h"
#include "core/run_simulation.h"
#include "support/example_variant.h"
#include "support/test_support.h"

using namespace torva_test;

namespace
{

struct watch_state {
    int event = 0;
    std::vector<double> column; // column water content of each cell after the last step
    std::vector<double> starts; // cell 1's initial water content at each event start
    double worst_start = 0.0;   // largest |initial content - column content| at event starts
    double worst_balance = 0.0; // largest relative soil balance residual
    double soil_et = 0.0;       // soil ET by the end, m3
    double recharge = 0.0;      // recharge by the end, m3
    int steps = 0;
} w;

double column_content(const model_state& s, int i)
{
    const double depth = std::min(s.soil_depth[i], s.top_layer_depth);
    const double theta = s.soil_water_top[i] / depth;
    if (theta < s.dist_resid_sat[i])
        return s.dist_resid_sat[i] + 0.01;
    return theta > s.dist_porosity[i] ? s.dist_porosity[i] - 0.01 : theta;
}

void watch(const model_state& s)
{
    const int n = s.num_cells;
    w.column.assign(n + 1, 0.0);
    const double area = s.gridsize * s.gridsize;
    double stored = 0.0, pending_evap = 0.0, pending_recharge = 0.0;
    for (int i = 1; i <= n; ++i) {
        w.column[i] = column_content(s, i);
        stored += (s.soil_water[i] / 100.0 + s.et_removed[i]) * area;
        pending_evap += s.direct_evap[i] / 100.0 * area;
        pending_recharge += s.unsat_down_flux[i] / 100.0 * area;
    }
    // The event starts from the column as it stands at its start, after the
    // dry time up to it; the column does not step again within that step.
    if (s.event_num != w.event) {
        w.event = s.event_num;
        w.starts.push_back(s.dist_init_moisture[1]);
        for (int i = 1; i <= n; ++i)
            w.worst_start = std::max(w.worst_start, std::fabs(s.dist_init_moisture[i] - w.column[i]));
    }
    w.soil_et = s.evap_total - s.direct_evap_total - pending_evap;
    w.recharge = s.unsat_down_flux_total + pending_recharge;
    const double in = s.soil_initial_volume + s.infil_total;
    const double residual = in - w.soil_et - w.recharge - stored;
    w.worst_balance = std::max(w.worst_balance, std::fabs(residual) / in);
    ++w.steps;
}

double value_after(const std::string& text, const std::string& label)
{
    const std::size_t at = text.find(label);
    return at == std::string::npos ? NAN : std::atof(text.c_str() + at + label.size());
}

} // namespace

TEST(SoilwaterExample, StormsStartFromTheColumnAndTheSoilWaterBalances)
{
    scratch_dir dir("soilwater_example");
    const std::string from = std::string(TORVA_EXAMPLES) + "/soilwater/";
    for (const char* f : {"soilwater.msk", "soilwater.ele", "soilwater.pre", "soilwater.hmet",
                          "soilwater.cmt", "soilwater_soil.idx", "soilwater_alb.map"})
        write_file(dir.file(f), read_file(from + f));
    std::string prj = read_file(from + "soilwater.prj");
    write_file(dir.file("soilwater.prj"),
               prj.replace(prj.find('\n') + 1, 0, "PROJECT_PATH " + dir.path() + "\n"));

    w = watch_state{};
    reset_file_name_globals();
    error_state_clear();
    run_step_observer = watch;
    testing::internal::CaptureStdout();
    const int rc = run_simulation(dir.file("soilwater.prj"), nullptr, "");
    const std::string out = testing::internal::GetCapturedStdout();
    run_step_observer = nullptr;
    reset_file_name_globals();
    error_state_clear();
    ASSERT_EQ(rc, 0) << out.substr(0, 3000);
    ASSERT_GT(w.steps, 1000);

    // Three storms, each starting from the column's top-layer content: the
    // first after six hours of drainage from 0.22, the later ones from what
    // the storms before left after drainage and evapotranspiration.
    ASSERT_EQ(w.starts.size(), 3u);
    EXPECT_LT(w.worst_start, 1e-12);
    EXPECT_LT(w.starts[0], 0.22);
    EXPECT_GT(w.starts[0], 0.20);
    EXPECT_NE(w.starts[1], w.starts[0]);
    EXPECT_NE(w.starts[2], w.starts[1]);

    // The soil water balances at every step, and the dry spells took ET and recharge.
    EXPECT_LT(w.worst_balance, 1e-6);
    EXPECT_GT(w.soil_et, 100.0);
    EXPECT_GT(w.recharge, 10.0);

    // The summaries print the initial volume and the closed balances.
    const std::string summary = read_file(dir.file("soilwater.sum"));
    EXPECT_EQ(value_after(summary, "Initial volume in soil over simple soil depth"), 891.0) << summary;
    EXPECT_NEAR(value_after(summary, "Simple soil moisture mass balance ="), 0.0, 1e-6) << summary;
    EXPECT_NEAR(value_after(summary, "Overall mass balance error ="), 0.0, 1e-6) << summary;
    EXPECT_NEAR(value_after(summary, "Mass balance error of surface components ="), 0.0, 1e-6) << summary;
}

// The dry hours before a storm give up their evapotranspiration, each at the
// rates of its own hour. examples/soilwater with its first storm moved to
// noon or half past, stopped half an hour after it starts: the sandy loam
// stays wetter than its field capacity (0.17) all morning, so every hour
// evaporates its potential rate over the plot's 8,100 m2, the rate evap_out
// logs on the row that ends the hour, and the half hour before a storm at
// 12:30 half of the next row's. The time before the storm was lost when the
// storm's start moved the soil's clock, and each hour was taken at the next
// hour's rate: 39.94 m3 in place of 40.24 m3 before the storm at noon, 50.19
// m3 in place of 45.37 m3 before the storm at 12:30.
TEST(SoilwaterExample, TheDryHoursBeforeAStormEvaporateAtTheirOwnHoursRates)
{
    struct storm_case {
        const char* start;    // hour and minute of the storm's start on 1 June
        const char* end_time; // the run's END_TIME
        double last_share;    // the share of the hour after noon that was dry
    };
    for (const storm_case& c :
         {storm_case{"12 0", "1998 06 01 12 30", 0.0}, storm_case{"12 30", "1998 06 01 13 00", 0.5}}) {
        SCOPED_TRACE(c.start);
        const example_result r = run_example_variant(
            "soilwater", "soilwater.prj",
            {{"soilwater.pre",
              replaced("RATES 1998 6 1 6 0 20.0", std::string("RATES 1998 6 1 ") + c.start + " 20.0")},
             {"soilwater.pre", replaced("RATES 1998 6 1 7 0 0.0", "RATES 1998 6 1 14 0 0.0")},
             {"soilwater.prj", appended(std::string("END_TIME ") + c.end_time + "\n")}},
            {"soilwater.sum", "evap_out"});
        ASSERT_EQ(r.status, 0) << r.output;
        // Rows "1998/6/1  H:00 theta pot aet infil bottom cfgi temp L1 L2":
        // the potential rate (cm/h) of the hour that ends at H.
        std::istringstream rows(r.files.at("evap_out"));
        std::string line;
        std::getline(rows, line);
        double expected = 0.0; // cm over the plot
        int hours = 0;
        while (std::getline(rows, line)) {
            std::istringstream row(line);
            std::string date, hour;
            double theta = 0.0, pot = 0.0, skip = 0.0, top = 0.0;
            row >> date >> hour >> theta >> pot >> skip >> skip >> skip >> skip >> skip >> top;
            const int h = std::atoi(hour.c_str());
            if (h >= 1 && h <= 12) {
                EXPECT_GT(top, 0.17) << line;
                expected += pot;
                ++hours;
            } else if (h == 13) {
                expected += c.last_share * pot;
            }
        }
        ASSERT_EQ(hours, 12);
        const double volume = expected / 100.0 * 8100.0;
        EXPECT_NEAR(number_after(r.files.at("soilwater.sum"), "Total amount of evaporation="), volume, 0.006);
    }
}

// A layered soil whose first layer has no thickness has its second layer at
// the surface: the surface soil moisture the run prints each hour, the
// hourly log and the soil-water series read that layer's water, which the
// column holds over the second layer's 20 cm. examples/soilwater on such a
// soil (the second layer at 0.30) for three dry hours, each evaporating
// about 0.0032 cm: the content falls from 0.30 by the evaporated depth over
// 20 cm. The first layer's water over its no thickness printed "Theta -nan"
// every hour, and the log and the series "-nan" for the top layer's content.
TEST(SoilwaterExample, ALayeredSoilWithoutAFirstLayerShowsItsSecondAtTheSurface)
{
    const std::string table = "1\nheading\n1 no first layer\n"
                              "2.0  0.25 11.0 0.45 0.30 0.12 0.05 0.15 0     loam\n"
                              "0.2  0.20 21.0 0.46 0.35 0.20 0.08 0.30 20.0  clay loam\n"
                              "0.1  0.15 27.0 0.47 0.38 0.25 0.10 0.35       clay\n";
    const std::string types = "north: 90.00\nsouth: 0.00\neast: 90.00\nwest: 0.00\nrows: 3\ncols: 3\n"
                              "1 1 1\n1 1 1\n1 1 1\n";
    const example_result r = run_example_variant(
        "soilwater", "soilwater.prj",
        {{"soilwater.prj",
          replaced("INF_REDIST\n",
                   "INF_LAYERED_SOIL\nSOIL_TYPE_MAP soil.map\nSOIL_LAYER_INPUT_FILE layers.tab\n")},
         {"soilwater.prj",
          appended("END_TIME 1998 06 01 03 00\nIN_THETA_LOCATION th.loc\nOUT_THETA_LOCATION th.out\n")},
         {"layers.tab", whole(table)},
         {"soil.map", whole(types)},
         {"th.loc", whole("1\n2 2\n")}},
        {"evap_out", "th.out"});
    ASSERT_EQ(r.status, 0) << r.output;
    int hours = 0;
    for (std::size_t at = r.output.find("Theta"); at != std::string::npos;
         at = r.output.find("Theta", at + 1)) {
        EXPECT_NEAR(std::atof(r.output.c_str() + at + 5), 0.30, 0.005) << r.output.substr(at, 20);
        ++hours;
    }
    EXPECT_EQ(hours, 4);
    // Rows "date hour theta pot aet infil bottom cfgi temp L1 L2" of the
    // hour that ends at H, beside the series' rows "time top low".
    std::istringstream log(r.files.at("evap_out")), series(r.files.at("th.out"));
    std::string line;
    std::getline(log, line);
    double evaporated = 0.0; // cm
    int rows = 0;
    while (std::getline(log, line)) {
        std::istringstream row(line);
        std::string date, hour;
        double theta = 0.0, pot = 0.0, aet = 0.0, skip = 0.0, first = 0.0, second = 0.0;
        row >> date >> hour >> theta >> pot >> aet >> skip >> skip >> skip >> skip >> first >> second;
        evaporated += aet;
        const double expected = (0.30 * 20.0 - evaporated) / 20.0;
        EXPECT_NEAR(theta, expected, 2e-6) << line;
        EXPECT_EQ(first, 999.99) << line;
        EXPECT_NEAR(second, expected, 2e-6) << line;
        double time = 0.0, top = 0.0, low = 0.0;
        ASSERT_TRUE(static_cast<bool>(series >> time >> top >> low)) << r.files.at("th.out");
        EXPECT_EQ(top, 999.99) << line;
        EXPECT_NEAR(low, expected, 2e-6) << line;
        ++rows;
    }
    EXPECT_EQ(rows, 4);
}
