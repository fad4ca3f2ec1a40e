// The eroding-plane example end to end: every class erodes, part of it
// leaves through the outlet, the event summary's sediment balances close,
// and one and four threads write the same files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "support/example_variant.h"
#include "support/test_support.h"

using namespace torva_test;

namespace
{

const char* const example_files[] = {"erosion.prj", "erosion.ele", "erosion.msk", "erosion_soil.idx",
                                     "erosion.cmt"};

// The example in the folder, its project file changed by `edit` when given.
void run_example(const std::string& folder, int threads, std::string (*edit)(std::string) = nullptr)
{
    for (const char* name : example_files) {
        const std::string text = read_file(std::string(TORVA_EXAMPLES) + "/erosion/" + name);
        write_file(folder + "/" + name, edit && std::string(name) == "erosion.prj" ? edit(text) : text);
    }
    std::string out;
    ASSERT_EQ(run_command("cd '" + folder + "' && OMP_NUM_THREADS=" + std::to_string(threads) + " '" +
                              torva_exe() + "' erosion.prj 2>&1",
                          out),
              0)
        << out;
}

// The number printed after the label (-1 when the label is missing); with
// last, after its last occurrence.
double summary_value(const std::string& text, const std::string& label, bool last = false)
{
    const std::size_t at = last ? text.rfind(label) : text.find(label);
    if (at == std::string::npos)
        return -1.0;
    double v = -1e9;
    std::sscanf(text.c_str() + at + label.size(), "%lf", &v);
    return v;
}

// The grid file's values turned: the value at row r, column c of the
// result (rows x cols) is that at from(r, c) of the file (rows and columns
// from 0). The header's extents follow the new shape at 10 m cells.
std::string turned_grid(const std::string& text, int rows, int cols, void (*from)(int, int, int&, int&))
{
    std::istringstream in(text);
    std::string line;
    for (int k = 0; k < 6; ++k)
        std::getline(in, line);
    std::vector<std::vector<std::string>> v;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        v.emplace_back();
        for (std::string w; words >> w;)
            v.back().push_back(w);
    }
    std::ostringstream out;
    out << "north: " << 10 * rows << ".00\nsouth: 0.00\neast: " << 10 * cols << ".00\nwest: 0.00\nrows: " << rows
        << "\ncols: " << cols << "\n";
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            int fr = 0;
            int fc = 0;
            from(r, c, fr, fc);
            out << (c ? " " : "") << v.at(static_cast<size_t>(fr)).at(static_cast<size_t>(fc));
        }
        out << "\n";
    }
    return out.str();
}

} // namespace

// The example's plane turned so that its outlet lies on the east (as
// given), west, south and north edge: each time every class leaves through
// the outlet, about as much as in the example (the transport runs cell by
// cell in one order, so the four do not give the same figures), and the
// balances close. An outlet on the west or north edge used to let no
// sediment out: all of it settled on the plane.
TEST(ErosionExample, SedimentLeavesThroughAnOutletOnAnyEdge)
{
    struct turn {
        const char* name;
        int rows, cols, outrow, outcol;
        void (*from)(int, int, int&, int&); // a cell of the turned grid from one of the 5 x 8 example
    };
    const turn turns[] = {
        {"east", 5, 8, 3, 8, [](int r, int c, int& fr, int& fc) { fr = r, fc = c; }},
        {"west", 5, 8, 3, 1, [](int r, int c, int& fr, int& fc) { fr = r, fc = 7 - c; }},
        {"south", 8, 5, 8, 3, [](int r, int c, int& fr, int& fc) { fr = c, fc = r; }},
        {"north", 8, 5, 1, 3, [](int r, int c, int& fr, int& fc) { fr = c, fc = 7 - r; }},
    };
    double east_out[4] = {0.0, 0.0, 0.0, 0.0};
    for (const turn& t : turns) {
        SCOPED_TRACE(t.name);
        scratch_dir dir(std::string("erosion_") + t.name);
        for (const char* name : {"erosion.ele", "erosion.msk", "erosion_soil.idx"})
            write_file(dir.file(name),
                       turned_grid(read_file(std::string(TORVA_EXAMPLES) + "/erosion/" + name), t.rows, t.cols,
                                   t.from));
        write_file(dir.file("erosion.cmt"), read_file(std::string(TORVA_EXAMPLES) + "/erosion/erosion.cmt"));
        std::string prj = read_file(std::string(TORVA_EXAMPLES) + "/erosion/erosion.prj");
        for (const auto& [card, value] : {std::pair<std::string, int>{"ROWS", t.rows},
                                          {"COLS", t.cols},
                                          {"OUTROW", t.outrow},
                                          {"OUTCOL", t.outcol}}) {
            const std::size_t at = prj.find("\n" + card + " ");
            ASSERT_NE(at, std::string::npos) << card;
            const std::size_t end = prj.find('\n', at + 1);
            prj.replace(at + 1, end - at - 1, card + " " + std::to_string(value));
        }
        write_file(dir.file("erosion.prj"), prj);
        std::string out;
        ASSERT_EQ(run_command("cd '" + dir.path() + "' && '" + torva_exe() + "' erosion.prj 2>&1", out), 0) << out;
        const std::string sum = read_file(dir.file("erosion.sum"));
        double total = 0.0;
        for (int c = 1; c <= 3; ++c) {
            const std::string k = std::to_string(c);
            const double leaving = summary_value(sum, "Total sediment " + k + " routed through outlet");
            const double eroded = summary_value(sum, "Total sediment " + k + " eroded from surface:");
            EXPECT_GT(leaving, 0.05 * eroded) << sum;
            EXPECT_LT(std::fabs(summary_value(sum, "Mass balance error for sediment " + k)), 1e-4) << sum;
            total += leaving;
            if (std::string(t.name) == "east")
                east_out[c] = leaving;
        }
        EXPECT_GT(total, 0.3 * (east_out[1] + east_out[2] + east_out[3])) << sum;
    }
}

