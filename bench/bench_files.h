// Files of the benchmark drivers that write whole projects and run them:
// folders, text files and the run's summary; and their command lines.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/platform.h"

// Makes the folder and the folders above it that are missing.
inline bool make_folders(const std::string& path)
{
    for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
        if (!folder_exists(path.substr(0, at)) && !make_folder(path.substr(0, at)))
            return false;
    return folder_exists(path) || make_folder(path);
}

inline bool write_text(const std::string& path, const std::string& text)
{
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f)
        return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

inline std::string read_text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The value after `label` on the summary's line that holds it, or NaN.
inline double summary_value(const std::string& summary, const std::string& label)
{
    const size_t at = summary.rfind(label);
    if (at == std::string::npos)
        return std::nan("");
    return std::strtod(summary.c_str() + at + label.size(), nullptr);
}

// The whole-run balance of the summary file, from its SIMULATION TOTALS to
// the overall error, without blank lines.
inline void print_summary_balance(const std::string& summary)
{
    const size_t from = summary.rfind("SIMULATION TOTALS");
    if (from == std::string::npos) {
        std::printf("  (the summary holds no whole-run balance)\n");
        return;
    }
    const size_t last = summary.find("Overall mass balance error", from);
    const size_t to = last == std::string::npos ? summary.size() : summary.find('\n', last);
    std::istringstream lines(summary.substr(from, to - from));
    std::string line;
    while (std::getline(lines, line))
        if (line.find_first_not_of(" \r") != std::string::npos)
            std::printf("  | %s\n", line.c_str());
}

// A whole number from low to high; false for anything else.
inline bool read_int(const char* text, int low, int high, int& value)
{
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < low || v > high)
        return false;
    value = static_cast<int>(v);
    return true;
}

// The thread counts after a "-t" at argv[k] (k then at the last one taken);
// false when none follows.
inline bool read_thread_counts(int argc, char** argv, int& k, std::vector<int>& threads)
{
    int n = 0;
    while (k + 1 < argc && read_int(argv[k + 1], 1, 4096, n)) {
        threads.push_back(n);
        ++k;
    }
    return !threads.empty();
}

// One run's line of the results table, under its head, as it comes.
inline void print_run_line(const char* head, const std::string& line)
{
    std::printf("%s\n%s\n", head, line.c_str());
    std::fflush(stdout);
}

// The whole table again at the end, where there was more than one run.
inline void print_run_table(const char* head, const std::vector<std::string>& lines)
{
    if (lines.size() < 2)
        return;
    std::printf("\n%s\n", head);
    for (const std::string& line : lines)
        std::printf("%s\n", line.c_str());
}
