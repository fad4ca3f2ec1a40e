// Bad variants of examples/tiny run through the program itself: each must
// stop before the time loop, exit with status 1 and name the card, file or
// value at fault. The good variants next to them must still run and exit 0.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/error_state.h"
#include "core/file_rec.h"
#include "core/model_state.h"
#include "core/run_steps.h"
#include "input/input_steps.h"
#include "support/example_variant.h"
#include "support/test_support.h"

using namespace torva_test;

namespace
{

const std::string tiny_folder = std::string(TORVA_EXAMPLES) + "/tiny";

// A variant of examples/tiny with a folder "maps" beside the project and
// the project edited (null: as it is); run with `args`.
example_variant tiny(const char* label, const text_edit& edit, const std::string& message, int status = 1,
                     const std::string& args = "tiny.prj", const file_edits& more = {})
{
    file_edits edits = {{"maps/none", whole("")}};
    if (edit)
        edits.push_back({"tiny.prj", edit});
    edits.insert(edits.end(), more.begin(), more.end());
    return {label, "tiny", args, edits, {message}, status};
}

std::vector<example_variant> cases()
{
    std::vector<example_variant> c;
    // Exit status of what is not a run.
    c.push_back(tiny("usage", nullptr, "Usage: torva [-option] [inputfile]", 0, ""));
    c.push_back(tiny("version", nullptr, "-- TORVA version", 0, "-v x"));
    c.push_back(tiny("clean run", nullptr, "Running....", 0));
    c.push_back(
        tiny("missing project", nullptr, "Error: The specified project file was not found.", 1, "none.prj"));
    c.push_back(tiny("batch with a failing run", nullptr, "Error: The specified project file was not found.",
                     1, "-b2 none.prj"));
    c.push_back(tiny(
        "batch count 0", nullptr,
        "Error: the run count of the switch -b0 is out of range; give a whole number from 1 to 2147483647.",
        1, "-b0 tiny.prj"));
    c.push_back(tiny("batch count too large", nullptr,
                     "Error: the run count of the switch -b99999999999 is out of range", 1,
                     "-b99999999999 tiny.prj"));
    c.push_back(tiny("calibration mode", nullptr, "Can't open SCE input file sce.in", 1, "-c sce.in"));
    c.push_back(tiny("unknown switch", nullptr, "Usage: torva [-option] [inputfile]", 1, "-q tiny.prj"));
    c.push_back(tiny("project argument names a folder", nullptr,
                     "Error: maps names a folder where a file is expected.", 1, "maps"));

    // Integer cards read strictly, values present.
    c.push_back(tiny("exponent in an integer", set_card("TOT_TIME", "1e7"),
                     "line 8: the value \"1e7\" of card TOT_TIME is not a whole number."));
    c.push_back(tiny("integer too large", set_card("TOT_TIME", "99999999999"),
                     "the value \"99999999999\" of card TOT_TIME is out of range."));
    c.push_back(tiny("fraction in an integer", set_card("ROWS", "3.5"),
                     "the value \"3.5\" of card ROWS is not a whole number."));
    c.push_back(tiny("NUL inside a number",
                     set_card("TIMESTEP", std::string("1\0"
                                                      "0",
                                                      3)),
                     "the value \"1\\x000\" of card TIMESTEP is not a number."));
    c.push_back(
        tiny("missing number", set_card("TOT_TIME", ""), "line 8: the value of card TOT_TIME is missing."));
    c.push_back(tiny("missing name", set_card("WATERSHED_MASK", ""),
                     "line 3: the value of card WATERSHED_MASK is missing."));
    c.push_back(tiny("word for a number", set_card("GRIDSIZE", "ten"),
                     "the value \"ten\" of card GRIDSIZE is not a number."));
    c.push_back(tiny("two numbers for one", set_card("ROWS", "3 4"),
                     "line 6: the value \"3 4\" of card ROWS has more numbers than the card takes (1)."));
    c.push_back(tiny("two words for one", appended("OVERTYPE ade x\n"),
                     "the value \"ade x\" of card OVERTYPE has more words than the card takes (1)."));
    c.push_back(tiny("second real after a comma", set_card("GRIDSIZE", "10.0,20.0"),
                     "the value \"10.0,20.0\" of card GRIDSIZE has more numbers than the card takes (1)."));
    c.push_back(tiny("date with a fourth number", set_card("START_DATE", "2000 01 01 12"),
                     "the value \"2000 01 01 12\" of card START_DATE has more numbers than the card takes (3)."));
    // A name with blanks left unquoted would name the file by its first word.
    c.push_back(tiny("unquoted name with a blank", set_card("SUMMARY", "tiny run.sum"),
                     "line 21: the value \"tiny run.sum\" of card SUMMARY has more words than the card takes "
                     "(1): a name with blanks goes in double quotes."));
    c.push_back(tiny("unquoted folder with a blank", appended("PROJECT_FOLDER my basin\n"),
                     "the value \"my basin\" of card PROJECT_FOLDER has more words than the card takes (1)"));
    c.push_back(tiny("quoted name with a blank", set_card("SUMMARY", "\"tiny run.sum\""), "Running....", 0));
    // A switch is on when given: a value after it (0, off) would be dropped unseen.
    c.push_back(tiny("switch with a value", set_card("PRECIP_UNIF", "0"),
                     "line 14: the value \"0\" of card PRECIP_UNIF is not taken: the card is a switch, on when "
                     "given (leave the card out for off)."));
    c.push_back(tiny("switch of its own action with a value", appended("SUPER_QUIET off\n"),
                     "the value \"off\" of card SUPER_QUIET is not taken: the card is a switch"));
    c.push_back(tiny("ignored card keeps its value", appended("LAKE lake.map\n"), "Running....", 0));

    // Ranges kept beside the cards.
    c.push_back(tiny("total time 0", set_card("TOT_TIME", "0"),
                     "the value \"0\" of card TOT_TIME is out of range: it must be above 0."));
    c.push_back(tiny("negative time step", set_card("TIMESTEP", "-10"),
                     "the value \"-10\" of card TIMESTEP is out of range: it must be above 0."));
    c.push_back(tiny("hydrograph interval 0", set_card("HYD_FREQ", "0"),
                     "of card HYD_FREQ is out of range: it must be above 0."));
    c.push_back(tiny("map interval 0", set_card("MAP_FREQ", "0"),
                     "of card MAP_FREQ is out of range: it must be above 0."));
    c.push_back(tiny("grid size 0", set_card("GRIDSIZE", "0"),
                     "of card GRIDSIZE is out of range: it must be from 0.0001 to 100000."));
    // Cells of 1e300 m (the headers spanning them) stopped on "Minimum time
    // step allowed for your problem is 1e300 seconds ... Reduce the model time
    // step", naming no card; 1,000 km cells so at the example's 10 s steps.
    c.push_back(tiny("grid size of 1000 km", set_card("GRIDSIZE", "1e6"),
                     "line 5: the value \"1e6\" of card GRIDSIZE is out of range: it must be from 0.0001 to "
                     "100000."));
    c.push_back(tiny("no rows", set_card("ROWS", "0"), "of card ROWS is out of range: it must be above 0."));
    c.push_back(tiny("negative columns", set_card("COLS", "-4"),
                     "of card COLS is out of range: it must be above 0."));
    // Below absolute zero the nutrients' ammonia constant overflows: their total nitrogen maps read inf.
    c.push_back(tiny("water colder than absolute zero", appended("WATER_TEMP -280\n"),
                     "the value \"-280\" of card WATER_TEMP is out of range: it must be above -273.15 and below "
                     "1000."));
    // At 1e300 deg C the erosion example's settling velocities were NaN: it
    // printed "suspended soil particle 1=Nan at grid 1" and stopped with
    // status 1 and no message.
    c.push_back({"water at 1e300 deg C", "erosion", "erosion.prj",
                 {{"erosion.prj", set_card("WATER_TEMP", "1e300")}},
                 {"Error: project file erosion.prj, line 27: the value \"1e300\" of card WATER_TEMP is out of "
                  "range: it must be above -273.15 and below 1000."},
                 1});
    // A flush every 0 or -2 lines flushed after every progress line of an
    // event run and never in a long-term run, which waits for the count to
    // equal the value.
    c.push_back(tiny("flush every 0 lines", appended("FLUSH_BUFFER 0\n"),
                     "the value \"0\" of card FLUSH_BUFFER is out of range: it must be 1 or above."));
    c.push_back(tiny("flush every -2 lines", appended("FLUSH_BUFFER -2\n"),
                     "the value \"-2\" of card FLUSH_BUFFER is out of range: it must be 1 or above."));
    c.push_back(tiny("flush every line", appended("FLUSH_BUFFER 1\n"), "Running....", 0));
    c.push_back(tiny("negative rain duration", set_card("RAIN_DURATION", "-10"),
                     "the value \"-10\" of card RAIN_DURATION is out of range: it must be 0 or above."));
    c.push_back(tiny("negative rain intensity", set_card("RAIN_INTENSITY", "-50"),
                     "of card RAIN_INTENSITY is out of range: it must be from 0 to 100000."));
    // Rain of 1e50 mm/h ran to exit 0 with the balance off by 4.8e15 percent.
    c.push_back(tiny("rain of 1e50 mm/h", set_card("RAIN_INTENSITY", "1e50"),
                     "the value \"1e50\" of card RAIN_INTENSITY is out of range: it must be from 0 to 100000."));
    c.push_back(tiny("rain of 100 m/h", set_card("RAIN_INTENSITY", "1e5"), "Running....", 0));
    // An outlet held 1,000 m deep stopped the channel routing on a vanishing
    // sub-step, naming no card; 100 m, the top of the range, runs.
    c.push_back({"outlet held 1000 m deep", "channel", "channel.prj",
                 {{"channel.prj", appended("HEAD_BOUND\nBOUND_DEPTH 1000\n")}},
                 {"Error: project file channel.prj, line 34: the value \"1000\" of card BOUND_DEPTH is out of "
                  "range: it must be from 0 to 100."},
                 1});
    c.push_back({"outlet held 100 m deep", "channel", "channel.prj",
                 {{"channel.prj", appended("HEAD_BOUND\nBOUND_DEPTH 100\n")}}, {"finished event"}, 0});
    // 1e7 m3/s into the example's ditch stopped the routing on a vanishing
    // sub-step, naming no card; 1e6 runs, its balance closed.
    c.push_back({"head inflow of 1e7 m3/s", "channel", "channel.prj",
                 {{"channel.prj", appended("FIRST_ORDER_CHAN_Q 1e7\n")}},
                 {"Error: project file channel.prj, line 33: the value \"1e7\" of card FIRST_ORDER_CHAN_Q is out "
                  "of range: it must be from 0 to 1e+06."},
                 1});
    c.push_back({"head inflow of 1e6 m3/s", "channel", "channel.prj",
                 {{"channel.prj", appended("FIRST_ORDER_CHAN_Q 1e6\n")}}, {"finished event"}, 0});
    // Without PRECIP_UNIF or PRECIP_FILE the rain cards alone ran as uniform rain.
    c.push_back(tiny("rain cards without a precipitation card", drop_card("PRECIP_UNIF"),
                     "You have not specified a precipitation card in your project file."));
    c.push_back(tiny("uniform rain of zero rate", set_card("RAIN_INTENSITY", "0"),
                     "You have specified spatially-uniform rainfall with either a zero"));
    // A step the run controls take for none ("Time step is 0 seconds").
    c.push_back(tiny("time step of half a millisecond", set_card("TIMESTEP", "0.0005"),
                     "line 9: the value \"0.0005\" of card TIMESTEP is out of range: it must be above 0.001."));
    c.push_back(tiny("outlet slope below 1e-9", set_card("OUTSLOPE", "1e-10"),
                     "line 12: the value \"1e-10\" of card OUTSLOPE is out of range: it must be from 1e-09 to "
                     "1000."));
    // An outlet slope of 1e50 ran to exit 0 with the balance off by 1.6e9 percent.
    c.push_back(tiny("outlet slope of 1e50", set_card("OUTSLOPE", "1e50"),
                     "line 12: the value \"1e50\" of card OUTSLOPE is out of range: it must be from 1e-09 to "
                     "1000."));
    c.push_back(tiny("outlet slope of 1000", set_card("OUTSLOPE", "1000"), "Running....", 0));
    // The uniform Manning n: one the roughness reader refuses (1e-6 or less)
    // is refused with its card and line; none at all names the cards to give.
    c.push_back(tiny("Manning n of 1e-7", set_card("MANNING_N", "1e-7"),
                     "line 13: the value \"1e-7\" of card MANNING_N is out of range: it must be above 1e-06."));
    c.push_back(tiny("no Manning n", drop_card("MANNING_N"),
                     "Error: the overland flow has no Manning n: give MANNING_N, the ROUGHNESS card or a ROUGHNESS "
                     "table in the mapping table.\n"));
    // The groundwater line solver over-relaxed by 2 or more diverges: its
    // heads ran to infinity and the run stopped on "A non-real value for the
    // groudwater head was detected for in cell 1" (the groundwater example
    // at 2.5).
    c.push_back(tiny("relaxation of 2", appended("GW_RELAX_COEFF 2\n"),
                     "the value \"2\" of card GW_RELAX_COEFF is out of range: it must be above 0 and below 2."));
    c.push_back(tiny("relaxation of 0", appended("GW_RELAX_COEFF 0\n"),
                     "the value \"0\" of card GW_RELAX_COEFF is out of range: it must be above 0 and below 2."));
    c.push_back(tiny("relaxation of 1.9", appended("GW_RELAX_COEFF 1.9\n"), "Running....", 0));
    // A river bed of no thickness would divide the stream seepage by zero.
    c.push_back(tiny("river bed of no thickness", appended("M_RIVER 0\n"),
                     "the value \"0\" of card M_RIVER is out of range: it must be above 0."));
    c.push_back(tiny("negative river-bed conductivity", appended("K_RIVER -1e-5\n"),
                     "of card K_RIVER is out of range: it must be 0 or above."));
    c.push_back(tiny("latitude beyond the pole", appended("LATITUDE 91\n"),
                     "of card LATITUDE is out of range: it must be from -90 to 90."));
    // A flood level of 1e20 m stopped the overland routing on a vanishing
    // step, naming no card (1e15 m ran to exit 0 with the balance off by
    // 0.0014 percent); 1,000 km runs, and any level below the ground.
    c.push_back(tiny("flood level of 1e20 m", appended("INIT_ELEV_HEAD 1e20\n"),
                     "line 24: the value \"1e20\" of card INIT_ELEV_HEAD is out of range: it must be 1e+06 or "
                     "below."));
    c.push_back(tiny("flood level of 1000 km", appended("INIT_ELEV_HEAD 1e6\n"), "Running....", 0));
    // A soil moisture accounting column of 1e300 m held 1.8e303 m3 on
    // examples/soilwater, and the 194 m3 the storms left in it vanished in
    // the rounding: its final volume printed equal to its first. 1,000 m runs.
    c.push_back({"accounting column of 1e300 m", "soilwater", "soilwater.prj",
                 {{"soilwater.prj", set_card("SOIL_MOIST_DEPTH", "1e300")}},
                 {"Error: project file soilwater.prj, line 29: the value \"1e300\" of card SOIL_MOIST_DEPTH "
                  "is out of range: it must be above 0 and at most 1000."},
                 1});
    c.push_back({"accounting column of 1000 m", "soilwater", "soilwater.prj",
                 {{"soilwater.prj", set_card("SOIL_MOIST_DEPTH", "1000")}},
                 {"simulation ended normally"},
                 0});
    c.push_back(tiny("accounting column of no depth", appended("SOIL_MOIST_DEPTH 0\n"),
                     "the value \"0\" of card SOIL_MOIST_DEPTH is out of range: it must be above 0 and at "
                     "most 1000."));
    // Aquifer nodes of 1e300 m under Richards columns stopped the run on
    // "elevgw NaN in main()- point 7, grid cell 1", naming no card; 1e6 m ran
    // to exit 0 with the rising table stalled and the outlet dry.
    c.push_back(tiny("aquifer node spacing of 1e300 m", appended("AQUIFER_DELTA_Z 1e300\n"),
                     "line 24: the value \"1e300\" of card AQUIFER_DELTA_Z is out of range: it must be above "
                     "0 and at most 1000."));
    // Station weather spread by elevation: a lapse rate of 1e300 deg C per
    // 1000 m (or a station 1e300 m up) ran examples/mountain to exit 0 with
    // its snow gone within the hour and "Ground temperature not converging
    // in cell 8" printed 99 times, naming no card. A rate of 50 runs.
    c.push_back(tiny("lapse rate of 1e300", appended("HMET_LAPSE_RATE 1e300\n"),
                     "line 24: the value \"1e300\" of card HMET_LAPSE_RATE is out of range: it must be from "
                     "-50 to 50."));
    c.push_back(tiny("station 1e300 below the datum", appended("HMET_ELEV_GAGE -1e300\n"),
                     "line 24: the value \"-1e300\" of card HMET_ELEV_GAGE is out of range: it must be from "
                     "-10000 to 100000."));
    c.push_back({"lapse rate of 50", "mountain", "station.prj",
                 {{"station.prj",
                   replaced("HMET_OROG_GAGES    ridge.orog\n", "OROGVAR_HMET\nHMET_LAPSE_RATE 50\n")}},
                 {"simulation ended normally"},
                 0});
    // A snow correction factor of 1.7e308 made the snowfall of
    // examples/snowmelt infinite and its balances NaN, exit 0.
    c.push_back(tiny("snow correction of 1.7e308", appended("NWSRFS_SCF 1.7e308\n"),
                     "line 24: the value \"1.7e308\" of card NWSRFS_SCF is out of range: it must be from 0 "
                     "to 100."));
    // Cards that take a number or a grid: the number keeps the range too.
    c.push_back(tiny("negative snow water equivalent", appended("INIT_SWE_DEPTH -0.5\n"),
                     "line 24: the value \"-0.5\" of card INIT_SWE_DEPTH is out of range: it must be from 0 "
                     "to 1000."));
    // 1.7e308 m of snow on examples/snowmelt: the snow and the balances inf
    // and NaN, exit 0. 1,000 m runs.
    c.push_back(tiny("snow water equivalent of 1.7e308 m", appended("INIT_SWE_DEPTH 1.7e308\n"),
                     "line 24: the value \"1.7e308\" of card INIT_SWE_DEPTH is out of range: it must be from "
                     "0 to 1000."));
    c.push_back({"snow water equivalent of 1000 m", "snowmelt", "snowmelt.prj",
                 {{"snowmelt.prj", set_card("INIT_SWE_DEPTH", "1000")}}, {"simulation ended normally"}, 0});
    c.push_back(tiny("negative initial nitrate", appended("NUTRIENTS\nOV_INIT_NO3 -1\n"),
                     "line 25: the value \"-1\" of card OV_INIT_NO3 is out of range: it must be 0 or above."));
    c.push_back(tiny("negative retention given as RETEN_DEPTH", appended("RETEN_DEPTH -2\n"),
                     "the value \"-2\" of card RETEN_DEPTH is out of range: it must be 0 or above."));
    c.push_back(tiny("organic-carbon fraction above 1", appended("NUTRIENTS\nOV_DOC_FOC 1.5\n"),
                     "the value \"1.5\" of card OV_DOC_FOC is out of range: it must be from 0 to 1."));
    // A fraction of a bank's volume per step: more than the whole bank is no limit.
    c.push_back(tiny("overbank share above 1", appended("OVERBANK_MAX_DV 2\n"),
                     "the value \"2\" of card OVERBANK_MAX_DV is out of range: it must be from 0 to 1."));
    // A bed of pores alone: its change of level divides by (1 - porosity).
    c.push_back(tiny("channel bed porosity of 1", appended("SED_POROSITY 1\n"),
                     "the value \"1\" of card SED_POROSITY is out of range: it must be 0 or above and below 1."));
    c.push_back(tiny("month past December", appended("SEASONAL_RS\nSEASONAL_RS_SPRING 13\n"),
                     "the value \"13\" of card SEASONAL_RS_SPRING is out of range: it must be from 0 to 12."));
    c.push_back(tiny("month below 0", appended("SEASONAL_RS_SUMMER_END -1\n"),
                     "the value \"-1\" of card SEASONAL_RS_SUMMER_END is out of range: it must be from 0 to 12."));

    // Numbers that are not finite or beyond a double.
    c.push_back(tiny("nan roughness", set_card("MANNING_N", "nan"),
                     "the value \"nan\" of card MANNING_N is not finite."));
    c.push_back(tiny("infinite grid size", set_card("GRIDSIZE", "inf"), "of card GRIDSIZE is not finite."));
    c.push_back(tiny("beyond a double", set_card("RAIN_INTENSITY", "1e400"),
                     "the value \"1e400\" of card RAIN_INTENSITY is out of range."));

    // Runs the clocks cannot keep.
    c.push_back(tiny("no end", drop_card("TOT_TIME"),
                     "Error: Total simulation time not specified.\nAn event run needs its length in minutes: "
                     "give it with the card TOT_TIME."));
    c.push_back(tiny("time step beyond the run", set_card("TIMESTEP", "1e308"),
                     "Error: the time step of 1e+308 seconds (TIMESTEP) is longer than the run of 30 minutes "
                     "(TOT_TIME)."));

    // The step counter is an int: 2147483647 minutes of 10 s steps is
    // 12884901882 steps, and 400000 minutes of 0.01 s steps 2400000000;
    // both wrapped it negative partway through.
    c.push_back(tiny("more steps than the counter holds", set_card("TOT_TIME", "2147483647"),
                     "Error: the run of 2147483647 minutes (TOT_TIME) takes 12884901882 time steps of 10 seconds "
                     "(TIMESTEP), more than the step counter holds (2147483646).\n"));
    c.push_back(tiny("hundredth-second steps past the counter",
                     [](std::string p) { return set_card("TIMESTEP", "0.01")(set_card("TOT_TIME", "400000")(p)); },
                     "takes 2400000000 time steps of 0.01 seconds (TIMESTEP), more than the step counter holds"));
    // An event run stops at its TOT_TIME: a far END_TIME is no overflow.
    c.push_back(tiny("event run with a far end time", appended("ST_TIME_STEP 1\nEND_TIME 2100 01 01 12 00\n"),
                     "Running....", 0));
    c.push_back({"long-term end past the counter",
                 "longterm",
                 "longterm.prj",
                 {{"longterm.prj", replaced("END_TIME           1998 07 03 12 00", "END_TIME 9999 07 03 12 00")}},
                 {"Error: the run to END_TIME 9999-07-03 12:00 takes 4208122800 time steps of 60 seconds "
                  "(TIMESTEP), more than the step counter holds (2147483646).\n"},
                 1});

    // Thread counts: more than any machine has cores is a mistyped count.
    c.push_back(tiny("1025 threads", appended("NUM_THREADS 1025\n"),
                     "line 24: the value \"1025\" of card NUM_THREADS is out of range: it must be 1024 or below."));
    c.push_back(tiny("64 threads", appended("NUM_THREADS 64\n"), "Setting the thread level to 64.", 0));

    // Dates and times.
    c.push_back(tiny("month 13", set_card("START_DATE", "2000 13 45"),
                     "the value \"2000 13 45\" of card START_DATE is not a calendar date (year month day)."));
    c.push_back(tiny("29 February of a common year", set_card("START_DATE", "2001 02 29"),
                     "of card START_DATE is not a calendar date"));
    c.push_back(tiny("hour 24", set_card("START_TIME", "24 00"),
                     "the value \"24 00\" of card START_TIME is not a time of day"));
    c.push_back(tiny("end minute 60", appended("END_TIME 2000 01 01 12 60\n"),
                     "of card END_TIME is not a time of day"));
    c.push_back(tiny("date missing its day", set_card("START_DATE", "2000 01"),
                     "the value \"2000 01\" of card START_DATE is missing a number."));
    // An END_TIME at or before the first step ran nothing and exited 0. The
    // long-term run starts at its first weather record (1 July 00:00).
    c.push_back(tiny("end before the start", appended("END_TIME 2000 01 01 11 59\n"),
                     "Error: END_TIME 2000-01-01 11:59 lies at or before the start of the run, 2000-01-01 12:00: "
                     "nothing would be simulated. Give an END_TIME after the start, or year 0 for no end time.\n"));
    c.push_back(tiny("end at the start", appended("END_TIME 2000 01 01 12 00\n"),
                     "Error: END_TIME 2000-01-01 12:00 lies at or before the start of the run, 2000-01-01 12:00"));
    c.push_back(tiny("end a minute in", appended("END_TIME 2000 01 01 12 01\n"), "Running....", 0));
    c.push_back({"long-term end before its weather",
                 "longterm",
                 "longterm.prj",
                 {{"longterm.prj", replaced("END_TIME           1998 07 03 12 00", "END_TIME 1998 06 30 23 00")},
                  {"longterm.prj", replaced("START_DATE         1998 07 01\nSTART_TIME         00 00\n", "")}},
                 {"Error: END_TIME 1998-06-30 23:00 lies at or before the start of the run, 1998-07-01 00:00"},
                 1});

    // Line ends.
    c.push_back(tiny("CR-LF cards after an LF header", crlf_from(2), "Running....", 0));
    c.push_back(
        tiny("CR-LF header", crlf_from(1), "File Does not Appear to be a Valid TORVA/ORLENT Project file"));

    // Files.
    c.push_back(tiny("folder for the mask", set_card("WATERSHED_MASK", "maps"),
                     "Error: maps names a folder where a file is expected."));
    c.push_back(tiny("missing elevation", set_card("ELEVATION", "none.ele"),
                     "Error: Unable to open elevation data file.\n  (File: none.ele)"));
    c.push_back(tiny("missing pipe-network file", appended("STORM_SEWER sewer.in\n"),
                     "Error: Unable to open superlink input file file.\n  (File: sewer.in)"));

    // Sizes that cannot be held.
    c.push_back(tiny("rows overflow", set_card("ROWS", "2147483647"),
                     "Error: the grid of ROWS 2147483647 and COLS 4 cannot be held"));

    // Processes that are not built yet, and long-term runs that lack an input.
    c.push_back(tiny("Green-Ampt without conductivity", appended("GREEN_AMPT\n"),
                     "Green-Ampt infiltration needs the saturated hydraulic conductivity: give its map "
                     "(CONDUCTIVITY) or the GREEN_AMPT_INFILTRATION table of the mapping table"));
    c.push_back(tiny("Green-Ampt without capillary head", appended("GREEN_AMPT\nCONDUCTIVITY tiny.ele\n"),
                     "Green-Ampt infiltration needs the capillary head: give its map (CAPILLARY) or the "
                     "GREEN_AMPT_INFILTRATION table of the mapping table"));
    c.push_back(tiny("Richards passes",
                     appended("INF_RICHARDS\nRICHARDS_C_OPTION brooks\nRICHARDS_ITER_MAX 0\n"),
                     "the value \"0\" of card RICHARDS_ITER_MAX is out of range: it must be above 0."));
    // At or below the solver's floor on the largest change the sub-step can only shrink: the run never ends.
    c.push_back(tiny("Richards content change at the solver's floor", appended("RICHARDS_DTHETA_MAX 1e-4\n"),
                     "the value \"1e-4\" of card RICHARDS_DTHETA_MAX is out of range: it must be above 0.0001."));
    c.push_back(tiny("Richards conductivity mean misspelt", appended("RICHARDS_K_OPTION harmonic\n"),
                     "line 24: the value \"harmonic\" of card RICHARDS_K_OPTION is not one of geometric or "
                     "arithmetic."));
    c.push_back(tiny("Richards retention curve missing", appended("RICHARDS_C_OPTION\n"),
                     "line 24: the value of card RICHARDS_C_OPTION is missing."));
    c.push_back(tiny("Richards retention curve unknown", appended("RICHARDS_C_OPTION genuchten\n"),
                     "the value \"genuchten\" of card RICHARDS_C_OPTION is not one of havercamp or brooks."));
    // Either would have left the top node's conductivity, the run without the card.
    c.push_back(tiny("Richards ponded conductivity misspelt", appended("RICHARDS_UPPER_OPTION harmonic\n"),
                     "line 24: the value \"harmonic\" of card RICHARDS_UPPER_OPTION is not one of green_ampt or "
                     "average."));
    c.push_back(tiny("Richards ponded conductivity missing", appended("RICHARDS_UPPER_OPTION\n"),
                     "line 24: the value of card RICHARDS_UPPER_OPTION is missing."));
    c.push_back(tiny("overland point sources", appended("OV_POINT_SOURCE pts.txt\n"),
                     "Overland point sources (OV_POINT_SOURCE) is not available yet."));
    c.push_back(
        tiny("erosion as constituents", appended("SOIL_EROSION 12\n"),
             "Soil erosion carried as overland constituents (SOIL_EROSION 11 to 16) is not available yet."));
    c.push_back(tiny(
        "long-term run without weather", appended("LONG_TERM\nET_CALC_DEARDORFF\nINF_REDIST\nALBEDO a.map\n"),
        "Error: LONG_TERM needs hourly weather; give HMET_KTR, HMET_SAMSON, HMET_SURFAWAYS or HMET_ASCII\n"));
    c.push_back(tiny("long-term run without albedo",
                     appended("LONG_TERM\nET_CALC_DEARDORFF\nINF_REDIST\nHMET_KTR none.hmet\n"),
                     "Error: Albedo values not specified for long term simulation. Check project file."));
    c.push_back(
        tiny("long-term run with a missing weather file",
             appended("LONG_TERM\nET_CALC_DEARDORFF\nINF_REDIST\nALBEDO tiny.ele\nHMET_KTR none.hmet\n"),
             "Error: Unable to open hydromet data file.\n  (File: none.hmet)"));
    // "Outlet slope" alone did not name the card that gives it.
    c.push_back(tiny("no outlet slope", replaced("OUTSLOPE        0.01\n", ""),
                     "Error: Outlet slope not specified.\n  (The OUTSLOPE card of the project file gives it: the "
                     "bed slope that drains the outlet cell, m/m, above 0.)\n"));
    c.push_back(tiny("long-term run without an evapotranspiration method",
                     appended("LONG_TERM\nINF_REDIST\nHMET_KTR none.hmet\n"),
                     "Error: You have specified neither the Penman Montieth or Deardorff\n"));
    c.push_back(tiny(
        "XY overland boundary cell outside the watershed", appended("XYBDYINPUT_OVDEP xy.bdy\n"),
        "Error: point 2 of the xy boundary input file xy.bdy names cell 99; the watershed's cells are 1 to ",
        1, "tiny.prj",
        {{"xy.bdy", whole("XY_OV_DEPTH\n2\nDATE       TIME \t         1         99\n"
                          "2000 01 01 00 00\t     0.100     0.200\nEND_TS\n")}}));
    return c;
}

} // namespace

