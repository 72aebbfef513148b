// Program and session metadata: the validation of a new program value, the road by which it enters the current
// program, and what the processor and its modules do with program and session values.

#include "PluginProcessor/PluginProcessor.h"

#include "vantor_audio/juce_ext/StandaloneBasicAudioPlayHead.h"

#include <algorithm>
#include <cmath>

namespace
{
using Keys = TessivarMetadata;
using Session = TessivarMetadata::Session;

/** A processor key that lands on a key of one of the two cabinet simulators. */
struct CabinetKey
{
    const char* key;
    bool chainA;
    const Vantor::String& simulatorKey;
    const char* refusal; ///< the text of a value of the wrong type; null where the simulator alone decides
};

template <size_t count>
const CabinetKey* findCabinetKey (const Vantor::String& name, const CabinetKey (&keys)[count])
{
    for (const CabinetKey& entry : keys)
        if (name == Vantor::String (entry.key))
            return &entry;
    return nullptr;
}

using CabMeta = CabSimulator::Metadata;

/** The four built-in cabinet keys: a string or null, then the simulator's answer. */
const CabinetKey* findInternalCabinetKey (const Vantor::String& name)
{
    static const CabinetKey keys[] = {
        { Keys::InternalCabinetA, true, CabMeta::InternalCabinet,
          "CabA1Model metadata value must be a string or null" },
        { Keys::InternalCabinetA2, true, CabMeta::InternalCabinet2,
          "CabA2Model metadata value must be a string or null" },
        { Keys::InternalCabinetB, false, CabMeta::InternalCabinet,
          "CabB1Model metadata value must be a string or null" },
        { Keys::InternalCabinetB2, false, CabMeta::InternalCabinet2,
          "CabB2Model metadata value must be a string or null" },
    };
    return findCabinetKey (name, keys);
}

/** The four user impulse-response paths: the simulator alone decides. */
const CabinetKey* findIRPathKey (const Vantor::String& name)
{
    static const CabinetKey keys[] = {
        { Keys::IRPathA, true, CabMeta::IRPath, nullptr },
        { Keys::IRPathA2, true, CabMeta::IRPath2, nullptr },
        { Keys::IRPathB, false, CabMeta::IRPath, nullptr },
        { Keys::IRPathB2, false, CabMeta::IRPath2, nullptr },
    };
    return findCabinetKey (name, keys);
}

/** The six link flags: booleans only. */
const CabinetKey* findLinkKey (const Vantor::String& name)
{
    static const CabinetKey keys[] = {
        { Keys::CabsALinkDistance, true, CabMeta::CabsLinkDistance,
          "CabsALinkDistance metadata value must be a boolean value" },
        { Keys::CabsALinkHPF, true, CabMeta::CabsLinkHPF, "CabsALinkHPF metadata value must be a boolean value" },
        { Keys::CabsALinkLPF, true, CabMeta::CabsLinkLPF, "CabsALinkLPF metadata value must be a boolean value" },
        { Keys::CabsBLinkDistance, false, CabMeta::CabsLinkDistance,
          "CabsBLinkDistance metadata value must be a boolean value" },
        { Keys::CabsBLinkHPF, false, CabMeta::CabsLinkHPF, "CabsBLinkHPF metadata value must be a boolean value" },
        { Keys::CabsBLinkLPF, false, CabMeta::CabsLinkLPF, "CabsBLinkLPF metadata value must be a boolean value" },
    };
    return findCabinetKey (name, keys);
}

bool isProgramMetadataKey (const Vantor::String& name)
{
    const auto& keys = programMetadataDefaults();
    return std::any_of (keys.begin(), keys.end(), [&name] (const MetadataDefault& entry) { return entry.key == name; });
}

bool isKey (const Vantor::String& name, const char* key)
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
    if (text == Vantor::String (Keys::Value::RoutingMonoToStereo))
        return 1;
    if (text == Vantor::String (Keys::Value::RoutingStereo))
        return 2;
    return 0;
}

