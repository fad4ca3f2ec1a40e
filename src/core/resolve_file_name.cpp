// The name resolver: quotes stripped, run prefix for files written in
// numbered runs, and the probe order between the output folder, the bare
// name and the project folder. The process's working directory is never
// changed; folders are joined to names instead.
#include "core/file_rec.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "core/platform.h"
#include "core/text_parse.h"

std::string project_dir;
std::string output_dir;
int output_dir_set = 0;
int run_number = 0;
int run_number_prefix = 0;
int replace_line_index = 0;

namespace {

// The first candidate of the current resolution that named a folder.
std::string folder_met;

// A file that exists in a folder that takes files but cannot itself be
// written: the user has kept it from being written, and an output of that
// name is not put in another folder instead (where it would replace
// another file of that name without a word).
bool kept_from_writing(const std::string& candidate)
{
    if (!regular_file_exists(candidate) || could_write_file(candidate))
        return false;
    const std::string folder = std::filesystem::path(follow_links(candidate)).parent_path().string();
    return folder_takes_files(folder);
}

// The candidate of the current resolution that was kept from writing.
std::string kept_met;

// Set while a file written whole is resolved: its candidates are tried by
// opening their temporaries, so that no file is emptied.
bool whole_probe = false;

// The candidates probed by the current resolution, and the names and
// candidates of the last one that failed.
std::vector<std::string> probed;
std::string failed_name, failed_candidate;
std::vector<std::string> failed_probes;

// Opens a candidate with the real mode and closes it at once. A folder is
// never a file (reading one would give an empty file on some systems).
bool probe(const std::string& candidate, const char* mode)
{
    if (candidate.empty() || candidate.size() > static_cast<size_t>(file_name_capacity)) return false;
    if (std::find(probed.begin(), probed.end(), candidate) == probed.end())
        probed.push_back(candidate);
    if (folder_exists(candidate)) {
        if (folder_met.empty()) folder_met = candidate;
        return false;
    }
    if (whole_probe && !(any_file_exists(candidate) && !regular_file_exists(candidate))) {
        if (!could_write_file(candidate)) return false;
        // Nothing is emptied: the temporary may be another run's, still
        // being written.
        return touch_for_writing(whole_file_temp(follow_links(candidate)));
    }
    if (mode[0] == 'w' && !(any_file_exists(candidate) && !regular_file_exists(candidate)))
        return touch_for_writing(candidate); // the open empties it, under its lock
    // A device or a pipe is found without being opened (opening a pipe
    // waits for its writer); the file record refuses it as an input.
    if (mode[0] == 'r' && special_file_kind(candidate)) return could_read_file(candidate);
    std::FILE* f = std::fopen(candidate.c_str(), mode);
    if (!f) return false;
    std::fclose(f);
    return true;
}

bool starts_with(const std::string& s, const std::string& prefix)
{
    return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

// The output folder below the project folder as make_output_subfolder
// would leave it, without creating it.
std::string output_subfolder_preview(const std::string& folder)
{
    if (project_dir.empty() || !starts_with(folder, project_dir)) return folder;
    std::string out = folder.substr(project_dir.size());
    const std::string full = project_dir + out;
    if (!folder_exists(full) && !could_make_folder(full)) return std::string();
    if (!out.empty() && out.back() != folder_separator) out += folder_separator;
    return out;
}

// The name of a file written in numbered run `run`.
std::string numbered_name(const std::string& name, int run)
{
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "%04d_", run);
    return prefix + name;
}

// The name with the run prefix of a file written in a numbered run.
std::string written_name(const std::string& name)
{
    return run_number_prefix ? numbered_name(name, run_number) : name;
}

// Where the resolver would write the candidate (a name with its run prefix).
std::string predict_write_place(const std::string& candidate)
{
    const std::string sub = output_subfolder_preview(output_dir);
    const std::string first_folder = project_dir + sub;
    // A folder below the project folder that the run would create takes the file.
    if (!sub.empty() && !folder_exists(first_folder) && could_make_folder(first_folder))
        return first_folder + candidate;
    for (const std::string& c : {first_folder + candidate, candidate})
        if (could_write_file(c) || kept_from_writing(c)) return c;
    return project_dir + candidate;
}

} // namespace

