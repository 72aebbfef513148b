#pragma once

#include "VantorLib/audio/AmpSimulatorProcessor.h"
#include "VantorLib/core/HeapAlignedAVX.h"
#include "VantorLib/filters/FilterFactorizerWrapper.h"
#include "VantorLib/models/BrannochReravuZoduzirir/BrannochReravuZoduzirirFxLoopFilter.h"
#include "VantorLib/models/BrannochReravuZoduzirir/BrannochReravuZoduzirirInputFilter.h"
#include "VantorLib/models/BrannochReravuZoduzirir/BrannochReravuZoduzirirLeadGeminiCore.h"
#include "VantorLib/models/BrannochReravuZoduzirir/BrannochReravuZoduzirirPowerAmpReactive.h"
#include "VantorLib/models/BrannochReravuZoduzirir/BrannochReravuZoduzirirTS.h"
#include "VantorLib/models/BrannochReravuZoduzirir/BrannochReravuZoduzirirTonestacks.h"
#include "VantorLib/models/BrannochReravuZoduzirir/CleanCircuitSolver.h"
#include "VantorLib/models/common/PendingValue.h"
#include "VantorLib/stages/ParametricPushPullPentodeCoupledStages.h"

#include <cstdint>
#include <memory>

namespace VantorLib
{

/** A one-pole DC blocker: y = coefficient (x - lastInput + lastOutput), coefficient = a / (a + 1) with
    a = sampleRate / (2 pi cornerFrequency). A reset copies the idle pair into the last pair. */
struct DcBlockerState
{
    double coefficient;
    double cornerFrequency; // Hz
    double sampleRate;      // Hz
    double lastInput;
    double lastOutput;
    double idleInput;
    double idleOutput;

    double process (double x) noexcept
    {
        const double y = coefficient * (x - lastInput + lastOutput);
        lastOutput = y;
        lastInput = x;
        return y;
    }

    /** The coefficient for the stored corner at rate fs (Hz), in the order a = (1 / (corner 2 pi)) fs. */
    static double coefficientFor (double cornerHz, double fs) noexcept;
};

/** The Purple Nightmare head: a built-in TS boost, a clean channel of two nodal triode circuits, a lead channel of
    four gain stages and a cathode follower solved four at a time in packed doubles (crunch and lead voicings with
    their tone stacks), an effects-loop filter and a reactive power amplifier around one gc6l6 push-pull pair; three
    circuit modes (head, preamp only, power amp only) with output gains 0.05, 0.125 and 0.05.

    Parameters: 0 "Status", 1 "Channel", 2-5 the boost ("Boost Status", "Boost Gain", "Boost Tone", "Boost Volume"),
    6-11 the clean controls ("Clean Mode", "Clean Gain", "Clean Bass", "Clean Mid", "Clean Treble", "Clean Volume"),
    12 "Lead Mode", 13 "Lead Gain", 14-17 "Lead Bass", "Lead Mid", "Lead Treble", "Lead Volume", 18 (no name: the
    lead tone stack's switch and the crunch tone stack's), 19-24 the power amp ("Master Select", "Master 1",
    "Master 2", "Sharp", "Rumble", "SharpCap"), 25 "Circuit Mode".

    Instances live in 32-byte aligned, zero-filled heap storage (HeapAlignedAVX), which the lead core's packed
    members need. Construction is heavy (the reactive generator runs four times, seven factorizations): it belongs
    off the audio thread.

    Threads. "Status" and "Circuit Mode" switch through the bases' atomic selections, taken once per block. Tone
    stack and power-amp knobs publish through the factorizers' setFilterParameter on the calling thread. "Channel",
    "Lead Mode" and the circuit components (clean controls, "Lead Gain") are left as pending values, computed on the
    calling thread and taken up by the audio thread at the start of the next non-empty preamp block (construction
    and the rate hook take them at once). Rate changes, memory resets and setSpeakerLoad never overlap processing.
    Processing allocates nothing, takes no lock and makes no system call.

    Non-finite input: when the input filter's output is not finite, the selected path's solvers go back to idle
    without running, its DC blocker and tone stack are skipped and the preamp outputs that value, so that the
    chain's guard sees it and resets the head; the input filter keeps it until that reset. */
class BrannochReravuZoduzirir : public AmpSimulatorProcessor<double>, public HeapAlignedAVX
{
public:
    static constexpr int numParameters = 26;

    static constexpr double headGain = 0.05;
    static constexpr double preampGain = 0.125;
    static constexpr double powerAmpGain = 0.05;

    static constexpr double mainBias = -36.0;            // volts
    static constexpr double powerDrive = 0.005;          // the power amp's input scale
    static constexpr double crunchGain = 7.0;            // after the crunch tone stack
    static constexpr float reactiveCrossfadeMs = 150.0f; // the reactive wrappers' crossfade

