/*
 * Runs a mono overdrive: each input sample passes an input buffer and a diode clipping op-amp
 * stage solved per sample, then the block runs in place through a tone filter, a soft clipper and
 * a level filter. The clipping stage carries capacitor voltages, currents and outputs from one
 * sample to the next, so samples must arrive in order. Tone and level changes go straight to their
 * filters, while a gain change is published through atomics and enters the stage at the next
 * non-empty block, rate change or memory reset. Values derived from the rate and the capacitances
 * must be refreshed whenever either changes.
 */
#include "VantorLib/models/BrannochReravuZoduzirir/BrannochReravuZoduzirirTS.h"

#include "VantorLib/models/BrannochReravuZoduzirir/BrannochReravuZoduzirirTSDiodeModels.h"

#include <cmath>

namespace VantorLib
{

namespace
{
template <typename Filter>
AutoPointer<BrannochReravuZoduzirirTS::FilterBase, ObjectAllocator> newFilter()
{
    return AutoPointer<BrannochReravuZoduzirirTS::FilterBase, ObjectAllocator> (
        new Filter (BrannochReravuZoduzirirTS::constructionSampleRate));
}

const char* const parameterNames[BrannochReravuZoduzirirTS::numParameters] = { "Status", "Gain", "Tone", "Level" };
constexpr float parameterValues[BrannochReravuZoduzirirTS::numParameters] = { 1.0f, 0.0f, 0.5f, 0.5f };
} // namespace

BrannochReravuZoduzirirTS::BrannochReravuZoduzirirTS()
    : ProgrammableSpecializedAudioProcessor<double> (1, 1, constructionSampleRate, "Brannoch Purple Nightmare TS",
                                                     numParameters),
      inputBuffer (constructionSampleRate),
      toneFilter (newFilter<BrannochReravuZoduzirirTSToneFilter>(),
                  Wrapper::RootsAssociationPolicy::FirstFreeAssociation,
                  Wrapper::RootsSortingPolicy::AscendingMagnitude, Wrapper::FilterMemoryResetPolicy::CopyMemory,
                  Wrapper::CrossfadePolicy::LinearCrossfade, 1000.0, false),
      levelFilter (newFilter<BrannochReravuZoduzirirTSLevelFilter>(),
                   Wrapper::RootsAssociationPolicy::FirstFreeAssociation,
                   Wrapper::RootsSortingPolicy::AscendingMagnitude, Wrapper::FilterMemoryResetPolicy::CopyMemory,
                   Wrapper::CrossfadePolicy::LinearCrossfade, 1000.0, false)
{
    // The resistances and capacitances below equal what applyGain gives for a gain of 0. They must
    // be set before refreshStageDerivedValues, which reads the rate, the capacitances and the
    // ground conductance.
    clippingStage.diodeModel = &BrannochReravuZoduzirirTSDiodeModels::shockleyModelLed();
    clippingStage.solver = &DiodeClippingOpAmpStage::solveSymmetric;
    clippingStage.gainResistance = 47000.0;
    clippingStage.gainConductance = 1.0 / 47000.0;
    clippingStage.groundResistance = 4700.0;
    clippingStage.groundConductance = 1.0 / 4700.0;
    clippingStage.groundCapacitance = 1e-7;
    clippingStage.feedbackCapacitance = 5.6e-11;
    clippingStage.sampleRate = constructionSampleRate;
    clearStageStates();
    refreshStageDerivedValues();

    softClipper.setUp (0.95, 0.95, 0.0, 1.0, 6.25, -6.25, 1.0, 1.0);

    const Range<float> unit (0.0f, 1.0f);
    for (int i = 0; i < numParameters; ++i)
        registerParameter (i, parameterNames[i], parameterValues[i], unit);
    reloadProgram();
    // A gain change is only stored by onParameterValueChange, so the stage takes it here rather
    // than at the first block.
    applyPendingGain();
}

BrannochReravuZoduzirirTS::~BrannochReravuZoduzirirTS() = default;

//======================================================================================================================
// Parameters.

float BrannochReravuZoduzirirTS::gainTaper (float x) noexcept
{
    // The two slopes meet at x = 0.5, where both give 0.1; x = 0.25 gives 0.05 and x = 1 gives
    // 1.0.
    return x <= 0.5f ? 0.2f * x : 0.1f + 1.8f * (x - 0.5f);
}

void BrannochReravuZoduzirirTS::onParameterValueChange (int index, float value)
{
    switch (index)
    {
    case status:
        setProcessingMode (value >= 0.5f ? ProcessingMode::Normal : ProcessingMode::Bypass);
        break;
    case gain:
        // The value is stored before the counter is raised with release order, so a reader that
        // sees the new count also sees this value or a later one.
        pendingGain.store (value, std::memory_order_relaxed);
        gainChanges.fetch_add (1, std::memory_order_release);
        break;
    case tone:
        toneFilter.setFilterParameter (0, value);
        break;
    case level:
        levelFilter.setFilterParameter (0, value);
        break;
    default:
        break;
    }
}

void BrannochReravuZoduzirirTS::applyPendingGain() noexcept
{
    // The count is read before the value. A change landing between the two reads leaves the counts
    // unequal and is applied again at the next block; the reverse order could mark it as done with
    // the old value still in the stage.
    appliedGainChanges = gainChanges.load (std::memory_order_acquire);
    applyGain (pendingGain.load (std::memory_order_relaxed));
}

void BrannochReravuZoduzirirTS::applyGain (float x) noexcept
{
    const double g = gainTaper (x);
    // A gain of 0 gives 47 kilohms, 0.5 gives 147 kilohms and 1 gives 1.047 megohms.
    clippingStage.gainResistance = g * 1e6 + 47000.0;
    clippingStage.gainConductance = 1.0 / clippingStage.gainResistance;
    clippingStage.groundCapacitance = 1e-7 - 2e-8 * static_cast<double> (x);
    clippingStage.feedbackCapacitance = 5.6e-11 + 7e-11 * static_cast<double> (x);
    refreshStageDerivedValues();
}

void BrannochReravuZoduzirirTS::refreshStageDerivedValues() noexcept
{
    DiodeClippingOpAmpStage& s = clippingStage;
    const double fs = s.sampleRate;
    // Trapezoidal companion conductance, 2 * fs * C: at 48 kHz, 1e-7 F gives 0.0096 S, and with
    // the 4700 ohm leg groundLegResistance becomes about 102 ohms.
    s.groundCompanionConductance = 2.0 * fs * s.groundCapacitance;
    s.groundLegResistance = 1.0 / (s.groundConductance + s.groundCompanionConductance);
    s.companionConductances[0] = 2.0 * fs * s.feedbackCapacitance;
    s.companionConductances[1] = s.groundCompanionConductance;
}

void BrannochReravuZoduzirirTS::clearStageStates() noexcept
{
    // Zeroes only the signal history; component values and conductances stay, so no refresh is
    // needed afterwards.
    DiodeClippingOpAmpStage& s = clippingStage;
    s.groundCapacitorVoltage = 0.0;
    s.previousInput = 0.0;
    s.previousOutput = 0.0;
    s.previousFeedbackCurrent = 0.0;
    s.previousGroundCurrent = 0.0;
    s.outputBeforePrevious = 0.0;
}

//======================================================================================================================
// Rate, reset, processing.

void BrannochReravuZoduzirirTS::onSampleRateChange (float newSampleRate)
{
    inputBuffer.setSampleRate (newSampleRate); // nothing for an equal rate
    clippingStage.sampleRate = newSampleRate;
    refreshStageDerivedValues();
    toneFilter.setSampleRate (newSampleRate);
    levelFilter.setSampleRate (newSampleRate);
    applyPendingGain();
}

void BrannochReravuZoduzirirTS::onMemoryReset()
{
    inputBuffer.resetMemory();
    clearStageStates();
    toneFilter.resetMemory();
    levelFilter.resetMemory();
    applyPendingGain();
}

void BrannochReravuZoduzirirTS::onProcessMono (double* in, double* out, int numSamples)
{
    // An empty block leaves the clipping stage and any pending gain untouched.
    if (numSamples < 1)
    {
        toneFilter.process (in, out, numSamples);
        levelFilter.process (out, out, numSamples);
        return;
    }

    if (gainChanges.load (std::memory_order_acquire) != appliedGainChanges)
        applyPendingGain();

    DiodeClippingOpAmpStage& s = clippingStage;
    for (int i = 0; i < numSamples; ++i)
    {
        const double u = inputBuffer.process (in[i]);
        // Stops a NaN or infinity from entering the capacitor histories, where it would spoil
        // every later sample.
        if (!std::isfinite (u))
        {
            clearStageStates();
            out[i] = u;
            continue;
        }

        // Closed-form trapezoidal step for the ground capacitor in series with its resistor,
        // driven by u: the resistor's current, groundConductance * (u - vC1), equals the
        // capacitor's companion current.
        const double vC1 = (s.groundCompanionConductance * s.groundCapacitorVoltage + s.groundConductance * u +
                            s.previousGroundCurrent) *
                           s.groundLegResistance;
        // Straight-line extrapolation of the last two outputs as the solver's starting value: 0.8
        // followed by 1.0 gives 1.2.
        double y = 2.0 * s.previousOutput - s.outputBeforePrevious;
        (s.*(s.solver)) (vC1, u, y);

        if (std::isfinite (y))
        {
            // Both capacitor currents need the previous sample's voltages and currents, so they
            // are computed before the histories below are overwritten.
            const double iC2 = s.companionConductances[0] * ((y - u) - (s.previousOutput - s.previousInput)) -
                               s.previousFeedbackCurrent;
            const double iC1 =
                s.groundCompanionConductance * (vC1 - s.groundCapacitorVoltage) - s.previousGroundCurrent;
            s.previousFeedbackCurrent = iC2;
            s.previousGroundCurrent = iC1;
            // Must come before previousOutput takes y, or the next extrapolation would lose its
            // slope.
            s.outputBeforePrevious = s.previousOutput;
            s.groundCapacitorVoltage = vC1;
            s.previousInput = u;
            s.previousOutput = y;
            out[i] = y;
        }
        else
        {
            // A failed solve restarts the stage from zero history and outputs silence for this
            // sample.
            clearStageStates();
            out[i] = 0.0;
        }
    }

    toneFilter.process (out, out, numSamples);
    for (int i = 0; i < numSamples; ++i)
        out[i] = softClipper.process (out[i]);
    // Runs after the soft clipper, so the level setting does not change how hard the clipper is
    // driven.
    levelFilter.process (out, out, numSamples);
}

} // namespace VantorLib
