#include "vantor_core/memory/AutoPointer.h"
#include "vantor_core/memory/ScopedPointer.h"

#include "Tracked.h"

#include <gtest/gtest.h>

// Everything below is local to this file (the test executables are built in batches).
namespace AutoPointerTestFile
{

using tessivar::test::Tracked;
using Vantor::AutoPointer;

namespace
{
/** A receiver that takes the object out of its argument, as the constructors that adopt do. */
struct Receiver
{
    explicit Receiver (AutoPointer<Tracked> object) : owned (object.release()) {}
    Vantor::ScopedPointer<Tracked> owned;
};

AutoPointer<Tracked> make (char name)
{
    return AutoPointer<Tracked> (new Tracked (name));
}
} // namespace

TEST (AutoPointer, PassingByValueTransfersTheObject)
{
    Tracked::reset();
    {
        AutoPointer<Tracked> handed (new Tracked ('A'));
        Tracked* const object = handed.get();
        {
            Receiver receiver (handed);
            EXPECT_EQ (handed.get(), nullptr);
            EXPECT_EQ (receiver.owned.get(), object);
            EXPECT_EQ (Tracked::deleted, "");
        }
        EXPECT_EQ (Tracked::deleted, "A");

        AutoPointer<Tracked> copy (handed);
        EXPECT_EQ (copy.get(), nullptr);

        // An argument nobody takes out is deleted with the argument.
        auto ignore = [] (AutoPointer<Tracked>) {};
        ignore (make ('B'));
        EXPECT_EQ (Tracked::deleted, "AB");

        AutoPointer<Tracked> kept = make ('C');
        AutoPointer<Tracked> moved (kept);
        EXPECT_EQ (kept.get(), nullptr);
        EXPECT_EQ (moved->name, 'C');
    }
    EXPECT_EQ (Tracked::deleted, "ABC");
    EXPECT_EQ (Tracked::alive, 0);
}

} // namespace AutoPointerTestFile
