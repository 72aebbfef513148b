/*
 * Checks the state a processor has right after construction: its module graph, gains, parameter
 * ranges, host parameters, default bank, metadata and instance id, as well as the editor and the
 * VST3 extensions it hands out. Most tests use a fixture that already holds a processor; those
 * that need a special environment, a prepared processor or two instances build their own. Expected
 * values come partly from literals and partly from the parameter registry and metadata tables, so
 * a change to a module's defaults or to the parameter list has to be matched here. Many float
 * comparisons are exact on purpose.
 */
#include "ProcessorTestSupport.h"

#include "ImpulseResponses.h"
#include "PluginProcessor/Oversampling.h"
#include "graphics/look_and_feel/RigloftLookAndFeel.h"
#include "PluginEditor/PluginEditor.h"
#include "vantor_audio/juce_ext/JuceStrings.h"
#include "vantor_audio/juce_ext/StandaloneBasicAudioPlayHead.h"

#include <cmath>
#include <filesystem>

namespace PluginProcessorTestFile
{
using namespace processor_test;

// A null character pointer becomes an empty string, since building a std::string from null is
// undefined.
std::string text (const Vantor::String& value)
{
    return value.getCharPointer() != nullptr ? value.getCharPointer() : "";
}

/** Equal values; two nulls count as equal. */
bool sameValue (const Vantor::Variant& a, const Vantor::Variant& b)
{
    return (a.isNull() && b.isNull()) || a == b;
}

TEST_F (ConstructedProcessorTest, BuildsTheModuleGraphAt44100Hz)
{
    TessivarAudioProcessor& p = *processor;

    // Compared by position, so the order of the stages counts as well as their values.
    const Vantor::PolyphaseIIRPrototype<double> stages[] = { { 0.01, 0.0, 8 }, { 0.025, 0.0, 4 }, { 0.05, 0.0, 2 } };
    ASSERT_EQ (Oversampling::prototypes.getSize(), 3);
    for (int stage = 0; stage < 3; ++stage)
        EXPECT_TRUE (Oversampling::prototypes[stage] == stages[stage]) << stage;

    // The hosted amp simulators run at the oversampled rate: 44100 Hz times the factor 8 gives
    // 352800 Hz. The host count is asserted first because the loop indexes the hosted processors.
    for (TessivarAudioProcessor::AmpChain* chain : { &p.ampChainA, &p.ampChainB })
    {
        EXPECT_EQ (chain->getSampleRate(), 44100.0f);
        EXPECT_EQ (chain->getMaximumFactor(), 8);
        EXPECT_EQ (chain->getOversamplingFactor(), 8);
        ASSERT_EQ (chain->getNumHostedProcessors(), 2);
        for (int channel = 0; channel < 2; ++channel)
        {
            EXPECT_NE (dynamic_cast<AmpSimulator*> (chain->getHostedProcessor (channel)), nullptr);
            EXPECT_EQ (chain->getHostedProcessor (channel)->getSampleRate(), 352800.0f);
        }
    }

    const Vantor::AudioComponent* modules[] = { &p.tuner,         &p.noiseGateLeft,  &p.noiseGateRight,
                                                &p.preDelayLeft,  &p.preDelayRight,  &p.postDelay,
                                                &p.preReverbLeft, &p.preReverbRight, &p.postReverb,
                                                &p.cabSimA,       &p.cabSimB };
    for (const Vantor::AudioComponent* module : modules)
        EXPECT_EQ (module->getSampleRate(), 44100.0f);
    EXPECT_EQ (p.equalizerLeft.getSampleRate(), 44100.0f);
    EXPECT_EQ (p.equalizerRight.getSampleRate(), 44100.0f);

    // Meters: 200 ms release at 44100 Hz, the coefficient computed in single precision, memories 0.
    const float coefficient = 1.0f - std::exp (-1000.0f / (44100.0f * 200.0f));
    // The comparison is exact, so the expected value must also be computed in float. The exponent
    // is -1000 / 8820000, about -0.000113; subtracting an exponential so close to 1 loses digits,
    // and a double computation would round to a slightly different coefficient.
    for (const Vantor::PeakDetector<float>* meter :
         { &p.inputMeterLeft, &p.inputMeterRight, &p.outputMeterLeft, &p.outputMeterRight })
    {
        EXPECT_EQ (meter->getSampleRate(), 44100.0f);
        EXPECT_EQ (meter->getTime(), 200.0f);
        EXPECT_EQ (meter->getCoefficient(), coefficient);
        EXPECT_EQ (meter->getMemory(), 0.0f);
    }
    EXPECT_EQ (p.inputPeakHolder.getValue(), 0.0f);
}

// Covers the values that are plain atomics or small tables rather than modules. Where the current
// program decides the value, the expectation is derived from the stored parameter instead of a
// literal.
TEST_F (ConstructedProcessorTest, SingleWordMembersStartAtTheirValues)
{
    TessivarAudioProcessor& p = *processor;
    EXPECT_EQ (p.inputGain.load(), 2.0f);
    EXPECT_EQ (p.outputGain.load(), 1.0f);
    EXPECT_EQ (p.routingMode.load(), 0);
    EXPECT_FALSE (p.mixerMode.load());
    // The current program's mixer values were routed by the construction's reload: levels doubled, solos switched.
    const auto stored = [&p] (int index) { return p.getStoredParameterValue (index); };
    // A stored level of 0.5, for example, is expected as a gain of 1.0, and a stored solo of 0.5
    // already counts as on. The overall mixer level is the exception: it is passed on without
    // doubling.
    EXPECT_EQ (p.mixerLevelA.load(), 2.0f * stored (TessivarParameter::mixerChainALevel));
    EXPECT_EQ (p.mixerLevelB.load(), 2.0f * stored (TessivarParameter::mixerChainBLevel));
    EXPECT_EQ (p.mixerSoloA.load(), stored (TessivarParameter::mixerChainASolo) >= 0.5f ? 1.0f : 0.0f);
    EXPECT_EQ (p.mixerSoloB.load(), stored (TessivarParameter::mixerChainBSolo) >= 0.5f ? 1.0f : 0.0f);
    EXPECT_EQ (p.mixerLevel.load(), stored (TessivarParameter::mixerLevel));
    EXPECT_EQ (TessivarAudioProcessor::inputMeterScalingFactor, 3.0f);

    EXPECT_EQ (p.mixerBuffers.getBlockSize(), 512);
    EXPECT_EQ (p.mixerBuffers.getCapacity(), 512);
    for (int channel = 0; channel < 4; ++channel)
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (p.mixerBuffers.getBuffer (channel)[i], 0.0f) << channel << " " << i;

    // The legacy table holds the cabinet data's pairs.
    ASSERT_EQ (BuiltInImpulseResponses::legacyNameCount, 100);
    // The size catches surplus entries, while the loop catches missing names and wrong keys.
    EXPECT_EQ (p.legacyIRNames.size(), 100);
    for (const auto& pair : BuiltInImpulseResponses::legacyNames)
    {
        const Vantor::String* key = p.legacyIRNames.find (pair.fileName);
        ASSERT_NE (key, nullptr) << pair.fileName;
        EXPECT_EQ (text (*key), pair.key);
    }
}

// The processor narrows or widens the ranges of its modules, and the module parameters are
// addressed by bare index here. Renumbering a module's parameters therefore breaks these checks
// even if the ranges themselves stay the same.
TEST_F (ConstructedProcessorTest, ImposesTheModulesRangesAndDefaults)
{
    TessivarAudioProcessor& p = *processor;
    // The last argument is printed on failure, because the range alone would not tell which
    // parameter was wrong.
    const auto expectRange =
        [] (const Vantor::Range<float>& range, float minimum, float maximum, int scale, float curve, const char* what)
    {
        EXPECT_EQ (range.minimum, minimum) << what;
        EXPECT_EQ (range.maximum, maximum) << what;
        EXPECT_EQ (static_cast<int> (range.scaleType), scale) << what;
        EXPECT_EQ (range.curveFactor, curve) << what;
    };
    // Defaults are stored between 0 and 1; this converts one into the units of its range.
    const auto plainDefault = [] (const Vantor::ProgrammableComponent& module, int index)
    { return module.getParameterRange (index).convertFrom0to1 (module.getParameterDefaultValue (index)); };

    for (const Vantor::NoiseGate* gate : { &p.noiseGateLeft, &p.noiseGateRight })
    {
        expectRange (gate->getParameterRange (1), -90.0f, 0.0f, 0, 0.0f, "threshold");
        expectRange (gate->getParameterRange (2), 0.01f, 50.0f, 0, 0.0f, "attack");
        expectRange (gate->getParameterRange (3), 1.0f, 200.0f, 0, 0.0f, "decay");
        EXPECT_EQ (gate->getParameterDefaultValue (1), 0.0f);
        // The stored default 0.0 lands exactly on the lower end, -90, so equality holds. The
        // attack and decay defaults lie inside their ranges and may pick up rounding on the way
        // through the 0 to 1 form, hence the tolerance in the next two checks.
        EXPECT_EQ (plainDefault (*gate, 1), -90.0f);
        EXPECT_NEAR (plainDefault (*gate, 2), 5.0f, 1e-4f);
        EXPECT_NEAR (plainDefault (*gate, 3), 10.0f, 1e-4f);
    }

    for (const Vantor::FilteredPingPongDelayEffect<double>* delay : { &p.preDelayLeft, &p.preDelayRight, &p.postDelay })
    {
        expectRange (delay->getParameterRange (1), 1.0f, 2000.0f, 0, 0.0f, "delay time");
        expectRange (delay->getParameterRange (8), 20.0f, 1000.0f, 1, 9.0f, "delay HPF");
        expectRange (delay->getParameterRange (9), 1000.0f, 22050.0f, 1, 9.0f, "delay LPF");
        EXPECT_EQ (delay->getParameterDefaultValue (0), 0.0f);
        // These are the stored 0 to 1 defaults, compared without conversion to plain units.
        EXPECT_EQ (delay->getParameterDefaultValue (13), 0.1f);
    }

    for (const Vantor::FilteredLongPlateReverb* reverb : { &p.preReverbLeft, &p.preReverbRight, &p.postReverb })
    {
        expectRange (reverb->getParameterRange (11), 20.0f, 1000.0f, 1, 9.0f, "reverb HPF");
        expectRange (reverb->getParameterRange (12), 1000.0f, 22050.0f, 1, 9.0f, "reverb LPF");
        expectRange (reverb->getParameterRange (2), 0.0f, 2.0f, 0, 0.0f, "wet level");
        EXPECT_EQ (reverb->getParameterDefaultValue (0), 0.0f);
        EXPECT_EQ (reverb->getParameterDefaultValue (6), 0.45f);
        EXPECT_EQ (reverb->getParameterDefaultValue (5), 0.559f);
        EXPECT_EQ (reverb->getParameterDefaultValue (8), 0.445f);
        // No processor parameter reaches decay, bandwidth and density: the values themselves are set, so that the
        // tank rings; the default program loaded since leaves them alone.
        EXPECT_EQ (reverb->getParameterValue (6), 0.45f);
        // Checks the current value, not the default seen above: changing a default does not by
        // itself show that the running module took it over.
        EXPECT_EQ (reverb->getParameterValue (5), 0.559f);
        EXPECT_EQ (reverb->getParameterValue (8), 0.445f);
    }
}

// Combines a high sample rate with the longest delay time the range allows. If the lines were
// reserved for a shorter time, the requested delay would come out smaller than asked for.
TEST_F (ProcessorTest, TheWidenedDelayTimeFitsTheReservedLines)
{
    TessivarAudioProcessor processor;
    processor.prepareToPlay (192000.0, 512);
    for (Vantor::FilteredPingPongDelayEffect<double>* delay :
         { &processor.preDelayLeft, &processor.preDelayRight, &processor.postDelay })
    {
        delay->setParameterValue (3, 0.0f); // the default program syncs the delay to the tempo
        // The value is normalised, so 1.0 means the top of the 1 to 2000 ms range set at
        // construction.
        ASSERT_TRUE (delay->setParameterValue (1, 1.0f));
        EXPECT_EQ (delay->getRequestedDelay(), 384000); // 2000 ms at 192 kHz, not clamped to the lines
    }
}

// Host parameter, prototype program and registry entry must agree at the same index. Inserting or
// moving an entry shifts the ones after it, and the literal 287 has to follow the registry's size.
TEST_F (ConstructedProcessorTest, HostParametersFollowThePrototype)
{
    TessivarAudioProcessor& p = *processor;
    const juce::Array<juce::AudioProcessorParameter*>& parameters = p.getParameters();
    // Both counts are asserted before the loop uses them as its bound.
    ASSERT_EQ (parameters.size(), 287);
    ASSERT_EQ (p.prototypeProgram.getNumParameters(), 287);

    for (int i = 0; i < 287; ++i)
    {
        const auto* host = dynamic_cast<juce::AudioParameterFloat*> (parameters[i]);
        ASSERT_NE (host, nullptr) << i;
        // JUCE makes getValue and getDefaultValue private in AudioParameterFloat, so they are
        // called through the base class.
        const juce::AudioProcessorParameter& asParameter = *parameters[i];
        const ParameterRegistryEntry& entry = parameterRegistry()[static_cast<size_t> (i)];
        EXPECT_EQ (host->getParameterIndex(), i);
        EXPECT_EQ (host->paramID.toStdString(), entry.identifier) << i;
        EXPECT_EQ (host->getVersionHint(), entry.versionHint) << i;
        // The argument is the maximum length; 1000 leaves room for the full display name instead
        // of a shortened one.
        EXPECT_EQ (host->getName (1000).toStdString(), entry.displayName) << i;
        // The host's defaults are the values of the program current when the parameters were registered.
        EXPECT_EQ (asParameter.getDefaultValue(), p.findCurrentProgram()->getParameterValue (i)) << i;
        EXPECT_EQ (asParameter.getValue(), p.findCurrentProgram()->getParameterValue (i)) << i;
        EXPECT_EQ (text (p.prototypeProgram.getParameter (i).getName()), entry.identifier) << i;
    }
}

TEST_F (ConstructedProcessorTest, StartsWithTheFactoryDefaultBankAndTheSessionKeys)
{
    TessivarAudioProcessor& p = *processor;
    Vantor::ProgramBankAggregator& banks = p.getProgramBanks();
    // Asserted first because the default bank is then taken by reference.
    ASSERT_TRUE (banks.hasDefaultProgramBank());
    EXPECT_EQ (text (banks.getDefaultProgramBank().getName()), "01 Brannoch Guitar Tones");
    Vantor::Program* current = p.findCurrentProgram();
    ASSERT_NE (current, nullptr);

    for (const MetadataDefault& entry : sessionMetadataDefaults())
        EXPECT_TRUE (sameValue (p.getSessionMetadataValue (entry.key), entry.value)) << text (entry.key);
    // The prototype must carry the default values themselves. The current program only has to
    // contain the keys, since a loaded program may hold values of its own.
    for (const MetadataDefault& entry : programMetadataDefaults())
    {
        EXPECT_TRUE (sameValue (p.prototypeProgram.getMetadataValue (entry.key), entry.value)) << text (entry.key);
        EXPECT_TRUE (current->getMetadata().containsKey (entry.key)) << text (entry.key);
    }

    // No manual or bindings file is created under HOME (the banks folder of the process is elsewhere; the desktop
    // libraries may leave a cache of their own).
    EXPECT_FALSE (std::filesystem::exists (home.path() + "/Documents"));
}

TEST_F (ConstructedProcessorTest, SmallOverrides)
{
    TessivarAudioProcessor& p = *processor;
    EXPECT_TRUE (p.hasEditor());
    // Compared by address: properties and look and feel must be the shared instances, not equal
    // copies.
    EXPECT_EQ (&p.getProperties(), &Vantor::Singleton<PluginProperties const>::getInstance());
    EXPECT_EQ (p.getName(), juce::String ("Tessivar"));
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &Vantor::Singleton<RigloftLookAndFeel>::getInstance());