TEST(BadProject, StopsWithStatusOneAndNamesTheFault)
{
    expect_variants(cases());
}

// Output files that cannot take what is written: the run stops at the
// first flush that fails, names the file and exits with status 1. The
// summary and a map dataset take their start-up lines, so they stop the run
// before its first step; the outlet hydrograph stops it at its first row.
// The file is one the run may not write past 0 bytes (every other file of
// the run goes to /dev/null), and /dev/full where the system has one.
TEST(BadProject, WritesThatFailStopTheRunNamingTheFile)
{
    struct full_file {
        std::string name;
        long long size_limit;
        std::string cause;
    };
    std::vector<full_file> targets = {{"out.dat", 0, "File too large"}};
    if (file_exists("/dev/full"))
        targets.push_back({"/dev/full", -1, "No space left on device"});
    const refusal_checks before_running = {{"Running....", "elapsed time     1.00"}};
    const refusal_checks at_first_row = {{"elapsed time     1.00"}};
    for (const full_file& t : targets) {
        const std::string message = "Error: writing to the file " + t.name + " failed: " + t.cause + ".\n";
        // The other outputs of the run, dropped.
        const auto with = [&](const file_edit& target) {
            return file_edits{discarded("maskmap"),
                              discarded("out_time.out"),
                              {"tiny.prj", set_card("SUMMARY", "/dev/null")},
                              {"tiny.prj", set_card("OUTLET_HYDRO", "/dev/null")},
                              target};
        };
        expect_variant({"summary " + t.name, "tiny", "tiny.prj",
                        with({"tiny.prj", set_card("SUMMARY", t.name)}), {message}, 1, t.size_limit},
                       before_running);
        expect_variant({"depth maps " + t.name, "tiny", "tiny.prj",
                        with({"tiny.prj", appended("MAP_TYPE 1\nDEPTH " + t.name + "\n")}), {message}, 1,
                        t.size_limit},
                       before_running);
        expect_variant({"outlet hydrograph " + t.name, "tiny", "tiny.prj",
                        with({"tiny.prj", set_card("OUTLET_HYDRO", t.name)}), {message}, 1, t.size_limit},
                       at_first_row);
    }
}

