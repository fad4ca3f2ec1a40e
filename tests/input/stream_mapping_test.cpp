// The stream mapping-table file: the presence check with its Y/N list, and
// tables spread over links and nodes through stream index maps, with the
// refusals of maps that do not fit the network or the table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/error_state.h"
#include "input/input_fixture.h"
#include "input/mapping_table_checks.h"
#include "input/stream_mapping.h"
#include "support/test_support.h"

using namespace torva_test;

namespace
{

// Shared by the tests: a scratch directory for the mapping table and map files, the captured
// output of the last call, and the node counts passed to the reader. SetUp and TearDown clear the
// error state so an error raised in one test cannot satisfy the checks of the next.
struct StreamMapping : testing::Test {
    scratch_dir dir{"stream"};
    std::string out;
    // Three links of 2, 1 and 2 nodes.
    ivec nodes;
    void SetUp() override
    {
        error_state_clear();
        nodes.assign(3, 0);
        nodes[1] = 2;
        nodes[2] = 1;
        nodes[3] = 2;
    }
    void TearDown() override { error_state_clear(); }
    std::string path(const std::string& name) const { return dir.file(name); }
    void file(const std::string& name, const std::string& text) { write_file(path(name), text); }
    // A roughness table of IDs 1 and 2 over the stream map "links.smp".
    void roughness_file()
    {
        // ID 1 holds 0.03 and ID 2 holds 0.05, so the map file alone decides which link gets which
        // value; each test writes links.smp itself.
        file("st.cmt", "TORVA_STREAM_INDEX_MAP_TABLES\nST_INDEX_MAP " + path("links.smp") + " Links\n"
                       "ROUGHNESS Links\nNUM_IDS 2\nID\n" + mapping_row(1, "0.03") + mapping_row(2, "0.05"));
    }
    // Runs the reader for the roughness table on st.cmt with output captured, and returns its
    // result: 1 when the table was spread over the links, 0 when it was refused, as the tests
    // below expect.
    int read(std::vector<double>& dest)
    {
        // Four rows of three cells, one row per link index 0 to 3 and one cell per node index 0 to
        // 2, all set to -1 so any cell the reader never writes still reads -1.
        dest.assign(4 * 3, -1.0);
        testing::internal::CaptureStdout();
        // The 3 is the link count the map must declare: a map with NLINKS 4, or NLINKS 2, is
        // refused.
        const int got = read_stream_mapping_table(path("st.cmt"), st_roughness, {dest.data()}, 3, 2, nodes);
        out = testing::internal::GetCapturedStdout();
        return got;
    }
};

} // namespace

TEST_F(StreamMapping, CheckListsTablesWhoseMapOpens)
{
    // Only a table whose index map file opens counts as present: QBN_C uses links.smp, which is
    // written here, and QBN_N uses gone.smp, which is not, so only carbon is reported Y.
    file("links.smp", "STREAM_MAP\nNLINKS 3\n1 2 1\n");
    file("st.cmt", "TORVA_STREAM_INDEX_MAP_TABLES\nST_INDEX_MAP " + path("links.smp") + " Links\n"
                   "ST_INDEX_MAP " + path("gone.smp") + " Gone\n"
                   "QBN_C Links\nNUM_IDS 1\nID\n" + mapping_row(1, "1 2") +
                   "QBN_N Gone\nNUM_IDS 1\nID\n" + mapping_row(1, "1 2 3 4"));
    // Every flag starts at 9, so the comparison below shows that the check writes all six flags,
    // not only those of the tables it finds.
    int flags[stream_table_flag_count] = {9, 9, 9, 9, 9, 9};
    testing::internal::CaptureStdout();
    check_stream_mapping_file(path("st.cmt"), flags, 0);
    out = testing::internal::GetCapturedStdout();
    // The name resolver's own line about the missing map.
    const std::string resolver =
        "Error getting new filename from " + path("gone.smp") + "\n  Looked for: " + path("gone.smp") + "\n";
    ASSERT_NE(out.find(resolver), std::string::npos) << out;
    // With the resolver's line cut out, what remains is exactly the check's own report.
    out.erase(out.find(resolver), resolver.size());
    EXPECT_EQ(out, "\nChecking stream mapping table file...\n"
                   "  Roughness..........................N\n"
                   "  QBN Nitrogen.......................N\n"
                   "  QBN Phosphorus.....................N\n"
                   "  QBN Carbon.........................Y\n"
                   "  QBN Other..........................N\n"
                   "  Dispersion.........................N\n");
    // Flag 4 is the one the QBN_C table sets; every other table, whether named in the file or not,
    // gets 0.
    const int expected[stream_table_flag_count] = {0, 0, 0, 0, 1, 0};
    for (int i = 0; i < stream_table_flag_count; ++i)
        EXPECT_EQ(flags[i], expected[i]) << i;

    testing::internal::CaptureStdout();
    // A mapping table file that does not exist is reported by its path.
    check_stream_mapping_file(path("none.cmt"), flags, 1);
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Unable to open Mapping Table file: " + path("none.cmt")), std::string::npos) << out;
}

