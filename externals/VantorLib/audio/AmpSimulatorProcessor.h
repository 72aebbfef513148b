#pragma once

#include "VantorLib/audio/AudioProcessorLite.h"
#include "VantorLib/audio/SpeakerReactiveLoad.h"

#include <atomic>
#include <cmath>
#include <cstdint>

namespace VantorLib
{

/** An amplifier model split into a preamp and a power amp, with a selectable circuit path and a fixed output gain
    per path: the whole head (preamp, then power amp in place), the preamp alone or the power amp alone.

    The concrete amplifier supplies setSpeakerLoad, onProcessPreamp and onProcessPoweramp, sets the three path gains
    in its constructor and selects the path from its "Circuit Mode" parameter with selectCircuit.

    The circuit mode is one atomic value; each block reads it once and derives both the path and the output gain
    from it, so a selection made by another thread never runs one path with another path's gain. */
template <typename T>
class AmpSimulatorProcessor : public AudioProcessorLite<T>
{
public:
    struct CircuitMode
    {
        enum Value : int32_t
        {
            head = 0,        ///< preamp, then power amp
            preampOnly = 1,  ///< preamp alone
            powerAmpOnly = 2 ///< power amp alone
        };
    };

    /** Circuit mode head; gains 1.0 (preamp only), 0.001 (power amp only) and 0.001 (head). */
    AmpSimulatorProcessor (float initialSampleRate, int numParameters)
        : AudioProcessorLite<T> (initialSampleRate, numParameters)
    {
    }

    /** Installs the loudspeaker load of the power amp. */
    virtual void setSpeakerLoad (const SpeakerReactiveLoad& load) = 0;

    /** The circuit mode of a "Circuit Mode" parameter value: the integer part of 3 × value with 3 folded down to 2
        for values in [0, 1); head for a value below 0 or not finite, power amp only for 1 and above. */
    static int32_t circuitModeForValue (float value) noexcept
    {
        if (!std::isfinite (value) || value < 0.0f)
            return CircuitMode::head;
        if (value >= 1.0f)
            return CircuitMode::powerAmpOnly;
        const auto mode = static_cast<int32_t> (3.0f * value);
        return mode < CircuitMode::powerAmpOnly ? mode : CircuitMode::powerAmpOnly;
    }

    int32_t getCircuitMode() const noexcept { return circuitMode.load (std::memory_order_relaxed); }

    /** The gain of the current circuit mode. */
    double getOutputGain() const noexcept { return gainOf (getCircuitMode()); }

protected:
    /** Runs the path of the circuit mode from in to out, then scales out[0 … numSamples − 1] by that path's gain. */
    void onProcessMono (T* in, T* out, int numSamples) override
    {
        const int32_t mode = getCircuitMode();
        switch (mode)
        {
        case CircuitMode::preampOnly:
            onProcessPreamp (in, out, numSamples);
            break;
        case CircuitMode::powerAmpOnly:
            onProcessPoweramp (in, out, numSamples);
            break;
        default:
            onProcessHead (in, out, numSamples);
            break;
        }
        const double gain = gainOf (mode);
        for (int i = 0; i < numSamples; ++i)
            out[i] = static_cast<T> (out[i] * gain);
    }

    virtual void onProcessPreamp (T* in, T* out, int numSamples) = 0;
    virtual void onProcessPoweramp (T* in, T* out, int numSamples) = 0;

    /** The preamp from in to out, then the power amp on out in place. */
    virtual void onProcessHead (T* in, T* out, int numSamples)
    {
        onProcessPreamp (in, out, numSamples);
        onProcessPoweramp (out, out, numSamples);
    }

    /** Selects the circuit path from a "Circuit Mode" parameter value (see circuitModeForValue). */
    void selectCircuit (float circuitModeValue) noexcept { setCircuitMode (circuitModeForValue (circuitModeValue)); }

    /** Preamp only (1) and power amp only (2) are kept; any other mode selects the head and is recorded as 0. */
    void setCircuitMode (int32_t mode) noexcept
    {
        if (mode != CircuitMode::preampOnly && mode != CircuitMode::powerAmpOnly)
            mode = CircuitMode::head;
        circuitMode.store (mode, std::memory_order_relaxed);
    }

    std::atomic<double> preampOutputGain{ 1.0 };
    std::atomic<double> powerAmpOutputGain{ 0.001 };
    std::atomic<double> headOutputGain{ 0.001 };

private:
    double gainOf (int32_t mode) const noexcept
    {
        switch (mode)
        {
        case CircuitMode::preampOnly:
            return preampOutputGain.load (std::memory_order_relaxed);
        case CircuitMode::powerAmpOnly:
            return powerAmpOutputGain.load (std::memory_order_relaxed);
        default:
            return headOutputGain.load (std::memory_order_relaxed);
        }
    }

    std::atomic<int32_t> circuitMode{ CircuitMode::head };
};

extern template class AmpSimulatorProcessor<double>;

} // namespace VantorLib
