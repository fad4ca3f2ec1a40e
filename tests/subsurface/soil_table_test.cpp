// The standalone layered soil table: values land in their soil id's record
// and layer; an id beyond the records, a table that ends early and a word
// where a number belongs stop with a message naming the id and the field.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/error_state.h"
#include "core/model_state.h"
#include "input/mapping_table.h"
#include "subsurface/soil_tables.h"
#include "support/test_support.h"

using namespace torva_test;

namespace
{

// One layer line of the standalone and MULTI_LAYER_SOIL tables, nine values in the order the tests
// read them back: conductivity, pore index, the value stored as cap_head, porosity, field
// capacity, wilting point, residual content, initial water content and thickness (20 here).
const std::string layer12 = "1.5 0.25 11 0.45 0.3 0.1 0.05 0.2 20\n";
// The third layer line has eight values, the same fields without a thickness, so a third layer
// read from it keeps depth 0.
const std::string layer3 = "0.5 0.2 15 0.4 0.3 0.1 0.04 0.25\n";

// Cells of one soil type each, given ground height above the aquifer bottom.
void richards_cells(model_state& s, const std::vector<int>& types, const std::vector<double>& thickness)
{
    // The per-cell arrays are sized n and filled at indexes 1 to n below, so cell i takes
    // types[i-1] and thickness[i-1].
    const int n = static_cast<int>(types.size());
    s.num_cells = n;
    // numcells and numtot start at 0; the Richards reader fills them, as the standalone Richards
    // test reads them back.
    s.soiltype.assign(n, 0);
    s.numcells.assign(n, 0);
    s.numtot.assign(n, 0);
    // With every ground at 100, bottom_elev becomes 100 minus the thickness, so ground minus
    // bottom gives the thickness back: 0.65 puts the bottom at 99.35.
    s.ground_elev.assign(n, 100.0);
    s.bottom_elev.assign(n, 0.0);
    for (int i = 1; i <= n; ++i) {
        s.soiltype[i] = types[static_cast<std::size_t>(i - 1)];
        s.bottom_elev[i] = 100.0 - thickness[static_cast<std::size_t>(i - 1)];
    }
}

// The fixture shared by the tests below: a scratch directory for the table files, the model_state
// the readers fill, and in out the screen output of the last read.
struct SoilTable : testing::Test {
    scratch_dir dir{"soil_table"};
    std::unique_ptr<model_state> s = std::make_unique<model_state>();
    std::string out;
    // error_state is a global read through error_state.raised; clearing it before and after each
    // test keeps an error raised in one test from showing in the next.
    void SetUp() override { error_state_clear(); }
    void TearDown() override { error_state_clear(); }

    // Writes the text as layers.tab, reads it as a standalone layered table and returns the
    // reader's result; the messages carry the name "layers.tab" given here, not the full path.
    bool read(const std::string& text)
    {
        write_file(dir.file("layers.tab"), text);
        file_rec table;
        EXPECT_TRUE(file_rec_open(table, dir.file("layers.tab"), "r"));
        // Capture starts before the read and stops before the file is closed, so every message the
        // reader prints lands in out.
        testing::internal::CaptureStdout();
        const bool ok = read_soil_layer_table(table, "layers.tab", *s);
        out = testing::internal::GetCapturedStdout();
        file_rec_close(table);
        return ok;
    }

    // Reads a MULTI_LAYER_SOIL (code tc_multi_layer_soil) or Brooks-Corey
    // Richards section of the mapping table file t.cmt whose lines after
    // its table line are `body`, for a fresh state of one cell of soil id
    // 4: the reader's result, its screen output in `out`.
    int read_section(int code, const std::string& body)
    {
        // Each call starts from a cleared error state and a new model_state, so the records and
        // raised error of an earlier case never reach the next one.
        error_state_clear();
        s = std::make_unique<model_state>();
        // One cell of soil id 4, its ground 0.5 m above the aquifer bottom.
        richards_cells(*s, {4}, {0.5});
        const std::string section =
            code == tc_multi_layer_soil ? "MULTI_LAYER_SOIL" : "RICHARDS_EQN_INFILTRATION_BROOKS";
        write_file(dir.file("t.cmt"),
                   "TORVA_INDEX_MAP_TABLES\nINDEX_MAP soils.idx Soils\n" + section + " Soils\n" + body);
        file_rec table;
        EXPECT_TRUE(file_rec_open(table, dir.file("t.cmt"), "r"));
        std::string index_map;
        // Finds the section of this code; the reader called next goes on from there.
        find_mapping_table(table, code, index_map);
        testing::internal::CaptureStdout();
        // Across these tests the Richards reader takes 1 for Brooks-Corey and 2 for Havercamp as
        // its third argument, and 1 for a mapping-table section or 0 for a standalone file as its
        // last.
        const int got = code == tc_multi_layer_soil ? read_multi_layer_soil_table(table, "t.cmt", *s)
                                                    : read_richards_soil_table(*s, table, 1, 1);
        out = testing::internal::GetCapturedStdout();
        file_rec_close(table);
        return got;
    }
};

} // namespace

