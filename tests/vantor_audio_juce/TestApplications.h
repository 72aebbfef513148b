#pragma once

#include "vantor_audio/juce_ext/AudioApplication.h"
#include "vantor_audio/juce_ext/JuceStrings.h"
#include "vantor_core/json/JSONParser.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace bridge_test
{

using Vantor::Program;
using Vantor::ProgramBank;
using Vantor::Result;
using Vantor::String;
using Vantor::Variant;

/** Keeps JUCE's message manager alive on the test thread, which becomes the message thread. */
struct JuceTest : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;

    /** Runs the message loop for a while: posted calls and timers fire. */
    static void pumpMessages (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    /** Runs the message loop until the application's timer has run every event the audio thread
        queued and flushed the parameter mirror (at most two seconds). */
    static void settle (const Vantor::juce_ext::AudioApplication& application)
    {
        const juce::uint32 deadline = juce::Time::getMillisecondCounter() + 2000;
        do
            pumpMessages (5);
        while ((application.getAudioThreadEvents().getNumQueued() > 0 || application.hasUnflushedParameterValues()) &&
               juce::Time::getMillisecondCounter() < deadline);
    }
};

/** The descriptor of the test applications. */
struct TestDescriptor : Vantor::AudioApplicationDescriptor
{
    TestDescriptor() : Vantor::AudioApplicationDescriptor (false)
    {
        setName ("Tessivar");
        setVendor ("Zarn Tones");
        setVersionFromString ("2.0.2");
        setNumParameters (5);
    }
};

inline const TestDescriptor& testDescriptor()
{
    static const TestDescriptor descriptor;
    return descriptor;
}

enum ParameterIndex
{
    inputLevel = 0, ///< continuous 0..1, 2 decimals, unit "dB"
    ampModel = 1,   ///< four texts, default 1.0
    voicing = 2,    ///< the same four texts, default 0.5, unit "mode"
    morph = 3,      ///< meta parameter, version hint 2, 0 decimals, unit "%", range 0..100
    tone = 4        ///< its own value-to-text function
};

/** The application's programs: five parameters and three metadata entries. */
inline Program makePrototype()
{
    Program prototype ("Default", 5, String());

    using Descriptor = Vantor::ParameterDescriptor;
    Descriptor level = Descriptor::Builder::continuous (0.0f, 1.0f, Vantor::linearScale, "dB", 2);
    prototype.registerParameter (inputLevel, "Input Level", 0.5f, level, "", false, 1);

    Descriptor models = Descriptor::Builder::continuous (0.0f, 1.0f, Vantor::linearScale, "", 0);
    models.kind = 4;
    for (const char* text : { "Clean", "Crunch", "Lead", "Bass" })
        models.texts.add (String (text));
    prototype.registerParameter (ampModel, "Amp Model", 1.0f, models, "Model", false, 1);

    Descriptor voicings = models;
    voicings.unit = String ("mode");
    prototype.registerParameter (voicing, "Voicing", 0.5f, voicings, "", false, 1);

    Descriptor percent = Descriptor::Builder::continuous (0.0f, 100.0f, Vantor::linearScale, "%", 0);
    prototype.registerParameter (morph, "Morph", 0.25f, percent, "Morph Amount", true, 2);

    Descriptor toneDescriptor = Descriptor::Builder::continuous (0.0f, 1.0f, Vantor::linearScale, "", 2);
    toneDescriptor.valueToText = [] (float value, int maximumLength)
    { return String ("tone ").concat (String (static_cast<int> (value * 10.0f), "%i")) + maximumLength; };
    prototype.registerParameter (tone, "Tone", 0.5f, toneDescriptor, "", false, 1);

    prototype.registerMetadata ("Preset BPM", Variant (120.0));
    prototype.registerMetadata ("Preset Info", Variant ("none"));
    prototype.registerMetadata ("MIDI Bindings", Variant());
    return prototype;
}

/** A program of the prototype with a name and the input level set. */
inline Program makeProgram (const char* name, float level)
{
    Program program = Program::buildFromPrototype (name, makePrototype());
    program.setParameterValue (inputLevel, level);
    program.setCurrentParametersAsDefaultValue();
    return program;
}

/** A bank of named programs (each with its own input level), the first one default. */
inline ProgramBank makeBank (const char* name, std::initializer_list<std::pair<const char*, float>> programs)
{
    ProgramBank bank (name, makePrototype(), &testDescriptor());
    bank.removeDefaultProgram();
    for (const auto& [programName, level] : programs)
        bank.addProgram (makeProgram (programName, level), false);
    bank.setDefaultProgramIndex (0);
    return bank;
}

/** The framework with its own behaviour; every hook call is logged. */
class TestApplication : public Vantor::juce_ext::AudioApplication
{
public:
    /** The standard banks: "User Presets 1" (User Preset 1, Lead, Clean) and "Factory" (Crunch). */
    static std::vector<ProgramBank> standardBanks()
    {
        return { makeBank ("User Presets 1", { { "User Preset 1", 0.1f }, { "Lead", 0.2f }, { "Clean", 0.3f } }),
                 makeBank ("Factory", { { "Crunch", 0.4f } }) };
    }

    /** The application's constructor sequence, without a MIDI learn handler. */
    explicit TestApplication (const std::vector<ProgramBank>& banks = standardBanks())
        : AudioApplication (testDescriptor())
    {
        const Program prototype = makePrototype();
        for (const ProgramBank& bank : banks)
            getProgramBanks().addProgramBank (bank, false);
        registerParameters (prototype);
        registerSessionMetadata ("Input Gain", Variant (0.5));
        registerSessionMetadata ("Tuner Reference", Variant (440));
        registerSessionMetadata ("Active View", Variant ("Amp"));
        reloadCurrentProgram();
        log.clear();
        parameterChanges = 0;
    }

    const Vantor::AudioApplicationDescriptor& getProperties() const override { return testDescriptor(); }

    bool hasEditor() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }

    void onProcessBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        ++processedBlocks;
        if (onBlock)
            onBlock (buffer);
    }

    void onParameterValueChanged (int index, float value) override
    {
        ++parameterChanges;
        if (logParameterChanges)
            log.push_back ("param " + std::to_string (index) + " " + juce::String (value, 3).toStdString());
    }

    Result onMetadataValueChangeRequested (const String& name, const Variant& value) override
    {
        log.push_back ("metadata requested " + name.toStdString());
        if (refusedMetadata.isNull() == false && name == refusedMetadata)
            return Result::failure ("refused " + name.toStdString());
        (void)value;
        return Result::success();
    }

    void onMetadataValueChanged (const String& name, const Variant&) override
    {
        log.push_back ("metadata changed " + name.toStdString());
    }

    Result onSessionMetadataValueChangeRequested (const String& name, const Variant&) override
    {
        if (!refusedSessionMetadata.isNull() && name == refusedSessionMetadata)
            return Result::failure ("session refused");
        return Result::success();
    }

    void onSessionMetadataValueChanged (const String& name, const Variant&) override
    {
        log.push_back ("session changed " + name.toStdString());
    }

    void onCurrentProgramChange() override { log.push_back ("program change"); }
    void onCurrentStateRequested() override { log.push_back ("state requested"); }
    void onSampleRateChange (float sampleRate) override { log.push_back ("rate " + std::to_string ((int)sampleRate)); }
    void onBlockSizeChange (int blockSize) override { log.push_back ("block " + std::to_string (blockSize)); }
    void onReleaseResources() override { log.push_back ("release"); }
    void onMemoryReset() override { log.push_back ("memory reset"); }

    /** The log lines that start with a prefix. */
    std::vector<std::string> logged (const std::string& prefix) const
    {
        std::vector<std::string> lines;
        for (const auto& line : log)
            if (line.rfind (prefix, 0) == 0)
                lines.push_back (line);
        return lines;
    }

    Program& current() { return *findCurrentProgram(); }
    const String& currentBankName() { return getProgramBanks().getDefaultProgramBank().getName(); }
    const String& currentProgramName() { return current().getName(); }

    juce::AudioProcessorParameter& hostParameter (int index) { return *getParameters()[index]; }

    std::vector<std::string> log;
    String refusedMetadata;
    String refusedSessionMetadata;
    int processedBlocks = 0;
    /** The parameter hook counts every call; it logs them (allocating) unless told not to. */
    bool logParameterChanges = true;
    std::atomic<int> parameterChanges{ 0 };
    std::function<void (juce::AudioBuffer<float>&)> onBlock;
};

