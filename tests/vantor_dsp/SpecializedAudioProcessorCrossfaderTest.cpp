#include "vantor_dsp/crossfade/SpecializedAudioProcessorCrossfader.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace SpecializedAudioProcessorCrossfaderTestFile
{

using Vantor::AudioProcessor;
using Vantor::Range;
using Vantor::Result;
using Vantor::String;
using Vantor::Variant;
using Mode = AudioProcessor::ProcessingMode;
using Routing = AudioProcessor::RoutingMode;

namespace
{
using Log = std::vector<std::string>;

/** A copy for the crossfader: out = in + level (the normalised value of parameter 1), negated
    on the right output of the mono-to-stereo routing. Writes every hook it receives into a shared
    log as "<tag>:<hook>". Its veto refuses values of parameter 2 above a limit and, when asked to,
    metadata changes of "Locked"; the copies of a test differ in both. */
class RecordingCopy : public Vantor::ProgrammableSpecializedAudioProcessor<float>
{
public:
    RecordingCopy (std::string tagToUse, Log& logToUse, float limitToUse, bool lockToUse)
        : Vantor::ProgrammableSpecializedAudioProcessor<float> (1, 2, 48000.0f, "Mic Cabinet", 3), tag (tagToUse),
          log (logToUse), limit (limitToUse), lock (lockToUse)
    {
        registerParameter (0, "Status", 1.0f, Range<float>{});
        registerParameter (1, "Distance", 0.25f,
                           Range<float>{ 0.0f, 50.0f, Vantor::bentScale, 3.0f, 0.0f, true, true });
        registerParameter (2, "Tone", 0.5f, Range<float>{ -12.0f, 12.0f });
        registerMetadata ("Cabinet", Variant (String ("Cab 7")));
        registerMetadata ("Locked", Variant (false));
        setCurrentParametersAsDefaultValue();
    }

    const std::string tag;
    Log& log;
    float limit;
    bool lock;
    int processCalls = 0;

    float level() const { return getParameterValue (1); }

    using Vantor::ProgrammableSpecializedAudioProcessor<float>::onBlockSizeChange;
    using Vantor::ProgrammableSpecializedAudioProcessor<float>::onSampleRateChange;
    void onSampleRateChange (float rate) override { note ("rate " + std::to_string (int (rate))); }
    void onBlockSizeChange (int size) override { note ("block " + std::to_string (size)); }
    void onMemoryReset() override { note ("reset"); }
    void onBpmChange (float bpm) override { note ("bpm " + std::to_string (int (bpm))); }
    void onMasterProcessingModeChange (Mode::Value mode) override { note ("master " + std::to_string (mode)); }
    void onProcessingModeChange (Mode::Value mode) override { note ("mode " + std::to_string (mode)); }
    void onRoutingModeChange (Routing::Value routing) override { note ("routing " + std::to_string (routing)); }
    void onParameterValueChange (int index, float value) override
    {
        note ("value " + std::to_string (index) + "=" + std::to_string (value));
    }
    void onParameterDefaultValueChange (int index, float value) override
    {
        note ("default " + std::to_string (index) + "=" + std::to_string (value));
    }
    void onParameterRangeChange (int index, const Range<float>&) override { note ("range " + std::to_string (index)); }
    void onMetadataValueChange (const String& name, const Variant&) override
    {
        note ("metadata " + name.toStdString());
    }
    void onCurrentParametersSetAsDefaultValue() override { note ("defaults"); }
    bool onParameterValueChangeRequested (int index, float value) override { return index != 2 || value <= limit; }
    Result onMetadataValueChangeRequested (const String& name, const Variant&) override
    {
        return lock && name == String ("Locked") ? Result::failure ("Routing Locked") : Result::success();
    }
    bool isRoutingModeSupported (Routing::Value routing) const override { return routing <= Routing::MonoToStereo; }

protected:
    using Vantor::ProgrammableSpecializedAudioProcessor<float>::onProcessMono;
    using Vantor::ProgrammableSpecializedAudioProcessor<float>::onProcessMonoToStereo;

    void onProcessMono (float* in, float* out, int n) override
    {
        ++processCalls;
        for (int i = 0; i < n; ++i)
            out[i] = in[i] + level();
    }

    void onProcessMonoToStereo (float* in, float* outL, float* outR, int n) override
    {
        ++processCalls;
        for (int i = 0; i < n; ++i)
        {
            const float value = in[i] + level();
            outL[i] = value;
            outR[i] = -value;
        }
    }

private:
    void note (const std::string& event) { log.push_back (tag + ":" + event); }
};

using Crossfader = Vantor::SpecializedAudioProcessorCrossfader<float>;

/** Copy A (current at first; limit 0.9, locks "Locked") and copy B (limit 1, no lock) behind a
    crossfader of 4 ms at 1000 Hz, linear, with parameter 1 crossfaded. */
struct Fixture
{
    Fixture()
    {
        auto* a = new RecordingCopy ("A", log, 0.9f, true);
        auto* b = new RecordingCopy ("B", log, 1.0f, false);
        a->setSampleRate (1000.0f);
        b->setSampleRate (1000.0f);
        a->setRoutingMode (Routing::MonoToStereo);
        a->setMasterProcessingMode (Mode::Mute, true);
        a->setParameterValue (2, 0.75f); // a current value; the crossfader starts from the defaults
        log.clear();
        crossfader = std::make_unique<Crossfader> (a, b, 4.0f, Vantor::linearScale);
        crossfader->addCrossfadedParameter (1);
        crossfader->setMasterProcessingMode (Mode::Normal, true);
        crossfader->setBlockSize (4);
    }

    RecordingCopy& copy (const char* tag)
    {
        auto& current = static_cast<RecordingCopy&> (crossfader->getCurrentCopy());
        return current.tag == tag ? current : static_cast<RecordingCopy&> (crossfader->getSpareCopy());
    }

    std::vector<float> runMono (float input = 0.0f)
    {
        std::vector<float> buffer (4, input);
        crossfader->processMono (buffer.data(), buffer.data(), 4);
        return buffer;
    }

    /** A crossfade of parameter 1 to a value, run to its end: the copies swap. */
    void crossfadeTo (float value)
    {
        crossfader->setParameterValue (1, value);
        do
            runMono();
        while (crossfader->isCrossfading());
    }

    Log log;
    std::unique_ptr<Crossfader> crossfader;
};
} // namespace

TEST (SpecializedAudioProcessorCrossfader, MirrorsTheCurrentCopy)
{
    Fixture f;
    Crossfader& c = *f.crossfader;
    EXPECT_EQ (c.getName().toStdString(), "Mic Cabinet");
    EXPECT_EQ (c.getNumParameters(), 3);
    EXPECT_EQ (c.getNumInputChannels(), 1);
    EXPECT_EQ (c.getNumOutputChannels(), 2);
    EXPECT_EQ (c.getSampleRate(), 1000.0f);
    EXPECT_EQ (c.getRoutingMode(), Routing::MonoToStereo);
    EXPECT_EQ (c.getProcessingMode(), Mode::Normal);
    EXPECT_EQ (c.getLength(), 4);

    RecordingCopy& a = f.copy ("A");
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (c.getParameterName (i), a.getParameterName (i));
        EXPECT_EQ (c.getParameterDefaultValue (i), a.getParameterDefaultValue (i));
        EXPECT_EQ (c.getParameterRange (i), a.getParameterRange (i));
        EXPECT_EQ (c.getParameterValue (i), a.getParameterDefaultValue (i));
    }
    EXPECT_EQ (c.getMetadataStringValue ("Cabinet", ""), String ("Cab 7"));
    EXPECT_FALSE (c.getMetadataBoolValue ("Locked", true));

    // The master mode was copied onto the crossfader and reached both copies; the constructor's
    // replay of the program gave both copies every value, so they agree.
    RecordingCopy& b = f.copy ("B");
    EXPECT_EQ (b.getRoutingMode(), Routing::MonoToStereo);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (a.getParameterValue (i), b.getParameterValue (i)) << i;
    EXPECT_EQ (a.getParameterValue (2), 0.5f);

    EXPECT_TRUE (c.isRoutingModeSupported (Routing::MonoToStereo));
    EXPECT_FALSE (c.isRoutingModeSupported (Routing::Stereo));
}

