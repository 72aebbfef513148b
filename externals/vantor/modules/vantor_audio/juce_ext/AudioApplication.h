#pragma once

#include "vantor_audio/descriptors/AudioApplicationDescriptor.h"
#include "vantor_audio/juce_ext/AudioThreadEventQueue.h"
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
#include "vantor_core/memory/PublishedPointer.h"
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
    parameterValueChanged; everything else belongs to the message thread. Nothing the audio thread
    runs here allocates, frees, takes a lock or calls the system, and neither may the hooks it
    calls (each says so).

    The audio thread never touches a Program: the current program's parameter values are mirrored
    in one array of atomic floats that lives as long as this object. Audio-thread writes go to the
    mirror (storeParameterValue) and audio-thread readers of a stored value read it
    (getStoredParameterValue); the message thread copies audio-thread writes into the current
    program shortly afterwards and tells the host parameters and their listeners then
    (flushParameterMirror, also run by a timer), and refreshes the mirror whenever the current
    program changes (refreshParameterMirror). Message-thread code that writes the current
    program's parameter values directly (a revert, a copy of settings) flushes the mirror before
    and refreshes it after.

    What the audio thread hands to the message thread (taps, special actions, learn commits, and
    the application's own kinds) travels as plain events through one pre-sized queue
    (postToMessageThread), which a message-thread timer drains in order every 25 ms
    (dispatchAudioThreadEvents). The MIDI learn handler is published like the binding tables: a
    new one replaces the old with one pointer store, and the old one is deleted on the message
    thread once no audio-thread call holds it. */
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

        /** Empties the history and closes every open gesture: the history covers one program, so a
            gesture that was open when another program was loaded records nothing. */
        void resetHistory() override;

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
        marked clear); then onProcessBlock, with the calling thread marked as the audio thread
        (AudioThread::Scope). */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;

    /** Appends the state: the current program's JSON object plus "Session Metadata" when there is
        session metadata, on one line, as UTF-8 followed by one NUL byte. */
    void getStateInformation (juce::MemoryBlock& destData) override;

    /** Restores a state written by getStateInformation: the session metadata first (a value of
        another type than the entry was registered with is left out), then the program, placed by
        refreshProgramBanksRetainingState and applied by reloadCurrentProgram. A block that is not
        state text keeps the banks and selects a default program; text that does not parse changes
        nothing. Never reports failures. */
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

    /** onMemoryReset. The application also calls it from its block processing after a block that
        went infinite or not a number (audio thread: must not allocate or lock). */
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

    /** Takes the handler over (the caller's pointer becomes empty), listens to its binding changes
        and hands its learn commits to the event queue. A different handler held before is retired:
        audio-thread calls that still use it finish with it, and it is deleted on the message thread
        once none does, so a handler may be replaced while audio runs. An empty pointer changes
        nothing. Message thread. */
    virtual void registerMidiLearnHandler (AutoPointer<MidiLearnHandler> handler);

    //==============================================================================
    /** Host-parameter listener: stores the value (storeParameterValue), then
        onParameterValueChanged. For MIDI-driven changes the MIDI path calls it directly, not
        through the host parameter, on the audio thread
        (audio thread: must not allocate or lock).
        When the message thread later tells the host parameter about such a value, this is not
        called again. */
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
        play head). Runs on the audio thread, and so does the play head's getPosition
        (audio thread: must not allocate or lock). */
    virtual const juce::AudioPlayHead::CurrentPositionInfo& updateAndGetCurrentPositionInfo();

    //==============================================================================
    // Hooks.

    /** Called on the audio thread for MIDI-driven changes (audio thread: must not allocate or lock). */
    virtual void onParameterValueChanged (int index, float value);
    virtual Result onMetadataValueChangeRequested (const String& name, const Variant& value);
    virtual Result onSessionMetadataValueChangeRequested (const String& name, const Variant& value);
    virtual Result onNonPersistentMetadataValueChangeRequested (const String& name, const Variant& value);
    virtual void onMetadataValueChanged (const String& name, const Variant& value);
    virtual void onSessionMetadataValueChanged (const String& name, const Variant& value);
    virtual void onNonPersistentMetadataValueChanged (const String& name, const Variant& value);
    virtual void onCurrentStateRequested();
    virtual void onCurrentProgramChange();
    /** Also from block processing, through resetMemory (audio thread: must not allocate or lock). */
    virtual void onMemoryReset();
    virtual void onSampleRateChange (float sampleRate);
    virtual void onBlockSizeChange (int blockSize);
    virtual void onReleaseResources();
    /** The block's processing (audio thread: must not allocate or lock). */
    virtual void onProcessBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) = 0;

    /** Message thread: an event of one of the application's own kinds (from
        AudioThreadEvent::firstApplicationKind on), in the order the audio thread posted it.
        Nothing by default. */
    virtual void onAudioThreadEvent (const AudioThreadEvent& event);

    //==============================================================================
    // MIDI. Every operation does nothing while no MIDI learn handler is registered.

    /** Type 1 starts a global learn, type 0 a preset learn of the request's target; other types
        are ignored. Message thread. */
    void onMidiLearn (const MidiLearnRequest& request) override;

    /** Turns an incoming message into parameter changes and special actions
        (audio thread: must not allocate or lock).
        A parameter change goes through parameterValueChanged (the mirror and the module hook) and
        reaches the host parameter at the next flush; on the message thread (tests, tools) the
        host parameter is set at once. */
    virtual void onMidiMessage (const juce::MidiMessage& message);

    /** Posts the special action of a binding (its target and message) to the message thread,
        which runs it with the binding's data as the tables hold them then
        (audio thread: must not allocate or lock). */
    virtual void onMidiMessageSpecialBinding (const MidiBinding& binding);

    /** Posts a tap of a tap binding, stamped with the audio thread's time, to the message thread
        (audio thread: must not allocate or lock). */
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

    /** A CC or PC message commits the learn in progress; other messages are ignored. Audio thread:
        the message travels to the message thread through the event queue. */
    void commitMidiLearn (const juce::MidiMessage& message, bool stop);

    /** Whether a learn is in progress; false without a handler. Any thread (the audio thread asks
        it for every incoming message). */
    bool isLearningMidi() const noexcept;

    /** The registered handler, or null. Message thread: the audio thread reaches the handler only
        through the MIDI operations above. */
    MidiLearnHandler* getMidiLearnHandler() const noexcept { return midiLearnHandlers.get(); }

    //==============================================================================
    // The queue from the audio thread to the message thread.

    /** Audio thread (one producer at a time): queues an event for the message thread; no
        allocation, lock or system call. False when the queue was full: the event is dropped and
        counted. */
    bool postToMessageThread (const AudioThreadEvent& event) noexcept { return eventQueue.post (event); }

    /** Message thread: runs the queued events in the order they were posted: taps, special actions
        and learn commits here, the application's kinds through onAudioThreadEvent. The data the
        events need is looked up before the first one runs, in the binding tables as they are
        then. A timer calls it every 25 ms. */
    void dispatchAudioThreadEvents();

    /** The queue, for its counts. */
    const AudioThreadEventQueue& getAudioThreadEvents() const noexcept { return eventQueue; }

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
        it and the program and the host parameter follow on the message thread. No allocation, no
        lock. Indexes outside the mirror are ignored. */
    void storeParameterValue (int index, float value) noexcept;

    /** Message thread: copies the values written to the mirror from other threads since the last
        flush into the current program, then tells each host parameter and its listeners
        (setValueNotifyingHost) without running parameterValueChanged again. */
    void flushParameterMirror();

    /** Message thread: the mirror takes the current program's values; writes not flushed yet are
        dropped. */
    void refreshParameterMirror();

    /** Whether values written from other threads wait for the next flush. */
    bool hasUnflushedParameterValues() const noexcept { return mirror.hasWrites(); }

