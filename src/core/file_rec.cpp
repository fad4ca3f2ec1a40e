// The file record: opening through the name resolver, files written whole
// under a temporary, outputs held until the run starts, and failed writes
// reported.
#include "core/file_rec.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/error_state.h"
#include "core/platform.h"

namespace {

// The records open for writing or appending, so that their writes can be
// checked together. Records are not copied or moved while open, and files
// are opened and closed on the main thread only.
std::vector<file_rec*>& open_writes()
{
    static std::vector<file_rec*> records;
    return records;
}

bool watching_reads = false;
bool inside_run = false;
bool holding_outputs = false;
// Held files closed before the run started.
struct held_file {
    std::string temp;
    std::string file;
    bool no_error; // a failure to replace the file does not stop the run
};
std::vector<held_file>& held_closed()
{
    static std::vector<held_file> files;
    return files;
}
int failed_writes_outside = 0;
std::vector<file_read>& reads_noted()
{
    static std::vector<file_read> reads;
    return reads;
}

bool writes_to(const file_rec& rec)
{
    return !rec.mode.empty() && (rec.mode[0] == 'w' || rec.mode[0] == 'a');
}

void forget_write(file_rec& rec)
{
    auto& v = open_writes();
    v.erase(std::remove(v.begin(), v.end(), &rec), v.end());
}

// Reports a failed write of the record once and stops the run.
void report_write_failure(file_rec& rec, int err)
{
    if (rec.write_failed)
        return;
    rec.write_failed = true;
    if (!inside_run)
        ++failed_writes_outside;
    if (err != 0)
        std::printf("Error: writing to the file %s failed: %s.\n", rec.name.c_str(), std::strerror(err));
    else
        std::printf("Error: writing to the file %s failed.\n", rec.name.c_str());
    std::fflush(stdout);
    error_set(err_stop);
    error_state.raised = 1;
}

// Flushes a stream open for writing and tests its error flag; the error
// number of a flush that failed now, or 0 when the flag was set earlier.
bool flush_ok(std::FILE* fp, int& err)
{
    errno = 0;
    const int r = std::fflush(fp);
    err = r != 0 ? errno : 0;
    return r == 0 && !std::ferror(fp);
}

// A record's file removed while open (its folder removed during the run,
// say) has lost what was written to it. The cell numbering, which only
// informs and which another run in the folder may replace, is left out.
bool lost_by_removal(const file_rec& rec)
{
    return !rec.no_error && stream_file_removed(rec.fp, rec.temp_name.empty() ? rec.name : rec.temp_name);
}

// flush_ok for a record, whose file must also still be there: one removed
// fails as a file that is no longer there.
bool written_ok(const file_rec& rec, int& err)
{
    if (!flush_ok(rec.fp, err))
        return false;
    if (!lost_by_removal(rec))
        return true;
    err = ENOENT;
    return false;
}

// Closes the stream; a file written through the record is checked first.
// The temporary of a file written whole that was not committed is removed.
void close_stream(file_rec& rec)
{
    if (!rec.temp_name.empty() && !rec.held) {
        forget_write(rec);
        std::fclose(rec.fp);
        std::remove(rec.temp_name.c_str());
        return;
    }
    int err = 0;
    bool ok = true;
    if (writes_to(rec)) {
        ok = written_ok(rec, err);
        forget_write(rec);
    }
    // A held file is renamed over its file when the run starts: its text
    // goes to the disk first, as under every write by rename.
    if (ok && rec.held && !sync_file(rec.fp)) {
        ok = false;
        err = errno;
    }
    errno = 0;
    if (std::fclose(rec.fp) != 0 && ok) {
        ok = !writes_to(rec);
        err = errno;
    }
    if (!ok)
        report_write_failure(rec, err);
    if (rec.held) {
        // Renamed when the run starts (removed if it never does).
        if (ok)
            held_closed().push_back({rec.temp_name, rec.name, rec.no_error});
        else
            std::remove(rec.temp_name.c_str());
    }
}

void report_corrupt(const file_rec& rec)
{
    std::printf("\n\n\nError with the file %s. The file pointer is corrupt.\n\n\n\n", rec.name.c_str());
}

void clear_fields(file_rec& rec)
{
    rec.fp = nullptr;
    rec.fp_check = nullptr;
    rec.name.clear();
    rec.mode.clear();
    rec.line_no = 0;
    rec.write_failed = false;
    rec.temp_name.clear();
    rec.opened_in_run = false;
    rec.held = false;
    rec.no_error = false;
}

// Makes the record hold a stream just opened; a stream written to is
// watched for failed writes.
void take_stream(file_rec& rec, std::FILE* f, const std::string& name, const char* mode)
{
    rec.fp = f;
    rec.fp_check = f;
    rec.line_no = 0;
    rec.write_failed = false;
    rec.name = name;
    rec.mode = mode;
    rec.opened_in_run = inside_run;
    if (writes_to(rec))
        open_writes().push_back(&rec);
}

// Copies the file's bytes to the end of the stream; false when a read or a
// write failed.
bool copy_file_into(const std::string& name, std::FILE* to)
{
    std::FILE* from = std::fopen(name.c_str(), "rb");
    if (!from)
        return false;
    char buffer[65536];
    bool ok = true;
    for (;;) {
        const size_t n = std::fread(buffer, 1, sizeof buffer, from);
        if (n > 0 && std::fwrite(buffer, 1, n, to) != n)
            ok = false;
        if (n < sizeof buffer)
            break;
    }
    ok = ok && !std::ferror(from);
    std::fclose(from);
    return ok;
}

} // namespace

