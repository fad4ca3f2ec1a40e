// Bad inputs of the examples whose refusals once lacked the cause or the
// card, run through the program: each stops with exit status 1 and says
// what is wrong, where, and which card named the file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/example_variant.h"

using namespace torva_test;

namespace
{

const std::string map_head = "north: 100.00\nsouth: 0.00\neast: 100.00\nwest: 0.00\nrows: 10\ncols: 10\n";

// A 10 x 10 map of one value, but `first` in its first cell.
std::string ten_by_ten(const char* value, const char* first)
{
    std::string rows;
    for (int r = 0; r < 10; ++r) {
        for (int c = 0; c < 10; ++c)
            rows += std::string(r == 0 && c == 0 ? first : value) + (c < 9 ? " " : "\n");
    }
    return map_head + rows;
}

const std::string bom = "\xEF\xBB\xBF";

} // namespace

TEST(BadInputMessages, NameTheCauseAndTheCard)
{
    const std::string layered_head =
        "1\nconductivity(cm/h) pore-index capillary-head(cm) porosity field-capacity wilting-point residual "
        "initial thickness(cm)\n1\n";
    expect_variants({
        // A file that cannot be opened: the card that named it.
        {"missing groundwater boundary file",
         "groundwater",
         "gw.prj",
         {{"gw.prj", set_card("GW_BOUNDFILE", "nosuch.map")}},
         {"Error: Unable to open groundwater boundary file.\n  (File: nosuch.map)\n",
          "  (named by the card GW_BOUNDFILE on line "}},
        // A file the run needs that no card names: the card to give.
        {"no grid-stream file",
         "channel",
         "channel.prj",
         {{"channel.prj", drop_card("STREAM_CELL")}},
         {"Error: Unable to open grid-stream connectivity file.\n  (File: )\n  No file name was given.\n"
          "  (the run needs it: give its name with the card STREAM_CELL)\n"}},
        // The well levels follow the cells of OUT_WELL_LOCATION; without it
        // the message named no card.
        {"well levels without their cells",
         "groundwater",
         "gw.prj",
         {{"gw.prj", drop_card("OUT_WELL_LOCATION")}},
         {"Error: Unable to open well location file.\n  (File: )\n  No file name was given.\n"
          "  (the run needs it: give its name with the card OUT_WELL_LOCATION (the cells GW_WELL_LEVEL "
          "follows))\n"}},
        // A card whose name may be left out reads its mapping table then:
        // without the table, the card and the table to give.
        {"MOISTURE alone without its table",
         "infil",
         "infil.prj",
         {{"infil.prj", set_card("MOISTURE", "")}},
         {"Error: Unable to open soil moisture file.\n  (File: )\n  No file name was given.\n"
          "  (the run needs it: give its name with the card MOISTURE, or a GREEN_AMPT_INITIAL_SOIL_MOISTURE "
          "table in the mapping table)\n"}},
        {"RETEN_DEPTH alone without its table",
         "tiny",
         "tiny.prj",
         {{"tiny.prj", appended("RETEN_DEPTH\n")}},
         {"Error: Unable to open retention depth file.\n  (File: )\n  No file name was given.\n"
          "  (the run needs it: give its name with the card RETEN_DEPTH, or a RETENTION table in the mapping "
          "table)\n"}},
        // The canopy needs both grids without the table; the message named
        // no card ("Unable to open interception storage file.").
        {"INTERCEPTION alone without its table",
         "tiny",
         "tiny.prj",
         {{"tiny.prj", appended("INTERCEPTION\n")}},
         {"Error: Unable to open interception storage file.\n  (File: )\n  No file name was given.\n"
          "  (the run needs it: give its name with the card STORAGE_CAPACITY, or an INTERCEPTION table in the "
          "mapping table)\n"}},
        {"canopy storage without its coefficient",
         "tiny",
         "tiny.prj",
         {{"cap.map", whole("")}, {"tiny.prj", appended("INTERCEPTION\nSTORAGE_CAPACITY cap.map\n")}},
         {"Error: Unable to open interception coeff. file.\n  (File: )\n  No file name was given.\n"
          "  (the run needs it: give its name with the card INTERCEPTION_COEFF, or an INTERCEPTION table in the "
          "mapping table)\n"}},
        {"INIT_SWE_DEPTH alone",
         "tiny",
         "tiny.prj",
         {{"tiny.prj", appended("INIT_SWE_DEPTH\n")}},
         {"Error: Unable to open SWE input hotstart file.\n  (File: )\n  No file name was given.\n"
          "  (the run needs it: give its name with the card INIT_SWE_DEPTH, or give the card a depth in "
          "metres)\n"}},
        // A table the run needs, missing from the mapping table file given:
        // the file that lacks it.
        {"moisture table missing from the mapping table",
         "soilwater",
         "soilwater.prj",
         {{"soilwater.cmt", cut_after("GREEN_AMPT_INITIAL_SOIL_MOI")}},
         {"Error: Unable to open soil moisture file.\n  (File: )\n  No file name was given.\n"
          "  (the run needs it: give its name with the card MOISTURE, or a GREEN_AMPT_INITIAL_SOIL_MOISTURE "
          "table in the mapping table soilwater.cmt, which holds none)\n"}},
        {"boundary table missing from the mapping table",
         "strip",
         "strip_bc.prj",
         {{"strip_bc.cmt", cut_after("upstream_inflow\n")}},
         {"       OVERLAND_BOUNDARY table was not found...\n"
          "  (the mapping table file strip_bc.cmt holds no OVERLAND_BOUNDARY table)\n"}},
        {"boundary table without a mapping table",
         "strip",
         "strip_bc.prj",
         {{"strip_bc.prj", drop_card("MAPPING_TABLE")}},
         {"       OVERLAND_BOUNDARY table was not found...\n"
          "  (no MAPPING_TABLE card of the project file names a mapping table file)\n"}},
        {"sediment classes missing from the mapping table",
         "erosion",
         "erosion.prj",
         {{"erosion.cmt", cut_after("Soils\n")}},
         {"Error: Sediment transport specified but sediments table missing in the .cmt file.\n"
          "  (the mapping table file erosion.cmt holds no SEDIMENTS table)\n"}},
        {"erosion properties missing from the mapping table",
         "erosion",
         "erosion.prj",
         {{"erosion.cmt", cut_after("sand.out\n")}},
         {"Error: Unable to read the soil erosion properties table from mapping table file\n"
          "  (the mapping table file erosion.cmt holds no SOIL_EROSION_PROPS table)\n"}},
        // An outlet off the mask: the cards, the project file and the mask.
        {"no OUTROW card",
         "tiny",
         "tiny.prj",
         {{"tiny.prj", drop_card("OUTROW")}},
         {"Error: project file tiny.prj: the outlet at OUTROW 0, OUTCOL 4 is no cell of the watershed mask tiny.msk "
          "(3 rows, 4 columns); a card not given leaves 0.\n"}},
        // A precipitation file without an event.
        {"empty precipitation file",
         "redist",
         "redist.prj",
         {{"redist.pre", whole("")}},
         {"Data was not correctly read from the rainfall input file.\n",
          "Error: precipitation file redist.pre holds no rain event (no EVENT card).\n"}},
        {"folder for the mask",
         "tiny",
         "tiny.prj",
         {{"maps/none", whole("")}, {"tiny.prj", set_card("WATERSHED_MASK", "maps")}},
         {"Error: maps names a folder where a file is expected.\n",
          "Error: Unable to open watershed mask file.\n  (File: maps)\n",
          "  (named by the card WATERSHED_MASK on line 3 of the project file)\n"}},
        {"folder for the SCE control file",
         "calib",
         "-c maps",
         {{"maps/none", whole("")}},
         {"Error: maps names a folder where a file is expected.\n", "Can't open SCE input file maps\n"}},
        // Gauge records: the value and what is wrong with it.
        {"inf as a gauge coordinate",
         "redist",
         "redist.prj",
         {{"redist.pre", replaced("COORD 50.0 50.0", "COORD inf 50.0")}},
         {"The coordinates of gage 1 cannot be read: its x coordinate \"inf\" is not finite."}},
        {"a word in a record's date",
         "redist",
         "redist.prj",
         {{"redist.pre", replaced("GAGES 2000 1 1 12 30", "GAGES 2000 1 1 12 3O")}},
         {"The date on line no. 2 cannot be read: the minute \"3O\" is not a number."}},
        // An embankment code that no set of sides makes.
        {"embankment code 99",
         "lake",
         "lake.prj",
         {{"lake.dik", replaced("0 0 2 13", "0 0 2 99")}},
         {"Error: file lake.dik, row 3, column 4 (cell 18): the embankment code 99 is not a sum of the sides 1 "
          "top, 2 right, 4 bottom and 8 left (0 to 15).\n"}},
        // Water beyond the pores, named where it is read.
        {"initial moisture above the porosity",
         "redist",
         "redist.prj",
         {{"redist_m0.map", whole(ten_by_ten("0.15", "0.9"))}},
         {"Error: file redist_m0.map, row 1, column 1 (cell 1): the soil water content 0.9 lies above the "
          "porosity 0.45 of the cell (the porosity map redist_por.map).\n"}},
        {"soil-moisture hotstart above the porosity",
         "infil",
         "infil.prj",
         {{"infil.prj", appended("READ_SM_HOTSTART sm.map\n")}, {"sm.map", whole(ten_by_ten("0.2", "0.5"))}},
         {"Error: file sm.map, row 1, column 1 (cell 1): the soil water content 0.5 lies above the porosity "
          "0.45 of the cell (the porosity map infil_por.map).\n"}},
        {"layered table initial water above the porosity",
         "layered",
         "layered.prj",
         {{"layered.tab", whole(layered_head + "2.0 0.25 11.0 0.45 0.30 0.12 0.05 0.5 10.0\n"
                                               "0.2 0.20 21.0 0.46 0.35 0.20 0.08 0.30 20.0\n"
                                               "0.1 0.15 27.0 0.47 0.38 0.25 0.10 0.35\n")}},
         {"Error: soil table layered.tab, line 4, soil id 1, layer 1: the initial water content 0.5 lies above "
          "the porosity 0.45.\n"}},
        // Damaged text: shown escaped, not as raw bytes.
        {"random bytes in the hourly weather",
         "snowmelt",
         "snowmelt.prj",
         {{"snowmelt.hmet", whole("\x01\xfe\xff\x80zz 6 1 0 29.92 50 5 4 41 0.0 0.0\n")}},
         {"Error: hydrometeorological file snowmelt.hmet, line 1: the year \"\\x01\\xfe\\xff\\x80zz\" is not a "
          "number.\n"}},
        // A UTF-8 byte-order mark, which some editors write.
        {"byte-order mark in the project file",
         "tiny",
         "tiny.prj",
         {{"tiny.prj", [](std::string t) { return bom + t; }}},
         {"Error: the project file tiny.prj begins with a UTF-8 byte-order mark (the bytes EF BB BF): save it "
          "as plain text without one.\n"}},
        {"byte-order mark in a grid",
         "tiny",
         "tiny.prj",
         {{"tiny.ele", [](std::string t) { return bom + t; }}},
         {"Error: map tiny.ele begins with a UTF-8 byte-order mark (the bytes EF BB BF): save it as plain text "
          "without one.\n"}},
        // The text files people edit by hand: the mark hid the first keyword,
        // and the refusal named a missing header or block.
        {"byte-order mark in the precipitation file",
         "redist",
         "redist.prj",
         {{"redist.pre", [](std::string t) { return bom + t; }}},
         {"Error: the precipitation file redist.pre begins with a UTF-8 byte-order mark (the bytes EF BB BF): "
          "save it as plain text without one.\n"}},
        {"byte-order mark in the time series file",
         "strip",
         "strip_bc.prj",
         {{"strip_bc.ts", [](std::string t) { return bom + t; }}},
         {"Error: the time series file strip_bc.ts begins with a UTF-8 byte-order mark (the bytes EF BB BF): "
          "save it as plain text without one.\n"}},
        {"byte-order mark in the mapping table file",
         "strip",
         "strip_bc.prj",
         {{"strip_bc.cmt", [](std::string t) { return bom + t; }}},
         {"Error: the mapping table file strip_bc.cmt begins with a UTF-8 byte-order mark (the bytes EF BB BF): "
          "save it as plain text without one.\n"}},
        {"byte-order mark in the overland lake file",
         "lake",
         "lake.prj",
         {{"lake.lak", [](std::string t) { return bom + t; }}},
         {"Error: the overland lake file lake.lak begins with a UTF-8 byte-order mark (the bytes EF BB BF): "
          "save it as plain text without one.\n"}},
        {"byte-order mark in the low-spot file",
         "lake",
         "lake.prj",
         {{"lake.spt", [](std::string t) { return bom + t; }}},
         {"Error: the low-spot file lake.spt begins with a UTF-8 byte-order mark (the bytes EF BB BF): save it "
          "as plain text without one.\n"}},
        // A grid size the mask file cannot hold is refused before the grids are made.
        {"10,000 x 10,000 on a tiny mask",
         "tiny",
         "tiny.prj",
         {{"tiny.prj", set_card("ROWS", "10000")},
          {"tiny.prj", set_card("COLS", "10000")},
          {"tiny.msk", replaced("rows: 3\ncols: 4", "rows: 10000\ncols: 10000")}},
         {"Error: file tiny.msk, line 5: the number of grid positions (ROWS x COLS) 100000000 is more than the "}},
    });
}