TEST_F(SoilTable, LayeredValuesGoToTheirIdAndLayer)
{
    // Two types: id 9999, the highest accepted, whose second layer is comma-separated, then id 0
    // with plain lines; each value must land in its id's record at layer index 0 to 2.
    ASSERT_TRUE(read("2\n0\n9999\n" + layer12 + "2.5, 0.3, 12, 0.5, 0.35, 0.12, 0.06, 0.22, 30\n" + layer3 + "0\n" +
                     layer12 + layer12 + layer3))
        << out;
    const soil_layer_rec& r = s->soil_layers[9999];
    EXPECT_EQ(r.hyd_cond[0], 1.5);
    EXPECT_EQ(r.hyd_cond[1], 2.5);
    EXPECT_EQ(r.hyd_cond[2], 0.5);
    EXPECT_EQ(r.pore_index[1], 0.3);
    EXPECT_EQ(r.cap_head[2], 15.0);
    EXPECT_EQ(r.porosity[1], 0.5);
    EXPECT_EQ(r.field_capacity[1], 0.35);
    EXPECT_EQ(r.wilting_point[1], 0.12);
    EXPECT_EQ(r.residual_sat[2], 0.04);
    EXPECT_EQ(r.init_moisture[2], 0.25);
    EXPECT_EQ(r.depth[0], 20.0);
    EXPECT_EQ(r.depth[1], 30.0);
    EXPECT_EQ(r.depth[2], 0.0); // the third layer has no thickness
    // Id 0 gets a record of its own, so soil_layers is indexed by the id itself, starting at 0.
    EXPECT_EQ(s->soil_layers[0].hyd_cond[0], 1.5);
}

// Each case is a standalone table with one fault; the reader must return false, raise the error
// state and print a message naming the line and, once past the id, the soil id, layer and field.
TEST_F(SoilTable, BadTablesStopNamingTheIdAndTheField)
{
    struct bad_case {
        const char* name;
        std::string text;
        const char* message;
    };
    const bad_case cases[] = {
        {"id beyond the records", "1\n0\n10000\n" + layer12 + layer12 + layer3,
         "Error: soil table layers.tab, line 3: soil id 10000 is outside 0 to 9999.\n"},
        {"negative id", "1\n0\n-1\n" + layer12 + layer12 + layer3,
         "Error: soil table layers.tab, line 3: soil id -1 is outside 0 to 9999.\n"},
        {"ends early", "1\n0\n7\n" + layer12 + layer12,
         "Error: soil table layers.tab, line 6 (past the end of the file), soil id 7, layer 3: the conductivity is "
         "missing.\n"},
        {"short line", "1\n0\n7\n" + layer12 + "1.5 0.25 11 0.45 0.3 0.1 0.05 0.2\n" + layer3,
         "Error: soil table layers.tab, line 5, soil id 7, layer 2: the thickness is missing.\n"},
        {"word for a number", "1\n0\n7\n" + layer12 + layer12 + "0.5 0.2 15 0.4 0.3 dry 0.04 0.25\n",
         "Error: soil table layers.tab, line 6, soil id 7, layer 3: the wilting point is not a number.\n"},
        {"porosity above one", "1\n0\n7\n" + layer12 + layer12 + "0.5 0.2 15 1.4 0.3 0.1 0.04 0.25\n",
         "Error: soil table layers.tab, line 6, soil id 7, layer 3: the porosity 1.4 is outside 1e-300 to 1.\n"},
        {"fewer types than counted", "2\n0\n7\n" + layer12 + layer12 + layer3,
         "Error: soil table layers.tab, line 7 (past the end of the file): the id of soil type 2 of 2 is "
         "missing.\n"},
        {"no count", "",
         "Error: soil table layers.tab, line 1 (past the end of the file): the number of soil types is missing.\n"},
        {"count 0", "0\n0\n",
         "Error: soil table layers.tab, line 1: the number of soil types 0 lies outside 1 to 10000.\n"},
        {"negative count", "-2\n0\n",
         "Error: soil table layers.tab, line 1: the number of soil types -2 lies outside 1 to 10000.\n"},
        {"blank line for the id", "1\n0\n\n" + layer12 + layer12 + layer3,
         "Error: soil table layers.tab, line 3: the id of soil type 1 of 1 is missing.\n"},
        {"initial above the porosity",
         "1\n0\n7\n" + layer12 + "1.5 0.25 11 0.45 0.3 0.1 0.05 0.5 20\n" + layer3,
         "Error: soil table layers.tab, line 5, soil id 7, layer 2: the initial water content 0.5 lies above the "
         "porosity 0.45.\n"},
        {"layer 2 of no thickness and no conductivity",
         "1\n0\n7\n" + layer12 + "0 0.25 11 0.45 0.3 0.1 0.05 0.2 0\n" + layer3,
         "Error: soil table layers.tab, line 5, soil id 7, layer 2: the conductivity is 0 on a layer of thickness "
         "0; give the layer a thickness or a conductivity above 0.\n"},
    };
    // A new model_state for each case, so the records left by one case cannot make the next pass.
    for (const bad_case& c : cases) {
        error_state_clear();
        s = std::make_unique<model_state>();
        EXPECT_FALSE(read(c.text)) << c.name;
        EXPECT_NE(out.find(c.message), std::string::npos) << c.name << "\n" << out;
        EXPECT_TRUE(error_state.raised) << c.name;
    }
}

