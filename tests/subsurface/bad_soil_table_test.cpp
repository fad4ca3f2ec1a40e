// Bad variants of the soil tables of examples/richards (Havercamp) and
// examples/layered run through the program: each stops with exit status 1
// and a message naming the file and the cause. Node spacings that ask for
// billions of nodes are refused before anything is sized.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/example_variant.h"

using namespace torva_test;

namespace
{

// The Richards table of the example with its three layers' thickness and
// node spacing.
std::string richards(const char* count_line, const char* id, const std::string& spacing1,
                     const std::string& extra = "")
{
    auto layer = [](const char* thickness, const std::string& dz) {
        return "33.984 0.287 0.075 0.10 0.08 0.15 " + std::string(thickness) + " 36.93 3.96 1.175e6 4.74 " +
               dz + "\n";
    };
    return std::string(count_line) + "\n" + id + "\n" + layer("10", spacing1) + layer("20", "1.0") +
           layer("40", "1.0") + extra;
}

// The example with its soil table given whole.
example_variant richards_table(const char* label, const std::string& table, std::vector<std::string> messages,
                               int status = 1)
{
    return {label, "richards", "richards.prj", {{"richards.tab", whole(table)}}, std::move(messages), status};
}

example_variant layered_table(const char* label, const std::string& table, std::vector<std::string> messages)
{
    return {label, "layered", "layered.prj", {{"layered.tab", whole(table)}}, std::move(messages)};
}

} // namespace

