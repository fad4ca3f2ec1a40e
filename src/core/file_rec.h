// The file handle every reader and writer opens through, and the name
// resolver that decides where a file is read from or written to.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "core/platform.h"

constexpr int file_name_capacity = 1023; // longest resolved name
constexpr int file_mode_capacity = 4;    // longest open mode

struct file_rec {
    std::FILE* fp = nullptr;       // the open stream; null when closed
    std::FILE* fp_check = nullptr; // copy of fp, compared before each operation
    std::string name;              // resolved name that was opened
    std::string mode;              // open mode given by the caller
    int line_no = 0;               // lines read through read_line_rec since the open
    bool write_failed = false;     // a failed write of this open was reported
    std::string temp_name;         // a file written whole: the temporary that replaces `name`
    bool opened_in_run = false;    // opened while a model run was going on
    bool held = false;             // written under temp_name until the run's first step (see below)
    bool no_error = false;         // held: a failure to replace its file is no error (see below)

    file_rec() = default;
    ~file_rec();
    file_rec(const file_rec&) = delete;
    file_rec& operator=(const file_rec&) = delete;
};

// Clears all ten fields without closing the stream (the stream pointers
// null, the names and mode empty, the line count 0, every flag false) and
// stops watching the record for failed writes.
file_rec& file_rec_init(file_rec& rec);

// Resolves the name and opens it. The caller's name loses its surrounding
// quotes. Reopening an open record closes its earlier stream first.
bool file_rec_open(file_rec& rec, std::string& name, const char* mode);
bool file_rec_open(file_rec& rec, const std::string& name, const char* mode);

// Explicit close: check, close, clear. Returns 0. A file written through the
// record whose writes or final flush failed is reported as below. A file
// opened by file_rec_open_whole that was not committed is dropped: its
// temporary is removed and the file it was to replace is left as it was.
int file_rec_close(file_rec& rec);

// Destructor form: only an open record is checked, closed and cleared.
int file_rec_release(file_rec& rec);

// ---- files written whole ------------------------------------------------
// A file that a run writes once, at its end (a hotstart, a final map), is
// written under a temporary name beside it, "<name>.tmp", and renamed over
// the file only when complete and on the disk, so that a run that is killed,
// stops on an error or finds the disk full leaves the earlier file whole.
// The name is resolved as for writing, without emptying the file it names:
// each candidate is tried by opening its temporary. A name that leads
// (through symbolic links) to something other than a regular file, such as
// a device or a pipe, is opened for writing directly. With mode "a" the
// temporary starts as a copy of the file. The temporary takes the file's
// permissions. rec.name is the file that the temporary replaces.
bool file_rec_open_whole(file_rec& rec, std::string& name, const char* mode);
bool file_rec_open_whole(file_rec& rec, const std::string& name, const char* mode);

// Completes a file: flushes it, writes it to the disk, closes it and, for a
// file opened whole, renames the temporary over the file. False after the
// report of a failed write (the temporary is then removed). A closed record
// is fine.
bool file_rec_commit(file_rec& rec);

// The write-by-rename under every file written whole, for a stream opened on
// `temp` beside `name` (a caller that names its file itself): flushes the
// stream, writes it to the disk and closes it (in any case), renames temp
// over name and writes the folder's entries to the disk, so that a crash of
// the program or of the machine leaves either the earlier file or the new
// one whole. False when a step failed, with its error number in err (0 when
// none is known); temp is then removed, and name keeps the earlier file
// unless only the folder's sync failed. Nothing is printed.
bool replace_by_rename(std::FILE* fp, const std::string& temp, const std::string& name, int& err);

// Hands the open stream of src over to dst (closed), leaving src closed, so
// that the stream is closed once, by its new holder (arrays of records that
// grow move their elements this way).
void file_rec_hand_over(file_rec& dst, file_rec& src);

// ---- outputs held until the run starts -------------------------------------
// A run that stops before its first step (a card, a map or a table refused
// while it is set up) must leave the outputs of the last run as they were.
// While outputs are held, a file opened for writing ("w") that exists as a
// regular file is written under its temporary, "<name>.tmp", as a file
// written whole is; when the run starts, every such temporary, open or
// already closed, is renamed over its file and the open ones go on as
// plain streams; each keeps the permissions of the file it replaces. A run
// that ends before that drops them: the files they were to replace are left
// as they were. New files are created at once.
void file_rec_hold_outputs();
// The run has started: the held temporaries replace their files, each
// rename made to last as replace_by_rename makes it (the file's text on the
// disk before, the folder's entries after; a failure of either is a failed
// write of the file). False
// after the report of one that could not (the run stops), unless its record
// was marked `no_error` before its close: such a file (the cell numbering,
// which only informs) is named in a warning and the run goes on without it
// (another run in the same folder may have put its own in place).
bool file_rec_begin_outputs();

