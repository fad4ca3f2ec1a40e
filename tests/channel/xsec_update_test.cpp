// Bed change of an erodible break-point section: a V section 20 m wide and
// 10 m deep on a 100 m link. Its lowest point moves by the full change, so
// the bed moves by the volume over the section's width at the bed times
// the spacing; erosion stops at the run's floor.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "channel/channel_steps.h"
#include "core/error_state.h"
#include "core/model_state.h"

namespace
{

struct XsecUpdate : testing::Test {
    std::unique_ptr<model_state> s;

    void SetUp() override
    {
        error_state_clear();
        s = std::make_unique<model_state>();
        s->num_links = 1;
        s->ltype.assign(1, 8 | 2);
        s->nx.assign(1, 1);
        s->bplink.assign(1, 1);
        s->table_num.assign(1, 1, 1);
        s->numpairs.assign(1, 3);
        s->numhts.assign(1, 10);
        s->ht_spc.assign(1, 1.0);
        s->xp.assign(10, 1, 0.0);
        for (int n = 1; n <= 10; ++n)
            s->xp[n][1] = 2.0 * n * std::sqrt(2.0);
        s->link_dx.assign(1, 100.0);
        s->inv_mannings_n.assign(1, 1.0 / 0.035);
        s->xbp_lnn.assign(1, 1, 3, 0.0);
        s->ybp_lnn.assign(1, 1, 3, 0.0);
        const double x[] = {0.0, 10.0, 20.0}, y[] = {10.0, 0.0, 10.0};
        for (int k = 1; k <= 3; ++k) {
            s->xbp_lnn[1][1][k] = x[k - 1];
            s->ybp_lnn[1][1][k] = y[k - 1];
        }
        s->max_yp.assign(1, 1, 10.0);
        s->bel.assign(1, 1, 0.0);
        s->max_eros.assign(1, 1, 0.2);
        s->ch_sand_vol.assign(1, 1, 1, 0.0);
        s->ch_sand_vol0.assign(1, 1, 100.0);
        s->sed_porosity = 0.4;
    }
    void TearDown() override { error_state_clear(); }

    // Sand on the bed now (slot 0 of the node's class array).
    void sand(double v) { s->ch_sand_vol[1][1][0] = v; }
};

} // namespace

TEST_F(XsecUpdate, DepositionRaisesTheBedByTheVolumeOverTheSection)
{
    sand(160.0); // 60 m3 of sand, 100 m3 of bed with porosity 0.4
    xsec_update(*s);
    ASSERT_FALSE(error_state.raised);
    // A raise dz fills a triangle of 10 dz m2 over 100 m: 100 m3 gives 0.1 m.
    EXPECT_NEAR(s->new_bel[1][1], 0.1, 0.1 * 1e-5);
    // Without ADJUST_CHANNEL_BED the section and the bed stay.
    EXPECT_EQ(s->bel[1][1], 0.0);
    EXPECT_EQ(s->ybp_lnn[1][1][2], 0.0);
}

TEST_F(XsecUpdate, ErosionStopsAtTheFloorOfTheRunsFirstUpdate)
{
    sand(40.0); // 100 m3 eroded would lower the bed by 0.1 m
    xsec_update(*s);
    EXPECT_NEAR(s->new_bel[1][1], -0.1, 1e-6);
    sand(-200.0); // 500 m3 more: 0.5 m, floor at 0.2 m below the bed
    xsec_update(*s);
    EXPECT_DOUBLE_EQ(s->new_bel[1][1], -0.2);
    // At the floor an eroding node is left alone, a depositing one is not.
    xsec_update(*s);
    EXPECT_DOUBLE_EQ(s->new_bel[1][1], -0.2);
    sand(160.0);
    xsec_update(*s);
    EXPECT_GT(s->new_bel[1][1], -0.2);
}

// With ADJUST_CHANNEL_BED the section's points are the bed: an erosion
// past the floor lowers them to the floor with the bed, whose elevation the
// section's lowest point gives (they fell 0.833 m, the bed 0.2 m).
TEST_F(XsecUpdate, KeptSectionStopsAtTheFloorWithItsBed)
{
    s->sed.adjust_channel_bed = true;
    for (auto* table : {&s->xarea, &s->xtw, &s->xk})
        table->assign(10, 1, 0.0);
    sand(-400.0); // 833 m3 eroded: 0.833 m, floor at 0.2 m below the bed
    xsec_update(*s);
    ASSERT_FALSE(error_state.raised);
    EXPECT_DOUBLE_EQ(s->bel[1][1], -0.2);
    EXPECT_DOUBLE_EQ(s->ybp_lnn[1][1][2], -0.2);
    EXPECT_EQ(s->ybp_lnn[1][1][1], 10.0);
    EXPECT_EQ(s->ybp_lnn[1][1][3], 10.0);
}

TEST_F(XsecUpdate, UnchangedSandLeavesTheNodeAlone)
{
    sand(100.0);
    xsec_update(*s);
    EXPECT_EQ(s->new_bel[1][1], 0.0);
}

// Each event end moves the bed by the sand of that event: an update with
// no sand gained or lost since the last one leaves the bed where it is
// (it moved the bed by the whole change since the run's start again).
TEST_F(XsecUpdate, AnEventsChangeIsAppliedOnce)
{
    for (const bool adjust : {false, true}) {
        SetUp();
        s->sed.adjust_channel_bed = adjust;
        for (auto* table : {&s->xarea, &s->xtw, &s->xk})
            table->assign(10, 1, 0.0);
        sand(70.0); // 50 m3 eroded: 0.05 m
        xsec_update(*s);
        EXPECT_NEAR(s->new_bel[1][1], -0.05, 1e-6) << (adjust ? "adjusted" : "computed only");
        xsec_update(*s);
        EXPECT_NEAR(s->new_bel[1][1], -0.05, 1e-6) << (adjust ? "adjusted" : "computed only");
        sand(100.0); // the 50 m3 laid back
        xsec_update(*s);
        EXPECT_NEAR(s->new_bel[1][1], 0.0, 1e-6) << (adjust ? "adjusted" : "computed only");
        ASSERT_FALSE(error_state.raised);
    }
}