/** What the application will do: a parameter value equal to the stored one is dropped; otherwise
    the hook runs first and the value is stored after, through the bridge's mirror. A restored
    program is placed without the renaming of "Default". */
class StandInApplication : public TestApplication
{
public:
    using TestApplication::TestApplication;

    void parameterValueChanged (int index, float value) override
    {
        if (value == getStoredParameterValue (index))
            return;
        onParameterValueChanged (index, value);
        storeParameterValue (index, value);
    }

    void refreshProgramBanksRetainingState (Program& program) override { placeRestoredProgram (program, false); }
};

/** The application with a MIDI learn handler, feeding incoming MIDI as the application does: to
    the learn while one runs, to the bindings otherwise. */
class MidiApplication : public TestApplication
{
public:
    MidiApplication (const std::string& globalFile, const std::vector<ProgramBank>& banks = standardBanks())
        : TestApplication (banks)
    {
        registerMidiLearnHandler (
            new Vantor::MidiLearnHandler (makePrototype(), Vantor::File (globalFile.c_str()), "MIDI Bindings"));
        reloadCurrentProgram();
    }

    /** Counts instead of logging: the hook runs on the audio thread for MIDI-driven changes. */
    void onParameterValueChanged (int, float) override { parameterChanges.fetch_add (1); }

