// Files that the caller of the model runs reads and keeps, such as a
// calibration's control file, observations, templates and instruction
// files: while they are kept, the output check of every run compares its
// outputs with them as with its own inputs, so that no trial overwrites one.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/platform.h"

struct kept_input {
    std::string name; // as the caller opens it
    std::string what; // "the SCE calibration's observation file"
    file_place place; // where the name led when it was kept
};

// Keeps these files (name as the caller opens it, and what it is; each is
// located here) in place of those kept before, and forgets an earlier
// refusal; an empty list keeps none. The caller forgets its files when its runs are over, so that a
// later file that takes the place of a removed one is not mistaken for it.
void keep_caller_inputs(const std::vector<std::pair<std::string, std::string>>& files);
const std::vector<kept_input>& caller_inputs();

// The output check notes that a run refused an output that is a kept file;
// the caller then stops its runs: every later one would refuse it too.
void note_caller_input_refused();
bool caller_input_refused();