void reset_file_name_globals()
{
    project_dir.clear();
    output_dir.clear();
    output_dir_set = 0;
    run_number = 0;
    run_number_prefix = 0;
    replace_line_index = 0;
}

void set_output_folder(const std::string& folder)
{
    output_dir = folder;
    // An empty folder stays empty: a lone separator would send every
    // output to the root of the file system.
    if (!output_dir.empty() && output_dir.back() != folder_separator) output_dir += folder_separator;
    output_dir_set = 1;
}

void set_project_path(std::string& path)
{
    if (path.empty()) return;
    if (path.back() != folder_separator) path += folder_separator;
    project_dir = path;
}

void make_output_subfolder(const std::string& folder, std::string& out)
{
    out = folder;
    if (project_dir.empty() || !starts_with(folder, project_dir)) return;
    out = folder.substr(project_dir.size());
    const std::string full = project_dir + out;
    if (!folder_exists(full) && !make_folder(full)) out.clear();
    set_output_folder(out);
    out = output_dir;
}

namespace
{

// The places a write folder may stand, in the resolver's order: below the
// output folder of the project, in the working folder, in the project
// folder (none for an empty name).
std::vector<std::string> write_folder_places(const std::string& folder)
{
    std::string bare = folder;
    while (bare.size() > 1 && (bare.back() == folder_separator || bare.back() == '\\'))
        bare.pop_back();
    if (bare.empty())
        return {};
    // In a numbered run the prefix goes in front of the whole name, folders
    // included: the grids go to the folder of that name.
    bare = written_name(bare);
    std::string sub;
    make_output_subfolder(output_dir, sub);
    return {project_dir + sub + bare, bare, project_dir + bare};
}

} // namespace

bool make_write_folder(const std::string& folder)
{
    const std::vector<std::string> places = write_folder_places(folder);
    if (places.empty())
        return true;
    for (const std::string& p : places)
        if (folder_exists(p))
            return true;
    for (const std::string& p : places)
        if (make_folder(p))
            return true;
    return false;
}

bool write_folder_is_file(const std::string& folder)
{
    for (const std::string& p : write_folder_places(folder))
        if (regular_file_exists(p))
            return true;
    return false;
}

bool find_file_in_folders(const std::string& folder, const std::string& name, const char* mode,
                          bool write, std::string& out)
{
    std::string sub;
    if (write) {
        make_output_subfolder(folder, sub);
        for (const std::string& c : {project_dir + sub + name, name, project_dir + name}) {
            out = c;
            if (probe(out, mode)) return true;
            if (kept_from_writing(out)) {
                kept_met = out;
                return false;
            }
        }
        return false;
    }
    out = name;
    if (probe(out, mode)) return true;
    make_output_subfolder(folder, sub);
    out = project_dir + sub + name;
    return probe(out, mode);
}

std::string looked_for_line(const std::string& name)
{
    std::string bare = name;
    strip_quotes(bare);
    if (bare.empty())
        return "  No file name was given.\n";
    std::vector<std::string> paths = {bare};
    if ((bare == failed_name || bare == failed_candidate) && !failed_probes.empty())
        paths = failed_probes;
    std::string line = "  Looked for:";
    std::vector<std::string> seen;
    for (const std::string& p : paths) {
        const std::string full = absolute_path(p);
        if (std::find(seen.begin(), seen.end(), full) != seen.end())
            continue;
        line += (seen.empty() ? " " : ", ") + full;
        seen.push_back(full);
    }
    return line + "\n";
}

