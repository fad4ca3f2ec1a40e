// The Richards example end to end: a sand column (Haverkamp's sand) under a
// steady supply below its conductivity. The columns at two times match an
// independent fine-grid solution of the Richards equation (mixed form,
// modified Picard, 0.25 cm nodes, 2 s steps): front depth, stored water and
// surface content, read from the soil-moisture series; and the event
// balance closes. Under a static water table at or above the ground of one
// cell the run's overall balance closes too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/error_state.h"
#include "core/model_state.h"
#include "core/run_simulation.h"
#include "support/test_support.h"

using namespace torva_test;

namespace
{

// Haverkamp's sand (cm, h): retention with alpha = 1.611e6^(1/3.96).
const double ths = 0.287, thr = 0.075, alpha = std::pow(1.611e6, 1.0 / 3.96), beta = 3.96;
const double ks = 33.984, ahav = 1.175e6, bhav = 4.74;
const double supply = 13.69; // cm/h
const double column_depth = 70.0;

double theta_of(double h)
{
    return h >= 0.0 ? ths : thr + (ths - thr) / (std::pow(std::fabs(h) / alpha, beta) + 1.0);
}
double k_of(double h)
{
    return h >= 0.0 ? ks : ks * ahav / (ahav + std::pow(std::fabs(h), bhav));
}
double capacity(double h)
{
    if (h >= 0.0)
        return 0.0;
    const double x = std::pow(std::fabs(h) / alpha, beta);
    return (ths - thr) * beta / std::fabs(h) * x / ((x + 1.0) * (x + 1.0));
}
double head_of(double theta)
{
    return -alpha * std::pow((ths - thr) / (theta - thr) - 1.0, 1.0 / beta);
}

// Water contents of a fine grid (node i at depth (i - 1/2) dz) after
// `hours` of the supply, free drainage at the bottom.
std::vector<double> fine_grid_profile(double hours)
{
    const double dz = 0.25, dt = 2.0 / 3600.0;
    const int n = static_cast<int>(column_depth / dz);
    std::vector<double> h(n, head_of(0.10)), th(n), th_old(n), a(n), b(n), c(n), d(n), kf(n + 1);
    for (int i = 0; i < n; ++i)
        th[i] = theta_of(h[i]);
    const int steps = static_cast<int>(hours / dt + 0.5);
    for (int step = 0; step < steps; ++step) {
        th_old = th;
        std::vector<double> hm = h;
        for (int it = 0; it < 50; ++it) {
            for (int i = 1; i < n; ++i)
                kf[i] = 0.5 * (k_of(hm[i - 1]) + k_of(hm[i]));
            // Rows: C (h - hm)/dt + (theta(hm) - theta_old)/dt = -(q+ - q-)/dz,
            // q+ = -K+ ((h[i+1] - h[i])/dz - 1), q at the top = supply,
            // free drainage q = K at the bottom.
            for (int i = 0; i < n; ++i) {
                const double ci = capacity(hm[i]) / dt;
                b[i] = ci;
                a[i] = c[i] = 0.0;
                d[i] = ci * hm[i] - (theta_of(hm[i]) - th_old[i]) / dt;
                if (i == 0) {
                    d[i] += supply / dz;
                } else {
                    const double k = kf[i] / (dz * dz);
                    b[i] += k;
                    c[i] = -k;
                    d[i] += kf[i] / dz;
                }
                if (i == n - 1) {
                    d[i] -= k_of(hm[i]) / dz;
                } else {
                    const double k = kf[i + 1] / (dz * dz);
                    b[i] += k;
                    a[i] = -k;
                    d[i] -= kf[i + 1] / dz;
                }
            }
            for (int i = 1; i < n; ++i) {
                const double f = c[i] / b[i - 1];
                b[i] -= f * a[i - 1];
                d[i] -= f * d[i - 1];
            }
            std::vector<double> hn(n);
            hn[n - 1] = d[n - 1] / b[n - 1];
            for (int i = n - 2; i >= 0; --i)
                hn[i] = (d[i] - a[i] * hn[i + 1]) / b[i];
            double change = 0.0;
            for (int i = 0; i < n; ++i)
                change = std::max(change, std::fabs(hn[i] - hm[i]));
            hm = hn;
            if (change < 1e-7)
                break;
        }
        h = hm;
        for (int i = 0; i < n; ++i)
            th[i] = theta_of(h[i]);
    }
    return th;
}

// Depth (cm) where a profile of node centres z crosses the mid content
// between the initial and the surface content, from below.
double front_depth(const std::vector<double>& z, const std::vector<double>& th)
{
    const double mid = 0.5 * (0.10 + th.front());
    for (std::size_t i = th.size() - 1; i > 0; --i)
        if (th[i - 1] >= mid && th[i] < mid)
            return z[i - 1] + (th[i - 1] - mid) / (th[i - 1] - th[i]) * (z[i] - z[i - 1]);
    return NAN;
}

double stored(const std::vector<double>& th, double dz)
{
    double sum = 0.0;
    for (double t : th)
        sum += t * dz;
    return sum;
}

const double sample_minutes[] = {24.0, 48.0};

// The row of the soil-moisture series at `minute`: the contents of the
// listed nodes.
std::vector<double> profile_row(const std::string& series, double minute)
{
    std::vector<double> row;
    std::size_t at = 0;
    while (at < series.size()) {
        const std::size_t end = series.find('\n', at);
        const std::string line = series.substr(at, end - at);
        at = end == std::string::npos ? series.size() : end + 1;
        char* p = nullptr;
        const double t = std::strtod(line.c_str(), &p);
        if (std::fabs(t - minute) > 1e-6)
            continue;
        for (char* q = p;; p = q) {
            const double v = std::strtod(p, &q);
            if (q == p)
                break;
            row.push_back(v);
        }
    }
    return row;
}

// The example's files in `dir`, its project reading from there.
void copy_example(const scratch_dir& dir)
{
    const std::string from = std::string(TORVA_EXAMPLES) + "/richards/";
    for (const char* f :
         {"richards.msk", "richards.ele", "richards_soil.map", "richards.tab", "richards_theta.loc"})
        write_file(dir.file(f), read_file(from + f));
    std::string prj = read_file(from + "richards.prj");
    write_file(dir.file("richards.prj"),
               prj.replace(prj.find('\n') + 1, 0, "PROJECT_PATH " + dir.path() + "\n"));
}

int run_example(const scratch_dir& dir, std::string& out)
{
    reset_file_name_globals();
    error_state_clear();
    testing::internal::CaptureStdout();
    const int rc = run_simulation(dir.file("richards.prj"), nullptr, "");
    out = testing::internal::GetCapturedStdout();
    reset_file_name_globals();
    error_state_clear();
    return rc;
}

double value_after(const std::string& text, const std::string& label)
{
    const std::size_t at = text.find(label);
    return at == std::string::npos ? NAN : std::atof(text.c_str() + at + label.size());
}

// A map of the plot's 3 x 3 cells, each holding `v`.
std::string uniform_map(const char* v)
{
    std::string g = "north: 30.00\nsouth: 0.00\neast: 30.00\nwest: 0.00\nrows: 3\ncols: 3\n";
    for (int r = 0; r < 3; ++r)
        g += std::string(v) + " " + v + " " + v + "\n";
    return g;
}

// The example in `dir` set up long-term from `start` ("1998 06 01") under
// the June weather of the soil-water example: its hourly weather and rain,
// a uniform albedo of 0.2, and after the soil id of the soil table the
// long-term albedo, vegetation height (m), transmission and canopy
// resistance. `cards` end the project.
void set_up_long_term(const scratch_dir& dir, const std::string& start, const std::string& cards)
{
    copy_example(dir);
    const std::string weather = std::string(TORVA_EXAMPLES) + "/soilwater/";
    for (const char* f : {"soilwater.hmet", "soilwater.pre"})
        write_file(dir.file(f), read_file(weather + f));
    write_file(dir.file("alb.map"), uniform_map("0.2"));
    std::string tab = read_file(dir.file("richards.tab"));
    write_file(dir.file("richards.tab"), tab.replace(tab.find("\n1\n"), 3, "\n1 0.2 0.3 0.5 50\n"));
    write_file(
        dir.file("richards.prj"),
        "TORVAPROJECT\nPROJECT_PATH " + dir.path() +
            "\nWATERSHED_MASK richards.msk\nELEVATION richards.ele\nGRIDSIZE 10.0\nROWS 3\nCOLS 3\n"
            "TIMESTEP 10\nOUTROW 3\nOUTCOL 3\nOUTSLOPE 0.0001\nMANNING_N 0.1\nLONG_TERM\nSTART_DATE " +
            start +
            "\nSTART_TIME 00 00\nLATITUDE 40.0\nLONGITUDE -105.0\nGMT -7\n"
            "HMET_KTR soilwater.hmet\nPRECIP_FILE soilwater.pre\nET_CALC_DEARDORFF\nALBEDO alb.map\n"
            "HYD_FREQ 60\nINF_RICHARDS\nRICHARDS_C_OPTION havercamp\nSOIL_TYPE_MAP richards_soil.map\n"
            "SOIL_LAYER_INPUT_FILE richards.tab\nSUMMARY richards.sum\nOUTLET_HYDRO richards.otl\nMETRIC\n" +
            cards);
}

} // namespace

