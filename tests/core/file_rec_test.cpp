// The file record and the name resolver: quotes, run prefixes, the probe
// order between folders, modes, reopening and the corrupt-pointer check.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/error_state.h"
#include "core/file_rec.h"
#include "core/platform.h"
#include "support/test_support.h"

using namespace torva_test;

namespace {

struct FileRec : testing::Test {
    scratch_dir dir{"filerec"};
    void SetUp() override { reset_file_name_globals(); }
    void TearDown() override { reset_file_name_globals(); }
    std::string project() const { return dir.path() + "/"; }
};

} // namespace

TEST_F(FileRec, QuotesAreStrippedFromTheCallersName)
{
    std::string name = "\"" + dir.file("my file, with comma.txt") + "\"";
    file_rec rec;
    ASSERT_TRUE(file_rec_open(rec, name, "w"));
    EXPECT_EQ(name, dir.file("my file, with comma.txt"));
    EXPECT_EQ(rec.name, name);
    EXPECT_EQ(rec.mode, "w");
    EXPECT_EQ(rec.fp, rec.fp_check);
    file_rec_close(rec);
    EXPECT_EQ(rec.fp, nullptr);
    EXPECT_TRUE(rec.name.empty() && rec.mode.empty());
    EXPECT_TRUE(file_exists(dir.file("my file, with comma.txt")));

    std::string empty = "\"\"";
    testing::internal::CaptureStdout();
    EXPECT_FALSE(file_rec_open(rec, empty, "r"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(FileRec, ModesByTheirFirstLetter)
{
    write_file(dir.file("in.bin"), "x");
    file_rec rec;
    EXPECT_TRUE(file_rec_open(rec, dir.file("in.bin"), "rb"));
    file_rec_close(rec);
    EXPECT_FALSE(file_rec_open(rec, dir.file("in.bin"), "x"));
    EXPECT_FALSE(file_rec_open(rec, std::string(), "r"));
    testing::internal::CaptureStdout();
    file_rec_close(rec);
    file_rec_release(rec);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(FileRec, NumberedRunsPrefixOnlyWhatTheyWrite)
{
    std::string folder = project();
    set_project_path(folder);
    run_number_prefix = 1;
    run_number = 12;
    file_rec out;
    ASSERT_TRUE(file_rec_open(out, std::string("q.out"), "w"));
    EXPECT_EQ(out.name, project() + "0012_q.out");
    file_rec_close(out);
    EXPECT_TRUE(file_exists(dir.file("0012_q.out")));

    write_file(dir.file("q.in"), "data");
    file_rec in;
    ASSERT_TRUE(file_rec_open(in, std::string("q.in"), "r"));
    EXPECT_EQ(in.name, project() + "q.in");
}

TEST_F(FileRec, OutputFolderBelowTheProjectIsCreatedAndUsed)
{
    std::string folder = dir.path(); // without a separator: one is appended
    set_project_path(folder);
    EXPECT_EQ(project_dir, project());
    set_output_folder(project() + "results");
    EXPECT_EQ(output_dir, project() + "results/");

    file_rec out;
    ASSERT_TRUE(file_rec_open(out, std::string("map.asc"), "w"));
    EXPECT_EQ(out.name, project() + "results/map.asc");
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("results")));
    EXPECT_EQ(output_dir, "results/"); // from now on relative to the project
    file_rec_close(out);

    // Reading looks under the bare name, then in the output folder, not in
    // the project folder itself.
    write_file(dir.file("only_in_project.txt"), "x");
    file_rec in;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(file_rec_open(in, std::string("only_in_project.txt"), "r"));
    // The line after the message names both places, from the root.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error getting new filename from only_in_project.txt\n  Looked for: " +
                  absolute_path("only_in_project.txt") + ", " + project() + "results/only_in_project.txt\n");
    EXPECT_TRUE(file_rec_open(in, std::string("map.asc"), "r"));
    EXPECT_EQ(in.name, project() + "results/map.asc");
}

TEST_F(FileRec, RelativeOutputFolderIsNeverCreated)
{
    std::string folder = project();
    set_project_path(folder);
    set_output_folder("elsewhere");
    file_rec out;
    ASSERT_TRUE(file_rec_open(out, dir.file("a.txt"), "w"));
    EXPECT_FALSE(file_exists(dir.file("elsewhere")));
}

TEST_F(FileRec, ReopeningClosesTheEarlierStream)
{
    write_file(dir.file("a.txt"), "a");
    file_rec rec;
    ASSERT_TRUE(file_rec_open(rec, dir.file("a.txt"), "r"));
    const int before = open_descriptor_count();
    testing::internal::CaptureStdout();
    for (int i = 0; i < 200; ++i) ASSERT_TRUE(file_rec_open(rec, dir.file("a.txt"), "r"));
    const std::string warnings = testing::internal::GetCapturedStdout();
    EXPECT_EQ(open_descriptor_count(), before);
    EXPECT_EQ(warnings.find("\n\nError!!!!!!! opening a file when the previous file was not closed.\n"
                            "Original file: " +
                            dir.file("a.txt") + "\nNew file: " + dir.file("a.txt") + "\n\n\n"),
              0u);
}

TEST_F(FileRec, CorruptPointerIsReportedAndTheCloseGoesOn)
{
    write_file(dir.file("a.txt"), "a");
    file_rec rec;
    ASSERT_TRUE(file_rec_open(rec, dir.file("a.txt"), "r"));
    std::FILE* real = rec.fp;
    rec.fp_check = nullptr;
    testing::internal::CaptureStdout();
    file_rec_close(rec);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\n\n\nError with the file " + dir.file("a.txt") + ". The file pointer is corrupt.\n\n\n\n");
    EXPECT_EQ(rec.fp, nullptr);
    (void)real;
}

TEST_F(FileRec, OverlongNameIsRefused)
{
    const std::string name = dir.file(std::string(1100, 'n'));
    file_rec rec;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(file_rec_open(rec, name, "w"));
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("Error.... name too long!!!\n\n\n"), std::string::npos);
    EXPECT_EQ(rec.fp, nullptr);
}

