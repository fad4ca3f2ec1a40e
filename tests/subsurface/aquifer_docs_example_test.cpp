// docs/files.md gives the boundary grid, the static flux table and the
// water table of a strip of aquifer whole, as ```text file=NAME blocks: a
// fixed head feeds a well at the other end. Run as the docs give them, the
// heads stay on the steady profile worked out by hand, the fixed head
// books the well's water and the balances close; so they do with the
// ordinary cells typed 1, with the well from the WELL_TABLE (in m3/s; the
// flux table is then not read, with a warning), and
// with the well's cell made inactive, whose side then passes no water.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "support/test_support.h"

using namespace torva_test;

namespace
{

const char* const header = "north: 10.00\nsouth: 0.00\neast: 70.00\nwest: 0.00\nrows: 1\ncols: 7\n";

std::string strip_grid(const std::string& value)
{
    std::string g = header;
    for (int c = 0; c < 7; ++c)
        g += value + (c < 6 ? " " : "\n");
    return g;
}

const char* const project = "TORVAPROJECT\n"
                            "WATERSHED_MASK aquifer.msk\nELEVATION aquifer.ele\nGRIDSIZE 10.0\nROWS 1\nCOLS 7\n"
                            "TOT_TIME 120\nTIMESTEP 10\nOUTROW 1\nOUTCOL 7\nOUTSLOPE 0.01\nMANNING_N 0.05\n"
                            "PRECIP_UNIF\nRAIN_INTENSITY 1.0\nRAIN_DURATION 10\nSTART_DATE 2000 01 01\n"
                            "START_TIME 12 00\nHYD_FREQ 10\nMAP_FREQ 60\n"
                            "INF_REDIST\nCONDUCTIVITY k.map\nCAPILLARY hc.map\nPOROSITY por.map\nMOISTURE m0.map\n"
                            "PORE_INDEX pi.map\nRESIDUAL_SAT rs.map\n"
                            "WATER_TABLE aquifer.wt\nGW_SIMULATION\nAQUIFER_BOTTOM bot.map\nGW_UNIF_HYCOND 36\n"
                            "GW_UNIF_POROSITY 0.3\nGW_BOUNDFILE aquifer.bnd\nGW_TIMESTEP 60\n"
                            "OUT_WELL_LOCATION wells.loc\nGW_WELL_LEVEL aquifer.wel\n"
                            "SUMMARY aquifer.sum\nOUTLET_HYDRO aquifer.otl\n";

struct strip_run {
    std::string output, sum, wel;
    int status = -1;
};

// The strip with the docs' blocks, then the variant's files over them.
strip_run run_strip(const std::string& tag, const std::vector<std::pair<std::string, std::string>>& files)
{
    scratch_dir dir("aquifer_" + tag);
    const std::pair<const char*, const char*> grids[] = {
        {"aquifer.msk", "1"}, {"aquifer.ele", "110"}, {"bot.map", "90"}, {"k.map", "0"},  {"hc.map", "10"},
        {"por.map", "0.4"},   {"m0.map", "0.2"},      {"pi.map", "0.3"},  {"rs.map", "0.05"}};
    for (const auto& [name, value] : grids)
        write_file(dir.file(name), strip_grid(value));
    write_file(dir.file("wells.loc"), "3\n1 1\n1 4\n1 7\n");
    for (const auto& [name, text] : files)
        write_file(dir.file(name), text);
    strip_run r;
    r.status = run_command("cd '" + dir.path() + "' && '" + torva_exe() + "' aquifer.prj 2>&1", r.output);
    r.sum = read_file(dir.file("aquifer.sum"));
    r.wel = read_file(dir.file("aquifer.wel"));
    return r;
}

} // namespace

