/*
 * Checks the wrappers that own a lite model and pass the sample rate, parameters, resets and mono
 * blocks on to it. The fake models count their hook calls and live instances, so a test makes a
 * call on the wrapper, reaches the model through getModel and compares the counters. Bypass is
 * judged by the samples: the fake head doubles its input, so a copied block and a processed one
 * cannot be confused. The alive counters are static and shared by the tests, which is why wrappers
 * are destroyed before a count of 0 is expected.
 */
#include "models/LiteModelWrapper.h"

#include "AllocationCounter.h"
#include "FakeLiteModels.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <stdexcept>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace LiteModelWrapperTestFile
{

using tessivar::test::FakeAlignedAmp;
using tessivar::test::FakeLiteModel;
using tessivar::test::ThrowingLiteModel;

namespace
{
// Named wrappers, declared the way the application declares its wrappers.
using FakeHead = Vantor::LiteModelWrapper<FakeLiteModel<5>, 5>;
using FakeAlignedHead = Vantor::AlignedLiteModelWrapper<FakeAlignedAmp, 26>;

// A wrapper with more records than its model has.
using WiderWrapper = Vantor::LiteModelWrapper<FakeLiteModel<3>, 5>;

// No sample is zero, so doubling changes every one of them, and all are exact binary fractions, so
// the doubled values can be compared with == and no tolerance.
const std::vector<double> ramp{ 0.5, -1.0, 0.25, 2.0 };

/** processMono over the ramp: true when the output is the input, false when it is twice the input. */
bool copies (AudioProcessorLite<double>& wrapper)
{
    // The fill value -99 is neither a ramp sample nor twice one, so a sample that processMono
    // leaves unwritten fails the comparison.
    std::vector<double> out (ramp.size(), -99.0);
    auto in = ramp;
    wrapper.processMono (in.data(), out.data(), static_cast<int> (in.size()));
    if (out == ramp)
        return true;
    // An output that is neither a copy nor doubled also ends in false, but it has then already
    // recorded a failure for each wrong sample.
    for (size_t i = 0; i < ramp.size(); ++i)
        EXPECT_EQ (out[i], 2.0 * ramp[i]) << i;
    return false;
}
} // namespace

TEST (LiteModelWrapper, BuildsItsModelAndKeepsItsOwnRecordsBlank)
{
    {
        // The inner scope destroys the wrapper before the live count is checked again below.
        FakeHead wrapper (48000.0f);
        EXPECT_EQ (FakeLiteModel<5>::alive.load(), 1);
        EXPECT_EQ (wrapper.getSampleRate(), 48000.0f);
        EXPECT_EQ (wrapper.getNumParameters(), 5);
        EXPECT_EQ (FakeHead::numParameters, 5);

        const auto& model = wrapper.getModel();
        EXPECT_EQ (model.getSampleRate(), 48000.0f);
        EXPECT_EQ (model.rateCalls.load(), 0) << "the model is built for the rate";
        // The model applied each of its records once, in index order, while it was built.
        ASSERT_EQ (model.parameterCalls.load(), 5);
        // The fake's records default to 1.0 for index 0 and 0.25 for the others, and the calls
        // arrive in that order. The wrapper's own records take nothing over from the model: their
        // index stays -1, their name null and their value 0.5.
        for (int i = 0; i < 5; ++i)
        {
            EXPECT_EQ (model.changedIndices[i], i);
            EXPECT_EQ (model.changedValues[i], i == 0 ? 1.0f : 0.25f);
            EXPECT_EQ (model.getParameterRecord (i)->index, i);
            const auto* own = wrapper.getParameterRecord (i);
            EXPECT_EQ (own->index, -1);
            EXPECT_EQ (own->name, nullptr);
            EXPECT_EQ (own->value.load(), 0.5f);
            EXPECT_EQ (own->defaultValue, 0.5f);
        }
        EXPECT_STREQ (model.getParameterRecord (0)->name, "Status");
    }
    EXPECT_EQ (FakeLiteModel<5>::alive.load(), 0) << "the wrapper deletes its model";
}

TEST (LiteModelWrapper, ForwardsRateParametersAndResetsAtOnce)
{
    FakeHead wrapper (44100.0f);
    auto& model = wrapper.getModel();
    // Construction already made parameter calls, so the later counts are taken relative to this
    // number.
    const int built = model.parameterCalls.load();

    // The same rate is sent twice on purpose: the wrapper forwards it without comparing it with
    // the current rate, so the model counts two calls.
    wrapper.setSampleRate (96000.0f);
    wrapper.setSampleRate (96000.0f);
    EXPECT_EQ (model.rateCalls.load(), 2);
    EXPECT_EQ (model.lastRate.load(), 96000.0f);
    EXPECT_EQ (model.getSampleRate(), 96000.0f);

    wrapper.setParameterValue (3, 0.875f);
    EXPECT_EQ (model.parameterCalls.load(), built + 1);
    EXPECT_EQ (model.lastIndex.load(), 3);
    EXPECT_EQ (model.lastValue.load(), 0.875f);
    EXPECT_EQ (model.getParameterValue (3), 0.875f);
    // Setting a parameter writes only the value of the wrapper's record; index, name and default
    // stay blank.
    const auto* own = wrapper.getParameterRecord (3);
    EXPECT_EQ (own->value.load(), 0.875f) << "the wrapper's record takes the value";
    EXPECT_EQ (own->index, -1);
    EXPECT_EQ (own->name, nullptr);
    EXPECT_EQ (own->defaultValue, 0.5f);

    // NaN is neither rejected nor clamped on its way to the model. It compares unequal to itself,
    // hence the isnan checks.
    wrapper.setParameterValue (4, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (model.lastIndex.load(), 4);
    EXPECT_TRUE (std::isnan (model.lastValue.load()));
    EXPECT_TRUE (std::isnan (model.getParameterValue (4)));

    // The valid indices are 0 to 4, so -1 and 5 are the nearest misses, and the two extremes catch
    // index arithmetic that would overflow. The count stays at built + 2, from indices 3 and 4
    // above.
    for (int index : { -1, 5, INT_MIN, INT_MAX })
        wrapper.setParameterValue (index, 0.1f);
    EXPECT_EQ (model.parameterCalls.load(), built + 2) << "out-of-range indices reach no hook";
    EXPECT_EQ (model.getParameterValue (0), 1.0f);

    wrapper.resetMemory();
    EXPECT_EQ (model.resetCalls.load(), 1);

    wrapper.setBlockSize (1024);
    EXPECT_EQ (wrapper.getBlockSize(), 1024);
    EXPECT_EQ (model.blockSizeCalls.load(), 0) << "block sizes stay with the wrapper";
    EXPECT_EQ (model.getBlockSize(), 0);
}

TEST (LiteModelWrapper, ForwardsOnlyTheIndicesOfTheModel)
{
    // The wrapper has five records and its model three. Index 4 is therefore stored in the wrapper
    // without a model call, while index 2, the model's last, gets through.
    WiderWrapper wrapper (44100.0f);
    auto& model = wrapper.getModel();
    const int built = model.parameterCalls.load();
    wrapper.setParameterValue (4, 0.3f);
    wrapper.setParameterValue (3, 0.3f);
    EXPECT_EQ (model.parameterCalls.load(), built);
    EXPECT_EQ (wrapper.getParameterValue (4), 0.3f);
    wrapper.setParameterValue (2, 0.3f);
    EXPECT_EQ (model.parameterCalls.load(), built + 1);
}

// "Status" bypasses inside the model; a master mode of 11 bypasses the wrapper without calling the model.
TEST (LiteModelWrapper, StatusAndMasterModeBypass)
{
    FakeHead wrapper (44100.0f);
    auto& model = wrapper.getModel();
    EXPECT_FALSE (copies (wrapper));

    // master selects which switch receives value: the master mode or "Status". The other two
    // fields are the expected output and whether the model's process hook runs.
    struct Step
    {
        bool master;
        float value;
        bool copies, modelRuns;
    };
    // "Status" processes from 0.5 upwards, 0.49 still copies. The two switches are independent:
    // after the master bypass of step 3, "Status" drops to 0.2 in step 4, so returning the master
    // to 10 in step 5 still copies. In step 8 "Status" is 1.0 and the same return to 10 brings
    // processing back.
    const Step steps[] = {
        { false, 0.49f, true, false }, { false, 0.49f, true, false }, { false, 0.5f, false, true },
        { true, 11.0f, true, false },  { false, 0.2f, true, false },  { true, 10.0f, true, false },
        { false, 1.0f, false, true },  { true, 11.0f, true, false },  { true, 10.0f, false, true },
    };
    int number = 0;
    for (const Step& step : steps)
    {
        SCOPED_TRACE ("step " + std::to_string (number++));
        if (step.master)
            wrapper.setMasterProcessingMode (static_cast<int> (step.value));
        else
            wrapper.setParameterValue (0, step.value);
        const int before = model.processCalls.load();
        EXPECT_EQ (copies (wrapper), step.copies);
        EXPECT_EQ (model.processCalls.load() - before, step.modelRuns ? 1 : 0);
        // The model's mode follows "Status" alone. In step 3 the master mode is 11 while "Status"
        // is 0.5, and the model still reports 10.
        EXPECT_EQ (model.getProcessingMode(), wrapper.getParameterValue (0) >= 0.5f ? 10 : 11);
    }
    EXPECT_EQ (wrapper.getProcessingMode(), 10) << "the wrapper's own mode stays 10";

    // The master copy works in place.
    wrapper.setMasterProcessingMode (11);
    // "Status" is still 1.0 from step 6, so without the master bypass this block would come back
    // doubled.
    auto block = ramp;
    wrapper.processMono (block.data(), block.data(), static_cast<int> (block.size()));
    EXPECT_EQ (block, ramp);
}

TEST (LiteModelWrapper, MonoToStereoAndStereoLeaveTheOutputsUntouched)
{
    FakeHead wrapper (44100.0f);
    auto left = ramp, right = ramp;
    // The fill value -7 shows that these two calls neither render nor clear: zeros in the outputs
    // would fail as well.
    std::vector<double> outLeft (4, -7.0), outRight (4, -7.0);
    wrapper.processMonoToStereo (left.data(), outLeft.data(), outRight.data(), 4);
    wrapper.processStereo (left.data(), right.data(), outLeft.data(), outRight.data(), 4);
    EXPECT_EQ (outLeft, std::vector<double> (4, -7.0));
    EXPECT_EQ (outRight, std::vector<double> (4, -7.0));
    EXPECT_EQ (wrapper.getModel().processCalls.load(), 0);
}

TEST (LiteModelWrapper, AlignedModelLivesInZeroedAlignedStorage)
{
    {
        FakeAlignedHead wrapper (44100.0f);
        EXPECT_EQ (FakeAlignedAmp::alive.load(), 1);
        const auto& model = wrapper.getModel();
        EXPECT_EQ (reinterpret_cast<std::uintptr_t> (&model) % 32, 0u);
        EXPECT_TRUE (model.storageWasZero);
        EXPECT_EQ (model.getNumParameters(), 26);

        // Head: × 3, × 5, × 0.001.
        std::vector<double> in{ 1.0, -2.0 }, out (2);
        // The gains multiply to 0.015, so 1.0 gives 0.015 and -2.0 gives -0.03. The factor 0.001
        // has no exact binary form, hence the comparison within a few rounding steps.
        wrapper.processMono (in.data(), out.data(), 2);
        EXPECT_DOUBLE_EQ (out[0], 0.015);
        EXPECT_DOUBLE_EQ (out[1], -0.03);
    }
    // Released through the model's own deleting destructor (a mismatched release is an AddressSanitizer error).
    EXPECT_EQ (FakeAlignedAmp::alive.load(), 0);
}

TEST (LiteModelWrapper, FailedConstructionPassesTheFailureOnAndLeaksNothing)
{
    using ThrowingWrapper = Vantor::LiteModelWrapper<ThrowingLiteModel, 4>;
    EXPECT_THROW (ThrowingWrapper wrapper (44100.0f), std::runtime_error);

    // The wrapper's records, the model's storage, the model's records: whichever allocation fails, bad_alloc passes
    // on and whatever was built is released (the leak checker of the sanitizer build sees the rest).
    for (std::size_t failing = 1; failing <= 3; ++failing)
    {
        SCOPED_TRACE (failing);
        // Makes the allocation with this number fail. It is set up after the trace, so the trace's
        // own allocations come before the counting. hasFailed then proves that construction really
        // got as far as that allocation.
        tessivar::test::AllocationFailureScope failure (failing);
        EXPECT_THROW (FakeAlignedHead wrapper (44100.0f), std::bad_alloc);
        EXPECT_TRUE (failure.hasFailed());
    }
    EXPECT_EQ (FakeAlignedAmp::alive.load(), 0);
}

TEST (LiteModelWrapper, ProcessingParametersAndModesDoNotAllocate)
{
    FakeHead wrapper (44100.0f);
    FakeAlignedHead aligned (44100.0f);
    std::vector<double> in (512, 0.5), out (512), left (512), right (512);
    // Counting starts once the wrappers and buffers exist, so just the calls in the loop are
    // measured.
    tessivar::test::AllocationScope scope;
    for (int round = 0; round < 6; ++round)
    {
        for (AudioProcessorLite<double>* w : { static_cast<AudioProcessorLite<double>*> (&wrapper),
                                               static_cast<AudioProcessorLite<double>*> (&aligned) })
        {
            // For the fake head, round 0 sets "Status" to 0.2, so rounds 0 to 4 copy, and round 5
            // returns to index 0 with 0.8 and processes. Round 3 adds the master bypass, so the
            // different paths run under the counter.
            w->setParameterValue (round % 5, round % 2 == 0 ? 0.2f : 0.8f);
            w->setMasterProcessingMode (round == 3 ? 11 : 10);
            w->processMono (in.data(), out.data(), 512);
            w->processMono (out.data(), out.data(), 512);
            w->processMonoToStereo (in.data(), left.data(), right.data(), 512);
            w->processStereo (in.data(), in.data(), left.data(), right.data(), 512);
            w->resetMemory();
        }
    }
    EXPECT_EQ (scope.count(), 0u);
}

} // namespace LiteModelWrapperTestFile