TEST(BadSoilTables, RichardsTableStopsWithStatusOneNamingTheFileAndTheCause)
{
    expect_variants({
        // Node counts beyond int once crashed the column set-up, or asked
        // for gigabytes and stopped naming no file.
        richards_table("spacing 1e-9", richards("1 0", "1", "1e-9"),
                       {"Error: file richards.tab, line 2: the node count of layer 1 of soil id 1 (thickness "
                        "10 cm / node spacing 1e-09 cm) 10000000000 lies outside 0 to 100000."}),
        richards_table("spacing 5e-9", richards("1 0", "1", "5e-9"),
                       {"the node count of layer 1 of soil id 1 (thickness 10 cm / node spacing 5e-09 cm) "
                        "2000000000 lies outside 0 to 100000."}),
        richards_table("2^31 nodes", richards("1 0", "1", "4.6566128730773926e-9"),
                       {"the node count of layer 1 of soil id 1 (thickness 10 cm / node spacing 4.65661e-09 "
                        "cm) 2147483648 lies outside 0 to 100000."}),
        richards_table("smallest spacing", richards("1 0", "1", "1e-300"),
                       {"the node count of layer 1 of soil id 1 (thickness 10 cm / node spacing 1e-300 cm) "
                        "1000000000000000000 lies outside 0 to 100000."}),
        // Ids, counts and values.
        richards_table(
            "id twice", richards("2 0", "1", "1.0", richards("", "1", "1.0").substr(1)),
            {"Error: soil table richards.tab, line 6: soil id 1 is given twice (first on line 2)."}),
        richards_table("id beyond the records", richards("1 0", "10000", "1.0"),
                       {"Error: soil table richards.tab, line 2: soil id 10000 is outside 0 to 9999."}),
        richards_table(
            "word", richards("1 0", "1", "fine"),
            {"Error: soil table richards.tab, line 3, soil id 1, layer 1: the node spacing is not a number."}),
        richards_table(
            "nan", richards("1 0", "1", "nan"),
            {"Error: soil table richards.tab, line 3, soil id 1, layer 1: the node spacing is not finite."}),
        richards_table("zero spacing", richards("1 0", "1", "0"),
                       {"Error: soil table richards.tab, line 3, soil id 1, layer 1: the node spacing 0 is "
                        "outside 1e-300 to 1e+300."}),
        richards_table("row cut short",
                       "1 0\n1\n33.984 0.287 0.075 0.10 0.08 0.15 10 36.93 3.96 1.175e6 4.74 1.0\n",
                       {"Error: soil table richards.tab, line 4 (past the end of the file), soil id 1, layer 2: "
                        "the conductivity is missing."}),
        richards_table("no count", "",
                       {"Error: soil table richards.tab, line 1 (past the end of the file): the number of soil "
                        "types is missing."}),
        // A thirteenth value on a layer's line is blamed on that line, not
        // read as the next layer's conductivity.
        richards_table("a value more on layer 1", richards("1 0", "1", "1.0 2.0"),
                       {"Error: soil table richards.tab, line 3, soil id 1, layer 1: \"2.0\" follows the layer's "
                        "12 values on its line (each layer's values end their line)."}),
        // Words past the last type were dropped unread; a residual content
        // above the porosity stopped the first step with a flux that is not
        // a number, naming no file.
        richards_table("a type past the count", richards("1 0", "1", "1.0", "2\n"),
                       {"Error: soil table richards.tab, line 6: \"2\" follows the last of the 1 soil types the "
                        "table's first line gives."}),
        richards_table("residual above the porosity",
                       "1 0\n1\n33.984 0.287 0.3 0.2 0.08 0.15 10 36.93 3.96 1.175e6 4.74 1.0\n"
                       "33.984 0.287 0.075 0.10 0.08 0.15 20 36.93 3.96 1.175e6 4.74 1.0\n"
                       "33.984 0.287 0.075 0.10 0.08 0.15 40 36.93 3.96 1.175e6 4.74 1.0\n",
                       {"Error: soil table richards.tab, line 3, soil id 1, layer 1: the residual water content "
                        "0.3 lies above the porosity 0.287."}),
        richards_table("wilting point above the field capacity",
                       "1 0\n1\n33.984 0.287 0.075 0.10 0.20 0.15 10 36.93 3.96 1.175e6 4.74 1.0\n"
                       "33.984 0.287 0.075 0.10 0.08 0.15 20 36.93 3.96 1.175e6 4.74 1.0\n"
                       "33.984 0.287 0.075 0.10 0.08 0.15 40 36.93 3.96 1.175e6 4.74 1.0\n",
                       {"Error: soil table richards.tab, line 3, soil id 1, layer 1: the wilting point 0.2 lies "
                        "above the field capacity 0.15."}),
        // An initial content below the residual one ran to the end with a
        // balance error of 12 percent, or 35 in the second layer.
        richards_table("initial below the residual",
                       "1 0\n1\n33.984 0.287 0.075 0.10 0.08 0.15 10 36.93 3.96 1.175e6 4.74 1.0\n"
                       "33.984 0.287 0.075 0 0.08 0.15 20 36.93 3.96 1.175e6 4.74 1.0\n"
                       "33.984 0.287 0.075 0.10 0.08 0.15 40 36.93 3.96 1.175e6 4.74 1.0\n",
                       {"Error: soil table richards.tab, line 4, soil id 1, layer 2: the initial water content 0 "
                        "lies below the residual water content 0.075."}),
        // A layer whose residual content is its porosity has no retention
        // curve: the example's middle layer so made ran with an overall
        // balance of -17.2 percent. Its sand starting at its residual
        // content (0.075) started saturated under Havercamp, 180.81 m3 in its
        // columns where the table gives 47.25, and drained 110.89 m3 out of
        // their bottoms; both ran with exit 0.
        richards_table("residual at the porosity",
                       "1 0\n1\n33.984 0.287 0.075 0.10 0.08 0.15 10 36.93 3.96 1.175e6 4.74 1.0\n"
                       "33.984 0.287 0.287 0.287 0.08 0.15 20 36.93 3.96 1.175e6 4.74 1.0\n"
                       "33.984 0.287 0.075 0.10 0.08 0.15 40 36.93 3.96 1.175e6 4.74 1.0\n",
                       {"Error: soil table richards.tab, line 4, soil id 1, layer 2: the residual water content "
                        "0.287 does not lie below the porosity 0.287; a Richards column's retention curve runs "
                        "between the two."}),
        richards_table("initial at the residual",
                       "1 0\n1\n33.984 0.287 0.075 0.10 0.08 0.15 10 36.93 3.96 1.175e6 4.74 1.0\n"
                       "33.984 0.287 0.075 0.10 0.08 0.15 20 36.93 3.96 1.175e6 4.74 1.0\n"
                       "33.984 0.287 0.075 0.075 0.08 0.15 40 36.93 3.96 1.175e6 4.74 1.0\n",
                       {"Error: soil table richards.tab, line 5, soil id 1, layer 3: the initial water content "
                        "0.075 does not lie above the residual water content 0.075; a Richards node at its "
                        "residual content has no head on its retention curve."}),
        richards_table("count with a fraction", richards("1.5 0", "1", "1.0"),
                       {"Error: soil table richards.tab, line 1: the number of soil types and the integer after "
                        "it: a value is not a whole number."}),
        // A count of no soil types, or a negative one, was read as a missing
        // count, naming no line.
        richards_table("count 0", richards("0 0", "1", "1.0"),
                       {"Error: soil table richards.tab, line 1: the number of soil types 0 lies outside 1 to "
                        "10000."}),
        richards_table("count -1", richards("-1 0", "1", "1.0"),
                       {"Error: soil table richards.tab, line 1: the number of soil types -1 lies outside 1 to "
                        "10000."}),
        // Blank lines before the count move it, and the lines named after it.
        richards_table("blank lines first", "\n\n" + richards("1 0", "1", "fine"),
                       {"Error: soil table richards.tab, line 5, soil id 1, layer 1: the node spacing is not a "
                        "number."}),
        // The spacing of the example written another way runs as it does.
        richards_table("spacing 1e0", richards("1 0", "1", "1e0"), {}, 0),
    });
}

