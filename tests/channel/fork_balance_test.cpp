// A fork of two streams written from the docs alone (tests/data/fork): a
// surveyed stream of one cross-section from the west and a V-shaped
// trapezoid (no bottom width) from the south join in a cell and flow east
// in a third link to the outlet; a variant puts a weir at the end of the
// west stream. The rain is worked out by hand and the water balance closes
// end to end.
#include <gtest/gtest.h>

#include <string>

#include "support/example_variant.h"
#include "support/test_support.h"

using namespace torva_test;

namespace
{

// The fixture lives under tests/data, beside the examples' folder.
const char* const fork_dir = "../tests/data/fork";

// Every occurrence of `from` replaced by `to`.
text_edit replaced_all(const std::string& from, const std::string& to)
{
    return [from, to](std::string text) {
        for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
        return text;
    };
}

// 30 mm/h for 30 minutes on 49 cells of 100 m2.
constexpr double rain_m3 = 49 * 100.0 * 0.030 * 0.5;

void expect_balance(const example_result& r)
{
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string& sum = r.files.at("fork.sum");
    EXPECT_NEAR(number_after(sum, "volume of rainfall to overland:"), rain_m3, 0.05) << sum;
    EXPECT_NEAR(number_after(sum, "Mass input + original mass:"), rain_m3, 1e-6) << sum;
    EXPECT_NEAR(number_after(sum, "Mass output + final mass:"), rain_m3, 1e-6) << sum;
    // The channel takes the water of its cells and carries it out.
    EXPECT_GT(number_after(sum, "lateral flow into channel"), 0.9 * rain_m3) << sum;
    EXPECT_GT(number_after(sum, "volume of discharge:"), 0.9 * rain_m3) << sum;
}

} // namespace

TEST(ForkBalance, TwoSectionKindsJoinAndTheBalanceCloses)
{
    const example_result r = run_example_variant(fork_dir, "fork.prj", {}, {"fork.sum"});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("  number of trapezoidal links:           2\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("  number of breakpoint links:            1\n"), std::string::npos) << r.output;
    expect_balance(r);
}

TEST(ForkBalance, AWeirAtTheEndOfTheWestStreamKeepsTheBalance)
{
    const std::string weir = "LINK 3\nSTRUCTURE\nNUMSTRUCTS 1\nSTRUCTTYPE WEIR\nCREST_LENGTH 1.0\n"
                             "CREST_LOW_ELEV 100.45\nDISCHARGE_COEFF_FORWARD 0.6\nDISCHARGE_COEFF_REVERSE 0.6\n\n";
    const example_result r = run_example_variant(
        fork_dir, "fork.prj",
        {{"fork.chn", replaced_all("LINK 3\n", "LINK 4\n")},
         {"fork.chn", replaced("# main stream", weir + "# main stream")},
         {"fork.chn", replaced("LINKS    3", "LINKS    4")},
         {"fork.chn", replaced("CONNECT  2  3  0", "CONNECT  2  4  0")},
         {"fork.chn", replaced("CONNECT  3  0  2  1  2", "CONNECT  3  4  1  1\nCONNECT  4  0  2  3  2")},
         {"fork.gst", replaced_all("LINKNODE 3 ", "LINKNODE 4 ")}},
        {"fork.sum"});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("  number of hydraulic structure links:   1\n"), std::string::npos) << r.output;
    // The crest stands 5 cm above the bed of the west stream's last node:
    // water stays behind it at the end.
    EXPECT_GT(number_after(r.files.at("fork.sum"), "final volume in channels (cu. m):"), 0.0);
    expect_balance(r);
}
