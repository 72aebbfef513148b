/*
 * Checks a processor that is also a programmable component, using a small gain stage in float and
 * in double. Setting a parameter leads to onParameterValueChange, which updates the gain or the
 * processing mode, and the next processed block shows the effect. The tests cover deletion through
 * either base class, the path from parameter to signal, and the absence of heap allocations while
 * both are in use. A global count of live objects supports the deletion test.
 */
#include "vantor_audio/processors/ProgrammableSpecializedAudioProcessor.h"
#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace ProgrammableSpecializedAudioProcessorTestFile
{

using Vantor::AudioProcessor;
using Vantor::ProgrammableComponent;
using Vantor::ProgrammableSpecializedAudioProcessor;
using Vantor::Range;
using Vantor::String;

namespace
{
// Raised by the constructor and lowered by the destructor of GainProcessor. After a delete, 0
// means the destructor ran once; 1 would mean it was skipped and -1 that it ran twice.
int liveProcessors = 0;

/** A gain stage whose "Gain" parameter sets the factor of its own sample type. */
template <typename T>
class GainProcessor : public ProgrammableSpecializedAudioProcessor<T>
{
public:
    GainProcessor() : ProgrammableSpecializedAudioProcessor<T> (2, 2, 48000.0f, "Gain Stage", 2)
    {
        ++liveProcessors;
        // The default 0.5 is normalized: in the linear range from 0 to 4 it stands for a gain of
        // 2.
        this->registerParameter (0, "Gain", 0.5f,
                                 Range<float>{ 0.0f, 4.0f, Vantor::linearScale, 0.0f, 0.0f, true, true });
        this->registerParameter (1, "Status", 1.0f, Range<float>{});
        this->setCurrentParametersAsDefaultValue();
        // The gain must have left its initial 0 by the end of construction. Callbacks made from
        // this body reach the override below, because the object is already a GainProcessor here
        // and its members are initialized.
        this->reloadProgram();
    }

    ~GainProcessor() override { --liveProcessors; }

    // The value passed in is ignored and read back instead: in range units for the gain,
    // normalized for the status, where 0.5 and above means on.
    void onParameterValueChange (int index, float) override
    {
        if (index == 0)
            gain = static_cast<T> (this->getParameterValueInRange (0));
        else if (index == 1)
            this->setProcessingMode (this->getParameterValue (1) >= 0.5f ? AudioProcessor::ProcessingMode::Normal
                                                                         : AudioProcessor::ProcessingMode::Bypass);
    }

    // The one processing handler overridden here, which is why the tests select the stereo routing
    // before they process.
    void onProcessStereo (T* inL, T* inR, T* outL, T* outR, int n) override
    {
        for (int i = 0; i < n; ++i)
        {
            outL[i] = inL[i] * gain;
            outR[i] = inR[i] * gain;
        }
    }

    T gain = T (0);
};

template <typename T>
class ProgrammableProcessorTyped : public ::testing::Test
{
};
using SampleTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE (ProgrammableProcessorTyped, SampleTypes);

TYPED_TEST (ProgrammableProcessorTyped, DestroyedThroughEitherBaseFreesTheWholeObjectOnce)
{
    {
        AudioProcessor* processor = new GainProcessor<TypeParam>();
        processor->setBlockSize (100);
        EXPECT_EQ (liveProcessors, 1);
        delete processor;
        EXPECT_EQ (liveProcessors, 0);
    }
    {
        auto* processor = new GainProcessor<TypeParam>();
        processor->setBlockSize (64);
        ProgrammableComponent* component = processor;
        // The two bases lie at different addresses, so the delete below starts from a pointer that
        // is not the one to the AudioProcessor part. It needs a virtual destructor in this base as
        // well to reach the whole object.
        EXPECT_NE (static_cast<void*> (component), static_cast<void*> (static_cast<AudioProcessor*> (processor)));
        delete component;
        EXPECT_EQ (liveProcessors, 0);
    }
}

TYPED_TEST (ProgrammableProcessorTyped, ParametersDriveTheSignalPathInBothSampleTypes)
{
    GainProcessor<TypeParam> processor;
    processor.setBlockSize (16);
    processor.setRoutingMode (AudioProcessor::RoutingMode::Stereo);
    EXPECT_EQ (processor.getName().toStdString(), "Gain Stage");
    EXPECT_FLOAT_EQ (static_cast<float> (processor.gain), 2.0f);

    // 3 in the range from 0 to 4 is 0.75 normalized; the blocks below are then scaled by 3, so 0.5
    // becomes 1.5.
    ASSERT_TRUE (processor.setParameterValueInRange (0, 3.0f));
    EXPECT_FLOAT_EQ (processor.getParameterValue (0), 0.75f);

    std::vector<float> left (16, 0.5f), right (16, -0.25f), outLeft (16), outRight (16);
    processor.processStereo (left.data(), right.data(), outLeft.data(), outRight.data(), 16);
    EXPECT_FLOAT_EQ (outLeft[7], 1.5f);
    EXPECT_FLOAT_EQ (outRight[7], -0.75f);

    // One of the two calls uses a sample type other than the processor's own. 0.5, 3 and 1.5 are
    // exact in float too, so the result can be compared as a double.
    std::vector<double> leftD (16, 0.5), rightD (16, 0.25), outLeftD (16), outRightD (16);
    processor.processStereo (leftD.data(), rightD.data(), outLeftD.data(), outRightD.data(), 16);
    EXPECT_DOUBLE_EQ (outLeftD[3], 1.5);

    // "Status" off puts the module in bypass; turning it back on restores normal processing.
    processor.setParameterValue (1, 0.0f);
    processor.processStereo (left.data(), right.data(), outLeft.data(), outRight.data(), 16);
    EXPECT_EQ (outLeft[0], 0.5f);
    // The reset brings back the gain as well: the output is 0.5 * 2 = 1, not the 1.5 of the gain
    // set above.
    processor.resetToPrototypeProgram();
    EXPECT_FLOAT_EQ (processor.getParameterValue (1), 1.0f);
    processor.processStereo (left.data(), right.data(), outLeft.data(), outRight.data(), 16);
    EXPECT_FLOAT_EQ (outLeft[0], 1.0f);
}

TYPED_TEST (ProgrammableProcessorTyped, ParameterChangesAndProcessingAllocateNothing)
{
    GainProcessor<TypeParam> processor;
    processor.setBlockSize (32);
    processor.setRoutingMode (AudioProcessor::RoutingMode::Stereo);
    std::vector<float> left (32, 0.1f), right (32, 0.2f), outLeft (32), outRight (32);
    std::vector<double> leftD (32, 0.1), rightD (32, 0.2), outLeftD (32), outRightD (32);

    tessivar::test::AllocationScope scope;
    for (int step = 0; step <= 20; ++step)
    {
        processor.setParameterValue (0, static_cast<float> (step) / 20.0f);
        // The status is off at steps 0, 5, 10, 15 and 20, so the mode switches between blocks
        // while the gain climbs from 0 to 4 in steps of 0.2.
        processor.setParameterValue (1, step % 5 == 0 ? 0.0f : 1.0f);
        processor.refreshParameterValue (0, false, true);
        processor.processStereo (left.data(), right.data(), outLeft.data(), outRight.data(), 32);
        processor.processStereo (leftD.data(), rightD.data(), outLeftD.data(), outRightD.data(), 32);
    }
    EXPECT_EQ (scope.count(), 0u);
}
} // namespace

} // namespace ProgrammableSpecializedAudioProcessorTestFile
