#pragma once

#include "VantorLib/audio/AudioProcessorLite.h"
#include "VantorLib/devices/EbersMollBJTBaseCurrentModel.h"
#include "VantorLib/devices/EbersMollBJTCollectorCurrentModel.h"
#include "VantorLib/devices/ShockleyAntiparallelDiodesCurrentModel.h"
#include "VantorLib/filters/FilterFactorizerWrapper.h"
#include "VantorLib/filters/ImpedanceSimulator.h"
#include "VantorLib/filters/VicanekFilter.h"
#include "VantorLib/models/WayHugeSwollenPickleMKII/WayHugeSwollenPickleMKIIToneVolumeFilter.h"

#include <atomic>
#include <cstdint>

namespace VantorLib
{

/** The device laws of the fuzz pedal, shared by every instance and never owned by one. */
struct WayHugeSwollenPickleMKIIModel
{
    /** A transistor: its collector and base laws. */
    struct BJTModel
    {
        const EbersMollBJTCollectorCurrentModel* collector;
        const EbersMollBJTBaseCurrentModel* base;
    };

    static const EbersMollBJTCollectorCurrentModel collectorCurrentModel;
    static const EbersMollBJTBaseCurrentModel baseCurrentModel;
    static const BJTModel bjtModel;
    static const ShockleyAntiparallelDiodesCurrentModel diodeModel1;
    static const ShockleyAntiparallelDiodesCurrentModel ledModel;
    static const ShockleyAntiparallelDiodesCurrentModel diodeModel2;
};

/** A three-transistor fuzz pedal with two clipping diode pairs and an LED pair, solved per sample, followed by its
    tone and volume network and two fixed peaking filters.

    A block runs the input impedance simulator, the circuit solver (a damped Newton iteration on thirteen node
    voltages, capacitors by the trapezoidal rule, in place on the block), the tone and volume filter through its
    factorizer, then fixedBoostFilter and crunchTrimFilter.

    The solver's linear part (conductances, the capacitor companions, the eliminated nodes' branches) is formed when
    Sustain, Clip, Crunch or the rate change; each Newton step is solved by a sparse LU in a fixed order, with the
    pivoting dense elimination for a pivot that falls below 1e-12 of its row. A sample whose input or first residual
    is not finite gives up at once, and a block's iterations are bounded (blockIterationsPerSample).

    Parameters: 0 "Status", 1 "Impedance", 2 "Sustain", 3 "Clip", 4 "Crunch", 5 "Voice", 6 "Filter", 7 "Scoop",
    8 "Loudness".

    Threads. Knobs 1 to 4 may change on any thread: the change stores the value and moves a counter, and the audio
    thread recomputes the component values and the impedance and crunch-trim coefficients at the start of its next
    non-empty block (the constructor and the rate hook apply them at once). Tone knobs 5 to 8 go through the
    factorizer's setFilterParameter, which publishes new coefficients under its writer token. Rate changes and
    memory resets never overlap processing. Processing allocates nothing. */
class WayHugeSwollenPickleMKII : public AudioProcessorLite<double>
{
public:
    static constexpr int numParameters = 9;
    static constexpr int numNodes = 20;
    static constexpr int numComponents = 37;
    static constexpr int numUnknowns = 13;
    static constexpr int numCapacitors = 13;

    using ToneFilterBase = ParametricIIRFilter<double, 6, 4, TDFII, ZTransformMethod::bilinear>;
    using ToneVolumeStage = FilterFactorizerWrapper<double, ToneFilterBase, 6>;

    explicit WayHugeSwollenPickleMKII (float initialSampleRate);
    ~WayHugeSwollenPickleMKII() override;

    /** One sample through the circuit solver alone (no impedance stage, no output filters, no block budget);
        returns node 19. */
    double solveSample (double vin) noexcept;

