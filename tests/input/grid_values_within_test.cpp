// Parameter grids are held to the ranges of the mapping-table columns of
// the same parameters (or, without a table, to what the equations need):
// one value outside them, in a grid of an example, stops the run before it
// starts with status 1, naming the file, the row, the column and the cell.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/example_variant.h"
#include "support/test_support.h"

using namespace torva_test;

namespace
{

// A row of n values, v at column `at` (from 1) and `rest` elsewhere.
std::string grid_row(int n, int at, const std::string& v, const std::string& rest)
{
    std::string row;
    for (int c = 1; c <= n; ++c)
        row += (c > 1 ? " " : "") + (c == at ? v : rest);
    return row;
}

} // namespace

TEST(GridValuesWithin, AValueOutsideItsParameterRangeStopsTheRun)
{
    const std::string head = "north: 100.00\nsouth: 0.00\neast: 100.00\nwest: 0.00\nrows: 10\ncols: 10\n";
    std::string roughness = head;
    for (int r = 1; r <= 10; ++r)
        roughness += grid_row(10, 10, r == 10 ? "0" : "0.1", "0.1") + "\n";
    const std::string gw_porosity = read_file(std::string(TORVA_EXAMPLES) + "/groundwater/gw_por.map");

    const struct {
        const char* label;
        const char* example;
        const char* project;
        file_edits edits;
        const char* message;
    } cases[] = {
        // A fraction (the moisture column of GREEN_AMPT_INITIAL_SOIL_MOISTURE).
        {"initial moisture below 0", "infil", "infil.prj",
         {{"infil_m0.map", on_line(9, replaced("0.15", "-1"))}},
         "Error: file infil_m0.map, row 3, column 1 (cell 21): the initial soil moisture -1 lies outside 0 to "
         "1.\n"},
        // Manning's n must lie above 0, 0 included.
        {"Manning n of 0", "infil", "infil.prj",
         {{"infil.prj", replaced("MANNING_N       0.1", "ROUGHNESS       rough.map")},
          {"rough.map", whole(roughness)}},
         "Error: file rough.map, row 10, column 10 (cell 100): the Manning n 0 lies at or below 0.\n"},
        {"negative conductivity", "contaminant", "contam.prj",
         {{"contam_k.map", on_line(8, replaced("0.3", "-0.3"))}},
         "Error: file contam_k.map, row 2, column 1 (cell 7): the saturated conductivity (cm/h) -0.3 lies below "
         "0.\n"},
        {"residual saturation above 1", "contaminant", "contam.prj",
         {{"contam_rs.map", on_line(10, replaced("0.05", "1.05"))}},
         "Error: file contam_rs.map, row 4, column 1 (cell 19): the residual saturation 1.05 lies outside 0 to "
         "1.\n"},
        {"negative albedo", "channel_tracer", "storms.prj",
         {{"storms_alb.map", on_line(7, whole(grid_row(25, 3, "-1", "0.2")))}},
         "Error: file storms_alb.map, row 1, column 3 (cell 3): the albedo -1 lies outside 0 to 1.\n"},
        {"aquifer porosity above 1", "groundwater", "gw.prj",
         {{"gw.prj", replaced("GW_UNIF_POROSITY   0.3", "GW_POROSITY_MAP    gwp.map")},
          {"gwp.map", made_from(gw_porosity, on_line(9, replaced("0.45 0.45", "0.45 1.2")))}},
         "Error: file gwp.map, row 3, column 2 (cell 12): the aquifer porosity 1.2 lies outside 0 to 1.\n"},
        {"negative nutrient concentration", "nutrients", "soil.prj",
         {{"nutr_do.map", on_line(8, replaced("6 6.5", "-6 6.5"))}},
         "Error: file nutr_do.map, row 2, column 1 (cell 4): the initial overland dissolved oxygen (mg/L) -6 "
         "lies below 0.\n"},
        // A fraction of organic carbon above 1, refused as the card's own number is.
        {"organic-carbon fraction above 1", "nutrients", "soil.prj",
         {{"soil.prj", appended("OV_DOC_FOC foc.map\n")},
          {"foc.map", whole("north: 40.00\nsouth: 0.00\neast: 50.00\nwest: 0.00\nrows: 4\ncols: 5\n"
                            "0 0.2 0.2 0.2 0\n1.5 0.2 0.2 0.2 0.2\n0.2 0.2 0.2 0.2 0.2\n0.2 0.2 0.2 0.2 0.2\n")}},
         "Error: file foc.map, row 2, column 1 (cell 4): the fraction of organic carbon 1.5 lies outside 0 to "
         "1.\n"},
    };
    for (const auto& c : cases)
        expect_variant({c.label, c.example, c.project, c.edits, {c.message}});

    // The ends of a range are inside it.
    const example_result edges = run_example_variant(
        "channel_tracer", "storms.prj",
        {{"storms_alb.map", on_line(7, whole(grid_row(25, 1, "0", "1")))}});
    EXPECT_EQ(edges.status, 0) << edges.output;
}

