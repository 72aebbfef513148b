/*
 * Runs the crossfaders and the splitter-merger through parameter or weight changes, blocks of
 * several lengths and a memory reset, and expects the allocation count to stay at zero. Every test
 * works in two phases: objects, buffers and reserved records are set up first, then an
 * AllocationScope is opened and read at the end. Anything that may allocate has to come before the
 * scope, or the test counts its own preparation. The block lengths go beyond the configured block
 * size, and several calls write over their own input; the sample values are not checked.
 */
#include "vantor_dsp/crossfade/ProcessorCrossfader.h"
#include "vantor_dsp/crossfade/SpecializedAudioProcessorCrossfader.h"
#include "vantor_dsp/processors/SpecializedAudioProcessorSplitterMerger.h"

#include "AllocationCounter.h"
#include "CrossfadeTestObjects.h"

#include <gtest/gtest.h>

#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace CrossfadeAllocationTestFile
{

using tessivar::test::AllocationScope;
using Routing = Vantor::AudioProcessor::RoutingMode;

namespace
{
// Returns the count instead of checking it, so that one body serves both sample types.
template <typename T>
size_t allocationsOfProcessorCrossfader()
{
    using Object = tessivar::test::LevelObject<T>;
    // With 3 ms at the objects' 44100 Hz a fade lasts about 133 samples. One round processes 3 *
    // (1 + 17 + 64 + 300) = 1146 samples, so it covers both the running fade and the idle state
    // after it.
    Vantor::ProcessorCrossfader<Object, T> crossfader (new Object(), new Object(), 3.0f, Vantor::bentScale);
    crossfader.addCrossfadedParameter (0);
    crossfader.addCrossfadedParameter (1);
    crossfader.setBlockSize (64);
    // LevelObject appends each level it is given to received. Without room reserved in both
    // copies, the growth of that test record would be counted as well.
    crossfader.getCurrentCopy().received.reserve (4096);
    crossfader.getSpareCopy().received.reserve (4096);
    std::vector<T> a (300, T (0.5)), b (300, T (0.25)), c (300), d (300);

    AllocationScope scope;
    for (int round = 0; round < 40; ++round)
    {
        // Even rounds change parameter 0 and odd rounds parameter 1, so the two crossfaded entries
        // take turns.
        crossfader.setParameter (round % 2, static_cast<float> (round)); // crossfaded
        crossfader.setParameter (2, 1.0f + round * 0.01f);               // both copies
        for (int n : { 1, 17, 64, 300 })                                 // 300: beyond the scratch, in pieces
        {
            crossfader.process (a.data(), c.data(), n);
            crossfader.process (a.data(), a.data(), d.data(), n);
            crossfader.process (a.data(), b.data(), c.data(), d.data(), n);
        }
    }
    // Still inside the scope, so the reset is measured too.
    crossfader.resetMemory();
    return scope.count();
}

// Computes out = in * parameter 0 + parameter 1. The using declarations keep the base's other
// overloads of the two hooks visible, which the overrides would otherwise hide.
class Copy : public Vantor::ProgrammableSpecializedAudioProcessor<float>
{
public:
    Copy() : Vantor::ProgrammableSpecializedAudioProcessor<float> (2, 2, 44100.0f, "Copy", 2)
    {
        registerParameter (0, "Gain", 0.5f, Vantor::Range<float>{});
        registerParameter (1, "Position", 0.5f, Vantor::Range<float>{});
    }

protected:
    using Vantor::ProgrammableSpecializedAudioProcessor<float>::onProcessMono;
    using Vantor::ProgrammableSpecializedAudioProcessor<float>::onProcessStereo;
    void onProcessMono (float* in, float* out, int n) override
    {
        for (int i = 0; i < n; ++i)
            out[i] = in[i] * getParameterValue (0) + getParameterValue (1);
    }
    // The left channel is finished before the right one is read, so outL must not overlap inR;
    // each channel may be processed in place.
    void onProcessStereo (float* inL, float* inR, float* outL, float* outR, int n) override
    {
        onProcessMono (inL, outL, n);
        onProcessMono (inR, outR, n);
    }
};
} // namespace

TEST (CrossfadeAllocation, ProcessorCrossfaderIdleAndFadingAllocatesNothing)
{
    EXPECT_EQ (allocationsOfProcessorCrossfader<float>(), 0u);
    EXPECT_EQ (allocationsOfProcessorCrossfader<double>(), 0u);
}

TEST (CrossfadeAllocation, SpecializedAudioProcessorCrossfaderAllocatesNothing)
{
    Vantor::SpecializedAudioProcessorCrossfader<float> crossfader (new Copy(), new Copy(), 2.0f, Vantor::linearScale);
    crossfader.addCrossfadedParameter (1);
    crossfader.setBlockSize (64);
    std::vector<float> a (300, 0.5f), b (300, 0.25f), c (300), d (300);
    // Double buffers for the processMono call below, which hands them to a crossfader of float
    // processors.
    std::vector<double> da (300, 0.5), dd (300);

    AllocationScope scope;
    for (int round = 0; round < 40; ++round)
    {
        // Cycles through 0, 0.25 and 0.5, so each round asks for a value different from the one
        // before.
        crossfader.setParameterValue (1, round % 3 * 0.25f); // crossfaded
        crossfader.setParameterValue (0, round * 0.02f);     // both copies
        for (int n : { 1, 17, 64, 300 })
        {
            crossfader.processMono (a.data(), c.data(), n);
            crossfader.processMonoToStereo (a.data(), c.data(), d.data(), n);
            crossfader.processMonoToDualMono (a.data(), a.data(), d.data(), n);
            crossfader.processStereo (a.data(), b.data(), c.data(), d.data(), n);
            crossfader.processStereoToDualMono (a.data(), b.data(), a.data(), b.data(), n);
            crossfader.processMono (da.data(), dd.data(), n);
        }
    }
    crossfader.resetMemory();
    EXPECT_EQ (scope.count(), 0u);
}

TEST (CrossfadeAllocation, SplitterMergerInternalAndSoloAllocateNothing)
{
    tessivar::test::AffineBranch branch0 (2.0f, 0.0f, 0.0f), branch1 (0.5f, 1.0f, 0.0f);
    Vantor::SpecializedAudioProcessorSplitterMerger<float, 2> splitter (2, 2, 44100.0f);
    // The splitter is given addresses of local objects; they are declared before it and so are
    // destroyed after it.
    splitter.setBranchProcessor (0, &branch0);
    splitter.setBranchProcessor (1, &branch1);
    splitter.setBlockSize (256);
    branch0.events.reserve (16); // the branches' own record of the reset
    branch1.events.reserve (16);
    std::vector<float> a (300, 0.5f), b (300, 0.25f), c (300), d (300);

    AllocationScope scope;
    // The pairs go from both branches active to branch 0 alone, to none, to branch 1 alone and
    // back to both, so each change of selection happens inside the scope.
    const float weights[][2] = { { 0.5f, 0.5f }, { 1.0f, 0.0f }, { 0.0f, 0.0f }, { 0.0f, 0.7f }, { 0.2f, 0.9f } };
    for (const auto& w : weights)
    {
        splitter.setBranchWeight (0, w[0]);
        splitter.setBranchWeight (1, w[1]);
        for (int n : { 1, 17, 256, 300 })
        {
            splitter.processMono (a.data(), c.data(), n);
            splitter.processMonoToStereo (a.data(), c.data(), d.data(), n);
            splitter.processMonoToDualMono (a.data(), a.data(), d.data(), n);
            splitter.processStereo (a.data(), b.data(), c.data(), d.data(), n);
            splitter.processStereoToDualMono (a.data(), b.data(), a.data(), b.data(), n);
        }
    }
    splitter.resetMemory();
    EXPECT_EQ (scope.count(), 0u);
}

} // namespace CrossfadeAllocationTestFile
