// Whole long-term runs of the program on a watershed it writes itself: a
// round basin of 200 x 200 cells of 30 m (about 31,400 in the mask) whose
// valleys fall 2 % to a channel network of three links (a main stream along
// the middle row to the outlet in the east, a tributary from the north),
// Green-Ampt with redistribution over a 1 m accounting column, hourly
// station weather with a daily cycle driving Penman-Monteith
// evapotranspiration, and a storm of six hours (72 mm) every nine days from the third. With -g an
// unconfined aquifer lies 3 m under the ground and exchanges water with the
// streams through their beds. The outlet hydrograph is written every hour
// and a map of the surface moisture every day.
//
// One line per thread count: the wall time, the time per simulated day,
// the run's overall mass balance error and a digest of the final state
// (overland depths, soil moisture, soil water, infiltrated depths and,
// with -g, the heads; two builds whose
// digests agree gave the same bits). Before it, the run's water balance as
// the summary reports it.
//
//   torva_bench_longterm [-t threads ...] [-D days] [-s step] [-g] [-v] [-d folder] [-w]
//
//   -t  thread counts (default 1 and 4)
//   -D  simulated days (default 30, at most 90)
//   -s  base step TIMESTEP in seconds (default 60)
//   -g  the aquifer (GW_SIMULATION) under the soil
//   -v  also the wall time of each simulated day
//   -d  work folder (default /tmp/torva_bench_longterm)
//   -w  only write the folder and print the commands that run it
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "bench_digest.h"
#include "bench_files.h"
#include "core/julian.h"
#include "core/model_state.h"
#include "core/platform.h"
#include "core/run_simulation.h"

namespace
{

constexpr int side = 200;         // rows and columns
constexpr double dx = 30.0;       // m
constexpr int main_row = 100;     // the main stream's row
constexpr int trib_col = 100;     // the tributary's column (rows 1 to 99)
constexpr double bed_drop = 0.3;  // m a cell along the streams (1 %)
constexpr double side_rise = 0.6; // m a cell away from them (2 %)
constexpr int storm_every = 9;    // days between storm starts
constexpr int storm_hours = 6;
constexpr int max_days = 90;

bool in_mask(int r, int c)
{
    const double y = r - 100.5, x = c - 100.5;
    return x * x + y * y <= 100.2 * 100.2;
}

// Ground along the main stream at column c, and along the tributary at row r.
double main_ground(int c) { return 100.0 + bed_drop * (side - c); }
double trib_ground(int r) { return main_ground(trib_col) + bed_drop * (main_row - r); }

double ground(int r, int c)
{
    double z = main_ground(c) + side_rise * std::abs(r - main_row);
    if (r < main_row)
        z = std::min(z, trib_ground(r) + side_rise * std::abs(c - trib_col));
    return z;
}

// A smooth, deterministic variation of a soil value over the basin.
double vary(int r, int c, double mean, double amplitude)
{
    return mean + amplitude * std::sin(0.07 * r + 0.3) * std::cos(0.05 * c + 0.1);
}

bool write_grid(const std::string& path, const std::function<double(int, int)>& value, const char* format)
{
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f)
        return false;
    std::fprintf(f, "north: %.2f\nsouth: 0.00\neast: %.2f\nwest: 0.00\nrows: %d\ncols: %d\n", side * dx,
                 side * dx, side, side);
    for (int r = 1; r <= side; ++r)
        for (int c = 1; c <= side; ++c) {
            std::fprintf(f, format, in_mask(r, c) ? value(r, c) : 0.0);
            std::fputc(c < side ? ' ' : '\n', f);
        }
    return std::fclose(f) == 0;
}

// One link of the channel file: `points` node points 30 m apart, the bed 1 m
// below the ground at each.
void write_link(std::ostringstream& chn, int link, const std::vector<double>& points, double width)
{
    chn << "LINK " << link << "\nTRAPEZOID\nSUBSURFACE\nMANNINGS_N 0.035\nK_RIVER 0.36\nM_RIVER 1.0\nDX " << dx
        << "\nNODES " << points.size() << "\n";
    for (size_t k = 0; k < points.size(); ++k) {
        char line[64];
        std::snprintf(line, sizeof line, "NODE %zu\nELEV %.3f\n", k + 1, points[k] - 1.0);
        chn << line;
        if (k == 0)
            chn << "XSEC\nBOTTOM_WIDTH " << width << "\nSIDE_SLOPE 1.0\nBANKFULL_DEPTH 1.5\n";
    }
}

