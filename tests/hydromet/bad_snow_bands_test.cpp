// Bad variants of an elevation-band snow parameter file added to
// examples/snowmelt, run through the program: each stops with exit status 1
// and a message naming the file and the cause. The good file beside them
// runs to the end.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "support/example_variant.h"
#include "support/golden_compare.h"

using namespace torva_test;

namespace
{

const std::string header =
    "Number_Bands: 2\nLower_Elevation Upper_Elevation MF_Min MF_Max SCF FR_USE TIPM NMF FUA PLWHC\n";
const std::string low_band = "0 1000 0.5 1.0 1.0 0.0 0.2 0.2 0.18 0.05\n";
const std::string high_band = "1000 2000 0.6 1.2 1.0 0.0 0.2 0.2 0.18 0.05\n";

// The text with every line end a carriage return alone.
std::string cr_only(std::string text)
{
    for (char& c : text)
        if (c == '\n')
            c = '\r';
    return text;
}

// The example with its elevation bands in the file bands.txt.
example_variant with_bands(const char* label, const std::string& bands, std::string message, int status = 1)
{
    return {label,
            "snowmelt",
            "snowmelt.prj",
            {{"snowmelt.prj", appended("NWSRFS_ELEV_SNOW bands.txt\n")}, {"bands.txt", whole(bands)}},
            {std::move(message)},
            status};
}

} // namespace

TEST(BadSnowBands, StopWithStatusOneNamingTheFileAndTheCause)
{
    expect_variants({
        with_bands("lower above upper", header + low_band + "2000 1000 0.6 1.2 1.0 0.0 0.2 0.2 0.18 0.05\n",
                   "Error: file bands.txt, line 4, band 2: the Lower_Elevation 2000 is not below the "
                   "Upper_Elevation 1000."),
        with_bands("empty band", header + "1000 1000 0.6 1.2 1.0 0.0 0.2 0.2 0.18 0.05\n" + low_band,
                   "band 1: the Lower_Elevation 1000 is not below the Upper_Elevation 1000."),
        with_bands("row cut short", header + low_band + "1000 2000 0.6 1.2 1.0\n",
                   "Error: file bands.txt ends after line 4, before the FR_USE of entry 2."),
        with_bands("word for a number", header + low_band + "1000 2000 0.6 high 1.0 0.0 0.2 0.2 0.18 0.05\n",
                   "Error: file bands.txt, line 4, entry 2: the MF_Max \"high\" is not a number."),
        // Read word by word, CR line ends alone still end lines: the fault
        // was named on line 1, the whole file.
        with_bands("word for a number, CR line ends",
                   cr_only(header + low_band + "1000 2000 0.6 high 1.0 0.0 0.2 0.2 0.18 0.05\n"),
                   "Error: file bands.txt, line 4, entry 2: the MF_Max \"high\" is not a number."),
        with_bands("row cut short, CR line ends", cr_only(header + low_band + "1000 2000 0.6 1.2 1.0\n"),
                   "Error: file bands.txt ends after line 4, before the FR_USE of entry 2."),
        with_bands("nan", header + "nan 1000 0.5 1.0 1.0 0.0 0.2 0.2 0.18 0.05\n" + high_band,
                   "Error: file bands.txt, line 3, entry 1: the Lower_Elevation \"nan\" is not finite."),
        with_bands("fraction out of range",
                   header + low_band + "1000 2000 0.6 1.2 1.0 0.0 1.5 0.2 0.18 0.05\n",
                   "Error: file bands.txt, line 4, entry 2: the TIPM \"1.5\" lies outside 0 to 1."),
        // A band's snow correction takes the range of the card NWSRFS_SCF.
        with_bands("snow correction out of range",
                   header + low_band + "1000 2000 0.6 1.2 1e30 0.0 0.2 0.2 0.18 0.05\n",
                   "Error: file bands.txt, line 4, entry 2: the SCF \"1e30\" lies outside 0 to 100."),
        with_bands("more bands than announced",
                   header + low_band + high_band + "2000 3000 0.6 1.2 1.0 0.0 0.2 0.2 0.18 0.05\n",
                   "Error: file bands.txt, line 5, band 3: \"2000\" follows the last of the 2 bands that "
                   "Number_Bands gives."),
        with_bands("count beyond the file",
                   "Number_Bands: 2000000\nLower_Elevation Upper_Elevation MF_Min MF_Max SCF FR_USE TIPM NMF "
                   "FUA PLWHC\n" +
                       low_band,
                   "Error: file bands.txt, line 1: the Number_Bands 2000000 is more than the"),
        with_bands(
            "misspelt header",
            "Number_Bands: 2\nLower_Elevation Upper_Elevation MF_Min MF_Max SCF FR_USE TIPM NMF FUA plwhc\n" +
                low_band + high_band,
            "Error reading elevation based NWSRFS snow input parameter file: bands.txt\nError: file bands.txt, "
            "line 2: the header word \"plwhc\" stands where PLWHC belongs (the header is Number_Bands: n, then "
            "the ten column words Lower_Elevation ... PLWHC, spelt exactly).\n"),
        with_bands("empty file", "",
                   "Error reading elevation based NWSRFS snow input parameter file: bands.txt\n"),
        with_bands("the good file", header + low_band + high_band, "", 0),
    });
}