// "Reading Soil Table" waits on its line for "   Done": a message of the
// table's reader ran on in that line ("Reading Soil TableError: ...").
TEST(BadSoilTables, AMessageOfTheTableStartsALineOfItsOwn)
{
    expect_variants({
        richards_table("count with a word", richards("1 junk", "1", "1.0"),
                       {"Reading Soil Table\nError: soil table richards.tab, line 1: "}),
        richards_table("node count", richards("1 0", "1", "1e-9"),
                       {"Reading Soil Table\nError: file richards.tab, line 2: the node count "}),
    });
}

TEST(BadSoilTables, LayeredTableStopsWithStatusOneNamingTheFileAndTheCause)
{
    const std::string head = "1\nconductivity(cm/h) pore-index capillary-head(cm) porosity field-capacity "
                             "wilting-point residual initial thickness(cm)\n";
    const std::string layers = "2.0  0.25 11.0 0.45 0.30 0.12 0.05 0.15 10.0\n0.2  0.20 21.0 0.46 0.35 0.20 "
                               "0.08 0.30 20.0\n0.1  0.15 27.0 0.47 0.38 0.25 0.10 0.35\n";
    expect_variants({
        layered_table("id twice", "2" + head.substr(1) + "1\n" + layers + "1\n" + layers,
                      {"Error: soil table layered.tab, line 7: soil id 1 is given twice (first on line 3)."}),
        layered_table(
            "word",
            head + "1\n2.0 0.25 high 0.45 0.30 0.12 0.05 0.15 10.0\n" + layers.substr(layers.find('\n') + 1),
            {"Error: soil table layered.tab, line 4, soil id 1, layer 1: the capillary head is not a "
             "number."}),
        layered_table("inf",
                      head + "1\ninf 0.25 11.0 0.45 0.30 0.12 0.05 0.15 10.0\n" +
                          layers.substr(layers.find('\n') + 1),
                      {"Error: soil table layered.tab, line 4, soil id 1, layer 1: the conductivity is not "
                       "finite."}),
        layered_table(
            "porosity above 1",
            head + "1\n2.0 0.25 11.0 1.45 0.30 0.12 0.05 0.15 10.0\n" + layers.substr(layers.find('\n') + 1),
            {"Error: soil table layered.tab, line 4, soil id 1, layer 1: the porosity 1.45 is outside 1e-300 "
             "to 1."}),
        layered_table("layer missing", head + "1\n" + layers.substr(0, layers.rfind("0.1 ")),
                      {"Error: soil table layered.tab, line 6 (past the end of the file), soil id 1, layer 3: the "
                       "conductivity is missing."}),
        layered_table("empty", "",
                      {"Error: soil table layered.tab, line 1 (past the end of the file): the number of soil "
                       "types is missing."}),
        layered_table("a value more on layer 1",
                      head + "1\n2.0 0.25 11.0 0.45 0.30 0.12 0.05 0.15 10.0 7\n" +
                          layers.substr(layers.find('\n') + 1),
                      {"Error: soil table layered.tab, line 4, soil id 1, layer 1: \"7\" follows the layer's 9 "
                       "values."}),
        layered_table("a thickness on layer 3", head + "1\n" + layers.substr(0, layers.size() - 1) + " 30.0\n",
                      {"Error: soil table layered.tab, line 6, soil id 1, layer 3: \"30.0\" follows the layer's 8 "
                       "values."}),
        layered_table("count with a word after it", "1 junk" + head.substr(1) + "1\n" + layers,
                      {"Error: soil table layered.tab, line 1: \"junk\" follows the number of soil types."}),
        layered_table("count with a fraction", "1.5" + head.substr(1) + "1\n" + layers,
                      {"Error: soil table layered.tab, line 1: the number of soil types is not a whole number."}),
        // A count below the types that follow once dropped the rest unread;
        // a map type missing from the table, or a layer without pores, was
        // taken and stopped the run at the first rain naming no file.
        layered_table("a type past the count", head + "1\n" + layers + "2\n" + layers,
                      {"Error: soil table layered.tab, line 7: \"2\" follows the last of the 1 soil types the "
                       "table's first line gives."}),
        layered_table("map type not in the table", head + "2\n" + layers,
                      {"Error: soil table layered.tab has no soil id 1, the soil type of cell 1 (row 1, column "
                       "1) of the soil type map layered_soil.map."}),
        layered_table("no porosity",
                      head + "1\n2.0 0.25 11.0 0 0 0 0 0 10.0\n" + layers.substr(layers.find('\n') + 1),
                      {"Error: soil table layered.tab, line 4, soil id 1, layer 1: the porosity 0 is outside 1e-300 "
                       "to 1."}),
        layered_table("residual above the porosity",
                      head + "1\n2.0 0.25 11.0 0.45 0.30 0.12 0.50 0.15 10.0\n" +
                          layers.substr(layers.find('\n') + 1),
                      {"Error: soil table layered.tab, line 4, soil id 1, layer 1: the residual water content 0.5 "
                       "lies above the porosity 0.45."}),
        // Contents that do not fit one another were taken: the stress of the
        // evapotranspiration ran over a negative span, and a layer drier than
        // its residual content made water out of nothing.
        layered_table("field capacity above the porosity",
                      head + "1\n2.0 0.25 11.0 0.45 0.50 0.12 0.05 0.15 10.0\n" +
                          layers.substr(layers.find('\n') + 1),
                      {"Error: soil table layered.tab, line 4, soil id 1, layer 1: the field capacity 0.5 lies "
                       "above the porosity 0.45."}),
        layered_table("initial below the residual",
                      head + "1\n2.0 0.25 11.0 0.45 0.30 0.12 0.14 0.12 10.0\n" +
                          layers.substr(layers.find('\n') + 1),
                      {"Error: soil table layered.tab, line 4, soil id 1, layer 1: the initial water content 0.12 "
                       "lies below the residual water content 0.14."}),
        // A count of no soil types was taken, and stopped the run at the
        // first cell; a negative count named no line.
        layered_table("count 0", "0" + head.substr(1) + "1\n" + layers,
                      {"Error: soil table layered.tab, line 1: the number of soil types 0 lies outside 1 to "
                       "10000."}),
        layered_table("count -1", "-1" + head.substr(1) + "1\n" + layers,
                      {"Error: soil table layered.tab, line 1: the number of soil types -1 lies outside 1 to "
                       "10000."}),
        layered_table("count above the soil ids", "10001" + head.substr(1) + "1\n" + layers,
                      {"Error: soil table layered.tab, line 1: the number of soil types 10001 lies outside 1 to "
                       "10000."}),
        // A layer of neither thickness nor conductivity entered the harmonic
        // mean of the wetted layers as 0/0 once the front passed layer 1:
        // the run stopped mid-way on a depth that was not a number, naming
        // no file.
        layered_table("layer 2 of no thickness and no conductivity",
                      head + "1\n2.0 0.25 11.0 0.45 0.30 0.12 0.05 0.15 10.0\n"
                             "0 0.20 21.0 0.46 0.35 0.20 0.08 0.30 0\n0.1 0.15 27.0 0.47 0.38 0.25 0.10 0.35\n",
                      {"Error: soil table layered.tab, line 5, soil id 1, layer 2: the conductivity is 0 on a "
                       "layer of thickness 0; give the layer a thickness or a conductivity above 0."}),
        layered_table("layer 1 of no thickness and no conductivity",
                      head + "1\n0 0.25 11.0 0.45 0.30 0.12 0.05 0.15 0\n" + layers.substr(layers.find('\n') + 1),
                      {"Error: soil table layered.tab, line 4, soil id 1, layer 1: the conductivity is 0 on a "
                       "layer of thickness 0; give the layer a thickness or a conductivity above 0."}),
        // Ground water above the ground comes out over the thickness of
        // layers 1 and 2: with none, the first step put an infinite depth on
        // the cells and the run stopped blaming the rain.
        {"layers 1 and 2 of no thickness under a water table", "layered", "layered.prj",
         {{"layered.tab", whole(head + "1\n2.0 0.25 11.0 0.45 0.30 0.12 0.05 0.15 0\n"
                                       "0.2 0.20 21.0 0.46 0.35 0.20 0.08 0.30 0\n"
                                       "0.1 0.15 27.0 0.47 0.38 0.25 0.10 0.35\n")},
          {"layered.prj", appended("WATER_TABLE wt.map\n")},
          {"wt.map", whole("north: 100.00\nsouth: 0.00\neast: 100.00\nwest: 0.00\nrows: 10\ncols: 10\n" +
                           [] {
                               std::string rows;
                               for (int r = 0; r < 10; ++r)
                                   rows += "100.3 100.3 100.3 100.3 100.3 100.3 100.3 100.3 100.3 100.3\n";
                               return rows;
                           }())}},
         {"Error: soil table layered.tab, soil id 1 (the soil type of cell 1, row 1, column 1): layers 1 and 2 "
          "are both 0 cm thick; under a water table (WATER_TABLE wt.map) ground water comes out through them "
          "over their thickness: give layer 1 or 2 a thickness."}},
    });
    // Either alone is a layer the scheme can use: one of no thickness adds
    // nothing to the harmonic mean, one of no conductivity holds the front.
    expect_variants({
        {"layer 2 of no thickness", "layered", "layered.prj",
         {{"layered.tab", whole(head + "1\n2.0 0.25 11.0 0.45 0.30 0.12 0.05 0.15 10.0\n"
                                       "0.2 0.20 21.0 0.46 0.35 0.20 0.08 0.30 0\n"
                                       "0.1 0.15 27.0 0.47 0.38 0.25 0.10 0.35\n")}},
         {},
         0},
        // Without a water table the infiltration passes straight down.
        {"layers 1 and 2 of no thickness", "layered", "layered.prj",
         {{"layered.tab", whole(head + "1\n2.0 0.25 11.0 0.45 0.30 0.12 0.05 0.15 0\n"
                                       "0.2 0.20 21.0 0.46 0.35 0.20 0.08 0.30 0\n"
                                       "0.1 0.15 27.0 0.47 0.38 0.25 0.10 0.35\n")}},
         {},
         0},
        {"layer 2 of no conductivity", "layered", "layered.prj",
         {{"layered.tab", whole(head + "1\n2.0 0.25 11.0 0.45 0.30 0.12 0.05 0.15 10.0\n"
                                       "0 0.20 21.0 0.46 0.35 0.20 0.08 0.30 20\n"
                                       "0.1 0.15 27.0 0.47 0.38 0.25 0.10 0.35\n")}},
         {},
         0},
    });
}

