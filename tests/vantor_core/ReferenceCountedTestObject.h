#pragma once

#include "vantor_core/misc/ReferenceCountedObject.h"

#include <gtest/gtest.h>

namespace tessivar::test
{

/** How often a ReleaseTrackedObject was told that its count reached zero, and how often one was deleted. */
struct ReleaseCounts
{
    int zeroCalls = 0;
    int deletions = 0;
};

/** A reference-counted object that counts its zero notifications and its deletion in shared counters, and checks
    that the notification comes before the deletion. */
class ReleaseTrackedObject : public Vantor::ReferenceCountedObject<ReleaseTrackedObject>
{
public:
    explicit ReleaseTrackedObject (ReleaseCounts& c) : counters (c) {}
    ~ReleaseTrackedObject() override { ++counters.deletions; }
    void onReferenceCountSetToZero() override
    {
        EXPECT_EQ (counters.deletions, counters.zeroCalls); // called before the object is deleted
        ++counters.zeroCalls;
    }

private:
    ReleaseCounts& counters;
};

} // namespace tessivar::test
