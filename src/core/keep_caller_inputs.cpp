#include "core/keep_caller_inputs.h"

#include <cstdio>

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

} // namespace

void keep_caller_inputs(const std::vector<std::pair<std::string, std::string>>& files)
{
    kept().clear();
    for (const auto& [name, what] : files)
        if (!name.empty())
            kept().push_back({name, what, locate_file(name)});
    refused = false;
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
    for (const removed_output& f : to_remove())
        std::remove(f.name.c_str());
    to_remove().clear();
}
