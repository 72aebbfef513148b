/*
 * Connects a bank and program model to a JUCE audio processor: it creates host parameters from a
 * prototype program, carries value changes between host and current program, and saves and
 * restores the state as JSON text. A value that arrives off the message thread goes only into the
 * mirror; a timer on the message thread later moves it into the current program and the host
 * parameter. On the message thread the program is written at once. Parameters have to be
 * registered first, because the mirror drops indices beyond its size. Metadata changes first ask a
 * hook that may refuse, then store, then notify.
 */
#include "vantor_audio/juce_ext/AudioApplication.h"

#include "vantor_audio/juce_ext/JuceStrings.h"
#include "vantor_audio/juce_ext/MetaParameter.h"
#include "vantor_core/json/JSONParser.h"
#include "vantor_core/json/JSONSerializer.h"
#include "vantor_core/misc/AudioThread.h"
#include "vantor_core/text/Encoding.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace Vantor::juce_ext
{

namespace
{
// Stored states carry this key beside the program's own members, so a changed text would leave the
// session metadata of existing states unread.
constexpr const char* sessionMetadataKey = "Session Metadata";
constexpr const char* defaultName = "Default";

/** How often audio-thread parameter writes reach the current program and the host parameters,
    and queued audio-thread events run, in ms. */
constexpr int messageThreadTimerIntervalMs = 25;

/** The host parameter the mirror flush is telling about a value on this thread, so that its
    listener call is not taken for a new change. */
struct MirrorEcho
{
    const AudioApplication* application = nullptr;
    int index = -1;
};
// Kept per thread, so that a change to the same parameter arriving on another thread during a
// flush is still taken as a real change.
thread_local MirrorEcho mirrorEcho;

/** The value text of a parameter without a function of its own: the number with the descriptor's
    decimals (truncated to an integer for 0 or fewer), a blank and the unit; cut to the maximum
    length by shortening the number and dropping the blank. */
juce::String formatParameterValue (float value, int maximumLength, int decimals, const juce::String& unit)
{
    char number[512];
    if (decimals > 0)
    {
        std::snprintf (number, sizeof (number), "%.*f", decimals, static_cast<double> (value));
    }
    else
    {
        // Up to the int range the cast also drops the sign of a negative zero: 2.9 gives "2" and
        // -0.7 gives "0", not "-0". Larger values, infinity and NaN fail the range test and are
        // printed as doubles.
        const double truncated = std::trunc (static_cast<double> (value));
        if (truncated >= static_cast<double> (std::numeric_limits<int>::min()) &&
            truncated <= static_cast<double> (std::numeric_limits<int>::max()))
            std::snprintf (number, sizeof (number), "%d", static_cast<int> (truncated));
        else
            std::snprintf (number, sizeof (number), "%.0f", truncated);
    }

    const juce::String text (number);
    const juce::String result = text + " " + unit;
    // For "1234.56", the unit "Hz" and a maximum of 7, the full text has 10 characters; 7 - 2 - 1
    // = 4 characters of the number remain and the result is "1234Hz". A maximum of 0 or less means
    // no limit.
    if (maximumLength > 0 && result.length() > maximumLength)
        return text.substring (0, std::max (0, maximumLength - unit.length() - 1)) + unit;
    return result;
}

/** The default item of a list of n texts for a normalised default: int (default * n), lowered to
    the last item when it reaches n. */
int choiceIndexForDefault (float defaultValue, int numTexts)
{
    // The product is taken in single precision, like the value itself: in double precision a
    // stored 5/6 of six texts gives 4.9999998 and the item before the intended one.
    const float scaled = defaultValue * static_cast<float> (numTexts);
    // Clamped before the cast because converting a value outside the int range is undefined; NaN
    // and infinity select item 0. For four texts, 0.5 gives item 2, while 1.0 gives 4 and is
    // lowered to 3.
    int index = std::isfinite (scaled)
                    ? static_cast<int> (std::clamp (static_cast<double> (scaled), -1.0, static_cast<double> (numTexts)))
                    : 0;
    if (index >= numTexts)
        index = numTexts - 1;
    // An empty list has been lowered to -1 by now and comes back as 0.
    return std::max (index, 0);
}
} // namespace

const String AudioApplication::newNameForStoredDefaultBank ("User Presets 1");
const String AudioApplication::newNameForStoredDefaultProgram ("User Preset 1");

AudioApplication::AudioApplication (const AudioApplicationDescriptor& applicationDescriptor)
    : juce::AudioProcessor(), descriptor (applicationDescriptor), programBanks (&applicationDescriptor),
      undoRedoHandler (*this), hostParameterListener (*this), messageThreadTimer (*this)
{
    // Until a play head delivers a position, updateAndGetCurrentPositionInfo returns these values.
    // Readers therefore have to expect a tempo of 0 and a 0/0 time signature and must not divide
    // by them unchecked.
    lastPositionInfo.bpm = 0.0;
    lastPositionInfo.timeSigNumerator = 0;
    lastPositionInfo.timeSigDenominator = 0;
    lastPositionInfo.timeInSamples = 0;
    lastPositionInfo.timeInSeconds = 0.0;
    lastPositionInfo.editOriginTime = 0.0;
    lastPositionInfo.ppqPosition = 0.0;
    lastPositionInfo.ppqPositionOfLastBarStart = 0.0;
    lastPositionInfo.frameRate = juce::AudioPlayHead::FrameRate();
    lastPositionInfo.isPlaying = false;
    lastPositionInfo.isRecording = false;
    lastPositionInfo.ppqLoopStart = 0.0;
    lastPositionInfo.ppqLoopEnd = 0.0;
    lastPositionInfo.isLooping = false;

    // Asks for the message manager without bringing one into being. If there is none, the timer is
    // not started here, and mirrored writes wait for one of the flushes made when the state is
    // read or written.
    if (juce::MessageManager* const messageManager = juce::MessageManager::getInstanceWithoutCreating())
    {
        // This is the id of the message thread itself, which need not be the thread running the
        // constructor.
        messageThreadId.store (messageManager->getCurrentMessageThread());
        messageThreadTimer.startTimer (messageThreadTimerIntervalMs);
    }
}

AudioApplication::~AudioApplication()
{
    // The timer goes first so that no tick works on the handlers while they are being taken down.
    messageThreadTimer.stopTimer();
    masterReference.clear();
    midiLearnHandlers.clear();
}

void AudioApplication::MessageThreadTimer::timerCallback()
{
    if (AudioApplication* const application = owner.get())
    {
        // Taken anew on each tick, since timer callbacks run on the message thread; this also
        // corrects an id that has changed since construction.
        application->messageThreadId.store (juce::Thread::getCurrentThreadId());
        // Flushed before the events are dispatched, so that their handlers find the mirrored
        // values already in the current program.
        application->flushParameterMirror();
        application->dispatchAudioThreadEvents();
        application->midiLearnHandlers.collectRetired();
    }
}

// An unknown id counts as not being the message thread, so storeParameterValue then queues the
// value instead of touching the program.
bool AudioApplication::isMessageThread() const noexcept
{
    const juce::Thread::ThreadID id = messageThreadId.load();
    return id != nullptr && id == juce::Thread::getCurrentThreadId();
}

void AudioApplication::HostParameterListener::parameterValueChanged (int parameterIndex, float newValue)
{
    // Both the object and the index have to match. If telling the host about one parameter makes
    // another one change, that second change is new and must go through.
    if (mirrorEcho.application == &owner && mirrorEcho.index == parameterIndex)
        return;
    owner.parameterValueChanged (parameterIndex, newValue);
}

void AudioApplication::HostParameterListener::parameterGestureChanged (int parameterIndex, bool gestureIsStarting)
{
    owner.parameterGestureChanged (parameterIndex, gestureIsStarting);
}

//==============================================================================
const juce::String AudioApplication::getName() const
{
    return toJuceString (getProperties().getName());
}

void AudioApplication::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // The sample rate is announced before the block size, so an override of the second hook can
    // rely on the rate being known.
    onSampleRateChange (static_cast<float> (sampleRate));
    onBlockSizeChange (maximumExpectedSamplesPerBlock);
}

