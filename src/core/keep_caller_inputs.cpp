// Keeps the files a caller (a calibration) reads from being overwritten or
// removed by the runs it starts.
#include "core/keep_caller_inputs.h"

#include <cerrno>
#include <cstdio>
#include <set>
#include <string>

namespace
{

std::vector<kept_input>& kept()
{
    static std::vector<kept_input> files;
    return files;
}

bool refused = false;

std::vector<removed_output>& to_remove()
{
    static std::vector<removed_output> files;
    return files;
}

// Names that a run or the caller's own program has written since the files
// were kept: the caller's, removed outright before the next run.
std::set<std::string>& produced()
{
    static std::set<std::string> names;
    return names;
}

// Files found at an output's name before anything of the caller wrote it,
// moved aside for the run: {name, the name it stands under}.
std::vector<std::pair<std::string, std::string>>& set_aside()
{
    static std::vector<std::pair<std::string, std::string>> files;
    return files;
}

// Most numbered aside names tried for one file.
constexpr int max_aside_names = 1000;

bool exists(const std::string& name)
{
    std::FILE* fp = std::fopen(name.c_str(), "rb");
    if (fp)
        std::fclose(fp);
    return fp != nullptr || errno != ENOENT;
}

} // namespace

void keep_caller_inputs(const std::vector<std::pair<std::string, std::string>>& files)
{
    kept().clear();
    for (const auto& [name, what] : files)
        if (!name.empty())
            kept().push_back({name, what, locate_file(name)});
    refused = false;
    produced().clear();
}

const std::vector<kept_input>& caller_inputs()
{
    return kept();
}

void note_caller_input_refused()
{
    refused = true;
}

bool caller_input_refused()
{
    return refused;
}

void remove_before_next_run(const std::vector<removed_output>& files)
{
    to_remove().clear();
    for (const removed_output& f : files)
        if (!f.name.empty())
            to_remove().push_back(f);
}

const std::vector<removed_output>& removed_before_next_run()
{
    return to_remove();
}

void remove_caller_outputs_now()
{
    for (const removed_output& f : to_remove()) {
        if (produced().count(f.name)) {
            std::remove(f.name.c_str());
            continue;
        }
        if (!exists(f.name))
            continue;
        // Not written by the caller's runs yet: perhaps a file of the user's.
        // A name that cannot be looked at (a path through a file, a folder
        // that cannot be searched) counts as taken, and so does every aside
        // name beside it: the search for a free one is bounded, and such a
        // file, which no run can write either, is left where it is.
        std::string aside = f.name + ".aside";
        int k = 1;
        for (; k <= max_aside_names && exists(aside); ++k)
            aside = f.name + ".aside" + std::to_string(k);
        if (k <= max_aside_names && std::rename(f.name.c_str(), aside.c_str()) == 0)
            set_aside().push_back({f.name, aside});
    }
    to_remove().clear();
}

std::vector<std::string> settle_caller_outputs(const std::vector<removed_output>& files)
{
    for (const removed_output& f : files)
        if (exists(f.name))
            produced().insert(f.name);
    std::vector<std::string> put_back;
    for (const auto& [name, aside] : set_aside()) {
        if (produced().count(name)) {
            std::remove(aside.c_str());
        } else if (std::rename(aside.c_str(), name.c_str()) == 0) {
            put_back.push_back(name);
        }
    }
    set_aside().clear();
    return put_back;
}
