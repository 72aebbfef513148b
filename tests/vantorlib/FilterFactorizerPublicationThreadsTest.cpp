// Knob publication into a filter factorizer from a message thread while the audio thread processes and publishes
// too, for the ThreadSanitizer build.

#include "FilterFactorizerTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace FilterFactorizerPublicationThreadsTestFile
{

using namespace factorizer_test;

namespace
{
constexpr int order = 4;
constexpr int knobs = 2;

/** Every coefficient computation writes one new sequence number into all 2 (N + 1) analog values, so a record
    mixed from two publications shows. */
class SequenceFilter : public Base<order, knobs>
{
public:
    SequenceFilter() : Base<order, knobs> (48000.0f) { onParameterValueChange(); }

    void onParameterValueChange() override
    {
        sequence += 1.0;
        double values[order + 1];
        for (double& v : values)
            v = sequence;
        this->setAnalogCoefficients (values, values);
    }

private:
    double sequence = 0.0;
};

using W = Wrapper<order, knobs>;
} // namespace

TEST (VantorLibFilterFactorizerThreads, KnobPublicationsFromTwoThreadsAreNeitherTornNorLost)
{
    VantorLib::AutoPointer<Base<order, knobs>> filter (new SequenceFilter());
    W w (filter, W::RootsAssociationPolicy::FirstFreeAssociation, W::RootsSortingPolicy::AscendingMagnitude,
         W::FilterMemoryResetPolicy::CopyMemory, W::CrossfadePolicy::LinearCrossfade, 1000.0, false);

    constexpr int messageChanges = 3000;
    std::atomic<bool> messageDone{ false };
    std::thread messageThread (
        [&]
        {
            for (int i = 1; i <= messageChanges; ++i)
                w.setFilterParameter (0, static_cast<float> (i));
            messageDone.store (true);
        });

    int torn = 0;
    int audioChanges = 0;
    std::vector<double> block (16, 0.25);
    const auto uniformInUse = [&]
    {
        const double* record = Access::coefficientRecords (w)[Access::inUseRecord (w)];
        for (int k = 1; k < W::recordSize; ++k)
            if (record[k] != record[0])
                return false;
        return true;
    };
    while (!messageDone.load() || audioChanges < 200)
    {
        w.process (block.data(), block.data(), static_cast<int> (block.size()));
        torn += !uniformInUse();
        w.process (0.25);
        torn += !uniformInUse();
        ++audioChanges;
        w.setFilterParameter (1, static_cast<float> (audioChanges)); // MIDI between blocks: applied or left
    }
    messageThread.join();

    // Left requests are applied at the next call, and the last publication is taken up.
    w.process (block.data(), block.data(), static_cast<int> (block.size()));
    EXPECT_EQ (torn, 0);
    EXPECT_EQ (w.getFilter()->getParameter (0), static_cast<float> (messageChanges));
    EXPECT_EQ (w.getFilter()->getParameter (1), static_cast<float> (audioChanges));
    EXPECT_FALSE (w.hasPendingCoefficients());
    const double* record = Access::coefficientRecords (w)[Access::inUseRecord (w)];
    EXPECT_EQ (record[0], w.getFilter()->getAnalogNumerator()[0]);
    EXPECT_TRUE (uniformInUse());
}

} // namespace FilterFactorizerPublicationThreadsTestFile