bool write_channels(const std::string& folder)
{
    // Link 1: the main row, columns 1 to 99; link 2: the tributary, rows 1
    // to 99; both flow into link 3, the main row from column 100 to the
    // outlet. Node points lie on the cell edges.
    std::vector<double> p1, p2, p3;
    for (int c = 1; c <= trib_col; ++c)
        p1.push_back(main_ground(c) + 0.5 * bed_drop);
    for (int r = 1; r <= main_row; ++r)
        p2.push_back(trib_ground(r) + 0.5 * bed_drop);
    for (int c = trib_col; c <= side + 1; ++c)
        p3.push_back(main_ground(c) + 0.5 * bed_drop);
    std::ostringstream chn;
    chn << "TORVA_CHAN\nALPHA 1\nBETA 1\nTHETA 1\nLINKS 3\nMAXNODES " << p3.size()
        << "\nCONNECT 1 3 0\nCONNECT 2 3 0\nCONNECT 3 0 2 1 2\n";
    write_link(chn, 1, p1, 2.0);
    write_link(chn, 2, p2, 2.0);
    write_link(chn, 3, p3, 4.0);

    std::ostringstream gst;
    const int cells = (trib_col - 1) + (main_row - 1) + (side - trib_col + 1);
    gst << "GRIDSTREAMFILE\nSTREAMCELLS " << cells << "\n";
    auto cell = [&](int r, int c, int link, int node) {
        gst << "CELLIJ " << r << ' ' << c << "\nNUMNODES 1\nLINKNODE " << link << ' ' << node << " 1.0\n";
    };
    for (int c = 1; c < trib_col; ++c)
        cell(main_row, c, 1, c);
    for (int r = 1; r < main_row; ++r)
        cell(r, trib_col, 2, r);
    for (int c = trib_col; c <= side; ++c)
        cell(main_row, c, 3, c - trib_col + 1);
    return write_text(folder + "/basin.chn", chn.str()) && write_text(folder + "/basin.gst", gst.str());
}

bool is_stream(int r, int c) { return r == main_row || (c == trib_col && r < main_row); }

// The first day of the run: 1 June 1998, 00:00.
constexpr int start_year = 1998, start_month = 6, start_day = 1;

void date_of(int day, int& y, int& m, int& d)
{
    int hour = 0, minute = 0;
    double second = 0;
    calendar_from_julian(julian_date(start_year, start_month, start_day, 0, 0, 0.0) + day, y, m, d, hour, minute,
                         second);
}

bool storm_hour(int day, int hour)
{
    return day % storm_every == 2 && hour >= 14 && hour < 14 + storm_hours;
}

// Hourly weather to the end of the storm after the run; storms are cloudy
// and humid.
bool write_weather(const std::string& folder, int days)
{
    std::ostringstream w;
    for (int day = 0; day <= days + storm_every; ++day) {
        int y, m, d;
        date_of(day, y, m, d);
        for (int h = 0; h < 24; ++h) {
            const double phase = std::cos(2.0 * M_PI * (h - 15) / 24.0);
            const bool storm = storm_hour(day, h);
            const int temp = static_cast<int>(std::lround(72.0 + 12.0 * phase - (storm ? 8.0 : 0.0)));
            const int rh = storm ? 95 : static_cast<int>(std::lround(50.0 - 20.0 * phase));
            const int sky = storm ? 10 : 2 + day % 3;
            const int wind = 4 + (h + day) % 6;
            w << y << ' ' << m << ' ' << d << ' ' << h << " 29.80 " << rh << ' ' << sky << ' ' << wind << ' '
              << temp << " 0.0 0.0\n";
        }
    }
    return write_text(folder + "/basin.hmet", w.str());
}

// One event a storm: 6 hours of rain, 72 mm in all, heaviest in hour 2.
// One storm more follows the run's end, so that END_TIME ends it (a
// long-term run also ends once its last event is over).
bool write_rain(const std::string& folder, int days)
{
    static const double hourly_mm[storm_hours] = {6.0, 30.0, 18.0, 10.0, 5.0, 3.0};
    std::ostringstream p;
    for (int day = 0; day < days + storm_every; ++day) {
        if (day % storm_every != 2)
            continue;
        int y, m, d;
        date_of(day, y, m, d);
        p << "EVENT storm of day " << day + 1 << "\nNRGAG 1\nNRPDS " << storm_hours + 1
          << "\nCOORD 3000.0 3000.0 \"Basin gauge\"\n";
        for (int h = 0; h <= storm_hours; ++h)
            p << "GAGES " << y << ' ' << m << ' ' << d << ' ' << 14 + h << " 0 "
              << (h == 0 ? 0.0 : hourly_mm[h - 1]) << "\n";
    }
    return write_text(folder + "/basin.pre", p.str());
}