    static constexpr double cleanIdleInput = 191.4935004452024; // volts, the clean follower's cathode
    static constexpr double leadIdleInput = 189.20156030899943; // volts, the lead follower's cathode
    static constexpr double dcBlockerCorner = 10.0;             // Hz
    static constexpr double brightCapacitance = 2.5e-10;        // farads, "Clean Mode" on

    using CleanTonestackBase = ParametricIIRFilter<double, 5, 4, TDFII, ZTransformMethod::bilinear>;
    using CrunchTonestackBase = ParametricIIRFilter<double, 6, 5, TDFII, ZTransformMethod::bilinear>;
    using LeadTonestackBase = ParametricIIRFilter<double, 4, 5, TDFII, ZTransformMethod::bilinear>;
    using ReactiveBase = ParametricIIRFilter<double, 10, 6, TDFII, ZTransformMethod::bilinear>;
    using CleanTonestackWrapper = FilterFactorizerWrapper<double, CleanTonestackBase, 5>;
    using CrunchTonestackWrapper = FilterFactorizerWrapper<double, CrunchTonestackBase, 6>;
    using LeadTonestackWrapper = FilterFactorizerWrapper<double, LeadTonestackBase, 4>;
    using ReactiveWrapper = FilterFactorizerWrapper<double, ReactiveBase, 10>;
    using LeadCore = BrannochReravuZoduzirirLeadGeminiCore<double, InstructionSet::sse2>;

    /** The loudspeaker load the constructor installs. */
    static const SpeakerReactiveLoad installedLoad;

    explicit BrannochReravuZoduzirir (float initialSampleRate);
    ~BrannochReravuZoduzirir() override;

    /** Copies the load into both reactive filters, runs their coefficient functions (A, then B) and publishes both
        wrappers' coefficients unconditionally. Only where no block runs. */
    void setSpeakerLoad (const SpeakerReactiveLoad& load) override;

    //==================================================================================================================
    // The knob shapes, in single precision.

    /** min (t, 0.995) then max (t, 0.005): NaN gives 0.995. */
    static float limited (float t) noexcept;
    /** (x / 0.6) 0.05 up to 0.6, then (x - 0.6) 2.375 + 0.05; limited. */
    static float leadGainTaper (float x) noexcept;
    /** x / (5.5 - 4.5 x); limited. */
    static float reciprocalTaper (float x) noexcept;
    /** (x + x) 0.1 up to 0.5, then (x - 0.5) 1.8 + 0.1; limited. */
    static float twoSlopeTaper (float x) noexcept;
    /** 1 / R, or 0 above 1e8 ohms. */
    static double conductance (double ohms) noexcept;
    /** The leg (1 - t) R, in double from the widened t. */
    static double upperLeg (float t, double ohms) noexcept;
    /** The leg t R: t (R / 1000) in single precision, widened, times 1000. */
    static double lowerLeg (float t, float ohms) noexcept;

    //==================================================================================================================
    // Members, for the tools and tests.

    int getChannel() const noexcept { return channel; }
    int getLeadMode() const noexcept { return leadMode; }
    BrannochReravuZoduzirirTS& getBoost() noexcept { return tsBoost; }
    const BrannochReravuZoduzirirTS& getBoost() const noexcept { return tsBoost; }
    const BrannochReravuZoduzirirInputFilter& getInputFilter() const noexcept { return *inputFilter; }
    const BrannochReravuZoduzirirFxLoopFilter& getFxLoopFilter() const noexcept { return *fxLoopFilter; }
    const CleanTonestackWrapper& getCleanTonestack() const noexcept { return *cleanTonestack; }
    const CrunchTonestackWrapper& getCrunchTonestack() const noexcept { return *crunchTonestack; }
    const LeadTonestackWrapper& getLeadTonestack() const noexcept { return *leadTonestack; }
    const ReactiveWrapper& getReactiveA() const noexcept { return *powerAmpReactiveA; }
    const ReactiveWrapper& getReactiveB() const noexcept { return *powerAmpReactiveB; }
    const BrannochReravuZoduzirirCleanCore1& getCleanCore1() const noexcept { return cleanCore1; }
    const BrannochReravuZoduzirirCleanCore2& getCleanCore2() const noexcept { return cleanCore2; }
    const LeadCore& getLeadCore() const noexcept { return leadCore; }
    const ParametricPushPullPentodeCoupledStages& getPowerStage() const noexcept { return *powerStage; }
    const DcBlockerState& getCleanDcBlocker() const noexcept { return cleanDcBlocker; }
    const DcBlockerState& getCrunchDcBlocker() const noexcept { return crunchDcBlocker; }
    const DcBlockerState& getLeadDcBlocker() const noexcept { return leadDcBlocker; }
    double getHeadOutputGain() const noexcept { return headOutputGain.load(); }
    double getPreampOutputGain() const noexcept { return preampOutputGain.load(); }
    double getPowerAmpOutputGain() const noexcept { return powerAmpOutputGain.load(); }

