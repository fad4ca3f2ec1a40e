// The files a run leaves behind: a storm stopped before its rain ends
// writes overland and channel hotstarts that a second run starts from, with
// the first run's remaining volumes as its initial ones; the hotstart grids
// open in GDAL; failed opens and writes name their file.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/error_state.h"
#include "core/file_rec.h"
#include "core/model_state.h"
#include "input/grid_map.h"
#include "output/output_steps.h"
#include "output/summary_fixture.h"
#include "support/test_support.h"

using namespace torva_test;
using summary_test::holds;

namespace
{

double value_after(const std::string& text, const std::string& label)
{
    const std::size_t at = text.find(label);
    if (at == std::string::npos) {
        ADD_FAILURE() << "no line \"" << label << "\"";
        return NAN;
    }
    return std::strtod(text.c_str() + at + label.size(), nullptr);
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    return lines;
}

// Copies the hotstart example into the folder.
void copy_hotstart_example(const scratch_dir& dir)
{
    for (const char* f : {"storm.prj", "restart.prj", "channel.msk", "channel.ele", "channel.chn",
                          "channel.gst", "channel.hyd"})
        write_file(dir.file(f), read_file(std::string(TORVA_EXAMPLES) + "/hotstart/" + f));
}

int run_in(const scratch_dir& dir, const std::string& project, std::string& out)
{
    return run_command("cd '" + dir.path() + "' && '" + torva_exe() + "' " + project + " 2>&1", out);
}

bool gdal_available()
{
    std::string out;
    return run_command("command -v gdalinfo >/dev/null 2>&1", out) == 0;
}

} // namespace

TEST(RunEndFiles, StormHotstartsRestartTheNextRunWhereItStopped)
{
    scratch_dir dir("hotstart_example");
    copy_hotstart_example(dir);
    std::string out;
    ASSERT_EQ(run_in(dir, "storm.prj", out), 0) << out;
    const std::string storm = read_file(dir.file("storm.sum"));
    const double surface = value_after(storm, "Final volume on surface=");
    const double channel = value_after(storm, "Final volume in channels=");
    ASSERT_GT(surface, 1.0) << "the storm must leave water on the plane";
    ASSERT_GT(channel, 0.1) << "and in the channel";

    // One line per node of the one five-node link; depth lines end in a blank.
    const std::vector<std::string> dht = lines_of(read_file(dir.file("storm.dht")));
    const std::vector<std::string> qht = lines_of(read_file(dir.file("storm.qht")));
    ASSERT_EQ(dht.size(), 5u);
    ASSERT_EQ(qht.size(), 5u);
    for (int n = 1; n <= 5; ++n) {
        const std::string head = std::to_string(n) + " 1 ";
        EXPECT_EQ(dht[n - 1].rfind(head, 0), 0u) << dht[n - 1];
        EXPECT_EQ(dht[n - 1].back(), ' ') << dht[n - 1];
        EXPECT_EQ(qht[n - 1].rfind(head, 0), 0u) << qht[n - 1];
        EXPECT_NE(qht[n - 1].back(), ' ') << qht[n - 1];
    }
    // The overland hotstart is the model's own grid layout.
    const std::string ovh = read_file(dir.file("storm.ovh"));
    EXPECT_EQ(ovh.rfind("north: ", 0), 0u) << ovh;
    EXPECT_EQ(lines_of(ovh).size(), 6u + 3u);

    ASSERT_EQ(run_in(dir, "restart.prj", out), 0) << out;
    const std::string restart = read_file(dir.file("restart.sum"));
    // Depths and stages are written with six decimals: 1e-6 m over 150 m2 of
    // plane and the channel's top width.
    EXPECT_NEAR(value_after(restart, "Initial volume on surface="), surface, 0.01);
    EXPECT_NEAR(value_after(restart, "Initial volume in channels="), channel, 0.01);

    if (!gdal_available())
        GTEST_SKIP() << "gdalinfo is not installed; the grid layouts were checked above";
    std::string info;
    ASSERT_EQ(run_command("gdalinfo '" + dir.file("storm.ovh") + "' 2>&1", info), 0) << info;
    EXPECT_TRUE(holds(info, "Size is 5, 3")) << info;
}