bool write_basin(const std::string& folder, int days)
{
    const std::string b = folder + "/basin";
    using cellf = std::function<double(int, int)>;
    const std::vector<std::pair<std::string, cellf>> soil = {
        {"_k.map", [](int r, int c) { return vary(r, c, 0.3, 0.15); }},
        {"_hc.map", [](int r, int c) { return vary(r, c, 15.0, 5.0); }},
        {"_por.map", [](int, int) { return 0.45; }},
        {"_m0.map", [](int r, int c) { return vary(r, c, 0.22, 0.04); }},
        {"_pi.map", [](int, int) { return 0.25; }},
        {"_rs.map", [](int, int) { return 0.04; }},
        {"_alb.map", [](int r, int c) { return vary(r, c, 0.2, 0.03); }},
        {"_vh.map", [](int r, int c) { return vary(r, c, 0.4, 0.2); }},
        {"_tc.map", [](int, int) { return 0.5; }},
        {"_cr.map", [](int, int) { return 100.0; }},
        {"_wp.map", [](int, int) { return 0.1; }},
        {"_wt.map", [](int r, int c) { return ground(r, c) - 3.0; }},
        {"_bot.map", [](int r, int c) { return ground(r, c) - 30.0; }},
    };
    if (!write_grid(b + ".msk", [](int, int) { return 1.0; }, "%.0f") ||
        !write_grid(b + ".ele", ground, "%.3f") ||
        !write_grid(b + "_bnd.map", [](int r, int c) { return is_stream(r, c) ? 4.0 : 1.0; }, "%.0f"))
        return false;
    for (const auto& g : soil)
        if (!write_grid(b + g.first, g.second, "%.4f"))
            return false;
    return write_channels(folder) && write_weather(folder, days) && write_rain(folder, days);
}

struct run_settings {
    int threads = 1;
    int days = 30;
    int step = 60;
    bool aquifer = false;
};

std::string project_name(const run_settings& run)
{
    return std::string(run.aquifer ? "basin_gw" : "basin") + "_t" + std::to_string(run.threads);
}

std::string write_project(const std::string& folder, const run_settings& run)
{
    const std::string name = project_name(run);
    int y, m, d;
    date_of(run.days, y, m, d);
    std::ostringstream p;
    p << "TORVAPROJECT\nPROJECT_FOLDER " << folder
      << "\nWATERSHED_MASK basin.msk\nELEVATION basin.ele\nGRIDSIZE " << dx << "\nROWS " << side << "\nCOLS " << side
      << "\nTIMESTEP " << run.step << "\nOUTROW " << main_row << "\nOUTCOL " << side
      << "\nOUTSLOPE 0.01\nMANNING_N 0.08\nLONG_TERM\nSTART_DATE " << start_year << ' ' << start_month << ' '
      << start_day << "\nSTART_TIME 00 00\nEND_TIME " << y << ' ' << m << ' ' << d
      << " 00 00\nTOT_TIME 1440\nLATITUDE 40.0\nLONGITUDE -105.0\nGMT -7\n"
         "HMET_KTR basin.hmet\nPRECIP_FILE basin.pre\nET_CALC_PENMAN\nALBEDO basin_alb.map\n"
         "VHEIGHT basin_vh.map\nTCOEFF basin_tc.map\nCANOPY basin_cr.map\nWILTING_POINT basin_wp.map\n"
         "INF_REDIST\nCONDUCTIVITY basin_k.map\nCAPILLARY basin_hc.map\nPOROSITY basin_por.map\n"
         "MOISTURE basin_m0.map\nPORE_INDEX basin_pi.map\nRESIDUAL_SAT basin_rs.map\n"
         "SOIL_MOIST_DEPTH 1.0\nTOP_LAYER_DEPTH 0.2\n"
         "CHAN_EXPLIC\nCHANNEL_INPUT basin.chn\nSTREAM_CELL basin.gst\n";
    if (run.aquifer)
        p << "WATER_TABLE basin_wt.map\nGW_SIMULATION\nAQUIFER_BOTTOM basin_bot.map\nGW_BOUNDFILE basin_bnd.map\n"
             "GW_UNIF_HYCOND 3.6\nGW_UNIF_POROSITY 0.25\nGW_TIMESTEP 900\n";
    p << "HYD_FREQ 60\nMAP_FREQ 1440\nMAP_TYPE 1\nSURF_MOIST " << name << "_moist\nSUMMARY " << name
      << ".sum\nOUTLET_HYDRO " << name << ".otl\nMETRIC\nNUM_THREADS " << run.threads << "\nSUPER_QUIET\n";
    const std::string path = folder + "/" + name + ".prj";
    return write_text(path, p.str()) ? path : "";
}

// The final state, taken by a step observer at the run's last step.
struct run_watch {
    bool finished = false;
    std::uint64_t digest = 0;
    int steps = 0;
    int steps_a_day = 1440;
    std::chrono::steady_clock::time_point start;
    std::vector<double> day_end; // wall seconds at the end of each simulated day
};

run_watch watch;

