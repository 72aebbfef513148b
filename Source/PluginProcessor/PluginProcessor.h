#pragma once

#include "FactoryBanks/PluginInitializer.h"
#include "ParameterBindings/ParameterBindings.h"
#include "Parameters/MetadataKeys.h"
#include "Parameters/ParameterRegistry.h"
#include "PluginProcessor/PluginProcessorReporter.h"
#include "PluginProperties/PluginProperties.h"
#include "SwapfieldManager/SwapfieldManager.h"
#include "core/AmpSimulator.h"
#include "core/CabSimulator.h"
#include "models/FocusriteIsa110.h"
#include "models/NamespacedVantorFilteredLongPlateReverb.h"
#include "models/NamespacedVantorGuitarTuner.h"
#include "models/NamespacedVantorNoiseGate.h"
#include "vantor_audio/juce_ext/AudioApplication.h"
#include "vantor_components/programs/Program.h"
#include "vantor_core/containers/HashMap.h"
#include "vantor_core/memory/StandardAllocator.h"
#include "vantor_core/text/String.h"
#include "vantor_dsp/buffers/TemporaryBufferHolder.h"
#include "vantor_dsp/delay/FilteredPingPongDelayEffect.h"
#include "vantor_dsp/dynamics/PeakDetector.h"
#include "vantor_dsp/dynamics/PeakHolder.h"
#include "vantor_dsp/oversampling/PolyphaseIIROversamplerWrapper.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>

/** The application's audio processor: every audio module, the two oversampled amp chains, the two cabinet stages,
    the meters, the prototype program of all 287 parameters and the program metadata, and the start-up sequence.

    Built on the message thread at 44100 Hz, with both amp chains at their maximum factor of 8; the player's prepare
    brings in the device rate and block size (onSampleRateChange, onBlockSizeChange). Destruction runs the members in
    reverse; the process-wide singletons it touched (descriptor, look and feel, play head, usage-report handler)
    outlive it. The single-word members are atomics, written on the message thread and read once per block. */
class TessivarAudioProcessor : public Vantor::juce_ext::AudioApplication
{
public:
    using Parameter = TessivarParameter;
    using Metadata = TessivarMetadata;
    using AmpChain = Vantor::PolyphaseIIROversamplerWrapper<double, 1>;
    using MixerBuffers = Vantor::TemporaryBufferHolder<float, 4, Vantor::StandardAllocator>;

    /** By how much the input-level views scale the input meter. */
    static constexpr float inputMeterScalingFactor = 3.0f;
    /** The meters' release time, in ms. */
    static constexpr float meterReleaseMs = 200.0f;

    /** The compatible-identifier map of the plug-in formats: every index to its parameter identifier.

        JUCE 7 has no getCompatibleParameterIds among the VST3 client extensions, so it is an ordinary method here,
        called directly. */
    class TessivarVST3ClientExtensions : public juce::VST3ClientExtensions
    {
    public:
        explicit TessivarVST3ClientExtensions (TessivarAudioProcessor& processor) : processor (processor) {}
        ~TessivarVST3ClientExtensions() override = default;

        /** Index i (0 .. 286) → the identifier of parameter i in the prototype program, whatever the class id. */
        std::map<std::uint32_t, juce::String> getCompatibleParameterIds (const juce::String& compatibleClass) const;

    private:
        TessivarAudioProcessor& processor;
    };

    TessivarAudioProcessor();
    /** The same with other models in the amp slots of all four amp simulators (benchmarks run the chain with
        pass-through models); see AmpSimulator. */
    explicit TessivarAudioProcessor (const AmpSimulator::ModelFactories& ampModels);
    ~TessivarAudioProcessor() override;

    //==============================================================================
    /** A new editor for this processor with its timer started at 30 Hz; the caller owns it. */
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    /** Created on the first call and kept; the same object on every call. JUCE 7 has no such virtual, so this is an
        ordinary method. */
    juce::VST3ClientExtensions* getVST3ClientExtensions();

    /** The PluginProperties singleton. */
    const Vantor::AudioApplicationDescriptor& getProperties() const override;
    Vantor::ProgramBankAggregator& getProgramBanks() override;

    //==============================================================================
    /** The amp chains' factor, then the rate to every module in hook order; the meters follow the rate. A rate that
        is not finite or not above 0 is ignored. */
    void onSampleRateChange (float sampleRate) override;
    /** Modules 1-13 for sizes of 1 or more; the equalisers and the mixer buffers whatever the size. */
    void onBlockSizeChange (int blockSize) override;
    /** The peak holder, every module, then the four meters. Audio thread: allocates nothing. */
    void onMemoryReset() override;
    /** The block: usage record, MIDI, host tempo, then the signal chain along the path of the output channel count
        and routingMode, in sub-blocks of at most the announced block size. Audio thread: allocates nothing. */
    void onProcessBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;

