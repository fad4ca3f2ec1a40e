// Helpers shared by the tests: scratch folders, running the program,
// reading files, counting open descriptors.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace torva_test {

// A fresh empty folder under the system's temporary folder, removed when
// the object goes away.
class scratch_dir {
public:
    explicit scratch_dir(const std::string& tag);
    ~scratch_dir();
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Runs a shell command; returns its exit status and its standard output.
int run_command(const std::string& command, std::string& output);

// Path of the torva executable.
std::string torva_exe();

// For a run that must meet files the user may not write: the command that
// runs `command` in the user's place. Not root: the command itself (a
// read-only file holds). Root (who may write any file): the command run as
// the unprivileged user 65534, to whom `folder` and its files are handed.
// False, with the reason, where no such user can run the program here.
bool as_unprivileged_user(const std::string& folder, std::string& command, std::string& why);

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& text);
bool file_exists(const std::string& path);

// The number that follows the first `label` in the text (a summary line's
// value); NaN when the label or the number is missing.
double number_after(const std::string& text, const std::string& label);

// The values of the row of a point series (time in minutes first) at the
// time, without the time; empty, with a test failure, when no row has it.
std::vector<double> series_row_at(const std::string& series, double minutes);

// The ```text file=NAME blocks of a markdown text, in order: name and text.
std::vector<std::pair<std::string, std::string>> markdown_file_blocks(const std::string& doc);

// Writes a 2 x 2 uniform-rain project with its mask and elevation grids into
// the folder; extra cards are appended. Returns the project's path.
std::string write_tiny_project(const std::string& folder, const std::string& extra_cards = "");

// The cards of that project (without header and folder card).
extern const char* const tiny_project_cards;

// Number of open file descriptors of this process.
int open_descriptor_count();

// While the object lives, a write that would take any regular file past
// `bytes` fails with EFBIG ("File too large"), in this process and in the
// programs it starts: the soft limit on file size is lowered and SIGXFSZ
// ignored, and both are put back afterwards. Needs no privilege, unlike a
// full device, which a container may lack.
class file_size_limit {
public:
    explicit file_size_limit(long long bytes);
    ~file_size_limit();
    file_size_limit(const file_size_limit&) = delete;
    file_size_limit& operator=(const file_size_limit&) = delete;
    bool active() const { return active_; }

private:
    unsigned long long old_limit_ = 0;
    void (*old_handler_)(int) = nullptr;
    bool handler_set_ = false;
    bool active_ = false;
};

} // namespace torva_test
