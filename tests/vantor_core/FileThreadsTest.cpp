#include "FileTestSupport.h"

#include "vantor_core/files/File.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace FileThreadsTestFile
{

using Vantor::File;
using Vantor::String;

// Files share their text between threads, and the executable's path is found once, by
// whichever thread asks first.
TEST (FileThreads, CopiesAndFirstUseFromManyThreads)
{
    tessivar::test::TemporaryHome home;
    const File shared (String ("${home}/Zarn/Velmora/Brannoch/Banks"));
    const std::string executable = std::filesystem::read_symlink ("/proc/self/exe").string();

    std::atomic<int> mismatches{ 0 };
    std::atomic<bool> go{ false };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back (
            [&]
            {
                while (!go.load())
                    std::this_thread::yield();
                for (int i = 0; i < 500; ++i)
                {
                    const File copy = shared;
                    const File child = copy.getChildFile (String ("Rock.bank"));
                    if (child.getParentDirectory() != shared || child.getFileExtension (false).toStdString() != "bank")
                        ++mismatches;
                    if (File::getSpecialLocation (File::SpecialLocation::currentExecutableFile)
                            .getFullPath()
                            .toStdString() != executable)
                        ++mismatches;
                }
            });
    }
    go = true;
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ (mismatches.load(), 0);
    EXPECT_EQ (shared.getFullPath().toStdString(), home.path() + "/Zarn/Velmora/Brannoch/Banks");
}

} // namespace FileThreadsTestFile
