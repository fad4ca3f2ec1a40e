// The mapping-table file: keyword codes, the table search and rows, index
// maps, the generic reader, the presence report and the tables with
// layouts of their own (time-series index, wells, wetlands, rating curves).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/error_state.h"
#include "core/model_state.h"
#include "input/elev_series.h"
#include "input/input_fixture.h"
#include "input/mapping_table.h"
#include "input/mapping_table_checks.h"
#include "input/time_series.h"
#include "subsurface/wells.h"
#include "support/test_support.h"

using namespace torva_test;

namespace
{

// A data row: ID in columns 1-6, a description up to column 86, values.
std::string table_row(int id, const std::string& values, const std::string& description = "")
{
    // The ID is right-aligned in the first six columns; the 16-byte field holds any int in decimal
    // with its sign and terminator, but an ID of more than six digits would widen the field and
    // push the values right.
    char id_field[16];
    std::snprintf(id_field, sizeof id_field, "%6d", id);
    std::string desc = description;
    // resize pads a short description with blanks and cuts a long one, so the 6 ID columns plus 80
    // description columns end at column 86 and the values begin at column 87. For example,
    // table_row(2, "6") puts the 6 at column 87.
    desc.resize(80, ' ');
    return id_field + desc + values + "\n";
}

// Fixture for the reader tests: a scratch directory for the files, a 3 x 4 watershed mask
// numbering its nine cells, and the bound and size variables that every read hands to
// read_mapping_table.
struct MappingTable : testing::Test {
    scratch_dir dir{"mapping"};
    // Indexed from 1 in both directions, with row 0 and column 0 unused; a 0 marks a cell outside
    // the watershed and any other value is the cell's number.
    imat mask;
    std::string out;
    // Zeroed here and passed by reference on each read; no test looks at them afterwards.
    double north = 0, south = 0, east = 0, west = 0;
    int rows = 0, cols = 0;

    // Clears the file-name globals and the error state, so every test starts with no raised error
    // from an earlier one.
    void SetUp() override
    {
        reset_file_name_globals();
        error_state_clear();
        // Four rows and five columns, so that rows 1..3 and columns 1..4 can be indexed from 1;
        // everything else stays 0, outside the watershed.
        mask.assign(4, 5, 0);
        // The cells are numbered row by row: cell 1 is row 1 column 2, cell 4 is row 2 column 2,
        // cell 5 is row 2 column 3, and cell 9 is row 3 column 3. The four corners other than the
        // bottom left lie outside.
        const int numbers[3][4] = {{0, 1, 2, 0}, {3, 4, 5, 6}, {7, 8, 9, 0}};
        for (int r = 1; r <= 3; ++r)
            for (int c = 1; c <= 4; ++c)
                mask[r][c] = numbers[r - 1][c - 1];
        // Marks the time-series index as already read. TimeSeriesIndexBindsByNamePrefix sets it
        // back to 0 to read one.
        ts_index_read = 1; // no time-series index in these files
    }
    // Frees the time series and clears the error state, so series made or errors raised by one
    // test do not reach the next.
    void TearDown() override
    {
        ts_free_all();
        error_state_clear();
    }
    std::string path(const std::string& name) const { return dir.file(name); }
    void file(const std::string& name, const std::string& text) { write_file(path(name), text); }
    // Puts the shared 3 x 4 grid header before the rows of IDs, so an index map written here lines
    // up with the fixture's mask.
    void grid(const std::string& name, const std::string& values) { file(name, grid_header_3x4 + values); }

    // A mapping-table file with one index map "Map" and the given tables.
    void table_file(const std::string& tables, const std::string& index_map = "ids.idx")
    {
        file("t.cmt", "TORVA_INDEX_MAP_TABLES\nINDEX_MAP " + path(index_map) + " Map\n" + tables);
    }
    // Reads one table by its code into a, and into b as well when the table has a second column.
    // The rows and columns passed are those of the mask, 3 and 4. It returns the reader's result:
    // 1 when the table was read, 0 when it was refused.
    int read(int code, dvec* a, dvec* b = nullptr)
    {
        // Capture starts before the call so that every message the reader prints ends up in out,
        // which printed() then searches.
        testing::internal::CaptureStdout();
        const int got = read_mapping_table(1, path("t.cmt"), code, table_destinations{a, b}, north, south,
                                           east, west, rows, cols, mask, 3, 4, nullptr);
        out = testing::internal::GetCapturedStdout();
        return got;
    }
    bool printed(const std::string& text) const { return out.find(text) != std::string::npos; }
};

} // namespace

// table_code_from_name matches a keyword only at the start of the line, in upper case, over the
// keyword's whole length. GROUNDWATER_BOUNDARY therefore maps to its own code and not to the
// shorter GROUNDWATER, while a leading blank or lower case gives 0.
TEST(TableCodes, KeywordsAreComparedOverTheirOwnLength)
{
    struct code_case {
        const char* line;
        int code;
    };
    // Each case pairs a table line with the code it should give; 0 means no code.
    const code_case cases[] = {
        {"ROUGHNESS Map", 0}, // only table_line_code knows ROUGHNESS
        {"ROUGH_EXP Map", tc_rough_exp},
        {"GROUNDWATER_BOUNDARY Map", tc_groundwater_boundary},
        {"GROUNDWATER Map", tc_groundwater},
        {"QBN_NITROGEN Map", tc_qbn_n},
        {"QBN_SOIL_KOC Map", tc_qbn_soil_koc},
        {"RICHARDS_EQN_INFILTRAIION_HAVERCAMP Map", tc_richards_havercamp},
        {"NUM_IDS 3", tc_num_ids},
        {" ROUGH_EXP Map", 0},
        {"rough_exp Map", 0},
    };
    for (const code_case& c : cases)
        EXPECT_EQ(table_code_from_name(c.line), c.code) << c.line;
    // ROUGHNESS is known to table_line_code even though table_code_from_name gives 0 for it;
    // table_name_from_code turns a code back into its keyword.
    EXPECT_EQ(table_line_code("ROUGHNESS Map"), tc_roughness);
    EXPECT_EQ(table_name_from_code(tc_roughness), "ROUGHNESS");
    EXPECT_EQ(table_name_from_code(tc_well_table), "WELL_TABLE");
    // The number of values each data row of a table must hold: 7 for Green-Ampt infiltration and 5
    // for the flow blockage.
    EXPECT_EQ(table_values_per_row(tc_green_ampt_infiltration), 7);
    EXPECT_EQ(table_values_per_row(tc_ovr_flow_block), 5);
}

