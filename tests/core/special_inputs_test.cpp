// Inputs that never end: a device such as /dev/zero gives bytes without
// end, a pipe its text once (and opening one waits for its writer), and a
// file without line ends makes one line of all its bytes. Each run stops
// with exit status 1 and a message naming the file (and the line), within
// a bound of time and memory, where it used to read until the machine gave
// out.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/text_parse.h"
#include "support/example_copy.h"
#include "support/test_support.h"

using namespace torva_test;
namespace fs = std::filesystem;

namespace
{

struct special_case {
    std::string label;
    std::string example;
    std::string args;
    std::string file;    // the example's file made special
    std::string kind;    // "zero": a link to /dev/zero; "pipe": a FIFO; "long": a grid row past the bound
    std::string message; // printed
};

// The example run with one of its files made special, bounded in time and
// memory; its exit status and what it printed.
int run_special(const special_case& c, std::string& out)
{
    scratch_dir dir("special_input");
    copy_example(std::string(TORVA_EXAMPLES) + "/" + c.example, dir.path());
    const std::string path = dir.file(c.file);
    fs::remove(path);
    if (c.kind == "zero") {
        fs::create_symlink("/dev/zero", path);
    } else if (c.kind == "pipe") {
        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
    } else {
        std::string grid = "north: 30.00\nsouth: 0.00\neast: 40.00\nwest: 0.00\nrows: 3\ncols: 4\n";
        grid.append(max_line_length + 1, '1');
        grid += "\n100.3 100.2 100.1 100.0\n100.3 100.2 100.1 100.0\n";
        write_file(path, grid);
    }
    // The address sanitizer reserves its shadow memory beyond any bound on
    // memory: its build keeps the bound on time alone.
#if defined(__SANITIZE_ADDRESS__)
    const std::string memory_bound;
#else
    const std::string memory_bound = "ulimit -v 4000000 && ";
#endif
    return run_command("cd '" + dir.path() + "' && " + memory_bound + "OMP_NUM_THREADS=1 timeout 60 '" +
                           torva_exe() + "' " + c.args + " 2>&1",
                       out);
}

} // namespace

TEST(SpecialInputs, DevicesPipesAndEndlessLinesStopTheRunNamingTheFile)
{
    if (!file_exists("/dev/zero"))
        GTEST_SKIP() << "no /dev/zero here";
    const std::vector<special_case> cases = {
        {"a grid that is a device", "tiny", "tiny.prj", "tiny.ele", "zero",
         "Error: the input file tiny.ele leads to /dev/zero, a character device: give the input as a file.\n"},
        {"a grid that is a pipe", "tiny", "tiny.prj", "tiny.msk", "pipe",
         "Error: the input file tiny.msk is a pipe: give the input as a file.\n"},
        {"a grid row without end", "tiny", "tiny.prj", "tiny.ele", "long",
         "Error: line 7 of the file tiny.ele holds more than 67108864 characters without a line end"},
        {"a calibration control file that is a device", "slm", "-slm case.pst", "case.pst", "zero",
         "Error: line 1 of the file case.pst holds more than 67108864 characters without a line end"},
    };
    for (const special_case& c : cases) {
        std::string out;
        const int status = run_special(c, out);
        // What a refused run printed may quote the long line: its start will do.
        const std::string shown = out.substr(0, 3000);
        EXPECT_EQ(status, 1) << c.label << "\n" << shown;
        EXPECT_NE(out.find(c.message), std::string::npos) << c.label << "\n" << shown;
    }
}