    // Outside a JUCE application no play head is installed.
    EXPECT_EQ (p.getPlayHead(), nullptr);
}

TEST_F (ConstructedProcessorTest, CreatesAnEditorWithItsTimerRunning)
{
    // The caller owns the editor. As a local it is destroyed before the fixture's processor, which
    // it refers to.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
    auto* tessivarEditor = dynamic_cast<TessivarAudioProcessorEditor*> (editor.get());
    ASSERT_NE (tessivarEditor, nullptr);
    EXPECT_EQ (&editor->processor, processor.get());
    EXPECT_TRUE (tessivarEditor->isTimerRunning());
    // Integer division: 1000 / 30 gives an interval of 33 ms.
    EXPECT_EQ (tessivarEditor->getTimerInterval(), 1000 / 30);
    // The first start: the default scale 0.75 of the 1600 x 900 canvas.
    EXPECT_EQ (editor->getWidth(), 1200);
    EXPECT_EQ (editor->getHeight(), 675);

    // Both footers' tuner popups follow the editor's toggle.
    EXPECT_FALSE (tessivarEditor->footer.isTunerVisible());
    // One call must move both popups together, so each direction is checked on both footers.
    tessivarEditor->changeTunerVisibility();
    EXPECT_TRUE (tessivarEditor->footer.isTunerVisible());
    EXPECT_TRUE (tessivarEditor->footerMixer.isTunerVisible());
    tessivarEditor->changeTunerVisibility();
    EXPECT_FALSE (tessivarEditor->footer.isTunerVisible());
    EXPECT_FALSE (tessivarEditor->footerMixer.isTunerVisible());
}

