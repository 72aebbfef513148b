#include "models/NamespacedVantorFilteredLongPlateReverb.h"

#include "AllocationCounter.h"
#include "StereoProcessingThread.h"
#include "StereoProcessorRuns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace FilteredLongPlateReverbThreadsTestFile
{

using Vantor::FilteredLongPlateReverb;
using P = FilteredLongPlateReverb::Parameter;
using namespace tessivar::test;

std::unique_ptr<FilteredLongPlateReverb> makePlate()
{
    auto reverb = std::make_unique<FilteredLongPlateReverb> ("Long Plate Reverb", 44100.0f);
    reverb->setSampleRate (44100.0f);
    reverb->setBlockSize (512);
    reverb->setParameterValue (P::decay, 0.6f);
    return reverb;
}

// The message thread sweeps the wet filters and the pre-delays' modulation while the audio thread processes: the
// audio thread takes the settings up at its block starts without allocating, locking or calling the system, and once
// both have stopped (and the memory is cleared) the reverb sounds exactly like a fresh one set to the final values.
TEST (FilteredLongPlateReverbThreads, FilterAndPreModulationSweepsReachTheAudioThread)
{
    const int swept[] = { P::hpfFrequency, P::lpfFrequency, P::preModulationRate, P::preModulationDepth };
    auto reverb = makePlate();
    StereoProcessingThread audio (*reverb, 128,
                                  [] (int block, std::vector<double>& left, std::vector<double>& right)
                                  {
                                      for (size_t i = 0; i < left.size(); ++i)
                                      {
                                          left[i] = 0.2 * std::sin (0.07 * double (block * 128 + int (i)));
                                          right[i] = -left[i];
                                      }
                                  });
    std::mt19937 engine (31);
    std::uniform_real_distribution<float> value (0.0f, 1.0f);
    for (int change = 0; change < 4000; ++change)
        reverb->setParameterValue (swept[change % 4], value (engine));
    const RealtimeCounts audioCounts = audio.finish();
    EXPECT_TRUE (audioCounts.isClean()) << audioCounts;

    auto fresh = makePlate();
    for (int index : swept)
        fresh->setParameterValue (index, reverb->getParameterValue (index));
    for (int index : { 1, 3 })
        EXPECT_EQ (reverb->getFilter (index).b0, fresh->getFilter (index).b0) << index;

    reverb->resetMemory();
    std::vector<double> left (3000), right (3000);
    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = 0.3 * std::cos (0.05 * double (i)) + (i % 101 == 0 ? 0.5 : 0.0);
        right[i] = 0.3 * std::sin (0.02 * double (i));
    }
    const auto out = run (*reverb, Route::stereo, left, right, 128);
    const auto expected = run (*fresh, Route::stereo, left, right, 128);
    EXPECT_EQ (out.left, expected.left);
    EXPECT_EQ (out.right, expected.right);

    // The final settings are heard: a reverb left at the defaults sounds different.
    EXPECT_NE (run (*makePlate(), Route::stereo, left, right, 128).left, expected.left);
}

} // namespace FilteredLongPlateReverbThreadsTestFile
