// Structure links on a loaded network: the elements follow their series,
// the flow is limited by the water it draws from, a dry structure passes
// nothing, and elements and links the routing cannot evaluate are refused.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>

#include "channel/chan_routing.h"
#include "channel/channel_fixture.h"
#include "channel/channel_services.h"
#include "channel/channel_steps.h"
#include "channel/hydraulic_structures.h"
#include "channel/routed_nodes.h"
#include "core/error_state.h"
#include "core/julian.h"
#include "core/model_state.h"

using namespace torva_test;

namespace
{

// Link 1 (a trapezoid, four points 10 m apart, bed 100 m), structure link 2
// holding `elements`, link 3 (a trapezoid, bed 99 m) to the outlet.
std::string structure_network(const std::string& elements, int count = 1)
{
    std::string t = "TORVA_CHAN\nALPHA 1\nBETA 1\nTHETA 0.5\nLINKS 3\nMAXNODES 4\n"
                    "CONNECT 1 2 0\nCONNECT 2 3 1 1\nCONNECT 3 0 1 2\n";
    for (int l : {1, 3}) {
        const double bed = l == 1 ? 100.0 : 99.0;
        t += "LINK " + std::to_string(l) + "\nTRAPEZOID\nMANNINGS_N 0.03\nDX 10\nNODES 4\n";
        for (int k = 1; k <= 4; ++k) {
            t += "NODE " + std::to_string(k) + "\nELEV " + std::to_string(bed - 0.01 * (k - 1)) + "\n";
            if (k == 1)
                t += "XSEC\nBOTTOM_WIDTH 2\nSIDE_SLOPE 1\nBANKFULL_DEPTH 3\n";
        }
        if (l == 1)
            t += "LINK 2\nSTRUCTURE\nNUMSTRUCTS " + std::to_string(count) + "\n" + elements;
    }
    return t;
}

const char* gst = "GRIDSTREAMFILE\nSTREAMCELLS 1\nCELLIJ 2 2\nNUMNODES 1\nLINKNODE 1 1 1.0\n";

struct StructureLink : ChannelProject {
    bool load_structure(const std::string& elements, int count = 1)
    {
        file("es.txt", "TORVA_ES\nstage_q\n100 0\n101 2\n102 6\nEND_ES\n");
        if (!load_network(structure_network(elements, count), gst))
            return false;
        init_channel_state(*s);
        return error_state.raised == 0;
    }
    // Levels on both sides (deep water on each), then the link's flow.
    double flow(double up, double down, double dt = 1.0)
    {
        model_state& m = *s;
        const int n = m.nx[1];
        m.chan_depth[n][1] = up - m.bel[n][1];
        m.chan_depth[1][3] = down - m.bel[1][3];
        m.area[n][1] = m.area[1][3] = 10.0;
        return structure_link_flow(m, 2, dt);
    }
};

} // namespace

TEST_F(StructureLink, SeriesElementsFollowTheirSeries)
{
    ASSERT_TRUE(load_structure("STRUCTTYPE RATING_CURVE stage_q\n")) << out;
    EXPECT_DOUBLE_EQ(flow(100.5, 99.0), 1.0); // linear
    EXPECT_DOUBLE_EQ(flow(101.5, 99.0), 4.0);
    ASSERT_TRUE(load_structure("STRUCTTYPE RULE_CURVE stage_q\n")) << out;
    EXPECT_DOUBLE_EQ(flow(100.5, 99.0), 0.0); // stepwise: the interval's left end
    EXPECT_DOUBLE_EQ(flow(101.5, 99.0), 2.0);
    ASSERT_TRUE(load_structure("STRUCTTYPE SCHEDULED_RELEASE release\n")) << out;
    s->current_time = julian_date(2000, 1, 1, 12, 0, 0.0);
    EXPECT_DOUBLE_EQ(flow(100.5, 99.0), 1.5); // in time: 1.0 at midnight, 2.0 a day later
    // Elements add up.
    ASSERT_TRUE(load_structure("STRUCTTYPE RATING_CURVE stage_q\nSTRUCTTYPE RULE_CURVE stage_q\n", 2)) << out;
    EXPECT_DOUBLE_EQ(flow(101.5, 99.0), 6.0);
}

