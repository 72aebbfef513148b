#pragma once

#include "VantorLib/audio/ProgrammableSpecializedAudioProcessor.h"
#include "VantorLib/filters/FilterFactorizerWrapper.h"
#include "VantorLib/models/BrannochReravuZoduzirir/BrannochReravuZoduzirirTSFilters.h"
#include "VantorLib/stages/DiodeClippingOpAmpStage.h"
#include "VantorLib/stages/SoftClipper.h"

#include <atomic>
#include <cstdint>

namespace VantorLib
{

/** The TS-type boost built into the BrannochReravuZoduzirir head: input buffer (fixed high-pass, direct form I), an
    op-amp gain stage with the LED pair and a capacitor in its feedback path (solved per sample by Newton), the tone
    network, a soft saturation and the level network, in double precision on one channel.

    Parameters: 0 "Status" (processing mode 10 from 0.5, else 11), 1 "Gain" (the stage's feedback resistor and both
    capacitors), 2 "Tone" and 3 "Level" (the knobs of the two networks, each run as a cascade by a factorizer).
    Always built at 44100 Hz; an owner brings it to its rate with setSampleRate.

    Threads. Tone and Level go through the factorizers' setFilterParameter, which publishes new coefficients (only
    when they changed) without waiting for the audio thread. Gain is stored as a pending value and applied by the
    audio thread at the start of its next non-empty block, so that the solver never sees a half-written stage; the
    constructor, the rate hook and the memory reset apply it at once. Rate changes and memory resets never overlap
    processing. Processing allocates nothing, takes no lock and makes no system call.

    A sample whose buffer output is not finite clears the stage's states and leaves the boost as it is (not as 0),
    so that the owner's guard against non-finite blocks sees it and resets the chain; a finite buffer output whose
    stage solution is not finite gives 0 and clears the states. */
class BrannochReravuZoduzirirTS : public ProgrammableSpecializedAudioProcessor<double>
{
public:
    static constexpr int numParameters = 4;
    static constexpr float constructionSampleRate = 44100.0f;

    enum Parameter
    {
        status = 0,
        gain = 1,
        tone = 2,
        level = 3
    };

    using FilterBase = ParametricIIRFilter<double, 3, 1, TDFII, ZTransformMethod::bilinear>;
    using Wrapper = FilterFactorizerWrapper<double, FilterBase, 3>;

    BrannochReravuZoduzirirTS();
    ~BrannochReravuZoduzirirTS() override;

    // Inspection, for tests and tools.
    const BrannochReravuZoduzirirTSInputBuffer& getInputBuffer() const noexcept { return inputBuffer; }
    const DiodeClippingOpAmpStage& getClippingStage() const noexcept { return clippingStage; }
    /** The stage for a test that swaps its device law (for instance to count Newton steps); never while processing. */
    DiodeClippingOpAmpStage& getClippingStageForTesting() noexcept { return clippingStage; }
    Wrapper& getToneFilter() noexcept { return toneFilter; }
    Wrapper& getLevelFilter() noexcept { return levelFilter; }
    const SoftClipper& getSoftClipper() const noexcept { return softClipper; }

    /** g of the Gain taper: 0.2 x up to 0.5, then 0.1 + 1.8 (x - 0.5), single precision. */
    static float gainTaper (float x) noexcept;

protected:
    void onSampleRateChange (float newSampleRate) override;
    void onMemoryReset() override;
    void onProcessMono (double* in, double* out, int numSamples) override;
    void onParameterValueChange (int index, float value) override;

private:
    void applyGain (float x) noexcept;
    void applyPendingGain() noexcept;
    void refreshStageDerivedValues() noexcept;
    void clearStageStates() noexcept;

    BrannochReravuZoduzirirTSInputBuffer inputBuffer;
    DiodeClippingOpAmpStage clippingStage;
    Wrapper toneFilter;
    Wrapper levelFilter;
    SoftClipper softClipper;

    // Gain from any thread: the value and a change counter; the audio thread applies it at its next block.
    std::atomic<float> pendingGain{ 0.0f };
    std::atomic<std::uint32_t> gainChanges{ 0 };
    std::uint32_t appliedGainChanges = 0;
};

} // namespace VantorLib