void resolve_file_name(std::string& name, const char* mode, std::string& out)
{
    out.clear();
    strip_quotes(name);
    if (name.empty() || !mode) return;
    const bool write = mode[0] == 'w' || mode[0] == 'a';
    const std::string candidate = write ? written_name(name) : name;
    folder_met.clear();
    kept_met.clear();
    probed.clear();
    if (!find_file_in_folders(output_dir, candidate, mode, write, out)) {
        // Nothing to open: the last candidate tried is not a name that
        // opens (a file written whole would otherwise be put in place of a
        // read-only file by way of its temporary). An overlong one is kept
        // for the opener, which refuses it with its own message.
        if (out.size() <= static_cast<size_t>(file_name_capacity))
            out.clear();
        failed_name = name;
        failed_candidate = candidate;
        failed_probes = probed;
        std::printf("Error getting new filename from %s\n", candidate.c_str());
        std::fputs(looked_for_line(candidate).c_str(), stdout);
        if (!folder_met.empty())
            std::printf("Error: %s names a folder where a file is expected.\n", folder_met.c_str());
        if (!kept_met.empty())
            std::printf("Error: the file %s exists and cannot be written; the output is not put in "
                        "another folder in its place.\n",
                        absolute_path(kept_met).c_str());
    }
}

std::string whole_file_temp(const std::string& name)
{
    return name + ".tmp";
}

void resolve_whole_file_name(std::string& name, const char* mode, std::string& out)
{
    whole_probe = true;
    resolve_file_name(name, mode, out);
    whole_probe = false;
}

std::string predict_write_name(const std::string& name)
{
    std::string bare = name;
    strip_quotes(bare);
    return bare.empty() ? std::string() : predict_write_place(written_name(bare));
}

std::string predict_numbered_write_name(const std::string& name, int run)
{
    std::string bare = name;
    strip_quotes(bare);
    return bare.empty() ? std::string() : predict_write_place(numbered_name(bare, run));
}

std::vector<std::string> write_candidates(const std::string& name)
{
    std::string bare = name;
    strip_quotes(bare);
    if (bare.empty()) return {};
    const std::string candidate = written_name(bare);
    return {project_dir + output_subfolder_preview(output_dir) + candidate, candidate,
            project_dir + candidate};
}

std::string predict_read_name(const std::string& name)
{
    std::string bare = name;
    strip_quotes(bare);
    if (bare.empty()) return std::string();
    if (could_read_file(bare)) return bare;
    return project_dir + output_subfolder_preview(output_dir) + bare;
}

void report_passed_over_output_folder()
{
    static std::string reported;
    if (output_dir.empty() || output_dir == reported) return;
    const bool below_project = !project_dir.empty() && starts_with(output_dir, project_dir);
    const std::string tried = below_project ? output_dir : project_dir + output_dir;
    if (folder_takes_files(tried) || (below_project && !folder_exists(tried) && could_make_folder(tried)))
        return;
    reported = output_dir;
    // The folders the resolver writes to next: the project folder when the
    // output folder below it could not be made, then the working folder and
    // the project folder.
    std::vector<std::string> next = {std::string(), project_dir};
    if (below_project) next.insert(next.begin(), project_dir);
    std::string instead;
    for (const std::string& f : next)
        if (instead.empty() && folder_takes_files(f)) instead = absolute_path(f.empty() ? "." : f);
    const char* why = folder_exists(tried) ? "cannot be written"
                      : below_project ? "does not exist and cannot be created (its parent folder must exist)"
                                      : "does not exist and is not created (only a folder named with the "
                                        "project folder in front is created)";
    // The folder as written, and where it lies when that says more (a
    // folder given by its full path is named once).
    const std::string where = absolute_path(tried);
    const std::string named = where == output_dir ? output_dir : output_dir + " (" + where + ")";
    if (instead.empty())
        std::printf("Warning: the output folder %s %s, and neither the working folder nor the "
                    "project folder can be written.\n",
                    named.c_str(), why);
    else
        std::printf("Warning: the output folder %s %s; the outputs go to %s instead.\n", named.c_str(), why,
                    instead.c_str());
    std::fflush(stdout);
}