TEST_F (ConstructedProcessorTest, ClientExtensionsMapEveryIndexToItsIdentifier)
{
    TessivarAudioProcessor& p = *processor;
    juce::VST3ClientExtensions* first = p.getVST3ClientExtensions();
    ASSERT_NE (first, nullptr);
    // Repeated calls return the same object, so the caller must not delete it.
    EXPECT_EQ (p.getVST3ClientExtensions(), first);

    auto* extensions = dynamic_cast<TessivarAudioProcessor::TessivarVST3ClientExtensions*> (first);
    ASSERT_NE (extensions, nullptr);
    // This answer serves as the reference for the other class ids tried at the end.
    const auto reference = extensions->getCompatibleParameterIds ("00000000000000000000000000000000");
    ASSERT_EQ (reference.size(), 287u);
    for (std::uint32_t i = 0; i < 287; ++i)
    {
        // Checked before at, which would throw on a missing index and hide which one it was.
        ASSERT_EQ (reference.count (i), 1u) << i;
        EXPECT_EQ (reference.at (i).toStdString(), parameterRegistry()[i].identifier) << i;
    }
    // The mapping does not depend on the class id: even text that is no valid id gets the same
    // table.
    for (const char* classId : { "", "ABCDEF0123456789ABCDEF0123456789", "not a class id" })
        EXPECT_EQ (extensions->getCompatibleParameterIds (classId), reference) << classId;
}

