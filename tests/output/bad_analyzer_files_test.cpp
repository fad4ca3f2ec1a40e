// Analyzer files on the channel example, run through the program: the
// values the analyzers report agree with the run's link/node outputs; a
// line that cannot make its analyzer stops the run before the time loop
// with status 1, naming the file, the line and the cause; a file that
// cannot be opened only warns, as the analyzers are optional.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/example_variant.h"

using namespace torva_test;

namespace
{

file_edits analyzers(const std::string& text)
{
    return {{"channel.prj", appended("ANALYZERS watch.txt\n")}, {"watch.txt", whole(text)}};
}

example_result with_analyzers(const std::string& text)
{
    return run_example_variant("channel", "channel.prj", analyzers(text));
}

// The node values of the report made at `moment` ("[T, v]" items).
std::vector<double> reported(const std::string& report, const std::string& moment)
{
    std::vector<double> v;
    const std::size_t at = report.find(moment);
    if (at == std::string::npos)
        return v;
    const std::size_t end = report.find("Values", at);
    for (std::size_t k = report.find("[T, ", at); k < end; k = report.find("[T, ", k + 1))
        v.push_back(std::strtod(report.c_str() + k + 4, nullptr));
    return v;
}

// The node values of a link/node file's row after "TS   <step>" (one link:
// the node count, then a link number and a value per node).
std::vector<double> linknode_row(const std::string& file, const std::string& step)
{
    std::vector<double> v;
    std::size_t at = file.find("\nTS" + step + "\n");
    if (at == std::string::npos)
        return v;
    const char* p = file.c_str() + file.find('\n', at + 1) + 1;
    char* end = nullptr;
    const long nodes = std::strtol(p, &end, 10);
    for (long k = 0; k < nodes; ++k) {
        std::strtol(end, &end, 10);
        v.push_back(std::strtod(end, &end));
    }
    return v;
}

} // namespace

// Every ten minutes each analyzer prints its array at the five nodes of the
// channel: depths and discharges as CHAN_DEPTH and CHAN_DISCHARGE write them
// at that minute, and flow areas of the trapezoid (1 m bottom, 1:1 banks)
// at those depths, d + d * d.
TEST(AnalyzerFiles, ReportTheDepthsAreasAndFlowsTheRunWrites)
{
    const example_result r = run_example_variant(
        "channel", "channel.prj",
        {{"channel.prj", appended("ANALYZERS watch.txt\n")},
         {"watch.txt", whole("2DS depth t >= 0 vdf 600 depth.txt\n2DS Area t >= 0 vdf 600 area.txt\n"
                             "2DS flow t >= 0 vdf 600 flow.txt\n")}},
        {"depth.txt", "area.txt", "flow.txt", "channel.cdp", "channel.cdq"});
    ASSERT_EQ(r.status, 0) << r.output;
    const struct {
        const char* minute; // as the reports print it
        const char* step;   // the link/node files' row
    } moments[] = {{"12:10: 0", "    10"}, {"12:40: 0", "    40"}};
    for (const auto& [minute, step] : moments) {
        const std::vector<double> depth = reported(r.files.at("depth.txt"), minute);
        const std::vector<double> area = reported(r.files.at("area.txt"), minute);
        const std::vector<double> flow = reported(r.files.at("flow.txt"), minute);
        const std::vector<double> d = linknode_row(r.files.at("channel.cdp"), step);
        const std::vector<double> q = linknode_row(r.files.at("channel.cdq"), step);
        ASSERT_EQ(d.size(), 5u) << minute;
        ASSERT_EQ(q.size(), 5u) << minute;
        ASSERT_EQ(depth.size(), 5u) << r.files.at("depth.txt");
        ASSERT_EQ(area.size(), 5u) << r.files.at("area.txt");
        ASSERT_EQ(flow.size(), 5u) << r.files.at("flow.txt");
        for (std::size_t n = 0; n < 5; ++n) {
            EXPECT_GT(d[n], 0.001) << minute << " node " << n + 1; // a channel with water in it
            EXPECT_NEAR(depth[n], d[n], 6e-5) << minute << " node " << n + 1;
            EXPECT_NEAR(flow[n], q[n], 6e-5) << minute << " node " << n + 1;
            EXPECT_NEAR(area[n], d[n] + d[n] * d[n], 6e-5) << minute << " node " << n + 1;
        }
    }
}