protected:
    /** The descriptor given to the constructor. */
    const AudioApplicationDescriptor& getDescriptor() const noexcept { return descriptor; }

private:
    /** Every 25 ms on the message thread: the mirror flush, the queued events, retired handlers. It
        reaches the application through a weak reference and is stopped by the destructor. */
    class MessageThreadTimer : public juce::Timer
    {
    public:
        explicit MessageThreadTimer (AudioApplication& ownerToUse) : owner (&ownerToUse) {}
        void timerCallback() override;

    private:
        juce::WeakReference<AudioApplication> owner;
    };

    /** The listener the bridge registers with its host parameters: forwards to
        parameterValueChanged and parameterGestureChanged, except for the host being told about a
        value the mirror flush copied (that value is stored and its hook has run). */
    class HostParameterListener : public juce::AudioProcessorParameter::Listener
    {
    public:
        explicit HostParameterListener (AudioApplication& ownerToUse) : owner (ownerToUse) {}
        void parameterValueChanged (int parameterIndex, float newValue) override;
        void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    private:
        AudioApplication& owner;
    };

    /** Whether the calling thread is the message thread, without a lock (JUCE's own test takes
        one): the message thread's id as the constructor and the timer last saw it. */
    bool isMessageThread() const noexcept;

    void applyPresetMidiBindings (Program& program);
    /** Message thread: a tap taken on the audio thread goes to the tap calculator; the binding (as
        found when the events were taken) maps the resulting interval onto its parameter. */
    void runTap (const AudioThreadEvent& event, const std::optional<MidiBinding>& binding);
    void restoreSessionMetadata (const Variant& sessionMetadata);
    juce::RangedAudioParameter* createHostParameter (const Program& prototype, int index);

    const AudioApplicationDescriptor& descriptor;
    juce::AudioPlayHead::CurrentPositionInfo lastPositionInfo;
    ProgramBankAggregator programBanks;
    UndoRedoHandler undoRedoHandler;
    AudioThreadEventQueue eventQueue;
    PublishedPointer<MidiLearnHandler> midiLearnHandlers;
    HashMap<String, Variant> sessionMetadata;
    HashMap<String, Variant> nonPersistentMetadata;

    /** The value each session entry was registered with: a restored value must have its type. */
    HashMap<String, Variant> sessionMetadataDefaults;
    /** A copy of the prototype given to registerParameters. */
    ScopedPointer<Program> registeredPrototype;
    ParameterValueMirror mirror;
    HostParameterListener hostParameterListener;
    std::atomic<juce::Thread::ThreadID> messageThreadId{ nullptr };

    // Before the timer, which takes a weak reference when it is made.
    JUCE_DECLARE_WEAK_REFERENCEABLE (AudioApplication)
    MessageThreadTimer messageThreadTimer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioApplication)
};

} // namespace Vantor::juce_ext
