/*
 * Checks two promises of the singleton base: a constructor that throws leaves no instance behind,
 * so the next call constructs again, and instances are destroyed at normal exit in reverse order
 * of construction.
 */
#include "vantor_core/memory/Singleton.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

// Everything below is local to this file (the test executables are built in batches).
namespace SingletonTestFile
{

namespace
{
class FailingOnceSingleton : public Vantor::Singleton<FailingOnceSingleton>
{
public:
    static inline int attempts = 0;

private:
    // The constructor is private, so the base needs friendship to call it.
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

TEST (Singleton, FailedConstructionIsTriedAgain)
{
    EXPECT_THROW (FailingOnceSingleton::getInstance(), std::runtime_error);
    FailingOnceSingleton& instance = FailingOnceSingleton::getInstance();
    EXPECT_EQ (&instance, &FailingOnceSingleton::getInstance());
    EXPECT_EQ (FailingOnceSingleton::attempts, 2);
}

TEST (Singleton, DestroyedAtExitInReverseConstructionOrder)
{
    // The block runs in a child process, because std::exit would end the test program; the
    // destructors' output is matched on stderr, which is why they write there.
    EXPECT_EXIT (
        {
            Second::getInstance();
            First::getInstance();
            std::exit (0);
        },
        ::testing::ExitedWithCode (0), "~First\n~Second");
}

} // namespace SingletonTestFile
