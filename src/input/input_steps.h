// Steps of the project input called by the run driver.
#pragma once

#include <string>
#include <vector>

#include "core/platform.h"

struct model_state;
struct project_cards;
struct run_params;
struct precip_settings;

// Reads the project file into the card records and derives the working
// fields of the run.
void read_run_parameters(model_state& state, const std::string& project_path);

// Reads the project file's header and cards into the three card records.
void read_project_file(const std::string& path, project_cards& cards, run_params& run,
                       precip_settings& precip, int toolbox_trial);

// True after "Error: the project file NAME leads to TARGET, a character
// device: give the project as a file." (or "is a pipe" when no link leads
// to it) when the project file exists and is neither a regular file nor a
// folder (refused where it is opened); a device such as
// /dev/zero never ends and a pipe cannot be read twice. Every reader of the
// project asks this before it opens the file; with report false it only
// asks.
bool project_not_a_file(const std::string& path, bool report = true);

// Sets the project folder from the folder card of a project file, or from
// the folder part of its path.
void find_project_folder(const std::string& path);

// Stops the run (code 4000, raised) when a file the run is to write is the
// project file, a file that a card names for reading, a file read so far,
// or the file of another output; each clash is named with both cards. A
// hotstart read and written under one name, and an exchange grid written
// and read back, are allowed. Nothing is opened for writing, and a run
// refused here writes nothing at its end either (outputs_refused).
void check_output_names(model_state& state, const std::string& project_path);
// The same for an output that the run names once it is set up (an
// analyzer's file), before it is opened: what the file would overwrite
// ("the input of card ELEVATION (/path)", the project file, a file read
// while the run was set up, a kept file of the caller or another output's
// file), or empty when nothing.
std::string late_output_clash(const model_state& state, const std::string& name);
// Notes a late output once it is accepted, so that the late outputs after it
// are compared with it (late_output_twin).
void note_late_output(model_state& state, const std::string& what, const std::string& name);
// The other output of the run whose file `name` leads to (a card's, a name
// the run always writes, or a late output noted before): "the output of
// card SUMMARY, basin.sum" in `other` and the file's path; false when none.
bool late_output_twin(const model_state& state, const std::string& name, std::string& other,
                      std::string& path);
// What each of these places, which the run is to write, would overwrite of
// what the run keeps (the project file, a file a card names for reading, a
// file read while the run was set up, a kept file of the caller), as
// "the input of card ELEVATION (/path)"; empty where nothing. The kept files
// are located once for all the places.
std::vector<std::string> kept_file_clashes(const model_state& state, const std::vector<file_place>& places);
// Every file the run writes that a card or the run names (the files of
// late_output_twin's outputs), with what writes it ("card SUMMARY").
struct run_output {
    std::string what;
    std::string name;
    file_place place;
};
std::vector<run_output> run_outputs(const model_state& state);
// The files that the cards of a project file name for reading, taken from
// its text alone before any run (no card acts, nothing is printed or
// opened for writing), for a caller that writes files of its own before
// the first run: the card as written, its line, the name and where the run
// would read it. The project folder is taken as a run takes it.
struct project_card_input {
    std::string card;
    int line = 0;
    std::string name;
    file_place place;
};
std::vector<project_card_input> project_card_inputs(const std::string& project_path);

// Prints the message of an output refused and stops the run, which then
// writes nothing at its end either (outputs_refused).
void refuse_output(model_state& state, const std::string& line);

// Opens every input and output file the project names.
void open_run_files(model_state& state);
// Before anything is opened: a hotstart the run reads with a temporary
// holding data beside it (a run stopped between the renames of its
// end-of-run files) stops the run, naming the files.
void check_hotstart_set(model_state& state);

// Writes the start-up header to the run summary file.
void print_startup_info(model_state& state, const std::string& project_path);