namespace
{

// A mapping-table file with a MULTI_LAYER_SOIL section of the given rows.
std::string multi_layer_section(int ids, const std::string& rows)
{
    return "TORVA_INDEX_MAP_TABLES\nINDEX_MAP soils.idx Soils\nMULTI_LAYER_SOIL Soils\nNUM_IDS " +
           std::to_string(ids) + "\nNUM_SATURATED_DEPTH 0\nID  DESCRIPTION  K  PSD  HC  POR  FC  WP  RES  INIT  D\n" + rows;
}

} // namespace

// A MULTI_LAYER_SOIL row has a free description after the id; the conductivity is the first number
// after the id that is not 0, so words and zeros before it are skipped, while nan, inf and
// out-of-range numbers count as the conductivity and are refused.
TEST_F(SoilTable, MultiLayerSectionTakesTheFirstNonZeroNumberAfterTheId)
{
    struct section_case {
        const char* name;
        std::string rows;
        int result;
        double k1;
        const char* message;
    };
    // rest holds the three rows from the first layer's pore index on, so each case changes only
    // what stands between the id and 0.25.
    const std::string rest = "0.25 11 0.45 0.3 0.1 0.05 0.2 20\n" + layer12 + layer3;
    const section_case cases[] = {
        // "Soil 2" is meant as a name, but its number is the conductivity.
        {"number in the description", "12 Soil 2 " + rest, 1, 2.0, ""},
        {"zero then a number", "12 Silt 0 1.5 " + rest, 1, 1.5, ""},
        // A conductivity of 0 reads as a word of the description: the row
        // was refused for its initial water content 20, the thickness.
        {"zero conductivity", "12 Loam 0 " + rest, -1, 0.0,
         "Error: soil table t.cmt, line 7, soil id 12, layer 1: the conductivity is 0, which reads as a word of "
         "the description (the conductivity is the first number after the id that is not 0); give layer 1 a "
         "conductivity above 0.\n"},
        {"id beyond the records", "10000 Loam 1.5 " + rest, -1, 0.0,
         "Error: soil table t.cmt, line 7: soil id 10000 is outside 0 to 9999.\n"},
        {"truncated", "12 Loam 1.5 " + rest.substr(0, rest.size() - layer3.size()), -1, 0.0,
         "Error: soil table t.cmt, line 9 (past the end of the file), soil id 12, layer 3: the conductivity is "
         "missing.\n"},
        {"word for a number", "12 Loam 1.5 0.25 11 0.45 wet 0.1 0.05 0.2 20\n" + layer12 + layer3, -1, 0.0,
         "Error: soil table t.cmt, line 7, soil id 12, layer 1: the field capacity is not a number.\n"},
        // A conductivity beyond the reals is the conductivity, not a word of
        // the description (the row was refused as short, naming another field).
        {"nan conductivity", "12 Loam nan " + rest, -1, 0.0,
         "Error: soil table t.cmt, line 7, soil id 12, layer 1: the conductivity \"nan\" is not finite.\n"},
        {"inf conductivity", "12 Loam -INF " + rest, -1, 0.0,
         "Error: soil table t.cmt, line 7, soil id 12, layer 1: the conductivity \"-INF\" is not finite.\n"},
        {"conductivity too large", "12 Loam 1e400 " + rest, -1, 0.0,
         "Error: soil table t.cmt, line 7, soil id 12, layer 1: the conductivity \"1e400\" is out of range.\n"},
        {"names that begin like nan and inf", "12 Nancy Inferior 1.5 " + rest, 1, 1.5, ""},
        {"negative conductivity", "12 Loam -1.5 " + rest, -1, 0.0,
         "Error: soil table t.cmt, line 7, soil id 12, layer 1: the conductivity -1.5 is below 0.\n"},
        {"layer 2 of no thickness and no conductivity",
         "12 Loam 1.5 0.25 11 0.45 0.3 0.1 0.05 0.2 20\n0 0.25 11 0.45 0.3 0.1 0.05 0.2 0\n" + layer3, -1, 0.0,
         "Error: soil table t.cmt, line 8, soil id 12, layer 2: the conductivity is 0 on a layer of thickness 0; "
         "give the layer a thickness or a conductivity above 0.\n"},
    };
    // The same steps as read_section, but with no cells in the state and the section built by
    // multi_layer_section; ASSERT stops the test if the file does not open.
    for (const section_case& c : cases) {
        error_state_clear();
        s = std::make_unique<model_state>();
        write_file(dir.file("t.cmt"), multi_layer_section(1, c.rows));
        file_rec table;
        ASSERT_TRUE(file_rec_open(table, dir.file("t.cmt"), "r"));
        std::string index_map;
        find_mapping_table(table, tc_multi_layer_soil, index_map);
        testing::internal::CaptureStdout();
        const int got = read_multi_layer_soil_table(table, "t.cmt", *s);
        out = testing::internal::GetCapturedStdout();
        file_rec_close(table);
        EXPECT_EQ(got, c.result) << c.name << "\n" << out;
        // For an accepted row the description must leave the rest of the record alone: thickness
        // 20 of layer 1, and conductivity 0.5 and initial content 0.25 of layer 3.
        if (c.result > 0) {
            EXPECT_EQ(s->soil_layers[12].hyd_cond[0], c.k1) << c.name;
            EXPECT_EQ(s->soil_layers[12].depth[0], 20.0) << c.name;
            EXPECT_EQ(s->soil_layers[12].hyd_cond[2], 0.5) << c.name;
            EXPECT_EQ(s->soil_layers[12].init_moisture[2], 0.25) << c.name;
        } else {
            EXPECT_NE(out.find(c.message), std::string::npos) << c.name << "\n" << out;
        }
    }
}