TEST(RichardsExample, SandColumnMatchesAFineGridSolution)
{
    scratch_dir dir("richards_example");
    copy_example(dir);
    std::string out;
    ASSERT_EQ(run_example(dir, out), 0) << out.substr(0, 3000);
    const std::string series = read_file(dir.file("richards.th"));

    for (int t = 0; t < 2; ++t) {
        SCOPED_TRACE(sample_minutes[t]);
        const std::vector<double> model = profile_row(series, sample_minutes[t]);
        ASSERT_EQ(model.size(), 70u);
        std::vector<double> zm(model.size());
        for (std::size_t i = 0; i < zm.size(); ++i)
            zm[i] = i + 0.5;
        const std::vector<double> fine = fine_grid_profile(sample_minutes[t] / 60.0);
        std::vector<double> zf(fine.size());
        for (std::size_t i = 0; i < zf.size(); ++i)
            zf[i] = (i + 0.5) * 0.25;
        const double front_model = front_depth(zm, model), front_fine = front_depth(zf, fine);
        EXPECT_NEAR(front_model, front_fine, 2.0);
        EXPECT_NEAR(stored(model, 1.0), stored(fine, 0.25), 0.03 * stored(fine, 0.25));
        EXPECT_NEAR(model.front(), fine.front(), 0.01);
    }

    const std::string summary = read_file(dir.file("richards.sum"));
    EXPECT_NEAR(value_after(summary, "volume of infiltrated water:"),
                value_after(summary, "volume of rainfall to overland:"), 0.1);
    EXPECT_NE(summary.find("mass conservation error:                          0.000000 percent"),
              std::string::npos)
        << summary;
    EXPECT_LT(std::fabs(value_after(summary, "Richard equation mass balance error")), 1e-4) << summary;
}

// A static water table over the middle cell of the plot: 10 cm above the
// ground groundwater comes out onto the cell, at the ground the rain ponded
// there leaks down into the table. The table lies outside the run, so the
// overall balance counts what comes out as an input and what leaks down as
// an output; all it keeps besides is the columns' own residual (the solver
// takes the contents beside the saturated bottom node from their heads).
TEST(RichardsExample, AStaticTableAtOrAboveTheGroundKeepsTheOverallBalance)
{
    struct table_case {
        const char* head; // m, middle cell
        double sign;      // of the exfiltrated volume
    };
    for (const table_case& c : {table_case{"100.1", 1.0}, table_case{"100.0", -1.0}}) {
        SCOPED_TRACE(c.head);
        scratch_dir dir("richards_static_table");
        copy_example(dir);
        std::string grid = read_file(dir.file("richards.ele"));
        grid = grid.substr(0, grid.find("rows:")) + "rows: 3\ncols: 3\n99.0 99.0 99.0\n99.0 " + c.head +
               " 99.0\n99.0 99.0 99.0\n";
        write_file(dir.file("wt.map"), grid);
        // The flooded cell's one-node column has no nodes to list.
        std::string prj = read_file(dir.file("richards.prj"));
        for (const char* card : {"IN_THETA_LOCATION", "OUT_THETA_LOCATION"}) {
            const std::size_t at = prj.find(card);
            prj.erase(at, prj.find('\n', at) + 1 - at);
        }
        write_file(dir.file("richards.prj"), prj + "WATER_TABLE wt.map\n");

        std::string out;
        ASSERT_EQ(run_example(dir, out), 0) << out.substr(0, 3000);
        const std::string sum = read_file(dir.file("richards.sum"));
        EXPECT_GT(c.sign * value_after(sum, "Total amount of exfiltration="), 0.1) << sum;
        const double in = value_after(sum, "Initial volume in soils=") +
                          value_after(sum, "Total amount of precip=") +
                          std::max(value_after(sum, "Total amount of exfiltration="), 0.0);
        // The columns' residual (m3, printed to 0.00005 percent of their
        // initial water) as a share of what the run had and took in.
        const double columns = -value_after(sum, "Richard equation mass balance error") / 100.0 *
                               value_after(sum, "Initial volume in soils (cu. m.):") / in * 100.0;
        const double overall = value_after(sum, "Overall mass balance error =");
        EXPECT_LT(std::fabs(overall - columns), 1e-4) << sum;
        EXPECT_LT(std::fabs(overall), 1e-3) << sum;
    }
}

