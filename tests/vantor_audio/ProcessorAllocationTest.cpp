/*
 * Runs processors through their block calls, mode switches and routings inside a counting scope
 * and expects no heap allocation at all. One templated sweep serves three processor types; it sets
 * up the processor and its buffers first, so only the work that follows is counted. Sample values
 * are not checked.
 */
#include "AllocationCounter.h"
#include "TestProcessors.h"

#include <gtest/gtest.h>

#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace ProcessorAllocationTestFile
{

using Mode = Vantor::AudioProcessor::ProcessingMode;
using Routing = Vantor::AudioProcessor::RoutingMode;

namespace
{
/** Every entry point of both sample types, in every mode and routing, with the transitions
    running out and mode switches between the blocks. */
template <typename Processor>
size_t allocationsOfAFullSweep (Processor& p)
{
    p.recording = false;
    p.setBlockSize (64);
    p.offset = 0.125;
    p.setTemporaryProcessingModeSettings (1.0f, Mode::Normal, true);

    std::vector<float> f0 (300, 0.5f), f1 (300, 0.25f), f2 (300), f3 (300);
    std::vector<double> d0 (300, 0.5), d1 (300, 0.25), d2 (300), d3 (300);
    float* fIn[] = { f0.data(), f1.data() };
    float* fOut[] = { f2.data(), f3.data() };
    double* dIn[] = { d0.data(), d1.data() };
    double* dOut[] = { d2.data(), d3.data() };

    // Counting starts only here, since the vectors above allocate and setBlockSize is free to.
    tessivar::test::AllocationScope scope;
    for (int master : { Mode::Normal, Mode::Bypass, Mode::TemporaryTail })
    {
        p.setMasterProcessingMode (static_cast<Mode::Value> (master), true);
        // Stepping through the modes as integers relies on their values being contiguous from
        // Normal to TemporaryTail.
        for (int mode = Mode::Normal; mode <= Mode::TemporaryTail; ++mode)
        {
            // The 9 lies outside the run from 0 to 4 and covers a routing value that does not
            // follow on from the others.
            for (int routing : { 0, 1, 2, 3, 4, 9 })
            {
                p.setProcessingMode (static_cast<Mode::Value> (mode));
                p.setRoutingMode (static_cast<Routing::Value> (routing));
                // Lengths below, at and above the block size of 64; 300 makes four full chunks and
                // a rest of 44.
                for (int n : { 1, 17, 64, 300 })
                {
                    p.processMultichannel (fIn, fOut, 2, 2, n);
                    p.processMultichannel (dIn, dOut, 2, 2, n);
                    p.processMono (f0.data(), f2.data(), n);
                    p.processMono (d0.data(), d2.data(), n);
                    p.processMonoToDualMono (f0.data(), f2.data(), f3.data(), n);
                    p.processMonoToDualMono (d0.data(), d2.data(), d3.data(), n);
                    // The input buffer doubles as an output here, and in processStereoToDualMono
                    // both do, so processing in place is swept too.
                    p.processMonoToStereo (f0.data(), f0.data(), f3.data(), n);
                    p.processMonoToStereo (d0.data(), d0.data(), d3.data(), n);
                    p.processStereo (f0.data(), f1.data(), f2.data(), f3.data(), n);
                    p.processStereo (d0.data(), d1.data(), d2.data(), d3.data(), n);
                    p.processStereoToDualMono (f0.data(), f1.data(), f0.data(), f1.data(), n);
                    p.processStereoToDualMono (d0.data(), d1.data(), d0.data(), d1.data(), n);
                }
            }
        }
    }
    p.setBpm (100.0f);
    p.refreshProcessingMode();
    p.resetMemory();
    // Read before the vectors are destroyed at the end of the function.
    return scope.count();
}
} // namespace

TEST (ProcessorAllocation, ProcessPathsAndModeSwitchesAllocateNothing)
{
    tessivar::test::NativeProcessor native (2, 2, 44100.0f);
    EXPECT_EQ (allocationsOfAFullSweep (native), 0u);

    // The sweep passes float and double buffers to each processor, so with either template
    // argument one of the two differs from it.
    tessivar::test::ConvertingProcessor<float> floats (2, 2, 44100.0f);
    EXPECT_EQ (allocationsOfAFullSweep (floats), 0u);

    tessivar::test::ConvertingProcessor<double> doubles (2, 2, 44100.0f);
    EXPECT_EQ (allocationsOfAFullSweep (doubles), 0u);
}

} // namespace ProcessorAllocationTestFile