TEST(ErosionExample, ErodesCarriesAndBalances)
{
    scratch_dir one("erosion1");
    scratch_dir four("erosion4");
    run_example(one.path(), 1);
    run_example(four.path(), 4);
    const std::string sum = read_file(one.file("erosion.sum"));
    for (int c = 1; c <= 3; ++c) {
        const std::string k = std::to_string(c);
        const double eroded = summary_value(sum, "Total sediment " + k + " eroded from surface:");
        const double out = summary_value(sum, "Total sediment " + k + " routed through outlet");
        const double deposited = summary_value(sum, "Total sediment " + k + " deposited on surface:");
        EXPECT_GT(eroded, 1e-4) << sum;
        EXPECT_GT(out, 0.0) << sum;
        EXPECT_GT(deposited, 0.0) << sum;
        const double error = summary_value(sum, "Mass balance error for sediment " + k);
        EXPECT_LT(std::fabs(error), 0.001) << sum;
    }
    // The outlet sediment discharge: one row per hydrograph row, rising
    // above zero while the storm lasts.
    const std::string sed = read_file(one.file("erosion.sed"));
    std::istringstream rows(sed);
    std::string line;
    int count = 0;
    double peak = 0.0;
    while (std::getline(rows, line)) {
        double t = 0.0;
        double q = 0.0;
        ASSERT_EQ(std::sscanf(line.c_str(), "%lf %lf", &t, &q), 2) << line;
        peak = q > peak ? q : peak;
        ++count;
    }
    EXPECT_EQ(count, 11); // every 6 minutes from 0 to 60
    EXPECT_GT(peak, 0.0);
    for (const char* name : {"erosion.sum", "erosion.sed", "erosion.otl"})
        EXPECT_EQ(read_file(one.file(name)), read_file(four.file(name))) << name;
}

// The run ends ten minutes before the storm does, with a third of the
// finest class eroded still in suspension: the end-of-run overland balance
// of every class counts it, eroded = deposited + suspended + routed through the
// outlet to the printed precision, in the event's summary and the run's.
TEST(ErosionExample, BalanceCountsTheSedimentLeftSuspendedAtTheEnd)
{
    scratch_dir dir("erosion_suspended");
    run_example(dir.path(), 1, [](std::string prj) {
        const std::size_t at = prj.find("TOT_TIME        60");
        return at == std::string::npos ? prj : prj.replace(at, 18, "TOT_TIME        20");
    });
    const std::string sum = read_file(dir.file("erosion.sum"));
    for (bool last : {false, true})
        for (int c = 1; c <= 3; ++c) {
            const std::string k = std::to_string(c);
            const double eroded = summary_value(sum, "Total sediment " + k + " eroded from surface:", last);
            const double deposited =
                summary_value(sum, "Total sediment " + k + " deposited on surface:", last);
            const double suspended =
                summary_value(sum, "Total sediment " + k + " remaining in suspension:", last);
            const double out = summary_value(sum, "Total sediment " + k + " routed through outlet", last);
            if (c == 1) {
                EXPECT_GT(suspended, 0.3 * eroded) << sum;
            }
            EXPECT_NEAR(deposited + suspended + out, eroded, 3e-8) << sum;
            EXPECT_LT(std::fabs(summary_value(sum, "Mass balance error for sediment " + k, last)), 1e-4)
                << (last ? "run" : "event") << "\n"
                << sum;
        }
}

