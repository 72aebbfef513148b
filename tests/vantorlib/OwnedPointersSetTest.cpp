/*
 * Checks which objects an owning pointer set deletes, in what order, and which it merely lets go.
 * Tracked objects append their id to one static log when destroyed, and the tests compare that log
 * with expected id lists. The first test runs a table of operations, each on a fresh set of four
 * objects, then destroys the set and frees the dropped objects itself. The second follows refused
 * additions, clearing and reuse of one set. Because the log is shared, it has to be emptied before
 * a step whose deletions are measured.
 */
#include "VantorLib/core/OwnedPointersSet.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace OwnedPointersSetTestFile
{

using VantorLib::Array;
using VantorLib::OwnedPointersSet;

namespace
{
/** Records the order in which instances are deleted. */
struct Tracked
{
    explicit Tracked (int i) : id (i) {}
    // Virtual because the set deletes through Tracked pointers, and a derived object must run its
    // own destructor as well.
    virtual ~Tracked() { deleted().push_back (id); }

    static std::vector<int>& deleted()
    {
        // One log for the whole process, created on first use. Ids stay in it across cases and
        // tests until someone clears it.
        static std::vector<int> ids;
        return ids;
    }

    int id;
};

struct DerivedTracked : Tracked
{
    using Tracked::Tracked;
    // Runs before the base destructor, so deleting one derived object both raises the counter and
    // logs its id.
    ~DerivedTracked() override { ++derivedDestructions; }
    // Not reset anywhere, so the count of 1 checked below covers the whole process; destroying
    // another DerivedTracked earlier would change it.
    static inline int derivedDestructions = 0;
};

// A null slot becomes -1, which cannot be mistaken for an object since the tests use ids from 0
// up.
std::vector<int> idsOf (const Array<Tracked*>& set)
{
    std::vector<int> ids;
    for (Tracked* p : set)
        ids.push_back (p != nullptr ? p->id : -1);
    return ids;
}

// Builds a plain, non-owning list to pass as an argument. The order given matters: removeAll is
// expected to delete in the order of this list.
Array<Tracked*> pointers (std::initializer_list<Tracked*> items)
{
    Array<Tracked*> a;
    for (Tracked* p : items)
        a.add (p);
    return a;
}
} // namespace

TEST (VantorLibOwnedPointersSet, DeleteCountsForEveryRemovalPath)
{
    struct Case
    {
        const char* name;
        std::function<void (OwnedPointersSet<Tracked>&, Tracked**)> operation;
        std::vector<int> deleted;   // deleted by the set, in order
        std::vector<int> remaining; // ids left in the set (-1: null slot)
        std::vector<int> dropped;   // pointers dropped without deletion, now the caller's
    };

    // The calls that remove by position or end must return null, because the object is already
    // gone. Two cases hand the set its own content as the argument: the pointer in slot 3, and the
    // set itself.
    const std::vector<Case> cases = {
        { "remove", [] (auto& s, auto) { EXPECT_EQ (s.remove (1), nullptr); }, { 1 }, { 0, 2, 3 }, {} },
        { "removeFirst", [] (auto& s, auto) { EXPECT_EQ (s.removeFirst(), nullptr); }, { 0 }, { 1, 2, 3 }, {} },
        { "removeLast", [] (auto& s, auto) { EXPECT_EQ (s.removeLast(), nullptr); }, { 3 }, { 0, 1, 2 }, {} },
        { "removeFirstOccurence",
          [] (auto& s, auto p) { EXPECT_TRUE (s.removeFirstOccurence (p[2])); },
          { 2 },
          { 0, 1, 3 },
          {} },
        { "removeLastOccurence at index 0",
          [] (auto& s, auto p) { EXPECT_TRUE (s.removeLastOccurence (p[0])); },
          { 0 },
          { 1, 2, 3 },
          {} },
        { "removeAllOccurences",
          [] (auto& s, auto p) { EXPECT_TRUE (s.removeAllOccurences (p[1])); },
          { 1 },
          { 0, 2, 3 },
          {} },
        { "removeAllOccurences of a slot's own pointer",
          [] (auto& s, auto) { s.removeAllOccurences (s[3]); },
          { 3 },
          { 0, 1, 2 },
          {} },
        { "set a new pointer",
          [] (auto& s, auto) { EXPECT_TRUE (s.set (2, new Tracked (9))); },
          { 2 },
          { 0, 1, 9, 3 },
          {} },
        { "set null", [] (auto& s, auto) { EXPECT_TRUE (s.set (2, nullptr)); }, { 2 }, { 0, 1, -1, 3 }, {} },
        { "set the pointer already there",
          [] (auto& s, auto p) { EXPECT_FALSE (s.set (2, p[2])); },
          {},
          { 0, 1, 2, 3 },
          {} },
        { "removeAll",
          [] (auto& s, auto p)
          {
              // Not a member of the set, so the set must leave it alone. Its 8 is logged last,
              // when the lambda returns, after 3 and 1 were deleted in argument order.
              Tracked stranger (8);
              s.removeAll (pointers ({ p[3], &stranger, p[1] }));
          },
          { 3, 1, 8 },
          { 0, 2 },
          {} }, // 8 is the stack object going out of scope
        { "removeAll of nothing", [] (auto& s, auto) { s.removeAll (Array<Tracked*>()); }, {}, { 0, 1, 2, 3 }, {} },
        { "removeAll of itself", [] (auto& s, auto) { s.removeAll (s); }, { 0, 1, 2, 3 }, {}, {} },
        { "retainAll",
          [] (auto& s, auto p) {
              // The list names 2 before 0, yet the survivors stay in set order, 0 then 2, and the
              // others are deleted in set order, 1 then 3.
              s.retainAll (pointers ({ p[2], p[0] }));
          },
          { 1, 3 },
          { 0, 2 },
          {} },
        { "retainAll of nothing", [] (auto& s, auto) { s.retainAll (Array<Tracked*>()); }, { 0, 1, 2, 3 }, {}, {} },
        { "clear", [] (auto& s, auto) { s.clear(); }, { 0, 1, 2, 3 }, {}, {} },
        { "removeRange drops", [] (auto& s, auto) { s.removeRange (0, 1, true); }, {}, { 2, 3 }, { 0, 1 } },
        { "removeFrom drops", [] (auto& s, auto) { s.removeFrom (1); }, {}, { 0 }, { 1, 2, 3 } },
        { "zeroFill drops", [] (auto& s, auto) { s.zeroFill(); }, {}, { -1, -1, -1, -1 }, { 0, 1, 2, 3 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The index equals the id, which lets the clean-up below find a dropped object by its id.
        Tracked* items[4] = { new Tracked (0), new Tracked (1), new Tracked (2), new Tracked (3) };

        // On the heap so that the set can be destroyed at a chosen point, with the log emptied
        // just before.
        auto* set = new OwnedPointersSet<Tracked>();
        for (Tracked* p : items)
            set->add (p);

        // Discards the ids logged by the previous case, including those of its dropped objects.
        Tracked::deleted().clear();
        c.operation (*set, items);
        EXPECT_EQ (Tracked::deleted(), c.deleted);
        EXPECT_EQ (idsOf (*set), c.remaining);

        // The destructor deletes what is left, first to last; dropped objects are ours to delete.
        Tracked::deleted().clear();
        delete set;
        // Null slots log nothing, so -1 is skipped: { 0, 1, -1, 3 } must give deletions 0, 1, 3.
        std::vector<int> leftovers;
        for (int id : c.remaining)
            if (id >= 0)
                leftovers.push_back (id);
        EXPECT_EQ (Tracked::deleted(), leftovers);

        // Frees just the objects the set let go. Deleting other items here would free them twice.
        for (int id : c.dropped)
            delete items[id];
    }
}

TEST (VantorLibOwnedPointersSet, AdoptsWhatItAcceptsOnly)
{
    Tracked::deleted().clear();
    {
        // The inner scope makes the set's destructor run before the final check.
        OwnedPointersSet<Tracked> set;
        auto* a = new Tracked (1);
        auto* b = new DerivedTracked (2);
        EXPECT_TRUE (set.add (a));
        EXPECT_FALSE (set.add (a)); // refused: one copy kept, nothing deleted
        EXPECT_FALSE (set.addIfMissing (a));
        EXPECT_TRUE (set.insertFirst (b));
        EXPECT_EQ (set.size(), 2);
        EXPECT_TRUE (Tracked::deleted().empty());

        // insertFirst placed 2 ahead of 1, so clearing from the front deletes 2 and then 1.
        set.clear();
        EXPECT_EQ (Tracked::deleted(), (std::vector<int>{ 2, 1 }));
        EXPECT_EQ (DerivedTracked::derivedDestructions, 1); // deleted through the virtual destructor
        EXPECT_EQ (set.getCapacity(), 16);                  // clear by removals keeps the storage

        // Shows that a cleared set still adopts. The log is not emptied, so the destructor's 3
        // follows the earlier 2 and 1.
        set.add (new Tracked (3));
    }
    EXPECT_EQ (Tracked::deleted(), (std::vector<int>{ 2, 1, 3 }));
}

} // namespace OwnedPointersSetTestFile