TEST_F(StreamMapping, TableWithAnUnknownKeywordStopsTheCheck)
{
    file("links.smp", "STREAM_MAP\nNLINKS 3\n1 1 1\n");
    const std::string head = "TORVA_STREAM_INDEX_MAP_TABLES\nST_INDEX_MAP " + path("links.smp") + " Links\n";
    const std::string rows = "NUM_IDS 1\nID\n" + mapping_row(1, "1 2");
    int flags[stream_table_flag_count] = {};
    // QBN_CARBON is taken as the carbon table, and the free-text line Dispersion: before the
    // DISPERSION table is skipped, so no error is raised.
    file("st.cmt", head + "QBN_CARBON Links\n" + rows + "\nDispersion:\nDISPERSION Links\nNUM_IDS 1\nID\n" +
                       mapping_row(1, "0.5"));
    testing::internal::CaptureStdout();
    check_stream_mapping_file(path("st.cmt"), flags, 1);
    out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(error_state.raised, 0) << "QBN_C is compared over 5 characters; a remark is passed over\n" << out;

    file("st.cmt", head + "QBNC Links\n" + rows);
    testing::internal::CaptureStdout();
    check_stream_mapping_file(path("st.cmt"), flags, 1);
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Error: line 3 of the stream mapping table file " + path("st.cmt") +
                       " begins with \"QBNC\", which is no table keyword, though line 4 gives its NUM_IDS: the table "
                       "would be passed over (is QBN_C meant?).\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(error_state.raised, 1);
    // The carbon flag reads 0 after the refused file.
    EXPECT_EQ(flags[4], 0);
}

// A file that is there but whose tables cannot be used stops the run at
// the check: every table would read as absent, and the carbon and the
// dispersion, which have no card of their own, would stay 0.
TEST_F(StreamMapping, UnusableFileOrTableStopsTheCheck)
{
    file("links.smp", "STREAM_MAP\nNLINKS 3\n1 1 1\n");
    const std::string head = "TORVA_STREAM_INDEX_MAP_TABLES\nST_INDEX_MAP " + path("links.smp") + " Links\n";
    const std::string table = "NUM_IDS 1\nID\n" + mapping_row(1, "1 2");
    const std::string st = path("st.cmt");
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {"TORVA_INDEX_MAP_TABLES\nST_INDEX_MAP " + path("links.smp") + " Links\nQBN_C Links\n" + table,
         "Error: the first line of the stream mapping table file " + st +
             " is not its header: it must begin with TORVA_STREAM_INDEX_MAP_TABLES.\n"},
        {head + "QBN_C Link\n" + table,
         "Error: table QBN_C of the stream mapping table file " + st +
             ", line 3, uses the stream index map \"Link\", which no ST_INDEX_MAP line of the block after the "
             "header declares.\n"},
        {head + "QBN_C Links\n" + table + "DISPERSION Links\nNUM_IDS 1\nID\n" + mapping_row(1, "0.5") +
             "QBN_C Links\n" + table,
         "Error: the stream mapping table file " + st +
             " gives table QBN_C twice, on lines 3 and 11: give it once (the second would be passed over).\n"},
    };
    // Each case starts from a cleared error state and fresh flags; an error left raised by an
    // earlier case would otherwise satisfy the check below.
    for (const auto& c : cases) {
        error_state_clear();
        file("st.cmt", c.text);
        int flags[stream_table_flag_count] = {};
        testing::internal::CaptureStdout();
        check_stream_mapping_file(st, flags, 1);
        out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(c.message), std::string::npos) << c.text << "\n---\n" << out;
        EXPECT_EQ(error_state.raised, 1) << c.message;
    }
}

TEST_F(StreamMapping, TableValuesReachEveryNodeOfTheLink)
{
    roughness_file();
    // The map's values may run over several lines and be indented: 1, then 2 and 1, give links 1,
    // 2 and 3 the IDs 1, 2 and 1.
    file("links.smp", "STREAM_MAP\nNLINKS 3\n1\n  2 1\n");
    std::vector<double> d;
    // Reading must succeed before the cells are inspected. Link 1 then gets ID 1's 0.03 at nodes 1
    // and 2, link 2 gets ID 2's 0.05 at its only node, and link 3 gets 0.03 again.
    ASSERT_EQ(read(d), 1) << out;
    // Element link * (max nodes + 1) + node.
    EXPECT_EQ(d[1 * 3 + 1], 0.03);
    EXPECT_EQ(d[1 * 3 + 2], 0.03);
    EXPECT_EQ(d[2 * 3 + 1], 0.05);
    EXPECT_EQ(d[2 * 3 + 2], -1.0) << "link 2 has one node";
    EXPECT_EQ(d[3 * 3 + 2], 0.03);
}