// The fixture file: two index maps (one of them declared twice, with a
// quoted name holding a blank), a roughness and an interception table.
// The ranges of the blockage and wetland columns: the blocked fraction of
// the cell lies from 0 to below 1 (a cell blocked whole routed as open), of
// its four sides from 0 to 1 (a side blocked whole is a wall); the wetland depths and
// conductivities are 0 or more, the transition depth and the roughness
// (columns 4 and 6) above 0, and the elevation offset takes any sign. The
// interception coefficient is the share of the rain past the storage that
// the canopy holds: above 1 the net rain came out below zero.
TEST(TableValueRanges, BlockageWetlandAndInterceptionColumns)
{
    // Each case gives a table, a 1-based value column, a value, and the refusal text the value
    // should draw.
    const struct {
        int code;
        int column;
        double value;
        const char* wanted; // nullptr: taken
    } cases[] = {
        {tc_ovr_flow_block, 1, 0.5, nullptr},       {tc_ovr_flow_block, 1, 0.999, nullptr},
        {tc_ovr_flow_block, 1, 1.0, "from 0 to below 1 (a cell blocked whole has no open part for its water to "
                                    "stand on; leave it out of the watershed mask)"},
        {tc_ovr_flow_block, 1, -0.1, "from 0 to below 1 (a cell blocked whole has no open part for its water to "
                                     "stand on; leave it out of the watershed mask)"},
        {tc_ovr_flow_block, 2, 1.0, nullptr},       {tc_ovr_flow_block, 2, 1.01, "from 0 to 1"},
        {tc_ovr_flow_block, 3, -0.1, "from 0 to 1"}, {tc_ovr_flow_block, 5, 2.0, "from 0 to 1"},
        {tc_wetland_properties, 1, 0.0, nullptr},   {tc_wetland_properties, 1, -1.0, "0 or more"},
        {tc_wetland_properties, 2, -1.0, "0 or more"}, {tc_wetland_properties, 3, -1.0, "0 or more"},
        {tc_wetland_properties, 4, 0.0, "above 0"}, {tc_wetland_properties, 4, 1.0, nullptr},
        {tc_wetland_properties, 5, -1.0, "0 or more"}, {tc_wetland_properties, 6, 0.0, "above 0"},
        {tc_wetland_properties, 7, -50.0, nullptr},
        {tc_interception, 2, 1.0, nullptr},         {tc_interception, 2, 1.5, "from 0 to 1"},
        {tc_interception, 1, 3.0, nullptr},
    };
    // A null refusal and a null wanted text both become "taken", so the two sides compare as
    // strings and a mismatch prints the text instead of a null pointer. For example, column 1 of
    // the flow blockage takes 0.999 but refuses 1.0, while column 2 takes 1.0 and refuses 1.01.
    for (const auto& c : cases) {
        const char* got = table_value_refusal(c.code, c.column, c.value);
        EXPECT_EQ(std::string(got ? got : "taken"), std::string(c.wanted ? c.wanted : "taken"))
            << c.code << " column " << c.column << " value " << c.value;
    }
}

// The capillary head of the Green-Ampt schemes is a suction: below 0 the
// schemes find no solution, and once stopped the run at its first
// infiltration step naming only the cell. The field capacity beside it is a
// water content, 0 to 1: a negative one filled the soil column a falling
// water table leaves behind with negative water.
TEST(TableValueRanges, GreenAmptCapillaryHeadIsZeroOrMoreAndFieldCapacityAFraction)
{
    // Column 2 is the capillary head: 0 and 25 are taken, -0.5 is refused.
    EXPECT_STREQ(table_value_refusal(tc_green_ampt_infiltration, 2, -0.5), "0 or more");
    EXPECT_EQ(table_value_refusal(tc_green_ampt_infiltration, 2, 0.0), nullptr);
    EXPECT_EQ(table_value_refusal(tc_green_ampt_infiltration, 2, 25.0), nullptr);
    // Column 6 is the field capacity: it is refused below 0 or above 1, and 0 (none given) is
    // taken.
    EXPECT_STREQ(table_value_refusal(tc_green_ampt_infiltration, 6, -1.0), "from 0 to 1");
    EXPECT_STREQ(table_value_refusal(tc_green_ampt_infiltration, 6, 1.5), "from 0 to 1");
    EXPECT_EQ(table_value_refusal(tc_green_ampt_infiltration, 6, 0.0), nullptr); // none given
    EXPECT_EQ(table_value_refusal(tc_green_ampt_infiltration, 6, 0.3), nullptr);
}

// Copies every file of the test data mapping directory into the scratch directory, then loads a
// project with MAPPING_TABLE land.cmt and the INTERCEPTION card.
TEST_F(InputProject, RoughnessAndInterceptionTablesFillTheRightCells)
{
    for (const auto& e : std::filesystem::directory_iterator(TORVA_TEST_DATA "/mapping"))
        std::filesystem::copy_file(e.path(), dir.file(e.path().filename().string()));
    ASSERT_TRUE(load(std::string(base_cards_3x4) + "MAPPING_TABLE land.cmt\nINTERCEPTION\n")) << out;

    // Expected values by cell 1..9, with slot 0 unused. Each roughness appears at three cells,
    // matching the three land-use categories of 3 values printed below. Storage capacity 0.5
    // appears at five cells and 1.5 at four, matching soils categories 10 and 20. Coefficient 0.8
    // goes with 0.5 and 0.2 with 1.5.
    const double n[] = {0, 0.15, 0.035, 0.011, 0.15, 0.035, 0.011, 0.15, 0.011, 0.035};
    const double cap[] = {0, 0.5, 1.5, 1.5, 1.5, 0.5, 0.5, 0.5, 0.5, 1.5};
    const double coeff[] = {0, 0.8, 0.2, 0.2, 0.2, 0.8, 0.8, 0.8, 0.8, 0.2};
    for (int i = 1; i <= 9; ++i) {
        EXPECT_DOUBLE_EQ(s->dist_rough[i], n[i]) << i;
        EXPECT_DOUBLE_EQ(s->dist_icep_cap[i], cap[i]) << i;
        EXPECT_DOUBLE_EQ(s->dist_icep_coeff[i], coeff[i]) << i;
        // The file has no ROUGH_EXP table (its report line is N), so the exponent stays 0 in every
        // cell.
        EXPECT_EQ(s->roughness_exp[i], 0.0);
    }
    EXPECT_TRUE(printed("reading roughness table and map from master table file\n")) << out;
    // The map name "land use.idx" holds a blank, so the quoted name is reported whole.
    EXPECT_TRUE(printed("In map land use.idx category 1 has 3 values\n"
                        "In map land use.idx category 2 has 3 values\n"
                        "In map land use.idx category 3 has 3 values\n"))
        << out;
    EXPECT_TRUE(
        printed("In map soils.idx category 10 has 5 values\nIn map soils.idx category 20 has 4 values\n"));
    // The category count and the interception notice also go to the run summary, not only to
    // standard output.
    const std::string summary = read_file(dir.file("run.sum"));
    EXPECT_NE(summary.find("In map soils.idx category 20 has 4 values\n"), std::string::npos);
    EXPECT_NE(summary.find("reading interception coeff. table and map from the master table file\n"),
              std::string::npos);
}

