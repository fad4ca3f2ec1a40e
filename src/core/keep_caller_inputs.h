// Files that the caller of the model runs reads and keeps, such as a
// calibration's control file, observations, templates and instruction
// files: while they are kept, the output check of every run compares its
// outputs with them as with its own inputs, so that no trial overwrites one.
// And files that the caller has removed before each run (the toolbox's
// model output files): the run removes them itself, once it has found that
// none of them is a file it reads.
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

// Files removed before the next model run, so that no result of an earlier
// run is read after it: each name (removed as the caller names it, without
// the run's name resolver) with what reads it ("the instruction file
// plane.ins"). The run's output check compares each with the files the run
// reads and keeps: one of them stops the run (and, through
// note_caller_input_refused, the caller's runs) before anything is removed
// or written; else the run removes them all (or moves them aside, below)
// before it opens an output. A run that stops before its output check
// leaves them. An empty list removes none.
struct removed_output {
    std::string name;
    std::string what;
};
void remove_before_next_run(const std::vector<removed_output>& files);
const std::vector<removed_output>& removed_before_next_run();
// Removes the files and forgets them (the run's output check, or a model
// that stands in for the run in tests). A file that no run nor program of
// the caller has written yet (since keep_caller_inputs) may be the user's:
// it is moved aside ("<name>.aside") instead, until settle_caller_outputs.
void remove_caller_outputs_now();
// After the run and whatever the caller runs after it: each of the files
// that exists now has been written by them (and is removed outright before
// later runs); a file moved aside is dropped when its name was written
// again, and put back otherwise. Returns the names put back.
std::vector<std::string> settle_caller_outputs(const std::vector<removed_output>& files);