    //==============================================================================
    // Banks: the factory-bank installer, the bank scan, the upgrade of older programs and the bank switch.

    /** The user's documents folder + "/Zarn/Velmora/Brannoch/Banks", resolved on the first call and kept for the life
        of the process. */
    static const Vantor::File& getProgramBanksFolder();
    /** The process's one factory-bank installer, for getProgramBanksFolder(); built on the first call. */
    static PluginInitializer& getPluginInitializer();

    /** Replaces the bank list by the banks read from the ".bank" files of the folder (one level; regular files only,
        in file-name order without regard to case; a file that cannot be read or parsed, or that belongs to another
        application, is skipped; of two banks with one name the earlier file wins). The bank "01 Brannoch Guitar
        Tones" becomes the default bank; without it a bank "Default" does (the one read from a file, or a new one
        holding the prototype). A folder that does not exist gives the single bank "Default". */
    void scanProgramBanks (const Vantor::File& folder);

    /** Every program of the bank through onProgramUpdateRequested, then the bank stamped with the application's
        version (read-only banks too). Always "OK". */
    Vantor::Result updateProgramBankToLatestVersion (Vantor::ProgramBank& bank) override;
    /** Brings a program saved by an older version to the current parameter and metadata layout, step by step by its
        bank version (1200, 1300, then the application's). A read-only program stays read only; one that was not
        modified takes the upgraded values as its defaults. Always "OK". */
    Vantor::Result onProgramUpdateRequested (Vantor::Program& program) const;
    /** Re-homes a program restored from the state: into its own bank when that exists (the program of its name takes
        its settings, or it joins as a temporary program), else as a temporary program of the current bank, with
        " 2" appended while the name is taken. The restored program is not upgraded. */
    void refreshProgramBanksRetainingState (Vantor::Program& program) override;
    /** Makes the bank at the index current and reloads its default program; the current index, or one that designates
        no bank, changes nothing. */
    void setCurrentBank (int index);
    using AudioApplication::setCurrentBank;

    //==============================================================================
    // Parameter routing.

    /** Drops a value that is not finite or equal to the stored one; otherwise routes it, then stores it. While the
        block's MIDI is routed (audio thread) the value is only stored and noted; once every event has run, each noted
        parameter's last value is routed, in the order of each one's last event (so a model change and a knob of the
        new model keep their order), as if it had been the block's only change of it. */
    void parameterValueChanged (int index, float value) override;
    /** Through the binding tables to the modules, or to the routing's own rules and processor-level values. A value
        that is not finite is ignored. */
    void onParameterValueChanged (int index, float value) override;

    /** Message thread: the cabinets the amp-cabinet lock asked for on the audio thread (a MIDI-bound amp change) are
        selected now, with processing suspended. A timer runs it every 20 ms; tools and tests call it between blocks. */
    void applyPendingCabinetFollow();
    /** Message thread: the audio thread's copies of the two amp-cabinet locks take the current program's values. */
    void refreshAmpCabinetLocks();
    /** The non-finite guard of the chain's output: a channel whose sum (float, in sample order) is not finite has its
        Inf and NaN samples set to 0; channel 0, then the right channel when given; then one resetMemory when either
        was not finite. Returns whether it reset. Audio thread. */
    bool guardOutput (float* left, float* right, int numSamples) noexcept;
    /** The guard on one channel: true when its sum was not finite (its non-finite samples are then 0). */
    static bool cleanNonFinite (float* samples, int numSamples) noexcept;

    /** The built-in cabinet ("Cab " + n) an amp-model value selects under the lock: amps 1-5 → 1-5, amp 6 → 1; any
        value reads as one of the six models (ampModelForValue). */
    static int cabinetNumberForAmpValue (float value) noexcept;
    /** The normalised value of amp model k (0-5): the centre of the k-th sixth, k × (1/6) + 1/12 in single
        precision. */
    static float ampModelValue (int model) noexcept;
    /** The amp model (0-5) of a normalised value: 6v truncated, 6 and above counting as 5; NaN and values at or below
        0 as 0. No float-to-int conversion can overflow. */
    static int ampModelForValue (float value) noexcept;

    /** The sample rate a usage record carries: the rate truncated toward zero when it is finite, at least 1 and below
        2^32, else 0. */
    static std::uint32_t usageRecordSampleRate (double sampleRate) noexcept;

