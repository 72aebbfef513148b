#pragma once

#include "vantor_components/midi/MidiBinding.h"
#include "vantor_components/midi/MidiBindingChangeBroadcaster.h"
#include "vantor_components/midi/MidiMessageType.h"
#include "vantor_core/containers/HashMap.h"
#include "vantor_core/containers/Set.h"
#include "vantor_core/files/File.h"
#include "vantor_core/memory/ScopedPointer.h"
#include "vantor_core/misc/Result.h"
#include "vantor_core/text/String.h"
#include "vantor_core/variant/Variant.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Vantor
{

class Program;

/** The MIDI bindings of the application and the learning of new ones.

    Four tables map a message number (0..127) to the set of bindings on it: preset CC, preset PC,
    global CC and global PC. One message can drive several targets, but a target is bound at most
    once per message in each table. Preset bindings of a number hide the global bindings of the
    same number completely. The preset tables travel with the current program (its metadata entry
    under the preset-bindings key); the global ones live in the global bindings file.

    Threads. The tables are one immutable snapshot behind an atomic pointer. Every change (a learn
    commit, a removal, a min or max edit, an import, a reload) builds a new snapshot on the message
    thread, publishes it with one pointer store and retires the old one, which is deleted on the
    message thread once no reader holds it. The audio thread reads through a Reader, which never
    allocates, locks or waits. The learn itself is committed in two halves: saveCurrentLearning
    (audio thread) only ends the learn and hands the message to the message thread through the
    poster; there the binding is added, older bindings are removed, listeners are told and the
    global file is rewritten. All other operations belong to the message thread (or to whichever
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

    /** Runs a function later on the message thread. The bridge installs one that goes through
        juce::MessageManager::callAsync; without one the function runs at once on the calling
        thread (fine for a handler used by one thread only). */
    using MessageThreadPoster = std::function<void (std::function<void()>)>;

    /** Read access to the current tables for any thread, in particular the audio thread: holds
        the snapshot that was current when it was made for as long as it lives. No allocation,
        no lock. References it hands out are valid while the Reader lives. */
    class Reader
    {
    public:
        explicit Reader (const MidiLearnHandler& handler) noexcept;
        ~Reader();
        Reader (const Reader&) = delete;
        Reader& operator= (const Reader&) = delete;

        /** True when the preset table, or else the global table, has a non-empty set for the number. */
        bool hasCCBinding (std::uint8_t number) const noexcept;
        bool hasPCBinding (std::uint8_t number) const noexcept;

        /** The preset set of the number when it is non-empty, otherwise the global set (empty
            when there is none). */
        const BindingSet& getCCBindings (std::uint8_t number) const noexcept;
        const BindingSet& getPCBindings (std::uint8_t number) const noexcept;

        const Tables& getTables() const noexcept { return *tables; }

    private:
        const MidiLearnHandler& handler;
        unsigned int slot;
        const Tables* tables;
    };

    /** Empty tables, not learning; then the global file is read with importGlobalBindingsFromFile
        (a failure leaves the global tables empty). The prototype translates targets to parameter
        names and back. */
    MidiLearnHandler (const Program& prototype, const File& globalBindingsFile, const String& presetBindingsKey);
    ~MidiLearnHandler() override;

    MidiLearnHandler (const MidiLearnHandler&) = delete;
    MidiLearnHandler& operator= (const MidiLearnHandler&) = delete;

    /** Installs the way posted work reaches the message thread; set before audio processing starts. */
    void setMessageThreadPoster (MessageThreadPoster poster);

    /** Hands work to the message thread through the poster (any thread; the posting allocates).
        Work that finds the handler destroyed when its turn comes is dropped, so it may refer to
        the handler's owner. */
    void postToMessageThread (std::function<void()> work) const;

    //==============================================================================
    // Learning

    /** Message thread. The given binding becomes the binding being learnt (its tap flag forced on
        for "Tap Tempo"); with a reference, the learn replaces that message of the target. Learning
        becomes true; a new start overwrites a learn in progress. */
    void startLearningLoop (const MidiBinding& binding, std::optional<MidiMessageReference> replaced = std::nullopt);

    /** Learning becomes false. */
    void stopLearningLoop() noexcept;

    bool isLearning() const noexcept;

    /** Audio thread. Nothing unless learning. With stop, learning becomes false here and now (later
        messages are not learnt again). The message is handed to the message thread, where the
        learn is committed to the tables, unless another learn has started in between. True when
        the message was taken for the learn. */
    bool saveCurrentLearning (const MidiLearnMessage& message, bool stop);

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
    const Tables& currentTables() const noexcept { return *tables.load (std::memory_order_acquire); }

    /** Publishes the new tables and retires the old ones. */
    void publish (std::unique_ptr<Tables> newTables);

    /** Deletes retired tables that no reader can still hold, and moves the epoch on when it can. */
    void collectRetired();

    /** The message-thread half of a learn commit. */
    void commitLearning (MidiMessageType type, std::uint8_t number, std::uint64_t generation);

    void setBindingMinOrMaxValue (int target, float value, bool preset, bool minimum);

    /** removeBinding, announcing what went; a blank binding when nothing did. */
    MidiBinding removeAndAnnounce (int target, const MidiMessageReference& reference, bool preset);

    void post (std::function<void()> work) const;

    ScopedPointer<Program> prototype;
    File globalBindingsFile;
    String presetBindingsKey;

    /** Bit 0: learning. The bits above: the number of the current learn, so that a commit posted
        for an older learn is recognised. */
    std::atomic<std::uint64_t> learnState{ 0 };
    MidiBinding learningBinding;
    std::optional<MidiMessageReference> replacedMessage;

    /** The current tables. Readers register in the counter of the current epoch before taking
        the pointer; tables retired during an epoch are deleted two epoch changes later, and the
        epoch moves on only once the readers of the previous one are gone, so no reader can still
        hold them. A reader never waits, and a steady stream of readers never holds up the
        deletions for long, since each epoch's counter drains as soon as its readers end. */
    std::atomic<const Tables*> tables{ nullptr };
    mutable std::atomic<unsigned int> epoch{ 0 };
    mutable std::atomic<int> readerCounts[2] = { 0, 0 };
    std::vector<std::unique_ptr<const Tables>> retiredThisEpoch;
    std::vector<std::unique_ptr<const Tables>> retiredBefore;

    MessageThreadPoster poster;

    /** Lets posted work find out whether the handler still exists when it runs. */
    std::shared_ptr<MidiLearnHandler*> lifeToken;
};

} // namespace Vantor
