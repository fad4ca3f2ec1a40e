// What the program asks of the operating system: clocks, processors and
// threads, environment, file tests, syncing and locking.
#include "core/platform.h"

#include "core/text_parse.h"

#include <fcntl.h>
#include <omp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace {
// Wraps system calls, the standard filesystem library and the OpenMP runtime in small functions
// that report failure through return values; filesystem calls pass a std::error_code so they never
// throw. Two file-scope settings, a processor count override and a request stream, let tests stand
// in for the runtime's count and for standard input. The file tests build on one another:
// locate_file uses follow_links and stat to fill a file_place, which same_file compares, and
// could_write_file and could_make_folder end in folder_takes_files. open_for_writing_locked takes
// its lock before emptying anything, so a busy file is left as it was.
int processor_count_override = 0;
// Null means standard input; platform_platform_set_request_stream(nullptr) brings that back.
std::FILE* request_stream = nullptr;
} // namespace

double processor_clock_seconds()
{
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

int processor_count()
{
    if (processor_count_override > 0) return processor_count_override;
    return omp_get_num_procs();
}

void platform_override_processor_count(int count)
{
    // A count of zero or below clears the override, so processor_count falls back to
    // omp_get_num_procs.
    processor_count_override = count > 0 ? count : 0;
}

void report_oversize_writes()
{
    // With SIGXFSZ ignored, a write past the file size limit fails with EFBIG instead of ending
    // the process.
    std::signal(SIGXFSZ, SIG_IGN);
}

int default_thread_count()
{
    const char* value = std::getenv("OMP_NUM_THREADS");
    if (!value)
        return processor_count();
    // A list gives the counts of nested levels; the first is ours.
    std::string_view text(value);
    // With no comma, find gives npos and substr(0, npos) keeps the whole text: "4,2" gives "4",
    // while ",4" gives an empty first field that fails to parse and leads to the warning.
    text = text.substr(0, text.find(','));
    int count = 0;
    // Zero and negative counts are refused along with non-numbers, so OMP_NUM_THREADS=0 also falls
    // back to every processor.
    if (parse_int_strict(text, count) == num_status::ok && count >= 1)
        return count;
    std::fprintf(stderr, "Warning: OMP_NUM_THREADS is not a whole number above 0; using every processor.\n");
    return processor_count();
}

void set_thread_count(int count)
{
    // A count of zero or below leaves the runtime's thread count as it was.
    if (count > 0) omp_set_num_threads(count);
}

int thread_count()
{
    return omp_get_max_threads();
}

bool platform_getenv(const char* name, std::string& value)
{
    const char* v = std::getenv(name);
    if (!v) return false;
    value = v;
    return true;
}

std::FILE* platform_request_stream()
{
    return request_stream ? request_stream : stdin;
}

void platform_set_request_stream(std::FILE* stream)
{
    request_stream = stream;
}

bool folder_exists(const std::string& path)
{
    std::error_code ec;
    // A path that cannot be examined counts as no folder.
    return !path.empty() && std::filesystem::is_directory(path, ec);
}

std::string absolute_path(const std::string& path)
{
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::absolute(path, ec);
    // On failure the given path comes back unchanged; otherwise lexically_normal takes out "." and
    // ".." by text alone, without following links.
    return ec ? path : p.lexically_normal().string();
}

std::vector<std::string> folder_entries(const std::string& path)
{
    std::vector<std::string> names;
    std::error_code ec;
    // The loop stops at the first error in opening or in advancing, so a folder that fails partway
    // gives the names read up to then.
    for (std::filesystem::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    return names;
}

bool make_folder(const std::string& path)
{
    std::error_code ec;
    if (path.empty()) return false;
    // create_directory returns false for a folder that already exists, so an existing folder
    // counts as failure here.
    return std::filesystem::create_directory(path, ec) && !ec;
}

file_place locate_file(const std::string& name)
{
    file_place place;
    if (name.empty())
        return place;
    std::error_code ec;
    // A link to a file not made yet leads to where that file will be: the
    // file the run writes through it is the file of that name.
    const std::string target = follow_links(name);
    // weakly_canonical resolves the existing part of the path and appends the rest; both calls
    // share ec, and any error falls back to the plain absolute path of the link target.
    std::filesystem::path p = std::filesystem::weakly_canonical(std::filesystem::absolute(target, ec), ec);
    place.path = ec ? absolute_path(target) : p.string();
    struct stat st {};
    // stat follows links from the original name, so device and inode are those of the final file;
    // a dangling link leaves exists false while path holds where the file would be made.
    if (::stat(name.c_str(), &st) == 0) {
        place.exists = true;
        place.device = static_cast<unsigned long long>(st.st_dev);
        place.inode = static_cast<unsigned long long>(st.st_ino);
        place.stream = S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode);
    }
    return place;
}

bool same_file(const file_place& a, const file_place& b)
{
    if (a.exists && b.exists) {
        // A different device or inode settles it at once; equal numbers are trusted only after the
        // checks below.
        if (a.stream || b.stream || a.device != b.device || a.inode != b.inode)
            return false;
        if (a.path == b.path)
            return true;
        // Two names of one file (a link, a folder on the way), or places
        // found at different times: a file replaced since one was found
        // frees its number, which a file made later may take. Both names
        // must still lead to the one file.
        const file_place now_a = locate_file(a.path);
        const file_place now_b = locate_file(b.path);
        // Both fresh lookups must still exist and match each other; if either file was replaced
        // since, the earlier equal numbers count for nothing.
        return now_a.exists && now_b.exists && now_a.device == now_b.device && now_a.inode == now_b.inode;
    }
    // When either file is missing, only equal non-empty paths match, such as two names of one
    // output not yet made.
    return !a.path.empty() && a.path == b.path;
}

std::string follow_links(const std::string& name)
{
    std::string target = name;
    // A loop of links ends after a bounded number of steps.
    for (int step = 0; step < 40; ++step) {
        std::error_code ec;
        const std::filesystem::path p(target);
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(p, ec)))
            return target;
        const std::filesystem::path next = std::filesystem::read_symlink(p, ec);
        if (ec)
            return target;
        // A relative link target is taken from the link's own folder: link "out/a" holding "b"
        // gives "out/b".
        target = next.is_absolute() ? next.string() : (p.parent_path() / next).string();
    }
    return target;
}