void AudioApplication::releaseResources()
{
    onReleaseResources();
}

void AudioApplication::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    const AudioThread::Scope audioThread;
    juce::ScopedNoDenormals noDenormals;

    if (!buffer.hasBeenCleared())
    {
        // Output channels without a matching input can hold leftover data. With one input and two
        // outputs only channel 1 is cleared; the minimum covers a buffer with fewer channels than
        // the layout has outputs.
        const int lastChannel = std::min (getTotalNumOutputChannels(), buffer.getNumChannels());
        for (int channel = getTotalNumInputChannels(); channel < lastChannel; ++channel)
            buffer.clear (channel, 0, buffer.getNumSamples());
    }

    onProcessBlock (buffer, midiMessages);
}

//==============================================================================
void AudioApplication::getStateInformation (juce::MemoryBlock& destData)
{
    // Comes before anything is read, which gives the application a chance to bring its program and
    // metadata up to date for this save.
    onCurrentStateRequested();

    // The flush writes to the program and calls the host, so it is done only on the message
    // thread. When a host saves from another thread, values still waiting in the mirror are not
    // yet in the saved program.
    if (juce::MessageManager::existsAndIsCurrentThread())
        flushParameterMirror();

    Variant root (Variant::Type::Object);
    // Without a current program the state is still a valid object, holding at most the session
    // metadata.
    if (Program* program = findCurrentProgram())
        program->toJSON (root);

    if (sessionMetadata.size() > 0)
    {
        NamedVariantSet members;
        for (const auto& entry : sessionMetadata)
            members.set (entry.getKey(), entry.getValue());
        root.objectValue().set (sessionMetadataKey, Variant (members));
    }

    const String text = JSONSerializer::serialize (root);
    // The count includes the terminating NUL, which setStateInformation requires as the last byte.
    // The text is appended, so anything already in destData stays in front of it.
    destData.append (text.getCharPointer(), static_cast<size_t> (text.getSizeInBytes (true)));
}