TEST_F(StreamMapping, MapsThatDoNotFitAreRefused)
{
    roughness_file();
    // Each map breaks one rule: a link count other than the channel's 3, a value that is not a
    // number, no value for link 3, a value after the last link, IDs 3 and 0 outside the table's 1
    // to 2, or a wrong header. The header refusal is listed twice, once for each message it
    // prints.
    const struct {
        const char* map;
        const char* message;
    } cases[] = {
        {"STREAM_MAP\nNLINKS 4\n1 2 1 1\n", "NLINKS or MAXNODES card in stream map file does not match channel input file"},
        {"STREAM_MAP\nNLINKS 3\n1 x 1\n", "line 3: the value of link 2 \"x\" is not a number.\n"},
        {"STREAM_MAP\nNLINKS 3\n1 2\n", "the value of link 3 \"\" is missing.\n"},
        {"STREAM_MAP\nNLINKS 3\n1 2 1\n2\n", "line 4: \"2\" follows the value of link 3, the last link.\n"},
        {"STREAM_MAP\nNLINKS 3\n1 3 1\n", "links.smp gives link 2 the ID 3; the IDs of table ROUGHNESS run from 1 to 2.\n"},
        {"STREAM_MAP\nNLINKS 3\n1 2 0\n", "links.smp gives link 3 the ID 0; the IDs of table ROUGHNESS run from 1 to 2.\n"},
        {"LINK_MAP\nNLINKS 3\n1 2 1\n", "Stream map file does not use correct header"},
        // The reason follows the code's message: what was found, what was due.
        {"STREAM_MAP\nNLINKS 2\n1 2\n", "links.smp, line 2: the map gives 2 links; the channel input file has 3.\n"},
        {"STREAM_MAP\nNLINKS three\n1 2 1\n",
         "links.smp, line 2: the number of links \"three\" is not a number; the channel input file has 3.\n"},
        {"STREAM_MAP\nNLINKS\n", "links.smp, line 3: the map ends before its number of links (LINKS 3, the links "
                                  "of the channel input file).\n"},
        {"LINK_MAP\nNLINKS 3\n1 2 1\n", "links.smp, line 1: the map begins with \"LINK_MAP\"; its first line is "
                                         "STREAM_MAP.\n"},
    };
    // Every case rewrites the map and clears the error state first, then requires a return of 0,
    // its own message, one raised error and a result array still all -1.
    for (const auto& c : cases) {
        file("links.smp", c.map);
        error_state_clear();
        std::vector<double> d;
        EXPECT_EQ(read(d), 0) << c.map;
        EXPECT_NE(out.find(c.message), std::string::npos) << c.map << out;
        EXPECT_EQ(error_state.raised, 1) << c.map;
        for (double v : d)
            EXPECT_EQ(v, -1.0) << "nothing is assigned from a refused map";
    }
    // A link whose ID lies among the table's but has no row of its own.
    file("st.cmt", "TORVA_STREAM_INDEX_MAP_TABLES\nST_INDEX_MAP " + path("links.smp") + " Links\n"
                   "ROUGHNESS Links\nNUM_IDS 2\nID\n" + mapping_row(1, "0.03") + mapping_row(3, "0.05"));
    // The rows give IDs 1 and 3, so the map's 1, 2, 3 stays inside the range of 1 to 3, but link
    // 2's ID 2 finds no row. The whole read is then refused and every cell stays -1.
    file("links.smp", "STREAM_MAP\nNLINKS 3\n1 2 3\n");
    error_state_clear();
    std::vector<double> d;
    EXPECT_EQ(read(d), 0);
    EXPECT_NE(out.find("Error: stream index map " + path("links.smp") + " gives link 2 the ID 2, for which table "
                       "ROUGHNESS of the stream mapping table file " + path("st.cmt") + " has no row.\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(error_state.raised, 1);
    for (double v : d)
        EXPECT_EQ(v, -1.0);

    // The count is one whole number with nothing after it.
    file("links.smp", "STREAM_MAP\nNLINKS 3\n1 2 1\n");
    for (const char* count : {"NUM_IDS 2 3", "NUM_IDS 2x"}) {
        file("st.cmt", "TORVA_STREAM_INDEX_MAP_TABLES\nST_INDEX_MAP " + path("links.smp") + " Links\nROUGHNESS Links\n" +
                           count + "\nID\n" + mapping_row(1, "0.03") + mapping_row(2, "0.05"));
        error_state_clear();
        EXPECT_EQ(read(d), 0) << count;
        EXPECT_NE(out.find("Error: table ROUGHNESS of the mapping table file " + path("st.cmt") + ", line 4: "),
                  std::string::npos)
            << out;
        EXPECT_EQ(error_state.raised, 1);
    }

    // Restores the good table, then deletes the map, so the reader fails when it opens the map
    // rather than on its content.
    roughness_file();
    std::remove(path("links.smp").c_str());
    EXPECT_EQ(read(d), 0);
    EXPECT_NE(out.find("Unable to open stream map file"), std::string::npos) << out;
}
