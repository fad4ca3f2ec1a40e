// Copies of example folders. Running an example in place, as the README
// shows, leaves its outputs beside its inputs; a copy leaves out every file
// and folder the repository's .gitignore names, so that a test finds the
// same inputs in a clean clone and after the examples were run.
#pragma once

#include <filesystem>

namespace torva_test
{

// True when the repository's .gitignore names the path (a file or folder of
// the sources) or one of the folders above it. Its patterns are matched as
// git matches them: a pattern with a slash before its end is taken from the
// top of the sources, one without from any folder; a trailing slash names
// folders only; a leading "!" takes a path back; the last pattern that
// matches decides.
bool ignored_by_repository(const std::filesystem::path& path);

// Copies the folder `from` (under the sources) into `to`, made when missing,
// with its subfolders, leaving out what ignored_by_repository names.
void copy_example(const std::filesystem::path& from, const std::filesystem::path& to);

} // namespace torva_test