    /** A block of n samples may spend 8 n + 320 Newton iterations: 8 per sample on average, and room for one
        sample's whole damping phases and give-up (305) in any block, so that a block's size changes nothing short
        of that. Once a block has spent its budget, the rest of it takes the give-up path (output 0, the reference
        state) and the next block starts with a full budget. */
    static constexpr int blockIterationsPerSample = 8;
    static constexpr int blockIterationAllowance = 320;

    /** The solver's reference state: node records at the reference voltages, zero input history, currents and
        output vector. */
    void loadReferenceState() noexcept;

    // Inspection, for tests and tools.
    const double* getComponents() const noexcept { return components; }
    const double* getReferenceNodeVoltages() const noexcept { return referenceNodeVoltages; }
    const double* getOutputNodeVoltages() const noexcept { return outputNodeVoltages; }
    const double* getCapacitorCurrents() const noexcept { return capacitorCurrents; }
    /** The node's value of the previous accepted sample (0) or of the one before (1). */
    double getNodeHistory (int node, int age) const noexcept { return history[(newest + 3 - age) % 3][node]; }
    double getInputHistory (int age) const noexcept { return inputs[1 + age]; }
    float getSolverSampleRate() const noexcept { return solverSampleRate; }
    /** Newton iterations spent on the last solved sample, and whether it ended in a give-up or a dead state. */
    int getLastIterationCount() const noexcept { return lastIterationCount; }
    bool lastSampleWasReset() const noexcept { return lastSampleReset; }
    /** Newton iterations since construction (for the benchmarks). */
    std::uint64_t getTotalIterations() const noexcept { return totalIterations; }
    /** Iterations whose sparse solve met a pivot too small for its fixed order and took the pivoting solve. */
    std::uint64_t getSolveFallbacks() const noexcept { return solveFallbacks; }
    /** Blocks whose iteration budget ran out. */
    std::uint64_t getBudgetCutBlocks() const noexcept { return budgetCutBlocks; }

    /** What the device laws give at one iterate: currents and derivatives (transistors by Vb, Ve, Vc; pairs by Vi
        and Vo). */
    struct DeviceValues
    {
        double baseCurrents[3], baseDerivatives[3][3];
        double collectorCurrents[3], collectorDerivatives[3][3];
        double pairCurrents[3], pairByVi[3], pairByVo[3];
    };

    const VicanekFilter<double>& getImpedanceFilter() const noexcept { return impedanceSimulator.filter; }
    const VicanekFilter<double>& getFixedBoostFilter() const noexcept { return fixedBoostFilter; }
    const VicanekFilter<double>& getCrunchTrimFilter() const noexcept { return crunchTrimFilter; }
    ToneVolumeStage& getToneVolumeStage() noexcept { return toneVolumeStage; }

    /** For tests: every iteration solves with the pivoting dense elimination that is otherwise only the fallback of
        the sparse solve (the same system, so the same updates within rounding). */
    void setPivotingSolveOnly (bool pivotingOnly) noexcept { pivotingSolveOnly = pivotingOnly; }

    /** Called with every iterate the device laws see, for checks in tests; null for none. Not for the audio path of
        the application. */
    using IterateObserver = void (*) (const double* nodeVoltages, void* context);
    void setIterateObserver (IterateObserver observer, void* context) noexcept
    {
        iterateObserver = observer;
        iterateObserverContext = context;
    }

protected:
    void onSampleRateChange (float newSampleRate) override;
    void onParameterValueChange (int index, float value) override;
    void onMemoryReset() override;
    void onProcessMono (double* in, double* out, int numSamples) override;

private:
    enum class SparseSolve
    {
        solved,
        pivotTooSmall,
        residualNotFinite
    };

    void applyCircuitKnobs() noexcept;
    /** The Newton system's linear part from the components and the solver rate. */
    void updateLinearPart() noexcept;
    double solveSampleWithin (double vin, std::int64_t& budgetLeft) noexcept;
    /** The device laws' constants as the solver uses them, from the shared models. */
    void updateDeviceConstants() noexcept;
    void evaluateDevices (const double* x, DeviceValues& values) const noexcept;
    /** Assembles the system at x and solves it in place in f (the update), or refuses. */
    SparseSolve solveSparse (const double* x, const double* b, const DeviceValues& devices, double* f,
                             bool checkResidual) const noexcept;
    void applyImpedance (float t) noexcept;
    void applySustain (float t) noexcept;
    void applyClip (float t) noexcept;
    void applyCrunch (float t) noexcept;

