#include "core/keep_caller_inputs.h"

namespace
{

std::vector<kept_input>& kept()
{
    static std::vector<kept_input> files;
    return files;
}

bool refused = false;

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