// Every hook reaches both copies, the current one first (also after a swap).
TEST (SpecializedAudioProcessorCrossfader, HooksReachBothCopiesCurrentFirst)
{
    Fixture f;
    Crossfader& c = *f.crossfader;

    // The event reached each copy once, the first copy first (a mode change may add routing
    // notifications of its own).
    const auto expectBoth = [&f] (const char* first, const char* second, const std::string& event)
    {
        std::vector<std::string> matching;
        for (const auto& entry : f.log)
            if (entry.ends_with (":" + event))
                matching.push_back (entry);
        EXPECT_EQ (matching,
                   (std::vector<std::string>{ std::string (first) + ":" + event, std::string (second) + ":" + event }));
        f.log.clear();
    };

    for (const auto& [first, second] : { std::pair{ "A", "B" }, std::pair{ "B", "A" } })
    {
        f.log.clear();
        c.setSampleRate (c.getSampleRate() * 2.0f);
        expectBoth (first, second, "rate " + std::to_string (int (c.getSampleRate())));
        c.setBlockSize (c.getBlockSize() + 4);
        expectBoth (first, second, "block " + std::to_string (c.getBlockSize()));
        c.resetMemory();
        expectBoth (first, second, "reset");
        c.setBpm (c.getBpm() + 10.0f);
        expectBoth (first, second, "bpm " + std::to_string (int (c.getBpm())));
        c.setMasterProcessingMode (Mode::Mute, true);
        expectBoth (first, second, "master 12");
        c.setMasterProcessingMode (Mode::Normal, true);
        expectBoth (first, second, "master 10");
        c.setProcessingMode (Mode::Bypass);
        expectBoth (first, second, "mode 11");
        c.setProcessingMode (Mode::Normal);
        expectBoth (first, second, "mode 10");
        c.setRoutingMode (Routing::Mono);
        expectBoth (first, second, "routing 0");
        c.setRoutingMode (Routing::MonoToStereo);
        expectBoth (first, second, "routing 2");
        c.setParameterValue (2, 0.25f);
        expectBoth (first, second, "value 2=0.250000");
        c.setParameterDefaultValue (2, 0.125f);
        expectBoth (first, second, "default 2=0.125000");
        c.setParameterRange (2, Range<float>{ -6.0f, 6.0f });
        expectBoth (first, second, "range 2");
        EXPECT_EQ (f.copy (second).getParameterRange (2).maximum, 6.0f);
        c.setMetadataValue ("Cabinet", Variant (String ("Cab 9")));
        expectBoth (first, second, "metadata Cabinet"); // metadata is never queued
        EXPECT_EQ (f.copy (second).getMetadataStringValue ("Cabinet", ""), String ("Cab 9"));
        c.setCurrentParametersAsDefaultValue();
        expectBoth (first, second, "defaults");
        c.reloadProgram();
        // Parameters 0 and 2 to both copies, 1 queued, both metadata entries to both (A refuses "Locked").
        const auto in = [first, second] (const std::string& event) {
            return std::vector<std::string>{ std::string (first) + ":" + event, std::string (second) + ":" + event };
        };
        std::vector<std::string> expected = in ("value 0=1.000000");
        for (const auto& more : { in ("value 2=0.250000"), in ("metadata Cabinet") })
            expected.insert (expected.end(), more.begin(), more.end());
        expected.push_back ("B:metadata Locked");
        EXPECT_EQ (f.log, expected);

        f.crossfadeTo (c.getParameterValue (1) == 0.5f ? 0.75f : 0.5f); // swap for the second round
    }
}

