#pragma once

#include "vantor_components/midi/MidiBinding.h"
#include "vantor_components/midi/MidiBindingChangeBroadcaster.h"
#include "vantor_components/midi/MidiMessageType.h"
#include "vantor_core/containers/HashMap.h"
#include "vantor_core/containers/Set.h"
#include "vantor_core/files/File.h"
#include "vantor_core/memory/PublishedPointer.h"
#include "vantor_core/memory/ScopedPointer.h"
#include "vantor_core/misc/Result.h"
#include "vantor_core/text/String.h"
#include "vantor_core/variant/Variant.h"

#include <atomic>
#include <cstdint>
#include <optional>

namespace Vantor
{

class Program;

/** The MIDI bindings of the application and the learning of new ones.

    Four tables map a message number (0..127) to the set of bindings on it: preset CC, preset PC,
    global CC and global PC. One message can drive several targets, but a target is bound at most
    once per message in each table. Preset bindings of a number hide the global bindings of the
    same number completely. The preset tables travel with the current program (its metadata entry
    under the preset-bindings key); the global ones live in the global bindings file.

    Threads. The tables are one immutable snapshot behind an atomic pointer (PublishedPointer).
    Every change (a learn commit, a removal, a min or max edit, an import, a reload) builds a new
    snapshot on the message thread, publishes it with one pointer store and retires the old one,
    which is deleted on the message thread once no reader holds it. The audio thread reads through
    a Reader, which never allocates, locks or waits. The learn itself is committed in two halves:
    saveCurrentLearning (audio thread) only ends the learn and hands the message to the commit
    queue, a plain entry that travels to the message thread without allocation, lock or system
    call; there commitLearning adds the binding, removes older ones, tells the listeners and
    rewrites the global file. All other operations belong to the message thread (or to whichever
    single thread owns the handler, as in tests). */
class MidiLearnHandler : public MidiBindingChangeBroadcaster
{
public:
    using BindingSet = Set<MidiBinding>;
    using BindingTable = HashMap<std::uint8_t, BindingSet>;

    /** One immutable state of the four tables. */
    struct Tables
    {
        BindingTable presetCC;
        BindingTable presetPC;
        BindingTable globalCC;
        BindingTable globalPC;
    };

    /** Carries a message taken for a learn from the audio thread to the message thread, where it
        goes to commitLearning. The bridge's event queue is one. */
    class LearnCommitQueue
    {
    public:
        virtual ~LearnCommitQueue() = default;

        /** Called by saveCurrentLearning, which must not call the system either
            (audio thread: must not allocate or lock).
            False when the entry could not be queued (the learn then ends without a binding). */
        virtual bool postLearnCommit (const MidiMessageReference& message, std::uint64_t generation) noexcept = 0;
    };

    /** Read access to the current tables for any thread, in particular the audio thread: holds
        the snapshot that was current when it was made for as long as it lives. No allocation,
        no lock. References it hands out are valid while the Reader lives. */
    class Reader
    {
    public:
        explicit Reader (const MidiLearnHandler& handler) noexcept;

        /** True when the preset table, or else the global table, has a non-empty set for the number. */
        bool hasCCBinding (std::uint8_t number) const noexcept;
        bool hasPCBinding (std::uint8_t number) const noexcept;

        /** The preset set of the number when it is non-empty, otherwise the global set (empty
            when there is none). */
        const BindingSet& getCCBindings (std::uint8_t number) const noexcept;
        const BindingSet& getPCBindings (std::uint8_t number) const noexcept;

        const Tables& getTables() const noexcept { return *reader; }

    private:
        PublishedPointer<const Tables>::Reader reader;
    };

    /** Empty tables, not learning; then the global file is read with importGlobalBindingsFromFile
        (a failure leaves the global tables empty). The prototype translates targets to parameter
        names and back. */
    MidiLearnHandler (const Program& prototype, const File& globalBindingsFile, const String& presetBindingsKey);
    ~MidiLearnHandler() override;

    MidiLearnHandler (const MidiLearnHandler&) = delete;
    MidiLearnHandler& operator= (const MidiLearnHandler&) = delete;

    /** Installs the queue that carries learn commits to the message thread (not owned); set before
        audio processing starts. Without one a commit runs at once on the calling thread (fine for
        a handler used by one thread only). */
    void setLearnCommitQueue (LearnCommitQueue* queue) noexcept { commitQueue = queue; }

    //==============================================================================
    // Learning

    /** Message thread. The given binding becomes the binding being learnt (its tap flag forced on
        for "Tap Tempo"); with a reference, the learn replaces that message of the target. Learning
        becomes true; a new start overwrites a learn in progress. */
    void startLearningLoop (const MidiBinding& binding, std::optional<MidiMessageReference> replaced = std::nullopt);

    /** Learning becomes false. */
    void stopLearningLoop() noexcept;

    bool isLearning() const noexcept;

    /** Audio thread: allocates nothing, takes no lock, calls nothing of the system. Nothing unless
        learning. With stop, learning becomes false here and now (later messages are not learnt
        again). The message is handed to the commit queue, and commitLearning commits it on the
        message thread, unless another learn has started in between. True when the message was
        taken for the learn. */
    bool saveCurrentLearning (const MidiLearnMessage& message, bool stop);

