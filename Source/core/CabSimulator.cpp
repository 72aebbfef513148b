// The cabinet simulator (CabSimulator): its engines, parameters, metadata and processing.

#include "core/CabSimulator.h"

namespace
{
using CabMode = Vantor::AudioProcessor::ProcessingMode;
using EngineIndex = Vantor::Rodivi4::Parameter;

// Runs a stereo cabinet stage that blends two cabinets on each side. Each channel has a splitter
// whose branch 0 is cabinet 1 and branch 1 is cabinet 2, and a cabinet's model parameter decides
// whether its branches are the built-in engines or the convolvers. Parameter values go to both
// kinds where both have a matching control, selected or not, so a switch finds them up to date.
// Metadata takes its own path: a requested value is checked first, and an accepted one is then
// passed to the convolvers or used to install a built-in cabinet's filter in the engines.
struct CabParameterDefinition
{
    const char* name;
    // Normalised, not in the unit of the range beside it: 0.0 for "Cab HPF" is the low end, 20,
    // and 1.0 for "Cab LPF" is the high end, 22050.
    float defaultValue;
    float minimum, maximum; // the registered range (display and conversion only)
};

// Names, defaults and ranges of the 22 parameters, in index order.
constexpr CabParameterDefinition cabSimulatorParameters[CabSimulator::Parameter::count] = {
    { "Cab Status", 1.0f, 0.0f, 1.0f },     { "Cab Model", 0.0f, 0.0f, 1.0f },
    { "Cab Mic X", 0.3f, 0.0f, 1.0f },      { "Cab Mic Y", 0.5f, 0.0f, 1.0f },
    { "Cab Mic Z", 0.0f, 0.0f, 1.0f },      { "Cab Mic W", 0.0f, 0.0f, 1.0f },
    { "Cab HPF", 0.0f, 20.0f, 400.0f },     { "Cab LPF", 1.0f, 4000.0f, 22050.0f },
    { "Cab Resonance", 0.0f, 0.0f, 1.0f },  { "Cab Phase", 0.0f, 0.0f, 1.0f },
    { "Cab Level", 0.5f, 0.0f, 1.0f },      { "Cab2 Model", 0.0f, 0.0f, 1.0f },
    { "Cab2 Mic X", 0.3f, 0.0f, 1.0f },     { "Cab2 Mic Y", 0.5f, 0.0f, 1.0f },
    { "Cab2 Mic Z", 0.0f, 0.0f, 1.0f },     { "Cab2 Mic W", 0.0f, 0.0f, 1.0f },
    { "Cab2 HPF", 0.0f, 20.0f, 400.0f },    { "Cab2 LPF", 1.0f, 4000.0f, 22050.0f },
    { "Cab2 Resonance", 0.0f, 0.0f, 1.0f }, { "Cab2 Phase", 0.0f, 0.0f, 1.0f },
    { "Cab2 Level", 0.5f, 0.0f, 1.0f },     { "Balance", 0.0f, 0.0f, 1.0f },
};

// Where one cabinet parameter goes in each kind of engine. The row number is the parameter minus
// micX, so the rows must keep the order of the parameters from micX to level; a row moved or left
// out would shift the ones after it to the wrong control.
struct CabParameterTargets
{
    int engine;    // the engines' parameter
    int convolver; // the convolvers' parameter, -1 for none
};

// Cabinet parameters 2-10 (cabinet 2: 12-20), in that order.
constexpr CabParameterTargets cabParameterTargets[] = {
    { EngineIndex::x, -1 },
    { EngineIndex::y, -1 },
    { EngineIndex::z, -1 },
    { EngineIndex::w, -1 },
    { EngineIndex::highPass, Vantor::Daziv::hpfFrequency },
    { EngineIndex::lowPass, Vantor::Daziv::lpfFrequency },
    { EngineIndex::resonance, Vantor::Daziv::resonance },
    { EngineIndex::phase, Vantor::Daziv::phase },
    { EngineIndex::level, Vantor::Daziv::inputLevel },
};

// One handler serves each CabSimulator in the process, so the cabinet data is shared, while the
// engines are members of their own simulator.
CabSimulator::CabinetHandler& cabinetHandler()
{
    return Vantor::Singleton<CabSimulator::CabinetHandler>::getInstance();
}

// Tests the type and not the value, so true and false both pass; text becomes the failure message.
Vantor::Result booleanRefusal (const Vantor::Variant& value, const char* text)
{
    return value.isBoolean() ? Vantor::Result::success() : Vantor::Result::failure (text);
}
} // namespace

