// Program and session metadata: the validation of a new program value, the road by which it enters the current
// program, and what the processor and its modules do with program and session values.

#include "PluginProcessor/PluginProcessor.h"

#include "vantor_audio/juce_ext/StandaloneBasicAudioPlayHead.h"

#include <algorithm>
#include <cmath>

namespace
{
using ProgramKeys = TessivarMetadata;
using SessionKeys = TessivarMetadata::Session;

/** A processor key that lands on a key of one of the two cabinet simulators. */
struct CabinetMetadataKey
{
    const char* key;
    bool chainA;
    const Vantor::String& simulatorKey;
    const char* refusal; ///< the text of a value of the wrong type; null where the simulator alone decides
};

template <size_t count>
const CabinetMetadataKey* findCabinetMetadataKey (const Vantor::String& name, const CabinetMetadataKey (&keys)[count])
{
    for (const CabinetMetadataKey& entry : keys)
        if (name == Vantor::String (entry.key))
            return &entry;
    return nullptr;
}

using CabinetSimulatorKeys = CabSimulator::Metadata;

/** The four built-in cabinet keys: a string or null, then the simulator's answer. */
const CabinetMetadataKey* findInternalCabinetKey (const Vantor::String& name)
{
    static const CabinetMetadataKey keys[] = {
        { ProgramKeys::InternalCabinetA, true, CabinetSimulatorKeys::InternalCabinet,
          "CabA1Model metadata value must be a string or null" },
        { ProgramKeys::InternalCabinetA2, true, CabinetSimulatorKeys::InternalCabinet2,
          "CabA2Model metadata value must be a string or null" },
        { ProgramKeys::InternalCabinetB, false, CabinetSimulatorKeys::InternalCabinet,
          "CabB1Model metadata value must be a string or null" },
        { ProgramKeys::InternalCabinetB2, false, CabinetSimulatorKeys::InternalCabinet2,
          "CabB2Model metadata value must be a string or null" },
    };
    return findCabinetMetadataKey (name, keys);
}

/** The four user impulse-response paths: the simulator alone decides. */
const CabinetMetadataKey* findIRPathKey (const Vantor::String& name)
{
    static const CabinetMetadataKey keys[] = {
        { ProgramKeys::IRPathA, true, CabinetSimulatorKeys::IRPath, nullptr },
        { ProgramKeys::IRPathA2, true, CabinetSimulatorKeys::IRPath2, nullptr },
        { ProgramKeys::IRPathB, false, CabinetSimulatorKeys::IRPath, nullptr },
        { ProgramKeys::IRPathB2, false, CabinetSimulatorKeys::IRPath2, nullptr },
    };
    return findCabinetMetadataKey (name, keys);
}

/** The six link flags: booleans only. */
const CabinetMetadataKey* findLinkKey (const Vantor::String& name)
{
    static const CabinetMetadataKey keys[] = {
        { ProgramKeys::CabsALinkDistance, true, CabinetSimulatorKeys::CabsLinkDistance,
          "CabsALinkDistance metadata value must be a boolean value" },
        { ProgramKeys::CabsALinkHPF, true, CabinetSimulatorKeys::CabsLinkHPF,
          "CabsALinkHPF metadata value must be a boolean value" },
        { ProgramKeys::CabsALinkLPF, true, CabinetSimulatorKeys::CabsLinkLPF,
          "CabsALinkLPF metadata value must be a boolean value" },
        { ProgramKeys::CabsBLinkDistance, false, CabinetSimulatorKeys::CabsLinkDistance,
          "CabsBLinkDistance metadata value must be a boolean value" },
        { ProgramKeys::CabsBLinkHPF, false, CabinetSimulatorKeys::CabsLinkHPF,
          "CabsBLinkHPF metadata value must be a boolean value" },
        { ProgramKeys::CabsBLinkLPF, false, CabinetSimulatorKeys::CabsLinkLPF,
          "CabsBLinkLPF metadata value must be a boolean value" },
    };
    return findCabinetMetadataKey (name, keys);
}

bool isProgramMetadataKey (const Vantor::String& name)
{
    const auto& keys = programMetadataDefaults();
    return std::any_of (keys.begin(), keys.end(), [&name] (const MetadataDefault& entry) { return entry.key == name; });
}

bool isMetadataKey (const Vantor::String& name, const char* key)
{
    return name == Vantor::String (key);
}

/** The input gain factor of an "InputLevel" value x: 2 · 10^((24x − 12) / 20), x as a float. */
float inputGainForLevel (float level)
{
    return 2.0f * std::pow (10.0f, (24.0f * level - 12.0f) / 20.0f);
}
} // namespace