// A project started from the folder above its own: its names are taken
// from the working folder, and the messages say where the run looked. With
// PROJECT_FOLDER written with "/" separators (with or without the last one)
// the same project runs from anywhere; the folder of a project path is its
// project folder for the calibration set-up, as with the backslash.
TEST(BadProject, FilesAreLookedForFromTheWorkingFolderOrTheProjectFolder)
{
    scratch_dir dir("where");
    std::filesystem::create_directories(dir.file("sub/deeper"));
    for (const char* name : {"tiny.msk", "tiny.ele"})
        write_file(dir.file(std::string("sub/deeper/") + name), read_file(tiny_folder + "/" + name));
    const std::string prj = read_file(tiny_folder + "/tiny.prj");
    write_file(dir.file("sub/deeper/tiny.prj"), prj);
    std::string out;
    EXPECT_EQ(run_command("cd '" + dir.path() + "' && '" + torva_exe() + "' sub/deeper/tiny.prj 2>&1", out),
              1);
    const std::string looked = "  Looked for: " + dir.file("tiny.msk") + "\n";
    EXPECT_NE(out.find("Error getting new filename from tiny.msk\n" + looked), std::string::npos) << out;
    EXPECT_NE(out.find("Error: Unable to open watershed mask file.\n  (File: tiny.msk)\n" + looked),
              std::string::npos)
        << out;

    for (const std::string& folder : {dir.file("sub/deeper"), dir.file("sub/deeper/")}) {
        write_file(dir.file("sub/deeper/tiny.prj"),
                   "TORVAPROJECT\nPROJECT_FOLDER " + folder + prj.substr(12));
        EXPECT_EQ(
            run_command("cd / && '" + torva_exe() + "' '" + dir.file("sub/deeper/tiny.prj") + "' 2>&1", out),
            0)
            << folder << "\n"
            << out;
        EXPECT_TRUE(file_exists(dir.file("sub/deeper/tiny.sum"))) << folder;
        EXPECT_EQ(out.find("Warning: project file"), std::string::npos) << out;
        std::filesystem::remove(dir.file("sub/deeper/tiny.sum"));
    }
    // A project folder that does not exist leaves the names to the working
    // folder: the run goes on from there, and a warning names the folder.
    write_file(dir.file("sub/deeper/tiny.prj"),
               "TORVAPROJECT\nPROJECT_FOLDER " + dir.file("sub/deepr") + prj.substr(12));
    EXPECT_EQ(run_command("cd '" + dir.file("sub/deeper") + "' && '" + torva_exe() + "' tiny.prj 2>&1", out), 0)
        << out;
    EXPECT_NE(out.find("Warning: project file tiny.prj, line 2: the project folder " + dir.file("sub/deepr") +
                       " (PROJECT_FOLDER) does not exist: files are looked for and written from the working "
                       "folder.\n"),
              std::string::npos)
        << out;
    EXPECT_TRUE(file_exists(dir.file("sub/deeper/tiny.sum")));

    reset_file_name_globals();
    testing::internal::CaptureStdout();
    write_file(dir.file("sub/deeper/plain.prj"), prj);
    find_project_folder(dir.file("sub/deeper/plain.prj"));
    EXPECT_EQ(project_dir, dir.file("sub/deeper/"));
    write_file(dir.file("sub/deeper/card.prj"), "TORVAPROJECT\nPROJECT_FOLDER sub/deeper\n");
    find_project_folder(dir.file("sub/deeper/card.prj"));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(project_dir, "sub/deeper/");
    reset_file_name_globals();
}

