// The files of examples/contaminant that the tests copy into a scratch
// folder before running the project there.
#pragma once

namespace contaminant_example
{

inline constexpr const char* files[] = {"contam.prj",    "contam.msk",    "contam.ele",    "contam.idx",
                                        "contam.cmt",    "contam_k.map",  "contam_hc.map", "contam_por.map",
                                        "contam_m0.map", "contam_pi.map", "contam_rs.map"};

// Three sediment classes and the erosion table of one soil, appended to the
// example's mapping table by the tests that make its plane erode.
inline constexpr const char* erosion_tables =
    "SEDIMENTS\n"
    "NUM_SED 3\n"
    "NAME                                    SG    D(mm)  FB  OUTPUT\n"
    "clay                                    2.65 0.002 0.0 clay.out\n"
    "silt                                    2.65 0.03 0.0 silt.out\n"
    "sand                                    2.65 0.25 0.0 sand.out\n"
    "SOIL_EROSION_PROPS Soils\n"
    "NUM_IDS 1\n"
    "NUM_SED 3\n"
    "ID   DESCRIPTION   SPLASH  DETACH_COEF  DETACH_EXP  DETACH_CRIT  SED_K  "
    "CLAY  SILT  SAND\n"
    "     1                                                                   "
    "             60 0.00002 1.0 0.5 1.0 0.2 0.5 0.3\n";

} // namespace contaminant_example
