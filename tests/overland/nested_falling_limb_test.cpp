// The falling limb of the nested example after its 90 minutes of rain: the
// parent's outlet falls at every minute, and both models follow runs with a
// base step ten times shorter (0.5 s instead of 5 s).
#include <gtest/gtest.h>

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

// Copies the example into the folder with the given TIMESTEP for both
// models and six-decimal outlet hydrographs (parent6.otl, inset6.otl).
void copy_example(const scratch_dir& dir, const std::string& step)
{
    for (const char* f : example_files) {
        std::string text = read_file(std::string(TORVA_EXAMPLES) + "/nested/" + f);
        const std::string name(f);
        if (name.size() > 4 && name.substr(name.size() - 4) == ".prj") {
            const size_t at = text.find("\nTIMESTEP");
            EXPECT_NE(at, std::string::npos) << f;
            if (at == std::string::npos)
                return;
            const size_t end = text.find('\n', at + 1);
            text = text.substr(0, at) + "\nTIMESTEP " + step + text.substr(end) + "SIG_OUTLET_HYDRO " +
                   name.substr(0, name.size() - 4) + "6.otl\n";
        }
        write_file(dir.file(f), text);
    }
}

void run(const scratch_dir& dir, const std::string& project)
{
    std::string out;
    EXPECT_EQ(
        run_command("cd '" + dir.path() + "' && OMP_NUM_THREADS=1 '" + torva_exe() + "' " + project + " 2>&1",
                    out),
        0)
        << out;
}

// The discharge column of a hydrograph, one row per minute.
std::vector<double> discharges(const std::string& text)
{
    std::vector<double> q;
    std::istringstream in(text);
    double minute, value;
    while (in >> minute >> value)
        q.push_back(value);
    return q;
}

} // namespace

// The parent falls at every printed minute after the rain (equal values
// allowed) and stays within 1 % of the short-step run, whose difference is
// the time error of the 5 s step (0.4 % at most, at the tail).
//
// The inset takes the depths of its boundary cells from the parent's file,
// written in whole millimetres: its inflow changes in steps, and its outlet
// rises a little at some minutes (as the short-step run, fed the same file,
// does at the same minutes).
// Both inset runs read the same boundary file, the coarse parent's: the
// coarse inset rises only where the short-step one does and stays within
// 1 % of it (0.2 % apart as they stand).
TEST(NestedFallingLimb, ParentFallsAndBothFollowTheShortStepRuns)
{
    scratch_dir coarse("nested5");
    scratch_dir fine("nested05");
    copy_example(coarse, "5");
    copy_example(fine, "0.5");
    run(coarse, "parent.prj");
    run(fine, "parent.prj");
    write_file(fine.file("parent_ov.xy"), read_file(coarse.file("parent_ov.xy")));
    run(coarse, "inset.prj");
    run(fine, "inset.prj");

    for (const char* model : {"parent", "inset"}) {
        SCOPED_TRACE(model);
        const std::vector<double> q = discharges(read_file(coarse.file(std::string(model) + "6.otl")));
        const std::vector<double> ref = discharges(read_file(fine.file(std::string(model) + "6.otl")));
        ASSERT_EQ(q.size(), 151u);
        ASSERT_EQ(ref.size(), 151u);
        const bool parent = std::string(model) == "parent";
        for (size_t k = 91; k < q.size(); ++k) {
            if (parent) {
                EXPECT_LE(q[k], q[k - 1]) << k << " min";
            } else if (q[k] > q[k - 1]) {
                EXPECT_GT(ref[k], ref[k - 1]) << k << " min: a rise the short-step run does not have";
            }
            EXPECT_NEAR(q[k], ref[k], 0.01 * ref[k]) << k << " min";
        }
        EXPECT_LT(q[150], 0.1 * q[90]);
    }
}