// What a writer put into a file that cannot take it is reported by the
// record, once per open, when it is flushed or closed; the run stops. A file
// that took everything, and a file opened for reading, report nothing. The
// file that cannot take its text is a file past the size limit of the
// process, and /dev/full where the system has one.
TEST_F(FileRec, WritesThatFailAreReportedOnceAtFlushAndClose)
{
    // The limit leaves room for what the test captures of the screen.
    const std::size_t limit = 4096;
    std::vector<std::string> targets = {dir.file("limited.txt")};
    if (file_exists("/dev/full"))
        targets.push_back("/dev/full");
    for (const std::string& target : targets) {
        SCOPED_TRACE(target);
        const bool limited = target != "/dev/full";
        const std::string failed = "Error: writing to the file " + target + " failed";
        const auto once = [&](const std::string& out) {
            return out.rfind(failed, 0) == 0 && out.find(failed, 1) == std::string::npos &&
                   out.back() == '\n' && out.find('\n') == out.size() - 1;
        };
        error_state_clear();
        std::optional<file_size_limit> fsize;
        if (limited) {
            fsize.emplace(static_cast<long long>(limit));
            ASSERT_TRUE(fsize->active());
        }
        file_rec good, full, read;
        ASSERT_TRUE(file_rec_open(good, dir.file("good.txt"), "w"));
        ASSERT_TRUE(file_rec_open(full, target, "w"));
        ASSERT_TRUE(file_rec_open(read, dir.file("good.txt"), "r"));
        std::fprintf(good.fp, "kept\n");
        std::fprintf(full.fp, "%s\n", std::string(2 * limit, 'l').c_str());

        testing::internal::CaptureStdout();
        EXPECT_TRUE(file_rec_flush(good));
        EXPECT_TRUE(file_rec_flush(read));
        EXPECT_FALSE(file_rec_flush_all_writes());
        EXPECT_FALSE(file_rec_flush(full));
        EXPECT_FALSE(file_rec_writes_ok());
        file_rec_close(full);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(once(out)) << out;
        EXPECT_EQ(error_state.code, err_stop);
        EXPECT_EQ(error_state.raised, 1);

        // A failure found only when the file is closed: appended to a file
        // already at the limit.
        error_state_clear();
        ASSERT_TRUE(file_rec_open(full, target, "a"));
        std::fputs("lost", full.fp);
        testing::internal::CaptureStdout();
        file_rec_release(full);
        file_rec_close(good);
        file_rec_close(read);
        out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(once(out)) << out;
        EXPECT_EQ(error_state.raised, 1);
        EXPECT_EQ(read_file(dir.file("good.txt")), "kept\n");
        EXPECT_TRUE(file_rec_writes_ok()) << "closed records are no longer watched";
        error_state_clear();
    }
}

