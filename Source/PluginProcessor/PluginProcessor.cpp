/*
 * Builds the guitar processor and gives the host its entry points. The constructor creates the
 * effect modules at a fixed rate, sets their ranges and defaults, then fills the prototype program
 * with parameters and metadata. That prototype is the shared reference: parameter registration,
 * MIDI learn and the VST3 parameter map all take it. Banks are scanned and updated after it is
 * filled, and the current program is loaded last, when everything it may touch has been
 * registered.
 */
#include "PluginProcessor/PluginProcessor.h"

#include "ImpulseResponses.h"
#include "PluginProcessor/Oversampling.h"
#include "graphics/look_and_feel/RigloftLookAndFeel.h"
#include "PluginEditor/PluginEditor.h"
#include "SwapfieldPluginImpl/SwapfieldPluginImpl.h"
#include "vantor_audio/juce_ext/JuceStrings.h"
#include "vantor_audio/juce_ext/StandaloneBasicAudioPlayHead.h"
#include "vantor_components/midi/MidiLearnHandler.h"
#include "vantor_dsp/fft/FFTPlans.h"

namespace
{
// The rate each module is constructed with, before a device rate is known.
constexpr float constructionRate = 44100.0f;
constexpr int editorTimerHz = 30;

/** The descriptor handed to the base. The FFT plans are made first, before any member builds an FFT object, so that
    no plan is ever made on the audio thread or a worker. */
const PluginProperties& processorDescriptorWithFFTPlans()
{
    Vantor::FFTPlans::prepare();
    return Vantor::Singleton<PluginProperties const>::getInstance();
}

/** Ranges {min, max, ScaleType, curve factor}. */
Vantor::Range<float> moduleRange (float minimum, float maximum, Vantor::ScaleType scale = Vantor::linearScale,
                                  float curve = 0.0f)
{
    return Vantor::Range<float>{ minimum, maximum, scale, curve, 0.0f, true, true };
}

// Attack and decay are given in the units of their ranges, for example 5 within 0.01 to 50, so
// each range is set before its value. The last call turns the current values into the defaults and
// has to stay last.
void imposeGateSettings (Vantor::NoiseGate& gate)
{
    using Index = Vantor::NoiseGate::Parameter;
    gate.setParameterRange (Index::threshold, moduleRange (-90.0f, 0.0f));
    gate.setParameterValue (Index::threshold, 0.0f);
    gate.setParameterRange (Index::attack, moduleRange (0.01f, 50.0f));
    gate.setParameterValueInRange (Index::attack, 5.0f);
    gate.setParameterRange (Index::decay, moduleRange (1.0f, 200.0f));
    gate.setParameterValueInRange (Index::decay, 10.0f);
    gate.setCurrentParametersAsDefaultValue();
}

void imposeDelaySettings (Vantor::FilteredPingPongDelayEffect<double>& delay)
{
    using Index = Vantor::FilteredPingPongDelayEffect<double>::Parameter;
    delay.setParameterRange (Index::delayTime, moduleRange (1.0f, 2000.0f));
    // The two filter ranges meet at 1000: the high-pass ends where the low-pass begins, so their
    // cutoffs cannot cross. The reverbs use the same limits.
    delay.setParameterRange (Index::hpfFrequency, moduleRange (20.0f, 1000.0f, Vantor::bentScale, 9.0f));
    delay.setParameterRange (Index::lpfFrequency, moduleRange (1000.0f, 22050.0f, Vantor::bentScale, 9.0f));
    // Set before the defaults are taken below, so 0.1 becomes the default as well as the current
    // value.
    delay.setParameterValue (Index::modulationType, 0.1f);
    delay.setCurrentParametersAsDefaultValue();
    // After the current values became the defaults, which would overwrite it with the current value.
    delay.setParameterDefaultValue (Index::status, 0.0f);
}

void imposeReverbSettings (Vantor::FilteredLongPlateReverb& reverb)
{
    using Index = Vantor::FilteredLongPlateReverb::Parameter;
    reverb.setParameterRange (Index::hpfFrequency, moduleRange (20.0f, 1000.0f, Vantor::bentScale, 9.0f));
    reverb.setParameterRange (Index::lpfFrequency, moduleRange (1000.0f, 22050.0f, Vantor::bentScale, 9.0f));
    reverb.setParameterRange (Index::wetLevel, moduleRange (0.0f, 2.0f));
    // No processor parameter reaches these three and no program resets the module, so they are set as values: as
    // defaults alone the tank would keep its constructor's decay 0 and never ring.
    reverb.setParameterValue (Index::decay, 0.45f);
    reverb.setParameterValue (Index::bandwidth, 0.559f);
    reverb.setParameterValue (Index::density, 0.445f);
    reverb.setCurrentParametersAsDefaultValue();
    // After the current values became the defaults, which would overwrite it with the current value.
    reverb.setParameterDefaultValue (Index::status, 0.0f);
}

/** Two amp simulators for a chain: each built at 44100 Hz, set to the chain's oversampled rate, then handed to the
    chain (the first serves the first channel). */
void addAmpSimulators (TessivarAudioProcessor::AmpChain& chain, const AmpSimulator::ModelFactories& ampModels)
{
    for (int channel = 0; channel < 2; ++channel)
    {
        auto* simulator = new AmpSimulator (constructionRate, ampModels);
        // The simulator runs inside the oversampled chain, so it needs the raised rate: a factor
        // of 4 at 44100 Hz gives 176400 Hz. The factor and the rate are read from the chain, not
        // assumed.
        simulator->setSampleRate (static_cast<float> (chain.getOversamplingFactor()) * chain.getSampleRate());
        chain.getHostedProcessors().add (simulator);
    }
}
} // namespace