// Every event that ends on its own has its "e" report, at the time its
// summary gives. Only an event run ending at its TOT_TIME, or a long-term
// event whose outlet receded, reported: examples/channel over a soil that
// takes its ten minutes of rain ("Runoff is complete" at 12:10:05), and
// examples/channel_tracer's storms.prj with its second storm at 12:40 while
// the first still drained, each closed an event with its summary and no
// report (exit 0). The second storm's outlet recedes at 13:21:40, the
// channel having routed the base step that ends at the storm's start.
TEST(AnalyzerFiles, EveryEventClosedHasItsEndReport)
{
    const auto plot = [](const std::string& v) {
        std::string g = "north: 30.00\nsouth: 0.00\neast: 50.00\nwest: 0.00\nrows: 3\ncols: 5\n";
        for (int r = 0; r < 3; ++r)
            g += v + " " + v + " " + v + " " + v + " " + v + "\n";
        return whole(g);
    };
    const std::string watch = "2DS flow e >= 0 s\n";
    const struct {
        const char* label;
        const char* example;
        const char* project;
        const char* summary;
        file_edits edits;
        std::size_t summaries;         // the events the summary closes
        std::vector<std::string> ends; // the times of the reports, in order
    } cases[] = {
        {"runoff complete", "channel", "channel.prj", "channel.sum",
         {{"k.map", plot("10")},
          {"hc.map", plot("5")},
          {"por.map", plot("0.4")},
          {"m0.map", plot("0.1")},
          {"channel.prj", replaced("RAIN_DURATION     30", "RAIN_DURATION     10")},
          {"channel.prj", appended("GREEN_AMPT\nCONDUCTIVITY k.map\nCAPILLARY hc.map\nPOROSITY por.map\n"
                                   "MOISTURE m0.map\nANALYZERS watch.txt\n")},
          {"watch.txt", whole(watch)}},
         1, {"12:10: 5"}},
        {"closed by the next storm", "channel_tracer", "storms.prj", "storms.sum",
         {{"storms.pre", replaced("RATES 2000 1 1 14 0 0.1\nRATES 2000 1 1 14 10 0.0",
                                  "RATES 2000 1 1 12 40 0.1\nRATES 2000 1 1 12 50 0.0")},
          {"storms.prj", appended("ANALYZERS watch.txt\n")},
          {"watch.txt", whole(watch)}},
         2, {"12:40: 0", "13:21:40"}},
    };
    for (const auto& c : cases) {
        const example_result r = run_example_variant(c.example, c.project, c.edits, {c.summary});
        ASSERT_EQ(r.status, 0) << c.label << "\n" << r.output;
        const std::string& sum = r.files.at(c.summary);
        std::size_t summaries = 0;
        for (std::size_t at = sum.find("SIMULATION SUMMARY"); at != std::string::npos;
             at = sum.find("SIMULATION SUMMARY", at + 1))
            ++summaries;
        EXPECT_EQ(summaries, c.summaries) << c.label;
        std::size_t at = 0;
        for (const std::string& t : c.ends) {
            at = r.output.find("flow at the end of an event at 01-01-2000, " + t + ": ", at);
            ASSERT_NE(at, std::string::npos) << c.label << " " << t << "\n" << r.output;
            ++at;
        }
        EXPECT_EQ(r.output.find("flow at the end of an event", at), std::string::npos) << c.label;
    }
}