namespace
{

// Brooks-Corey layer lines of 10, 20 and 30 cm in 5 cm nodes; the bubbling
// head is given positive.
const std::string brooks_layers = "3.6 0.45 0.05 0.2 0.1 0.3 10 0.4 20 5\n"
                                  "1.8 0.40 0.04 0.2 0.1 0.3 20 0.3 25 5\n"
                                  "0.9 0.35 0.03 0.2 0.1 0.3 30 0.2 30 5\n";

} // namespace

// The standalone Richards table is read once without and once with a water table, checking the
// per-type vegetation values of a long-term run and the node counts drawn from layer thickness and
// spacing.
TEST_F(SoilTable, RichardsBrooksCoreyStandaloneWithVegetationAndNodeCounts)
{
    for (int wt : {0, 1}) {
        error_state_clear();
        s = std::make_unique<model_state>();
        // Aquifer below the soil: none, 0.05, 0.33 and 0.32 m.
        richards_cells(*s, {4, 4, 4, 4}, {0.5, 0.65, 0.93, 0.92});
        // With long_term set, four vegetation values follow each id; they go to every cell of that
        // soil type, so the per-cell arrays are sized for the four cells.
        s->long_term = 1;
        s->water_table = wt;
        s->aquifer_delta_z = 0.1;
        s->dist_albedo.assign(4, 0.0);
        s->dist_canopy_resist.assign(4, 0.0);
        write_file(dir.file("rich.tab"), "2 0\n9\n0.2 1.5 0.8 40\n" + brooks_layers + "4 0.25 2.0 0.9 60\n" +
                                             brooks_layers);
        file_rec table;
        ASSERT_TRUE(file_rec_open(table, dir.file("rich.tab"), "r"));
        testing::internal::CaptureStdout();
        const int most = read_richards_soil_table(*s, table, 1, 0);
        out = testing::internal::GetCapturedStdout();
        file_rec_close(table);
        const soil_layer_rec& r = s->soil_layers[4];
        // Bubbling heads are given positive and stored negative: 20 becomes -20 and 30 becomes
        // -30.
        EXPECT_EQ(r.bubbling_head[0], -20.0);
        EXPECT_EQ(r.bubbling_head[2], -30.0);
        EXPECT_EQ(r.pore_index[1], 0.3);
        EXPECT_EQ(r.node_spacing[2], 5.0);
        EXPECT_EQ(r.hyd_cond[2], 0.9);
        EXPECT_EQ(r.field_capacity[0], 0.3);
        // Cells 2 and 3 are of soil 4, so they carry id 4's albedo 0.25 and canopy resistance 60,
        // not id 9's values.
        EXPECT_EQ(s->dist_albedo[2], 0.25);
        EXPECT_EQ(s->dist_canopy_resist[3], 60.0);
        ASSERT_EQ(s->num3.size(), 9); // sized by the largest id
        // At 5 cm spacing the 10 cm layer 1 has 2 nodes, and layers 1 and 2 together have 2 + 4 =
        // 6.
        EXPECT_EQ(s->num1[4], 2);
        EXPECT_EQ(s->num2[4], 6);
        // Without a water table every cell gets 13 nodes, and the result is 15, two above the
        // largest count.
        if (!wt) {
            EXPECT_EQ(s->num3[4], 13);
            EXPECT_EQ(s->numcells[1], 13);
            EXPECT_EQ(most, 15);
        } else {
            EXPECT_EQ(s->num3[4], 12); // one less with a water table
            const int expected[] = {13, 14, 17, 16}; // 3.3 steps round up, 3.2 do not
            // The soil is 60 cm deep, so cell 1 (0.5 m) has no aquifer below it and gets 13, cell
            // 2 with 0.05 m gets 14, cell 3 with 0.33 m 17 and cell 4 with 0.32 m 16; numcells
            // adds 9 to each.
            for (int i = 1; i <= 4; ++i) {
                EXPECT_EQ(s->numtot[i], expected[i - 1]) << i;
                EXPECT_EQ(s->numcells[i], expected[i - 1] + 9) << i;
            }
            // The result is the largest numcells, 26 for cell 3, plus 2.
            EXPECT_EQ(most, 17 + 9 + 2);
        }
    }
}