// The load result is not checked here; the test only needs the report that the load prints.
TEST_F(InputProject, PresenceReportLayout)
{
    for (const auto& e : std::filesystem::directory_iterator(TORVA_TEST_DATA "/mapping"))
        std::filesystem::copy_file(e.path(), dir.file(e.path().filename().string()));
    load(std::string(base_cards_3x4) + "MAPPING_TABLE land.cmt\nINTERCEPTION\n");
    // The whole report, in its fixed order, with every label padded with dots to the same column
    // before Y or N. The exact-match check therefore catches a table added, dropped or reordered,
    // or a change in padding.
    const std::string report = "\nChecking 2D grid mapping tables...\n"
                               "  Roughness..........................Y\n"
                               "  Rough_exp..........................N\n"
                               "  Ovr_flow_block.....................N\n"
                               "  Interception.......................Y\n"
                               "  Retention..........................N\n"
                               "  G&A Infiltration...................N\n"
                               "  G&A Soil Moisture..................N\n"
                               "  Multi layer G&A Infiltration.......N\n"
                               "  Richards Havercamp.................N\n"
                               "  Richards Brooks....................N\n"
                               "  Evapotranspiration.................N\n"
                               "  Sediments..........................N\n"
                               "  Sediment Erosion Properties........N\n"
                               "  Contaminants.......................N\n"
                               "  Wetlands...........................N\n"
                               "  Overland Boundary..................N\n"
                               "  Groundwater Wells..................N\n"
                               "  Groundwater........................N\n"
                               "  Groundwater Boundary...............N\n"
                               "  Area Reduction.....................N\n"
                               "  QBN Nitrogen.......................N\n"
                               "  QBN Phosphorus.....................N\n"
                               "  QBN Other..........................N\n"
                               "  QBN Carbon.........................N\n"
                               "  QBN Dispersion.....................N\n"
                               "  QBN Soil Carbon....................N\n"
                               "  QBN Soil Nitrogen..................N\n"
                               "  QBN Soil Phosphorus................N\n"
                               "  QBN Groundwater Nitrogen...........N\n"
                               "  QBN Groundwater Phosphorus.........N\n"
                               "  QBN Groundwater Other..............N\n"
                               "  QBN Soil Km........................N\n"
                               "  QBN Soil Koc.......................N\n";
    EXPECT_TRUE(printed(report)) << out;
    // A Y line goes with flag 1 and an N line with flag 0.
    EXPECT_EQ(s->mapping_table_flags[mt_roughness], 1);
    EXPECT_EQ(s->mapping_table_flags[mt_interception], 1);
    EXPECT_EQ(s->mapping_table_flags[mt_retention], 0);
}

TEST_F(MappingTable, PresenceFlagsFollowTheIndexMapsAndCountLines)
{
    // Every watershed cell gets ID 1.
    grid("ids.idx", "0 1 1 0\n1 1 1 1\n1 1 1 0\n");
    // RETENTION has a row and sets its flag. SEDIMENTS with NUM_SED 0 leaves its flag at 0.
    // CONTAMINANT_TRANSPORT with NUM_CONTAM 2 sets its flag with no rows following.
    table_file("RETENTION Map\nNUM_IDS 1\nhdr\n" + table_row(1, "5") +
               "SEDIMENTS Map\nNUM_SED 0\n"
               "CONTAMINANT_TRANSPORT\nNUM_CONTAM 2\n");

    // Zeroed so that only check_mapping_tables sets flags.
    int flags[mapping_table_flag_total] = {};
    testing::internal::CaptureStdout();
    check_mapping_tables(path("t.cmt"), flags, 1);
    // With last argument 1 the check prints no report: nothing naming Retention appears.
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("Retention"), std::string::npos); // quiet
    EXPECT_EQ(error_state.raised, 0);
    EXPECT_EQ(flags[mt_retention], 1);
    EXPECT_EQ(flags[mt_sediments], 0); // NUM_SED 0
    EXPECT_EQ(flags[mt_contaminants], 1);
    EXPECT_EQ(flags[mt_roughness], 0);

    testing::internal::CaptureStdout();
    // A file that does not open prints only its own line and no report, and the flags keep what
    // the first check set.
    check_mapping_tables(path("nothing.cmt"), flags, 0);
    out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(printed("\nUnable to open Mapping Table file: " + path("nothing.cmt") + "\n")) << out;
    EXPECT_FALSE(printed("Checking"));
    EXPECT_EQ(flags[mt_retention], 1) << "flags are left alone";

    // A table that is there but unusable stops the run at the check, naming
    // the table: it never reads as absent (which would let a uniform card
    // stand in for it).
    struct broken {
        std::string text;
        std::string message;
    };
    const std::string declared = "TORVA_INDEX_MAP_TABLES\nINDEX_MAP " + path("ids.idx") + " Map\n";
    const broken cases[] = {
        {"INDEX_MAP " + path("ids.idx") + " Map\nROUGHNESS Map\nNUM_IDS 1\nhdr\n" + table_row(1, "0.05"),
         "Error: the first line of the mapping table file " + path("t.cmt") +
             " is not its header: it must begin with TORVA_INDEX_MAP_TABLES.\n"},
        {declared + "ROUGHNESS Other\nNUM_IDS 1\nhdr\n" + table_row(1, "0.05"),
         "Error: table ROUGHNESS of the mapping table file " + path("t.cmt") +
             " uses the index map \"Other\", which no INDEX_MAP line of the block after the header declares.\n"},
        {declared + "INDEX_MAP " + path("none.idx") + " Missing\nEVAPOTRANSPIRATION Missing\nNUM_IDS 1\n",
         "Error: the index map of table EVAPOTRANSPIRATION in the mapping table file " + path("t.cmt") +
             " cannot be opened.\n"},
        // The tables without a flag are taken first-found as well: a
        // second would be passed over.
        {declared + "TIME_SERIES_INDEX\nNUM_IDS 1\nhdr\n     1 flow\nTIME_SERIES_INDEX\nNUM_IDS 1\nhdr\n     2 stage\n",
         "Error: the mapping table file " + path("t.cmt") +
             " gives table TIME_SERIES_INDEX twice, on lines 3 and 7: give it once (the second would be passed "
             "over).\n"},
        {declared + "RATINGCURVES\nNUM_IDS 1\nhdr\n     1 weir\n\nRATINGCURVES\nNUM_IDS 1\nhdr\n     2 gate\n",
         "gives table RATINGCURVES twice, on lines 3 and 8"},
    };
    // Each case clears the error state and rewrites t.cmt, and expects exactly one raised error.
    for (const broken& b : cases) {
        error_state_clear();
        file("t.cmt", b.text);
        testing::internal::CaptureStdout();
        check_mapping_tables(path("t.cmt"), flags, 1);
        out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(printed(b.message)) << out;
        EXPECT_EQ(error_state.raised, 1) << b.message;
    }
    // Leaves no raised error behind for the next test.
    error_state_clear();
}