/* The state is taken as text when its first byte is '{', its last byte the only NUL, the byte
   before it '}', and the whole block well-formed UTF-8. A block that fails this test is replaced by
   the JSON of a fresh program "Default" of bank "Default" made from the current bank's prototype,
   so that a default program is selected; the bank list stays as it is (a list without a current
   bank gets its first bank as current, an empty one a bank "Default"). Then:
     - text that does not parse: nothing changes;
     - "Session Metadata": each member through setSessionMetadataValue (refusals ignored; a value
       of another type than the entry was registered with is left out);
     - the program is read into a copy of the current bank's prototype and brought to the latest
       version (a failure of either ends the load, the session metadata stays restored);
     - refreshProgramBanksRetainingState places it, and reloadCurrentProgram applies it. */
void AudioApplication::setStateInformation (const void* data, int sizeInBytes)
{
    ProgramBankAggregator& banks = getProgramBanks();
    const auto* bytes = static_cast<const char*> (data);
    // The size test has to come first, because the later ones index from the end of the block. The
    // shortest text that passes is "{}" with its NUL, 3 bytes.
    const bool isStateText = bytes != nullptr && sizeInBytes >= 2 && bytes[0] == '{' && bytes[sizeInBytes - 1] == 0 &&
                             bytes[sizeInBytes - 2] == '}' && UTF8Encoding::isValid (bytes, sizeInBytes, true);

    String text;
    if (isStateText)
    {
        // Reads up to the first NUL, which the test above has shown to be the last byte of the
        // block.
        text = String (bytes);
    }
    else
    {
        // The banks the application has read stay: only a list without a current bank changes.
        if (!banks.hasDefaultProgramBank())
        {
            if (banks.size() > 0)
                banks.setDefaultProgramBankIndex (0);
            else if (registeredPrototype.get() != nullptr)
                banks.addProgramBank (ProgramBank (defaultName, *registeredPrototype, &getProperties()), true);
            else
                banks.addProgramBank (ProgramBank (defaultName, &getProperties()), true);
            // The current program may have come into being just now, so the mirror has to take
            // over its values.
            refreshParameterMirror();
        }

        // The fresh program is turned into text and takes the same way as a stored one, so both
        // cases share the steps below.
        const Program fresh =
            Program::buildFromPrototypeForBank (defaultName, banks.getDefaultProgramBank().getPrototypeProgram(),
                                                defaultName, getProperties().getVersion());
        Variant json (Variant::Type::Object);
        fresh.toJSON (json);
        text = JSONSerializer::serialize (json);
    }

    Variant root;
    if (!JSONParser::parse (text, root).isOk())
        return;

    if (root.isObject())
    {
        // Session metadata is restored before the program is placed, so hooks called for the
        // program already see the restored entries.
        const Variant& restoredSession = root.objectValue().get (sessionMetadataKey);
        if (restoredSession.isObject())
            restoreSessionMetadata (restoredSession);
    }

    // A well-formed text can arrive while there is no current bank. Its session metadata has been
    // restored, but there is no prototype to read the program into.
    if (!banks.hasDefaultProgramBank())
        return;

    // Parsing and upgrading work on this copy, so a failure in either leaves the current program
    // as it was.
    Program program (banks.getDefaultProgramBank().getPrototypeProgram());
    if (!program.fromJSON (root, getProgramBackwardCompatibilityHandler()).isOk())
        return;
    if (!updateProgramToLatestVersion (program).isOk())
        return;

    // Waiting writes belong to the program that is about to be replaced. Left in the mirror, they
    // could be applied to the restored one at the next timer tick.
    flushParameterMirror();
    refreshProgramBanksRetainingState (program);
    reloadCurrentProgram();
}

