/*
 * Builds what the MIDI learn tests share: a prototype program, ready-made bindings, messages and
 * references, a listener that records announcements and a queue that feeds a handler. A learn
 * commit posted through the queue, on whichever thread took the message, waits there until a test
 * calls run(), which passes it to the handler on the calling thread. The queue has a lock because
 * the two sides may be different threads. The listener has none, so its records must be written
 * and read without overlap.
 */
#pragma once

#include "vantor_components/midi/MidiLearnHandler.h"
#include "vantor_components/programs/Program.h"

#include <deque>
#include <mutex>
#include <vector>

namespace midi_test
{

/** The prototype of the MIDI tests: four parameters and the preset-bindings entry. */
inline Vantor::Program makePrototype()
{
    // The count of 4 matches the loop below, which registers indices 0 to 3.
    Vantor::Program prototype ("Default", 4, Vantor::String());
    const Vantor::Range<float> unit{ 0.0f, 1.0f, Vantor::linearScale, 0.0f, 0.0f, true, true };
    const char* const names[] = { "Gain", "Bass", "Treble", "Level" };
    for (int i = 0; i < 4; ++i)
        prototype.registerParameter (i, names[i], 0.5f, unit, "", false, 1);
    // The entry starts as an empty Variant. Tests that build a MidiLearnHandler pass this same
    // name to it, so the two spellings must stay equal.
    prototype.registerMetadata ("MIDI Bindings", Vantor::Variant());
    return prototype;
}

// The values are the indices under which makePrototype() registers the parameters, so the two
// orders must change together: treble is 2, the index of "Treble".
enum Target
{
    gain = 0,
    bass = 1,
    treble = 2,
    level = 3
};

inline Vantor::MidiBinding learnRequest (Vantor::MidiBinding::Type type, int target, float min = 0.0f, float max = 1.0f,
                                         const Vantor::Variant& data = Vantor::Variant(), bool tap = false)
{
    // A request names only the target and its range. The type notLearnt and the number -1 mark
    // that no message has been assigned yet.
    return Vantor::MidiBinding (type, target, Vantor::MidiMessageType::notLearnt, -1, min, max, data, tap);
}

inline Vantor::MidiLearnMessage cc (int number, float value = 0.5f)
{
    // The cast keeps the low eight bits, so 300 would become 44; pass controller numbers within 0
    // to 127.
    return { Vantor::MidiMessageType::controllerChange, static_cast<std::uint8_t> (number), value, 0.0f };
}

inline Vantor::MidiLearnMessage pc (int number)
{
    return { Vantor::MidiMessageType::programChange, static_cast<std::uint8_t> (number), 0.0f, 0.0f };
}

inline Vantor::MidiMessageReference ccRef (int number)
{
    return { Vantor::MidiMessageType::controllerChange, static_cast<std::uint8_t> (number) };
}

inline Vantor::MidiMessageReference pcRef (int number)
{
    return { Vantor::MidiMessageType::programChange, static_cast<std::uint8_t> (number) };
}

/** Records every announcement. */
struct RecordingListener : Vantor::MidiBindingChangeListener
{
    // The binding is held by value, so a record stays readable after the callback's reference has
    // ended.
    struct Call
    {
        bool global;
        Vantor::MidiBinding binding;
        Vantor::MidiBindingChangeType change;
    };

    void onPresetMidiBindingChanged (Vantor::MidiBindingChangeBroadcaster*, const Vantor::MidiBinding& binding,
                                     Vantor::MidiBindingChangeType change) override
    {
        calls.push_back ({ false, binding, change });
    }

    void onGlobalMidiBindingChanged (Vantor::MidiBindingChangeBroadcaster*, const Vantor::MidiBinding& binding,
                                     Vantor::MidiBindingChangeType change) override
    {
        calls.push_back ({ true, binding, change });
    }

    // Preset and global announcements share one list, which keeps the order in which they arrived.
    std::vector<Call> calls;
};

/** Stands in for the bridge's queue and the message thread: learn commits taken on the audio
    thread wait until run() hands them to the handler. */
class WorkQueue : public Vantor::MidiLearnHandler::LearnCommitQueue
{
public:
    struct Entry
    {
        Vantor::MidiMessageReference message;
        std::uint64_t generation;
    };

    // Registers itself with the handler and keeps a reference to it, so the handler must be
    // declared first and outlive the queue.
    explicit WorkQueue (Vantor::MidiLearnHandler& handlerToFeed) : handler (handlerToFeed)
    {
        handler.setLearnCommitQueue (this);
    }

    // Detaches first, so that the handler is not left with a pointer to a destroyed queue.
    ~WorkQueue() override { handler.setLearnCommitQueue (nullptr); }

    // Accepts every entry and so never reports a full queue. The push may allocate, and as the
    // method is noexcept, a failed allocation would end the program.
    bool postLearnCommit (const Vantor::MidiMessageReference& message, std::uint64_t generation) noexcept override
    {
        const std::lock_guard<std::mutex> lock (mutex);
        queue.push_back ({ message, generation });
        return true;
    }

    /** Takes what is queued without running it. */
    std::vector<Entry> take()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        std::vector<Entry> taken (queue.begin(), queue.end());
        queue.clear();
        return taken;
    }

    /** Commits what is queued; returns how many entries there were. */
    int run()
    {
        // take() releases the lock before the first commit. A commit posted while this loop runs
        // therefore cannot deadlock on the mutex, and it waits for the next run().
        const std::vector<Entry> entries = take();
        for (const Entry& entry : entries)
            handler.commitLearning (entry.message, entry.generation);
        return static_cast<int> (entries.size());
    }

private:
    Vantor::MidiLearnHandler& handler;
    std::mutex mutex;
    std::deque<Entry> queue;
};

} // namespace midi_test