// A table line whose keyword the reader does not know is passed over as a
// remark; when a count line follows it, it was meant to open a table, and
// its process would go without the table's values.
TEST_F(MappingTable, TableWithAnUnknownKeywordStopsTheCheck)
{
    // Every watershed cell has ID 1, so one row fills the table.
    grid("ids.idx", "0 1 1 0\n1 1 1 1\n1 1 1 0\n");
    // Column header line and one row, added after the count line of each case.
    const std::string rows = "hdr\n" + table_row(1, "5");
    const std::string t = path("t.cmt");
    struct unknown {
        std::string tables;
        std::string message; // "" when the file is sound
    };
    const unknown cases[] = {
        {"ROUGNESS Map\nNUM_IDS 1\n" + rows,
         "Error: line 3 of the mapping table file " + t +
             " begins with \"ROUGNESS\", which is no table keyword, though line 4 gives its NUM_IDS: the table "
             "would be passed over (is ROUGHNESS meant?).\n"},
        {"Remark\n\nwetland_properties Map\nNUM_IDS 1\n" + rows, "\"wetland_properties\", which is no table "
                                                                "keyword, though line 6 gives its NUM_IDS: the table "
                                                                "would be passed over (is WETLAND_PROPERTIES meant?)"},
        {"  RETENTION Map\nNUM_IDS 1\n" + rows,
         "Error: line 3 of the mapping table file " + t +
             ": the table keyword RETENTION must begin the line, or its table (NUM_IDS on line 4) is passed over.\n"},
        {"SEDIMENT\nNUM_SED 1\n", "\"SEDIMENT\", which is no table keyword, though line 4 gives its NUM_SED: the "
                                  "table would be passed over (is SEDIMENTS meant?)"},
        {"MANNING_TABLE Map\nNUM_IDS 1\n" + rows,
         "\"MANNING_TABLE\", which is no table keyword, though line 4 gives its NUM_IDS: the table would be "
         "passed over.\n"},
        // Passed over on purpose: remarks and blank lines between tables, a
        // constituent's names line before its NUM_IDS, NUM_SED after NUM_IDS.
        {"Retention of the watershed:\n\nRETENTION Map\nNUM_IDS 1\n" + rows +
             "CONTAMINANT_TRANSPORT\nNUM_CONTAM 1\n\"tracer\" \"Map\" \"tr.out\"\nNUM_IDS 1\n" + rows +
             "SOIL_EROSION_PROPS Map\nNUM_IDS 1\nNUM_SED 1\n",
         ""},
        // A misspelt line inside a table is its reader's to refuse.
        {"CONTAMINANT_TRANSPORT\nNUM_CONTAM 1\n\"tracer\" \"Map\" \"tr.out\"\nPRECIP_CONC 1\npartition 0\nNUM_IDS 1\n" +
             rows,
         ""},
    };
    // An empty message marks a sound file: no error is raised and nothing printed holds "Error".
    for (const unknown& u : cases) {
        error_state_clear();
        table_file(u.tables);
        int flags[mapping_table_flag_total] = {};
        testing::internal::CaptureStdout();
        check_mapping_tables(t, flags, 1);
        out = testing::internal::GetCapturedStdout();
        if (u.message.empty()) {
            EXPECT_EQ(error_state.raised, 0) << out;
            EXPECT_EQ(out.find("Error"), std::string::npos) << out;
            continue;
        }
        EXPECT_TRUE(printed(u.message)) << u.tables << "\n---\n" << out;
        EXPECT_EQ(error_state.raised, 1) << u.message;
    }
    error_state_clear();
}