const Vantor::String CabSimulator::Metadata::IRPath ("IRPath");
const Vantor::String CabSimulator::Metadata::InternalCabinet ("InternalCabinet");
const Vantor::String CabSimulator::Metadata::AmpLock ("AmpLock");
const Vantor::String CabSimulator::Metadata::IRPath2 ("IRPath2");
const Vantor::String CabSimulator::Metadata::InternalCabinet2 ("InternalCabinet2");
// The three link flags must be boolean, but a change to one triggers no action in
// onMetadataValueChange; here they are just kept.
const Vantor::String CabSimulator::Metadata::CabsLinkDistance ("CabsLinkDistance");
const Vantor::String CabSimulator::Metadata::CabsLinkHPF ("CabsLinkHPF");
const Vantor::String CabSimulator::Metadata::CabsLinkLPF ("CabsLinkLPF");

//==================================================================================================
CabSimulator::CabSimulator (float sampleRate)
    : Vantor::ProgrammableSpecializedAudioProcessor<float> (2, 2, sampleRate, "CabSimulator", Parameter::count),
      micCab1L (cabinetHandler().cabinetPack.getHandler(), sampleRate),
      micCab1R (cabinetHandler().cabinetPack.getHandler(), sampleRate),
      micCab2L (cabinetHandler().cabinetPack.getHandler(), sampleRate),
      micCab2R (cabinetHandler().cabinetPack.getHandler(), sampleRate), convolver1L ("Convolver1L", sampleRate),
      convolver1R ("Convolver1R", sampleRate), convolver2L ("Convolver2L", sampleRate),
      convolver2R ("Convolver2R", sampleRate), leftSplitter (2, 2, sampleRate), rightSplitter (2, 2, sampleRate)
{
    // Engines and convolvers receive the same normalised level but translate it through their own
    // ranges. The middle of this range is -18, while the middle of the convolvers' range below is
    // 0.
    for (Vantor::Rodivi4* engine : { &micCab1L, &micCab1R, &micCab2L, &micCab2R })
        engine->setParameterRange (EngineIndex::level, Vantor::Range<float>{ -36.0f, 0.0f });
    for (Vantor::Daziv* convolver : { &convolver1L, &convolver1R, &convolver2L, &convolver2R })
        convolver->setParameterRange (Vantor::Daziv::inputLevel, Vantor::Range<float>{ -18.0f, 18.0f });

    registerMetadata (Metadata::IRPath, Vantor::Variant (""));
    // Has to be a key of the handler's built-in cabinets, the same condition
    // onMetadataValueChangeRequested puts on later values.
    registerMetadata (Metadata::InternalCabinet, Vantor::Variant ("Cab 1"));
    registerMetadata (Metadata::AmpLock, Vantor::Variant (false));
    registerMetadata (Metadata::IRPath2, Vantor::Variant (""));
    registerMetadata (Metadata::InternalCabinet2, Vantor::Variant ("Cab 1"));
    registerMetadata (Metadata::CabsLinkDistance, Vantor::Variant (false));
    registerMetadata (Metadata::CabsLinkHPF, Vantor::Variant (false));
    registerMetadata (Metadata::CabsLinkLPF, Vantor::Variant (false));
    for (int i = 0; i < Parameter::count; ++i)
    {
        const CabParameterDefinition& p = cabSimulatorParameters[i];
        registerParameter (i, p.name, p.defaultValue, Vantor::Range<float>{ p.minimum, p.maximum });
    }

    // Starts both cabinets on the built-in engines, in agreement with the default 0.0 of "Cab
    // Model" and "Cab2 Model". The splitters are given addresses of members, so this object owns
    // what they point to.
    leftSplitter.setBranchProcessor (0, &micCab1L);
    leftSplitter.setBranchProcessor (1, &micCab2L);
    rightSplitter.setBranchProcessor (0, &micCab1R);
    rightSplitter.setBranchProcessor (1, &micCab2R);

    // Comes after the branches are connected and the metadata and parameters registered, so
    // whatever is applied from here finds complete splitters.
    reloadProgram();
}

CabSimulator::~CabSimulator() = default;

Vantor::Rodivi4& CabSimulator::getEngine (int cabinet, int channel) noexcept
{
    // Nothing is range-checked: a cabinet other than 0 means the second one and a channel other
    // than 0 means the right one.
    return cabinet == 0 ? (channel == 0 ? micCab1L : micCab1R) : (channel == 0 ? micCab2L : micCab2R);
}

Vantor::Daziv& CabSimulator::getConvolver (int cabinet, int channel) noexcept
{
    return cabinet == 0 ? (channel == 0 ? convolver1L : convolver1R) : (channel == 0 ? convolver2L : convolver2R);
}

