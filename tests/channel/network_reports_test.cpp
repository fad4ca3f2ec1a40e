// The diagnostic files that the set-up writes under names of their own
// (the network checks short_links.out and bad_thalweg.out, the conceptual
// groundwater model's upslope.out): one that cannot be written stops the
// run with status 1, naming the file, instead of a run that ends as if all
// went well without it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/example_copy.h"
#include "support/test_support.h"

using namespace torva_test;
namespace fs = std::filesystem;

namespace
{

struct report_case {
    std::string example; // folder under examples/
    std::string project;
    std::string more;    // cards added to the project
    std::string file;    // the diagnostic file
    bool full_disk;      // a link to /dev/full in its place, else a folder
    std::string message; // printed
};

const std::string cgw_file = "TORVA_CONCEPTUAL_GW\nslow_max 100\nfast_max 20\nslow_rate 0.01\nfast_rate 0.2\n"
                             "slow_content 0.5\nfast_content 0.1\nunderflow_percent 0.1\n";

} // namespace

TEST(NetworkReports, AReportThatCannotBeWrittenStopsTheRun)
{
    const std::string full = "failed: No space left on device.\n";
    std::vector<report_case> cases = {
        {"network", "network.prj", "", "short_links.out", false,
         "Error: unable to open the file short_links.out for writing.\n"},
        {"network", "network.prj", "", "bad_thalweg.out", false,
         "Error: unable to open the file bad_thalweg.out for writing.\n"},
    };
    if (file_exists("/dev/full")) {
        cases.push_back({"network", "network.prj", "", "short_links.out", true,
                         "Error: writing to the file short_links.out " + full});
        cases.push_back({"network", "network.prj", "", "bad_thalweg.out", true,
                         "Error: writing to the file bad_thalweg.out " + full});
        cases.push_back({"tiny", "tiny.prj", "CONCEPTUAL_GW tiny.cgw\n", "upslope.out", true,
                         "Error: writing to the file upslope.out " + full});
    }
    for (const report_case& c : cases) {
        scratch_dir dir("network_reports");
        copy_example(std::string(TORVA_EXAMPLES) + "/" + c.example, dir.path());
        write_file(dir.file("tiny.cgw"), cgw_file);
        write_file(dir.file(c.project), read_file(dir.file(c.project)) + c.more);
        if (c.full_disk)
            fs::create_symlink("/dev/full", dir.file(c.file));
        else
            fs::create_directory(dir.file(c.file));
        std::string out;
        const int status =
            run_command("cd '" + dir.path() + "' && '" + torva_exe() + "' " + c.project + " 2>&1", out);
        const std::string label = c.file + (c.full_disk ? " on a full disk" : " a folder");
        EXPECT_EQ(status, 1) << label << "\n" << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << label << "\n" << out;
        EXPECT_EQ(out.find("Running...."), std::string::npos) << label << "\n" << out;
    }
}