// The capillary head of the Green-Ampt schemes, a suction, is 0 or more in
// its grid and in its table column alike: a negative one was taken and
// stopped the run at its first infiltration step, naming only the cell.
TEST(GridValuesWithin, ANegativeCapillaryHeadStopsTheRunBeforeItStarts)
{
    expect_variants({
        {"negative capillary head in the grid", "infil", "infil.prj",
         {{"infil_hc.map", on_line(8, replaced("11.0 11.0", "-11.0 11.0"))}},
         {"Error: file infil_hc.map, row 2, column 1 (cell 11): the capillary head (cm) -11 lies below 0.\n"}},
        {"negative capillary head in the table", "soilwater", "soilwater.prj",
         {{"soilwater.cmt", replaced("2.0 11.0 0.42", "2.0 -11.0 0.42")}},
         {"Error: in table GREEN_AMPT_INFILTRATION of the mapping table file soilwater.cmt, line 7, column 2 of ID 1 is "
          "-11; it must be 0 or more.\n"}},
    });
    // A capillary head of 0 is a soil without suction: it takes water at
    // its conductivity.
    const example_result none = run_example_variant(
        "infil", "infil.prj", {{"infil_hc.map", on_line(8, replaced("11.0 11.0", "0 11.0"))}});
    EXPECT_EQ(none.status, 0) << none.output;
}

// The transmission coefficient is the share of the direct beam that passes
// the canopy: a value above 1 added sunshine (a share of 50 tripled the
// evaporation of examples/longterm) with exit 0. It is refused from each of
// its three sources naming the file, the place and the range; 0 stays, and
// is taken as 1.
TEST(GridValuesWithin, ATransmissionCoefficientAboveOneIsRefusedFromEverySource)
{
    const std::string grid_head = "north: 90.00\nsouth: 0.00\neast: 90.00\nwest: 0.00\nrows: 3\ncols: 3\n";
    // The EVAPOTRANSPIRATION table in place of the four grids it stands for.
    const auto et_table = [&](const std::string& tcoeff) -> file_edits {
        return {{"longterm.prj", replaced("ALBEDO             longterm_alb.map\n", "MAPPING_TABLE lt.cmt\n")},
                {"longterm.prj", replaced("VHEIGHT            longterm_vh.map\n", "")},
                {"longterm.prj", replaced("TCOEFF             longterm_tc.map\n", "")},
                {"longterm.prj", replaced("CANOPY             longterm_cr.map\n", "")},
                {"lt.idx", whole(grid_head + "1 1 1\n1 1 1\n1 1 1\n")},
                {"lt.cmt", whole("TORVA_INDEX_MAP_TABLES\nINDEX_MAP lt.idx \"Land\"\nEVAPOTRANSPIRATION \"Land\"\n"
                                 "NUM_IDS 1\nID\n     1" +
                                 std::string(80, ' ') + "0.2 0.5 " + tcoeff + " 100\n")}};
    };
    expect_variants({
        {"above 1 in the grid", "longterm", "longterm.prj",
         {{"longterm_tc.map", on_line(8, whole("0.5 0.5 1.5"))}},
         {"Error: file longterm_tc.map, row 2, column 3 (cell 6): the transmission coefficient 1.5 lies outside 0 "
          "to 1.\n"}},
        {"above 1 in the evapotranspiration table", "longterm", "longterm.prj", et_table("50"),
         {"Error: in table EVAPOTRANSPIRATION of the mapping table file lt.cmt, line 6, column 3 of ID 1 is 50; it "
          "must be from 0 to 1.\n"}},
    });

    // 0 and 1 read alike: the whole beam passes. Half of it gives less
    // evaporation under the example's two tenths of cloud.
    const auto evaporation = [&](const std::string& value) {
        const example_result r =
            run_example_variant("longterm", "longterm.prj",
                                {{"longterm_tc.map", whole(grid_head + value + " " + value + " " + value + "\n" + value +
                                                           " " + value + " " + value + "\n" + value + " " + value +
                                                           " " + value + "\n")}},
                                {"evap_out", "longterm.sum"});
        EXPECT_EQ(r.status, 0) << value << "\n" << r.output.substr(0, 3000);
        return r;
    };
    const example_result none = evaporation("0"), whole_beam = evaporation("1"), half = evaporation("0.5");
    ASSERT_TRUE(none.files.count("evap_out") && whole_beam.files.count("evap_out") && half.files.count("evap_out"));
    EXPECT_EQ(none.files.at("evap_out"), whole_beam.files.at("evap_out"));
    const auto total = [](const example_result& r) {
        const std::string& sum = r.files.at("longterm.sum");
        const std::string label = "Total amount of evaporation=";
        const std::size_t at = sum.find(label);
        return at == std::string::npos ? -1.0 : std::strtod(sum.c_str() + at + label.size(), nullptr);
    };
    EXPECT_GT(total(half), 0.0);
    EXPECT_LT(total(half), total(whole_beam));

    // The ET table takes 1 as well; the table's row of the ET example runs.
    const example_result table_one = run_example_variant("longterm", "longterm.prj", et_table("1"));
    EXPECT_EQ(table_one.status, 0) << table_one.output.substr(0, 3000);
}