TEST_F(MappingTable, TableAndIndexMapErrors)
{
    // Cells 4, 6 and 8 have ID 2 and the other watershed cells ID 1. ID 2 first appears at row 2,
    // column 2.
    grid("ids.idx", "0 1 1 0\n1 2 1 2\n1 1 2 0\n");
    struct bad {
        std::string tables;
        const char* message;
    };
    const std::string hdr = "NUM_IDS 2\nID   DESCRIPTION\n";
    const std::string rows2 = table_row(1, "5") + table_row(2, "6");
    const bad cases[] = {
        {"ROUGHNESS Map\n" + hdr + rows2,
         "Problem reading mapping table file -- no entries found in table RETENTION (NUM_IDS is 0)\n"},
        {"RETENTION Map \n" + hdr + rows2, // the map name carries a trailing blank
         "uses the index map \"Map \", which no INDEX_MAP line of the block after the header declares.\n"},
        {"RETENTION Map\nNUM_IDS 0\n", "no entries found in table RETENTION"},
        {"RETENTION Map\nNUM_ID 2\nID   DESCRIPTION\n" + rows2,
         ", line 4: the NUM_IDS line belongs right after the table line; the line holds \"NUM_ID 2\".\n"},
        {"RETENTION Map\n\nNUM_IDS 2\nID   DESCRIPTION\n" + rows2,
         ", line 4: the NUM_IDS line belongs right after the table line; the line is blank.\n"},
        {"RETENTION Map\n" + hdr + table_row(0, "5") + table_row(2, "6"),
         "has the ID 0; table IDs run from 1 to 10000000.\n"},
        {"RETENTION Map\n" + hdr + table_row(1, "5") + "     2 short row\n",
         "Error: in table RETENTION of the mapping table file "},
        {"RETENTION Map\n" + hdr + table_row(1, "5") + "     2\n", ", column 1 of ID 2 is missing.\n"},
        {"RETENTION Map\n" + hdr + table_row(1, "5") + table_row(2, "nan"), ", column 1 of ID 2 (\"nan\") is not finite.\n"},
        {"RETENTION Map\n" + hdr + table_row(1, "5") + table_row(2, "1e400"), ", column 1 of ID 2 (\"1e400\") is out of range.\n"},
        {"RETENTION Map\n" + hdr + table_row(1, "5") + table_row(2, "6mm"), ", column 1 of ID 2 (\"6mm\") is not a number.\n"},
        {"RETENTION Map\n" + hdr + table_row(1, "5") + table_row(2, "-6"), ", column 1 of ID 2 is -6; it must be 0 or more.\n"},
        // A value begun two columns early would read from column 87 as 35;
        // a description run up to the value leaves no place where it ends.
        {"RETENTION Map\n" + hdr + table_row(1, "5") + "     2" + std::string(78, ' ') + "0.035\n",
         ", line 7: the word \"0.035\" of ID 2 runs across columns 86 and 87; the values start at column 87, "
         "after the description and a blank.\n"},
        {"RETENTION Map\n" + hdr + table_row(1, "5") + "     2 " + std::string(79, '-') + "6\n",
         ", line 7: the word \"----------------------------------------\" of ID 2 runs across columns 86 and 87"},
        // A count above the rows that follow.
        {"RETENTION Map\nNUM_IDS 3\nID\n" + rows2, " ends after 2 of the 3 rows its NUM_IDS gives.\n"},
        {"RETENTION Map\nNUM_IDS 3\nID\n" + rows2 + "\nINTERCEPTION Map\n",
         ", line 8: row 3 of the 3 its NUM_IDS gives belongs here, and the line holds none.\n"},
        {"RETENTION Map\nNUM_IDS 3\nID\n" + rows2 + "INTERCEPTION Map\n",
         ", line 8: row 3 of the 3 its NUM_IDS gives belongs here, and the line holds none.\n"},
        // Without its column-header line the first row would be dropped.
        {"RETENTION Map\nNUM_IDS 2\n" + rows2,
         ", line 5: table RETENTION has a row (ID 1) where its column-header line belongs; that line is skipped "
         "unread, so the row would be lost.\n"},
        {"RETENTION Map\nNUM_IDS 1\n" + table_row(2, "6") + table_row(1, "5"),
         ", line 5: table RETENTION has a row (ID 2) where its column-header line belongs"},
        {"RETENTION Map\nNUM_IDS 1\nID\n" + table_row(1, "5"), // ID 2 of the map is beyond the table
         "Index ID exceeds table limit, file: "},
    };
    // Each case clears the error state, writes its tables after the fixture's header and
    // declaration, and expects one raised error and its message in the captured output.
    for (const bad& b : cases) {
        error_state_clear();
        table_file(b.tables);
        dvec v;
        v.assign(9, -1.0);
        read(tc_retention, &v);
        EXPECT_TRUE(printed(b.message)) << b.tables << "\n---\n" << out;
        EXPECT_EQ(error_state.raised, 1);
    }
    // Only the output of the last case is left in out: the cell of ID 2 at row 2, column 2 lies
    // beyond a table of one ID, and the message names it.
    EXPECT_TRUE(printed("[row 2:col 2]")) << out;

    // A declaration separated from the header block by a blank line is
    // never collected.
    error_state_clear();
    file("t.cmt",
         "TORVA_INDEX_MAP_TABLES\n\nINDEX_MAP " + path("ids.idx") + " Map\nRETENTION Map\n" + hdr + rows2);
    dvec v;
    v.assign(9, 0.0);
    read(tc_retention, &v);
    EXPECT_TRUE(printed("Error: table RETENTION of the mapping table file " + path("t.cmt") +
                        " uses the index map \"Map\", which no INDEX_MAP line")) << out;

    // The index map does not open.
    error_state_clear();
    // The declaration names gone.idx, which is never written.
    table_file("RETENTION Map\n" + hdr + rows2, "gone.idx");
    read(tc_retention, &v);
    EXPECT_TRUE(printed("Unable to open index file " + path("gone.idx") + "\n")) << out;
}

TEST_F(MappingTable, RowsHoldExactlyTheirTablesValueCount)
{
    // Cell 4 (row 2, column 2) has ID 2, so a[4] shows what the second row gave.
    grid("ids.idx", "0 1 1 0\n1 2 1 2\n1 1 2 0\n");
    struct row_case {
        int code;
        const char* table;
        std::string row2; // values of ID 2; the row sits on line 7
        const char* message; // nullptr: the table is read
    };
    // Words after a table's full count of values are a remark when the first of them is not a
    // number ("6 remark 7"); another number ("6 7") is refused as one value too many.
    const row_case cases[] = {
        {tc_retention, "RETENTION", "6", nullptr},
        {tc_retention, "RETENTION", "6 remark 7", nullptr}, // words after the values are a remark
        {tc_retention, "RETENTION", "6 7", "line 7: ID 2 has more values than the table's 1 (\"7\" follows them).\n"},
        {tc_interception, "INTERCEPTION", "6 0.5", nullptr},
        {tc_interception, "INTERCEPTION", "6 0.5\t-1e-3",
         "line 7: ID 2 has more values than the table's 2 (\"-1e-3\" follows them).\n"},
        {tc_interception, "INTERCEPTION", "6", ", column 2 of ID 2 is missing.\n"},
        {tc_qbn_n, "QBN_N", "1 2 3 4", nullptr},
        {tc_qbn_n, "QBN_N", "1 2 3 4 5", "line 7: ID 2 has more values than the table's 4 (\"5\" follows them).\n"},
        {tc_qbn_n, "QBN_N", "1 2 3", ", column 4 of ID 2 is missing.\n"},
    };
    for (const row_case& c : cases) {
        error_state_clear();
        // The first row always holds exactly its table's count: 1 value for RETENTION, 2 for
        // INTERCEPTION and 4 for QBN_N.
        const std::string first = c.code == tc_retention ? "5" : c.code == tc_interception ? "5 0.5" : "9 8 7 6";
        // The second row carries a description, so its values still start at column 87 behind text
        // rather than blanks.
        table_file(std::string(c.table) + " Map\nNUM_IDS 2\nID   DESCRIPTION\n" + table_row(1, first) +
                   table_row(2, c.row2, "second"));
        // Both destinations start at -1, so a refused table shows as cells it never filled.
        dvec a, b;
        a.assign(9, -1.0);
        b.assign(9, -1.0);
        const int got = read(c.code, &a, &b);
        if (!c.message) {
            EXPECT_EQ(got, 1) << c.table << " " << c.row2 << "\n" << out;
            EXPECT_EQ(error_state.raised, 0) << c.row2 << "\n" << out;
            // For QBN_N the first of ID 2's four values is 1; the other tables give 6.
            EXPECT_EQ(a[4], c.code == tc_qbn_n ? 1.0 : 6.0) << c.row2; // cell 4 has ID 2
            continue;
        }
        EXPECT_EQ(got, 0) << c.row2;
        EXPECT_EQ(error_state.raised, 1) << c.row2;
        EXPECT_TRUE(printed(std::string("Error: in table ") + c.table + " of the mapping table file " + path("t.cmt")))
            << out;
        EXPECT_TRUE(printed(c.message)) << c.row2 << "\n---\n" << out;
        EXPECT_EQ(a[4], -1.0) << "a refused table fills no cell";
    }
}