file_rec::~file_rec()
{
    file_rec_release(*this);
    forget_write(*this); // a record cleared behind its back is watched no longer
}

file_rec& file_rec_init(file_rec& rec)
{
    forget_write(rec);
    clear_fields(rec);
    return rec;
}

namespace {

// What every open does first: the checks of the record, the name and the
// mode (r, w or a; only w or a for a file written whole), the close of an
// earlier stream, and the name resolved for a plain or a whole open. False
// when nothing is to be opened.
bool prepare_open(file_rec& rec, std::string& name, const char* mode, bool whole, std::string& resolved)
{
    if (rec.fp != rec.fp_check) report_corrupt(rec);
    if (name.empty() || !mode) return false;
    const char first = mode[0];
    if (first != 'w' && first != 'a' && (whole || first != 'r')) return false;
    if (std::char_traits<char>::length(mode) > static_cast<size_t>(file_mode_capacity)) return false;

    if (rec.fp) {
        std::printf("\n\nError!!!!!!! opening a file when the previous file was not closed.\n"
                    "Original file: %s\nNew file: %s\n\n\n",
                    rec.name.c_str(), name.c_str());
        // The earlier stream is closed rather than forgotten, so repeated
        // runs cannot run out of file handles.
        close_stream(rec);
        clear_fields(rec);
    }

    if (whole)
        resolve_whole_file_name(name, mode, resolved);
    else
        resolve_file_name(name, mode, resolved);
    if (resolved.size() > static_cast<size_t>(file_name_capacity)) {
        std::printf("Error.... name too long!!!\n\n\n");
        return false;
    }
    return !resolved.empty() && !folder_exists(resolved); // a folder: the resolver said so
}

// Another run writes the file now (two runs at once in one folder with the
// same outputs): the file is left to it and this run stops, where both would
// write into one file and each report success. A file whose failure is no
// error (the cell numbering, which any two runs in a folder share) is left
// out with a warning.
void report_busy(const file_rec& rec, const std::string& name)
{
    if (rec.no_error) {
        std::printf("Warning: the file %s is being written by another run at this moment; this run goes on "
                    "without it.\n",
                    name.c_str());
        return;
    }
    std::printf("Error: the file %s is being written by another run at this moment (two runs at once write "
                "the same output); it is left to that run. Give each run its own folder, or its outputs "
                "their own names.\n",
                name.c_str());
    std::fflush(stdout);
    error_set(err_stop);
    error_state.raised = 1;
}

// The temporary that finding where the file goes left, when no other run
// writes it.
void drop_probe_temp(const std::string& temp)
{
    if (!file_locked_elsewhere(temp))
        std::remove(temp.c_str());
}

// Opens a file for writing under its lock, or reports that another run holds it.
std::FILE* open_writing(const file_rec& rec, const std::string& path, const char* mode,
                        const std::string& reported)
{
    bool busy = false;
    std::FILE* f = open_for_writing_locked(path, mode, busy);
    if (busy)
        report_busy(rec, reported);
    return f;
}

// file_rec_open while outputs are held: an existing regular file is
// written under its temporary, resolved as a file written whole is so that
// no candidate is emptied.
bool open_held(file_rec& rec, std::string& name, const char* mode)
{
    std::string resolved;
    if (!prepare_open(rec, name, mode, true, resolved)) return false;
    const std::string target = follow_links(resolved);
    const bool hold = regular_file_exists(target);
    // A new file is created at once: the temporary its probe left goes.
    if (!hold && !any_file_exists(target))
        std::remove(whole_file_temp(target).c_str());
    const std::string temp = hold ? whole_file_temp(target) : resolved;
    if (hold && file_locked_elsewhere(target)) {
        report_busy(rec, target);
        drop_probe_temp(temp);
        return false;
    }
    std::FILE* f = open_writing(rec, temp, mode, hold ? target : resolved);
    if (!f) return false;
    if (hold)
        keep_file_permissions(f, target); // a private file stays private
    take_stream(rec, f, hold ? target : resolved, mode);
    if (hold) {
        rec.temp_name = temp;
        rec.held = true;
    }
    return true;
}

// An input that is a device or a pipe is refused before it is opened: a
// reader may look ahead, measure what is left and read again, which a pipe
// does not allow, and a device such as /dev/zero gives bytes without end.
bool refuse_special_input(const std::string& resolved)
{
    const char* kind = special_file_kind(resolved);
    if (!kind) return false;
    const std::string target = follow_links(resolved);
    if (target != resolved)
        std::printf("Error: the input file %s leads to %s, %s: give the input as a file.\n", resolved.c_str(),
                    target.c_str(), kind);
    else
        std::printf("Error: the input file %s is %s: give the input as a file.\n", resolved.c_str(), kind);
    std::fflush(stdout);
    return true;
}

} // namespace

