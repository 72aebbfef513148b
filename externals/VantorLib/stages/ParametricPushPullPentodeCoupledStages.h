#pragma once

#include "VantorLib/core/ScopedPointer.h"
#include "VantorLib/stages/PentodeType.h"
#include "VantorLib/stages/PushPullPentodeCoupledStages.h"

#include <atomic>
#include <cstdint>

namespace VantorLib
{

/** The push-pull power stage of the amplifier models: one push-pull pair for each pentode type, each with its own
    mismatched tubes (every device constant of the push tube x 1.025, of the pull tube x 0.975), and the bias values
    from which the two grid voltages are formed.

    The bias, the three trims, the pull drive factor and the selected type are written by the owner's parameter
    changes (the message thread, or the audio thread for MIDI) while the audio thread runs process: they are atomics,
    read once each per sample with relaxed ordering. Everything else (construction, table loading, idle states, rate
    changes, resets) happens while no sample is processed. process allocates nothing. */
class ParametricPushPullPentodeCoupledStages
{
public:
    /** Builds all seven pairs, no table loaded. Only the components, the bias (the idle grid voltage, volts) and the
        rate are read; the type, the last double and the two flags change nothing (the selected type starts at 1). */
    ParametricPushPullPentodeCoupledStages (const PushPullPentodeCoupledStagesComponents& components,
                                            PentodeType::Value type, double bias, double sampleRate,
                                            double unused = 0.0, bool unusedFlag1 = false, bool unusedFlag2 = false);
    virtual ~ParametricPushPullPentodeCoupledStages() = default;

    ParametricPushPullPentodeCoupledStages (const ParametricPushPullPentodeCoupledStages&) = delete;
    ParametricPushPullPentodeCoupledStages& operator= (const ParametricPushPullPentodeCoupledStages&) = delete;

    /** One output sample for the drive x with the selected type k:
        push = bias + x + pushTrim + (offset_k + commonTrim), pull = bias + pullTrim + pullDriveFactor x +
        (offset_k + commonTrim), output = pair k's process (push, pull). A type outside 0 .. 6, or a pair without
        plate-voltage tables, gives 0. */
    double process (double drive) noexcept
    {
        const std::int32_t k = selectedType.load (std::memory_order_relaxed);
        if (k < 0 || k >= PentodeType::count)
            return 0.0;
        const double idle = bias.load (std::memory_order_relaxed);
        const double offset = biasOffsets[k] + commonTrim.load (std::memory_order_relaxed);
        const double push = idle + drive + pushTrim.load (std::memory_order_relaxed) + offset;
        const double pull = idle + pullTrim.load (std::memory_order_relaxed) +
                            pullDriveFactor.load (std::memory_order_relaxed) * drive + offset;
        return types[k].pair->process (push, pull);
    }

    /** Stores the rate and passes it to every pair in type order. A rate that is not finite and positive is
        ignored. */
    void setSampleRate (double sampleRate) noexcept;

    /** setIdleState of every pair whose push and pull stages both have a plate-voltage and a screen-current table,
        at push = bias + pushTrim + (offset_k + commonTrim) and pull = bias + pullTrim + (offset_k + commonTrim). */
    void refreshIdleState() noexcept;

    /** resetMemory of every pair. */
    void resetMemory() noexcept;

    double getSampleRate() const noexcept { return sampleRate; }

    /** The pair of a type (0 .. 6), for loading its tables and setting its idle state; null outside the range. */
    PushPullPentodeCoupledStages* getPair (int type) noexcept;
    const PushPullPentodeCoupledStages* getPair (int type) const noexcept;

    /** The push and pull tubes of a type (0 .. 6). */
    const PentodeModel& getPushModel (int type) const noexcept { return types[type].push->model; }
    const PentodeModel& getPullModel (int type) const noexcept { return types[type].pull->model; }

    /** The bias offset of a type, volts. */
    double getBiasOffset (int type) const noexcept { return biasOffsets[type]; }

    /** The per-type bias offsets, volts: KT88 idles 12 V lower, KT77 8 V higher. */
    static constexpr double typeBiasOffsets[PentodeType::count] = { 0, 0, -12, 8, 0, 0, 0 };
    /** The pull drive factor at construction. */
    static constexpr double initialPullDriveFactor = -1.06;

private:
    double sampleRate;

public:
    // Written by the owner's parameter changes; see the class comment.
    std::atomic<double> bias;              // the idle grid voltage, volts
    std::atomic<double> pushTrim{ 0.0 };   // volts
    std::atomic<double> pullTrim{ 0.0 };   // volts
    std::atomic<double> commonTrim{ 0.0 }; // volts
    std::atomic<double> pullDriveFactor{ initialPullDriveFactor };
    std::atomic<std::int32_t> selectedType{ PentodeType::GC6L6 };

private:
    /** A record holding the two tubes of a pair. */
    struct PushPullPentodeModels
    {
        const PentodeModel* push = nullptr;
        const PentodeModel* pull = nullptr;
    };

    /** Everything one type owns; the pair goes before the tubes it points at. */
    struct TypeSlot
    {
        ScopedPointer<PentodeLawSet> push;
        ScopedPointer<PentodeLawSet> pull;
        PushPullPentodeModels models;
        ScopedPointer<PushPullPentodeCoupledStages> pair;
    };

    TypeSlot types[PentodeType::count];
    double biasOffsets[PentodeType::count];

    static_assert (std::atomic<double>::is_always_lock_free && std::atomic<std::int32_t>::is_always_lock_free);
};

} // namespace VantorLib