// A file written whole: until it is committed the earlier file is left as
// it was and the new text waits in "<name>.tmp" beside it; a commit puts it
// in place, a close without one drops it. Appending starts from a copy of
// the file. A symbolic link is followed, so the file it names is replaced
// and the link stays; a device is written directly.
TEST_F(FileRec, FilesWrittenWholeReplaceTheEarlierFileOnlyWhenCommitted)
{
    const std::string hot = dir.file("run.hot");
    write_file(hot, "earlier\n");
    file_rec rec;
    ASSERT_TRUE(file_rec_open_whole(rec, hot, "w"));
    EXPECT_EQ(rec.name, hot);
    std::fputs("later\n", rec.fp);
    EXPECT_TRUE(file_rec_flush(rec));
    EXPECT_EQ(read_file(hot), "earlier\n");
    EXPECT_EQ(read_file(hot + ".tmp"), "later\n");
    EXPECT_TRUE(file_rec_commit(rec));
    EXPECT_EQ(read_file(hot), "later\n");
    EXPECT_FALSE(file_exists(hot + ".tmp"));

    ASSERT_TRUE(file_rec_open_whole(rec, hot, "w"));
    std::fputs("dropped\n", rec.fp);
    file_rec_close(rec);
    EXPECT_EQ(read_file(hot), "later\n");
    EXPECT_FALSE(file_exists(hot + ".tmp"));
    {
        file_rec lost; // a record that goes away uncommitted (a run that stops)
        ASSERT_TRUE(file_rec_open_whole(lost, hot, "w"));
        std::fputs("dropped\n", lost.fp);
    }
    EXPECT_EQ(read_file(hot), "later\n");
    EXPECT_FALSE(file_exists(hot + ".tmp"));

    ASSERT_TRUE(file_rec_open_whole(rec, hot, "a"));
    std::fputs("more\n", rec.fp);
    EXPECT_TRUE(file_rec_commit(rec));
    EXPECT_EQ(read_file(hot), "later\nmore\n");

    std::filesystem::create_directory(dir.file("kept"));
    std::filesystem::rename(hot, dir.file("kept/run.hot"));
    std::filesystem::create_symlink("kept/run.hot", hot);
    ASSERT_TRUE(file_rec_open_whole(rec, hot, "w"));
    std::fputs("through the link\n", rec.fp);
    EXPECT_TRUE(file_rec_commit(rec));
    EXPECT_TRUE(std::filesystem::is_symlink(hot));
    EXPECT_EQ(read_file(dir.file("kept/run.hot")), "through the link\n");

    // A name no folder can take opens nothing and leaves no temporary.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(file_rec_open_whole(rec, dir.file("no/such/run.hot"), "w"));
    testing::internal::GetCapturedStdout();

    if (file_exists("/dev/full")) {
        ASSERT_TRUE(file_rec_open_whole(rec, std::string("/dev/full"), "w"));
        EXPECT_TRUE(rec.temp_name.empty());
        std::fputs("lost\n", rec.fp);
        testing::internal::CaptureStdout();
        EXPECT_FALSE(file_rec_commit(rec));
        EXPECT_NE(testing::internal::GetCapturedStdout().find("Error: writing to the file /dev/full failed"),
                  std::string::npos);
        error_state_clear();
    }
}

