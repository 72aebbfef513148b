#pragma once

#include "vantor_components/parameters/ParametricComponent.h"

#include <atomic>
#include <memory>

namespace Vantor
{

/** The parameter values of one component (the current program) as every thread may see them: one
    atomic float per parameter.

    The storage is made once (allocate) and then lives as long as the mirror, so a thread that
    reads or writes it never meets freed memory, whatever happens to the component it mirrors.
    Reads and writes allocate nothing and take no lock.

    Writes come in two kinds. set() is for the thread that owns the component (it writes the
    component itself as well). write() is for any other thread: the value waits, marked, until
    the owner copies the marked values into the component with flushInto(). refreshFrom() makes
    the mirror show a component again, for instance after the owner switched to another one;
    marked values not flushed by then are dropped. */
class ParameterValueMirror
{
public:
    ParameterValueMirror() = default;
    ParameterValueMirror (const ParameterValueMirror&) = delete;
    ParameterValueMirror& operator= (const ParameterValueMirror&) = delete;

    /** Makes room for a number of values, all 0. Only the first call does anything: the storage
        is never replaced. Returns whether storage was made. */
    bool allocate (int numValues);

    /** The number of values; 0 before allocate(). */
    int size() const noexcept { return numValues; }

    /** The value at an index; 0 for an index outside the mirror. */
    float get (int index) const noexcept;

    /** Stores a value that its component already holds. Indexes outside the mirror are ignored. */
    void set (int index, float value) noexcept;

    /** Stores a value and marks it for the next flushInto(). Indexes outside the mirror are
        ignored. */
    void write (int index, float value) noexcept;

    /** Whether a write() has come since the last flush or refresh. */
    bool hasWrites() const noexcept { return anyWritten.load(); }

    /** Copies every marked value into the component (its virtual setParameterValue, so a program
        marks itself modified) and clears the marks. A null component only clears them. Returns
        the number of values copied. */
    int flushInto (ParametricComponent* component);

    /** Clears the mark of every value written since the last flush or refresh and calls the
        function with (index, value) for each, in index order. Returns how many there were. */
    template <typename Function>
    int takeWrites (Function&& take)
    {
        if (!anyWritten.exchange (false))
            return 0;

        int taken = 0;
        for (int i = 0; i < numValues; ++i)
        {
            Slot& slot = slots[static_cast<std::size_t> (i)];
            if (!slot.written.exchange (false))
                continue;
            take (i, slot.value.load());
            ++taken;
        }
        return taken;
    }

    /** Takes the component's values (parameters the component lacks take the fallback's
        defaults, or keep their value) and clears every mark. */
    void refreshFrom (const ParametricComponent* component, const ParametricComponent* fallback = nullptr);

private:
    struct Slot
    {
        std::atomic<float> value{ 0.0f };
        std::atomic<bool> written{ false };
    };

    std::unique_ptr<Slot[]> slots;
    int numValues = 0;
    std::atomic<bool> anyWritten{ false };
};

} // namespace Vantor
