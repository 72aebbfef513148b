#pragma once

#include "vantor_audio/descriptors/AudioApplicationDescriptor.h"
#include "vantor_components/events/Event.h"
#include "vantor_components/midi/MidiBinding.h"
#include "vantor_components/midi/MidiBindingChangeBroadcaster.h"
#include "vantor_components/midi/MidiBindingChangeListener.h"
#include "vantor_components/midi/MidiLearnHandler.h"
#include "vantor_components/midi/MidiLearnRequest.h"
#include "vantor_components/midi/MidiMessageType.h"
#include "vantor_components/parameters/ParameterValueMirror.h"
#include "vantor_components/programs/Program.h"
#include "vantor_components/programs/ProgramBank.h"
#include "vantor_components/programs/ProgramBankAggregator.h"
#include "vantor_components/undo/AbstractUndoRedoHandler.h"
#include "vantor_core/containers/HashMap.h"
#include "vantor_core/files/File.h"
#include "vantor_core/memory/AutoPointer.h"
#include "vantor_core/memory/ScopedPointer.h"
#include "vantor_core/misc/Result.h"
#include "vantor_core/text/String.h"
#include "vantor_core/variant/Variant.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace Vantor::juce_ext
{

/** The JUCE audio processor of an application built on programs, banks, parameters and metadata.

    The application derives from it, supplies its descriptor, its prototype program and its block
    processing, and overrides hooks. The host sees one parameter per program parameter (host index
    i is program parameter i), a single program "Default", and a state that is the current
    program's JSON plus the session metadata. Behind that the class owns the bank list (its default
    bank is the current bank, that bank's default program the current program), the undo history
    of the current program, the MIDI learn handler and three metadata stores: program metadata
    (inside the current program), session metadata (saved in the state) and non-persistent
    metadata (never saved).

    Threads. The audio thread runs processBlock, the MIDI paths and, for MIDI-driven changes,
    parameterValueChanged; everything else belongs to the message thread. The audio thread never
    touches a Program: the current program's parameter values are mirrored in one array of
    atomic floats that lives as long as this object. Audio-thread writes go to the mirror
    (storeParameterValue) and audio-thread readers of a stored value read it
    (getStoredParameterValue); the message thread copies audio-thread writes into the current
    program shortly afterwards (flushParameterMirror, also run by a timer) and refreshes the mirror
    whenever the current program changes (refreshParameterMirror). Message-thread code that writes
    the current program's parameter values directly (a revert, a copy of settings) flushes the
    mirror before and refreshes it after. */
class AudioApplication : public juce::AudioProcessor,
                         public juce::AudioProcessorParameter::Listener,
                         public MidiLearnListener,
                         public MidiBindingChangeListener
{
public:
    /** The undo history of the current program: one action per completed gesture on a host
        parameter and one per accepted change of program metadata made through setMetadataValue.
        Undo and redo re-apply values without recording anything. */
    class UndoRedoHandler : public AbstractUndoRedoHandler
    {
    public:
        explicit UndoRedoHandler (AudioApplication& owner);
        ~UndoRedoHandler() override;

        /** Opens the action ("Parameter", index, the host parameter's value now, 0.0) for the
            index, replacing one already open for it. */
        void beginRecordParameterValueChange (int index);

        /** When an action is open for the index: its new value becomes the host parameter's value
            now, it is recorded and closed. Without an open action nothing happens. */
        void endRecordParameterValueChange (int index);

        /** Records ("Metadata", name, old value, new value). */
        void recordMetadataValueChange (const String& name, const Variant& oldValue, const Variant& newValue);

        /** "Parameter": the host parameter is set to the old (undo) or new (redo) value, notifying
            the host, without a gesture. "Metadata": setMetadataValueInternal of the owner, which
            may refuse. Any other type: nothing. */
        void onUndo (const Action& action) override;
        void onRedo (const Action& action) override;

    private:
        void apply (const Action& action, const Variant& value);

        AudioApplication& owner;
        HashMap<int, Action> pendingGestures;
    };

    /** A bank or program called "Default" takes these names when it is restored from the state,
        written to disk or looked up by a MIDI binding. */
    static const String newNameForStoredDefaultBank;    ///< "User Presets 1"
    static const String newNameForStoredDefaultProgram; ///< "User Preset 1"

    /** JUCE's default bus layout, an empty bank list made for the descriptor, an empty undo
        history, empty metadata maps, no MIDI learn handler and a zeroed position info. */
    explicit AudioApplication (const AudioApplicationDescriptor& descriptor);
    ~AudioApplication() override;

    //==============================================================================
    // What the host sees.

    /** The descriptor's name. */
    const juce::String getName() const override;
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }

    /** The host sees one program "Default"; the banks are never exposed to it. */
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}

    /** onSampleRateChange, then onBlockSizeChange. */
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;

    /** Denormals off; output channels without a matching input cleared (unless the buffer is
        marked clear); then onProcessBlock. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;

    /** Appends the state: the current program's JSON object plus "Session Metadata" when there is
        session metadata, on one line, as UTF-8 followed by one NUL byte. */
    void getStateInformation (juce::MemoryBlock& destData) override;

    /** Restores a state written by getStateInformation (see the class documentation of the state
        in the source). Never reports failures. */
    void setStateInformation (const void* data, int sizeInBytes) override;

    //==============================================================================
    /** The application's descriptor. */
    virtual const AudioApplicationDescriptor& getProperties() const = 0;

    /** Makes a program of the current bank the current program and reloads it, then
        onCurrentProgramChange. Without force the current index changes nothing; an index that
        designates no program of the current bank is ignored. */
    virtual void setCurrentProgram (int index, bool force);

    /** The same for the first program of the current bank with that name (ignoring case); a name
        that no program has changes nothing. */
    virtual void setCurrentProgram (const String& name, bool force);

    /** Makes a bank the current bank; with reload the current program is reloaded; then
        onCurrentProgramChange. The current index, or one that designates no bank, changes
        nothing. */
    virtual void setCurrentBank (int index, bool reload);

    /** The same for the first bank with that name (ignoring case). */
    virtual void setCurrentBank (const String& name, bool reload);

    /** The current program's value of a metadata entry; null when it holds no such entry. */
    virtual Variant getMetadataValue (const String& name);

    /** setMetadataValueInternal; when that succeeds the change is recorded for undo. */
    virtual Result setMetadataValue (const String& name, const Variant& value);

    /** The stored value; null when the name is absent. */
    virtual Variant getSessionMetadataValue (const String& name);

    /** onSessionMetadataValueChangeRequested; on success the value is stored and
        onSessionMetadataValueChanged runs. Never recorded for undo. */
    virtual Result setSessionMetadataValue (const String& name, const Variant& value);

    virtual Variant getNonPersistentMetadataValue (const String& name);
    virtual Result setNonPersistentMetadataValue (const String& name, const Variant& value);

    /** The bank list. */
    virtual ProgramBankAggregator& getProgramBanks();

    /** onUpdateProgramToLatestVersion's result. */
    virtual Result updateProgramToLatestVersion (Program& program);

    /** onUpdateProgramBankToLatestVersion's result. */
    virtual Result updateProgramBankToLatestVersion (ProgramBank& bank);

    /** Given to every program and bank read by this class; none by default. */
    virtual const Program::BackwardCompatibilityHandler* getProgramBackwardCompatibilityHandler();

    /** onMemoryReset. */
    virtual void resetMemory();

    //==============================================================================
    /** One host parameter per parameter of the prototype, in index order (called once, after the
        bank list has been filled: the default handed to the host is the current program's value). */
    virtual void registerParameters (const Program& prototype);

    /** Fills the bank list from a folder of bank files with the given extension and selects the
        named bank. */
    virtual void registerProgramBanks (const File& folder, const String& extension, const String& bankToSelect,
                                       const Program& prototype);

    /** Fills the bank list from a folder of bank folders holding program files with the given
        extension and selects the named bank. */
    virtual void registerProgramsFromSubFolders (const File& folder, const String& extension,
                                                 const String& bankToSelect, const Program& prototype);

    /** Converts a folder of bank files into a folder of bank folders of program files; false when
        writing a program file failed. */
    virtual bool createProgramFilesFromBankFiles (const File& banksFolder, const String& bankExtension,
                                                  const File& programsFolder, const String& programExtension,
                                                  const Program& prototype);

    /** Puts a value in the session or non-persistent metadata map (insert or replace), without
        hooks. The session value registered is also the type a restored state must match. */
    virtual void registerSessionMetadata (const String& name, const Variant& value);
    virtual void registerNonPersistentMetadata (const String& name, const Variant& value);

    /** Takes the handler over (the caller's pointer becomes empty), deletes a different one held
        before and listens to its binding changes. An empty pointer changes nothing. */
    virtual void registerMidiLearnHandler (AutoPointer<MidiLearnHandler> handler);

    //==============================================================================
    /** Host-parameter listener: stores the value (storeParameterValue), then
        onParameterValueChanged. Runs on the audio thread for MIDI-driven changes. */
    void parameterValueChanged (int parameterIndex, float newValue) override;

    /** Gesture start and end open and record undo actions. */
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    /** onMetadataValueChangeRequested; on success the value is stored in the current program and
        onMetadataValueChanged runs. Records nothing (the path of undo, redo and reloads). A name
        that the current program does not hold cannot be set. */
    virtual Result setMetadataValueInternal (const String& name, const Variant& value);

    /** updateProgramBankToLatestVersion on every bank, in order; results ignored. */
    virtual void updateProgramBanksToLatestVersion();

    /** Pushes the current program to the host parameters and the modules: every parameter value
        (notifying the host, plus a direct onParameterValueChanged), then every metadata entry
        through the Requested/Changed hooks, then the program's preset MIDI bindings; finally the
        undo history is reset. */
    virtual void reloadCurrentProgram();

    /** Places a program restored from the state in the bank list and makes it current: "Default"
        bank and program names become newNameForStoredDefaultBank and
        newNameForStoredDefaultProgram; see placeRestoredProgram. */
    virtual void refreshProgramBanksRetainingState (Program& program);

    /** Asks the play head to fill the stored position info and returns it (unchanged without a
        play head). Audio thread. */
    virtual const juce::AudioPlayHead::CurrentPositionInfo& updateAndGetCurrentPositionInfo();

    //==============================================================================
    // Hooks.

    virtual void onParameterValueChanged (int index, float value);
    virtual Result onMetadataValueChangeRequested (const String& name, const Variant& value);
    virtual Result onSessionMetadataValueChangeRequested (const String& name, const Variant& value);
    virtual Result onNonPersistentMetadataValueChangeRequested (const String& name, const Variant& value);
    virtual void onMetadataValueChanged (const String& name, const Variant& value);
    virtual void onSessionMetadataValueChanged (const String& name, const Variant& value);
    virtual void onNonPersistentMetadataValueChanged (const String& name, const Variant& value);
    virtual void onCurrentStateRequested();
    virtual void onCurrentProgramChange();
    virtual void onMemoryReset();
    virtual void onSampleRateChange (float sampleRate);
    virtual void onBlockSizeChange (int blockSize);
    virtual void onReleaseResources();
    virtual void onProcessBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) = 0;

    //==============================================================================
    // MIDI. Every operation does nothing while no MIDI learn handler is registered.

    /** Type 1 starts a global learn, type 0 a preset learn of the request's target; other types
        are ignored. Message thread. */
    void onMidiLearn (const MidiLearnRequest& request) override;

    /** Turns an incoming message into parameter changes and special actions. Audio thread. */
    virtual void onMidiMessage (const juce::MidiMessage& message);

    /** Posts the special action of a binding to the message thread. Audio thread. */
    virtual void onMidiMessageSpecialBinding (const MidiBinding& binding);

    /** Posts a tap of a tap binding to the message thread. Audio thread. */
    virtual void onMidiMessageTap (const MidiBinding& binding);

    /** A preset binding of the own handler changed: the preset bindings are copied into the
        current program. */
    void onPresetMidiBindingChanged (MidiBindingChangeBroadcaster* broadcaster, const MidiBinding& binding,
                                     MidiBindingChangeType change) override;

    /** Nothing. */
    void onGlobalMidiBindingChanged (MidiBindingChangeBroadcaster* broadcaster, const MidiBinding& binding,
                                     MidiBindingChangeType change) override;

    //==============================================================================
    /** Upgrade hooks: "OK" by default. */
    virtual Result onUpdateProgramToLatestVersion (Program& program);
    virtual Result onUpdateProgramBankToLatestVersion (ProgramBank& bank);

    /** Refuses every event: "Unsupported event" followed by its name. */
    virtual Result onCustomEventReceived (const Event& event);

    //==============================================================================
    // MIDI learn (non-virtual).

    /** Starts a learn of a binding (type 0 preset, 1 global), replacing the referenced message of
        the target when a reference is given. Message thread. */
    void enableMidiLearn (int type, int target, float min, float max, const Variant& data, bool tap,
                          std::optional<MidiMessageReference> replaced);

    /** Stops a learn in progress. Message thread. */
    void disableMidiLearn();

    /** A CC or PC message commits the learn in progress; other messages are ignored. Audio thread. */
    void commitMidiLearn (const juce::MidiMessage& message, bool stop);

    /** The registered handler, or null. */
    MidiLearnHandler* getMidiLearnHandler() const noexcept { return midiLearnHandler.get(); }

    //==============================================================================
    /** The undo history; the editor polls canUndo/canRedo and calls undo/redo. */
    UndoRedoHandler& getUndoRedoHandler() noexcept { return undoRedoHandler; }

    /** The current program: the default program of the default bank; null when either index
        designates nothing. Message thread. */
    Program* findCurrentProgram();

    /** The framework's placement of a restored program. With renameDefaults, a bank named "Default"
        (exactly) and a program named "Default" (unless read only) take the names for stored
        defaults first. A known bank (ignoring case) becomes current: its program of that name
        becomes its default and takes the restored values, or the restored program is added as
        its new default, temporary and not read only. Otherwise the program, temporary and not
        read only, is renamed with " 2" while the current bank holds its name and added to the
        current bank as its default. */
    void placeRestoredProgram (Program& program, bool renameDefaults);

    //==============================================================================
    // The parameter mirror: the current program's values as the audio thread sees them.

    /** The number of mirrored parameters (the registered host parameters). */
    int getNumMirroredParameters() const noexcept { return mirror.size(); }

    /** The stored value of a parameter of the current program; 0 for an index outside the
        mirror. Any thread; no allocation, no lock. */
    float getStoredParameterValue (int index) const noexcept;

    /** Stores a parameter value of the current program. On the message thread the program takes
        it at once (marking it modified when it differs); on any other thread only the mirror takes
        it and the program follows on the message thread. No allocation, no lock. Indexes outside
        the mirror are ignored. */
    void storeParameterValue (int index, float value) noexcept;

    /** Message thread: copies the values written to the mirror from other threads since the last
        flush into the current program. */
    void flushParameterMirror();

    /** Message thread: the mirror takes the current program's values; writes not flushed yet are
        dropped. */
    void refreshParameterMirror();