void AudioApplication::restoreSessionMetadata (const Variant& restored)
{
    const NamedVariantSet& members = restored.objectValue();
    for (int i = 0; i < members.size(); ++i)
    {
        const String& name = members.getNameAt (i);
        const Variant& value = members.getVariantAt (i);

        const Variant* registered = sessionMetadataDefaults.find (name);
        // A name that was never registered, or was registered with a null value, is accepted with
        // any type; otherwise the types must agree.
        if (registered == nullptr || registered->isNull() || registered->getType() == value.getType())
        {
            // Goes through the public setter, so the application's hooks can refuse the value or
            // react to it as with any other change.
            setSessionMetadataValue (name, value);
        }
        else if (registered->getType() == Variant::Type::Double && value.isInteger())
        {
            // A whole number written from a double reads back as an integer.
            setSessionMetadataValue (name, Variant (static_cast<double> (value.intValue())));
        }
    }
}

//==============================================================================
Variant AudioApplication::getMetadataValue (const String& name)
{
    Program* program = findCurrentProgram();
    // An unknown name and a missing program both read as a null value, so the caller cannot tell
    // them apart.
    if (program == nullptr || !program->containsMetadata (name))
        return Variant();
    return program->getMetadataValue (name);
}

Result AudioApplication::setMetadataValue (const String& name, const Variant& value)
{
    // The old value has to be read before the change, as the undo record needs both. A refused
    // change leaves no record.
    const Variant oldValue = getMetadataValue (name);
    Result result = setMetadataValueInternal (name, value);
    if (result.isOk())
        undoRedoHandler.recordMetadataValueChange (name, oldValue, value);
    return result;
}

// Makes the change without an undo record; setMetadataValue adds that around it.
Result AudioApplication::setMetadataValueInternal (const String& name, const Variant& value)
{
    {
        // The pointer lives only in this block, because the hook below may switch or replace the
        // current program.
        Program* program = findCurrentProgram();
        if (program == nullptr || !program->containsMetadata (name))
            return Result::failure (String ("Unknown metadata: ") + name);
    }

    Result result = onMetadataValueChangeRequested (name, value);
    if (!result.isOk())
        return result;

    // The program is looked up again after the hook; the one found earlier may no longer be
    // current or may lack this entry.
    if (Program* program = findCurrentProgram(); program != nullptr && program->containsMetadata (name))
        program->setMetadataValue (name, value);
    onMetadataValueChanged (name, value);
    return result;
}

Variant AudioApplication::getSessionMetadataValue (const String& name)
{
    const Variant* value = sessionMetadata.find (name);
    return value != nullptr ? *value : Variant();
}

// Unlike setMetadataValue, this checks no name against a program and records no undo step, since
// the value belongs to the session and not to the current program.
Result AudioApplication::setSessionMetadataValue (const String& name, const Variant& value)
{
    Result result = onSessionMetadataValueChangeRequested (name, value);
    if (!result.isOk())
        return result;
    sessionMetadata.put (name, value);
    onSessionMetadataValueChanged (name, value);
    return result;
}

Variant AudioApplication::getNonPersistentMetadataValue (const String& name)
{
    const Variant* value = nonPersistentMetadata.find (name);
    return value != nullptr ? *value : Variant();
}

