/*
 * Drives a test application through the calls an audio host makes and checks its answers, its
 * hooks and its effect on the audio buffer. The hooks append text to a log that the tests compare,
 * and the block tests look at the buffer from inside the processing callback. One test runs a
 * MIDI-bound application on a thread of its own and counts what that thread asks of the system.
 * The standalone play head is a single shared object, so a test that changes its tempo sets it
 * back to 120 before it ends.
 */
#include "TestApplications.h"

#include "AllocationCounter.h"
#include "TestSupport.h"
#include "vantor_audio/juce_ext/StandaloneBasicAudioPlayHead.h"

#include <gtest/gtest.h>

#include <thread>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

// Everything below is local to this file (the test executables are built in batches).
namespace AudioApplicationHostTestFile
{

using namespace bridge_test;

namespace
{
// Built anew for each test, so every test starts with an empty log and the default play
// configuration.
struct AudioApplicationHost : JuceTest
{
    TestApplication application;

    /** A buffer whose every sample is 1. */
    static juce::AudioBuffer<float> onesBuffer (int channels, int samples)
    {
        // JUCE leaves the samples of a new buffer undefined, hence the fill below.
        juce::AudioBuffer<float> buffer (channels, samples);
        for (int c = 0; c < channels; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 1.0f, samples);
        return buffer;
    }
};

/** The flush-to-zero and denormals-are-zero bits of the SSE control register. */
bool denormalsAreOff()
{
#if defined(__SSE__)
    // Comparing with the whole mask requires both bits; a plain non-zero test would pass with one.
    // The register belongs to the calling thread, so call this on the thread that runs the block.
    return (_mm_getcsr() & 0x8040) == 0x8040;
#else
    return true;
#endif
}
} // namespace

TEST_F (AudioApplicationHost, TheHostSeesOneProgramAndTheProductName)
{
    EXPECT_EQ (application.getName(), "Tessivar");
    EXPECT_TRUE (application.acceptsMidi());
    EXPECT_FALSE (application.producesMidi());
    EXPECT_EQ (application.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (application.getNumPrograms(), 1);
    EXPECT_EQ (application.getCurrentProgram(), 0);
    // Indices 1 and 7 lie beyond the one reported program and still have to give the same name.
    for (int index : { 0, 1, 7 })
        EXPECT_EQ (application.getProgramName (index), "Default");

    // Neither of the two calls below moves the current program or reaches a hook, although index 2
    // is not the current one.
    juce::AudioProcessor& host = application;
    host.setCurrentProgram (2);
    host.changeProgramName (0, "Renamed");
    EXPECT_EQ (application.currentProgramName(), String ("User Preset 1"));
    EXPECT_TRUE (application.log.empty());
}

TEST_F (AudioApplicationHost, PrepareAndReleaseCallTheHooks)
{
    application.prepareToPlay (48000.0, 256);
    application.releaseResources();
    application.resetMemory();
    // One prepareToPlay() gives two entries, the rate before the block size. Comparing the whole
    // vector pins the order and rules out extra calls.
    EXPECT_EQ (application.log, (std::vector<std::string>{ "rate 48000", "block 256", "release", "memory reset" }));
}

TEST_F (AudioApplicationHost, SurplusOutputChannelsAreClearedBeforeTheBlockRuns)
{
    juce::MidiBuffer midi;

    // With one input and two outputs, channel 1 has no input of its own. The ones left in it would
    // be heard if it were not cleared.
    application.setPlayConfigDetails (1, 2, 44100.0, 64);
    juce::AudioBuffer<float> monoIn = onesBuffer (2, 64);
    // A magnitude is never negative, so -1 cannot be mistaken for a result if the callback does
    // not run.
    float seenOnChannel1 = -1.0f;
    bool noDenormals = false;
    // The callback stays installed for the second block below and refers to locals of this test,
    // so no block may run after they are gone.
    application.onBlock = [&] (juce::AudioBuffer<float>& buffer)
    {
        seenOnChannel1 = buffer.getMagnitude (1, 0, buffer.getNumSamples());
        // Read inside the callback, because the mode matters while the block runs; a reading after
        // processBlock() would not show that.
        noDenormals = denormalsAreOff();
    };
    application.processBlock (monoIn, midi);
    EXPECT_EQ (seenOnChannel1, 0.0f);
    EXPECT_EQ (monoIn.getMagnitude (0, 0, 64), 1.0f);
    EXPECT_TRUE (noDenormals);

    // Now channel 1 is a real input and must arrive untouched, which catches code that clears it
    // regardless of the layout.
    application.setPlayConfigDetails (2, 2, 44100.0, 64);
    juce::AudioBuffer<float> stereo = onesBuffer (2, 64);
    application.processBlock (stereo, midi);
    EXPECT_EQ (seenOnChannel1, 1.0f);
    EXPECT_EQ (application.processedBlocks, 2);
}

// The block path as the application runs it: on a thread of its own, with MIDI dispatched to a
// bound parameter; nothing is allocated, freed, locked or called of the system there.
TEST_F (AudioApplicationHost, ProcessBlockAllocatesNothing)
{
    // Declared before the application, so it is destroyed after it and the path stays valid for
    // the application's whole life.
    tessivar::test::TemporaryFolder folder;
    MidiApplication midiApplication (folder.file ("GlobalMidiBindings.rlmb"));
    midiApplication.bind ("{ \"CC\" : [ { \"20\" : \"Input Level\", \"Min\" : 0, \"Max\" : 1 } ] }", false);
    midiApplication.setPlayConfigDetails (1, 2, 44100.0, 512);
    juce::AudioBuffer<float> buffer = onesBuffer (2, 512);
    juce::MidiBuffer midi = MidiApplication::midiOf ({ juce::MidiMessage::controllerEvent (1, 20, 64) });

    // Taken after construction and binding, so that only changes made by the blocks enter the
    // difference.
    const int changesBefore = midiApplication.parameterChanges.load();
    // Starts at ones, so the check below passes only if the thread has stored its own counts.
    tessivar::test::RealtimeCounts seen{ 1, 1, 1, 1 };
    std::thread audio (
        [&]
        {
            // Opened inside the thread, so that creating the thread is not counted.
            tessivar::test::RealtimeScope scope;
            // Every block carries the same controller value, and each one still counts as a
            // parameter change: ten blocks, ten changes.
            for (int i = 0; i < 10; ++i)
                midiApplication.processBlock (buffer, midi);
            seen = scope.counts();
        });
    // The join must come before the checks; it makes the write to seen visible here.
    audio.join();
    EXPECT_TRUE (seen.isClean()) << seen;
    EXPECT_EQ (midiApplication.parameterChanges.load() - changesBefore, 10);
    // Controller values 0 to 127 are spread over Min to Max, so 64 gives 64 / 127, about 0.504.
    EXPECT_FLOAT_EQ (midiApplication.getStoredParameterValue (inputLevel), 64.0f / 127.0f);
}

TEST_F (AudioApplicationHost, CustomEventsAreRefusedWithTheirName)
{
    const Result result = application.onCustomEventReceived (Vantor::Event ("Open Settings"));
    EXPECT_FALSE (result.isOk());
    EXPECT_EQ (result.getMessage(), String ("Unsupported eventOpen Settings"));
    // The code is 0 even though the event was refused, so callers must look at isOk() to notice
    // the failure.
    EXPECT_EQ (result.getCode(), 0);
}

TEST_F (AudioApplicationHost, SessionAndNonPersistentMetadataGoThroughTheirHooks)
{
    EXPECT_EQ (application.getSessionMetadataValue ("Tuner Reference").intValue(), 440);
    // An unknown key reads as a null value, not as an error.
    EXPECT_TRUE (application.getSessionMetadataValue ("Absent").isNull());
    EXPECT_TRUE (application.getNonPersistentMetadataValue ("Absent").isNull());

    // Makes the hook refuse this one key. The old value 440 must survive, and no change may be
    // announced.
    application.refusedSessionMetadata = "Tuner Reference";
    const Result refused = application.setSessionMetadataValue ("Tuner Reference", Variant (442));
    EXPECT_EQ (refused.getMessage(), String ("session refused"));
    EXPECT_EQ (application.getSessionMetadataValue ("Tuner Reference").intValue(), 440);
    EXPECT_TRUE (application.logged ("session changed").empty());

    EXPECT_TRUE (application.setSessionMetadataValue ("GUI Scale", Variant (1.5)).isOk());
    EXPECT_EQ (application.getSessionMetadataValue ("GUI Scale").doubleValue(), 1.5);
    EXPECT_EQ (application.logged ("session changed"), std::vector<std::string>{ "session changed GUI Scale" });

    application.registerNonPersistentMetadata ("Editor Open", Variant (false));
    EXPECT_TRUE (application.setNonPersistentMetadataValue ("Editor Open", Variant (true)).isOk());
    EXPECT_TRUE (application.getNonPersistentMetadataValue ("Editor Open").boolValue());
    const juce::MemoryBlock state = stateOf (application);
    // The state is read as zero-terminated text, so the search covers it up to the first zero
    // byte.
    EXPECT_EQ (std::string (static_cast<const char*> (state.getData())).find ("Editor Open"), std::string::npos);
}

TEST_F (AudioApplicationHost, MidiOperationsDoNothingWithoutAHandler)
{
    // Everything below depends on there being no handler, so the test stops here if there is one.
    ASSERT_EQ (application.getMidiLearnHandler(), nullptr);
    MidiLearnRequest request;
    request.type = 1;
    request.data.target = inputLevel;
    application.onMidiLearn (request);
    application.enableMidiLearn (0, inputLevel, 0.0f, 1.0f, Variant(), false, std::nullopt);
    application.disableMidiLearn();
    application.commitMidiLearn (juce::MidiMessage::controllerEvent (1, 20, 127), true);
    application.onMidiMessage (juce::MidiMessage::controllerEvent (1, 20, 127));
    application.onMidiMessage (juce::MidiMessage::programChange (1, 3));
    // Registering an empty pointer has to leave the application without a handler too.
    application.registerMidiLearnHandler (Vantor::AutoPointer<Vantor::MidiLearnHandler>());
    EXPECT_EQ (application.getMidiLearnHandler(), nullptr);
    // 0.1 is the starting value; a controller value of 127 would have moved it had the learn or
    // the message taken effect.
    EXPECT_FLOAT_EQ (application.hostParameter (inputLevel).getValue(), 0.1f);
    EXPECT_TRUE (application.log.empty());
}

TEST_F (AudioApplicationHost, PositionInfoComesFromThePlayHead)
{
    // All zero until a play head is asked.
    const auto& untouched = application.updateAndGetCurrentPositionInfo();
    EXPECT_EQ (untouched.bpm, 0.0);
    EXPECT_EQ (untouched.timeSigNumerator, 0);
    EXPECT_EQ (untouched.timeInSamples, 0);

    auto& playHead = Vantor::juce_ext::StandaloneBasicAudioPlayHead::getInstance();
    playHead.tempoBpm = 97.0;
    application.setPlayHead (&playHead);
    const auto& info = application.updateAndGetCurrentPositionInfo();
    // Both calls return the same object, so untouched now shows the new tempo as well. Copy the
    // struct to keep an older reading.
    EXPECT_EQ (&info, &untouched);
    EXPECT_EQ (info.bpm, 97.0);
    // The play head supplies a tempo only, so the remaining fields keep their false or zero
    // values.
    EXPECT_FALSE (info.isPlaying);
    EXPECT_FALSE (info.isRecording);
    EXPECT_FALSE (info.isLooping);
    EXPECT_EQ (info.timeInSamples, 0);
    EXPECT_EQ (info.ppqPosition, 0.0);

    // Restores the shared tempo for later tests, and also proves the point below: reading 97 and
    // not 120 shows that the detached play head was not asked.
    playHead.tempoBpm = 120.0;
    application.setPlayHead (nullptr);
    EXPECT_EQ (application.updateAndGetCurrentPositionInfo().bpm, 97.0); // unchanged without a play head
}

TEST (StandaloneBasicAudioPlayHead, ReportsTheTempoAndNothingElse)
{
    auto& playHead = Vantor::juce_ext::StandaloneBasicAudioPlayHead::getInstance();
    EXPECT_EQ (&playHead, &Vantor::juce_ext::StandaloneBasicAudioPlayHead::getInstance());
    // Holds only if earlier tests in the same process have put the tempo back.
    EXPECT_EQ (playHead.tempoBpm.load(), 120.0);

    const auto position = playHead.getPosition();
    ASSERT_TRUE (position.hasValue());
    EXPECT_EQ (*position->getBpm(), 120.0);
    // A missing value differs from zero: callers can tell that the play head does not know the
    // time.
    EXPECT_FALSE (position->getTimeInSamples().hasValue());
    EXPECT_FALSE (position->getTimeInSeconds().hasValue());
    EXPECT_FALSE (position->getPpqPosition().hasValue());
    EXPECT_FALSE (position->getPpqPositionOfLastBarStart().hasValue());
    EXPECT_FALSE (position->getBarCount().hasValue());
    EXPECT_FALSE (position->getTimeSignature().hasValue());
    EXPECT_FALSE (position->getLoopPoints().hasValue());
    EXPECT_FALSE (position->getFrameRate().hasValue());
    EXPECT_FALSE (position->getHostTimeNs().hasValue());
    EXPECT_FALSE (position->getEditOriginTime().hasValue());
    // These flags are plain booleans in JUCE, without a missing state, so they read false.
    EXPECT_FALSE (position->getIsPlaying());
    EXPECT_FALSE (position->getIsRecording());
    EXPECT_FALSE (position->getIsLooping());
    EXPECT_FALSE (playHead.canControlTransport());

    playHead.tempoBpm = 140.5;
    EXPECT_EQ (*playHead.getPosition()->getBpm(), 140.5);
    playHead.tempoBpm = 120.0;
}

} // namespace AudioApplicationHostTestFile
