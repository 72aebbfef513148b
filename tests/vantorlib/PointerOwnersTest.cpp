#include "VantorLib/core/AutoPointer.h"
#include "VantorLib/core/ScopedPointer.h"
#include "VantorLib/core/StandardAllocator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace PointerOwnersTestFile
{

using VantorLib::AutoPointer;
using VantorLib::ScopedPointer;

namespace
{
struct Base
{
    virtual ~Base() { ++destroyed; }
    static inline int destroyed = 0;
};

struct Derived : Base
{
    ~Derived() override { ++derivedDestroyed; }
    static inline int derivedDestroyed = 0;
};

ScopedPointer<Base>* watchedHolder = nullptr;
std::vector<Base*> heldWhenDestroyed;

struct Watched : Base
{
    ~Watched() override { heldWhenDestroyed.push_back (watchedHolder->get()); }
};

/** A receiver that takes the object out of the pointer it is handed. */
struct Receiver
{
    explicit Receiver (AutoPointer<Base> handed) : owned (handed.release()) {}
    ScopedPointer<Base> owned;
};
} // namespace

TEST (VantorLibPointerOwners, ScopedPointerAssignment)
{
    Base::destroyed = 0;
    auto* first = new Watched();
    auto* second = new Base();
    {
        ScopedPointer<Base> holder (first);
        watchedHolder = &holder;

        holder = first; // its own pointer: nothing happens
        EXPECT_EQ (Base::destroyed, 0);

        holder = second; // the new object is stored before the old one is deleted
        EXPECT_EQ (Base::destroyed, 1);
        ASSERT_EQ (heldWhenDestroyed.size(), 1u);
        EXPECT_EQ (heldWhenDestroyed[0], second);
        EXPECT_EQ (holder.get(), second);
    }
    EXPECT_EQ (Base::destroyed, 2);
    watchedHolder = nullptr;
}

TEST (VantorLibPointerOwners, AutoPointerHandsItsObjectOn)
{
    Base::destroyed = 0;
    Derived::derivedDestroyed = 0;
    {
        AutoPointer<Base> handed (new Derived());
        Receiver receiver (handed); // passed by value: the caller's pointer is left null
        EXPECT_EQ (handed.get(), nullptr);
        EXPECT_NE (receiver.owned.get(), nullptr);
        EXPECT_EQ (Base::destroyed, 0);
    }
    EXPECT_EQ (Base::destroyed, 1); // deleted once, by the receiver, through the virtual destructor
    EXPECT_EQ (Derived::derivedDestroyed, 1);

    {
        AutoPointer<Base> kept (new Base());
    }
    EXPECT_EQ (Base::destroyed, 2);

    // A C block under the standard allocator is freed, not deleted (checked by the sanitizers).
    AutoPointer<double, VantorLib::StandardAllocator> block (static_cast<double*> (std::calloc (8, sizeof (double))));
    AutoPointer<double, VantorLib::StandardAllocator> moved (block);
    EXPECT_EQ (block.get(), nullptr);
    EXPECT_EQ (moved.get()[7], 0.0);
}

} // namespace PointerOwnersTestFile