// Takes the same steps as the session setter, but getStateInformation does not write these
// entries, so they do not travel with a saved state.
Result AudioApplication::setNonPersistentMetadataValue (const String& name, const Variant& value)
{
    Result result = onNonPersistentMetadataValueChangeRequested (name, value);
    if (!result.isOk())
        return result;
    nonPersistentMetadata.put (name, value);
    onNonPersistentMetadataValueChanged (name, value);
    return result;
}

// The second copy stays at the registered value and gives restoreSessionMetadata the type to
// expect. Registering calls no hooks.
void AudioApplication::registerSessionMetadata (const String& name, const Variant& value)
{
    sessionMetadata.put (name, value);
    sessionMetadataDefaults.put (name, value);
}

void AudioApplication::registerNonPersistentMetadata (const String& name, const Variant& value)
{
    nonPersistentMetadata.put (name, value);
}

//==============================================================================
ProgramBankAggregator& AudioApplication::getProgramBanks()
{
    return programBanks;
}

void AudioApplication::resetMemory()
{
    onMemoryReset();
}

// Returns null when there is no current bank or the bank has no current program, so callers have
// to check. The pointer refers into the bank list and should be fetched again after anything that
// may change the banks.
Program* AudioApplication::findCurrentProgram()
{
    ProgramBankAggregator& banks = getProgramBanks();
    if (!banks.hasDefaultProgramBank())
        return nullptr;
    ProgramBank& bank = banks.getDefaultProgramBank();
    return bank.hasDefaultProgram() ? &bank.getDefaultProgram() : nullptr;
}

//==============================================================================
void AudioApplication::registerParameters (const Program& prototype)
{
    if (mirror.size() > 0)
        return; // host parameters are created once

    // A copy of its own, so it outlives the caller's prototype. It later serves the mirror
    // refresh, and the new bank that setStateInformation may have to create.
    registeredPrototype = new Program (prototype);

    // Host parameters are added in program order, so one index addresses the host parameter, the
    // mirror slot and the program value. Adding others before or between them would break
    // flushParameterMirror.
    for (int i = 0; i < prototype.getNumParameters(); ++i)
    {
        juce::RangedAudioParameter* parameter = createHostParameter (prototype, i);
        parameter->addListener (&hostParameterListener);
        // The processor owns the parameter from here on and deletes it.
        addParameter (parameter);
    }

    // Up to this point the mirror has size 0 and storeParameterValue drops what it is given.
    mirror.allocate (prototype.getNumParameters());
    refreshParameterMirror();
}

juce::RangedAudioParameter* AudioApplication::createHostParameter (const Program& prototype, int index)
{
    const ParametricComponent::Parameter& parameter = prototype.getParameter (index);
    const ParameterDescriptor& parameterDescriptor = parameter.getDescriptor();
    // Held by value and copied into the conversion functions below, which therefore do not depend
    // on the descriptor staying alive.
    const Range<float> range = parameterDescriptor.range;

    const juce::ParameterID identifier (toJuceString (parameter.getName()), parameterDescriptor.versionHint);
    const juce::String displayName = toJuceString (parameterDescriptor.externalName);

    // The default the host gets: the current program's value when there is a current program,
    // otherwise the prototype's default.
    float normalisedDefault = parameter.getDefaultValue();
    float plainDefault = prototype.getParameterDefaultValueInRange (index);
    // The current program may have fewer parameters than the prototype; for those beyond its end
    // the prototype's default stands.
    if (Program* current = findCurrentProgram(); current != nullptr && index < current->getNumParameters())
    {
        normalisedDefault = current->getParameterValue (index);
        plainDefault = range.convertFrom0to1 (normalisedDefault);
    }

    // From kind 2 on, the parameter is a list of texts. JUCE wants the default as an item index
    // there, so the normalised value is converted: 0.5 of three texts gives 1.5 and thus item 1.
    if (parameterDescriptor.kind >= 2)
    {
        juce::StringArray texts;
        for (int t = 0; t < parameterDescriptor.texts.getSize(); ++t)
            texts.add (toJuceString (parameterDescriptor.texts[t]));

        const int defaultIndex = choiceIndexForDefault (normalisedDefault, texts.size());
        const auto attributes =
            juce::AudioParameterChoiceAttributes().withLabel (toJuceString (parameterDescriptor.unit));
        if (parameterDescriptor.metaParameter)
            return new ParametricComponent::MetaParameter<juce::AudioParameterChoice> (identifier, displayName, texts,
                                                                                       defaultIndex, attributes);
        return new juce::AudioParameterChoice (identifier, displayName, texts, defaultIndex, attributes);
    }

    // JUCE passes the limits as the first two arguments of these functions. They are ignored,
    // because the captured range already holds them along with its own mapping.
    juce::NormalisableRange<float> hostRange (
        range.minimum, range.maximum,
        [range] (float, float, float normalised) { return range.convertFrom0to1 (normalised); },
        [range] (float, float, float plain) { return range.convertTo0to1 (plain); });

    std::function<juce::String (float, int)> valueToText;
    if (parameterDescriptor.valueToText)
    {
        // The function is captured by copy, since the host can ask for a text long after this call
        // has returned.
        valueToText = [function = parameterDescriptor.valueToText] (float value, int maximumLength)
        { return toJuceString (function (value, maximumLength)); };
    }
    else
    {
        valueToText = [decimals = parameterDescriptor.decimals,
                       unit = toJuceString (parameterDescriptor.unit)] (float value, int maximumLength)
        { return formatParameterValue (value, maximumLength, decimals, unit); };
    }

    // The label stays empty because the default value text already ends with the unit, which a
    // host would otherwise show twice. Unlike the choice case, the default passed below is a plain
    // value, not an index.
    const auto attributes = juce::AudioParameterFloatAttributes()
                                .withLabel (juce::String())
                                .withCategory (juce::AudioProcessorParameter::genericParameter)
                                .withStringFromValueFunction (std::move (valueToText));
    if (parameterDescriptor.metaParameter)
        return new ParametricComponent::MetaParameter<juce::AudioParameterFloat> (identifier, displayName, hostRange,
                                                                                  plainDefault, attributes);
    return new juce::AudioParameterFloat (identifier, displayName, hostRange, plainDefault, attributes);
}