TEST_F(StructureLink, LimitedByTheWaterItDrawsFromAndDryPassesNothing)
{
    ASSERT_TRUE(load_structure("STRUCTTYPE RATING_CURVE stage_q\n")) << out;
    model_state& m = *s;
    EXPECT_DOUBLE_EQ(flow(101.5, 99.0, 100.0), 10.0 * 10.0 / 100.0); // 100 m3 upstream over 100 s
    m.chan_depth[m.nx[1]][1] = 0.0;
    m.chan_depth[1][3] = 0.0;
    EXPECT_EQ(structure_link_flow(m, 2, 1.0), 0.0);
    // A weir drawing back from a downstream node that holds 5 m3.
    ASSERT_TRUE(load_structure("STRUCTTYPE WEIR\nCREST_LENGTH 2\nCREST_LOW_ELEV 100.2\n"
                               "DISCHARGE_COEFF_FORWARD 0.6\nDISCHARGE_COEFF_REVERSE 0.6\n"))
        << out;
    const int n = s->nx[1];
    s->chan_depth[n][1] = 0.0;
    s->chan_depth[1][3] = 2.0;
    s->area[n][1] = 0.0;
    s->area[1][3] = 0.5;
    EXPECT_DOUBLE_EQ(structure_link_flow(*s, 2, 10.0), -0.5);
}

// Values a weir or culvert works on and its cards left out are 0, which the
// run takes but names: a crest or inlet at 0 m, no forward or reverse
// coefficient, a barrel without friction.
TEST_F(StructureLink, ValuesLeftAtZeroAreNamed)
{
    const std::string where = "Warning: channel input file c.chn, line 30: structure element 1 of link 2 is a ";
    ASSERT_TRUE(load_structure("STRUCTTYPE WEIR\nCREST_LENGTH 2\n")) << out;
    EXPECT_TRUE(printed(where + "weir with no CREST_LOW_ELEV card: its crest lies at 0 m.\n")) << out;
    EXPECT_TRUE(printed(where + "weir with no DISCHARGE_COEFF_FORWARD card: it passes no water downstream.\n"))
        << out;
    EXPECT_EQ(flow(101.0, 99.0), 0.0); // no coefficient: nothing passes
    // A weir with its forward coefficient alone holds back the water below
    // it standing higher, as a flap gate: named, as it was not.
    ASSERT_TRUE(load_structure("STRUCTTYPE WEIR\nCREST_LENGTH 2\nCREST_LOW_ELEV 98.5\n"
                               "DISCHARGE_COEFF_FORWARD 0.6\n"))
        << out;
    EXPECT_TRUE(printed(where + "weir with no DISCHARGE_COEFF_REVERSE card: no water flows back through it.\n"))
        << out;
    EXPECT_EQ(flow(99.0, 101.0), 0.0);
    EXPECT_GT(flow(101.0, 99.0), 0.0);
    ASSERT_TRUE(load_structure("STRUCTTYPE ROUND_CULVERT\nDIAMETER 1\nLENGTH 10\nDOWNINVERT 99\n")) << out;
    EXPECT_TRUE(printed(where + "culvert with no UPINVERT card: its inlet invert lies at 0 m.\n")) << out;
    // Without its inlet coefficient a culvert under inlet control passed
    // nothing and nothing was said (a 0.5 m pipe below the structure
    // example's pond held all 600 m3 of the inflow, status 0).
    EXPECT_TRUE(printed(where + "culvert with no INLET_DISCH_COEFF card: it passes no water downstream but as a "
                                "long mild barrel (LENGTH over 40 rises, slope below 0.01), whose friction sets "
                                "its flow.\n"))
        << out;
    EXPECT_TRUE(printed(where + "culvert with no REV_FLOW_DISCH_COEFF card: no water flows back through it but "
                                "as a long mild barrel, whose friction sets its flow.\n"))
        << out;
    EXPECT_TRUE(printed(where + "culvert with no ROUGH_COEFF card: its barrel has no friction.\n")) << out;
    EXPECT_EQ(flow(101.0, 99.0), 0.0);
    // Given, nothing is said: a weir of 2 m at 100.2 m with C 0.6 under a
    // free head of 0.8 m passes 0.6 x 2/3 x 2 x sqrt(19.62 x 0.8^3 / 3).
    ASSERT_TRUE(load_structure("STRUCTTYPE WEIR\nCREST_LENGTH 2\nCREST_LOW_ELEV 100.2\n"
                               "DISCHARGE_COEFF_FORWARD 0.6\nDISCHARGE_COEFF_REVERSE 0.6\n"))
        << out;
    EXPECT_FALSE(printed("Warning: channel input file")) << out;
    EXPECT_NEAR(flow(101.0, 99.0), 1.46391, 5e-6);
    // The ends of the coefficients' range: 1 passes the frictionless flow
    // of the head, 0 none that way (a flap gate).
    ASSERT_TRUE(load_structure("STRUCTTYPE WEIR\nCREST_LENGTH 2\nCREST_LOW_ELEV 100.2\n"
                               "DISCHARGE_COEFF_FORWARD 1\nDISCHARGE_COEFF_REVERSE 0\n"))
        << out;
    EXPECT_NEAR(flow(101.0, 99.0), 1.46391 / 0.6, 1e-5);
    EXPECT_EQ(flow(99.0, 101.0), 0.0);
}