    /** Message thread: the second half of a learn. The message becomes the binding being learnt,
        added as the learn rules say, announced and, for a global learn, written to the global file.
        Nothing happens when the generation is not that of the current learn (another learn has
        started since, on this or on any other handler: generations are never reused). */
    void commitLearning (const MidiMessageReference& message, std::uint64_t generation);

    /** The binding being learnt (message thread). */
    const MidiBinding& getLearningBinding() const noexcept { return learningBinding; }

    //==============================================================================
    // Lookups (message thread; the audio thread uses a Reader)

    bool hasCCBinding (std::uint8_t number) const noexcept;
    bool hasPCBinding (std::uint8_t number) const noexcept;

    /** Valid until the tables next change. */
    const BindingSet& getCCBindings (std::uint8_t number) const noexcept;
    const BindingSet& getPCBindings (std::uint8_t number) const noexcept;

    /** The binding of the target in the set of the number in the table of that type (0 preset,
        1 global) and message type (0 CC, 1 PC); none also for other types. */
    std::optional<MidiBinding> getBinding (int type, int messageType, int target, int number) const;

    //==============================================================================
    // Edits (message thread)

    /** Removes the target's binding from the referenced set of the preset tables and announces it
        (removed). The removed binding, or a blank one when there was none. */
    MidiBinding removePresetBinding (int target, const MidiMessageReference& reference);

    /** The same removal in the preset or global tables, without announcement; after a global
        removal the global file is rewritten. The removed binding, or none. */
    std::optional<MidiBinding> removeBinding (int target, const MidiMessageReference& reference, bool preset);

    /** removeBinding on the global tables; when something was removed it is announced (removed)
        and the global file rewritten. The removed binding, or a blank one. */
    MidiBinding removeGlobalBinding (int target, const MidiMessageReference& reference);

    /** The first binding of the target (CC table, then PC table) takes the value, which is
        announced; global changes rewrite the global file. */
    void setPresetBindingMinValue (int target, float value);
    void setPresetBindingMaxValue (int target, float value);
    void setGlobalBindingMinValue (int target, float value);
    void setGlobalBindingMaxValue (int target, float value);

    /** Empties both preset tables, without announcement. */
    void clearPresetBindings();

    /** Removes every special binding on the referenced number from the global table of the
        referenced type, then rewrites the global file. */
    void removeSpecialParameterBindingsByMessageReference (const MidiMessageReference& reference);

    //==============================================================================
    // Bindings JSON and the global file

    /** Fills "CC" and "PC" of the destination object with the preset or the global bindings. */
    void exportBindingsToJSON (Variant& destination, bool preset) const;

    /** Replaces the preset or the global tables with the bindings of the value, all or nothing.
        Nothing is announced. */
    Result importBindingsFromJSON (const Variant& value, bool preset);
    Result importPresetBindingsFromJSON (const Variant& value);

    /** Reads, parses and imports the file as global bindings. */
    Result importGlobalBindingsFromFile (const File& file);

    /** Writes the global bindings JSON to the file (replacing it whole, never half-written). */
    Result exportGlobalBindingsToFile (const File& file) const;

    /** Writes the global bindings JSON to the global bindings file. */
    Result persistGlobalBindings() const;

    /** When the program has a metadata entry under the key, sets it to the preset bindings JSON and
        answers true; otherwise false and nothing changes. */
    bool copyPresetBindingsIntoProgram (Program& program) const;

    //==============================================================================
    const Program& getPrototype() const noexcept { return *prototype; }
    const File& getGlobalBindingsFile() const noexcept { return globalBindingsFile; }
    const String& getPresetBindingsKey() const noexcept { return presetBindingsKey; }

    /** The prototype's parameter name or the special name of a target; the null String otherwise. */
    String getTargetName (int target) const;

    /** The parameter index of the prototype with exactly that name, else the special id, else -1. */
    int getTargetIndex (const String& name) const;

private:
    const Tables& currentTables() const noexcept { return *tables.get(); }

    /** Publishes the new tables and retires the old ones. */
    void publish (std::unique_ptr<Tables> newTables);

    void setBindingMinOrMaxValue (int target, float value, bool preset, bool minimum);

    /** removeBinding, announcing what went; a blank binding when nothing did. */
    MidiBinding removeAndAnnounce (int target, const MidiMessageReference& reference, bool preset);

    ScopedPointer<Program> prototype;
    File globalBindingsFile;
    String presetBindingsKey;

    /** Bit 0: learning. The bits above: the generation of the current learn, unique in the
        process, so that a commit taken for another learn is recognised. */
    std::atomic<std::uint64_t> learnState{ 0 };
    MidiBinding learningBinding;
    std::optional<MidiMessageReference> replacedMessage;

    /** The current tables; readers hold a snapshot, retired ones are deleted once unheld. */
    PublishedPointer<const Tables> tables;

    LearnCommitQueue* commitQueue = nullptr;
};

} // namespace Vantor