//==============================================================================
void AudioApplication::parameterValueChanged (int parameterIndex, float newValue)
{
    // The value is stored before the hook runs. JUCE calls listeners on the thread that made the
    // change, which can be the audio thread, so overrides of the hook must not block.
    storeParameterValue (parameterIndex, newValue);
    onParameterValueChanged (parameterIndex, newValue);
}

void AudioApplication::parameterGestureChanged (int parameterIndex, bool gestureIsStarting)
{
    // The start and end of a gesture bracket the recording, so both calls have to arrive for the
    // same parameter index.
    if (gestureIsStarting)
        undoRedoHandler.beginRecordParameterValueChange (parameterIndex);
    else
        undoRedoHandler.endRecordParameterValueChange (parameterIndex);
}

//==============================================================================
float AudioApplication::getStoredParameterValue (int index) const noexcept
{
    // Reads the mirror instead of the program, so it needs no look at the bank list and also sees
    // values that have not been flushed yet.
    return mirror.get (index);
}

void AudioApplication::storeParameterValue (int index, float value) noexcept
{
    if (index < 0 || index >= mirror.size())
        return;

    if (isMessageThread())
    {
        // On the message thread the program is written directly along with the mirror, so nothing
        // is left for a later flush.
        mirror.set (index, value);
        if (Program* program = findCurrentProgram(); program != nullptr && index < program->getNumParameters())
            program->setParameterValue (index, value);
    }
    else
    {
        // Off the message thread the banks are left alone, since they may be changing there. The
        // value waits in the mirror until flushParameterMirror picks it up, normally at the next
        // tick of the 25 ms timer.
        mirror.write (index, value);
    }
}

// Meant for the message thread, as it writes to the current program and notifies the host.
void AudioApplication::flushParameterMirror()
{
    if (!mirror.hasWrites())
        return;

    Program* const program = findCurrentProgram();
    const juce::Array<juce::AudioProcessorParameter*>& hostParameters = getParameters();
    mirror.takeWrites (
        [&] (int index, float value)
        {
            if (program != nullptr && index < program->getNumParameters())
                program->setParameterValue (index, value);
            if (index < hostParameters.size())
            {
                // The previous mark is kept and put back because the host call can lead to another
                // flush inside this one, which would otherwise leave the wrong parameter marked.
                const MirrorEcho previous = mirrorEcho;
                // Has to be set before the call. Without the mark the listener would store the
                // value a second time and run onParameterValueChanged for it again.
                mirrorEcho = { this, index };
                hostParameters[index]->setValueNotifyingHost (value);
                mirrorEcho = previous;
            }
        });
}