// The veto hooks answer with the current copy's verdict, which changes with a swap.
TEST (SpecializedAudioProcessorCrossfader, RequestsAnswerWithTheCurrentCopysVerdict)
{
    Fixture f;
    Crossfader& c = *f.crossfader;
    EXPECT_FALSE (c.setParameterValue (2, 0.95f));
    EXPECT_FALSE (c.setMetadataValue ("Locked", Variant (true)).isOk());
    EXPECT_EQ (c.setMetadataValue ("Locked", Variant (true)).getMessage(), String ("Routing Locked"));
    EXPECT_FALSE (c.getMetadataBoolValue ("Locked", false));

    f.crossfadeTo (0.5f);
    EXPECT_EQ (f.crossfader->getCurrentCopy().getName(), String ("Mic Cabinet"));
    EXPECT_EQ (static_cast<RecordingCopy&> (c.getCurrentCopy()).tag, "B");
    EXPECT_TRUE (c.setParameterValue (2, 0.95f));
    EXPECT_TRUE (c.setMetadataValue ("Locked", Variant (true)).isOk());
    EXPECT_EQ (f.copy ("B").getParameterValue (2), 0.95f);
}

// A crossfaded change is compared and applied as a normalised value; the fade runs from the
// current copy's output to the spare's, and the outgoing copy catches up after the swap.
TEST (SpecializedAudioProcessorCrossfader, CrossfadesNormalisedValues)
{
    Fixture f;
    Crossfader& c = *f.crossfader;
    c.setParameterValue (1, 0.25f); // the current value: no crossfade
    EXPECT_EQ (f.runMono (1.0f), (std::vector<float>{ 1.25f, 1.25f, 1.25f, 1.25f }));
    EXPECT_FALSE (c.isCrossfading());

    c.setParameterValue (1, 0.75f);
    EXPECT_EQ (f.copy ("A").level(), 0.25f);
    EXPECT_EQ (f.copy ("B").level(), 0.25f);
    EXPECT_EQ (f.runMono (1.0f), (std::vector<float>{ 1.25f, 1.375f, 1.5f, 1.625f }));
    EXPECT_FALSE (c.isCrossfading());
    EXPECT_EQ (static_cast<RecordingCopy&> (c.getCurrentCopy()).tag, "B");
    EXPECT_EQ (f.copy ("A").level(), 0.75f); // caught up
    EXPECT_EQ (f.log.back(), "A:reset");
    EXPECT_EQ (f.copy ("B").processCalls, 1);
    EXPECT_EQ (f.copy ("A").processCalls, 2);

    // Two outputs: each blended with its own scratch buffer.
    c.setParameterValue (1, 0.25f);
    std::vector<float> in (4, 1.0f), left (4), right (4);
    c.processMonoToStereo (in.data(), left.data(), right.data(), 4);
    EXPECT_EQ (left, (std::vector<float>{ 1.75f, 1.625f, 1.5f, 1.375f }));
    EXPECT_EQ (right, (std::vector<float>{ -1.75f, -1.625f, -1.5f, -1.375f }));
}

// The copies run through their public entries: a copy in bypass bypasses inside the crossfader.
TEST (SpecializedAudioProcessorCrossfader, ACopyInBypassStillBypasses)
{
    Fixture f;
    f.crossfader->getCurrentCopy().setProcessingMode (Mode::Bypass);
    EXPECT_EQ (f.runMono (0.5f), (std::vector<float>{ 0.5f, 0.5f, 0.5f, 0.5f }));
    f.crossfader->setParameterValue (1, 0.75f);
    EXPECT_EQ (f.runMono (0.5f), (std::vector<float>{ 0.5f, 0.6875f, 0.875f, 1.0625f }));
}

} // namespace SpecializedAudioProcessorCrossfaderTestFile
