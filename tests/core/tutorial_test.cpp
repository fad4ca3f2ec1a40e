// docs/tutorial.md builds a project from nothing. This test reads the
// tutorial and does what a reader does, in an empty folder: each ```sh block
// runs as written, in one shell, in the order of the text; each
// ```text file=NAME block is saved as NAME; each ```text output block must
// appear in what the sh block before it printed. The one thing not taken
// from the text is putting the program and the tools on PATH. The raster
// steps need GDAL and Python 3: where one is missing, the blocks before the
// first step that needs it run and the test is skipped there.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

using namespace torva_test;
namespace fs = std::filesystem;

namespace
{

struct tutorial_block {
    enum kind_t { commands, file, output } kind;
    std::string name; // file blocks: the file's name
    std::string text;
    int line = 0; // of the opening fence
};

// The fenced blocks the test acts on; every other block is prose.
std::vector<tutorial_block> tutorial_blocks(const std::string& doc)
{
    std::vector<tutorial_block> blocks;
    std::istringstream in(doc);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        ++n;
        if (line.rfind("```", 0) != 0)
            continue;
        const std::string info = line.substr(3);
        tutorial_block b{tutorial_block::commands, "", "", n};
        bool used = true;
        if (info == "sh")
            b.kind = tutorial_block::commands;
        else if (info == "text output")
            b.kind = tutorial_block::output;
        else if (info.rfind("text file=", 0) == 0)
            b.kind = tutorial_block::file, b.name = info.substr(10);
        else
            used = false;
        while (std::getline(in, line)) {
            ++n;
            if (line.rfind("```", 0) == 0)
                break;
            b.text += line + "\n";
        }
        if (used)
            blocks.push_back(b);
    }
    return blocks;
}

// Lines without their outer blanks and with inner runs of blanks made one,
// so that column alignment in the text does not count.
std::vector<std::string> normalised_lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string word, joined;
        while (words >> word)
            joined += (joined.empty() ? "" : " ") + word;
        if (!joined.empty())
            lines.push_back(joined);
    }
    return lines;
}

bool available(const std::string& program)
{
    std::string out;
    return run_command("command -v " + program + " >/dev/null 2>&1", out) == 0;
}

// The programs a command block needs that may be missing here.
std::string missing_program(const std::string& commands)
{
    for (const char* program : {"python3", "gdal_translate", "gdalinfo", "gdalsrsinfo"}) {
        const bool used =
            commands.find(program) != std::string::npos ||
            (std::string(program) != "python3" && commands.find("raster_to_grids") != std::string::npos);
        if (used && !available(program))
            return program;
    }
    return "";
}

const char* const marker = "@@ tutorial block done @@";

} // namespace

TEST(Tutorial, EveryCommandRunsAsWritten)
{
    const std::string doc_path = std::string(TORVA_SOURCE_DIR) + "/docs/tutorial.md";
    const std::vector<tutorial_block> blocks = tutorial_blocks(read_file(doc_path));
    ASSERT_GE(blocks.size(), 20u) << "docs/tutorial.md has too few sh, file and output blocks";

    // The script: the blocks in order, a marker line after each command
    // block, up to the first block that needs a program missing here.
    std::string script = "set -e\n";
    std::vector<int> command_lines; // tutorial line of each command block run
    std::string skipped;
    for (const tutorial_block& b : blocks) {
        if (b.kind == tutorial_block::file) {
            script += "cat > '" + b.name + "' <<'TUTORIAL_FILE_END'\n" + b.text + "TUTORIAL_FILE_END\n";
        } else if (b.kind == tutorial_block::commands) {
            const std::string program = missing_program(b.text);
            if (!program.empty()) {
                skipped = program + " is not installed: the tutorial was run up to its line " +
                          std::to_string(b.line);
                break;
            }
            script += b.text + "echo '" + marker + "'\n";
            command_lines.push_back(b.line);
        }
    }
    scratch_dir dir("tutorial");
    write_file(dir.file("tutorial.sh"), script);
    const std::string bin = fs::path(torva_exe()).parent_path().string();
    const std::string tools = std::string(TORVA_SOURCE_DIR) + "/tools";
    std::string out;
    const int status =
        run_command("cd '" + dir.path() + "' && PATH='" + bin + "':'" + tools +
                        "':\"$PATH\" OMP_NUM_THREADS=2 OMP_WAIT_POLICY=passive bash tutorial.sh 2>&1",
                    out);

    // What each command block printed.
    std::vector<std::string> printed(1);
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (line == marker)
            printed.emplace_back();
        else
            printed.back() += line + "\n";
    }
    const size_t done = printed.size() - 1;
    ASSERT_EQ(status, 0) << "the command block at line "
                         << (done < command_lines.size() ? command_lines[done] : 0)
                         << " of docs/tutorial.md failed:\n"
                         << printed.back();
    ASSERT_EQ(done, command_lines.size());

    // Each output block against the block it follows.
    int block = -1;
    for (const tutorial_block& b : blocks) {
        if (b.kind == tutorial_block::commands)
            ++block;
        if (b.kind != tutorial_block::output)
            continue;
        ASSERT_GE(block, 0) << "the output block at line " << b.line << " follows no command block";
        if (static_cast<size_t>(block) >= done)
            break;
        const std::vector<std::string> got = normalised_lines(printed[static_cast<size_t>(block)]);
        for (const std::string& want : normalised_lines(b.text)) {
            bool found = false;
            for (const std::string& g : got)
                found = found || g == want;
            EXPECT_TRUE(found) << "docs/tutorial.md, line " << b.line << ": \"" << want
                               << "\" is not printed by the commands at line "
                               << command_lines[static_cast<size_t>(block)] << "; they print:\n"
                               << printed[static_cast<size_t>(block)];
        }
    }
    if (!skipped.empty())
        GTEST_SKIP() << skipped;
}