// The input hub allocates the cell-number grids first: a size that cannot be
// computed or allocated stops it there, before any reader runs.
TEST(BadProject, InputHubStopsAtTheFirstGridItCannotHold)
{
    struct size_case {
        int rows, cols;
        const char* message;
    };
    const size_case cases[] = {
        {INT_MAX, 4,
         "Error: the grid of ROWS 2147483647 and COLS 4 cannot be held: each must be from 1 to "
         "2147483645.\n"},
#ifndef __SANITIZE_ADDRESS__
        // A size within the bound that no machine holds; the address sanitizer
        // stops such an allocation itself instead of failing it.
        {1000000, 1000000, "Error allocating memory for variable mask\n"},
#endif
        {INT_MAX - 2, INT_MAX - 2,
         "Error: file never-read.msk, line 5: the number of grid positions (ROWS x COLS) 4611686005542486025 "
         "lies outside 1 to 1099511627776.\n"},
    };
    for (const size_case& c : cases) {
        error_state_clear();
        auto s = std::make_unique<model_state>();
        s->rows = c.rows;
        s->cols = c.cols;
        s->watershed_mask_name = "never-read.msk";
        testing::internal::CaptureStdout();
        read_inputs(*s);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        EXPECT_EQ(out.find("reading watershed mask"), std::string::npos) << out;
        EXPECT_EQ(error_state.raised, 1);
        EXPECT_TRUE(s->mask.empty());
        model_state_destroy(*s);
    }
    error_state_clear();
}