    //==============================================================================
    // Program and session metadata (message thread).

    /** The validation of a program metadata value, without side effects; the first check that applies decides:
        "Routing" while "RoutingLocked" is not null → "Routing Locked"; the four built-in cabinet keys take a string
        or null, then the cabinet simulator's answer; the four impulse-response paths take the simulator's answer;
        the six link keys take a boolean; "Preset BPM" takes a number; any other of the 19 keys "OK"; a key outside
        them "Unknown Metadata key: " + key. */
    Vantor::Result onMetadataValueChangeRequested (const Vantor::String& name, const Vantor::Variant& value) override;
    /** Validation, then the effects (onMetadataValueChanged), then the value stored in the current program. So the
        values the amp-cabinet lock sets itself are stored (and recorded for undo) before the one that caused them. */
    Vantor::Result setMetadataValueInternal (const Vantor::String& name, const Vantor::Variant& value) override;
    /** A program value to the processor and its modules: the routing mode, the cabinet simulators' keys (a built-in
        cabinet with processing suspended), the amp-cabinet lock on true, the standalone play head's tempo. */
    void onMetadataValueChanged (const Vantor::String& name, const Vantor::Variant& value) override;
    /** A session value: the input gain, the tuner's mute, sensitivity and calibration, the routing lock. */
    void onSessionMetadataValueChanged (const Vantor::String& name, const Vantor::Variant& value) override;

    /** The routing mode of a routing text: 1 "Mono/Stereo", 2 "Stereo", 0 for "Mono" and any other text. */
    static int routingModeForText (const Vantor::String& text);
    /** The key of built-in cabinet n: "Cab " + n. */
    static Vantor::String builtInCabinetName (int number);

    // The delay's note values.

    /** The 21 note values of the synced delay ("1/32 T" .. "2 D"): triplet, plain and dotted of 1/32 to 2 whole notes,
        in the order of the delay effect's tempo divisions. One array for the process, built on the first call (safely
        when threads race) and read-only afterwards; index it from 0 to 20. */
    static const juce::String* getDelaySignatures();
    /** The note value a "Delay Tempo" value selects: 21v in single precision, truncated, 21 and above counting as 20;
        NaN and values at or below 0 as 0. */
    static int delaySignatureIndexForValue (float value) noexcept;
    /** The value that names note value i: the middle of its band, i × 0.0476190485 + 0.0238095243 in single
        precision. */
    static float delaySignatureValue (int index) noexcept;
    // Special MIDI bindings: the tuner toggle and tap tempo.

    /** The processor's own kinds of the events the audio thread posts to the message thread. */
    enum SpecialMidiEventKind : std::int32_t
    {
        /** "Tuner - Show/Hide" fired: the editor's tuner view is toggled. */
        tunerToggleEvent = Vantor::juce_ext::AudioThreadEvent::firstApplicationKind,
        /** "Tap Tempo" fired: a tap at tapTimeMs (MonotonicClock, read on the audio thread). */
        tapTempoEvent
    };

    /** The base's posted action first (it carries out the three preset functions); then "Tap Tempo" posts a tap
        stamped with the monotonic clock, only inside the standalone application, and "Tuner - Show/Hide" posts the
        tuner toggle. Audio thread: allocates nothing, takes no lock; an event the full queue refuses is dropped and
        counted there. */
    void onMidiMessageSpecialBinding (const Vantor::MidiBinding& binding) override;

    /** Message thread, in posting order. The tuner toggle toggles the active editor's tuner view (without an editor
        nothing happens). A tap goes to the process's one calculator of special taps (history 3, longest interval
        3000 ms, 2 to 960 BPM, made at the first tap); a tap that completes a series sets "Preset BPM" to its tempo
        through setMetadataValue. Other kinds: nothing. The events live in this processor's queue, so none runs once
        the processor is gone. */
    void onAudioThreadEvent (const Vantor::juce_ext::AudioThreadEvent& event) override;

    //==============================================================================
    // Members, in construction order.

