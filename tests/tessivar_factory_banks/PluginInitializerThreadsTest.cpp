/*
 * Four threads call initialize on one shared installer whose folder does not exist yet, so they
 * compete to create it and its files. Every call has to report success, and afterwards each bank
 * file must hold exactly its compiled-in text.
 */
#include "FactoryBanks/PluginInitializer.h"

#include "FactoryBanks/FactoryBanks.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace PluginInitializerThreadsTestFile
{

TEST (PluginInitializerThreads, ProcessorsStartingTogetherInstallEachBankOnce)
{
    tessivar::test::TemporaryFolder home;
    PluginInitializer installer{ Vantor::File (home.file ("Banks")) };
    std::atomic<int> succeeded{ 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back (
            [&]
            {
                // Threads that find files already written by another must still get true. The
                // counter is atomic because all four may increment it at once.
                if (installer.initialize())
                    ++succeeded;
            });
    for (std::thread& thread : threads)
        thread.join();

    // Read only after the joins, when no thread can still be writing.
    EXPECT_EQ (succeeded.load(), 4);
    for (const FactoryBanks::Bank& bank : FactoryBanks::banks)
    {
        std::ifstream in (home.file (std::string ("Banks/") + bank.fileName), std::ios::binary);
        const std::string content{ std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
        EXPECT_EQ (content, std::string (bank.data, static_cast<size_t> (bank.size))) << bank.fileName;
    }
}

} // namespace PluginInitializerThreadsTestFile