    ImpedanceSimulator<double> impedanceSimulator;

    const WayHugeSwollenPickleMKIIModel::BJTModel* transistor1;
    const WayHugeSwollenPickleMKIIModel::BJTModel* transistor2;
    const WayHugeSwollenPickleMKIIModel::BJTModel* transistor3;
    const ShockleyAntiparallelDiodesCurrentModel* diodePair1;
    const ShockleyAntiparallelDiodesCurrentModel* ledPair;
    const ShockleyAntiparallelDiodesCurrentModel* diodePair2;

    float solverSampleRate;

    double components[numComponents];
    double referenceNodeVoltages[numNodes];

    // Solver state.
    double inputs[3] = {}; // this sample's vin, the previous one, the one before
    // Node values: row newest holds the previous sample's, the row before it (cyclically) the sample before's, and
    // the third row takes the new values, which become the newest when a sample is accepted.
    double history[3][numNodes] = {};
    int newest = 0;
    double capacitorCurrents[numCapacitors] = {};
    const double* outputNodeVoltages = zeroNodeVoltages; // the last solved sample's node values, or zeros
    static constexpr double zeroNodeVoltages[numNodes] = {};
    int outputNodeIndex = 19;
    double iterationCount = 0.0;
    double dampingFactor = 0.72;
    int iterationBudget = 20;
    float tolerance = 0.001f;

    // The linear part of the Newton system, recomputed on every change of Sustain, Clip, Crunch or the rate:
    // Jacobian, the rails' constant currents with the unknowns at 0, 2 C fs of each capacitor, vin's conductance.
    double linearJacobian[numUnknowns][numUnknowns] = {};
    double railCurrents[numUnknowns] = {};
    double capacitorConductances[numCapacitors] = {};
    double inputConductance = 0.0;
    /** Per eliminated node (m joined to g by G and to c by gc = 2 C fs): G gc / (G + gc), G / (G + gc),
        gc / (G + gc) and 1 / (G + gc). */
    struct EliminatedCoefficients
    {
        double series, conductanceShare, capacitorShare, inverseSum;
    };
    EliminatedCoefficients eliminatedCoefficients[7] = {};

    struct TransistorConstants
    {
        double baseK, baseIsOverBetaF, baseIsOverBetaR, baseIsKOverBetaF, baseIsKOverBetaR;
        double collectorK, collectorIs, collectorIsK, inverseEarlyVoltage, inverseBetaR;
    };
    struct PairConstants
    {
        double k, is, isK, twoG; // sinh law: I = Is (e - 1/e) + 2 G V, dI/dVo = Is k (e + 1/e) + 2 G
    };
    struct
    {
        TransistorConstants transistors[3];
        PairConstants pairs[3];
    } devices{};

    ToneVolumeStage toneVolumeStage;
    VicanekFilter<double> fixedBoostFilter;
    VicanekFilter<double> crunchTrimFilter;

    // Cross-thread knobs 1..4: values and a change counter, applied by the audio thread at its next block.
    std::atomic<float> circuitKnobs[4];
    std::atomic<std::uint32_t> circuitKnobChanges{ 0 };
    std::uint32_t appliedCircuitKnobChanges = 0;

    int lastIterationCount = 0;
    bool lastSampleReset = false;
    std::uint64_t totalIterations = 0;
    std::uint64_t solveFallbacks = 0;
    std::uint64_t budgetCutBlocks = 0;
    bool pivotingSolveOnly = false;
    IterateObserver iterateObserver = nullptr;
    void* iterateObserverContext = nullptr;
};

} // namespace VantorLib