bool file_rec_open(file_rec& rec, std::string& name, const char* mode)
{
    if (holding_outputs && mode && mode[0] == 'w')
        return open_held(rec, name, mode);
    std::string resolved;
    if (!prepare_open(rec, name, mode, false, resolved)) return false;
    if (mode[0] == 'r' && refuse_special_input(resolved)) return false;
    std::FILE* f =
        mode[0] == 'w' ? open_writing(rec, resolved, mode, resolved) : std::fopen(resolved.c_str(), mode);
    if (!f) {
        rec.fp = nullptr;
        rec.fp_check = nullptr;
        return false;
    }
    take_stream(rec, f, resolved, mode);
    if (!writes_to(rec) && watching_reads)
        reads_noted().push_back({resolved, locate_file(resolved)});
    return true;
}

void file_rec_watch_reads(bool on)
{
    // The list is dropped at both ends of the watch: a name noted once must
    // not stand for a file that was removed since and whose place on the
    // disk another file now has.
    reads_noted().clear();
    watching_reads = on;
}

const std::vector<file_read>& files_read()
{
    return reads_noted();
}

bool file_rec_open(file_rec& rec, const std::string& name, const char* mode)
{
    std::string copy = name;
    return file_rec_open(rec, copy, mode);
}

bool file_rec_open_whole(file_rec& rec, std::string& name, const char* mode)
{
    std::string resolved;
    if (!prepare_open(rec, name, mode, true, resolved)) return false;
    const std::string target = follow_links(resolved);
    // Something other than a regular file (a device, a pipe) is written directly.
    if (any_file_exists(target) && !regular_file_exists(target)) {
        std::FILE* direct = std::fopen(target.c_str(), mode);
        if (!direct) return false;
        take_stream(rec, direct, target, mode);
        return true;
    }
    const std::string temp = whole_file_temp(target);
    const bool append = mode[0] == 'a';
    if (file_locked_elsewhere(target)) {
        report_busy(rec, target);
        drop_probe_temp(temp);
        return false;
    }
    std::FILE* f = open_writing(rec, temp, append ? "wb" : mode, target);
    if (!f) return false;
    keep_file_permissions(f, target);
    if (append && regular_file_exists(target) && !copy_file_into(target, f)) {
        std::fclose(f);
        std::remove(temp.c_str());
        return false;
    }
    take_stream(rec, f, target, mode);
    rec.temp_name = temp;
    return true;
}

bool file_rec_open_whole(file_rec& rec, const std::string& name, const char* mode)
{
    std::string copy = name;
    return file_rec_open_whole(rec, copy, mode);
}

bool file_rec_commit(file_rec& rec)
{
    if (rec.fp != rec.fp_check) report_corrupt(rec);
    if (!rec.fp) {
        clear_fields(rec);
        return true;
    }
    if (rec.temp_name.empty()) {
        const bool ok = file_rec_flush(rec) && !rec.write_failed;
        file_rec_close(rec);
        return ok;
    }
    forget_write(rec);
    int err = 0;
    bool ok = false;
    if (rec.write_failed) {
        std::fclose(rec.fp);
        std::remove(rec.temp_name.c_str());
    } else {
        ok = replace_by_rename(rec.fp, rec.temp_name, rec.name, err);
    }
    if (!ok)
        report_write_failure(rec, err);
    clear_fields(rec);
    return ok;
}