// Uses the built-in amp models; the other constructor lets the caller supply its own.
TessivarAudioProcessor::TessivarAudioProcessor() : TessivarAudioProcessor (AmpSimulator::getAmpModels()) {}

// Members are built in the order the class declares them, not the order of this list. The reporter
// reads swapfieldManager, instanceId reads the reporter and accountService reads swapfieldManager,
// so the declarations must keep that order. SwapfieldPluginImpl receives a processor that is still
// under construction. The amp chains copy Oversampling::prototypes, which a static initialiser
// fills, so no processor may be created during static initialisation.
TessivarAudioProcessor::TessivarAudioProcessor (const AmpSimulator::ModelFactories& ampModels)
    : AudioApplication (processorDescriptorWithFFTPlans()), tuner ("Guitar Tuner", constructionRate),
      noiseGateLeft ("Noise Gate", constructionRate), noiseGateRight ("Noise Gate", constructionRate),
      preDelayLeft ("Filtered Ping Pong Delay", 0.01, 1000.0, constructionRate),
      preDelayRight ("Filtered Ping Pong Delay", 0.01, 1000.0, constructionRate),
      postDelay ("Filtered Ping Pong Delay", 0.01, 1000.0, constructionRate),
      preReverbLeft ("Long Plate Reverb", constructionRate), preReverbRight ("Long Plate Reverb", constructionRate),
      postReverb ("Long Plate Reverb", constructionRate),
      ampChainA (Vantor::Array<Vantor::PolyphaseIIRPrototype<double>> (Oversampling::prototypes), constructionRate),
      ampChainB (Vantor::Array<Vantor::PolyphaseIIRPrototype<double>> (Oversampling::prototypes), constructionRate),
      inputMeterLeft (constructionRate, meterReleaseMs), inputMeterRight (constructionRate, meterReleaseMs),
      outputMeterLeft (constructionRate, meterReleaseMs), outputMeterRight (constructionRate, meterReleaseMs),
      cabSimA (constructionRate), cabSimB (constructionRate), equalizerLeft (constructionRate),
      equalizerRight (constructionRate), prototypeProgram ("Default", Parameter::count, Vantor::String()),
      mixerBuffers (512),
      swapfieldManager (std::unique_ptr<SwapfieldPluginInterface> (std::make_unique<SwapfieldPluginImpl> (*this))),
      reporter (swapfieldManager.getPluginProcReportHandler()),
      instanceId (reporter.getHandler().getAnotherPluginInstanceId()),
      accountService (swapfieldManager.getPluginInterface()->getAccountIdentityService())
{
    // Look and feel.
    juce::LookAndFeel::setDefaultLookAndFeel (&Vantor::Singleton<RigloftLookAndFeel>::getInstance());

    // The standalone play head, only inside a JUCE application.
    if (juce::JUCEApplicationBase::createInstance != nullptr)
        setPlayHead (&Vantor::Singleton<Vantor::juce_ext::StandaloneBasicAudioPlayHead>::getInstance());

    // The factory banks, written where they are missing; a failure leaves the scan with what is there.
    getPluginInitializer().initialize();

    addAmpSimulators (ampChainA, ampModels);
    addAmpSimulators (ampChainB, ampModels);

    // Left and right instances get identical settings, so the same parameter value means the same
    // on both sides.
    imposeGateSettings (noiseGateLeft);
    imposeGateSettings (noiseGateRight);
    for (auto* delay : { &preDelayLeft, &preDelayRight, &postDelay })
        imposeDelaySettings (*delay);
    for (auto* reverb : { &preReverbLeft, &preReverbRight, &postReverb })
        imposeReverbSettings (*reverb);

    // Table from old impulse response file names to keys, complete before any bank is scanned or
    // updated below.
    for (int i = 0; i < BuiltInImpulseResponses::legacyNameCount; ++i)
        legacyIRNames.put (BuiltInImpulseResponses::legacyNames[i].fileName,
                           BuiltInImpulseResponses::legacyNames[i].key);

    // The prototype has to be filled before the steps below that take it, such as
    // registerParameters and the MIDI learn handler.
    registerParameterRegistry (prototypeProgram);
    registerProgramMetadata (prototypeProgram);

    // Runs after the factory banks were written, so they are found in the same scan. The update
    // follows because it works on the banks the scan has loaded.
    scanProgramBanks (getProgramBanksFolder());
    updateProgramBanksToLatestVersion();

    registerParameters (prototypeProgram);

    registerMidiLearnHandler (new Vantor::MidiLearnHandler (
        prototypeProgram, Vantor::Singleton<PluginProperties const>::getInstance().getGlobalMidiBindingsFile(),
        Metadata::MidiBindings));

    // The leading :: selects the function at global scope, whatever the class or its bases declare
    // under that name.
    for (const MetadataDefault& entry : ::sessionMetadataDefaults())
        registerSessionMetadata (entry.key, entry.value);

    // Stays last: banks, parameters, MIDI learn and session metadata are all in place by now.
    reloadCurrentProgram();
}