// The plot over an aquifer whose table, 34.6 cm down, the rain raises to the
// ground: the columns hand the water of the nodes the table passes (and at
// the ground all they hold) to the aquifer, and their balance, the event's
// recharge and the run's balance close but for the columns' own residual.
// Re-fitted node by node, a table reaching the ground handed over nothing
// and a node cut at the table kept the water of its part below it; the
// water a re-fit handed over within a step was booked as recharge and as
// the re-fit's exchange both, and the event close added the run's drainage
// to the recharge again: Richards balance 2.34 %, event recharge 22.9 m3 of
// 11.46, the run's balance 0.33 % open.
TEST(RichardsExample, ARisingAquiferTableKeepsTheColumnsBalance)
{
    scratch_dir dir("richards_rising_table");
    copy_example(dir);
    write_file(dir.file("wt.map"), uniform_map("99.654"));
    write_file(dir.file("bot.map"), uniform_map("90"));
    write_file(dir.file("bnd.map"), uniform_map("0"));
    // The columns get shorter than the listed nodes.
    std::string prj = read_file(dir.file("richards.prj"));
    for (const char* card : {"IN_THETA_LOCATION", "OUT_THETA_LOCATION"}) {
        const std::size_t at = prj.find(card);
        prj.erase(at, prj.find('\n', at) + 1 - at);
    }
    write_file(dir.file("richards.prj"),
               prj + "WATER_TABLE wt.map\nGW_SIMULATION\nAQUIFER_BOTTOM bot.map\nGW_BOUNDFILE bnd.map\n"
                     "GW_UNIF_HYCOND 36.0\nGW_UNIF_POROSITY 0.287\nGW_TIMESTEP 60\nAQUIFER_DELTA_Z 0.1\n");

    std::string out;
    ASSERT_EQ(run_example(dir, out), 0) << out.substr(0, 3000);
    const std::string sum = read_file(dir.file("richards.sum"));
    auto value = [&](const char* label) { return value_after(sum, label); };
    // The table reached the ground: the columns are gone.
    EXPECT_EQ(value("Final volume in soils="), 0.0) << sum;
    const double initial = value("Initial volume in soils (cu. m.):");
    EXPECT_GT(initial, 80.0) << sum;
    // What the columns held and took in left through their bottoms or
    // joined the aquifer as the table passed.
    EXPECT_NEAR(initial + value("net vol infiltrated to soil (cu. m.):") -
                    value("Recharge to groundwater =") - value("Sat/unsat. volume (into gw) ="),
                0.0, 0.1)
        << sum;
    EXPECT_LT(std::fabs(value("Richard equation mass balance error")), 0.05) << sum;
    EXPECT_NEAR(value("vol groundwater recharge (cu. m):"), value("Recharge to groundwater ="), 0.051) << sum;
    const double in = value("Initial volume in soils=") + value("Initial volume in groundwater=") +
                      value("Total amount of precip=");
    const double columns = -value("Richard equation mass balance error") / 100.0 * initial / in * 100.0;
    const double overall = value("Overall mass balance error =");
    EXPECT_LT(std::fabs(overall - columns), 1e-4) << sum;
    EXPECT_LT(std::fabs(value("Mass Balance error =")), 0.005) << sum;
}

// The plot over an aquifer whose table stands 10 cm above the ground of the
// middle cell at the start: that cell's one-node column lets the aquifer's
// water out from the first step, before the aquifer's first step has set
// its storage. The exfiltration read the storage the solve had not yet
// sized, and the run ended in a segmentation fault.
TEST(RichardsExample, ATableAboveTheGroundAtTheStartExfiltratesFromTheFirstStep)
{
    scratch_dir dir("richards_table_above_ground");
    copy_example(dir);
    std::string grid = uniform_map("99.654");
    grid.replace(grid.find("99.654 99.654 99.654\n") + 21, 21, "99.654 100.1 99.654\n");
    write_file(dir.file("wt.map"), grid);
    write_file(dir.file("bot.map"), uniform_map("90"));
    write_file(dir.file("bnd.map"), uniform_map("0"));
    std::string prj = read_file(dir.file("richards.prj"));
    for (const char* card : {"IN_THETA_LOCATION", "OUT_THETA_LOCATION"}) {
        const std::size_t at = prj.find(card);
        prj.erase(at, prj.find('\n', at) + 1 - at);
    }
    write_file(dir.file("richards.prj"),
               prj + "WATER_TABLE wt.map\nGW_SIMULATION\nAQUIFER_BOTTOM bot.map\nGW_BOUNDFILE bnd.map\n"
                     "GW_UNIF_HYCOND 36.0\nGW_UNIF_POROSITY 0.287\nGW_TIMESTEP 60\nAQUIFER_DELTA_Z 0.1\n");

    std::string out;
    ASSERT_EQ(run_example(dir, out), 0) << out.substr(0, 3000);
    const std::string sum = read_file(dir.file("richards.sum"));
    auto value = [&](const char* label) { return value_after(sum, label); };
    EXPECT_GT(value("Total amount of exfiltration="), 0.1) << sum;
    EXPECT_NEAR(value("GW volume start =") + value("Total inputs to groundwater=") +
                    value("Flux across head boundaries="),
                value("GW volume end ="), 0.01)
        << sum;
    EXPECT_LT(std::fabs(value("Overall mass balance error =")), 1e-3) << sum;
}