TEST_F(XsecUpdate, AChangeDeeperThanTheSectionIsCutToItsDepth)
{
    s->max_eros[1][1] = 50.0;
    sand(100000.0); // far more deposit than the section holds
    testing::internal::CaptureStdout();
    xsec_update(*s);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(
        out.find("In xsec_update - 3\nIt is impossible that change of stream bed elevation is greater than "
                 "maximum channel depth\nSetting the change in stream bed elevation equal to the depth of "
                 "the channel\n"),
        std::string::npos)
        << out;
    EXPECT_FALSE(error_state.raised);
    EXPECT_NEAR(s->new_bel[1][1], 10.0, 1e-4);
}

// A deposit on a section with points just above its thalweg: the 7 points
// of a 2 m channel 0.5 m deep on a 10 m spacing, 3 m3 of bed laid down.
// The lowest points rise the most, but none ends above a point that stood
// higher: the thalweg, lifted by the whole change, stood 3.8 cm above the
// points beside it (0.278 m against 0.240) in a heap the sand cannot make.
// Now the three low points settle level, and the area between the two
// profiles times the spacing is the deposit.
TEST_F(XsecUpdate, ADepositKeepsTheOrderOfTheSectionsPoints)
{
    const double x[] = {0.0, 1.0 / 3.0, 2.0 / 3.0, 1.0, 4.0 / 3.0, 5.0 / 3.0, 2.0};
    const double y[] = {0.5, 1.0 / 6.0, 0.14 / 3.0, 0.0, 0.14 / 3.0, 1.0 / 6.0, 0.5};
    const int m = 7;
    s->sed.adjust_channel_bed = true;
    s->numpairs[1] = m;
    s->ht_spc[1] = 0.05;
    s->xbp_lnn.assign(1, 1, m, 0.0);
    s->ybp_lnn.assign(1, 1, m, 0.0);
    for (int k = 1; k <= m; ++k) {
        s->xbp_lnn[1][1][k] = x[k - 1];
        s->ybp_lnn[1][1][k] = y[k - 1];
    }
    s->max_yp[1][1] = 0.5;
    s->link_dx[1] = 10.0;
    for (int n = 1; n <= 10; ++n)
        s->xp[n][1] = 0.4 + 0.32 * n;
    for (auto* table : {&s->xarea, &s->xtw, &s->xk})
        table->assign(10, 1, 0.0);
    sand(101.8); // 1.8 m3 of sand, 3 m3 of bed with porosity 0.4
    xsec_update(*s);
    ASSERT_FALSE(error_state.raised);
    double laid = 0.0, lowest = 1.0;
    for (int k = 1; k <= m; ++k) {
        const double yk = s->ybp_lnn[1][1][k];
        EXPECT_GE(yk, y[k - 1]) << "point " << k;
        lowest = std::min(lowest, yk);
        for (int j = 1; j <= m; ++j)
            if (y[j - 1] > y[k - 1]) {
                EXPECT_GE(s->ybp_lnn[1][1][j], yk) << "point " << j << " stood above point " << k;
            }
        if (k > 1)
            laid += ((yk - y[k - 1]) + (s->ybp_lnn[1][1][k - 1] - y[k - 2])) * (x[k - 1] - x[k - 2]) / 2.0;
    }
    EXPECT_NEAR(laid * 10.0, 3.0, 3.0 * 1e-5);
    EXPECT_DOUBLE_EQ(s->ybp_lnn[1][1][3], s->ybp_lnn[1][1][4]);
    EXPECT_DOUBLE_EQ(s->ybp_lnn[1][1][5], s->ybp_lnn[1][1][4]);
    EXPECT_GT(lowest, 0.14 / 3.0); // the deposit covers the low points
    EXPECT_DOUBLE_EQ(s->bel[1][1], lowest);
}

// A section whose lowest point is its first, against the wall at its first
// station, erodes as its mirror image does: 100 m3 off a one-sided V 10 m
// deep and 20 m wide lowers the bed point by 0.1 m (the area 10 dz m2 over
// 100 m), the point halfway up by 0.05 m. The first point never moved, so
// the bed of the first stayed put while its mirror's fell 0.1 m.
TEST_F(XsecUpdate, ASectionErodesAsItsMirrorImage)
{
    const double rising[] = {0.0, 5.0, 10.0}, falling[] = {10.0, 5.0, 0.0};
    for (const double* y : {rising, falling}) {
        SetUp();
        s->sed.adjust_channel_bed = true;
        for (auto* table : {&s->xarea, &s->xtw, &s->xk})
            table->assign(10, 1, 0.0);
        for (int k = 1; k <= 3; ++k)
            s->ybp_lnn[1][1][k] = y[k - 1];
        sand(40.0); // 100 m3 eroded
        xsec_update(*s);
        ASSERT_FALSE(error_state.raised);
        const bool first_low = y == rising;
        EXPECT_NEAR(s->new_bel[1][1], -0.1, 1e-5) << (first_low ? "bed first" : "bed last");
        EXPECT_NEAR(s->ybp_lnn[1][1][first_low ? 1 : 3], -0.1, 1e-5);
        EXPECT_NEAR(s->ybp_lnn[1][1][2], 4.95, 1e-5);
        EXPECT_EQ(s->ybp_lnn[1][1][first_low ? 3 : 1], 10.0);
    }
}