// A Havercamp section of one id: the first line holds the id and a description up to column 87 and
// its values from column 88 on, so the digits in the description are never taken as values.
TEST_F(SoilTable, RichardsHavercampSectionReadsValuesFromCharacter88)
{
    richards_cells(*s, {3, 3}, {0.5, 0.5});
    // The description holds the numbers 2 and 1999; padding it to 87 characters puts the first
    // value at column 88.
    const std::string first = "     3 Sandy loam 2 (survey 1999)";
    // Twelve values a layer; as read back, conductivity 3.6 comes first, alpha 15, beta 1.8, A 1e6
    // and B 4.7 follow the thickness 10, and the node spacing 5 comes last.
    const std::string values = "3.6 0.45 0.05 0.2 0.1 0.3 10 15 1.8 1e6 4.7 5\n";
    write_file(dir.file("t.cmt"), "TORVA_INDEX_MAP_TABLES\nINDEX_MAP soils.idx Soils\n"
                                  "RICHARDS_EQN_INFILTRAIION_HAVERCAMP Soils\nNUM_IDS 1\nNUM_SATURATED_DEPTH 0\n"
                                  "ID DESCRIPTION K POR\n" +
                                      first + std::string(87 - first.size(), ' ') + values + values + values);
    file_rec table;
    ASSERT_TRUE(file_rec_open(table, dir.file("t.cmt"), "r"));
    std::string index_map;
    find_mapping_table(table, tc_richards_havercamp, index_map);
    testing::internal::CaptureStdout();
    const int most = read_richards_soil_table(*s, table, 2, 1);
    out = testing::internal::GetCapturedStdout();
    file_rec_close(table);
    // Three 10 cm layers at 5 cm give 2 + 2 + 2 nodes, plus 1 makes 7, and the reader returns 2
    // above that, 9.
    EXPECT_EQ(most, 2 + 2 + 2 + 1 + 2) << out;
    const soil_layer_rec& r = s->soil_layers[3];
    EXPECT_EQ(r.hyd_cond[0], 3.6);
    EXPECT_EQ(r.hav_alpha[0], 15.0);
    EXPECT_EQ(r.hav_beta[1], 1.8);
    EXPECT_EQ(r.hav_a[2], 1e6);
    EXPECT_EQ(r.hav_b[2], 4.7);
    EXPECT_EQ(r.node_spacing[2], 5.0);
}

// The vegetation values of a long-term run belong to the soil type, not to
// a layer: a refused one names the line and the soil id alone. The
// transmission coefficient is a share of the direct beam, 0 to 1.
TEST_F(SoilTable, RichardsVegetationValueRefusedNamingItsLineAndSoilId)
{
    const struct {
        const char* veg; // albedo and vegetation height, then transmission and canopy resistance
        const char* message; // null: taken
    } cases[] = {
        {"0.2 1.5\n-0.8 40\n", "rich.tab, line 4, soil id 9: the transmission coefficient -0.8 is outside 0 to 1.\n"},
        {"0.2 1.5\n1.5 40\n", "rich.tab, line 4, soil id 9: the transmission coefficient 1.5 is outside 0 to 1.\n"},
        {"0.2 1.5\n0 40\n", nullptr},
        {"0.2 1.5\n1 40\n", nullptr},
    };
    for (const auto& c : cases) {
        error_state_clear();
        // The state is not replaced between cases; richards_cells resets the cell arrays and
        // dist_trans_coeff is set to -1, so a taken value must come from this read.
        richards_cells(*s, {9}, {0.5});
        s->long_term = 1;
        s->dist_trans_coeff.assign(1, -1.0);
        write_file(dir.file("rich.tab"), std::string("1 0\n9\n") + c.veg + brooks_layers);
        file_rec table;
        ASSERT_TRUE(file_rec_open(table, dir.file("rich.tab"), "r"));
        testing::internal::CaptureStdout();
        const int most = read_richards_soil_table(*s, table, 1, 0);
        out = testing::internal::GetCapturedStdout();
        file_rec_close(table);
        if (c.message) {
            EXPECT_EQ(most, -1) << c.veg;
            EXPECT_NE(out.find(c.message), std::string::npos) << out;
        } else {
            EXPECT_GT(most, 0) << c.veg << out;
            // c.veg + 8 skips "0.2 1.5\n", the eight characters of the first vegetation line, so
            // strtod reads the transmission coefficient, 0 or 1 here.
            EXPECT_EQ(s->dist_trans_coeff[1], std::strtod(c.veg + 8, nullptr)) << c.veg;
        }
    }
}