//==============================================================================
int TessivarAudioProcessor::routingModeForText (const Vantor::String& text)
{
    if (text == Vantor::String (ProgramKeys::Value::RoutingMonoToStereo))
        return 1;
    if (text == Vantor::String (ProgramKeys::Value::RoutingStereo))
        return 2;
    return 0;
}

Vantor::Result TessivarAudioProcessor::onMetadataValueChangeRequested (const Vantor::String& name,
                                                                       const Vantor::Variant& value)
{
    if (isMetadataKey (name, ProgramKeys::Routing) && !getSessionMetadataValue (SessionKeys::RoutingLocked).isNull())
        return Vantor::Result::failure ("Routing Locked");

    if (const CabinetMetadataKey* cabinet = findInternalCabinetKey (name))
    {
        if (!value.isString() && !value.isNull())
            return Vantor::Result::failure (cabinet->refusal);
        return (cabinet->chainA ? cabSimA : cabSimB).isMetadataValueChangeAllowed (cabinet->simulatorKey, value);
    }

    if (const CabinetMetadataKey* path = findIRPathKey (name))
        return (path->chainA ? cabSimA : cabSimB).isMetadataValueChangeAllowed (path->simulatorKey, value);

    if (const CabinetMetadataKey* link = findLinkKey (name))
        return value.isBoolean() ? Vantor::Result::success() : Vantor::Result::failure (link->refusal);

    if (isMetadataKey (name, ProgramKeys::PresetBPM))
        return value.isNumeric() ? Vantor::Result::success()
                                 : Vantor::Result::failure ("PresetBPM metadata value must be a numeric value");

    // A key outside the program's set would be reported as set and recorded for undo without ever being stored.
    if (!isProgramMetadataKey (name))
        return Vantor::Result::failure (Vantor::String ("Unknown Metadata key: ") + name);
    return Vantor::Result::success();
}

Vantor::Result TessivarAudioProcessor::setMetadataValueInternal (const Vantor::String& name,
                                                                 const Vantor::Variant& value)
{
    Vantor::Result result = onMetadataValueChangeRequested (name, value);
    if (!result.isOk())
        return result;

    // The modules first: what the change causes (the lock's own cabinet values among it) precedes the value itself.
    onMetadataValueChanged (name, value);

    if (Vantor::Program* program = findCurrentProgram(); program != nullptr && program->containsMetadata (name))
        program->setMetadataValue (name, value);
    if (isMetadataKey (name, ProgramKeys::AmpCabinetALocked) || isMetadataKey (name, ProgramKeys::AmpCabinetBLocked))
        refreshAmpCabinetLocks();
    return result;
}

