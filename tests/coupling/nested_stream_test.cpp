// A parent whose channel runs through its inset and out at the parent's
// outlet hands the inset the discharge where the channel enters it, never
// the inset's own outflow: the water the inset books from the parent's
// stream file is the file's volume and no more than the rain upstream.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "support/test_support.h"

using namespace torva_test;

namespace
{

std::string grid(double west, int cols, bool mask)
{
    std::ostringstream g;
    g << "north: 30.00\nsouth: 0.00\neast: " << west + 10.0 * cols << "\nwest: " << west << "\nrows: 3\ncols: "
      << cols << "\n";
    for (int r = 1; r <= 3; ++r) {
        for (int c = 1; c <= cols; ++c) {
            const int pc = static_cast<int>(west / 10.0) + c; // the parent's column
            if (mask)
                g << "1 ";
            else
                g << 100.2 - 0.1 * (r - 1) - 0.05 * (pc - 1) << ' ';
        }
        g << "\n";
    }
    return g.str();
}

// One link along the lower row, one node per cell, its points on the cell
// edges from x = west.
std::string channel(double west, int cols)
{
    std::ostringstream f;
    f << "TORVA_CHAN\nALPHA 1.0\nBETA 1.0\nTHETA 0.5\nLINKS 1\nMAXNODES " << cols + 1
      << "\nCONNECT 1 0 0\nLINK 1\nTRAPEZOID\nMANNINGS_N 0.035\nDX 10\nNODES " << cols + 1 << "\n";
    for (int k = 0; k <= cols; ++k) {
        const double x = west + 10.0 * k;
        f << "NODE " << k + 1 << "\nX_Y " << x << " 5.0\nELEV " << 99.0 - 0.005 * x << "\n";
        if (k == 0)
            f << "XSEC\nBOTTOM_WIDTH 1.0\nSIDE_SLOPE 1.0\nBANKFULL_DEPTH 0.5\n";
    }
    return f.str();
}

std::string stream_cells(int cols)
{
    std::ostringstream f;
    f << "GRIDSTREAMFILE\nSTREAMCELLS " << cols << "\n";
    for (int c = 1; c <= cols; ++c)
        f << "CELLIJ 3 " << c << "\nNUMNODES 1\nLINKNODE 1 " << c << " 1.0\n";
    return f.str();
}

std::string project(const std::string& name, int cols, const std::string& extra)
{
    return "TORVAPROJECT\nWATERSHED_MASK " + name + ".msk\nELEVATION " + name + ".ele\nROWS 3\nCOLS " +
           std::to_string(cols) + "\nGRIDSIZE 10.0\nOUTROW 3\nOUTCOL " + std::to_string(cols) + "\nSUMMARY " + name +
           ".sum\nOUTLET_HYDRO " + name + ".otl\nCHANNEL_INPUT " + name + ".chn\nSTREAM_CELL " + name +
           ".gst\nTIMESTEP 5\nOUTSLOPE 0.005\nMANNING_N 0.05\nPRECIP_UNIF\nRAIN_INTENSITY 50.0\n"
           "RAIN_DURATION 30\nTOT_TIME 120\nSTART_DATE 2000 01 01\nSTART_TIME 12 00\nHYD_FREQ 1\nMAP_FREQ 60\n"
           "METRIC\nCHAN_EXPLIC\n" +
           extra;
}

std::string run(const scratch_dir& dir, const std::string& prj)
{
    std::string out;
    EXPECT_EQ(run_command("cd '" + dir.path() + "' && OMP_NUM_THREADS=1 '" + torva_exe() + "' " + prj + " 2>&1", out),
              0)
        << out;
    return out;
}

double summary_value(const std::string& text, const std::string& label)
{
    const auto at = text.find(label);
    if (at == std::string::npos)
        return -1.0;
    return std::stod(text.substr(at + label.size()));
}

// The parent: 3 x 10 cells of 10 m, the channel along its lower row to
// the outlet at x = 100; the inset: its eastern half, x 50 to 100, with the
// same channel's last five nodes, reading the discharges the parent writes.
void write_parent_and_inset(const scratch_dir& dir)
{
    write_file(dir.file("parent.msk"), grid(0.0, 10, true));
    write_file(dir.file("parent.ele"), grid(0.0, 10, false));
    write_file(dir.file("parent.chn"), channel(0.0, 10));
    write_file(dir.file("parent.gst"), stream_cells(10));
    write_file(dir.file("inset.msk"), grid(50.0, 5, true));
    write_file(dir.file("inset.ele"), grid(50.0, 5, false));
    write_file(dir.file("inset.chn"), channel(50.0, 5));
    write_file(dir.file("inset.gst"), stream_cells(5));
    write_file(dir.file("parent.prj"),
               project("parent", 10, "XYBDYOUTPUT_MASK inset.msk\nXYBDYOUTPUT_STFLOW parent_st.xy\n"));
    write_file(dir.file("inset.prj"), project("inset", 5, "XYBDYINPUT_STFLOW parent_st.xy\n"));
}

} // namespace

