/*
 * Finds the source paths that the repository's .gitignore names and copies an example folder
 * without them. read_ignore_patterns parses the ignore file into pattern records, which
 * ignored_by_repository keeps in a function-local static so the file is read once. matched tests
 * one slash-joined path against those records in file order. ignored_by_repository checks each
 * leading part of a path's place under the source top, so anything inside an ignored folder is
 * ignored too. copy_example recurses through a folder and asks ignored_by_repository about each
 * entry before copying it.
 */
#include "support/example_copy.h"

#include <fnmatch.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace torva_test
{

namespace fs = std::filesystem;

namespace
{

struct ignore_pattern {
    std::string glob;
    bool from_top;    // matched against the whole path from the top of the sources
    bool folder_only; // names folders only
    bool negated;     // takes a matching path back
};

std::vector<ignore_pattern> read_ignore_patterns()
{
    // The exception escapes the static initializer in ignored_by_repository, and the language
    // retries that initialization on the next call.
    const std::string name = std::string(TORVA_SOURCE_DIR) + "/.gitignore";
    std::ifstream in(name);
    if (!in)
        throw std::runtime_error("cannot read " + name);
    std::vector<ignore_pattern> patterns;
    std::string line;
    while (std::getline(in, line)) {
        // Trailing CR, spaces and tabs are stripped, so a CR-LF file or trailing blanks do not end
        // up inside the glob.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        ignore_pattern p{};
        // "!" is taken off first, so "!build/" becomes a negated, folder-only pattern.
        if (line[0] == '!') {
            p.negated = true;
            line.erase(0, 1);
        }
        if (!line.empty() && line.back() == '/') {
            p.folder_only = true;
            line.pop_back();
        }
        // This is decided after the trailing slash is dropped, so "build/" still matches a name in
        // any folder while "docs/build" is anchored at the top.
        p.from_top = line.find('/') != std::string::npos;
        if (!line.empty() && line[0] == '/')
            line.erase(0, 1);
        p.glob = line;
        patterns.push_back(p);
    }
    return patterns;
}

// `relative` is the path from the top of the sources, with '/' between names.
bool matched(const std::vector<ignore_pattern>& patterns, const std::string& relative, bool folder)
{
    const std::size_t slash = relative.rfind('/');
    const std::string name = slash == std::string::npos ? relative : relative.substr(slash + 1);
    bool ignored = false;
    // Each matching pattern overwrites the verdict, so the last match in file order decides.
    for (const ignore_pattern& p : patterns) {
        if (p.folder_only && !folder)
            continue;
        const std::string& subject = p.from_top ? relative : name;
        // With FNM_PATHNAME, '*' and '?' never cross a '/', so an anchored glob must match the
        // path segment for segment.
        if (::fnmatch(p.glob.c_str(), subject.c_str(), FNM_PATHNAME) == 0)
            ignored = !p.negated;
    }
    return ignored;
}

} // namespace

bool ignored_by_repository(const fs::path& path)
{
    static const std::vector<ignore_pattern> patterns = read_ignore_patterns();
    static const fs::path top = fs::weakly_canonical(TORVA_SOURCE_DIR);
    // The folder is made canonical, not the name: a link is matched by its own name.
    const fs::path where = fs::weakly_canonical(fs::absolute(path).parent_path()) / path.filename();
    const fs::path relative = where.lexically_relative(top);
    // A path outside the source top is never ignored.
    if (relative.empty() || *relative.begin() == "..")
        return false;
    // A path in an ignored folder is ignored with it.
    std::string so_far;
    // For examples/x/out/a.txt this checks "examples", "examples/x", "examples/x/out", then the
    // whole path.
    for (const fs::path& part : relative) {
        so_far += (so_far.empty() ? "" : "/") + part.string();
        // Every shorter prefix is a folder; the whole path counts as one only when it is a
        // directory on disk.
        const bool folder = so_far.size() < relative.generic_string().size() || fs::is_directory(path);
        if (matched(patterns, so_far, folder))
            return true;
    }
    return false;
}

void copy_example(const fs::path& from, const fs::path& to)
{
    fs::create_directories(to);
    for (const fs::directory_entry& e : fs::directory_iterator(from)) {
        if (ignored_by_repository(e.path()))
            continue;
        const fs::path target = to / e.path().filename();
        // With default options, fs::copy throws when the target file already exists.
        if (e.is_directory())
            copy_example(e.path(), target);
        else
            fs::copy(e.path(), target);
    }
}

} // namespace torva_test