void TessivarAudioProcessor::onMetadataValueChanged (const Vantor::String& name, const Vantor::Variant& value)
{
    if (isMetadataKey (name, ProgramKeys::Routing))
    {
        if (value.isString() && !value.stringValue().isEmpty())
            routingMode.store (routingModeForText (value.stringValue()), std::memory_order_relaxed);
        return;
    }

    if (const CabinetMetadataKey* path = findIRPathKey (name))
    {
        // The simulator validates again and hands the new responses over itself: processing goes on.
        (void)(path->chainA ? cabSimA : cabSimB).setMetadataValue (path->simulatorKey, value);
        return;
    }

    if (const CabinetMetadataKey* cabinet = findInternalCabinetKey (name))
    {
        // Installing a built-in response rebuilds the engines: not while a block runs.
        suspendProcessing (true);
        (void)(cabinet->chainA ? cabSimA : cabSimB).setMetadataValue (cabinet->simulatorKey, value);
        suspendProcessing (false);
        return;
    }

    if (const CabinetMetadataKey* link = findLinkKey (name))
    {
        (void)(link->chainA ? cabSimA : cabSimB).setMetadataValue (link->simulatorKey, value);
        return;
    }

    if (isMetadataKey (name, ProgramKeys::AmpCabinetALocked) || isMetadataKey (name, ProgramKeys::AmpCabinetBLocked))
    {
        // The audio thread's copies; on a preset load the program holds the value already.
        refreshAmpCabinetLocks();
        if (value.isBoolean() && value.boolValue())
            runAmpCabinetLock (isMetadataKey (name, ProgramKeys::AmpCabinetALocked));
        return;
    }

    if (isMetadataKey (name, ProgramKeys::PresetBPM))
    {
        if (!value.isNumeric() || juce::JUCEApplicationBase::createInstance == nullptr)
            return;
        if (auto* playHead = dynamic_cast<Vantor::juce_ext::StandaloneBasicAudioPlayHead*> (getPlayHead()))
            playHead->tempoBpm.store (std::max (std::min (value.numericValue<double>(), 960.0), 2.0),
                                      std::memory_order_relaxed);
        return;
    }
    // "MIDI Bindings" belongs to the MIDI-learn handler.
}

void TessivarAudioProcessor::runAmpCabinetLock (bool chainA)
{
    const auto& parameters = getParameters();
    const int ampModel = chainA ? Parameter::ampAModel : Parameter::ampBModel;
    const int cabModel = chainA ? Parameter::cabAModel : Parameter::cabBModel;
    const int cab2Model = chainA ? Parameter::cabA2Model : Parameter::cabB2Model;
    if (ampModel >= parameters.size() || cabModel >= parameters.size() || cab2Model >= parameters.size())
        return;

    const Vantor::Variant cabinet (builtInCabinetName (cabinetNumberForAmpValue (parameters[ampModel]->getValue())));
    parameters[cabModel]->setValueNotifyingHost (0.0f);
    parameters[cab2Model]->setValueNotifyingHost (0.0f);
    (void)setMetadataValue (chainA ? ProgramKeys::InternalCabinetA : ProgramKeys::InternalCabinetB, cabinet);
    (void)setMetadataValue (chainA ? ProgramKeys::InternalCabinetA2 : ProgramKeys::InternalCabinetB2, cabinet);
}

void TessivarAudioProcessor::onSessionMetadataValueChanged (const Vantor::String& name, const Vantor::Variant& value)
{
    using Tuner = Vantor::GuitarTuner::Parameters;

    if (isMetadataKey (name, SessionKeys::InputLevel))
    {
        if (!value.isNumeric())
            return;
        // Not clamped; but a gain that is not finite would silence every later block through the output guard.
        const float gain = inputGainForLevel (value.numericValue<float>());
        if (std::isfinite (gain))
            inputGain.store (gain, std::memory_order_relaxed);
    }
    else if (isMetadataKey (name, SessionKeys::TunerSensitivity))
    {
        if (value.isNumeric())
            tuner.setParameterValue (Tuner::Sensitivity, value.numericValue<float>());
    }
    else if (isMetadataKey (name, SessionKeys::TunerFrequency))
    {
        if (value.isNumeric())
            tuner.setParameterValueInRange (Tuner::CalibrationFrequency, value.numericValue<float>());
    }
    else if (isMetadataKey (name, SessionKeys::TunerMute))
    {
        if (value.isBoolean())
            tuner.setParameterValue (Tuner::Mute, value.boolValue() ? 1.0f : 0.0f);
    }
    else if (isMetadataKey (name, SessionKeys::RoutingLocked))
    {
        // Null unlocks and leaves the routing as it is.
        if (value.isString())
            routingMode.store (routingModeForText (value.stringValue()), std::memory_order_relaxed);
    }
}