protected:
    /** The descriptor given to the constructor. */
    const AudioApplicationDescriptor& getDescriptor() const noexcept { return descriptor; }

private:
    class MirrorFlushTimer : public juce::Timer
    {
    public:
        explicit MirrorFlushTimer (AudioApplication& ownerToUse) : owner (ownerToUse) {}
        void timerCallback() override { owner.flushParameterMirror(); }

    private:
        AudioApplication& owner;
    };

    void applyPresetMidiBindings (Program& program);
    void restoreSessionMetadata (const Variant& sessionMetadata);
    juce::RangedAudioParameter* createHostParameter (const Program& prototype, int index);

    const AudioApplicationDescriptor& descriptor;
    juce::AudioPlayHead::CurrentPositionInfo lastPositionInfo;
    ProgramBankAggregator programBanks;
    UndoRedoHandler undoRedoHandler;
    ScopedPointer<MidiLearnHandler> midiLearnHandler;
    HashMap<String, Variant> sessionMetadata;
    HashMap<String, Variant> nonPersistentMetadata;

    /** The value each session entry was registered with: a restored value must have its type. */
    HashMap<String, Variant> sessionMetadataDefaults;
    /** A copy of the prototype given to registerParameters. */
    ScopedPointer<Program> registeredPrototype;
    ParameterValueMirror mirror;
    MirrorFlushTimer mirrorFlushTimer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioApplication)
};

} // namespace Vantor::juce_ext
