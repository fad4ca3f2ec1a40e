// Pipe sections against closed forms: areas, widths and perimeters, the
// critical depth (Q^2 T = g A^3) and the normal depth (Manning).
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "channel/superlink_geometry.h"

namespace
{

constexpr double pi = 3.14159265358979;

double manning_q(int type, double D, double W, double n, double S, double y)
{
    section_geom g;
    superlink_section_geom(D, y, W, type, g);
    return g.area * std::pow(g.area / g.wet_per, 2.0 / 3.0) * std::sqrt(S) / n;
}

TEST(SuperlinkGeometry, CircleAndBoxMatchClosedForms)
{
    section_geom g;
    superlink_section_geom(2.0, 1.0, 0.0, 1, g); // half full
    EXPECT_NEAR(g.area, pi * 4.0 / 8.0, 1e-12);
    EXPECT_NEAR(g.top_width, 2.0, 1e-12);
    EXPECT_NEAR(g.wet_per, pi, 1e-12);
    superlink_section_geom(2.0, 2.5, 0.0, 1, g); // full: no top width
    EXPECT_DOUBLE_EQ(g.area, 3.1415926);
    EXPECT_DOUBLE_EQ(g.top_width, 0.0);
    EXPECT_DOUBLE_EQ(g.wet_per, 3.1415926 * 2.0);
    superlink_section_geom(2.0, -0.1, 0.0, 1, g);
    EXPECT_EQ(g.area + g.top_width + g.wet_per, 0.0);
    EXPECT_NEAR(superlink_section_area(1, 2.0, 0.0, 0.5), std::acos(0.5) - 0.5 * std::sin(std::acos(0.5)),
                1e-12);

    superlink_section_geom(1.0, 0.4, 3.0, 3, g);
    EXPECT_DOUBLE_EQ(g.area, 1.2);
    EXPECT_DOUBLE_EQ(g.top_width, 3.0);
    EXPECT_DOUBLE_EQ(g.wet_per, 3.8);
    superlink_section_geom(1.0, 1.0, 3.0, 3, g);
    EXPECT_DOUBLE_EQ(g.area, 3.0);
    EXPECT_DOUBLE_EQ(g.top_width, 0.0);
    EXPECT_DOUBLE_EQ(g.wet_per, 8.0);
    superlink_section_geom(1.0, -0.1, 3.0, 3, g); // negative depth: no area, width and perimeter W
    EXPECT_DOUBLE_EQ(g.area, 0.0);
    EXPECT_DOUBLE_EQ(g.top_width, 3.0);
    EXPECT_DOUBLE_EQ(g.wet_per, 3.0);
    EXPECT_DOUBLE_EQ(superlink_section_area(3, 1.0, 3.0, 0.4), 1.2);
    EXPECT_DOUBLE_EQ(superlink_section_area(2, 1.0, 3.0, 0.4), 0.0);

    // Arch at its full rise: the fitted area and top width.
    superlink_section_geom(1.0, 1.0, 2.0, 2, g);
    EXPECT_NEAR(g.area, (0.450552317 + 0.850625935 - 0.0265118802 - 0.48046422) * 2.0, 1e-12);
    section_geom unchanged{1.0, 2.0, 3.0};
    superlink_section_geom(1.0, 0.5, 1.0, 7, unchanged);
    EXPECT_EQ(unchanged.wet_per, 3.0);
}

TEST(SuperlinkGeometry, CriticalDepthMeetsTheCriticalFlowCondition)
{
    struct pipe {
        int type;
        double D, W, Q;
    };
    for (const pipe p : {pipe{1, 1.0, 0.0, 0.05}, pipe{1, 1.0, 0.0, 0.5}, pipe{1, 0.3, 0.0, 0.02},
                         pipe{1, 2.0, 0.0, 4.0}, pipe{3, 1.0, 2.0, 0.7}, pipe{3, 2.0, 1.5, 3.0}}) {
        double yc = -1.0;
        ASSERT_EQ(superlink_crit_calc(p.type, p.D, p.W, p.Q, yc), 0);
        section_geom g;
        superlink_section_geom(p.D, yc, p.W, p.type, g);
        EXPECT_NEAR(p.Q * p.Q * g.top_width / (gravity * std::pow(g.area, 3)), 1.0, 1e-6)
            << "type " << p.type << " D " << p.D << " Q " << p.Q;
    }
    double yc = 5.0;
    ASSERT_EQ(superlink_crit_calc(3, 1.0, 2.0, 0.0, yc), 0);
    EXPECT_EQ(yc, 0.0);
}

TEST(SuperlinkGeometry, NormalDepthMeetsManning)
{
    struct pipe {
        int type;
        double D, W, n, Q, S;
        double tol = 1e-6;
    };
    for (const pipe p :
         {pipe{1, 1.0, 0.0, 0.013, 0.3, 0.001}, pipe{1, 0.6, 0.0, 0.015, 0.05, 0.01},
          pipe{1, 1.5, 0.0, 0.012, 2.0, 0.002}, pipe{3, 1.0, 2.0, 0.013, 1.0, 0.001},
          pipe{3, 2.0, 3.0, 0.02, 5.0, 0.005},
          // Near the full-pipe flow, where plain Newton steps cycle.
          pipe{1, 0.6, 0.0, 0.013, 0.1193, 0.0005}, pipe{1, 0.6, 0.0, 0.013, 0.135, 0.0005},
          // Small flows in a box, where a fixed divisor creeps.
          pipe{3, 0.5, 1.0, 0.013, 1e-6, 0.01, 1e-4}, pipe{3, 0.5, 1.0, 0.013, 1e-3, 0.01, 1e-4}}) {
        double yn = -1.0;
        testing::internal::CaptureStdout();
        ASSERT_EQ(superlink_norm_calc(p.type, p.D, p.W, p.n, p.Q, p.S, yn), 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_NEAR(manning_q(p.type, p.D, p.W, p.n, p.S, yn) / p.Q, 1.0, p.tol)
            << "type " << p.type << " D " << p.D << " Q " << p.Q;
    }
    // More than the pipe carries, or a level pipe: it runs full.
    double yn = 0.0;
    ASSERT_EQ(superlink_norm_calc(1, 1.0, 0.0, 0.013, 10.0, 0.001, yn), 0);
    EXPECT_EQ(yn, 1.0);
    ASSERT_EQ(superlink_norm_calc(1, 1.0, 0.0, 0.013, 0.1, 0.0, yn), 0);
    EXPECT_EQ(yn, 1.0);
    // A level box too, quietly: its iteration's first step was infinite,
    // and a run of level boxes printed that it would fail at every
    // sub-step (2875 times in the pipe example), taking half the height.
    testing::internal::CaptureStdout();
    ASSERT_EQ(superlink_norm_calc(3, 1.0, 2.0, 0.013, 0.5, 0.0, yn), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(yn, 1.0);
}

TEST(SuperlinkGeometry, CircularFlowCurvePeaksAboveFullFlow)
{
    const double full = manning_q(1, 1.0, 0.0, 0.013, 0.001, 1.0);
    double best = 0.0, at = 0.0;
    for (int k = 1; k < 10000; ++k) {
        const double q = manning_q(1, 1.0, 0.0, 0.013, 0.001, k / 10000.0) / full;
        if (q > best) {
            best = q;
            at = k / 10000.0;
        }
    }
    EXPECT_NEAR(best, 1.076, 0.001);
    EXPECT_NEAR(at, 0.938, 0.002);
}

TEST(SuperlinkGeometry, ArchesAndUnconvergedBoxesAreReported)
{
    double y = 0.25;
    testing::internal::CaptureStdout();
    EXPECT_EQ(superlink_crit_calc(2, 1.0, 1.0, 0.5, y), -1);
    EXPECT_EQ(superlink_norm_calc(2, 1.0, 1.0, 0.013, 0.5, 0.01, y), -1);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out,
              "arch culverts not yet supported in subroutine superlink_crit_calc() \nprogram terminated\n"
              "arch culverts not yet supported in subroutine superlink_norm_calc() \nprogram terminated\n");
    EXPECT_EQ(y, 0.25); // a failed routine leaves its result

    // A negative slope gives the box iteration nothing to converge to.
    testing::internal::CaptureStdout();
    EXPECT_EQ(superlink_norm_calc(3, 1.0, 2.0, 0.013, 1.0, -0.001, y), -1);
    out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "WARNING NO CONVERGENCE IN NORMCALC!!!\nAFTER 250 ITERATIONS.  PROGRAM WILL\n"
                   "FAIL.  CHECK OUTLET SLOPE.  MUST BE\nPOSITIVE AND SUBCRITICAL.\n");
}

} // namespace