TEST_F(MappingTable, PrecipConcLineHoldsOneValuePerColumn)
{
    grid("ids.idx", "0 1 1 0\n1 2 1 2\n1 1 2 0\n");
    struct conc_case {
        std::string values; // of the PRECIP_CONC line, line 5 of the file
        std::vector<double> want; // rain concentrations 1..4; empty: refused
        const char* message;
    };
    const conc_case cases[] = {
        {"0.1 0.2 0.3 0.4", {0.1, 0.2, 0.3, 0.4}, nullptr},
        {"0.1 0.2 0.3 0.4 remark", {0.1, 0.2, 0.3, 0.4}, nullptr},
        {"0.1 0.2", {0.1, 0.2, 0.0, 0.0}, nullptr}, // missing values read 0
        {"0.1 0.2 0.3 0.4 0.5", {}, "line 5: PRECIP_CONC value 5 (\"0.5\") is one value too many; the table takes 4.\n"},
        {"0.1 inf 0.3 0.4", {}, "line 5: PRECIP_CONC value 2 (\"inf\") is not finite; the table takes 4.\n"},
    };
    for (const conc_case& c : cases) {
        error_state_clear();
        table_file("QBN_N Map\nNUM_IDS 2\nPRECIP_CONC " + c.values + "\nID\n" + table_row(1, "1 2 3 4") +
                   table_row(2, "5 6 7 8"));
        dvec rain, first;
        rain.assign(4, -1.0);
        first.assign(9, -1.0);
        testing::internal::CaptureStdout();
        // The last two arguments ask for 4 rain concentrations, written into rain from index 1.
        const int got = read_mapping_table(1, path("t.cmt"), tc_qbn_n, table_destinations{&first}, north, south,
                                           east, west, rows, cols, mask, 3, 4, nullptr, 4, &rain);
        out = testing::internal::GetCapturedStdout();
        if (c.want.empty()) {
            EXPECT_EQ(got, 0) << c.values;
            EXPECT_EQ(error_state.raised, 1) << c.values;
            EXPECT_TRUE(printed("Error: in table QBN_N of the mapping table file " + path("t.cmt") + ", " +
                                c.message))
                << out;
            EXPECT_EQ(rain[1], -1.0) << "a refused line sets no concentration";
            continue;
        }
        EXPECT_EQ(got, 1) << c.values << "\n" << out;
        EXPECT_EQ(error_state.raised, 0) << out;
        for (int i = 1; i <= 4; ++i)
            EXPECT_EQ(rain[i], c.want[static_cast<std::size_t>(i - 1)]) << c.values << " value " << i;
        // Cell 4 has ID 2, whose first value is 5, so the rows were read after the PRECIP_CONC
        // line.
        EXPECT_EQ(first[4], 5.0) << "the rows after the line are read from the same file";
    }

    // The line after NUM_IDS, or after PRECIP_CONC, is the column header,
    // never a row.
    for (const std::string& lines : {std::string("PRECIP_CONC 1 2 3 4\n"), std::string()}) {
        error_state_clear();
        table_file("QBN_N Map\nNUM_IDS 2\n" + lines + table_row(1, "1 2 3 4") + table_row(2, "5 6 7 8"));
        dvec rain, first;
        rain.assign(4, -1.0);
        first.assign(9, -1.0);
        testing::internal::CaptureStdout();
        EXPECT_EQ(read_mapping_table(1, path("t.cmt"), tc_qbn_n, table_destinations{&first}, north, south, east,
                                     west, rows, cols, mask, 3, 4, nullptr, 4, &rain),
                  0);
        out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(printed("table QBN_N has a row (ID 1) where its column-header line belongs")) << lines << out;
        EXPECT_EQ(error_state.raised, 1);
    }
}

TEST_F(MappingTable, ActiveCellWithoutIdIsRefusedAndNoValueShifts)
{
    // Cell 4 has ID 0: refused, and the cells before it hold their own values.
    grid("ids.idx", "7 1 2 0\n1 0 1 2\n1 1 2 0\n");
    table_file("RETENTION Map\nNUM_IDS 2\nID\n" + table_row(1, "5") + table_row(2, "6"));
    dvec v;
    v.assign(9, -1.0);
    read(tc_retention, &v);
    EXPECT_TRUE(printed("Error: cell 4 (row 2, column 2) of index map " + path("ids.idx") +
                        " has the ID 0; every cell of the watershed needs an ID from 1 to 2 of its table.\n"))
        << out;
    EXPECT_EQ(error_state.raised, 1);
    // Cells 1 and 3 have ID 1 (value 5) and cell 2 has ID 2 (value 6); cell 4 and the cells after
    // it keep -1.
    EXPECT_EQ(v[1], 5.0);
    EXPECT_EQ(v[2], 6.0);
    EXPECT_EQ(v[3], 5.0);
    EXPECT_EQ(v[4], -1.0);
    EXPECT_EQ(v[5], -1.0) << "cells after the refused one get no neighbour's value";
}

TEST_F(MappingTable, TimeSeriesIndexBindsByNamePrefix)
{
    // Clears the read mark so read_ts_index_table reads the table. The fixture's SetUp had set it
    // to 1.
    ts_index_read = 0;
    for (const char* name : {"flow_a", "flow_b", "stage"})
        ts_new()->name = name;
    // ID 1 names "flow", which begins both flow_a and flow_b. ID 2 quotes its name and has words
    // after it. ID 3 names no series at all.
    file("t.cmt", "TORVA_INDEX_MAP_TABLES\nTIME_SERIES_INDEX\nNUM_IDS 3\nID  NAME\n"
                  "     1 flow\n     2 \"stage\" trailing words\n     3 missing\n");
    testing::internal::CaptureStdout();
    EXPECT_EQ(read_ts_index_table(path("t.cmt")), 1);
    out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Adding table to list: flow... Success!\nAdding table to list: stage... Success!\n"
                   "Adding table to list: missing... Failure, table not found.\n");
    // The list holds its rows last first: ID 3 with no series, then stage, then flow bound to
    // flow_a, the first made of the two series that begin with "flow".
    auto it = ts_index_list.begin(); // the last row first
    EXPECT_EQ(it->id, 3);
    EXPECT_EQ(it->series, nullptr);
    ++it;
    EXPECT_EQ(it->series->name, "stage");
    ++it;
    EXPECT_EQ(it->series->name, "flow_a");
    EXPECT_EQ(ts_index_read, 1);
    ts_free_all();
    // ts_free_all also clears the read mark, so a later read loads its own index.
    EXPECT_EQ(ts_index_read, 0) << "the next run reads its own index";
}