bool replace_by_rename(std::FILE* fp, const std::string& temp, const std::string& name, int& err)
{
    err = 0;
    bool ok = flush_ok(fp, err);
    if (ok && !sync_file(fp)) {
        ok = false;
        err = errno;
    }
    errno = 0;
    if (std::fclose(fp) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && std::rename(temp.c_str(), name.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (ok && !sync_folder_of(name)) {
        ok = false;
        err = errno;
    }
    if (!ok)
        std::remove(temp.c_str());
    return ok;
}

int file_rec_close(file_rec& rec)
{
    if (rec.fp != rec.fp_check) report_corrupt(rec);
    if (rec.fp) close_stream(rec);
    clear_fields(rec);
    return 0;
}

int file_rec_release(file_rec& rec)
{
    if (!rec.fp) return 0;
    if (rec.fp != rec.fp_check) report_corrupt(rec);
    close_stream(rec);
    clear_fields(rec);
    return 0;
}

void file_rec_hand_over(file_rec& dst, file_rec& src)
{
    dst.fp = src.fp;
    dst.fp_check = src.fp_check;
    dst.name = std::move(src.name);
    dst.mode = std::move(src.mode);
    dst.line_no = src.line_no;
    dst.write_failed = src.write_failed;
    dst.temp_name = std::move(src.temp_name);
    dst.opened_in_run = src.opened_in_run;
    dst.held = src.held;
    dst.no_error = src.no_error;
    for (file_rec*& r : open_writes())
        if (r == &src)
            r = &dst;
    clear_fields(src);
}

bool file_rec_flush(file_rec& rec)
{
    if (!rec.fp || !writes_to(rec))
        return true;
    int err = 0;
    if (written_ok(rec, err))
        return true;
    report_write_failure(rec, err);
    return false;
}

namespace {
// Inside a run, only the run's own records are checked together.
bool checked_now(const file_rec& rec)
{
    return !inside_run || rec.opened_in_run;
}
} // namespace

bool file_rec_flush_all_writes()
{
    bool ok = true;
    for (file_rec* rec : open_writes())
        if (checked_now(*rec))
            ok = file_rec_flush(*rec) && ok;
    return ok;
}

bool file_rec_writes_ok()
{
    bool ok = true;
    for (file_rec* rec : open_writes()) {
        if (!checked_now(*rec) || !rec->fp)
            continue;
        if (std::ferror(rec->fp)) {
            int err = 0;
            flush_ok(rec->fp, err); // for the reason, when the flush tells it
            report_write_failure(*rec, err);
            ok = false;
        } else if (lost_by_removal(*rec)) {
            report_write_failure(*rec, ENOENT);
            ok = false;
        }
    }
    return ok;
}

void file_rec_mark_run(bool inside)
{
    inside_run = inside;
    if (inside)
        return;
    // A run that never started leaves the files it would have replaced.
    holding_outputs = false;
    for (const held_file& h : held_closed())
        std::remove(h.temp.c_str());
    held_closed().clear();
}

void file_rec_hold_outputs()
{
    holding_outputs = true;
}

bool file_rec_begin_outputs()
{
    holding_outputs = false;
    bool ok = true;
    // Each rename is made to last as under every write by rename: the file's
    // text is on the disk before (a closed file's since its close), the
    // folder's entries after.
    for (file_rec* rec : open_writes()) {
        if (!rec->held)
            continue;
        int err = 0;
        bool done = flush_ok(rec->fp, err);
        if (done && !sync_file(rec->fp)) {
            done = false;
            err = errno;
        }
        if (done && std::rename(rec->temp_name.c_str(), rec->name.c_str()) != 0) {
            done = false;
            err = errno;
        }
        if (done && !sync_folder_of(rec->name)) {
            done = false;
            err = errno;
        }
        if (!done) {
            report_write_failure(*rec, err);
            ok = false;
        }
        rec->temp_name.clear();
        rec->held = false;
    }
    for (const held_file& h : held_closed()) {
        const bool renamed = std::rename(h.temp.c_str(), h.file.c_str()) == 0;
        if (renamed && sync_folder_of(h.file))
            continue;
        const char* reason = std::strerror(errno);
        if (!renamed)
            std::remove(h.temp.c_str());
        if (h.no_error) {
            if (renamed)
                std::printf("Warning: writing to the file %s failed: %s; the run goes on.\n", h.file.c_str(),
                            reason);
            else
                std::printf("Warning: the file %s could not replace %s: %s; the run goes on without it.\n",
                            h.temp.c_str(), h.file.c_str(), reason);
            continue;
        }
        if (renamed)
            std::printf("Error: writing to the file %s failed: %s.\n", h.file.c_str(), reason);
        else
            std::printf("Error: the file %s could not replace %s: %s.\n", h.temp.c_str(), h.file.c_str(), reason);
        error_set(err_stop);
        error_state.raised = 1;
        ok = false;
    }
    held_closed().clear();
    return ok;
}

int file_rec_failed_writes_outside_runs()
{
    return failed_writes_outside;
}
