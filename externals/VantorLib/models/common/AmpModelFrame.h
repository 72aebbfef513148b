#pragma once

#include "VantorLib/audio/AudioProcessorLite.h"
#include "VantorLib/core/AutoPointer.h"
#include "VantorLib/models/common/PositionReading.h"
#include "VantorLib/stages/ParametricPushPullPentodeCoupledStages.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>

namespace VantorLib
{

/** What the amp-head models share between the lite processor base and their own chains: the parameter records
    written from a table, the "Status", bias, pentode-type and channel readings, the knob hand-over of a factorized
    stage filter, the guard of the rate hook and the output-gain pass. The members' own setSampleRate and
    resetMemory are the rate and reset steps (a factorizer's rescale its crossfade and publish; a full-Newton stage's
    reset returns to its idle state with the companion values 0).

    A model derives from it, builds its members in its constructor in their binding order, writes its records with
    writeRecords, applies them once (applyAllParameters) and overrides onSampleRateChange, onParameterValueChange,
    onMemoryReset and onProcessMono with its own orders.

    Threads: the mode, the channel selector and the power stage's biases and type are atomics written whole by the
    changing thread and read by the audio thread (the mode and the channel once per block, the power stage's fields
    per sample). Factorized knobs publish through the factorizer's setFilterParameter on the calling thread; any
    other value the audio thread must take whole goes through a PendingValue. Rate changes and resets never overlap
    a block. */
class AmpModelFrame : public AudioProcessorLite<double>
{
public:
    /** One row of a model's parameter table: the record at the row's position gets this name, value and default. */
    struct ParameterRow
    {
        const char* name; // static constant text
        float defaultValue;
    };

    /** The chain the model runs: 0 or 1. */
    int getChannel() const noexcept { return channelSelector.load (std::memory_order_relaxed); }

    /** The fixed gain the block is scaled by after the chain. */
    double getOutputGain() const noexcept { return outputGain; }

    /** Whether a rate can reach the members: finite and positive. The rate hooks ignore any other as a whole. */
    static bool isUsableRate (float rate) noexcept { return std::isfinite (rate) && rate > 0.0f; }

    //==================================================================================================================
    // The shared parameter rules.

    /** "Status": mode 10 for v >= 0.5, 11 otherwise (NaN included); nothing when the mode stays. No reset. */
    void applyStatus (float v) noexcept
    {
        setProcessingMode (v >= 0.5f ? ProcessingMode::Normal : ProcessingMode::Bypass);
    }

    /** "Bias Main": 30 v - 60 volts, in double. Only the value is stored: no idle state is recomputed. */
    static void applyBiasMain (ParametricPushPullPentodeCoupledStages& power, float v) noexcept
    {
        power.bias.store (static_cast<double> (v) * 30.0 - 60.0, std::memory_order_relaxed);
    }

    /** "Bias Push": 20 v - 10 volts. */
    static void applyBiasPush (ParametricPushPullPentodeCoupledStages& power, float v) noexcept
    {
        power.pushTrim.store (static_cast<double> (v) * 20.0 - 10.0, std::memory_order_relaxed);
    }

    /** "Bias Pull": 20 v - 10 volts. */
    static void applyBiasPull (ParametricPushPullPentodeCoupledStages& power, float v) noexcept
    {
        power.pullTrim.store (static_cast<double> (v) * 20.0 - 10.0, std::memory_order_relaxed);
    }

    /** "Pentodes Type": the three-position reading; 0 EL34, 1 6L6, 2 KT88; any other reading (a negative value, a
        value of 2 and above, NaN, infinity) leaves the type as it was. */
    static void applyPentodeType (ParametricPushPullPentodeCoupledStages& power, float v) noexcept
    {
        const std::optional<int> n = readPosition (v, 3);
        if (n.has_value() && *n >= 0 && *n <= 2)
            power.selectedType.store (*n, std::memory_order_relaxed);
    }

    /** "Channel": the two-position reading clamped to 0 .. 1; NaN keeps the channel. Takes effect at the next
        block. */
    void applyChannel (float v) noexcept
    {
        if (const std::optional<int> n = readClampedPosition (v, 2))
            channelSelector.store (*n, std::memory_order_relaxed);
    }

    /** A knob of a factorized stage filter: the factorizer sets it on its filter and publishes the new analog
        coefficients only when one of them changed (a NaN counts as a change). */
    template <typename Factorizer>
    static void applyFactorizedKnob (Factorizer& factorizer, int knob, float v)
    {
        factorizer.setFilterParameter (knob, v);
    }

    /** The factorizer of a knob-driven stage filter whose coefficients are computed, with the settings every amp
        model uses: first-free root association, ascending sorting, copied memories, a linear crossfade, threshold
        1000. Takes the filter over. */
    template <typename Factorizer, typename Base>
    static std::unique_ptr<Factorizer> factorize (Base* filter)
    {
        return std::make_unique<Factorizer> (
            AutoPointer<Base, ObjectAllocator> (filter), Factorizer::RootsAssociationPolicy::FirstFreeAssociation,
            Factorizer::RootsSortingPolicy::AscendingMagnitude, Factorizer::FilterMemoryResetPolicy::CopyMemory,
            Factorizer::CrossfadePolicy::LinearCrossfade, 1000.0, false);
    }

protected:
    AmpModelFrame (float initialSampleRate, int numParameters, double outputGainToUse, int initialChannel) noexcept
        : AudioProcessorLite<double> (initialSampleRate, numParameters), outputGain (outputGainToUse),
          channelSelector (initialChannel)
    {
    }

    ~AmpModelFrame() override = default;

    /** Writes record i from row i of the table, for i below count: index i, the row's name, value and default the
        row's default. */
    void writeRecords (const ParameterRow* rows, int count) noexcept
    {
        for (int i = 0; i < count; ++i)
            setParameterRecord (i, rows[i].name, rows[i].defaultValue, rows[i].defaultValue);
    }

    /** After the chain: every sample of the block times the output gain. */
    void applyOutputGain (double* out, int numSamples) const noexcept
    {
        for (int i = 0; i < numSamples; ++i)
            out[i] *= outputGain;
    }

    /** The chain of this block (read once per block). */
    int chainForBlock() const noexcept { return channelSelector.load (std::memory_order_relaxed); }

private:
    const double outputGain;
    std::atomic<std::int32_t> channelSelector;
};

} // namespace VantorLib