    void onProcessBlock (juce::AudioBuffer<float>&, juce::MidiBuffer& midi) override
    {
        for (const juce::MidiMessageMetadata event : midi)
        {
            const juce::MidiMessage message = event.getMessage();
            if (isLearningMidi())
                commitMidiLearn (message, true);
            else
                onMidiMessage (message);
        }
    }

    /** The messages as one block's MIDI, one sample apart. */
    static juce::MidiBuffer midiOf (std::initializer_list<juce::MidiMessage> messages)
    {
        juce::MidiBuffer midi;
        int position = 0;
        for (const juce::MidiMessage& message : messages)
            midi.addEvent (message, position++);
        return midi;
    }

    void process (std::initializer_list<juce::MidiMessage> messages)
    {
        juce::AudioBuffer<float> buffer (2, 16);
        buffer.clear();
        juce::MidiBuffer midi = midiOf (messages);
        processBlock (buffer, midi);
    }

    /** Replaces the preset or global bindings. */
    void bind (const std::string& json, bool preset)
    {
        Variant value;
        ASSERT_TRUE (Vantor::JSONParser::parse (json.c_str(), value).isOk()) << json;
        ASSERT_TRUE (getMidiLearnHandler()->importBindingsFromJSON (value, preset).isOk()) << json;
    }

    float hostValue (int index) { return hostParameter (index).getValue(); }

    std::atomic<int> parameterChanges{ 0 };
};

/** The state of the application as bytes. */
inline juce::MemoryBlock stateOf (juce::AudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

/** A state block from text: the bytes of the text followed by one NUL. */
inline juce::MemoryBlock stateFromText (const std::string& text, bool withNul = true)
{
    juce::MemoryBlock block (text.data(), text.size());
    if (withNul)
        block.append ("", 1);
    return block;
}

} // namespace bridge_test
