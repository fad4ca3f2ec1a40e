// A run split in two through its hotstarts goes on where it stopped: the
// storm of examples/hotstart run for 40 minutes in one go, and the same
// storm stopped at 20 minutes (storm.prj) and restarted from its overland
// and channel hotstarts for the other 20 (restart.prj), end with the same
// overland depths, channel stages and discharges, and the two halves book
// the rain and the discharge of the whole with both balances closed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "support/golden_compare.h"
#include "support/test_support.h"

using namespace torva_test;

namespace hotstart_split
{

double split_value(const std::string& text, const std::string& label)
{
    const std::size_t at = text.find(label);
    if (at == std::string::npos) {
        ADD_FAILURE() << "no line \"" << label << "\"";
        return NAN;
    }
    return std::strtod(text.c_str() + at + label.size(), nullptr);
}

// A card's line replaced by "CARD value".
std::string split_card(std::string project, const std::string& card, const std::string& value)
{
    const std::size_t at = project.find("\n" + card + " ");
    EXPECT_NE(at, std::string::npos) << card;
    if (at == std::string::npos)
        return project;
    const std::size_t end = project.find('\n', at + 1);
    return project.replace(at + 1, end - at - 1, card + " " + value);
}

int split_run(const scratch_dir& dir, const std::string& project, std::string& out)
{
    return run_command("cd '" + dir.path() + "' && '" + torva_exe() + "' " + project + " 2>&1", out);
}

} // namespace hotstart_split

using namespace hotstart_split;

TEST(HotstartSplit, AStormStoppedAndRestartedEndsAsTheStormRunWhole)
{
    scratch_dir dir("hotstart_split");
    std::string out;
    ASSERT_EQ(run_command("cp -R '" + std::string(TORVA_EXAMPLES) + "/hotstart/.' '" + dir.path() + "'", out), 0)
        << out;
    const std::string storm = read_file(dir.file("storm.prj"));
    // The whole storm: 30 minutes of rain, 40 minutes run.
    std::string whole = split_card(storm, "TOT_TIME", "40");
    whole = split_card(whole, "SUMMARY", "whole.sum");
    whole = split_card(whole, "OUTLET_HYDRO", "whole.otl");
    whole = split_card(whole, "OUT_HYD_LOCATION", "whole.hlo");
    whole = split_card(whole, "VKS_HYDRO", "whole.vks");
    whole = split_card(whole, "WRITE_OV_HOTSTART", "whole.ovh");
    whole = split_card(whole, "WRITE_CHAN_HOTSTART", "whole");
    write_file(dir.file("whole.prj"), whole);
    // Its second half: 20 minutes from 12:20, with 10 minutes of rain.
    std::string second = split_card(read_file(dir.file("restart.prj")), "TOT_TIME", "20");
    write_file(dir.file("second.prj"), second + "WRITE_OV_HOTSTART second.ovh\nWRITE_CHAN_HOTSTART second\n");

    for (const char* project : {"whole.prj", "storm.prj", "second.prj"}) {
        SCOPED_TRACE(project);
        ASSERT_EQ(split_run(dir, project, out), 0) << out;
    }

    // The hotstarts hold depths, stages and discharges with six decimals:
    // the restart starts from values rounded by at most 5e-7 and the final
    // values are rounded again, so they may differ by 1e-6 and a little.
    const golden_tolerance six_decimals{0.0, 1.5e-6};
    for (const char* suffix : {".ovh", ".dht", ".qht"}) {
        SCOPED_TRACE(suffix);
        const std::string expected = read_file(dir.file(std::string("whole") + suffix));
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(golden_difference(expected, read_file(dir.file(std::string("second") + suffix)), six_decimals),
                  "");
    }

    const std::string w = read_file(dir.file("whole.sum"));
    const std::string a = read_file(dir.file("storm.sum"));
    const std::string b = read_file(dir.file("restart.sum"));
    for (const std::string* sum : {&w, &a, &b})
        EXPECT_LT(std::fabs(split_value(*sum, "Overall mass balance error =")), 1e-4) << "percent";
    // 50 mm/h on 15 cells of 100 m2: 25 m3 in the first 20 minutes and 12.5
    // m3 in the last 10 minutes of rain.
    EXPECT_NEAR(split_value(a, "Total amount of precip="), 25.0, 0.005);
    EXPECT_NEAR(split_value(b, "Total amount of precip="), 12.5, 0.005);
    EXPECT_NEAR(split_value(w, "Total amount of precip="), 37.5, 0.005);
    // The restart starts with the water the first half left (printed with
    // two decimals), and the halves' discharges add up to the whole's.
    EXPECT_NEAR(split_value(b, "Initial volume on surface="), split_value(a, "Final volume on surface="), 0.006);
    EXPECT_NEAR(split_value(b, "Initial volume in channels="), split_value(a, "Final volume in channels="), 0.006);
    EXPECT_NEAR(split_value(a, "Total amount of discharge=") + split_value(b, "Total amount of discharge="),
                split_value(w, "Total amount of discharge="), 0.011);
    EXPECT_NEAR(split_value(b, "Final volume on surface="), split_value(w, "Final volume on surface="), 0.006);
    EXPECT_NEAR(split_value(b, "Final volume in channels="), split_value(w, "Final volume in channels="), 0.006);
}