// The write-by-rename for a caller that names its file itself (the
// calibration's restart file): the temporary replaces the file only when
// every step succeeded; otherwise the earlier file stays, the temporary is
// removed and the step's error number is given back.
TEST_F(FileRec, ReplaceByRenamePutsTheTemporaryInPlaceOnlyWhenEveryStepSucceeds)
{
    const std::string file = dir.file("case.rst");
    const std::string temp = whole_file_temp(file);
    write_file(file, "earlier\n");

    std::FILE* fp = std::fopen(temp.c_str(), "w");
    ASSERT_NE(fp, nullptr);
    std::fputs("later\n", fp);
    int err = -1;
    EXPECT_TRUE(replace_by_rename(fp, temp, file, err));
    EXPECT_EQ(err, 0);
    EXPECT_EQ(read_file(file), "later\n");
    EXPECT_FALSE(file_exists(temp));

    // A stream that did not take what was written (opened for reading).
    write_file(temp, "");
    fp = std::fopen(temp.c_str(), "r");
    ASSERT_NE(fp, nullptr);
    std::fputs("lost\n", fp);
    EXPECT_FALSE(replace_by_rename(fp, temp, file, err));
    EXPECT_EQ(read_file(file), "later\n");
    EXPECT_FALSE(file_exists(temp));

    // A rename that fails: the name is a folder.
    const std::string folder = dir.file("taken");
    std::filesystem::create_directory(folder);
    write_file(folder + "/inside", "");
    const std::string folder_temp = whole_file_temp(folder);
    fp = std::fopen(folder_temp.c_str(), "w");
    ASSERT_NE(fp, nullptr);
    std::fputs("text\n", fp);
    EXPECT_FALSE(replace_by_rename(fp, folder_temp, folder, err));
    EXPECT_EQ(err, EISDIR);
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_FALSE(file_exists(folder_temp));

    // The folder of a name is synced where it exists, refused where not.
    EXPECT_TRUE(sync_folder_of(file));
    EXPECT_TRUE(sync_folder_of("bare_name_in_the_working_folder"));
    errno = 0;
    EXPECT_FALSE(sync_folder_of(dir.file("no/such/case.rst")));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(sync_folder_of(file + "/case.rst"));
    EXPECT_EQ(errno, ENOTDIR);
}

// A file replaced by its temporary (a file written whole, an output held
// while the run is set up) keeps who may read and write it: a private
// summary stays private, a group's file stays the group's.
TEST_F(FileRec, ReplacedFilesKeepTheirPermissions)
{
    namespace fs = std::filesystem;
    const mode_t earlier_mask = ::umask(022); // a new file would be rw-r--r--
    const auto mode_of = [](const std::string& f) { return fs::status(f).permissions() & fs::perms::all; };
    const std::string hot = dir.file("run.hot");
    write_file(hot, "earlier\n");
    fs::permissions(hot, fs::perms::owner_read | fs::perms::owner_write);
    file_rec rec;
    ASSERT_TRUE(file_rec_open_whole(rec, hot, "w"));
    std::fputs("later\n", rec.fp);
    EXPECT_TRUE(file_rec_commit(rec));
    EXPECT_EQ(read_file(hot), "later\n");
    EXPECT_EQ(mode_of(hot), fs::perms::owner_read | fs::perms::owner_write);

    const std::string sum = dir.file("run.sum");
    write_file(sum, "earlier\n");
    const fs::perms group_rw =
        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::group_write;
    fs::permissions(sum, group_rw);
    file_rec_hold_outputs();
    ASSERT_TRUE(file_rec_open(rec, sum, "w"));
    ASSERT_TRUE(rec.held);
    std::fputs("later\n", rec.fp);
    EXPECT_TRUE(file_rec_begin_outputs());
    file_rec_close(rec);
    EXPECT_EQ(read_file(sum), "later\n");
    EXPECT_EQ(mode_of(sum), group_rw);
    ::umask(earlier_mask);
}

// A held file whose temporary is gone when the run starts (another run in
// the same folder put its own in place first): the cell numbering, whose
// failure is no error, is named and the run goes on; any other output
// stops the run. Either way the file there is left as it was.
TEST_F(FileRec, AHeldFileThatCannotReplaceItsFileStopsTheRunUnlessItIsNoError)
{
    for (const bool no_error : {true, false}) {
        SCOPED_TRACE(no_error ? "no error" : "an output");
        error_state_clear();
        const std::string map = dir.file("maskmap");
        write_file(map, "the other run's\n");
        file_rec_hold_outputs();
        file_rec rec;
        ASSERT_TRUE(file_rec_open(rec, map, "w"));
        ASSERT_TRUE(rec.held);
        rec.no_error = no_error;
        std::fputs("this run's\n", rec.fp);
        const std::string temp = rec.temp_name;
        file_rec_close(rec);
        ASSERT_EQ(std::remove(temp.c_str()), 0);
        testing::internal::CaptureStdout();
        const bool ok = file_rec_begin_outputs();
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string named = "the file " + temp + " could not replace " + map + ": No such file or directory";
        if (no_error) {
            EXPECT_TRUE(ok);
            EXPECT_FALSE(run_stopped());
            EXPECT_EQ(out, "Warning: " + named + "; the run goes on without it.\n");
        } else {
            EXPECT_FALSE(ok);
            EXPECT_TRUE(run_stopped());
            EXPECT_EQ(out, "Error: " + named + ".\n");
        }
        EXPECT_EQ(read_file(map), "the other run's\n");
    }
    error_state_clear();
}

