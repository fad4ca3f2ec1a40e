// The files a calibration writes against the files it reads: an output
// that is one of its inputs would destroy a file the user keeps.
#pragma once

#include <string>
#include <vector>

// A file of a calibration and what it is to the calibration ("the control
// file"; "parameter list" for an output). `action` is what the calibration
// does to an output.
struct calib_file {
    std::string name;
    std::string what;
    std::string action = "writes";
};

// 1 after "Error: <input> <name> is the file of <writer>'s <output>
// (<name>), which <writer> writes: give <input> another name." when an
// output leads to the file of an input (folders and symbolic links
// followed, locate_file and same_file); 0 otherwise. Empty names are
// skipped; nothing is opened.
int check_calib_outputs(const std::vector<calib_file>& inputs, const std::vector<calib_file>& outputs,
                        const std::string& writer);

// 1 after "Error: <writer>'s <output> (<name>) is the input of card <CARD>
// on line <n> of the project file <project> (<path>): <writer> <action> it.
// Give the input another name." when an output leads to a file that a card
// of the project file names for the model to read (taken from the file's
// text, input/project_card_inputs), other than the card read_by[i] that
// reads output i for the model (REPLACE_PARAMS for the parameter list);
// 0 otherwise. For a calibration that writes or removes its own files
// before its first model run, whose output check would come too late.
int check_calib_outputs_apart_from_project(const std::string& project_file, const std::vector<calib_file>& outputs,
                                           const std::string& writer, const std::vector<std::string>& read_by = {});