TEST_F(InputProject, WellTableBindsWellsToCells)
{
    // ID 1 is at cell 1 (row 1, column 2) and ID 2 at cell 5 (row 2, column 3). The 2 at row 1,
    // column 1 is outside the mask and places no well.
    grid("wells.idx", "2 1 0 0\n0 0 2 0\n0 0 0 0\n");
    ts_new()->name = "pump";
    // The ID 1 row has kind 0 and rate -250. The ID 2 row has kind 2, so its 3.7 is read as
    // time-series ID 3, the pump row of the TIME_SERIES_INDEX table.
    file("t.cmt", "TORVA_INDEX_MAP_TABLES\nINDEX_MAP wells.idx Wells\nTIME_SERIES_INDEX\nNUM_IDS 1\nID NAME\n"
                  "     3 pump\nWELL_TABLE Wells\nNUM_IDS 2\nID\n" +
                      table_row(1, "0 -250 9") + table_row(2, "2 3.7 0"));
    ASSERT_TRUE(load(std::string(base_cards_3x4) + "MANNING_N 0.05\nMAPPING_TABLE t.cmt\n")) << out;
    testing::internal::CaptureStdout();
    EXPECT_EQ(read_well_table(*s, s->mapping_table_name), 1);
    out = testing::internal::GetCapturedStdout();
    // Wells at cell 1 (row 1, col 2: ID 1) and cell 5 (row 2, col 3: ID 2);
    // position (1,1) lies outside the watershed. The last placed comes first.
    ASSERT_EQ(well_list.size(), 2u) << out;
    EXPECT_EQ(well_list[0].id, 5);
    EXPECT_EQ(well_list[0].kind, 2);
    EXPECT_EQ(well_list[0].ts_id, 3);
    EXPECT_EQ(well_list[0].flux, 0.0);
    EXPECT_EQ(well_list[1].id, 1);
    EXPECT_EQ(well_list[1].kind, 0);
    EXPECT_EQ(well_list[1].flux, -250.0);
    // The table rows are not kept once the wells are placed.
    EXPECT_TRUE(well_table_list.empty());

    // An ID of the map that the table does not list.
    wells_free();
    // ID 2 at cell 5 (row 2, column 3) has no row in a table that lists IDs 1 and 3.
    grid("wells.idx", "0 1 0 0\n0 0 2 0\n0 0 0 0\n");
    file("t.cmt", "TORVA_INDEX_MAP_TABLES\nINDEX_MAP wells.idx Wells\nWELL_TABLE Wells\nNUM_IDS 2\nID\n" +
                      table_row(1, "0 -250 9") + table_row(3, "0 1 0"));
    testing::internal::CaptureStdout();
    read_well_table(*s, s->mapping_table_name);
    out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(printed("Error: A well was found in the index map (cell [2,3]) that \n"
                        "  was not found in the well table.\n"))
        << out;
    EXPECT_EQ(error_state.raised, 1);
    EXPECT_TRUE(well_table_list.empty());

    // A well that pumps by a series whose ID the index does not hold.
    error_state_clear();
    wells_free();
    file("t.cmt", "TORVA_INDEX_MAP_TABLES\nINDEX_MAP wells.idx Wells\nWELL_TABLE Wells\nNUM_IDS 2\nID\n" +
                      table_row(1, "0 -250 9") + table_row(2, "1 4 0"));
    testing::internal::CaptureStdout();
    EXPECT_EQ(read_well_table(*s, s->mapping_table_name), 0);
    out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(printed("Error: row 2 (ID 2) of table WELL_TABLE in the mapping table file t.cmt gives the time "
                        "series ID 4, which has no row in the TIME_SERIES_INDEX table.\n"))
        << out;
    EXPECT_EQ(error_state.raised, 1);
    EXPECT_TRUE(well_list.empty());
    // A kind between 0 and 1 was cut to 0: a well of fixed rate 0, which
    // pumped neither the row's 250 m3/s nor a series.
    error_state_clear();
    wells_free();
    file("t.cmt", "TORVA_INDEX_MAP_TABLES\nINDEX_MAP wells.idx Wells\nWELL_TABLE Wells\nNUM_IDS 2\nID\n" +
                      table_row(1, "0 -250 9") + table_row(2, "0.5 250 0"));
    testing::internal::CaptureStdout();
    EXPECT_EQ(read_well_table(*s, s->mapping_table_name), 0);
    out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(printed("Error: row 2 (ID 2) of table WELL_TABLE in the mapping table file t.cmt gives the well "
                        "kind 0.5: 0 is a fixed rate, 1 or more (or -1 or less) a rate by a time series.\n"))
        << out;
    EXPECT_EQ(error_state.raised, 1);
    EXPECT_TRUE(well_list.empty());
}

TEST_F(InputProject, WetlandsAreNumberedInOrderOfFirstAppearance)
{
    // Seven values per row. ID 5 is used for the value checks below, and ID 9 fills the second
    // row.
    const std::string rows = table_row(5, "100 200 8640 300 86400 0.2 50") + table_row(9, "1 2 3 4 5 6 7");
    const auto wetland_file = [&](const std::string& table_rows, int count) {
        file("t.cmt", "TORVA_INDEX_MAP_TABLES\nINDEX_MAP wet.idx Wet\nWETLAND_PROPERTIES Wet\nNUM_IDS " +
                          std::to_string(count) + "\nID\n" + table_rows);
    };
    // Cell 1 holds ID 9, cell 4 ID 5 and cell 6 ID 9. The 5 at row 1, column 1 lies outside the
    // mask.
    grid("wet.idx", "5 9 0 0\n0 5 0 9\n0 0 0 0\n");
    wetland_file(rows, 2);
    ASSERT_TRUE(load(std::string(base_cards_3x4) + "MANNING_N 0.05\nMAPPING_TABLE t.cmt\n")) << out;
    EXPECT_TRUE(printed("Simulating wetlands\n"));
    EXPECT_EQ(s->wetland_count, 2);
    // Cell 1 holds ID 9 (first met: wetland 1), cell 4 ID 5 (wetland 2).
    const int want[] = {0, 1, 0, 0, 2, 0, 1, 0, 0, 0};
    for (int i = 1; i <= 9; ++i)
        EXPECT_EQ(s->wetland_mask[i], want[i]) << i;
    // Record 2 is ID 5, the second wetland met. Its traced values: 100 and 200 become 0.1 and 0.2,
    // 8640 and 86400 become 0.1 and 1.0, 300 becomes 0.3, 0.2 is kept, and 50 becomes 0.05. So the
    // depths and offset are divided by 1000 and the conductivities by 86400.
    const wetland_rec& w = s->wetland_props[2];
    EXPECT_DOUBLE_EQ(w.initial_depth, 0.1);
    EXPECT_DOUBLE_EQ(w.layer_depth, 0.2);
    EXPECT_DOUBLE_EQ(w.layer_conductivity, 0.1);
    EXPECT_DOUBLE_EQ(w.transition_depth, 0.3);
    EXPECT_DOUBLE_EQ(w.surface_conductivity, 1.0);
    // The record's spare field receives none of the seven values and stays 0.
    EXPECT_EQ(w.spare, 0.0);
    EXPECT_DOUBLE_EQ(w.wetland_roughness, 0.2);
    EXPECT_DOUBLE_EQ(w.elevation_offset, 0.05);

    // Three table rows for two IDs of the map.
    wetland_file(rows + table_row(7, "1 1 1 1 1 1 1"), 3);
    EXPECT_FALSE(load(std::string(base_cards_3x4) + "MANNING_N 0.05\nMAPPING_TABLE t.cmt\n"));
    EXPECT_TRUE(printed("It contains\n2 ID's, while the mapping table file contains 3 ID's.\n")) << out;

    // An ID above 300, even with only two types.
    grid("wet.idx", "5 301 0 0\n0 5 0 0\n0 0 0 0\n");
    wetland_file(table_row(5, "1 1 1 1 1 1 1") + table_row(301, "1 1 1 1 1 1 1"), 2);
    EXPECT_FALSE(load(std::string(base_cards_3x4) + "MANNING_N 0.05\nMAPPING_TABLE t.cmt\n"));
    EXPECT_TRUE(printed("The number of wetland ids specified in the master table file \nis over 300!"))
        << out;
}

