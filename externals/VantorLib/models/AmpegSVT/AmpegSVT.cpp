/*
 * Simulates a tube amplifier as one serial chain: circuit filters alternate with nonlinear triode
 * stages, then a soft clipper feeds a linearized power amp and a push-pull pentode stage. The
 * constructor builds the members, writes the default parameters and applies them through the same
 * handlers that later changes use. Some parameters act on a filter or the power stage directly;
 * the rest wait in pendingSettings until takePendingSettings turns them into the gains and designs
 * the sample loop reads. That happens in construction, at a rate change and at the start of a
 * block, so those gains hold still within a block.
 */
#include "VantorLib/models/AmpegSVT/AmpegSVT.h"

#include "VantorLib/models/AmpegSVT/AmpegSVTCurves.h"
#include "VantorLib/models/AmpegSVT/AmpegSVTTriodeModels.h"
#include "VantorLib/models/common/AmpModelBuilding.h"

#include <cmath>

namespace VantorLib
{

namespace
{
// The row number is the index that onParameterValueChange switches on, so moving a row means
// moving its case too. The array size is fixed by numParameters: if a row were missing, the tail
// would be zero-filled without a compile error.
const AmpModelFrame::ParameterRow ampegSVTParameterTable[AmpegSVT::numParameters] = {
    { "Status", 1.0f },        { "Channel", 0.0f },        { "Ch1 Mode", 0.0f },   { "Ch1 Gain", 0.5f },
    { "Ch1 Ultra Low", 0.0f }, { "Ch1 Ultra High", 0.0f }, { "Ch1 Bass", 0.5f },   { "Ch1 Mids", 0.5f },
    { "Ch1 MidRange", 0.5f },  { "Ch1 Treble", 0.5f },     { "Ch1 Volume", 0.5f }, { "Saturation", 0.5f },
    { "Balance", 0.5f },       { "Bias Main", 0.5f },      { "Bias Push", 0.5f },  { "Bias Pull", 0.5f },
    { "Pentodes Type", 0.5f },
};

/** The cathode-follower pair, gain triode then follower (CoupledStagesComponents order). */
constexpr CoupledStagesComponents svtFollowerPairRow{ 367.0, 50000.0,  220000.0, 3300.0, 1e7,      1e12, 0.0,
                                                      0.0,   0.0,      0.0,      367.0,  220000.0, 0.0,  47000.0,
                                                      1e12,  100000.0, 0.0,      0.0,    0.0,      0.0 };
/** The triode stage: B+ 367, grid 300 k, plate 47 k, cathode 1.5 k unbypassed, load 500 k. */
constexpr UnbypassedCathodeTriodeStageComponents svtTriodeRow{ 367.0, 300000.0, 47000.0, 1500.0, 500000.0,
                                                               1e12,  0.0,      1e-6,    0.0 };
/** The cathodyne, its output on the cathode; the unread thirteenth value 0. */
constexpr CathodyneStageComponents svtCathodyneRow{ 267.0, 100000.0, 1e6, 100.0, 1000.0, 47000.0, 100000.0,
                                                    1e7,   1e7,      0.0, 1e-6,  0.0,    0.0 };
/** One side of the power stage: B+ 463, Vss 460, grid 47 k, screen 22, plate circuit 2.2 k, cathode 1, loads 1e50;
    the unread tenth value 0. */
constexpr PentodeStageComponents svtPowerSide{ 463.0, 460.0, 47000.0, 22.0, 2200.0, 1.0, 1e50, 1e50, 0.0, 0.0, 0.0 };
constexpr double svtInitialMainBias = -45.0; // volts, until "Bias Main" is applied
constexpr double svtInputSourceResistance = 5000.0;

/** The Ultra Low boost's gain, 10^0.15 (+3 dB) or 10^0 = 1, in single precision. */
float svtUltraLowBoost (bool on) noexcept
{
    return std::pow (10.0f, on ? 0.15f : 0.0f);
}

// Sets the design fields only. The caller must still set sampleRate where needed and call
// updateCoefficients, otherwise the filter goes on running its previous design.
void setSvtPeaking (VicanekFilter<double>& f, float frequency, float q, float gain) noexcept
{
    f.kind = VicanekFilter<double>::peaking;
    f.frequency = frequency;
    f.q = q;
    f.gain = gain;
    f.outputGain = 1.0f;
    f.wet = 1.0f;
}

// Zeroes the four stored samples of the recursion. A redesign keeps them, so without this step a
// memory reset would let earlier audio ring on through the feedback terms.
void clearSvtVicanekState (VicanekFilter<double>& f) noexcept
{
    f.x1 = f.x2 = f.y1 = f.y2 = 0.0;
}
} // namespace

//======================================================================================================================
// Construction.

AmpegSVT::AmpegSVT (float initialSampleRate) : AmpModelFrame (initialSampleRate, numParameters, outputGainValue, 0)
{
    // The tube stages take the rate in double, the filters in single precision, hence two copies
    // of one value.
    const double rate = initialSampleRate;
    const float filterRate = initialSampleRate;

    // The clipper as "Saturation" 0.2 would set it (limits +-4); the records rewrite the limit.
    softClipper.upperKnee = 0.15;
    softClipper.lowerKnee = 0.15;
    softClipper.offset = 0.0;
    softClipper.inputGain = 1.0;
    softClipper.upperLimit = 4.0;
    softClipper.lowerLimit = -4.0;
    // The stored terms match a knee of 0.15 and limits of 4 and -4: 0.15 squared is 0.0225, 1 - 2
    // * 0.15 is 0.7, 1 / 4 is 0.25 and 0.15 * 4 is 0.6. They are separate fields, so editing a
    // knee or limit here by hand means editing them as well.
    softClipper.upperKneeSquared = 0.0225;
    softClipper.upperKneeTerm = 0.7;
    softClipper.lowerKneeSquared = 0.0225;
    softClipper.lowerKneeTerm = 0.7;
    softClipper.upperLimitInverse = 0.25;
    softClipper.lowerLimitInverse = -0.25;
    softClipper.upperThreshold = 0.6;
    softClipper.lowerThreshold = -0.6;
    softClipper.slope = 1.0;
    softClipper.mix = 1.0;

    // The block filters (designed at the end) and the Ultra Low filter at the model's rate.
    for (auto& f : blockFilters)
    {
        f.sampleRate = filterRate;
        f.updateCoefficients();
    }
    // The boosted gain is only a starting value, rewritten when the Ultra Low setting is taken.
    // The 50 Hz frequency and the Q of 0.7 are not touched by that setting.
    setSvtPeaking (ultraLowFilter, 50.0f, 0.7f, svtUltraLowBoost (true));
    ultraLowFilter.sampleRate = filterRate;
    ultraLowFilter.updateCoefficients();

    const TriodeModel& composite = AmpegSVTTriodeModels::compositeModel();
    cathodeFollowerStage =
        std::make_unique<CathodeFollowerUnbypassedCathodeInputStage> (composite, svtFollowerPairRow, rate, false);
    triodeStage = std::make_unique<UnbypassedCathodeTriodeStage> (
        composite, svtTriodeRow, UnbypassedCathodeTriodeStage::OutputNode::Plate, rate);
    cathodyneStage =
        std::make_unique<CathodyneStage> (composite, svtCathodyneRow, CathodyneStage::OutputNode::Cathode, rate);
    // Both sides get the same component row, so differences between push and pull come from the
    // curve tables and the separate bias parameters.
    powerStage = std::make_unique<ParametricPushPullPentodeCoupledStages> (
        PushPullPentodeCoupledStagesComponents{ svtPowerSide, svtPowerSide }, PentodeType::GC6L6, svtInitialMainBias,
        rate);
    loadCurveTables();

    // The filters: the interstage on the follower's output impedance, the tone stack on the triode stage's.
    inputFilter = std::make_unique<AmpegSVTInputFilter> (filterRate, svtInputSourceResistance);
    // The follower stage must exist by now because its output impedance is read here. It is read
    // once: a later rate change passes on the new rate but not the impedance. The tone stack
    // depends on the triode stage in the same way.
    interstageFilter = makeAmpFactorizer<InterstageFactorizer, InterstageBase> (
        new AmpegSVTInterstage23Channel1 (filterRate, cathodeFollowerStage->getOutputImpedance()));
    midControlFilter =
        makeAmpFactorizer<MidControlFactorizer, MidControlBase> (new AmpegSVTMidControlChannel1 (filterRate));
    powerAmpFilter =
        std::make_unique<AmpegSVTLinearizedPowerAmp> (AmpegSVTLinearizedPowerAmp::Output::powerStage, filterRate);
    powerAmpFilterTap1 =
        std::make_unique<AmpegSVTLinearizedPowerAmp> (AmpegSVTLinearizedPowerAmp::Output::auxiliary, filterRate);
    tonestackFilter = makeAmpFactorizer<TonestackFactorizer, TonestackBase> (
        new AmpegSVTTonestackChannel1 (filterRate, triodeStage->getOutputImpedance()));

    // The block filters' voicing, at the model's rate.
    setSvtPeaking (blockFilters[0], 400.0f, 4.2f, 2.1877615f);
    // Gains are linear: 2.1877615 is 10^0.34, a boost of 6.8 dB at 400 Hz, and 0.35481337 is
    // 10^-0.45, a cut of 9 dB at 1775 Hz.
    setSvtPeaking (blockFilters[1], 1775.0f, 0.8f, 0.35481337f);
    designVicanekFilters (filterRate);

    // The channel selector starts at 0 (the frame's initial channel).
    writeRecords (ampegSVTParameterTable, numParameters);
    // Has to follow the construction of all stages and filters, since the parameter handlers
    // dereference them. Values that the handlers only park are picked up by the next call.
    applyAllParameters();
    takePendingSettings(); // no block runs yet: the settings take effect at once

    // The pairs start at the grid voltages of the default biases; KT88 idles 12 V lower.
    setDefaultPowerIdleStates (*powerStage);
}

// The explicit resets fix the order of destruction. Without them the members would go in reverse
// order of declaration; afterwards the implicit destruction finds only null pointers.
AmpegSVT::~AmpegSVT()
{
    // The members' order of release.
    inputFilter.reset();
    interstageFilter.reset();
    midControlFilter.reset();
    tonestackFilter.reset();
    cathodeFollowerStage.reset();
    triodeStage.reset();
    cathodyneStage.reset();
    powerAmpFilter.reset();
    powerAmpFilterTap1.reset();
    powerStage.reset();
}

// Dereferences powerStage, so it can run only after that stage is built. The outer index runs over
// the tube types, the inner one over push and pull.
void AmpegSVT::loadCurveTables()
{
    const PentodeCurveSide sides[3][2] = { { VANTOR_PENTODE_CURVE_SIDE (AmpegSVTCurves, el34, push),
                                             VANTOR_PENTODE_CURVE_SIDE (AmpegSVTCurves, el34, pull) },
                                           { VANTOR_PENTODE_CURVE_SIDE (AmpegSVTCurves, gc6l6, push),
                                             VANTOR_PENTODE_CURVE_SIDE (AmpegSVTCurves, gc6l6, pull) },
                                           { VANTOR_PENTODE_CURVE_SIDE (AmpegSVTCurves, kt88, push),
                                             VANTOR_PENTODE_CURVE_SIDE (AmpegSVTCurves, kt88, pull) } };
    loadPentodeCurveTables (*powerStage, sides);
}

// Redesigns at the new rate but keeps the filters' stored samples; clearing those is left to
// onMemoryReset.
void AmpegSVT::designVicanekFilters (float fs) noexcept
{
    ultraLowFilter.sampleRate = fs;
    ultraLowFilter.updateCoefficients();
    for (auto& f : blockFilters)
    {
        f.sampleRate = fs;
        f.updateCoefficients();
    }
}

//======================================================================================================================
// Parameters.

void AmpegSVT::onParameterValueChange (int index, float value)
{
    // Cases that call an apply function act at once. Cases that call set only park the value,
    // because applySetting changes gains the sample loop is reading. An index outside the table is
    // ignored.
    switch (index)
    {
    case 0:
        applyStatus (value);
        break;
    case 1:
        applyChannel (value);
        break;
    case 2:
        pendingSettings[modeSetting].set (value);
        break;
    case 3:
        applyFactorizedKnob (*interstageFilter, AmpegSVTInterstage23Channel1::gain, value);
        break;
    case 4:
        // This switch acts in two places: the interstage circuit gets the raw value now, while the
        // gain and the 50 Hz boost that go with it wait for the next takePendingSettings. Ultra
        // High is split the same way.
        applyFactorizedKnob (*interstageFilter, AmpegSVTInterstage23Channel1::ultraLow, value);
        pendingSettings[ultraLowSetting].set (value);
        break;
    case 5:
        applyFactorizedKnob (*interstageFilter, AmpegSVTInterstage23Channel1::ultraHigh, value);
        pendingSettings[ultraHighSetting].set (value);
        break;
    case 6:
        applyFactorizedKnob (*tonestackFilter, AmpegSVTTonestackChannel1::bass, value);
        break;
    case 7:
        applyFactorizedKnob (*midControlFilter, AmpegSVTMidControlChannel1::mids, value);
        break;
    case 8:
        applyFactorizedKnob (*midControlFilter, AmpegSVTMidControlChannel1::midRange, value);
        break;
    case 9:
        applyFactorizedKnob (*tonestackFilter, AmpegSVTTonestackChannel1::treble, value);
        break;
    case 10:
        pendingSettings[volumeSetting].set (value);
        break;
    case 11:
        pendingSettings[saturationSetting].set (value);
        break;
    case 12:
        pendingSettings[balanceSetting].set (value);
        break;
    case 13:
        applyBiasMain (*powerStage, value);
        break;
    case 14:
        applyBiasPush (*powerStage, value);
        break;
    case 15:
        applyBiasPull (*powerStage, value);
        break;
    case 16:
        applyPentodeType (*powerStage, value);
        break;
    default:
        break;
    }
}

// Call this only when no sample is being processed. Settings are applied in index order, not in
// the order they arrived.
void AmpegSVT::takePendingSettings() noexcept
{
    for (int s = 0; s < numPendingSettings; ++s)
    {
        // Left uninitialised on purpose of the loop: it is read only when take reports a waiting
        // value.
        float v;
        if (pendingSettings[s].take (v))
            applySetting (s, v);
    }
}

void AmpegSVT::applySetting (int setting, float v) noexcept
{
    switch (setting)
    {
    case modeSetting:
    {
        inputFilter->setParameter (0, v, true);
        // The raw value is kept because the block voicing tests it with < 0.5, while the gains
        // below test >= 0.5. A NaN therefore gets the gains of the off position but no voicing
        // pass.
        blockModeValue = v;
        const bool on = v >= 0.5f; // NaN: off
        modeGain = on ? 1.0 : 0.45;
        interstageGain = on ? 5.0 : 2.0;
        // Must follow each change of interstageGain. With the mode off the triode stage is driven
        // 2 times harder and its output is halved; with it on the factors are 5 and 0.2. The pair
        // changes how hard the stage is driven, not the nominal level.
        interstageGainInverse = 1.0 / interstageGain;
        break;
    }
    case ultraLowSetting:
    {
        // Positions 1 and 2 act; any other reading (outside 0 .. 2, NaN) acts as position 0.
        const std::optional<int> n = readPosition (v, 3);
        // An empty optional compares unequal to both numbers and so leaves gain and filter
        // neutral. Position 1 lowers the level to 0.65 with no boost; position 2 keeps the level
        // at 1 and raises 50 Hz by about 1.41.
        ultraLowGain = n == 1 ? 0.65 : 1.0;
        ultraLowFilter.gain = svtUltraLowBoost (n == 2);
        ultraLowFilter.updateCoefficients();
        break;
    }
    case ultraHighSetting:
        // The off position has the higher gain, 1.75 against 1; a NaN fails the comparison and
        // counts as off.
        ultraHighGain = v >= 0.5f ? 1.0 : 1.75;
        break;
    case volumeSetting:
        volume = v;
        break;
    case saturationSetting:
        // The default 0.5 gives a limit of 10, and 0.2 gives 4.
        softClipper.setLimit (static_cast<double> (v * 20.0f));
        break;
    case balanceSetting:
        // Both instances model the same circuit with different outputs, so they take each balance
        // value together.
        powerAmpFilter->setParameter (0, v, true);
        powerAmpFilterTap1->setParameter (0, v, true);
        break;
    default:
        break;
    }
}

//======================================================================================================================
// Rate and reset.

void AmpegSVT::onSampleRateChange (float fs)
{
    // A rate that is not finite and positive reaches no member.
    if (!isUsableRate (fs))
        return;
    const double rate = fs;
    // Taken first, so the redesign at the end of this function already uses the newest Ultra Low
    // gain.
    takePendingSettings(); // no block runs during the rate hook
    inputFilter->setSampleRate (fs);
    interstageFilter->setSampleRate (fs);
    midControlFilter->setSampleRate (fs);
    tonestackFilter->setSampleRate (fs);
    cathodeFollowerStage->setSampleRate (rate);
    triodeStage->setSampleRate (rate);
    cathodyneStage->setSampleRate (rate);
    powerAmpFilter->setSampleRate (fs);
    powerAmpFilterTap1->setSampleRate (fs);
    powerStage->setSampleRate (rate);
    designVicanekFilters (fs);
}

// Clears signal history only; the gains, the waiting settings and the biquad coefficients are not
// touched here.
void AmpegSVT::onMemoryReset()
{
    inputFilter->resetMemory();
    interstageFilter->resetMemory();
    midControlFilter->resetMemory();
    tonestackFilter->resetMemory();
    cathodeFollowerStage->resetMemory();
    triodeStage->resetMemory();
    cathodyneStage->resetMemory();
    powerAmpFilter->resetMemory();
    powerAmpFilterTap1->resetMemory();
    powerStage->resetMemory();
    clearSvtVicanekState (ultraLowFilter);
    for (auto& f : blockFilters)
        clearSvtVicanekState (f);
}

//======================================================================================================================
// Processing.

double AmpegSVT::processStep (int step, double x) noexcept
{
    // Steps 0 to 12 repeat the arithmetic of processSample one stage at a time, so a change to the
    // chain belongs in both. Each stage keeps memory: run the steps in ascending order, once per
    // sample.
    switch (step)
    {
    case 0:
        return inputFilter->process (x);
    case 1:
        return cathodeFollowerStage->process (x);
    case 2:
        return interstageFilter->process (x);
    case 3:
        return triodeStage->process (x * interstageGain);
    case 4:
        return tonestackFilter->process (x * interstageGainInverse);
    case 5:
        return midControlFilter->process (x);
    case 6:
        return cathodyneStage->process (x * phaseInverterDrive);
    case 7:
        return softClipper.process (x) * volume;
    case 8:
        return powerAmpFilter->process (x);
    case 9:
        return x * powerDriveScale * powerDriveScale2;
    case 10:
        return powerStage->process (x);
    case 11:
        return ultraLowFilter.processSample (x * powerOutputScale);
    case 12:
        return x * ultraHighGain * ultraLowGain * modeGain;
    default:
        // Applies the voicing without looking at the mode. Nesting the two filters per sample
        // gives the same result as running them one after the other over a block, since each has
        // its own state.
        return blockFilters[1].processSample (blockFilters[0].processSample (x));
    }
}

void AmpegSVT::processTraced (double x, double* steps) noexcept
{
    // The array needs room for numChainSteps - 1 values; the last step is left out. This advances
    // the same stage memories as processSample, so a sample should go through only one of them.
    for (int k = 0; k < numChainSteps - 1; ++k)
        steps[k] = x = processStep (k, x);
}

inline double AmpegSVT::processSample (double x) noexcept
{
    double u = inputFilter->process (x);
    u = cathodeFollowerStage->process (u);
    u = interstageFilter->process (u);
    u = triodeStage->process (u * interstageGain);
    u = tonestackFilter->process (u * interstageGainInverse);
    u = midControlFilter->process (u);
    const double c = cathodyneStage->process (u * phaseInverterDrive);
    // Volume comes after the clipper: it sets the level into the power amp without changing how
    // much the clipper limits.
    const double a = softClipper.process (c) * volume;
    const double p = powerAmpFilter->process (a);
    const double d = p * powerDriveScale * powerDriveScale2;
    const double s = powerStage->process (d) * powerOutputScale;
    const double z = ultraLowFilter.processSample (s);
    // With the default settings the product is 1.75 * 1 * 0.45 = 0.7875.
    return z * ultraHighGain * ultraLowGain * modeGain;
}

void AmpegSVT::onProcessMono (double* in, double* out, int numSamples)
{
    // Returns before the settings are taken, so an empty block leaves them waiting for the next
    // one with samples.
    if (numSamples <= 0)
        return;
    takePendingSettings();
    if (chainForBlock() == 0)
    {
        // Each input is read before the output at the same index is written, so in and out may be
        // the same buffer.
        for (int i = 0; i < numSamples; ++i)
            out[i] = processSample (in[i]);
        // The voicing of "Ch1 Mode" off (a NaN mode runs no pass), over the finished block.
        if (blockModeValue < 0.5f)
            for (auto& f : blockFilters)
                for (int i = 0; i < numSamples; ++i)
                    out[i] = f.processSample (out[i]);
    }
    else if (out != in)
    {
        // No chain runs: the output is the input, scaled below.
        for (int i = 0; i < numSamples; ++i)
            out[i] = in[i];
    }
    // Applied on both paths, so the output gain also scales a block that bypasses the chain.
    applyOutputGain (out, numSamples);
}

} // namespace VantorLib
