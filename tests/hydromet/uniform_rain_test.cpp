// Uniform rain (PRECIP_UNIF) brings RAIN_INTENSITY for RAIN_DURATION over
// the watershed whatever the time step, a step that holds only part of the
// duration included.
#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"

using namespace torva_test;

TEST(UniformRain, TheRainOfTheWholeDurationFallsWhateverTheStep)
{
    // 50 mm/h for 10 minutes on four cells of 10 m: 50 / 6 mm x 400 m2 =
    // 3.333333 m3. The steps of 7 s end 5 s past the duration; one step of
    // 15 minutes holds the whole of it. A base step of 7 s (ST_TIME_STEP)
    // under overland steps of 10 or 30 s puts the overland steps on base
    // steps, 7 or 14 s (35 or 28 s) long, and counting them brought 3.344444 m3.
    struct step_case {
        const char* timestep;
        const char* hyd_freq;
        const char* st_time_step;
    };
    for (const step_case c : {step_case{"30", "1", ""}, step_case{"7", "1", ""}, step_case{"900", "15", ""},
                              step_case{"10", "1", "7"}, step_case{"30", "1", "7"}}) {
        SCOPED_TRACE(std::string(c.timestep) + " " + c.st_time_step);
        scratch_dir dir{"uniform_rain"};
        const std::string grid = "north: 20\nsouth: 0\neast: 20\nwest: 0\nrows: 2\ncols: 2\n";
        write_file(dir.file("m.msk"), grid + "1 1\n1 1\n");
        write_file(dir.file("m.ele"), grid + "10 10\n10 10\n");
        write_file(dir.file("p.prj"), "TORVAPROJECT\nPROJECT_PATH " + dir.path() +
                                          "\nWATERSHED_MASK m.msk\nELEVATION m.ele\nGRIDSIZE 10\nROWS 2\nCOLS 2\n"
                                          "TOT_TIME 30\nTIMESTEP " + c.timestep + "\nHYD_FREQ " + c.hyd_freq +
                                          "\nMAP_FREQ 30\nOUTROW 1\nOUTCOL 2\nOUTSLOPE 0.01\nMANNING_N 0.05\n"
                                          "RETENTION 1000\nPRECIP_UNIF\nRAIN_INTENSITY 50\nRAIN_DURATION 10\n"
                                          "START_DATE 2000 1 1\nSTART_TIME 12 0\nSUMMARY p.sum\n"
                                          "OUTLET_HYDRO p.otl\n" +
                                          (*c.st_time_step ? std::string("ST_TIME_STEP ") + c.st_time_step + "\n"
                                                           : std::string()));
        std::string out;
        ASSERT_EQ(run_command("cd '" + dir.path() + "' && '" + torva_exe() + "' p.prj 2>&1", out), 0) << out;
        const std::string sum = read_file(dir.file("p.sum"));
        EXPECT_DOUBLE_EQ(number_after(sum, "Mass input + original mass:"), 3.333333) << sum;
        EXPECT_DOUBLE_EQ(number_after(sum, "Total amount of precip="), 3.33) << sum;
        if (!*c.st_time_step) { // else the first overland step comes after the first base step
            EXPECT_EQ(number_after(sum, "elapsed time when rain began:"), 0.0) << sum;
        }
    }
}