// A round barrel's rise is its DIAMETER: a HEIGHT given on it (or a second
// size by another name) is named with its line, as it was taken without a
// word, and the barrel passes what it passes without it. A box uses it.
TEST_F(StructureLink, ARoundCulvertsHeightIsNamedAndNotUsed)
{
    const std::string culvert = "STRUCTTYPE ROUND_CULVERT\nDIAMETER 1\nLENGTH 10\nUPINVERT 100\nDOWNINVERT 99.9\n"
                                "ROUGH_COEFF 0.013\nINLET_DISCH_COEFF 0.6\nREV_FLOW_DISCH_COEFF 0.6\n";
    ASSERT_TRUE(load_structure(culvert)) << out;
    EXPECT_FALSE(printed("Warning: channel input file")) << out;
    const double without = flow(101.0, 99.0);
    EXPECT_GT(without, 0.0);
    for (const char* card : {"HEIGHT 2.5\n", "B_VALUE 2.5\n"}) {
        ASSERT_TRUE(load_structure(culvert + card)) << out;
        EXPECT_TRUE(printed(std::string("Warning: channel input file c.chn, line 38: structure element 1 of link "
                                        "2 is a round culvert, whose rise is its DIAMETER: its ") +
                            std::string(card).substr(0, std::string(card).find(' ')) + " is not used.\n"))
            << out;
        EXPECT_DOUBLE_EQ(flow(101.0, 99.0), without) << card;
    }
    std::string box = culvert;
    box.replace(box.find("ROUND"), 5, "RECT");
    ASSERT_TRUE(load_structure(box + "HEIGHT 1\n")) << out;
    EXPECT_FALSE(printed("Warning: channel input file")) << out;
}

// A DOWNINVERT card holds whatever its value, 0 m and below included; a
// culvert without one has its outlet LENGTH x SLOPE below its inlet.
TEST_F(StructureLink, ADownInvertCardIsTheOutletInvertAtAnyLevel)
{
    const std::string culvert = "STRUCTTYPE ROUND_CULVERT\nDIAMETER 1\nLENGTH 10\nUPINVERT 100\nSLOPE 0.01\n";
    for (const auto& c : {std::pair<std::string, double>{"DOWNINVERT -0.5\n", -0.5},
                          {"DOWNINVERT 0\n", 0.0},
                          {"", 99.9}}) {
        ASSERT_TRUE(load_structure(culvert + c.first)) << out;
        EXPECT_DOUBLE_EQ(culvert_outlet_invert(s->chan_structures[1]), c.second) << c.first;
    }
}