// The plane's eastern soil given no erodible fractions (bare rock): its
// cells only pass on and settle what the western half sends them. Under
// formulas 1 and 6 their empty cells have no capacity, and the flow
// detachment divided by it: the run stopped on "PT 3 suspended soil
// particle  1=Nan at grid 13" (formula 1) and "... at grid 37" (formula 6),
// exit 1. Now it ends and every class balances.
TEST(ErosionExample, CellsWithoutSoilUnderEveryFormula)
{
    for (const char* method : {"1", "2", "3", "4", "5", "6"}) {
        const example_result r =
            run_example_variant("erosion", "erosion.prj",
                                {{"erosion.cmt", replaced("1.0 0.1 0.3 0.6", "1.0 0.0 0.0 0.0")},
                                 {"erosion.prj", set_card("SOIL_EROSION", method)}},
                                {"erosion.sum"});
        ASSERT_EQ(r.status, 0) << "SOIL_EROSION " << method << "\n" << r.output;
        const std::string& sum = r.files.at("erosion.sum");
        for (int c = 1; c <= 3; ++c) {
            const std::string k = std::to_string(c);
            EXPECT_GT(summary_value(sum, "Total sediment " + k + " eroded from surface:", true), 0.0) << sum;
            EXPECT_LT(std::fabs(summary_value(sum, "Mass balance error for sediment " + k, true)), 1e-4) << sum;
        }
    }
}

// The suspended load leaves with the water the outlet drain takes, however
// the scheme and step. Under the explicit scheme at 120 s steps the drain
// emptied the outlet cell within each step, and the exit's capacity on the
// dry cell let nothing out: the load the faces brought settled there, and
// 0.00000718 m3 of the 0.0397 m3 of clay eroded left (silt 0.00005 of
// 0.103, sand 0.00004 of 0.089).
TEST(ErosionExample, AnOutletTheDrainEmptiesLetsOutTheLoadOfItsWater)
{
    const struct {
        const char* scheme;
        const char* timestep;
    } cases[] = {{"explicit", "10"}, {"explicit", "120"}, {"ade", "120"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.scheme) + " at " + c.timestep + " s");
        const example_result r = run_example_variant(
            "erosion", "erosion.prj",
            {{"erosion.prj",
              [&](std::string prj) { return set_card("TIMESTEP", c.timestep)(prj) + "OVERTYPE " + c.scheme + "\n"; }}},
            {"erosion.sum"});
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string& sum = r.files.at("erosion.sum");
        for (int m = 1; m <= 3; ++m) {
            const std::string k = std::to_string(m);
            const double eroded = summary_value(sum, "Total sediment " + k + " eroded from surface:");
            EXPECT_GT(summary_value(sum, "Total sediment " + k + " routed through outlet"), 0.05 * eroded) << sum;
            EXPECT_LT(std::fabs(summary_value(sum, "Mass balance error for sediment " + k)), 1e-4) << sum;
        }
    }
}

// The plane's eastern half made bare rock, so that what leaves the outlet
// is what the western half sends, and then walled off from the western half
// by an embankment with a low spot as wide as each cell's side and its
// crest at the ground of the cell above it: the water crosses as before
// (118.76 m3 leave the outlet) and takes its suspended load along. The
// weir flow moved the water alone, and every class settled behind the wall:
// nothing left the outlet, where 0.0054 m3 of clay leaves without the wall.
// Now the wall lets part of each class through (clay 0.0044, silt 0.0026,
// sand 0.0016 m3), the slow-settling clay most.
TEST(ErosionExample, WaterOverLowSpotsTakesItsSuspendedLoad)
{
    const std::string grid = "north: 50.00\nsouth: 0.00\neast: 80.00\nwest: 0.00\nrows: 5\ncols: 8\n";
    std::string wall = grid;
    for (int r = 0; r < 5; ++r)
        wall += "0 0 0 2 8 0 0 0\n";
    double open[4] = {0.0, 0.0, 0.0, 0.0};
    for (const bool walled : {false, true}) {
        SCOPED_TRACE(walled ? "walled" : "open");
        file_edits edits = {{"erosion.cmt", replaced("1.0 0.1 0.3 0.6", "1.0 0.0 0.0 0.0")}};
        if (walled) {
            edits.push_back({"wall.dik", whole(wall)});
            edits.push_back({"wall.spt", whole("LOWSPOT\nSPOT 1 4 2 1.0 101.30\nSPOT 2 4 2 1.0 101.25\n"
                                               "SPOT 3 4 2 1.0 101.20\nSPOT 4 4 2 1.0 101.25\n"
                                               "SPOT 5 4 2 1.0 101.30\n")});
            edits.push_back({"erosion.prj", appended("DIKE_MAP wall.dik\nLOWSPOT_FILE wall.spt\n")});
        }
        const example_result r = run_example_variant("erosion", "erosion.prj", edits, {"erosion.sum"});
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string& sum = r.files.at("erosion.sum");
        EXPECT_NEAR(summary_value(sum, "Total amount of discharge="), 118.75, 0.05) << sum;
        for (int m = 1; m <= 3; ++m) {
            const std::string k = std::to_string(m);
            const double out = summary_value(sum, "Total sediment " + k + " routed through outlet");
            if (walled)
                EXPECT_GT(out, 0.15 * open[m]) << sum;
            else
                open[m] = out;
            EXPECT_GT(out, 0.0) << sum;
            EXPECT_LT(std::fabs(summary_value(sum, "Mass balance error for sediment " + k)), 1e-4) << sum;
        }
    }
}