namespace
{

// The swe map of the first hour of examples/snowmelt, from its rows.
std::string swe_map(const char* rows)
{
    return std::string("ncols \t3\nnrows \t3\nxllcenter     15.00\nyllcenter     15.00\ncellsize     30.00\n"
                       "NODATA_value -9999.99\n") +
           rows;
}

} // namespace

// The example's 3.5 mm of snow at 5 deg C, its melt factors taken from the
// bands alone: an hour melts 5 x MF / 6 mm. Its cells stand at 999.8 to
// 1000.2 m, three of them at 1000.0, on the bound between two bands.
TEST(SnowBandsExample, ACellOnTheBoundBetweenTwoBandsTakesTheUpperBandAndACellInNoBandIsNamed)
{
    const file_edits without_melt_cards = {
        {"snowmelt.prj", replaced("NWSRFS_MF_MAX      1.2\nNWSRFS_MF_MIN      1.2\nNWSRFS_PLWHC       0.0\n",
                                  "NWSRFS_ELEV_SNOW   bands.txt\n")}};

    // MF 2.4 below 1000 m (2 mm melt, 1.5 mm left), 3.6 from 1000 m (3 mm,
    // 0.5 mm left). Taken strictly inside, the three cells at 1000.0 kept
    // the defaults (MF_Min 0, MF_Max 1.2, PLWHC 0.05: 2.7 mm left).
    file_edits two_bands = without_melt_cards;
    two_bands.push_back({"bands.txt", whole("Number_Bands: 2\nLower_Elevation Upper_Elevation MF_Min MF_Max SCF "
                                            "FR_USE TIPM NMF FUA PLWHC\n"
                                            "0    1000 2.4 2.4 1.0 0.0 0.2 0.2 0.18 0.0\n"
                                            "1000 2000 3.6 3.6 1.0 0.0 0.2 0.2 0.18 0.0\n")});
    const example_result bands = run_example_variant("snowmelt", "snowmelt.prj", two_bands, {"grids/swe.0001.asc"});
    ASSERT_EQ(bands.status, 0) << bands.output.substr(0, 3000);
    EXPECT_EQ(golden_difference(swe_map("0.0005 0.0005 0.0005 \n"
                                        "0.0005 0.0005 0.0015 \n"
                                        "0.0005 0.0015 0.0015 \n"),
                                bands.files.at("grids/swe.0001.asc"), {}),
              "");
    EXPECT_EQ(bands.output.find("in no band"), std::string::npos);

    // One band up to 1000.1 m: the cells at 1000.1 and 1000.2 lie in no
    // band, keep the defaults and are named.
    file_edits one_band = without_melt_cards;
    one_band.push_back({"bands.txt", whole("Number_Bands: 1\nLower_Elevation Upper_Elevation MF_Min MF_Max SCF "
                                           "FR_USE TIPM NMF FUA PLWHC\n"
                                           "0 1000.1 2.4 2.4 1.0 0.0 0.2 0.2 0.18 0.0\n")});
    const example_result gap = run_example_variant("snowmelt", "snowmelt.prj", one_band, {"grids/swe.0001.asc"});
    ASSERT_EQ(gap.status, 0) << gap.output.substr(0, 3000);
    EXPECT_NE(gap.output.find("Warning: elevation band file bands.txt: 3 cells of the watershed lie in no band (the "
                              "first, cell 1 at row 1, column 1, at 1000.2) and keep the default or card values of "
                              "the snow parameters.\n"),
              std::string::npos)
        << gap.output.substr(0, 3000);
    EXPECT_EQ(golden_difference(swe_map("0.0027 0.0027 0.0015 \n"
                                        "0.0027 0.0015 0.0015 \n"
                                        "0.0015 0.0015 0.0015 \n"),
                                gap.files.at("grids/swe.0001.asc"), {}),
              "");
}
