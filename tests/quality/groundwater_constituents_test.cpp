// Constituents where the aquifer meets the soil and the streams:
// examples/groundwater (a gaining and losing stream over an aquifer) with a
// tracer of 5,000 mg/L in the rain and 100 mg/L in the ground water, carried
// over the land, in the channel and in the soil column.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "quality/summary_text.h"
#include "support/example_variant.h"
#include "support/test_support.h"

using namespace torva_test;
using summary_text::section;
using summary_text::value;

namespace
{

const char* const tracer_table = "TORVA_INDEX_MAP_TABLES\n"
                                 "INDEX_MAP tracer.idx \"Plane\"\n"
                                 "CONTAMINANT_TRANSPORT\n"
                                 "NUM_CONTAM 1\n"
                                 "\"Tracer\" \"Plane\" \"tracer\"\n"
                                 "PRECIP_CONC 5000\n"
                                 "PARTITION 0\n"
                                 "NUM_IDS 1\n"
                                 "ID\n"
                                 "     1                                                                      "
                                 "          1 0 0.5 2 100 0 0 0\n";

const char* const tracer_index = "north: 30.00\nsouth: 0.00\neast: 50.00\nwest: 0.00\nrows: 3\ncols: 5\n"
                                 "1 1 1 1 1\n1 1 1 1 1\n1 1 1 1 1\n";

// The water table 2 cm below the ground of every cell (gw.ele less 0.02 m).
const char* const shallow_table = "north: 30.00\nsouth: 0.00\neast: 50.00\nwest: 0.00\nrows: 3\ncols: 5\n"
                                  "100.18 100.13 100.08 100.03 99.98\n"
                                  "100.08 100.03 99.98 99.93 99.88\n"
                                  "99.98 99.93 99.88 99.83 99.78\n";

} // namespace

// Over a shallow table the soil column takes the tracer up from the ground
// water while the stream gains it from the aquifer. The soil's gain was
// booked also as the streams' groundwater flux, so the global balance
// counted it twice: 1.16 kg, a 0.50 percent error, exit 0.
TEST(GroundwaterConstituents, SoilAndStreamsGainingFromTheAquiferAreEachCountedOnce)
{
    const example_result r = run_example_variant(
        "groundwater", "gw.prj",
        {{"gw.prj", replaced("WATER_TABLE        gw_wt.map", "WATER_TABLE        shallow.map")},
         {"gw.prj", appended("MAPPING_TABLE tracer.cmt\nOV_CON_TRANS\nCHAN_CON_TRANS\nSOIL_CON_TRANS\n")},
         {"shallow.map", whole(shallow_table)},
         {"tracer.cmt", whole(tracer_table)},
         {"tracer.idx", whole(tracer_index)}},
        {"gw.sum"});
    ASSERT_EQ(r.status, 0) << r.output.substr(r.output.size() > 3000 ? r.output.size() - 3000 : 0);
    const std::string& sum = r.files.at("gw.sum");
    const std::string soil = section(sum, "Soil Contaminant Transport Summary for Tracer");
    const std::string chan = section(sum, "Channel Contaminant Transport Summary for Tracer");
    const std::string global = section(sum, "Contaminant Transport Global Summary for Contaminant");
    const double from_table = value(soil, "Mass seepage from water table");
    const double to_stream = value(chan, "Groundwater net mass gain(+)/loss(-)");
    ASSERT_GT(from_table, 0.5) << soil;
    ASSERT_GT(to_stream, 1.0) << chan;
    EXPECT_DOUBLE_EQ(value(global, "Flux from GW to streams"), to_stream) << global;
    EXPECT_DOUBLE_EQ(value(global, "Soil mass in from groundwater"), from_table) << global;
    EXPECT_LT(std::fabs(value(global, "Contam mass balance error")), 0.001) << global;
}