    Vantor::PeakHolder<float> inputPeakHolder;
    Vantor::GuitarTuner tuner;
    Vantor::NoiseGate noiseGateLeft;
    Vantor::NoiseGate noiseGateRight;
    Vantor::FilteredPingPongDelayEffect<double> preDelayLeft;
    Vantor::FilteredPingPongDelayEffect<double> preDelayRight;
    Vantor::FilteredPingPongDelayEffect<double> postDelay;
    Vantor::FilteredLongPlateReverb preReverbLeft;
    Vantor::FilteredLongPlateReverb preReverbRight;
    Vantor::FilteredLongPlateReverb postReverb;
    AmpChain ampChainA;
    AmpChain ampChainB;
    Vantor::PeakDetector<float> inputMeterLeft;
    Vantor::PeakDetector<float> inputMeterRight;
    Vantor::PeakDetector<float> outputMeterLeft;
    Vantor::PeakDetector<float> outputMeterRight;
    CabSimulator cabSimA;
    CabSimulator cabSimB;
    Vantor::FocusriteIsa110 equalizerLeft;
    Vantor::FocusriteIsa110 equalizerRight;
    std::atomic<float> inputGain{ 2.0f };
    std::atomic<float> outputGain{ 1.0f };
    Vantor::Program prototypeProgram;
    TunerParameterBindings tunerBindings;
    NoiseGateParameterBindings noiseGateBindings;
    DelayParameterBindings delayBindings;
    ReverbParameterBindings reverbBindings;
    OverdriveParameterBindings overdriveBindings;
    AmpSimAParameterBindings ampSimABindings;
    AmpSimBParameterBindings ampSimBBindings;
    CabSimAParameterBindings cabSimABindings;
    CabSimBParameterBindings cabSimBBindings;
    EqualizerParameterBindings equalizerBindings;
    FuzzParameterBindings fuzzBindings;
    std::atomic<int> routingMode{ 0 };
    std::atomic<bool> mixerMode{ false };
    std::atomic<float> mixerLevelA{ 0.5f };
    std::atomic<float> mixerLevelB{ 0.5f };
    std::atomic<float> mixerSoloA{ 0.0f };
    std::atomic<float> mixerSoloB{ 0.0f };
    std::atomic<float> mixerLevel{ 0.5f };
    MixerBuffers mixerBuffers;
    Vantor::HashMap<Vantor::String, Vantor::String> legacyIRNames;
    SwapfieldManager swapfieldManager;
    PluginProcessorReporter reporter;
    const std::uint32_t instanceId;
    /** The account service of the processor's plug-in interface, read by the audio thread for each usage record. */
    AccountIdentityService* const accountService;

private:
    std::unique_ptr<TessivarVST3ClientExtensions> vst3Extensions;

    //==============================================================================
    // Routing and chain state.

    /** Runs the pending cabinet follow and refreshes the lock copies on the message thread. */
    class CabinetFollowTimer : public juce::Timer
    {
    public:
        explicit CabinetFollowTimer (TessivarAudioProcessor& ownerToUse);
        ~CabinetFollowTimer() override;
        void timerCallback() override;

    private:
        TessivarAudioProcessor& owner;
    };

    bool isAmpCabinetLocked (bool chainA);
    void followAmpWithCabinet (bool chainA, float value);
    void applyCabinetFollow (CabSimulator& cabinet, int cabinetNumber);

    void routeBlockMidi (const juce::MidiBuffer& midiMessages);
    bool isCoalescingParameterChanges() const noexcept;
    void deferParameterChange (int index, float value) noexcept;
    void applyCoalescedParameterChanges();

    /** The parameter changes of the block's MIDI events, one entry per parameter (audio thread only). */
    struct CoalescedChanges
    {
        std::array<float, Parameter::count> value{};
        std::array<float, Parameter::count> before{};
        std::array<std::uint32_t, Parameter::count> stamp{};
        std::array<bool, Parameter::count> pending{};
        std::array<std::int16_t, Parameter::count> order{}; ///< the noted parameters, count of them
        int count = 0;
        std::uint32_t clock = 0;
    };
    CoalescedChanges coalescedChanges;
    void forwardHostTempo();
    void processChain (juce::AudioBuffer<float>& buffer, int offset, int numSamples, int outputs);
    void processMonoPath (float* left, float* right, int numSamples, bool widen);
    void processStereoPath (float* left, float* right, int numSamples);
    std::pair<float, float> mixerGains() const noexcept;

    double recordedTempo = 0.0; ///< the play head's tempo at the last refresh (audio thread only)
    std::atomic<bool> ampCabinetALocked{ false };
    std::atomic<bool> ampCabinetBLocked{ false };
    std::atomic<int> pendingCabinetA{ 0 }; ///< the cabinet number asked for on the audio thread, 0 for none
    std::atomic<int> pendingCabinetB{ 0 };
    CabinetFollowTimer cabinetFollowTimer{ *this };

    /** The amp-cabinet lock of a chain: both cabinet models to built-in, both slots to the amp's cabinet. */
    void runAmpCabinetLock (bool chainA);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TessivarAudioProcessor)
};