// Standalone Richards tables with one fault each, read for one cell of soil id 4; the reader must
// return -1 and print a message naming the line and, after the id, the soil id, layer and field.
TEST_F(SoilTable, RichardsTablesRefuseBadIdsAndShortTables)
{
    struct bad_case {
        const char* name;
        std::string text;
        const char* message;
    };
    const bad_case cases[] = {
        {"id beyond the records", "1 0\n10000\n" + brooks_layers,
         "rich.tab, line 2: soil id 10000 is outside 0 to 9999.\n"},
        {"ends early", "1 0\n4\n" + brooks_layers.substr(0, brooks_layers.size() - 6),
         "rich.tab, line 6 (past the end of the file), soil id 4, layer 3: the bubbling head is missing.\n"},
        {"word for a number", "1 0\n4\n3.6 0.45 x 0.2 0.1 0.3 10 0.4 20 5\n" + brooks_layers,
         "rich.tab, line 3, soil id 4, layer 1: the residual water content is not a number.\n"},
        {"values over two lines",
         "1 0\n4\n3.6 0.45 0.05 0.2\n0.1 0.3 10 0.4 20 -5\n" + brooks_layers.substr(brooks_layers.find('\n') + 1),
         "rich.tab, line 4, soil id 4, layer 1: the node spacing -5 is outside 1e-300 to 1e+300.\n"},
        {"initial above the porosity",
         "1 0\n4\n3.6 0.45 0.05 0.5 0.1 0.3 10 0.4 20 5\n" + brooks_layers.substr(brooks_layers.find('\n') + 1),
         "rich.tab, line 3, soil id 4, layer 1: the initial water content 0.5 lies above the porosity 0.45.\n"},
        {"count 0", "0 0\n4\n" + brooks_layers,
         "rich.tab, line 1: the number of soil types 0 lies outside 1 to 10000.\n"},
        {"count -1", "-1 0\n4\n" + brooks_layers,
         "rich.tab, line 1: the number of soil types -1 lies outside 1 to 10000.\n"},
        {"no count", "\n\n",
         "rich.tab, line 3 (past the end of the file): the number of soil types is missing.\n"},
        {"cell of a type not in the table", "1 0\n5\n" + brooks_layers,
         "has no soil id 4, the soil type of cell 1.\n"},
    };
    // A fresh state per case, with its one cell of soil 4; in the last case the table gives only
    // id 5, so that cell's type is not found.
    for (const bad_case& c : cases) {
        error_state_clear();
        s = std::make_unique<model_state>();
        richards_cells(*s, {4}, {0.5});
        write_file(dir.file("rich.tab"), c.text);
        file_rec table;
        ASSERT_TRUE(file_rec_open(table, dir.file("rich.tab"), "r"));
        testing::internal::CaptureStdout();
        EXPECT_EQ(read_richards_soil_table(*s, table, 1, 0), -1) << c.name;
        out = testing::internal::GetCapturedStdout();
        file_rec_close(table);
        EXPECT_NE(out.find(c.message), std::string::npos) << c.name << "\n" << out;
    }
}

// NUM_IDS must be one whole number from 1 to 10000 and no more than the ids the file holds; both
// readers refuse a word after it, a fraction, 0 and a negative count.
TEST_F(SoilTable, MappingTableSoilSectionsReadNumIdsAsOneWholeNumber)
{
    const std::string first = "     4 Loam";
    const std::string brooks = "3.6 0.45 0.05 0.2 0.1 0.3 10 0.4 20 5";
    // Brooks-Corey rows of soil id 4: the first line padded so its values start at column 88, then
    // the two other layers.
    const std::string richards_rows =
        first + std::string(87 - first.size(), ' ') + brooks + "\n" + brooks + "\n" + brooks + "\n";
    const std::string layered_rows = "4 Loam 1.5 0.25 11 0.45 0.3 0.1 0.05 0.2 20\n" + layer12 + layer3;
    const struct {
        const char* name;
        int code;
        const char* num_ids;
        const char* message;
    } cases[] = {
        {"layered, a word after the count", tc_multi_layer_soil, "1 junk",
         "Error: table MULTI_LAYER_SOIL of the mapping table file t.cmt, line 4: \"junk\" follows the NUM_IDS "
         "1.\n"},
        {"layered, a fraction", tc_multi_layer_soil, "1.5",
         "Error: table MULTI_LAYER_SOIL of the mapping table file t.cmt, line 4: the NUM_IDS \"1.5\" is not a "
         "whole number.\n"},
        {"Richards, a word after the count", tc_richards_brooks, "1 junk", "\"junk\" follows"},
        {"Richards, a fraction", tc_richards_brooks, "1.5",
         "line 4: the NUM_IDS \"1.5\" is not a whole number.\n"},
        {"Richards, more ids than the file holds", tc_richards_brooks, "9000",
         "line 4: the NUM_IDS 9000 is more than the"},
        // A section of no soil types was taken for one without a count.
        {"layered, no ids", tc_multi_layer_soil, "0",
         "Error: file t.cmt, line 4: the NUM_IDS 0 lies outside 1 to 10000.\n"},
        {"Richards, no ids", tc_richards_brooks, "0", "line 4: the NUM_IDS 0 lies outside 1 to 10000.\n"},
        {"Richards, a negative count", tc_richards_brooks, "-1",
         "line 4: the NUM_IDS -1 lies outside 1 to 10000.\n"},
    };
    for (const auto& c : cases) {
        const bool layered = c.code == tc_multi_layer_soil;
        const int got = read_section(c.code, std::string("NUM_IDS ") + c.num_ids +
                                                 "\nNUM_SATURATED_DEPTH 0\nID DESCRIPTION K\n" +
                                                 (layered ? layered_rows : richards_rows));
        EXPECT_EQ(got, -1) << c.name;
        EXPECT_NE(out.find(c.message), std::string::npos) << c.name << "\n" << out;
        EXPECT_TRUE(error_state.raised) << c.name;
    }
}