TEST(NestedStream, TheInsetTakesTheParentsChannelWhereItEntersAndNoMore)
{
    scratch_dir dir("nested_stream");
    write_parent_and_inset(dir);

    // The channel enters the inset on the reach of node 5 (x 40 to 50) and
    // leaves it at the parent's outlet: only the entry is handed over.
    const std::string said = run(dir, "parent.prj");
    EXPECT_NE(said.find("TORVA identified 1 stream link/nodes as crossing the inset mask boundary.\n1,5\t\n"),
              std::string::npos)
        << said;
    const std::string st = read_file(dir.file("parent_st.xy"));
    const std::string head = "XY_STREAM_HYDROGRAPHS\n1\nX                 \t         45.000\n"
                             "Y                 \t          5.000\n";
    ASSERT_EQ(st.substr(0, head.size()), head);
    // The file's volume: its discharges by the trapezoid rule over its minutes.
    std::istringstream rows(st);
    std::string line;
    double volume = 0.0, last = -1.0;
    while (std::getline(rows, line)) {
        if (line.rfind("2000 ", 0) != 0)
            continue;
        const double q = std::stod(line.substr(line.find('\t') + 1));
        if (last >= 0.0)
            volume += 0.5 * (last + q) * 60.0;
        last = q;
    }

    const std::string placed = run(dir, "inset.prj");
    EXPECT_NE(placed.find("TORVA placed 1 stream xy boundary points on link/nodes.\n1,1\t\n"), std::string::npos)
        << placed;
    const std::string sum = read_file(dir.file("inset.sum"));
    const double booked = summary_value(sum, "volume of stream point sources:");
    // What the inset books is what the parent passed, within the file's four
    // decimals of m3/s over 7,200 s and the summary's one decimal; the
    // parent's half upstream of the inset gets 50 mm/h for 30 minutes on
    // 15 cells of 100 m2, 37.5 m3, and part of it stays there or runs
    // overland, so the channel cannot bring more.
    EXPECT_NEAR(booked, volume, 0.3);
    EXPECT_GT(booked, 20.0);
    EXPECT_LT(booked, 37.5);
}

TEST(NestedStream, AnInsetSaysWhereItPassesItsParentsStreamRows)
{
    // The parent's discharges cut after 12:30: from 12:32:05 on the inset
    // holds the last one, near the flood's peak, and says so.
    scratch_dir dir("nested_stream_short");
    write_parent_and_inset(dir);
    run(dir, "parent.prj");
    const std::string st = read_file(dir.file("parent_st.xy"));
    write_file(dir.file("parent_st.xy"), st.substr(0, st.find("\n2000 01 01 12 31") + 1) + "END_TS\n");
    const std::string said =
        "Warning: the run at 2000-01-01 12:32:05 lies past the last row of the xy boundary input file "
        "parent_st.xy (2000-01-01 12:30): its points hold that row's stream discharges from here on.\n";
    EXPECT_NE(run(dir, "inset.prj").find(said), std::string::npos);
    EXPECT_NE(read_file(dir.file("inset.sum")).find(said), std::string::npos);
}

// The parent finds its channel's crossing in a channel file written as its
// reader takes it: card words in any letter case, a tab after the word,
// commas between values. Such a file gave no crossing: the parent wrote a
// stream file of no points and the inset ran without the 31 m3 its channel
// brings, with only a warning that the file held no points.
TEST(NestedStream, TheCrossingIsFoundInAChannelFileOfAnyCardCase)
{
    scratch_dir dir("nested_stream_case");
    write_parent_and_inset(dir);
    run(dir, "parent.prj");
    const std::string written = read_file(dir.file("parent_st.xy"));

    std::istringstream in(read_file(dir.file("parent.chn")));
    std::ostringstream out;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("LINK ", 0) == 0)
            line = "  link " + line.substr(5);
        else if (line.rfind("NODE ", 0) == 0)
            line = "Node\t" + line.substr(5);
        else if (line.rfind("X_Y ", 0) == 0)
            line = "x_y\t" + line.substr(4, line.find(' ', 4) - 4) + "," + line.substr(line.find(' ', 4));
        out << line << "\n";
    }
    write_file(dir.file("parent.chn"), out.str());
    const std::string said = run(dir, "parent.prj");
    EXPECT_NE(said.find("TORVA identified 1 stream link/nodes as crossing the inset mask boundary.\n1,5\t\n"),
              std::string::npos)
        << said;
    EXPECT_EQ(read_file(dir.file("parent_st.xy")), written);
}

// The parent places its channels by their X_Y node points: a channel file
// without them gives no crossing, and the parent says so rather than hand
// its inset a stream file of no points without a word.
TEST(NestedStream, AParentWhoseChannelHasNoPositionsSaysItFindsNoCrossing)
{
    scratch_dir dir("nested_stream_no_xy");
    write_parent_and_inset(dir);
    const std::string said = "Warning: the channel input file parent.chn gives its links no X_Y node points, from "
                             "which the crossings of the inset mask's outline are found: the XY stream hydrograph "
                             "output (XYBDYOUTPUT_STFLOW) holds no point (an inset reading it takes no channel "
                             "inflow).\n";
    EXPECT_EQ(run(dir, "parent.prj").find(said), std::string::npos);

    std::istringstream in(read_file(dir.file("parent.chn")));
    std::string kept, line;
    while (std::getline(in, line))
        if (line.rfind("X_Y ", 0) != 0)
            kept += line + "\n";
    write_file(dir.file("parent.chn"), kept);
    EXPECT_NE(run(dir, "parent.prj").find(said), std::string::npos);
    EXPECT_EQ(read_file(dir.file("parent_st.xy")).substr(0, 24), "XY_STREAM_HYDROGRAPHS\n0\n");
}
