/*
 * Lets two threads make the first call for the same singleton at once and checks that both get one
 * fully built instance.
 */
#include "vantor_core/memory/Singleton.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

// Everything below is local to this file (the test executables are built in batches).
namespace SingletonThreadsTestFile
{

namespace
{
class SlowSingleton : public Vantor::Singleton<SlowSingleton>
{
public:
    static inline std::atomic<int> constructions{ 0 };
    int value = 0;

private:
    friend class Vantor::Singleton<SlowSingleton>;
    SlowSingleton()
    {
        ++constructions;
        // The sleep widens the window in which the second call arrives during construction; value
        // is set after it, so an instance handed out early would show 0 instead of 42.
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
        value = 42;
    }
};
} // namespace

TEST (SingletonThreads, RacingFirstCallsConstructOnce)
{
    std::atomic<bool> go{ false };
    SlowSingleton* seen[2] = {};
    auto race = [&] (int slot)
    {
        // Both threads wait for go, so the one created first gets no head start.
        while (!go.load())
            std::this_thread::yield();
        seen[slot] = &SlowSingleton::getInstance();
    };
    std::thread a (race, 0), b (race, 1);
    go = true;
    a.join();
    b.join();
    EXPECT_EQ (SlowSingleton::constructions.load(), 1);
    EXPECT_EQ (seen[0], seen[1]);
    EXPECT_EQ (seen[0]->value, 42);
}

} // namespace SingletonThreadsTestFile