// A held output renamed into place when the run starts is made to last as
// every write by rename is: its folder's entries are written to the disk
// after the rename. Here the folder cannot be opened for that (no file
// descriptor is left in a child process; the rename needs none): both a
// file still open and one closed before the start fail naming the file,
// which holds this run's text.
TEST_F(FileRec, HeldOutputsReplaceTheirFilesOnlyWithTheFolderSynced)
{
    const std::string sum = dir.file("run.sum");
    const std::string map = dir.file("maskmap");
    write_file(sum, "earlier\n");
    write_file(map, "earlier\n");
    const std::string log = dir.file("child.log");
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (!std::freopen(log.c_str(), "w", stdout))
            ::_exit(3);
        file_rec_hold_outputs();
        file_rec open_rec, closed_rec;
        if (!file_rec_open(open_rec, sum, "w") || !file_rec_open(closed_rec, map, "w"))
            ::_exit(2);
        std::fputs("this run's\n", open_rec.fp);
        std::fputs("this run's\n", closed_rec.fp);
        file_rec_close(closed_rec);
        const int lowest_free = ::dup(0);
        ::close(lowest_free);
        const struct rlimit limit = {static_cast<rlim_t>(lowest_free), static_cast<rlim_t>(lowest_free)};
        ::setrlimit(RLIMIT_NOFILE, &limit);
        const bool begun = file_rec_begin_outputs();
        std::fflush(stdout);
        ::_exit(begun ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    const std::string out = read_file(log);
    EXPECT_EQ(WEXITSTATUS(status), 1) << out;
    EXPECT_EQ(out, "Error: writing to the file " + sum + " failed: Too many open files.\n" +
                       "Error: writing to the file " + map + " failed: Too many open files.\n");
    EXPECT_EQ(read_file(sum), "this run's\n");
    EXPECT_EQ(read_file(map), "this run's\n");
}

// A disk that fills while the file is written (a file-size limit in a child
// process, with SIGXFSZ ignored so that the write fails instead): the commit
// fails naming the file, the earlier file is whole and the temporary gone.
TEST_F(FileRec, AFileWrittenWholeOnAFullDiskLeavesTheEarlierFile)
{
    const std::string hot = dir.file("run.hot");
    const std::string earlier(300, 'e');
    write_file(hot, earlier);
    const std::string log = dir.file("child.log");
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (!std::freopen(log.c_str(), "w", stdout))
            ::_exit(3);
        std::signal(SIGXFSZ, SIG_IGN);
        const struct rlimit limit = {1000, 1000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        file_rec rec;
        if (!file_rec_open_whole(rec, hot, "w"))
            ::_exit(2);
        for (int i = 0; i < 200; ++i)
            std::fputs("0123456789\n", rec.fp);
        const bool committed = file_rec_commit(rec);
        std::fflush(stdout);
        ::_exit(committed ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << read_file(log);
    EXPECT_NE(read_file(log).find("Error: writing to the file " + hot + " failed: File too large."),
              std::string::npos)
        << read_file(log);
    EXPECT_EQ(read_file(hot), earlier);
    EXPECT_FALSE(file_exists(hot + ".tmp"));
}

// The files read while the project is taken in are noted only while the
// watch lasts, and forgotten when it ends: a noted place on the disk must
// not stand for a file removed since, whose place another file may take.
TEST_F(FileRec, FilesReadAreNotedOnlyWhileWatched)
{
    const std::string input = dir.file("in.txt");
    write_file(input, "1\n");
    file_rec rec;
    file_rec_watch_reads(true);
    ASSERT_TRUE(file_rec_open(rec, input, "r"));
    file_rec_close(rec);
    ASSERT_EQ(files_read().size(), 1u);
    EXPECT_EQ(files_read()[0].name, input);
    file_rec_watch_reads(false);
    EXPECT_TRUE(files_read().empty());
    ASSERT_TRUE(file_rec_open(rec, input, "r"));
    file_rec_close(rec);
    EXPECT_TRUE(files_read().empty());
}
