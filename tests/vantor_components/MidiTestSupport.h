#pragma once

#include "vantor_components/midi/MidiLearnHandler.h"
#include "vantor_components/programs/Program.h"

#include <deque>
#include <functional>
#include <mutex>
#include <vector>

namespace midi_test
{

/** The prototype of the MIDI tests: four parameters and the preset-bindings entry. */
inline Vantor::Program makePrototype()
{
    Vantor::Program prototype ("Default", 4, Vantor::String());
    const Vantor::Range<float> unit{ 0.0f, 1.0f, Vantor::linearScale, 0.0f, 0.0f, true, true };
    const char* const names[] = { "Gain", "Bass", "Treble", "Level" };
    for (int i = 0; i < 4; ++i)
        prototype.registerParameter (i, names[i], 0.5f, unit, "", false, 1);
    prototype.registerMetadata ("MIDI Bindings", Vantor::Variant());
    return prototype;
}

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
    return Vantor::MidiBinding (type, target, Vantor::MidiMessageType::notLearnt, -1, min, max, data, tap);
}

inline Vantor::MidiLearnMessage cc (int number, float value = 0.5f)
{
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

    std::vector<Call> calls;
};

/** Stands in for the message thread: posted work waits until run() is called. */
class WorkQueue
{
public:
    Vantor::MidiLearnHandler::MessageThreadPoster poster()
    {
        return [this] (std::function<void()> work)
        {
            const std::lock_guard<std::mutex> lock (mutex);
            queue.push_back (std::move (work));
        };
    }

    /** Runs what is queued; returns how many ran. */
    int run()
    {
        int count = 0;
        for (;;)
        {
            std::function<void()> work;
            {
                const std::lock_guard<std::mutex> lock (mutex);
                if (queue.empty())
                    return count;
                work = std::move (queue.front());
                queue.pop_front();
            }
            work();
            ++count;
        }
    }

    std::size_t size()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return queue.size();
    }

private:
    std::mutex mutex;
    std::deque<std::function<void()>> queue;
};

} // namespace midi_test
