// docs/files.md gives a stream hydrograph file (st.xy), a time-series points
// file (st.ts) and the series it names (release.ts) for the channel of
// examples/channel, its node points given positions along the lower row.
// Run, the two points land on the nodes the docs name and bring in the
// volume worked out there by hand; the faults the docs quote stop the run
// with their messages.
#include <gtest/gtest.h>

#include <string>

#include "support/example_variant.h"
#include "support/test_support.h"

using namespace torva_test;

namespace
{

std::string docs_block(const std::string& file)
{
    std::string found;
    for (const auto& [name, text] :
         markdown_file_blocks(read_file(std::string(TORVA_SOURCE_DIR) + "/docs/files.md")))
        if (name == file) {
            EXPECT_TRUE(found.empty()) << file << " is given twice";
            found = text;
        }
    EXPECT_FALSE(found.empty()) << "docs/files.md should give " << file;
    return found;
}

// channel.chn with the node points at x 5, 15, ..., 55 and y 5, as the docs
// say, and the project with the three cards before CHAN_EXPLIC.
file_edits with_blocks()
{
    const text_edit positions = [](std::string chn) {
        for (int k = 6; k >= 1; --k) {
            const std::string node = "NODE " + std::to_string(k) + "\n";
            const std::size_t at = chn.find(node);
            EXPECT_NE(at, std::string::npos) << node;
            chn.insert(at + node.size(), "X_Y " + std::to_string(5 + 10 * (k - 1)) + " 5\n");
        }
        return chn;
    };
    return {{"st.xy", whole(docs_block("st.xy"))},
            {"st.ts", whole(docs_block("st.ts"))},
            {"release.ts", whole(docs_block("release.ts"))},
            {"channel.chn", positions},
            {"channel.prj", replaced("CHAN_EXPLIC", "TIME_SERIES_FILE        release.ts\n"
                                                    "XYBDYINPUT_STFLOW       st.xy\n"
                                                    "XYBDYINPUT_STTIMESERIES st.ts\nCHAN_EXPLIC")}};
}

} // namespace

TEST(StreamXyBoundaryDocsExample, ThePointsLandWhereTheDocsSayAndBringTheirVolume)
{
    const example_result run = run_example_variant("channel", "channel.prj", with_blocks(), {"channel.sum"});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("TORVA placed 2 stream xy boundary points on link/nodes.\n1,1\t1,3\t\n"),
              std::string::npos)
        << run.output;
    const std::string& sum = run.files.at("channel.sum");
    // (0.3 + 0.2) m3/s for the 3,600 s of the run.
    EXPECT_NEAR(number_after(sum, "volume of stream point sources:"), 1800.0, 0.05) << sum;
    EXPECT_NEAR(number_after(sum, "mass conservation error:"), 0.0, 1e-6) << sum;
}

TEST(StreamXyBoundaryDocsExample, TheFaultsTheDocsQuoteStopTheRun)
{
    const auto variant = [](const char* label, const file_edit& edit,
                            const std::vector<std::string>& messages) {
        file_edits edits = with_blocks();
        edits.push_back(edit);
        return example_variant{label, "channel", "channel.prj", edits, messages, 1};
    };
    expect_variants({
        variant("discharge out of range", {"st.xy", replaced("13 00   0.3000", "13 00   1e8")},
                {"Error: file st.xy, line 6: value 1, the discharge 1e8, lies outside -1e+07 to 1e+07.\n"}),
        variant("series not loaded", {"st.ts", replaced("TIMESERIES release", "TIMESERIES down")},
                {"Error!!! unable to find time series [down] for the xy boundary stream time series file.\n",
                 "Error: line 4 of the stream xy boundary time series file st.ts: no series loaded so far is "
                 "named down.\n"}),
        variant("another header", {"st.xy", replaced("XY_STREAM_HYDROGRAPHS", "XY_OV_DEPTH")},
                {"Error: file used for stream xy boundary input file is not of appropriate type. File header "
                 "does not match XY_STREAM_HYDROGRAPHS.\n"}),
    });
}

// A stream file given a second time brought its discharges twice (2,880 m3
// for the 1,800 m3 of the docs' run, exit 0): the second card is refused.
TEST(StreamXyBoundaryDocsExample, AFileGivenASecondTimeIsRefused)
{
    file_edits edits = with_blocks();
    edits.push_back({"channel.prj", replaced("XYBDYINPUT_STTIMESERIES st.ts\n",
                                             "XYBDYINPUT_STTIMESERIES st.ts\nXYBDYINPUT_STFLOW st.xy\n")});
    expect_variant({"stream file twice", "channel", "channel.prj", edits,
                    {"Error: project file channel.prj, line 29: card XYBDYINPUT_STFLOW names the file st.xy, which "
                     "the card of line 27 has read already: its points would take their boundary twice.\n"}});
}

// A point the network cannot take, and a series line with more than its
// name, are refused naming the file and the line that give them.
TEST(StreamXyBoundaryDocsExample, APointIsRefusedNamingWhereItIsGiven)
{
    const auto variant = [](const char* label, const file_edit& edit,
                            const std::vector<std::string>& messages) {
        file_edits edits = with_blocks();
        edits.push_back(edit);
        return example_variant{label, "channel", "channel.prj", edits, messages, 1};
    };
    const text_edit no_positions = [](std::string chn) {
        std::string kept, line;
        for (std::size_t at = 0; at < chn.size();) {
            const std::size_t end = chn.find('\n', at);
            line = chn.substr(at, end - at + 1);
            if (line.compare(0, 4, "X_Y ") != 0)
                kept += line;
            at = end == std::string::npos ? chn.size() : end + 1;
        }
        return kept;
    };
    expect_variants({
        variant(
            "not a node of a routed link", {"st.ts", replaced("LINKNODE 1 3", "LINKNODE 1 6")},
            {"Error: stream xy boundary point 2: link 1 node 6 is not a node of a routed channel link.\n"
             "Error: the point is given by the block of line 2 of the stream xy boundary time series file "
             "st.ts.\n"}),
        variant("no node positions", {"channel.chn", no_positions},
                {"Error: stream xy boundary point 1 at (7.000, 5.000) cannot be placed on the channel "
                 "network: no "
                 "routed link has X_Y node points in the channel input file.\n"
                 "Error: the point is given by point 1 of the stream xy boundary file st.xy.\n"}),
        variant("a word after the series name",
                {"st.ts", replaced("TIMESERIES release", "TIMESERIES release 2")},
                {"Error: line 4 of the stream xy boundary time series file st.ts: TIMESERIES takes one name; "
                 "\"2\" follows it.\n"}),
    });
}
