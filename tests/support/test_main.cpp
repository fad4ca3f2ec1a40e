// The test program's entry: every test runs in a fresh empty working
// folder of its own, removed after it. The program looks for files under
// their bare names in the working folder before the project folder, so a
// file or folder that an earlier test or run left in a shared working folder
// would change what a later test reads or where it writes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "support/test_support.h"

namespace
{

class fresh_working_folder : public testing::EmptyTestEventListener
{
public:
    void OnTestStart(const testing::TestInfo&) override
    {
        folder_ = std::make_unique<torva_test::scratch_dir>("cwd");
        if (::chdir(folder_->path().c_str()) != 0)
            std::perror(folder_->path().c_str());
    }
    void OnTestEnd(const testing::TestInfo&) override
    {
        // The folder goes; the process waits in the temporary folder above it.
        const std::filesystem::path above = std::filesystem::path(folder_->path()).parent_path();
        if (::chdir(above.c_str()) != 0)
            std::perror(above.c_str());
        folder_.reset();
    }

private:
    std::unique_ptr<torva_test::scratch_dir> folder_;
};

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new fresh_working_folder);
    return RUN_ALL_TESTS();
}