Vantor::Result TessivarAudioProcessor::onMetadataValueChangeRequested (const Vantor::String& name,
                                                                       const Vantor::Variant& value)
{
    if (isKey (name, Keys::Routing) && !getSessionMetadataValue (Session::RoutingLocked).isNull())
        return Vantor::Result::failure ("Routing Locked");

    if (const CabinetKey* cabinet = findInternalCabinetKey (name))
    {
        if (!value.isString() && !value.isNull())
            return Vantor::Result::failure (cabinet->refusal);
        return (cabinet->chainA ? cabSimA : cabSimB).isMetadataValueChangeAllowed (cabinet->simulatorKey, value);
    }

    if (const CabinetKey* path = findIRPathKey (name))
        return (path->chainA ? cabSimA : cabSimB).isMetadataValueChangeAllowed (path->simulatorKey, value);

    if (const CabinetKey* link = findLinkKey (name))
        return value.isBoolean() ? Vantor::Result::success() : Vantor::Result::failure (link->refusal);

    if (isKey (name, Keys::PresetBPM))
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
    if (isKey (name, Keys::AmpCabinetALocked) || isKey (name, Keys::AmpCabinetBLocked))
        refreshAmpCabinetLocks();
    return result;
}

void TessivarAudioProcessor::onMetadataValueChanged (const Vantor::String& name, const Vantor::Variant& value)
{
    if (isKey (name, Keys::Routing))
    {
        if (value.isString() && !value.stringValue().isEmpty())
            routingMode.store (routingModeForText (value.stringValue()), std::memory_order_relaxed);
        return;
    }

    if (const CabinetKey* path = findIRPathKey (name))
    {
        // The simulator validates again and hands the new responses over itself: processing goes on.
        (void)(path->chainA ? cabSimA : cabSimB).setMetadataValue (path->simulatorKey, value);
        return;
    }

    if (const CabinetKey* cabinet = findInternalCabinetKey (name))
    {
        // Installing a built-in response rebuilds the engines: not while a block runs.
        suspendProcessing (true);
        (void)(cabinet->chainA ? cabSimA : cabSimB).setMetadataValue (cabinet->simulatorKey, value);
        suspendProcessing (false);
        return;
    }

    if (const CabinetKey* link = findLinkKey (name))
    {
        (void)(link->chainA ? cabSimA : cabSimB).setMetadataValue (link->simulatorKey, value);
        return;
    }

    if (isKey (name, Keys::AmpCabinetALocked) || isKey (name, Keys::AmpCabinetBLocked))
    {
        // The audio thread's copies; on a preset load the program holds the value already.
        refreshAmpCabinetLocks();
        if (value.isBoolean() && value.boolValue())
            runAmpCabinetLock (isKey (name, Keys::AmpCabinetALocked));
        return;
    }

    if (isKey (name, Keys::PresetBPM))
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
    (void)setMetadataValue (chainA ? Keys::InternalCabinetA : Keys::InternalCabinetB, cabinet);
    (void)setMetadataValue (chainA ? Keys::InternalCabinetA2 : Keys::InternalCabinetB2, cabinet);
}

void TessivarAudioProcessor::onSessionMetadataValueChanged (const Vantor::String& name, const Vantor::Variant& value)
{
    using Tuner = Vantor::GuitarTuner::Parameters;

    if (isKey (name, Session::InputLevel))
    {
        if (!value.isNumeric())
            return;
        // Not clamped; but a gain that is not finite would silence every later block through the output guard.
        const float gain = inputGainForLevel (value.numericValue<float>());
        if (std::isfinite (gain))
            inputGain.store (gain, std::memory_order_relaxed);
    }
    else if (isKey (name, Session::TunerSensitivity))
    {
        if (value.isNumeric())
            tuner.setParameterValue (Tuner::Sensitivity, value.numericValue<float>());
    }
    else if (isKey (name, Session::TunerFrequency))
    {
        if (value.isNumeric())
            tuner.setParameterValueInRange (Tuner::CalibrationFrequency, value.numericValue<float>());
    }
    else if (isKey (name, Session::TunerMute))
    {
        if (value.isBoolean())
            tuner.setParameterValue (Tuner::Mute, value.boolValue() ? 1.0f : 0.0f);
    }
    else if (isKey (name, Session::RoutingLocked))
    {
        // Null unlocks and leaves the routing as it is.
        if (value.isString())
            routingMode.store (routingModeForText (value.stringValue()), std::memory_order_relaxed);
    }
}