bool regular_file_exists(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string stream_path(std::FILE* fp)
{
    if (!fp)
        return std::string();
    const std::string link = "/proc/self/fd/" + std::to_string(::fileno(fp));
    char target[PATH_MAX];
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

const char* special_file_kind(const std::string& path)
{
    struct stat st {};
    // stat follows links, so a link to a pipe gives "a pipe"; regular files, folders and missing
    // paths all give null.
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))
        return nullptr;
    if (S_ISCHR(st.st_mode))
        return "a character device";
    if (S_ISBLK(st.st_mode))
        return "a block device";
    if (S_ISFIFO(st.st_mode))
        return "a pipe";
    if (S_ISSOCK(st.st_mode))
        return "a socket";
    return "not a regular file";
}

bool any_file_exists(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

bool could_write_file(const std::string& path)
{
    // A folder is refused first, since access alone would grant W_OK to a writable folder.
    if (path.empty() || folder_exists(path))
        return false;
    if (any_file_exists(path))
        return ::access(path.c_str(), W_OK) == 0;
    const std::string target = follow_links(path);
    // For a missing file the folder that counts is that of the link target; a bare name has an
    // empty parent, which folder_takes_files takes as ".".
    return folder_takes_files(std::filesystem::path(target).parent_path().string());
}

namespace {
std::string without_trailing_separators(std::string path)
{
    // The size test keeps "/" as it is; "a/b//" becomes "a/b", so parent_path gives "a" rather
    // than "a/b".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}
} // namespace

bool could_make_folder(const std::string& path)
{
    const std::string bare = without_trailing_separators(path);
    if (bare.empty() || any_file_exists(bare))
        return false;
    std::string parent = std::filesystem::path(bare).parent_path().string();
    if (parent.empty())
        parent = ".";
    return folder_takes_files(parent);
}

bool folder_takes_files(const std::string& path)
{
    const std::string folder = path.empty() ? std::string(".") : path;
    // Creating an entry needs both write (W_OK) and search (X_OK) permission on the folder.
    return folder_exists(folder) && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

bool could_read_file(const std::string& path)
{
    return any_file_exists(path) && !folder_exists(path) && ::access(path.c_str(), R_OK) == 0;
}

bool sync_file(std::FILE* fp)
{
    return fp && ::fsync(::fileno(fp)) == 0;
}

bool stream_file_removed(std::FILE* fp, const std::string& path)
{
    struct stat st {};
    // Only a regular file whose link count has dropped to zero goes on to the check below.
    if (!fp || ::fstat(::fileno(fp), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 0)
        return false;
    struct stat named {};
    // The file counts as removed only when path now leads nowhere or to a different device or
    // inode.
    return ::stat(path.c_str(), &named) != 0 || named.st_dev != st.st_dev || named.st_ino != st.st_ino;
}

bool sync_folder_of(const std::string& path)
{
    const std::string parent = std::filesystem::path(path).parent_path().string();
    const std::string folder = parent.empty() ? std::string(".") : parent;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // errno from fsync is saved and restored around close, so the caller sees fsync's error.
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    const int err = errno;
    ::close(fd);
    errno = err;
    return synced;
}

std::FILE* open_for_writing_locked(const std::string& path, const char* mode, bool& busy)
{
    busy = false;
    const bool plus = std::string_view(mode).find('+') != std::string_view::npos;
    const bool append = mode[0] == 'a';
    // O_TRUNC is never passed: a "w" open empties the file only at ftruncate below, once the lock
    // is held.
    int flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_CLOEXEC;
    if (append)
        flags |= O_APPEND;
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0)
        return nullptr;
    // A device or a pipe keeps nothing to lock or empty.
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // A file system that keeps no locks leaves the file unlocked.
    if (regular && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        ::close(fd);
        busy = true;
        errno = EWOULDBLOCK;
        return nullptr;
    }
    // Devices and pipes skip ftruncate, and "a" or "r+" modes keep the contents.
    if (regular && mode[0] == 'w' && ::ftruncate(fd, 0) != 0) {
        const int err = errno;
        ::close(fd);
        errno = err;
        return nullptr;
    }
    // The stream takes over the descriptor, so closing it drops the lock; when fdopen fails the
    // descriptor is closed here.
    std::FILE* fp = ::fdopen(fd, mode);
    if (!fp)
        ::close(fd);
    return fp;
}

bool file_locked_elsewhere(const std::string& path)
{
    // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    // The shared probe fails with EWOULDBLOCK only while another open holds an exclusive lock; any
    // lock it takes is dropped at close.
    const bool locked = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return locked;
}

bool touch_for_writing(const std::string& path)
{
    // No O_TRUNC, so an existing file keeps its contents.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

void keep_file_permissions(std::FILE* fp, const std::string& from)
{
    struct stat st {};
    if (fp && ::stat(from.c_str(), &st) == 0)
        ::fchmod(::fileno(fp), st.st_mode & 0777);
}