    /** The solvers' figures, for tests, benchmarks and the probe's trace (each solver's own diagnostics). */
    BrannochReravuZoduzirirCleanCore1::Diagnostics& cleanCore1Diagnostics() noexcept { return cleanCore1.diagnostics; }
    BrannochReravuZoduzirirCleanCore2::Diagnostics& cleanCore2Diagnostics() noexcept { return cleanCore2.diagnostics; }
    LeadCore::Diagnostics& leadCoreDiagnostics() noexcept { return leadCore.diagnostics; }

    /** Newton solves and iterations of the three solvers since the last take, with the most iterations of one
        solve (the lead core's four lanes count as one solve). For tests and benchmarks; the audio thread writes
        them. */
    struct SolverCounts
    {
        std::int64_t solves = 0;
        std::int64_t iterations = 0;
        int worst = 0;
    };
    SolverCounts takeSolverCounts() noexcept
    {
        const SolverCounts c = solverCounts;
        solverCounts = SolverCounts{};
        return c;
    }

    /** The chain's steps one at a time, for the per-stage benchmark: step k of numChainSteps on a block in place
        (boost, input filter, clean solvers, lead core with its hand-over, DC blocker, lead tone stack, effects-loop
        filter with the drive scale, reactive filter A, power stage, reactive filter B). */
    static constexpr int numChainSteps = 10;
    void processStep (int step, double* samples, int numSamples) noexcept;

protected:
    void onSampleRateChange (float newSampleRate) override;
    void onParameterValueChange (int index, float value) override;
    void onMemoryReset() override;
    void onProcessPreamp (double* in, double* out, int numSamples) override;
    void onProcessPoweramp (double* in, double* out, int numSamples) override;

private:
    /** The circuit components that reach the solvers as pending values. */
    enum PendingSlot
    {
        cleanTrebleUpper,
        cleanGainUpper,
        cleanTrebleLower,
        cleanBright,
        cleanBass,
        cleanMid,
        cleanGainLower,
        cleanVolumeUpper,
        cleanVolumeLower,
        leadGainUpper,
        leadGainLower,
        numPendingSlots
    };

    void takePendingValues() noexcept;
    void applyChannel (float value) noexcept;
    void setSlot (PendingSlot slot, double value) noexcept { pendingSlots[slot].set (value); }
    void loadCurveTables();
    void runCleanPath (double* out, int numSamples) noexcept;
    void runLeadPath (double* out, int numSamples, int voicing) noexcept;
    void countSolve (int iterations) noexcept
    {
        ++solverCounts.solves;
        solverCounts.iterations += iterations;
        solverCounts.worst = iterations > solverCounts.worst ? iterations : solverCounts.worst;
    }

    // Members in their binding order.
    int channel = 0;
    int leadMode = 1;
    BrannochReravuZoduzirirTS tsBoost;
    std::unique_ptr<BrannochReravuZoduzirirInputFilter> inputFilter;
    std::unique_ptr<BrannochReravuZoduzirirFxLoopFilter> fxLoopFilter;
    std::unique_ptr<CleanTonestackWrapper> cleanTonestack;
    std::unique_ptr<CrunchTonestackWrapper> crunchTonestack;
    std::unique_ptr<LeadTonestackWrapper> leadTonestack;
    std::unique_ptr<ReactiveWrapper> powerAmpReactiveA;
    std::unique_ptr<ReactiveWrapper> powerAmpReactiveB;
    BrannochReravuZoduzirirCleanCore1 cleanCore1;
    BrannochReravuZoduzirirCleanCore2 cleanCore2;
    LeadCore leadCore;
    std::unique_ptr<ParametricPushPullPentodeCoupledStages> powerStage;
    DcBlockerState cleanDcBlocker;
    DcBlockerState crunchDcBlocker;
    DcBlockerState leadDcBlocker;

    SolverCounts solverCounts;

    // Values from any thread that the audio thread takes up at block start.
    PendingValue<float> pendingChannel{ 0.0f };
    PendingValue<std::int32_t> pendingLeadMode{ 1 };
    PendingValue<double> pendingSlots[numPendingSlots] = {
        PendingValue<double> (0.0), PendingValue<double> (0.0), PendingValue<double> (0.0), PendingValue<double> (0.0),
        PendingValue<double> (0.0), PendingValue<double> (0.0), PendingValue<double> (0.0), PendingValue<double> (0.0),
        PendingValue<double> (0.0), PendingValue<double> (0.0), PendingValue<double> (0.0)
    };
};

} // namespace VantorLib