// A soil-moisture hotstart carries the soil's water whole. A plot of 10 x 10
// cells of 50 m under 37 minutes of rain at 30 mm/h ends with its layered
// columns 0.3 m deep (0.075 m of water at the start) at a content of
// (0.075 + 0.0185) / 0.3 = 0.3116666...: six decimals wrote 0.311667, and
// the run started from it held 23375.03 m3 of soil water where the first
// ended with 23375.00.
TEST(RunEndFiles, ASoilMoistureHotstartStartsTheNextRunWithTheSameWater)
{
    scratch_dir dir("sm_hotstart_water");
    std::string grid = "north: 500.00\nsouth: 0.00\neast: 500.00\nwest: 0.00\nrows: 10\ncols: 10\n";
    std::string ones, ground;
    for (int r = 0; r < 10; ++r) {
        for (int c = 0; c < 10; ++c) {
            ones += "1 ";
            ground += std::to_string(100.0 - 0.01 * (r + c)) + " ";
        }
        ones += "\n";
        ground += "\n";
    }
    write_file(dir.file("p.msk"), grid + ones);
    write_file(dir.file("p.soil"), grid + ones);
    write_file(dir.file("p.ele"), grid + ground);
    write_file(dir.file("p.tab"),
               "1\nconductivity(cm/h) pore-index capillary-head(cm) porosity field-capacity wilting-point "
               "residual initial thickness(cm)\n1 loam over clay loam over clay\n"
               "2.0  0.25 11.0 0.45 0.30 0.12 0.05 0.15 10.0  loam\n"
               "0.2  0.20 21.0 0.46 0.35 0.20 0.08 0.30 20.0  clay loam\n"
               "0.1  0.15 27.0 0.47 0.38 0.25 0.10 0.35        clay\n");
    const auto project = [](const char* run, int minutes, const char* start, const char* hotstart) {
        return std::string("TORVAPROJECT\nWATERSHED_MASK p.msk\nELEVATION p.ele\nGRIDSIZE 50.0\nROWS 10\n"
                           "COLS 10\nTOT_TIME ") +
               std::to_string(minutes) +
               "\nTIMESTEP 10\nOUTROW 10\nOUTCOL 10\nOUTSLOPE 0.0001\nMANNING_N 0.1\nPRECIP_UNIF\n"
               "RAIN_INTENSITY 30.0\nRAIN_DURATION 90\nSTART_DATE 2000 01 01\nSTART_TIME " +
               start +
               "\nHYD_FREQ 10\nMAP_FREQ 1000\nINF_LAYERED_SOIL\nSOIL_TYPE_MAP p.soil\n"
               "SOIL_LAYER_INPUT_FILE p.tab\nMETRIC\nSUMMARY " +
               run + ".sum\nOUTLET_HYDRO " + run + ".otl\n" + hotstart + "\n";
    };
    write_file(dir.file("a.prj"), project("a", 37, "12 00", "WRITE_SM_HOTSTART a.smh"));
    write_file(dir.file("b.prj"), project("b", 5, "12 37", "READ_SM_HOTSTART a.smh"));
    std::string out;
    ASSERT_EQ(run_in(dir, "a.prj", out), 0) << out;
    ASSERT_EQ(run_in(dir, "b.prj", out), 0) << out;
    const std::string a = read_file(dir.file("a.sum")), b = read_file(dir.file("b.sum"));
    const double final_soil = value_after(a, "Final volume in soil over simple soil depth");
    EXPECT_NEAR(final_soil, (0.075 + 0.0185) * 250000.0, 0.005) << "the rain all taken in";
    // Printed with two decimals: the same text.
    EXPECT_NEAR(value_after(b, "Initial volume in soil over simple soil depth"), final_soil, 0.001);
}

// The end-of-run files of the storm (the channel and overland hotstarts
// and the companion hydrograph), read after its run.
struct storm_leftovers {
    std::string dht, qht, ovh, vks;
};

storm_leftovers storm_files(const scratch_dir& dir)
{
    return {read_file(dir.file("storm.dht")), read_file(dir.file("storm.qht")), read_file(dir.file("storm.ovh")),
            read_file(dir.file("storm.vks"))};
}

void expect_storm_files(const scratch_dir& dir, const storm_leftovers& before, const std::string& label)
{
    const storm_leftovers now = storm_files(dir);
    EXPECT_EQ(now.dht, before.dht) << label;
    EXPECT_EQ(now.qht, before.qht) << label;
    EXPECT_EQ(now.ovh, before.ovh) << label;
    EXPECT_EQ(now.vks, before.vks) << label;
}

// The hotstart example copied into the folder and its storm run there.
void run_first_storm(const scratch_dir& dir)
{
    copy_hotstart_example(dir);
    std::string out;
    ASSERT_EQ(run_in(dir, "storm.prj", out), 0) << out;
}