// The plot over an aquifer 2 m deep (its bottom lowered 10 cm more by the
// 1 cm nodes of AQUIFER_DELTA_Z) that no water crosses, with a well in the
// middle cell: its table falls through the column's deepest nodes, whose
// saturated content of 0.75 to 1 holds the column's water above the
// bottom. The aquifer stored with that content there while its volume is
// valued with the sand's 0.287, so a well drawing 600 m3 a day drew water
// the aquifer never held: 4.05 m3 made, groundwater balance 0.98 % and the
// run's -0.66 % open, exit 0. A well drawing 60,000 m3 a day takes the head
// below its floor, and the floor's water was valued with GW_UNIF_POROSITY
// (0.5 here) in place of the sand's content the head fell with: 0.39 m3
// lost, the run's balance 0.063 % open.
TEST(RichardsExample, AWellDrawingTheTableToTheBottomKeepsTheBalance)
{
    const struct {
        const char* rate;     // m3 a day
        const char* porosity; // GW_UNIF_POROSITY
        const char* asked;    // m3 over the 48 minutes
    } cases[] = {{"600", "0.3", "20.00"}, {"60000", "0.5", "2000.00"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        scratch_dir dir("richards_well_to_bottom");
        copy_example(dir);
        write_file(dir.file("wt.map"), uniform_map("99.5"));
        write_file(dir.file("bot.map"), uniform_map("98"));
        write_file(dir.file("bnd.map"), uniform_map("0"));
        write_file(dir.file("wells.tab"), std::string("1\n2 2 ") + c.rate + "\n");
        std::string prj = read_file(dir.file("richards.prj"));
        for (const char* card : {"IN_THETA_LOCATION", "OUT_THETA_LOCATION"}) {
            const std::size_t at = prj.find(card);
            prj.erase(at, prj.find('\n', at) + 1 - at);
        }
        write_file(dir.file("richards.prj"),
                   prj +
                       "WATER_TABLE wt.map\nGW_SIMULATION\nAQUIFER_BOTTOM bot.map\nGW_BOUNDFILE bnd.map\n"
                       "GW_UNIF_HYCOND 0.0\nGW_UNIF_POROSITY " +
                       c.porosity + "\nGW_TIMESTEP 60\nAQUIFER_DELTA_Z 0.01\nGW_FLUXBOUNDTABLE wells.tab\n");

        std::string out;
        ASSERT_EQ(run_example(dir, out), 0) << out.substr(0, 3000);
        const std::string sum = read_file(dir.file("richards.sum"));
        auto value = [&](const char* label) { return value_after(sum, label); };
        // The well ran its cell dry.
        EXPECT_NE(
            sum.find(std::string("Warning: the wells asked for ") + c.asked + " m3 and the aquifer gave "),
            std::string::npos)
            << sum;
        EXPECT_LT(value("Pumping"), 19.0) << sum;
        EXPECT_NEAR(value("GW volume start =") + value("Total inputs to groundwater=") +
                        value("Flux across head boundaries="),
                    value("GW volume end ="), 0.01)
            << sum;
        EXPECT_LT(std::fabs(value("Overall mass balance error =")), 1e-4) << sum;
    }
}

// The plot run long-term under the June weather of the soil-water example,
// three one-hour storms of 20 mm/h a day and more apart, over an aquifer
// whose table lies 50 cm down (porosity 0.3, the sand's 0.287). Between the
// storms the sand gives up evaporation and draws water up from the table.
// The saturated nodes over the table take their contents from their heads,
// beyond what the fluxes of a one-pass step bring: that water is the
// aquifer's. Booked as the bottom flux alone, the aquifer gave far more than
// the columns kept; the table fell by metres and the run's balance was
// 54.8 % open (exit 0). The aquifer's solve stores water with the sand's
// saturated content, as its volume is valued: valued with its porosity, the
// rising table left its balance 0.23 % and the run's -0.21 % open.
// With GW_ASSIGN_THETA the sand above the table starts at its layers' own
// 0.10, far drier than the table's capillary rise: the columns draw water up
// fast and the table falls several nodes at a time. The nodes it left were
// filled with stale contents and heads (a refresh of the soil functions then
// saturated some), and wet nodes cut off from the table by a drier node took
// their contents from their heads with nothing booking it: 8.1 m3 made,
// overall balance -0.31 percent, exit 0. With a well pumping 50 m3 a day
// and a corner cell held at 20 cm below the ground, a node of the zone up
// from the table that left saturation by taking its content from its head
// cut the zone's sum, and the water the nodes below it had booked went
// with it: 0.09 m3 lost, overall 0.0034 percent.
// Each event's Richards balance closes to the printed digits: the aquifer
// takes the recharge of the event's first step together with what the
// columns handed over in the dry stretch before it, and the first step's
// share was left out with the rest: 0.011 m3 drawn up from the aquifer in
// the first event went unbooked, its balance 0.0091 % open (-0.0092 %
// without GW_ASSIGN_THETA).
TEST(RichardsExample, ALongTermRunOverAnAquiferKeepsItsBalance)
{
    struct aquifer_case {
        const char* name;
        bool own;  // GW_ASSIGN_THETA
        bool well; // a well and a held head
    };
    for (const aquifer_case& k : {aquifer_case{"contents of the table's rise", false, false},
                                  aquifer_case{"layers' own contents", true, false},
                                  aquifer_case{"layers' own contents, a well and a held head", true, true}}) {
        SCOPED_TRACE(k.name);
        const bool own = k.own;
        scratch_dir dir("richards_long_term_aquifer");
        const std::string cards = "WATER_TABLE wt.map\nGW_SIMULATION\nAQUIFER_BOTTOM bot.map\nGW_BOUNDFILE bnd.map\n"
                                  "GW_UNIF_HYCOND 36.0\nGW_UNIF_POROSITY 0.3\nGW_TIMESTEP 60\nAQUIFER_DELTA_Z 0.01\n";
        set_up_long_term(dir, "1998 06 01",
                         cards + (own ? "GW_ASSIGN_THETA\n" : "") + (k.well ? "GW_FLUXBOUNDTABLE wells.tab\n" : ""));
        std::string table = uniform_map("99.5"), bounds = uniform_map("0");
        if (k.well) {
            // The first cell of the grid's first row.
            table.replace(table.find("cols: 3\n") + 8, 4, "99.8");
            bounds.replace(bounds.find("cols: 3\n") + 8, 1, "2");
            write_file(dir.file("wells.tab"), "1\n3 3 50.0\n");
        }
        write_file(dir.file("wt.map"), table);
        write_file(dir.file("bot.map"), uniform_map("90"));
        write_file(dir.file("bnd.map"), bounds);

        std::string out;
        ASSERT_EQ(run_example(dir, out), 0) << out.substr(0, 3000);
        const std::string sum = read_file(dir.file("richards.sum"));
        auto value = [&](const char* label) { return value_after(sum, label); };
        // The sand's 0.287 over 9.6 m (the bottom lowered by 10 x 0.01 m) on
        // 900 m2; the held cell's table stands 0.3 m higher on its 100 m2.
        const double held = k.well ? 0.3 * 100.0 : 0.0;
        EXPECT_NEAR(value("Initial volume in groundwater="), 0.287 * (9.6 * 900.0 + held), 0.01) << sum;
        if (own) {
            EXPECT_NEAR(value("Initial volume in soils="), 0.10 * (0.5 * 900.0 - held), 0.01) << sum;
        }
        EXPECT_NEAR(value("Total amount of precip="), 54.0, 0.01) << sum;
        EXPECT_GT(value("Total amount of evaporation="), 10.0) << sum;
        int events = 0;
        for (std::size_t at = sum.find("Richard equation mass balance error"); at != std::string::npos;
             at = sum.find("Richard equation mass balance error", at + 1), ++events)
            EXPECT_LT(std::fabs(value_after(sum.substr(at), "Richard equation mass balance error")), 1e-4) << sum;
        EXPECT_EQ(events, 3) << sum;
        EXPECT_LT(std::fabs(value("Mass Balance error =")), 0.005) << sum;
        EXPECT_LT(std::fabs(value("Overall mass balance error =")), 5e-4) << sum;
        if (k.well) {
            EXPECT_GT(value("Total pumping from groundwater="), 100.0) << sum;
        }
    }
}

// The plot run long-term under the June weather of the soil-water example
// from a start before a dry stretch: the roots take water from the sand
// while the surface flux is held at 0, and that uptake is the run's
// evaporation. It was booked only while water rose through the surface:
// from 2 June (a 12-hour dry start) the balance read 0.127 % open, over the
// dry 4 June alone 0.238 % (0.16 m3 of 63), exit 0.
TEST(RichardsExample, RootUptakeInADryStretchIsEvaporation)
{
    for (const char* start : {"1998 06 04", "1998 06 02"}) {
        SCOPED_TRACE(start);
        scratch_dir dir("richards_dry_stretch");
        set_up_long_term(dir, start, "");
        std::string out;
        ASSERT_EQ(run_example(dir, out), 0) << out.substr(0, 3000);
        const std::string sum = read_file(dir.file("richards.sum"));
        auto value = [&](const char* label) { return value_after(sum, label); };
        // The column's water from the printed terms (two decimals each).
        EXPECT_NEAR(value("Initial volume in soils=") + value("Total amount of precip=") -
                        value("Final volume in soils=") - value("Total amount of evaporation=") -
                        value("Total downward flux from unsaturated zone="),
                    0.0, 0.02)
            << sum;
        EXPECT_GT(value("Total amount of evaporation="), 0.1) << sum;
        EXPECT_LT(std::fabs(value("Overall mass balance error =")), 1e-4) << sum;
    }
}

// The plot's sand at 0.0751, a hair above its residual 0.075 (47.31 m3),
// run long-term through the dry night before the first storm: nodes at their
// residual content gave water up through their upper face, and the content
// they lacked was put back from nothing. By 06:00 the columns held 47.76 m3
// having drained 0.04 m3 (overall balance -1.03 %, exit 0); now they keep
// what they had less what drained.
TEST(RichardsExample, ASandAtItsResidualContentGivesUpNoWaterItDoesNotHold)
{
    scratch_dir dir("richards_residual");
    set_up_long_term(dir, "1998 06 01", "END_TIME 1998 06 01 06 00\n");
    std::string tab = read_file(dir.file("richards.tab"));
    for (std::size_t at = tab.find("0.075 0.10 "); at != std::string::npos; at = tab.find("0.075 0.10 ", at))
        tab.replace(at, 11, "0.075 0.0751 ");
    write_file(dir.file("richards.tab"), tab);
    std::string out;
    ASSERT_EQ(run_example(dir, out), 0) << out.substr(0, 3000);
    const std::string sum = read_file(dir.file("richards.sum"));
    auto value = [&](const char* label) { return value_after(sum, label); };
    EXPECT_NEAR(value("Initial volume in soils="), 0.0751 * 630.0, 0.005) << sum;
    EXPECT_NEAR(value("Total amount of precip="), 0.0, 1e-9) << sum;
    EXPECT_NEAR(value("Final volume in soils="),
                value("Initial volume in soils=") - value("Total amount of evaporation=") -
                    value("Total downward flux from unsaturated zone="),
                0.015)
        << sum;
    EXPECT_LT(std::fabs(value("Overall mass balance error =")), 1e-4) << sum;
}

// The roots take no water from a node at its residual content, also where
// the wilting point lies below it. The plot's sand (residual 0.075) with a
// wilting point of 0, run long-term over the dry 4 June, evaporated 4.83 m3
// and drained 12.09 m3 of its 63 m3 and ended with 47.80 m3: the nodes the
// roots took below their residual content were put back from nothing
// (overall balance -2.74 %, exit 0).
TEST(RichardsExample, RootsTakeNothingBelowTheResidualContent)
{
    scratch_dir dir("richards_roots_residual");
    set_up_long_term(dir, "1998 06 04", "");
    std::string tab = read_file(dir.file("richards.tab"));
    for (std::size_t at = tab.find("0.10 0.08 "); at != std::string::npos; at = tab.find("0.10 0.08 ", at))
        tab.replace(at, 10, "0.10 0.0 ");
    write_file(dir.file("richards.tab"), tab);
    std::string out;
    ASSERT_EQ(run_example(dir, out), 0) << out.substr(0, 3000);
    const std::string sum = read_file(dir.file("richards.sum"));
    auto value = [&](const char* label) { return value_after(sum, label); };
    EXPECT_GT(value("Total amount of evaporation="), 0.1) << sum;
    EXPECT_NEAR(value("Final volume in soils="),
                value("Initial volume in soils=") + value("Total amount of precip=") -
                    value("Total amount of evaporation=") -
                    value("Total downward flux from unsaturated zone="),
                0.02)
        << sum;
    EXPECT_LT(std::fabs(value("Overall mass balance error =")), 1e-4) << sum;
}

// Every pass of a sub-step takes the top node's supply or its roots' uptake:
// the first pass turned it into the top flux and cleared it, so the later
// passes of RICHARDS_ITER_MAX 3 took neither. The plot run long-term from
// 1 June to 20:00 infiltrated 17.95 m3 of its 18 m3 of rain and its roots'
// uptake was booked though not taken (overall balance -0.036 %, exit 0); it
// now takes in all 18 m3, and three passes end as five.
TEST(RichardsExample, EveryPassTakesTheTopNodesSupplyAndUptake)
{
    std::string sums[2];
    const char* const passes[] = {"3", "5"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(passes[i]);
        scratch_dir dir("richards_passes");
        set_up_long_term(dir, "1998 06 01",
                         std::string("END_TIME 1998 06 01 20 00\nRICHARDS_ITER_MAX ") + passes[i] + "\n");
        std::string out;
        ASSERT_EQ(run_example(dir, out), 0) << out.substr(0, 3000);
        sums[i] = read_file(dir.file("richards.sum"));
        const std::string& sum = sums[i];
        auto value = [&](const char* label) { return value_after(sum, label); };
        EXPECT_NEAR(value("Total amount of infiltration="), 18.0, 0.005) << sum;
        EXPECT_NEAR(value("Final volume in soils="),
                    value("Initial volume in soils=") + value("Total amount of infiltration=") -
                        value("Total amount of evaporation=") -
                        value("Total downward flux from unsaturated zone="),
                    0.02)
            << sum;
        EXPECT_LT(std::fabs(value("Overall mass balance error =")), 1e-4) << sum;
    }
    EXPECT_NEAR(value_after(sums[0], "Final volume in soils="),
                value_after(sums[1], "Final volume in soils="), 0.015);
}

// The plot run long-term under the June weather from 1 June: after the first
// storm (06:00 to 07:00) the sand drains and dries through the night as a run
// restarted at 20:00 from its soil-moisture hotstart does, whose dry start
// keeps its columns going hour by hour. Once the surface had dried the
// columns slept until the next storm, whose start solved one step of the
// gap: the run to 06:00 on 2 June held the 72.39 m3 it had at 20:00, had
// drained nothing through the night and evaporated nothing, where the
// restart drained 17.49 m3 and evaporated 0.08 m3 (now 3.53 and 3.05 m3
// drain, the restart's column starting from the mean content).
TEST(RichardsExample, ColumnsDrainAndDryBetweenStormsAsARunStartedInTheDryStretch)
{
    scratch_dir evening("richards_to_evening"), morning("richards_to_morning"), restart("richards_restart");
    set_up_long_term(evening, "1998 06 01", "END_TIME 1998 06 01 20 00\nWRITE_SM_HOTSTART evening.smh\n");
    set_up_long_term(morning, "1998 06 01", "END_TIME 1998 06 02 06 00\n");
    set_up_long_term(restart, "1998 06 01", "END_TIME 1998 06 02 06 00\nREAD_SM_HOTSTART evening.smh\n");
    std::string prj = read_file(restart.file("richards.prj"));
    write_file(restart.file("richards.prj"),
               prj.replace(prj.find("START_TIME 00 00"), 16, "START_TIME 20 00"));
    std::string out;
    ASSERT_EQ(run_example(evening, out), 0) << out.substr(0, 3000);
    write_file(restart.file("evening.smh"), read_file(evening.file("evening.smh")));
    ASSERT_EQ(run_example(morning, out), 0) << out.substr(0, 3000);
    ASSERT_EQ(run_example(restart, out), 0) << out.substr(0, 3000);
    const std::string e = read_file(evening.file("richards.sum"));
    const std::string m = read_file(morning.file("richards.sum"));
    const std::string r = read_file(restart.file("richards.sum"));
    const char* drained = "Total downward flux from unsaturated zone=";
    const char* et = "Total amount of evaporation=";
    // The restart's column starts with the hotstart's mean content, not the
    // profile, so the two drain alike rather than to the bit.
    EXPECT_GT(value_after(r, drained), 2.0) << r;
    EXPECT_NEAR(value_after(m, drained) - value_after(e, drained), value_after(r, drained),
                0.25 * value_after(r, drained))
        << m;
    EXPECT_NEAR(value_after(m, et) - value_after(e, et), value_after(r, et), 0.02) << m;
    EXPECT_LT(value_after(m, "Final volume in soils="), value_after(e, "Final volume in soils=") - 2.0) << m;
    for (const std::string* sum : {&e, &m, &r})
        EXPECT_LT(std::fabs(value_after(*sum, "Overall mass balance error =")), 1e-4) << *sum;
}

// Every cell of the plot half blocked (OVR_FLOW_BLOCK): the rain gathers on
// the open half at twice the depth and the column beneath the whole cell
// takes it in there, so each column gains the same 13.69 cm/h over its
// cell as on the open plot and matches the same fine-grid solution. The
// columns took the pond's inflow as over the whole cell: they gained
// 197.1 m3 from 98.57 m3 of rain, the run's balance -61 % with exit 0.
TEST(RichardsExample, HalfBlockedCellsTakeTheRainOnceThroughTheirOpenPart)
{
    scratch_dir dir("richards_blocked");
    copy_example(dir);
    write_file(dir.file("b.idx"), "north: 30.00\nsouth: 0.00\neast: 30.00\nwest: 0.00\nrows: 3\ncols: 3\n"
                                  "1 1 1\n1 1 1\n1 1 1\n");
    write_file(dir.file("b.cmt"), "TORVA_INDEX_MAP_TABLES\nINDEX_MAP b.idx \"All\"\nOVR_FLOW_BLOCK \"All\"\n"
                                  "NUM_IDS 1\nID\n     1" +
                                      std::string(80, ' ') + "0.5 0 0 0 0\n");
    write_file(dir.file("richards.prj"),
               read_file(dir.file("richards.prj")) + "MAPPING_TABLE b.cmt\nOVR_FLOW_BLOCK\n");
    std::string out;
    ASSERT_EQ(run_example(dir, out), 0) << out.substr(0, 3000);

    const std::vector<double> model = profile_row(read_file(dir.file("richards.th")), 48.0);
    ASSERT_EQ(model.size(), 70u);
    const std::vector<double> fine = fine_grid_profile(0.8);
    EXPECT_NEAR(stored(model, 1.0), stored(fine, 0.25), 0.03 * stored(fine, 0.25));

    const std::string sum = read_file(dir.file("richards.sum"));
    const double rain = 0.1369 * 0.8 * 900.0; // m/h x h x m2: all of it soaks in
    EXPECT_NEAR(value_after(sum, "Total amount of infiltration="), rain, 0.01) << sum;
    EXPECT_NEAR(value_after(sum, "Final volume in soils=") - value_after(sum, "Initial volume in soils="),
                rain - value_after(sum, "Total downward flux from unsaturated zone="), 0.02)
        << sum;
    EXPECT_LT(std::fabs(value_after(sum, "Overall mass balance error =")), 1e-3) << sum;
    EXPECT_LT(std::fabs(value_after(sum, "Richard equation mass balance error")), 1e-4) << sum;
}

// The plot run long-term with every cell half blocked, its soil slowed to
// 0.5 cm/h so that the storms of the soil-water example pond: the pond
// stands on the open half and evaporates there. Its evaporation was booked
// as over the whole cell: the surface balance was 0.94 % open (0.51 m3 of
// 1.03 booked never left the ponds) and the run's 0.43 %, exit 0.
TEST(RichardsExample, PondsOnHalfBlockedCellsEvaporateOverTheirOpenPart)
{
    scratch_dir dir("richards_long_term_blocked");
    set_up_long_term(dir, "1998 06 01", "MAPPING_TABLE b.cmt\nOVR_FLOW_BLOCK\n");
    write_file(dir.file("b.idx"), uniform_map("1"));
    write_file(dir.file("b.cmt"), "TORVA_INDEX_MAP_TABLES\nINDEX_MAP b.idx \"All\"\nOVR_FLOW_BLOCK \"All\"\n"
                                  "NUM_IDS 1\nID\n     1" +
                                      std::string(80, ' ') + "0.5 0 0 0 0\n");
    // The soil slowed to 0.5 cm/h.
    std::string tab = read_file(dir.file("richards.tab"));
    for (std::size_t at = tab.find("33.984"); at != std::string::npos; at = tab.find("33.984"))
        tab.replace(at, 6, "0.5");
    write_file(dir.file("richards.tab"), tab);

    std::string out;
    ASSERT_EQ(run_example(dir, out), 0) << out.substr(0, 3000);
    const std::string sum = read_file(dir.file("richards.sum"));
    EXPECT_GT(value_after(sum, "Total direct evaporation="), 0.2) << sum;
    EXPECT_LT(std::fabs(value_after(sum, "Mass balance error of surface components =")), 1e-4) << sum;
    EXPECT_LT(std::fabs(value_after(sum, "Overall mass balance error =")), 0.02) << sum;
}

// The slowed plot stopped by END_TIME in the dry evening after its first
// storm ponded: the water its ponds evaporated since the storm began is
// booked with the run's direct evaporation, as the next storm's start books
// it. It was left out, so the surface balance stood open with the overall
// one closed.
TEST(RichardsExample, ARunStoppedBetweenStormsBooksThePondsEvaporation)
{
    scratch_dir dir("richards_stopped_between_storms");
    set_up_long_term(dir, "1998 06 01", "END_TIME 1998 06 01 20 00\n");
    std::string tab = read_file(dir.file("richards.tab"));
    for (std::size_t at = tab.find("33.984"); at != std::string::npos; at = tab.find("33.984"))
        tab.replace(at, 6, "0.5");
    write_file(dir.file("richards.tab"), tab);

    std::string out;
    ASSERT_EQ(run_example(dir, out), 0) << out.substr(0, 3000);
    const std::string sum = read_file(dir.file("richards.sum"));
    EXPECT_GT(value_after(sum, "Total direct evaporation="), 0.0) << sum;
    EXPECT_LT(std::fabs(value_after(sum, "Mass balance error of surface components =")), 1e-4) << sum;
    EXPECT_LT(std::fabs(value_after(sum, "Overall mass balance error =")), 1e-4) << sum;
}

// The plot with the 40 cm sand layer at the column's foot starting
// saturated (0.287) under the dry sand above: with free drainage the
// saturated block is put under tension in its first sub-step with no
// capacity to give water, and its contents, taken from its heads, fell to
// 0.076 within six minutes while 0.88 m3 left at the foot: 75 m3 vanished,
// Richards balance -57.8 %, overall 32.9 % (exit 0). The water must be
// where it went: what the plot held (0.10 over 30 cm and 0.287 over 40 cm
// on 900 m2) and the rain (13.69 cm/h over 48 minutes, all soaking in) are
// the final soil volume and the foot's recharge. Likewise with Brooks-Corey's
// curve under the ponded supply (the soil's top saturates), and with the
// saturated layer over a water table 50 cm down (the table books the
// saturated zone's exchange, as before). Under Brooks-Corey the dry sand
// above the saturated layer barely conducts: the block, of no capacity in
// the solve, drew its drainage from the node above it, which fell to its
// residual content under a head of -1e16 cm, and the wetting front reaching
// it at 32 minutes stopped the run (exit 1, "flux that is not a number at
// node 2"). The block gives its water from its own storage now.
TEST(RichardsExample, ASaturatedLayerKeepsItsWater)
{
    struct sat_case {
        const char* name;
        const char* layer3; // initial content of the deepest layer
        bool brooks;
        bool table;
    };
    for (const sat_case& c : {sat_case{"saturated foot", "0.287", false, false},
                              sat_case{"brooks-corey, ponded top", "0.10", true, false},
                              sat_case{"brooks-corey, saturated foot", "0.287", true, false},
                              sat_case{"saturated foot over a table", "0.287", false, true}}) {
        SCOPED_TRACE(c.name);
        scratch_dir dir("richards_saturated_layer");
        copy_example(dir);
        std::string tab = read_file(dir.file("richards.tab"));
        const std::string deep = "0.075 0.10 0.08 0.15 40";
        tab.replace(tab.find(deep), deep.size(), std::string("0.075 ") + c.layer3 + " 0.08 0.15 40");
        std::string prj = read_file(dir.file("richards.prj"));
        if (c.brooks) {
            // Sand: pore-size index 0.694, bubbling head 7.26 cm.
            for (std::size_t at = tab.find(" 36.93 3.96 1.175e6 4.74"); at != std::string::npos;
                 at = tab.find(" 36.93 3.96 1.175e6 4.74"))
                tab.replace(at, 24, " 0.694 7.26");
            prj.replace(prj.find("havercamp"), 9, "brooks");
        }
        if (c.table) {
            write_file(dir.file("wt.map"), uniform_map("99.5"));
            for (const char* card : {"IN_THETA_LOCATION", "OUT_THETA_LOCATION"}) {
                const std::size_t at = prj.find(card);
                prj.erase(at, prj.find('\n', at) + 1 - at);
            }
            prj += "WATER_TABLE wt.map\n";
        }
        write_file(dir.file("richards.tab"), tab);
        write_file(dir.file("richards.prj"), prj);

        std::string out;
        ASSERT_EQ(run_example(dir, out), 0) << out.substr(0, 3000);
        const std::string sum = read_file(dir.file("richards.sum"));
        auto value = [&](const char* label) { return value_after(sum, label); };
        const double rain = 13.69 / 100.0 * 0.8 * 900.0;
        EXPECT_NEAR(value("Total amount of precip="), rain, 0.01) << sum;
        const double initial = value("Initial volume in soils=");
        if (!c.table) {
            EXPECT_NEAR(initial, (0.10 * 0.30 + std::atof(c.layer3) * 0.40) * 900.0, 0.01) << sum;
        }
        // Below the sand's conductivity all the rain soaks in; ponded, the
        // rest stays on the plot or leaves at its outlet.
        const double soaked = value("net vol infiltrated to soil (cu. m.):");
        if (!c.brooks) {
            EXPECT_NEAR(soaked, rain, 0.1) << sum;
        }
        const double kept = value("Final volume in soils=") + value("vol groundwater recharge (cu. m):");
        EXPECT_NEAR(kept, initial + soaked, 0.1) << sum;
        EXPECT_LT(std::fabs(value("Richard equation mass balance error")), 1e-4) << sum;
        EXPECT_LT(std::fabs(value("Overall mass balance error =")), 1e-5) << sum;
    }
}

// A layer whose thickness is a whole number of its node spacing gets that
// many nodes, though the division lands a hair below it in floating point:
// a sand 33 cm thick at 1.1 cm divides to 29.999999999999996, and its
// column started with 29 nodes (31.9 cm), 82.71 m3 of the 83.70 m3 the
// plot's 93 cm at 0.10 hold (exit 0).
TEST(RichardsExample, ALayerOfWholeNodeSpacingsKeepsEveryNode)
{
    scratch_dir dir("richards_whole_spacing");
    copy_example(dir);
    std::string tab = read_file(dir.file("richards.tab"));
    const std::string top = "0.15 10 36.93 3.96 1.175e6 4.74 1.0";
    tab.replace(tab.find(top), top.size(), "0.15 33 36.93 3.96 1.175e6 4.74 1.1");
    write_file(dir.file("richards.tab"), tab);
    std::string out;
    ASSERT_EQ(run_example(dir, out), 0) << out.substr(0, 3000);
    const std::string sum = read_file(dir.file("richards.sum"));
    const double held = (33.0 + 20.0 + 40.0) / 100.0 * 0.10 * 900.0; // 93 cm at 0.10 over 900 m2
    EXPECT_NEAR(value_after(sum, "Initial volume in soils="), held, 0.005) << sum;
    EXPECT_LT(std::fabs(value_after(sum, "Overall mass balance error =")), 1e-4) << sum;
}

// A column re-fitted to a falling table merges a thin node just above the
// table into the old lowest soil node, whose water then spreads over both:
// where that leaves it at or below its residual content, with no head on
// its curve, it stands hydrostatic over the table and takes that water from
// the aquifer, as the nodes a falling table exposes do. It kept the content
// and the column step raised it to its residual content from nothing: the
// plot under 5 mm/h over a table 25 cm down, its middle cell's well (1,000
// m3 a day) drawing the table to the aquifer's floor through 5 cm nodes,
// left a node of 6.48 cm at 0.064 under its residual 0.075: 0.07 m3 made,
// the Richards balance 0.1380 % and the run's -0.013306 % open (exit 0).
TEST(RichardsExample, ANodeMergedAboveAFallingTableKeepsItsResidualWater)
{
    scratch_dir dir("richards_merged_node");
    copy_example(dir);
    write_file(dir.file("wt.map"), uniform_map("99.75"));
    write_file(dir.file("bot.map"), uniform_map("98"));
    write_file(dir.file("bnd.map"), uniform_map("0"));
    write_file(dir.file("wells.tab"), "1\n2 2 1000\n");
    std::string prj = read_file(dir.file("richards.prj"));
    for (const char* card : {"IN_THETA_LOCATION", "OUT_THETA_LOCATION"}) {
        const std::size_t at = prj.find(card);
        prj.erase(at, prj.find('\n', at) + 1 - at);
    }
    prj.replace(prj.find("136.9"), 5, "5.0");
    write_file(dir.file("richards.prj"),
               prj + "WATER_TABLE wt.map\nGW_SIMULATION\nAQUIFER_BOTTOM bot.map\nGW_BOUNDFILE bnd.map\n"
                     "GW_UNIF_HYCOND 36.0\nGW_UNIF_POROSITY 0.3\nGW_TIMESTEP 60\nAQUIFER_DELTA_Z 0.05\n"
                     "GW_FLUXBOUNDTABLE wells.tab\n");

    std::string out;
    ASSERT_EQ(run_example(dir, out), 0) << out.substr(0, 3000);
    const std::string sum = read_file(dir.file("richards.sum"));
    auto value = [&](const char* label) { return value_after(sum, label); };
    // The well reached the floor.
    EXPECT_NE(sum.find("Warning: the wells asked for 33.33 m3 and the aquifer gave "), std::string::npos)
        << sum;
    EXPECT_LT(std::fabs(value("Richard equation mass balance error")), 1e-3) << sum;
    EXPECT_LT(std::fabs(value("Overall mass balance error =")), 1e-4) << sum;
    EXPECT_LT(std::fabs(value("Mass Balance error =")), 0.005) << sum;
}

// The aquifer's sub-step scan walks the nodes a rising table would fill, up
// to the ground and on in the top node's spacing above it. A sub-step of
// floating-point residue (5.6e-16 s left of a 60 s step) spread the water a
// re-fit handed over at 6.6e12 m/s, and the walk counted the 1.3e15 cm the
// scan's nominal second would bring one node at a time in an int: the plot
// under the example's rain over a table 80 cm down, its middle cell's well
// injecting 10,000 m3 a day (AQUIFER_DELTA_Z 0.1, GW_UNIF_HYCOND 36), ended
// in a segmentation fault at 12:07:50. The water above the ground is now
// taken at once; the run injects its 333.33 m3 with every balance closed.
TEST(RichardsExample, AnInjectionRaisingTheTableToTheGroundRunsToItsEnd)
{
    scratch_dir dir("richards_injection");
    copy_example(dir);
    write_file(dir.file("wt.map"), uniform_map("99.2"));
    write_file(dir.file("bot.map"), uniform_map("98"));
    write_file(dir.file("bnd.map"), uniform_map("0"));
    write_file(dir.file("wells.tab"), "1\n2 2 -10000\n");
    std::string prj = read_file(dir.file("richards.prj"));
    for (const char* card : {"IN_THETA_LOCATION", "OUT_THETA_LOCATION"}) {
        const std::size_t at = prj.find(card);
        prj.erase(at, prj.find('\n', at) + 1 - at);
    }
    write_file(dir.file("richards.prj"),
               prj + "WATER_TABLE wt.map\nGW_SIMULATION\nAQUIFER_BOTTOM bot.map\nGW_BOUNDFILE bnd.map\n"
                     "GW_UNIF_HYCOND 36.0\nGW_UNIF_POROSITY 0.3\nGW_TIMESTEP 60\nAQUIFER_DELTA_Z 0.1\n"
                     "GW_FLUXBOUNDTABLE wells.tab\n");

    std::string out;
    ASSERT_EQ(run_example(dir, out), 0) << out.substr(0, 3000);
    const std::string sum = read_file(dir.file("richards.sum"));
    auto value = [&](const char* label) { return value_after(sum, label); };
    EXPECT_NEAR(value("Pumping"), -10000.0 / 1440.0 * 48.0, 0.01) << sum;
    EXPECT_LT(std::fabs(value("Richard equation mass balance error")), 1e-3) << sum;
    EXPECT_LT(std::fabs(value("Overall mass balance error =")), 1e-4) << sum;
    EXPECT_LT(std::fabs(value("Mass Balance error =")), 0.005) << sum;
}

// Columns of three soils of different saturated contents (0.40 over 0.30
// over 0.45) over an aquifer whose table lies 5 cm down; 20 mm/h of rain
// for half an hour and a well in the middle cell. The well holds its table
// just under the foot of the first layer while the rain raises the others
// to the ground. The solve took the storage of the node above the table,
// the first layer's 0.40, for a table falling through the second layer's
// 0.30, so the aquifer gave the well more than its volume lost: at 50 m3 a
// day the aquifer's volume ended 0.58 m3 above its start and inputs, the
// run's balance -0.026 % (exit 0); at 200 m3 a day the passes swung across
// the layers' foot until "Non-convergence in the groundwater after 1000
// tries" stopped the run (exit 1). Each pass now takes the storage of the
// volume its head moved through.
TEST(RichardsExample, ATableMovingBetweenSoilLayersKeepsTheAquifersBalance)
{
    for (const char* rate : {"50", "200"}) {
        SCOPED_TRACE(rate);
        scratch_dir dir("richards_layered_table");
        copy_example(dir);
        write_file(dir.file("richards.tab"), "1 0\n1\n"
                                             "10.0 0.40 0.05 0.20 0.08 0.25 10 36.93 3.96 1.175e6 4.74 1.0\n"
                                             "3.0 0.30 0.04 0.15 0.06 0.20 20 20.0 3.0 1.175e6 4.74 2.0\n"
                                             "30.0 0.45 0.06 0.25 0.08 0.30 40 40.0 4.0 1.175e6 4.74 2.0\n");
        write_file(dir.file("wt.map"), uniform_map("99.95"));
        write_file(dir.file("bot.map"), uniform_map("95"));
        write_file(dir.file("bnd.map"), uniform_map("0"));
        write_file(dir.file("wells.tab"), std::string("1\n2 2 ") + rate + "\n");
        std::string prj = read_file(dir.file("richards.prj"));
        for (const char* card :
             {"IN_THETA_LOCATION", "OUT_THETA_LOCATION", "TOT_TIME", "RAIN_INTENSITY", "RAIN_DURATION"}) {
            const std::size_t at = prj.find(card);
            prj.erase(at, prj.find('\n', at) + 1 - at);
        }
        write_file(dir.file("richards.prj"),
                   prj + "TOT_TIME 180\nRAIN_INTENSITY 20\nRAIN_DURATION 30\n"
                         "WATER_TABLE wt.map\nGW_SIMULATION\nAQUIFER_BOTTOM bot.map\nGW_BOUNDFILE bnd.map\n"
                         "GW_UNIF_HYCOND 3.6\nGW_UNIF_POROSITY 0.3\nGW_TIMESTEP 60\nAQUIFER_DELTA_Z 0.05\n"
                         "GW_FLUXBOUNDTABLE wells.tab\n");

        std::string out;
        ASSERT_EQ(run_example(dir, out), 0) << out.substr(0, 3000);
        const std::string sum = read_file(dir.file("richards.sum"));
        auto value = [&](const char* label) { return value_after(sum, label); };
        EXPECT_NEAR(value("Pumping"), std::atof(rate) / 1440.0 * 180.0, 0.01) << sum;
        EXPECT_NEAR(value("GW volume start =") + value("Total inputs to groundwater=") +
                        value("Flux across head boundaries="),
                    value("GW volume end ="), 0.01)
            << sum;
        EXPECT_LT(std::fabs(value("Richard equation mass balance error")), 1e-3) << sum;
        EXPECT_LT(std::fabs(value("Overall mass balance error =")), 1e-4) << sum;
    }
}
