// Whole runs of the nested example: the parent plane writes the overland
// depths at the inset's boundary cells; the inset, reading them, follows the
// parent's outlet hydrograph and inner depths, while the inset alone drains
// only its own half of the plane.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

using namespace torva_test;

namespace
{

const char* const example_files[] = {"parent.prj", "parent.msk", "parent.ele", "parent.loc",
                                     "inset.prj",  "inset.msk",  "inset.ele",  "inset.loc"};

void run(const scratch_dir& dir, const std::string& project)
{
    std::string out;
    EXPECT_EQ(
        run_command("cd '" + dir.path() + "' && OMP_NUM_THREADS=1 '" + torva_exe() + "' " + project + " 2>&1",
                    out),
        0)
        << out;
}

// Rows of numbers of a text file.
std::vector<std::vector<double>> rows_of(const std::string& text)
{
    std::vector<std::vector<double>> rows;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::vector<double> row;
        double v;
        while (words >> v)
            row.push_back(v);
        if (!row.empty())
            rows.push_back(row);
    }
    return rows;
}

double peak(const std::vector<std::vector<double>>& hyd)
{
    double p = 0.0;
    for (const auto& r : hyd)
        p = std::max(p, r[1]);
    return p;
}

} // namespace

TEST(NestedExample, InsetFollowsTheParentThroughItsBoundaryDepths)
{
    scratch_dir dir("nested");
    for (const char* f : example_files)
        write_file(dir.file(f), read_file(std::string(TORVA_EXAMPLES) + "/nested/" + f));
    run(dir, "parent.prj");
    const std::string xy = read_file(dir.file("parent_ov.xy"));
    // The ring of the 3 x 20 inset: 20 + 2 + 20 cells, numbered as the inset numbers them.
    EXPECT_EQ(xy.substr(0, 15), "XY_OV_DEPTH\n42\n");
    EXPECT_NE(xy.find("DATE       TIME \t         1         2"), std::string::npos);
    EXPECT_NE(xy.find("        20        21        40        41"), std::string::npos);
    EXPECT_EQ(xy.substr(xy.size() - 7), "END_TS\n");
    run(dir, "inset.prj");

    const auto parent = rows_of(read_file(dir.file("parent.otl")));
    const auto inset = rows_of(read_file(dir.file("inset.otl")));
    ASSERT_EQ(parent.size(), inset.size());
    // The plateau is rain rate times the parent's area, 0.1667 m3/s.
    EXPECT_NEAR(peak(parent), 50e-3 / 3600.0 * 400.0 * 30.0, 0.003);
    // The inset's own peak, as runs with steps of 0.5 s and 0.1 s also find,
    // lies 3 % above the plateau, where the boundary depths rise.
    EXPECT_NEAR(peak(inset), peak(parent), 0.04 * peak(parent));
    double vp = 0.0, vi = 0.0;
    for (size_t k = 0; k < parent.size(); ++k) {
        vp += parent[k][1];
        vi += inset[k][1];
    }
    EXPECT_NEAR(vi, vp, 0.02 * vp);

    // Depths at three inner cells of the inset (shared with the parent) on
    // the plateau, 45 to 90 minutes.
    const auto dp = rows_of(read_file(dir.file("parent.dep")));
    const auto di = rows_of(read_file(dir.file("inset.dep")));
    ASSERT_EQ(dp.size(), di.size());
    for (size_t k = 0; k < dp.size(); ++k) {
        if (dp[k][0] < 45.0 || dp[k][0] > 90.0)
            continue;
        for (int c = 1; c <= 3; ++c)
            EXPECT_NEAR(di[k][static_cast<size_t>(c)], dp[k][static_cast<size_t>(c)],
                        0.03 * dp[k][static_cast<size_t>(c)])
                << "minute " << dp[k][0] << " point " << c;
    }

    // Alone, the inset drains its own half of the plane.
    write_file(dir.file("alone.prj"), [&] {
        std::string p = read_file(dir.file("inset.prj"));
        p.erase(p.find("XYBDYINPUT_OVDEP"));
        return p + "SUMMARY alone.sum\nOUTLET_HYDRO alone.otl\n";
    }());
    run(dir, "alone.prj");
    const auto alone = rows_of(read_file(dir.file("alone.otl")));
    EXPECT_NEAR(peak(alone), 0.5 * peak(parent), 0.05 * peak(parent));
}