// A low spot given twice is refused as given twice, not as one that lacks
// its values.
TEST(BadInputMessages, ALowSpotGivenTwiceSaysSo)
{
    refusal_checks checks;
    checks.never.push_back("needs a row, a column, a side, a fraction and an elevation");
    expect_variant({"low spot twice",
                    "lake",
                    "lake.prj",
                    {{"lake.spt", appended("SPOT 3 3 2 0.05 98.1\n")}},
                    {"Error in the low-spot file lake.spt, line 7: the low spot on side 2 of row 3, column 3 is "
                     "given a second time (first at line 6).\n"}},
                   checks);
}

// A break-point section of two points, its bed at its first station and a
// bank rising from it: the water stands against a wall at the bed's
// station, as a half V, and the network routes it with its balance closed.
// Its depth table had a negative area at the levels below 0.62 m (-0.95 m2
// at 5 cm, the water's edge taken at the bank's top), and the run stopped on
// a sub-step cut to nothing at link 4, node 1, its area below zero (exit 1).
TEST(BadInputMessages, ATwoPointSectionHoldsWaterAgainstAWallAtItsBed)
{
    const example_result r = run_example_variant(
        "network", "network.prj",
        {{"network.chn", replaced("NPAIRS 5\nNUM_INTERP 20\nX1 0.0 101.25\nX1 1.5 100.40\nX1 2.0 100.25\nX1 "
                                  "2.5 100.40\nX1 4.0 101.25\n",
                                  "NPAIRS 2\nNUM_INTERP 20\nX1 2.0 100.25\nX1 4.0 101.25\n")}},
        {"network.sum"});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.find("fell below zero"), std::string::npos) << r.output;
    const std::string& sum = r.files.at("network.sum");
    const std::string label = "Overall mass balance error =";
    const std::size_t at = sum.find(label);
    ASSERT_NE(at, std::string::npos) << sum;
    EXPECT_NEAR(std::stod(sum.substr(at + label.size())), 0.0, 1e-6) << sum;
}

