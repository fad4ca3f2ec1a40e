// Whether two names lead to one file: by the file itself (a hard link, a
// symbolic link, a folder on the way), and never by a number that a file
// replaced since has freed for another.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/platform.h"
#include "support/test_support.h"

using namespace torva_test;

TEST(SameFile, NamesOfOneFileAndAStalePlace)
{
    scratch_dir dir{"same_file"};
    write_file(dir.file("a.txt"), "a\n");
    ASSERT_EQ(::link(dir.file("a.txt").c_str(), dir.file("hard.txt").c_str()), 0);
    ASSERT_EQ(::symlink(dir.file("a.txt").c_str(), dir.file("soft.txt").c_str()), 0);
    write_file(dir.file("b.txt"), "b\n");
    const file_place a = locate_file(dir.file("a.txt"));
    EXPECT_TRUE(same_file(a, locate_file(dir.file("hard.txt"))));
    EXPECT_TRUE(same_file(a, locate_file(dir.file("soft.txt"))));
    EXPECT_FALSE(same_file(a, locate_file(dir.file("b.txt"))));

    // A place found before its file was replaced: the number it holds may
    // have gone to a file made since (here b.txt, as if it had taken it).
    // The name now leads to another file, so the two are not one.
    file_place stale = locate_file(dir.file("b.txt"));
    stale.path = a.path;
    std::filesystem::remove(dir.file("hard.txt"));
    std::filesystem::remove(dir.file("a.txt"));
    write_file(dir.file("a.txt"), "new a\n");
    EXPECT_FALSE(same_file(stale, locate_file(dir.file("b.txt"))));
    EXPECT_FALSE(same_file(locate_file(dir.file("b.txt")), stale));
}

// A link to a name no file has yet leads to the file that will be made
// under that name.
TEST(SameFile, ALinkToAFileNotMadeYet)
{
    scratch_dir dir{"same_file_ahead"};
    ASSERT_EQ(::symlink("later.txt", dir.file("link.txt").c_str()), 0);
    ASSERT_EQ(::symlink("link.txt", dir.file("chain.txt").c_str()), 0);
    const file_place later = locate_file(dir.file("later.txt"));
    EXPECT_TRUE(same_file(locate_file(dir.file("link.txt")), later));
    EXPECT_TRUE(same_file(locate_file(dir.file("chain.txt")), later));
    EXPECT_FALSE(same_file(locate_file(dir.file("link.txt")), locate_file(dir.file("other.txt"))));
}