// Visits the eight engines whether or not a splitter currently uses them, which is what keeps the
// idle ones ready for a switch.
template <typename Action>
void CabSimulator::forEachEngine (Action&& action)
{
    using Engine = Vantor::SpecializedAudioProcessor<float>;
    // The two kinds are different classes, so they are collected as pointers to their common base;
    // an action can use just what that base offers.
    Engine* const engines[] = { &micCab1L,    &micCab1R,    &micCab2L,    &micCab2R,
                                &convolver1L, &convolver1R, &convolver2L, &convolver2R };
    for (Engine* engine : engines)
        action (*engine);
}

//==================================================================================================
void CabSimulator::onSampleRateChange (float newSampleRate)
{
    // Sets the path to the value it already has. Its hook, onMetadataValueChange, is where a path
    // is handed to both convolvers of a cabinet.
    setMetadataValue (Metadata::IRPath, getMetadataValue (Metadata::IRPath));
    setMetadataValue (Metadata::IRPath2, getMetadataValue (Metadata::IRPath2));
    leftSplitter.setSampleRate (newSampleRate);
    rightSplitter.setSampleRate (newSampleRate);
    // The engines that are not branches too, here on the message thread, so that a later "Model" switch finds
    // them at this rate and does not re-rate them (re-reading files, re-rendering) where it is made.
    forEachEngine ([newSampleRate] (Vantor::SpecializedAudioProcessor<float>& engine)
                   { engine.setSampleRate (newSampleRate); });
}

void CabSimulator::onBlockSizeChange (int newBlockSize)
{
    // A size below 1 is ignored, so splitters and engines keep the size they had.
    if (newBlockSize < 1)
        return;
    leftSplitter.setBlockSize (newBlockSize);
    rightSplitter.setBlockSize (newBlockSize);
    // Includes the engines that are not branches, since selectCabinetEngines swaps pointers
    // without setting a block size.
    forEachEngine ([newBlockSize] (Vantor::SpecializedAudioProcessor<float>& engine)
                   { engine.setBlockSize (newBlockSize); });
}

void CabSimulator::onMemoryReset()
{
    leftSplitter.resetMemory();
    rightSplitter.resetMemory();
}

void CabSimulator::onProcessMono (float* input, float* output, int numSamples)
{
    // Mono uses the left splitter alone, so the right-hand engines do not run; both cabinets are
    // still blended, as each splitter has a branch for either.
    leftSplitter.processMono (input, output, numSamples);
}

void CabSimulator::onProcessStereo (float* inputLeft, float* inputRight, float* outputLeft, float* outputRight,
                                    int numSamples)
{
    // The sides share no signal: each splitter reads and writes its own channel. They sound alike
    // because parameters, branches and weights are set in pairs.
    leftSplitter.processMono (inputLeft, outputLeft, numSamples);
    rightSplitter.processMono (inputRight, outputRight, numSamples);
}

//==================================================================================================
void CabSimulator::selectCabinetEngines (int cabinet, bool convolvers)
{
    // The two alternatives are pointers to different classes, and the conditional operator needs a
    // common type. Casting one to the base lets the other convert by itself.
    Vantor::SpecializedAudioProcessor<float>* left =
        convolvers ? static_cast<Vantor::SpecializedAudioProcessor<float>*> (&getConvolver (cabinet, 0))
                   : &getEngine (cabinet, 0);
    Vantor::SpecializedAudioProcessor<float>* right =
        convolvers ? static_cast<Vantor::SpecializedAudioProcessor<float>*> (&getConvolver (cabinet, 1))
                   : &getEngine (cabinet, 1);
    // The cabinet number doubles as the branch number, which the balance weights rely on too. Both
    // sides change together, and the engine that is replaced remains a member with its settings
    // intact.
    leftSplitter.setBranchProcessor (cabinet, left);
    rightSplitter.setBranchProcessor (cabinet, right);
}

void CabSimulator::applyCabinetParameter (int cabinet, int parameter, float value)
{
    // The parameter must lie between micX and level, which the caller ensures. "Cab HPF" is 6, so
    // 6 - 2 picks row 4, the high-pass targets.
    const CabParameterTargets& targets = cabParameterTargets[parameter - Parameter::micX];
    getEngine (cabinet, 0).setParameterValue (targets.engine, value);
    getEngine (cabinet, 1).setParameterValue (targets.engine, value);
    // The four microphone controls have no counterpart in the convolvers, so they end here.
    if (targets.convolver < 0)
        return;
    getConvolver (cabinet, 0).setParameterValue (targets.convolver, value);
    getConvolver (cabinet, 1).setParameterValue (targets.convolver, value);
}