// A remark may follow a row's values, but a number right after the last value is refused as an
// extra value: layered rows hold 9 values on layers 1 and 2 and 8 on layer 3, Brooks-Corey rows 10
// on each layer.
TEST_F(SoilTable, MappingTableSoilSectionsRefuseANumberAfterALinesValues)
{
    struct row_case {
        const char* name;
        int code;
        std::string rows;    // rows of soil id 4; lines 7 to 9 of the file
        const char* message; // empty when the section is accepted
    };
    const std::string first = "     4 Loam";
    const std::string pad(87 - first.size(), ' ');
    const std::string brooks = "3.6 0.45 0.05 0.2 0.1 0.3 10 0.4 20 5";
    // The layered reader names the file t.cmt, the name read_section passes it.
    const std::string more = "Error: in table MULTI_LAYER_SOIL of the mapping table file t.cmt, line ";
    // The Richards reader names the file as it was opened.
    const std::string brooks_more =
        "Error: in table RICHARDS_EQN_INFILTRATION_BROOKS of the mapping table file " + dir.file("t.cmt") +
        ", line ";
    // The remark begins with a word, so the 1999 inside it is not taken as a value.
    const std::string layer3_remark = layer3.substr(0, layer3.size() - 1) + "  clay, 1999 survey\n";
    const std::string lines[] = {
        more + "8: ID 4 has more values than the table's 9 (\"7\" follows them).\n",
        more + "9: ID 4 has more values than the table's 8 (\"30\" follows them).\n",
        brooks_more + "7: ID 4 has more values than the table's 10 (\"0.5\" follows them).\n",
        brooks_more + "9: ID 4 has more values than the table's 10 (\"1e-3\" follows them).\n",
    };
    // The accepted remarks " (field 2)", " sandy", "\t# 2" and " , x 5" follow the values; refused
    // cases add a number to layer 2, layer 3 or a first line, or drop a row's last value.
    const row_case cases[] = {
        {"layered, exact count", tc_multi_layer_soil,
         "4 Loam 1.5 0.25 11 0.45 0.3 0.1 0.05 0.2 20\n" + layer12 + layer3, ""},
        {"layered, remark after the values", tc_multi_layer_soil,
         "4 Loam 1.5 0.25 11 0.45 0.3 0.1 0.05 0.2 20 (field 2)\n" + layer12 + layer3_remark, ""},
        {"layered, one number too many", tc_multi_layer_soil,
         "4 Loam 1.5 0.25 11 0.45 0.3 0.1 0.05 0.2 20\n" + layer12.substr(0, layer12.size() - 1) + " 7\n" +
             layer3,
         lines[0].c_str()},
        {"layered, thickness on layer 3", tc_multi_layer_soil,
         "4 Loam 1.5 0.25 11 0.45 0.3 0.1 0.05 0.2 20\n" + layer12 + layer3.substr(0, layer3.size() - 1) +
             " 30\n",
         lines[1].c_str()},
        {"layered, short row", tc_multi_layer_soil,
         "4 Loam 1.5 0.25 11 0.45 0.3 0.1 0.05 0.2 20\n1.5 0.25 11 0.45 0.3 0.1 0.05 0.2\n" + layer3,
         "Error: soil table t.cmt, line 8, soil id 4, layer 2: the thickness is missing.\n"},
        {"Richards, exact count", tc_richards_brooks,
         first + pad + brooks + "\n" + brooks + "\n" + brooks + "\n", ""},
        {"Richards, remark after the values", tc_richards_brooks,
         first + pad + brooks + " sandy\n" + brooks + "\t# 2\n" + brooks + " , x 5\n", ""},
        {"Richards, one number too many", tc_richards_brooks,
         first + pad + brooks + " 0.5\n" + brooks + "\n" + brooks + "\n", lines[2].c_str()},
        {"Richards, one number too many on layer 3", tc_richards_brooks,
         first + pad + brooks + "\n" + brooks + "\n" + brooks + " 1e-3\n", lines[3].c_str()},
        {"Richards, short row", tc_richards_brooks,
         first + pad + brooks + "\n" + brooks + "\n3.6 0.45 0.05 0.2 0.1 0.3 10 0.4 20\n",
         "t.cmt, line 9, soil id 4, layer 3: the node spacing is missing.\n"},
    };
    for (const row_case& c : cases) {
        const int got = read_section(c.code, "NUM_IDS 1\nNUM_SATURATED_DEPTH 0\nID DESCRIPTION K\n" + c.rows);
        if (*c.message) {
            EXPECT_EQ(got, -1) << c.name;
            EXPECT_NE(out.find(c.message), std::string::npos) << c.name << "\n" << out;
            EXPECT_TRUE(error_state.raised) << c.name;
        } else {
            EXPECT_GT(got, 0) << c.name << "\n" << out;
            EXPECT_FALSE(error_state.raised) << c.name;
            // Layer 3's conductivity: 0.5 from layer3 in the layered rows, 3.6 in every
            // Brooks-Corey row.
            EXPECT_EQ(s->soil_layers[4].hyd_cond[2], c.code == tc_multi_layer_soil ? 0.5 : 3.6) << c.name;
        }
    }
}