// A second storm run killed in the middle (SIGKILL, as a crash or a kill of
// the job would) leaves the hotstarts of the first run whole, and the
// restart project still starts from them where the first run stopped.
TEST(RunEndFiles, AKilledRunLeavesThePreviousHotstartsWhole)
{
    scratch_dir dir("killed_run");
    ASSERT_NO_FATAL_FAILURE(run_first_storm(dir));
    std::string out;
    const double channel = value_after(read_file(dir.file("storm.sum")), "Final volume in channels=");
    const storm_leftovers first = storm_files(dir);
    ASSERT_FALSE(first.dht.empty() || first.qht.empty() || first.ovh.empty() || first.vks.empty());

    // The same storm made long enough to be killed while its time loop runs
    // (about four minutes to its end).
    const std::string storm = read_file(dir.file("storm.prj"));
    const std::size_t at = storm.find("TOT_TIME           20\n");
    ASSERT_NE(at, std::string::npos);
    write_file(dir.file("storm.prj"), storm.substr(0, at) + "TOT_TIME           1000000\n" + storm.substr(at + 22));
    const std::string log = dir.file("killed.log");
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (::chdir(dir.path().c_str()) != 0 || !std::freopen(log.c_str(), "w", stdout))
            ::_exit(127);
        ::setenv("OMP_NUM_THREADS", "1", 1);
        ::execl(torva_exe().c_str(), "torva", "storm.prj", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Killed once the time loop has run for a while: its step lines are there.
    bool running = false;
    for (int i = 0; i < 600 && !running; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const std::string text = read_file(log);
        running = text.find("Running....") != std::string::npos && text.find("elapsed time   100.") != std::string::npos;
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(running) << read_file(log).substr(0, 4000);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the run must not have ended on its own";

    expect_storm_files(dir, first, "after the kill");
    ASSERT_EQ(run_in(dir, "restart.prj", out), 0) << out;
    EXPECT_NEAR(value_after(read_file(dir.file("restart.sum")), "Initial volume in channels="), channel, 0.01);
}

// A run replaces its hotstarts one rename after another: a run stopped
// between two renames leaves a new file beside an old one, and the
// temporary of the old one whole beside it. The restart read such a mixed
// set with status 0; it now stops before it starts, naming the hotstart and
// its temporary, and touches neither. The empty temporaries of a run
// stopped in its time loop are no cut: the set beside them still runs.
TEST(RunEndFiles, ARestartRefusesHotstartsWhoseRenamesWereCut)
{
    scratch_dir dir("cut_renames");
    ASSERT_NO_FATAL_FAILURE(run_first_storm(dir));
    const storm_leftovers first = storm_files(dir);
    const struct {
        const char* temp;
        std::string text;
        std::string message;
    } cuts[] = {
        {"storm.ovh.tmp", first.ovh,
         "Error: the hotstart storm.ovh (card READ_OV_HOTSTART) has beside it the temporary storm.ovh.tmp (" +
             std::to_string(first.ovh.size()) +
             " bytes), left by a run that stopped while it wrote or renamed its end-of-run files.\n"
             "The hotstarts this run reads (storm.dht, storm.qht, storm.ovh) may be of two runs, and it does not "
             "start from them: "},
        {"storm.qht.tmp", first.qht,
         "Error: the hotstart storm.qht (card READ_CHAN_HOTSTART) has beside it the temporary storm.qht.tmp ("},
    };
    std::string out;
    for (const auto& cut : cuts) {
        write_file(dir.file(cut.temp), cut.text);
        EXPECT_EQ(run_in(dir, "restart.prj", out), 1) << cut.temp << "\n" << out;
        EXPECT_TRUE(holds(out, cut.message)) << out;
        EXPECT_FALSE(holds(out, "Running....")) << out;
        EXPECT_FALSE(file_exists(dir.file("restart.sum"))) << cut.temp;
        expect_storm_files(dir, first, cut.temp);
        EXPECT_EQ(read_file(dir.file(cut.temp)), cut.text);
        std::remove(dir.file(cut.temp).c_str());
    }

    const double channel = value_after(read_file(dir.file("storm.sum")), "Final volume in channels=");
    for (const char* temp : {"storm.dht.tmp", "storm.qht.tmp", "storm.ovh.tmp"})
        write_file(dir.file(temp), "");
    ASSERT_EQ(run_in(dir, "restart.prj", out), 0) << out;
    EXPECT_NEAR(value_after(read_file(dir.file("restart.sum")), "Initial volume in channels="), channel, 0.01);
}

// A second storm run that stops on an error leaves the earlier hotstarts
// whole and removes its temporaries: at start-up (a location file missing,
// after the hotstarts were opened) and, where /dev/full is there, at its
// first hydrograph row.
TEST(RunEndFiles, ARunThatStopsOnAnErrorLeavesThePreviousHotstartsWhole)
{
    scratch_dir dir("stopped_run");
    ASSERT_NO_FATAL_FAILURE(run_first_storm(dir));
    std::string out;
    const storm_leftovers first = storm_files(dir);
    const std::string storm = read_file(dir.file("storm.prj"));
    std::vector<std::pair<std::string, std::string>> stops = {
        {"at start-up", storm + "IN_GWFLUX_LOCATION missing.loc\nOUT_GWFLUX_LOCATION storm.gwf\n"}};
    if (file_exists("/dev/full"))
        stops.push_back({"in the time loop", storm + "SIG_OUTLET_HYDRO /dev/full\n"});
    for (const auto& stop : stops) {
        write_file(dir.file("storm.prj"), stop.second);
        EXPECT_EQ(run_in(dir, "storm.prj", out), 1) << stop.first << "\n" << out;
        expect_storm_files(dir, first, stop.first);
        for (const char* temp : {"storm.dht.tmp", "storm.qht.tmp", "storm.ovh.tmp", "storm.vks.tmp"})
            EXPECT_FALSE(file_exists(dir.file(temp))) << stop.first << ": " << temp;
    }
}

// A file the run writes whole at its end that the user may not write (a
// read-only file) stops the run at start-up, naming its card, and is kept:
// before, its temporary was renamed over it at the end, with status 0. Run
// as another user where the test runs as root (root may write the file).
TEST(RunEndFiles, AReadOnlyFileWrittenAtTheEndIsRefusedAndKept)
{
    scratch_dir dir("read_only_end_file");
    copy_hotstart_example(dir);
    write_file(dir.file("storm.vks"), "KEEP ME\n");
    namespace fs = std::filesystem;
    fs::permissions(dir.file("storm.vks"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    std::string out;
    std::string run = "cd '" + dir.path() + "' && '" + torva_exe() + "' storm.prj 2>&1";
    std::string why;
    if (!as_unprivileged_user(dir.path(), run, why))
        GTEST_SKIP() << why;
    EXPECT_EQ(run_command(run, out), 1) << out;
    EXPECT_EQ(read_file(dir.file("storm.vks")), "KEEP ME\n");
    EXPECT_FALSE(file_exists(dir.file("storm.vks.tmp")));
    EXPECT_NE(out.find("Error: Unable to open VKS hydrograph file.\n  (File: storm.vks)\n"), std::string::npos)
        << out;
    EXPECT_NE(out.find("(named by the card VKS_HYDRO on line "), std::string::npos) << out;
}

// A channel hotstart read and written under one stem: the run reads the
// pair before it replaces it at its end.
TEST(RunEndFiles, AHotstartReadAndWrittenUnderOneNameIsReadFirst)
{
    scratch_dir dir("same_stem");
    ASSERT_NO_FATAL_FAILURE(run_first_storm(dir));
    std::string out;
    const double surface = value_after(read_file(dir.file("storm.sum")), "Final volume on surface=");
    const double channel = value_after(read_file(dir.file("storm.sum")), "Final volume in channels=");
    const storm_leftovers first = storm_files(dir);
    write_file(dir.file("restart.prj"),
               read_file(dir.file("restart.prj")) + "WRITE_CHAN_HOTSTART storm\nWRITE_OV_HOTSTART storm.ovh\n");
    ASSERT_EQ(run_in(dir, "restart.prj", out), 0) << out;
    const std::string restart = read_file(dir.file("restart.sum"));
    EXPECT_NEAR(value_after(restart, "Initial volume on surface="), surface, 0.01);
    EXPECT_NEAR(value_after(restart, "Initial volume in channels="), channel, 0.01);
    // Replaced by the state at the restart's end: five nodes each.
    const storm_leftovers now = storm_files(dir);
    EXPECT_NE(now.dht, first.dht);
    EXPECT_NE(now.ovh, first.ovh);
    EXPECT_EQ(lines_of(now.dht).size(), 5u);
    EXPECT_EQ(lines_of(now.qht).size(), 5u);
}

// The companion hydrograph file is written while the run still holds the
// outlet and location hydrographs open: it must hold every row of both.
TEST(RunEndFiles, CompanionHydrographHoldsEveryRowOfTheRunsHydrographs)
{
    scratch_dir dir("vks_run");
    copy_hotstart_example(dir);
    std::string out;
    ASSERT_EQ(run_in(dir, "storm.prj", out), 0) << out;

    // Column 2 of the outlet file, columns 2 and 3 of the location file.
    std::vector<std::vector<double>> expected(3);
    for (const std::string& l : lines_of(read_file(dir.file("storm.otl")))) {
        double t = 0.0, q = 0.0;
        ASSERT_EQ(std::sscanf(l.c_str(), "%lf %lf", &t, &q), 2) << l;
        expected[0].push_back(q);
    }
    for (const std::string& l : lines_of(read_file(dir.file("storm.hlo")))) {
        double t = 0.0, q1 = 0.0, q2 = 0.0;
        ASSERT_EQ(std::sscanf(l.c_str(), "%lf %lf %lf", &t, &q1, &q2), 3) << l;
        expected[1].push_back(q1);
        expected[2].push_back(q2);
    }
    ASSERT_EQ(expected[0].size(), 21u) << "one row a minute over 20 minutes";

    const std::string vks = read_file(dir.file("storm.vks"));
    std::istringstream in(vks);
    std::string title;
    int locations = 0, date = 0, time = 0, steps = 0, rows = 0;
    in >> title >> locations >> date >> time >> steps >> rows;
    EXPECT_EQ(locations, 2) << vks;
    EXPECT_EQ(rows, 21) << vks;
    for (int k = 0; k < 2 * locations; ++k) {
        int link_or_node = 0;
        in >> link_or_node;
    }
    for (int block = 0; block < 3; ++block)
        for (std::size_t i = 0; i < expected[block].size(); ++i) {
            double v = NAN;
            ASSERT_TRUE(in >> v) << "block " << block << " ends at row " << i + 1 << "\n" << vks;
            EXPECT_NEAR(v, expected[block][i], 5.1e-5) << "block " << block << ", row " << i + 1;
        }
    double extra = 0.0;
    EXPECT_FALSE(in >> extra) << vks;
}

// A hydrograph that cannot be read back (sent to /dev/null) leaves the
// companion file without its series: the run says so and ends with status
// 1, its other end files written. It ended with status 0.
TEST(RunEndFiles, ACompanionHydrographWithoutTheRunsSeriesFailsTheRun)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"OUTLET_HYDRO       storm.otl", "Error: the outlet hydrograph holds 0 of the 21 rows of the run"},
        {"OUT_HYD_LOCATION   storm.hlo",
         "Error: row 1 of the location hydrograph does not hold the 2 discharges of the locations"},
    };
    for (const auto& c : cases) {
        scratch_dir dir("vks_unread");
        copy_hotstart_example(dir);
        std::string project = read_file(dir.file("storm.prj"));
        const std::size_t at = project.find(c.first);
        ASSERT_NE(at, std::string::npos) << c.first;
        project.replace(at, c.first.size(), c.first.substr(0, c.first.rfind(' ') + 1) + "/dev/null");
        write_file(dir.file("storm.prj"), project);
        std::string out;
        EXPECT_EQ(run_in(dir, "storm.prj", out), 1) << out;
        EXPECT_NE(out.find(c.second), std::string::npos) << out;
        EXPECT_TRUE(file_exists(dir.file("storm.ovh"))) << c.first;
        EXPECT_TRUE(file_exists(dir.file("storm.dht"))) << c.first;
    }
}

namespace
{

struct EndGrids : summary_test::SummaryFixture {
    // A 2 x 3 grid whose mask is 0 1 1 / 1 0 1.
    void grid()
    {
        cells(4, 10.0);
        s->grid_rows = s->num_rows = s->rows = 2;
        s->grid_cols = s->num_cols = s->cols = 3;
        s->grid_north = 20.0;
        s->grid_south = 0.0;
        s->grid_east = 30.0;
        s->grid_west = 0.0;
        s->mask.assign(2, 3, 0);
        s->mask[1][2] = 1;
        s->mask[1][3] = 2;
        s->mask[2][1] = 3;
        s->mask[2][3] = 4;
        const double depth[] = {0.1234567, 0.0, 2.5, 1e-7};
        s->soil_moisture.assign(4, 0.0);
        for (int i = 1; i <= 4; ++i) {
            s->ov_depth[i] = depth[i - 1];
            s->soil_moisture[i] = 0.05 * i;
        }
    }
    std::string run_end(bool expect_ok = true)
    {
        testing::internal::CaptureStdout();
        EXPECT_EQ(write_run_end_files(*s), expect_ok);
        return testing::internal::GetCapturedStdout();
    }
};

} // namespace

TEST_F(EndGrids, HotstartGridsReadBackAndWriteTheSameFileAgain)
{
    grid();
    s->cards.write_ov_hotstart_given = s->cards.write_sm_hotstart_given = 1;
    s->write_ov_hotstart_name = dir.file("ov.hot");
    s->write_sm_hotstart_name = dir.file("sm.hot");
    EXPECT_EQ(run_end(), "");
    const std::string ov = read_file(dir.file("ov.hot"));
    EXPECT_EQ(
        ov, "north:     20.00\nsouth:      0.00\neast:     30.00\nwest:      0.00\nrows:     2\ncols:     3\n"
            "0.000000 0.1234567 0.000000 \n2.500000 0.000000 0.0000001 \n");
    // Read back as the next run would, and written again: the same files.
    const dvec ov_depth = s->ov_depth, soil_moisture = s->soil_moisture;
    for (const char* name : {"ov.hot", "sm.hot"}) {
        file_rec in;
        ASSERT_TRUE(file_rec_open(in, dir.file(name), "r"));
        dvec back;
        back.assign(4, -1.0);
        testing::internal::CaptureStdout();
        read_cell_reals(*s, in, dir.file(name), back);
        const std::string said = testing::internal::GetCapturedStdout();
        ASSERT_FALSE(error_state.raised) << name << "\n" << said;
        // Every value whole (to the rounding noise of 0.05 x 3): the next
        // run starts with this run's water.
        const dvec& kept = std::string(name) == "ov.hot" ? ov_depth : soil_moisture;
        for (int i = 1; i <= 4; ++i)
            EXPECT_NEAR(back[i], kept[i], 1e-12) << name << ", cell " << i;
        const std::string first = read_file(dir.file(name));
        (std::string(name) == "ov.hot" ? s->ov_depth : s->soil_moisture) = back;
        run_end();
        EXPECT_EQ(read_file(dir.file(name)), first) << name;
    }
}

// Every grid the end of the run writes opens in GDAL as it is, north up,
// with each cell's value at its own row and column.
TEST_F(EndGrids, EveryEndGridOpensInGdalWithItsCellsInPlace)
{
    if (!gdal_available())
        GTEST_SKIP() << "gdalinfo is not installed";
    grid();
    set_output_folder(dir.path()); // the fixed-name grids land here
    s->gw_simulation = 1;
    s->elevgw.assign(4, 0.0);
    s->yes_exfil.assign(4, 0);
    for (int i = 1; i <= 4; ++i) {
        s->elevgw[i] = 90.0 + i;
        s->ground_elev[i] = 100.5 + i;
    }
    s->gw_exfil_any = 1;
    s->yes_exfil[1] = s->yes_exfil[3] = 1;
    s->cards.adjust_elev_given = 1;
    s->cards.adjust_elev = dir.file("elev.asc");
    s->cards.write_ov_hotstart_given = s->cards.write_sm_hotstart_given = 1;
    s->write_ov_hotstart_name = dir.file("ov.hot");
    s->write_sm_hotstart_name = dir.file("sm.hot");
    EXPECT_EQ(run_end(), "");

    // The five grids as the bands of one virtual raster, which places each
    // by its own header: one look-up at the four cell centres reads them all.
    const char* const files[] = {"hotstart_file", "elev.asc", "satsource_file", "ov.hot", "sm.hot"};
    std::string command = "cd '" + dir.path() + "' && gdalbuildvrt -q -separate all.vrt";
    for (const char* f : files)
        command += std::string(" ") + f;
    command +=
        " 2>&1 && printf '15 15\\n25 15\\n5 5\\n25 5\\n' | gdallocationinfo -valonly -geoloc all.vrt 2>&1";
    std::string out;
    ASSERT_EQ(run_command(command, out), 0) << out;
    // Per cell, the value of each grid in the order above (the grids hold
    // single-precision reals).
    const double expected[4][5] = {{91.0, 101.5, 1.0, 0.123457, 0.05},
                                   {92.0, 102.5, 0.0, 0.0, 0.1},
                                   {93.0, 103.5, 1.0, 2.5, 0.15},
                                   {94.0, 104.5, 0.0, 0.0, 0.2}};
    std::istringstream values(out);
    for (int cell = 0; cell < 4; ++cell)
        for (int g = 0; g < 5; ++g) {
            double v = NAN;
            ASSERT_TRUE(values >> v) << out;
            EXPECT_NEAR(v, expected[cell][g], 1e-6) << files[g] << ", cell " << cell + 1;
        }
}

// A groundwater run in which no cell exfiltrates writes no saturated-source
// grid: the one an earlier run left stays, and the run says whose it is.
TEST_F(EndGrids, StaleSaturatedSourceGridIsNamed)
{
    grid();
    set_output_folder(dir.path());
    s->gw_simulation = 1;
    s->elevgw.assign(4, 95.0);
    s->yes_exfil.assign(4, 0);
    s->gw_exfil_any = 0;
    EXPECT_EQ(run_end(), "") << "no earlier grid, nothing to say";
    EXPECT_FALSE(file_exists(dir.file("satsource_file")));

    s->gw_exfil_any = 1;
    s->yes_exfil[2] = 1;
    EXPECT_EQ(run_end(), "");
    const std::string earlier = read_file(dir.file("satsource_file"));
    EXPECT_EQ(earlier, "north:     20.00\nsouth:      0.00\neast:     30.00\nwest:      0.00\nrows:     2\n"
                       "cols:     3\n0 0 1 \n0 0 0 \n");

    s->gw_exfil_any = 0;
    s->yes_exfil[2] = 0;
    EXPECT_EQ(run_end(), "Warning: ground water reached the surface of no cell in this run, so it wrote no "
                         "saturated-source grid: the file " +
                             dir.file("satsource_file") + " is of an earlier run.\n");
    EXPECT_EQ(read_file(dir.file("satsource_file")), earlier);
}

TEST_F(EndGrids, FailedOpensAndWritesNameTheirFile)
{
    grid();
    s->cards.write_ov_hotstart_given = 1;
    s->write_ov_hotstart_name = "/no/such/folder/ov.hot";
    EXPECT_TRUE(holds(run_end(), "Can't open overland hotstart file for writing: /no/such/folder/ov.hot\n"));
    EXPECT_FALSE(error_state.raised) << "the end of the run goes on";

    // A grid the file cannot take: past the size limit of the process (the
    // grid takes 130 bytes, the screen output the test captures less than
    // 80; the file lands in the test's own working folder), and on /dev/full
    // where the system has one.
    {
        s->write_ov_hotstart_name = "ov.hot";
        std::string out;
        {
            file_size_limit fsize(80);
            ASSERT_TRUE(fsize.active());
            out = run_end();
        }
        EXPECT_EQ(out, "Error: writing to the file ov.hot failed: File too large.\n");
    }
    if (file_exists("/dev/full")) {
        s->write_ov_hotstart_name = "/dev/full";
        const std::string out = run_end();
        EXPECT_TRUE(holds(out, "Error: writing to the file /dev/full failed: No space left on device.\n"))
            << out;
    }

    s->cards.write_sm_hotstart_given = 1;
    s->write_sm_hotstart_name = dir.file("sm.hot");
    s->soil_moisture.reset();
    {
        // No soil moisture kept: the start-up warnings said so, and the end
        // writes nothing and says nothing of it.
        const std::string out = run_end();
        EXPECT_FALSE(holds(out, "sm.hot")) << out;
        EXPECT_FALSE(file_exists(dir.file("sm.hot")));
    }

    // The adjusted elevation grid stops the end of the run: nothing after it.
    s->cards.adjust_elev_given = 1;
    s->cards.adjust_elev = "/no/such/folder/elev.asc";
    s->write_ov_hotstart_name = dir.file("ov.hot");
    const std::string out = run_end(false);
    EXPECT_TRUE(holds(out, "Can't open adjusted elevation map for writing: /no/such/folder/elev.asc\n"))
        << out;
    EXPECT_TRUE(error_state.raised);
    EXPECT_FALSE(file_exists(dir.file("ov.hot")));
}

// The hotstarts are one set: when one cannot be written, none replaces
// its file (the overland grid was replaced before the soil-moisture grid
// failed, which left a set of two runs), and no temporary stays.
TEST_F(EndGrids, AHotstartSetNotWrittenWholeReplacesNone)
{
    if (!file_exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full here";
    grid();
    s->cards.write_ov_hotstart_given = s->cards.write_sm_hotstart_given = 1;
    s->write_ov_hotstart_name = dir.file("ov.hot");
    s->write_sm_hotstart_name = "/dev/full";
    write_file(dir.file("ov.hot"), "EARLIER\n");
    EXPECT_TRUE(holds(run_end(), "Error: writing to the file /dev/full failed: No space left on device.\n"));
    EXPECT_TRUE(error_state.raised);
    EXPECT_EQ(read_file(dir.file("ov.hot")), "EARLIER\n");
    EXPECT_FALSE(file_exists(dir.file("ov.hot.tmp")));
}

TEST(RunEndFiles, AnalyzersReportAtTheMomentsOfAWholeRun)
{
    scratch_dir dir("analyzer_run");
    copy_hotstart_example(dir);
    write_file(dir.file("watch.txt"), "# stages of the channel example\n"
                                      "2DS depth Ss >= 0.0 fc \"" +
                                          dir.file("depth watch.txt") +
                                          "\"\n"
                                          "2DS flow t > 1000 fc 600 " +
                                          dir.file("flow.txt") + "\n");
    write_file(dir.file("storm.prj"), read_file(dir.file("storm.prj")) + "ANALYZERS watch.txt\n");
    std::string out;
    ASSERT_EQ(run_in(dir, "storm.prj", out), 0) << out;
    EXPECT_TRUE(holds(out, "Set up 2 analyzers...\n")) << out;
    const std::string depth = read_file(dir.file("depth watch.txt"));
    const std::size_t begin = depth.find("depth at the beginning of the simulation at 01-01-2000, 12:0: 0.");
    const std::size_t end = depth.find("depth at the end of simulation at 01-01-2000, 12:20: 0.");
    ASSERT_NE(begin, std::string::npos) << depth;
    ASSERT_NE(end, std::string::npos) << depth;
    EXPECT_LT(begin, end);
    EXPECT_TRUE(holds(depth, "====> 5 out of 5 nodes passed the logic test.\n")) << depth;
    // Every ten minutes of the twenty, from the first step on.
    const std::string flow = read_file(dir.file("flow.txt"));
    int reports = 0;
    for (std::size_t at = flow.find("====>"); at != std::string::npos; at = flow.find("====>", at + 1))
        ++reports;
    EXPECT_EQ(reports, 3) << flow;
    EXPECT_TRUE(holds(flow, "flow at 01-01-2000, 12:10: 0.  Nodes with values > 1000.000000:\n")) << flow;
}

// A run that stops on an error tells its analyzers of the crash point, and
// not of a normal end: at start-up once the analyzers are set up (the
// summary's start-up lines), in the time loop (its first hydrograph row) and
// while it writes its end-of-run files (a hotstart). Each ended with neither
// report before.
TEST(RunEndFiles, AnalyzersReportTheCrashPointOfARunStoppedByAnError)
{
    if (!file_exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full here";
    scratch_dir dir("analyzer_crash");
    copy_hotstart_example(dir);
    const std::string storm = read_file(dir.file("storm.prj"));
    std::string full_summary = storm;
    full_summary.replace(full_summary.find("storm.sum"), 9, "/dev/full");
    const struct {
        const char* where;
        std::string prj;
        const char* when;
        bool running;
    } stops[] = {
        {"at start-up", full_summary, "01-01-2000, 12:0: 0.", false},
        {"in the time loop", storm + "SIG_OUTLET_HYDRO /dev/full\n", "01-01-2000, 12:0: 0.", true},
        {"at the end of the run", storm + "WRITE_OV_HOTSTART /dev/full\n", "01-01-2000, 12:20: 0.", true},
    };
    for (const auto& stop : stops) {
        write_file(dir.file("storm.prj"), stop.prj + "ANALYZERS watch.txt\n");
        write_file(dir.file("watch.txt"), "2DS depth cs >= 0.0 fc crash.txt\n");
        std::string out;
        EXPECT_EQ(run_in(dir, "storm.prj", out), 1) << stop.where << "\n" << out;
        EXPECT_EQ(holds(out, "Running....\n"), stop.running) << stop.where << "\n" << out;
        const std::string crash = read_file(dir.file("crash.txt"));
        EXPECT_TRUE(holds(crash, std::string("depth at the program crash point at ") + stop.when))
            << stop.where << "\n" << crash;
        EXPECT_EQ(crash.find("end of simulation"), std::string::npos) << stop.where << "\n" << crash;
    }
}

// A storm read from a gauge file starts its event in the rain step and ends
// it at the run's end: an analyzer of both moments sees the channel dry at
// the first and running at the second.
TEST(RunEndFiles, AnalyzersReportTheBeginningAndEndOfARainEvent)
{
    scratch_dir dir("analyzer_event");
    copy_hotstart_example(dir);
    std::string prj = read_file(dir.file("storm.prj"));
    for (const char* card : {"RAIN_INTENSITY", "RAIN_DURATION"}) {
        const std::size_t at = prj.find(std::string("\n") + card);
        prj.erase(at + 1, prj.find('\n', at + 1) - at);
    }
    prj.replace(prj.find("PRECIP_UNIF"), 11, "PRECIP_FILE storm.gag");
    write_file(dir.file("storm.prj"), prj + "ANALYZERS watch.txt\n");
    write_file(dir.file("storm.gag"), "EVENT storm\nNRGAG 1\nNRPDS 2\nCOORD 25.0 15.0 \"G\"\n"
                                      "RATES 2000 1 1 12 0 50.0\nRATES 2000 1 1 12 30 0.0\n");
    write_file(dir.file("watch.txt"), "2DS depth Ee > 0.01 fc events.txt\n");
    std::string out;
    ASSERT_EQ(run_in(dir, "storm.prj", out), 0) << out;
    const std::string events = read_file(dir.file("events.txt"));
    const std::size_t begin = events.find("depth at the beginning of an event at 01-01-2000, 12:0: 0.");
    const std::size_t end = events.find("depth at the end of an event at 01-01-2000, 12:20: 0.");
    ASSERT_NE(begin, std::string::npos) << events;
    ASSERT_NE(end, std::string::npos) << events;
    EXPECT_LT(begin, end);
    EXPECT_EQ(events.find("====> 0 out of 5 nodes passed", begin), events.find("====>", begin)) << events;
    EXPECT_EQ(events.find("====> 5 out of 5 nodes passed", end), events.find("====>", end)) << events;
}

TEST_F(EndGrids, ChannelHotstartHasOneLinePerRoutedNodeInLinkOrder)
{
    // Links of 2, 1 and 3 nodes and a structure link between them.
    s->num_links = 4;
    s->ltype.assign(4, 4);
    s->ltype[3] = 64;
    s->nx.assign(4, 0);
    s->nx[1] = 2;
    s->nx[2] = 1;
    s->nx[3] = 1;
    s->nx[4] = 3;
    s->yp.assign(3, 4, 0.0);
    s->qp.assign(3, 4, 0.0);
    for (int l = 1; l <= 4; ++l)
        for (int n = 1; n <= 3; ++n) {
            s->yp[n][l] = 100.0 + l + 0.1 * n;
            s->qp[n][l] = 0.5 * l + 0.01 * n;
        }
    // A stage that six decimals do not hold is written whole.
    s->yp[1][1] = 101.0 + 1.0 / 3.0;
    ASSERT_TRUE(file_rec_open(s->chan_depth_hotstart_out, dir.file("c.dht"), "w"));
    ASSERT_TRUE(file_rec_open(s->chan_flow_hotstart_out, dir.file("c.qht"), "w"));
    s->chan_hotstart_write = 1;
    run_end();
    EXPECT_EQ(read_file(dir.file("c.dht")), "1 1 101.33333333333333 \n2 1 101.200000 \n1 2 102.100000 \n"
                                            "1 4 104.100000 \n2 4 104.200000 \n3 4 104.300000 \n");
    EXPECT_EQ(read_file(dir.file("c.qht")), "1 1 0.510000\n2 1 0.520000\n1 2 1.010000\n"
                                            "1 4 2.010000\n2 4 2.020000\n3 4 2.030000\n");
}