void CabSimulator::onParameterValueChange (int index, float value)
{
    if (index == Parameter::status)
    {
        // NaN fails the comparison and therefore gives Bypass.
        setProcessingMode (value >= 0.5f ? CabMode::Normal : CabMode::Bypass);
    }
    else if (index == Parameter::model || index == Parameter::model + Parameter::cabinet2)
    {
        // From 0.5 upwards the convolvers are chosen, below it the built-in engines. The value is
        // used for this choice and not passed on to any engine.
        selectCabinetEngines (index == Parameter::model ? 0 : 1, value >= 0.5f);
    }
    else if (index >= Parameter::micX && index <= Parameter::level)
    {
        applyCabinetParameter (0, index, value);
    }
    else if (index >= Parameter::micX + Parameter::cabinet2 && index <= Parameter::level + Parameter::cabinet2)
    {
        // Taking off the offset lets the second cabinet use the same rows as the first: "Cab2 HPF"
        // is 16, becomes 6 and again picks row 4.
        applyCabinetParameter (1, index - Parameter::cabinet2, value);
    }
    else if (index == Parameter::balance)
    {
        for (auto* splitter : { &leftSplitter, &rightSplitter })
        {
            // The weights add up to 1, and both sides get the same pair: a balance of 0.25 gives
            // cabinet 1 a weight of 0.75 and cabinet 2 one of 0.25. The default 0 leaves cabinet 1
            // alone.
            splitter->setBranchWeight (0, 1.0f - value);
            splitter->setBranchWeight (1, value);
        }
    }
}

//==================================================================================================
Vantor::Result CabSimulator::onMetadataValueChangeRequested (const Vantor::String& name, const Vantor::Variant& value)
{
    // Asking the left convolver is enough, because onMetadataValueChange gives both channels the
    // same value under the same key.
    if (name == Metadata::IRPath)
        return convolver1L.isMetadataValueChangeAllowed (Vantor::Daziv::Metadata::getKey (0), value);
    if (name == Metadata::IRPath2)
        return convolver2L.isMetadataValueChangeAllowed (Vantor::Daziv::Metadata::getKey (0), value);
    if (name == Metadata::InternalCabinet || name == Metadata::InternalCabinet2)
    {
        // The type is tested first, since the lookup below works on the string value.
        if (!value.isString())
            return Vantor::Result::failure (name + " metadata value must be a string");
        if (!cabinetHandler().getBuiltInIrs().containsKey (value.stringValue()))
            return Vantor::Result::failure (Vantor::String ("Cabinet named '") + value.stringValue() +
                                            "' does not exist");
        return Vantor::Result::success();
    }
    if (name == Metadata::CabsLinkDistance)
        return booleanRefusal (value, "CabsALinkDistance metadata value must be a boolean value");
    if (name == Metadata::CabsLinkHPF)
        return booleanRefusal (value, "CabsLinkHPF metadata value must be a boolean value");
    if (name == Metadata::CabsLinkLPF)
        return booleanRefusal (value, "CabsLinkLPF metadata value must be a boolean value");
    // Names without a rule above are accepted with any value.
    return Vantor::Result::success();
}

void CabSimulator::installBuiltInCabinet (int cabinet, const Vantor::String& key)
{
    CabinetHandler& handler = cabinetHandler();
    float* const* filter = handler.postProcessingFilters.find (key);
    // An unknown name leaves the filters that are already installed in place.
    if (filter == nullptr)
        return;
    // The filter is a bare pointer without a size, so the length comes from the shared pack and is
    // the same for each cabinet.
    const int length = handler.cabinetPack.getHandler()->irLength;
    getEngine (cabinet, 0).setPostProcessingFilter (*filter, length);
    getEngine (cabinet, 1).setPostProcessingFilter (*filter, length);
}

void CabSimulator::onMetadataValueChange (const Vantor::String& name, const Vantor::Variant& value)
{
    if (name == Metadata::IRPath || name == Metadata::IRPath2)
    {
        // The name is one of two at this point, so anything but the first path means the second
        // cabinet.
        const int cabinet = name == Metadata::IRPath ? 0 : 1;
        const Vantor::String key = Vantor::Daziv::Metadata::getKey (0);
        // Both channels load the same response, and this happens even while the cabinet runs on
        // its built-in engines, so the convolvers already have the path when they are selected.
        getConvolver (cabinet, 0).setMetadataValue (key, value);
        getConvolver (cabinet, 1).setMetadataValue (key, value);
    }
    else if (name == Metadata::InternalCabinet || name == Metadata::InternalCabinet2)
    {
        // Validated before it is stored; a value that is not a key (never stored) installs nothing.
        if (value.isString())
            installBuiltInCabinet (name == Metadata::InternalCabinet ? 0 : 1, value.stringValue());
    }
}