// The line after NUM_IDS of a soil section is a second count line, a word and
// a whole number that are not used; the first line of a Richards soil id
// holds its values from column 88 on. A section written as the other tables
// (header line right after NUM_IDS, values from column 87) was misread.
TEST_F(SoilTable, MappingTableSoilSectionsHoldTheirLayout)
{
    const std::string brooks = "3.6 0.45 0.05 0.2 0.1 0.3 10 0.4 20 5";
    // Builds soil id 4's first line with its values at the given 1-based column: 88 puts 87
    // characters before them.
    const auto richards_first = [&](int column) {
        const std::string id = "     4 Loam";
        return id + std::string(static_cast<std::size_t>(column - 1) - id.size(), ' ') + brooks + "\n";
    };
    const std::string layered_rows = "4 Loam 1.5 0.25 11 0.45 0.3 0.1 0.05 0.2 20\n" + layer12 + layer3;
    // The Richards reader names the file as it was opened.
    const std::string second_line = "Error: table %s of the mapping table file %s, line 5: the line after NUM_IDS "
                                    "is a second count line, a word and a whole number (NUM_SATURATED_DEPTH 0); ";
    const struct {
        const char* name;
        int code;
        std::string after_num_ids; // lines 5 on
        std::string message;       // empty when the section is accepted
    } cases[] = {
        {"layered, as documented", tc_multi_layer_soil, "NUM_SATURATED_DEPTH 0\nID K\n" + layered_rows, ""},
        {"layered, no second count line", tc_multi_layer_soil, "ID DESCRIPTION K\n" + layered_rows,
         "it holds \"ID DESCRIPTION K\".\n"},
        {"layered, a fraction", tc_multi_layer_soil, "NUM_SATURATED_DEPTH 0.5\nID K\n" + layered_rows,
         "it holds \"NUM_SATURATED_DEPTH 0.5\".\n"},
        {"layered, a word after the count", tc_multi_layer_soil,
         "NUM_SATURATED_DEPTH 0 cm\nID K\n" + layered_rows, "it holds \"NUM_SATURATED_DEPTH 0 cm\".\n"},
        {"Richards, as documented", tc_richards_brooks,
         "NUM_SATURATED_DEPTH 0\nID K\n" + richards_first(88) + brooks + "\n" + brooks + "\n", ""},
        {"Richards, no second count line", tc_richards_brooks,
         "ID DESCRIPTION K\n" + richards_first(88) + brooks + "\n" + brooks + "\n",
         "it holds \"ID DESCRIPTION K\".\n"},
        // From column 87 the conductivity 3.6 was read as .6.
        {"Richards, values from column 87", tc_richards_brooks,
         "NUM_SATURATED_DEPTH 0\nID K\n" + richards_first(87) + brooks + "\n" + brooks + "\n",
         "t.cmt, line 7, soil id 4: the word \"3.6\" runs across columns 87 and 88; the values "
         "of the first line of a soil id in a Richards section start at column 88.\n"},
    };
    for (const auto& c : cases) {
        const bool layered = c.code == tc_multi_layer_soil;
        const std::string section = layered ? "MULTI_LAYER_SOIL" : "RICHARDS_EQN_INFILTRATION_BROOKS";
        const int got = read_section(c.code, "NUM_IDS 1\n" + c.after_num_ids);
        if (c.message.empty()) {
            // A layered section returns 1 as in the tests above; the Richards section of three 10
            // cm layers at 5 cm returns 9, as in the Havercamp test.
            EXPECT_EQ(got, layered ? 1 : 9) << c.name << "\n" << out;
            EXPECT_EQ(s->soil_layers[4].hyd_cond[0], layered ? 1.5 : 3.6) << c.name;
            EXPECT_FALSE(error_state.raised) << c.name;
            continue;
        }
        std::string message = c.message;
        // Messages beginning "it holds" get the shared head of the second-line message put before
        // them; others, such as the column 87 one, are searched for as given.
        if (message.rfind("it holds", 0) == 0) {
            char head[1024];
            std::snprintf(head, sizeof head, second_line.c_str(), section.c_str(),
                          layered ? "t.cmt" : dir.file("t.cmt").c_str());
            message = head + message;
        }
        EXPECT_EQ(got, -1) << c.name;
        EXPECT_NE(out.find(message), std::string::npos) << c.name << "\n" << message << "\n" << out;
        EXPECT_TRUE(error_state.raised) << c.name;
    }
}
