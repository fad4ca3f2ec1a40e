/*
 * Helpers for the tests: scratch folders named by process id and a counter, running shell commands
 * through popen, reading and writing whole files, picking numbers out of summaries and series
 * rows, splitting markdown file blocks, writing a tiny project, counting descriptors, and lowering
 * the file size limit for a scope. write_tiny_project builds on write_file and tiny_project_cards.
 * as_unprivileged_user probes with run_command and torva_exe before it changes any owner.
 * file_size_limit saves the old limit and signal handler in its constructor and puts them back in
 * its destructor.
 */
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace torva_test {

namespace fs = std::filesystem;

scratch_dir::scratch_dir(const std::string& tag)
{
    // The static counter keeps two folders with one tag in one process apart, and the pid keeps
    // parallel test processes apart, e.g. "cwd_4321_0" then "cwd_4321_1".
    static std::atomic<int> counter{0};
    const fs::path base = fs::temp_directory_path() / "torva_tests";
    fs::create_directories(base);
    const fs::path p =
        base / (tag + "_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    // Clears anything left by an earlier process that had the same pid, so the folder starts
    // empty.
    fs::remove_all(p);
    fs::create_directories(p);
    path_ = p.string();
}

scratch_dir::~scratch_dir()
{
    std::error_code ec;
    // The error_code form keeps the destructor from throwing.
    fs::remove_all(path_, ec);
}

bool as_unprivileged_user(const std::string& folder, std::string& command, std::string& why)
{
    if (::geteuid() != 0)
        return true;
    const std::string prefix = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    std::string out;
    // A probe run as user 65534: it fails when setpriv is absent or that user cannot reach or run
    // the executable.
    if (run_command(prefix + "test -x '" + torva_exe() + "' 2>&1", out) != 0) {
        why = "running as root, and no other user can run the program here (setpriv, the folders' permissions)";
        return false;
    }
    if (::chown(folder.c_str(), 65534, 65534) != 0) {
        why = "cannot hand " + folder + " to another user";
        return false;
    }
    // lchown changes each link itself rather than its target.
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        if (::lchown(e.path().c_str(), 65534, 65534) != 0) {
            why = "cannot hand " + e.path().string() + " to another user";
            return false;
        }
    std::string quoted;
    // Escapes the four characters that stay special inside double quotes, so sh -c gets the
    // command unchanged: echo "a$b" becomes echo \"a\$b\".
    for (const char c : command) {
        if (c == '"' || c == '\\' || c == '$' || c == '`')
            quoted += '\\';
        quoted += c;
    }
    command = prefix + "sh -c \"" + quoted + "\"";
    return true;
}

int run_command(const std::string& command, std::string& output)
{
    output.clear();
    std::FILE* p = ::popen(command.c_str(), "r");
    if (!p) return -1;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) output.append(buf, n);
    const int status = ::pclose(p);
    // A command ended by a signal gives -1, the same as a failed popen.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string torva_exe()
{
    return TORVA_EXE;
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

double number_after(const std::string& text, const std::string& label)
{
    const std::size_t at = text.find(label);
    if (at == std::string::npos)
        return std::nan("");
    // strtod skips leading blanks: with text "peak: 3.5 cms" and label "peak:" the result is 3.5.
    const char* from = text.c_str() + at + label.size();
    char* end = nullptr;
    const double v = std::strtod(from, &end);
    return end == from ? std::nan("") : v;
}

std::vector<double> series_row_at(const std::string& series, double minutes)
{
    std::istringstream in(series);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        double t = 0.0, v = 0.0;
        // Rows whose first word is not a number are skipped; times within 1e-6 of the request
        // count as equal.
        if (!(words >> t) || std::fabs(t - minutes) > 1e-6)
            continue;
        std::vector<double> values;
        while (words >> v)
            values.push_back(v);
        return values;
    }
    ADD_FAILURE() << "no row at " << minutes << " min in\n" << series;
    return {};
}

std::vector<std::pair<std::string, std::string>> markdown_file_blocks(const std::string& doc)
{
    std::vector<std::pair<std::string, std::string>> blocks;
    std::istringstream in(doc);
    const std::string fence = "```text file=";
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(fence, 0) != 0)
            continue;
        const std::string name = line.substr(fence.size());
        std::string text;
        // A block ends at the next line starting with ``` or at the end of the text, and each kept
        // line gets its newline back.
        while (std::getline(in, line) && line.rfind("```", 0) != 0)
            text += line + "\n";
        blocks.emplace_back(name, text);
    }
    return blocks;
}

void write_file(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

bool file_exists(const std::string& path)
{
    std::error_code ec;
    return fs::exists(path, ec);
}

const char* const tiny_project_cards = "WATERSHED_MASK tiny.msk\n"
                                       "ELEVATION tiny.ele\n"
                                       "GRIDSIZE 10\nROWS 2\nCOLS 2\nTOT_TIME 30\nTIMESTEP 30\n"
                                       "OUTROW 1\nOUTCOL 2\nOUTSLOPE 0.01\nMANNING_N 0.05\n"
                                       "PRECIP_UNIF\nRAIN_INTENSITY 50\nRAIN_DURATION 10\n"
                                       "START_DATE 2000 1 1\nSTART_TIME 12 0\n"
                                       "HYD_FREQ 1\nMAP_FREQ 10\n"
                                       "SUMMARY run.sum\nOUTLET_HYDRO run.otl\n";

std::string write_tiny_project(const std::string& folder, const std::string& extra_cards)
{
    // A 20 by 20 extent over 2 rows and 2 columns gives 10-unit cells, matching GRIDSIZE 10.
    const std::string grid = "north: 20\nsouth: 0\neast: 20\nwest: 0\nrows: 2\ncols: 2\n";
    write_file(folder + "/tiny.msk", grid + "1 1\n1 1\n");
    // Elevation 10 in column 1 and 9 in column 2, so the ground falls toward the outlet column
    // OUTCOL 2.
    write_file(folder + "/tiny.ele", grid + "10 9\n10 9\n");
    const std::string path = folder + "/p.prj";
    write_file(path, "TORVAPROJECT\nPROJECT_PATH " + folder + "\n" + tiny_project_cards + extra_cards);
    return path;
}

int open_descriptor_count()
{
    int n = 0;
    std::error_code ec;
    for (auto it = fs::directory_iterator("/proc/self/fd", ec); !ec && it != fs::directory_iterator();
         it.increment(ec))
        ++n;
    return n;
}

file_size_limit::file_size_limit(long long bytes)
{
    rlimit r{};
    // On failure nothing is changed and active() stays false.
    if (::getrlimit(RLIMIT_FSIZE, &r) != 0)
        return;
    old_limit_ = r.rlim_cur;
    r.rlim_cur = static_cast<rlim_t>(bytes);
    // With SIGXFSZ ignored, a write past the limit returns EFBIG instead of ending the process.
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    handler_set_ = old_handler_ != SIG_ERR;
    // Only the soft limit is lowered; setrlimit fails when bytes exceeds the hard limit.
    active_ = ::setrlimit(RLIMIT_FSIZE, &r) == 0;
}

file_size_limit::~file_size_limit()
{
    rlimit r{};
    if (active_ && ::getrlimit(RLIMIT_FSIZE, &r) == 0) {
        r.rlim_cur = static_cast<rlim_t>(old_limit_);
        ::setrlimit(RLIMIT_FSIZE, &r);
    }
    if (handler_set_)
        std::signal(SIGXFSZ, old_handler_);
}

} // namespace torva_test