// Text files saved with line ends of a carriage return alone (an old Mac
// editor's) read as one line, and a UTF-8 byte-order mark stands before the
// first word: each reader refuses them naming the cause, where it named a
// missing header, a value too many or a word that is not a number.
TEST(BadInputMessages, TextFilesWithCrLineEndsOrAByteOrderMarkSaySo)
{
    const text_edit cr_only = [](std::string t) {
        std::string out;
        for (const char c : t)
            out += c == '\n' ? '\r' : c;
        return out;
    };
    const text_edit marked = [](std::string t) { return bom + t; };
    const auto cr_text = [](const std::string& kind, const std::string& file) {
        return "Error: the " + kind + " file " + file +
               " ends its lines with a carriage return alone (CR line ends), so its rows would read as one line: "
               "save it with LF or CR-LF line ends.\n";
    };
    const auto bom_text = [](const std::string& kind, const std::string& file) {
        return "Error: the " + kind + " file " + file +
               " begins with a UTF-8 byte-order mark (the bytes EF BB BF): save it as plain text without one.\n";
    };
    struct text_case {
        const char* example;
        const char* args;
        const char* file;
        const char* kind;
        bool cr; // CR line ends alone, else a byte-order mark
    };
    const text_case cases[] = {
        // Read a line at a time: CR line ends alone made one line.
        {"tiny", "tiny.prj", "tiny.prj", "project", true},
        {"redist", "redist.prj", "redist.pre", "precipitation", true},
        {"strip", "strip_bc.prj", "strip_bc.cmt", "mapping table", true},
        {"strip", "strip_bc.prj", "strip_bc.ts", "time series", true},
        {"lake", "lake.prj", "lake.lak", "overland lake", true},
        {"lake", "lake.prj", "lake.spt", "low-spot", true},
        {"channel", "channel.prj", "channel.chn", "channel input", true},
        {"channel", "channel.prj", "channel.gst", "grid-stream", true},
        {"pipes", "pipes.prj", "pipes.pip", "pipe-network", true},
        {"layered", "layered.prj", "layered.tab", "soil table", true},
        {"richards", "richards.prj", "richards.tab", "soil table", true},
        {"nutrients", "channel.prj", "chan.env", "aquatic environment", true},
        {"snowmelt", "snowmelt.prj", "snowmelt.hmet", "hydrometeorological", true},
        {"mountain", "grids.prj", "mountain.hrs", "hydrometeorological", true},
        {"mountain", "station.prj", "ridge.orog", "orographic temperature", true},
        {"calib", "-c sce.in", "sce.in", "SCE input", true},
        {"calib", "-c sce.in", "calib.rpl", "replacement parameter", true},
        {"calib", "-c sce.in", "calib.obs", "observation", true},
        {"calib", "-m20 mc.in", "mc.in", "Monte Carlo input", true},
        {"slm", "-slm case.pst", "case.pst", "control", true},
        {"pestpp", "plane.prj", "params.in", "replacement parameter", true},
        {"slm", "-slm case.pst", "plane.tpl", "template", true},
        {"slm", "-slm case.pst", "plane.ins", "instruction", true},
        // The mark hid the header word or stood in the first number.
        {"channel", "channel.prj", "channel.chn", "channel input", false},
        {"channel", "channel.prj", "channel.gst", "grid-stream", false},
        {"channel", "channel.prj", "channel.hyd", "location list", false},
        {"structure", "structure.prj", "structure.pts", "channel point input", false},
        {"pipes", "pipes.prj", "pipes.pip", "pipe-network", false},
        {"richards", "richards.prj", "richards.tab", "soil table", false},
        {"richards", "richards.prj", "richards_theta.loc", "location list", false},
        {"groundwater", "gw.prj", "gw_wells.loc", "well location", false},
        {"groundwater", "gw.prj", "gw_wells.tab", "static flux table", false},
        {"nutrients", "channel.prj", "chan.env", "aquatic environment", false},
        {"snowmelt", "snowmelt.prj", "snowmelt.hmet", "hydrometeorological", false},
        {"calib", "-c sce.in", "sce.in", "SCE input", false},
        {"calib", "-c sce.in", "calib.obs", "observation", false},
        {"slm", "-slm case.pst", "case.pst", "control", false},
        {"slm", "-slm case.pst", "plane.tpl", "template", false},
        {"slm", "-slm case.pst", "plane.ins", "instruction", false},
    };
    std::vector<example_variant> variants;
    for (const text_case& c : cases)
        variants.push_back({std::string(c.cr ? "CR line ends in " : "byte-order mark in ") + c.file,
                            c.example,
                            c.args,
                            {{c.file, c.cr ? cr_only : marked}},
                            {c.cr ? cr_text(c.kind, c.file) : bom_text(c.kind, c.file)}});
    // A batch's values, a line a run: the first run took "60\r0.1" for [t].
    variants.push_back({"CR line ends in a batch's values",
                        "pestpp",
                        "-b2 plane.prj",
                        {{"params.in", whole("2\n[n] \"%10.8lf\"\n[t] \"%d\"\n")},
                         {"plane.prj", set_card("TOT_TIME", "[t]")},
                         {"values.in", whole("0.05 60\r0.1 40\r")}},
                        {cr_text("value", "values.in")}});
    // Files the examples do not hold, made here a line at a time.
    const auto cr_file = [&](const char* example, const char* args, file_edits edits, const char* file,
                             const char* kind, const std::string& text) {
        edits.push_back({file, made_from(text, cr_only)});
        variants.push_back({std::string("CR line ends in ") + file, example, args, edits, {cr_text(kind, file)}});
    };
    cr_file("channel", "channel.prj", {{"channel.prj", appended("ANALYZERS watch.txt\n")}}, "watch.txt", "analyzer",
            "2DS depth t >= 0 vdf 600 depth.txt\n2DS Area t >= 0 vdf 600 area.txt\n");
    cr_file("channel", "channel.prj", {{"channel.prj", appended("SACRAMENTO sac.par\n")}}, "sac.par",
            "Sacramento input parameter",
            "TORVA_SACRAMENTO\nuztwm 20\nuzfwm 20\nuzk 0.3\nzperc 40\nrexp 1.5\nlztwm 100\nlzfsm 50\n"
            "lzfpm 100\nlzsk 0.1\nlzpk 0.01\npfree 0.3\nsaved 0\nuztwc 1.0\nuzfwc 0.9\nlztwc 0.5\nlzfsc 0.9\n"
            "lzfpc 0.9\n");
    cr_file("channel", "channel.prj", {{"channel.prj", appended("CONCEPTUAL_GW c.cgw\n")}}, "c.cgw",
            "Conceptual GW input parameter",
            "TORVA_CONCEPTUAL_GW\nslow_max 10\nfast_max 5\nslow_rate 0.1\nfast_rate 0.3\nslow_content 0.9\n"
            "fast_content 0.9\nunderflow_percent 0.1\n");
    cr_file("nutrients", "channel.prj", {{"channel.prj", appended("ST_MAPPING_TABLE ditch.cmt\n")}}, "ditch.cmt",
            "stream mapping table", "TORVA_STREAM_INDEX_MAP_TABLES\nNUM_LINKS 1\n");
    cr_file("nested", "parent.prj",
            {{"parent.prj", set_card("XYBDYOUTPUT_MASK", "")},
             {"parent.prj", replaced("XYBDYOUTPUT_MASK\n", "XYBDYOUTPUT_PTS pts.txt\n")}},
            "pts.txt", "xy output", "2\n205 15 1\n215 15 2\n");
    // The boundary the parent writes, read by the inset.
    const example_result parent = run_example_variant("nested", "parent.prj", {}, {"parent_ov.xy"});
    ASSERT_EQ(parent.status, 0) << parent.output;
    cr_file("nested", "inset.prj", {}, "parent_ov.xy", "xy boundary input", parent.files.at("parent_ov.xy"));
    // The KZ link/node table: its row count read "2\r1 1 1\r1 5 2" as one word.
    cr_file("channel", "channel.prj",
            {{"channel.prj", appended("KZ_FLUXES\nKZ_SEGMENT_MAP seg.map\nKZ_NODES_TO_SEGS segs.txt\n"
                                      "KZ_SEGMENT_FLUXES fluxes.out\n")},
             {"seg.map", whole("north: 30.00\nsouth: 0.00\neast: 50.00\nwest: 0.00\nrows: 3\ncols: 5\n"
                               "1 1 1 2 2\n1 1 1 2 2\n0 0 0 0 0\n")}},
            "segs.txt", "KZ link/node to segment", "2\n1 1 1\n1 5 2\n");
    // Radar grids: the first sets the grids' extent; it took its header as
    // one line.
    const std::string radar = "ncols 2\nnrows 2\nxllcorner 0.0\nyllcorner 0.0\ncellsize 50.0\n"
                              "NODATA_value -9999\n10.0 20.0\n-9999 30.0\n";
    const auto radar_pre = [](const char* second) {
        return whole(std::string("EVENT radar\nNRGAG FILES\nNRPDS 2\nRADAR 2000 1 1 12 0 radar.asc\n"
                                 "RADAR 2000 1 1 13 0 ") +
                     second + "\n");
    };
    cr_file("redist", "redist.prj",
            {{"redist.prj", set_card("PRECIP_FILE", "radar.pre")}, {"radar.pre", radar_pre("radar.asc")}},
            "radar.asc", "radar grid", radar);
    // The channel hotstart a storm wrote, read back by its restart: its
    // first line ran to the end of the file and was taken as cut short.
    const example_result storm =
        run_example_variant("hotstart", "storm.prj", {}, {"storm.dht", "storm.qht", "storm.ovh"});
    ASSERT_EQ(storm.status, 0) << storm.output;
    cr_file("hotstart", "restart.prj",
            {{"storm.ovh", whole(storm.files.at("storm.ovh"))}, {"storm.qht", whole(storm.files.at("storm.qht"))}},
            "storm.dht", "channel hotstart", storm.files.at("storm.dht"));
    // The snow band file is read a word at a time: the mark alone is refused.
    variants.push_back({"byte-order mark in bands.txt",
                        "snowmelt",
                        "snowmelt.prj",
                        {{"snowmelt.prj", appended("NWSRFS_ELEV_SNOW bands.txt\n")},
                         {"bands.txt", whole(bom + "Number_Bands: 1\nLower_Elevation Upper_Elevation MF_Min MF_Max "
                                                   "SCF FR_USE TIPM NMF FUA PLWHC\n0 9000 0.5 1.0 1.0 0.0 0.2 0.2 "
                                                   "0.18 0.05\n")}},
                        {bom_text("snow elevation-band", "bands.txt")}});
    expect_variants(variants);
    // An hourly grid is read when its hour comes, after the run has begun.
    expect_variant({"byte-order mark in an hourly grid",
                    "mountain",
                    "grids.prj",
                    {{"1998060101_Temp.asc", marked}},
                    {bom_text("hydrometeorological grid", "1998060101_Temp.asc")}},
                   refusal_checks{{}, {}, {}});
    // So is a later radar grid, when its interval comes.
    expect_variant({"CR line ends in a later radar grid",
                    "redist",
                    "redist.prj",
                    {{"redist.prj", set_card("PRECIP_FILE", "radar.pre")},
                     {"radar.pre", radar_pre("later.asc")},
                     {"radar.asc", whole(radar)},
                     {"later.asc", made_from(radar, cr_only)}},
                    {cr_text("radar grid", "later.asc")}},
                   refusal_checks{{}, {}, {}});
}