TEST(AquiferDocsExample, AFixedHeadFeedsTheWellOfTheDocs)
{
    const std::string doc = read_file(std::string(TORVA_SOURCE_DIR) + "/docs/files.md");
    std::vector<std::pair<std::string, std::string>> docs;
    for (const auto& block : markdown_file_blocks(doc))
        if (block.first.rfind("aquifer.", 0) == 0)
            docs.push_back(block);
    ASSERT_EQ(docs.size(), 3u) << "docs/files.md should give aquifer.bnd, aquifer.flx and aquifer.wt";
    docs.push_back({"aquifer.prj", std::string(project) + "GW_FLUXBOUNDTABLE aquifer.flx\n"});

    // Steady flow from the fixed head to the well: b^2 falls by
    // 2 Q dx / (K W) = 4 m2 a cell, and the well draws 2e-4 m3/s.
    std::vector<double> steady;
    for (int c = 0; c < 7; ++c)
        steady.push_back(90.0 + std::sqrt(100.0 - 4.0 * c));
    const double pumped = 17.28 * 2.0 / 24.0; // m3 in two hours

    const std::string table = std::string("TORVA_INDEX_MAP_TABLES\nINDEX_MAP wells.idx \"Wells\"\n\n"
                                          "WELL_TABLE \"Wells\"\nNUM_IDS 1\n") +
                              std::string(86, ' ') + "KIND RATE\n" + "1     east well" + std::string(71, ' ') +
                              "0 0.0002 0\n";
    struct variant {
        const char* label;
        std::vector<std::pair<std::string, std::string>> files;
        double pumping, boundary; // m3 over the run
    };
    const variant variants[] = {
        {"docs", {}, pumped, pumped},
        {"ordinary_typed_1", {{"aquifer.bnd", std::string(header) + "2 1 1 1 1 1 6\n"}}, pumped, pumped},
        {"well_table",
         {{"aquifer.prj", std::string(project) + "USE_WELLS\nMAPPING_TABLE wells.cmt\nGW_FLUXBOUNDTABLE aquifer.flx\n"},
          {"wells.cmt", table},
          {"wells.idx", std::string(header) + "0 0 0 0 0 0 1\n"}},
         pumped,
         pumped},
    };
    for (const variant& v : variants) {
        SCOPED_TRACE(v.label);
        std::vector<std::pair<std::string, std::string>> files = docs;
        files.insert(files.end(), v.files.begin(), v.files.end());
        const strip_run r = run_strip(v.label, files);
        ASSERT_EQ(r.status, 0) << r.output;
        // With USE_WELLS the flux table is passed over, and a warning says so.
        EXPECT_EQ(r.output.find("Warning: GW_FLUXBOUNDTABLE aquifer.flx is given with USE_WELLS: the wells come from the "
                                "WELL_TABLE, and the static flux table is not read.\n") != std::string::npos,
                  std::string(v.label) == "well_table")
            << r.output;
        EXPECT_NEAR(number_after(r.sum, "Pumping"), v.pumping, 0.005) << r.sum;
        EXPECT_NEAR(number_after(r.sum, "Flux across head boundaries="), v.boundary, 0.005) << r.sum;
        EXPECT_NEAR(number_after(r.sum, "GW volume start ="), 1967.93, 0.005) << r.sum;
        EXPECT_NEAR(number_after(r.sum, "GW volume end ="), 1967.93, 0.005) << r.sum;
        EXPECT_LT(std::fabs(number_after(r.sum, "Mass Balance error =")), 0.005) << r.sum;
        EXPECT_LT(std::fabs(number_after(r.sum, "Overall mass balance error =")), 0.001) << r.sum;
        const std::vector<double> end = series_row_at(r.wel, 120.0);
        ASSERT_EQ(end.size(), 3u) << r.wel;
        EXPECT_NEAR(end[0], steady[0], 1e-9);
        EXPECT_NEAR(end[1], steady[3], 1e-4);
        EXPECT_NEAR(end[2], steady[6], 1e-4);
    }
}

// An inactive cell lies outside the aquifer: the strip without its well,
// the east cell inactive, fills from the fixed head, and the water the head
// gives, with what the soil column hands over, is what the aquifer gained
// (it drained into the inactive cell, unbooked, before).
TEST(AquiferDocsExample, AnInactiveCellPassesNoWater)
{
    const std::string doc = read_file(std::string(TORVA_SOURCE_DIR) + "/docs/files.md");
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& block : markdown_file_blocks(doc))
        if (block.first == "aquifer.wt")
            files.push_back(block);
    ASSERT_EQ(files.size(), 1u);
    files.push_back({"aquifer.bnd", std::string(header) + "2 0 0 0 0 0 5\n"});
    files.push_back({"aquifer.prj", project});
    const strip_run r = run_strip("inactive", files);
    ASSERT_EQ(r.status, 0) << r.output;
    const double start = number_after(r.sum, "GW volume start =");
    const double end = number_after(r.sum, "GW volume end =");
    const double head_in = number_after(r.sum, "Flux across head boundaries=");
    const double other_in = number_after(r.sum, "Total inputs to groundwater=");
    EXPECT_GT(head_in, 1.0) << r.sum;
    EXPECT_NEAR(head_in + other_in, end - start, 0.011) << r.sum;
    EXPECT_LT(std::fabs(number_after(r.sum, "Overall mass balance error =")), 0.001) << r.sum;
    const std::vector<double> last = series_row_at(r.wel, 120.0);
    ASSERT_EQ(last.size(), 3u) << r.wel;
    EXPECT_NEAR(last[2], 98.7178, 1e-9); // the inactive cell keeps its head
    EXPECT_GT(last[1], 99.3808 + 0.005);  // the middle of the strip rises toward the fixed head
}

// A water table below the aquifer bottom would be negative water (porosity x
// (head - bottom)): the run is refused naming the cell. Before, the strip
// ran with its groundwater balance 5 % off. A table at the bottom is an
// empty aquifer cell and runs.
TEST(AquiferDocsExample, AWaterTableBelowTheBottomIsRefused)
{
    const std::string bnd = std::string(header) + "2 0 0 0 0 0 5\n";
    const strip_run below = run_strip("below_bottom", {{"aquifer.wt", std::string(header) + "99 80 99 99 99 99 99\n"},
                                                       {"aquifer.bnd", bnd},
                                                       {"aquifer.prj", project}});
    EXPECT_EQ(below.status, 1);
    EXPECT_NE(below.output.find("Error: the water table map aquifer.wt, row 1, column 2 (cell 2): the water table 80 "
                                "lies below the aquifer bottom 90 (the map bot.map): the aquifer would hold less "
                                "than no water.\n"),
              std::string::npos)
        << below.output;
    const strip_run at = run_strip("at_bottom", {{"aquifer.wt", std::string(header) + "99 90 99 99 99 99 99\n"},
                                                 {"aquifer.bnd", bnd},
                                                 {"aquifer.prj", project}});
    EXPECT_EQ(at.status, 0) << at.output;
}