TEST(BadAnalyzerFiles, StopBeforeTheRunNamingTheLineAndTheCause)
{
    const struct {
        const char* text;
        std::string message;
    } cases[] = {
        {"# depth at the outlet\n2DS dpeth e > 1.0 s\n",
         "Error: unable to find 2DS array [dpeth]; the names are depth, area and flow.\n"
         "Error in the analyzer file watch.txt, line 2: the variable \"dpeth\" names no array this run keeps "
         "(see above).\n"},
        {"1SD depth e > 1.0 s\n", "Error in the analyzer file watch.txt, line 1: the kind \"1SD\" is none of "
                                  "1DS, 2DS, 2DG, QBN_OV, QBN_ST "
                                  "and QBN_SL.\n"},
        {"2DS\n", "Error in the analyzer file watch.txt, line 1: the line ends after its kind; an analyzer "
                  "names its variable, triggers, operator, threshold and actions.\n"},
        {"2DS depth\n", "line 1: the line ends before its TRIGGERS letters (t, E, e, S, s, c).\n"},
        {"2DS depth e > one s\n",
         "Error in the analyzer file watch.txt, line 1: the THRESHOLD \"one\" is not a number.\n"},
        {"2DS depth e > inf s\n",
         "Error in the analyzer file watch.txt, line 1: the THRESHOLD \"inf\" is not finite.\n"},
        {"2DS depth e =>\n", "the OPERATOR \"=>\" is none of <, >, ==, <=, >=, +, -, * and \\.\n"},
        {"2DS depth e > 1.0\n", "line 1: the line ends before its ACTIONS letters (t, v, s, f, c, d).\n"},
        {"2DS depth x > 1.0 s\n",
         "line 1: the TRIGGERS word \"x\" holds 'x', which is none of the letters t, E, e, "
         "S, s and c.\n"},
        {"2DS depth t > 1.0 s sixty\n", "line 1: the INTERVAL \"sixty\" is not a number (whole seconds).\n"},
        {"2DS depth e > 1.0 sf\n",
         "line 1: the ACTIONS letter f asks for an output file, and the line names none.\n"},
        {"2DS depth e > 1.0 s extra\n", "line 1: \"extra\" follows the last token of the line's layout.\n"},
    };
    for (const auto& c : cases)
        expect_variant({c.text, "channel", "channel.prj", analyzers(c.text), {c.message}});

    // An analyzer of channel nodes that the run does not keep would never
    // report: examples/tiny (no channel), examples/contaminant (a tracer on
    // the land alone) and examples/channel_tracer without CHAN_CON_TRANS said
    // "Set up 1 analyzers..." and printed nothing more, exit 0.
    const struct {
        const char* label;
        const char* example;
        const char* project;
        file_edits edits;
        std::string message;
    } unkept[] = {
        {"no channel", "tiny", "tiny.prj",
         {{"tiny.prj", appended("ANALYZERS watch.txt\n")}, {"watch.txt", whole("2DS depth S >= 0 s\n")}},
         "Error: the 2DS analyzer variable depth looks at the channel network's nodes, and this run routes no "
         "channels (CHAN_EXPLIC).\n"},
        {"constituents on the land alone", "contaminant", "contam.prj",
         {{"contam.prj", appended("ANALYZERS watch.txt\n")}, {"watch.txt", whole("1DS conc_1 S >= 0 s\n")}},
         "Error: the 1DS analyzer variable conc_1 looks at the channel network's nodes, and this run routes no "
         "channels (CHAN_EXPLIC).\n"},
        {"constituents not routed in the channel", "channel_tracer", "tracer.prj",
         {{"tracer.prj", replaced("CHAN_CON_TRANS\n", "")},
          {"tracer.prj", appended("ANALYZERS watch.txt\n")},
          {"watch.txt", whole("1DS mass_1 S >= 0 s\n")}},
         "Error: the 1DS analyzer variable mass_1 looks at the channel network's nodes, and this run routes no "
         "constituents in its channels (CHAN_CON_TRANS).\n"},
    };
    for (const auto& c : unkept)
        expect_variant({c.label, c.example, c.project, c.edits,
                        {c.message, "Error in the analyzer file watch.txt, line 1: the variable"}});

    // A sound file, and one that cannot be opened, let the run go on.
    const example_result good = with_analyzers("# deep water\n2DS depth S > 5.0 s\nQBN_OV x S < 1 s\n");
    EXPECT_EQ(good.status, 0) << good.output;
    EXPECT_NE(good.output.find("Set up 1 analyzers...\n"), std::string::npos) << good.output;
    const example_result missing = run_example_variant(
        "channel", "channel.prj", {{"channel.prj", appended("ANALYZERS none.txt\n")}});
    EXPECT_EQ(missing.status, 0) << missing.output;
    EXPECT_NE(missing.output.find("Warning: the analyzer file none.txt cannot be opened"), std::string::npos)
        << missing.output;
}
