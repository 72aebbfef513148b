#pragma once

#include "vantor_core/memory/AutoPointer.h"
#include "vantor_dsp/crossfade/CrossfadeEngine.h"

namespace Vantor
{

/** Two copies of a DSP object P that is not itself a processor of the framework (a delay mixer, a
    reverb tank), so that settings which cannot change in place without a click are heard as a
    crossfade instead.

    The current copy is heard; the spare copy stands by with the same settings. A change of a
    parameter declared crossfaded (addCrossfadedParameter) goes through the queue to the spare copy
    only, at the next block start; the output then fades from the current copy to the spare along
    the curve over the crossfade length, and at the end of the block in which the fade reaches its
    length the copies swap roles, the outgoing copy taking over every crossfaded value of the
    incoming one and clearing its memory. Every other change reaches both copies at once. While a
    crossfade runs, new crossfaded values wait in the queue; only the newest is faded to, after the
    running crossfade.

    What P offers:
    - void setParameter (int index, T value) and T getParameter (int index) const, the stored value
      of a parameter (0 for indices without one);
    - float getSampleRate() const, void setSampleRate (float), void resetMemory(),
      void copyMemory (const P& other);
    - the process forms that are used: process (T* in, T* out, int n), process (T* in, T* outLeft,
      T* outRight, int n), process (T* inLeft, T* inRight, T* outLeft, T* outRight, int n); in place
      of the mono block form, a per-sample step T processSample (T input) will do.

    Threads: setParameter from the message thread or the audio thread (never waiting, see
    CrossfadeQueue); process, the rate and block-size calls and resetMemory as the owner's own hooks.
    addCrossfadedParameter only before processing starts. */
template <typename P, typename T>
class ProcessorCrossfader
{
public:
    using ParameterChange = CrossfadeQueue::ParameterChange;

    /** Takes over both copies, built alike at the same rate; the length is the duration at the
        current copy's rate (at least one sample). */
    ProcessorCrossfader (AutoPointer<P> currentCopy, AutoPointer<P> spareCopy, float milliseconds, ScaleType curve)
        : engine (currentCopy, spareCopy, milliseconds, curve)
    {
    }

    /** Deletes both copies. */
    virtual ~ProcessorCrossfader() = default;

    ProcessorCrossfader (const ProcessorCrossfader&) = delete;
    ProcessorCrossfader& operator= (const ProcessorCrossfader&) = delete;

    /** Declares a parameter crossfaded; an index declared already is ignored. */
    void addCrossfadedParameter (int index) { engine.addCrossfadedParameter (index); }

    /** When disabled, every parameter goes to both copies at once, as if none were crossfaded (a
        copy of a chain that renders impulse responses). Enabled from construction; set before
        processing starts. */
    void setCrossfadeEnabled (bool shouldBeEnabled) noexcept { engine.setEnabled (shouldBeEnabled); }
    bool isCrossfadeEnabled() const noexcept { return engine.isEnabled(); }

    /** A crossfaded parameter is queued for the next block start; any other goes to both copies. */
    void setParameter (int index, float value) { engine.setParameter (index, value); }

    /** Keeps the duration in milliseconds: the length follows the rate, a running crossfade
        restarts from its beginning (it keeps running). Then both copies get the rate. */
    void setSampleRate (float rate) { engine.setSampleRate (rate); }

    /** Grows the scratch buffers; not passed on to the copies. */
    void setBlockSize (int size) { engine.growScratch (size); }

    /** Clears both copies; a running crossfade restarts from its beginning. */
    void resetMemory() { engine.resetMemory(); }

    /** Mono: the input may be the output. */
    void process (T* input, T* output, int count)
    {
        engine.processBlock ({ output }, count,
                             [input] (P& copy, int offset, int n, T* const* to)
                             {
                                 if constexpr (requires { copy.process (input, to[0], n); })
                                     copy.process (input + offset, to[0], n);
                                 else
                                     for (int i = 0; i < n; ++i)
                                         to[0][i] = copy.processSample (input[offset + i]);
                             });
    }

    /** Mono to stereo: the input may be one of the outputs. */
    void process (T* input, T* outputLeft, T* outputRight, int count)
    {
        engine.processBlock ({ outputLeft, outputRight }, count,
                             [input] (P& copy, int offset, int n, T* const* to)
                             { copy.process (input + offset, to[0], to[1], n); });
    }

    /** Stereo: the inputs may be the outputs. */
    void process (T* inputLeft, T* inputRight, T* outputLeft, T* outputRight, int count)
    {
        engine.processBlock ({ outputLeft, outputRight }, count,
                             [inputLeft, inputRight] (P& copy, int offset, int n, T* const* to)
                             { copy.process (inputLeft + offset, inputRight + offset, to[0], to[1], n); });
    }

    /** At a block start, when idle: every changed crossfaded value that differs from the current
        copy's goes to the spare copy, and a crossfade starts that carries all of them. */
    void updateCrossfadingStateBeforeProcessing() { engine.updateBeforeProcessing(); }

    /** At a block end, once the crossfade reached its length: the outgoing copy takes over the
        crossfaded values of the incoming one, the copies swap, the outgoing one is cleared. */
    void updateCrossfadingStateAfterProcessing() { engine.updateAfterProcessing(); }

    P& getCurrentCopy() const noexcept { return engine.getCurrentCopy(); }
    P& getSpareCopy() const noexcept { return engine.getSpareCopy(); }

    bool isCrossfading() const noexcept { return engine.isCrossfading(); }
    int getLength() const noexcept { return engine.getLength(); }
    int getPosition() const noexcept { return engine.getPosition(); }
    T getStep() const noexcept { return engine.getStep(); }
    ScaleType getCurve() const noexcept { return engine.getCurve(); }
    int getScratchCapacity() const noexcept { return engine.getScratchCapacity(); }
    const CrossfadeQueue& getQueue() const noexcept { return engine.getQueue(); }

private:
    struct Access
    {
        static T get (const P& copy, int index) { return copy.getParameter (index); }
        static void set (P& copy, int index, T value) { copy.setParameter (index, value); }
    };

    CrossfadeEngine<P, T, Access> engine;
};

} // namespace Vantor