void AudioApplication::refreshParameterMirror()
{
    // Needed whenever another program becomes current, because getStoredParameterValue answers
    // from the mirror alone.
    mirror.refreshFrom (findCurrentProgram(), registeredPrototype.get());
}

//==============================================================================
const juce::AudioPlayHead::CurrentPositionInfo& AudioApplication::updateAndGetCurrentPositionInfo()
{
    juce::AudioPlayHead* playHead = getPlayHead();
    // Without a play head the last known position is returned unchanged, and the same happens when
    // the play head has no position to give.
    if (playHead == nullptr)
        return lastPositionInfo;

    // Filled as JUCE's own (deprecated) getCurrentPosition does: defaults for what the play head
    // does not know.
    if (const auto position = playHead->getPosition())
    {
        auto& info = lastPositionInfo;
        // Reset first, so that a field the play head leaves out this time does not keep its value
        // from an earlier call.
        info.resetToDefault();

        if (const auto signature = position->getTimeSignature())
        {
            info.timeSigNumerator = signature->numerator;
            info.timeSigDenominator = signature->denominator;
        }
        if (const auto loop = position->getLoopPoints())
        {
            info.ppqLoopStart = loop->ppqStart;
            info.ppqLoopEnd = loop->ppqEnd;
        }
        if (const auto frameRate = position->getFrameRate())
            info.frameRate = *frameRate;
        if (const auto timeInSeconds = position->getTimeInSeconds())
            info.timeInSeconds = *timeInSeconds;
        if (const auto lastBarStart = position->getPpqPositionOfLastBarStart())
            info.ppqPositionOfLastBarStart = *lastBarStart;
        if (const auto ppqPosition = position->getPpqPosition())
            info.ppqPosition = *ppqPosition;
        if (const auto originTime = position->getEditOriginTime())
            info.editOriginTime = *originTime;
        if (const auto bpm = position->getBpm())
            info.bpm = *bpm;
        if (const auto timeInSamples = position->getTimeInSamples())
            info.timeInSamples = *timeInSamples;

        // These three are plain flags in JUCE's position, not optional values, so they are copied
        // without a test.
        info.isPlaying = position->getIsPlaying();
        info.isRecording = position->getIsRecording();
        info.isLooping = position->getIsLooping();
    }
    // The caller gets a reference to a member that the next call overwrites, so values needed for
    // longer have to be copied.
    return lastPositionInfo;
}

//==============================================================================
void AudioApplication::onParameterValueChanged (int, float) {}

// The default accepts the change. An override that returns a failure stops it before anything is
// stored or recorded, and the caller of the setter receives that result.
Result AudioApplication::onMetadataValueChangeRequested (const String&, const Variant&)
{
    return Result::success();
}

Result AudioApplication::onSessionMetadataValueChangeRequested (const String&, const Variant&)
{
    return Result::success();
}

Result AudioApplication::onNonPersistentMetadataValueChangeRequested (const String&, const Variant&)
{
    return Result::success();
}

// The changed hooks run after the value has been stored, so an override can read it back through
// the matching getter.
void AudioApplication::onMetadataValueChanged (const String&, const Variant&) {}
void AudioApplication::onSessionMetadataValueChanged (const String&, const Variant&) {}
void AudioApplication::onNonPersistentMetadataValueChanged (const String&, const Variant&) {}
void AudioApplication::onCurrentStateRequested() {}
void AudioApplication::onCurrentProgramChange() {}
void AudioApplication::onMemoryReset() {}
void AudioApplication::onSampleRateChange (float) {}
void AudioApplication::onBlockSizeChange (int) {}
void AudioApplication::onReleaseResources() {}
void AudioApplication::onAudioThreadEvent (const AudioThreadEvent&) {}

Result AudioApplication::onUpdateProgramToLatestVersion (Program&)
{
    return Result::success();
}

Result AudioApplication::onUpdateProgramBankToLatestVersion (ProgramBank&)
{
    return Result::success();
}

// An application that does not override this reports each custom event as a failure naming the
// event, so the sender learns that nothing was done.
Result AudioApplication::onCustomEventReceived (const Event& event)
{
    return Result::failure (String ("Unsupported event").concat (event.getName()));
}

} // namespace Vantor::juce_ext