TEST_F(StructureLink, ElementsAndLinksTheRoutingCannotEvaluateAreRefused)
{
    const std::string culvert = "STRUCTTYPE ROUND_CULVERT\nDIAMETER 1\nUPINVERT 100\nDOWNINVERT 99\n";
    struct refusal {
        std::string elements;
        const char* message;
        const char* reported = "";
    } cases[] = {
        {"STRUCTTYPE OVAL_CULVERT\nA_VALUE 1\nB_VALUE 1\nLENGTH 10\n",
         "Error in the channel input file c.chn, line 30: structure element 1 of link 2 is an OVAL_CULVERT.\n",
         "arch culverts not yet supported in subroutine crit_calc() \n"},
        {culvert, "c.chn, line 30: structure element 1 of link 2 is a culvert whose LENGTH is below 1e-4 m.\n"},
        // A coefficient above 1 passes more than the frictionless flow of
        // the head (6 for 0.6 passed ten times the water; the English-unit
        // weir coefficient 3.33 passed three times a weir's): refused at its
        // card, for weirs and sag weirs as for culverts.
        {culvert + "LENGTH 10\nINLET_DISCH_COEFF 6\n",
         "Error in the channel input file c.chn, line 35, card INLET_DISCH_COEFF (link 2): value 1 \"6\" is out "
         "of range (allowed 0 to 1).\n"},
        {culvert + "LENGTH 10\nINLET_DISCH_COEFF 0.6\nREV_FLOW_DISCH_COEFF 1.2\n",
         "Error in the channel input file c.chn, line 36, card REV_FLOW_DISCH_COEFF (link 2): value 1 \"1.2\" is "
         "out of range (allowed 0 to 1).\n"},
        {"STRUCTTYPE WEIR\nCREST_LENGTH 2\nCREST_LOW_ELEV 100.2\nDISCHARGE_COEFF_FORWARD 3.33\n",
         "Error in the channel input file c.chn, line 33, card DISCHARGE_COEFF_FORWARD (link 2): value 1 \"3.33\" "
         "is out of range (allowed 0 to 1).\n"},
        {"STRUCTTYPE SAG_WEIR\nCREST_LENGTH 5\nSTEEP_SLOPE -0.5\nSHALLOW_SLOPE 0.1\nDISCHARGE_COEFF_REVERSE 1.0001\n",
         "Error in the channel input file c.chn, line 34, card DISCHARGE_COEFF_REVERSE (link 2): value 1 "
         "\"1.0001\" is out of range (allowed 0 to 1).\n"},
        {"STRUCTTYPE WEIR\nCREST_LENGTH 2\nCREST_LOW_ELEV 100.2\nDISCHARGE_COEFF_FORWARD -0.6\n",
         "Error in the channel input file c.chn, line 33, card DISCHARGE_COEFF_FORWARD (link 2): value 1 \"-0.6\" "
         "is out of range (allowed 0 to 1).\n"},
        // A barrel without friction: Manning's n above 0, as for a link.
        {culvert + "LENGTH 10\nROUGH_COEFF 0\n",
         "Error in the channel input file c.chn, line 35, card ROUGH_COEFF (link 2): value 1 \"0\" is out of "
         "range (allowed above 0).\n"},
        {"STRUCTTYPE SAG_WEIR\nCREST_LENGTH 5\nSTEEP_SLOPE 0.1\nSHALLOW_SLOPE 0.1\n",
         "c.chn, line 30: structure element 1 of link 2 is a sag weir that needs a positive CREST_LENGTH and "
         "a STEEP_SLOPE below its SHALLOW_SLOPE.\n"},
    };
    for (const refusal& c : cases) {
        EXPECT_FALSE(load_structure(c.elements));
        EXPECT_TRUE(printed(c.message)) << out;
        EXPECT_TRUE(printed(c.reported)) << out;
    }
    // A structure link at the outlet (the last link) has no downstream
    // level: the blocks of links 2 and 3 swap, the chain 1, 2, 3 stays.
    std::string net = edited(structure_network(culvert + "LENGTH 10\n"), "LINK 2\nSTRUCTURE", "LINK 9\nSTRUCTURE");
    net = edited(net, "LINK 3\n", "LINK 2\n");
    net = edited(net, "LINK 9\n", "LINK 3\n");
    ASSERT_TRUE(load_network(net, gst)) << out;
    testing::internal::CaptureStdout();
    init_channel_state(*s);
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(error_state.raised, 1);
    EXPECT_NE(
        said.find(
            "Error: structure link 3 is the outlet link; a structure link needs a channel link or a lake "
            "downstream.\nError in the channel input file c.chn: see the CONNECT card of structure link 3.\n"),
        std::string::npos)
        << said;
    // A structure at the head of the network has no water level above it.
    error_state = error_rec();
    ASSERT_TRUE(load_network(edited(structure_network(culvert + "LENGTH 10\n"),
                                    "CONNECT 1 2 0\nCONNECT 2 3 1 1\nCONNECT 3 0 1 2\n",
                                    "CONNECT 1 3 0\nCONNECT 2 3 0\nCONNECT 3 0 2 1 2\n"),
                             gst))
        << out;
    testing::internal::CaptureStdout();
    init_channel_state(*s);
    const std::string head = testing::internal::GetCapturedStdout();
    EXPECT_EQ(error_state.raised, 1);
    EXPECT_NE(head.find("Error: structure link 2 has 0 upstream links; a structure link takes the water of "
                        "exactly one link.\nError in the channel input file c.chn: see the CONNECT card of "
                        "structure link 2.\n"),
              std::string::npos)
        << head;
}

