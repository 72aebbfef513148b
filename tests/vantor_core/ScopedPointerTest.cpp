#include "vantor_core/memory/ScopedPointer.h"
#include "vantor_core/memory/StandardAllocator.h"

#include "Tracked.h"

#include <gtest/gtest.h>

// Everything below is local to this file (the test executables are built in batches).
namespace ScopedPointerTestFile
{

using tessivar::test::Tracked;
using Vantor::ScopedPointer;

TEST (ScopedPointer, StoresTheNewObjectBeforeDeletingTheOld)
{
    Tracked::reset();
    {
        ScopedPointer<Tracked> empty;
        EXPECT_EQ (empty.get(), nullptr);

        Tracked* a = new Tracked ('A');
        ScopedPointer<Tracked> holder (a);
        holder = a;
        EXPECT_EQ (Tracked::deleted, "");
        EXPECT_EQ (holder->name, 'A');

        // While the old object is deleted, the holder already holds the new one.
        struct Observer
        {
            ScopedPointer<Observer>* owner = nullptr;
            Observer** seen = nullptr;
            ~Observer()
            {
                if (owner != nullptr)
                    *seen = owner->get();
            }
        };
        ScopedPointer<Observer> observed (new Observer);
        Observer* seen = nullptr;
        observed->owner = &observed;
        observed->seen = &seen;
        Observer* next = new Observer;
        observed = next;
        EXPECT_EQ (seen, next);

        holder = new Tracked ('B');
        EXPECT_EQ (Tracked::deleted, "A");
        Tracked* given = holder.release();
        EXPECT_FALSE (holder);
        delete given;
        holder = new Tracked ('C');
    }
    EXPECT_EQ (Tracked::deleted, "ABC");
    EXPECT_EQ (Tracked::alive, 0);

    // A raw block of numbers is freed by the standard allocator.
    ScopedPointer<double, Vantor::StandardAllocator> block (Vantor::StandardAllocator::allocate<double> (8));
    EXPECT_EQ (block.get()[7], 0.0);
}

} // namespace ScopedPointerTestFile
