// Thin layer over what the operating system and the parallel runtime offer:
// processor clock, processor and thread counts, the web request, folders.
// Tests replace the request inputs and the processor count through the
// setters below.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// Processor time used by the process, in seconds.
double processor_clock_seconds();

// Number of processors the parallel runtime reports (or the test override).
int processor_count();
void platform_override_processor_count(int count); // 0 removes the override

// Threads of a run without a NUM_THREADS card: OMP_NUM_THREADS when it is
// set (so that jobs sharing a node can divide it), else every processor.
int default_thread_count();

// Thread count of the parallel loops.
void set_thread_count(int count);
int thread_count();

// A write that would take a file past the process's file size limit
// (`ulimit -f`) fails with "File too large" and is reported like a full
// disk, naming the file; by default the system would kill the program
// instead, with no word and with its buffered output lost.
void report_oversize_writes();

// Environment lookup; returns false when the variable is absent.
bool platform_getenv(const char* name, std::string& value);

// The stream the web request body is read from (standard input by default).
std::FILE* platform_request_stream();
void platform_set_request_stream(std::FILE* stream); // nullptr restores stdin

// Folders.
bool folder_exists(const std::string& path);
bool make_folder(const std::string& path); // one level: the parent must exist
// The path from the root: a relative path is taken from the working folder.
std::string absolute_path(const std::string& path);
// The names of the entries of a folder, in no order; none when it cannot
// be read.
std::vector<std::string> folder_entries(const std::string& path);

// Files.
// Where a name leads: the path from the root of the file it names, with
// "." and ".." taken out and the symbolic links of its existing part
// followed; the device and inode when the file exists. Two names lead to
// one file when both exist with the same device and inode, or else when
// their paths are equal. A device or a pipe (/dev/null, a FIFO) keeps
// nothing that a write could destroy: it is never the same file as another.
struct file_place {
    bool exists = false;
    bool stream = false; // a character device or a pipe
    unsigned long long device = 0;
    unsigned long long inode = 0;
    std::string path;
};
file_place locate_file(const std::string& name);
bool same_file(const file_place& a, const file_place& b);
// The file a name leads to once its own symbolic links are followed (the
// name itself when it is not a link, or a link that leads nowhere).
std::string follow_links(const std::string& name);
bool regular_file_exists(const std::string& path);
// What a path leads to (its symbolic links followed) when that is neither a
// regular file nor a folder: "a character device", "a block device", "a
// pipe" or "a socket"; null for a regular file, a folder or a path that
// leads nowhere. The readers take files only: a device such as /dev/zero
// gives bytes without end, and a pipe its text once, where a reader may
// look ahead, measure what is left or read again.
const char* special_file_kind(const std::string& path);
// The path of the file an open stream reads, from the system's table of
// open files; empty when the system does not tell.
std::string stream_path(std::FILE* fp);
bool any_file_exists(const std::string& path); // a file of any kind, folders included
// True when opening the path for writing would succeed as far as the
// permissions tell: an existing file that may be written, or a missing file
// in an existing folder that may be written. Nothing is opened.
bool could_write_file(const std::string& path);
// True when the folder could be made (one level): its parent folder exists
// and may be written.
bool could_make_folder(const std::string& path);
// True when the path is an existing folder that files may be written into.
bool folder_takes_files(const std::string& path);
// True when the path is an existing file (not a folder) that may be read.
bool could_read_file(const std::string& path);
// Writes what the system holds of an open stream's file to the disk; false
// (with errno set) when the disk refused it.
bool sync_file(std::FILE* fp);
// True when the regular file an open stream writes, opened under `path`,
// has lost its last name (removed, or its folder removed, while open): what
// is written to it is lost when the stream is closed. A file whose system
// counts no name while `path` still leads to it is not taken as removed.
bool stream_file_removed(std::FILE* fp, const std::string& path);
// Writes the entries of the folder that holds `path` (a name just renamed
// into it) to the disk, so that the rename survives a crash of the machine;
// false (with errno set) when the folder cannot be opened or the disk
// refused it. A file system that cannot sync a folder (EINVAL) counts as
// synced: it keeps nothing to write.
bool sync_folder_of(const std::string& path);
// Gives the file of an open stream the permissions of the file at `from`
// (who may read and write it), so that a file written anew to replace it
// keeps them; nothing when `from` does not exist.
void keep_file_permissions(std::FILE* fp, const std::string& from);
// Opens a file for writing as std::fopen does, but takes an exclusive
// advisory lock on it before anything is emptied: with a "w" mode the file
// is emptied only once the lock is held. Null with `busy` set when another
// open of the file (another run writing it) holds the lock; the file is
// then left as it is. The lock goes with the stream when it is closed.
std::FILE* open_for_writing_locked(const std::string& path, const char* mode, bool& busy);
// True when the file exists and another open of it holds its lock: a run
// is writing it now.
bool file_locked_elsewhere(const std::string& path);
// Makes sure a file may be opened for writing, creating it when missing,
// without emptying it.
bool touch_for_writing(const std::string& path);