// A mapping table without the Richards section of RICHARDS_C_OPTION: the
// message named an empty index-map file and no table.
TEST(BadSoilTables, MappingTableWithoutTheSoilSectionNamesTheFileAndTheSection)
{
    const std::string cards = "SOIL_TYPE_MAP   richards_soil.map\nSOIL_LAYER_INPUT_FILE richards.tab\n";
    const std::string havercamp = "TORVA_INDEX_MAP_TABLES\nINDEX_MAP  richards_soil.map  \"Soils\"\n\n"
                                  "RICHARDS_EQN_INFILTRAIION_HAVERCAMP \"Soils\"\nNUM_IDS 1\n";
    expect_variants({
        {"Brooks-Corey asked, Haverkamp given", "richards", "richards.prj",
         {{"richards.cmt", whole(havercamp)},
          {"richards.prj", replaced(cards, "MAPPING_TABLE richards.cmt\n")},
          {"richards.prj", replaced("RICHARDS_C_OPTION havercamp", "RICHARDS_C_OPTION brooks")}},
         {"You are trying to simulate Richards' Equation soil dynamics but without using a valid soil type index "
          "map.\nIndex map filename = \n",
          "The mapping table file richards.cmt has no RICHARDS_EQN_INFILTRATION_BROOKS section "
          "(RICHARDS_C_OPTION brooks) whose index map is given on an INDEX_MAP line.\n"}},
    });
}