// The structure numbered below the link that feeds it (weir link 1 between
// link 2 upstream and link 3): the feeding link's last node passes on the
// weir's discharge of the same evaluation, and the water routed through
// the three links is all accounted for.
TEST_F(ChannelProject, StructureNumberedBelowItsFeedingLinkPassesItsOwnDischarge)
{
    std::string net = structure_network("STRUCTTYPE WEIR\nCREST_LENGTH 2\nCREST_LOW_ELEV 100.2\n"
                                        "DISCHARGE_COEFF_FORWARD 0.6\nDISCHARGE_COEFF_REVERSE 0.6\n");
    net = edited(net, "CONNECT 1 2 0\nCONNECT 2 3 1 1\nCONNECT 3 0 1 2\n",
                 "CONNECT 2 1 0\nCONNECT 1 3 1 2\nCONNECT 3 0 1 1\n");
    net = edited(net, "LINK 1\nTRAPEZOID", "LINK 2\nTRAPEZOID");
    net = edited(net, "LINK 2\nSTRUCTURE", "LINK 1\nSTRUCTURE");
    ASSERT_TRUE(load_network(net, "GRIDSTREAMFILE\nSTREAMCELLS 1\nCELLIJ 2 2\nNUMNODES 1\nLINKNODE 2 1 1.0\n",
                             "FIRST_ORDER_CHAN_Q 0.5\n"))
        << out;
    model_state& m = *s;
    init_channel_state(m);
    ASSERT_EQ(error_state.raised, 0);
    ASSERT_TRUE(m.ltype[1] & 64);
    const int n = m.nx[2];
    // Water above the crest behind the weir, none below it.
    m.chan_depth[n][2] = 0.6;
    m.yp[n][2] = m.bel[n][2] + 0.6;
    ex_section(m, 2);
    dnode_mat q;
    q.assign(m.node_dim, m.link_dim, 0.0);
    ASSERT_EQ(chan_link_flows(m, q, 1.0), 0);
    EXPECT_GT(q[1][1], 0.0);
    EXPECT_DOUBLE_EQ(q[n][2], q[1][1]);

    for (int l : {2, 3})
        for (int k = 1; k <= m.nx[l]; ++k)
            m.area[k][l] = 0.0;
    ex_section(m, 1);
    const double start = channel_water_volume(m, false);
    double outlet = 0.0;
    for (int k = 0; k < 60; ++k) {
        route_volumes v;
        ASSERT_EQ(ex_flow_route(m, 60.0, v), 0);
        outlet += v.outlet;
    }
    const double in = 0.5 * 3600.0;
    EXPECT_GT(outlet, 0.0);
    EXPECT_NEAR(channel_water_volume(m, false) + outlet, start + in, 1e-9 * in);
}

// A lake below the structure, or a channel link a lake has taken, stands at
// the lake's stage: a weir (crest 100.2 m, 2 m, coefficient 0.6) under a lake
// at 100.5 m with the channel above dry flows back at
// 0.6 x 2/3 x 2 x sqrt(19.62 x 0.3^3 / 3) = 0.3361 m3/s, no more than the
// lake holds. The structure used to read the taken node's empty stage (its
// bed) and passed nothing.
TEST_F(StructureLink, ALakeBelowStandsAtItsStageAndFlowsBack)
{
    ASSERT_TRUE(load_structure("STRUCTTYPE WEIR\nCREST_LENGTH 2\nCREST_LOW_ELEV 100.2\n"
                               "DISCHARGE_COEFF_FORWARD 0.6\nDISCHARGE_COEFF_REVERSE 0.6\n"))
        << out;
    model_state& m = *s;
    m.num_lakes = 1;
    for (dvec* v : {&m.lake_elev, &m.lake_volume, &m.prevlake_volume})
        v->assign(1, 0.0);
    m.lake2link.assign(m.num_links, 0);
    m.ltype[3] |= 128; // link 3 taken by lake 1
    m.lake2link[3] = 1;
    m.lake_elev[1] = 100.5;
    m.lake_volume[1] = m.prevlake_volume[1] = 50.0; // the stage of this volume
    const int n = m.nx[1];
    m.chan_depth[n][1] = m.area[n][1] = 0.0;
    m.chan_depth[1][3] = m.area[1][3] = 0.0;
    const double back = -0.6 * 2.0 / 3.0 * 2.0 * std::sqrt(19.62 * 0.027 / 3.0);
    EXPECT_NEAR(structure_link_flow(m, 2, 1.0), back, 1e-12);
    EXPECT_NEAR(back, -0.3361, 1e-4);
    // No more than the lake holds: 5 m3 over 100 s.
    m.lake_volume[1] = m.prevlake_volume[1] = 5.0;
    EXPECT_DOUBLE_EQ(structure_link_flow(m, 2, 100.0), -0.05);
    // An empty lake and a dry channel pass nothing.
    m.lake_volume[1] = m.prevlake_volume[1] = 0.0;
    EXPECT_EQ(structure_link_flow(m, 2, 1.0), 0.0);
}