// Members are destroyed in reverse order of declaration, so the reporter goes before the
// swapfieldManager it was built from.
TessivarAudioProcessor::~TessivarAudioProcessor() = default;

// The factory function JUCE's plugin wrappers call. Each call makes a new processor, which the
// caller owns.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TessivarAudioProcessor();
}

//==============================================================================
juce::AudioProcessorEditor* TessivarAudioProcessor::createEditor()
{
    // JUCE takes ownership of the returned editor. At 30 Hz its timer ticks about every 33 ms.
    auto* editor = new TessivarAudioProcessorEditor (*this);
    editor->startTimerHz (editorTimerHz);
    return editor;
}

juce::VST3ClientExtensions* TessivarAudioProcessor::getVST3ClientExtensions()
{
    // Created on the first request and kept as long as the processor; later calls return the same
    // object, which the caller must not delete.
    if (vst3Extensions == nullptr)
        vst3Extensions = std::make_unique<TessivarVST3ClientExtensions> (*this);
    return vst3Extensions.get();
}

// Lets a host match parameters saved by a compatible plugin: the id is the plain index, the value
// the parameter's name, so id 3 maps to the name of parameter 3. The class id argument is ignored,
// so each compatible class gets the same map. Reordering the prototype's parameters would send old
// automation to the wrong ones.
std::map<std::uint32_t, juce::String>
TessivarAudioProcessor::TessivarVST3ClientExtensions::getCompatibleParameterIds (const juce::String&) const
{
    std::map<std::uint32_t, juce::String> identifiers;
    const Vantor::Program& prototype = processor.prototypeProgram;
    for (int i = 0; i < prototype.getNumParameters(); ++i)
        identifiers.emplace (static_cast<std::uint32_t> (i),
                             Vantor::juce_ext::toJuceString (prototype.getParameter (i).getName()));
    return identifiers;
}

const Vantor::AudioApplicationDescriptor& TessivarAudioProcessor::getProperties() const
{
    // The same singleton that processorDescriptorWithFFTPlans gave to the base, so both refer to
    // one descriptor.
    return Vantor::Singleton<PluginProperties const>::getInstance();
}

// Returns the base's own aggregator by reference, so changes made through it act on the live
// banks.
Vantor::ProgramBankAggregator& TessivarAudioProcessor::getProgramBanks()
{
    return AudioApplication::getProgramBanks();
}