// A parent's file that does not cover the inset's run holds its first or
// last row outside its rows, as a file written by hand may mean; the run
// says so once, on the screen and in its summary, where it leaves them by
// more than the rows' minute (and, after the last, an output interval, as
// a parent writes its last row up to an interval before its end). Cut
// after minute 56, the inset went on with the rising limb's depths and
// discharged 1,293 m3 instead of 868 without a word.
TEST(NestedExample, AnInsetSaysWhereItLeavesItsParentsRows)
{
    scratch_dir dir("nested_short");
    for (const char* f : example_files)
        write_file(dir.file(f), read_file(std::string(TORVA_EXAMPLES) + "/nested/" + f));
    run(dir, "parent.prj");
    const std::string xy = read_file(dir.file("parent_ov.xy"));
    const auto row = [&](const char* date) { return xy.find(std::string("\n") + date) + 1; };
    const std::string head = xy.substr(0, row("2000 01 01 12 00"));
    const struct {
        std::string file;
        std::string said; // empty: nothing to say
    } cases[] = {
        {xy.substr(0, row("2000 01 01 12 57")) + "END_TS\n",
         "Warning: the run at 2000-01-01 12:58:05 lies past the last row of the xy boundary input file "
         "parent_ov.xy (2000-01-01 12:56): its points hold that row's overland depths from here on.\n"},
        {head + xy.substr(row("2000 01 01 12 02")),
         "Warning: the run at 2000-01-01 12:00:05 lies before the first row of the xy boundary input file "
         "parent_ov.xy (2000-01-01 12:02): its points hold that row's overland depths until then.\n"},
        // Within a minute of the first row and a minute past the last.
        {head + xy.substr(row("2000 01 01 12 01"), row("2000 01 01 14 30") - row("2000 01 01 12 01")) +
             "END_TS\n",
         ""},
    };
    for (const auto& c : cases) {
        write_file(dir.file("parent_ov.xy"), c.file);
        std::string out;
        EXPECT_EQ(
            run_command("cd '" + dir.path() + "' && OMP_NUM_THREADS=1 '" + torva_exe() + "' inset.prj 2>&1",
                        out),
            0)
            << out;
        const std::string sum = read_file(dir.file("inset.sum"));
        if (c.said.empty()) {
            EXPECT_EQ(out.find("xy boundary input file"), std::string::npos) << out;
            continue;
        }
        // Once, on the screen and in the summary.
        const auto at = out.find(c.said);
        ASSERT_NE(at, std::string::npos) << out;
        EXPECT_EQ(out.find(c.said, at + 1), std::string::npos) << out;
        EXPECT_NE(sum.find(c.said), std::string::npos);
    }
}

// An inset mask whose last row ends without its line end is the same mask:
// the parent writes the same boundary file.
TEST(NestedExample, AnInsetMaskWithoutItsLastLineEndIsRead)
{
    scratch_dir dir("nested_mask_end");
    for (const char* f : example_files)
        write_file(dir.file(f), read_file(std::string(TORVA_EXAMPLES) + "/nested/" + f));
    run(dir, "parent.prj");
    const std::string whole = read_file(dir.file("parent_ov.xy"));
    std::string mask = read_file(dir.file("inset.msk"));
    ASSERT_EQ(mask.back(), '\n');
    mask.pop_back();
    write_file(dir.file("inset.msk"), mask);
    run(dir, "parent.prj");
    EXPECT_EQ(read_file(dir.file("parent_ov.xy")), whole);
}

// The rows are dated to the minute: a parent whose rows come at other times
// says so at start-up. At 7 s steps and HYD_FREQ 1 its rows lie 56 s apart,
// so the row of 12:14:56 is dated 12:14 beside the row of 12:14:00, and the
// inset, its boundary early, discharged 846.3 m3 for the parent's 866.7.
TEST(NestedExample, AParentSaysWhenItsRowsFallBetweenMinutes)
{
    const std::string said = "Warning: the XY boundary outputs (parent_ov.xy) date their rows to the minute, and "
                             "HYD_FREQ 1 with TIMESTEP 7 writes a row every 56 s: a row is dated up to a minute "
                             "before its time, two rows may share a minute, and an inset reading them takes its "
                             "boundary early. A HYD_FREQ that makes whole minutes of whole time steps dates every "
                             "row at its time.\n";
    const struct {
        const char* step;
        const char* hyd_freq;
        bool warned;
    } cases[] = {{"7", "1", true}, {"7", "7", false}, {"25", "5", false}};
    for (const auto& c : cases) {
        scratch_dir dir("nested_row_times");
        for (const char* f : example_files)
            write_file(dir.file(f), read_file(std::string(TORVA_EXAMPLES) + "/nested/" + f));
        std::string prj = read_file(dir.file("parent.prj"));
        prj.replace(prj.find("TIMESTEP          5"), 19, std::string("TIMESTEP ") + c.step);
        prj.replace(prj.find("HYD_FREQ          1"), 19, std::string("HYD_FREQ ") + c.hyd_freq);
        write_file(dir.file("parent.prj"), prj);
        std::string out;
        EXPECT_EQ(run_command("cd '" + dir.path() + "' && OMP_NUM_THREADS=1 '" + torva_exe() + "' parent.prj 2>&1",
                              out),
                  0)
            << out;
        EXPECT_EQ(out.find(said) != std::string::npos, c.warned) << c.step << " " << c.hyd_freq << out;
        EXPECT_EQ(out.find("date their rows to the minute") != std::string::npos, c.warned) << c.step;
        if (c.warned) {
            const std::string xy = read_file(dir.file("parent_ov.xy"));
            EXPECT_NE(xy.find("\n2000 01 01 12 14"), xy.rfind("\n2000 01 01 12 14"));
        }
    }
}