// The wetland records: 0..n zeroed; a count that cannot be held prints the
// allocator's message and leaves no records.
TEST(WetlandRecords, StructAllocZeroesOrSaysItRanOutOfMemory)
{
    // A record already holding 3.0 shows that the call zeroes the records it keeps as well as the
    // new ones.
    std::vector<wetland_rec> records(1);
    records[0].initial_depth = 3.0;
    // Asking for 2 gives 3 records, indices 0 to 2.
    ASSERT_TRUE(struct_alloc(2, records));
    ASSERT_EQ(records.size(), 3u);
    for (const wetland_rec& w : records)
        EXPECT_EQ(w.initial_depth, 0.0);
    testing::internal::CaptureStdout();
    // max_size records cannot be held: the call returns false, prints its message and leaves the
    // vector empty.
    EXPECT_FALSE(struct_alloc(records.max_size(), records));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Problem allocating memory for array of structures in struct_alloc.\n");
    EXPECT_TRUE(records.empty());
}

TEST_F(MappingTable, RatingCurvesBindElevationSeriesToBoundaryCells)
{
    // weir_high is made first, so binding by prefix would find it before weir.
    elev_series_new()->name = "weir_high";
    elev_series_new()->name = "weir";
    // Row ID 2 binds to "weir" and row ID 3 to "nothing", a name no elevation series holds.
    file("t.cmt", "TORVA_INDEX_MAP_TABLES\nRATINGCURVES\nNUM_IDS 2\nID  NAME\n     2 weir\n     3 nothing\n");
    ivec type;
    dvec b;
    // Cells are indexed 1..4; type is the boundary type of a cell and b its rating-curve ID.
    type.assign(4, 0);
    b.assign(4, 0.0);
    // Cell 1 has type 6 and ID 2.
    type[1] = 6, b[1] = 2.0;  // bound
    // Cell 4 has type 99 and ID 3 but is not bound, so the row naming "nothing" is never looked up
    // and no error is raised.
    type[4] = 99, b[4] = 3.0; // receiving cell: not bound
    std::vector<ov_bc_cell> curves;
    EXPECT_EQ(read_ov_rating_curves(path("t.cmt"), curves, type, b, 4), 1);
    // One curve per cell plus slot 0, five in all.
    ASSERT_EQ(curves.size(), 5u);
    EXPECT_EQ(curves[1].rating, &elev_series_list.back()); // "weir" itself, not the earlier "weir_high"
    EXPECT_EQ(curves[4].rating, nullptr);
    EXPECT_EQ(error_state.raised, 0);

    // An ID field that is more than a whole number is refused, not cut short.
    file("t.cmt", "TORVA_INDEX_MAP_TABLES\nRATINGCURVES\nNUM_IDS 2\nID  NAME\n     2 weir\n   3.5 nothing\n");
    testing::internal::CaptureStdout();
    EXPECT_EQ(read_ov_rating_curves(path("t.cmt"), curves, type, b, 4), 0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Error: row 2 of table RATINGCURVES in the mapping table "
                                                          "file " + path("t.cmt") + " needs an ID from 1 to "),
              std::string::npos);
    EXPECT_EQ(error_state.raised, 1);
    error_state_clear();
    // Restores the sound file for the cases below.
    file("t.cmt", "TORVA_INDEX_MAP_TABLES\nRATINGCURVES\nNUM_IDS 2\nID  NAME\n     2 weir\n     3 nothing\n");

    // A cell whose ID has no row would exchange through no curve.
    type[2] = 7, b[2] = 5.0;
    testing::internal::CaptureStdout();
    EXPECT_EQ(read_ov_rating_curves(path("t.cmt"), curves, type, b, 4), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error: cell 2 is an overland boundary of type 7 whose rating curve ID 5 has no row in the "
              "RATINGCURVES table of the mapping table file " + path("t.cmt") + ".\n\n");
    EXPECT_EQ(error_state.raised, 1);

    error_state_clear();
    // Frees cell 2, so only cell 3 (type 6, ID 3, the row naming "nothing") fails.
    type[2] = 0;
    type[3] = 6, b[3] = 3.0; // its series does not exist
    testing::internal::CaptureStdout();
    EXPECT_EQ(read_ov_rating_curves(path("t.cmt"), curves, type, b, 4), 0);
    const std::string said = testing::internal::GetCapturedStdout();
    // Both the general message and the one naming the table, the ID and the series name are
    // printed.
    EXPECT_NE(said.find("Error: The elevation series for a RATING_CURVE card is not found."), std::string::npos)
        << said;
    EXPECT_NE(said.find("Error: the RATINGCURVES table of the mapping table file " + path("t.cmt") +
                        " binds ID 3 to the elevation series \"nothing\", which no elevation series file holds.\n"),
              std::string::npos)
        << said;
    EXPECT_EQ(error_state.raised, 1);
    // The fixture's TearDown frees only the time series, so the elevation series made here are
    // freed by the test itself.
    elev_series_free_all();
}
