#include "vantor_core/memory/Singleton.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>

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
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
        value = 42;
    }
};

class FailingOnceSingleton : public Vantor::Singleton<FailingOnceSingleton>
{
public:
    static inline int attempts = 0;

private:
    friend class Vantor::Singleton<FailingOnceSingleton>;
    FailingOnceSingleton()
    {
        if (++attempts == 1)
            throw std::runtime_error ("first construction fails");
    }
};

class First : public Vantor::Singleton<First>
{
public:
    ~First() { std::fputs ("~First\n", stderr); }
};

class Second : public Vantor::Singleton<Second>
{
public:
    ~Second() { std::fputs ("~Second\n", stderr); }
};
} // namespace

TEST (SingletonThreads, RacingFirstCallsConstructOnce)
{
    std::atomic<bool> go{ false };
    SlowSingleton* seen[2] = {};
    auto race = [&] (int slot)
    {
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

TEST (Singleton, FailedConstructionIsTriedAgain)
{
    EXPECT_THROW (FailingOnceSingleton::getInstance(), std::runtime_error);
    FailingOnceSingleton& instance = FailingOnceSingleton::getInstance();
    EXPECT_EQ (&instance, &FailingOnceSingleton::getInstance());
    EXPECT_EQ (FailingOnceSingleton::attempts, 2);
}

TEST (Singleton, DestroyedAtExitInReverseConstructionOrder)
{
    EXPECT_EXIT (
        {
            Second::getInstance();
            First::getInstance();
            std::exit (0);
        },
        ::testing::ExitedWithCode (0), "~First\n~Second");
}