// JUCE regards the process as a standalone application when createInstance is set, so a test can
// switch that on without starting an application.
TEST_F (ProcessorTest, InsideAJuceApplicationTheStandalonePlayHeadIsInstalled)
{
    struct FactoryGuard
    {
        FactoryGuard()
        {
            // The function only has to be non-null for that check; it creates no application.
            juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
        }
        // Resetting in the destructor also covers an early return from a failed ASSERT; otherwise
        // later tests would still appear to run inside an application.
        ~FactoryGuard() { juce::JUCEApplicationBase::createInstance = nullptr; }
    };

    {
        // Declared before the processor, so the setting holds through the processor's construction
        // and destruction.
        const FactoryGuard standalone;
        TessivarAudioProcessor processor;
        auto& playHead = Vantor::Singleton<Vantor::juce_ext::StandaloneBasicAudioPlayHead>::getInstance();
        EXPECT_EQ (processor.getPlayHead(), &playHead);
        EXPECT_EQ (playHead.tempoBpm.load(), 120.0);
        const auto position = playHead.getPosition();
        // Asserted because the position is dereferenced on the next line.
        ASSERT_TRUE (position.hasValue());
        EXPECT_EQ (position->getBpm().orFallback (0.0), 120.0);
    }
    // The shared play head may live on, but a processor built after the guard is gone must not get
    // it.
    TessivarAudioProcessor plain;
    EXPECT_EQ (plain.getPlayHead(), nullptr);
}

TEST_F (ProcessorTest, ProcessorsTakeConsecutiveInstanceIdsFromOneHandler)
{
    // The id is constant for the processor's lifetime; changing the member's type fails at compile
    // time.
    static_assert (std::is_same_v<decltype (TessivarAudioProcessor::instanceId), const std::uint32_t>);
    TessivarAudioProcessor first;
    TessivarAudioProcessor second;
    EXPECT_GE (first.instanceId, 100u);
    EXPECT_LE (first.instanceId, 999999u);
    // The second id is checked relative to the first, because the starting number is only known to
    // lie between 100 and 999999.
    EXPECT_EQ (second.instanceId, first.instanceId + 1);
    EXPECT_EQ (first.reporter.getSharedHandler(), second.reporter.getSharedHandler());
    // The manager must hand out the same handler as the reporter, or reports would be split
    // between two.
    EXPECT_EQ (first.reporter.getSharedHandler(), first.swapfieldManager.getPluginProcReportHandler());
}

} // namespace PluginProcessorTestFile