// ---- writes that fail ----------------------------------------------------
// Writers do not check each write; the record checks what they wrote when it
// is flushed or closed. A failed write (a full disk, a file that cannot take
// more, a file removed while open) prints "Error: writing to the file <name>
// failed ..." once per open and stops the run (code 4000, raised).

// Flushes a record open for writing; false after the report when the file
// did not take what was written. A closed record is fine.
bool file_rec_flush(file_rec& rec);

// Flushes every record open for writing (inside a model run, every record
// that the run opened); false when any failed.
bool file_rec_flush_all_writes();

// True when no record open for writing (inside a model run, no record that
// the run opened) has seen a failed write since it was opened, nor lost its
// file (removed while open, with its folder say), and reports each that
// has; does not flush. Records opened outside the run (a
// calibration's own files) are left to their owner.
bool file_rec_writes_ok();

// The run driver marks the span of each model run. Failed writes reported
// outside runs are counted, so that a calibration can tell whether one of
// its own result files was not written.
void file_rec_mark_run(bool inside);
int file_rec_failed_writes_outside_runs();

// ---- files read ----------------------------------------------------------
// While watched, every file opened for reading is noted with where it is,
// so that the outputs of a run can be compared with what it has read before
// they are opened. The run driver watches from the start of each run until
// it is set up: the outputs the project names are checked when it has been
// read, an analyzer's files when they are named.
struct file_read {
    std::string name; // as opened
    file_place place;
};
void file_rec_watch_reads(bool on); // forgets the files noted so far
const std::vector<file_read>& files_read();

// ---- name resolver -------------------------------------------------------

// Folder separator used when folders are joined with names.
constexpr char folder_separator = '/';

extern std::string project_dir; // project folder ending with a separator, or empty
extern std::string output_dir;  // output folder ending with a separator, or empty
extern int output_dir_set;

// Run numbering of batch and calibration runs.
extern int run_number;        // printed as the "%04d_" prefix
extern int run_number_prefix; // non-zero: output names get the prefix
extern int replace_line_index; // 0-based line of the replacement-values file

// Fills out with the name to open (empty when the name is empty). When no
// candidate opens it prints "Error getting new filename from <name>" and the
// line of looked_for_line, and out is empty (or the overlong name, which
// the opener refuses).
void resolve_file_name(std::string& name, const char* mode, std::string& out);

// The line that follows a message that a file could not be opened: where
// the run looked for it, "  Looked for: <path>[, <path>...]\n", each path
// from the root. The paths are the resolver's candidates when it last
// failed on that name, else the name taken from the working folder; an
// empty name gives "  No file name was given.\n".
std::string looked_for_line(const std::string& name);

// Where a file opened for writing under this name would be written: the
// resolver's candidate that would open, decided from the folders and the
// permissions without opening anything for writing or creating a folder
// (the last candidate when none would open).
std::string predict_write_name(const std::string& name);
// The same for a file opened in numbered run `run`, whatever the run
// numbering is now: the name gets that run's prefix.
std::string predict_numbered_write_name(const std::string& name, int run);
// The places the resolver tries, in its order, for a file opened for
// writing under this name (none for an empty name).
std::vector<std::string> write_candidates(const std::string& name);

// Where a file opened for reading under this name would be read from (the
// last candidate when none is there).
std::string predict_read_name(const std::string& name);

// The temporary of a file written whole ("<name>.tmp").
std::string whole_file_temp(const std::string& name);

// resolve_file_name for a file written whole: each candidate is tried by
// opening its temporary, so that the file itself is not emptied.
void resolve_whole_file_name(std::string& name, const char* mode, std::string& out);

// At start-up: when an output folder is set but its outputs cannot go there
// (it does not exist and is not created, or cannot be written), one warning
// names the folder and the folder the outputs go to instead. Each folder is
// reported once per process. Nothing is created.
void report_passed_over_output_folder();

// Probes the candidates for a name; true when one opened.
bool find_file_in_folders(const std::string& folder, const std::string& name, const char* mode,
                          bool write, std::string& out);

// The output folder relative to the project folder, created when missing.
void make_output_subfolder(const std::string& folder, std::string& out);

void set_output_folder(const std::string& folder);

// Makes sure that a folder which files are written into (a map prefix,
// with the run prefix in a numbered run) exists where the resolver writes: true when it exists below the output
// folder of the project, in the working folder or in the project folder, or
// was created (one level: its parent must exist) in the first of these that
// takes it, as the output folder itself is. False when none does.
bool make_write_folder(const std::string& folder);

// True when a file that is not a folder stands where make_write_folder
// looks for the folder (it then cannot make it).
bool write_folder_is_file(const std::string& folder);

// Sets the project folder; a separator is appended to path when missing.
void set_project_path(std::string& path);

// Forgets the folders and the run numbering (tests).
void reset_file_name_globals();
