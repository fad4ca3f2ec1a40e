// docs/calibration.md gives the toolbox's files of examples/slm (case.pst,
// plane.tpl, plane.ins and the strategies' mlsl.in, ms.in, tr.in) and an
// instruction file of every item kind (kinds.ins) as ```text file=NAME
// blocks. Each example block is the example's own file; run as given, the
// search finds the Manning n the observations were made with, and the phi
// of a single run is the weighted sum of squares worked here from the
// docs' observations and the hydrograph the run wrote, read in the test.
// The docs' two-parameter set-up (walk.pst) finds the roughness and rain
// intensity its observations were made with, and its first phi holds the
// rain volume's term worked by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/example_variant.h"
#include "support/test_support.h"

using namespace torva_test;

namespace
{

// Name, observed value and weight of each observation line of the
// control file's observation data.
struct observed {
    std::string name;
    double value, weight;
};

std::vector<observed> observations(const std::string& control)
{
    std::vector<observed> obs;
    std::istringstream in(control.substr(control.find("* observation data\n") + 19));
    for (std::string line; std::getline(in, line) && line[0] != '*';) {
        observed o;
        char name[64];
        EXPECT_EQ(std::sscanf(line.c_str(), "%63s %lf %lf", name, &o.value, &o.weight), 3) << line;
        o.name = name;
        obs.push_back(o);
    }
    return obs;
}

} // namespace

TEST(SlmDocsExample, BlocksAreTheExampleAndFindTheKnownRoughness)
{
    const std::vector<std::string> example_files = {"case.pst", "plane.tpl", "plane.ins",
                                                    "mlsl.in",  "ms.in",     "tr.in"};
    std::map<std::string, std::string> blocks;
    for (const auto& [name, text] :
         markdown_file_blocks(read_file(std::string(TORVA_SOURCE_DIR) + "/docs/calibration.md")))
        if (name != "sce.in" && name != "calib.obs" && name != "mc.in") {
            EXPECT_TRUE(blocks.emplace(name, text).second) << name << " is given twice";
        }
    const std::vector<std::string> walk_files = {"walk.prj", "walk.pst", "walk.tpl", "walk.ins", "sum.ins"};
    ASSERT_EQ(blocks.size(), example_files.size() + 1 + walk_files.size())
        << "docs/calibration.md should give the toolbox's example files, kinds.ins and the walk.pst set-up";
    for (const std::string& name : example_files) {
        ASSERT_EQ(blocks.count(name), 1u) << name;
        EXPECT_EQ(blocks.at(name), read_file(std::string(TORVA_SOURCE_DIR) + "/examples/slm/" + name)) << name;
    }
    ASSERT_EQ(blocks.count("kinds.ins"), 1u);

    // The search from the docs' files, reading through kinds.ins: n = 0.05.
    const std::string control = blocks.at("case.pst");
    const std::string with_kinds = made_from(control, replaced("plane.ins plane.otl", "kinds.ins plane.otl"))("");
    example_result r = run_example_variant(
        "slm", "-slm case.pst",
        {{"case.pst", whole(with_kinds)}, {"kinds.ins", whole(blocks.at("kinds.ins"))}}, {"case.par"});
    ASSERT_EQ(r.status, 0) << r.output;
    double n = 0.0;
    ASSERT_EQ(std::sscanf(r.files.at("case.par").c_str(), "%lf", &n), 1) << r.files.at("case.par");
    EXPECT_NEAR(n, 0.05, 0.05 * 0.01);

    // One run at the start value n = 0.1 (NOPTMAX 0): phi = sum of
    // (w (observed - simulated))^2, the simulated discharges being the
    // second column of rows 2 to 13 of the hydrograph the run wrote.
    const std::string single = made_from(with_kinds, replaced("\n30 0.005 ", "\n0 0.005 "))("");
    r = run_example_variant("slm", "-slm case.pst",
                            {{"case.pst", whole(single)}, {"kinds.ins", whole(blocks.at("kinds.ins"))}},
                            {"case.rec", "plane.otl"});
    ASSERT_EQ(r.status, 0) << r.output;
    std::istringstream otl(r.files.at("plane.otl"));
    std::string row;
    std::getline(otl, row); // time 0
    double phi = 0.0;
    for (const observed& o : observations(control)) {
        ASSERT_TRUE(std::getline(otl, row)) << o.name;
        double minutes = 0.0, q = 0.0;
        ASSERT_EQ(std::sscanf(row.c_str(), "%lf %lf", &minutes, &q), 2) << row;
        EXPECT_EQ(o.name, "Q" + std::string(minutes < 10 ? "0" : "") + std::to_string(int(minutes)));
        phi += (o.weight * (o.value - q)) * (o.weight * (o.value - q));
    }
    EXPECT_GT(phi, 1.0); // n = 0.1 is far from the observations' 0.05
    const std::string& rec = r.files.at("case.rec");
    const std::string key = "Sum of squared weighted residuals (ie phi)\t\t: ";
    const std::size_t at = rec.find(key);
    ASSERT_NE(at, std::string::npos) << rec;
    EXPECT_NEAR(std::stod(rec.substr(at + key.size())), phi, phi * 1e-6);

    // walk.pst: observations made with n = 0.04 and 80 mm/h, from a start
    // of 0.1 and 100 mm/h.
    file_edits walk;
    for (const std::string& name : walk_files) {
        ASSERT_EQ(blocks.count(name), 1u) << name;
        walk.push_back({name, whole(blocks.at(name))});
    }
    r = run_example_variant("slm", "-slm walk.pst", walk, {"walk.par", "walk.rec"});
    ASSERT_EQ(r.status, 0) << r.output;
    double found_n = 0.0, found_rain = 0.0;
    ASSERT_EQ(std::sscanf(r.files.at("walk.par").c_str(), "%lf %lf", &found_n, &found_rain), 2);
    EXPECT_NEAR(found_n, 0.04, 0.04 * 0.01);
    EXPECT_NEAR(found_rain, 80.0, 80.0 * 0.01);
    // The first run's rain volume: 100 mm/h for 20 min on 2,000 m x 200 m,
    // as the summary prints it (one decimal), against the observed 10666.7
    // with weight 0.001.
    const double first_volume = std::round(0.1 * (20.0 / 60.0) * 2000.0 * 200.0 * 10.0) / 10.0;
    const double term = (0.001 * (10666.7 - first_volume)) * (0.001 * (10666.7 - first_volume));
    const std::string& walk_rec = r.files.at("walk.rec");
    const std::string volume_key = "   Contribution to phi from observation group 'volume' = ";
    const std::size_t initial = walk_rec.find("INITIAL CONDITIONS:");
    ASSERT_NE(initial, std::string::npos) << walk_rec;
    const std::size_t vat = walk_rec.find(volume_key, initial);
    ASSERT_NE(vat, std::string::npos) << walk_rec;
    EXPECT_NEAR(std::stod(walk_rec.substr(vat + volume_key.size())), term, term * 1e-6);
}