std::uint64_t mix(std::uint64_t h, std::uint64_t v) { return (h ^ v) * 1099511628211ULL; }

void observe_step(const model_state& s)
{
    watch.steps = s.step_count;
    if (s.step_count > 0 && s.step_count % watch.steps_a_day == 0)
        watch.day_end.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - watch.start).count());
    if (s.keep_running)
        return;
    std::uint64_t h = depth_digest_of(s);
    for (const dvec* v : {&s.soil_moisture, &s.soil_water, &s.inf_depth})
        if (v->size() >= s.num_cells)
            h = mix(h, digest_of(v->data(), s.num_cells));
    if (s.gw_simulation && s.elevgw.size() >= s.num_cells)
        h = mix(h, digest_of(s.elevgw.data(), s.num_cells));
    watch.digest = h;
    watch.finished = true;
}

const char* const table_head = "case       threads   wall s   s/day    steps  balance err%  state digest      end";

std::string run_project(const std::string& folder, const run_settings& run, bool by_day, int& failures)
{
    const std::string project = write_project(folder, run);
    if (project.empty()) {
        ++failures;
        return "cannot write the project into " + folder;
    }
    watch = run_watch{};
    watch.steps_a_day = 86400 / run.step;
    run_step_observer = observe_step;
    const auto start = std::chrono::steady_clock::now();
    watch.start = start;
    const int code = run_simulation(project, nullptr, "");
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run_step_observer = nullptr;

    const std::string summary = read_text(folder + "/" + project_name(run) + ".sum");
    print_summary_balance(summary);
    if (by_day) {
        std::printf("  wall seconds of each simulated day (storms on days 3, 12, 21, ...):\n");
        double before = 0.0;
        for (size_t d = 0; d < watch.day_end.size(); ++d) {
            std::printf("  %s%6.3f", d % 10 == 0 ? (d ? "\n  " : "  ") : "", watch.day_end[d] - before);
            before = watch.day_end[d];
        }
        std::printf("\n");
    }
    const double balance = summary_value(summary, "Overall mass balance error =");
    char digest[20] = "-";
    if (watch.finished)
        std::snprintf(digest, sizeof digest, "%016llx", static_cast<unsigned long long>(watch.digest));
    if (code != 0)
        ++failures;
    char line[256];
    std::snprintf(line, sizeof line, "%-10s %7d %8.2f %7.3f %8d %12.6f  %-16s  %s",
                  run.aquifer ? "basin_gw" : "basin", run.threads, wall, wall / run.days, watch.steps, balance,
                  digest, code != 0 ? "failed" : "done");
    return line;
}

int usage()
{
    std::fprintf(stderr,
                 "usage: torva_bench_longterm [-t threads ...] [-D days] [-s step] [-g] [-v] [-d folder] [-w]\n");
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<int> threads;
    run_settings base;
    std::string folder = "/tmp/torva_bench_longterm";
    bool write_only = false;
    bool by_day = false;
    for (int k = 1; k < argc; ++k) {
        const std::string opt = argv[k];
        const bool has_value = k + 1 < argc;
        if (opt == "-t" && has_value) {
            if (!read_thread_counts(argc, argv, k, threads))
                return usage();
        } else if (opt == "-D" && has_value) {
            if (!read_int(argv[++k], 1, max_days, base.days))
                return usage();
        } else if (opt == "-s" && has_value) {
            if (!read_int(argv[++k], 1, 3600, base.step))
                return usage();
        } else if (opt == "-g") {
            base.aquifer = true;
        } else if (opt == "-d" && has_value) {
            folder = argv[++k];
        } else if (opt == "-v") {
            by_day = true;
        } else if (opt == "-w") {
            write_only = true;
        } else {
            return usage();
        }
    }
    if (threads.empty())
        threads = {1, 4};
    folder = absolute_path(folder);
    if (!make_folders(folder) || !write_basin(folder, base.days)) {
        std::fprintf(stderr, "cannot write the basin into %s\n", folder.c_str());
        return 1;
    }
    std::printf("basin%s: %d x %d cells of %g m, %d simulated days of %d s steps, %d processors, folder %s\n",
                base.aquifer ? " with aquifer" : "", side, side, dx, base.days, base.step, processor_count(),
                folder.c_str());
    std::vector<std::string> lines;
    int failures = 0;
    for (const int n : threads) {
        run_settings run = base;
        run.threads = n;
        if (write_only) {
            const std::string project = write_project(folder, run);
            if (project.empty())
                return 1;
            std::printf("torva %s\n", project.c_str());
            continue;
        }
        lines.push_back(run_project(folder, run, by_day, failures));
        print_run_line(table_head, lines.back());
    }
    print_run_table(table_head, lines);
    return failures > 0 ? 1 : 0;
}
