#pragma once

#include "vantor_components/midi/MidiLearnHandler.h"
#include "vantor_components/midi/MidiMessageType.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace Vantor::juce_ext
{

/** One thing the audio thread asks the message thread to do: a plain record, copied whole. The
    message thread looks up everything else it needs (a binding's range or data, bank and program
    names) when it runs the event. */
struct AudioThreadEvent
{
    enum Kind : std::int32_t
    {
        tap = 0,           ///< a tap of a tap binding: target, message, tapTimeMs
        specialAction = 1, ///< a special binding fired: target, message
        learnCommit = 2,   ///< a learn took a message: message, learnGeneration

        /** Kinds from here on are the application's own: the bridge hands them to
            onAudioThreadEvent. */
        firstApplicationKind = 100
    };

    std::int32_t kind = tap;
    /** The binding's target: a parameter index or a special id. */
    std::int32_t target = -1;
    /** The message that fired (or was learnt). */
    MidiMessageReference message;
    /** The learn the message was taken for. */
    std::uint64_t learnGeneration = 0;
    /** When the audio thread saw the tap, in MonotonicClock milliseconds: the tempo comes from
        these times, however late the message thread runs the event. */
    long long tapTimeMs = 0;
};

/** The one queue from the audio thread to the message thread: a ring of plain events sized once,
    for one producer (the audio thread) and one consumer (the message thread). Posting allocates
    nothing, takes no lock and calls nothing of the system; a full queue drops the event and counts
    it. It also carries the commits of MIDI learn (MidiLearnHandler::LearnCommitQueue). */
class AudioThreadEventQueue : public MidiLearnHandler::LearnCommitQueue
{
public:
    /** The number of events the queue holds. */
    static constexpr int capacity = 256;

    AudioThreadEventQueue() noexcept = default;
    AudioThreadEventQueue (const AudioThreadEventQueue&) = delete;
    AudioThreadEventQueue& operator= (const AudioThreadEventQueue&) = delete;

    /** Producer. Queues a copy of the event; false, with the event dropped and counted, when the
        queue is full. */
    bool post (const AudioThreadEvent& event) noexcept
    {
        int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
        fifo.prepareToWrite (1, start1, size1, start2, size2);
        if (size1 + size2 < 1)
        {
            dropped.fetch_add (1, std::memory_order_relaxed);
            return false;
        }
        entries[static_cast<std::size_t> (size1 > 0 ? start1 : start2)] = event;
        fifo.finishedWrite (1);
        return true;
    }

    /** Producer: a learn commit as an event. */
    bool postLearnCommit (const MidiMessageReference& message, std::uint64_t generation) noexcept override
    {
        AudioThreadEvent event;
        event.kind = AudioThreadEvent::learnCommit;
        event.message = message;
        event.learnGeneration = generation;
        return post (event);
    }

    /** Consumer. Moves up to maximum queued events, oldest first, into the destination; returns how
        many. */
    int take (AudioThreadEvent* destination, int maximum) noexcept
    {
        int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
        fifo.prepareToRead (maximum, start1, size1, start2, size2);
        for (int i = 0; i < size1; ++i)
            destination[i] = entries[static_cast<std::size_t> (start1 + i)];
        for (int i = 0; i < size2; ++i)
            destination[size1 + i] = entries[static_cast<std::size_t> (start2 + i)];
        fifo.finishedRead (size1 + size2);
        return size1 + size2;
    }

    /** The number of events waiting. */
    int getNumQueued() const noexcept { return fifo.getNumReady(); }

    /** The number of events dropped because the queue was full, since construction. */
    int getNumDropped() const noexcept { return dropped.load (std::memory_order_relaxed); }

private:
    // The FIFO keeps one slot free to tell full from empty.
    juce::AbstractFifo fifo{ capacity + 1 };
    std::array<AudioThreadEvent, capacity + 1> entries{};
    std::atomic<int> dropped{ 0 };
};

} // namespace Vantor::juce_ext
